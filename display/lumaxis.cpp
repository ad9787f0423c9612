/*
 * Turns a range of data points into axis ends and a label, then hands these with a band beside the
 * data box to drawAxis, which calls back for each line, text and text size. The screen callbacks
 * fetch the current drawing context; the page callbacks go through a pointer that plot2DAxis sets
 * before its calls and clears after them. The axes around the box are drawn outright, and
 * undrawing them repaints the grid alone. The axis of the active slice is instead toggled by
 * drawing it twice, so a flag in the context has to record whether it is on the screen.
 */
#include "display/lumaxis.h"

#include <strings.h>

#include <cstring>

#include "format/fdatap.h"
#include "format/specunit.h"
#include "graphics/drawaxis.h"
#include "graphics/plotroi.h"

namespace vl::lumsket {

namespace {

// Rounds to the nearest whole number from 0 upwards, 10.6 to 11. The cast cuts towards zero, so
// below 0 this no longer holds: -2.0 becomes -1.
int whole(float v) { return static_cast<int>(v + 0.5f); }

// The drawAxis callbacks carry no context of their own: the screen ones
// draw with the current drawing context, the page ones write to the plot
// file and sizes set for the one call that uses them.
struct PageTarget {
    // Opened and closed by the caller; the page functions only write to it.
    FILE *file = nullptr;
    PageBoxes boxes;
    // The stacked title of a side axis is laid out for a screen, its
    // characters going down as y grows: on the page y grows upwards, so its
    // places are mirrored about the axis middle, the first character on top.
    bool mirrorTitle = false;
    float titleMirror = 0;  // twice the axis middle
};
// Set only while plot2DAxis runs. The page callbacks use it without a test, so they must not be
// called at any other time.
PageTarget *page = nullptr;
// Makes drawAxisVec draw grid lines in the erase colour. It has no effect on ticks and axis lines.
bool undrawGrid = false;

// Two transpositions cancel each other: 1 and 1 give the plain orientation.
bool shownTransposed(const DrawContext &c) { return (c.view->transposed ^ c.vars->drawTransposed) != 0; }
bool oneDimView(const DrawContext &c) { return c.view->dimCount == 1 || c.view->specnum == 1; }

void echoLine(const DrawContext &c, int x1, int x2, int y1, int y2) {
    fprintf(stderr, "drawLine -x %5d %5d -y %5d %5d -fgColor #%02x%02x%02x\n", x1, x2, y1, y2, c.currentRed,
            c.currentGreen, c.currentBlue);
}

// A width of 0 is not set, since the context is expected to stand at 0 already; that is why the
// width goes back to 0 at the end.
int drawAxisVec(int grid, float x1, float y1, float x2, float y2) {
    DrawContext &c = *drawContext();
    const DisplayVars &v = *c.vars;
    const int width = grid ? v.gridLineWidth : v.drawLineWidth;
    setForeground(c, grid ? (undrawGrid ? v.eraseColor : v.gridColor) : v.labelColor);
    if (width) setLineWidth(c, width);
    const int a = whole(x1), b = whole(y1), d = whole(x2), e = whole(y2);
    if (v.verboseGraphFlag) echoLine(c, a, d, b, e);
    XDrawLine(c.display, c.window, c.gc, a, b, d, e);
    // The pixmap begins at the corner of the data box and not of the window, so the box origin is
    // taken off: with dataXMin 60, window x 100 is pixmap x 40. Ticks and texts are not copied
    // there.
    if (grid && pixMapValid(c))
        XDrawLine(c.display, c.oldPixMap, c.gc, a - c.dataXMin, b - c.dataYMin, d - c.dataXMin, e - c.dataYMin);
    if (width) setLineWidth(c, 0);
    return 0;
}

void echoText(const DrawContext &c, int x, int y, int big, const char *text) {
    fprintf(stderr, "drawText -x %5d -y %5d -fgColor #%02x%02x%02x %s-text %s\n", x, y, c.currentRed, c.currentGreen,
            c.currentBlue, big ? "-big " : "", text);
}

void putText(DrawContext &c, const char *text, int big, int x, int y) {
    // The font is changed only when a separate big one exists, and changed back below, since the
    // graphics context keeps it for every later string.
    const bool useBig = big && c.bigFont && c.bigFont != c.font;
    if (useBig) XSetFont(c.display, c.gc, c.bigFont->fid);
    XDrawString(c.display, c.window, c.gc, x, y, text, static_cast<int>(strlen(text)));
    if (useBig && c.font) XSetFont(c.display, c.gc, c.font->fid);
}

int drawAxisTxt(const char *text, int big, float x, float y) {
    DrawContext &c = *drawContext();
    // A text that starts outside the window is dropped whole.
    if (x < 0 || x > c.displayXMax || y < 0 || y > c.displayYMax) return 0;
    // A halo in the background colour keeps the text readable over lines.
    const float halo = big ? 1.5f : 0.5f;
    setForeground(c, c.vars->eraseColor);
    // The halo is the same text set a little up and left, drawn first so that the label covers it.
    // For x 100 a big text has its halo at 98 and itself lands at 100; a small one has its halo at
    // 99.
    putText(c, text, big, static_cast<int>(x - halo), static_cast<int>(y - halo));
    if (c.vars->verboseGraphFlag) echoText(c, static_cast<int>(x - halo), static_cast<int>(y - halo), big, text);
    setForeground(c, c.vars->labelColor);
    putText(c, text, big, static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f));
    if (c.vars->verboseGraphFlag) echoText(c, static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f), big, text);
    return 0;
}

