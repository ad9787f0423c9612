// Numbers that no float or int holds (nan, inf, 1e308) are refused by the
// commands that would turn them into colours, header words, type codes or
// object types, with the command's message; ordinary numbers work as before.
#include <gtest/gtest.h>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

struct NumberCase {
    const char *name;
    const char *command;
    const char *message;
    friend void PrintTo(const NumberCase &c, std::ostream *os) { *os << c.command; }
};

class UnusableNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(UnusableNumbers, AreRefused) {
    const NumberCase &c = GetParam();
    TempDir dir;
    const auto r = runScript(dir, std::string("set h [sysMalloc 512 float]\nsetParm $h FDSIZE 64 0\n") +
                                      "puts [catch {" + c.command + "}]\nputs [getParm $h FDSIZE 0]\n");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1\n64.000000\n") << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << c.message << "\n" << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableNumbers,
    ::testing::Values(
        NumberCase{"hueNaN", "hsv2rgb nan 1 1", "hsv2rgb Error: nan is not a usable number."},
        NumberCase{"hueHuge", "hsv2rgb 1e308 1 1", "hsv2rgb Error: 1e308 is not a usable number."},
        NumberCase{"valueInf", "hsv2rgb 0.5 1 -Inf -int", "hsv2rgb Error: -Inf is not a usable number."},
        NumberCase{"headerHuge", "setParm $h FDSIZE 1e308 0",
                   "setParm Error: parameter value 1e308 is not a finite float."},
        NumberCase{"headerMinusInf", "setParm $h FDSIZE -Inf 0",
                   "setParm Error: parameter value -Inf is not a finite float."},
        NumberCase{"headerNaN", "setParm $h FDSIZE nan 0", "setParm Error: parameter value nan is not a finite float."},
        NumberCase{"parameterCodeHuge", "setParm $h 1e308 1 0", "setParm Error extracting parameter code."},
        NumberCase{"typeCodeHuge", "sysMalloc 4 1e308", "sysMalloc Error: bad data type 1e308."},
        NumberCase{"typeCodeInf", "getPtrVal $h 0 -Inf", "Pointer Error: bad type -Inf."},
        NumberCase{"objectTypeHuge", "gdbCreate 1e308", "bad value for 'Object Type'"},
        NumberCase{"objectTypeInf", "gdbRead -Inf -in x.tab", "bad value for 'Object Type'"}),
    [](const auto &info) { return std::string(info.param.name); });

// Hue 0.25 is sector 1 of the colour circle: red at half, green full, blue
// none; hues wrap, and values beyond 0..1 are held.
TEST(UsableNumbers, ColoursAsBefore) {
    TempDir dir;
    const auto r = runScript(dir, R"tcl(
puts "[hsv2rgb 0.25 1 1] [hsv2rgb 1.25 1 1] [hsv2rgb 0.25 1 1 -int] [hsv2rgb 0 0 7]"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "#7fff00 #7fff00 128 255 0 #ffffff\n");
}

}  // namespace
