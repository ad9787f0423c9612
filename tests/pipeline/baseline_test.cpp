// BASE, POLY and MED on spectra the tests write: known baselines under
// peaks, compared with numpy (the baseline itself, or the same correction
// written there), the detector's points, the regions and the time-domain
// correction of sequential data; and MED's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "funcfixture.h"
#include "numpyref.h"

using namespace functest;
using vltest::TempDir;

namespace {

constexpr int N = 512;

// Spectra made in numpy: a smooth baseline, narrow Gaussian peaks and a
// little noise, real and imaginary parts each with their own baseline.
// "spectrum.f64" holds the data, "baseline.f64" the baselines alone.
const char *kSpectra = R"(
n = 512
x = np.arange(n) / n
rng = np.random.default_rng(11)
def part(a, b, c, d):
    base = a + b * x + c * x ** 2 + d * x ** 3
    peaks = sum(h * np.exp(-0.5 * ((np.arange(n) - p) / 3.0) ** 2) for p, h in ((100, 600), (256, 900), (395, 400)))
    return base, base + peaks + rng.normal(0, 0.5, n)
bases, data = zip(*(part(30, -20, 15, -8), part(-12, 5, 9, -4)))
np.concatenate(bases).tofile("baseline.f64")
np.concatenate(data).tofile("result.f64")
)";

struct Spectra {
    std::vector<double> data, base;  // real then imaginary
};

Spectra spectra(const TempDir &dir) {
    Spectra s;
    s.data = vltest::numpyResult(dir, kSpectra);
    s.base = vltest::readDoubles(dir.file("baseline.f64"));
    return s;
}

DataSet spectrumData(const Spectra &s, bool isComplex) {
    DataSet d = makeData({N, 1}, {isComplex, false});
    d.set(vl::NDFTFLAG, 1, 1);
    std::vector<float> v(s.data.begin(), s.data.begin() + (isComplex ? 2 * N : N));
    d.vectors.push_back(v);
    return d;
}

// The correction leaves the peaks and the noise: the output against the
// data less the true baseline, over every point.
double worstResidual(const std::vector<float> &out, const Spectra &s, int parts) {
    double worst = 0;
    for (int i = 0; i < parts * N; ++i) worst = std::max(worst, std::fabs(out[i] - (s.data[i] - s.base[i])));
    return worst;
}

TEST(Poly, AutomaticBaselineUnderPeaks) {
    TempDir dir;
    const Spectra s = spectra(dir);
    writeData(dir, "spec", spectrumData(s, true));
    RUN_OK(dir, "vorlund -in spec -fn POLY -auto -out flat");
    const Output o = readOutput(dir, "flat");
    EXPECT_EQ(o.get(vl::NDSIZE, 1), N);
    EXPECT_LT(worstResidual(o.data, s, 2), 0.4);

    // The detector's points, shown by a negative order: the centres of quiet
    // blocks of 8 points, carrying the block's half-width; no block that
    // holds a point of a peak.
    RUN_OK(dir, "vorlund -in spec -fn POLY -auto -ord -1 -out mask");
    const auto mask = readOutput(dir, "mask").data;
    int marked = 0;
    for (int i = 0; i < N; ++i) {
        if (mask[i] == 0.0f) continue;
        ++marked;
        EXPECT_EQ(mask[i], 3.0f) << i;
        ASSERT_EQ(i % 8, 3) << i;
        for (int j = i - 3; j <= i + 4; ++j) EXPECT_LT(std::fabs(s.data[j] - s.base[j]), 5.0) << "block at " << i;
    }
    EXPECT_GT(marked, N / 8 / 2) << "most quiet blocks are found";

    // The histogram detector on the real part alone.
    writeData(dir, "real", spectrumData(s, false));
    RUN_OK(dir, "vorlund -in real -fn POLY -auto -nf 0 -out hist");
    EXPECT_LT(worstResidual(readOutput(dir, "hist").data, s, 1), 1.0);

    // The sorted-value detector marks the points whose values lie in the
    // central third of the sorted values.
    RUN_OK(dir, "vorlund -in real -fn POLY -auto -window 0 -ord -1 -out sorted");
    const auto band = vltest::numpyResult(dir, R"(
v = np.fromfile("result.f64")[:512].astype(np.float32)
s = np.sort(v)
m = 512 * np.float32(0.33) * np.float32(0.5)
lo, hi = s[max(int(256 - m), 0)], s[min(int(256 + m), 511)]
((v >= lo) & (v <= hi)).astype(float).tofile("result.f64")
)");
    const auto sorted = readOutput(dir, "sorted").data;
    ASSERT_EQ(band.size(), sorted.size());
    for (int i = 0; i < N; ++i) EXPECT_EQ(sorted[i], band[i]) << i;
}

