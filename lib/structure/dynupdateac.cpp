// The atom-coordinate update: every atom named by an atom-coordinate table
// is put at its target, atoms with a single bond follow their placed
// partner, and every inconsistency is counted.
#include <cstdio>

#include "molecule/ac.h"
#include "molecule/dist.h"
#include "structure/vantix.h"
#include "tcl/tclcmd.h"

namespace vl {

namespace {

// Placement states, kept in each atom's selection value.
enum PlaceState : int { notPlaced = 0, named = 1, placed = 2, carried = 3 };

void identityLine(int res, const char *resName, const char *atomName, const char *seg, const char *chain) {
    fprintf(stderr, "   ResID: %4d ResName: %4s AtomName: %4s Seg: %4s Chain: %4s\n", res, resName, atomName, seg,
            chain);
}

void rowLine(const AcRow &r) { identityLine(r.res[0], r.resName[0], r.atomName[0], r.seg[0], r.chain[0]); }

// Moves the single-bonded partners of a placed atom by its displacement;
// the problems found.
int carryPartners(PdbMolecule *m, int placedIndex, const AcRow &r, const float shift[3]) {
    int problems = 0;
    for (int k = 0; k < m->atomCount; k++) {
        // A bond count of 1 means that the bond to the placed atom is the partner's only one, so
        // it can move along without stretching another bond.
        if (k == placedIndex || !m->bonds[placedIndex][k] || m->bondCount[k] != 1) continue;
        PdbAtom &a = m->atoms[k];
        // An atom with a row of its own gets its own target, whether that row has been handled or
        // is still to come.
        if (a.selection == named || a.selection == placed) continue;
        if (a.selection == carried) {
            problems++;
            fprintf(stderr, "AC Update. AC Single-Bonded Atom Used More Than Once:\n");
            rowLine(r);
            continue;
        }
        a.selection = carried;
        a.x += shift[0];
        a.y += shift[1];
        a.z += shift[2];
    }
    return problems;
}

}  // namespace

int dynUpdateAC(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        fprintf(stderr, "%s -src pdbSrc -ac acSrc -bond bondSrc [-ignore] [-nowarn]\n", argv[0]);
        return TCL_OK;
    }
    AcTable *ac = dynFind<AcTable>(args.value("-ac"), DynObjType::acTable);
    DistTable *bonds = dynFind<DistTable>(args.value("-bond"), DynObjType::distTable);
    PdbMolecule *m = dynGetFirstPDB(args);
    // Silent unless "-verb" is given without "-noverb". This covers just the message for a
    // repeated row; the other reports are printed regardless.
    const bool quiet = args.has("-noverb") || !args.has("-verb");
    if (!m || !ac) {
        fprintf(stderr, "AC Update. Missing PDB or AC Table.\n");
        Tcl_SetResult(interp, const_cast<char *>("0"), TCL_STATIC);
        return TCL_OK;
    }
    args.has("-warn");
    setPDBWarn(!args.has("-nowarn"));
    if (args.has("-ignore") && !args.has("-noignore")) {
        setPDBChainMode(1);
        setPDBSegMode(1);
    }
    if (bonds) mapBondInfo(m, bonds);
    mapACInfo(m, ac, 0, 1);
    // The states replace the molecule's selection values and are still there after the command
    // returns, so a caller must select again afterwards.
    pdbSetSelection(m, notPlaced);
    // Without a bond table and the maps built from it, the named atoms are still placed but no
    // partner follows.
    const bool propagate = bonds && m->bonds && m->bondCount;

    auto atomOf = [](const AcRow &r) { return r.mapped ? r.atom[0] : nullptr; };
    // This pass must finish before any atom moves, so that carryPartners does not carry an atom
    // whose row comes later in the table.
    for (int i = 0; i < ac->rowCount; i++)
        if (PdbAtom *a = atomOf(ac->rows[i])) a->selection = named;
    int problems = 0;
    for (int i = 0; i < ac->rowCount; i++) {
        AcRow &r = ac->rows[i];
        PdbAtom *a = atomOf(r);
        if (!a) {
            problems++;
            continue;
        }
        // The first row to name an atom wins; later ones are counted and leave its position alone.
        if (a->selection == placed) {
            problems++;
            if (!quiet) {
                fprintf(stderr, "AC Update. AC Atom Used More Than Once:\n");
                rowLine(r);
            }
            continue;
        }
        a->selection = placed;
        // Taken before the coordinates are overwritten. An atom going from x 1.0 to 1.5 gives 0.5,
        // and a partner at 2.0 then goes to 2.5.
        const float shift[3] = {r.x - a->x, r.y - a->y, r.z - a->z};
        a->x = r.x;
        a->y = r.y;
        a->z = r.z;
        if (propagate) problems += carryPartners(m, static_cast<int>(a - m->atoms), r, shift);
    }
    for (int k = 0; k < m->atomCount; k++) {
        const PdbAtom &a = m->atoms[k];
        // What is still notPlaced had no mapped row and followed no partner. No atom is left as
        // named by now, since the loop above places it at its first row.
        if (a.selection != notPlaced) continue;
        fprintf(stderr, "AC Update. PDB Atom Never Updated:\n");
        identityLine(a.resNum, a.resName, a.atomName, a.seg, a.chain);
        problems++;
    }
    shell::setResultF(interp, "%d", problems);
    return TCL_OK;
}

}  // namespace vl
