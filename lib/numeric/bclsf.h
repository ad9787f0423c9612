// Bounded least-squares solver: a trust-region Levenberg-Marquardt method on
// f(x) = 1/2 |diag(fscale) F(x)|^2 with simple bounds, a forward-difference
// Jacobian, variables held at their bounds and released one at a time when
// the gradient points back into the box.  It reports through the message
// stack; the caller (fdlsf) checks arguments and fills the bounds.
#pragma once

#include <cstdint>

namespace vl {

// Residual function of the solver: fcn(&m, &n, x, f) fills f[0..m-1].
using LsfFcn = int (*)(int64_t *m, int64_t *n, float *x, float *f);

// Sizes of the real and 64-bit integer work areas of one solve.
int64_t lsfRealWorkSize(int64_t m, int64_t n);
int64_t lsfIntWorkSize(int64_t n);

// Records the TERMINAL messages (codes 1 and 2) for a count of functions
// or of variables below 1, at the current stack level.
void lsfCheckCounts(int64_t m, int64_t n);

// The driver.  x holds the start on entry and the answer on return, f the
// residuals there and fjac (column-major, leading dimension ldfjac) the
// forward-difference Jacobian there.
int b3lsf_(LsfFcn fcn, int64_t *m, int64_t *n, const float *xlb, const float *xub, float *xscale, float *fscale,
           int64_t *intParams, float *realParams, float *x, float *f, float *fjac, const int64_t *ldfjac,
           float *realWork, int64_t *intWork);

// Forward-difference Jacobian at x, f = F(x) given; work holds m floats.
int f2jac_(LsfFcn fcn, int64_t *m, int64_t *n, float *x, const float *xscale, const float *f, float epsfcn, float *fjac,
           const int64_t *ldfjac, float *work);

}  // namespace vl
