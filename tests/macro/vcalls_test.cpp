// The vector calls against numpy: element-wise functions, reductions, the
// transforms and their round trip, line shapes and linear least squares.
// The macro reads its arrays from files the test writes, and writes its
// results to files that a numpy script checks against its own computation.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../pipeline/numpycheck.h"
#include "mhostrun.h"

using mtest::error;
using mtest::Mode;

namespace {

// Length of x, y and r. The least-squares test also writes it as a plain 16 in its macro and its
// script, so those must change with it.
constexpr int N = 16;

// The file is bare 4-byte floats in the machine's own byte order, with no header, so that both
// dRead and np.fromfile can read it as it is.
void writeFloats(const std::string &path, const std::vector<float> &values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    vltest::writeBytes(path, bytes);
}

// A fixed seed makes runs repeatable. Another standard library may draw other values from the same
// seed, which does no harm because numpy reads the same file as the macro.
std::vector<float> uniform(size_t n, float lo, float hi, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> draw(lo, hi);
    std::vector<float> v(n);
    for (float &x : v) x = draw(generator);
    return v;
}

// The macro text that reads `name` (floats) from the file of that name.
std::string load(const vltest::TempDir &dir, const std::string &name, int count) {
    // The name serves as both the macro's array and the file's stem. dRead counts bytes, hence 4
    // per float, and (void) keeps the call results out of the output.
    return "float " + name + "[" + std::to_string(count) + "];\nu = dOpen(\"" + dir.file(name + ".f32") +
           "\", \"\");\n(void) dRead(u, " + name + ", " + std::to_string(4 * count) + ");\n(void) dClose(u);\n";
}

// The macro text that writes `count` floats of `array` to the file `name`.
std::string save(const vltest::TempDir &dir, const std::string &array, const std::string &name, int count) {
    // The .out ending keeps results apart from the .f32 inputs, even where the stems are the same.
    return "w = dOpen(\"" + dir.file(name + ".out") + "\", \"w\");\n(void) dWrite(w, " + array + ", " +
           std::to_string(4 * count) + ");\n(void) dClose(w);\n";
}

// Runs the macro on the host, then the numpy checks with x, y (and the
// outputs by their names) loaded.
void runAndCheck(const vltest::TempDir &dir, const std::string &macro, const std::string &checks) {
    const mtest::Output o = mtest::runMacro(macro, Mode::Interpreted);
    // A macro that stopped early would leave output files unwritten, so its own message is
    // reported here and the numpy script is not started.
    ASSERT_EQ(o.out.find("Error"), std::string::npos) << o.out;
    // Values are widened to double so that the reference sums add little rounding of their own.
    // The file names are relative, so the script has to run inside dir.
    const std::string preamble =
        "import os\nf32 = np.float32\n"
        "def inp(n): return np.fromfile(n + '.f32', dtype=f32).astype(np.float64)\n"
        "def out(n): return np.fromfile(n + '.out', dtype=f32).astype(np.float64)\n"
        "x = inp('x')\ny = inp('y')\n";
    EXPECT_NUMPY_OK(dir, "check.py", preamble + checks);
}

// gtest builds a new fixture for each test, so each one has its own directory and freshly written
// inputs, and no test sees another's output files.
class VectorCalls : public ::testing::Test {
protected:
    void SetUp() override {
        // Staying within 0.9 of zero keeps arcsin defined and gives both signs for the clipping
        // and the signed sums. y starts at 0.5, so dividing by it never meets zero.
        writeFloats(dir.file("x.f32"), uniform(N, -0.9f, 0.9f, 1));
        writeFloats(dir.file("y.f32"), uniform(N, 0.5f, 2.0f, 2));
        // This text must come first in a macro, as it declares x, y and the work array r that the
        // later calls use.
        inputs = load(dir, "x", N) + load(dir, "y", N) + "float r[" + std::to_string(N) + "];\n";
    }

    // r := x, then the call on r, then r saved under the call's name.
    std::string onCopy(const std::string &call, const std::string &name) {
        // The calls change r in place, so each one starts from a new copy and x stays intact for
        // the next.
        return "(void) vvCopy(r, x, " + std::to_string(N) + ");\n(void) " + call + ";\n" + save(dir, "r", name, N);
    }

