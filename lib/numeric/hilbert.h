// Hilbert transform object: rebuilds the imaginary part of a real vector,
// optionally over a temporary zero fill to a power of two or over a mirror
// image of the data (for data recorded with a 180 degree first-order phase).
#pragma once

#include "core/memory.h"

namespace vl {

// Owns its buffers: hilbFree (or the record's end) gives them back.
struct HilbInfo {
    TalliedBuffer<float> result;    // size interleaved points
    TalliedBuffer<float> spectrum;  // size interleaved points
    TalliedBuffer<float> table;     // complex FFTPACK table for size points
    int n = 0;                      // real input points
    int size = 0;                   // 2n with mirror, nextPower2(n) with zero fill, else n
    int zeroFill = 0;
    int mirror = 0;
};

int hilbNull(HilbInfo *info);
int hilbInit(HilbInfo *info, int n, int zeroFill, int mirror);
int hilbert(const float *re, float *im, HilbInfo *info);  // im = H(re); re unchanged
int hilbFree(HilbInfo *info);

}  // namespace vl
