// The README's guide from a spectrometer's files to a spectrum: each example
// block runs as written on the shared vendor data (or, for a kind of data
// they lack, on a set the test makes), and its result is checked against
// what the chemistry of the sample and the guide say and against the same
// data processed in numpy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "format/fdatap.h"
#include "numpyref.h"
#include "testutil.h"
#include "vlfile.h"

using namespace vltest;

namespace {

// The code block that follows "<!-- guide-example: name -->" in the README,
// and the language its fence names ("sh" for the shell, "tcl" for brannel).
struct Example {
    std::string language, code;
};

Example example(const std::string &name) {
    const char *source = std::getenv("VL_SOURCE");
    if (!source) return {};
    const std::string readme = readText(std::string(source) + "/README.md");
    const size_t mark = readme.find("<!-- guide-example: " + name + " -->");
    if (mark == std::string::npos) return {};
    const size_t open = readme.find("```", mark);
    const size_t body = readme.find('\n', open);
    if (open == std::string::npos || body == std::string::npos) return {};
    const size_t close = readme.find("```", body);
    if (close == std::string::npos) return {};
    return {readme.substr(open + 3, body - open - 3), readme.substr(body + 1, close - body - 1)};
}

// Runs an example in `dir` with D set to the shared test data (a shell
// block), or as a brannel script; what it printed.
RunResult runExample(const TempDir &dir, const std::filesystem::path &data, const std::string &name) {
    const Example e = example(name);
    std::string command;
    if (e.language == "sh") {
        writeText(dir.file("example.sh"), "set -e\n" + e.code);
        command = "D=" + shellQuote(data.string()) + " sh example.sh";
    } else if (e.language == "tcl") {
        writeText(dir.file("example.tcl"), e.code);
        command = "brannel example.tcl";
    }
    if (command.empty()) {
        ADD_FAILURE() << "no sh or tcl example " << name << " in the README";
        return {};
    }
    RunResult r = runIn(dir, command);
    if (r.status != 0) r.err = e.code + r.err;
    return r;
}

#define RUN_EXAMPLE(dir, data, name)                            \
    do {                                                        \
        const RunResult run_ = runExample(dir, data, name);     \
        ASSERT_EQ(run_.status, 0) << name << ":\n" << run_.err; \
    } while (0)

// A spectrum file: its header, and point i (1-based) of X in ppm.
struct Spectrum {
    VlData file;
    int x = 0, rows = 0;
    bool complexX = false;
    double ppm(int dim, int i, int n) const {
        const auto *h = file.hdr.data();
        const double sw = vl::getParm(h, vl::NDSW, dim), obs = vl::getParm(h, vl::NDOBS, dim);
        const double orig = vl::getParm(h, vl::NDORIG, dim);
        return (orig + (n - i) * sw / n) / obs;
    }
    std::complex<double> at(int row, int i) const {
        const size_t base = size_t(row) * x * (complexX ? 2 : 1);
        return {file.data[base + i], complexX ? file.data[base + x + i] : 0.0};
    }
};

Spectrum load(const std::string &path) {
    Spectrum s;
    s.file = readVl(path);
    const auto *h = s.file.hdr.data();
    s.x = static_cast<int>(vl::getParm(h, vl::NDSIZE, 1));
    s.complexX = vl::getParm(h, vl::FDQUADFLAG, 0) != 1.0f;
    s.rows = static_cast<int>(s.file.data.size() / (size_t(s.x) * (s.complexX ? 2 : 1)));
    return s;
}

// The ppm of the point of largest magnitude in a row.
double tallestPpm(const Spectrum &s, int row = 0) {
    int best = 0;
    for (int i = 1; i < s.x; i++)
        if (std::abs(s.at(row, i)) > std::abs(s.at(row, best))) best = i;
    return s.ppm(1, best + 1, s.x);
}

// The magnitude along the diagonal of a homonuclear 2D spectrum (equal ppm
// on both axes) over the magnitude along the same band mirrored about the
// F1 carrier, where a wrong F1 sign puts it.
double diagonalOverMirror(const Spectrum &s) {
    const double carrier = vl::getParm(s.file.hdr.data(), vl::NDCAR, 2);
    double diagonal = 0, mirrored = 0;
    for (int row = 0; row < s.rows; row++) {
        const double y = s.ppm(2, row + 1, s.rows);
        for (int i = 0; i < s.x; i++) {
            const double x = s.ppm(1, i + 1, s.x), v = std::abs(s.at(row, i));
            if (std::abs(y - x) < 0.03) diagonal += v;
            if (std::abs(y - (2 * carrier - x)) < 0.03) mirrored += v;
        }
    }
    return diagonal / mirrored;
}

double correlation(const std::vector<double> &a, const std::vector<double> &b) {
    if (a.size() != b.size() || a.empty()) return 0;
    const double n = static_cast<double>(a.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); i++) ma += a[i] / n, mb += b[i] / n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); i++) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

