// Mixed-radix complex and real FFT in single precision (FFTPACK's method and
// calling conventions) for any point count n >= 1.
//
// A table is filled once per point count and then serves any number of
// transforms; the transforms allocate nothing and use the table's first part
// as scratch space.
//   complex table: 2n scratch floats, 2n twiddle floats, factor list (needs 4n + 15)
//   real table:    n scratch floats,  n twiddle floats,  factor list (needs 2n + 15)
// The factor list holds n, the factor count and the factors (at most 13), each an
// int stored in one float slot.
// A point count with a prime factor above 13 goes through a chirp-z transform
// (a power-of-two convolution, O(n log n)) whose data follow that first part:
// the tables of such counts are larger, so callers size them with
// cfftTableSize and rfftTableSize (4n + 16 and 2n + 16 floats for the others).
// A real transform of such an even count, and of most even counts from 64 on,
// runs as a complex one of n/2 points, whose table is part of the real one
// (so rfftTableSize is larger than 2n + 16 for those counts too).
#pragma once

#include <cstdint>

namespace vl {

int64_t cfftTableSize(int n);  // floats
int64_t rfftTableSize(int n);  // floats

// Complex transforms of n interleaved (re, im) points, in place, unscaled:
// cfftf uses exp(-2 pi i jk/n), cfftb uses exp(+2 pi i jk/n).
void cffti(int n, float *table);
void cfftf(int n, float *c, float *table);
void cfftb(int n, float *c, float *table);

// Real transforms of n floats, in place, unscaled. rfftf writes the half-complex
// order r[0] = sum x, r[2k-1] = sum x cos, r[2k] = -sum x sin, r[n-1] = sum (-1)^j x
// for even n; rfftb reads that order and rebuilds n real values (times n).
void rffti(int n, float *table);
void rfftf(int n, float *r, float *table);
void rfftb(int n, float *r, float *table);

// The transforms run on the widest vectors the processor offers (sixteen
// floats with AVX-512, eight with AVX2, else four); all widths give the same
// results to the bit and use the same tables. Tests cap the width at 4 or 8
// floats to check those paths too (0 lifts the cap).
void fftCapVectorWidth(int floats);

int fftPackNoLint();

}  // namespace vl
