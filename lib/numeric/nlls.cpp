/*
 * Minimises the root mean square of a residual function within bounds by damped Gauss-Newton
 * steps. Each pass of nlls evaluates the current point, probes every parameter by one step, forms
 * the Jacobian, gradient and normal matrix from those residuals, adds damping, inverts, and tries
 * the resulting point. Probes and trials both compete for best, and residuals is updated along
 * with it. The helpers share row-wise storage, with the nPoints values of one parameter side by
 * side.
 */
#include "numeric/nlls.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "core/memory.h"
#include "numeric/nrutil.h"

namespace vl {

namespace {

const char *const kTag = "nlls";

// Besides infinities and NaN this rejects magnitudes above 1e17 or below 1e-17, but accepts an
// exact zero.
bool isBad(float v) {
    float a = std::fabs(v);
    return !std::isfinite(v) || a > 1e17f || (v != 0.0f && a < 1e-17f);
}

bool anyBad(const float *v, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        if (isBad(v[i])) return true;
    return false;
}

float rms(const float *v, int n) {
    if (n < 1) return 0.0f;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += static_cast<double>(v[i]) * v[i];
    return static_cast<float>(std::sqrt(sum / n));
}

// The upper limit is lowered by one step: bounds 0 and 1 with a step of 0.25 allow 0 to 0.75. It
// is applied last, so it wins if the two limits cross.
void clampInto(int n, float *x, const float *lower, const float *upper, const float *steps) {
    for (int i = 0; i < n; ++i) {
        if (x[i] < lower[i]) x[i] = lower[i];
        if (x[i] > upper[i] - steps[i]) x[i] = upper[i] - steps[i];
    }
}

void copy(float *dst, const float *src, int64_t n) {
    for (int64_t i = 0; i < n; ++i) dst[i] = src[i];
}

// The eight work arrays of one run, owned by the record and given back
// when it goes; the pointers are views of them.
struct NllsWork {
    int64_t points, params;
    float *res = nullptr, *probes = nullptr, *jac = nullptr, *jtj = nullptr, *grad = nullptr, *current = nullptr,
          *base = nullptr, *trial = nullptr;
    TalliedBuffer<float> store[8];

