// Bounded nonlinear least squares: the entry point of the bounded solver.
//
// nlsOpt fits nParm floats, each within [lo, hi] (equal bounds fix a
// parameter), so that the sum of squares of the nData residuals that fn
// returns is least.  Its status (FitStatus) is the code of the solver's last
// message: 0 none, 1 relative function convergence, 2 false convergence,
// 3 iteration limit, 4 evaluation limit, 6 five maximal steps in a row (6, 10
// or 12 also for corrected options).  It is information, not failure.
#pragma once

#include <cstdint>

#include "numeric/bclsf.h"

namespace vl {

using ResidualFn = void (*)(int nData, int nParm, const float *params, float *residuals);

// Returns a new vector of nParm fitted values ("nls", nParm floats), or null
// when storage ran out.  *residuals (nData floats) and *inverse (nParm x nParm
// floats, (J'J)^-1 when covariance is set) are new arrays the caller frees
// under "nls".  start, lo and hi are corrected in place (bounds exchanged
// where lo > hi, a start outside its range moved to mid-range).  With showErr
// 0 the solver prints nothing.  digits is accepted and not used.
float *nlsOpt(ResidualFn fn, int nData, int nParm, float *start, float *lo, float *hi, double tol, int digits,
              int maxIter, int maxFcn, int covariance, float **residuals, float **inverse, int *nParmOut, int *status,
              int showErr);

// The solver's entry with argument tests; ibtype 0 takes the bounds given,
// 1 [0, 1e20], 2 [-1e20, 0], 3 the first variable's bounds for all.
int fdlsf(LsfFcn fcn, int64_t *m, int64_t *n, float *xguess, int64_t *ibtype, float *xlb, float *xub, float *xscale,
          float *fscale, int64_t *intParams, float *realParams, float *x, float *fvec, float *fjac, int64_t *ldfjac,
          float *realWork, int64_t *intWork, int64_t *status);

// The solver-side residual function: calls the running fit's ResidualFn.
int resWrap(int64_t *m, int64_t *n, float *x, float *f);

// out = (J'J)^-1 for the column-major nData x nParm Jacobian; the status of
// matInv64 (1: a row of J'J is all zero, or no storage; 2: J'J is singular).
int jtjInv(float *out, const float *jac, int nParm, int nData);

int setUserStopFlag(int flag);
int userStopFn();
int nlsSilentErr();
int getFitStatus();
int setFitStatus(int status);

}  // namespace vl
