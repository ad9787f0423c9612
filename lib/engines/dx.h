// Derivative and running-sum kernels for spectra and their strided and 2D
// forms. The derivative is a difference vector: one-sided differences at the
// two ends and central differences without the factor 1/2 inside, so a line
// of slope s gives s at the ends and 2s between them.
#pragma once

#include <cstdint>

namespace vl {

// v[i] = v[0] + ... + v[i], accumulated in single precision; returns 0.
int integ(float *v, unsigned n);
int integ64(float *v, uint64_t n);

// dst = the difference vector of the n points of src (src and dst must be
// different buffers). A one-point vector has no slope: its derivative is 0.
// Returns 0.
int dx(const float *src, float *dst, int n);
int dx64(const float *src, float *dst, int64_t n);

// The same over the n points src[0], src[stride], ...; the results go to dst
// contiguously. Returns 0.
int dxV(const float *src, float *dst, int n, int stride);

// The mixed derivative of a row-major height x width matrix in place: every
// row differenced along X, then every column along Y. work holds
// max(width, height) floats. Returns 0.
int dx2D(float *m, int width, int height, float *work);

}  // namespace vl
