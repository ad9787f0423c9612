// The display's drawing layer. Everything draws through one graphics
// context whose foreground, raster function and plane mask are cached, so
// that the many contour segments of a plane change the context only when
// the level changes.
#include "display/lumdraw.h"

#include <X11/Xutil.h>
#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "display/lumcolor.h"
#include "display/notices.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "graphics/conrec.h"
#include "graphics/graphroi.h"
#include "graphics/pixmapgen.h"
#include "graphics/rgbhsv.h"
#include "graphics/setlevels.h"
#include "numeric/vstats.h"
#include "roi/roicmd.h"

namespace vl::lumsket {

namespace {

// The context for callbacks whose signatures have no room for one: segment, mapFunc, testMouse and
// the back end functions all read it. The pointer is borrowed. testMouse and testMouse2 accept a
// null here, but segment, mapFunc and the back end use it unchecked, so setDrawContext must run
// before any of them.
DrawContext *current = nullptr;

int whole(float v) { return static_cast<int>(v + 0.5f); }

// The echo of a segment as an ROI drawing command.
void echoLine(const DrawContext &c, int x1, int x2, int y1, int y2) {
    fprintf(stderr, "drawLine -x %5d %5d -y %5d %5d -fgColor #%02x%02x%02x\n", x1, x2, y1, y2, c.currentRed,
            c.currentGreen, c.currentBlue);
}

// Notes what the graphics context now holds, so it must follow the XSetForeground it describes.
// The index is the key that setForeground and setLevelForeground compare to skip a request. X
// channels have 16 bits; the shift keeps the top eight for the echoed #rrggbb, so 65535 becomes
// 255.
void remember(DrawContext &c, int index, const XColor &colour) {
    c.currentFG = index;
    c.currentRed = colour.red >> 8;
    c.currentGreen = colour.green >> 8;
    c.currentBlue = colour.blue >> 8;
}

unsigned long backgroundPixel(const DrawContext &c) { return c.bgXColor.pixel; }

}  // namespace

void setDrawContext(DrawContext *context) { current = context; }
DrawContext *drawContext() { return current; }

// ---- Colours --------------------------------------------------------------------

int set_up_bg(DrawContext &c) {
    const DisplayVars &v = *c.vars;
    const int erase = v.eraseColor;
    const XColor colour = c.xColors[static_cast<size_t>(erase % COLOR_COUNT)];
    // With overlay colours the background has a cell of its own, which
    // takes the erase colour.
    const size_t cell = static_cast<size_t>(v.minusColorCount + v.plusColorCount);
    // The background cell comes right after the ramps: with 10 minus and 20 plus colours it is
    // cell 30, so storeColors needs at least 31 entries. With fewer, the background falls through
    // to the shared program colour below.
    if (v.dynamicColors && v.overlayColorCount && cell < c.storeColors.size()) {
        c.bgXColor = colour;
        c.bgXColor.pixel = c.storeColors[cell];
        c.bgXColor.flags = DoRed | DoGreen | DoBlue;
        // Storing into a writable cell recolours everything already drawn with that pixel at once,
        // with no redraw.
        XStoreColor(c.display, c.cmap, &c.bgXColor);
        return 0;
    }
    c.bgXColor = colour;
    c.bgXColor.pixel = c.colors[static_cast<size_t>(erase % COLOR_COUNT)];
    return 0;
}

// A shared colour as near as the server has it; the record keeps its
// wanted channels when the server has none to give.
static void allocShared(DrawContext &c, XColor &colour) {
    colour.flags = DoRed | DoGreen | DoBlue;
    // XAllocColor overwrites the channels with those the hardware gives, so it works on a copy and
    // just the pixel is taken back.
    XColor wanted = colour;
    if (XAllocColor(c.display, c.cmap, &wanted)) colour.pixel = wanted.pixel;
}

// Spreads n colours evenly between the two ends of a ramp, both ends included, so there are n - 1
// steps: hues 0 to 240 over five cells give 0, 60, 120, 180 and 240. A single cell takes the first
// end, and the divisor of 1 avoids dividing by zero.
static void fillRamp(DrawContext &c, XColor *cells, int n, const HsvRamp &r) {
    if (n <= 0) return;
    const float divisor = n == 1 ? 1.0f : static_cast<float>(n - 1);
    for (int i = 0; i < n; i++) {
        hsv2rgb(&cells[i].red, &cells[i].green, &cells[i].blue, r.hue1 + i * (r.hue2 - r.hue1) / divisor,
                r.sat1 + i * (r.sat2 - r.sat1) / divisor, r.val1 + i * (r.val2 - r.val1) / divisor);
        if (c.vars->dynamicColors) {
            // A writable cell: its colour changes in place.
            cells[i].flags = DoRed | DoGreen | DoBlue;
            // The cell to change is named by the record's pixel, which hsv2rgb is not given, so
            // the pixels must have been filled in before the ramp is.
            XStoreColor(c.display, c.cmap, &cells[i]);
        } else {
            allocShared(c, cells[i]);
        }
    }
}

// Builds both ramps from the settings and clears the flag that erase_color2d sets. The clearing
// and drawing functions test that flag first, so that nothing is drawn with the blanked ramps.
int set_up_color2d(DrawContext &c) {
    DisplayVars &v = *c.vars;
    c.no2DColorTable = 0;
    fillRamp(c, c.plusXColors.data(), v.plusColorCount, v.plusRamp);
    fillRamp(c, c.minusXColors.data(), v.minusColorCount, v.minusRamp);
    storeUnderPlanes(c, c.plusXColors.data(), v.plusColorCount);
    storeUnderPlanes(c, c.minusXColors.data(), v.minusColorCount);
    if (v.verbose) {
        // Dividing by 257 maps the 16-bit channels exactly onto 0 to 255, since 255 * 257 is
        // 65535.
        for (int i = 0; i < v.plusColorCount; i++)
            fprintf(stderr, "Plus Color  %2d: R: %3d G: %3d B: %3d\n", i + 1, c.plusXColors[i].red / 257,
                    c.plusXColors[i].green / 257, c.plusXColors[i].blue / 257);
        for (int i = 0; i < v.minusColorCount; i++)
            fprintf(stderr, "Minus Color %2d: R: %3d G: %3d B: %3d\n", i + 1, c.minusXColors[i].red / 257,
                    c.minusXColors[i].green / 257, c.minusXColors[i].blue / 257);
    }
    // specXColors still holds the level colours of the last set_up_spec_color call; a draw cycle
    // calls that function later and refreshes both tables from the new ramps.
    if (!v.dynamicColors)
        for (int i = 0; i < SPEC_COLORS; i++) c.mapColors[i] = c.specXColors[i].pixel;
    return 0;
}

// Gives each cell of both ramps the background colour by filling them with a ramp whose two ends
// are equal. With writable cells, the contours on screen vanish without being redrawn. It reads
// bgXColor, so set_up_bg must have run. The flag makes the next clear or draw restore the ramps.
int erase_color2d(DrawContext &c) {
    DisplayVars &v = *c.vars;
    c.no2DColorTable = 1;
    float h = 0, s = 0, val = 0;
    rgb2hsv(c.bgXColor.red, c.bgXColor.green, c.bgXColor.blue, &h, &s, &val);
    const HsvRamp flat = {h, h, s, s, val, val};
    fillRamp(c, c.plusXColors.data(), v.plusColorCount, flat);
    fillRamp(c, c.minusXColors.data(), v.minusColorCount, flat);
    return 0;
}

// Assigns a colour to each contour level by sampling the ramps at even steps. Levels 0 to nn - 1
// are the negative ones, and the positive ones follow from nn. Three tables are kept in step:
// specXColors for lines, mapColors for the image, and plotColors with indices into the joined
// ramps.
int set_up_spec_color(DrawContext &c, int, int, int np, int nn, unsigned long) {
    DisplayVars &v = *c.vars;
    // The same level may be about to get another colour under the same cache key, so the cached
    // foreground has to be forgotten or setLevelForeground would skip the change.
    c.currentFG = -1;
    nn = std::clamp(nn, 0, MAX_LEVELS);
    // Negative levels are served first and positive ones get the room that remains, so nn + np
    // stays within the tables.
    np = std::clamp(np, 0, SPEC_COLORS - nn);
    // The minus ramp is walked from its last cell down: 10 cells for 5 levels give a step of 2 and
    // the cells 9, 7, 5, 3 and 1.
    float f = static_cast<float>(v.minusColorCount - 1);
    const float minusStep = nn > 0 ? static_cast<float>(v.minusColorCount) / static_cast<float>(nn) : 0;
    for (int i = 0; i < nn; i++, f -= minusStep) {
        const int g = std::max(0, static_cast<int>(f + 0.5f));
        if (g < v.minusColorCount) {
            c.specXColors[i] = c.minusXColors[static_cast<size_t>(g)];
            c.mapColors[i] = c.minusXColors[static_cast<size_t>(g)].pixel;
            c.plotColors[i] = g;
        } else {
            // Reached when there is no minus ramp; program colour 0 stands in.
            c.specXColors[i] = c.xColors[0];
            c.mapColors[i] = c.colors[0];
            c.plotColors[i] = 0;
        }
    }
    float pos = 0;
    const float plusStep = np > 0 ? static_cast<float>(v.plusColorCount) / static_cast<float>(np) : 0;
    for (int j = 0; j < np; j++, pos += plusStep) {
        const int level = nn + j;
        if (v.plusColorCount > 0) {
            // Rounding can step past the ramp when levels outnumber cells: with 2 cells and 8
            // levels the step is 0.25, and the last position, 1.75, rounds to 2 and is held to
            // cell 1.
            const int k = std::min(static_cast<int>(pos + 0.5f), v.plusColorCount - 1);
            c.specXColors[level] = c.plusXColors[static_cast<size_t>(k)];
            c.mapColors[level] = c.plusXColors[static_cast<size_t>(k)].pixel;
            // Plot indices count the minus cells first and then the plus cells, the same order in
            // which beInitWinInfo lays out specColors. Changing one without the other would give
            // the wrong colours.
            c.plotColors[level] = k + v.minusColorCount;
        } else {
            const int k = static_cast<int>(pos + 0.5f) % COLOR_COUNT;
            c.specXColors[level] = c.xColors[static_cast<size_t>(k)];
            c.mapColors[level] = c.colors[static_cast<size_t>(k)];
            c.plotColors[level] = k;
        }
        // mapFunc gives a value the entry of the first level above it, so this entry colours
        // everything between the last negative and the first positive level. It takes the erase
        // colour, so that this band looks like empty background.
        if (j == 0) c.mapColors[level] = c.colors[static_cast<size_t>(v.eraseColor % COLOR_COUNT)];
    }
    // Shared colours: the image table follows the level colours, and the
    // band of the first positive level is the background.
    if (!v.dynamicColors) {
        // This copy overwrites the erase colour just put at the first positive level, so that
        // entry is set again below, after set_up_bg has renewed the background pixel.
        for (int i = 0; i < SPEC_COLORS; i++) c.mapColors[i] = c.specXColors[i].pixel;
        set_up_bg(c);
        c.mapColors[static_cast<size_t>(nn)] = c.bgXColor.pixel;
    }
    for (auto &colour : c.specXColors) {
        colour.flags = DoRed | DoGreen | DoBlue;
        // Reads the channels back from the server by pixel, because a shared colour may differ
        // from the one asked for; the echoed drawing commands then name the colour really shown.
        XQueryColor(c.display, c.cmap, &colour);
    }
    return 0;
}

// Writes each byte as eight binary digits, highest bit first, with a space between bytes: 5 and
// 255 give "00000101 11111111". A count of zero or less gives an empty string.
std::string bconvert(const unsigned char *bytes, int n) {
    std::string text;
    for (int i = 0; i < n; i++) {
        if (i) text += ' ';
        for (int bit = 7; bit >= 0; bit--) text += (bytes[i] >> bit) & 1 ? '1' : '0';
    }
    return text;
}

// ---- Raster state and primitives ---------------------------------------------------

void setDataBox(DrawContext &c, int width, int height) {
    const DisplayVars &v = *c.vars;
    // A cell of at least one pixel keeps the margins from vanishing or turning negative before the
    // font has been measured.
    const int cellX = std::max(v.globalCellX, 1), cellY = std::max(v.globalCellY, 1);
    c.displayXMax = width - 1;
    c.displayYMax = height - 1;
    // Thirteen cells right of the box and five below it hold the axes; the
    // top margin holds the status line, one cell more than the left one.
    c.dataXMin = cellX;
    c.dataYMin = 2 * cellY;
    // All limits are inclusive pixel positions. A window 800 wide with cells of 8 gives a box from
    // 8 to 695, which is 688 pixels, the width less 14 cells.
    c.dataXMax = width - 1 - 13 * cellX;
    c.dataYMax = height - 1 - 5 * cellY;
    if (v.squareFlag && c.displayWidth > 0 && c.displayHeight > 0) {
        // The same width and height in millimetres.
        const float xPix2mm = static_cast<float>(c.mmX) / static_cast<float>(c.displayWidth);
        const float yPix2mm = static_cast<float>(c.mmY) / static_cast<float>(c.displayHeight);
        const float wx = xPix2mm * static_cast<float>(width - 14 * cellX);
        const float wy = yPix2mm * static_cast<float>(height - 6 * cellY);
        if (wx > wy)
            c.dataXMax = static_cast<int>(std::floor(wy / xPix2mm)) + cellX - 1;
        else
            c.dataYMax = static_cast<int>(std::floor(wx / yPix2mm)) + cellY - 1;
    }
    // A window smaller than its margins yields limits outside it or in the wrong order. With a
    // width of 50 and cells of 8 the right limit is -55; it is held to 0 and then swapped with 8,
    // giving 0 to 8. The drawing code relies on this order, since it casts the differences to
    // unsigned.
    c.dataXMin = std::clamp(c.dataXMin, 0, std::max(c.displayXMax, 0));
    c.dataXMax = std::clamp(c.dataXMax, 0, std::max(c.displayXMax, 0));
    c.dataYMin = std::clamp(c.dataYMin, 0, std::max(c.displayYMax, 0));
    c.dataYMax = std::clamp(c.dataYMax, 0, std::max(c.displayYMax, 0));
    if (c.dataXMin > c.dataXMax) std::swap(c.dataXMin, c.dataXMax);
    if (c.dataYMin > c.dataYMax) std::swap(c.dataYMin, c.dataYMax);
    c.pixX1 = c.dataXMin, c.pixX3 = c.dataXMax, c.pixY1 = c.dataYMin, c.pixY3 = c.dataYMax;
    if (v.verbose)
        fprintf(stderr, "New Drawing Area: X %d %d Y %d %d\n", c.dataXMin, c.dataXMax, c.dataYMin, c.dataYMax);
}

// Sets the raster function and records it, so that setOverlay can tell when no request is needed.
// Forgetting the foreground makes the next colour call send its pixel again. applyPlaneMask works
// the same way for the mask.
static int applyDrawMode(DrawContext &c, int mode) {
    XSetFunction(c.display, c.gc, mode);
    c.xDrawMode = mode;
    c.currentFG = -1;
    if (c.vars->verbose) fprintf(stderr, "SetDrawMode: %d\n", mode);
    return 0;
}

static int applyPlaneMask(DrawContext &c, unsigned long mask) {
    XSetPlaneMask(c.display, c.gc, mask);
    c.xPlaneMask = mask;
    c.currentFG = -1;
    if (c.vars->verbose) fprintf(stderr, "setPlaneMask: %lu\n", mask);
    return 0;
}

// Picks the raster function and plane mask for lasting drawing (overlay 0: GXcopy on all planes)
// or for a transient figure. With overlay planes, drawing uses GXset and undrawing GXclear under
// overlay1DMask. If useXOR is 2, xorFlag is forced on and both plane cases fail, so the figure is
// XORed on all planes, and drawing it a second time removes it.
int setOverlay(DrawContext &c, int undraw, int overlay, int xorFlag) {
    const DisplayVars &v = *c.vars;
    if (v.useXOR == 2) xorFlag = 1;
    int mode = GXcopy;
    unsigned long mask = ~0UL;
    // On overlay planes a figure lights the planes (set) and is taken off
    // by clearing them, or inverts them; elsewhere, and without a plane to
    // draw on, every transient figure is XORed.
    const bool planes = v.overlayColorCount != 0 && c.overlay1DMask != 0;
    if (overlay && planes && xorFlag && v.useXOR == 0)
        mode = GXinvert, mask = c.overlay1DMask;
    else if (overlay && planes && !xorFlag)
        mode = undraw ? GXclear : GXset, mask = c.overlay1DMask;
    else if (overlay)
        mode = GXxor;
    c.overlayON = overlay ? 1 : 0;
    // Both settings are compared with the cached state, so repeated calls in the same mode send
    // nothing to the server. This holds as long as every change goes through applyPlaneMask and
    // applyDrawMode.
    if (mask != c.xPlaneMask) applyPlaneMask(c, mask);
    if (mode != c.xDrawMode) applyDrawMode(c, mode);
    if (c.vars->verbose)
        fprintf(stderr, "SetOverlay: %s Overlay: %s XOR: %s\n", undraw ? "UNDRAW" : "DRAW", overlay ? "YES" : "NO",
                xorFlag ? "YES" : "NO");
    return 0;
}

// Width 0 is X's thin line, drawn by the server's quickest method. The context is shared, so
// callers that widen the line set it back to 0 afterwards.
int setLineWidth(DrawContext &c, int width) {
    XSetLineAttributes(c.display, c.gc, static_cast<unsigned>(width), LineSolid, CapButt, JoinBevel);
    return 0;
}

int setForeground(DrawContext &c, int colour) {
    if (colour == c.currentFG) return 0;
    // The remainder of a negative number is negative in C++, so COLOR_COUNT is added and the
    // remainder taken again: -3 becomes COLOR_COUNT - 3. The cache keeps the index as given, not
    // the wrapped one.
    const int i = ((colour % COLOR_COUNT) + COLOR_COUNT) % COLOR_COUNT;
    XSetForeground(c.display, c.gc, c.colors[static_cast<size_t>(i)]);
    remember(c, colour, c.xColors[static_cast<size_t>(i)]);
    return 0;
}

int setLevelForeground(DrawContext &c, int level) {
    // Level colours live above the program colour indices in the cache.
    const int key = 1000 + level;
    if (key == c.currentFG) return 0;
    // Level numbers wrap into the table in the same way as program colours. The colours are those
    // of the last set_up_spec_color call, which must come before any level is drawn.
    const XColor &colour = c.specXColors[static_cast<size_t>(((level % SPEC_COLORS) + SPEC_COLORS) % SPEC_COLORS)];
    XSetForeground(c.display, c.gc, colour.pixel);
    remember(c, key, colour);
    return 0;
}

// Sends the pixel without asking the cache, because set_up_bg can change the background pixel
// while eraseColor keeps its index.
static void setBackgroundForeground(DrawContext &c) {
    XSetForeground(c.display, c.gc, backgroundPixel(c));
    remember(c, c.vars->eraseColor, c.bgXColor);
}

// The common end of the four contour callbacks. The colour is set through the cache, so a run of
// segments on one level costs a single colour change. The window is skipped when pixmapOnlyFlag is
// set and the caller is a pixmap variant; putScreen then shows the finished picture in one copy.
static int segment(int level, int x1, int y1, int x2, int y2, bool pixmap) {
    DrawContext &c = *current;
    setLevelForeground(c, level);
    if (c.vars->verboseGraphFlag) echoLine(c, x1, x2, y1, y2);
    if (!pixmap || !c.vars->pixmapOnlyFlag) XDrawLine(c.display, c.window, c.gc, x1, y1, x2, y2);
    // The pixmap covers just the data box, so its origin is the corner of the box: with dataXMin
    // at 8, window column 108 is pixmap column 100.
    if (pixmap && c.oldPixMap)
        XDrawLine(c.display, c.oldPixMap, c.gc, x1 - c.dataXMin, y1 - c.dataYMin, x2 - c.dataXMin, y2 - c.dataYMin);
    return 0;
}

int drawVec(int level, float x1, float y1, float x2, float y2) {
    return segment(level, whole(x1), whole(y1), whole(x2), whole(y2), false);
}
int drawVecP(int level, float x1, float y1, float x2, float y2) {
    return segment(level, whole(x1), whole(y1), whole(x2), whole(y2), true);
}
// For a transposed display set_up_cont lays the X grid along the vertical screen axis, so the
// contour tracer's x is a screen y. The pairs are exchanged here to bring them back into screen
// order.
int drawVec2(int level, float x1, float y1, float x2, float y2) {
    return segment(level, whole(y1), whole(x1), whole(y2), whole(x2), false);
}
int drawVecP2(int level, float x1, float y1, float x2, float y2) {
    return segment(level, whole(y1), whole(x1), whole(y2), whole(x2), true);
}

// Draws the frame of the data box in the colour of the focus state. Mode 1 shows it focused, mode
// 2 asks the server who has the focus, and other modes show it unfocused.
int showFocusBox(DrawContext &c, int mode) {
    if (c.vars->verbose) fprintf(stderr, "Showing Focus Box.\n");
    if (!c.window) return 0;
    bool focus = mode == 1;
    if (mode == 2) {
        Window focusWindow = 0;
        int revert = 0;
        XGetInputFocus(c.display, &focusWindow, &revert);
        // Only an exact match counts: focus on a parent or child window shows the frame as
        // unfocused.
        focus = focusWindow == c.window;
    }
    if (focus) {
        setForeground(c, c.vars->labelColor);
    } else {
        setForeground(c, c.vars->unfocusColor);
    }
    if (c.vars->drawLineWidth) setLineWidth(c, c.vars->drawLineWidth);
    XDrawRectangle(c.display, c.window, c.gc, c.dataXMin, c.dataYMin, static_cast<unsigned>(c.dataXMax - c.dataXMin),
                   static_cast<unsigned>(c.dataYMax - c.dataYMin));
    if (c.vars->verboseGraphFlag) {
        echoLine(c, c.dataXMin, c.dataXMax, c.dataYMin, c.dataYMin);
        echoLine(c, c.dataXMin, c.dataXMax, c.dataYMax, c.dataYMax);
        echoLine(c, c.dataXMin, c.dataXMin, c.dataYMin, c.dataYMax);
        echoLine(c, c.dataXMax, c.dataXMax, c.dataYMin, c.dataYMax);
    }
    if (c.vars->drawLineWidth) setLineWidth(c, 0);
    XFlush(c.display);
    return 0;
}

// Returns the share of the narrower range that the other one covers, from 0 to 1, with the ends of
// each range in either order. For 1 to 3 against 2 to 10 the common part is 1 of the narrower
// width 2, which gives 0.5. Ranges that merely touch, and a range of no width, give 0.
float overlapR(float a1, float a2, float b1, float b2) {
    if (a1 > a2) std::swap(a1, a2);
    if (b1 > b2) std::swap(b1, b2);
    if (a2 <= b1 || b2 <= a1) return 0;
    // N is the narrower range, W the other (the first when equally wide).
    const bool aNarrow = a2 - a1 <= b2 - b1;
    const float n1 = aNarrow ? a1 : b1, n2 = aNarrow ? a2 : b2, w1 = aNarrow ? b1 : a1, w2 = aNarrow ? b2 : a2;
    if (n2 == n1) return 0;
    if (n1 >= w1 && n2 <= w2) return 1;
    return std::fabs((std::min(n2, w2) - std::max(n1, w1)) / (n2 - n1));
}

// The y position is the text baseline, as XDrawString expects. shownLength gets the start and the
// right edge of the window and decides how many characters are drawn; with none, no request is
// sent.
void drawCanvasString(DrawContext &c, int x, int y, const std::string &text) {
    const int n = shownLength(c.font, c.vars ? c.vars->globalCellX : 1, x, c.displayXMax + 1, text.size());
    if (n > 0) XDrawString(c.display, c.window, c.gc, x, y, text.data(), n);
}

int drawStatusLine(DrawContext &c) {
    // A height of 0 tells XClearArea to clear down to the bottom of the window. With dataYMin at 1
    // the call below would do that and wipe the picture, so a margin this thin gets no status
    // line.
    if (!c.window || c.dataYMin < 2) return 0;
    XClearArea(c.display, c.window, 0, 0, static_cast<unsigned>(c.displayXMax + 1),
               static_cast<unsigned>(c.dataYMin - 1), False);
    setForeground(c, 9);  // light grey: the frame of the data box keeps white to itself
    const int baseline = c.font ? c.font->ascent + 2 : c.vars->globalCellY;
    drawCanvasString(c, c.dataXMin, baseline, c.statusLine);
    XFlush(c.display);
    return 0;
}

// Empties the data box and its pixmap and marks everything that was drawn there as gone. Ramps and
// background are renewed first, because setScreen fills the pixmap with the background colour.
int clear_graphics(DrawContext &c) {
    c.noZoomBoxOnScreen = c.noPeaksOnScreen = c.noAxisOnScreen = c.no1DOnScreen = 1;
    c.cursorOnScreen = c.noticeWidth = 0;
    if (c.no2DColorTable) set_up_color2d(c);
    set_up_bg(c);
    setScreen(c);
    setBackgroundForeground(c);
    // XFillRectangle covers exactly the width given, while XDrawRectangle covers one pixel more.
    // For a box from 8 to 695 the fill therefore needs 688 and the outline below 687.
    XFillRectangle(c.display, c.window, c.gc, c.dataXMin, c.dataYMin,
                   static_cast<unsigned>(c.dataXMax - c.dataXMin + 1),
                   static_cast<unsigned>(c.dataYMax - c.dataYMin + 1));
    if (c.vars->verboseGraphFlag)
        fprintf(stderr, "drawRec -x %5d %5d -y %5d %5d -fgColor #%02x%02x%02x\n", c.dataXMin, c.dataXMax, c.dataYMin,
                c.dataYMax, c.currentRed, c.currentGreen, c.currentBlue);
    setForeground(c, c.vars->zeroColor);
    if (c.vars->drawLineWidth) setLineWidth(c, c.vars->drawLineWidth);
    XDrawRectangle(c.display, c.window, c.gc, c.dataXMin, c.dataYMin, static_cast<unsigned>(c.dataXMax - c.dataXMin),
                   static_cast<unsigned>(c.dataYMax - c.dataYMin));
    if (c.vars->drawLineWidth) setLineWidth(c, 0);
    // The pixmap now has the size of the box, so this call clears it and does not free it. It
    // leaves the background as the foreground colour; showFocusBox sets its own colour next.
    destroyScreen(c);
    showFocusBox(c, 2);
    XFlush(c.display);
    return 0;
}

namespace {

// Whether a left-button press on the window waits in the event queue: a
// click quicker than the time between two polls is over before the button
// can be seen held. The press stays queued, so the canvas handler still
// receives it and swallows it as the interrupting click.
bool leftPressQueued(Display *display, Window window) {
    struct Seen {
        Window window;
        bool found;
    } seen{window, false};
    // XCheckIfEvent takes the event its predicate accepts off the queue. The predicate returns
    // False for each one, so the queue stays as it was and the answer comes back through seen. The
    // lambda captures nothing, as it must to serve as a C function pointer, so the window travels
    // in arg.
    XEvent ignored;
    XCheckIfEvent(
        display, &ignored,
        [](Display *, XEvent *e, XPointer arg) -> Bool {
            auto *s = reinterpret_cast<Seen *>(arg);
            if (e->type == ButtonPress && e->xbutton.window == s->window && e->xbutton.button == Button1)
                s->found = true;
            return False;
        },
        reinterpret_cast<XPointer>(&seen));
    return seen.found;
}

}  // namespace

// Polled by the contour tracer, the image generator and the dot plot; a result of 1 tells them to
// stop early. A left button held over the window itself, not over a child, counts, and so does a
// press still waiting in the queue. Each positive result also sets mouseInterrupt.
int testMouse() {
    DrawContext *c = current;
    if (!c || !c->window) return 0;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    // XQueryPointer returns False when the pointer is on another screen of the display, and then
    // no action is reported.
    if (!XQueryPointer(c->display, c->window, &root, &child, &rootX, &rootY, &x, &y, &buttons)) return 0;
    if ((child || !(buttons & Button1Mask)) && !leftPressQueued(c->display, c->window)) return 0;
    c->mouseInterrupt = 1;
    if (c->vars->verbose)
        fprintf(stderr, "Detected Mouse Action %d %d (%s).\n", x, y,
                x >= c->dataXMin && x <= c->dataXMax && y >= c->dataYMin && y <= c->dataYMax ? "inside" : "outside");
    return 1;
}

int testMouse2() {
    DrawContext *c = current;
    if (!c || !c->window) return 0;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(c->display, c->window, &root, &child, &rootX, &rootY, &x, &y, &buttons)) return 0;
    // The middle button counts while it is held at the moment of the poll; the event queue is not
    // searched here.
    if (child || !(buttons & Button2Mask)) return 0;
    c->mouseInterrupt = 1;
    if (c->vars->verbose) fprintf(stderr, "Detected Mouse Action.\n");
    return 1;
}

