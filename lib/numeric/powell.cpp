/*
 * Minimises a function of n variables by repeated line searches along a set of directions that is
 * updated as it goes. powellNMR hands each direction to linminNMR, which stores the line in
 * file-level variables so that f1dim, a plain function of one variable, can serve the bracketing
 * and Brent routines. A nested or concurrent minimisation would overwrite that state.
 */
#include "numeric/powell.h"

#include <cmath>

#include "numeric/brent.h"

namespace vl {

namespace {

const float kLineTolerance = 2e-4f;

// Line-search context of f1dim, set by each linminNMR call.
int lineN = 0;
// These point into the caller's work arrays and stay set after linminNMR returns, so f1dim must
// not be called once those arrays are gone.
float *linePoint = nullptr;
float *lineDirection = nullptr;
float *lineTrial = nullptr;
PowellTarget lineTarget = nullptr;

int powellIter = 0;
int powellFinal = 0;

}  // namespace

int getPowellIter() { return powellIter; }
int isPowelFinal() { return powellFinal; }

float f1dim(float x) {
    for (int j = 1; j <= lineN; ++j) lineTrial[j] = linePoint[j] + x * lineDirection[j];
    return lineTarget(lineTrial);
}

int linminNMR(float *p, float *xi, int n, float *fret, float *pcom, float *xicom, float *xt, PowellTarget func) {
    lineN = n;
    linePoint = pcom;
    lineDirection = xicom;
    lineTrial = xt;
    lineTarget = func;
    for (int j = 1; j <= n; ++j) {
        pcom[j] = p[j];
        xicom[j] = xi[j];
    }
    float ax = 0.0f, xx = 1.0f, bx = 0.0f, fa, fx, fb, xmin = 0.0f;
    int flag = 0;
    mnbrakNMR(&ax, &xx, &bx, &fa, &fx, &fb, f1dim);
    *fret = brentNMR(f1dim, &xmin, &flag, ax, xx, bx, kLineTolerance);
    for (int j = 1; j <= n; ++j) {
        xi[j] *= xmin;
        p[j] += xi[j];
    }
    return flag;
}

int powellNMR(float *p, float **xi, int n, int *iter, int maxIter, float *fret, float ftol, float *pt, float *ptt,
              float *xit, float *pcom, float *xicom, float *xt, PowellTarget func) {
    int result = 0;
    powellIter = 0;
    powellFinal = 0;
    *fret = func(p);
    for (int j = 1; j <= n; ++j) pt[j] = p[j];
    for (*iter = 1;; ++*iter) {
        powellIter = *iter;
        float fp = *fret, del = 0.0f;
        int ibig = 0;
        for (int i = 1; i <= n; ++i) {
            // Searching along a copy keeps linminNMR's scaling of the direction out of the matrix.
            for (int j = 1; j <= n; ++j) xit[j] = xi[j][i];
            float before = *fret;
            result += linminNMR(p, xit, n, fret, pcom, xicom, xt, func);
            if (std::fabs(before - *fret) > del) {
                del = std::fabs(before - *fret);
                ibig = i;
            }
        }
        if (2.0 * std::fabs(static_cast<double>(fp) - *fret) <=
            ftol * (std::fabs(static_cast<double>(fp)) + std::fabs(static_cast<double>(*fret)))) {
            powellFinal = result == 0 ? 1 : -1;
            break;
        }
        if (*iter >= maxIter) {
            powellFinal = -2;
            result = -1;
            break;
        }
        for (int j = 1; j <= n; ++j) {
            ptt[j] = 2.0f * p[j] - pt[j];
            xit[j] = p[j] - pt[j];
            pt[j] = p[j];
        }
        float fptt = func(ptt);
        if (fptt < fp) {
            float a = fp - *fret - del, b = fp - fptt;
            // With fp = 10, *fret = 6, fptt = 5 and del = 3, a is 1 and b is 5, so t = 6 - 75 is
            // negative and the sweep's net move is searched as a direction of its own.
            float t = 2.0f * (fp - 2.0f * *fret + fptt) * a * a - del * b * b;
            if (t < 0.0f) {
                result += linminNMR(p, xit, n, fret, pcom, xicom, xt, func);
                // The net move replaces the direction that changed the target most; ibig is 0 when
                // no search changed it.
                if (ibig > 0)
                    for (int j = 1; j <= n; ++j) xi[j][ibig] = xit[j];
            }
        }
    }
    *fret = func(p);
    return result;
}

}  // namespace vl
