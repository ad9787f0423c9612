// The X11 back end and the "pixmap" canvas item under an X server of the
// test's own: drawing read back from the pixmaps, the pixmap list, the
// contour colour table and the canvas item seen from Tcl, in process and in
// the shell.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <tk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/gencolor.h"
#include "graphics/graphroi.h"
#include "graphics/rgbhsv.h"
#include "graphics/roivars.h"
#include "graphics/tkCanvPMap.h"
#include "shellrun.h"
#include "testutil.h"

namespace vl {
namespace {

Tcl_Interp *tkInterp = nullptr;
int bufferFlag = 0;
int extendedFlag = 0;

int testWinInfo(Display **display, Window *window) {
    Tk_Window main = Tk_MainWindow(tkInterp);
    *display = Tk_Display(main);
    *window = Tk_WindowId(main);
    return 0;
}
int testBufferFlag() { return bufferFlag; }
int testExtendedFlag() { return extendedFlag; }

// A Tk main window of 320 by 240 on a private server, with the back end
// bound to it. Tk keeps its display connection for the life of the process,
// so the server and the interpreter serve every test of the suite.
class Screen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new shelltest::Xvfb;
        if (!server->running()) return;
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("NMRTXT", "/nonexistent", 1);
        tkInterp = Tcl_CreateInterp();
        if (Tcl_Init(tkInterp) != TCL_OK || Tk_Init(tkInterp) != TCL_OK) {
            Tcl_DeleteInterp(tkInterp);
            tkInterp = nullptr;
            return;
        }
        registerPixmapItem();
        Tcl_Eval(tkInterp, "wm geometry . 320x240; update");
    }
    static void TearDownTestSuite() {
        if (tkInterp) Tcl_DeleteInterp(tkInterp);
        tkInterp = nullptr;
        Tcl_Finalize();
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!tkInterp) GTEST_SKIP() << "no X server";
        Tcl_Eval(tkInterp, "catch {destroy .c}; update");
        setScreenHost({testWinInfo, testBufferFlag, testExtendedFlag, nullptr});
        setScreenBackEnd(x11BackEnd());
        bufferFlag = extendedFlag = 0;
        registerROIVars();
        getWinInfoPtr(&win), getDrawInfoPtr(&draw), getColorInfoPtr(&color);
        draw->target = kDrawScreen;
        ASSERT_EQ(initWinInfo(win), 0);
        char message[128] = "";
        ASSERT_EQ(initDrawInfo(draw, message), 0) << message;
        initColorInfo(color, draw, nullptr);
        ASSERT_EQ(setROIWindow(1), 0);
        clearScreen();
        ASSERT_EQ(setROIWindow(0), 0);
        clearScreen();
    }
    std::string eval(const std::string &script) {
        EXPECT_EQ(Tcl_Eval(tkInterp, script.c_str()), TCL_OK) << script << ": " << Tcl_GetStringResult(tkInterp);
        return Tcl_GetStringResult(tkInterp);
    }
    unsigned long pixelAt(int id, int x, int y) {
        PixmapNode *node = findPMapInfo(id);
        XImage *image = XGetImage(win->display, node->pixmap, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }
    XColor colourOf(unsigned long pixel) {
        XColor c{};
        c.pixel = pixel;
        XQueryColor(win->display, win->colormap, &c);
        return c;
    }

    static inline shelltest::Xvfb *server = nullptr;
    WindowState *win = nullptr;
    DrawState *draw = nullptr;
    ColorSettings *color = nullptr;
};