TEST(Guide, Bruker1DAspirinMethylIsTheTallestLine) {
    VL_REQUIRE_SHARED(data, "testdata");
    TempDir dir;
    RUN_EXAMPLE(dir, data, "bruker-1d");
    const Spectrum s = load(dir.file("aspirin.ft1"));
    EXPECT_FALSE(s.complexX);
    EXPECT_NEAR(tallestPpm(s), 2.29, 0.03);
    // Phased to absorption: the lines are positive, the baseline about 0.
    double sum = 0, sumAbs = 0;
    for (float v : s.file.data) sum += v, sumAbs += std::abs(v);
    EXPECT_GT(sum / sumAbs, 0.9);
}

// The aspirin phases come from kindrope, and a P0 found where the filter
// delay d is taken off as a plain time shift carries over as P0 + 180 d:
// numpy's processing of the raw words, delay taken off about zero
// frequency and phased with 114 - 180 d, is the README's spectrum.
TEST(Guide, Bruker1DPhasesFromKindropeAndFromATimeShift) {
    VL_REQUIRE_SHARED(data, "testdata");
    TempDir dir;
    RUN_EXAMPLE(dir, data, "bruker-1d");
    const RunResult found = runExample(dir, data, "bruker-1d-phase");
    ASSERT_EQ(found.status, 0) << found.err;
    double p0 = 0, p1 = 0;
    std::istringstream(found.out) >> p0 >> p1;
    EXPECT_EQ(p0, 114.0) << found.out;
    EXPECT_EQ(p1, -20.0) << found.out;

    const Spectrum s = load(dir.file("aspirin.ft1"));
    const std::vector<double> got(s.file.data.begin(), s.file.data.end());
    const double delay = 2929.0 / 48;  // DSPFVS 10, DECIM 24
    auto numpySpectrum = [&](double phase0) {
        return numpyResult(dir, "d, p0, p1, lb, sw, n = " + std::to_string(delay) + ", " + std::to_string(phase0) +
                                    ", -20.0, 0.3, 4789.272, 16384\n"
                                    "w = np.fromfile('" +
                                    (data / "bruker/aspirin-1h/1/fid").string() + R"PY(', '>i4').astype(float)
z = (w[0::2] + 1j * w[1::2]) * np.exp(-np.pi * lb * np.arange(w.size // 2) / sw)
# Zero frequency in the middle, higher frequencies (in ppm) first, as the
# spectrum file lays them out; the delay comes off about zero frequency.
k = np.arange(n) - n // 2
spec = np.fft.fftshift(np.fft.ifft(z, n) * n) * np.exp(-2j * np.pi * k * d / n)
spec *= np.exp(1j * np.radians(p0 + p1 * np.arange(n) / n))
spec.real.tofile('result.f64')
)PY");
    };
    EXPECT_GT(correlation(got, numpySpectrum(114.0 - 180.0 * delay)), 0.9999999);
    EXPECT_LT(correlation(got, numpySpectrum(114.0)), -0.99);  // 183.75 degrees off
}

TEST(Guide, BrukerPseudo2DInversionRecoveryChangesSign) {
    VL_REQUIRE_SHARED(data, "testdata");
    TempDir dir;
    RUN_EXAMPLE(dir, data, "bruker-pseudo-2d");
    const Spectrum s = load(dir.file("ir.ft2"));
    ASSERT_EQ(s.rows, 10);
    int line = 0;
    for (int i = 1; i < s.x; i++)
        if (std::abs(s.at(0, i)) > std::abs(s.at(0, line))) line = i;
    EXPECT_NEAR(s.ppm(1, line + 1, s.x), 3.46, 0.03);
    // The line as a multiple of the fully relaxed one (10 s): recovered
    // after 1 s and longer, inverted after 0.5 s and shorter.
    const auto ref = s.at(0, line);
    for (int row = 0; row < s.rows; row++) {
        const double along = std::real(s.at(row, line) * std::conj(ref)) / std::norm(ref);
        if (row <= 5)
            EXPECT_GT(along, 0.3) << "row " << row;
        else
            EXPECT_LT(along, -0.3) << "row " << row;
    }
}

TEST(Guide, Varian2DCosyDiagonalRunsTheRightWay) {
    VL_REQUIRE_SHARED(data, "testdata");
    TempDir dir;
    RUN_EXAMPLE(dir, data, "varian-2d");
    const Spectrum s = load(dir.file("cosy.ft2"));
    ASSERT_EQ(s.rows, static_cast<int>(vl::getParm(s.file.hdr.data(), vl::NDSIZE, 2)));
    EXPECT_GT(diagonalOverMirror(s), 10);
}

// A magnitude-mode gradient COSY as a Bruker ser file, made with the
// parameters the README gives: four spins on the diagonal, cross peaks
// between the first two and between the last two, the echo's t1
// modulation turning the other way from t2's, every FID delayed by the
// digital filter's group delay.
const char *const magnitudeCosy = R"PY(
sw, obs, car, n2, n1, d = 6009.615, 600.13, 4.0, 1024, 256, 67.985
peaks = [(s, s, 1.0) for s in (1.20, 3.55, 4.62, 7.15)]
peaks += [(1.20, 3.55, 0.5), (3.55, 1.20, 0.5), (4.62, 7.15, 0.4), (7.15, 4.62, 0.4)]
t1 = np.arange(n1) / sw
t2 = np.arange(4 * n2) / sw
fid = np.zeros((n1, 4 * n2), complex)
for f1, f2, a in peaks:
    w1, w2 = 2 * np.pi * (f1 - car) * obs, 2 * np.pi * (f2 - car) * obs
    fid += a * np.outer(np.exp(-1j * w1 * t1 - t1 / 0.05), np.exp(1j * w2 * t2 - t2 / 0.1))
k = np.fft.fftfreq(4 * n2)
fid = np.fft.ifft(np.fft.fft(fid, axis=1) * np.exp(-2j * np.pi * k * d), axis=1)[:, :n2]
fid += 0.002 * np.random.default_rng(1).standard_normal(fid.shape)
words = np.empty((n1, 2 * n2), '<i4')
words[:, 0::2], words[:, 1::2] = np.round(fid.real * 2e6), np.round(fid.imag * 2e6)
words.tofile('ser')
np.zeros(1).tofile('result.f64')
)PY";

// The same data processed in numpy: sine bells (first point halved), zero
// fill to twice the size, a transform along t2 and one along t1 in the
// opposite sense, the magnitude; laid out as the spectrum file is, rows of
// F2 from the highest ppm down, the highest F1 ppm first.
const char *const magnitudeCosyReference = R"PY(
n2, n1 = 1024, 256
w = np.fromfile('ser', '<i4').astype(float).reshape(n1, 2 * n2)
z = w[:, 0::2] + 1j * w[:, 1::2]
def bell(n):
    b = np.sin(np.pi * np.arange(n) / (n - 1))
    b[0] *= 0.5
    return b
z *= bell(n2)[None, :] * bell(n1)[:, None]
f = np.fft.ifft(np.fft.fft(z, 2 * n2, axis=1), 2 * n1, axis=0)
mag = np.abs(np.fft.fftshift(f))
# fftshift puts zero frequency at n/2 with the ppm rising; the file has it
# at n/2 too, with the ppm falling.
m2, m1 = 2 * n2, 2 * n1
mag[(m1 - np.arange(m1)) % m1][:, (m2 - np.arange(m2)) % m2].tofile('result.f64')
)PY";

