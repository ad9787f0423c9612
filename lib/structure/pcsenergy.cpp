// The pseudo-contact-shift energy term: one row against one paramagnetic
// centre, and the tally over a shift table's rows and centres.
#include <algorithm>
#include <cmath>

#include "structure/pcs.h"

namespace vl {

namespace {

// The shift factor 1/(12 pi) of the fitted shift model, so that a centre's
// contribution here is the shift that the tensor fit predicts.
constexpr double kPcsFactor = 0.026525823;
constexpr double kFloor = 1e-4;

// The current mean position of a row's atoms.
void rowPosition(const ShiftRow &row, double *p) {
    p[0] = p[1] = p[2] = 0.0;
    for (int a = 0; a < row.atomCount; a++) {
        p[0] += row.atoms[a]->x;
        p[1] += row.atoms[a]->y;
        p[2] += row.atoms[a]->z;
    }
    for (int k = 0; k < 3; k++) p[k] /= row.atomCount;
}

void addGradient(PdbAtom *a, double gx, double gy, double gz) {
    a->force[0] += gx;
    a->force[1] += gy;
    a->force[2] += gz;
}

bool rowHasAtoms(const ShiftRow &row) {
    if (row.atomCount < 1) return false;
    for (int a = 0; a < row.atomCount; a++)
        if (!row.atoms[a]) return false;
    return true;
}

}  // namespace

int dynPCSEnergy(double fc, const ParamagneticCentre *centre, const ShiftRow *row, const float *s, TermResult *out) {
    *out = TermResult{};
    if (!centre || !centre->atom || !row || !rowHasAtoms(*row)) return 0;
    const PdbAtom *c = centre->atom;
    double p[3];
    rowPosition(*row, p);
    const double x = p[0] - c->x, y = p[1] - c->y, z = p[2] - c->z;
    const double r2raw = x * x + y * y + z * z;
    const double r2 = std::max(r2raw, kFloor), inv2 = 1.0 / r2;
    const double r = std::sqrt(r2raw);
    const double k = r == 0.0 ? 0.0 : std::fabs(row->gamma * kPcsFactor * centre->scale / (r2raw * r));
    // F = Q/r^2 - S1/2 with Q the quadratic form of the five values.
    const double q =
        1.5 * s[0] * z * z + 0.5 * s[1] * (x * x - y * y) + 2.0 * (s[2] * x * y + s[3] * x * z + s[4] * y * z);
    const double f = q * inv2 - 0.5 * s[0];
    out->value = k * f;
    if (!(row->obs <= kPcsUnsetAbove) || !(row->pred <= kPcsUnsetAbove)) return 0;
    const double e = row->pred - row->obs;
    out->energy = fc * row->w * e * e;
    out->deviation = e;
    // dF/dv with v = row - centre; k is held constant.
    const double gq[3] = {s[1] * x + 2.0 * (s[2] * y + s[3] * z), -s[1] * y + 2.0 * (s[2] * x + s[4] * z),
                          3.0 * s[0] * z + 2.0 * (s[3] * x + s[4] * y)};
    const double scale = 2.0 * fc * row->w * e * k;
    double g[3];
    const double v[3] = {x, y, z};
    for (int i = 0; i < 3; i++) g[i] = scale * (gq[i] * inv2 - 2.0 * q * v[i] * inv2 * inv2);
    addGradient(const_cast<PdbAtom *>(c), -g[0], -g[1], -g[2]);
    const double share = 1.0 / row->atomCount;
    for (int a = 0; a < row->atomCount; a++) addGradient(row->atoms[a], g[0] * share, g[1] * share, g[2] * share);
    return 0;
}

int dynTallyPCSEnergy(PdbMolecule *m, ShiftTable *t, double *energy, double *rms, float scale) {
    *energy = *rms = 0.0;
    if (!m || !t || t->rowCount < 1 || t->centreCount < 1 || !t->centres || scale == 0.0f) return 0;
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        const ShiftRow &row = t->rows[i];
        if (!(row.obs <= kPcsUnsetAbove) || !rowHasAtoms(row)) continue;
        double shift = 0.0, rowEnergy = 0.0;
        for (int k = 0; k < t->centreCount; k++) {
            const ParamagneticCentre &c = t->centres[k];
            if (!c.atom) continue;
            TermResult res;
            dynPCSEnergy(double{row.fc} * scale, &c, &row, c.tensor.saupe, &res);
            // Every centre's call gives the row's whole energy; the row
            // counts once.
            rowEnergy = res.energy;
            shift += res.value;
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
