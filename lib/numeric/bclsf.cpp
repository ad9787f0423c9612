/*
 * Minimises half the sum of squares of m functions of n variables within lower and upper bounds,
 * by trust-region steps on a finite-difference Jacobian. b3lsf_ drives it: each iteration scales
 * J, packs the columns of the free variables, factors them in place, and repeats u7lsf_ and b4lsf_
 * until a trial step is settled. It then takes a fresh Jacobian and gradient, marks the bounds
 * again and lets u6lsf_ test for an end. Solve carries the shared state, with stepCode steering
 * both loops, and Work divides up the caller's arrays. Since factoring destroys J, the gradient
 * has to be formed first.
 */
#include "numeric/bclsf.h"

#include <algorithm>
#include <cmath>

#include "numeric/lsfmsg.h"
#include "numeric/lsfopt.h"
#include "numeric/lsfqr.h"
#include "numeric/nlsopt.h"

namespace vl {

namespace {

const float kEps = 1.1920929e-7f;
// The larger of the smallest normal float and the reciprocal of the largest, so that its own
// reciprocal does not overflow.
const float kSmall = std::max(1.1754944e-38f, 1.0f / 3.4028235e38f);

// The numeric order matters: the trial loop in b3lsf_ repeats while the code is above
// StepFalseConverged, so a code that asks for another trial must be larger, and one that ends the
// trials must not be.
enum StepCode {
    StepAccepted = 0,
    StepTooSmall = 1,
    StepRelConverged = 2,
    StepFalseConverged = 3,
    StepRetryShrunk = 4,
    StepRetryDoubled = 5,
    StepFirstTrial = 6,
    StepFinished = -999,
};

enum BoundState { Free = 0, AtLower = 1, AtUpper = 2 };

// The roles of the real work area, each its own storage.
struct Work {
    float *xp, *Fp, *stepC, *gnC, *g, *s, *aux, *colNorms, *qrWork, *xSaved, *FSaved, *qtr, *Dc, *gc, *stepWork, *gp;
    int64_t *pivot, *bound;

