// gruvelin on the real Varian data sets and on Varian files written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "echoantiecho.h"
#include "peakppm.h"
#include "testutil.h"
#include "varfile.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// Paths are pasted into shell command lines, so they need quoting to stay one word each.
std::string q(const std::string &s) { return shellQuote(s); }

// Big-endian 32-bit floats of a file, read here.
std::vector<float> bigFloats(const std::string &path, size_t offset, size_t count) {
    // The offset counts bytes and count counts 4-byte words, so the file must hold at least offset
    // + 4 * count bytes.
    std::vector<uint8_t> bytes = readBytes(path);
    std::vector<float> out(count);
    for (size_t i = 0; i < count; i++) {
        const uint8_t *p = &bytes[offset + 4 * i];
        // Shifting the bytes together gives the same value on a host of either byte order, and
        // memcpy then takes over the bit pattern as a float without converting the number.
        uint32_t u = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        std::memcpy(&out[i], &u, 4);
    }
    return out;
}

// Returns the path so that a call can stand inside the command line that reads the file.
std::string write(const TempDir &dir, const std::string &name, const VarFile &f) {
    writeBytes(dir.file(name), buildVar(f));
    return dir.file(name);
}

// The frequencies and the centre go to the program as -xSW, -xOBS and -xCAR and are expected back
// in the output header.
struct RealSet {
    const char *dir;
    int np;  // words of the first FID
    double sw, sfrq, centre;
};

}  // namespace

// Each set's first FID as a 1D spectrum: 32-bit big-endian float words,
// real and imaginary interleaved, behind the 32-byte file header and the
// 28-byte block header. The centres are (sfrq - reffrq) / reffrq.
TEST(Gruvelin, ConvertsTheRealDataSetsWithTheirParameters) {
    const RealSet sets[] = {
        {"testdata/varian/1h-2021", 32768, 6009.61538462, 599.7931758, 4.0227},
        {"testdata/varian/proton-1h", 65536, 12019.2307692, 599.8311617, 8.0125},
        {"testdata/varian/gdqcosy", 1802, 6009.61538462, 599.7931758, 4.0227},
    };
    for (const RealSet &s : sets) {
        SCOPED_TRACE(s.dir);
        VL_REQUIRE_SHARED(set, s.dir);
        const std::string fid = (set / "fid").string();
        // A complex point takes two words, so the 1802 words of the COSY make 901 points. -xN
        // takes the words and -xT the points.
        const int n = s.np / 2;
        // std::to_string keeps six decimals, so 6009.61538462 is passed as 6009.615385. The
        // tolerances of the header checks below are far wider than that rounding.
        const std::string flags = " -ndim 1 -xN " + std::to_string(s.np) + " -xT " + std::to_string(n) +
                                  " -xMODE Complex -xSW " + std::to_string(s.sw) + " -xOBS " + std::to_string(s.sfrq) +
                                  " -xCAR " + std::to_string(s.centre) + " -xLAB 1H";
        TempDir dir;
        RunResult r = run("gruvelin -in " + q(fid) + flags + " -out " + q(dir.file("a.fid")));
        ASSERT_EQ(r.status, 0) << r.err;
        VlData out = readVl(dir.file("a.fid"));
        EXPECT_EQ(out.axis(AxisWord::SIZE, 1), n);
        EXPECT_EQ(out.hdr[QUADFLAG], 0);
        EXPECT_NEAR(out.axis(AxisWord::SW, 1), s.sw, 0.01);
        EXPECT_NEAR(out.axis(AxisWord::OBS, 1), s.sfrq, 1e-4);
        EXPECT_NEAR(out.axis(AxisWord::CAR, 1), s.centre, 1e-4);

        // The words as they are, the imaginary ones negated.
        std::vector<float> words = bigFloats(fid, 60, s.np);
        ASSERT_EQ(out.data.size(), static_cast<size_t>(s.np));
        // The output is not interleaved: all n real values come first, then the n imaginary ones.
        // With n = 901, input words 0 and 1 end up at data[0] and, negated, at data[901].
        for (int j = 0; j < n; j++) {
            ASSERT_EQ(out.data[j], words[2 * j]) << j;
            ASSERT_EQ(out.data[n + j], -words[2 * j + 1]) << j;
        }

        // Standard input serves as well as a named file.
        r = run("gruvelin < " + q(fid) + flags + " > " + q(dir.file("b.fid")));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readVl(dir.file("b.fid")).data, out.data);

        // The shell reports the status of the last command in the pipe, so the check below sees
        // FT's status and not ZF's.
        r = run("vorlund -fn ZF -auto < " + q(dir.file("a.fid")) + " | vorlund -fn FT > " + q(dir.file("a.ft")));
        ASSERT_EQ(r.status, 0) << r.err;
        Peak peak = tallestLine(dir.file("a.ft"));
        // The reference position is worked out from the raw FID, not from the converted file, so
        // an error in the sign of the imaginary part or in the axis parameters shows up as a
        // shifted line.
        const double expected =
            numpyTallestLine(fid, "60 " + std::to_string(n) + " '>f4' pairs " + std::to_string(s.centre) + " " +
                                      std::to_string(s.sw) + " " + std::to_string(s.sfrq));
        ASSERT_FALSE(std::isnan(expected));
        // The two positions may differ by one and a half points of the spectrum, which leaves room
        // for the peak falling between points.
        EXPECT_NEAR(peak.ppm, expected, 1.5 * peak.pointPpm);
    }
}

