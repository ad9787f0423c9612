// Vector shifts and line pixels against hand-worked values.
#include <gtest/gtest.h>

#include <vector>

#include "roi/pixops.h"

namespace {

using namespace vl;

TEST(RsVec, ShiftsByInterpolationAndExtendsTheUncoveredEnd) {
    struct Case {
        float shift;
        std::vector<float> expected;
    };
    // A positive shift moves the samples toward higher indexes. With 0.5, element 1 becomes
    // halfway between 1 and 2, which is 1.5, and element 0 continues the slope to 1 - 0.5 = 0.5
    // instead of repeating 1.
    const Case cases[] = {
        {0.0f, {1, 2, 3, 4}},
        {0.5f, {0.5f, 1.5f, 2.5f, 3.5f}},
        {-0.5f, {1.5f, 2.5f, 3.5f, 4.5f}},
        {-0.25f, {1.25f, 2.25f, 3.25f, 4.25f}},
    };
    for (const Case &c : cases) {
        std::vector<float> v = {1, 2, 3, 4}, work(4);
        rsVec(v.data(), work.data(), 4, c.shift);
        EXPECT_EQ(v, c.expected) << c.shift;
    }
    // A single sample has no neighbour to give a slope, so it must keep its value.
    std::vector<float> one = {7}, work(1);
    rsVec(one.data(), work.data(), 1, 0.5f);
    EXPECT_EQ(one[0], 7.0f);
}

TEST(GenLinePixels, BresenhamLineWithoutRepeats) {
    // The box corners are inclusive, so 0..3 by 0..1 needs 4 * 2 mask cells.
    std::vector<unsigned char> mask(4 * 2, 0);
    std::vector<LinePixel> points(8);
    const int n = genLinePixels(0, 0, 3, 1, 0, 0, 3, 1, nullptr, nullptr, 1, mask.data(), points.data());
    ASSERT_EQ(n, 4);
    const int expected[4][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].x, expected[i][0]);
        EXPECT_EQ(points[i].y, expected[i][1]);
    }
    // The mask still marks the four pixels of the first call, so the same line adds none.
    EXPECT_EQ(genLinePixels(0, 0, 3, 1, 0, 0, 3, 1, nullptr, nullptr, 1, mask.data(), points.data()), 0);

    // A two-pixel brush widens a vertical line; ends outside the box are held in it.
    std::vector<unsigned char> box(3 * 3, 0);
    std::vector<LinePixel> pts(9);
    const int bx[] = {0, 1}, by[] = {0, 0};
    // Rows -5 to 9 are held to 0..2, and the brush covers columns 1 and 2: 3 * 2 = 6.
    EXPECT_EQ(genLinePixels(0, 0, 2, 2, 1, -5, 1, 9, bx, by, 2, box.data(), pts.data()), 6);
}

}  // namespace
