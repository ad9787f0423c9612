// Statistics report, outer products, casts, strided moves, transposes and
// the coordinate distance comparison, checked against numpy on buffers the
// scripts fill, with the refusals and usage texts.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// The report's statistics lines as label -> value.
std::map<std::string, double> reportValues(const std::string &out) {
    // A word such as "Min:" opens an entry, and the number after it is stored without the colon. A
    // lone ":" is skipped, and a repeated label keeps its last value. A label followed by text
    // that is not a number leaves the stream failed, so the loop ends there with the entries read
    // so far.
    std::map<std::string, double> values;
    std::istringstream in(out);
    for (std::string word; in >> word;) {
        if (word.size() > 1 && word.back() == ':') {
            double v = 0;
            if (in >> v) values[word.substr(0, word.size() - 1)] = v;
        }
    }
    return values;
}

TEST(VecStat, ShowStatReportsTheVector) {
    TempDir dir;
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set p [vec {3 -1 4 1 -5 9 2 6 5 3}]
puts "<[vShowStat $p 10 Sample]>"
)tcl");
    EXPECT_RAN(r);
    EXPECT_TRUE(contains(r.out, "Sample")) << r.out;
    EXPECT_TRUE(contains(r.out, "10 Total Points;")) << r.out;
    // The script prints the command's result between angle brackets, so "<>" shows that the report
    // is printed and not handed back as the Tcl result.
    EXPECT_TRUE(contains(r.out, "<>")) << r.out;
    // Lookups go through at(), so a label the report lacks throws and fails the test instead of
    // comparing against a default zero.
    const auto v = reportValues(r.out);
    // Mean 2.7, sample deviation over 9.
    EXPECT_DOUBLE_EQ(v.at("Min"), -5);
    // The extremes are small whole numbers that survive printing, so they are compared exactly;
    // the derived values below allow for rounding in the text.
    EXPECT_DOUBLE_EQ(v.at("Max"), 9);
    EXPECT_NEAR(v.at("Sum"), 27, 1e-4);
    EXPECT_NEAR(v.at("Avg"), 2.7, 1e-4);
    // The squares add up to 207; less 27 * 2.7 = 72.9 that leaves 134.1, and sqrt(134.1 / 9) =
    // 3.8601. Dividing by 10 would give about 3.662 and fail.
    EXPECT_NEAR(v.at("SDev"), 3.8601, 1e-3);
}

TEST(VecStat, ProductsCastsMovesAndTransposesAgainstNumpy) {
    TempDir dir;
    // The second vvProd runs on the same $d without clearing it, because the product is added to
    // the destination: prod2.bin must hold twice prod1.bin. The first cast names no types and
    // relies on the int from float default.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set x [vec {1 2}]
set y [vec {3 4 5}]
set d [zeros 6]
vvProd $d $x $y 2 3
save prod1.bin $d 6
vvProd $d $x $y 2 3
save prod2.bin $d 6
set f [vec {2.7 -2.7 1e3 0.49}]
set i [zeros 4 int]
puts "cast [vvCast $i $f 4]"
save cast.bin $i 4 int
set s [zeros 4 short]
puts "cast2 [vvCast $s $f 4 short float]"
save cast2.bin $s 4 short
set m [sysMalloc 24 float]
for {set k 0} {$k < 24} {incr k} { setPtrVal $m $k $k }
set t [zeros 24]
vvTranspose $t $m 3 2
save t2.bin $t 6
vvTranspose $t $m 4 3 2
save t3.bin $t 24
set v [zeros 12]
puts "move [vvMove2 $v 2 6 $m 1 4 3 2]"
save move.bin $v 12
)tcl");
    EXPECT_RAN(r);
    // Each command's own result is checked here, 0 for success; the buffers they filled are
    // compared in the Python step.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"cast 0", "cast2 0", "move 0"}));
    // X runs fastest in the product: 3 6 4 8 5 10. Casts cut toward zero, so -2.7 becomes -2. The
    // move takes source elements 0 1 2 and 4 5 6 to destination elements 0 2 4 and 6 8 10, leaving
    // the odd ones zero. The 3 by 2 transpose turns 0 1 2 3 4 5 into 0 3 1 4 2 5.
    const auto py = runPython(dir, R"py(
import numpy as np
f = lambda n, t='<f4': np.fromfile(n, dtype=t)
x, y = np.array([1, 2.]), np.array([3, 4, 5.])
prod = np.outer(y, x).ravel()
m = np.arange(24, dtype=np.float32)
move = np.zeros(12, np.float32)
for v in range(2):
    for p in range(3):
        move[v * 6 + p * 2] = m[v * 4 + p]
checks = [
    np.array_equal(f('prod1.bin'), prod),
    np.array_equal(f('prod2.bin'), 2 * prod),
    np.array_equal(f('cast.bin', '<i4'), [2, -2, 1000, 0]),
    np.array_equal(f('cast2.bin', '<i2'), [2, -2, 1000, 0]),
    np.array_equal(f('t2.bin'), m[:6].reshape(2, 3).T.ravel()),
    np.array_equal(f('t3.bin'), m.reshape(2, 3, 4).transpose(2, 1, 0).ravel()),
    np.array_equal(f('move.bin'), move),
]
print(' '.join('OK' if c else 'FAIL' for c in checks))
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    // The words follow the order of the checks list, so the position of a FAIL names the operation
    // that differs.
    EXPECT_EQ(py.out, "OK OK OK OK OK OK OK\n");
}