// The texts of the slice's axis go out in one pass without a halo, always in the normal font; the
// big flag shows only in the echo.
int draw1DAxisTxt(const char *text, int big, float x, float y) {
    DrawContext &c = *drawContext();
    const int cellX = c.vars->globalCellX, cellY = c.vars->globalCellY;
    const float n = static_cast<float>(strlen(text));
    // A text has to fit the data box in full: five characters of 8 pixels may start no further
    // right than 40 pixels before dataXMax. Up and down, one cell is kept free at the window's
    // edges.
    if (x < c.dataXMin + 1 || x > c.dataXMax - n * cellX || y < cellY || y > c.displayYMax - cellY) return 0;
    setForeground(c, c.vars->labelColor);
    putText(c, text, 0, static_cast<int>(x - 1.5f), static_cast<int>(y - 1.5f));
    if (c.vars->verboseGraphFlag) echoText(c, static_cast<int>(x - 1.5f), static_cast<int>(y - 1.5f), big, text);
    return 0;
}

int getTextSize(const char *text, float *width, float *height, int big) {
    DrawContext &c = *drawContext();
    // A big text is measured in the normal font when there is no big one, as putText would draw
    // it. Without any font the fixed cell size stands in.
    XFontStruct *font = big && c.bigFont ? c.bigFont : c.font;
    if (!font) {
        *width = static_cast<float>(strlen(text) * c.vars->globalCellX);
        *height = static_cast<float>(c.vars->globalCellY);
        return 0;
    }
    *width = static_cast<float>(XTextWidth(font, text, static_cast<int>(strlen(text))));
    *height = static_cast<float>(font->ascent + font->descent);
    return 0;
}

int plotAxisVec(int grid, float x1, float y1, float x2, float y2) {
    FILE *f = page->file;
    const int a = whole(x1), b = whole(y1), d = whole(x2), e = whole(y2);
    // The leading stroke ends whatever path is still open. V here, and M, Font1 and Font2 in
    // plotAxisTxt, are not operators of PostScript itself, so the plot file must have defined them
    // before.
    fprintf(f, "stroke\n%% %d %d %d %d %s\n", a, b, d, e, grid ? "VEC1" : "VEC2");
    fprintf(f, "newpath %d %d %d %d V %f setlinewidth stroke\n", a, b, d, e, grid ? 0.5 : 8.0);
    return 0;
}

int plotAxisTxt(const char *text, int big, float x, float y) {
    const PageBoxes &p = page->boxes;
    // Mirrored before the page test, so that the test sees the final place. For a plot box from 1
    // to 9 inches titleMirror is 7200, and a character at 2000 goes to 5200.
    if (big && page->mirrorTitle) y = page->titleMirror - y;
    if (x < 720 * p.pageXMin || x > 720 * p.pageXMax || y < 720 * p.pageYMin || y > 720 * p.pageYMax) return 0;
    fprintf(page->file, "%d %d M\n", whole(x), whole(y));
    fprintf(page->file, "%s setfont (%s) show\n", big ? "Font2" : "Font1", psText(text));
    return 0;
}

int plotTextSize(const char *text, float *width, float *height, int big) {
    const PageBoxes &p = page->boxes;
    // There is no font to measure, so a character counts as half the font size wide. The page has
    // 720 units to the inch, ten to a point: four characters at size 14 come to 280 units.
    const float size = big ? p.fontSize2 : p.fontSize1;
    *width = size * 0.5f * 10 * static_cast<float>(strlen(text));
    *height = big ? 10 * size : 0.7f * 10 * size;
    return 0;
}

