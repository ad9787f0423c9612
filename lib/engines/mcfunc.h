// Point-by-point value modes of the magnitude function: each point of the
// real vector, and for complex data of the imaginary vector, becomes a
// function of its own old values.
#pragma once

namespace vl {

enum McMode {
    MC_MOD = 1,      // r = sqrt(r*r + i*i)
    MC_POW = 2,      // r = r*r + i*i
    MC_ABS = 3,      // r = |r|, i = |i|
    MC_ADD = 4,      // r = r + i
    MC_MULT = 5,     // r = r*i
    MC_DIV = 6,      // r = i/r, 0 where |r| < thresh
    MC_INV = 7,      // r = 1/r, i = 1/i (0 stays 0)
    MC_LOG = 8,      // sign(x) log|x|, 0 where |x| <= thresh
    MC_EXP = 9,      // exp(x)
    MC_SEXP = 10,    // sign(x) exp|x|
    MC_SQRT = 11,    // sign(x) sqrt|x|
    MC_SQUARE = 12,  // x*x
    MC_ATAN = 13,    // r = atan2(i, r) in degrees
    MC_UNDER = 14,   // 0 where |x| < thresh
    MC_NINT = 15,    // nearest integer, halves away from zero
};

// True for the modes whose result is the real vector alone.
bool mcRealOutput(int mode);

// Applies the mode to the first n points; complex data means quadState 2.
// The modes that combine the two parts read idata whatever the quadrature
// state (it holds zeros for real input). Returns 0, or 1 for a code outside
// 1 .. 15 (data untouched).
int mcFunc(float *rdata, float *idata, int n, int quadState, int mode, double thresh);

}  // namespace vl
