/*
 * Prepares the shell's interpreter and decides how the shell ends. Tcl_nmrAppInit registers the
 * command tables, publishes errno, element sizes and header names as global Tcl variables, and
 * installs two hooks in the pipeline driver. One hook, shutDownNMR, consults the count that
 * ModuleCall objects keep: with a call open it returns the status, otherwise it ends the process.
 */
#include "shell/nmrtcl.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "format/fdatap.h"
#include "graphics/rgbhsv.h"
#include "pipeline/nmraux.h"
#include "shell/bintcl.h"
#include "shell/decotcl.h"
#include "shell/hdrtcl.h"
#include "shell/imgtcl.h"
#include "shell/lsqtcl.h"
#include "shell/modeltcl.h"
#include "shell/proctcl.h"
#include "shell/ptrtcl.h"
#include "shell/resamptcl.h"
#include "shell/systcl.h"
#include "shell/utiltcl.h"
#include "shell/vectcl.h"
#include "shell/vhdrtcl.h"
#include "shell/vstattcl.h"
#include "shell/xytcl.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

namespace {

constexpr int kNamedConstants = 29;

// The interpreter that the shutdown callback ends with the process, and the
// depth of module calls in progress. Process-wide: one interpreter, one
// thread.
Tcl_Interp *shellInterp = nullptr;
int moduleCalls = 0;

// Results of processing functions stay in the DataInfo buffers, where the
// processing commands hand them to scripts.
int shellPutSlice(DataInfo *) { return 0; }

void setGlobal(Tcl_Interp *interp, const char *name, const char *element, const char *value) {
    Tcl_SetVar2(interp, name, element, value, TCL_GLOBAL_ONLY);
}

void setTypeSizes(Tcl_Interp *interp) {
    for (const KeywordList *row = ptrNameList; row->name; row++) {
        char text[16];
        snprintf(text, sizeof text, "%d", ptrTypeSize(static_cast<int>(row->value)));
        setGlobal(interp, "sizeof", row->name, text);
    }
}

void setHeaderNames(Tcl_Interp *interp) {
    char text[32];
    for (const KeywordList *row = fdataLocList; row->name; row++) {
        snprintf(text, sizeof text, "%d", static_cast<int>(row->value));
        setGlobal(interp, row->name, nullptr, text);
    }
    // Stops at the null name or after kNamedConstants rows, whichever comes first.
    for (int i = 0; i < kNamedConstants && fdataValList[i].name; i++) {
        snprintf(text, sizeof text, "%g", static_cast<double>(fdataValList[i].value));
        setGlobal(interp, fdataValList[i].name, nullptr, text);
    }
}

}  // namespace

// A count rather than a flag lets guards nest: with two open, closing the inner one leaves 1, and
// shutDownNMR still returns.
ModuleCall::ModuleCall() { moduleCalls++; }
ModuleCall::~ModuleCall() { moduleCalls--; }

int Tcl_nmrAppInit(Tcl_Interp *interp) {
    shellInterp = interp;
    // Cleared so that the errno variable set below reflects only what happens during registration.
    errno = 0;
    for (const CmndEntry *family :
         {sysCmndList, nmrCmndList, hdrCmndList, ptrCmndList, utilCmndList, vhdrCmndList, xyCmndList, decoCmndList,
          lsqCmndList, resampCmndList, imgCmndList, vstatCmndList, binCmndList, quadCmndList, modelCmndList})
        registerCommands(interp, family);
    registerColorCommands(interp);
    registerVecCommands(interp, vfnList);
    registerVecCommands(interp, vfnListMT);

    setErrnoVar(interp, errno);
    setTypeSizes(interp);
    setHeaderNames(interp);

    setPutSlice(shellPutSlice);
    // No record exists yet, so only the callback is handed over; nmrInit passes it again with its
    // own records.
    initNMRAux(0, nullptr, nullptr, nullptr, shutDownNMR);
    return TCL_OK;
}

int shutDownNMR(int status) {
    if (moduleCalls > 0) return status;
    fprintf(stderr, "\nBrannel exiting, status %d\n", status);
    if (shellInterp) {
        // The interpreter goes before Tcl_Exit, which does not return; the plain exit below serves
        // a call made before Tcl_nmrAppInit has stored an interpreter.
        Tcl_DeleteInterp(shellInterp);
        Tcl_Exit(status);
    }
    exit(status);
}

}  // namespace vl::shell
