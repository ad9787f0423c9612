// Digital-filter correction: the delay tables, set-up failures, and the
// corrected vector against the closed form of a shifted periodic signal
// and against a direct transform in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "convert/dmxfilter.h"

namespace {

using cplx = std::complex<double>;
constexpr double PI = 3.14159265358979323846;

struct Correction {
    Correction() { vl::dmxNull(); }
    ~Correction() { vl::dmxFree(); }
};

// A sum of exponentials at whole frequency bins m (in -N/2 .. N-1-N/2),
// periodic in N, so that a fractional shift of it has a closed form.
struct BinSignal {
    int n;
    std::vector<std::pair<int, cplx>> terms;  // bin, amplitude

    cplx at(double t) const {
        cplx sum = 0;
        for (const auto &[m, amp] : terms) sum += amp * std::exp(cplx(0, -2 * PI * m * t / n));
        return sum;
    }
};

// Runs the correction over one vector given as complex points.
std::vector<cplx> correct(const std::vector<cplx> &in, int vecSize) {
    std::vector<float> re(vecSize), im(vecSize);
    for (int i = 0; i < vecSize; i++)
        re[i] = static_cast<float>(in[i].real()), im[i] = static_cast<float>(in[i].imag());
    vl::dmx(re.data(), im.data());
    std::vector<cplx> out(vecSize);
    for (int i = 0; i < vecSize; i++) out[i] = cplx(re[i], im[i]);
    return out;
}

}  // namespace

TEST(DigitalFilter, DelayFromTablesAndGivenValues) {
    const struct {
        int aqMode, decim, dspfvs;
        double grpdly;
        int status;
        double delay;
    } cases[] = {
        {1, 24, 12, 0, 0, 3368.0 / 48},
        {0, 24, 12, 0, 0, 3368.0 / 96},
        {1, 2, 10, 0, 0, 179.0 / 4},
        {1, 16, 11, 0, 0, 2312.0 / 32},
        {1, 16, 12, 0, 0, 2292.0 / 32},
        {1, 32, 11, 0, 0, 4656.0 / 64},
        {1, 32, 12, 0, 0, 4616.0 / 64},
        {1, 64, 11, 0, 0, 9344.0 / 128},
        {1, 64, 12, 0, 0, 9264.0 / 128},
        {1, 2048, 10, 0, 0, 288737.0 / 4096},
        {1, 96, 13, 0, 0, 575.0 / 192},
        {1, 128, 13, 0, 1, 0},
        {1, 5, 10, 0, 1, 0},
        {1, 0, 21, 67.98, 0, 67.98},
        {0, 0, 21, 67.98, 0, 33.99},
        {1, 0, 14, 5, 1, 0},
        {1, 0, 19, 5, 1, 0},
        {1, 0, 666, 5, 1, 0},
        {1, 24, 9, 0, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.dspfvs) + "/" + std::to_string(c.decim) + " mode " + std::to_string(c.aqMode));
        float delay = -1;
        EXPECT_EQ(vl::getDMXVal(c.aqMode, c.decim, c.dspfvs, &delay, c.grpdly), c.status);
        EXPECT_NEAR(delay, c.delay, 1e-4);
    }
}

