// Labelling a region by the nearest peak of a table in scaled ppm.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pkfixture.h"

namespace {

using namespace vl;
using pktest::Axis;
using pktest::Spectrum;

struct Table {
    std::map<std::string, std::vector<float>> columns;
    int rows;
    PkLabelTable view() const {
        PkLabelTable t;
        t.rowCount = rows;
        t.column = [this](const char *name) -> const float * {
            auto it = columns.find(name);
            return it == columns.end() ? nullptr : it->second.data();
        };
        return t;
    }
};

// 6 by 4 points; X point k at (6 - k) * 2 ppm (sweep 1200 Hz at 100 MHz),
// Y point k at (4 - k) * 4 ppm (sweep 800 Hz at 50 MHz).
Spectrum grid() { return Spectrum({Axis{6, 1200.0f, 100.0f, 0.0f}, Axis{4, 800.0f, 50.0f, 0.0f}}); }

TEST(PkLabel, EveryPointTakesTheNearestPeak) {
    Spectrum sp = grid();
    // Peaks at X points 2 and 4, Y points 1 and 4.
    const Table table{{{"INDEX", {10, 20}}, {"X_PPM", {8, 4}}, {"Y_PPM", {12, 0}}}, 2};
    const PkLabelTable view = table.view();
    PkRegion region = sp.region();
    const float scales[4] = {1, 1, 1, 1};
    ASSERT_EQ(pkLabelROI(&view, &region, scales), 0);
    EXPECT_EQ(sp.at({1, 1}), 10.0f);
    EXPECT_EQ(sp.at({6, 4}), 20.0f);
    EXPECT_EQ(sp.at({2, 4}), 20.0f);  // 8 ppm away in X from peak 10's 12 in Y
    // Y ignored: the nearest in X alone, the first of a tie.
    const float noY[4] = {1, 0, 1, 1};
    ASSERT_EQ(pkLabelROI(&view, &region, noY), 0);
    // X ppm 10 8 6 4 2 0: point 3 (6 ppm) lies as near to 8 as to 4.
    const float expectedX[6] = {10, 10, 10, 20, 20, 20};
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 6; ++x) EXPECT_EQ(sp.at({x, y}), expectedX[x - 1]) << x << "," << y;
}

TEST(PkLabel, MissingColumnsLeaveTheDataAlone) {
    Spectrum sp = grid();
    sp.add([](const double *) { return 3.0; });
    PkRegion region = sp.region();
    const float scales[4] = {1, 1, 1, 1};
    const Table noY{{{"INDEX", {1}}, {"X_PPM", {2}}}, 1};
    const Table noIndex{{{"X_PPM", {2}}, {"Y_PPM", {2}}}, 1};
    for (const Table *t : {&noY, &noIndex}) {
        const PkLabelTable view = t->view();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(pkLabelROI(&view, &region, scales), 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, t == &noY ? "PkMaskROI Error Finding Peak Table Y_PPM.\n"
                                 : "PkMaskROI Error Finding Peak Table INDEX.\n");
        EXPECT_EQ(sp.at({1, 1}), 3.0f);
    }
    // No rows: nothing to do, nothing changed.
    const Table empty{{}, 0};
    const PkLabelTable view = empty.view();
    EXPECT_EQ(pkLabelROI(&view, &region, scales), 0);
    EXPECT_EQ(sp.at({6, 4}), 3.0f);
}

TEST(PkLabel, OneDimensionalEndsAndFarPeaks) {
    Spectrum sp({Axis{5, 500.0f, 100.0f, 0.0f}});  // point k at (5 - k) ppm
    PkRegion region = sp.region();
    const float scales[4] = {1, 1, 1, 1};
    const Table table{{{"INDEX", {7, 9}}, {"X_PPM", {4, 0}}}, 2};
    const PkLabelTable view = table.view();
    ASSERT_EQ(pkLabelROI(&view, &region, scales), 0);
    EXPECT_EQ(sp.data(), (std::vector<float>{7, 7, 7, 9, 9}));
    // Distances of 1e17 and more count as none.
    const float huge[4] = {1e9f, 1, 1, 1};
    ASSERT_EQ(pkLabelROI(&view, &region, huge), 0);
    EXPECT_EQ(sp.data(), (std::vector<float>{7, -1, -1, -1, 9}));
}

}  // namespace
