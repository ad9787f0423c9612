// Peak detection: grid points beyond the thresholds that are the extremum of
// their window, tested against pure noise, become peak records that the
// estimation refines; the new peaks are then grouped into clusters.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "format/fdatap.h"
#include "format/mask.h"
#include "numeric/gammafn.h"
#include "numeric/vstats.h"
#include "numeric/vutil.h"
#include "roi/pkgrid.h"
#include "roi/pkroi.h"

namespace vl {

namespace {

// Scans a grid of one to four dimensions for peaks and appends them to the settings' peak list.
// The pkFindROI entry points share detect, which first builds noise factors per axis when there
// are two or more dimensions. It then puts each grid point through the threshold, the window test
// and the noise test, and fills a record for each survivor. Grouping comes last, either by
// overlapping bounds or by labelled mask regions. The mask works in the data array itself and
// leaves labels there, so nothing that needs the intensities may run after it.
constexpr float NOISE_FRACTION = 0.33f;

// The data lines whose noise feeds the adjustment of an axis, per dimension
// count: the axis the lines run along and the axis whose every position
// gives a line (-1: one line). Every other axis stays at its first
// position, so 4D data are examined in their first cube for X, Y and Z, and
// in the first Z plane of every cube for A.
struct AdjustLines {
    int along;
    int across;
};
// The row is the dimension count and the column the axis being adjusted. For X in 3D, {2, 1} takes
// the lines along Z at every Y. Rows 0 and 1 stay empty because detect builds adjustments only
// from two dimensions up.
constexpr AdjustLines ADJUST_LINES[PK_MAX_DIM + 1][PK_MAX_DIM] = {
    {}, {}, {{1, -1}, {0, -1}}, {{2, 1}, {0, 2}, {1, 0}}, {{2, 1}, {0, 2}, {1, 0}, {1, 0}},
};

constexpr const char *START_LINES[PK_MAX_DIM + 1] = {
    "",
    "PkROI: 1D Peak Detection, %d points.\n",
    "PkROI: 2D Peak Detection, (%d)(%d) points.\n",
    "PkROI: 3D Peak Detection, (%d)(%d)(%d) points.\n",
    "PkROI: 4D Peak Detection, (%d)(%d)(%d)(%d) points.\n",
};

// Working state of one detection run, passed to each helper. The region, settings and message
// belong to the caller. In 1D the adjustment vectors are never allocated, which noiseProbability
// reads as a factor of 1.
struct Detector {
    PkRegion *region;
    PeakSettings *s;
    char *message;
    int n;
    PkStrides grid;
    TalliedBuffer<float> adjust[PK_MAX_DIM];
    TalliedBuffer<float> work1, work2;

