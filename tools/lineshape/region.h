// Rectangular 1D to 4D regions of a spectrum held in one data file or in a
// list of files (1D series or plane files).
#pragma once

#include "core/memory.h"

namespace vl {

// Where the data are: the file list, the axis sizes and the data's own
// dimension count (1 with N 2 means a list of 1D files along Y).
struct DataSet {
    char *const *files = nullptr;
    int fileCount = 0;
    int sizeList[4] = {1, 1, 1, 1};
    int specDimCount = 0;
    int dimCount = 0;
};

// A box bound truncated toward zero and clamped to 1..size; the clamping is
// done before the conversion, so that bounds from a table holding huge or
// undefined values cannot overflow it.
int clampedPoint(float bound, int size);

// Bounds of the first N axes from float box bounds: truncated and clamped
// to the axis, the whole axis where the clip flag is 0.
int clipRegND(const DataSet &data, const int *clip, const float *boxLo, const float *boxHi, int *lo, int *hi);

int getRegND(TalliedBuffer<float> &region, const DataSet &data, const int *lo, const int *hi);
int putRegND(const float *region, const DataSet &data, const int *lo, const int *hi);
int freeRegND(TalliedBuffer<float> &region);
int showRegND(const float *region, const int *lo, const int *hi, int dimCount, int flag);

// The number of points of the region lo..hi.
long regionLength(const int *lo, const int *hi, int dimCount);

}  // namespace vl