// The same seven values are expected in three forms: plain text on standard output, Tcl set
// commands in a named file, and nothing at all with -noverb. Naming a file must leave standard
// output empty.
TEST(Gruvelin, ReportsTheHeaderOfARealDataSet) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    const std::string fid = (set / "fid").string();
    RunResult r = run("gruvelin -in " + q(fid) + " -info");
    ASSERT_EQ(r.status, 0) << r.err;
    // Status 0xC9: floats; the length and complex bits of the status word
    // are clear and set as the file has them.
    EXPECT_EQ(r.out,
              "LengthType: short\nWordType:   float\nQuadType:   complex\nWordSize:   4\n"
              "FIDSize:    1802\nFIDCount:   400\nExpCount:   1\n");
    TempDir dir;
    r = run("gruvelin -in " + q(fid) + " -info " + q(dir.file("info.tcl")) + " -tcl");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readText(dir.file("info.tcl")),
              "set LengthType short\nset WordType   float\nset QuadType   complex\nset WordSize   4\n"
              "set FIDSize    1802\nset FIDCount   400\nset ExpCount   1\n");
    r = run("gruvelin -in " + q(fid) + " -info -noverb");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// 200 increments of two phase-cycled FIDs (States): 400 vectors that
// alternate Y real and Y imaginary.
TEST(Gruvelin, ConvertsTheReal2DDataSet) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    const std::string fid = (set / "fid").string();
    TempDir dir;
    // -xN counts words and -yN counts vectors, while -xT and -yT count complex points. The header
    // is expected to give 901 for X, in points, but 400 for Y, in vectors, because the two Y
    // components stay separate vectors.
    RunResult r = run("gruvelin -in " + q(fid) +
                      " -ndim 2 -xN 1802 -xT 901 -yN 400 -yT 200 -xMODE Complex -yMODE Complex -aq2D States"
                      " -xSW 6009.61538462 -ySW 6009.61538462 -xOBS 599.7931758 -yOBS 599.7931758 -out " +
                      q(dir.file("cosy.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    VlData out = readVl(dir.file("cosy.fid"));
    EXPECT_EQ(out.axis(AxisWord::SIZE, 1), 901);
    EXPECT_EQ(out.axis(AxisWord::SIZE, 2), 400);
    EXPECT_EQ(out.axis(AxisWord::QUAD, 2), 0);
    EXPECT_EQ(out.hdr[PHASE2D], 2);
    // Each of the 400 vectors holds 901 real and 901 imaginary values.
    ASSERT_EQ(out.data.size(), 1802u * 400);
    // The first words of block 0 as the data set's notes give them.
    const float first[] = {11.481f, -2.375f, -9.206f, 13.131f};
    // Reals are contiguous in the output, so input words 0, 1, 2 and 3 are found at 0, 901, 1 and
    // 902. The noted values have three decimals, hence the tolerance.
    EXPECT_NEAR(out.data[0], first[0], 1e-3);
    EXPECT_NEAR(out.data[901], -first[1], 1e-3);
    EXPECT_NEAR(out.data[1], first[2], 1e-3);
    EXPECT_NEAR(out.data[902], -first[3], 1e-3);
    // Every record: a Y-real one keeps its real words and negates its
    // imaginary ones, a Y-imaginary one the other way round.
    for (int v : {0, 1, 2, 3, 398, 399}) {
        // A block is a 28-byte header and 4 * 1802 = 7208 bytes of words, 7236 in all. The words
        // of record 1 therefore start at byte 32 + 7236 + 28 = 7296.
        std::vector<float> words = bigFloats(fid, 32 + v * (28 + 4 * 1802) + 28, 1802);
        // Odd records are the Y-imaginary ones. Their real part is negated and their imaginary
        // part, negated twice, keeps its sign.
        const float re = v % 2 ? -1.0f : 1.0f;
        for (int j = 0; j < 901; j += 100) {
            EXPECT_EQ(out.data[v * 1802 + j], re * words[2 * j]) << v << " " << j;
            EXPECT_EQ(out.data[v * 1802 + 901 + j], -re * words[2 * j + 1]) << v << " " << j;
        }
    }
}

// The COSY's FIDs are 1802 words: flags that make them 1000 would read every
// row after the first from the wrong place, or cut the 1D FID short.
TEST(Gruvelin, RefusesFidSizesTheRealFileHeaderContradicts) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    const std::string fid = (set / "fid").string();
    // Both commands ask for less data than the file holds, so a check of the file size alone would
    // let them pass. The header has to be compared: 1000 words of 4 bytes are 4000 bytes, not
    // 7208.
    for (const char *sizes :
         {" -ndim 2 -xN 1000 -xT 500 -yN 400 -yT 200 -yMODE Complex", " -ndim 1 -xN 1000 -xT 500"}) {
        SCOPED_TRACE(sizes);
        TempDir dir;
        RunResult r = run("gruvelin -in " + q(fid) + sizes + " -xMODE Complex -out " + q(dir.file("o.fid")));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Gruvelin Error: -xN gives FIDs of 1000 words (4000 bytes); the Varian file header of " + fid +
                             " gives np 1802, ebytes 4, tbytes 7208.\n");
        // The sizes must be checked before the output is opened, or a refused run would leave a
        // file behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("o.fid")));
    }
}

