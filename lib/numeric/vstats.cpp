/*
 * Computes statistics of float vectors, sorts arrays, and prints histogram and normality reports.
 * The functions from getSum64 to getMedian64 pass through one frame, statistic, which deals with
 * missing data before a value is computed. The median and the baseline sort a copy held in
 * scratch, so the caller's order survives. showStat runs range, histogram, moments and normality
 * test in that order and stops at the first that fails. scratch and quantileCache are process-wide
 * and unlocked, so calls that use them must not overlap.
 */
#include "numeric/vstats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/vecops.h"
#include "numeric/gammafn.h"
#include "numeric/vutil.h"

namespace vl {
namespace {

// The noise estimate's normal quantile, worked out again only when the
// fraction changes.
struct QuantileCache {
    // The starting pair is already consistent: normalQuantile(0) stops at its first term and
    // returns 0.
    float fraction = 0.0f;
    float quantile = 0.0f;
};
QuantileCache quantileCache;

// Copies of the caller's values for statistics that must sort (so that the
// caller's vector keeps its order) and work space for the noise estimate;
// grown as needed and kept, so that a statistic per vector allocates nothing.
std::vector<float> scratch;

// The pointer holds only until scratch is next assigned or resized, and x must not itself point
// into scratch.
float *copyOf(const float *x, int64_t n) {
    scratch.assign(x, x + n);
    return scratch.data();
}

// Heap sort of a[0 .. n-1], ascending by `less`, moving ids[] (when given)
// alongside. Equal keys end in the order these steps leave them.
template <class T, class Less>
void heapSort(T *arr, int *ids, int64_t n, Less less) {
    // The extraction phase ends when ir drops to exactly 1, so a single element would step past
    // that test and index below the array.
    if (n <= 1) return;
    auto a = [arr](int64_t i) -> T & { return arr[i - 1]; };  // 1-based view
    auto move = [&](int64_t to, int64_t from) {
        a(to) = a(from);
        if (ids) ids[to - 1] = ids[from - 1];
    };
    // While l > 1 the passes build a heap with the largest key at the root; after that each pass
    // moves the root behind the shrinking heap. For 3, 1, 2 the heap is already valid, 3 goes to
    // the end, then 2 goes before it, and 1 is left in front.
    int64_t l = n / 2 + 1, ir = n;
    for (;;) {
        T t;
        int tid = 0;
        int64_t i;
        if (l > 1) {
            --l;
            t = a(l);
            if (ids) tid = ids[l - 1];
            i = l;
        } else {
            // The last heap element gives up its slot to the root and is sifted down again from
            // the top.
            t = a(ir);
            if (ids) tid = ids[ir - 1];
            move(ir, 1);
            if (--ir == 1) {
                a(1) = t;
                if (ids) ids[0] = tid;
                return;
            }
            i = 1;
        }
        for (int64_t j = 2 * i; j <= ir; j = 2 * i) {
            // Follows the larger child, so that the one moved up dominates its sibling; j < ir
            // keeps the read of a(j + 1) inside the heap.
            if (j < ir && less(a(j), a(j + 1))) ++j;
            if (!less(t, a(j))) break;
            move(i, j);
            i = j;
        }
        a(i) = t;
        if (ids) ids[i - 1] = tid;
    }
}

auto lessThan = [](auto u, auto v) { return u < v; };

// The get... frame: *out = 0, 1 for no data, else the value and 0.
template <class F>
int statistic(const float *x, int64_t n, float *out, F value) {
    *out = 0.0f;
    // Tested before value() runs, so the callables may divide by n and read x[0]. out itself must
    // be valid, as it is written first.
    if (!x || n <= 0) return 1;
    *out = value();
    return 0;
}

float averageOf(const float *x, int64_t n) {
    // Scaling each term keeps the running total near the size of the values: four values of 1e38
    // would overflow a float sum, but add up to 1e38 this way.
    const float r = 1.0f / float(n);
    float sum = 0.0f;
    for (int64_t i = 0; i < n; ++i) sum += x[i] * r;
    return sum;
}

// Sum of squared deviations from the mean, in single precision.
float squaredDeviations(const float *x, int64_t n) {
    const float m = averageOf(x, n);
    float ss = 0.0f;
    for (int64_t i = 0; i < n; ++i) ss += (m - x[i]) * (m - x[i]);
    return ss;
}

// Needs n >= 1. Four values give index 1, the second smallest; five give index 2, the middle one.
float lowerMedianOfSorted(const float *sorted, int64_t n) { return sorted[(n + 1) / 2 - 1]; }

// Normal quantile d with P(|Z| <= d) close to frac, by summing the density in
// steps of 0.01.
float normalQuantile(float frac) {
    const float e = std::clamp(frac, 0.0f, 1.0f);
    float z = 0.0f, c = 0.0f;
    // For 0.33 the sum passes the target at z near 0.42. The term limit ends the loop for a NaN
    // fraction, where c >= e is never true.
    for (int term = 0; term < 500; ++term) {
        c += float(0.0079789628 * std::exp(-double(z) * z / 2.0));
        if (c >= e) break;
        z += 0.01f;
    }
    return z;
}

}  // namespace

int getSum64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] { return vSum64(x, n); });
}

