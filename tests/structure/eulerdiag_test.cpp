// Euler angles and the 3x3 eigen decomposition against matrices built by
// hand from the elementary rotations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "structure/diag3.h"
#include "structure/euler.h"

namespace {

using M3 = std::array<double, 9>;

// Matrices are row-major, element (i, j) at 3 * i + j. The result has to start at zero because the
// inner loop accumulates into it.
M3 mul(const M3 &a, const M3 &b) {
    M3 c{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++) c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return c;
}

// Rz(phi)·Ry(theta)·Rx(psi), degrees, from the elementary rotations.
M3 handRotation(double psi, double theta, double phi) {
    // On column vectors the rightmost factor acts first, so the turn is about X by psi, then Y by
    // theta, then Z by phi. Swapping the factors would change the convention that every test here
    // checks.
    const double d = M_PI / 180.0, x = psi * d, y = theta * d, z = phi * d;
    const M3 rx = {1, 0, 0, 0, std::cos(x), -std::sin(x), 0, std::sin(x), std::cos(x)};
    const M3 ry = {std::cos(y), 0, std::sin(y), 0, 1, 0, -std::sin(y), 0, std::cos(y)};
    const M3 rz = {std::cos(z), -std::sin(z), 0, std::sin(z), std::cos(z), 0, 0, 0, 1};
    return mul(rz, mul(ry, rx));
}

std::array<float, 9> toFloat(const M3 &m) {
    std::array<float, 9> f{};
    for (int i = 0; i < 9; i++) f[i] = static_cast<float>(m[i]);
    return f;
}

// Expansion along the first row. For an orthogonal matrix the result is +1 for a proper rotation
// and -1 for a mirrored frame.
double det(const float *m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

TEST(Euler, MatrixAndEveryReturnedSolutionReproduceTheHandBuiltRotation) {
    // Each rotation has a second Euler form: psi and phi half a turn away and theta replaced by
    // 180 - theta. For {-120, 45, 170} that is {60, 135, -10}, whose squares sum to 21925 against
    // 45325, so the input angles may come back second and both solutions have to be searched.
    const double cases[][3] = {{30, 20, 10}, {-120, 45, 170}, {5, -60, -95}, {0, 0, 0}, {80, 10, -45}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2]);
        const auto r = toFloat(handRotation(c[0], c[1], c[2]));
        float m[9];
        // eulerMatrix takes radians, while rot2euler returns degrees that go straight into
        // handRotation.
        vl::eulerMatrix(c[0] / vl::kDegPerRad, c[1] / vl::kDegPerRad, c[2] / vl::kDegPerRad, m);
        for (int i = 0; i < 9; i++) EXPECT_NEAR(m[i], r[i], 1e-6);

        float psi[8], theta[8], phi[8];
        const int n = vl::rot2euler(r.data(), psi, theta, phi);
        ASSERT_EQ(n, 2);
        bool found = false;
        for (int k = 0; k < n; k++) {
            const auto back = toFloat(handRotation(psi[k], theta[k], phi[k]));
            for (int i = 0; i < 9; i++) EXPECT_NEAR(back[i], r[i], 2e-4);
            // The differences are not wrapped at 360 degrees, so an angle returned as -180 would
            // not match an input of 180. Keep new cases away from that edge.
            found |=
                std::fabs(psi[k] - c[0]) < 0.01 && std::fabs(theta[k] - c[1]) < 0.01 && std::fabs(phi[k] - c[2]) < 0.01;
        }
        EXPECT_TRUE(found);
        // The smaller rotation comes first.
        EXPECT_LE(psi[0] * psi[0] + theta[0] * theta[0] + phi[0] * phi[0],
                  psi[1] * psi[1] + theta[1] * theta[1] + phi[1] * phi[1]);
    }
}

