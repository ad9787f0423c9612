// Two displays of the same spectrum correlated under one X server, driven
// by the mouse in one of them: the other follows through the status
// messages that the first broadcasts.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testutil.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xdisplay.h"
#include "xvfb.h"

namespace {

class CorrelatedDisplays : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.running());
        dpy = XOpenDisplay(x.display().c_str());
        ASSERT_NE(dpy, nullptr);
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }
    // A script's reply from the display of that name.
    std::string ask(const std::string &name, const std::string &script) {
        tkpeer::Wish wish(dir, x.display(),
                          "wm withdraw .\nafter 10000 exit\nputs [send " + name + " {" + script + "}]\nexit\n");
        if (!wish.ended(true)) return "no reply";
        std::string out = wish.output();
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // The shown canvases, left to right on the screen, as (window, root x, root y, width, height).
    struct Canvas {
        Window w;
        int x, y, width, height;
    };
    std::vector<Canvas> canvases() {
        std::vector<std::pair<Window, std::string>> named;
        vltest::namedDescendants(dpy, DefaultRootWindow(dpy), named);
        std::vector<Canvas> found;
        for (const auto &[w, name] : named) {
            if (name != "canvas") continue;
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) continue;
            int rx = 0, ry = 0;
            Window child;
            XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child);
            found.push_back({w, rx, ry, a.width, a.height});
        }
        std::sort(found.begin(), found.end(), [](const Canvas &a, const Canvas &b) { return a.x < b.x; });
        return found;
    }
    bool xdotool(const std::string &words) {
        return system(("DISPLAY=" + x.display() + " xdotool " + words).c_str()) == 0;
    }

    vltest::Xvfb x{{"-screen", "0", "1280x1024x24"}};
    Display *dpy = nullptr;
    vltest::TempDir dir;

    // Two correlated displays of a calibrated 64 by 48 spectrum, side by
    // side, with -verb so that their status messages show.
    void startPair() {
        vltest::Shape shape;
        shape.x = 64;
        shape.y = 48;
        shape.stream = false;
        std::vector<float> hdr = vltest::makeHeader(shape);
        for (int d = 1; d <= 2; d++) {
            vltest::setAxisWord(hdr, vltest::AxisWord::SW, d, d == 1 ? 6400 : 4800);
            vltest::setAxisWord(hdr, vltest::AxisWord::OBS, d, 500);
            vltest::setAxisWord(hdr, vltest::AxisWord::ORIG, d, d == 1 ? 1000 : -400);
            vltest::setAxisWord(hdr, vltest::AxisWord::FTFLAG, d, 1);
        }
        std::vector<float> data(64 * 48);
        for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<float>(i % 7);
        vltest::writeVl(dir.file("cal.ft2"), hdr, data);

        const std::string common =
            "lumsket -tk peer%d -broadcast -group 7 -size 560 440 -in cal.ft2 -read -draw -verb ";
        first = std::make_unique<vltest::Background>(dir, x.display(), common + "-position 0 0", "one");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "peer1")) << first->errors();
        second = std::make_unique<vltest::Background>(dir, x.display(), common + "-position 640 0", "two");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "peer2")) << second->errors();
        for (int i = 0; i < 100 && (shown = canvases()).size() < 2; i++) usleep(100000);
        ASSERT_EQ(shown.size(), 2u);
        ASSERT_EQ(ask("peer1", "getZoom"), full) << first->errors();
        ASSERT_EQ(ask("peer2", "getZoom"), full) << second->errors();
    }
    // The root position of a fraction of the first display's canvas.
    std::string at(double fx, double fy) {
        const Canvas &c = shown[0];
        return std::to_string(c.x + static_cast<int>(fx * c.width)) + " " +
               std::to_string(c.y + static_cast<int>(fy * c.height));
    }
    // The zooms of both displays once the first has left the full view.
    void zooms(int (&one)[4], int (&two)[4]) {
        std::string a, b;
        for (int i = 0; i < 50; i++) {
            a = ask("peer1", "getZoom");
            b = ask("peer2", "getZoom");
            if (a != full && b != full) break;
            usleep(100000);
        }
        ASSERT_NE(a, full) << first->errors();
        ASSERT_EQ(sscanf(a.c_str(), "2 X %d %d Y %d %d", &one[0], &one[1], &one[2], &one[3]), 4) << a;
        ASSERT_EQ(sscanf(b.c_str(), "2 X %d %d Y %d %d", &two[0], &two[1], &two[2], &two[3]), 4) << b;
    }

    const std::string full = "2 X 1 64 Y 1 48";
    std::unique_ptr<vltest::Background> first, second;
    std::vector<Canvas> shown;
};

// Both displays in 2D zoom mode: the box that the mouse drags in the first
// is copied into the second as the drag goes (through the values of the
// box's edges), and the first one's zoom to its box zooms the second to
// the same region.
TEST_F(CorrelatedDisplays, AZoomBoxDrawnInOneZoomsTheOther) {
    ASSERT_NO_FATAL_FAILURE(startPair());
    tkdriver::NoticeAnswerer notices{x.display()};
    for (const char *name : {"peer1", "peer2"}) EXPECT_EQ(ask(name, "cmndKey z"), "okay");

    // The drag: the nearest handle of the box goes from near the data
    // area's top left corner to the middle, then the right button inside
    // the box zooms.
    ASSERT_TRUE(xdotool("mousemove --sync " + at(0.08, 0.08) + " mousedown 1 mousemove --sync " + at(0.2, 0.2) +
                        " sleep 0.1 mousemove --sync " + at(0.35, 0.4) + " sleep 0.1 mouseup 1"));
    usleep(500000);
    ASSERT_TRUE(xdotool("mousemove --sync " + at(0.6, 0.6) + " click 3"));

    int a[4] = {}, b[4] = {};
    ASSERT_NO_FATAL_FAILURE(zooms(a, b));
    for (int i = 0; i < 4; i++) EXPECT_NEAR(a[i], b[i], 1) << first->errors() << second->errors();
    EXPECT_EQ(notices.seen(), "");
}

// Only the first display is worked: "z" there puts both in 2D zoom mode
// with the first one's box (the middle third of its data area), and a
// right click zooms both to about the middle third of each axis. The
// second display follows without a status message of its own, which the
// first would take as the box.
TEST_F(CorrelatedDisplays, ZoomingInOneDisplayAloneZoomsBothToItsBox) {
    ASSERT_NO_FATAL_FAILURE(startPair());
    ASSERT_TRUE(xdotool("mousemove --sync " + at(0.5, 0.5) + " sleep 0.3 key z"));
    usleep(1500000);
    ASSERT_TRUE(xdotool("click 3"));

    int a[4] = {}, b[4] = {};
    ASSERT_NO_FATAL_FAILURE(zooms(a, b));
    const int thirds[4] = {64 / 3, 2 * 64 / 3, 48 / 3, 2 * 48 / 3};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(a[i], thirds[i], 2) << first->errors();
        EXPECT_NEAR(b[i], thirds[i], 2) << second->errors();
    }
    EXPECT_TRUE(vltest::has(first->errors(), "\nStatus: updateStatus -tkID 1 ")) << first->errors();
    EXPECT_FALSE(vltest::has(second->errors(), "\nStatus: updateStatus")) << second->errors();
}

}  // namespace
