// Every verb of the display's command language sent from a brannel script
// with Tk's send, as one table: the reply of each, and an error (never
// "okay") for each verb that fails.
#include <gtest/gtest.h>
#include <signal.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"
#include "tkdriver.h"
#include "tkpeer.h"
#include "vlfile.h"
#include "xdisplay.h"

namespace {

// A display or script that waits for ever is killed after this long: a
// script's own `after ... exit` cannot fire while its `send` waits for a
// display held by a modal notice.
std::string timeLimited(const std::string &command, int seconds = 300) {
    return "timeout -s KILL " + std::to_string(seconds) + " " + command;
}

using vltest::has;

// How many times the part occurs in the text.
size_t occurrences(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) n++;
    return n;
}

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

// As many words as asked for, each after a blank.
std::string words(int count) {
    std::string text;
    for (int i = 1; i <= count; i++) text += " w" + std::to_string(i);
    return text;
}

// A command sent over the link and its reply: "ERROR: " and the message
// for a failure.
struct VerbCase {
    std::string command;
    std::string reply;
};

// Sends the commands in turn from a withdrawn brannel (script `name`.tcl in
// the folder), as a user's script does, and checks each reply. A failing verb
// answers at once: no modal notice may hold the sender (one would be answered
// here, and seen).
void expectReplies(const vltest::TempDir &dir, const std::string &xDisplay, const std::string &name,
                   const std::vector<VerbCase> &cases, const vltest::Background &display) {
    std::string tcl = "wm withdraw .\nafter 30000 exit\n";
    std::string expected;
    for (const auto &c : cases) {
        tcl += "if {[catch {send disp {" + c.command + "}} m]} {puts \"ERROR: $m\"} else {puts $m}\n";
        expected += c.reply + "\n";
    }
    tcl += "exit\n";
    vltest::writeText(dir.file(name + ".tcl"), tcl);
    tkdriver::NoticeAnswerer notices{xDisplay};
    const vltest::RunResult sent =
        vltest::runIn(dir, "DISPLAY=" + xDisplay + " " + timeLimited("brannel " + name + ".tcl -tk", 240));
    EXPECT_EQ(sent.out, expected) << sent.err << display.errors();
    EXPECT_EQ(notices.seen(), "");
}

class LumsketVerbs : public vltest::XServerTest {
protected:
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

    const std::vector<VerbCase> cases = {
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
        // A line splits into at most 511 words.
        {"notice" + words(510), "okay"},
        {"notice" + words(511), "ERROR: Error: more than 511 words in the command near line 1."},
    };

