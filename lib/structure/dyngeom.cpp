// Geometry queries: distances between atoms (one pair or every selected
// pair) and bond and torsion angles between atoms given by entry.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/cmndargs.h"
#include "structure/vantix.h"

namespace vl {

namespace {

constexpr int metricDist = 9;

const char *orNone(const char *text) { return text && *text ? text : "None"; }

void appendElement(std::string &out, const char *text) {
    if (!out.empty()) out += ' ';
    out += text;
}

int metric(int mode, Tcl_Interp *interp, const DynArgs &args) {
    PdbMolecule *mol = dynGetFirstPDB(args);
    int entry[4] = {0, 0, 0, 0};
    const char *flags[4] = {"-atomI", "-atomJ", "-atomK", "-atomL"};
    for (int i = 0; i < 4; i++) intArgD(args.argc, args.argv, flags[i], &entry[i]);
    if (!mol || mol->atomCount < 1) return TCL_OK;
    const PdbAtom *a[4];
    for (int i = 0; i < 4; i++) a[i] = &mol->atoms[std::clamp(entry[i], 0, mol->atomCount - 1)];
    double value;
    switch (mode) {
    case metricDist: value = pdbDist(a[0], a[1]); break;
    case kindAngle: value = pdbAngle(a[0], a[1], a[2]); break;
    case kindTorsion: value = pdbDihedral(a[0], a[1], a[2], a[3]); break;
    default: return TCL_OK;
    }
    char text[64];
    snprintf(text, sizeof text, "%f", value);
    Tcl_SetResult(interp, text, TCL_VOLATILE);
    return TCL_OK;
}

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

int dynGetMetric(ClientData mode, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    const int m = static_cast<int>(reinterpret_cast<intptr_t>(mode));
    Tcl_ResetResult(interp);
    if (args.has("-help")) return metricUsage(argv[0], m);
    return metric(m, interp, args);
}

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
        for (int j = i + 1; j < mol->atomCount; j++) {
            const PdbAtom &aj = mol->atoms[j];
            if (aj.selection != id) continue;
            const double d = pdbDist(&ai, &aj) * static_cast<double>(scale);
            if (contact && d > contactDist) continue;
            char value[64];
            if (asInt)
                snprintf(value, sizeof value, "%d", static_cast<int>(d));
            else
                snprintf(value, sizeof value, "%f", d);
            if (!verbose) {
                appendElement(out, value);
                continue;
            }
            char element[512];
            snprintf(element, sizeof element, "{%s %d %s %s %s %s  %d %s %s %s %s}", value, ai.resNum, ai.resName,
                     ai.atomName, orNone(ai.seg), orNone(ai.chain), aj.resNum, aj.resName, aj.atomName, orNone(aj.seg),
                     orNone(aj.chain));
            appendElement(out, element);
        }
    }
    Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
    return TCL_OK;
}

}  // namespace vl
