// Geometry queries: distances between atoms (one pair or every selected
// pair) and bond and torsion angles between atoms given by entry.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "structure/vantix.h"

namespace vl {

namespace {

// Shares one mode number space with kindAngle and kindTorsion, so it has to differ from both.
constexpr int metricDist = 9;

// Keeps a word in place for a null or empty name, so that the results can be read as lists with
// fixed positions.
const char *orNone(const char *text) { return text && *text ? text : "None"; }

// Adds a separating space only when something is already there, so the result never starts with a
// blank.
void appendElement(std::string &out, const char *text) {
    if (!out.empty()) out += ' ';
    out += text;
}

// Measures between atoms given by index. Four entries are read whatever the mode, and those the
// mode has no use for are ignored. An entry that is not given stays 0, the first atom.
int metric(int mode, Tcl_Interp *interp, const DynArgs &args) {
    PdbMolecule *mol = dynGetFirstPDB(args);
    int entry[4] = {0, 0, 0, 0};
    const char *flags[4] = {"-atomI", "-atomJ", "-atomK", "-atomL"};
    for (int i = 0; i < 4; i++) intArgD(args.argc, args.argv, flags[i], &entry[i]);
    // Also protects the clamp below, whose upper bound would be -1 for an empty molecule.
    if (!mol || mol->atomCount < 1) return TCL_OK;
    const PdbAtom *a[4];
    // An entry outside the molecule is moved to the nearest end: with 100 atoms, 500 becomes 99
    // and -3 becomes 0. The query therefore answers for another atom instead of failing.
    for (int i = 0; i < 4; i++) a[i] = &mol->atoms[std::clamp(entry[i], 0, mol->atomCount - 1)];
    double value;
    switch (mode) {
    case metricDist: value = pdbDist(a[0], a[1]); break;
    case kindAngle: value = pdbAngle(a[0], a[1], a[2]); break;
    case kindTorsion: value = pdbDihedral(a[0], a[1], a[2], a[3]); break;
    // An unknown mode leaves the result empty and is not an error.
    default: return TCL_OK;
    }
    char text[64];
    snprintf(text, sizeof text, "%f", value);
    Tcl_SetResult(interp, text, TCL_VOLATILE);
    return TCL_OK;
}

// The text is used as a printf format, so each title must contain exactly one %s for the command
// name.
const char *metricTitle(int mode) {
    switch (mode) {
    case metricDist: return "%s: Get Distance Between Atoms:\n";
    case kindAngle: return "%s: Get Angle Between Atoms:\n";
    default: return "%s: Get Torsion Angle Between Atoms:\n";
    }
}

int metricUsage(const char *name, int mode) {
    fprintf(stderr, metricTitle(mode), name);
    fputs(" -src   pdbPtr   Molecule.\n -atomI entry    First Atom Entry.\n -atomJ entry    Second Atom Entry.\n",
          stderr);
    if (mode != metricDist) fputs(" -atomK entry    Third Atom Entry.\n", stderr);
    if (mode == kindTorsion) fputs(" -atomL entry    Fourth Atom Entry.\n", stderr);
    return TCL_OK;
}

}  // namespace

// The registered mode decides which quantity is measured. The result is reset first, so an early
// return leaves it empty and not filled by an earlier command.
int dynGetMetric(ClientData mode, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    const int m = static_cast<int>(reinterpret_cast<intptr_t>(mode));
    Tcl_ResetResult(interp);
    if (args.has("-help")) return metricUsage(argv[0], m);
    return metric(m, interp, args);
}

// Two uses in one command: a single distance by entry, or a list over all pairs of atoms that
// carry the selection number.
int dynGetDist(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        fprintf(stderr, "%s: Get Distance Info for Selected Atoms.\n", argv[0]);
        fputs(
            " -src     pdbPtr  Molecule.\n"
            " -atomI   entry   Pair Mode: First Atom Entry.\n"
            " -atomJ   entry   Pair Mode: Second Atom Entry.\n"
            " -id      selID   Selection ID [1].\n"
            " -scale   factor  Distance Scale [1.0].\n"
            " -int             Report Integer Distances.\n"
            " -contact         Report Only Contacts.\n"
            " -dist    dMax    Contact Distance [1.5].\n"
            " -verb            Report Atom Names.\n",
            stderr);
        return TCL_OK;
    }
    // Either flag alone switches to pair mode, with the other atom at entry 0. The scale, integer
    // and contact options play no part there.
    if (args.has("-atomI") || args.has("-atomJ")) return metric(metricDist, interp, args);

