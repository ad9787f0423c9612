// The assignment optimiser for Tcl scripts: identifiers are ordered over
// locations from placement values P(id,loc) and join values D(idI,idJ) held
// in Tcl arrays, maximising the placement of the leading positions plus the
// joins of neighbours. The result is the identifiers in the best order and
// the best score.
#pragma once

#include <tcl.h>

namespace vl {

// The command's body: the words of the command, its name first.
int plimsaTcl(ClientData clientData, Tcl_Interp *interp, int argc, const char *const *argv);

}  // namespace vl
