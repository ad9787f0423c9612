/*
 * Reads hydrogen-bond tables, ties their rows to atoms, and reports and writes their energies.
 * readHBond turns the text table into rows with ID and group ranges, and mapHBondInfo then finds
 * the three atoms of each row. The statistics and the writer use only mapped rows, so mapping
 * comes before both. The energies they report are the current and eVio fields, which have to be
 * filled in between. The tallies share the table's ID and group lists, so each new tally replaces
 * the last.
 */
#include "molecule/hbond.h"

#include <cmath>
#include <cstdio>

#include "core/memory.h"
#include "format/wrtable.h"
#include "molecule/restraint.h"

namespace vl {

namespace {

constexpr const char *kTag = "hbond";
// The two pointer lists are allocated under this tag and the rows under the other, and the release
// must use the same one.
constexpr const char *kListTag = "hBond";

int64_t rowBytes(int n) { return static_cast<int64_t>(n) * sizeof(HBondRow); }
int64_t listBytes(int n) { return static_cast<int64_t>(n) * sizeof(HBondRow *); }

// Hydrogen-bond rows have no active flag and their tallies leave the
// library's undefined-row counter alone.
constexpr restraint::TallyRules kRules{.activeFlag = false, .undefCounter = false, .groups = true, .resetRules = false};

}  // namespace

int hBondTabNull(HBondTable *t) { return restraint::resetTable(t); }

int hBondTabFree(HBondTable *t) {
    if (!t) return 0;
    // Each pointer is tested by itself because readHBond also calls this when only some of the
    // three allocations succeeded.
    if (t->rows) unAlloc64(kTag, t->rows, rowBytes(t->rowCount));
    if (t->idList) unAlloc64(kListTag, t->idList, listBytes(t->rowCount));
    // Both lists have room for all rows, since one ID or group may hold the whole table; hence
    // rowCount and not the current tally gives their size.
    if (t->groupList) unAlloc64(kListTag, t->groupList, listBytes(t->rowCount));
    return hBondTabNull(t);
}

int hBondNull(HBondRow *rows, int count) { return restraint::resetRows(rows, count); }

int hBondTallyID(HBondTable *t, int id) { return restraint::tallyID(t, id, kRules); }
int hBondTallyGroup(HBondTable *t, int group) { return restraint::tallyGroup(t, group, kRules); }
int getHBondGroupCount(HBondTable *t) { return restraint::groupCount(t, kRules); }

// Expects a table reset by hBondTabNull: the pointers are overwritten without a release, and the
// group range is only widened, not started afresh. Returns the reader's status if the file cannot
// be read and 1 if memory is short.
int readHBond(const char *path, HBondTable *t) {
    if (!t || restraint::noTable(path)) return 0;
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    const int status = rdTable(path, &matrix, &nVars, &nRows, &vars, kRestraintNullValue);
    if (status != 0) return status;
    restraint::SlotLocs slots[3];
    restraint::locateSlots(vars, nVars, 3, slots);
    const auto column = [&](const char *name) { return getTabVar(vars, nVars, name); };
    const int locE = column("E"), locHi = column("E_HI"), locLo = column("E_LO"), locQA = column("QA"),
              locQD = column("QD"), locS = column("S"), locW = column("W"), locFC = column("FC"),
              locIndex = column("INDEX"), locGroup = column("GROUP");
    if (nRows > 0) {
        t->rows = static_cast<HBondRow *>(voidMalloc64(kTag, rowBytes(nRows)));
        t->idList = static_cast<HBondRow **>(voidMalloc64(kListTag, listBytes(nRows)));
        t->groupList = static_cast<HBondRow **>(voidMalloc64(kListTag, listBytes(nRows)));
        // Set before the check because hBondTabFree works out the byte sizes from it.
        t->rowCount = nRows;
        if (!t->rows || !t->idList || !t->groupList) {
            fprintf(stderr, "VANTIX Error Allocating H-Bond Values.\n");
            hBondTabFree(t);
            freeTab(matrix, vars, nVars, nRows);
            return 1;
        }
    }
    t->firstID = 1000000;
    t->lastID = 0;
    // Fields that the loop below does not set, such as status and eVio, rely on this reset.
    hBondNull(t->rows, nRows);
    const auto value = [](const float *v, int loc, float fallback) { return loc >= 0 ? v[loc] : fallback; };
    for (int i = 0; i < nRows; i++) {
        const float *v = matrix + static_cast<int64_t>(i) * nVars;
        HBondRow &r = t->rows[i];
        r.index = locIndex >= 0 ? static_cast<int>(v[locIndex]) : i + 1;
        // Without a GROUP column all rows fall into group 1.
        r.group = locGroup >= 0 ? static_cast<int>(v[locGroup]) : 1;
        r.readFlag = r.mapped = 1;
        restraint::readSlots(vars, nVars, v, slots, r, &t->chainFlag, &t->segFlag);
        r.current = 0;
        r.e = value(v, locE, 0);
        // Both bounds default to -3, so a table without E_HI and E_LO asks for exactly that
        // energy.
        r.eHi = value(v, locHi, -3);
        r.eLo = value(v, locLo, -3);
        r.qa = value(v, locQA, 0.42f);
        r.qd = value(v, locQD, 0.2f);
        r.s = value(v, locS, 1);
        r.w = value(v, locW, 1);
        r.fc = value(v, locFC, 1);
        if (r.index < t->firstID) t->firstID = r.index;
        if (r.index > t->lastID) t->lastID = r.index;
        if (r.group < t->lowGroup) t->lowGroup = r.group;
        if (r.group > t->highGroup) t->highGroup = r.group;
    }
    freeTab(matrix, vars, nVars, nRows);
    // With neither column, the rows have IDs 1, 2, 3 and so on and share group 1. Each ID then has
    // one row, so both maxima are 1 without scanning the range.
    if (locIndex < 0 && locGroup < 0) {
        if (nRows > 0) {
            t->maxPerID = t->maxPerGroup = 1;
            hBondTallyID(t, t->firstID);
        }
    } else {
        restraint::tallyMaxima(t, kRules);
        // Leaves the last ID as the tallied one and counts its groups; the range check skips this
        // for a table without rows.
        if (t->lastID >= t->firstID && hBondTallyID(t, t->lastID) > 0) {
            getHBondGroupCount(t);
        }
    }
    return 0;
}

// Looks up all three atoms of each row by residue number, atom name, chain and segment, and
// returns how many rows are complete.
int mapHBondInfo(PdbMolecule *m, HBondTable *t) {
    if (!m || !t || !t->rows || t->rowCount < 1) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        HBondRow &r = t->rows[i];
        bool all = true;
        for (int k = 0; k < 3; k++) {
            r.atom[k] = findAtom(m, r.res[k], r.atomName[k], r.chain[k], r.seg[k]);
            // The loop goes on after a miss, so the other pointers are refreshed too and none is
            // left over from an earlier mapping.
            if (!r.atom[k]) all = false;
        }
        r.mapped = all ? 1 : 0;
        n += r.mapped;
        if (!all && getPDBWarn()) {
            fprintf(stderr, "VANTIX Warning: No Atom Map for H-Bond %d:\n", r.index);
            restraint::warnSlots(r);
        }
    }
    return n;
}

