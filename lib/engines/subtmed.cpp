/*
 * Collects a baseline value for every point from the unmodified vector, then smooths and subtracts
 * the whole baseline at the end, so no window sees corrected data.
 */
#include "engines/subtmed.h"

#include <algorithm>

#include "numeric/vstats.h"
#include "numeric/vutil.h"

namespace vl {

int subtMed(float *vector, int n, int medWidth, int smoWidth, float *work1, float *work2, float *work3, int avgFlag) {
    if (medWidth < 0 || smoWidth < 0) return 1;
    const int h = 2 * medWidth + 1;
    // A vector shorter than either window is left unchanged, and this still counts as success.
    if (n < h || n < 2 * smoWidth + 1) return 0;
    for (int i = 0; i < n; ++i) {
        // The window keeps its full length at the ends of the vector.
        const int start = i - medWidth < 0 ? 0 : (i + medWidth < n ? i - medWidth : n - h);
        double mean = 0.0;
        if (avgFlag) {
            for (int k = 0; k < h; ++k) mean += vector[start + k];
            mean /= h;
        }
        const float m = static_cast<float>(mean);
        for (int k = 0; k < h; ++k) work1[k] = vector[start + k] - m;
        int count = 0;
        for (int k = 1; k < h - 1; ++k) {
            const float a = work1[k - 1], b = work1[k], c = work1[k + 1];
            const bool peak = b > a && b > c, dip = b < a && b < c;
            // With the mean removed, only peaks above it and dips at or below it count; equal
            // neighbours never form an extremum.
            if (avgFlag ? (b > 0.0f ? peak : dip) : (peak || dip)) work2[count++] = b;
        }
        // A window without extrema, such as a straight ramp, yields its mean, or 0 without
        // avgFlag.
        float median = 0.0f;
        if (count > 0) getMedian64(work2, count, &median);
        work3[i] = m + median;
    }
    if (smoWidth > 0) {
        nSmooth64(work3, work1, n, smoWidth);
    } else {
        std::copy(work3, work3 + n, work1);
    }
    for (int i = 0; i < n; ++i) vector[i] -= work1[i];
    return 0;
}

}  // namespace vl
