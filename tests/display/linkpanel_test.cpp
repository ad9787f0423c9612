// The link's verbs and the panel a user edits: what a script sets shows in
// the fields, so that the user's next edit of a field keeps it, and what
// the user types in a field is what the script reads back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xdisplay.h"

namespace {

class LinkPanel : public vltest::XServerTest {
protected:
    // Clicks into the field of the shown window of that name (right of its
    // label), types the text when there is one, then the keys.
    bool edit(const std::string &name, const std::string &text, const std::string &keys) {
        for (int i = 0; i < 250; i++) {
            XSync(dpy, False);
            if (Window w = tkdriver::findShown(dpy, DefaultRootWindow(dpy), name)) {
                // The field is the item's last child, right of its label;
                // its left third is clear of a spin box's arrows.
                const std::vector<Window> parts = vltest::childWindows(dpy, w);
                const bool field = !parts.empty();
                if (field) w = parts.back();
                XWindowAttributes a;
                XGetWindowAttributes(dpy, w, &a);
                int px = 0, py = 0;
                Window child;
                XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), field ? a.width / 3 : a.width / 2, a.height / 2,
                                      &px, &py, &child);
                std::string command = "DISPLAY=" + x.display() + " xdotool mousemove --sync " + std::to_string(px) +
                                      " " + std::to_string(py) + " click 1";
                if (!text.empty()) command += " key ctrl+a ctrl+k type --delay 5 " + tkdriver::shellWord(text);
                bool ok = system(command.c_str()) == 0;
                // "type" takes every word after it as text: the keys go in a run of their own.
                if (ok && !keys.empty())
                    ok = system(("DISPLAY=" + x.display() + " xdotool sleep 0.2 key " + keys).c_str()) == 0;
                usleep(300000);
                return ok;
            }
            usleep(20000);
        }
        return false;
    }
    // A script's reply from the display.
    std::string ask(const std::string &script) {
        tkpeer::Wish wish(dir, x.display(),
                          "wm withdraw .\nafter 10000 exit\nputs [send disp {" + script + "}]\nexit\n");
        if (!wish.ended(true)) return "no reply";
        std::string out = wish.output();
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    vltest::TempDir dir;
    tkdriver::NoticeAnswerer notices{x.display()};
};

TEST_F(LinkPanel, VerbsShowInTheFieldsAndFieldsAnswerTheVerbs) {
    vltest::Shape plane;
    plane.stream = false;
    vltest::writeVl(dir.file("two.ft2"), vltest::makeHeader(plane), vltest::ramp(32));
    vltest::Background display(dir, x.display(), "lumsket -tk disp -size 700 500 -in two.ft2 -read -draw", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();

    struct Case {
        const char *what;
        std::string verbs;             // sent first
        std::string field, text, key;  // then the user's edit of a field
        std::string query, reply;      // then asked
    };
    const std::vector<Case> cases = {
        // A level field edited reads every level field back.
        {"counts", "setCont 5 3", "First:", "", "Return", "getCont", "5 3"},
        {"levels", "setHi 100 * 1.5", "Factor:", "", "Return", "getHi", "100 31 1.5"},
        {"location", "cmndKey l\nsetLoc 7 3", "X:", "", "Return", "getLoc", "7 3 1 1"},
        // The phase fields are the phase: set by a script, kept by an edit,
        // changed by the user's typing.
        {"phase set", "setPhase 10.5 5", "P0:", "", "Return", "getPhase", "10.5 5"},
        {"phase typed", "", "P1:", "33.5", "Return", "getPhase", "10.5 33.5"},
        // The file pop-up's fields are the names while it is open.
        {"file set", "cmndKey S\nsetFile . one.ft2", "", "", "", "getFile", ". one.ft2"},
        {"file typed", "", "File:", "three.ft2", "", "getFile", ". three.ft2"},
        {"file kept", "setFile * four.ft2", "", "", "", "getFile", ". four.ft2"},
        // The limits window shows a zoom set by a script: its "Done" keeps it.
        {"zoom", "cmndKey L\nsetZoom * * 2 3", "Done", "", "", "getZoom", "2 X 1 8 Y 2 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.verbs.empty()) {
            EXPECT_EQ(ask(c.verbs), "okay") << display.errors();
        }
        if (!c.field.empty()) {
            ASSERT_TRUE(edit(c.field, c.text, c.key)) << c.field;
        }
        EXPECT_EQ(ask(c.query), c.reply) << display.errors();
    }
    EXPECT_EQ(notices.seen(), "");
    EXPECT_FALSE(display.ended());
}

}  // namespace

namespace {

// A file named at start is read by the canvas's repaints only with -read,
// on the repaint that -frp numbers; without -read nothing is read.
TEST_F(LinkPanel, TheFileNamedAtStartIsReadOnlyWithRead) {
    vltest::Shape plane;
    plane.stream = false;
    vltest::writeVl(dir.file("two.ft2"), vltest::makeHeader(plane), vltest::ramp(32));
    struct Case {
        const char *options;
        const char *zoom;  // "0": no data read
    };
    for (const Case c : {Case{"-in two.ft2", "0"}, Case{"-in two.ft2 -draw", "0"},
                         Case{"-in two.ft2 -read", "2 X 1 8 Y 1 4"}, Case{"-in two.ft2 -read -draw -noread", "0"},
                         Case{"-in two.ft2 -read -frp 9999", "0"}, Case{"-read -draw", "0"}}) {
        SCOPED_TRACE(c.options);
        vltest::Background display(dir, x.display(), std::string("lumsket -tk disp -size 600 440 ") + c.options, "lum");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
        // The repaints of the new window come within the first second.
        usleep(1000000);
        EXPECT_EQ(ask("getZoom"), c.zoom) << display.errors();
        kill(display.pid(), SIGTERM);
        display.ended(true);
    }
}

}  // namespace
