// Distance tables: reading, mapping onto a molecule, permutation through a
// residue map, update, statistics and writing.
#include "molecule/dist.h"

#include "molecule/restraint.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "format/wrtable.h"

namespace vl {

namespace {

constexpr const char *kTag = "dist";

// The memory is raw and no constructors run, so readDist resets the rows and coordinates before
// using them.
template <typename T>
T *allocRows(int64_t n) {
    return static_cast<T *>(voidMalloc64(kTag, n * static_cast<int64_t>(sizeof(T))));
}

// The count must equal the one given to allocRows. Taking the pointer's address lets it be cleared
// after the release.
template <typename T>
void freeRows(T **block, int64_t n) {
    if (*block) unAlloc64(kTag, *block, n * static_cast<int64_t>(sizeof(T)));
    *block = nullptr;
}

// A negative loc means that the table has no such column.
float valueOr(const float *row, int loc, float fallback) { return loc >= 0 ? row[loc] : fallback; }

}  // namespace

// The column names, the formats and writeDistRow must list the same fields in the same order, with
// D_VIO present in verbose mode alone.
void writeDistColumns(FILE *out, const DistTable *t, int verbose) {
    restraint::writeSlotColumns(out, 2, t->chainFlag, t->segFlag);
    fprintf(out, verbose ? " D D_LO D_HI D_VIO S W FC STATUS\n" : " D D_LO D_HI S W FC STATUS\n");
}

// The doubled percent signs print as single ones, because these formats are text for the reader of
// the table.
void writeDistFormats(FILE *out, const DistTable *t, int verbose) {
    restraint::writeSlotFormats(out, 2, t->chainFlag, t->segFlag);
    fprintf(out, verbose ? " %%9.3f %%9.3f %%9.3f %%9.3f %%.2f %%.2f %%.2f %%s\n\n"
                         : " %%9.3f %%9.3f %%9.3f %%.2f %%.2f %%.2f %%s\n\n");
}

void writeDistRow(FILE *out, const DistTable *t, const DistRow &r, int verbose) {
    restraint::writeSlots(out, r, t->chainFlag, t->segFlag);
    fprintf(out, " % 9.3f % 9.3f % 9.3f", static_cast<double>(r.dist), static_cast<double>(r.dLo),
            static_cast<double>(r.dHi));
    if (verbose) fprintf(out, " % 9.3f", static_cast<double>(r.dVio));
    restraint::writeRowTail(out, r.s, r.w, r.fc, restraint::statusText(r.status, r.mapped));
}

// Resets the fields without freeing their blocks, so a filled table goes through distTabFree. The
// chain and segment flags start at 1.
int distTabNull(DistTable *t) {
    if (!t) return 0;
    *t = DistTable{};
    t->chainFlag = 1;
    t->segFlag = 1;
    return 0;
}

int distNull(DistRow *rows, int count) { return restraint::resetRows(rows, count); }

// Block sizes are worked out from rowCount, which must still be the count used for allocation:
// three floats per row for pos and two atoms per row for each atom list.
int distTabFree(DistTable *t) {
    if (!t) return 0;
    const int64_t n = t->rowCount;
    freeRows(&t->rows, n);
    freeRows(&t->idList, n);
    freeRows(&t->groupList, n);
    freeRows(&t->pos, 3 * n);
    freeRows(&t->listA, 2 * n);
    freeRows(&t->listB, 2 * n);
    distTabNull(t);
    return 0;
}

// Fills a table that should be empty on entry, as older blocks are not released. Returns 0 on
// success or when there is nothing to read, the status of rdTable if that fails, and 1 if memory
// runs out.
int readDist(const char *path, DistTable *t, int kind) {
    if (!t || restraint::noTable(path)) return 0;
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    const int status = rdTable(path, &matrix, &nVars, &nRows, &vars, kRestraintNullValue);
    if (status != 0) return status;

    restraint::SlotLocs slots[2];
    restraint::locateSlots(vars, nVars, 2, slots);
    const auto column = [&](const char *name) { return getTabVar(vars, nVars, name); };
    const int locD = column("D"), locHi = column("D_HI"), locLo = column("D_LO"), locS = column("S"),
              locW = column("W"), locFC = column("FC"), locIndex = column("INDEX"), locType = column("TYPE"),
              locGroup = column("GROUP"), locFixed = column("FIXED");

    const int64_t n = nRows;
    t->rows = allocRows<DistRow>(n);
    t->idList = allocRows<DistRow *>(n);
    t->groupList = allocRows<DistRow *>(n);
    t->pos = allocRows<float>(3 * n);
    // Set before the allocation check, because distTabFree needs it to release the blocks that did
    // succeed.
    t->rowCount = nRows;
    bool failed = !t->rows || !t->idList || !t->groupList || !t->pos;
    if (failed) fprintf(stderr, "VANTIX Error Allocating Distance Values.\n");
    // The atom lists exist for this kind alone; distTallyAtoms returns early without them.
    if (!failed && kind == kindHms) {
        t->listA = allocRows<PdbAtom *>(2 * n);
        t->listB = allocRows<PdbAtom *>(2 * n);
        failed = !t->listA || !t->listB;
        if (failed) fprintf(stderr, "VANTIX Error Allocating HMS Values.\n");
    }
    if (failed) {
        distTabFree(t);
        freeTab(matrix, vars, nVars, nRows);
        return 1;
    }
    t->kind = kind;
    coordNull(t->pos, nRows);
    distNull(t->rows, nRows);

    for (int i = 0; i < nRows; i++) {
        const float *v = matrix + static_cast<int64_t>(i) * nVars;
        DistRow &r = t->rows[i];
        r.readFlag = 1;
        r.mapped = 1;
        r.active = 1;
        restraint::readSlots(vars, nVars, v, slots, r, &t->chainFlag, &t->segFlag);
        // Without an INDEX column the rows are numbered from 1 in file order.
        r.index = locIndex >= 0 ? static_cast<int>(v[locIndex]) : i + 1;
        r.type = locType >= 0 ? static_cast<int>(v[locType]) : 1;
        r.group = locGroup >= 0 ? static_cast<int>(v[locGroup]) : 1;
        r.fixed = locFixed >= 0 ? static_cast<int>(v[locFixed]) : 0;
        r.d = valueOr(v, locD, 0.0f);
        r.dHi = valueOr(v, locHi, 0.0f);
        r.dLo = valueOr(v, locLo, 0.0f);
        r.s = valueOr(v, locS, 1.0f);
        r.w = valueOr(v, locW, 1.0f);
        r.fc = valueOr(v, locFC, 1.0f);
        // With D alone, both bounds equal it. With both bounds alone, D is their midpoint: 1.8 and
        // 5.0 give 3.4. In other mixtures a missing column keeps its 0.
        if (locHi < 0 && locLo < 0) {
            r.dHi = r.dLo = r.d;
        } else if (locD < 0 && locHi >= 0 && locLo >= 0) {
            r.d = (r.dLo + r.dHi) / 2;
        }
        // The first row seeds the ranges, so they do not depend on what the table held before.
        if (i == 0 || r.index < t->firstID) t->firstID = r.index;
        if (i == 0 || r.index > t->lastID) t->lastID = r.index;
        if (i == 0 || r.group < t->lowGroup) t->lowGroup = r.group;
        if (i == 0 || r.group > t->highGroup) t->highGroup = r.group;
    }
    freeTab(matrix, vars, nVars, nRows);

    // With neither column each row has an ID of its own, so the maxima are set directly. Otherwise
    // tallyMaxima finds them, with the undefined counter zeroed on both sides so its counts do not
    // carry over.
    if (locIndex < 0 && locGroup < 0) {
        if (nRows > 0) {
            t->maxPerID = t->maxPerGroup = 1;
            distTallyID(t, t->firstID);
        }
    } else {
        setTallyUndefCount(0);
        restraint::tallyMaxima(t, {});
        setTallyUndefCount(0);
    }
    return 0;
}

// Packs the two residue numbers in slot order for the shared search; mapDistInfo and permuteDist
// both reach it through their callbacks.
int findDistAtoms(PdbMolecule *m, DistTable *t, DistRow *row, int resI, int resJ, int mode) {
    const int numbers[2] = {resI, resJ};
    return restraint::findSlots(m, t->chainFlag, t->segFlag, *row, numbers, mode, "Dist");
}

int mapDistInfo(PdbMolecule *m, DistTable *t, int resOffset, int mode) {
    if (!m || !t) return 0;
    return restraint::mapRows(t, resOffset, mode, [&](DistRow &r, const int *numbers) {
        return findDistAtoms(m, t, &r, numbers[0], numbers[1], mode);
    });
}

// Runs findDistAtoms with mode 0 on the numbers that permuteRows supplies from the old and new
// lists.
int permuteDist(PdbMolecule *m, DistTable *t, const int *newNumbers, const int *oldNumbers, int count) {
    if (!m || !t || !newNumbers || !oldNumbers || count <= 0) return 0;
    return restraint::permuteRows(t, newNumbers, oldNumbers, count, [&](DistRow &r, const int *numbers) {
        return findDistAtoms(m, t, &r, numbers[0], numbers[1], 0);
    });
}

// Measures each mapped, active row and returns how many were measured. Inactive or unmapped rows
// keep their earlier distance and status.
int updateDist(PdbMolecule *, DistTable *t) {
    if (!t) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        DistRow &r = t->rows[i];
        // A row lacking either atom is marked unmapped even if inactive, which also takes it out
        // of getStatDist.
        if (!r.atom[0] || !r.atom[1]) {
            r.mapped = 0;
            continue;
        }
        if (!r.mapped || !r.active) continue;
        r.dist = pdbDist(r.atom[0], r.atom[1]);
        r.diff = r.dist - r.d;
        // The reported violation is the signed difference from D, not from the bound crossed: D
        // 3.4 with bounds 1.8 and 5.0 and a distance of 6.0 gives 2.6. Rows with equal bounds get
        // statusNone.
        if (r.dist < r.dLo || r.dist > r.dHi) {
            r.dVio = r.diff;
            r.status = r.dLo == r.dHi ? statusNone : (r.diff != 0.0f ? statusViolated : statusOk);
        } else {
            r.dVio = 0.0f;
            r.status = r.dLo != r.dHi ? statusOk : statusNone;
        }
        n++;
    }
    return n;
}

