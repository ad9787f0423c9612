// halcinet on raw words written here, checked word by word.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "echoantiecho.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// A 2D run of 2 rows of 8 words: complex X (4 points) unless `real`.
std::string twoRowFlags(bool real) {
    // The leading space lets this string follow a case's own flags directly. -xN counts words and
    // not points, so the same 8 words make 4 complex points or 8 real ones.
    return std::string(" -ndim 2 -xN 8 -yN 2 -xT 8 -yT 2 -yMODE Real -xMODE ") + (real ? "Real" : "Complex");
}

// Each word holds its own 1-based position in the input, so an expected list reads as the order in
// which input words were taken. Row one is 1 to 8, row two 9 to 16. The values are small enough to
// be exact as floats, which lets the results be compared with ==.
const std::vector<int32_t> WORDS = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// One conversion to try: how WORDS is written to the input file, the flags that describe that file
// to halcinet, and the words that must come out.
struct WordCase {
    const char *name;
    // Chooses whether WORDS is written as 32-bit integers or as floats. The flags must agree, with
    // -i2r or -i2f for the integers.
    bool integers;
    // The byte order the input file is written in, which the swap flags of the case have to match.
    Order order;
    const char *flags;
    // Passed to twoRowFlags, and also decides the X size and quadrature flag expected in the
    // header.
    bool real;
    std::vector<float> expected;  // both rows
};

}  // namespace

