// pkFindROI through brannel: a script reads a region of a spectrum written
// here and picks its peaks into tables that are checked against the peaks'
// closed form; options that keep, append to or rewrite the list across
// commands; failures in the command's own words.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pkfixture.h"
#include "shellrun.h"
#include "testutil.h"
#include "vlfile.h"

namespace {

using namespace vltest;
using shelltest::runScript;

// 32 by 16 points; X: 3200 Hz at 100 MHz, origin 0, so point k lies at
// (32 - k) ppm; Y: 1600 Hz at 50 MHz, point k at 2 (16 - k) ppm.
constexpr int NX = 32, NY = 16;

struct Line {
    double x, y, height;
};
const Line LINES[] = {{12.3, 8.6, 1000.0}, {24.0, 5.0, 600.0}, {27.5, 7.0, 300.0}};

void writeSpectrum(const TempDir &dir) {
    Shape s;
    s.x = NX;
    s.y = NY;
    s.stream = false;
    std::vector<float> h = makeHeader(s);
    const float sw[2] = {3200, 1600}, obs[2] = {100, 50};
    for (int axis = 1; axis <= 2; ++axis) {
        setAxisWord(h, AxisWord::FTFLAG, axis, 1);
        setAxisWord(h, AxisWord::SW, axis, sw[axis - 1]);
        setAxisWord(h, AxisWord::OBS, axis, obs[axis - 1]);
        setAxisWord(h, AxisWord::ORIG, axis, 0);
    }
    std::vector<float> data;
    for (int row = 1; row <= NY; ++row)
        for (int col = 1; col <= NX; ++col) {
            double v = 0;
            for (const Line &l : LINES) v += l.height * pktest::gauss(col, l.x, 3) * pktest::gauss(row, l.y, 3);
            data.push_back(static_cast<float>(v));
        }
    writeVl(dir.file("f.dat"), h, data);
}

struct Row {
    std::vector<double> values;
    double operator[](int i) const { return values[i]; }
};

// The data rows of a table: lines that begin with a number.
std::vector<Row> rows(const std::string &text) {
    std::vector<Row> out;
    for (const std::string &line : shelltest::lines(text)) {
        const std::vector<std::string> words = pktest::words(line);
        if (words.empty() || !std::isdigit(static_cast<unsigned char>(words[0][0]))) continue;
        Row r;
        for (const std::string &w : words) r.values.push_back(w == "None" ? 0.0 : std::stod(w));
        out.push_back(r);
    }
    return out;
}

// Columns of a 2D table.
enum { INDEX, X_AXIS, Y_AXIS, X_PPM = 5, Y_PPM, X1 = 13, X3, Y1, Y3, HEIGHT, TYPE = 21, CLUSTID = 23, MEMCNT };

TEST(PkFindROIShell, PicksTheRegionAndWritesTheTable) {
    TempDir dir;
    writeSpectrum(dir);
    const RunResult r = runScript(dir, R"tcl(
readROI -in f.dat -ndim 2 -x X_AXIS 5 30 -y Y_AXIS 2 15 -roi 1
pkFindROI -roi 1 -plus 50 -out region.tab
pkFindROI -roi 1 -plus 50 -parent -out parent.tab
pkFindROI -roi 1 -nopk -clust -noverb -out again.tab
)tcl");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string region = readText(dir.file("region.tab"));
    EXPECT_TRUE(has(region, "REMARK ROI 2D Peak Detection System, File: f.dat\n")) << region;
    EXPECT_TRUE(has(region, "DATA  X_AXIS X            5    30   27.000ppm    2.000ppm\n")) << region;
    EXPECT_TRUE(has(region, "DATA  Y_AXIS Y            2    15   28.000ppm    2.000ppm\n")) << region;
    const std::vector<Row> local = rows(region), parent = rows(readText(dir.file("parent.tab")));
    ASSERT_EQ(local.size(), 3u);
    ASSERT_EQ(parent.size(), 3u);
    // Found in storage order: the line at row 5 first. The weakest line
    // sits on the tail of its neighbour, which pulls it a little.
    const Line order[] = {LINES[1], LINES[2], LINES[0]};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(local[i][X_AXIS], order[i].x - 4, 0.3);
        EXPECT_NEAR(local[i][Y_AXIS], order[i].y - 1, 0.3);
        EXPECT_NEAR(parent[i][X_AXIS], order[i].x, 0.3);
        EXPECT_NEAR(parent[i][Y_AXIS], order[i].y, 0.3);
        EXPECT_NEAR(parent[i][X1], local[i][X1] + 4, 1e-9);
        EXPECT_NEAR(parent[i][Y3], local[i][Y3] + 1, 1e-9);
        // The same ppm either way: the region's header or the source's.
        EXPECT_NEAR(local[i][X_PPM], 32 - order[i].x, 0.3);
        EXPECT_NEAR(local[i][Y_PPM], 2 * (16 - order[i].y), 0.6);
        EXPECT_NEAR(parent[i][X_PPM], local[i][X_PPM], 2e-3);
        EXPECT_NEAR(parent[i][Y_PPM], local[i][Y_PPM], 2e-3);
        EXPECT_NEAR(local[i][HEIGHT], order[i].height, 0.1 * order[i].height);
        EXPECT_EQ(local[i][INDEX], i + 1);
    }
    EXPECT_TRUE(has(readText(dir.file("parent.tab")), "REMARK Parent Spectral Axis Limits:\n\n"));
    EXPECT_TRUE(has(readText(dir.file("parent.tab")), "DATA  X_AXIS X            1    32   31.000ppm    0.000ppm\n"));

