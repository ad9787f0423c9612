/*
 * Builds a vector of window factors by multiplying shapes into a region that starts as ones.
 * apodInit forwards to apodInit2, which trims the region to the vector, fills the buffer with the
 * default, and lets apodFn pick the shape for the code. Extra exponential and Gaussian factors
 * then go on top, and inversion comes last so that it covers the whole product. The shape
 * functions work in place and keep no state, so they can be chained on one region.
 */
#include "numeric/apod.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/memory.h"

namespace vl {
namespace {

constexpr float kPi = 3.14159265f;
constexpr const char *kTag = "apod";

// Keeps a zero width from becoming a zero divisor in the shapes.
float nonZero(float v) { return v == 0.0f ? 1.0f : v; }

// The spectral width seen by the time-domain shapes: shortened by the
// digital-oversampling delay when there is one.
float effectiveWidth(float sw, int tSize, float df) {
    sw = nonZero(sw);
    // With sw 1000, 100 points and a delay of 20 the width becomes 1000 * 80 / 100 = 800. A delay
    // of tSize or more is ignored, since the factor would be zero or negative.
    if (df > 0 && df < float(tSize)) sw = sw * (float(tSize) - df) / float(tSize);
    return nonZero(sw);
}

// region[i] *= f(i) for every point.
template <class F>
int shape(float *region, int mSize, F f) {
    // When f returns a double the product is formed in double and narrowed once.
    for (int i = 0; i < mSize; ++i) region[i] = float(region[i] * f(i));
    return 0;
}

// Truncates and limits a ramp to the region: 7.9 points in a region of 5 gives 5. A negative mSize
// counts as 0, which also keeps the clamp limits in order.
int rampLength(float t, int mSize) { return std::clamp(int(t), 0, std::max(mSize, 0)); }

// b^pow with the window's rules for a zero or negative base.
double windowPower(double b, double pow) {
    // Zero to a negative power would be infinite; a large finite factor takes its place.
    if (pow < 0 && b == 0) return 1e17;
    // A negative base with a fractional negative power would give NaN, so the magnitude is used.
    if (pow < 0 && b < 0 && pow != std::trunc(pow)) return std::pow(std::fabs(b), pow);
    return std::pow(b, pow);
}

bool hasShape(int code) { return code >= APOD_NONE && code <= APOD_TMC; }

}  // namespace

int apodEM(float *region, int mSize, int tSize, float sw, float lb, float df) {
    if (lb == 0.0f) return 0;
    const float swe = effectiveWidth(sw, tSize, df);
    // Distance is taken from df, so the factor is 1 there. With lb 10 and width 1000, a point 100
    // away gets exp(-pi), about 0.043.
    return shape(region, mSize, [=](int i) { return std::exp(-double(kPi * lb * std::fabs(float(i) - df) / swe)); });
}

int apodGM(float *region, int mSize, int tSize, float sw, float g1, float g2, float g3, float df) {
    if (g1 == 0.0f && g2 == 0.0f) return 0;
    const float swe = effectiveWidth(sw, tSize, df);
    return shape(region, mSize, [=](int i) {
        // The Gaussian peaks where g is zero: g3 0 puts that at point df, and g3 1 at the last
        // point, tSize - 1.
        const float g = g2 * 1.8867186517951802f * (g3 * (float(tSize) - df - 1.0f) - std::fabs(float(i) - df)) / swe;
        return std::exp(double(kPi * g1 * float(i) / swe - g * g));
    });
}

int apodGMB(float *region, int mSize, int tSize, float sw, float lb, float gb, float df) {
    const float swe = effectiveWidth(sw, tSize, df);
    const float aq = (float(tSize) - df) / swe;
    // Chosen so that the exponent turns at t = gb * |aq|; with a negative lb and positive gb that
    // is the window's maximum. A zero product leaves a at 0, a plain exponential.
    const float a = std::fabs(aq) * gb != 0.0f ? -kPi * lb / (2.0f * gb * std::fabs(aq)) : 0.0f;
    return shape(region, mSize, [=](int i) {
        const float t = std::fabs(float(i) - df) / swe;
        return std::exp(double(-kPi * lb * t - a * t * t));
    });
}

int apodJMOD(float *region, int mSize, int tSize, float sw, float off, float j, float lb, float df) {
    const float swe = effectiveWidth(sw, tSize, df);
    return shape(region, mSize, [=](int i) {
        return std::sin(double(kPi * off + kPi * j * (float(i) - df) / swe)) *
               std::exp(double(-kPi * lb * float(i) / swe));
    });
}

int apodSP(float *region, int aSize, int mSize, float off, float end, float pow, float df) {
    // In either case every factor would be 1, so the region is left as it is.
    if (pow == 0.0f || (off == 0.5f && end == 0.5f)) return 0;
    // Starts the phase earlier by one step of the undelayed length: off 0, end 1, mSize 100 and df
    // 20 give off -1/80.
    if (df > 0 && df < float(mSize)) off -= (end - off) / (float(mSize) - df);
    // Uses the full length, so a region cut short by the vector's end gets the first part of the
    // bell, not a compressed one.
    const float span = aSize < 2 ? 1.0f : float(aSize - 1);
    const bool bell = off >= 0 && off <= 1 && end >= 0 && end <= 1;
    return shape(region, mSize, [=](int i) {
        const float u = (float(i) - df) / span;
        const double b = std::sin(double(kPi * off + kPi * (end - off) * std::fabs(u)));
        const double f = windowPower(float(b), pow);
        // Single-precision pi lies slightly above pi, so the sine at 1.0 comes out just below
        // zero; within the bell range that sign is dropped.
        return (bell && f < 0) ? -f : f;
    });
}

int apodTM(float *region, int mSize, float t1, float t2) {
    const int left = rampLength(t1, mSize), right = rampLength(t2, mSize);
    // A length of 5 gives 0, 0.25, 0.5, 0.75, 1. Lengths below 2 make no ramp, as left - 1 would
    // not be a usable divisor.
    if (left > 1)
        for (int i = 0; i < left; ++i) region[i] *= float(i) / float(left - 1);
    if (right > 1)
        for (int k = mSize - right; k < mSize; ++k) region[k] *= float(mSize - 1 - k) / float(right - 1);
    return 0;
}

int apodTMC(float *region, int mSize, float t1, float t2) {
    auto rolloff = [](int m, int len) {
        // One minus cosine squared runs from 0 at m = 0 to 1 at m = len - 1; with len 5, m = 2
        // gives 0.5.
        const double c = std::max(0.0, std::cos(1.570796325 * m / (len - 1)));
        return float(1.0 - c * c);
    };
    const int left = rampLength(t1, mSize), right = rampLength(t2, mSize);
    if (left > 1) {
        region[0] = 0.0f;
        // Stops at left - 2 because the factor at left - 1 is 1.
        for (int i = 1; i <= left - 2; ++i) region[i] *= rolloff(i, left);
    }
    if (right > 1) {
        region[mSize - 1] = 0.0f;
        for (int k = mSize - right + 1; k <= mSize - 2; ++k) region[k] *= rolloff(mSize - 1 - k, right);
    }
    return 0;
}

int apodTRI(float *region, int mSize, float loc, float lHi, float rHi) {
    if (mSize < 1) return 0;
    const int apex = std::clamp(int(loc), 1, mSize);
    // An apex on the first point has no left side, and the general formula would divide by apex -
    // 1 = 0.
    if (apex == 1) {
        region[0] *= std::max(0.0f, lHi);
    } else {
        // With lHi 0.2 and apex 5, point i = 2 gets 0.2 + 2 * 0.8 / 4 = 0.6.
        for (int i = 0; i < apex; ++i) region[i] *= std::max(0.0f, lHi + float(i) * (1.0f - lHi) / float(apex - 1));
    }
    const int r = mSize - apex;
    // Starts after the apex so that it is not scaled twice, and reaches rHi on the last point.
    for (int m = 1; m <= r; ++m) region[apex - 1 + m] *= std::max(0.0f, 1.0f + float(m) * (rHi - 1.0f) / float(r));
    return 0;
}

int apodZE(float *region, int mSize, float q1, float q2, float q3) {
    if (mSize < 1) return 0;
    // Turns a 1-based point into an index inside the region; the two ends may come in either
    // order. Points 3 and 5 become indices 2 to 4, both included.
    auto point = [mSize](float q) { return std::min(std::max(int(q - 1.0f), 0), mSize - 1); };
    const int lo = std::min(point(q1), point(q2)), hi = std::max(point(q1), point(q2));
    if (q3 != 1.0f) {
        std::fill(region + lo, region + hi + 1, 0.0f);
    } else {
        std::fill(region, region + lo, 0.0f);
        std::fill(region + hi + 1, region + mSize, 0.0f);
    }
    return 0;
}

int apodFn(float *region, int aSize, int mSize, int tSize, int code, float sw, float q1, float q2, float q3, float df) {
    switch (code) {
    case APOD_NONE: return 0;
    case APOD_SP: return apodSP(region, aSize, mSize, q1, q2, q3, df);
    case APOD_EM: return apodEM(region, mSize, tSize, sw, q1, df);
    case APOD_GM: return apodGM(region, mSize, tSize, sw, q1, q2, q3, df);
    case APOD_TM: return apodTM(region, mSize, q1, q2);
    case APOD_ZE: return apodZE(region, mSize, q1, q2, q3);
    case APOD_TRI: return apodTRI(region, mSize, q1, q2, q3);
    case APOD_GMB: return apodGMB(region, mSize, tSize, sw, q1, q2, df);
    case APOD_JMOD: return apodJMOD(region, mSize, tSize, sw, q1, q2, q3, df);
    case APOD_TMC: return apodTMC(region, mSize, q1, q2);
    default: return 1;
    }
}

int apodInit(int code, float **buffer, int tSize, int aStart, int aSize, int inverse, float sw, float q1, float q2,
             float q3, float def, int verbose) {
    return apodInit2(code, buffer, tSize, aStart, aSize, inverse, sw, q1, q2, q3, 0.0f, 0.0f, 0.0f, 0.0f, def, verbose);
}

int apodInit2(int code, float **buffer, int tSize, int aStart, int aSize, int inverse, float sw, float q1, float q2,
              float q3, float elb, float glb, float goff, float df, float def, int verbose) {
    aStart = std::clamp(aStart, 1, std::max(tSize, 1));
    // Trims the region at the vector's end: tSize 100, aStart 91 and aSize 20 leave 10 points.
    const int mSize = std::min(aSize, tSize - aStart + 1);
    if (verbose > 1) {
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "APOD. Code: %d\n", code);
        std::fprintf(stderr, "APOD. tSize: %d aStart: %d aSize: %d mSize: %d\n", tSize, aStart, aSize, mSize);
        std::fprintf(stderr, "APOD. SW: %e Def: %e Q1: %e Q2: %e Q3: %e ELB: %e GLB: %e GOFF: %e DF: %e\n", sw, def, q1,
                     q2, q3, elb, glb, goff, df);
        std::fprintf(stderr, "APOD. Inv: %s\n", inverse ? "Yes" : "No");
        std::fprintf(stderr, "\n");
    }
    // A code without a shape would silently leave a window of ones.
    if (!hasShape(code)) {
        std::fprintf(stderr, "Apodize Error: no window shape for code %d.\n", code);
        return 1;
    }
    // A buffer passed in is reused, so it must already hold tSize floats.
    if (!*buffer && !(*buffer = fltMalloc64(kTag, tSize))) return 1;
    float *window = *buffer;
    std::fill(window, window + std::max(tSize, 0), def);
    if (mSize < 1) return 0;
    float *region = window + aStart - 1;
    std::fill(region, region + mSize, 1.0f);
    apodFn(region, aSize, mSize, tSize, code, sw, q1, q2, q3, df);
    if (elb != 0.0f) apodEM(region, mSize, tSize, sw, elb, df);
    if (glb != 0.0f) apodGM(region, mSize, tSize, sw, 0.0f, glb, goff, df);
    // Zero factors stay zero instead of becoming infinite, while 0.25 becomes 4. The default
    // outside the region is not inverted.
    if (inverse)
        for (int i = 0; i < mSize; ++i) region[i] = region[i] == 0.0f ? 0.0f : 1.0f / region[i];
    const int negatives = int(std::count_if(region, region + mSize, [](float w) { return w < 0; }));
    if (verbose && negatives > 0) std::fprintf(stderr, "Apodize Warning: %d Negative Window Points.\n", negatives);
    return 0;
}

int apodFree(float **buffer, int tSize) {
    // Widened before the multiplication so that the byte count cannot overflow an int.
    unAlloc64(kTag, *buffer, 4 * int64_t(tSize));
    *buffer = nullptr;
    return 0;
}

}  // namespace vl
