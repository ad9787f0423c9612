// Values and pixels of the display's data box: spectral values to columns
// and rows by the header's calibration, written out here from the
// calibration's definition, and lengths in inches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/lumdraw.h"
#include "display/lumplot.h"
#include "vlfile.h"

namespace {

using namespace vl::lumsket;

TEST(LumsketPixels, ValuesMapToTheColumnsAndRowsOfTheBox) {
    // X: 8 points over 800 Hz at 100 MHz, origin 100 Hz; Y: 4 points over
    // 400 Hz at 50 MHz, origin -200 Hz. Hz of point i: origin + sw (n - i) / n.
    vltest::Shape shape;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    const float sw[2] = {800, 400}, obs[2] = {100, 50}, orig[2] = {100, -200};
    for (int d = 1; d <= 2; d++) {
        vltest::setAxisWord(hdr, vltest::AxisWord::SW, d, sw[d - 1]);
        vltest::setAxisWord(hdr, vltest::AxisWord::OBS, d, obs[d - 1]);
        vltest::setAxisWord(hdr, vltest::AxisWord::ORIG, d, orig[d - 1]);
        vltest::setAxisWord(hdr, vltest::AxisWord::FTFLAG, d, 1);
    }
    const int sizes[2] = {8, 4};
    auto ppm = [&](int d, double point) {
        return (orig[d - 1] + sw[d - 1] * (sizes[d - 1] - point) / sizes[d - 1]) / obs[d - 1];
    };

    DisplayVars vars;
    ViewState view;
    std::copy(hdr.begin(), hdr.end(), view.fdata.begin());
    view.dimCount = 2, view.size = 8, view.specnum = 4, view.dataExists = 1;
    view.izX1 = 2, view.izX3 = 7, view.izY1 = 1, view.izY3 = 4;
    DrawContext c;
    c.vars = &vars;
    c.view = &view;
    c.dataXMin = 10, c.dataXMax = 510, c.dataYMin = 20, c.dataYMax = 320;

    // Falling ppm from left to right and from bottom to top.
    const double x1 = ppm(1, 2), x3 = ppm(1, 7), y1 = ppm(2, 1), y3 = ppm(2, 4);
    for (double f : {0.0, 0.25, 0.5, 0.9, 1.0}) {
        const double vx = x1 + f * (x3 - x1), vy = y1 + f * (y3 - y1);
        EXPECT_EQ(spec2pixX(c, "ppm", static_cast<float>(vx)), static_cast<int>(10 + 0.5 + f * 500)) << f;
        EXPECT_NEAR(spec2pixY(c, "ppm", static_cast<float>(vy)), 320 - f * 300, 1.0) << f;
    }
    // Beyond the shown range: the edge of the box.
    EXPECT_EQ(spec2pixX(c, "ppm", static_cast<float>(x1 + 1)), 10);
    EXPECT_EQ(spec2pixX(c, "ppm", static_cast<float>(x3 - 1)), 510);
    // Points rise to the right.
    EXPECT_EQ(spec2pixX(c, "Pts", 4.5f), static_cast<int>(10 + 0.5 + 2.5 / 5 * 500));
    // Drawn transposed, Y runs across.
    vars.drawTransposed = 1;
    EXPECT_EQ(spec2pixX(c, "ppm", static_cast<float>(y1 + 0.5 * (y3 - y1))), static_cast<int>(10 + 0.5 + 250));
    // A range of zero width gives the first pixel, without dividing.
    vars.drawTransposed = 0;
    view.izX3 = 2;
    EXPECT_EQ(spec2pixX(c, "ppm", static_cast<float>(x1)), 10);
}

TEST(LumsketPixels, LengthsInInches) {
    struct Case {
        const char *text;
        float inches;
    };
    const Case cases[] = {{"2.54cm", 1.0f}, {"10", 10.0f}, {"5pix", 5.0f},
                          {"25.4mm", 1.0f}, {"3in", 3.0f}, {"2.54CM", 1.0f}};
    for (const auto &c : cases) {
        float inches = -1;
        EXPECT_EQ(getInchVal(c.text, &inches), 0);
        EXPECT_NEAR(inches, c.inches, 1e-5) << c.text;
    }
}

}  // namespace

