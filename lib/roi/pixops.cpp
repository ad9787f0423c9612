// Pixel and vector operations of the ROI drawing and alignment.
#include "roi/pixops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vl {

// Two independent routines: one resamples a vector by a linear shift, reading the untouched input
// until the final copy; the other walks a line in integer steps and collects pixels. The mask
// outlives a call, so lines that share an uncleared mask never list the same pixel twice.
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
        // For {0, 10, 20} and shift 0.25 the loop gives 17.5 and 7.5, d is 10, and the first point
        // becomes -2.5.
        const float d = vec[c] - vec[c - 1];
        for (int j = c - 1; j >= 0; --j) work[j] = work[j + 1] - d;
    }
    std::memcpy(vec, work, static_cast<size_t>(n) * sizeof(float));
    return 0;
}

int genLinePixels(int xMin, int yMin, int xMax, int yMax, int xStart, int yStart, int xEnd, int yEnd, const int *brushX,
                  const int *brushY, int brushCount, unsigned char *mask, LinePixel *points) {
    const int64_t rowLength = int64_t{xMax} - xMin + 1;
    int count = 0;
    auto take = [&](int x, int y) {
        if (x < xMin || x > xMax || y < yMin || y > yMax) return;
        unsigned char &seen = mask[(int64_t{y} - yMin) * rowLength + (x - xMin)];
        if (seen) return;
        seen = 1;
        points[count++] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
    };
    auto plot = [&](int x, int y) {
        if (brushCount < 2) {
            take(x, y);
            return;
        }
        for (int i = 0; i < brushCount; ++i) take(x + brushX[i], y + brushY[i]);
    };
    // Each coordinate is held on its own, which can change the slope: in a box of 0 to 10, an end
    // at (20, 10) becomes (10, 10).
    int x = std::clamp(xStart, xMin, xMax), y = std::clamp(yStart, yMin, yMax);
    xEnd = std::clamp(xEnd, xMin, xMax);
    yEnd = std::clamp(yEnd, yMin, yMax);
    plot(x, y);
    const int sx = xEnd >= x ? 1 : -1, sy = yEnd >= y ? 1 : -1;
    const int dx = 2 * std::abs(xEnd - x), dy = 2 * std::abs(yEnd - y);
    if (dy < dx) {
        // From (0, 0) to (4, 1), e starts at -2 and reaches 0 after one step, so y moves at x = 2.
        int e = dy - dx / 2;
        while (x != xEnd) {
            x += sx;
            const bool step = e >= 0;
            if (step) y += sy;
            plot(x, y);
            e += dy;
            if (step) e -= dx;
        }
    } else {
        int e = dx - dy / 2;
        while (y != yEnd) {
            y += sy;
            const bool step = e >= 0;
            if (step) x += sx;
            plot(x, y);
            e += dx;
            if (step) e -= dy;
        }
    }
    return count;
}

}  // namespace vl