// The callback supplies the residual of a row, and its result tells whether the row is mapped and
// may take part.
int getStatDist(const DistTable *t, float *rms, float *chi2, int *n) {
    return restraint::weightedStats(t, rms, chi2, n, [](const DistRow &r, double *d) {
        *d = r.d - r.dist;
        return r.mapped != 0;
    });
}

int writeDist(const char *path, const DistTable *t, const char *remark, int verbose) {
    if (!t || t->rowCount < 1) return 0;
    FILE *out = restraint::openOutput(path, "Dist Error opening output file %s\n");
    float rms = 0, chi2 = 0;
    int n = 0;
    // Computed before any output because the count and rms stand above the rows.
    getStatDist(t, &rms, &chi2, &n);
    fprintf(out, "REMARK Distance Table.\n\n");
    if (remark) fprintf(out, "REMARK %s\n\n", remark);
    fprintf(out, "DATA N    %d\n", n);
    fprintf(out, "DATA RMS  %.3f\n", static_cast<double>(rms));
    fprintf(out, "\n");
    // INDEX and its %5d format are written here, and the shared helpers append the remaining
    // columns to the same lines.
    fprintf(out, "VARS   INDEX");
    writeDistColumns(out, t, verbose);
    fprintf(out, "FORMAT %%5d");
    writeDistFormats(out, t, verbose);
    for (int i = 0; i < t->rowCount; i++) {
        const DistRow &r = t->rows[i];
        if (!r.active) continue;
        fprintf(out, " %5d", r.index);
        writeDistRow(out, t, r, verbose);
    }
    restraint::closeOutput(out);
    return 0;
}

