// Command families that this build does not carry yet. Each is registered
// under its own names on a procedure that answers "... not built yet." with
// TCL_ERROR, so that a script that needs one fails clearly. A family that
// lands replaces its list here by its own table or registration.
#pragma once

#include <tcl.h>

namespace vl::shell {

// Rows of the core command table whose procedures come with later families.
void registerPendingCoreCommands(Tcl_Interp *interp);

}  // namespace vl::shell
