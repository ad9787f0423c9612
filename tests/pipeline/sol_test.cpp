// SOL on streams the tests write, against the same filter written in numpy:
// a constant and a slowly varying FID, both end completions, the head skip,
// the digital filter's delay and sequential real data; and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "funcfixture.h"
#include "numpyref.h"

using namespace functest;
using vltest::TempDir;

namespace {

using cd = std::complex<double>;

// The filter as described, on one float64 vector: polynomial or mirrored
// ends, the output of every vector of the input file (header skipped) in a
// row. sol(v) takes the vector from the delay on.
const char *kReference = R"(
def poly_ends(v, w, order):
    n = len(v)
    work = np.zeros(n + 3 * w)
    for i in range(n - 2 * w):
        work[w + i] = v[i:i + 2 * w + 1].sum() / (2 * w + 1)
    x = np.arange(2 * w + 2, dtype=float)
    m = min(w, n - 2 * w)  # the filtered values at each end
    deg = min(order, m - 1)
    work[:w + 2] = np.polyval(np.polyfit(x[w:w + m], work[w:w + m], deg), x[:w + 2])
    work[n - w:n] = np.polyval(np.polyfit(x[w - m:w], work[n - w - m:n - w], deg), x[w:2 * w])
    return v - work[:n]

def mirror_ends(v, w, skip):
    n = len(v)
    work = np.zeros(n + 2 * w)
    mh, mt = v[skip:skip + w].mean(), v[n - w:].mean()
    for k in range(1, w + 1):
        work[w - k] = 2 * mh - v[k]
        work[w + n - 1 + k] = 2 * mt - v[n - 1 - k]
    work[w:w + n] = v
    if skip > 0:
        work[max(w - skip + 1, 0):w + skip] = mh
    return v - np.array([work[j:j + 2 * w + 1].sum() / (2 * w + 1) for j in range(n)])

def stream(name, xsize, vectors):
    return np.fromfile(name, dtype=np.float32)[512:].astype(float).reshape(vectors, -1)

def corrected(v, sol, offset, seq):
    out = v.copy()
    if seq:
        out[offset * 2::2] = sol(v[0::2][offset:])
        out[offset * 2 + 1::2] = sol(v[1::2][offset:])
    else:
        out[offset:] = sol(v[offset:])
    return out
)";

// Runs SOL with the flags and compares every vector with the reference,
// given as the Python expression of sol(v) on one part of a vector.
void expectReference(const TempDir &dir, const DataSet &d, const std::string &flags, const std::string &sol, int offset,
                     bool seq) {
    writeData(dir, "fid", d);
    // Several runs share the directory: a run that writes nothing must not
    // be checked against the file of the one before.
    std::filesystem::remove(dir.file("sol"));
    RUN_OK(dir, "vorlund -in fid -fn SOL " + flags + " -out sol");
    const Output o = readOutput(dir, "sol");
    const bool cx = complexX(d);
    const int n = xSize(d);
    std::string py = kReference;
    py += "sol = lambda v: " + sol + "\n";
    py += "data = stream('fid', " + std::to_string(n) + ", " + std::to_string(d.vectors.size()) + ")\n";
    py += "parts = [p for v in data for p in ((v[:" + std::to_string(n) + "], v[" + std::to_string(n) + ":]) if " +
          (cx ? "True" : "False") + " else (v,))]\n";
    py += "np.concatenate([corrected(p, sol, " + std::to_string(offset) + ", " + (seq ? "True" : "False") +
          ") for p in parts]).tofile('result.f64')\n";
    const auto want = vltest::numpyResult(dir, py);
    ASSERT_EQ(o.data.size(), d.vectors.size() * d.vectors[0].size()) << flags;
    ASSERT_EQ(want.size(), o.data.size()) << flags;
    // The end polynomials are fitted in double precision but kept as
    // single-precision coefficients.
    double scale = 0;
    for (const auto &v : d.vectors)
        for (float x : v) scale = std::max(scale, static_cast<double>(std::fabs(x)));
    for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(o.data[i], want[i], 2e-5 * scale) << flags << " at " << i;
}

// A strong slow line at the carrier under two faster signals.
DataSet fid(int n, bool isComplex, double constant = 0.0) {
    DataSet d = makeData({n, 2}, {isComplex, false});
    for (int v = 0; v < 2; ++v) {
        std::vector<cd> c(n);
        for (int i = 0; i < n; ++i) {
            const cd slow = constant != 0.0 ? cd(constant, -constant / 2)
                                            : 50.0 * std::exp(cd(-1.0 / 3000, 2 * M_PI * 0.002 * (v + 1)) * double(i));
            c[i] = slow + std::exp(cd(-0.01, 2 * M_PI * 0.21) * double(i)) +
                   0.3 * std::exp(cd(-0.02, -2 * M_PI * 0.33) * double(i));
            if (constant != 0.0) c[i] = slow;
        }
        if (isComplex) {
            d.vectors.push_back(joined(c));
        } else {
            std::vector<float> r(n);
            for (int i = 0; i < n; ++i) r[i] = static_cast<float>(c[i].real());
            d.vectors.push_back(r);
        }
    }
    return d;
}