// A complex row is stored as all its real words and then all its imaginary words. With -ri the
// input alternates the two, so 1 2 3 4 5 6 7 8 becomes 1 3 5 7 2 4 6 8; without it the input is
// already in blocks and keeps its order. -neg changes the sign of the imaginary words only.
TEST(Halcinet, ConvertsWordTypesOrdersAndLayouts) {
    // Big-endian cases give no swap flag, because swapping is what a little-endian host does by
    // default; the little-endian ones turn it off with -noswap or -aswap. The real-row case passes
    // -neg and still expects positive values, since a real row has no imaginary words to negate.
    const WordCase cases[] = {
        {"int big-endian alternating",
         true,
         Order::Big,
         "-i2r -ri",
         false,
         {1, 3, 5, 7, 2, 4, 6, 8, 9, 11, 13, 15, 10, 12, 14, 16}},
        {"int alternating negated",
         true,
         Order::Big,
         "-i2f -ri -neg",
         false,
         {1, 3, 5, 7, -2, -4, -6, -8, 9, 11, 13, 15, -10, -12, -14, -16}},
        {"int little-endian blocks",
         true,
         Order::Little,
         "-i2r -noswap",
         false,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"float big-endian blocks negated",
         false,
         Order::Big,
         "-neg",
         false,
         {1, 2, 3, 4, -5, -6, -7, -8, 9, 10, 11, 12, -13, -14, -15, -16}},
        {"float little-endian alternating",
         false,
         Order::Little,
         "-aswap -ri",
         false,
         {1, 3, 5, 7, 2, 4, 6, 8, 9, 11, 13, 15, 10, 12, 14, 16}},
        {"int real rows", true, Order::Big, "-i2r -neg", true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"noswap wins over swap",
         true,
         Order::Little,
         "-i2r -swap -noswap",
         true,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const WordCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The float cases need the same numbers as floats before they are turned into bytes;
        // converting the integers keeps both kinds of case on one expected scale.
        std::vector<float> asFloats(WORDS.begin(), WORDS.end());
        writeBytes(dir.file("in.bin"), c.integers ? intWords(WORDS, c.order) : floatWords(asFloats, c.order));
        // The spectrum goes to standard output and the shell stores it, so this loop covers the
        // stream route; the next test writes with -out.
        RunResult r = run("halcinet -in " + shellQuote(dir.file("in.bin")) + " " + c.flags + twoRowFlags(c.real) +
                          " > " + shellQuote(dir.file("out.fid")));
        ASSERT_EQ(r.status, 0) << r.err;
        VlData out = readVl(dir.file("out.fid"));
        EXPECT_EQ(out.data, c.expected);
        // SIZE counts points: 8 words are 4 complex points or 8 real ones.
        EXPECT_EQ(out.axis(AxisWord::SIZE, 1), c.real ? 8 : 4);
        // The flag is 0 for complex data and 1 for real data, the reverse of what its name may
        // suggest.
        EXPECT_EQ(out.hdr[QUADFLAG], c.real ? 1 : 0);
    }
}

TEST(Halcinet, ByteOrderOfOneWord) {
    TempDir dir;
    // The four bytes of the big-endian integer 1. They are not the same read backwards, so the
    // result tells which order was used.
    writeBytes(dir.file("in.bin"), {0, 0, 0, 1});
    // Both runs write o.fid, so -ov is needed for the second one to replace the first one's file.
    const std::string base = "halcinet -in " + shellQuote(dir.file("in.bin")) +
                             " -ndim 1 -xN 1 -xMODE Real -i2r -out " + shellQuote(dir.file("o.fid")) + " -ov";
    ASSERT_EQ(run(base).status, 0);
    EXPECT_EQ(readVl(dir.file("o.fid")).data, std::vector<float>{1.0f});
    // Unswapped on a little-endian host, the last byte is the most significant: 0x01000000 is
    // 16777216, or 2 to the 24th, which a float still holds exactly.
    ASSERT_EQ(run(base + " -noswap").status, 0);
    EXPECT_EQ(readVl(dir.file("o.fid")).data, std::vector<float>{16777216.0f});
}

// The threshold is used by magnitude, so 1000 and -1000 must act alike.
TEST(Halcinet, BadPointThresholdEitherSign) {
    for (const char *threshold : {"1000", "-1000"}) {
        TempDir dir;
        writeBytes(dir.file("in.bin"), intWords({1500, -1500, 1000, -1000}, Order::Big));
        RunResult r =
            run("halcinet -in " + shellQuote(dir.file("in.bin")) + " -ndim 1 -xN 4 -xMODE Real -i2r -verb -bad " +
                threshold + " > " + shellQuote(dir.file("o")));
        ASSERT_EQ(r.status, 0) << r.err;
        // The limit itself is kept: 1500 and -1500 exceed 1000 in magnitude and become 0, while
        // 1000 and -1000 stay as they are.
        EXPECT_EQ(readVl(dir.file("o")).data, (std::vector<float>{0, 0, 1000, -1000}));
        // The count is reported on standard error, since standard output carries the spectrum.
        EXPECT_NE(r.err.find("Found 2 bad points.\n"), std::string::npos) << r.err;
    }
}

TEST(Halcinet, RowPadsAreSkippedAndTheLastMayBeMissing) {
    // Three rows of two big-endian words, each row but the last followed by
    // two pad bytes: words stay whole even though the pads are not a word.
    std::vector<uint8_t> bytes;
    const std::vector<std::vector<int32_t>> rows = {{1, 2}, {3, 4}, {5, 6}};
    // Each padded row takes 8 + 2 bytes, so the rows start at bytes 0, 10 and 20, and the file
    // ends at byte 28 without a final pad. A reader that missed the pads would take EE EE and half
    // of the word 3 as its third word.
    for (size_t r = 0; r < rows.size(); r++) {
        auto w = intWords(rows[r], Order::Big);
        bytes.insert(bytes.end(), w.begin(), w.end());
        if (r + 1 < rows.size()) bytes.insert(bytes.end(), {0xEE, 0xEE});
    }
    TempDir dir;
    writeBytes(dir.file("in.bin"), bytes);
    // -bp gives the pad after each row in bytes, not in words.
    RunResult r = run("halcinet -in " + shellQuote(dir.file("in.bin")) +
                      " -ndim 2 -xN 2 -yN 3 -xMODE Real -yMODE Real -i2r -bp 2 > " + shellQuote(dir.file("o")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readVl(dir.file("o")).data, (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(Halcinet, ShortInputFailsUnlessPadded) {
    // Two planes of one row of two floats; the input holds only the first.
    TempDir dir;
    writeBytes(dir.file("in.bin"), floatWords({7, 8}, Order::Big));
    // The sizes ask for 2 x 1 x 2 = 4 floats, or 16 bytes, while in.bin holds 8.
    const std::string sizes = " -ndim 3 -xN 2 -yN 1 -zN 2 -xMODE Real -yMODE Real -zMODE Real";
    const std::string out = " > " + shellQuote(dir.file("o"));

    // A named file is measured before anything is written.
    RunResult file = run("halcinet -in " + shellQuote(dir.file("in.bin")) + sizes + out);
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.err,
              "Halcinet Error: input file " + dir.file("in.bin") + " holds 8 bytes; data size 2 x 1 x 2 needs 16.\n");
    // The shell creates the redirected file before halcinet starts, so the check is for an empty
    // file and not for a missing one. Even the header must not have been written.
    EXPECT_EQ(readBytes(dir.file("o")).size(), 0u);

    // A stream runs dry at the second plane.
    RunResult stream = run("halcinet < " + shellQuote(dir.file("in.bin")) + sizes + out);
    // A stream has no length to measure beforehand, so the shortage shows up only in a read, and
    // that failure has its own exit status, 255 in place of 1.
    EXPECT_EQ(stream.status, 255);
    EXPECT_NE(stream.err.find("Halcinet Error Reading Input Stream.\n"), std::string::npos) << stream.err;

    // -pad turns the shortage into zeros: the missing second plane comes out as 0 0, with status 0
    // and nothing on standard error.
    RunResult padded = run("halcinet -in " + shellQuote(dir.file("in.bin")) + sizes + " -pad" + out);
    ASSERT_EQ(padded.status, 0) << padded.err;
    EXPECT_EQ(padded.err, "");
    EXPECT_EQ(readVl(dir.file("o")).data, (std::vector<float>{7, 8, 0, 0}));
}

// Sizes are checked before anything is allocated or written: each a count
// of the int range, their products with the word sizes within 64 bits.
TEST(Halcinet, RefusesSizesBeyondWhatCanBeCounted) {
    TempDir dir;
    writeBytes(dir.file("in.bin"), floatWords({1, 2, 3, 4}, Order::Big));
    // Each case breaks a different limit. 2e9 x 2e9 words is 4e18, which fits signed 64 bits, but
    // at 4 bytes a word it no longer does. 65536 x 65536 planes is 2 to the 32nd, too many for an
    // int although the bytes would fit. In the pad case the data are only 4.8e10 bytes, but 6e9
    // rows with 2e9 pad bytes each overflow. One word of complex X leaves no whole point.
    const struct {
        const char *name;
        std::string flags;
        std::string message;
    } cases[] = {
        {"X by Y words overflow", "-ndim 2 -xN 2000000000 -yN 2000000000",
         "Halcinet Error: data size 2000000000 x 2000000000 is too large.\n"},
        {"more planes than an int counts", "-ndim 4 -xN 2 -xMODE Real -yN 1 -zN 65536 -aN 65536",
         "Halcinet Error: data size 2 x 1 x 65536 x 65536 is too large.\n"},
        {"row pads overflow the input only", "-ndim 3 -xN 2 -xMODE Real -yN 2000000000 -zN 3 -bp 2000000000",
         "Halcinet Error: data size 2 x 2000000000 x 3 is too large.\n"},
        {"a size beyond the int range", "-ndim 2 -xN 2 -yN 3000000000",
         "Halcinet Error: bad sizes 2 3000000000 1 1.\n"},
        {"no complex point in X", "-ndim 1 -xN 1 -xMODE Complex", "Halcinet Error: bad sizes 1 1 1 1.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The 16-byte input is far too short for these sizes, yet the message must be about the
        // sizes: they are checked before the file is measured. The run with -noIn must refuse in
        // the same words, although it reads nothing.
        for (const std::string &input : {" -in " + shellQuote(dir.file("in.bin")), std::string(" -noIn")}) {
            RunResult r = run("halcinet" + input + " " + c.flags + " -out " + shellQuote(dir.file("o.fid")));
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.message);
            // With -out halcinet creates the file itself, so a refusal must leave none behind.
            EXPECT_FALSE(std::filesystem::exists(dir.file("o.fid")));
        }
        RunResult toStdout = run("halcinet -noIn " + c.flags + " > " + shellQuote(dir.file("o")));
        EXPECT_EQ(toStdout.status, 1);
        // Here the shell has already made the file, so its emptiness is what shows that no header
        // went out.
        EXPECT_EQ(readBytes(dir.file("o")).size(), 0u);
    }
}

TEST(Halcinet, TwoInputsInterleaveRows) {
    TempDir dir;
    writeBytes(dir.file("a.bin"), floatWords({1, 1, 2, 2}, Order::Big));
    // The negative values mark the rows of the second file, so the result shows which input each
    // row came from.
    writeBytes(dir.file("b.bin"), floatWords({-1, -1, -2, -2}, Order::Big));
    // -yN 4 counts the rows of both files together, two from each. They are taken in turn: row one
    // of a, row one of b, row two of a, row two of b.
    RunResult r = run("halcinet -in " + shellQuote(dir.file("a.bin")) + " " + shellQuote(dir.file("b.bin")) +
                      " -ndim 2 -xN 2 -yN 4 -xMODE Real -yMODE Real > " + shellQuote(dir.file("o")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readVl(dir.file("o")).data, (std::vector<float>{1, 1, -1, -1, 2, 2, -2, -2}));
}

TEST(Halcinet, VerboseSummary) {
    TempDir dir;
    writeBytes(dir.file("a.bin"), floatWords({1, 2}, Order::Big));
    // Running inside the directory keeps the temporary path out of the summary, so the whole text
    // can be compared. The same file is named twice because each input supplies one of the two
    // rows.
    RunResult r = run("cd " + shellQuote(dir.path().string()) +
                      " && halcinet -in a.bin a.bin -verb -noswap -ndim 2 -xN 2 -yN 2 -xMODE Complex -yMODE Real"
                      " -out o.fid");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "\nBinary --> Vorlund Conversion.\n"
              "Input Files: a.bin and a.bin Byte Offset: 0.\n"
              "Output File: o.fid\n"
              "2D Sizes: (2 Real+Imag)(2 Real) Swap: No\n\n"
              "Plane 1 of 1\r\n");
}

// -lambda reads the data offset from the input file itself, unlike -alpha, whose offset is fixed.
TEST(Halcinet, LambdaOffsetComesFromTheData) {
    TempDir dir;
    std::vector<int32_t> head(21, 0);
    // The 21 words of the head take 84 bytes, so the last of them, at byte 80, points to the first
    // byte after the head, where the floats begin.
    head[20] = 84;
    auto bytes = intWords(head, Order::Little);
    auto data = floatWords({3.5f, -4.5f}, Order::Little);
    bytes.insert(bytes.end(), data.begin(), data.end());
    writeBytes(dir.file("in.bin"), bytes);
    const std::string flags = " -lambda -ndim 1 -xN 2 -xMODE Real";
    RunResult r = run("halcinet -in " + shellQuote(dir.file("in.bin")) + flags + " > " + shellQuote(dir.file("o")));
    ASSERT_EQ(r.status, 0) << r.err;
    // -lambda negates imaginary words only; these are real.
    EXPECT_EQ(readVl(dir.file("o")).data, (std::vector<float>{3.5f, -4.5f}));

    // An offset of 50 is refused even though it lies inside this 84-byte file.
    head[20] = 50;
    bytes = intWords(head, Order::Little);
    writeBytes(dir.file("bad.bin"), bytes);
    RunResult bad = run("halcinet -in " + shellQuote(dir.file("bad.bin")) + flags + " > /dev/null");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Halcinet Error: bad byte offset 50.\n"), std::string::npos) << bad.err;
}

TEST(Halcinet, PresetOffsetAndOverride) {
    // -alpha skips 8704 bytes and takes little-endian alternating integers
    // with negated imaginaries; a later -bo overrides its offset.
    TempDir dir;
    // The filler is not zero, so a read that starts too early gives values that cannot pass for
    // the data or for padding.
    std::vector<uint8_t> bytes(8704, 0xAB);
    auto w = intWords({10, 20, 30, 40}, Order::Little);
    bytes.insert(bytes.end(), w.begin(), w.end());
    writeBytes(dir.file("in.bin"), bytes);
    RunResult r = run("halcinet -in " + shellQuote(dir.file("in.bin")) + " -alpha -ndim 1 -xN 4 -xMODE Complex > " +
                      shellQuote(dir.file("o")));
    ASSERT_EQ(r.status, 0) << r.err;
    // 10 20 30 40 alternate real and imaginary: the reals 10 30 come first, then the imaginaries
    // with their sign changed, -20 -40.
    EXPECT_EQ(readVl(dir.file("o")).data, (std::vector<float>{10, 30, -20, -40}));

    // This file is only 16 bytes long. If the preset offset of 8704 still held, there would be
    // nothing to read, so the result shows that -bo 0 replaced it while the preset's word type,
    // layout and negation stayed.
    writeBytes(dir.file("short.bin"), w);
    r = run("halcinet -in " + shellQuote(dir.file("short.bin")) + " -alpha -bo 0 -ndim 1 -xN 4 -xMODE Complex > " +
            shellQuote(dir.file("o")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readVl(dir.file("o")).data, (std::vector<float>{10, 30, -20, -40}));
}

TEST(Halcinet, HeaderOnlyWithoutInputOrOutput) {
    TempDir dir;
    RunResult r = run("halcinet -noIn -noOut -ndim 2 -xN 64 -yN 4 > " + shellQuote(dir.file("o")));
    ASSERT_EQ(r.status, 0) << r.err;
    // The header alone is 512 four-byte words, 2048 bytes. The 64 x 4 words named by the sizes
    // would add 1024 more.
    EXPECT_EQ(readBytes(dir.file("o")).size(), 2048u);
}

TEST(Halcinet, CompletesTheHeader) {
    TempDir dir;
    RunResult r =
        run("halcinet -noIn -ndim 2 -xN 1024 -yN 1 -xMODE Complex -yMODE Real -xSW 5000 -xOBS 500 "
            "-xCAR 4.7 -out " +
            shellQuote(dir.file("a.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData a = readVl(dir.file("a.fid"));
    // 1024 words in complex mode are 512 points.
    EXPECT_EQ(a.axis(AxisWord::SIZE, 1), 512);
    EXPECT_EQ(a.axis(AxisWord::CENTER, 1), 257);  // FD 512, 1024 / 4 + 1
    EXPECT_EQ(a.axis(AxisWord::ZF, 1), 0);
    EXPECT_EQ(a.axis(AxisWord::CENTER, 2), 1);
    // The origin is the frequency in Hz of the last point: OBS x CAR less the width from the
    // centre to the end. Here that is 500 x 4.7 - 5000 x 255 / 512, about -140.2 Hz.
    EXPECT_FLOAT_EQ(a.axis(AxisWord::ORIG, 1), 500.0f * 4.7f - 5000.0f * (512 - 257) / 512);
    // -noIn leaves out only the reading; the full plane of 1024 words is still written.
    EXPECT_EQ(a.data.size(), 1024u);

    r = run("halcinet -noIn -ndim 2 -xN 1024 -yN 1 -xMODE Complex -yMODE Real -xFD 2048 -out " +
            shellQuote(dir.file("b.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData b = readVl(dir.file("b.fid"));
    // With -xFD the centre follows the transform size and not the number of points: 2048 / 2 + 1 =
    // 1025.
    EXPECT_EQ(b.axis(AxisWord::CENTER, 1), 1025);
    // The zero-fill size is stored as a negative number; without -xFD, as in the first run, the
    // field is 0.
    EXPECT_EQ(b.axis(AxisWord::ZF, 1), -2048);

    r = run("halcinet -noIn -ndim 1 -xN 1024 -xMODE Sequential -out " + shellQuote(dir.file("c.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData c = readVl(dir.file("c.fid"));
    // Sequential data count as real here: the 1024 words stay 1024 points, and both the file's
    // flag and the axis flag are 1.
    EXPECT_EQ(c.axis(AxisWord::SIZE, 1), 1024);
    EXPECT_EQ(c.hdr[QUADFLAG], 1);
    EXPECT_EQ(c.axis(AxisWord::QUAD, 1), 1);
}

TEST(Halcinet, ExistingOutputNeedsOverwrite) {
    TempDir dir;
    writeBytes(dir.file("o.fid"), {1, 2, 3});
    const std::string cmd = "halcinet -noIn -ndim 1 -xN 4 -xMODE Real -out " + shellQuote(dir.file("o.fid"));
    RunResult refused = run(cmd);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Halcinet Error: output file " + dir.file("o.fid") + " exists.\n"), std::string::npos)
        << refused.err;
    // The old three bytes must survive, so the check has to come before the file is opened for
    // writing, which would empty it.
    EXPECT_EQ(readBytes(dir.file("o.fid")).size(), 3u);

    ASSERT_EQ(run(cmd + " -ov").status, 0);
    // The 2048-byte header and four floats of 4 bytes replace the old contents entirely.
    EXPECT_EQ(readBytes(dir.file("o.fid")).size(), 2048u + 16u);

    // In a series the refusal names the plane file that exists.
    writeBytes(dir.file("s001.fid"), {1, 2, 3});
    RunResult series =
        run("halcinet -noIn -ndim 3 -xN 4 -yN 1 -zN 2 -xMODE Real -out " + shellQuote(dir.file("s%03d.fid")));
    EXPECT_EQ(series.status, 1);
    EXPECT_NE(series.err.find("Halcinet Error: output file " + dir.file("s001.fid") + " exists.\n" +
                              "Halcinet Error Testing " + dir.file("s001.fid") + "\n"),
              std::string::npos)
        << series.err;
    EXPECT_EQ(readBytes(dir.file("s001.fid")).size(), 3u);
    // The refusal on the first plane stops the whole series, so no later plane is written beside
    // an old one.
    EXPECT_FALSE(std::filesystem::exists(dir.file("s002.fid")));
}

TEST(Halcinet, SeriesFilesCarryTheRunningMaximum) {
    // Three planes of one row of two floats into a new directory.
    TempDir dir;
    writeBytes(dir.file("in.bin"), floatWords({5, -1, 2, 3, 9, -7}, Order::Big));
    // The test does not create the directory fid; halcinet has to make it from the template.
    const std::string tmpl = dir.file("fid/test%03d.fid");
    RunResult r = run("halcinet -in " + shellQuote(dir.file("in.bin")) +
                      " -ndim 3 -xN 2 -yN 1 -zN 3 -xMODE Real -yMODE Real -zMODE Real -out " + shellQuote(tmpl));
    ASSERT_EQ(r.status, 0) << r.err;
    // The extremes run over the planes written so far. Plane two holds only 2 and 3 but carries 5
    // and -1 from plane one; plane three brings 9 and -7 and moves both.
    const float expectedMax[] = {5, 5, 9};
    const float expectedMin[] = {-1, -1, -7};
    const std::vector<float> planes[] = {{5, -1}, {2, 3}, {9, -7}};
    for (int p = 0; p < 3; p++) {
        SCOPED_TRACE(p);
        VlData f = readVl(dir.file("fid/test00" + std::to_string(p + 1) + ".fid"));
        EXPECT_EQ(f.data, planes[p]);
        EXPECT_EQ(f.hdr[MAXV], expectedMax[p]);
        EXPECT_EQ(f.hdr[MINV], expectedMin[p]);
        EXPECT_EQ(f.hdr[SCALEFLAG], 1);
        // A file of a series is marked 0 here, while data sent down a pipe are marked 1, as the
        // reshuffling tests check.
        EXPECT_EQ(f.hdr[PIPEFLAG], 0);
        // Every plane file gives the size of the whole series, not its own number in it.
        EXPECT_EQ(f.hdr[FILECOUNT], 3);
    }
}

// With two number fields in the template the first is the A plane and the second the Z plane, both
// counted from 1. Z runs fastest in the input, so the third value, A = 2 and Z = 1, lands in
// p02001.
TEST(Halcinet, TwoFieldTemplateNamesAThenZ) {
    TempDir dir;
    writeBytes(dir.file("in.bin"), floatWords({1, 2, 3, 4}, Order::Big));
    RunResult r = run("halcinet -in " + shellQuote(dir.file("in.bin")) +
                      " -ndim 4 -xN 1 -yN 1 -zN 2 -aN 2 -xMODE Real -yMODE Real -zMODE Real -aMODE Real -out " +
                      shellQuote(dir.file("p%02d%03d.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readVl(dir.file("p01001.fid")).data, std::vector<float>{1});
    EXPECT_EQ(readVl(dir.file("p01002.fid")).data, std::vector<float>{2});
    EXPECT_EQ(readVl(dir.file("p02001.fid")).data, std::vector<float>{3});
    EXPECT_EQ(readVl(dir.file("p02002.fid")).data, std::vector<float>{4});
}

TEST(Halcinet, FailedDataWriteIsAFailure) {
    // The reader stops after the header; the plane (1 MB) cannot be written.
    RunResult r =
        run("( halcinet -noIn -ndim 2 -xN 65536 -yN 4 -xMODE Real -yMODE Real; echo \"status=$?\" >&2 )"
            " | head -c 100 > /dev/null");
    // This message can appear only if the program outlives the write to a closed pipe, so the
    // SIGPIPE signal must not end it first.
    EXPECT_NE(r.err.find("Halcinet Writing Output.\n"), std::string::npos) << r.err;
    // The status is echoed inside the parentheses and to standard error, because the pipeline
    // itself returns the status of head and its standard output is the pipe.
    EXPECT_NE(r.err.find("status=1"), std::string::npos) << r.err;
}

TEST(Halcinet, SpecialModeReshufflesThroughTheMacroCommand) {
    // A stand-in for the pipeline records the command line and the stream.
    TempDir dir;
    // bin goes first on PATH so that its vorlund is the one started, and txt is the directory
    // NMRTXT names for the macros.
    std::filesystem::create_directories(dir.path() / "bin");
    std::filesystem::create_directories(dir.path() / "txt");
    writeText(dir.file("txt/bin_ranceY.M"), "stand-in macro\n");
    // The script notes its arguments in one file and copies the stream to another as well as
    // onward, so a program after it in the pipe still gets data.
    writeText(dir.file("bin/vorlund"), "#!/bin/sh\necho \"$@\" > \"$CAPTURE.args\"\ntee \"$CAPTURE.data\"\n");
    std::filesystem::permissions(dir.file("bin/vorlund"), std::filesystem::perms::owner_all);
    writeBytes(dir.file("in.bin"), floatWords({1, 2, 3, 4}, Order::Big));

    // The old PATH stays at the end, since halcinet, sh and tee must still be found. $PATH is left
    // for the shell to expand.
    const std::string env = "PATH=" + shellQuote(dir.file("bin")) + ":$PATH NMRTXT=" + shellQuote(dir.file("txt")) +
                            " CAPTURE=" + shellQuote(dir.file("cap")) + " ";
    RunResult r = run("cd " + shellQuote(dir.path().string()) + " && " + env +
                      "halcinet -in in.bin -ndim 2 -xN 2 -yN 2 " + "-xMODE Real -yMODE Rance-Kay -out test.fid -ov");
    ASSERT_EQ(r.status, 0) << r.err;
    // The output name and -ov are handed on to vorlund, which is to write the file in place of
    // halcinet.
    EXPECT_EQ(readText(dir.file("cap.args")),
              "-fn MAC -macro " + dir.file("txt/bin_ranceY.M") + " -noRd -noWr -out test.fid -ov\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("test.fid")));
    VlData stream = readVl(dir.file("cap.data"));
    // Y must be marked complex even though its mode was Rance-Kay, because the macro's result is
    // in real and imaginary pairs.
    EXPECT_EQ(stream.axis(AxisWord::QUAD, 2), 0);
    // The values reach the command in their input order: halcinet only starts the reshuffling and
    // does none of it itself.
    EXPECT_EQ(stream.data, (std::vector<float>{1, 2, 3, 4}));

    // 3D with modes on Y and Z into a template: only the Z macro runs and
    // the series store hands the result to trunovix.
    writeText(dir.file("txt/bin_ranceZ.M"), "stand-in macro\n");
    r = run("cd " + shellQuote(dir.path().string()) + " && " + env + "halcinet -in in.bin -ndim 3 -xN 2 -yN 1 " +
            "-zN 2 -xMODE Real -yMODE SE -zMODE Rance-Kay -out 'ft/t%03d.ft3'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Halcinet Warning: 2 special acquisition modes;\n Only one special mode is allowed.\n"),
              std::string::npos)
        << r.err;
    // No -out here, unlike in the 2D run: vorlund passes its result on, and trunovix writes the
    // numbered planes.
    EXPECT_EQ(readText(dir.file("cap.args")), "-fn MAC -macro " + dir.file("txt/bin_ranceZ.M") + " -noRd -noWr\n");
    stream = readVl(dir.file("cap.data"));
    EXPECT_EQ(stream.hdr[PIPEFLAG], 1);
    EXPECT_EQ(stream.axis(AxisWord::QUAD, 2), 0);
    EXPECT_EQ(stream.axis(AxisWord::QUAD, 3), 0);

    // The stored series is not overwritten without -ov: the command never starts.
    std::filesystem::remove(dir.file("cap.args"));
    std::filesystem::create_directories(dir.path() / "ft");
    writeBytes(dir.file("ft/t001.ft3"), {1, 2, 3});
    r = run("cd " + shellQuote(dir.path().string()) + " && " + env + "halcinet -in in.bin -ndim 3 -xN 2 -yN 1 " +
            "-zN 2 -xMODE Real -yMODE Real -zMODE Rance-Kay -out 'ft/t%03d.ft3'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Halcinet Error: output file ft/t001.ft3 exists.\n"), std::string::npos) << r.err;
    // The record of the earlier runs was removed above, so its absence now proves that this run
    // did not start the command.
    EXPECT_FALSE(std::filesystem::exists(dir.file("cap.args")));
    EXPECT_EQ(readBytes(dir.file("ft/t001.ft3")).size(), 3u);

    // Names reach the command as single words, whatever they hold.
    r = run("cd " + shellQuote(dir.path().string()) + " && " + env + "halcinet -in in.bin -ndim 2 -xN 2 -yN 2 " +
            "-xMODE Real -yMODE Rance-Kay -out 'a b;touch hacked.fid'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("cap.args")),
              "-fn MAC -macro " + dir.file("txt/bin_ranceY.M") + " -noRd -noWr -out a b;touch hacked.fid\n");
    // The script echoes its arguments joined by spaces, so the line above cannot show where one
    // ends. This file can: it would exist if a shell had taken the part after the semicolon as a
    // command.
    EXPECT_FALSE(std::filesystem::exists(dir.file("hacked.fid")));

    // A text directory without the macro: nothing is written at all.
    RunResult missing = run("cd " + shellQuote(dir.path().string()) + " && NMRTXT=" + shellQuote(dir.file("bin")) +
                            " halcinet -in in.bin -ndim 2 -xN 2 -yN 2 -xMODE Real -yMODE Rance-Kay -out other.fid");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Halcinet Error: reshuffling macro " + dir.file("bin") + "/bin_ranceY.M not found.\n"),
              std::string::npos)
        << missing.err;
    // The macro is looked for before the output is opened, so a missing one leaves no half-made
    // file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.fid")));
}

// Echo/anti-echo and sensitivity-enhanced data on each indirect axis come
// out as the States data they were made from, through the suite's own
// vorlund and trunovix and the macros of the default text directory.
TEST(Halcinet, ConvertsEchoAntiEchoDataIntoStatesOrder) {
    // vectors is the count of X vectors in the whole set, and blockVectors is how many of them lie
    // between the two partners of an echo/anti-echo pair. Partners in Y are neighbours (1), those
    // in Z are a Y plane of 2 apart, and those in A are 2 x 2 = 4 apart.
    const struct {
        const char *name;
        std::string flags;
        int vectors, blockVectors;
        const char *out;  // a file, a plane template, or empty: standard output
    } cases[] = {
        {"Y, 2D file", " -ndim 2 -xN 8 -yN 6 -yMODE Rance-Kay", 6, 1, "test.fid"},
        {"Z, 3D series", " -ndim 3 -xN 8 -yN 2 -zN 4 -yMODE Complex -zMODE Echo-AntiEcho", 8, 2, "ft/t%03d.ft3"},
        {"Y sensitivity-enhanced, 3D stream", " -ndim 3 -xN 8 -yN 4 -zN 2 -yMODE SE", 8, 1, ""},
        {"A, 4D stream", " -ndim 4 -xN 8 -yN 2 -zN 2 -aN 2 -aMODE Rance-Kay", 8, 4, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::vector<float> states = statesData(c.vectors, 4, 7);
        // The input is made backwards from the wanted States data, so the states vector itself is
        // the expected result.
        writeBytes(dir.file("in.bin"), floatWords(echoAntiEcho(states, 4, c.blockVectors), Order::Big));
        const std::string out = *c.out ? std::string(" -out '") + c.out + "'" : std::string(" > stream.out");
        // NMRTXT is removed from the environment so that the macros come from the default
        // directory even where the variable is set.
        const RunResult r = run("cd " + shellQuote(dir.path().string()) + " && env -u NMRTXT halcinet -in in.bin" +
                                " -xMODE Complex" + c.flags + out);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<float> data;
        // A series is read back plane by plane and joined in Z order, which gives the same
        // sequence of vectors as a single stream.
        if (std::string(c.out).find('%') != std::string::npos) {
            for (const char *plane : {"ft/t001.ft3", "ft/t002.ft3", "ft/t003.ft3", "ft/t004.ft3"}) {
                const VlData d = readVl(dir.file(plane));
                EXPECT_EQ(d.axis(AxisWord::QUAD, 3), 0) << plane;
                data.insert(data.end(), d.data.begin(), d.data.end());
            }
        } else {
            const VlData d = readVl(dir.file(*c.out ? c.out : "stream.out"));
            EXPECT_EQ(d.axis(AxisWord::QUAD, 2), 0);
            data = d.data;
        }
        EXPECT_EQ(data, states);
    }
}

// As a spectroscopist processes them: one peak acquired in echo/anti-echo
// or sensitivity-enhanced mode, converted, transformed on X and Y, lands
// where its frequencies belong, with no quadrature image.
TEST(Halcinet, EchoAntiEchoSpectrumHasOnePeakWithoutImage) {
    // f1 times 8 pairs and f2 times 16 points are whole numbers, such as 0.25 x 8 = 2 and 0.1875 x
    // 16 = 3. None is 0 or half the width, where a mirrored image would fall on the peak itself
    // and go unseen, and both signs occur so that a reversed axis shows.
    const struct {
        const char *mode;
        double f1, f2;
    } cases[] = {{"Rance-Kay", 0.25, 0.1875}, {"SE", -0.375, -0.25}, {"Echo-AntiEcho", 0.125, 0.3125}};
    const int points = 16, pairs = 8;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        writeBytes(dir.file("in.bin"), floatWords(onePeakData(points, pairs, c.f1, c.f2, true), Order::Big));
        // The sizes are given in words: 16 complex points are -xN 32 and 8 pairs are -yN 16, with
        // -xT and -yT as the complex counts. The transform runs only if the conversion succeeded,
        // so one status covers both.
        const RunResult r = run("cd " + shellQuote(dir.path().string()) +
                                " && env -u NMRTXT halcinet -in in.bin -ndim 2 -xN 32 -yN 16 -xT 16 -yT 8"
                                " -xMODE Complex -yMODE " +
                                c.mode + " -out fid -ov && " + FT_BOTH_AXES + " -out spec -ov");
        ASSERT_EQ(r.status, 0) << r.err;
        // The check returns a description of what is wrong, so an empty string is a pass and a
        // failure prints its reason.
        EXPECT_EQ(checkOnePeak(readVl(dir.file("spec")).data, points, pairs, c.f1, c.f2), "");
    }
}

// The run's status is that of every reshuffling program, not only the last
// one in the pipe: trunovix ends quietly on an empty stream, so a failed
// vorlund before it used to leave a successful run with no planes. A small
// plane matters here, since it fits the pipe and its write fails only when
// the program has gone before the header reaches it.
TEST(Halcinet, ReshufflingSucceedsOnlyWhenEveryProgramDoes) {
    struct Case {
        const char *name;
        const char *fakeVorlund;  // script put first on PATH; null: the suite's own
        const char *out;          // output flag, empty: standard output
        bool succeeds;
        const char *message;
    };
    // The first case uses the real vorlund, which fails because the macro file holds only a line
    // of plain words. The scripts that succeed use exec, so that the status waited for is that of
    // cat itself.
    const Case cases[] = {
        {"suite's vorlund with a broken macro", nullptr, " -out 'ft/t%03d.ft3'", false,
         "MACRO Error executing commands."},
        {"vorlund fails after reading", "cat > /dev/null\nexit 3\n", " -out 'ft/t%03d.ft3'", false,
         "'vorlund -fn MAC -macro "},
        {"vorlund killed", "cat > /dev/null\nkill -9 $$\n", " -out 'ft/t%03d.ft3'", false, "ended by signal 9"},
        // Gone before the header is written: that write fails, and the
        // failure must still be the reshuffling command's, waited for.
        {"vorlund gone before reading", "exit 3\n", " -out 'ft/t%03d.ft3'", false, "'vorlund -fn MAC -macro "},
        {"passing stream to trunovix", "exec cat\n", " -out 'ft/t%03d.ft3'", true, ""},
        {"passing stream to standard output", "exec cat\n", "", true, ""},
    };
    const std::vector<float> planes[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "txt");
        writeText(dir.file("txt/bin_ranceZ.M"), "stand-in macro\n");
        // Left unexpanded on purpose: the shell that runs the command puts in the real value.
        std::string path = "$PATH";
        if (c.fakeVorlund) {
            std::filesystem::create_directories(dir.path() / "bin");
            writeText(dir.file("bin/vorlund"), std::string("#!/bin/sh\n") + c.fakeVorlund);
            // Without execute permission the search along PATH would pass this script by and start
            // the suite's own vorlund.
            std::filesystem::permissions(dir.file("bin/vorlund"), std::filesystem::perms::owner_all);
            path = shellQuote(dir.file("bin")) + ":$PATH";
        }
        writeBytes(dir.file("in.bin"), floatWords({1, 2, 3, 4, 5, 6, 7, 8}, Order::Big));
        RunResult r = run("cd " + shellQuote(dir.path().string()) + " && PATH=" + path +
                          " NMRTXT=" + shellQuote(dir.file("txt")) +
                          " halcinet -in in.bin -ndim 3 -xN 2 -yN 2 -zN 2 -xMODE Real -yMODE Real -zMODE Rance-Kay" +
                          c.out + " > stream.out");
        if (!c.succeeds) {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("Halcinet Error: reshuffling command failed.\n"), std::string::npos) << r.err;
            // A failed run may leave a plane file behind, but none longer than the 2048-byte
            // header, so no data can be mistaken for a result.
            for (const char *plane : {"ft/t001.ft3", "ft/t002.ft3"})
                EXPECT_FALSE(std::filesystem::exists(dir.file(plane)) &&
                             std::filesystem::file_size(dir.file(plane)) > 2048)
                    << plane;
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        if (*c.out) {
            for (int z = 0; z < 2; z++) {
                VlData plane = readVl(dir.file(z == 0 ? "ft/t001.ft3" : "ft/t002.ft3"));
                EXPECT_EQ(plane.data, planes[z]);
                EXPECT_EQ(plane.axis(AxisWord::QUAD, 3), 0);
            }
        } else {
            // Without -out the reshuffled stream stays one piece: a single header marked as a pipe
            // stream, followed by both planes.
            VlData stream = readVl(dir.file("stream.out"));
            EXPECT_EQ(stream.hdr[PIPEFLAG], 1);
            EXPECT_EQ(stream.data, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
        }
    }
}

TEST(Halcinet, HelpEndsWithTheArgumentError) {
    RunResult r = run("halcinet -help");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Halcinet: Four-Byte Binary to Vorlund Conversion;\n"), std::string::npos);
    EXPECT_NE(r.err.find(" -alpha    Same As: -bo 8704  -i2r -ri -neg -aswap\n"), std::string::npos);
    // The header flags that describe the data follow Halcinet's own.
    const size_t notes = r.err.find("    and OFF for other platforms.\n");
    // The first place where " -ndim " occurs must come after halcinet's own notes, which fixes the
    // order of the two parts of the help.
    const size_t headerFlags = r.err.find(" -ndim ");
    ASSERT_NE(notes, std::string::npos) << r.err;
    ASSERT_NE(headerFlags, std::string::npos) << r.err;
    EXPECT_GT(headerFlags, notes);
    EXPECT_NE(r.err.find(" -fdata loc val"), std::string::npos) << r.err;
    // 37 is the length of this message with its newline, so the comparison holds only if nothing
    // is printed after it.
    EXPECT_EQ(r.err.substr(r.err.size() - 37), "Halcinet Error extracting arguments.\n");

    // The suite's banner heads it, the same line the pipeline processor prints.
    const std::string banner = run("vorlund -help").err;
    // rfind with position 0 can match only at the very start, so this tests that the text begins
    // with the banner.
    ASSERT_EQ(banner.rfind(" ** Vorlund System ", 0), 0u) << banner;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), banner.substr(0, banner.find('\n')));

    // With no arguments at all the flags are listed too, and the status is again 1, so a script
    // cannot take it for a conversion.
    RunResult bare = run("halcinet");
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find(" -ndim "), std::string::npos) << bare.err;
}
