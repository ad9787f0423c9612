// The display's drawing layer: its colours (program colours, contour ramps
// and the level tables), the one graphics context and its cached raster
// state, the contour segment primitives, the clears and the focus frame,
// the repaint pixmap and one draw cycle of the plane on show.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "display/lumdata.h"
#include "display/lumvars.h"
#include "display/procsess.h"
#include "numeric/hilbert.h"

namespace vl::lumsket {

inline constexpr int SPEC_COLORS = 128;

struct DrawContext {
    DisplayVars *vars = nullptr;
    ViewState *view = nullptr;
    // A screen clear also repaints the panel and writes the mouse help line
    // again, where the program has them.
    std::function<void()> repaintPanel, showMouse;

    // Surface.
    Display *display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Colormap cmap = 0;
    int depth = 0;
    XFontStruct *font = nullptr, *bigFont = nullptr;
    int displayWidth = 0, mmX = 0, displayHeight = 0, mmY = 0;

    // Colours.
    std::array<unsigned long, COLOR_COUNT> colors{};
    std::array<XColor, COLOR_COUNT> xColors{};
    std::array<XColor, MAX_LEVELS> plusXColors{}, minusXColors{};
    std::array<XColor, SPEC_COLORS> specXColors{};
    std::array<unsigned long, SPEC_COLORS> mapColors{};
    std::array<int, SPEC_COLORS> plotColors{};
    XColor bgXColor{};
    int no2DColorTable = 0;
    // Writable cells: the ramps' and the background's, the overlay planes
    // and whether the colormap is the program's own.
    std::vector<unsigned long> storeColors;
    std::array<unsigned long, 32> overlayMask{};
    unsigned long overlay1DMask = 0;
    int virtColorFlag = 0;
    // The cells of a private colormap that show the default colormap's
    // colours at the same pixels (all but the display's own).
    std::vector<unsigned long> mirrorCells;

    // Raster and foreground caches.
    int currentFG = -1;
    int currentRed = 0, currentGreen = 0, currentBlue = 0;
    int xDrawMode = GXcopy;
    unsigned long xPlaneMask = ~0UL;
    int overlayON = 0;

    // Geometry in window pixels.
    int dataXMin = 0, dataXMax = 0, dataYMin = 0, dataYMax = 0;
    int displayXMax = 0, displayYMax = 0;
    int pixX1 = 0, pixY1 = 0, pixX3 = 0, pixY3 = 0;  // the marked corners

    // Transient graphics on screen.
    int noZoomBoxOnScreen = 1, noPeaksOnScreen = 1, noAxisOnScreen = 1, no1DOnScreen = 1;
    int cursorOnScreen = 0, noticeWidth = 0;

    // Repaint pixmap.
    Pixmap oldPixMap = 0;
    int oldPixMapDX = 0, oldPixMapDY = 0;

    // Contour grid and levels.
    float **matPtr = nullptr;
    float *xGrid = nullptr, *yGrid = nullptr;
    int gridColumns = 0, gridRows = 0;
    std::array<float, SPEC_COLORS> zGrid{};
    int zgCount = 0, plusCount = 0, minusCount = 0;
    float hi2pixX = 1, hi2pixY = 1;

    std::vector<unsigned char> pixBuff;  // intensity image, kept between cycles

    // Contour heights: whether -hi or -fhi was given, and whether no read
    // has set them yet.
    bool userHeight = false, firstHeight = true;

    int mouseInterrupt = 0;
    int mouseMode = 0;

    // 1D slices: the table, where a new one sits, and the header of a
    // received or processed trace.
    SliceTable *slices = nullptr;
    const float *fdataX = nullptr;
    float xAxisOffset = 0.15f, yOffsetInc = 0.23f;
    int use1DAxis = 1;

    // Phasing of the slices.
    int phaseFlag = 1, axisLoc = 0, currentQuad = 1;
    std::array<float, 4> p0List{}, p1List{};
    std::array<int, 4> pivotList = {1, 1, 1, 1};
    HilbInfo hilbInfo;
    int hilbertSize = 0;

