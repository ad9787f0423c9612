// Coupling-table rows seen and changed from scripts: the rows of a table as
// Tcl list elements (dynGetInfo -dc) and new weights, uncertainties, force
// constants and dipolar constants for the rows whose atom names match
// (dynSetInfo).
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "core/strmatch.h"
#include "structure/dipolar.h"
#include "structure/vantix.h"
#include "tcl/tclcmd.h"

namespace vl {

namespace {

// Stands in for an empty name so that a row keeps its sixteen fields: an empty %s would vanish
// when Tcl splits the element on blanks and shift every later field.
const char *orNone(const char *name) { return *name ? name : "None"; }

// A row's name passes when no name is in force, the row names none, or
// the two agree without regard to case.
bool namePasses(const char *wanted, const char *name) { return !*wanted || !*name || strcasecmp(wanted, name) == 0; }

// One end inside r1 to rN is enough, but the chain and segment filters must pass at both ends.
// With a range of 10 to 20, a row joining 5 and 12 passes, while one joining 5 and 25 fails
// although it spans the range.
bool rowPasses(const DcRow &r, int r1, int rN, const char *chain, const char *seg) {
    const bool inRange = (r.resI >= r1 && r.resI <= rN) || (r.resJ >= r1 && r.resJ <= rN);
    return inRange && namePasses(chain, r.chainI) && namePasses(chain, r.chainJ) && namePasses(seg, r.segI) &&
           namePasses(seg, r.segJ);
}

bool globMatch(const char *name, const char *pattern) { return strMatch(name, pattern, matchGlob, 0) != 0; }

}  // namespace

// The range and names come from the molecule when one is given; without
// one, the table's own residue range and no chain or segment filter.
int dynGetInfoDC(Tcl_Interp *interp, const DynArgs &args, PdbMolecule *m) {
    const DcTable *t = dynFind<DcTable>(args.value("-dc"), DynObjType::dcTable);
    if (!t) return TCL_OK;
    const int rows = static_cast<int>(t->rows.size());
    // Counts the whole table: the range and name options are not read yet and do not narrow it.
    if (args.has("-brief")) {
        shell::setResultF(interp, "%d", rows);
        return TCL_OK;
    }
    char chain[1024] = "", seg[1024] = "";
    int r1 = t->lowRes, rN = t->highRes;
    if (m) {
        snprintf(chain, sizeof chain, "%s", m->defChain);
        snprintf(seg, sizeof seg, "%s", m->defSeg);
        r1 = m->firstRes;
        rN = m->lastRes;
    }
    const ArgRefusalWatch refusals;
    // The options overwrite what the molecule supplied, so the buffers must be filled first; a
    // refused string ends the command before any row is formatted.
    strArgD(args.argc, args.argv, "-chain", chain);
    strArgD(args.argc, args.argv, "-seg", seg);
    if (refusals.refused()) return TCL_ERROR;
    fixChainName(chain);
    fixSegName(seg);
    intArgD(args.argc, args.argv, "-r1", &r1);
    intArgD(args.argc, args.argv, "-rN", &rN);
    // Read last, so -res overrides both other bounds: -res 15 with -rN 40 gives 15 to 15.
    if (intArgD(args.argc, args.argv, "-res", &r1)) rN = r1;
    // A reversed range such as 40 to 10 would match no row in rowPasses, so the bounds are put in
    // order first.
    if (r1 > rN) std::swap(r1, rN);
    const bool diffOnly = args.has("-dcDiff");
    std::string out;
    for (const DcRow &r : t->rows) {
        if (!rowPasses(r, r1, rN, chain, seg)) continue;
        char element[1024];
        if (diffOnly)
            snprintf(element, sizeof element, "%f", double{r.dObs} - r.d);
        else
            snprintf(element, sizeof element, "{%d %s %s %s %s %d %s %s %s %s %f %f %f %f %f %f}", r.resI, r.resNameI,
                     r.atomNameI, orNone(r.chainI), orNone(r.segI), r.resJ, r.resNameJ, r.atomNameJ, orNone(r.chainJ),
                     orNone(r.segJ), r.dObs, r.d, r.diRead, r.wRead, r.ddRead, r.fc);
        // The blank goes only between elements; when no row passes, out stays empty, which Tcl
        // reads as an empty list.
        if (!out.empty()) out += ' ';
        out += element;
    }
    // TCL_VOLATILE makes Tcl take its own copy, needed because out is destroyed on return.
    Tcl_SetResult(interp, const_cast<char *>(out.c_str()), TCL_VOLATILE);
    return TCL_OK;
}

int dynSetInfo(ClientData, Tcl_Interp *interp, int argc, const char **argv) {
    const DynArgs args{argc, argv};
    Tcl_ResetResult(interp);
    if (args.has("-help")) {
        fprintf(stderr, "%s: Set info in a VANTIX table.\n", argv[0]);
        fputs(
            " -dc dcSrc             Dipolar Coupling Table.\n"
            " -atomNameI pattern    Atom Name I Pattern [*].\n"
            " -atomNameJ pattern    Atom Name J Pattern [*].\n"
            " -di di                New DI (kept fixed).\n"
            " -dd dd                New DD.\n"
            " -fc fc                New FC.\n"
            " -w  w                 New W.\n",
            stderr);
        return TCL_OK;
    }
    DcTable *t = dynFind<DcTable>(args.value("-dc"), DynObjType::dcTable);
    if (!t) return TCL_OK;
    char patternI[1024] = "*", patternJ[1024] = "*";
    const ArgRefusalWatch refusals;
    // Both options fill patternI, and -atomNameI wins as the later read. Given -atomName HN alone,
    // patternJ stays "*", so rows with HN at either end match.
    strArgD(argc, argv, "-atomName", patternI);
    strArgD(argc, argv, "-atomNameI", patternI);
    strArgD(argc, argv, "-atomNameJ", patternJ);
    if (refusals.refused()) return TCL_ERROR;
    float di = 0, dd = 0, fc = 0, w = 0;
    // Presence is kept apart from the value, so a script can set a weight or constant to 0 while
    // options left out leave their fields alone.
    const bool setDI = fltArgD(argc, argv, "-di", &di), setDD = fltArgD(argc, argv, "-dd", &dd),
               setFC = fltArgD(argc, argv, "-fc", &fc), setW = fltArgD(argc, argv, "-w", &w);
    int count = 0;
    for (DcRow &r : t->rows) {
        // The two patterns may match in either order: N and HN also find a row stored as HN, N.
        const bool match = (globMatch(r.atomNameI, patternI) && globMatch(r.atomNameJ, patternJ)) ||
                           (globMatch(r.atomNameJ, patternI) && globMatch(r.atomNameI, patternJ));
        if (!match) continue;
        if (setW) r.wRead = w;
        if (setDD) r.ddRead = dd;
        if (setFC) r.fc = fc;
        // A new value also sets the row's fixedDI mark; nothing here clears that mark again.
        if (setDI) {
            r.diRead = di;
            r.fixedDI = 1;
        }
        // Counts matching rows even when no new value was given, so a call with patterns alone
        // changes nothing and reports how many rows they select.
        count++;
    }
    shell::setResultF(interp, "%d", count);
    return TCL_OK;
}

}  // namespace vl
