// Raw memory and binary file commands: blocks named by typed handles, and
// reads, writes, seeks and truncation on numbered descriptors.
#pragma once

#include <tcl.h>

#include <cstdint>

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry sysCmndList[];

// Hands a tallied block to the script: sysFree accepts it from now on and
// releases its bytes under its tally label.
void adoptScriptBlock(void *block, int64_t bytes, const char *tag);

// Stores an error number into the global Tcl variable errno.
void setErrnoVar(Tcl_Interp *interp, int number);

}  // namespace vl::shell