TEST(Euler, QuarterTurnAboutXFallsBackToTheSingleSolution) {
    // The clamped arcsine misses psi = 90 by a quarter degree, so no tested
    // candidate passes and the direct solution is taken.
    const auto r = toFloat(handRotation(90, 10, -45));
    float psi[8], theta[8], phi[8];
    ASSERT_EQ(vl::rot2euler(r.data(), psi, theta, phi), 1);
    EXPECT_NEAR(psi[0], 90, 1e-3);
    EXPECT_NEAR(theta[0], 10, 1e-3);
    EXPECT_NEAR(phi[0], -45, 1e-3);
}

TEST(Euler, IdentityGivesZeroThenTheHalfTurnEquivalent) {
    const auto r = toFloat(handRotation(0, 0, 0));
    float psi[8], theta[8], phi[8];
    ASSERT_EQ(vl::rot2euler(r.data(), psi, theta, phi), 2);
    EXPECT_NEAR(psi[0], 0, 1e-3);
    EXPECT_NEAR(theta[0], 0, 1e-3);
    EXPECT_NEAR(phi[0], 0, 1e-3);
    // The sign is dropped because -180 and 180 are the same turn. Half turns about all three axes
    // compose to the identity.
    EXPECT_NEAR(std::fabs(psi[1]), 180, 1e-3);
    EXPECT_NEAR(std::fabs(theta[1]), 180, 1e-3);
    EXPECT_NEAR(std::fabs(phi[1]), 180, 1e-3);
}

// At theta = 90 the matrix depends only on psi - phi, so one of the two angles can be chosen
// freely; here phi must be exactly zero in both solutions.
TEST(Euler, GimbalLockTakesTheUntestedBranchInBothGroups) {
    const auto r = toFloat(handRotation(25, 90, 0));
    float psi[8], theta[8], phi[8];
    ASSERT_EQ(vl::rot2euler(r.data(), psi, theta, phi), 2);
    EXPECT_EQ(phi[0], 0.0f);
    EXPECT_EQ(phi[1], 0.0f);
    EXPECT_NEAR(theta[0] + theta[1], 180.0, 1e-3);
    // The arcsine's quarter-degree shortfall puts the two thetas near 89.74 and 90.26, which still
    // sum to 180. The absolute value accepts them in either order.
    EXPECT_NEAR(std::fabs(theta[0] - 90.0), 0.26, 0.01);
}

TEST(Euler, RelativeRotationOfEqualOrientationsIsZero) {
    float psi, theta, phi;
    EXPECT_GE(vl::euler2euler(&psi, &theta, &phi, 30, 20, 10, 30, 20, 10), 1);
    EXPECT_NEAR(psi, 0, 1e-2);
    EXPECT_NEAR(theta, 0, 1e-2);
    EXPECT_NEAR(phi, 0, 1e-2);
    // Orientation 2 = (about Z by 40) after orientation 1.
    const M3 r2 = mul(handRotation(0, 0, 40), handRotation(30, 20, 10));
    float x[8], y[8], z[8];
    const auto f2 = toFloat(r2);
    vl::rot2euler(f2.data(), x, y, z);
    vl::euler2euler(&psi, &theta, &phi, 30, 20, 10, x[0], y[0], z[0]);
    EXPECT_NEAR(psi, 0, 1e-2);
    EXPECT_NEAR(theta, 0, 1e-2);
    EXPECT_NEAR(phi, 40, 1e-2);
}

TEST(Euler, SaupeCoefficientsMatchTheTurnedPrincipalMatrix) {
    const double da = 4e-4, dr = 1e-4;
    float c[5];
    vl::euler2saupe(c, 0, 0, 0, da, dr);
    // The coefficients are Szz, Sxx - Syy, Sxy, Sxz and Syz. Unrotated, the principal values are
    // -2.5e-4, -5.5e-4 and 8e-4: they sum to zero, and the first two differ by 3 * dr = 3e-4.
    const double expect0[5] = {2 * da, 3 * dr, 0, 0, 0};
    for (int i = 0; i < 5; i++) EXPECT_NEAR(c[i], expect0[i], 1e-9);

    // S = R' P R by hand.
    const M3 r = handRotation(30, -50, 110);
    const double p[3] = {-da + 1.5 * dr, -da - 1.5 * dr, 2 * da};
    M3 s{};
    // The summed index k is the row of r in both factors, which makes the rows of R the principal
    // axes. Using columns would give R P R' instead.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++) s[3 * i + j] += r[3 * k + i] * p[k] * r[3 * k + j];
    vl::euler2saupe(c, 30, -50, 110, da, dr);
    const double expect[5] = {s[8], s[0] - s[4], s[1], s[2], s[5]};
    for (int i = 0; i < 5; i++) EXPECT_NEAR(c[i], expect[i], 1e-8);
}