// Averages the current energies and takes the RMS of the weighted violations over the mapped rows.
// With no mapped row all three results stay zero.
int getStatHBond(const HBondTable *t, float *avg, float *rms, int *n) {
    *avg = *rms = 0.0f;
    *n = 0;
    if (!t) return 0;
    double sum = 0, vio = 0;
    for (int i = 0; i < t->rowCount; i++) {
        const HBondRow &r = t->rows[i];
        if (!r.mapped) continue;
        sum += r.current;
        // Violations of 0.3 and 0.4 with weight 1 add 0.09 and 0.16, which gives an RMS of
        // sqrt(0.25 / 2), about 0.35.
        vio += static_cast<double>(r.eVio * r.w) * (r.eVio * r.w);
        (*n)++;
    }
    if (*n > 0) {
        *avg = static_cast<float>(sum / *n);
        *rms = static_cast<float>(std::sqrt(vio / *n));
    }
    return 0;
}

int writeHBond(const char *path, const HBondTable *t, const char *remark, int verbose) {
    if (!t || !t->rows || t->rowCount < 1) return 0;
    FILE *out = restraint::openOutput(path, "H-Bond Error opening file %s\n");
    float avg, rms;
    int n;
    getStatHBond(t, &avg, &rms, &n);
    fprintf(out, "REMARK H-Bond Table.\n\n");
    if (remark) fprintf(out, "REMARK %s\n\n", remark);
    fprintf(out, "DATA N        %d\n", n);
    fprintf(out, "DATA AVG     % 6.3f\n", static_cast<double>(avg));
    fprintf(out, "DATA RMS_VIO % 6.3f\n\n", static_cast<double>(rms));
    fprintf(out, "\n");
    fprintf(out, "VARS   INDEX");
    restraint::writeSlotColumns(out, 3, t->chainFlag, t->segFlag);
    // The E_VIO column appears only in verbose output. The names here, the formats below and the
    // values in the row loop must change together, or the columns no longer match.
    fprintf(out, verbose ? " E E_LO E_HI E_VIO S W FC STATUS\n" : " E E_LO E_HI S W FC STATUS\n");
    fprintf(out, "FORMAT %%4d");
    restraint::writeSlotFormats(out, 3, t->chainFlag, t->segFlag);
    fprintf(out, verbose ? " %%9.2f %%9.2f %%9.2f %%9.2f %%.2f %%.2f %%.2f %%s\n\n"
                         : " %%9.2f %%9.2f %%9.2f %%.2f %%.2f %%.2f %%s\n\n");
    for (int i = 0; i < t->rowCount; i++) {
        const HBondRow &r = t->rows[i];
        // The same test as in getStatHBond, so the N in the header equals the number of rows
        // written.
        if (!r.mapped) continue;
        fprintf(out, " %4d", r.index);
        restraint::writeSlots(out, r, t->chainFlag, t->segFlag);
        // The E column shows the current energy, not the e value read from the input table.
        fprintf(out, " % 9.2f % 9.2f % 9.2f", static_cast<double>(r.current), static_cast<double>(r.eLo),
                static_cast<double>(r.eHi));
        if (verbose) fprintf(out, " % 9.2f", static_cast<double>(r.eVio));
        char status[16];
        // An invalid row is printed with the text for no status. The buffer holds 15 characters
        // and the terminator, which limits the length of status names.
        dynGetStatusStr(status, r.status == statusInvalid ? statusNone : r.status);
        fprintf(out, " %6.2f %6.2f %6.2f %s\n", static_cast<double>(r.s), static_cast<double>(r.w),
                static_cast<double>(r.fc), status);
    }
    restraint::closeOutput(out);
    return 0;
}

int dynTallyHBondEnergy(PdbMolecule *, HBondTable *, double *energy, double *rms, double) {
    *energy = 0.0;
    *rms = 0.0;
    return 0;
}

}  // namespace vl
