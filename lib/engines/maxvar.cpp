/*
 * Finds the band of values around a histogram's tallest bin where the counts inside and outside
 * differ most in spread. maxVar bins the values into the caller's hist, takes the peak, and tries
 * every half width from 0 to nBins - 1, calling findHVar once for each side. The winning bins are
 * turned back into values by the inverse of the binning formula.
 */
#include <algorithm>
#include <cmath>

#include "engines/basemask.h"

namespace vl {
namespace {

// Population variance of the counts of a set of bins, or their plain sum when
// the set holds fewer than two bins.
template <typename InSet>
double binStatistic(const float *hist, int nBins, InSet inSet) {
    int count = 0;
    double sum = 0.0;
    for (int i = 0; i < nBins; ++i)
        if (inSet(i)) {
            sum += hist[i];
            ++count;
        }
    if (count < 2) return sum;
    const double mean = sum / count;
    double squares = 0.0;
    for (int i = 0; i < nBins; ++i)
        if (inSet(i)) squares += (hist[i] - mean) * (hist[i] - mean);
    return squares / count;
}

}  // namespace

float findHVar(const float *hist, int nBins, int i1, int i2, int outsideFlag) {
    // Bands may reach past either end of the histogram; cutting them here lets maxVar widen around
    // a peak near an edge.
    i1 = std::max(i1, 0);
    i2 = std::min(i2, nBins - 1);
    auto inside = [=](int i) { return i >= i1 && i <= i2; };
    if (outsideFlag) return static_cast<float>(binStatistic(hist, nBins, [=](int i) { return !inside(i); }));
    return static_cast<float>(binStatistic(hist, nBins, inside));
}

int maxVar(const float *values, int n, float *hist, int nBins, float *bandLo, float *bandHi, float lo, float hi) {
    std::fill(hist, hist + nBins, 0.0f);
    const float r = hi == lo ? 1.0f : hi - lo;
    for (int i = 0; i < n; ++i) {
        const float v = values[i];
        if (v < lo || v > hi) continue;
        // lo lands in bin 0 and hi in the last: with lo 0, hi 10 and 11 bins, 3.7 goes to bin 3.
        const int bin = static_cast<int>((v - lo) * (nBins - 1) / r);
        hist[std::min(std::max(bin, 0), nBins - 1)] += 1.0f;
    }
    int peak = 0;
    for (int i = 1; i < nBins; ++i)
        if (hist[i] > hist[peak]) peak = i;
    int best = 0;
    float bestScore = -1.0f;
    for (int j = 0; j < nBins; ++j) {
        const float score =
            std::fabs(findHVar(hist, nBins, peak - j, peak + j, 1) - findHVar(hist, nBins, peak - j, peak + j, 0));
        // The strict test keeps the narrowest band among equal scores.
        if (score > bestScore) {
            bestScore = score;
            best = j;
        }
    }
    *bandLo = std::max(peak - best, 0) * r / (nBins - 1) + lo;
    *bandHi = std::min(peak + best, nBins - 1) * r / (nBins - 1) + lo;
    return 0;
}

}  // namespace vl