    NllsWork(int64_t points, int64_t params) : points(points), params(params) {}
    bool take() {
        float **views[8] = {&res, &probes, &jac, &jtj, &grad, &current, &base, &trial};
        const int64_t counts[8] = {points, params * points, params * points, params * params,
                                   params, params,          params,          params};
        for (int i = 0; i < 8; ++i) {
            // Stops at the first failure; buffers already taken go back with the record.
            if (!store[i].allocate(kTag, counts[i])) return false;
            *views[i] = store[i].get();
        }
        return true;
    }
};

}  // namespace

// Goes on after a failed allocation, so on a return of 1 some outputs are null and the others hold
// zeroed blocks that the caller owns.
int nllsAlloc(int nPoints, int nParams, float **v1, float **v2, float **v3, float **v4, float **v5, float **points,
              float **matrix, float **v6) {
    int failed = 0;
    auto take = [&](float **out, int64_t count) {
        *out = fltMalloc64(kTag, count);
        if (!*out) {
            failed = 1;
            return;
        }
        for (int64_t i = 0; i < count; ++i) (*out)[i] = 0.0f;
    };
    for (float **v : {v1, v2, v3, v4, v5}) take(v, nParams);
    take(points, nPoints);
    take(matrix, static_cast<int64_t>(nParams) * nParams);
    take(v6, nParams);
    return failed;
}

// Leaves one residual row per parameter in probeRows for nllsJac, and adopts a probe as best when
// its RMS is strictly lower. work is overwritten for each probe, while base stays intact.
int nllsDelta(ResidualFn fn, int nPoints, int nParams, float *best, const float *base, float *work, const float *lower,
              const float *upper, const float *steps, float *probeRows, float *bestResiduals, float *bestRMS) {
    int improved = 0;
    for (int i = 0; i < nParams; ++i) {
        copy(work, base, nParams);
        work[i] += steps[i];
        clampInto(nParams, work, lower, upper, steps);
        float *row = probeRows + static_cast<int64_t>(i) * nPoints;
        fn(nPoints, nParams, work, row);
        float r = rms(row, nPoints);
        if (r < *bestRMS) {
            copy(best, work, nParams);
            copy(bestResiduals, row, nPoints);
            *bestRMS = r;
            improved = 1;
        }
    }
    return improved;
}

int nllsJac(int nPoints, int nParams, const float *residuals, const float *probeRows, const float *steps,
            float *jacobian) {
    for (int i = 0; i < nParams; ++i)
        for (int k = 0; k < nPoints; ++k) {
            int64_t at = static_cast<int64_t>(i) * nPoints + k;
            // Forward difference, so no step may be zero; nlls replaces zero steps beforehand.
            jacobian[at] = (probeRows[at] - residuals[k]) / steps[i];
        }
    return 0;
}

int nllsGrad(int nPoints, int nParams, float *gradient, const float *jacobian, const float *residuals) {
    for (int i = 0; i < nParams; ++i) {
        float sum = 0.0f;
        for (int k = 0; k < nPoints; ++k) sum += jacobian[static_cast<int64_t>(i) * nPoints + k] * residuals[k];
        gradient[i] = sum;
    }
    return 0;
}

int nllsJTJ(int nPoints, int nParams, const float *jacobian, float *matrix) {
    for (int i = 0; i < nParams; ++i)
        for (int j = 0; j < nParams; ++j) {
            float sum = 0.0f;
            const float *a = jacobian + static_cast<int64_t>(i) * nPoints;
            const float *b = jacobian + static_cast<int64_t>(j) * nPoints;
            for (int k = 0; k < nPoints; ++k) sum += a[k] * b[k];
            matrix[i * nParams + j] = sum;
        }
    return 0;
}

// A scale of 2 with lambda 50 adds 50 / 4 = 12.5 to the diagonal, so a larger scale means less
// damping for that parameter.
int nllsDiag(int nParams, float *matrix, const float *scales, float lambda) {
    for (int i = 0; i < nParams; ++i) matrix[i * nParams + i] += lambda / (scales[i] * scales[i]);
    return 0;
}

int nllsUpdate(int nParams, float *trial, const float *base, const float *inverse, const float *gradient) {
    for (int i = 0; i < nParams; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < nParams; ++j) sum += inverse[i * nParams + j] * gradient[j];
        // The gradient points uphill, hence the subtraction.
        trial[i] = base[i] - sum;
    }
    return 0;
}

int nllsReset(int nParams, float *trial, const float *base, const float *lower, const float *upper) {
    for (int i = 0; i < nParams; ++i) {
        // random() stays below 2^31, so r lies in [0, 1) and the shift within 0.1 percent of the
        // bound width: a width of 10 moves a parameter by at most 0.01.
        double r = static_cast<double>(random()) * std::ldexp(1.0, -31);
        trial[i] = static_cast<float>(base[i] + (upper[i] - lower[i]) * (r - 0.5) * 2.0 * 0.001);
    }
    return 0;
}

