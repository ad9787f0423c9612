// Powell's method and Brent's line search on targets with closed-form minima.
#include <gtest/gtest.h>

#include <cmath>

#include "numeric/brent.h"
#include "numeric/nrutil.h"
#include "numeric/powell.h"

namespace {

// A rotated, shifted quadratic with its minimum 1.5 at (1, -2, 0.5).
float quadratic(float *p) {
    // Parameters are numbered from 1, to match vectors allocated over 1..n; p[0] is outside that
    // range.
    float a = p[1] - 1.0f, b = p[2] + 2.0f, c = p[3] - 0.5f;
    return 1.5f + a * a + 2.0f * b * b + 3.0f * c * c + a * b + 0.5f * b * c;
}

// Rosenbrock's valley, minimum 0 at (1, 1).
float rosenbrock(float *p) {
    float a = 1.0f - p[1], b = p[2] - p[1] * p[1];
    return a * a + 100.0f * b * b;
}

float constant(float *) { return 4.0f; }

// Owns the point, the direction matrix and the scratch vectors that powellNMR expects from its
// caller. The pointers are raw, so an instance must not be copied, or both copies would free them.
struct Powell {
    int n;
    float *p, *pt, *ptt, *xit, *pcom, *xicom, *xt;
    float **xi;
    explicit Powell(int n) : n(n) {
        for (float **v : {&p, &pt, &ptt, &xit, &pcom, &xicom, &xt}) *v = vl::vector(1, n);
        xi = vl::matrix(1, n, 1, n);
        // The search starts along the coordinate axes, one unit vector for each parameter.
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) xi[i][j] = i == j ? 1.0f : 0.0f;
    }
    ~Powell() {
        for (float *v : {p, pt, ptt, xit, pcom, xicom, xt}) vl::free_vector(v, 1, n);
        vl::free_matrix(xi, 1, n, 1, n);
    }
    int run(vl::PowellTarget f, int maxIter, float *fret, int *iter) {
        return vl::powellNMR(p, xi, n, iter, maxIter, fret, 1e-6f, pt, ptt, xit, pcom, xicom, xt, f);
    }
};

TEST(Powell, FindsMinimaOfClosedForms) {
    Powell q(3);
    q.p[1] = q.p[2] = q.p[3] = 0.0f;
    float fret = 0.0f;
    int iter = 0;
    EXPECT_EQ(q.run(quadratic, 200, &fret, &iter), 0);
    EXPECT_NEAR(q.p[1], 1.0f, 1e-3);
    EXPECT_NEAR(q.p[2], -2.0f, 1e-3);
    EXPECT_NEAR(q.p[3], 0.5f, 1e-3);
    EXPECT_NEAR(fret, 1.5f, 1e-5);
    // These two calls describe the latest run through shared state, so they are read before
    // another fit starts.
    EXPECT_EQ(vl::isPowelFinal(), 1);
    EXPECT_EQ(vl::getPowellIter(), iter);

    Powell r(2);
    r.p[1] = -1.2f;
    r.p[2] = 1.0f;
    EXPECT_GE(r.run(rosenbrock, 500, &fret, &iter), 0);
    // Along the valley p[2] follows p[1] squared, so near 1 an error in p[1] doubles in p[2],
    // hence the wider tolerance below.
    EXPECT_NEAR(r.p[1], 1.0f, 2e-2);
    EXPECT_NEAR(r.p[2], 1.0f, 4e-2);
    EXPECT_LT(fret, 1e-3f);
}

TEST(Powell, ConstantTargetConvergesAtOnceAndLimitStops) {
    Powell c(2);
    c.p[1] = 3.0f;
    c.p[2] = -1.0f;
    float fret = 0.0f;
    int iter = 0;
    // No direction can lower a constant, so the first pass already meets the tolerance.
    EXPECT_EQ(c.run(constant, 10, &fret, &iter), 0);
    EXPECT_EQ(iter, 1);
    EXPECT_EQ(vl::isPowelFinal(), 1);
    EXPECT_EQ(fret, 4.0f);

    Powell r(2);
    r.p[1] = -1.2f;
    r.p[2] = 1.0f;
    // One iteration is too few from this start, where the value is 24.2. The call returns -1,
    // while the shared status becomes -2.
    EXPECT_EQ(r.run(rosenbrock, 1, &fret, &iter), -1);
    EXPECT_EQ(iter, 1);
    EXPECT_EQ(vl::isPowelFinal(), -2);
}

float parabola(float x) { return (x - 2.5f) * (x - 2.5f) + 1.0f; }

TEST(Brent, BracketsAndFindsParabolaMinimum) {
    float a = 0.0f, b = 1.0f, c = 0.0f, fa, fb, fc;
    vl::mnbrakNMR(&a, &b, &c, &fa, &fb, &fc, parabola);
    EXPECT_LT(fb, fa);
    EXPECT_LT(fb, fc);
    // The bracket may run in either direction, so its ends are ordered before comparing.
    EXPECT_LT(std::min(a, c), 2.5f);
    EXPECT_GT(std::max(a, c), 2.5f);
    float xmin = 0.0f;
    int flag = -1;
    // The return value is the minimum itself and xmin its place. Near 2.5 an error of 1e-3 in x
    // changes the value by only 1e-6, which is why the two tolerances differ.
    EXPECT_NEAR(vl::brentNMR(parabola, &xmin, &flag, a, b, c, 1e-4f), 1.0f, 1e-6);
    EXPECT_NEAR(xmin, 2.5f, 1e-3);
    EXPECT_EQ(flag, 0);
}

}  // namespace
