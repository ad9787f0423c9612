// The PostScript writer, checked by the text it writes: header, page set-up,
// coordinates worked out by hand, the pen-state cache and the long-path rule.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphroi.h"
#include "graphics/plotroi.h"
#include "graphics/roivars.h"
#include "shellrun.h"
#include "testutil.h"

namespace vl {
namespace {

using shelltest::lines;

// The drawing records bound to the writer, on a letter-size landscape page
// in gray, and a plot file in a scratch directory.
class Page : public ::testing::Test {
protected:
    // The order matters. The target is set before initColorInfo, which picks its scheme by it, and
    // plotName is filled last because the page initialisers put the default "roi.ps" there.
    void SetUp() override {
        setenv("NMRTXT", dir.path().c_str(), 1);
        getDrawInfoPtr(&draw), getPlotInfoPtr(&page), getContInfoPtr(&cont), getAxisInfoPtr(&axis);
        getColorInfoPtr(&color), getPeakInfoPtr(&peak), getDrawAxisInfoPtr(&manual);
        draw->target = kDrawPage;
        ASSERT_EQ(initPageInfo(page), 0);
        initPlotCharSize(page), initPlotInfo(page), initContInfo(cont), initAxisInfo(axis, manual);
        initColorInfo(color, draw, page);
        ASSERT_EQ(psSetInfo(draw, page, cont, axis, color, peak), 0);
        snprintf(page->plotName, sizeof page->plotName, "%s", dir.file("plot.ps").c_str());
    }
    // Runs also after tests that have closed the plot themselves or have not opened one, so a
    // repeated close must do no harm.
    void TearDown() override { psPlotClose(1); }

    // Starts a new plot file with the words as the command's argv. The vector owns the characters,
    // so the pointers hold for the whole call. A failed assertion leaves this helper alone, and
    // the test goes on.
    void open(std::vector<std::string> words = {}) {
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(w.data());
        ASSERT_EQ(psPlotOpen(static_cast<int>(argv.size()), argv.data(), 0), 0);
    }
    // Everything after the page set-up (the drawing lines).
    std::vector<std::string> body() {
        // Closing first brings the text to the file, and the 1 leaves out the trailer, so the last
        // element is the last drawing line.
        psPlotClose(1);
        std::vector<std::string> all = lines(vltest::readText(dir.file("plot.ps")));
        // The set-up ends with "newpath" and the thin line width.
        auto start = std::find(all.begin(), all.end(), "newpath");
        // A fatal assertion cannot stand in a function that returns a value, so a missing
        // "newpath" is reported and the end checks then give an empty list.
        EXPECT_NE(start, all.end());
        if (start != all.end()) start++;
        if (start != all.end() && start->ends_with("setlinewidth")) start++;
        return {start, all.end()};
    }

    // gtest builds a new fixture for each test, so no plot.ps of another test is found here.
    vltest::TempDir dir;
    DrawState *draw;
    PageSetup *page;
    ContourSettings *cont;
    AxisSettings *axis;
    ColorSettings *color;
    PeakSettings *peak;
    ManualAxis *manual;
};

TEST_F(Page, HeaderAndLandscapeSetUp) {
    page->tray = 2;
    // The first word is the command's name and is not written. The words after "-text" get a blank
    // each, and "-nonewline" drops the line end, so the title lands on the same line as "%% extra
    // ".
    open({"plotOpen", "-text", "%%", "extra", "-nonewline"});
    psPlotClose(0);
    const std::vector<std::string> all = lines(vltest::readText(dir.file("plot.ps")));
    const std::vector<std::string> head(all.begin(), all.begin() + 4);
    EXPECT_EQ(head, (std::vector<std::string>{"%!PS-Adobe-2.0 EPSF-2.0", "statusdict begin 2 setpapertray end",
                                              "%% extra %%Title: " + dir.file("plot.ps"),
                                              "%%Creator: Vorlund System Version 12.1 2025.092.15.17"}));
    auto has = [&](const std::string &line) { return std::find(all.begin(), all.end(), line) != all.end(); };
    // The box is in points on the upright sheet, 8.5 x 72 = 612 by 11 x 72 = 792, although the
    // page is landscape.
    EXPECT_TRUE(has("%%BoundingBox: 0 0 612 792"));
    EXPECT_TRUE(has("%%DocumentFonts: Helvetica Symbol"));
    EXPECT_TRUE(has("% -- Page Dimensions: 11.00 x 8.50 inches as 7920 x 6120 pixels."));
    EXPECT_TRUE(has("/P     {moveto 10 10 rlineto} def"));
    EXPECT_TRUE(has("        /gr currentgray def"));  // gray mode boxes keep the gray
    // Page units to points, then the landscape turn.
    const auto scale = std::find(all.begin(), all.end(), "0.100000 0.100000 scale");
    ASSERT_NE(scale, all.end());
    // 8.5 inches x 720 units = 6120. The shift moves the origin to the right edge of the sheet
    // before the turn; without it the turned page would lie off the paper.
    EXPECT_EQ(*(scale + 1), "6120.000000 0.000000 translate");
    EXPECT_EQ(*(scale + 2), "90 rotate");
    EXPECT_EQ(*(scale + 3), "newpath");
    EXPECT_EQ(*(scale + 4), "stroke newpath 1.000000 setlinewidth");  // thin line, 0.1 point
    // Closing with 0 ends the page. The pending path is stroked before showpage, which would
    // otherwise discard it.
    const std::vector<std::string> tail(all.end() - 5, all.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"stroke", "showpage", "", "end", "%%Trailer"}));
}

