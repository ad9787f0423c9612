// Solvent filter engine: closed forms for constant and quadratic vectors,
// the spline mode's head skip, the refusals, and the mirror image's work
// area kept to its bounds.
#include "engines/solvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Filter {
    int mode = vl::SOLV_LOWPASS, shape = vl::SOLV_BOXCAR, extrap = vl::SOLV_POLYEXT;
    int size = 128, filtSize = 8, skip = 0, order = 2;
    float noise = 1.0f, sFactor = 1.1f;
};

int init(vl::SolventInfo &info, const Filter &s) {
    vl::solventNull(&info);
    info.mode = s.mode;
    info.shape = s.shape;
    info.extrap = s.extrap;
    info.size = s.size;
    info.filtSize = s.filtSize;
    info.skip = s.skip;
    info.order = s.order;
    info.noise = s.noise;
    info.sFactor = s.sFactor;
    return vl::solventInit(&info);
}

std::vector<float> corrected(std::vector<float> v, const Filter &s) {
    vl::SolventInfo info;
    EXPECT_EQ(init(info, s), 0);
    EXPECT_EQ(vl::solventSub(v.data(), &info), 0);
    vl::solventFree(&info);
    return v;
}

// A constant c leaves c (1 - sum of taps / (2w + 1)): nothing for the
// boxcar, with either completion of the ends.
TEST(Solvent, ConstantLeavesTheTapDeficit) {
    const int w = 8;
    for (int shape : {vl::SOLV_BOXCAR, vl::SOLV_SINE, vl::SOLV_SINE2}) {
        double taps = 0;
        for (int i = 0; i <= 2 * w; ++i) {
            const double s = std::sin(i * M_PI / (2 * w));
            taps += shape == vl::SOLV_BOXCAR ? 1.0 : (shape == vl::SOLV_SINE ? s : s * s);
        }
        const double want = 3.0 * (1.0 - taps / (2 * w + 1));
        for (int extrap : {vl::SOLV_POLYEXT, vl::SOLV_MIRROR}) {
            const auto v = corrected(std::vector<float>(128, 3.0f), {.shape = shape, .extrap = extrap, .filtSize = w});
            for (int i = 0; i < 128; ++i) ASSERT_NEAR(v[i], want, 1e-4) << shape << " " << extrap << " point " << i;
        }
    }
}

// The boxcar mean of a quadratic a + b i + c i^2 over +-w points is the
// quadratic plus c w (w + 1) / 3, and the quadratic end polynomials carry
// that on exactly: what is left is that constant, negated, everywhere.
TEST(Solvent, QuadraticDriftLeavesTheWindowOffset) {
    const int w = 6;
    const double a = 5.0, b = -0.03, c = 2e-4;
    std::vector<float> v(100);
    for (int i = 0; i < 100; ++i) v[i] = static_cast<float>(a + b * i + c * i * i);
    const auto out = corrected(v, {.size = 100, .filtSize = w, .order = 2});
    for (int i = 0; i < 100; ++i) EXPECT_NEAR(out[i], -c * w * (w + 1) / 3.0, 2e-4) << i;
}

// A vector shorter than three filter widths has fewer filtered values than
// the end fits take: they use those it has, so that a vector's result never
// depends on the vector corrected before it.
TEST(Solvent, ShortVectorsStandAlone) {
    const int n = 24, w = 10;
    std::vector<float> a(n), b(n, 500.0f);
    for (int i = 0; i < n; ++i) a[i] = static_cast<float>(3.0 + 0.2 * i);
    vl::SolventInfo info;
    ASSERT_EQ(init(info, {.size = n, .filtSize = w, .order = 1}), 0);
    std::vector<float> alone = a, after = a;
    ASSERT_EQ(vl::solventSub(alone.data(), &info), 0);
    ASSERT_EQ(vl::solventSub(b.data(), &info), 0);
    ASSERT_EQ(vl::solventSub(after.data(), &info), 0);
    EXPECT_EQ(after, alone);
    // A line is carried on by the line through its filtered values.
    for (float x : alone) EXPECT_NEAR(x, 0.0f, 1e-4);
    vl::solventFree(&info);
}

