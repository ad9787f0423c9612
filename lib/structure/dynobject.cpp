// Object commands: atom selection, coordinate copies and stores, one atom
// as a PDB line, names, temperature factors and look-up modes, and the
// size and extent of a molecule.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "structure/dipolar.h"
#include "structure/dynamics.h"
#include "structure/pcs.h"
#include "structure/vantix.h"

namespace vl {

namespace {

// TCL_VOLATILE makes Tcl take its own copy before the call returns, so the caller may pass a local
// string that dies right afterwards. The cast is there because the Tcl call takes a plain char
// pointer; the text is not changed.
void setText(Tcl_Interp *interp, const std::string &out) {
    Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
}

// Null and empty text both become "None", so a blank-separated list of names keeps one word for
// each entry and the words can be matched to entries by position.
const char *orNone(const char *text) { return text && *text ? text : "None"; }

}  // namespace

int dynNoOp(ClientData, Tcl_Interp *interp, int, const char **) {
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int dynSelect(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    PdbSelection sel;
    pdbSelectNull(&sel);
    // The backbone names are put in before the options are read, so they are the default that the
    // argument reader can replace.
    snprintf(sel.atomNames, sizeof sel.atomNames, "CA C N");
    if (args.has("-help")) {
        fprintf(stderr, "%s: Select atoms from a given structure:\n", argv[0]);
        fputs(
            " -src    pdbPtr  Molecule.\n -append         Keep Current Selection.\n"
            " -fixed          Fix Selected Atoms.\n -nofixed        Free Selected Atoms.\n"
            " -list           List Selected Atom Entries.\n",
            stderr);
        getPDBSelectArgs(argc, argv, &sel);
        fputs(
            " 1. Use -append to retain previous selection.\n 2. Use -atom * to select all atom names.\n"
            " 2. Use -res  * to select all residues.\n",
            stderr);
        return TCL_OK;
    }
    PdbMolecule *mol = dynGetFirstPDB(args);
    args.verbLevel();
    getPDBSelectArgs(argc, argv, &sel);
    // The result stays empty and the status is TCL_OK when no molecule was found, so a script has
    // to look at the result to notice it.
    if (!mol) return TCL_OK;
    // The old selection has to go before pdbSelect marks the new atoms; clearing afterwards would
    // wipe the new marks too.
    if (!args.has("-append")) pdbClearSelection(mol);
    const int count = pdbSelect(mol, &sel);
    for (int i = 0; i < mol->atomCount; i++) {
        // Atoms are found by the selection id they carry, not by the outcome of this one call.
        // With -append, atoms that already carried the same id are therefore fixed or freed as
        // well. When both -fixed and -nofixed are given, the second test runs last and the atom
        // ends up free.
        if (mol->atoms[i].selection != sel.id) continue;
        if (args.has("-fixed")) mol->atoms[i].fixed = 1;
        if (args.has("-nofixed")) mol->atoms[i].fixed = 0;
    }
    std::string out;
    // The list holds zero-based positions in the atom array, not PDB serial numbers, which is the
    // numbering -atomEntry uses elsewhere in these commands. -nolist wins over -list, and the
    // result is then the count returned by pdbSelect.
    if (args.has("-list") && !args.has("-nolist")) {
        for (int i = 0; i < mol->atomCount; i++)
            if (mol->atoms[i].selection == sel.id) appendF(out, "%s%d", i == 0 ? "" : " ", i);
    } else {
        appendF(out, "%d", count);
    }
    setText(interp, out);
    return TCL_OK;
}

int dynCopy(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        fprintf(stderr, "%s: Copy contents of one object to another.\n", argv[0]);
        fputs(" -src  pdbPtr  Source.\n -dest pdbPtr  Destination.\n", stderr);
        return TCL_OK;
    }
    PdbMolecule *src = dynGetFirstPDB(args);
    PdbMolecule *dest = dynFind<PdbMolecule>(args.value("-dest"), DynObjType::molecule);
    // The copy refuses (and says why) when either molecule is missing or
    // the two differ in size.
    if (pdbCopy(dest, src)) {
        // The reason goes to stderr and the interpreter result was cleared above, so a script that
        // catches this error gets the code without a message.
        fprintf(stderr, "VANTIX Error copying PDB data.\n");
        return TCL_ERROR;
    }
    return TCL_OK;
}

int dynStore(ClientData modeData, Tcl_Interp *interp, int argc, const char **argv) {
    // One function serves two commands: the mode is an integer carried in the client data pointer,
    // where 1 stores and other values restore.
    const int mode = static_cast<int>(reinterpret_cast<intptr_t>(modeData));
    Tcl_ResetResult(interp);
    // The argument count is tested first, so argv[1] is not read when the command is given alone.
    if (argc < 2 || !strcmp(argv[1], "-help")) {
        fprintf(stderr, "%s the given objects:\n", mode == 1 ? "Store" : "Restore");
        fprintf(stderr, "%s obj1Ptr ...\n", argv[0]);
        return TCL_OK;
    }
    for (int i = 1; i < argc; i++) {
        PdbMolecule *mol = dynFind<PdbMolecule>(argv[i], DynObjType::molecule);
        // A handle that names no molecule is passed over and the remaining ones are still handled;
        // the command reports TCL_OK either way.
        if (!mol) continue;
        if (mode == 1)
            storePDBCoords(mol);
        else
            restorePDBCoords(mol);
    }
    return TCL_OK;
}

int dynGetPDBStr(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        fputs(
            "Create a PDB Text Line for an atom in a PDB:\n -src pdbPtr -atomEntry n\n"
            "Create a synthetic PDB Text Line for an atom:\n"
            " -atomID n -resID n -x x -y y -z z -temp t -occ o -atomName a -resName r\n"
            " -chain c -seg s -loc l -icode i -element e -charge q\n",
            stderr);
        return TCL_OK;
    }
    char line[kPdbAtomStrSize];
    if (args.has("-src")) {
        PdbMolecule *mol = dynGetFirstPDB(args);
        int entry = 0;
        intArgD(argc, argv, "-atomEntry", &entry);
        // The entry is zero-based and defaults to 0, so -src alone gives the first atom. With 100
        // atoms, 0 to 99 are accepted, while 100 or -1 returns an empty result with TCL_OK.
        if (!mol || entry < 0 || entry >= mol->atomCount) return TCL_OK;
        getPDBAtomStr(&mol->atoms[entry], line);
    } else {
        PdbAtom a;
        // The atom is reset before the options are read, because an absent option leaves its field
        // untouched and would otherwise put uninitialised data into the line.
        atomNull(&a);
        intArgD(argc, argv, "-atomID", &a.serial);
        intArgD(argc, argv, "-resID", &a.resNum);
        fltArgD(argc, argv, "-x", &a.x);
        fltArgD(argc, argv, "-y", &a.y);
        fltArgD(argc, argv, "-z", &a.z);
        fltArgD(argc, argv, "-temp", &a.tempFactor);
        fltArgD(argc, argv, "-occ", &a.occupancy);
        // Each row pairs an option with a pointer into the local atom, so the loop below fills the
        // fields in place. The table must stay after the declaration of the atom.
        const struct {
            const char *flag;
            char *field;
        } names[] = {{"-atomName", a.atomName}, {"-resName", a.resName},  {"-chain", a.chain},
                     {"-seg", a.seg},           {"-loc", a.altLoc},       {"-icode", a.iCode},
                     {"-element", a.element},   {"-charge", a.chargeText}};
        for (const auto &n : names)
            if (const char *v = args.value(n.flag)) pdbStrCpy(n.field, v);
        getPDBAtomStr(&a, line);
    }
    // The line lives on the stack, so Tcl has to copy it, hence TCL_VOLATILE.
    Tcl_SetResult(interp, line, TCL_VOLATILE);
    return TCL_OK;
}

