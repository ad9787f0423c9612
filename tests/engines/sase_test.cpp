// Annealing spectral enhancement of a complex time-domain vector that is one
// damped sinusoid: the extension continues it, -replace gives the model over
// every point, and the options, limits and seed behave as documented.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "capture.h"
#include "engines/sase.h"

namespace vl {
namespace {

// Anneals a one-signal model to a damped sinusoid and compares the result with the formula that
// made the input. signalAt supplies both the 32 input points and the values expected beyond them.
// Enhancer keeps the engine's order of calls: parse fills info from the option words, init passes
// those settings to saseInit, and run copies the input in, calls sase and returns the result.
// Tests may read info between these steps.
constexpr int kSize = 32;
constexpr float kFreq = 20.0f;  // points, zero frequency at point 17
constexpr float kDamp = 0.5f;
constexpr float kAmp = 3.0f;

// The model's own signal: a decay exp(-pi H l / m) turning at
// (G - (m/2 + 1)) 2 pi / m radians per point, imaginary part negated.
std::complex<double> signalAt(int l) {
    // Here 20 - 17 = 3, so w is 3 x 2 pi / 32, about 0.589 radians per point, or three turns over
    // the input.
    const double w = (kFreq - (kSize / 2 + 1)) * 2 * M_PI / kSize;
    // At l = 32 the decay is exp(-pi / 2), about 0.21, so the amplitude has fallen from 3 to about
    // 0.62 where the extension begins.
    const double d = std::exp(-M_PI * kDamp * l / kSize);
    return {kAmp * d * std::cos(w * l), -kAmp * d * std::sin(w * l)};
}

// Owns the engine's record together with the option words. argv points into the strings of words,
// so that vector must not be changed once the constructor has run.
struct Enhancer {
    std::unique_ptr<SaseInfo> info = saseAlloc();
    std::vector<std::string> words;
    std::vector<char *> argv;

    explicit Enhancer(std::vector<std::string> w) : words(std::move(w)) {
        words.insert(words.begin(), "DEV");
        for (auto &s : words) argv.push_back(s.data());
    }
    ~Enhancer() { saseUnAlloc(info); }

    int parse() { return saseParms(int(argv.size()), argv.data(), info.get()); }

    // Must follow parse, because the settings handed on are read back from info.
    int init(int inSize) {
        SaseInfo &s = *info;
        // A final size of 0 is taken as not given and becomes twice the input, 64 points for 32.
        // Only the first axis gets a size.
        int in[4] = {inSize, 0, 0, 0}, fin[4] = {s.finalSize[0] ? s.finalSize[0] : 2 * inSize, 0, 0, 0};
        return saseInit(&s, in, fin, s.iterations, s.ndim, s.nsig, s.sigma, s.scale, s.annealer.tInit,
                        s.annealer.tFinal, s.modelType, s.dampMin, s.dampMax, s.dampTol, s.dampInit, s.freqTol, s.p0,
                        s.p1, s.replaceMode, s.annealer.tempSteps, s.annealer.opsPerStep, s.annealer.greedyCount,
                        s.annealer.seed, s.reportLevel);
    }