TEST(Gruvelin, ReadsEveryWordSizeAndByteOrder) {
    // One FID of three complex points, with negative and large words.
    const std::vector<double> words = {-3, 300, 32767, -32768, 1, -1};
    const std::vector<float> expected = {-3, 32767, 1, -300, 32768, 1};  // real, then imaginary negated
    // With a header, the word size and type come from the file and only little-endian words need a
    // flag. Without one, the flags must state the type too. The last row gives -short before -long
    // and still expects 4-byte words.
    const struct {
        const char *name;
        int wordSize;
        bool isFloat, big, header;
        const char *flags;
    } cases[] = {
        {"4-byte integers, big-endian", 4, false, true, true, ""},
        {"4-byte integers, little-endian", 4, false, false, true, "-noswap"},
        {"4-byte floats, big-endian", 4, true, true, true, ""},
        {"4-byte floats, little-endian", 4, true, false, true, "-aswap"},
        {"2-byte integers, big-endian", 2, false, true, true, ""},
        {"2-byte integers, little-endian", 2, false, false, true, "-noswap"},
        {"2-byte integers without a header", 2, false, true, false, "-nohdr -short"},
        {"4-byte integers without a header", 4, false, true, false, "-nohdr -i2r"},
        {"4-byte floats without a header", 4, true, true, false, "-nohdr -dsp -short -long"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VarFile f;
        f.wordSize = c.wordSize, f.isFloat = c.isFloat, f.big = c.big, f.header = c.header;
        f.fidSize = 6;
        f.fids = {words};
        TempDir dir;
        // All rows share one expected result, so a wrong size, type or byte order shows as
        // different numbers. The flags are the only help the program gets for the files without a
        // header.
        RunResult r = run("gruvelin -in " + q(write(dir, "fid", f)) + " " + c.flags +
                          " -ndim 1 -xN 6 -xMODE Complex > " + q(dir.file("o")));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readVl(dir.file("o")).data, expected);
    }
}

namespace {

// Record r of a file, tagged: point j has the real word 100 r + j and the
// imaginary word 100 r + 50 + j; two complex points per FID.
VarFile tagged(int records) {
    VarFile f;
    f.fidSize = 4;
    // Record 2 becomes 200, 250, 201, 251. The tags stay below 100 within a record, so a misplaced
    // value in the output tells both the record and the word it came from.
    for (int r = 0; r < records; r++) f.fids.push_back({100.0 * r, 100.0 * r + 50, 100.0 * r + 1, 100.0 * r + 51});
    return f;
}

// The vector that record r gives with the signs of its real and imaginary parts.
std::vector<float> vec(int record, float re, float im) {
    // This is the output layout, reals before imaginaries: vec(2, 1, -1) is 200, 201, -250, -251.
    return {re * (100.0f * record), re * (100.0f * record + 1), im * (100.0f * record + 50),
            im * (100.0f * record + 51)};
}

// The sign factors of a vector: Y component yc, Z component zq, A component aq.
std::vector<float> componentVec(int record, int yc, int zq, int aq) {
    // yc counts from 0, but zq and aq count from 1, so 2 marks the imaginary component. A
    // Z-imaginary or an A-imaginary vector flips both signs, and when it is both, the flips
    // cancel: -1 * -1 = 1.
    const float s = (zq == 1 ? 1.0f : -1.0f) * (aq == 2 ? -1.0f : 1.0f);
    return yc == 0 ? vec(record, s, -s) : vec(record, -s, s);
}

// v must be a different vector from to, because insert may not take its range from the vector it
// grows.
void append(std::vector<float> &to, const std::vector<float> &v) { to.insert(to.end(), v.begin(), v.end()); }

}  // namespace

