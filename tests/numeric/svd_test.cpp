// SVD and the least-squares fits built on it, against explicit constructions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "numeric/nrutil.h"
#include "numeric/svdpoly.h"

namespace {

// Checks the singular value decomposition by multiplying its factors back together, and the
// least-squares fits by feeding them data built from known coefficients. The matrices passed to
// the decomposition count rows and columns from 1 and are overwritten by it, so each test keeps
// its source values elsewhere. The fits can hold on to a decomposition between calls, and a later
// call may reuse it for new data. The last test runs a wide and a plain path on the same matrices
// and demands identical bits.
TEST(Svd, DoubleDecompositionRebuildsMatrixWithOrthonormalFactors) {
    const int m = 4, n = 3;
    const double A[m][n] = {{2, -1, 0}, {4, 3, 1}, {0, 5, -2}, {1, 1, 1}};
    double **a = vl::dmatrix(1, m, 1, n), **v = vl::dmatrix(1, n, 1, n);
    double *w = vl::dvector(1, n), *rv1 = vl::dvector(1, n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) a[i][j] = A[i - 1][j - 1];
    // On return a holds the left factor U in place of the matrix, w the singular values and v the
    // right factor. rv1 is a work vector of length n.
    vl::svdcmpd(a, m, n, w, v, rv1);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) {
            double sum = 0.0;
            // v is stored untransposed, its column k belonging to w[k], hence v[j][k] and not
            // v[k][j].
            for (int k = 1; k <= n; ++k) sum += a[i][k] * w[k] * v[j][k];
            EXPECT_NEAR(sum, A[i - 1][j - 1], 1e-12) << i << "," << j;
        }
    for (int p = 1; p <= n; ++p)
        for (int q = 1; q <= n; ++q) {
            double uu = 0.0, vv = 0.0;
            // U has m rows but only n columns, so its columns are orthonormal while its rows, for
            // m > n, are not. That is why the products run over columns.
            for (int i = 1; i <= m; ++i) uu += a[i][p] * a[i][q];
            for (int i = 1; i <= n; ++i) vv += v[i][p] * v[i][q];
            EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, 1e-12);
            EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-12);
        }
    for (int k = 1; k <= n; ++k) EXPECT_GE(w[k], 0.0);

    // Least squares through the decomposition: b = A (1, -2, 0.5) exactly.
    double *b = vl::dvector(1, m), *x = vl::dvector(1, n), *tmp = vl::dvector(1, n);
    // b is a combination of the columns, so the system has an exact solution although it has more
    // rows than unknowns. The first row gives 2 + 2 + 0 = 4.
    for (int i = 1; i <= m; ++i) b[i] = A[i - 1][0] - 2 * A[i - 1][1] + 0.5 * A[i - 1][2];
    // Takes the factors from svdcmpd, so a must still hold U here and not the original matrix.
    vl::svbksbd(a, w, v, m, n, b, x, tmp);
    EXPECT_NEAR(x[1], 1.0, 1e-12);
    EXPECT_NEAR(x[2], -2.0, 1e-12);
    EXPECT_NEAR(x[3], 0.5, 1e-12);

    // The bounds passed to the free calls repeat those of the allocation.
    vl::free_dmatrix(a, 1, m, 1, n);
    vl::free_dmatrix(v, 1, n, 1, n);
    vl::free_dvector(w, 1, n);
    vl::free_dvector(rv1, 1, n);
    vl::free_dvector(b, 1, m);
    vl::free_dvector(x, 1, n);
    vl::free_dvector(tmp, 1, n);
}

