// wexmoran on files written here: the script test lines, template lists,
// the plain and verbose listings and the dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "format/fdatap.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// A 2D file: complex X of 4 points, real Y of 3 rows.
std::vector<float> plainHeader() { return makeHeader({.x = 4, .y = 3, .complexX = true, .stream = false}); }

}  // namespace

TEST(Wexmoran, TestLinesForScripts) {
    TempDir dir;
    writeVl(dir.file("a.ft2"), plainHeader(), ramp(24));
    writeVl(dir.file("b.ft2"), plainHeader(), ramp(24));
    // The missing file stands between two good ones: it gets a "valid 0" line, the next file is
    // still tested and the status stays 0.
    RunResult r = runIn(dir, "wexmoran -test a.ft2 missing.ft2 ./b.ft2");
    EXPECT_EQ(r.status, 0);
    // Newlines separate the lines and none follows the last one. The leading ./ of the third
    // argument is gone from the output.
    EXPECT_EQ(r.out,
              "valid 1 input a.ft2 1 1 a.ft2 ndim 2 sizeList 4 3 1 1 qSize 2 fileCount 1\n"
              "valid 0 input missing.ft2 1 1 missing.ft2 ndim 0 sizeList 0 0 0 0 qSize 0\n"
              "valid 1 input b.ft2 1 1 b.ft2 ndim 2 sizeList 4 3 1 1 qSize 2 fileCount 1");

    // A 3D plane series whose Z axis is transformed: the middle plane.
    auto hdr = makeHeader({.x = 8, .y = 4, .z = 6, .stream = false});
    // With the Z flag set, plane 3 of 6 is named. Only s001.ft3 exists, so the line has to come
    // from the header of that one file.
    setAxisWord(hdr, AxisWord::FTFLAG, 3, 1);
    hdr[PIPEFLAG] = 0;
    hdr[FILECOUNT] = 6;
    writeVl(dir.file("s001.ft3"), hdr, ramp(32));
    r = runIn(dir, "wexmoran -test s%03d.ft3");
    EXPECT_EQ(r.out, "valid 1 input s%03d.ft3 3 1 s001.ft3 ndim 3 sizeList 8 4 6 1 qSize 1 fileCount 6");
    // The same file with the flag cleared gives plane 1 in place of 3; nothing else in the line
    // changes.
    setAxisWord(hdr, AxisWord::FTFLAG, 3, 0);
    writeVl(dir.file("s001.ft3"), hdr, ramp(32));
    r = runIn(dir, "wexmoran -test s%03d.ft3");
    EXPECT_EQ(r.out, "valid 1 input s%03d.ft3 1 1 s001.ft3 ndim 3 sizeList 8 4 6 1 qSize 1 fileCount 6");
}

TEST(Wexmoran, ListsTheFilesOfATemplate) {
    TempDir dir;
    auto hdr = makeHeader({.x = 2, .y = 2, .z = 2, .a = 8, .stream = false});
    hdr[PIPEFLAG] = 0;
    hdr[CUBEFLAG] = 1;
    // The eight values fill one 2 x 2 x 2 cube, and the A size of 8 gives eight names. Only the
    // first file exists; the others are worked out from its header.
    writeVl(dir.file("c001.ft4"), hdr, ramp(8));
    RunResult r = runIn(dir, "wexmoran -list c%03d.ft4");
    EXPECT_EQ(r.out, "c001.ft4\nc002.ft4\nc003.ft4\nc004.ft4\nc005.ft4\nc006.ft4\nc007.ft4\nc008.ft4\n");
}