TEST(DigitalFilter, SetUpKeepsPointsAfterTheDelayAndRefusesUnknownCodes) {
    Correction guard;
    const struct {
        int vecSize, validSize, decim, dspfvs;
        double grpdly;
        int aqMode;
        int status, keep;
        const char *message;
    } cases[] = {
        {1024, 1024, 24, 12, 0, 1, 0, 952, ""},
        {1024, 1024, 0, 21, 67.98, 1, 0, 955, ""},
        {1024, 1024, 0, 21, 67.98, 0, 0, 1024 - 33 - 2, ""},
        {1024, 900, 0, 666, 10.5, 1, 0, 900 - 10 - 2, ""},
        {1024, 2000, 0, 14, 10.5, 1, 0, 1024 - 10 - 2, ""},
        {1024, 1024, 128, 13, 0, 1, 1, -1, "DMX Error: Bad DECIM value 128\n"},
        {1024, 1024, 24, 24, 0, 1, 1, -1, "DMX Error: Bad DSPFVS value 24\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dspfvs);
        int keep = -1;
        testing::internal::CaptureStderr();
        int status = vl::dmxInit(c.vecSize, c.validSize, 4, 1, c.decim, c.dspfvs, c.grpdly, 1.0, c.aqMode, &keep);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(keep, c.keep);
    }
}

// Without zero fill the ramp shifts a bin-periodic signal exactly:
// out(t) = C s(t + d) with C = exp(-2 pi i d floor(N/2) / N), point 0
// doubled, the wrapped build-up folded onto points 1 .. delayPts-skip-1,
// and nothing from keepSize on.
TEST(DigitalFilter, ShiftsABinPeriodicSignalByAFractionalDelay) {
    Correction guard;
    const struct {
        int n;
        double grpdly;
        int aqMode, skip;
    } cases[] = {
        {64, 10.3, 1, 4},   // fold of points 1 .. 5
        {75, 10.3, 1, 4},   // odd transform size
        {64, 20.6, 0, -1},  // half delay, no fold
        {64, 10.3, 1, 9},   // skip of delayPts - 1: no fold
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        BinSignal s{c.n, {{3, cplx(1.0, 0.5)}, {-7, cplx(-0.4, 0.8)}, {12, cplx(0.25, -0.3)}}};
        int keep = 0;
        ASSERT_EQ(vl::dmxInit(c.n, c.n, c.skip, 0, 0, 21, c.grpdly, 1.0, c.aqMode, &keep), 0);
        const double d = static_cast<float>(c.aqMode ? c.grpdly : c.grpdly / 2);
        const int delayPts = static_cast<int>(d);
        ASSERT_EQ(keep, c.n - delayPts - 2);

        std::vector<cplx> in(c.n);
        for (int t = 0; t < c.n; t++) in[t] = s.at(t);
        std::vector<cplx> out = correct(in, c.n);

        const cplx C = std::exp(cplx(0, -2 * PI * d * (c.n / 2) / c.n));
        const int fold = c.skip < 0 ? 0 : delayPts - c.skip;
        for (int t = 0; t < c.n; t++) {
            cplx expected = 0;
            if (t == 0)
                expected = 2.0 * C * s.at(d);
            else if (t < keep)
                expected = C * (s.at(t + d) + (t < fold ? s.at(c.n - t + d) : 0.0));
            EXPECT_NEAR(out[t].real(), expected.real(), 2e-4) << "point " << t;
            EXPECT_NEAR(out[t].imag(), expected.imag(), 2e-4) << "point " << t;
            if (t >= keep) {
                EXPECT_TRUE(out[t] == cplx(0, 0)) << "point " << t;
            }
        }
    }
}

// With zero fill, fewer valid points than the vector and end scaling the
// result is checked against the same steps done by direct transforms in
// double precision.
TEST(DigitalFilter, ZeroFilledCorrectionMatchesDirectTransforms) {
    Correction guard;
    const int vecSize = 100, take = 90, skip = 4;
    const double endScale = 0.5;
    int keep = 0;
    ASSERT_EQ(vl::dmxInit(vecSize, take, skip, 1, 2, 10, 0.0, endScale, 1, &keep), 0);
    const double d = static_cast<float>(static_cast<float>(-180.0f * 179.0f) / 2.0f / -360.0f);
    const int delayPts = static_cast<int>(d), n = 128;
    ASSERT_EQ(keep, take - delayPts - 2);

    std::vector<cplx> in(vecSize);
    for (int t = 0; t < vecSize; t++)
        in[t] = cplx(std::cos(0.3 * t) * std::exp(-0.01 * t), std::sin(0.7 * t) + 0.1 * t / vecSize);
    std::vector<cplx> out = correct(in, vecSize);

    std::vector<cplx> work(n, 0.0);
    for (int t = 0; t < take; t++) work[t] = in[t];
    work[0] *= endScale, work[take - 1] *= endScale;
    std::vector<cplx> spec(n, 0.0);
    for (int i = 0; i < n; i++) {
        const int k = i - n / 2;
        for (int t = 0; t < n; t++) spec[i] += work[t] * std::exp(cplx(0, 2 * PI * k * t / n));
        spec[i] *= std::exp(cplx(0, -2 * PI * d * i / n));
    }
    for (int t = 0; t < n; t++) {
        work[t] = 0;
        for (int i = 0; i < n; i++) work[t] += spec[i] * std::exp(cplx(0, -2 * PI * (i - n / 2) * t / n));
        work[t] /= n;
    }
    work[0] /= endScale, work[take - 1] /= endScale;
    work[0] *= 2.0;
    std::vector<cplx> expected(vecSize, 0.0);
    for (int t = 0; t < keep; t++) expected[t] = work[t];
    for (int t = 1; t < delayPts - skip; t++) expected[t] += work[n - t];

    for (int t = 0; t < vecSize; t++) {
        EXPECT_NEAR(out[t].real(), expected[t].real(), 2e-4) << "point " << t;
        EXPECT_NEAR(out[t].imag(), expected[t].imag(), 2e-4) << "point " << t;
    }
}

TEST(DigitalFilter, DelayLongerThanTheDataStaysInsideTheVectors) {
    Correction guard;
    int keep = 0;
    ASSERT_EQ(vl::dmxInit(16, 16, 0, 0, 0, 21, 40.0, 1.0, 1, &keep), 0);
    EXPECT_LT(keep, 0);
    std::vector<float> re(16, 1.0f), im(16, 2.0f);
    vl::dmx(re.data(), im.data());
    for (int i = 0; i < 16; i++) {
        EXPECT_TRUE(std::isfinite(re[i]) && std::isfinite(im[i]));
        EXPECT_EQ(re[i], 0.0f);
    }
}
