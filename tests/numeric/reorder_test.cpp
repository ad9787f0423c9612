// Reorders, shifts, zero fills, mirrors, the Hadamard transform, the diagonal
// notch and the Gaussian generators.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "numeric/reorder.h"

namespace {

using Vec = std::vector<float>;

// Runs the in-place vector operations on small hand-made buffers and compares the results with
// values worked out by hand. For operations that need just one data buffer, a table row holds the
// input, the room needed, a lambda with the call and the expected words, and runCases plays the
// rows in turn. Operations with several buffers, a status or a non-exact result are called
// directly in the later tests. The Gaussian generators carry a spare value from call to call, so
// their test first brings that shared state to a known point and then reseeds random().
struct Case {
    std::string name;
    Vec in;
    size_t room;  // buffer length the operation needs
    std::function<void(float *)> op;
    Vec want;
};

// Works on a copy, so the table stays constant and one row cannot affect the next.
void runCases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        Vec buf = c.in;
        // Slots beyond the input start at 77, not 0, so an operation that forgets to clear its
        // tail is caught: zfTail on three values with room 5 starts from 1, 2, 3, 77, 77.
        buf.resize(std::max(c.room, c.in.size()), 77.0f);
        c.op(buf.data());
        // The expected vector must not be longer than the buffer: this resize would then append
        // zeros that the operation never wrote.
        buf.resize(c.want.size());
        // Exact comparison works because the expected values are small integers or binary
        // fractions. It treats 0 and -0 as equal, so the sign of zero has a test of its own
        // further down.
        EXPECT_EQ(buf, c.want) << c.name;
    }
}

// The forward rotation brings the first word to floor(n/2), the inverse brings word floor(n/2)
// back to the front. The two differ only for odd lengths, which is why the even rows expect the
// same result both ways. The c_ forms move real and imaginary words as pairs and count points, so
// 3 points need 6 words. reorder2 instead reverses each part in place: 1 2 3 becomes 3 2 1 and 4 5
// becomes 5 4.
TEST(Reorder, RotationsAndReversals) {
    const Vec five{1, 2, 3, 4, 5}, four{1, 2, 3, 4};
    runCases({
        {"reorder odd", five, 5, [](float *x) { vl::reorder(x, 5, 0); }, {4, 5, 1, 2, 3}},
        {"reorder odd inverse", five, 5, [](float *x) { vl::reorder(x, 5, 1); }, {3, 4, 5, 1, 2}},
        {"reorder even", four, 4, [](float *x) { vl::reorder(x, 4, 0); }, {3, 4, 1, 2}},
        {"reorder even inverse", four, 4, [](float *x) { vl::reorder(x, 4, 7); }, {3, 4, 1, 2}},
        {"c_reorder odd", {1, -1, 2, -2, 3, -3}, 6, [](float *x) { vl::c_reorder(x, 3, 0); }, {3, -3, 1, -1, 2, -2}},
        {"c_reorder odd inverse",
         {1, -1, 2, -2, 3, -3},
         6,
         [](float *x) { vl::c_reorder(x, 3, 1); },
         {2, -2, 3, -3, 1, -1}},
        {"reorder2", five, 5, [](float *x) { vl::reorder2(x, 5); }, {3, 2, 1, 5, 4}},
        {"c_reorder2", {1, -1, 2, -2, 3, -3}, 6, [](float *x) { vl::c_reorder2(x, 3); }, {2, -2, 1, -1, 3, -3}},
        {"c_reverse", {1, -1, 2, -2, 3, -3}, 6, [](float *x) { vl::c_reverse(x, 3); }, {3, -3, 2, -2, 1, -1}},
        {"null count", four, 4, [](float *x) { vl::reorder(x, 0, 0); }, four},
    });
    // The forward rotation and its inverse cancel for every length.
    for (int n = 1; n < 9; ++n) {
        Vec x(n);
        for (int i = 0; i < n; ++i) x[i] = float(i);
        Vec y = x;
        vl::reorder(y.data(), n, 0);
        // The values are 0 to n-1, so 0 marks the first word. For n = 5 the index is 2 + 0 = 2,
        // for n = 4 it is 1 + 1 = 2.
        EXPECT_EQ(y[(n - 1) / 2 + (n % 2 ? 0 : 1)], 0.0f) << n;  // first word lands at floor(n/2)
        vl::reorder(y.data(), n, 1);
        EXPECT_EQ(y, x) << n;
    }
}

