/*
 * Traces contour lines through a grid of heights and hands each piece of line to a callback.
 * conrecInit selects a window of a matrix and builds its row pointers and two coordinate arrays,
 * conrec walks the cells of that window, and conrecFree releases the three arrays. Within a cell,
 * the heights of each triangle relative to a level are classed, and the classes pick the segment
 * from kCaseTable.
 */
#include "graphics/conrec.h"

#include <algorithm>
#include <utility>

#include "core/memory.h"
#include "graphics/setlevels.h"

namespace vl {

namespace {

// The segment a level draws across one triangle (corner m, centre, corner
// m + 1), indexed by the classes (below, on, above) of its three heights.
constexpr int kCaseTable[3][3][3] = {
    {{0, 0, 8}, {0, 2, 5}, {7, 6, 9}}, {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}}, {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}}};

int heightClass(float h) { return h > 0 ? 2 : (h < 0 ? 0 : 1); }

}  // namespace

int conrecInit(float *matrix, int x1, int x2, int y1, int y2, float ***rows, float xStart, float xEnd, float yStart,
               float yEnd, float **xCoords, float **yCoords, int xSize, int ySize) {
    // Window bounds count from 1 and include both ends: 0 to 150 on a size of 100 becomes 1 to
    // 100, which is 100 columns.
    auto clamp = [](int v, int hi) { return v <= 0 ? 1 : std::min(v, hi); };
    x1 = clamp(x1, xSize), x2 = clamp(x2, xSize), y1 = clamp(y1, ySize), y2 = clamp(y2, ySize);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    *rows = Mat2PtrZ64(matrix, xSize, x1, y1, y2);
    if (!*rows) return 1;
    const int columns = x2 - x1 + 1, rowCount = y2 - y1 + 1;
    *xCoords = fltMalloc64("conrec", columns);
    // An early return leaves what was already allocated in the outputs, so after a failure it
    // still belongs to the caller.
    if (!*xCoords) return 1;
    *yCoords = fltMalloc64("conrec", rowCount);
    if (!*yCoords) return 1;
    genGrid(*xCoords, columns, xStart, xEnd);
    genGrid(*yCoords, rowCount, yStart, yEnd);
    return 0;
}

int conrecFree(float ***rows, float **xCoords, float **yCoords, int columnCount, int rowCount) {
    // The byte sizes are worked out again here, so both counts must be those of the clamped
    // window, not of the one asked for.
    if (*rows) unAlloc64("mat2ptr", *rows, rowCount * static_cast<int64_t>(sizeof(float *)));
    if (*xCoords) unAlloc64("conrec", *xCoords, columnCount * static_cast<int64_t>(sizeof(float)));
    if (*yCoords) unAlloc64("conrec", *yCoords, rowCount * static_cast<int64_t>(sizeof(float)));
    *rows = nullptr;
    *xCoords = *yCoords = nullptr;
    return 0;
}

int conrec(float **rows, const float *levels, const float *xCoords, const float *yCoords, int columnCount, int rowCount,
           int levelCount, ContourSegmentFn segment, AbortFn abortTest) {
    if (columnCount < 2 || rowCount < 2) return 1;
    // Equal neighbours are allowed, but a falling level is refused, because the first and last
    // levels serve below as the lowest and highest.
    for (int k = 1; k < levelCount; k++)
        if (levels[k] < levels[k - 1]) return 2;
    if (levelCount < 1) return 0;
    const float zLow = levels[0], zHigh = levels[levelCount - 1];
    for (int r = rowCount - 2; r >= 0; r--) {
        // Polled once per row of cells; segments already handed out stay drawn, and the result 1
        // is the same as for a grid that is too small.
        if (abortTest && abortTest()) return 1;
        for (int c = 0; c <= columnCount - 2; c++) {
            // Corners 1 .. 4 at [1..4], centre at [0].
            float value[5], x[5], y[5];
            value[1] = rows[r][c], x[1] = xCoords[c], y[1] = yCoords[r];
            value[2] = rows[r][c + 1], x[2] = xCoords[c + 1], y[2] = yCoords[r];
            value[3] = rows[r + 1][c + 1], x[3] = xCoords[c + 1], y[3] = yCoords[r + 1];
            value[4] = rows[r + 1][c], x[4] = xCoords[c], y[4] = yCoords[r + 1];
            const float lo = std::min(std::min(value[1], value[2]), std::min(value[3], value[4]));
            const float hi = std::max(std::max(value[1], value[2]), std::max(value[3], value[4]));
            if (zLow > hi || lo > zHigh) continue;
            value[0] = 0.25f * (value[1] + value[2] + value[3] + value[4]);
            x[0] = 0.5f * (xCoords[c] + xCoords[c + 1]);
            y[0] = 0.5f * (yCoords[r] + yCoords[r + 1]);
            for (int k = 0; k < levelCount; k++) {
                const float z = levels[k];
                if (z < lo || z > hi) continue;
                float h[5];
                for (int i = 0; i < 5; i++) h[i] = value[i] - z;
                for (int m = 1; m <= 4; m++) {
                    const int a = m, b = 0, cc = m == 4 ? 1 : m + 1;
                    const int kind = kCaseTable[heightClass(h[a])][heightClass(h[b])][heightClass(h[cc])];
                    if (kind == 0) continue;
                    // Finds where the height reaches 0 between two corners by linear
                    // interpolation: heights -1 at x 0 and 3 at x 4 give (3*0 + 1*4) / 4 = 1. The
                    // table asks for this just where the two heights have opposite signs, so the
                    // divisor is not 0.
                    auto cross = [&](int u, int v, float *px, float *py) {
                        *px = (h[v] * x[u] - h[u] * x[v]) / (h[v] - h[u]);
                        *py = (h[v] * y[u] - h[u] * y[v]) / (h[v] - h[u]);
                    };
                    float x1, y1, x2, y2;
                    switch (kind) {
                    case 1: x1 = x[a], y1 = y[a], x2 = x[b], y2 = y[b]; break;
                    case 2: x1 = x[b], y1 = y[b], x2 = x[cc], y2 = y[cc]; break;
                    case 3: x1 = x[cc], y1 = y[cc], x2 = x[a], y2 = y[a]; break;
                    case 4: x1 = x[a], y1 = y[a], cross(b, cc, &x2, &y2); break;
                    case 5: x1 = x[b], y1 = y[b], cross(cc, a, &x2, &y2); break;
                    case 6: x1 = x[cc], y1 = y[cc], cross(a, b, &x2, &y2); break;
                    case 7: cross(a, b, &x1, &y1), cross(b, cc, &x2, &y2); break;
                    case 8: cross(b, cc, &x1, &y1), cross(cc, a, &x2, &y2); break;
                    default: cross(cc, a, &x1, &y1), cross(a, b, &x2, &y2); break;
                    }
                    // The callback gets the index of the level, not its value, and its result is
                    // ignored.
                    segment(k, x1, y1, x2, y2);
                }
            }
        }
    }
    return 0;
}

}  // namespace vl
