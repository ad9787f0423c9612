/*
 * Draws regions, text, contours and axes on an X11 window and its pixmaps, and maps data values to
 * contour colours. Callers go through thin functions such as setROIWindow, which pass on to a
 * replaceable back end; the X11 one starts as the default. Drawing goes to the current drawable
 * and, by kind of primitive, a second time into a backing pixmap. The primitives share one
 * graphics context whose foreground is cached in currentFG. The host must be set before
 * initWinInfo, and setSpecColors and setROIZGrid must supply colours and levels before values are
 * mapped.
 */
#include "graphics/graphroi.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "graphics/drawaxis.h"
#include "graphics/gencolor.h"
#include "graphics/plotroi.h"
#include "graphics/rgbhsv.h"
#include "graphics/tkCanvPMap.h"

namespace vl {

namespace {

// Must stay a power of two, as levels are wrapped into the tables with a mask of kCells - 1.
constexpr int kCells = 256;
constexpr unsigned short kBackgroundGray = 0xdbb6;

// Reports success but no display, so until setScreenHost is called x11InitWinInfo leaves the
// record without a window and the primitives return early.
int noWindow(Display **display, Window *window) {
    *display = nullptr;
    *window = 0;
    return 0;
}
int flagOff() { return 0; }
int flagOn() { return 1; }

ScreenHost host = {noWindow, flagOff, flagOn, nullptr};

// The back end's state. The shell has one screen, one window record and one
// set of pixmaps per process; these live here beside it.
int graphicFlag = 1;
// The colour id or level last put into the graphics context, or -1 when it is unknown. Code that
// sets the foreground directly, or changes the tables behind it, must put -1 here, or the next set
// call may be skipped.
int currentFG = -1;
// Borrowed from the caller of setROIZGrid, not copied: the levels must outlive every mapping call.
const float *levelTable = nullptr;
int levelCount = 0;
int minusCount = 0;
// Where the last level search ended. Neighbouring data values are often close, so the next search
// starts here.
int lastZGridLoc = 0;
PixmapNode *pixmapList = nullptr;

// The contour colours, negative levels first and then the positive ones; specPixels holds the
// matching pixel values, with any overlay mask added.
XColor specCells[kCells];
unsigned long specPixels[kCells];
// The 14 built-in colours, repeated to fill the table so that any index below 256 has a colour.
XColor baseCells[kCells];
unsigned long basePixels[kCells];

XSegment contSegment;  // the one contour segment, reused for every call

WindowState *win() {
    WindowState *w;
    getWinInfoPtr(&w);
    return w;
}
DrawState *draw() {
    DrawState *d;
    getDrawInfoPtr(&d);
    return d;
}
ColorSettings *colors() {
    ColorSettings *c;
    getColorInfoPtr(&c);
    return c;
}

bool onPage() { return draw()->target == kDrawPage; }
// The mode flag alone is not enough: display stays null when the host has no window.
bool graphicsOn() { return graphicFlag && win()->display; }
// Rounds values from 0 up to the nearest integer, halves upwards: 2.4 gives 2 and 2.5 gives 3.
int rnd(float v) { return static_cast<int>(v + 0.5f); }

// Mirroring into the backing pixmap, by the kind of primitive.
enum class Mirror { shapes, points, contour, always };

// Shapes and points need both the host's buffer flag and the window's mirror flag. Contours ignore
// the mirror flag, and text, circles and axes ignore the host flag. Without a backing pixmap
// nothing is mirrored.
bool mirrorWanted(Mirror kind) {
    const WindowState *w = win();
    switch (kind) {
    case Mirror::shapes:
    case Mirror::points: return host.getDrawROIBufferFlag() && w->mirrorFlag && w->backingPixmap;
    case Mirror::contour: return host.getDrawROIBufferFlag() && w->backingPixmap;
    default: return w->mirrorFlag && w->backingPixmap;
    }
}

// The shift of the backing copy: the data-area box origin, except for points.
int shiftX(Mirror kind) { return kind == Mirror::points ? 0 : draw()->dataBox[kX1]; }
// Subtracted from the drawing coordinates: with a data box that starts at 100, y = 130 is drawn at
// 30 in the backing pixmap.
int shiftY(Mirror kind) { return kind == Mirror::points ? 0 : draw()->dataBox[kY1]; }

// Colours from 14 up go through getExtendedColor, which may ask the server to allocate a cell; the
// cache in setFG saves repeating that for a run of equal colours.
unsigned long resolvePixel(int colour) {
    if (colour < 0) colour = kWhite;
    if (colour < kBuiltinColors) return basePixels[colour];
    unsigned long pixel;
    XColor cell;
    getExtendedColor(colour, &pixel, &cell);
    return pixel;
}

void setFG(int colour) {
    // As -1 also means an unknown foreground, a call with -1 would do nothing here. Callers
    // therefore drop negative colours or turn them into white first.
    if (colour == currentFG) return;
    XSetForeground(win()->display, win()->gc, resolvePixel(colour));
    currentFG = colour;
}

void setLevelFG(int level) {
    if (level == currentFG) return;
    // Levels past the table wrap round: 256 uses cell 0.
    XSetForeground(win()->display, win()->gc, specPixels[level & (kCells - 1)]);
    currentFG = level;
}

// Draws a primitive into the current drawable and, when wanted, shifted into
// the backing pixmap.
template <typename Draw>
void drawMirrored(Mirror kind, Draw drawInto) {
    // drawInto is called once or twice, with a different drawable and shift each time, so it must
    // subtract dx and dy itself and change nothing that the second call needs.
    WindowState *w = win();
    drawInto(w->drawable, 0, 0);
    if (mirrorWanted(kind)) drawInto(w->backingPixmap, shiftX(kind), shiftY(kind));
}

void flush() { XFlush(win()->display); }

XFontStruct *loadFirst(const char *label, WindowState *w, const char *name, const char *envName,
                       const char *const *list) {
    XFontStruct *font = nullptr;
    // A name other than "Default" is tried first and the environment variable is then ignored; the
    // variable counts only for "Default". When the chosen font does not load, the list is tried in
    // order, and the result is null only if all of it fails.
    if (strcasecmp(name, "Default") != 0) {
        font = getXQueryFont(label, w, name);
    } else if (const char *env = getenv(envName)) {
        font = getXQueryFont(label, w, env);
    }
    for (int i = 0; !font && list[i]; i++) font = getXQueryFont(label, w, list[i]);
    return font;
}

// The 120 is the size in tenths of a point, so 12 points. The short alias "fixed" comes last as
// the plainest choice, and the null ends the loop in loadFirst.
const char *const bigFonts[] = {"-*-lucida-medium-r-*-*-*-120-*-*-*-*-*-*",
                                "-adobe-helvetica-medium-r-*-*-*-120-*-*-*-*-*-*",
                                "-*-helvetica-medium-r-*-*-*-120-*-*-*-*-*-*", "fixed", nullptr};
const char *const smallFonts[] = {"-*-lucida-medium-r-*-*-*-100-*-*-*-*-*-*",
                                  "-adobe-helvetica-medium-r-*-*-*-100-*-*-*-*-*-*",
                                  "-*-helvetica-medium-r-*-*-*-100-*-*-*-*-*-*", "fixed", nullptr};

// Both boxes cover the whole window with inclusive ends: a width of 400 gives 0 to 399. The
// resolution and the overlay masks are left as the caller set them. The callbacks are filled by
// position and must follow the field order of DrawCallbacks.
int x11GetDrawInfo(int dataBox[4], int drawableBox[4], float *, DrawCallbacks *ops, unsigned long long **) {
    const WindowState *w = win();
    const int box[4] = {0, w->width - 1, 0, w->height - 1};
    memcpy(dataBox, box, sizeof box);
    memcpy(drawableBox, box, sizeof box);
    *ops = {contVecP, drawVecG, drawRecG,     drawBoxG, drawDiamG, drawPntG,  drawPntG2,
            drawCirG, drawTxtG, getTextSizeG, mapFuncG, mapFuncG2, testMouseG};
    return 0;
}

// Returns how many fonts were loaded, 0 to 2. The graphics context is made from the small font, so
// without one this call creates none.
int x11InitFontInfo(WindowState *w, const char *smallName, const char *bigName) {
    if (!graphicFlag || !w->display) return 0;
    int loaded = 0;
    if (strcasecmp(bigName, "None") != 0) {
        if (XFontStruct *font = loadFirst("Big", w, bigName, "VORLUND_BIGFONT", bigFonts)) {
            w->bigFont = font;
            loaded++;
        }
    }
    if (!strcasecmp(smallName, "None")) return loaded;
    XFontStruct *font = loadFirst("Small", w, smallName, "VORLUND_SMALLFONT", smallFonts);
    if (!font) return loaded;
    w->smallFont = font;
    loaded++;
    static const char sample[] = "PPM HZ PTS 0123456789.";
    // The mean width over the 22 characters of the sample, in whole pixels; roiAxisTxtP uses it to
    // judge whether a label fits.
    w->charWidth = XTextWidth(font, sample, 22) / 22;
    w->charHeight = font->ascent + font->descent;
    XGCValues values;
    values.font = font->fid;
    w->gc = XCreateGC(w->display, w->drawable, GCFont, &values);
    // Large text falls back to the small font; this does not raise the count.
    if (!w->bigFont) w->bigFont = font;
    // A new graphics context has its own foreground, so the cached one no longer holds.
    currentFG = -1;
    return loaded;
}

// Clears the whole record first, so earlier settings are lost. The graphicsOn() tests and the
// pixmap functions read the record that win() returns, so w has to be that one.
int x11InitWinInfo(WindowState *w) {
    *w = WindowState{};
    w->xDrawMode = 3;
    w->planeMask = ~0UL;
    w->mirrorFlag = 1;
    w->windowID = 0;
    w->specColors = specCells;
    w->baseColors = baseCells;
    w->specPixels = specPixels;
    w->basePixels = basePixels;
    if (graphicFlag) {
        host.getTkWinInfo(&w->display, &w->mainWindow);
        if (w->display && w->mainWindow) {
            XWindowAttributes attributes;
            XGetWindowAttributes(w->display, w->mainWindow, &attributes);
            w->screen = XScreenNumberOfScreen(attributes.screen);
            w->colormap = attributes.colormap;
            w->width = attributes.width;
            w->height = attributes.height;
            w->depth = attributes.depth;
            w->drawable = w->mainWindow;
            w->maxRequest = XMaxRequestSize(w->display);
            // Displays of 24 bits and more have room for colours beyond the built-in ones, so
            // database and direct colours are switched on.
            if (w->depth > 23 && host.setExtendedColorFlag) host.setExtendedColorFlag(1);
        } else {
            // A display without a main window is useless here; clearing it lets later code test
            // the display alone.
            w->display = nullptr;
        }
    }
    // Comes before the colours and pixmaps, since it creates the graphics context with which they
    // are cleared and filled.
    x11InitFontInfo(w, "Default", "Default");

    w->background.red = w->background.green = w->background.blue = kBackgroundGray;
    w->background.flags = DoRed | DoGreen | DoBlue;
    if (graphicsOn()) {
        for (int i = 0; i < kBuiltinColors; i++) {
            XColor screen, exact;
            XAllocNamedColor(w->display, w->colormap, defColorNames[i], &screen, &exact);
            // The cell keeps the exact colour by name but the pixel that the screen really
            // allocated, which may only come close to it.
            exact.pixel = screen.pixel;
            exact.flags = DoRed | DoGreen | DoBlue;
            baseCells[i] = exact;
            basePixels[i] = screen.pixel;
        }
        // The background is allocated before the pixmaps so that they start
        // out in it.
        XAllocColor(w->display, w->colormap, &w->background);
    }
    for (int i = 0; i < kCells; i++) {
        // The first 14 passes copy an entry to itself and the rest repeat them: entry 20 gets
        // colour 6. The contour table starts out the same, so levels have colours before
        // setSpecColors is called.
        baseCells[i] = baseCells[i % kBuiltinColors];
        basePixels[i] = basePixels[i % kBuiltinColors];
        specCells[i] = baseCells[i];
        specPixels[i] = basePixels[i];
    }
    if (graphicsOn()) {
        // Id 0 becomes the backing pixmap and id 1 a drawing pixmap of the same size. Making a
        // pixmap also selects and clears it, so the drawable is normally the pixmap of id 1
        // afterwards.
        PixmapNode *backing = findOrAddPMapInfo(0, w->mainWindow, w->width, w->height, w->depth);
        findOrAddPMapInfo(1, w->mainWindow, w->width, w->height, w->depth);
        w->backingPixmap = backing ? backing->pixmap : 0;
        if (w->verboseFlag) fprintf(stderr, "ROI Window %lx, size %d x %d\n", w->drawable, w->height, w->width);
        // The main window is filled directly because clearScreen reaches only the selected
        // drawable, by now a pixmap.
        XSetForeground(w->display, w->gc, w->background.pixel);
        XFillRectangle(w->display, w->mainWindow, w->gc, 0, 0, w->width, w->height);
        XSetForeground(w->display, w->gc, basePixels[kWhite]);
        XSetBackground(w->display, w->gc, w->background.pixel);
        currentFG = -1;
    }
    return 0;
}

// Makes the pixmap of a window the current drawable and takes over its size and depth. Returns 1
// for an unknown id or one without a pixmap, and leaves the state unchanged then.
int x11SetROIWindow(int id) {
    // Without a display there are no windows to choose between: a plain Tcl
    // session clears its screen like any other and goes on to the page.
    if (onPage() || !graphicsOn()) return 0;
    PixmapNode *node = findPMapInfo(id);
    if (!node) {
        fprintf(stderr, "ROI Error: bad window ID %d.\n", id);
        return 1;
    }
    if (!node->pixmap) {
        fprintf(stderr, "ROI Error: window ID %d is not defined.\n", id);
        return 1;
    }
    DrawState *d = draw();
    const int box[4] = {0, node->width - 1, 0, node->height - 1};
    // Both boxes go back to the whole pixmap, so a smaller data area has to be set after the
    // window is selected, not before.
    memcpy(d->dataBox, box, sizeof box);
    memcpy(d->drawableBox, box, sizeof box);
    WindowState *w = win();
    w->windowPixmap = node->pixmap;
    w->drawable = node->pixmap;
    w->width = node->width;
    w->height = node->height;
    w->depth = node->depth;
    w->windowID = id;
    // A depth of 24 still uses 4 bytes per pixel; only 8 and 16 are packed more tightly.
    w->bytesPerPixel = node->depth == 8 ? 1 : (node->depth == 16 ? 2 : 4);
    w->bitsPerPixel = w->bytesPerPixel * 8;
    if (w->verboseFlag)
        fprintf(stderr, "ROI Window ID %d, X Window %lx %d x %d x %d\n", id, node->pixmap, node->width, node->height,
                node->depth);
    return 0;
}

// The corners are inclusive: 10 to 19 is 10 pixels wide. Draws into the current drawable only,
// without a copy in the backing pixmap.
int x11PutImage(char *pixels, int x1, int x2, int y1, int y2) {
    WindowState *w = win();
    if (!w->display) return 1;
    const unsigned int width = x2 - x1 + 1, height = y2 - y1 + 1;
    // The bits per pixel serve as the row padding, and the 0 at the end lets Xlib work out the row
    // length, so the rows must follow each other with no other gap.
    XImage *image = XCreateImage(w->display, DefaultVisual(w->display, w->screen), w->depth, ZPixmap, 0, pixels, width,
                                 height, w->bitsPerPixel ? w->bitsPerPixel : 32, 0);
    if (!image) return 1;
    XPutImage(w->display, w->drawable, w->gc, image, 0, 0, x1, y1, width, height);
    image->data = nullptr;  // the caller keeps the pixels
    XDestroyImage(image);
    return 0;
}

// Does nothing while the page is the target. The mode is recorded even without a display, so the
// state can still be read back.
int x11SetDrawMode(int mode) {
    if (onPage()) return 0;
    currentFG = -1;
    if (graphicsOn() && win()->gc) XSetFunction(win()->display, win()->gc, mode);
    win()->xDrawMode = mode;
    return 0;
}

// Works like x11SetDrawMode: the mask is recorded always on the screen, and sent to the server
// only when there is a graphics context.
int x11SetPlaneMask(unsigned long mask) {
    if (onPage()) return 0;
    currentFG = -1;
    if (graphicsOn() && win()->gc) XSetPlaneMask(win()->display, win()->gc, mask);
    win()->planeMask = mask;
    return 0;
}

int x11GetROIGraphMode() { return graphicFlag; }
// Turning the flag off closes nothing that is open; it makes x11InitWinInfo skip the window the
// next time.
int x11SetROIGraphMode(int flag) { return graphicFlag = flag; }

const ScreenBackEnd x11 = {x11GetDrawInfo, x11InitWinInfo,  x11InitFontInfo,    x11SetROIWindow,   x11PutImage,
                           x11SetDrawMode, x11SetPlaneMask, x11GetROIGraphMode, x11SetROIGraphMode};
// A changeable copy, so that setScreenBackEnd can replace it while x11BackEnd still gives out the
// X11 functions.
ScreenBackEnd backEnd = x11;

}  // namespace

// The window is fetched from the host in x11InitWinInfo, so a host set later has no effect on a
// record already initialised.
void setScreenHost(const ScreenHost &newHost) { host = newHost; }
// A host may leave this callback out, which reads as 0.
int hostBufferFlag() { return host.getDrawROIBufferFlag ? host.getDrawROIBufferFlag() : 0; }
int hostExtendedColorFlag() { return host.getExtendedColorFlag ? host.getExtendedColorFlag() : 0; }
int hostSetExtendedColorFlag(int flag) { return host.setExtendedColorFlag ? host.setExtendedColorFlag(flag) : 0; }

// Replaces all functions at once. The forwarding functions call them without a null test, so every
// member must be filled; a partial back end can start from a copy of x11BackEnd().
void setScreenBackEnd(const ScreenBackEnd &newBackEnd) { backEnd = newBackEnd; }
const ScreenBackEnd &x11BackEnd() { return x11; }

int getDrawInfo(int dataBox[4], int drawableBox[4], float *resolution, DrawCallbacks *ops,
                unsigned long long **overlayMasks) {
    return backEnd.getDrawInfo(dataBox, drawableBox, resolution, ops, overlayMasks);
}
int initWinInfo(WindowState *w) { return backEnd.initWinInfo(w); }
int initFontInfo(WindowState *w, const char *smallName, const char *bigName) {
    return backEnd.initFontInfo(w, smallName, bigName);
}
int setROIWindow(int id) { return backEnd.setROIWindow(id); }
int putImage(char *pixels, int x1, int x2, int y1, int y2) { return backEnd.putImage(pixels, x1, x2, y1, y2); }
int setDrawMode(int mode) { return backEnd.setDrawMode(mode); }
int setPlaneMask(unsigned long mask) { return backEnd.setPlaneMask(mask); }
int getROIGraphMode() { return backEnd.getROIGraphMode(); }
int setROIGraphMode(int flag) { return backEnd.setROIGraphMode(flag); }

// Draws one contour segment in the colour of its level. It does not flush, as a contour plot sends
// very many segments; they wait in Xlib's queue until it fills or another call flushes it.
int contVecP(int level, float x1, float y1, float x2, float y2) {
    if (level < 0 || !win()->display) return 1;
    setLevelFG(level);
    WindowState *w = win();
    // X segments have 16-bit coordinates, hence the casts.
    contSegment = {static_cast<short>(rnd(x1)), static_cast<short>(rnd(y1)), static_cast<short>(rnd(x2)),
                   static_cast<short>(rnd(y2))};
    XDrawSegments(w->display, w->drawable, w->gc, &contSegment, 1);
    if (mirrorWanted(Mirror::contour)) {
        const short dx = static_cast<short>(shiftX(Mirror::contour)), dy = static_cast<short>(shiftY(Mirror::contour));
        XSegment shifted = {static_cast<short>(contSegment.x1 - dx), static_cast<short>(contSegment.y1 - dy),
                            static_cast<short>(contSegment.x2 - dx), static_cast<short>(contSegment.y2 - dy)};
        XDrawSegments(w->display, w->backingPixmap, w->gc, &shifted, 1);
    }
    return 0;
}

// Like the other primitives, returns 1 for a negative colour or a missing display and draws
// nothing.
int drawVecG(int colour, float x1, float y1, float x2, float y2) {
    if (colour < 0 || !win()->display) return 1;
    setFG(colour);
    drawMirrored(Mirror::shapes, [&](Drawable d, int dx, int dy) {
        XDrawLine(win()->display, d, win()->gc, rnd(x1) - dx, rnd(y1) - dy, rnd(x2) - dx, rnd(y2) - dy);
    });
    flush();
    return 0;
}

int drawRecG(int colour, float x1, float y1, float x2, float y2) {
    if (colour < 0 || !win()->display) return 1;
    // Both corners belong to the rectangle: 10 to 19 fills 10 columns. The corners are rounded
    // before the subtraction, so adjoining rectangles meet without gaps.
    const int width = rnd(x2) - rnd(x1) + 1, height = rnd(y2) - rnd(y1) + 1;
    if (width <= 0 || height <= 0) return 1;  // corners out of order
    setFG(colour);
    drawMirrored(Mirror::shapes, [&](Drawable d, int dx, int dy) {
        XFillRectangle(win()->display, d, win()->gc, rnd(x1) - dx, rnd(y1) - dy, width, height);
    });
    flush();
    return 0;
}

int drawBoxG(int colour, float x1, float y1, float x2, float y2) {
    if (colour < 0 || !win()->display) return 1;
    setFG(colour);
    const int ax = rnd(x1), bx = rnd(x2), ay = rnd(y1), by = rnd(y2);
    drawMirrored(Mirror::shapes, [&](Drawable d, int dx, int dy) {
        // Accepts the corners in any order, unlike drawRecG. X draws an outline one pixel wider
        // than the width it is given, so 10 to 19 is passed as 9 and covers columns 10 to 19.
        XDrawRectangle(win()->display, d, win()->gc, std::min(ax, bx) - dx, std::min(ay, by) - dy, std::abs(bx - ax),
                       std::abs(by - ay));
    });
    flush();
    return 0;
}

int drawDiamG(int colour, int fill, float x1, float y1, float x2, float y2) {
    if (colour < 0 || !win()->display) return 1;
    setFG(colour);
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    drawMirrored(Mirror::shapes, [&](Drawable d, int dx, int dy) {
        // The corners are the midpoints of the box sides: left, top, right and bottom. The fifth
        // repeats the first to close the outline; the fill needs only four, as X closes a polygon
        // itself.
        XPoint corner[5] = {{static_cast<short>(rnd(x1) - dx), static_cast<short>(rnd(cy) - dy)},
                            {static_cast<short>(rnd(cx) - dx), static_cast<short>(rnd(y1) - dy)},
                            {static_cast<short>(rnd(x2) - dx), static_cast<short>(rnd(cy) - dy)},
                            {static_cast<short>(rnd(cx) - dx), static_cast<short>(rnd(y2) - dy)},
                            {static_cast<short>(rnd(x1) - dx), static_cast<short>(rnd(cy) - dy)}};
        if (fill)
            XFillPolygon(win()->display, d, win()->gc, corner, 4, Convex, CoordModeOrigin);
        else
            XDrawLines(win()->display, d, win()->gc, corner, 5, CoordModeOrigin);
    });
    flush();
    return 0;
}

int drawPntG(int colour, float x, float y) {
    if (colour < 0 || !win()->display) return 1;
    setFG(colour);
    drawMirrored(Mirror::points,
                 [&](Drawable d, int, int) { XDrawPoint(win()->display, d, win()->gc, rnd(x), rnd(y)); });
    flush();
    return 0;
}

// Takes a contour level instead of a colour id and does not flush, so that an image can be drawn
// point by point without a flush for each.
int drawPntG2(int level, float x, float y) {
    if (level < 0 || !win()->display) return 1;
    setLevelFG(level);
    drawMirrored(Mirror::points,
                 [&](Drawable d, int, int) { XDrawPoint(win()->display, d, win()->gc, rnd(x), rnd(y)); });
    return 0;
}

int drawCirG(int colour, int fill, float x1, float y1, float x2, float y2) {
    if (colour < 0 || !win()->display) return 1;
    setFG(colour);
    const int ox = rnd(std::min(x1, x2)), oy = rnd(std::min(y1, y2));
    // The ellipse fills the box between the corners, given in any order. A full turn is 360 * 64 =
    // 23040, as X measures angles in 64ths of a degree.
    const unsigned int width = static_cast<unsigned int>(std::fabs(x2 - x1) + 1);
    const unsigned int height = static_cast<unsigned int>(std::fabs(y2 - y1) + 1);
    drawMirrored(Mirror::always, [&](Drawable d, int dx, int dy) {
        if (fill)
            XFillArc(win()->display, d, win()->gc, ox - dx, oy - dy, width, height, 0, 23040);
        else
            XDrawArc(win()->display, d, win()->gc, ox - dx, oy - dy, width, height, 0, 23040);
    });
    flush();
    return 0;
}

// x and y give the left end of the baseline. Text that starts outside the drawable is refused with
// 1. A negative colour or shadow leaves out that layer.
int drawTxtG(const char *text, int big, int colour, int shadow, int, int, float x, float y, float) {
    WindowState *w = win();
    if (!text || !text[0] || !w->display) return 1;
    if (x < 0 || x > w->width - 1 || y < 0 || y > w->height - 1) return 1;
    const XFontStruct *font = big && w->bigFont ? w->bigFont : w->smallFont;
    // Measured from x - 1, where the shadow starts, so the count is enough for both strings.
    const int length = shownLength(font, w->charWidth, rnd(x - 1), w->width, strlen(text));
    if (big && w->bigFont) XSetFont(w->display, w->gc, w->bigFont->fid);
    if (shadow >= 0) {
        // The shadow is drawn first, one pixel up and to the left, so that the text covers it.
        setFG(shadow);
        drawMirrored(Mirror::always, [&](Drawable d, int dx, int dy) {
            XDrawString(w->display, d, w->gc, rnd(x - 1) - dx, rnd(y - 1) - dy, text, length);
        });
    }
    if (colour >= 0) {
        setFG(colour);
        drawMirrored(Mirror::always, [&](Drawable d, int dx, int dy) {
            XDrawString(w->display, d, w->gc, rnd(x) - dx, rnd(y) - dy, text, length);
        });
    }
    // The small font is put back because the rest of the drawing code expects to find it in the
    // graphics context.
    if (big && w->bigFont && w->smallFont) XSetFont(w->display, w->gc, w->smallFont->fid);
    flush();
    return 0;
}

int getTextSizeG(const char *text, float *width, float *height, int big) {
    const WindowState *w = win();
    // Chooses the font exactly as drawTxtG does, so the measured size matches what is drawn.
    const XFontStruct *font = big && w->bigFont ? w->bigFont : w->smallFont;
    if (!font || !text) {
        *width = *height = 0;
        return 1;
    }
    *width = static_cast<float>(XTextWidth(const_cast<XFontStruct *>(font), text, static_cast<int>(strlen(text))));
    *height = static_cast<float>(font->ascent + font->descent);
    return 0;
}

int testMouseG() { return 0; }

// The points are absolute and already in whole pixels. They are copied into the backing pixmap
// without a shift.
int drawPntsG(XPoint *points, int count, int colour) {
    if (count < 0 || colour < 0 || !win()->display) return 1;
    setFG(colour);
    drawMirrored(Mirror::points, [&](Drawable d, int, int) {
        XDrawPoints(win()->display, d, win()->gc, points, count, CoordModeOrigin);
    });
    flush();
    return 0;
}

// Uses the rule for points, so the segments are not shifted in the backing pixmap, unlike the
// single line of drawVecG.
int drawLinesG(XSegment *segments, int count, int colour) {
    if (count < 0 || colour < 0 || !win()->display) return 1;
    setFG(colour);
    drawMirrored(Mirror::points,
                 [&](Drawable d, int, int) { XDrawSegments(win()->display, d, win()->gc, segments, count); });
    flush();
    return 0;
}

// Returns null for a missing name, a missing display or a font the server does not know.
XFontStruct *getXQueryFont(const char *label, WindowState *w, const char *name) {
    if (!name || !w->display) return nullptr;
    XFontStruct *font = XLoadQueryFont(w->display, name);
    if (w->verboseFlag) fprintf(stderr, "%s Font: %s Status: %s\n", label, name, font ? "Ok" : "Failed");
    return font;
}

int getXColors(XColor *cells, int count) {
    if (onPage()) return getPSColors(cells, count);
    // X looks up colours by pixel value, so each cell is first numbered with its own position.
    // Without graphics only these numbers are set and the colours stay as they were.
    for (int i = 0; i < count; i++) cells[i].pixel = i;
    if (graphicsOn() && count > 0) XQueryColors(win()->display, win()->colormap, cells, count);
    return 0;
}

// Fills only the current drawable, so the backing pixmap keeps its content unless it is the one
// selected.
int clearScreen() {
    WindowState *w = win();
    if (w->display && w->gc && w->drawable) {
        XSetForeground(w->display, w->gc, w->background.pixel);
        XFillRectangle(w->display, w->drawable, w->gc, 0, 0, w->width, w->height);
        XFlush(w->display);
    }
    if (onPage()) psResetColors();
    // The foreground now holds the background colour, and the next drawing call must set its own.
    currentFG = -1;
    lastZGridLoc = 0;
    return 0;
}

// Forgets the cached colour and the level search position without touching the picture.
int resetFG() {
    if (onPage()) psResetColors();
    currentFG = -1;
    lastZGridLoc = 0;
    return 0;
}

int roiPixMapValid() { return win()->backingPixmap != 0; }

PixmapNode *findPMapInfo(int id) {
    for (PixmapNode *node = pixmapList; node; node = node->next)
        if (node->windowID == id) return node;
    return nullptr;
}

int initPMapInfo(PixmapNode *node) {
    *node = PixmapNode{};
    // The value -1 keeps a node that is not filled in yet from being taken for window 0.
    node->windowID = -1;
    return 0;
}

// The node is not in the list yet; the caller has to link it.
PixmapNode *allocPMapInfo() {
    auto *node = static_cast<PixmapNode *>(voidMalloc64("pmap", sizeof(PixmapNode)));
    if (!node) {
        fprintf(stderr, "ROI Pixmap Error allocating info.\n");
        return nullptr;
    }
    initPMapInfo(node);
    return node;
}

int freePMapInfo(int id) {
    // link points at the pointer that leads to the node, so the head of the list needs no case of
    // its own. An unknown id is not an error.
    for (PixmapNode **link = &pixmapList; *link; link = &(*link)->next) {
        PixmapNode *node = *link;
        if (node->windowID != id) continue;
        *link = node->next;
        WindowState *w = win();
        if (node->pixmap && w->display) {
            // Drawing must not go on into a freed pixmap.
            if (w->drawable == node->pixmap) w->drawable = w->mainWindow;
            // Each reference to this pixmap in the window record is dropped before X frees it.
            if (w->windowPixmap == node->pixmap) w->windowPixmap = 0;
            if (w->backingPixmap == node->pixmap) w->backingPixmap = 0;
            XFreePixmap(w->display, node->pixmap);
        }
        unAlloc64("pmap", node, sizeof(PixmapNode));
        return 0;
    }
    return 0;
}

// Returns the pixmap record of an id, making or replacing the pixmap when the parent drawable or
// the size has changed. Sizes of 0 or less mean those of the current window. The result is null
// without a display or memory.
PixmapNode *findOrAddPMapInfo(int id, Drawable drawable, int width, int height, int depth) {
    WindowState *w = win();
    if (width <= 0) width = w->width;
    if (height <= 0) height = w->height;
    PixmapNode *node = findPMapInfo(id);
    if (node && node->drawable == drawable && node->width == width && node->height == height) return node;
    if (!w->display || width <= 0 || height <= 0 || depth <= 0) return nullptr;
    if (!node) {
        node = allocPMapInfo();
        if (!node) return nullptr;
        node->next = pixmapList;
        pixmapList = node;
    }
    // On a change of size the node stays in the list and only its pixmap is replaced, so pointers
    // to the node and its canvas item remain valid. A backing pixmap lost here must be set again
    // by the caller, as x11InitWinInfo does.
    if (node->pixmap) {
        if (w->drawable == node->pixmap) w->drawable = w->mainWindow;
        if (w->backingPixmap == node->pixmap) w->backingPixmap = 0;
        XFreePixmap(w->display, node->pixmap);
    }
    node->pixmap = XCreatePixmap(w->display, drawable, width, height, depth);
    node->windowID = id;
    node->drawable = drawable;
    node->width = width;
    node->height = height;
    node->depth = depth;
    // The content of a new pixmap is undefined. It is therefore selected first, so that
    // clearScreen fills this pixmap with the background.
    setROIWindow(id);
    clearScreen();
    return node;
}

// An id of -1 redraws every pixmap shown on a canvas; others without a canvas item are passed
// over.
int updateROIPMap(int id) {
    if (!draw()->updateFlag) return 0;
    for (PixmapNode *node = pixmapList; node; node = node->next)
        if ((id == -1 || node->windowID == id) && node->canvasItem) redrawPMap(node->canvasItem);
    return 0;
}

// Negative levels are numbered first: with 3 of them, levels 0 to 2 are negative and 3 is the
// first positive one.
int isPlusROICont(int level) { return level >= minusCount; }

// The table must be in ascending order, with the negative levels first, for levelOf and
// isPlusROICont to work.
int setROIZGrid(const float *levels, int plusCount, int negCount) {
    levelTable = levels;
    levelCount = plusCount + negCount;
    minusCount = negCount;
    lastZGridLoc = 0;
    return 0;
}

// Finds pixel and colour for any id and always returns 0. Every XAllocColor is a round trip to the
// server, so callers should keep the result for repeated use.
int getExtendedColor(int colour, unsigned long *pixel, XColor *xcolor) {
    auto base = [&](int id) {
        *pixel = basePixels[id];
        *xcolor = baseCells[id];
        return 0;
    };
    // With extended colours off, every id wraps into the built-in 14: 20 gives 6.
    if (!hostExtendedColorFlag()) return base(colour < 0 ? kWhite : colour % kBuiltinColors);
    if (colour < kBuiltinColors) return base(colour < 0 ? kWhite : colour);
    XColor cell{};
    cell.flags = DoRed | DoGreen | DoBlue;
    if (colour < kRGBColorBase) {
        const ColorSettings *c = colors();
        // Without a loaded database its ids fall back to the built-in colours.
        if (!c->colorDB || c->colorDBCount <= 0) return base(colour % kBuiltinColors);
        const ColorEntry &entry = c->colorDB[colour % c->colorDBCount];
        cell.red = static_cast<unsigned short>(entry.red * 65535);
        cell.green = static_cast<unsigned short>(entry.green * 65535);
        cell.blue = static_cast<unsigned short>(entry.blue * 65535);
    } else {
        int r, g, b;
        getRGBFromColorID(colour, &r, &g, &b);
        // Widens 8 bits to 16 so that 255 becomes the full 65535; 128 becomes 32896.
        cell.red = static_cast<unsigned short>(r * 65535 / 255);
        cell.green = static_cast<unsigned short>(g * 65535 / 255);
        cell.blue = static_cast<unsigned short>(b * 65535 / 255);
    }
    // X puts the pixel into the cell and may adjust the colour to what the screen can show.
    // Without graphics the pixel stays 0.
    if (graphicsOn()) XAllocColor(win()->display, win()->colormap, &cell);
    *pixel = cell.pixel;
    *xcolor = cell;
    return 0;
}

int colorVec(XColor *cells, int n, int allocate, float hue1, float sat1, float val1, float hue2, float sat2,
             float val2) {
    if (n <= 0) return 0;
    // Both ends are included: 5 cells from hue 0 to 240 get 0, 60, 120, 180 and 240. A single cell
    // takes the first colour, and the divisor of 1 avoids a division by zero.
    const float divisor = n == 1 ? 1.0f : static_cast<float>(n - 1);
    for (int i = 0; i < n; i++) {
        hsv2rgb(&cells[i].red, &cells[i].green, &cells[i].blue, hue1 + i * (hue2 - hue1) / divisor,
                sat1 + i * (sat2 - sat1) / divisor, val1 + i * (val2 - val1) / divisor);
        cells[i].flags = DoRed | DoGreen | DoBlue;
        if (allocate && graphicsOn()) XAllocColor(win()->display, win()->colormap, &cells[i]);
    }
    return 0;
}

// Fills the contour table, negative levels first. A colour of -1 means that the ramp is used for
// that sign; any other value gives all its levels one colour, and with no ramp they take built-in
// colour 0.
int setSpecColors(int plusColor, int minusColor, int firstPlusColor, int plusCount, int negCount, int plusRamp,
                  int minusRamp, unsigned long planeMask) {
    // The table and the ramps hold 256 entries; larger counts are cut to fit.
    plusRamp = std::clamp(plusRamp, 0, kCells);
    minusRamp = std::clamp(minusRamp, 0, kCells);
    // Negative levels have the first claim on the table: 200 of them leave room for 56 positive
    // ones.
    negCount = std::clamp(negCount, 0, kCells);
    plusCount = std::clamp(plusCount, 0, kCells - negCount);
    const ColorSettings *c = colors();
    XColor plusCells[kCells], minusCells[kCells];
    colorVec(plusCells, plusRamp, 1, c->plusRamp[0], c->plusRamp[1], c->plusRamp[2], c->plusRamp[3], c->plusRamp[4],
             c->plusRamp[5]);
    colorVec(minusCells, minusRamp, 1, c->minusRamp[0], c->minusRamp[1], c->minusRamp[2], c->minusRamp[3],
             c->minusRamp[4], c->minusRamp[5]);
    // The cached level may get a new colour below, so it must be set afresh.
    currentFG = -1;
    lastZGridLoc = 0;

    XColor entry[kCells];
    unsigned long pixel[kCells];
    XColor single{};
    unsigned long singlePixel = 0;
    if (minusColor != -1) getExtendedColor(minusColor, &singlePixel, &single);
    for (int i = 0; i < negCount; i++) {
        if (minusColor != -1) {
            entry[i] = single, pixel[i] = singlePixel;
        } else if (minusRamp == 0) {
            entry[i] = baseCells[0], pixel[i] = basePixels[0];
        } else {
            // Runs backwards through the ramp, so the level nearest zero gets a colour near its
            // start: with a ramp of 8 and 4 levels the cells are 7, 5, 3 and 1.
            const float position = (minusRamp - 1) - i * static_cast<float>(minusRamp) / negCount;
            const int k = std::max(0, rnd(position));
            entry[i] = minusCells[k], pixel[i] = minusCells[k].pixel;
        }
    }
    if (plusColor != -1) getExtendedColor(plusColor, &singlePixel, &single);
    for (int i = 0; i < plusCount; i++) {
        const int at = negCount + i;
        if (plusColor != -1) {
            entry[at] = single, pixel[at] = singlePixel;
        } else if (i == 0 && firstPlusColor != -1) {
            const int id = firstPlusColor < 0 ? kWhite : firstPlusColor % kCells;
            entry[at] = baseCells[id], pixel[at] = basePixels[id];
        } else if (plusRamp == 0) {
            entry[at] = baseCells[0], pixel[at] = basePixels[0];
        } else {
            // Runs forwards: a ramp of 8 and 4 levels give cells 0, 2, 4 and 6. The limit matters
            // when levels outnumber cells: with a ramp of 3 and 8 levels the last one, 2.625,
            // rounds to 3 and is cut to 2.
            const int k = std::min(rnd(i * static_cast<float>(plusRamp) / plusCount), plusRamp - 1);
            entry[at] = plusCells[k], pixel[at] = plusCells[k].pixel;
        }
    }
    // An all-ones mask means every plane: ORing it in would turn every
    // colour into the same pixel, so only a real overlay mask is applied.
    const unsigned long mask = planeMask == ~0UL ? 0 : planeMask;
    // The entries are built in local arrays and copied only here. Entries past the last level keep
    // their earlier colours.
    for (int i = 0; i < negCount + plusCount; i++) {
        specCells[i] = entry[i];
        specPixels[i] = pixel[i] | mask;
    }
    return 0;
}

int showSpecColors(int n) {
    fprintf(stderr, "\n");
    for (int i = 1; i <= n && i <= kCells; i++) {
        const XColor &cell = specCells[i - 1];
        // The cells hold 16 bits per component; the high byte is printed. Contours are numbered
        // from 1 here but from 0 elsewhere.
        const int r = cell.red >> 8, g = cell.green >> 8, b = cell.blue >> 8;
        fprintf(stderr, "Contour: %2d Red: %3d Green: %3d Blue: %3d RGB: #%02x%02x%02x\n", i, r, g, b, r, g, b);
    }
    fprintf(stderr, "\n");
    return 0;
}

namespace {

// The level interval of a value, searched from the last hit.
int levelOf(float value) {
    // Without levels every value falls into interval 0.
    if (!levelTable || levelCount <= 0) return 0;
    int last = std::clamp(lastZGridLoc, 0, levelCount - 1);
    const float *z = levelTable;
    int result;
    if (value > z[last]) {
        // Searches upwards for the first level above the value. With levels 1, 2 and 3, the value
        // 2.5 gives 2; a value above them all, such as 9, also gives 2, the last index.
        result = levelCount - 1;
        for (int i = last + 1; i < levelCount; i++)
            if (value < z[i]) {
                result = i;
                break;
            }
        lastZGridLoc = result;
    } else {
        // Searches downwards for a level not above the value and returns the one after it.
        // Starting from index 2, the value 2.5 stops at level 2 and gives 2 again; a value below
        // all levels gives 0.
        int j = last - 1;
        while (j >= 0 && value < z[j]) j--;
        result = j >= 0 ? j + 1 : 0;
        lastZGridLoc = j >= 0 ? j : 0;
    }
    return result;
}

}  // namespace

// Returns the pixel itself for writing into an image, while mapFuncG2 returns the level number
// that drawPntG2 and contVecP take.
unsigned long mapFuncG(float value) { return specPixels[levelOf(value) & (kCells - 1)]; }
int mapFuncG2(float value) { return levelOf(value); }

namespace {

struct ScreenAxisSide {
    const char *name;
    int manualIndex;
    int tics;
};

ScreenAxisSide screenSide(int side) {
    // Sides run from -2 to 3, so adding 2 gives the row. The first two rows have no tics, and the
    // callers then ask for grid lines instead.
    static constexpr ScreenAxisSide sides[] = {
        {"right", kAxisRight, 0}, {"bottom", kAxisBottom, 0}, {"left", kAxisLeft, 1},
        {"right", kAxisRight, 1}, {"bottom", kAxisBottom, 1}, {"top", kAxisTop, 1},
    };
    return sides[std::clamp(side, -2, 3) + 2];
}

// Sets the axis and grid colours for one axis call and puts them back after.
struct AxisColours {
    ColorSettings *c;
    int axis, grid;
    // The axis callbacks have no colour argument and read these shared settings, so the colour is
    // lent to them for the length of one call. The destructor gives the old values back on every
    // way out.
    AxisColours(int colour) : c(colors()), axis(c->axisColor), grid(c->gridColor) {
        c->axisColor = c->gridColor = colour;
    }
    ~AxisColours() { c->axisColor = axis, c->gridColor = grid; }
};

}  // namespace

// Mode 0 draws nothing, mode 2 a single tic at the middle of the world range, and any other mode
// the whole axis. Unknown sides are ignored, and the result is 0 in every case.
int drawROIAxis(int side, int mode, int colour, const char *label, ManualAxis *manual, float x1, float x2, float y1,
                float y2, float worldStart, float worldEnd) {
    if (mode == 0 || side < -2 || side > 3) return 0;
    AxisColours scope(colour);
    const WindowState *w = win();
    const float width = static_cast<float>(w->width - 1), height = static_cast<float>(w->height - 1);
    // The lower edge y2 comes first because screen rows grow downwards while the axis grows
    // upwards. For the left, right and bottom sides the box is then moved to the strip between the
    // plot and the window edge.
    float ax1 = x1, ax2 = x2, ay1 = y2, ay2 = y1;
    switch (side) {
    case 0: ax1 = 0, ax2 = x1; break;
    case 1: ax1 = x2, ax2 = width; break;
    case 2: ay1 = height, ay2 = y2; break;
    case 3: ay1 = y1, ay2 = height; break;
    default: break;
    }
    const ScreenAxisSide s = screenSide(side);
    // manual is an array with one record per axis, indexed by manualIndex and not by side; null
    // means no manual settings.
    ManualAxis *record = manual ? &manual[s.manualIndex] : nullptr;
    if (mode == 2)
        drawTic(s.name, label, roiAxisVecP, roiAxisTxtP, roiAxisTxtP, getTextSizeG, ax1, ay1, ax2, ay2, x1, y2, x2, y1,
                1, 1, worldStart, worldEnd, (worldStart + worldEnd) / 2, s.tics, !s.tics, record);
    else
        drawAxis(s.name, label, roiAxisVecP, roiAxisTxtP, roiAxisTxtP, getTextSizeG, ax1, ay1, ax2, ay2, x1, y2, x2, y1,
                 static_cast<float>(draw()->shapeLineWidth / 2 + 1), 1, 1, worldStart, worldEnd, s.tics, !s.tics,
                 record);
    return 0;
}

// Takes the same sides and modes as drawROIAxis but passes the plot area as both boxes, with no
// margin strip.
int drawROIAxisTilt(int side, int mode, int colour, const char *label, ManualAxis *manual, float x1, float x2, float y1,
                    float y2, float worldStart, float worldEnd) {
    if (mode == 0 || side < -2 || side > 3) return 0;
    AxisColours scope(colour);
    const ScreenAxisSide s = screenSide(side);
    ManualAxis *record = manual ? &manual[s.manualIndex] : nullptr;
    if (mode == 2)
        drawTicTilt(s.name, label, roiAxisVecP, roiAxisTxtP, getTextSizeG, s.tics, x1, y2, x2, y1, x1, y2, x2, y1, 1,
                    worldStart, worldEnd, (worldStart + worldEnd) / 2, !s.tics, record);
    else
        drawAxisTilt(s.name, label, roiAxisVecP, roiAxisTxtP, getTextSizeG, s.tics, x1, y2, x2, y1, x1, y2, x2, y1, 1,
                     worldStart, worldEnd, !s.tics, record);
    return 0;
}

// kind chooses the colour: 1 for the grid, -1 for the zero line and anything else for the axis.
// Only the grid uses the grid line width. A missing display is not reported.
int roiAxisVecP(int kind, float x1, float y1, float x2, float y2) {
    WindowState *w = win();
    if (!w->display) return 0;
    const ColorSettings *c = colors();
    const DrawState *d = draw();
    int colour = kind == 1 ? c->gridColor : (kind == -1 ? c->zeroColor : c->axisColor);
    const int width = kind == 1 ? d->gridLineWidth : d->shapeLineWidth;
    if (colour < 0) colour = kWhite;
    setFG(colour);
    if (width) XSetLineAttributes(w->display, w->gc, width, LineSolid, CapProjecting, JoinBevel);
    drawMirrored(Mirror::always, [&](Drawable dr, int dx, int dy) {
        XDrawLine(w->display, dr, w->gc, rnd(x1) - dx, rnd(y1) - dy, rnd(x2) - dx, rnd(y2) - dy);
    });
    // Wide lines are set for this one line only. Putting back width 0 keeps the other primitives,
    // which set no width of their own, from drawing thick.
    if (width) XSetLineAttributes(w->display, w->gc, 0, LineSolid, CapButt, JoinMiter);
    return 0;
}

int roiAxisTxtP(const char *text, int big, float x, float y) {
    WindowState *w = win();
    if (!w->display || !text) return 0;
    const DrawState *d = draw();
    const int length = static_cast<int>(strlen(text));
    // A label is dropped, not cut, when it would not fit. With characters 6 wide and a data box
    // that ends at 400, five characters must start at 370 or before.
    if (x < d->dataBox[kX1] + 1 || x > d->dataBox[kX2] - static_cast<float>(w->charWidth) * length) return 0;
    // The vertical limits come from the drawable box, one text height in from each edge, so that
    // labels may stand in the margin below the data.
    if (y < w->charHeight + d->drawableBox[kY1] || y > d->drawableBox[kY2] - w->charHeight) return 0;
    const ColorSettings *c = colors();
    if (big && w->bigFont) XSetFont(w->display, w->gc, w->bigFont->fid);
    const int px = rnd(x), py = static_cast<int>(y - 0.5f);
    if (c->axisShadow >= 0) {
        setFG(c->axisShadow);
        drawMirrored(Mirror::always, [&](Drawable dr, int dx, int dy) {
            XDrawString(w->display, dr, w->gc, px - 1 - dx, py - 1 - dy, text, length);
        });
    }
    // With no axis colour set the label is drawn in white, as roiAxisVecP does for its lines.
    setFG(c->axisColor < 0 ? kWhite : c->axisColor);
    drawMirrored(Mirror::always, [&](Drawable dr, int dx, int dy) {
        XDrawString(w->display, dr, w->gc, px - dx, py - dy, text, length);
    });
    if (big && w->bigFont && w->smallFont) XSetFont(w->display, w->gc, w->smallFont->fid);
    return 0;
}

// Counts the leading characters that can reach into the window, so that a long string does not
// send text that would never show.
int shownLength(const XFontStruct *font, int cellX, int x, int width, size_t length) {
    // Uses the narrowest character, so the count may be too high but does not cut visible text.
    // The minimum of 1 guards the division against fonts that report a width of 0.
    const long advance = std::max<long>(font ? font->min_bounds.width : cellX, 1);
    // The protocol's coordinates are 16 bits: nothing begins further left.
    const long from = std::max<long>(x, -32768);
    if (from >= width) return 0;
    // Rounds up so that a character partly in view still counts: from 10 to 400 with an advance of
    // 8, 390 / 8 gives 49 characters.
    const long fit = (width - from + advance - 1) / advance;
    return static_cast<int>(std::min<size_t>(length, static_cast<size_t>(fit)));
}

}  // namespace vl
