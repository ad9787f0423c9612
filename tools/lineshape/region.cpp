// Reading, writing and printing regions of a spectrum.
#include "tools/lineshape/region.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "format/nmrio.h"

namespace vl {

// Moves a box of spectrum points between data files and one packed float buffer, and prints such a
// buffer. Bounds are 1-based and inclusive, and X varies fastest. clipRegND turns float boxes into
// bounds, regionLength sizes the buffer that getRegND allocates, and transfer picks the reader or
// writer by axis count, the same way for both directions. An axis whose hi lies below its lo
// counts as zero points and empties the whole region: lo 5 with hi 4 gives a length of 0.
long regionLength(const int *lo, const int *hi, int dimCount) {
    long n = 1;
    for (int d = 0; d < dimCount; ++d) n *= std::max(hi[d] - lo[d] + 1, 0);
    return n;
}

int clampedPoint(float bound, int size) {
    // The negated test also catches NaN, which fails every ordered comparison, and gives 1. With
    // size 512, a bound of 7.9 gives 7 and 600 gives 512.
    if (!(bound >= 1.0f)) return 1;
    // A size of 0 still yields 1, so the result is never below the first point.
    if (bound >= static_cast<float>(size)) return std::max(size, 1);
    return static_cast<int>(bound);
}

int clipRegND(const DataSet &data, const int *clip, const float *boxLo, const float *boxHi, int *lo, int *hi) {
    for (int d = 0; d < data.dimCount; ++d) {
        const int size = data.sizeList[d];
        if (!clip[d]) {
            lo[d] = 1;
            hi[d] = size;
            continue;
        }
        lo[d] = clampedPoint(boxLo[d], size);
        hi[d] = clampedPoint(boxHi[d], size);
        // A box given with a negative half-width comes inverted; reading it
        // as it stands would ask the reader for a negative count of points.
        if (hi[d] < lo[d]) std::swap(lo[d], hi[d]);
    }
    // For a series of 1D files, transfer handles one row per file and ignores the Y bounds, so Y
    // is widened to the full axis. A narrower Y would make getRegND allocate fewer rows than
    // transfer fills.
    if (data.specDimCount == 1 && data.dimCount == 2) {
        lo[1] = 1;
        hi[1] = data.sizeList[1];
    }
    return 0;
}

namespace {

// The readers and writers of one direction, so that reading and writing
// walk the same cases.
struct Access {
    bool write;
    int rows(float *buf, const char *path, int x1, int nx, int y1, int ny) const {
        return write ? wrNMRi64(buf, path, x1, nx, y1, ny) : rdNMRi64(buf, path, x1, nx, y1, ny);
    }
    int planes(float *buf, const DataSet &d, const int *lo, const int *n) const {
        return write ? wrNMRi3D(buf, d.files, d.fileCount, lo[0], n[0], lo[1], n[1], lo[2], n[2])
                     : rdNMRi3D(buf, d.files, d.fileCount, lo[0], n[0], lo[1], n[1], lo[2], n[2]);
    }
    int cubes(float *buf, const DataSet &d, const int *lo, const int *n) const {
        return write ? wrNMRi4D(buf, d.files, d.sizeList[2], d.sizeList[3], lo[0], n[0], lo[1], n[1], lo[2], n[2],
                                lo[3], n[3])
                     : rdNMRi4D(buf, d.files, d.sizeList[2], d.sizeList[3], lo[0], n[0], lo[1], n[1], lo[2], n[2],
                                lo[3], n[3]);
    }
};

// 0, the reader's or writer's status, or -1 for an axis count above 4.
int transfer(const Access &io, float *buf, const DataSet &d, const int *lo, const int *hi) {
    // Axes past the data's count keep one point, so the check below can cover all four entries. An
    // empty or inverted axis ends with 1 before any file is touched.
    int n[4] = {1, 1, 1, 1};
    for (int i = 0; i < d.dimCount && i < 4; ++i) n[i] = hi[i] - lo[i] + 1;
    for (int i = 0; i < 4; ++i)
        if (n[i] < 1) return 1;
    switch (d.dimCount) {
    case 1: return io.rows(buf, d.files[0], lo[0], n[0], 1, 1);
    case 2:
        if (d.specDimCount != 1) return io.rows(buf, d.files[0], lo[0], n[0], lo[1], n[1]);
        // A file supplies one row of n[0] points, so row f starts at f * n[0] in the buffer. The
        // first failure ends the loop with the earlier rows already transferred.
        for (int f = 0; f < d.fileCount; ++f, buf += n[0])
            if (int status = io.rows(buf, d.files[f], lo[0], n[0], 1, 1); status != 0) return status;
        return 0;
    case 3: return io.planes(buf, d, lo, n);
    case 4: return io.cubes(buf, d, lo, n);
    default: return -1;
    }
}

}  // namespace

int getRegND(TalliedBuffer<float> &region, const DataSet &data, const int *lo, const int *hi) {
    // The count is clamped to keep the sizing within four bounds; an unsupported count is still
    // refused, by the -1 from transfer.
    if (!region.allocate("region", regionLength(lo, hi, std::clamp(data.dimCount, 0, 4)))) {
        std::printf("GetRegND Error allocating data memory.\n");
        return 1;
    }
    const int status = transfer(Access{false}, region.get(), data, lo, hi);
    if (status == -1) {
        std::printf("GetRegND Error: Max 4D Exceeded.\n");
        std::printf("GetRegND Error reading region.\n");
        return 1;
    }
    if (status != 0) std::printf("GetRegND Error reading region.\n");
    return status;
}

int putRegND(const float *region, const DataSet &data, const int *lo, const int *hi) {
    // Access uses one pointer type for both directions, hence the cast; with write set, the buffer
    // goes to the wrNMR calls.
    const int status = transfer(Access{true}, const_cast<float *>(region), data, lo, hi);
    if (status == -1) {
        std::printf("PutRegND Error: Max 4D Exceeded.\n");
        std::printf("PutRegND Error writing region.\n");
        return 1;
    }
    if (status != 0) std::printf("PutRegND Error writing region.\n");
    return status;
}

int freeRegND(TalliedBuffer<float> &region) {
    region.release();
    return 0;
}

// One pointer walks the packed buffer, so region must hold at least the points of lo..hi. 1D data
// print as a single line; otherwise an X row starts with #, a blank line ends each plane from 3D
// up, and 4D adds another after each cube.
int showRegND(const float *region, const int *lo, const int *hi, int dimCount, int flag) {
    if (!flag) return 0;
    std::printf("\n");
    if (dimCount < 1 || dimCount > 4) {
        std::printf("ShowRegND Max 4D Exceeded.\n");
        std::printf("\n");
        return 0;
    }
    int n[4] = {1, 1, 1, 1};
    for (int d = 0; d < dimCount; ++d) n[d] = hi[d] - lo[d] + 1;
    const float *p = region;
    if (dimCount == 1) {
        for (int x = 0; x < n[0]; ++x) std::printf(" %10.2f", *p++);
    } else {
        for (int a = 0; a < n[3]; ++a) {
            for (int z = 0; z < n[2]; ++z) {
                for (int y = 0; y < n[1]; ++y) {
                    std::printf("#");
                    for (int x = 0; x < n[0]; ++x) std::printf(" %10.2f", *p++);
                    std::printf("\n");
                }
                if (dimCount >= 3) std::printf("\n");
            }
            if (dimCount == 4) std::printf("\n");
        }
    }
    std::printf("\n");
    return 0;
}

}  // namespace vl
