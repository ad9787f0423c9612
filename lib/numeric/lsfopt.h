// Options and machine constants of the bounded least-squares solver.
//
// intParams (six entries): [0] initialisation flag, [1] FDIGIT, [2] MXITER,
// [3] MAXFCN, [4] MAXJAC, [5] internal scaling flag.  On return [2..4] hold
// the iterations, function and Jacobian evaluations used.
// realParams (seven entries): GRADTL, STEPTL, RFTOL, AFTOL, FALSTL, STEPMX,
// DELTA; -999 for STEPMX and DELTA means "compute it".
#pragma once

#include <cstdint>

namespace vl {

const int kLsfIntParams = 6;
const int kLsfRealParams = 7;

int u4lsf_(int64_t *intParams, float *realParams);
int u5lsf_(const int64_t *m, const int64_t *n, const float *x, float *xscale, float *fscale, int userJacobianFlag,
           int64_t *intParams, float *realParams);
int u13sf_(int code);

double amach_(int k);
int64_t imach_(int k);
int umach_(int k, int64_t *unit);

}  // namespace vl
