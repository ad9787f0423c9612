// Pixel and vector operations of the ROI drawing and alignment.
#include "roi/pixops.h"

#include <cstring>

namespace vl {

int rsVec(float *vec, float *work, int n, float shift) {
    if (n < 2) return 0;
    if (shift < 0) {
        const int c = static_cast<int>(1 - shift);
        for (int i = 0; i < n - c; ++i) work[i] = (1 + shift) * vec[i] - shift * vec[i + 1];
        const float d = vec[n - c] - vec[n - c - 1];
        for (int i = n - c; i < n; ++i) work[i] = work[i - 1] + d;
    } else {
        const int c = static_cast<int>(1 + shift);
        for (int j = n - 1; j >= c; --j) work[j] = shift * vec[j - 1] + (1 - shift) * vec[j];
        const float d = vec[c] - vec[c - 1];
        for (int j = c - 1; j >= 0; --j) work[j] = work[j + 1] - d;
    }
    std::memcpy(vec, work, static_cast<size_t>(n) * sizeof(float));
    return 0;
}

}  // namespace vl
