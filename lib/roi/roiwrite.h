// Writing an ROI's matrix into a data file, also as a series of strips.
#pragma once

#include "graphics/roivars.h"

namespace vl {

// Reads the writeROI options into the write settings; 0, or 1 with a
// message. Offset and step keep their values from call to call until -init.
int getParmWriteROI(int argc, const char *const *argv, WriteSettings *ws, char *message);

// Writes the current ROI (or, with -init, a null header only); 0, or 1 with
// a message.
int writeROI(const WriteSettings *ws, char *message);

}  // namespace vl
