// Numbers in fixed columns, as column-counted records (PDB atoms) hold them.
#pragma once

#include <cstddef>

namespace vl {

// Writes the value right-aligned in exactly `width` characters with
// `decimals` places ("%*.*f") into out (which holds size bytes); false, with
// out left empty, when the value is not finite or needs more characters, so
// that a caller never writes a field that moves every later column.
bool fixedField(char *out, size_t size, double value, int width, int decimals);

}  // namespace vl
