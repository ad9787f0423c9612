// QMIX and QART on streams written by the test, against numpy: channel sums
// and differences and complex coefficients, the header's sizes; a fixed
// artefact correction through the time domain, the automatic search on a
// synthetic artefact of known amplitude and phase, and the search on
// time-domain data.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"
#include "pipeline/nmrproc.h"

namespace functest {
namespace {

// ny complex vectors of nx points.
DataSet channels(int nx, int ny) {
    DataSet d = makeData({nx, ny}, {true, false});
    for (int v = 0; v < ny; v++) {
        std::vector<float> vec;
        for (int j = 0; j < 2 * nx; j++) vec.push_back(float((5 * j + 11 * v + j * v) % 17) - 8.0f + 0.5f * v);
        d.vectors.push_back(vec);
    }
    return d;
}

// numpy: the complex vectors of a file, one row each.
const char *kComplexRows = R"PY(
def rows(path, nx):
    h, x = read(path)
    x = x.reshape(-1, 2, nx)
    return h, x[:, 0, :] + 1j * x[:, 1, :]
)PY";

TEST(QmixFunction, SumAndDifferenceOfChannelPairs) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", channels(8, 6));
    RUN_OK(dir, "vorlund -in in.dat -fn QMIX -ic 2 -oc 2 -cList 1 1 1 -1 -out out.dat -ov");
    EXPECT_NUMPY_OK(dir, "check.py", std::string(kComplexRows) + R"PY(
h, x = rows('in.dat', 8)
hy, y = rows('out.dat', 8)
check('first outputs', y[0::2], x[0::2] + x[1::2], 1e-5)
check('second outputs', y[1::2], x[0::2] - x[1::2], 1e-5)
)PY");
    const Output out = readOutput(dir, "out.dat");
    EXPECT_EQ(out.get(vl::NDSIZE, 2), 6.0f);
    EXPECT_EQ(vl::getFDATASliceCount64(out.hdr.data()), 6);
}

TEST(QmixFunction, ComplexCoefficientsThreeToTwo) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", channels(5, 7));  // the seventh vector starts a set that never completes
    RUN_OK(dir, "vorlund -in in.dat -fn QMIX -ic 3 -oc 2 -cList 0.5,0.25 0,1 -1 2 0,-0.5 1.5,1.5 -out out.dat -ov");
    EXPECT_NUMPY_OK(dir, "check.py", std::string(kComplexRows) + R"PY(
h, x = rows('in.dat', 5)
hy, y = rows('out.dat', 5)
c = np.array([[0.5 + 0.25j, 1j], [-1, 2], [-0.5j, 1.5 + 1.5j]])
sets = x[:6].reshape(2, 3, 5)
want = np.einsum('sin,ij->sjn', sets, c).reshape(4, 5)
check('outputs', y, want, 1e-5)
)PY");
    const Output out = readOutput(dir, "out.dat");
    EXPECT_EQ(out.get(vl::NDSIZE, 2), 4.0f);  // 2 x 7 / 3
    EXPECT_EQ(out.get(vl::FDQUADFLAG), 0.0f);
    EXPECT_EQ(out.get(vl::NDQUADFLAG, 1), 0.0f);
}

TEST(QmixFunction, FewerOutputsHalveTheYAxis) {
    vltest::TempDir dir;
    DataSet d = channels(4, 8);
    d.set(vl::NDAPOD, 2, 7);
    d.set(vl::NDTDSIZE, 2, 7);
    writeData(dir, "in.dat", d);
    RUN_OK(dir, "vorlund -in in.dat -fn QMIX -ic 2 -oc 1 -cList 1 1 -time -out out.dat -ov");
    const Output out = readOutput(dir, "out.dat");
    EXPECT_EQ(out.get(vl::NDSIZE, 2), 4.0f);
    EXPECT_EQ(out.get(vl::NDAPOD, 2), 3.0f);
    EXPECT_EQ(out.get(vl::NDTDSIZE, 2), 3.0f);
    EXPECT_EQ(vl::getFDATASliceCount64(out.hdr.data()), 4);
    EXPECT_EQ(out.data.size(), 4u * 8u);
}

TEST(QmixFunction, RefusesBadCounts) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", channels(4, 4));
    for (const char *flags : {"-ic 0", "-ic 2 -oc 3 -cList 1 2 3 4 5"}) {
        const auto r = runIn(dir, std::string("vorlund -in in.dat -fn QMIX ") + flags + " -out out.dat -ov");
        EXPECT_NE(r.status, 0) << flags;
        EXPECT_NE(r.err.find("QMIX Error"), std::string::npos) << r.err;
    }
}

int writes = 0;
int failFirstWrite(vl::DataInfo *) { return ++writes == 1 ? 5 : 0; }

TEST(QmixFunction, StopsWhenAnEarlierOutputOfASetFails) {
    DataSet d = channels(4, 2);
    std::vector<std::string> words = {"test", "-fn", "QMIX", "-oc", "3", "-cList", "1", "2", "3"};
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    vl::ProcessInfo process;
    ASSERT_EQ(vl::initProcess(&process, int(argv.size()), argv.data(), d.hdr.data(), nullptr, "test"), 0);
    const vl::PutSliceFn previous = vl::setPutSlice(failFirstWrite);
    std::copy(d.vectors[0].begin(), d.vectors[0].begin() + 4, process.dataInfo.rdata);
    const int status = vl::execProcess(&process);
    vl::setPutSlice(previous);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(writes, 1);
    vl::freeProcess(&process);
}

