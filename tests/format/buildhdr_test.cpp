// Headers built from the shared flags, read back word by word, and the
// flag vocabulary applied to existing headers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "args.h"
#include "core/cmndargs.h"
#include "format/buildhdr.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/parsehdr.h"

using namespace vl;
using vltest::Args;

namespace {

// A header as initFDATA leaves it, with no sizes or widths. The ParseHdr tests start from it again
// wherever a value stored by an earlier parse could make a later check pass by itself.
std::vector<float> fresh() {
    std::vector<float> h(FDATASIZE);
    initFDATA(h.data());
    return h;
}

// Puts a program name before the words, because parseHdr takes its arguments as main() does and
// the flags start at index 1. The header is changed in place, so calls on the same h build on one
// another.
int parse(std::vector<float> &h, std::initializer_list<const char *> words) {
    std::vector<std::string> all = {"prog"};
    all.insert(all.end(), words.begin(), words.end());
    Args a(all);
    return parseHdr(a.argc(), a.argv(), h.data());
}

// Reads n bytes from word loc on, four characters to a word. The length is explicit so that the
// NUL padding after a short label becomes part of the string and is compared too.
std::string text(const std::vector<float> &h, int loc, int n) {
    return std::string(reinterpret_cast<const char *>(h.data() + loc), static_cast<size_t>(n));
}

}  // namespace

TEST(BuildHdr, TwoDimensionalHeaderFromFlags) {
    Args a({"prog",  "-ndim", "2",      "-xN",     "1024",   "-yN",         "256",    "-xT",     "512",
            "-yT",   "128",   "-xMODE", "Complex", "-yMODE", "States-TPPI", "-xSW",   "6000",    "-ySW",
            "2000",  "-xOBS", "600",    "-yOBS",   "60.8",   "-xCAR",       "4.7",    "-yCAR",   "118",
            "-xLAB", "HN",    "-yLAB",  "15N",     "-title", "built",       "-fdata", "FDSCALE", "2"});
    // Filled with 7 rather than 0, so that a word buildHdr fails to write shows up as 7 where the
    // table below expects 0.
    std::vector<float> h(FDATASIZE, 7.0f);
    ASSERT_EQ(buildHdr(a.argc(), a.argv(), h.data()), 0);

    // Numeric words not listed below must come out as 0. Worked values: 1024 X numbers make 512
    // complex points; the centre is size / 2 + 1, so 257 for 512, 65 for 128 and 1 for a single
    // point; the X origin is 600 * 4.7 - 255 * 6000 / 512, about -168.28 Hz.
    std::vector<float> want(FDATASIZE, 0.0f);
    auto set = [&](int loc, float v) { want[loc] = v; };
    set(1, 4008636160.0f);  // format word
    set(2, 2.345f);         // byte order word
    set(9, 2);              // dimension count
    set(24, 2), set(25, 1), set(26, 3), set(27, 4);
    set(99, 512);                                    // X complex points
    set(219, 256);                                   // Y rows, real and imaginary counted apart
    set(15, 1), set(32, 1), set(51, 1), set(54, 1);  // absent Z and A axes are real and of size 1
    set(106, 0);                                     // X complex
    set(56, 0), set(55, 0);                          // X and Y complex
    set(64, 0), set(475, 2);                         // sign codes: States-TPPI alternates
    set(95, 512), set(428, 128), set(97, 512);       // time-domain sizes; real size from -xT
    set(386, 512), set(387, 128), set(388, 0), set(389, 0);
    set(100, 6000), set(229, 2000), set(119, 600), set(218, 60.8f);
    set(66, 4.7f), set(67, 118);
    set(96, 512), set(98, 128), set(200, 1), set(201, 1);  // frequency-domain sizes
    set(79, 257), set(80, 65), set(81, 1), set(82, 1);     // centres
    set(256, 2);                                           // 2D phase: States
    set(442, 1), set(399, 1), set(478, 2);
    set(101, static_cast<float>(600.0f * 4.7f - (512 - 257) * 6000.0 / 512));
    set(249, static_cast<float>(60.8f * 118.0f - (128 - 65) * 2000.0 / 128));
    set(12, static_cast<float>(0 - (1 - 1) * 0.0));  // Z origin 0
    // Goes over the whole header, so a stray write to an unrelated word fails as well. Text words
    // are left out because their bytes mean nothing as floats; the labels and the title are
    // checked separately below.
    for (int loc = 0; loc < FDATASIZE; ++loc) {
        if (isHdrStr(loc)) continue;
        EXPECT_FLOAT_EQ(h[loc], want[loc]) << "location " << loc;
    }
    // The string is built with its length, since without it the constructor would stop at the
    // first NUL and the padding would go untested.
    EXPECT_EQ(text(h, 16, 8), std::string("HN\0\0\0\0\0\0", 8));
    EXPECT_EQ(text(h, 18, 8), std::string("15N\0\0\0\0\0", 8));
    // No -zLAB was given, so the Z label falls back to the axis letter.
    EXPECT_EQ(text(h, 20, 2), std::string("Z\0", 2));
    EXPECT_EQ(text(h, 297, 6), std::string("built\0", 6));
}