// Gives the pointer position relative to the window. When it returns 0, because there is no window
// or the pointer is on another screen or over a child, x and y are left untouched.
int getMouse(const DrawContext &c, int *x, int *y) {
    if (!c.window) return 0;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, wx = 0, wy = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(c.display, c.window, &root, &child, &rootX, &rootY, &wx, &wy, &buttons) || child) return 0;
    *x = wx, *y = wy;
    return 1;
}

// Clears the display before a redraw. With wheelFlag set it does less: the panel and the margins
// of the window stay, and the output is not flushed at the end, so that quick repeated redraws
// flicker less.
int clear_screen(DrawContext &c, int wheelFlag) {
    const DisplayVars &v = *c.vars;
    if (v.verbose) fprintf(stderr, "Clearing Screen ...\n");
    c.noZoomBoxOnScreen = c.noPeaksOnScreen = c.noAxisOnScreen = c.no1DOnScreen = 1;
    c.cursorOnScreen = c.noticeWidth = 0;
    if (c.no2DColorTable) set_up_color2d(c);
    if (!wheelFlag) {
        if (v.verbose) fprintf(stderr, "Clearing Panel.\n");
        if (c.repaintPanel) c.repaintPanel();
        if (v.verbose) fprintf(stderr, "Clearing Display Window.\n");
        XClearWindow(c.display, c.window);
    }
    set_up_bg(c);
    setScreen(c);
    if (v.verbose) fprintf(stderr, "Drawing Blank Area.\n");
    setBackgroundForeground(c);
    if (wheelFlag) {
        // Starts one pixel inside the box, so the left and top frame lines survive the fill;
        // showFocusBox draws the whole frame again below.
        XFillRectangle(c.display, c.window, c.gc, c.dataXMin + 1, c.dataYMin + 1,
                       static_cast<unsigned>(c.dataXMax - c.dataXMin), static_cast<unsigned>(c.dataYMax - c.dataYMin));
    } else {
        XFillRectangle(c.display, c.window, c.gc, c.dataXMin, c.dataYMin,
                       static_cast<unsigned>(c.dataXMax - c.dataXMin + 1),
                       static_cast<unsigned>(c.dataYMax - c.dataYMin + 1));
        setForeground(c, v.zeroColor);
        if (v.drawLineWidth) setLineWidth(c, v.drawLineWidth);
        XDrawRectangle(c.display, c.window, c.gc, c.dataXMin, c.dataYMin,
                       static_cast<unsigned>(c.dataXMax - c.dataXMin), static_cast<unsigned>(c.dataYMax - c.dataYMin));
        if (v.drawLineWidth) setLineWidth(c, 0);
    }
    destroyScreen(c);
    if (c.showMouse) c.showMouse();
    // The slices were wiped along with the box. Were they still marked as shown, code that undraws
    // by drawing again would paint them instead.
    if (c.slices)
        for (int i = 0; i < c.slices->count; i++) c.slices->list[static_cast<size_t>(i)].onScreen = 0;
    showFocusBox(c, 2);
    if (!wheelFlag) XFlush(c.display);
    if (v.verbose) fprintf(stderr, "Done Clearing Screen.\n");
    return 0;
}

