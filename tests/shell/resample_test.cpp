// Resampling and conversion commands against closed forms: linear shifts
// with circular wrap (floor for positions left of the first point), re-
// gridding against numpy.interp, Fourier resizing and shifting against the
// direct transform of the causal signal behind the spectrum, absorbance,
// Gaussian densities and byte order.
#include <gtest/gtest.h>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// Runs the script, then the numpy checks, each of which prints one line
// beginning with OK.
void expectChecks(const std::string &script, const std::string &checks, size_t count) {
    TempDir dir;
    // kBufferProcs goes in front so that the script can call vec, save, load and zeros. The script
    // and the Python program run one after the other in the same directory, so files saved by the
    // first are opened by bare name in the second.
    const auto r = runScript(dir, std::string(kBufferProcs) + script);
    // A failed ASSERT leaves this helper but not the test that called it, so callers make the call
    // their last statement.
    ASSERT_EQ(r.status, 0) << r.err;
    // f reads a saved buffer as little-endian 32-bit floats unless told otherwise. check puts the
    // name before the verdict, which is why the loop below looks for OK with a space in front.
    const auto py = runPython(dir,
                              "import numpy as np\n"
                              "f = lambda n, t='<f4': np.fromfile(n, dtype=t)\n"
                              "def check(name, ok, detail=''):\n"
                              "    print(name, 'OK' if ok else 'FAIL %s' % (detail,))\n" +
                                  checks);
    ASSERT_EQ(py.status, 0) << py.err;
    const auto report = lines(py.out);
    // The count catches a report with too few or too many lines, which looking at the verdicts
    // alone would let through.
    ASSERT_EQ(report.size(), count) << py.out;
    for (const auto &line : report) EXPECT_TRUE(contains(line, " OK")) << line;
}

// The seven lines are five 1D shifts, a comparison of the whole-point shift with np.roll, and the
// 2D case. A positive shift moves data to the right: with 0.5, point 0 reads position -0.5, whose
// floor is -1 and fraction 0.5, so it gets 0.5 * -6 + 0.5 * 1 = -2.5. Truncating to 0 instead
// would give 1.5 * 1 - 0.5 * 2 = 0.5. The 2D matrix has 3 rows of 4; shifting rows first and
// columns second is as good as the reverse, because the two linear steps are independent.
TEST(Resample, LinearShiftsWrapRoundTheVector) {
    expectChecks(R"tcl(
foreach {name shift} {r1 1 l2 -2 half 0.5 quarter -0.25 big 1.75} {
    set p [vec {1 2 3 4 10 -6}]
    puts "[vInterpShift $p 6 $shift]"
    save $name.bin $p 6
}
set m [sysMalloc 12 float]
for {set k 0} {$k < 12} {incr k} { setPtrVal $m $k [expr {$k * $k % 7}] }
save m.bin $m 12
vInterpShift $m 4 3 0.5 -1.25
save m2.bin $m 12
)tcl",
                 R"py(
v = np.array([1, 2, 3, 4, 10, -6.])
def shifted(v, s):
    # Point i reads the data at i - s: floor and fraction, wrapping round.
    pos = np.arange(len(v)) - s
    b = np.floor(pos).astype(int)
    frac = pos - b
    return (1 - frac) * v[b % len(v)] + frac * v[(b + 1) % len(v)]
for name, s in [('r1', 1), ('l2', -2), ('half', 0.5), ('quarter', -0.25), ('big', 1.75)]:
    check(name, np.allclose(f(name + '.bin'), shifted(v, s), atol=1e-6), f(name + '.bin'))
check('r1 rolls', np.array_equal(f('r1.bin'), np.roll(v, 1)))
m = f('m.bin').astype(np.float64).reshape(3, 4)
rows = np.array([shifted(r, 0.5) for r in m])
want = np.array([shifted(c, -1.25) for c in rows.T]).T
check('2d', np.allclose(f('m2.bin').reshape(3, 4), want, atol=1e-5), f('m2.bin'))
)py",
                 7);
}

