/*
 * Turns stored submatrices into interleaved vectors in up to three passes over a shared pair of
 * buffers. The submatrix and interleaving passes build their result in work and copy it back to
 * the start of data, so data holds the current state between passes. The submatrix pass has to
 * come first, because interleaving steps through channels of totalOutSize floats. The filter pass
 * needs no second buffer and shrinks a plane in place.
 */
#include "tools/quastrel/deltaconv.h"

#include <cstdio>
#include <cstring>

#include "convert/dmxfilter.h"
#include "tools/quastrel/smx.h"

namespace vl {

int deltaConvertSMX(const DeltaRun &run, const DeltaLayout &layout, float *data, float *work, bool verbose) {
    const int channels = layout.channelCount;
    for (int c = 0; c < channels; c++) {
        if (verbose) {
            std::fprintf(stderr, "Converting Submatrix %d of %d\r", c + 1, channels);
            std::fflush(stderr);
        }
        // Channels lie totalInSize floats apart in data but totalOutSize apart in work. As data is
        // only overwritten after the loop, an early return leaves it as it was.
        int status = smx2matrix(reinterpret_cast<const char *>(data + c * layout.totalInSize),
                                reinterpret_cast<char *>(work + c * layout.totalOutSize), run.outSize, nullptr, nullptr,
                                run.inSize, layout.smxX1, layout.smxXN, layout.smxEdge, 4, run.dimCount);
        if (status) return status;
    }
    std::memcpy(data, work, sizeof(float) * channels * layout.totalOutSize);
    if (verbose) std::fprintf(stderr, "\n");
    return 0;
}

// dst must not overlap re or im. With width 2, height 2, re 1 2 3 4 and im 5 6 7 8, dst becomes 1
// 2 5 6 3 4 7 8, or 1 2 -5 -6 3 4 -7 -8 when negated.
int deltaInterleavePair(float *dst, const float *re, const float *im, int64_t width, int64_t height, int negate) {
    for (int64_t r = 0; r < height; r++) {
        std::memcpy(dst, re + r * width, sizeof(float) * width);
        dst += width;
        const float *src = im + r * width;
        if (negate)
            for (int64_t i = 0; i < width; i++) dst[i] = -src[i];
        else
            std::memcpy(dst, src, sizeof(float) * width);
        dst += width;
    }
    return 0;
}

int deltaInterleaveRI(const DeltaRun &run, const DeltaLayout &layout, float *data, float *work) {
    if (layout.channelCount == 1 || run.realOnly) return 0;
    const DeltaFileHeader &file = run.file;
    // The type of the first axis alone decides for all axes: 5 (Envelope) negates the reversed
    // axes, any other type negates those not reversed.
    const bool envelope = file.i(DH_DataAxisType, 0) == 5;
    int negate[DELTA_MAX_DIM] = {};
    for (int a = 0; a < run.dimCount; a++) {
        const int64_t reversed = file.i(DH_Reversed, a);
        negate[a] = envelope ? reversed != 0 : reversed == 0;
    }

    const int64_t total = layout.totalOutSize;
    const int64_t bytes = sizeof(float) * layout.channelCount * total;
    int64_t pairs = layout.channelCount / 2;
    // Channels 2k and 2k + 1 are the real and imaginary X parts. Each merged pair then acts as one
    // block, which halves the pairs left for the next axis.
    if (run.quadSize[0] == 2) {
        for (int64_t k = 0; k < pairs; k++)
            deltaInterleavePair(work + 2 * k * total, data + 2 * k * total, data + (2 * k + 1) * total, run.outSize[0],
                                total / run.outSize[0], negate[0]);
        std::memcpy(data, work, bytes);
        pairs = layout.channelCount / 4;
    }
    for (int a = 1; a < run.dimCount; a++) {
        if (run.quadSize[a] != 2) continue;
        // f counts the channels already merged into one block and g the points below axis a, so a
        // row is f * g floats. With quadSize 2, 2 and outSize 4, 3, the Y pass has f = 2, g = 4:
        // three rows of 8 floats from each half.
        int64_t f = 1, g = 1;
        for (int b = 0; b < a; b++) {
            f *= run.quadSize[b];
            g *= run.outSize[b];
        }
        for (int64_t k = 0; k < pairs; k++) {
            const float *re = data + 2 * k * f * total;
            deltaInterleavePair(work + 2 * k * f * total, re, re + f * total, f * g, total / g, negate[a]);
        }
        std::memcpy(data, work, bytes);
        pairs /= 2;
    }
    return 0;
}

// Works front to back and needs keep <= xSize, so that a packed vector never reaches one still to
// be read. With xSize 8 and keep 6, vector 1 moves from 16 to 12 and its imaginary part from 24 to
// 18; the ranges can overlap, hence memmove.
int deltaConvertDF(float *plane, int64_t vectors, int xSize, int keep) {
    for (int64_t v = 0; v < vectors; v++) {
        float *re = plane + 2 * v * xSize;
        float *im = re + xSize;
        deltaDF(re, im);
        float *dst = plane + 2 * v * keep;
        std::memmove(dst, re, sizeof(float) * keep);
        std::memmove(dst + keep, im, sizeof(float) * keep);
    }
    return 0;
}

}  // namespace vl
