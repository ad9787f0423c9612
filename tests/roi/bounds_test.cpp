// Counts and sizes that the ROI commands cannot hold are refused with the
// command's message before anything is drawn, allocated or written: contour
// level counts beyond the level table, image sizes, and ROIs that hold no
// data.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shellrun.h"
#include "testutil.h"
#include "vlfile.h"

namespace {

using namespace vltest;
using shelltest::contains;
using shelltest::runScript;

// 32 x 16 real points, value row + col / 100.
void writePlane(const TempDir &dir) {
    Shape s;
    s.x = 32;
    s.y = 16;
    s.stream = false;
    std::vector<float> data;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 32; ++c) data.push_back(static_cast<float>(r) + c / 100.0f);
    writeVl(dir.file("p.dat"), makeHeader(s), data);
}

// The "Contours:" lines of -verb output.
std::vector<std::string> contourLines(const std::string &err) {
    std::vector<std::string> out;
    for (const std::string &line : shelltest::lines(err))
        if (line.rfind("Contours:", 0) == 0) out.push_back(line);
    return out;
}

struct LevelCase {
    const char *name;
    const char *counts;  // -plev and -nlev words
    bool refused;
    friend void PrintTo(const LevelCase &c, std::ostream *os) { *os << c.counts; }
};

class ContourLevelCounts : public ::testing::TestWithParam<LevelCase> {};

