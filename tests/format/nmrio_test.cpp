// Region reads and writes of 2D, 3D and 4D data in files and plane series
// made by hand, templates, truncation and the rescan of scale values.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "format/vectorio.h"
#include "swapsettings.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vl;

namespace {

// A real plane of nx x ny tagged values; plane number p.
std::vector<float> plane(int p, int nx, int ny) {
    std::vector<float> d;
    for (int y = 1; y <= ny; ++y)
        for (int x = 1; x <= nx; ++x) d.push_back(vltest::tag(p, y, x));
    return d;
}

// The start x1, y1 is 1-based and nothing wraps here, so a caller passes a range inside the plane.
// For nx 2, region(d, 2, 1, 2, 5, 2) picks indices 8 to 11, which are rows 5 and 6.
std::vector<float> region(const std::vector<float> &d, int nx, int x1, int cols, int y1, int rows) {
    std::vector<float> out;
    for (int y = y1; y < y1 + rows; ++y)
        for (int x = x1; x < x1 + cols; ++x) out.push_back(d[(y - 1) * nx + (x - 1)]);
    return out;
}

// Writes a plane series under a template; plane (z, a) holds tag plane 10a+z.
std::vector<std::string> writeSeries(const vltest::TempDir &dir, const char *tmpl, int nx, int ny, int nz, int na) {
    // The a loop is outside the z loop, so plane (z, a) has index (a - 1) * nz + (z - 1) in the
    // returned names. The 4D cases below hand the list to the reader in this order and index it
    // the same way.
    std::vector<std::string> names;
    std::vector<float> h = vltest::makeHeader({.x = nx, .y = ny, .complexX = false, .stream = false});
    h[vltest::DIMCOUNT] = na > 1 ? 4 : 3;
    h[vltest::F3SIZE] = static_cast<float>(nz);
    h[vltest::F4SIZE] = static_cast<float>(na);
    for (int a = 1; a <= na; ++a) {
        for (int z = 1; z <= nz; ++z) {
            char name[1024];
            // With a single plane axis the template has one field, so z is passed in both places;
            // with A planes the first field takes a and the second z. The name is built by the
            // same planeName that has its own cases further down.
            EXPECT_EQ(planeName(name, sizeof name, (dir.path().string() + "/" + tmpl).c_str(), na > 1 ? a : z, z), 0);
            // In a 3D series a stays at 1, so its files hold tag planes 11, 12 and so on. That is
            // why the 3D case compares against plane(10 + z, ...).
            vltest::writeBytes(name, vltest::fileBytes(h, plane(10 * a + z, nx, ny)));
            names.emplace_back(name);
        }
    }
    return names;
}

// The pointers refer to the strings' own buffers. The vector of names must outlive the result, and
// neither it nor its strings may be changed in size while the pointers are in use.
std::vector<char *> pointers(std::vector<std::string> &names) {
    std::vector<char *> p;
    for (auto &n : names) p.push_back(n.data());
    return p;
}

}  // namespace

