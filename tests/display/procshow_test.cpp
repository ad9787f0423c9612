// The display's processing and colour controls used as a user does, on the
// program running on its own: the colour sliders of "2D Colors" and what
// they do to the contours drawn, and the command panel's phase sliders,
// whose phase reaches the generated processing script.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "background.h"
#include "lumhand.h"
#include "readback.h"
#include "readmecosy.h"
#include "testutil.h"
#include "tkpeer.h"
#include "vlfile.h"

using namespace vltest;
using namespace lumhand;
using namespace readback;

namespace {

class LumsketShown : public XServerTest {
protected:
    tkdriver::NoticeAnswerer notices{x.display()};
    TempDir dir;
    Window canvas() { return findNamed(dpy, DefaultRootWindow(dpy), "canvas"); }
};

// A broad positive peak on the left half of a plane and a negative one on
// the right half, so that each half shows the contours of one sign.
void twoPeaks(const std::string &path) {
    Shape shape;
    shape.x = 256;
    shape.y = 128;
    shape.stream = false;
    std::vector<float> data(256 * 128);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 256; x++) {
            auto bump = [&](int cx, int cy) { return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 200.0); };
            data[static_cast<size_t>(y * 256 + x)] = static_cast<float>(1000 * bump(64, 64) - 1000 * bump(192, 64));
        }
    // Frequency-domain axes: drawn as contours.
    std::vector<float> hdr = makeHeader(shape);
    setAxisWord(hdr, AxisWord::FTFLAG, 1, 1);
    setAxisWord(hdr, AxisWord::FTFLAG, 2, 1);
    writeVl(path, hdr, data);
}

// The colours of the contour ink in one half of the data area.
std::set<std::tuple<int, int, int>> inkColours(const Picture &p, const Box &b, bool left) {
    std::set<std::tuple<int, int, int>> colours;
    const int mid = (b.x1 + b.x2) / 2;
    for (int y = b.y1 + 2; y <= b.y2 - 2; y++)
        for (int x = left ? b.x1 + 2 : mid + 2; x <= (left ? mid - 2 : b.x2 - 2); x++) {
            const Rgb c = p.at(x, y);
            if (c.r + c.g + c.b > 60) colours.insert({c.r, c.g, c.b});
        }
    return colours;
}

TEST_F(LumsketShown, HueSlidersRecolourThePositiveContoursOnly) {
    twoPeaks(dir.file("two.ft2"));
    Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 636 476 -in two.ft2 -hi 50 -norepaint",
                       "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Window w = canvas();
    ASSERT_NE(w, 0u);
    const Picture before = grab(dpy, w);
    const Box b = before.whiteBox();
    ASSERT_LT(b.x1 + 200, b.x2);
    const auto plusBefore = inkColours(before, b, true), minusBefore = inkColours(before, b, false);
    ASSERT_GE(plusBefore.size(), 3u);
    // The start-up ramp runs from hue 0.5 to 0.7: cyan to blue.
    for (const auto &[r, g, bl] : plusBefore) EXPECT_GT(bl, r);

    // Both hues of the positive ramp to 0 (red): each slider put at its
    // left end with the middle button; the contours drawn again take the
    // new ramp.
    ASSERT_EQ(replies(x.display(), {"cmndKey k"}), "okay\n");
    Hand hand(dpy, x.display());
    for (const char *key : {"+Hue1", "+Hue2"}) {
        ASSERT_TRUE(hand.clickPart(key, "", 0.0, 2)) << key;
    }
    ASSERT_TRUE(hand.click("Done", "2D Colors"));
    ASSERT_EQ(replies(x.display(), {"cmndKey d"}), "okay\n");
    Picture after;
    std::set<std::tuple<int, int, int>> plusAfter;
    for (int i = 0; i < 50; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = grab(dpy, w);
        plusAfter = inkColours(after, b, true);
        if (!plusAfter.empty() && std::get<1>(*plusAfter.begin()) == 0 && std::get<2>(*plusAfter.begin()) == 0) break;
    }
    // Hue 0 at full saturation, value 0.8 to 1: (204, 0, 0) to (255, 0, 0),
    // as the negative contours stay.
    ASSERT_GE(plusAfter.size(), 3u);
    for (const auto &[r, g, bl] : plusAfter) {
        EXPECT_EQ(g, 0);
        EXPECT_EQ(bl, 0);
        EXPECT_GE(r, 204);
    }
    // The first level takes the ramp's origin.
    EXPECT_EQ(plusAfter.count({204, 0, 0}), 1u);
    EXPECT_EQ(inkColours(after, b, false), minusBefore);
    EXPECT_EQ(notices.seen(), "");
}

