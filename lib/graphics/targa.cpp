/*
 * Builds a Targa image completely in memory and writes it after an 18-byte header, to a file or to
 * standard output. The public writers differ only in the fill function they hand to writeTarga,
 * which handles the buffer, the opening, the header, the data and the closing. Float planes pass
 * through mapChannel and byte pixels through a colour table, and both come out in the blue, green,
 * red order that Targa requires. Failures of the I/O layer are returned with its own status, a
 * failed allocation as 1.
 */
#include "graphics/targa.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/dataio.h"
#include "core/memory.h"

namespace vl {

namespace {

constexpr int kHeaderSize = 18;

// Type 2 is uncompressed true colour, and sizes are stored low byte first: a width of 300 becomes
// 44, 1. The bytes left at 0 mean no colour map, no image ID and a lower-left origin, so row 0 of
// the data is the bottom row.
void targaHeader(unsigned char *header, int width, int height, int bits) {
    for (int i = 0; i < kHeaderSize; i++) header[i] = 0;
    header[2] = 2;
    header[12] = static_cast<unsigned char>(width & 0xFF);
    header[13] = static_cast<unsigned char>((width >> 8) & 0xFF);
    header[14] = static_cast<unsigned char>(height & 0xFF);
    header[15] = static_cast<unsigned char>((height >> 8) & 0xFF);
    header[16] = static_cast<unsigned char>(bits);
}

// Writes a Targa file whose pixel bytes fill() puts into the buffer.
template <typename Fill>
int writeTarga(const char *path, int width, int height, int bytesPerPixel, Fill fill) {
    // Widened before multiplying, because the size of a large image can exceed an int.
    const int64_t bytes = static_cast<int64_t>(width) * height * bytesPerPixel;
    // Allocated before the output is opened, so that a lack of memory leaves an existing file
    // untouched. An empty image still gets one byte, and its file consists of the header alone.
    TalliedBuffer<unsigned char> buffer("tga", bytes > 0 ? bytes : 1);
    if (!buffer.get()) {
        fprintf(stderr, "TARGA Error allocating cRGB workspace.\n");
        return 1;
    }
    int fd;
    if (int status = openImageOutput(path, &fd)) {
        fprintf(stderr, "TARGA Error opening output file %s\n", path);
        return status;
    }
    if (int status = wrTargaHdr(fd, width, height, bytesPerPixel * 8)) {
        fprintf(stderr, "TARGA Error writing header.\n");
        closeImageOutput(fd);
        return status;
    }
    // fill must write exactly the counted bytes, as it is given no length to check against.
    fill(buffer.get());
    int status = 0;
    if (bytes > 0 && (status = dataWriteC(fd, buffer.get(), bytes)) != 0)
        fprintf(stderr, "TARGA Error writing RGB image data.\n");
    closeImageOutput(fd);
    return status;
}

// Keeps the low 8 bits, so values outside a byte wrap: 256 gives 0 and -1 gives 255.
unsigned char low8(long v) { return static_cast<unsigned char>(v & 0xFF); }

// A value as a long: held to a range that any long holds, nan as 0.
long heldLong(double v) { return std::isnan(v) ? 0 : static_cast<long>(std::clamp(v, -1.0e18, 1.0e18)); }

// Byte quantities: the output range of an 8-bit channel is taken modulo 256.
float byteRange(float v) { return static_cast<float>(heldLong(v) % 256); }

}  // namespace

// Maps 5 in 0..10 onto 0..255 as 127.5, truncated to 127. Equal limits give outMin for every v,
// and outMin may exceed outMax to invert a channel. low must not exceed high, or every v gives
// outMax.
long mapChannel(float v, float low, float high, float outMin, float outMax) {
    const float scale = high != low ? (outMax - outMin) / (high - low) : 1.0f;
    // The argument order matters for nan: the comparison inside max fails and returns low, so a
    // nan pixel becomes outMin.
    const float held = std::min(high, std::max(low, v));
    return heldLong((held - low) * scale + outMin);
}

// Descriptor 1 stands for standard output, and closeImageOutput recognises it by that number.
int openImageOutput(const char *path, int *fd) {
    if (!path || !path[0]) {
        *fd = 1;
        return 0;
    }
    return dataOpen(path, fd, 4);
}

void closeImageOutput(int fd) {
    // Standard output stays open, since the rest of the process may still write to it.
    if (fd != 1) dataClose(fd);
}

int wrTargaHdr(int fd, int width, int height, int bitsPerPixel) {
    unsigned char header[kHeaderSize];
    targaHeader(header, width, height, bitsPerPixel);
    return dataWriteC(fd, header, kHeaderSize);
}

// Each plane must hold width * height values, starting with the bottom row.
int fRGB2tga24(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
               float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
               float bMax, int width, int height) {
    // The limits are reduced once, before the loop. 0 to 255 stays as it is, but 0 to 256 becomes
    // 0 to 0 and makes the channel constant.
    const float rm = byteRange(rMin), rM = byteRange(rMax), gm = byteRange(gMin), gM = byteRange(gMax);
    const float bm = byteRange(bMin), bM = byteRange(bMax);
    return writeTarga(path, width, height, 3, [&](unsigned char *out) {
        const int64_t n = static_cast<int64_t>(width) * height;
        for (int64_t i = 0; i < n; i++) {
            *out++ = low8(mapChannel(blue[i], bLow, bHigh, bm, bM));
            *out++ = low8(mapChannel(green[i], gLow, gHigh, gm, gM));
            *out++ = low8(mapChannel(red[i], rLow, rHigh, rm, rM));
        }
    });
}

// Works like fRGB2tga24, with alpha as the fourth byte of each pixel, scaled by limits of its own.
int fRGB2tga32(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
               float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
               float bMax, const float *alpha, float aLow, float aHigh, float aMin, float aMax, int width, int height) {
    return writeTarga(path, width, height, 4, [&](unsigned char *out) {
        const int64_t n = static_cast<int64_t>(width) * height;
        for (int64_t i = 0; i < n; i++) {
            *out++ = low8(mapChannel(blue[i], bLow, bHigh, byteRange(bMin), byteRange(bMax)));
            *out++ = low8(mapChannel(green[i], gLow, gHigh, byteRange(gMin), byteRange(gMax)));
            *out++ = low8(mapChannel(red[i], rLow, rHigh, byteRange(rMin), byteRange(rMax)));
            *out++ = low8(mapChannel(alpha[i], aLow, aHigh, byteRange(aMin), byteRange(aMax)));
        }
    });
}

namespace {

// A pixel value beyond the table takes its last cell rather than reading
// past it.
const XColor &cellOf(const XColor *table, int count, unsigned char value) {
    // A count of 0 or less switches the limit off, and the table must then have a cell for all 256
    // pixel values.
    return table[count > 0 ? std::min(static_cast<int>(value), count - 1) : value];
}

}  // namespace

int cPix2tga24(const char *path, const unsigned char *pixels, const XColor *table, int count, int width, int height) {
    return writeTarga(path, width, height, 3, [&](unsigned char *out) {
        const int64_t n = static_cast<int64_t>(width) * height;
        for (int64_t i = 0; i < n; i++) {
            // X colour parts have 16 bits; dividing by 257 maps 0..65535 exactly onto 0..255, so
            // 32896 gives 128.
            const XColor &cell = cellOf(table, count, pixels[i]);
            *out++ = static_cast<unsigned char>(cell.blue / 257);
            *out++ = static_cast<unsigned char>(cell.green / 257);
            *out++ = static_cast<unsigned char>(cell.red / 257);
        }
    });
}

// Derives alpha from the colour: black pixels get 255 and all others 0. The test uses the reduced
// bytes, so a cell whose parts are all below 257 counts as black too.
int cPix2tga32(const char *path, const unsigned char *pixels, const XColor *table, int count, int width, int height) {
    return writeTarga(path, width, height, 4, [&](unsigned char *out) {
        const int64_t n = static_cast<int64_t>(width) * height;
        for (int64_t i = 0; i < n; i++) {
            const XColor &cell = cellOf(table, count, pixels[i]);
            const unsigned char b = static_cast<unsigned char>(cell.blue / 257);
            const unsigned char g = static_cast<unsigned char>(cell.green / 257);
            const unsigned char r = static_cast<unsigned char>(cell.red / 257);
            *out++ = b, *out++ = g, *out++ = r;
            *out++ = (b == 0 && g == 0 && r == 0) ? 255 : 0;
        }
    });
}

int cPix2tga24X(const char *, const unsigned long *, int, int) { return 0; }
int cPix2tga32X(const char *, const unsigned long *, int, int) { return 0; }

}  // namespace vl
