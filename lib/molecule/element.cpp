/*
 * Loads per-atom force-field parameters from a text table and copies them onto the atoms of a
 * molecule. readElement fills the rows and the ID range, then mapElementInfo looks up the atom of
 * each row and writes the values there. Since the atoms hold copies, a later change to a row takes
 * effect only after mapping again. Row storage, tallies and slot parsing are left to the shared
 * restraint helpers.
 */
#include "molecule/element.h"

#include <cstdio>

#include "molecule/restraint.h"

namespace vl {

namespace {

constexpr const char *kTag = "elem";

}  // namespace

int elementTabNull(ElementTable *t) { return restraint::resetTable(t); }

int elementTabFree(ElementTable *t) {
    if (!t) return 0;
    restraint::freeRows(t, kTag, kTag);
    return elementTabNull(t);
}

int elementNull(ElementRow *rows, int count) { return restraint::resetRows(rows, count); }

int elementTallyID(ElementTable *t, int id) { return restraint::simpleTallyID(t, id); }

int readElement(const char *path, ElementTable *t, int kind) {
    if (!t || restraint::noTable(path)) return 0;
    restraint::TextTableFile f;
    if (const int status = f.read(path); status != 0) return status;
    restraint::SlotLocs slot;
    getAtomTabLocs(f.vars, f.nVars, "", &slot.resId, &slot.resName, &slot.atomName, &slot.chain, &slot.seg);
    const int locCharge = f.column("CHARGE"), locSigma = f.column("SIGMA"), locMass = f.column("MASS"),
              locEps = f.column("EPSILON"), locRadius = f.column("RADIUS"), locFC = f.column("FC"),
              locS = f.column("S"), locW = f.column("W"), locIndex = f.column("INDEX");
    if (!restraint::allocRows(t, f.nRows, kTag, kTag)) {
        fprintf(stderr, "DYN Error Allocating Element Values.\n");
        elementTabFree(t);
        return 1;
    }
    t->kind = kind;
    // Start values that the first ordinary index replaces. With no rows they stay crossed, so the
    // tally loop below does not run.
    t->firstID = 1000000;
    t->lastID = 0;
    elementNull(t->rows, f.nRows);
    for (int i = 0; i < f.nRows; i++) {
        ElementRow &r = t->rows[i];
        r.readFlag = r.mapped = 1;
        restraint::readSlots(f.vars, f.nVars, f.row(i), &slot, r, &t->chainFlag, &t->segFlag);
        // Without an INDEX column the rows are numbered from 1 in file order.
        r.index = locIndex >= 0 ? static_cast<int>(f.row(i)[locIndex]) : i + 1;
        r.charge = f.value(i, locCharge, 0);
        r.sigma = f.value(i, locSigma, 0);
        r.epsilon = f.value(i, locEps, 0);
        r.radius = f.value(i, locRadius, 0);
        r.mass = f.value(i, locMass, 0);
        // A missing force constant or weight column falls back to 1, whereas missing physical
        // parameters become 0.
        r.fc = f.value(i, locFC, 1);
        r.s = f.value(i, locS, 1);
        r.w = f.value(i, locW, 1);
        if (r.index < t->firstID) t->firstID = r.index;
        if (r.index > t->lastID) t->lastID = r.index;
    }
    // Tallies each number in the range, gaps included, so indexes 1 and 5000 alone cost 5000
    // tallies. The ID list ends up holding the last ID.
    for (int id = t->firstID; id <= t->lastID; id++) {
        const int n = elementTallyID(t, id);
        if (n > t->maxPerID) t->maxPerID = n;
    }
    return 0;
}

int mapElementInfo(PdbMolecule *m, ElementTable *t) {
    if (!m || !t || t->rowCount < 1) return 0;
    int n = 0;
    for (int i = 0; i < t->rowCount; i++) {
        ElementRow &r = t->rows[i];
        const int numbers[1] = {r.res[0]};
        r.mapped = restraint::lookUpSlots(m, t->chainFlag, t->segFlag, r, numbers) ? 1 : 0;
        if (!r.mapped) {
            if (getPDBWarn()) {
                fprintf(stderr, "VANTIX Warning: No Atom Map for Element %d:\n", r.index);
                fprintf(stderr, "   ResID: %4d ResName: %4s AtomName: %4s Seg: %4s Chain: %4s\n", r.res[0],
                        r.resName[0], r.atomName[0], r.seg[0], r.chain[0]);
            }
            continue;
        }
        PdbAtom *a = r.atom[0];
        // Rows are applied in table order, so when two rows name the same atom the later one wins.
        a->epsilon = r.epsilon;
        a->sigma = r.sigma;
        a->fcValue = r.fc;
        a->radius = r.radius;
        a->charge = r.charge;
        a->mass = r.mass;
        n++;
    }
    return n;
}

}  // namespace vl
