/*
 * Turns the FID records of a Varian file into float vectors. varRead fills a buffer with one group
 * of records, and var2fid converts one Z component of it into a plane, leaving the group intact
 * for the next component. varReadVectors and var2fidVectors do the same for a few vectors at a
 * time, with varRecordOf giving the record behind each vector. Both paths widen 2-byte words right
 * after reading and end in convertRecord, which expects 4-byte words. Sequential reads depend on
 * where the previous call left fd.
 */
#include "convert/varian.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/dataio.h"

namespace vl {

namespace {

uint32_t reverse4(uint32_t v) { return __builtin_bswap32(v); }

int32_t field32(const unsigned char *p, bool swap) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(swap ? reverse4(v) : v);
}

int readBytes(int fd, bool stream, unsigned char *buffer, int64_t bytes) {
    if (bytes <= 0) return 0;
    int status = stream ? dataReadCB(fd, buffer, bytes, -1, 0) : dataReadCB(fd, buffer, bytes, 0, 0);
    if (status) std::fprintf(stderr, "Gruvelin Error Reading Input.\n");
    return status;
}

int readAt(int fd, bool stream, int64_t offset, unsigned char *buffer, int64_t bytes) {
    if (stream || DataPos(fd, offset)) {
        std::fprintf(stderr, "Gruvelin Error Positioning Input.\n");
        return 1;
    }
    return readBytes(fd, stream, buffer, bytes);
}

// Widens every record's 2-byte words to 4-byte integers in the machine's
// byte order, from the last record back so that the widening fits in place.
// The words are put in the machine's order before they are widened, so that
// their values, not their byte images, are kept.
void widen(const VarianLayout &layout, unsigned char *group, int64_t records) {
    const int64_t pad = 4 * layout.padWords, w = layout.words();
    const int64_t narrow = pad + 2 * w, wide = pad + 4 * w;
    // With a 28-byte pad and two words a record grows from 32 to 36 bytes, so record 1 moves from
    // byte 32 to byte 36 while record 0 stays where it is.
    for (int64_t r = records - 1; r >= 0; r--) {
        const unsigned char *src = group + r * narrow;
        unsigned char *dst = group + r * wide;
        for (int64_t i = w - 1; i >= 0; i--) {
            uint16_t u;
            std::memcpy(&u, src + pad + 2 * i, 2);
            if (layout.swap) u = static_cast<uint16_t>(u >> 8 | u << 8);
            const int32_t v = static_cast<int16_t>(u);
            std::memcpy(dst + pad + 4 * i, &v, 4);
        }
        // The pad goes last: in that example record 1's new pad covers bytes 36 to 63, and its
        // narrow words at 60 to 63 must have been read by then.
        std::memmove(dst, src, pad);
    }
}

// One word of a widened group as a float, in the machine's byte order.
float wordValue(const VarianLayout &layout, const unsigned char *p) {
    uint32_t u;
    std::memcpy(&u, p, 4);
    // 2-byte words were put in order when they were widened.
    if (layout.swap && layout.wordSize == 4) u = reverse4(u);
    if (layout.i2r) return static_cast<float>(static_cast<int32_t>(u));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Converts one record into vector v of the plane with the factors of its
// real and imaginary words.
void convertRecord(const VarianLayout &layout, const unsigned char *group, int64_t record, float *plane, int64_t v,
                   float reFactor, float imFactor, float *minValue, float *maxValue) {
    const int64_t w = layout.words();
    // Records are spaced as widened ones, whatever the word size in the file; for 4-byte words
    // that equals recordBytes().
    const unsigned char *words = group + record * (4 * layout.padWords + 4 * w) + 4 * layout.padWords;
    const int64_t n = layout.xPoints;
    const bool complex = layout.xQuad == 2;
    float *re = plane + v * w;
    float *im = re + n;
    for (int64_t j = 0; j < n; j++) {
        float x = 0.0f;
        // The file interleaves the two parts and the vector keeps them apart: r0 i0 r1 i1 becomes
        // r0 r1 i0 i1.
        if (complex) {
            x = reFactor * wordValue(layout, words + 8 * j);
            im[j] = imFactor * wordValue(layout, words + 8 * j + 4);
        } else {
            x = reFactor * wordValue(layout, words + 4 * j);
        }
        re[j] = x;
        // The extremes are only ever widened, so the caller has to set them before the first
        // vector.
        if (x > *maxValue) *maxValue = x;
        if (x < *minValue) *minValue = x;
    }
}

float baseFactor(const VarianLayout &layout, int zq, int aq) {
    if (!layout.sign) return 1.0f;
    // The second Z and the second A component each flip the sign, so with both at 2 the flips
    // cancel and the factor is 1.
    return (zq == 1 ? 1.0f : -1.0f) * (aq == 2 ? -1.0f : 1.0f);
}

// Factors of a Y-real (first) or Y-imaginary (second) record of a pair.
std::pair<float, float> pairFactors(const VarianLayout &layout, float s, bool yImag) {
    if (!layout.sign) return {1.0f, 1.0f};
    if (layout.xQuad == 2) return yImag ? std::make_pair(-s, s) : std::make_pair(s, -s);
    return yImag ? std::make_pair(-s, -s) : std::make_pair(s, s);
}

}  // namespace

void readVarianHeader(const unsigned char *raw, bool swap, VarianHeader &h) {
    std::memcpy(h.raw, raw, VARIAN_HDR_BYTES);
    h.fidCount = field32(raw, swap);
    h.expCount = field32(raw + 4, swap);
    h.fidSize = field32(raw + 8, swap);
    h.wordSize = field32(raw + 12, swap);
    h.traceBytes = field32(raw + 16, swap);
    uint16_t status;
    std::memcpy(&status, raw + 26, 2);
    h.status = swap ? static_cast<uint16_t>(status >> 8 | status << 8) : status;
}

void printVarianSwapHelp() {
    const char *lines[] = {
        "Byte-Swap Options:\n",
        " -swap             Do Four-Byte Swap (Default).\n",
        " -noswap           Suppress Four-Byte Swap.\n",
        " -aswap            Suppress Four-Byte Swap.\n",
        "                   (Meaning is System-dependant)\n",
        " -noaswap          Do Four-Byte Swap.\n",
        "                   (Meaning is System-dependant)\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);
}

int varOpen(const char *name, int *fd) {
    if (!name || !*name) {
        *fd = 0;
        return 0;
    }
    return dataOpen(name, fd, 1) ? 1 : 0;
}

int varRead(const VarianLayout &layout, int fd, bool stream, int zIdx, int aIdx, int aq, unsigned char *group) {
    const int64_t b = layout.recordBytes();
    int64_t records = 0;
    if (layout.dimCount != 4) {
        // Reads on from the current position without using zIdx, aIdx or aq, so the groups have to
        // be asked for in file order.
        records = layout.groupRecords();
        int status = readBytes(fd, stream, group, records * b);
        if (status) return status;
    } else {
        const int64_t ny = layout.ySize / layout.yQuad, nz = layout.zSize / layout.zQuad;
        // A chunk holds the records of one Y increment for one A component, with all its Y and Z
        // components.
        const int64_t chunk = layout.zQuad * layout.yQuad * b, h = 4 * layout.hdrWords;
        const int64_t z = zIdx - 1, a = aIdx - 1, c = aq - 1;
        unsigned char *at = group;
        for (int64_t yi = 0; yi < ny; yi++) {
            int status = 0;
            switch (layout.aqOrd) {
            case 0:
                // A components vary fastest, then Y, Z and A increments. With ny 3, nz 2 and aQuad
                // 2, the indexes a = 0, z = 1, yi = 2, c = 1 lie (1 * 3 + 2) * 2 + 1 = 11 chunks
                // past the header.
                status = readAt(fd, stream, h + (((a * nz + z) * ny + yi) * layout.aQuad + c) * chunk, at, chunk);
                break;
            case 2:
                // Here the A increments vary faster than Y. aSize already counts both components,
                // so it alone is the step from one Y increment to the next.
                status =
                    readAt(fd, stream, h + (((z * ny + yi) * layout.aSize) + a * layout.aQuad + c) * chunk, at, chunk);
                break;
            default: {
                // The A components are the fastest loop: single records, the
                // other components' records stepped over.
                const int64_t start =
                    h + ((a * nz + z) * ny + yi) * layout.aQuad * layout.yQuad * layout.zQuad * b + c * b;
                // The records lie aQuad records apart in the file but are packed side by side in
                // the group, the spacing that widen expects.
                for (int64_t r = 0; r < layout.zQuad * layout.yQuad && !status; r++)
                    status = readAt(fd, stream, start + r * layout.aQuad * b, at + r * b, b);
                break;
            }
            }
            if (status) return status;
            at += chunk;
        }
        records = ny * layout.zQuad * layout.yQuad;
    }
    if (layout.wordSize == 2) widen(layout, group, records);
    return 0;
}

int var2fid1(const VarianLayout &layout, unsigned char *group, float *plane, int zq, int aq, float *minValue,
             float *maxValue) {
    const float s = baseFactor(layout, zq, aq);
    const bool pairs = layout.xQuad == 2 && layout.aqOrd == 1;
    for (int64_t v = 0; v < layout.ySize; v++) {
        // Z components alternate in the group: with zQuad 2 and zq 2, vectors 0, 1, 2 come from
        // records 1, 3, 5.
        const int64_t record = zq - 1 + v * layout.zQuad;
        std::pair<float, float> f{s, s};
        if (pairs)
            f = pairFactors(layout, s, v % 2 == 1);
        else if (layout.xQuad == 2 && layout.sign)
            f = {s, -s};
        convertRecord(layout, group, record, plane, v, f.first, f.second, minValue, maxValue);
    }
    return 0;
}

int var2fid2(const VarianLayout &layout, unsigned char *group, float *plane, int zq, int aq, float *minValue,
             float *maxValue) {
    const float s = baseFactor(layout, zq, aq);
    for (int64_t i = 0; i < layout.ySize / 2; i++) {
        // With zQuad 2 an increment holds four records, a Y pair for each Z component: i = 1 and
        // zq = 2 give records 6 and 7 for vectors 2 and 3.
        const int64_t first = layout.zQuad == 2 ? 4 * i + 2 * (zq - 1) : 2 * i;
        for (int part = 0; part < 2; part++) {
            const auto f = pairFactors(layout, s, part == 1);
            convertRecord(layout, group, first + part, plane, 2 * i + part, f.first, f.second, minValue, maxValue);
        }
    }
    return 0;
}

int var2fid(const VarianLayout &layout, unsigned char *group, float *plane, int zq, int aq, float *minValue,
            float *maxValue) {
    // The same test picks the layout in varRecordOf and var2fidVectors; all three have to agree,
    // or vectors are taken from the wrong records.
    if (layout.aqOrd == 1 || layout.yQuad == 1) return var2fid1(layout, group, plane, zq, aq, minValue, maxValue);
    return var2fid2(layout, group, plane, zq, aq, minValue, maxValue);
}

int64_t varRecordOf(const VarianLayout &layout, int zq, int64_t v) {
    if (layout.aqOrd == 1 || layout.yQuad == 1) return zq - 1 + v * layout.zQuad;
    return layout.zQuad == 2 ? 4 * (v / 2) + 2 * (zq - 1) + v % 2 : v;
}

int varReadVectors(const VarianLayout &layout, int fd, bool stream, int64_t groupStart, int zq, int64_t first,
                   int64_t count, unsigned char *records) {
    const int64_t b = layout.recordBytes();
    // With real Z, vector v is record v, so reading on from the current position is enough and
    // groupStart goes unused. Calls must then follow the vectors' order.
    const bool sequential = layout.zQuad == 1;
    for (int64_t k = 0; k < count;) {
        // A run of records that lie side by side in the file.
        const int64_t record = varRecordOf(layout, zq, first + k);
        int64_t run = 1;
        while (k + run < count && varRecordOf(layout, zq, first + k + run) == record + run) run++;
        const int status = sequential ? readBytes(fd, stream, records + k * b, run * b)
                                      : readAt(fd, stream, groupStart + record * b, records + k * b, run * b);
        if (status) return status;
        k += run;
    }
    if (layout.wordSize == 2) widen(layout, records, count);
    return 0;
}

void var2fidVectors(const VarianLayout &layout, const unsigned char *records, float *vectors, int zq, int aq,
                    int64_t first, int64_t count, float *minValue, float *maxValue) {
    const float s = baseFactor(layout, zq, aq);
    const bool byZ = layout.aqOrd == 1 || layout.yQuad == 1;
    for (int64_t k = 0; k < count; k++) {
        // Parity comes from the vector's number in the plane, not from k, so a batch may start at
        // an odd vector: first = 3 makes its first record a Y-imaginary one.
        const bool yImag = (first + k) % 2 == 1;
        std::pair<float, float> f{s, s};
        if (!byZ || (layout.xQuad == 2 && layout.aqOrd == 1))
            f = pairFactors(layout, s, yImag);
        else if (layout.xQuad == 2 && layout.sign)
            f = {s, -s};
        convertRecord(layout, records, k, vectors, k, f.first, f.second, minValue, maxValue);
    }
}

}  // namespace vl
