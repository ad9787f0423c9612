// Truncation artefacts: the line shape that an axis's own processing gives a
// signal, its largest sidelobe, and the marking of weaker peaks that lie
// where a sidelobe of a stronger peak would put a signal of their height.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/memory.h"
#include "format/fdatap.h"
#include "numeric/apod.h"
#include "numeric/dft.h"
#include "numeric/vutil.h"
#include "roi/pkroi.h"

namespace vl {

namespace {

// Every allocation and release of a profile passes this tag, so the memory tally is charged and
// credited under one name.
constexpr const char *LINE_TAG = "line";

// A window that no distance fits when the value is not a usable int.
int windowOf(double value) {
    if (!std::isfinite(value) || value >= static_cast<double>(INT_MAX) || value <= static_cast<double>(INT_MIN))
        return -1;
    // The cast drops the fraction, so 9.75 becomes a window of 9 points. The range test has to
    // come first, because casting an out-of-range or NaN double to int is undefined.
    return static_cast<int>(value);
}

}  // namespace

// Builds a decay of l ones, applies the line broadening and the axis's own window, zero fills to b
// points and transforms. On 0 the caller owns the profile and frees it with lineProfFree and the
// returned profSize; on 1 the outputs stay null and zero.
int lineProf(const float *hdr, int dim, int ftFlag, int zfFactor, float lwHz, float **profile, int *tdSize,
             int *profSize) {
    *profile = nullptr;
    *tdSize = 0;
    *profSize = 0;
    const int size = getParmI(hdr, NDSIZE, dim);
    const int apodSize = getParmI(hdr, NDAPOD, dim);
    const int tdPoints = getParmI(hdr, NDTDSIZE, dim);
    const int ftPoints = getParmI(hdr, NDFTSIZE, dim);
    const float sw = getParm(hdr, NDSW, dim);
    const int code = getParmI(hdr, NDAPODCODE, dim);
    const float q1 = getParm(hdr, NDAPODQ1, dim), q2 = getParm(hdr, NDAPODQ2, dim), q3 = getParm(hdr, NDAPODQ3, dim);

    int l = tdPoints, b = ftPoints;
    // A header without usable time-domain sizes falls back to half the axis size as data and the
    // full size as transform, so 1024 points give l = 512 and b = 1024.
    if (tdPoints == 0 || ftPoints == 0 || ftPoints < tdPoints) {
        l = size / 2;
        b = size;
    }
    // Scaling the sweep width with the point count keeps the duration of the decay. With 512
    // window points at 8000 Hz and l = 1024, swUsed is 16000 Hz, and both spans last 0.064 s.
    const float swUsed = (apodSize != 0 && l != 0) ? sw * static_cast<float>(l) / static_cast<float>(apodSize) : sw;
    if (b <= 0 || l <= 0) return 1;
    b = std::max(b, zfFactor * l);

    float *re = fltMalloc64(LINE_TAG, b);
    if (re == nullptr) {
        std::fprintf(stderr, "LineProf Error allocating real data.\n");
        return 1;
    }
    TalliedBuffer<float> im;
    if (!im.allocate(LINE_TAG, b)) {
        std::fprintf(stderr, "LineProf Error allocating imaginary data.\n");
        unAlloc64(LINE_TAG, re, static_cast<int64_t>(b) * sizeof(float));
        return 1;
    }
    // The points from l to b - 1 stay zero and act as the zero filling; only the first l carry
    // signal.
    vsSet64(re, b, 0.0f);
    vsSet64(im.get(), b, 0.0f);
    vsSet64(re, l, 1.0f);
    apodEM(re, l, l, swUsed, lwHz, 0.0f);
    apodFn(re, l, l, l, code, swUsed, q1, q2, q3, 0.0f);

    // Without the flag the caller gets the apodized decay itself, still in the time domain.
    if (ftFlag) {
        // Halving the first point of a one-sided decay keeps a constant offset out of the
        // transformed line.
        re[0] *= 0.5f;
        im[0] *= 0.5f;
        vAlt64(re, l);
        DFTInfo ft;
        dftNull(&ft);
        if (dftInit(&ft, b, 0, 1) != 0) {
            std::fprintf(stderr, "LineProf Error initializing FT buffer.\n");
            dftFree(&ft);
            // The real buffer is a plain allocation that is handed out on success, so each failure
            // path after it must release it by hand; the imaginary one belongs to its
            // TalliedBuffer.
            unAlloc64(LINE_TAG, re, static_cast<int64_t>(b) * sizeof(float));
            return 1;
        }
        dft(re, im.get(), &ft);
        dftFree(&ft);
    }
    *profile = re;
    *tdSize = l;
    *profSize = b;
    return 0;
}

void lineProfFree(float *profile, int profSize) {
    if (profile) unAlloc64(LINE_TAG, profile, static_cast<int64_t>(profSize) * sizeof(float));
}

// Changes only the type of the marked peaks and removes none; the return value is a status, not
// the number marked. The arrays lw, tol and hiAdj need dimCount entries, and dimCount may not
// exceed PK_MAX_DIM.
int pkSincFilter(const float *tableHdr, int dimCount, PeakRecord *peaks, int count, const float *lw, const float *tol,
                 const float *hiAdj, int verbose, float threshold) {
    if (count < 1) return 0;
    if (verbose) std::fprintf(stderr, "PkROI: Truncation artifact (sinc) detection.\n");

    struct Profile {
        float *data = nullptr;
        int l = 0, b = 0;
    };
    std::vector<Profile> profiles(std::max(dimCount, 0));
    // All exits after this point go through here so that the profiles are freed. Those not yet
    // built hold a null pointer, which lineProfFree ignores.
    auto finish = [&](int status, int marked) {
        if (verbose) std::fprintf(stderr, "PkROI: Found %d sinc artifacts.\n", marked);
        for (Profile &p : profiles) lineProfFree(p.data, p.b);
        return status;
    };
    auto noSidelobes = [&]() {
        std::fprintf(stderr, "LineProf Notice: zero sidelobe heights.\n");
        return finish(0, 0);
    };
    if (dimCount < 1) return noSidelobes();

    for (int k = 0; k < dimCount; ++k) {
        Profile &p = profiles[k];
        const int status = lineProf(tableHdr, k + 1, 1, 2, lw[k], &p.data, &p.l, &p.b);
        if (status != 0) {
            std::fprintf(stderr, "LineProf Error generating profile.\n");
            return finish(status, 0);
        }
        if (p.data[0] == 0.0f) {
            std::fprintf(stderr, "LineProf Notice: zero profile height.\n");
            return finish(0, 0);
        }
        // The copy is needed because the first pass of the loop turns data[0] into 1; dividing by
        // the element itself would leave all later points unscaled.
        const float centre = p.data[0];
        for (int j = 0; j < p.b; ++j) p.data[j] /= centre;
    }

    float sidelobe[PK_MAX_DIM] = {}, scaled[PK_MAX_DIM] = {};
    int at[PK_MAX_DIM] = {};
    float sMax = 0.0f, aMax = hiAdj[0];
    for (int k = 0; k < dimCount; ++k) {
        const Profile &p = profiles[k];
        aMax = std::max(aMax, hiAdj[k]);
        if (p.b < 4) continue;
        // Only the first half is searched, as offsets from the line at index 0. A positive maximum
        // or a negative minimum counts, so a dip that stays above zero is no sidelobe.
        for (int j = 1; j < p.b / 2; ++j) {
            const float v = p.data[j], before = p.data[j - 1], after = p.data[j + 1];
            const bool extremum = (v > 0.0f && v > before && v > after) || (v < 0.0f && v < before && v < after);
            if (extremum && std::fabs(v) > sidelobe[k]) {
                sidelobe[k] = std::fabs(v);
                at[k] = j;
            }
        }
        // The factor for a 1/distance fall-off: a sidelobe of 0.25 at offset 4 with adjustment 1
        // gives 0.25 * 4 * 0.5 = 0.5. An axis without a sidelobe keeps 0 and can mark nothing.
        if (at[k] != 0) scaled[k] = static_cast<float>(sidelobe[k] * static_cast<double>(at[k] * hiAdj[k]) * 0.5);
        sMax = std::max(sMax, sidelobe[k]);
    }
    if (sMax == 0.0f) return noSidelobes();

    // Below this height even the largest adjusted sidelobe stays under the threshold. With
    // threshold 100, sidelobe 0.25 and adjustment 1, parents need a height of 400.
    const float pMin = threshold / (sMax * aMax);
    int marked = 0;
    for (int ia = 0; ia < count; ++ia) {
        const PeakRecord &a = peaks[ia];
        // A peak that is already marked no longer acts as a parent. One that had its turn before
        // being marked keeps the marks it made, so the order of the list can matter.
        if (std::fabs(a.height) < pMin || a.type == PK_TYPE_SINC) continue;
        for (int ib = 0; ib < count; ++ib) {
            PeakRecord &b = peaks[ib];
            if (ib == ia || b.type == PK_TYPE_SINC || std::fabs(b.height) > std::fabs(a.height)) continue;
            int window[PK_MAX_DIM];
            for (int c = 0; c < dimCount; ++c) {
                const Profile &p = profiles[c];
                // The reach grows with the height of the weaker peak: scaled 0.5, height 1000,
                // threshold 100 and b / l = 2 give 5 + 2 + 2 = 9 points.
                window[c] = windowOf(static_cast<double>(scaled[c] * std::fabs(b.height) / threshold) +
                                     static_cast<double>(p.b) / p.l + 2.0);
            }
            // The pair must lie along one axis: within the window on axis c and within the
            // tolerance on each other axis.
            for (int c = 0; c < dimCount; ++c) {
                bool near = true;
                for (int s = 0; s < dimCount && near; ++s) {
                    const float distance = std::fabs(a.position[s] - b.position[s]);
                    near = s == c ? distance <= static_cast<float>(window[c]) : distance <= tol[s];
                }
                if (!near) continue;
                const float d = std::fabs(a.position[c] - b.position[c]);
                // Up to the sidelobe's own offset the estimate is flat, beyond it falls as
                // 1/distance. With scaled 0.5 and offset 4, a parent of 20000 at distance 8
                // predicts 1250, which marks a peak of 1000.
                const float expected =
                    (d > 0.0f && d > static_cast<float>(at[c])) ? scaled[c] * a.height / d : scaled[c] * a.height;
                // The type is tested again because an earlier axis of this loop may have marked
                // the peak, which must count once.
                if (std::fabs(expected) > std::fabs(b.height) && b.type != PK_TYPE_SINC) {
                    b.type = PK_TYPE_SINC;
                    ++marked;
                }
            }
        }
    }
    return finish(0, marked);
}

}  // namespace vl