    PdbMolecule *mol = dynGetFirstPDB(args);
    int id = 1;
    float scale = 1.0f, contactDist = 1.5f;
    intArgD(argc, argv, "-id", &id);
    fltArgD(argc, argv, "-scale", &scale);
    fltArgD(argc, argv, "-dist", &contactDist);
    const bool asInt = args.has("-int");
    const bool contact = args.has("-contact");
    const bool verbose = args.verbLevel() > 0;
    std::string out;
    for (int i = 0; mol && i < mol->atomCount; i++) {
        const PdbAtom &ai = mol->atoms[i];
        if (ai.selection != id) continue;
        // Starting after i visits each pair once and never an atom with itself, so n selected
        // atoms give n(n-1)/2 distances: 4 give 6. The output order follows the atom order.
        for (int j = i + 1; j < mol->atomCount; j++) {
            const PdbAtom &aj = mol->atoms[j];
            if (aj.selection != id) continue;
            // The scale is applied before the contact test, so -dist is in scaled units: with
            // -scale 10 a distance of 0.5 counts as 5 and fails the default limit of 1.5.
            const double d = pdbDist(&ai, &aj) * static_cast<double>(scale);
            if (contact && d > contactDist) continue;
            char value[64];
            // The cast cuts the fraction off instead of rounding, so 3.9 is reported as 3.
            if (asInt)
                snprintf(value, sizeof value, "%d", static_cast<int>(d));
            else
                snprintf(value, sizeof value, "%f", d);
            if (!verbose) {
                appendElement(out, value);
                continue;
            }
            char element[512];
            // The braces make each pair one element of a Tcl list. Within it the segment comes
            // before the chain, the reverse of the order dynGetCoord uses.
            snprintf(element, sizeof element, "{%s %d %s %s %s %s  %d %s %s %s %s}", value, ai.resNum, ai.resName,
                     ai.atomName, orNone(ai.seg), orNone(ai.chain), aj.resNum, aj.resName, aj.atomName, orNone(aj.seg),
                     orNone(aj.chain));
            appendElement(out, element);
        }
    }
    Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
    return TCL_OK;
}

