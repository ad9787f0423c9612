/*
 * Turns raw rows of Bruker words into float rows and reworks them in place. ser2fid2D picks a
 * reader by word size and data type; complex rows go from interleaved pairs to all real parts
 * followed by all imaginary parts, and the finished block is clipped. The filter correction and
 * the row extraction work on that split layout afterwards, in that order. The count of clipped
 * points is shared by all blocks of a run and is never reset here.
 */
#include "ser2fid.h"

#include <cstdio>
#include <cstring>

#include "convert/dmxfilter.h"

namespace vl {

namespace {

int badClipCount = 0;

// The word's bytes as an unsigned number: the first byte most significant
// with swapping (big-endian), least significant without.
uint64_t assemble(const uint8_t *p, int bytes, int swapFlag) {
    // Working on values instead of memory order gives the same result on any host. Bytes 01 02
    // make 0x0102 with swapping and 0x0201 without.
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++) v = (v << 8) | p[swapFlag ? i : bytes - 1 - i];
    return v;
}

float word8(const uint8_t *p, int swapFlag, int i2fFlag) {
    uint64_t bits = assemble(p, 8, swapFlag);
    if (i2fFlag) return static_cast<float>(static_cast<int64_t>(bits));
    double d;
    // memcpy reinterprets the bits as a double without breaking the aliasing rules.
    std::memcpy(&d, &bits, sizeof d);
    return static_cast<float>(d);
}

float word4(const uint8_t *p, int swapFlag, int i2fFlag) {
    auto bits = static_cast<uint32_t>(assemble(p, 4, swapFlag));
    // The cast to int32_t restores the sign. A float holds 24 significant bits, so integers beyond
    // 16777216 in magnitude may be rounded.
    if (i2fFlag) return static_cast<float>(static_cast<int32_t>(bits));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

float word3(const uint8_t *p, int swapFlag) {
    auto v = static_cast<int32_t>(assemble(p, 3, swapFlag));
    // Extends the sign of a 24-bit word: 0xFFFFFF is 16777215 and becomes -1, and 0x800000 becomes
    // -8388608.
    if (v >= 8388608) v -= 16777216;
    return static_cast<float>(v);
}

}  // namespace

int ser2quad8(const uint8_t *in, float *re, float *im, int count, int swapFlag, int i2fFlag) {
    for (int j = 0; j < count; j++, in += 16) {
        re[j] = word8(in, swapFlag, i2fFlag);
        im[j] = word8(in + 8, swapFlag, i2fFlag);
    }
    return 0;
}

int ser2quad4(const uint8_t *in, float *re, float *im, int count, int swapFlag, int i2fFlag) {
    for (int j = 0; j < count; j++, in += 8) {
        re[j] = word4(in, swapFlag, i2fFlag);
        im[j] = word4(in + 4, swapFlag, i2fFlag);
    }
    return 0;
}

int ser2quad3(const uint8_t *in, float *re, float *im, int count, int swapFlag) {
    for (int j = 0; j < count; j++, in += 6) {
        re[j] = word3(in, swapFlag);
        im[j] = word3(in + 3, swapFlag);
    }
    return 0;
}

int ser2real8(const uint8_t *in, float *out, int count, int swapFlag, int i2fFlag) {
    for (int j = 0; j < count; j++, in += 8) out[j] = word8(in, swapFlag, i2fFlag);
    return 0;
}

int ser2real4(const uint8_t *in, float *out, int count, int swapFlag, int i2fFlag) {
    for (int j = 0; j < count; j++, in += 4) out[j] = word4(in, swapFlag, i2fFlag);
    return 0;
}

int ser2real3(const uint8_t *in, float *out, int count, int swapFlag) {
    for (int j = 0; j < count; j++, in += 3) out[j] = word3(in, swapFlag);
    return 0;
}

// Input rows must be packed without gaps. For complex data wordsPerPoint must be 2, or the
// imaginary half of one row would be overwritten by the next.
int ser2fid2D(const uint8_t *in, float *out, int xPoints, int rows, int wordsPerPoint, int quadFlag, float threshold,
              int wordSize, int swapFlag, int i2fFlag, int verbose) {
    const int64_t rowFloats = static_cast<int64_t>(xPoints) * wordsPerPoint;
    for (int r = 0; r < rows; r++) {
        float *row = out + r * rowFloats;
        if (quadFlag == 0) {
            if (wordSize == 8)
                ser2quad8(in, row, row + xPoints, xPoints, swapFlag, i2fFlag);
            else if (wordSize == 4)
                ser2quad4(in, row, row + xPoints, xPoints, swapFlag, i2fFlag);
            else
                ser2quad3(in, row, row + xPoints, xPoints, swapFlag);
            in += static_cast<int64_t>(xPoints) * 2 * wordSize;
        } else {
            if (wordSize == 8)
                ser2real8(in, row, xPoints, swapFlag, i2fFlag);
            else if (wordSize == 4)
                ser2real4(in, row, xPoints, swapFlag, i2fFlag);
            else
                ser2real3(in, row, xPoints, swapFlag);
            in += static_cast<int64_t>(xPoints) * wordSize;
        }
    }
    // Runs once over the whole block, real and imaginary parts alike, so one half of a complex
    // point can be zeroed alone.
    if (threshold != 0.0f) badClip(out, rows * rowFloats, verbose, threshold);
    return 0;
}

int badClip(float *data, int64_t count, int verbose, float threshold) {
    for (int64_t i = 0; i < count; i++) {
        float v = data[i];
        // A value equal to the threshold is kept. A NaN fails both comparisons and is kept too.
        if ((v > 0 && v > threshold) || (v <= 0 && v < -threshold)) {
            data[i] = 0.0f;
            badClipCount++;
            if (verbose) std::fprintf(stderr, "Pelvaris Notice: Bad Point %d: % f\n", badClipCount, v);
        }
    }
    // This is the running total over all calls, not the number found in this one.
    return badClipCount;
}

int badClipTotal() { return badClipCount; }

// dmx receives no length, so xPoints must match the size given to dmxInit beforehand.
int dmx2fid2D(float *data, int xPoints, int rows) {
    for (int r = 0; r < rows; r++) {
        float *row = data + static_cast<int64_t>(r) * 2 * xPoints;
        dmx(row, row + xPoints);
    }
    return 0;
}

int xExt2D(float *data, int stride, int keep, int count) {
    // The first run is already in place. Going upwards with keep no larger than stride, each run
    // lands on space already copied from: with stride 8 and keep 5, run 1 moves from 8 to 5 and
    // run 2 from 16 to 10. Source and target can overlap, hence memmove.
    for (int i = 1; i < count; i++)
        std::memmove(data + static_cast<int64_t>(i) * keep, data + static_cast<int64_t>(i) * stride,
                     sizeof(float) * keep);
    return 0;
}

}  // namespace vl