// Evenly spaced nodes in the fit region (from point 100, -x1) and one
// listed node before it, averaged over +-2 points, against the same
// least-squares polynomial in numpy; the subtraction from point 50 on (-sx1
// comes after -x1).
TEST(Poly, NodesAndRegions) {
    TempDir dir;
    const Spectra s = spectra(dir);
    writeData(dir, "spec", spectrumData(s, false));
    RUN_OK(dir, "vorlund -in spec -fn POLY -x1 100 -sx1 50 -nc 6 -nl 20 -nw 2 -avg -ord 3 -out a");
    const auto got = readOutput(dir, "a").data;
    const auto want = vltest::numpyResult(dir, R"(
v = np.fromfile("result.f64")[:512].astype(np.float32).astype(float)
centres = sorted([int(np.float32(k * 413) / 7 + 99) for k in range(1, 7)] + [19])
x = np.array(centres) * np.float32(10.0 / 512)
y = np.array([v[c - 2:c + 3].mean() for c in centres])
base = np.polyval(np.polyfit(x, y, 3), np.arange(512) * np.float32(10.0 / 512))
out = v.copy()
out[49:] -= base[49:]
out.tofile("result.f64")
)");
    ASSERT_EQ(want.size(), got.size());
    for (int i = 0; i < N; ++i) ASSERT_NEAR(got[i], want[i], 1e-2) << i;  // a single-precision fit
    for (int i = 0; i < 49; ++i) EXPECT_EQ(got[i], static_cast<float>(s.data[i])) << "before the subtract region";

    // Regions given backwards are put in order.
    RUN_OK(dir, "vorlund -in spec -fn POLY -fx1 512 -fxn 100 -sxn 50 -sx1 512 -nc 6 -nl 20 -nw 2 -avg -ord 3 -out b");
    EXPECT_EQ(readOutput(dir, "b").data, got);
}

// Sequentially sampled real data: the even and the odd points carry their
// own offsets, which the time-domain correction removes as two vectors; as
// one vector it cannot. A signal of one cycle in every 3 points of a half
// averages to nothing over a node (one point either side by default), so
// the fit sees only the offsets and the signal must come through whole.
TEST(Poly, TimeDomainSequentialData) {
    TempDir dir;
    const int n = 256;
    DataSet d = makeData({n, 1}, {false, false});
    d.set(vl::NDAQSIGN, 1, 1);
    std::vector<float> v(n), signal(n);
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * M_PI * (i / 2) / 3.0 + 0.4;
        signal[i] = static_cast<float>(i % 2 ? std::sin(angle) : std::cos(angle));
        v[i] = signal[i] + static_cast<float>(i % 2 ? -2.0 - 0.02 * (i / 2) : 3.0 + 0.01 * (i / 2));
    }
    d.vectors.push_back(v);
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn POLY -time -out seq");
    const auto seq = readOutput(dir, "seq").data;
    ASSERT_EQ(seq.size(), size_t(n));
    for (int i = 0; i < n; ++i) ASSERT_NEAR(seq[i], signal[i], 2e-3) << i;
    RUN_OK(dir, "vorlund -in fid -fn POLY -time -noseq -out one");
    const auto one = readOutput(dir, "one").data;
    ASSERT_EQ(one.size(), size_t(n));
    double worst = 0;
    for (int i = 0; i < n; ++i) worst = std::max(worst, static_cast<double>(std::fabs(one[i] - signal[i])));
    EXPECT_GT(worst, 1.0);
}

