#include "shell/pending.h"

#include "shell/tclcmd.h"

namespace vl::shell {

namespace {

// Core commands by the family that will supply them.
const char *const modelCmnds[] = {"bexilor", "plimsa"};

}  // namespace

void registerPendingCoreCommands(Tcl_Interp *interp) { registerNotBuilt(interp, modelCmnds); }

}  // namespace vl::shell
