// readROI and resampleROI through brannel on spectra the tests write: the
// extracted matrices and headers against values computed here from the
// data's closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "shellrun.h"
#include "testutil.h"
#include "vlfile.h"

namespace {

using namespace vltest;
using shelltest::runScript;

// The 2D spectrum of the tests: 16 x 8 real points in the frequency domain,
// value 100 row + col - 350 (0-based), so that some values are negative and
// every position is told apart. X: 1600 Hz over 16 points at 100 MHz with
// origin 0, so point k lies at (16 - k) ppm; Y: 800 Hz over 8 points at
// 50 MHz, point k at 2 (8 - k) ppm.
constexpr int NX = 16, NY = 8;

float value(int row, int col) { return 100.0f * row + col - 350.0f; }

std::vector<float> header2D() {
    Shape s;
    s.x = NX;
    s.y = NY;
    s.stream = false;
    std::vector<float> h = makeHeader(s);
    const float sw[2] = {1600, 800}, obs[2] = {100, 50};
    for (int axis = 1; axis <= 2; ++axis) {
        setAxisWord(h, AxisWord::FTFLAG, axis, 1);
        setAxisWord(h, AxisWord::SW, axis, sw[axis - 1]);
        setAxisWord(h, AxisWord::OBS, axis, obs[axis - 1]);
        setAxisWord(h, AxisWord::ORIG, axis, 0);
        setAxisWord(h, AxisWord::CAR, axis, sw[axis - 1] / 2 / obs[axis - 1]);
        setAxisWord(h, AxisWord::CENTER, axis, axis == 1 ? NX / 2 + 1 : NY / 2 + 1);
    }
    return h;
}

void write2D(const TempDir &dir) {
    std::vector<float> data;
    for (int row = 0; row < NY; ++row)
        for (int col = 0; col < NX; ++col) data.push_back(value(row, col));
    writeVl(dir.file("f.dat"), header2D(), data);
}

// Saves the matrix and header of an ROI as m<id>.dat and h<id>.dat.
const char *const saveProc = R"tcl(
proc saveROI {id} {
    set info [getROIInfo -roi $id -n]
    save m$id.dat [lindex $info 0] [lindex $info 3]
    save h$id.dat [lindex $info 1] 512
    puts "sizes $id [lindex $info 2]"
}
)tcl";

