// In-process processing functions: nmrInit sets a processing function up as
// the pipeline processor would on a header buffer of the script's, nmrExec
// runs one or more set-ups on the vectors in their buffers (chaining the
// output of each into the next), nmrFree ends them.
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry nmrCmndList[];

}  // namespace vl::shell