TEST_F(Screen, WindowRecordBoxesAndPixmapsOfTheMainWindow) {
    EXPECT_EQ(win->width, 320);
    EXPECT_EQ(win->height, 240);
    EXPECT_EQ(std::vector<int>(draw->dataBox, draw->dataBox + 4), (std::vector<int>{0, 319, 0, 239}));
    EXPECT_EQ(std::vector<int>(draw->drawableBox, draw->drawableBox + 4), (std::vector<int>{0, 319, 0, 239}));
    EXPECT_EQ(draw->resolution, 0);
    ASSERT_NE(findPMapInfo(0), nullptr);
    ASSERT_NE(findPMapInfo(1), nullptr);
    EXPECT_EQ(win->backingPixmap, findPMapInfo(0)->pixmap);
    EXPECT_GT(draw->smallCharWidth, 0);
    // The background is the light gray of the windows.
    const XColor background = colourOf(pixelAt(1, 100, 100));
    EXPECT_EQ(background.red >> 8, 0xdb);
    EXPECT_EQ(background.green >> 8, 0xdb);
}

TEST_F(Screen, PrimitivesDrawInTheirColoursAndRefuseNoColour) {
    ASSERT_EQ(setROIWindow(1), 0);
    EXPECT_EQ(drawVecG(1, 10, 10, 50, 10), 0);         // red
    EXPECT_EQ(drawRecG(5, 100, 100, 102.4f, 101), 0);  // blue, 3 by 2 pixels
    EXPECT_EQ(drawVecG(-1, 0, 0, 5, 5), 1);
    EXPECT_EQ(drawPntG(-1, 0, 0), 1);
    EXPECT_EQ(drawTxtG("x", 0, 3, -1, 0, 0, -1, 10, 0), 1);
    EXPECT_EQ(drawTxtG("", 0, 3, -1, 0, 0, 10, 10, 0), 1);
    EXPECT_EQ(drawTxtG("Hi", 0, 3, 0, 0, 0, 60, 60, 0), 0);
    const XColor red = colourOf(pixelAt(1, 30, 10));
    EXPECT_EQ((std::vector<int>{red.red >> 8, red.green >> 8, red.blue >> 8}), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixelAt(1, 30, 11), win->background.pixel);
    const unsigned long blue = pixelAt(1, 102, 101);
    EXPECT_EQ(colourOf(blue).blue >> 8, 255);
    EXPECT_EQ(pixelAt(1, 103, 101), win->background.pixel);
    EXPECT_EQ(pixelAt(1, 102, 102), win->background.pixel);
    // Without the backing store the backing pixmap is left alone.
    EXPECT_EQ(pixelAt(0, 30, 10), win->background.pixel);
    bufferFlag = 1;
    drawVecG(4, 10, 20, 50, 20);
    bufferFlag = 0;
    EXPECT_EQ(pixelAt(0, 30, 20), pixelAt(1, 30, 20));
    EXPECT_NE(pixelAt(0, 30, 20), win->background.pixel);
}

TEST_F(Screen, PixmapListKeepsReusesAndRemakes) {
    EXPECT_EQ(setROIWindow(7), 1);
    PixmapNode *node = findOrAddPMapInfo(5, win->mainWindow, 40, 30, win->depth);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(win->windowID, 5);
    EXPECT_EQ(std::vector<int>(draw->dataBox, draw->dataBox + 4), (std::vector<int>{0, 39, 0, 29}));
    drawPntG(0, 3, 3);
    EXPECT_EQ(findOrAddPMapInfo(5, win->mainWindow, 40, 30, win->depth), node);
    EXPECT_NE(pixelAt(5, 3, 3), win->background.pixel);  // not cleared
    findOrAddPMapInfo(5, win->mainWindow, 50, 30, win->depth);
    EXPECT_EQ(findPMapInfo(5)->width, 50);
    EXPECT_EQ(pixelAt(5, 3, 3), win->background.pixel);  // new and cleared
    freePMapInfo(99);
    freePMapInfo(5);
    EXPECT_EQ(findPMapInfo(5), nullptr);
    EXPECT_EQ(win->drawable, win->mainWindow);  // drawing no longer goes to the freed pixmap
}

