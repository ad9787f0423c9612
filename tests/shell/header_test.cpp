// Header and unit commands on header files the tests write word by word:
// parameters read and set by name, code and dimension, texts, unit
// conversions checked against the axis's closed form (a point k of n spans
// Hz = orig + (n - k) sw / n), byte-order tests, repair and building.
#include <gtest/gtest.h>

#include <cstring>

#include "format/fdatap.h"
#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// Length of a header in 4-byte floats, so 2048 bytes on disk.
constexpr int kWords = 512;

// A real 2D header: X ("HN") 64 points, 1000 Hz wide at 100 MHz, its last
// point at 2 ppm; Y ("N") 32 points, 500 Hz at 50 MHz.
std::vector<float> header2D() {
    std::vector<float> h = baseHeader(2);
    // FDSIZE holds the points along X and FDSPECNUM the rows along Y. The F2 parameters below
    // describe X and the F1 parameters Y.
    h[vl::FDSIZE] = 64;
    h[vl::FDSPECNUM] = 32;
    h[vl::FDF2SW] = 1000;
    h[vl::FDF2OBS] = 100;
    // The origin is the frequency of the last point: 200 Hz / 100 MHz = 2 ppm.
    h[vl::FDF2ORIG] = 200;
    h[vl::FDF2CAR] = 7;
    h[vl::FDF2FTFLAG] = 1;
    h[vl::FDF1SW] = 500;
    h[vl::FDF1OBS] = 50;
    h[vl::FDF1ORIG] = -100;
    putText(h, vl::FDF2LABEL, "HN");
    putText(h, vl::FDF1LABEL, "N");
    return h;
}

// As written on a machine of the other byte order: numbers swapped, the
// axis labels (texts) as they are.
std::vector<float> byteSwapped(std::vector<float> h) {
    for (int loc = 0; loc < kWords; loc++) {
        // Each label spans two words, hence the + 2 that takes in the second word of the last one.
        // Swapping these words would scramble the characters.
        if (loc >= vl::FDF2LABEL && loc < vl::FDF4LABEL + 2) continue;
        float &f = h[loc];
        uint8_t b[4];
        // The bytes are reversed in a separate array, since a swapped pattern need not be a
        // meaningful float.
        memcpy(b, &f, 4);
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
        memcpy(&f, b, 4);
    }
    return h;
}

// Script lines that read hdr.fdat into the buffer h.
const std::string kReadHeader = R"tcl(
set h [sysMalloc 512 float]
set fd [sysOpen hdr.fdat r]
sysReadNS $fd $h 512
sysClose $fd
proc saveHeader {name} {
    global h
    set fd [sysOpen $name w]
    sysWrite $fd $h 512
    sysClose $fd
}
)tcl";

struct Run {
    std::vector<std::string> out;
    std::string err;
};

// Puts the header on disk, where the common script lines load it into h, then runs the test's own
// lines. The directory belongs to the caller, so files saved by the script can still be read after
// the run.
Run runOnHeader(const TempDir &dir, const std::vector<float> &header, const std::string &script) {
    vltest::writeBytes(dir.file("hdr.fdat"), vltest::floatBytes(header));
    const auto r = runScript(dir, kReadHeader + script);
    EXPECT_RAN(r);
    return {lines(r.out), r.err};
}

TEST(Header, ParametersByNameCodeAndDimension) {
    TempDir dir;
    // An ND name is resolved through the dimension code: NDSW means FDF2SW for X and FDF1SW for Y.
    // The first six codes are spellings of X and give 1000, while ABS_YDIM gives 500. Names ignore
    // case, and the number 99 reaches the same word as FDSIZE, 64. For FD names the dimension is
    // passed as 0 or NULL.
    const auto run = runOnHeader(dir, header2D(), R"tcl(
foreach dim {1 X x CUR_XDIM X_AXIS ABS_XDIM ABS_YDIM} { puts [getParm $h NDSW $dim] }
puts [getParm $h ndsw Y]
puts [getParm $h 99 0]
puts [getParm $h FDSIZE NULL]
puts [getParmStr $h NDLABEL X]
puts [getParmStr $h NDLABEL CUR_YDIM]
puts [getParmStr $h NDFTFLAG X]
puts [catch {getParm $h NDSW W}]
puts [catch {getParm $h NOTAPARM X}]
)tcl");
    const std::vector<std::string> expected = {
        "1000.000000", "1000.000000", "1000.000000", "1000.000000", "1000.000000",
        "1000.000000", "500.000000",  "500.000000",  "64.000000",   "64.000000",
        "HN",          "N",           "Freq",        "1",           "1"};
    EXPECT_EQ(run.out, expected);
    // The unknown dimension W and the unknown name NOTAPARM fail at different steps, so each
    // leaves its own message.
    EXPECT_TRUE(contains(run.err, "Keyword Error: bad value for 'getParm'")) << run.err;
    EXPECT_TRUE(contains(run.err, " getParm Error extracting dimension code.")) << run.err;
    EXPECT_TRUE(contains(run.err, " getParm Error extracting parameter code.")) << run.err;
}

