// The command labels against the list written out by hand, the menus, the
// contour steps and the point under a pixel, each checked against values
// worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "display/cmndtab.h"
#include "display/mousemode.h"

using namespace vl::lumsket;

namespace {

// One row for each label in table order: the first test compares the whole vector, so inserting,
// moving or rewording a table entry means making the same change here. The character before the ")
// " is the key that looks the label up. The menu test goes through the same list to find labels
// that no menu shows.
const std::vector<std::string> expectedLabels = {"?) Help",
                                                 "#) Delete 1D",
                                                 "s) 1D Settings",
                                                 "t) 2D Settings",
                                                 "A) 1D A-Axis",
                                                 "Q) Quit the Program",
                                                 "Z) 1D Z-Axis",
                                                 "a) Append 1D",
                                                 "b) 1D Both",
                                                 "c) Clear Graphics",
                                                 "d) Contours",
                                                 "f) 2D Full",
                                                 "h) 1D Horizontal",
                                                 "i) PixMap",
                                                 "j) Adjust",
                                                 "k) 2D Colors",
                                                 "l) 2D Location",
                                                 "m) Macro Edit",
                                                 "n) Choose",
                                                 "o) Close Pipe",
                                                 "q) Parameters",
                                                 "r) Read",
                                                 "1) 1D Toggle",
                                                 "2) 2D Toggle",
                                                 "v) 1D Vertical",
                                                 "F) 1D Full",
                                                 "w) Write",
                                                 "x) Erase Screen",
                                                 ".) 1D Zoom",
                                                 "z) 2D Zoom",
                                                 "p) Auto-Process 1D",
                                                 "e) Exit Mode",
                                                 "S) Select File",
                                                 "N) Vorlund Command",
                                                 "C) Calibrate Axis",
                                                 "P) Hard Copy Plot",
                                                 "@) 1D Location",
                                                 "&) Development",
                                                 "L) 2D Limits",
                                                 "D) Dot Plot",
                                                 "R) Read Only",
                                                 "u) Update Display",
                                                 "/) Axis Toggle",
                                                 "I) Info Window",
                                                 "T) Estimate Noise",
                                                 "K) Peak Detection",
                                                 "[) Draw Labels",
                                                 "]) Erase Labels",
                                                 "%) Peak Edit",
                                                 "H) Extract 2D HZ",
                                                 "V) Extract 2D VZ",
                                                 "G) Extract 2D HA (4D)",
                                                 "U) Extract 2D VA (4D)",
                                                 "Y) Extract 2D ZA (4D)",
                                                 "B) Previous Data",
                                                 "M) MVA Analysis",
                                                 "!) Shell Command",
                                                 "$) Phase Settings",
                                                 "<) Classify (Dist)",
                                                 ">) Classify (KMat)",
                                                 "6) Convert Bruker",
                                                 "7) Convert Varian",
                                                 "9) Convert Tovrane",
                                                 "8) Convert Other",
                                                 "|) Run ROI Script",
                                                 ",) Raise Panel",
                                                 "O) Draw All Planes"};

TEST(CommandTable, LabelsInOrderWithUniqueKeys) {
    std::vector<std::string> got;
    // The table carries no count: a null pointer ends it, and the walk relies on that.
    for (const char *const *l = cmndTable; *l; l++) got.push_back(*l);
    EXPECT_EQ(got, expectedLabels);
    // The list above has 67 rows, so indices 0 to 66 hold labels and the null sits at 67. A new
    // label moves this index as well.
    EXPECT_EQ(cmndTable[67], nullptr);
    std::set<char> keys;
    for (const auto &label : got) {
        EXPECT_EQ(label.substr(1, 2), ") ") << label;
        // The insert reports false for a character already in the set, which would make a lookup
        // by key ambiguous. Upper and lower case count as different keys, as with "a) Append 1D"
        // and "A) 1D A-Axis".
        EXPECT_TRUE(keys.insert(label[0]).second) << "key used twice: " << label;
        EXPECT_EQ(cmndLabel(label[0]), label);
    }
    // Only the lower case "x) Erase Screen" is in the table, so a null here shows both what an
    // unknown key gives and that the lookup does not fold case.
    EXPECT_EQ(cmndLabel('X'), nullptr);
}

// Works by elimination: every label that some menu offers goes into one set, and what is left of
// the full list must be exactly the five labels named below. A label added to the table but to no
// menu therefore fails here until it is put in a menu or in that set.
TEST(CommandTable, MenusHoldEveryLabelButTheKeyOnlyOnes) {
    std::set<std::string> shown;
    for (const char *menu : {"File", "Draw", "1D", "Mouse", "Peak", "Proc"})
        for (const auto &l : menuLabels(menu, false, false)) {
            EXPECT_NE(cmndLabel(l[0]), nullptr) << l;
            EXPECT_EQ(l, cmndLabel(l[0]));
            shown.insert(l);
        }
    // Asked again with both flags on, so that a label offered only under a flag also counts as
    // shown.
    for (const auto &l : menuLabels("Proc", true, true)) shown.insert(l);
    std::set<std::string> missing;
    for (const auto &l : expectedLabels)
        if (!shown.count(l)) missing.insert(l);
    // Both sides are sorted sets, so the order in which the five are written does not matter.
    EXPECT_EQ(missing, (std::set<std::string>{"?) Help", "u) Update Display", "&) Development", "M) MVA Analysis",
                                              "|) Run ROI Script"}));

    // With the first flag set the Draw menu has to open with the pixmap entry, followed by
    // contours, and must leave out the all-planes entry. Without flags its length is fixed at 12.
    const auto images = menuLabels("Draw", true, false);
    EXPECT_EQ(images[0], "i) PixMap");
    EXPECT_EQ(images[1], "d) Contours");
    EXPECT_EQ(std::count(images.begin(), images.end(), "O) Draw All Planes"), 0);
    EXPECT_EQ(menuLabels("Draw", false, false).size(), 12u);
}

TEST(CommandTable, InterpreterRunsInstalledLabelsOnlyAndRaisesAfter) {
    CommandInterpreter ci;
    std::vector<std::string> notices;
    // No call below passes a redraw value of -1, so finding 1 later proves that the callback ran
    // and got the caller's argument.
    int raised = 0, redrawSeen = -1;
    ci.notice = [&](const std::string &t) { notices.push_back(t); };
    ci.doAutoRaise = [&] { raised++; };
    // The callback is filed under the full label text, not the key alone. What it returns becomes
    // the result of cmnd_parse, here 7.
    ci.install("r) Read", [&](int redraw) {
        redrawSeen = redraw;
        return 7;
    });
    EXPECT_EQ(ci.cmnd_parse("r) Read", 1), 7);
    EXPECT_EQ(redrawSeen, 1);
    EXPECT_EQ(ci.cmnd_parse("r) read", 0), 0);  // case matters
    // Stops the test before the element access below if there is no notice. A count of one also
    // shows that the installed command ran without giving a notice.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Unknown Command: r) read");
    // One raise for the command that ran and one for the unknown label: failing to find a command
    // does not skip the raise.
    EXPECT_EQ(raised, 2);

    // A command that ends early raises nothing; the next one raises again.
    ci.install("a) Append 1D", [&](int) { return ci.endEarly(3); });
    EXPECT_EQ(ci.cmnd_parse("a) Append 1D", 0), 3);
    // Still 2, because endEarly passes its argument through as the result and holds back the raise
    // for this command.
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(ci.cmnd_parse("r) Read", 0), 7);
    // The suppression lasts for one command only; if it were not reset, the count would stay at 2
    // here.
    EXPECT_EQ(raised, 3);
}

TEST(ContourStep, LinearAndGeometricSteps) {
    // The defaults at the end let the accepted cases leave out the last two values; only a refused
    // step spells them out.
    struct Case {
        const char *name;
        LevelState before;
        int direction;
        float firstHi, lastHi;
        int status = 0;      // 1: refused, the levels as they were
        double reached = 0;  // the level a refused step reaches
    };
    // A third value other than 1 is a factor: up multiplies and down divides, so 100 goes to 200
    // or 50. At exactly 1 the step is the range over the sum of the two counts: (1100 - 100) / (6
    // + 4) = 100. A last value of 1 moves lastHi instead of firstHi. In the final row the step is
    // 6e38, too large for a float, yet -3e38 + 6e38 = 3e38 fits and must be accepted, so only the
    // level reached decides.
    const Case cases[] = {
        {"geometric up", {100, 1000, 2.0f, 10, 10, 0}, 1, 200, 1000},
        {"geometric down", {100, 1000, 2.0f, 10, 10, 0}, -1, 50, 1000},
        {"linear up", {100, 1100, 1.0f, 6, 4, 0}, 1, 200, 1100},
        {"linear down", {100, 1100, 1.0f, 6, 4, 0}, -1, 0, 1100},
        {"linear, no levels: whole range", {100, 1100, 1.0f, 0, 0, 0}, 1, 1100, 1100},
        {"image mode lowers the top", {100, 1100, 1.0f, 6, 4, 1}, -1, 100, 1000},
        {"image mode, geometric", {100, 1000, 2.0f, 6, 4, 1}, -1, 100, 500},
        // Steps to levels beyond a float (3.4e38).
        {"geometric up beyond", {3e38f, 0, 1.3f, 10, 10, 0}, 1, 3e38f, 0, 1, 3e38 * 1.3},
        {"geometric down beyond", {1e30f, 0, 1e-9f, 10, 10, 0}, -1, 1e30f, 0, 1, 1e39},
        {"linear down beyond", {-3.3e38f, 3.3e38f, 1.0f, 10, 10, 0}, -1, -3.3e38f, 3.3e38f, 1, -3.63e38},
        {"image mode, the top beyond", {0, 3e38f, 0.5f, 6, 4, 1}, -1, 0, 3e38f, 1, 6e38},
        {"linear up to the largest float", {-3e38f, 3e38f, 1.0f, 1, 0, 0}, 1, 3e38f, 3e38f},
    };
    for (const Case &c : cases) {
        // contourStep changes the state in place, so each case works on a copy and the table stays
        // constant.
        LevelState s = c.before;
        double reached = 0;
        EXPECT_EQ(contourStep(s, c.direction, &reached), c.status) << c.name;
        // For a refused step the expected levels equal the starting ones, so these two checks also
        // prove that nothing was half changed.
        EXPECT_FLOAT_EQ(s.firstHi, c.firstHi) << c.name;
        EXPECT_FLOAT_EQ(s.lastHi, c.lastHi) << c.name;
        if (c.status) {
            // Compared as a ratio because an absolute tolerance means nothing near 1e39. Accepted
            // cases are kept out, as their expected value is 0 and would be a divisor.
            EXPECT_NEAR(reached / c.reached, 1, 1e-6) << c.name;
        }
    }
}

TEST(PixelToPoint, HandWorkedCases) {
    // 512 x 128 points on a data area of 512 x 256 pixels at (50..561, 20..275).
    const CanvasView full{1, 512, 1, 128, 50, 561, 20, 275, 0, 0};
    // 100 points across 10 pixels.
    const CanvasView zoomed{100, 199, 1, 128, 0, 9, 20, 275, 0, 0};
    // The pixel comes first, then the point expected for it.
    struct Case {
        const char *name;
        CanvasView view;
        int px, py, x, y;
    };
    // Three copies of the full view that differ only in their flags, so any change in the result
    // comes from the flags alone.
    CanvasView trans = full, both = full, draw = full;
    trans.transposed = 1;
    draw.drawTransposed = 1;
    // The two flags cancel out: this view must give the same point as the one with neither set.
    both.transposed = both.drawTransposed = 1;
    // Each axis is first point + points * pixel offset / pixels, cut to an integer, with Y counted
    // up from the bottom edge. Zoomed pixel 3 gives 100 + 100 * 3 / 10 = 130. Both ends are
    // inclusive, so the right edge gives 190, not 199. Pixels outside the area are not clamped: 40
    // lies 10 left of 50 and gives 1 - 10 = -9.
    const Case cases[] = {
        {"lower left corner", full, 50, 275, 1, 1},
        {"upper right corner", full, 561, 20, 512, 128},  // 1 + 128*255/256 = 128.5
        {"middle", full, 305, 148, 256, 64},              // 1 + 128*127/256 = 64.5
        {"zoomed", zoomed, 3, 275, 130, 1},
        {"zoomed right edge", zoomed, 9, 275, 190, 1},
        {"left of the area", full, 40, 275, -9, 1},
        {"truncated toward zero", CanvasView{0, 2, 1, 1, 0, 1, 0, 0, 0, 0}, -1, 0, -1, 1},  // -1.5
        {"data transposed", trans, 305, 148, 255, 64},  // X 1 + 512*127/256, Y 1 + 128*255/512
        {"drawing transposed", draw, 305, 148, 255, 64},
        {"both transposed", both, 305, 148, 256, 64},
    };
    for (const Case &c : cases) {
        int x = 0, y = 0;
        pix2Pt(c.view, c.px, c.py, &x, &y);
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}

}  // namespace
