/*
 * Transposes a plane by copying it to a scratch buffer and writing it back in the new order, so
 * that each vector along the second axis becomes contiguous.
 */
#include "convert/tp2d.h"

#include <cstdint>
#include <cstring>

#include "core/memory.h"

namespace vl {

int tp2DMMM(float *plane, int xSize, int ySize, int quadCount) {
    const int64_t nx = xSize, ny = ySize, nq = quadCount;
    const int64_t total = nx * ny * nq;
    if (total <= 0) return 0;

    float *scratch = fltMalloc64("tp2DMMM", total);
    if (!scratch) return 1;

    const int64_t rowLength = nx * nq;
    if (nq == 4) {
        for (int64_t k = 0; k < ny; k++) {
            const float *src = plane + k * rowLength;
            float *dst = scratch + k * rowLength;
            std::memcpy(dst, src, sizeof(float) * nx);
            std::memcpy(dst + nx, src + 2 * nx, sizeof(float) * nx);
            std::memcpy(dst + 2 * nx, src + nx, sizeof(float) * nx);
            std::memcpy(dst + 3 * nx, src + 3 * nx, sizeof(float) * nx);
        }
    } else {
        std::memcpy(scratch, plane, sizeof(float) * total);
    }

    // i is the slowest index and k the fastest: with one component, rows 1 2 3 and 4 5 6 come out
    // as 1 4 2 5 3 6.
    float *out = plane;
    for (int64_t i = 0; i < nx; i++)
        for (int64_t j = 0; j < nq; j++)
            for (int64_t k = 0; k < ny; k++) *out++ = scratch[k * rowLength + j * nx + i];

    unAlloc64("tp2DMMM", scratch, sizeof(float) * total);
    return 0;
}

}  // namespace vl
