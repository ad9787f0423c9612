#include "numeric/gammafn.h"

#include <cmath>

namespace vl {
namespace {

constexpr int kMaxTerms = 100;
constexpr double kEps = 3e-7;

double lnGammaOf(float x) {
    const double y = double(x) - 1.0;
    double tmp = y + 5.5;
    tmp -= (y + 0.5) * std::log(tmp);
    const double ser = 1.0 + 76.18009173 / (y + 1) - 86.50532033 / (y + 2) + 24.01409822 / (y + 3) -
                       1.231739516 / (y + 4) + 0.120858003e-2 / (y + 5) - 0.536382e-5 / (y + 6);
    return -tmp + std::log(2.50662827465 * ser);
}

// The log of the common factor exp(-x) x^a / Gamma(a).
double prefactorLog(float a, float x, double lnGamma) { return -double(x) + double(a) * std::log(double(x)) - lnGamma; }

// P(a, x) by the series; the last partial sum when it has not converged.
double seriesP(float a, float x, double lnGamma) {
    if (x <= 0.0f) return 0.0;
    double ap = a, sum = 1.0 / a, del = sum;
    for (int n = 0; n < kMaxTerms; ++n) {
        ap += 1.0;
        del *= x / ap;
        sum += del;
        if (std::fabs(del) < std::fabs(sum) * kEps) break;
    }
    return sum * std::exp(prefactorLog(a, x, lnGamma));
}

// Q(a, x) by the continued fraction; the last convergent when it has not converged.
double fractionQ(float a, float x, double lnGamma) {
    double gold = 0.0, g = 0.0, fac = 1.0, b1 = 1.0, b0 = 0.0, a0 = 1.0, a1 = x;
    for (int n = 1; n <= kMaxTerms; ++n) {
        const double an = n, ana = an - a;
        a0 = (a1 + a0 * ana) * fac;
        b0 = (b1 + b0 * ana) * fac;
        const double anf = an * fac;
        a1 = x * a0 + anf * a1;
        b1 = x * b0 + anf * b1;
        if (a1 != 0.0) {
            fac = 1.0 / a1;
            g = b1 * fac;
            if (std::fabs((g - gold) / g) < kEps) break;
            gold = g;
        }
    }
    return std::exp(prefactorLog(a, x, lnGamma)) * g;
}

double q(float a, float x) {
    if (x < 0.0f || a <= 0.0f) return 0.0;
    const double lg = lnGammaOf(a);
    return x < a + 1.0f ? 1.0 - seriesP(a, x, lg) : fractionQ(a, x, lg);
}

// The continued fraction of the incomplete beta function, its even and odd
// steps taken together and renormalised every pass.
double continuedFraction(double a, double b, double x) {
    const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
    double am = 1.0, bm = 1.0, az = 1.0, bz = 1.0 - qab * x / qap;
    for (int m = 1; m <= kMaxTerms; ++m) {
        const double em = m, tem = em + em;
        double d = em * (b - em) * x / ((qam + tem) * (a + tem));
        const double ap = az + d * am, bp = bz + d * bm;
        d = -(a + em) * (qab + em) * x / ((a + tem) * (qap + tem));
        const double app = ap + d * az, bpp = bp + d * bz;
        const double aold = az;
        am = ap / bpp;
        bm = bp / bpp;
        az = app / bpp;
        bz = 1.0;
        if (std::fabs(az - aold) < kEps * std::fabs(az)) break;
    }
    return az;
}

double incompleteBeta(float a, float b, float x) {
    if (x < 0.0f || x > 1.0f) return 0.0;
    const double bt = (x == 0.0f || x == 1.0f) ? 0.0
                                               : std::exp(lnGammaOf(a + b) - lnGammaOf(a) - lnGammaOf(b) +
                                                          a * std::log(double(x)) + b * std::log(1.0 - x));
    if (x < (a + 1.0f) / (a + b + 2.0f)) return bt * continuedFraction(a, b, x) / a;
    return 1.0 - bt * continuedFraction(b, a, 1.0 - x) / b;
}

double studentA(float t, float nu) { return 1.0 - incompleteBeta(0.5f * nu, 0.5f, nu / (nu + t * t)); }

// Bisection on [0, hi] for a root of f, whose value at 0 is f0: the search moves
// to the midpoint whenever f is <= 0 there. Gives `fallback` when the ends do not
// bracket a root or 100 halvings leave the step above 1e-4.
template <class F>
float bisect(F f, double f0, float hi, float fallback) {
    if (f0 * f(hi) >= 0) return fallback;
    float x = f0 < 0 ? 0.0f : hi, step = f0 < 0 ? hi : -hi;
    for (int n = 0; n < kMaxTerms; ++n) {
        step *= 0.5f;
        const float mid = x + step;
        const double fmid = f(mid);
        if (fmid <= 0) x = mid;
        if (std::fabs(step) < 1e-4f || fmid == 0) return x;
    }
    return fallback;
}

}  // namespace

float gammln(double x) { return float(lnGammaOf(float(x))); }

void gser(float *p, float *lnGamma, double a, double x) {
    const double lg = lnGammaOf(float(a));
    *lnGamma = float(lg);
    *p = float(seriesP(float(a), float(x), lg));
}

void gcf(float *q, float *lnGamma, double a, double x) {
    const double lg = lnGammaOf(float(a));
    *lnGamma = float(lg);
    *q = float(fractionQ(float(a), float(x), lg));
}

float gammq(double a, double x) { return float(q(float(a), float(x))); }

float igammq(double p, double a) {
    const float pf = float(p), af = float(a);
    // Q(a, 0) is 1, except that without a valid a every Q counts as 0, so
    // nothing is bracketed and a comes back.
    const double q0 = af <= 0.0f ? 0.0 : 1.0;
    return bisect([=](float x) { return pf - q(af, x); }, double(pf) - q0, float(100.0 * af + 100.0), af);
}

float beta(double z, double w) {
    const float zf = float(z), wf = float(w);
    return float(std::exp(lnGammaOf(zf) + lnGammaOf(wf) - lnGammaOf(zf + wf)));
}

float betacf(double a, double b, double x) { return float(continuedFraction(float(a), float(b), float(x))); }

float betai(double a, double b, double x) { return float(incompleteBeta(float(a), float(b), float(x))); }

float tdist(double t, double nu) { return float(studentA(float(t), float(nu))); }

float itdist(double level, double nu) {
    const float lf = float(level), nf = float(nu);
    return bisect([=](float t) { return lf - studentA(t, nf); }, lf - studentA(0.0f, nf), 100.0f * nf + 100.0f, nf);
}

}  // namespace vl
