// Folded reads: positions beyond the stored plane come from the aliased
// points, with sign inversion where the axis records it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/fdatap.h"
#include "format/rdfold.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vl;

namespace {

// A stored value at column c, row r (1-based), in plane p.
float at(int p, int r, int c) { return vltest::tag(p, r, c); }

std::vector<float> rowOf(int p, int r, std::initializer_list<std::pair<int, int>> columnsAndSigns) {
    std::vector<float> out;
    for (auto [c, s] : columnsAndSigns) out.push_back(static_cast<float>(s) * at(p, r, c));
    return out;
}

// A real 2D header of 10 x ny with the fold modes set through the first-order phase.
std::vector<float> foldHeader(int ny, bool xInvert, bool yInvert) {
    std::vector<float> h = vltest::makeHeader({.x = 10, .y = ny, .complexX = false, .stream = false});
    h[110] = xInvert ? 180.0f : 0.0f;  // X first-order phase
    h[246] = yInvert ? 180.0f : 0.0f;  // Y first-order phase
    return h;
}

std::vector<float> planeValues(int p, int nx, int ny) {
    std::vector<float> d;
    for (int y = 1; y <= ny; ++y)
        for (int x = 1; x <= nx; ++x) d.push_back(at(p, y, x));
    return d;
}

}  // namespace

TEST(Fold, WrapRule) {
    const struct {
        int mode, position, wantPosition, wantSign, wraps;
    } cases[] = {{-1, 0, 10, -1, 1},
                 {-1, -10, 10, 1, 2},
                 {-1, 25, 5, 1, 2},
                 {1, 0, 10, 1, 1},
                 {-1, 7, 7, 1, 0},
                 {0, 21, 1, 1, 2},
                 // Far positions: as many wraps as axis lengths, counted at once.
                 {-1, 2147483647, 7, 1, 214748364},
                 {-1, -2147483647, 3, -1, 214748365}};
    for (const auto &c : cases) {
        int p = c.position, s = 1;
        EXPECT_EQ(findFold(10, c.mode, &p, &s), c.wraps) << c.position;
        EXPECT_EQ(p, c.wantPosition) << c.position;
        EXPECT_EQ(s, c.wantSign) << c.position;
    }
}

TEST(Fold, RowsSplitIntoRunsAtEachPeriod) {
    vltest::TempDir dir;
    const int ny = 4;
    vltest::writeBytes(dir.file("inv.ft2"), vltest::fileBytes(foldHeader(ny, true, true), planeValues(0, 10, ny)));
    vltest::writeBytes(dir.file("ord.ft2"), vltest::fileBytes(foldHeader(ny, false, false), planeValues(0, 10, ny)));
    const struct {
        const char *file;
        int x1, x2;
        std::vector<float> want;
    } cases[] = {
        {"inv.ft2", 8, 13, rowOf(0, 2, {{8, 1}, {9, 1}, {10, 1}, {1, -1}, {2, -1}, {3, -1}})},
        {"inv.ft2", 0, 11,
         rowOf(0, 2,
               {{10, -1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {1, -1}})},
        {"inv.ft2", 18, 15, rowOf(0, 2, {{5, -1}, {6, -1}, {7, -1}, {8, -1}})},
        {"ord.ft2", 15, 18, rowOf(0, 2, {{5, 1}, {6, 1}, {7, 1}, {8, 1}})},
        {"ord.ft2", -17, 1,
         rowOf(0, 2,
               {{3, 1},
                {4, 1},
                {5, 1},
                {6, 1},
                {7, 1},
                {8, 1},
                {9, 1},
                {10, 1},
                {1, 1},
                {2, 1},
                {3, 1},
                {4, 1},
                {5, 1},
                {6, 1},
                {7, 1},
                {8, 1},
                {9, 1},
                {10, 1},
                {1, 1}})},
    };
    for (const auto &c : cases) {
        std::vector<float> got(c.want.size());
        ASSERT_EQ(rdFold2D64(got.data(), dir.file(c.file).c_str(), c.x1, c.x2, 2, 2, 1, 1), 0);
        EXPECT_EQ(got, c.want) << c.file << " " << c.x1 << " to " << c.x2;
    }

    // Y wraps row by row: row 0 is row 4 inverted, then row 1.
    std::vector<float> rows(4);
    ASSERT_EQ(rdFold2D64(rows.data(), dir.file("inv.ft2").c_str(), 3, 4, 1, 0, 1, 1), 0);
    EXPECT_EQ(rows, (std::vector<float>{-at(0, 4, 3), -at(0, 4, 4), at(0, 1, 3), at(0, 1, 4)}));

    testing::internal::CaptureStderr();
    std::vector<float> big(20);
    EXPECT_EQ(rdFold2D64(big.data(), dir.file("inv.ft2").c_str(), 1, 20, 1, 1, 1, 1), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ROI Read Error: X Limits too large."), std::string::npos);
}

TEST(Fold, ComplexRowsAndPlanesInMemoryAndFiles) {
    // Complex X: a row is 4 real then 4 imaginary values, one period of 8.
    std::vector<float> h = vltest::makeHeader({.x = 4, .y = 2, .complexX = true, .stream = false});
    h[110] = 180.0f;
    std::vector<float> image = planeValues(0, 8, 2);
    std::vector<float> got(3);
    ASSERT_EQ(rdFold2DM64(got.data(), image.data(), 8, 10, 1, 1, 1, 1, h.data()), 0);
    EXPECT_EQ(got, (std::vector<float>{at(0, 1, 8), -at(0, 1, 1), -at(0, 1, 2)}));
    ASSERT_EQ(rdFold2DM64(got.data(), image.data(), 5, 5, 2, 2, 1, 1, h.data()), 0);
    EXPECT_EQ(got[0], at(0, 2, 5));  // the first imaginary value

    // Plane z = 3 of a 3D image starts after two planes.
    std::vector<float> h3 = vltest::makeHeader({.x = 10, .y = 4, .complexX = false, .stream = false});
    h3[vltest::DIMCOUNT] = 3;
    h3[vltest::F3SIZE] = 8;
    std::vector<float> cube;
    for (int z = 1; z <= 8; ++z) {
        auto p = planeValues(z, 10, 4);
        cube.insert(cube.end(), p.begin(), p.end());
    }
    std::vector<float> two(2);
    ASSERT_EQ(rdFold2DM64(two.data(), cube.data(), 2, 3, 4, 4, 3, 1, h3.data()), 0);
    EXPECT_EQ(two, (std::vector<float>{at(3, 4, 2), at(3, 4, 3)}));

    // The same cube as one stream-layout file.
    vltest::TempDir dir;
    h3[vltest::PIPEFLAG] = 1;
    vltest::writeBytes(dir.file("cube.ft3"), vltest::fileBytes(h3, cube));
    ASSERT_EQ(rdFold2D64(two.data(), dir.file("cube.ft3").c_str(), 12, 13, 5, 5, 3, 1), 0);
    EXPECT_EQ(two, (std::vector<float>{at(3, 1, 2), at(3, 1, 3)}));

    int size = 0, mode = 0;
    ASSERT_EQ(rdFoldInfo(dir.file("cube.ft%d").c_str(), 1, &size, &mode), 1);  // no such first file
    vltest::writeBytes(dir.file("p1.ft2"), vltest::fileBytes(foldHeader(4, true, false), {}));
    ASSERT_EQ(rdFoldInfo(dir.file("p%d.ft2").c_str(), 1, &size, &mode), 0);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(mode, FOLD_INVERT);
}
