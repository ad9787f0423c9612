// Dipolar coupling energies: one table at its Saupe values, tables A, B and
// C, and a list of tables, the scales of the others normalised to the first
// table's observed couplings.
#include <cmath>

#include "structure/dipolar.h"
#include "structure/energy.h"

namespace vl {

namespace {

// The RMS of a table's weighted observed couplings when it scales its
// force by them, else 1.
double storedNormaliser(const DcTable *t) { return t->tensor.forceScale ? t->tensor.obsRms : 1.0; }

// The same with 0 counting as 1.
double normaliser(const DcTable *t) {
    const double n = storedNormaliser(t);
    return n == 0 ? 1.0 : n;
}

// Row-count weighted means of several tables' energies and RMS figures.
struct Combined {
    double energy = 0, rms2 = 0;
    int rows = 0;
    void add(double e, double rms, int n) {
        energy += e * n;
        rms2 += rms * rms * n;
        rows += n;
    }
    void result(double *e, double *rms) const {
        *e = rows > 0 ? energy / rows : 0;
        *rms = rows > 0 ? std::sqrt(rms2 / rows) : 0;
    }
};

}  // namespace

// Only rows whose coupling was observed and could be computed take part: an
// unobserved row has no deviation to restrain.
int dynTallyDCEnergy2(double fc, PdbMolecule *, DcTable *t, double *energy, double *rms) {
    *energy = *rms = 0;
    if (!t || t->rows.empty() || fc == 0) return 0;
    updateD(t, t->tensor.saupe);
    double sum = 0;
    int n = 0;
    for (DcRow &r : t->rows) {
        if (r.countI <= 0 || r.countJ <= 0 || !r.active) continue;
        if (r.dObs > kDcNotObserved || r.d > kDcNotObserved) continue;
        const int pairs = r.countI * r.countJ;
        TermResult res;
        for (int i = 0; i < r.countI; i++)
            for (int j = 0; j < r.countJ; j++) {
                dynDCEnergy(double{r.fc} * fc, &r, i, j, pairs, t->tensor.saupe, r.absFlag, &res);
                *energy += res.energy;
            }
        sum += res.deviation * res.deviation;
        n++;
    }
    if (n > 0) *rms = std::sqrt(sum / n);
    return n;
}

int dynTallyDCEnergy(PdbMolecule *m, DcTable *a, DcTable *b, DcTable *c, double *energy, double *rms, float fcA,
                     float fcB, float fcC) {
    *energy = *rms = 0;
    if (fcA == 0 && fcB == 0 && fcC == 0) return 0;
    const double na = a ? normaliser(a) : 0.0;
    double scaleB = fcB, scaleC = fcC;
    // A stored normaliser of 0 is kept as the divisor here, and then leaves
    // the scale as it is.
    if (b && storedNormaliser(b) != 0) scaleB *= na / storedNormaliser(b);
    if (c && storedNormaliser(c) != 0) scaleC *= na / storedNormaliser(c);
    Combined all;
    const struct {
        DcTable *table;
        double fc;
    } parts[3] = {{a, fcA}, {b, scaleB}, {c, scaleC}};
    for (const auto &p : parts) {
        double e = 0, r = 0;
        const int n = dynTallyDCEnergy2(p.fc, m, p.table, &e, &r);
        all.add(e, r, n);
    }
    all.result(energy, rms);
    return 0;
}

int dynTallyDCEnergyN(PdbMolecule *m, DcTableList *list, double *energy, double *rms, float fc) {
    *energy = *rms = 0;
    if (fc == 0 || !list || !list->tables[0]) return 0;
    const double n0 = normaliser(list->tables[0]);
    Combined all;
    for (int k = 0; k < list->count && k < kDcListMax && list->tables[k]; k++) {
        DcTable *t = list->tables[k];
        const double nt = normaliser(t);
        const double fct = (nt == 0 ? fc : fc * n0 / nt) * t->tensor.fc / list->count;
        if (fct == 0) continue;
        double e = 0, r = 0;
        const int n = dynTallyDCEnergy2(fct, m, t, &e, &r);
        all.add(e, r, n);
    }
    all.result(energy, rms);
    return 0;
}

}  // namespace vl
