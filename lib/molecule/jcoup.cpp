/*
 * Handles a table of J couplings, each predicted from the dihedral angle of four atoms through a
 * cosine polynomial with its own coefficients. Rows are read from a file, tied to atoms of a
 * molecule by mapping, then updated: the angle is measured, J computed and its difference from the
 * observed value stored. Statistics and the written table use these stored results, so updateJ has
 * to run after mapping or a change of coordinates. Slot handling, tallying and selection are
 * shared restraint templates, to which this code passes its own rules and callbacks.
 */
#include "molecule/jcoup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/memory.h"
#include "format/wrtable.h"
#include "molecule/restraint.h"

namespace vl {

namespace {

constexpr const char *kTag = "jcoup";
constexpr double kDegree = 0.0174532925;

int64_t rowBytes(int n) { return static_cast<int64_t>(n) * sizeof(JRow); }
int64_t listBytes(int n) { return static_cast<int64_t>(n) * sizeof(JRow *); }

bool sameKarplus(const JRow &a, const JRow &b) { return a.a == b.a && a.b == b.b && a.c == b.c && a.phase == b.phase; }

// With absFlag only magnitudes count, for couplings whose sign is not to be compared: obs -3 and j
// 2.5 give 0.5 instead of -5.5.
float difference(const JRow &r) { return r.absFlag ? std::fabs(r.obs) - std::fabs(r.j) : r.obs - r.j; }

}  // namespace

// Computes a * cos² + b * cos + c of angle plus phase, both in degrees. With a 6, b -2, c 1.5,
// angle 180 and phase -60 the cosine is -0.5, giving 1.5 + 1 + 1.5 = 4.
float getJVal(double angle, double a, double b, double c, double phase) {
    const float x = static_cast<float>(phase * kDegree) + static_cast<float>(angle * kDegree);
    const float cs = std::cos(x);
    return static_cast<float>(b) * cs + static_cast<float>(a) * cs * cs + static_cast<float>(c);
}

int jTabNull(JTable *t) { return restraint::resetTable(t); }

// Both byte counts derive from rowCount, so the blocks must be released before the table is reset.
int jTabFree(JTable *t) {
    if (!t) return 0;
    if (t->rows) unAlloc64(kTag, t->rows, rowBytes(t->rowCount));
    if (t->idList) unAlloc64(kTag, t->idList, listBytes(t->rowCount));
    return jTabNull(t);
}

// Rows start without a measured angle, marked by kPdbNoAngle, since 0 would be a valid dihedral.
int jcoupNull(JRow *rows, int count) {
    for (int i = 0; rows && i < count; i++) {
        restraint::resetRow(rows[i]);
        rows[i].angle = kPdbNoAngle;
    }
    return 0;
}

// Finds the range of J by trying each whole degree, which is exact only to that grid but needs no
// case analysis of the coefficients. For a 6, b -2, c 1.5 and phase 0 it gives about 1.33 near 80
// degrees and 9.5 at 180.
int updateJLimit(JRow *row) {
    if (!row) return 0;
    row->jMin = row->jMax = getJVal(0, row->a, row->b, row->c, row->phase);
    for (int deg = 0; deg < 360; deg++) {
        const float j = getJVal(deg, row->a, row->b, row->c, row->phase);
        if (j < row->jMin) row->jMin = j;
        if (j > row->jMax) row->jMax = j;
    }
    return 0;
}

int jcoupTallyID(JTable *t, int id) {
    restraint::TallyRules rules;
    rules.groups = false;
    rules.resetRules = false;
    return restraint::tallyID(t, id, rules);
}

// Fills t from a table file. The row pointers are overwritten without being released, so t must
// hold no rows on entry. A missing table name gives 0, a failed read passes on its status, and a
// failed allocation gives 1 with both pointers null.
int readJCoup(const char *path, JTable *t) {
    if (!t || restraint::noTable(path)) return 0;
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    const int status = rdTable(path, &matrix, &nVars, &nRows, &vars, kRestraintNullValue);
    if (status != 0) return status;
    restraint::SlotLocs slots[4];
    restraint::locateSlots(vars, nVars, 4, slots);
    // The locations are column positions in a row of the matrix; a negative one means that the
    // column is absent and a default applies. For the observed value OBSJ takes precedence over J.
    const auto column = [&](const char *name) { return getTabVar(vars, nVars, name); };
    const int locAbs = column("ABS"), locA = column("A"), locB = column("B"), locC = column("C"),
              locPhase = column("PHASE"), locDA = column("DA"), locDB = column("DB"), locDC = column("DC"),
              locDPhase = column("DPHASE"), locObs = column("OBSJ") >= 0 ? column("OBSJ") : column("J"),
              locDJ = column("DJ"), locFC = column("FC"), locS = column("S"), locW = column("W"),
              locIndex = column("INDEX");

    t->rows = nRows > 0 ? static_cast<JRow *>(voidMalloc64(kTag, rowBytes(nRows))) : nullptr;
    t->idList = nRows > 0 ? static_cast<JRow **>(voidMalloc64(kTag, listBytes(nRows))) : nullptr;
    if (nRows > 0 && (!t->rows || !t->idList)) {
        fprintf(stderr, "DYN Error Allocating J coupling Values.\n");
        if (t->rows) unAlloc64(kTag, t->rows, rowBytes(nRows));
        if (t->idList) unAlloc64(kTag, t->idList, listBytes(nRows));
        t->rows = nullptr;
        t->idList = nullptr;
        freeTab(matrix, vars, nVars, nRows);
        return 1;
    }
    t->rowCount = nRows;
    t->kind = kindJ;
    // Starts high so that the first smaller index replaces it. With no rows firstID stays above
    // lastID, and a loop from one to the other does nothing.
    t->firstID = 1000000;
    t->lastID = 0;
    t->maxPerID = 0;
    jcoupNull(t->rows, nRows);
    jcoupTallyID(t, 0);

    const auto value = [](const float *v, int loc, float fallback) { return loc >= 0 ? v[loc] : fallback; };
    for (int i = 0; i < nRows; i++) {
        const float *v = matrix + static_cast<int64_t>(i) * nVars;
        JRow &r = t->rows[i];
        r.readFlag = r.mapped = r.active = 1;
        restraint::readSlots(vars, nVars, v, slots, r, &t->chainFlag, &t->segFlag);
        // Without an INDEX column rows are numbered from 1.
        r.index = locIndex >= 0 ? static_cast<int>(v[locIndex]) : i + 1;
        r.absFlag = locAbs >= 0 ? static_cast<int>(v[locAbs]) : 0;
        r.a = value(v, locA, 0);
        r.b = value(v, locB, 0);
        r.c = value(v, locC, 0);
        r.phase = value(v, locPhase, 0);
        r.da = value(v, locDA, 0);
        r.db = value(v, locDB, 0);
        r.dc = value(v, locDC, 0);
        r.dphase = value(v, locDPhase, 0);
        r.obs = value(v, locObs, 0);
        r.dj = value(v, locDJ, 0);
        // The force constant and both scale values default to 1 and so stay neutral as factors,
        // while the coefficients and observed values above default to 0.
        r.fc = value(v, locFC, 1);
        r.s = value(v, locS, 1);
        r.w = value(v, locW, 1);
        if (r.index < t->firstID) t->firstID = r.index;
        if (r.index > t->lastID) t->lastID = r.index;
        // updateJLimit evaluates the curve 361 times, so a row with the same coefficients as its
        // predecessor copies the limits instead.
        if (i > 0 && sameKarplus(r, t->rows[i - 1])) {
            r.jMin = t->rows[i - 1].jMin;
            r.jMax = t->rows[i - 1].jMax;
        } else {
            updateJLimit(&r);
        }
        // The first row sets both table limits, so whatever they held before has no influence.
        if (i == 0 || r.jMin < t->jLow) t->jLow = r.jMin;
        if (i == 0 || r.jMax > t->jHigh) t->jHigh = r.jMax;
    }
    freeTab(matrix, vars, nVars, nRows);
    // Zeroed on both sides of the tally, so that it starts from 0 and leaves no count behind for
    // the next one.
    setTallyUndefCount(0);
    restraint::tallyMaxima(t, {.activeFlag = true, .undefCounter = true, .groups = false, .resetRules = false});
    setTallyUndefCount(0);
    return 0;
}

int findJAtoms(PdbMolecule *m, JTable *t, JRow *row, int resI, int resJ, int resK, int resL, int mode) {
    const int numbers[4] = {resI, resJ, resK, resL};
    return restraint::findSlots(m, t->chainFlag, t->segFlag, *row, numbers, mode, "J Value");
}

// mapRows supplies four residue numbers per row in slot order I, J, K, L; the callback hands them
// to findJAtoms with the table's chain and segment flags.
int mapJInfo(PdbMolecule *m, JTable *t, int offset, int mode) {
    if (!m || !t) return 0;
    return restraint::mapRows(t, offset, mode, [&](JRow &r, const int *numbers) {
        return findJAtoms(m, t, &r, numbers[0], numbers[1], numbers[2], numbers[3], mode);
    });
}

int permuteJ(PdbMolecule *m, JTable *t, const int *newNumbers, const int *oldNumbers, int count) {
    if (!m || !t || !newNumbers || !oldNumbers || count <= 0 || t->rowCount < 1) return 0;
    return restraint::permuteRows(t, newNumbers, oldNumbers, count, [&](JRow &r, const int *numbers) {
        return findJAtoms(m, t, &r, numbers[0], numbers[1], numbers[2], numbers[3], 0);
    });
}

int selectJ(JRow *rows, int n, int first, int last, int mode) {
    return restraint::selectByRange(rows, n, first, last, mode);
}

// Returns how many rows were recomputed. Skipped rows keep their previous angle, j and diff.
int updateJ(PdbMolecule *m, JTable *t) {
    if (!m || !t) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        JRow &r = t->rows[i];
        // All four atoms are needed for a dihedral. This check comes before the active test, so
        // inactive rows lose their mapped flag too; the flag is never set again here.
        if (!r.atom[0] || !r.atom[1] || !r.atom[2] || !r.atom[3]) {
            r.mapped = 0;
            continue;
        }
        if (!r.mapped || !r.active) continue;
        r.angle = pdbDihedral(r.atom[0], r.atom[1], r.atom[2], r.atom[3]);
        r.j = getJVal(r.angle, r.a, r.b, r.c, r.phase);
        r.diff = difference(r);
        n++;
    }
    return n;
}

