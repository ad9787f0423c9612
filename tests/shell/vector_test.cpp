// The vector commands against numpy: every command of the vector tables and
// the transform commands on vectors the test writes, in the long form
// (into a separate destination) and, where it matters, the short form (in
// place), followed by the edge cases, the refusals and the usage texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// The same 37 is written out in the Tcl and Python heads and must change with them. It is odd and
// no multiple of four on purpose of the checks below: the complex product uses two halves of 18
// and the hypercomplex one four quarters of 9, so in both the last point, index 36, is left over.
constexpr int N = 37;

// Input vectors, written as a.bin, b.bin ...: a has exact zeros, b zeros
// elsewhere, c lies in [-1, 1], p is positive, q has no zeros; ia and ib
// are 32-bit integers, da and db doubles.
void writeInputs(const TempDir &dir) {
    std::vector<float> a(N), b(N), c(N), p(N), q(N);
    std::vector<int32_t> ia(N), ib(N);
    std::vector<double> da(N), db(N);
    for (int i = 0; i < N; i++) {
        // Rounding makes each value a multiple of 0.001 within +-3, which the choice of q below
        // relies on.
        a[i] = std::round(3000.0 * std::sin(1.7 * i + 0.3)) / 1000.0f;
        b[i] = static_cast<float>(2.0 * std::cos(0.9 * i) + 0.5);
        c[i] = static_cast<float>(std::sin(0.37 * i + 0.1));
        p[i] = std::fabs(a[i]) + 0.1f;
        ia[i] = i * 37 - 500;
        ib[i] = 3 * i - 20;
        da[i] = std::sin(0.3 * i) * 1e10;
        db[i] = 1.0 / (i + 1);
    }
    // The zeros are set after p was computed, so p keeps the magnitudes of the former values there
    // and stays at 0.1 or more. q is computed after them and therefore follows the zeros.
    a[5] = a[11] = 0.0f;
    b[7] = b[20] = 0.0f;
    // Since a holds multiples of 0.001, adding 0.0123 cannot reach zero: the nearest case is
    // -0.012, which gives 0.0003. Commands that look for the smallest magnitude thus get an answer
    // other than a trivial 0.
    for (int i = 0; i < N; i++) q[i] = a[i] + 0.0123f;
    // The largest int shows up a path through float, which would round it to 2147483648. ib[3] is
    // -11, so the sum checked by vvAddInt still fits.
    ia[3] = INT32_MAX;
    // The bytes are written as they lie in memory. The Python side reads them as little-endian, so
    // the test expects a little-endian machine.
    auto write = [&](const char *name, const void *data, size_t bytes) {
        const auto *p8 = static_cast<const uint8_t *>(data);
        vltest::writeBytes(dir.file(std::string(name) + ".bin"), std::vector<uint8_t>(p8, p8 + bytes));
    };
    write("a", a.data(), 4 * N);
    write("b", b.data(), 4 * N);
    write("c", c.data(), 4 * N);
    write("p", p.data(), 4 * N);
    write("q", q.data(), 4 * N);
    write("ia", ia.data(), 4 * N);
    write("ib", ib.data(), 4 * N);
    write("da", da.data(), 8 * N);
    write("db", db.data(), 8 * N);
}

