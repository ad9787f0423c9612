// MEM on data the tests write: the maxima of 1D and 2D reconstructions
// against the Fourier transform computed in numpy, the chi-square on its way
// to the aim, the log files of every iterate and their headers, the output
// sizes and calibration, and the refusals of bad dimension counts and mixed
// domains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "format/fdatap.h"
#include "funcfixture.h"
#include "numpycheck.h"

namespace functest {
namespace {

// Point n of a line: amp exp((2 pi i k / 512 - decay) n), k on the grid of
// a 512-point spectrum.
struct Line {
    double amp;
    int k;
    double decay;
};

// A 1D FID of 128 complex points with a little Gaussian noise.
DataSet fid(const std::vector<Line> &lines, double noise, int n = 128) {
    DataSet d = makeData({n}, {true});
    d.set(vl::NDOBS, 1, 500.0);
    d.set(vl::NDCAR, 1, 4.7);
    d.set(vl::NDSW, 1, 5000.0);
    std::mt19937 gen(7);
    std::normal_distribution<double> g(0.0, noise);
    std::vector<cfloat> c(n);
    for (int t = 0; t < n; t++) {
        for (const Line &l : lines) c[t] += l.amp * std::exp(cfloat(-l.decay * t, 2 * M_PI * l.k * t / 512.0));
        c[t] += cfloat(g(gen), g(gen));
    }
    d.vectors.push_back(joined(c));
    return d;
}

const std::vector<Line> kTwoLines = {{10.0, 60, 0.02}, {6.0, -100, 0.03}};

// Chi/N of every iteration, from the report lines.
std::vector<double> chiPerIteration(const std::string &err) {
    std::vector<double> chi;
    const std::regex line(R"(\|\s+(\d+)\. Chi/N:\s+([0-9.]+))");
    for (std::sregex_iterator it(err.begin(), err.end(), line), end; it != end; ++it)
        chi.push_back(std::stod((*it)[2]));
    return chi;
}

TEST(MemFunction, TwoLinesAtTheirTransformPeaks) {
    vltest::TempDir dir;
    writeData(dir, "fid.dat", fid(kTwoLines, 0.3));
    RUN_OK(dir, "vorlund -in fid.dat -fn MEM -sigma 0.3 -out mem.dat -ov");
    // The same spectrum from a spectrum: zero fill and transform first.
    RUN_OK(dir, "vorlund -in fid.dat -fn ZF -size 512 | vorlund -fn FT | vorlund -fn MEM -sigma 0.3 -out fmem.dat -ov");
    const Output out = readOutput(dir, "mem.dat");
    EXPECT_EQ(out.data.size(), 512u);
    EXPECT_EQ(out.get(vl::NDFTFLAG, 1), 1.0f);
    EXPECT_EQ(out.get(vl::NDQUADFLAG, 1), 1.0f);
    EXPECT_EQ(out.get(vl::NDCENTER, 1), 257.0f);
    EXPECT_EQ(out.get(vl::NDAPOD, 1), 256.0f);
    EXPECT_NUMPY_OK(dir, "peaks.py", R"PY(
def peaks(v):
    # The two largest local maxima.
    at = [i for i in range(1, len(v) - 1) if v[i] > v[i - 1] and v[i] >= v[i + 1]]
    return sorted(sorted(at, key=lambda i: v[i])[-2:])

h, x = read('fid.dat')
fid = x[:128] + 1j * x[128:]
# The system's forward transform: positive exponent, zero frequency in the middle.
ft = np.fft.fftshift(512 * np.fft.ifft(fid, 512)).real
want = peaks(ft)
check('lines', want, [256 - 60, 256 + 100], 0)
for name in ('mem.dat', 'fmem.dat'):
    hm, m = read(name)
    check(name + ' maxima', peaks(m), want, 0)
    # Away from the lines the reconstruction is flat.
    mask = np.ones(512, bool)
    for p in want:
        mask[p - 12:p + 13] = False
    check(name + ' baseline', np.abs(m[mask]).max() < 0.05 * m.max(), True, 0)
)PY");
}

// The numpy helpers below turn a real spectrum back into the time data it
// stands for: along each axis the inverse transform, the negative times
// dropped and the positive ones doubled (the signal is causal).
const char *const kCausal = R"PY(
def causal(s, axis):
    m = s.shape[axis]
    t = np.moveaxis(np.fft.fft(np.fft.ifftshift(s, axes=axis), axis=axis) / m, axis, 0).copy()
    t[1:m // 2] *= 2
    t[m // 2:] = 0
    return np.moveaxis(t, 0, axis)
)PY";

// Three lines of equal width at 4 : 2 : 1; the reconstruction convolved
// back with its EM window (a closed form) must meet the data to the
// chi-square it reports, at or below the aim, and the lines' areas must keep
// the ratio of their amplitudes.
TEST(MemFunction, ConvolvedBackTheMapMeetsTheData) {
    vltest::TempDir dir;
    writeData(dir, "fid.dat", fid({{8.0, 60, 0.02}, {4.0, -100, 0.02}, {2.0, 150, 0.02}}, 0.1));
    const auto r =
        RUN_OK(dir, "vorlund -in fid.dat -fn MEM -sigma 0.1 -nozero -conv EM -cQ1 20 -report 1 -out mem.dat -ov");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, std::regex(R"(C/N:\s+([0-9.]+) .* CHI2\n)"))) << r.err;
    std::ostringstream py;
    py << kCausal << "reported = " << m[1] << R"PY(
h, x = read('fid.dat')
d = x[:128] + 1j * x[128:]
d[0] *= 0.5                       # the first point is halved before the fit
hm, f = read('mem.dat')
mock = causal(f, 0)[:128] * np.exp(-np.pi * 20 * np.arange(128) / 5000.0)
r = (d - mock) / 0.1
chiN = (1 + np.sum(np.abs(r[1:]) ** 2)) / 2 / 128    # the first point counts 1
check('chi/N as reported', chiN, reported, 0.006)
check('chi/N at the aim', chiN <= 1.0, True, 0)
area = [f[256 - k - 20:256 - k + 21].sum() for k in (60, -100, 150)]
check('areas', np.array(area) / area[0], [1.0, 0.5, 0.25], 0.03)
)PY";
    EXPECT_NUMPY_OK(dir, "chi.py", py.str());