// The spline leaves the skipped head out of its fit: what the head holds
// does not change the result after it, and the head is corrected too.
TEST(Solvent, SplineSkipsTheHeadButCorrectsIt) {
    const int n = 64, skip = 5;
    std::vector<float> v(n), spiked(n);
    for (int i = 0; i < n; ++i) v[i] = spiked[i] = static_cast<float>(10.0 + 0.1 * i + std::sin(0.3 * i));
    for (int i = 0; i < skip; ++i) spiked[i] = 1000.0f;
    const Filter s{.mode = vl::SOLV_SPLINE, .size = n, .skip = skip};
    const auto a = corrected(v, s), b = corrected(spiked, s);
    for (int i = skip; i < n; ++i) EXPECT_EQ(a[i], b[i]) << i;
    for (int i = 0; i < skip; ++i) EXPECT_NE(b[i], 1000.0f) << "head point " << i << " is corrected";
    Filter zeroNoise = s;
    zeroNoise.noise = 0.0f;  // taken as 1
    EXPECT_EQ(corrected(v, zeroNoise), a);
}

TEST(Solvent, RefusesWhatItCannotFilter) {
    struct Case {
        const char *name;
        Filter setup;
        std::string message;
    };
    const Case cases[] = {
        {"wider than the data", {.size = 16, .filtSize = 8}, "SOLVENT Error: filter half-width 8 does not fit"},
        {"negative width", {.size = 16, .filtSize = -1}, "SOLVENT Error: filter half-width -1 does not fit"},
        {"mirror head past the data",
         {.extrap = vl::SOLV_MIRROR, .size = 40, .filtSize = 8, .skip = 35},
         "SOLVENT Error: head skip of 35 points leaves too few data points"},
        {"negative skip", {.mode = vl::SOLV_SPLINE, .skip = -2}, "SOLVENT Error: bad head skip -2.\n"},
        {"polynomial mode", {.mode = vl::SOLV_POLY}, "SOLVENT Error: POLY mode is not supported yet.\n"},
        {"unknown mode", {.mode = 7}, "SOLVENT Error: unknown type.\n"},
        {"unknown shape", {.shape = 4}, "SOLVENT Error: unknown shape.\nSOLVENT Error generating filter.\n"},
    };
    for (const auto &c : cases) {
        vl::SolventInfo info;
        CaptureStderr();
        EXPECT_EQ(init(info, c.setup), 1) << c.name;
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
        vl::solventFree(&info);
    }
}

// A record set to the polynomial mode by hand (past the set-up that refuses
// it) must not pass its vectors on as if they were corrected.
TEST(Solvent, PolynomialModeFailsPerVector) {
    vl::SolventInfo info;
    ASSERT_EQ(init(info, {}), 0);
    info.mode = vl::SOLV_POLY;
    std::vector<float> v(128, 1.0f);
    CaptureStderr();
    EXPECT_EQ(vl::solventSub(v.data(), &info), 1);
    EXPECT_EQ(GetCapturedStderr(), "SOLVENT Error: POLY mode is not supported yet.\n");
    vl::solventFree(&info);
}

// A head skip longer than the filter half-width fills the reflected head
// with the head's mean up to the start of the work area, not before it.
TEST(Solvent, MirrorHeadSkipStaysInsideTheWorkArea) {
    const int n = 64, w = 4, skip = 10, guard = 32;
    std::vector<float> v(n), filter(2 * w + 1, 1.0f);
    for (int i = 0; i < n; ++i) v[i] = static_cast<float>(i % 7);
    std::vector<float> block(guard + n + 2 * w + guard, -77.0f);
    float *work = block.data() + guard;
    ASSERT_EQ(vl::subFiltMir(v.data(), work, n, filter.data(), w, 0, skip), 0);
    for (int i = 0; i < guard; ++i) EXPECT_EQ(block[i], -77.0f) << "before the work area at " << i - guard;
    for (int i = guard + n + 2 * w; i < int(block.size()); ++i) EXPECT_EQ(block[i], -77.0f) << "after it";
    // The skipped points read as the head's mean, so the first points of
    // the corrected vector see a flat head of that mean.
    double mean = 0;
    for (int k = 0; k < w; ++k) mean += (skip + k) % 7;
    mean /= w;
    for (int i = 0; i < w + skip; ++i) EXPECT_FLOAT_EQ(work[i], static_cast<float>(mean)) << i;
}

}  // namespace