    // Runs on the given input; the real and imaginary result.
    std::pair<std::vector<float>, std::vector<float>> run(const std::vector<std::complex<double>> &input) {
        for (int l = 0; l < int(input.size()); l++) {
            info->inData[0][l] = float(input[l].real());
            info->inData[1][l] = float(input[l].imag());
        }
        EXPECT_EQ(sase(info.get()), 0);
        // The length comes from the engine, not from the input: 64 points for an extension, 32
        // when the final size was raised to the input's.
        const int n = info->outPoints;
        return {{info->modelData[0].get(), info->modelData[0].get() + n},
                {info->modelData[1].get(), info->modelData[1].get() + n}};
    }
};

std::vector<std::complex<double>> oneSignal() {
    std::vector<std::complex<double>> v;
    for (int l = 0; l < kSize; l++) v.push_back(signalAt(l));
    return v;
}

const std::vector<std::string> kSchedule = {"-nsig", "1", "-tc", "60", "-oc", "150"};

// Works on a copy, so extra options never leak into kSchedule.
std::vector<std::string> with(std::vector<std::string> extra) {
    std::vector<std::string> w = kSchedule;
    w.insert(w.end(), extra.begin(), extra.end());
    return w;
}

TEST(Sase, ExtensionContinuesTheSignal) {
    Enhancer e(kSchedule);
    ASSERT_EQ(e.parse(), 0);
    ASSERT_EQ(e.init(kSize), 0);
    const auto input = oneSignal();
    const auto [re, im] = e.run(input);
    ASSERT_EQ(re.size(), 2u * kSize);
    // Without -replace the measured points are passed through untouched, hence the exact
    // comparison; only the points from 32 on come from the model, and they are allowed 0.03 x 3 =
    // 0.09.
    for (int l = 0; l < kSize; l++) {
        EXPECT_EQ(re[l], float(input[l].real()));
        EXPECT_EQ(im[l], float(input[l].imag()));
    }
    for (int l = kSize; l < 2 * kSize; l++) {
        EXPECT_NEAR(re[l], signalAt(l).real(), 0.03 * kAmp) << l;
        EXPECT_NEAR(im[l], signalAt(l).imag(), 0.03 * kAmp) << l;
    }
}

TEST(Sase, ReplaceGivesTheModelEverywhere) {
    Enhancer e(with({"-replace"}));
    ASSERT_EQ(e.parse(), 0);
    ASSERT_EQ(e.init(kSize), 0);
    auto input = oneSignal();
    input[3] += std::complex<double>(0.5, -0.5);  // a spike the model does not follow
    const auto [re, im] = e.run(input);
    // The spike is 0.5 high and the tolerance 0.1, so passing the input through instead of the
    // model would fail here.
    EXPECT_NEAR(re[3], signalAt(3).real(), 0.1);
    for (int l = 0; l < 2 * kSize; l++) EXPECT_NEAR(re[l], signalAt(l).real(), 0.1 * kAmp) << l;
}

TEST(Sase, FinalSizeBelowInputSizeKeepsTheInput) {
    Enhancer e(with({"-xSize", "16"}));
    ASSERT_EQ(e.parse(), 0);
    ASSERT_EQ(e.init(kSize), 0);
    // The 16 asked for is below the 32 points given, so the set-up raises it to 32 and nothing is
    // left to extend.
    EXPECT_EQ(e.info->finalSize[0], kSize);
    const auto input = oneSignal();
    const auto [re, im] = e.run(input);
    ASSERT_EQ(re.size(), size_t(kSize));
    for (int l = 0; l < kSize; l++) EXPECT_EQ(re[l], float(input[l].real()));
}

TEST(Sase, SameSeedSameResult) {
    Enhancer a(with({"-rand", "99"})), b(with({"-rand", "99"}));
    ASSERT_EQ(a.parse(), 0);
    ASSERT_EQ(b.parse(), 0);
    ASSERT_EQ(a.init(kSize), 0);
    const auto first = a.run(oneSignal());
    // b is set up only after a has run, so anything the first run left behind, such as an advanced
    // random sequence, would show as a difference.
    ASSERT_EQ(b.init(kSize), 0);
    const auto second = b.run(oneSignal());
    EXPECT_EQ(first, second);
}

TEST(Sase, ZeroInputWithZeroSigmaStaysFinite) {
    Enhancer e(with({"-sigma", "0"}));
    ASSERT_EQ(e.parse(), 0);
    ASSERT_EQ(e.init(kSize), 0);
    const auto [re, im] = e.run(std::vector<std::complex<double>>(kSize));
    for (float v : re) EXPECT_TRUE(std::isfinite(v));
}

TEST(SaseParms, ConstantTimeAxisHasNoDamping) {
    // The CT word comes after the x damping words and still clears them, while the y axis keeps
    // its 3.
    Enhancer e({"-xDampMax", "5", "-xDampTol", "0.1", "-xModel", "CT", "-yDampMax", "3"});
    ASSERT_EQ(e.parse(), 0);
    EXPECT_EQ(e.info->modelType[0], SASE_CT);
    EXPECT_EQ(e.info->dampMax[0], 0.0f);
    EXPECT_EQ(e.info->dampTol[0], 0.0f);
    EXPECT_EQ(e.info->dampMax[1], 3.0f);
}

TEST(SaseParms, HelpAndBadKeyword) {
    {
        Enhancer e({"-help"});
        vltest::StreamCapture err;
        // Help returns 1 just as a bad keyword does, so a caller stops in both cases.
        EXPECT_EQ(e.parse(), 1);
        const std::string text = err.text();
        EXPECT_EQ(text.find("SASE: Simulated Annealing Spectral Enhancement:\n"), 0u);
        EXPECT_NE(text.find(" -rand      [54321]   Random Number Seed.\n"), std::string::npos);
    }
    Enhancer bad({"-xModel", "Sinc"});
    vltest::StreamCapture err;
    EXPECT_EQ(bad.parse(), 1);
}

TEST(SaseInit, ResolutionBeyond32BitsStopsTheSetUp) {
    // Across 32 points, steps of 1e-9 make 3.2e10 levels, more than the 2^32 (about 4.3e9) that 32
    // bits can number. parse accepts the value; the refusal comes from saseInit.
    Enhancer e(with({"-xFreqTol", "1e-9"}));
    ASSERT_EQ(e.parse(), 0);
    vltest::StreamCapture err;
    EXPECT_EQ(e.init(kSize), 1);
    EXPECT_NE(err.text().find("NOSA Error: floating point bit allocation overflow."), std::string::npos);
}

TEST(SaseInit, RefusesModelAxisCountsOutsideOneToFour) {
    for (const char *n : {"0", "5"}) {
        Enhancer e(with({"-ndim", n}));
        ASSERT_EQ(e.parse(), 0);
        vltest::StreamCapture err;
        EXPECT_EQ(e.init(kSize), 1);
        EXPECT_NE(err.text().find("SASE Error: Bad NDIM"), std::string::npos);
    }
}

}  // namespace
}  // namespace vl
