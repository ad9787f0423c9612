// Element-wise operations, reductions and small resampling and filtering
// kernels on single-precision float vectors with 64-bit counts.
//
// v: one vector in place; vv: two vectors element by element (the first is
// changed); vs: vector and scalar; vq: split complex vector and complex scalar.
// All arithmetic is single precision and accumulations run from the first
// element to the last in one accumulator. A null vector or a count that is not
// positive makes an operation do nothing (reductions then give 0).
#pragma once

#include <cstdint>

namespace vl {

int vAbs64(float *x, int64_t n);
int vSign64(float *x, int64_t n);
int vFixNaN64(float *x, int64_t n);  // NaN, infinite and subnormal values to 0; returns the count
int vAlt64(float *x, int64_t n);
int vRev64(float *x, int64_t n);

int vvAdd64(float *x, const float *y, int64_t n);
int vvSub64(float *x, const float *y, int64_t n);
int vvMult64(float *x, const float *y, int64_t n);
int vvDiv64(float *x, const float *y, int64_t n);  // x = 0 where y is 0
int vvSwap64(float *x, float *y, int64_t n);
int vvMask64(float *x, const float *m, int64_t n);   // x = 0 where m == 0
int vvIMask64(float *x, const float *m, int64_t n);  // x = 0 where m != 0
int vvSetSign64(float *x, const float *y, int64_t n);
int vvCopyOff64(float *dst, const float *src, int64_t n, int64_t dstOff, int64_t srcOff);
int rMove64(const float *src, float *dst, int64_t n);
int iiCopy64(int *dst, const int *src, int64_t n);

int vsSet64(float *x, int64_t n, float c);
int rSet64(float *x, int64_t n, float c);
int vsAdd64(float *x, int64_t n, float c);
int vsMult64(float *x, int64_t n, float c);
int vsAddGRand64(float *x, int64_t n, float sd);
int vsClipBelow64(float *x, int64_t n, float t);
int vsClipAbove64(float *x, int64_t n, float t);
int vsMultThresh64(float *x, int64_t n, float c, float t);
int iSet64(int *x, int64_t n, int v);
int cSet64(char *buf, int64_t nbytes, int v);

int vqMult64(float *x, int64_t n, float cr, float ci);  // x: n real then n imaginary values
int vvsMult64(float *dst, const float *src, int64_t n, float c);
int vsvAdd64(float *x, const float *y, int64_t n, float c);
int vsvMult64(float *x, const float *y, int64_t n, float c);

// Outer products accumulated into dst, the first vector's index running fastest.
int vvProd64(float *dst, const float *y, const float *c, int64_t ny, int64_t nc);
int vvvProd64(float *dst, const float *x, const float *y, const float *z, int64_t nx, int64_t ny, int64_t nz);
int vvvvProd64(float *dst, const float *x, const float *y, const float *z, const float *w, int64_t nx, int64_t ny,
               int64_t nz, int64_t nw);

float vSum64(const float *x, int64_t n);
float vSumPos64(const float *x, int64_t n);
float vSumNeg64(const float *x, int64_t n);
float vSumSq64(const float *x, int64_t n);
float vNorm64(const float *x, int64_t n);
float vRMS64(const float *x, int64_t n);
float vVariance64(const float *x, int64_t n);  // sample variance
float vStdDev64(const float *x, int64_t n);
float vMin64(const float *x, int64_t n);
float vMax64(const float *x, int64_t n);
float vMinAbs64(const float *x, int64_t n);
float vMaxAbs64(const float *x, int64_t n);
float vAMin64(const float *x, int64_t n);  // value of smallest magnitude, with its sign
float vAMax64(const float *x, int64_t n);
float vMedian64(const float *x, int64_t n);    // lower median; x is not reordered
float vNoiseEst64(const float *x, int64_t n);  // robust noise level; x is not changed

float vvDot64(const float *x, const float *y, int64_t n);
float vvRMS64(const float *x, const float *y, int64_t n);
float vvGetScale64(const float *x, const float *y, int64_t n);
float vvScale64(const float *x, float *y, int64_t n);
float vvGetScaleRI64(const float *x, const float *y, int64_t n, float *cr, float *ci);
float vvPearsonR64(const float *x, const float *y, int64_t n);

int getVec64(const float *src, float *dst, int64_t n, int64_t step);
int putVec64(float *dst, const float *src, int64_t n, int64_t step);
int rSortProc(const void *a, const void *b);
int rASortProc(const void *a, const void *b);
int vSort64(float *x, int64_t n);
int vASort64(float *x, int64_t n);
int iFindLoc(int v, const int *list, int n);
int64_t vecDeZero64(float *x, int64_t n, double t);
int vByteSwap64(float *x, int64_t n);
int iByteSwap64(int *x, int64_t n);

int vInterpol64(float *dst, const float *src, int64_t m, int64_t n);
int bilinInterp2D64(const float *src, int64_t nx, int64_t ny, float *dst, int64_t mx, int64_t my);
int phaseRI64(float *re, float *im, int64_t first, int64_t end, int64_t n, float p0, float p1);
int phaseRIP64(float *re, float *im, const float *ph, int64_t n);
int nSmooth64(const float *src, float *dst, int64_t n, int64_t w);
int nCenter64(const float *src, float *dst, int64_t n, int64_t w);
int coAdd64(float *x, int64_t total, const float *wts, int64_t step);
int vAbsCor64(float *dst, const float *spec, const float *bg, int64_t n, float c, float thresh);

// Histograms of the distances between the positive points of a matrix; hist
// holds trunc(sqrt(sum of squared sizes) + 1) floats. Return the number of
// positive points, or -2 / -3 when a work list cannot be allocated.
int vPairDistro2D(float *hist, const float *data, int nx, int ny);
int vPairDistro3D(float *hist, const float *data, int nx, int ny, int nz);

}  // namespace vl