// The unit of a slice's axis: infrared labels choose their own.
std::string sliceUnit(const DrawContext &c, const float *hdr, int dim) {
    const DisplayVars &v = *c.vars;
    const bool ft = getParmI(hdr, NDFTFLAG, dim) == 1;
    // In this mode the label decides first. An IR axis needs a transformed dimension for its unit,
    // while a Fluor axis has the same one either way. Other labels fall through to the unit set
    // for the dimension.
    if (v.progMode == 2) {
        const char *label = getParmStr(hdr, NDLABEL, dim);
        if (!strcasecmp(label, "IR")) return ft ? "WN" : "Pts";
        if (!strcasecmp(label, "Fluor")) return "WL-nm";
    }
    if (dim >= 1 && dim <= 4) return v.unitStr[static_cast<size_t>(dim - 1)];
    return "Pts";
}

}  // namespace

// Without the transform flag the unit is ignored: points 1 to 512 of a dimension labelled 1H give
// the ends 1 and 512 and the label "1H Pts".
AxisRange axisRange(const float *hdr, int dim, int first, int last, const std::string &unit) {
    AxisRange r;
    if (getParmI(hdr, NDFTFLAG, dim) == 1) {
        r.start = iPnt2spec(hdr, dim, first, unit.c_str());
        r.end = iPnt2spec(hdr, dim, last, unit.c_str());
        r.label = std::string(getParmStr(hdr, NDLABEL, dim)) + " " + unit;
    } else {
        r.start = static_cast<float>(first);
        r.end = static_cast<float>(last);
        r.label = std::string(getParmStr(hdr, NDLABEL, dim)) + " Pts";
    }
    return r;
}

// Axis lines and texts keep the label colour even when undrawing, so only the grid is taken away;
// clear2DAxis empties the margins.
int draw2DAxis(DrawContext &c, int axis, int grid, int undraw) {
    const ViewState &view = *c.view;
    const DisplayVars &v = *c.vars;
    grid = grid && v.drawGrid;
    if (!view.dataExists || (!axis && !grid)) return 0;
    // Half the line width in whole pixels and one more, so that a tick clears a thick line: width
    // 3 gives 2, and width 0 gives 1.
    const float tic = static_cast<float>(v.drawLineWidth / 2 + 1);
    const bool oneD = oneDimView(c);
    const float *hdr = view.fdata.data();
    int hFirst = view.izX1, hLast = view.izX3, vFirst = view.izY1, vLast = view.izY3;
    if (oneD) {
        if (c.slices && c.slices->count > 0) {
            const SliceRecord &s = c.slices->list[0];
            // A 1D view shows the range of the active slice, which may be only part of the data.
            // If the slice has a header of its own, the context's fdataX takes the place of the
            // view's header.
            hFirst = vFirst = s.first;
            hLast = vLast = s.last;
            if (s.ownHeader && c.fdataX) hdr = c.fdataX;
        }
        if (v.verbose)
            fprintf(stderr, "%s 1D Axis with FDATA%s\n", undraw ? "Un-Drawing" : "Drawing",
                    hdr == view.fdata.data() ? "." : "-X (2D)");
    } else if (v.verbose) {
        fprintf(stderr, "Drawing 2D Axis with FDATA\n");
    }
    undrawGrid = undraw != 0;
    const bool tp = !oneD && shownTransposed(c);
    const int hDim = tp ? 2 : 1, vDim = tp ? 1 : 2;
    // Ranges and dimensions must change places together, or the values of one dimension would
    // stand under the label of the other.
    if (tp) std::swap(hFirst, vFirst), std::swap(hLast, vLast);
    const float bx1 = static_cast<float>(c.dataXMin + 1), by1 = static_cast<float>(c.dataYMax - 1);
    const float bx2 = static_cast<float>(c.dataXMax - 1), by2 = static_cast<float>(c.dataYMin + 1);

    AxisRange h = axisRange(hdr, hDim, hFirst, hLast, v.unitStr[static_cast<size_t>(hDim - 1)]);
    // The letter names the data dimension, not the direction on the screen: in a transposed view
    // the horizontal axis ends in Y.
    if (!oneD) h.label += hDim == 1 ? " X" : " Y";
    if (v.verbose) fprintf(stderr, "Axis H Units: %s\n", h.label.c_str());
    // Boxes go to drawAxis as lower left corner, then upper right. On the screen lower means a
    // larger y, so displayYMax comes before dataYMax here; plot2DAxis passes the smaller y first.
    drawAxis("bottom", h.label.c_str(), drawAxisVec, drawAxisTxt, drawAxisTxt, getTextSize,
             static_cast<float>(c.dataXMin), static_cast<float>(c.displayYMax), static_cast<float>(c.dataXMax),
             static_cast<float>(c.dataYMax), bx1, by1, bx2, by2, tic, 1.0f, 1.0f, h.start, h.end, axis, grid, nullptr);
    XFlush(c.display);
    if (!oneD) {
        AxisRange w = axisRange(hdr, vDim, vFirst, vLast, v.unitStr[static_cast<size_t>(vDim - 1)]);
        w.label += vDim == 1 ? " X" : " Y";
        if (v.verbose) fprintf(stderr, "Axis V Units: %s\n", w.label.c_str());
        drawAxis("right", w.label.c_str(), drawAxisVec, drawAxisTxt, drawAxisTxt, getTextSize,
                 static_cast<float>(c.dataXMax), static_cast<float>(c.dataYMax), static_cast<float>(c.displayXMax),
                 static_cast<float>(c.dataYMin), bx1, by1, bx2, by2, tic, 1.0f, 1.0f, w.start, w.end, axis, grid,
                 nullptr);
    }
    undrawGrid = false;
    showFocusBox(c, 2);
    XFlush(c.display);
    return 0;
}