// ---- Values and pixels ------------------------------------------------------------

namespace {

// The shown header, dimension and point range of the horizontal (0) or
// vertical (1) screen axis.
struct ShownAxis {
    const float *hdr;
    int dim, first, last;
};

// Finds which data dimension lies along a screen axis, and which points of it are shown. Data of a
// single row with a slice take both from the first slice, which may bring its own header; there
// the axis is dimension 1 of fdataX.
ShownAxis shownAxis(const DrawContext &c, int vertical) {
    const ViewState &view = *c.view;
    const bool oneD = view.dimCount == 1 || view.specnum == 1;
    if (oneD && c.slices && c.slices->count > 0) {
        const SliceRecord &s = c.slices->list[0];
        const float *hdr = s.ownHeader && c.fdataX ? c.fdataX : view.fdata.data();
        return {hdr, s.ownHeader && c.fdataX ? 1 : s.axis, s.first, s.last};
    }
    // A transposed file shown transposed is upright again, hence the exclusive or. With t at 0 the
    // horizontal axis is dimension 1 and the vertical is 2; with t at 1 they change places.
    const int t = (view.transposed ^ c.vars->drawTransposed) != 0 ? 1 : 0;
    const int dim = vertical ? 2 - t : t + 1;
    return {view.fdata.data(), dim, dim == 1 ? view.izX1 : view.izY1, dim == 1 ? view.izX3 : view.izY3};
}

// A position truncated to a pixel of lo .. hi. A position a peer's value
// puts far outside (or none, from a header that has no scale) takes the
// nearer end, before any conversion to an int.
int pixelIn(float position, int lo, int hi) {
    // The comparisons are negated because every comparison with NaN is false: NaN takes this first
    // return and never reaches the conversion to int.
    if (!(position > static_cast<float>(lo))) return lo;
    if (!(position < static_cast<float>(hi))) return hi;
    return std::clamp(static_cast<int>(position), lo, hi);
}

}  // namespace