// Buffers a b c p q (float), ia ib (int), da db (double) loaded afresh for
// each case, and zeroed results r (float), ir (int), dr (double).
const char *const kScriptHead = R"tcl(
set n 37
proc load {name type} {
    set p [sysMalloc 40 $type]
    set fd [sysOpen $name.bin r]
    sysReadNS $fd $p 37
    sysClose $fd
    return $p
}
proc save {name p type} {
    set fd [sysOpen $name w]
    sysWrite $fd $p 37
    sysClose $fd
}
proc zeros {type} {
    set p [sysMalloc 40 $type]
    setBinary $p 40 [string repeat 00 [expr {40 * [set ::sizeof($type)]}]]
    return $p
}
proc fresh {} {
    foreach v {a b c p q} { uplevel #0 [list set $v [load $v float]] }
    foreach v {ia ib} { uplevel #0 [list set $v [load $v int]] }
    foreach v {da db} { uplevel #0 [list set $v [load $v double]] }
    uplevel #0 {set r [zeros float]; set ir [zeros int]; set dr [zeros double]}
}
proc case {name command out} {
    fresh
    set result [uplevel #0 $command]
    set fd [open $name.res w]
    puts -nonewline $fd $result
    close $fd
    if {$out ne "res" && $out ne "text"} {
        set type [expr {[string index $out 0] eq "i" ? "int" : [string index $out 0] eq "d" ? "double" : "float"}]
        save $name.$out [set ::$out] $type
    }
}
)tcl";

// The inputs are read again from their files, so nothing the commands did to their buffers reaches
// the expected values. The float64 copies serve computed results and the 32-bit ones exact
// comparisons. In check, the tolerance is scaled by the largest expected magnitude, at least 1; a
// printed result is allowed 1e-6 even when the case says 0, because %e keeps seven digits. A
// buffer with tolerance 0 must match exactly. cmult and hmult leave points beyond the last full
// half or quarter at zero, as in the zeroed destination r.
const char *const kCheckHead = R"py(
import numpy as np
n = 37
f32 = np.float32
def load(name, dtype='<f4'):
    return np.fromfile(name + '.bin', dtype=dtype)[:n]
a, b, c, p, q = (load(v).astype(np.float64) for v in 'abcpq')
a32, b32, p32 = load('a'), load('b'), load('p')
ia, ib = load('ia', '<i4'), load('ib', '<i4')
da, db = load('da', '<f8'), load('db', '<f8')
zero = np.zeros(n)
def ramp(x, up):
    i = np.arange(n)
    theta = (i * 3.14159265 / (n - 1)).astype(np.float32).astype(np.float64)
    w = ((np.cos(theta) - 1) * -0.5 if up else (np.cos(theta) + 1) * 0.5).astype(np.float32)
    w = np.where(w < 1e-12, 0, np.minimum(w, 1))
    return x * w * w
def cmult(x, y):
    h = n // 2
    out = zero.copy()
    out[:h] = x[:h] * y[:h] - x[h:2*h] * y[h:2*h]
    out[h:2*h] = x[:h] * y[h:2*h] + y[:h] * x[h:2*h]
    return out
def hmult(x, y):
    k = n // 4
    A = [x[j*k:(j+1)*k] for j in range(4)]
    B = [y[j*k:(j+1)*k] for j in range(4)]
    out = zero.copy()
    out[0:k] = A[0]*B[2] + A[2]*B[0] - A[1]*B[3] - A[3]*B[1]
    out[k:2*k] = A[1]*B[2] + A[2]*B[1] - A[0]*B[3] - A[3]*B[0]
    out[2*k:3*k] = A[2]*B[2] + A[3]*B[3] - A[0]*B[0] - A[1]*B[1]
    out[3*k:4*k] = A[0]*B[1] + A[1]*B[0] + A[2]*B[3] + A[3]*B[2]
    return out
def check(name, out, expect, tol):
    if out == 'text':
        got = open(name + '.res').read()
        ok = got == expect
    elif out == 'res':
        # The result is printed with %e: seven significant digits.
        got = float(open(name + '.res').read())
        ok = abs(got - expect) <= max(tol, 1e-6) * max(1.0, abs(expect))
    else:
        dtype = '<i4' if out.startswith('i') else '<f8' if out.startswith('d') else '<f4'
        got = np.fromfile(name + '.' + out, dtype=dtype)
        expect = np.asarray(expect)
        scale = max(1.0, float(np.max(np.abs(expect))))
        ok = got.shape == expect.shape and (np.array_equal(got, expect) if tol == 0 else
                                            bool(np.all(np.abs(got - expect) <= tol * scale)))
    print(name, 'OK' if ok else 'FAIL got %r expected %r' % (got, expect))
)py";

// The strings are pasted unquoted into Tcl and Python source, so a command needs balanced braces
// and a name may hold no quote. The name is also the file name of the result. All Tcl cases run
// before any check, so a repeated name would overwrite the earlier result.
struct VecCase {
    const char *name;
    const char *command;  // Tcl words over the buffers
    // The first letter also picks the element type for saving: i means int, d means double and
    // anything else float. A new buffer name has to follow that rule.
    const char *out;      // "res" the result as a number, "text" as text, else the buffer saved
    const char *expect;   // numpy expression
    double tol;           // relative; 0 for an exact match
};

// Runs the cases in one brannel process and checks them in one Python run;
// every case must report OK.
void runCases(const std::vector<VecCase> &cases) {
    TempDir dir;
    writeInputs(dir);
    std::ostringstream script, check;
    script << kScriptHead;
    check << kCheckHead;
    for (const VecCase &c : cases) {
        // A case becomes a line such as: case vSum {vSum $a $n} res. The braces hold back $a until
        // the case procedure has loaded fresh buffers, so no case sees what an earlier one
        // changed.
        script << "case " << c.name << " {" << c.command << "} " << c.out << "\n";
        check << "check('" << c.name << "', '" << c.out << "', " << c.expect << ", " << c.tol << ")\n";
    }
    const auto r = runScript(dir, script.str());
    // A fatal assertion leaves only this helper, which is enough because the tests do nothing
    // after calling it.
    ASSERT_EQ(r.status, 0) << r.err;
    const auto py = runPython(dir, check.str());
    ASSERT_EQ(py.status, 0) << py.err;
    const auto report = lines(py.out);
    // A failing buffer case prints whole arrays, which numpy breaks over several lines. The count
    // then differs from the number of cases and this assertion, not the loop below, shows the
    // report.
    ASSERT_EQ(report.size(), cases.size()) << py.out;
    for (size_t i = 0; i < cases.size(); i++) EXPECT_EQ(report[i], std::string(cases[i].name) + " OK");
}

// The expressions fix conventions that are easy to mix up: vStdDev divides by n - 1 but vVariance
// by n. The median is the sorted element (37 + 1) / 2 - 1 = 18, and a second case saves the buffer
// to show that the source is not left sorted. The smallest magnitudes are taken from q because a
// contains exact zeros.
TEST(VectorNumpy, Reductions) {
    runCases({
        {"vSum", "vSum $a $n", "res", "np.sum(a)", 1e-5},
        {"vSumSq", "vSumSq $a $n", "res", "np.sum(a**2)", 1e-5},
        {"vSumAbs", "vSumAbs $a $n", "res", "np.sum(np.abs(a))", 1e-5},
        {"vAvg", "vAvg $a $n", "res", "np.mean(a)", 1e-5},
        {"vStdDev", "vStdDev $a $n", "res", "np.std(a, ddof=1)", 1e-5},
        {"vRMS", "vRMS $a $n", "res", "np.sqrt(np.mean(a**2))", 1e-5},
        {"vVariance", "vVariance $a $n", "res", "np.var(a)", 1e-5},
        {"vMedian", "vMedian $a $n", "res", "np.sort(a)[(n + 1) // 2 - 1]", 0},
        {"vMedianKeepsOrder", "vMedian $a $n", "a", "a32", 0},
        {"vMax", "vMax $a $n", "res", "np.max(a)", 0},
        {"vMin", "vMin $a $n", "res", "np.min(a)", 0},
        {"vRange", "vRange $a $n", "res", "np.ptp(a)", 1e-6},
        {"vMaxAbs", "vMaxAbs $a $n", "res", "np.max(np.abs(a))", 0},
        {"vMinAbs", "vMinAbs $q $n", "res", "np.min(np.abs(q))", 1e-6},
        {"vAMax", "vAMax $a $n", "res", "a[np.argmax(np.abs(a))]", 0},
        {"vAMin", "vAMin $q $n", "res", "q[np.argmin(np.abs(q))]", 1e-6},
        {"vSumPos", "vSumPos $a $n", "res", "np.sum(a[a > 0])", 1e-5},
        {"vSumNeg", "vSumNeg $a $n", "res", "np.sum(a[a < 0])", 1e-5},
        {"vvDot", "vvDot $a $b $n", "res", "np.dot(a, b)", 1e-5},
        {"vvDotMT", "vvDotMT $r $a $b $n 4", "res", "np.dot(a, b)", 1e-5},
        {"vvGetScale", "vvGetScale $a $b $n", "res", "np.dot(a, b) / np.dot(b, b)", 1e-5},
        {"vvPearsonR", "vvPearsonR $a $b $n", "res", "np.corrcoef(a, b)[0, 1]", 1e-4},
        {"vCount", "vCount $a 7", "res", "7", 0},
        {"vShow", "vShow $b 3", "text", "' '.join('%e' % x for x in b32[:3])", 0},
    });
}

// Most cases write to r and leave the source alone, while vRevInPlace and vRampDown use the short
// form. vLog works on the magnitude and gives 0 for a zero, so negative input is no error. The arc
// functions get c, which stays within [-1, 1], and vNegInt meets the largest int at index 3.
TEST(VectorNumpy, ElementWise) {
    runCases({
        {"vLog", "vLog $r $a $n", "r", "np.where(a == 0, 0, np.log(np.abs(np.where(a == 0, 1, a))))", 1e-6},
        {"vExp", "vExp $r $a $n", "r", "np.exp(a)", 1e-6},
        {"vCos", "vCos $r $a $n", "r", "np.cos(a)", 1e-6},
        {"vSin", "vSin $r $a $n", "r", "np.sin(a)", 1e-6},
        {"vACos", "vACos $r $c $n", "r", "np.arccos(c)", 1e-6},
        {"vASin", "vASin $r $c $n", "r", "np.arcsin(c)", 1e-6},
        {"vRev", "vRev $r $a $n", "r", "a32[::-1]", 0},
        {"vRevInPlace", "vRev $a $n", "a", "a32[::-1]", 0},
        {"vNeg", "vNeg $r $a $n", "r", "-a32", 0},
        {"vAbs", "vAbs $r $a $n", "r", "np.abs(a32)", 0},
        {"vClipPos", "vClipPos $r $a $n", "r", "np.where(a32 > 0, 0, a32)", 0},
        {"vClipNeg", "vClipNeg $r $a $n", "r", "np.where(a32 < 0, 0, a32)", 0},
        {"vSort", "vSort $r $a $n", "r", "np.sort(a32)", 0},
        {"vSortKeepsSource", "vSort $r $a $n", "a", "a32", 0},
        {"vRampUp", "vRampUp $r $a $n", "r", "ramp(a, True)", 1e-6},
        {"vRampDown", "vRampDown $a $n", "a", "ramp(a, False)", 1e-6},
        {"vNegInt", "vNegInt $ir $ia $n", "ir", "np.where(ia == 2**31 - 1, -(2**31 - 1), -ia.astype(np.int64))", 0},
        {"vNegDouble", "vNegDouble $dr $da $n", "dr", "-da", 0},
    });
}

// Not every long form writes to its first buffer: vsSet, and vsClipBelow as well, change the
// source, and a separate case shows that vsSet leaves r at zero. Division by 0 gives zeros
// throughout. vsClipAbove uses the magnitude of its limit, so -1.5 clips to +-1.5. vsMultInt
// truncates toward zero: -17 * 2.5 = -42.5 becomes -42.
TEST(VectorNumpy, VectorAndScalar) {
    runCases({
        {"vsAdd", "vsAdd $r $a 1.25 $n", "r", "a32 + f32(1.25)", 0},
        {"vsSub", "vsSub $r $a 1.25 $n", "r", "a32 - f32(1.25)", 0},
        {"vsMult", "vsMult $r $a -2.5 $n", "r", "a32 * f32(-2.5)", 0},
        {"vsDiv", "vsDiv $r $a 4 $n", "r", "a32 * f32(0.25)", 0},
        {"vsDivByZero", "vsDiv $a 0 $n", "a", "zero.astype(np.float32)", 0},
        {"vsPower", "vsPower $r $p 1.5 $n", "r", "p ** 1.5", 1e-6},
        {"vsSetSource", "vsSet $r $a 2.5 $n", "a", "np.full(n, 2.5)", 0},
        {"vsSetLeavesDest", "vsSet $r $a 2.5 $n", "r", "zero", 0},
        {"vsClipBelow", "vsClipBelow $r $a 1 $n", "a", "np.where(np.abs(a32) < 1, 0, a32)", 0},
        {"vsClipAbove", "vsClipAbove $a -1.5 $n", "a", "np.clip(a32, -1.5, 1.5)", 0},
        {"vsSelectMask", "vsSelectMask $a 0 $n", "a", "(a == 0).astype(np.float64)", 0},
        {"vsMultInt", "vsMultInt $ir $ib 2.5 $n", "ir", "np.trunc(ib * 2.5).astype(np.int32)", 0},
        {"vsMultDouble", "vsMultDouble $dr $da 1.5 $n", "dr", "da * 1.5", 0},
    });
}

// The in-place products show what happens to the left-over point 36: it keeps its old value,
// whereas in r it stays at the zero it started with. Division by the zeros of b at 7 and 20 gives
// 0. On equal magnitudes vvMinAbs and vvMaxAbs take the second source. The long form of vvMove
// does not write to its first buffer, so r must still be zero.
TEST(VectorNumpy, VectorAndVector) {
    runCases({
        {"vvAdd", "vvAdd $r $a $b $n", "r", "a32 + b32", 0},
        {"vvSub", "vvSub $r $a $b $n", "r", "a32 - b32", 0},
        {"vvMult", "vvMult $r $a $b $n", "r", "a32 * b32", 0},
        {"vvDiv", "vvDiv $r $a $b $n", "r", "np.where(b32 == 0, 0, a32 / np.where(b32 == 0, 1, b32))", 0},
        {"vvMin", "vvMin $r $a $b $n", "r", "np.minimum(a32, b32)", 0},
        {"vvMax", "vvMax $r $a $b $n", "r", "np.maximum(a32, b32)", 0},
        {"vvMinAbs", "vvMinAbs $r $a $b $n", "r", "np.where(np.abs(a32) < np.abs(b32), a32, b32)", 0},
        {"vvMaxAbs", "vvMaxAbs $r $a $b $n", "r", "np.where(np.abs(b32) < np.abs(a32), a32, b32)", 0},
        {"vvMask", "vvMask $r $a $b $n", "r", "np.where(b32 != 0, a32, 0)", 0},
        {"vvIMask", "vvIMask $r $a $b $n", "r", "np.where(b32 != 0, 0, a32)", 0},
        {"vvCMult", "vvCMult $r $a $b $n", "r", "cmult(a, b)", 1e-6},
        {"vvCMultInPlace", "vvCMult $a $b $n", "a", "np.append(cmult(a, b)[:-1], a[-1])", 1e-6},
        {"vvHMult", "vvHMult $r $a $b $n", "r", "hmult(a, b)", 1e-6},
        {"vvHMultIntoSource", "vvHMult $b $a $b $n", "b", "np.append(hmult(a, b)[:36], b[36])", 1e-6},
        {"vvMove", "vvMove $a $b $n", "a", "b32", 0},
        {"vvMoveLongLeavesDest", "vvMove $r $a $b $n", "r", "zero", 0},
        {"vvSwapFirst", "vvSwap $a $b $n", "a", "b32", 0},
        {"vvSwapSecond", "vvSwap $a $b $n", "b", "a32", 0},
        {"vvAddInt", "vvAddInt $ir $ia $ib $n", "ir", "(ia.astype(np.int64) + ib).astype(np.int32)", 0},
        {"vvAddDouble", "vvAddDouble $dr $da $db $n", "dr", "da + db", 0},
        {"vvAddMT", "vvAddMT $a $b $n 4", "a", "a32 + b32", 0},
        {"vvSubMT", "vvSubMT $r $a $b $n 4", "r", "a32 - b32", 0},
        {"vvCMultMT", "vvCMultMT $r $a $b $n 2", "r", "cmult(a, b)", 1e-6},
    });
}

// vsIntegLoc adds up in 32-bit floats, so the expected sum does too; otherwise rounding could move
// the index. It returns -1 when the sum never gets there. A negative limit turns vsFix round, so
// that -1 clears the values outside [-1, 1]. A positive vCShift moves points to the left, and a
// shift of 0 does nothing at all, not even the copy to r.
TEST(VectorNumpy, IndicesCountsAndShifts) {
    runCases({
        {"vMaxLoc", "vMaxLoc $a $n", "res", "np.argmax(a)", 0},
        {"vMinLoc", "vMinLoc $r $a $n", "res", "np.argmin(a)", 0},
        {"vsIntegLoc", "vsIntegLoc $p 5 $n", "res", "np.argmax(np.cumsum(p32, dtype=np.float32) >= 5)", 0},
        {"vsIntegLocNever", "vsIntegLoc $p 1e6 $n", "res", "-1", 0},
        {"vBinarizeCount", "vBinarize $r $a 1 $n", "res", "np.sum(np.abs(a32) > 1)", 0},
        {"vBinarize", "vBinarize $r $a 1 $n", "r", "np.where(a32 < -1, -1, np.where(a32 > 1, 1, 0))", 0},
        {"vsBinarize", "vsBinarize $a 2 $n", "a", "np.where(a32 < -2, -1, np.where(a32 > 2, 1, 0))", 0},
        {"vsFixCount", "vsFix $r $a 1 $n", "res", "np.sum(np.abs(a32) <= 1)", 0},
        {"vsFix", "vsFix $r $a 1 $n", "r", "np.where(np.abs(a32) <= 1, 0, a32)", 0},
        {"vsFixNegative", "vsFix $r $a -1 $n", "r", "np.where((a32 < -1) | (a32 > 1), 0, a32)", 0},
        {"vCShiftLeft", "vCShift $r $a 5 $n", "r", "np.roll(a32, -5)", 0},
        {"vCShiftRight", "vCShift $a -3 $n", "a", "np.roll(a32, 3)", 0},
        {"vCShiftZero", "vCShift $r $a 0 $n", "r", "zero", 0},
    });
}

// The system's forward transform: positive exponent, no scaling, zero
// frequency at n/2; the inverse undoes it with scaling. The phase turns
// point k by p0 + p1 k / n degrees.
TEST(VectorNumpy, TransformsAndPhase) {
    // numpy's ifft has the positive exponent but divides by n, hence the factor n. For the odd
    // length 37, fftshift puts frequency zero at 18, and ifftshift, not fftshift, undoes it. In
    // the phase cases point 0 turns by 30 degrees and point 36 by 30 - 45 * 36 / 37, about -13.8.
    // Two zero phases must leave the data exactly as they were.
    runCases({
        {"vFTReal", "vFT $a $b $n", "a", "np.fft.fftshift(n * np.fft.ifft(a + 1j * b)).real", 1e-5},
        {"vFTImag", "vFT $a $b $n", "b", "np.fft.fftshift(n * np.fft.ifft(a + 1j * b)).imag", 1e-5},
        {"vFTInverse", "vFT $a $b $n -inv", "a", "np.fft.fft(np.fft.ifftshift(a + 1j * b)).real / n", 1e-5},
        {"vFTRoundTrip", "vFT $a $b $n; vFT $a $b $n -inv", "b", "b", 1e-5},
        {"vPSReal", "vPS $a $b $n 30 -45", "a",
         "((a + 1j * b) * np.exp(1j * np.deg2rad(30 - 45 * np.arange(n) / n))).real", 1e-5},
        {"vPSImag", "vPS $a $b $n 30 -45", "b",
         "((a + 1j * b) * np.exp(1j * np.deg2rad(30 - 45 * np.arange(n) / n))).imag", 1e-5},
        {"vPSZero", "vPS $a $b $n 0 0", "a", "a32", 0},
    });
}

// A spectrum of a causal signal carries its imaginary part in its real part:
// the Hilbert transform of the real part gives it back.
TEST(VectorNumpy, HilbertRestoresTheImaginaryPartOfACausalSpectrum) {
    // The signal fills only the first 128 of 256 points, which makes it causal, and its decay has
    // brought it down to about 2e-5 where it stops. The spectrum is saved before the imaginary
    // part is cleared, so the file keeps the values that vHT has to rebuild from the real part
    // alone.
    TempDir dir;
    const auto r = runScript(dir, R"tcl(
set n 256
set re [sysMalloc $n float]
set im [sysMalloc $n float]
vsSet $re 0 $n
vsSet $im 0 $n
for {set j 0} {$j < 128} {incr j} {
    set decay [expr {exp(-$j / 12.0)}]
    setPtrVal $re $j [expr {$decay * cos(0.9 * $j)}]
    setPtrVal $im $j [expr {$decay * sin(0.9 * $j)}]
}
vFT $re $im $n
set fd [sysOpen spec.bin w]; sysWrite $fd $re $n; sysWrite $fd $im $n; sysClose $fd
vsSet $im 0 $n
vHT $re $im $n
set fd [sysOpen ht.bin w]; sysWrite $fd $im $n; sysClose $fd
)tcl");
    EXPECT_RAN(r);
    const auto spec = vltest::bytesToFloats(vltest::readBytes(dir.file("spec.bin")));
    const auto ht = vltest::bytesToFloats(vltest::readBytes(dir.file("ht.bin")));
    // spec.bin holds 256 real values followed by 256 imaginary ones, which is why the loop reads
    // the reference at 256 + k. ht.bin holds only the rebuilt imaginary part.
    ASSERT_EQ(spec.size(), 512u);
    ASSERT_EQ(ht.size(), 256u);
    double peak = 0, worst = 0;
    for (int k = 0; k < 256; k++) {
        peak = std::max(peak, std::fabs(double(spec[256 + k])));
        worst = std::max(worst, std::fabs(double(ht[k]) - spec[256 + k]));
    }
    // The limit is relative to the largest imaginary value, since the spectrum is not scaled. Two
    // percent leaves room for the differences of a finite, discrete transform.
    EXPECT_LT(worst, 0.02 * peak) << "largest difference " << worst << " of " << peak;
}

TEST(VectorEdges, SmallCasesOfThePartsOwnExamples) {
    TempDir dir;
    const auto r = runScript(dir, R"tcl(
proc vec {values} {
    set p [sysMalloc [llength $values] float]
    set k 0
    foreach v $values { setPtrVal $p $k $v; incr k }
    return $p
}
set one [vec -5]
puts "[vStdDev $one 1] [vVariance $one 1] [vRMS $one 1]"
set m [vec {4 1 3 2}]
puts "[vMedian $m 4] [vShow $m 4]"
puts "[vAMax [vec {-3 3}] 2] [vAMin [vec {2 -0.5 0.5}] 3] [vMaxLoc [vec {1 5 5}] 3] [vMinLoc [vec {2 0 0}] 3]"
puts "[vSum $m 0] [vMaxLoc $m 0] [vMaxLoc flt004_0 4] [vSum flt004_0 4] <[vShow flt004_0 4]> [vNeg $m flt004_0 4]"
puts [vShow $m 4]
puts "[vsIntegLoc $m 10 4] [vsIntegLoc $m 10.5 4] [vCount $m 7]"
)tcl");
    EXPECT_RAN(r);
    // A single value is returned as it is, even by vStdDev and vVariance. The median of four
    // values is the lower middle one, 2, and ties go to the first element. A length of 0 or the
    // handle flt004_0 gives a plain 0, -1 or empty text instead of an error, and vNeg leaves its
    // destination alone. The values 4, 1, 3 and 2 reach 10 at index 3 but never 10.5.
    const std::vector<std::string> expected = {
        "-5.000000e+00 -5.000000e+00 -5.000000e+00",
        "2.000000e+00 4.000000e+00 1.000000e+00 3.000000e+00 2.000000e+00",
        "-3.000000e+00 -5.000000e-01 1 1",
        "0.000000e+00 -1 -1 0.000000e+00 <> 0.000000e+00",
        "4.000000e+00 1.000000e+00 3.000000e+00 2.000000e+00",
        "3 -1 7",
    };
    EXPECT_EQ(lines(r.out), expected);
}

// The transform objects are kept for their length and freed by a length of
// 0: the tally shows it.
TEST(VectorEdges, TransformsAreKeptPerLengthAndFreedByZero) {
    TempDir dir;
    // Both buffers exist before the first reading of the tally, so the growth up to first belongs
    // to the transform. The second call with length 64 may not add to it. Only comparisons are
    // printed, so the test does not depend on how large a transform object is.
    const auto r = runScript(dir, R"tcl(
proc used {} { return [lindex [sysInfo] 1] }
set re [sysMalloc 64 float]
set im [sysMalloc 64 float]
vsSet $re 1 64
vsSet $im 0 64
set before [used]
vFT $re $im 64
set first [used]
puts [vFT $re $im 64]
puts [expr {[used] == $first && $first > $before}]
puts "<[vFT $re $im 0]>"
puts [expr {[used] < $first}]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"0", "1", "<>", "1"}));
}

