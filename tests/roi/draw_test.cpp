// ROI drawing, cells and writing through brannel: PostScript plots checked
// by their content against the data's closed form, cell boxes against the
// page geometry, and written ROI files byte by byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "shellrun.h"
#include "testutil.h"
#include "vlfile.h"

namespace {

using namespace vltest;
using shelltest::runScript;

// A 2D spectrum of 32 x 16 real points holding one Gaussian peak at column
// 12, row 6 (0-based): 100 exp(-((c - 12)^2 / 8 + (r - 6)^2 / 4)).
constexpr int NX = 32, NY = 16;

// Half height, the level 50 drawn by the contour test, lies about 2.35 columns or 1.67 rows from
// the peak. The arguments are doubles, so the divisions by 8 and 4 keep their fractions.
double gauss(double c, double r) { return 100.0 * std::exp(-((c - 12) * (c - 12) / 8 + (r - 6) * (r - 6) / 4)); }

// Points go out row by row with the column running fastest, so g.dat holds gauss(c, r) at index r
// x 32 + c, rounded to float.
void writePeak(const TempDir &dir) {
    Shape s;
    s.x = NX;
    s.y = NY;
    s.stream = false;
    std::vector<float> data;
    for (int r = 0; r < NY; ++r)
        for (int c = 0; c < NX; ++c) data.push_back(static_cast<float>(gauss(c, r)));
    writeVl(dir.file("g.dat"), makeHeader(s), data);
}

// A 1D spectrum of the given values.
void write1D(const TempDir &dir, const std::string &name, const std::vector<float> &values) {
    Shape s;
    s.x = static_cast<int>(values.size());
    s.y = 1;
    s.stream = false;
    std::vector<float> h = makeHeader(s);
    // The header is built for a plane with one row; setting the dimension count to 1 turns it into
    // a true 1D file, which the scripts read with -ndim 1.
    h[DIMCOUNT] = 1;
    writeVl(dir.file(name), h, values);
}

// Returns the lines strictly between the first line containing from and the next one containing
// to. Without a from line the result is empty; without a to line it runs to the end of the text.
// Callers therefore check the size or count of what they get, as an empty result would let a loop
// of checks pass.
std::vector<std::string> between(const std::string &text, const std::string &from, const std::string &to) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string &line : shelltest::lines(text)) {
        if (line.find(from) != std::string::npos) {
            in = true;
            continue;
        }
        if (!in) continue;
        if (line.find(to) != std::string::npos) break;
        out.push_back(line);
    }
    return out;
}

// The page of the default paper: 11 x 8.5 inches in landscape at 720 units
// per inch; page y = height - y.
constexpr double pageHeight = 8.5 * 720;

// Draws a single positive level at 50 and maps both ends of the plotted segments back to grid
// coordinates, where the bilinear value of the data must be near that level. A column is 30 units
// wide and a row 50 high, so the peak sits at page x 460, y 550, which is 5570 in the PostScript
// file.
TEST(DrawROI, ContoursLieOnTheLevelOfThePeak) {
    TempDir dir;
    writePeak(dir);
    const auto r = runScript(dir, R"tcl(
readROI -in g.dat -x X_AXIS -y Y_AXIS
plotOpen -plotName out.ps
drawROI -page -x 100 1030 -y 100 850 -plev 1 -nlev 0 -hi 50 -mult 2
plotClose
)tcl");
    EXPECT_RAN(r);
    const std::string ps = readText(dir.file("out.ps"));
    int segments = 0;
    for (const std::string &line : between(ps, "Begin contour plot.", "End contour plot.")) {
        double x1, y1, x2, y2;
        char v;
        // Other drawing operators and text between the markers are skipped; a segment is four
        // numbers followed by V.
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf %c", &x1, &y1, &x2, &y2, &v) != 5 || v != 'V') continue;
        ++segments;
        // Grid column c lies at x = 100 + c (930 / 31), row r at
        // y = 850 - r (750 / 15); the contour crosses grid edges where the
        // linear interpolation of the grid gives the level.
        for (auto [px, py] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
            const double c = (px - 100) * 31 / 930, row = (850 - (pageHeight - py)) * 15 / 750;
            // Clamping to the last but one column and row keeps c0 + 1 and r0 + 1 on the grid: a
            // point on the right edge has c = 31 and becomes c0 = 30 with fc = 1.
            const int c0 = std::clamp(static_cast<int>(c), 0, NX - 2),
                      r0 = std::clamp(static_cast<int>(row), 0, NY - 2);
            const double fc = c - c0, fr = row - r0;
            const double v00 = static_cast<float>(gauss(c0, r0)), v10 = static_cast<float>(gauss(c0 + 1, r0));
            const double v01 = static_cast<float>(gauss(c0, r0 + 1)), v11 = static_cast<float>(gauss(c0 + 1, r0 + 1));
            const double bilinear =
                (1 - fc) * (1 - fr) * v00 + fc * (1 - fr) * v10 + (1 - fc) * fr * v01 + fc * fr * v11;
            EXPECT_NEAR(bilinear, 50.0, 2.5) << line;
        }
    }
    // Guards against a plot without segments, for which the loop above would check nothing.
    EXPECT_GT(segments, 12);
}