namespace {

// The numbers of a list word ("-res", "-phi" ...), token by token.
std::vector<double> listValues(const DynArgs &args, const char *flag) {
    std::vector<double> out;
    const char *word = args.value(flag);
    if (!word) return out;
    const char *p = word;
    char *end = nullptr;
    // strtod skips leading blanks and sets end behind the number. When it converts nothing, end
    // equals p and the loop must stop or it would never advance. Reading ends at the first word
    // that is not a number, so "10 11 x 12" gives 10 and 11.
    while (*p) {
        const double v = strtod(p, &end);
        if (end == p) break;
        out.push_back(v);
        p = end;
    }
    return out;
}

// The residue numbers of "-res" (a fraction is cut off); false after a
// message when one is a number that no int holds (beyond the range,
// infinite, nan).
bool residueList(const DynArgs &args, std::vector<int> &out) {
    for (double r : listValues(args, "-res")) {
        // The limits are one beyond the int range because the cast drops the fraction:
        // 2147483647.9 still fits, 2147483648 does not. The test is written as a negated "inside"
        // so that nan, for which every comparison is false, is refused too.
        if (!(r > INT_MIN - 1.0 && r < INT_MAX + 1.0)) {
            fprintf(stderr, "VANTIX(%s) Error: residue number %g is beyond the range of an int.\n", args.name(), r);
            return false;
        }
        out.push_back(static_cast<int>(r));
    }
    return true;
}

// Chain and segment of a residue query: the molecule's defaults unless given.
struct ChainSeg {
    char chain[1024];
    char seg[1024];
    bool refused;  // a name too long to hold: the command must fail
};

// Fills in the molecule's defaults first and lets the options overwrite them. The molecule must
// not be null, and the caller has to test refused before using the names.
ChainSeg chainSeg(const DynArgs &args, const PdbMolecule *m) {
    ChainSeg cs;
    snprintf(cs.chain, sizeof cs.chain, "%s", m->defChain);
    snprintf(cs.seg, sizeof cs.seg, "%s", m->defSeg);
    // Has to exist before the two option reads and be asked straight after them.
    const ArgRefusalWatch refusals;
    strArgD(args.argc, args.argv, "-chain", cs.chain);
    strArgD(args.argc, args.argv, "-seg", cs.seg);
    cs.refused = refusals.refused();
    fixChainName(cs.chain);
    fixSegName(cs.seg);
    return cs;
}

// Brings an angle into -180 to 180 by whole turns: 190 becomes -170. Both ends are allowed, so 180
// and -180 stay as they are.
double wrap180(double a) {
    while (a > 180) a -= 360;
    while (a < -180) a += 360;
    return a;
}

double roundTo(double a, double r) { return r != 0 ? std::trunc(a / r) * r : a; }

// Rounded values are written without decimals, others with three. The blank goes in front only if
// the text has content already.
void appendNumber(std::string &out, double v, bool rounded) {
    char text[64];
    snprintf(text, sizeof text, rounded ? "%s%.0f" : "%s%.3f", out.empty() ? "" : " ", v);
    out += text;
}

// TCL_VOLATILE makes Tcl take its own copy, so the caller's string may go out of scope; the cast
// only satisfies the older non-const signature.
void setResultText(Tcl_Interp *interp, const std::string &out) {
    Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
}

// Common help for the residue commands; title is a printf format with one %s for the name, and
// callers append their own options afterwards.
int residueUsage(const char *name, const char *title) {
    fprintf(stderr, title, name);
    fputs(
        " -src    pdbPtr  Molecule.\n"
        " -res    {list}  Residue Numbers.\n"
        " -chain  cName   Chain Name.\n"
        " -seg    sName   Segment Name.\n"
        " -round  rVal    Round Values [0].\n",
        stderr);
    return TCL_OK;
}

}  // namespace

// Bit 1 of the mode asks for phi and bit 2 for psi. With both set the result alternates phi and
// psi for each residue, in the order of the -res list.
int dynGetPhiPsi(ClientData mode, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    const int m = static_cast<int>(reinterpret_cast<intptr_t>(mode));
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        residueUsage(argv[0], "%s: Get Phi/Psi Angles.\n");
        fputs(
            " Phi(i): C(i-1) N(i)  CA(i) C(i)\n Psi(i): N(i)   CA(i) C(i)  N(i+1)\n"
            " Return values adjusted to range -180 to 180.\n",
            stderr);
        return TCL_OK;
    }
    PdbMolecule *mol = dynGetFirstPDB(args);
    if (!mol) return TCL_OK;
    const ChainSeg cs = chainSeg(args, mol);
    if (cs.refused) return TCL_ERROR;
    std::vector<int> residues;
    if (!residueList(args, residues)) return TCL_ERROR;
    float rVal = 0;
    fltArgD(argc, argv, "-round", &rVal);
    std::string out;
    for (int r : residues) {
        float phi = 0, psi = 0;
        const int found = getPDBPhiPsi(mol, r, cs.chain, cs.seg, &phi, &psi);
        double p = roundTo(wrap180(phi), rVal), q = roundTo(wrap180(psi), rVal);
        // The bits of found tell which angle exists; the first residue of a chain, for example,
        // has no preceding C for its phi. The marker 9999 is put in after wrapping, which would
        // otherwise turn it into -81, and it keeps every residue at its place in the list.
        if (!(found & 1)) p = 9999;
        if (!(found & 2)) q = 9999;
        if (m & 1) appendNumber(out, p, rVal != 0);
        if (m & 2) appendNumber(out, q, rVal != 0);
    }
    setResultText(interp, out);
    return TCL_OK;
}

