// Peak detection: the extremum rule with its ties, the candidate margins, the
// thresholds, the chi-square noise test with its local adjustment, the mask
// clusters and the growth of the peak list.
#include <gtest/gtest.h>

#include <cmath>

#include "pkfixture.h"

namespace {

using namespace vl;
using pktest::Axis;
using pktest::Settings;
using pktest::Spectrum;

int detect(Spectrum &sp, PeakSettings &s) {
    PkRegion region = sp.region();
    s.peakDimCount = sp.dims();
    char message[PK_MESSAGE_SIZE] = "";
    switch (sp.dims()) {
    case 1: return pkFindROI1D(&region, &s, message);
    case 2: return pkFindROI2D(&region, &s, message);
    case 3: return pkFindROI3D(&region, &s, message);
    default: return pkFindROI4D(&region, &s, message);
    }
}

std::vector<std::vector<int>> gridPoints(const Settings &st, int n) {
    std::vector<std::vector<int>> points;
    for (int p = 0; p < st.s.peakCount; ++p)
        points.emplace_back(pkPeaks(&st.s)[p].gridIndex, pkPeaks(&st.s)[p].gridIndex + n);
    return points;
}

TEST(PkDetect, ExtremumRuleAndCandidateMargins1D) {
    struct Case {
        const char *what;
        std::vector<float> data;
        int dx, idx;
        std::vector<std::vector<int>> peaks;  // 0-based grid points
    };
    const Case cases[] = {
        {"a plateau of three gives the last point", {0, 1, 5, 5, 5, 1, 0, 0}, 1, 1, {{4}}},
        {"5 points, dx 2: only the third is a candidate", {1, 2, 9, 2, 1}, 2, 1, {{2}}},
        {"5 points, dx 2: a larger value in the window", {1, 9, 2, 1, 1}, 2, 1, {}},
        {"5 points, idx 2 sets the margin", {1, 9, 2, 1, 1}, 1, 2, {}},
        {"two peaks", {0, 3, 0, 0, 7, 1, 0}, 1, 1, {{1}, {4}}},
        // Negative half widths: no window, every point above 0 is a peak,
        // and the candidates stay on the grid.
        {"negative half widths", {5, 1, 2, 1, 7}, -1, -1, {{0}, {1}, {2}, {3}, {4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Spectrum sp({Axis{static_cast<int>(c.data.size())}});
        sp.data() = c.data;
        Settings st;
        st.s.extremumHalfWidth[0] = c.dx;
        st.s.estimateHalfWidth[0] = c.idx;
        st.s.noiseProbability = 0.0f;
        ASSERT_EQ(detect(sp, st.s), 0);
        EXPECT_EQ(gridPoints(st, 1), c.peaks);
    }
}

TEST(PkDetect, EqualNeighboursIn2D) {
    struct Case {
        const char *what;
        std::vector<std::vector<int>> maxima;  // 1-based points of value 10
        std::vector<std::vector<int>> peaks;   // 0-based grid points found
    };
    const Case cases[] = {
        {"each larger on a different axis: neither", {{4, 5}, {5, 4}}, {}},
        {"larger on X only: the second", {{4, 4}, {5, 4}}, {{4, 3}}},
        {"larger on both: the second", {{4, 4}, {5, 5}}, {{4, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Spectrum sp({Axis{9}, Axis{9}});
        sp.add([](const double *) { return 1.0; });
        for (const auto &m : c.maxima) sp.at(m) = 10.0f;
        Settings st;
        st.s.noiseProbability = 0.0f;
        ASSERT_EQ(detect(sp, st.s), 0);
        EXPECT_EQ(gridPoints(st, 2), c.peaks);
    }
}

TEST(PkDetect, NegativePeaksNeedTheMinusThreshold) {
    Spectrum sp({Axis{16}});
    sp.add([](const double *p) { return -50.0 * pktest::gauss(p[0], 8.0, 3.0); });
    sp.at({12}) = 20.0f;
    Settings st;
    ASSERT_EQ(detect(sp, st.s), 0);
    ASSERT_EQ(st.s.peakCount, 1);
    EXPECT_EQ(st.peak(0).gridIndex[0], 11);

    Settings withMinus;
    withMinus.s.minusThreshold = -5.0f;
    ASSERT_EQ(detect(sp, withMinus.s), 0);
    ASSERT_EQ(withMinus.s.peakCount, 2);
    EXPECT_EQ(withMinus.peak(0).gridIndex[0], 7);
    EXPECT_NEAR(withMinus.peak(0).height, -50.0f, 1e-3);
    EXPECT_NEAR(withMinus.peak(0).position[0], 8.0f, 1e-4);
}

// In 2D the noise probability is Q(1, x) = exp(-x), x = sum(w u^2) / 9 / 2
// over the 3 by 3 window.
TEST(PkDetect, ChiSquareTestClassifiesAndRejects) {
    Spectrum sp({Axis{16}, Axis{16}});
    // A clear peak and a weak one.
    sp.add([](const double *p) {
        return 100.0 * pktest::gauss(p[0], 5, 2) * pktest::gauss(p[1], 5, 2) +
               3.0 * pktest::gauss(p[0], 11, 2) * pktest::gauss(p[1], 11, 2);
    });
    auto windowSum = [&](int x, int y) {
        double sum = 0;
        for (int j = y - 1; j <= y + 1; ++j)
            for (int i = x - 1; i <= x + 1; ++i) sum += double(sp.at({i, j})) * sp.at({i, j});
        return sum;
    };
    const double sigma = 1.5;
    const double pWeak = std::exp(-windowSum(11, 11) / (sigma * sigma) / 9 / 2);
    ASSERT_GT(pWeak, 0.001);

    Settings st;
    st.s.noiseScale = static_cast<float>(sigma);
    ASSERT_EQ(detect(sp, st.s), 0);
    ASSERT_EQ(st.s.peakCount, 2);
    EXPECT_EQ(st.peak(0).type, PK_TYPE_PEAK);
    EXPECT_LT(st.peak(0).pChi2, 1e-6);
    EXPECT_EQ(st.peak(1).type, PK_TYPE_NOISE);
    EXPECT_NEAR(st.peak(1).pChi2, pWeak, 1e-5);

    Settings off;
    off.s.noiseScale = static_cast<float>(sigma);
    off.s.noiseProbability = 0.0f;
    ASSERT_EQ(detect(sp, off.s), 0);
    ASSERT_EQ(off.s.peakCount, 2);
    EXPECT_EQ(off.peak(1).type, PK_TYPE_PEAK);

    // Rejected candidates take no peak number.
    Spectrum more({Axis{16}, Axis{16}});
    more.data() = sp.data();
    more.add([](const double *p) { return 100.0 * pktest::gauss(p[0], 12, 2) * pktest::gauss(p[1], 14, 2); });
    Settings rejecting;
    rejecting.s.noiseScale = static_cast<float>(sigma);
    rejecting.s.rejectFlag = 1;
    ASSERT_EQ(detect(more, rejecting.s), 0);
    ASSERT_EQ(rejecting.s.peakCount, 2);
    EXPECT_EQ(rejecting.peak(0).index, 1);
    EXPECT_EQ(rejecting.peak(1).index, 2);
    EXPECT_EQ(rejecting.peak(1).gridIndex[1], 13);
}

TEST(PkDetect, LocalAdjustmentOfTwoAxesIsRooted) {
    // Checkerboard noise of magnitude 1 everywhere: every line has the same
    // noise level r, so the adjustment is r / sigma at every position.
    Spectrum sp({Axis{32}, Axis{32}});
    sp.add([](const double *p) { return (int(p[0] + p[1]) % 2 ? -1.0 : 1.0); });
    sp.add([](const double *p) { return 4.0 * pktest::gauss(p[0], 16, 2) * pktest::gauss(p[1], 16, 2); });
    const float sigma = 0.5f;
    auto probability = [&](std::vector<int> axes) {
        Settings st;
        st.s.plusThreshold = 2.5f;
        st.s.noiseScale = sigma;
        for (int k : axes) st.s.lineAdjust[k] = 1;
        EXPECT_EQ(detect(sp, st.s), 0);
        EXPECT_EQ(st.s.peakCount, 1);
        return st.s.peakCount ? double(st.peak(0).pChi2) : 0.0;
    };
    const double plain = probability({});
    const double xOnly = probability({0});
    const double both = probability({0, 1});
    // exp(-x) with x scaled by 1 / A^2 for one axis; two rooted axes give
    // sqrt(A) * sqrt(A) = A again, two unrooted ones would give A^2.
    const double a2 = std::log(plain) / std::log(xOnly);
    EXPECT_GT(a2, 2.0);
    EXPECT_NEAR(both, xOnly, 1e-6);
}

TEST(PkDetect, GaussianPeaksIn3DAnd4DAreFoundAtTheirCentres) {
    struct Peak {
        double centre[4], height;
    };
    const Peak peaks[] = {
        {{6.0, 7.0, 5.0, 6.0}, 800.0}, {{14.4, 9.6, 11.2, 8.8}, 500.0}, {{10.0, 15.0, 8.0, 12.3}, -300.0}};
    for (int n = 3; n <= 4; ++n) {
        SCOPED_TRACE(std::to_string(n) + "D");
        Spectrum sp(std::vector<Axis>(n, Axis{20, 2000.0f, 500.0f, 100.0f, "H1"}));
        sp.add([&](const double *p) {
            double sum = 0;
            for (const Peak &pk : peaks) {
                double v = pk.height;
                for (int k = 0; k < n; ++k) v *= pktest::gauss(p[k], pk.centre[k], 3.0);
                sum += v;
            }
            return sum;
        });
        Settings st;
        st.s.minusThreshold = -50.0f;
        st.s.plusThreshold = 50.0f;
        ASSERT_EQ(detect(sp, st.s), 0);
        ASSERT_EQ(st.s.peakCount, 3);
        for (int i = 0; i < 3; ++i) {
            // Found in storage order, the last axis slowest.
            const Peak &expected = peaks[n == 3 ? (i == 0 ? 0 : 3 - i) : i];
            for (int k = 0; k < n; ++k) EXPECT_NEAR(st.peak(i).position[k], expected.centre[k], 0.1) << i << "," << k;
            // Off the grid a parabola through a Gaussian's top falls a little short.
            EXPECT_NEAR(st.peak(i).height, expected.height, 0.1 * std::fabs(expected.height)) << i;
            EXPECT_EQ(st.peak(i).type, PK_TYPE_PEAK);
        }
        // Far apart: three clusters of one.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(st.peak(i).clusterId, i + 1);
    }
}

TEST(PkDetect, MaskClustersByConnectedRegionsAndLeavesTheLabels) {
    // Two peaks joined above the threshold, one apart.
    Spectrum sp({Axis{40}});
    sp.add([](const double *p) {
        return 100 * pktest::gauss(p[0], 8, 4) + 80 * pktest::gauss(p[0], 13, 4) + 60 * pktest::gauss(p[0], 30, 4);
    });
    Settings st;
    st.s.plusThreshold = 10.0f;
    st.s.maskFlag = 1;
    ASSERT_EQ(detect(sp, st.s), 0);
    ASSERT_EQ(st.s.peakCount, 3);
    EXPECT_EQ(st.peak(0).clusterId, 1);
    EXPECT_EQ(st.peak(1).clusterId, 1);
    EXPECT_EQ(st.peak(2).clusterId, 2);
    // The data are now the labels: 0 outside, 1 and 2 inside.
    EXPECT_EQ(sp.at({1}), 0.0f);
    EXPECT_EQ(sp.at({10}), 1.0f);
    EXPECT_EQ(sp.at({30}), 2.0f);
}

TEST(PkDetect, PeakListGrowsBy512AndIsReused) {
    Settings st;
    char message[PK_MESSAGE_SIZE] = "";
    ASSERT_NE(getROIPeak(&st.s, message), nullptr);
    EXPECT_EQ(pkList(&st.s)->capacity, 512);
    for (int i = 1; i < 513; ++i) getROIPeak(&st.s, message);
    EXPECT_EQ(pkList(&st.s)->capacity, 1024);
    EXPECT_EQ(st.s.peakCount, 513);
    EXPECT_EQ(st.peak(512).index, 513);
    PeakRecord *kept = pkPeaks(&st.s);
    initPkInfo(&st.s, 1);
    EXPECT_EQ(st.s.peakCount, 0);
    PeakRecord *again = getROIPeak(&st.s, message);
    EXPECT_EQ(again, kept);
    EXPECT_EQ(again->index, 1);
    EXPECT_EQ(again->type, PK_TYPE_PEAK);
    EXPECT_EQ(again->height, 0.0f);
}

}  // namespace
