// Signal counting: the extremum count with its wrapped, sign-reversed
// neighbours, the window and transform sizes, and whole counts on vectors
// of known signals.
#include "engines/pkcount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

TEST(PkCount, ExtremaAboveTheThreshold) {
    struct Case {
        const char *name;
        std::vector<float> v;
        int w;
        int want;
    };
    // Ties do not disqualify a point, so a flat run of three counts three times. Across the ends a
    // neighbour changes sign: next to the first point 5, a last point of -6 acts as 6 and blocks
    // it, leaving only the dip, while a last point of 6 acts as -6 and both count. A negative
    // width compares no neighbours, so each point above the threshold counts.
    const Case cases[] = {
        {"zeros", std::vector<float>(16, 0.0f), 2, 0},
        {"one above", {0, 0, 0, 5, 0, 0, 0, 0}, 2, 1},
        {"one below", {0, 0, 0, -5, 0, 0, 0, 0}, 2, 1},
        {"flat run of maxima", {0, 0, 4, 4, 4, 0, 0, 0}, 2, 3},
        {"a larger neighbour", {0, 0, 4, 6, 0, 0, 0, 0}, 2, 1},
        {"first point, last point turned over", {5, 0, 0, 0, 0, 0, 0, -6}, 2, 1},
        {"first point, last point larger", {5, 0, 0, 0, 0, 0, 0, 6}, 2, 2},
        {"negative width", {3, 4, 5, 0, 0, 0, 0, 0}, -1, 3},
        // Neighbours further than the vector wrap again, turning over each time.
        {"width beyond the vector", {0, 0, 5, 0}, 9, 1},
        {"width beyond, a turned-over dip blocks the peak", {0, 0, 5, -6}, 9, 1},
    };
    for (const auto &c : cases) {
        // Starts at an impossible count, so a call that writes nothing fails even where 0 is
        // wanted.
        int count = -1;
        vl::get1DCount(c.v.data(), static_cast<int>(c.v.size()), c.w, &count, 1.0);
        EXPECT_EQ(count, c.want) << c.name;
    }
}

TEST(PkCount, WindowAndTransformSizes) {
    vl::PkCntInfo pc;
    vl::pkCntNull(&pc);
    EXPECT_EQ(pc.noiseFactor, 1.5f);
    EXPECT_EQ(pc.noiseWidth, 8);
    ASSERT_EQ(vl::pkCntInit(300, 8, 2, &pc, 3.0, 0.33), 0);
    // Twice 512, the next power of two above 300.
    EXPECT_EQ(pc.ftSize, 1024);
    // A half bell: 1 at the first point, about 0.865 at point 100 and 0 at the last.
    for (int i : {0, 100, 299}) EXPECT_NEAR(pc.window[i], std::fabs(std::sin(M_PI / 2 + M_PI / 2 * i / 299.0)), 1e-6);
    vl::pkCntFree(&pc);
    // Freeing resets the size but keeps the noise settings.
    EXPECT_EQ(pc.ftSize, 0);
    EXPECT_EQ(pc.noiseFactor, 1.5f);
}

TEST(PkCount, CountsSeparatedSignals) {
    const int n = 256;
    std::vector<float> re(n), im(n);
    std::mt19937 gen(5);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    // In cycles per point. The closest two are 0.22 apart, far more than the line width of about
    // 0.006 that a decay of 0.02 per point gives.
    const double freqs[] = {-0.3, 0.05, 0.27};
    for (int i = 0; i < n; ++i) {
        std::complex<double> s = 0;
        for (double f : freqs) s += std::exp(std::complex<double>(-0.02, 2 * M_PI * f) * double(i));
        re[i] = static_cast<float>(s.real()) + noise(gen);
        im[i] = static_cast<float>(s.imag()) + noise(gen);
    }
    vl::PkCntInfo pc;
    vl::pkCntNull(&pc);
    // The half bell's side lobes reach a few percent of the peaks: the
    // threshold stands above them.
    ASSERT_EQ(vl::pkCntInit(n, 8, 2, &pc, 10.0, 0.33), 0);
    int count = -1;
    float level = 0;
    vl::pkCntT(re.data(), im.data(), &count, &level, &pc);
    EXPECT_EQ(count, 3);
    EXPECT_GT(level, 0.0f);
    std::vector<float> zeros(n, 0.0f);
    // The same pc is used again, and count and level still hold the first result, so both must be
    // rewritten. Without noise the level is 0, and a flat zero spectrum must not count as extrema.
    vl::pkCntT(zeros.data(), zeros.data(), &count, &level, &pc);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(level, 0.0f);
    vl::pkCntFree(&pc);
}

}  // namespace
