// pelvaris on words written here (every word size, byte order and type),
// on the real data set, and with the digital-filter correction.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

constexpr double PI = 3.14159265358979323846;

std::vector<uint8_t> concat(const std::vector<std::vector<uint8_t>> &parts) {
    std::vector<uint8_t> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// When `size` is not 8 the value is narrowed to float first, so the bits sit in the low half of
// the result with zeros above: 1.0 gives 0x3F800000. memcpy is used because reading a
// floating-point object through an integer pointer is undefined in C++.
uint64_t floatBits(double v, int size) {
    if (size == 8) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return bits;
    }
    float f = static_cast<float>(v);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Words holding `values`, as integers or floats of `size` bytes.
std::vector<uint8_t> encode(const std::vector<double> &values, int size, bool bigEndian, bool integers) {
    std::vector<std::vector<uint8_t>> words;
    for (double v : values) {
        // Negative values need the step through int64_t: converting a negative double straight to
        // an unsigned type is undefined. -2 becomes 0xFFFFFFFFFFFFFFFE, whose low three, four or
        // eight bytes are each -2 at that word size.
        uint64_t bits = integers ? static_cast<uint64_t>(static_cast<int64_t>(v)) : floatBits(v, size);
        words.push_back(wordBytes(bits, size, bigEndian));
    }
    return concat(words);
}

// Row by row: real parts of the pairs, then their imaginary parts.
std::vector<float> splitRows(const std::vector<double> &words, int rowWords) {
    std::vector<float> out;
    // `rowWords` has to divide the number of words, or `words[r + j]` runs past the end in the
    // last row. With four words to a row, {1, -2, 3, -4} gives 1, 3, -2, -4.
    for (size_t r = 0; r < words.size(); r += rowWords) {
        for (int j = 0; j < rowWords; j += 2) out.push_back(static_cast<float>(words[r + j]));
        for (int j = 1; j < rowWords; j += 2) out.push_back(static_cast<float>(words[r + j]));
    }
    return out;
}

std::string q(const std::string &s) { return shellQuote(s); }

// The acqus parameters ("##$NAME= value" lines).
std::map<std::string, std::string> readAcqus(const std::string &path) {
    std::map<std::string, std::string> parms;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("##$", 0) != 0) continue;
        // For "##$TD= 65536" `eq` is 5, so the name is the two characters from index 3 and the
        // value starts at index 7. A line without "= " is passed over, and a repeated name keeps
        // its last value.
        size_t eq = line.find("= ");
        if (eq != std::string::npos) parms[line.substr(3, eq - 3)] = line.substr(eq + 2);
    }
    return parms;
}

}  // namespace

