// The pseudo-contact-shift energy term: one row against one paramagnetic
// centre, and the tally over a shift table's rows and centres.
#include <cmath>

#include "structure/kernel.h"
#include "structure/pcs.h"

namespace vl {

namespace {

// The shift factor 1/(12 pi) of the fitted shift model, so that a centre's
// contribution here is the shift that the tensor fit predicts.
constexpr double kPcsFactor = 0.026525823;

bool rowHasAtoms(const ShiftRow &row) {
    if (row.atomCount < 1) return false;
    for (int a = 0; a < row.atomCount; a++)
        if (!row.atoms[a]) return false;
    return true;
}

// The vector from the centre's atom to the current mean position of the
// row's atoms.
void rowOffset(const ParamagneticCentre &centre, const ShiftRow &row, double *v) {
    v[0] = v[1] = v[2] = 0.0;
    for (int a = 0; a < row.atomCount; a++) {
        v[0] += row.atoms[a]->x;
        v[1] += row.atoms[a]->y;
        v[2] += row.atoms[a]->z;
    }
    const PdbAtom *c = centre.atom;
    v[0] = v[0] / row.atomCount - c->x;
    v[1] = v[1] / row.atomCount - c->y;
    v[2] = v[2] / row.atomCount - c->z;
}

// The centre's contribution k F to the row's shift at the current
// positions, and its gradient with respect to the offset from the centre
// to the row. The distance factor k = |gamma scale| / (12 pi r^3) moves
// with the atoms as much as the angular factor F does, so both enter the
// gradient.
double centreShift(const ParamagneticCentre &centre, const ShiftRow &row, const float *s, double grad[3]) {
    double v[3];
    rowOffset(centre, row, v);
    const double r2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    double gradF[3];
    const double f = kernel::angularFactor(v[0], v[1], v[2], s, gradF);
    if (r2 == 0.0) {
        grad[0] = grad[1] = grad[2] = 0.0;
        return 0.0;
    }
    const double k = std::fabs(row.gamma * kPcsFactor * centre.scale / (r2 * std::sqrt(r2)));
    for (int i = 0; i < 3; i++) grad[i] = k * (gradF[i] - 3.0 * f * v[i] / r2);
    return k * f;
}

// The row's shift summed over the centres that have their atom; false
// when none has.
bool currentShift(const ShiftTable &t, const ShiftRow &row, double *shift) {
    *shift = 0.0;
    bool any = false;
    for (int k = 0; k < t.centreCount; k++) {
        const ParamagneticCentre &c = t.centres[k];
        if (!c.atom) continue;
        double grad[3];
        *shift += centreShift(c, row, c.tensor.saupe, grad);
        any = true;
    }
    return any;
}

}  // namespace

int dynPCSEnergy(double fc, const ParamagneticCentre *centre, const ShiftRow *row, const float *s, TermResult *out) {
    *out = TermResult{};
    if (!centre || !centre->atom || !row || !rowHasAtoms(*row)) return 0;
    double grad[3];
    out->value = centreShift(*centre, *row, s, grad);
    if (!(row->obs <= kPcsUnsetAbove) || !(row->pred <= kPcsUnsetAbove)) return 0;
    const double e = row->pred - row->obs;
    out->energy = fc * row->w * e * e;
    out->deviation = e;
    // The row's shift is the sum over its centres, so this centre's part
    // of the gradient carries the whole row's deviation.
    const double scale = 2.0 * fc * row->w * e;
    const double g[3] = {scale * grad[0], scale * grad[1], scale * grad[2]};
    kernel::addGradient(centre->atom, -g[0], -g[1], -g[2]);
    const double share = 1.0 / row->atomCount;
    for (int a = 0; a < row->atomCount; a++)
        kernel::addGradient(row->atoms[a], g[0] * share, g[1] * share, g[2] * share);
    return 0;
}

// Each row's stored prediction is first brought up to date for the current
// coordinates, so that the energy and its gradient follow the atoms rather
// than the shifts of the last fit.
int dynTallyPCSEnergy(PdbMolecule *m, ShiftTable *t, double *energy, double *rms, float scale) {
    *energy = *rms = 0.0;
    if (!m || !t || t->rowCount < 1 || t->centreCount < 1 || !t->centres || scale == 0.0f) return 0;
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        ShiftRow &row = t->rows[i];
        if (!(row.obs <= kPcsUnsetAbove) || !rowHasAtoms(row)) continue;
        double shift = 0.0, rowEnergy = 0.0;
        if (currentShift(*t, row, &shift)) {
            row.pred = static_cast<float>(shift);
            for (int k = 0; k < t->centreCount; k++) {
                const ParamagneticCentre &c = t->centres[k];
                if (!c.atom) continue;
                TermResult res;
                dynPCSEnergy(double{row.fc} * scale, &c, &row, c.tensor.saupe, &res);
                // Every centre's call gives the row's whole energy; the row
                // counts once.
                rowEnergy = res.energy;
            }
        }
        *energy += rowEnergy;
        const double d = shift - row.obs;
        sum += d * d;
        n++;
    }
    *rms = n ? std::sqrt(sum / n) : 0.0;
    return n;
}

}  // namespace vl
