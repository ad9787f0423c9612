/*
 * Reads single-atom restraint rows from a text table, ties each row to an atom of a molecule and
 * counts the rows per group ID. Almost all the row work goes through the templates in
 * vl::restraint, which take a slot count of one from RadGyrRow. A table has to be reset first,
 * then read, then mapped, because reading only clears the chain and segment flags and mapping
 * depends on them. The tally, the counts and the free all rely on the rowCount set while reading.
 */
#include "molecule/radgyr.h"

#include <cstdio>

#include "molecule/restraint.h"

namespace vl {

namespace {

constexpr const char *kTag = "radgyr";

}  // namespace

int radGyrTabNull(RadGyrTable *t) { return restraint::resetTable(t); }

int radGyrTabFree(RadGyrTable *t) {
    if (!t) return 0;
    // The byte counts given back come from rowCount, so the rows must go before the reset zeroes
    // it.
    restraint::freeRows(t, kTag, kTag);
    return radGyrTabNull(t);
}

int radGyrNull(RadGyrRow *rows, int count) { return restraint::resetRows(rows, count); }

int radGyrTallyID(RadGyrTable *t, int id) { return restraint::simpleTallyID(t, id); }

int readRadGyr(const char *path, RadGyrTable *t) {
    if (!t || restraint::noTable(path)) return 0;
    restraint::TextTableFile f;
    if (const int status = f.read(path); status != 0) return status;
    restraint::SlotLocs slot;
    getAtomTabLocs(f.vars, f.nVars, "", &slot.resId, &slot.resName, &slot.atomName, &slot.chain, &slot.seg);
    const int locTarget = f.column("RG_TARGET"), locFC = f.column("FC"), locS = f.column("S"), locW = f.column("W"),
              locIndex = f.column("INDEX");
    if (!restraint::allocRows(t, f.nRows, kTag, kTag)) {
        fprintf(stderr, "DYN Error Allocating Radius of Gyration Values.\n");
        radGyrTabFree(t);
        return 1;
    }
    t->kind = kindRadGyr;
    // Start values for a running minimum and maximum. With no rows they stay inverted, so the
    // tally loop below runs zero times.
    t->firstID = 1000000;
    t->lastID = 0;
    radGyrNull(t->rows, f.nRows);
    for (int i = 0; i < f.nRows; i++) {
        RadGyrRow &r = t->rows[i];
        r.index = locIndex >= 0 ? static_cast<int>(f.row(i)[locIndex]) : 0;
        // Set before any atom is looked up, because the tally below skips unmapped rows and would
        // find a maximum of 0.
        r.readFlag = r.mapped = 1;
        restraint::readSlots(f.vars, f.nVars, f.row(i), &slot, r, &t->chainFlag, &t->segFlag);
        // Out-of-range IDs fold into group 0 instead of failing the read: 32 becomes 0, 31 stays.
        if (r.index < 0 || r.index >= kRadGyrGroups) {
            fprintf(stderr, "DYN Notice: Radius of Gyration ID too large.\n");
            r.index = 0;
        }
        r.target = f.value(i, locTarget, 0);
        r.fc = f.value(i, locFC, 1);
        r.s = f.value(i, locS, 1);
        r.w = f.value(i, locW, 1);
        if (r.index < t->firstID) t->firstID = r.index;
        if (r.index > t->lastID) t->lastID = r.index;
    }
    for (int id = t->firstID; id <= t->lastID; id++) {
        const int n = radGyrTallyID(t, id);
        if (n > t->maxPerID) t->maxPerID = n;
    }
    return 0;
}

int mapRadGyrInfo(PdbMolecule *m, RadGyrTable *t) {
    if (!m || !t || t->rowCount < 1) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        RadGyrRow &r = t->rows[i];
        const int numbers[1] = {r.res[0]};
        // The lookup also stores the atom pointer in the row, null when nothing matches.
        r.mapped = restraint::lookUpSlots(m, t->chainFlag, t->segFlag, r, numbers) ? 1 : 0;
        n += r.mapped;
        if (!r.mapped && getPDBWarn()) {
            fprintf(stderr, "VANTIX Warning: No Atom Map for Rad Gyr %d:\n", r.index);
            fprintf(stderr, "   ResID: %4d ResName: %4s AtomName: %4s Seg: %4s Chain: %4s\n", r.res[0], r.resName[0],
                    r.atomName[0], r.seg[0], r.chain[0]);
        }
    }
    return n;
}

int updateRadGyr(PdbMolecule *m, RadGyrTable *t) {
    if (!m || !t || t->rowCount < 1 || !t->rows[0].mapped) return 0;
    return t->rowCount;
}

int getStatRadGyr(const RadGyrTable *t, float *rms, int *nViolated, int *n) {
    *rms = 0.0f;
    *nViolated = 0;
    *n = 0;
    for (int i = 0; t && i < t->rowCount; i++)
        if (t->rows[i].mapped) (*n)++;
    return 0;
}

}  // namespace vl