TEST(BuildHdr, ModesSeriesAndFailures) {
    {
        // The sizes, centre and origin given here contradict what would be derived: -xFD 256 alone
        // would put the centre at 129, so reading back 20 shows that -xMID wins.
        Args a({"prog",   "-ndim", "3",      "-xN",           "100",  "-yN", "64",    "-zN", "32",     "-xMODE", "Real",
                "-yMODE", "Real",  "-zMODE", "Echo-AntiEcho", "-xFD", "256", "-xMID", "20",  "-xORIG", "-5"});
        std::vector<float> h(FDATASIZE);
        ASSERT_EQ(buildHdr(a.argc(), a.argv(), h.data()), 0);
        EXPECT_EQ(h[FDSIZE], 100);                       // real X keeps its size
        EXPECT_EQ(getParm(h.data(), NDQUADFLAG, 3), 0);  // echo/anti-echo is complex once converted
        EXPECT_EQ(h[FD2DPHASE], 1);                      // real Y
        EXPECT_EQ(getParm(h.data(), NDFTSIZE, 1), 256);
        // The zero-fill word holds the filled size with a minus sign, not a count of doublings.
        EXPECT_EQ(getParm(h.data(), NDZF, 1), -256);
        EXPECT_EQ(getParm(h.data(), NDCENTER, 1), 20);
        EXPECT_EQ(getParm(h.data(), NDORIG, 1), -5);
        EXPECT_EQ(h[FDFILECOUNT], 32);  // a plane series
        EXPECT_EQ(h[FDPIPEFLAG], 0);
    }
    {
        // No -xMODE is given, so the X mode has to come from -aqMODE.
        Args a(
            {"prog", "-ndim", "4", "-xN", "8", "-yN", "8", "-zN", "6", "-aN", "4", "-aqMODE", "Sequential", "-cube"});
        std::vector<float> h(FDATASIZE);
        ASSERT_EQ(buildHdr(a.argc(), a.argv(), h.data()), 0);
        // The header has a quad flag for the file as a whole and one for each dimension. Both must
        // say real, or readers that look at different ones would disagree about the layout.
        EXPECT_EQ(h[FDQUADFLAG], 1);  // sequential X is stored as real
        EXPECT_EQ(getParm(h.data(), NDQUADFLAG, 1), 1);
        // The count is the -zN value, 6, and neither the A size 4 nor the product 24.
        EXPECT_EQ(h[FDFILECOUNT], 6);
        EXPECT_EQ(h[FDF2AQSIGN], 1);
    }
    {
        // Rance is a known keyword with code 3, so it gets through the parsing and is turned down
        // by buildHdr itself. Bogus below already fails as a keyword.
        Args a({"prog", "-xN", "8", "-aqMODE", "Rance"});
        std::vector<float> h(FDATASIZE);
        testing::internal::CaptureStderr();
        EXPECT_EQ(buildHdr(a.argc(), a.argv(), h.data()), 1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("BuildHdr Error:\n bad quad type 3."), std::string::npos);
    }
    {
        Args a({"prog", "-xN", "8", "-xMODE", "Bogus"});
        std::vector<float> h(FDATASIZE);
        testing::internal::CaptureStderr();
        EXPECT_EQ(buildHdr(a.argc(), a.argv(), h.data()), 1);
        // Echo-AntiEcho-N was not among the arguments, so finding it shows that the message lists
        // the valid keywords.
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Echo-AntiEcho-N"), std::string::npos);
    }
}

