// Window functions against their closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "numeric/apod.h"
#include "tally.h"

namespace {

using Vec = std::vector<float>;
// Its rounding is far below the tolerances used here, which allow for float windows.
constexpr double kPi = 3.14159265358979;

using vltest::inUse;

// Owns a buffer that the library allocates. size must be the length it was allocated with, because
// the destructor hands it back to apodFree. A Window must not be copied, since both copies would
// free the same buffer. After a failed build data is still null and nothing is freed.
struct Window {
    float *data = nullptr;
    int size = 0;
    int status = 0;
    ~Window() {
        if (data) vl::apodFree(&data, size);
    }
    float operator[](int i) const { return data[i]; }
};

// Builds a window with all extras given.
void build(Window &w, int code, int tSize, int aStart, int aSize, float sw, float q1, float q2, float q3, float elb = 0,
           float glb = 0, float goff = 0, float df = 0, int inverse = 0, float def = 0) {
    // Set before the call, so that the destructor has the right length whatever the call returns.
    w.size = tSize;
    w.status = vl::apodInit2(code, &w.data, tSize, aStart, aSize, inverse, sw, q1, q2, q3, elb, glb, goff, df, def, 0);
}

TEST(Windows, EveryCodeMatchesItsClosedForm) {
    struct Case {
        std::string name;
        int code, n;
        float sw, q1, q2, q3;
        std::function<double(int)> want;
    };
    // Point numbers in the parameters count from 1, the index i from 0. For TRI with apex 4 the
    // peak is at i = 3, and the end value is 1 - 4 * 0.5 / 4 = 0.5. ZE over 5 and 3 covers i = 2
    // to 4, so its limits may come in either order. One-point ramps in TM leave the window at 1.
    const std::vector<Case> cases = {
        {"none", vl::APOD_NONE, 6, 100, 7, 8, 9, [](int) { return 1.0; }},
        {"SP sine bell", vl::APOD_SP, 5, 0, 0, 1, 1, [](int i) { return std::sin(kPi * i / 4); }},
        {"SP squared cosine", vl::APOD_SP, 8, 0, 0.5, 1, 2, [](int i) { return std::pow(std::cos(kPi * i / 14), 2); }},
        {"SP half-open", vl::APOD_SP, 6, 0, 0.5, 0.5, 3, [](int) { return 1.0; }},
        {"EM", vl::APOD_EM, 16, 1000, 5, 0, 0, [](int i) { return std::exp(-kPi * 5 * i / 1000); }},
        {"EM sw 0 counts as 1", vl::APOD_EM, 4, 0, 0.1f, 0, 0, [](int i) { return std::exp(-kPi * 0.1 * i); }},
        {"GM", vl::APOD_GM, 32, 500, 3, 10, 0.2f,
         [](int i) {
             // The offset 0.2 is a fraction of the last index, 31, so the Gaussian is centred at
             // 6.2 points.
             const double g = 10 * 1.8867186517951802 * (0.2 * 31 - i) / 500;
             return std::exp(kPi * 3 * i / 500 - g * g);
         }},
        {"GM off", vl::APOD_GM, 8, 500, 0, 0, 0.7f, [](int) { return 1.0; }},
        {"GMB", vl::APOD_GMB, 64, 100, -2, 0.3f, 0,
         [](int i) {
             // The acquisition time is 64 points / 100 = 0.64 s. The line broadening of -2 makes
             // the first term grow, and the Gaussian term with a pulls it down again.
             const double t = i / 100.0, a = -kPi * -2 / (2 * 0.3 * 0.64);
             return std::exp(2 * kPi * t - a * t * t);
         }},
        {"JMOD cosine", vl::APOD_JMOD, 20, 1000, 0.5f, 10, 2,
         [](int i) { return std::sin(kPi * 0.5 + kPi * 10 * i / 1000) * std::exp(-kPi * 2 * i / 1000); }},
        {"TM", vl::APOD_TM, 10, 0, 4, 3, 0, [](int i) { return i < 4 ? i / 3.0 : (i >= 7 ? (9 - i) / 2.0 : 1.0); }},
        {"TM one-point ramps", vl::APOD_TM, 5, 0, 1, 1, 0, [](int) { return 1.0; }},
        {"TMC", vl::APOD_TMC, 8, 0, 3, 4, 0,
         [](int i) {
             // The ramps are squared sines. The left one takes 0, 45 and 90 degrees, giving 0, 0.5
             // and 1; the right one takes 90, 60, 30 and 0 degrees, giving 1, 0.75, 0.25 and 0.
             const double left[] = {0, 0.5, 1},
                          right[] = {1, 1 - std::pow(std::cos(kPi / 3), 2), 1 - std::pow(std::cos(kPi / 6), 2), 0};
             // Only i = 3 lies between the two ramps, and it stays at 1.
             return i < 3 ? left[i] : (i >= 4 ? right[i - 4] : 1.0);
         }},
        {"TRI", vl::APOD_TRI, 8, 0, 4, 0.2f, 0.5f,
         [](int i) { return i < 4 ? 0.2 + i * 0.8 / 3 : 1 - (i - 3) * 0.5 / 4; }},
        {"TRI apex first", vl::APOD_TRI, 5, 0, 1, 0.3f, 0, [](int i) { return i == 0 ? 0.3 : 1 - i / 4.0; }},
        {"ZE inside", vl::APOD_ZE, 7, 0, 5, 3, 0, [](int i) { return (i >= 2 && i <= 4) ? 0.0 : 1.0; }},
        {"ZE outside", vl::APOD_ZE, 7, 0, 3, 5, 1, [](int i) { return (i >= 2 && i <= 4) ? 1.0 : 0.0; }},
    };
    for (const auto &c : cases) {
        Window w;
        build(w, c.code, c.n, 1, c.n, c.sw, c.q1, c.q2, c.q3);
        // Must stop the test on failure, as the buffer is null then and the loop below would read
        // through it.
        ASSERT_EQ(w.status, 0) << c.name;
        // The tolerance grows with the expected value where that exceeds 1, as in the GMB case,
        // which rises to about 1.8; a float cannot hold a fixed absolute error there.
        for (int i = 0; i < c.n; ++i)
            EXPECT_NEAR(w[i], c.want(i), 2e-6 * std::max(1.0, std::fabs(c.want(i)))) << c.name << " " << i;
    }
}

// The exponent 2 pi t - a t^2 has its maximum at t = pi / a, which works out as gb times the
// acquisition time. The peak is found by search, so the test does not depend on the height.
TEST(Windows, GaussianInLbGbFormPeaksAtGbTimesAcquisition) {
    Window w;
    build(w, vl::APOD_GMB, 64, 1, 64, 100, -2, 0.3f, 0);
    int top = 0;
    for (int i = 1; i < 64; ++i)
        if (w[i] > w[top]) top = i;
    EXPECT_EQ(top, 19);  // gb * aq = 0.3 * 0.64 s = 19.2 points
}

TEST(Windows, DigitalOversamplingDelayMirrorsTheShapes) {
    // SP: points before df mirror those after it, and off moves by -(end-off)/(mSize-df).
    Window sp;
    build(sp, vl::APOD_SP, 8, 1, 8, 0, 0, 1, 1, 0, 0, 0, 2);
    // With a delay of 2, points 0 and 4 both lie two points from the centre.
    EXPECT_FLOAT_EQ(sp[0], sp[4]);
    const double off = -1.0 / 6;
    EXPECT_NEAR(sp[5], std::sin(kPi * off + kPi * (1 - off) * 3 / 7), 1e-6);
    // EM: |i - df| over the shortened width sw (tSize - df) / tSize.
    Window em;
    // The shortened width is 1000 * 13 / 16 = 812.5, and the window reaches 1 at point 3 instead
    // of point 0.
    build(em, vl::APOD_EM, 16, 1, 16, 1000, 5, 0, 0, 0, 0, 0, 3);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(em[i], std::exp(-kPi * 5 * std::abs(i - 3) / (1000 * 13 / 16.0)), 1e-6);
}

TEST(Windows, RegionDefaultAndShortRegion) {
    // 8 points from point 3 with an apodize length of 10: 6 points of shape, the
    // sine still spread over 10 points.
    Window w;
    // apodInit is called directly here, without build(), so the size for the destructor is set by
    // hand.
    w.size = 8;
    w.status = vl::apodInit(vl::APOD_SP, &w.data, 8, 3, 10, 0, 0, 0, 1, 1, -1, 0);
    ASSERT_EQ(w.status, 0);
    // Start 3 counts from 1, so indexes 0 and 1 lie before the region and take the default of -1.
    EXPECT_EQ(w[0], -1.0f);
    EXPECT_EQ(w[1], -1.0f);
    // The divisor is 10 - 1 = 9, from the requested length and not from the 6 points that fit. The
    // sine is cut off at i = 5 and does not return to 0.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(w[2 + i], std::sin(kPi * i / 9), 1e-6);

    Window inside;
    // Three points from point 4 are indexes 3 to 5. Index 4 is the second of them and so has one
    // step of decay; both ends of the buffer hold the default 1.
    build(inside, vl::APOD_EM, 10, 4, 3, 100, 20, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(inside[0], 1.0f);
    EXPECT_EQ(inside[9], 1.0f);
    EXPECT_NEAR(inside[4], std::exp(-kPi * 20 / 100), 1e-6);
}

// The extra exponential and Gaussian terms multiply the chosen shape, and inversion then takes the
// reciprocal of the whole product.
TEST(Windows, CompositeTermsAndInversion) {
    Window w;
    build(w, vl::APOD_SP, 12, 1, 12, 200, 0.5f, 1, 1, 4, 6, 0.3f);
    for (int i = 0; i < 12; ++i) {
        // The Gaussian's offset of 0.3 is again a fraction of the last index: 0.3 * 11 = 3.3
        // points.
        const double g = 6 * 1.8867186517951802 * (0.3 * 11 - i) / 200;
        const double want = std::sin(kPi * 0.5 + kPi * 0.5 * i / 11) * std::exp(-kPi * 4 * i / 200) * std::exp(-g * g);
        EXPECT_NEAR(w[i], want, 2e-6) << i;
    }
    Window inv;
    // Points 2 and 3, indexes 1 and 2, are zeroed. At index 4 only the exponential is left, so the
    // result there is its reciprocal.
    build(inv, vl::APOD_ZE, 6, 1, 6, 100, 2, 3, 0, 2, 0, 0, 0, 1);  // with elb; zeros inside
    EXPECT_EQ(inv[1], 0.0f);                                        // a zero stays zero
    EXPECT_NEAR(inv[4], 1 / std::exp(-kPi * 2 * 4 / 100), 1e-5);
    Window half;
    // The ramp starts at 0.5 with its apex on the last point, and the reciprocal of 0.5 is 2.
    build(half, vl::APOD_TRI, 3, 1, 3, 0, 3, 0.5f, 0.5f, 0, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(half[0], 2.0f);
}

TEST(Windows, CodesWithoutShapeFailAndNegativePointsWarn) {
    for (int code : {int(vl::APOD_FILE), 42, -1}) {
        Window w;
        testing::internal::CaptureStderr();
        build(w, code, 8, 1, 8, 100, 1, 2, 3);
        EXPECT_EQ(w.status, 1);
        EXPECT_EQ(w.data, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Apodize Error: no window shape for code " + std::to_string(code) + ".\n");
        // apodFn works on a buffer of the caller. For a code without a shape it returns 1 as well,
        // and the ones put in beforehand are still there.
        float region[3] = {1, 1, 1};
        EXPECT_EQ(vl::apodFn(region, 3, 3, 3, code, 1, 1, 1, 1, 0), 1);
        EXPECT_EQ(region[2], 1.0f);
    }
    // A sine running to 1.4 pi turns negative on its last two of six points.
    for (int verbose : {0, 1}) {
        // The phase at point i is 1.4 pi * i / 5: 0.84 pi at i = 3 is still positive, 1.12 pi at i
        // = 4 and 1.4 pi at i = 5 are negative. The call succeeds either way; verbose only decides
        // whether the warning is printed.
        float *data = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(vl::apodInit(vl::APOD_SP, &data, 6, 1, 6, 0, 0, 0, 1.4f, 1, 0, verbose), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  verbose ? "Apodize Warning: 2 Negative Window Points.\n" : "");
        EXPECT_LT(data[5], 0.0f);
        vl::apodFree(&data, 6);
    }
    float *data = nullptr;
    testing::internal::CaptureStderr();
    // The arguments after the sizes are inverse 1, width 10 and broadening 1; the last one, 2,
    // turns the trace on.
    vl::apodInit(vl::APOD_EM, &data, 4, 1, 4, 1, 10, 1, 0, 0, 0, 2);
    const std::string trace = testing::internal::GetCapturedStderr();
    // Searches for parts of the trace, so other lines may stand around them.
    EXPECT_NE(trace.find("APOD. Code: 2\nAPOD. tSize: 4 aStart: 1 aSize: 4 mSize: 4\n"), std::string::npos);
    EXPECT_NE(trace.find("APOD. Inv: Yes\n"), std::string::npos);
    vl::apodFree(&data, 4);
}

TEST(Windows, BufferIsAllocatedOnceAndReleased) {
    // Only differences from this value are compared, so memory held elsewhere does not matter.
    const long before = inUse();
    float *data = nullptr;
    ASSERT_EQ(vl::apodInit(vl::APOD_EM, &data, 100, 1, 100, 0, 10, 1, 0, 0, 0, 0), 0);
    const float *first = data;
    // 100 floats of 4 bytes each.
    EXPECT_EQ(inUse() - before, 400);
    // data is not null now, so the call refills the buffer it finds. The pointer and the byte
    // count stay the same, which requires the same size as in the first call.
    ASSERT_EQ(vl::apodInit(vl::APOD_TM, &data, 100, 1, 100, 0, 10, 5, 5, 0, 0, 0), 0);
    EXPECT_EQ(data, first);
    EXPECT_EQ(inUse() - before, 400);
    // The exponential starts at 1 and the trapezoid at 0, so a zero here shows that the old
    // contents are gone.
    EXPECT_EQ(data[0], 0.0f);  // refilled with the new shape
    // Takes the pointer by address and leaves it null, and the count falls back to where it began.
    vl::apodFree(&data, 100);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(inUse(), before);
}

}  // namespace
