// Image filters over a 2D float image held row after row: a convolution with
// a rectangular kernel, or a statistic (median, minimum, maximum, average and
// others) of each point's rectangular neighbourhood, optionally over only the
// neighbours whose magnitude exceeds a threshold.
//
// Neighbourhood of row i, column j: rows i - yHalf .. i + yHalf, and in each
// row columns j - xHalf .. j + xHalf, read from the top-left corner. A
// position before the first point reflects about it (-1 reads 1, -2 reads 2);
// one past the last point wraps round (n reads 0). Each record owns its image,
// its kernel and histogram buffers and the workspace that receives the
// filtered image, so several images can be filtered side by side.
#pragma once

#include "core/memory.h"

namespace vl {

enum IplFilterMode {
    IPL_CONV = 1,
    IPL_MEDIAN = 2,
    IPL_MIN = 3,
    IPL_MAX = 4,
    IPL_MINABS = 5,
    IPL_MAXABS = 6,
    IPL_AMIN = 7,
    IPL_AMAX = 8,
    IPL_RANGE = 9,
    IPL_AVG = 10,
    IPL_STDDEV = 11,
    IPL_RMS = 12,
    IPL_SORT = 13,
    IPL_HIST = 14,
};

struct IplImage {
    TalliedBuffer<float> image;   // xSize * ySize * planeCount floats
    TalliedBuffer<float *> rows;  // ySize row pointers into image
    TalliedBuffer<float> kernel;  // kernelSize floats, kept with the record
    TalliedBuffer<float> hist;    // histSize floats
    TalliedBuffer<float> work;    // filtered image, then the neighbourhood list
    float threshold = 0.0f;
    int threshFlag = 0;
    int xSize = 0;
    int ySize = 0;
    int planeCount = 1;
    int histSize = 0;
    int kernelSize = 0;
    int xHalf = 1;
    int yHalf = 1;
    int kernelCount = 0;
    int filterMode = IPL_CONV;
};

int iplNull(IplImage *img);
// Sizes the record, reusing what still fits; 1 after a message when a buffer
// cannot be made, when a half-width does not fit its axis (0 <= xHalf < xSize,
// 0 <= yHalf < ySize), or when the mode is not a filter that can be applied.
int iplInit(IplImage *img, int xSize, int ySize, int histSize, int dx, int dy, int threshFlag, int filterMode);
// Filters the image in place; mode 1 convolves with kernel (kernelCount
// values in row order, not flipped), every other mode takes the statistic.
int iplFilter(IplImage *img, const float *kernel);
int iplConvFilter(IplImage *img, const float *kernel);
int iplStatFilter(IplImage *img);

// Row n is 1-based.
int iplPutRow(IplImage *img, const float *v, int n);
int iplGetRow(const IplImage *img, float *v, int n);
int iplPutImage(IplImage *img, const float *m);
int iplGetImage(const IplImage *img, float *m);

// The neighbourhood of column x, row y (0-based) into list; with useThresh
// only values whose magnitude exceeds the threshold. Returns the count.
int iplGetNeighbors(int x, int y, float *list, int useThresh, const IplImage *img);
// Grows the record's workspace to at least n floats.
int iplWorkspace(IplImage *img, long n);

int iplFree(IplImage *img);
int iplFreeImage(IplImage *img);
int iplFreeKern(IplImage *img);
int iplFreeHist(IplImage *img);

}  // namespace vl
