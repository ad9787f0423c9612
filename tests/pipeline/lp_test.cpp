// LP on streams the tests write: predictions of sums of damped complex
// exponentials against their analytic continuation computed in numpy, the
// header of the longer vectors, the mirror images, and the refusals and
// warnings of the flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "funcfixture.h"
#include "numpyref.h"

using namespace functest;
using vltest::TempDir;

namespace {

using cd = std::complex<double>;

// Point n of a component: amp exp((2 pi i freq - decay)(n + shift)).
struct Component {
    cd amp;
    double freq, decay;
};
using Signal = std::vector<Component>;

const Signal kDamped = {{{1.0, 0.0}, 0.11, 0.01}, {{0.4, 0.3}, -0.27, 0.02}, {{0.25, -0.1}, 0.36, 0.005}};
const Signal kDamped2 = {{{0.8, -0.2}, -0.05, 0.015}, {{0.5, 0.0}, 0.2, 0.01}};
// Undamped, real amplitudes: a mirror image of these is the same sum again.
const Signal kSteady = {{{1.0, 0.0}, 0.13, 0.0}, {{0.6, 0.0}, -0.31, 0.0}};

cd valueAt(const Signal &s, double n) {
    cd sum = 0;
    for (const auto &c : s) sum += c.amp * std::exp(cd(-c.decay, 2 * M_PI * c.freq) * n);
    return sum;
}

// Complex vectors of S points, one per signal.
DataSet fids(int size, const std::vector<Signal> &signals, double shift = 0.0) {
    DataSet d = makeData({size, static_cast<int>(signals.size())}, {true, false});
    d.set(vl::NDCAR, 1, 4.7);
    for (const auto &s : signals) {
        std::vector<cd> c(size);
        for (int n = 0; n < size; ++n) c[n] = valueAt(s, n + shift);
        d.vectors.push_back(joined(c));
    }
    return d;
}

// The analytic values of every signal at points 0 .. count - 1, from numpy.
std::vector<std::vector<cd>> continuation(const TempDir &dir, const std::vector<Signal> &signals, int count,
                                          double shift = 0.0) {
    std::ostringstream py;
    py.precision(17);
    py << "signals = [";
    for (const auto &s : signals) {
        py << "[";
        for (const auto &c : s)
            py << "(" << c.amp.real() << "+" << c.amp.imag() << "j," << c.freq << "," << c.decay << "),";
        py << "],";
    }
    py << "]\nn = np.arange(" << count << ") + " << shift << "\n";
    py << "out = [sum(a * np.exp((2j * np.pi * f - g) * n) for a, f, g in s) for s in signals]\n";
    py << "np.concatenate([np.stack([v.real, v.imag], axis=1).ravel() for v in out]).tofile('result.f64')\n";
    const auto raw = vltest::numpyResult(dir, py.str());
    std::vector<std::vector<cd>> out(signals.size(), std::vector<cd>(count));
    if (raw.size() != signals.size() * count * 2) {
        ADD_FAILURE() << "numpy gave " << raw.size() << " values";
        return out;
    }
    for (size_t v = 0; v < signals.size(); ++v)
        for (int n = 0; n < count; ++n) out[v][n] = {raw[(v * count + n) * 2], raw[(v * count + n) * 2 + 1]};
    return out;
}

// Largest deviation over [first, last] relative to the largest expected value.
double relativeError(const std::vector<cd> &got, const std::vector<cd> &want, int first, int last) {
    double err = 0, scale = 0;
    for (int i = first; i <= last; ++i) {
        err = std::max(err, std::abs(got[i] - want[i]));
        scale = std::max(scale, std::abs(want[i]));
    }
    return err / scale;
}

struct PredictionCase {
    const char *name;
    std::string flags;
    std::vector<Signal> signals;
    double shift;              // of the first point, in points
    int outSize, first, last;  // output size and the predicted points to check
};

class LpPrediction : public ::testing::TestWithParam<PredictionCase> {};

TEST_P(LpPrediction, ContinuesTheSignals) {
    const auto &c = GetParam();
    const int size = 64;
    TempDir dir;
    writeData(dir, "fid", fids(size, c.signals, c.shift));
    RUN_OK(dir, "vorlund -in fid -fn LP " + c.flags + " -out lp");
    const Output o = readOutput(dir, "lp");
    ASSERT_EQ(o.get(vl::NDSIZE, 1), c.outSize);
    ASSERT_EQ(o.data.size(), c.signals.size() * 2 * c.outSize);
    const auto want = continuation(dir, c.signals, c.outSize, c.shift);
    for (size_t v = 0; v < c.signals.size(); ++v) {
        const auto got = points(o.vector(v, 2 * c.outSize), true);
        EXPECT_LT(relativeError(got, want[v], c.first, c.last), 1e-3) << "vector " << v;
        if (c.first > 0) {
            EXPECT_LT(relativeError(got, want[v], 0, c.first - 1), 1e-6) << "data of vector " << v;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LpPrediction,
    ::testing::Values(PredictionCase{"Forward", "", {kDamped, kDamped2}, 0.0, 128, 64, 127},
                      PredictionCase{"Backward", "-b", {kDamped, kDamped2}, 0.0, 128, 64, 127},
                      PredictionCase{"ForwardBackward", "-fb", {kDamped, kDamped2}, 0.0, 128, 64, 127},
                      PredictionCase{"FewerPoints", "-fb -ord 6 -pred 20", {kDamped}, 0.0, 84, 64, 83},
                      PredictionCase{"Before", "-before -pred 4", {kDamped, kDamped2}, 0.0, 64, 0, 3},
                      PredictionCase{"BeforeFixed", "-before -pred 3 -fb -fix", {kDamped}, 0.0, 64, 0, 2},
                      PredictionCase{"MirrorExact", "-ps90-180", {kSteady}, 0.5, 128, 64, 127},
                      PredictionCase{"MirrorShifted", "-ps0-0", {kSteady}, 0.0, 128, 64, 127}),
    [](const auto &info) { return std::string(info.param.name); });

// The longer vector keeps its calibration: sizes, centre and origin of the
// time domain follow the new size.
TEST(Lp, HeaderRecordsTheNewSizeAndCentre) {
    TempDir dir;
    const DataSet d = fids(64, {kDamped});
    writeData(dir, "fid", d);
    RUN_OK(dir, "vorlund -in fid -fn LP -out lp");
    const Output o = readOutput(dir, "lp");
    for (int code : {vl::NDSIZE, vl::NDAPOD, vl::NDTDSIZE}) EXPECT_EQ(o.get(code, 1), 128) << code;
    EXPECT_EQ(o.get(vl::NDCENTER, 1), 65);
    const double sw = d.get(vl::NDSW, 1), obs = d.get(vl::NDOBS, 1);
    EXPECT_NEAR(o.get(vl::NDORIG, 1), 4.7 * obs - sw * (128 - 65) / 128, 1e-2);
}

TEST(Lp, ReducesAnOrderAboveHalfTheDataWithAWarning) {
    TempDir dir;
    writeData(dir, "fid", fids(64, {kDamped}));
    const auto r = RUN_OK(dir, "vorlund -in fid -fn LP -ord 40 -out lp");
    EXPECT_TRUE(vltest::has(r.err, "\nVorlund Linear Prediction Warning, Function "));
    EXPECT_TRUE(vltest::has(r.err, " The LP order is too high. It has been reduced to 32.\n")) << r.err;
    const auto got = points(readOutput(dir, "lp").vector(0, 256), true);
    EXPECT_LT(relativeError(got, continuation(dir, {kDamped}, 128)[0], 64, 127), 1e-3);
}

// "-ord 0" asks for the largest order; the signal count that -ord also sets
// follows that order instead of zeroing the prediction.
TEST(Lp, OrderZeroTakesHalfTheDataRegion) {
    TempDir dir;
    writeData(dir, "fid", fids(64, {kDamped}));
    RUN_OK(dir, "vorlund -in fid -fn LP -ord 0 -x1 1 -xn 48 -pred 16 -out lp");
    const auto got = points(readOutput(dir, "lp").vector(0, 128), true);
    EXPECT_LT(relativeError(got, continuation(dir, {kDamped}, 64)[0], 48, 63), 1e-3);
}

// Every flag that the help lists is read, under the help's name as under
// the name long in use: a signal count of 0 predicts zeros.
TEST(Lp, ReadsTheFlagsItsHelpNames) {
    TempDir dir;
    writeData(dir, "fid", fids(64, {kDamped}));
    for (const char *flags : {"-sig 0", "-auto -sf 0", "-auto -of 0"}) {
        RUN_OK(dir, std::string("vorlund -in fid -fn LP -pred 8 ") + flags + " -ov -out lp");
        const auto got = points(readOutput(dir, "lp").vector(0, 144), true);
        for (int i = 64; i < 72; ++i) EXPECT_EQ(got[i], cd(0, 0)) << flags << " point " << i;
    }
    // The fitted sinusoids carry the zero-order phase given by either name:
    // data turned by -90 degrees are continued only with that phase.
    const Signal turned = {{{0.0, -1.0}, 0.11, 0.01}, {{0.0, -0.5}, -0.27, 0.02}};
    writeData(dir, "turned", fids(64, {turned}));
    const auto want = continuation(dir, {turned}, 96)[0];
    for (const char *flags : {"-fitP0 90", "-p0 90", ""}) {
        RUN_OK(dir, std::string("vorlund -in turned -fn LP -ord 4 -pred 32 -fit ") + flags + " -ov -out lp");
        const double err = relativeError(points(readOutput(dir, "lp").vector(0, 192), true), want, 64, 95);
        if (*flags)
            EXPECT_LT(err, 1e-3) << flags;
        else
            EXPECT_GT(err, 0.5) << "without the phase the fit cannot hold the turned data";
    }
}

TEST(Lp, RefusesMirrorImagesItCannotMake) {
    TempDir dir;
    writeData(dir, "fid", fids(64, {kSteady}));
    struct Case {
        std::string flags, message;
    };
    for (const Case &c : {Case{"-ps0-0 -x1 5", "LP Mirror Error: region must start at point 1.\n"},
                          Case{"-ps90-180 -x1 2", "LP Mirror Error: region must start at point 1.\n"},
                          Case{"-ps0-0 -ps90-180", "LP Mirror Error: use only one of -ps90-180 and -ps0-0.\n"}}) {
        const auto r = runIn(dir, "vorlund -in fid -fn LP " + c.flags + " > out");
        EXPECT_NE(r.status, 0) << c.flags;
        EXPECT_TRUE(vltest::has(r.err, c.message)) << c.flags << ": " << r.err;
    }
}

TEST(Lp, HelpListsItsFlags) {
    TempDir dir;
    const auto r = runIn(dir, "vorlund -fn LP -help");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 47) << r.err;
    EXPECT_EQ(r.err.rfind("LP: Complex Linear Prediction.\n", 0), 0u) << r.err;
    EXPECT_TRUE(vltest::has(r.err, "\nNotes:\n 1. Use -ord 0 for max order SIZE/2.\n"));
}

}  // namespace
