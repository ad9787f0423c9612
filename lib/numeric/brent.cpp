/*
 * Minimises a function of one variable in two stages: a downhill walk with growing steps until
 * three points enclose a minimum, then a search that shrinks such an enclosure. The walk leaves
 * its abscissas in the caller's variables, ready to be passed on as the bracket of the search.
 * Both try a parabola through recent points first and use golden-section steps where it gives no
 * acceptable point.
 */
#include "numeric/brent.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vl {

namespace {

const float kGold = 1.618034f;
const float kGrowthLimit = 100.0f;
const float kTiny = 1e-20f;
const float kGoldenSection = 0.381966f;
const float kZeps = 1e-10f;
const int kBrentIterations = 100;

float withSign(float a, float b) { return b >= 0.0f ? std::fabs(a) : -std::fabs(a); }

}  // namespace

void mnbrakNMR(float *ax, float *bx, float *cx, float *fa, float *fb, float *fc, LineFn func) {
    *fa = func(*ax);
    *fb = func(*bx);
    // Makes a to b the downhill direction, so c can be laid beyond b: from a = 0, b = 1 with f(b)
    // lower, c starts at 2.618.
    if (*fb > *fa) {
        std::swap(*ax, *bx);
        std::swap(*fa, *fb);
    }
    *cx = *bx + kGold * (*bx - *ax);
    *fc = func(*cx);
    while (*fb > *fc) {
        float r = (*bx - *ax) * (*fb - *fc);
        float q = (*bx - *cx) * (*fb - *fa);
        // Extremum of the parabola through a, b and c. kTiny keeps the divisor from zero when the
        // points are collinear; the far-off u that results is limited or replaced below.
        float u =
            *bx - ((*bx - *cx) * q - (*bx - *ax) * r) / (2.0f * withSign(std::max(std::fabs(q - r), kTiny), q - r));
        float ulim = *bx + kGrowthLimit * (*cx - *bx);
        float fu;
        if ((*bx - u) * (u - *cx) > 0.0f) {
            fu = func(u);
            // A value below f(c) between b and c makes b, u, c the bracket; one above f(b) makes
            // it a, b, u.
            if (fu < *fc) {
                *ax = *bx;
                *bx = u;
                *fa = *fb;
                *fb = fu;
                return;
            }
            if (fu > *fb) {
                *cx = u;
                *fc = fu;
                return;
            }
            u = *cx + kGold * (*cx - *bx);
            fu = func(u);
        } else if ((*cx - u) * (u - ulim) > 0.0f) {
            fu = func(u);
            if (fu < *fc) {
                *bx = *cx;
                *cx = u;
                // Uses b and c after their shift, so the new step grows from the latest interval.
                u = *cx + kGold * (*cx - *bx);
                *fb = *fc;
                *fc = fu;
                fu = func(u);
            }
        } else if ((u - ulim) * (ulim - *cx) >= 0.0f) {
            u = ulim;
            fu = func(u);
        } else {
            u = *cx + kGold * (*cx - *bx);
            fu = func(u);
        }
        *ax = *bx;
        *bx = *cx;
        *cx = u;
        *fa = *fb;
        *fb = *fc;
        *fc = fu;
    }
}

float brentNMR(LineFn func, float *xmin, int *limitFlag, float ax, float bx, float cx, float tol) {
    *limitFlag = 0;
    float a = std::min(ax, cx), b = std::max(ax, cx);
    float x = bx, w = bx, v = bx;
    float fx = func(x), fw = fx, fv = fx;
    float d = 0.0f, e = 0.0f;
    for (int iter = 0; iter < kBrentIterations; ++iter) {
        float xm = 0.5f * (a + b);
        float tol1 = tol * std::fabs(x) + kZeps, tol2 = 2.0f * tol1;
        // The same as asking that the farther end of the interval lies within tol2 of x. kZeps
        // keeps that tolerance positive at x = 0.
        if (std::fabs(x - xm) <= tol2 - 0.5f * (b - a)) {
            *xmin = x;
            return fx;
        }
        if (std::fabs(e) > tol1) {
            float r = (x - w) * (fx - fv);
            float q = (x - v) * (fx - fw);
            float p = (x - v) * q - (x - w) * r;
            q = 2.0f * (q - r);
            if (q > 0.0f) p = -p;
            q = std::fabs(q);
            float etemp = e;
            e = d;
            // The parabolic step must stay inside (a, b) and be shorter than half the step before
            // last, which stops the steps from cycling without progress.
            if (std::fabs(p) >= std::fabs(0.5f * q * etemp) || p <= q * (a - x) || p >= q * (b - x)) {
                e = x >= xm ? a - x : b - x;
                d = kGoldenSection * e;
            } else {
                d = p / q;
                float u = x + d;
                if (u - a < tol2 || b - u < tol2) d = withSign(tol1, xm - x);
            }
        } else {
            e = x >= xm ? a - x : b - x;
            d = kGoldenSection * e;
        }
        // Points closer than tol1 to x would differ from fx by little more than rounding, so the
        // step is lengthened to tol1.
        float u = std::fabs(d) >= tol1 ? x + d : x + withSign(tol1, d);
        float fu = func(u);
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w;
            w = x;
            x = u;
            fv = fw;
            fw = fx;
            fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            // x is the best point, w the second best and v the previous w. The equality tests let
            // u replace entries that still duplicate another, as all three do at the start.
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    *limitFlag = 1;
    *xmin = x;
    return fx;
}

}  // namespace vl