    // The same window from its default file, apod.x, written here.
    std::vector<float> window(128);
    for (int t = 0; t < 128; t++) window[t] = static_cast<float>(std::exp(-M_PI * 20 * t / 5000.0));
    vltest::writeVl(dir.file("apod.x"), makeData({128}, {false}).hdr, window);
    RUN_OK(dir, "vorlund -in fid.dat -fn MEM -sigma 0.1 -nozero -xconv FILE -out file.dat -ov");
    const Output closed = readOutput(dir, "mem.dat");
    expectNear(readOutput(dir, "file.dat").data, closed.data,
               1e-4 * *std::max_element(closed.data.begin(), closed.data.end()), "window file");
}

TEST(MemFunction, ChiSquareFallsToTheAim) {
    vltest::TempDir dir;
    writeData(dir, "fid.dat", fid(kTwoLines, 0.3));
    const auto r = RUN_OK(dir, "vorlund -in fid.dat -fn MEM -sigma 0.3 -report 2 -out mem.dat -ov");
    const auto chi = chiPerIteration(r.err);
    ASSERT_GE(chi.size(), 3u) << r.err;
    EXPECT_GT(chi.front(), 10.0);
    EXPECT_LT(chi.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(chi.rbegin(), chi.rend())) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, std::regex(R"(  1\. It:\s+(\d+) .* C/N:\s+([0-9.]+) .* (\w+)\n)")))
        << r.err;
    EXPECT_EQ(std::stoul(m[1]), chi.size());
    EXPECT_LT(std::stod(m[2]), 1.0);
    EXPECT_EQ(m[3], "CHI2");
}

// How a run ends: the iteration of the final line and its reason, with the
// stop tests made only from -itmin on and in their order.
TEST(MemFunction, StopRules) {
    vltest::TempDir dir;
    writeData(dir, "fid.dat", fid(kTwoLines, 0.3));
    const struct {
        const char *flags;
        int iteration;
        const char *reason;
    } cases[] = {
        // No test before -itmin: the loop runs out after -itmax.
        {"-itmin 9 -itmax 5", 6, "NONE"},
        {"-itmin 1 -itmax 4", 4, "MAXIT"},
        {"-itmin 2 -zLim 0.01", 2, "CONV"},
        // Too large an update: chi-square rises, then is no number at all;
        // both count as divergence.
        {"-alpha 0.5 -div 1", 0, "DIV"},
        {"-alpha 0.5", 0, "DIV"},
    };
    for (const auto &c : cases) {
        const auto r =
            RUN_OK(dir, std::string("vorlund -in fid.dat -fn MEM -sigma 0.3 -report 2 -out m.dat -ov ") + c.flags);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.err, m, std::regex(R"(  1\. It:\s+(\d+) .* (\w+)\n)"))) << r.err;
        EXPECT_EQ(m[2], c.reason) << c.flags << "\n" << r.err;
        if (c.iteration) {
            EXPECT_EQ(std::stoi(m[1]), c.iteration) << c.flags;
        }
        // The map of lowest chi-square is the result, whatever came after it.
        for (float v : readOutput(dir, "m.dat").data) ASSERT_TRUE(std::isfinite(v)) << c.flags;
    }
}

