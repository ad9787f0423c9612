// Phase tables and the Fourier frequency shift on known signals and peaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/memory.h"
#include "numeric/fshift.h"
#include "numeric/phase.h"
#include "tally.h"

namespace {

// Compares phase rotation and frequency shifting with formulas evaluated point by point. A record
// goes through null, init, use and free; init builds the cosine and sine tables or the shift's
// work arrays for one length and setting, and the apply calls then change the caller's arrays in
// place. The later tests read the shared memory tally to show that freeing, setting up again and
// leaving scope each give the memory back.
constexpr double kPi = 3.14159265358979323846;

using vltest::inUse;

TEST(Phase, RampPivotsAtTheFirstPointAndGrowsByP1OverN) {
    struct Case {
        int n;
        double p0, p1;
    };
    // The step is p1 / n, not p1 / (n - 1), so the last point stays one step short of p0 + p1. For
    // n = 4 and p1 = 360 the angles are 0, 90, 180 and 270 degrees.
    for (const Case &c : {Case{5, 90, 0}, Case{4, 0, 360}, Case{8, -30, 45}, Case{3, 10, -720}}) {
        vl::PhaseInfo ph;
        vl::phaseNull(&ph);
        ASSERT_EQ(vl::phaseInit(&ph, c.n, c.p0, c.p1), 0);
        // Data of constant 1 + 0i turns the output into the phase factor itself.
        std::vector<float> re(c.n, 1.0f), im(c.n, 0.0f);
        vl::phase(re.data(), im.data(), &ph);
        for (int i = 0; i < c.n; ++i) {
            // Counter-clockwise for positive angles: (1, 0) turns to (cos a, sin a).
            const double a = (c.p0 + c.p1 * i / c.n) * kPi / 180;
            EXPECT_NEAR(re[i], std::cos(a), 1e-6) << c.n << " " << i;
            EXPECT_NEAR(im[i], std::sin(a), 1e-6) << c.n << " " << i;
        }
        vl::phaseFree(&ph);
        EXPECT_EQ(ph.cosTable.get(), nullptr);
    }
}

TEST(Phase, RotationActsOnBothParts) {
    vl::PhaseInfo ph;
    vl::phaseNull(&ph);
    ASSERT_EQ(vl::phaseInit(&ph, 2, 90, 0), 0);
    std::vector<float> re{0.0f, 2.0f}, im{1.0f, -3.0f};
    // A 90 degree turn takes i to -1 and 2 - 3i to 3 + 2i, so each part has to be computed from
    // the old values of both.
    vl::phase(re.data(), im.data(), &ph);  // times i
    EXPECT_NEAR(re[0], -1.0f, 1e-6);
    EXPECT_NEAR(im[0], 0.0f, 1e-6);
    EXPECT_NEAR(re[1], 3.0f, 1e-6);
    EXPECT_NEAR(im[1], 2.0f, 1e-6);
    vl::phaseFree(&ph);
}

TEST(Phase, ExponentialFormDecaysFromP0) {
    for (double tc : {0.0, 2.5}) {
        const int n = 10;
        vl::PhaseInfo ph;
        vl::phaseNull(&ph);
        ASSERT_EQ(vl::phaseExpInit(&ph, n, 90, tc), 0);
        EXPECT_EQ(ph.mode, -1);
        EXPECT_EQ(ph.p1, 0.0f);
        for (int i = 0; i < n; ++i) {
            // The angle starts at 90 degrees and decays by exp(-tc * i / n). With tc = 2.5 and i =
            // 4 the factor is exp(-1), about 33 degrees; with tc = 0 it stays at 90.
            const double a = 0.5 * kPi * std::exp(-tc * i / n);
            EXPECT_NEAR(ph.cosTable[i], std::cos(a), 1e-6);
            EXPECT_NEAR(ph.sinTable[i], std::sin(a), 1e-6);
        }
        vl::phaseFree(&ph);
    }
}

// Takes the data by value, because fshift works in place and the tests still need the unshifted
// input.
std::vector<float> shifted(std::vector<float> re, double shift) {
    vl::FShiftInfo fs;
    vl::fshiftNull(&fs);
    EXPECT_EQ(vl::fshiftInit(&fs, int(re.size()), shift), 0);
    vl::fshift(re.data(), &fs);
    vl::fshiftFree(&fs);
    return re;
}

// The peak has height 1 at centre and falls to one half at a distance of width.
std::vector<float> lorentzian(int n, double centre, double width) {
    std::vector<float> v(n);
    for (int j = 0; j < n; ++j) {
        const double u = (j - centre) / width;
        v[j] = float(1 / (1 + u * u));
    }
    return v;
}

TEST(FrequencyShift, MovesAPeakTowardLowerIndices) {
    const auto out = shifted(lorentzian(64, 20, 1.5), 5);
    EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), 15);
}

