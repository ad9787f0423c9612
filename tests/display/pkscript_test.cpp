// Peak detection through the generated script: run under the shell on the
// measured COSY as a whole and in overlapping pieces, read back, and
// compared with the picker run directly in the shell and with the
// spectrum's own local extrema found by numpy; the script's lines for the
// shapes of run it takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "background.h"
#include "capture.h"
#include "display/peaktab.h"
#include "format/fdatap.h"
#include "lumhand.h"
#include "numpyref.h"
#include "readback.h"
#include "readmecosy.h"
#include "scriptenv.h"
#include "testutil.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xvfb.h"

using namespace vl::lumsket;
using namespace vltest;
using namespace lumhand;
using namespace readback;

namespace {

struct Shown {
    DisplayVars vars;
    ViewState view;
    SliceTable slices;
    SliceGeometry geometry{0, 400, 0, 300, 0.0f, 0.1f};
    DisplayPeaks peaks{vars, view, slices, geometry};

    explicit Shown(const std::string &file) {
        vars.fileName = file;
        EXPECT_EQ(set_up_data(vars, view), 0);
        peaks.set_peak_popup();
    }
};

struct Pick {
    float x, y;
};

// The rows of a table read into the display, deleted ones left out.
std::vector<Pick> picks(const PeakTable &t) {
    std::vector<Pick> out;
    for (int i = 0; i < t.count; i++)
        if (t.cell(i, t.idLoc) >= 0) out.push_back({t.cell(i, t.xLoc), t.cell(i, t.yLoc)});
    return out;
}

// Every pick of one list has its own pick in the other, within tol points.
void expectSamePicks(const std::vector<Pick> &got, const std::vector<Pick> &want, float tol) {
    ASSERT_EQ(got.size(), want.size());
    std::vector<bool> used(want.size(), false);
    for (const Pick &g : got) {
        size_t best = want.size();
        for (size_t i = 0; i < want.size(); i++)
            if (!used[i] && std::fabs(want[i].x - g.x) <= tol && std::fabs(want[i].y - g.y) <= tol) {
                best = i;
                break;
            }
        ASSERT_LT(best, want.size()) << "no match for " << g.x << " " << g.y;
        used[best] = true;
    }
}

// The strict extrema of a plane's 3 by 3 boxes beyond the thresholds
// +-level, the boxes inside the plane, by numpy: points counted from 1.
std::vector<Pick> numpyExtrema(const TempDir &dir, const std::string &file, double level) {
    const VlData s = readVl(dir.file(file));
    const int nx = static_cast<int>(s.axis(AxisWord::SIZE, 1)), ny = static_cast<int>(s.axis(AxisWord::SIZE, 2));
    writeDoubles(dir.file("plane.f64"), std::vector<double>(s.data.begin(), s.data.end()));
    const std::vector<double> extrema =
        numpyResult(dir, "a = np.fromfile('plane.f64').reshape(" + std::to_string(ny) + ", " + std::to_string(nx) +
                             ")\nlevel = " + std::to_string(level) + R"py(
c = a[1:-1, 1:-1]
top = np.abs(c) >= level
for dy in (-1, 0, 1):
    for dx in (-1, 0, 1):
        if dy or dx:
            n = a[1 + dy:a.shape[0] - 1 + dy, 1 + dx:a.shape[1] - 1 + dx]
            top &= np.where(c > 0, n <= c, n >= c)
ys, xs = np.nonzero(top)
np.asarray(np.column_stack((xs + 2, ys + 2)).ravel(), float).tofile('result.f64')
)py");
    std::vector<Pick> peaks;
    for (size_t k = 0; k + 1 < extrema.size(); k += 2)
        peaks.push_back({static_cast<float>(extrema[k]), static_cast<float>(extrema[k + 1])});
    return peaks;
}

class WithDisplay {
public:
    explicit WithDisplay(const std::string &display) {
        const char *old = getenv("DISPLAY");
        had_ = old != nullptr;
        if (had_) saved_ = old;
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~WithDisplay() {
        if (had_)
            setenv("DISPLAY", saved_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

private:
    bool had_ = false;
    std::string saved_;
};

TEST(PeakDetection, ScriptUnderTheShellFindsThePickersPeaksAndTheSpectrumsExtrema) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    TempDir dir;
    RunResult r = cosyByReadme(dir, set);
    ASSERT_EQ(r.status, 0) << r.err;
    Xvfb x;
    ASSERT_TRUE(x.running());
    WithDisplay shown(x.display());
    InDir in(dir.path());
    PathFirst path({binDir()});

    Shown d("cosy.ft2");
    d.vars.firstHi = 2e6;
    d.vars.pkTabName = "whole.tab";
    DisplayPeaks &p = d.peaks;
    p.items.tabVal = "whole.tab";
    p.setPeakVals();
    EXPECT_EQ(p.items.plusVal, "2e+06");
    p.getPeakVals();
    StreamCapture err;
    ASSERT_EQ(p.pkDetect(1, 0), 0);
    ASSERT_EQ(p.table.dimCount, 2) << err.text();
    const std::vector<Pick> whole = picks(p.table);
    ASSERT_GT(whole.size(), 20u) << err.text() << readText("pk.tcl");

    // The picker run in the shell by hand with the settings the display
    // showed.
    const auto &i = p.items;
    const std::string direct = "readROI -in cosy.ft2 -x X_AXIS -y Y_AXIS -roi 1\npkFindROI -roi 1 -sigma " +
                               i.noiseVal + " -pChi 0.0001 -plus 2e6 -minus -2e6 -dx " + std::to_string(i.ddVal[0]) +
                               " " + std::to_string(i.ddVal[1]) + " -idx " + std::to_string(i.idVal[0]) + " " +
                               std::to_string(i.idVal[1]) + " -tol " + i.tolVal[0] + " " + i.tolVal[1] + " -hiAdj " +
                               i.adjVal[0] + " " + i.adjVal[1] + " -lw " + i.lwVal[0] + " " + i.lwVal[1] +
                               " -sinc -mask -out direct.tab\nexit 0\n";
    writeText("direct.tcl", direct);
    r = run("cd " + shellQuote(dir.path().string()) + " && env -u DISPLAY brannel direct.tcl");
    ASSERT_EQ(r.status, 0) << r.err;
    d.vars.pkTabName = "direct.tab";
    ASSERT_EQ(p.pkRead(0), 0);
    expectSamePicks(whole, picks(p.table), 1e-3f);

    // The spectrum's own strict extrema beyond the thresholds, away from
    // the edges, by numpy.
    const std::vector<Pick> peaks = numpyExtrema(dir, "cosy.ft2", 2e6);
    expectSamePicks(whole, peaks, 1.0f);

    // In overlapping pieces of 64 by 32 points: the same peaks.
    p.items.tabVal = "pieces.tab";
    p.items.incVal[0] = 64;
    p.items.incVal[1] = 32;
    p.getPeakVals();
    ASSERT_EQ(p.pkDetect(1, 0), 0);
    EXPECT_TRUE(has(readText("pk.tcl"), "-mask -append -verb"));
    expectSamePicks(picks(p.table), whole, 1e-3f);
}

// ---- The display itself: its "Peak Detection" window, driven by hand ----

// The word after a flag in a text.
std::string wordAfter(const std::string &text, const std::string &flag) {
    const size_t at = text.find(flag + " ");
    if (at == std::string::npos) return "";
    const size_t from = at + flag.size() + 1;
    return text.substr(from, text.find_first_of(" \n", from) - from);
}

class LumsketPeaks : public vltest::XServerTest {
protected:
    // Error notices are answered as they come, and kept.
    tkdriver::NoticeAnswerer notices{x.display()};
    TempDir dir;
};

TEST_F(LumsketPeaks, DetectFromThePeakWindowWholeAndInPiecesAsThePickerAndNumpy) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    const RunResult made = cosyByReadme(dir, set);
    ASSERT_EQ(made.status, 0) << made.err;
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 636 476 -in cosy.ft2 -norepaint",
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Window canvas = vltest::findNamed(dpy, DefaultRootWindow(dpy), "canvas");
    ASSERT_NE(canvas, 0u);
    const Picture before = grab(dpy, canvas);
    const Box b = before.whiteBox();
    ASSERT_LT(b.x1 + 200, b.x2);

    // The window opened by its key shows the values of the data on show.
    ASSERT_EQ(replies(x.display(), {"cmndKey K"}), "okay\n");
    Hand hand(dpy, x.display());
    // On a failed wait: what the display and its script wrote, the files
    // and the table that the script was given, and what the hand did.
    auto seen = [&] {
        return "display's errors:\n" + display.errors() + "display's output:\n" + display.output() + "files:\n" +
               runIn(dir, "ls -l; grep -a 'set tabName' pk.tcl").out + "hand:\n" + hand.actions() +
               whatShows(x.display(), display.pid());
    };
    ASSERT_TRUE(hand.fill("Peak Table:", "win.tab"));
    ASSERT_TRUE(hand.click("Settings ..."));
    ASSERT_TRUE(hand.fill("High:", "2e6"));
    ASSERT_TRUE(hand.fill("Low:", "-2e6"));
    ASSERT_TRUE(hand.click("Detect"));
    ASSERT_TRUE(waitForFile(dir.file("win.tab"))) << seen();
    const std::string script = readText(dir.file("pk.tcl"));
    const std::string sigma = wordAfter(script, "-sigma");
    EXPECT_NE(sigma, "1") << "the noise of the data on show";
    EXPECT_EQ(wordAfter(script, "-plus"), "2e6");

    InDir in(dir.path());
    PathFirst path({binDir()});
    Shown d("cosy.ft2");
    DisplayPeaks &p = d.peaks;
    d.vars.pkTabName = "win.tab";
    ASSERT_EQ(p.pkRead(0), 0);
    const std::vector<Pick> whole = picks(p.table);
    ASSERT_GT(whole.size(), 20u) << script;

    // The picker run in the shell by hand with the values that the window
    // gave the script (one point around each extremum on both axes).
    writeText("direct.tcl", "readROI -in cosy.ft2 -x X_AXIS -y Y_AXIS -roi 1\npkFindROI -roi 1 -sigma " + sigma +
                                " -pChi 0.0001 -plus 2e6 -minus -2e6 -dx 1 1 -idx 1 1 -tol 2.00 2.00 -hiAdj 1.20 1.80"
                                " -lw 15.00 5.00 -sinc -mask -out direct.tab\nexit 0\n");
    EXPECT_TRUE(has(script, "      -dx        1     1 \\\n      -idx       1     1 \\\n")) << script;
    const RunResult r = run("cd " + shellQuote(dir.path().string()) + " && env -u DISPLAY brannel direct.tcl");
    ASSERT_EQ(r.status, 0) << r.err;
    d.vars.pkTabName = "direct.tab";
    ASSERT_EQ(p.pkRead(0), 0);
    expectSamePicks(whole, picks(p.table), 1e-3f);
    expectSamePicks(whole, numpyExtrema(dir, "cosy.ft2", 2e6), 1.0f);

    // The table read back is drawn: a label at each peak, where the zoom
    // region (the whole plane) puts it, once the windows are put away.
    ASSERT_TRUE(hand.click("Done", "Peak Detection Settings"));
    ASSERT_TRUE(hand.click("Done", "Peak Detection"));
    const VlData cosy = readVl(dir.file("cosy.ft2"));
    const float nx = cosy.axis(AxisWord::SIZE, 1), ny = cosy.axis(AxisWord::SIZE, 2);
    Picture after;
    auto labelled = [&](const Pick &pk) {
        const int px = b.x1 + static_cast<int>((b.x2 - b.x1) * (pk.x - 1) / (nx - 1));
        const int py = b.y2 - static_cast<int>((b.y2 - b.y1) * (pk.y - 1) / (ny - 1));
        int now = 0, was = 0;
        for (int y = std::max(b.y1, py - 5); y <= std::min(b.y2, py + 5); y++)
            for (int x = std::max(b.x1, px - 5); x <= std::min(b.x2, px + 5); x++) {
                now += after.at(x, y) == Rgb{255, 255, 0};
                was += before.at(x, y) == Rgb{255, 255, 0};
            }
        return now > was;
    };
    size_t drawn = 0;
    for (int i = 0; i < 150 && drawn < whole.size(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = grab(dpy, canvas);
        drawn = static_cast<size_t>(std::count_if(whole.begin(), whole.end(), labelled));
    }
    EXPECT_EQ(drawn, whole.size());

    // In overlapping pieces of 64 by 32 points: the same peaks, each once.
    ASSERT_EQ(replies(x.display(), {"cmndKey K"}), "okay\n");
    ASSERT_TRUE(hand.click("Settings ..."));
    ASSERT_TRUE(hand.fill("High:", "2e6"));
    ASSERT_TRUE(hand.fill("Low:", "-2e6"));
    ASSERT_TRUE(hand.fill("IncX:", "64"));
    ASSERT_TRUE(hand.fill("IncY:", "32"));
    ASSERT_TRUE(hand.fill("Peak Table:", "pieces.tab"));
    ASSERT_TRUE(hand.click("Detect"));
    ASSERT_TRUE(waitForFile(dir.file("pieces.tab"))) << seen();
    EXPECT_TRUE(has(readText(dir.file("pk.tcl")), "set xInc    64\n"));
    d.vars.pkTabName = "pieces.tab";
    ASSERT_EQ(p.pkRead(0), 0);
    expectSamePicks(picks(p.table), whole, 1e-3f);
    EXPECT_EQ(notices.seen(), "");
}

// Narrow peaks on zero, each centred on a point. Pieces of 32 by 16 points
// with a margin of 2 put the boundaries between the points that each piece
// searches at X 34|35, 66|67 ... and Y 18|19, 34|35 ...: peaks sit on both
// sides of them, in the overlaps and at a corner of four pieces. The
// script's region runs the margin and one point more past the last point,
// read folded, so the last points and point 1 (as 193, folded) are searched
// there too, which the picker run on the spectrum alone leaves out.
struct BoundaryPeak {
    int x, y;
    float height;
};
constexpr BoundaryPeak BOUNDARY_PEAKS[] = {{34, 20, 100},  {35, 50, 90},  {66, 18, 80},   {67, 35, 120}, {34, 67, 70},
                                           {100, 34, 110}, {101, 75, 95}, {130, 51, -80}, {162, 66, 60}, {163, 83, 85},
                                           {190, 40, 100}, {3, 30, 75},   {120, 94, 65},  {120, 3, 88},  {191, 60, 100},
                                           {20, 95, 90},   {1, 45, 77}};

std::string boundarySpectrum(int nx, int ny) {
    Shape shape;
    shape.x = nx;
    shape.y = ny;
    shape.stream = false;
    std::vector<float> data(static_cast<size_t>(nx * ny), 0.0f);
    for (const BoundaryPeak &p : BOUNDARY_PEAKS)
        for (int y = 1; y <= ny; y++)
            for (int x = 1; x <= nx; x++) {
                // Distances round the spectrum, as folding sees it.
                const int dx = std::min(std::abs(x - p.x), nx - std::abs(x - p.x));
                const int dy = std::min(std::abs(y - p.y), ny - std::abs(y - p.y));
                const double r2 = dx * dx + dy * dy;
                data[static_cast<size_t>((y - 1) * nx + x - 1)] += static_cast<float>(p.height * std::exp(-r2 / 1.5));
            }
    writeVl("bound.ft2", makeHeader(shape), data);
    return "bound.ft2";
}

TEST(PeakDetection, PeaksOnPieceBoundariesAreFoundOnceAsByTheWholeRegionAndByNumpy) {
    TempDir dir;
    InDir in(dir.path());
    PathFirst path({binDir()});
    const int nx = 192, ny = 96;
    Shown d(boundarySpectrum(nx, ny));
    DisplayPeaks &p = d.peaks;
    p.items.noiseVal = "1";
    p.items.plusVal = "10";
    p.items.minusVal = "-10";
    p.items.ddVal = {2, 2, 1, 1};
    p.items.idVal = {1, 1, 1, 1};
    p.items.sincDetect = false;
    d.vars.pkTabName = "whole.tab";
    ASSERT_EQ(p.pkDetect(1, 0), 0);
    const std::vector<Pick> whole = picks(p.table);

    d.vars.pkTabName = "pieces.tab";
    p.items.incVal = {32, 16, 0, 1};
    ASSERT_EQ(p.pkDetect(1, 0), 0);
    ASSERT_TRUE(has(readText("pk.tcl"), "-mask -append -verb"));
    const std::vector<Pick> pieces = picks(p.table);

    // The picker run by hand: on the points that the script reads (the
    // region, its margin and one more), and on the spectrum alone.
    const std::string flags =
        " -sigma 1 -pChi 0.0001 -plus 10 -minus -10 -dx 2 2 -idx 1 1 -tol 2.0 2.0 -hiAdj 1.2 1.2 -lw 2.00 2.00 -mask";
    writeText("direct.tcl", "readROI -in bound.ft2 -x X_AXIS 1 195 -y Y_AXIS 1 99 -roi 1\npkFindROI -roi 1" + flags +
                                " -out region.tab\nreadROI -in bound.ft2 -x X_AXIS -y Y_AXIS -roi 2\npkFindROI -roi 2" +
                                flags + " -out alone.tab\nexit 0\n");
    const RunResult r = run("cd " + shellQuote(dir.path().string()) + " && env -u DISPLAY brannel direct.tcl");
    ASSERT_EQ(r.status, 0) << r.err;
    d.vars.pkTabName = "region.tab";
    ASSERT_EQ(p.pkRead(0), 0);
    const std::vector<Pick> region = picks(p.table);
    d.vars.pkTabName = "alone.tab";
    ASSERT_EQ(p.pkRead(0), 0);
    const std::vector<Pick> alone = picks(p.table);

    // numpy: the strict extrema beyond the thresholds of each 5 by 5 box of
    // the spectrum folded out to 195 by 99 points, with the box inside.
    const VlData sp = readVl("bound.ft2");
    writeDoubles(dir.file("plane.f64"), std::vector<double>(sp.data.begin(), sp.data.end()));
    const std::vector<double> extrema = numpyResult(
        dir, "a = np.fromfile('plane.f64').reshape(" + std::to_string(ny) + ", " + std::to_string(nx) + R"py()
e = a[np.arange(a.shape[0] + 3) % a.shape[0]][:, np.arange(a.shape[1] + 3) % a.shape[1]]
out = []
for y in range(2, e.shape[0] - 2):
    for x in range(2, e.shape[1] - 2):
        v = e[y, x]
        box = e[y - 2:y + 3, x - 2:x + 3]
        if (v > 10 and v == box.max() or v < -10 and v == box.min()) and (box == v).sum() == 1:
            out += [x + 1, y + 1]
np.asarray(out, float).tofile('result.f64')
)py");
    std::vector<Pick> byNumpy, inside;
    for (size_t k = 0; k + 1 < extrema.size(); k += 2) {
        const Pick at{static_cast<float>(extrema[k]), static_cast<float>(extrema[k + 1])};
        byNumpy.push_back(at);
        if (at.x <= nx - 2 && at.y <= ny - 2) inside.push_back(at);
    }
    // Every peak made, point 1 as 193.
    ASSERT_EQ(byNumpy.size(), std::size(BOUNDARY_PEAKS));

    expectSamePicks(whole, byNumpy, 1e-3f);
    expectSamePicks(pieces, byNumpy, 1e-3f);
    expectSamePicks(region, byNumpy, 1e-3f);
    expectSamePicks(alone, inside, 1e-3f);
}

// A display of 3D data made here, 32 by 16 points on 4 planes, zoomed.
struct Shown3D : Shown {
    Shown3D() : Shown(make()) {}
    static std::string make() {
        Shape shape;
        shape.x = 32;
        shape.y = 16;
        shape.z = 4;
        shape.stream = false;
        std::vector<float> hdr = makeHeader(shape);
        writeVl("cube.ft3", hdr, std::vector<float>(32 * 16 * 4, 0.0f));
        return "cube.ft3";
    }
};

TEST(PeakDetection, ScriptLinesForPiecesPlanesAndOneD) {
    TempDir dir;
    InDir in(dir.path());
    Shown3D d;
    DisplayPeaks &p = d.peaks;
    p.items.noiseVal = "1.5";
    p.items.plusVal = "10";
    p.items.minusVal = "-10";
    p.items.incVal = {8, 0, 0, 1};
    p.items.ddVal = {2, 1, 1, 1};
    p.items.localNoise = {false, true, false, false};
    p.items.rejectNoise = true;
    d.vars.pkFiltName = "pkfilt -x";
    d.view.izX1 = 3;
    EXPECT_EQ(p.detectScript(2, "my tabs/t[1].tab", "cube.ft3"),
              "#!/bin/sh\n"
              "# The next line restarts using brannel \\\n"
              "exec brannel \"$0\" ${DISPLAY:+-tk} -- \"$@\"\n\n"
              "if {$wishFlag} {\n"
              "message .msg -relief raised -bg blue -fg white -width 30c -text \"Detecting Peaks ...\"\n\n"
              "pack    .msg\nupdate\n}\n\n"
              "set tabName  my\\ tabs/t\\[1\\].tab\n"
              "set specName cube.ft3\n"
              "set tabCount 1\n\n"
              "set tabDir [file dirname $tabName]\n\n"
              "if {![file exists $tabDir]} {file mkdir $tabDir}\n\n"
              "set thisSpecName $specName\nset thisTabName  $tabName\n\n"
              "set x1      3\nset xN      32\nset xInc    8\nset xExtra  2\nset xLast   [expr $xN + $xExtra + 1]\n\n"
              "set y1      1\nset yN      16\nset yInc    16\nset yExtra  1\nset yLast   [expr $yN + $yExtra + 1]\n\n"
              "    set yFirst  $y1\n\n"
              "while {$yFirst <= 1 + $yN - $yExtra} \\\n   {\n"
              "    set yNext [expr $yFirst+$yInc+2*$yExtra-1]\n"
              "    if {$yNext > $yLast} {set yNext $yLast}\n\n"
              "    set xFirst  $x1\n\n"
              "while {$xFirst <= 1 + $xN - $xExtra} \\\n   {\n"
              "    set xNext [expr $xFirst+$xInc+2*$xExtra-1]\n"
              "    if {$xNext > $xLast} {set xNext $xLast}\n\n"
              "    readROI -roi 1 \\\n"
              "       -ndim 2 -in $thisSpecName \\\n"
              "       -x X_AXIS $xFirst $xNext           \\\n"
              "       -y Y_AXIS $yFirst $yNext           \\\n"
              "       -verb\n\n"
              "    pkFindROI -roi 1 \\\n"
              "      -sigma 1.5 -pChi 0.0001 -plus 10 -minus -10 \\\n"
              "      -dx        2     1 \\\n"
              "      -idx       1     1 \\\n"
              "      -tol     2.0   2.0 \\\n"
              "      -hiAdj   1.2   1.2 \\\n"
              "      -lw     2.00  2.00 \\\n"
              "      -lnAdj   Y \\\n"
              "      -reject -parent -mask -append -verb\n\n\n"
              "    set xFirst [expr 1 + $xNext - 2*$xExtra]\n   }\n"
              "    set yFirst [expr 1 + $yNext - 2*$yExtra]\n   }\n\n"
              "pkFindROI -sinc -nopk -clust -out $thisTabName -verb\n\n"
              "catch [exec pkfilt -x $thisTabName $thisSpecName]\n"
              "exit\n");

    // One table per plane: the loop over the Z planes, the Z run whole,
    // the single picker line writing the plane's table.
    d.vars.pkTabName = "t%03d.tab";
    p.items.incVal = {0, 0, 0, 1};
    p.items.localNoise = {};
    p.items.rejectNoise = false;
    p.items.sincDetect = false;
    d.vars.pkFiltName = "None";
    d.view.izX1 = 1;
    const std::string planes = p.detectScript(3, "t%03d.tab", "cube.ft3");
    for (const char *part : {"set tabCount 4\n",
                             "for {set i 1} {$i <= $tabCount} {incr i} \\\n   {\n"
                             "    set thisSpecName [format $specName $i]\n"
                             "    set thisTabName  [format $tabName  $i]\n\n",
                             "set z1      1\nset zN      4\nset zInc    4\nset zExtra  1\n",
                             "    readROI -roi 1 -ndim 3 -in $thisSpecName \\\n",
                             "       -z Z_AXIS $zFirst $zNext           \\\n", "     -mask -out $thisTabName -verb\n\n",
                             "    set zFirst [expr 1 + $zNext - 2*$zExtra]\n   }\n\n\n   }\n\nexit\n"})
        EXPECT_TRUE(has(planes, part)) << part << "\n----\n" << planes;
    EXPECT_FALSE(has(planes, "-nopk"));
    EXPECT_FALSE(has(planes, "-parent"));

    // 1D: the first slice is saved for the script, which runs without Tk.
    d.vars.pkTabName = "one.tab";
    const std::vector<float> row(32, 1.0f);
    allocSlice(d.slices.list[0], row.data(), nullptr, 32, 1, 5, 0, 0, 1, 1, 20, 0, 0, 0, 1, -1, "s");
    d.slices.count = 1;
    p.items.dimVal = 1;
    p.items.ddVal = {3, 1, 1, 1};
    ASSERT_EQ(p.pkDetect(0, 0), 0);
    const std::string one = readText("pk.tcl");
    for (const char *part : {"exec brannel \"$0\" -notk -- \"$@\"\n\nset tabName  one.tab\nset specName pkROI_1d.dat\n",
                             "set x1      5\nset xN      20\nset xInc    16\nset xExtra  3\n",
                             "    readROI -roi 1 -ndim 1 -in $thisSpecName \\\n"
                             "       -x X_AXIS $xFirst $xNext           \\\n       -verb\n\n",
                             "      -dx        3 \\\n", "      -parent  -mask -out $thisTabName -verb\n\n",
                             "    set xFirst [expr 1 + $xNext - 2*$xExtra]\n   }\n\nexit\n"})
        EXPECT_TRUE(has(one, part)) << part << "\n----\n" << one;
    EXPECT_EQ(readVl("pkROI_1d.dat").data, row);
    EXPECT_TRUE(std::filesystem::status("pk.tcl").permissions() ==
                (std::filesystem::status("pk.tcl").permissions() | std::filesystem::perms::owner_exec));

    StreamCapture err;
    p.items.dimVal = 4;
    EXPECT_EQ(p.pkDetect(0, 0), 0);
    EXPECT_TRUE(has(err.text(), "Error: bad peak dimension count."));
}

}  // namespace