// Sets angles from three parallel lists, the n-th phi and psi going to the n-th residue. The
// changes are made in list order on the same molecule.
int dynSetPhiPsi(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        residueUsage(argv[0], "%s: Set Phi/Psi Angles.\n");
        fputs(" -phi    {list}  Phi Values.\n -psi    {list}  Psi Values.\n -nostore        Do Not Store Coords.\n",
              stderr);
        return TCL_OK;
    }
    PdbMolecule *mol = dynGetFirstPDB(args);
    if (!mol) return TCL_OK;
    const ChainSeg cs = chainSeg(args, mol);
    if (cs.refused) return TCL_ERROR;
    std::vector<int> res;
    if (!residueList(args, res)) return TCL_ERROR;
    const auto phi = listValues(args, "-phi"), psi = listValues(args, "-psi");
    args.has("-store");
    // Checked before the first angle is touched, so lists of different length leave the structure
    // unchanged. Three empty lists pass and set nothing.
    if (res.size() != phi.size() || res.size() != psi.size()) {
        fprintf(stderr, "VANTIX(%s) Error: residue, phi and psi lists differ in length.\n", argv[0]);
        return TCL_ERROR;
    }
    for (size_t i = 0; i < res.size(); i++) setPDBPhiPsi(mol, res[i], cs.chain, cs.seg, phi[i], psi[i]);
    // Stored once after the last residue, not inside the loop, so the stored coordinates hold all
    // the changes together.
    if (!args.has("-nostore")) storePDBCoords(mol);
    return TCL_OK;
}

namespace {

// Shared body of the alpha, kappa and omega queries. They differ in the help title, in the
// function that computes the angle and in whether the value is wrapped to -180 to 180. That
// function must return nonzero when it found the atoms and set the value.
int singleAngle(Tcl_Interp *interp, const DynArgs &args, const char *title,
                int (*get)(PdbMolecule *, int, const char *, const char *, float *), bool wrap) {
    Tcl_ResetResult(interp);
    if (args.has("-help")) return residueUsage(args.name(), title);
    PdbMolecule *mol = dynGetFirstPDB(args);
    if (!mol) return TCL_OK;
    const ChainSeg cs = chainSeg(args, mol);
    if (cs.refused) return TCL_ERROR;
    std::vector<int> residues;
    if (!residueList(args, residues)) return TCL_ERROR;
    float rVal = 0;
    fltArgD(args.argc, args.argv, "-round", &rVal);
    std::string out;
    for (int r : residues) {
        float value = 0;
        // Starts as the marker for no angle and is replaced only on success, so neither wrapping
        // nor rounding touches the marker.
        double v = 9999;
        if (get(mol, r, cs.chain, cs.seg, &value)) v = roundTo(wrap ? wrap180(value) : value, rVal);
        appendNumber(out, v, rVal != 0);
    }
    setResultText(interp, out);
    return TCL_OK;
}

}  // namespace

int dynGetAlpha(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    // Alpha and kappa are passed on without wrapping, in whatever range the library function
    // gives; omega asks for it.
    return singleAngle(interp, DynArgs{argc, argv}, "%s: Get Virtual CA Torsion.\n", getPDBAlpha, false);
}

int dynGetKappa(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    return singleAngle(interp, DynArgs{argc, argv}, "%s: Get Virtual CA Bend.\n", getPDBKappa, false);
}

int dynGetOmega(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    return singleAngle(interp, DynArgs{argc, argv}, "%s: Get Omega Angles.\n", getPDBOmega, true);
}

