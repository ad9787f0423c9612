// Bit-string annealing: coding of variables on their grids, bit overflow as
// an error, minimisation of functions with known minima, the greedy-only and
// no-variable paths, the grid search, and repeatability for one seed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "capture.h"
#include "engines/nosa.h"

namespace vl {
namespace {

TEST(NosaVariables, FloatGridAndCoding) {
    NosaVar v;
    // The limits come high first and still span 0 to 2. 2 / 0.01 asks for 200 steps, which takes 8
    // bits, so the step becomes 2 / 255 = 0.00784. 0.5 lies at 63.75 steps, is coded as 64 and
    // reads back as 0.50196.
    ASSERT_EQ(initFVar(&v, NOSA_ANNEALED, 0.5f, 2.0f, 0.0f, 0.01f), 0);
    EXPECT_EQ(v.bitCount, 8);
    EXPECT_EQ(v.maxCode, 255u);
    EXPECT_FLOAT_EQ(v.step, 2.0f / 255.0f);
    EXPECT_STREQ(v.bits, "00000010");  // 64, low bit first
    EXPECT_NEAR(v.value, 0.50196f, 1e-5);

    // 512 / 0.01 = 51200 steps are too many for 15 bits (32768), hence 16.
    ASSERT_EQ(initFVar(&v, NOSA_ANNEALED, 0.0f, 0.0f, 512.0f, 0.01f), 0);
    EXPECT_EQ(v.bitCount, 16);

    vltest::StreamCapture err;
    // An increment of 0 leaves no bits and so a single code: 1.7 drops to the lower limit, and the
    // clipping is reported without failing the call.
    ASSERT_EQ(initFVar(&v, NOSA_ANNEALED, 1.7f, 1.0f, 3.0f, 0.0f), 0);
    EXPECT_EQ(v.bitCount, 0);
    EXPECT_EQ(v.value, 1.0f);
    EXPECT_NE(err.text().find("Clipping bit from 1 to 0."), std::string::npos);
}

TEST(NosaVariables, FixedAndIntegerVariables) {
    NosaVar v;
    // This range in steps of 1 would need far more than 32 bits, but a fixed variable keeps its
    // value and raises no overflow.
    initFVar(&v, NOSA_FIXED, 5.0f, 1e17f, -1e17f, 1.0f);
    EXPECT_EQ(v.bitCount, 32);
    EXPECT_EQ(v.value, 5.0f);
    ASSERT_EQ(initIVar(&v, 5, 0, 10, NOSA_ANNEALED), 0);
    EXPECT_EQ(v.bitCount, 4);
    EXPECT_STREQ(v.bits, "1010");
    EXPECT_EQ(getBitCount(0), 0);
    // The sign is ignored: 8 is 1000 in binary, 4 bits.
    EXPECT_EQ(getBitCount(-8), 4);
    EXPECT_EQ(getBitCount(7), 3);
}

TEST(NosaVariables, RangeBeyond32BitsIsAnError) {
    NosaVar v;
    vltest::StreamCapture err;
    // 1e9 / 1e-3 = 1e12 steps would take 40 bits.
    EXPECT_EQ(initFVar(&v, NOSA_ANNEALED, 0.0f, 0.0f, 1e9f, 1e-3f), 1);
    EXPECT_NE(err.text().find("NOSA Error: floating point bit allocation overflow."), std::string::npos);
}

TEST(NosaVariables, LargestDrawsStayOnTheList) {
    EXPECT_EQ(nosaBitIndex(0, 10), 0);
    EXPECT_EQ(nosaBitIndex(2147483647L, 10), 9);
    // As a float this draw rounds up to 2^31, so a single-precision quotient would be 1 and the
    // index 192, one past the end.
    EXPECT_EQ(nosaBitIndex(2147483647L - 10, 192), 191);
    EXPECT_EQ(nosaBitIndex(1073741824L, 10), 5);
}

struct Calls {
    int energies = 0;
    std::vector<float> reported;
};

// The minimum, 0 at (3.7, -1.25), falls between grid points, so the best energy found stays
// slightly above 0.
float bowl(NosaVar *v, int, void *data) {
    static_cast<Calls *>(data)->energies++;
    const float x = v[0].value - 3.7f, y = v[1].value + 1.25f;
    return x * x + 2.0f * y * y;
}

int record(NosaVar *, int, void *data, float, float e) {
    static_cast<Calls *>(data)->reported.push_back(e);
    return 0;
}

struct Outcome {
    float best = 0;
    float x = 0, y = 0;
    Calls calls;
};

// Each variable spans 10 in steps of 0.01, which takes 10 bits, so a run works on 20 bits. x and y
// are read after the run, from the state that nosa leaves in vars.
Outcome anneal(int seed, int tempSteps = 100, int ops = 200, int greedy = 20) {
    NosaVar vars[2];
    initFVar(&vars[0], NOSA_ANNEALED, 0.0f, 0.0f, 10.0f, 0.01f);
    initFVar(&vars[1], NOSA_ANNEALED, 0.0f, -5.0f, 5.0f, 0.01f);
    NosaInfo info;
    nosaNull(&info);
    EXPECT_EQ(nosaInit(&info, vars, 2, tempSteps, ops, greedy, 10.0f, 0.01f, seed), 0);
    Outcome r;
    nosa(vars, &info, &r.calls, bowl, record, &r.best);
    r.x = vars[0].value;
    r.y = vars[1].value;
    nosaFree(&info);
    return r;
}

TEST(Nosa, FindsTheMinimumOfABowl) {
    const Outcome r = anneal(54321);
    EXPECT_NEAR(r.x, 3.7f, 0.02f);
    EXPECT_NEAR(r.y, -1.25f, 0.02f);
    // Holds only if vars end at the best state, not at the last one tried.
    EXPECT_FLOAT_EQ(r.best, (r.x - 3.7f) * (r.x - 3.7f) + 2.0f * (r.y + 1.25f) * (r.y + 1.25f));
    // Every report is a new best.
    for (size_t i = 1; i < r.calls.reported.size(); i++) EXPECT_LT(r.calls.reported[i], r.calls.reported[i - 1]);
}

TEST(Nosa, RepeatsForOneSeed) {
    // The two runs with seed 777 follow each other in one process, so this also fails if random
    // state carries over from one run to the next.
    const Outcome a = anneal(777), b = anneal(777), c = anneal(778);
    EXPECT_EQ(a.calls.reported, b.calls.reported);
    EXPECT_EQ(a.calls.energies, b.calls.energies);
    EXPECT_NE(a.calls.reported, c.calls.reported);
}

TEST(Nosa, WithoutTemperaturesOnlyGreedyPassesRun) {
    const Outcome r = anneal(1, 0, 40, 3);
    // The start, then at most three passes over the 20 bits.
    EXPECT_LE(r.calls.energies, 1 + 3 * 20);
    EXPECT_GT(r.calls.energies, 1);
}

TEST(Nosa, NoAnnealedVariableEvaluatesTheStartOnce) {
    NosaVar v;
    initFVar(&v, NOSA_FIXED, 1.0f, 0.0f, 2.0f, 1.0f);
    NosaInfo info;
    nosaNull(&info);
    ASSERT_EQ(nosaInit(&info, &v, 1, 10, 10, 10, 1.0f, 0.1f, 5), 0);
    Calls calls;
    float best;
    auto single = [](NosaVar *, int, void *d) {
        static_cast<Calls *>(d)->energies++;
        return 4.0f;
    };
    // Steps, operations and greedy passes are all 10, yet with no bit to flip only the start is
    // evaluated, and it is still reported.
    nosa(&v, &info, &calls, single, record, &best);
    EXPECT_EQ(calls.energies, 1);
    EXPECT_EQ(calls.reported, (std::vector<float>{4.0f}));
    nosaFree(&info);
}

TEST(GridSearch, VisitsEveryCombination) {
    NosaVar vars[2];
    initIVar(&vars[0], 0, 0, 7, NOSA_ANNEALED);
    initIVar(&vars[1], 0, -3, 3, NOSA_ANNEALED);
    NosaInfo info;
    nosaNull(&info);
    ASSERT_EQ(gridInit(&info, vars, 2), 0);
    auto target = [](NosaVar *v, int, void *) {
        return (v[0].value - 5) * (v[0].value - 5) + (v[1].value + 2) * (v[1].value + 2);
    };
    float best;
    // Neither user data nor a report callback is needed here. The start (0, 0) has energy 29, and
    // whole numbers are exact in float, so the minimum can be compared with ==.
    gridSearch(vars, &info, nullptr, target, nullptr, &best);
    EXPECT_EQ(vars[0].value, 5.0f);
    EXPECT_EQ(vars[1].value, -2.0f);
    EXPECT_EQ(best, 0.0f);
    nosaFree(&info);
}

}  // namespace
}  // namespace vl
