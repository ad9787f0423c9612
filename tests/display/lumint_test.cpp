// The display's interaction without a window: mouse-mode changes and
// their help lines, the box handles, the wheel on 3D and 4D data, traces
// cut by commands and by typed locations, canvas text entry and the key
// commands' guards.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "display/lumint.h"
#include "display/lumlink.h"
#include "display/lumvars.h"
#include "display/notices.h"
#include "testutil.h"
#include "vlfile.h"

namespace {

using namespace vl::lumsket;
using vl::tk::CanvasEvent;
using vl::tk::CanvasEventKind;

// A display of 8 points by 4 rows (value 100 row + column) whose data area
// is 400 by 200 pixels, with no window.
class Interact : public ::testing::Test {
protected:
    void SetUp() override {
        draw.vars = &v;
        draw.view = &view;
        draw.slices = &slices;
        link.view = &view;
        link.draw = &draw;
        v.globalCellX = 9;
        v.globalCellY = 15;
        view.dataExists = 1;
        view.dimCount = 2;
        view.size = 8;
        view.specnum = 4;
        for (int r = 1; r <= 4; r++)
            for (int c = 1; c <= 8; c++) view.matrix.push_back(static_cast<float>(100 * r + c));
        view.minVal = 101;
        view.maxVal = 408;
        view.izX1 = view.izY1 = 1;
        view.izX3 = 8;
        view.izY3 = 4;
        draw.dataXMin = 100, draw.dataXMax = 499, draw.dataYMin = 50, draw.dataYMax = 249;
        installCommandBodies(in);
    }

    std::vector<float> row(int r) const { return {view.matrix.begin() + (r - 1) * 8, view.matrix.begin() + r * 8}; }
    std::vector<float> column(int c) const {
        std::vector<float> values;
        for (int r = 1; r <= 4; r++) values.push_back(view.matrix[static_cast<size_t>((r - 1) * 8 + c - 1)]);
        return values;
    }
    static CanvasEvent event(CanvasEventKind kind, int code, bool up, int x, int y, unsigned state = 0) {
        CanvasEvent e;
        e.kind = kind;
        e.code = code;
        e.up = up;
        e.x = x;
        e.y = y;
        e.state = state;
        return e;
    }
    static CanvasEvent key(char c, bool up = false) {
        CanvasEvent e = event(CanvasEventKind::CanvasKey, static_cast<unsigned char>(c), up, 0, 0);
        e.action = static_cast<unsigned char>(c);
        return e;
    }
    int run(const char *label) { return commands.cmnd_parse(label, 0); }