// A complex frequency-domain data set from time-domain signals with Gaussian
// envelopes (their real spectra fall to nothing away from the lines); the
// imaginary channel is distorted as I = (I0 - f0 R) / (1 + a0), which the
// correction with a = a0, f = f0 undoes and which puts a mirror image of each
// line at the opposite frequency. Two vectors, 64 points, NDAPOD 48.
const char *kArtefact = R"PY(
n, td = 64, 48
t = np.arange(n)
lines = ((0.9, 12.0), (1.2, 10.0))
def spectrum(fid):
    # The system's forward transform: positive exponent, zero frequency at n/2.
    return np.fft.fftshift(np.fft.ifft(fid) * n)
def time_domain(spec):
    return np.fft.fft(np.fft.ifftshift(spec)) / n
def clean(w, s):
    # The first point halved: no constant baseline under the real spectrum.
    return np.exp(1j * w * t - (t / s) ** 2) * (t < td) * np.where(t == 0, 0.5, 1.0)
fids = []
for w, s in lines:
    r, i0 = clean(w, s).real, clean(w, s).imag
    fids.append(r + 1j * (i0 - f0 * r) / (1 + a0))
specs = [spectrum(f) for f in fids]
)PY";

void writeSpectra(const vltest::TempDir &dir, double a0, double f0) {
    const std::string script = "a0, f0 = " + std::to_string(a0) + ", " + std::to_string(f0) + "\n" + kArtefact + R"PY(
out = np.concatenate([np.concatenate([s.real, s.imag]) for s in specs]).astype(np.float32)
out.tofile('spectra.raw')
)PY";
    ASSERT_EQ(runNumpy(dir, "make.py", script), "OK\n");
    DataSet d = makeData({64, 2}, {true, false});
    d.set(vl::NDFTFLAG, 1, 1);
    d.set(vl::NDAPOD, 1, 48);
    const auto raw = vltest::bytesToFloats(vltest::readBytes(dir.file("spectra.raw")));
    d.vectors = {std::vector<float>(raw.begin(), raw.begin() + 128), std::vector<float>(raw.begin() + 128, raw.end())};
    writeData(dir, "in.dat", d);
}

TEST(QartFunction, FixedCorrectionThroughTheTimeDomain) {
    vltest::TempDir dir;
    writeSpectra(dir, 0.3, 0.2);
    RUN_OK(dir, "vorlund -in in.dat -fn QART -a 0.3 -f 0.2 -out out.dat -ov");
    EXPECT_NUMPY_OK(dir, "check.py", std::string("a0, f0 = 0.3, 0.2\n") + kArtefact + kComplexRows + R"PY(
hy, y = rows('out.dat', n)
for k, s in enumerate(specs):
    g = time_domain(s)
    g = g.real + 1j * ((1 + a0) * g.imag + f0 * g.real)
    g[td:] = 0
    check('vector %d' % k, y[k], spectrum(g), 2e-3)
    # The corrected data are the undistorted signal's spectrum.
    check('clean %d' % k, y[k], spectrum(clean(*lines[k])), 2e-3)
)PY");
}

TEST(QartFunction, AutomaticSearchFindsTheArtefact) {
    vltest::TempDir dir;
    // Grid values of the default 16 by 16 search over -0.01 .. 0.01.
    const double a0 = -0.01 + 12 * 0.02 / 15, f0 = -0.01 + 3 * 0.02 / 15;
    writeSpectra(dir, a0, f0);
    // The region holds the mirror images (near points 42 and 45), not the lines.
    const auto r = RUN_OK(dir, "vorlund -in in.dat -fn QART -auto -x1 37 -xn 51 -y1 1 -yn 2 -out out.dat -ov");
    float a[2], f[2];
    size_t at = 0;
    for (int k = 0; k < 2; k++) {
        at = r.err.find("Value A: ", at);
        ASSERT_NE(at, std::string::npos) << r.err;
        ASSERT_EQ(sscanf(r.err.c_str() + at, "Value A: %f Value F: %f", &a[k], &f[k]), 2);
        at++;
        EXPECT_NEAR(a[k], a0, 1e-4) << k;
        EXPECT_NEAR(f[k], f0, 1e-4) << k;
    }
    EXPECT_NUMPY_OK(
        dir, "check.py",
        "a0, f0 = " + std::to_string(a0) + ", " + std::to_string(f0) + "\n" + kArtefact + kComplexRows + R"PY(
hy, y = rows('out.dat', n)
for k in range(2):
    check('clean %d' % k, y[k], spectrum(clean(*lines[k])), 2e-3)
)PY");
}

TEST(QartFunction, SearchOnTimeDomainDataWarnsAndRuns) {
    vltest::TempDir dir;
    DataSet d = channels(16, 3);
    writeData(dir, "in.dat", d);
    const auto r = RUN_OK(dir, "vorlund -in in.dat -fn QART -auto -aCnt 3 -fCnt 3 -out out.dat -ov");
    EXPECT_NE(r.err.find("Vorlund QART Warning: the Auto-Mode\nshould be used on Freq-Domain data.\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("Value A: "), std::string::npos);
    EXPECT_EQ(readOutput(dir, "out.dat").data.size(), 3u * 32u);
}

TEST(QartFunction, WithoutChangesTheDataPassUnchanged) {
    vltest::TempDir dir;
    writeData(dir, "in.dat", channels(16, 2));
    RUN_OK(dir, "vorlund -in in.dat -fn QART -a 0 -f 0 -out out.dat -ov");
    EXPECT_NUMPY_OK(dir, "check.py", R"PY(
h, x = read('in.dat')
hy, y = read('out.dat')
check('data', y, x, 0)
)PY");
}

}  // namespace
}  // namespace functest