// Works like dynSetPhiPsi with a single value list: the lengths are compared first, then the
// angles are set in order, then the coordinates are stored once unless -nostore is given.
int dynSetOmega(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        residueUsage(argv[0], "%s: Set Omega Angles.\n");
        fputs(" -omega  {list}  Omega Values.\n -nostore        Do Not Store Coords.\n", stderr);
        return TCL_OK;
    }
    PdbMolecule *mol = dynGetFirstPDB(args);
    if (!mol) return TCL_OK;
    const ChainSeg cs = chainSeg(args, mol);
    if (cs.refused) return TCL_ERROR;
    std::vector<int> res;
    if (!residueList(args, res)) return TCL_ERROR;
    const auto omega = listValues(args, "-omega");
    args.has("-store");
    if (res.size() != omega.size()) {
        fprintf(stderr, "VANTIX(%s) Error: residue and omega lists differ in length.\n", argv[0]);
        return TCL_ERROR;
    }
    for (size_t i = 0; i < res.size(); i++) setPDBOmega(mol, res[i], cs.chain, cs.seg, omega[i]);
    if (!args.has("-nostore")) storePDBCoords(mol);
    return TCL_OK;
}

// Returns a flat list that grows with the verbosity level, each level adding its fields after
// those of the lower ones. Model, record type and dynamics values follow when asked for. Scripts
// pick fields by position, so new ones belong at the end.
int dynGetCoord(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        fprintf(stderr, "%s: Get Coords, etc for the given atom.\n", argv[0]);
        fputs(
            " -src pdbPtr -atomEntry n -verb level -model -rec -dyn\n"
            " Level 0: x y z selectID\n"
            " Level 1: resID resName atomName chain seg atomID\n"
            " Level 2: tempFactor charge occupancy\n"
            " Level 3: chargeStr\n"
            " Level 4: locID\n"
            " VANTIX:  Fx Fy Fz Vx Vy Vz\n",
            stderr);
        return TCL_OK;
    }
    PdbMolecule *mol = dynGetFirstPDB(args);
    int entry = 0;
    intArgD(argc, argv, "-atomEntry", &entry);
    // Unlike the metric commands, this one does not clamp the entry. An index outside the molecule
    // gives an empty result, so a script can count atoms up until nothing comes back.
    if (!mol || entry < 0 || entry >= mol->atomCount) return TCL_OK;
    const PdbAtom &a = mol->atoms[entry];
    const int level = args.verbLevel();
    char text[1024];
    std::string out;
    snprintf(text, sizeof text, "%f %f %f %d", a.x, a.y, a.z, a.selection);
    out = text;
    if (level >= 1) {
        snprintf(text, sizeof text, " %d %s %s %s %s %d", a.resNum, a.resName, a.atomName, orNone(a.chain),
                 orNone(a.seg), a.serial);
        out += text;
    }
    if (level >= 2) {
        snprintf(text, sizeof text, " %f %f %f", a.tempFactor, a.charge, a.occupancy);
        out += text;
    }
    if (level >= 3) {
        // An empty charge text would leave a gap in the list, so "0" takes its place.
        snprintf(text, sizeof text, " %s", *a.chargeText ? a.chargeText : "0");
        out += text;
    }
    if (level >= 4) {
        const bool blank = !*a.altLoc || !strcmp(a.altLoc, " ");
        snprintf(text, sizeof text, " %s", blank ? " None" : a.altLoc);
        out += text;
    }
    if (args.has("-model") && !args.has("-nomodel")) {
        snprintf(text, sizeof text, " %d", a.model);
        out += text;
    }
    if (args.has("-rec") && !args.has("-norec")) out += a.hetatm ? " HETATM" : " ATOM";
    if (args.has("-dyn") && !args.has("-nodyn")) {
        // The previous values are shown because a dynamics step clears the force at its end, after
        // copying it here. These are the force and velocity used in the last step.
        snprintf(text, sizeof text, " %f %f %f %f %f %f", a.forcePrev[0], a.forcePrev[1], a.forcePrev[2], a.velPrev[0],
                 a.velPrev[1], a.velPrev[2]);
        out += text;
    }
    setResultText(interp, out);
    return TCL_OK;
}

