// The coupling-table rows of the engine's object reader and writer.
#pragma once

#include "structure/dynio.h"

namespace vl {

// Reads one coupling table, or several into a list, from the request's names.
int dynReadDC(DynReadRequest &request);

// Writes the coupling table of a handle (writeDC with the mirror flag as the
// alternatives switch and the verbosity as the column layout).
int dynWriteDC(const char *handle, const char *out, const char *remark, int mirror, int verbose);

}  // namespace vl
