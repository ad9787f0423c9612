// A whole 1D data file, of either byte order, read into a new buffer.
#pragma once

#include "core/memory.h"

namespace vl {

// Reads the first vector of the file: NDSIZE of X points, then as many
// imaginary points for complex data. *quadState is 1 for real, 2 for complex
// data. 0, or non-zero after a message.
int read1D(const char *path, TalliedBuffer<float> *data, int *size, int *quadState);

}  // namespace vl
