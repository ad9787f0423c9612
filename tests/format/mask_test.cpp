// Masks: threshold, erosion and dilation, and region numbering in 1D to 4D.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/memory.h"
#include "format/mask.h"

using namespace vl;

namespace {

int64_t label(std::vector<float> &m, int nx, int ny = 1, int nz = 1, int na = 1, int verbose = 0) {
    if (na > 1)
        maskInit4D(m.data(), 1, nx, 1, ny, 1, nz, 1, na, verbose);
    else if (nz > 1)
        maskInit3D(m.data(), 1, nx, 1, ny, 1, nz, verbose);
    else if (ny > 1)
        maskInit2D(m.data(), 1, nx, 1, ny, verbose);
    else
        maskInit1D(m.data(), 1, nx, verbose);
    int64_t regions = -1;
    EXPECT_EQ(maskLabel64(&regions, 1), 0);
    return regions;
}

}  // namespace

TEST(Mask, ThresholdCountsOnes) {
    std::vector<float> m = {-1, 0, 0.25f, 3, std::nanf("")};
    maskInit1D(m.data(), 1, 5, 0);
    int64_t ones = 10;
    maskGen64(&ones, -0.5, 0.5);
    EXPECT_EQ(m, (std::vector<float>{1, 0, 0, 1, 0}));
    EXPECT_EQ(ones, 12);
}

TEST(Mask, RegionsInEveryDimension) {
    std::vector<float> one = {0, 1, 1, 0, 1};
    EXPECT_EQ(label(one, 5), 2);
    EXPECT_EQ(one, (std::vector<float>{0, 1, 1, 0, 2}));

    std::vector<float> diag = {1, 0, 0, 0, 1, 0};  // (0,0) and (1,1) in 3 x 2
    EXPECT_EQ(label(diag, 3, 2), 1);
    EXPECT_EQ(diag, (std::vector<float>{1, 0, 0, 0, 1, 0}));
    std::vector<float> apart = {1, 0, 1.5f, 0, 0, 0};  // (0,0) and (2,0); 1.5 marks like 1
    EXPECT_EQ(label(apart, 3, 2), 2);
    EXPECT_EQ(apart, (std::vector<float>{1, 0, 2, 0, 0, 0}));
    std::vector<float> old = {2, 0, 1, 0};  // a number from an earlier labelling stays
    EXPECT_EQ(label(old, 2, 2), 1);
    EXPECT_EQ(old, (std::vector<float>{2, 0, 1, 0}));

    std::vector<float> cube(8, 0.0f);  // 2 x 2 x 2, corners (0,0,0) and (1,1,1)
    cube[0] = cube[7] = 1;
    EXPECT_EQ(label(cube, 2, 2, 2), 1);
    EXPECT_EQ(cube[7], 1);
    std::vector<float> split(27, 0.0f);  // 3 x 3 x 3, (0,0,0) and (2,2,2) are two regions
    split[0] = split[26] = 1;
    EXPECT_EQ(label(split, 3, 3, 3), 2);
    EXPECT_EQ(split[26], 2);

    std::vector<float> hyper(16, 0.0f);  // 2 x 2 x 2 x 2, (0,0,0,0) and (1,1,1,1)
    hyper[0] = hyper[15] = 1;
    EXPECT_EQ(label(hyper, 2, 2, 2, 2), 1);
    EXPECT_EQ(hyper[15], 1);

    int64_t n = 0;
    maskInit1D(one.data(), 1, 5, 0);
    EXPECT_EQ(maskLabel2D64(&n, 1), 1);  // not 2D
}

TEST(Mask, LargeRegionsDoNotExhaustTheStack) {
    std::vector<float> square(512 * 512, 1.0f);
    EXPECT_EQ(label(square, 512, 512), 1);
    EXPECT_EQ(square.front(), 1);
    EXPECT_EQ(square.back(), 1);

    // A serpentine path, one point wide: every point follows the last.
    const int n = 201;
    std::vector<float> snake(n * n, 0.0f);
    for (int y = 0; y < n; y += 2)
        for (int x = 0; x < n; ++x) snake[y * n + x] = 1;
    for (int y = 1; y < n; y += 2) snake[y * n + ((y / 2) % 2 == 0 ? n - 1 : 0)] = 1;
    EXPECT_EQ(label(snake, n, n), 1);

    std::vector<float> block(40 * 40 * 40, 1.0f);
    EXPECT_EQ(label(block, 40, 40, 40), 1);
    std::vector<float> block4(12 * 12 * 12 * 12, 1.0f);
    EXPECT_EQ(label(block4, 12, 12, 12, 12), 1);
    EXPECT_EQ(block4.back(), 1);
}

