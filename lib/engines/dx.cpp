/*
 * Difference and running-sum kernels: the contiguous and strided forms hand their vector to one
 * shared difference rule, and the 2D form applies that rule to each row and then to each column.
 */
#include "engines/dx.h"

#include <algorithm>

#include "numeric/vutil.h"

namespace vl {

namespace {

// The difference rule over n points read every `in` floats of src, written
// every `out` floats of dst.
void difference(const float *src, int64_t in, float *dst, int64_t out, int64_t n) {
    if (!src || !dst || n <= 0) return;
    if (n == 1) {
        dst[0] = 0.0f;
        return;
    }
    dst[0] = src[in] - src[0];
    // Both neighbours are read after dst[i - 1] has been written, so src and dst must not overlap.
    // The points 1, 4, 9, 16 give 3, 8, 12, 7.
    for (int64_t i = 1; i < n - 1; i++) dst[i * out] = src[(i + 1) * in] - src[(i - 1) * in];
    dst[(n - 1) * out] = src[(n - 1) * in] - src[(n - 2) * in];
}

}  // namespace

int integ(float *v, unsigned n) { return integ64(v, n); }

int integ64(float *v, uint64_t n) {
    if (!v) return 0;
    float sum = 0.0f;
    for (uint64_t i = 0; i < n; i++) v[i] = sum += v[i];
    return 0;
}

int dx(const float *src, float *dst, int n) { return dx64(src, dst, n); }

int dx64(const float *src, float *dst, int64_t n) {
    difference(src, 1, dst, 1, n);
    return 0;
}

int dxV(const float *src, float *dst, int n, int stride) {
    difference(src, stride, dst, 1, n);
    return 0;
}

int dx2D(float *m, int width, int height, float *work) {
    if (!m || !work || width <= 0 || height <= 0) return 0;
    for (int y = 0; y < height; y++) {
        float *row = m + int64_t{y} * width;
        std::copy(row, row + width, work);
        difference(work, 1, row, 1, width);
    }
    // The column pass works on the differenced rows, and work holds a copy of each line because
    // the results overwrite it.
    for (int x = 0; x < width; x++) {
        getVec64(m + x, work, height, width);
        difference(work, 1, m + x, width, height);
    }
    return 0;
}

}  // namespace vl
