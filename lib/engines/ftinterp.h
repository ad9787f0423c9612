// Fourier interpolation of real vectors: each vector is completed to complex
// data by a Hilbert transform, taken to the time domain, turned by a linear
// phase for a fractional shift, zero-filled (or cut) to the new size and
// transformed back. The first and last output points keep the input's first
// and last values. A record serves any run of vectors taken with strides from
// a larger array (rows, columns or tubes of a matrix).
#pragma once

#include "core/memory.h"
#include "numeric/dft.h"
#include "numeric/hilbert.h"

namespace vl {

struct FtInterpInfo {
    HilbInfo ht;                 // n points, no power-of-two extension, no mirror image
    DFTInfo ift;                 // n points, frequency to time domain, scaled by 1/n
    DFTInfo fft;                 // m points, time to frequency domain
    TalliedBuffer<float> rBuff;  // max(n, m) floats
    TalliedBuffer<float> iBuff;
    float shift = 0.0f;  // points; positive values move data toward lower indices
    int inSize = 0;
    int outSize = 0;
    int maxSize = 0;
    bool transforms = false;  // false: vectors are copied unchanged (n == m, no shift)
};

int ftInterpNull(FtInterpInfo *info);
int ftInterpInit(FtInterpInfo *info, int n, int m, double shift);
// Vector k reads n values src[k srcJump + i srcStep] and writes m values
// dst[k dstJump + i dstStep]; 1 when count < 1.
int ftInterp(FtInterpInfo *info, const float *src, int srcStep, int srcJump, float *dst, int dstStep, int dstJump,
             int count);
int ftInterpFree(FtInterpInfo *info);

// Resizing and shifting of 1D to 3D matrices (X fastest) axis by axis, with
// one interpolation record per axis kept between calls: an axis without shift
// and with unchanged sizes sets nothing up again.
struct MatInterpInfo {
    FtInterpInfo axis[3];
    int curSize[3] = {0, 0, 0};
    int curZF[3] = {0, 0, 0};
    TalliedBuffer<float> work;
};

int matInterpNull(MatInterpInfo *info);
// dst must hold max(mx ny nz, mx my mz) floats and not overlap src. 0 on
// success (also for ndim < 1, which computes nothing); 1 on a set-up failure
// or for ndim above 3.
int matInterp(MatInterpInfo *info, const float *src, float *dst, int nx, int ny, int nz, int mx, float xShift,
              float yShift, float zShift, int my, int mz, int ndim);
int matInterpFree(MatInterpInfo *info);

}  // namespace vl
