// Angles, table interpolation and the shared work buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numeric/geometry.h"

namespace {

// Each case lists three points, and the angle is measured at the middle one. The double and float
// versions run on the same points. When two points coincide the angle is undefined, and both
// versions must return 0 rather than NaN.
TEST(Angles, BondAnglesIncludingDegenerateCases) {
    struct Case {
        const char *name;
        double p[9];
        double angle;
    };
    const Case cases[] = {
        {"right angle", {1, 0, 0, 0, 0, 0, 0, 2, 0}, 90.0},
        {"tetrahedral", {1, 1, 1, 0, 0, 0, -1, -1, 1}, std::acos(-1.0 / 3.0) * 180.0 / M_PI},
        {"straight", {-1, 0, 0, 0, 0, 0, 2, 0, 0}, 180.0},
        {"folded back", {1, 0, 0, 0, 0, 0, 1, 0, 0}, 0.0},
        {"coincident points", {1, 0, 0, 1, 0, 0, 0, 0, 0}, 0.0},
    };
    for (const Case &c : cases) {
        // Both results start at -1, outside the range of angles, so a call that writes nothing
        // fails the comparison.
        double d = -1.0;
        float f = -1.0f;
        vl::get3DAngleD(&d, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7], c.p[8]);
        vl::get3DAngle(&f, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7], c.p[8]);
        EXPECT_NEAR(d, c.angle, 1e-6) << c.name;
        EXPECT_NEAR(f, c.angle, 1e-3) << c.name;
    }
}

TEST(Angles, DihedralSignFollowsRightHandRule) {
    // p2 at the origin, p3 on +z, p1 on +x; p4 turned from eclipsed by t about +z.
    for (double t : {60.0, -60.0, 120.0, -150.0}) {
        double r = t * M_PI / 180.0, d = 0.0;
        float f = 0.0f;
        vl::getDihedralAngleD(&d, 1, 0, 0, 0, 0, 0, 0, 0, 1, std::cos(r), std::sin(r), 1);
        vl::getDihedralAngle(&f, 1, 0, 0, 0, 0, 0, 0, 0, 1, static_cast<float>(std::cos(r)),
                             static_cast<float>(std::sin(r)), 1);
        EXPECT_NEAR(d, t, 1e-6) << t;
        EXPECT_NEAR(f, t, 1e-3) << t;
    }
    double planar = 0.0;
    // The fully extended arrangement lies at the end of the range, where +180 and -180 mean the
    // same turn. The test pins the sign to -180, which callers comparing raw values depend on.
    vl::getDihedralAngleD(&planar, 1, 0, 0, 0, 0, 0, 0, 0, 1, -1, 0, 1);
    EXPECT_NEAR(planar, -180.0, 1e-6);
}

TEST(Interpolation, TableLookupIncludingEdgesAndRestarts) {
    // The abscissa 1 appears twice, making a step from 20 to 30. Position 0.5 interpolates to 15
    // before the step, and 2 lies halfway between (1, 30) and (3, 50), giving 40. Position -1 is
    // left of the table and takes the first value, 10.
    const float tx[4] = {0, 1, 1, 3}, ty[4] = {10, 20, 30, 50};
    const float pos[4] = {-1, 0.5f, 2, 0.25f};  // the last one lies left of the previous
    float out[4];
    vl::interpolXY(pos, out, tx, ty, 4);
    EXPECT_FLOAT_EQ(out[0], 10.0f);
    EXPECT_FLOAT_EQ(out[1], 15.0f);
    EXPECT_FLOAT_EQ(out[2], 40.0f);
    EXPECT_FLOAT_EQ(out[3], 12.5f);
    const float one[1] = {5}, oneY[1] = {7}, at[1] = {-3};
    // A table of one entry has no interval to interpolate in, so its value comes back for a
    // position outside it.
    vl::interpolXY(at, out, one, oneY, 1);
    EXPECT_EQ(out[0], 7.0f);
    // A NaN position gives NaN and the search stays inside the table.
    const float withNan[4] = {0.5f, std::nanf(""), 2, 0.25f};
    // The entries after the NaN must match those of the plain run, which shows that a failed
    // search does not spoil the next start position.
    vl::interpolXY(withNan, out, tx, ty, 4);
    EXPECT_FLOAT_EQ(out[0], 15.0f);
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_FLOAT_EQ(out[2], 40.0f);
    EXPECT_FLOAT_EQ(out[3], 12.5f);
}

TEST(WorkBuffers, GrowAndKeepCapacity) {
    ASSERT_EQ(vl::workAlloc(16), 0);
    float *a = vl::workBuffer1(), *b = vl::workBuffer2();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a[15] = 1.0f;
    b[15] = 2.0f;
    // A smaller request succeeds without shrinking or moving the first buffer, so its pointer
    // stays the same.
    EXPECT_EQ(vl::workAlloc(8), 0);
    EXPECT_EQ(vl::workBuffer1(), a);
    EXPECT_EQ(vl::workAlloc(64), 0);
    // The pointers are fetched again after growing, so the check holds even if the buffers moved.
    // The old contents must survive the growth.
    EXPECT_EQ(vl::workBuffer1()[15], 1.0f);
    EXPECT_EQ(vl::workBuffer2()[15], 2.0f);
}

}  // namespace
