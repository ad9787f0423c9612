// Simpson integration and line volumes against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "numeric/qsimp.h"

namespace {

float cube(double x) { return static_cast<float>(x * x * x); }
float cosine(double x) { return static_cast<float>(std::cos(x)); }
int calls = 0;
// Noise from a counter: the estimates never settle.
float noisy(double) {
    ++calls;
    unsigned h = static_cast<unsigned>(calls) * 2654435761u;
    return static_cast<float>((h >> 8) & 0xffff) / 65536.0f;
}

TEST(Simpson, IntegralsOfClosedForms) {
    EXPECT_NEAR(vl::qsimp(cube, 0.0, 2.0), 4.0f, 1e-5);
    EXPECT_NEAR(vl::qsimp(cosine, 0.0, M_PI / 2), 1.0f, 1e-5);
    EXPECT_EQ(vl::qsimp(cube, 3.0, 3.0), 27.0f);  // equal limits: the value there
}

TEST(Simpson, UnsettledIntegrandStopsAfterTwentyRefinements) {
    calls = 0;
    testing::internal::CaptureStderr();
    vl::qsimp(noisy, 0.0, 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "QSIMP Error: Too many steps.\n");
    EXPECT_EQ(calls, (1 << 19) + 1);
}

TEST(LineVolumes, GaussianAndLorentzianFactors) {
    // Gaussian of unit half-height width: sqrt(pi / (4 ln 2)) over the whole line.
    EXPECT_NEAR(vl::gaussVol(1.0f, 3.0f), 1.0645f, 1e-4);
    EXPECT_NEAR(vl::gaussVol(2.0f, 3.0f), 2.0f * 1.0645f, 2e-4);
    // Lorentzian: w/2 * 2 atan(2k) = atan(6) for w = 1, k = 3.
    EXPECT_NEAR(vl::lorentzVol(1.0f, 3.0f), std::atan(6.0f), 1e-4);
    EXPECT_NEAR(vl::lineInteg(5, 1.0f, 3.0f), std::atan(6.0f), 1e-4);
    EXPECT_NEAR(vl::lineInteg(1, 1.0f, 3.0f), 1.0645f, 1e-4);
    EXPECT_EQ(vl::lineInteg(2, 1.0f, 3.0f), 1.0f);
    EXPECT_EQ(vl::gaussVol(0.0f, 3.0f), 1.0f);
    EXPECT_EQ(vl::lorentzVol(1.0f, 0.0f), 1.0f);
}

}  // namespace
