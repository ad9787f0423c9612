// Gamma, incomplete gamma, incomplete beta and Student t probabilities, after
// the first-edition Numerical Recipes routines in single precision with double
// intermediates. Arguments arrive as doubles and are taken to float first;
// out-of-range arguments give fixed results and nothing is reported.
#pragma once

namespace vl {

float gammln(double x);                                   // ln Gamma(x), x > 0
void gser(float *p, float *lnGamma, double a, double x);  // P(a, x) by its series
void gcf(float *q, float *lnGamma, double a, double x);   // Q(a, x) by its continued fraction
float gammq(double a, double x);                          // Q(a, x) = 1 - P(a, x)
float igammq(double p, double a);                         // x with Q(a, x) = p
float beta(double z, double w);
float betacf(double a, double b, double x);
float betai(double a, double b, double x);  // I_x(a, b)
float tdist(double t, double nu);           // P(|T| <= t) for nu degrees of freedom
float itdist(double level, double nu);      // t with tdist(t, nu) = level

}  // namespace vl