    // Rewritten from the kept list with clustering by bounds: the two lines
    // 3.5 and 2 points apart overlap.
    const std::vector<Row> again = rows(readText(dir.file("again.tab")));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0][CLUSTID], again[1][CLUSTID]);
    EXPECT_EQ(again[0][MEMCNT], 2);
    EXPECT_NE(again[2][CLUSTID], again[0][CLUSTID]);
    EXPECT_EQ(again[2][MEMCNT], 1);
}

TEST(PkFindROIShell, AppendResetAndFailures) {
    TempDir dir;
    writeSpectrum(dir);
    const RunResult r = runScript(dir, R"tcl(
readROI -in f.dat -ndim 2 -x X_AXIS 1 16 -y Y_AXIS -roi 1
readROI -in f.dat -ndim 2 -x X_AXIS 17 32 -y Y_AXIS -roi 2
readROI -in f.dat -ndim 1 -x X_AXIS -y Y_AXIS 9 9 -roi 3
pkFindROI -roi 1 -plus 50
pkFindROI -roi 2 -plus 50 -append -out both.tab
puts "dims [catch {pkFindROI -roi 3 -append -plus 50}]"
puts "dx [catch {pkFindROI -roi 2 -dx 1 -plus 50}]"
puts "roi [catch {pkFindROI -roi 7}]"
catch {readROI -in missing.dat -ndim 2 -x X_AXIS -y Y_AXIS -roi 8}
puts "unread [catch {pkFindROI -roi 8}]"
puts "out [catch {pkFindROI -roi 2 -plus 50 -out nodir/x.tab}]"
puts "full [catch {pkFindROI -roi 2 -plus 50 -out /dev/full}]"
pkFindROI -reset
pkFindROI -roi 2 -plus 50 -append -out fresh.tab
)tcl");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *line : {"dims 1", "dx 1", "roi 1", "unread 1", "out 1", "full 1"})
        EXPECT_TRUE(has(r.out, line)) << r.out;
    EXPECT_TRUE(has(r.err, "PkFindROI Error: ROI Dimension count mismatch with existing peaks.")) << r.err;
    EXPECT_TRUE(has(r.err, "PkFindROI Error: Detection limit/dimension count mismatch.")) << r.err;
    EXPECT_TRUE(has(r.err, "Error Finding ROI 7.")) << r.err;
    // A region whose reading failed holds nothing to pick.
    EXPECT_TRUE(has(r.err, "Error Finding ROI 8.")) << r.err;
    EXPECT_TRUE(has(r.err, "PkFindROI Error: Error opening peak output file nodir/x.tab")) << r.err;
    EXPECT_TRUE(has(r.err, "PkFindROI Error: Error writing peak output file /dev/full")) << r.err;

    // Region 1 holds the line at 12.3, region 2 the two others; appended,
    // numbered on.
    const std::vector<Row> both = rows(readText(dir.file("both.tab")));
    ASSERT_EQ(both.size(), 3u);
    EXPECT_NEAR(both[0][X_AXIS], 12.3, 0.1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(both[i][INDEX], i + 1);
    // After the reset the list is empty and numbering starts again.
    const std::vector<Row> fresh = rows(readText(dir.file("fresh.tab")));
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[0][INDEX], 1);
    EXPECT_NEAR(fresh[0][X_AXIS], 24.0 - 16, 0.1);
}

}  // namespace
