// Smoothing spline on curves with known values and derivatives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/memory.h"
#include "numeric/pppack.h"

namespace {

// Fits smoothing splines to sampled curves and compares the coefficients and interpolated values
// with the exact functions. fit() calls smSpline, copies the returned coefficients into this
// record and releases the original block, then adds the break points that cSplineVal and cSplineDX
// need. Point i owns coefs[4 * i] to coefs[4 * i + 3]: the value followed by the first, second and
// third derivatives.
struct Spline {
    int n;
    std::vector<float> x, y, breaks, coefs;
};

// Fits and keeps the coefficients, with break points for evaluation.
Spline fit(std::vector<float> x, std::vector<float> y, float sd, float target) {
    Spline s{static_cast<int>(x.size()), x, y, {}, {}};
    float *c = vl::smSpline(x.data(), y.data(), s.n, sd, target);
    EXPECT_NE(c, nullptr);
    if (!c) return s;
    s.coefs.assign(c, c + 4 * (s.n + 1));
    // The size is in bytes: n + 1 groups of four 4-byte floats, for the caller to release.
    vl::unAlloc64("spline", c, 16 * (s.n + 1));
    s.breaks = x;
    // Continues the last spacing, so x = 0..6 gains a break at 7, and then one more at 8.
    float extra = 2.0f * x[s.n - 1] - x[s.n - 2];
    s.breaks.push_back(extra);
    s.breaks.push_back(extra + 1.0f);
    return s;
}

TEST(SmoothingSpline, FollowsSineWithItsDerivatives) {
    std::vector<float> x, y;
    for (int i = 0; i < 40; ++i) {
        x.push_back(0.1f * i);
        y.push_back(std::sin(0.1f * i));
    }
    Spline s = fit(x, y, 1e-4f, 0.0f);
    // The ends are left out, and the tolerances widen with the order of the derivative, which
    // smoothing follows less closely.
    for (int i = 2; i < 37; ++i) {
        EXPECT_NEAR(s.coefs[4 * i], std::sin(x[i]), 5e-4) << i;
        EXPECT_NEAR(s.coefs[4 * i + 1], std::cos(x[i]), 2e-2) << i;
        EXPECT_NEAR(s.coefs[4 * i + 2], -std::sin(x[i]), 0.15) << i;
    }
    // Between the data: the value and slope of the piecewise cubic.
    for (float at : {0.55f, 1.25f, 2.05f, 3.15f}) {
        EXPECT_NEAR(vl::cSplineVal(s.breaks.data(), s.coefs.data(), s.n, at), std::sin(at), 5e-4);
        EXPECT_NEAR(vl::cSplineDX(s.breaks.data(), s.coefs.data(), s.n, 1, at), std::cos(at), 2e-2);
    }
    // A cubic has no fourth derivative, so the order 4 gives exactly 0.
    EXPECT_EQ(vl::cSplineDX(s.breaks.data(), s.coefs.data(), s.n, 4, 1.0f), 0.0f);
    // At a break the offset into the piece is 0, so the stored coefficient must come back exactly
    // and no tolerance is needed.
    EXPECT_EQ(vl::cSplineVal(s.breaks.data(), s.coefs.data(), s.n, x[7]), s.coefs[4 * 7]);
    EXPECT_EQ(vl::cSplineDX(s.breaks.data(), s.coefs.data(), s.n, 1, x[7]), s.coefs[4 * 7 + 1]);
}

TEST(SmoothingSpline, TargetsFromInterpolationToStraightLine) {
    const std::vector<float> x = {0, 1, 2, 3, 4, 5, 6};
    const std::vector<float> bumpy = {1, 3, 2, 5, 4, 6, 5};

    // A negative target asks for interpolation, so the curve passes through the bumpy points.
    Spline interp = fit(x, bumpy, 1.0f, -1.0f);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(interp.coefs[4 * i], bumpy[i], 1e-4) << i;

    // Least-squares line through the data and the appended point (7, 4):
    // over x = 0..7 it is 2 + x / 2.
    Spline line = fit(x, bumpy, 1.0f, 1e6f);
    // Eight groups are read, the last for the appended point, whose y continues the final step: 2
    // * 5 - 6 = 4.
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(line.coefs[4 * i], 2.0f + 0.5f * i, 1e-4) << i;
        EXPECT_NEAR(line.coefs[4 * i + 2], 0.0f, 1e-5);
    }

    // Points already on a line stay on it at any target.
    std::vector<float> straight;
    for (float v : x) straight.push_back(2.0f - 0.5f * v);
    Spline on = fit(x, straight, 0.1f, 3.0f);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(on.coefs[4 * i], straight[i], 1e-5);
        EXPECT_NEAR(on.coefs[4 * i + 2], 0.0f, 1e-4);
        EXPECT_NEAR(on.coefs[4 * i + 3], 0.0f, 1e-4);
    }
}

TEST(SmoothingSpline, TooFewPointsGiveNothing) {
    const float x[2] = {0, 1}, y[2] = {0, 1};
    // Two points are refused with a null result; three are the fewest accepted here.
    EXPECT_EQ(vl::smSpline(x, y, 2, 1.0f, 0.0f), nullptr);
    const float x3[3] = {0, 1, 2}, y3[3] = {0, 2, 1};
    Spline s = fit({x3, x3 + 3}, {y3, y3 + 3}, 1.0f, -1.0f);
    // Three points give 4 * (3 + 1) coefficients.
    EXPECT_EQ(s.coefs.size(), 16u);
    EXPECT_NEAR(s.coefs[4 * 1], 2.0f, 1e-5);
}

}  // namespace
