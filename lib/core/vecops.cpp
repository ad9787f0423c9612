/*
 * Plain element loops over float vectors; each treats a null pointer as nothing to do and returns
 * 0 either way, so the result tells a caller nothing about success.
 */
#include "core/vecops.h"

#include <cstring>

namespace vl {

int minMax264(const float *vector, int64_t n, float *minimum, float *maximum) {
    if (!vector) return 0;
    for (int64_t i = 0; i < n; i++) {
        const float v = vector[i];
        // Two separate tests, because with inverted seeds one value can move both bounds.
        if (v < *minimum) *minimum = v;
        if (v > *maximum) *maximum = v;
    }
    return 0;
}

int vvCopy64(float *destination, const float *source, int64_t n) {
    if (!destination || !source) return 0;
    for (int64_t i = 0; i < n; i++) destination[i] = source[i];
    return 0;
}

int vNeg64(float *vector, int64_t n) {
    if (!vector) return 0;
    for (int64_t i = 0; i < n; i++) {
        uint32_t bits;
        std::memcpy(&bits, &vector[i], sizeof bits);
        bits ^= 0x80000000u;
        std::memcpy(&vector[i], &bits, sizeof bits);
    }
    return 0;
}

}  // namespace vl
