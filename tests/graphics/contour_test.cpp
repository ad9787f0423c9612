// Contour levels against their closed forms, and the tracer on surfaces
// whose contours are known: a cone's circles and a ramp's straight line.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "graphics/conrec.h"
#include "graphics/setlevels.h"

namespace vl {
namespace {

struct Segment {
    int level;
    float x1, y1, x2, y2;
};
std::vector<Segment> traced;
int collect(int level, float x1, float y1, float x2, float y2) {
    traced.push_back({level, x1, y1, x2, y2});
    return 0;
}
int abortAtOnce() { return 1; }

TEST(Levels, EvenAndGeometricSeries) {
    struct Case {
        int plus, minus;
        float first, last, factor;
        std::vector<float> levels;
        int plusOut, minusOut;
    };
    const Case cases[] = {
        {4, 6, 100, 1000, 1, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 10, 0},
        {3, 0, -50, 50, 1, {-50, 0, 50}, 2, 1},
        {3, 2, 10, 0, 2, {-20, -10, 10, 20, 40}, 3, 2},
        {3, 0, 5, 0, -1, {5, 10, 15}, 3, 0},
        {2, -3, -4, 0, 3, {4, 12}, 2, 0},  // negative counts become 0; the first level's magnitude counts
        // Levels spread over more than a float holds (the range is 6e38),
        // and a series that passes the largest float, held there.
        {2, 1, -3e38f, 3e38f, 1, {-3e38f, 0, 3e38f}, 2, 1},
        {4, 0, -FLT_MAX, FLT_MAX, 1, {-FLT_MAX, -FLT_MAX / 3, FLT_MAX / 3, FLT_MAX}, 2, 2},
        {3, 2, 2e38f, 0, 1.5f, {-3e38f, -2e38f, 2e38f, 3e38f, FLT_MAX}, 3, 2},
        {3, 0, 2e38f, 0, -1, {2e38f, FLT_MAX, FLT_MAX}, 3, 0},
    };
    for (const Case &c : cases) {
        float levels[kMaxLevels];
        int plus = c.plus, minus = c.minus;
        ASSERT_EQ(setLevels(levels, &plus, &minus, 0, 0, c.first, c.last, c.factor), 0);
        EXPECT_EQ(plus, c.plusOut);
        EXPECT_EQ(minus, c.minusOut);
        ASSERT_EQ(static_cast<size_t>(plus + minus), c.levels.size());
        for (size_t i = 0; i < c.levels.size(); i++) EXPECT_FLOAT_EQ(levels[i], c.levels[i]) << i;
    }
}

TEST(Levels, FirstLevelPutsTheTopLevelOneFactorBelowTheData) {
    EXPECT_FLOAT_EQ(getFirstLevel(10, 10, -5000, 8000, 1.2f), 8000 / std::pow(1.2f, 10.0f));
    EXPECT_FLOAT_EQ(getFirstLevel(10, 10, -5000, 8000, 1), -5000);
    EXPECT_FLOAT_EQ(getFirstLevel(10, 10, -5000, 8000, 0), -5000);
    EXPECT_FLOAT_EQ(getFirstLevel(10, 10, -8000, 8000, 1.2f), 8001);
    EXPECT_FLOAT_EQ(getFirstLevel(2, 5, 0, 100, -2), 100 / 32.0f);
    // A factor below 1 raises it: held at the largest float.
    EXPECT_EQ(getFirstLevel(10, 10, -5000, 3e38f, 0.5f), FLT_MAX);
}

TEST(Conrec, ConeGivesCircles) {
    // f = distance from the centre on a 41 by 41 grid over -1..1: the level r
    // contour is the circle of radius r. Segment ends lie on grid edges or
    // the triangles' sides, where the linear interpolation of the cone is
    // within a fraction of the spacing of it.
    const int n = 41;
    std::vector<float> grid(n * n);
    std::vector<float *> rows(n);
    std::vector<float> xs(n), ys(n);
    genGrid(xs.data(), n, -1, 1);
    genGrid(ys.data(), n, -1, 1);
    for (int r = 0; r < n; r++) {
        rows[r] = &grid[r * n];
        for (int c = 0; c < n; c++) grid[r * n + c] = std::hypot(xs[c], ys[r]);
    }
    const float levels[] = {0.3f, 0.6f, 0.9f};
    traced.clear();
    ASSERT_EQ(conrec(rows.data(), levels, xs.data(), ys.data(), n, n, 3, collect, nullptr), 0);
    double length[3] = {0, 0, 0};
    const float spacing = 2.0f / (n - 1);
    for (const Segment &s : traced) {
        ASSERT_GE(s.level, 0);
        ASSERT_LT(s.level, 3);
        EXPECT_NEAR(std::hypot(s.x1, s.y1), levels[s.level], 0.25f * spacing);
        EXPECT_NEAR(std::hypot(s.x2, s.y2), levels[s.level], 0.25f * spacing);
        length[s.level] += std::hypot(s.x2 - s.x1, s.y2 - s.y1);
    }
    for (int k = 0; k < 3; k++) EXPECT_NEAR(length[k], 2 * M_PI * levels[k], 0.01 * 2 * M_PI * levels[k]) << k;
}

TEST(Conrec, OneCellRampGivesTheMidLine) {
    float row0[] = {0, 0}, row1[] = {2, 2};
    float *rows[] = {row0, row1};
    const float xs[] = {0, 1}, ys[] = {0, 1}, level[] = {1};
    traced.clear();
    ASSERT_EQ(conrec(rows, level, xs, ys, 2, 2, 1, collect, nullptr), 0);
    ASSERT_EQ(traced.size(), 2u);
    // From the centre to the middle of each side column.
    for (const Segment &s : traced) {
        EXPECT_FLOAT_EQ(s.y1, 0.5f);
        EXPECT_FLOAT_EQ(s.y2, 0.5f);
        EXPECT_FLOAT_EQ(s.x1, 0.5f);
    }
    EXPECT_FLOAT_EQ(traced[0].x2 + traced[1].x2, 1.0f);

    const float high[] = {5};
    traced.clear();
    EXPECT_EQ(conrec(rows, high, xs, ys, 2, 2, 1, collect, nullptr), 0);
    EXPECT_TRUE(traced.empty());
}

TEST(Conrec, RefusesSmallGridsUnorderedLevelsAndStopsWhenAsked) {
    float row0[] = {0, 0}, row1[] = {2, 2};
    float *rows[] = {row0, row1};
    const float xs[] = {0, 1}, ys[] = {0, 1};
    const float unordered[] = {1, 3, 2}, one[] = {1};
    traced.clear();
    EXPECT_EQ(conrec(rows, one, xs, ys, 1, 2, 1, collect, nullptr), 1);
    EXPECT_EQ(conrec(rows, unordered, xs, ys, 2, 2, 3, collect, nullptr), 2);
    EXPECT_EQ(conrec(rows, one, xs, ys, 2, 2, 1, collect, abortAtOnce), 1);
    EXPECT_TRUE(traced.empty());
}

TEST(Conrec, GridOverASubRegionClampsAndOrdersItsLimits) {
    std::vector<float> matrix(5 * 4);
    for (int i = 0; i < 20; i++) matrix[i] = static_cast<float>(i);
    float **rows = nullptr;
    float *xs = nullptr, *ys = nullptr;
    ASSERT_EQ(conrecInit(matrix.data(), 9, 2, 3, 0, &rows, 10, 20, 0, 1, &xs, &ys, 5, 4), 0);
    // Columns 2..5 and rows 1..3 (1-based): the first row starts at element 1.
    EXPECT_EQ(rows[0], &matrix[1]);
    EXPECT_EQ(rows[2], &matrix[11]);
    EXPECT_FLOAT_EQ(xs[0], 10);
    EXPECT_FLOAT_EQ(xs[3], 20);
    EXPECT_FLOAT_EQ(ys[1], 0.5f);
    conrecFree(&rows, &xs, &ys, 4, 3);
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(xs, nullptr);
}

}  // namespace
}  // namespace vl
