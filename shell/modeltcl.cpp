#include "shell/modeltcl.h"

#include "modelling/plimsatcl.h"

namespace vl::shell {

namespace {

// The optimiser's command takes its words unchanged.
int plimsaSol(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    return plimsaTcl(clientData, interp, w.argc(), w.cargv());
}

}  // namespace

const CmndEntry modelCmndList[] = {
    {"plimsa", plimsaSol, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
