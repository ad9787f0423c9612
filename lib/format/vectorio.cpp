#include "format/vectorio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/bswap.h"
#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"

namespace vl {

namespace {

constexpr int64_t HDR_FLOATS = FDATASIZE;

// Writes floats in the byte order of the file being written: the readers
// reverse words while the byte-swap flag is on (the file's header was
// reversed), so the writers reverse them back, and a region written into a
// reversed file keeps that file's order. The reversed copy goes through a
// fixed block, so no row costs an allocation.
int writeInFileOrder(int fd, const float *buffer, int64_t floats) {
    if (!getByteSwapFlag()) return DataWrite(fd, buffer, 4 * floats);
    constexpr int64_t BLOCK = 4096;
    float reversed[BLOCK];
    for (int64_t done = 0; done < floats; done += BLOCK) {
        const int64_t n = std::min(BLOCK, floats - done);
        std::memcpy(reversed, buffer + done, static_cast<size_t>(n) * sizeof(float));
        byteSwap4_64(reversed, 4 * n);
        if (const int status = DataWrite(fd, reversed, 4 * n)) return status;
    }
    return 0;
}

// Moves count rows of n floats between the buffer and float offsets first +
// r * stride of a file: adjacent rows in one seek and one transfer, else one
// of each per row. The messages name the operation and what it does.
template <typename Buffer, typename Transfer>
int stridedTransfer(int fd, int64_t n, int64_t first, int64_t count, int64_t stride, Buffer *buffer, Transfer transfer,
                    const char *doing, const char *what) {
    if (count < 1) return 0;
    const int64_t rows = n == stride ? 1 : count;
    const int64_t rowFloats = n == stride ? n * count : n;
    for (int64_t r = 0; r < rows; ++r) {
        int status = DataPos(fd, 4 * (first + r * stride));
        if (status != 0) {
            std::fprintf(stderr, "Error positioning file, %s\n", what);
            return status;
        }
        status = transfer(fd, buffer, rowFloats);
        if (status != 0) {
            std::fprintf(stderr, "Error %s file, %s\n", doing, what);
            return status;
        }
        buffer += rowFloats;
    }
    return 0;
}

}  // namespace

int mv_read64(int fd, int64_t n, int64_t first, int64_t count, int64_t stride, float *buffer) {
    auto read = [](int f, float *b, int64_t floats) { return DataRead(f, b, 4 * floats); };
    return stridedTransfer(fd, n, first, count, stride, buffer, read, "reading", "mv_read");
}

int mv_write64(int fd, int64_t n, int64_t first, int64_t count, int64_t stride, const float *buffer) {
    return stridedTransfer(fd, n, first, count, stride, buffer, writeInFileOrder, "writing", "mv_write");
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