// Maps a value on the horizontal axis to a pixel column, whether the axis rises or falls, after
// holding the value to the shown range. For 10 to 0 ppm in a box from 8 to 695, the value 7.5 lies
// 2.5 from the start: 8.5 + 2.5 * 687 / 10 is 180.25, so column 180.
int spec2pixX(const DrawContext &c, const char *unit, float value) {
    const ShownAxis a = shownAxis(c, 0);
    const float s1 = iPnt2spec(a.hdr, a.dim, a.first, unit), s2 = iPnt2spec(a.hdr, a.dim, a.last, unit);
    // An axis of a single value has no scale, and the division by the range below would fail.
    if (s1 == s2) return c.dataXMin;
    const float d = s1 > s2 ? s1 - std::clamp(value, s2, s1) : std::clamp(value, s1, s2) - s1;
    const float range = std::fabs(s2 - s1);
    return pixelIn(static_cast<float>(c.dataXMin) + 0.5f + d * static_cast<float>(c.dataXMax - c.dataXMin) / range,
                   c.dataXMin, c.dataXMax);
}

int spec2pixY(const DrawContext &c, const char *unit, float value) {
    const ShownAxis a = shownAxis(c, 1);
    const float s1 = iPnt2spec(a.hdr, a.dim, a.first, unit), s2 = iPnt2spec(a.hdr, a.dim, a.last, unit);
    if (s1 == s2) return c.dataYMin;
    const float d = s1 > s2 ? s1 - value : value - s1;
    // Screen rows grow downwards, so the first point sits at dataYMax and later points lie above
    // it. For 100 to 0 ppm in rows 30 to 524, the value 75 gives 524.5 - 25 * 494 / 100, which is
    // row 401.
    return pixelIn(0.5f + static_cast<float>(c.dataYMax) -
                       std::fabs(d) * static_cast<float>(c.dataYMax - c.dataYMin) / std::fabs(s2 - s1),
                   c.dataYMin, c.dataYMax);
}

