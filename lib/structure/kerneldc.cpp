// The dipolar coupling kernel of one atom pair and the angular factor that
// it shares with the pseudo-contact shifts.
#include <algorithm>
#include <cmath>

#include "structure/dipolar.h"
#include "structure/kernel.h"

namespace vl {

namespace kernel {

double angularFactor(double x, double y, double z, const float *s, double grad[3]) {
    const float r2 = static_cast<float>(x * x + y * y + z * z);
    const double inv2 = 1.0 / std::max(static_cast<double>(r2), kFloor);
    const double inv4 = 1.0 / std::max(static_cast<double>(r2) * r2, kFloor);
    const double q =
        1.5 * s[0] * z * z + 0.5 * s[1] * (x * x - y * y) + 2 * s[2] * x * y + 2 * s[3] * x * z + 2 * s[4] * y * z;
    const double qx = s[1] * x + 2 * s[2] * y + 2 * s[3] * z;
    const double qy = -s[1] * y + 2 * s[2] * x + 2 * s[4] * z;
    const double qz = 3 * s[0] * z + 2 * s[3] * x + 2 * s[4] * y;
    grad[0] = qx * inv2 - 2 * x * q * inv4;
    grad[1] = qy * inv2 - 2 * y * q * inv4;
    grad[2] = qz * inv2 - 2 * z * q * inv4;
    return q * inv2 - 0.5 * s[0];
}

}  // namespace kernel

// A row with several atom pairs (a pattern at either end) shares its
// deviation out among them by each pair's part of the computed coupling.
// With the absolute flag the derivative of |D| carries the sign of D, so
// that the force stays the gradient of the energy.
int dynDCEnergy(double fc, DcRow *row, int i, int j, int nPairs, const float *saupe, int absFlag, TermResult *out) {
    *out = TermResult{};
    if (!row || i < 0 || j < 0 || i >= row->countI || j >= row->countJ) return 0;
    PdbAtom *a = row->atomsI[i], *b = row->atomsJ[j];
    if (!a || !b || row->di == 0) return 0;
    const double x = double{b->x} - a->x, y = double{b->y} - a->y, z = double{b->z} - a->z;
    double grad[3];
    const double di = std::fabs(row->di);
    const double dp = di * kernel::angularFactor(x, y, z, saupe, grad);
    const double dCalc = row->d, dObs = row->dObs;
    const double d = absFlag ? std::fabs(dCalc) - std::fabs(dObs) : dCalc - dObs;
    double share = d;
    if (nPairs >= 2) {
        const double rest = dCalc - dp;
        double f = std::fabs(rest) > nPairs * std::fabs(dp) ? std::fabs(dp / rest) : 1.0 / nPairs;
        if (dCalc * dp < 0) f = -f;
        if (dp * rest < 0 && d > 0) f = -f;
        share = d * f;
    }
    const double w = row->w;
    out->energy = fc * w * w * share * share;
    out->deviation = out->violation = w * share;
    out->value = dp;
    const double sign = absFlag && dCalc < 0 ? -1.0 : 1.0;
    const double k = 2 * fc * w * w * share * di * sign;
    kernel::addGradient(b, k * grad[0], k * grad[1], k * grad[2]);
    kernel::addGradient(a, -k * grad[0], -k * grad[1], -k * grad[2]);
    return 0;
}

}  // namespace vl
