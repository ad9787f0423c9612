// Window (apodization) functions: a buffer of factors for a whole vector, with
// a shape inside an apodization region, a default value outside it, optional
// extra exponential and Gaussian broadening, and optional inversion.
#pragma once

#include "format/fdatap.h"

namespace vl {

// Window codes, stored per dimension in the header and named by apList:
// SP adjustable sine bell (off, end in units of pi, pow); EM exponential
// (lb Hz); GM Lorentz-to-Gauss (g1 Hz, g2 Hz, g3 centre from 0 to 1); TM
// linear trapezoid (t1, t2 points); ZE zero region (first, last point; q3 1
// zeroes outside instead); TRI triangle (apex point, left and right edge
// heights); GMB Gauss in the lb/gb form; JMOD J-modulation (off in units of
// pi, j Hz, lb Hz); TMC trapezoid with cosine-square ramps (t1, t2 points).
enum ApodCode {
#define VL_APOD_CODE(id, name, code) APOD_##id = code,
    VL_WINDOW_FUNCTIONS(VL_APOD_CODE)
#undef VL_APOD_CODE
};

// Fills *buffer (tSize floats, allocated under "apod" when null): def outside
// the region of aSize points from the 1-based point aStart, the shape inside.
// Returns 1 when the allocation fails or the code has no shape here.
int apodInit(int code, float **buffer, int tSize, int aStart, int aSize, int inverse, float sw, float q1, float q2,
             float q3, float def, int verbose);
int apodInit2(int code, float **buffer, int tSize, int aStart, int aSize, int inverse, float sw, float q1, float q2,
              float q3, float elb, float glb, float goff, float df, float def, int verbose);
int apodFree(float **buffer, int tSize);

// Multiplies the mSize points of region by the shape of code; 1 for a code
// outside 0 .. 9. aSize is the full apodize length, tSize the vector length.
int apodFn(float *region, int aSize, int mSize, int tSize, int code, float sw, float q1, float q2, float q3, float df);

int apodEM(float *region, int mSize, int tSize, float sw, float lb, float df);
int apodGM(float *region, int mSize, int tSize, float sw, float g1, float g2, float g3, float df);
int apodGMB(float *region, int mSize, int tSize, float sw, float lb, float gb, float df);
int apodJMOD(float *region, int mSize, int tSize, float sw, float off, float j, float lb, float df);
int apodSP(float *region, int aSize, int mSize, float off, float end, float pow, float df);
int apodTM(float *region, int mSize, float t1, float t2);
int apodTMC(float *region, int mSize, float t1, float t2);
int apodTRI(float *region, int mSize, float loc, float lHi, float rHi);
int apodZE(float *region, int mSize, float q1, float q2, float q3);

}  // namespace vl
