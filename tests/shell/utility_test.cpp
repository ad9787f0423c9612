// The small utility commands: the noise mask against a box filter written
// in numpy, tokens and list elements, the chi-square and gamma family
// against closed forms, line volumes against their integrals, the random
// generator's seeding, the recursion limit, and the string commands.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// A 6 x 5 x 4 array (x fastest) of small values with two spikes; the mask
// keeps the points whose clamped 3 x 3 x 3 box has neither a large value
// nor a large RMS.
TEST(GenMask, QuietBoxesAgainstNumpy) {
    // The spikes test the two limits separately. Point 7 is 5.0 and breaks the limit of 1.0 on
    // single values. Point 100 is -0.9, below that limit, so it can act only through the RMS: at z
    // = 3 the clamped box takes planes 2, 3 and 3, counts the spike twice and gains 2 * 0.81 / 27
    // = 0.06 of mean square, against the allowed 0.25 squared = 0.0625.
    TempDir dir;
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set n [expr {6 * 5 * 4}]
set p [sysMalloc $n float]
for {set i 0} {$i < $n} {incr i} { setPtrVal $p $i [expr {0.1 * sin($i)}] }
setPtrVal $p 7 5.0
setPtrVal $p 100 -0.9
save in.bin $p $n
genMask $p {6 5 4} {1 1 1} 1.0 0.25
save mask.bin $p $n
set q [vec {1 1 1 1 1 1 1 1}]
genMask $q {2 2 2} {0 0 0} 2 2
puts "ones [vShow $q 8]"
set q [vec {1 1 1 1 1 1 1 1}]
genMask $q {8 1 1} {} 0.5 2
puts "zeros [vShow $q 8]"
puts "two sizes [catch {genMask $q {8 1} {0 0 0} 2 2}] [vShow $q 2]"
puts "bad handle [catch {genMask flt004_0 {8 1 1} {0} 2 2}]"
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out << r.err;
    // With a box of {0 0 0} each point is judged alone: value and RMS are both 1, under the limits
    // of 2, so all are kept. In the next call the limit of 0.5 on single values rejects the same
    // ones, and an empty box list is accepted.
    EXPECT_EQ(out[0],
              "ones 1.000000e+00 1.000000e+00 1.000000e+00 1.000000e+00 1.000000e+00 1.000000e+00 "
              "1.000000e+00 1.000000e+00");
    EXPECT_EQ(out[1],
              "zeros 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 "
              "0.000000e+00 0.000000e+00");
    EXPECT_EQ(out[2], "two sizes 1 0.000000e+00 0.000000e+00");
    EXPECT_EQ(out[3], "bad handle 1");
    EXPECT_TRUE(contains(r.err, "genMask Error: sizeList must hold three sizes.")) << r.err;
    EXPECT_TRUE(contains(r.err, "genMask Error: Bad or Missing Source Pointer.")) << r.err;

    // The array is shaped (4, 5, 6) because x runs fastest in the buffer and numpy's last axis
    // does too. np.clip repeats edge points instead of shrinking the box, so the mean is over 27
    // values everywhere. The test on want.sum() refuses a mask that is all ones or all zeros,
    // which would prove little.
    const auto py = runPython(dir, R"py(
import numpy as np
d = np.fromfile('in.bin', dtype='<f4').reshape(4, 5, 6).astype(np.float64)
got = np.fromfile('mask.bin', dtype='<f4').reshape(4, 5, 6)
want = np.zeros_like(got)
for z in range(4):
    for y in range(5):
        for x in range(6):
            zs = np.clip(np.arange(z - 1, z + 2), 0, 3)
            ys = np.clip(np.arange(y - 1, y + 2), 0, 4)
            xs = np.clip(np.arange(x - 1, x + 2), 0, 5)
            box = d[np.ix_(zs, ys, xs)]
            want[z, y, x] = 1.0 if np.sqrt(np.mean(box**2)) <= 0.25 and np.max(np.abs(box)) <= 1.0 else 0.0
print('OK' if np.array_equal(got, want) and 0 < want.sum() < want.size else 'FAIL', int(want.sum()))
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out.substr(0, 2), "OK") << py.out;
}

