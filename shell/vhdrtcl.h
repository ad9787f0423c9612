// Vendor FID headers held in script buffers: the 32-byte file header and the
// 28-byte block header of Varian binary FID files, read as text and set from
// keyword/value pairs. The files store them big-endian.
#pragma once

#include "tcl/tclcmd.h"

namespace vl::shell {

extern const CmndEntry vhdrCmndList[];

}  // namespace vl::shell