TEST(NmrIO, WrappedRowsOfA2DPlane) {
    vltest::TempDir dir;
    const int nx = 5, ny = 8;
    const auto data = plane(0, nx, ny);
    vltest::writeBytes(
        dir.file("p.ft2"),
        vltest::fileBytes(vltest::makeHeader({.x = nx, .y = ny, .complexX = false, .stream = false}), data));
    const std::string path = dir.file("p.ft2");
    const struct {
        int y1, ny;
        std::vector<int> rows;
    } cases[] = {{0, 2, {8, 1}}, {-7, 1, {1}}, {9, 1, {1}}, {-8, 1, {8}}, {7, 4, {7, 8, 1, 2}}, {2, 3, {2, 3, 4}}};
    // Rows wrap with a period of 8, so row y stands for ((y - 1) mod 8) + 1 with a non-negative
    // remainder: 0 and -8 give row 8, while -7 and 9 give row 1. A range may also cross the end,
    // as 7 with a count of 4 gives 7, 8, 1, 2.
    for (const auto &c : cases) {
        std::vector<float> got(2 * c.ny);
        ASSERT_EQ(rdNMRi64(got.data(), path.c_str(), 2, 2, c.y1, c.ny), 0) << c.y1;
        std::vector<float> want;
        for (int row : c.rows) want.insert(want.end(), {vltest::tag(0, row, 2), vltest::tag(0, row, 3)});
        EXPECT_EQ(got, want) << "y1 " << c.y1;
    }
    std::vector<float> whole(nx * ny);
    ASSERT_EQ(rdNMRi64(whole.data(), path.c_str(), 1, nx, 1, ny), 0);
    EXPECT_EQ(whole, data);

    // X does not wrap as Y does. Columns 0 to 1 and 5 to 6 of 5 are refused with a return of 1,
    // and the buffer filled with -1 shows that a refused read leaves the caller's data as it was.
    testing::internal::CaptureStderr();
    std::vector<float> sentinel(4, -1.0f);
    EXPECT_EQ(rdNMRi64(sentinel.data(), path.c_str(), 0, 2, 1, 2), 1);
    EXPECT_EQ(rdNMRi64(sentinel.data(), path.c_str(), 5, 2, 1, 2), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("NMR I/O Error: X Limits (0 1 of 5)."), std::string::npos);
    EXPECT_NE(err.find("NMR I/O Error: X Limits (5 6 of 5)."), std::string::npos);
    EXPECT_EQ(sentinel, std::vector<float>(4, -1.0f));
}

TEST(NmrIO, ComplexRowsHoldRealThenImaginaryHalves) {
    vltest::TempDir dir;
    std::vector<float> d = plane(0, 6, 2);  // 3 complex points per row: 3 real then 3 imaginary
    vltest::writeBytes(dir.file("c.ft2"),
                       vltest::fileBytes(vltest::makeHeader({.x = 3, .y = 2, .complexX = true, .stream = false}), d));
    std::vector<float> got(2);
    // X counts floats here, not complex points, so it runs from 1 to 6 in a row of 3 points.
    // Columns 4 and 5 are the first two imaginary values of row 2.
    ASSERT_EQ(rdNMRi64(got.data(), dir.file("c.ft2").c_str(), 4, 2, 2, 1), 0);
    EXPECT_EQ(got, (std::vector<float>{vltest::tag(0, 2, 4), vltest::tag(0, 2, 5)}));
}

TEST(NmrIO, StreamLayoutFileWrapsOverAllPlanes) {
    vltest::TempDir dir;
    std::vector<float> h = vltest::makeHeader({.x = 2, .y = 2, .complexX = false, .stream = false});
    h[vltest::DIMCOUNT] = 3;
    h[vltest::F3SIZE] = 3;
    h[vltest::PIPEFLAG] = 1;
    // The three planes of two rows are tagged as one plane of six rows, because the reader
    // addresses this layout by a row number that runs on through the planes.
    std::vector<float> d = plane(0, 2, 6);
    vltest::writeBytes(dir.file("s.ft3"), vltest::fileBytes(h, d));
    std::vector<float> got(4);
    ASSERT_EQ(rdNMRi64(got.data(), dir.file("s.ft3").c_str(), 1, 2, 5, 2), 0);
    EXPECT_EQ(got, region(d, 2, 1, 2, 5, 2));
    // Rows 6 and 7 are asked for, and 7 wraps to row 1 of the first plane, not to row 1 of the
    // last. Each row gives two floats, so the wrapped row starts at got[2].
    ASSERT_EQ(rdNMRi64(got.data(), dir.file("s.ft3").c_str(), 1, 2, 6, 2), 0);
    EXPECT_EQ(got[2], vltest::tag(0, 1, 1));
}

