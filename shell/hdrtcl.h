// Header and spectral unit commands: build, repair, test and edit headers
// held in native buffers, and convert between points and spectral units.
#pragma once

#include "core/namelist.h"
#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry hdrCmndList[];

// Dimension names of the header commands, to dimension codes.
extern const KeywordList dimNameList[];

}  // namespace vl::shell
