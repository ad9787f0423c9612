// The ROI command family of the shell: the ROI commands, which all run
// through the dispatcher, and the query commands for ROIs, cells and pixels.
#pragma once

#include <tcl.h>

namespace vl {

int Tcl_roiAppInit(Tcl_Interp *interp);

}  // namespace vl
