// Strided transfers of float rows between a descriptor (or an array) and a
// buffer, and plain runs of data words of a file.
#pragma once

#include <cstdint>

namespace vl {

int mv_read64(int fd, int64_t n, int64_t first, int64_t count, int64_t stride, float *buffer);
int mv_write64(int fd, int64_t n, int64_t first, int64_t count, int64_t stride, const float *buffer);
int mv_move64(const float *source, int64_t n, int64_t first, int64_t count, int64_t stride, float *dest);

int rdVorlundData64(const char *path, float *buffer, int64_t first, int64_t count);
int wrVorlundData64(const char *path, const float *buffer, int64_t first, int64_t count);

}  // namespace vl
