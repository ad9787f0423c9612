// Singular value decomposition (Golub-Reinsch, 1-based index-ranged storage)
// and the least-squares fits built on it.
//
// A decomposition overwrites a[1..m][1..n] (m >= n) with U and fills the
// singular values w[1..n] (non-negative, unsorted) and V[1..n][1..n], so
// that A = U diag(w) V'.  rv1[1..n] is the caller's work vector.
//
// The single-precision front ends share one cached workspace (process-wide;
// their calls must not interleave); singular values below 1e-6 of the
// largest are set to zero, which gives minimum-norm coefficients for a
// rank-deficient basis.
#pragma once

#include <vector>

namespace vl {

// Scratch memory of svdcmpd, kept by a caller that decomposes many matrices
// so that its calls need not allocate it each time.
struct SvdWork {
    std::vector<double> block;
};

void svdcmpd(double **a, int m, int n, double *w, double **v, double *rv1);
void svdcmpd(double **a, int m, int n, double *w, double **v, double *rv1, SvdWork &work);
// The same decomposition on the processor's plain vectors only: svdcmpd's
// wider paths must give the same bits.
void svdcmpdPlain(double **a, int m, int n, double *w, double **v, double *rv1);
void svbksbd(double **u, double *w, double **v, int m, int n, double *b, double *x, double *tmp);
void svdcmpUser(float **a, int m, int n, float *w, float **v, float *rv1);
void svbksbUser(float **u, float *w, float **v, int m, int n, float *b, float *x, float *tmp);

// cvm: flat 0-based ma x ma covariance of the coefficients.
void svdvarUser(float **v, int ma, float *w, float *wti, float *cvm);

int svdPolyInit(int length, int order);
int svdPolyFree();

// coef[j] multiplies x^j, j = 0..order.
int svdPoly(const float *x, const float *y, int n, int order, float *coef);
// coef[l-1] multiplies basis(l, x), l = 1..order+1.
int svdFunc(const float *x, const float *y, int n, int order, float *coef, float (*basis)(int term, double x));
// basis: N rows of M values; newMatrix 0 reuses the previous decomposition.
int svdLSMat(const float *basis, const float *y, int N, int M, float *coef, float *cov, int newMatrix);
// basis: M rows of N values.  1 when its temporary cannot be allocated.
int svdLSMatTP(const float *basis, const float *y, int N, int M, float *coef, float *cov, int newMatrix);

}  // namespace vl
