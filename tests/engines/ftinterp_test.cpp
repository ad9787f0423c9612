// Fourier interpolation against the closed form of the spectrum of a decaying
// complex signal: zero filling samples the same spectrum on a finer grid, and
// a shift of s points reads the spectrum s points further on.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "capture.h"
#include "engines/ftinterp.h"

namespace vl {
namespace {

using Floats = std::vector<float>;

constexpr int kN = 32;

// Real part of the m-point spectrum of x(t) = exp((i w - l) t), t < n/2, read
// at point k moved by shift points: the forward transform with the positive
// exponent and the zero frequency at point m/2.
double spectrum(int m, double k, int n = kN) {
    std::complex<double> sum = 0;
    for (int t = 0; t < n / 2; t++) {
        const std::complex<double> x = std::exp(std::complex<double>(-0.35 * t, 0.9 * t));
        sum += x * std::exp(std::complex<double>(0, 2 * M_PI * t * (k - m / 2) / m));
    }
    return sum.real();
}

Floats input() {
    Floats v(kN);
    for (int k = 0; k < kN; k++) v[k] = float(spectrum(kN, k));
    return v;
}

Floats interpolate(const Floats &src, int m, double shift) {
    FtInterpInfo info;
    ftInterpNull(&info);
    EXPECT_EQ(ftInterpInit(&info, int(src.size()), m, shift), 0);
    Floats out(m);
    EXPECT_EQ(ftInterp(&info, src.data(), 1, 0, out.data(), 1, 0, 1), 0);
    ftInterpFree(&info);
    return out;
}

TEST(FtInterp, ZeroFillSamplesTheSameSpectrumOnAFinerGrid) {
    const Floats in = input();
    const Floats out = interpolate(in, 2 * kN, 0.0);
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[2 * kN - 1], in[kN - 1]);
    for (int k = 1; k < 2 * kN - 1; k++) EXPECT_NEAR(out[k], spectrum(2 * kN, k), 2e-4) << k;
    // The even points of the finer grid are the input's points.
    for (int k = 1; k < kN; k++) EXPECT_NEAR(out[2 * k], in[k], 2e-4) << k;
}

TEST(FtInterp, PositiveShiftMovesTowardLowerIndices) {
    const Floats in = input();
    for (double shift : {1.0, 2.5, -3.25}) {
        const Floats out = interpolate(in, kN, shift);
        EXPECT_EQ(out[0], in[0]);
        EXPECT_EQ(out[kN - 1], in[kN - 1]);
        for (int k = 1; k < kN - 1; k++) EXPECT_NEAR(out[k], spectrum(kN, k + shift), 2e-4) << shift << " " << k;
    }
}

TEST(FtInterp, SameSizeWithoutShiftCopiesWithoutTransforms) {
    FtInterpInfo info;
    ftInterpNull(&info);
    ASSERT_EQ(ftInterpInit(&info, 4, 4, 0.0), 0);
    EXPECT_FALSE(info.transforms);
    EXPECT_EQ(info.ift.table, nullptr);
    // Two columns of a 4 x 2 matrix, read with a stride.
    const Floats m = {1, 5, 2, 6, 3, 7, 4, 8};
    Floats out(8);
    EXPECT_EQ(ftInterp(&info, m.data(), 2, 1, out.data(), 1, 4, 2), 0);
    EXPECT_EQ(out, (Floats{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ftInterp(&info, m.data(), 2, 1, out.data(), 1, 4, 0), 1);
    ftInterpFree(&info);
}

TEST(MatInterp, RowsThenColumnsAndTheCachedRecords) {
    // Two rows of the closed-form spectrum, the second scaled by 2.
    const Floats row = input();
    Floats m(2 * kN);
    for (int k = 0; k < kN; k++) {
        m[k] = row[k];
        m[kN + k] = 2 * row[k];
    }
    MatInterpInfo info;
    matInterpNull(&info);
    Floats out(4 * kN, 0.0f);
    ASSERT_EQ(matInterp(&info, m.data(), out.data(), kN, 2, 1, 2 * kN, 0, 0, 0, 2, 1, 2), 0);
    for (int k = 1; k < 2 * kN - 1; k++) {
        EXPECT_NEAR(out[k], spectrum(2 * kN, k), 2e-4);
        EXPECT_NEAR(out[2 * kN + k], 2 * spectrum(2 * kN, k), 4e-4);
    }
    const float *table = info.axis[0].fft.table;
    ASSERT_EQ(matInterp(&info, m.data(), out.data(), kN, 2, 1, 2 * kN, 0, 0, 0, 2, 1, 2), 0);
    EXPECT_EQ(info.axis[0].fft.table, table);
    EXPECT_EQ(info.curSize[0], kN);
    EXPECT_EQ(info.curZF[0], 2 * kN);

    // Beyond three axes nothing is computed, and the call says so.
    Floats untouched(4 * kN, 7.0f);
    vltest::StreamCapture err;
    EXPECT_EQ(matInterp(&info, m.data(), untouched.data(), kN, 2, 1, 2 * kN, 0, 0, 0, 2, 1, 4), 1);
    EXPECT_EQ(untouched, Floats(4 * kN, 7.0f));
    matInterpFree(&info);
}

TEST(MatInterp, ThreeAxesWithoutChangeReproduceTheCube) {
    Floats cube(2 * 3 * 4);
    for (size_t i = 0; i < cube.size(); i++) cube[i] = float(i * 7 % 11);
    MatInterpInfo info;
    matInterpNull(&info);
    Floats out(cube.size());
    ASSERT_EQ(matInterp(&info, cube.data(), out.data(), 2, 3, 4, 2, 0, 0, 0, 3, 4, 3), 0);
    EXPECT_EQ(out, cube);
    matInterpFree(&info);
}

}  // namespace
}  // namespace vl
