/*
 * Keeps a table of three-atom angle restraints, which are read from a text table, tied to atoms of
 * a molecule, measured, summarised and written back. Control normally runs from angleTabNull
 * through readAngle to mapAngleInfo or permuteAngle, then updateAngle, whose stored measurements
 * getStatAngle and writeAngle use without measuring again. The mapped and active flags of each row
 * carry state between these steps. Row allocation, atom lookup and column layout go to the shared
 * restraint helpers, with small lambdas here supplying the angle-specific part.
 */
#include <cmath>
#include <cstdio>

#include "molecule/element.h"
#include "molecule/restraint.h"

namespace vl {

namespace {

constexpr const char *kTag = "angle";
constexpr float kUnsetAbove = 900.0f;

// An angle above the limit counts as missing, which is how kPdbNoAngle is recognised. NaN fails
// the comparison too and so also reads as missing.
bool given(float angle) { return angle <= kUnsetAbove; }

}  // namespace

int angleTabNull(AngleTable *t) {
    if (!t) return 0;
    *t = AngleTable{};
    // Angle tables look atoms up in the segments their rows name and always
    // write their segment columns.
    t->chainFlag = 1;
    t->segFlag = 0;
    return 0;
}

// The rows must be released before angleTabNull runs, because that call overwrites the pointer and
// the counts.
int angleTabFree(AngleTable *t) {
    if (!t) return 0;
    restraint::freeRows(t, kTag, kTag);
    return angleTabNull(t);
}

int angleNull(AngleRow *rows, int count) {
    for (int i = 0; rows && i < count; i++) {
        AngleRow &r = rows[i];
        restraint::resetRow(r);
        // Zero is a legitimate angle, so unset values need the out-of-range marker instead of the
        // zero a plain clear would leave.
        r.current = r.angle = r.angleHi = r.diff = r.angleLo = r.vio = kPdbNoAngle;
    }
    return 0;
}

int angleTallyID(AngleTable *t, int id) { return restraint::tallyID(t, id, restraint::TallyRules{.groups = false}); }

// Expects a table already set up by angleTabNull. With no table named, or when the file cannot be
// read, it returns before touching the table, so earlier contents stay in place.
int readAngle(const char *path, AngleTable *t, int kind) {
    if (!t || restraint::noTable(path)) return 0;
    restraint::TextTableFile f;
    if (const int status = f.read(path); status != 0) return status;
    restraint::SlotLocs slots[3];
    restraint::locateSlots(f.vars, f.nVars, 3, slots);
    const int locAngle = f.column("ANGLE"), locHi = f.column("ANGLE_HI"), locLo = f.column("ANGLE_LO"),
              locFC = f.column("FC"), locS = f.column("S"), locW = f.column("W"), locIndex = f.column("INDEX");
    if (!restraint::allocRows(t, f.nRows, kTag, kTag)) {
        fprintf(stderr, "DYN Error Allocating Angle Values.\n");
        angleTabFree(t);
        return 1;
    }
    t->kind = kind;
    // The lower bound starts high so that the first index read replaces it; rows numbered 7, 3 and
    // 9 end with 3 and 9.
    t->firstID = 1000000;
    t->lastID = 0;
    angleNull(t->rows, f.nRows);
    angleTallyID(t, 0);
    for (int i = 0; i < f.nRows; i++) {
        AngleRow &r = t->rows[i];
        r.readFlag = r.mapped = r.active = 1;
        restraint::readSlots(f.vars, f.nVars, f.row(i), slots, r, &t->chainFlag, &t->segFlag);
        r.index = locIndex >= 0 ? static_cast<int>(f.row(i)[locIndex]) : i + 1;
        r.angle = f.value(i, locAngle, kPdbNoAngle);
        r.angleHi = f.value(i, locHi, kPdbNoAngle);
        r.angleLo = f.value(i, locLo, kPdbNoAngle);
        r.fc = f.value(i, locFC, 1);
        r.s = f.value(i, locS, 1);
        r.w = f.value(i, locW, 1);
        // Without either limit column the limits collapse onto the target. Without a target column
        // the target becomes the midpoint, so limits of 100 and 120 give 110. A file with a target
        // and just one limit keeps the other limit unset.
        if (locHi < 0 && locLo < 0) {
            r.angleHi = r.angleLo = r.angle;
        } else if (locAngle < 0 && locHi >= 0 && locLo >= 0 && given(r.angleLo) && given(r.angleHi)) {
            r.angle = restraint::wrap(r.angleLo + (r.angleHi - r.angleLo) / 2);
        }
        if (r.index < t->firstID) t->firstID = r.index;
        if (r.index > t->lastID) t->lastID = r.index;
    }
    setTallyUndefCount(0);
    restraint::tallyMaxima(t, restraint::TallyRules{.groups = false});
    setTallyUndefCount(0);
    return 0;
}

int findAngleAtoms(PdbMolecule *m, AngleTable *t, AngleRow *row, int resI, int resJ, int resK, int mode) {
    const int numbers[3] = {resI, resJ, resK};
    return restraint::findSlots(m, t->chainFlag, t->segFlag, *row, numbers, mode, "Angle", " ");
}

// The offset lets a table numbered differently from the molecule be mapped; the lambda receives
// the residue numbers to look up, not those stored in the row.
int mapAngleInfo(PdbMolecule *m, AngleTable *t, int offset, int mode) {
    if (!m || !t) return 0;
    return restraint::mapRows(t, offset, mode, [&](AngleRow &r, const int *numbers) {
        return findAngleAtoms(m, t, &r, numbers[0], numbers[1], numbers[2], mode);
    });
}

int permuteAngle(PdbMolecule *m, AngleTable *t, const int *newNumbers, const int *oldNumbers, int count) {
    if (!m || !t || !newNumbers || !oldNumbers || count <= 0 || t->rowCount < 1) return 0;
    return restraint::permuteRows(t, newNumbers, oldNumbers, count, [&](AngleRow &r, const int *numbers) {
        return findAngleAtoms(m, t, &r, numbers[0], numbers[1], numbers[2], 0);
    });
}

int selectAngle(AngleRow *rows, int count, int first, int last, int mode) {
    return restraint::selectByRange(rows, count, first, last, mode);
}

// Returns the number of rows measured, including those without a target, whose diff and vio stay
// unset.
int updateAngle(PdbMolecule *m, AngleTable *t) {
    if (!m || !t) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        AngleRow &r = t->rows[i];
        // A row needs three atoms to have an angle. Clearing mapped here also keeps it out of
        // getStatAngle until it is mapped again.
        if (!r.atom[0] || !r.atom[1] || !r.atom[2]) r.mapped = 0;
        if (!r.mapped || !r.active) continue;
        r.diff = r.vio = kPdbNoAngle;
        const float current = pdbAngle(r.atom[0], r.atom[1], r.atom[2]);
        if (!given(current)) continue;
        r.current = current;
        if (given(r.angle)) r.diff = r.vio = restraint::wrap(r.angle - current);
        n++;
    }
    return n;
}

