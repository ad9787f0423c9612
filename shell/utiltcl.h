// Small commands that scripts use around data processing: a noise mask of a
// 3D array, tokens and list elements, chi-square and incomplete-gamma
// probabilities, line-shape volumes, the random generator, the recursion
// limit, and string comparison, glob matching and alignment.
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry utilCmndList[];

}  // namespace vl::shell
