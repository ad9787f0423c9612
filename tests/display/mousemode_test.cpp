// Mode changes: where leaving a mode leads, what it undoes, and the help
// lines of the modes.
#include <gtest/gtest.h>

#include <string>

#include "display/mousemode.h"

using namespace vl::lumsket;

namespace {

// Each row starts from a fresh MouseState, makes one mouseOff2 call and checks both the resulting
// fields and how often each callback ran.
TEST(MouseMode, LeavingAModeReturnsWhereItShouldAndUndoesItsMarks) {
    struct Case {
        const char *name;
        // The mode asked for is not always the one reached: with to = 0, leaving 8 lands on 6 or
        // 11 when prev holds that value, but on 0 when prev is 1.
        int prev, from, to;
        // pkDim decides the slice count on the way from 5 to 11: two slices stay two with pkDim 2,
        // and become one with pkDim 1.
        int slices, pkDim;
        int expectMode, expectSlices, boxErased, cursorsErased;
    };
    const Case cases[] = {
        {"location back to its trace", 1, 6, 0, 1, 0, 1, 1, 0, 1},
        {"location to none from none", 0, 6, 0, 1, 0, 0, 1, 0, 1},
        {"2D zoom back to location", 6, 8, 0, 0, 0, 6, 0, 1, 0},
        {"2D zoom back to peak edit", 11, 8, 0, 0, 0, 11, 0, 1, 0},
        {"2D zoom from a trace to none", 1, 8, 0, 0, 0, 0, 0, 1, 0},
        {"1D zoom erases its box", 1, 7, 1, 1, 0, 1, 1, 1, 0},
        {"both traces into 1D zoom drop the second", 0, 5, 7, 2, 0, 7, 1, 0, 0},
        {"both traces into 2D peaks keep both", 0, 5, 11, 2, 2, 11, 2, 0, 0},
        {"both traces into 1D peaks drop the second", 0, 5, 11, 2, 1, 11, 1, 0, 0},
        {"text entry back to where it was", 8, -3, 0, 0, 0, 8, 0, 0, 0},
    };
    for (const Case &c : cases) {
        MouseState s;
        int box = 0, cursors = 0, shown = 0;
        s.prevMouseMode = c.prev;
        s.mouseMode = c.from;
        s.sliceCount = c.slices;
        s.pkDimCount = c.pkDim;
        // Starts set, so that the check below can tell a cleared flag from one left alone.
        s.dragFlag = 1;
        s.eraseZoomBox = [&] { box++; };
        s.eraseLocCursors = [&] { cursors++; };
        s.showMouse = [&] { shown++; };
        EXPECT_EQ(mouseOff2(s, c.to), 0);
        EXPECT_EQ(s.mouseMode, c.expectMode) << c.name;
        // The mode just left becomes the previous one, even when the call returned to the old
        // previous mode: prev 6, from 8 ends with mode 6 and previous 8.
        EXPECT_EQ(s.prevMouseMode, c.from) << c.name;
        EXPECT_EQ(s.sliceCount, c.expectSlices) << c.name;
        EXPECT_EQ(box, c.boxErased) << c.name;
        EXPECT_EQ(cursors, c.cursorsErased) << c.name;
        EXPECT_EQ(s.dragFlag, c.expectMode == 0 ? 0 : 1) << c.name;
        EXPECT_EQ(shown, 1) << c.name;
    }
}

TEST(MouseMode, HelpLines) {
    EXPECT_EQ(mouseHelpLine(1, "Lumsket", "12.1", "2025.092.15.17"),
              " Horizontal 1D.    Inside: [Select] [Pan] [Zoom]   Outside: [Phase Pivot] [Scale] [Offset]   Use 'e' "
              "to exit.");
    EXPECT_EQ(mouseHelpLine(8, "Lumsket", "12.1", "x"),
              " 2D Zoom. Inside: [Corner/Edge] [Center] [Click to Zoom] Outside: [Exit] [Click for Statistics] [Click "
              "for Full 2D]  Use 'e' to exit.");
    // Of the modes tried here, only 0 puts the name, version and revision arguments into its text.
    EXPECT_EQ(mouseHelpLine(0, "Lumsket", "12.1", "2025.092.15.17"),
              " Lumsket Version 12.1 Rev 2025.092.15.17 64-bit    Mouse Wheel Enabled.   Use the Right Mouse Button "
              "for Pull-Down Menus.   Use 'Q' to quit the program.");
    EXPECT_EQ(mouseHelpLine(10, "Lumsket", "", ""), "");
}

}  // namespace
