// Polynomial, cosine and linear baselines and the baseline-point detectors:
// exact recovery of polynomial and piecewise-linear baselines, the fit and
// subtract masks point by point, and the detectors on vectors whose
// baseline points are known.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "engines/basemask.h"
#include "engines/poly.h"
#include "engines/polyfit.h"

namespace {

TEST(PolyFit, RecoversPolynomialsAndLowersTheDegree) {
    std::vector<float> x(20), y(20);
    for (int i = 0; i < 20; ++i) {
        x[i] = 0.5f * i;
        y[i] = 2.0f - 0.7f * x[i] + 0.05f * x[i] * x[i] * x[i];
    }
    float coef[6] = {};
    ASSERT_EQ(vl::polyFit(x.data(), y.data(), 20, 3, coef), 0);
    EXPECT_NEAR(coef[0], 2.0, 1e-3);
    EXPECT_NEAR(coef[1], -0.7, 1e-3);
    EXPECT_NEAR(coef[2], 0.0, 1e-3);
    EXPECT_NEAR(coef[3], 0.05, 1e-4);

    float one[3] = {9, 9, 9};
    ASSERT_EQ(vl::polyFit(x.data(), y.data(), 1, 2, one), 0);  // one point: a constant
    EXPECT_NEAR(one[0], y[0], 1e-5);
    EXPECT_EQ(one[1], 9.0f) << "only the lowered degree's coefficients are written";
    EXPECT_EQ(vl::polyFit(x.data(), y.data(), 0, 2, one), 1);
    EXPECT_EQ(vl::polyFit(x.data(), y.data(), 5, -1, one), 1);

    std::vector<float> out(20, 1.0f);
    vl::polyEval(x.data(), out.data(), 20, 3, coef);
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(out[i], y[i], 1e-3) << i;
    const float c0 = 4.5f;
    vl::polyEval(x.data(), out.data(), 20, 0, &c0);
    for (float o : out) EXPECT_EQ(o, 4.5f);
    vl::polyEval(x.data(), out.data(), 20, -1, &c0);
    for (float o : out) EXPECT_EQ(o, 0.0f);
    vl::polyFitFree();
}

TEST(PolyFit, CosineSeriesWithItsPhase) {
    std::vector<float> x(40), y(40), shifted(40);
    const double p0 = 30.0 * M_PI / 180.0;
    for (int i = 0; i < 40; ++i) {
        x[i] = static_cast<float>(i * 2 * M_PI / 40);
        y[i] = static_cast<float>(1.5 + 0.8 * std::cos(x[i]) - 0.3 * std::cos(2 * x[i]));
        shifted[i] = static_cast<float>(1.5 * std::cos(p0) + 0.8 * std::cos(x[i] + p0) - 0.3 * std::cos(2 * x[i] + p0));
    }
    float coef[3];
    ASSERT_EQ(vl::cosFit(x.data(), y.data(), 40, 2, coef, 0.0f), 0);
    EXPECT_NEAR(coef[0], 1.5, 1e-4);
    EXPECT_NEAR(coef[1], 0.8, 1e-4);
    EXPECT_NEAR(coef[2], -0.3, 1e-4);
    ASSERT_EQ(vl::cosFit(x.data(), shifted.data(), 40, 2, coef, 30.0f), 0);
    EXPECT_NEAR(coef[0], 1.5, 1e-4);
    EXPECT_NEAR(coef[1], 0.8, 1e-4);
    EXPECT_NEAR(coef[2], -0.3, 1e-4);
    vl::polyFitFree();
}

TEST(LinBase, SubtractsTheLinesBetweenNodes) {
    // A baseline bending at point 11 (1-based) under a peak away from the nodes.
    const int n = 21;
    std::vector<float> base(n), v(n), work(n);
    for (int i = 0; i < n; ++i) {
        base[i] = i < 10 ? 2.0f + 0.5f * i : 7.0f - 0.25f * (i - 10);
        v[i] = base[i] + (i == 15 ? 10.0f : 0.0f);
    }
    const int nodes[] = {1, 11, 11, 21};  // a repeated node adds nothing
    vl::linBase(v.data(), n, nodes, 4, 0, work.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(v[i], i == 15 ? 10.0f : 0.0f, 1e-5) << i;

    // With a width, levels are window means; a symmetric window on a line
    // is the line's value, a window cut by the end is not.
    std::vector<float> line(n);
    for (int i = 0; i < n; ++i) line[i] = 1.0f + 0.5f * i;
    const int two[] = {4, 18};
    vl::linBase(line.data(), n, two, 2, 2, work.data());
    for (int i = 3; i <= 17; ++i) EXPECT_NEAR(line[i], 0.0f, 1e-5) << i;
    EXPECT_EQ(line[0], 1.0f) << "points before the first node stay";
    EXPECT_EQ(line[20], 11.0f) << "points after the last node stay";

    std::vector<float> same = base;
    const int single[] = {5};
    vl::linBase(same.data(), n, single, 1, 0, work.data());
    EXPECT_EQ(same, base) << "one node corrects nothing";
}

// Masks of a 12-point vector, 1-based regions and nodes.
TEST(PolyMask, MarksRegionsNodesAndEnds) {
    struct Case {
        const char *name;
        int fitX1, fitXN, subX1, subXN, first, last, avg, width, count;
        std::vector<int> nodes;
        std::vector<int> fit, sub;
    };
    const std::vector<int> allSub(12, 1);
    const Case cases[] = {
        {"evenly spaced", 1, 12, 1, 12, 0, 0, 0, 1, 2, {}, {0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0}, allSub},
        {"listed, clamped",
         1,
         12,
         3,
         5,
         0,
         0,
         0,
         0,
         0,
         {-3, 6, 40},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
         {0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"first and last", 1, 12, 1, 12, 1, 1, 0, 2, 0, {}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1}, allSub},
        {"averaged nodes carry the width",
         1,
         12,
         1,
         12,
         1,
         1,
         1,
         3,
         0,
         {6},
         {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3},
         allSub},
        {"averaged, width 0", 1, 12, 1, 12, 0, 0, 1, 0, 2, {}, std::vector<int>(12, 0), allSub},
        {"empty subtract region", 1, 12, 9, 4, 0, 0, 0, 0, 0, {}, std::vector<int>(12, 0), std::vector<int>(12, 0)},
    };
    for (const auto &c : cases) {
        vl::PolyInfo info;
        vl::polyNull(&info);
        info.order = 2;
        ASSERT_EQ(vl::polyInit(&info, 12), 0);
        ASSERT_EQ(vl::polyMask(&info, c.fitX1, c.fitXN, c.subX1, c.subXN, c.first, c.last, c.avg, c.width, c.count,
                               c.nodes.data(), static_cast<int>(c.nodes.size())),
                  0);
        EXPECT_EQ(std::vector<int>(info.fitMask.get(), info.fitMask.get() + 12), c.fit) << c.name;
        EXPECT_EQ(std::vector<int>(info.subMask.get(), info.subMask.get() + 12), c.sub) << c.name;
        vl::polyFree(&info);
    }
}

std::vector<float> cubicBase(int n) {
    std::vector<float> b(n);
    for (int i = 0; i < n; ++i) {
        const double x = double(i) / n;
        b[i] = static_cast<float>(30.0 - 20.0 * x + 15.0 * x * x - 8.0 * x * x * x);
    }
    return b;
}

TEST(PolySub, RemovesAPolynomialBaselineAtTheSubtractPoints) {
    const int n = 200;
    std::vector<float> v = cubicBase(n);
    std::vector<float> im(n, 0.0f);
    vl::PolyInfo info;
    vl::polyNull(&info);
    info.order = 3;
    ASSERT_EQ(vl::polyInit(&info, n), 0);
    vl::polyMask(&info, 1, n, 21, n, 0, 0, 0, 0, 9, nullptr, 0);
    ASSERT_EQ(vl::polySub(v.data(), im.data(), &info), 0);
    const auto base = cubicBase(n);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(v[i], base[i]) << "outside the subtract region";
    for (int i = 20; i < n; ++i) EXPECT_NEAR(v[i], 0.0f, 2e-3) << i;

    // A negative order shows the fit mask instead.
    vl::polyFree(&info);
    info.order = -1;
    ASSERT_EQ(vl::polyInit(&info, n), 0);
    vl::polyMask(&info, 1, n, 1, n, 1, 0, 1, 4, 0, nullptr, 0);
    ASSERT_EQ(vl::polySub2(v.data(), 1, &info), 0);
    EXPECT_EQ(v[0], 4.0f);
    EXPECT_EQ(v[1], 0.0f);
    vl::polyFree(&info);

    // No fit point: nothing changes, and that is no failure.
    info.order = 2;
    ASSERT_EQ(vl::polyInit(&info, n), 0);
    std::vector<float> same = base;
    vl::polyMask(&info, 1, n, 1, n, 0, 0, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(vl::polySub2(same.data(), 1, &info), 0);
    EXPECT_EQ(same, base);
    vl::polyFree(&info);
}

// A spectrum: a smooth baseline, three Gaussian peaks and a little noise.
struct Spectrum {
    std::vector<float> v, base;
    std::vector<bool> peak;  // within the peaks' reach
};

Spectrum spectrum(int n, double noise) {
    Spectrum s{cubicBase(n), cubicBase(n), std::vector<bool>(n, false)};
    std::mt19937 gen(7);
    std::normal_distribution<double> g(0.0, noise);
    const double centres[] = {0.2 * n, 0.5 * n, 0.77 * n}, heights[] = {500, 800, 300};
    for (int i = 0; i < n; ++i) {
        double p = 0;
        for (int k = 0; k < 3; ++k) p += heights[k] * std::exp(-0.5 * std::pow((i - centres[k]) / 3.0, 2));
        s.v[i] += static_cast<float>(p + g(gen));
        s.peak[i] = p > 1.0;
    }
    return s;
}

// Each detector marks baseline points only: none where a peak stands above
// the noise, and most of the rest.
TEST(BaseMask, DetectorsMarkTheBaselineAndNotThePeaks) {
    const int n = 512;
    Spectrum s = spectrum(n, 0.5);
    for (int i = 0; i < n; ++i) s.v[i] -= s.base[i];  // a flat baseline for the detectors
    std::vector<float> work(n);
    struct Detector {
        const char *name;
        std::function<void(int *)> run;
        float above;  // no point above this is marked: the histogram's bins are coarse
    };
    const Detector detectors[] = {
        {"histogram", [&](int *m) { vl::baseMask(s.v.data(), nullptr, 1, m, n, 1, 10.0f); }, 2 * 800.0f / 31},
        {"sorted values", [&](int *m) { vl::baseMask0(s.v.data(), work.data(), m, n, 0.33f); }, 5.0f},
        {"quiet blocks", [&](int *m) { vl::baseMask2(s.v.data(), work.data(), m, n, 8, 0, -3.0f, 0.33f); }, 5.0f},
        {"quiet blocks, given noise", [&](int *m) { vl::baseMask2(s.v.data(), work.data(), m, n, 8, 0, 1.5f, 0.33f); },
         5.0f},
    };
    for (const auto &d : detectors) {
        std::vector<int> mask(n, 0);
        d.run(mask.data());
        int marked = 0, base = 0;
        for (int i = 0; i < n; ++i) {
            if (std::fabs(s.v[i]) > d.above) {
                EXPECT_EQ(mask[i], 0) << d.name << " marks peak point " << i;
            }
            if (!s.peak[i]) {
                ++base;
                marked += mask[i] != 0;
            }
        }
        EXPECT_GT(marked, base / 4) << d.name;
    }
    // With averaging, a quiet block is marked at its centre with its half-width.
    std::vector<int> mask(n, 0);
    vl::baseMask2(s.v.data(), work.data(), mask.data(), n, 8, 1, 1.5f, 0.33f);
    EXPECT_EQ(mask[3], 3);
    EXPECT_EQ(mask[0], 0);
}

TEST(BaseMask, HistogramBandOfEqualValues) {
    std::vector<float> v(10, 2.5f), hist(32);
    float lo, hi;
    vl::maxVar(v.data(), 10, hist.data(), 32, &lo, &hi, 2.5f, 2.5f);
    EXPECT_EQ(hist[0], 10.0f);
    EXPECT_EQ(lo, 2.5f);
    EXPECT_GE(hi, 2.5f);
    EXPECT_LT(hi, 2.5f + 1.0f);
}

TEST(SpecNoise, EstimatesTheStandardDeviation) {
    const int n = 8192;
    std::vector<float> v(n), work(n);
    std::mt19937 gen(3);
    std::normal_distribution<float> g(5.0f, 2.0f);
    for (float &x : v) x = g(gen);
    float noise = 0;
    const float selected = vl::getSpecNoise(v.data(), work.data(), n, 64, &noise, 0.33f);
    EXPECT_NEAR(noise, 2.0f, 0.1f);
    // The quantile that holds a third of a normal distribution (0.4307),
    // found in steps of 0.01.
    EXPECT_NEAR(selected / noise, 0.42, 1e-5);
    vl::getSpecNoise(v.data(), work.data(), n, 64, &noise, 0.0f);
    EXPECT_EQ(noise, 0.0f);
}

// The whole engine on a spectrum: masks from the quiet blocks, averaged
// nodes, the cubic fitted under the peaks and subtracted.
TEST(PolySub, AutomaticBaselineUnderPeaks) {
    const int n = 512;
    const Spectrum s = spectrum(n, 0.5);
    std::vector<float> v = s.v, im(n, 0.0f);
    vl::PolyInfo info;
    vl::polyNull(&info);
    info.order = 3;
    info.avgFlag = 1;
    ASSERT_EQ(vl::polyInit(&info, n), 0);
    vl::polyMask(&info, 1, n, 1, n, 0, 0, 1, 1, 0, nullptr, 0);
    vl::baseMask2(v.data(), info.yFit.get(), info.fitMask.get(), n, 8, 1, -1.5f, 0.33f);
    ASSERT_EQ(vl::polySub(v.data(), im.data(), &info), 0);
    EXPECT_GT(info.fitCount, n / 16);
    double worst = 0;
    int at = 0;
    for (int i = 0; i < n; ++i) {
        const double d = std::fabs(v[i] - (s.v[i] - s.base[i]));
        if (d > worst) {
            worst = d;
            at = i;
        }
    }
    EXPECT_LT(worst, 0.3) << at;
    vl::polyFree(&info);
}

}  // namespace