// The difference is taken afresh from obs and j, not from the stored diff, and unmapped rows are
// left out by the callback's result.
int getStatJ(const JTable *t, float *rms, float *chi2, int *n) {
    return restraint::weightedStats(t, rms, chi2, n, [](const JRow &r, double *d) {
        *d = difference(r);
        return r.mapped != 0;
    });
}

// An empty table returns before any file is opened. The verbose choice recurs three times, in
// VARS, FORMAT and the rows, and these must list the same columns in the same order.
int writeJCoup(const char *path, const JTable *t, const char *remark, int verbose) {
    if (!t || t->rowCount < 1) return 0;
    FILE *out = restraint::openOutput(path, "J Error opening file %s\n");
    float rms, chi2;
    int n;
    getStatJ(t, &rms, &chi2, &n);
    fprintf(out, "REMARK J Table.\n\n");
    if (remark) fprintf(out, "REMARK %s\n\n", remark);
    fprintf(out, "DATA N    %d\n", n);
    fprintf(out, "DATA RMS  %.3f\n", static_cast<double>(rms));
    fprintf(out, "DATA Chi2 %.3f\n\n", static_cast<double>(chi2));
    fprintf(out, "\n");
    fprintf(out, "VARS   INDEX");
    restraint::writeSlotColumns(out, 4, t->chainFlag, t->segFlag);
    fprintf(out, verbose ? " J_OBS J DJ J_DIFF ANGLE" : " J DJ");
    fprintf(out, " ABS A B C PHASE S W FC STATUS\n");
    // The doubled percent signs put the format itself into the file as text.
    fprintf(out, "FORMAT %%4d");
    restraint::writeSlotFormats(out, 4, t->chainFlag, t->segFlag);
    fprintf(out, verbose ? " %%9.2f %%9.2f %%9.2f %%9.2f %%7.2f" : " %%9.2f %%9.2f");
    fprintf(out, " %%2d %%9.5f %%9.5f %%9.5f %%8.2f %%.2f %%.2f %%.2f %%s\n");
    for (int i = 0; i < t->rowCount; i++) {
        const JRow &r = t->rows[i];
        // Inactive rows are not written, so the file can hold fewer rows than rowCount.
        if (!r.active) continue;
        fprintf(out, " %4d", r.index);
        restraint::writeSlots(out, r, t->chainFlag, t->segFlag);
        if (verbose)
            fprintf(out, " % 9.2f % 9.2f % 9.2f % 9.2f % 7.2f", static_cast<double>(r.obs), static_cast<double>(r.j),
                    static_cast<double>(r.dj), static_cast<double>(r.diff), static_cast<double>(r.angle));
        else
            fprintf(out, " % 9.2f % 9.2f", static_cast<double>(r.j), static_cast<double>(r.dj));
        fprintf(out, " %2d %9.5f %9.5f %9.5f % 8.2f %6.2f %6.2f %6.2f %s\n", r.absFlag, static_cast<double>(r.a),
                static_cast<double>(r.b), static_cast<double>(r.c), static_cast<double>(r.phase),
                static_cast<double>(r.s), static_cast<double>(r.w), static_cast<double>(r.fc),
                restraint::statusText(statusNone, r.mapped));
    }
    restraint::closeOutput(out);
    return 0;
}

}  // namespace vl
