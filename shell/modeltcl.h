// The modelling commands of the shell: bexilor, principal components of
// matrices held in regions of interest, and plimsa, the assignment optimiser.
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry modelCmndList[];

}  // namespace vl::shell
