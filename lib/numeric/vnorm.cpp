/*
 * Takes one statistic over a source region, scales it by the multiplier and applies the result in
 * place to a target region. statisticOf maps the measure to a vutil function; applyNorm64 checks
 * its arguments, calls it once and then runs the loop that the mode selects.
 */
#include "numeric/vnorm.h"

#include <algorithm>

#include "numeric/vutil.h"

namespace vl {
namespace {

float statisticOf(const float *x, int64_t m, int measure) {
    switch (measure) {
    case NORM_SUM: return vSum64(x, m);
    // Sums first and divides once, so the last bits can differ from an average that scales each
    // term before adding.
    case NORM_AVG: return vSum64(x, m) / float(m);
    case NORM_VAR: return vVariance64(x, m);
    case NORM_STDDEV: return vStdDev64(x, m);
    case NORM_RMS: return vRMS64(x, m);
    case NORM_MIN: return vMin64(x, m);
    case NORM_MAX: return vMax64(x, m);
    case NORM_MINABS: return vMinAbs64(x, m);
    case NORM_MAXABS: return vMaxAbs64(x, m);
    case NORM_AMIN: return vAMin64(x, m);
    case NORM_AMAX: return vAMax64(x, m);
    case NORM_RANGE: return vMax64(x, m) - vMin64(x, m);
    case NORM_MEDIAN: return vMedian64(x, m);
    case NORM_NOISE: return vNoiseEst64(x, m);
    default: return 0.0f;
    }
}

}  // namespace

int applyNorm64(float *x, int64_t a0, int64_t a1, int64_t s0, int64_t s1, int measure, float mult, int mode) {
    if (!x || a1 < a0 || s1 < s0) return 1;
    if (measure < NORM_SUM || measure > NORM_NOISE) return 0;
    // The statistic is complete before any value changes, so the regions may overlap.
    const float s = statisticOf(x + s0, s1 - s0 + 1, measure) * mult;
    float *first = x + a0, *last = x + a1 + 1;
    switch (mode) {
    case NORM_ADD: std::for_each(first, last, [s](float &v) { v += s; }); break;
    case NORM_SUB: std::for_each(first, last, [s](float &v) { v -= s; }); break;
    case NORM_MULT: std::for_each(first, last, [s](float &v) { v *= s; }); break;
    case NORM_DIV: {
        // One reciprocal serves the whole region, so s = 4 multiplies by 0.25; a result may differ
        // from x / s in its last bit.
        const float r = s == 0.0f ? 0.0f : 1.0f / s;
        std::for_each(first, last, [r](float &v) { v *= r; });
        break;
    }
    case NORM_REPLACE: std::fill(first, last, s); break;
    default: break;
    }
    return 0;
}

}  // namespace vl