// Distances of A's rows to the centroid of A and to that of A and B.
TEST(VecStat, CoordinateDistancesAgainstNumpy) {
    TempDir dir;
    // Rows are stored one after another, nV values each. A's centroid is (1.6, 1.8), and that of
    // all eight rows is (2.375, 2.5). Weights scale the differences before squaring, so the first
    // aa value is sqrt(1.6^2 + (0.5 * 1.8)^2), about 1.836.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set a [vec {0 0 1 0 2 1 0 3 5 5}]
set b [vec {4 4 9 1 -2 6}]
set w [vec {1 0.5}]
set aa [zeros 5]
set ab [zeros 5]
puts [vvCoordDist -a $a -b $b -w $w -nA 5 -nB 3 -nV 2 -aa $aa -ab $ab]
save aa.bin $aa 5
save ab.bin $ab 5
puts [vvCoordDist -a $a -b $a -nA 5 -nB 5 -nV 2]
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 2u) << r.err;
    // With B equal to A the joint centroid is A's own, so both distance lists agree: no deviation
    // and full correlation. This call also shows that -w, -aa and -ab may be left out.
    EXPECT_EQ(out[1], "RMS 0.000000e+00 PearsonR 1.000000e+00");
    vltest::writeText(dir.file("result.txt"), out[0]);
    const auto py = runPython(dir, R"py(
import numpy as np
a = np.array([0, 0, 1, 0, 2, 1, 0, 3, 5, 5.]).reshape(5, 2)
b = np.array([4, 4, 9, 1, -2, 6.]).reshape(3, 2)
w = np.array([1, 0.5])
aa = np.sqrt((((a.mean(0) - a) * w)**2).sum(1))
ab = np.sqrt((((np.vstack([a, b]).mean(0) - a) * w)**2).sum(1))
rms = np.sqrt(np.mean((aa - ab)**2))
r = np.corrcoef(aa, ab)[0, 1]
got = open('result.txt').read().split()
ok = (np.allclose(np.fromfile('aa.bin', '<f4'), aa, rtol=1e-5) and np.allclose(np.fromfile('ab.bin', '<f4'), ab, rtol=1e-5)
      and got[0] == 'RMS' and got[2] == 'PearsonR' and abs(float(got[1]) - rms) < 1e-5 * rms
      and abs(float(got[3]) - r) < 1e-5)
print('OK' if ok else 'FAIL %r %r %r' % (got, rms, r))
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "OK\n") << out[0];
}

TEST(VecStat, RefusalsAndUsage) {
    TempDir dir;
    // The braces keep each command unevaluated until catch runs it, so $f and $d are substituted
    // there and one refusal does not stop the loop. The usage calls at the end are not caught:
    // they must succeed with an empty result, or the script would end with an error.
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set f [vec {1 2 3}]
set d [zeros 3 double]
foreach command {
    {vShowStat bad 3} {vvProd $f $f bad 1 1} {vvProd $f $f $f $f 1 1 1} {vvProd $f $f $f bad 1 1 1}
    {vvCast $f $f 3 float quad} {vvCast bad $f 3} {vvMove2 $d 1 1 $f 1 1 1 1} {vvMove2 $f 1 1 bad 1 1 1 1}
    {vvTranspose $f $f 1 3} {vvTranspose $f $d 1 1 1 1} {vvCoordDist -a $f -nA 1 -nB 1 -nV 1}
    {vvCoordDist -a $f -b $f -nA 1 -nB 1 -nV 1 -aa bad}
} {
    puts "[catch $command] [lindex $command 0]"
}
puts "<[vShowStat $f]> <[vvProd -help]> <[vvCast $f $f]> <[vvMove2 1 2 3]> <[vvTranspose $f $f 1]> <[vvCoordDist]>"
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 13u) << r.out << r.err;
    // catch gives 1 for a Tcl error, so each of the twelve lines starts with "1 " before the
    // command name.
    for (size_t i = 0; i < 12; i++) EXPECT_EQ(out[i].substr(0, 2), "1 ") << out[i];
    EXPECT_EQ(out[12], "<> <> <> <> <> <>");
    // The messages are looked for anywhere in the error output, so neither their order nor which
    // command wrote them is checked. A new refusal needs its own entry here as well as a new line
    // count above.
    for (const char *message :
         {"vShowStat Error: bad dest value.", "vvProd Error: bad srcY value.", "vvProd Error: bad argument count.",
          "Pointer Error: bad type quad.", "vvCast Error: bad dest value.", "vvMove2 Error: src/dest type mismatch.",
          "vvMove2 Error: bad src value.", "vvTranspose Error: dest and src must be different buffers.",
          "vvTranspose Error: unsupported dimension count.", " vvCoordDist Error extracting pointers and sizes.",
          "Show Statistics for Data in a Vector:\n vShowStat srcPtr length [title]\n",
          "3D Product:\n vvProd destPtr srcPtrX srcPtrY srcPtrZ lengthX lengthY lengthZ\n",
          "vvCast destPtr srcPtr length [destType srcType]\n",
          "vvMove2 \\\n  destPtr pJumpDest vJumpDest \\\n  srcPtr  pJumpSrc  vJumpSrc  \\\n  pntCount vecCount\n",
          " vvTranspose destPtrZYX srcPtrXYZ xSize ySize zSize\n",
          " -ab abPtr  Optional Output Vector of A to AB Distances, Length nA.\n\n"})
        EXPECT_TRUE(contains(r.err, message)) << message << "\n" << r.err;
}

}  // namespace