// One list of numbers is encoded in each layout and has to come back as the same floats. It
// includes 8388607 and -8388608, the limits of a signed 24-bit word, which test the sign extension
// of 3-byte words and are still exact in a float.
TEST(Pelvaris, ConvertsEveryWordSizeOrderAndType) {
    // Two complex rows of four points.
    const std::vector<double> values = {1,   -2,  3,    -4,  65536, -65536, 8388607, -8388608,
                                        100, 200, -300, 400, 7,     -8,     9,       -10};
    const struct {
        const char *name;
        int size;
        bool bigEndian, integers;
        const char *flags;
    } cases[] = {
        {"3-byte little-endian", 3, false, true, "-ws 3"},
        {"3-byte big-endian", 3, true, true, "-ws 3 -swap"},
        {"3-byte words stay integers", 3, true, true, "-ws 3 -noaswap -noi2f"},
        {"AM means 3-byte words", 3, false, true, "-AM -ws 4"},
        {"4-byte integers little-endian", 4, false, true, ""},
        {"4-byte integers big-endian", 4, true, true, "-swap"},
        {"4-byte floats big-endian", 4, true, false, "-swap -noi2f"},
        {"4-byte floats little-endian", 4, false, false, "-noi2r"},
        {"-i2r wins over -noi2f", 4, false, true, "-noi2f -i2r"},
        {"-noswap wins over -swap", 4, false, true, "-swap -noswap"},
        {"8-byte integers little-endian", 8, false, true, "-ws 8 -aswap"},
        {"8-byte integers big-endian", 8, true, true, "-ws 8 -swap"},
        {"8-byte doubles big-endian", 8, true, false, "-ws 8 -swap -noi2f"},
        {"8-byte doubles little-endian", 8, false, false, "-ws 8 -noi2f"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeBytes(dir.file("ser"), encode(values, c.size, c.bigEndian, c.integers));
        // `-bad 0` turns clipping off; otherwise the two 24-bit limits would exceed the default
        // limit of 8000000 and come out as zero. `-xN` counts words, 8 to a row, while `-xT`
        // counts the 4 complex points.
        RunResult r = run("pelvaris -in " + q(dir.file("ser")) + " " + c.flags +
                          " -bad 0 -ndim 2 -xN 8 -yN 2 -xT 4 -yT 2 -xMODE Complex -yMODE Real > " + q(dir.file("o")));
        ASSERT_EQ(r.status, 0) << r.err;
        VlData out = readVl(dir.file("o"));
        EXPECT_EQ(out.data, splitRows(values, 8));
        EXPECT_EQ(out.axis(AxisWord::SIZE, 1), 4);
        EXPECT_EQ(out.hdr[QUADFLAG], 0);
    }
}

// These inputs bypass `encode`, so a byte-order mistake shared by the helper and the converter
// can't cancel out. The first two cases have the same bytes: 00 00 01 00 is 0x00010000 = 65536
// read little-endian and 0x00000100 = 256 with `-swap`.
TEST(Pelvaris, HandWrittenBytes) {
    const struct {
        std::vector<uint8_t> bytes;
        const char *flags;
        float value;
    } cases[] = {
        {{0x00, 0x00, 0x01, 0x00}, "", 65536.0f},
        {{0x00, 0x00, 0x01, 0x00}, "-swap", 256.0f},
        {{0xFF, 0xFF, 0xFE}, "-ws 3 -swap", -2.0f},
        {{0xFE, 0xFF, 0xFF}, "-ws 3", -2.0f},
        {{0x3F, 0x80, 0x00, 0x00}, "-swap -noi2f", 1.0f},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}, "-ws 8 -swap", -3.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        TempDir dir;
        writeBytes(dir.file("fid"), c.bytes);
        RunResult r = run("pelvaris -in " + q(dir.file("fid")) + " " + c.flags + " -ndim 1 -xN 1 -xMODE Real > " +
                          q(dir.file("o")));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readVl(dir.file("o")).data, std::vector<float>{c.value});
    }
}

TEST(Pelvaris, ClipsBadPointsAndNumbersThemAcrossTheRun) {
    TempDir dir;
    // The limit itself is allowed: 8000000 stays, while 8000001 is replaced by zero, and likewise
    // for negative values. A clipped point keeps its place in the row.
    const std::vector<double> row = {8000001, -8000001, 8000000, -8000000, 5, 6, 7, 8};
    std::vector<double> words = row;
    words.insert(words.end(), row.begin(), row.end());
    writeBytes(dir.file("ser"), encode(words, 4, false, true));
    const std::string base = "pelvaris -in " + q(dir.file("ser")) + " -ndim 2 -xN 8 -yN 2 -xMODE Complex -yMODE Real";

    RunResult r = run(base + " -verb -mem 0 > " + q(dir.file("o")));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<float> clippedRow = {0, 8000000, 5, 7, 0, -8000000, 6, 8};
    std::vector<float> expected = clippedRow;
    expected.insert(expected.end(), clippedRow.begin(), clippedRow.end());
    EXPECT_EQ(readVl(dir.file("o")).data, expected);
    // Both rows hold the same two bad words, so numbers 3 and 4 show that the count runs on into
    // the second row. A positive value has a blank where the minus sign would stand.
    for (const char *notice :
         {"Pelvaris Notice: Bad Point 1:  8000001.000000\n", "Pelvaris Notice: Bad Point 2: -8000001.000000\n",
          "Pelvaris Notice: Bad Point 3:  8000001.000000\n", "Pelvaris Notice: Bad Point 4: -8000001.000000\n"})
        EXPECT_NE(r.err.find(notice), std::string::npos) << notice << r.err;
    EXPECT_EQ(r.err.find("Bad Point 5"), std::string::npos);

    // A limit of 0 means no limit, not that each nonzero value is bad.
    ASSERT_EQ(run(base + " -bad 0 > " + q(dir.file("all"))).status, 0);
    EXPECT_EQ(readVl(dir.file("all")).data, splitRows(words, 8));
}

