/*
 * Tabulates the cosine and sine of one angle per point, then rotates split complex vectors in
 * place by those angles. Both initialisers clear the record and set n before the tables are sized
 * from it, and return 1 when a table cannot be allocated, so phase may be called only after a 0.
 */
#include "numeric/phase.h"

#include <cmath>

namespace vl {
namespace {

constexpr const char *kTag = "ps";

float radians(double degrees) { return float(degrees * 6.2831853 / 360.0); }

// Allocates and fills both tables with the angles that angleAt(i) gives.
template <class Angle>
int fillTables(PhaseInfo *ph, Angle angleAt) {
    if (!ph->cosTable.allocate(kTag, ph->n) || !ph->sinTable.allocate(kTag, ph->n)) return 1;
    for (int i = 0; i < ph->n; ++i) {
        const double a = angleAt(i);
        ph->cosTable[i] = float(std::cos(a));
        ph->sinTable[i] = float(std::sin(a));
    }
    return 0;
}

}  // namespace

int phaseNull(PhaseInfo *ph) {
    *ph = PhaseInfo{};
    return 0;
}

int phaseInit(PhaseInfo *ph, int n, double p0, double p1) {
    *ph = PhaseInfo{};
    ph->n = n;
    ph->p0 = float(p0);
    ph->p1 = float(p1);
    const float p0r = radians(p0), p1r = radians(p1);
    // The ramp divides by n, not n - 1, so the last point stops short of p0 + p1: n = 4, p0 = 0
    // and p1 = 90 give 0, 22.5, 45 and 67.5 degrees.
    return fillTables(ph, [=](int i) { return double(p0r) + double(float(i) * p1r / float(n)); });
}

int phaseExpInit(PhaseInfo *ph, int n, double p0, double tc) {
    *ph = PhaseInfo{};
    ph->n = n;
    ph->mode = -1;
    ph->p0 = float(p0);
    ph->tc = float(tc);
    const float p0r = radians(p0);
    const double decay = float(tc);
    return fillTables(ph, [=](int i) { return double(float(p0r * std::exp(-decay * i / n))); });
}

int phase(float *re, float *im, const PhaseInfo *ph) {
    const float *c = ph->cosTable.get(), *s = ph->sinTable.get();
    for (int i = 0; i < ph->n; ++i) {
        // Both parts are read first because the new im needs the old re.
        const float r = re[i], m = im[i];
        re[i] = r * c[i] - m * s[i];
        im[i] = r * s[i] + m * c[i];
    }
    return 0;
}

int phaseFree(PhaseInfo *ph) { return phaseNull(ph); }

}  // namespace vl
