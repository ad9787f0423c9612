// Complex mixing of N input channels into M output channels. The N inputs
// arrive as N consecutive vectors (channel 1 first); every N-th vector
// completes a set, from which each output j becomes the sum over inputs i of
// c(i, j) times input i, with a complex coefficient matrix read from the
// command line.
#pragma once

#include <cstdint>

#include "core/memory.h"

namespace vl {

struct QMixInfo {
    int vecSize = 0;              // points per vector, in each of the real and imaginary parts
    int inCount = 1;              // N (-ic)
    int outCount = 1;             // M (-oc)
    TalliedBuffer<float> inBuf;   // N x (real, imaginary) x vecSize
    TalliedBuffer<float> outBuf;  // M x (real, imaginary) x vecSize
    TalliedBuffer<float> coefR;   // N rows of M
    TalliedBuffer<float> coefI;   // N rows of M
    float defR = 0.0f;            // every coefficient before -cList (-defR, -defI)
    float defI = 0.0f;
};

int qMixNull(QMixInfo *info);
// Prints the help and returns 1 when "-help" is among the words.
int qMixHelp(int argc, char **argv, QMixInfo *info);
// Reads -ic, -oc, -defR, -defI and -cList, makes the buffers; 1 after a message.
int qMixInit(int argc, char **argv, int vecSize, QMixInfo *info);
// Takes vector k (from 1); 1 when a set is complete and outBuf holds its outputs.
int qMix64(const float *rdata, const float *idata, int64_t k, QMixInfo *info);
int qMixFree(QMixInfo *info);

// Output channel j (from 0): its real part, then vecSize further its imaginary part.
inline float *qMixOutput(QMixInfo *info, int j) { return info->outBuf.get() + 2 * int64_t{j} * info->vecSize; }

}  // namespace vl