// Plain shifts fill the freed places with zeros, and a negative count turns the direction round.
// In the circular shifts with the last argument 1, a value changes sign each time it passes the
// end: three steps on three values negate them all and six restore them. Counts beyond the length
// wrap, so 3000000000001 on three values acts as 1. INT64_MIN is included because its negation
// does not fit in 64 bits.
TEST(Reorder, Shifts) {
    const Vec abc{1, 2, 3};
    Vec work(3);
    // The lambdas copy this pointer, so work must outlive runCases and must not be resized in
    // between.
    float *w = work.data();
    runCases({
        {"lShift", {1, 2, 3, 4}, 4, [](float *x) { vl::lShift(x, 4, 1); }, {2, 3, 4, 0}},
        {"lShift past end", abc, 3, [](float *x) { vl::lShift(x, 3, 5); }, {0, 0, 0}},
        {"lShift negative", abc, 3, [](float *x) { vl::lShift(x, 3, -1); }, {0, 1, 2}},
        {"rShift", {1, 2, 3, 4}, 4, [](float *x) { vl::rShift(x, 4, 2); }, {0, 0, 1, 2}},
        {"rShift negative", abc, 3, [](float *x) { vl::rShift(x, 3, -2); }, {3, 0, 0}},
        {"rShift64 INT64_MIN", abc, 3, [](float *x) { vl::rShift64(x, 3, INT64_MIN); }, {0, 0, 0}},
        {"clShift neg 1", abc, 3, [w](float *x) { vl::clShift(x, 3, 1, w, 1); }, {2, 3, -1}},
        {"clShift neg 3", abc, 3, [w](float *x) { vl::clShift(x, 3, 3, w, 1); }, {-1, -2, -3}},
        {"clShift neg 6", abc, 3, [w](float *x) { vl::clShift(x, 3, 6, w, 1); }, {1, 2, 3}},
        {"clShift neg -1", abc, 3, [w](float *x) { vl::clShift(x, 3, -1, w, 1); }, {-3, 1, 2}},
        {"clShift plain 4", abc, 3, [w](float *x) { vl::clShift(x, 3, 4, w, 0); }, {2, 3, 1}},
        {"crShift neg 1", abc, 3, [w](float *x) { vl::crShift(x, 3, 1, w, 1); }, {-3, 1, 2}},
        {"crShift neg -4", abc, 3, [w](float *x) { vl::crShift(x, 3, -4, w, 1); }, {-2, -3, 1}},
        {"crShift64 big", abc, 3, [w](float *x) { vl::crShift64(x, 3, 3000000000001LL, w, 0); }, {3, 1, 2}},
        {"clShift null work", abc, 3, [](float *x) { vl::clShift(x, 3, 1, nullptr, 1); }, abc},
    });
}

