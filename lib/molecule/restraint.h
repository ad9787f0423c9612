// What the restraint kinds share inside the library: the atom slots of a row
// (arrays res, resName, atomName, chain, seg and atom, one entry per slot),
// reading, looking up, permuting and writing them, and the ID and group
// tallies over a table's rows.
#pragma once

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "core/memory.h"
#include "format/rdtable.h"
#include "molecule/pdb.h"
#include "molecule/pdbtab.h"

namespace vl::restraint {

constexpr const char *kSlotSuffix[] = {"_I", "_J", "_K", "_L"};
constexpr const char *kSlotLetter[] = {"I", "J", "K", "L"};

template <typename Row>
constexpr int slotsOf = static_cast<int>(std::extent_v<decltype(Row::res)>);

struct SlotLocs {
    int resId, resName, atomName, chain, seg;
};

// Locates the atom columns of the first n slots.
void locateSlots(const TabVarInfo *vars, int nVars, int n, SlotLocs *locs);

// True when a table path names no table.
bool noTable(const char *path);

// Reads every slot of a row and clears the table's flags on named chains
// and segments.
template <typename Row>
void readSlots(const TabVarInfo *vars, int nVars, const float *v, const SlotLocs *locs, Row &row, int *chainFlag,
               int *segFlag) {
    for (int k = 0; k < slotsOf<Row>; k++) {
        const SlotLocs &l = locs[k];
        getAtomTabVals(vars, nVars, v, l.resId, l.resName, l.atomName, l.chain, l.seg, &row.res[k], row.resName[k],
                       row.atomName[k], row.chain[k], row.seg[k]);
        if (row.chain[k][0]) *chainFlag = 0;
        if (row.seg[k][0]) *segFlag = 0;
    }
}

template <typename Row>
void nullSlots(Row &row) {
    for (int k = 0; k < slotsOf<Row>; k++) {
        row.res[k] = kPdbNoBound;
        row.atom[k] = nullptr;
    }
}

// Looks every slot up at the given residue numbers, with the molecule's
// default chain or segment while a flag is 1; true when all were found.
template <typename Row>
bool lookUpSlots(PdbMolecule *m, int chainFlag, int segFlag, Row &row, const int *resNums) {
    bool all = true;
    for (int k = 0; k < slotsOf<Row>; k++) {
        row.atom[k] = findAtom(m, resNums[k], row.atomName[k], chainFlag ? m->defChain : row.chain[k],
                               segFlag ? m->defSeg : row.seg[k]);
        if (!row.atom[k]) all = false;
    }
    return all;
}

// The per-slot lines of an atom-map warning.
template <typename Row>
void warnSlots(const Row &row) {
    for (int k = 0; k < slotsOf<Row>; k++) {
        const char *s = kSlotLetter[k];
        fprintf(stderr, "   ResID%s: %4d ResName%s: %4s AtomName%s: %4s Seg%s: %4s Chain%s: %4s\n", s, row.res[k], s,
                row.resName[k], s, row.atomName[k], s, row.seg[k], s, row.chain[k]);
    }
}

// A row's defaults: residue numbers unset, names empty, no atoms, W, S and
// FC 1.0, and active where the kind has the flag.
template <typename Row>
void resetRow(Row &row) {
    row = Row{};
    nullSlots(row);
    row.w = row.s = row.fc = 1.0f;
    if constexpr (requires { row.active; }) row.active = 1;
}

// Every row of a block to its defaults.
template <typename Row>
int resetRows(Row *rows, int count) {
    for (int i = 0; rows && i < count; i++) resetRow(rows[i]);
    return 0;
}

// An empty table that matches atoms by chain and segment.
template <typename Table>
int resetTable(Table *t) {
    if (!t) return 0;
    *t = Table{};
    t->chainFlag = t->segFlag = 1;
    return 0;
}

// Looks a row's slots up at the given numbers and sets its mapped flag; a
// row left unmapped in mode 1 with warnings on is reported as
// "VANTIX Warning: No Atom Map for <kind> <INDEX>[ ] (PDB ResID ...):".
template <typename Row>
int findSlots(PdbMolecule *m, int chainFlag, int segFlag, Row &row, const int *numbers, int mode, const char *kind,
              const char *spacer = "") {
    row.mapped = lookUpSlots(m, chainFlag, segFlag, row, numbers) ? 1 : 0;
    if (!row.mapped && getPDBWarn() && mode == 1) {
        fprintf(stderr, "VANTIX Warning: No Atom Map for %s %d%s (PDB ResID", kind, row.index, spacer);
        for (int k = 0; k < slotsOf<Row>; k++) fprintf(stderr, " %d", numbers[k]);
        fprintf(stderr, "):\n");
        warnSlots(row);
    }
    return row.mapped;
}

// Maps every row: its atoms cleared, looked at when the mode is not 0 or it
// is active (mode 1 activates it), found at its numbers plus the offset.
template <typename Table, typename Find>
int mapRows(Table *t, int offset, int mode, Find find) {
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        auto &r = t->rows[i];
        r.mapped = 0;
        for (PdbAtom *&a : r.atom) a = nullptr;
        if (mode == 0 && !r.active) continue;
        if (mode == 1) r.active = 1;
        int numbers[std::extent_v<decltype(r.res)>];
        for (int k = 0; k < slotsOf<std::remove_reference_t<decltype(r)>>; k++) numbers[k] = r.res[k] + offset;
        n += find(r, numbers);
    }
    return n;
}