int spec2pixHi(const DrawContext &c, float value) {
    const ViewState &view = *c.view;
    if (!(view.dimCount == 1 && view.specnum == 1) || !c.slices || c.slices->count < 1) return c.dataYMin;
    const SliceRecord &s = c.slices->list[0];
    // A scale of 0 is read as 1, so that no division by zero arises.
    const float k = s.scale == 0 ? 1.0f : 1.0f / s.scale;
    const float lo = static_cast<float>(s.zeroPixel - c.dataYMax) * k,
                hi = static_cast<float>(s.zeroPixel - c.dataYMin) * k;
    if (lo == hi) return c.dataYMin;
    const int y = static_cast<int>(static_cast<float>(c.dataYMin) + 0.5f +
                                   (value - lo) * static_cast<float>(c.dataYMax - c.dataYMin) / (hi - lo));
    return std::clamp(y, c.dataYMin, c.dataYMax);
}

// Turns centimetres and millimetres into inches: "2.54 cm" gives 1 and "50.8 mm" gives 2. A number
// in any other listed unit is passed on as it stands, and the result is 0 here in all cases.
int getInchVal(const char *text, float *inches) {
    static const char *const units[] = {"in", "%", "cm", "mm", "c1", "c2", "pix", nullptr};
    float value = 0;
    char unit[1024] = "";
    str2LabVal(text, &value, unit, units);
    if (strncasecmp(unit, "cm", 2) == 0)
        value /= 2.54f;
    else if (strncasecmp(unit, "mm", 2) == 0)
        value /= 25.4f;
    *inches = value;
    return 0;
}

// ---- Repaint pixmap ----------------------------------------------------------------

int pixMapValid(const DrawContext &c) {
    // oldPixMapDX and oldPixMapDY hold last minus first, one less than the size in pixels. That is
    // why the copies and fills add 1, and why the comparison here does not.
    return c.oldPixMap && c.oldPixMapDX == c.dataXMax - c.dataXMin && c.oldPixMapDY == c.dataYMax - c.dataYMin;
}

// Frees the pixmap when its size no longer matches the data box. One that still fits is cleared to
// the background and kept, which saves creating it anew for each draw. Without useRepaint a
// fitting pixmap is left alone. It relies on set_up_bg for the colour and changes the foreground.
int destroyScreen(DrawContext &c) {
    if (!c.oldPixMap) return 0;
    if (!pixMapValid(c)) {
        if (c.vars->verbose) fprintf(stderr, "Destroying previous Pixmap.\n");
        XFreePixmap(c.display, c.oldPixMap);
        c.oldPixMap = 0;
        c.oldPixMapDX = c.oldPixMapDY = 0;
    } else if (c.vars->useRepaint) {
        if (c.vars->verbose) fprintf(stderr, "Clearing previous Pixmap.\n");
        setBackgroundForeground(c);
        XFillRectangle(c.display, c.oldPixMap, c.gc, 0, 0, static_cast<unsigned>(c.oldPixMapDX + 1),
                       static_cast<unsigned>(c.oldPixMapDY + 1));
        if (c.vars->verbose) fprintf(stderr, "Done Clearing previous Pixmap.\n");
    } else {
        return 0;
    }
    c.noticeWidth = 0;
    return 0;
}

static int makeScreen(DrawContext &c, int which, bool destroyFirst) {
    if (!c.vars->useRepaint) return 0;
    if (destroyFirst) destroyScreen(c);
    // After destroyScreen a pixmap of the right size is still there, now cleared, and can be used
    // again. One of the wrong size is already gone, or is freed on the next line when destroyFirst
    // was not set.
    if (pixMapValid(c)) return 0;
    if (c.oldPixMap) destroyScreen(c);
    if (c.vars->verbose) fprintf(stderr, "Creating Pixmap %d ...\n", which);
    c.oldPixMap = XCreatePixmap(c.display, c.window, static_cast<unsigned>(c.dataXMax - c.dataXMin + 1),
                                static_cast<unsigned>(c.dataYMax - c.dataYMin + 1), static_cast<unsigned>(c.depth));
    c.oldPixMapDX = c.dataXMax - c.dataXMin;
    c.oldPixMapDY = c.dataYMax - c.dataYMin;
    if (c.oldPixMap) {
        // A new pixmap holds whatever the server left in it.
        setBackgroundForeground(c);
        XFillRectangle(c.display, c.oldPixMap, c.gc, 0, 0, static_cast<unsigned>(c.oldPixMapDX + 1),
                       static_cast<unsigned>(c.oldPixMapDY + 1));
    } else {
        c.oldPixMapDX = c.oldPixMapDY = 0;
    }
    if (c.vars->verbose) fprintf(stderr, "Create Pixmap %d: %s.\n", which, c.oldPixMap ? "Ok" : "Failed");
    return 0;
}

int setScreen(DrawContext &c) { return makeScreen(c, 1, true); }
// With autoClear off the pixmap keeps its contents, so a new set of contours is added to the
// earlier ones, just as it is in the window.
int setScreen2(DrawContext &c) { return makeScreen(c, 2, c.vars->autoClear != 0); }

int getScreen(DrawContext &c) {
    XFlush(c.display);
    if (!c.vars->useRepaint) return 0;
    if (c.vars->verbose) fprintf(stderr, "Getting Screen Contents ...\n");
    // Makes sure that the pixmap fits the box. It is cleared here, but the copy then covers it
    // entirely. The copy uses the shared graphics context, so the raster function and plane mask
    // in force apply to it.
    setScreen(c);
    if (pixMapValid(c)) {
        XCopyArea(c.display, c.window, c.oldPixMap, c.gc, c.dataXMin, c.dataYMin,
                  static_cast<unsigned>(c.oldPixMapDX + 1), static_cast<unsigned>(c.oldPixMapDY + 1), 0, 0);
        if (c.vars->verbose) fprintf(stderr, "Copied Screen to Pixmap.\n");
    }
    return 0;
}

