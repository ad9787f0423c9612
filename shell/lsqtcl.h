// Linear least squares by singular value decomposition: one vector fitted
// by a basis given as Tcl lists or buffers, and a series of vectors fitted
// by one basis, decomposed once, with the coefficients' standard errors.
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry lsqCmndList[];

}  // namespace vl::shell