    vltest::TempDir dir;
    std::string inputs;
};

TEST_F(VectorCalls, ElementWiseAgainstNumpy) {
    const std::string n = std::to_string(N);
    // Some references differ from what the call names suggest. vLog10 takes the logarithm of the
    // absolute value and puts the sign back, vClipPos cuts positive values to 0, and magnitude has
    // no square root while modulus does. vDerivative is x[i+1] - x[i-1], not halved, with
    // one-sided differences at the ends. Names must be unique, since each is also an output file.
    const struct {
        std::string call, name, reference;
    } calls[] = {
        {"vExp(r, " + n + ")", "exp", "np.exp(x)"},
        {"vErf(r, " + n + ")", "erf", "np.array([math.erf(v) for v in x])"},
        {"vCos(r, " + n + ")", "cos", "np.cos(x)"},
        {"vTan(r, " + n + ")", "tan", "np.tan(x)"},
        {"vASin(r, " + n + ")", "asin", "np.arcsin(x)"},
        {"vATan(r, " + n + ")", "atan", "np.arctan(x)"},
        {"vLog10(r, " + n + ")", "log10", "np.sign(x) * np.log10(np.abs(x))"},
        {"vInv(r, " + n + ")", "inv", "1 / x"},
        {"vNeg(r, " + n + ")", "neg", "-x"},
        {"vAbs(r, " + n + ")", "abs", "np.abs(x)"},
        {"vClipPos(r, " + n + ")", "clippos", "np.minimum(x, 0)"},
        {"vInteger(r, " + n + ")", "integer", "np.trunc(x)"},
        {"vIntegral(r, " + n + ")", "integral", "np.cumsum(x)"},
        {"vDerivative(r, " + n + ")", "derivative", "np.concatenate(([x[1] - x[0]], x[2:] - x[:-2], [x[-1] - x[-2]]))"},
        {"reverse(r, " + n + ")", "reverse", "x[::-1]"},
        {"vsAdd(r, " + n + ", 0.25)", "add", "x + 0.25"},
        {"vPower(r, " + n + ", 2)", "power", "x ** 2"},
        {"vFloor(r, " + n + ", -0.1)", "floor", "np.maximum(x, -0.1)"},
        {"vCeiling(r, " + n + ", 0.2)", "ceiling", "np.minimum(x, 0.2)"},
        {"vvDiv(r, y, " + n + ")", "div", "x / y"},
        {"vvMult(r, y, " + n + ")", "mult", "x * y"},
        {"modulus(r, y, " + n + ")", "modulus", "np.hypot(x, y)"},
        {"magnitude(r, y, " + n + ")", "magnitude", "x * x + y * y"},
        {"pha(r, y, " + n + ")", "pha", "np.arctan2(-y, x)"},
        {"vRamp(r, " + n + ", 1, 0.5)", "ramp", "1 + 0.5 * np.arange(len(x))"},
    };
    std::string macro = inputs, checks = "import math\n";
    for (const auto &c : calls) {
        macro += onCopy(c.call, c.name);
        // The tolerance grows with the largest reference value but never falls below 2e-6: if 1 /
        // x peaks at 100, errors up to 2e-4 pass, while x ** 2, at most 0.81, gets 2e-6.
        checks += "check('" + c.name + "', out('" + c.name + "'), (" + c.reference + ").astype(f32), 2e-6 * max(1, " +
                  "np.max(np.abs(" + c.reference + "))))\n";
    }
    runAndCheck(dir, macro, checks);
}

TEST_F(VectorCalls, ReductionsAgainstNumpy) {
    const std::string n = std::to_string(N);
    // The slots of s must keep the order of the want list in the script. vMedian sorts its array,
    // so it gets the copy r, which is then saved to check the sorting too.
    const std::string macro =
        inputs + "float s[12];\n" + "s[0] = vSum(x, " + n + ");\ns[1] = vSumSq(x, " + n + ");\ns[2] = vSumAbs(x, " + n +
        ");\ns[3] = vSumPos(x, " + n + ");\ns[4] = vSumNeg(x, " + n + ");\ns[5] = vRMS(x, " + n +
        ");\ns[6] = vMax(x, " + n + ");\ns[7] = vMin(x, " + n + ");\ns[8] = vMaxLoc(x, " + n +
        ");\ns[9] = vvScale(x, y, " + n + ");\ns[10] = vvRMSD(x, y, " + n + ");\n(void) vvCopy(r, x, " + n +
        ");\ns[11] = vMedian(r, " + n + ");\n" + save(dir, "s", "stats", 12) + save(dir, "r", "sorted", N);
    // vMaxLoc is the place of the largest absolute value. For 16 points the median is sorted item
    // 7, counted from 0, the lower of the two middle values and not their mean. Sorting only moves
    // values, so its tolerance is 0.
    runAndCheck(
        dir, macro,
        "want = [x.sum(), (x * x).sum(), np.abs(x).sum(), x[x > 0].sum(), x[x < 0].sum(),\n"
        "        np.sqrt((x * x).mean()), x.max(), x.min(), np.argmax(np.abs(x)),\n"
        "        (x * y).sum() / (y * y).sum(), np.sqrt(((x - y) ** 2).mean()), np.sort(x)[(len(x) + 1) // 2 - 1]]\n"
        "check('stats', out('stats'), want, 1e-5)\n"
        "check('sorted in place', out('sorted'), np.sort(x), 0)\n");
}

TEST_F(VectorCalls, TransformsAgainstNumpyAndBack) {
    const std::string n = std::to_string(N);
    // Both transforms overwrite re and im, so the spectrum is saved before ift runs. numpy's ifft
    // has the positive exponent but divides by the length, so the script multiplies it back. ift
    // alone must restore z, so it carries the 1/N.
    const std::string macro = inputs + "float re[" + n + "], im[" + n + "];\n(void) vvCopy(re, x, " + n +
                              ");\n(void) vvCopy(im, y, " + n + ");\n(void) fft(re, im, " + n + ");\n" +
                              save(dir, "re", "fre", N) + save(dir, "im", "fim", N) + "(void) ift(re, im, " + n +
                              ");\n" + save(dir, "re", "bre", N) + save(dir, "im", "bim", N);
    // The forward transform has the positive exponent, no scaling, and zero
    // frequency in the middle.
    runAndCheck(dir, macro,
                "z = x + 1j * y\nwant = np.fft.fftshift(np.fft.ifft(z) * len(z))\n"
                "check('fft', out('fre') + 1j * out('fim'), want, 1e-5)\n"
                "check('ift after fft', out('bre') + 1j * out('bim'), z, 1e-6)\n");
}

TEST_F(VectorCalls, LineShapesAgainstNumpy) {
    const std::string n = std::to_string(N);
    std::string macro = inputs;
    for (const char *call : {"vLorentzR(r, N, 0.7, 5.5)", "vLorentzI(r, N, 0.7, 5.5)", "vGaussR(r, N, 3, 6)",
                             "vGaussI(r, N, 3, 6)", "jMod(r, N, 0.1, 0.3)"}) {
        std::string text = mtest::replaced(call, "N", n);
        // The output file takes the call's name up to the bracket, and the script reads it under
        // that name.
        macro += onCopy(text, std::string(call).substr(0, std::string(call).find('(')));
    }
    // 0.49 is the width 0.7 squared. With k = 4 ln 2 / 9 the Gaussian falls to one half 1.5 points
    // from its centre, so 3 is its full width at half height. Each imaginary shape is the
    // derivative of the real one. jMod multiplies what r holds, so its reference contains x.
    runAndCheck(dir, macro,
                "d = np.arange(len(x)) - 5.5\nL = 1 / (1 + 0.49 * d * d)\n"
                "check('lorentzR', out('vLorentzR'), L, 1e-6)\n"
                "check('lorentzI', out('vLorentzI'), -2 * 0.49 * d * L * L, 1e-6)\n"
                "k = 4 * np.log(2) / 9\ng = np.arange(len(x)) - 6.0\n"
                "check('gaussR', out('vGaussR'), np.exp(-k * g * g), 1e-6)\n"
                "check('gaussI', out('vGaussI'), -2 * k * g * np.exp(-k * g * g), 1e-6)\n"
                "check('jMod', out('jMod'), x * np.sin(np.pi * 0.1 * np.arange(len(x)) + 0.3), 1e-6)\n");
}

TEST_F(VectorCalls, LinearLeastSquaresAgainstNumpy) {
    // 16 points of 1, t and t^2 on [-1, 1], with the data a known
    // combination plus the test's noise; both layouts of the basis.
    std::vector<float> rows, columns(3 * N), data(N);
    // The noise keeps the fit from being exact, so the answer is compared with numpy's solution
    // for the same data and not with 2, -1 and 0.5.
    const std::vector<float> noise = uniform(N, -0.01f, 0.01f, 3);
    for (int i = 0; i < N; ++i) {
        const float t = -1.0f + 2.0f * static_cast<float>(i) / (N - 1);
        const float basis[3] = {1.0f, t, t * t};
        for (int j = 0; j < 3; ++j) {
            // Function j at point i lands at 3 * i + j in rows and at j * N + i in columns: for i
            // = 2, j = 1 that is 7 and 18.
            rows.push_back(basis[j]);
            columns[j * N + i] = basis[j];
        }
        data[i] = 2.0f - t + 0.5f * t * t + noise[i];
    }
    writeFloats(dir.file("A.f32"), rows);
    writeFloats(dir.file("B.f32"), columns);
    writeFloats(dir.file("d.f32"), data);
    const std::string macro = inputs + load(dir, "A", 3 * N) + load(dir, "B", 3 * N) + load(dir, "d", N) +
                              "float c[3], e[3];\n(void) vLinLS(A, d, c, 3, 16);\n(void) vLinLSTP(B, d, e, 3, 16);\n" +
                              save(dir, "c", "coef", 3) + save(dir, "e", "coefTP", 3);
    runAndCheck(dir, macro,
                "A = inp('A').reshape(16, 3)\nd = inp('d')\nwant = np.linalg.lstsq(A, d, rcond=None)[0]\n"
                "check('vLinLS', out('coef'), want, 1e-4)\ncheck('vLinLSTP', out('coefTP'), want, 1e-4)\n");
}

TEST(VectorCallTable, ChecksAndEdgeCases) {
    // A count of 3.9 is cut to 3, so vsSet fits a[3] and the sum is 6. crShift negates the value
    // that wraps round, giving -4 first. In vvProd the first array runs fastest: 1*3, 2*3, 1*4,
    // 2*4. vvBasis then weights those pairs by 5 and 7: 5*3 + 7*4 = 43 and 5*6 + 7*8 = 86. The
    // inverse of diag(2, 4) gives 0.5 + 0.25, and size 3 is refused because it needs nine
    // elements.
    const struct {
        const char *name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"count past the second array", "float a[4], b[3];\na[3] = 7;\nvvAdd(a, b, 4);\n",
         error("Array length out of bounds: b", 3)},
        {"storage of a float array", "float a[2];\nvSum(a, 3);\n", error("Array length out of bounds: a", 2)},
        {"truncated count and empty reductions",
         "float a[3];\nvsSet(a, 3.9, 2);\nvSum(a, 3);\nvRMS(a, 0);\nvMax(a, 0);\nvMaxLoc(a, 0);\n",
         "\t0\n\t6\n\t0\n\t2\n\t-1\n"},
        {"shifts", "float a[4];\nvRamp(a, 4, 1, 1);\ncrShift(a, 4, 1, -1);\nprint a[0], a[1], a[2], a[3], \"\\n\";\n",
         "\t0\n\t0\n-4 1 2 3 \n"},
        {"outer product and basis sum",
         "float a[2], b[2], o[4], c[2];\na[0] = 1; a[1] = 2; b[0] = 3; b[1] = 4;\nvvProd(a, b, o, 2, 2);\n"
         "print o[0], o[1], o[2], o[3], \"\\n\";\nc[0] = 5; c[1] = 7;\nvvBasis(o, c, a, 2, 2);\nprint a[0], a[1], "
         "\"\\n\";\n",
         "\t0\n3 6 4 8 \n\t0\n43 86 \n"},
        {"copy between ranges",
         "float d[3], s[2];\ns[0] = 1; s[1] = 2;\nvvCopyOff(d, s, 2, 1, 0);\nd[1] + 10 * d[2];\n"
         "vvCopyOff(d, s, 2, -1, 0);\n",
         "\t0\n\t21\n" + error("Array length out of bounds: d[3] Loc -1 Length 2", 5)},
        {"simulated signal", "float re[2], im[2];\nvSim1D(re, im, 2, 8, 5, 0, 1);\nre[0] + re[1];\nim[0];\n",
         "\t1\n\t2\n\t0\n"},
        {"matrix inverse",
         "float m[4], v[4];\nm[0] = 2; m[3] = 4;\nvvMatInv(v, m, 2);\nv[0] + v[3];\nvvMatInv(v, m, 3);\n",
         "\t0\n\t0.75\n" + error("Array length out of bounds: v", 5)},
        {"show", "float a[2];\na[0] = 1; a[1] = -2;\nvShow(a, 2);\n",
         "   0          1.00000\n   1         -2.00000\n\t0\n"},
    };
    // The whole output is compared, including the value each bare call prints, so a changed return
    // value fails as well.
    for (const auto &c : cases)
        for (Mode mode : {Mode::Interpreted, Mode::Compiled})
            EXPECT_EQ(mtest::runMacro(c.text, mode).out, c.expected) << c.name << " " << mtest::modeName(mode);
    // A reserved name has no call form.
    EXPECT_NE(mtest::runMacro("float a[2];\nwindow(a, 2);\n", Mode::Interpreted).out.find("syntax error"),
              std::string::npos);
}

}  // namespace
