// Bounded fits through nlsOpt on models with known answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/memory.h"
#include "numeric/lsfopt.h"
#include "numeric/nlsopt.h"

namespace {

// y = a exp(-b t) + c sampled without noise at t = 0, 0.25, ..., 4.75.
const int kPoints = 20;
// Parameters that generate the data. At these values the residuals are exactly zero, so a
// successful fit has a known answer.
const float kTrue[3] = {2.5f, 1.3f, 0.4f};

float decay(const float *p, float t) { return p[0] * std::exp(-p[1] * t) + p[2]; }

// Residuals are data minus model. The data are recomputed from kTrue on each call, so the function
// keeps no state and can also serve inside another fit.
void decayResiduals(int nData, int, const float *p, float *r) {
    for (int i = 0; i < nData; ++i) {
        float t = 0.25f * i;
        r[i] = decay(kTrue, t) - decay(p, t);
    }
}

// A straight line y = 3 - 2 x whose best slope lies outside a bound.
void lineResiduals(int nData, int, const float *p, float *r) {
    for (int i = 0; i < nData; ++i) {
        float x = static_cast<float>(i);
        r[i] = (3.0f - 2.0f * x) - (p[0] + p[1] * x);
    }
}

struct Fit {
    std::vector<float> params;
    std::vector<float> residuals;
    std::vector<float> inverse;
    // Starts at -1, a value the tests do not expect from a fit, so a status that was never written
    // shows up.
    int status = -1;
    int nParm = 0;
};

// Runs one fit and copies its results into vectors. The arrays are taken by value because nlsOpt
// may correct the start values and bounds in place; a test that needs to see those corrections
// must call nlsOpt directly.
Fit runFit(vl::ResidualFn fn, int nData, std::vector<float> start, std::vector<float> lo, std::vector<float> hi,
           int maxIter = 100, int showErr = 0, double tol = 1e-6) {
    Fit fit;
    int n = static_cast<int>(start.size());
    float *res = nullptr, *inv = nullptr;
    float *p = vl::nlsOpt(fn, nData, n, start.data(), lo.data(), hi.data(), tol, 5, maxIter, 500, 1, &res, &inv,
                          &fit.nParm, &fit.status, showErr);
    EXPECT_NE(p, nullptr);
    fit.params.assign(p, p + n);
    fit.residuals.assign(res, res + nData);
    fit.inverse.assign(inv, inv + n * n);
    // The caller owns the three returned blocks. Each is released under the tag "nls" with its
    // size in bytes: n floats for the parameters, nData for the residuals and n * n for the
    // matrix. The copies above must come first.
    vl::unAlloc64("nls", p, n * 4);
    vl::unAlloc64("nls", res, nData * 4);
    vl::unAlloc64("nls", inv, n * n * 4);
    return fit;
}

TEST(NlsOpt, RecoversExponentialDecayWithoutActiveBounds) {
    Fit fit = runFit(decayResiduals, kPoints, {1.0f, 0.5f, 0.0f}, {-10, 0.01f, -10}, {10, 10, 10});
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(fit.params[j], kTrue[j], 2e-3) << "parameter " << j;
    for (float r : fit.residuals) EXPECT_NEAR(r, 0.0f, 1e-3);
    EXPECT_EQ(fit.nParm, 3);
}

TEST(NlsOpt, HoldsParameterAtUpperBoundAndFitsTheRest) {
    // Slope limited to [-1, 5]: the best slope is the bound itself, and the
    // intercept is then the least-squares value for that slope.
    Fit fit = runFit(lineResiduals, 5, {0.0f, 0.0f}, {-100.0f, -1.0f}, {100.0f, 5.0f});
    EXPECT_NEAR(fit.params[1], -1.0f, 1e-5);
    // Being close to the bound is not enough: the slope may not fall below -1 even by a rounding
    // error.
    EXPECT_GE(fit.params[1], -1.0f);
    // mean(3 - 2x) - (-1) mean(x) over x = 0..4: 3 - 4 + 2 = 1
    EXPECT_NEAR(fit.params[0], 1.0f, 1e-3);
}

TEST(NlsOpt, LinearProblemIsExactAndCovarianceIsInverseNormalMatrix) {
    Fit fit = runFit(lineResiduals, 5, {0.0f, 0.0f}, {-100.0f, -100.0f}, {100.0f, 100.0f});
    EXPECT_NEAR(fit.params[0], 3.0f, 1e-3);
    EXPECT_NEAR(fit.params[1], -2.0f, 1e-3);
    // J = -[1 x]: J'J = [[5, 10], [10, 30]], inverse [[0.6, -0.2], [-0.2, 0.1]].
    const float expected[4] = {0.6f, -0.2f, -0.2f, 0.1f};
    // The sums over x = 0..4 are 5, 10 and 30, so the determinant is 5 * 30 - 10 * 10 = 50 and the
    // entries are 30/50, -10/50 and 5/50. The data fit exactly, so scaling by the residual
    // variance would shrink them towards zero; the result is the plain inverse.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(fit.inverse[k], expected[k], 2e-3) << k;
}

TEST(NlsOpt, CorrectsCallerArraysBeforeFitting) {
    // The first parameter's bounds are reversed and its start value 50 lies outside them. nlsOpt
    // must swap the bounds and then move the start to the middle of the corrected range, writing
    // all three back into these vectors.
    std::vector<float> start = {50.0f, 0.0f}, lo = {10.0f, -100.0f}, hi = {-10.0f, 100.0f};
    float *res = nullptr, *inv = nullptr;
    int nParm = 0, status = -1;
    float *p = vl::nlsOpt(lineResiduals, 5, 2, start.data(), lo.data(), hi.data(), 1e-6, 5, 100, 500, 0, &res, &inv,
                          &nParm, &status, 0);
    EXPECT_EQ(lo[0], -10.0f);
    EXPECT_EQ(hi[0], 10.0f);
    EXPECT_EQ(start[0], 0.0f);  // mid-range of [-10, 10]
    EXPECT_NEAR(p[0], 3.0f, 1e-3);
    // Sizes are in bytes: 2 parameters, 5 residuals and 2 * 2 matrix entries, at 4 bytes each.
    vl::unAlloc64("nls", p, 8);
    vl::unAlloc64("nls", res, 20);
    vl::unAlloc64("nls", inv, 16);
}

int evaluations = 0;
void countingLine(int nData, int nParm, const float *p, float *r) {
    ++evaluations;
    lineResiduals(nData, nParm, p, r);
}

// With equal lower and upper bounds for both parameters, or with an iteration limit of 0, there is
// nothing to optimise. The residual function still runs once so that the returned residuals belong
// to the start values, and the inverse matrix is filled with ones instead of being computed.
TEST(NlsOpt, NothingToFitEvaluatesOnceAndSetsStatus) {
    struct Case {
        const char *name;
        std::vector<float> lo, hi;
        int maxIter;
    };
    const Case cases[] = {
        {"all fixed", {1.0f, 2.0f}, {1.0f, 2.0f}, 100},
        {"no iterations", {-10.0f, -10.0f}, {10.0f, 10.0f}, 0},
    };
    for (const Case &c : cases) {
        // The counter is global, so it is reset for each case before the single evaluation is
        // checked.
        evaluations = 0;
        Fit fit = runFit(countingLine, 5, {1.0f, 2.0f}, c.lo, c.hi, c.maxIter);
        EXPECT_EQ(evaluations, 1) << c.name;
        EXPECT_EQ(fit.status, 0) << c.name;
        EXPECT_EQ(fit.params[0], 1.0f) << c.name;
        for (float v : fit.inverse) EXPECT_EQ(v, 1.0f) << c.name;
        // residuals at the start values (1, 2): 3 - 2x - 1 - 2x
        EXPECT_FLOAT_EQ(fit.residuals[1], -2.0f) << c.name;
    }
}

TEST(NlsOpt, IterationLimitIsReportedOnStandardErrorNotOutput) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // A limit of one iteration is too small for this model, and the final argument turns messages
    // on. Standard output must stay empty, so programs that write their results there are not
    // disturbed.
    Fit fit = runFit(decayResiduals, kPoints, {1.0f, 0.5f, 0.0f}, {-10, 0.01f, -10}, {10, 10, 10}, 1, 1);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fit.status, 3);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find(" *** WARNING  ERROR 3 from B2LSF.   Maximum number of iterations exceeded."), std::string::npos)
        << err;
}

