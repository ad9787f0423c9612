// One-dimensional minimisation: bracketing by golden-section steps with
// parabolic extrapolation, then Brent's parabolic search.
#pragma once

namespace vl {

using LineFn = float (*)(float x);

// Moves a, b, c until f(b) lies below f(a) and f(c); stores the three values.
void mnbrakNMR(float *ax, float *bx, float *cx, float *fa, float *fb, float *fc, LineFn func);

// Minimum inside the bracket (ax, bx, cx) to relative tolerance tol; the
// value there is returned and the abscissa stored in xmin.  limitFlag
// becomes 1 when 100 iterations did not converge (x is then the last one).
float brentNMR(LineFn func, float *xmin, int *limitFlag, float ax, float bx, float cx, float tol);

}  // namespace vl
