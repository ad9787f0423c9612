// Pivoted QR and the Levenberg-Marquardt step on explicit matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numeric/lsfqr.h"

namespace {

// Q'A from the factorisation applied column by column, compared with R.
TEST(PivotedQr, FactorsReproduceTheMatrixAndPivotOnNorms) {
    const int64_t m = 4, n = 3;
    // Column 2 has the largest norm, then column 0.
    const std::vector<float> A = {1, 2, 0, 1, /**/ 0, 1, 1, 0, /**/ 3, 0, 4, 2};
    std::vector<float> qr = A, aux(n), norms(n), work(2 * n);
    std::vector<int64_t> pivot(n, 0);
    const int64_t flag = 0;
    vl::l2rrr_(&m, &n, A.data(), &m, &flag, pivot.data(), qr.data(), &m, aux.data(), norms.data(), work.data());
    EXPECT_EQ(pivot[0], 3);
    EXPECT_NEAR(norms[0], std::sqrt(6.0f), 1e-6);
    EXPECT_NEAR(norms[2], std::sqrt(29.0f), 1e-6);
    EXPECT_NEAR(std::fabs(qr[0]), std::sqrt(29.0f), 1e-5);  // |R(1,1)| is the pivot column's norm
    for (int64_t j = 0; j < n; ++j) {
        std::vector<float> col(A.begin() + (pivot[j] - 1) * m, A.begin() + pivot[j] * m), out(m);
        vl::u10sf_(m, n, qr.data(), m, aux.data(), col.data(), out.data());
        for (int64_t i = 0; i < m; ++i) {
            float r = i <= j ? qr[i + j * m] : 0.0f;
            EXPECT_NEAR(out[i], r, 1e-5) << i << "," << j;
        }
    }
}

TEST(PivotedQr, EqualColumnsLeaveANegligibleLastDiagonal) {
    const int64_t m = 3, n = 2;
    std::vector<float> A = {1, 2, 2, 1, 2, 2}, aux(n), norms(n), work(2 * n);
    std::vector<int64_t> pivot(n, 0);
    const int64_t flag = 0;
    vl::l2rrr_(&m, &n, A.data(), &m, &flag, pivot.data(), A.data(), &m, aux.data(), norms.data(), work.data());
    EXPECT_EQ(pivot[0], 1);  // equal norms: the earlier column
    EXPECT_NEAR(std::fabs(A[0]), 3.0f, 1e-6);
    EXPECT_LT(std::fabs(A[1 + m]), 1e-6f);
}

TEST(LmStep, GaussNewtonWhenShortAndTrustRadiusOtherwise) {
    // Two residuals x0 - 1 and 2 (x1 + 3) at x = 0: J = diag(1, 2).
    const int64_t m = 2, n = 2;
    std::vector<float> J = {1, 0, 0, 2}, aux(n), norms(n), work(2 * n);
    std::vector<int64_t> pivot(n, 0);
    const int64_t flag = 0;
    vl::l2rrr_(&m, &n, J.data(), &m, &flag, pivot.data(), J.data(), &m, aux.data(), norms.data(), work.data());
    std::vector<float> F = {-1.0f, 6.0f}, qtr(m);
    vl::u10sf_(m, n, J.data(), m, aux.data(), F.data(), qtr.data());
    const std::vector<float> g = {-1.0f, 12.0f}, d = {1.0f, 1.0f};  // g = J'F
    std::vector<float> step(n), gn(n), scratch(6 * n);
    int gauss = -1;

    // Radius 10: the Gauss-Newton step (1, -3) fits, and the radius shrinks to its length.
    vl::LmStepState state;
    float delta = 10.0f;
    bool first = true;
    vl::u7lsf_(n, g.data(), J.data(), m, pivot.data(), d.data(), qtr.data(), 1000.0f, &delta, &first, step.data(),
               gn.data(), &gauss, &state, scratch.data());
    EXPECT_EQ(gauss, 1);
    EXPECT_NEAR(step[0], 1.0f, 1e-6);
    EXPECT_NEAR(step[1], -3.0f, 1e-6);
    EXPECT_NEAR(delta, std::sqrt(10.0f), 1e-5);

    // Radius 1: a damped step whose length lies within [0.75, 1.5] of the radius.
    state = vl::LmStepState{};
    delta = 1.0f;
    first = true;
    vl::u7lsf_(n, g.data(), J.data(), m, pivot.data(), d.data(), qtr.data(), 1000.0f, &delta, &first, step.data(),
               gn.data(), &gauss, &state, scratch.data());
    EXPECT_EQ(gauss, 0);
    float len = std::hypot(step[0], step[1]);
    EXPECT_GE(len, 0.75f);
    EXPECT_LE(len, 1.5f);
    EXPECT_GT(state.mu, 0.0f);
    EXPECT_GT(step[0], 0.0f);  // downhill in both components
    EXPECT_LT(step[1], 0.0f);

    // No radius given: the scaled Cauchy length |g|^3 / |J g|^2, which the
    // Gauss-Newton step (length sqrt 10) fits within 1.5 times.
    state = vl::LmStepState{};
    delta = -999.0f;
    first = true;
    vl::u7lsf_(n, g.data(), J.data(), m, pivot.data(), d.data(), qtr.data(), 1000.0f, &delta, &first, step.data(),
               gn.data(), &gauss, &state, scratch.data());
    float g2 = 1.0f + 144.0f, jg2 = 1.0f + 576.0f;
    float cauchy = std::pow(g2, 1.5f) / jg2;
    EXPECT_EQ(gauss, 1);
    EXPECT_NEAR(delta, cauchy, 1e-4 * cauchy);
}

}  // namespace