TEST(NlsOpt, SilentFitStillReturnsStatus) {
    testing::internal::CaptureStderr();
    // This is the same capped fit with messages off. Only the printing changes; the caller still
    // gets status 3.
    Fit fit = runFit(decayResiduals, kPoints, {1.0f, 0.5f, 0.0f}, {-10, 0.01f, -10}, {10, 10, 10}, 1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fit.status, 3);
}

// A negative tolerance is replaced rather than refused. Two solver settings derive from it, RFTOL
// equal to the tolerance and FALSTL to twice it, so -1e-3 is reported as -1e-3 and -2e-3. The fit
// then goes on to the correct slope.
TEST(NlsOpt, NegativeToleranceIsCorrectedWithMessages) {
    testing::internal::CaptureStderr();
    Fit fit = runFit(lineResiduals, 5, {0.0f, 0.0f}, {-100.0f, -100.0f}, {100.0f, 100.0f}, 100, 1, -1e-3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("RFTOL = -1.000000E-03 is given."), std::string::npos) << err;
    EXPECT_NE(err.find("FALSTL = -2.000000E-03 is given."), std::string::npos) << err;
    // This text belongs to the traceback, which shows that the complaint came from a routine below
    // the solver's entry.
    EXPECT_NE(err.find("(Called internally)"), std::string::npos) << err;
    EXPECT_NEAR(fit.params[1], -2.0f, 1e-3);
}

}  // namespace

