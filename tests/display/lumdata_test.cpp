// Data loading: the plane read from files, streams, cubes and plane series
// holds the values written by hand at that plane's place.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/dataio.h"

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

// ---- Vectors through the planes ----------------------------------------------

// Value (x, y) of plane p in a file whose data count 0, 1, 2, ... from the
// first plane on.
float atIndex(int plane, int x, int y) { return static_cast<float>((plane - 1) * PLANE + (y - 1) * 8 + (x - 1)); }

TEST(LumsketData, ZAndAVectorsComeValueByValueFromTheirPlaces) {
    vltest::TempDir dir;
    vltest::writeVl(dir.file("s3.ft3"), header(3, 3, 1, true, false), vltest::ramp(3 * PLANE));
    vltest::writeVl(dir.file("s4.ft4"), header(4, 3, 2, true, false), vltest::ramp(6 * PLANE));
    // A complex Z axis of 4 planes: planes 1 and 3 real, 2 and 4 imaginary.
    std::vector<float> complexZ = header(3, 4, 1, true, false);
    vltest::setAxisWord(complexZ, vltest::AxisWord::QUAD, 3, 0);
    vltest::writeVl(dir.file("cz.ft3"), complexZ, vltest::ramp(4 * PLANE));
    // The same 3D stream byte-swapped, and a series of plane files.
    vltest::writeBytes(dir.file("sw.ft3"),
                       vltest::fileBytes(header(3, 3, 1, true, false), vltest::ramp(3 * PLANE), true));
    for (int z = 1; z <= 3; z++)
        vltest::writeVl(dir.file("pl00" + std::to_string(z) + ".ft2"), header(3, 3, 1, false, false),
                        vltest::ramp(PLANE, static_cast<float>((z - 1) * PLANE)));

    struct Case {
        const char *name;
        int axis, z, a;
        std::vector<float> real, imag;  // the first values of work1 and work2
    };
    const int x = 3, y = 2;
    const Case cases[] = {
        {"s3.ft3", 3, 1, 1, {atIndex(1, x, y), atIndex(2, x, y), atIndex(3, x, y)}, {}},
        {"sw.ft3", 3, 1, 1, {atIndex(1, x, y), atIndex(2, x, y), atIndex(3, x, y)}, {}},
        {"pl%03d.ft2", 3, 2, 1, {atIndex(1, x, y), atIndex(2, x, y), atIndex(3, x, y)}, {}},
        {"cz.ft3", 3, 1, 1, {atIndex(1, x, y), atIndex(3, x, y)}, {atIndex(2, x, y), atIndex(4, x, y)}},
        // 4D stream: Z planes of A plane 2, and A planes at Z plane 2.
        {"s4.ft4", 3, 1, 2, {atIndex(4, x, y), atIndex(5, x, y), atIndex(6, x, y)}, {}},
        {"s4.ft4", 4, 2, 1, {atIndex(2, x, y), atIndex(5, x, y)}, {}},
    };
    for (const auto &c : cases) {
        Loaded l = load(dir, c.name, c.z, c.a);
        ASSERT_EQ(l.status, 0) << c.name;
        const int autoSwap = vl::getAutoSwapFlag(), byteSwap = vl::getByteSwapFlag();
        std::vector<float> work1, work2;
        const int status =
            c.axis == 3 ? getZVec(l.vars, l.view, x, y, work1, work2) : getAVec(l.vars, l.view, x, y, work1, work2);
        ASSERT_EQ(status, 0) << c.name;
        work1.resize(c.real.size());
        work2.resize(c.imag.size());
        EXPECT_EQ(work1, c.real) << c.name << " axis " << c.axis;
        EXPECT_EQ(work2, c.imag) << c.name << " axis " << c.axis;
        // The swap flags are as they were.
        EXPECT_EQ(vl::getAutoSwapFlag(), autoSwap) << c.name;
        EXPECT_EQ(vl::getByteSwapFlag(), byteSwap) << c.name;
    }

    // Data without the axis say so.
    testing::internal::CaptureStderr();
    Loaded plane = load(dir, "pl002.ft2", 1, 1);
    std::vector<float> work1, work2;
    EXPECT_EQ(getZVec(plane.vars, plane.view, x, y, work1, work2), 1);
    Loaded cube = load(dir, "s3.ft3", 1, 1);
    EXPECT_EQ(getAVec(cube.vars, cube.view, x, y, work1, work2), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Z-Vector Error: No Z-Axis Data."), std::string::npos) << said;
    EXPECT_NE(said.find("A-Vector Error: No A-Axis Data."), std::string::npos) << said;
}

// A name that begins with "!" is a command whose output is the data: it is
// run as typed (no plane fields filled in, no directory put before it),
// once for each read, and the plane is read from its output, as are the
// values of a vector through the planes.
TEST(LumsketData, CommandOutputIsTheData) {
    vltest::TempDir dir;
    vltest::writeVl(dir.file("s3.ft3"), header(3, 3, 1, true, false), vltest::ramp(3 * PLANE));
    vltest::writeVl(dir.file("odd%03d name.ft2"), header(2, 1, 1, false, false), vltest::ramp(PLANE, 7));
    vltest::writeBytes(dir.file("sw.ft3"),
                       vltest::fileBytes(header(3, 3, 1, true, false), vltest::ramp(3 * PLANE), true));
    const std::string d = dir.path().string();
    struct Case {
        std::string name;
        int z;
        float first;
        const char *kind;
    };
    const Case cases[] = {
        {"!cat " + d + "/s3.ft3", 3, 2 * PLANE, "  3D Stream:"},
        {"!cat '" + d + "/odd%03d name.ft2'", 1, 7, "  2D File:"},
        {"!cat " + d + "/sw.ft3", 2, PLANE, "  3D Stream:"},
        {"!cd " + d + " && echo run >> runs.txt && cat s3.ft3", 2, PLANE, "  3D Stream:"},
    };
    for (const auto &c : cases) {
        Loaded l = load(dir, c.name, c.z, 1);
        ASSERT_EQ(l.status, 0) << c.name;
        EXPECT_EQ(l.view.inName, c.name);
        EXPECT_EQ(firstValue(l), c.first) << c.name;
        EXPECT_EQ(l.view.matrix.back(), c.first + PLANE - 1) << c.name;
        EXPECT_EQ(l.view.kindText, c.kind) << c.name;
        if (l.view.effectiveDimCount < 3) continue;
        std::vector<float> work1, work2;
        ASSERT_EQ(getZVec(l.vars, l.view, 3, 2, work1, work2), 0) << c.name;
        work1.resize(3);
        EXPECT_EQ(work1, (std::vector<float>{atIndex(1, 3, 2), atIndex(2, 3, 2), atIndex(3, 3, 2)})) << c.name;
    }
    // One run for the read and one for the vector.
    EXPECT_EQ(vltest::readText(dir.file("runs.txt")), "run\nrun\n");

    // A command that fails, or whose output ends before the plane, loads
    // nothing and says so.
    // (A plane is 128 bytes after the 2048 of the header.)
    struct Failure {
        std::string name;
        int z;
        const char *said;
    };
    const Failure failures[] = {
        {"!exit 3", 1, "Error reading header in !exit 3"},
        {"!head -c 2100 " + d + "/s3.ft3", 3, "Error Positioning File !head -c 2100"},
        {"!head -c 2200 " + d + "/s3.ft3", 2, "Error Reading File !head -c 2200"},
    };
    for (const auto &f : failures) {
        testing::internal::CaptureStderr();
        Loaded l = load(dir, f.name, f.z, 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(l.status, 0) << f.name;
        EXPECT_EQ(l.view.dataExists, 0) << f.name;
        EXPECT_NE(err.find(f.said), std::string::npos) << err;
    }
}

// ---- Zoom, limits and extraction ------------------------------------------------

TEST(LumsketData, ZoomAndLimitsWrapToTheOtherEnd) {
    vltest::TempDir dir;
    vltest::writeVl(dir.file("s3.ft3"), header(3, 3, 1, true, false), vltest::ramp(3 * PLANE));
    Loaded l = load(dir, "s3.ft3", 1, 1);
    ASSERT_EQ(l.status, 0);
    struct Case {
        int x1, x3, y1, y3;
        std::array<int, 4> zoom;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {8, 8, 4, 4}},  // 0 is the last point
        {9, 3, 1, 5, {1, 3, 1, 1}},  // beyond the last is 1, then the pair is ordered
        {6, 2, 4, 3, {2, 6, 3, 4}},
    };
    for (const auto &c : cases) {
        setZoomReg(l.vars, l.view, c.x1, c.x3, c.y1, c.y3);
        EXPECT_EQ((std::array<int, 4>{l.view.izX1, l.view.izX3, l.view.izY1, l.view.izY3}), c.zoom) << c.x1;
    }

    LimitFields fields;
    fields.unit = {0, 0, 0, 0};
    setLimitVals(l.vars, l.view, fields);
    EXPECT_EQ(fields.h1 + " " + fields.h3 + " " + fields.v1 + " " + fields.v3 + " " + fields.z, "2 6 3 4 1");
    EXPECT_EQ(fields.title, "Display Limits H(2->6) V(3->4)");
    // A Z field of 0 is the last plane, one beyond the last is plane 1.
    fields = {"3", "7", "1", "2", "0", "1", {0, 0, 0, 0}, ""};
    getLimitVals(l.vars, l.view, fields);
    EXPECT_EQ((std::array<int, 5>{l.view.izX1, l.view.izX3, l.view.izY1, l.view.izY3, l.vars.zPlane}),
              (std::array<int, 5>{3, 7, 1, 2, 3}));
    fields.z = "4";
    getLimitVals(l.vars, l.view, fields);
    EXPECT_EQ(l.vars.zPlane, 1);
    EXPECT_EQ(l.view.currentPlane, 1);
}

TEST(LumsketData, ExtractedPlaneHoldsTheValuesThroughTheLocation) {
    vltest::TempDir dir;
    vltest::writeVl(dir.file("s3.ft3"), header(3, 3, 1, true, false), vltest::ramp(3 * PLANE));
    vltest::writeVl(dir.file("s4.ft4"), header(4, 3, 2, true, false), vltest::ramp(6 * PLANE));
    Loaded l = load(dir, "s3.ft3", 1, 1);
    ASSERT_EQ(l.status, 0);
    l.view.currentXLoc = 5;
    l.view.currentYLoc = 2;
    const std::string in = dir.path().string() + "/s3.ft3";
    EXPECT_EQ(ext2dCommand(l.vars, l.view, 1), "readROI -in " + in + " -out ext.dat -ndim 2 -ov -x X -y Z -dz Y 2 0");
    EXPECT_EQ(ext2dCommand(l.vars, l.view, 2), "readROI -in " + in + " -out ext.dat -ndim 2 -ov -x Z -y Y -dz X 5 0");
    EXPECT_EQ(ext2dCommand(l.vars, l.view, 3), "");  // no A axis
    Loaded four = load(dir, "s4.ft4", 2, 1);
    four.view.currentXLoc = 5;
    four.view.currentYLoc = 2;
    EXPECT_EQ(ext2dCommand(four.vars, four.view, 5),
              "readROI -in " + dir.path().string() + "/s4.ft4 -out ext.dat -ndim 2 -ov -x Z -y A -dz X 5 0 -da Y 2 0");
    // A name the shell would split or expand goes as one quoted word.
    l.vars.fileName = "a b;$(x)'.ft3";
    const std::string quoted = "readROI -in '" + dir.path().string() + "/a b;$(x)'\\''.ft3' -out";
    EXPECT_EQ(ext2dCommand(l.vars, l.view, 1).substr(0, quoted.size()), quoted);
    l.vars.fileName = "s3.ft3";

    // Run for real: the plane of X and Z at row 2 is read in place of the data.
    const std::string saved = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (vltest::binDir() + ":" + saved).c_str(), 1);
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path());
    const int status = set_up_ext2d(l.vars, l.view, 1);
    std::filesystem::current_path(cwd);
    setenv("PATH", saved.c_str(), 1);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(l.vars.fileName, "ext.dat");
    EXPECT_EQ(l.view.prevFileName, "s3.ft3");
    ASSERT_EQ(l.view.size, 8);
    ASSERT_EQ(l.view.specnum, 3);
    for (int z = 1; z <= 3; z++)
        for (int x = 1; x <= 8; x++)
            EXPECT_EQ(l.view.matrix[static_cast<size_t>((z - 1) * 8 + x - 1)], atIndex(z, x, 2)) << x << " " << z;
}

TEST(LumsketData, LargestPlaneOfAFrequencyDomainSeries) {
    vltest::TempDir dir;
    std::vector<float> hdr = header(3, 3, 1, false, false);
    for (int d = 1; d <= 3; d++) vltest::setAxisWord(hdr, vltest::AxisWord::FTFLAG, d, 1);
    const float peaks[3] = {5, -9, 9};  // the lower plane wins a tie
    for (int z = 1; z <= 3; z++) {
        std::vector<float> data(PLANE, 1.0f);
        data[7] = peaks[z - 1];
        vltest::writeVl(dir.file("f00" + std::to_string(z) + ".ft2"), hdr, data);
        vltest::writeVl(dir.file("n00" + std::to_string(z) + ".ft2"), hdr, std::vector<float>(PLANE, 0.0f));
    }
    DisplayVars v;
    ViewState view;
    updateZPlaneLoc(v, view, dir.path().string() + "/f%03d.ft2");
    EXPECT_EQ(v.zPlane, 2);
    v.zPlane = 3;
    updateZPlaneLoc(v, view, dir.path().string() + "/n%03d.ft2");
    EXPECT_EQ(v.zPlane, 3);
}

}  // namespace
