// Float-vector operations that the data format layer needs before the
// numerical library: widening a running range, copying and negating.
#pragma once

#include <cstdint>

namespace vl {

// Widens *minimum and *maximum (seeded by the caller) with n more values;
// NaN values never move either bound.
int minMax264(const float *vector, int64_t n, float *minimum, float *maximum);

// Copies n floats forward, destination first; overlapping vectors behave as
// that forward loop does.
int vvCopy64(float *destination, const float *source, int64_t n);

// Flips the sign bit of n floats in place (0 and -0 swap, NaNs keep payload).
int vNeg64(float *vector, int64_t n);

}  // namespace vl
