// Linear interpolation of spectral data onto other sampling positions, with
// wrap-around as for folded spectra: resampling onto the ppm grid of a
// reference header (1D or 2D, each quadrature part on its own), and shifts of
// a vector or a matrix by fractional points.
//
// A 0-based position h of n values reads (1 - f) v[b] + f v[b + 1] with
// b = floor(h) and f = h - floor(h), b reduced modulo n and b + 1 wrapping to
// 0. Positions that are not finite are refused (the routine returns 1 and
// writes nothing).
#pragma once

namespace vl {

// offsets: X and Y. The 1D offset is a chemical-shift offset in ppm added to
// the reference grid; the 2D offsets are whole points taken from the indices.
int resampleNMR(const float *in, float *out, const float *inHdr, const float *refHdr, float *outHdr,
                const float *offsets);
int resampleNMR1D(const float *in, float *out, const float *inHdr, const float *refHdr, float *outHdr, float xOff);
int resampleNMR2D(const float *in, float *out, const float *inHdr, const float *refHdr, float *outHdr, float xOff,
                  float yOff);

// dst[k] takes the value at k + shift: a positive shift moves the data toward
// lower indices.
int interpShift1D(const float *src, float *dst, int n, float shift);
int interpShift2D(const float *src, float *dst, int nx, int ny, float xShift, float yShift);

}  // namespace vl
