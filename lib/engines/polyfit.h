// Least-squares polynomial and cosine-series fits through scattered points,
// the evaluation of a fitted polynomial, and the straight-line baseline
// through listed nodes. The fits share the numerical library's cached SVD
// workspace; a user of the fits releases it with polyFitFree when it is done.
#pragma once

namespace vl {

// Degree min(order, n - 1); coef[k] multiplies x^k. 1 without fitting when
// n <= 0 or order < 0, 1 after a message when the decomposition fails.
int polyFit(const float *x, const float *y, int n, int order, float *coef);

// min(order, n - 1) + 1 terms cos(k x + p0), k = 0, 1, ...; p0 in degrees.
int cosFit(const float *x, const float *y, int n, int order, float *coef, float p0);

// y[i] = sum over k <= order of coef[k] x[i]^k; zeros when order < 0.
int polyEval(const float *x, float *y, int n, int order, const float *coef);

// Subtracts the straight lines between consecutive nodes (1-based points,
// ascending); each node's level is the mean of the +-nodeWidth points around
// it in the unchanged input. work holds n floats.
int linBase(float *vector, int n, const int *nodes, int nodeCount, int nodeWidth, float *work);

// Basis functions, counted from j = 1: x^(j-1) and cos((j-1) x + p0), p0 in
// radians.
float powerOfX(int j, double x);
float cosOfX(int j, double x, double p0);
double ipower(int n, double x);

int polyFitFree();

}  // namespace vl