// The level table holds 256 levels: every drawing command that builds levels
// refuses larger counts by its own message, and the settings keep the counts
// of the last drawing that was accepted.
TEST_P(ContourLevelCounts, BoundedByTheLevelTable) {
    const LevelCase &c = GetParam();
    TempDir dir;
    writePlane(dir);
    const std::string counts = c.counts;
    const auto r = runScript(dir, R"tcl(
readROI -roi 1 -in p.dat -x X_AXIS -y Y_AXIS
plotOpen -plotName out.ps
drawROI -page -plev 3 -nlev 2 -verb
puts [catch {drawROI -page -verb )tcl" +
                                      counts + R"tcl(}]
drawROI -page -verb
puts [catch {drawROIScatter -page -roiList 1 1 -x 100 1000 -y 100 800 )tcl" +
                                      counts + R"tcl(}]
puts [catch {writeImage -roi 1 -gif -out p.gif )tcl" +
                                      counts + R"tcl(}]
plotClose
)tcl");
    EXPECT_RAN(r);
    const std::string status = c.refused ? "1" : "0";
    EXPECT_EQ(r.out, status + "\n" + status + "\n" + status + "\n");
    const std::vector<std::string> verb = contourLines(r.err);
    ASSERT_GE(verb.size(), 2u) << r.err;
    EXPECT_EQ(verb.front().substr(0, 25), "Contours: Pos: 3 Neg: 2 F");
    if (c.refused) {
        EXPECT_EQ(verb.size(), 2u) << r.err;
        EXPECT_EQ(verb.back().substr(0, 25), "Contours: Pos: 3 Neg: 2 F") << "the refused counts stay out";
        for (const char *message :
             {"DrawROI Error: Too many contour levels", "ROI Scatter Plot Error: Too many contour levels",
              "WriteImage Error: Too many contour levels"})
            EXPECT_TRUE(contains(r.err, message)) << message << "\n" << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("p.gif")));
    } else {
        EXPECT_TRUE(std::filesystem::exists(dir.file("p.gif")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ContourLevelCounts,
                         ::testing::Values(LevelCase{"positiveOver", "-plev 300 -nlev 0", true},
                                           LevelCase{"negativeOver", "-plev 0 -nlev 300", true},
                                           LevelCase{"sumOver", "-plev 200 -nlev 57", true},
                                           LevelCase{"largestInt", "-plev 2147483647 -nlev 10", true},
                                           LevelCase{"sumAtTheLimit", "-plev 200 -nlev 56", false},
                                           LevelCase{"negativeCountsCountAsNone", "-plev 256 -nlev -5", false}),
                         [](const auto &info) { return std::string(info.param.name); });

struct SizeCase {
    const char *name;
    const char *words;    // size and format words of writeImage -roi 1
    const char *message;  // after "WriteImage Error: Bad image size "; empty when the image is written
    friend void PrintTo(const SizeCase &c, std::ostream *os) { *os << c.words; }
};

class ImageSizes : public ::testing::TestWithParam<SizeCase> {};

// The size of a colour image of a ROI is checked before anything is
// allocated or written: a refused size leaves the output file as it was.
TEST_P(ImageSizes, CheckedBeforeAnythingIsWritten) {
    const SizeCase &c = GetParam();
    TempDir dir;
    writePlane(dir);
    writeText(dir.file("img.out"), "keep");
    const auto r = runScript(dir, std::string("readROI -roi 1 -in p.dat -x X_AXIS -y Y_AXIS\n") +
                                      "puts [catch {writeImage -roi 1 -out img.out " + c.words + "}]\n");
    EXPECT_RAN(r);
    if (*c.message) {
        EXPECT_EQ(r.out, "1\n");
        EXPECT_TRUE(contains(r.err, std::string("WriteImage Error: Bad image size ") + c.message)) << r.err;
        EXPECT_EQ(readText(dir.file("img.out")), "keep");
    } else {
        EXPECT_EQ(r.out, "0\n") << r.err;
        // Written whole: a GIF keeps its sizes in 16 bits at bytes 6 to 9,
        // a TIFF holds one byte a pixel behind its header.
        const std::vector<uint8_t> bytes = readBytes(dir.file("img.out"));
        ASSERT_GT(bytes.size(), 10u);
        if (bytes[0] == 'G')
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 10),
                      (std::vector<uint8_t>{0xFF, 0xFF, 0x02, 0x00}));
        else
            EXPECT_GT(bytes.size(), 140000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageSizes,
                         ::testing::Values(SizeCase{"negativeHeight", "-xSize 16 -ySize -1 -tiff",
                                                    "16 x -1: both sizes must be at least 2."},
                                           SizeCase{"oneRow", "-xSize 8 -ySize 1 -rgb24",
                                                    "8 x 1: both sizes must be at least 2."},
                                           SizeCase{"largestInt", "-xSize 2147483647 -ySize 2 -gif",
                                                    "2147483647 x 2: this format holds at most 65535 pixels a side."},
                                           SizeCase{"targaSide", "-xSize 8 -ySize 65536 -tga24",
                                                    "8 x 65536: this format holds at most 65535 pixels a side."},
                                           SizeCase{"tooManyPixels", "-xSize 100000 -ySize 100000 -tiff",
                                                    "100000 x 100000: at most 268435456 pixels in all."},
                                           SizeCase{"gifSideAtTheLimit", "-xSize 65535 -ySize 2 -gif", ""},
                                           SizeCase{"tiffWiderThanSixteenBits", "-xSize 70000 -ySize 2 -tiff", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The handles that getROIInfo gives name live buffers of the ROI's size.
TEST(RoiHandles, NameLiveBuffersOfTheRoisSize) {
    TempDir dir;
    writePlane(dir);
    const auto r = runScript(dir, R"tcl(
readROI -roi 2 -in p.dat -x X_AXIS 1 4 -y Y_AXIS 1 2
set info [getROIInfo -roi 2]
puts "[vSum [lindex $info 0] 8] [getParm [lindex $info 1] NDSIZE X] [lindex $info 2]"
puts [catch {vSum [lindex $info 0] 9}]
)tcl");
    EXPECT_RAN(r);
    // Row 0: 0.00 .. 0.03, row 1: 1.00 .. 1.03.
    EXPECT_EQ(r.out, "4.120000e+00 4.000000 4 2\n1\n") << r.err;
}

}  // namespace

namespace {

// A ROI record that holds no data (the current ROI of a fresh shell, or one
// whose reading failed) is no ROI to write, draw or report: each command
// refuses it with "Error Finding ROI", as pkFindROI does.
TEST(UndefinedRoi, RefusedLikeAMissingOne) {
    TempDir dir;
    writePlane(dir);
    const auto r = runScript(dir, R"tcl(
foreach command {
    {writeROI}
    {writeROI -out x.roi}
    {getROIInfo}
    {getROICenter}
    {pkFindROI}
    {readROI -roi 3 -in nosuch.dat -x X_AXIS -y Y_AXIS}
    {writeROI -roi 3 -out y.roi}
    {getROIInfo -roi 3}
    {writeImage -roi 3 -out z.gif -gif}
} {
    puts "[catch $command] [lindex $command 0]"
}
puts "missing <[getROIInfo -roi 9]>"
puts [file exists x.roi][file exists y.roi][file exists z.gif]
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {
        "1 writeROI", "1 writeROI",   "1 getROIInfo", "1 getROICenter", "1 pkFindROI", "1 readROI",
        "1 writeROI", "1 getROIInfo", "1 writeImage", "missing <>",     "000",
    };
    EXPECT_EQ(shelltest::lines(r.out), expected) << r.err;
    for (const char *message : {"WriteROI Error: Error Finding ROI 1.", "GetROIInfo Error: Error Finding ROI 1.",
                                "GetROICenter Error: Error Finding ROI 1.", "PkFindROI Error: Error Finding ROI 1.",
                                "WriteROI Error: Error Finding ROI 3.", "GetROIInfo Error: Error Finding ROI 3.",
                                "ROI Error: No ROIs are defined."})
        EXPECT_TRUE(contains(r.err, message)) << message << "\n" << r.err;
}

}  // namespace

namespace {

// The channel ranges of an RGB image must be finite numbers: nan or 1e308
// would map no value onto a channel.
TEST(ImageRanges, NonFiniteLimitsAreRefused) {
    TempDir dir;
    writePlane(dir);
    const auto r = runScript(dir, R"tcl(
readROI -roi 1 -in p.dat -x X_AXIS -y Y_AXIS
puts [catch {writeImage -roiR 1 -roiG 1 -roiB 1 -tga24 -out a.tga -iCMax nan}]
puts [catch {writeImage -roiR 1 -roiG 1 -roiB 1 -tga24 -out a.tga -rGMin 1e308}]
puts [catch {writeImage -roiR 1 -roiG 1 -roiB 1 -tga24 -out b.tga -iCMax 100}]
puts [file exists a.tga]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1\n1\n0\n0\n") << r.err;
    EXPECT_TRUE(contains(r.err, "WriteImage Error: Bad range value -iCMax nan: not a finite number.")) << r.err;
    EXPECT_TRUE(contains(r.err, "WriteImage Error: Bad range value -rGMin 1e308: not a finite number.")) << r.err;
}

}  // namespace
