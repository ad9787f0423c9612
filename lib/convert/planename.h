// Plane-file templates as the tools take them from the command line.
#pragma once

#include <cstddef>

namespace vl {

// Longest file name a tool handles, terminator included.
constexpr size_t PLANE_NAME_SIZE = 1024;

// 0 when a template of one or two fields fills safely (integer conversions
// only, the name within PLANE_NAME_SIZE) and for any other name, which is
// used as it stands; 1 after the format layer's message.
int checkPlaneTemplate(const char *tmpl);

}  // namespace vl