TEST_F(Screen, ContourColourTableFromRampsAndSingleColours) {
    setSpecColors(-1, -1, -1, 10, 0, 10, 10, ~0UL);
    for (int i = 0; i < 10; i++) {
        unsigned short r, g, b;
        hsv2rgb(&r, &g, &b, 0.5f + i * 0.2f / 9, 1, 0.8f + i * 0.2f / 9);
        const XColor c = colourOf(win->specPixels[i]);
        EXPECT_NEAR(c.red >> 8, r >> 8, 1) << i;
        EXPECT_NEAR(c.green >> 8, g >> 8, 1) << i;
        EXPECT_NEAR(c.blue >> 8, b >> 8, 1) << i;
    }
    // Twenty levels on a ten-cell ramp take every cell twice; the first
    // positive entry can be a base colour; the negative side without a ramp
    // is black.
    const unsigned long onTen[10] = {win->specPixels[0], win->specPixels[1], win->specPixels[2], win->specPixels[3],
                                     win->specPixels[4], win->specPixels[5], win->specPixels[6], win->specPixels[7],
                                     win->specPixels[8], win->specPixels[9]};
    setSpecColors(-1, -1, 13, 20, 3, 10, 0, ~0UL);
    for (int i = 0; i < 3; i++) EXPECT_EQ(win->specPixels[i], win->basePixels[0]);
    EXPECT_EQ(win->specPixels[3], win->basePixels[13]);
    for (int i = 1; i < 20; i++) EXPECT_EQ(win->specPixels[3 + i], onTen[std::min((i + 1) / 2, 9)]) << i;
    EXPECT_EQ(isPlusROICont(3), 1);
    setSpecColors(5, 1, -1, 2, 2, 10, 10, ~0UL);
    EXPECT_EQ(win->specPixels[0], win->basePixels[1]);
    EXPECT_EQ(win->specPixels[3], win->basePixels[5]);
}

TEST_F(Screen, ValueLookupFindsTheLevelInterval) {
    const float levels[] = {1, 2, 3, 4};
    setROIZGrid(levels, 4, 0);
    struct Case {
        float value;
        int level;
    };
    // From the last hit: a value equal to a level maps above it, except at
    // the last hit itself.
    const Case cases[] = {{0, 0}, {2.5f, 2}, {10, 3}, {3.5f, 3}, {2, 2}, {1.5f, 1}, {1, 0}, {-5, 0}, {2, 2}};
    for (const Case &c : cases) EXPECT_EQ(mapFuncG2(c.value), c.level) << c.value;
    EXPECT_EQ(isPlusROICont(0), 1);
}

TEST_F(Screen, ExtendedColoursOnlyWhenTheFlagIsOn) {
    unsigned long pixel;
    XColor cell;
    extendedFlag = 0;
    getExtendedColor(20, &pixel, &cell);
    EXPECT_EQ(pixel, win->basePixels[6]);
    getExtendedColor(0x100005, &pixel, &cell);
    EXPECT_EQ(pixel, win->basePixels[9]);
    extendedFlag = 1;
    getExtendedColor(0x100005, &pixel, &cell);
    EXPECT_EQ(colourOf(pixel).blue >> 8, 5);
    EXPECT_EQ(colourOf(pixel).red, 0);
    getExtendedColor(-1, &pixel, &cell);
    EXPECT_EQ(pixel, win->basePixels[13]);
    extendedFlag = 0;
}

TEST_F(Screen, AxisWithModeZeroDrawsNothingAndColoursComeBack) {
    ASSERT_EQ(setROIWindow(1), 0);
    const int axisColour = color->axisColor, gridColour = color->gridColor;
    drawROIAxis(2, 0, 1, "ppm", nullptr, 40, 280, 20, 200, 0, 10);
    drawROIAxis(-1, 1, 1, "", nullptr, 40, 280, 20, 200, 0, 10);  // grid lines in red across the box
    EXPECT_EQ(color->axisColor, axisColour);
    EXPECT_EQ(color->gridColor, gridColour);
    // A vertical grid line stands at world 5, the middle of the box.
    EXPECT_EQ(colourOf(pixelAt(1, 160, 100)).red >> 8, 255);
    EXPECT_EQ(pixelAt(1, 161, 100), win->background.pixel);
}

