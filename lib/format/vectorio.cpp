#include "format/vectorio.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"

namespace vl {

namespace {

constexpr int64_t HDR_FLOATS = FDATASIZE;

// Writes floats in the byte order of the file being written: the readers
// reverse words while the byte-swap flag is on (the file's header was
// reversed), so the writers reverse them back, and a region written into a
// reversed file keeps that file's order.
int writeInFileOrder(int fd, const float *buffer, int64_t floats) {
    if (!getByteSwapFlag()) return DataWrite(fd, buffer, 4 * floats);
    std::vector<float> reversed(buffer, buffer + floats);
    for (float &w : reversed) {
        unsigned char *b = reinterpret_cast<unsigned char *>(&w);
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
    }
    return DataWrite(fd, reversed.data(), 4 * floats);
}

}  // namespace

int mv_read64(int fd, int64_t n, int64_t first, int64_t count, int64_t stride, float *buffer) {
    if (count < 1) return 0;
    const int64_t rows = n == stride ? 1 : count;
    const int64_t rowFloats = n == stride ? n * count : n;
    for (int64_t r = 0; r < rows; ++r) {
        int status = DataPos(fd, 4 * (first + r * stride));
        if (status != 0) {
            std::fprintf(stderr, "Error positioning file, mv_read\n");
            return status;
        }
        status = DataRead(fd, buffer, 4 * rowFloats);
        if (status != 0) {
            std::fprintf(stderr, "Error reading file, mv_read\n");
            return status;
        }
        buffer += rowFloats;
    }
    return 0;
}

int mv_write64(int fd, int64_t n, int64_t first, int64_t count, int64_t stride, const float *buffer) {
    if (count < 1) return 0;
    const int64_t rows = n == stride ? 1 : count;
    const int64_t rowFloats = n == stride ? n * count : n;
    for (int64_t r = 0; r < rows; ++r) {
        int status = DataPos(fd, 4 * (first + r * stride));
        if (status != 0) {
            std::fprintf(stderr, "Error positioning file, mv_write\n");
            return status;
        }
        status = writeInFileOrder(fd, buffer, rowFloats);
        if (status != 0) {
            std::fprintf(stderr, "Error writing file, mv_write\n");
            return status;
        }
        buffer += rowFloats;
    }
    return 0;
}

int mv_move64(const float *source, int64_t n, int64_t first, int64_t count, int64_t stride, float *dest) {
    for (int64_t r = 0; r < count; ++r) {
        std::memmove(dest, source + first + r * stride, static_cast<size_t>(n) * sizeof(float));
        dest += n;
    }
    return 0;
}

namespace {

// Opens a file, reads its header and seeks to a data word; the descriptor
// is left open for the transfer.
int openAtWord(const char *path, int access, int64_t first, int &fd) {
    fd = 0;
    int status = dataOpen(path, &fd, access);
    if (status != 0) {
        std::fprintf(stderr, "NMR I/O Error Opening File %s\n", path);
        return status;
    }
    float hdr[FDATASIZE];
    status = rdFDATAU(fd, hdr);
    if (status != 0) {
        std::fprintf(stderr, "NMR I/O Error Reading Header in File %s\n", path);
        return status;
    }
    status = DataPos(fd, 4 * (HDR_FLOATS + first));
    if (status != 0) std::fprintf(stderr, "NMR I/O Error Positioning in File %s\n", path);
    return status;
}

}  // namespace

int rdVorlundData64(const char *path, float *buffer, int64_t first, int64_t count) {
    int fd = 0;
    int status = openAtWord(path, 1, first, fd);
    if (status == 0) {
        status = DataRead(fd, buffer, 4 * count);
        if (status != 0) std::fprintf(stderr, "NMR I/O Error Reading Data in File %s\n", path);
    }
    dataClose(fd);
    return status;
}

int wrVorlundData64(const char *path, const float *buffer, int64_t first, int64_t count) {
    int fd = 0;
    int status = openAtWord(path, 3, first, fd);
    if (status == 0) status = writeInFileOrder(fd, buffer, count);
    dataClose(fd);
    return status;
}

}  // namespace vl