// Binary search, so the rows must be in ascending index order. Returns the position of the first
// row with the ID, or -1.
int distFindID(const DistTable *t, int id) {
    if (!t || t->rowCount < 1) return -1;
    int lo = 0, hi = t->rowCount - 1, found = -1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (t->rows[mid].index < id) {
            lo = mid + 1;
        } else {
            // A match is noted and the search goes on to the left. For indices 1, 2, 2, 3 and ID
            // 2, position 1 is found, position 0 is ruled out, and 1 is returned.
            if (t->rows[mid].index == id) found = mid;
            hi = mid - 1;
        }
    }
    return found;
}

// Works on the rows currently in idList, so an ID must have been tallied first. Atoms of each row
// go to listB, and those of group 1 to listA as well; the size of listA is returned.
int distTallyAtoms(DistTable *t) {
    if (!t) return 0;
    // Cleared before the early return, so a table without lists or tallied rows reports empty
    // lists.
    t->listACount = t->listBCount = 0;
    if (!t->listA || !t->listB || t->idCount < 1) return 0;
    for (int k = 0; k < t->idCount; k++) {
        DistRow *r = t->idList[k];
        for (PdbAtom *a : r->atom) {
            incrAtomList(a, t->listB, &t->listBCount);
            if (r->group == 1) incrAtomList(a, t->listA, &t->listACount);
        }
    }
    return t->listACount;
}

}  // namespace vl
