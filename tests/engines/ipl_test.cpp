// Image filters on small hand-made images whose results are worked out by
// hand: the edge rule (reflection before the first point, wrap-around past
// the last), every statistic on one neighbourhood, thresholds, and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "capture.h"
#include "engines/ipl.h"

namespace vl {
namespace {

// Owns one filter record for the length of a test. iplNull has to run first because the destructor
// calls iplFree even when iplInit refused the sizes or was never reached.
struct Image {
    IplImage img;
    Image() { iplNull(&img); }
    ~Image() { iplFree(&img); }
};

// Runs one filter pass over nx * ny points stored row by row. dx and dy are half widths, so the
// neighbourhood is 2 * dx + 1 by 2 * dy + 1 points. An empty kernel is passed on as null, which
// suits the modes that compute a statistic.
std::vector<float> filter(const std::vector<float> &data, int nx, int ny, int dx, int dy, int mode,
                          const std::vector<float> &kernel = {}, bool thresh = false, float t = 0.0f) {
    Image im;
    EXPECT_EQ(iplInit(&im.img, nx, ny, 0, dx, dy, thresh, mode), 0);
    // iplInit takes only the switch for thresholding, so the level itself is set in the record
    // before the filter runs.
    im.img.threshold = t;
    iplPutImage(&im.img, data.data());
    EXPECT_EQ(iplFilter(&im.img, kernel.empty() ? nullptr : kernel.data()), 0);
    std::vector<float> out(data.size());
    iplGetImage(&im.img, out.data());
    return out;
}

TEST(IplConvolution, OnesKernelSumsTheReflectedNeighbourhood) {
    const std::vector<float> m = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto out = filter(m, 3, 3, 1, 1, IPL_CONV, std::vector<float>(9, 1.0f));
    EXPECT_FLOAT_EQ(out[4], 45.0f);
    // Corner (0, 0): rows 1, 0, 1 and columns 1, 0, 1.
    const float corner = (5 + 4 + 5) + (2 + 1 + 2) + (5 + 4 + 5);
    EXPECT_FLOAT_EQ(out[0], corner);
    // Corner (2, 2): row 3 wraps to row 0 and column 3 to column 0.
    const float last = (5 + 6 + 4) + (8 + 9 + 7) + (2 + 3 + 1);
    // The wrapped rows 1, 2, 0 and columns 1, 2, 0 reach each of the nine points once, so this sum
    // is 45 like the centre's. The reflected corner gives 14 + 5 + 14 = 33 instead.
    EXPECT_FLOAT_EQ(out[8], last);
}

TEST(IplConvolution, KernelIsNotFlippedAndEdgesReflectLeftWrapRight) {
    const std::vector<float> row = {10, 20, 30, 40};
    // The first weight picks the left neighbour. Point 0 has none, so index -1 reflects to index 1
    // and gives 20. A flipped kernel would swap this result with the next one.
    EXPECT_EQ(filter(row, 4, 1, 1, 0, IPL_CONV, {1, 0, 0}), (std::vector<float>{20, 10, 20, 30}));
    EXPECT_EQ(filter(row, 4, 1, 1, 0, IPL_CONV, {0, 0, 1}), (std::vector<float>{20, 30, 40, 10}));
    // A 2D kernel weights the top-left neighbour first.
    const std::vector<float> m = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<float> topLeft(9, 0.0f);
    topLeft[0] = 1.0f;
    EXPECT_FLOAT_EQ(filter(m, 3, 3, 1, 1, IPL_CONV, topLeft)[4], 1.0f);
}

TEST(IplStatistics, EveryModeOnOneNeighbourhood) {
    // The middle point's neighbourhood along the row is {-5, 3, 4}.
    const std::vector<float> row = {-5, 3, 4};
    const float mean = 2.0f / 3.0f;
    // The deviation divides by n - 1 = 2, while IPL_RMS below divides the sum of squares, 25 + 9 +
    // 16 = 50, by all 3 points.
    const float dev = std::sqrt(((-5 - mean) * (-5 - mean) + (3 - mean) * (3 - mean) + (4 - mean) * (4 - mean)) / 2);
    const struct {
        int mode;
        float expected;
    } cases[] = {{IPL_MEDIAN, 3},
                 {IPL_MIN, -5},
                 {IPL_MAX, 4},
                 {IPL_MINABS, 3},
                 {IPL_MAXABS, 5},
                 {IPL_AMIN, 3},
                 {IPL_AMAX, -5},
                 {IPL_RANGE, 9},
                 {IPL_AVG, mean},
                 {IPL_STDDEV, dev},
                 {IPL_RMS, std::sqrt(50.0f / 3.0f)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Only the middle point sees the three values as they stand; the end points would see
        // reflected or wrapped ones. The value -5 separates the magnitude modes: IPL_MAXABS gives
        // 5, but IPL_AMAX keeps the sign and gives -5.
        EXPECT_NEAR(filter(row, 3, 1, 1, 0, c.mode)[1], c.expected, 1e-5);
    }
}

TEST(IplStatistics, ThresholdSelectsStrictlyLargerMagnitudes) {
    // Neighbourhood of the middle point: {0, 1, 2, 3, 4}; threshold 0 leaves
    // 1, 2, 3, 4, whose lower middle value is 2.
    const std::vector<float> row = {0, 1, 2, 3, 4};
    EXPECT_FLOAT_EQ(filter(row, 5, 1, 2, 0, IPL_MEDIAN, {}, true, 0.0f)[2], 2.0f);
    EXPECT_FLOAT_EQ(filter(row, 5, 1, 2, 0, IPL_MEDIAN)[2], 2.0f);
    // The value 4 is not larger than the threshold 4, so no point is selected and the result is 0.
    // With threshold 3 below, 4 alone remains and is its own minimum.
    EXPECT_FLOAT_EQ(filter(row, 5, 1, 2, 0, IPL_MAX, {}, true, 4.0f)[2], 0.0f);
    EXPECT_FLOAT_EQ(filter(row, 5, 1, 2, 0, IPL_MIN, {}, true, 3.0f)[2], 4.0f);
}

TEST(IplFilter, SecondPassFiltersTheFilteredImage) {
    Image im;
    ASSERT_EQ(iplInit(&im.img, 4, 1, 0, 1, 0, 0, IPL_CONV), 0);
    const float row[] = {10, 20, 30, 40}, right[] = {0, 0, 1};
    iplPutRow(&im.img, row, 1);
    iplFilter(&im.img, right);
    // Each pass shifts the row left by one with wrap-around: 10 20 30 40 becomes 20 30 40 10, then
    // 30 40 10 20. A second pass that still read the original row would give the first shift
    // again.
    iplFilter(&im.img, right);
    float out[4];
    iplGetRow(&im.img, out, 1);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{30, 40, 10, 20}));
}

TEST(IplInit, RefusesWidthsOutsideTheImageAndModesThatAreNotFilters) {
    const struct {
        // A half width must stay below the image size on its axis: dy = 1 is refused for one row,
        // and dx = 4 for four columns. The last three cases have valid widths and fail by mode
        // alone.
        int nx, ny, dx, dy, mode;
    } bad[] = {{4, 1, 1, 1, IPL_CONV}, {4, 4, 4, 1, IPL_CONV}, {4, 4, -1, 0, IPL_MEDIAN},
               {4, 4, 1, 1, IPL_SORT}, {4, 4, 1, 1, IPL_HIST}, {4, 4, 1, 1, 0}};
    for (const auto &b : bad) {
        Image im;
        vltest::StreamCapture err;
        EXPECT_EQ(iplInit(&im.img, b.nx, b.ny, 0, b.dx, b.dy, 0, b.mode), 1);
        EXPECT_NE(err.text().find("IPL Error"), std::string::npos);
    }
}

TEST(IplFilter, ModeThatIsNotAFilterLeavesTheImage) {
    Image im;
    ASSERT_EQ(iplInit(&im.img, 3, 1, 0, 1, 0, 0, IPL_MEDIAN), 0);
    const float row[] = {1, 2, 3};
    iplPutRow(&im.img, row, 1);
    // iplInit would refuse this mode, so it is changed afterwards to reach the check inside
    // iplFilter.
    im.img.filterMode = IPL_SORT;
    vltest::StreamCapture err;
    EXPECT_EQ(iplFilter(&im.img, nullptr), 1);
    float out[3];
    iplGetRow(&im.img, out, 1);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{1, 2, 3}));
}