std::vector<float> floatsOf(const std::string &path) {
    const std::vector<uint8_t> bytes = readBytes(path);
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

struct Extraction {
    const char *options;
    int sx, sy;
    std::function<float(int i, int j)> expected;  // ROI point (i, j), 0-based
};

TEST(ReadROI, MatricesHoldTheRequestedRegion) {
    const Extraction cases[] = {
        {"-x X_AXIS 3 10 -y Y_AXIS 2 5", 8, 4, [](int i, int j) { return value(1 + j, 2 + i); }},
        {"-x X_AXIS 13 -y Y_AXIS", 4, 8, [](int i, int j) { return value(j, 12 + i); }},
        {"-x X_AXIS 7ppm 9ppm -y Y_AXIS 1 2", 3, 2, [](int i, int j) { return value(j, 6 + i); }},
        {"-x X_AXIS 9ppm 7ppm -y Y_AXIS 1 2", 3, 2, [](int i, int j) { return value(j, 6 + i); }},
        {"-dx X_AXIS 8.0ppm -y Y_AXIS 1 1", 1, 1, [](int, int j) { return value(j, 7); }},
        {"-dx X_AXIS 8ppm 3 -y Y_AXIS 1 1", 7, 1, [](int i, int j) { return value(j, 4 + i); }},
        {"-x X_AXIS 10.7 12.2 -y Y_AXIS 1 1", 3, 1, [](int i, int j) { return value(j, 9 + i); }},
        {"-x X_AXIS 10.2 12.6 -y Y_AXIS 1 1", 4, 1, [](int i, int j) { return value(j, 9 + i); }},
        // The first ROI axis fed by the source Y axis: Y varies fastest.
        {"-x Y_AXIS 2 4 -y X_AXIS 5 6", 3, 2, [](int i, int j) { return value(1 + i, 4 + j); }},
        // Only -y given: the ROI's x axis defaults to the unused source X.
        {"-y Y_AXIS 3 4", 16, 2, [](int i, int j) { return value(2 + j, i); }},
        {"-x X_AXIS 3 10 -y Y_AXIS 2 5 -abs", 8, 4, [](int i, int j) { return std::fabs(value(1 + j, 2 + i)); }},
        {"-x X_AXIS 3 10 -y Y_AXIS 2 5 -w X_AXIS 0", 8, 4, [](int i, int j) { return value(1 + j, 2 + i); }},
        // A 1D ROI along Y of a 10 by 4 region: the mean of each row.
        {"-ndim 1 -x Y_AXIS 1 4 -y X_AXIS 1 10", 4, 1, [](int i, int) { return 100.0f * i + 4.5f - 350.0f; }},
        // The same with the skyline: the value of largest magnitude.
        {"-ndim 1 -proj -x Y_AXIS 1 4 -y X_AXIS 1 10", 4, 1,
         [](int i, int) { return std::fabs(value(i, 9)) > std::fabs(value(i, 0)) ? value(i, 9) : value(i, 0); }},
    };
    for (const Extraction &c : cases) {
        TempDir dir;
        write2D(dir);
        const std::string script =
            std::string(shelltest::kBufferProcs) + saveProc + "readROI -in f.dat " + c.options + "\nsaveROI 1\n";
        const auto r = runScript(dir, script);
        EXPECT_RAN(r);
        const std::vector<float> m = floatsOf(dir.file("m1.dat"));
        ASSERT_EQ(m.size(), static_cast<size_t>(c.sx * c.sy)) << c.options;
        for (int j = 0; j < c.sy; ++j)
            for (int i = 0; i < c.sx; ++i)
                EXPECT_NEAR(m[i + c.sx * j], c.expected(i, j), 1e-3) << c.options << " at " << i << "," << j;
        const VlData h{floatsOf(dir.file("h1.dat")), {}};
        EXPECT_EQ(h.axis(AxisWord::SIZE, 1), c.sx) << c.options;
    }
}

TEST(ReadROI, HeaderDescribesTheRegionAsASpectrum) {
    TempDir dir;
    write2D(dir);
    const auto r = runScript(dir, std::string(shelltest::kBufferProcs) + saveProc + R"tcl(
readROI -roi 1 -in f.dat -x X_AXIS 3 10 -y Y_AXIS
readROI -roi 2 -in f.dat -x Y_AXIS 2 5 -y X_AXIS
saveROI 1
saveROI 2
)tcl");
    EXPECT_RAN(r);
    EXPECT_TRUE(shelltest::contains(r.out, "sizes 1 8 8")) << r.out;
    EXPECT_TRUE(shelltest::contains(r.out, "sizes 2 4 16")) << r.out;

    const std::vector<float> src = header2D();
    auto hz = [](const std::vector<float> &h, int axis, double k) {
        const double n = axisWord(h, AxisWord::SIZE, axis);
        return axisWord(h, AxisWord::ORIG, axis) + (n - k) * axisWord(h, AxisWord::SW, axis) / n;
    };
    const std::vector<float> h1 = floatsOf(dir.file("h1.dat"));
    EXPECT_EQ(h1[DIMCOUNT], 2);
    EXPECT_EQ(h1[PIPEFLAG], 0);
    EXPECT_NEAR(axisWord(h1, AxisWord::SW, 1), 800, 1e-3);
    // Each ROI point lies at the frequency of the source point it came from.
    for (int k = 1; k <= 8; ++k) EXPECT_NEAR(hz(h1, 1, k), hz(src, 1, k + 2), 1e-2) << k;
    for (int k = 1; k <= 8; ++k) EXPECT_NEAR(hz(h1, 2, k), hz(src, 2, k), 1e-2) << k;
    // The X range is recorded; the whole Y range leaves the limits alone.
    const int x1Loc = 257, xnLoc = 258;  // X1 and XN of the F2 parameter set
    EXPECT_EQ(h1[x1Loc], 3);
    EXPECT_EQ(h1[xnLoc], 10);

    // Transposed: ROI axis 1 takes the source Y axis's parameters.
    const std::vector<float> h2 = floatsOf(dir.file("h2.dat"));
    EXPECT_EQ(h2[DIMORDER1], 1);
    EXPECT_EQ(h2[DIMORDER1 + 1], 2);
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(hz(h2, 1, k), hz(src, 2, k + 1), 1e-2) << k;
    for (int k = 1; k <= 16; ++k) EXPECT_NEAR(hz(h2, 2, k), hz(src, 1, k), 1e-2) << k;
}

TEST(ReadROI, CentreAlignmentShiftsDataAndCarrierByTheFraction) {
    TempDir dir;
    write2D(dir);
    const auto r = runScript(dir, std::string(shelltest::kBufferProcs) + saveProc + R"tcl(
readROI -roi 1 -in f.dat -dx X_AXIS 10.3 2 -y Y_AXIS 1 2
readROI -roi 2 -in f.dat -dx X_AXIS 10.3 2 -y Y_AXIS 1 2 -center x
saveROI 1
saveROI 2
)tcl");
    EXPECT_RAN(r);
    // Points 8 to 12; the requested centre 10.3 lies 0.3 points right of
    // the region's centre 10, so the aligned data are read 0.3 points on.
    const std::vector<float> plain = floatsOf(dir.file("m1.dat"));
    const std::vector<float> aligned = floatsOf(dir.file("m2.dat"));
    ASSERT_EQ(aligned.size(), 10u);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(plain[i + 5 * j], value(j, 7 + i), 1e-4);
            EXPECT_NEAR(aligned[i + 5 * j], value(j, 7 + i) + 0.3f, 1e-4) << i;
        }
    const std::vector<float> h1 = floatsOf(dir.file("h1.dat"));
    const std::vector<float> h2 = floatsOf(dir.file("h2.dat"));
    // 0.3 points of 100 Hz each, the sign of the shift being -0.3.
    EXPECT_NEAR(axisWord(h2, AxisWord::ORIG, 1) - axisWord(h1, AxisWord::ORIG, 1), -30, 1e-2);
    EXPECT_NEAR(axisWord(h2, AxisWord::CAR, 1) - axisWord(h1, AxisWord::CAR, 1), 0.3, 1e-4);
}

