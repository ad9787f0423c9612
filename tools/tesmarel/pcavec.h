// The vector routines of the table principal component analysis: 32-bit
// float vectors, matrices held column by column (all rows of the first
// column, then all rows of the second, ...).
#pragma once

namespace vl::tesmarel {

// Extracts one component by NIPALS into t (nObj scores) and p (nVar
// loadings, unit length) and removes it from X; tOld is work space.
void pcafactor(float *X, float *t, float *p, float *tOld, int nObj, int nVar);
// 1 (flag unchanged) when t is all zero, else 0 with the flag set when t
// has settled.
int check_conv(const float *t, const float *tOld, int n, bool *converged);
void ytimest(const float *X, const float *t, float *p, int nObj, int nVar);
void ptimesx(const float *X, const float *p, float *t, int nObj, int nVar);
void normalize(float *v, int n, float *norm);
void copyvek(const float *source, float *destination, int n);
void pcaresidual(float *X, const float *t, const float *p, int nObj, int nVar);
// Mean and population variance of n values.
void getMeanVar(const float *v, long n, float *mean, float *variance);
// Per column: mean and deviation into the arrays, then centring and
// scaling as the flags say (a deviation of 0 scales to 0).
void scaledata2(float *X, int nObj, int nVar, float *means, float *deviations, bool center, bool scale);

}  // namespace vl::tesmarel