TEST(DrawROI, OneDimensionalTraceIsAPathThroughTheValues) {
    TempDir dir;
    const std::vector<float> values = {0, 5, 5, 5, 10, 2, 8, 8, 3, 6};
    write1D(dir, "t.dat", values);
    const auto r = runScript(dir, R"tcl(
readROI -in t.dat -ndim 1 -x X_AXIS
plotOpen -plotName out.ps
drawROI -page -x 100 1000 -y 100 700
plotClose
)tcl");
    EXPECT_RAN(r);
    const std::string ps = readText(dir.file("out.ps"));
    std::vector<std::pair<int, int>> path;
    for (const std::string &line : between(ps, "Begin 1D plot.", "End 1D plot.")) {
        int x, y;
        char op;
        if (std::sscanf(line.c_str(), "%d %d %c", &x, &y, &op) == 3 && (op == 'M' || op == 'L')) path.push_back({x, y});
    }
    // Upright trace between the minimum 0 and the maximum 10: point i at
    // x = 100.5 + 100 i, value v at y = 700.5 - 60 v, truncated.
    auto at = [&](int i) {
        const int x = static_cast<int>(100.5 + i * 900.0 / 9);
        const int y = static_cast<int>(700.5 - values[i] * 600.0 / 10);
        return std::pair<int, int>(x, static_cast<int>(pageHeight + 0.5) - y);
    };
    // The flat runs 5 5 5 and 8 8 are drawn by their ends only.
    const std::vector<int> drawn = {0, 1, 3, 4, 5, 6, 7, 8, 9};
    // The sizes must agree before path is indexed with k below.
    ASSERT_EQ(path.size(), drawn.size()) << ps;
    for (size_t k = 0; k < drawn.size(); ++k) EXPECT_EQ(path[k], at(drawn[k])) << k;
}

