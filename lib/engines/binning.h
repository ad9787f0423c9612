// Binning: each bin of neighbouring points is replaced by one statistic of
// the bin, in place, for one vector or for a matrix of rows.
#pragma once

namespace vl {

enum BinningMode {
    BIN_SUM = 1,
    BIN_AVG = 2,
    BIN_RMS = 3,
    BIN_MIN = 4,
    BIN_MAX = 5,
    BIN_MINABS = 6,
    BIN_MAXABS = 7,
    BIN_AMIN = 8,       // the value of smallest magnitude, sign kept
    BIN_AMAX = 9,       // the value of largest magnitude, sign kept
    BIN_MEDIAN = 10,    // lower middle of the sorted bin
    BIN_STDDEV = 11,    // sample deviation (over m - 1)
    BIN_VARIANCE = 12,  // population variance (over m)
    BIN_RANGE = 13,
    BIN_FIRST = 14,
    BIN_LAST = 15,
};

// The statistic of m values for a mode; a mode outside 1 .. 15 gives the
// first value.
float binValue(const float *values, int m, int mode);

// Bins n floats with binSize points per bin (the last bin takes what is
// left): the first ceil(n / binSize) floats hold the bins afterwards, the
// rest keep their values. Nothing changes for n < 2 or binSize < 2.
// Returns 0.
int binningFunc1D(float *vector, int n, int binSize, int mode);

// Bins ny rows of nx floats with bins of bx columns by by rows (each limited
// to the matrix); the bins go row by row to the start of the matrix, nbx
// per bin row. A bin that reaches past the right or bottom edge takes its
// missing points from the start of the same rows or columns of the input.
// work holds bx x by floats. Stores the bins per row in nbx and the bin rows
// in nby and returns their product; 0 without change when nx or ny is not
// positive, -1 for a mode outside 1 .. 15, -2 when memory is short.
int binningFunc2D(float *matrix, int nx, int ny, int bx, int by, int mode, int *nbx, int *nby, float *work);

}  // namespace vl