// Straight lines between nodes (their levels the means of +-3 points), in
// numpy; first and last points as nodes; nodes beyond the ends pulled in.
TEST(Base, LinesBetweenNodes) {
    TempDir dir;
    const Spectra s = spectra(dir);
    writeData(dir, "spec", spectrumData(s, true));
    RUN_OK(dir, "vorlund -in spec -fn BASE -nl 60 180 330 -nw 3 -first -last -out a");
    const auto got = readOutput(dir, "a").data;
    const auto want = vltest::numpyResult(dir, R"(
data = np.fromfile("result.f64")
out = []
for v in (data[:512], data[512:]):
    nodes = [0, 59, 179, 329, 511]
    level = [v[max(p - 3, 0):min(p + 3, 511) + 1].mean() for p in nodes]
    c = v.copy()
    for (a, la), (b, lb) in zip(zip(nodes, level), zip(nodes[1:], level[1:])):
        c[a:b] -= la + (np.arange(a, b) - a) * (lb - la) / (b - a)
    c[511] -= level[-1]
    out.append(c)
np.concatenate(out).tofile("result.f64")
)");
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-3) << i;

    RUN_OK(dir, "vorlund -in spec -fn BASE -nl 1 60 180 330 512 -nw 3 -out b");
    EXPECT_EQ(readOutput(dir, "b").data, got) << "-first and -last are nodes at the ends";

    writeData(dir, "plain", spectrumData(s, true));
    for (const char *flags : {"", "-nl 200"}) {
        RUN_OK(dir, std::string("vorlund -in plain -fn BASE ") + flags + " -ov -out c");
        EXPECT_EQ(readOutput(dir, "c").data, spectrumData(s, true).vectors[0]) << "fewer than two nodes: " << flags;
    }
}

// The running median of local extrema, smoothed, against the same steps in
// numpy; with -avg the window means come first.
TEST(Med, KnownBaseline) {
    TempDir dir;
    const Spectra s = spectra(dir);
    writeData(dir, "spec", spectrumData(s, true));
    const char *reference = R"(
def med(v, mw, sw, avg):
    n, h = len(v), 2 * mw + 1
    base = np.zeros(n)
    for i in range(n):
        st = 0 if i - mw < 0 else (i - mw if i + mw < n else n - h)
        w = v[st:st + h].astype(np.float32)
        m = np.float32(w.mean()) if avg else np.float32(0)
        w = w - m
        a, b, c = w[:-2], w[1:-1], w[2:]
        peak, dip = (b > a) & (b > c), (b < a) & (b < c)
        ext = b[np.where(b > 0, peak, dip)] if avg else b[peak | dip]
        base[i] = m + (np.sort(ext)[(len(ext) + 1) // 2 - 1] if len(ext) else 0)
    sm = np.array([base[max(i - sw, 0):i + sw + 1].mean() for i in range(n)]) if sw > 0 else base
    return v - sm
data = np.fromfile("result.f64").astype(np.float32).astype(float)
np.concatenate([med(data[:512], MW, SW, AVG), med(data[512:], MW, SW, AVG)]).tofile("result.f64")
)";
    struct Case {
        std::string flags;
        int mw, sw, avg;
    };
    for (const Case &c : {Case{"", 24, 16, 0}, Case{"-nw 10 -sf 0", 10, 0, 0}, Case{"-nw 16 -sf 4 -avg", 16, 4, 1}}) {
        RUN_OK(dir, "vorlund -in spec -fn MED " + c.flags + " -ov -out m");
        const auto got = readOutput(dir, "m").data;
        std::string py = reference;
        for (auto [key, value] : {std::pair{"MW", c.mw}, {"SW", c.sw}, {"AVG", c.avg}})
            for (size_t at; (at = py.find(key)) != std::string::npos;)
                py.replace(at, 2 + (key[0] == 'A'), std::to_string(value));
        vltest::numpyResult(dir, kSpectra);
        const auto want = vltest::numpyResult(dir, py);
        ASSERT_EQ(want.size(), got.size()) << c.flags;
        for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-3) << c.flags << " at " << i;
        if (c.flags.empty()) {
            EXPECT_LT(worstResidual(got, s, 2), 4.0) << "the baseline is followed";
        }
    }
}

TEST(Med, RefusesNegativeWidths) {
    TempDir dir;
    writeData(dir, "spec", spectrumData(spectra(dir), true));
    for (const char *flags : {"-nw -3", "-sf -1"}) {
        const auto r = runIn(dir, std::string("vorlund -in spec -fn MED ") + flags + " > out");
        EXPECT_NE(r.status, 0) << flags;
        EXPECT_TRUE(vltest::has(r.err, "MED Error: widths -nw")) << flags << ": " << r.err;
    }
}

}  // namespace