TEST(Wexmoran, ListingLinesAndPrefix) {
    TempDir dir;
    auto hdr = plainHeader();
    writeVl(dir.file("a.ft2"), hdr, ramp(24));
    RunResult r = runIn(dir, "wexmoran a.ft2");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
              "FILE: a.ft2 DIM: 2 QUAD: Complex 2DMODE: Magnitude Not Transposed\n");
    // 2144 is the 2048-byte header plus 24 values of 4 bytes. MIN and MAX are the header's words,
    // not a scan of the ramp, hence 0 with VALID 0.
    EXPECT_NE(r.out.find("BYTES: 2144 PRED: 2144 MIN: 0 MAX: 0 VALID: 0\n"), std::string::npos) << r.out;
    // The last factor of 4x3x2 is the two parts, real and imaginary, of each complex point.
    EXPECT_NE(r.out.find("ORDER: 2 1 PIPE: 0 CUBE: 0 FILES: 1 4x3x2\n"), std::string::npos) << r.out;
    char sizes[64];
    std::snprintf(sizes, sizeof sizes, "\n%-11s %12d %12d\n", "DATA SIZE:", 4, 3);
    EXPECT_NE(r.out.find(sizes), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" SCALE:"), std::string::npos);

    r = runIn(dir, "wexmoran -prefix Auto -verb a.ft2");
    std::istringstream lines(r.out);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        // Blank lines may come without the prefix; every other line must start with the file name,
        // which is what Auto stands for.
        if (line.empty()) continue;
        EXPECT_EQ(line.rfind("a.ft2: ", 0), 0u) << line;
        count++;
    }
    // Without a minimum count, a run that printed nothing would pass the loop above.
    EXPECT_GT(count, 20);

    // The help goes first and the file is still listed.
    r = runIn(dir, "wexmoran -help a.ft2");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Wexmoran: Display NMR File Header Information:\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" -verb             Print Verbose Parameter Listing.\nFILE: a.ft2 DIM: 2"), std::string::npos)
        << r.out;

    r = runIn(dir, "wexmoran -prefix NONE a.ft2");
    EXPECT_EQ(r.out.rfind("FILE: a.ft2", 0), 0u);

    r = runIn(dir, "wexmoran -dump a.ft2");
    EXPECT_NE(r.out.find("FDATA Values for a.ft2:\n"), std::string::npos);
    char dumpLine[128];
    // Word 24 holds 2, the first number of the ORDER line above.
    std::snprintf(dumpLine, sizeof dumpLine, "   %3d. % 18.6f %s\n", 24, 2.0, "FDDIMORDER1");
    EXPECT_NE(r.out.find(dumpLine), std::string::npos) << r.out;
    std::snprintf(dumpLine, sizeof dumpLine, "   %3d. % 18.6f %s\n", 443, 0.0, "FDSLICECOUNT0");
    EXPECT_NE(r.out.find(dumpLine), std::string::npos);
}

