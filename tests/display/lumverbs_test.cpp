// Every verb of the display's command language sent from a brannel script
// with Tk's send, as one table: the reply of each, and an error (never
// "okay") for each verb that fails.
#include <gtest/gtest.h>
#include <signal.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "testutil.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xdisplay.h"

namespace {

using vltest::has;

// Bytes as upper-case hexadecimal digits, high digit first.
std::string hex(const void *data, size_t bytes) {
    std::string text;
    const auto *p = static_cast<const uint8_t *>(data);
    char two[3];
    for (size_t i = 0; i < bytes; i++) {
        snprintf(two, sizeof two, "%02X", p[i]);
        text += two;
    }
    return text;
}

class LumsketVerbs : public vltest::XServerTest {
protected:
    // Errors are modal notices: read and answered as they come.
    tkdriver::NoticeAnswerer notices{x.display()};
    vltest::TempDir dir;
};

TEST_F(LumsketVerbs, EachVerbAnswersAndFailuresAreErrors) {
    vltest::Shape plane;
    plane.stream = false;
    vltest::writeVl(dir.file("two.ft2"), vltest::makeHeader(plane), vltest::ramp(32));

    // A complex 1D spectrum of 32 points for recvSlice: reals, then
    // imaginaries. The processing round trip then runs on a row cut from the
    // plane.
    vltest::Shape line;
    line.x = 32;
    line.y = 1;
    line.complexX = true;
    std::vector<float> hdr = vltest::makeHeader(line);
    const std::vector<float> points = vltest::ramp(64);
    const std::string slice =
        "recvSlice 0 " + hex(hdr.data(), 2048) + " " + hex(points.data(), points.size() * sizeof(float));

    struct Case {
        std::string command;
        std::string reply;  // "ERROR: " and the message for a failure
    };
    const std::vector<Case> cases = {
        {"listen", "okay"},
        {"getCont", "10 10"},
        {"setCont 5 3", "okay"},
        {"getCont", "5 3"},
        {"setHi 100 * 1.5", "okay"},
        {"getHi", "100 31 1.5"},
        {"setFile . two.ft2", "okay"},
        {"getFile", ". two.ft2"},
        {"setZoom * * 2 3", "okay"},
        {"getZoom", "2 X 1 8 Y 2 3"},
        {"setLoc 5 2", "okay"},
        {"getLoc", "5 2 1 1"},
        {"cmndKey f", "okay"},
        {"getZoom", "2 X 1 8 Y 1 4"},
        {"mouse", "okay"},
        {"mouse -off", "okay"},
        {"menu -id 2 -cell 0 -title Peaks -text one two three", "okay"},
        {"freeMenu -id 2", "okay"},
        {"freeMenu -id 2", "ERROR: Error in free menu option near line 1."},
        {"menu -id -1", "ERROR: Error setting menu option near line 1."},
        {"log -on", "okay"},
        {"log -off", "okay"},
        {"log -out /nonexistent/dir/roi.log", "ERROR: Error setting log option near line 1."},
        {"query -type roiKey -roi 5", "okay"},
        {"queryOnly -type cellKey -cell 3", "okay"},
        {"notice hello there", "okay"},
        {"shell true", "okay"},
        {"shell false", "ERROR: Error executing system command near line 1."},
        {"setWindow -cell 99", "ERROR: Error: setWindow: no graphics cell 99."},
        {"cmndKey ~", "ERROR: Error: cmndKey: the command of key ~ failed or is not built."},
        {"vorlund", "ERROR: Error: vorlund: no processing command given."},
        {"vorlund MULT -c 2", "ERROR: Failed: MULT -c 2"},
        {"recvSlice 0 AB", "ERROR: Error receiving 1D data."},
        {slice, "okay"},
        {"cmndKey h", "okay"},
        {"vorlund MULT -c 2", "Done: MULT -c 2"},
        {"setPhase 10 5", "okay"},
        {"getPhase", "10 5"},
        {"setPhase 10", "ERROR: Error: setPhase: needs P0 and P1."},
        {"updateStatus -updateMode 1", "okay"},
        {"exit", "okay"},
        {"noSuchVerb 1", "ERROR: Error interpreting command near line 1:\nError: unknown ROI command noSuchVerb"},
    };

    vltest::Background display(dir, x.display(), "lumsket -tk disp -size 600 440 -in two.ft2 -read -draw", "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();

    std::string tcl = "wm withdraw .\nafter 30000 exit\n";
    std::string expected;
    for (const auto &c : cases) {
        tcl += "if {[catch {send disp {" + c.command + "}} m]} {puts \"ERROR: $m\"} else {puts $m}\n";
        expected += c.reply + "\n";
    }
    tcl += "exit\n";
    vltest::writeText(dir.file("verbs.tcl"), tcl);
    const vltest::RunResult sent = vltest::runIn(dir, "DISPLAY=" + x.display() + " brannel verbs.tcl -tk");
    EXPECT_EQ(sent.out, expected) << sent.err << display.errors();

    // The failures were shown to the user too, in error notices.
    EXPECT_TRUE(has(notices.seen(), "unknown ROI command noSuchVerb")) << notices.seen();
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

}  // namespace
