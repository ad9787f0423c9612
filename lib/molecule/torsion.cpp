/*
 * Reads four-atom torsion restraints, finds their atoms in a molecule, measures the dihedral
 * angles and writes the table back with statistics. Data moves through the rows in a fixed order:
 * a reset table is read, mapping or permuting fills the atom pointers, updateTorsion computes the
 * current angle, violation and status, and the statistics and the writer use those results. Two
 * flags steer each step: active says that a row is selected, mapped that its atoms were found. The
 * ID and group tallies refill the table's shared lists, so a list is good only until the next
 * tally.
 */
#include "molecule/torsion.h"

#include <cmath>
#include <cstdio>

#include "core/memory.h"
#include "format/wrtable.h"
#include "molecule/restraint.h"

namespace vl {

namespace {

constexpr const char *kTag = "torsion";
constexpr float kUnsetAbove = 999.0f;

using restraint::wrap;

// Used for both taking and giving back memory, which keeps the two sizes equal for the same row
// count.
int64_t rowBytes(int n) { return static_cast<int64_t>(n) * sizeof(TorsionRow); }
int64_t listBytes(int n) { return static_cast<int64_t>(n) * sizeof(TorsionRow *); }

// The range's centre and half width, and the violation of an angle beyond
// the nearer bound (0 inside), all wrapped.
struct Range {
    // For bounds 170 and 190 the centre is 180 and the width 10. An angle of -175 is offset by 5
    // and lies inside; -160 is offset by 20, and its violation is measured from the upper bound,
    // wrapped to -170, giving 10. Swapped bounds describe the same range, since the width takes
    // the absolute value.
    float centre, width;
    explicit Range(const TorsionRow &r) {
        const float half = (r.angleHi - r.angleLo) / 2;
        centre = wrap(r.angleLo + half);
        width = wrap(std::fabs(half));
    }
    float offset(float current) const { return wrap(current - centre); }
    float violation(float current) const {
        const float u = offset(current);
        // The result is signed: negative below the range, positive above. With equal bounds the
        // width is 0, so it is the plain deviation from that one angle.
        if (width > std::fabs(u)) return 0.0f;
        return wrap(current - wrap(u >= 0 ? centre + width : centre - width));
    }
};

// Unset angles are recognised by size. A NaN also fails this comparison and so counts as unset.
bool usable(float angle) { return angle <= kUnsetAbove; }

}  // namespace

int torsionTabNull(TorsionTable *t) { return restraint::resetTable(t); }

int torsionTabFree(TorsionTable *t) {
    if (!t) return 0;
    if (t->rows) unAlloc64(kTag, t->rows, rowBytes(t->rowCount));
    if (t->idList) unAlloc64(kTag, t->idList, listBytes(t->rowCount));
    if (t->groupList) unAlloc64(kTag, t->groupList, listBytes(t->rowCount));
    // Resetting comes last because rowCount sizes all three blocks above.
    return torsionTabNull(t);
}

int torsionNull(TorsionRow *rows, int count) {
    for (int i = 0; rows && i < count; i++) {
        TorsionRow &r = rows[i];
        // The reset clears the whole row, so the group is saved and put back. The caller must
        // therefore have given group a value beforehand, as readTorsion does.
        const int group = r.group;
        restraint::resetRow(r);
        r.group = group;
        r.current = r.angle = r.diff = r.angleHi = r.angleLo = r.vio = kPdbNoAngle;
    }
    return 0;
}

// The default rules apply to all four tallies: inactive rows are ignored, and active but unmapped
// rows go to the undefined counter instead of the list.
int torsionTallyID(TorsionTable *t, int id) { return restraint::tallyID(t, id, {}); }
int torsionTallyGroup(TorsionTable *t, int group) { return restraint::tallyGroup(t, group, {}); }
int getTorsionGroupCount(TorsionTable *t) { return restraint::groupCount(t, {}); }
int getTorsionTabIDCount(TorsionTable *t) { return restraint::idCount(t, {}); }

// The table must be reset and hold no rows: the block pointers are overwritten here, the maxima
// only grow, and the chain and segment flags are only ever cleared. A null table or a path that
// names no table returns 0 and leaves everything as it was.
int readTorsion(const char *path, TorsionTable *t, int kind) {
    if (!t || restraint::noTable(path)) return 0;
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    const int status = rdTable(path, &matrix, &nVars, &nRows, &vars, kRestraintNullValue);
    if (status != 0) return status;
    restraint::SlotLocs slots[4];
    restraint::locateSlots(vars, nVars, 4, slots);
    const auto column = [&](const char *name) { return getTabVar(vars, nVars, name); };
    const int locAngle = column("ANGLE"), locHi = column("ANGLE_HI"), locLo = column("ANGLE_LO"), locFC = column("FC"),
              locS = column("S"), locW = column("W"), locIndex = column("INDEX"), locGroup = column("GROUP");

    if (nRows > 0) {
        t->rows = static_cast<TorsionRow *>(voidMalloc64(kTag, rowBytes(nRows)));
        t->idList = static_cast<TorsionRow **>(voidMalloc64(kTag, listBytes(nRows)));
        t->groupList = static_cast<TorsionRow **>(voidMalloc64(kTag, listBytes(nRows)));
        // Stored before the check so that torsionTabFree has the right sizes if only some of the
        // blocks were obtained.
        t->rowCount = nRows;
        if (!t->rows || !t->idList || !t->groupList) {
            fprintf(stderr, "DYN Error Allocating Torsion Values.\n");
            torsionTabFree(t);
            freeTab(matrix, vars, nVars, nRows);
            return 1;
        }
    }
    t->kind = kind;
    // Gives torsionNull a defined group to preserve in the new memory.
    for (int i = 0; i < nRows; i++) t->rows[i].group = 0;
    torsionNull(t->rows, nRows);
    const auto value = [](const float *v, int loc, float fallback) { return loc >= 0 ? v[loc] : fallback; };
    for (int i = 0; i < nRows; i++) {
        const float *v = matrix + static_cast<int64_t>(i) * nVars;
        TorsionRow &r = t->rows[i];
        // Mapped is provisional here. The atom pointers are still null, but the tallies at the end
        // of the read only list mapped rows.
        r.readFlag = r.mapped = r.active = 1;
        restraint::readSlots(vars, nVars, v, slots, r, &t->chainFlag, &t->segFlag);
        // Without an INDEX column each row is its own ID, counted from 1; without GROUP all rows
        // share group 1.
        r.index = locIndex >= 0 ? static_cast<int>(v[locIndex]) : i + 1;
        r.group = locGroup >= 0 ? static_cast<int>(v[locGroup]) : 1;
        r.angle = value(v, locAngle, kPdbNoAngle);
        r.angleHi = value(v, locHi, kPdbNoAngle);
        r.angleLo = value(v, locLo, kPdbNoAngle);
        r.fc = value(v, locFC, 1);
        r.s = value(v, locS, 1);
        r.w = value(v, locW, 1);
        // With no bounds in the table the range shrinks to the target angle. The exact equality is
        // what later gives such a row statusNone.
        if (locHi < 0 && locLo < 0) {
            r.angleHi = r.angleLo = r.angle;
        } else if (locAngle < 0 && locHi >= 0 && locLo >= 0 && usable(r.angleLo) && usable(r.angleHi)) {
            // The midpoint can pass 180, so it is wrapped: bounds 170 and 200 give 185, stored as
            // -175.
            r.angle = wrap(r.angleLo + (r.angleHi - r.angleLo) * 0.5f);
        }
        // The first row seeds all four limits, so the zeros left by the reset cannot act as a
        // false minimum or maximum.
        if (i == 0 || r.index < t->firstID) t->firstID = r.index;
        if (i == 0 || r.index > t->lastID) t->lastID = r.index;
        if (i == 0 || r.group < t->lowGroup) t->lowGroup = r.group;
        if (i == 0 || r.group > t->highGroup) t->highGroup = r.group;
    }
    freeTab(matrix, vars, nVars, nRows);

    setTallyUndefCount(0);
    getTorsionTabIDCount(t);
    // Each row then has a unique ID, so both maxima are 1 without a pass over the rows for each
    // ID. The tally leaves the first ID selected.
    if (locIndex < 0 && locGroup < 0) {
        if (nRows > 0) {
            t->maxPerID = t->maxPerGroup = 1;
            torsionTallyID(t, t->firstID);
        }
    } else {
        restraint::tallyMaxima(t, {});
    }
    // Tallying changes this counter, which is not part of the table, so it is cleared for the next
    // user.
    setTallyUndefCount(0);
    return 0;
}

int findTorsionAtoms(PdbMolecule *m, TorsionTable *t, TorsionRow *row, int resI, int resJ, int resK, int resL,
                     int mode) {
    const int numbers[4] = {resI, resJ, resK, resL};
    // Only mode 1 reports a row whose atoms are not all found, and only while PDB warnings are on.
    return restraint::findSlots(m, t->chainFlag, t->segFlag, *row, numbers, mode, "Torsion");
}

// The offset applies to the lookup alone and the stored residue numbers stay unchanged: with
// offset 5, residue 12 is looked up as 17 on each call. Mode 0 leaves inactive rows unmapped, mode
// 1 activates every row.
int mapTorsionInfo(PdbMolecule *m, TorsionTable *t, int offset, int mode) {
    if (!m || !t) return 0;
    return restraint::mapRows(t, offset, mode, [&](TorsionRow &r, const int *numbers) {
        return findTorsionAtoms(m, t, &r, numbers[0], numbers[1], numbers[2], numbers[3], mode);
    });
}

int permuteTorsion(PdbMolecule *m, TorsionTable *t, const int *newNumbers, const int *oldNumbers, int count) {
    if (!m || !t || !newNumbers || !oldNumbers || count <= 0 || t->rowCount < 1) return 0;
    return restraint::permuteRows(t, newNumbers, oldNumbers, count, [&](TorsionRow &r, const int *numbers) {
        // Mode 0 keeps the lookup silent, so rows that find no atoms at their new numbers show
        // only in the returned count.
        return findTorsionAtoms(m, t, &r, numbers[0], numbers[1], numbers[2], numbers[3], 0);
    });
}

// Overwrites the active flag of each row, so an earlier selection is lost. For residues 5 to 8 and
// a range of 6 to 20, the lowest is outside and the highest inside: modes 1 and 3 drop the row,
// mode 4 and the default keep it.
int selectTorsion(TorsionRow *rows, int count, int first, int last, int mode) {
    return restraint::selectByRange(rows, count, first, last, mode);
}

int updateTorsion(PdbMolecule *m, TorsionTable *t) {
    if (!m || !t) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        TorsionRow &r = t->rows[i];
        r.status = statusUnused;
        // Rows that were read but not yet mapped still carry mapped = 1 with null atoms. Clearing
        // the flag here keeps them away from pdbDihedral, and they stay unmapped until the next
        // mapping.
        if (!r.atom[0] || !r.atom[1] || !r.atom[2] || !r.atom[3]) r.mapped = 0;
        if (!r.active || !r.mapped) continue;
        r.diff = r.vio = kPdbNoAngle;
        r.current = pdbDihedral(r.atom[0], r.atom[1], r.atom[2], r.atom[3]);
        if (!usable(r.current)) continue;
        // Counts measured angles, so a row with unset bounds is included although its diff,
        // violation and status are not computed.
        n++;
        if (!usable(r.angleLo) || !usable(r.angleHi)) continue;
        const Range range(r);
        r.diff = range.offset(r.current);
        r.vio = range.violation(r.current);
        // Equal bounds mean a target without a range: vio still holds the deviation, but the row
        // is not judged as ok or violated.
        if (r.angleLo == r.angleHi)
            r.status = statusNone;
        else
            r.status = r.vio != 0.0f ? statusViolated : statusOk;
    }
    return n;
}

