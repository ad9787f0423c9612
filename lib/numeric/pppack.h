// Cubic smoothing spline (Reinsch's criterion, single precision) and the
// piecewise-polynomial evaluation it comes with.
//
// A spline is held point by point: coefficient 4 * i + j is derivative j
// (value, slope, curvature, third derivative) at break point i, and piece i
// runs from break i to break i + 1.
#pragma once

namespace vl {

// Fits the n points, each with standard deviation sd, at the smoothing target
// smooth (0: 1.1 * (n + 1)).  One point extrapolated linearly is appended, so
// the result holds 4 * (n + 1) floats under "spline" (release 16 * (n + 1)
// bytes).  Null for n <= 2, or after a message when storage runs out.
float *smSpline(const float *x, const float *y, int n, float sd, float smooth);

// Value and derivatives of a spline from smSpline; breaks holds n + 2
// increasing abscissae: the data, the appended one, then any larger value.
float cSplineVal(const float *breaks, const float *coefs, int n, float x);
float cSplineDX(const float *breaks, const float *coefs, int n, int jderiv, float x);

// The published routines, 1-based in their documentation, with arrays passed
// as plain pointers: v holds 7 * npoint floats, a 4 * npoint (column order).
float smooth(const float *x, const float *y, const float *dy, int npoint, float s, float *v, float *a);
void setupq(const float *x, const float *dx, const float *y, int npoint, float *v, float *qty);
void chol1d(float p, float *v, const float *qty, int npoint, int ncol, float *u, float *qu);
float ppvalu(const float *brk, const float *coef, int l, int k, float x, int jderiv);
void interv(const float *xt, int lxt, float x, int *left, int *mflag);

}  // namespace vl
