// Frequency-shift object: moves a real spectrum by a fixed, possibly
// fractional, number of points through the Fourier shift theorem (rebuild the
// imaginary part, inverse transform, linear phase ramp, forward transform).
// Output point k takes the input's value at k + shift, read circularly.
#pragma once

#include "core/memory.h"
#include "numeric/dft.h"
#include "numeric/hilbert.h"
#include "numeric/phase.h"

namespace vl {

struct FShiftInfo {
    HilbInfo hilb;              // n points, temporary zero fill
    DFTInfo inverseFT;          // n points, inverse, scaled
    PhaseInfo ramp;             // p0 0, p1 shift * 360
    DFTInfo forwardFT;          // n points, forward
    TalliedBuffer<float> work;  // n floats: the imaginary part during a shift
    float shift = 0.0f;
    int n = 0;
};

int fshiftNull(FShiftInfo *fs);
int fshiftInit(FShiftInfo *fs, int n, double shift);
int fshift(float *re, FShiftInfo *fs);
int fshiftFree(FShiftInfo *fs);

}  // namespace vl
