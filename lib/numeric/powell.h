// Powell's direction-set minimisation without derivatives, each line search a
// bracket followed by Brent's method.  Vectors are 1-based (element 0 unused)
// and the direction matrix holds direction i in column i.  One minimisation
// runs at a time: the line-search context and the published iteration and
// final state are process-wide.
#pragma once

namespace vl {

using PowellTarget = float (*)(float *params);

// Returns the number of line searches whose Brent search hit its iteration
// limit, or -1 when maxIter iterations were done without convergence; p holds
// the minimum found and *fret the target there.
int powellNMR(float *p, float **xi, int n, int *iter, int maxIter, float *fret, float ftol, float *pt, float *ptt,
              float *xit, float *pcom, float *xicom, float *xt, PowellTarget func);

// Minimises along xi from p (moving p, and replacing xi by the step taken);
// returns Brent's limit flag.
int linminNMR(float *p, float *xi, int n, float *fret, float *pcom, float *xicom, float *xt, PowellTarget func);

// The target along the current line: func(pcom + x xicom).
float f1dim(float x);

// The current iteration, and the final state: 0 running, 1 converged, -1
// converged although a line search hit its limit, -2 iteration limit.
int getPowellIter();
int isPowelFinal();

}  // namespace vl
