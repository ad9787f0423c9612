// Decomposition of a 2D or 3D spectrum in a buffer into components, each the
// outer product of one vector per axis, and the reverse: a 3D matrix built
// from chosen components. Vectors, matrices and their headers pass as float
// handles; the buffers made here belong to the script (sysFree).
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry decoCmndList[];

}  // namespace vl::shell
