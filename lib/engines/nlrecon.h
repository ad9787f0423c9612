// One three-way component T[t] P[p] Q[q] fitted to a data cube (T fastest:
// element (t, p, q) at t + tSize (p + pSize q)) by bounded nonlinear least
// squares, the residual weighted by the noise. Every evaluation is reported
// on standard error.
#pragma once

namespace vl {

// The fit status of the solver (0 when it reports none); 1 when storage runs out.
int nlRecon3D(const float *cube, float *tOut, float *pOut, float *qOut, int tSize, int pSize, float sigma, int qSize);
// The residual callback of the fit running in nlRecon3D.
void nlTarget(int nData, int nParams, const float *params, float *residuals);
// Zeroes the tSize + pSize + qSize floats of out, then sums every T-row of the
// cube into its first tSize values.
int nlProjX(const float *cube, float *out, int tSize, int pSize, int qSize);

}  // namespace vl
