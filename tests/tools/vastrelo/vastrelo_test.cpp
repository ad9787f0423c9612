// vastrelo on files written here: the extremes of known data, the report
// forms and the headers it leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// Runs vastrelo on small files and compares its printed extremes, exit status and stored headers
// with values worked out by hand. The tests that scan good data fill a fresh directory through
// writeFiles and build the expected report with line(). Commands within one test share that
// directory, so a run without -nosave can change the header that later commands read.
std::string line(const char *name, double minimum, double maximum) {
    char text[128];
    std::snprintf(text, sizeof text, "%s: Min: % 12g Max: % 12g\n", name, minimum, maximum);
    return text;
}

// f1: real 4 x 2 with extremes -5 and 3; f2: complex 2 x 1 whose real part
// spans 10..20 and imaginary part -7..40. A scan of one part of complex data
// starts its extremes from 0.
void writeFiles(const TempDir &dir) {
    writeVl(dir.file("f1"), makeHeader({.x = 4, .y = 2, .stream = false}), {1, -5, 3, 2, 0, 0.5f, -1, 2});
    writeVl(dir.file("f2"), makeHeader({.x = 2, .y = 1, .complexX = true, .stream = false}), {10, 20, -7, 40});
}

}  // namespace

TEST(Vastrelo, ReportsAndStoresTheExtremes) {
    TempDir dir;
    writeFiles(dir);
    RunResult r = runIn(dir, "vastrelo f1 f2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, line("f1", -5, 3) + line("f2", 0, 20));
    VlData f1 = readVl(dir.file("f1"));
    EXPECT_EQ(f1.hdr[MAXV], 3.0f);
    EXPECT_EQ(f1.hdr[MINV], -5.0f);
    // The extremes go into the header only; the eight data values must come back as written.
    EXPECT_EQ(f1.data, (std::vector<float>{1, -5, 3, 2, 0, 0.5f, -1, 2}));

    EXPECT_EQ(runIn(dir, "vastrelo -imag f2").out, line("f2", -7, 40));
    // Over all four values of f2 the extremes are -7 and 40, both of them imaginary, so the report
    // equals that of -imag.
    EXPECT_EQ(runIn(dir, "vastrelo -all f2").out, line("f2", -7, 40));
    // The data holds a 0, yet the minimum is 3: the absolute values are taken of the extremes -5
    // and 3 and then ordered, not of each point.
    EXPECT_EQ(runIn(dir, "vastrelo -abs f1").out, line("f1", 3, 5));
    EXPECT_EQ(runIn(dir, "vastrelo -abs -noabs f1").out, line("f1", -5, 3));
}

TEST(Vastrelo, BriefForms) {
    TempDir dir;
    writeFiles(dir);
    struct Case {
        const char *flags;
        std::string out;
    };
    // Brief output puts both files on one line and shows only the maximum unless told otherwise.
    // With the maximum switched off nothing is left, not even the newline, and a later -nobrief
    // brings the full lines back.
    const Case cases[] = {
        {"-brief", "3.000000e+00 2.000000e+01\n"},
        {"-brief -showName -showMin", "f1 -5.000000e+00 3.000000e+00 f2 0.000000e+00 2.000000e+01\n"},
        {"-brief -noshowMax", ""},
        {"-brief -nobrief", line("f1", -5, 3) + line("f2", 0, 20)},
    };
    for (const Case &c : cases) {
        RunResult r = runIn(dir, std::string("vastrelo ") + c.flags + " f1 f2");
        EXPECT_EQ(r.status, 0) << c.flags;
        EXPECT_EQ(r.out, c.out) << c.flags;
    }
}

TEST(Vastrelo, NosaveAndAMissingFileStopTheRun) {
    TempDir dir;
    writeFiles(dir);
    // The bytes are taken before the first run, since a later command in this test runs without
    // -nosave.
    const auto before1 = readBytes(dir.file("f1"));
    const auto before2 = readBytes(dir.file("f2"));
    RunResult r = runIn(dir, "vastrelo -nosave f1");
    EXPECT_EQ(r.out, line("f1", -5, 3));
    EXPECT_EQ(readBytes(dir.file("f1")), before1);

    // The missing file stands between two good ones: f1 is reported, and the untouched f2 shows
    // that the run ended before reaching it.
    r = runIn(dir, "vastrelo f1 missing f2");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, line("f1", -5, 3));
    EXPECT_TRUE(has(r.err, "SCALE Error finding min/max in file missing\n")) << r.err;
    EXPECT_EQ(readBytes(dir.file("f2")), before2);

    RunResult usage = run("vastrelo");
    EXPECT_EQ(usage.status, 1);
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with the usage.
    EXPECT_EQ(usage.err.rfind("Update and Print Scale Values (Max/Min Heights):\nvastrelo [flags] file1 file2 ...\n"
                              " -real   Report Max/Min for Real Part (Default).\n",
                              0),
              0u)
        << usage.err;
    EXPECT_TRUE(has(usage.err, " -abs    Report Absolute Values.\nBrief Report Mode:\n -brief "));
}

// Files that hold no whole data set: a cut header, a foreign file, data cut
// short of the header's count, a directory. Each is named with its cause, the
// run stops with a failure and the file is left as it was.
TEST(Vastrelo, CutAndForeignFilesFailWithTheirCause) {
    TempDir dir;
    writeFiles(dir);
    const auto whole = readBytes(dir.file("f1"));
    writeBytes(dir.file("cutHeader"), {whole.begin(), whole.begin() + 1000});
    // A whole 2048-byte header followed by five of the eight 4-byte values, 2068 bytes in all.
    writeBytes(dir.file("cutData"), {whole.begin(), whole.begin() + 2048 + 4 * 5});
    std::vector<uint8_t> foreign(3000);
    // At 3000 bytes the file is longer than a header, so its length alone cannot get it refused.
    for (size_t i = 0; i < foreign.size(); i++) foreign[i] = static_cast<uint8_t>(i * 37 + 11);
    writeBytes(dir.file("foreign"), foreign);
    std::filesystem::create_directory(dir.file("folder"));
    const struct {
        const char *name, *cause;
    } cases[] = {
        {"cutHeader", "NMR I/O Error: cutHeader holds 1000 bytes, less than one 2048-byte header.\n"},
        {"cutData", "NMR I/O Error: the header counts 8 values, the file holds 5 after the header.\n"},
        {"foreign", "NMR I/O Error: foreign does not start with a valid data header.\n"},
        {"folder", ""},
    };
    for (const auto &c : cases) {
        // A directory has no bytes to read; its empty vector skips the comparison at the end of
        // the loop.
        const auto before =
            std::filesystem::is_directory(dir.file(c.name)) ? std::vector<uint8_t>{} : readBytes(dir.file(c.name));
        RunResult r = runIn(dir, std::string("vastrelo ") + c.name + " f2");
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_TRUE(has(r.err, c.cause)) << r.err;
        EXPECT_TRUE(has(r.err, std::string("SCALE Error finding min/max in file ") + c.name + "\n")) << r.err;
        // "Success" is the system's text for error number 0, so it would show a cause printed when
        // no system call had failed.
        EXPECT_FALSE(has(r.err, "Success")) << r.err;
        if (!before.empty()) {
            EXPECT_EQ(readBytes(dir.file(c.name)), before) << c.name;
        }
    }
}
