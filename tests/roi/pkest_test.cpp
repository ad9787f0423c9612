// Peak estimation against closed forms: a three-point window is a parabola
// through three samples, a sum of parabolas is fitted exactly in any number
// of dimensions, and the special cases of the fit (tolerance, ratio limit,
// no window) behave as the picker documents them.
#include <gtest/gtest.h>

#include <cmath>

#include "pkfixture.h"

namespace {

using namespace vl;
using pktest::Axis;
using pktest::Settings;
using pktest::Spectrum;

int roundHalf(double t) { return static_cast<int>(t + 0.5); }

// The parabola through (-1, vm), (0, v0), (1, vp): a o^2 + b o + c.
struct Parabola {
    double a, b, c;
    Parabola(double vm, double v0, double vp) : a((vp + vm - 2 * v0) / 2), b((vp - vm) / 2), c(v0) {}
    double shift() const { return -b / (2 * a); }
    double vertex() const { return c - b * b / (4 * a); }
    double width() const { return std::sqrt(b * b - 4 * a * (c - vertex() / 2)) / std::fabs(a); }
    double halfBase() const { return std::sqrt(b * b - 4 * a * c) / (2 * std::fabs(a)); }
};

TEST(PkEstimate, OneDimensionalPeaksMatchTheParabolaThroughThreeSamples) {
    struct Case {
        const char *shape;
        double centre, fwhm, height, sigma;
    };
    // The last peak sits on a grid point: no shift and no position error.
    const Case cases[] = {
        {"gauss", 40.3, 6.0, 1000.0, 1.0}, {"lorentz", 70.75, 4.0, 500.0, 2.0}, {"gauss", 90.0, 5.0, 200.0, 0.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " at " + std::to_string(c.centre));
        Spectrum sp({Axis{128}});
        sp.add([&](const double *p) {
            return c.height * (c.shape[0] == 'g' ? pktest::gauss(p[0], c.centre, c.fwhm)
                                                 : pktest::lorentz(p[0], c.centre, c.fwhm));
        });
        Settings st;
        st.s.noiseScale = static_cast<float>(c.sigma);
        st.s.peakDimCount = 1;
        PkRegion region = sp.region();
        char message[PK_MESSAGE_SIZE] = "";
        ASSERT_EQ(pkFindROI1D(&region, &st.s, message), 0) << message;
        ASSERT_EQ(st.s.peakCount, 1);
        const PeakRecord &pk = st.peak(0);

        const int g = roundHalf(c.centre);  // 1-based grid maximum
        const Parabola fit(sp.at({g - 1}), sp.at({g}), sp.at({g + 1}));
        EXPECT_EQ(pk.gridIndex[0], g - 1);
        EXPECT_NEAR(pk.position[0], g + fit.shift(), 1e-4);
        EXPECT_NEAR(pk.height, fit.vertex(), 1e-4 * c.height);
        EXPECT_NEAR(pk.width[0], fit.width(), 1e-3);
        EXPECT_NEAR(pk.halfBase[0], fit.halfBase(), 1e-3);
        // The inverse normal matrix of offsets -1, 0, 1 has 3/2, 1/2 and 1
        // on its diagonal (a, b, c), times sigma^2; no sizes in the header
        // give the zero-fill factor 2.
        const double s2 = c.sigma * c.sigma;
        const double va = 1.5 * s2, vb = 0.5 * s2, vc = 1.0 * s2;
        const double dPos =
            fit.b == 0 ? 0.0
                       : 2.0 * std::sqrt((vb / (fit.b * fit.b) + va / (fit.a * fit.a)) * fit.shift() * fit.shift());
        EXPECT_NEAR(pk.posError[0], dPos, 1e-3 * dPos + 1e-6);
        EXPECT_NEAR(pk.heightError, std::fabs(fit.vertex() / fit.c) * std::sqrt(vc), 1e-4);
        EXPECT_EQ(pk.type, PK_TYPE_PEAK);
    }
}

TEST(PkEstimate, OneDimensionalBoundsWidenToTheRunAboveThresholdAndHoldTheVolume) {
    // A Gaussian of 8 points at half height: its samples above 0.01 sum to
    // the area h * s * sqrt(2 pi) (the tails beyond hold under 1e-5 of it).
    const double h = 1000.0, centre = 60.0, fwhm = 8.0, plus = 0.01;
    const double sd = fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
    Spectrum sp({Axis{128}});
    sp.add([&](const double *p) { return h * pktest::gauss(p[0], centre, fwhm); });
    Settings st;
    st.s.plusThreshold = static_cast<float>(plus);
    PkRegion region = sp.region();
    char message[PK_MESSAGE_SIZE] = "";
    ASSERT_EQ(pkFindROI1D(&region, &st.s, message), 0);
    ASSERT_EQ(st.s.peakCount, 1);
    const PeakRecord &pk = st.peak(0);
    // The run ends where the Gaussian falls below the threshold.
    const double reach = sd * std::sqrt(2.0 * std::log(h / plus));
    EXPECT_EQ(pk.lower[0], static_cast<int>(std::ceil(centre - reach)));
    EXPECT_EQ(pk.upper[0], static_cast<int>(std::floor(centre + reach)));
    EXPECT_NEAR(pk.volume, h * sd * std::sqrt(2.0 * M_PI), 1e-4 * h * sd);
}

TEST(PkEstimate, SumOfParabolasIsFittedExactlyInTwoToFourDimensions) {
    const double h = 1000.0;
    const double centre[4] = {5.2, 4.8, 5.3, 4.9}, curve[4] = {1.0, 2.0, 0.5, 1.5};
    for (int n = 2; n <= 4; ++n) {
        SCOPED_TRACE(std::to_string(n) + "D");
        Spectrum sp(std::vector<Axis>(n, Axis{9}));
        auto surface = [&](const double *p) {
            double v = h;
            for (int k = 0; k < n; ++k) v -= curve[k] * (p[k] - centre[k]) * (p[k] - centre[k]);
            return v;
        };
        sp.add(surface);
        Settings st;
        PkRegion region = sp.region();
        char message[PK_MESSAGE_SIZE] = "";
        const int status = n == 2   ? pkFindROI2D(&region, &st.s, message)
                           : n == 3 ? pkFindROI3D(&region, &st.s, message)
                                    : pkFindROI4D(&region, &st.s, message);
        ASSERT_EQ(status, 0) << message;
        ASSERT_EQ(st.s.peakCount, 1);
        const PeakRecord &pk = st.peak(0);
        // The fit's constant is the value at the grid point 5, 5, ...
        double grid[4] = {5, 5, 5, 5};
        const double c = surface(grid);
        double volume = 0.0;
        sp.add([&](const double *p) {
            volume += surface(p);
            return 0.0;
        });
        for (int k = 0; k < n; ++k) {
            const double a = -curve[k], b = 2.0 * curve[k] * (centre[k] - 5.0);
            // Single-precision normal equations hold about four digits here.
            EXPECT_NEAR(pk.position[k], centre[k], 5e-4) << "axis " << k;
            const double width = std::sqrt(b * b - 4 * a * (c - h / 2)) / -a;
            EXPECT_NEAR(pk.width[k], width, 1e-3 * width) << "axis " << k;
            const double halfBase = std::sqrt(b * b - 4 * a * c) / (-2 * a);
            EXPECT_NEAR(pk.halfBase[k], halfBase, 1e-3 * halfBase) << "axis " << k;
            // Far beyond the region: stored as computed.
            EXPECT_EQ(pk.lower[k], 5 - roundHalf(halfBase));
            EXPECT_EQ(pk.upper[k], 5 + roundHalf(halfBase));
        }
        EXPECT_NEAR(pk.height, h, 1e-4 * h);
        EXPECT_NEAR(pk.volume, volume, 1e-4 * volume);
    }
}

// Three samples at offsets -1, 0, 1 in a region of 5 points, the extremum
// at the centre.
struct Window {
    float vm, v0, vp;
};

PeakRecord estimate1D(const Window &w, PeakSettings &s) {
    std::vector<float> data = {0.0f, w.vm, w.v0, w.vp, 0.0f};
    Spectrum sp({Axis{5}});
    sp.data() = data;
    PkRegion region = sp.region();
    PeakRecord pk{};
    pk.position[0] = 3.0f;
    pk.gridIndex[0] = 2;
    pk.height = w.v0;
    pk.index = 7;
    pkEstROI1D(sp.data().data(), &region, &s, &pk, 2);
    return pk;
}

TEST(PkEstimate, ToleranceAndHeightRatioLimits) {
    struct Case {
        const char *what;
        Window w;
        float tol;
        float position, height;
    };
    const Case cases[] = {
        // a = -1, b = 0.5: shift 0.25, exactly half the tolerance: refused.
        {"shift at half the tolerance", {8.5f, 10.0f, 9.5f}, 0.5f, 3.0f, 10.0625f},
        {"shift inside the tolerance", {8.5f, 10.0f, 9.5f}, 0.6f, 3.25f, 10.0625f},
        // a = -1, b = 2: vertex 11, ratio 1.1.
        {"ratio 1.1 scales", {7.0f, 10.0f, 11.0f}, 2.0f, 3.0f, 11.0f},
        // a = -1, b = sqrt(12): ratio 1.3, left alone.
        {"ratio 1.3 refused",
         {10.0f - 1.0f - std::sqrt(12.0f), 10.0f, 10.0f - 1.0f + std::sqrt(12.0f)},
         2.0f,
         3.0f,
         10.0f},
        // a = 1, b = 8: vertex -6, a negative ratio flips the height.
        {"negative ratio", {3.0f, 10.0f, 19.0f}, 2.0f, 3.0f, -6.0f},
        // b = 0: no shift and no position error.
        {"symmetric", {6.0f, 10.0f, 6.0f}, 2.0f, 3.0f, 10.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Settings st;
        st.s.tolerance[0] = c.tol;
        const PeakRecord pk = estimate1D(c.w, st.s);
        EXPECT_NEAR(pk.position[0], c.position, 1e-5);
        EXPECT_NEAR(pk.height, c.height, 1e-4);
        // The refused shift still enters the position error.
        EXPECT_EQ(pk.posError[0] == 0.0f, c.w.vm == c.w.vp);
    }
}

TEST(PkEstimate, OverAdjustedPeakNoticeOnlyFromVerboseTwo) {
    const float b = std::sqrt(12.0f);
    const Window ratio13{9.0f - b, 10.0f, 9.0f + b};
    for (int verbose : {1, 2}) {
        Settings st;
        st.s.verboseLevel = verbose;
        ::testing::internal::CaptureStderr();
        const PeakRecord pk = estimate1D(ratio13, st.s);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(pk.height, 10.0f);
        EXPECT_EQ(err, verbose == 2 ? "PkROI Notice: over-adjusted peak 7\n" : "");
    }
}

TEST(PkEstimate, PositionErrorIsCappedAtTwiceTheToleranceAndOne) {
    // A nearly flat top: a tiny curvature makes the shift's error huge.
    Settings st;
    const PeakRecord pk = estimate1D({9.999f, 10.0f, 9.9995f}, st.s);
    EXPECT_FLOAT_EQ(pk.posError[0], 5.0f);
}

TEST(PkEstimate, NoEstimationWindowKeepsTheGridPeak) {
    Settings st;
    st.s.estimateHalfWidth[0] = 0;
    st.s.plusThreshold = 5.0f;
    // The run above 5 reaches from point 2 to point 4 and widens the bounds.
    const PeakRecord pk = estimate1D({8.0f, 10.0f, 9.0f}, st.s);
    EXPECT_EQ(pk.position[0], 3.0f);
    EXPECT_EQ(pk.height, 10.0f);
    EXPECT_EQ(pk.width[0], 0.0f);
    EXPECT_EQ(pk.halfBase[0], 0.0f);
    EXPECT_EQ(pk.posError[0], 0.0f);
    EXPECT_EQ(pk.heightError, 0.0f);
    EXPECT_EQ(pk.lower[0], 2);
    EXPECT_EQ(pk.upper[0], 4);
    EXPECT_FLOAT_EQ(pk.volume, 27.0f);
}

TEST(PkEstimate, NegativeNeighboursCountAsZeroInTheFitButNotInTheVolume) {
    Settings st;
    st.s.plusThreshold = -100.0f;  // no run ends: the bounds stay those of the fit
    const PeakRecord pk = estimate1D({-4.0f, 10.0f, -2.0f}, st.s);
    // Clipped to 0, 10, 0: a = -10, b = 0, c = 10, half base 1.
    EXPECT_NEAR(pk.width[0], std::sqrt(2.0f), 1e-5);
    EXPECT_EQ(pk.lower[0], 2);
    EXPECT_EQ(pk.upper[0], 4);
    EXPECT_FLOAT_EQ(pk.volume, 4.0f);
}

TEST(PkEstimate, GaussianRefinementAveragesWithTheAmplitudeOfTheFittedGaussian) {
    Settings st;
    st.s.gaussFlag = 1;
    const Window w{6.0f, 10.0f, 6.0f};
    const PeakRecord pk = estimate1D(w, st.s);
    // a = -4, b = 0, c = 10: width sqrt(5) at half height, centred at 0.
    const double width = std::sqrt(5.0), kappa = -2.77258822 / (width * width);
    const double g1 = std::exp(kappa);
    const double amplitude = (w.v0 + 2 * w.vm * g1) / (1 + 2 * g1 * g1);
    EXPECT_NEAR(pk.height, (amplitude + 10.0) / 2.0, 1e-4);
}

}  // namespace
