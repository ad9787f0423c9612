// Quadrature artefact correction of a complex vector by the linear formula
//   R' = R,  I' = (1 + a) I + f R
// where a adjusts the amplitude and f the phase of the imaginary channel:
// applied with given values (qArt), found by a grid search that minimises the
// absolute real spectrum over a region (autoQArt), or estimated directly by
// making the imaginary part orthogonal to the real part (getQArt).
#pragma once

#include "numeric/dft.h"

namespace vl {

int qArt(const float *rdata, float *idata, int n, float a, float f);

// rdata/idata: one frequency-domain vector of n points, left unchanged;
// workR/workI: n floats each; x1..xn: 0-based inclusive region; tdSize valid
// and zfCount zero-filled time-domain points; iftInfo and fftInfo prepared for
// n points (frequency to time with 1/n scaling, and back).
int autoQArt(const float *rdata, const float *idata, float *workR, float *workI, int x1, int xn, float aMin, float aMax,
             float fMin, float fMax, int tdSize, int n, int zfCount, DFTInfo *iftInfo, DFTInfo *fftInfo, int aCount,
             int fCount, float *aOut, float *fOut);

int getQArt(const float *rdata, const float *idata, float *aOut, float *fOut, int n, int verbose);

}  // namespace vl
