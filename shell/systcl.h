// Raw memory and binary file commands: blocks named by typed handles, and
// reads, writes, seeks and truncation on numbered descriptors.
#pragma once

#include <tcl.h>

#include "shell/tclcmd.h"

namespace vl::shell {

extern const CmndEntry sysCmndList[];

// Stores an error number into the global Tcl variable errno.
void setErrnoVar(Tcl_Interp *interp, int number);

}  // namespace vl::shell