TEST(Svd, WideMatrixIsRefusedAndLeftAlone) {
    double **a = vl::dmatrix(1, 2, 1, 3), **v = vl::dmatrix(1, 3, 1, 3);
    double *w = vl::dvector(1, 3), *rv1 = vl::dvector(1, 3);
    // Known values are planted in a and w, so that a write made before the size check would show.
    vl::dmatrixSet(a, 1, 2, 1, 3, 7.0);
    vl::dvectorSet(w, 1, 3, -1.0);
    testing::internal::CaptureStderr();
    vl::svdcmpd(a, 2, 3, w, v, rv1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SVD Error: bad matrix size.\n");
    // The last element of a and the first of w stand as samples for untouched arrays.
    EXPECT_EQ(a[2][3], 7.0);
    EXPECT_EQ(w[1], -1.0);
    vl::free_dmatrix(a, 1, 2, 1, 3);
    vl::free_dmatrix(v, 1, 3, 1, 3);
    vl::free_dvector(w, 1, 3);
    vl::free_dvector(rv1, 1, 3);
}

TEST(SvdPoly, PolynomialsThroughPointsAndReuse) {
    // Order n-1 through n points reproduces them; a cubic sampled exactly
    // gives its coefficients back, also after a change of order.
    const std::vector<float> x = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f};
    std::vector<float> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) y[i] = 1.0f - 2.0f * x[i] + 0.5f * x[i] * x[i] + 0.25f * x[i] * x[i] * x[i];
    // Order 3 is fitted again after order 5, so state kept from the larger fit must not leak into
    // the smaller one.
    for (int order : {3, 5, 3}) {
        std::vector<float> coef(order + 1);
        vl::svdPoly(x.data(), y.data(), 6, order, coef.data());
        // Coefficients go from the constant upward. Order 5 has six of them for six points, and
        // the two beyond the cubic must vanish.
        const float expected[6] = {1.0f, -2.0f, 0.5f, 0.25f, 0.0f, 0.0f};
        for (int j = 0; j <= order; ++j) EXPECT_NEAR(coef[j], expected[j], 1e-4) << order << ":" << j;
    }
    vl::svdPolyFree();
}

float trigBasis(int term, double x) {
    // Terms count from 1, and a term other than 1 or 2 gives the sine.
    return term == 1 ? 1.0f : term == 2 ? static_cast<float>(std::cos(x)) : static_cast<float>(std::sin(x));
}

TEST(SvdPoly, BasisFunctionsAndMatrixFormsAgree) {
    const int N = 8;
    std::vector<float> x(N), y(N), rows(N * 3), cols(N * 3);
    for (int i = 0; i < N; ++i) {
        x[i] = 0.4f * i;
        y[i] = 0.5f + 2.0f * std::cos(x[i]) - 1.5f * std::sin(x[i]);
        // One value goes into two layouts: rows keeps the three terms of a point together, cols
        // keeps the eight points of a term together. Point i = 2, term t = 1 lands at rows[7] and
        // cols[10].
        for (int t = 0; t < 3; ++t) rows[i * 3 + t] = cols[t * N + i] = trigBasis(t + 1, x[i]);
    }
    float viaFunc[3], viaMat[3], viaTP[3];
    // svdFunc takes the order 2, meaning three terms, where the matrix forms below take the number
    // of basis vectors, 3.
    vl::svdFunc(x.data(), y.data(), N, 2, viaFunc, trigBasis);
    vl::svdLSMat(rows.data(), y.data(), N, 3, viaMat, nullptr, 1);
    ASSERT_EQ(vl::svdLSMatTP(cols.data(), y.data(), N, 3, viaTP, nullptr, 1), 0);
    const float expected[3] = {0.5f, 2.0f, -1.5f};
    for (int t = 0; t < 3; ++t) {
        EXPECT_NEAR(viaFunc[t], expected[t], 1e-4);
        EXPECT_NEAR(viaMat[t], expected[t], 1e-4);
        EXPECT_NEAR(viaTP[t], expected[t], 1e-4);
    }
    // The kept decomposition serves a new data vector.
    for (int i = 0; i < N; ++i) y[i] = 3.0f * std::sin(x[i]);
    // The final 0 skips the decomposition, which is valid only while the basis is unchanged. Just
    // y is new, and 3 sin x must give the coefficients 0, 0, 3.
    vl::svdLSMat(rows.data(), y.data(), N, 3, viaMat, nullptr, 0);
    EXPECT_NEAR(viaMat[0], 0.0f, 1e-4);
    EXPECT_NEAR(viaMat[1], 0.0f, 1e-4);
    EXPECT_NEAR(viaMat[2], 3.0f, 1e-4);
    vl::svdPolyFree();
}