// Rows of a serial file are padded to whole blocks; -xT with -ext keeps
// only the acquired points.
TEST(Pelvaris, ExtractsTheValidPointsOfPaddedRows) {
    TempDir dir;
    const int rows = 3, points = 256, valid = 200;
    // A word holds 1000 * row + its index, and the 112 words after the first 400 are zero padding.
    // Valid indexes stop at 399, so values from different rows can't coincide.
    std::vector<double> words;
    for (int r = 0; r < rows; r++)
        for (int j = 0; j < 2 * points; j++) words.push_back(j < 2 * valid ? 1000 * r + j : 0);
    writeBytes(dir.file("ser"), encode(words, 4, true, true));
    // The cases write to one output file in turn; without `-ov` the later runs would be refused
    // because the file exists.
    const std::string base = "pelvaris -in " + q(dir.file("ser")) +
                             " -swap -ndim 2 -xN 512 -yN 3 -xMODE Complex -yMODE Real -out " + q(dir.file("o")) +
                             " -ov ";

    const struct {
        const char *flags;
        int size;
    } cases[] = {
        {"-xT 200 -ext", valid},
        {"-xT 200", points},
        {"-xT 300 -ext", points},
        {"-xT 200 -DMX -decim 24 -noext", points},
        {"-DMX -decim 1 -dspfvs 21 -grpdly -10", points},  // a negative delay keeps no more than the row
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        RunResult r = run(base + c.flags);
        ASSERT_EQ(r.status, 0) << r.err;
        VlData out = readVl(dir.file("o"));
        // `-xT` alone doesn't shorten the row, it needs `-ext` as well, and a count above the 256
        // points of the row, such as 300, is held to 256.
        EXPECT_EQ(out.axis(AxisWord::SIZE, 1), c.size);
        ASSERT_EQ(out.data.size(), static_cast<size_t>(rows * 2 * c.size));
        // The correction changes the values, so these cases check the size alone.
        if (std::string(c.flags).find("DMX") != std::string::npos) continue;
        for (int r = 0; r < rows; r++)
            for (int j = 0; j < c.size; j++) {
                // Output rows are 2 * c.size floats apart, input rows 512 words. With size 200,
                // row 1 and point 3, the real part at output index 403 is word 518, value 1006,
                // and the imaginary part at 603 is word 519, value 1007. The inner `r` is the row
                // number and hides the run result.
                ASSERT_EQ(out.data[r * 2 * c.size + j], static_cast<float>(words[r * 2 * points + 2 * j]));
                ASSERT_EQ(out.data[r * 2 * c.size + c.size + j], static_cast<float>(words[r * 2 * points + 2 * j + 1]));
            }
    }
}

