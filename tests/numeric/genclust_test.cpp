// Clustering of overlapping peak boxes.
#include <gtest/gtest.h>

#include <vector>

#include "numeric/genclust.h"

namespace {

// Position value that marks a missing coordinate. A row holding it in a position column joins no
// other row but still gets an id of its own, as in the "null position alone" case, where the ids
// are 1, 2, 1.
const float kNull = -999.0f;

struct Clusters {
    int count;
    std::vector<int> ids, members;
};

// Peaks in 2D as (id column, x, y) rows; positions in columns 1 and 2.
Clusters cluster(const std::vector<float> &rows, std::vector<float> widths) {
    // Each row is three floats, so the flat vector's length divided by 3 gives the peak count,
    // which also sizes both output arrays.
    int n = static_cast<int>(rows.size() / 3);
    const int cols[2] = {1, 2};
    Clusters c{0, std::vector<int>(n), std::vector<int>(n)};
    c.count = vl::genclust(rows.data(), 3, n, cols, 2, widths.data(), kNull, c.ids.data(), c.members.data());
    return c;
}

TEST(PeakClusters, OverlappingBoxesJoin) {
    struct Case {
        const char *name;
        std::vector<float> rows;
        std::vector<float> widths;
        int count;
        std::vector<int> ids, members;
    };
    // A width is the full box edge, centred on the peak. With width 1.0, peaks at x = 0 and x = 1
    // span [-0.5, 0.5] and [0.5, 1.5], and sharing the edge 0.5 is enough to join them. With 0.9
    // the boxes end at 0.45 and 0.55 and stay apart.
    const Case cases[] = {
        {"touching boxes", {0, 0, 0, 0, 1, 0}, {1.0f, 1.0f}, 1, {1, 1}, {2, 2}},
        {"apart", {0, 0, 0, 0, 1, 0}, {0.9f, 0.9f}, 2, {1, 2}, {1, 1}},
        {"chain", {0, 0, 0, 0, 1, 0, 0, 2, 0}, {1.2f, 1.0f}, 1, {1, 1, 1}, {3, 3, 3}},
        {"overlap in x only", {0, 0, 0, 0, 0.5f, 5}, {1.0f, 1.0f}, 2, {1, 2}, {1, 1}},
        {"null position alone", {0, 0, 0, 0, 0.2f, kNull, 0, 0.4f, 0}, {1.0f, 1.0f}, 2, {1, 2, 1}, {2, 1, 2}},
        {"numbered by first member",
         {0, 9, 9, 0, 0, 0, 0, 9.5f, 9, 0, 0.5f, 0},
         {1.0f, 1.0f},
         2,
         {1, 2, 1, 2},
         {2, 2, 2, 2}},
    };
    for (const Case &c : cases) {
        Clusters got = cluster(c.rows, c.widths);
        EXPECT_EQ(got.count, c.count) << c.name;
        EXPECT_EQ(got.ids, c.ids) << c.name;
        EXPECT_EQ(got.members, c.members) << c.name;
    }
}

TEST(PeakClusters, GrowingBoxCapturesPeakNoMemberTouches) {
    // Peaks at (0,0) and (1,1) with widths 1.2 make the box [-0.6,1.6]^2; the
    // peak at (1.5, -0.5) overlaps that box but neither member's own box.
    Clusters got = cluster({0, 0, 0, 0, 1, 1, 0, 1.5f, -0.5f}, {1.2f, 1.2f});
    EXPECT_EQ(got.count, 1);
    EXPECT_EQ(got.members, (std::vector<int>{3, 3, 3}));
}

TEST(PeakClusters, ReadingTheNumberingBack) {
    // id, x, y
    const std::vector<float> table = {1, 0, 0, 3, 5, 5, 2, 9, 1, 1, 2, 1};
    EXPECT_EQ(vl::getClustCount(table.data(), 3, 4, 0), 3);
    // With no rows the count is 0, even though the table pointer is valid.
    EXPECT_EQ(vl::getClustCount(table.data(), 3, 0, 0), 0);
    const int cols[2] = {1, 2};
    const float widths[2] = {0.5f, 1.0f};
    float lower[2], upper[2];
    int rows[4];
    // Cluster 1 owns rows 0 and 3, at (0, 0) and (2, 1). Here the whole width is added on each
    // side, unlike the half width used when clustering: x runs from 0 - 0.5 to 2 + 0.5, and y from
    // 0 - 1 to 1 + 1.
    ASSERT_EQ(vl::getClust(table.data(), 3, 4, 0, 1, cols, widths, 2, lower, upper, rows), 2);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 3);
    EXPECT_FLOAT_EQ(lower[0], -0.5f);
    EXPECT_FLOAT_EQ(upper[0], 2.5f);
    EXPECT_FLOAT_EQ(lower[1], -1.0f);
    EXPECT_FLOAT_EQ(upper[1], 2.0f);
    // An id that no row carries returns 0 and leaves the limits inverted, lower at 1e17 and upper
    // at -1e17, so a caller must test the count before using them.
    EXPECT_EQ(vl::getClust(table.data(), 3, 4, 0, 7, cols, widths, 2, lower, upper, rows), 0);
    EXPECT_FLOAT_EQ(lower[0], 1e17f);
    EXPECT_FLOAT_EQ(upper[1], -1e17f);

    // The by-address form counts columns from 1.
    const int oneBased[2] = {2, 3}, step = 3, n = 4, dims = 2;
    int ids[4], members[4];
    const float wide[2] = {20.0f, 20.0f};
    // Scalars go by address too. Width 20 reaches 10 to each side, so all four peaks, with x from
    // 0 to 9, fall into one cluster.
    EXPECT_EQ(vl::f7genclust_(table.data(), &step, &n, oneBased, &dims, wide, ids, members, &kNull), 1);
    EXPECT_EQ(members[2], 4);
}

}  // namespace