// Writes into the atom in place, changing the fields whose flags are given. It does not call
// storePDBCoords, in contrast to the commands that set angles.
int dynSetCoord(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        fprintf(stderr, "%s: Set Coords, Etc. for the given atom:\n", argv[0]);
        fputs(
            " -src pdbPtr -atomEntry n -atomID id -res resID -sID selID -x x -y y -z z\n"
            " -occ occ -temp temp -charge q -chargeStr text -resName name -atomName name\n"
            " -chainName name -segName name\n",
            stderr);
        return TCL_OK;
    }
    PdbMolecule *mol = dynGetFirstPDB(args);
    int entry = 0;
    intArgD(argc, argv, "-atomEntry", &entry);
    if (!mol || entry < 0 || entry >= mol->atomCount) return TCL_OK;
    PdbAtom &a = mol->atoms[entry];
    intArgD(argc, argv, "-atomID", &a.serial);
    intArgD(argc, argv, "-res", &a.resNum);
    // The selection number can be set by hand here, which is how single atoms can be put into the
    // set that dynGetDist measures with -id.
    intArgD(argc, argv, "-sID", &a.selection);
    fltArgD(argc, argv, "-x", &a.x);
    fltArgD(argc, argv, "-y", &a.y);
    fltArgD(argc, argv, "-z", &a.z);
    fltArgD(argc, argv, "-occ", &a.occupancy);
    fltArgD(argc, argv, "-temp", &a.tempFactor);
    fltArgD(argc, argv, "-charge", &a.charge);
    // Pairs each flag with the character field it fills, so one loop serves all five names. The
    // pointers lead into the atom itself, and pdbStrCpy writes there directly.
    const struct {
        const char *flag;
        char *field;
    } names[] = {{"-chargeStr", a.chargeText},
                 {"-resName", a.resName},
                 {"-atomName", a.atomName},
                 {"-chainName", a.chain},
                 {"-segName", a.seg}};
    for (const auto &n : names)
        if (const char *v = args.value(n.flag)) pdbStrCpy(n.field, v);
    return TCL_OK;
}

namespace {

// The chi numbers whose "-chi%d" flags are present, in increasing order,
// with their values when asked.
std::vector<int> chiFlags(const DynArgs &args, std::vector<float> *values) {
    std::vector<int> numbers;
    for (int k = 1; k <= kPdbChiMax; k++) {
        char flag[16];
        snprintf(flag, sizeof flag, "-chi%d", k);
        if (!args.has(flag)) continue;
        if (values) {
            float v = 0;
            // A flag without a readable number is left out of both vectors. They must stay the
            // same length, since setPDBChi matches them by index. "-chi3 60 -chi1 -65" gives
            // numbers 1, 3 and values -65, 60, whatever the order on the command line.
            if (!fltArgD(args.argc, args.argv, flag, &v)) continue;
            values->push_back(v);
        }
        numbers.push_back(k);
    }
    return numbers;
}

// Adds the table of angle definitions to the common help, because which chi numbers exist depends
// on the residue type.
int chiUsage(const char *name, const char *title) {
    residueUsage(name, title);
    fputs(" -chi1 .. -chi30  Chi Angles.\n -all            All Chi Angles.\n -verb           Report Definitions.\n",
          stderr);
    fputs("Angle Defintions:\n", stderr);
    showPDBChiDef();
    return TCL_OK;
}

}  // namespace

