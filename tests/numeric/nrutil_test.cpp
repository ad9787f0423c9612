// Index-ranged arrays, double complex helpers and the LU inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/memory.h"
#include "numeric/nrutil.h"
#include "tally.h"

namespace {

using vltest::inUse;

// Checks index-ranged allocation, double complex arithmetic and matrix inversion against results
// worked out by hand. The array test reads the shared memory tally before it allocates and expects
// the same reading after the releases, so each array goes back with the bounds it was made with.
// The inverse test runs sizes in sequence, because matInv64 keeps working arrays between calls
// until matInvFree64.
TEST(RangeArrays, BoundsIndexTheBlockAndReleaseBalancesTheTally) {
    long before = inUse();
    float *v = vl::vector(1, 5);
    for (int i = 1; i <= 5; ++i) v[i] = static_cast<float>(i);
    double **m = vl::dmatrix(-1, 1, 2, 4);
    vl::dmatrixSet(m, -1, 1, 2, 4, 3.5);
    EXPECT_EQ(m[-1][2], 3.5);
    EXPECT_EQ(m[1][4], 3.5);
    // The row range 1..0 holds no rows, yet the result still has to be released with the same
    // bounds.
    float **empty = vl::matrix(1, 0, 1, 5);
    EXPECT_GT(inUse(), before);
    vl::free_vector(v, 1, 5);
    vl::free_dmatrix(m, -1, 1, 2, 4);
    vl::free_matrix(empty, 1, 0, 1, 5);
    EXPECT_EQ(inUse(), before);

    float block[6] = {1, 2, 3, 4, 5, 6};
    // Rows 1..2 of columns 0..2 lie one after the other in the block, so c[2][2] is block[1 * 3 +
    // 2], which is 6.
    float **c = vl::convert_matrix(block, 1, 2, 0, 2);
    EXPECT_EQ(c[1][0], 1.0f);
    EXPECT_EQ(c[2][2], 6.0f);
    vl::free_convert_matrix(c, 1, 2);
    EXPECT_EQ(inUse(), before);
}

TEST(ComplexDouble, ClosedForms) {
    // 1 / 2i is -i / 2.
    vl::DComplex q = vl::Cdiv_d({1, 0}, {0, 2});
    EXPECT_DOUBLE_EQ(q.r, 0.0);
    EXPECT_DOUBLE_EQ(q.i, -0.5);
    // Of the two roots of -4 the one with positive imaginary part, 2i, is expected.
    vl::DComplex r = vl::Csqrt_d({-4, 0});
    EXPECT_DOUBLE_EQ(r.r, 0.0);
    EXPECT_DOUBLE_EQ(r.i, 2.0);
    EXPECT_DOUBLE_EQ(vl::Cabs_d({3, 4}), 5.0);
    vl::DComplex p = vl::Cmul_d({1, 2}, {3, -1});
    EXPECT_DOUBLE_EQ(p.r, 5.0);
    EXPECT_DOUBLE_EQ(p.i, 5.0);
    vl::DComplex s = vl::Csqrt_d({3, 4});  // (2 + i)^2 = 3 + 4i
    EXPECT_NEAR(s.r, 2.0, 1e-6);
    EXPECT_NEAR(s.i, 1.0, 1e-6);
}

TEST(MatInv, InverseAndSingularCases) {
    struct Case {
        const char *name;
        int n;
        std::vector<float> src, inverse;
        int status;
    };
    // The general matrix has determinant 5, hence the fifths in its inverse.
    const Case cases[] = {
        {"identity", 2, {1, 0, 0, 1}, {1, 0, 0, 1}, 0},
        {"general", 3, {2, 0, 1, 1, 1, 0, 0, 3, 1}, {0.2f, 0.6f, -0.2f, -0.2f, 0.4f, 0.2f, 0.6f, -1.2f, 0.4f}, 0},
        {"zero column", 2, {1, 0, 2, 0}, {0, 0, 0, 0}, 1},
    };
    for (const Case &c : cases) {
        // The fill of 9 shows that the zero-column case writes zeros rather than leaving dst
        // alone.
        std::vector<float> dst(c.n * c.n, 9.0f);
        EXPECT_EQ(vl::matInv64(c.n, c.src.data(), dst.data()), c.status) << c.name;
        for (int k = 0; k < c.n * c.n; ++k) EXPECT_NEAR(dst[k], c.inverse[k], 1e-5) << c.name << k;
    }
    // A zero row without a zero column is singular too, and says so.
    const float rowZero[4] = {1, 2, 0, 0};
    float dst[4];
    EXPECT_EQ(vl::matInv64(2, rowZero, dst), 2);
    // A smaller matrix after a larger one reuses the kept arrays.
    const float one[1] = {4.0f};
    EXPECT_EQ(vl::matInv64(1, one, dst), 0);
    EXPECT_FLOAT_EQ(dst[0], 0.25f);
    vl::matInvFree64();
}

}  // namespace