// Peak labels of a 3D table on the planes of its region bounds: peak 1
// centred on plane 5 and reaching from plane 4 to 6, a true peak; peak 2
// the same but classed as noise. Each label is drawn on planes 4 to 6 only,
// with the side of the centre in front off plane 5.
TEST_F(LumsketShown, PeakLabelsOfA3DTableShowOnThePlanesOfTheirRegion) {
    Shape shape;
    shape.x = 64;
    shape.y = 32;
    shape.z = 8;
    shape.stream = false;
    std::vector<float> hdr = makeHeader(shape);
    for (int axis = 1; axis <= 3; axis++) setAxisWord(hdr, AxisWord::FTFLAG, axis, 1);
    writeVl(dir.file("cube.ft3"), hdr, std::vector<float>(64 * 32 * 8, 0.0f));
    writeText(dir.file("cube.tab"),
              "VARS INDEX X_AXIS Y_AXIS Z_AXIS X1 X3 Y1 Y3 Z1 Z3 TYPE\n"
              "FORMAT %5d %9.3f %9.3f %9.3f %4d %4d %4d %4d %4d %4d %d\n\n"
              "    1    16.000    16.000     5.000   14   18   14   18    4    6 1\n"
              "    2    44.000    16.000     5.000   42   46   14   18    4    6 2\n");
    Background display(dir, x.display(), "lumsket -read -draw -tk disp -size 636 476 -in cube.ft3 -tab cube.tab",
                       "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Window w = canvas();
    ASSERT_NE(w, 0u);
    const Box b = grab(dpy, w).whiteBox();
    ASSERT_LT(b.x1 + 200, b.x2);
    // The label ink right of a peak's place, in the label colour.
    auto ink = [&](const Picture &p, float px, float py) {
        const int x0 = b.x1 + static_cast<int>((b.x2 - b.x1) * (px - 1) / 63);
        const int y0 = b.y2 - static_cast<int>((b.y2 - b.y1) * (py - 1) / 31);
        int n = 0;
        for (int y = std::max(b.y1 + 1, y0 - 25); y <= std::min(b.y2 - 1, y0 + 15); y++)
            for (int x = std::max(b.x1 + 1, x0 - 2); x <= std::min(b.x2 - 1, x0 + 40); x++) n += p.at(x, y) == yellow;
        return n;
    };
    Hand hand(dpy, x.display());
    std::map<int, std::pair<int, int>> seen;  // plane: ink of peak 1, of peak 2
    for (int plane : {5, 4, 6, 7}) {
        ASSERT_TRUE(hand.fill("Z:", std::to_string(plane)));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const Picture p = grab(dpy, w);
        seen[plane] = {ink(p, 16, 16), ink(p, 44, 16)};
    }
    EXPECT_GT(seen[5].first, 0);
    EXPECT_GT(seen[5].second, 0);
    // "<1" and ">1" off the centre plane: one mark more than "1"; the noise
    // peak's "*" takes no mark.
    EXPECT_GT(seen[4].first, seen[5].first);
    EXPECT_GT(seen[6].first, seen[5].first);
    EXPECT_EQ(seen[4].second, seen[5].second);
    EXPECT_EQ(seen[7].first, 0);
    EXPECT_EQ(seen[7].second, 0);
    EXPECT_EQ(notices.seen(), "");
}

// The display started with the processing panel on the measured COSY: its
// FID to process, its spectrum on show, on a screen with room for both.
class LumsketProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.running());
        dpy = XOpenDisplay(x.display().c_str());
        ASSERT_NE(dpy, nullptr);
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }
    Xvfb x{{"-screen", "0", "1280x1024x24"}};
    ::Display *dpy = nullptr;
    TempDir dir;
};

TEST_F(LumsketProcess, CommandPanelPhaseSlidersKeepThePivotAndReachTheScript) {
    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    const RunResult made = cosyByReadme(dir, set);
    ASSERT_EQ(made.status, 0) << made.err;
    tkdriver::NoticeAnswerer notices{x.display()};
    Background display(dir, x.display(),
                       "lumsket -read -draw -tk disp -size 900 560 -process -fid cosy.fid -in cosy.ft2 -exec 'csh -f'",
                       "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    Hand hand(dpy, x.display());

    // The pivot at point 1025 of the 2048 on show; P1 to 360 by the coarse
    // slider, then 10 degrees back by the fine one: the phase at the pivot
    // stays 0, so P0 = -(1025 - 1) P1 / 2048.
    ASSERT_TRUE(hand.fill("Pivot:", "1025"));
    ASSERT_TRUE(hand.clickPart("P1 Coarse", "", 0.999, 2));
    ASSERT_TRUE(hand.clickPart("P1 Fine", "", 0.0, 2));
    ASSERT_TRUE(hand.click("Update Script"));
    ASSERT_TRUE(waitForFile(dir.file("nmr_ft.com"))) << display.errors();
    const std::string script = readText(dir.file("nmr_ft.com"));
    // The X axis is processed first, then transposed and Y processed.
    const size_t x = script.find("PS -p0 -175.0 -p1 350.0 -di"), tp = script.find("-fn TP");
    EXPECT_NE(x, std::string::npos) << script;
    EXPECT_LT(x, tp) << script;
    EXPECT_TRUE(has(script.substr(tp), "PS -p0 0.0 -p1 0.0 -di")) << script;
    EXPECT_EQ(notices.seen(), "");
}

}  // namespace
