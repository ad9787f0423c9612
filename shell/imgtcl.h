// 2D float matrices held in buffers: neighbourhood filters, separable
// windows of cosine-square ramps placed in spectral units (a hole cut into
// the data or a plateau kept), and surfaces built element by element on a
// periodic grid.
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry imgCmndList[];

}  // namespace vl::shell
