#include "shell/pending.h"

#include "shell/tclcmd.h"

namespace vl::shell {

namespace {

// Core commands by the family that will supply them.
const char *const colourCmnds[] = {"rgb2hsv", "hsv2rgb"};

const char *const structureCmnds[] = {"coordTransform"};

const char *const modelCmnds[] = {"bexilor", "plimsa"};

const char *const roiCmnds[] = {
    "readROI",    "resampleROI",    "setROIKey",    "writeROI",     "writeImage",  "pkFindROI",
    "drawROI",    "drawROIScatter", "plotROI",      "freeROI",      "freeCell",    "newScreen",
    "getScreen",  "putScreen",      "drawSettings", "plotSettings", "drawText",    "drawLine",
    "drawBox",    "drawCross",      "drawXMark",    "drawRec",      "drawCircle",  "drawDiamond",
    "defineCell", "setCellKey",     "plotOpen",     "plotWrite",    "plotClose",   "plotSend",
    "spec2pix",   "pix2spec",       "getROIInfo",   "getROICenter", "getCellInfo", "getROIPixelBounds",
};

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
    registerNotBuilt(interp, colourCmnds);
    registerNotBuilt(interp, structureCmnds);
    registerNotBuilt(interp, modelCmnds);
}

int Tcl_roiAppInit(Tcl_Interp *interp) {
    registerNotBuilt(interp, roiCmnds);
    return TCL_OK;
}

int Tcl_dynAppInit(Tcl_Interp *interp) {
    registerNotBuilt(interp, dynCmnds);
    return TCL_OK;
}

void initROI(int) {}

}  // namespace vl::shell