TEST(IplImageRecords, TwoImagesFilterIndependently) {
    Image a, b;
    ASSERT_EQ(iplInit(&a.img, 3, 1, 0, 1, 0, 0, IPL_MAX), 0);
    ASSERT_EQ(iplInit(&b.img, 5, 1, 0, 1, 0, 0, IPL_MIN), 0);
    const float ra[] = {1, 5, 2}, rb[] = {9, 8, 7, 6, 5};
    iplPutRow(&a.img, ra, 1);
    iplPutRow(&b.img, rb, 1);
    // Both records are set up and loaded before either is filtered, so work space shared between
    // them would show in the results. In the second image, point 0 sees 8, 9, 8 and gives 8; the
    // last point sees 6, 5 and the wrapped 9 and gives 5.
    iplFilter(&a.img, nullptr);
    iplFilter(&b.img, nullptr);
    float oa[3], ob[5];
    iplGetRow(&a.img, oa, 1);
    iplGetRow(&b.img, ob, 1);
    EXPECT_EQ(std::vector<float>(oa, oa + 3), (std::vector<float>{5, 5, 5}));
    EXPECT_EQ(std::vector<float>(ob, ob + 5), (std::vector<float>{8, 7, 6, 5, 5}));
}

}  // namespace
}  // namespace vl
