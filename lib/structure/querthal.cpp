// The database torsion potential: a row's one to four torsions scored
// against a sum of multidimensional Gaussians.
#include <cmath>

#include "molecule/radgyr.h"
#include "structure/kernel.h"

namespace vl {

namespace {

// Gaussians farther than this (in the exponent) contribute nothing.
constexpr double kCutOff = 7;

int querthalEnergy(DtRow *row, int dims, TermResult *out, double fc) {
    *out = TermResult{};
    if (!row) return 1;
    for (int d = 0; d < dims; d++) {
        PdbAtom *const *a = &row->atom[4 * d];
        if (!a[0] || !a[1] || !a[2] || !a[3] || kernel::torsionDegenerate(a[0], a[1], a[2], a[3])) return 1;
    }
    double phi[kDtgDims] = {}, dEdPhi[kDtgDims] = {}, energy = 0;
    if (row->gaussCount > 0 && row->gaussians) {
        // Ranges and phases are those of the row's first Gaussian; the
        // angles are corrected once per row, not once per Gaussian.
        const DtgRow *first = row->gaussians[0];
        for (int d = 0; d < dims; d++) {
            PdbAtom *const *a = &row->atom[4 * d];
            phi[d] = dynPhaseCorrectedTorsion(a[0], a[1], a[2], a[3], first->phase[d][0], first->phase[d][1]);
        }
        // Each dimension of a Gaussian's exponent is weighed by the inverse
        // of its table width (the value the reader keeps).
        for (int g = 0; g < row->gaussCount; g++) {
            const DtgRow *gauss = row->gaussians[g];
            double x[kDtgDims], s = 0;
            for (int d = 0; d < dims; d++) {
                x[d] = dynNormalizedTorsion(phi[d] - gauss->centre[d], first->range[d]);
                s += gauss->invWidth[d] * x[d] * x[d];
            }
            if (!(s < kCutOff)) continue;
            const double e = std::exp(-s) * gauss->height * fc;
            energy += e;
            for (int d = 0; d < dims; d++) dEdPhi[d] += -2 * x[d] * gauss->invWidth[d] * e;
        }
    }
    for (int d = 0; d < dims; d++) {
        PdbAtom *const *a = &row->atom[4 * d];
        dynApplyTorsionForces(dEdPhi[d], a[0], a[1], a[2], a[3]);
    }
    out->energy = energy;
    out->value = phi[0];
    return 0;
}

}  // namespace

int dynQuerthalTorsion1DEnergy(DtRow *row, TermResult *out, double fc) { return querthalEnergy(row, 1, out, fc); }
int dynQuerthalTorsion2DEnergy(DtRow *row, TermResult *out, double fc) { return querthalEnergy(row, 2, out, fc); }
int dynQuerthalTorsion3DEnergy(DtRow *row, TermResult *out, double fc) { return querthalEnergy(row, 3, out, fc); }
int dynQuerthalTorsion4DEnergy(DtRow *row, TermResult *out, double fc) { return querthalEnergy(row, 4, out, fc); }

}  // namespace vl
