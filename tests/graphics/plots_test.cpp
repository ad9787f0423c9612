// Pixmap generation, dot, scatter and stacked plots through recording
// callbacks, and the noise estimate of a matrix of known noise.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "graphics/pixmapgen.h"
#include "graphics/stackplot.h"

namespace vl {
namespace {

// The mapping callback receives just the value, so its count lives in a global, which a test must
// zero before the call it measures.
int mapCalls = 0;
unsigned long valueAsPixel(float v) {
    mapCalls++;
    return static_cast<unsigned long>(v);
}
// A nonzero return asks the plotting code to stop.
int abortAtOnce() { return 1; }

struct Point {
    int colour;
    float x, y;
    // The ordering lets points go into a std::set. Comparing floats exactly works because the
    // coordinates expected here are whole numbers.
    bool operator<(const Point &o) const { return std::tie(colour, x, y) < std::tie(o.colour, o.x, o.y); }
    bool operator==(const Point &o) const { return colour == o.colour && x == o.x && y == o.y; }
};
// The recorders append, so each test clears its list before the call whose output it checks.
std::vector<Point> points;
int recordPoint(int colour, float x, float y) {
    points.push_back({colour, x, y});
    return 0;
}
struct Line {
    int colour;
    float x1, y1, x2, y2;
};
std::vector<Line> lines;
int recordLine(int colour, float x1, float y1, float x2, float y2) {
    lines.push_back({colour, x1, y1, x2, y2});
    return 0;
}

TEST(PixMap, EnlargesWithOneMappingPerSourceValueFirstRowAtTheBottom) {
    float row0[] = {1, 2}, row1[] = {3, 4};
    float *rows[] = {row0, row1};
    unsigned char pixels[16];
    mapCalls = 0;
    // Each source value covers a 2 by 2 block, and row1 comes out first because row 0 belongs at
    // the bottom. Sixteen pixels cost four mapping calls, one for each source value.
    ASSERT_EQ(pixMapGen(rows, 2, 2, 0, pixels, 4, 4, 1, valueAsPixel, nullptr), 4);
    EXPECT_EQ(std::vector<int>(pixels, pixels + 16),
              (std::vector<int>{3, 3, 4, 4, 3, 3, 4, 4, 1, 1, 2, 2, 1, 1, 2, 2}));
    EXPECT_EQ(mapCalls, 4);

    // Transposed: the source's row index runs across the image.
    unsigned int wide[16];
    // The top line now holds column 1 of both rows: 2 from row0 and 4 from row1, each doubled.
    ASSERT_EQ(pixMapGen(rows, 2, 2, 1, wide, 4, 4, 4, valueAsPixel, nullptr), 4);
    EXPECT_EQ(std::vector<int>(wide, wide + 4), (std::vector<int>{2, 2, 4, 4}));
}

TEST(PixMap, RefusesTinySizesAndStopsWhenAsked) {
    float row0[] = {1, 2}, row1[] = {3, 4};
    float *rows[] = {row0, row1};
    unsigned char pixels[16];
    // The message goes to standard output without a newline, and capturing it keeps it out of the
    // test log.
    testing::internal::CaptureStdout();
    EXPECT_EQ(pixMapGen(rows, 2, 2, 0, pixels, 1, 4, 1, valueAsPixel, nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PixMapGen Error: sizes too small.");
    // A requested stop returns 0, which callers can tell from the -1 for a bad size.
    EXPECT_EQ(pixMapGen(rows, 2, 2, 0, pixels, 4, 4, 1, valueAsPixel, abortAtOnce), 0);
}

TEST(DotPlot, DotsShowWithProbabilityOneMinusThresholdOverValue) {
    const int n = 100;
    std::vector<float> data(n * n);
    std::vector<float *> rows(n);
    for (int r = 0; r < n; r++) {
        rows[r] = &data[r * n];
        for (int c = 0; c < n; c++) data[r * n + c] = c < n / 2 ? 4.0f : -1.0f;  // left 4, right at the threshold
    }
    points.clear();
    dotPlot(rows.data(), n, n, 0, 2 * n, 1, 1.0f, 0, 2 * n, 1, 3, 5, recordPoint);
    // A copy is needed, since points is cleared and refilled for the second run. The two runs must
    // match dot for dot, so the random choice has to start from the same state on each call.
    const std::vector<Point> first = points;
    int left = 0;
    for (const Point &p : first) {
        EXPECT_EQ(p.colour, 3);  // the negative half never exceeds the threshold
        EXPECT_LT(p.x, n + 1);
        left++;
    }
    // About (1 - 1/4) of the left half's pixels: 199 rows of columns 1 to 100.
    const double pixels = 199.0 * 100.0;
    // With 19900 pixels the share of dots has a standard deviation of about 0.003, so 0.03 leaves
    // a wide margin.
    EXPECT_NEAR(left / pixels, 0.75, 0.03);
    points.clear();
    dotPlot(rows.data(), n, n, 0, 2 * n, 1, 1.0f, 0, 2 * n, 1, 3, 5, recordPoint);
    EXPECT_EQ(points, first);
}

TEST(Scatter, PointsScaleIntoTheBoxAndPairsCombine) {
    const float x[] = {2, 2, 2}, y[] = {0, 5, 10}, c[] = {1, 2, 3};
    // The limits come from the data. Equal x values span no range and land on the left edge, 10.
    // Screen y grows downwards, so y = 5 of 0..10 falls at 220 - 100 = 120.
    points.clear();
    scatPlot64(
        x, y, c, 3, 10, 110, 20, 220, [](float v) { return static_cast<int>(v) * 10; }, recordPoint);
    EXPECT_EQ(points, (std::vector<Point>{{10, 10, 220}, {20, 10, 120}, {30, 10, 20}}));

    float x1[] = {0, 10}, y1[] = {0, 10}, x2[] = {10}, y2[] = {10};
    float *vectors[] = {x1, y1, x2, y2};
    const int64_t counts[] = {2, 2, 1, 1};
    // Each pair contributes one bit to a point's code, and the colour is entry code - 1. Two pairs
    // can give codes 1 to 3.
    const int colours[] = {7, 8, 9, 6};
    points.clear();
    ASSERT_EQ(scatPlotN64(vectors, counts, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 2, colours, 4, 1, recordPoint), 0);
    // A set makes the comparison independent of drawing order.
    std::set<Point> got(points.begin(), points.end());
    // (0, 0) hit by pair 1 only: entry 0; (10, 10) by both: code 3, entry 2.
    EXPECT_EQ(got, (std::set<Point>{{7, 0, 10}, {9, 10, 0}}));
    // Refused with 1: more pairs than the four vectors can supply, and then an axis whose two
    // limits are equal.
    EXPECT_EQ(scatPlotN64(vectors, counts, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 5, colours, 4, 1, recordPoint), 1);
    EXPECT_EQ(scatPlotN64(vectors, counts, 0, 0, 0, 0, 0, 0, 10, 0, 10, 10, 2, colours, 4, 1, recordPoint), 1);
}

TEST(StackPlot, TracesBehindTheDrawnOnesAreHidden) {
    // Three flat traces on one base line: 10, 0 and then 5, which lies
    // between the two drawn before it.
    std::vector<float> data = {10, 10, 10, 10, 10, 0, 0, 0, 0, 0, 5, 5, 5, 5, 5};
    float *rows[] = {&data[0], &data[5], &data[10]};
    lines.clear();
    ASSERT_EQ(stackPlot(rows, 1, 5, 3, 0, 100, 0, 20, 1, 0, 100, 100, 0, 100, 0, 0, 200, recordLine, 4), 0);
    // Five points make four segments per trace, so eight lines mean that the third trace was
    // hidden completely.
    ASSERT_EQ(lines.size(), 8u);
    for (size_t i = 0; i < 4; i++) EXPECT_FLOAT_EQ(lines[i].y1, 0);  // 100 - 10 * (200 / 20)
    for (size_t i = 4; i < 8; i++) EXPECT_FLOAT_EQ(lines[i].y1, 100);
    EXPECT_FLOAT_EQ(lines[0].x1, 0);
    EXPECT_FLOAT_EQ(lines[3].x2, 100);
    lines.clear();
    // One point per trace, or no traces, is a success that draws nothing.
    EXPECT_EQ(stackPlot(rows, 1, 1, 3, 0, 100, 0, 20, 1, 0, 100, 100, 0, 100, 0, 0, 200, recordLine, 4), 0);
    EXPECT_EQ(stackPlot(rows, 1, 5, 0, 0, 100, 0, 20, 1, 0, 100, 100, 0, 100, 0, 0, 200, recordLine, 4), 0);
    EXPECT_TRUE(lines.empty());
}

TEST(Noise, EstimateOfGaussianNoiseUsesTheDocumentedRows) {
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0, 2);
    for (int rowCount : {64, 200}) {
        const int n = 512;
        std::vector<float> data(static_cast<size_t>(n) * rowCount);
        for (float &v : data) v = normal(random);
        // Rows the estimate does not read carry huge values.
        const int firstUnused = rowCount == 64 ? 63 : 100;
        for (int r = firstUnused; r < rowCount; r++)
            for (int c = 0; c < n; c++) data[static_cast<size_t>(r) * n + c] = 1e6f * (c % 2 ? 1 : -1);
        if (rowCount == 200)
            for (int r = 0; r < 16; r++)
                for (int c = 0; c < n; c++) data[static_cast<size_t>(r) * n + c] = 1e6f * (c % 2 ? 1 : -1);
        float noise = 0;
        ASSERT_EQ(findNoise(data.data(), n, rowCount, 1, &noise, 0), 0);
        EXPECT_NEAR(noise, 2.0f, 0.3f) << rowCount;
    }
}

}  // namespace
}  // namespace vl