    // Slices are handed out in sequence from memory the caller owns. A new slice has to be added
    // to lsfRealWorkSize too, or the last ones run past the end.
    Work(int64_t m, int64_t n, float *real, int64_t *ints) {
        float *p = real;
        auto take = [&p](int64_t count) {
            float *at = p;
            p += count;
            return at;
        };
        xp = take(n);
        Fp = take(m);
        stepC = take(n);
        gnC = take(n);
        g = take(n);
        s = take(n);
        aux = take(n);
        colNorms = take(n);
        qrWork = take(2 * n);
        xSaved = take(n);
        FSaved = take(m);
        qtr = take(m);
        Dc = take(n);
        gc = take(n);
        stepWork = take(6 * n);
        gp = take(n);
        pivot = ints;
        bound = ints + n;
    }
};

// Filled by position in b3lsf_, the integers from ip[1] to ip[5] and the reals from rp[0] to
// rp[5], so the field order must match those arrays.
struct Options {
    int64_t fdigit, mxiter, maxfcn, maxjac, scaling;
    float gradtl, steptl, rftol, aftol, falstl, stepmx;
};

// The fields up to w are also set by position. D is the caller's xscale itself, so changes to the
// scale reach the caller.
struct Solve {
    LsfFcn fcn;
    int64_t *m, *n;
    const float *xlb, *xub;
    float *D, *fscale;
    Options opt;
    Work w;
    int64_t iter = 0, nfev = 0, njev = 0;
    float delta = -999.0f;
    float f = 0.0f, fp = 0.0f, fSaved = 0.0f;
    int maxStep = 0;
    int consecutiveMax = 0;
    // Once set it stays set, and from then on the columns of J are packed in each iteration.
    bool boundsTouched = false;
    int64_t nna = 0;
    int stepCode = 0;
    int gaussFlag = 0;
    LmStepState lm = {};
};

float halfSquare(int64_t m, const float *v) {
    const int64_t one = 1;
    float nrm = snrm2_(&m, v, &one);
    // The vector (3, 4) has norm 5 and gives 12.5.
    return 0.5f * nrm * nrm;
}

void evaluate(Solve &s, float *x, float *F) {
    e1usr_("ON");
    s.fcn(s.m, s.n, x, F);
    e1usr_("OFF");
    // Only calls made here are counted; f2jac_ calls fcn directly, so its evaluations do not count
    // towards maxfcn.
    ++s.nfev;
}

float relativeSize(const Solve &s, const float *step, const float *x) {
    float worst = 0.0f;
    for (int64_t j = 0; j < *s.n; ++j)
        worst = std::max(worst, std::fabs(step[j]) / std::max(std::fabs(x[j]), 1.0f / s.D[j]));
    return worst;
}

void gradient(const Solve &s, const float *J, int64_t ld, const float *F, float *g) {
    for (int64_t j = 0; j < *s.n; ++j) {
        float sum = 0.0f;
        // Applies the function scale twice itself, so J must still be unscaled and unfactored when
        // this is called.
        for (int64_t i = 0; i < *s.m; ++i) sum += J[i + j * ld] * s.fscale[i] * s.fscale[i] * F[i];
        g[j] = sum;
    }
}

// b6onf_: which variables sit on a bound.
void b6onf_(Solve &s, const float *x) {
    for (int64_t j = 0; j < *s.n; ++j) {
        // The tolerance is absolute. The lower bound is tested first, so a variable whose bounds
        // coincide counts as AtLower.
        if (std::fabs(x[j] - s.xlb[j]) <= kEps)
            s.w.bound[j] = AtLower;
        else if (std::fabs(x[j] - s.xub[j]) <= kEps)
            s.w.bound[j] = AtUpper;
        else
            s.w.bound[j] = Free;
        if (s.w.bound[j] != Free) s.boundsTouched = true;
    }
}

// b8onf_: frees the first held variable whose gradient points into the box.
int64_t b8onf_(Solve &s, const float *g) {
    for (int64_t j = 0; j < *s.n; ++j) {
        // Descent goes against the gradient, so a negative g at the lower bound means that moving
        // up into the box reduces f. Only one variable is freed per call.
        if ((s.w.bound[j] == AtLower && g[j] < 0.0f) || (s.w.bound[j] == AtUpper && g[j] > 0.0f)) {
            s.w.bound[j] = Free;
            return j;
        }
    }
    return -1;
}

// b5lsf_: moves the columns of the free variables, in order, to the front.
int64_t b5lsf_(Solve &s, float *J, int64_t ld) {
    int64_t k = 0;
    for (int64_t j = 0; j < *s.n; ++j) {
        if (s.w.bound[j] != Free) continue;
        if (k != j)
            for (int64_t i = 0; i < *s.m; ++i) J[i + k * ld] = J[i + j * ld];
        ++k;
    }
    return k;
}

// u8lsf_: the scale of the free variables follows the Jacobian's column norms.
void u8lsf_(Solve &s) {
    for (int64_t k = 0; k < s.nna; ++k) {
        // After the first iteration a scale can grow but not shrink, except that a value of 1e-6
        // or less is replaced by 1.
        s.w.Dc[k] = s.iter == 1 ? s.w.colNorms[k] : std::max(s.w.Dc[k], s.w.colNorms[k]);
        if (s.w.Dc[k] <= 1e-6f) s.w.Dc[k] = 1.0f;
    }
    // Dc is packed by free variable while D is indexed by variable, so k advances only on free
    // ones.
    int64_t k = 0;
    for (int64_t j = 0; j < *s.n; ++j)
        if (s.w.bound[j] == Free) s.D[j] = s.w.Dc[k++];
}

// b4lsf_: one trial step from x; sets the step code and the radius.
void b4lsf_(Solve &s, const float *x, const float *F, const float *R, int64_t ld, int prevCode) {
    Work &w = s.w;
    const int64_t n = *s.n, m = *s.m;
    s.maxStep = 0;
    bool feasible = true;
    double len2 = 0.0;
    // Measured before clipping, so it is the length of the proposed step, which can exceed that of
    // the step taken.
    for (int64_t j = 0; j < n; ++j) len2 += static_cast<double>(s.D[j] * w.s[j]) * (s.D[j] * w.s[j]);
    float stplen = static_cast<float>(std::sqrt(len2));

    for (int64_t j = 0; j < n; ++j) {
        w.xp[j] = x[j] + w.s[j];
        if (w.xp[j] > s.xub[j]) {
            // The step is cut along with the point so that the slope and the predicted reduction
            // below describe the move really made.
            w.s[j] = s.xub[j] - x[j];
            w.xp[j] = s.xub[j];
            feasible = false;
        } else if (w.xp[j] < s.xlb[j]) {
            w.s[j] = s.xlb[j] - x[j];
            w.xp[j] = s.xlb[j];
            feasible = false;
        }
    }
    evaluate(s, w.xp, w.Fp);
    s.fp = halfSquare(m, w.Fp);
    float actred = s.fp - s.f;
    float slope = 0.0f;
    for (int64_t j = 0; j < n; ++j) slope += w.g[j] * w.s[j];

    if (prevCode == StepRetryDoubled) {
        // The doubled step was no better than the saved one, so the saved point is restored and
        // the doubling of the radius undone.
        if (s.fp >= s.fSaved || actred > 1e-4f * slope) {
            std::copy(w.xSaved, w.xSaved + n, w.xp);
            std::copy(w.FSaved, w.FSaved + m, w.Fp);
            s.fp = s.fSaved;
            s.delta *= 0.5f;
            s.stepCode = StepAccepted;
            return;
        }
    }

    // Reductions are negative here. With a slope of -2, f must fall by more than 0.0002 for the
    // step to count.
    if (actred >= 1e-4f * slope) {
        // The step is already too short to be worth shrinking, so the trial falls back to x
        // itself.
        if (relativeSize(s, w.s, w.xp) < s.opt.steptl) {
            s.stepCode = StepTooSmall;
            std::copy(x, x + n, w.xp);
            std::copy(F, F + m, w.Fp);
            s.fp = s.f;
        } else {
            s.stepCode = StepRetryShrunk;
            // Minimum of the parabola through f, the slope and the new value: slope -1, actred 1
            // and length 1 give 1 / 4. The result is held between 0.1 and 0.5 of the radius, so
            // each retry shrinks it by a bounded amount.
            double t = std::fabs(actred - slope) > kSmall
                           ? -static_cast<double>(slope) * stplen / (2.0 * (actred - slope))
                           : -0.5 * slope * stplen;
            if (t < 0.1 * s.delta)
                s.delta *= 0.1f;
            else if (t > 0.5 * s.delta)
                s.delta *= 0.5f;
            else
                s.delta = static_cast<float>(t);
        }
        return;
    }

    // Reduction the linear model predicts for the step taken.
    int64_t k = 0;
    // Packed again from w.s because clipping may have changed the step since u7lsf_ returned it.
    for (int64_t j = 0; j < n; ++j)
        if (w.bound[j] == Free) w.stepC[k++] = w.s[j];
    float quad = 0.0f;
    for (int64_t i = 0; i < s.nna; ++i) {
        float sum = 0.0f;
        // R is upper triangular, hence j starts at i; pivot holds 1-based column numbers, hence
        // the minus one.
        for (int64_t j = i; j < s.nna; ++j) sum += R[i + j * ld] * w.stepC[w.pivot[j] - 1];
        quad += sum * sum;
    }
    float prered = slope + 0.5f * quad;

    bool modelGood = std::fabs(static_cast<double>(prered) - actred) <= 0.1 * std::fabs(actred) || actred <= slope;
    // A longer step is tried only when the model fits, nothing was clipped and the radius has
    // room. Excluding a previous shrink prevents alternating between halving and doubling.
    if (prevCode != StepRetryShrunk && modelGood && feasible && s.gaussFlag == 0 && s.delta <= 0.99f * s.opt.stepmx) {
        s.stepCode = StepRetryDoubled;
        std::copy(w.xp, w.xp + n, w.xSaved);
        std::copy(w.Fp, w.Fp + m, w.FSaved);
        s.fSaved = s.fp;
        s.delta = std::min(2.0f * s.delta, s.opt.stepmx);
    } else {
        s.stepCode = StepAccepted;
        if (stplen > 0.99f * s.opt.stepmx) s.maxStep = 1;
        // For a predicted -10, an actual -0.5 halves the radius, -8 doubles it up to stepmx, and
        // -3 leaves it alone.
        if (actred >= 0.1f * prered)
            s.delta *= 0.5f;
        else if (actred <= 0.75f * prered)
            s.delta = std::min(2.0f * s.delta, s.opt.stepmx);
    }

    double fRef = std::fabs(static_cast<double>(s.f));
    // These tests come last, so they can replace a retry code set above and end the trials at this
    // point.
    if (actred <= 2.0f * prered && std::fabs(static_cast<double>(actred)) <= s.opt.rftol * fRef &&
        std::fabs(static_cast<double>(prered)) <= s.opt.rftol * fRef)
        s.stepCode = StepRelConverged;
    else if (relativeSize(s, w.s, w.xp) < s.opt.falstl)
        s.stepCode = StepFalseConverged;
}

// u6lsf_: convergence test; returns true when it recorded a message.
bool u6lsf_(Solve &s, const float *x, const float *step, float f, const float *g) {
    e1psh_("U6LSF ");
    bool recorded = false;
    auto done = [&]() {
        e1pop_("U6LSF ");
        return recorded;
    };
    if (s.opt.aftol >= f) {
        s.stepCode = StepFinished;
        return done();
    }
    float scaledGrad = 0.0f;
    for (int64_t j = 0; j < *s.n; ++j)
        scaledGrad = std::max(scaledGrad, std::fabs(g[j]) * std::max(std::fabs(x[j]), 1.0f / s.D[j]));
    // Makes the test relative to f, except where f is too small to divide by.
    if (f > kSmall) scaledGrad /= f;
    if (s.opt.gradtl >= scaledGrad) {
        s.stepCode = StepFinished;
        return done();
    }
    // The first call comes before any step exists, so w.s has no meaning yet and the step test
    // must not be reached.
    if (s.iter == 0) {
        s.consecutiveMax = 0;
        return done();
    }
    if (s.opt.steptl >= relativeSize(s, step, x)) {
        s.stepCode = StepFinished;
        return done();
    }
    recorded = true;
    if (s.stepCode == StepFalseConverged) {
        e1mes_(LsfWarning, 2,
               "FALSE CONVERGENCE - The iterates appear to be converging to a noncritical point. "
               " Incorrect gradient information, a discontinuous function, or stopping "
               "tolerances being too tight may be the cause.");
    } else if (s.stepCode == StepRelConverged) {
        e1str_(1, s.opt.rftol);
        e1mes_(LsfWarning, 1,
               "RELATIVE FUNCTION CONVERGENCE - Both the scaled actual and predicted reductions "
               "in the function are less than or equal to the relative function convergence "
               "tolerance RFTOL = %(R1).");
    } else if (s.iter >= s.opt.mxiter) {
        e1mes_(LsfWarning, 3, " Maximum number of iterations exceeded.");
        s.stepCode = 3;
    } else if (s.nfev >= s.opt.maxfcn) {
        e1mes_(LsfWarning, 4, " Maximum number of function evaluations exceeded.");
        s.stepCode = 4;
    } else if (s.maxStep) {
        // Counts full-length steps in a row; an iteration that reaches the last branch resets it.
        // Only the fifth records a message, which stops the driver.
        if (++s.consecutiveMax == 5)
            e1mes_(LsfWarning, 6,
                   " Five consecutive steps of length STEPMX have been taken; either the function "
                   "is unbounded below, or has a finite asymptote in some direction, or STEPMX "
                   "is too small.");
        else
            recorded = false;
    } else {
        s.consecutiveMax = 0;
        recorded = false;
    }
    return done();
}

}  // namespace

// Matches the slices taken in Work: three of length m, and 19 n for the rest. For m = 10 and n = 3
// that is 87 floats.
int64_t lsfRealWorkSize(int64_t m, int64_t n) { return 3 * m + 19 * n; }
int64_t lsfIntWorkSize(int64_t n) { return 2 * n; }

// Only reports; the caller has to look at n1rty_ afterwards to stop.
void lsfCheckCounts(int64_t m, int64_t n) {
    if (m < 1) {
        e1sti_(1, static_cast<long>(m));
        e1mes_(LsfTerminal, 1, "The number of functions must be positive while M = %(I1) is given.");
    }
    if (n < 1) {
        e1sti_(1, static_cast<long>(n));
        e1mes_(LsfTerminal, 2, "The number of variables must be positive while N = %(I1) is given.");
    }
}

int f2jac_(LsfFcn fcn, int64_t *m, int64_t *n, float *x, const float *xscale, const float *f, float epsfcn, float *fjac,
           const int64_t *ldfjac, float *work) {
    e1psh_("F2JAC ");
    lsfCheckCounts(*m, *n);
    if (*ldfjac < *m) {
        e1sti_(1, static_cast<long>(*ldfjac));
        e1sti_(2, static_cast<long>(*m));
        e1mes_(LsfTerminal, 3,
               "The leading dimension of the Jacobian must be greater than or equal to the "
               "number of functions while LDFJAC = %(I1) and M = %(I2) are given.");
    }
    if (epsfcn < 0.0f || epsfcn >= 0.1f) {
        e1str_(1, epsfcn);
        e1mes_(LsfTerminal, 4,
               "The estimate for the relative noise in the function must be between 0.0 and 0.1 "
               "while EPSFCN = %(R1) is given.");
    }
    if (n1rty_(0) == LsfTerminal) {
        e1pop_("F2JAC ");
        return 0;
    }
    for (int64_t j = 0; j < *n; ++j) {
        if (xscale[j] <= 0.0f) {
            e1sti_(1, static_cast<long>(j + 1));
            e1str_(1, xscale[j]);
            e1mes_(LsfTerminal, 4,
                   "The values for the diagonal scaling matrix must be positive while "
                   "XSCALE(%(I1)) = %(R1) is given.");
            e1pop_("F2JAC ");
            return 0;
        }
    }
    // The step is the square root of the relative noise, never below that of kEps, about 3.5e-4,
    // so that the difference stands out from rounding.
    float eta = std::sqrt(std::max(epsfcn, kEps));
    for (int64_t j = 0; j < *n; ++j) {
        float h = eta * std::max(std::fabs(x[j]), 1.0f / xscale[j]);
        // Steps away from zero, so that x and h add without cancellation.
        if (x[j] < 0.0f) h = -h;
        float saved = x[j];
        x[j] = saved + h;
        fcn(m, n, x, work);
        // Restored from the saved value, since subtracting h could leave a rounding error in x.
        x[j] = saved;
        for (int64_t i = 0; i < *m; ++i) fjac[i + j * *ldfjac] = (work[i] - f[i]) / h;
    }
    e1pop_("F2JAC ");
    return 0;
}

int b3lsf_(LsfFcn fcn, int64_t *m, int64_t *n, const float *xlb, const float *xub, float *xscale, float *fscale,
           int64_t *ip, float *rp, float *x, float *F, float *J, const int64_t *ldfjac, float *realWork,
           int64_t *intWork) {
    e1psh_("B3LSF ");
    if (ip[0] == 0) u4lsf_(ip, rp);
    u5lsf_(m, n, x, xscale, fscale, 0, ip, rp);
    if (n1rty_(0) == LsfTerminal) {
        e1pop_("B3LSF ");
        return 0;
    }

    Solve s{fcn,
            m,
            n,
            xlb,
            xub,
            xscale,
            fscale,
            Options{ip[1], ip[2], ip[3], ip[4], ip[5], rp[0], rp[1], rp[2], rp[3], rp[4], rp[5]},
            Work(*m, *n, realWork, intWork)};
    s.delta = rp[6];
    Work &w = s.w;
    const int64_t ld = *ldfjac, M = *m, N = *n;
    if (s.opt.scaling == 1) std::fill(xscale, xscale + N, 1.0f);
    // Four good digits give 9e-5. The 0.9 also keeps one digit, 0.09, below the 0.1 limit in
    // f2jac_.
    float epsfcn = 0.9f * std::max(kEps, static_cast<float>(std::pow(10.0, -static_cast<double>(s.opt.fdigit))));

    std::fill(w.Dc, w.Dc + N, 0.0f);
    std::fill(w.gc, w.gc + N, 0.0f);
    for (int64_t j = 0; j < N; ++j) {
        if (x[j] < xlb[j])
            x[j] = xlb[j];
        else if (x[j] > xub[j])
            x[j] = xub[j];
    }

    s.stepCode = StepAccepted;
    evaluate(s, x, F);
    s.f = halfSquare(M, F);
    f2jac_(fcn, m, n, x, xscale, F, epsfcn, J, ldfjac, w.qtr);
    s.njev = 1;
    s.maxStep = 0;
    gradient(s, J, ld, F, w.g);
    b6onf_(s, x);

    if (u6lsf_(s, x, w.s, s.f, w.g) || s.stepCode == StepFinished) {
        e1pop_("B3LSF ");
        return 0;
    }

    for (;;) {
        ++s.iter;
        for (int64_t j = 0; j < N; ++j)
            for (int64_t i = 0; i < M; ++i) J[i + j * ld] *= fscale[i];
        s.nna = s.boundsTouched ? b5lsf_(s, J, ld) : N;
        if (s.nna == 0) {
            // With every variable held there is nothing to solve for: either one is freed or x is
            // the answer.
            int64_t released = b8onf_(s, w.g);
            if (released < 0) {
                ip[2] = s.iter;
                ip[3] = s.nfev;
                ip[4] = s.njev;
                e1pop_("B3LSF ");
                return 0;
            }
            s.nna = 1;
            if (released != 0)
                for (int64_t i = 0; i < M; ++i) J[i] = J[i + released * ld];
        }

        int64_t k = 0;
        for (int64_t j = 0; j < N; ++j) {
            if (w.bound[j] != Free) continue;
            // Packed in the same order as the columns of J, so entry k refers to the same variable
            // in all three.
            w.Dc[k] = xscale[j];
            w.gc[k] = w.g[j];
            ++k;
        }
        const int64_t noFlags = 0;
        std::fill(w.pivot, w.pivot + s.nna, 0);
        l2rrr_(m, &s.nna, J, ldfjac, &noFlags, w.pivot, J, ldfjac, w.aux, w.colNorms, w.qrWork);
        // Needs the column norms from the factoring and must come before u7lsf_ uses Dc.
        if (s.opt.scaling == 1) u8lsf_(s);
        for (int64_t i = 0; i < M; ++i) w.qtr[i] = fscale[i] * F[i];
        u10sf_(M, s.nna, J, ld, w.aux, w.qtr, w.qtr);

        s.stepCode = StepFirstTrial;
        bool first = true;
        do {
            // b4lsf_ needs the previous code to know whether this trial follows a shrink or a
            // doubling.
            int prev = s.stepCode;
            u7lsf_(s.nna, w.gc, J, ld, w.pivot, w.Dc, w.qtr, s.opt.stepmx, &s.delta, &first, w.stepC, w.gnC,
                   &s.gaussFlag, &s.lm, w.stepWork);
            // Held variables keep a zero step; the packed step is spread over the free ones.
            std::fill(w.s, w.s + N, 0.0f);
            int64_t c = 0;
            for (int64_t j = 0; j < N; ++j)
                if (w.bound[j] == Free) w.s[j] = w.stepC[c++];
            b4lsf_(s, x, F, J, ld, prev);
        } while (s.stepCode > StepFalseConverged);

        bool message = false;
        bool rejected = s.stepCode == StepTooSmall;
        // A rejected step leaves xp equal to x, so no new Jacobian is taken here.
        if (rejected) {
            s.stepCode = StepFinished;
        } else {
            f2jac_(fcn, m, n, w.xp, xscale, w.Fp, epsfcn, J, ldfjac, w.qtr);
            ++s.njev;
            gradient(s, J, ld, w.Fp, w.g);
            b6onf_(s, w.xp);
            // Held variables are blanked out, because their gradient need not vanish at a bounded
            // minimum.
            for (int64_t j = 0; j < N; ++j) w.gp[j] = w.bound[j] == Free ? w.g[j] : 0.0f;
            message = u6lsf_(s, w.xp, w.s, s.fp, w.gp);
        }
        if (userStopFn() || message) break;
        if (s.stepCode == StepFinished) {
            // With no variable held this is the end. Otherwise one whose gradient points inwards
            // is freed and the search continues, using the full gradient w.g rather than the
            // blanked one.
            if (std::none_of(w.bound, w.bound + N, [](int64_t b) { return b != Free; })) break;
            if (b8onf_(s, w.g) < 0) break;
            if (rejected) {
                // A rejected step left J scaled and compacted: take it afresh.
                f2jac_(fcn, m, n, x, xscale, F, epsfcn, J, ldfjac, w.qtr);
                gradient(s, J, ld, F, w.g);
            }
        }
        std::copy(w.xp, w.xp + N, x);
        std::copy(w.Fp, w.Fp + M, F);
        s.f = s.fp;
    }

    // The breaks above leave before the copy at the end of the loop, so the last point is moved to
    // x and F here.
    std::copy(w.xp, w.xp + N, x);
    std::copy(w.Fp, w.Fp + M, F);
    s.f = s.fp;
    // The working J may be scaled, packed and factored, so the caller gets a plain one taken at
    // the returned x.
    f2jac_(fcn, m, n, x, xscale, F, epsfcn, J, ldfjac, w.qtr);
    // These slots brought the limits in and take the counts out, so a caller must set them again
    // before another solve.
    ip[2] = s.iter;
    ip[3] = s.nfev;
    ip[4] = s.njev;
    e1pop_("B3LSF ");
    return 0;
}

}  // namespace vl