TEST(MemFunction, ReportLevelThreeLogsEveryIterate) {
    vltest::TempDir dir;
    writeData(dir, "fid.dat", fid(kTwoLines, 0.3));
    const auto r = RUN_OK(dir, "vorlund -in fid.dat -fn MEM -sigma 0.3 -nozero -report 3 -out mem.dat -ov");
    const auto chi = chiPerIteration(r.err);
    ASSERT_FALSE(chi.empty());
    EXPECT_TRUE(vltest::has(r.err, "MEM Report: Updating mem1_F.dat")) << r.err;
    EXPECT_TRUE(vltest::has(r.err, "MEM Report: Updating mem1_dC.dat")) << r.err;
    const size_t rows = chi.size();
    for (const char *name : {"mem1_F.dat", "mem1_dC.dat"}) {
        const Output log = readOutput(dir, name);
        EXPECT_EQ(log.data.size(), rows * 512) << name;
        // The header tool made the log a spectrum of one row per iteration
        // (the last row is not counted).
        EXPECT_EQ(log.get(vl::FDDIMCOUNT), 2.0f) << name;
        EXPECT_EQ(log.get(vl::NDSIZE, 1), 512.0f) << name;
        EXPECT_EQ(log.get(vl::NDSIZE, 2), float(rows - 1)) << name;
        EXPECT_EQ(log.get(vl::NDFTFLAG, 1), 1.0f) << name;
        EXPECT_EQ(log.get(vl::NDFTFLAG, 2), 0.0f) << name;
        EXPECT_EQ(log.get(vl::FDQUADFLAG), 1.0f) << name;
    }
    // The result is the logged map of lowest chi-square, scaled back from
    // the working noise level 100 to the data's 0.3.
    const size_t best = std::min_element(chi.begin(), chi.end()) - chi.begin();
    std::ostringstream py;
    py << "h, f = read('mem1_F.dat')\nhm, m = read('mem.dat')\n"
       << "check('best map', m, f.reshape(-1, 512)[" << best << "] * 0.3 / 100, 1e-4 * np.abs(m).max())\n";
    EXPECT_NUMPY_OK(dir, "log.py", py.str());

    // A shorter run starts the logs afresh.
    RUN_OK(dir, "vorlund -in fid.dat -fn MEM -sigma 0.3 -itmin 2 -itmax 2 -report 3 -out mem.dat -ov");
    EXPECT_EQ(readOutput(dir, "mem1_F.dat").data.size(), 2u * 512u);
}

// 64 complex X points by 16 complex Y points (32 interleaved rows): one
// hypercomplex line on the grid of the 256 x 64 spectrum.
DataSet plane() {
    DataSet d = makeData({64, 32}, {true, true});
    for (int dim = 1; dim <= 2; dim++) {
        d.set(vl::NDOBS, dim, 100.0 * dim);
        d.set(vl::NDCAR, dim, 4.0 * dim);
    }
    for (int y = 0; y < 16; y++) {
        const double wy = 2 * M_PI * 10 * y / 64.0, ey = std::exp(-0.05 * y);
        for (int part = 0; part < 2; part++) {
            std::vector<cfloat> row(64);
            for (int x = 0; x < 64; x++) {
                const cfloat lineX = std::exp(cfloat(-0.03 * x, 2 * M_PI * -40 * x / 256.0));
                row[x] = lineX * ey * (part == 0 ? std::cos(wy) : std::sin(wy));
            }
            d.vectors.push_back(joined(row));
        }
    }
    return d;
}

