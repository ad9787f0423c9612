// NOE kernels on the groups of complex constraints: the r^-6 summed group
// distance against its bounds, its square-well energy and forces, the
// averaged (r^-6 mean) forms and the choice among alternative groups.
#include <algorithm>
#include <cmath>

#include "molecule/pdbtab.h"
#include "structure/kernel.h"
#include "structure/vec3.h"

namespace vl {

namespace {

constexpr double kNoGroup = 9999999.9;

// The r^-6 sum over the group's rows with both atoms.
double inverseSixthSum(const NoeGroup *group) {
    double sum = 0;
    for (int k = 0; k < group->count; k++) {
        const DistRow *r = group->rows[k];
        if (!r->atom[0] || !r->atom[1]) continue;
        const Vec3 d = position(r->atom[0]) - position(r->atom[1]);
        const double r2 = std::max(dot(d, d), kernel::kFloor);
        sum += 1.0 / (r2 * r2 * r2);
    }
    return sum;
}

double boundsDeviation(double distance, const DistRow *first) {
    if (distance < first->dLo) return distance - first->dLo;
    if (distance > first->dHi) return distance - first->dHi;
    return 0;
}

// Energy k v^2 of a group at deviation v, its forces divided by 'share';
// each row's gradient is that of the group distance R = (sum r^-6)^-1/6.
void squareWell(double v, double fcScale, NoeGroup *group, TermResult *out, double share, bool setStatus) {
    *out = TermResult{};
    if (!group || group->count < 1) return;
    const DistRow *first = group->rows[0];
    const double k = fcScale * first->fc;
    const double re = v > 0 ? first->dHi + v : v < 0 ? first->dLo + v : (first->dLo + first->dHi) / 2;
    out->energy = k * v * v;
    out->deviation = out->violation = v;
    out->value = re;
    const double re7 = std::pow(re, 7);
    for (int m = 0; m < group->count; m++) {
        DistRow *r = group->rows[m];
        if (setStatus) r->status = v == 0 ? statusOk : statusViolated;
        if (!r->atom[0] || !r->atom[1] || v == 0) continue;
        const Vec3 d = position(r->atom[0]) - position(r->atom[1]);
        const double r2 = std::max(dot(d, d), kernel::kFloor);
        const double g = 2 * k * v * re7 / (r2 * r2 * r2 * r2) / share;
        kernel::addGradient(r->atom[0], g * d.x, g * d.y, g * d.z);
        kernel::addGradient(r->atom[1], -g * d.x, -g * d.y, -g * d.z);
    }
}

}  // namespace

int dynSingleAssignSumNOESquareWellEnergy(double deviation, double fcScale, NoeGroup *group, TermResult *out) {
    squareWell(deviation, fcScale, group, out, 1.0, true);
    return 0;
}

double dynSingleAssignR6NOEDeviation(NoeGroup *group) {
    if (!group || group->count < 1) return 0;
    const double sum = inverseSixthSum(group) / group->count;
    const double distance = sum > 0 ? std::pow(sum, kernel::kNoeExponent) : HUGE_VAL;
    return boundsDeviation(distance, group->rows[0]);
}

int dynSingleAssignR6NOESquareWellEnergy(double deviation, double fcScale, NoeGroup *group, TermResult *out) {
    squareWell(deviation, fcScale, group, out, group && group->count > 0 ? group->count : 1.0, false);
    return 0;
}

int dynChooseNOEGroup(NoeConstraint *constraint, double *deviation) {
    int best = -1;
    double bestAbs = kNoGroup;
    *deviation = 0;
    for (int g = 0; constraint && g < constraint->groupCount; g++) {
        const double v = dynSingleNOEDev(&constraint->groups[g]);
        if (std::fabs(v) < bestAbs) {
            bestAbs = std::fabs(v);
            best = g;
            *deviation = v;
        }
    }
    return best;
}

int dynMultipleAssignNOEEnergy(NoeConstraint *constraint, TermResult *out, double fcScale) {
    *out = TermResult{};
    double v = 0;
    const int g = dynChooseNOEGroup(constraint, &v);
    if (g >= 0) dynSingleAssignSumNOESquareWellEnergy(v, fcScale, &constraint->groups[g], out);
    return 0;
}

}  // namespace vl