TEST(ParseHdr, KeywordsNumbersAndDerivedValues) {
    // One mode keyword sets two words, the quad flag and the sign code. The -N ending adds 16 to
    // the sign code. parseHdr keeps code 4 for echo/anti-echo, where buildHdr above stores 0.
    const struct {
        const char *mode;
        float quad, sign;
    } modes[] = {{"Complex", 0, 0}, {"States-TPPI", 0, 2}, {"Echo-AntiEcho-N", 4, 16}, {"bruker", 2, 1}};
    for (const auto &m : modes) {
        std::vector<float> h = fresh();
        ASSERT_EQ(parse(h, {"-xMODE", m.mode}), 0) << m.mode;
        EXPECT_EQ(h[56], m.quad) << m.mode;
        EXPECT_EQ(h[64], m.sign) << m.mode;
    }
    std::vector<float> h = fresh();
    testing::internal::CaptureStderr();
    // Plain numbers are still accepted with return value 0 and only draw a warning. The mode
    // number 1 sets both the quad flag and the sign code to 1.
    ASSERT_EQ(parse(h, {"-xMODE", "1", "-aq2D", "2"}), 0);
    const std::string warn = testing::internal::GetCapturedStderr();
    EXPECT_EQ(h[56], 1);
    EXPECT_EQ(h[64], 1);
    EXPECT_NE(
        warn.find("  Parameter -xMODE should now be specified as a\n  keyword such as 'Complex', not as a number."),
        std::string::npos);
    EXPECT_NE(warn.find("  Parameter -aq2D should now be specified as a\n  keyword such as 'States'"),
              std::string::npos);

    // Here Real stores 0 and TPPI stores 1, whereas buildHdr stores 1 for a real Y axis.
    h = fresh();
    ASSERT_EQ(parse(h, {"-aq2D", "Real"}), 0);
    EXPECT_EQ(h[FD2DPHASE], 0);
    ASSERT_EQ(parse(h, {"-aq2D", "TPPI"}), 0);
    EXPECT_EQ(h[FD2DPHASE], 1);

    testing::internal::CaptureStderr();
    EXPECT_EQ(parse(h, {"-xUNITS", "sec"}), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Keyword Error"), std::string::npos);
    ASSERT_EQ(parse(h, {"-xUNITS", "16"}), 0);
    EXPECT_EQ(h[152], 16);

    h = fresh();
    // The header has no size yet, so the origin is carrier * observe - width / 2: 2820 - 3000 =
    // -180 Hz. An explicit -xORIG, even 0, takes the place of this derived value.
    ASSERT_EQ(parse(h, {"-xSW", "6000", "-xOBS", "600", "-xCAR", "4.7"}), 0);
    EXPECT_FLOAT_EQ(getParm(h.data(), NDORIG, 1), 4.7f * 600.0f - 3000.0f);
    ASSERT_EQ(parse(h, {"-xSW", "6000", "-xOBS", "600", "-xCAR", "4.7", "-xORIG", "0"}), 0);
    EXPECT_EQ(getParm(h.data(), NDORIG, 1), 0);
    // The -xC1 value is not stored as given: 0.5 reads back as -0.5. For the centre, setParm with
    // NDCENTER would have stored -666 in place of 0.
    ASSERT_EQ(parse(h, {"-xC1", "0.5", "-yMID", "0"}), 0);
    EXPECT_EQ(getParm(h.data(), NDC1, 1), -0.5f);
    EXPECT_EQ(h[80], 0);  // the centre taken as given, not coded

    // One bit per dimension shares the word. An unrelated flag must leave X's bit 1 alone, -yFTDOM
    // adds bit 2 to give 3, and the fourth dimension's method bit is 8.
    h = fresh();
    h[FDDOMINFO] = 1;
    ASSERT_EQ(parse(h, {"-xSW", "1"}), 0);
    EXPECT_EQ(h[FDDOMINFO], 1);
    ASSERT_EQ(parse(h, {"-yFTDOM", "Spatial", "-aMETH", "Direct"}), 0);
    EXPECT_EQ(h[FDDOMINFO], 3);
    EXPECT_EQ(h[FDMETHINFO], 8);

    // With nothing but the program name the call prints its help and returns 1. The help counts
    // locations from 1, so FDSIZE, word 99, is shown as 100, and the ND codes are left out because
    // they are not locations.
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse(h, {}), 1);
    const std::string usage = testing::internal::GetCapturedStderr();
    EXPECT_NE(usage.find("Adjust Header by Integer Location 1-512 or Keyword:"), std::string::npos);
    EXPECT_NE(usage.find(" FDSIZE         100\n"), std::string::npos);
    EXPECT_EQ(usage.find("NDSIZE"), std::string::npos);
}

TEST(ParseHdr, LocationValuePairs) {
    std::vector<float> h = fresh();
    // A whole number counts from 1, so 100 means word 99, while 70.8 is cut to word 70. The pairs
    // end at the next flag, and -other is passed over without a message.
    Args a({"prog", "-fdata", "100", "5", "FDSCALE", "2", "70.8", "9", "-other"});
    testing::internal::CaptureStderr();
    ASSERT_EQ(parseHdr2(a.argc(), a.argv(), h.data()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(h[99], 5);
    EXPECT_EQ(h[478], 2);
    EXPECT_EQ(h[70], 9);  // a number that is not an integer is a 0-based location

    std::vector<float> before = h;
    // Three bad locations and a last one without a value: 600 lies past 512, NDSW is a code that
    // needs a dimension, and NOSUCH is no keyword. Nothing is stored, yet the call returns 0, so
    // stderr is the only sign of trouble.
    Args bad({"prog", "-fdata", "600", "1", "NDSW", "1", "NOSUCH", "3", "7"});
    testing::internal::CaptureStderr();
    ASSERT_EQ(parseHdr2(bad.argc(), bad.argv(), h.data()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error in -fdata Arguments: Bad FDATA Location or Keyword 600"), std::string::npos);
    EXPECT_NE(err.find("Error in -fdata Arguments: Bad FDATA Location or Keyword NDSW"), std::string::npos);
    EXPECT_NE(err.find("Error in -fdata Arguments: Bad FDATA Location NOSUCH\n"), std::string::npos);
    EXPECT_EQ(h, before);

    // The date depends on the clock, so only its range can be checked.
    PlorimetTime(h.data());
    EXPECT_GE(h[FDYEAR], 2024);
    EXPECT_GE(h[FDMONTH], 1);
    EXPECT_LE(h[FDMONTH], 12);
}