TEST(SvdPoly, ZeroColumnGetsZeroAndCovarianceIsInverseNormalMatrix) {
    // Basis: constant, x, and a zero column.  B'B over the live columns for
    // x = 0..3 is [[4, 6], [6, 14]], whose inverse is [[0.7, -0.3], [-0.3, 0.2]].
    const int N = 4, M = 3;
    std::vector<float> basis, y;
    for (int i = 0; i < N; ++i) {
        basis.insert(basis.end(), {1.0f, static_cast<float>(i), 0.0f});
        y.push_back(2.0f + 3.0f * i);
    }
    float coef[M], cov[M * M];
    vl::svdLSMat(basis.data(), y.data(), N, M, coef, cov, 1);
    EXPECT_NEAR(coef[0], 2.0f, 1e-4);
    EXPECT_NEAR(coef[1], 3.0f, 1e-4);
    // The zero column has a zero singular value. Dividing by it would give infinity or NaN, so its
    // coefficient has to be exactly 0.
    EXPECT_EQ(coef[2], 0.0f);
    // The determinant is 4 * 14 - 6 * 6 = 20, so 14/20 = 0.7, -6/20 = -0.3 and 4/20 = 0.2. The
    // result is not scaled by the residual, which is zero for this exact fit.
    const float expected[M * M] = {0.7f, -0.3f, 0, -0.3f, 0.2f, 0, 0, 0, 0};
    for (int k = 0; k < M * M; ++k) EXPECT_NEAR(cov[k], expected[k], 1e-4) << k;
    vl::svdPolyFree();
}

TEST(SvdPoly, SingleBasisVectorIsAScaleFactor) {
    const float b[3] = {1.0f, 2.0f, 2.0f}, y[3] = {2.0f, 4.0f, 4.0f}, zero[3] = {0, 0, 0};
    float coef = -1.0f, cov = -1.0f;
    vl::svdLSMat(b, y, 3, 1, &coef, &cov, 1);
    // The factor is b'y / b'b = (2 + 8 + 8) / 9 = 2.
    EXPECT_FLOAT_EQ(coef, 2.0f);
    EXPECT_FLOAT_EQ(cov, 1.0f);
    // Here b'b is 0. coef still holds 2 from the call above, so the 0 checked next must have been
    // written by this one.
    vl::svdLSMat(zero, y, 3, 1, &coef, nullptr, 1);
    EXPECT_EQ(coef, 0.0f);
}

