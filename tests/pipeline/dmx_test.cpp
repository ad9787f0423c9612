// DMX and HA on streams written by the test: the oversampling delay moved
// in and taken out again, its header words and sizes, the refusal of a delay
// that leaves no points; the Walsh-Hadamard transform against numpy and its
// inverse restoring the zero-filled input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"

namespace functest {
namespace {

// Complex time-domain vectors of n points: complex exponentials under a
// Gaussian envelope that vanishes at both ends, so that a shift by a
// fraction of a point is well defined; with a spike the first point is not
// zero.
DataSet fids(int n, int vectors, bool spike = false) {
    // The X axis is complex and Y is real, so each vector holds 2n floats, all n real parts first
    // and then the n imaginary ones.
    DataSet d = makeData({n, vectors}, {true, false});
    for (int v = 0; v < vectors; v++) {
        std::vector<float> re, im;
        for (int k = 0; k < n; k++) {
            // The envelope is centred on n/2 with a width of n/10. For n = 200 the first point
            // gives exp(-(100/20)^2) = exp(-25), about 1.4e-11, far below the 1e-5 tolerance of
            // the checks.
            const double envelope = std::exp(-std::pow((k - 0.5 * n) / (0.1 * n), 2));
            const double phase = (0.3 + 0.05 * v) * k;
            // Only the real part of point 0 gets the 0.25. Without it that point is practically
            // zero, and a doubled first point could not be told from an unchanged one.
            re.push_back(float(envelope * std::cos(phase)) + (spike && k == 0 ? 0.25f : 0.0f));
            im.push_back(float(envelope * std::sin(phase)));
        }
        re.insert(re.end(), im.begin(), im.end());
        d.vectors.push_back(re);
    }
    return d;
}

// Python helper put in front of a check script. It reads a file as rows of n real then n imaginary
// values and returns the header with a complex array of shape (vectors, n), so n must be the size
// after any cut.
const char *kComplex = R"PY(
def cx(path, n):
    h, x = read(path)
    x = x.reshape(-1, 2, n)
    return h, x[:, 0, :] + 1j * x[:, 1, :]
)PY";

TEST(OversamplingFunction, ForwardThenInverseRestoresTheData) {
    vltest::TempDir dir;
    // The spiked data serves the whole-point delay. The fractional delay gets the smooth data,
    // because a jump at the edge has no well-defined value between points.
    writeData(dir, "in.dat", fids(200, 2, true));
    writeData(dir, "smooth.dat", fids(200, 2));
    RUN_OK(dir, "vorlund -in in.dat -fn DMX -df 12 -out fwd.dat -ov");
    RUN_OK(dir, "vorlund -in fwd.dat -fn DMX -df 12 -inv -out back.dat -ov");
    // The fractional case runs through a pipe, so the inverse stage works on a stream straight
    // from the forward one.
    RUN_OK(dir, "vorlund -in smooth.dat -fn DMX -df 7.37 | vorlund -fn DMX -df 7.37 -inv -out backf.dat -ov");
    const Output back = readOutput(dir, "back.dat");
    // The inverse drops the whole part of the delay and two more points: 200 - 12 - 2 = 186. The
    // fractional run follows the same count, 200 - 7 - 2 = 191, which is the size the script
    // passes to cx.
    EXPECT_EQ(back.get(vl::NDSIZE, 1), 186.0f);
    EXPECT_EQ(back.get(vl::FDDMXFLAG), 1.0f);
    EXPECT_NUMPY_OK(dir, "check.py", std::string(kComplex) + R"PY(
h, x = cx('in.dat', 200)
h, f = cx('fwd.dat', 200)
# A whole-point delay moves the signal 12 points later.
check('delayed', np.abs(f[:, 12:]), np.abs(x[:, :188]), 1e-5)
check('delayed start', np.abs(f[:, :12]), np.zeros((2, 12)), 1e-5)
h, b = cx('back.dat', 186)
# The delay taken out again: the points come back, the first one doubled.
want = x[:, :186].copy()
want[:, 0] *= 2
check('restored', b, want, 1e-5)
h, x = cx('smooth.dat', 200)
h, b = cx('backf.dat', 191)
check('restored fraction', b, x[:, :191], 1e-5)
)PY");
}

TEST(OversamplingFunction, HeaderAndSizes) {
    vltest::TempDir dir;
    DataSet d = fids(1000, 1);
    // The delay is stored in the header so that the runs below can show when it is used and when
    // it is ignored.
    d.set(vl::FDDMXVAL, 0, 67.98);
    writeData(dir, "in.dat", d);
    // With neither -df nor -auto there is no delay, even though the header holds 67.98, and the
    // data must come through bit for bit.
    RUN_OK(dir, "vorlund -in in.dat -fn DMX -out zero.dat -ov");
    EXPECT_EQ(readOutput(dir, "zero.dat").data, d.vectors[0]);
    RUN_OK(dir, "vorlund -in in.dat -fn DMX -df 20 -out fwd.dat -ov");
    // The forward direction keeps the size: 1000 real and 1000 imaginary floats.
    EXPECT_EQ(readOutput(dir, "fwd.dat").data.size(), 2000u);
    // With -auto the delay is the header's 67.98, leaving 1000 - 67 - 2 = 931 points. The size,
    // apodization and time-domain words must all follow the cut.
    RUN_OK(dir, "vorlund -in in.dat -fn DMX -auto -inv -out inv.dat -ov");
    const Output inv = readOutput(dir, "inv.dat");
    for (int parm : {vl::NDSIZE, vl::NDAPOD, vl::NDTDSIZE}) EXPECT_EQ(inv.get(parm, 1), 931.0f) << parm;
    EXPECT_EQ(inv.data.size(), 2u * 931u);
    EXPECT_EQ(inv.get(vl::FDDMXFLAG), 1.0f);
    // With -hdr the delay from the command line replaces the 67.98 in the header and FDDMXFLAG
    // ends as 0, where the plain inverse sets it to 1. The points are still cut, 1000 - 12 - 2 =
    // 986.
    RUN_OK(dir, "vorlund -in in.dat -fn DMX -df 12.5 -inv -hdr -out hdr.dat -ov");
    const Output hdr = readOutput(dir, "hdr.dat");
    EXPECT_FLOAT_EQ(hdr.get(vl::FDDMXVAL), 12.5f);
    EXPECT_EQ(hdr.get(vl::FDDMXFLAG), 0.0f);
    EXPECT_EQ(hdr.get(vl::NDSIZE, 1), 986.0f);
    // -noauto after -auto: the delay from the command line, here none.
    RUN_OK(dir, "vorlund -in in.dat -fn DMX -auto -noauto -out noauto.dat -ov");
    EXPECT_EQ(readOutput(dir, "noauto.dat").data, d.vectors[0]);
}

TEST(OversamplingFunction, WarnsOffTheDetectedAxisAndRefusesEmptyResults) {
    vltest::TempDir dir;
    DataSet spectrum = fids(64, 1);
    spectrum.set(vl::NDFTFLAG, 1, 1);
    // The stage number in the warning is this count plus one, hence "Function 4" below.
    spectrum.set(vl::FDPIPECOUNT, 0, 3);
    writeData(dir, "spec.dat", spectrum);
    // Read from a pipe, the stage is the fourth.
    const auto warned = RUN_OK(dir, "vorlund -fn DMX -df 2 -out out.dat -ov < spec.dat");
    EXPECT_NE(warned.err.find("\nVorlund DMX Function 4:\n Warning: the DMX function is intended for the directly\n"
                              " detected dimension of time-domain data.\n"),
              std::string::npos)
        << warned.err;
    // The warning does not stop the function: all 64 complex points, 128 floats, are still
    // written.
    EXPECT_EQ(readOutput(dir, "out.dat").data.size(), 128u);
    writeData(dir, "short.dat", fids(10, 1));
    // Ten points less 8 and 2 leaves none. The negative delay is refused as well, so its sign does
    // not save it.
    for (const char *flags : {"-df 8 -inv", "-df -9.5 -inv"}) {
        const auto r = runIn(dir, std::string("vorlund -in short.dat -fn DMX ") + flags + " -out o.dat -ov");
        EXPECT_NE(r.status, 0) << flags;
        EXPECT_NE(r.err.find("DMX Error: a delay of"), std::string::npos) << r.err;
    }
    // A delay of 7 is the largest whole one that ten points allow: 10 - 7 - 2 = 1 point.
    RUN_OK(dir, "vorlund -in short.dat -fn DMX -df 7 -inv -out one.dat -ov");
    EXPECT_EQ(readOutput(dir, "one.dat").get(vl::NDSIZE, 1), 1.0f);
}

TEST(HadamardFunction, SequencyOrderAndInverse) {
    vltest::TempDir dir;
    // Twelve points are not a power of two, so the transform has to zero fill to 16.
    DataSet d = makeData({12, 2}, {true, false});
    for (int v = 0; v < 2; v++) {
        std::vector<float> vec;
        // A fixed pattern of values from -2 to 4. The first 12 floats of each vector are the real
        // parts and the last 12 the imaginary ones.
        for (int k = 0; k < 24; k++) vec.push_back(float((k * 5 + v * 3) % 7) - 2.0f);
        d.vectors.push_back(vec);
    }
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn HA -out ha.dat -ov");
    RUN_OK(dir, "vorlund -in in.dat -fn HA | vorlund -fn HA -inv -out back.dat -ov");
    // Five real points are filled to 8, which covers data without an imaginary half.
    DataSet r = makeData({5, 1}, {false, false});
    r.vectors = {{1, -2, 3, 0.5f, 4}};
    writeData(dir, "real.dat", r);
    RUN_OK(dir, "vorlund -in real.dat -fn HA -out real_ha.dat -ov");
    const Output ha = readOutput(dir, "ha.dat"), back = readOutput(dir, "back.dat");
    EXPECT_EQ(ha.get(vl::NDSIZE, 1), 16.0f);
    EXPECT_EQ(ha.get(vl::NDFTFLAG, 1), 1.0f);
    // The forward run marks the axis as transformed and the inverse clears the mark again, but the
    // size stays 16. The script therefore compares the result with the padded input, not with the
    // original 12 points.
    EXPECT_EQ(back.get(vl::NDFTFLAG, 1), 0.0f);
    EXPECT_EQ(readOutput(dir, "real_ha.dat").get(vl::FDQUADFLAG), 1.0f);
    // The reference matrix is built by doubling, and its rows are then sorted by their number of
    // sign changes. For n = 4 the rows have 0, 3, 1 and 2 changes, so they are taken in the order
    // 0, 2, 3, 1. The product carries no 1/n, so the inverse has to make up for the factor of 16.
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
def walsh(n):
    h = np.array([[1.0]])
    while len(h) < n:
        h = np.block([[h, h], [h, -h]])
    changes = [(np.diff(row) != 0).sum() for row in h]
    return h[np.argsort(changes)]
h, x = read('in.dat')
x = x.reshape(2, 2, 12)
padded = np.concatenate([x, np.zeros((2, 2, 4))], axis=2)
h, y = read('ha.dat')
check('transform', y.reshape(2, 2, 16), padded @ walsh(16).T, 1e-4)
h, y = read('back.dat')
check('restored', y.reshape(2, 2, 16), padded, 1e-5)
h, y = read('real_ha.dat')
check('real data', y, np.array([1, -2, 3, 0.5, 4, 0, 0, 0]) @ walsh(8).T, 1e-5)
)PY");
}

}  // namespace
}  // namespace functest