// printf into a std::string.
template <typename... Args>
std::string format(const char *fmt, Args... args) {
    // A result longer than 511 characters would be cut, so each piece of an expected text must
    // stay below that.
    char text[512];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

TEST(Wexmoran, WholeListingWithPrefix) {
    // A 2D file whose header sets every item of the plain listing.
    auto hdr = plainHeader();
    // h points into hdr, so hdr must not be resized while the words are being set.
    float *h = hdr.data();
    vl::setParm(h, vl::NDSW, 1, 5000);
    vl::setParm(h, vl::NDOBS, 1, 500);
    vl::setParm(h, vl::NDORIG, 1, 1234.5f);
    vl::setParmStr(h, vl::NDLABEL, "HN", 1);
    // As %f this would be 2500000.000000, 14 characters in a column of 12.
    vl::setParm(h, vl::NDSW, 2, 2.5e6f);  // wide: printed with an exponent
    vl::setParm(h, vl::NDOBS, 2, 50);
    vl::setParm(h, vl::NDORIG, 2, -10);
    vl::setParmStr(h, vl::NDLABEL, "N15", 2);
    // Only X is marked as transformed, so that the two DOMAIN cells differ; the last line of the
    // test makes sure that they do.
    vl::setParm(h, vl::NDFTFLAG, 1, 1);
    h[MINV] = -3.5f;
    h[MAXV] = 99;
    h[SCALEFLAG] = 1;
    h[vl::FDSCALE] = 0.25f;
    h[vl::FDTAU] = 1.5f;
    h[FIRSTPLANE] = 2;
    h[LASTPLANE] = 3;
    vl::setFDATASliceCount64(h, 6);
    h[vl::FDTHREADCOUNT] = 4;
    h[vl::FDTHREADID] = 2;
    TempDir dir;
    writeVl(dir.file("a.ft2"), hdr, ramp(24));

    const char *p = "P: ";
    // The words for coded items are taken from the library's own tables, with dimension 0 for
    // items of the whole file, so this test does not fix their wording.
    auto text = [&](int code, int dim) { return std::string(vl::getParmStr(h, code, dim)); };
    std::string expected =
        format("%s%s: %s DIM: %d", p, "FILE", "a.ft2", 2) + format(" QUAD: %s", text(vl::FDQUADFLAG, 0).c_str()) +
        format(" 2DMODE: %s", text(vl::FD2DPHASE, 0).c_str()) + format(" %s", text(vl::FDTRANSPOSED, 0).c_str()) + "\n";
    expected += format("%sBYTES: %s", p, "2144") + format(" PRED: %s", "2144") + format(" MIN: %g", -3.5) +
                format(" MAX: %g", 99.0) + format(" VALID: %d", 1) + format(" SCALE: %.5e", 0.25) + "\n";
    expected += format("%sORDER:", p) + " 2 1" + format(" PIPE: %d", 0) + format(" CUBE: %d", 0) +
                format(" FILES: %d", 1) + format(" %dx%dx%d", 4, 3, 2) + format(" TAU: %g", 1.5) + "\n";
    expected += format("%sFIRST PLANE: %d LAST PLANE: %d SLICE COUNT: %ld\n", p, 2, 3, 6L);
    expected += format("%sTHREAD COUNT: %d THREAD ID: %d\n", p, 4, 2);
    expected += format("%s\n", p) + format("%s%10s", p, " ") + format("     %c%-7s ", 'X', "-Axis") +
                format("     %c%-7s ", 'Y', "-Axis") + format("\n%s\n", p);
    // A row begins with its newline instead of ending with one, so the text added after the last
    // row has to close it.
    auto row = [&](const char *label, const std::string &x, const std::string &y) {
        expected += format("\n%s%-11s", p, label) + x + y;
    };
    row("DATA SIZE:", format(" %12d", 4), format(" %12d", 3));
    row("APOD SIZE:", format(" %12d", 4), format(" %12d", 3));
    row("SW Hz:", format(" %12f", 5000.0), format(" %12e", 2.5e6));
    row("OBS MHz:", format(" %12f", 500.0), format(" %12f", 50.0));
    row("ORIG Hz:", format(" %12f", 1234.5), format(" %12f", -10.0));
    row("DOMAIN:", format(" %12s", text(vl::NDFTFLAG, 1).c_str()), format(" %12s", text(vl::NDFTFLAG, 2).c_str()));
    row("MODE:", format(" %12s", "Complex"), format(" %12s", "Real"));
    row("NAME:", format(" %12s", "HN"), format(" %12s", "N15"));
    expected += format("\n%s\n", p);

    // The quotes keep the blank after the colon as part of the prefix.
    RunResult r = runIn(dir, "wexmoran -nofix -prefix 'P: ' a.ft2");
    EXPECT_EQ(r.status, 0);
    // The whole output is compared, so a missing item, an extra one or a changed order fails here.
    EXPECT_EQ(r.out, expected);
    EXPECT_NE(text(vl::NDFTFLAG, 1), text(vl::NDFTFLAG, 2));
}

TEST(Wexmoran, VerboseRowsWithTheirSpecialCells) {
    // X carries a window, a zero fill multiplier and a centre; Y has no
    // window, a zero fill size, no observe frequency and the null centre.
    auto hdr = plainHeader();
    float *h = hdr.data();
    vl::setParm(h, vl::NDSW, 1, 4000);
    vl::setParm(h, vl::NDOBS, 1, 400);
    vl::setParm(h, vl::NDAPODCODE, 1, 1);
    vl::setParm(h, vl::NDAPODQ1, 1, 0.5f);
    vl::setParm(h, vl::NDC1, 1, 0.5f);
    vl::setParm(h, vl::NDZF, 1, 2);
    vl::setParm(h, vl::NDCENTER, 1, 3);
    vl::setParm(h, vl::NDX1, 1, 2);
    vl::setParm(h, vl::NDSW, 2, 300);
    // The sign selects the meaning: 2 is a multiplier and prints as 2x, while -8 is a size and
    // prints as 8.
    vl::setParm(h, vl::NDZF, 2, -8);
    // -666 is the null centre, and its cell shows 0.
    vl::setParm(h, vl::NDCENTER, 2, -666);
    TempDir dir;
    writeVl(dir.file("v.ft2"), hdr, ramp(24));
    RunResult r = runIn(dir, "wexmoran -nofix -verb v.ft2");
    EXPECT_EQ(r.status, 0);

    auto row = [](const char *label, const std::string &x, const std::string &y) {
        return format("\n%-11s", label) + x + y;
    };
    const std::string none = format(" %12s", "None");
    // The derived cells follow from the header: 4000 / 400 is 10 PPM for X, and Y without an
    // observe frequency shows 0. Hz per point is 4000 / 4 and 300 / 3, the time is points over
    // width, and C1 is printed one higher than stored, 1.5 for 0.5. A cell whose value is not set
    // reads None.
    const std::string rows[] = {
        row("SW PPM:", format("    % 9.3f", 10.0), format("    % 9.3f", 0.0)),
        row("Hz/POINT:", format(" %12.3f", 1000.0), format(" %12.3f", 100.0)),
        row("AQTIME SEC:", format(" %12f", 4 / 4000.0), format(" %12f", 3 / 300.0)),
        row("APOD Q1:", format("    % 9.3f", 0.5), none),
        row("C1:", format("    % 9.3f", 1.5), none),
        row("TD SIZE:", none, none),
        row("ZF SIZE:", format(" %11dx", 2), format(" %12d", 8)),
        row("EXT X1:", format(" %12d", 2), none),
        row("CENTER:", format(" %12d", 3), format(" %12d", 0)),
    };
    // The added newline makes sure that the row ends after its second cell.
    for (const std::string &expected : rows)
        EXPECT_NE(r.out.find(expected + "\n"), std::string::npos) << expected << r.out;
    EXPECT_EQ(r.out.find("WIDTH:"), std::string::npos);
}

TEST(Wexmoran, SwappedHeaderAndMissingFile) {
    TempDir dir;
    // The header is written byte-swapped; the sizes must still read 4x3x2, with Swapped added to
    // the line.
    writeBytes(dir.file("sw.ft2"), fileBytes(plainHeader(), ramp(24), true));
    RunResult r = runIn(dir, "wexmoran sw.ft2 nothere.ft2");
    // A file that cannot be found is reported on standard output and leaves the status at 0.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(" 4x3x2 Swapped\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Wexmoran Error finding input file nothere.ft2\n\n"), std::string::npos) << r.out;
}

TEST(Wexmoran, ConvertedTimeOnTheTwelveHourClock) {
    struct TimeCase {
        int hours;
        const char *expected;
    };
    // Hour 13 becomes 1 PM and noon stays 12 PM, but midnight is shown as 0 AM, not 12. Minutes
    // are padded to two digits, while month and day are not.
    const TimeCase cases[] = {
        {12, "CONVERTED: 3/4/2024 12:05 PM"}, {0, "CONVERTED: 3/4/2024 0:05 AM"}, {13, "CONVERTED: 3/4/2024 1:05 PM"}};
    for (const TimeCase &c : cases) {
        SCOPED_TRACE(c.hours);
        TempDir dir;
        auto hdr = plainHeader();
        hdr[vl::FDMONTH] = 3;
        hdr[vl::FDDAY] = 4;
        hdr[vl::FDYEAR] = 2024;
        hdr[vl::FDHOURS] = static_cast<float>(c.hours);
        hdr[vl::FDMINS] = 5;
        writeVl(dir.file("t.ft2"), hdr, ramp(24));
        RunResult r = runIn(dir, "wexmoran -verb t.ft2");
        // The leading newline requires the text to start a line of its own.
        EXPECT_NE(r.out.find(std::string("\n") + c.expected + "\n"), std::string::npos) << r.out;
    }
}