// The wide vector paths take a matrix's columns and rows in blocks of a
// few vectors, then the vectors and single values left over; every shape
// must give the bits of the plain path. One workspace serves all the shapes
// in turn, larger and smaller, as the LP engine's does.
TEST(Svd, WidePathsGiveThePlainPathsBits) {
    struct Shape {
        int m, n;
        const char *kind;  // "random", "paired" (every singular value twice), "rank" (repeated columns)
    };
    // Each shape has m >= n, as svdcmpd requires. The paired shapes also need even sizes, because
    // the matrix is built from four equal blocks.
    const Shape shapes[] = {{1, 1, "random"},     {5, 3, "random"},     {9, 9, "random"},   {17, 13, "random"},
                            {40, 33, "random"},   {130, 128, "random"}, {300, 7, "random"}, {16, 16, "paired"},
                            {128, 128, "paired"}, {38, 38, "paired"},   {50, 20, "rank"},   {3, 3, "random"}};
    std::mt19937 gen(11);
    std::normal_distribution<double> normal(0.0, 1.0);
    vl::SvdWork work;
    for (const Shape &s : shapes) {
        const int m = s.m, n = s.n;
        std::vector<double> values(static_cast<size_t>(m) * n);
        for (double &x : values) x = normal(gen);
        const std::string kind = s.kind;
        // Maps indices from 1 onto the row-by-row vector and returns a reference, so the special
        // kinds below can be written through it.
        auto at = [&](int i, int j) -> double & { return values[static_cast<size_t>(i - 1) * n + (j - 1)]; };
        if (kind == "paired")  // the real form [[A, -B], [B, A]] of a complex A + iB
            for (int i = 1; i <= m / 2; ++i)
                for (int j = 1; j <= n / 2; ++j) {
                    // The left half already holds A above B as random values; only the right half
                    // is filled in, from those two blocks.
                    at(i + m / 2, j + n / 2) = at(i, j);
                    at(i, j + n / 2) = -at(i + m / 2, j);
                }
        // j runs upward, so column 7 copies column 4, itself already a copy of column 1. With 20
        // columns, six are copies and the rank is 14.
        if (kind == "rank")
            for (int i = 1; i <= m; ++i)
                for (int j = 4; j <= n; j += 3) at(i, j) = at(i, j - 3);
        // Index 0 belongs to the wide path, index 1 to the plain one. Each gets its own copy of
        // the matrix because both calls overwrite it.
        double **a[2], **v[2], *w[2], *rv1[2];
        for (int p = 0; p < 2; ++p) {
            a[p] = vl::dmatrix(1, m, 1, n);
            v[p] = vl::dmatrix(1, n, 1, n);
            w[p] = vl::dvector(1, n);
            rv1[p] = vl::dvector(1, n);
            for (int i = 1; i <= m; ++i)
                for (int j = 1; j <= n; ++j) a[p][i][j] = at(i, j);
        }
        vl::svdcmpd(a[0], m, n, w[0], v[0], rv1[0], work);
        vl::svdcmpdPlain(a[1], m, n, w[1], v[1], rv1[1]);
        auto same = [](const double *x, const double *y, int count) {
            // Comparing bytes is stricter than ==, which would let 0 pass for -0.
            return std::memcmp(x, y, count * sizeof *x) == 0;
        };
        // The + 1 skips to the first valid element, since these vectors start at index 1.
        EXPECT_TRUE(same(w[0] + 1, w[1] + 1, n)) << m << " x " << n << " " << kind;
        for (int i = 1; i <= m; ++i)
            EXPECT_TRUE(same(a[0][i] + 1, a[1][i] + 1, n)) << m << " x " << n << " U row " << i;
        for (int i = 1; i <= n; ++i)
            EXPECT_TRUE(same(v[0][i] + 1, v[1][i] + 1, n)) << m << " x " << n << " V row " << i;
        // Rounding errors grow with the size of the matrix, so the tolerance below scales with the
        // largest singular value and with n.
        double largest = 0.0;
        for (int k = 1; k <= n; ++k) largest = std::max(largest, w[0][k]);
        // Equal bits alone would also hold if both paths were wrong in the same way. Having shown
        // them equal, it is enough to rebuild the matrix from one set.
        for (int i = 1; i <= m; ++i)  // and both are a decomposition
            for (int j = 1; j <= n; ++j) {
                double sum = 0.0;
                for (int k = 1; k <= n; ++k) sum += a[0][i][k] * w[0][k] * v[0][j][k];
                ASSERT_NEAR(sum, at(i, j), 1e-12 * largest * n) << m << " x " << n << " " << kind;
            }
        for (int p = 0; p < 2; ++p) {
            vl::free_dmatrix(a[p], 1, m, 1, n);
            vl::free_dmatrix(v[p], 1, n, 1, n);
            vl::free_dvector(w[p], 1, n);
            vl::free_dvector(rv1[p], 1, n);
        }
    }
}

}  // namespace