TEST(NmrIO, PlaneSeriesThroughTemplates) {
    vltest::TempDir dir;
    auto names3 = writeSeries(dir, "z%03d.ft3", 4, 3, 4, 1);
    auto list3 = pointers(names3);
    std::vector<float> got(2 * 2 * 3);
    // The arguments after the list are the Z size, then start and count for X, Y and Z in turn.
    // The start of 0 wraps to plane 4, and the planes are packed one after another in the order
    // asked for.
    ASSERT_EQ(rdNMRi3D(got.data(), list3.data(), 4, 2, 2, 2, 2, 0, 3), 0);  // planes 4, 1, 2
    std::vector<float> want;
    for (int z : {4, 1, 2}) {
        auto r = region(plane(10 + z, 4, 3), 4, 2, 2, 2, 2);
        want.insert(want.end(), r.begin(), r.end());
    }
    EXPECT_EQ(got, want);

    // Planes 3 and 4, rows 2 to 3, columns 3 to 4: written, then each file compared whole.
    const std::vector<float> patch = {-1, -2, -3, -4, -5, -6, -7, -8};
    ASSERT_EQ(wrNMRi3D(patch.data(), list3.data(), 4, 3, 2, 2, 2, 3, 2), 0);
    for (int z = 1; z <= 4; ++z) {
        std::vector<float> expect = plane(10 + z, 4, 3);
        if (z >= 3) {
            const float *p = patch.data() + (z - 3) * 4;
            expect[1 * 4 + 2] = p[0], expect[1 * 4 + 3] = p[1], expect[2 * 4 + 2] = p[2], expect[2 * 4 + 3] = p[3];
        }
        // Whole planes are compared, so the case also fails if planes 1 and 2, or the values
        // around the patch, are touched. The offset of 2048 skips the header, 512 floats of 4
        // bytes.
        EXPECT_EQ(vltest::bytesToFloats(vltest::readBytes(names3[z - 1]), 2048), expect) << "plane " << z;
    }

    auto names4 = writeSeries(dir, "a%02d_z%03d.ft4", 3, 2, 2, 3);
    auto list4 = pointers(names4);
    std::vector<float> one(3 * 2);
    ASSERT_EQ(rdNMRi4D(one.data(), list4.data(), 2, 3, 1, 3, 1, 2, 2, 1, 3, 1), 0);
    EXPECT_EQ(one, plane(32, 3, 2));  // plane (z 2, a 3) is name 5
    std::vector<float> wrapped(2 * 2 * 2);
    // Both plane axes wrap on their own and Z runs fastest: the planes read are (z 2, a 1), (z 1,
    // a 1), (z 2, a 2) and (z 1, a 2). Each gives two floats starting at X 2, hence the checks at
    // 0, 2 and 4.
    ASSERT_EQ(rdNMRi4D(wrapped.data(), list4.data(), 2, 3, 2, 2, 1, 1, 0, 2, 4, 2), 0);
    EXPECT_EQ(wrapped[0], vltest::tag(12, 1, 2));  // a 4 -> 1, z 0 -> 2
    EXPECT_EQ(wrapped[2], vltest::tag(11, 1, 2));
    EXPECT_EQ(wrapped[4], vltest::tag(22, 1, 2));

    // Write a 2 x 2 x 2 x 2 block back and read every plane as raw bytes.
    std::vector<float> block(16);
    for (int i = 0; i < 16; ++i) block[i] = -1.0f - i;
    ASSERT_EQ(wrNMRi4D(block.data(), list4.data(), 2, 3, 2, 2, 1, 2, 1, 2, 2, 2), 0);
    for (int a = 2; a <= 3; ++a) {
        for (int z = 1; z <= 2; ++z) {
            auto raw = vltest::bytesToFloats(vltest::readBytes(names4[2 * (a - 1) + (z - 1)]), 2048);
            // Each plane takes four values of the block, with Z running faster than A. For a 3 and
            // z 2 the base is (1 * 2 + 1) * 4 = 12, so raw[1] must be block[12], which is -13.
            const int base = ((a - 2) * 2 + (z - 1)) * 4;
            EXPECT_EQ(raw[1], block[base]);
            EXPECT_EQ(raw[2], block[base + 1]);
            EXPECT_EQ(raw[4], block[base + 2]);
            // X 1 lies outside the written columns 2 to 3, so it must still hold its tag. In a row
            // of three floats, raw[4] above is X 2 of row 2.
            EXPECT_EQ(raw[0], vltest::tag(10 * a + z, 1, 1));
        }
    }
    // Unlike reads, writes do not wrap over planes. A 3 with a count of 2 would reach plane 4 of
    // 3, and Z 2 with a count of 4 would reach plane 5 of 4; both return 1, and the message gives
    // start and count.
    testing::internal::CaptureStderr();
    EXPECT_EQ(wrNMRi4D(block.data(), list4.data(), 2, 3, 1, 1, 1, 1, 1, 1, 3, 2), 1);
    EXPECT_EQ(wrNMRi3D(block.data(), list3.data(), 4, 1, 1, 1, 1, 2, 4), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("NMR I/O Error with A Bounds 3 2"), std::string::npos);
    EXPECT_NE(err.find("NMR I/O Error with Z Bounds 2 4"), std::string::npos);
}

