// Phase object: the cosine and sine of one phase angle per point of an n-point
// complex vector, either the ramp p0 + p1 i/n or the decay p0 exp(-tc i/n)
// (degrees), applied to split complex vectors as a multiplication by
// exp(+i angle).
#pragma once

#include "core/memory.h"

namespace vl {

// Owns its tables: phaseFree (or the record's end) gives them back.
struct PhaseInfo {
    TalliedBuffer<float> cosTable;  // n floats
    TalliedBuffer<float> sinTable;  // n floats
    int n = 0;
    int mode = 1;  // 1 ramp, -1 exponential decay
    float p0 = 0.0f;
    float p1 = 0.0f;
    float tc = 0.0f;
};

int phaseNull(PhaseInfo *ph);
int phaseInit(PhaseInfo *ph, int n, double p0, double p1);
int phaseExpInit(PhaseInfo *ph, int n, double p0, double tc);
int phase(float *re, float *im, const PhaseInfo *ph);
int phaseFree(PhaseInfo *ph);

}  // namespace vl