// The coordinate lists pair up: four x and four y values make two separate segments, while three
// of each leave an end without a partner and are refused. The repeated blanks in the text shrink
// to one, since the command sees separate words and joins them again.
TEST(DrawROI, TextAndShapesOnThePage) {
    TempDir dir;
    writePeak(dir);
    const auto r = runScript(dir, R"tcl(
readROI -in g.dat -x X_AXIS -y Y_AXIS
plotOpen -plotName out.ps
drawText -verb -x 200 -y 300 -text Peak  near   12
drawLine -x 110 120 130 140 -y 150 160 170 180
puts [catch {drawLine -x 10 20 30 -y 50 60 70}]
drawBox -x 100 300 -y 400 200
plotClose
)tcl");
    EXPECT_RAN(r);
    EXPECT_TRUE(shelltest::contains(r.err, "DrawText X: 200 Y: 300 Justify: 0 Rotation: 0 Text: Peak near 12"))
        << r.err;
    EXPECT_TRUE(shelltest::contains(r.err, "ROI Graphics Draw Error: bad or missing -x/-y coords.")) << r.err;
    EXPECT_EQ(r.out, "1\n");
    const std::string ps = readText(dir.file("out.ps"));
    EXPECT_TRUE(shelltest::contains(ps, "(Peak near 12)")) << ps;
    const int h = static_cast<int>(pageHeight);
    std::ostringstream line1, line2;
    // Page y runs down and PostScript y runs up, so page y 150 is written as 6120 - 150 = 5970.
    line1 << 110 << " " << h - 150 << " " << 120 << " " << h - 160 << " V";
    line2 << 130 << " " << h - 170 << " " << 140 << " " << h - 180 << " V";
    EXPECT_TRUE(shelltest::contains(ps, line1.str())) << ps;
    EXPECT_TRUE(shelltest::contains(ps, line2.str())) << ps;
    // The box's corners in ascending order, four sides in one path.
    const std::vector<std::string> box = between(ps, "Begin ROI Shape drawBox.", "closepath");
    std::ostringstream side;
    // The box was given with y 400 before 200; its left side must run between those two at x =
    // 100, as 100 5720 100 5920 V.
    side << 100 << " " << h - 400 << " " << 100 << " " << h - 200 << " V";
    ASSERT_FALSE(box.empty()) << ps;
    EXPECT_TRUE(shelltest::contains(ps, side.str())) << ps;
}