TEST(NmrIO, WritesExtendFilesAndKeepAReversedFilesOrder) {
    SwapSettings keep;
    setAutoSwapFlag(1);
    vltest::TempDir dir;
    std::vector<float> h = vltest::makeHeader({.x = 3, .y = 2, .complexX = false, .stream = false});
    vltest::writeBytes(dir.file("n.ft2"), vltest::fileBytes(h, plane(0, 3, 2)));
    const std::vector<float> rows = {7, 8, 9, 10, 11, 12};
    // Rows 3 and 4 lie past the two rows that the header describes, yet the write succeeds and the
    // file grows from 6 to 12 data floats. The new rows begin at float (3 - 1) * 3 = 6.
    ASSERT_EQ(wrNMRi64(rows.data(), dir.file("n.ft2").c_str(), 1, 3, 3, 2), 0);
    auto raw = vltest::bytesToFloats(vltest::readBytes(dir.file("n.ft2")), 2048);
    ASSERT_EQ(raw.size(), 12u);
    EXPECT_EQ(std::vector<float>(raw.begin() + 6, raw.end()), rows);

    vltest::writeBytes(dir.file("r.ft2"), vltest::fileBytes(h, plane(0, 3, 2), true));
    const std::vector<float> two = {-5.5f, 6.25f};
    // The file is in reversed byte order, so the two values must be reversed on their way out.
    // Written in native order they would sit unreadable among reversed neighbours. X 2 of row 2 is
    // float (2 - 1) * 3 + 1 = 4, which is where the expected data changes.
    ASSERT_EQ(wrNMRi64(two.data(), dir.file("r.ft2").c_str(), 2, 2, 2, 1), 0);
    std::vector<float> expect = plane(0, 3, 2);
    expect[4] = -5.5f;
    expect[5] = 6.25f;
    EXPECT_EQ(vltest::readBytes(dir.file("r.ft2")), vltest::fileBytes(h, expect, true));

    std::vector<float> run(2);
    // The position here is a 0-based count of floats after the header, not a 1-based point: 4 with
    // a length of 2 is the pair just written. It comes back in native order although the file is
    // reversed.
    ASSERT_EQ(rdVorlundData64(dir.file("r.ft2").c_str(), run.data(), 4, 2), 0);
    EXPECT_EQ(run, two);
    ASSERT_EQ(wrVorlundData64(dir.file("r.ft2").c_str(), rows.data(), 0, 1), 0);
    expect[0] = 7;
    EXPECT_EQ(vltest::readBytes(dir.file("r.ft2")), vltest::fileBytes(h, expect, true));

    // Whole rows in one transfer, longer than any block the writer reverses at once.
    const std::vector<float> big = vltest::makeHeader({.x = 100, .y = 90, .complexX = false, .stream = false});
    vltest::writeBytes(dir.file("big.ft2"), vltest::fileBytes(big, std::vector<float>(9000, 0.0f), true));
    const std::vector<float> planeData = plane(1, 100, 90);
    ASSERT_EQ(wrNMRi64(planeData.data(), dir.file("big.ft2").c_str(), 1, 100, 1, 90), 0);
    EXPECT_EQ(vltest::readBytes(dir.file("big.ft2")), vltest::fileBytes(big, planeData, true));
}

