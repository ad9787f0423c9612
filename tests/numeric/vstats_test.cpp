// Statistics, heap sorts, the statistics report and the goodness-of-fit tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/vecops.h"
#include "numeric/reorder.h"
#include "numeric/vstats.h"

namespace {

using Vec = std::vector<float>;

// Checks the statistics, sorts, text reports and fit tests against small inputs with hand-worked
// answers, and against seeded random data where only a range can be given. Functions with a common
// signature run from one table; the others are called directly. Many return a status and store
// their result through a pointer, so the tests look at both. Several also confirm that the
// caller's data is unchanged, while normTest and the sorts are expected to rewrite it. Captured
// output must be fetched before it can be compared.
TEST(Statistics, GetFormStoresTheValueOrFails) {
    using Stat = std::function<int(const float *, int64_t, float *)>;
    struct Case {
        std::string name;
        Stat f;
        Vec in;
        float want;
    };
    // The variance divides by n and the deviation by n - 1: for 1 and 3 the squares sum to 2,
    // giving 1 and sqrt(2), so one is not the root of the other. An even count takes the lower
    // middle value as its median, 2 of 1 2 3 4. aMin and aMax choose by magnitude, keep the sign
    // and take the first of equals, hence -1 from 2 -1 1. A single value has deviation 0 instead
    // of a division by zero.
    const std::vector<Case> cases = {
        {"sum", vl::getSum64, {1, -2, 4}, 3},
        // One single-precision accumulator, first value to last: 1e8 + 1 rounds
        // back to 1e8, so only the final 1 survives (a double or pairwise sum gives 2 or 0).
        {"sum in element order", vl::getSum64, {1e8f, 1, -1e8f, 1}, 1},
        {"avg in element order", vl::getAvg64, {1e8f, 1, -1e8f, 1}, 0.25f},
        {"sumAbs", vl::getSumAbs64, {1, -2, 4}, 7},
        {"sumSq", vl::getSumSq64, {1, -2, 4}, 21},
        {"norm is the sum of squares", vl::getNorm64, {3, 4}, 25},
        {"avg", vl::getAvg64, {1, 2, 6}, 3},
        {"population variance", vl::getVariance64, {1, 3}, 1},
        {"sample deviation", vl::getStdDev64, {1, 3}, std::sqrt(2.0f)},
        {"rms", vl::getRMS64, {1, -7}, 5},
        {"variance of one value", vl::getVariance64, {-5}, 0},
        {"deviation of one value", vl::getStdDev64, {-5}, 0},
        {"rms of one value", vl::getRMS64, {-5}, 5},
        {"min", vl::getMin64, {2, -1, 3}, -1},
        {"max", vl::getMax64, {2, -1, 3}, 3},
        {"minAbs", vl::getMinAbs64, {2, -1, 3}, 1},
        {"maxAbs", vl::getMaxAbs64, {2, -1, -3}, 3},
        {"aMin", vl::getAMin64, {2, -1, 1}, -1},
        {"aMax", vl::getAMax64, {2, -3, 3}, -3},
        {"range", vl::getRange64, {4, -1, 2}, 5},
        {"median even", vl::getMedian64, {3, 1, 2, 4}, 2},
        {"median odd", vl::getMedian64, {9, 1, 5}, 5},
        {"median one", vl::getMedian64, {7}, 7},
    };
    for (const auto &c : cases) {
        Vec x = c.in;
        // 123 is no row's answer, so a result that was never stored cannot pass.
        float out = 123;
        EXPECT_EQ(c.f(x.data(), int64_t(x.size()), &out), 0) << c.name;
        EXPECT_FLOAT_EQ(out, c.want) << c.name;
        EXPECT_EQ(x, c.in) << c.name << ": the caller's values stay in place";
        // Set again before each failing call, to prove that a failure writes 0 and does not leave
        // the old result.
        out = 123;
        EXPECT_EQ(c.f(nullptr, 3, &out), 1) << c.name;
        EXPECT_EQ(out, 0.0f) << c.name;
        out = 123;
        EXPECT_EQ(c.f(x.data(), 0, &out), 1) << c.name;
        EXPECT_EQ(out, 0.0f) << c.name;
    }
}

TEST(Statistics, RunningMedianUsesTheValuesBeforeFiltering) {
    Vec x{1, 9, 2, 8, 3}, work(10);
    // The half-width 1 makes a window of three. At index 2 the window is 9 2 8 with median 8; had
    // it used the filtered neighbour 2 in place of 9, the answer would be 2.
    vl::medianW64(x.data(), 5, 1, work.data());
    EXPECT_EQ(x, (Vec{1, 2, 8, 3, 3}));
    Vec y{1, 9, 2};
    vl::medianW64(y.data(), 3, 0, work.data());
    EXPECT_EQ(y, (Vec{1, 9, 2}));
    vl::medianW64(y.data(), 3, 4, work.data());  // window wider than the vector
    EXPECT_EQ(y, (Vec{1, 9, 2}));
}

TEST(Statistics, CenterOfMassInOneToFourDimensions) {
    float out[4];
    const Vec line{0, 0, 1};
    int size1[] = {3};
    // Positions count from 1, so all the weight at index 2 gives 3.
    EXPECT_EQ(vl::getCenterOfMass64(line.data(), size1, out, 1), 0);
    EXPECT_FLOAT_EQ(out[0], 3);
    const Vec zeros(3, 0);
    // The weights sum to 0, which would make the quotient undefined; the answer is then position
    // 1.
    vl::getCenterOfMass64(zeros.data(), size1, out, 1);
    EXPECT_FLOAT_EQ(out[0], 1);

    // 2 x 2 plane with weights 1 at (x0,y0) and 3 at (x1,y1).
    const Vec plane{1, 0, 0, 3};
    int size2[] = {2, 2};
    vl::getCenterOfMass64(plane.data(), size2, out, 2);
    // x varies fastest in memory. The weights 1 at position 1 and 3 at position 2 give (1 + 6) / 4
    // = 1.75 on both axes.
    EXPECT_FLOAT_EQ(out[0], 1.75f);
    EXPECT_FLOAT_EQ(out[1], 1.75f);

    Vec hyper(16, 0);
    hyper[1 + 2 * (0 + 2 * (1 + 2 * 1))] = 5;  // x 1, y 0, z 1, a 1
    int size4[] = {2, 2, 2, 2};
    EXPECT_EQ(vl::getCenterOfMass64(hyper.data(), size4, out, 4), 0);
    EXPECT_EQ(std::vector<float>(out, out + 4), (Vec{2, 1, 2, 2}));

    // A dimension of size 0 is refused.
    int bad[] = {2, 0};
    EXPECT_EQ(vl::getCenterOfMass64(plane.data(), bad, out, 2), 1);
    // A dimension count it cannot handle still clears the nDim results first.
    float five[5] = {9, 9, 9, 9, 9};
    // Five dimensions of 2 would mean 32 values while hyper has only 16, so the call must give up
    // before it reads the data.
    int size5[] = {2, 2, 2, 2, 2};
    EXPECT_EQ(vl::getCenterOfMass64(hyper.data(), size5, five, 5), 1);
    EXPECT_EQ(std::vector<float>(five, five + 5), Vec(5, 0.0f));
}

TEST(Statistics, HistogramOverTheDataRange) {
    const Vec x{0, 1, 2, 3};
    Vec pos(2), hist(2);
    // The range 0 to 3 in two bins gives a width of 1.5, and pos holds the lower edges. The
    // largest value, 3, would fall just past the end and has to be counted in the last bin.
    EXPECT_EQ(vl::getHist64(x.data(), 4, pos.data(), hist.data(), 2), 2);
    EXPECT_EQ(pos, (Vec{0, 1.5}));
    EXPECT_EQ(hist, (Vec{2, 2}));
    const Vec same{4, 4, 4};
    Vec p3(3), h3(3);
    // Equal values give a bin width of 0; they all go into the first bin.
    EXPECT_EQ(vl::getHist64(same.data(), 3, p3.data(), h3.data(), 3), 3);
    EXPECT_EQ(h3, (Vec{3, 0, 0}));

    float lo = 0, hi = 0;
    const Vec grid{5, 1, 9, 100, -3, 7, 2, 100};  // two rows of three, step 4
    // The step 4 exceeds the row length 3, so the 100 at the end of each row is padding and must
    // not become the maximum.
    vl::minMaxJ64(grid.data(), 3, 2, 4, &lo, &hi);
    EXPECT_EQ(lo, -3.0f);
    EXPECT_EQ(hi, 9.0f);
    // minMax64 starts from the first value; minMax264 only widens what it is given.
    lo = -50;
    hi = 500;
    vl::minMax64(grid.data(), 8, &lo, &hi);
    EXPECT_EQ(lo, -3.0f);
    EXPECT_EQ(hi, 100.0f);
    lo = -50;
    hi = 500;
    vl::minMax264(grid.data(), 8, &lo, &hi);
    EXPECT_EQ(lo, -50.0f);
    EXPECT_EQ(hi, 500.0f);
    EXPECT_EQ(vl::getIMin4(3, -1, 7, 2), -1);
    EXPECT_EQ(vl::getIMax3(3, -1, 7), 7);
}

TEST(Statistics, NoiseEstimateUsesTheNormalQuantileOfTheFraction) {
    // Magnitudes 0.01 .. 1: the one at index trunc(0.33 * 100) is 0.34, and the
    // quantile search stops at 0.42 for the fraction 0.33.
    Vec x(100), work(100);
    // Signs alternate, so the estimate comes out right only if it ranks magnitudes.
    for (int i = 0; i < 100; ++i) x[i] = (i % 2 ? -1.0f : 1.0f) * float(i + 1) / 100;
    float noise = -1;
    // For Gaussian noise, about a third of the magnitudes lie below 0.42 standard deviations.
    // Dividing the magnitude found at that rank by 0.42 therefore gives the deviation: 0.34 / 0.42
    // is about 0.81.
    EXPECT_EQ(vl::getNoise64(x.data(), work.data(), 100, 0, 0, &noise, 0.33f), 0);
    EXPECT_NEAR(noise, 0.34f / 0.42f, 1e-5);
    // Fraction 0.5: quantile 0.67, index 50.
    vl::getNoise64(x.data(), work.data(), 100, 0, 1, &noise, 0.5f);
    EXPECT_NEAR(noise, 0.51f / 0.67f, 1e-5);

    // A fraction of 0 has the quantile 0; the result is 0 and not a division by it.
    vl::getNoise64(x.data(), work.data(), 100, 0, 0, &noise, 0.0f);
    EXPECT_EQ(noise, 0.0f);
    // A NaN fraction reads no value outside the data.
    EXPECT_EQ(vl::getNoise64(x.data(), work.data(), 100, 0, 0, &noise, std::nanf("")), 0);
    EXPECT_TRUE(std::isfinite(noise));
    EXPECT_GE(noise, 0.0f);
    const Vec zeros(50, 0.0f);
    vl::getNoise64(zeros.data(), work.data(), 50, 0, 0, &noise, 0.33f);
    EXPECT_EQ(noise, 0.0f);

    // Local centring removes a baseline offset.
    srandom(11);
    Vec g(3000), w3(3000);
    // The offset 10 is twenty times the deviation 0.5. Without centring, the ranked magnitude
    // would be near 9.8 and the estimate near 23.
    for (float &v : g) v = 10.0f + 0.5f * vl::gaussRand();
    vl::getNoise64(g.data(), w3.data(), 3000, 20, 0, &noise, 0.33f);
    EXPECT_NEAR(noise, 0.5f, 0.05f);
}

TEST(Statistics, BaselineAndMoments) {
    Vec x{-1, 5, 0.5, -4};
    float base = 9;
    vl::getBase64(x.data(), 4, &base, 0.5f);
    // With the fraction 0.5, the two values of smallest magnitude, 0.5 and -1, are averaged: -0.5
    // / 2 = -0.25.
    EXPECT_FLOAT_EQ(base, -0.25f);
    EXPECT_EQ(x, (Vec{-1, 5, 0.5, -4}));

    float sum = 0, ave, adev, sdev, var, skew, curt;
    const Vec flat{2, 2, 2};
    // Skewness and kurtosis divide by powers of the deviation, so data without spread returns
    // status 1.
    EXPECT_EQ(vl::moment64(flat.data(), 3, &sum, &ave, &adev, &sdev, &var, &skew, &curt), 1);
    EXPECT_EQ(sdev, 0.0f);
    const Vec m{1, 2, 3, 4, 10};
    // The deviations from the mean 4 are -3, -2, -1, 0, 6. Their magnitudes sum to 12, divided by
    // 5 for adev; their squares sum to 50, divided by 4 for var. The cubes sum to 180 and the
    // fourth powers to 1394, and curt subtracts 3 so that a Gaussian gives 0.
    EXPECT_EQ(vl::moment64(m.data(), 5, &sum, &ave, &adev, &sdev, &var, &skew, &curt), 0);
    EXPECT_FLOAT_EQ(sum, 20);
    EXPECT_FLOAT_EQ(ave, 4);
    EXPECT_FLOAT_EQ(adev, 2.4f);
    EXPECT_FLOAT_EQ(var, 12.5f);
    EXPECT_NEAR(skew, 180 / (std::sqrt(12.5) * 12.5 * 5), 1e-5);
    EXPECT_NEAR(curt, 1394 / (5 * 12.5 * 12.5) - 3, 1e-5);
}

TEST(HeapSort, SortsEveryTypeAndMovesIdsInHeapOrder) {
    std::vector<int> ints{5, -2, 9, 0, 5, 1};
    vl::iSort(ints.data(), 6);
    EXPECT_EQ(ints, (std::vector<int>{-2, 0, 1, 5, 5, 9}));
    Vec floats{0.5f, -3, 2};
    vl::rSort(floats.data(), 3);
    EXPECT_EQ(floats, (Vec{-3, 0.5, 2}));
    // 1 + 1e-12 would round to 1 in single precision, so the comparison also shows that values do
    // not pass through a float.
    std::vector<double> doubles{0.3, 1 + 1e-12, 0.1};
    vl::dSort(doubles.data(), 3);
    EXPECT_EQ(doubles, (std::vector<double>{0.1, 0.3, 1 + 1e-12}));
    char a[] = "pear", b[] = "apple", c[] = "fig";
    char *words[] = {a, b, c};
    vl::sSort(words, 3);
    EXPECT_STREQ(words[0], "apple");
    EXPECT_STREQ(words[2], "pear");
    EXPECT_EQ(words[0], b);  // the pointers move, the texts stay

    // Equal keys: the ids end in the order traced by hand through the heap steps
    // (neither a stable sort nor the standard library's heap sort gives these).
    struct Ties {
        // Both vectors give the expected state after sorting for ids, but the starting state for
        // keys.
        std::vector<int> keys, ids;
    };
    for (const Ties &t : {Ties{{1, 1, 1}, {1, 2, 0}}, Ties{{2, 1, 2, 1, 2, 1, 2}, {5, 1, 3, 2, 4, 6, 0}}}) {
        std::vector<int> keys = t.keys, ids(keys.size());
        for (size_t i = 0; i < ids.size(); ++i) ids[i] = int(i);
        vl::iSort2(int(keys.size()), keys.data(), ids.data());
        // For three equal keys, id 0 leaves the heap first and takes the last place, id 2 moves to
        // the root and follows, and id 1 remains in front: 1, 2, 0.
        EXPECT_EQ(ids, t.ids);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    }
    std::vector<double> dk{3.5, 1.25, 2.0};
    std::vector<int> di{10, 11, 12};
    vl::dSort2(3, dk.data(), di.data());
    EXPECT_EQ(dk, (std::vector<double>{1.25, 2.0, 3.5}));
    // The ids follow their keys: 1.25 came with 11, 2.0 with 12 and 3.5 with 10.
    EXPECT_EQ(di, (std::vector<int>{11, 12, 10}));
    std::vector<int> one{4};
    vl::iSort(one.data(), 1);
    EXPECT_EQ(one[0], 4);
}

TEST(Report, HistogramText) {
    const Vec same{5, 5, 5};
    testing::internal::CaptureStdout();
    // The limits are equal, yet the second bin starts at 5.5, so a range of 1 is used in place of
    // 0. The longest bar is 10 stars for 3 values, hence 0.30 per star.
    EXPECT_EQ(vl::showHist(same.data(), 3, 10, 2, "lbl", 5, 5), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "     5.000 | 3 |**********\n     5.500 | 0 |\nlbl One * = 0.30 obs; ");
    const Vec small{0.1f, 0.2f, 0.25f};
    testing::internal::CaptureStdout();
    vl::showHist(small.data(), 3, 10, 2, "s", 0.1f, 0.3f);
    const std::string out = testing::internal::GetCapturedStdout();
    // The first 13 characters are one label and its bar sign; values this small are printed with
    // an exponent.
    EXPECT_EQ(out.substr(0, 13), " 1.0000e-01 |");
}

TEST(Report, StatisticsLeaveTheCallersValues) {
    srandom(2);
    Vec x(500);
    for (float &v : x) v = 3 + vl::gaussRand();
    const Vec before = x;
    testing::internal::CaptureStdout();
    EXPECT_EQ(vl::showStat(x.data(), 500, "data"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Only fixed text is searched for, because the figures around it depend on the random stream.
    EXPECT_NE(out.find("obs; 500 Total Points;\nMin: "), std::string::npos);
    EXPECT_NE(out.find("PNorm: "), std::string::npos);
    EXPECT_EQ(x, before);

    const Vec flat(5, 1.0f);
    testing::internal::CaptureStdout();
    // A constant vector has no spread, so the report ends with status 1 and a message on standard
    // output.
    EXPECT_EQ(vl::showStat(flat.data(), 5, "flat"), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ShowStat Error finding statistics.\n"), std::string::npos);
}

TEST(GoodnessOfFit, ChiSquareProbability) {
    float p = -1;
    struct Case {
        int points, params;
        float chi, sigma, want;
    };
    // The degrees of freedom are points minus params, and chi is divided by sigma squared: 73.228
    // / 4 = 18.307. A chi or sigma of 0, or no degrees of freedom left, gives probability 0.
    for (const Case &c : {Case{12, 2, 18.307f, 1, 0.05f},  // 10 degrees of freedom, 5% point
                          Case{12, 2, 73.228f, 2, 0.05f},  // the same with sigma 2
                          Case{5, 4, 3.841f, 1, 0.05f}, Case{12, 2, 0, 1, 0}, Case{12, 2, 5, 0, 0}, Case{3, 3, 5, 1, 0},
                          Case{0, 0, 5, 1, 0}, Case{2, 3, 5, 1, 0}}) {
        // The status is 0 in the degenerate cases too, so a caller learns of them only through p.
        EXPECT_EQ(vl::fitTest(c.points, c.params, &p, c.chi, c.sigma), 0);
        EXPECT_NEAR(p, c.want, 2e-4) << c.points << " " << c.params << " " << c.chi;
    }
}

TEST(GoodnessOfFit, NormalityTest) {
    long before = 0, reused = 0, after = 0;
    // Read before the first call and compared at the end, so work memory that normTest fails to
    // release shows up as a difference.
    vl::getMemUsed(&before, &reused);
    srandom(8);
    Vec gauss(10000), uniform(10000);
    for (float &v : gauss) v = 4 + 2 * vl::gaussRand();
    for (size_t i = 0; i < uniform.size(); ++i) uniform[i] = float(i);
    float chi = 0, p = 0;
    EXPECT_EQ(vl::normTest(gauss.data(), 10000, 0, &chi, &p), 0);
    // A low bar, since p is spread widely even for true Gaussian data; the fixed seed keeps the
    // outcome repeatable.
    EXPECT_GT(p, 0.001f);
    double mean = 0, sq = 0;
    for (float v : gauss) {
        mean += v;
        sq += double(v) * v;
    }
    EXPECT_NEAR(mean / 10000, 0.0, 1e-4);  // standardised in place
    // The sum is divided by n - 1 = 9999, matching the sample deviation used for scaling. The
    // original mean 4 and deviation 2 are gone from the vector after the call.
    EXPECT_NEAR(sq / 9999, 1.0, 1e-3);
    EXPECT_EQ(vl::normTest(uniform.data(), 10000, 0, &chi, &p), 0);
    EXPECT_LT(p, 1e-6f);
    EXPECT_GT(chi, 100.0f);
    // Data accepted with 0 as the third argument gives status 1 with 1 there. The memory
    // comparison below covers this exit as well.
    EXPECT_EQ(vl::normTest(uniform.data(), 10000, 1, &chi, &p), 1);
    vl::getMemUsed(&after, &reused);
    EXPECT_EQ(after, before);
}

}  // namespace