// Five elements two apart make one vector and the next starts 10 further on: 0, 2, 4, 6, 8 and 10,
// 12, 14, 16, 18. The expected array begins as a copy of the input, so a stray write to an odd
// element fails too. Destinations -1 and 9 lie outside the source range 0 to 7 and take the end
// values, as np.interp does, while 6 lies between 4 and 7 and gets a third of the fourth value
// plus two thirds of the fifth. Regridding onto the same positions must return the input exactly.
TEST(Resample, RegriddingHoldsTheEndValues) {
    expectChecks(R"tcl(
set xs [vec {0 1 2.5 4 7}]
set xd [vec {-1 0.5 2.5 6 9}]
set y [sysMalloc 20 float]
for {set k 0} {$k < 20} {incr k} { setPtrVal $y $k [expr {sin($k) * 3}] }
save y.bin $y 20
vInterp -xSrc $xs -xDest $xd -yPtr $y -eCount 5 -eJump 2 -vCount 2 -vJump 10
save yi.bin $y 20
set z [load y.bin 20]
vInterp -xSrc $xs -xDest $xs -yPtr $z -eCount 5
save same.bin $z 20
vInterp -xSrc $xs -xDest bad -yPtr $z -eCount 5
)tcl",
                 R"py(
xs, xd = [0, 1, 2.5, 4, 7], [-1, 0.5, 2.5, 6, 9]
y = f('y.bin')
want = y.copy()
for v in range(2):
    idx = v * 10 + 2 * np.arange(5)
    want[idx] = np.interp(xd, xs, y[idx])
check('series', np.allclose(f('yi.bin'), want, atol=1e-6), f('yi.bin'))
check('identity', np.array_equal(f('same.bin'), y))
)py",
                 2);
}

// The spectrum is the transform of a causal signal s(t) (real at t = 0,
// zero from n/2 on): the Fourier resize and shift evaluate the same sum at
// other frequencies. The first and last output points keep the input's.
const char *const kCausalSpectrum = R"py(
def signal(n):
    t = np.arange(n)
    s = np.where(t < n // 2, np.exp(-t / 5.0) * (np.exp(2j * np.pi * 9.3 * t / n) + 0.6 * np.exp(-2j * np.pi * 14.7 * t / n)), 0)
    return s
def spectrum(s, n, freqs):
    t = np.arange(len(s))
    return np.array([np.sum(s * np.exp(2j * np.pi * k * t / n)) for k in freqs]).real
def edges(out, inp):
    out = out.copy()
    out[0], out[-1] = inp[0], inp[-1]
    return out
)py";