// The four drawings depend on their order, because -hi Freeze reuses the 1000 and 2000 set by the
// drawing before it. The four commands under catch then fail for a bad axis word, a bad paper
// name, a missing -roiY and a missing -roi. Finally drawSettings shows its flag through the Tcl
// variable extendedColorFlag.
TEST(DrawSettings, LevelsAndOptionFailures) {
    TempDir dir;
    write1D(dir, "t.dat", {-5, 0, 50, 200, 7});
    writePeak(dir);
    const auto r = runScript(dir, R"tcl(
readROI -roi 1 -in t.dat -ndim 1 -x X_AXIS
readROI -roi 2 -in g.dat -x X_AXIS -y Y_AXIS
plotOpen -plotName out.ps
drawROI -page -roi 1 -verb -hi 10%
drawROI -page -roi 2 -verb -hi 1000 -lhi 2000
drawROI -page -roi 2 -verb -hi Freeze
drawROI -page -roi 1 -verb
puts [catch {drawROI -page -roi 2 -axis Left Q}]
puts [catch {drawROI -page -roi 2 -paper Z9}]
puts [catch {drawROI -page -roi 2 -roiY 9}]
puts [catch {drawROI -page -roi 7}]
drawSettings -page -extendedColor
puts "extended $extendedColorFlag"
drawSettings -page -noextendedColor
puts "extended $extendedColorFlag"
plotClose
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1\n1\n1\n1\nextended 1\nextended 0\n");
    std::vector<std::string> contours;
    for (const std::string &line : shelltest::lines(r.err))
        if (line.rfind("Contours:", 0) == 0) contours.push_back(line);
    // A percentage of the larger magnitude (200) for the first level, the
    // unread last text "Full" as 0; given numbers; the previous levels; and
    // the whole range of a 1D ROI.
    const std::vector<std::string> expected = {
        "Contours: Pos: 10 Neg: 10 FHi: 20 LHi: 0 Factor: 1.30",
        "Contours: Pos: 10 Neg: 10 FHi: 1000 LHi: 2000 Factor: 1.30",
        "Contours: Pos: 10 Neg: 10 FHi: 1000 LHi: 2000 Factor: 1.30",
        "Contours: Pos: 10 Neg: 10 FHi: -5 LHi: 200 Factor: 1.30",
    };
    // Comparing the whole list also fixes the number and order of the Contours lines, not just
    // their text.
    EXPECT_EQ(contours, expected) << r.err;
    for (const char *message :
         {"DrawROI Error: bad -axis keyword Q.", "PlotSettings Error: ROI PlotInfo error: bad paper type Z9.",
          "DrawROI Error: Error finding ROI 9.", "DrawROI Error: Error finding ROI 7."})
        EXPECT_TRUE(shelltest::contains(r.err, message)) << message << "\n" << r.err;
}

// Defines cells in several ways and reads their boxes back in page units. Cell 5 is placed
// relative to cell 3, so cell 3 has to be defined first, and the last query relies on drawROI
// having put ROI 1 into cell 3.
TEST(Cells, BoxesFromCellOptions) {
    TempDir dir;
    writePeak(dir);
    // On the page the whole area runs from 0.125 in to the page size less
    // 0.125 in: 90 to 7830 across, 90 to 6030 down.
    const auto r = runScript(dir, R"tcl(
readROI -in g.dat -x X_AXIS -y Y_AXIS
plotOpen -plotName out.ps
defineCell -page -cell 2 -subw 2 1 2 1
puts [getCellInfo -cell 2]
defineCell -page -cell 3 -x 500 200 -y 300 400
puts [getCellInfo -cell 3]
defineCell -page -cell 4 -x -100 99999 -y 100 200
puts [getCellInfo -cell 4]
defineCell -page -cell 5 -cellRef 3 -dx 10% 50% -y 100 110
puts [getCellInfo -cell 5]
setCellKey -cell 5 -key name A
puts [catch {defineCell -page -roi 9 -cell 6 -ux 0 1ppm/cm}]
drawROI -page -roi 1 -cell 3
puts [getCellInfo -x 300 -y 350]
plotClose
)tcl");
    EXPECT_RAN(r);
    std::vector<std::string> out;
    for (const std::string &line : shelltest::lines(r.out))
        if (!line.empty()) out.push_back(line);
    // The indexing below needs at least six lines; blank ones were dropped above so that they
    // cannot shift the indices.
    ASSERT_GE(out.size(), 6u) << r.out << r.err;
    // Two across, the second: step (7740 - 1) / 2; one down: the whole
    // range less its first and last pixel.
    EXPECT_EQ(out[0], " 2 {3960 7828} {91 6029}");
    // The x limits were given as 500 200 and come back in ascending order.
    EXPECT_EQ(out[1], " 3 {200 500} {300 400}");
    // Limits beyond the page are pulled in to the whole area, -100 to 90 and 99999 to 7830, while
    // the y limits inside it stay as given.
    EXPECT_EQ(out[2], " 4 {90 7830} {100 200}");
    // A tenth into cell 3 (200 to 500) and half its extent wide.
    EXPECT_EQ(out[3], " 5 {230 380} {100 110}");
    EXPECT_EQ(out[4], "1");
    EXPECT_TRUE(shelltest::contains(r.err, "DefineCell Error: Error finding X ROI.")) << r.err;
    // The point (300, 350) lies inside cell 3, which spans 200 to 500 across and 300 to 400 down,
    // and the answer names that cell.
    EXPECT_EQ(out[5], "{300 350} 1 1 {3  1}");
}

// Without a cell or ROI reference, spec2pix returns plain numbers unchanged and pix2spec answers
// 0. With cell 2 and ROI 1 the axes apply: the 32 points span 930 units across, and point 1 of y
// lies at the bottom edge, 850. So pixel (100, 850) is point (1, 1), and point (32, 1) is pixel
// (1030, 850).
TEST(SpecPix, ConversionsAnswerTheirCoordinates) {
    TempDir dir;
    writePeak(dir);
    const auto r = runScript(dir, R"tcl(
readROI -in g.dat -x X_AXIS -y Y_AXIS
plotOpen -plotName out.ps
puts [spec2pix -page -x 150 -y 250]
puts [pix2spec -page -x 150]
defineCell -page -cell 2 -x 100 1030 -y 100 850
puts [pix2spec -page -cell 2 -roiRef 1 -x 100 -y 850]
puts [spec2pix -page -cell 2 -roiRef 1 -x 32pts -y 1pts]
plotClose
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> out = shelltest::lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out << r.err;
    EXPECT_EQ(out[0], "150.000000 250.000000");
    EXPECT_EQ(out[1], "0.000000");
    EXPECT_EQ(out[2], "1.000000 1.000000");
    EXPECT_EQ(out[3], "1030.000000 850.000000");
}

// The file starts as a bare header from -init, and three appends of the same 512-point ROI make it
// a plane of three rows. The copy is taken before the two failing appends, so the byte comparison
// shows that a strip of 256 points was refused without touching the header or the data.
TEST(WriteROI, StripSeriesGrowsByAppends) {
    TempDir dir;
    std::vector<float> values(512);
    // The values repeat after 37 points, which does not divide 512, so the pattern breaks at each
    // row boundary and a row stored a few points off cannot match.
    for (int i = 0; i < 512; ++i) values[i] = static_cast<float>(i % 37) - 5.0f;
    write1D(dir, "s.dat", values);
    std::vector<float> shortValues(256, 1.0f);
    write1D(dir, "short.dat", shortValues);
    const auto r = runScript(dir, R"tcl(
readROI -roi 1 -in s.dat -ndim 1 -x X_AXIS
readROI -roi 2 -in short.dat -ndim 1 -x X_AXIS
writeROI -init -out strips.dat
writeROI -roi 1 -out strips.dat -append -offset 0 -step 1
writeROI -roi 1 -out strips.dat -append
writeROI -roi 1 -out strips.dat -append
file copy strips.dat before.dat
puts [catch {writeROI -roi 2 -out strips.dat -append}]
puts [catch {writeROI -roi 1 -append}]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1\n1\n");
    EXPECT_TRUE(shelltest::contains(r.err, "WriteROI Error: Bad append size or dimension count.")) << r.err;
    EXPECT_TRUE(shelltest::contains(r.err, "WriteROI Error: ROI Append requires an output name.")) << r.err;
    EXPECT_EQ(readBytes(dir.file("strips.dat")), readBytes(dir.file("before.dat")));

    const VlData f = readVl(dir.file("strips.dat"));
    ASSERT_EQ(f.data.size(), 3u * 512);
    EXPECT_EQ(f.hdr[DIMCOUNT], 2);
    EXPECT_EQ(f.hdr[TRANSPOSED], 1);
    // Size and sweep width of the second axis both follow the number of appended strips.
    EXPECT_EQ(f.axis(AxisWord::SIZE, 2), 3);
    EXPECT_EQ(f.axis(AxisWord::SW, 2), 3);
    EXPECT_EQ(f.axis(AxisWord::OBS, 2), -1);
    EXPECT_EQ(f.axis(AxisWord::ORIG, 2), -2);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 512; ++i) ASSERT_EQ(f.data[row * 512 + i], values[i]);
}

// An existing output is refused unless -ov is given. The first write holds points 2 to 4 and the
// replacement points 5 and 6, so finding just {5, 6} and a size of 2 shows that the longer old
// content is gone.
TEST(WriteROI, NamedOutputsAndStandardOutput) {
    TempDir dir;
    write1D(dir, "s.dat", {1, 2, 3, 4, 5, 6});
    const auto r = runScript(dir, R"tcl(
readROI -in s.dat -ndim 1 -x X_AXIS 2 4
writeROI -out a.dat
puts stderr "exists [catch {writeROI -out a.dat}]"
readROI -in s.dat -ndim 1 -x X_AXIS 5 6
writeROI -out a.dat -ov
writeROI -init -out z.dat
)tcl");
    EXPECT_RAN(r);
    EXPECT_TRUE(shelltest::contains(r.err, "WriteROI Error: output file a.dat exists.")) << r.err;
    EXPECT_TRUE(shelltest::contains(r.err, "exists 1")) << r.err;
    const VlData a = readVl(dir.file("a.dat"));
    EXPECT_EQ(a.data, (std::vector<float>{5, 6}));
    EXPECT_EQ(a.axis(AxisWord::SIZE, 1), 2);
    EXPECT_EQ(readBytes(dir.file("z.dat")), std::vector<uint8_t>(2048, 0));

    // Without -out the empty header goes to standard output. The exact comparison with 2048 zero
    // bytes also shows that no newline or other text is mixed into it.
    const auto piped = runScript(dir, "writeROI -init\n");
    EXPECT_RAN(piped);
    EXPECT_EQ(piped.out, std::string(2048, '\0'));
}

}  // namespace
