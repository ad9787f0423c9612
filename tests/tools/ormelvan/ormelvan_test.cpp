// ormelvan under a private X server: the window and its items as a window
// listing shows them, the timer that closes it, and the Done button.
#include <gtest/gtest.h>
// Xlib after GoogleTest (its macros clash with GoogleTest's names):
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "background.h"
#include "testutil.h"
#include "xdisplay.h"

namespace {

using vltest::has;

struct Item {
    Window window;
    std::string name;
};

// The items of the top-level window named "ormelvan", once it is there
// (about 10 s at most).
std::vector<Item> frameItems(Display *dpy) {
    for (int i = 0; i < 1000; i++) {
        std::vector<Item> items;
        for (Window frame : vltest::childWindows(dpy, DefaultRootWindow(dpy))) {
            if (vltest::windowName(dpy, frame) != "ormelvan") continue;
            std::vector<std::pair<Window, std::string>> named;
            vltest::namedDescendants(dpy, frame, named);
            for (const auto &[w, name] : named) items.push_back({w, name});
            break;
        }
        if (!items.empty()) return items;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// A click of the left button in the window, as the user makes it.
void click(const std::string &display, Window w) {
    vltest::run("DISPLAY=" + display + " xdotool mousemove --window " + std::to_string(w) + " 4 4 click 1");
}

class OrmelvanTest : public vltest::XServerTest {
protected:
    vltest::TempDir dir;
};

TEST_F(OrmelvanTest, TimerClosesTheWindow) {
    vltest::Background run(dir, x.display(), "ormelvan -timer 1 Processing finished", "orm");
    auto items = frameItems(dpy);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "Done");
    EXPECT_EQ(items[1].name, "Processing finished ");
    ASSERT_TRUE(run.ended(true));
    EXPECT_EQ(run.status(), 0);

    // The same window is listed by the X tools.
    vltest::Background again(dir, x.display(), "ormelvan -timer 1 Listed", "orm2");
    ASSERT_FALSE(frameItems(dpy).empty());
    auto listing = vltest::run("DISPLAY=" + x.display() + " xwininfo -root -tree");
    EXPECT_TRUE(has(listing.out, "\"ormelvan\"")) << listing.out;
    EXPECT_TRUE(has(listing.out, "\"Listed \"")) << listing.out;
    ASSERT_TRUE(again.ended(true));
    EXPECT_EQ(again.status(), 0);
}

TEST_F(OrmelvanTest, DoneEndsAWindowWithoutTimer) {
    // "-timer" only counts as the first word; elsewhere it is message text.
    vltest::Background run(dir, x.display(), "ormelvan Hello -timer 1", "orm");
    auto items = frameItems(dpy);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].name, "Hello -timer 1 ");
    EXPECT_FALSE(run.ended());
    click(x.display(), items[0].window);
    ASSERT_TRUE(run.ended(true));
    EXPECT_EQ(run.status(), 0);
}

TEST_F(OrmelvanTest, LongMessagesSkipWordsThatDoNotFit) {
    const std::string a(1000, 'a'), b(30, 'b');
    vltest::Background run(dir, x.display(), "ormelvan -timer 1 " + a + " " + b + " c", "orm");
    auto items = frameItems(dpy);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].name, a + " c ");
    ASSERT_TRUE(run.ended(true));

    // "-timer" with no seconds: an empty message and no exit.
    vltest::Background empty(dir, x.display(), "ormelvan -timer", "orm2");
    items = frameItems(dpy);
    // The empty message item carries no name.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "Done");
    click(x.display(), items[0].window);
    ASSERT_TRUE(empty.ended(true));
    EXPECT_EQ(empty.status(), 0);
}

TEST(Ormelvan, UsageAndNoDisplay) {
    for (const char *args : {"", "-help", "some text -help"}) {
        auto r = vltest::run(std::string("env -u DISPLAY ormelvan ") + args);
        EXPECT_EQ(r.status, 0) << args;
        EXPECT_TRUE(has(r.err, " -timer t [-1]    Exit After t Seconds.\n")) << r.err;
    }
    auto r = vltest::run("env -u DISPLAY ormelvan hello");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, "cannot open display")) << r.err;
}

}  // namespace