// Records nest as the order code says (slowest loop first); each plane's
// vectors come from the records the nesting puts there.
TEST(Gruvelin, FollowsTheAcquisitionOrderOfEachDimension) {
    // Each expected vector list is built in output order, with the slowest dimension in the
    // outermost loop, and every step works out which acquired record belongs there. Since the
    // records are tagged, comparing the data checks both the order and the signs.
    struct Case {
        const char *name;
        const char *flags;
        int records;
        std::vector<float> expected;
    };
    std::vector<Case> cases;

    // 2D, Y complex, 2 increments: Y increment, Y component.
    {
        std::vector<float> e;
        // The records already lie in output order, so only the signs depend on r: even records are
        // Y real and odd ones Y imaginary.
        for (int r = 0; r < 4; r++) append(e, componentVec(r, r % 2, 1, 1));
        cases.push_back({"2D order 0", "-ndim 2 -yN 4 -yMODE Complex", 4, e});
    }
    // 2D, Y real: records in order, no sign change.
    {
        std::vector<float> e;
        // A real Y adds no signs of its own, but the imaginary words of the complex X are still
        // negated.
        for (int r = 0; r < 3; r++) append(e, vec(r, 1, -1));
        cases.push_back({"2D real Y", "-ndim 2 -yN 3 -yMODE Real", 3, e});
    }
    // 3D, Y and Z complex, 2 increments each: planes Z increment, Z component.
    for (int order : {0, 1}) {
        std::vector<float> e;
        // The loops follow the output while r is the position in the file. For zi 0, zq 2, yi 1,
        // yc 0 order 0 gives ((0 * 2 + 1) * 2 + 1) * 2 + 0 = 6, and order 1 gives ((0 * 2 + 1) * 2
        // + 0) * 2 + 1 = 5.
        for (int zi = 0; zi < 2; zi++)
            for (int zq = 1; zq <= 2; zq++)
                for (int yi = 0; yi < 2; yi++)
                    for (int yc = 0; yc < 2; yc++) {
                        // Order 0: Z inc, Y inc, Z comp, Y comp; order 1: Z inc, Y inc, Y comp, Z comp.
                        const int r = order == 0 ? ((zi * 2 + yi) * 2 + (zq - 1)) * 2 + yc
                                                 : ((zi * 2 + yi) * 2 + yc) * 2 + (zq - 1);
                        append(e, componentVec(r, yc, zq, 1));
                    }
        cases.push_back({order ? "3D order 1" : "3D order 0",
                         order ? "-ndim 3 -yN 4 -zN 4 -yMODE Complex -zMODE Complex -aqORD 1"
                               : "-ndim 3 -yN 4 -zN 4 -yMODE Complex -zMODE Complex -aqORD 0",
                         16, e});
    }
    // 4D, Y, Z and A complex, 2 increments each, read by position.
    for (int order : {0, 1, 2}) {
        std::vector<float> e;
        for (int ai = 0; ai < 2; ai++)
            for (int aq = 1; aq <= 2; aq++)
                for (int zi = 0; zi < 2; zi++)
                    for (int zq = 1; zq <= 2; zq++)
                        for (int yi = 0; yi < 2; yi++)
                            for (int yc = 0; yc < 2; yc++) {
                                // The component numbers of A and Z start at 1, but the index
                                // arithmetic needs digits of 0 and 1.
                                const int ac = aq - 1, zc = zq - 1;
                                int r = 0;
                                // Each formula reads the six loop counters as binary digits,
                                // slowest first. With only ai set, order 0 gives record 32, but
                                // order 2, where the A increment runs inside Z and Y, gives record
                                // 8. With only ac set, order 0 gives record 4 and order 1, where
                                // it runs fastest, gives record 1.
                                if (order == 0)
                                    r = ((((ai * 2 + zi) * 2 + yi) * 2 + ac) * 2 + zc) * 2 + yc;
                                else if (order == 1)
                                    r = ((((ai * 2 + zi) * 2 + yi) * 2 + yc) * 2 + zc) * 2 + ac;
                                else
                                    r = ((((zi * 2 + yi) * 2 + ai) * 2 + ac) * 2 + zc) * 2 + yc;
                                append(e, componentVec(r, yc, zq, aq));
                            }
        // Order 0 is run without -aqORD here, so this row also fixes 0 as the default order.
        cases.push_back({order == 0   ? "4D order 0"
                         : order == 1 ? "4D order 1"
                                      : "4D order 2",
                         order == 0 ? "-ndim 4 -yN 4 -zN 4 -aN 4 -yMODE Complex -zMODE Complex -aMODE Complex"
                         : order == 1
                             ? "-ndim 4 -yN 4 -zN 4 -aN 4 -yMODE Complex -zMODE Complex -aMODE Complex -aqORD 1"
                             : "-ndim 4 -yN 4 -zN 4 -aN 4 -yMODE Complex -zMODE Complex -aMODE Complex -aqORD 2",
                         64, e});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // -xN 4 and the complex X are common to all rows because tagged() writes FIDs of two
        // complex points.
        RunResult r = run("gruvelin -in " + q(write(dir, "fid", tagged(c.records))) + " " + c.flags +
                          " -xN 4 -xMODE Complex -out " + q(dir.file("o.fid")));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readVl(dir.file("o.fid")).data, c.expected);
    }
}

