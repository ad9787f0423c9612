/*
 * Integrates a function by halving the trapezoid step and combining successive estimates into
 * Simpson's rule, then uses that to find line areas. gaussVol and lorentzVol store a coefficient
 * in lineCoefficient and pass gau or lor to qsimp, which calls trapzd with n = 1, 2, 3 and so on.
 * The order matters, because trapzd continues from the sum and interval count its last call left.
 */
#include "numeric/qsimp.h"

#include <cmath>
#include <cstdio>

namespace vl {

namespace {

const int kMaxRefinements = 20;
const float kRelativeChange = 1e-5f;
// -4 ln 2 as the line routines have always stored it.
const float kGaussConstant = -2.77258822f;

int trapezoidCount = 0;
float trapezoidSum = 0.0f;
float lineCoefficient = 0.0f;

float lineVolume(Integrand line, float w, float k) {
    float limit = k * w;
    return qsimp(line, -limit, limit);
}

}  // namespace

float trapzd(Integrand func, int n, double a, double b) {
    float fa = static_cast<float>(a), fb = static_cast<float>(b);
    if (n == 1) {
        trapezoidCount = 1;
        trapezoidSum = 0.5f * (fb - fa) * (func(fa) + func(fb));
        return trapezoidSum;
    }
    // The interval count is also the number of new midpoints: call 2 adds 1, call 3 adds 2, call 4
    // adds 4.
    int m = trapezoidCount;
    float del = (fb - fa) / m;
    float x = fa + 0.5f * del, total = 0.0f;
    for (int i = 0; i < m; ++i, x += del) total += func(x);
    trapezoidSum = 0.5f * (trapezoidSum + (fb - fa) * total / m);
    trapezoidCount *= 2;
    return trapezoidSum;
}

float qsimp(Integrand func, double a, double b) {
    float fa = static_cast<float>(a), fb = static_cast<float>(b);
    if (fa == fb) return func(fa);
    // These huge starting values keep the first two rounds from passing as converged.
    float oldTrap = -1.0e30f, oldSimp = -1.0e30f, s = 0.0f;
    for (int j = 1; j <= kMaxRefinements; ++j) {
        float st = trapzd(func, j, fa, fb);
        s = (4.0f * st - oldTrap) / 3.0f;
        if (std::fabs(s - oldSimp) < kRelativeChange * std::fabs(oldSimp)) return s;
        oldSimp = s;
        oldTrap = st;
    }
    std::fprintf(stderr, "QSIMP Error: Too many steps.\n");
    return s;
}

float gau(double x) { return static_cast<float>(std::exp(static_cast<double>(lineCoefficient) * x * x)); }

float lor(double x) { return static_cast<float>(1.0 / (static_cast<double>(lineCoefficient) * x * x + 1.0)); }

float gaussVol(float w, float k) {
    float w2 = w * w;
    // Width 0 also makes both limits 0, so qsimp returns gau(0) = 1.
    lineCoefficient = w == 0.0f ? 0.0f : static_cast<float>(static_cast<double>(kGaussConstant) / w2);
    return lineVolume(gau, w, k);
}

float lorentzVol(float w, float k) {
    float w2 = w * w;
    // At x = w/2 the squared term is 1, so lor gives one half.
    lineCoefficient = w == 0.0f ? 0.0f : 4.0f / w2;
    return lineVolume(lor, w, k);
}

float lineInteg(int type, float w, float k) {
    if (type == 1) return gaussVol(w, k);
    if (type == 5 || type == 9) return lorentzVol(w, k);
    return 1.0f;
}

}  // namespace vl