    // The status line above the data box.
    std::string statusLine;
};

// The context the primitives and the library's back end draw with.
void setDrawContext(DrawContext *context);
DrawContext *drawContext();

// Colours (lumcolor.cpp): claims the program colours and both ramps, as
// writable cells (-nostatic) in the default or a private colormap, falling
// back step by step to shared read-only colours, and makes the graphics
// context; 0.
int set_up_colors(DrawContext &c);
int try_colors(DrawContext &c);
int set_up_bg(DrawContext &c);
int set_up_color2d(DrawContext &c);
int erase_color2d(DrawContext &c);
int set_up_spec_color(DrawContext &c, int plusColor, int minusColor, int np, int nn, unsigned long planeBits);

// Bytes as binary text, most significant bit first, bytes separated by one
// blank.
std::string bconvert(const unsigned char *bytes, int n);

// The data box inside a canvas of the size, leaving room for the axes.
void setDataBox(DrawContext &c, int width, int height);

// Raster state.
int setOverlay(DrawContext &c, int undraw, int overlay, int xorFlag);
int setLineWidth(DrawContext &c, int width);
int setForeground(DrawContext &c, int colour);
int setLevelForeground(DrawContext &c, int level);

// Contour segments: window, window and pixmap, and their transposed forms.
int drawVec(int level, float x1, float y1, float x2, float y2);
int drawVecP(int level, float x1, float y1, float x2, float y2);
int drawVec2(int level, float x1, float y1, float x2, float y2);
int drawVecP2(int level, float x1, float y1, float x2, float y2);

int showFocusBox(DrawContext &c, int mode);

// The share (0 to 1) of the narrower of two ranges that the other covers.
float overlapR(float a1, float a2, float b1, float b2);

// The text in the canvas window at (x, y), cut as shownLength
// (graphics/graphroi.h) cuts it.
void drawCanvasString(DrawContext &c, int x, int y, const std::string &text);

// The status line in the canvas's top margin.
int drawStatusLine(DrawContext &c);
int clear_graphics(DrawContext &c);
// The whole window; while the wheel steps planes only the inside of the
// data box.
int clear_screen(DrawContext &c, int wheelFlag);
// 1 when the left (middle) button is down over the canvas itself.
int testMouse();
int testMouse2();
// The pointer in window pixels; 0 over a child window of the canvas.
int getMouse(const DrawContext &c, int *x, int *y);

// Column and row of the data box for a value in the unit (clamped into the
// box), and the row of an intensity of the first slice in a 1D view.
int spec2pixX(const DrawContext &c, const char *unit, float value);
int spec2pixY(const DrawContext &c, const char *unit, float value);
int spec2pixHi(const DrawContext &c, float value);
// A length with an optional unit (in, cm, mm) in inches; 0.
int getInchVal(const char *text, float *inches);

// Repaint pixmap.
int pixMapValid(const DrawContext &c);
int setScreen(DrawContext &c);
int setScreen2(DrawContext &c);
int destroyScreen(DrawContext &c);
int getScreen(DrawContext &c);
int putScreen(DrawContext &c, int flag);

// The noise of a plane: the median of the rows' robust noise (rows 16 to
// 100 of a plane of 128 rows or more, else every row); with show, a notice.
int findNoise(const float *matrix, int n, int rows, int stride, float *noise, int show);

// Draw cycle. The first and last contour heights after a read: kept when
// given at start-up, and while levels are frozen for the same data.
int set_up_height(DrawContext &c, int newData);
int set_up_levels(DrawContext &c);
// Data value to pixels: the data box over the span of the levels.
int set_up_scale(DrawContext &c);
int set_up_cont(DrawContext &c);
int draw_disp(DrawContext &c);
int draw_cont(DrawContext &c);
int draw_dotplot(DrawContext &c);
int draw_pixmap(DrawContext &c);

// The image pixel of a value: the colour of the first level above it.
unsigned long mapFunc(float value);

// The display's back end of the common drawing library.
// Installs it, with the peak-finding command that does nothing here.
void installBackEnd();
int pkFindROI(int argc, const char *const *argv, char *message);

}  // namespace vl::lumsket