TEST_F(Page, PortraitBoundingBoxAndOffset) {
    page->orientation = 0;
    // The sizes are exchanged by hand along with the orientation, and the box comes out as for
    // landscape.
    page->pageWidth = 8.5f, page->pageHeight = 11.0f;
    open();
    psPlotClose(0);
    const std::string text = vltest::readText(dir.file("plot.ps"));
    EXPECT_TRUE(shelltest::contains(text, "%%BoundingBox: 0 0 612 792\n"));
    // 90 units are 90 / 720 = 0.125 inch, to the left and up. No turn stands between the shift and
    // "newpath".
    EXPECT_TRUE(shelltest::contains(text, "-90.000000 90.000000 translate\nnewpath\n"));
}

TEST_F(Page, VectorsInWrittenCoordinatesAndLongPaths) {
    open();
    // The caller's y runs down and the file's y runs up: 100.6 rounds to 101 and is written as
    // 6120 - 101 = 6019.
    psPlotVec(0, 0, 0, 100.4f, 100.6f);
    psPlotVec(-1, 5, 5, 6, 6);  // no colour, nothing drawn
    // With the first vector these make 513. Colour 0 is already set, so they write no more colour
    // lines.
    for (int i = 1; i < 513; i++) psPlotVec(0, 0, 0, 1, 1);
    const auto out = body();
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 4),
              (std::vector<std::string>{"stroke", "0.000000 setgray", "newpath", "0 6120 100 6019 V"}));
    // The 513th vector is followed by a stroke, and nothing else breaks the run.
    EXPECT_EQ(out.size(), 3u + 513u + 1u);
    EXPECT_EQ(out.back(), "stroke");
    EXPECT_EQ(out[out.size() - 2], "0 6120 1 6119 V");
}

TEST_F(Page, ContourSegmentsWriteLevelWidthAndDashOnlyOnChange) {
    color->scheme = 2;
    // The negative levels come first: indexes 0 and 1 are negative, 2 to 4 positive.
    cont->minusCount = 2, cont->plusCount = 3, cont->dashMode = 2;
    const float levels[] = {-2, -1, 1, 2, 3};
    setROIZGrid(levels, 3, 2);
    open();
    // Levels 0 and 1 share C0, W2 and D2, so the second segment adds just its vector. Level 2
    // switches all three, level 4 keeps them, and -1 draws nothing.
    psContVec(0, 0, 0, 10, 10);
    psContVec(1, 0, 0, 10, 10);
    psContVec(2, 0, 0, 10, 10);
    psContVec(4, 0, 0, 10, 10);
    psContVec(-1, 0, 0, 10, 10);
    EXPECT_EQ(body(), (std::vector<std::string>{"C0", "W2", "D2", "0 6120 10 6110 V", "0 6120 10 6110 V", "C2", "W1",
                                                "D1", "0 6120 10 6110 V", "0 6120 10 6110 V"}));
}