namespace {

int stopCalls = 0;
// Raises the stop flag on the first evaluation only, while the fit is already running. Later
// evaluations leave the flag alone, so the residuals stay valid and the second half of the test
// can detect a leftover request.
void stopAtFirstCall(int nData, int nParm, const float *p, float *r) {
    if (++stopCalls == 1) vl::setUserStopFlag(1);
    decayResiduals(nData, nParm, p, r);
}

TEST(NlsOpt, StopRequestEndsTheRunningFitOnly) {
    stopCalls = 0;
    Fit stopped = runFit(stopAtFirstCall, kPoints, {1.0f, 0.5f, 0.0f}, {-10, 0.01f, -10}, {10, 10, 10});
    // A stopped fit reports status 0, the same as a normal end, so the status alone does not tell
    // a caller that the fit was cut short.
    EXPECT_EQ(stopped.status, 0);
    EXPECT_GT(std::fabs(stopped.params[0] - kTrue[0]), 1e-2);  // ended after one iteration
    // The flag must be clear once the stopped fit returns; otherwise the next fit would end early
    // as well.
    EXPECT_EQ(vl::userStopFn(), 0);
    Fit next = runFit(decayResiduals, kPoints, {1.0f, 0.5f, 0.0f}, {-10, 0.01f, -10}, {10, 10, 10});
    EXPECT_NEAR(next.params[0], kTrue[0], 2e-3);
}

int nestedStarts = 0;
// Starts an inner fit of itself until two have been started. The outer fit's first evaluation
// starts the second level, whose first evaluation starts the third; from then on the counter is 2
// and calls only compute the line. The counter is raised before runFit, because the recursion
// would otherwise not end.
void nestingLine(int nData, int nParm, const float *p, float *r) {
    if (nestedStarts < 2) {
        ++nestedStarts;
        Fit inner = runFit(nestingLine, 5, {0.0f, 0.0f}, {-100.0f, -100.0f}, {100.0f, 100.0f});
        EXPECT_NEAR(inner.params[1], -2.0f, 1e-3);
    }
    lineResiduals(nData, nParm, p, r);
}

TEST(NlsOpt, FitsNestInsideResidualFunctions) {
    nestedStarts = 0;
    testing::internal::CaptureStderr();
    Fit outer = runFit(nestingLine, 5, {0.0f, 0.0f}, {-100.0f, -100.0f}, {100.0f, 100.0f});
    // Exact equality means the complaint appears once, for level 3 alone. The slope check inside
    // nestingLine shows that even this third fit returns a correct answer.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "NLSOpt Error: nest level too high: 3\n");
    EXPECT_NEAR(outer.params[0], 3.0f, 1e-3);
    EXPECT_NEAR(outer.params[1], -2.0f, 1e-3);
}

// Each evaluation of the outer line runs an inner fit that stops at its
// iteration limit (status 3); the outer fit itself ends without a message.
int innerStatus = -1;
// Keeps the status of the latest inner fit in a global, since a residual function has no other way
// to hand it to the test.
void lineWithCappedInnerFit(int nData, int nParm, const float *p, float *r) {
    Fit inner = runFit(decayResiduals, kPoints, {1.0f, 0.5f, 0.0f}, {-10, 0.01f, -10}, {10, 10, 10}, 1);
    innerStatus = inner.status;
    lineResiduals(nData, nParm, p, r);
}

TEST(NlsOpt, InnerFitStatusStaysWithTheInnerFit) {
    // The same line fitted without an inner fit gives the reference status. If the inner fit's
    // code 3 leaked through the shared message state, the outer status would differ from this one.
    Fit plain = runFit(lineResiduals, 5, {0.0f, 0.0f}, {-100.0f, -100.0f}, {100.0f, 100.0f});
    Fit outer = runFit(lineWithCappedInnerFit, 5, {0.0f, 0.0f}, {-100.0f, -100.0f}, {100.0f, 100.0f});
    EXPECT_EQ(innerStatus, 3);
    EXPECT_EQ(outer.status, plain.status);
    EXPECT_EQ(outer.status, 0);
    EXPECT_NEAR(outer.params[1], -2.0f, 1e-3);
}

}  // namespace