TEST(Mask, DepthLimitCutsALineAtTheSamePlaceEveryTime) {
    // Along a line each point is reached one visit deeper than the one before,
    // so the limit of 1048576 visits in progress ends the region there and the
    // rest of the line is numbered as a region of its own. A 2D region starts
    // at a point the scan numbers itself; a 3D region's first point is a visit.
    const int n = 1048577;
    const struct {
        int dims;
        int64_t firstRegion;
    } cases[] = {{2, 1048576}, {3, 1048575}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dims);
        std::vector<float> line(n, 1.0f);
        int64_t regions = 0;
        if (c.dims == 2) {
            maskInit2D(line.data(), 1, n, 1, 1, 0);
            EXPECT_EQ(maskLabel2D64(&regions, 1), 0);
        } else {
            maskInit3D(line.data(), 1, n, 1, 1, 1, 1, 0);
            EXPECT_EQ(maskLabel3D64(&regions), 0);
        }
        EXPECT_EQ(regions, 2);
        EXPECT_EQ(std::count(line.begin(), line.end(), 1.0f), c.firstRegion);
        EXPECT_EQ(line[c.firstRegion - 1], 1.0f);
        EXPECT_EQ(line[c.firstRegion], 2.0f);
    }
}

TEST(Mask, ErosionDilationAndTheRegionTable) {
    std::vector<float> m(25, 0.0f);  // a single 1 at (2,2) of 5 x 5
    m[12] = 1;
    maskInit2D(m.data(), 1, 5, 1, 5, 0);
    ASSERT_EQ(maskFilt("D"), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(m[y * 5 + x], (x >= 1 && x <= 3 && y >= 1 && y <= 3) ? 1 : 0);
    ASSERT_EQ(maskFilt("e"), 0);
    EXPECT_EQ(m[12], 1);
    ASSERT_EQ(maskFilt("E"), 0);
    EXPECT_EQ(m, std::vector<float>(25, 0.0f));

    std::vector<float> corner(9, 0.0f);
    corner[0] = 1;
    maskInit2D(corner.data(), 1, 3, 1, 3, 0);
    maskFilt("d");
    EXPECT_EQ(corner, (std::vector<float>{1, 1, 0, 1, 1, 0, 0, 0, 0}));

    std::vector<float> hole(25, 1.0f);
    hole[12] = 0;
    maskInit2D(hole.data(), 1, 5, 1, 5, 0);
    testing::internal::CaptureStderr();
    maskFilt("DqE");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MaskFilt Warning: Bad Filter Type q\n");
    EXPECT_EQ(hole, std::vector<float>(25, 1.0f));

    std::vector<float> two = {1, 1, 0, 0, 0, 0, 0, 0, 1};  // 3 x 3 from x 11, y 21
    maskInit2D(two.data(), 11, 13, 21, 23, 3);
    testing::internal::CaptureStdout();
    int64_t regions = 0;
    maskLabel64(&regions, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "VARS   REGION IX1  IX3  IY1  IY3 COUNT\n"
              "FORMAT %5d    %5d  %5d  %5d  %5d %5d\n\n"
              "    1    11    12    21    21     2\n"
              "    2    13    13    23    23     1\n");

    MaskRegion *list = nullptr;
    int count = 0, capacity = 0;
    MaskRegion r{};
    for (int i = 0; i < 600; ++i) {
        r.word[0] = i;
        ASSERT_EQ(addMaskReg(&list, &count, &capacity, &r), 0);
    }
    EXPECT_EQ(count, 600);
    EXPECT_EQ(capacity, 1024);
    EXPECT_EQ(list[599].word[0], 599);
    unAlloc64("mask", list, capacity * static_cast<int64_t>(sizeof(MaskRegion)));
}
