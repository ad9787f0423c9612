// The display's processing and colour controls used as a user does, on the
// program running on its own: the colour sliders of "2D Colors" and what
// they do to the contours drawn, and the command panel's phase sliders,
// whose phase reaches the generated processing script.
#include <gtest/gtest.h>

#include <cmath>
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
