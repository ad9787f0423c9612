// Signal counting for the automatic LP order: a quick spectrum of a complex
// time-domain vector (cosine bell, zero fill to at least twice its length,
// transform), its robust noise level, and the number of local extrema of its
// real part that stand out of the noise by a factor.
#pragma once

#include "core/memory.h"
#include "numeric/dft.h"

namespace vl {

struct PkCntInfo {
    int tdSize = 0;  // n, points analysed
    int ftSize = 0;  // nextPower2(2n)
    TalliedBuffer<float> specRe, specIm;
    TalliedBuffer<float> window;  // n
    int count = 0;
    float noise = 0.0f;
    float noiseFactor = 1.5f;
    float fraction = 0.33f;
    int noiseWidth = 8;
    int detectWidth = 2;
    DFTInfo dft;

    PkCntInfo() = default;
    PkCntInfo(PkCntInfo &&other) noexcept;
    PkCntInfo &operator=(PkCntInfo &&other) noexcept;
    ~PkCntInfo();
};

int pkCntNull(PkCntInfo *pc);
int pkCntInit(int n, int noiseWidth, int detectWidth, PkCntInfo *pc, double noiseFactor, double fraction);
int pkCntT(const float *re, const float *im, int *count, float *noise, PkCntInfo *pc);
// scratch: ftSize floats.
int pkCntF(const float *spec, float *scratch, PkCntInfo *pc);
// Points beyond +-threshold with no neighbour within +-w further out; the
// neighbours wrap round the ends with their sign reversed.
int get1DCount(const float *v, int n, int w, int *count, double threshold);
int pkCntFree(PkCntInfo *pc);

}  // namespace vl