// Reports the chosen chi angles, or all of them, for each residue in the list. With verbosity each
// value is followed by its definition.
int dynGetChi(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) return chiUsage(argv[0], "%s: Get Chi Angles.\n");
    PdbMolecule *mol = dynGetFirstPDB(args);
    if (!mol) return TCL_OK;
    const ChainSeg cs = chainSeg(args, mol);
    if (cs.refused) return TCL_ERROR;
    std::vector<int> residues;
    if (!residueList(args, residues)) return TCL_ERROR;
    float rVal = 0;
    fltArgD(argc, argv, "-round", &rVal);
    const bool verbose = args.verbLevel() > 0;
    const bool all = args.has("-all");
    const std::vector<int> chosen = chiFlags(args, nullptr);
    std::string out;
    // With no angle asked for, the result is empty and the molecule is not searched.
    if (!all && chosen.empty()) {
        setResultText(interp, out);
        return TCL_OK;
    }
    for (int r : residues) {
        float values[kPdbChiMax];
        const ChiDef *defs[kPdbChiMax] = {};
        // A count of -1 asks getPDBChi for all angles. The count is passed by address and read
        // again afterwards, so the loop below follows what the call reports, limited to the array
        // size.
        int count = all ? -1 : static_cast<int>(chosen.size());
        getPDBChi(mol, r, cs.chain, cs.seg, values, defs, chosen.data(), &count);
        for (int k = 0; k < count && k < kPdbChiMax; k++) {
            double v = values[k];
            // Values of 999 and above are markers for a missing angle, not degrees. They skip
            // wrapping and rounding here and are printed with three decimals below, so they stay
            // recognizable.
            if (v < 999) v = roundTo(wrap180(v), rVal);
            appendNumber(out, v, rVal != 0 && v < 999);
            if (!verbose) continue;
            char text[256];
            if (defs[k])
                snprintf(text, sizeof text, " %d %s %s %s %s", defs[k]->chi, defs[k]->atoms[0], defs[k]->atoms[1],
                         defs[k]->atoms[2], defs[k]->atoms[3]);
            else
                snprintf(text, sizeof text, " 0 None None None None");
            out += text;
        }
    }
    setResultText(interp, out);
    return TCL_OK;
}

// Changes the angles of one residue per call, given as a single number, in contrast to the list
// that dynGetChi accepts. The values and chi numbers come from chiFlags as parallel arrays.
int dynSetChi(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) return chiUsage(argv[0], "%s: Set Chi Angles.\n");
    PdbMolecule *mol = dynGetFirstPDB(args);
    if (!mol) return TCL_OK;
    const ChainSeg cs = chainSeg(args, mol);
    if (cs.refused) return TCL_ERROR;
    int res = 0;
    intArgD(argc, argv, "-res", &res);
    std::vector<float> values;
    const std::vector<int> chosen = chiFlags(args, &values);
    args.has("-store");
    setPDBChi(mol, res, cs.chain, cs.seg, values.data(), chosen.data(), static_cast<int>(chosen.size()));
    if (!args.has("-nostore")) storePDBCoords(mol);
    return TCL_OK;
}

int dynGetNAAngles(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) return residueUsage(argv[0], "%s: Get DNA/RNA Torsions.\n");
    PdbMolecule *mol = dynGetFirstPDB(args);
    // The names start as "*" and not as the molecule's defaults, so chainSeg is not used here.
    // This also allows a missing molecule, for which chainSeg could not read any defaults.
    char chain[1024] = "*", seg[1024] = "*";
    const ArgRefusalWatch refusals;
    strArgD(argc, argv, "-chain", chain);
    strArgD(argc, argv, "-seg", seg);
    if (refusals.refused()) return TCL_ERROR;
    fixChainName(chain);
    fixSegName(seg);
    std::vector<int> residues;
    // Without a molecule the residue list stays empty, so the loop does not run and the null
    // pointer is never passed on.
    if (mol && !residueList(args, residues)) return TCL_ERROR;
    std::string out;
    for (int r : residues) {
        float v[12];
        // The twelve outputs are in the order of the labels below, alpha to chi and then v0 to v4;
        // a change to one has to be made to the other. Values are written as they come, without
        // wrapping.
        getPDBNAAngles(mol, r, chain, seg, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                       &v[11]);
        char text[512];
        snprintf(text, sizeof text, " %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f", v[0], v[1], v[2],
                 v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]);
        out += text;
    }
    // The labels are added once at the end, behind the numbers of all residues, so the numbers
    // keep their positions whether or not verbosity is on.
    if (args.verbLevel() > 0) {
        if (!out.empty()) out += ' ';
        out += "alpha beta gamma delta epsilon zeta chi v0 v1 v2 v3 v4";
    }
    setResultText(interp, out);
    return TCL_OK;
}

}  // namespace vl