// Empty tokens between separators count, so {x,,y;z} has four tokens and its third is y. The list
// commands take the name of a variable, not a list. lindexm wraps the index, 5 in a list of three
// giving 5 mod 3 = 2 and so c, while lindexv returns nothing outside the list.
TEST(Utility, TokensAndListElements) {
    TempDir dir;
    const auto r = runScript(dir, R"tcl(
puts [list [getToken 2 {a 'b c' d}] [getToken 4 {a 'b c' d}] [getToken 3 {x,,y;z} {,;}] [getToken 2 {a,'b,c',d} ,]]
puts [list [cntToken {a 'b c' "d e" f}] [cntToken {x,,y;z} {,;}] [cntToken {}]]
set l {a b c}
puts [list [lindexm l 5] [lindexm l -1] [lindexm l end] [lindexv l 5] [lindexv l 1] [lindexv l end]]
set empty {}
puts [list [lindexm empty 3] [lindexm empty end]]
puts "missing [catch {lindexv nothing 0}] bad [catch {lindexv l x}] usage [catch {lindexm l}]"
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {
        "{b c} {} y b,c", "4 4 0", "c c c {} b c", "{} {}", "missing 1 bad 1 usage 1",
    };
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_TRUE(contains(r.err, "lindexv: No Such Variable nothing")) << r.err;
    EXPECT_TRUE(contains(r.err, "lindexv Error: bad list index x.")) << r.err;
    EXPECT_TRUE(contains(r.err,
                         "Standard Version: lindexv varName listIndex\nModulus Version:  lindexm varName "
                         "listIndex\n"))
        << r.err;
}

// Q(1, x) = exp(-x) and Q(2, x) = (1 + x) exp(-x), so that the chi-square
// tail of two degrees of freedom is exp(-v / 2).
TEST(Utility, ChiSquareAndGammaAgainstClosedForms) {
    TempDir dir;
    // The last two calls use -nonewline because chi2Test already ends its result with a newline;
    // plain puts would add blank lines and break the count of eight.
    const auto r = runScript(dir, R"tcl(
puts [gammaq 1 0.7]
puts [gammaq 2 1.3]
puts [igammaq 0.25 1]
puts [chiDist 3.0 2]
puts [chiDist 0 4]
puts [chiInv 0.1 2]
puts -nonewline [chi2Test 8.0 2.0 2]
puts -nonewline [chi2Test 8.0 0 2]
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 8u) << r.out;
    // The values stand in the order of the script's calls. For chi2Test 8.0 2.0 2 the statistic is
    // 8 / 2 squared = 2, whose tail is exp(-1), and a noise of 0 gives 1 instead of a division by
    // zero. The inverse functions solve the same forms for x: exp(-v / 2) = 0.1 gives v = 4.605.
    const double expected[] = {std::exp(-0.7),
                               (1 + 1.3) * std::exp(-1.3),
                               -std::log(0.25),
                               std::exp(-1.5),
                               1.0,
                               -2 * std::log(0.1),
                               std::exp(-1.0),
                               1.0};
    for (size_t i = 0; i < out.size(); i++) EXPECT_NEAR(std::stod(out[i]), expected[i], 1e-4) << i << ": " << out[i];
    EXPECT_EQ(out[4], "1.0000000");
    // chi2Test ends its result with a newline.
    EXPECT_TRUE(contains(r.out, "0.367879\n1.000000\n")) << r.out;
}

// A unit-height line of full width w at half height, integrated over
// +-k w: Gaussian w sqrt(pi / (4 ln 2)) erf(k sqrt(4 ln 2)), Lorentzian
// w atan(2 k).
TEST(Utility, LineVolumesAgainstTheirIntegrals) {
    TempDir dir;
    // The third call lacks an argument. It returns an empty result, so puts still writes a line,
    // and the usage goes to standard error.
    const auto r = runScript(dir, "puts [gaussVol 2.0 1.5]\nputs [lorentzVol 3.0 4]\nputs [gaussVol 2.0]\n");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    // The factor 4 ln 2 = 2.7726 turns a full width at half height into the exponent of the
    // Gaussian. For width 2 and k = 1.5 the error function is about 0.9996, so the volume is close
    // to 2.128.
    const double g = 4 * std::log(2.0);
    EXPECT_NEAR(std::stod(out[0]), 2.0 * std::sqrt(M_PI / g) * std::erf(1.5 * std::sqrt(g)), 1e-4);
    EXPECT_NEAR(std::stod(out[1]), 3.0 * std::atan(8.0), 1e-4);
    EXPECT_EQ(out[2], "");
    EXPECT_TRUE(contains(r.err, "Return Linehshape Volume:\n gaussVol fullLineWidth lineWidthCount\n")) << r.err;
}

TEST(Utility, SeededGeneratorRepeatsAndRecursionLimit) {
    TempDir dir;
    const std::string script = R"tcl(
puts [srand 7]
puts [list [rand] [rand] [rand -GAUSS] [rand other]]
puts [setRecursion 50]
puts [setRecursion]
proc deep {n} { deep [incr n] }
puts [catch {deep 0}]
)tcl";
    // Two separate processes run the same script, so equal output shows that the seed alone
    // decides the sequence and nothing carries over from an earlier run.
    const auto first = runScript(dir, script), second = runScript(dir, script);
    EXPECT_RAN(first);
    const auto out = lines(first.out);
    ASSERT_EQ(out.size(), 5u) << first.out;
    EXPECT_EQ(out[0], "7 2147483647");
    EXPECT_EQ(first.out, second.out);
    std::istringstream values(out[1]);
    double u1, u2, g, u3;
    values >> u1 >> u2 >> g >> u3;
    // The Gaussian value g is left out because it may be negative or above 1. The option is
    // matched whatever its case, and an unknown word such as other still gives a uniform value.
    for (double u : {u1, u2, u3}) {
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
    EXPECT_NE(u1, u2);
    // setRecursion with a depth returns the limit that held before, here Tcl's default of 1000,
    // and without one it returns the current limit. The endless procedure then has to end in an
    // error that catch can hold.
    EXPECT_EQ(out[2], "1000");
    EXPECT_EQ(out[3], "50");
    EXPECT_EQ(out[4], "1");
}

// A depth that no int holds, or that is no whole number, is refused and
// leaves the limit as it was; the largest int is a depth like any other.
TEST(Utility, RecursionDepthsThatNoIntHoldsAreRefused) {
    TempDir dir;
    std::string script = "setRecursion 300\n", expected;
    for (const char *depth : {"1e308", "99999999999", "-2147483649", "2.5", "abc"}) {
        // Each refused depth adds one line to the script and one to the expected errors, which
        // repeat the depth as it was written. The list includes -2147483649, one below the
        // smallest int.
        script += std::string("puts [catch {setRecursion ") + depth + "}]\n";
        expected += std::string("setRecursion Error: bad depth ") + depth + ".\n";
    }
    script += "puts [setRecursion]\nputs [setRecursion 2147483647]\nputs [setRecursion]\n";
    const auto r = runScript(dir, script);
    EXPECT_RAN(r);
    // Five refusals print 1. The two 300s are the unchanged limit and then the old limit returned
    // by the call that sets 2147483647, which the last line confirms.
    EXPECT_EQ(r.out, "1\n1\n1\n1\n1\n300\n300\n2147483647\n");
    EXPECT_EQ(r.err, expected);
}

TEST(Utility, StringComparisonMatchingAndIdentity) {
    TempDir dir;
    // The braces around {a\*} keep the backslash for strmatch, which then takes the star
    // literally. With -verb, stridentity adds the offset of the match, so abc in xxabcxx gives {3
    // 2}; no match, or no second string, gives {0 -1}.
    const auto r = runScript(dir, R"tcl(
puts [list [strcmp abc abd] [strcmp abd abc] [strcmp abc abc] [strcasecmp ABC abc] [strcmp abc]]
puts [list [strmatch abc a*c] [strmatch ABC a*c] [strcasematch ABC a*c] [strmatch b1 {[a-c][0-9]}] [strmatch {a*} {a\*}]]
puts [list [stridentity abc xxabcxx] [stridentity abc xxabcxx -verb] [stridentity abc -verb] [stridentity q xyz -verb]]
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {
        "-1 1 0 0 1",
        "1 0 1 1 1",
        "3 {3 2} {0 -1} {0 -1}",
    };
    EXPECT_EQ(lines(r.out), expected);
}

TEST(Utility, UsageTexts) {
    TempDir dir;
    const auto r = runScript(dir, R"tcl(
puts "<[genMask a b]> <[getToken]> <[cntToken -help]> <[chi2Test 1 2]> <[gammaq 1]> <[chiInv -help 2]> <[rand -help]> <[srand -help]>"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "<> <> <> <> <> <> <> <>\n");
    // Tcl evaluates the bracketed calls from left to right while building the one puts string, so
    // the usage texts reach standard error in the order of the calls.
    const std::vector<std::string> expected = {
        "genMask ptr sizeList regSizeList hiThresh rmsThresh [-verb]",
        "getToken n string [separaterChars]",
        "cntToken string [separaterChars]",
        "Return Chi-Square Probability:",
        " chi2Test sumOfSquares noise degreesFreedom",
        "Return Incomplete Gamma Function Value:",
        " gammaq df x",
        "Return Inverse Chi-Square Distribution Value:",
        " chiInv p df",
        "rand [-gauss]",
        "srand [iseed]",
        " Use no arguments or iseed zero for auto mode;",
        " Auto mode uses system time in seconds as seed.",
    };
    EXPECT_EQ(lines(r.err), expected);
}

}  // namespace
