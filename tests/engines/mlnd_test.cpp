// The maximum likelihood engine on a small block: options that must not
// change the map (a sigma of 0, the seed of a single trial, the offset and
// sign options in amplitude mode), the amplitude of an exact model, and the
// input region that the model covers.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "engines/mlnd.h"

namespace vl {
namespace {

// The map of one 16-point block of exp((2 pi i 3 / 32 - 0.05) t) scaled by
// amp, with the given options.
std::vector<float> mapOf(std::vector<std::string> words, double amp = 2.0) {
    words.insert(words.begin(), "ML");
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    MlNDInfo info;
    mlNDNull(&info);
    EXPECT_EQ(mlNDArgs(static_cast<int>(argv.size()), argv.data(), &info, 16, 1, 1, 1, 1000, 0, 0, 0), 0);
    EXPECT_EQ(mlNDInit(&info), 0);
    for (int t = 0; t < 16; t++) {
        const auto v = amp * std::exp(std::complex<double>(-0.05 * t, 2 * M_PI * 3 * t / 32.0));
        info.tData[t] = static_cast<float>(v.real());
        info.tData[16 + t] = static_cast<float>(v.imag());
    }
    EXPECT_EQ(mlND(&info), 0);
    std::vector<float> map(info.freqMap.get(), info.freqMap.get() + info.fRegionTotal);
    mlNDFree(&info);
    return map;
}

TEST(MlEngine, OptionsThatLeaveTheMapAlone) {
    const auto plain = mapOf({});
    ASSERT_EQ(plain.size(), 32u);
    EXPECT_EQ(mapOf({"-sigma", "0"}), plain);
    EXPECT_EQ(mapOf({"-iseed", "99"}), plain);
    const auto amp = mapOf({"-useAmp"});
    EXPECT_EQ(mapOf({"-useAmp", "-nobase", "-sign"}), amp);
    EXPECT_NE(amp, plain);
}

TEST(MlEngine, AmplitudeOfAnExactModel) {
    // With the data's own decay (0.05 per point = lw pi/2 / 16 of the
    // sweep width) the model at the data's frequency is exact: its
    // amplitude is the data's, and nothing is left of the data there.
    const float lw = 0.05f * 16 / 1.570796325f * 1000;
    const auto amp = mapOf({"-useAmp", "-lw", std::to_string(lw)});
    EXPECT_NEAR(amp[16 - 3], 2.0f, 1e-4);
    const auto drop = mapOf({"-lw", std::to_string(lw), "-nobase"});
    EXPECT_NEAR(drop[16 - 3], 0.0f, 1e-5);
    // The sign of the map follows the amplitude.
    const auto negative = mapOf({"-lw", std::to_string(lw), "-sign"}, -2.0);
    EXPECT_LT(negative[16 - 3], 0.0f);
}

TEST(MlEngine, InputRegionLimitsTheModel) {
    // Only points 1 .. 8 are modelled: the other half of the data is left
    // as residual, so the fitted amplitude at the line stays but the
    // residual grows.
    const auto whole = mapOf({"-nobase"});
    const auto half = mapOf({"-nobase", "-txn", "8"});
    EXPECT_LT(half[16 - 3], whole[16 - 3]);
    // -1 is the last point: the same as the whole region.
    EXPECT_EQ(mapOf({"-nobase", "-tx1", "1", "-txn", "-1"}), whole);
}

}  // namespace
}  // namespace vl