int getSumAbs64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] {
        float sum = 0.0f;
        for (int64_t i = 0; i < n; ++i) sum += std::fabs(x[i]);
        return sum;
    });
}

int getSumSq64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] { return vSumSq64(x, n); });
}

// The result is the sum of squares itself; no root is taken.
int getNorm64(const float *x, int64_t n, float *out) { return getSumSq64(x, n, out); }

int getAvg64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] { return averageOf(x, n); });
}

// One value has no spread: variance and deviation are 0.
int getVariance64(const float *x, int64_t n, float *out) {
    // Divides by n, while getStdDev64 divides by n - 1: the values 1 and 3 give variance 1 here
    // but a deviation of sqrt(2) there.
    return statistic(x, n, out, [=] { return squaredDeviations(x, n) / float(n); });
}

int getStdDev64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out,
                     [=] { return n < 2 ? 0.0f : float(std::sqrt(double(squaredDeviations(x, n)) / double(n - 1))); });
}

int getRMS64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] { return float(std::sqrt(double(vSumSq64(x, n)) / double(n))); });
}

int getMin64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] { return vMin64(x, n); });
}

int getMax64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] { return vMax64(x, n); });
}

int getMinAbs64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] { return vMinAbs64(x, n); });
}

int getMaxAbs64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] { return vMaxAbs64(x, n); });
}

int getAMin64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] { return vAMin64(x, n); });
}

int getAMax64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] { return vAMax64(x, n); });
}

int getRange64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] { return vMax64(x, n) - vMin64(x, n); });
}

int getMedian64(const float *x, int64_t n, float *out) {
    return statistic(x, n, out, [=] {
        float *copy = copyOf(x, n);
        heapSort(copy, nullptr, n, lessThan);
        return lowerMedianOfSorted(copy, n);
    });
}

// Null or empty input gives 0, because getMedian64 clears m before it tests the data.
float vMedian64(const float *x, int64_t n) {
    float m = 0.0f;
    getMedian64(x, n, &m);
    return m;
}

// The noise level that the peak picker uses: fraction 0.33, no local centring.
float vNoiseEst64(const float *x, int64_t n) {
    if (!x || n <= 0) return 0.0f;
    // scratch serves as the work area here, so it only has to be long enough; its old contents are
    // overwritten.
    if (scratch.size() < size_t(n)) scratch.resize(size_t(n));
    float noise = 0.0f;
    getNoise64(x, scratch.data(), n, 0, 0, &noise, 0.33f);
    return noise;
}

