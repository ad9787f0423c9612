/*
 * Fits a cubic smoothing spline and evaluates it or its derivatives. smSpline copies the data,
 * adds a point and calls smooth, which runs setupq once and then chol1d for each trial value of
 * the parameter p, where 0 gives a straight line and 1 interpolates. Evaluation goes through
 * ppvalu, which asks interv for the piece. The interval that interv remembers is shared by all
 * callers and affects only the speed of the search.
 */
#include "numeric/pppack.h"

#include <cmath>
#include <cstdio>

#include "core/memory.h"

namespace vl {

namespace {

// Column-major n x cols array addressed (i, j) from 1.
struct Cols {
    float *p;
    int n;
    float &operator()(int i, int j) const { return p[(j - 1) * n + (i - 1)]; }
};

// interv remembers its last interval to speed up sequential lookups.
int lastLow = 1;

}  // namespace

// Column 4 of v receives the spacings, columns 1 to 3 the weighted second-difference rows, and
// columns 5 to 7 the diagonal and two off-diagonals of the products of those rows. qty gets the
// change of slope at interior points only. Neighbouring abscissae must differ, since each spacing
// is a divisor.
void setupq(const float *x0, const float *dx0, const float *y0, int npoint, float *vp, float *qty0) {
    const Cols v{vp, npoint};
    const float *x = x0 - 1, *dx = dx0 - 1, *y = y0 - 1;
    float *qty = qty0 - 1;
    int npm1 = npoint - 1;
    v(1, 4) = x[2] - x[1];
    for (int i = 2; i <= npm1; ++i) {
        v(i, 4) = x[i + 1] - x[i];
        v(i, 1) = dx[i - 1] / v(i - 1, 4);
        v(i, 2) = -dx[i] / v(i, 4) - dx[i] / v(i - 1, 4);
        v(i, 3) = dx[i + 1] / v(i, 4);
    }
    // The elimination in chol1d updates this element, which the loop above does not set.
    v(npoint, 1) = 0.0f;
    for (int i = 2; i <= npm1; ++i) v(i, 5) = v(i, 1) * v(i, 1) + v(i, 2) * v(i, 2) + v(i, 3) * v(i, 3);
    for (int i = 3; i <= npm1; ++i) v(i - 1, 6) = v(i - 1, 2) * v(i, 1) + v(i - 1, 3) * v(i, 2);
    v(npm1, 6) = 0.0f;
    for (int i = 4; i <= npm1; ++i) v(i - 2, 7) = v(i - 2, 3) * v(i, 1);
    v(npm1 - 1, 7) = 0.0f;
    v(npm1, 7) = 0.0f;
    float prev = (y[2] - y[1]) / v(1, 4);
    for (int i = 2; i <= npm1; ++i) {
        float diff = (y[i + 1] - y[i]) / v(i, 4);
        qty[i] = diff - prev;
        prev = diff;
    }
}

void chol1d(float p, float *vp, const float *qty0, int npoint, int /*ncol*/, float *u0, float *qu0) {
    const Cols v{vp, npoint};
    const float *qty = qty0 - 1;
    float *u = u0 - 1, *qu = qu0 - 1;
    int npm1 = npoint - 1, npm2 = npoint - 2;
    float six1mp = 6.0f * (1.0f - p), twop = 2.0f * p;
    // Columns 1 to 3 are rebuilt from 4 to 7 on each call, so the factorisation may overwrite them
    // and a new p needs no new setupq.
    for (int i = 2; i <= npm1; ++i) {
        v(i, 1) = six1mp * v(i, 5) + twop * (v(i - 1, 4) + v(i, 4));
        v(i, 2) = six1mp * v(i, 6) + p * v(i, 4);
        v(i, 3) = six1mp * v(i, 7);
    }
    if (npm2 < 2) {
        u[1] = 0.0f;
        u[2] = qty[2] / v(2, 1);
        u[3] = 0.0f;
    } else {
        // Factors the banded symmetric matrix in place: column 1 keeps the pivots, columns 2 and 3
        // the multipliers.
        for (int i = 2; i <= npm2; ++i) {
            float ratio = v(i, 2) / v(i, 1);
            v(i + 1, 1) -= ratio * v(i, 2);
            v(i + 1, 2) -= ratio * v(i, 3);
            v(i, 2) = ratio;
            ratio = v(i, 3) / v(i, 1);
            v(i + 2, 1) -= ratio * v(i, 3);
            v(i, 3) = ratio;
        }
        u[1] = 0.0f;
        v(1, 3) = 0.0f;
        u[2] = qty[2];
        for (int i = 2; i <= npm2; ++i) u[i + 1] = qty[i + 1] - v(i, 2) * u[i] - v(i - 1, 3) * u[i - 1];
        u[npoint] = 0.0f;
        u[npm1] /= v(npm1, 1);
        for (int i = npm2; i > 1; --i) u[i] = u[i] / v(i, 1) - u[i + 1] * v(i, 2) - u[i + 2] * v(i, 3);
    }
    float prev = 0.0f;
    // qu[i] holds a slope of u until the next pass turns it into a difference of slopes; prev
    // keeps the slope that gets overwritten.
    for (int i = 2; i <= npoint; ++i) {
        qu[i] = (u[i] - u[i - 1]) / v(i - 1, 4);
        qu[i - 1] = qu[i] - prev;
        prev = qu[i];
    }
    qu[npoint] = -qu[npoint];
}

float smooth(const float *x0, const float *y0, const float *dy0, int npoint, float s, float *vp, float *ap) {
    const Cols v{vp, npoint}, a{ap, npoint};
    const float *y = y0 - 1, *dy = dy0 - 1;
    setupq(x0, dy0, y0, npoint, vp, &a(1, 4));

    // Solves for one p, leaving u in column 3 of a and qu in column 1, and returns the weighted
    // sum of squares still lacking the factor 36 (1 - p)^2.
    auto fit = [&](float p) {
        chol1d(p, vp, &a(1, 4), npoint, 1, &a(1, 3), &a(1, 1));
        float sum = 0.0f;
        for (int i = 1; i <= npoint; ++i) sum += (a(i, 1) * dy[i]) * (a(i, 1) * dy[i]);
        return sum;
    };

    float p = 1.0f, sfp = 0.0f;
    if (s <= 0.0f) {
        fit(p);
    } else {
        p = 0.0f;
        // p = 0 gives the least-squares straight line; if its sum is already within s, that line
        // is the answer.
        sfp = fit(p) * 36.0f;
        if (sfp > s) {
            float prevp = 0.0f, prevsf = sfp, utru = 0.0f;
            for (int i = 2; i <= npoint; ++i)
                utru += v(i - 1, 4) * (a(i - 1, 3) * (a(i - 1, 3) + a(i, 3)) + a(i, 3) * a(i, 3));
            p = (sfp - s) / (24.0f * utru);
            for (;;) {
                sfp = fit(p) * 36.0f * (1.0f - p) * (1.0f - p);
                if (sfp <= 1.01f * s) break;
                if (sfp >= prevsf) {
                    // No further decrease: settle for the interpolating spline.
                    p = 1.0f;
                    fit(p);
                    sfp = 0.0f;
                    break;
                }
                // Secant step: going from p = 0 with sum 200 to p = 0.1 with sum 150, s = 100
                // gives change = -0.1 and so p = 0.2.
                float change = (p - prevp) / (sfp - prevsf) * (sfp - s);
                prevp = p;
                p -= change;
                prevsf = sfp;
                // Treats the sum as proportional to (1 - p)^2, which keeps p below 1: s = 100,
                // prevsf = 400 and prevp = 0.5 give 0.75.
                if (p >= 1.0f) p = 1.0f - std::sqrt(s / prevsf) * (1.0f - prevp);
            }
        }
    }

    float six1mp = 6.0f * (1.0f - p);
    for (int i = 1; i <= npoint; ++i) a(i, 1) = y[i] - six1mp * dy[i] * dy[i] * a(i, 1);
    for (int i = 1; i <= npoint; ++i) a(i, 3) *= 6.0f * p;
    for (int i = 1; i < npoint; ++i) {
        a(i, 4) = (a(i + 1, 3) - a(i, 3)) / v(i, 4);
        a(i, 2) = (a(i + 1, 1) - a(i, 1)) / v(i, 4) - (a(i, 3) + a(i, 4) / 3.0f * v(i, 4)) / 2.0f * v(i, 4);
    }
    return sfp;
}

void interv(const float *xt0, int lxt, float x, int *left, int *mflag) {
    const float *xt = xt0 - 1;
    int ilo = lastLow, ihi = ilo + 1;
    auto finish = [&](int flag, int at) {
        *mflag = flag;
        *left = at;
        lastLow = ilo;
    };
    // At or beyond the last break, left is the last index whose break lies below it, so repeated
    // end breaks do not select an empty piece.
    auto atOrAboveLast = [&]() {
        *mflag = x == xt[lxt] ? 0 : 1;
        int l = lxt;
        while (l > 1) {
            --l;
            if (xt[l] < xt[lxt]) break;
        }
        *left = l;
        lastLow = ilo;
    };
    // The remembered interval may come from a longer table, so it is pulled back to the last
    // interval of this one.
    if (ihi >= lxt) {
        if (x >= xt[lxt]) return atOrAboveLast();
        if (lxt <= 1) return finish(-1, 1);
        ilo = lxt - 1;
        ihi = lxt;
    }
    if (x >= xt[ihi]) {
        int istep = 1;
        for (;;) {
            ilo = ihi;
            ihi = ilo + istep;
            if (ihi >= lxt) {
                if (x >= xt[lxt]) return atOrAboveLast();
                ihi = lxt;
                break;
            }
            if (x < xt[ihi]) break;
            istep *= 2;
        }
    } else if (x >= xt[ilo]) {
        return finish(0, ilo);
    } else {
        int istep = 1;
        for (;;) {
            ihi = ilo;
            ilo = ihi - istep;
            if (ilo <= 1) {
                ilo = 1;
                if (x < xt[1]) return finish(-1, 1);
                break;
            }
            if (x >= xt[ilo]) break;
            istep *= 2;
        }
    }
    // Keeps xt[ilo] <= x < xt[ihi]; middle equals ilo once the two are adjacent.
    for (;;) {
        int middle = (ilo + ihi) / 2;
        if (middle == ilo) return finish(0, ilo);
        if (x < xt[middle])
            ihi = middle;
        else
            ilo = middle;
    }
}

// The flag from interv is ignored, so an x outside the breaks extends the first or last piece. A
// derivative of order k or more is 0.
float ppvalu(const float *brk, const float *coef, int l, int k, float x, int jderiv) {
    float value = 0.0f;
    float fmmjdr = static_cast<float>(k - jderiv);
    if (fmmjdr <= 0.0f) return value;
    int i = 0, flag = 0;
    interv(brk, l + 1, x, &i, &flag);
    float h = x - brk[i - 1];
    int m = k;
    while (fmmjdr > 0.0f) {
        // The coefficients are derivatives, so dividing by fmmjdr on the way builds up the
        // factorials: k = 4 and jderiv = 0 give c1 + h (c2 + h/2 (c3 + h/3 c4)).
        value = (value / fmmjdr) * h + coef[(i - 1) * k + (m - 1)];
        --m;
        fmmjdr -= 1.0f;
    }
    return value;
}

float cSplineVal(const float *breaks, const float *coefs, int n, float x) {
    return ppvalu(breaks, coefs, n + 1, 4, x, 0);
}

float cSplineDX(const float *breaks, const float *coefs, int n, int jderiv, float x) {
    return ppvalu(breaks, coefs, n + 1, 4, x, jderiv);
}

float *smSpline(const float *x, const float *y, int n, float sd, float smoothTarget) {
    if (n <= 2) return nullptr;
    const char *tag = "spline";
    const int np = n + 1;
    float target = smoothTarget == 0.0f ? static_cast<float>(1.1 * (n + 1)) : smoothTarget;

    TalliedBuffer<float> xsArea, ysArea, dysArea, vArea, aArea;
    bool ok = xsArea.allocate(tag, np) && ysArea.allocate(tag, np) && dysArea.allocate(tag, np) &&
              vArea.allocate(tag, 7 * np) && aArea.allocate(tag, 4 * np);
    float *xs = xsArea.get(), *ys = ysArea.get(), *dys = dysArea.get(), *v = vArea.get(), *a = aArea.get();
    // The coefficients go to the caller, who gives them back.
    float *result = ok ? fltMalloc64(tag, 4 * np) : nullptr;
    ok = ok && result;
    if (ok) {
        for (int i = 0; i < n; ++i) {
            xs[i] = x[i];
            ys[i] = y[i];
            dys[i] = sd;
        }
        xs[n] = static_cast<float>(2.0 * x[n - 1] - static_cast<double>(x[n - 2]));
        ys[n] = static_cast<float>(2.0 * y[n - 1] - static_cast<double>(y[n - 2]));
        dys[n] = sd;
        // smooth does not write the last point's slope and third derivative, which therefore stay
        // 0.
        for (int i = 0; i < 4 * np; ++i) a[i] = 0.0f;
        smooth(xs, ys, dys, np, target, v, a);
        for (int i = 0; i < np; ++i)
            for (int j = 0; j < 4; ++j) result[4 * i + j] = a[j * np + i];
    } else {
        std::fprintf(stderr, "SPLINE Error allocating memory.\n");
    }
    return ok ? result : nullptr;
}

}  // namespace vl