int getStatAngle(const AngleTable *t, float *rms, float *chi2, int *n) {
    // Returning false leaves the row out of the statistics. The error is taken from the stored
    // measurement, so updateAngle has to run after any change of coordinates.
    return restraint::weightedStats(t, rms, chi2, n, [](const AngleRow &r, double *e) {
        if (!r.mapped || !given(r.angle) || !given(r.current)) return false;
        *e = restraint::wrap(r.angle - r.current);
        return true;
    });
}

int writeAngle(const char *path, const AngleTable *t, const char *remark, int verbose) {
    if (!t || t->rowCount < 1) return 0;
    FILE *out = restraint::openOutput(path, "Angle Error opening file %s\n");
    float rms, chi2;
    int n;
    getStatAngle(t, &rms, &chi2, &n);
    fprintf(out, "REMARK Angle Table.\n\n");
    if (remark) fprintf(out, "REMARK %s\n\n", remark);
    fprintf(out, "DATA N    %d\n", n);
    fprintf(out, "DATA RMS  %.3f\n", static_cast<double>(rms));
    fprintf(out, "DATA Chi2 %.3f\n\n", static_cast<double>(chi2));
    fprintf(out, "\n");
    fprintf(out, "VARS   INDEX");
    restraint::writeSlotColumns(out, 3, t->chainFlag, t->segFlag);
    fprintf(out, verbose ? " ANGLE_CUR ANGLE ANGLE_LO ANGLE_HI ANGLE_VIO S W FC STATUS\n"
                         : " ANGLE ANGLE_LO ANGLE_HI S W FC STATUS\n");
    fprintf(out, "FORMAT %%4d");
    restraint::writeSlotFormats(out, 3, t->chainFlag, t->segFlag);
    fprintf(out, verbose ? " %%9.2f %%9.2f %%9.2f %%9.2f %%9.2f %%.2f %%.2f %%.2f %%s\n\n"
                         : " %%9.2f %%9.2f %%9.2f %%.2f %%.2f %%.2f %%s\n\n");
    for (int i = 0; i < t->rowCount; i++) {
        const AngleRow &r = t->rows[i];
        // Inactive rows are left out but the others keep their own index, so the numbers written
        // may have gaps.
        if (!r.active) continue;
        fprintf(out, " %4d", r.index);
        restraint::writeSlots(out, r, t->chainFlag, t->segFlag);
        if (verbose)
            fprintf(out, " % 9.2f % 9.2f % 9.2f % 9.2f % 9.2f", static_cast<double>(r.current),
                    static_cast<double>(r.angle), static_cast<double>(r.angleLo), static_cast<double>(r.angleHi),
                    static_cast<double>(r.vio));
        else
            fprintf(out, " % 9.2f % 9.2f % 9.2f", static_cast<double>(r.current), static_cast<double>(r.angleLo),
                    static_cast<double>(r.angleHi));
        restraint::writeRowTail(out, r.s, r.w, r.fc, restraint::statusText(r.status, r.mapped));
    }
    restraint::closeOutput(out);
    return 0;
}

}  // namespace vl
