/*
 * Rewrites the caller's vectors in place, one point at a time. mcFunc asks mcRealOutput which
 * family the mode belongs to: combined folds both parts into rdata and leaves idata alone, while
 * partValue is run over rdata and, for complex data, over idata. A new mode must therefore be
 * placed in one switch and, if it combines parts, in mcRealOutput too.
 */
#include "engines/mcfunc.h"

#include <cmath>

namespace vl {

namespace {

float signOf(float x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
float nearestInt(float x) { return x >= 0.0f ? std::trunc(x + 0.5f) : -std::trunc(0.5f - x); }

// The modes that act on each part on its own; t is the threshold.
float partValue(float x, int mode, float t) {
    switch (mode) {
    case MC_ABS: return std::fabs(x);
    case MC_INV: return x == 0.0f ? 0.0f : 1.0f / x;
    case MC_LOG: return x > t ? float(std::log(double(x))) : x < -t ? float(-std::log(-double(x))) : 0.0f;
    case MC_EXP: return float(std::exp(double(x)));
    case MC_SEXP: return signOf(x) * float(std::exp(std::fabs(double(x))));
    case MC_SQRT: return signOf(x) * float(std::sqrt(std::fabs(double(x))));
    case MC_SQUARE: return x * x;
    case MC_UNDER: return std::fabs(x) < t ? 0.0f : x;
    case MC_NINT: return nearestInt(x);
    default: return x;
    }
}

// The modes that combine the two parts into a real result.
float combined(float r, float i, int mode, float t) {
    switch (mode) {
    case MC_MOD: return float(std::sqrt(double(r) * r + double(i) * i));
    case MC_POW: return r * r + i * i;
    case MC_ADD: return r + i;
    case MC_MULT: return r * i;
    case MC_DIV: return std::fabs(r) >= t ? i / r : 0.0f;
    case MC_ATAN: return float(std::atan2(double(i), double(r)) * 180.0 / 3.14159265);
    default: return r;
    }
}

}  // namespace

bool mcRealOutput(int mode) {
    return mode == MC_MOD || mode == MC_POW || mode == MC_ADD || mode == MC_MULT || mode == MC_DIV || mode == MC_ATAN;
}

int mcFunc(float *rdata, float *idata, int n, int quadState, int mode, double thresh) {
    // The range test relies on these two being the lowest and highest codes. It precedes the
    // empty-data test, so a bad code is reported even without points.
    if (mode < MC_MOD || mode > MC_NINT) return 1;
    if (!rdata || n <= 0) return 0;
    const float t = static_cast<float>(thresh);
    if (mcRealOutput(mode)) {
        // A null idata counts as zeros.
        for (int k = 0; k < n; k++) rdata[k] = combined(rdata[k], idata ? idata[k] : 0.0f, mode, t);
        return 0;
    }
    for (int k = 0; k < n; k++) rdata[k] = partValue(rdata[k], mode, t);
    if (quadState == 2 && idata)
        for (int k = 0; k < n; k++) idata[k] = partValue(idata[k], mode, t);
    return 0;
}

}  // namespace vl
