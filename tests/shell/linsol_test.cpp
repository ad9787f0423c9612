// The linear solvers: exact systems give their coefficients back, noisy
// ones agree with numpy's least squares, and the series solver's standard
// errors are sigma times the square roots of the diagonal of (X'X)^-1.
#include <gtest/gtest.h>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

TEST(SvdLinSol, ExactSystemsFromListsAndBuffers) {
    TempDir dir;
    // The number of basis functions follows from the list lengths: 6 values for 3 points make 2.
    // The values fit the coefficients exactly, for example 2 x 2 - 1 x 3 = 1 at the second point.
    // The buffers carry no length, so there -n gives the points and -m the basis count; the fourth
    // point is the sum -1 + 4 + 0.5 = 3.5.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
# Point by point: basis values (1, 1), (2, -1), (3, 0.5); y = 2 b1 + 3 b2.
puts [svdLinSol -x {1 1 2 -1 3 0.5} -y {5 1 7.5}]
set x [vec {1 0 0  0 1 0  0 0 1  1 1 1}]
set y [vec {-1 4 0.5 3.5}]
puts [svdLinSol -xPtr $x -yPtr $y -n 4 -m 3]
puts [svdLinSol -x {2 4 6} -y {1 2 3}]
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.err;
    const std::vector<std::vector<double>> expected = {{2, 3}, {-1, 4, 0.5}, {0.5}};
    for (size_t i = 0; i < 3; i++) {
        const auto got = numbers(out[i]);
        ASSERT_EQ(got.size(), expected[i].size()) << out[i];
        for (size_t j = 0; j < got.size(); j++) EXPECT_NEAR(got[j], expected[i][j], 1e-5) << out[i];
    }
    // Pins the text as well as the values: exponential format, a single blank between them, and
    // coefficients in the order of the basis.
    EXPECT_EQ(out[0].find("2.000000e+00 3.000000e+00"), 0u) << out[0];
}

