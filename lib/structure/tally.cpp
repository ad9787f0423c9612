// The row tallies (bonds, distances, distance pairs, angles, impropers, J
// couplings), the NOE, radius-of-gyration and database-torsion tallies.
#include <cmath>

#include "molecule/pdbtab.h"
#include "structure/energy.h"

namespace vl {

namespace {

// Every mapped row through its kernel with its FC times the scale, the
// energies summed and the deviations squared into the RMS figure, which
// divides by all rows of the table; back() writes the result into the row.
template <class Table, class Eval, class WriteBack>
int rowTally(PdbMolecule *m, Table *t, double *energy, double *rms, float scale, Eval eval, WriteBack back) {
    *energy = *rms = 0;
    if (!m || !t || t->rowCount <= 0 || scale == 0) return 0;
    double sum = 0;
    for (int i = 0; i < t->rowCount; i++) {
        auto &row = t->rows[i];
        if (!row.mapped) continue;
        TermResult res;
        eval(row, res, double{row.fc} * scale);
        *energy += res.energy;
        sum += res.deviation * res.deviation;
        back(row, res);
    }
    *rms = std::sqrt(sum / t->rowCount);
    return 0;
}

constexpr auto kNoWriteBack = [](auto &, const TermResult &) {};

float asFloat(double v) { return static_cast<float>(v); }

// The spread of the J values that the table's Karplus curves can reach,
// against a row's own; a spread of 0 counts as 1.
double spread(float lo, float hi) { return hi - lo == 0.0f ? 1.0 : double{hi} - lo; }

}  // namespace

int dynTallyBondEnergy(PdbMolecule *m, DistTable *t, double *energy, double *rms, float scale) {
    return rowTally(
        m, t, energy, rms, scale,
        [](DistRow &r, TermResult &res, double fc) { dynBondEnergy(r.atom[0], r.atom[1], &res, r.d, fc); },
        [](DistRow &r, const TermResult &res) {
            r.dist = asFloat(res.value);
            r.diff = r.dVio = asFloat(res.deviation);
            r.status = statusNone;
        });
}

int dynTallyDistEnergy(PdbMolecule *m, DistTable *t, double *energy, double *rms, float scale) {
    return rowTally(
        m, t, energy, rms, scale,
        [](DistRow &r, TermResult &res, double fc) { dynDistEnergy(r.atom[0], r.atom[1], &res, r.d, fc); },
        kNoWriteBack);
}

int dynTallyDSEnergy(PdbMolecule *m, DsTable *t, double *energy, double *rms, float scale) {
    return rowTally(
        m, t, energy, rms, scale,
        [](DsRow &r, TermResult &res, double fc) {
            dynDSEnergy(r.atom[0], r.atom[1], r.atom[2], r.atom[3], &res, r.dLo, r.dHi, fc);
        },
        kNoWriteBack);
}

int dynTallyAngleEnergy(PdbMolecule *m, AngleTable *t, double *energy, double *rms, float scale) {
    return rowTally(
        m, t, energy, rms, scale,
        [](AngleRow &r, TermResult &res, double fc) {
            dynAngleEnergy(r.atom[0], r.atom[1], r.atom[2], &res, r.angle, fc);
        },
        [](AngleRow &r, const TermResult &res) {
            r.current = asFloat(res.value);
            r.diff = r.vio = asFloat(res.deviation);
        });
}

int dynTallyUserAngleEnergy(PdbMolecule *m, AngleTable *t, double *energy, double *rms, float scale) {
    return rowTally(
        m, t, energy, rms, scale,
        [](AngleRow &r, TermResult &res, double fc) {
            dynUserAngleEnergy(r.atom[0], r.atom[1], r.atom[2], &res, r.angleLo, r.angleHi, fc);
        },
        [](AngleRow &r, const TermResult &res) {
            r.current = asFloat(res.value);
            r.diff = asFloat(res.difference);
            r.vio = asFloat(res.violation);
            r.status = res.status;
        });
}

int dynTallyImproperEnergy(PdbMolecule *m, TorsionTable *t, double *energy, double *rms, float scale) {
    return rowTally(
        m, t, energy, rms, scale,
        [](TorsionRow &r, TermResult &res, double fc) {
            dynImproperEnergy(r.atom[0], r.atom[1], r.atom[2], r.atom[3], &res, r.angle, fc);
        },
        [](TorsionRow &r, const TermResult &res) {
            r.current = asFloat(res.value);
            r.diff = r.vio = asFloat(res.deviation);
            r.status = statusNone;
        });
}

// The force constant of a J row is normalised by the spread of its Karplus
// curve against the table's and by its uncertainty DJ (unless 0), so that
// couplings of different kinds weigh alike. The row keeps the torsion in
// radians and the difference computed minus observed.
int dynTallyJcoupEnergy(PdbMolecule *m, JTable *t, double *energy, double *rms, float scale) {
    const double tableSpread = t ? spread(t->jLow, t->jHigh) : 1.0;
    return rowTally(
        m, t, energy, rms, scale,
        [tableSpread](JRow &r, TermResult &res, double fc) {
            const double dj = r.dj == 0.0f ? 1.0 : r.dj;
            const double k = fc * tableSpread / (dj * spread(r.jMin, r.jMax));
            dynJEnergy(r.atom[0], r.atom[1], r.atom[2], r.atom[3], &res, r.a, r.b, r.c, r.phase, r.obs, r.absFlag, k);
        },
        [](JRow &r, const TermResult &res) {
            r.j = asFloat(res.value);
            r.diff = asFloat(res.difference);
            r.angle = asFloat(res.angle);
        });
}

int dynTallyNOEEnergy(PdbMolecule *m, NoeTable *t, double *energy, double *rms, float scale) {
    *energy = *rms = 0;
    if (!m || !t || !t->table || t->count <= 0 || scale == 0) return 0;
    double sum = 0;
    for (int i = 0; i < t->count; i++) {
        NoeConstraint &c = t->constraints[i];
        if (!c.active) continue;
        double v = 0;
        const int g = dynChooseNOEGroup(&c, &v);
        if (g < 0) continue;
        TermResult res;
        dynSingleAssignSumNOESquareWellEnergy(v, scale, &c.groups[g], &res);
        *energy += res.energy;
        sum += res.deviation * res.deviation;
    }
    *rms = std::sqrt(sum / t->count);
    return 0;
}

int dynTallyRadGyrEnergy(PdbMolecule *m, RadGyrTable *t, double *energy, double *rms, float sizeScale, float fcScale) {
    *energy = *rms = 0;
    if (!m || !t || t->rowCount <= 0 || fcScale == 0 || t->lastID < t->firstID) return 0;
    double sum = 0;
    for (int id = t->firstID; id <= t->lastID; id++) {
        const int n = radGyrTallyID(t, id);
        if (n == 0) continue;
        TermResult res;
        dynRadGyrEnergy(sizeScale, fcScale, t->idList, n, &res);
        *energy += res.energy;
        sum += res.deviation * res.deviation;
    }
    *rms = std::sqrt(sum / (t->lastID - t->firstID + 1));
    return 0;
}

// The database torsion potential takes no part in the energy: its term
// reports 0 and 0 (its kernels are there for callers of their own).
int dynTallyQuerthalTorsionEnergy(PdbMolecule *, DtTable *, double *energy, double *rms, float) {
    *energy = *rms = 0;
    return 0;
}

int dynTallyCSEnergy(PdbMolecule *, ShiftTable *, double *energy, double *rms, float) {
    *energy = *rms = 0;
    return 0;
}

}  // namespace vl
