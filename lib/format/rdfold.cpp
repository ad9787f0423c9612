#include "format/rdfold.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/dataio.h"
#include "core/vecops.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "format/vectorio.h"

namespace vl {

namespace {

struct FoldGeometry {
    int64_t rowLength;  // one period of the X wrap (real and imaginary halves for complex data)
    int ySize;
    int64_t planeStart;  // floats from the first data word
    int xFold, yFold;
};

FoldGeometry geometryOf(const float *hdr, int z, int a, bool inMemory) {
    FoldGeometry g{};
    g.rowLength = getParmI(hdr, NDSIZE, 1);
    if (getQuad(hdr, FDQUADFLAG, 1) == 2 || getQuad(hdr, FDQUADFLAG, 2) == 2) g.rowLength *= 2;
    g.ySize = std::max(getParmI(hdr, NDSIZE, 2), 1);
    const int64_t zSize = std::max(getParmI(hdr, NDSIZE, 3), 1);
    const int64_t plane = int64_t{g.ySize} * g.rowLength;
    if (inMemory || hdr[FDPIPEFLAG] != 0.0f)
        g.planeStart = ((int64_t{a} - 1) * zSize + (z - 1)) * plane;
    else if (truncWord(hdr[FDDIMCOUNT]) == 4 && hdr[FDCUBEFLAG] != 0.0f)
        g.planeStart = (int64_t{z} - 1) * plane;
    else
        g.planeStart = 0;
    g.xFold = getFold(hdr, 1);
    g.yFold = getFold(hdr, 2);
    return g;
}

// Where the data come from: a file or an image in memory.
class Source {
public:
    virtual ~Source() = default;
    // Reads n floats from data offset `first` (floats after the header, or
    // into the image); the tag names the piece of the row in messages.
    virtual int read(int64_t first, int64_t n, float *out, const char *tag) = 0;
    virtual int strided(int64_t n, int64_t first, int64_t count, int64_t stride, float *out) = 0;
};

class FileSource : public Source {
public:
    explicit FileSource(int fd) : fd_(fd) {}
    int read(int64_t first, int64_t n, float *out, const char *tag) override {
        int status = DataPos(fd_, 4 * (FDATASIZE + first));
        if (status != 0) {
            std::fprintf(stderr, "ROI I/O Error Positioning Data (%s).\n", tag);
            return status;
        }
        status = DataRead(fd_, out, 4 * n);
        if (status != 0) std::fprintf(stderr, "ROI I/O Error Reading Data (%s).\n", tag);
        return status;
    }
    int strided(int64_t n, int64_t first, int64_t count, int64_t stride, float *out) override {
        return mv_read64(fd_, n, FDATASIZE + first, count, stride, out);
    }

private:
    int fd_;
};

class MemorySource : public Source {
public:
    explicit MemorySource(const float *image) : image_(image) {}
    int read(int64_t first, int64_t n, float *out, const char *) override {
        vvCopy64(out, image_ + first, n);
        return 0;
    }
    int strided(int64_t n, int64_t first, int64_t count, int64_t stride, float *out) override {
        return mv_move64(image_, n, first, count, stride, out);
    }

private:
    const float *image_;
};

int foldedRead(Source &src, float *buffer, int x1, int x2, int y1, int y2, const FoldGeometry &g) {
    const int xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    const int ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    const int64_t w = int64_t{xmax} - xmin + 1;
    const int64_t L = g.rowLength;
    if (L <= 0 || w >= 2 * L) {
        std::fprintf(stderr, "ROI Read Error: X Limits too large.\n");
        return 1;
    }
    if (xmin >= 1 && xmax <= L && ymin >= 1 && ymax <= g.ySize)
        return src.strided(w, g.planeStart + (int64_t{ymin} - 1) * L + (xmin - 1), int64_t{ymax} - ymin + 1, L, buffer);

    for (int y = ymin; y <= ymax; ++y) {
        int row = y, rowSign = 1;
        findFold(g.ySize, g.yFold, &row, &rowSign);
        const int64_t rowStart = g.planeStart + (int64_t{row} - 1) * L;

        // Split the X range where it crosses a multiple of L: at most three
        // runs, each within one alias period and sharing one sign.
        struct Run {
            int first, count, sign;
        } runs[3];
        int nRuns = 0;
        for (int x = xmin; x <= xmax;) {
            int64_t period = (x > 0 ? (int64_t{x} - 1) / L : -((int64_t{-x}) / L) - 1);
            int64_t periodEnd = (period + 1) * L;  // last position of this period
            int last = static_cast<int>(std::min<int64_t>(periodEnd, xmax));
            int column = x, sign = 1;
            findFold(static_cast<int>(L), g.xFold, &column, &sign);
            runs[nRuns++] = Run{column, last - x + 1, sign};
            x = last + 1;
        }
        static const char *const tags[3][3] = {
            {"Fold=Y", "", ""}, {"Fold=X1", "Fold=XN", ""}, {"Fold1=X1", "Fold0=X", "Fold2=XN"}};
        float *out = buffer;
        for (int r = 0; r < nRuns; ++r) {
            int status = src.read(rowStart + runs[r].first - 1, runs[r].count, out, tags[nRuns - 1][r]);
            if (status != 0) return status;
            if (runs[r].sign == -1) vNeg64(out, runs[r].count);
            out += runs[r].count;
        }
        if (rowSign == -1) vNeg64(buffer, w);
        buffer += w;
    }
    return 0;
}

}  // namespace

int findFold(int size, int foldMode, int *position, int *sign) {
    if (size < 1) return 0;
    // The wraps counted in one step: a far position on a short axis would
    // take as many steps as axis lengths.
    const int64_t p = *position;
    int64_t wraps = 0;
    if (p <= 0)
        wraps = (-p) / size + 1;
    else if (p > size)
        wraps = (p - 1) / size;
    const int64_t folded = p <= 0 ? p + wraps * size : p - wraps * size;
    *position = static_cast<int>(folded);
    if (foldMode == FOLD_INVERT && wraps % 2 == 1) *sign = -*sign;
    return static_cast<int>(wraps);
}

namespace {

// Opens a file for reading, reads its header and hands both to 'use'; the
// file is closed in every case. 'reader' names the caller in the header
// message.
template <typename Use>
int withFoldFile(const char *path, const char *reader, Use use) {
    int fd = 0;
    int status = dataOpen(path, &fd, 1);
    if (status != 0) {
        std::fprintf(stderr, "RdFold2D Error Opening File %s\n", path);
        dataClose(fd);
        return status;
    }
    float hdr[FDATASIZE];
    status = rdFDATAU(fd, hdr);
    if (status != 0)
        std::fprintf(stderr, "%s Error Reading Header in File %s\n", reader, path);
    else
        status = use(fd, hdr);
    dataClose(fd);
    return status;
}

}  // namespace

int rdFoldInfo(const char *nameTemplate, int dim, int *size, int *foldMode) {
    char name[1024];
    if (planeName(name, sizeof name, nameTemplate, 1, 1) != 0) return 1;
    return withFoldFile(name, "RdFoldInfo", [&](int, const float *hdr) {
        *size = getParmI(hdr, NDSIZE, dim);
        *foldMode = getFold(hdr, dim);
        return 0;
    });
}

int rdFold2D64(float *buffer, const char *path, int x1, int x2, int y1, int y2, int z, int a) {
    return withFoldFile(path, "RdFold2D", [&](int fd, const float *hdr) {
        const int status = rdFold2DU64(buffer, fd, x1, x2, y1, y2, z, a, hdr);
        if (status != 0) std::fprintf(stderr, "RdFold2D Error Reading Data from %s\n", path);
        return status;
    });
}

int rdFold2DU64(float *buffer, int fd, int x1, int x2, int y1, int y2, int z, int a, const float *hdr) {
    FileSource src(fd);
    return foldedRead(src, buffer, x1, x2, y1, y2, geometryOf(hdr, z, a, false));
}

int rdFold2DM64(float *buffer, const float *image, int x1, int x2, int y1, int y2, int z, int a, const float *hdr) {
    MemorySource src(image);
    return foldedRead(src, buffer, x1, x2, y1, y2, geometryOf(hdr, z, a, true));
}

}  // namespace vl
