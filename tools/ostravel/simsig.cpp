/*
 * Builds each point in two steps, a phased and decayed sinusoid and then J modulation in place,
 * and normalises by the mean decay. sim1D scales the finished row while simPnt divides the
 * amplitude beforehand; both steps are linear in amplitude, so the two agree up to rounding. No
 * state is kept between calls.
 */
#include "simsig.h"

#include <algorithm>
#include <cmath>

namespace vl::ostravel {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

// The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
int ctPoints(const AxisSignal &s) { return std::clamp(s.ctCount, 0, std::max(s.nTime, 0)); }

// The decay of point k.
float decay(const AxisSignal &s, int k) {
    const int ct = ctPoints(s);
    if (ct > 0 && k < ct) return 1.0f;
    // The first point after a constant-time start is already one step down: with ct = 4, point 4
    // has m = 1. Without one, point 0 has m = 0 and a decay of 1.
    const float m = static_cast<float>(ct > 0 ? k - ct + 1 : k);
    const float lw = std::fabs(static_cast<float>(s.width));
    const float n = static_cast<float>(s.nTime), f = static_cast<float>(s.nFreq);
    if (s.gaussian == 0) {
        float a = s.tdd ? (s.legacy ? -lw / n : -0.5f * kPi * lw / n) : -kPi * lw / f;
        a = static_cast<float>(a);
        return std::exp(a * m);
    }
    const float c = s.tdd && !s.legacy ? 0.3002806f : 0.6005612f;
    const float b = c * lw * kPi / (s.tdd ? n : f);
    const float x = m * b;
    return std::exp(-x * x);
}

// Mean decay over all points; 1 without normalisation.
float meanDecay(const AxisSignal &s) {
    if (!s.ts) return 1.0f;
    double sum = 0;
    for (int k = 0; k < s.nTime; k++) sum += decay(s, k);
    return static_cast<float>(sum / s.nTime);
}

void pointValue(const AxisSignal &s, int k, float amplitude, float *re, float *im) {
    // Position nFreq / 2 + 1 has zero frequency: with nFreq = 8, position 5 gives omega 0 and
    // position 6 gives kTwoPi / 8 per point.
    const float omega = (static_cast<float>(s.position) - static_cast<float>(s.nFreq / 2 + 1)) * kTwoPi / s.nFreq;
    const float p0 = static_cast<float>(s.p0), p1 = static_cast<float>(s.p1);
    const float theta = (k + p1 / 360.0f) * omega + (p0 + p1 / 2.0f) * kPi / 180.0f;
    const float d = decay(s, k);
    *re = amplitude * d * std::cos(theta);
    *im = -amplitude * d * std::sin(theta);
}

void modulate(const AxisSignal &s, int k, float *re, float *im) {
    const float denom = static_cast<float>(s.tdj ? s.nTime - 1 : s.nFreq - 1);
    for (int i = 0; i < s.cosCount; i++) {
        const float c = std::cos(k * s.cosJ[i] * kPi / denom);
        *re *= c;
        *im *= c;
    }
    for (int i = 0; i < s.sinCount; i++) {
        const float sn = std::sin(k * s.sinJ[i] * kPi / denom);
        // The old real part is saved because the next line overwrites it. Each sine factor also
        // turns the point by -90 degrees.
        const float r = *re;
        *re = *im * sn;
        *im = -r * sn;
    }
}

}  // namespace

void sim1D(float *re, float *im, const AxisSignal &s) {
    if (s.nTime <= 0) return;
    const float amplitude = static_cast<float>(s.amplitude);
    for (int k = 0; k < s.nTime; k++) pointValue(s, k, amplitude, re + k, im + k);
    for (int k = 0; k < s.nTime; k++) modulate(s, k, re + k, im + k);
    const float mean = meanDecay(s);
    // A mean of 0 cannot be divided by, so the row stays unscaled, as in simPnt.
    if (mean == 0.0f || mean == 1.0f) return;
    const float scale = 1.0f / mean;
    for (int k = 0; k < s.nTime; k++) {
        re[k] *= scale;
        im[k] *= scale;
    }
}

void simPnt(float *re, float *im, const AxisSignal &s, int k) {
    if (s.nTime <= 0) return;
    const float mean = meanDecay(s);
    float amplitude = static_cast<float>(s.amplitude);
    if (mean != 0.0f) amplitude /= mean;
    pointValue(s, k, amplitude, re, im);
    modulate(s, k, re, im);
}

}  // namespace vl::ostravel
