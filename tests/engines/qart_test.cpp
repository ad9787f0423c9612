// Quadrature artefact correction: the formula, the direct estimate (whose
// corrected imaginary part is orthogonal to the real part with the same
// norm), and the search's starting point and empty region.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engines/qart.h"

namespace vl {
namespace {

TEST(QArt, FormulaOnTheImaginaryChannel) {
    const std::vector<float> re = {1, -2, 3};
    std::vector<float> im = {4, 5, -6};
    qArt(re.data(), im.data(), 3, 0.0f, 0.0f);
    EXPECT_EQ(im, (std::vector<float>{4, 5, -6}));
    qArt(re.data(), im.data(), 3, -1.0f, 1.0f);
    EXPECT_EQ(im, re);
    im = {4, 5, -6};
    qArt(re.data(), im.data(), 3, 0.5f, 2.0f);
    EXPECT_EQ(im, (std::vector<float>{8, 3.5f, -3}));
}

TEST(GetQArt, CorrectedImaginaryIsOrthogonalWithTheRealNorm) {
    std::vector<float> re(64), im(64);
    for (int t = 0; t < 64; t++) {
        re[t] = std::cos(0.3f * t) * std::exp(-0.02f * t);
        // A leaked real part and a gain error on the imaginary channel.
        im[t] = 0.8f * std::sin(0.3f * t) * std::exp(-0.02f * t) + 0.25f * re[t];
    }
    float a, f;
    getQArt(re.data(), im.data(), &a, &f, 64, 0);
    qArt(re.data(), im.data(), 64, a, f);
    double ri = 0, rr = 0, ii = 0;
    for (int t = 0; t < 64; t++) {
        ri += re[t] * im[t];
        rr += re[t] * re[t];
        ii += im[t] * im[t];
    }
    EXPECT_NEAR(ri / rr, 0.0, 1e-5);
    EXPECT_NEAR(ii / rr, 1.0, 1e-5);
}

TEST(GetQArt, ScaledCopyAndZeroRealPart) {
    const std::vector<float> re = {1, 2, 3}, scaled = {2, 4, 6}, zero = {0, 0, 0}, other = {1, 0, 0};
    float a, f;
    getQArt(re.data(), scaled.data(), &a, &f, 3, 0);
    EXPECT_FLOAT_EQ(a, 0.0f);
    EXPECT_FLOAT_EQ(f, -2.0f);
    getQArt(zero.data(), zero.data(), &a, &f, 3, 0);
    EXPECT_FLOAT_EQ(a, 0.0f);
    EXPECT_FLOAT_EQ(f, 0.0f);
    getQArt(zero.data(), other.data(), &a, &f, 3, 0);
    EXPECT_FLOAT_EQ(a, -1.0f);
    EXPECT_FLOAT_EQ(f, 0.0f);
}

struct Transforms {
    DFTInfo ift, fft;
    explicit Transforms(int n) {
        dftNull(&ift);
        dftNull(&fft);
        dftInit(&ift, n, 1, 1);
        dftInit(&fft, n, 0, 0);
    }
    ~Transforms() {
        dftFree(&ift);
        dftFree(&fft);
    }
};

TEST(AutoQArt, UncorrectedVectorIsTheStartingValue) {
    const int n = 16;
    Transforms tr(n);
    std::vector<float> re(n), im(n), wr(n), wi(n);
    for (int t = 0; t < n; t++) {
        re[t] = float(t % 5) - 2.0f;
        im[t] = float(t % 3);
    }
    float a = 9, f = 9;
    // An empty region: nothing is strictly smaller than 0.
    autoQArt(re.data(), im.data(), wr.data(), wi.data(), 5, 4, -0.5f, 0.5f, -0.5f, 0.5f, n, n, 0, &tr.ift, &tr.fft, 4,
             4, &a, &f);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(f, 0.0f);
    // A single pair that only makes the spectrum larger is not taken.
    autoQArt(re.data(), im.data(), wr.data(), wi.data(), 0, n - 1, 3.0f, 3.0f, 0.0f, 0.0f, n, n, 0, &tr.ift, &tr.fft, 1,
             1, &a, &f);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(f, 0.0f);
    // The input is left as it was.
    EXPECT_FLOAT_EQ(re[3], 1.0f);
    EXPECT_FLOAT_EQ(im[4], 1.0f);
}

}  // namespace
}  // namespace vl