    int64_t at(const int *index) const { return grid.at(index); }
};

bool allocateVectors(Detector &d) {
    static constexpr const char *ADJUST_ERRORS[PK_MAX_DIM] = {
        "Error allocating X adjustment vector.", "Error allocating Y adjustment vector.",
        "Error allocating Z adjustment vector.", "Error allocating A adjustment vector."};
    int longest = 1;
    for (int k = 0; k < d.n; ++k) {
        if (!d.adjust[k].allocate("pkAdj", d.region->size[k])) {
            std::strcpy(d.message, ADJUST_ERRORS[k]);
            return false;
        }
        // Starting at 1 makes an axis without adjustment neutral in the product. It is also the
        // floor for an adjusted axis, since buildAdjustment only raises values.
        vsSet64(d.adjust[k].get(), d.region->size[k], 1.0f);
        // The work vectors must hold a line along whichever axis is the longest, and
        // buildAdjustment also copies a whole adjustment vector into the first one.
        longest = std::max(longest, d.region->size[k]);
    }
    if (!d.work1.allocate("pkWork", longest)) {
        std::strcpy(d.message, "Error allocating work vector 1.");
        return false;
    }
    if (!d.work2.allocate("pkWork", longest)) {
        std::strcpy(d.message, "Error allocating work vector 2.");
        return false;
    }
    return true;
}

// The local noise level of every position of one axis, over sigma, then
// the largest value within +-dx of each position.
void buildAdjustment(Detector &d, int k, float sigma) {
    const AdjustLines lines = ADJUST_LINES[d.n][k];
    const int *size = d.region->size;
    float *adj = d.adjust[k].get();
    const int lineLength = size[lines.along];
    const int acrossCount = lines.across < 0 ? 1 : size[lines.across];
    for (int p = 0; p < size[k]; ++p) {
        for (int q = 0; q < acrossCount; ++q) {
            int start[PK_MAX_DIM] = {0, 0, 0, 0};
            start[k] = p;
            if (lines.across >= 0) start[lines.across] = q;
            getVec64(d.region->data + d.at(start), d.work1.get(), lineLength, d.grid.stride[lines.along]);
            float noise = 0.0f;
            getNoise64(d.work1.get(), d.work2.get(), lineLength, 0, 0, &noise, NOISE_FRACTION);
            // The noisiest line through this position decides its factor: with sigma 2, line
            // noises of 3 and 5 give 2.5.
            adj[p] = std::max(adj[p], noise / sigma);
        }
    }
    const int half = d.s->extremumHalfWidth[k];
    if (half <= 0) return;
    float *raw = d.work1.get();
    // The maximum is taken from a copy, as reading widened values back would spread them on. With
    // half 1, {1, 3, 1, 1, 1} becomes {1, 3, 3, 1, 1}; in place, the 3 would reach the fourth
    // position too. The first and last half positions keep their own value, and detect takes no
    // candidates there.
    std::copy(adj, adj + size[k], raw);
    for (int p = half; p < size[k] - half; ++p) adj[p] = *std::max_element(raw + p - half, raw + p + half + 1);
}

// True when the candidate is the extremum of its window; ties go to the
// point with the larger index on some axis.
bool isExtremum(const Detector &d, const int *cand, float v) {
    const PeakSettings &s = *d.s;
    int lo[PK_MAX_DIM], hi[PK_MAX_DIM];
    for (int k = 0; k < d.n; ++k) {
        lo[k] = cand[k] - s.extremumHalfWidth[k];
        hi[k] = cand[k] + s.extremumHalfWidth[k];
    }
    // The first point that beats the candidate ends the visit. The window is not checked against
    // the grid here: detect keeps candidates at least a half width away from each border.
    return pkVisitBox(d.n, lo, hi, [&](const int *i) {
        const float u = d.region->data[d.at(i)];
        if (v > s.plusThreshold && u > v) return false;
        if (v < s.minusThreshold && u < v) return false;
        // Without this rule a flat top would give several peaks. For equal values at 5 and 6 on
        // one axis, 5 is refused because 6 is larger, and 6 is kept.
        if (u == v)
            for (int k = 0; k < d.n; ++k)
                if (i[k] > cand[k]) return false;
        return true;
    });
}

float noiseProbability(const Detector &d, const int *cand, float w0) {
    const PeakSettings &s = *d.s;
    float adjust = 1.0f;
    for (int k = 0; k < d.n; ++k) adjust *= d.adjust[k] ? d.adjust[k][cand[k]] : 1.0f;
    // The factors scale the noise level, while w is one over its square, so their product is
    // squared too. Noisier surroundings thus lower w and raise the probability.
    const float w = w0 / (adjust * adjust);
    int lo[PK_MAX_DIM], hi[PK_MAX_DIM];
    float points = 1.0f;
    for (int k = 0; k < d.n; ++k) {
        lo[k] = cand[k] - s.extremumHalfWidth[k];
        hi[k] = cand[k] + s.extremumHalfWidth[k];
        // Half widths of 2 and 1 give a window of 5 * 3 = 15 points.
        points *= static_cast<float>(2 * s.extremumHalfWidth[k] + 1);
    }
    float sum = 0.0f;
    pkVisitBox(d.n, lo, hi, [&](const int *i) {
        const float u = d.region->data[d.at(i)];
        sum += w * u * u;
        return true;
    });
    // The mean of the squared values over the noise variance is taken as a chi-square value with
    // as many degrees of freedom as dimensions, and gammq gives its upper tail. In 2D that tail is
    // exp(-mean / 2), so a mean of 9 gives about 0.011. A small result means that pure noise is an
    // unlikely cause.
    return gammq(d.n / 2.0, static_cast<double>(sum) / points / 2.0);
}

// The estimators take zero-based grid indices, unlike the record's position, which counts from 1.
void estimate(const Detector &d, PeakRecord *peak, const int *i) {
    const float *data = d.region->data;
    switch (d.n) {
    case 1: pkEstROI1D(data, d.region, d.s, peak, i[0]); break;
    case 2: pkEstROI2D(data, d.region, d.s, peak, i[0], i[1]); break;
    case 3: pkEstROI3D(data, d.region, d.s, peak, i[0], i[1], i[2]); break;
    default: pkEstROI4D(data, d.region, d.s, peak, i[0], i[1], i[2], i[3]); break;
    }
}

int detect(PkRegion *region, PeakSettings *s, char *message, int n) {
    Detector d{region, s, message, n, PkStrides(region), {}, {}, {}};
    const int *size = region->size;
    // All four sizes are passed whatever n is; printf ignores arguments beyond its format.
    if (s->verboseLevel >= 1) std::fprintf(stderr, START_LINES[n], size[0], size[1], size[2], size[3]);
    // Peaks already in the list stay there, and this index marks where the new ones begin, for the
    // final count and for the mask step.
    const int firstNew = s->peakCount;
    auto finish = [&](int status) {
        if (s->verboseLevel)
            std::fprintf(stderr, "PkROI: Finished detection, %d new peaks.\n", s->peakCount - firstNew);
        return status;
    };
    if (n > 1 && !allocateVectors(d)) return finish(1);

    // A noise scale of 0 counts as 1, which keeps the divisions by sigma finite.
    const float sigma = s->noiseScale == 0.0f ? 1.0f : s->noiseScale;
    const float w0 = 1.0f / (sigma * sigma);
    if (n > 1) {
        int adjusted = 0;
        for (int k = 0; k < n; ++k) {
            if (!s->lineAdjust[k]) continue;
            if (s->verboseLevel) std::fprintf(stderr, "PkROI: Building %c noise adjustment vector.\n", getAxisCharU(k));
            buildAdjustment(d, k, sigma);
            ++adjusted;
        }
        // Taking the root turns the product of the factors into their geometric mean, so that
        // several adjusted axes do not count the same noise repeatedly. Factors 4 and 9 on two
        // axes become 2 and 3, giving 6 instead of 36. Axes without adjustment hold 1 and stay at
        // 1.
        if (adjusted >= 2)
            for (int k = 0; k < n; ++k)
                for (int p = 0; p < size[k]; ++p)
                    d.adjust[k][p] = static_cast<float>(std::pow(d.adjust[k][p], 1.0 / adjusted));
        if (s->verboseLevel >= 2)
            for (int k = 0; k < n; ++k)
                for (int p = 0; p < size[k]; ++p) std::fprintf(stderr, "%d %f\n", p + 1, d.adjust[k][p]);
    }
    if (s->verboseLevel) std::fprintf(stderr, "PkROI: Detecting peaks ...\n");

    int lo[PK_MAX_DIM], hi[PK_MAX_DIM];
    for (int k = 0; k < n; ++k) {
        // Negative half widths must not take candidates off the grid.
        const int edge = std::max({s->extremumHalfWidth[k], s->estimateHalfWidth[k], 0});
        // Both the extremum window and the estimation window must fit around a candidate: with
        // size 10 and edge 2, indices 2 to 7 remain.
        lo[k] = edge;
        hi[k] = size[k] - edge - 1;
    }
    int status = 0;
    pkVisitBox(n, lo, hi, [&](const int *i) {
        const float v = region->data[d.at(i)];
        // Both comparisons are strict, and the negated form also drops nan values, which fail each
        // of them.
        if (!(v > s->plusThreshold || v < s->minusThreshold)) return true;
        if (!isExtremum(d, i, v)) return true;
        const float p = noiseProbability(d, i, w0);
        int type = PK_TYPE_PEAK;
        // A limit of 0 turns the test off. With a limit of 0.05, a candidate at 0.2 is dropped
        // when rejectFlag is set and otherwise kept with the noise type.
        if (s->noiseProbability != 0.0f && p > s->noiseProbability) {
            if (s->rejectFlag) return true;
            type = PK_TYPE_NOISE;
        }
        // Without a record the scan stops and the status becomes 1, but the peaks found so far
        // still go through the grouping below.
        PeakRecord *peak = getROIPeak(s, message);
        if (peak == nullptr) {
            status = 1;
            return false;
        }
        peak->type = type;
        for (int k = 0; k < n; ++k) {
            // Positions count from 1 and grid indices from 0. Both are set before the estimation,
            // which starts from this record.
            peak->position[k] = static_cast<float>(i[k] + 1);
            peak->gridIndex[k] = i[k];
        }
        peak->height = v;
        peak->pChi2 = p;
        estimate(d, peak, i);
        return true;
    });

    if (s->maskFlag) {
        if (s->verboseLevel) std::fprintf(stderr, "PkROI: Finding mask ...\n");
        pkMaskROI(region->data, region, s, firstNew, message);
    } else {
        if (s->verboseLevel) std::fprintf(stderr, "PkROI: Finding clusters ...\n");
        pkCluster(pkPeaks(s), s->peakCount, n);
    }
    return finish(status);
}

int maskMember(float *data, PkRegion *region, PeakSettings *s, int firstNew, char *message, int n) {
    const int *size = region->size;
    switch (n) {
    // The mask bounds are inclusive and count from 1. The order matters: the mask is set up on the
    // data, then generated from the thresholds, then labelled.
    case 1: maskInit1D(data, 1, size[0], s->verboseLevel); break;
    case 2: maskInit2D(data, 1, size[0], 1, size[1], s->verboseLevel); break;
    case 3: maskInit3D(data, 1, size[0], 1, size[1], 1, size[2], s->verboseLevel); break;
    default: maskInit4D(data, 1, size[0], 1, size[1], 1, size[2], 1, size[3], s->verboseLevel); break;
    }
    int64_t count = 0;
    maskGen64(&count, s->minusThreshold, s->plusThreshold);
    int64_t regions = 0;
    if (maskLabel64(&regions, 0) != 0) {
        std::strcpy(message, "MASK Error labeling mask.");
        return 1;
    }
    // New numbers start above the largest one in use, so they do not collide with earlier
    // clusters: with 7 in use, label 2 becomes 9.
    int largest = 0;
    for (int p = 0; p < s->peakCount; ++p) largest = std::max(largest, pkPeaks(s)[p].clusterId);
    for (int p = firstNew; p < s->peakCount; ++p) {
        PeakRecord &peak = pkPeaks(s)[p];
        int64_t off = 0, stride = 1;
        for (int k = 0; k < n; ++k) {
            // X runs fastest: on a 100 by 50 grid, index (5, 3) is at 5 + 3 * 100 = 305. The
            // 64-bit offset holds grids beyond the int range.
            off += peak.gridIndex[k] * stride;
            stride *= size[k];
        }
        peak.clusterId = largest + static_cast<int>(data[off]);
    }
    return 0;
}

}  // namespace

int pkFindROI1D(PkRegion *region, PeakSettings *settings, char *message) {
    return detect(region, settings, message, 1);
}
int pkFindROI2D(PkRegion *region, PeakSettings *settings, char *message) {
    return detect(region, settings, message, 2);
}
int pkFindROI3D(PkRegion *region, PeakSettings *settings, char *message) {
    return detect(region, settings, message, 3);
}
int pkFindROI4D(PkRegion *region, PeakSettings *settings, char *message) {
    return detect(region, settings, message, 4);
}

// The dimension count comes from the settings, not from the region. Without dimensions or peaks it
// returns 0 before touching the data; otherwise the labels replace the intensities. Peaks before
// firstNew keep their cluster numbers.
int pkMaskROI(float *data, PkRegion *region, PeakSettings *settings, int firstNew, char *message) {
    if (settings->peakDimCount <= 0 || settings->peakCount <= 0) return 0;
    switch (settings->peakDimCount) {
    case 1: return pkMaskROI1D(data, region, settings, firstNew, message);
    case 2: return pkMaskROI2D(data, region, settings, firstNew, message);
    case 3: return pkMaskROI3D(data, region, settings, firstNew, message);
    case 4: return pkMaskROI4D(data, region, settings, firstNew, message);
    default: std::strcpy(message, "PkROI (mask) unsupported dimension count."); return 1;
    }
}

int pkMaskROI1D(float *data, PkRegion *region, PeakSettings *settings, int firstNew, char *message) {
    return maskMember(data, region, settings, firstNew, message, 1);
}
int pkMaskROI2D(float *data, PkRegion *region, PeakSettings *settings, int firstNew, char *message) {
    return maskMember(data, region, settings, firstNew, message, 2);
}
int pkMaskROI3D(float *data, PkRegion *region, PeakSettings *settings, int firstNew, char *message) {
    return maskMember(data, region, settings, firstNew, message, 3);
}
int pkMaskROI4D(float *data, PkRegion *region, PeakSettings *settings, int firstNew, char *message) {
    return maskMember(data, region, settings, firstNew, message, 4);
}

}  // namespace vl
