// Binning of vectors and matrices: every mode on one small vector, partial
// last bins, and the matrix bins at the right and bottom edges, which take
// their missing points from the input's first columns and rows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engines/binning.h"

namespace vl {
namespace {

using V = std::vector<float>;

TEST(Binning1D, EachModeOnTwoBins) {
    // Bins {3, -5, 1, 4} and {-2, 6}.
    const V data = {3, -5, 1, 4, -2, 6};
    struct Case {
        int mode;
        float first, second;
    } cases[] = {
        {BIN_SUM, 3, 4},
        {BIN_AVG, 0.75f, 2},
        {BIN_RMS, float(std::sqrt(51.0 / 4)), float(std::sqrt(20.0))},
        {BIN_MIN, -5, -2},
        {BIN_MAX, 4, 6},
        {BIN_MINABS, 1, 2},
        {BIN_MAXABS, 5, 6},
        {BIN_AMIN, 1, -2},
        {BIN_AMAX, -5, 6},
        {BIN_MEDIAN, 1, -2},
        {BIN_STDDEV, float(std::sqrt(48.75 / 3)), float(std::sqrt(32.0))},
        {BIN_VARIANCE, 48.75f / 4, 16},
        {BIN_RANGE, 9, 8},
        {BIN_FIRST, 3, -2},
        {BIN_LAST, 4, 6},
        {99, 3, -2},  // an unknown mode keeps each bin's first point
    };
    for (const Case &c : cases) {
        V v = data;
        EXPECT_EQ(binningFunc1D(v.data(), 6, 4, c.mode), 0);
        EXPECT_NEAR(v[0], c.first, 1e-5) << c.mode;
        EXPECT_NEAR(v[1], c.second, 1e-5) << c.mode;
        EXPECT_EQ(V(v.begin() + 2, v.end()), V(data.begin() + 2, data.end())) << c.mode;
    }
}

TEST(Binning1D, PartialBinsAndNoBinning) {
    V v = {1, 2, 3, 4, 5, 6, 7};
    binningFunc1D(v.data(), 7, 3, BIN_AVG);
    EXPECT_EQ(V(v.begin(), v.begin() + 3), (V{2, 5, 7}));
    V w = {1, 2, 3, 4, 5};
    binningFunc1D(w.data(), 5, 2, BIN_LAST);
    EXPECT_EQ(V(w.begin(), w.begin() + 3), (V{2, 4, 5}));
    V one = {1, 2, 3};
    binningFunc1D(one.data(), 3, 1, BIN_SUM);
    EXPECT_EQ(one, (V{1, 2, 3}));
    binningFunc1D(one.data(), 3, 3, BIN_SUM);
    EXPECT_EQ(one[0], 6);
}

TEST(Binning2D, SumsOfBlocks) {
    V m(16);
    for (int k = 0; k < 16; k++) m[k] = float(k);
    V work(4);
    int nbx = 0, nby = 0;
    EXPECT_EQ(binningFunc2D(m.data(), 4, 4, 2, 2, BIN_SUM, &nbx, &nby, work.data()), 4);
    EXPECT_EQ(nbx, 2);
    EXPECT_EQ(nby, 2);
    EXPECT_EQ(V(m.begin(), m.begin() + 4), (V{0 + 1 + 4 + 5, 2 + 3 + 6 + 7, 8 + 9 + 12 + 13, 10 + 11 + 14 + 15}));
}

TEST(Binning2D, EdgeBinsWrapToTheInput) {
    // 3 x 3 matrix, 2 x 2 bins: the right column's bins take column 0 and
    // the bottom row's bins take row 0, always as they were in the input,
    // even though the first results are already written over them.
    const V input = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    V m = input;
    V work(4);
    int nbx = 0, nby = 0;
    EXPECT_EQ(binningFunc2D(m.data(), 3, 3, 2, 2, BIN_SUM, &nbx, &nby, work.data()), 4);
    EXPECT_EQ(nbx, 2);
    EXPECT_EQ(nby, 2);
    const float want[] = {1 + 2 + 4 + 5, 3 + 1 + 6 + 4, 7 + 8 + 1 + 2, 9 + 7 + 3 + 1};
    EXPECT_EQ(V(m.begin(), m.begin() + 4), V(std::begin(want), std::end(want)));

    // One row binned by 2 x 3 bins: the bin height is cut to the one row.
    V row = {1, 2, 3};
    EXPECT_EQ(binningFunc2D(row.data(), 3, 1, 2, 3, BIN_SUM, &nbx, &nby, work.data()), 2);
    EXPECT_EQ(nby, 1);
    EXPECT_EQ(V(row.begin(), row.begin() + 2), (V{3, 3 + 1}));
}

TEST(Binning2D, RefusalsLeaveTheMatrix) {
    V m = {1, 2, 3, 4};
    V work(4);
    int nbx = -7, nby = -7;
    EXPECT_EQ(binningFunc2D(m.data(), 2, 2, 2, 2, 16, &nbx, &nby, work.data()), -1);
    EXPECT_EQ(binningFunc2D(m.data(), 0, 2, 2, 2, BIN_SUM, &nbx, &nby, work.data()), 0);
    EXPECT_EQ(m, (V{1, 2, 3, 4}));
    EXPECT_EQ(nbx, -7);
}

}  // namespace
}  // namespace vl