TEST(MemFunction, PlaneSizesAndCalibration) {
    vltest::TempDir dir;
    writeData(dir, "plane.dat", plane());
    RUN_OK(dir, "vorlund -in plane.dat -fn MEM -ndim 2 -sigma 0.05 -out freq.dat -ov");
    RUN_OK(dir, "vorlund -in plane.dat -fn MEM -ndim 2 -sigma 0.05 -time -itmax 3 -out time.dat -ov");
    const Output freq = readOutput(dir, "freq.dat");
    EXPECT_EQ(freq.data.size(), 256u * 64u);
    EXPECT_EQ(freq.get(vl::NDSIZE, 1), 256.0f);
    EXPECT_EQ(freq.get(vl::NDSIZE, 2), 64.0f);
    EXPECT_EQ(freq.get(vl::NDCENTER, 1), 129.0f);
    EXPECT_EQ(freq.get(vl::NDCENTER, 2), 33.0f);
    EXPECT_FLOAT_EQ(freq.get(vl::NDORIG, 1), float(4.0 * 100.0 - 1000.0 * (256 - 129) / 256.0));
    EXPECT_EQ(freq.get(vl::NDFTFLAG, 2), 1.0f);
    EXPECT_EQ(vl::getFDATASliceCount64(freq.hdr.data()), 64);
    const Output time = readOutput(dir, "time.dat");
    EXPECT_EQ(time.data.size(), 2u * 128u * 64u);
    EXPECT_EQ(time.get(vl::NDSIZE, 1), 128.0f);
    EXPECT_EQ(time.get(vl::NDSIZE, 2), 64.0f);
    EXPECT_EQ(time.get(vl::NDTDSIZE, 1), 64.0f);
    EXPECT_EQ(time.get(vl::NDFTFLAG, 1), 0.0f);
    EXPECT_EQ(time.get(vl::FDQUADFLAG), 0.0f);
    EXPECT_EQ(vl::getFDATASliceCount64(time.hdr.data()), 64);
    EXPECT_NUMPY_OK(dir, "plane.py", R"PY(
h, x = read('plane.dat')
x = x.reshape(16, 2, 2, 64)
# The hypercomplex transform of the states data: X rows complex, Y pairs.
re = x[:, 0, 0] + 1j * x[:, 0, 1]
im = x[:, 1, 0] + 1j * x[:, 1, 1]
fx = lambda a: np.fft.fftshift(256 * np.fft.ifft(a, 256, axis=1), axes=1)
fy = lambda a: np.fft.fftshift(64 * np.fft.ifft(a, 64, axis=0), axes=0)
spec = (fy(fx(re).real + 1j * fx(im).real)).real
hm, m = read('freq.dat')
m = m.reshape(64, 256)
check('maximum', np.unravel_index(np.argmax(m), m.shape), np.unravel_index(np.argmax(spec), spec.shape), 0)
)PY");
}

// A plane's iterates go to one file each under dat/, which the run makes,
// and the header tool turns each but the last into a spectrum of the plane's
// size.
TEST(MemFunction, PlaneLogsOneFilePerIterate) {
    vltest::TempDir dir;
    writeData(dir, "plane.dat", plane());
    const auto r =
        RUN_OK(dir, "vorlund -in plane.dat -fn MEM -ndim 2 -sigma 0.05 -itmin 3 -itmax 3 -report 3 -out m.dat -ov");
    EXPECT_TRUE(vltest::has(r.err, "MEM-ND Notice: creating log directory dat/\n")) << r.err;
    EXPECT_TRUE(
        vltest::has(r.err, "MEM Report: Updating dat/mem1_F%03d.dat\nMEM Report: Updating dat/mem1_dC%03d.dat\n"))
        << r.err;
    for (const char *name : {"dat/mem1_F001.dat", "dat/mem1_F002.dat", "dat/mem1_dC002.dat"}) {
        const Output log = readOutput(dir, name);
        EXPECT_EQ(log.data.size(), 256u * 64u) << name;
        EXPECT_EQ(log.get(vl::FDDIMCOUNT), 3.0f) << name;
        EXPECT_EQ(log.get(vl::NDSIZE, 1), 256.0f) << name;
        EXPECT_EQ(log.get(vl::NDSIZE, 2), 64.0f) << name;
        EXPECT_EQ(log.get(vl::NDSIZE, 3), 2.0f) << name;
        EXPECT_EQ(log.get(vl::NDFTFLAG, 2), 1.0f) << name;
    }
    EXPECT_EQ(readOutput(dir, "dat/mem1_F003.dat").data.size(), 256u * 64u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("dat/mem1_F004.dat")));
}