// The room differs by operation. Mirrors that repeat the whole vector need 2n words; lpMirror and
// the odd htMirror share one value and need 2n - 1, so five values fill nine. zfInter can need
// more than the size it is given: two values with two zeros after each take 6 words although the
// size argument is 4.
TEST(Reorder, ZeroFillsAndMirrors) {
    const Vec abc{1, 2, 3};
    runCases({
        {"zfTail", abc, 5, [](float *x) { vl::zfTail(x, 3, 2); }, {1, 2, 3, 0, 0}},
        {"zfRep", abc, 8, [](float *x) { vl::zfRep(x, 3, 5); }, {1, 2, 3, 1, 2, 3, 1, 2}},
        {"zfMid", {1, 2, 3, 4, 5}, 7, [](float *x) { vl::zfMid(x, 5, 2); }, {1, 2, 0, 0, 3, 4, 5}},
        {"zfMid z 0", abc, 3, [](float *x) { vl::zfMid(x, 3, 0); }, abc},
        {"zfInter", abc, 8, [](float *x) { vl::zfInter(x, 3, 1, 8); }, {1, 0, 2, 0, 3, 0, 0, 0}},
        {"zfInter z 2 short size", {1, 2}, 6, [](float *x) { vl::zfInter(x, 2, 2, 4); }, {1, 0, 0, 2, 0, 0}},
        {"zfInter no spread", abc, 5, [](float *x) { vl::zfInter(x, 3, 0, 5); }, {1, 2, 3, 0, 0}},
        {"mirror left", abc, 6, [](float *x) { vl::mirror(x, 3, 1, 0, 0, 0); }, {1, 2, 3, 3, 2, 1}},
        {"mirror right", abc, 6, [](float *x) { vl::mirror(x, 3, 0, 0, 0, 0); }, {3, 2, 1, 1, 2, 3}},
        {"mirror inverted", abc, 6, [](float *x) { vl::mirror(x, 3, 1, 1, 0, 0); }, {-1, -2, -3, 3, 2, 1}},
        {"mirror centre",
         {1, 2, 3, 4},
         8,
         [](float *x) { vl::mirror(x, 4, 0, 0, 1, 1); },
         {-3, -4, 1, 2, 3, 4, -1, -2}},
        {"htMirror", {1, 2, 3, 4}, 8, [](float *x) { vl::htMirror(x, 4); }, {-3, -4, 1, 2, 3, 4, -1, -2}},
        {"htMirror odd", {1, 2, 3, 4, 5}, 9, [](float *x) { vl::htMirror(x, 5); }, {-4, -5, 1, 2, 3, 4, 5, -1, -2}},
        {"htMirror2", {1, 2, 3, 4}, 8, [](float *x) { vl::htMirror2(x, 4); }, {3, 4, 1, 2, 3, 4, 1, 2}},
        {"htMirrorC", {1, 9, 2, 8}, 8, [](float *x) { vl::htMirrorC(x, 2); }, {-2, 0, 1, 9, 2, 8, -1, 0}},
        {"lpMirror neg", abc, 5, [](float *x) { vl::lpMirror(x, 3, 1); }, {-3, -2, 1, 2, 3}},
        {"lpMirror", abc, 5, [](float *x) { vl::lpMirror(x, 3, 0); }, {3, 2, 1, 2, 3}},
    });
}

// Point ranges start at 1 and exclude the end: 1 to 3 changes points 1 and 2 and leaves the third
// alone, and 2 to 2 is empty. c_modulus stores the length in the real word and keeps the imaginary
// one, so (3, 4) becomes (5, 4).
TEST(Reorder, ComplexPointOperations) {
    runCases({
        {"c_modulus", {3, 4, 6, 8, 1, 1}, 6, [](float *x) { vl::c_modulus(x, 1, 3); }, {5, 4, 10, 8, 1, 1}},
        {"c_modulus empty", {3, 4}, 2, [](float *x) { vl::c_modulus(x, 2, 2); }, {3, 4}},
        {"c_scale", {2, 4, 6, 8}, 4, [](float *x) { vl::c_scale(x, 2); }, {1, 2, 3, 4}},
        {"r_scale", {2, 4, 6, 8}, 4, [](float *x) { vl::r_scale(x, 4); }, {0.5, 1, 1.5, 2}},
        {"vAlt2",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         10,
         [](float *x) { vl::vAlt2(x, 10); },
         {1, 2, -3, -4, 5, 6, -7, -8, 9, 10}},
        {"vAlt2 short", {1, 2, 3}, 3, [](float *x) { vl::vAlt2(x, 3); }, {1, 2, 3}},
    });
    // The phase rotation: p1 = 360 over n points is one full turn of linear phase.
    const int n = 8;
    // The imaginary words start at 0 and the real ones are set to 1, so after the call each point
    // holds the rotation factor itself.
    Vec c(2 * n);
    for (int k = 0; k < n; ++k) c[2 * k] = 1;
    // The end n + 1 is exclusive and takes in all n points. The linear part is divided by n, not n
    // - 1: point k = 2 of 8 turns by 30 + 360 * 2 / 8 = 120 degrees.
    vl::c_phase(c.data(), 1, n + 1, n, 30, 360);
    for (int k = 0; k < n; ++k) {
        const double a = (30 + 360.0 * k / n) * 3.14159265358979 / 180;
        EXPECT_NEAR(c[2 * k], std::cos(a), 1e-6);
        EXPECT_NEAR(c[2 * k + 1], std::sin(a), 1e-6);
    }
    Vec keep{1, 2};
    // Start and end are equal, so the range is empty and the 90 degrees touch nothing.
    vl::c_phase(keep.data(), 1, 1, 1, 90, 0);
    EXPECT_EQ(keep, (Vec{1, 2}));

    // Interleave into the real buffer itself, then split back.
    Vec buf{1, 2, 3, 0, 0, 0}, im{-1, -2, -3};
    // Output and real input share memory here. A loop that ran upward and wrote straight into the
    // buffer would put the first imaginary value over the second real value before reading it.
    vl::ri2c(buf.data(), im.data(), buf.data(), 3);
    EXPECT_EQ(buf, (Vec{1, -1, 2, -2, 3, -3}));
    Vec re2(3), im2(3);
    vl::c2ri(buf.data(), buf.data(), im2.data(), 3);
    // Only the first three words are the real part; the test makes no claim about what the split
    // leaves behind them.
    EXPECT_EQ(Vec(buf.begin(), buf.begin() + 3), (Vec{1, 2, 3}));
    EXPECT_EQ(im2, (Vec{-1, -2, -3}));
}

