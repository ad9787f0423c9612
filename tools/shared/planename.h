// Plane-file names: filling a plane-file template with plane numbers.
#pragma once

#include <cstddef>

namespace vl {

// Longest file name a tool handles, terminator included.
constexpr size_t PLANE_NAME_SIZE = 1024;

// Writes `tmpl` filled with the first `count` of `numbers` into `dest`
// (PLANE_NAME_SIZE bytes). Only integer conversions (d, i, o, u, x, X with
// flags, width and precision) are filled; "%%" gives "%". A template whose
// conversions are not integer ones, that holds more conversions than numbers,
// or whose name would not fit gives 1 and an empty name; success gives 0.
int formatPlaneName(char *dest, const char *tmpl, const int *numbers, int count);

// The same for templates of up to two fields (unused numbers are ignored).
int formatPlaneName2(char *dest, const char *tmpl, int first, int second);

// 0 when every conversion of the template is an integer one, else 1.
int checkPlaneTemplate(const char *tmpl);

}  // namespace vl
