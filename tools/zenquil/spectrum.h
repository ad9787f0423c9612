// A spectrum file read whole as a list of values: its header, the sizes of
// its axes and every point in stored order.
#pragma once

#include <string>

#include "core/memory.h"

namespace vl::zenquil {

struct Spectrum {
    TalliedBuffer<float> header;
    TalliedBuffer<float> values;
    int size[4] = {1, 1, 1, 1};  // X, Y, Z, A; 1 beyond the dimension count
    int quadSize = 1;
    int dimCount = 0;
};

// Reads `name` in either byte order. On failure prints the I/O message (the
// allocation one is `allocMessage`) on standard output and gives false.
bool readSpectrum(const std::string &name, const char *allocMessage, Spectrum *spectrum);

}  // namespace vl::zenquil