// One line in a cube of 16 x 8 x 8 complex points. The whole cube is reconstructed at
// once: the maximum sits on the line's grid point, and the time-domain
// result, read back in the order it was written, is the causal signal of the
// spectrum the same run gives.
TEST(MemFunction, CubeReconstructedWhole) {
    vltest::TempDir dir;
    const int kx = 5, ky = -3, kz = 4;  // on the 32 x 16 x 16 grid of one zero fill
    writeData(dir, "cube.dat", hypercomplexCube({16, 8, 8, kx, ky, kz, 32, 16, 16}));
    const std::string mem = "vorlund -in cube.dat -fn MEM -ndim 3 -zf 1 -yzf 1 -zzf 1 -sigma 0.02 -itmax 20";
    RUN_OK(dir, mem + " -out freq.dat -ov");
    RUN_OK(dir, mem + " -time -out time.dat -ov");
    const Output freq = readOutput(dir, "freq.dat");
    ASSERT_EQ(freq.data.size(), 32u * 16u * 16u);
    EXPECT_EQ(freq.get(vl::NDSIZE, 3), 16.0f);
    EXPECT_EQ(freq.get(vl::NDFTFLAG, 3), 1.0f);
    const size_t at = std::max_element(freq.data.begin(), freq.data.end()) - freq.data.begin();
    EXPECT_EQ(at % 32, size_t(16 - kx));
    EXPECT_EQ(at / 32 % 16, size_t(8 - ky));
    EXPECT_EQ(at / 512, size_t(8 - kz));
    const Output time = readOutput(dir, "time.dat");
    EXPECT_EQ(time.get(vl::NDSIZE, 2), 16.0f);
    EXPECT_EQ(time.get(vl::NDSIZE, 3), 16.0f);
    EXPECT_NUMPY_OK(dir, "cube.py", std::string(kCausal) + R"PY(
h, f = read('freq.dat')
f = f.reshape(16, 16, 32)
# Causal along Z, then Y, then X: bit 0 of a component is X-imaginary,
# bit 1 Y-imaginary, bit 2 Z-imaginary.
want = {0: f}
for axis, bit in ((0, 4), (1, 2), (2, 1)):
    for k in list(want):
        t = causal(want[k], axis)
        want[k], want[k + bit] = t.real, t.imag
ht, t = read('time.dat')
t = t.reshape(8, 2, 8, 2, 2, 16)     # z, z part, y, y part, re/im, x
scale = np.abs(f).max()
for k in range(8):
    got = t[:, k >> 2 & 1, :, k >> 1 & 1, k & 1, :]
    check('component %d' % k, got / scale, want[k][:8, :8, :16] / scale, 1e-4)
)PY");
}

TEST(MemFunction, RefusesBadDimensionsAndMixedDomains) {
    vltest::TempDir dir;
    writeData(dir, "fid.dat", fid(kTwoLines, 0.3));
    writeData(dir, "plane.dat", plane());
    DataSet mixed = plane();
    mixed.set(vl::NDFTFLAG, 1, 1);
    writeData(dir, "mixed.dat", mixed);
    DataSet cube4 = makeData({4, 2, 2, 2}, {true, true, true, true});
    cube4.vectors.assign(8, std::vector<float>(8, 1.0f));
    writeData(dir, "4d.dat", cube4);
    const struct {
        const char *command;
        const char *message;
    } cases[] = {
        {"vorlund -in fid.dat -fn MEM -ndim 2 -out o.dat -ov", "MEM Error: Bad Dim Count 2."},
        {"vorlund -in fid.dat -fn MEM -ndim 0 -out o.dat -ov", "MEM Error: Bad Dim Count 0."},
        {"vorlund -in fid.dat -fn MEM -ndim -1 -out o.dat -ov", "MEM Error: Bad Dim Count -1."},
        {"vorlund -in 4d.dat -fn MEM -ndim 4 -out o.dat -ov", "MEM Error: Bad Dim Count 4."},
        {"vorlund -in fid.dat -fn MEM -ndim 5 -out o.dat -ov", "MEM Error: Bad Dimension Count 5."},
        {"vorlund -in mixed.dat -fn MEM -ndim 2 -out o.dat -ov", "MEM Error: All Domains must be Time or Freq."},
    };
    for (const auto &c : cases) {
        const auto r = runIn(dir, c.command);
        EXPECT_NE(r.status, 0) << c.command;
        EXPECT_TRUE(vltest::has(r.err, c.message)) << c.command << "\n" << r.err;
        EXPECT_TRUE(readOutput(dir, "o.dat").data.empty()) << c.command;
    }
}

}  // namespace
}  // namespace functest
