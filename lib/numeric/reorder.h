// In-place reorders, shifts, zero fills, mirror images and small helpers on
// vectors of 32-bit words, plus the process's two Gaussian generators.
//
// Word vectors are moved without being read as numbers; "negate" flips the sign
// bit. Interleaved complex vectors hold n (re, im) pairs. A null pointer or a
// count that is not positive makes a function do nothing and return 0.
#pragma once

#include <cstdint>

namespace vl {

// Half rotations: bring the second half to the front (zero frequency to n/2).
int reorder(float *x, int n, int inverse);
int c_reorder(float *x, int n, int inverse);
int reorder2(float *x, int n);
int c_reorder2(float *x, int n);
int c_reverse(float *x, int n);

// Shifts by k words; the circular forms build the result in work (n words) and,
// with neg set, change a word's sign each time it wraps.
int lShift(float *x, int n, int k);
int rShift(float *x, int n, int k);
int clShift(float *x, int n, int k, float *work, int neg);
int crShift(float *x, int n, int k, float *work, int neg);
int lShift64(float *x, int64_t n, int64_t k);
int rShift64(float *x, int64_t n, int64_t k);
int clShift64(float *x, int64_t n, int64_t k, float *work, int neg);
int crShift64(float *x, int64_t n, int64_t k, float *work, int neg);

// Zero fills; the buffer must hold the final length.
int zfTail(float *x, int n, int z);
int zfRep(float *x, int n, int z);
int zfMid(float *x, int n, int z);
int zfInter(float *x, int n, int z, int size);

// Interleaved complex points first <= k < end (1-based).
int c_modulus(float *x, int first, int end);
int c_phase(float *x, int first, int end, int n, float p0, float p1);
int c_scale(float *x, int n);
int r_scale(float *x, int n);
int ri2c(const float *re, const float *im, float *out, int n);
int c2ri(const float *src, float *re, float *im, int n);
int vAlt2(float *x, int n);
int vI2R(float *x, int n);
int vR2I(float *x, int n);

// Mirror images; the buffer must hold the result.
int mirror(float *x, int n, int left, int invL, int invR, int centre);
int htMirror(float *x, int n);
int htMirror2(float *x, int n);
int htMirrorC(float *x, int n);
int lpMirror(float *x, int n, int neg);

int nextPower2(int n);
int64_t nextPower264(int64_t n);
int roundReg(int *lo, int *hi, int n, int step);
int hadamard(float *x, float *work, int n, int inv);
int hadamard64(float *x, float *work, int64_t n, int inv);

float gaussRand();
double gaussRandD();
int vAddGNoise64(float *x, int64_t n, float sd);

int deldiag(float *re, float *im, int n, int ny, int quad, int row, float slope, float x0, float gw, int w, int code);

}  // namespace vl
