// Bounded Levenberg-Marquardt least squares with a forward-difference
// Jacobian, where every model evaluation (trial step or difference probe) is
// a candidate for the best point, a random jitter replaces a step whose
// numbers have gone bad, and convergence needs convCount passed tolerance
// tests.  Parameters stay inside [lower, upper - step].
#pragma once

#include "numeric/nlsopt.h"

namespace vl {

// Status: 1 stopped on the absolute test, 2 on the relative test, 0 when
// convCount <= 0 and the first iteration passed no test, -1 iteration limit,
// -2 no storage.  Bounds (both 0: unbounded), steps (0: 1e-4, capped at 1e-4
// of the range) and scales (0: 1) are rewritten in place.  best, residuals
// and inverse (nParams x nParams, row-major) are the caller's.
int nlls(ResidualFn fn, int nPoints, int nParams, const float *start, float *lower, float *upper, double absTol,
         double relTol, float *steps, float *scales, int convCount, int maxIter, float *residuals, float *inverse,
         float *best);

// The steps of one iteration.
int nllsAlloc(int nPoints, int nParams, float **v1, float **v2, float **v3, float **v4, float **v5, float **points,
              float **matrix, float **v6);
int nllsDelta(ResidualFn fn, int nPoints, int nParams, float *best, const float *base, float *work, const float *lower,
              const float *upper, const float *steps, float *probeRows, float *bestResiduals, float *bestRMS);
int nllsJac(int nPoints, int nParams, const float *residuals, const float *probeRows, const float *steps,
            float *jacobian);
int nllsGrad(int nPoints, int nParams, float *gradient, const float *jacobian, const float *residuals);
int nllsJTJ(int nPoints, int nParams, const float *jacobian, float *matrix);
int nllsDiag(int nParams, float *matrix, const float *scales, float lambda);
int nllsUpdate(int nParams, float *trial, const float *base, const float *inverse, const float *gradient);
int nllsReset(int nParams, float *trial, const float *base, const float *lower, const float *upper);

}  // namespace vl