TEST(VectorEdges, RefusedHandlesAndWorkSpace) {
    TempDir dir;
    // The commands stand in braces, so $a is replaced only when catch runs them. The buffer holds
    // four floats, and the huge lengths must be refused before any work space of that size is
    // used. 3000000000 is also more than an int can hold.
    const auto r = runScript(dir, R"tcl(
set a [sysMalloc 4 float]
foreach command {
    {vSum xyz004_1 3} {vvAdd $a bad 3} {vvAdd $a bad $a 3} {vsAdd $a bad 1 3} {vFT bad $a 4} {vFT $a flt004_0 4}
    {vMedian $a 1000000000000000} {vEstNoise $a 1000000000000000} {vFT $a $a 3000000000}
} {
    puts "[catch $command] [lindex $command 0]"
}
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {"1 vSum", "1 vvAdd",   "1 vvAdd",     "1 vsAdd", "1 vFT",
                                               "1 vFT",  "1 vMedian", "1 vEstNoise", "1 vFT"};
    EXPECT_EQ(lines(r.out), expected);
    // The message names the argument's place in the form that was used: the same bad word is src2
    // in the short vvAdd and src1 in the long one, and the only vector of a short vSum is called
    // dest. vEstNoise is checked through its error code alone.
    for (const char *message :
         {"vSum Error: bad dest value.", "vvAdd Error: bad src2 value.", "vvAdd Error: bad src1 value.",
          "vsAdd Error: bad src1 value.", "vFT Error: bad srcR value.", "vFT Error: bad srcI value.",
          "vMedian Error: length 1000000000000000 reaches beyond the dest buffer.",
          "vFT Error: length 3000000000 is too large."})
        EXPECT_TRUE(contains(r.err, message)) << message << "\n" << r.err;
}

TEST(VectorEdges, UsageTexts) {
    TempDir dir;
    // Each call but the last is one argument short, and vHT is asked for help. They must return an
    // empty result without an error, since an error would stop the script before its puts and give
    // a non-zero status.
    const auto r = runScript(dir, R"tcl(
set a [sysMalloc 4 float]
puts "<[vSum $a]> <[vsAdd $a 1]> <[vvAdd $a $a]> <[vvAddMT $a $a 4]> <[vCShift $a 1]> <[vPS $a $a 4 0]> <[vHT -help]>"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "<> <> <> <> <> <> <>\n");
    // Commands with a short and a long form print both, the short one first, so five calls give
    // ten lines; vPS and vHT have one form and one line each. The order follows the calls, which
    // Tcl evaluates from left to right.
    const std::vector<std::string> expected = {
        "vSum vecPtr length",
        "vSum destPtr vecPtr length",
        "vsAdd vecPtr scalarVal length",
        "vsAdd destPtr vecPtr scalarVal length",
        "vvAdd vec1Ptr vec2Ptr length",
        "vvAdd destPtr src1Ptr src2Ptr length",
        "vvAddMT vec1Ptr vec2Ptr length threadCount",
        "vvAddMT destPtr src1Ptr src2Ptr length threadCount",
        "vCShift vecPtr scalarVal length",
        "vCShift destPtr vecPtr scalarVal length",
        "vPS realPtr imagPtr length p0 p1",
        "vHT realPtr imagPtr length [-ps90-180 -zf]",
    };
    EXPECT_EQ(lines(r.err), expected);
}

}  // namespace
