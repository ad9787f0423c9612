// Axes drawn through recording callbacks, with tic steps, label formats and
// positions worked out by hand; the manual axis text; the paper table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/drawaxis.h"
#include "graphics/paper.h"

namespace vl {
namespace {

struct Line {
    int kind;
    float x1, y1, x2, y2;
};
struct Text {
    std::string text;
    int big;
    float x, y;
};
std::vector<Line> lineCalls;
std::vector<Text> textCalls;

int recordLine(int kind, float x1, float y1, float x2, float y2) {
    lineCalls.push_back({kind, x1, y1, x2, y2});
    return 0;
}
int recordText(const char *text, int big, float x, float y) {
    textCalls.push_back({text, big, x, y});
    return 0;
}
// Every character is 20/3 wide, so a six-character sample measures 40; lines are 10 high.
int measure(const char *text, float *w, float *h, int) {
    *w = static_cast<float>(strlen(text)) * 20.0f / 3.0f;
    *h = 10;
    return 0;
}

std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const Text &t : textCalls)
        if (!t.big) out.push_back(t.text);
    return out;
}

void bottomAxis(float length, float start, float end, ManualAxis *manual, int grid = 0, const char *title = "") {
    lineCalls.clear(), textCalls.clear();
    drawAxis("bottom", title, recordLine, recordText, recordText, measure, 0, 300, length, 250, 0, 250, length, 0, 0, 1,
             1, start, end, 1, grid, manual);
}

TEST(Axis, NiceStepsFormatsAndMinorTics) {
    // 0..10 over 500: twelve labels fit, step 0.833 becomes 1 with "%.0f".
    bottomAxis(500, 0, 10, nullptr, 0, "ppm");
    EXPECT_EQ(labels(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    int major = 0, minor = 0, fifth = 0;
    for (const Line &l : lineCalls) {
        ASSERT_EQ(l.kind, 0);
        const float length = l.y2 - l.y1;
        if (length == 5) major++;                    // h / 2 below the axis line
        if (length == 2.5f) minor++;                 // h / 4
        if (std::fabs(length - 4) < 1e-4f) fifth++;  // h / 2.5
    }
    EXPECT_EQ(major, 11);
    EXPECT_EQ(minor, 80);
    EXPECT_EQ(fifth, 10);
    // The label "5" is centred on its tic at 250, two lines below the axis.
    const Text &five = textCalls[5];
    EXPECT_FLOAT_EQ(five.x, 250 - 10.0f / 3.0f);
    EXPECT_FLOAT_EQ(five.y, 270);
    // The title in the big font, centred, a line and a quarter below the labels.
    const Text &title = textCalls.back();
    EXPECT_EQ(title.text, "ppm");
    EXPECT_EQ(title.big, 1);
    EXPECT_FLOAT_EQ(title.x, 240);
    EXPECT_FLOAT_EQ(title.y, 282.5f);

    struct Case {
        float length, start, end;
        std::vector<std::string> first;
    };
    const Case cases[] = {
        {200, 0, 0.003f, {"0.000", "0.001", "0.002", "0.003"}},   // p = -3
        {333, 0, 100000, {"0", "20000", "40000"}},                // p = 4
        {333, 0, 1e6f, {"0.000e+00", "2.000e+05", "4.000e+05"}},  // p = 5
        {500, 10, 0, {"10", "9", "8"}},                           // a falling axis
    };
    for (const Case &c : cases) {
        bottomAxis(c.length, c.start, c.end, nullptr);
        const auto got = labels();
        ASSERT_GE(got.size(), c.first.size()) << c.end;
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + c.first.size()), c.first) << c.end;
    }
}

TEST(Axis, ManualRecordOverridesRangeStepFormatAndTitle) {
    ManualAxis manual;
    drawAxisNull(&manual);
    drawAxisParse("orig=0,end=10,step=-2,fmt=%.1f,lab=Shift,tic=0", &manual);
    bottomAxis(500, 100, 200, &manual);
    EXPECT_FLOAT_EQ(manual.step, 2);  // turned to run with the range
    EXPECT_EQ(labels(), (std::vector<std::string>{"0.0", "2.0", "4.0", "6.0", "8.0", "10.0"}));
    EXPECT_EQ(textCalls.back().text, "Shift");
    for (const Line &l : lineCalls) EXPECT_FLOAT_EQ(l.y2 - l.y1, 5);  // no minor tics

    drawAxisNull(&manual);
    drawAxisParse("orig=10,end=0,step=-2", &manual);
    bottomAxis(500, 0, 10, &manual);
    EXPECT_FLOAT_EQ(manual.step, -2);

    // A format of None leaves the grid lines alone.
    drawAxisNull(&manual);
    drawAxisParse("fmt=None", &manual);
    bottomAxis(500, 0, 10, &manual, 1, "title");
    EXPECT_TRUE(textCalls.empty());
    ASSERT_EQ(lineCalls.size(), 11u);
    for (const Line &l : lineCalls) {
        EXPECT_EQ(l.kind, 1);
        EXPECT_FLOAT_EQ(l.y1, 0);  // across the frame box, top to bottom
        EXPECT_FLOAT_EQ(l.y2, 250);
    }
}