TEST(Reorder, NegationFlipsOnlyTheSignBit) {
    // Zero and NaN are the two values for which == cannot show a negation: 0 equals -0, and NaN
    // equals nothing.
    Vec x{0.0f, std::nanf("")};
    x.resize(4);
    vl::htMirror(x.data(), 2);  // [-x1, x0, x1, -x0]
    EXPECT_TRUE(std::signbit(x[3]));
    // The XOR leaves just the bits in which the NaN and its negated copy differ, and that has to
    // be the top bit alone. Negating as 0 - x would fail the check above, since 0 - 0 is +0.
    EXPECT_EQ(std::bit_cast<uint32_t>(x[0]) ^ std::bit_cast<uint32_t>(x[2]), 0x80000000u);
}

TEST(Reorder, IntegerWordConversions) {
    Vec x(5);
    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold; it rounds to 16777216.
    const int32_t ints[] = {7, -3, 0, 16777217, INT32_MIN};
    for (int i = 0; i < 5; ++i) x[i] = std::bit_cast<float>(ints[i]);
    vl::vI2R(x.data(), 5);
    EXPECT_EQ(x, (Vec{7, -3, 0, 16777216, -2147483648.0f}));

    // Covers rounding to nearest, values beyond the int range on both sides, which are clamped,
    // and NaN, which becomes 0. A bare C++ cast would be undefined for the last three.
    Vec y{2.4f, -2.6f, 1e12f, -1e12f, std::nanf("")};
    vl::vR2I(y.data(), 5);
    const int32_t want[] = {2, -3, INT32_MAX, INT32_MIN, 0};
    // The words now hold integer bits, so they are compared as integers. Read as a float, the
    // pattern of -3 is a NaN and would not even equal itself.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(std::bit_cast<int32_t>(y[i]), want[i]) << i;
}