// The residue numbers of a row after a residue map: a slot in the map takes
// its new number, one outside it keeps its spacing to the last slot (in slot
// order) that is in it. False when no slot is in the map.
bool permuteNumbers(const int *res, int n, const int *newNumbers, const int *oldNumbers, int count, int *out);

// Re-maps every row through a residue map: rows with no residue in it stay
// inactive and unmapped, the others are activated and found at their new
// numbers.
template <typename Table, typename Find>
int permuteRows(Table *t, const int *newNumbers, const int *oldNumbers, int count, Find find) {
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        auto &r = t->rows[i];
        using Row = std::remove_reference_t<decltype(r)>;
        r.mapped = r.active = 0;
        for (PdbAtom *&a : r.atom) a = nullptr;
        int numbers[slotsOf<Row>];
        if (!permuteNumbers(r.res, slotsOf<Row>, newNumbers, oldNumbers, count, numbers)) continue;
        r.active = 1;
        n += find(r, numbers);
    }
    return n;
}

// Statistics over the active rows: deviation(row, &d) gives the deviation
// of each row that takes part (false for one that does not); rms =
// sqrt(sum d^2 W^2 / n), chi2 = sum (d / S)^2 with S = 0 counting as 1.
// Returns the active rows.
template <typename Table, typename Deviation>
int weightedStats(const Table *t, float *rms, float *chi2, int *n, Deviation deviation) {
    *rms = 0.0f;
    if (chi2) *chi2 = 0.0f;
    *n = 0;
    if (!t) return 0;
    double sum = 0, chi = 0;
    int active = 0;
    for (int i = 0; i < t->rowCount; i++) {
        const auto &r = t->rows[i];
        if (!r.active) continue;
        active++;
        double d = 0;
        if (!deviation(r, &d)) continue;
        const double s = r.s == 0.0f ? 1.0 : r.s;
        sum += d * d * r.w * r.w;
        chi += (d / s) * (d / s);
        (*n)++;
    }
    if (*n > 0) *rms = static_cast<float>(std::sqrt(sum / *n));
    if (chi2) *chi2 = static_cast<float>(chi);
    return active;
}

// The end of a written row: S, W, FC and the status text.
void writeRowTail(FILE *out, float s, float w, float fc, const char *status);

// Columns, conversions and values of the slots as the writers print them.
void writeSlotColumns(FILE *out, int n, int chainFlag, int segFlag);
void writeSlotFormats(FILE *out, int n, int chainFlag, int segFlag);
template <typename Row>
void writeSlots(FILE *out, const Row &row, int chainFlag, int segFlag) {
    for (int k = 0; k < slotsOf<Row>; k++) {
        fprintf(out, " %4d %4s %4s", row.res[k], row.resName[k], row.atomName[k]);
        if (!chainFlag) fprintf(out, " %4s", row.chain[k][0] ? row.chain[k] : "None");
        if (!segFlag) fprintf(out, " %4s", row.seg[k][0] ? row.seg[k] : "None");
    }
}

// Opens a table's output: standard output for an empty path or when the
// file cannot be opened (after the kind's message).
FILE *openOutput(const char *path, const char *failFormat);
void closeOutput(FILE *out);

// The status text a writer prints: "INVALID" for a row that is not mapped.
const char *statusText(int status, int mapped);

// How an ID tally treats rows.
struct TallyRules {
    bool activeFlag = true;    // only active rows count
    bool undefCounter = true;  // unmapped rows of the ID count in tallyUndefCount
    bool groups = true;        // keep the group range
    bool resetRules = true;    // ID 0 resets the counter, past 1,000,000 it restarts at 1
};

template <typename Row>
bool isActive(const Row &row, const TallyRules &rules) {
    if constexpr (requires { row.active; })
        return !rules.activeFlag || row.active;
    else
        return true;
}

template <typename Table>
int tallyID(Table *t, int id, const TallyRules &rules) {
    if (!t) return 0;
    t->idCount = 0;
    t->currentID = id;
    if constexpr (requires { t->lowGroup; }) t->lowGroup = t->highGroup = 0;
    if (rules.undefCounter && rules.resetRules) {
        if (id == 0) setTallyUndefCount(0);
        if (getTallyUndefCount() > 1000000) setTallyUndefCount(1);
    }
    for (int i = 0; i < t->rowCount; i++) {
        auto &r = t->rows[i];
        if (r.index != id || !isActive(r, rules)) continue;
        if (!r.mapped) {
            if (rules.undefCounter) setTallyUndefCount(getTallyUndefCount() + 1);
            continue;
        }
        if constexpr (requires { t->lowGroup; }) {
            if (t->idCount == 0 || r.group < t->lowGroup) t->lowGroup = r.group;
            if (t->idCount == 0 || r.group > t->highGroup) t->highGroup = r.group;
        }
        t->idList[t->idCount++] = &r;
    }
    return t->idCount;
}