// A plane series of 8 planes of 4 x 3 points: plane p (1-based) holds
// 1000 p + 100 row + col.
// The same data as one file, cube.dat, which says so by its pipe flag.
void writeSeries(const TempDir &dir) {
    Shape s;
    s.x = 4;
    s.y = 3;
    s.z = 8;
    s.stream = false;
    std::vector<float> h = makeHeader(s);
    h[PIPEFLAG] = 0.0f;
    std::vector<float> all;
    for (int p = 1; p <= 8; ++p) {
        std::vector<float> plane;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) plane.push_back(1000.0f * p + 100.0f * row + col);
        char name[32];
        std::snprintf(name, sizeof name, "pl%03d.dat", p);
        writeVl(dir.file(name), h, plane);
        all.insert(all.end(), plane.begin(), plane.end());
    }
    h[PIPEFLAG] = 1.0f;
    writeVl(dir.file("cube.dat"), h, all);
}

TEST(ReadROI, PlaneSeriesProjectsTheDroppedAxis) {
    struct Case {
        const char *options;
        std::function<float(int i, int j)> expected;
    };
    const Case cases[] = {
        {"-in pl%03d.dat -z Z_AXIS 5 7", [](int i, int j) { return 6000.0f + 100.0f * j + i; }},
        {"-in pl%03d.dat -z Z_AXIS 5 7 -proj", [](int i, int j) { return 7000.0f + 100.0f * j + i; }},
        // Planes 7 to 10 of 8 wrap to 7, 8, 1 and 2.
        {"-in pl%03d.dat -z Z_AXIS 7 10", [](int i, int j) { return 4500.0f + 100.0f * j + i; }},
        {"-in pl%03d.dat -dz Z_AXIS 3", [](int i, int j) { return 3000.0f + 100.0f * j + i; }},
        // The same data as one file.
        {"-in cube.dat -z Z_AXIS 5 7", [](int i, int j) { return 6000.0f + 100.0f * j + i; }},
    };
    for (const Case &c : cases) {
        TempDir dir;
        writeSeries(dir);
        const auto r = runScript(dir, std::string(shelltest::kBufferProcs) + saveProc + "readROI " + c.options +
                                          " -x X_AXIS -y Y_AXIS\nsaveROI 1\n");
        EXPECT_RAN(r);
        EXPECT_TRUE(shelltest::contains(r.out, "sizes 1 4 3")) << c.options << r.out;
        const std::vector<float> m = floatsOf(dir.file("m1.dat"));
        ASSERT_EQ(m.size(), 12u) << c.options;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i + 4 * j], c.expected(i, j), 1e-2) << c.options;
    }
}

