// The readers: planes of the series out as X or Y vectors, or gathered
// across planes as Z or A vectors.
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/tp2d.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "sotrimax.h"

namespace vl {

namespace {

constexpr const char *TAG = "sotrimax";

// The plane file open for reading; a file is opened only when the name
// changes and positioned only when the offset changes.
class PlaneReader {
public:
    // Covers the early returns of the readers; after an explicit close(), fd_ is 0 and this does
    // nothing.
    ~PlaneReader() { close(); }

    // Reads `words` floats of `name` from word offset `offset`; 0, or the
    // failing step's code after its message.
    int read(const char *name, int64_t offset, float *buffer, int64_t words) {
        if (name_ != name) {
            if (fd_ > 0 && dataClose(fd_)) return fail(1);
            fd_ = 0;
            // The name stays empty until the open succeeds, so a failed open cannot pass for the
            // current file on a later call.
            name_.clear();
            if (dataOpen(name, &fd_, 1)) {
                fd_ = 0;
                return fail(2);
            }
            name_ = name;
            position_ = 0;
        }
        // Offsets count 4-byte floats, hence the factor 4 for the byte position. A read that
        // starts where the last one ended needs no seek.
        if (offset != position_) {
            if (DataPos(fd_, 4 * offset)) return fail(3);
            position_ = offset;
        }
        if (DataReadB(fd_, buffer, 4 * words, 0, 0)) {
            // The file's place is unknown after a failed read; -1 matches no real offset, so the
            // next read must seek.
            position_ = -1;
            return fail(4);
        }
        position_ += words;
        return 0;
    }

    // Closes the last file; 0, or 666 after its message.
    int close() {
        int status = 0;
        if (fd_ > 0 && dataClose(fd_)) status = fail(666);
        fd_ = 0;
        name_.clear();
        return status;
    }

private:
    static int fail(int code) {
        reportIO(code);
        return code;
    }

