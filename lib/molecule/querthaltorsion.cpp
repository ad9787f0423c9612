// Torsion-potential tables and the Gaussians that make up their potentials.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "molecule/radgyr.h"
#include "molecule/restraint.h"

namespace vl {

namespace {

constexpr const char *kDtTag = "dt";
constexpr const char *kDtgTag = "dtg";
// Letters that end the per-dimension column names in readDTG; kDtgDims must not exceed their
// number.
constexpr const char kDims[] = "ABCD";

// Frees the row's list of pointers, not the Gaussians, which stay in their DtgTable. The size
// released comes from gaussCount, so the count must still be the allocated one and is cleared
// last.
void freeGaussians(DtRow &r) {
    if (r.gaussians) unAlloc64(kDtgTag, r.gaussians, static_cast<int64_t>(r.gaussCount) * sizeof(DtgRow *));
    r.gaussians = nullptr;
    r.gaussCount = 0;
}

}  // namespace

int dtTabNull(DtTable *t) { return restraint::resetTable(t); }

int dtTabFree(DtTable *t) {
    if (!t) return 0;
    // The lists hang from the rows, so they must go before the rows do. The check on t->rows
    // covers a table whose rows were never allocated.
    for (int i = 0; t->rows && i < t->rowCount; i++) freeGaussians(t->rows[i]);
    restraint::freeRows(t, kDtTag, kDtTag);
    return dtTabNull(t);
}

int dtNull(DtRow *rows, int count) { return restraint::resetRows(rows, count); }

int dtTallyID(DtTable *t, int id) { return restraint::simpleTallyID(t, id); }

// Counts the IDs that have rows by tallying each number from firstID to lastID. Gaps add nothing:
// rows with IDs 1, 1 and 4 give 2.
int getDTTabIDCount(DtTable *t) {
    if (!t || t->lastID < t->firstID) return 0;
    int n = 0;
    for (int id = t->firstID; id <= t->lastID; id++)
        if (dtTallyID(t, id) > 0) n++;
    return n;
}

// Returns 0 when there is no table to read as well as on success; other values report a failed
// read or allocation. Columns may be missing: the index then falls back to the row number counted
// from 1, and S, W and FC to 1.
int readDT(const char *path, DtTable *t, int kind) {
    if (!t || restraint::noTable(path)) return 0;
    restraint::TextTableFile f;
    if (const int status = f.read(path); status != 0) return status;
    restraint::SlotLocs slots[kDtSlots];
    for (int k = 0; k < kDtSlots; k++) {
        // Slot 0 gets "_A", slot 1 "_B" and so on, so the first slot's residue is looked up as
        // RESID_A.
        const char suffix[3] = {'_', static_cast<char>('A' + k), '\0'};
        restraint::SlotLocs &l = slots[k];
        getAtomTabLocs(f.vars, f.nVars, suffix, &l.resId, &l.resName, &l.atomName, &l.chain, &l.seg);
    }
    const int locS = f.column("S"), locW = f.column("W"), locFC = f.column("FC"), locIndex = f.column("INDEX"),
              locName = f.column("NAME");
    if (!restraint::allocRows(t, f.nRows, kDtTag, kDtTag)) {
        fprintf(stderr, "VANTIX Error Allocating DT Values.\n");
        dtTabFree(t);
        return 1;
    }
    t->kind = kind;
    dtNull(t->rows, f.nRows);
    for (int i = 0; i < f.nRows; i++) {
        DtRow &r = t->rows[i];
        // Rows count as mapped until mapDTInfo has compared them with a molecule.
        r.readFlag = r.mapped = 1;
        restraint::readSlots(f.vars, f.nVars, f.row(i), slots, r, &t->chainFlag, &t->segFlag);
        if (locName >= 0) pdbNameCpy(r.name, f.text(i, locName));
        r.index = locIndex >= 0 ? static_cast<int>(f.row(i)[locIndex]) : i + 1;
        r.s = f.value(i, locS, 1);
        r.w = f.value(i, locW, 1);
        r.fc = f.value(i, locFC, 1);
        // The first row sets both ends of the ID range; later rows can only widen it.
        if (i == 0 || r.index < t->firstID) t->firstID = r.index;
        if (i == 0 || r.index > t->lastID) t->lastID = r.index;
    }
    // Finds the largest number of rows sharing one ID. It needs the final range, so it runs after
    // all rows are read.
    for (int id = t->firstID; id <= t->lastID; id++) {
        const int n = dtTallyID(t, id);
        if (n > t->maxPerID) t->maxPerID = n;
    }
    return 0;
}

// Returns the number of mapped rows. Each call looks up all slots afresh, so it can be repeated
// for another molecule; the rows keep pointers to the atoms found.
int mapDTInfo(PdbMolecule *m, DtTable *t) {
    if (!m || !t || t->rowCount < 1) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        DtRow &r = t->rows[i];
        r.atomCount = 0;
        int named = 0;
        for (int k = 0; k < kDtSlots; k++) {
            r.atom[k] = nullptr;
            // An empty name or "None" marks an unused slot, which must not count against the row.
            if (!r.atomName[k][0] || strcasecmp(r.atomName[k], "None") == 0) continue;
            named++;
            // A set flag means that the molecule's default chain or segment replaces the one in
            // the row.
            r.atom[k] = findAtom(m, r.res[k], r.atomName[k], t->chainFlag ? m->defChain : r.chain[k],
                                 t->segFlag ? m->defSeg : r.seg[k]);
            if (r.atom[k]) {
                r.atomCount++;
            } else if (getPDBWarn()) {
                const char c = static_cast<char>('A' + k);
                fprintf(stderr, "VANTIX Warning: No Atom Map for QUERTHAL:\n");
                fprintf(stderr, "   ResID%c: %4d ResName%c: %4s AtomName%c: %4s Seg%c: %4s Chain%c: %4s\n", c, r.res[k],
                        c, r.resName[k], c, r.atomName[k], c, r.seg[k], c, r.chain[k]);
            }
        }
        // All or nothing: with four atoms named and three found, the row is unmapped. A row that
        // names no atom keeps the state it had.
        if (named > 0) r.mapped = r.atomCount == named ? 1 : 0;
        n += r.mapped;
    }
    return n;
}

