// Solvent filter: removes the slowly varying part of a time-domain vector (the
// line at the carrier) by subtracting a low-pass filtered copy, whose ends are
// completed by polynomial extrapolation or by a mirror image, or a smoothing
// spline through the vector.
#pragma once

#include "core/memory.h"

namespace vl {

enum SolventMode { SOLV_LOWPASS = 1, SOLV_SPLINE = 2, SOLV_POLY = 3 };
enum SolventShape { SOLV_BOXCAR = 1, SOLV_SINE = 2, SOLV_SINE2 = 3 };
enum SolventEnds { SOLV_MIRROR = 1, SOLV_POLYEXT = 2 };

struct SolventInfo {
    int mode = SOLV_LOWPASS;
    int shape = SOLV_BOXCAR;
    int extrap = SOLV_POLYEXT;
    int size = 0;      // points per vector
    int filtSize = 0;  // filter half-width w: 2w + 1 taps
    int skip = 0;      // head points left out of the estimate (mirror and spline)
    int start = 0;     // first corrected point
    int order = 0;     // order of the end polynomials
    float noise = 1.0f;
    float sFactor = 0.0f;
    TalliedBuffer<float> filter;   // 2w + 1 taps
    TalliedBuffer<float> xIndex;   // 0, 1, ... (two past size, for the spline's breaks)
    TalliedBuffer<float> weights;  // 1 / noise (spline)
    TalliedBuffer<float> work;     // size + 3w: the estimate or the extended vector
    TalliedBuffer<float> coefs;    // w: end polynomial
};

int solventNull(SolventInfo *info);
// The caller sets size, mode, shape, filtSize, noise, sFactor, start, skip,
// order and extrap first. 0, or 1 after a message.
int solventInit(SolventInfo *info);
int solventSub(float *vector, SolventInfo *info);
int solventFree(SolventInfo *info);

int solvFiltGen(float *filter, int w, int shape);
int subFilt(const float *xIndex, float *vector, float *work, int n, int start, const float *filter, int w, int order,
            float *coefs);
// work holds n + 2w floats.
int subFiltMir(float *vector, float *work, int n, const float *filter, int w, int start, int skip);
int subSpline(const float *xIndex, float *vector, const float *weights, int start, int skip, int n, float sFactor);

}  // namespace vl