int draw1DAxis(DrawContext &c, int slice, int undraw) {
    if (!c.view->dataExists || slice != 0 || !c.use1DAxis || !c.slices || c.slices->count < 1) return 0;
    // Drawing needs the axis to be absent and undrawing needs it present. A second drawing in XOR
    // mode would wipe the axis out, and a second undrawing would bring it back.
    if (undraw ? c.noAxisOnScreen : !c.noAxisOnScreen) return 0;
    const SliceRecord &s = c.slices->list[0];
    const float *hdr = c.view->fdata.data();
    int dim = s.axis;
    // The slice's own header copy comes first, then fdataX, then the view's header. A header that
    // belongs to the slice alone describes it as dimension 1, whatever axis it was cut along.
    if (s.hdr) {
        hdr = s.hdr->data();
        if (s.ownHeader) dim = 1;
    } else if (s.ownHeader && c.fdataX) {
        hdr = c.fdataX;
        dim = 1;
    }
    const DisplayVars &v = *c.vars;
    const int cx = v.globalCellX, cy = v.globalCellY;
    const AxisRange r = axisRange(hdr, dim, s.first, s.last, sliceUnit(c, hdr, dim));
    const float tic = static_cast<float>(v.drawLineWidth / 2 + 1);
    // Drawn in the XOR mode of the slice, so drawing it again removes it.
    if (!s.vertical) {
        // The axis lies one cell below the zero line, with a band of four cells for ticks and
        // texts. With cells of 12 and the zero line at 100, the axis is at 112 and the band ends
        // at 160. If it would leave the data box, the whole band is moved inside and keeps its
        // depth.
        int lower = s.zeroPixel + 5 * cy, axisLine = s.zeroPixel + cy;
        if (lower >= c.dataYMax || axisLine >= c.dataYMax) {
            lower = c.dataYMax - 1;
            axisLine = lower - 4 * cy;
        } else if (axisLine <= c.dataYMin) {
            axisLine = c.dataYMin + 1;
            lower = axisLine + 4 * cy;
        }
        drawAxis("bottom", r.label.c_str(), drawAxisVec, draw1DAxisTxt, draw1DAxisTxt, getTextSize,
                 static_cast<float>(c.dataXMin), static_cast<float>(lower), static_cast<float>(c.dataXMax),
                 static_cast<float>(axisLine), static_cast<float>(c.dataXMin + 1), static_cast<float>(c.dataYMax - 1),
                 static_cast<float>(c.dataXMax - 1), static_cast<float>(c.dataYMin + 1), tic, 1.0f, 1.0f, r.start,
                 r.end, 1, 0, nullptr);
        setForeground(c, v.labelColor);
        XDrawLine(c.display, c.window, c.gc, c.dataXMin + 1, axisLine, c.dataXMax - 1, axisLine);
    } else {
        // The same layout turned on its side, with cell widths to the right of the zero line: for
        // 8 pixels and a zero line at 300, the axis is at 308 and the band ends at 340.
        int axisLine = s.zeroPixel + cx, outer = axisLine + 4 * cx;
        if (axisLine >= c.dataXMax || outer >= c.dataXMax) {
            outer = c.dataXMax - 1;
            axisLine = outer - 4 * cx;
        } else if (axisLine <= c.dataXMin) {
            axisLine = c.dataXMin + 1;
            outer = axisLine + 4 * cx;
        }
        drawAxis("right", r.label.c_str(), drawAxisVec, draw1DAxisTxt, draw1DAxisTxt, getTextSize,
                 static_cast<float>(axisLine), static_cast<float>(c.dataYMax), static_cast<float>(outer),
                 static_cast<float>(c.dataYMin), static_cast<float>(c.dataXMin + 1), static_cast<float>(c.dataYMax - 1),
                 static_cast<float>(c.dataXMax - 1), static_cast<float>(c.dataYMin + 1), tic, 1.0f, 1.0f, r.start,
                 r.end, 1, 0, nullptr);
        setForeground(c, v.labelColor);
        XDrawLine(c.display, c.window, c.gc, axisLine, c.dataYMin + 1, axisLine, c.dataYMax - 1);
    }
    // Recorded only after real drawing, so the early returns above leave the flag true to the
    // screen.
    c.noAxisOnScreen = undraw;
    return 0;
}

