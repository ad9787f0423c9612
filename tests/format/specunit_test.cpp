// Spectral units on the worked examples, checked against the axis
// calibration computed by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/specunit.h"

using namespace vl;

namespace {

// A 1D axis of n points: width sw Hz, observe obs MHz, carrier car ppm.
std::vector<float> axis1D(int n, float sw, float obs, float car) {
    std::vector<float> h(FDATASIZE);
    initFDATA(h.data());
    h[FDDIMCOUNT] = 1;
    h[FDSIZE] = static_cast<float>(n);
    h[FDQUADFLAG] = 1;
    h[FDF2QUADFLAG] = 1;
    setParm(h.data(), NDSW, 1, sw);
    setParm(h.data(), NDOBS, 1, obs);
    setParm(h.data(), NDCAR, 1, car);
    updateOrig(h.data(), 1);
    return h;
}

}  // namespace

TEST(SpecUnits, CarrierAtTheCentreOfA1024PointAxis) {
    std::vector<float> h = axis1D(1024, 6000, 600, 4.7f);
    EXPECT_EQ(getParm(h.data(), NDCENTER, 1), 513);
    EXPECT_NEAR(getParm(h.data(), NDORIG, 1), 2820.0 - 511.0 * 6000.0 / 1024.0, 1e-3);
    EXPECT_NEAR(rPnt2spec(h.data(), 1, "ppm", 513), 4.7, 1e-5);
    EXPECT_NEAR(spec2rPnt(h.data(), 1, "4.7ppm"), 513, 1e-3);
    // The first point lies one width per point above the last: (n - 1) * sw / n Hz.
    EXPECT_NEAR(rPnt2spec(h.data(), 1, "Hz", 1) - rPnt2spec(h.data(), 1, "Hz", 1024), 1023 * 6000.0 / 1024, 1e-2);
    EXPECT_NEAR(spec2rPnt(h.data(), 1, "2820Hz"), 513, 1e-3);
    EXPECT_NEAR(specWidth2rPnt(h.data(), 1, "100Hz"), 1024 * 100 / 6000.0, 1e-4);
    EXPECT_NEAR(rPnt2specWidth(h.data(), 1, "ppm", 1024), 10.0, 1e-5);

    // Beyond the window: folded back in mode 0, held at the edge in mode 1.
    const float inside = spec2rPnt2(h.data(), 1, "4.7ppm", 0);
    EXPECT_NEAR(spec2rPnt2(h.data(), 1, "14.7ppm", 0), inside, 1e-2);  // exactly one width away
    EXPECT_EQ(spec2rPnt2(h.data(), 1, "14.7ppm", 1), 1);
    EXPECT_EQ(spec2rPnt2(h.data(), 1, "-14.7ppm", 1), 1024);
}

TEST(SpecUnits, FarPositionsFoldIntoTheAxis) {
    std::vector<float> h = axis1D(64, 5000, 600, 4.7f);
    // A whole number of widths away folds back onto the same point.
    EXPECT_EQ(spec2rPnt2(h.data(), 1, "64000036", 0), 36);
    EXPECT_EQ(spec2rPnt2(h.data(), 1, "-63999964", 0), 36);
    // Beyond a double's precision, or no number at all: still a point of it.
    for (const char *far : {"1e30", "1e20ppm", "-1e25Hz", "inf", "-inf", "nan"}) {
        const float p = spec2rPnt2(h.data(), 1, far, 0);
        EXPECT_TRUE(p >= 1 && p <= 64) << far << " -> " << p;
        const int i = spec2iPnt(h.data(), 1, far);
        EXPECT_TRUE(i >= 1 && i <= 64) << far << " -> " << i;
    }
    EXPECT_EQ(spec2rPnt2(h.data(), 1, "inf", 1), 64);
    EXPECT_EQ(spec2rPnt2(h.data(), 1, "nan", 1), 1);
}

TEST(SpecUnits, EndsWrittenWithThreeDecimalsReadBackAsTheEnds) {
    // The display's limit fields write the ends of an axis as "%.3f" in Hz
    // or ppm; read back, point 1 lands a little before the first point and
    // must not fold to the far end.
    std::vector<float> h = axis1D(2048, 6009.615f, 599.790763f, 4.0227f);
    for (const char *unit : {"Hz", "ppm"})
        for (int point : {1, 2, 1024, 2047, 2048}) {
            char text[64];
            snprintf(text, sizeof text, "%.3f%s", rPnt2spec(h.data(), 1, unit, static_cast<float>(point)), unit);
            EXPECT_EQ(spec2iPnt(h.data(), 1, text), point) << text;
        }
    // Less than a point beyond either end is that end; a whole point or
    // more folds as any position beyond the axis does.
    const double hzPerPoint = 6009.615 / 2048;
    const struct {
        double beyond;  // points before point 1 (> 0) or after point 2048 (< 0)
        int point;
    } cases[] = {{0.1, 1},     {0.5, 1},     {0.9, 1},     {1.2, 2048}, {2.0, 2047},
                 {-0.1, 2048}, {-0.5, 2048}, {-0.9, 2048}, {-1.2, 1},   {-2.0, 2}};
    for (const auto &c : cases) {
        const double hz = c.beyond > 0 ? rPnt2spec(h.data(), 1, "Hz", 1) + c.beyond * hzPerPoint
                                       : rPnt2spec(h.data(), 1, "Hz", 2048) + c.beyond * hzPerPoint;
        char text[64];
        snprintf(text, sizeof text, "%.6fHz", hz);
        EXPECT_EQ(spec2iPnt(h.data(), 1, text), c.point) << c.beyond;
    }
}

