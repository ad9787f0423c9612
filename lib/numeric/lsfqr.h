// Linear algebra of one step of the bounded least-squares solver: pivoted
// Householder QR, Q'y, the Levenberg-Marquardt step with Moré's safeguarded
// iteration on the damping parameter, the regularised solve by Givens
// rotations, and the strided single-precision vector kernels.
//
// Matrices are column-major with a leading dimension; counts, strides and
// pivot orders follow the Fortran conventions (1-based pivot entries).
#pragma once

#include <cstdint>

namespace vl {

float sdot_(const int64_t *n, const float *x, const int64_t *incx, const float *y, const int64_t *incy);
int saxpy_(const int64_t *n, const float *a, const float *x, const int64_t *incx, float *y, const int64_t *incy);
int sscal_(const int64_t *n, const float *a, float *x, const int64_t *incx);
float snrm2_(const int64_t *n, const float *x, const int64_t *incx);
int scopy_(const int64_t *n, const float *x, const int64_t *incx, float *y, const int64_t *incy);
int sswap_(const int64_t *n, float *x, const int64_t *incx, float *y, const int64_t *incy);
int sgemv_(const char *trans, const int64_t *m, const int64_t *n, const float *alpha, const float *a,
           const int64_t *lda, const float *x, const int64_t *incx, const float *beta, float *y, const int64_t *incy);
int sger_(const int64_t *m, const int64_t *n, const float *alpha, const float *x, const int64_t *incx, const float *y,
          const int64_t *incy, float *a, const int64_t *lda);
int sset_(const int64_t *n, const float *value, float *x, const int64_t *incx);
int iset_(const int64_t *n, const int64_t *value, int64_t *x, const int64_t *incx);
int svcal_(const int64_t *n, const float *a, const float *x, const int64_t *incx, float *y, const int64_t *incy);
int64_t ismax_(const int64_t *n, const float *x, const int64_t *incx);

// y_i = x_i * d_i^k for k = 1 or -1.
int u11nf_(int64_t n, const float *d, int k, const float *x, float *y);

// Householder QR with column pivoting of the m x nCols matrix A into QR (may
// be the same storage).  pivotOrder flags columns on entry (>0 front, <0 back,
// 0 free) and receives the input index of each column position.
int l2rrr_(const int64_t *m, const int64_t *nCols, const float *a, const int64_t *lda, const int64_t *pivotFlag,
           int64_t *pivotOrder, float *qr, const int64_t *ldqr, float *aux, float *columnNorms, float *work);
// out = Q'y for the first nCols reflections.
int u10sf_(int64_t m, int64_t nCols, const float *qr, int64_t ldqr, const float *aux, const float *y, float *out);
// Back substitution R x = b on the leading k x k block.
int u12sf_(int64_t k, const float *r, int64_t ldr, const float *b, float *x);
// Copies the strict upper triangle of the n x n matrix A into its strict lower triangle.
int csfrg_(const int64_t *n, float *a, const int64_t *lda);

// Regularised solve: min |[R; diag P] z - [qtr; 0]|; R's strict lower triangle
// receives the transformed factor and sdiag its diagonal.
int u11sf_(int64_t n, float *r, int64_t ldr, const int64_t *pivotOrder, const float *diag, const float *qtr, float *x,
           float *sdiag, float *work);

// What the step carries from one call to the next within a solve.
struct LmStepState {
    float mu = 0.0f;
    float phi = 0.0f;
    float phiPrime = 0.0f;
    float deltaPrev = 0.0f;
    // recomputed at the first call of each iteration
    int64_t nsing = 0;
    float gnLength = 0.0f;
    float sgnorm = 0.0f;
    float phiPrime0 = 0.0f;
};

// Scratch for u7lsf_: 6 * nna floats.
int u7lsf_(int64_t nna, const float *g, float *r, int64_t ldr, const int64_t *pivotOrder, const float *d,
           const float *qtr, float stepmx, float *delta, bool *first, float *step, float *gaussNewton, int *gaussFlag,
           LmStepState *state, float *work);

}  // namespace vl
