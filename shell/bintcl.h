// Image-like float matrices held in buffers: binning in place, numbering of
// connected regions, histograms of pair distances, and discs and balls set
// to a value.
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry binCmndList[];

}  // namespace vl::shell
