// The jittering Levenberg-Marquardt solver on models with known answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "numeric/nlls.h"

namespace {

// y = a exp(-b t) sampled at t = 0, 0.2, ..., 3.8 with a = 3, b = 0.7.
void decay(int nData, int, const float *p, float *r) {
    for (int i = 0; i < nData; ++i) {
        float t = 0.2f * i;
        r[i] = 3.0f * std::exp(-0.7f * t) - p[0] * std::exp(-p[1] * t);
    }
}

int calls = 0;
void flat(int nData, int, const float *, float *r) {
    ++calls;
    for (int i = 0; i < nData; ++i) r[i] = 1.0f;
}

struct NllsRun {
    int status;
    std::vector<float> best, residuals, inverse, lower, upper, steps, scales;
};

NllsRun runNlls(vl::ResidualFn fn, std::vector<float> start, std::vector<float> lower, std::vector<float> upper,
                int convCount, int maxIter, double absTol = 1e-7) {
    int n = static_cast<int>(start.size()), m = 20;
    NllsRun run{0,     std::vector<float>(n),       std::vector<float>(m),      std::vector<float>(n * n), lower,
                upper, std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
    run.status =
        vl::nlls(fn, m, n, start.data(), run.lower.data(), run.upper.data(), absTol, 0.0, run.steps.data(),
                 run.scales.data(), convCount, maxIter, run.residuals.data(), run.inverse.data(), run.best.data());
    return run;
}

TEST(Nlls, RecoversDecayAndKeepsResidualsOfTheBestPoint) {
    NllsRun run = runNlls(decay, {1.0f, 0.2f}, {0.0f, 0.0f}, {10.0f, 5.0f}, 5, 500);
    EXPECT_EQ(run.status, 1);
    EXPECT_NEAR(run.best[0], 3.0f, 5e-3);
    EXPECT_NEAR(run.best[1], 0.7f, 5e-3);
    std::vector<float> check(20);
    decay(20, 2, run.best.data(), check.data());
    for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(run.residuals[i], check[i]) << i;
}

TEST(Nlls, DefaultsAreWrittenBackAndStartIsClamped) {
    // lower 0 / upper 1 / step 0: step becomes 1e-4 (the cap equals it) and a
    // start of 1 moves to 0.9999; both bounds 0 mean unbounded.
    NllsRun run = runNlls(decay, {1.0f, 0.5f}, {0.0f, 0.0f}, {1.0f, 0.0f}, 1, 0);
    EXPECT_EQ(run.status, -1);
    EXPECT_FLOAT_EQ(run.steps[0], 1e-4f);
    EXPECT_FLOAT_EQ(run.steps[1], 1e-4f);
    EXPECT_FLOAT_EQ(run.lower[1], -1e17f);
    EXPECT_FLOAT_EQ(run.upper[1], 1e17f);
    EXPECT_FLOAT_EQ(run.scales[0], 1.0f);
    EXPECT_FLOAT_EQ(run.best[0], 0.9999f);
    EXPECT_FLOAT_EQ(run.best[1], 0.5f);
}

TEST(Nlls, FlatModelPassesAbsoluteTestEveryIteration) {
    calls = 0;
    NllsRun run = runNlls(flat, {1.0f}, {0.0f}, {0.0f}, 3, 100, 1e-3);
    EXPECT_EQ(run.status, 1);
    // start, then per iteration base + one probe + trial, then one final probe
    EXPECT_EQ(calls, 1 + 3 * 3 + 1);
}

TEST(Nlls, IterationLimitGivesMinusOne) {
    NllsRun run = runNlls(decay, {1.0f, 0.2f}, {0.0f, 0.0f}, {10.0f, 5.0f}, 1000, 3, -1.0);
    EXPECT_EQ(run.status, -1);
}

}  // namespace