struct Peak2D {
    double height, xPpm, yPpm;
};

// The strongest local maxima of a rows x cols plane away from the diagonal.
template <class PpmX, class PpmY>
std::vector<Peak2D> crossPeaks(const std::vector<double> &plane, int rows, int cols, PpmX ppmX, PpmY ppmY,
                               size_t count) {
    std::vector<Peak2D> peaks;
    for (int r = 1; r + 1 < rows; r++)
        for (int c = 1; c + 1 < cols; c++) {
            const double v = plane[size_t(r) * cols + c];
            bool top = true;
            for (int dr = -1; dr <= 1 && top; dr++)
                for (int dc = -1; dc <= 1 && top; dc++) top = v >= plane[size_t(r + dr) * cols + c + dc];
            if (top && std::abs(ppmX(c) - ppmY(r)) > 0.2) peaks.push_back({v, ppmX(c), ppmY(r)});
        }
    std::sort(peaks.begin(), peaks.end(), [](const Peak2D &a, const Peak2D &b) { return a.height > b.height; });
    peaks.resize(std::min(count, peaks.size()));
    std::sort(peaks.begin(), peaks.end(), [](const Peak2D &a, const Peak2D &b) { return a.xPpm < b.xPpm; });
    return peaks;
}

// The magnitude-mode route: F1 is not folded, the diagonal runs corner to
// corner, and the cross peaks lie where numpy and the data put them; the
// brannel script finds the 3.55/1.20 ppm cross peak by X_AXIS and Y_AXIS.
TEST(Guide, BrukerMagnitudeCosyCrossPeaksWhereNumpyPutsThem) {
    TempDir dir;
    numpyResult(dir, magnitudeCosy);
    RUN_EXAMPLE(dir, dir.path(), "bruker-magnitude-2d");
    const Spectrum s = load(dir.file("cosy.ft2"));
    ASSERT_FALSE(s.complexX);
    ASSERT_EQ(s.x, 2048);
    ASSERT_EQ(s.rows, 512);
    EXPECT_GT(diagonalOverMirror(s), 10);

    const std::vector<double> want = numpyResult(dir, magnitudeCosyReference);
    const std::vector<double> got(s.file.data.begin(), s.file.data.end());
    EXPECT_GT(correlation(got, want), 0.999999);

    // numpy's ppm: zero frequency (the 4.0 ppm carrier) at point n/2, then
    // 6009.615 Hz / n per point at 600.13 MHz.
    auto numpyPpm = [](int n) { return [n](int i) { return 4.0 + (n / 2 - i) * 6009.615 / n / 600.13; }; };
    const auto expected = crossPeaks(want, s.rows, s.x, numpyPpm(s.x), numpyPpm(s.rows), 4);
    auto fileX = [&](int i) { return s.ppm(1, i + 1, s.x); };
    auto fileY = [&](int i) { return s.ppm(2, i + 1, s.rows); };
    const auto found = crossPeaks(got, s.rows, s.x, fileX, fileY, 4);
    const double made[4][2] = {{1.20, 3.55}, {3.55, 1.20}, {4.62, 7.15}, {7.15, 4.62}};
    ASSERT_EQ(found.size(), 4u);
    ASSERT_EQ(expected.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(expected[i].xPpm, made[i][0], 0.01);
        EXPECT_NEAR(expected[i].yPpm, made[i][1], 0.02);
        EXPECT_NEAR(found[i].xPpm, expected[i].xPpm, 1e-3);
        EXPECT_NEAR(found[i].yPpm, expected[i].yPpm, 1e-3);
    }

    RUN_EXAMPLE(dir, dir.path(), "brannel-cross-peak");
    std::istringstream table(readText(dir.file("cross.tab")));
    std::string line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(table, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() > 6 && std::isdigit(static_cast<unsigned char>(w[0][0]))) rows.push_back(w);
    }
    ASSERT_EQ(rows.size(), 1u) << readText(dir.file("cross.tab"));
    EXPECT_NEAR(std::stod(rows[0][5]), expected[1].xPpm, 0.005);  // X_PPM
    EXPECT_NEAR(std::stod(rows[0][6]), expected[1].yPpm, 0.01);   // Y_PPM
}

TEST(Guide, JeolRutinSolventLines) {
    VL_REQUIRE_SHARED(data, "testdata");
    TempDir dir;
    RUN_EXAMPLE(dir, data, "jeol-1d");
    const Spectrum s = load(dir.file("rutin.ft1"));
    EXPECT_NEAR(tallestPpm(s), 2.46, 0.03);  // DMSO-d5
}

}  // namespace