// Restores the data box from the pixmap, which removes whatever was drawn in the window alone.
// When there is no pixmap of the right size, the box is shown empty instead. Without useRepaint it
// does nothing.
int putScreen(DrawContext &c, int) {
    if (!c.vars->useRepaint) return 0;
    if (c.vars->verbose) fprintf(stderr, "Putting Screen Contents ...\n");
    c.noticeWidth = 0;
    if (pixMapValid(c)) {
        if (c.vars->verbose)
            fprintf(stderr, "Copying Pixmap to Screen. Peaks On Screen: %s\n", c.noPeaksOnScreen ? "NO" : "YES");
        XCopyArea(c.display, c.oldPixMap, c.window, c.gc, 0, 0, static_cast<unsigned>(c.oldPixMapDX + 1),
                  static_cast<unsigned>(c.oldPixMapDY + 1), c.dataXMin, c.dataYMin);
        // The copy has covered any 1D trace in the box, so it is no longer on screen.
        c.no1DOnScreen = 1;
        showFocusBox(c, 2);
    } else {
        if (c.oldPixMap && c.vars->verbose) fprintf(stderr, "Previous image is mis-matched.\n");
        clear_graphics(c);
        showFocusBox(c, 2);
        destroyScreen(c);
    }
    XFlush(c.display);
    return 0;
}

// ---- Draw cycle ----------------------------------------------------------------------

int findNoise(const float *matrix, int n, int rows, int stride, float *noise, int show) {
    *noise = 0;
    if (!matrix || n < 1 || rows < 1) return 0;
    // Large planes are sampled and small ones read in full: from 128 rows up the rows 16 to 100
    // are used, 85 in all.
    const int first = rows >= 128 ? 16 : 0, last = rows >= 128 ? std::min(100, rows - 1) : rows - 1;
    std::vector<float> scratch, kept;
    try {
        scratch.resize(static_cast<size_t>(n));
        kept.reserve(static_cast<size_t>(last - first + 1));
    } catch (const std::bad_alloc &) {
        return 1;
    }
    for (int r = first; r <= last; r++) {
        float rowNoise = 0;
        // Rows lie n * stride floats apart. For complex data the stride skips the imaginary half,
        // so just the n real values are measured.
        getNoise64(matrix + static_cast<int64_t>(r) * n * stride, scratch.data(), n, 0, 0, &rowNoise, 0.33f);
        // Rows without noise, such as zero-filled ones, are left out, as they would pull the
        // estimate towards 0.
        if (std::fabs(rowNoise) > 1e-16f) kept.push_back(rowNoise);
    }
    // The median of the row estimates is little moved by a few rows full of strong peaks, where a
    // mean would be. If no row was kept, the noise stays 0.
    if (!kept.empty()) getMedian64(kept.data(), static_cast<int64_t>(kept.size()), noise);
    if (show) {
        char text[64];
        snprintf(text, sizeof text, "Noise Estimate: %g", static_cast<double>(*noise));
        showNotice(text);
    }
    return 0;
}

// Chooses the first and last contour height for the data just read. freezeLevels 2 keeps the
// present heights, and 1 keeps them until new data arrive. On the first call that rule is passed
// over, so that there are heights to keep; with userHeight set, firstHeight stays true and each
// call returns here.
int set_up_height(DrawContext &c, int newData) {
    DisplayVars &v = *c.vars;
    const ViewState &view = *c.view;
    if (!view.dataExists) return 0;
    // Heights given at start-up are kept for the whole run.
    if (c.firstHeight) {
        if (c.userHeight) return 0;
        c.firstHeight = false;
    } else if (v.freezeLevels == 2 || (v.freezeLevels == 1 && !newData)) {
        return 0;
    }
    if (v.autoScale) {
        float noise = 0;
        lumsket::findNoise(view.matrix.data(), view.size, view.specnum, view.quadState, &noise, 0);
        // A plane without measurable noise gets the value 1, so the first level becomes 6 and not
        // 0, which set_up_levels would take as a request to choose one itself.
        if (noise == 0) noise = 1;
        // Held to a level that a float holds.
        v.firstHi = static_cast<float>(std::clamp(6.0 * noise, -double{FLT_MAX}, double{FLT_MAX}));
    } else {
        v.firstHi = getFirstLevel(v.plusLevels, v.minusLevels, view.minVal, view.maxVal, v.levelFactor);
    }
    v.lastHi = view.maxVal;
    if (v.verbose) fprintf(stderr, "Contour Heights: First: %g Last: %g\n", v.firstHi, v.lastHi);
    return 0;
}

// Fills zGrid with the contour levels, negative ones first, and stores how many there are of each
// sign. It must run before set_up_scale, set_up_spec_color and mapFunc, which read these results.
int set_up_levels(DrawContext &c) {
    DisplayVars &v = *c.vars;
    ViewState &view = *c.view;
    int plus = std::clamp(v.plusLevels, 0, MAX_LEVELS), minus = std::clamp(v.minusLevels, 0, MAX_LEVELS);
    float first = v.firstHi;
    // A first height of 0 means that none is chosen, and one is worked out from the data range;
    // the setting itself stays 0.
    if (first == 0) first = getFirstLevel(plus, minus, view.minVal, view.maxVal, v.levelFactor);
    float levels[kMaxLevels];
    // The counts are passed by address and may come back changed, so the stored counts are taken
    // after this call and not from the settings.
    setLevels(levels, &plus, &minus, view.minVal, view.maxVal, first, v.lastHi, v.levelFactor);
    c.zgCount = std::min(plus + minus, SPEC_COLORS);
    std::copy(levels, levels + c.zgCount, c.zGrid.begin());
    c.plusCount = plus;
    c.minusCount = minus;
    return 0;
}

// Sets the number of pixels per unit of height: levels from -10 to 90 across a box 700 pixels wide
// give 7. The scales stay at 1 when there are no levels or they are all one height.
int set_up_scale(DrawContext &c) {
    c.hi2pixX = c.hi2pixY = 1;
    if (!c.view->dataExists || c.zgCount < 1) return 0;
    const float first = c.zGrid[0], last = c.zGrid[static_cast<size_t>(c.zgCount - 1)];
    if (first == last) return 0;
    // The levels' range in double: it may be more than a float holds.
    const double range = static_cast<double>(last) - first;
    c.hi2pixX = static_cast<float>((c.dataXMax - c.dataXMin) / range);
    c.hi2pixY = static_cast<float>((c.dataYMax - c.dataYMin) / range);
    return 0;
}

int set_up_cont(DrawContext &c) {
    ViewState &view = *c.view;
    if (!view.dataExists || view.matrix.empty()) return 0;
    // The old grid must be freed with the counts it was made with, so this comes before
    // gridColumns and gridRows take their new values.
    conrecFree(&c.matPtr, &c.xGrid, &c.yGrid, c.gridColumns, c.gridRows);
    c.gridColumns = view.izX3 - view.izX1 + 1;
    c.gridRows = view.izY3 - view.izY1 + 1;
    const bool swap = (c.vars->drawTransposed != 0) != (view.transposed != 0);
    // The grid holds screen positions. Upright, X runs from left to right and Y from the bottom of
    // the box to the top. Swapped, the data's X runs upwards and Y runs to the right, and drawVec2
    // and drawVecP2 exchange the pairs again when drawing.
    const float x1 = swap ? static_cast<float>(c.dataYMax) : static_cast<float>(c.dataXMin);
    const float x2 = swap ? static_cast<float>(c.dataYMin) : static_cast<float>(c.dataXMax);
    const float y1 = swap ? static_cast<float>(c.dataXMin) : static_cast<float>(c.dataYMax);
    const float y2 = swap ? static_cast<float>(c.dataXMax) : static_cast<float>(c.dataYMin);
    // The row length is given in floats, imaginary values included, so that the next row is found
    // in complex data too.
    return conrecInit(view.matrix.data(), view.izX1, view.izX3, view.izY1, view.izY3, &c.matPtr, x1, x2, y1, y2,
                      &c.xGrid, &c.yGrid, view.size * view.quadState, view.specnum);
}