TEST(ReadROI, ThreeDimensionalRoiAndMemoryInput) {
    TempDir dir;
    writeSeries(dir);
    const auto r = runScript(dir, std::string(shelltest::kBufferProcs) + saveProc + R"tcl(
readROI -roi 1 -in pl%03d.dat -ndim 3 -x X_AXIS 2 3 -y Y_AXIS -z Z_AXIS 4 5
readROI -roi 2 -inROI 1 -ndim 2 -x Y_AXIS 2 3 -y X_AXIS
saveROI 1
saveROI 2
puts "centre [getROICenter -roi 1]"
)tcl");
    EXPECT_RAN(r);
    EXPECT_TRUE(shelltest::contains(r.out, "sizes 1 2 3 2")) << r.out;
    const std::vector<float> m = floatsOf(dir.file("m1.dat"));
    ASSERT_EQ(m.size(), 12u);
    double total = 0, moment[3] = {0, 0, 0};
    for (int z = 0; z < 2; ++z)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 2; ++i) {
                const float v = 1000.0f * (4 + z) + 100.0f * j + 1 + i;
                EXPECT_EQ(m[i + 2 * (j + 3 * z)], v);
                total += v;
                moment[0] += (i + 1) * v;
                moment[1] += (j + 1) * v;
                moment[2] += (z + 1) * v;
            }
    const std::vector<double> centre = shelltest::numbers(r.out.substr(r.out.find("centre ") + 7));
    ASSERT_EQ(centre.size(), 3u);
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(centre[d], moment[d] / total, 1e-4);

    // The 3D ROI as input: rows 2 and 3 of its Y axis, the Z axis projected
    // (mean of the two planes), Y fastest.
    const std::vector<float> m2 = floatsOf(dir.file("m2.dat"));
    ASSERT_EQ(m2.size(), 4u);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(m2[i + 2 * j], 4500.0f + 100.0f * (1 + i) + 1 + j, 1e-2);
}

TEST(ResampleROI, OutputTakesTheInputOnTheReferenceGrid) {
    TempDir dir;
    write2D(dir);
    const auto r = runScript(dir, std::string(shelltest::kBufferProcs) + saveProc + R"tcl(
readROI -roi 1 -in f.dat -ndim 1 -x X_AXIS -y Y_AXIS 2 2
readROI -roi 2 -in f.dat -ndim 1 -x X_AXIS 11ppm 4ppm -y Y_AXIS 3 3
readROI -roi 3 -in f.dat -ndim 1 -x X_AXIS 11ppm 4ppm -y Y_AXIS 3 3
saveROI 2
file rename h2.dat h2before.dat
resampleROI -roi 1 -roiRef 2 -roiOut 3
saveROI 2
saveROI 3
)tcl");
    EXPECT_RAN(r);
    // Points 5 to 12 of row 1 of the source, the grid of the reference.
    const std::vector<float> m = floatsOf(dir.file("m3.dat"));
    ASSERT_EQ(m.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(m[i], value(1, 4 + i), 1e-3) << i;
    // The reference only lends its grid.
    EXPECT_EQ(floatsOf(dir.file("h2.dat")), floatsOf(dir.file("h2before.dat")));
    const std::vector<float> ref = floatsOf(dir.file("m2.dat"));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ref[i], value(2, 4 + i));
}

