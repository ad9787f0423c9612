#include "shell/pending.h"

#include "tcl/tclcmd.h"

namespace vl::shell {

// Every core command now has its procedure; families that still lack some
// commands register their own stand-ins (the structure engine's table does).
void registerPendingCoreCommands(Tcl_Interp *) {}

}  // namespace vl::shell