TEST(Sol, ConstantBecomesZero) {
    TempDir dir;
    const DataSet d = fid(128, true, 3.0);
    writeData(dir, "fid", d);
    int run = 0;
    for (const char *flags : {"", "-mir", "-fl 4", "-mir -fl 40"}) {
        const std::string out = "sol" + std::to_string(run++);
        RUN_OK(dir, std::string("vorlund -in fid -fn SOL ") + flags + " -out " + out);
        const Output o = readOutput(dir, out);
        ASSERT_EQ(o.data.size(), d.vectors.size() * 2 * 128) << flags;
        for (float x : o.data) ASSERT_NEAR(x, 0.0f, 1e-4) << flags;
    }
}

struct ReferenceCase {
    const char *name;
    std::string flags, sol;
    int offset;
};

class SolReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(SolReference, SlowlyVaryingFid) {
    const auto &c = GetParam();
    TempDir dir;
    expectReference(dir, fid(256, true), c.flags, c.sol, c.offset, false);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SolReference,
    ::testing::Values(ReferenceCase{"Polynomial", "", "poly_ends(v, 16, 2)", 0},
                      ReferenceCase{"PolynomialOrderOne", "-fl 10 -po 1", "poly_ends(v, 10, 1)", 0},
                      // Order 3 over abscissae 8 ... 15: powers up to 3375,
                      // where a single-precision fit strays by 1e-3.
                      ReferenceCase{"PolynomialOrderThree", "-fl 8 -po 3", "poly_ends(v, 8, 3)", 0},
                      ReferenceCase{"Mirror", "-mir", "mirror_ends(v, 16, 0)", 0},
                      ReferenceCase{"MirrorOverPoly", "-poly -mir -fl 8", "mirror_ends(v, 8, 0)", 0},
                      ReferenceCase{"MirrorSkipBeyondWidth", "-mir -fl 8 -head 20", "mirror_ends(v, 8, 20)", 0},
                      ReferenceCase{"Offset", "-offset 7", "poly_ends(v, 16, 2)", 7}),
    [](const auto &info) { return std::string(info.param.name); });

// The digital filter's delay is left out of the filter unless -nodmx.
TEST(Sol, LeavesTheDelayOut) {
    TempDir dir;
    DataSet d = fid(256, true);
    d.set(vl::FDDMXVAL, 0, 10.4);
    expectReference(dir, d, "", "poly_ends(v, 16, 2)", 10, false);
    expectReference(dir, d, "-nodmx", "poly_ends(v, 16, 2)", 0, false);
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn SOL -out kept");
    const Output kept = readOutput(dir, "kept");
    ASSERT_EQ(kept.data.size(), 2 * 2 * 256u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(kept.data[i], d.vectors[0][i]) << i;
}

// Sequentially sampled real data: the even and the odd points are filtered
// as two vectors of half the length, unless -noseq.
TEST(Sol, SequentialDataAsTwoHalves) {
    TempDir dir;
    DataSet d = fid(256, false);
    d.set(vl::NDAQSIGN, 1, 1);
    expectReference(dir, d, "", "poly_ends(v, 16, 2)", 0, true);
    expectReference(dir, d, "-noseq", "poly_ends(v, 16, 2)", 0, false);
    // A short vector lowers the filter to half its length minus 2 points;
    // its ends are fitted to the filtered values it has.
    expectReference(dir, fid(24, true), "", "poly_ends(v, 10, 2)", 0, false);
}

TEST(Sol, RefusesWhatItCannotFilter) {
    TempDir dir;
    writeData(dir, "fid", fid(64, true));
    struct Case {
        std::string flags, message;
    };
    for (const Case &c : {Case{"-mode 3", "SOLVENT Error: POLY mode is not supported yet.\n"},
                          Case{"-mode 4", "SOLVENT Error: unknown type.\n"},
                          Case{"-fs 5", "SOLVENT Error: unknown shape.\nSOLVENT Error generating filter.\n"},
                          Case{"-offset 40", "SOLVENT Error: filter half-width 16 does not fit in 24 data points.\n"},
                          Case{"-mir -head 60 -fl 8",
                               "SOLVENT Error: head skip of 60 points leaves too few data points for the filter.\n"}}) {
        const auto r = runIn(dir, "vorlund -in fid -fn SOL " + c.flags + " > out");
        EXPECT_NE(r.status, 0) << c.flags;
        EXPECT_TRUE(vltest::has(r.err, c.message)) << c.flags << ": " << r.err;
    }
}

}  // namespace