// Running lower median over up to w neighbours on each side, written back into x. work must hold n
// values plus the largest window, min(n, 2w + 1). With w = 1, the values 5, 1, 9 become 1, 5, 1,
// since the windows are cut short at both ends. A w that is not positive or exceeds n leaves x
// unchanged.
int medianW64(float *x, int64_t n, int64_t w, float *work) {
    if (!x || !work || w <= 0 || n < w) return 0;
    float *before = work, *window = work + n;
    // The windows must read the original values, and x is overwritten as the loop advances.
    std::memcpy(before, x, sizeof(float) * size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        const int64_t lo = std::max<int64_t>(0, i - w), hi = std::min(n - 1, i + w);
        const int64_t m = hi - lo + 1;
        std::memcpy(window, before + lo, sizeof(float) * size_t(m));
        heapSort(window, nullptr, m, lessThan);
        x[i] = lowerMedianOfSorted(window, m);
    }
    return 0;
}

// Positions are 1-based and the first dimension varies fastest in data. The one-dimensional values
// 0, 0, 4 give 2 * 4 / 4 + 1 = 3. A total of exactly 0 gives 1 in each dimension.
int getCenterOfMass64(const float *data, const int *sizes, float *out, int nDim) {
    if (!data || !sizes || !out) return 1;
    if (nDim < 1 || nDim > 4) {
        std::fill(out, out + std::max(nDim, 0), 0.0f);
        return 1;
    }
    std::fill(out, out + nDim, 0.0f);
    // Dimensions that are not used keep size 1, so the same four loops serve one to four
    // dimensions.
    int64_t dims[4] = {1, 1, 1, 1};
    for (int d = 0; d < nDim; ++d) {
        if (sizes[d] <= 0) return 1;
        dims[d] = sizes[d];
    }
    float total = 0.0f, weighted[4] = {};
    int64_t index = 0;
    for (int64_t a = 0; a < dims[3]; ++a)
        for (int64_t z = 0; z < dims[2]; ++z)
            for (int64_t y = 0; y < dims[1]; ++y)
                for (int64_t x = 0; x < dims[0]; ++x) {
                    const float v = data[index++];
                    const int64_t at[4] = {x, y, z, a};
                    total += v;
                    for (int d = 0; d < nDim; ++d) weighted[d] += float(at[d]) * v;
                }
    for (int d = 0; d < nDim; ++d) out[d] = total == 0.0f ? 1.0f : weighted[d] / total + 1.0f;
    return 0;
}

// Fills pos with the lower edge of each bin and hist with the counts, and returns the largest
// count. On missing data or no bins it returns 0 and leaves both arrays untouched. The range 0 to
// 10 in 5 bins has edges 0, 2, 4, 6, 8.
int64_t getHist64(const float *x, int64_t n, float *pos, float *hist, int nBins) {
    if (!x || n < 1 || nBins < 1) return 0;
    float lo = x[0], hi = x[0];
    minMax264(x, n, &lo, &hi);
    // Equal values would make the width 0 and the bin position 0 / 0; with width 1 they all land
    // in bin 0.
    const float width = hi == lo ? 1.0f : hi - lo;
    for (int i = 0; i < nBins; ++i) {
        pos[i] = float(i) * width / float(nBins) + lo;
        hist[i] = 0.0f;
    }
    for (int64_t i = 0; i < n; ++i) {
        const float b = (x[i] - lo) * float(nBins) / width;
        if (b != b) continue;  // NaN values fall in no bin
        // The maximum gives b = nBins, one past the end, and is counted in the last bin. The inner
        // clamp runs before the conversion, so the integer type can hold the value.
        hist[std::clamp<int64_t>(int64_t(std::clamp(b, -1.0f, float(nBins))), 0, nBins - 1)] += 1.0f;
    }
    return int64_t(*std::max_element(hist, hist + nBins));
}

int minMax64(const float *x, uint64_t n, float *min, float *max) {
    // Outputs stay untouched for missing data, so a caller that prints them must set them
    // beforehand.
    if (!x || n == 0) return 0;
    *min = *max = x[0];
    minMax264(x, int64_t(n), min, max);
    return 0;
}

