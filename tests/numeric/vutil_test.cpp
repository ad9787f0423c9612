// The float-vector library and vector normalisation.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/memory.h"
#include "numeric/reorder.h"
#include "numeric/vnorm.h"
#include "numeric/vutil.h"

namespace {

using Vec = std::vector<float>;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// One in-place vector call and its expected result. The op takes only a pointer and a count, so
// lambdas supply the extra arguments of each function; those that capture by reference must run
// while the operand vectors in the test body are still alive.
struct InPlace {
    std::string name;
    Vec in;
    std::function<void(float *, int64_t)> op;
    Vec want;
};

TEST(VectorOps, ElementWiseInPlace) {
    const Vec ramp{-3, -2, -1, 0, 1, 2, 3};
    const Vec y{2, 0, 4};
    // Zero, negative zero and NaN sit beside one ordinary value, because the mask functions treat
    // them differently: vvMask64 clears where the mask is 0 or -0 and keeps where it is NaN, and
    // vvIMask64 does the reverse.
    const Vec mask{0, -0.0f, 1, kNaN};
    // Edge values carry most of the meaning here. Dividing by 0 gives 0, and the sign of NaN is 0.
    // vsClipBelow64 compares magnitudes and ignores the sign of its limit: with -2, the values -1,
    // 0 and 1 become 0 while -2 and 2 stay. For vsMultThresh64 with factor 0.5, threshold 1 turns
    // 3 into 1 + (3 - 1) * 0.5 = 2 and keeps 0.5; threshold -1 drops the offset, giving 1 and 0.
    // The vqMult64 count is in complex points, reals first: (1 + 3i) * i = -3 + 1i.
    const std::vector<InPlace> cases = {
        {"vAbs", {-2, 0, 3}, [](float *x, int64_t n) { vl::vAbs64(x, n); }, {2, 0, 3}},
        {"vSign", {-3, 0, -0.0f, 5, kNaN}, [](float *x, int64_t n) { vl::vSign64(x, n); }, {-1, 0, 0, 1, 0}},
        {"vAlt", {1, 2, 3, 4, 5}, [](float *x, int64_t n) { vl::vAlt64(x, n); }, {1, -2, 3, -4, 5}},
        {"vRev", {1, 2, 3, 4}, [](float *x, int64_t n) { vl::vRev64(x, n); }, {4, 3, 2, 1}},
        {"vvDiv", {2, 2, 2}, [&](float *x, int64_t n) { vl::vvDiv64(x, y.data(), n); }, {1, 0, 0.5}},
        {"vvAdd", {2, 2, 2}, [&](float *x, int64_t n) { vl::vvAdd64(x, y.data(), n); }, {4, 2, 6}},
        {"vvSub", {2, 2, 2}, [&](float *x, int64_t n) { vl::vvSub64(x, y.data(), n); }, {0, 2, -2}},
        {"vvMult", {2, 2, 2}, [&](float *x, int64_t n) { vl::vvMult64(x, y.data(), n); }, {4, 0, 8}},
        {"vvMask", {5, 5, 5, 5}, [&](float *x, int64_t n) { vl::vvMask64(x, mask.data(), n); }, {0, 0, 5, 5}},
        {"vvIMask", {5, 5, 5, 5}, [&](float *x, int64_t n) { vl::vvIMask64(x, mask.data(), n); }, {5, 5, 0, 0}},
        {"vvSetSign",
         {-2, 3, -4},
         [](float *x, int64_t n) {
             // A negative zero in the sign vector counts as positive, so -4 becomes 4 rather than
             // staying negative.
             const Vec s{1, -1, -0.0f};
             vl::vvSetSign64(x, s.data(), n);
         },
         {2, -3, 4}},
        {"vsClipBelow", ramp, [](float *x, int64_t n) { vl::vsClipBelow64(x, n, -2); }, {-3, -2, 0, 0, 0, 2, 3}},
        {"vsClipAbove", ramp, [](float *x, int64_t n) { vl::vsClipAbove64(x, n, 2); }, {-2, -2, -1, 0, 1, 2, 2}},
        {"vsMultThresh +", {-3, 0.5, 3}, [](float *x, int64_t n) { vl::vsMultThresh64(x, n, 0.5, 1); }, {-2, 0.5, 2}},
        {"vsMultThresh -", {-3, 0.5, 3}, [](float *x, int64_t n) { vl::vsMultThresh64(x, n, 0.5, -1); }, {-1, 0, 1}},
        {"vsAdd", {1, 2}, [](float *x, int64_t n) { vl::vsAdd64(x, n, 0.5); }, {1.5, 2.5}},
        {"vsMult", {1, 2}, [](float *x, int64_t n) { vl::vsMult64(x, n, -2); }, {-2, -4}},
        {"rSet", {1, 2}, [](float *x, int64_t n) { vl::rSet64(x, n, 7); }, {7, 7}},
        {"vqMult", {1, 2, 3, 4}, [](float *x, int64_t) { vl::vqMult64(x, 2, 0, 1); }, {-3, -4, 1, 2}},
        {"vsvAdd", {1, 2}, [&](float *x, int64_t n) { vl::vsvAdd64(x, y.data(), n, 3); }, {7, 2}},
        {"vsvMult", {1, 2}, [&](float *x, int64_t n) { vl::vsvMult64(x, y.data(), n, 3); }, {6, 0}},
        {"vvsMult", {1, 2}, [&](float *x, int64_t n) { vl::vvsMult64(x, y.data(), n, 3); }, {6, 0}},
        {"coAdd",
         {1, 2, 3, 4, 5, 6},
         [](float *x, int64_t n) {
             // Pairs of neighbours collapse into one weighted sum: 1 * 1 + 10 * 2 = 21, then 43
             // and 65. The three results are written over the front of the same buffer, and the
             // tail 4, 5, 6 keeps its old values.
             const Vec w{1, 10};
             vl::coAdd64(x, n, w.data(), 2);
         },
         {21, 43, 65, 4, 5, 6}},
        {"count 0 does nothing", {1, 2}, [](float *x, int64_t) { vl::vsSet64(x, 0, 9); }, {1, 2}},
    };
    for (const auto &c : cases) {
        // The operations overwrite their argument, so each works on a copy and the table stays
        // constant.
        Vec x = c.in;
        c.op(x.data(), int64_t(x.size()));
        // A fatal check, since the loop below indexes the expected values by the size of x.
        ASSERT_EQ(x.size(), c.want.size());
        for (size_t i = 0; i < x.size(); ++i) EXPECT_FLOAT_EQ(x[i], c.want[i]) << c.name << " " << i;
    }
}

TEST(VectorOps, FixNaNCountsWhatItReplaces) {
    // The count of 4 is made up of NaN, both infinities and 1e-40f, which is below the smallest
    // normal float. The 0 that was there already is not counted.
    Vec x{1, kNaN, kInf, 1e-40f, 0, -kInf, -2};
    EXPECT_EQ(vl::vFixNaN64(x.data(), 7), 4);
    // Whole-vector equality works only because no NaN is left; a NaN compares unequal even to
    // itself.
    EXPECT_EQ(x, (Vec{1, 0, 0, 0, 0, 0, -2}));
}

TEST(VectorOps, Reductions) {
    const Vec v{1, -2, 4, -8, 2};
    struct Reduction {
        std::string name;
        std::function<float(const float *, int64_t)> f;
        Vec in;
        float want;
    };
    // The variance divides by n - 1, so {1, 3} gives 2 and the eight-value case 32 / 7, while a
    // single value gives 0 instead of 0 / 0. The aMax and aMin entries return the signed value
    // whose magnitude wins, and the earliest one on a tie. An even-sized median is the lower of
    // the two middle values: {3, 1, 2, 4} gives 2, not 2.5.
    const std::vector<Reduction> cases = {
        {"sum", vl::vSum64, v, -3},
        // One single-precision accumulator, first value to last: 1e8 + 1 rounds
        // back to 1e8, so only the final 1 survives (a double or pairwise sum gives 2 or 0).
        {"sum in element order", vl::vSum64, {1e8f, 1, -1e8f, 1}, 1},
        {"sumPos", vl::vSumPos64, v, 7},
        {"sumNeg", vl::vSumNeg64, v, -10},
        {"sumSq", vl::vSumSq64, v, 89},
        {"norm", vl::vNorm64, {3, 4}, 5},
        {"rms", vl::vRMS64, {3, -3, 3, -3}, 3},
        {"variance", vl::vVariance64, {1, 3}, 2},
        {"variance of one", vl::vVariance64, {5}, 0},
        {"stdDev", vl::vStdDev64, {2, 4, 4, 4, 5, 5, 7, 9}, std::sqrt(32.0f / 7)},
        {"stdDev of one", vl::vStdDev64, {-5}, 0},
        {"min skips NaN", vl::vMin64, {2, kNaN, 1}, 1},
        {"max", vl::vMax64, v, 4},
        {"minAbs", vl::vMinAbs64, v, 1},
        {"maxAbs", vl::vMaxAbs64, v, 8},
        {"aMax first of equals", vl::vAMax64, {3, -5, 5}, -5},
        {"aMin", vl::vAMin64, {-1, 1, 2}, -1},
        {"median", vl::vMedian64, {3, 1, 2, 4}, 2},
        {"empty", vl::vSum64, {}, 0},
    };
    for (const auto &c : cases) EXPECT_FLOAT_EQ(c.f(c.in.data(), int64_t(c.in.size())), c.want) << c.name;
    EXPECT_EQ(vl::vSum64(nullptr, 5), 0.0f);
    // The products are 1e8, 1, -1e8 and 1. In a single-precision running sum the first 1 is lost
    // against 1e8, so the result is 1 where exact arithmetic gives 2.
    const Vec big{1e4f, 1, 1e4f, 1}, sign{1e4f, 1, -1e4f, 1};
    EXPECT_EQ(vl::vvDot64(big.data(), sign.data(), 4), 1.0f);

    // The median statistic leaves the caller's order alone.
    Vec keep{3, 1, 2, 4};
    vl::vMedian64(keep.data(), 4);
    EXPECT_EQ(keep, (Vec{3, 1, 2, 4}));
}

TEST(VectorOps, ScalesAndCorrelation) {
    const Vec x{2, 4, 6}, zero{0, 0, 0};
    Vec y{1, 2, 3};
    EXPECT_FLOAT_EQ(vl::vvDot64(x.data(), y.data(), 3), 28);
    // This is the RMS of the differences, not of the products: they are 1, 2 and 3, so the mean
    // square is 14 / 3.
    EXPECT_FLOAT_EQ(vl::vvRMS64(x.data(), y.data(), 3), std::sqrt(14.0f / 3));
    EXPECT_EQ(vl::vvGetScale64(x.data(), zero.data(), 3), 0.0f);
    // The call returns the factor and also multiplies y by it, so the checks that need the
    // original y have to come before this line.
    EXPECT_FLOAT_EQ(vl::vvScale64(x.data(), y.data(), 3), 2.0f);
    EXPECT_EQ(y, x);

    // y scaled by the complex factor (0.5 - 2i) gives x: the factor comes back.
    const Vec yri{1, -2, 3, 0.5, 1, -1};  // real parts, then imaginary parts
    Vec xri(6);
    for (int i = 0; i < 3; ++i) {
        // Written out from (a + bi)(0.5 - 2i): the real part is 0.5a + 2b and the imaginary part
        // 0.5b - 2a.
        xri[i] = yri[i] * 0.5f + yri[3 + i] * 2.0f;
        xri[3 + i] = yri[3 + i] * 0.5f - yri[i] * 2.0f;
    }
    // The value 9 is a marker that no fit here produces, so a later check can tell whether the
    // outputs were written.
    float cr = 9, ci = 9;
    const float angle = vl::vvGetScaleRI64(xri.data(), yri.data(), 3, &cr, &ci);
    EXPECT_NEAR(cr, 0.5, 1e-5);
    EXPECT_NEAR(ci, -2.0, 1e-5);
    // The angle is in degrees and has the opposite sign to the factor's phase: the factor 0.5 - 2i
    // gives about +75.96.
    EXPECT_NEAR(angle, std::atan2(2.0, 0.5) * 180 / 3.14159265358979, 1e-4);
    cr = ci = 9;
    // With a count of 0 the return value is 0 and the caller's cr keeps its marker.
    EXPECT_EQ(vl::vvGetScaleRI64(xri.data(), zero.data(), 0, &cr, &ci), 0.0f);
    EXPECT_EQ(cr, 9.0f);

    const Vec a{1, 2, 3, 4}, b{2, 4, 6, 8.5}, c{-1, -2, -3, -4}, flat{5, 5, 5, 5};
    EXPECT_NEAR(vl::vvPearsonR64(a.data(), b.data(), 4), 0.998381, 1e-5);
    EXPECT_NEAR(vl::vvPearsonR64(a.data(), c.data(), 4), -1.0, 1e-6);
    // A constant vector has no variance, which would make the correlation 0 / 0; the result is
    // defined as 0.
    EXPECT_EQ(vl::vvPearsonR64(a.data(), flat.data(), 4), 0.0f);
}

TEST(VectorOps, AccessSortAndSearch) {
    const Vec src{0, 1, 2, 3, 4, 5, 6};
    Vec dst(3);
    // The stride applies to the source here, picking elements 0, 3 and 6. In the putVec64 call
    // below it applies to the destination, and the -1 fill shows which slots were skipped.
    vl::getVec64(src.data(), dst.data(), 3, 3);
    EXPECT_EQ(dst, (Vec{0, 3, 6}));
    Vec wide(7, -1);
    vl::putVec64(wide.data(), dst.data(), 3, 2);
    EXPECT_EQ(wide, (Vec{0, -1, 3, -1, 6, -1, -1}));

    Vec s{3, -5, 1, -2};
    vl::vSort64(s.data(), 4);
    EXPECT_EQ(s, (Vec{-5, -2, 1, 3}));
    // Ascending by magnitude with the signs kept, starting from the order the previous sort left.
    vl::vASort64(s.data(), 4);
    EXPECT_EQ(s, (Vec{1, -2, 3, -5}));

    const int list[] = {4, 7, 7};
    EXPECT_EQ(vl::iFindLoc(7, list, 3), 1);
    EXPECT_EQ(vl::iFindLoc(8, list, 3), -1);
    EXPECT_EQ(vl::iFindLoc(4, nullptr, 3), -1);

    Vec z{0.1f, -1, 0.7f, kNaN, 0};
    // Values with magnitude under 0.5 and the NaN are dropped, the rest move to the front in their
    // old order, and the return value is how many were kept. Only those leading slots are checked.
    EXPECT_EQ(vl::vecDeZero64(z.data(), 5, 0.5), 2);
    EXPECT_EQ(z[0], -1.0f);
    EXPECT_EQ(z[1], 0.7f);

    Vec swapped{std::bit_cast<float>(0x01020304u)};
    vl::vByteSwap64(swapped.data(), 1);
    // The swapped value is compared as bits, so the check does not depend on how the number reads
    // as a float.
    EXPECT_EQ(std::bit_cast<uint32_t>(swapped[0]), 0x04030201u);
    int word = 0x11223344;
    vl::iByteSwap64(&word, 1);
    EXPECT_EQ(word, 0x44332211);

    char bytes[4] = {1, 1, 1, 1};
    // Only the low byte of 0x1ff is stored, and the fourth byte shows that the count is respected.
    vl::cSet64(bytes, 3, 0x1ff);
    EXPECT_EQ(bytes[0], char(0xff));
    EXPECT_EQ(bytes[3], 1);

    Vec off{1, 2, 3, 4, 5};
    // The last two arguments are the destination offset and then the source offset: two values go
    // from index 0 to index 3 of the same array.
    vl::vvCopyOff64(off.data(), off.data(), 2, 3, 0);
    EXPECT_EQ(off, (Vec{1, 2, 3, 1, 2}));
}

TEST(VectorOps, OuterProducts) {
    const Vec x{1, 2}, y{3, 4, 5}, z{10, 100}, w{-1};
    // Starting from 1 instead of 0 shows that the product is added to the destination: the first
    // element is 1 + 1 * 3 = 4. The y index runs fastest.
    Vec d2(6, 1);
    vl::vvProd64(d2.data(), y.data(), x.data(), 3, 2);
    EXPECT_EQ(d2, (Vec{4, 5, 6, 7, 9, 11}));
    Vec d3(12, 0);
    vl::vvvProd64(d3.data(), x.data(), y.data(), z.data(), 2, 3, 2);
    // For x index 1, y index 2 and z index 1 the flat index is (1 * 3 + 2) * 2 + 1 = 11, the last
    // element.
    EXPECT_EQ(d3[(1 * 3 + 2) * 2 + 1], 2 * 5 * 100.0f);
    Vec d4(12, 0);
    vl::vvvvProd64(d4.data(), x.data(), y.data(), z.data(), w.data(), 2, 3, 2, 1);
    EXPECT_EQ(d4[(0 * 3 + 1) * 2 + 0], -1 * 4 * 10.0f);
}

TEST(VectorKernels, ResamplingSmoothingAndPhase) {
    const Vec three{0, 10, 20};
    Vec five(5), one(1);
    vl::vInterpol64(five.data(), three.data(), 3, 5);
    EXPECT_EQ(five, (Vec{0, 5, 10, 15, 20}));
    // A single output point takes the first input value; the usual step of (3 - 1) / (count - 1)
    // would divide by zero.
    vl::vInterpol64(one.data(), three.data(), 3, 1);
    EXPECT_EQ(one, (Vec{0}));

    // A 2 x 2 plane [[0 10] [20 30]] to 3 x 3: the bilinear surface 10 c' + 20 r'.
    const Vec plane{0, 10, 20, 30};
    Vec big(9);
    vl::bilinInterp2D64(plane.data(), 2, 2, big.data(), 3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(big[r * 3 + c], 10 * c / 2.0f + 20 * r / 2.0f);

    const Vec ramp{1, 2, 3, 4, 5};
    Vec smooth(5, -1), centred(5, -1), untouched(5, -1);
    vl::nSmooth64(ramp.data(), smooth.data(), 5, 1);
    // The window is cut at the ends and divided by the points it really holds, so the first value
    // is (1 + 2) / 2 = 1.5.
    EXPECT_EQ(smooth, (Vec{1.5, 2, 3, 4, 4.5}));
    vl::nCenter64(ramp.data(), centred.data(), 5, 1);
    EXPECT_EQ(centred, (Vec{-0.5, 0, 0, 0, 0.5}));
    // At half-width 0 the two functions differ: nSmooth64 does not write its output at all, while
    // nCenter64 copies the input through.
    vl::nSmooth64(ramp.data(), untouched.data(), 5, 0);
    EXPECT_EQ(untouched, Vec(5, -1));
    vl::nCenter64(ramp.data(), untouched.data(), 5, 0);
    EXPECT_EQ(untouched, ramp);

    // phaseRI64: point k (1-based) turns by p0 + (k-1) p1/n degrees.
    Vec re(4, 1), im(4, 0);
    // Only points 2 and 3 turn, by 90 + 1 * 180 / 4 = 135 and 90 + 2 * 180 / 4 = 180 degrees.
    vl::phaseRI64(re.data(), im.data(), 2, 4, 4, 90, 180);
    EXPECT_EQ(re[0], 1.0f);  // before first
    EXPECT_EQ(re[3], 1.0f);  // end is excluded
    EXPECT_NEAR(re[1], std::cos(135 * 3.14159265 / 180), 1e-6);
    EXPECT_NEAR(im[2], std::sin(180 * 3.14159265 / 180), 1e-6);
    EXPECT_NEAR(re[2], -1.0, 1e-6);
    Vec pr{1, 1}, pi{0, 0};
    // Unlike phaseRI64, these angles are in radians, one for each point.
    const Vec angles{0, 3.14159265f / 2};
    vl::phaseRIP64(pr.data(), pi.data(), angles.data(), 2);
    EXPECT_NEAR(pr[1], 0, 1e-6);
    EXPECT_NEAR(pi[1], 1, 1e-6);
}

TEST(VectorKernels, Absorbance) {
    const Vec spec{50, 10, 5, 0, 7}, bg{100, 100, 1, 100, 0};
    Vec out(5);
    vl::vAbsCor64(out.data(), spec.data(), bg.data(), 5, 1.0f, 2.0f);
    EXPECT_NEAR(out[0], -std::log10(0.5), 1e-6);
    EXPECT_NEAR(out[1], 1.0, 1e-6);
    EXPECT_EQ(out[2], 0.0f);  // weak background, spectrum above it
    EXPECT_EQ(out[3], 0.0f);  // ratio 0
    EXPECT_EQ(out[4], 0.0f);  // background 0 with the spectrum above it
}

TEST(VectorKernels, PairDistributions) {
    long before = 0, reused = 0, after = 0;
    vl::getMemUsed(&before, &reused);
    const Vec diag{1, 0, 0, 1};
    Vec hist(3, 9);
    // The histogram is cleared first, so the 9s vanish. Bin 0 holds each point paired with itself,
    // and a pair of different points counts once. The distance sqrt(2), about 1.41, rounds to bin
    // 1, while sqrt(3), about 1.73, goes to bin 2 below.
    EXPECT_EQ(vl::vPairDistro2D(hist.data(), diag.data(), 2, 2), 2);
    EXPECT_EQ(hist, (Vec{2, 1, 0}));

    // Two points on opposite corners of a 2 x 2 x 2 cube are sqrt(3) apart.
    Vec cube(8, 0);
    cube[0] = cube[7] = 1;
    Vec h3(4, 9);
    EXPECT_EQ(vl::vPairDistro3D(h3.data(), cube.data(), 2, 2, 2), 2);
    EXPECT_EQ(h3, (Vec{2, 0, 1, 0}));
    vl::getMemUsed(&after, &reused);
    // The memory in use must return to its starting level once both calls are done.
    EXPECT_EQ(after, before);
}

TEST(Normalise, MeasuresAndModes) {
    struct Case {
        std::string name;
        Vec in;
        int measure;
        float mult;
        int mode;
        Vec want;
    };
    // The statistic is multiplied by mult before the mode applies it: for "max div" the divisor is
    // 8 * 2 = 16, so 2 becomes 0.125. An unknown mode leaves the data alone and still reports
    // success.
    const std::vector<Case> cases = {
        {"sum add", {1, 2, 3}, vl::NORM_SUM, 2, vl::NORM_ADD, {13, 14, 15}},
        {"amax", {2, -7, 7}, vl::NORM_AMAX, 1, vl::NORM_REPLACE, {-7, -7, -7}},
        {"amin", {-1, 1, 3}, vl::NORM_AMIN, 1, vl::NORM_REPLACE, {-1, -1, -1}},
        {"range", {4, -1, 2}, vl::NORM_RANGE, 1, vl::NORM_MULT, {20, -5, 10}},
        {"max div", {2, 4, 8}, vl::NORM_MAX, 2, vl::NORM_DIV, {0.125, 0.25, 0.5}},
        {"avg sub", {1, 2, 6}, vl::NORM_AVG, 1, vl::NORM_SUB, {-2, -1, 3}},
        {"var", {1, 3, 5}, vl::NORM_VAR, 1, vl::NORM_REPLACE, {4, 4, 4}},
        {"stdDev", {1, 3, 5}, vl::NORM_STDDEV, 1, vl::NORM_REPLACE, {2, 2, 2}},
        {"rms", {3, -3, 3}, vl::NORM_RMS, 1, vl::NORM_REPLACE, {3, 3, 3}},
        {"median", {5, 1, 4, 2}, vl::NORM_MEDIAN, 1, vl::NORM_SUB, {3, -1, 2, 0}},
        {"minAbs", {-4, 2, 3}, vl::NORM_MINABS, 1, vl::NORM_ADD, {-2, 4, 5}},
        {"none", {1, 2}, vl::NORM_NONE, 1, vl::NORM_REPLACE, {1, 2}},
        {"unknown mode", {1, 2}, vl::NORM_SUM, 1, 9, {1, 2}},
    };
    for (const auto &c : cases) {
        Vec x = c.in;
        const int64_t last = int64_t(x.size()) - 1;
        // Both regions are zero-based with inclusive ends, the target region first and the
        // statistic region second.
        EXPECT_EQ(vl::applyNorm64(x.data(), 0, last, 0, last, c.measure, c.mult, c.mode), 0) << c.name;
        for (size_t i = 0; i < x.size(); ++i) EXPECT_FLOAT_EQ(x[i], c.want[i]) << c.name << " " << i;
    }
}

TEST(Normalise, RegionsAndErrors) {
    // A one-point statistic region has variance 0: dividing clears the target.
    Vec x{1, 2, 3, 4};
    EXPECT_EQ(vl::applyNorm64(x.data(), 0, 3, 1, 1, vl::NORM_VAR, 1, vl::NORM_DIV), 0);
    EXPECT_EQ(x, Vec(4, 0.0f));

    // The statistic is taken before the overlapping target changes.
    Vec y{1, 2, 3, 4};
    // The sum of elements 0 to 2 is 6, taken from elements 1 to 3. Element 0 is only read.
    vl::applyNorm64(y.data(), 1, 3, 0, 2, vl::NORM_SUM, 1, vl::NORM_SUB);
    EXPECT_EQ(y, (Vec{1, -4, -3, -2}));

    Vec z{1, 2};
    // A region whose end precedes its start, in either role, or a null vector returns 1 and
    // changes nothing.
    EXPECT_EQ(vl::applyNorm64(z.data(), 1, 0, 0, 1, vl::NORM_SUM, 1, vl::NORM_ADD), 1);
    EXPECT_EQ(vl::applyNorm64(z.data(), 0, 1, 1, 0, vl::NORM_SUM, 1, vl::NORM_ADD), 1);
    EXPECT_EQ(vl::applyNorm64(nullptr, 0, 1, 0, 1, vl::NORM_SUM, 1, vl::NORM_ADD), 1);
    EXPECT_EQ(z, (Vec{1, 2}));

    // The noise measure: Gaussian noise of deviation 2 is estimated near 2.
    srandom(3);
    Vec noise(4000);
    for (float &v : noise) v = 2.0f * vl::gaussRand();
    const float est = vl::vNoiseEst64(noise.data(), 4000);
    EXPECT_NEAR(est, 2.0f, 0.15f);
    Vec ones(4000, 1.0f);
    noise.insert(noise.end(), ones.begin(), ones.end());
    // The target is the appended block of ones, so after the multiplication each holds the
    // estimate itself. The pointer is fetched again because the insert may have moved the storage.
    vl::applyNorm64(noise.data(), 4000, 7999, 0, 3999, vl::NORM_NOISE, 1, vl::NORM_MULT);
    EXPECT_FLOAT_EQ(noise[5000], est);
}

}  // namespace