TEST(SpecUnits, PointsPercentAndDigitalFilter) {
    std::vector<float> h = axis1D(1024, 6000, 600, 4.7f);
    const struct {
        const char *text;
        int mode;
        float point;
    } cases[] = {{"-1", 1, 1023}, {"0", 1, 1},     {"2000", 1, 1024},
                 {"1030", 0, 6},  {"-2000", 1, 1}, {"12.5 Pts", 2, 12.5f}};
    for (const auto &c : cases) EXPECT_EQ(spec2rPnt2(h.data(), 1, c.text, c.mode), c.point) << c.text;
    h[FDDMXVAL] = -67.5f;
    for (int mode : {0, 1, 2}) EXPECT_EQ(spec2rPnt2(h.data(), 1, "DF", mode), 67.5f);

    std::vector<float> p = axis1D(101, 6000, 600, 4.7f);
    EXPECT_FLOAT_EQ(spec2rPnt(p.data(), 1, "10%"), 11);
    EXPECT_FLOAT_EQ(rPnt2spec(p.data(), 1, "%", 11), 10);
    EXPECT_EQ(spec2iPnt(p.data(), 1, "10.5"), 11);
    badSpecUnits = 0;
    EXPECT_EQ(rPnt2spec(p.data(), 1, "furlong", 3), 0);
    EXPECT_EQ(badSpecUnits, 1);
}

