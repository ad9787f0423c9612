/*
 * Marks the points of a vector that pass for baseline, chosen by their value or by how little a
 * block of points varies. baseMask and baseMask0 each derive one value band and hand it to
 * markBand; baseMask2 compares block deviations with a threshold, which getSpecNoise helps to set
 * when noise is not positive. Entries of points that are not chosen stay as they were, so the
 * caller has to prepare the mask.
 */
#include "engines/basemask.h"

#include <algorithm>
#include <cmath>

#include "numeric/vstats.h"

namespace vl {
namespace {

constexpr int kBins = 32;

// Half-width that holds the fraction f of a standard normal distribution
// (both sides), found in steps of 0.01; 5.0 when 500 steps do not reach it.
float normalQuantile(float fraction) {
    const float f = std::min(std::max(fraction, 0.0f), 1.0f);
    float g = 0.0f;
    double s = 0.0;
    for (int i = 0; i < 500; ++i) {
        // The 0.02 is twice the step of g, which counts the strips at +g and -g together.
        s += std::exp(-0.5 * g * g) * 0.02 / 2.5065913109240605;
        if (s >= f) return g;
        g += 0.01f;
    }
    return g;
}

// Both bounds belong to the band; a NaN fails the tests and stays unmarked.
void markBand(const float *vector, int *mask, int n, float lo, float hi) {
    for (int i = 0; i < n; ++i)
        if (vector[i] >= lo && vector[i] <= hi) mask[i] = 1;
}

}  // namespace

int baseMask(const float *vector, const float *, int, int *mask, int n, int passes, float factor) {
    if (n <= 0) return 0;
    float lo = 0.0f, hi = 0.0f, bandLo = 0.0f, bandHi = 0.0f;
    minMax64(vector, static_cast<uint64_t>(n), &lo, &hi);
    float hist[kBins];
    for (int pass = 0; pass < passes; ++pass) {
        maxVar(vector, n, hist, kBins, &bandLo, &bandHi, lo, hi);
        // w is the whole band width times factor, so the next range spans 2 * w: a band of 1 to 3
        // with factor 1.5 gives w = 3 and the range -1 to 5. Once w exceeds the present range the
        // passes stop, and the band just found is the one marked.
        const float w = (bandHi - bandLo) * factor;
        if (w > hi - lo) break;
        const float mid = 0.5f * (bandLo + bandHi);
        lo = mid - w;
        hi = mid + w;
    }
    markBand(vector, mask, n, bandLo, bandHi);
    return 0;
}

int baseMask0(const float *vector, float *work, int *mask, int n, float fraction) {
    if (n <= 0) return 0;
    std::copy(vector, vector + n, work);
    std::sort(work, work + n);
    const int half = n / 2;
    const float m = n * fraction * 0.5f;
    // For n = 100 and fraction 0.5, m is 25 and the band runs from work[25] to work[75]; fraction
    // 1 would reach index 100, hence the limit n - 1.
    const int i1 = std::max(static_cast<int>(half - m), 0);
    const int i2 = std::min(static_cast<int>(half + m), n - 1);
    markBand(vector, mask, n, std::min(work[i1], work[i2]), std::max(work[i1], work[i2]));
    return 0;
}

int baseMask2(const float *vector, float *work, int *mask, int n, int window, int avgFlag, float noise,
              float fraction) {
    if (n <= 0 || window < 1) return 0;
    float threshold = noise;
    if (noise <= 0.0f) {
        float estimate = 0.0f;
        getSpecNoise(vector, work, n, window, &estimate, fraction);
        // A noise of -3 sets the limit at three times the estimate; work is used only on this
        // path.
        threshold = -noise * estimate;
    }
    for (int start = 0; start < n; start += window) {
        const int len = std::min(window, n - start);
        float sd = 0.0f;
        getStdDev64(vector + start, len, &sd);
        if (sd > threshold) continue;
        if (avgFlag) {
            mask[start + (len - 1) / 2] = (len - 1) / 2;
        } else {
            std::fill(mask + start, mask + start + len, 1);
        }
    }
    return 0;
}

float getSpecNoise(const float *vector, float *work, int n, int window, float *noise, float fraction) {
    *noise = 0.0f;
    if (n <= 0 || window < 1) return 0.0f;
    const float q = normalQuantile(fraction);
    std::copy(vector, vector + n, work);
    for (int start = 0; start < n; start += window) {
        const int len = std::min(window, n - start);
        double sum = 0.0;
        for (int i = 0; i < len; ++i) sum += work[start + i];
        const float mean = static_cast<float>(sum / len);
        for (int i = 0; i < len; ++i) work[start + i] = std::fabs(work[start + i] - mean);
    }
    std::sort(work, work + n, [](float a, float b) { return qTestSpecVal(&a, &b) < 0; });
    // A fraction that is not a number reads the smallest deviation.
    const double position = static_cast<double>(n) * fraction;
    // For n = 100 and fraction 0.5 this reads work[50]; q is then about 0.67, and dividing by it
    // turns the median deviation into a standard deviation for normal noise.
    const int index = position >= n ? n - 1 : (position > 0.0 ? static_cast<int>(position) : 0);
    const float selected = work[index];
    *noise = q > 0.0f ? selected / q : 0.0f;
    return selected;
}

int qTestSpecVal(const void *a, const void *b) {
    const float x = *static_cast<const float *>(a), y = *static_cast<const float *>(b);
    return x > y ? 1 : (x < y ? -1 : 0);
}

}  // namespace vl