TEST(Header, SettingWritesTheHeaderWords) {
    TempDir dir;
    // Setting text on the numeric NDSW and naming an unknown dimension must both be refused. The
    // header is saved after these calls, so damage done by a refused call would show in the file.
    const auto run = runOnHeader(dir, header2D(), R"tcl(
setParm $h NDSW 2500.5 Y
setParm $h FDTITLE 0 0
setParmStr $h NDLABEL 13C Y
setParmStr $h FDTITLE {a short title} 0
puts [catch {setParmStr $h NDSW text X}]
puts [catch {setParm $h NDSW 1 NOWHERE}]
saveHeader out.fdat
)tcl");
    EXPECT_EQ(run.out, (std::vector<std::string>{"1", "1"}));
    EXPECT_TRUE(contains(run.err, "setParmStr Error setting parameter text.")) << run.err;
    // The saved words are examined directly, so a setter and getter that shared the same wrong
    // location could not hide it.
    const auto h = vltest::bytesToFloats(vltest::readBytes(dir.file("out.fdat")));
    ASSERT_EQ(h.size(), size_t(kWords));
    // 2500.5 has an exact single-precision form, so plain equality holds.
    EXPECT_EQ(h[vl::FDF1SW], 2500.5f);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&h[vl::FDF1LABEL]), 3), "13C");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&h[vl::FDTITLE]), 13), "a short title");
    // Both refused calls named NDSW, and the X width still has its first value.
    EXPECT_EQ(h[vl::FDF2SW], 1000.0f);
}

TEST(Header, PointsAndSpectralUnits) {
    TempDir dir;
    // The W commands convert widths and so leave out the origin: 16 points of X are 16 x 1000 / 64
    // = 250 Hz, and 125 Hz of Y is 125 x 32 / 500 = 8 points. The unit may be joined to the number
    // or given as a separate argument.
    const auto run = runOnHeader(dir, header2D(), R"tcl(
puts [pnt2spec $h X 1 ppm]
puts [pnt2spec $h X LAST ppm]
puts [pnt2spec $h X 33 Hz]
puts [pnt2specW $h X 16 Hz]
puts [pnt2spec $h Y 1 ppm]
puts [spec2pnt $h X 2ppm]
puts [spec2pnt $h X 11.84375 ppm]
puts [spec2pnt $h X 684.375Hz]
puts [spec2pntW $h X 250Hz]
puts [spec2pntW $h Y 125 Hz]
)tcl");
    // X: Hz(k) = 200 + (64 - k) 1000 / 64; Y: Hz(k) = -100 + (32 - k) 500 / 32.
    const std::vector<std::string> expected = {"11.843750", "2.000000", "684.375000", "250.000000", "7.687500",
                                               "64.000000", "1.000000", "33.000000",  "16.000000",  "8.000000"};
    EXPECT_EQ(run.out, expected);
}

