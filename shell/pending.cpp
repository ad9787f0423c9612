#include "shell/pending.h"

#include "shell/tclcmd.h"

namespace vl::shell {

namespace {

// Core commands by the family that will supply them.
const char *const structureCmnds[] = {"coordTransform"};

const char *const modelCmnds[] = {"bexilor", "plimsa"};

const char *const dynCmnds[] = {
    "dynInit",          "dynRead",        "dynWrite",       "dynCreate",      "dynGet",       "dynSet",
    "dynCopy",          "dynStore",       "dynRestore",     "dynSelect",      "dynTransform", "dynTranslate",
    "dynRotate",        "dynEuler",       "dynGetInfo",     "dynSetInfo",     "dynGetDist",   "dynGetAngle",
    "dynGetTorsion",    "dynGetPhiPsi",   "dynSetPhiPsi",   "dynGetPhi",      "dynGetPsi",    "dynGetAlpha",
    "dynGetKappa",      "dynGetOmega",    "dynSetOmega",    "dynGetChi",      "dynSetChi",    "dynGetNAAngles",
    "dynGetCoord",      "dynSetCoord",    "dynGetAtomInfo", "dynSetAtomInfo", "dynGetPDBStr", "dynSetTemperature",
    "dynSetTempFactor", "dynSetAtomName", "dynSetResName",  "dynSetChain",    "dynSetSeg",    "dynSetChainMode",
    "dynSetSegMode",    "dynSetTensor",   "dynSearch",      "dynUpdateAC",    "dynEval",      "dynSimulate",
    "dynEnergy",        "dynDynamics",    "dynAlign",       "dynHomology",    "dynRama",      "dynSurface",
    "dynFree",          "dynDestroy",
};

}  // namespace

void registerPendingCoreCommands(Tcl_Interp *interp) {
    registerNotBuilt(interp, structureCmnds);
    registerNotBuilt(interp, modelCmnds);
}

int Tcl_dynAppInit(Tcl_Interp *interp) {
    registerNotBuilt(interp, dynCmnds);
    return TCL_OK;
}

}  // namespace vl::shell