int clear2DAxis(DrawContext &c) {
    // Full window sizes serve for all four strips, as the server cuts off what lies outside.
    // XClearArea takes a size of 0 as reaching to the window's edge, so the left and top margins
    // must be at least one pixel.
    const unsigned w = static_cast<unsigned>(c.displayXMax + 1), h = static_cast<unsigned>(c.displayYMax + 1);
    XClearArea(c.display, c.window, 0, 0, static_cast<unsigned>(c.dataXMin), h, False);
    XClearArea(c.display, c.window, 0, 0, w, static_cast<unsigned>(c.dataYMin), False);
    XClearArea(c.display, c.window, c.dataXMax + 1, 0, w, h, False);
    XClearArea(c.display, c.window, 0, c.dataYMax + 1, w, h, False);
    showFocusBox(c, 2);
    XFlush(c.display);
    return 0;
}

int plot2DAxis(DrawContext &c, FILE *file, const PageBoxes &boxes) {
    const ViewState &view = *c.view;
    if (!view.dataExists) return 0;
    PageTarget target{file, boxes};
    // The target lives on this stack frame, so page must be null again before the function is
    // left.
    page = &target;
    const bool oneD = oneDimView(c);
    const float *hdr = view.fdata.data();
    int hFirst = view.izX1, hLast = view.izX3, vFirst = view.izY1, vLast = view.izY3;
    if (oneD && c.slices && c.slices->count > 0) {
        const SliceRecord &s = c.slices->list[0];
        if (s.hdr)
            hdr = s.hdr->data();
        else if (s.ownHeader && c.fdataX)
            hdr = c.fdataX;
        hFirst = s.first, hLast = s.last;
    }
    fprintf(file, "%% --- %s 2D Axis ---\nstroke\nnewpath\n", c.vars->progName.c_str());
    const bool tp = !oneD && shownTransposed(c);
    const int hDim = tp ? 2 : 1, vDim = tp ? 1 : 2;
    if (tp) std::swap(hFirst, vFirst), std::swap(hLast, vLast);
    const PageBoxes &p = boxes;
    const AxisRange h = axisRange(hdr, hDim, hFirst, hLast, c.vars->unitStr[static_cast<size_t>(hDim - 1)]);
    drawAxis("bottom", h.label.c_str(), plotAxisVec, plotAxisTxt, plotAxisTxt, plotTextSize, 720 * p.plotXMin,
             720 * p.pageYMin, 720 * p.plotXMax, 720 * p.plotYMin, 720 * p.plotXMin, 720 * p.plotYMin, 720 * p.plotXMax,
             720 * p.plotYMax, 0.0f, 1.0f, 1.0f, h.start, h.end, 1, c.vars->drawGrid, nullptr);
    if (!oneD) {
        const AxisRange w = axisRange(hdr, vDim, vFirst, vLast, c.vars->unitStr[static_cast<size_t>(vDim - 1)]);
        // Set only after the horizontal axis is done, because its title is not stacked and must
        // keep its place.
        target.mirrorTitle = true;
        target.titleMirror = 720 * (p.plotYMin + p.plotYMax);
        drawAxis("right", w.label.c_str(), plotAxisVec, plotAxisTxt, plotAxisTxt, plotTextSize, 720 * p.plotXMax,
                 720 * p.plotYMin, 720 * p.pageXMax, 720 * p.plotYMax, 720 * p.plotXMin, 720 * p.plotYMin,
                 720 * p.plotXMax, 720 * p.plotYMax, 0.0f, 1.0f, 1.0f, w.start, w.end, 1, c.vars->drawGrid, nullptr);
    }
    fprintf(file, "stroke\n");
    page = nullptr;
    return 0;
}

}  // namespace vl::lumsket