TEST(FrequencyShift, ZeroShiftIsIdentityAndIntegerShiftsAreCircular) {
    std::vector<float> re(48);
    // Both waves make a whole number of cycles in 48 points, so wrapping round adds no step at the
    // ends.
    for (int j = 0; j < 48; ++j) re[j] = float(std::cos(2 * kPi * 3 * j / 48) + 0.5 * std::sin(2 * kPi * 7 * j / 48));
    const auto same = shifted(re, 0);
    for (int j = 0; j < 48; ++j) EXPECT_NEAR(same[j], re[j], 1e-5);
    const auto moved = shifted(re, 4);
    // Points that leave the low end return at the high end: moved[46] is re[2].
    for (int j = 0; j < 48; ++j) EXPECT_NEAR(moved[j], re[(j + 4) % 48], 1e-5) << j;
}

TEST(FrequencyShift, FractionalShiftInterpolatesABandLimitedSignal) {
    const int n = 64;
    std::vector<float> re(n);
    // 3 and 9 cycles in 64 points are periodic and below the limit of 32, so a Fourier shift can
    // give exact values between samples.
    auto signal = [](double x) { return std::cos(2 * kPi * 3 * x / 64) - 0.25 * std::cos(2 * kPi * 9 * x / 64 + 1); };
    for (int j = 0; j < n; ++j) re[j] = float(signal(j));
    const auto out = shifted(re, 0.5);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(out[j], signal(j + 0.5), 1e-5) << j;
}

// The work records own their tables: set up again, or left without a free
// call at their end, they give back all they took.
TEST(WorkRecords, GiveTheirMemoryBackWhenSetUpAgainOrGone) {
    const long before = inUse();
    {
        vl::PhaseInfo ph;
        ASSERT_EQ(vl::phaseInit(&ph, 16, 0, 90), 0);
        ASSERT_EQ(vl::phaseExpInit(&ph, 40, 10, 2), 0);
        // Only the second set of tables may count: cosine and sine, 40 floats of 4 bytes each, 320
        // bytes.
        EXPECT_EQ(inUse() - before, 2 * 40 * 4);
        vl::HilbInfo h;
        ASSERT_EQ(vl::hilbInit(&h, 20, 1, 0), 0);
        ASSERT_EQ(vl::hilbInit(&h, 20, 0, 1), 0);
        // The second hilbInit likewise replaces the first, adding 640 + 704 bytes once to the 320
        // of the phase tables.
        EXPECT_EQ(inUse() - before, 2 * 40 * 4 + 2 * 2 * 40 * 4 + (4 * 40 + 16) * 4);
    }
    // The inner block has to end before this reading, since the records release their memory in
    // their destructors.
    EXPECT_EQ(inUse(), before);
}

TEST(FrequencyShift, LifeCycleBalancesTheTally) {
    const long before = inUse();
    vl::FShiftInfo fs;
    vl::fshiftNull(&fs);
    // Freeing a record that was only nulled is allowed and reports success.
    EXPECT_EQ(vl::fshiftFree(&fs), 0);
    ASSERT_EQ(vl::fshiftInit(&fs, 20, 1.25), 0);
    // The length 20 is raised to 32, the next power of two. One point of shift is a full turn
    // across the data, so 1.25 points give 1.25 * 360 = 450 degrees.
    EXPECT_EQ(fs.hilb.size, 32);
    EXPECT_FLOAT_EQ(fs.ramp.p1, 450.0f);
    EXPECT_GT(inUse(), before);
    vl::fshiftFree(&fs);
    EXPECT_EQ(inUse(), before);
    EXPECT_EQ(fs.work.get(), nullptr);
}

}  // namespace
