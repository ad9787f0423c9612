// Window (apodization) kernels of one to three axes that engines read from
// data files of either byte order, checked against the data they will
// weight.
#pragma once

#include "core/memory.h"

namespace vl {

// Reads a window kernel for the data axes from `axis` (0 = X) on, from the
// file `name`, or from "apod.x", "apod.y", ... when the name is null or
// empty. The kernel must cover no more axes than the data have from `axis`
// on, and its sizes must equal sizes[axis ...]. On success *dims is the
// kernel's axis count, the sizes entries it covers are cleared and
// sizes[axis] holds its total point count. The window buffer is (re)made
// when it does not hold exactly that many points; it stays with the caller
// also when the read fails. 0, or non-zero after a message.
int apodRead(TalliedBuffer<float> *window, int *dims, int *sizes, const char *name, int axis, int dimCount,
             int verbose);

}  // namespace vl
