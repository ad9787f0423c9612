// Median baseline: hand-worked windows of three points, the end windows, the
// constant vector with and without window means, and the widths that leave a
// vector alone or are refused.
#include "engines/subtmed.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<float> corrected(std::vector<float> v, int medWidth, int smoWidth, int avg) {
    const int n = static_cast<int>(v.size());
    const size_t length = n + 4 * medWidth + 4 * smoWidth;
    std::vector<float> w1(length), w2(length), w3(length);
    EXPECT_EQ(vl::subtMed(v.data(), n, medWidth, smoWidth, w1.data(), w2.data(), w3.data(), avg), 0);
    return v;
}

// Windows of three: the baseline at a point is its window's middle point
// when that is a strict extremum, else 0; the end points use the first and
// last full windows.
TEST(SubtMed, ThreePointWindowsByHand) {
    EXPECT_EQ(corrected({0, 5, 0, 0, -3, 0}, 1, 0, 0), (std::vector<float>{-5, 0, 0, 0, 0, 3}));
    // Smoothing the baseline {5, 5, 0, 0, -3, -3} over +-1 point, the
    // windows shrinking at the ends.
    const std::vector<float> smooth = {5, 10.0f / 3, 5.0f / 3, -1, -2, -3};
    const std::vector<float> v = {0, 5, 0, 0, -3, 0};
    const auto out = corrected(v, 1, 1, 0);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[i], v[i] - smooth[i]) << i;
}

TEST(SubtMed, ConstantVector) {
    const std::vector<float> c(40, 2.5f);
    EXPECT_EQ(corrected(c, 3, 2, 0), c) << "no extrema, no baseline";
    for (float x : corrected(c, 3, 2, 1)) EXPECT_FLOAT_EQ(x, 0.0f) << "the window mean is the baseline";
}

// The median of the extrema follows a baseline under noise that swings to
// both sides of it, and ignores a peak that brings few extrema.
TEST(SubtMed, FollowsTheBaselineUnderAlternatingNoise) {
    const int n = 200;
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = 10.0f + 0.02f * i + ((i % 2) ? 0.3f : -0.3f) * (1 + (i % 3)) / 2;
    for (int i = 98; i <= 102; ++i) v[i] += 40.0f - 8.0f * std::abs(i - 100);
    const auto out = corrected(v, 12, 0, 0);
    for (int i = 0; i < n; ++i) {
        if (i < 96 || i > 104) {
            EXPECT_LT(std::abs(out[i]), 1.0f) << i;
        }
    }
    EXPECT_GT(out[100], 35.0f);
}

TEST(SubtMed, ShortVectorsAndBadWidths) {
    const std::vector<float> v = {1, 4, 2, 8, 5};
    EXPECT_EQ(corrected(v, 3, 0, 0), v) << "shorter than the median window";
    EXPECT_EQ(corrected(v, 1, 3, 0), v) << "shorter than the smoothing window";
    std::vector<float> w(64), copy = v;
    EXPECT_EQ(vl::subtMed(copy.data(), 5, -1, 0, w.data(), w.data(), w.data(), 0), 1);
    EXPECT_EQ(vl::subtMed(copy.data(), 5, 1, -2, w.data(), w.data(), w.data(), 0), 1);
    EXPECT_EQ(copy, v);
}

}  // namespace
