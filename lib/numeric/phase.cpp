#include "numeric/phase.h"

#include <cmath>

#include "core/memory.h"

namespace vl {
namespace {

constexpr const char *kTag = "ps";

float radians(double degrees) { return float(degrees * 6.2831853 / 360.0); }

// Allocates and fills both tables with the angles that angleAt(i) gives.
template <class Angle>
int fillTables(PhaseInfo *ph, Angle angleAt) {
    if (!(ph->cosTable = fltMalloc64(kTag, ph->n))) return 1;
    if (!(ph->sinTable = fltMalloc64(kTag, ph->n))) return 1;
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
    *ph = PhaseInfo{nullptr, nullptr, n, 1, float(p0), float(p1), 0.0f};
    const float p0r = radians(p0), p1r = radians(p1);
    return fillTables(ph, [=](int i) { return double(p0r) + double(float(i) * p1r / float(n)); });
}

int phaseExpInit(PhaseInfo *ph, int n, double p0, double tc) {
    *ph = PhaseInfo{nullptr, nullptr, n, -1, float(p0), 0.0f, float(tc)};
    const float p0r = radians(p0);
    const double decay = float(tc);
    return fillTables(ph, [=](int i) { return double(float(p0r * std::exp(-decay * i / n))); });
}

int phase(float *re, float *im, const PhaseInfo *ph) {
    const float *c = ph->cosTable, *s = ph->sinTable;
    for (int i = 0; i < ph->n; ++i) {
        const float r = re[i], m = im[i];
        re[i] = r * c[i] - m * s[i];
        im[i] = r * s[i] + m * c[i];
    }
    return 0;
}

int phaseFree(PhaseInfo *ph) {
    const int64_t bytes = 4 * int64_t(ph->n);
    unAlloc64(kTag, ph->cosTable, bytes);
    unAlloc64(kTag, ph->sinTable, bytes);
    return phaseNull(ph);
}

}  // namespace vl