// Draws the plane as contours. The order matters: the pixmap must exist before the callback is
// chosen, the levels before the scale and colours, and the grid before tracing. testMouse can end
// the tracing early, and the part already drawn then stays.
int draw_cont(DrawContext &c) {
    DisplayVars &v = *c.vars;
    ViewState &view = *c.view;
    if (!view.dataExists) return 0;
    if (v.autoClear) clear_graphics(c);
    if (c.no2DColorTable) set_up_color2d(c);
    const int savedMode = c.mouseMode;
    // The mouse mode is -1 for the length of the drawing and put back at the end, so each new way
    // out of this function has to restore it as well.
    c.mouseMode = -1;
    setScreen2(c);
    set_up_levels(c);
    set_up_scale(c);
    set_up_cont(c);
    set_up_spec_color(c, -1, -1, c.plusCount, c.minusCount, 0);
    const bool swap = (v.drawTransposed != 0) != (view.transposed != 0);
    // The callback depends on two things: whether a fitting pixmap is to receive the lines as
    // well, and whether the axes are exchanged. It is chosen once, before tracing begins.
    ContourSegmentFn fn = v.useRepaint && pixMapValid(c) ? (swap ? drawVecP2 : drawVecP) : (swap ? drawVec2 : drawVec);
    c.currentFG = -1;
    if (v.vec2DLineWidth) setLineWidth(c, v.vec2DLineWidth);
    if (c.matPtr)
        conrec(c.matPtr, c.zGrid.data(), c.xGrid, c.yGrid, c.gridColumns, c.gridRows, c.zgCount, fn, testMouse);
    setLineWidth(c, 0);
    // With pixmapOnlyFlag the contours went to the pixmap alone, so the finished picture is copied
    // to the window now.
    if (v.pixmapOnlyFlag) putScreen(c, 0);
    c.currentFG = -1;
    c.mouseMode = savedMode;
    showFocusBox(c, 2);
    XFlush(c.display);
    return 0;
}

// Gives a value the colour of the first level above it, which needs the levels in rising order.
// With levels -20, -10, 10 and 20, the value 0 falls to entry 2, the background band, and 15 to
// entry 3. A value equal to a level belongs to the band above it, and values beyond the last level
// share the last entry.
unsigned long mapFunc(float value) {
    const DrawContext &c = *current;
    if (c.zgCount < 1) return c.bgXColor.pixel;
    for (int k = 0; k < c.zgCount; k++)
        if (c.zGrid[static_cast<size_t>(k)] > value) return c.mapColors[static_cast<size_t>(k)];
    return c.mapColors[static_cast<size_t>(c.zgCount - 1)];
}

int draw_pixmap(DrawContext &c) {
    DisplayVars &v = *c.vars;
    ViewState &view = *c.view;
    if (!view.dataExists) return 0;
    // Bytes per pixel: 4 for a depth of 24, 2 for 16 and 1 for 8.
    const int quantum = c.depth > 16 ? 4 : c.depth > 8 ? 2 : 1;
    const int width = c.dataXMax - c.dataXMin + 1, height = c.dataYMax - c.dataYMin + 1;
    // The buffer is made for the box plus 8 pixels each way, and is allocated again just when that
    // size changes.
    const size_t needed = static_cast<size_t>(width + 8) * static_cast<size_t>(height + 8) * quantum;
    if (needed != c.pixBuff.size()) {
        if (v.verbose)
            fprintf(stderr, c.pixBuff.empty() ? "Allocating PixMap Memory.\n" : "Re-Allocating PixMap Memory.\n");
        c.pixBuff.assign(needed, 0);
    }
    if (c.no2DColorTable) set_up_color2d(c);
    const int savedMode = c.mouseMode;
    c.mouseMode = -1;
    setScreen(c);
    clear_graphics(c);
    set_up_levels(c);
    set_up_scale(c);
    set_up_cont(c);
    set_up_spec_color(c, -1, -1, c.plusCount, c.minusCount, 0);
    const bool swap = (v.drawTransposed != 0) != (view.transposed != 0);
    // Stays -1 when set_up_cont left no grid, which is reported as an error below. Otherwise it is
    // the result of the generator and serves as the number of rows sent to the screen.
    int made = -1;
    if (c.matPtr)
        made = pixMapGen(c.matPtr, swap ? c.gridRows : c.gridColumns, swap ? c.gridColumns : c.gridRows, swap ? 1 : 0,
                         c.pixBuff.data(), width, height, quantum, mapFunc, testMouse);
    c.mouseMode = savedMode;
    if (made < 0) {
        fprintf(stderr, "Error Generating PixMap\n");
        return 1;
    }
    // The buffer's rows are packed, width * quantum bytes each, so that length is stated here;
    // Xlib would otherwise pad the rows to its own choice.
    XImage *image =
        XCreateImage(c.display, DefaultVisual(c.display, DefaultScreen(c.display)), static_cast<unsigned>(c.depth),
                     ZPixmap, 0, reinterpret_cast<char *>(c.pixBuff.data()), static_cast<unsigned>(width),
                     static_cast<unsigned>(height), quantum * 8, width * quantum);
    if (!image) {
        fprintf(stderr, "Error Creating Image\n");
        return 1;
    }
    XPutImage(c.display, c.window, c.gc, image, 0, 0, c.dataXMin, c.dataYMin, static_cast<unsigned>(width),
              static_cast<unsigned>(made));
    if (v.useRepaint && pixMapValid(c))
        XPutImage(c.display, c.oldPixMap, c.gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(made));
    image->data = nullptr;  // the buffer stays for the next cycle
    XDestroyImage(image);
    c.no1DOnScreen = 1;
    showFocusBox(c, 2);
    XFlush(c.display);
    return 0;
}

// Shows the plane as dots that are denser where the data are stronger. Each pixel inside the frame
// looks up its data point and is drawn by chance, with a probability that grows with the size of
// the value.
int draw_dotplot(DrawContext &c) {
    DisplayVars &v = *c.vars;
    ViewState &view = *c.view;
    if (!view.dataExists) return 0;
    if (c.no2DColorTable) set_up_color2d(c);
    const int savedMode = c.mouseMode;
    c.mouseMode = -1;
    c.noticeWidth = 0;
    setScreen(c);
    clear_graphics(c);
    set_up_levels(c);
    set_up_scale(c);
    set_up_spec_color(c, -1, -1, c.plusCount, c.minusCount, 0);
    // The fixed seed gives the same plane the same dots at each redraw, so the picture does not
    // shimmer.
    srandom(54321);
    const bool swap = (v.drawTransposed != 0) != (view.transposed != 0);
    // The dot threshold is the first height, or the first positive level when none is set. If it
    // comes out as 0, no dots are drawn.
    const float hi = std::fabs(v.firstHi != 0 ? v.firstHi : (c.zgCount ? c.zGrid[c.minusCount] : 0));
    const long rowStep = static_cast<long>(view.size) * view.quadState;
    const int w = c.dataXMax - c.dataXMin + 1, h = c.dataYMax - c.dataYMin + 1;
    const bool toPixmap = v.useRepaint && pixMapValid(c);
    for (int row = c.dataYMax - 1; row >= c.dataYMin + 1; row--) {
        // Polled once per row, as each poll is a round trip to the server.
        if (testMouse()) break;
        for (int col = c.dataXMin + 1; col <= c.dataXMax - 1; col++) {
            const int across = col - c.dataXMin;
            const int down = c.dataYMax - row;
            int xp = 0, yp = 0;
            if (!swap) {
                // Spreads the shown points evenly over the box: points 1 to 1024 over 688 pixels
                // put pixel 344 at 1 + 1024 * 344 / 688, which is 513. As across is less than w,
                // the result does not pass izX3. The product is taken in long to leave room for
                // large planes.
                xp = view.izX1 + static_cast<int>(static_cast<long>(view.izX3 - view.izX1 + 1) * across / w);
                yp = view.izY1 + static_cast<int>(static_cast<long>(view.izY3 - view.izY1 + 1) * down / h);
            } else {
                yp = view.izY1 + static_cast<int>(static_cast<long>(view.izY3 - view.izY1 + 1) * across / w);
                xp = view.izX1 + static_cast<int>(static_cast<long>(view.izX3 - view.izX1 + 1) * down / h);
            }
            // Points count from 1, the matrix from 0, so the zoom region must lie within the data.
            // rowStep includes the imaginary values of a complex row.
            const float value = view.matrix[static_cast<size_t>((yp - 1) * rowStep + (xp - 1))];
            const float m = std::fabs(value);
            if (hi <= 0 || m <= hi) continue;
            const double u = static_cast<double>(random()) / 2147483648.0;
            // u lies in 0 to 1 with 1 left out, so a value m is drawn with probability 1 - hi / m:
            // half the pixels at twice the threshold, three quarters at four times.
            if (u * m / hi <= 1) continue;
            setForeground(c, value < 0 ? 12 : 5);
            if (!v.pixmapOnlyFlag || !toPixmap) XDrawPoint(c.display, c.window, c.gc, col, row);
            if (toPixmap) XDrawPoint(c.display, c.oldPixMap, c.gc, col - c.dataXMin, row - c.dataYMin);
        }
    }
    if (v.pixmapOnlyFlag) putScreen(c, 0);
    c.mouseMode = savedMode;
    showFocusBox(c, 2);
    XFlush(c.display);
    return 0;
}