TEST_F(Screen, CanvasItemMakesShowsAndFreesItsPixmap) {
    eval("canvas .c -width 300 -height 200; pack .c; update");
    const std::string id = eval(".c create pixmap 200 100 -win 3 -anchor center");
    PixmapNode *node = findPMapInfo(3);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->width, 320);  // the main window's size
    EXPECT_EQ(win->windowID, 3);
    EXPECT_EQ(eval(".c coords " + id), "200.0 100.0");
    EXPECT_EQ(eval(".c bbox " + id), "40 -20 360 220");
    EXPECT_EQ(eval(".c itemcget " + id + " -redraw"), "1");
    EXPECT_EQ(eval(".c itemcget " + id + " -pixmap"), "1");
    EXPECT_NE(Tcl_Eval(tkInterp, (".c coords " + id + " 5").c_str()), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(tkInterp), "wrong # coordinates: expected 0 or 2, got 1");
    EXPECT_NE(Tcl_Eval(tkInterp, ".c create pixmap 1"), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(tkInterp), "wrong # args: should be \".c create pixmap x y ?options?\"");
    // Distance from a point 3 left of and 4 above the box.
    const std::string small = eval(".c create pixmap 10 10 -win 4 -width 20 -height 20");
    EXPECT_EQ(eval(".c find closest 7 6 0 " + id), small);
    eval(".c delete " + id);
    EXPECT_EQ(findPMapInfo(3), nullptr);

    // Two items showing one window id share its pixmap until the last goes.
    const std::string first = eval(".c create pixmap 0 0 -win 8");
    const std::string second = eval(".c create pixmap 50 50 -win 8");
    eval(".c delete " + first + "; update");
    ASSERT_NE(findPMapInfo(8), nullptr);
    EXPECT_NE(findPMapInfo(8)->pixmap, 0u);
    eval(".c delete " + second);
    EXPECT_EQ(findPMapInfo(8), nullptr);
}

TEST_F(Screen, CanvasPostscriptHoldsThePixmapColours) {
    eval("canvas .c -width 40 -height 20 -highlightthickness 0; pack .c; update");
    eval(".c create pixmap 0 0 -win 6 -width 24 -height 2");
    ASSERT_EQ(setROIWindow(6), 0);
    drawVecG(1, 0, 0, 23, 0);  // the top row red
    const std::string ps = eval(".c postscript");
    // Rows from the bottom up: gray, then red; twelve pixels per line.
    const std::string gray = "dbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdbdb";
    const std::string red = "ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000ff0000";
    EXPECT_NE(ps.find("24   2 8         % Image size."), std::string::npos) << ps;
    EXPECT_NE(ps.find(gray + "\n" + gray + "\n\n" + red + "\n" + red + "\n\nend"), std::string::npos) << ps;
}

TEST(ShellCanvas, PixmapItemTypeIsThereInTkMode) {
    shelltest::Xvfb server;
    if (!server.running()) GTEST_SKIP() << "no X server";
    vltest::TempDir dir;
    const auto r = shelltest::runScript(dir, R"tcl(
canvas .c -width 320 -height 240
pack .c
update
set id [.c create pixmap 200 100 -win 3 -width 100 -height 50 -anchor center]
puts [.c coords $id]
puts [.c bbox $id]
.c move $id 5 5
puts [.c bbox $id]
puts [catch {.c create pixmap 1} message]
.c delete $id
puts done
exit
)tcl",
                                        "-tk", server.display());
    EXPECT_RAN(r);
    EXPECT_EQ(shelltest::lines(r.out),
              (std::vector<std::string>{"200.0 100.0", "150 75 250 125", "155 80 255 130", "1", "done"}));
}

}  // namespace
}  // namespace vl