// step is the distance in values between row starts, and may exceed width. The pair is seeded once
// and handed on from row to row, so it covers the whole block.
int minMaxJ64(const float *x, int64_t width, int64_t height, int64_t step, float *min, float *max) {
    if (!x) return 0;
    *min = *max = x[0];
    for (int64_t r = 0; r < height; ++r) minMax264(x + r * step, width, min, max);
    return 0;
}

int getIMin3(int a, int b, int c) { return std::min({a, b, c}); }

int getIMax3(int a, int b, int c) { return std::max({a, b, c}); }

int getIMin4(int a, int b, int c, int d) { return std::min({a, b, c, d}); }

int getIMax4(int a, int b, int c, int d) { return std::max({a, b, c, d}); }

// For normal noise of deviation s, a share frac of the magnitudes lies below d * s, so the
// magnitude at that rank divided by d estimates s. With 100 values left and frac 0.33, work[33] is
// read; a magnitude of 0.84 over a d of 0.42 gives 2. work needs n values and is overwritten.
int getNoise64(const float *src, float *work, int64_t n, int64_t w, int /*flag*/, float *out, float frac) {
    *out = 0.0f;
    // Written as a negated equality so that a NaN fraction never matches the cache and is worked
    // out again.
    if (!(frac == quantileCache.fraction)) quantileCache = {frac, normalQuantile(frac)};
    if (!src || !work || n <= 0) return 0;
    const float d = quantileCache.quantile;
    nCenter64(src, work, n, w);
    // The returned count replaces n from here on, so the rank refers to the values that were kept;
    // if none were, the noise is 0.
    const int64_t m = vecDeZero64(work, n, 1e-16);
    if (m == 0) return 0;
    std::qsort(work, size_t(m), sizeof(float), rASortProc);
    // A fraction below the first density term, about 0.008, has quantile 0, and the result stays 0
    // instead of dividing by it.
    if (d > 0.0f) {
        // A NaN fraction gives no position: read the smallest value rather than
        // convert NaN to an index.
        const float at = frac * float(m);
        const int64_t k = at >= 0.0f ? std::min<int64_t>(int64_t(std::min(at, float(m))), m - 1) : 0;
        *out = std::fabs(work[k]) / d;
    }
    return 0;
}

int getBase64(const float *x, int64_t n, float *out, float frac) {
    *out = 0.0f;
    if (!x || n <= 0) return 0;
    float *sorted = copyOf(x, n);
    std::qsort(sorted, size_t(n), sizeof(float), rASortProc);
    // Truncates: 10 values at 0.25 average the first 2 in sorted order. A fraction too small to
    // select one value leaves the result at 0.
    const int64_t c = int64_t(float(n) * frac);
    if (c > 0) {
        const float r = 1.0f / float(c);
        float sum = 0.0f;
        for (int64_t i = 0; i < std::min(c, n); ++i) sum += sorted[i] * r;
        *out = sum;
    }
    return 0;
}

// Returns 1 both for fewer than two values and for zero variance. sum is not cleared in the first
// case, so the caller initialises it.
int moment64(const float *x, int64_t n, float *sum, float *ave, float *adev, float *sdev, float *var, float *skew,
             float *curt) {
    *ave = *adev = *sdev = *var = *skew = *curt = 0.0f;
    if (!x || n <= 1) return 1;
    *sum = vSum64(x, n);
    *ave = *sum / float(n);
    // A second pass is needed because the deviations are taken from the finished mean.
    for (int64_t i = 0; i < n; ++i) {
        const float d = x[i] - *ave;
        *adev += std::fabs(d);
        *var += d * d;
        *skew += d * d * d;
        *curt += d * d * d * d;
    }
    *adev /= float(n);
    *var /= float(n - 1);
    *sdev = std::sqrt(*var);
    // Skewness and kurtosis divide by powers of the variance, so they stop here when it is 0; mean
    // and deviations are already set. The 3 subtracted below makes a normal distribution score
    // about 0: for 1 to 5, 34 / (5 * 2.5 * 2.5) - 3 = -1.912.
    if (*var == 0.0f) return 1;
    *skew /= std::sqrt(*var) * *var * float(n);
    *curt = *curt / (float(n) * *var * *var) - 3.0f;
    return 0;
}

