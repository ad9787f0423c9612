// Linear prediction engine: predictions against the analytic continuation of
// sums of damped complex exponentials, coefficients against numpy's least
// squares, root reflection against numpy's roots, and the root fixer alone.
#include "engines/lpc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "numpyref.h"

namespace {

using cd = std::complex<double>;

struct Signal {
    cd amp;
    cd root;  // z: point n holds amp z^n
};

// Damped complex exponentials of distinct frequencies.
const std::vector<Signal> kThree = {
    {{1.0, 0.0}, std::polar(0.99, 0.3)},
    {{0.5, 0.2}, std::polar(0.97, -1.1)},
    {{0.3, -0.4}, std::polar(0.995, 2.0)},
};

// The same with real amplitudes: the fitted model has one real amplitude per
// root and a phase common to all.
const std::vector<Signal> kThreeReal = {
    {{1.0, 0.0}, std::polar(0.99, 0.3)},
    {{0.5, 0.0}, std::polar(0.97, -1.1)},
    {{-0.3, 0.0}, std::polar(0.995, 2.0)},
};

cd value(const std::vector<Signal> &s, int n) {
    cd sum = 0;
    for (const auto &x : s) sum += x.amp * std::pow(x.root, n);
    return sum;
}

struct Vec {
    std::vector<float> re, im;
    explicit Vec(int n) : re(n, 0.0f), im(n, 0.0f) {}
    cd at(int i) const { return {re[i], im[i]}; }
};

Vec sampled(const std::vector<Signal> &s, int size, int first, int last) {
    Vec v(size);
    for (int i = first; i <= last; ++i) {
        const cd z = value(s, i);
        v.re[i] = static_cast<float>(z.real());
        v.im[i] = static_cast<float>(z.imag());
    }
    return v;
}

// Largest deviation from the analytic values over points [first, last],
// relative to the largest analytic magnitude there.
double relativeError(const Vec &v, const std::vector<Signal> &s, int first, int last) {
    double err = 0.0, scale = 0.0;
    for (int i = first; i <= last; ++i) {
        err = std::max(err, std::abs(v.at(i) - value(s, i)));
        scale = std::max(scale, std::abs(value(s, i)));
    }
    return err / scale;
}

// The first n points, real parts then imaginary parts, as "data.f64".
void writeForNumpy(const vltest::TempDir &dir, const Vec &v, int n) {
    std::vector<double> raw(v.re.begin(), v.re.begin() + n);
    raw.insert(raw.end(), v.im.begin(), v.im.begin() + n);
    vltest::writeDoubles(dir.file("data.f64"), raw);
}

struct Run {
    int dataX1, predX1, size, dataSize, predSize, order, sigCount, lpOpt, fixMode, before, fit;
};

// Sets up a record, predicts one vector and frees the record.
void predict(Vec &v, const Run &r) {
    vl::LpcInfo lp;
    vl::lpcNull(&lp);
    ASSERT_EQ(vl::lpcInit(&lp, r.dataX1, r.predX1, r.size, r.dataSize, r.predSize, 0.0, 0.0, 1.0, 1.0, r.order,
                          r.sigCount, r.lpOpt, r.fixMode, r.before, r.fit, 0, 0),
              0);
    EXPECT_EQ(vl::lpc(v.re.data(), v.im.data(), r.sigCount, &lp), 0);
    vl::lpcFree(&lp);
}

struct PredictionCase {
    const char *name;
    int lpOpt, fixMode, before, fit;
};

class LpcPrediction : public ::testing::TestWithParam<PredictionCase> {};

TEST_P(LpcPrediction, ContinuesDampedExponentials) {
    const auto &c = GetParam();
    const int size = 256, order = 8;
    const auto &sig = c.fit ? kThreeReal : kThree;
    if (!c.before) {
        // Data 0..127, prediction 128..255.
        Vec v = sampled(sig, size, 0, 127);
        predict(v, {0, 128, 128, 128, 128, order, order, c.lpOpt, c.fixMode, 0, c.fit});
        EXPECT_LT(relativeError(v, sig, 128, 255), 1e-3);
        EXPECT_LT(relativeError(v, sig, 0, 127), 1e-6) << "the data region must stay as it was";
    } else {
        // Data 8..255, prediction 0..7, last point first. Going back in time
        // every mode grows, the strongly damped ones that fit the rounding
        // of the data fastest, so backward prediction is for a few points.
        Vec v = sampled(kThree, size, 8, 255);
        predict(v, {8, 0, size, 248, 8, order, order, c.lpOpt, c.fixMode, 1, c.fit});
        EXPECT_LT(relativeError(v, kThree, 0, 7), 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LpcPrediction,
                         ::testing::Values(PredictionCase{"ForwardFixed", vl::LPC_FORWARD, 1, 0, 0},
                                           PredictionCase{"ForwardUnfixed", vl::LPC_FORWARD, 0, 0, 0},
                                           PredictionCase{"BackwardFixed", vl::LPC_BACKWARD, 1, 0, 0},
                                           PredictionCase{"AverageFixed", vl::LPC_AVERAGE, 1, 0, 0},
                                           PredictionCase{"ForwardFitted", vl::LPC_FORWARD, 1, 0, vl::LPC_FIT},
                                           PredictionCase{"BeforeForwardUnfixed", vl::LPC_FORWARD, 0, 1, 0},
                                           PredictionCase{"BeforeBackwardFixed", vl::LPC_BACKWARD, 1, 1, 0},
                                           PredictionCase{"BeforeAverageFixed", vl::LPC_AVERAGE, 1, 1, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// One undamped exponential, order 1: every fix mode continues it to float
// precision (a root on the unit circle is never moved).
TEST(Lpc, OrderOneContinuesAnUndampedExponential) {
    const std::vector<Signal> one = {{{0.7, -0.2}, std::polar(1.0, 0.45)}};
    for (int fixMode : {1, 0, -1, 2}) {
        Vec v = sampled(one, 64, 0, 31);
        predict(v, {0, 32, 32, 32, 32, 1, 1, vl::LPC_FORWARD, fixMode, 0, 0});
        EXPECT_LT(relativeError(v, one, 32, 63), 1e-5) << "fix mode " << fixMode;
    }
}

// Coefficients from the engine against numpy's complex least squares: in
// full (lstsq) and truncated to the two strongest singular triplets.
TEST(Lpc, CoefficientsMatchNumpyLeastSquares) {
    const std::vector<Signal> two = {{{1.0, 0.0}, std::polar(0.98, 0.7)}, {{0.6, 0.3}, std::polar(0.96, -1.9)}};
    const int N = 64, M = 8;
    Vec data = sampled(two, N, 0, N - 1);
    // A little deterministic noise keeps the full system well posed.
    for (int i = 0; i < N; ++i) {
        data.re[i] += 0.01f * static_cast<float>(std::sin(12.9898 * i) * 1.3);
        data.im[i] += 0.01f * static_cast<float>(std::cos(78.233 * i) * 0.9);
    }
    vltest::TempDir dir;
    writeForNumpy(dir, data, N);
    const auto ref = vltest::numpyResult(dir, R"(
raw = np.fromfile("data.f64")
N, M = 64, 8
d = raw[:N] + 1j * raw[N:]
L = N - M
X = np.array([[d[M + r - c] for c in range(1, M + 1)] for r in range(L)])
t = d[M:]
full = np.linalg.lstsq(X, t, rcond=None)[0]
U, s, Vh = np.linalg.svd(X, full_matrices=False)
k = 2
trunc = Vh[:k].conj().T @ ((U[:, :k].conj().T @ t) / s[:k])
np.concatenate([full.real, full.imag, trunc.real, trunc.imag]).tofile("result.f64")
)");
    ASSERT_EQ(ref.size(), 4u * M);
    for (int k : {M, 2}) {
        Vec v = data;
        v.re.resize(2 * N);
        v.im.resize(2 * N);
        vl::LpcInfo lp;
        vl::lpcNull(&lp);
        ASSERT_EQ(vl::lpcInit(&lp, 0, N, N, N, N, 0, 0, 1, 1, M, k, vl::LPC_FORWARD, 0, 0, 0, 0, 0), 0);
        ASSERT_EQ(vl::lpc(v.re.data(), v.im.data(), k, &lp), 0);
        const double *want = ref.data() + (k == M ? 0 : 2 * M);
        double scale = 0.0;
        for (int i = 0; i < 2 * M; ++i) scale = std::max(scale, std::fabs(want[i]));
        for (int i = 0; i < 2 * M; ++i) EXPECT_NEAR(lp.af[i + 1], want[i], 1e-7 * scale) << "k " << k << " at " << i;
        vl::lpcFree(&lp);
    }
}

// A growing component: forward coefficients with root fixing reflect its
// root into the unit circle, so the prediction decays where the data grew.
// The reference solves, reflects and extrapolates in numpy.
TEST(Lpc, RootFixingReflectsAGrowingComponent) {
    const cd grow = std::polar(1.02, 0.9);
    const std::vector<Signal> sig = {{{1.0, 0.0}, std::polar(0.98, -0.4)}, {{0.2, 0.1}, grow}};
    const int N = 48, M = 2, P = 48;
    Vec v = sampled(sig, N + P, 0, N - 1);
    vltest::TempDir dir;
    writeForNumpy(dir, v, N);
    const auto ref = vltest::numpyResult(dir, R"(
raw = np.fromfile("data.f64")
N, M, P = 48, 2, 48
d = raw[:N] + 1j * raw[N:]
X = np.array([[d[M + r - c] for c in range(1, M + 1)] for r in range(N - M)])
c = np.linalg.lstsq(X, d[M:], rcond=None)[0]
roots = np.roots(np.concatenate([[1], -c]))
roots = np.where(np.abs(roots) > 1, 1 / np.conj(roots), roots)
c = -np.poly(roots)[1:]
out = list(d)
for j in range(N, N + P):
    out.append(sum(c[k - 1] * out[j - k] for k in range(1, M + 1)))
out = np.array(out[N:])
np.concatenate([out.real, out.imag, np.sort_complex(roots).real, np.sort_complex(roots).imag]).tofile("result.f64")
)");
    ASSERT_EQ(ref.size(), 2u * P + 2u * M);
    vl::LpcInfo lp;
    vl::lpcNull(&lp);
    ASSERT_EQ(vl::lpcInit(&lp, 0, N, N, N, P, 0, 0, 1, 1, M, M, vl::LPC_FORWARD, 1, 0, 0, 0, 0), 0);
    ASSERT_EQ(vl::lpc(v.re.data(), v.im.data(), M, &lp), 0);
    for (int i = 0; i < P; ++i) {
        EXPECT_NEAR(v.re[N + i], ref[i], 1e-4) << i;
        EXPECT_NEAR(v.im[N + i], ref[P + i], 1e-4) << i;
    }
    std::vector<cd> roots;
    for (int i = 0; i < M; ++i) roots.push_back({lp.fRootRe[i], lp.fRootIm[i]});
    std::sort(roots.begin(), roots.end(), [](cd a, cd b) { return a.real() < b.real(); });
    for (int i = 0; i < M; ++i) {
        EXPECT_NEAR(roots[i].real(), ref[2 * P + i], 1e-5);
        EXPECT_NEAR(roots[i].imag(), ref[2 * P + M + i], 1e-5);
    }
    EXPECT_TRUE(std::any_of(roots.begin(), roots.end(), [&](cd z) {
        return std::abs(z - 1.0 / std::conj(grow)) < 1e-5;
    })) << "the growing root comes back reflected";
    vl::lpcFree(&lp);
}

TEST(Lpc, EdgeRegions) {
    Vec base = sampled(kThree, 64, 0, 31);
    for (int i = 32; i < 64; ++i) base.re[i] = base.im[i] = 9.0f;  // marks untouched points

    Vec v = base;  // nothing to predict
    predict(v, {0, 32, 64, 32, 0, 4, 4, vl::LPC_FORWARD, 1, 0, 0});
    EXPECT_EQ(v.re, base.re);
    EXPECT_EQ(v.im, base.im);

    v = base;  // no signals: zeros, no solving
    predict(v, {0, 32, 64, 32, 16, 4, 0, vl::LPC_FORWARD, 1, 0, 0});
    for (int i = 32; i < 48; ++i) EXPECT_EQ(v.at(i), cd(0.0, 0.0)) << i;
    for (int i = 48; i < 64; ++i) EXPECT_EQ(v.re[i], 9.0f) << i;

    vl::LpcInfo lp;
    vl::lpcNull(&lp);
    EXPECT_EQ(vl::lpcInit(&lp, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0), 1) << "one data point";
    vl::lpcFree(&lp);
    EXPECT_EQ(vl::lpcInit(&lp, 0, 8, 8, 8, 8, 0, 0, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0), 1) << "order 0";
    EXPECT_EQ(vl::lpcFree(&lp), 0);
    EXPECT_EQ(lp.x, nullptr);
    EXPECT_EQ(lp.order, 0);
}

// Replace mode: the first fullSize points hold the fitted model only, the
// sum of the roots' sequences times their amplitudes; points beyond keep
// their values.
TEST(Lpc, ReplaceModeRewritesTheWholeRegion) {
    const std::vector<Signal> two = {kThreeReal[0], kThreeReal[1]};
    const int N = 64, P = 32, M = 2;
    Vec v = sampled(two, N + 8, 0, N - 1);
    for (int i = 0; i < N; i += 7) v.re[i] += 0.5f;  // spikes the model does not hold
    for (int i = N; i < N + 8; ++i) v.re[i] = v.im[i] = 9.0f;
    const Vec spiky = v;
    vl::LpcInfo lp;
    vl::lpcNull(&lp);
    ASSERT_EQ(vl::lpcInit(&lp, 0, 1, N, N, P, 0, 0, 1, 1, M, M, vl::LPC_FORWARD, 0, 0, vl::LPC_REPLACE, 0, 0), 0);
    ASSERT_EQ(lp.fullSize, N);
    ASSERT_EQ(vl::lpc(v.re.data(), v.im.data(), M, &lp), 0);
    for (int n = 0; n < N; ++n) {
        cd model = 0;
        for (int i = 0; i < M; ++i) model += double(lp.fitAmp[i]) * std::pow(cd(lp.fRootRe[i], lp.fRootIm[i]), n);
        EXPECT_LT(std::abs(v.at(n) - model), 1e-4) << n;
    }
    EXPECT_GT(std::abs(v.at(0) - spiky.at(0)), 0.1) << "the data point is replaced";
    for (int i = N; i < N + 8; ++i) EXPECT_EQ(v.re[i], 9.0f) << i;
    vl::lpcFree(&lp);
}

TEST(LpcTruncation, RemovesTheWeakestPairs) {
    // Pairs (i, M+i) with energies 9+1, 1+0, 16+4, 4+4.
    double w[9] = {0, 3, 1, 4, 2, 1, 0, 2, 2};
    double energy[5];
    int index[5];
    vl::svdtrnc(w, 4, 1, energy, index);
    EXPECT_EQ(std::vector<double>(w + 1, w + 9), (std::vector<double>{0, 0, 4, 0, 0, 0, 2, 0}));
    double keep[9] = {0, 3, 1, 4, 2, 1, 0, 2, 2};
    vl::svdtrnc(keep, 4, 4, energy, index);
    EXPECT_EQ(keep[2], 1.0);
}

// Root fixer on its own, order 1 and beyond.
double coefFor(const cd &root, double *coef) {
    coef[1] = root.real();
    coef[2] = root.imag();
    return std::abs(root);
}

TEST(LpcRoots, ReflectsByMode) {
    struct Case {
        cd root;
        int mode;
        cd want;
    };
    const cd two = std::polar(2.0, 0.6), half = std::polar(0.5, -1.2), tiny = std::polar(1e-6, 0.3);
    const Case cases[] = {
        {two, 1, 1.0 / std::conj(two)},
        {half, 1, half},
        {half, -1, 1.0 / std::conj(half)},
        {tiny, -1, tiny},
        {two, -1, two},
        {two, 2, two},
        {std::polar(1.0, 0.2), 1, std::polar(1.0, 0.2)},
    };
    vl::LpcRootInfo ri;
    for (const auto &c : cases) {
        double coef[3];
        coefFor(c.root, coef);
        float re, im;
        ASSERT_EQ(vl::lpcfixrts(&ri, coef, &re, &im, 1, 1, c.mode), 0);
        EXPECT_NEAR(re, c.want.real(), 1e-6 * std::abs(c.want) + 1e-12) << c.root << " mode " << c.mode;
        EXPECT_NEAR(im, c.want.imag(), 1e-6 * std::abs(c.want) + 1e-12);
        // The reflection divides in single precision.
        EXPECT_NEAR(coef[1], c.want.real(), 1e-7 * std::abs(c.want) + 1e-15) << "the coefficient is the root";
        EXPECT_NEAR(coef[2], c.want.imag(), 1e-7 * std::abs(c.want) + 1e-15);
    }
    EXPECT_EQ(vl::lpcfixrts(&ri, nullptr, nullptr, nullptr, 0, 1, 4), 0);
    EXPECT_EQ(vl::lpcfixrts(&ri, nullptr, nullptr, nullptr, 0, 1, 4), 0) << "a second release finds nothing";
    EXPECT_EQ(ri.nrSize, 0);
}

// Mode 2 rebuilds the coefficients from their own roots; both finders find
// the same roots. The fixer grows its work space for a higher order.
TEST(LpcRoots, FindersAgreeAndRebuildTheCoefficients) {
    const int M = 6;
    const cd roots[M] = {std::polar(0.9, 0.1), std::polar(1.1, 1.3),   std::polar(0.5, -2.0),
                         std::polar(0.8, 2.9), std::polar(0.95, -0.7), std::polar(0.3, 0.6)};
    // c from the product of (z - root): z^M - c1 z^(M-1) - ... - cM.
    std::vector<cd> poly = {1.0};
    for (const cd &r : roots) {
        std::vector<cd> next(poly.size() + 1, 0.0);
        for (size_t i = 0; i < poly.size(); ++i) {
            next[i] += poly[i];
            next[i + 1] -= r * poly[i];
        }
        poly = next;
    }
    double coef[2 * M + 1];
    for (int c = 1; c <= M; ++c) {
        coef[c] = -poly[c].real();
        coef[M + c] = -poly[c].imag();
    }
    vl::LpcRootInfo ri;
    ASSERT_EQ(vl::lpcfixrts(&ri, nullptr, nullptr, nullptr, 2, 1, 3), 0);
    auto sorted = [](std::vector<cd> z) {
        std::sort(z.begin(), z.end(), [](cd a, cd b) { return a.real() < b.real(); });
        return z;
    };
    const std::vector<cd> want = sorted(std::vector<cd>(roots, roots + M));
    for (int useEigen : {1, 0}) {
        double c[2 * M + 1];
        std::copy(coef, coef + 2 * M + 1, c);
        float re[M], im[M];
        ASSERT_EQ(vl::lpcfixrts(&ri, c, re, im, M, useEigen, 2), 0);
        std::vector<cd> got;
        for (int i = 0; i < M; ++i) got.push_back({re[i], im[i]});
        got = sorted(got);
        for (int i = 0; i < M; ++i) EXPECT_LT(std::abs(got[i] - want[i]), 1e-5) << "finder " << useEigen << " " << i;
        for (int i = 1; i <= 2 * M; ++i) EXPECT_NEAR(c[i], coef[i], 1e-8) << "finder " << useEigen << " " << i;
    }
    vl::lpcfixrts(&ri, nullptr, nullptr, nullptr, 0, 1, 4);
}

}  // namespace
