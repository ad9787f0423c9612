// Data-file units and header calls: files opened by a macro, raw reads and
// writes, a header written on a machine of the other byte order, header
// parameters, and the argument errors that stop a macro.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mhostrun.h"
#include "vlfile.h"

using mtest::error;
using mtest::Mode;

namespace {

std::string quoted(const std::string &path) { return "\"" + path + "\""; }

// A 2D file of 8 real points by 2 vectors, its data 0.5, 1.5, ... as a
// machine of the other byte order writes it.
std::string reversedFile(const vltest::TempDir &dir) {
    vltest::Shape shape;
    shape.x = 8;
    shape.y = 2;
    shape.stream = false;
    std::vector<float> data = vltest::ramp(16, 0.5f);
    const std::string path = dir.file("swapped.fid");
    vltest::writeBytes(path, vltest::fileBytes(vltest::makeHeader(shape), data, true));
    return path;
}

TEST(Units, ByteReversedHeaderIsRepairedAndTheDataFollow) {
    vltest::TempDir dir;
    const std::string path = reversedFile(dir);
    const std::string text = "float h[512], d[16];\nu = dOpen(" + quoted(path) +
                             ", \"\");\n"
                             "dReadHdr(u, h, 0);\ngetParm(h, NDSIZE, CUR_XDIM);\ngetParm(h, NDSIZE, CUR_YDIM);\n"
                             "dRead(u, d, 64);\nd[0];\nd[15];\ngetByteSwap(0);\n"
                             "dSeek(u, 2048 + 4 * 3);\ndReadB(u, d, 4);\nd[0] == 3.5;\ndClose(u);\n";
    for (Mode mode : {Mode::Interpreted, Mode::Compiled})
        EXPECT_EQ(mtest::runMacro(text, mode).out, "\t1\n\t8\n\t2\n\t0\n\t0.5\n\t15.5\n\t1\n\t0\n\t0\n\t0\n\t0\n")
            << mtest::modeName(mode);
}

TEST(Units, ShortHeadersAndWritesThroughUnits) {
    vltest::TempDir dir;
    const std::string shortFile = dir.file("short.fid");
    vltest::writeText(shortFile, "too short");
    const std::string out = dir.file("out.bin");
    const std::string text = "float h[512], v[3];\nu = dOpen(" + quoted(shortFile) + ", \"\");\ndReadHdr(u, h, 1);\n" +
                             "w = dOpen(" + quoted(out) + ", \"w\");\nvRamp(v, 3, 1, 1);\ndWrite(w, v, 12);\n" +
                             "dWriteB(w, v, 4);\ndRead(w, v, 0);\ndClose(w);\ndClose(0);\n";
    EXPECT_EQ(mtest::runMacro(text, Mode::Interpreted).out, "\t-1\n\t0\n\t0\n\t0\n\t0\n\t0\n\t0\n");
    const std::vector<uint8_t> bytes = vltest::readBytes(out);
    ASSERT_EQ(bytes.size(), 16u);
    std::vector<float> values(4);
    std::memcpy(values.data(), bytes.data(), bytes.size());
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 1}));
}

TEST(Units, HeaderParametersAndUnits) {
    // 1024 points over 1000 Hz: neighbouring points lie 1000/1024 Hz apart,
    // and a position written in ppm reads back as the same point.
    const std::string text =
        "float h[512];\nchar t[64];\nh[FDDIMORDER1] = 2;\nh[FDDIMORDER2] = 1;\nh[FDDIMCOUNT] = 1;\nsetParm(h, NDSIZE, "
        "1024, CUR_XDIM);\nsetParm(h, NDSW, 1000, CUR_XDIM);\n"
        "setParm(h, NDOBS, 100, CUR_XDIM);\nsetParm(h, NDORIG, 500, CUR_XDIM);\ngetParm(h, NDSW, CUR_XDIM);\n"
        "abs(pnt2spec(h, CUR_XDIM, 1, \"Hz\") - pnt2spec(h, CUR_XDIM, 2, \"Hz\"));\n"
        "(void) sprintf(t, \"%.6fppm\", pnt2spec(h, CUR_XDIM, 100, \"ppm\"));\n"
        "near(spec2pnt(h, CUR_XDIM, t), 100, 1e-3);\nsetParm(h, 99999, 1, CUR_XDIM) != 0;\n";
    for (Mode mode : {Mode::Interpreted, Mode::Compiled})
        EXPECT_EQ(mtest::runMacro(text, mode).out, "\t0\n\t0\n\t0\n\t0\n\t1000\n\t0.9765625\n\t1\n\t1\n")
            << mtest::modeName(mode);
}

TEST(Units, ArgumentErrorsStopTheMacro) {
    vltest::TempDir dir;
    const std::string path = reversedFile(dir);
    const std::string open = "u = dOpen(" + quoted(path) + ", \"\");\n";
    const struct {
        const char *name;
        std::string text;
        std::string message;
    } cases[] = {
        {"missing file", "u = dOpen(" + quoted(dir.file("none.fid")) + ", \"\");\n",
         "Open failed, bad file unit: " + dir.file("none.fid")},
        {"count past the array", "float d[4];\n" + open + "dRead(u, d, 17);\n", "Array length out of bounds: d"},
        {"negative count", "float d[4];\n" + open + "dWrite(u, d, -1);\n", "Array length out of bounds: d"},
        {"short header array", "float s[511];\n" + open + "dReadHdr(u, s, 0);\n", "Array length out of bounds: s"},
        {"short parameter array", "float s[511];\ngetParm(s, NDSIZE, CUR_XDIM);\n",
         "FDATA Array length out of bounds: s"},
    };
    for (const auto &c : cases) {
        const mtest::Output o = mtest::runMacro(c.text + "print 9;\n", Mode::Interpreted);
        const int lines = static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n'));
        EXPECT_NE(o.out.find(error(c.message, lines)), std::string::npos) << c.name << ": " << o.out;
        EXPECT_EQ(o.out.find("9 "), std::string::npos) << c.name;
    }
}

// A macro that goes on after a failed open leaves no descriptor of it
// behind: the failure at descriptor 256 closes what it opened.
TEST(Units, FailedOpenClosesWhatItOpened) {
    vltest::TempDir dir;
    const std::string path = reversedFile(dir);
    const std::string fill = "n = 0;\nwhile (n < 300) { u = dOpen(" + quoted(path) + ", \"\"); n++; }\n";
    const std::string check = "system(\"test -e /proc/$PPID/fd/256\") != 0;\nu;\n";
    const mtest::Output o = mtest::runFiles({fill, check}, Mode::Interpreted);
    EXPECT_NE(o.out.find("Open failed, bad file unit: " + path), std::string::npos) << o.out;
    EXPECT_EQ(o.out.substr(o.out.find("\t")), "\t1\n\t255\n") << o.out;
}

}  // namespace
