// SVD and the least-squares fits built on it, against explicit constructions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numeric/nrutil.h"
#include "numeric/svdpoly.h"

namespace {

TEST(Svd, DoubleDecompositionRebuildsMatrixWithOrthonormalFactors) {
    const int m = 4, n = 3;
    const double A[m][n] = {{2, -1, 0}, {4, 3, 1}, {0, 5, -2}, {1, 1, 1}};
    double **a = vl::dmatrix(1, m, 1, n), **v = vl::dmatrix(1, n, 1, n);
    double *w = vl::dvector(1, n), *rv1 = vl::dvector(1, n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) a[i][j] = A[i - 1][j - 1];
    vl::svdcmpd(a, m, n, w, v, rv1);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) {
            double sum = 0.0;
            for (int k = 1; k <= n; ++k) sum += a[i][k] * w[k] * v[j][k];
            EXPECT_NEAR(sum, A[i - 1][j - 1], 1e-12) << i << "," << j;
        }
    for (int p = 1; p <= n; ++p)
        for (int q = 1; q <= n; ++q) {
            double uu = 0.0, vv = 0.0;
            for (int i = 1; i <= m; ++i) uu += a[i][p] * a[i][q];
            for (int i = 1; i <= n; ++i) vv += v[i][p] * v[i][q];
            EXPECT_NEAR(uu, p == q ? 1.0 : 0.0, 1e-12);
            EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-12);
        }
    for (int k = 1; k <= n; ++k) EXPECT_GE(w[k], 0.0);

    // Least squares through the decomposition: b = A (1, -2, 0.5) exactly.
    double *b = vl::dvector(1, m), *x = vl::dvector(1, n), *tmp = vl::dvector(1, n);
    for (int i = 1; i <= m; ++i) b[i] = A[i - 1][0] - 2 * A[i - 1][1] + 0.5 * A[i - 1][2];
    vl::svbksbd(a, w, v, m, n, b, x, tmp);
    EXPECT_NEAR(x[1], 1.0, 1e-12);
    EXPECT_NEAR(x[2], -2.0, 1e-12);
    EXPECT_NEAR(x[3], 0.5, 1e-12);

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
    vl::dmatrixSet(a, 1, 2, 1, 3, 7.0);
    vl::dvectorSet(w, 1, 3, -1.0);
    testing::internal::CaptureStderr();
    vl::svdcmpd(a, 2, 3, w, v, rv1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SVD Error: bad matrix size.\n");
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
    for (int order : {3, 5, 3}) {
        std::vector<float> coef(order + 1);
        vl::svdPoly(x.data(), y.data(), 6, order, coef.data());
        const float expected[6] = {1.0f, -2.0f, 0.5f, 0.25f, 0.0f, 0.0f};
        for (int j = 0; j <= order; ++j) EXPECT_NEAR(coef[j], expected[j], 1e-4) << order << ":" << j;
    }
    vl::svdPolyFree();
}

float trigBasis(int term, double x) {
    return term == 1 ? 1.0f : term == 2 ? static_cast<float>(std::cos(x)) : static_cast<float>(std::sin(x));
}

TEST(SvdPoly, BasisFunctionsAndMatrixFormsAgree) {
    const int N = 8;
    std::vector<float> x(N), y(N), rows(N * 3), cols(N * 3);
    for (int i = 0; i < N; ++i) {
        x[i] = 0.4f * i;
        y[i] = 0.5f + 2.0f * std::cos(x[i]) - 1.5f * std::sin(x[i]);
        for (int t = 0; t < 3; ++t) rows[i * 3 + t] = cols[t * N + i] = trigBasis(t + 1, x[i]);
    }
    float viaFunc[3], viaMat[3], viaTP[3];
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
    EXPECT_EQ(coef[2], 0.0f);
    const float expected[M * M] = {0.7f, -0.3f, 0, -0.3f, 0.2f, 0, 0, 0, 0};
    for (int k = 0; k < M * M; ++k) EXPECT_NEAR(cov[k], expected[k], 1e-4) << k;
    vl::svdPolyFree();
}

TEST(SvdPoly, SingleBasisVectorIsAScaleFactor) {
    const float b[3] = {1.0f, 2.0f, 2.0f}, y[3] = {2.0f, 4.0f, 4.0f}, zero[3] = {0, 0, 0};
    float coef = -1.0f, cov = -1.0f;
    vl::svdLSMat(b, y, 3, 1, &coef, &cov, 1);
    EXPECT_FLOAT_EQ(coef, 2.0f);
    EXPECT_FLOAT_EQ(cov, 1.0f);
    vl::svdLSMat(zero, y, 3, 1, &coef, nullptr, 1);
    EXPECT_EQ(coef, 0.0f);
}

}  // namespace