TEST(Header, SpectralValueAndUnit) {
    TempDir dir;
    // Expanding each item turns {120 Hz} into two arguments, while 4.7ppm stays one. A number
    // without a unit counts as points, and of @x just the @ is kept. A call without arguments
    // prints the usage text and returns an empty result.
    const auto r = runScript(dir, R"tcl(
foreach words {4.7ppm 120 {120 Hz} 3@x -2.5% {7 ppm}} { puts [spec2val {*}$words] }
puts "<[spec2val]>"
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {
        "4.700000 ppm", "120.000000 pts", "120.000000 Hz", "3.000000 @", "-2.500000 %", "7.000000 ppm", "<>"};
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_TRUE(contains(r.err, "Return Value and Units from a Spectral Value:\n spec2val specVal [defaultLab]"));
}

// testHdr judges a copy; swapHdr turns the buffer itself.
TEST(Header, ByteOrderTestLeavesTheBufferAlone) {
    TempDir dir;
    // Word 2 is dumped between the two tests. The value 2.345 is 0x4016147B, and the swapped word
    // holds these bytes in that order in memory; had testHdr turned the buffer, the dump would
    // read 7B141640. The label is still HN after swapHdr, so texts are left out of the swap. An
    // order value of 7.5 fits neither byte order, hence bad.
    const auto run = runOnHeader(dir, byteSwapped(header2D()), R"tcl(
puts [testHdr $h]
puts [getBinary [incrPtr $h 2] 1]
swapHdr $h
puts [testHdr $h]
puts [getParm $h NDSIZE X]
puts [getParmStr $h NDLABEL X]
setParm $h FDFLTORDER 7.5 0
puts [testHdr $h]
)tcl");
    EXPECT_EQ(run.out, (std::vector<std::string>{"swapped", "4016147B", "ok", "64.000000", "HN", "bad"}));
}

TEST(Header, RepairUpdateAndBuild) {
    TempDir dir;
    // Zero everywhere except the X size, so the other values read after fixHdr were filled in by
    // it.
    std::vector<float> sparse(kWords, 0.0f);
    sparse[vl::FDSIZE] = 16;
    // After buildHdr the origin is overwritten with 0, so that the value read after updateHdr must
    // have been worked out anew from carrier, width and size. An unknown axis and a null handle
    // both raise an error.
    const auto run = runOnHeader(dir, sparse, R"tcl(
fixHdr $h
puts "[getParm $h FDFLTORDER 0] [getParm $h FDDIMCOUNT 0] [getParm $h FDDIMORDER1 0] [getParm $h FDSPECNUM 0]"
set u [sysMalloc 512 float]
buildHdr $u -ndim 2 -xN 64 -yN 32 -xT 64 -yT 32 -xMODE Real -yMODE Real -xSW 1000 -xOBS 100 -xCAR 7 -xLAB HN
puts "[getParm $u NDSIZE X] [getParm $u NDSW X] [getParmStr $u NDLABEL X] [getParm $u NDSIZE Y]"
setParm $u NDORIG 0 X
updateHdr $u X
puts "[getParm $u NDORIG X] [getParm $u NDCENTER X]"
puts [catch {updateHdr $u Q}]
puts [catch {fixHdr flt004_0}]
)tcl");
    // The centre of 64 points is point 33: orig = 7 x 100 - (64 - 33) 1000 / 64.
    const std::vector<std::string> expected = {"2.345000 1.000000 2.000000 1.000000",
                                               "64.000000 1000.000000 HN 32.000000", "215.625000 33.000000", "1", "1"};
    EXPECT_EQ(run.out, expected);
    EXPECT_TRUE(contains(run.err, " fixHdr Error extracting FDATA pointer.")) << run.err;
}

// Gaussian noise of deviation 2 in a 1D spectrum named directly and as the
// first plane of a template; templates with other fields are refused.
TEST(Header, SpectralNoiseEstimate) {
    TempDir dir;
    std::vector<float> h = baseHeader(1);
    h[vl::FDSIZE] = 4096;
    h[vl::FDSPECNUM] = 1;
    // The fixed seed makes the noise, and with it the estimate, the same on each run. The values
    // are stored as little-endian 4-byte floats.
    const auto py = runPython(dir, R"py(
import numpy as np
np.random.default_rng(7).normal(0, 2.0, 4096).astype('<f4').tofile('noise.bin')
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    auto bytes = vltest::floatBytes(h);
    const auto noise = vltest::readBytes(dir.file("noise.bin"));
    // The data follow the header directly: 512 + 4096 floats in one file.
    bytes.insert(bytes.end(), noise.begin(), noise.end());
    vltest::writeBytes(dir.file("spec.ft1"), bytes);
    // Plane number 1 put into plane%03d.ft2 gives this name.
    vltest::writeBytes(dir.file("plane001.ft2"), bytes);
    const auto r = runScript(dir, R"tcl(
puts [estSpecNoise spec.ft1]
puts [estSpecNoise plane%03d.ft2]
puts "[catch {estSpecNoise plane%s.ft2}] [catch {estSpecNoise missing.ft1}] <[estSpecNoise a b]>"
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out << r.err;
    // The estimate comes from a finite sample, so it may be off by 0.2, a tenth of the true
    // deviation.
    EXPECT_NEAR(std::stod(out[0]), 2.0, 0.2) << out[0];
    // Both files hold the same bytes, so even the printed text must agree.
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(out[2], "1 1 <>");
    EXPECT_TRUE(contains(r.err, "estSpecNoise Error: bad file name template plane%s.ft2.")) << r.err;
    EXPECT_TRUE(contains(r.err, "Estimate Spectral Noise Level.\n estSpecNoise inName\n")) << r.err;
}

TEST(Header, UsageTexts) {
    TempDir dir;
    // A wrong number of arguments prints the usage text and returns an empty result. None of the
    // calls is caught, so an error in one would stop the script before its single output line.
    const auto r = runScript(dir, R"tcl(
puts "<[getParm a b]> <[setParm a b c]> <[pnt2spec a b c]> <[spec2pnt a b]> <[testHdr]> <[buildHdr -help]>"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "<> <> <> <> <> <>\n");
    for (const char *line :
         {"getParm fdataPtr parmCode dimCode\n", "setParm fdataPtr parmCode parmVal dimCode\n",
          "pnt2spec fdataPtr dimCode pointVal specUnits\n (pointVal can be Keyword last)\n",
          "spec2pnt fdataPtr dimCode specVal\n", "testHdr fdataPtr\nReturn Values: bad ok swapped unknown\n",
          "buildHdr fdataPtr [argList]\n"})
        EXPECT_TRUE(contains(r.err, line)) << line;
}

}  // namespace