TEST_F(Page, LevelProceduresOfTheBlackScheme) {
    color->scheme = 1;
    // 3 + 2 = 5 levels give C0 to C4. Widths are written in tenths of a point, so the default
    // minus width of 1.0 becomes 10.000000 in W2.
    cont->minusCount = 3, cont->plusCount = 2;
    open();
    // The procedures are written by this call, not by the open. Their bodies begin with "stroke
    // newpath" because PostScript paints a path in the state at the time of the stroke, so earlier
    // lines must be painted before that state changes.
    psSetSpecColors();
    const auto out = body();
    const std::vector<std::string> expected = {"",
                                               "/C0 {stroke newpath 0.000000 setgray} def",
                                               "/C1 {stroke newpath 0.000000 setgray} def",
                                               "/C2 {stroke newpath 0.000000 setgray} def",
                                               "/C3 {stroke newpath 0.000000 setgray} def",
                                               "/C4 {stroke newpath 0.000000 setgray} def",
                                               "",
                                               "/W1 {stroke newpath 1.000000 setlinewidth} def",
                                               "/W2 {stroke newpath 10.000000 setlinewidth} def",
                                               "",
                                               "/D1 {[]      0 setdash} def",
                                               "/D2 {[16.875000 22.500000] 0 setdash} def",
                                               ""};
    EXPECT_EQ(out, expected);
}

TEST_F(Page, ColourRampsOfTheLevelsInColourMode) {
    page->colorMode = kPaperColor;
    // Set by hand because SetUp ran initColorInfo before the colour mode was changed. A plusColor
    // of -1 selects the ramp, while minusColor 1 gives the negative level the single base colour
    // red.
    color->scheme = 4, color->plusColor = -1, color->minusColor = 1;
    cont->minusCount = 1, cont->plusCount = 2;
    // Positive ramp from hue 0 to hue 1/3 at full saturation and value: red, then green.
    const float ramp[6] = {0, 1, 1, 1.0f / 3, 1, 1};
    // Hue, saturation and value of the ramp's start, then of its end. Two positive levels fall
    // exactly on the two ends.
    std::copy(ramp, ramp + 6, color->plusRamp);
    open();
    psSetSpecColors();
    const auto out = body();
    // Element 0 is the blank line before the list, so C0 is at index 1.
    EXPECT_EQ(out[1], "/C0 {stroke newpath 1.000 0.000 0.000 setrgbcolor} def");
    EXPECT_EQ(out[2], "/C1 {stroke newpath 1.000 0.000 0.000 setrgbcolor} def");
    EXPECT_EQ(out[3], "/C2 {stroke newpath 0.000 1.000 0.000 setrgbcolor} def");
}

TEST_F(Page, PenStateIsWrittenOnlyWhenItChanges) {
    page->colorMode = kPaperBW;
    open();
    // A result of 1 means that colour lines were written. The pen is unknown just after opening,
    // so even black is written once.
    EXPECT_EQ(psSetFG(0), 1);
    EXPECT_EQ(psSetFG(0), 0);
    EXPECT_EQ(psSetFG(14), 0);  // 14 is black again in the built-in table
    EXPECT_EQ(psSetFG(13), 1);
    // 0x10FFFFF is 0x100000 plus the 24-bit colour FFFFFF. Index 13 has just made the pen white,
    // so going back to black counts as a change.
    EXPECT_EQ(psSetFG(0x10FFFFF), 1);  // direct white is black in black and white
    // A negative width writes nothing. 0.5 point becomes 5.000000 once and the repeat is dropped;
    // the two line types together write a single solid setting.
    psSetLinewidth(-1);
    psSetLinewidth(0.5f);
    psSetLinewidth(0.5f);
    psSetLinetype(0);
    psSetLinetype(1);
    EXPECT_EQ(body(),
              (std::vector<std::string>{"stroke", "0.000000 setgray", "newpath", "stroke", "1.000000 setgray",
                                        "newpath", "stroke", "0.000000 setgray", "newpath",
                                        "stroke newpath 5.000000 setlinewidth", "stroke newpath", "[] 0 setdash"}));
}