// The kind survives the reset, so a table that is freed still knows what it holds. Row pointers
// are dropped, not released; dtgTabFree does that first.
int dtgTabNull(DtgTable *t) {
    if (!t) return 0;
    const int kind = t->kind;
    *t = DtgTable{};
    t->kind = kind;
    return 0;
}

int dtgTabFree(DtgTable *t) {
    if (!t) return 0;
    restraint::freeRows(t, kDtgTag, kDtgTag);
    return dtgTabNull(t);
}

int dtgNull(DtgRow *rows, int count) {
    for (int i = 0; rows && i < count; i++) rows[i] = DtgRow{};
    return 0;
}

// Leaves the matching valid rows in idList, which needs room for as many pointers as there are
// rows. dtgTallyName fills the same list, so each tally replaces the result of the one before.
int dtgTallyID(DtgTable *t, int id) {
    if (!t) return 0;
    t->idCount = 0;
    t->currentID = id;
    for (int i = 0; i < t->rowCount; i++)
        if (t->rows[i].valid && t->rows[i].index == id) t->idList[t->idCount++] = &t->rows[i];
    return t->idCount;
}

int dtgTallyName(DtgTable *t, const char *name) {
    if (!t) return 0;
    t->idCount = 0;
    // The comparison uses this stored copy because the row names went through pdbNameCpy as well,
    // so both sides were treated alike.
    pdbNameCpy(t->currentName, name ? name : "");
    for (int i = 0; i < t->rowCount; i++)
        if (t->rows[i].valid && strcasecmp(t->rows[i].name, t->currentName) == 0) t->idList[t->idCount++] = &t->rows[i];
    return t->idCount;
}