TEST(ReadROI, FailuresNameTheirCause) {
    struct Case {
        const char *command;
        const char *message;
    };
    const Case cases[] = {
        {"readROI -in f.dat -x X_AXIS -y X_AXIS", "ReadROI Error: redundant axis X_AXIS."},
        {"readROI -in f.dat -x Q_AXIS", "ReadROI Error: bad axis name Q_AXIS."},
        {"readROI -in f.dat -y Y_AXIS -dx", "ReadROI Error: Error in -dx limits."},
        {"readROI -roi -1 -in f.dat", "ReadROI Error: ROI ID must be non-negative."},
        {"readROI -roi 3", "ReadROI Error: Error: missing -inPtr argument."},
        {"readROI -in f.dat -ndim 3", "ReadROI Error: Bad Dimension Order"},
        {"readROI -in f.dat -ndim 5", "ReadROI Error: Bad DimCount 5"},
        {"readROI -in nothere.dat", "ReadROI Error: Error reading header in nothere.dat"},
        {"readROI -roi 2 -inROI 2", "ReadROI Error: Error: ROI ID and input ID must differ."},
        {"readROI -in f.dat -w X_AXIS", "ReadROI Error: bad argument count for weights."},
        // An input ROI without data and a handle that does not parse.
        {"readROI -roi 3 -inROI 8", "ReadROI Error: Error finding ROI 8."},
        {"readROI -roi 3 -inROI 1", "ReadROI Error: Error: missing -inPtr argument."},
        {"readROI -roi 3 -inPtr nonsense -inHdr nonsense", "ReadROI Error: Error: missing -inPtr argument."},
        {"resampleROI -roi 9", "resampleROI Error Finding Input ROI 9."},
        {"freeROI -roi 7", "FreeROI Error: Error Finding ROI 7."},
        {"setCellKey -cell 9 -key a b", "SetCellKey Error: SetCellKey Error: Bad Cell 9"},
        {"setROIKey -roi 4 -key a b", "SetROIKey Error: Error Finding ROI 4."},
        {"plotROI", "Error: unknown ROI command plotROI"},
    };
    TempDir dir;
    write2D(dir);
    std::string script;
    for (const Case &c : cases) script += std::string("puts [catch {") + c.command + "}]\n";
    const auto r = runScript(dir, script);
    EXPECT_RAN(r);
    const std::vector<std::string> errs = shelltest::lines(r.err);
    size_t at = 0;
    for (const Case &c : cases) {
        bool found = false;
        for (; at < errs.size() && !found; ++at) found = errs[at] == c.message;
        EXPECT_TRUE(found) << c.command << "\n" << r.err;
    }
    for (const std::string &line : shelltest::lines(r.out)) EXPECT_EQ(line, "1");
}

TEST(ReadROI, KeysFreeIdsAndAuxiliaryCopies) {
    TempDir dir;
    write2D(dir);
    const auto r = runScript(dir, R"tcl(
readROI -roi 4 -in f.dat -x X_AXIS 1 2 -y Y_AXIS 1 2 -key name HN shift -2.5
puts [getROIInfo -roi 4]
puts [getROIInfo -free]
freeROI -roi 4
puts "gone {[getROIInfo -roi 4]}"
readROI -roi 5 -in f.dat -naux 2
puts [llength [lindex [getROIInfo -roi 5 -aux] 3]]
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> out = shelltest::lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out;
    EXPECT_TRUE(out[0].ends_with("{2 2}")) << out[0];
    EXPECT_EQ(out[1], "2");
    EXPECT_EQ(out[2], "gone {}");
    EXPECT_EQ(out[3], "2");
}

}  // namespace