int iSort(int *x, int n) {
    heapSort(x, nullptr, n, lessThan);
    return 0;
}

int rSort(float *x, int n) {
    heapSort(x, nullptr, n, lessThan);
    return 0;
}

int dSort(double *x, int n) {
    heapSort(x, nullptr, n, lessThan);
    return 0;
}

// Reorders the pointers, not the characters, by strcmp's byte order; null entries are not allowed.
int sSort(char **s, int n) {
    heapSort(s, nullptr, n, [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
    return 0;
}

// Both arrays are permuted: keys 30, 10, 20 with ids 0, 1, 2 become 10, 20, 30 with 1, 2, 0. Equal
// keys need not keep their order.
int iSort2(int n, int *keys, int *ids) {
    heapSort(keys, ids, n, lessThan);
    return 0;
}

int dSort2(int n, double *keys, int *ids) {
    heapSort(keys, ids, n, lessThan);
    return 0;
}

int showHist(const float *x, int64_t n, int width, int nBins, const char *label, float min, float max) {
    const float range = max == min ? 1.0f : max - min;
    const char *labelFormat = (range > 100000.0f || range < 1.0f) ? "% 6.4e |" : "% 10.3f |";
    TalliedBuffer<int> countArea;
    int *counts = countArea.allocate("showHist", nBins) ? countArea.get() : nullptr;
    if (!counts) {
        std::printf("ShowHist Error allocating histogram\n");
        return 1;
    }
    std::fill(counts, counts + nBins, 0);
    for (int64_t i = 0; i < n; ++i) {
        const float v = x[i];
        // The negated test also drops NaN, along with values outside min to max.
        if (!(v >= min && v <= max)) continue;
        const float b = (v - min) * float(nBins) / range;
        ++counts[std::clamp(int(std::min(b, float(nBins))), 0, nBins - 1)];
    }
    const int top = nBins > 0 ? *std::max_element(counts, counts + nBins) : 0;
    // A top count of 125 has log10 near 2.1, hence 3 digits, and the count format becomes " %3d
    // |".
    const int digits = top > 0 ? int(std::log10(double(top))) + 1 : 1;
    char countFormat[32];
    std::snprintf(countFormat, sizeof countFormat, " %%%dd |", digits);
    // Wider counts leave fewer star columns: width 60 and 3 digits leave 58, the length of the
    // tallest bar.
    const int columns = width - digits + 1;
    for (int i = 0; i < nBins; ++i) {
        std::printf(labelFormat, float(i) * range / float(nBins) + min);
        std::printf(countFormat, counts[i]);
        // The product is formed in 64 bits because a large count times the columns can exceed an
        // int.
        const int stars = top > 0 ? int(int64_t(counts[i]) * columns / top) : 0;
        for (int s = 0; s < stars; ++s) std::putchar('*');
        std::printf("\n");
    }
    std::printf("%s One * = %.2f obs; ", label, double(top) / columns);
    return 0;
}

// The normality test standardises its input, so the report runs it on a copy
// and leaves the caller's values as they were.
int showStat(const float *x, int64_t n, const char *label) {
    float min = 0.0f, max = 0.0f;
    // The count parameter is unsigned, so a negative n is raised to 0 before it could turn into a
    // huge length.
    minMax64(x, uint64_t(std::max<int64_t>(n, 0)), &min, &max);
    if (showHist(x, n, 60, 19, label, min, max)) {
        std::printf("ShowStat Error displaying histogram.\n");
        return 1;
    }
    float sum = 0, ave, adev, sdev, var, skew, curt;
    // A constant vector ends here, after its histogram has been printed, because moment64 reports
    // zero variance as failure.
    if (moment64(x, n, &sum, &ave, &adev, &sdev, &var, &skew, &curt)) {
        std::printf("ShowStat Error finding statistics.\n");
        return 1;
    }
    std::vector<float> standardised(x, x + n);
    float chi = 0, pNorm = 0;
    if (normTest(standardised.data(), int(n), 38, &chi, &pNorm)) {
        std::printf("ShowStat Error performing Chi2 Test.\n");
        return 1;
    }
    std::printf("%d Total Points;\n", int(n));
    std::printf("Min: %g ", double(min));
    std::printf("Max: %g ", double(max));
    std::printf("Sum: %g ", double(sum));
    std::printf("Avg: %g\n", double(ave));
    std::printf("SDev: %g ", double(sdev));
    std::printf("Var: %g  ", double(var));
    std::printf("ADev: %g\n", double(adev));
    std::printf("Skew: %g ", double(skew));
    std::printf("Kurt: %g ", double(curt));
    std::printf("Chi2: %g ", double(chi));
    std::printf("PNorm: %g ", double(pNorm));
    std::printf("\n");
    return 0;
}

int fitTest(int nPoints, int nParams, float *probability, float chiSquare, float sigma) {
    float p = 0.0f;
    // Unusable arguments skip the gamma call and give probability 0. Otherwise, 12 points, 2
    // parameters, chiSquare 40 and sigma 2 call gammq(5, 5): half the degrees of freedom, and half
    // of 40 / 4.
    if (sigma > 0 && chiSquare > 0 && nPoints >= 1 && nPoints >= nParams)
        p = gammq(0.5f * float(nPoints - nParams), 0.5f * chiSquare / (sigma * sigma));
    *probability = std::clamp(p, 0.0f, 1.0f);
    return 0;
}

// Chi-square test of values against a normal curve with nBins - 1 degrees of freedom. It
// overwrites values with their standardised form.
int normTest(float *values, int count, int nBins, float *chiSquare, float *probability) {
    // Zero asks for one bin per 100 values, held between 13 and 33: 2000 values get 20 bins.
    if (nBins == 0) nBins = std::min(std::max(count / 100, 13), 33);
    *chiSquare = *probability = 0.0f;
    if (nBins < 2) return 1;  // a bin width needs two bins
    TalliedBuffer<float> posArea, histArea;
    if (!posArea.allocate("norm", nBins) || !histArea.allocate("norm", nBins)) return 1;
    float *pos = posArea.get(), *hist = histArea.get();
    // getHist64 leaves both arrays alone when there are no values, so they must start at 0.
    std::fill(pos, pos + nBins, 0.0f);
    std::fill(hist, hist + nBins, 0.0f);
    float mean = 0.0f, sd = 0.0f;
    getAvg64(values, count, &mean);
    getStdDev64(values, count, &sd);
    // Without spread the factor is 0 and all finite values collapse to 0 instead of being divided
    // by 0.
    const float factor = sd == 0.0f ? 0.0f : 1.0f / sd;
    for (int i = 0; i < count; ++i) values[i] = (values[i] - mean) * factor;
    getHist64(values, count, pos, hist, nBins);

    const float width = pos[1] - pos[0];
    float chi = 0.0f;
    for (int i = 0; i < nBins; ++i) {
        // Moves from the lower edge to the bin's centre, where the density is evaluated. For 1000
        // values, a width of 0.2 and a centre at 0, about 79.8 are expected; a count of 70 adds
        // about 1.2 to chi.
        pos[i] += 0.5f * width;
        const float expected = float(count * 0.39894228 * std::exp(-0.5 * double(pos[i]) * pos[i]) * width);
        // Bins far out in the tails have almost no expected count, and dividing by it would swamp
        // the sum.
        if (expected > 1e-8f) chi += (expected - hist[i]) * (expected - hist[i]) / expected;
    }
    *chiSquare = chi;
    *probability = std::clamp(gammq(0.5 * (nBins - 1), 0.5 * chi), 0.0f, 1.0f);
    return 0;
}

}  // namespace vl