// Missing columns fall back to neutral values: one dimension, the row number as index, and 0 for
// height, centre, range and phases.
int readDTG(const char *path, DtgTable *t) {
    if (!t || restraint::noTable(path)) return 0;
    restraint::TextTableFile f;
    if (const int status = f.read(path); status != 0) return status;
    const int locName = f.column("NAME"), locDim = f.column("DIM"), locHeight = f.column("HEIGHT"),
              locIndex = f.column("INDEX");
    int locWidth[kDtgDims], locCentre[kDtgDims], locRange[kDtgDims], locPhase[kDtgDims][2];
    for (int d = 0; d < kDtgDims; d++) {
        // Dimension 0 reads WIDTH_A, CENTER_A, RANGE_A, PHASE1_A and PHASE2_A; the next ones
        // follow with B onwards.
        const std::string s(1, kDims[d]);
        locWidth[d] = f.column(("WIDTH_" + s).c_str());
        locCentre[d] = f.column(("CENTER_" + s).c_str());
        locRange[d] = f.column(("RANGE_" + s).c_str());
        locPhase[d][0] = f.column(("PHASE1_" + s).c_str());
        locPhase[d][1] = f.column(("PHASE2_" + s).c_str());
    }
    if (!restraint::allocRows(t, f.nRows, kDtgTag, kDtgTag)) {
        fprintf(stderr, "DYN Error Allocating QUERTHAL Torsion Gauss Values.\n");
        dtgTabFree(t);
        return 1;
    }
    t->kind = kindDtg;
    // Starting with the first ID above the last leaves an empty range for a table without rows, so
    // the tally loop at the end does not run.
    t->firstID = 1000000;
    t->lastID = 0;
    dtgNull(t->rows, f.nRows);
    for (int i = 0; i < f.nRows; i++) {
        DtgRow &r = t->rows[i];
        r.index = locIndex >= 0 ? static_cast<int>(f.row(i)[locIndex]) : i + 1;
        r.dim = locDim >= 0 ? static_cast<int>(f.row(i)[locDim]) : 1;
        r.height = f.value(i, locHeight, 0);
        r.readFlag = r.valid = 1;
        if (locName >= 0) pdbNameCpy(r.name, f.text(i, locName));
        for (int d = 0; d < kDtgDims; d++) {
            const float width = f.value(i, locWidth[d], 0);
            // The width is kept as its inverse: 20 becomes 0.05. A missing or zero width gives 0
            // instead of a division by zero.
            r.invWidth[d] = locWidth[d] >= 0 && width != 0.0f ? 1.0f / width : 0.0f;
            r.centre[d] = f.value(i, locCentre[d], 0);
            r.range[d] = f.value(i, locRange[d], 0);
            r.phase[d][0] = f.value(i, locPhase[d][0], 0);
            r.phase[d][1] = f.value(i, locPhase[d][1], 0);
        }
        if (r.index < t->firstID) t->firstID = r.index;
        if (r.index > t->lastID) t->lastID = r.index;
    }
    for (int id = t->firstID; id <= t->lastID; id++) {
        const int n = dtgTallyID(t, id);
        if (n > t->maxPerID) t->maxPerID = n;
    }
    return 0;
}

// Joins the tables by name, giving each torsion row the list of Gaussians called the same. Both
// tables must be read first, and the join has to be repeated after the Gaussians are reloaded,
// because the rows point into that table.
int mapDTGInfo(DtTable *dt, DtgTable *dtg) {
    if (!dt || !dtg || dt->rowCount < 1) return 0;
    for (int i = 0; i < dt->rowCount; i++) {
        DtRow &r = dt->rows[i];
        // Releases the list of an earlier call, so repeated joins do not pile up memory. A row
        // whose name matches nothing is left with no list and a count of 0.
        freeGaussians(r);
        const int n = dtgTallyName(dtg, r.name);
        if (n == 0) continue;
        r.gaussians = static_cast<DtgRow **>(voidMalloc64(kDtgTag, static_cast<int64_t>(n) * sizeof(DtgRow *)));
        if (!r.gaussians) {
            fprintf(stderr, "VANTIX Error Allocating DTG List Values.\n");
            return 0;
        }
        // The row needs its own copy, since idList is overwritten by the tally for the next row.
        memcpy(r.gaussians, dtg->idList, static_cast<size_t>(n) * sizeof(DtgRow *));
        r.gaussCount = n;
        // The first Gaussian decides the dimension for the whole row, so those sharing a name are
        // expected to agree on it.
        r.dim = dtg->idList[0]->dim;
    }
    return 0;
}

}  // namespace vl