TEST(Reorder, SizesAndRegions) {
    EXPECT_EQ(vl::nextPower2(-3), 1);
    EXPECT_EQ(vl::nextPower2(1), 1);
    EXPECT_EQ(vl::nextPower2(5), 8);
    EXPECT_EQ(vl::nextPower2(64), 64);
    // The shift binds tighter than the |, so the argument is 2^40 + 1, just past a power of 2 and
    // too large for 32 bits.
    EXPECT_EQ(vl::nextPower264(int64_t(1) << 40 | 1), int64_t(1) << 41);

    struct RegionCase {
        int lo, hi, n, step, wantLo, wantHi;
    };
    for (const RegionCase &c : {
             RegionCase{3, 7, 20, 1, 3, 7},      // step within -1 .. 1: unchanged
             RegionCase{3, 7, 20, 4, 2, 9},      // size 5 -> 8, odd surplus to the high end
             RegionCase{3, 7, 20, 5, 3, 7},      // already a multiple
             RegionCase{3, 7, 20, -2, 2, 9},     // next power of 2
             RegionCase{3, 7, 20, -3, 1, 9},     // next power of 3 is 9: low end would be 1
             RegionCase{16, 20, 20, 4, 13, 20},  // pushed back inside at the high end
             RegionCase{1, 3, 20, 8, 1, 8},      // pushed back inside at the low end
             RegionCase{1, 3, 5, 16, 1, 5},      // longer than the axis: clamped
         }) {
        int lo = c.lo, hi = c.hi;
        // Both ends are inclusive, count from 1 and are updated through the pointers. For 16..20
        // with step 4 the size 5 grows to 8, giving 15..22; the axis ends at 20, so the region
        // slides down to 13..20 and keeps its size.
        vl::roundReg(&lo, &hi, c.n, c.step);
        EXPECT_EQ(lo, c.wantLo) << c.lo << ".." << c.hi << " step " << c.step;
        EXPECT_EQ(hi, c.wantHi) << c.lo << ".." << c.hi << " step " << c.step;
    }
}