    DisplayVars v;
    ViewState view;
    LinkState link;
    DrawContext draw;
    SliceTable slices;
    CommandInterpreter commands;
    Interaction in{v, view, link, draw, slices, commands};
};

TEST_F(Interact, ModesReturnWhereTheyCameFromAndShowTheirHelpLines) {
    run("h) 1D Horizontal");
    EXPECT_EQ(draw.mouseMode, 1);
    EXPECT_EQ(in.title.rfind(" Horizontal 1D. ", 0), 0u) << in.title;
    run("l) 2D Location");
    EXPECT_EQ(in.title, " Location and Intensity.   [Select] [Select] [Save as Info]   Use 'e' to exit.");
    run("e) Exit Mode");
    EXPECT_EQ(draw.mouseMode, 1);  // back to the trace it came from
    EXPECT_EQ(slices.count, 1);

    // "e" in a trace mode drops every slice and phase.
    draw.p0List = {30, 40, 50, 60};
    draw.pivotList = {3, 4, 5, 6};
    run("e) Exit Mode");
    EXPECT_EQ(draw.mouseMode, 0);
    EXPECT_EQ(slices.count, 0);
    EXPECT_EQ(draw.p0List, (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(draw.pivotList, (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_NE(in.title.find("Use 'Q' to quit the program."), std::string::npos) << in.title;

    // Both traces, then 1D zoom: only the horizontal one stays.
    run("b) 1D Both");
    EXPECT_EQ(draw.mouseMode, 5);
    ASSERT_EQ(slices.count, 2);
    EXPECT_EQ(slices.list[1].axis, 2);
    run(".) 1D Zoom");
    EXPECT_EQ(draw.mouseMode, 7);
    ASSERT_EQ(slices.count, 1);
    EXPECT_EQ(slices.list[0].axis, 1);
    // Location from mode 0 goes back to mode 0; 2D zoom twice is one zoom.
    run("e) Exit Mode");
    EXPECT_EQ(draw.mouseMode, 5);
    run("e) Exit Mode");
    run("l) 2D Location");
    run("e) Exit Mode");
    EXPECT_EQ(draw.mouseMode, 0);
    run("z) 2D Zoom");
    run("z) 2D Zoom");
    EXPECT_EQ(in.prevMouseMode, 0);
    run("e) Exit Mode");
    EXPECT_EQ(draw.mouseMode, 0);

    // No Z axis in 2D data, no A axis in 3D data.
    run("Z) 1D Z-Axis");
    EXPECT_EQ(draw.mouseMode, 0);
    view.dimCount = 3;
    run("A) 1D A-Axis");
    EXPECT_EQ(draw.mouseMode, 0);
    run("Z) 1D Z-Axis");
    EXPECT_EQ(draw.mouseMode, 3);
    EXPECT_EQ(view.currentDim, 3);
}

TEST_F(Interact, TracesCutTheRowOrColumnUnderThePointerOrTheTypedLocation) {
    view.currentXLoc = 5;
    view.currentYLoc = 3;
    run("h) 1D Horizontal");
    EXPECT_EQ(slices.list[0].rdata, row(3));
    // A left press at a pixel: the row the pixel-to-point rule gives.
    // y 200 is 49 pixels up of 200: 1 + 4 * 49 / 200 = 1.98, row 1.
    CanvasEvent press = event(CanvasEventKind::CanvasButton, 1, false, 300, 200);
    nmr_event_proc(in, press);
    EXPECT_EQ(view.currentYLoc, 1);
    EXPECT_EQ(slices.list[0].rdata, row(1));
    press.y = 60;  // 189 up: 1 + 4 * 189 / 200 = 4.78
    nmr_event_proc(in, press);
    EXPECT_EQ(slices.list[0].rdata, row(4));
    // A release of the middle button changes nothing; a key release runs
    // nothing.
    nmr_event_proc(in, event(CanvasEventKind::CanvasButton, 2, true, 300, 200));
    nmr_event_proc(in, key('v', true));
    EXPECT_EQ(draw.mouseMode, 1);
    EXPECT_EQ(slices.list[0].rdata, row(4));

    // Typing an X location changes nothing for a row trace, and X = 0 shows
    // the last column in the column trace.
    setXLoc(in, 2, 1, 1);
    EXPECT_EQ(view.currentXLoc, 5);
    run("v) 1D Vertical");
    EXPECT_EQ(slices.list[0].rdata, column(5));
    setXLoc(in, 0, 1, 1);
    EXPECT_EQ(view.currentXLoc, 8);
    EXPECT_EQ(slices.list[0].rdata, column(8));
    setXLoc(in, 9, 1, 1);
    EXPECT_EQ(slices.list[0].rdata, column(1));

    // With the drawing transposed "h" cuts columns, and so does a press:
    // the column is the point across the screen's height, x 300 is 200 of
    // 400 pixels across the rows: 1 + 4 * 200 / 400 = row 3; y 100 is 149
    // up of 200: 1 + 8 * 149 / 200 = column 6.
    run("e) Exit Mode");
    v.drawTransposed = 1;
    run("h) 1D Horizontal");
    EXPECT_EQ(slices.list[0].axis, 2);
    nmr_event_proc(in, event(CanvasEventKind::CanvasButton, 1, false, 300, 100));
    EXPECT_EQ(slices.list[0].rdata, column(6));
    EXPECT_EQ(view.currentXLoc, 6);
    // Typed locations in mode 5 leave the offset as it was.
    v.drawTransposed = 0;
    run("b) 1D Both");
    const float offset = in.yAxisOffset;
    setXLoc(in, 3, 1, 1);
    setYLoc(in, 2, 1, 1);
    EXPECT_EQ(in.yAxisOffset, offset);
    EXPECT_EQ(slices.list[0].rdata, row(2));
    EXPECT_EQ(slices.list[1].rdata, column(3));
}

TEST_F(Interact, TheWheelStepsPlanesInsideAndLevelsOutside) {
    view.dimCount = 4;
    view.zSize = 3;
    view.aSize = 2;
    struct Case {
        int z, a, code;
        bool up, shift;
        int wantZ, wantA;
    };
    const int UP = vl::tk::WHEEL_UP, DOWN = vl::tk::WHEEL_DOWN;
    const Case cases[] = {
        {3, 1, UP, true, false, 1, 2},  {1, 2, DOWN, true, false, 3, 1}, {1, 1, DOWN, true, false, 3, 2},
        {2, 1, UP, true, true, 2, 2},   {2, 2, UP, true, false, 3, 2},   {2, 2, DOWN, true, true, 2, 1},
        {2, 1, UP, false, false, 2, 1},  // a press does nothing
    };
    for (const auto &c : cases) {
        v.zPlane = c.z;
        v.aPlane = c.a;
        nmr_event_proc(in, event(CanvasEventKind::CanvasWheel, c.code, c.up, 300, 150, c.shift ? ShiftMask : 0));
        EXPECT_EQ(v.zPlane, c.wantZ) << c.z << " " << c.a;
        EXPECT_EQ(v.aPlane, c.wantA) << c.z << " " << c.a;
        EXPECT_EQ(view.currentPlane, (v.aPlane - 1) * 3 + v.zPlane);
    }
    // Outside the data area the first level steps, by the factor or, with
    // linear levels and none configured, by the whole range.
    v.firstHi = 100;
    nmr_event_proc(in, event(CanvasEventKind::CanvasWheel, UP, true, 20, 150));
    EXPECT_FLOAT_EQ(v.firstHi, 130);
    v.levelFactor = 1.0f;
    v.plusLevels = v.minusLevels = 0;
    v.firstHi = 10;
    v.lastHi = 50;
    nmr_event_proc(in, event(CanvasEventKind::CanvasWheel, DOWN, true, 300, 260));
    EXPECT_FLOAT_EQ(v.firstHi, -30);
}

TEST_F(Interact, OneDZoomFillsTheDataAreaWithTheBox) {
    view.currentYLoc = 2;
    run("h) 1D Horizontal");
    run(".) 1D Zoom");
    ASSERT_EQ(draw.mouseMode, 7);
    SliceRecord &s = slices.list[0];
    ASSERT_FLOAT_EQ(s.yOffset, 0.15f);
    const float scale = s.scale;
    // The baseline is at 249 - 199 * 0.15 = 219.15, pixel 219: a box from
    // it up by 100 pixels gives the offset 1 / 101.
    draw.pixX1 = 200, draw.pixX3 = 400, draw.pixY1 = 119, draw.pixY3 = 219;
    mouse_proc_zoom1d(in, event(CanvasEventKind::CanvasButton, 3, true, 300, 150));
    EXPECT_FLOAT_EQ(s.yOffset, 1.0f / 101);
    EXPECT_FLOAT_EQ(s.scale, scale * 200 / 101);
    EXPECT_EQ(s.first, 2);  // 1 + 100 * 7 / 399
    EXPECT_EQ(s.last, 6);   // 1 + 300 * 7 / 399
    // A right release outside shows every point at the scale of the
    // slice's range; the offset stays.
    mouse_proc_zoom1d(in, event(CanvasEventKind::CanvasButton, 3, true, 10, 10));
    EXPECT_EQ(s.first, 1);
    EXPECT_EQ(s.last, 8);
    EXPECT_FLOAT_EQ(s.scale, 199.0f / 307);
    EXPECT_FLOAT_EQ(s.yOffset, 1.0f / 101);
    // A left release outside goes back to the trace.
    mouse_proc_zoom1d(in, event(CanvasEventKind::CanvasButton, 1, true, 10, 10));
    EXPECT_EQ(draw.mouseMode, 1);
}

TEST_F(Interact, ScanOutsideShowsThePlaneOfItsPointWhenEnteredFromAPlaneTrace) {
    view.dimCount = 3;
    view.zSize = 5;
    const std::vector<float> vec = {5, 4, 3, 2, 1}, zeros(5, 0.0f);
    for (const int from : {MOUSE_1D_H, MOUSE_1D_Z}) {
        SCOPED_TRACE(from);
        run("e) Exit Mode");
        mouseOff(in, from);
        allocSlice(slices.list[0], vec.data(), zeros.data(), 5, from == MOUSE_1D_Z ? 3 : 1, 1, 0.15f, 1, 5, 1, 5, 0, 0,
                   0, 1, -1, "Z");
        slices.count = 1;
        v.zPlane = 1;
        run("@) 1D Location");
        ASSERT_EQ(draw.mouseMode, 9);
        // The band on the middle third: points 1 + 5 * 133 / 400 and
        // 1 + 5 * 266 / 400.
        EXPECT_EQ(in.title.substr(0, 9), " [2   PTS") << in.title;
        nmr_event_proc(in, event(CanvasEventKind::CanvasButton, 1, false, 20, 20));
        EXPECT_EQ(draw.mouseMode, from == MOUSE_1D_Z ? MOUSE_1D_Z : 9);
        EXPECT_EQ(v.zPlane, from == MOUSE_1D_Z ? 2 : 1);
    }
}

TEST_F(Interact, LocationsGoToTheTableNumberedPerDataSet) {
    std::string table;
    in.hooks.appendInfo = [&table](const std::string &text) {
        table += text;
        return 0;
    };
    // Complex rows: 8 real values, then 8 imaginary ones.
    view.quadState = 2;
    view.matrix.clear();
    for (int r = 1; r <= 4; r++)
        for (int c = 1; c <= 16; c++) view.matrix.push_back(c <= 8 ? 100.0f * r + c : -1.0f * (100 * r + c - 8));
    view.prevInName = "./a.ft2";
    run("l) 2D Location");
    // x 300 is 200 across of 400: 1 + 8 * 200 / 400 = point 5; y 100 is
    // 149 up of 200: 1 + 4 * 149 / 200 = row 3.
    nmr_event_proc(in, event(CanvasEventKind::CanvasButton, 3, false, 300, 100));
    EXPECT_NE(in.title.find("   Real:  3.0500e+02 Imag: -3.0500e+02"), std::string::npos) << in.title;
    nmr_event_proc(in, event(CanvasEventKind::CanvasButton, 1, false, 120, 240));
    EXPECT_EQ(view.currentXLoc, 1);
    nmr_event_proc(in, event(CanvasEventKind::CanvasButton, 3, false, 120, 240));
    view.prevInName = "./b.ft2";
    nmr_event_proc(in, event(CanvasEventKind::CanvasButton, 3, false, 300, 100));
    auto count = [&table](const std::string &text) {
        size_t n = 0;
        for (size_t at = table.find(text); at != std::string::npos; at = table.find(text, at + 1)) n++;
        return n;
    };
    EXPECT_EQ(count("REMARK Manual Locations "), 2u) << table;
    EXPECT_EQ(count("FORMAT %4d %7.2f %7.2f %8.3f %8.3f %6.3f %6.3f %+8e %+8e\n\n"), 2u) << table;
    EXPECT_EQ(count("\n    1    5.000    3.000 "), 2u) << table;
    EXPECT_EQ(count("\n    2    1.000    1.000 "), 1u) << table;
    // The height is the real value of the readout.
    EXPECT_NE(table.find("  2.000  2.000  3.050000e+02 0.000000e+00\n"), std::string::npos) << table;
}

TEST_F(Interact, PlanesWrapOnlyWhereThereArePlanes) {
    v.zPlane = 1;
    setZPlane(in, 5, 0);
    EXPECT_EQ(v.zPlane, 5);  // 2D data keep the number given
    view.dimCount = 3;
    view.zSize = 3;
    for (const auto &[plane, shown] : {std::pair{0, 3}, {4, 1}, {2, 2}}) {
        setZPlane(in, plane, 0);
        EXPECT_EQ(v.zPlane, shown) << plane;
    }
    // Drawing every plane of 4D data reads each once and keeps the
    // settings it changes meanwhile.
    view.dimCount = 4;
    view.aSize = 2;
    v.autoDraw = 1;
    v.freezeZoom = 0;
    std::vector<std::pair<int, int>> read;
    in.hooks.readData = [&] {
        read.emplace_back(v.aPlane, v.zPlane);
        EXPECT_EQ(v.autoDraw, 0);
        EXPECT_EQ(v.freezeZoom, 2);
        return 0;
    };
    testing::internal::CaptureStderr();
    run("O) Draw All Planes");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Drawing Time: "), std::string::npos);
    EXPECT_EQ(read, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
    EXPECT_EQ(v.autoDraw, 1);
    EXPECT_EQ(v.freezeZoom, 0);
    EXPECT_EQ(view.currentPlane, 6);
}

TEST_F(Interact, BoxHandlesByQuadrant) {
    draw.pixX1 = 100, draw.pixX3 = 300, draw.pixY1 = 100, draw.pixY3 = 200;  // centre 200, 150
    const struct {
        int x, y, handle;
    } cases[] = {
        {105, 148, 2}, {102, 102, 3}, {195, 104, 4}, {296, 103, 5}, {297, 152, 6},
        {298, 198, 7}, {205, 197, 8}, {101, 199, 1}, {103, 160, 2}, {290, 140, 6},
    };
    for (const auto &c : cases) EXPECT_EQ(boxNearest(in, c.x, c.y), c.handle) << c.x << " " << c.y;
}

TEST_F(Interact, CanvasTextTakesEveryTypedCharacterUntilReturn) {
    std::vector<std::string> got;
    run("h) 1D Horizontal");
    getCanvasText(in, 10, 10, "ab", [this, &got](const std::string &text) {
        got.push_back(text);
        return mouseOff(in, 0);
    });
    EXPECT_EQ(draw.mouseMode, MOUSE_TEXT);
    EXPECT_EQ(in.title, " Text Entry: Type <enter> key when done.    Backspace: ^H    Erase Line: ^U ");
    for (char c : std::string("cz")) nmr_event_proc(in, key(c));  // "z" is text here, not 2D zoom
    EXPECT_EQ(in.canvasText, "abcz");
    nmr_event_proc(in, key(8));
    EXPECT_EQ(in.canvasText, "abc");
    nmr_event_proc(in, key(21));
    EXPECT_EQ(in.canvasText, "");
    nmr_event_proc(in, key(127));
    EXPECT_EQ(in.canvasText, "");
    nmr_event_proc(in, key('x'));
    nmr_event_proc(in, key(13));
    EXPECT_EQ(got, std::vector<std::string>{"x"});
    EXPECT_EQ(draw.mouseMode, 1);  // back to the mode before the text
    // Text beyond 1023 characters overwrites the last one.
    getCanvasText(in, 10, 10, std::string(1030, 'a'), [](const std::string &) { return 0; });
    EXPECT_EQ(in.canvasText.size(), 1023u);
    nmr_event_proc(in, key('b'));
    EXPECT_EQ(in.canvasText.size(), 1023u);
    EXPECT_EQ(in.canvasText.back(), 'b');
}

TEST_F(Interact, KeysWithoutACommandAndCommandGuards) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(char_parse(in, '+'), 1);
    EXPECT_EQ(char_parse(in, 1), 1);
    // 64 slices: no 65th.
    slices.count = 64;
    run("a) Append 1D");
    EXPECT_EQ(slices.count, 64);
    slices.count = 0;
    // A plane of zeros has no noise: the first level becomes 6.
    std::fill(view.matrix.begin(), view.matrix.end(), 0.0f);
    run("T) Estimate Noise");
    EXPECT_FLOAT_EQ(v.firstHi, 6);
    EXPECT_EQ(newAxis(in, 5), 1);
    for (const char *label : {"j) Adjust", "n) Choose", "w) Write", "o) Close Pipe"}) run(label);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unknown Command Character: +\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Unknown Command Code: 1\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Error: Max Slice Count Exceeded.\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Error: Bad Dimension Count.\n"), std::string::npos) << err;
    size_t notInstalled = 0;
    for (size_t at = err.find("This command is not installed."); at != std::string::npos;
         at = err.find("This command is not installed.", at + 1))
        notInstalled++;
    EXPECT_EQ(notInstalled, 4u) << err;

    // Every label of the table has a body.
    for (const char *const *label = cmndTable; *label; label++) EXPECT_TRUE(commands.has(*label)) << *label;
}

// A command that asks a question while a received script runs is answered
// "no": the sender waits for its answer, and nobody may be there to give
// one. No key of the table asks one; the panel's "Update Phase" does before
// it writes the rephased spectrum over its file, and the link's key hook
// gives it a key here.
TEST_F(Interact, AQuestionAskedForAReceivedScriptIsAnsweredNo) {
    vltest::TempDir dir;
    vltest::Shape line;
    line.x = 8;
    line.y = 1;
    line.stream = false;
    std::vector<float> hdr = vltest::makeHeader(line);
    hdr[vltest::DIMCOUNT] = 1;
    const std::string file = dir.file("one.ft1");
    vltest::writeVl(file, hdr, vltest::ramp(8));
    const std::vector<uint8_t> before = vltest::readBytes(file);
    std::copy(hdr.begin(), hdr.end(), view.fdata.begin());
    view.dimCount = 1;
    view.specnum = 1;
    view.inName = file;
    slices.count = 1;
    slices.list[0].count = 8;
    slices.list[0].axis = 1;
    slices.list[0].rdata.assign(8, -5.0f);
    link.hooks.charParse = [this](char key) { return key == 'U' ? run("Update Phase") : char_parse(in, key); };
    DisplayServices services;
    services.vars = &v;
    services.view = &view;
    services.draw = &draw;
    services.slices = &slices;
    setDisplayServices(&services);

    testing::internal::CaptureStderr();
    std::optional<std::string> reply;
    {
        LinkMessages whileTheScriptRuns;
        EXPECT_EQ(tk_ipc_proc(v, link, "cmndKey U", reply), 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    setDisplayServices(nullptr);
    EXPECT_EQ(reply, "okay");
    EXPECT_EQ(vltest::readBytes(file), before);
    EXPECT_FALSE(std::filesystem::exists(file + ".rephase"));
    // The question is shown once the answer has gone, as the link shows
    // its other messages.
    EXPECT_NE(err.find("Save Spectrum with New Phase?\n"), std::string::npos) << err;
}

}  // namespace