namespace {

TEST(NlsOpt, NonlinearFitRespectsABindingBound) {
    // Rate limited to [0.01, 1] while the data decay at 1.3: the rate stays on
    // its bound and amplitude and offset are the linear least-squares answer
    // for rate 1, from the 2 x 2 normal equations of the basis (exp(-t), 1).
    Fit fit = runFit(decayResiduals, kPoints, {1.0f, 0.5f, 0.0f}, {-10, 0.01f, -10}, {10, 1.0f, 10});
    // Exact equality is intended: a parameter held on its bound must carry the bound's own value,
    // not one close to it.
    EXPECT_EQ(fit.params[1], 1.0f);
    double see = 0, se = 0, sey = 0, sy = 0, n = kPoints;
    for (int i = 0; i < kPoints; ++i) {
        double t = 0.25 * i, e = std::exp(-t), y = decay(kTrue, static_cast<float>(t));
        see += e * e;
        se += e;
        sey += e * y;
        sy += y;
    }
    // Cramer's rule for the system [[see, se], [se, n]] times (amplitude, offset) = (sey, sy). The
    // two checks below divide the matching determinants by this one.
    double det = see * n - se * se;
    EXPECT_NEAR(fit.params[0], (sey * n - se * sy) / det, 2e-3);
    EXPECT_NEAR(fit.params[2], (see * sy - se * sey) / det, 2e-3);
}

}  // namespace

