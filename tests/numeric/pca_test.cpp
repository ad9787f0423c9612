// Principal components of constructed data with known factors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numeric/pca.h"

namespace {

// Factors matrices and a cube built from known vectors, and checks the start vectors and scaling
// steps that go with this. Data lies row by row, with X[y * xs + x] for row y, T running along x
// and P along y. pcaFactor overwrites X with what remains after its component is removed, and
// pcaRecon adds the component back, so the two calls must share the same T and P.
TEST(Pca, RankOneMatrixGivesItsFactorsAndLeavesNothing) {
    // X[y][x] = T0[x] P0[y] with |P0| = 1.
    const std::vector<float> T0 = {3.0f, -1.0f, 2.0f, 0.5f, 4.0f};
    const std::vector<float> P0 = {0.6f, 0.0f, -0.8f};
    std::vector<float> X;
    for (float p : P0)
        for (float t : T0) X.push_back(t * p);
    std::vector<float> T(5), P(3), prev(5, 0.0f);
    int result = vl::pcaFactor(X.data(), T.data(), P.data(), prev.data(), 5, 3, 0.0f, 0, 0, vl::PcaStartMaxValue, 0);
    EXPECT_EQ(result, 3);  // converged on iteration 2
    // T and P are fixed only up to a common sign, since (-T)(-P) gives the same product, so the
    // sign is read from P[0] before comparing.
    float sign = P[0] > 0 ? 1.0f : -1.0f;
    for (int y = 0; y < 3; ++y) EXPECT_NEAR(P[y], sign * P0[y], 1e-6);
    for (int x = 0; x < 5; ++x) EXPECT_NEAR(T[x], sign * T0[x], 1e-5);
    for (float v : X) EXPECT_NEAR(v, 0.0f, 1e-5);
    // On return prev holds the final T, so a caller that reuses it for other data has to clear it
    // first.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(prev[x], T[x]);

    // Adding the component back restores the data.
    vl::pcaRecon(X.data(), T.data(), P.data(), 5, 3);
    // Column x = 1 is checked, where T0 is -1, so the rows should return to -0.6, 0 and 0.8.
    for (int y = 0; y < 3; ++y) EXPECT_NEAR(X[y * 5 + 1], T0[1] * P0[y], 1e-5);
}

TEST(Pca, IterationCountsAndMissingArrays) {
    std::vector<float> zeros(6, 0.0f), T(3), P(2), prev(3, 0.0f);
    // The return value is one more than the number of the last iteration: all-zero data stops at
    // iteration 1 and gives 2. Passing 5 in the next call holds the loop until iteration 5 and
    // gives 6.
    EXPECT_EQ(vl::pcaFactor(zeros.data(), T.data(), P.data(), prev.data(), 3, 2, 0, 0, 0, 1, 0), 2);
    EXPECT_EQ(vl::pcaFactor(zeros.data(), T.data(), P.data(), prev.data(), 3, 2, 0, 5, 0, 1, 0), 6);

    std::vector<float> X = {1, 2, 3, 2, 4, 6};
    std::fill(prev.begin(), prev.end(), 0.0f);
    testing::internal::CaptureStderr();
    // The final 1 turns on the trace. The tolerance is passed as 0, yet the trace reports a target
    // of 1e-6, so zero selects that default.
    EXPECT_EQ(vl::pcaFactor(X.data(), T.data(), P.data(), prev.data(), 3, 2, 0, 5, 0, 1, 1), 6);
    std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("# PCA Iteration: 5 Convergence: "), std::string::npos) << trace;
    EXPECT_NE(trace.find(" Target: 1.0000e-06\n"), std::string::npos) << trace;

    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::pcaFactor(X.data(), nullptr, P.data(), prev.data(), 3, 2, 0, 0, 0, 1, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PCA Memory Allocation Error.\n");
}

TEST(Pca, StartingVectors) {
    // Rows: (1, -5, 0), (2, 2, 2), (-3, 1, 4)
    const std::vector<float> X = {1, -5, 0, 2, 2, 2, -3, 1, 4};
    struct Case {
        int mode;
        std::vector<float> T;
    };
    // Row 0 holds the largest magnitude, 5. Row 2 has the largest variance: its squared deviations
    // sum to 24.67 against 20.67 for row 0. Averaging takes column means, such as (-5 + 2 + 1) / 3
    // = -2/3. Projection keeps the entry of largest magnitude in each column with its sign.
    const Case cases[] = {
        {vl::PcaStartFirst, {1, -5, 0}},       {vl::PcaStartMaxValue, {1, -5, 0}},
        {vl::PcaStartMaxVariance, {-3, 1, 4}}, {vl::PcaStartAverage, {0, -2.0f / 3, 2}},
        {vl::PcaStartProjection, {-3, -5, 4}},
    };
    for (const Case &c : cases) {
        std::vector<float> T(3, 9.0f);
        vl::getInitT(X.data(), T.data(), 3, 3, c.mode);
        for (int x = 0; x < 3; ++x) EXPECT_NEAR(T[x], c.T[x], 1e-6) << "mode " << c.mode;
    }
}

TEST(Pca, MeansVariancesAndScaling) {
    float mean, var;
    const float two[2] = {1, 3}, three[3] = {1, 2, 3};
    // The squared deviations sum to 2 in both samples, but two values give 2 / 1 while three give
    // 2 / 3, so the divisor depends on the length.
    vl::getMeanVar(two, 2, &mean, &var);
    EXPECT_EQ(mean, 2.0f);
    EXPECT_EQ(var, 2.0f);
    vl::getMeanVar(three, 3, &mean, &var);
    EXPECT_NEAR(var, 2.0f / 3, 1e-6);
    EXPECT_EQ(vl::getMeanVar(three, 0, &mean, &var), 1);

    std::vector<float> flat = {2, 2, 2, 2};
    float sd;
    // Constant data has zero deviation. It is centred to 0 without becoming NaN, and unscaling
    // with the same mean and deviation brings back 2.
    vl::scaleVec(flat.data(), 4, &mean, &sd, 1, 1);
    EXPECT_EQ(sd, 0.0f);
    for (float v : flat) EXPECT_EQ(v, 0.0f);
    vl::unscaleVec(flat.data(), 4, mean, sd, 1, 1);
    for (float v : flat) EXPECT_EQ(v, 2.0f);

    std::vector<float> data = {1, 2, 3, 4, 10, 20, 30, 40};
    float means[2], sds[2];
    vl::pcaScale(data.data(), 4, 2, means, sds, 1, 1);
    EXPECT_EQ(means[1], 25.0f);
    // Row 0 has mean 2.5 and variance 5 / 4, the divisor here being the full count of 4.
    EXPECT_NEAR(data[0], (1 - 2.5f) / std::sqrt(1.25f), 1e-6);
    vl::pcaUnscale(data.data(), 4, 2, means, sds, 1, 1);
    EXPECT_NEAR(data[7], 40.0f, 1e-4);
}

TEST(Pca, ThreeWayComponentOfRankOneCube) {
    const int xs = 4, ys = 3, zs = 2;
    const float T0[xs] = {1, -2, 3, 0.5f}, P0[ys] = {2, 1, -1}, Q0[zs] = {1.5f, -0.5f};
    std::vector<float> X;
    for (int z = 0; z < zs; ++z)
        for (int y = 0; y < ys; ++y)
            for (int x = 0; x < xs; ++x) X.push_back(T0[x] * P0[y] * Q0[z]);
    // PQ needs ys + zs values and W needs xs values for each of those, here 7 and 28.
    std::vector<float> T(xs), P(ys), Q(zs), prev(xs, 0.0f), PQ(ys + zs), W((ys + zs) * xs);
    testing::internal::CaptureStderr();
    int iterations =
        vl::pcaFactor3D(X.data(), T.data(), P.data(), Q.data(), prev.data(), PQ.data(), 0.0f, W.data(), xs, ys, zs, 0);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_GE(iterations, 2);
    EXPECT_NE(printed.find(" PQ "), std::string::npos);
    for (float v : X) EXPECT_NEAR(v, 0.0f, 1e-4);
    // The model reproduces the cube and the largest |P Q| product is 1 before scaling.
    for (int y = 0; y < ys; ++y)
        for (int z = 0; z < zs; ++z) EXPECT_NEAR(T[1] * P[y] * Q[z], T0[1] * P0[y] * Q0[z], 1e-4);

    float p[2] = {0, 0}, q[2] = {1, 2}, factor = -1.0f;
    // With p all zero there is no product to scale by, so the factor becomes 0 and q keeps its
    // values.
    vl::normalizePQ(p, q, 2, 2, &factor);
    EXPECT_EQ(factor, 0.0f);
    EXPECT_EQ(q[1], 2.0f);
}

}  // namespace
