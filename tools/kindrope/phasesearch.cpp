/*
 * Scores a grid of phase pairs on scratch copies of a plane's rows and keeps the best pair. For
 * each pair, phaseSearch copies a row into the plane's workRe and workIm, rotates it there, passes
 * it to Baseline::apply when a baseline is active, and folds the row's rowValue into one score for
 * the trial. Those work rows belong to the Plane, so two searches must not share one at the same
 * time. phasePlane is the separate step that rotates the stored rows themselves.
 */
#include "phasesearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engines/basemask.h"
#include "engines/poly.h"
#include "numeric/vutil.h"

namespace vl::kindrope {

namespace {

// The temporary baseline: a polynomial through automatically found nodes,
// or the mean of a signal-free range.
class Baseline {
public:
    Baseline(const SearchSettings &s, int xSize) : s_(s), xSize_(xSize), len_(s.ixn - s.ix1 + 1) {
        polyNull(&poly_);
        poly_.quadState = 1;
        poly_.order = std::max(s.order, 0);
        poly_.sineFlag = 0;
        poly_.avgFlag = 1;
    }
    ~Baseline() {
        if (initialised_) polyFree(&poly_);
    }
    // The destructor calls polyFree, so a copy would release the same polynomial twice.
    Baseline(const Baseline &) = delete;
    Baseline &operator=(const Baseline &) = delete;

    // A negative order switches off the manual region too, because phaseSearch calls apply() only
    // when this is true.
    bool active() const { return s_.order >= 0; }

    bool init() {
        if (!active()) return true;
        if (polyInit(&poly_, len_) != 0 || !scratch_.allocate("kindrope", len_)) return false;
        initialised_ = true;
        return true;
    }

    // A manual region inside 1..xSize takes its mean off the whole real row: values 2, 4, 4, 2
    // give a mean of 3. A reversed region leaves the row as it is and still counts as success.
    // Otherwise a polynomial is taken off points ix1..ixn only.
    bool apply(float *re, float *im) {
        if (s_.bx1 >= 1 && s_.bx1 <= xSize_ && s_.bxn >= 1 && s_.bxn <= xSize_) {
            if (s_.bxn < s_.bx1) return true;
            double sum = 0;
            for (int i = s_.bx1; i <= s_.bxn; i++) sum += re[i - 1];
            const float mean = static_cast<float>(sum / (s_.bxn - s_.bx1 + 1));
            for (int i = 0; i < xSize_; i++) re[i] -= mean;
            return true;
        }
        float *region = re + s_.ix1 - 1;
        polyMask(&poly_, 1, len_, 1, len_, 0, 0, 1, 0, 0, nullptr, 0);
        baseMask2(region, scratch_.get(), poly_.fitMask.get(), len_, s_.window, 1, -1.5f, 0.33f);
        return polySub(region, im + s_.ix1 - 1, &poly_) == 0;
    }

private:
    const SearchSettings &s_;
    int xSize_, len_;
    PolyInfo poly_;
    TalliedBuffer<float> scratch_;
    bool initialised_ = false;
};

// A row's value under the criterion, over the region's real values.
double rowValue(const float *v, int len, const SearchSettings &s) {
    // Larger must mean better for each criterion, so the two that measure a deviation are negated:
    // values 3 and -4 have an RMS of 3.54 and score -3.54.
    switch (s.criterion) {
    case CritMin: return *std::min_element(v, v + len);
    case CritMax: return *std::max_element(v, v + len);
    case CritSum: {
        double sum = 0;
        for (int i = 0; i < len; i++) sum += v[i];
        return sum;
    }
    case CritRms: {
        double sumSq = 0;
        for (int i = 0; i < len; i++) sumSq += double(v[i]) * v[i];
        return -std::sqrt(sumSq / len);
    }
    case CritBalance: {
        // Compares the lowest points of the two edges: minima of -2 and -5 give d = 3 and a score
        // of -9, while level edges give 0, the best possible. bdx must lie in 1..len.
        const double d = *std::min_element(v, v + s.bdx) - *std::min_element(v + len - s.bdx, v + len);
        return -d * d;
    }
    case CritSumNeg: break;
    }
    double sum = 0;
    for (int i = 0; i < len; i++)
        if (v[i] < 0) sum += v[i];
    return sum;
}

}  // namespace

SearchResult phaseSearch(Plane &plane, const SearchSettings &s) {
    SearchResult best;
    Baseline baseline(s, plane.xSize);
    if (!baseline.init()) {
        printf("Kindrope Error Initializing Baseline Correction.\n");
        best.score = 0;
        best.baselineFailed = true;
        return best;
    }
    const int len = s.ixn - s.ix1 + 1, n = plane.xSize;
    std::vector<float> &re = plane.workRe, &im = plane.workIm;
    for (float p1 = s.p1First; p1 <= s.p1Last; p1 += s.p1Step) {
        for (float p0 = s.p0First; p0 <= s.p0Last; p0 += s.p0Step) {
            double score = 0;
            for (int y = s.iy1; y <= s.iyn; y++) {
                // Each trial starts again from the stored row, so rotations do not build up from
                // one trial to the next.
                std::copy_n(plane.re(y - 1), n, re.begin());
                std::copy_n(plane.im(y - 1), n, im.begin());
                phaseRI64(re.data(), im.data(), s.ix1, s.ixn + 1, n, p0, p1);
                if (baseline.active() && !baseline.apply(re.data(), im.data())) {
                    printf("Kindrope Error Performing Baseline Correction.\n");
                    best.score = 0;
                    best.baselineFailed = true;
                    return best;
                }
                const double value = rowValue(re.data() + s.ix1 - 1, len, s);
                // The first row seeds the score; starting from 0 would cap CritMin at 0 when all
                // the rows are positive.
                if (y == s.iy1 || (s.criterion != CritMin && s.criterion != CritMax))
                    score = y == s.iy1 ? value : score + value;
                else
                    score = s.criterion == CritMin ? std::min(score, value) : std::max(score, value);
            }
            // The strict comparison keeps the earlier trial on a tie, that is the one with the
            // lower p1, then the lower p0.
            if (best.trials == 0 || score > best.score) {
                best.p0 = p0;
                best.p1 = p1;
                best.score = score;
            }
            best.trials++;
        }
    }
    return best;
}

void phasePlane(Plane &plane, float p0, float p1) {
    for (int y = 0; y < plane.ySize; y++) phaseRI64(plane.re(y), plane.im(y), 1, plane.xSize + 1, plane.xSize, p0, p1);
}

}  // namespace vl::kindrope
