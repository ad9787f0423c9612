// The display's pop-up frames as a user meets them: with -autoRaise every
// pop-up still open comes back to the front after each command, in the
// fixed order of the pop-ups; one closed through the window manager stays
// closed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "background.h"
#include "readback.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xdisplay.h"

namespace {

// A window's place among the root's children, bottom first; -1 when it is
// not shown.
int stackPlace(Display *dpy, Window top) {
    XWindowAttributes a;
    if (!top || !XGetWindowAttributes(dpy, top, &a) || a.map_state != IsViewable) return -1;
    const std::vector<Window> all = vltest::childWindows(dpy, DefaultRootWindow(dpy));
    const auto found = std::find(all.begin(), all.end(), top);
    return found == all.end() ? -1 : static_cast<int>(found - all.begin());
}

class LumsketFrames : public vltest::XServerTest, public ::testing::WithParamInterface<bool> {
protected:
    // A key's command through the link, as the canvas runs it; its round
    // trip also waits until the display has served everything before it.
    std::string command(char key) { return ask(std::string("cmndKey ") + key); }
    std::string ask(const std::string &script) { return readback::replies(x.display(), {script}); }
    // The top-level window of the pop-up holding the shown window of that
    // name, waiting for it a while.
    Window popupWith(const std::string &name) {
        for (int i = 0; i < 100; i++, usleep(50000))
            if (Window w = tkdriver::findShown(dpy, DefaultRootWindow(dpy), name)) return tkdriver::topLevelOf(dpy, w);
        return 0;
    }
    // Closes the top-level window as a window manager's close box does.
    void closeByWindowManager(Window top) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = top;
        e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, top, False, NoEventMask, &e);
        XSync(dpy, False);
    }
    vltest::TempDir dir;
};

TEST_P(LumsketFrames, OpenPopupsComeBackToTheFrontAfterEachCommand) {
    const bool autoRaise = GetParam();
    vltest::Shape plane;
    plane.stream = false;
    vltest::writeVl(dir.file("two.ft2"), vltest::makeHeader(plane), vltest::ramp(32));
    {
        tkdriver::NoticeAnswerer notices(x.display());
        vltest::Background display(dir, x.display(),
                                   std::string("timeout -s KILL 60 lumsket -read -draw -tk disp -in two.ft2 -draw") +
                                       (autoRaise ? " -autoRaise" : ""),
                                   "lum");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
        const Window canvas = tkdriver::findShown(dpy, DefaultRootWindow(dpy), "canvas");
        ASSERT_NE(canvas, 0u);
        const Window frame = tkdriver::topLevelOf(dpy, canvas);
        // The file pop-up first, then the hard copy: each shows on top.
        EXPECT_EQ(command('S'), "okay\n");
        const Window file = popupWith("Update");
        EXPECT_EQ(command('P'), "okay\n");
        const Window plot = popupWith("Paper Type:");
        ASSERT_NE(plot, 0u);
        ASSERT_NE(file, 0u);
        XSync(dpy, False);
        EXPECT_LT(stackPlace(dpy, file), stackPlace(dpy, plot));

        // The frame raised over both; a command ("e") brings them back in
        // their fixed order, file before hard copy.
        XRaiseWindow(dpy, frame);
        XSync(dpy, False);
        EXPECT_EQ(command('e'), "okay\n");
        if (autoRaise) {
            EXPECT_LT(stackPlace(dpy, frame), stackPlace(dpy, file));
            EXPECT_LT(stackPlace(dpy, file), stackPlace(dpy, plot));
        } else {
            EXPECT_GT(stackPlace(dpy, frame), stackPlace(dpy, file));
            EXPECT_GT(stackPlace(dpy, frame), stackPlace(dpy, plot));
        }

        // Closed through the window manager, the file pop-up stays closed.
        closeByWindowManager(file);
        ask("getZoom");
        EXPECT_EQ(stackPlace(dpy, file), -1);
        XRaiseWindow(dpy, frame);
        XSync(dpy, False);
        EXPECT_EQ(command('e'), "okay\n");
        EXPECT_EQ(stackPlace(dpy, file), -1);
        if (autoRaise) {
            EXPECT_LT(stackPlace(dpy, frame), stackPlace(dpy, plot));
        }
        kill(display.pid(), SIGTERM);
        display.ended(true);
    }
}

// With -autoRaise, and without it.
INSTANTIATE_TEST_SUITE_P(AutoRaise, LumsketFrames, ::testing::Values(true, false));

// A command that ends early raises nothing: one that needs a slice when
// there is none, and a read that fails. A command that runs to its end
// still raises the pop-up afterwards.
TEST_F(LumsketFrames, CommandsThatEndEarlyLeaveThePopupsWhereTheyAre) {
    vltest::Shape plane;
    plane.stream = false;
    vltest::writeVl(dir.file("two.ft2"), vltest::makeHeader(plane), vltest::ramp(32));
    tkdriver::NoticeAnswerer notices(x.display());
    vltest::Background display(dir, x.display(), "timeout -s KILL 60 lumsket -tk disp -in two.ft2 -draw -autoRaise",
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    const Window canvas = tkdriver::findShown(dpy, DefaultRootWindow(dpy), "canvas");
    ASSERT_NE(canvas, 0u);
    const Window frame = tkdriver::topLevelOf(dpy, canvas);
    EXPECT_EQ(command('S'), "okay\n");
    const Window file = popupWith("Update");
    ASSERT_NE(file, 0u);

    struct Case {
        const char *name;
        char key;
        bool raises;
    };
    const Case cases[] = {
        {"append without a slice", 'a', false},
        {"1D zoom without a slice", '.', false},
        {"a read of a file that has gone", 'r', false},
        {"leaving the mouse mode", 'e', true},
    };
    ASSERT_EQ(rename(dir.file("two.ft2").c_str(), dir.file("gone.ft2").c_str()), 0);
    for (const Case &c : cases) {
        XRaiseWindow(dpy, frame);
        XSync(dpy, False);
        ASSERT_GT(stackPlace(dpy, frame), stackPlace(dpy, file)) << c.name;
        command(c.key);
        ask("getZoom");
        XSync(dpy, False);
        if (c.raises)
            EXPECT_LT(stackPlace(dpy, frame), stackPlace(dpy, file)) << c.name;
        else
            EXPECT_GT(stackPlace(dpy, frame), stackPlace(dpy, file)) << c.name;
    }
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

}  // namespace
