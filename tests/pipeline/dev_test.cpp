// DEV on complex time-domain vectors written by the test: output sizes and
// calibration, the measured points kept in front of the model, one seed
// repeating a run, and data outside the model's domain refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"

namespace functest {
namespace {

// Two FIDs of 64 complex points: a few damped signals.
DataSet fids(int n = 64, int rows = 2) {
    DataSet d = makeData({n, rows}, {true, false});
    d.set(vl::NDOBS, 1, 500.0);
    d.set(vl::NDCAR, 1, 4.7);
    d.set(vl::NDSW, 1, 6000.0);
    for (int v = 0; v < rows; v++) {
        std::vector<cfloat> c;
        for (int t = 0; t < n; t++)
            c.push_back(3.0 * std::exp(cfloat(-0.04 * t, (0.6 + 0.1 * v) * t)) +
                        1.0 * std::exp(cfloat(-0.02 * t, -1.3 * t)));
        d.vectors.push_back(joined(c));
    }
    return d;
}

const std::string kQuick = "-nsig 2 -tc 20 -oc 60 -gc 5";

// One damped exponential on each FID, c(t) = A exp((-0.03 + i w) t): the
// model has a signal of that form, so its extension must follow the closed
// form to within 2 per cent of A.
TEST(DevFunction, ExtendsEachVectorToTwiceItsLength) {
    vltest::TempDir dir;
    DataSet d = fids();
    d.vectors.clear();
    for (const auto &[amp, w] : {std::pair{3.0, 0.6}, std::pair{2.0, -0.9}}) {
        std::vector<cfloat> c;
        for (int t = 0; t < 64; t++) c.push_back(amp * std::exp(cfloat(-0.03 * t, w * t)));
        d.vectors.push_back(joined(c));
    }
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn DEV -nsig 2 -out out.dat");
    const Output out = readOutput(dir, "out.dat");
    EXPECT_EQ(out.get(vl::NDSIZE, 1), 128.0f);
    EXPECT_EQ(out.get(vl::NDAPOD, 1), 128.0f);
    EXPECT_EQ(out.get(vl::NDTDSIZE, 1), 128.0f);
    EXPECT_EQ(out.get(vl::NDCENTER, 1), 65.0f);
    EXPECT_FLOAT_EQ(out.get(vl::NDORIG, 1), float(500.0 * 4.7 - (128 - 64 - 1) * 6000.0 / 128));
    EXPECT_EQ(vl::getFDATASliceCount64(out.hdr.data()), 2);
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
h, x = read('in.dat')
hy, y = read('out.dat')
x = x.reshape(2, 2, 64)
y = y.reshape(2, 2, 128)
check('measured points', y[:, :, :64], x, 0)
t = np.arange(64, 128)
for v, (amp, w) in enumerate(((3.0, 0.6), (2.0, -0.9))):
    want = amp * np.exp((-0.03 + 1j * w) * t)
    check('extension of FID %d' % v, y[v, 0, 64:] + 1j * y[v, 1, 64:], want, 0.02 * amp)
)PY");
}

TEST(DevFunction, OneSeedRepeatsARun) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", fids());
    RUN_OK(dir, "vorlund -in in.dat -fn DEV " + kQuick + " -rand 4242 -out a.dat -ov");
    RUN_OK(dir, "vorlund -in in.dat -fn DEV " + kQuick + " -rand 4242 -out b.dat -ov");
    RUN_OK(dir, "vorlund -in in.dat -fn DEV " + kQuick + " -rand 4243 -out c.dat -ov");
    EXPECT_EQ(vltest::readBytes(dir.file("a.dat")), vltest::readBytes(dir.file("b.dat")));
    EXPECT_NE(readOutput(dir, "a.dat").data, readOutput(dir, "c.dat").data);
}

TEST(DevFunction, TwoAxesWriteTheWholePlaneAfterItsLastRow) {
    vltest::TempDir dir;
    // 4 complex Y points stored as 8 interleaved rows of 8 complex X points.
    DataSet d = makeData({8, 8}, {true, true});
    for (int v = 0; v < 8; v++) {
        std::vector<cfloat> c;
        for (int t = 0; t < 8; t++) c.push_back(std::exp(cfloat(-0.1 * t - 0.2 * (v / 2), 0.7 * t + 0.3 * v)));
        d.vectors.push_back(joined(c));
    }
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn DEV -ndim 2 " + kQuick + " -out out.dat -ov");
    const Output out = readOutput(dir, "out.dat");
    EXPECT_EQ(out.get(vl::NDSIZE, 1), 16.0f);
    EXPECT_EQ(out.get(vl::NDSIZE, 2), 16.0f);
    EXPECT_EQ(out.get(vl::NDTDSIZE, 2), 8.0f);
    EXPECT_EQ(vl::getFDATASliceCount64(out.hdr.data()), 16);
    ASSERT_EQ(out.data.size(), 16u * 32u);
    // The measured rows keep their places: row v of the input is the start
    // of output row v, real and imaginary.
    for (int v = 0; v < 8; v++)
        for (int t = 0; t < 8; t++) {
            EXPECT_EQ(out.data[v * 32 + t], d.vectors[v][t]) << "row " << v << " point " << t;
            EXPECT_EQ(out.data[v * 32 + 16 + t], d.vectors[v][8 + t]) << "row " << v << " imaginary point " << t;
        }
    // An odd row count leaves a real row without its imaginary partner: it
    // is refused rather than gathered past the plane.
    d.set(vl::NDSIZE, 2, 7);
    vl::setFDATASliceCount64(d.hdr.data(), 7);
    d.vectors.pop_back();
    writeData(dir, "odd.dat", d);
    const auto r = runIn(dir, "vorlund -in odd.dat -fn DEV -ndim 2 " + kQuick + " -out o.dat -ov");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("SASE Error: more rows than the plane holds."), std::string::npos) << r.err;
}

TEST(DevFunction, RefusesDataOutsideTheModel) {
    vltest::TempDir dir;
    DataSet freq = fids();
    freq.set(vl::NDFTFLAG, 1, 1);
    writeData(dir, "freq.dat", freq);
    DataSet real = makeData({16, 2}, {false, false});
    real.vectors.assign(2, std::vector<float>(16, 1.0f));
    writeData(dir, "real.dat", real);
    writeData(dir, "in.dat", fids());
    const struct {
        const char *command;
        const char *message;
    } cases[] = {
        {"vorlund -in freq.dat -fn DEV -out o.dat -ov", "SASE Error: data must be complex time-domain."},
        {"vorlund -in real.dat -fn DEV -out o.dat -ov", "SASE Error: data must be complex time-domain."},
        {"vorlund -in in.dat -fn DEV -ndim 3 -out o.dat -ov", "SASE Error: Bad NDIM 3."},
        {"vorlund -in in.dat -fn DEV -ndim 0 -out o.dat -ov", "SASE Error: Bad NDIM 0."},
        {"vorlund -in in.dat -fn DEV -xFreqTol 1e-9 -out o.dat -ov",
         "NOSA Error: floating point bit allocation overflow."},
    };
    for (const auto &c : cases) {
        const auto r = runIn(dir, c.command);
        EXPECT_NE(r.status, 0) << c.command;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << "\n" << r.err;
    }
}

}  // namespace
}  // namespace functest