    vltest::Background display(dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in two.ft2 -read -draw"),
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();

    expectReplies(dir, x.display(), "verbs", cases, display);

    // The failures were shown to the user too, in the non-modal notice and
    // on standard error.
    EXPECT_TRUE(
        has(display.errors(), "Error interpreting command near line 1: Error: unknown ROI command noSuchVerb\n"))
        << display.errors();
    EXPECT_TRUE(has(display.errors(), "Error in free menu option near line 1.\n")) << display.errors();
    EXPECT_TRUE(has(display.errors(), "Error: more than 511 words in the command near line 1.\n")) << display.errors();
    EXPECT_FALSE(has(display.errors(), "roi.txt")) << display.errors();
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// A read that fails leaves no region, and the next read of data of the same
// sizes takes the whole plane (the zoom kept from the data before it is
// gone), where it took the single point 1, 1.
TEST_F(LumsketVerbs, AReadAfterAFailedOneShowsTheWholePlane) {
    vltest::Shape planes;
    planes.z = 2;
    planes.stream = false;
    vltest::writeVl(dir.file("planes.ft2"), vltest::makeHeader(planes), vltest::ramp(64));
    std::filesystem::resize_file(dir.file("planes.ft2"), 4 * (512 + 32));
    vltest::Background display(dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in planes.ft2 -read"),
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    expectReplies(dir, x.display(), "reads",
                  {{"setZoom 2 6 2 3", "okay"},
                   {"getZoom", "3 X 2 6 Y 2 3 Z 1"},
                   {"setLoc 4 2 2", "okay"},
                   {"getZoom", "3 X 0 0 Y 0 0 Z 2"},
                   {"setLoc 4 2 1", "okay"},
                   {"cmndKey R", "okay"},
                   {"getZoom", "3 X 1 8 Y 1 4 Z 1"}},
                  display);
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// "|) Run ROI Script" runs roi.txt of the display's folder, up to a line it
// cannot split; a file it cannot read runs nothing and the key fails, where
// the lines read before a read error ran and the key answered "okay".
TEST_F(LumsketVerbs, RunROIScriptFailsOnAFileItCannotRead) {
    vltest::Shape plane;
    plane.stream = false;
    vltest::writeVl(dir.file("two.ft2"), vltest::makeHeader(plane), vltest::ramp(32));
    vltest::Background display(dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in two.ft2 -read"),
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    vltest::writeText(dir.file("roi.txt"), "setCont 5 3\nsetZoom * * 2 3\n");
    expectReplies(dir, x.display(), "script", {{"cmndKey |", "okay"}, {"getCont", "5 3"}, {"getZoom", "2 X 1 8 Y 2 3"}},
                  display);
    // A line of more words than a command takes stops the file there,
    // named as the file's own line.
    vltest::writeText(dir.file("roi.txt"), "setCont 4 2\nnotice" + words(511) + "\nsetCont 6 6\n");
    expectReplies(dir, x.display(), "long", {{"cmndKey |", "okay"}, {"getCont", "4 2"}}, display);
    EXPECT_TRUE(has(display.errors(), "Error parsing roi.txt near line 2.\n")) << display.errors();
    std::filesystem::remove(dir.file("roi.txt"));
    std::filesystem::create_directory(dir.file("roi.txt"));
    expectReplies(dir, x.display(), "unread",
                  {{"cmndKey |", "ERROR: Error: cmndKey: the command of key | failed or is not built."}}, display);
    EXPECT_TRUE(has(display.errors(), "Error reading ROI file roi.txt\n")) << display.errors();
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// Numbers that no float holds (nan, inf, beyond a float), and points that
// the sender's axis does not have, are refused wherever a script or a peer
// gives them, with an error naming the value, and change nothing: the
// levels, the location and the slices stay as they were.
TEST_F(LumsketVerbs, NumbersTheDisplayCannotHoldAreRefused) {
    // X in the frequency domain, 1 ppm a point: point p at 8 - p ppm; Y in
    // the time domain, located by its points.
    vltest::Shape plane;
    plane.stream = false;
    std::vector<float> hdr = vltest::makeHeader(plane);
    vltest::setAxisWord(hdr, vltest::AxisWord::SW, 1, 800);
    vltest::setAxisWord(hdr, vltest::AxisWord::OBS, 1, 100);
    vltest::setAxisWord(hdr, vltest::AxisWord::FTFLAG, 1, 1);
    vltest::writeVl(dir.file("two.ft2"), hdr, vltest::ramp(32));
    auto status = [](int mode, const std::string &values) {
        return "updateStatus -tkID 1 -tkSendID 1 -updateMode " + std::to_string(mode) +
               " -mouseMode 8 -nodrag -group 0 -notp -xy -xSIZE 8 -xLAB X -xFT 1 -ySIZE 4 -yLAB Y -yFT 0 " + values;
    };
    // 1D spectra of 8 points, the third nan or the last -inf.
    vltest::Shape line;
    line.x = 8;
    line.y = 1;
    const std::vector<float> lineHdr = vltest::makeHeader(line);
    auto slice = [&](size_t at, float value) {
        std::vector<float> points = vltest::ramp(8);
        points[at] = value;
        return "recvSlice 0 " + hex(lineHdr.data(), 2048) + " " + hex(points.data(), points.size() * sizeof(float));
    };
    // Finite points on an axis whose width, frequency, origin or carrier
    // is no number.
    auto sliceOnAxis = [&](vltest::AxisWord word, float value) {
        std::vector<float> hdr = lineHdr;
        vltest::setAxisWord(hdr, word, 1, value);
        const std::vector<float> points = vltest::ramp(8);
        return "recvSlice 0 " + hex(hdr.data(), 2048) + " " + hex(points.data(), points.size() * sizeof(float));
    };

    const std::vector<VerbCase> cases = {
        {"setHi 100 200 1.5", "okay"},
        {"setHi nan * *", "ERROR: Error: setHi: nan is no contour level."},
        {"setHi * -inf *", "ERROR: Error: setHi: -inf is no contour level."},
        {"setHi 5 6 1e39", "ERROR: Error: setHi: 1e39 is no level factor."},
        {"getHi", "100 200 1.5"},
        // A peer's first level.
        {status(10, "-hi nan"), "ERROR: Error: updateStatus: nan is no contour level."},
        {"getHi", "100 200 1.5"},
        {status(10, "-hi 250"), "okay"},
        {"getHi", "250 200 1.5"},
        // A peer's location: X by its ppm value, Y by its point.
        {"setLoc 5 2", "okay"},
        {status(5, "-sX0 nan -iY0 3"), "ERROR: Error: updateStatus: nan is no ppm value."},
        {status(5, "-sX0 5 -iY0 2147483647"), "ERROR: Error: updateStatus: point 2147483647 is outside 1 to 4."},
        {status(2, "-iY0 -2147483648"), "ERROR: Error: updateStatus: point -2147483648 is outside 1 to 4."},
        {"getLoc", "5 2 1 1"},
        {status(5, "-sX0 5 -iY0 3"), "okay"},
        {"getLoc", "3 3 1 1"},
        // A peer's cursors, taken as the zoom box in 2D zoom mode.
        {status(12, "-hCursor 0 1 nan 2 0 0 ppm -vCursor 0 1 2 3 0 0 ppm"),
         "ERROR: Error: updateStatus: nan is no cursor value."},
        {slice(2, NAN), "ERROR: Error receiving 1D data."},
        {slice(7, -INFINITY), "ERROR: Error receiving 1D data."},
        {slice(7, 7), "okay"},
        {sliceOnAxis(vltest::AxisWord::SW, NAN), "ERROR: Error receiving 1D data."},
        {sliceOnAxis(vltest::AxisWord::SW, INFINITY), "ERROR: Error receiving 1D data."},
        {sliceOnAxis(vltest::AxisWord::OBS, -INFINITY), "ERROR: Error receiving 1D data."},
        {sliceOnAxis(vltest::AxisWord::ORIG, NAN), "ERROR: Error receiving 1D data."},
        {sliceOnAxis(vltest::AxisWord::CAR, NAN), "ERROR: Error receiving 1D data."},
        {sliceOnAxis(vltest::AxisWord::SW, 2000), "okay"},
    };

    vltest::Background display(dir, x.display(),
                               timeLimited("lumsket -tk disp -group 0 -size 600 440 -in two.ft2 -read -draw"), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    expectReplies(dir, x.display(), "values", cases, display);
    // The slices' own messages name the value.
    EXPECT_TRUE(has(display.errors(), "Error: recvSlice: nan at point 3 is no number.\n")) << display.errors();
    EXPECT_TRUE(has(display.errors(), "Error: recvSlice: -inf at point 8 is no number.\n")) << display.errors();
    for (const char *said :
         {"Error: recvSlice: nan is no spectral width.\n", "Error: recvSlice: inf is no spectral width.\n",
          "Error: recvSlice: -inf is no observe frequency.\n", "Error: recvSlice: nan is no origin.\n",
          "Error: recvSlice: nan is no carrier.\n"})
        EXPECT_TRUE(has(display.errors(), said)) << said << display.errors();
    EXPECT_FALSE(display.ended()) << display.errors();
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// Data whose noise is a sixth of the largest float or more: the first
// level that "-autoScale" takes from it (six times the noise) is held at
// the largest float, and "T) Estimate Noise" refuses it as a typed level
// is refused, keeping the level.
TEST_F(LumsketVerbs, NoiseLevelsBeyondAFloatAreHeldOrRefused) {
    vltest::Shape plane;
    plane.x = 64;
    plane.y = 48;
    plane.stream = false;
    std::vector<float> data;
    for (int y = 0; y < plane.y; y++)
        for (int x = 0; x < plane.x; x++) data.push_back((x + y) % 2 ? 3e37f : -3e37f);
    vltest::writeVl(dir.file("loud.ft2"), vltest::makeHeader(plane), data);
    vltest::Background display(
        dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in loud.ft2 -read -draw -autoScale"), "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    expectReplies(dir, x.display(), "noise",
                  {{"getHi", "3.40282e+38 3e+37 1.3"},
                   {"setHi 100 * *", "okay"},
                   {"cmndKey T", "ERROR: Error: cmndKey: the command of key T failed or is not built."},
                   {"getHi", "100 3e+37 1.3"}},
                  display);
    const std::string errors = display.errors();
    const size_t at = errors.find("Error: First: ");
    ASSERT_NE(at, std::string::npos) << errors;
    const std::string line = errors.substr(at, errors.find('\n', at) - at), tail = " is no contour level.";
    EXPECT_TRUE(line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0) << line;
    EXPECT_FALSE(has(errors, "inf")) << errors;
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// A peer's zoom box reaches a display in 2D zoom mode as a status message:
// the box's ppm values become the display's own box, and the peer's zoom
// zooms it to the points that the header's calibration gives those values.
TEST_F(LumsketVerbs, PeerZoomBoxAndZoomFollowTheCalibration) {
    vltest::Shape shape;
    shape.x = 64;
    shape.y = 48;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    const float sw[2] = {6400, 4800}, obs[2] = {500, 500}, orig[2] = {1000, -400};
    const int sizes[2] = {64, 48};
    for (int d = 1; d <= 2; d++) {
        vltest::setAxisWord(hdr, vltest::AxisWord::SW, d, sw[d - 1]);
        vltest::setAxisWord(hdr, vltest::AxisWord::OBS, d, obs[d - 1]);
        vltest::setAxisWord(hdr, vltest::AxisWord::ORIG, d, orig[d - 1]);
        vltest::setAxisWord(hdr, vltest::AxisWord::FTFLAG, d, 1);
    }
    std::vector<float> data(64 * 48);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<float>(i % 7);
    vltest::writeVl(dir.file("cal.ft2"), hdr, data);
    // ppm of a point: (origin + sw (n - point) / n) / obs.
    auto ppm = [&](int d, int point) {
        return (orig[d - 1] + sw[d - 1] * (sizes[d - 1] - point) / sizes[d - 1]) / obs[d - 1];
    };
    // The peer's cursors stand at X point 30 and Y point 20; its box marks
    // X 10 to 40 and Y 12 to 30.
    auto message = [&](int mode, int mouseMode, const char *drag = "-nodrag") {
        char text[1024];
        snprintf(text, sizeof text,
                 "updateStatus -tkID 1 -tkSendID 1 -updateMode %d -mouseMode %d %s -group 0 -notp -xy"
                 " -hCursor 0 %f %f %f 0 0 ppm -vCursor 0 %f %f %f 0 0 ppm"
                 " -xSIZE 64 -xLAB X -xFT 1 -xFIRST %f -xLAST %f -ySIZE 48 -yLAB Y -yFT 1 -yFIRST %f -yLAST %f",
                 mode, mouseMode, drag, ppm(2, 20), ppm(2, 12), ppm(2, 30), ppm(1, 30), ppm(1, 10), ppm(1, 40),
                 ppm(1, 1), ppm(1, 64), ppm(2, 1), ppm(2, 48));
        return std::string(text);
    };

    vltest::Background display(dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in cal.ft2 -read -draw"),
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    std::string tcl = "wm withdraw .\nafter 30000 exit\n";
    for (const std::string &command : {message(7, 8), std::string("getZoom"), std::string("cmndKey z"), message(6, 8),
                                       message(7, 8), std::string("getZoom"), std::string("cmndKey f"),
                                       std::string("cmndKey l"), message(5, 6, "-drag"), std::string("getLoc")})
        tcl += "if {[catch {send disp {" + command + "}} m]} {puts \"ERROR: $m\"} else {puts $m}\n";
    tcl += "exit\n";
    vltest::writeText(dir.file("peer.tcl"), tcl);
    tkdriver::NoticeAnswerer notices{x.display()};
    const vltest::RunResult sent =
        vltest::runIn(dir, "DISPLAY=" + x.display() + " " + timeLimited("brannel peer.tcl -tk", 240));
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = sent.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(sent.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), 10u) << sent.out << sent.err << display.errors();
    // Outside 2D zoom mode the peer's zoom changes nothing.
    EXPECT_EQ(lines[1], "2 X 1 64 Y 1 48");
    int x1 = 0, x3 = 0, y1 = 0, y3 = 0;
    ASSERT_EQ(sscanf(lines[5].c_str(), "2 X %d %d Y %d %d", &x1, &x3, &y1, &y3), 4) << lines[5];
    EXPECT_NEAR(x1, 10, 1);
    EXPECT_NEAR(x3, 40, 1);
    EXPECT_NEAR(y1, 12, 1);
    EXPECT_NEAR(y3, 30, 1);
    // A drag on the peer in location mode: the location follows the
    // peer's cursors through their ppm values.
    int lx = 0, ly = 0;
    ASSERT_EQ(sscanf(lines[9].c_str(), "%d %d 1 1", &lx, &ly), 2) << lines[9];
    EXPECT_NEAR(lx, 30, 1);
    EXPECT_NEAR(ly, 20, 1);
    // The location handler ran there: its readout is the window's title.
    Window w = vltest::findNamed(dpy, DefaultRootWindow(dpy), "canvas"), root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    while (w && XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        if (children) XFree(children);
        if (parent == root || !parent) break;
        w = parent;
    }
    char readout[64];
    snprintf(readout, sizeof readout, "Horiz(X): %4dPTS", lx);
    EXPECT_TRUE(has(vltest::windowName(dpy, w), readout)) << vltest::windowName(dpy, w);
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// On homonuclear data both axes carry the same label: a peer's X and Y
// location still land on the display's own X and Y axes.
TEST_F(LumsketVerbs, HomonuclearPeerLocationKeepsItsAxes) {
    vltest::Shape shape;
    shape.x = 64;
    shape.y = 48;
    shape.stream = false;
    std::vector<float> hdr = vltest::makeHeader(shape);
    for (int d = 1; d <= 2; d++) {
        vltest::setAxisWord(hdr, vltest::AxisWord::SW, d, 5000);
        vltest::setAxisWord(hdr, vltest::AxisWord::OBS, d, 500);
        vltest::setAxisWord(hdr, vltest::AxisWord::ORIG, d, 0);
        vltest::setAxisWord(hdr, vltest::AxisWord::FTFLAG, d, 1);
        char label[8] = "1H";
        memcpy(&hdr[static_cast<size_t>(d == 1 ? 16 : 18)], label, sizeof label);
    }
    vltest::writeVl(dir.file("homo.ft2"), hdr, std::vector<float>(64 * 48, 1.0f));
    // ppm of a point: (origin + sw (n - point) / n) / obs.
    auto ppm = [](int n, int point) { return 5000.0 * (n - point) / n / 500; };
    char text[1024];
    snprintf(text, sizeof text,
             "updateStatus -tkID 1 -tkSendID 1 -updateMode 5 -mouseMode 6 -nodrag -group 0 -notp -xy"
             " -xSIZE 64 -iX0 30 -sX0 %f -xLAB 1H -xFT 1 -xFIRST %f -xLAST %f"
             " -ySIZE 48 -yIL 0 -iY0 20 -sY0 %f -yLAB 1H -yFT 1 -yFIRST %f -yLAST %f",
             ppm(64, 30), ppm(64, 1), ppm(64, 64), ppm(48, 20), ppm(48, 1), ppm(48, 48));
    vltest::Background display(dir, x.display(), timeLimited("lumsket -tk disp -size 600 440 -in homo.ft2 -read -draw"),
                               "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    std::string tcl = "wm withdraw .\nafter 30000 exit\n";
    for (const std::string &command : {std::string(text), std::string("getLoc")})
        tcl += "if {[catch {send disp {" + command + "}} m]} {puts \"ERROR: $m\"} else {puts $m}\n";
    tcl += "exit\n";
    vltest::writeText(dir.file("homo.tcl"), tcl);
    const vltest::RunResult sent =
        vltest::runIn(dir, "DISPLAY=" + x.display() + " " + timeLimited("brannel homo.tcl -tk", 120));
    EXPECT_EQ(sent.out, "okay\n30 20 1 1\n") << sent.err << display.errors();
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

}  // namespace

// A script hands the display the first row of a plane file, header and all,
// as a user's script reads them from the file, and the received slice is
// then processed again, in a pipeline command and in the working
// directory's own 1D script. The script sees a stream of one vector with
// status bytes, whatever the file's header said of planes and counts, and
// the values come back as the row times the factors.
TEST_F(LumsketVerbs, ReceivedRowOfAPlaneFileIsProcessedAgain) {
    struct Case {
        const char *what;
        bool complexY;  // real rows of a plane whose Y axis is complex
    };
    for (const Case c : {Case{"real plane", false}, Case{"complex Y", true}}) {
        SCOPED_TRACE(c.what);
        vltest::TempDir here;
        vltest::Shape shape;
        shape.x = 16;
        shape.y = 6;
        shape.complexY = c.complexY;
        shape.stream = false;
        std::vector<float> hdr = vltest::makeHeader(shape);
        if (c.complexY) hdr[vltest::QUADFLAG] = 0;               // not every vector is real
        std::vector<float> data(c.complexY ? 16 * 12 : 16 * 6);  // complex Y: real and imaginary rows
        for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<float>((i * 37) % 23) - 11.0f;
        vltest::writeVl(here.file("plane.ft2"), hdr, data);
        // The 1D script keeps what the display sends it.
        vltest::writeText(here.file("proc1d.com"), "tee sent.dat | vorlund -fn MULT -c 3\n");

        vltest::Background display(here, x.display(),
                                   timeLimited("lumsket -tk disp -size 600 440 -in plane.ft2 -read -draw", 120), "lum");
        ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
        vltest::writeText(here.file("give.tcl"), R"tcl(wm withdraw .
after 60000 exit
proc hexOf {bytes} {
    binary scan $bytes H* digits
    return [string toupper $digits]
}
set f [open plane.ft2 r]
fconfigure $f -translation binary
set hdr [read $f 2048]
set row [read $f 64]
close $f
foreach s [list "recvSlice 0 [hexOf $hdr] [hexOf $row]" {vorlund MULT -c 2} {cmndKey p}] {
    if {[catch {send disp $s} m]} {puts "ERROR: $m"} else {puts $m}
}
exit
)tcl");
        tkdriver::NoticeAnswerer notices{x.display()};
        const vltest::RunResult sent =
            vltest::runIn(here, "DISPLAY=" + x.display() + " " + timeLimited("brannel give.tcl -tk", 60));
        EXPECT_EQ(sent.out, "okay\nDone: MULT -c 2\nokay\n") << sent.err << display.errors() << notices.seen();
        EXPECT_EQ(notices.seen(), "");

        // What the script got: a header of one vector with status bytes,
        // the status byte, the row doubled, the end byte.
        const std::vector<uint8_t> bytes = vltest::readBytes(here.file("sent.dat"));
        ASSERT_EQ(bytes.size(), 2048u + 1 + 64 + 1) << display.errors();
        std::vector<float> got(512 + 16);
        memcpy(got.data(), bytes.data(), 2048);
        memcpy(got.data() + 512, bytes.data() + 2049, 64);
        EXPECT_EQ(got[vltest::DIMCOUNT], 1);
        EXPECT_EQ(got[vltest::COUNT0], -1);
        EXPECT_EQ(got[vltest::QUADFLAG], 1);
        EXPECT_EQ(vltest::axisWord(got, vltest::AxisWord::SIZE, 1), 16);
        EXPECT_EQ(vltest::axisWord(got, vltest::AxisWord::QUAD, 1), 1);
        EXPECT_EQ(bytes[2048], '1');
        EXPECT_EQ(bytes.back(), '0');
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(got[static_cast<size_t>(512 + i)], 2 * data[static_cast<size_t>(i)]) << i;
        kill(display.pid(), SIGTERM);
        display.ended(true);
    }
}

// A received key whose processing fails names the key in its error, and
// the display goes on: the processing splits a command line of its own
// while the received line's words are still in use. Blocks of the size of
// a word vector are mapped on their own, so that a read of one after it has
// been freed ends the display instead of finding old words.
TEST_F(LumsketVerbs, AReceivedKeyWhoseProcessingFailsIsNamedInTheError) {
    vltest::Shape line;
    line.x = 64;
    line.y = 1;
    line.stream = false;
    std::vector<float> hdr = vltest::makeHeader(line);
    hdr[vltest::DIMCOUNT] = 1;
    vltest::writeVl(dir.file("one.ft1"), hdr, vltest::ramp(64));
    // The 1D script ends without an answer.
    vltest::writeText(dir.file("proc1d.com"), "exit 1\n");
    vltest::Background display(
        dir, x.display(),
        timeLimited("env GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4000 lumsket -tk disp -size 600 440 -in one.ft1 "
                    "-read -draw",
                    120),
        "lum");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "disp")) << display.errors();
    vltest::writeText(dir.file("key.tcl"), R"tcl(wm withdraw .
after 60000 exit
foreach s {{cmndKey p} {cmndKey p} getCont} {
    if {[catch {send disp $s} m]} {puts "ERROR: $m"} else {puts $m}
}
exit
)tcl");
    tkdriver::NoticeAnswerer notices{x.display()};
    const vltest::RunResult sent =
        vltest::runIn(dir, "DISPLAY=" + x.display() + " " + timeLimited("brannel key.tcl -tk", 60));
    const std::string failed = "ERROR: Error: cmndKey: the command of key p failed or is not built.\n";
    EXPECT_EQ(sent.out, failed + failed + "10 10\n") << sent.err << display.errors();
    EXPECT_FALSE(display.ended()) << display.errors();
    EXPECT_EQ(notices.seen(), "");
    kill(display.pid(), SIGTERM);
    display.ended(true);
}

// Queries answer the controlling script with a "RESPONSE" event and the
// sender with "okay": a key that is not there answers "KEY 0 0", a query
// of no known type "None" (and a line on standard error), never an error
// that holds the sender.
TEST_F(LumsketVerbs, QueriesAnswerWithAResponseEvent) {
    vltest::Shape plane;
    plane.stream = false;
    vltest::writeVl(dir.file("two.ft2"), vltest::makeHeader(plane), vltest::ramp(32));
    vltest::TempDir wishDir;
    tkpeer::Wish control(wishDir, x.display(), R"tcl(
wm withdraw .
tk appname ctl
after 30000 exit
proc nmrEvent {args} {puts "EVENT $args"; flush stdout}
proc ask {} {
    if {[catch {send "ctl #2" listen}]} {
        after 100 ask
        return
    }
    foreach q {{query -type roiKey -roi 5} {query -type bogus} {queryOnly -type cellKey -cell 3}} {
        if {[catch {send "ctl #2" $q} m]} {puts "ERROR: $m"} else {puts "REPLY $m"}
        flush stdout
    }
    after 1000 exit
}
ask
)tcl");
    ASSERT_TRUE(tkpeer::waitForName(dpy, "ctl"));
    tkdriver::NoticeAnswerer notices{x.display()};
    vltest::Background display(dir, x.display(), timeLimited("lumsket -tk ctl -size 600 440 -in two.ft2 -read", 60),
                               "lum");
    ASSERT_TRUE(control.ended(true));
    const std::string out = control.output();
    EXPECT_EQ(occurrences(out, "REPLY okay\n"), 3u) << out;
    EXPECT_EQ(occurrences(out, "EVENT RESPONSE KEY 0 0\n"), 2u) << out;
    EXPECT_EQ(occurrences(out, "EVENT RESPONSE None\n"), 1u) << out;
    EXPECT_TRUE(has(display.errors(), "Error: Unknown Query bogus.\n")) << display.errors();
    EXPECT_EQ(notices.seen(), "");
    kill(display.pid(), SIGTERM);
    display.ended(true);
}