namespace {

// The alignment tensor of a coupling table, changed by the tensor options.
int dynSetTensor(Tcl_Interp *interp, const DynArgs &args) {
    if (args.has("-help")) {
        fprintf(stderr, "%s: Set Tensor Reference Info:\n", args.name());
        getDTensorParams(args.argc, args.argv, nullptr);
        return TCL_OK;
    }
    int n = 1;
    intArgD(args.argc, args.argv, "-tensor", &n);
    // A centre's tensor when "-pcs" names a table with a centre n, else the
    // coupling table's; a handle that names no table does nothing.
    ShiftTable *pcs = dynFind<ShiftTable>(args.value("-pcs"), DynObjType::shiftTable);
    DcTable *t = dynFind<DcTable>(args.value("-dc"), DynObjType::dcTable);
    // The centre's tensor is tried first and the coupling table's is the fallback, so with both
    // handles valid the coupling table is used when centre n is not found. The number n counts
    // from 1 by default.
    DTensor *tensor = pcsCentreTensor(pcs, n);
    if (!tensor && t) tensor = &t->tensor;
    // A handle that was given but not found cancels the whole change, even if the other one was
    // good: a bad -pcs together with a valid -dc leaves the coupling table's tensor as it was.
    if ((args.has("-pcs") && !pcs) || (args.has("-dc") && !t)) tensor = nullptr;
    if (tensor) getDTensorParams(args.argc, args.argv, tensor);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

int dynSet(ClientData modeData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    // The client data selects the operation. Modes 1, 12, 13 and 16 finish inside the first
    // switch, while 10, 11, 14, 15 and 17 leave it and share the atom selection code below. Other
    // modes do nothing.
    const int mode = static_cast<int>(reinterpret_cast<intptr_t>(modeData));
    Tcl_ResetResult(interp);
    PdbMolecule *mol = dynGetFirstPDB(args);
    switch (mode) {
    case 1: {
        float t = 0;
        fltArgD(argc, argv, "-t", &t);
        dynSetTemperature(mol, t);
        return TCL_OK;
    }
    case 12:
    case 13: {
        // Both setters take just a number and no molecule, so these two modes work without -src.
        // If -ignore and -use are both given, -use is applied last and stays in force.
        int (*setMode)(int) = mode == 12 ? setPDBChainMode : setPDBSegMode;
        if (args.has("-ignore")) setMode(1);
        if (args.has("-use")) setMode(0);
        return TCL_OK;
    }
    case 16: return dynSetTensor(interp, args);
    case 10:
    case 11:
    case 14:
    case 15:
    case 17: break;
    default: return TCL_OK;
    }
    if (!mol) return TCL_OK;
    int entry = -1, id = 0;
    // This flag decides between the two families of setters below: those that change a single
    // entry and those that change the atoms of a selection id.
    const bool oneAtom = intArgD(argc, argv, "-atomEntry", &entry) != 0;
    if (!intArgD(argc, argv, "-id", &id)) {
        // Without -id the molecule's selection is reset to 0 and the same 0 is handed to the
        // setters. A selection made earlier is lost here, also when -atomEntry names a single
        // atom.
        pdbSetSelection(mol, 0);
        id = 0;
    }
    if (mode == 17) {
        float t = 0;
        fltArgD(argc, argv, "-t", &t);
        if (oneAtom)
            pdbSetThisTempFactor(mol, entry, t);
        else
            pdbSetTempFactor(mol, id, t);
        return TCL_OK;
    }
    const char *flag = mode == 10 ? "-chain" : mode == 11 ? "-seg" : mode == 14 ? "-atomName" : "-resName";
    char name[1024] = "";
    // An absent flag is accepted and sets an empty name; a flag whose value cannot be read stops
    // the command before anything is renamed.
    if (flagLoc(argc, argv, flag) && !strArgD(argc, argv, flag, name)) return TCL_ERROR;
    if (oneAtom && (entry < 0 || entry >= mol->atomCount)) return TCL_OK;
    switch (mode) {
    case 10: oneAtom ? pdbSetThisChain(mol, name, entry) : pdbSetChain(mol, name, id); break;
    case 11: oneAtom ? pdbSetThisSeg(mol, name, entry) : pdbSetSeg(mol, name, id); break;
    case 14: oneAtom ? pdbSetThisAtomName(mol, name, entry) : pdbSetAtomName(mol, name, id); break;
    default: oneAtom ? pdbSetThisResName(mol, name, entry) : pdbSetResName(mol, name, id); break;
    }
    return TCL_OK;
}

int dynGetInfo(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        fprintf(stderr, "%s: Get info from a VANTIX PDB or table:\n", argv[0]);
        fputs(
            " -src pdbPtr -id id -all -chain c -seg s -r1 r1 -rN rN -res r -model\n"
            " -limits -extent -mass -radGyr -atomName -resName -chainName -segName\n",
            stderr);
        return TCL_OK;
    }
    // The order is the priority: the first entry found among the arguments wins, wherever it
    // stands on the command line. With both -mass and -limits, the mass is reported, since -limits
    // comes later here.
    const char *modes[] = {"-radGyr", "-mass",    "-extent",    "-pcs",     "-dc",
                           "-limits", "-segName", "-chainName", "-resName", "-atomName"};
    const char *mode = "-limits";
    for (const char *m : modes)
        if (args.has(m)) {
            mode = m;
            break;
        }
    PdbMolecule *mol = dynGetFirstPDB(args);
    // The table modes are dispatched before the molecule test, so they can run when no molecule
    // was given.
    if (!strcmp(mode, "-dc")) return dynGetInfoDC(interp, args, mol);
    if (!strcmp(mode, "-pcs")) return dynGetInfoPCS(interp, args);
    if (!mol) return TCL_OK;
    int id = 1;
    intArgD(argc, argv, "-id", &id);
    if (args.has("-all")) {
        // This overwrites the molecule's selection, and the id becomes 1 whatever -id said.
        pdbSetSelection(mol, 1);
        id = 1;
    }
    char chain[1024], seg[1024];
    snprintf(chain, sizeof chain, "%s", mol->defChain);
    snprintf(seg, sizeof seg, "%s", mol->defSeg);
    // The watch must exist before the two string options are read, so that a refusal during either
    // of them is noticed.
    const ArgRefusalWatch refusals;
    // The single bar is deliberate: with a short-circuiting "or", a -chain argument would keep
    // -seg from being read.
    const bool namedPart = strArgD(argc, argv, "-chain", chain) | strArgD(argc, argv, "-seg", seg);
    if (refusals.refused()) return TCL_ERROR;
    fixChainName(chain);
    fixSegName(seg);
    int r1 = mol->firstRes, rN = mol->lastRes;
    intArgD(argc, argv, "-r1", &r1);
    intArgD(argc, argv, "-rN", &rN);
    // -res comes after -r1 and -rN and overrides both, giving a range of one residue; "-r1 3 -rN 9
    // -res 5" looks at residue 5.
    if (intArgD(argc, argv, "-res", &r1)) rN = r1;
    if (r1 > rN) std::swap(r1, rN);
    const bool model = args.has("-model") && !args.has("-nomodel");
    std::string out;
    if (!strcmp(mode, "-radGyr")) {
        float rg = 0;
        const int n = getPDBRadGyr(mol, &rg, id);
        appendF(out, "%f %d", rg, n);
    } else if (!strcmp(mode, "-mass")) {
        float mass = 0;
        const int n = getPDBMass(mol, &mass, id);
        appendF(out, "%f %d", mass, n);
    } else if (!strcmp(mode, "-extent")) {
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0, cx = 0, cy = 0, cz = 0;
        const int n = getPDBExtent(mol, &x0, &x1, &y0, &y1, &z0, &z1, id);
        getPDBCenter(mol, &cx, &cy, &cz, id);
        // Six limits, three centre coordinates and the atom count make ten words.
        appendF(out, "%f %f %f %f %f %f %f %f %f %d", x0, x1, y0, y1, z0, z1, cx, cy, cz, n);
    } else if (!strcmp(mode, "-limits")) {
        // A named chain or segment gives four numbers, and an empty result when it is not found;
        // the whole molecule gives six. -model adds one more at the end in both cases.
        if (namedPart) {
            const PdbSegment *s = findSeg(mol, seg, chain);
            if (s) {
                appendF(out, "%d %d %d %d", s->firstRes, s->lastRes, s->atomCount, s->resCount);
                if (model) appendF(out, " %d", mol->modelCount);
            }
        } else {
            appendF(out, "%d %d %d %d %d %d", mol->firstRes, mol->lastRes, mol->atomCount, mol->resCount,
                    mol->chainCount, mol->segCount);
            if (model) appendF(out, " %d", mol->modelCount);
        }
    } else if (!strcmp(mode, "-segName") || !strcmp(mode, "-chainName")) {
        const bool segs = !strcmp(mode, "-segName");
        const int n = segs ? mol->segCount : mol->chainCount;
        for (int i = 0; i < n; i++)
            appendF(out, "%s%s", out.empty() ? "" : " ", orNone(segs ? mol->segs[i].seg : mol->chains[i].chain));
    } else if (!strcmp(mode, "-resName")) {
        // A residue that is not found gives "None", so the range 5 to 8 yields four words whatever
        // is missing.
        for (int r = r1; r <= rN; r++)
            appendF(out, "%s%s", out.empty() ? "" : " ", orNone(findResName(mol, r, chain, seg)));
    } else {
        for (int r = r1; r <= rN; r++) {
            const PdbResidue *res = findRes(mol, r, chain, seg);
            std::string names;
            for (int k = 0; res && k < res->atomCount; k++)
                appendF(names, "%s%s", names.empty() ? "" : " ", res->atoms[k]->atomName);
            // One residue gives a flat list of atom names. A range gives one braced group per
            // residue, such as "{N CA C} {N CA}", and a missing residue leaves an empty "{}" so
            // that the positions still match the residue numbers.
            if (r1 == rN)
                out = names;
            else
                appendF(out, "%s{%s}", out.empty() ? "" : " ", names.c_str());
        }
    }
    setText(interp, out);
    return TCL_OK;
}

}  // namespace vl
