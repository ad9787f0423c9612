// Masks of 1D to 4D data: threshold, erosion and dilation, and numbering of
// the connected regions. The routines work on one current matrix that the
// caller announces with an init call and owns throughout.
#pragma once

#include <cstdint>

namespace vl {

// A region record kept by callers: nine words that the list only stores.
struct MaskRegion {
    int32_t word[9];
};

int maskInit1D(float *matrix, int x1, int xn, int verbose);
int maskInit2D(float *matrix, int x1, int xn, int y1, int yn, int verbose);
int maskInit3D(float *matrix, int x1, int xn, int y1, int yn, int z1, int zn, int verbose);
int maskInit4D(float *matrix, int x1, int xn, int y1, int yn, int z1, int zn, int a1, int an, int verbose);

int maskGen64(int64_t *counter, double lo, double hi);
int maskFilt(const char *filters);
int maskErod(float *work);
int maskDil(float *work);

int maskLabel64(int64_t *regionCount, int unused);
int maskLabel1D64(int64_t *regionCount);
int maskLabel2D64(int64_t *regionCount, int unused);
int maskLabel3D64(int64_t *regionCount);
int maskLabel4D64(int64_t *regionCount);

int addMaskReg(MaskRegion **list, int *count, int *capacity, const MaskRegion *record);

}  // namespace vl
