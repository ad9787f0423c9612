// What the window of one dimension does to noise and to a test line: the
// dimension's processing is simulated on Gaussian noise and on a decaying
// signal at zero frequency, with and without its window.
#pragma once

namespace vl::dromelin {

struct ApodResult {
    int tSize = 0;             // time-domain points
    int fSize = 0;             // frequency-domain points
    float lwAdj = 0.0f;        // half-height width with the window minus without, points
    float lwFinal = 0.0f;      // half-height width with the window, points
    float hiFactor = 0.0f;     // 100 / height of the processed test line
    float volFactor = 0.0f;    // 100 / sum of the processed test line
    float sigmaFactor = 0.0f;  // 1 / deviation of processed unit noise
    bool questionable = false;
};

// Analyses dimension d (1 to 4) of the header; lb is the test line's width
// in points. A report level of 2 or more traces every point on standard
// error.
int apodAnal(const float *header, int d, int trials, int seed, float lb, int level, ApodResult *result);

// Half-height width of a line given by n real points, from its maximum.
float halfWidth(const float *values, int n);

}  // namespace vl::dromelin
