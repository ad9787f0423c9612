// Buffer commands that report on, convert, copy and rearrange whole
// vectors and matrices: a statistics report, outer products, element casts,
// strided block moves, transposes, and a comparison of two coordinate
// matrices by distances to their centroids.
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry vstatCmndList[];

}  // namespace vl::shell