TEST(NmrIO, TemplatesAreClassifiedAndOnlyIntegerFieldsAreFilled) {
    const struct {
        const char *text;
        int count;
    } counts[] = {{"data%03d.ft3", 1}, {"data%02d%03d.ft4", 2},
                  {"100%%.dat", 0},    {"%%%d", 1},
                  {"a%", 0},           {"%s", 1},
                  {nullptr, 0},        {"%", 0}};
    // The count covers conversions of every type tried here, so "%s" gives 1 although planeName
    // refuses it. A "%%" is a literal and a lone "%" at the end counts as nothing, so "%%%d" gives
    // 1.
    for (const auto &c : counts) EXPECT_EQ(getFmtCount(c.text), c.count) << (c.text ? c.text : "null");
    EXPECT_EQ(isZFmt("data%03d.ft3"), 1);
    EXPECT_EQ(isAZFmt("data%02d%03d.ft4"), 1);

    char name[1024];
    ASSERT_EQ(planeName(name, sizeof name, "p%02d_%03ld.ft4", 7, 12), 0);
    EXPECT_STREQ(name, "p07_012.ft4");
    ASSERT_EQ(planeName(name, sizeof name, "100%%.dat", 1, 1), 0);
    EXPECT_STREQ(name, "100%.dat");
    testing::internal::CaptureStderr();
    // "%s" and "%n" would treat a plane number as a pointer, "%f" would read it as a double, and a
    // "*" or a third field would take an argument that is not there. Each must be refused before
    // any formatting takes place.
    for (const char *bad : {"%s.ft3", "x%n", "%d%d%d", "%*d", "%.*d", "%f"})
        EXPECT_EQ(planeName(name, sizeof name, bad, 1, 1), 1) << bad;
    // The full name, long00001.ft2, needs 14 bytes with its terminator. A buffer of 8 makes the
    // call fail; a shortened name could point to another file.
    EXPECT_EQ(planeName(name, 8, "long%05d.ft2", 1, 1), 1);
    // A field width beyond the name is refused before it is formatted:
    // padding to a billion characters would take seconds per name.
    const auto start = std::chrono::steady_clock::now();
    for (const char *wide : {"x%999999999d", "x%.999999999d", "x%2147483647d", "x%99999999999999999999d"})
        for (int i = 0; i < 5; i++) EXPECT_EQ(planeName(name, sizeof name, wide, 1, 1), 1) << wide;
    // The last width does not even fit a 64-bit integer, so the digits must be bounded as they are
    // parsed. All 20 calls share the half second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Template"), std::string::npos);
}

TEST(NmrIO, TruncateBringsEveryFileToItsPredictedSize) {
    vltest::TempDir dir;
    auto names = writeSeries(dir, "t%03d.ft3", 4, 2, 3, 1);
    vltest::writeBytes(names[1], std::vector<uint8_t>(100, 1));  // short, no header
    auto grown = vltest::readBytes(names[2]);
    grown.resize(grown.size() + 40);
    vltest::writeBytes(names[2], grown);
    ASSERT_EQ(truncNMR((dir.path().string() + "/t%03d.ft3").c_str(), 0), 0);
    // The files start out at the right length, too short and too long, and each must end at 2048
    // header bytes plus 4 * 2 real floats. The second file has no header to go by, so its size has
    // to come from the series.
    for (auto &n : names) EXPECT_EQ(vltest::readBytes(n).size(), 2048u + 4 * 8) << n;

    // A one-field template of a 4D header counts its files along A.
    std::vector<float> h = vltest::makeHeader({.x = 2, .y = 2, .complexX = false, .stream = false});
    h[vltest::DIMCOUNT] = 4;
    h[vltest::F3SIZE] = 5;
    h[vltest::F4SIZE] = 3;
    h[vltest::CUBEFLAG] = 1;
    // These files begin as bare headers without data. Each holds a whole cube of 2 * 2 * 5 floats,
    // so it must grow by 80 bytes.
    for (int a = 1; a <= 3; ++a) vltest::writeBytes(dir.file("cube" + std::to_string(a)), vltest::fileBytes(h, {}));
    ASSERT_EQ(truncNMR((dir.path().string() + "/cube%d").c_str(), 0), 0);
    for (int a = 1; a <= 3; ++a)
        EXPECT_EQ(vltest::readBytes(dir.file("cube" + std::to_string(a))).size(), 2048u + 4 * 2 * 2 * 5);
}