// FIDs long enough that a plane is read and converted in several pieces;
// with a complex Z the two components' records alternate and each plane
// takes its own. Record r has the real words w r + j and the imaginary
// words w r + w / 2 + j (2-byte words: r and j).
TEST(Gruvelin, ConvertsLongPlanesPieceByPiece) {
    // A FID is 3072 words, 12288 bytes at 4 bytes a word, so one plane of 200 vectors takes
    // 2457600 bytes.
    const int points = 1536, yN = 200, zN = 4;
    struct Case {
        const char *name;
        int wordSize, dims, order;
        // Feeds the file through standard input instead of naming it with -in.
        bool pipe;
    } cases[] = {
        {"3D order 0 from a file", 4, 3, 0, false},
        {"3D order 1 from a file", 4, 3, 1, false},
        {"3D order 0 from a pipe", 4, 3, 0, true},
        {"2D 2-byte words from a pipe", 2, 2, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int zCount = c.dims == 3 ? zN : 1, records = yN * zCount;
        // Both forms stay exact. The largest 4-byte value is 4096 * 799 + 2048 + 1535 = 3276287,
        // below the 2^24 up to which a float holds every integer, and the 2-byte words, at most
        // 1535 in size, fit in 16 bits. As 1536 points are fewer than 2048, real and imaginary
        // tags never meet.
        auto word = [&](int r, int j, bool imag) {
            if (c.wordSize == 2) return imag ? -double(j) : double(r);
            return 4096.0 * r + (imag ? 2048 : 0) + j;
        };
        VarFile f;
        f.wordSize = c.wordSize;
        f.fidSize = 2 * points;
        for (int r = 0; r < records; r++) {
            std::vector<double> fid(size_t(2 * points));
            for (int j = 0; j < points; j++)
                fid[size_t(2 * j)] = word(r, j, false), fid[size_t(2 * j + 1)] = word(r, j, true);
            f.fids.push_back(fid);
        }
        TempDir dir;
        const std::string in = write(dir, "fid", f);
        const std::string flags = " -xN " + std::to_string(2 * points) + " -xMODE Complex -yN " + std::to_string(yN) +
                                  " -yMODE Complex -aqORD " + std::to_string(c.order) +
                                  (c.dims == 3 ? " -ndim 3 -zN 4 -zMODE Complex" : " -ndim 2");
        RunResult r = run("gruvelin " + (c.pipe ? "< " + q(in) : "-in " + q(in)) + flags + " > " + q(dir.file("o")));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<float> out = readVl(dir.file("o")).data;
        ASSERT_EQ(out.size(), size_t(records) * 2 * points);
        // Mismatches are counted instead of asserted one by one, so that one misplaced piece gives
        // a single failure and not a message for each of its points.
        size_t at = 0, wrong = 0;
        // In the 2D case zCount / 2 is 0, so the second half of the condition lets the loop body
        // run once. With four Z vectors it runs for two increments.
        for (int zi = 0; zi < zCount / 2 || (zCount == 1 && zi == 0); zi++)
            for (int zq = 1; zq <= (zCount == 1 ? 1 : 2); zq++)
                for (int yi = 0; yi < yN / 2; yi++)
                    for (int yc = 0; yc < 2; yc++) {
                        const int zc = zq - 1, yInc = yN / 2;
                        // In 3D order 0 the vector zi 1, zq 1, yi 0, yc 0 is record (100 * 2 + 0)
                        // * 2 + 0 = 400. Its Z-imaginary partner is record 402, while in order 1
                        // it is 401, because there the Z component runs fastest.
                        const int rec = zCount == 1    ? 2 * yi + yc
                                        : c.order == 0 ? ((zi * yInc + yi) * 2 + zc) * 2 + yc
                                                       : ((zi * yInc + yi) * 2 + yc) * 2 + zc;
                        // These are the signs of componentVec() with aq 1: either the Y or the Z
                        // imaginary component flips them, and both together restore them.
                        const float s = zq == 1 ? 1.0f : -1.0f, re = yc == 0 ? s : -s;
                        for (int j = 0; j < points; j++)
                            wrong += out[at + size_t(j)] != re * float(word(rec, j, false)) ||
                                     out[at + size_t(points + j)] != -re * float(word(rec, j, true));
                        at += size_t(2 * points);
                    }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(Gruvelin, SignAdjustmentCanBeSwitchedOff) {
    TempDir dir;
    const std::string in = write(dir, "fid", tagged(4));
    RunResult r = run("gruvelin -in " + q(in) + " -nosign -ndim 2 -xN 4 -yN 4 -xMODE Complex -yMODE Complex > " +
                      q(dir.file("o")));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<float> e;
    // -nosign also drops the negation of the X imaginary words, so both factors are 1 for every
    // record.
    for (int rec = 0; rec < 4; rec++) append(e, vec(rec, 1, 1));
    EXPECT_EQ(readVl(dir.file("o")).data, e);

    // Real X, complex Y: the Y-imaginary vectors are negated.
    VarFile real;
    // With a real X there is no imaginary half, so the whole vector takes one sign and records 1
    // and 3 come out negated.
    real.fidSize = 2;
    real.fids = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    r = run("gruvelin -in " + q(write(dir, "real", real)) + " -ndim 2 -xN 2 -yN 4 -xMODE Real -yMODE Complex > " +
            q(dir.file("r")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readVl(dir.file("r")).data, (std::vector<float>{1, 2, -3, -4, 5, 6, -7, -8}));
}

TEST(Gruvelin, WritesPlaneFilesWithTheRunningExtremes) {
    TempDir dir;
    // 3D real: 2 points x 1 row x 3 planes; the real values rise and fall.
    VarFile f;
    f.fidSize = 2;
    f.fids = {{1, -2}, {5, 0}, {-9, 3}};
    RunResult r =
        run("gruvelin -in " + q(write(dir, "fid", f)) +
            " -ndim 3 -xN 2 -yN 1 -zN 3 -xMODE Real -yMODE Real -zMODE Real -out " + q(dir.file("ft/p%03d.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    // Each plane carries the extremes of all planes written so far. Plane 2 holds 5 and 0 but
    // keeps the -2 of plane 1 as its minimum, and only the last plane has the range of the whole
    // set, -9 to 5.
    const float maxima[] = {1, 5, 5}, minima[] = {-2, -2, -9};
    for (int p = 0; p < 3; p++) {
        SCOPED_TRACE(p);
        VlData out = readVl(dir.file("ft/p00" + std::to_string(p + 1) + ".fid"));
        EXPECT_EQ(out.data, (std::vector<float>{static_cast<float>(f.fids[p][0]), static_cast<float>(f.fids[p][1])}));
        EXPECT_EQ(out.hdr[SCALEFLAG], 1);
        EXPECT_EQ(out.hdr[MAXV], maxima[p]);
        EXPECT_EQ(out.hdr[MINV], minima[p]);
        // The first plane must already state the full count of 3, so the number of planes has to
        // be known before any of them is written.
        EXPECT_EQ(out.hdr[FILECOUNT], 3);
        EXPECT_EQ(out.hdr[PIPEFLAG], 0);
    }
}

// 4D templates go to the series writer, which names and fills the planes.
TEST(Gruvelin, Hands4DTemplatesToTheSeriesWriter) {
    TempDir dir;
    VarFile f;
    f.fidSize = 1;
    // One-word FIDs that hold their own record number: each output plane must be two consecutive
    // numbers.
    for (int r = 0; r < 8; r++) f.fids.push_back({static_cast<double>(r)});
    const std::string in = write(dir, "fid", f);
    const std::string sizes = " -ndim 4 -xN 1 -yN 2 -zN 2 -aN 2 -xMODE Real -yMODE Real -zMODE Real -aMODE Real";
    RunResult r = run("gruvelin -in " + q(in) + sizes + " -out " + q(dir.file("p%02d%03d.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    for (int a = 1; a <= 2; a++)
        for (int z = 1; z <= 2; z++) {
            char name[32];
            std::snprintf(name, sizeof name, "p%02d%03d.fid", a, z);
            // A plane holds two Y rows and an A step holds two planes, so a 2, z 1 starts at
            // record 4 and p02001.fid holds 4 and 5.
            const float first = static_cast<float>(4 * (a - 1) + 2 * (z - 1));
            EXPECT_EQ(readVl(dir.file(name)).data, (std::vector<float>{first, first + 1})) << name;
        }
    // The same template is refused when the data come from standard input, although the sizes and
    // the data are unchanged.
    r = run("gruvelin < " + q(in) + sizes + " -out " + q(dir.file("q%02d%03d.fid")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Gruvelin Error: 4D Data requires -in argument.\n"), std::string::npos) << r.err;
}

// Special modes on Y and Z: one macro each, chained, under stand-ins for
// vorlund and trunovix that record what they were given.
TEST(Gruvelin, ChainsOneReshufflingMacroPerAxis) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("txt"));
    std::filesystem::create_directories(dir.file("fake"));
    for (const char *macro : {"var_ranceY.M", "var_seZ.M"}) writeText(dir.file(std::string("txt/") + macro), "x\n");
    // Each stand-in keeps its arguments and its input under its process id.
    for (const char *program : {"vorlund", "trunovix"}) {
        const std::string name(program);
        writeText(dir.file("fake/" + name), "#!/bin/sh\necho \"$@\" > " + q(dir.file("runs")) + "/" + name +
                                                ".$$.args\ncat > " + q(dir.file("runs")) + "/" + name + ".$$.stream\n");
        std::filesystem::permissions(dir.file("fake/" + name), std::filesystem::perms::owner_all);
    }
    std::filesystem::create_directories(dir.file("runs"));
    // The arguments of every run of a program, sorted, and the largest input one of them read.
    auto runsOf = [&](const std::string &name, std::string *stream) {
        std::vector<std::string> args;
        uintmax_t largest = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir.file("runs"))) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(name + ".", 0) != 0) continue;
            if (file.size() > 5 && file.substr(file.size() - 5) == ".args") args.push_back(readText(entry.path()));
            // Only the first program of the chain receives data, so the largest recorded input is
            // the one that the converter sent.
            if (stream && file.find(".stream") != std::string::npos && entry.file_size() > largest) {
                largest = entry.file_size();
                *stream = entry.path().string();
            }
        }
        // Directory order and process ids vary from run to run, so sorting is what makes the list
        // comparable. It says nothing about the order in which the programs ran.
        std::sort(args.begin(), args.end());
        return args;
    };
    const std::string in = write(dir, "fid", tagged(16));
    const std::string sizes = " -ndim 3 -xN 4 -yN 4 -zN 4 -xMODE Complex -yMODE Rance-Kay -zMODE SE";
    const std::string env = "PATH=" + q(dir.file("fake")) + ":$PATH NMRTXT=" + q(dir.file("txt")) + " ";

    RunResult r = run(env + "gruvelin -in " + q(in) + sizes + " -out " + q(dir.file("p%03d.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string streamFile;
    // Y and Z each get one run with the macro of their mode, and only the Z macro is called with
    // -all.
    EXPECT_EQ(runsOf("vorlund", &streamFile),
              (std::vector<std::string>{"-fn MAC -macro " + dir.file("txt/var_ranceY.M") + " -noRd -noWr\n",
                                        "-fn MAC -macro " + dir.file("txt/var_seZ.M") + " -all -noRd -noWr\n"}));
    EXPECT_EQ(runsOf("trunovix", nullptr), std::vector<std::string>{"-out " + dir.file("p%03d.fid") + " -ov\n"});
    // The whole stream went into the first program of the chain.
    VlData stream = readVl(streamFile);
    EXPECT_EQ(stream.axis(AxisWord::QUAD, 2), 0);
    EXPECT_EQ(stream.axis(AxisWord::QUAD, 3), 0);
    EXPECT_EQ(stream.hdr[PIPEFLAG], 1);
    EXPECT_EQ(stream.hdr[FILECOUNT], 1);
    // Four words in each of 4 * 4 vectors: all 16 records are in the one stream, none held back
    // for a second program.
    EXPECT_EQ(stream.data.size(), 4u * 4 * 4);

    // Without reshuffling the modes are plain complex axes, written here.
    r = run(env + "gruvelin -noshuf -in " + q(in) + sizes + " -out " + q(dir.file("n.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readVl(dir.file("n.fid")).axis(AxisWord::QUAD, 2), 0);

    // This directory exists but holds no macros. The macro must be looked for before any output is
    // made, as the last check shows that no file is left.
    r = run("NMRTXT=" + q(dir.file("fake")) + " gruvelin -in " + q(in) + sizes + " -out " + q(dir.file("m.fid")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Gruvelin Error: reshuffling macro " + dir.file("fake") + "/var_ranceY.M not found.\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("m.fid")));
}

// Echo/anti-echo data, converted with the default sign adjustment and the
// macros of the default text directory, come out as the States data they
// were made from do.
TEST(Gruvelin, EchoAntiEchoDataConvertLikeTheirStatesData) {
    // vectors is the product of the Y and Z sizes, 6 * 1 and 2 * 4. blockVectors is how many
    // vectors one component of the encoded axis spans: 1 for Y, but 2 for Z, where each component
    // is a plane of two Y vectors.
    const struct {
        const char *name, *states, *echo;
        int vectors, blockVectors;
    } cases[] = {
        {"Y, 2D", " -ndim 2 -xN 8 -yN 6 -yMODE Complex", " -ndim 2 -xN 8 -yN 6 -yMODE Rance-Kay", 6, 1},
        {"Z sensitivity-enhanced, 3D", " -ndim 3 -xN 8 -yN 2 -zN 4 -yMODE Complex -zMODE Complex",
         " -ndim 3 -xN 8 -yN 2 -zN 4 -yMODE Complex -zMODE SE", 8, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::vector<float> states = statesData(c.vectors, 4, 5);
        // Each FID interleaves the real and imaginary words of its points.
        auto varFile = [](const std::vector<float> &vectors) {
            VarFile f;
            f.fidSize = 8;
            for (size_t v = 0; v < vectors.size(); v += 8) {
                std::vector<double> fid;
                for (size_t k = 0; k < 4; k++) {
                    fid.push_back(vectors[v + k]);
                    fid.push_back(vectors[v + 4 + k]);
                }
                f.fids.push_back(fid);
            }
            return f;
        };
        const std::string statesIn = write(dir, "states", varFile(states));
        const std::string echoIn = write(dir, "echo", varFile(echoAntiEcho(states, 4, c.blockVectors)));
        // env -u removes NMRTXT from the environment, which forces the default text directory.
        // Joining the commands with && makes the status cover both, as the second runs only if the
        // first succeeds.
        const RunResult r = run("env -u NMRTXT gruvelin -in " + q(statesIn) + " -xMODE Complex" + c.states + " -out " +
                                q(dir.file("s.fid")) + " && env -u NMRTXT gruvelin -in " + q(echoIn) +
                                " -xMODE Complex" + c.echo + " -out " + q(dir.file("e.fid")));
        ASSERT_EQ(r.status, 0) << r.err;
        // The values must be equal bit for bit in meaning, not merely close, so the macros may not
        // introduce any rounding or change of scale.
        EXPECT_EQ(readVl(dir.file("e.fid")).data, readVl(dir.file("s.fid")).data);
    }
}

TEST(Gruvelin, RefusesWhatItCannotRead) {
    TempDir dir;
    VarFile odd = tagged(4);
    // These variants change only what the header claims or how the words are stored. The trace
    // length of 20 bytes below contradicts the 4 words of 4 bytes, 16 bytes, that the same header
    // gives.
    odd.headerWordSize = 3;
    VarFile twoByteFloats = tagged(4);
    twoByteFloats.wordSize = 2, twoByteFloats.isFloat = true;
    VarFile traceBytes = tagged(4);
    traceBytes.headerTraceBytes = 20;
    const std::string good = write(dir, "fid", tagged(4));
    const std::string fidSize = "the Varian file header of " + good + " gives np 4, ebytes 4, tbytes 16.\n";
    const std::string sizes = " -ndim 2 -xN 4 -yN 4 -xMODE Complex -yMODE Complex";
    // The sizes in the messages include the headers. Four FIDs of 16 bytes take 32 + 4 * (28 + 16)
    // = 208 bytes, and the six that -yN 6 asks for would need 32 + 6 * 44 = 296.
    const struct {
        const char *name;
        std::string command;
        std::string message;
    } cases[] = {
        {"word size 3", "gruvelin -in " + q(write(dir, "odd", odd)) + sizes,
         "Gruvelin Error: Varian words of 3 bytes (int) cannot be read.\n"},
        {"2-byte floats", "gruvelin -in " + q(write(dir, "f2", twoByteFloats)) + sizes,
         "Gruvelin Error: Varian words of 2 bytes (float) cannot be read.\n"},
        {"more FIDs than the file holds", "gruvelin -in " + q(good) + " -ndim 2 -xN 4 -yN 6 -xMODE Complex",
         "Gruvelin Error: input file " + dir.file("fid") + " holds 208 bytes; data size 4 x 6 needs 296.\n"},
        {"order code", "gruvelin -in " + q(good) + sizes + " -aqORD 3",
         "Gruvelin Error: acquisition order code 3 is not 0, 1 or 2.\n"},
        {"half a Y pair", "gruvelin -in " + q(good) + " -ndim 2 -xN 4 -yN 3 -xMODE Complex -yMODE Complex",
         "Gruvelin Error: sizes 3 x 1 x 1 split a pair of quadrature components.\n"},
        {"sequential X", "gruvelin -in " + q(good) + " -ndim 1 -xN 4 -xMODE Sequential",
         "Gruvelin Error: bad quad type 2.\n"},
        {"missing input", "gruvelin -in " + q(dir.file("none")) + sizes, "Gruvelin Error Opening Input.\n"},
        // The FIDs lie where the header's size puts them: -xN must say the same.
        {"shorter FIDs than the header's, 2D", "gruvelin -in " + q(good) + " -ndim 2 -xN 2 -yN 4 -xMODE Complex",
         "Gruvelin Error: -xN gives FIDs of 2 words (8 bytes); " + fidSize},
        {"longer FIDs than the header's, 2D", "gruvelin -in " + q(good) + " -ndim 2 -xN 8 -yN 2 -xMODE Complex",
         "Gruvelin Error: -xN gives FIDs of 8 words (32 bytes); " + fidSize},
        {"shorter FID than the header's, 1D", "gruvelin -in " + q(good) + " -ndim 1 -xN 2 -xMODE Real",
         "Gruvelin Error: -xN gives FIDs of 2 words (8 bytes); " + fidSize},
        {"from standard input", "gruvelin < " + q(good) + " -ndim 1 -xN 2 -xMODE Complex",
         "Gruvelin Error: -xN gives FIDs of 2 words (8 bytes); the Varian file header of standard input gives np 4, "
         "ebytes 4, tbytes 16.\n"},
        {"header's trace bytes", "gruvelin -in " + q(write(dir, "tb", traceBytes)) + sizes,
         "Gruvelin Error: -xN gives FIDs of 4 words (16 bytes); the Varian file header of " + dir.file("tb") +
             " gives np 4, ebytes 4, tbytes 20.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // -out is added to every command, even after an input redirection, which the shell accepts
        // anywhere in a command. It lets the loop check that a refusal leaves no output file.
        RunResult r = run(c.command + " -out " + q(dir.file("o.fid")));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("o.fid")));
    }
    // Called with no arguments or with -help, the program prints its usage on standard error and
    // returns 1.
    RunResult bare = run("gruvelin");
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("Gruvelin: Varian to Vorlund Conversion.\n"), std::string::npos);
    RunResult help = run("gruvelin -help");
    EXPECT_EQ(help.status, 1);
    for (const char *line : {"Gruvelin: Varian to Vorlund Conversion.\n", "     2 = 4D d3,d2,d4,phase3,phase2,phase\n",
                             "    (such as fid/test%03d%03d.fid).\n"})
        EXPECT_NE(help.err.find(line), std::string::npos) << line;
}

TEST(Gruvelin, AFailedWriteIsAFailedConversion) {
    TempDir dir;
    VarFile f;
    f.fidSize = 8192;
    // The output is 40 vectors of 8192 floats, 1310720 bytes. That is far more than a pipe
    // normally buffers, so the writer is still busy when head leaves after 2048 bytes.
    f.fids.assign(40, std::vector<double>(8192, 5));
    // The pipe's own status is that of head, so the converter's is saved to a file inside the
    // braces. A value of 1 also shows that the program reported the failed write itself, as a
    // shell gives 141 for a process killed by SIGPIPE.
    RunResult r = run("{ gruvelin -in " + q(write(dir, "fid", f)) +
                      " -ndim 2 -xN 8192 -yN 40 -xMODE Complex -yMODE Real; echo $? > " + q(dir.file("status")) +
                      "; } | head -c 2048 > /dev/null");
    EXPECT_EQ(readText(dir.file("status")), "1\n");
    EXPECT_NE(r.err.find("Gruvelin Writing Output.\n"), std::string::npos) << r.err;
}
