// The display's peaks as a user edits them: the peak edit mode entered
// with "%", peaks inserted with the left button, relabelled with the middle
// button and a typed label, deleted with the right button, and the table
// saved from the "Peak Detection" window that "K" opens; the written table
// and its ".old" back-up read back.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "background.h"
#include "readback.h"
#include "testutil.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xdisplay.h"

namespace {

// The rows of a peak table: the words of each line after the header.
std::vector<std::vector<std::string>> rows(const std::string &path) {
    std::istringstream in(vltest::readText(path));
    std::vector<std::vector<std::string>> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty() || w[0] == "VARS" || w[0] == "FORMAT" || w[0] == "NULLVALUE" || w[0] == "NULLSTRING") continue;
        out.push_back(w);
    }
    return out;
}

class PeakEditing : public vltest::XServerTest {
protected:
    // What xdotool does, then a round trip over the link: the display
    // answers once it has served every event before it, so that the keys
    // that follow find the keyboard where the last step put it and a table
    // that a click saved is written.
    void xdo(const std::string &args) {
        ASSERT_EQ(system(("DISPLAY=" + x.display() + " xdotool " + args).c_str()), 0) << args;
        served();
    }
    void served() { readback::replies(x.display(), {"getLoc"}); }
    // Waits for the shown button with the name, clicks it and waits until
    // the display has served the click.
    void clickNamed(const std::string &name) {
        ASSERT_TRUE(tkdriver::clickShown(dpy, x.display(), name)) << name << " never showed";
        served();
    }
    vltest::TempDir dir;
    tkdriver::NoticeAnswerer notices{x.display()};
};

TEST_F(PeakEditing, InsertRelabelDeleteAndSaveWithTheBackUp) {
    // A plane of 64 by 32 points with two tall points.
    vltest::Shape shape;
    shape.x = 64;
    shape.y = 32;
    shape.stream = false;
    std::vector<float> data(64 * 32, 1.0f);
    data[20 * 64 + 16] = 500;
    data[24 * 64 + 40] = 800;
    vltest::writeVl(dir.file("t.ft2"), vltest::makeHeader(shape), data);
    vltest::Background display(dir, x.display(), "lumsket -read -draw -tk disp -in t.ft2 -size 600 700", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    served();

    // Two points low in the data area, clear of the window that "K" opens.
    // The pointer enters the canvas, which takes the keyboard, before the
    // keys are typed.
    const int ax = 150, bx = 350, y = 330;
    xdo("mousemove --sync " + std::to_string(ax) + " " + std::to_string(y));
    xdo("key percent");
    xdo("click 1");
    xdo("mousemove --sync " + std::to_string(bx) + " " + std::to_string(y) + " click 1");
    xdo("key K");
    clickNamed("Save");
    auto first = rows(dir.file("test.tab"));
    ASSERT_EQ(first.size(), 2u) << display.errors();
    EXPECT_EQ(first[0][0], "1");
    EXPECT_EQ(first[1][0], "2");
    // The left one lies left of the right one, on the same row.
    EXPECT_LT(atof(first[0][1].c_str()), atof(first[1][1].c_str()));
    EXPECT_NEAR(atof(first[0][2].c_str()), atof(first[1][2].c_str()), 1.0);

    // Relabel the first: the label entry starts with its label; replace it.
    xdo("mousemove --sync " + std::to_string(ax) + " " + std::to_string(y) + " click 2");
    xdo("key BackSpace BackSpace type 7");
    xdo("key Return");
    // Delete the second.
    xdo("mousemove --sync " + std::to_string(bx) + " " + std::to_string(y) + " click 3");
    clickNamed("Save");
    const auto second = rows(dir.file("test.tab"));
    ASSERT_EQ(second.size(), 1u) << vltest::readText(dir.file("test.tab")) << display.errors();
    EXPECT_EQ(second[0][0], "7");
    EXPECT_EQ(second[0][1], first[0][1]);
    // The back-up holds the table as it was before this save.
    EXPECT_EQ(rows(dir.file("test.tab.old")), first);
    // The display reports signals and goes on: it is stopped for good.
    kill(display.pid(), SIGKILL);
    display.ended(true);
}

}  // namespace
