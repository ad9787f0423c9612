// Eigenvalues of a complex general matrix (double precision): balance,
// reduce to Hessenberg form by unitary similarity, then shifted complex QR.
//
// Matrices are column-major: element (r, c), both 1-based, is at
// (c - 1) * nm + (r - 1); real and imaginary parts in separate arrays.
#pragma once

namespace vl {

// All eigenvalues into wr, wi; ar and ai are destroyed.  matz must be 0 (zr
// and zi are not touched).  fv1..fv3: work of n doubles each.  ierr: 0,
// 10 * n when n > nm, or j when the 30 * n QR iterations ran out while
// eigenvalue j was sought (eigenvalues j + 1 .. n are then correct).
int cg(int nm, int n, double *ar, double *ai, double *wr, double *wi, int matz, double *zr, double *zi, double *fv1,
       double *fv2, double *fv3, int *ierr);

// cg on the processor's plain vectors only: cg's wider path must give the
// same bits.
int cgPlain(int nm, int n, double *ar, double *ai, double *wr, double *wi, double *fv1, double *fv2, double *fv3,
            int *ierr);

int cbal(int nm, int n, double *ar, double *ai, int *low, int *igh, double *scale);
int corth(int nm, int n, int low, int igh, double *ar, double *ai, double *ortr, double *orti);
int comqr(int nm, int n, int low, int igh, double *hr, double *hi, double *wr, double *wi, int *ierr);
int csroot(double xr, double xi, double *yr, double *yi);
int cdiv(double ar, double ai, double br, double bi, double *cr, double *ci);
double pythag(double a, double b);

}  // namespace vl
