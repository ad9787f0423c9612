// Interactive phasing: the P0 and P1 that each slider movement gives, the
// phase at the pivot kept by the P1 sliders, and the slices of the axis
// turned as a complex rotation point by point says; the colour sliders'
// keys and labels.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

#include "display/lumdraw.h"
#include "display/phasing.h"
#include "display/procsess.h"
#include "display/slicedraw.h"

using namespace vl::lumsket;

namespace {

float phaseAt(float p0, float p1, int point, int n) { return p0 + p1 * static_cast<float>(point - 1) / n; }

TEST(PhaseSliders, EachSliderAndThePivot) {
    const PhaseSliders s{30, 5, 90, 4};
    struct Case {
        const char *key;
        int value, pivot, n;
        float p0, p1;  // the fields before
        float wantP0, wantP1;
    };
    const int n = 1024;
    const Case cases[] = {
        {"P0 Coarse", -45, 1, n, 12.0f, 7.0f, -44.5f, 7.0f},  // coarse plus the fine slider's tenths
        {"P0 Fine", -7, 1, n, 12.0f, 7.0f, 29.3f, 7.0f},
        // Pivot at the first point: P0 stays.
        {"P1 Coarse", 180, 1, n, 12.0f, 7.0f, 12.0f, 180.4f},
        // Pivot at the last point: P0 moves by about -dP1 (N-1)/N.
        {"P1 Coarse", 180, n, n, 12.0f, 7.0f, 12.0f - (180.4f - 7.0f) * (n - 1) / n, 180.4f},
        {"P1 Fine", -30, 300, n, 12.0f, 7.0f, 12.0f - (87.0f - 7.0f) * 299 / n, 87.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " pivot " + std::to_string(c.pivot));
        const auto got = phaseFromSlider(c.key, c.value, s, c.p0, c.p1, c.pivot, c.n);
        ASSERT_TRUE(got);
        EXPECT_NEAR(got->first, c.wantP0, 1e-3);
        EXPECT_NEAR(got->second, c.wantP1, 1e-4);
        if (c.key[1] == '1') {  // the phase at the pivot is where it was
            EXPECT_NEAR(phaseAt(got->first, got->second, c.pivot, c.n), phaseAt(c.p0, c.p1, c.pivot, c.n), 1e-3);
        }
    }
    EXPECT_FALSE(phaseFromSlider("Hue:", 3, s, 0, 0, 1, n));
}

TEST(PhaseSliders, RangeFieldsNameTheirSliderEnd) {
    PhaseRanges r;
    for (const char *label : PHASE_RANGE_LABELS) ASSERT_NE(phaseRange(r, label), nullptr) << label;
    *phaseRange(r, "P1 Fine Max 10x:") = 250;
    EXPECT_EQ(r.p1FineMax10x, 250);
    EXPECT_EQ(r.p0FineMax10x, 100);
    EXPECT_EQ(phaseRange(r, "P2 Coarse Min:"), nullptr);
    EXPECT_EQ(phaseRangeSlider("P0 Fine Min 10x:"), std::make_pair(std::string("P0 Fine"), std::string("-from")));
    EXPECT_EQ(phaseRangeSlider("P1 Coarse Max:"), std::make_pair(std::string("P1 Coarse"), std::string("-to")));
}

// Every point of the axis's slices, the last one too, turned by the phase
// model; slices of another axis untouched; nothing while phasing is off.
TEST(PhaseSliders, SlicesOfTheAxisTurnPointByPoint) {
    const int n = 64;
    std::vector<float> re(n), im(n);
    for (int i = 0; i < n; i++) {
        re[i] = std::cos(0.3f * i) + 0.1f * i;
        im[i] = std::sin(0.7f * i) - 0.05f * i;
    }
    SliceTable table;
    ASSERT_EQ(allocSlice(table.list[0], re.data(), im.data(), n, 1, 1, 0, -1, 1, 1, n, 0, 0, 0, 2, -1, "row"), 0);
    ASSERT_EQ(allocSlice(table.list[1], re.data(), im.data(), n, 2, 1, 0, -1, 1, 1, n, 0, 0, 0, 2, -1, "col"), 0);
    table.count = 2;
    DisplayVars vars;
    DrawContext c;
    c.vars = &vars;
    c.slices = &table;
    c.currentQuad = 2;  // complex slices: no Hilbert transform

    c.phaseFlag = 0;
    ASSERT_EQ(psSliceList(c, 1, 40.0f, -120.0f), 0);
    EXPECT_EQ(table.list[0].rdata, re);

    c.phaseFlag = 1;
    const float p0 = 40.0f, p1 = -120.0f;
    ASSERT_EQ(psSliceList(c, 1, p0, p1), 0);
    for (int i = 0; i < n; i++) {
        const double rad = (p0 + p1 * i / n) * M_PI / 180.0;
        const std::complex<double> want = std::complex<double>(re[i], im[i]) * std::polar(1.0, rad);
        EXPECT_NEAR(table.list[0].rdata[i], want.real(), 1e-4) << "point " << i + 1;
        EXPECT_NEAR(table.list[0].idata[i], want.imag(), 1e-4) << "point " << i + 1;
    }
    EXPECT_EQ(table.list[1].rdata, re);
}

bool sameRamp(const HsvRamp &a, const HsvRamp &b) {
    return a.hue1 == b.hue1 && a.hue2 == b.hue2 && a.sat1 == b.sat1 && a.sat2 == b.sat2 && a.val1 == b.val1 &&
           a.val2 == b.val2;
}

TEST(ColourSliders, EachKeySetsItsRampEndAndOtherSlidersNothing) {
    struct Case {
        const char *label, *key;
        float HsvRamp::*field;
        bool plus;
    };
    const Case moved[] = {{"Hue:", "+Hue1", &HsvRamp::hue1, true},  {"Sat:", "+Sat1", &HsvRamp::sat1, true},
                          {"Val:", "+Val2", &HsvRamp::val2, true},  {"Hue:", "-Hue2", &HsvRamp::hue2, false},
                          {"Sat:", "-Sat2", &HsvRamp::sat2, false}, {"Val:", "-Val1", &HsvRamp::val1, false}};
    for (const Case &c : moved) {
        DisplayVars v;
        DrawContext d;
        d.vars = &v;
        const HsvRamp plus = v.plusRamp, minus = v.minusRamp;
        EXPECT_EQ(slide_parse(d, c.label, c.key, 37), 0);
        HsvRamp &ramp = c.plus ? v.plusRamp : v.minusRamp;
        EXPECT_FLOAT_EQ(ramp.*c.field, 0.37f) << c.key;
        // Only that end moved; the colours are made at the next drawing.
        ramp.*c.field = (c.plus ? plus : minus).*c.field;
        EXPECT_TRUE(sameRamp(v.plusRamp, plus) && sameRamp(v.minusRamp, minus)) << c.key;
        EXPECT_EQ(d.no2DColorTable, 1);
    }
    // Another label or key changes nothing.
    for (const auto &[label, key] :
         {std::pair{"P0 Coarse", "+Hue1"}, {"Hue:", "+Hue3"}, {"Hue:", "Hue1"}, {"Gain:", "-Val1"}}) {
        DisplayVars v;
        DrawContext d;
        d.vars = &v;
        const HsvRamp plus = v.plusRamp, minus = v.minusRamp;
        slide_parse(d, label, key, 5);
        EXPECT_TRUE(sameRamp(v.plusRamp, plus) && sameRamp(v.minusRamp, minus)) << label << key;
    }
}

}  // namespace
