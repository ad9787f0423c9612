// The one-argument built-ins: each family against values worked out
// independently (closed forms, known zeros), their range errors, random
// numbers, the argument list, numbers read from units and the swap switches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mhostrun.h"

using mtest::Case;
using mtest::error;
using mtest::expectInBothModes;
using mtest::Mode;

namespace {

// The tolerance of near hides rounding in the last digits, so those lines can expect an exact 1.
// integer cuts toward zero, hence -2.7 gives -2. sqrt(-1) yields NaN, the one value unequal to
// itself, so comparing it with itself prints 1 instead of raising an error.
TEST(Builtins, TrigonometryAndSpecialFunctionsMatchClosedForms) {
    // Each line prints 1 when the built-in agrees with the closed form.
    expectInBothModes({
        {"trigonometry",
         "near(sin(PI / 6), 0.5, 1e-12);\nnear(cos(PI / 3), 0.5, 1e-12);\nnear(tan(PI / 4), 1, 1e-12);\n"
         "near(asin(1), PI / 2, 1e-12);\nnear(acos(-1), PI, 1e-12);\nnear(atan(1), PI / 4, 1e-12);\n",
         "\t1\n\t1\n\t1\n\t1\n\t1\n\t1\n"},
        // erf(x) = 1 - erfc(x): erf(inf) is 1, erf(-x) = -erf(x), and the
        // first zeros of J0 and J1 are 2.404825557695773 and
        // 3.831705970207512.
        {"error and Bessel functions",
         "erf(1e9);\nnear(erf(-0.5), -0.5204998778130465, 1e-12);\nbesselJ0(0);\nbesselJ1(0);\n"
         "near(besselJ0(2.404825557695773), 0, 1e-12);\nnear(besselJ1(3.831705970207512), 0, 1e-12);\n",
         "\t1\n\t1\n\t1\n\t0\n\t1\n\t1\n"},
        {"logarithms and exponential", "log(E ^ 3);\nlog10(1e-4);\nexp(0);\nsqrt(6.25);\n", "\t3\n\t-4\n\t1\n\t2.5\n"},
        {"whole numbers and signs", "integer(-2.7);\ninteger(2.7);\nabs(-3.25);\nsgn(-4);\nsgn(0);\nsgn(0.001);\n",
         "\t-2\n\t2\n\t3.25\n\t-1\n\t0\n\t1\n"},
        {"unguarded results", "sqrt(-1) != sqrt(-1);\nexp(1000);\n", "\t1\n\tinf\n"},
    });
}

// A pole such as log(0) is a range error, a negative argument a domain error. 1 / 3 is not exact
// in binary, so (-8) ^ (1 / 3) is a negative base with a fractional exponent and fails rather than
// giving -2.
TEST(Builtins, GuardedFunctionsReportDomainAndRangeErrors) {
    const struct {
        const char *text;
        // Only the middle of the error line; error() adds the prefix and the line number.
        std::string message;
    } cases[] = {
        {"log(0);", "log Result out of range."},
        {"log(-1);", "log Argument out of function domain."},
        {"log10(0);", "log10 Result out of range."},
        {"log10(-1);", "log10 Argument out of function domain."},
        {"(-8) ^ (1 / 3);", "power Argument out of function domain."},
    };
    for (const auto &c : cases)
        for (Mode mode : {Mode::Interpreted, Mode::Compiled}) {
            const mtest::Output o = mtest::runMacro(std::string("print 1;\n") + c.text + "\nprint 2;\n", mode);
            EXPECT_EQ(o.out, "1 " + error(c.message, 2)) << c.text << " " << mtest::modeName(mode);
        }
}

TEST(Builtins, RandomNumbersFollowTheSeed) {
    // Every call starts a new host process, so equal draws can come only from the seed.
    const auto draws = [](const char *seed) {
        const mtest::Output o = mtest::runMacro(
            std::string("r = rseed(") + seed + ");\nprint r, randX(1), randX(10), gRandX(1), \"\\n\";\n",
            Mode::Interpreted);
        // Filled with -1 because a failed scan does not stop the test: an unread draw then also
        // fails the lower bounds below.
        std::vector<double> v(4, -1.0);
        EXPECT_EQ(std::sscanf(o.out.c_str(), "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]), 4) << o.out;
        return v;
    };
    const std::vector<double> first = draws("3.9"), again = draws("3.9"), other = draws("4");
    EXPECT_EQ(first, again);
    // rseed returns the seed cut to a whole number: 3.9 gives 3, not 4, and so differs from the
    // seed of other.
    EXPECT_EQ(first[0], 3.0);
    EXPECT_NE(first[1], other[1]);
    EXPECT_GE(first[1], 0.0);
    EXPECT_LE(first[1], 1.0);
    EXPECT_GE(first[2], 0.0);
    EXPECT_LE(first[2], 10.0);
    expectInBothModes({{"zero range", "randX(0);\ngRandX(0);\n", "\t0\n\t0\n"}});
}

// Positions count back from argc because compiled mode puts an extra -c in front. argc - 3 is x,
// which is no number and reads as 0, as do positions outside the list.
TEST(Builtins, ArgumentWordsByPosition) {
    // The host's words end in -var, x, 2.5 and the file.
    expectInBothModes(
        {{"positions", "nthArg(argc - 2);\nnthArg(argc - 3);\nnthArg(-1);\nnthArg(argc);\n", "\t2.5\n\t0\n\t0\n\t0\n"}},
        "-var x 2.5");
}

TEST(Builtins, ReadVTakesNumbersFromStandardInputAndUnits) {
    vltest::TempDir dir;
    const std::string numbers = dir.file("numbers.txt");
    vltest::writeText(numbers, "3.5 -7e2\n");
    vltest::writeText(dir.file("input.txt"), "\n42.25\n");
    // After 3.5 and -7e2 the unit is exhausted, and readV then returns the unit number itself, as
    // it does for 200, which was never opened.
    const std::string text = "u = dOpen(\"" + numbers +
                             "\", \"\");\nreadV(u);\nreadV(u);\nreadV(u) == u;\nreadV(200);\n" +
                             "readV(0);\nreadV(0);\n";
    // readV(0) takes an empty line as 0, then reads the number.
    expectInBothModes({{"units and standard input", text, "\t3.5\n\t-700\n\t1\n\t200\n\t0\n\t42.25\n"}},
                      "< " + vltest::shellQuote(dir.file("input.txt")));
}

// Setters return the value stored, cut to a whole number (1.9 becomes 1); getters ignore their
// argument.
TEST(Builtins, SwapSwitchesAreSetAndRead) {
    expectInBothModes({{"swap flags",
                        "getByteSwap(123);\nsetByteSwap(1.9);\ngetByteSwap(0);\nsetByteSwap(0);\n"
                        "setAutoSwap(2);\ngetAutoSwap(7);\n",
                        "\t0\n\t1\n\t1\n\t0\n\t2\n\t2\n"}});
}

}  // namespace
