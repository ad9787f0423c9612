// MC on complex and real streams written by the test: every value mode
// against numpy, the real-only output of the combining modes, the mode
// recorded in the header and the precedence of contradicting flags.
#include <gtest/gtest.h>

#include <string>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"

namespace functest {
namespace {

// Three complex vectors of 10 points, with zeros, values near the
// thresholds and halves for the rounding.
DataSet complexValues() {
    // Ten complex points by three vectors; a vector holds its ten real parts first, then its ten
    // imaginary parts, 20 floats in all.
    DataSet d = makeData({10, 3}, {true, false});
    // 1e-9 lies below the 1e-8 cutoff of log and div, so both give 0 there, while inv still gives
    // 1e9. 0.49 and -0.51 straddle the 0.5 of -under, and ±2.5 must round away from zero to ±3.
    const float pattern[] = {0.0f, 1.5f, -2.5f, 2.5f, -0.3f, 1e-9f, -1.2f, 0.49f, 2.9f, -0.51f};
    for (int v = 0; v < 3; v++) {
        std::vector<float> vec;
        // The shift by v moves the pattern along the vector and vector 1 also flips its signs. Its
        // zero becomes -0.0 at j = 9, where the imaginary part is +0.0, so arctan2 expects 180
        // degrees there, not 0.
        for (int j = 0; j < 10; j++) vec.push_back(pattern[(j + v) % 10] * (v == 1 ? -1.0f : 1.0f));
        // Step 3 shares no factor with 10, so the imaginary part takes all ten values once, in
        // another order. At v = 0, j = 0 a real 0 meets an imaginary 1.5: div must give 0 and atan
        // 90.
        for (int j = 0; j < 10; j++) vec.push_back(pattern[(3 * j + 2 * v + 1) % 10]);
        d.vectors.push_back(vec);
    }
    return d;
}

struct Mode {
    // Also the key into the Python table of modes, so the two spellings must agree.
    const char *name;
    const char *flags;
    int code;
    // True when a complex point collapses to one real value; false when both parts are kept.
    bool realOutput;
};

const Mode kModes[] = {
    {"mod", "", 1, true},         {"pow", "-pow", 2, true},
    {"abs", "-abs", 3, false},    {"add", "-add", 4, true},
    {"mult", "-mult", 5, true},   {"div", "-div", 6, true},
    {"inv", "-inv", 7, false},    {"log", "-log", 8, false},
    {"exp", "-exp", 9, false},    {"sexp", "-sexp", 10, false},
    {"sqrt", "-sqrt", 11, false}, {"square", "-square", 12, false},
    {"atan", "-atan", 13, true},  {"under", "-under -thresh 0.5", 14, false},
    {"nint", "-nint", 15, false}, {"mult wins", "-mult -mod", 5, true},
};

// The modes in numpy: (real result, imaginary result or None).
const char *kExpected = R"PY(
def rcheck(name, got, want):
    # Relative to the size of the values (1/1e-9 is large).
    scale = np.maximum(1, np.abs(want))
    check(name, got / scale, want / scale, 2e-6)
t = 1e-8
def part(f):
    return lambda r, i: (f(r), f(i))
def log(x):
    return np.where(x > t, np.log(np.where(x > t, x, 1)), np.where(x < -t, -np.log(np.where(x < -t, -x, 1)), 0))
def nint(x):
    return np.where(x >= 0, np.trunc(x + 0.5), -np.trunc(0.5 - x))
def inv(x):
    return np.where(x == 0, 0, 1 / np.where(x == 0, 1, x))
modes = {
    'mod': lambda r, i: (np.sqrt(r * r + i * i), None),
    'pow': lambda r, i: (r * r + i * i, None),
    'abs': part(np.abs),
    'add': lambda r, i: (r + i, None),
    'mult': lambda r, i: (r * i, None),
    'mult wins': lambda r, i: (r * i, None),
    'div': lambda r, i: (np.where(np.abs(r) >= t, i / np.where(r == 0, 1, r), 0), None),
    'inv': part(inv),
    'log': part(log),
    'exp': part(np.exp),
    'sexp': part(lambda x: np.sign(x) * np.exp(np.abs(x))),
    'sqrt': part(lambda x: np.sign(x) * np.sqrt(np.abs(x))),
    'square': part(lambda x: x * x),
    'atan': lambda r, i: (np.arctan2(i, r) * 180 / 3.14159265, None),
    'under': part(lambda x: np.where(np.abs(x) < 0.5, 0, x)),
    'nint': part(nint),
}
)PY";

TEST(McFunction, EveryModeOnComplexData) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", complexValues());
    std::string script = std::string(kExpected) + R"PY(
h, x = read('in.dat')
x = x.reshape(3, 2, 10)
r, i = x[:, 0, :], x[:, 1, :]
)PY";
    for (const Mode &m : kModes) {
        // Numbered by table index because a name such as "mult wins" would split the command line.
        // The names must differ, since the script reads the outputs only after the loop.
        const std::string out = std::string("mc_") + std::to_string(&m - kModes) + ".dat";
        RUN_OK(dir, std::string("vorlund -in in.dat -fn MC ") + m.flags + " -out " + out + " -ov");
        const Output o = readOutput(dir, out);
        EXPECT_EQ(o.get(vl::FDMCFLAG), m.code) << m.name;
        EXPECT_EQ(o.get(vl::FDQUADFLAG), m.realOutput ? 1.0f : 0.0f) << m.name;
        EXPECT_EQ(o.get(vl::NDQUADFLAG, 1), m.realOutput ? 1.0f : 0.0f) << m.name;
        // The size counts points, so it stays 10 whether or not the imaginary half is kept.
        EXPECT_EQ(o.get(vl::NDSIZE, 1), 10.0f) << m.name;
        // For the combining modes wi is None and goes unused.
        script += "wr, wi = modes['" + std::string(m.name) + "'](r, i)\nhy, y = read('" + out + "')\n";
        script += m.realOutput
                      ? "rcheck('" + std::string(m.name) + "', y.reshape(3, 10), wr)\n"
                      : "y = y.reshape(3, 2, 10)\nrcheck('" + std::string(m.name) +
                            " real', y[:, 0, :], wr)\nrcheck('" + std::string(m.name) + " imag', y[:, 1, :], wi)\n";
    }
    EXPECT_NUMPY_OK(dir, "check.py", script);
}

TEST(McFunction, RealDataKeepsItsShape) {
    vltest::TempDir dir;
    DataSet d = makeData({4, 2}, {false, false});
    d.vectors = {{-3, 4, 0, 0.2f}, {1, -1, 9, -16}};
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn MC -out mod.dat -ov");
    // With no imaginary part the default mode reduces to the absolute value, compared exactly.
    EXPECT_EQ(readOutput(dir, "mod.dat").data, (std::vector<float>{3, 4, 0, 0.2f, 1, 1, 9, 16}));
    RUN_OK(dir, "vorlund -in in.dat -fn MC -sqrt -out sqrt.dat -ov");
    const Output o = readOutput(dir, "sqrt.dat");
    // On complex input -sqrt leaves this flag at 0; real input must stay real.
    EXPECT_EQ(o.get(vl::FDQUADFLAG), 1.0f);
    // The root is taken of the magnitude and the sign put back, so -16 gives -4 rather than NaN.
    expectNear(o.data, {-1.7320508f, 2, 0, 0.4472136f, 1, -1, 3, -4}, 1e-6, "sqrt");
}

}  // namespace
}  // namespace functest