TEST(Pelvaris, ReadsInBlocksOfRowsAndSkipsTheByteOffset) {
    TempDir dir;
    const int rows = 40, rowWords = 8192;
    std::vector<double> words(static_cast<size_t>(rows) * rowWords);
    // The pattern repeats after 100003 words, which is no multiple of a row, so no two of the 40
    // rows are alike and a misplaced block shows. Values run from -50000 to 50002, below the clip
    // limit and within 24 bits.
    for (size_t i = 0; i < words.size(); i++) words[i] = static_cast<double>((i * 7919) % 100003) - 50000;
    // Five is no multiple of the word size, so a missed offset garbles the words instead of merely
    // shifting them by whole places.
    std::vector<uint8_t> bytes = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    std::vector<uint8_t> body = encode(words, 4, false, true);
    bytes.insert(bytes.end(), body.begin(), body.end());
    writeBytes(dir.file("ser"), bytes);
    const std::vector<float> expected = splitRows(words, rowWords);
    for (const char *input : {"-in ", "< "}) {
        for (const char *mem : {"1", "0", "4"}) {
            SCOPED_TRACE(std::string(input) + mem);
            RunResult r = run("pelvaris " + std::string(input) + q(dir.file("ser")) + " -bo 5 -mem " + mem +
                              " -ndim 2 -xN 8192 -yN 40 -xMODE Complex -yMODE Real > " + q(dir.file("o")));
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(readVl(dir.file("o")).data, expected);
        }
    }

    // The progress line counts rows block by block: one megabyte holds
    // (1048576 / 8 + 1024) / 8192 = 16 rows of 4-byte words and
    // (1048576 / 7 + 1024) / 8192 = 18 rows of 3-byte words.
    const struct {
        const char *flags;
        std::vector<uint8_t> bytes;
        const char *progress;
    } blocks[] = {
        {"", encode(words, 4, false, true), "Slice 16 of 40\rSlice 32 of 40\rSlice 40 of 40\r\n"},
        {"-ws 3", encode(words, 3, false, true), "Slice 18 of 40\rSlice 36 of 40\rSlice 40 of 40\r\n"},
    };
    for (const auto &b : blocks) {
        SCOPED_TRACE(b.flags);
        // The file is written afresh without the five leading bytes, hence no `-bo` here. The last
        // block is short: 8 rows remain after 32, or 4 after 36.
        writeBytes(dir.file("ser"), b.bytes);
        RunResult r = run("pelvaris -in " + q(dir.file("ser")) + " " + b.flags +
                          " -mem 1 -verb -ndim 2 -xN 8192 -yN 40 -xMODE Complex -yMODE Real > " + q(dir.file("o")));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(b.progress), std::string::npos) << r.err;
        EXPECT_EQ(readVl(dir.file("o")).data, expected);
    }
}