TEST_F(Page, TextLines) {
    open();
    // Black is set beforehand, so the texts below put no colour lines between their own.
    psSetFG(0);
    const float x = 1000, y = 1000;  // well inside the page
    psPlotText("Hello", 0, 0, -1, 0, 0, x, y, 0);
    // Brackets and backslashes have a meaning inside a PostScript string, so each gets a
    // backslash. The angle of 30 adds "rset" and the operators ending in r.
    psPlotText("a(b)\\", 1, 0, -1, 4, 1, x, y, 30);
    // With no text colour but background 13, the box is filled in white, 1.000000, and "pop"
    // removes the string that is not shown.
    psPlotTextB("box", 0, -1, 13, 2, 1, x, y, 0);
    psPlotText("outside", 0, 0, 3, 0, 0, 10, y, 0);  // left of page x1
    const auto out = body();
    const std::vector<std::string> expected = {"stroke",
                                               "0.000000 setgray",
                                               "newpath",
                                               "stroke newpath 1000 5120 M",
                                               "F1 (Hello)  left   jshow",
                                               "stroke newpath 1000 5120 M",
                                               "F2 (a\\(b\\)\\\\) 30 rset center  fgboxr jshowr",
                                               "stroke newpath 1000 5120 M",
                                               "F1B (box)  right 1.000000 bgbox  pop"};
    EXPECT_EQ(out, expected);
}

TEST_F(Page, EscapedTextIsCutAtAWholeCharacter) {
    // Escaped in full this would take 1 + 2 x 600 = 1201 bytes. A cut after a lone backslash would
    // escape the closing bracket of the PostScript string.
    const std::string text = "a" + std::string(600, '(');
    const std::string escaped = psText(text.c_str());
    EXPECT_EQ(escaped.size(), 1023u);  // "a" and 511 escaped brackets fill the 1023 bytes
    EXPECT_EQ(escaped.substr(escaped.size() - 2), "\\(");
}

TEST_F(Page, LevelListsHoldAtMost256Levels) {
    color->scheme = 1;
    // 400 levels are asked for, and the list stops after C255.
    cont->minusCount = 200, cont->plusCount = 200;
    open();
    psSetSpecColors();
    const auto out = body();
    EXPECT_NE(std::find(out.begin(), out.end(), "/C255 {stroke newpath 0.000000 setgray} def"), out.end());
    for (const std::string &line : out) EXPECT_FALSE(line.starts_with("/C256")) << line;
}

TEST_F(Page, SymbolFontWhenTheCommandAsksForIt) {
    setRoiHooks({nullptr, [] { return "-font symbol"; }});
    open();
    psSetFG(0);
    psPlotTextB("a", 1, 0, -1, 0, 0, 1000, 1000, 0);
    // The hooks outlive the fixture, so they are cleared before the check; one left behind would
    // reach later tests.
    setRoiHooks({nullptr, nullptr});
    EXPECT_EQ(body().back(), "SymbolF2B (a)  left   jshow");
}

TEST_F(Page, EllipseDiamondAndFilledBox) {
    open();
    psSetFG(0);
    // The y scale is height / width = 100 / 200 = 0.5, and the centre is divided by it to stay in
    // place: 5870 / 0.5 = 11740.
    psPlotCir(0, 0, 100, 200, 300, 300);
    psPlotCir(0, 1, 10, 10, 10, 50);
    // The corners are the middles of the box sides, so y = 5 is written as 6115.
    psPlotDiamond(0, 1, 0, 0, 20, 10);
    psPlotRec(0, 0, 0, 20, 10);
    const auto out = body();
    const std::vector<std::string> expected = {"stroke", "0.000000 setgray", "newpath",
                                               // centre (200, 250) turned to y 5870; scaled by 0.5, radius 100
                                               "200 11740 100 0 360 1.0 0.50000 CIR",
                                               // no width: x scale 0 (so the centre's y is written as 0), radius 0
                                               "10 0 0 0 360 1.0 1.00000 FCIR", "newpath", "0 6115 M", "10 6120 L",
                                               "20 6115 L", "10 6110 L", "closepath", "fill", "stroke", "0 6120 M",
                                               "0 6110 L", "20 6110 L", "20 6120 L", "closepath", "fill", "stroke"};
    EXPECT_EQ(out, expected);
}

