// 2D regions that reach beyond the stored spectrum, read from the aliased
// points one or more spectral widths away.
#pragma once

namespace vl {

int findFold(int size, int foldMode, int *position, int *sign);
int rdFoldInfo(const char *nameTemplate, int dim, int *size, int *foldMode);
int rdFold2D64(float *buffer, const char *path, int x1, int x2, int y1, int y2, int z, int a);
int rdFold2DU64(float *buffer, int fd, int x1, int x2, int y1, int y2, int z, int a, const float *hdr);
int rdFold2DM64(float *buffer, const float *image, int x1, int x2, int y1, int y2, int z, int a, const float *hdr);

}  // namespace vl