TEST(Diag3, KnownEigenvectorsAreRecoveredAsAProperRotation) {
    const M3 q = handRotation(35, -25, 70);
    // The columns of q are the eigenvectors. The mixed signs make ordering by magnitude (0.5, -2,
    // 5) differ from ordering by value (-2, 0.5, 5), which the sort check below depends on.
    const double lambda[3] = {5.0, -2.0, 0.5};
    M3 a{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++) a[3 * i + j] += q[3 * i + k] * lambda[k] * q[3 * j + k];
    const auto af = toFloat(a);
    float values[3], v[9];
    ASSERT_EQ(vl::diag3By3(af.data(), values, v), 0);
    // An eigenvector's sign is arbitrary, so the equation below would also hold for a mirrored
    // set, or for zero vectors. The determinant rules out both.
    EXPECT_NEAR(det(v), 1.0, 1e-5);
    for (int j = 0; j < 3; j++) {
        // Column j is an eigenvector: A v = lambda v.
        for (int i = 0; i < 3; i++) {
            double av = 0;
            for (int k = 0; k < 3; k++) av += a[3 * i + k] * v[3 * k + j];
            EXPECT_NEAR(av, values[j] * v[3 * i + j], 1e-5);
        }
    }
    // No order is assumed for the returned values. Sorting a copy leaves values paired with the
    // columns of v for the call that follows.
    float sorted[3] = {values[0], values[1], values[2]};
    std::sort(sorted, sorted + 3);
    EXPECT_NEAR(sorted[0], -2.0, 1e-5);
    EXPECT_NEAR(sorted[1], 0.5, 1e-5);
    EXPECT_NEAR(sorted[2], 5.0, 1e-5);

    // Ascending by magnitude, rows are the vectors, still right-handed.
    vl::eigsrt3By3NegRevTP(values, v);
    EXPECT_NEAR(values[0], 0.5, 1e-5);
    EXPECT_NEAR(values[1], -2.0, 1e-5);
    EXPECT_NEAR(values[2], 5.0, 1e-5);
    EXPECT_NEAR(det(v), 1.0, 1e-5);
    for (int row = 0; row < 3; row++)
        for (int i = 0; i < 3; i++) {
            double av = 0;
            for (int k = 0; k < 3; k++) av += a[3 * i + k] * v[3 * row + k];
            EXPECT_NEAR(av, values[row] * v[3 * row + i], 1e-5);
        }
}

TEST(Diag3, DiagonalInputAndSortOrders) {
    const float d[9] = {3, 0, 0, 0, -1, 0, 0, 0, -2};
    float values[3], v[9];
    ASSERT_EQ(vl::diag3By3(d, values, v), 0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++) EXPECT_EQ(v[i], identity[i]);
    // Both sorts work in place, so the first gets copies and the second still sees the unsorted
    // output.
    float asc[3] = {values[0], values[1], values[2]}, va[9];
    std::copy(v, v + 9, va);
    vl::eigsrt3By3NegRevTP(asc, va);
    EXPECT_EQ(asc[0], -1.0f);
    EXPECT_EQ(asc[1], -2.0f);
    EXPECT_EQ(asc[2], 3.0f);
    EXPECT_NEAR(det(va), 1.0, 1e-6);
    vl::eigsrt3By3(values, v);
    // Descending by magnitude puts -2 before -1; descending by value would put -1 first.
    EXPECT_EQ(values[0], 3.0f);
    EXPECT_EQ(values[1], -2.0f);
    EXPECT_EQ(values[2], -1.0f);
}

}  // namespace