TEST_F(Page, ImageRowsBreakAfterTwelveSamples) {
    cont->minusCount = 0, cont->plusCount = 1;
    color->scheme = 1;
    open();
    psSetSpecColors();
    std::vector<float> values(13 * 2, 1.0f);
    // The mapper returns level 0, black, for any value. The box of 130 by 200 over 13 by 2 samples
    // gives cells of 10 by 100, and the origin is the lower edge, 6120 - 400 = 5720.
    psPlotImage(values.data(), 13, 2, 100, 200, 230, 400, [](float) { return 0; });
    const auto out = body();
    auto size = std::find(out.begin(), out.end(), " 13   2 8         % Image size.");
    ASSERT_NE(size, out.end());
    // One line lies between the operator and the samples. Twelve samples of six digits fill 72
    // characters, the thirteenth goes on a line of its own, and the next row starts afresh.
    auto data = std::find(size, out.end(), "false 3 colorimage") + 2;
    EXPECT_EQ(std::vector<std::string>(data, data + 4),
              (std::vector<std::string>{std::string(72, '0'), "000000", std::string(72, '0'), "000000"}));
    EXPECT_EQ(*(data + 4), "end");
    EXPECT_NE(std::find(out.begin(), out.end(), "100.000000 5720.000000 translate"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), "10.000000 100.000000 scale"), out.end());
}

TEST_F(Page, WrittenWordsAndAppending) {
    open();
    std::vector<std::string> words = {"plotWrite", "a", "-text", "b", "-nonewline"};
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    psPlotWrite(static_cast<int>(argv.size()), argv.data(), 1);
    psPlotClose(1);
    const std::string first = vltest::readText(dir.file("plot.ps"));
    EXPECT_EQ(first.substr(first.size() - 5), "a \nb ");

    // Appending writes no header and, with the only flag, no trailer.
    ASSERT_EQ(psPlotOpen(0, nullptr, 1), 0);
    // The earlier text ended without a line end, so this comment continues the line after "b ".
    psComment("more");
    psPlotClose(1);
    EXPECT_EQ(vltest::readText(dir.file("plot.ps")), first + "% more\n");
}

TEST_F(Page, NothingIsWrittenWithoutAnOpenPlot) {
    EXPECT_EQ(psSetFG(3), 0);
    psPlotVec(0, 0, 0, 1, 1);
    psPlotText("x", 0, 0, -1, 0, 0, 1000, 1000, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("plot.ps")));
    // The missing directory makes the open fail with 1, which must leave the writer closed for the
    // vector that follows.
    snprintf(page->plotName, sizeof page->plotName, "%s", dir.file("no/such/dir/plot.ps").c_str());
    EXPECT_EQ(psPlotOpen(0, nullptr, 0), 1);
    psPlotVec(0, 0, 0, 1, 1);  // still closed
}

TEST_F(Page, PrintCommandGetsTheFileNameAsOneArgument) {
    // A name with blanks, a quote and a command separator reaches the print
    // command whole and runs nothing of its own.
    const std::string name = dir.file("a b';touch hacked;'x.ps");
    snprintf(page->plotName, sizeof page->plotName, "%s", name.c_str());
    open();
    psPlotClose(0);
    // The file name is added after the last "sh", which becomes $0, so the name arrives as $1.
    // Renaming the finished listing keeps the wait below from seeing a half-written file.
    snprintf(page->plotCommand, sizeof page->plotCommand,
             "sh -c 'ls -- \"$1\" >%s/listing.tmp; mv %s/listing.tmp %s/listing.txt' sh", dir.path().c_str(),
             dir.path().c_str(), dir.path().c_str());
    ASSERT_EQ(psPlotSend(), 0);
    // The command runs in the background: wait for its result file.
    for (int i = 0; i < 500 && !std::filesystem::exists(dir.file("listing.txt")); i++) usleep(10000);
    EXPECT_EQ(vltest::readText(dir.file("listing.txt")), name + "\n");
    // A relative "touch" acts in the command's working directory, so the scratch directory and the
    // test's own are both checked.
    EXPECT_FALSE(std::filesystem::exists(dir.file("hacked")));
    EXPECT_FALSE(std::filesystem::exists("hacked"));
}

}  // namespace
}  // namespace vl