// The correction during conversion, on complex rows of exponentials at
// whole frequency bins, against the closed form of the delayed signal.
TEST(Pelvaris, CorrectsTheDigitalFilterDelayOfEachRow) {
    TempDir dir;
    const int n = 1024, rows = 2;
    // The delay is 70.1667 points, so the signal has to move by a fraction of a point as well as
    // by whole ones. `keep` is 1024 - 70 - 2 = 952: the whole part of the delay and two more
    // points are dropped.
    const double d = 3368.0 / 48;  // DSPFVS 12, DECIM 24
    const int keep = n - 70 - 2;
    // Takes a real `t`, which lets the check evaluate the signal between samples. Whole bins make
    // each exponential periodic in the row length. Row 0 uses bins 5 and -33, row 1 uses 45 and
    // -34, so mixed-up rows are noticed.
    auto signal = [&](int row, double t) {
        const int bins[2] = {5 + 40 * row, -33 - row};
        std::complex<double> s = 0;
        for (int b : bins) s += 1000.0 * std::exp(std::complex<double>(0, -2 * PI * b * t / n));
        return s;
    };
    std::vector<double> words;
    for (int r = 0; r < rows; r++)
        for (int t = 0; t < n; t++) {
            words.push_back(signal(r, t).real());
            words.push_back(signal(r, t).imag());
        }
    writeBytes(dir.file("ser"), encode(words, 4, true, false));
    // The input holds big-endian floats, hence `-swap` to turn the bytes and `-noi2f` to stop them
    // being converted as integers.
    RunResult r = run("pelvaris -in " + q(dir.file("ser")) + " -swap -noi2f -DMX -decim 24 -dspfvs 12 -skip -1" +
                      " -ndim 2 -xN 2048 -xT 1024 -yN 2 -xMODE Complex -yMODE Real > " + q(dir.file("o")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData out = readVl(dir.file("o"));
    EXPECT_EQ(out.axis(AxisWord::SIZE, 1), keep);
    EXPECT_EQ(out.axis(AxisWord::APOD, 1), keep);
    ASSERT_EQ(out.data.size(), static_cast<size_t>(rows * 2 * keep));

    // A phase common to the whole output: n / 2 over n is one half, so the exponent is -pi * d.
    // With d = 70 + 1/6 the 70 half turns cancel and -30 degrees remain.
    const std::complex<double> C = std::exp(std::complex<double>(0, -2 * PI * d * (n / 2) / n));
    for (int row = 0; row < rows; row++)
        for (int t = 0; t < keep; t++) {
            // The output at `t` is the input signal at `t + d`, and the first point is expected at
            // twice its size. The latest time used is 951 + 70.17 = 1021.17, still inside the 1024
            // recorded points.
            std::complex<double> expected = C * signal(row, t + d) * (t == 0 ? 2.0 : 1.0);
            ASSERT_NEAR(out.data[row * 2 * keep + t], expected.real(), 0.2) << row << " " << t;
            ASSERT_NEAR(out.data[row * 2 * keep + keep + t], expected.imag(), 0.2) << row << " " << t;
        }
}

TEST(Pelvaris, RecordsTheDelayForLaterProcessing) {
    const struct {
        const char *flags;
        float delay;
    } cases[] = {
        {"-decim 24 -dspfvs 12", 3368.0f / 48},       {"-decim 24 -dspfvs 12 -aq_mod Real", 3368.0f / 96},
        {"-decim 16 -xMODE DQD", 2312.0f / 32},  // DQD chooses DSPFVS 11
        {"-decim 16 -dspfvs 12", 2292.0f / 32},       {"-dspfvs 21 -grpdly 67.98 -decim 1", 67.98f},
        {"-dspfvs 666 -grpdly 67.98 -decim 1", 0.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        TempDir dir;
        std::vector<double> words(16, 3);
        writeBytes(dir.file("fid"), encode(words, 4, false, true));
        // -dfflag 1 shows that the flag is cleared, not merely left at 0.
        RunResult r = run("pelvaris -in " + q(dir.file("fid")) + " -AMX " + c.flags + " -dfflag 1 -ndim 1 -xN 16 > " +
                          q(dir.file("o")));
        ASSERT_EQ(r.status, 0) << r.err;
        VlData out = readVl(dir.file("o"));
        EXPECT_NEAR(out.hdr[DMXVAL], c.delay, 1e-3);
        EXPECT_EQ(out.hdr[DMXFLAG], 0.0f);
        EXPECT_EQ(out.data, std::vector<float>(16, 3.0f));
    }
}

TEST(Pelvaris, ConvertsTheRealDataSetWithItsAcquisitionParameters) {
    VL_REQUIRE_SHARED(set, "testdata/bruker/aspirin-1h/1");
    auto acqus = readAcqus((set / "acqus").string());
    // TD counts words, two to a complex point, so the size checked later is `td / 2`. A parameter
    // that isn't in the map reads as an empty string, on which `std::stoi` throws.
    const int td = std::stoi(acqus["TD"]);
    const int decim = std::stoi(acqus["DECIM"]);
    const int dspfvs = std::stoi(acqus["DSPFVS"]);
    const std::string aqMode = acqus["AQ_mod"];
    // The `-swap` flag and the decoding below suit big-endian 32-bit integers; these two checks
    // stop the test if the data set has another layout.
    ASSERT_EQ(acqus["BYTORDA"], "1");
    ASSERT_EQ(acqus["DTYPA"], "0");
    const double sw = std::stod(acqus["SW_h"]), sfo1 = std::stod(acqus["SFO1"]);
    // O1 is an offset in Hz and BF1 a frequency in MHz, so the quotient is the carrier position in
    // ppm.
    const double car = std::stod(acqus["O1"]) / std::stod(acqus["BF1"]);
    const std::string fid = (set / "fid").string();

    // The words decoded here: big-endian 32-bit integers, pairs of (re, im).
    std::vector<uint8_t> raw = readBytes(fid);
    ASSERT_EQ(raw.size(), static_cast<size_t>(4 * td));
    std::vector<double> words(td);
    // Each shifted byte is widened to uint32_t first, because a byte of 0x80 or more shifted by 24
    // doesn't fit an int. The cast to int32_t then restores the sign, so FF FF FF FE reads as -2.
    for (int i = 0; i < td; i++)
        words[i] = static_cast<int32_t>(uint32_t(raw[4 * i]) << 24 | uint32_t(raw[4 * i + 1]) << 16 |
                                        uint32_t(raw[4 * i + 2]) << 8 | raw[4 * i + 3]);

    TempDir dir;
    const std::string flags = " -swap -decim " + std::to_string(decim) + " -dspfvs " + std::to_string(dspfvs) +
                              " -ndim 1 -xN " + std::to_string(td) + " -xT " + std::to_string(td / 2) + " -aq_mod " +
                              aqMode + " -xMODE Complex -xSW " + std::to_string(sw) + " -xOBS " + std::to_string(sfo1) +
                              " -xCAR " + std::to_string(car) + " -xLAB 1H";
    RunResult r = run("pelvaris -in " + q(fid) + flags + " -out " + q(dir.file("amx.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData amx = readVl(dir.file("amx.fid"));
    EXPECT_EQ(amx.axis(AxisWord::SIZE, 1), td / 2);
    EXPECT_EQ(amx.hdr[QUADFLAG], 0);
    EXPECT_NEAR(amx.axis(AxisWord::SW, 1), sw, 1e-2);
    EXPECT_NEAR(amx.axis(AxisWord::OBS, 1), sfo1, 1e-4);
    EXPECT_NEAR(amx.axis(AxisWord::CAR, 1), car, 1e-4);
    EXPECT_EQ(amx.axis(AxisWord::APOD, 1), td / 2);
    EXPECT_EQ(amx.hdr[DIMCOUNT], 1);
    EXPECT_EQ(textAt(amx.hdr, LABELX, 8), "1H");
    EXPECT_NEAR(amx.hdr[DMXVAL], 2929.0 / 48, 1e-3);  // table value of DSPFVS 10, DECIM 24
    EXPECT_EQ(amx.hdr[DMXFLAG], 0);
    EXPECT_EQ(amx.data, splitRows(words, td));
    // The real parts fill the first td / 2 places, so this is the imaginary part of point 64,
    // which is word 129 of the file.
    EXPECT_EQ(std::fabs(amx.data[td / 2 + 64]), 1007953.0f);

    r = run("pelvaris < " + q(fid) + flags + " -DMX > " + q(dir.file("dmx.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData dmx = readVl(dir.file("dmx.fid"));
    // The 61 is the whole part of the delay, 2929 / 48 = 61.02; two more points are dropped, as in
    // the test on synthetic rows.
    const int keep = td / 2 - 61 - 2;
    EXPECT_EQ(dmx.axis(AxisWord::SIZE, 1), keep);
    ASSERT_EQ(dmx.data.size(), static_cast<size_t>(2 * keep));
    // The echo top sat after the filter delay; corrected, it opens the FID.
    int top = 0;
    // Pairs the real part at `t` with the imaginary part at `keep + t`. The strict comparison
    // keeps the earliest of equal maxima.
    for (int t = 1; t < keep; t++)
        if (std::hypot(dmx.data[t], dmx.data[keep + t]) > std::hypot(dmx.data[top], dmx.data[keep + top])) top = t;
    EXPECT_LT(top, 4);
}

TEST(Pelvaris, WritesPlaneSeriesAndCubeFiles) {
    TempDir dir;
    // 4D: 2 points x 2 rows x Z 2 x A 3, all real; word i holds i.
    const int perPlane = 4, planes = 6;
    std::vector<double> words(perPlane * planes);
    for (size_t i = 0; i < words.size(); i++) words[i] = static_cast<double>(i);
    writeBytes(dir.file("ser"), encode(words, 4, false, true));
    const std::string base = "pelvaris -in " + q(dir.file("ser")) +
                             " -ndim 4 -xN 2 -yN 2 -zN 2 -aN 3 -xMODE Real -yMODE Real -zMODE Real -aMODE Real -out ";

    // The template decides how the six planes are grouped. Two number fields give a file per
    // plane, numbered by A and then Z with Z running fastest; one field gives a cube of two Z
    // planes for each A; no field puts the whole set in one file with the pipe flag set.
    const struct {
        const char *name;
        const char *tmpl;
        std::vector<std::string> files;
        int planesPerFile;
        float cube, fileCount, pipe;
    } cases[] = {
        {"planes",
         "p%02d%03d.fid",
         {"p01001.fid", "p01002.fid", "p02001.fid", "p02002.fid", "p03001.fid", "p03002.fid"},
         1,
         0,
         6,
         0},
        {"cubes", "c%03d.fid", {"c001.fid", "c002.fid", "c003.fid"}, 2, 1, 3, 0},
        {"one file", "all.fid", {"all.fid"}, 6, 0, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run(base + q(dir.file(c.tmpl)));
        ASSERT_EQ(r.status, 0) << r.err;
        for (size_t f = 0; f < c.files.size(); f++) {
            VlData out = readVl(dir.file(c.files[f]));
            EXPECT_EQ(out.hdr[CUBEFLAG], c.cube);
            EXPECT_EQ(out.hdr[FILECOUNT], c.fileCount);
            EXPECT_EQ(out.hdr[PIPEFLAG], c.pipe);
            const size_t count = static_cast<size_t>(c.planesPerFile) * perPlane;
            // File `f` holds the next `count` words in input order. For the cubes `count` is 2 * 4
            // = 8, so c002.fid holds 8 to 15.
            std::vector<float> expected(words.begin() + f * count, words.begin() + (f + 1) * count);
            EXPECT_EQ(out.data, expected) << c.files[f];
        }
    }

    // Relies on the cubes that the loop left in this directory: without `-ov` an existing output
    // file is refused.
    RunResult again = run(base + q(dir.file("c%03d.fid")));
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("Pelvaris Error: output file " + dir.file("c001.fid") + " exists.\n"), std::string::npos);
}

TEST(Pelvaris, RefusesBadArgumentsAndInputs) {
    TempDir dir;
    writeBytes(dir.file("short"), encode({1, 2, 3}, 4, false, true));
    const std::string shortIn = q(dir.file("short"));
    const std::string sizes = " -ndim 1 -xN 8 -xMODE Complex";
    // For a named file the message gives both sizes: 8 words of 4 bytes need 32 bytes, or 132 with
    // an offset of 100. On standard input the shortage shows up while reading or positioning, and
    // the status is 255 instead of 1.
    const struct {
        const char *name;
        std::string command;
        int status;
        std::string message;
    } cases[] = {
        {"no arguments", "pelvaris", 1, "Pelvaris Error extracting arguments.\n"},
        {"DMX without DECIM", "pelvaris -DMX -in " + shortIn + sizes, 1,
         "Pelvaris Error: missing DMX -decim value.\nPelvaris Error extracting arguments.\n"},
        {"DMX on real data", "pelvaris -DMX -decim 24 -in " + shortIn + " -ndim 1 -xN 8 -xMODE Real", 1,
         "Pelvaris Error: DMX conversion must be complex.\n"},
        {"DECIM beyond the table", "pelvaris -DMX -decim 128 -dspfvs 13 -in " + shortIn + sizes, 1,
         "DMX Error: Bad DECIM value 128\nPelvaris Error Initializing DMX conversion.\n"},
        {"zero end scale", "pelvaris -DMX -decim 24 -c 0 -in " + shortIn + sizes, 1,
         "DMX Error: Bad first and last point scale 0\nPelvaris Error Initializing DMX conversion.\n"},
        {"word size", "pelvaris -ws 2 -in " + shortIn + sizes, 1, "Pelvaris Error: word size 2 is not 3, 4 or 8.\n"},
        {"filter mode", "pelvaris -aq_mod Bogus -in " + shortIn + sizes, 1,
         "Pelvaris Error: unknown acquisition mode Bogus\nPelvaris Error extracting arguments.\n"},
        {"missing input", "pelvaris -in " + q(dir.file("none")) + sizes, 1, "Pelvaris Error Opening Input.\n"},
        {"short file", "pelvaris -in " + shortIn + sizes, 1,
         "Pelvaris Error: input file " + dir.file("short") + " holds 12 bytes; data size 8 needs 32.\n"},
        {"short stream", "pelvaris < " + shortIn + sizes, 255, "Pelvaris Error Reading Input (Pipe).\n"},
        {"offset past the end", "pelvaris -bo 100 -in " + shortIn + sizes, 1,
         "Pelvaris Error: input file " + dir.file("short") + " holds 12 bytes; data size 8 needs 132.\n"},
        {"offset past the end of a stream", "pelvaris -bo 100 < " + shortIn + sizes, 255,
         "Pelvaris Error Positioning Input (Pipe).\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run(c.command + " > " + q(dir.file("o")));
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Refused before the output was opened: not even a header.
        if (c.name != std::string("short stream")) {
            // The shell creates the output file before the program starts, so an empty file is
            // there to read. The short stream is exempt because its shortage comes to light while
            // the data are read.
            EXPECT_EQ(readBytes(dir.file("o")).size(), 0u);
        }
    }

    // Help ends like an argument error: the text goes to standard error with the same closing
    // line, and the status is 1.
    RunResult help = run("pelvaris -help");
    EXPECT_EQ(help.status, 1);
    for (const char *line :
         {"Pelvaris: Bruker to Vorlund Conversion.\n", "Bruker Digital Filter Parameters from 'acqus':\n",
          " 2. The -DMX flag will perform an adjustment for digital oversampling\n",
          "    (such as fid/test%03d%03d.fid).\n", "Pelvaris Error extracting arguments.\n"})
        EXPECT_NE(help.err.find(line), std::string::npos) << line;
}

// A special acquisition mode on Y sends the stream through the reshuffling
// macro under vorlund; a stand-in vorlund records what it was given.
TEST(Pelvaris, SendsSpecialAcquisitionModesThroughTheReshufflingMacro) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("txt"));
    std::filesystem::create_directories(dir.file("fake"));
    writeText(dir.file("txt/bruk_ranceY.M"), "reshuffle\n");
    // The script saves its arguments and its standard input for the checks below and exits with
    // FAKE_STATUS, or 0 if that is unset, so a failing vorlund can be imitated.
    writeText(dir.file("fake/vorlund"), "#!/bin/sh\necho \"$@\" > " + q(dir.file("args")) + "\ncat > " +
                                            q(dir.file("stream")) + "\nexit ${FAKE_STATUS:-0}\n");
    std::filesystem::permissions(dir.file("fake/vorlund"), std::filesystem::perms::owner_all);
    writeBytes(dir.file("ser"), encode(std::vector<double>(32, 1), 4, false, true));
    const std::string command = "pelvaris -in " + q(dir.file("ser")) +
                                " -ndim 2 -xN 8 -yN 4 -xMODE Complex -yMODE Rance-Kay -out " + q(dir.file("a.fid"));
    // The fake directory goes in front so that its vorlund is found first; the old PATH stays
    // behind it because pelvaris and cat still have to be found.
    const std::string env = "PATH=" + q(dir.file("fake")) + ":$PATH NMRTXT=" + q(dir.file("txt")) + " ";

    RunResult r = run(env + command + " -ov");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("args")),
              "-fn MAC -macro " + dir.file("txt/bruk_ranceY.M") + " -noRd -noWr -out " + dir.file("a.fid") + " -ov\n");
    VlData stream = readVl(dir.file("stream"));
    EXPECT_EQ(stream.axis(AxisWord::QUAD, 2), 0);
    EXPECT_EQ(stream.data.size(), 32u);

    RunResult failed = run("FAKE_STATUS=1 " + env + command);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("Pelvaris Error: reshuffling command failed.\n"), std::string::npos) << failed.err;

    // Unsetting the variable inside the command keeps a value from the tester's own environment
    // from hiding the error.
    RunResult noMacros = run("unset NMRTXT; " + command);
    EXPECT_EQ(noMacros.status, 1);
    EXPECT_NE(noMacros.err.find("NMRTXT is not set"), std::string::npos) << noMacros.err;
}

TEST(Pelvaris, AFailedWriteIsAFailedConversion) {
    TempDir dir;
    // These 1310720 bytes are far more than a pipe usually buffers, so writing is still going on
    // when the reader has left.
    writeBytes(dir.file("ser"), encode(std::vector<double>(40 * 8192, 5), 4, false, true));
    // The reader takes the header and goes away; the data write then fails.
    RunResult r =
        run("{ pelvaris -in " + q(dir.file("ser")) + " -ndim 2 -xN 8192 -yN 40 -xMODE Complex -yMODE Real; echo $? > " +
            q(dir.file("status")) + "; } | head -c 2048 > /dev/null");
    // A pipeline reports the status of its last command, here head, so the group saves the status
    // of pelvaris in a file. Death by SIGPIPE would usually read 141 in a shell; 1 shows that the
    // program noticed the failed write and ended by itself.
    EXPECT_EQ(readText(dir.file("status")), "1\n");
    EXPECT_NE(r.err.find("Pelvaris Writing Output.\n"), std::string::npos) << r.err;
}
