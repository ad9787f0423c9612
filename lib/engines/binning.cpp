#include "engines/binning.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/vstats.h"

namespace vl {

namespace {

using Statistic = int (*)(const float *, int64_t, float *);

// The library statistic of a mode, or null for the modes handled directly.
Statistic statisticOf(int mode) {
    switch (mode) {
    case BIN_SUM: return getSum64;
    case BIN_AVG: return getAvg64;
    case BIN_RMS: return getRMS64;
    case BIN_MIN: return getMin64;
    case BIN_MAX: return getMax64;
    case BIN_MINABS: return getMinAbs64;
    case BIN_MAXABS: return getMaxAbs64;
    case BIN_AMIN: return getAMin64;
    case BIN_AMAX: return getAMax64;
    case BIN_MEDIAN: return getMedian64;
    case BIN_STDDEV: return getStdDev64;
    case BIN_VARIANCE: return getVariance64;
    case BIN_RANGE: return getRange64;
    default: return nullptr;
    }
}

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

float binValue(const float *values, int m, int mode) {
    if (m <= 0) return 0.0f;
    if (mode == BIN_LAST) return values[m - 1];
    Statistic f = statisticOf(mode);
    if (!f) return values[0];
    float value = 0.0f;
    f(values, m, &value);
    return value;
}

int binningFunc1D(float *vector, int n, int binSize, int mode) {
    if (!vector || n < 2 || binSize < 2) return 0;
    const int bins = ceilDiv(n, binSize);
    // Bin b is stored at index b, never after its own points, so the bins
    // can be done in order in place.
    for (int b = 0; b < bins; b++) {
        const int first = b * binSize;
        vector[b] = binValue(vector + first, std::min(binSize, n - first), mode);
    }
    return 0;
}

int binningFunc2D(float *matrix, int nx, int ny, int bx, int by, int mode, int *nbx, int *nby, float *work) {
    if (!matrix || nx <= 0 || ny <= 0) return 0;
    if (mode < BIN_SUM || mode > BIN_LAST) return -1;
    by = std::clamp(by, 1, ny);
    bx = std::clamp(bx, 1, nx);
    const int binsX = ceilDiv(nx, bx), binsY = ceilDiv(ny, by);

    // Without edge bins every bin's points lie at or after its output place,
    // so the matrix is its own input. Edge bins read from the start of their
    // rows or columns, which may already hold results: they read a copy.
    std::vector<float> copy;
    const float *input = matrix;
    if (nx % bx != 0 || ny % by != 0) {
        try {
            copy.assign(matrix, matrix + int64_t{nx} * ny);
        } catch (const std::bad_alloc &) {
            return -2;
        }
        input = copy.data();
    }

    int64_t out = 0;
    for (int y0 = 0; y0 < ny; y0 += by) {
        for (int x0 = 0; x0 < nx; x0 += bx) {
            int m = 0;
            for (int j = 0; j < by; j++) {
                const float *row = input + int64_t{(y0 + j) % ny} * nx;
                for (int i = 0; i < bx; i++) work[m++] = row[(x0 + i) % nx];
            }
            matrix[out++] = binValue(work, m, mode);
        }
    }
    if (nbx) *nbx = binsX;
    if (nby) *nby = binsY;
    return binsX * binsY;
}

}  // namespace vl