// Returns 1 or 2 when the absolute or relative test ends the run, -1 when maxIter is used up or
// below 1, and -2 when memory runs out. Bounds, steps and scales are adjusted in the caller's
// arrays.
int nlls(ResidualFn fn, int nPoints, int nParams, const float *start, float *lower, float *upper, double absTol,
         double relTol, float *steps, float *scales, int convCount, int maxIter, float *residuals, float *inverse,
         float *best) {
    NllsWork w(nPoints, nParams);
    if (!w.take()) return -2;
    const int64_t points = nPoints, params = nParams;

    for (int i = 0; i < nParams; ++i) {
        // Two zero bounds mean that the parameter is unbounded.
        if (lower[i] == 0.0f && upper[i] == 0.0f) {
            lower[i] = -1e17f;
            upper[i] = 1e17f;
        }
        if (scales[i] == 0.0f) scales[i] = 1.0f;
        if (steps[i] == 0.0f) steps[i] = 1e-4f;
        // A step is at most 1e-4 of the width, so a width of 0.5 caps it at 5e-5. Upper must
        // exceed lower, or the step would become zero.
        double cap = 1e-4 * (static_cast<double>(upper[i]) - lower[i]);
        if (steps[i] > cap) steps[i] = static_cast<float>(cap);
    }

    copy(w.current, start, params);
    clampInto(nParams, w.current, lower, upper, steps);
    fn(nPoints, nParams, w.current, residuals);
    // The start is the first best point, so the outputs are filled even when maxIter allows no
    // pass.
    copy(best, w.current, params);
    const float r0 = rms(residuals, nPoints);
    float bestRMS = r0, currentRMS = r0;
    bool lastTrialBest = false;

    int status = -1;
    if (maxIter >= 1) {
        float lambda = 50.0f;
        int passes = 0, iter = 0;
        status = 0;
        for (;;) {
            clampInto(nParams, w.current, lower, upper, steps);
            fn(nPoints, nParams, w.current, w.res);
            copy(w.base, w.current, params);
            bool probeBest = nllsDelta(fn, nPoints, nParams, best, w.base, w.trial, lower, upper, steps, w.probes,
                                       residuals, &bestRMS) != 0;
            nllsJac(nPoints, nParams, w.res, w.probes, steps, w.jac);
            nllsGrad(nPoints, nParams, w.grad, w.jac, w.res);
            nllsJTJ(nPoints, nParams, w.jac, w.jtj);
            // Tested before damping, since adding lambda would hide a tiny diagonal element such
            // as 1e-20.
            bool bad = anyBad(w.res, points) || anyBad(w.probes, params * points) || anyBad(w.jac, params * points) ||
                       anyBad(w.grad, params) || anyBad(w.jtj, params * params);
            nllsDiag(nParams, w.jtj, scales, lambda);
            matInv64(params, w.jtj, inverse);
            nllsUpdate(nParams, w.trial, w.base, inverse, w.grad);
            bad = bad || anyBad(w.jtj, params * params) || anyBad(inverse, params * params) || anyBad(w.trial, params);
            // An unusable step is replaced by a small random move from the base, and the run goes
            // on.
            if (bad) nllsReset(nParams, w.trial, w.base, lower, upper);

            clampInto(nParams, w.trial, lower, upper, steps);
            // Reuses w.res, which is possible only because the Jacobian and gradient are finished.
            fn(nPoints, nParams, w.trial, w.res);
            float r = rms(w.res, nPoints);
            if (r < bestRMS) {
                copy(best, w.trial, params);
                copy(residuals, w.res, points);
                bestRMS = r;
                lastTrialBest = true;
            } else if (probeBest) {
                lastTrialBest = false;
            }

            // Passes add up over the run and need not be consecutive; a worse trial counts too,
            // its drop being negative. With r0 = 10, absTol = 1e-4 and relTol = 1e-3, a drop of
            // 5e-4 fails the first test but meets the second at 5e-5.
            if (absTol > currentRMS - r) {
                ++passes;
                status = 1;
            } else if (relTol > (currentRMS - r) / r0) {
                ++passes;
                status = 2;
            }
            if (passes >= convCount) break;

            float factor;
            // A worse trial is dropped and damping doubles, which shortens the next step;
            // otherwise the trial is adopted and damping halves, 50 to 25.
            if (r > currentRMS) {
                factor = 2.0f;
            } else {
                copy(w.current, w.trial, params);
                currentRMS = r;
                factor = 0.5f;
            }
            // When a probe has beaten the current point, the next pass starts from best.
            if (bestRMS < currentRMS) {
                copy(w.current, best, params);
                lastTrialBest = false;
            }
            lambda *= factor;
            if (++iter == maxIter) {
                status = -1;
                break;
            }
        }
    }

    if (!lastTrialBest) {
        // Undamped inverse around the best point.  The residual output stays
        // that of the best vector, so the two always belong together.
        for (int i = 0; i < nParams; ++i) {
            copy(w.trial, best, params);
            w.trial[i] += steps[i];
            clampInto(nParams, w.trial, lower, upper, steps);
            fn(nPoints, nParams, w.trial, w.probes + static_cast<int64_t>(i) * nPoints);
        }
        // residuals belongs to best, so it is the right reference for these probes.
        nllsJac(nPoints, nParams, residuals, w.probes, steps, w.jac);
        nllsJTJ(nPoints, nParams, w.jac, w.jtj);
        matInv64(params, w.jtj, inverse);
    }
    // Reached on every path except the early return for lack of memory.
    matInvFree64();
    return status;
}

}  // namespace vl
