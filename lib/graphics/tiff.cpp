/*
 * Writes uncompressed, single-strip TIFF images from interleaved RGB samples, three float planes
 * or palette indices. The float routes map their planes into a temporary interleaved buffer and
 * hand it to the matching RGB writer. The files share one layout: header, nine-entry directory,
 * the values too large for an entry, then the pixels. The directory stores fixed offsets, so
 * whatever is written ahead of the pixels must keep its order and size.
 */
#include "graphics/tiff.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/dataio.h"
#include "core/memory.h"
#include "graphics/targa.h"

namespace vl {

namespace {

constexpr uint16_t kShort = 3;
constexpr uint32_t kLong = 4;
// Header 8 bytes, entry count 2, nine entries of 12 and next-directory offset 4: 8 + 2 + 108 + 4 =
// 122.
constexpr uint32_t kDirectoryEnd = 122;
// The bits-per-sample values take eight bytes after the directory: 122 + 8.
constexpr uint32_t kRGBData = 130;
// The colour map takes 768 two-byte values after the directory: 122 + 1536.
constexpr uint32_t kPaletteData = 1658;

// Writes the fields of a TIFF file one at a time, counting them so that a
// failed write names its field.
struct FieldWriter {
    int fd;
    int item = 0;
    // The first non-zero status sticks: later puts return false without writing, so fields can be
    // chained with && and the outcome read once at the end.
    int status = 0;
    bool put(const void *bytes, size_t size) {
        if (status) return false;
        item++;
        if ((status = dataWriteC(fd, bytes, static_cast<int64_t>(size))) != 0) {
            fprintf(stderr, "Flt2TIFF Error at item %d\n", item);
            return false;
        }
        return true;
    }
    // Splitting by shifts keeps the file little-endian, as its II mark declares, whatever the
    // host's order: 258 goes out as 2, 1.
    bool u16(uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        return put(b, 2);
    }
    bool u32(uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        return put(b, 4);
    }
    // Twelve bytes in all. A single SHORT sits in the first two bytes of the value field with
    // zeros after it. Three SHORTs need six bytes and cannot fit in the field, so value then holds
    // a file offset.
    bool entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        return u16(tag) && u16(type) && u32(count) &&
               (type == kShort && count == 1 ? u16(value) && u16(0) : u32(value));
    }
};

struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};

// Header, the nine-entry directory and the next-directory offset.
bool writeDirectory(FieldWriter &w, const Entry (&entries)[9]) {
    // The 8 places the directory right behind the eight-byte header, and the 9 must equal the
    // length of the entries array.
    if (!(w.put("II", 2) && w.u16(42) && w.u32(8) && w.u16(9))) return false;
    for (const Entry &e : entries)
        if (!w.entry(e.tag, e.type, e.count, e.value)) return false;
    return w.u32(0);
}

// Returns the open status, the status of the first failed write, or 0. Once the file is open, a
// failed write still reaches closeImageOutput.
int writeRGBTiff(const char *path, const void *samples, int width, int height, uint16_t bits) {
    int fd;
    if (int status = openImageOutput(path, &fd)) {
        fprintf(stderr, "TIFF Error opening output file %s\n", path);
        return status;
    }
    // For example, 640 by 480 at 16 bits gives 640 * 480 * 3 * 2 = 1843200.
    const uint32_t bytes = static_cast<uint32_t>(width) * height * 3 * (bits / 8);
    // TIFF requires ascending tags. Rows per strip (278) equals the height, which makes the whole
    // image one strip.
    const Entry entries[9] = {{256, kLong, 1, static_cast<uint32_t>(width)},
                              {257, kLong, 1, static_cast<uint32_t>(height)},
                              {258, kShort, 3, kDirectoryEnd},
                              {259, kShort, 1, 1},
                              {262, kShort, 1, 2},
                              {273, kLong, 1, kRGBData},
                              {277, kShort, 1, 3},
                              {278, kLong, 1, static_cast<uint32_t>(height)},
                              {279, kLong, 1, bytes}};
    FieldWriter w{fd};
    // Three sample sizes. The last is written as 32 bits, so its zero upper half pads the block
    // from six bytes to the eight that kRGBData counts on.
    if (writeDirectory(w, entries) && w.u16(bits) && w.u16(bits) && w.u32(bits)) {
        if (bytes > 0 && (w.status = dataWriteC(fd, samples, bytes)) != 0)
            fprintf(stderr, "TIFF Error writing RGB data.\n");
    }
    closeImageOutput(fd);
    return w.status;
}