// nViolated is only incremented, so the caller must set it to 0 first; rms and n are cleared by
// weightedStats. Rows inside their range take part with a deviation of 0: violations of 0 and 10
// with W = 1 give sqrt(100 / 2), about 7.07. The return value is the number of active rows, not of
// those that took part.
int getStatTorsion2(const TorsionTable *t, float *rms, int *n, int *nViolated) {
    return restraint::weightedStats(t, rms, nullptr, n, [nViolated](const TorsionRow &r, double *d) {
        if (!r.mapped || !usable(r.angleLo) || !usable(r.angleHi) || !usable(r.current)) return false;
        *d = Range(r).violation(r.current);
        if (r.angleLo != r.angleHi && *d != 0.0) (*nViolated)++;
        return true;
    });
}

// Measures against the target angle and ignores the bounds. A target of 170 and a current angle of
// -170 differ by 340, which wraps to -20.
int getStatTorsion(const TorsionTable *t, float *rms, int *n) {
    return restraint::weightedStats(t, rms, nullptr, n, [](const TorsionRow &r, double *d) {
        if (!r.mapped || !usable(r.angle) || !usable(r.current)) return false;
        *d = wrap(r.angle - r.current);
        return true;
    });
}

int writeTorsion(const char *path, const TorsionTable *t, const char *remark, int verbose) {
    if (!t || t->rowCount < 1) return 0;
    FILE *out = restraint::openOutput(path, "Torsion Error opening file %s\n");
    float rms;
    int n, nViolated = 0;
    // Uses the angles left by the last updateTorsion; nothing is measured again here.
    getStatTorsion2(t, &rms, &n, &nViolated);
    fprintf(out, "REMARK Torsion Table.\n\n");
    if (remark) fprintf(out, "REMARK %s\n\n", remark);
    fprintf(out, "DATA N    %d\n", n);
    fprintf(out, "DATA NVIO %d\n", nViolated);
    fprintf(out, "DATA RMS  %.3f\n", static_cast<double>(rms));
    fprintf(out, "DATA Chi2 %.3f\n\n", 0.0);
    fprintf(out, "\n");
    fprintf(out, "VARS   INDEX GROUP");
    // The names, the formats and the values of the slots must all get the same two flags, or the
    // columns no longer line up.
    restraint::writeSlotColumns(out, 4, t->chainFlag, t->segFlag);
    fprintf(out, verbose ? " ANGLE_CUR ANGLE ANGLE_LO ANGLE_HI ANGLE_VIO S W FC STATUS\n"
                         : " ANGLE ANGLE_LO ANGLE_HI S W FC STATUS\n");
    fprintf(out, "FORMAT %%4d %%2d");
    restraint::writeSlotFormats(out, 4, t->chainFlag, t->segFlag);
    fprintf(out, verbose ? " %%9.2f %%9.2f %%9.2f %%9.2f %%9.2f %%.2f %%.2f %%.2f %%s\n\n"
                         : " %%9.2f %%9.2f %%9.2f %%.2f %%.2f %%.2f %%s\n\n");
    for (int i = 0; i < t->rowCount; i++) {
        const TorsionRow &r = t->rows[i];
        // Inactive rows are left out, so they are lost if the written table is read back. Active
        // rows without atoms are kept, with the invalid status.
        if (!r.active) continue;
        fprintf(out, " %4d %2d", r.index, r.group);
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