TEST(Axis, ALabelFormatMustFormatOneNumber) {
    // A specification text cannot hand the label printing other conversions.
    for (const char *spec : {"fmt=%s", "fmt=%n%f", "fmt=%f%f", "fmt=abc"}) {
        ManualAxis manual;
        drawAxisNull(&manual);
        drawAxisParse(spec, &manual);
        bottomAxis(500, 0, 10, &manual);
        EXPECT_EQ(labels().front(), "0") << spec;
    }
    ManualAxis manual;
    drawAxisNull(&manual);
    drawAxisParse("fmt=%+6.2e ppm", &manual);
    bottomAxis(500, 0, 10, &manual);
    EXPECT_EQ(labels().front(), "+0.00e+00 ppm");
}

// A label format's width and precision are held to a label of 63
// characters, and held further where the exponent leaves the digits no
// room: each label keeps its whole value (a width of a billion once gave
// blank labels after a second of padding each, a precision cut off the
// exponent).
TEST(Axis, ALabelFormatIsHeldToALabel) {
    const std::string zeros(64, '0');
    const struct Case {
        const char *spec;
        std::string first, last;
    } cases[] = {
        {"orig=0,end=10,step=2,fmt=%999999999f", std::string(55, ' ') + "0.000000", std::string(54, ' ') + "10.000000"},
        {"orig=0,end=10,step=2,fmt=%.999999999e", "0." + zeros.substr(0, 57) + "e+00",
         "1." + zeros.substr(0, 57) + "e+01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spec);
        ManualAxis manual;
        drawAxisNull(&manual);
        drawAxisParse(c.spec, &manual);
        bottomAxis(500, 0, 10, &manual);
        const auto got = labels();
        ASSERT_EQ(got.size(), 6u);
        EXPECT_EQ(got.front(), c.first);
        EXPECT_EQ(got.back(), c.last);
    }
}

TEST(Axis, SpecificationKeysAndFlags) {
    ManualAxis manual;
    drawAxisNull(&manual);
    EXPECT_EQ(manual.units, -1);
    drawAxisParse("labhoriz=yes,bold=1,lab=None,units=ppm,tic=3", &manual);
    EXPECT_EQ(manual.horizLabelFlag, 1);
    EXPECT_EQ(manual.boldFlag, 1);
    EXPECT_EQ(manual.labelSet, 1);
    EXPECT_STREQ(manual.label, "");
    EXPECT_EQ(manual.unitsSet, 1);
    EXPECT_GE(manual.units, 0);
    EXPECT_EQ(manual.ticCount, 3);
    EXPECT_EQ(manual.originSet, 0);
    drawAxisParse("labhoriz=no,lab=a very long axis title that does not fit at all", &manual);
    EXPECT_EQ(manual.horizLabelFlag, 0);
    EXPECT_EQ(strlen(manual.label), sizeof manual.label - 1);
}

TEST(Axis, LeftAxisAndSingleTic) {
    lineCalls.clear(), textCalls.clear();
    // A left axis whose world values run up the screen from 400 to 0.
    drawAxis("left", "", recordLine, recordText, recordText, measure, 0, 400, 100, 0, 100, 400, 500, 0, 0, 1, 1, 0, 4,
             1, 0, nullptr);
    ASSERT_FALSE(textCalls.empty());
    const Text &zero = textCalls.front();
    EXPECT_EQ(zero.text, "0.0");   // 13 labels fit: step 0.5
    EXPECT_FLOAT_EQ(zero.y, 405);  // baseline half a line below the tic
    EXPECT_LT(zero.x, 100);

    lineCalls.clear(), textCalls.clear();
    drawTic("bottom", "", recordLine, recordText, recordText, measure, 0, 300, 500, 250, 0, 250, 500, 0, 1, 1, 0, 10,
            2.5f, 1, 0, nullptr);
    ASSERT_EQ(textCalls.size(), 1u);
    EXPECT_EQ(textCalls[0].text, "2.500");
    EXPECT_FLOAT_EQ(textCalls[0].x, 105);  // centred by the sample " +2.5 ", 40 wide
    ASSERT_EQ(lineCalls.size(), 1u);
    EXPECT_FLOAT_EQ(lineCalls[0].x1, 125);
}

// A page or screen that measures every text as nothing.
int measureNothing(const char *, float *w, float *h, int) {
    *w = *h = 0;
    return 0;
}

// Ends that are no numbers, or whose step no float or tic count holds, give
// an axis without tics (and nothing that is no number reaches a callback);
// a text measured as nothing, or a tic count no screen shows, leave a
// finite drawing. Each ended in undefined conversions to int before.
TEST(Axis, EndsOrStepsThatAreNoNumbersDrawNoTics) {
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        float start, end;
        const char *spec;
    } none[] = {
        {nan, 10, ""},
        {0, inf, ""},
        {-inf, inf, ""},
        {nan, nan, ""},
        {-3e38f, 3e38f, ""},  // the range is beyond a float
        {1e30f, 1e30f, ""},   // a step of 0.1 at 1e30: no tic count
        {0, 10, "orig=nan,end=nan"},
    };
    for (const auto &c : none) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end) + " " + c.spec);
        ManualAxis manual;
        drawAxisNull(&manual);
        drawAxisParse(c.spec, &manual);
        bottomAxis(500, c.start, c.end, c.spec[0] ? &manual : nullptr, 1, "ppm");
        EXPECT_TRUE(lineCalls.empty());
        EXPECT_TRUE(textCalls.empty());
        lineCalls.clear(), textCalls.clear();
        drawAxisTilt("right", "", recordLine, recordText, measure, 1, 0, 400, 100, 0, 0, 400, 500, 0, 1, c.start, c.end,
                     1, c.spec[0] ? &manual : nullptr);
        EXPECT_TRUE(lineCalls.empty());
        EXPECT_TRUE(textCalls.empty());
    }

    // A step that is no number falls back to half the range.
    ManualAxis manual;
    drawAxisNull(&manual);
    drawAxisParse("step=nan", &manual);
    bottomAxis(500, 0, 10, &manual);
    EXPECT_EQ(labels(), (std::vector<std::string>{"0", "5", "10"}));

    // Labels measured as nothing: each a number, at most two a pixel.
    lineCalls.clear(), textCalls.clear();
    drawAxis("bottom", "", recordLine, recordText, recordText, measureNothing, 0, 300, 500, 250, 0, 250, 500, 0, 0, 1,
             1, 0, 10, 1, 0, nullptr);
    EXPECT_FALSE(textCalls.empty());
    EXPECT_LE(textCalls.size(), 1002u);
    for (const Text &t : textCalls) EXPECT_TRUE(std::isfinite(std::stof(t.text))) << t.text;

    // Minor tics beyond any screen's pixels are held to a count that ends.
    drawAxisNull(&manual);
    drawAxisParse("tic=2147483647", &manual);
    bottomAxis(500, 0, 10, &manual);
    EXPECT_EQ(labels().size(), 11u);
    EXPECT_LT(lineCalls.size(), 20000u);
}

TEST(Paper, LookupsAndListing) {
    const PaperType *a4 = getPaperByName("a4");
    ASSERT_NE(a4, nullptr);
    EXPECT_STREQ(a4->name, "A4");
    EXPECT_NEAR(a4->widthIn, 21.0 / 2.54, 1e-4);
    EXPECT_STREQ(getPaperByCode(-666)->name, "U");
    EXPECT_EQ(getPaperByLoc(13), nullptr);
    EXPECT_STREQ(getPaperByLoc(12)->name, "U");
    EXPECT_EQ(getPaperByName("Z9"), nullptr);
    testing::internal::CaptureStderr();
    showPaperInfo();
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("Paper Types:\n"), std::string::npos);
    EXPECT_NE(text.find(" Size A4  21.00 x  29.70 cm\n"), std::string::npos);
    EXPECT_NE(text.find(" Size  A   8.50 x  11.00 inches\n"), std::string::npos);
}

}  // namespace
}  // namespace vl
