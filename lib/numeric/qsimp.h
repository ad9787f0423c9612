// Simpson integration from successive trapezoid refinements, and the volume
// factors of unit-height Gaussian and Lorentzian lines.  The refinement and
// the line coefficient are process-wide: integrals do not nest.
#pragma once

namespace vl {

using Integrand = float (*)(double x);

// Integral over [a, b] to a relative change below 1e-5 (at most 20
// refinements; then "QSIMP Error: Too many steps." and the last estimate).
// Equal limits give the integrand's value there.
float qsimp(Integrand func, double a, double b);
// Trapezoid estimate after refinement n (n = 1 starts anew).
float trapzd(Integrand func, int n, double a, double b);

// Integral of a unit-height line of full width w at half height over +-k w.
float gaussVol(float w, float k);
float lorentzVol(float w, float k);
// Line type 1: Gaussian; 5 or 9: Lorentzian; any other: 1.0.
float lineInteg(int type, float w, float k);

// The line functions with the coefficient last set by a volume routine.
float gau(double x);
float lor(double x);

}  // namespace vl
