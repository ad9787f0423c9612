// Data loading: the plane read from files, streams, cubes and plane series
// holds the values written by hand at that plane's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/lumdata.h"
#include "testutil.h"
#include "vlfile.h"

namespace {

using namespace vl::lumsket;

// 8 by 4 real points per plane; every value is its index in the file's data.
constexpr int PLANE = 32;

std::vector<float> header(int dims, int zSize, int aSize, bool pipe, bool cube) {
    vltest::Shape shape;
    shape.x = 8;
    shape.y = 4;
    shape.z = zSize;
    shape.a = aSize;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    hdr[vltest::DIMCOUNT] = static_cast<float>(dims);
    hdr[vltest::PIPEFLAG] = pipe ? 1.0f : 0.0f;
    hdr[vltest::CUBEFLAG] = cube ? 1.0f : 0.0f;
    return hdr;
}

struct Loaded {
    int status;
    ViewState view;
    DisplayVars vars;
};

Loaded load(const vltest::TempDir &dir, const std::string &fileName, int zPlane, int aPlane) {
    Loaded l;
    l.vars.dirName = dir.path().string();
    l.vars.fileName = fileName;
    l.vars.zPlane = zPlane;
    l.vars.aPlane = aPlane;
    l.status = set_up_data(l.vars, l.view);
    return l;
}

// The first value of the plane read: the index of its first point.
float firstValue(const Loaded &l) { return l.view.matrix.empty() ? -1.0f : l.view.matrix[0]; }

TEST(LumsketData, PlanesComeFromTheirPlaceInTheData) {
    vltest::TempDir dir;
    // A 3D stream of 3 planes, a 4D stream of 3 by 2 planes, a 3D cube of
    // a 4D series (A planes 1 and 2), and a 4D plane series of two fields.
    vltest::writeVl(dir.file("s3.ft3"), header(3, 3, 1, true, false), vltest::ramp(3 * PLANE));
    vltest::writeVl(dir.file("s4.ft4"), header(4, 3, 2, true, false), vltest::ramp(6 * PLANE));
    for (int a = 1; a <= 2; a++) {
        char name[32];
        snprintf(name, sizeof name, "c%02d.ft3", a);
        vltest::writeVl(dir.file(name), header(4, 3, 2, false, true), vltest::ramp(3 * PLANE, 1000.0f * a));
        for (int z = 1; z <= 3; z++) {
            snprintf(name, sizeof name, "p%02d%03d.ft2", a, z);
            vltest::writeVl(dir.file(name), header(4, 3, 2, false, false), vltest::ramp(PLANE, 100.0f * a + z));
        }
    }
    struct Case {
        const char *name;
        int z, a;
        float first;
        const char *kind;
    };
    const Case cases[] = {
        {"s3.ft3", 2, 1, PLANE, "  3D Stream:"},
        {"s3.ft3", 3, 1, 2 * PLANE, "  3D Stream:"},
        {"s4.ft4", 2, 2, 3 * PLANE + PLANE, "  4D Stream:"},  // (a-1) zSize + (z-1) planes in
        {"c%02d.ft3", 3, 2, 2000 + 2 * PLANE, "  4D, Cube Series:"},
        {"p%02d%03d.ft2", 2, 2, 202, " 4D, Plane Series:"},
        {"s3.ft3", 9, 1, 2 * PLANE, "  3D Stream:"},  // planes are clamped to the data
    };
    for (const auto &c : cases) {
        Loaded l = load(dir, c.name, c.z, c.a);
        ASSERT_EQ(l.status, 0) << c.name;
        EXPECT_EQ(firstValue(l), c.first) << c.name << " " << c.z << " " << c.a;
        EXPECT_EQ(l.view.matrix.back(), c.first + PLANE - 1) << c.name;
        EXPECT_EQ(l.view.minVal, c.first);
        EXPECT_EQ(l.view.maxVal, c.first + PLANE - 1);
        EXPECT_EQ(l.view.kindText, c.kind) << c.name;
    }
}

TEST(LumsketData, SwappedFilesAndFailures) {
    vltest::TempDir dir;
    vltest::writeBytes(dir.file("sw.ft2"),
                       vltest::fileBytes(header(2, 1, 1, false, false), vltest::ramp(PLANE, 5), true));
    Loaded l = load(dir, "sw.ft2", 1, 1);
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(firstValue(l), 5.0f);
    EXPECT_EQ(l.view.maxVal, 5.0f + PLANE - 1);
    EXPECT_NE(l.vars.message.find(" Swap"), std::string::npos) << l.vars.message;

    // A missing first file keeps nothing loaded and says so.
    testing::internal::CaptureStderr();
    l = load(dir, "none%03d.ft2", 1, 1);
    EXPECT_NE(l.status, 0);
    EXPECT_EQ(l.view.dataExists, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error reading trial header in"), std::string::npos);
}

TEST(LumsketData, ZoomFollowsTheShapeAndTheTemplate) {
    vltest::TempDir dir;
    vltest::writeVl(dir.file("a.ft2"), header(2, 1, 1, false, false), vltest::ramp(PLANE));
    vltest::writeVl(dir.file("b.ft2"), header(2, 1, 1, false, false), vltest::ramp(PLANE));
    DisplayVars v;
    ViewState view;
    v.dirName = dir.path().string();
    v.fileName = "a.ft2";
    ASSERT_EQ(set_up_data(v, view), 0);
    EXPECT_EQ(view.izX3, 8);
    view.izX1 = 2;
    view.izX3 = 5;
    // The same data again keeps the region; a new template resets it,
    // unless the zoom is frozen always.
    ASSERT_EQ(set_up_data(v, view), 0);
    EXPECT_EQ(view.izX1, 2);
    v.fileName = "b.ft2";
    ASSERT_EQ(set_up_data(v, view), 0);
    EXPECT_EQ(view.izX1, 1);
    view.izX3 = 5;
    v.freezeZoom = 2;
    v.fileName = "a.ft2";
    ASSERT_EQ(set_up_data(v, view), 0);
    EXPECT_EQ(view.izX3, 5);
}

}  // namespace