namespace {

// Rows of a sine of amplitude quiet for the rows in [from, to], loud for the
// others.
std::vector<float> noisyRows(int n, int rows, int from, int to, float quiet, float loud) {
    std::vector<float> m(static_cast<size_t>(n) * rows);
    for (int r = 0; r < rows; r++)
        for (int i = 0; i < n; i++)
            m[static_cast<size_t>(r) * n + i] =
                (r >= from && r <= to ? quiet : loud) * static_cast<float>(std::sin(0.7 * i + r));
    return m;
}

TEST(LumsketPixels, NoiseComesFromTheMiddleRowsOfALargePlane) {
    float noise = -1;
    // 200 rows: only rows 16 to 100 are looked at.
    std::vector<float> m = noisyRows(256, 200, 16, 100, 1, 1000);
    ASSERT_EQ(findNoise(m.data(), 256, 200, 1, &noise, 0), 0);
    EXPECT_GT(noise, 0.1f);
    EXPECT_LT(noise, 2.0f);
    // 50 rows: all of them, the quiet majority decides.
    m = noisyRows(256, 50, 0, 29, 1, 1000);
    ASSERT_EQ(findNoise(m.data(), 256, 50, 1, &noise, 0), 0);
    EXPECT_LT(noise, 2.0f);
    m = noisyRows(256, 50, 0, 19, 1, 1000);
    ASSERT_EQ(findNoise(m.data(), 256, 50, 1, &noise, 0), 0);
    EXPECT_GT(noise, 100.0f);
    // Nothing but zeros: no noise.
    m.assign(m.size(), 0.0f);
    ASSERT_EQ(findNoise(m.data(), 256, 50, 1, &noise, 0), 0);
    EXPECT_EQ(noise, 0.0f);
}

}  // namespace

namespace {

TEST(LumsketPixels, PlotBoxAndItsFields) {
    // Letter paper: landscape 0.25 to 9.5 by 1 to 8.25 inches, portrait 0.25
    // to 7.0 by 1 to 10.75.
    PlotState p;
    setPageSize(p);
    setPlotSize(p);
    EXPECT_EQ((std::vector<float>{p.boxes.plotXMin, p.boxes.plotXMax, p.boxes.plotYMin, p.boxes.plotYMax}),
              (std::vector<float>{0.25f, 9.5f, 1.0f, 8.25f}));
    p.plotOrient = 0;
    setPlotSize(p);
    EXPECT_EQ((std::vector<float>{p.boxes.plotXMin, p.boxes.plotXMax, p.boxes.plotYMin, p.boxes.plotYMax}),
              (std::vector<float>{0.25f, 7.0f, 1.0f, 10.75f}));

    PlotFields fields;
    setPlotVals(p, fields);
    EXPECT_EQ(fields.xMin + " " + fields.xMax + " " + fields.yMin + " " + fields.yMax, "0.25 7.00 1.00 10.75");
    EXPECT_EQ(fields.file, "lumsket.ps");
    // Lengths in other units come back in inches; "Default" keeps the paper.
    fields = {"default", "27.94cm", "2.54cm", "25.4mm", "5", "6in", "out.ps", "Courier", "lpr"};
    getPlotVals(p, fields);
    EXPECT_FLOAT_EQ(p.pageWidth, 8.5f);
    EXPECT_NEAR(p.pageHeight, 11.0f, 1e-5);
    EXPECT_NEAR(p.boxes.plotXMin, 1.0f, 1e-5);
    EXPECT_NEAR(p.boxes.plotYMin, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(p.boxes.plotXMax, 5.0f);
    EXPECT_FLOAT_EQ(p.boxes.plotYMax, 6.0f);
    EXPECT_EQ(p.plotName + " " + p.plotFont + " " + p.plotCmnd, "out.ps Courier lpr");
}

}  // namespace

namespace {

// The page axes: the titles of both axes are written in the large font
// (Font2), the tick numbers in the small one (Font1).
TEST(LumsketPixels, PageAxisTitlesUseTheLargeFont) {
    vltest::Shape shape;
    shape.x = 8;
    shape.y = 4;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    DisplayVars vars;
    ViewState view;
    std::copy(hdr.begin(), hdr.end(), view.fdata.begin());
    view.dimCount = 2, view.size = 8, view.specnum = 4, view.dataExists = 1;
    view.izX1 = 1, view.izX3 = 8, view.izY1 = 1, view.izY3 = 4;
    DrawContext c;
    c.vars = &vars;
    c.view = &view;
    PlotState p;
    setPageSize(p);
    setPlotSize(p);

    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    ASSERT_EQ(plot2DAxis(c, f, p.boxes), 0);
    fclose(f);
    const std::string out(text, size);
    free(text);

    std::string big;
    std::vector<std::string> small;
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = out.substr(at, end - at);
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        if (line.rfind("Font2 setfont (", 0) == 0) big += line.substr(open + 1, close - open - 1);
        if (line.rfind("Font1 setfont (", 0) == 0) small.push_back(line.substr(open + 1, close - open - 1));
    }
    // Time-domain axes: titled by label and "Pts" (the vertical title a
    // letter at a time), numbered by point.
    EXPECT_EQ(big, "X PtsY Pts") << out;
    ASSERT_FALSE(small.empty()) << out;
    for (const std::string &number : small)
        EXPECT_EQ(number.find_first_not_of("0123456789.-+"), std::string::npos) << number;
}

}  // namespace