// Fills an interleaved buffer from three planes, the first plane row last.
template <typename T>
void fillFromPlanes(T *out, const float *planes[3], const float (*ranges)[4], int width, int height, long top) {
    for (int row = 0; row < height; row++) {
        T *line = out + static_cast<int64_t>(height - 1 - row) * width * 3;
        for (int x = 0; x < width; x++)
            for (int c = 0; c < 3; c++) {
                const float v = planes[c][static_cast<int64_t>(row) * width + x];
                const long mapped = mapChannel(v, ranges[c][0], ranges[c][1], ranges[c][2], ranges[c][3]);
                // Clamping has to precede the narrowing cast: a mapped 300 becomes 255 here, where
                // a bare cast to 8 bits would wrap it to 44.
                line[x * 3 + c] = static_cast<T>(std::clamp(mapped, 0L, top));
            }
    }
}

template <typename T>
int planeTiff(const char *path, const float *planes[3], float (*ranges)[4], int width, int height, long top,
              int (*writer)(const char *, const T *, int, int)) {
    const long modulus = top + 1;
    // Brings the last two values of each range, the output limits, to whole numbers below the
    // modulus in magnitude. For 8 bits, 255 stays 255 and 300.7 becomes 300 % 256 = 44. The
    // caller's array is changed in place.
    for (int c = 0; c < 3; c++)
        for (int k = 2; k < 4; k++) ranges[c][k] = static_cast<float>(static_cast<long>(ranges[c][k]) % modulus);
    TalliedBuffer<T> buffer("tiff", static_cast<int64_t>(width) * height * 3);
    if (!buffer) {
        fprintf(stderr, "TIFF Error allocating cRGB workspace.\n");
        return 1;
    }
    fillFromPlanes(buffer.get(), planes, ranges, width, height, top);
    if (int status = writer(path, buffer.get(), width, height)) {
        fprintf(stderr, "TIFF Error saving data.\n");
        return status;
    }
    return 0;
}

}  // namespace

int cRGB2tiff(const char *path, const unsigned char *rgb, int width, int height) {
    return writeRGBTiff(path, rgb, width, height, 8);
}

int sRGB2tiff(const char *path, const unsigned short *rgb, int width, int height) {
    return writeRGBTiff(path, rgb, width, height, 16);
}

int fRGB2tiff(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
              float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
              float bMax, int width, int height) {
    const float *planes[3] = {red, green, blue};
    float ranges[3][4] = {{rLow, rHigh, rMin, rMax}, {gLow, gHigh, gMin, gMax}, {bLow, bHigh, bMin, bMax}};
    return planeTiff<unsigned char>(path, planes, ranges, width, height, 255, cRGB2tiff);
}

int fRGB2tiff16(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
                float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
                float bMax, int width, int height) {
    const float *planes[3] = {red, green, blue};
    float ranges[3][4] = {{rLow, rHigh, rMin, rMax}, {gLow, gHigh, gMin, gMax}, {bLow, bHigh, bMin, bMax}};
    return planeTiff<unsigned short>(path, planes, ranges, width, height, 65535, sRGB2tiff);
}

// Same sequence as the RGB writer, but with one byte per pixel and the colour map in place of the
// sample sizes.
int cPix2tiff(const char *path, const unsigned char *pixels, const XColor *table, int count, int width, int height) {
    int fd;
    if (int status = openImageOutput(path, &fd)) {
        fprintf(stderr, "TIFF Error opening output file %s\n", path);
        return status;
    }
    const uint32_t bytes = static_cast<uint32_t>(width) * height;
    const Entry entries[9] = {{256, kLong, 1, static_cast<uint32_t>(width)},
                              {257, kLong, 1, static_cast<uint32_t>(height)},
                              {258, kShort, 1, 8},
                              {259, kShort, 1, 1},
                              {262, kShort, 1, 3},
                              {273, kLong, 1, kPaletteData},
                              {278, kLong, 1, static_cast<uint32_t>(height)},
                              {279, kLong, 1, bytes},
                              {320, kShort, 768, kDirectoryEnd}};
    FieldWriter w{fd};
    if (writeDirectory(w, entries)) {
        bool ok = true;
        // TIFF stores the map as 256 reds, then 256 greens, then 256 blues. X colour components
        // are 16-bit already, so they need no scaling.
        for (int channel = 0; channel < 3 && ok; channel++)
            for (int i = 0; i < 256 && ok; i++) {
                // Short tables repeat their last cell: with count 16, index 200 reads table[15]. A
                // count of 0 still reads table[0], so one cell must exist.
                const XColor &cell = table[std::min(i, std::max(count - 1, 0))];
                ok = w.u16(channel == 0 ? cell.red : (channel == 1 ? cell.green : cell.blue));
            }
        if (ok && bytes > 0 && (w.status = dataWriteC(fd, pixels, bytes)) != 0)
            fprintf(stderr, "TIFF Error writing color index data.\n");
    }
    closeImageOutput(fd);
    return w.status;
}

int cPix2tiffX(const char *, const unsigned long *, int, int) { return 0; }

}  // namespace vl
