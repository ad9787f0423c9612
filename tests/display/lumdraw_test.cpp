// The display's drawing: a plane with two cones drawn by the program under a
// private X server, its pixels read back and set against the circles where
// the cones cross their contour levels.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/lumdraw.h"
#include "readback.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"

namespace {

using readback::Picture;
using readback::Rgb;
using vltest::has;

constexpr int NX = 64, NY = 48;
constexpr double PI = 3.14159265358979323846;

// A positive cone of height 100 falling 8 per point around (20, 24) and a
// negative one around (46, 22), apart from each other: the levels +60 and
// -60 cross them on circles of radius 5 points.
struct Cone {
    double cx, cy, sign;
};
constexpr Cone cones[] = {{20, 24, 1}, {46, 22, -1}};
constexpr double RADIUS = 5;

float coneValue(int x, int y) {
    double value = 0;
    for (const auto &c : cones) value += c.sign * std::max(0.0, 100 - 8 * std::hypot(x - c.cx, y - c.cy));
    return static_cast<float>(value);
}

void writeCones(const std::string &path, bool xFreq, bool yFreq) {
    vltest::Shape shape;
    shape.x = NX;
    shape.y = NY;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    hdr[220] = xFreq ? 1.0f : 0.0f;  // frequency domain flags of X and Y
    hdr[222] = yFreq ? 1.0f : 0.0f;
    std::vector<float> data;
    for (int y = 1; y <= NY; y++)
        for (int x = 1; x <= NX; x++) data.push_back(coneValue(x, y));
    vltest::writeVl(path, hdr, data);
}

// HSV (fractions) to 8-bit RGB, by the usual six sectors.
Rgb hsv(double h, double s, double v) {
    const double f6 = h * 6 - std::floor(h * 6);
    const int sector = static_cast<int>(std::floor(h * 6)) % 6;
    const double p = v * (1 - s), q = v * (1 - s * f6), t = v * (1 - s * (1 - f6));
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    auto byte = [](double c) { return static_cast<int>(std::lround(c * 65535)) >> 8; };
    return {byte(r), byte(g), byte(b)};
}

class LumsketDraw : public readback::CanvasTest {
protected:
    // Errors are modal notices: read and answered as they come.
    tkdriver::NoticeAnswerer notices{x.display()};
};

TEST_F(LumsketDraw, ContoursLieOnTheLevelCrossings) {
    writeCones(dir.file("cones.ft2"), true, true);
    vltest::Background display(
        dir, x.display(),
        "lumsket -read -draw -tk disp -size 600 440 -in cones.ft2 -draw -plev 1 -nlev 1 -hi 60 -norepaint -gverb",
        "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Window w = canvas();
    ASSERT_NE(w, 0u);
    XWindowAttributes shown;
    XGetWindowAttributes(dpy, w, &shown);
    ASSERT_EQ(shown.map_state, IsViewable) << display.errors();
    const Picture p = grab();

    // The data box is framed in white (the canvas has no focus).
    const Rgb white{255, 255, 255}, black{0, 0, 0};
    const auto [x1, x2, y1, y2] = p.whiteBox();
    ASSERT_LT(x1 + 100, x2);
    ASSERT_LT(y1 + 100, y2);
    for (int x = x1; x <= x2; x++) EXPECT_EQ(p.at(x, y1), white) << x;

    // Point (1, 1) lies on the lower left corner, point (NX, NY) on the upper
    // right one.
    const double sx = static_cast<double>(x2 - x1) / (NX - 1), sy = static_cast<double>(y2 - y1) / (NY - 1);
    auto pixelX = [&, left = x1](double px) { return left + (px - 1) * sx; };
    auto pixelY = [&, bottom = y2](double py) { return bottom - (py - 1) * sy; };
    // The first positive level takes the first colour of the positive ramp,
    // the only negative level the last colour of the negative ramp.
    const Rgb colours[] = {hsv(0.5, 1, 0.8), hsv(0.2, 1, 1)};

    // Every contour pixel lies within 2 pixels of its cone's circle, in its
    // level's colour.
    int counted[2] = {0, 0};
    for (int y = y1 + 1; y < y2; y++)
        for (int x = x1 + 1; x < x2; x++) {
            const Rgb c = p.at(x, y);
            if (c == black) continue;
            int nearest = 0;
            double best = 1e9;
            for (int k = 0; k < 2; k++) {
                const double ex = (x - pixelX(cones[k].cx)) / sx, ey = (y - pixelY(cones[k].cy)) / sy;
                const double off = std::fabs(std::hypot(ex, ey) - RADIUS) * std::min(sx, sy);
                if (off < best) best = off, nearest = k;
            }
            EXPECT_LE(best, 2.0) << x << "," << y;
            EXPECT_EQ(c, colours[nearest]) << x << "," << y;
            counted[nearest]++;
        }
    // And every part of each circle is drawn.
    for (int k = 0; k < 2; k++) {
        EXPECT_GT(counted[k], 100);
        for (int step = 0; step < 36; step++) {
            const double a = step * PI / 18;
            const int ex = static_cast<int>(std::lround(pixelX(cones[k].cx + RADIUS * std::cos(a))));
            const int ey = static_cast<int>(std::lround(pixelY(cones[k].cy + RADIUS * std::sin(a))));
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; dy++)
                for (int dx = -2; dx <= 2 && !found; dx++) found = p.at(ex + dx, ey + dy) == colours[k];
            EXPECT_TRUE(found) << "cone " << k << " angle " << step * 10;
        }
    }

    // The echo of the picture as ROI commands: the blank data box once, and
    // every contour segment with its ends on a circle in its level's colour.
    std::istringstream echo(display.errors());
    int rectangles = 0, segments = 0;
    for (std::string line; std::getline(echo, line);) {
        int ax = 0, bx = 0, ay = 0, by = 0;
        unsigned r = 0, g = 0, b = 0;
        if (sscanf(line.c_str(), "drawRec -x %d %d -y %d %d -fgColor #%2x%2x%2x", &ax, &bx, &ay, &by, &r, &g, &b) ==
            7) {
            rectangles++;
            char expected[128];
            snprintf(expected, sizeof expected, "drawRec -x %5d %5d -y %5d %5d -fgColor #000000", x1, x2, y1, y2);
            EXPECT_EQ(line, expected);
        }
        if (sscanf(line.c_str(), "drawLine -x %d %d -y %d %d -fgColor #%2x%2x%2x", &ax, &bx, &ay, &by, &r, &g, &b) != 7)
            continue;
        const Rgb echoed{static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
        if (echoed == white || echoed == Rgb{255, 255, 0}) continue;  // the frame, the axes
        segments++;
        const int k = Rgb{static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)} == colours[0] ? 0 : 1;
        EXPECT_EQ((Rgb{static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)}), colours[k]) << line;
        for (auto [ex, ey] : {std::pair{ax, ay}, std::pair{bx, by}}) {
            const double u = (ex - pixelX(cones[k].cx)) / sx, w = (ey - pixelY(cones[k].cy)) / sy;
            EXPECT_LE(std::fabs(std::hypot(u, w) - RADIUS) * std::min(sx, sy), 1.5) << line;
        }
    }
    EXPECT_EQ(rectangles, 1);
    EXPECT_GT(segments, 40);
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// Levels from -3e38 to 3e38, evenly spread (-hi, -lhi and -mult 1 on the
// command line), are worked out without their range overflowing a float:
// the three levels are -3e38, 0 and 3e38, and the only one that the ramp
// x - 32.5 crosses is 0, drawn as the vertical line at x = 32.5 rather than
// a plane painted over.
TEST_F(LumsketDraw, LevelsSpreadWiderThanAFloatLeaveTheZeroLine) {
    vltest::Shape shape;
    shape.x = NX;
    shape.y = NY;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    hdr[220] = hdr[222] = 1.0f;
    std::vector<float> data;
    for (int y = 1; y <= NY; y++)
        for (int x = 1; x <= NX; x++) data.push_back(static_cast<float>(x) - 32.5f);
    vltest::writeVl(dir.file("ramp.ft2"), hdr, data);
    vltest::Background display(dir, x.display(),
                               "lumsket -read -draw -tk disp -size 600 440 -in ramp.ft2 -plev 2 -nlev 1 -hi -3e38 "
                               "-lhi 3e38 -mult 1 -norepaint",
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    EXPECT_EQ(readback::replies(x.display(), {"getHi"}), "-3e+38 3e+38 1\n");
    const Picture p = grab();
    const auto [x1, x2, y1, y2] = p.whiteBox();
    ASSERT_LT(x1 + 100, x2);
    const double zeroX = x1 + 31.5 * (x2 - x1) / (NX - 1);
    int drawn = 0, off = 0;
    for (int y = y1 + 1; y < y2; y++)
        for (int x = x1 + 1; x < x2; x++) {
            if (p.at(x, y) == readback::black) continue;
            drawn++;
            if (std::fabs(x - zeroX) > 1.5) off++;
        }
    EXPECT_EQ(off, 0) << "pixels drawn away from the zero line";
    EXPECT_GE(drawn, (y2 - y1 - 1) * 9 / 10);
    EXPECT_LE(drawn, 2 * (y2 - y1));
    EXPECT_EQ(notices.seen(), "");
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

}  // namespace

namespace {

using namespace vl::lumsket;

// The level tables against the ramp positions worked out by hand: 1.2 ramp
// colours per level, plus one half, truncated.
TEST_F(LumsketDraw, LevelsTakeEvenlySpreadRampColours) {
    DisplayVars v;
    set_up_vars(v, 1);
    v.plusColorCount = v.minusColorCount = 12;
    ViewState view;
    DrawContext c;
    c.vars = &v;
    c.view = &view;
    c.display = dpy;
    c.window = DefaultRootWindow(dpy);
    set_up_colors(c);
    set_up_spec_color(c, -1, -1, 10, 10, 0);
    const std::vector<int> negative(c.plotColors.begin(), c.plotColors.begin() + 10);
    const std::vector<int> positive(c.plotColors.begin() + 10, c.plotColors.begin() + 20);
    EXPECT_EQ(negative, (std::vector<int>{11, 10, 9, 7, 6, 5, 4, 3, 1, 0}));
    EXPECT_EQ(positive, (std::vector<int>{12, 13, 14, 16, 17, 18, 19, 20, 22, 23}));
    // The most negative level shows the negative ramp's last colour; the
    // first positive level's image band is the background.
    EXPECT_EQ(c.specXColors[0].pixel, c.minusXColors[11].pixel);
    EXPECT_EQ(c.specXColors[19].pixel, c.plusXColors[11].pixel);
    EXPECT_EQ(c.mapColors[10], c.colors[0]);
    EXPECT_EQ(c.mapColors[11], c.plusXColors[1].pixel);

    // Without ramps every level takes the first program colour.
    v.plusColorCount = v.minusColorCount = 0;
    set_up_spec_color(c, -1, -1, 3, 2, 0);
    EXPECT_EQ(c.specXColors[0].pixel, c.colors[0]);
    EXPECT_EQ(c.specXColors[4].pixel, c.colors[0]);
    XFreeGC(dpy, c.gc);

    const unsigned char bytes[] = {0x05, 0x80};
    EXPECT_EQ(bconvert(bytes, 2), "00000101 10000000");
    EXPECT_EQ(bconvert(bytes, 0), "");
}

}  // namespace

namespace {

// Left half twice the first level, right half minus twice, in the lower rows
// only.
void writeSteps(const std::string &path) {
    vltest::Shape shape;
    shape.x = NX;
    shape.y = NY;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    hdr[220] = hdr[222] = 0.0f;  // both axes in the time domain
    std::vector<float> data;
    for (int y = 1; y <= NY; y++)
        for (int x = 1; x <= NX; x++) data.push_back(y > NY / 2 ? 0.0f : x <= NX / 2 ? 100.0f : -100.0f);
    vltest::writeVl(path, hdr, data);
}

TEST_F(LumsketDraw, DotsFollowTheLevelAndComeBackTheSame) {
    writeSteps(dir.file("steps.ft2"));
    vltest::Background display(
        dir, x.display(), "lumsket -read -draw -tk disp -size 600 440 -in steps.ft2 -draw -hi 50 -norepaint", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Window w = canvas();
    ASSERT_NE(w, 0u);
    const Picture p = grab();

    const Rgb blue{0, 0, 255}, gray20{51, 51, 51};
    const auto [x1, x2, y1, y2] = p.whiteBox();
    ASSERT_LT(x1 + 100, x2);

    // Twice the first level: a dot with odds one half, blue for positive
    // values and gray20 for negative ones; nothing where the plane is 0.
    struct Area {
        double left, right, top, bottom;  // shares of the box, from its upper left corner
        Rgb colour;
        double odds;
    };
    const Area areas[] = {
        {0.02, 0.45, 0.55, 0.98, blue, 0.5},
        {0.55, 0.98, 0.55, 0.98, gray20, 0.5},
        {0.02, 0.98, 0.02, 0.45, blue, 0.0},
    };
    for (const auto &area : areas) {
        int dots = 0, others = 0, total = 0;
        for (int y = y1 + static_cast<int>(area.top * (y2 - y1)); y <= y1 + static_cast<int>(area.bottom * (y2 - y1));
             y++)
            for (int x = x1 + static_cast<int>(area.left * (x2 - x1));
                 x <= x1 + static_cast<int>(area.right * (x2 - x1)); x++, total++) {
                if (p.at(x, y) == area.colour)
                    dots++;
                else if (!(p.at(x, y) == Rgb{0, 0, 0}))
                    others++;
            }
        EXPECT_EQ(others, 0);
        EXPECT_NEAR(static_cast<double>(dots) / total, area.odds, 0.03) << area.left << " " << area.top;
    }

    // Drawn again after the window was covered: the same dots.
    readback::coverAndUncover(dpy, w, x.display());
    const Picture again = grab();
    EXPECT_TRUE(again.pixels == p.pixels);
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

TEST_F(LumsketDraw, RepaintPixmapRestoresCoveredContours) {
    writeCones(dir.file("cones.ft2"), true, true);
    vltest::Background display(
        dir, x.display(),
        "lumsket -read -draw -tk disp -size 600 440 -in cones.ft2 -draw -plev 3 -nlev 3 -hi 30 -repaint -verb", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Window w = canvas();
    ASSERT_NE(w, 0u);
    const Picture p = grab();
    readback::coverAndUncover(dpy, w, x.display());
    const Picture again = grab();
    EXPECT_TRUE(again.pixels == p.pixels);
    // The picture came from the pixmap, not from a second drawing.
    const std::string err = display.errors();
    EXPECT_TRUE(has(err, "Copying Pixmap to Screen.")) << err;
    EXPECT_EQ(err.find("Starting Draw Cycle."), err.rfind("Starting Draw Cycle.")) << err;
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

}  // namespace

namespace {

// X in the frequency domain, Y in the time domain: an intensity image, each
// pixel in the colour of the first level above its value.
TEST_F(LumsketDraw, MixedDomainsGiveAnIntensityImage) {
    writeCones(dir.file("mixed.ft2"), true, false);
    vltest::Background display(
        dir, x.display(),
        "lumsket -read -draw -tk disp -size 600 440 -in mixed.ft2 -draw -plev 2 -nlev 1 -hi 60 -mult 1.3", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Window w = canvas();
    ASSERT_NE(w, 0u);
    const Picture p = grab();
    const Rgb black{0, 0, 0};
    const auto [x1, x2, y1, y2] = p.whiteBox();
    ASSERT_LT(x1 + 100, x2);
    const double sx = static_cast<double>(x2 - x1) / (NX - 1), sy = static_cast<double>(y2 - y1) / (NY - 1);
    // Levels -60, 60 and 78: below -60 the negative ramp's last colour; from
    // -60 to 60 the background; above 60 the second positive level's colour,
    // ramp colour 8 of 16 (two levels, 8 colours per level).
    const Rgb negative = hsv(0.2, 1, 1);
    const Rgb positive = hsv(0.5 + 8 * 0.2 / 15, 1, 0.8f + 8 * 0.2f / 15);
    int checked = 0;
    for (int y = y1 + 1; y < y2; y++)
        for (int x = x1 + 1; x < x2; x++) {
            // The point nearest to the pixel, and its distance from each
            // cone's circle of radius 5 in points.
            const double px = 1 + (x - x1) / sx, py = 1 + (y2 - y) / sy;
            for (int k = 0; k < 2; k++) {
                const double r = std::hypot(px - cones[k].cx, py - cones[k].cy);
                if (r < RADIUS - 1.5) {
                    EXPECT_EQ(p.at(x, y), k == 0 ? positive : negative) << x << "," << y;
                    checked++;
                } else if (r > RADIUS + 1.5 && r < 12) {
                    EXPECT_EQ(p.at(x, y), black) << x << "," << y;
                }
            }
        }
    EXPECT_GT(checked, 1000);
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

}  // namespace