template <typename Table>
int tallyGroup(Table *t, int group, const TallyRules &rules) {
    if (!t) return 0;
    t->groupCount = 0;
    t->currentGroup = group;
    for (int k = 0; k < t->idCount; k++) {
        auto *r = t->idList[k];
        if (r->group == group && r->mapped && isActive(*r, rules)) t->groupList[t->groupCount++] = r;
    }
    return t->groupCount;
}

template <typename Table>
int groupCount(Table *t, const TallyRules &rules) {
    if (!t || t->highGroup < t->lowGroup) return 0;
    int n = 0;
    for (int g = t->lowGroup; g <= t->highGroup; g++)
        if (tallyGroup(t, g, rules) > 0) n++;
    return n;
}

template <typename Table>
int idCount(Table *t, const TallyRules &rules) {
    setTallyUndefCount(0);
    if (!t || t->lastID < t->firstID) return 0;
    int n = 0;
    for (int id = t->firstID; id <= t->lastID; id++)
        if (tallyID(t, id, rules) > 0) n++;
    return n;
}

// The maxima per ID and per group of a freshly read table.
template <typename Table>
void tallyMaxima(Table *t, const TallyRules &rules) {
    for (int id = t->firstID; id <= t->lastID; id++) {
        const int n = tallyID(t, id, rules);
        if (n > t->maxPerID) t->maxPerID = n;
        if constexpr (requires { t->maxPerGroup; }) {
            if (n == 0) continue;
            for (int g = t->lowGroup; g <= t->highGroup; g++) {
                const int k = tallyGroup(t, g, rules);
                if (k > t->maxPerGroup) t->maxPerGroup = k;
            }
        }
    }
}

// Makes every row active, then keeps those whose lowest and highest residue
// numbers lie in [first, last] by mode: 1 both, 3 the lowest, 4 the highest,
// any other either. Returns the active rows.
template <typename Row>
int selectByRange(Row *rows, int n, int first, int last, int mode) {
    if (!rows || n <= 0) return 0;
    int active = 0;
    for (int i = 0; i < n; i++) {
        Row &r = rows[i];
        int lo = r.res[0], hi = r.res[0];
        for (int v : r.res) {
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        const bool loIn = lo >= first && lo <= last, hiIn = hi >= first && hi <= last;
        switch (mode) {
        case 1: r.active = loIn && hiIn; break;
        case 3: r.active = loIn; break;
        case 4: r.active = hiIn; break;
        default: r.active = loIn || hiIn; break;
        }
        active += r.active;
    }
    return active;
}

// Tallied row and list arrays of a table, taken and given back together.
template <typename Table>
bool allocRows(Table *t, int n, const char *tag, const char *listTag) {
    using Row = std::remove_pointer_t<decltype(t->rows)>;
    t->rowCount = n;
    if (n < 1) return true;
    t->rows = static_cast<Row *>(voidMalloc64(tag, static_cast<int64_t>(n) * sizeof(Row)));
    t->idList = static_cast<Row **>(voidMalloc64(listTag, static_cast<int64_t>(n) * sizeof(Row *)));
    bool ok = t->rows && t->idList;
    if constexpr (requires { t->groupList; }) {
        t->groupList = static_cast<Row **>(voidMalloc64(listTag, static_cast<int64_t>(n) * sizeof(Row *)));
        ok = ok && t->groupList;
    }
    return ok;
}

template <typename Table>
void freeRows(Table *t, const char *tag, const char *listTag) {
    using Row = std::remove_pointer_t<decltype(t->rows)>;
    const int64_t n = t->rowCount;
    if (t->rows) unAlloc64(tag, t->rows, n * static_cast<int64_t>(sizeof(Row)));
    if (t->idList) unAlloc64(listTag, t->idList, n * static_cast<int64_t>(sizeof(Row *)));
    if constexpr (requires { t->groupList; })
        if (t->groupList) unAlloc64(listTag, t->groupList, n * static_cast<int64_t>(sizeof(Row *)));
    t->rows = nullptr;
    t->idList = nullptr;
}

// A text table read for a restraint kind, freed at scope end.
struct TextTableFile {
    float *matrix = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    ~TextTableFile();
    int read(const char *path);
    int column(const char *name) const;
    const float *row(int i) const { return matrix + static_cast<int64_t>(i) * nVars; }
    float value(int i, int loc, float fallback) const { return loc >= 0 ? row(i)[loc] : fallback; }
    const char *text(int i, int loc) const;
};

// The simple ID tally: mapped rows with the ID, no active flag, no counter.
template <typename Table>
int simpleTallyID(Table *t, int id) {
    return tallyID(t, id, TallyRules{.activeFlag = false, .undefCounter = false, .groups = false, .resetRules = false});
}

// Brings an angle difference into [-180, 180].
float wrap(float degrees);

}  // namespace vl::restraint
