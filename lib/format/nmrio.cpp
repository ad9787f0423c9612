/*
 * Moves rectangular regions between buffers and spectrum files, in which a header is followed by
 * rows of floats, and also names, truncates and rescans such files. Calls that take a path go
 * through onFile, which opens the file, reads the header and hands both to the descriptor form;
 * that one turns 1-based limits into a float offset. Plane series repeat this for each file and
 * pack the planes one after another in the buffer. Reads fold Y, Z and A numbers around the ends,
 * except in rdNMRiZ and rdNMRiZU, while writes do not fold. A rescan reads the data back to renew
 * the header's minimum and maximum.
 */
#include "format/nmrio.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "core/vecops.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/testsize.h"
#include "format/vectorio.h"

namespace vl {

namespace {

// Offsets for mv_read64 and mv_write64 are counted in floats, so this skips the header; byte
// positions need four times as much.
constexpr int64_t HDR_FLOATS = FDATASIZE;

// Floats per stored row: real, or real then imaginary halves.
int64_t rowLength(const float *hdr) {
    // With 512 points and a flag other than 1 a row has 1024 floats, and X limits 513 to 1024
    // address the imaginary half.
    auto size = static_cast<int64_t>(hdr[FDSIZE]);
    return hdr[FDQUADFLAG] == 1.0f ? size : 2 * size;
}

// Rows the wrapping reader may address: one plane, or every plane of a file
// that holds the whole data set.
int64_t rowCount(const float *hdr) {
    // Missing or non-positive sizes count as 1, so the result is at least 1 and can serve as the
    // period in wrapIndex. A stream of 64 planes with 128 rows each gives 8192, and row 129 is the
    // first row of plane 2.
    const int dimCount = truncWord(hdr[FDDIMCOUNT]);
    auto y = static_cast<int64_t>(hdr[FDSPECNUM]);
    if (dimCount == 1 || y <= 0) y = 1;
    if (hdr[FDPIPEFLAG] == 0.0f) return y;
    const auto z3 = static_cast<int64_t>(hdr[FDF3SIZE]);
    const auto a4 = static_cast<int64_t>(hdr[FDF4SIZE]);
    const int64_t z = dimCount >= 3 && z3 > 0 ? z3 : 1;
    const int64_t a = dimCount >= 4 && z3 > 0 && a4 > 0 ? a4 : 1;
    return y * z * a;
}

// Limits are 1-based and inclusive: in a row of 1024, x1 = 1000 with nx = 25 ends exactly at 1024
// and passes. X is refused outside the row, not folded.
bool xInside(int64_t x1, int64_t nx, int64_t length) { return x1 >= 1 && x1 + nx - 1 <= length; }

// The result lies in 0 to period - 1. The C++ remainder takes the sign of the value, so -1 with
// period 128 gives -1 and is corrected to 127. Callers must keep a period of 0 out.
int64_t wrapIndex(int64_t value, int64_t period) {
    int64_t r = value % period;
    return r < 0 ? r + period : r;
}

// Opens a data file and reads its header; reports a failure and leaves the
// descriptor for the caller to close.
int openWithHeader(const char *path, int access, int &fd, float *hdr) {
    // Set before the open so that the caller has a defined value to close after a failure.
    fd = 0;
    int status = dataOpen(path, &fd, access);
    if (status != 0) {
        std::fprintf(stderr, "NMR I/O Error Opening File %s\n", path);
        return status;
    }
    status = rdFDATAU(fd, hdr);
    if (status != 0) std::fprintf(stderr, "NMR I/O Error Reading Header in File %s\n", path);
    return status;
}

// Runs a region transfer on a named file: opens it, reads its header, hands
// both to the transfer and closes the file in every case. A failing transfer
// is reported with the file's name ("Reading Data from", "Writing Data to").
template <typename Transfer>
int onFile(const char *path, int access, const char *failure, Transfer transfer) {
    int fd = 0;
    float hdr[FDATASIZE];
    int status = openWithHeader(path, access, fd, hdr);
    if (status == 0) {
        // The transfer runs only after a successful header read, because row length and offsets
        // are derived from that header.
        status = transfer(fd, hdr);
        if (status != 0) std::fprintf(stderr, "NMR I/O Error %s %s\n", failure, path);
    }
    dataClose(fd);
    return status;
}

}  // namespace

// Packs ny rows of nx floats into the buffer. Rows inside the file are read in one strided call;
// otherwise each row number is folded: with 128 rows, y1 = 127 and ny = 4 give rows 127, 128, 1
// and 2.
int rdNMRiU64(float *buffer, int fd, int64_t x1, int64_t nx, int64_t y1, int64_t ny, const float *hdr) {
    const int64_t length = rowLength(hdr), rows = rowCount(hdr);
    if (!xInside(x1, nx, length)) {
        std::fprintf(stderr, "NMR I/O Error: X Limits (%ld %ld of %ld).\n", static_cast<long>(x1),
                     static_cast<long>(x1 + nx - 1), static_cast<long>(length));
        return 1;
    }
    if (ny < 1) return 0;
    // With 1024 floats per row, y1 = 3 and x1 = 5 start 2 * 1024 + 4 floats after the header.
    if (y1 >= 1 && y1 + ny - 1 <= rows)
        return mv_read64(fd, nx, HDR_FLOATS + (y1 - 1) * length + (x1 - 1), ny, length, buffer);
    for (int64_t y = y1; y < y1 + ny; ++y) {
        const int64_t row = wrapIndex(y - 1, rows);
        int status = mv_read64(fd, nx, HDR_FLOATS + row * length + (x1 - 1), 1, length, buffer);
        if (status != 0) {
            std::fprintf(stderr, "NMR I/O Error Reading Folded Y Axis.\n");
            return status;
        }
        buffer += nx;
    }
    return 0;
}

int rdNMRi64(float *buffer, const char *path, int64_t x1, int64_t nx, int64_t y1, int64_t ny) {
    return onFile(path, 1, "Reading Data from",
                  [&](int fd, const float *hdr) { return rdNMRiU64(buffer, fd, x1, nx, y1, ny, hdr); });
}

// Unlike rdNMRiU64 this form neither folds nor checks Y: the rows become a file offset as given,
// so the caller has to keep them within the data.
int rdNMRiZU(float *buffer, int fd, int x1, int nx, int y1, int ny, const float *hdr) {
    const int64_t length = rowLength(hdr);
    if (!xInside(x1, nx, length)) {
        std::fprintf(stderr, "NMR I/O Error: X Limits.\n");
        return 1;
    }
    return mv_read64(fd, nx, HDR_FLOATS + int64_t{y1 - 1} * length + (x1 - 1), ny, length, buffer);
}

int rdNMRiZ(float *buffer, const char *path, int x1, int nx, int y1, int ny) {
    return onFile(path, 1, "Reading Data from",
                  [&](int fd, const float *hdr) { return rdNMRiZU(buffer, fd, x1, nx, y1, ny, hdr); });
}

namespace {

// Prints the refusal itself, so callers only have to return.
bool zBoundsOk(int z1, int nz, int nZ) {
    if (z1 >= 1 && z1 + nz - 1 <= nZ) return true;
    std::fprintf(stderr, "NMR I/O Error with Z Bounds %ld %ld\n", static_cast<long>(z1), static_cast<long>(nz));
    return false;
}

}  // namespace

int rdNMRi3D(float *buffer, char *const *names, int nZ, int x1, int nx, int y1, int ny, int z1, int nz) {
    // An empty series cannot be folded, as that would divide by 0. In this case zBoundsOk is bound
    // to fail and is called for its message. Other plane numbers may lie outside: z1 = 0 of 64
    // reads the last file.
    if (nz > 0 && nZ < 1 && !zBoundsOk(z1, nz, nZ)) return 1;
    for (int i = 0; i < nz; ++i) {
        const char *name = names[wrapIndex(z1 + i - 1, nZ)];
        int status = rdNMRi64(buffer, name, x1, nx, y1, ny);
        if (status != 0) {
            std::fprintf(stderr, "NMR I/O Error Reading Data from %s\n", name);
            return status;
        }
        // Widened before the multiplication, since the size of a plane can exceed the range of
        // int.
        buffer += int64_t{nx} * ny;
    }
    return 0;
}

int rdNMRi4D(float *buffer, char *const *names, int nZ, int nA, int x1, int nx, int y1, int ny, int z1, int nz, int a1,
             int na) {
    if (na > 0 && nz > 0 && (nZ < 1 || nA < 1)) {
        std::fprintf(stderr, "NMR I/O Error with A Bounds %ld %ld\n", static_cast<long>(a1), static_cast<long>(na));
        return 1;
    }
    for (int a = a1; a < a1 + na; ++a) {
        for (int z = z1; z < z1 + nz; ++z) {
            // Z runs fastest in the name list: with 64 Z planes, a = 2 and z = 3 pick names[64 * 1
            // + 2]. Both numbers are folded first, so a = 0 means the last A plane.
            const char *name = names[int64_t{nZ} * wrapIndex(a - 1, nA) + wrapIndex(z - 1, nZ)];
            if (rdNMRi64(buffer, name, x1, nx, y1, ny) != 0) {
                std::fprintf(stderr, "NMR I/O Error Reading Data from %s\n", name);
                return 1;
            }
            buffer += int64_t{nx} * ny;
        }
    }
    return 0;
}

// Writes data rows only. The header, with its minimum and maximum, stays as it is and may no
// longer fit the data afterwards. Y is neither folded nor checked here.
int wrNMRiU64(const float *buffer, int fd, int64_t x1, int64_t nx, int64_t y1, int64_t ny, const float *hdr) {
    const int64_t length = rowLength(hdr);
    if (!xInside(x1, nx, length)) {
        std::fprintf(stderr, "NMR I/O Error: X Limits.\n");
        return 1;
    }
    return mv_write64(fd, nx, HDR_FLOATS + (y1 - 1) * length + (x1 - 1), ny, length, buffer);
}

int wrNMRi64(const float *buffer, const char *path, int64_t x1, int64_t nx, int64_t y1, int64_t ny) {
    // Access 3 has to permit reading as well, because onFile reads the header through the same
    // descriptor before the rows are written.
    return onFile(path, 3, "Writing Data to",
                  [&](int fd, const float *hdr) { return wrNMRiU64(buffer, fd, x1, nx, y1, ny, hdr); });
}

int wrNMRi3D(const float *buffer, char *const *names, int nZ, int x1, int nx, int y1, int ny, int z1, int nz) {
    // Checked before the first file is opened, so refused limits change nothing; folding as in the
    // reader would overwrite planes at the other end. A later failure leaves the earlier planes
    // written.
    if (!zBoundsOk(z1, nz, nZ)) return 1;
    for (int i = 0; i < nz; ++i) {
        const char *name = names[z1 - 1 + i];
        int status = wrNMRi64(buffer, name, x1, nx, y1, ny);
        if (status != 0) {
            std::fprintf(stderr, "NMR I/O Error Writing Data to %s\n", name);
            return status;
        }
        buffer += int64_t{nx} * ny;
    }
    return 0;
}

int wrNMRi4D(const float *buffer, char *const *names, int nZ, int nA, int x1, int nx, int y1, int ny, int z1, int nz,
             int a1, int na) {
    if (a1 < 1 || a1 + na - 1 > nA) {
        std::fprintf(stderr, "NMR I/O Error with A Bounds %ld %ld\n", static_cast<long>(a1), static_cast<long>(na));
        return 1;
    }
    // With no A planes asked for, the Z limits do not matter and are not judged.
    if (na < 1) return 0;
    if (!zBoundsOk(z1, nz, nZ)) return 1;
    for (int a = a1; a < a1 + na; ++a) {
        for (int z = z1; z < z1 + nz; ++z) {
            const char *name = names[int64_t{nZ} * (a - 1) + (z - 1)];
            if (wrNMRi64(buffer, name, x1, nx, y1, ny) != 0) {
                std::fprintf(stderr, "NMR I/O Error Writing Data to %s\n", name);
                return 1;
            }
            buffer += int64_t{nx} * ny;
        }
    }
    return 0;
}

// Counts each % that has a character after it and takes %% as literal text: %%%d gives 1, and a
// single % at the very end is not counted. Which letter follows is not checked here; planeName
// does that.
int getFmtCount(const char *text) {
    if (text == nullptr) return 0;
    const size_t length = std::strlen(text);
    if (length < 2) return 0;
    int count = 0;
    for (size_t i = 0; i + 1 < length; ++i) {
        if (text[i] != '%') continue;
        if (text[i + 1] == '%')
            ++i;
        else
            ++count;
    }
    return count;
}

int isZFmt(const char *text) { return getFmtCount(text) == 1 ? 1 : 0; }

int isAZFmt(const char *text) { return getFmtCount(text) == 2 ? 1 : 0; }

// Plain text is copied and each conversion rewritten: %03d with 7 becomes %03lld and yields 007.
// The name grows in a string and reaches out only at the end, so a refusal leaves out untouched.
int planeName(char *out, size_t size, const char *nameTemplate, long first, long second) {
    const long values[2] = {first, second};
    int used = 0;
    std::string name;
    auto refuse = [&](const char *why) {
        std::fprintf(stderr, "NMR I/O Error: %s in File Name Template %s\n", why, nameTemplate);
        return 1;
    };
    // Tested before refuse can run, because refuse prints the template.
    if (nameTemplate == nullptr) return 1;
    for (const char *p = nameTemplate; *p != '\0';) {
        if (*p != '%') {
            name += *p++;
            continue;
        }
        if (p[1] == '%') {
            name += '%';
            p += 2;
            continue;
        }
        // Rebuild the conversion from the parts an integer conversion may
        // have, so that only a 64-bit integer is ever formatted.
        std::string spec = "%";
        const char *q = p + 1;
        // A field width or precision is refused before anything is
        // formatted: padding to a billion characters costs seconds.
        bool tooWide = false;
        auto digits = [&] {
            size_t value = 0;
            while (std::isdigit(static_cast<unsigned char>(*q))) {
                // The value is capped at size, so a long string of digits cannot overflow it.
                // Reaching the cap is already too wide, since the terminator needs a place too.
                value = std::min<size_t>(value * 10 + static_cast<size_t>(*q - '0'), size);
                spec += *q++;
            }
            if (value >= size) tooWide = true;
        };
        while (*q != '\0' && std::strchr("-+ #0", *q)) spec += *q++;
        digits();
        if (*q == '.') {
            spec += *q++;
            digits();
        }
        while (*q != '\0' && std::strchr("hlqjzt", *q)) ++q;
        // The end of the text is tested separately because strchr also finds the terminator. A *
        // as width is no digit, so it arrives here and is refused, and snprintf is not made to
        // fetch an argument that was not passed.
        if (*q == '\0' || !std::strchr("diouxX", *q)) return refuse("Bad Conversion");
        if (used == 2) return refuse("Too Many Conversions");
        if (tooWide) return refuse("Name Too Long");
        // The length letters of the template were skipped; ll takes their place to match the long
        // long argument.
        spec += "ll";
        spec += *q;
        const long long value = values[used++];
        // The first call only measures. The piece then gets one more character for the terminator,
        // which c_str drops again when it is appended.
        const int needed = std::snprintf(nullptr, 0, spec.c_str(), value);
        if (needed < 0 || static_cast<size_t>(needed) >= size) return refuse("Name Too Long");
        std::string piece(static_cast<size_t>(needed) + 1, '\0');
        std::snprintf(piece.data(), piece.size(), spec.c_str(), value);
        name += piece.c_str();
        p = q + 1;
    }
    // Pieces that fit one by one can still be too long together with the plain text.
    if (name.size() >= size) return refuse("Name Too Long");
    std::memcpy(out, name.c_str(), name.size() + 1);
    return 0;
}

// The header of the first file supplies the size and the plane counts for the whole series; the
// other headers are not read. A file that fails is counted and the loop goes on, so the rest are
// still handled.
int truncNMR(const char *nameTemplate, int verbose) {
    char name[1024];
    float hdr[FDATASIZE];
    if (planeName(name, sizeof name, nameTemplate, 1, 1) != 0 || rdFDATA(name, hdr) != 0) {
        std::fprintf(stderr, "NMR I/O Truncate Error Reading Header in File %s\n", name);
        return 1;
    }
    const int dimCount = truncWord(hdr[FDDIMCOUNT]);
    // A dimension that the data lacks, or whose size is below 1, counts as one plane.
    auto countOf = [&](int dim) {
        int n = dimCount >= dim ? getParmI(hdr, NDSIZE, dim) : 1;
        return n < 1 ? 1 : n;
    };
    const int zCount = countOf(3), aCount = countOf(4);
    FileSize record;
    const auto size = static_cast<long>(getNMRBytes(hdr, 0, &record));

    int errors = 0;
    auto truncOne = [&](long first, long second) {
        if (planeName(name, sizeof name, nameTemplate, first, second) != 0 ||
            DataTrunc(name, size, nullptr, verbose) != 0)
            ++errors;
    };
    // The first field is the A number and the second the Z number: 64 Z and 32 A planes mean 2048
    // files.
    if (isAZFmt(nameTemplate)) {
        for (int a = 1; a <= aCount; ++a)
            for (int z = 1; z <= zCount; ++z) truncOne(a, z);
    } else if (isZFmt(nameTemplate)) {
        // With a single field a 4D series has one file for each A number, so 64 Z and 32 A planes
        // mean 32 files.
        const int files = dimCount == 4 ? aCount : zCount;
        for (int i = 1; i <= files; ++i) truncOne(i, 0);
    } else {
        truncOne(1, 1);
    }
    if (errors == 0) return 0;
    std::fprintf(stderr, "NMR I/O Truncate Error: %d Errors while truncating %s\n", errors, nameTemplate);
    return 1;
}

// Scans n values at the start of every n * step floats: n = 512 with step = 2 covers the first
// half of each 1024-float row. data[0] is read before the loop, so at least one value is needed.
// Only the header in memory changes.
int getNMRMinMax64(const float *data, int64_t n, int64_t rows, int step, float *hdr) {
    float lo = data[0], hi = data[0];
    for (int64_t r = 0; r < rows; ++r) minMax264(data + r * n * step, n, &lo, &hi);
    hdr[FDMIN] = hdr[FDDISPMIN] = lo;
    hdr[FDMAX] = hdr[FDDISPMAX] = hi;
    hdr[FDSCALEFLAG] = 1.0f;
    return 0;
}

namespace {

// Floats a rescan covers: the whole data set of a stream-layout file, one
// cube of a 4D series of cubes, else one plane.
int64_t scanCount(const float *hdr) {
    const int dimCount = truncWord(hdr[FDDIMCOUNT]);
    // Complex data counts double: 512 points, 128 rows and 64 planes give 131072 floats for a
    // plane file and 8388608 for a stream. Sizes of 0 are not corrected, so the count can be 0,
    // which checkRescan refuses.
    const int64_t q = hdr[FDQUADFLAG] == 1.0f ? 1 : 2;
    const auto s = static_cast<int64_t>(hdr[FDSIZE]);
    const int64_t y = dimCount < 2 ? 1 : static_cast<int64_t>(hdr[FDSPECNUM]);
    const int64_t z = dimCount < 3 ? 1 : static_cast<int64_t>(hdr[FDF3SIZE]);
    const int64_t a = dimCount < 4 ? 1 : static_cast<int64_t>(hdr[FDF4SIZE]);
    const bool pipe = hdr[FDPIPEFLAG] != 0.0f;
    switch (dimCount) {
    case 2: return q * s * y;
    case 3: return pipe ? q * s * y * z : q * s * y;
    case 4: return pipe ? q * s * y * z * a : hdr[FDCUBEFLAG] != 0.0f ? q * s * y * z : q * s * y;
    default: return q * s;
    }
}

// For complex data with s = 512 the real halves start at 0, 1024 and so on, the imaginary ones at
// 512, 1536 and so on. A rest shorter than a full pair is left out.
void scanRange(const float *data, int64_t count, int64_t s, bool whole, bool realHalf, float &lo, float &hi) {
    if (count < 1) return;
    if (whole) {
        lo = hi = data[0];
        minMax264(data, count, &lo, &hi);
        return;
    }
    lo = hi = 0.0f;
    for (int64_t block = 0; block + 2 * s <= count; block += 2 * s)
        minMax264(data + block + (realHalf ? 0 : s), s, &lo, &hi);
}

// What a rescan can trust before it reads: a whole header that passes the
// header test, and at least the data that the header counts. A cut or
// foreign file is named with the cause instead of being reported as 0 to 0.
int checkRescan(const char *path, const float *hdr, int64_t count) {
    struct stat info {};
    // A failed stat counts as 0 bytes, which the size test below refuses.
    const int64_t bytes = safe_stat(path, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
    float work[FDATASIZE];
    // testHdr gets a copy, so the caller's header keeps the values from which the count was
    // derived.
    std::memcpy(work, hdr, sizeof work);
    if (testHdr(work) == 2) {
        std::fprintf(stderr, "NMR I/O Error Reading Header in File %s\n", path);
        std::fprintf(stderr, "NMR I/O Error: %s does not start with a valid data header.\n", path);
        return 1;
    }
    // Dividing the file size instead of multiplying the count keeps a huge header count from
    // overflowing here. 1000 bytes after the header hold 250 values; surplus data is accepted.
    if (count < 1 || count > (bytes - 4 * HDR_FLOATS) / 4) {
        std::fprintf(stderr, "NMR I/O Error Reading Data in File %s\n", path);
        std::fprintf(stderr, "NMR I/O Error: the header counts %lld values, the file holds %lld after the header.\n",
                     static_cast<long long>(count),
                     static_cast<long long>(std::max<int64_t>(0, bytes / 4 - HDR_FLOATS)));
        return 1;
    }
    return 0;
}

}  // namespace

// Finds the lowest and highest data value and, with updateFlag, stores them in the file. Both
// results are 0 until the data has been read, and they keep the range found even if the header
// write then fails.
int Vastrelo2(const char *path, int realFlag, int imagFlag, int updateFlag, float *minimum, float *maximum) {
    *minimum = *maximum = 0.0f;
    if (!fileExists(path)) return 1;
    struct stat info {};
    // Tested before the header read so that a short file is reported with its byte count.
    if (safe_stat(path, &info) == 0 && info.st_size < 4 * HDR_FLOATS) {
        std::fprintf(stderr, "NMR I/O Error Reading Header in File %s\n", path);
        std::fprintf(stderr, "NMR I/O Error: %s holds %lld bytes, less than one %lld-byte header.\n", path,
                     static_cast<long long>(info.st_size), static_cast<long long>(4 * HDR_FLOATS));
        return 1;
    }
    // Both swap settings are put back at the end, so nothing may return early from here on:
    // failures leave status at 1 and run down to the clean-up.
    const int autoSwap = getAutoSwapFlag(), byteSwap = getByteSwapFlag();
    setByteSwapFlag(0);

    float hdr[FDATASIZE];
    int swapped = 0;
    int fd = 0;
    float *data = nullptr;
    int64_t count = 0;
    int status = 1;
    if (rdFDATAS(path, hdr, &swapped) != 0) {
        std::fprintf(stderr, "NMR I/O Error Reading Header in File %s\n", path);
        std::fprintf(stderr, "NMR I/O Error: %s does not start with a valid data header.\n", path);
    } else if (count = scanCount(hdr), checkRescan(path, hdr, count) == 0) {
        // Allocated only after checkRescan, so a false count cannot ask for more memory than the
        // file has data.
        data = fltMalloc64("Vastrelo", count);
        if (!data) count = 0;
    }
    if (data && dataOpen(path, &fd, 1) == 0 && DataPos(fd, 4 * HDR_FLOATS) == 0 && DataRead(fd, data, 4 * count) == 0) {
        const bool real = hdr[FDQUADFLAG] == 1.0f;
        float lo = 0.0f, hi = 0.0f;
        // Real data, or complex data with both flags set, is scanned whole. Otherwise realFlag
        // picks the real halves, and without it the imaginary halves are scanned.
        scanRange(data, count, static_cast<int64_t>(hdr[FDSIZE]), real || (realFlag && imagFlag), realFlag != 0, lo,
                  hi);
        *minimum = lo;
        *maximum = hi;
        hdr[FDMIN] = lo;
        hdr[FDMAX] = hi;
        status = 0;
        if (updateFlag) {
            // A header that was swapped on reading is swapped again before the write, so it keeps
            // the byte order of the file.
            if (swapped) swapHdr(hdr);
            status = wrFDATA(path, hdr);
        }
    } else if (data) {
        std::fprintf(stderr, "NMR I/O Error Reading Data in File %s\n", path);
    }
    dataClose(fd);
    setAutoSwapFlag(autoSwap);
    setByteSwapFlag(byteSwap);
    if (data) unAlloc64("Vastrelo", data, 4 * count);
    return status;
}

// Scans only the real halves of complex data and asks for the header update; the range itself is
// dropped.
int Vastrelo(const char *path) {
    if (path == nullptr || *path == '\0') return 1;
    float lo = 0.0f, hi = 0.0f;
    return Vastrelo2(path, 1, 0, 1, &lo, &hi);
}

// Stops at the first failing file; the headers of the files before it have been rewritten by then.
int Vastrelo3D(char *const *names, int count) {
    for (int i = 0; i < count; ++i)
        if (Vastrelo(names[i]) != 0) return 1;
    return 0;
}

}  // namespace vl
