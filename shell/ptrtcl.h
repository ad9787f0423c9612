// Element access through typed handles: stepping a handle, single values at
// an offset or a matrix index, texts, raw bytes as hexadecimal text, and
// search and replace of a byte string.
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry ptrCmndList[];

}  // namespace vl::shell