// Python writes the input, the shell transforms it, and a second Python run evaluates the sum
// directly. Doubling 64 points to 128 halves the frequency step: output 66 is frequency 2 of 128,
// the same as frequency 1 of 64, which is input 33. A left shift of 2.5 evaluates point i at i -
// 32 + 2.5, and a right shift of -2.5 must agree with it, so both are compared with one array.
TEST(Resample, FourierResizeAndShiftAgainstTheDirectSum) {
    TempDir dir;
    const auto made = runPython(dir, std::string("import numpy as np\n") + kCausalSpectrum + R"py(
n = 64
s = signal(n)
spectrum(s, n, np.arange(n) - n // 2).astype('<f4').tofile('x.bin')
s2 = signal(32)
np.outer(spectrum(s2, 32, np.arange(32) - 16), spectrum(s, n, np.arange(n) - n // 2)).astype('<f4').tofile('xy.bin')
)py");
    ASSERT_EQ(made.status, 0) << made.err;
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set x [load x.bin 64]
set big [vResize -src $x -xSize 64 -xZF 128]
save big.bin $big 128
set left [vFShift -src $x -xSize 64 -xLS 2.5]
save left.bin $left 64
set right [vFShift -src $x -xSize 64 -xRS -2.5 -free]
save right.bin $right 64
set dest [zeros 64]
puts [expr {[vFShift -src $x -dest $dest -xSize 64 -xLS 2.5] eq $dest}]
save dest.bin $dest 64
set xy [load xy.bin [expr {64 * 32}]]
set xy2 [vResize -src $xy -xSize 64 -ySize 32 -xZF 128 -yZF 64]
save xy2.bin $xy2 [expr {128 * 64}]
sysFree $big
sysFree $xy2
puts [catch {sysFree $big}]
)tcl");
    ASSERT_EQ(r.status, 0) << r.err;
    // The first 1 says that the command returned the -dest pointer itself, the second that freeing
    // big again raises an error.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"1", "1"}));
    // The tolerance is a ten-thousandth of the spectrum's peak, and the 2D case scales it by the
    // peak of y as well. The transform is separable, so the 2D answer is the outer product of two
    // 1D answers, each with its own end points kept; x runs fastest, hence 64 rows of 128.
    const auto py = runPython(
        dir, std::string("import numpy as np\nf = lambda n: np.fromfile(n, dtype='<f4')\n") + kCausalSpectrum + R"py(
n = 64
s, s2 = signal(n), signal(32)
x = spectrum(s, n, np.arange(n) - n // 2)
y = spectrum(s2, 32, np.arange(32) - 16)
tol = 1e-4 * np.max(np.abs(x))
big = edges(spectrum(s, 2 * n, np.arange(2 * n) - n), x)
left = edges(spectrum(s, n, np.arange(n) - n // 2 + 2.5), x)
print('big', np.max(np.abs(f('big.bin') - big)) < tol)
print('left', np.max(np.abs(f('left.bin') - left)) < tol)
print('right', np.max(np.abs(f('right.bin') - left)) < tol)
print('dest', np.array_equal(f('dest.bin'), f('left.bin')))
xb = edges(spectrum(s, 2 * n, np.arange(2 * n) - n), x)
yb = edges(spectrum(s2, 64, np.arange(64) - 32), y)
print('2d', np.max(np.abs(f('xy2.bin').reshape(64, 128) - np.outer(yb, xb))) < tol * np.max(np.abs(y)))
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(lines(py.out), (std::vector<std::string>{"big True", "left True", "right True", "dest True", "2d True"}));
}

TEST(Resample, AbsorbanceAgainstTheBackground) {
    expectChecks(R"tcl(
set n 12
set bg [sysMalloc $n float]
set spec [sysMalloc [expr {2 * $n}] float]
for {set k 0} {$k < $n} {incr k} {
    setPtrVal $bg $k [expr {30 + 5 * cos($k)}]
    setPtrVal $spec $k [expr {(30 + 5 * cos($k)) * 2.5 * (1 + 0.1 * sin(3 * $k))}]
    setPtrVal $spec [expr {$n + $k}] [expr {(30 + 5 * cos($k)) * 0.5}]
}
setPtrVal $bg 4 15
save bg.bin $bg $n
save spec.bin $spec [expr {2 * $n}]
vAbsCor -bgPtr $bg -specPtr $spec -eCount $n -vCount 2
save default.bin $spec [expr {2 * $n}]
set spec [load spec.bin [expr {2 * $n}]]
vAbsCor -bgPtr $bg -specPtr $spec -eCount $n -c 2 -thresh 0
save c2.bin $spec $n
set spec [load spec.bin [expr {2 * $n}]]
vAbsCor -bgPtr $bg -specPtr $spec -eCount $n -auto -x1 10 -xn 3 -thresh 0
save auto.bin $spec $n
set spec [load spec.bin [expr {2 * $n}]]
vAbsCor -bgPtr $bg -specPtr $spec -eCount $n -auto -noauto -c 2 -thresh 0
save noauto.bin $spec $n
)tcl",
                 R"py(
n = 12
bg = f('bg.bin').astype(np.float64)
spec = f('spec.bin').astype(np.float64).reshape(2, n)
def absorb(s, c, thresh):
    out = -np.log10(np.abs(s / (c * bg)))
    return np.where((bg < thresh) & (s > c * bg), 0, out)
d = f('default.bin').reshape(2, n)
check('default c is 1', np.allclose(d, [absorb(spec[0], 1, 20), absorb(spec[1], 1, 20)], atol=1e-5), d)
check('threshold rule', d[0, 4] == 0 and d[1, 4] != 0)
check('c 2', np.allclose(f('c2.bin')[:n], absorb(spec[0], 2, 0), atol=1e-5))
r = slice(2, 10)
c = np.sum(spec[0, r]**2) / np.sum(spec[0, r] * bg[r])
check('auto over the region', np.allclose(f('auto.bin')[:n], absorb(spec[0], c, 0), atol=1e-5), (c, f('auto.bin')))
check('noauto', np.array_equal(f('noauto.bin'), f('c2.bin')))
)py",
                 5);
}

TEST(Resample, DensitiesCoordinatesAndByteOrder) {
    TempDir dir;
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
puts [vPDFCoords 0 1 5]
puts [vPDFCoords 2 -2 3]
puts <[vPDFCoords 0 1 0]>
puts [vPDFCoords 3 9 1]
puts [vPDF {-1 0 1} {0} 1]
puts [vPDF {-3 -1 0 2 30} {0 1.5} 0]
puts "[catch {vPDF {1 2} 1}] <[vPDF {} {1} 1]>"
set p [vec {1 2}]
puts [vByteSwap $p 2]
puts [getBinary $p 2]
vByteSwap $p 2 short
puts [getBinary $p 2]
puts "[catch {vByteSwap $p 2 quad}] [catch {vByteSwap bad 2}]"
puts "<[vByteSwap $p]> <[vPDF -help]>"
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 12u) << r.out << r.err;
    // Coordinates run evenly from the first argument to the second, ends included, upwards or
    // downwards. A count of 0 gives an empty list and a count of 1 just the first argument.
    EXPECT_EQ(out[0], "0.00000000000 0.25000000000 0.50000000000 0.75000000000 1.00000000000");
    EXPECT_EQ(out[1], "2.00000000000 0.00000000000 -2.00000000000");
    EXPECT_EQ(out[2], "<>");
    EXPECT_EQ(out[3], "3.00000000000");
    EXPECT_EQ(out[7], "0");
    // The swap turns the little-endian bytes of 1.0, 00 00 80 3F, into 3F 80 00 00.
    EXPECT_EQ(out[8],
              "3F800000"
              "40000000");
    // The length counts elements of the named type. Two shorts are 4 bytes, so only the first
    // float changes, pair by pair, and the second keeps its bytes.
    EXPECT_EQ(out[9],
              "803F0000"
              "40000000");
    EXPECT_EQ(out[10], "1 1");
    EXPECT_EQ(out[11], "<> <>");
    // Leaving out sigma is an error, but an empty x list gives an empty result.
    EXPECT_EQ(out[6], "1 <>");
    EXPECT_TRUE(contains(r.err, "Pointer Error: bad type quad.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vByteSwap Error: bad vec value.")) << r.err;
    EXPECT_TRUE(contains(r.err, "vByteSwap vecPtr length [type]\nvPDF xList pList sigma\n")) << r.err;

    vltest::writeText(dir.file("pdf.txt"), out[4] + "\n" + out[5] + "\n");
    // The densities are scaled to add up to 1. The exponent is held at -14: for x = 30 and the
    // peak at 1.5 it would be about -406, which a 32-bit float would round to zero, so the last
    // value must stay positive. The second list was made with sigma 0 and is compared with sigma
    // 1.
    const auto py = runPython(dir, R"py(
import numpy as np
got = [np.array(l.split(), float) for l in open('pdf.txt')]
def pdf(x, peaks, sigma):
    x = np.array(x, np.float32)
    d = sum(np.exp(np.maximum(-0.5 * ((x - p) / np.float32(sigma))**2, -14)) for p in peaks)
    return d / d.sum()
print(np.allclose(got[0], pdf([-1, 0, 1], [0], 1), atol=1e-7), abs(got[0].sum() - 1) < 1e-6, got[0][1] > got[0][0])
print(np.allclose(got[1], pdf([-3, -1, 0, 2, 30], [0, 1.5], 1), atol=1e-7), got[1][4] > 0)
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "True True True\nTrue True\n");
}

// The braces keep $p unexpanded until catch evaluates each command.
TEST(Resample, RefusalsAndUsage) {
    TempDir dir;
    const auto r = runScript(dir, std::string(kBufferProcs) + R"tcl(
set p [vec {1 2 3 4}]
foreach command {
    {vInterpShift bad 4 1} {vInterpShift flt004_0 4 1} {vInterpShift $p 4 nan}
    {vResize -src $p -xSize 0 -xZF 0} {vResize -src $p -xSize 4 -ndim 4} {vResize -src $p -dest $p -xSize 4 -xLS 1}
} {
    puts "[catch $command] [lindex $command 0]"
}
puts "<[vResize -xSize 4]> <[vResize -src $p -ndim 0 -xSize 4]> <[vAbsCor -bgPtr $p]>"
puts "<[vInterpShift $p 4]> <[vInterp]> <[vResize -help]> <[vAbsCor]>"
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 8u) << r.out << r.err;
    for (size_t i = 0; i < 6; i++) EXPECT_EQ(out[i].substr(0, 2), "1 ") << out[i];
    // Incomplete calls, a dimension count of 0 and requests for help return an empty string
    // instead of raising an error.
    EXPECT_EQ(out[6], "<> <> <>");
    EXPECT_EQ(out[7], "<> <> <> <>");
    for (const char *message :
         {"vInterpShift Error: bad matrix value.", "vInterpShift Error: the shift must be a finite number of points.",
          "vResize Error: Bad Total Size.", "vResize Error: Bad Dimension Count 4.",
          "vResize Error: -dest must not overlap",
          "Shift a Matrix Using Bi-Linear Interpolation:\n vInterpShift matrix1D xSize xRightShiftPts\n"
          " vInterpShift matrix2D xSize ySize xRightShiftPts yRightShiftPts\n",
          "XY Interpolation:\n", " -free            Free Existing Resize Buffers.\n",
          " -c cVal      [1.0]   BG Spectrum Scale Factor.\n"})
        EXPECT_TRUE(contains(r.err, message)) << message << "\n" << r.err;
}

}  // namespace