    std::string name_;
    int fd_ = 0;
    int64_t position_ = 0;
};

bool showProgress(const Sotrimax &s, int n, int first, int last) {
    // With vInc 16 and a range of 5 to 40, this shows 5, 16, 32 and 40. vInc must not be zero, as
    // it is a divisor here.
    return s.verbose && (n == first || n % s.vInc == 0 || n == last);
}

int writeOut(const Sotrimax &s, const float *data, int64_t words, int code) {
    if (DataWriteB(s.outFd, data, 4 * words, 0, 0) == 0) return 0;
    reportIO(code);
    return code;
}

// The X and Y readers: each plane of the range read whole and written,
// transposed first for the Y order.
int readPlanes(Sotrimax &s, bool transpose) {
    // In the Y order, k rows of the file fold into one row of qx * qy components. With q0, qx and
    // qy all 2, k is 2, so 256 rows become 128 and 2 * 2 * x * 128 words equal the 2 * x * 256 of
    // the X order.
    const int64_t rows = transpose ? s.y / s.k : s.y;
    const int64_t planeWords =
        transpose ? static_cast<int64_t>(s.qx) * s.qy * s.x * rows : static_cast<int64_t>(s.x) * s.q0 * s.y;
    TalliedBuffer<float> plane;
    if (!plane.allocate(TAG, planeWords)) {
        std::fprintf(stderr,
                     transpose ? "SotrimaxY Error allocating memory.\n" : "SotrimaxX Error allocating memory.\n");
        return 1;
    }
    const int planeCount = s.z * s.a;
    PlaneReader reader;
    for (int n = s.first; n <= s.last; n++) {
        if (showProgress(s, n, s.first, s.last)) {
            std::fprintf(stderr, transpose ? "YX Plane: %d of %d\r" : "XY Plane: %d of %d\r", n, planeCount);
            std::fflush(stderr);
        }
        const ZListItem *item = s.list[n - 1];
        const int64_t offset = planeOffset(s, item, planeWords);
        if (transpose && s.debug)
            std::fprintf(stderr, "\nYX File %s Offset %ld\n", item->name, static_cast<long>(offset));
        if (int status = reader.read(item->name, offset, plane.get(), planeWords)) return status;
        // The transpose works in the plane's own buffer and keeps its word count, so one write
        // below serves both orders.
        if (transpose && tp2DMMM(plane.get(), s.x, static_cast<int>(rows), s.qx * s.qy)) {
            reportIO(5);
            return 5;
        }
        // Code 5 already means a failed transpose in the Y order, so a failed write there reports
        // 6.
        if (int status = writeOut(s, plane.get(), planeWords, transpose ? 6 : 5)) return status;
    }
    if (s.verbose) std::fprintf(stderr, "\n");
    // Closing here rather than in the destructor lets a failed close become the returned status.
    return reader.close();
}

// Rewrites a row of real half then imaginary half as (real, imaginary) pairs.
void interleaveRow(float *row, float *scratch, int points) {
    // The pairs are built in scratch, which needs 2 * points floats, because writing them straight
    // into row would overwrite values not yet read: r0 r1 r2 i0 i1 i2 becomes r0 i0 r1 i1 r2 i2.
    for (int j = 0; j < points; j++) {
        scratch[2 * j] = row[j];
        scratch[2 * j + 1] = row[points + j];
    }
    std::memcpy(row, scratch, sizeof(float) * 2 * points);
}

}  // namespace

void reportIO(int code) { std::fprintf(stderr, "%s ETEST error %d.\n", "Sotrimax", code); }

int readXPlanes(Sotrimax &s) { return readPlanes(s, false); }

int readYPlanes(Sotrimax &s) { return readPlanes(s, true); }

int readZAPlanes(Sotrimax &s) {
    const bool zOrder = s.order == StreamOrder::Z;
    const int inner = zOrder ? s.z : s.a, outer = zOrder ? s.a : s.z;
    const int64_t w = static_cast<int64_t>(s.q0) * s.x;
    const int64_t zxWords = w * inner;
    const int64_t planeWords = w * s.y;
    const int rangeRows = s.last - s.first + 1;

    // m is the number of rows of each plane held at once: 4 by default, the whole range for a
    // negative maxPlanes, and at least 2 before the cap below.
    int64_t m = s.maxPlanes == 0 ? 4 : (s.maxPlanes < 0 ? rangeRows : s.maxPlanes);
    if (m < 3) m = 2;
    // A megabyte holds 262144 floats. The budget can raise m but not lower it: 8 MB with zxWords
    // of 65536 gives 32 - 1 = 31, while a result below m is ignored.
    const int64_t byMemory = static_cast<int64_t>(s.memMB) * 262144 / zxWords - 1;
    if (byMemory > m) m = byMemory;
    if (m > rangeRows) m = rangeRows;
    if (m < 1) {
        std::fprintf(stderr, "SotrimaxZ Error: insufficient memory size.\n");
        return 1;
    }

    TalliedBuffer<float> gather, out, scratch;
    if (!gather.allocate(TAG, m * zxWords)) {
        std::fprintf(stderr, "SotrimaxZ Error allocating 3D memory.\n");
        return 1;
    }
    if (!out.allocate(TAG, zxWords)) {
        std::fprintf(stderr, "SotrimaxZ Error allocating 2D memory.\n");
        return 1;
    }
    if (s.ri2c && !scratch.allocate(TAG, w)) {
        std::fprintf(stderr, "SotrimaxZ Error allocating RI2C memory.\n");
        return 1;
    }

    PlaneReader reader;
    for (int o = 0; o < outer; o++) {
        // Each chunk goes through all inner planes again, so with one file per plane a larger m
        // saves repeated opens and seeks.
        for (int row = s.first; row <= s.last; row += static_cast<int>(m)) {
            // The last chunk may be short: rows 1 to 10 with m of 4 are read as 4, 4 and 2.
            const int64_t chunk = row + m - 1 <= s.last ? m : s.last - row + 1;
            for (int i = 0; i < inner; i++) {
                const ZListItem *item = s.list[o * inner + i];
                // Blocks are spaced by m rows even when the chunk is shorter, and the gather index
                // below relies on that same spacing.
                float *place = gather.get() + i * m * w;
                const int64_t offset = planeOffset(s, item, planeWords) + (row - 1) * w;
                if (int status = reader.read(item->name, offset, place, chunk * w)) return status;
                // Interleaving has to come before the gather, while the real and imaginary halves
                // of a row still lie side by side.
                if (s.ri2c)
                    for (int64_t r = 0; r < chunk; r++) interleaveRow(place + r * w, scratch.get(), s.x);
            }
            for (int64_t r = 0; r < chunk; r++) {
                float *vectors = out.get();
                // Each of the w positions in a row yields one vector of inner values, one from
                // each plane. With inner of 3, position 2 fills vectors[6] to vectors[8].
                for (int64_t p = 0; p < w; p++)
                    for (int i = 0; i < inner; i++) vectors[p * inner + i] = gather[i * m * w + r * w + p];
                if (int status = writeOut(s, vectors, zxWords, 5)) return status;

                const int n = row + static_cast<int>(r);
                if (!showProgress(s, n, s.first, s.last)) continue;
                if (!zOrder)
                    std::fprintf(stderr, "AX Plane: %3d of %d Z: %3d of %d\r", n, s.y, o + 1, outer);
                else if (outer < 2)
                    std::fprintf(stderr, "ZX Plane: %d of %d\r", n, s.y);
                else
                    std::fprintf(stderr, "ZX Plane: %3d of %d A: %3d of %d\r", n, s.y, o + 1, outer);
                std::fflush(stderr);
            }
        }
    }
    if (s.verbose) std::fprintf(stderr, "\n");
    return reader.close();
}

}  // namespace vl
