// The modelling commands of the shell: plimsa, the assignment optimiser.
#pragma once

#include "shell/tclcmd.h"

namespace vl::shell {

extern const CmndEntry modelCmndList[];

}  // namespace vl::shell
