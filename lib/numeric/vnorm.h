// Normalisation of one float vector: a statistic taken over one region, times
// a multiplier, added to, subtracted from, multiplied into, divided into or
// written over a second region.
#pragma once

#include <cstdint>

namespace vl {

// Which statistic (NORM's flags in brackets).
enum NormMeasure {
    NORM_NONE = 0,     // -nonorm
    NORM_SUM = 1,      // -sum
    NORM_AVG = 2,      // -avg
    NORM_VAR = 3,      // -var: sample variance
    NORM_STDDEV = 4,   // -stdDev
    NORM_RMS = 5,      // -rms
    NORM_MIN = 6,      // -min
    NORM_MAX = 7,      // -max
    NORM_MINABS = 8,   // -minAbs
    NORM_MAXABS = 9,   // -maxAbs
    NORM_AMIN = 10,    // -amin: value of smallest magnitude, with its sign
    NORM_AMAX = 11,    // -amax
    NORM_RANGE = 12,   // -range
    NORM_MEDIAN = 13,  // -median: lower median
    NORM_NOISE = 14,   // -noise: robust noise level
};

// How it is applied to each value x of the target region, s = statistic * mult.
enum NormMode {
    NORM_ADD = 1,      // x + s
    NORM_SUB = 2,      // x - s
    NORM_MULT = 3,     // x * s
    NORM_DIV = 4,      // x / s, or 0 when s is 0
    NORM_REPLACE = 5,  // s
};

// Regions are 0-based and inclusive: x[a0 .. a1] changes, x[s0 .. s1] gives the
// statistic. Returns 1 without change for a null vector or an empty region;
// an unknown measure or mode changes nothing and returns 0.
int applyNorm64(float *x, int64_t a0, int64_t a1, int64_t s0, int64_t s1, int measure, float mult, int mode);

}  // namespace vl