TEST(NmrIO, RescanOfScaleValues) {
    SwapSettings keep;
    setAutoSwapFlag(1);
    vltest::TempDir dir;
    std::vector<float> h = vltest::makeHeader({.x = 3, .y = 2, .complexX = false, .stream = false});
    vltest::putText(h, vltest::TITLE, "kept");
    const std::vector<float> d = {4, -2, 9, 1, 0.5f, 3};
    vltest::writeBytes(dir.file("r.ft2"), vltest::fileBytes(h, d, true));
    // The flag is set to a known value first, so that the check after the rescan can tell whether
    // handling a reversed file has altered this shared setting.
    setByteSwapFlag(0);
    ASSERT_EQ(Vastrelo(dir.file("r.ft2").c_str()), 0);
    std::vector<float> expectHdr = h;
    expectHdr[vltest::MINV] = -2;
    expectHdr[vltest::MAXV] = 9;
    // The comparison covers the whole file: only the minimum and maximum words may differ, while
    // the title, the data and the reversed byte order stay.
    EXPECT_EQ(vltest::readBytes(dir.file("r.ft2")), vltest::fileBytes(expectHdr, d, true));
    EXPECT_EQ(getByteSwapFlag(), 0);

    // Complex data, real parts only: the range starts at 0.
    std::vector<float> hc = vltest::makeHeader({.x = 2, .y = 1, .complexX = true, .stream = false});
    vltest::writeBytes(dir.file("c.ft2"), vltest::fileBytes(hc, {3, 5, -7, 8}));
    // Both start at 1, which is none of the expected results, so a value left unset would show.
    // The real parts are 3 and 5 and the imaginary parts -7 and 8, and the two flags after the
    // path choose between them.
    float lo = 1, hi = 1;
    ASSERT_EQ(Vastrelo2(dir.file("c.ft2").c_str(), 1, 0, 0, &lo, &hi), 0);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 5);
    ASSERT_EQ(Vastrelo2(dir.file("c.ft2").c_str(), 0, 1, 0, &lo, &hi), 0);
    EXPECT_EQ(lo, -7);
    EXPECT_EQ(hi, 8);
    EXPECT_EQ(Vastrelo(dir.file("none").c_str()), 1);

    std::string first = dir.file("r.ft2");
    char *list[3] = {first.data(), const_cast<char *>(""), first.data()};
    EXPECT_EQ(Vastrelo3D(list, 3), 1);

    float hdr[FDATASIZE] = {};
    const float rows[6] = {5, 1, -3, 2, 8, 0};
    // Only the first row, 5, 1, -3, is scanned; the 8 in the second row would otherwise become the
    // maximum.
    getNMRMinMax64(rows, 3, 0, 1, hdr);
    EXPECT_EQ(hdr[FDMAX], 5);
    EXPECT_EQ(hdr[FDDISPMIN], 5);
    // The values seen are 5 and -3. If the second row were taken from index 1 instead of 2, the
    // minimum would come out as 1.
    getNMRMinMax64(rows, 1, 2, 2, hdr);  // rows of one value at 0 and 2, skipping imaginaries
    EXPECT_EQ(hdr[FDMIN], -3);
    EXPECT_EQ(hdr[FDMAX], 5);
    EXPECT_EQ(hdr[FDSCALEFLAG], 1);
}