// Chooses the drawing for the data at hand. Without contDefFlag a plane is shown as an image. With
// it, a plane whose two flags are both set gets contours, one with neither gets dots, and a mixed
// one gets the image.
int draw_disp(DrawContext &c) {
    DisplayVars &v = *c.vars;
    ViewState &view = *c.view;
    if (!view.dataExists) return 0;
    if (v.verbose) fprintf(stderr, "Starting Draw Cycle.\n");
    int status = 0;
    if (view.dimCount < 2 || view.specnum < 2) {
        // The 1D view needs the slice display; the frame and box are shown.
        if (v.autoClear) clear_graphics(c);
        showFocusBox(c, 2);
    } else {
        const int xFreq = getParmI(view.fdata.data(), NDFTFLAG, 1);
        const int yFreq = getParmI(view.fdata.data(), NDFTFLAG, 2);
        if (!v.contDefFlag)
            status = draw_pixmap(c);
        else if (xFreq && yFreq)
            status = draw_cont(c);
        else if (!xFreq && !yFreq)
            status = draw_dotplot(c);
        else
            status = draw_pixmap(c);
    }
    if (v.verbose) fprintf(stderr, "Finishing Draw Cycle.\n");
    return status;
}

// ---- The library's back end --------------------------------------------------------

namespace {

// Tells the graphics library where and with what to draw. The resolution is in dots per inch, so
// 1920 pixels over 508 mm give 96, or 72 when the screen size is unknown. The line callback
// depends on the pixmap at the time of the call, so it has to be asked for again once the pixmap
// comes or goes.
int beGetDrawInfo(int dataBox[4], int drawableBox[4], float *resolution, DrawCallbacks *ops,
                  unsigned long long **overlayMasks) {
    // Static because the caller is handed a pointer to it.
    static unsigned long long masks[32] = {};
    DrawContext &c = *current;
    dataBox[kX1] = c.dataXMin, dataBox[kX2] = c.dataXMax, dataBox[kY1] = c.dataYMin, dataBox[kY2] = c.dataYMax;
    drawableBox[kX1] = 0, drawableBox[kX2] = c.displayXMax, drawableBox[kY1] = 0, drawableBox[kY2] = c.displayYMax;
    *resolution = c.mmX > 0 ? 25.4f * static_cast<float>(c.displayWidth) / static_cast<float>(c.mmX) : 72.0f;
    *ops = DrawCallbacks{c.vars->useRepaint && pixMapValid(c) ? drawVecP : drawVec,
                         drawVecG,
                         drawRecG,
                         drawBoxG,
                         drawDiamG,
                         drawPntG,
                         drawPntG2,
                         drawCirG,
                         drawTxtG,
                         getTextSizeG,
                         mapFuncG,
                         mapFuncG2,
                         testMouseG};
    if (overlayMasks) *overlayMasks = masks;
    return 0;
}

int beInitWinInfo(WindowState *win) {
    DrawContext &c = *current;
    // The window record keeps pointers to these tables, so they must outlive the call. A later
    // call refills the same tables, which changes them for every earlier record too.
    static XColor baseColors[256], specColors[256];
    static unsigned long basePixels[256], specPixels[256];
    *win = WindowState{};
    win->display = c.display;
    win->mainWindow = c.window;
    win->drawable = c.window;
    win->screen = DefaultScreen(c.display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(c.display, c.window, &attributes)) {
        win->height = attributes.height;
        win->width = attributes.width;
        win->depth = attributes.depth;
    }
    win->maxRequest = XMaxRequestSize(c.display);
    win->smallFont = win->bigFont = c.font;
    win->gc = c.gc;
    win->colormap = c.cmap;
    win->charWidth = c.vars->globalCellX;
    win->charHeight = c.vars->globalCellY;
    win->xDrawMode = GXcopy;
    win->planeMask = ~0UL;
    // Renews the level colours from the current counts; it also drops the cached foreground.
    set_up_spec_color(c, -1, -1, c.plusCount, c.minusCount, 0);
    for (int i = 0; i < 256; i++) {
        baseColors[i] = c.xColors[static_cast<size_t>(i % COLOR_COUNT)];
        basePixels[i] = baseColors[i].pixel;
    }
    const int ramps = c.vars->minusColorCount + c.vars->plusColorCount;
    for (int i = 0; i < 256; i++) {
        // Repeats the joined ramps until all 256 entries are filled, so any index below 256 has a
        // colour. With 10 minus and 20 plus cells, entries 0 to 9 are minus, 10 to 29 plus, and 30
        // is minus cell 0 again. Without ramps every entry is program colour 0.
        const int k = ramps > 0 ? i % ramps : 0;
        specColors[i] = ramps == 0                    ? c.xColors[0]
                        : k < c.vars->minusColorCount ? c.minusXColors[static_cast<size_t>(k)]
                                                      : c.plusXColors[static_cast<size_t>(k - c.vars->minusColorCount)];
        specPixels[i] = specColors[i].pixel;
    }
    win->baseColors = baseColors;
    win->basePixels = basePixels;
    win->specColors = specColors;
    win->specPixels = specPixels;
    win->background.red = 45900;
    win->background.green = 0;
    win->background.blue = 63750;
    win->background.flags = DoRed | DoGreen | DoBlue;
    XAllocColor(c.display, c.cmap, &win->background);
    return 0;
}

// The fonts are already set by beInitWinInfo, so there is nothing to load here.
int beInitFontInfo(WindowState *, const char *, const char *) { return 0; }
int beSetROIWindow(int) { return 0; }

// Draws a block of ready pixels at a window position; both ends of each range are included, hence
// the + 1. The pixels must have the element size that follows from the screen depth, 32, 16 or 8
// bits. A row length of 0 lets Xlib work it out from the width.
int bePutImage(char *pixels, int x1, int x2, int y1, int y2) {
    DrawContext &c = *current;
    const int bits = c.depth > 16 ? 32 : c.depth > 8 ? 16 : 8;
    XImage *image = XCreateImage(c.display, DefaultVisual(c.display, DefaultScreen(c.display)),
                                 static_cast<unsigned>(c.depth), ZPixmap, 0, pixels, static_cast<unsigned>(x2 - x1 + 1),
                                 static_cast<unsigned>(y2 - y1 + 1), bits, 0);
    if (!image) return 1;
    XPutImage(c.display, c.window, c.gc, image, 0, 0, x1, y1, static_cast<unsigned>(x2 - x1 + 1),
              static_cast<unsigned>(y2 - y1 + 1));
    image->data = nullptr;  // the caller's pixels stay the caller's
    XDestroyImage(image);
    return 0;
}

// The library's changes go through the same functions as the display's own, so the cached mode and
// mask stay true and setOverlay can rely on them.
int beSetDrawMode(int mode) { return applyDrawMode(*current, mode); }
int beSetPlaneMask(unsigned long mask) { return applyPlaneMask(*current, mask); }
int beGetGraphMode() { return 1; }
int beSetGraphMode(int) { return 1; }

}  // namespace

int pkFindROI(int, const char *const *, char *) {
    fprintf(stderr, "PkFindROI\n");
    return 0;
}

void installBackEnd() {
    // The functions are matched to the members of ScreenBackEnd by position, so their order here
    // must follow its declaration. They read the current context when called, so setDrawContext
    // has to come before the library's first drawing.
    setScreenBackEnd(ScreenBackEnd{beGetDrawInfo, beInitWinInfo, beInitFontInfo, beSetROIWindow, bePutImage,
                                   beSetDrawMode, beSetPlaneMask, beGetGraphMode, beSetGraphMode});
    setPkFindCommand(pkFindROI);
}

}  // namespace vl::lumsket
