// Data sizes predicted from a header, compared with a file's size and with
// the free space of its file system.
#pragma once

#include <cstdint>

#include "core/inquire.h"

namespace vl {

double getNMRBytes(const float *hdr, int fileFlag, FileSize *record);
int testNMRin(const char *path, const float *hdr, int fileFlag, int verbose);
int testNMRout(const char *path, const float *hdr, int fileFlag, int verbose);
const char *GetNMRIntStr(int64_t count);

}  // namespace vl