// A text whose unit the axis does not know is flagged, by every reader,
// rather than read in some other unit: "ppmm" is not millimetres, "xyz" not
// points. The flag readers report it, store 0, answer "not given" and count
// the report, so that the command can fail.
TEST(SpecUnits, UnknownUnitsAreFlagged) {
    std::vector<float> h = axis1D(1024, 6000, 600, 4.7f);
    for (const char *text : {"5ppmm", "12.5xyz", "ppm", "3 p pm", "4.7ppm2"}) {
        badSpecUnits = 0;
        EXPECT_EQ(spec2rPnt2(h.data(), 1, text, 1), 0) << text;
        EXPECT_EQ(badSpecUnits, 1) << text;
        badSpecUnits = 0;
        EXPECT_EQ(specWidth2rPnt(h.data(), 1, text), 0) << text;
        EXPECT_EQ(badSpecUnits, 1) << text;
    }
    // Known names in any case, after blanks, and an empty text (0 points) are not.
    for (const char *text : {"4.7 PPM", "2820hz", "", "10%", "1e1pts"}) {
        spec2rPnt2(h.data(), 1, text, 2);
        EXPECT_EQ(badSpecUnits, 0) << text;
    }
    EXPECT_NEAR(spec2rPnt2(h.data(), 1, "4.7 PPM", 2), 513, 1e-3);

    const char *argv[] = {"cmd", "-x1", "4.7ppmm", "-w", "20Hzz", "-x2", "4.7ppm"};
    const int before = specUnitErrors;
    int point = 7, width = 7;
    float fpoint = 7, fwidth = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(specArgD(7, argv, "-x1", &point, h.data(), 1), 0);
    EXPECT_EQ(specFltArgD(7, argv, "-x1", &fpoint, h.data(), 1), 0);
    EXPECT_EQ(wideArgD(7, argv, "-w", &width, h.data(), 1), 0);
    EXPECT_EQ(wideFltArgD(7, argv, "-w", &fwidth, h.data(), 1), 0);
    std::string reports;
    for (int i = 0; i < 4; i++) reports += "SpecUnit Error: bad units.\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), reports);
    EXPECT_EQ(specUnitErrors - before, 4);
    EXPECT_EQ(point, 0);
    EXPECT_EQ(fpoint, 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(fwidth, 0);
    EXPECT_EQ(specArgD(7, argv, "-x2", &point, h.data(), 1), 1);
    EXPECT_EQ(point, 513);
    EXPECT_EQ(specUnitErrors - before, 4);
}

TEST(SpecUnits, InterleavedAxisCountsComplexPoints) {
    std::vector<float> h(FDATASIZE);
    initFDATA(h.data());
    h[FDDIMCOUNT] = 2;
    h[FDSIZE] = 64;
    h[FDSPECNUM] = 256;
    setParm(h.data(), NDSW, 2, 2560);
    setParm(h.data(), NDOBS, 2, 60);
    setParm(h.data(), NDCAR, 2, 118);
    updateOrig(h.data(), 2);
    ASSERT_EQ(isInterleaved(h.data(), 2), 1);
    // The carrier sits on the centre row, and the rows of one complex point agree.
    EXPECT_NEAR(rPnt2spec(h.data(), 2, "ppm", getParm(h.data(), NDCENTER, 2)), 118, 1e-4);
    const float hz10 = rPnt2spec(h.data(), 2, "Hz", 19);
    EXPECT_EQ(rPnt2spec(h.data(), 2, "Hz", 20), hz10);
    char text[64];
    std::snprintf(text, sizeof text, "%.4fHz", hz10);
    EXPECT_NEAR(spec2rPnt(h.data(), 2, text), 19, 1e-3);
    EXPECT_NEAR(rPnt2spec(h.data(), 2, "Hz", 17) - hz10, 2560.0 / 128, 1e-3);  // one complex point
}

TEST(SpecUnits, ExtractionMovesTheCarrierToTheNewCentre) {
    std::vector<float> h = axis1D(1024, 6000, 600, 4.7f);
    const float ppm257 = rPnt2spec(h.data(), 1, "ppm", 257);
    updateExtOrig(h.data(), 1, 1, 512, 1024);
    h[FDSIZE] = 512;
    EXPECT_EQ(getParm(h.data(), NDSW, 1), 3000);
    EXPECT_EQ(getParm(h.data(), NDCENTER, 1), 257);
    EXPECT_NEAR(getParm(h.data(), NDCAR, 1), ppm257, 1e-5);
    EXPECT_NEAR(rPnt2spec(h.data(), 1, "ppm", 257), ppm257, 1e-4);
}

TEST(SpecUnits, LabelsAndUnitNames) {
    float value = 0;
    char unit[64];
    str2SpecVal("500WL-nm", &value, unit);
    EXPECT_EQ(value, 500);
    EXPECT_STREQ(unit, "nm");
    str2SpecVal("4.7PPM", &value, unit);
    EXPECT_FLOAT_EQ(value, 4.7f);
    EXPECT_STREQ(unit, "PPM");
    EXPECT_EQ(hasSpecLabel("ppm"), 0);

    // A unit found at the end of the first 1023 characters of a longer text
    // is copied alone: the rest of the text must not run past the buffer.
    std::string longText = std::string(1020, '1') + "ppm" + std::string(4000, 'x');
    struct {
        char unit[1024];
        char guard[64];
    } out;
    std::memset(out.guard, 'G', sizeof out.guard);
    str2SpecVal(longText.c_str(), &value, out.unit);
    EXPECT_STREQ(out.unit, "ppm");
    EXPECT_EQ(std::string(out.guard, sizeof out.guard), std::string(sizeof out.guard, 'G'));
    EXPECT_EQ(hasUnitLabel("3c1", validGraphUnits), 1);
    EXPECT_EQ(getSpecUnits("PPM"), 3);
    EXPECT_EQ(getSpecUnits("Pts"), 1);
    EXPECT_EQ(getSpecUnits("sec"), 16);
    char label[16];
    getSpecLabel(12, label);
    EXPECT_STREQ(label, "Pts");
    getSpecLabel(17, label);
    EXPECT_STREQ(label, "user");
    char text[32] = "2.5";
    EXPECT_EQ(appendDefUnits(text, "c1"), 1);
    EXPECT_STREQ(text, "2.5c1");
    char cm[32] = "2.5cm";
    EXPECT_EQ(appendDefUnits(cm, "ppm"), 0);
    EXPECT_EQ(appendDefUnits(cm, ""), 0);

    std::vector<float> h = axis1D(1024, 6000, 600, 4.7f);
    const char *argv[] = {"prog", "-x1", "-1", "-w", "100Hz", "-p", "4.7ppm"};
    int x1 = 0, width = 0;
    float pos = 0;
    EXPECT_EQ(specArgD(7, argv, "-x1", &x1, h.data(), 1), 1);
    EXPECT_EQ(x1, 1023);
    EXPECT_EQ(wideArgD(7, argv, "-w", &width, h.data(), 1), 1);
    EXPECT_EQ(width, 17);
    EXPECT_EQ(specFltArgD(7, argv, "-p", &pos, h.data(), 1), 1);
    EXPECT_NEAR(pos, 513, 1e-3);
    EXPECT_EQ(specArgD(7, argv, "-none", &x1, h.data(), 1), 0);
    const char *last[] = {"prog", "-x1"};
    EXPECT_EQ(specArgD(2, last, "-x1", &x1, h.data(), 1), 0);
    EXPECT_EQ(x1, 1023);

    char a[] = "10", b[] = "4.7ppm", c[] = "-1";
    char *texts[] = {a, b, c};
    int *points = specList2Pnt(texts, 3, h.data(), 1);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points[0], 10);
    EXPECT_EQ(points[1], 513);
    EXPECT_EQ(points[2], 1023);
    unAlloc64("spec", points, 3 * sizeof(int));
}
