// CBF on streams written by the test, against numpy: the default and -last
// regions, listed regions with their Y ranges, sequential data corrected as
// complex pairs, the delay points of oversampled data, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"

namespace functest {
namespace {

// Vectors of n points: an offset of 3 + v plus a ramp and a ripple, complex
// or real.
DataSet offsetData(int n, int vectors, bool isComplex) {
    DataSet d = makeData({n, vectors}, {isComplex, false});
    for (int v = 0; v < vectors; v++) {
        std::vector<float> vec;
        // Complex vectors hold all n reals first, then all n imaginaries. The second half sits 7
        // lower, so with v = 0 point 0 is 3.0 and, for n = 64, word 64 is 3.0 + 0.3 - 7.0 = -3.7.
        // A mean taken from the wrong part therefore shows up.
        for (int k = 0; k < (isComplex ? 2 : 1) * n; k++)
            vec.push_back(3.0f + v + 0.01f * (k % n) + float((k * 37 + v) % 11) * 0.1f - (k >= n ? 7.0f : 0.0f));
        d.vectors.push_back(vec);
    }
    return d;
}

// Regions include both ends: a = 10, b = 20 becomes x[9:20], eleven points. The mean is taken from
// the untouched x, separately for each vector and part.
const char *kParts = R"PY(
def parts(path, n, parts=2):
    h, x = read(path)
    return x.reshape(-1, parts, n)
def corrected(x, a, b, first=1):
    # Points a .. b (1-based) give the mean; it leaves points first .. n.
    y = x.copy()
    y[..., first - 1:] -= x[..., a - 1:b].mean(axis=-1, keepdims=True)
    return y
)PY";

// The region starts at n less the percentage, cut to a whole number: 1024 - 102.4 gives 921 and
// 1000 - 50 gives 950. Since both ends count, -last 5 averages 51 points.
TEST(ConstantBaseline, DefaultAndLastRegions) {
    vltest::TempDir dir;
    writeData(dir, "in1024.dat", offsetData(1024, 2, true));
    writeData(dir, "in1000.dat", offsetData(1000, 2, false));
    RUN_OK(dir, "vorlund -in in1024.dat -fn CBF -out default.dat -ov");
    RUN_OK(dir, "vorlund -in in1000.dat -fn CBF -last 5 -out last5.dat -ov");
    // Zero percent still leaves the final point as the region, so that point itself becomes zero.
    RUN_OK(dir, "vorlund -in in1000.dat -fn CBF -last 0 -out last0.dat -ov");
    EXPECT_NUMPY_OK(dir, "check.py", std::string(kParts) + R"PY(
x = parts('in1024.dat', 1024)
check('default', parts('default.dat', 1024), corrected(x, 921, 1024), 1e-4)
x = parts('in1000.dat', 1000, 1)
check('last 5', parts('last5.dat', 1000, 1), corrected(x, 950, 1000), 1e-4)
check('last 0', parts('last0.dat', 1000, 1), corrected(x, 1000, 1000), 1e-4)
)PY");
}

TEST(ConstantBaseline, RegionsForRangesOfVectors) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", offsetData(64, 5, true));
    // Each pair of -reg goes with the pair of -slice in the same place, and either pair may be
    // given backwards. Vector 5 lies in no slice and must come out unchanged, hence its tolerance
    // of 0.
    RUN_OK(dir, "vorlund -in in.dat -fn CBF -reg 10 20 60 50 -slice 1 2 4 3 -out two.dat -ov");
    RUN_OK(dir, "vorlund -in in.dat -fn CBF -reg 5 8 -out one.dat -ov");
    EXPECT_NUMPY_OK(dir, "check.py", std::string(kParts) + R"PY(
x = parts('in.dat', 64)
y = parts('two.dat', 64)
check('first range', y[0:2], corrected(x[0:2], 10, 20), 1e-4)
check('second range, reversed limits', y[2:4], corrected(x[2:4], 50, 60), 1e-4)
check('outside the ranges', y[4], x[4], 0)
check('one region for all', parts('one.dat', 64), corrected(x, 5, 8), 1e-4)
)PY");
}

TEST(ConstantBaseline, SequentialPairsAndDelayPoints) {
    vltest::TempDir dir;
    DataSet seq = offsetData(2048, 1, false);
    // With this flag the real words count as alternating real and imaginary values, each with its
    // own mean; -noseq takes one mean over all words from 1843.
    seq.set(vl::NDAQSIGN, 1, 1);
    writeData(dir, "seq.dat", seq);
    RUN_OK(dir, "vorlund -in seq.dat -fn CBF -out seq_out.dat -ov");
    RUN_OK(dir, "vorlund -in seq.dat -fn CBF -noseq -out noseq_out.dat -ov");
    DataSet dmx = offsetData(256, 2, true);
    // A delay of 67.98 keeps points 1 to 68, so the subtraction starts at point 69. The mean still
    // comes from 230 .. 256.
    dmx.set(vl::FDDMXVAL, 0, 67.98);
    writeData(dir, "dmx.dat", dmx);
    RUN_OK(dir, "vorlund -in dmx.dat -fn CBF -out dmx_out.dat -ov");
    RUN_OK(dir, "vorlund -in dmx.dat -fn CBF -nodmx -out nodmx_out.dat -ov");
    EXPECT_NUMPY_OK(dir, "check.py", std::string(kParts) + R"PY(
h, x = read('seq.dat')
h, y = read('seq_out.dat')
# The last 10% of the 2048 words are pairs 922 .. 1024 of the complex view.
pairs = x.reshape(1024, 2).T
want = corrected(pairs, 922, 1024)
check('sequential', y.reshape(1024, 2).T, want, 1e-4)
check('not sequential', read('noseq_out.dat')[1], corrected(x, 1843, 2048), 1e-4)
x = parts('dmx.dat', 256)
check('delay points kept', parts('dmx_out.dat', 256), corrected(x, 230, 256, 69), 1e-4)
check('no delay', parts('nodmx_out.dat', 256), corrected(x, 230, 256), 1e-4)
)PY");
}

TEST(ConstantBaseline, Refusals) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", offsetData(32, 2, false));
    // A single region may stand without -slice, but two regions may not.
    struct Case {
        const char *flags, *message;
    } cases[] = {
        {"-reg 1 2 3", "CBF Error: odd region list count.\n"},
        {"-reg 1 2 3 4", "CBF Error: reg/slice count mismatch.\n"},
        {"-reg", "CBF Error: reg/slice count mismatch.\n"},
        {"-reg 1 4 -slice 1", "CBF Error: reg/slice count mismatch.\n"},
    };
    for (const Case &c : cases) {
        const auto r = runIn(dir, std::string("vorlund -in in.dat -fn CBF ") + c.flags + " -out o.dat -ov");
        EXPECT_NE(r.status, 0) << c.flags;
        // Searching backwards from position 0 can only match there, so stderr must begin with the
        // message.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << c.flags << "\n" << r.err;
    }
}

}  // namespace
}  // namespace functest