TEST(Reorder, HadamardInSequencyOrder) {
    // Sequency-ordered Walsh functions of length 4: 0, 1, 2 and 3 sign changes.
    const float walsh[4][4] = {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, -1, 1}, {1, -1, 1, -1}};
    Vec x{3, -1, 4, 2}, work(4);
    Vec orig = x;
    // The forward transform is unscaled. The input 3, -1, 4, 2 gives the sums 8, -4, 2, 6, small
    // integers that can be compared exactly.
    ASSERT_EQ(vl::hadamard(x.data(), work.data(), 4, 0), 0);
    for (int k = 0; k < 4; ++k) {
        float want = 0;
        for (int j = 0; j < 4; ++j) want += walsh[k][j] * orig[j];
        EXPECT_EQ(x[k], want) << k;
    }
    // Flag 1 adds the factor 1/n: the first value comes back as (8 - 4 + 2 + 6) / 4 = 3.
    ASSERT_EQ(vl::hadamard(x.data(), work.data(), 4, 1), 0);  // self-inverse up to 1/n
    EXPECT_EQ(x, orig);

    Vec six{1, 2, 3, 4, 5, 6}, w6(6);
    // 6 is not a power of 2, so the call reports 1 and must leave the data as it was. Length 1 is
    // accepted.
    EXPECT_EQ(vl::hadamard(six.data(), w6.data(), 6, 0), 1);
    EXPECT_EQ(six, (Vec{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(vl::hadamard(six.data(), w6.data(), 1, 0), 0);
    EXPECT_EQ(vl::hadamard64(six.data(), w6.data(), 6, 0), 1);
}

TEST(Reorder, DiagonalNotch) {
    // Row 2, slope 1, x0 1: the diagonal point is index 2.
    auto notch = [](int code, int w, float gw, int n, int quad) {
        // Constant inputs of 1 and 2 make the result readable as the notch's weight at each index.
        // Values near the diagonal fall towards 0, values outside the width keep their constant.
        Vec re(n, 1.0f), im(n, 2.0f);
        int status = vl::deldiag(re.data(), im.data(), n, 10, quad, 2, 1.0f, 1.0f, gw, w, code);
        return std::make_tuple(status, re, im);
    };
    auto [s0, re0, im0] = notch(0, 1, 0, 6, 2);
    EXPECT_EQ(s0, 0);
    EXPECT_EQ(re0, (Vec{1, 0, 0, 0, 1, 1}));
    EXPECT_EQ(im0, (Vec{2, 0, 0, 0, 2, 2}));
    auto [s1, re1, im1] = notch(1, 2, 0, 6, 1);  // real data: im untouched
    // Code 1 is a linear ramp: at distance d the weight is d / w, so with w = 2 it runs 0, 0.5, 1.
    EXPECT_EQ(re1, (Vec{1, 0.5, 0, 0.5, 1, 1}));
    EXPECT_EQ(im1, Vec(6, 2.0f));
    auto [s2, re2, im2] = notch(2, 2, 0, 6, 1);
    EXPECT_FLOAT_EQ(re2[0], 1.0f);
    // One point out of two is 45 degrees along the curve, which gives about 0.293 where the linear
    // ramp gives 0.5.
    EXPECT_NEAR(re2[1], 1 - std::sin(3.14159265 / 4), 1e-6);
    EXPECT_FLOAT_EQ(re2[2], 0.0f);
    EXPECT_FLOAT_EQ(re2[4], 1.0f);
    auto [s3, re3, im3] = notch(3, 2, 1.0f, 6, 1);
    EXPECT_NEAR(re3[3], 0.5, 1e-6);  // half deep gw points from the diagonal
    EXPECT_FLOAT_EQ(re3[2], 0.0f);
    auto [s4, re4, im4] = notch(4, 2, 1.0f, 6, 1);
    // Code 4 is refused with status 1 before the data is changed.
    EXPECT_EQ(s4, 1);
    EXPECT_EQ(re4, Vec(6, 1.0f));
    auto [s5, re5, im5] = notch(0, 1, 0, 2, 1);  // diagonal just outside: only index 1
    EXPECT_EQ(re5, (Vec{1, 0}));
}

// Brings the float generator to a known state: no spare pending.
void clearFloatSpare() {
    // Finds out whether a spare was pending by watching the random() stream. A call that returns a
    // spare draws nothing, so the next random() still equals the first number after the seed.
    srandom(1);
    const long first = random();
    srandom(1);
    (void)vl::gaussRand();
    if (random() != first) (void)vl::gaussRand();  // it drew a pair: take its spare
}

TEST(Reorder, GaussianGeneratorsUseThePolarMethodWithOneSpareEach) {
    // Must come first: a spare left over from earlier calls would be returned in place of the
    // first value expected below.
    clearFloatSpare();
    // The polar method written out on the same random() stream.
    srandom(9);
    double u1, u2, s;
    do {
        // random() yields 0 to 2^31 - 1, so u1 and u2 lie in -1 up to but not including 1.
        u1 = 2 * (random() / 2147483648.0) - 1;
        u2 = 2 * (random() / 2147483648.0) - 1;
        s = u1 * u1 + u2 * u2;
    } while (s >= 1);
    // The number that follows the accepted pair marks the stream position the generator must also
    // reach.
    const long after = random();
    const double fac = std::sqrt(-2 * std::log(s) / s);

    srandom(9);
    EXPECT_NEAR(vl::gaussRand(), u2 * fac, 1e-5);
    EXPECT_EQ(random(), after);  // exactly the accepted pair (and rejects) was drawn
    (void)vl::gaussRandD();      // the double generator keeps its own spare
    // The second value of the pair comes from the spare, even though the double generator has
    // drawn from the same stream meanwhile. With a shared spare this value would differ.
    EXPECT_NEAR(vl::gaussRand(), u1 * fac, 1e-5);

    srandom(5);
    double sum = 0, sq = 0;
    const int count = 20000;
    for (int i = 0; i < count; ++i) {
        const double g = vl::gaussRandD();
        sum += g;
        sq += g * g;
    }
    // With 20000 draws the standard error is about 0.007 for the mean and 0.01 for the variance,
    // so both limits lie about four errors out.
    EXPECT_NEAR(sum / count, 0.0, 0.03);
    EXPECT_NEAR(sq / count, 1.0, 0.04);

    Vec x(100, 1.0f);
    vl::vAddGNoise64(x.data(), 100, 0.0f);
    EXPECT_EQ(x, Vec(100, 1.0f));
    vl::vAddGNoise64(x.data(), 100, 2.0f);
    EXPECT_NE(x, Vec(100, 1.0f));
}

}  // namespace
