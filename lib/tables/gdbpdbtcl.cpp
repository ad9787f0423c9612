// The PDB commands: coordinates of an atom entry, the distance between two
// and the bond or dihedral angle of three or four; and gdbSpecial, the NOE
// searches over peak tables.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "numeric/geometry.h"
#include "tables/gdbpdb.h"
#include "tables/gdbtcl.h"
#include "tcl/tclcmd.h"

namespace vl {

using shell::CmndEntry;
using shell::Words;

namespace {

// These codes travel as the client data in the table below and come back through shell::modeOf. A
// new code needs its own case in both fitsCount and tcl_gdbPDBInfo: without the first its command
// only prints the usage, without the second it is measured as an angle.
enum PdbInfo : int { PDB_COORDS = 1, PDB_DIST = 2, PDB_ANGLE = 3 };

// clang-format off
const CmndEntry pdbCmndList[] = {
    {"pdbCoords", tcl_gdbPDBInfo, PDB_COORDS},
    {"pdbDist",   tcl_gdbPDBInfo, PDB_DIST},
    {"pdbAngle",  tcl_gdbPDBInfo, PDB_ANGLE},
    {nullptr,     nullptr,        0},
};
// clang-format on

bool fitsCount(int selector, int count) {
    // The count leaves out the command's own name. Its largest accepted value, 4, is also what
    // keeps the coordinate array in tcl_gdbPDBInfo from being overrun.
    switch (selector) {
    case PDB_COORDS: return count == 1;
    case PDB_DIST: return count == 2;
    case PDB_ANGLE: return count == 3 || count == 4;
    default: return false;
    }
}

// A whole-text number for a tolerance.
bool parseTolerance(const char *text, float *value) {
    char *end = nullptr;
    const double v = strtod(text, &end);
    // Text with no number leaves end at the start, and trailing characters leave it short of the
    // terminator, so "abc" and "0.5x" both fail. strtod also accepts "inf" and "nan", which the
    // last test turns away.
    if (end == text || *end != '\0' || !std::isfinite(v)) return false;
    *value = static_cast<float>(v);
    return true;
}

}  // namespace

int Tcl_gdbPDBAppInit(Tcl_Interp *interp) {
    shell::registerCommands(interp, pdbCmndList);
    return TCL_OK;
}

int tcl_gdbPDBInfo(ClientData selector, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const int mode = shell::modeOf(selector);
    Tcl_ResetResult(interp);
    if (!fitsCount(mode, w.count()) || w.isHelp())
        return shell::usage(
            interp, w.name(),
            {"Return XYZ coords of a PDB entry:", " pdbCoords entry", "Return Distance Between Two PDB entries:",
             " pdbDist   entry1 entry2", "Return Angle Formed by Three PDB entries:", " pdbAngle entry1 entry2 entry3",
             "Return Dihedral Angle Formed by Four PDB entries:", " pdbAngle entry1 entry2 entry3 entry4"});
    // One row for each entry. Rows past the argument count stay unset, so c and d may be read only
    // in the branches whose count covers them.
    float xyz[4][3];
    for (int i = 0; i < w.count(); i++) {
        GdbObjNode *r = gdbLiveObject(w.arg(i + 1));
        if (!r) return shell::fail("GDB/PDB Error (dist) bad entry handle.");
        // The kind is tested before the cast below, since a live handle may just as well belong to
        // a table or another object.
        if (r->kind != GDB_ENTRY) return shell::fail("GDB/PDB Error (dist) handle is not an entry.");
        // An entry that lacks a coordinate, or has more than one value for it, ends the command
        // here, so the 0 put in for a missing value is never measured.
        if (gdbPDBGetXYZ(static_cast<GdbEntryNode *>(r->contents), &xyz[i][0], &xyz[i][1], &xyz[i][2]))
            return shell::fail("GDB/PDB Error (dist) bad entry 1 contents.");
    }
    const float *a = xyz[0], *b = xyz[1], *c = xyz[2], *d = xyz[3];
    switch (mode) {
    case PDB_COORDS:
        shell::setResultF(interp, "%.4f %.4f %.4f", static_cast<double>(a[0]), static_cast<double>(a[1]),
                          static_cast<double>(a[2]));
        break;
    case PDB_DIST: {
        double sum = 0.0;
        // The first operand is widened before the subtraction, so the difference is taken in
        // double. Entries at (0, 0, 0) and (3, 4, 0) sum to 25 and print 5.0000.
        for (int k = 0; k < 3; k++) sum += (static_cast<double>(a[k]) - b[k]) * (static_cast<double>(a[k]) - b[k]);
        shell::setResultF(interp, "%.4f", std::sqrt(sum));
        break;
    }
    // PDB_ANGLE alone arrives here, because fitsCount has already refused unknown codes. The
    // number of entries then picks the bond angle or the dihedral.
    default: {
        // In double precision: near a straight line the cosine of a float
        // computation is off by enough to miss 180 in the third decimal.
        double angle = 0.0;
        if (w.count() == 3)
            get3DAngleD(&angle, a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]);
        else
            getDihedralAngleD(&angle, a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2]);
        shell::setResultF(interp, "%.3f", angle);
        break;
    }
    }
    return TCL_OK;
}

int tcl_gdbSpecial(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    Tcl_ResetResult(interp);
    if (w.count() < 1 || w.isHelp())
        return shell::usage(interp, w.name(),
                            {"%s: Special Dedicated Functions.", " %s findSymmetricNOE tabHandle tol1 tol2",
                             " %s findSecondNOE tabHandle"});
    // The count includes the search's name: the name, the table and two tolerances make 4, the
    // name and the table make 2. A known name with the wrong number of arguments is therefore
    // reported as a bad option.
    const bool symmetric = strcmp(w.arg(1), "findSymmetricNOE") == 0 && w.count() == 4;
    const bool second = strcmp(w.arg(1), "findSecondNOE") == 0 && w.count() == 2;
    if (!symmetric && !second) return shell::fail("TCL/GDB Error (special) bad option %s ...", w.arg(1));
    auto *table = gdbtcl::liveAs<GdbTableNode>(w.arg(2), GDB_TABLE);
    if (!table) return shell::fail("TCL/GDB Error (special): object is not a table.");
    // The searches return 0 or 1 and write their own message, so the result only has to be turned
    // into a Tcl code.
    if (second) return findSecondNOE(table) ? TCL_ERROR : TCL_OK;
    float tol1 = 0.0f, tol2 = 0.0f;
    if (!parseTolerance(w.arg(3), &tol1) || !parseTolerance(w.arg(4), &tol2))
        return shell::fail("TCL/GDB Error (special) bad tolerance %s %s.", w.arg(3), w.arg(4));
    return findSymmetricNOE(table, tol1, tol2) ? TCL_ERROR : TCL_OK;
}

}  // namespace vl
