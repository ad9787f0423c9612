// X/Y model fitting from Tcl: zenquil runs the Monte Carlo fitting driver
// with the shell's model hooks, which evaluate a Tcl procedure as the model
// and talk to it through global Tcl variables.
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry xyCmndList[];

}  // namespace vl::shell