namespace {

// F = (x0 - 5, x1 + 5): pulls both variables out of the unit box.
int outward(int64_t *, int64_t *, float *x, float *f) {
    // The Jacobian is the identity, so the gradient J'F equals F itself, which makes it easy to
    // tell which bounds will hold a variable.
    f[0] = x[0] - 5.0f;
    f[1] = x[1] + 5.0f;
    return 0;
}

// Results of a direct solver call. The integer parameters are kept because the solver also writes
// its iteration and evaluation counts into them.
struct SolverRun {
    std::vector<float> x, f;
    std::vector<int64_t> ip;
    int64_t status = -1;
};

// Calls the solver without nlsOpt, so bound types and counters can be tested. Scales are all one,
// and the work arrays take their lengths from the solver's own size functions.
SolverRun solve(std::vector<float> guess, int64_t ibtype, std::vector<float> lo, std::vector<float> hi) {
    int64_t m = 2, n = 2, ld = 2;
    SolverRun run{std::vector<float>(2), std::vector<float>(2), std::vector<int64_t>(vl::kLsfIntParams), -1};
    std::vector<float> rp(vl::kLsfRealParams), xs(2, 1.0f), fs(2, 1.0f), jac(4);
    std::vector<float> real(vl::lsfRealWorkSize(m, n));
    std::vector<int64_t> ints(vl::lsfIntWorkSize(n));
    // The defaults must be filled in before the solver runs, because it reads its limits and
    // tolerances from these arrays.
    vl::u4lsf_(run.ip.data(), rp.data());
    vl::fdlsf(outward, &m, &n, guess.data(), &ibtype, lo.data(), hi.data(), xs.data(), fs.data(), run.ip.data(),
              rp.data(), run.x.data(), run.f.data(), jac.data(), &ld, real.data(), ints.data(), &run.status);
    return run;
}

TEST(BoundedSolver, VariablesHeldOnOutwardGradientsEndAtFirstReleaseTest) {
    // At (1, 0) the gradient is (-4, 5). Descent would raise x0 above its upper bound and push x1
    // below its lower one, so both are held from the start and no step is possible. The solver
    // must notice this in the first iteration, without another function evaluation.
    SolverRun run = solve({1.0f, 0.0f}, 0, {0.0f, 0.0f}, {1.0f, 1.0f});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.x, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(run.ip[2], 1);  // iterations
    EXPECT_EQ(run.ip[3], 1);  // function evaluations
    EXPECT_EQ(run.ip[4], 1);  // Jacobian evaluations
}

TEST(BoundedSolver, BoundTypesFillTheBounds) {
    // Type 3 gives both variables the first one's bounds [0, 1]; type 1 is
    // [0, 1e20], where x0 reaches 5 and x1 stays at 0.
    SolverRun same = solve({0.5f, 0.5f}, 3, {0.0f, -100.0f}, {1.0f, 100.0f});
    EXPECT_FLOAT_EQ(same.x[0], 1.0f);
    EXPECT_FLOAT_EQ(same.x[1], 0.0f);
    // The bounds passed here would allow x1 = -5. The result 0 shows that type 1 replaces them.
    SolverRun positive = solve({0.5f, 0.5f}, 1, {-7.0f, -7.0f}, {7.0f, 7.0f});
    EXPECT_NEAR(positive.x[0], 5.0f, 1e-3);  // the held residual dominates the gradient test
    EXPECT_FLOAT_EQ(positive.x[1], 0.0f);
}

}  // namespace