TEST(SvdLinSol, OverdeterminedFitAgainstNumpy) {
    TempDir dir;
    // A parabola in t from 0 to 1 with the basis 1, t, t squared. The sine term acts as noise that
    // repeats exactly, so the 20 equations for 3 unknowns have no exact solution and the
    // least-squares choice matters.
    const auto r = runScript(dir, R"tcl(
set x {}
set y {}
for {set i 0} {$i < 20} {incr i} {
    set t [expr {$i / 19.0}]
    lappend x 1 $t [expr {$t * $t}]
    lappend y [expr {0.3 - 1.2 * $t + 2.5 * $t * $t + 0.05 * sin(7 * $i)}]
}
puts $x
puts $y
puts [svdLinSol -x $x -y $y]
)tcl");
    EXPECT_RAN(r);
    vltest::writeText(dir.file("out.txt"), r.out);
    // Reads the inputs from the script's own output, so numpy solves the same printed numbers.
    // Each row of the reshaped array is one point with its three basis values.
    const auto py = runPython(dir, R"py(
import numpy as np
x, y, got = [np.array(l.split(), float) for l in open('out.txt')]
want = np.linalg.lstsq(x.reshape(20, 3), y, rcond=None)[0]
print(np.allclose(got, want, atol=1e-4), got, want)
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    // Just the verdict is compared; the arrays printed after it help when the test fails.
    EXPECT_EQ(py.out.substr(0, 4), "True") << py.out;
}

TEST(SvdLinSol, NothingToDoAndRefusals) {
    TempDir dir;
    // An empty y list, a missing partner or a zero point count means nothing to solve: the result
    // is empty and no error is raised. With sizes given, a missing, unreadable or null pointer is
    // an error, as are 5 basis values that cannot be shared out over 2 points.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set p [vec {1 2}]
puts "<[svdLinSol -x {1 2} -y {}]> <[svdLinSol -xPtr $p]> <[svdLinSol -x {1 2}]> <[svdLinSol -xPtr $p -yPtr $p -n 0 -m 1]>"
foreach command {
    {svdLinSol -x {1 2 3 4 5} -y {1 2}} {svdLinSol -yPtr $p -n 2 -m 1} {svdLinSol -xPtr bad -yPtr $p -n 2 -m 1}
    {svdLinSol -xPtr $p -yPtr flt004_0 -n 2 -m 1}
} {
    puts "[catch $command] [lindex $command 0]"
}
puts "<[svdLinSol]> <[svdLinSol -help]>"
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {"<> <> <> <>", "1 svdLinSol", "1 svdLinSol",
                                               "1 svdLinSol", "1 svdLinSol", "<> <>"};
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_TRUE(contains(r.err, "SVDLinSol Error: X/Y count mismatch.")) << r.err;
    EXPECT_TRUE(contains(r.err, "SVDLinSol Error: Missing or Null -xPtr/-yPtr value.")) << r.err;
    EXPECT_TRUE(contains(r.err,
                         "Linear Decomposition by SVD.\nInput Via Lists:\n -x    xList   List of N*M basis "
                         "values.\n"))
        << r.err;
}

// Two basis vectors of 8 points; three data vectors stored every other
// element; coefficients of basis c for vector v at c V + v.
TEST(VLinSol, SeriesCoefficientsAndErrorsAgainstNumpy) {
    TempDir dir;
    // The basis vectors lie one after the other here, not interleaved by point as in the lists of
    // svdLinSol. Element i of data vector v is at 16 v + 2 i, so the last one read is 2 x 16 + 14
    // = 46 of 48. The final call leaves out -cCount and both jumps, and is expected to use one
    // basis and vectors packed 8 apart.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set e 8
set x [sysMalloc 16 float]
set y [sysMalloc 48 float]
for {set i 0} {$i < $e} {incr i} {
    setPtrVal $x $i 1
    setPtrVal $x [expr {$e + $i}] [expr {cos(0.7 * $i)}]
}
for {set k 0} {$k < 48} {incr k} { setPtrVal $y $k [expr {($k % 5) - 0.3 * $k + sin($k)}] }
save x.bin $x 16
save y.bin $y 48
foreach {name sigma} {s1 1 s2 2 s0 0} {
    set a [zeros 6]
    set err [zeros 6]
    vLinSol -xPtr $x -yPtr $y -aPtr $a -ePtr $err -eCount $e -cCount 2 -vCount 3 -eJump 2 -vJump 16 -sigma $sigma
    save a$name.bin $a 6
    save e$name.bin $err 6
}
set a [zeros 2]
set err [zeros 2]
vLinSol -xPtr $x -yPtr $y -aPtr $a -ePtr $err -eCount $e -vCount 2 -sigma 0.5
save a1.bin $a 2
save e1.bin $err 2
)tcl");
    EXPECT_RAN(r);
    // The transpose gives one row for each point, as lstsq wants. The error depends on the basis
    // and sigma but not on the data, so each basis has one value, repeated for its three vectors.
    // A sigma of 0 is expected to give the errors of sigma 1. With a basis of eight ones the
    // formula shrinks to 0.5 / sqrt(8), about 0.177.
    const auto py = runPython(dir, R"py(
import numpy as np
f = lambda n: np.fromfile(n, '<f4').astype(np.float64)
x = f('x.bin').reshape(2, 8).T
y = f('y.bin')
inv = np.linalg.inv(x.T @ x)
coef = np.array([np.linalg.lstsq(x, y[v * 16:v * 16 + 16:2], rcond=None)[0] for v in range(3)]).T.ravel()
err = np.repeat(np.sqrt(np.diag(inv)), 3)
checks = [np.allclose(f('as1.bin'), coef, atol=1e-4), np.allclose(f('es1.bin'), err, rtol=1e-4),
          np.allclose(f('as2.bin'), coef, atol=1e-4), np.allclose(f('es2.bin'), 2 * err, rtol=1e-4),
          np.allclose(f('es0.bin'), err, rtol=1e-4)]
b = x[:, :1]
one = [np.linalg.lstsq(b, y[v * 8:v * 8 + 8], rcond=None)[0][0] for v in range(2)]
checks += [np.allclose(f('a1.bin'), one, atol=1e-5), np.allclose(f('e1.bin'), 0.5 / np.sqrt(8), rtol=1e-5)]
print(' '.join(str(c) for c in checks))
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "True True True True True True True\n");
}

TEST(VLinSol, RefusalsAndUsage) {
    TempDir dir;
    // The first call lacks -ePtr. The second has its four pointers but no -eCount, and so gets as
    // far as the check on the counts; leaving out -cCount alone is accepted, as the single-basis
    // run above shows.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set p [vec {1 2 3}]
puts "[catch {vLinSol -xPtr $p -yPtr $p -aPtr $p}] [catch {vLinSol -xPtr $p -yPtr $p -aPtr $p -ePtr $p}]"
puts "<[vLinSol -help]>"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"1 1", "<>"}));
    EXPECT_TRUE(contains(r.err, " vLinSol Error extracting pointers.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vLinSol Error: -eCount and -cCount must be at least 1.")) << r.err;
    EXPECT_TRUE(contains(r.err, "Linear Decomposition by SVD for Multiple Vectors.\n")) << r.err;
    EXPECT_TRUE(contains(r.err, " -aPtr      Output: Coefficient Vectors. \n")) << r.err;
    EXPECT_TRUE(contains(r.err, " -cCount    Basis Count in Y matrix.\n")) << r.err;
}

}  // namespace