namespace {

TEST(BoundedSolverDeathTest, CountsBelowOneEndTheProcessWithTheirMessage) {
    // The entry tests its arguments; the Jacobian routine tests its own.
    std::vector<float> x(2, 0.5f), lo(2, 0.0f), hi(2, 1.0f), scale(2, 1.0f), f(2), jac(4);
    std::vector<float> rp(vl::kLsfRealParams), real(vl::lsfRealWorkSize(2, 2));
    std::vector<int64_t> ip(vl::kLsfIntParams), ints(vl::lsfIntWorkSize(2));
    vl::u4lsf_(ip.data(), rp.data());
    // A zero row count is for the entry's check and a zero column count for the Jacobian routine's
    // own check. The remaining arguments are valid, so only the intended test can fail.
    int64_t noRows = 0, two = 2, ibtype = 0, ld = 2, status = 0, noCols = 0;
    EXPECT_EXIT(vl::fdlsf(outward, &noRows, &two, x.data(), &ibtype, lo.data(), hi.data(), scale.data(), scale.data(),
                          ip.data(), rp.data(), x.data(), f.data(), jac.data(), &ld, real.data(), ints.data(), &status),
                testing::ExitedWithCode(1),
                "TERMINAL ERROR from B2LSF.  The number of functions must be positive\n"
                " \\*\\*\\*          while M = 0 is given.");
    // Called without the solver's entry around it, the routine reports under its own name, F2JAC.
    EXPECT_EXIT(
        vl::f2jac_(outward, &two, &noCols, x.data(), scale.data(), f.data(), 1e-7f, jac.data(), &ld, real.data()),
        testing::ExitedWithCode(1),
        "TERMINAL ERROR from F2JAC.  The number of variables must be positive\n"
        " \\*\\*\\*          while N = 0 is given.");
}

}  // namespace

namespace {

// The line through p0 + p1 x, with a third parameter that no residual sees:
// its row and column of J'J are zero.
void lineIgnoringThird(int nData, int nParm, const float *p, float *r) { lineResiduals(nData, nParm, p, r); }

// The unused third parameter makes J'J singular, so no inverse exists. The fit itself still
// succeeds and the matrix comes back as zeros, whether or not the warning is printed. A caller
// running silently can recognise this case by the zeros.
TEST(NlsOpt, SingularNormalMatrixIsReportedUnlessSilent) {
    for (int showErr : {1, 0}) {
        testing::internal::CaptureStderr();
        Fit fit = runFit(lineIgnoringThird, 5, {0.0f, 0.0f, 0.0f}, {-100, -100, -100}, {100, 100, 100}, 100, showErr);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NEAR(fit.params[1], -2.0f, 1e-3);
        for (float v : fit.inverse) EXPECT_EQ(v, 0.0f);
        bool warned = err.find("NLSOpt Warning: J'J is singular") != std::string::npos;
        EXPECT_EQ(warned, showErr == 1) << err;
    }
}

}  // namespace

namespace {

// Two points and three parameters: every parabola through both points is a
// perfect fit.  The residual function is asked for its two residuals only.
int widestRequest = 0;
// Records the largest residual count requested. The extra limit of 2 in the loop keeps reads
// inside the two-point tables even if more are asked for, so a wrong request fails the later check
// instead of reading past the arrays.
void parabolaThroughTwoPoints(int nData, int, const float *p, float *r) {
    widestRequest = std::max(widestRequest, nData);
    const float x[2] = {1.0f, 2.0f}, y[2] = {3.0f, 5.0f};
    for (int i = 0; i < nData && i < 2; ++i) r[i] = y[i] - (p[0] + p[1] * x[i] + p[2] * x[i] * x[i]);
}

TEST(NlsOpt, FewerResidualsThanParametersStillFit) {
    widestRequest = 0;
    testing::internal::CaptureStderr();
    Fit fit = runFit(parabolaThroughTwoPoints, 2, {0.0f, 0.0f, 0.0f}, {-100, -100, -100}, {100, 100, 100}, 100, 1);
    std::string err = testing::internal::GetCapturedStderr();
    // A terminal message would reject the problem for having fewer rows than columns; two
    // residuals with three parameters must be accepted.
    EXPECT_EQ(err.find("TERMINAL"), std::string::npos) << err;
    EXPECT_EQ(widestRequest, 2);
    ASSERT_EQ(fit.residuals.size(), 2u);
    // Many parabolas pass through both points, so the parameters have no unique answer. Only the
    // residuals are checked.
    EXPECT_NEAR(fit.residuals[0], 0.0f, 1e-3);
    EXPECT_NEAR(fit.residuals[1], 0.0f, 1e-3);
    EXPECT_EQ(fit.nParm, 3);
}

}  // namespace
