/*
 * Turns slice records into screen points and draws, removes, phases, plots and cuts them.
 * sliceScreenPoints caches each trace's pixels in its record through draw1DS, and drawSliceList
 * later draws from that cache, so a trace on screen must be taken off before its points are
 * computed again. The onScreen flags keep a figure from being XORed twice, which would erase it.
 * cutSlice runs the whole path: undraw, fill a slot, compute points, draw. plotSliceList works
 * from the data instead, scaling it afresh for the page.
 */
#include "display/slicedraw.h"

#include <algorithm>
#include <cmath>

#include "display/lumaxis.h"
#include "display/notices.h"
#include "numeric/hilbert.h"
#include "numeric/vutil.h"

namespace vl::lumsket {

namespace {

// Truncated to an int; a position beyond the int range (a scale that
// overflowed) saturates, and one that is no number is 0, so that the
// clamps to the drawing area that follow hold it.
int trunc(double v) {
    // NaN has to be caught first: clamp would pass it through, and converting it to int is
    // undefined.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The two flags cancel: with both set, the plane shows untransposed again.
bool shownTransposed(const DrawContext &c) { return (c.view->transposed ^ c.vars->drawTransposed) != 0; }

// Drops the whole part, so 2.25 and 0.25 give the same baseline and 1.0 falls back to the box
// edge. A negative offset keeps its sign, -0.25 staying -0.25, and puts the baseline outside the
// box.
float fraction(float yOffset) { return yOffset - static_cast<float>(static_cast<int>(yOffset)); }

void line(DrawContext &c, int x1, int y1, int x2, int y2) { XDrawLine(c.display, c.window, c.gc, x1, y1, x2, y2); }

// Width 0 leaves the line width as it is; callers go back to 0 themselves once they have drawn.
void withWidth(DrawContext &c, int width) {
    if (width) setLineWidth(c, width);
}

}  // namespace

// Points first to last, counted from 1 and taken in either order, are spread evenly over the box.
// The points array needs room for two entries even when the range holds one value, and y1 <= y2
// and x1 <= x2 must hold for the clamps.
int draw1DS(const float *values, int n, int first, int last, int x1, int x2, float yOffset, float scale, float offset,
            int y1, int y2, SlicePoint *points, int vertical, int *zeroPixel) {
    if (n < 1) return 0;
    first = std::clamp(first, 1, n);
    last = std::clamp(last, 1, n);
    const int lo = std::min(first, last), hi = std::max(first, last);
    const float f = fraction(yOffset);
    const int count = hi - lo + 1;
    if (!vertical) {
        // The baseline rises from the bottom edge by the fraction of the box height: with y1 = 0,
        // y2 = 100 and f = 0.25 it is 75. A value of 10 at scale 2 and offset 0 then lands at y =
        // 55.
        const int b = trunc(y2 - (y2 - y1) * f);
        for (int i = 0; i < count; i++) {
            const float value = values[lo - 1 + i];
            // A lone point has no spacing, and hi - lo would be a zero divisor, so it goes to the
            // left edge.
            const int x = hi == lo ? x1 : trunc(x1 + static_cast<float>(i) * (x2 - x1) / (hi - lo) + 0.5f);
            const int y = std::clamp(trunc(b - (value - offset) * scale + 0.5f), y1, y2);
            points[i] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
        }
        // The pixel where a value of 0 falls: baseline 75, scale 2 and offset 5 give 85. It isn't
        // clamped, so drawZeroLine can tell when it lies outside the box.
        if (zeroPixel) *zeroPixel = trunc(scale * offset + b + 0.5f);
        // One value becomes a level line across the whole box, since drawLines ignores fewer than
        // two points.
        if (count == 1) {
            points[1] = {static_cast<int16_t>(x2), points[0].y};
            return 2;
        }
    } else {
        // In a vertical trace the baseline is measured from the right edge and larger values reach
        // further left, while the points run from the bottom of the box to the top.
        const int cpx = trunc(x2 - f * (x2 - x1));
        for (int i = 0; i < count; i++) {
            const float value = values[lo - 1 + i];
            const int x = std::clamp(trunc(cpx - (value - offset) * scale + 0.5f), x1, x2);
            const int y = hi == lo ? y2 : trunc(y2 + static_cast<float>(i) * (y1 - y2) / (hi - lo) + 0.5f);
            points[i] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
        }
        if (zeroPixel) *zeroPixel = trunc(scale * offset + cpx + 0.5f);
        if (count == 1) {
            points[1] = {points[0].x, static_cast<int16_t>(y1)};
            return 2;
        }
    }
    return count;
}

// Follows the same range and spacing rules as draw1DS, but y grows upwards here, so values are
// added to a horizontal baseline. M and L aren't built-in PostScript operators; the page has to
// define them before this path.
int plot1DS(FILE *file, const float *values, int n, int first, int last, int x1, float yOffset, float scale,
            float offset, int x2, int y1, int y2, int vertical, int *zeroPosition) {
    if (n < 1) return 0;
    first = std::clamp(first, 1, n);
    last = std::clamp(last, 1, n);
    const int lo = std::min(first, last), hi = std::max(first, last);
    const float f = fraction(yOffset);
    const int count = hi - lo + 1;
    // With y1 = 1000, y2 = 3000 and f = 0.25 a horizontal trace has its base at 1500; a vertical
    // one is measured back from x2.
    const int base = vertical ? trunc(x2 - (x2 - x1) * f) : trunc(y1 + f * (y2 - y1));
    fprintf(file, "1 setlinecap\n1 setlinejoin\nnewpath\nstroke\nnewpath\n");
    int px = 0, py = 0;
    for (int i = 0; i < count; i++) {
        const float value = values[lo - 1 + i];
        const float step = hi == lo ? 0.0f : static_cast<float>(i) / static_cast<float>(hi - lo);
        if (!vertical) {
            px = trunc(x1 + step * (x2 - x1) + 0.5f);
            py = std::clamp(trunc((value - offset) * scale + base + 0.5f), y1, y2);
        } else {
            px = std::clamp(trunc(base - (value - offset) * scale + 0.5f), x1, x2);
            py = trunc(y1 + step * (y2 - y1) + 0.5f);
        }
        if (i == 0) fprintf(file, "%d %d M\n", px, py);
        fprintf(file, "%d %d L\n", px, py);
        // After each 512 points the path is stroked and a new one begins at the same point, which
        // bounds the path length without leaving a gap in the trace.
        if (i % 512 == 511) fprintf(file, "stroke\nnewpath\n%d %d M\n", px, py);
    }
    int written = count;
    if (count == 1) {
        if (!vertical)
            fprintf(file, "%d %d L\n", x2, py);
        else
            fprintf(file, "%d %d L\n", px, y2);
        written = 2;
    }
    fprintf(file, "stroke\n");
    if (zeroPosition) *zeroPosition = trunc(scale * offset + base + 0.5f);
    return written;
}

// Overwrites the cached points and zeroPixel. Under XOR the old points are what removes the old
// trace, so drawSliceList with undraw set has to come first.
int sliceScreenPoints(DrawContext &c, SliceRecord &slice) {
    if (slice.count < 1) return 0;
    // The buffer only grows; the room beyond count covers the second point that draw1DS adds for a
    // single value.
    if (slice.points.size() < static_cast<size_t>(slice.count) + 2) slice.points.resize(slice.count + 2);
    // The offset is the first value of the whole slice, not the first one in the range shown, so
    // zooming doesn't shift the trace.
    const float offset = c.vars->use1DOffset && !slice.rdata.empty() ? slice.rdata[0] : 0.0f;
    slice.drawnCount =
        draw1DS(slice.rdata.data(), slice.count, slice.first, slice.last, c.dataXMin, c.dataXMax, slice.yOffset,
                slice.scale, offset, c.dataYMin, c.dataYMax, slice.points.data(), slice.vertical, &slice.zeroPixel);
    return slice.drawnCount;
}

// Recomputes points without drawing; slices of the other axis keep theirs.
int updateSliceList(DrawContext &c, int axis) {
    if (!c.slices) return 0;
    clearDuplicateSlice(c.slices->list.data(), c.slices->count);
    for (int i = 0; i < c.slices->count; i++)
        if (c.slices->list[i].axis == axis) sliceScreenPoints(c, c.slices->list[i]);
    return 0;
}

namespace {

// A dense trace runs back over its own pixels; XORed segment by segment
// those pixels would cancel and the peaks vanish. The trace is first drawn
// into a mask and the mask then XORed once, so each pixel changes once and
// drawing it again restores the picture exactly.
void xorLinesOnce(DrawContext &c, const std::vector<XPoint> &xp, long limit) {
    // Needs at least one point; drawLines only comes here with two or more.
    short xMin = xp[0].x, xMax = xp[0].x, yMin = xp[0].y, yMax = xp[0].y;
    for (const XPoint &p : xp) {
        xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
    }
    XGCValues values;
    XGetGCValues(c.display, c.gc, GCLineWidth, &values);
    // The margin gives wide lines room on each side. Points from x = 10 to 20 at line width 0 give
    // pad 1, x0 = 9 and a width of 13, which covers 9 to 21.
    const int pad = values.line_width + 1;
    const int x0 = xMin - pad, y0 = yMin - pad;
    const unsigned width = static_cast<unsigned>(xMax - xMin + 2 * pad + 1);
    const unsigned height = static_cast<unsigned>(yMax - yMin + 2 * pad + 1);
    // A clip mask must have depth 1, and for the same reason it needs a GC of its own: one made
    // for the window's depth can't draw into it.
    const Pixmap mask = XCreatePixmap(c.display, c.window, width, height, 1);
    XGCValues maskValues;
    maskValues.foreground = 0;
    maskValues.line_width = values.line_width;
    const GC maskGC = XCreateGC(c.display, mask, GCForeground | GCLineWidth, &maskValues);
    // A new pixmap has undefined contents, so it must be cleared before the trace is drawn or
    // stray pixels would be XORed too.
    XFillRectangle(c.display, mask, maskGC, 0, 0, width, height);
    XSetForeground(c.display, maskGC, 1);
    std::vector<XPoint> shifted(xp);
    for (XPoint &p : shifted) p.x = static_cast<short>(p.x - x0), p.y = static_cast<short>(p.y - y0);
    // Neighbouring pieces share a point: 250 points at a limit of 100 start at 0, 99 and 198.
    // Pixels covered twice are harmless here because the mask just stays set.
    for (size_t start = 0; start + 1 < shifted.size(); start += static_cast<size_t>(limit) - 1) {
        const int n = static_cast<int>(std::min(static_cast<size_t>(limit), shifted.size() - start));
        XDrawLines(c.display, mask, maskGC, shifted.data() + start, n, CoordModeOrigin);
    }
    XSetClipMask(c.display, c.gc, mask);
    // The mask's corner has to lie at x0, y0 of the window, matching the shift applied to its
    // points.
    XSetClipOrigin(c.display, c.gc, x0, y0);
    XFillRectangle(c.display, c.window, c.gc, x0, y0, width, height);
    // The GC is shared, so the clip has to go or later drawing would be cut to this trace. Any
    // clip set earlier by a caller is lost as well.
    XSetClipMask(c.display, c.gc, None);
    XSetClipOrigin(c.display, c.gc, 0, 0);
    XFreeGC(c.display, maskGC);
    XFreePixmap(c.display, mask);
}

}  // namespace

int drawLines(DrawContext &c, const SlicePoint *points, int count) {
    if (count < 2) return 0;
    // XMaxRequestSize counts units of 4 bytes, the size of one XPoint, so this stays well below
    // the server's limit: 65535 units give pieces of 16367 points.
    long limit = (static_cast<long>(XMaxRequestSize(c.display)) - 64) / 4;
    if (c.xDrawMode == GXxor && limit >= 64) {
        std::vector<XPoint> xp(static_cast<size_t>(count));
        for (int i = 0; i < count; i++) xp[i] = {points[i].x, points[i].y};
        xorLinesOnce(c, xp, limit);
        return 0;
    }
    // A very small limit falls back to single segments, which also keeps the step of limit - 1
    // below from reaching zero or less.
    if (limit < 64) {
        for (int i = 0; i + 1 < count; i++) line(c, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
        return 0;
    }
    std::vector<XPoint> xp(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) xp[i] = {points[i].x, points[i].y};
    // Pieces share their end points, so the line is unbroken.
    for (int start = 0; start < count - 1; start += static_cast<int>(limit) - 1) {
        const int n = std::min(static_cast<int>(limit), count - start);
        XDrawLines(c.display, c.window, c.gc, xp.data() + start, n, CoordModeOrigin);
    }
    return 0;
}

// The corners are clamped and sorted in place even when nothing is drawn. Erasing under XOR
// redraws the same rectangle, so the corners must not change between drawing and erasing.
int drawZoomBox(DrawContext &c, int erase) {
    c.pixX1 = std::clamp(c.pixX1, c.dataXMin, c.dataXMax);
    c.pixX3 = std::clamp(c.pixX3, c.dataXMin, c.dataXMax);
    c.pixY1 = std::clamp(c.pixY1, c.dataYMin, c.dataYMax);
    c.pixY3 = std::clamp(c.pixY3, c.dataYMin, c.dataYMax);
    if (c.pixX1 > c.pixX3) std::swap(c.pixX1, c.pixX3);
    if (c.pixY1 > c.pixY3) std::swap(c.pixY1, c.pixY3);
    // Both values use 1 for absent: erasing with no box up, or drawing with one already up,
    // returns here.
    if (erase == c.noZoomBoxOnScreen) return 0;
    setForeground(c, c.vars->zoomColor);
    setOverlay(c, erase, 1, 1);
    setForeground(c, c.vars->zoomColor);
    c.noZoomBoxOnScreen = erase;
    withWidth(c, c.vars->drawLineWidth);
    XDrawRectangle(c.display, c.window, c.gc, c.pixX1, c.pixY1, static_cast<unsigned>(c.pixX3 - c.pixX1),
                   static_cast<unsigned>(c.pixY3 - c.pixY1));
    setLineWidth(c, 0);
    setOverlay(c, erase, 0, 0);
    if (!erase) XFlush(c.display);
    return 0;
}

// Marks the column and row in slice.location, each only if it lies in the zoomed range. Erasing is
// a second call with the same view and box.
int drawSliceCursor(DrawContext &c, const SliceRecord &slice) {
    const ViewState &view = *c.view;
    setForeground(c, c.vars->zoomColor);
    withWidth(c, c.vars->drawLineWidth);
    const bool tp = shownTransposed(c);
    const int column = slice.location[0], row = slice.location[1];
    if (column >= view.izX1 && column <= view.izX3 && view.izX3 >= view.izX1) {
        // Columns count as cells of equal width and the line falls on a cell's leading edge:
        // column 6 of 1 to 10 has share 0.5, which in a box from 100 to 199 is x = 150.
        const float share = static_cast<float>(column - view.izX1) / static_cast<float>(view.izX3 - view.izX1 + 1);
        if (!tp) {
            const int x = trunc(c.dataXMin + (c.dataXMax - c.dataXMin + 1) * share);
            line(c, x, c.dataYMin + 1, x, c.dataYMax - 1);
        } else {
            // Transposed, columns run up the screen, so the share is taken off the bottom edge.
            const int y = trunc(c.dataYMax - (c.dataYMax - c.dataYMin + 1) * share);
            line(c, c.dataXMin + 1, y, c.dataXMax - 1, y);
        }
    }
    if (row >= view.izY1 && row <= view.izY3 && view.izY3 >= view.izY1) {
        const float share = static_cast<float>(row - view.izY1) / static_cast<float>(view.izY3 - view.izY1 + 1);
        if (!tp) {
            // Screen y grows downwards while rows count upwards, hence the subtraction from
            // dataYMax.
            const int y = trunc(c.dataYMax - (c.dataYMax - c.dataYMin + 1) * share);
            line(c, c.dataXMin + 1, y, c.dataXMax - 1, y);
        } else {
            const int x = trunc(c.dataXMin + (c.dataXMax - c.dataXMin + 1) * share);
            line(c, x, c.dataYMin + 1, x, c.dataYMax - 1);
        }
    }
    setLineWidth(c, 0);
    return 0;
}

// Uses the zeroPixel left by the latest sliceScreenPoints call and draws nothing when that lies
// outside the box.
int drawZeroLine(DrawContext &c, const SliceRecord &slice) {
    setForeground(c, c.vars->zeroColor);
    withWidth(c, c.vars->gridLineWidth);
    const int z = slice.zeroPixel;
    if (slice.vertical) {
        if (z >= c.dataXMin && z <= c.dataXMax) line(c, z, c.dataYMin + 1, z, c.dataYMax - 1);
    } else if (z >= c.dataYMin && z <= c.dataYMax) {
        line(c, c.dataXMin + 1, z, c.dataXMax - 1, z);
    }
    setLineWidth(c, 0);
    return 0;
}

int drawPhasePivot(DrawContext &c, const SliceRecord &slice) {
    const int axisLoc = std::clamp(c.axisLoc, 0, 3);
    const int p = c.pivotList[static_cast<size_t>(axisLoc)];
    // The lower bound is strict: a pivot on the first point shown gets no mark, one on the last
    // does.
    if (slice.axis != c.view->currentDim || !(slice.first < p && p <= slice.last)) return 0;
    setForeground(c, c.vars->zeroColor);
    withWidth(c, c.vars->drawLineWidth);
    const int cx = c.vars->globalCellX, cy = c.vars->globalCellY;
    const float share = slice.last == slice.first
                            ? 0.5f
                            : static_cast<float>(p - slice.first) / static_cast<float>(slice.last - slice.first);
    // The share spans last - first, as in draw1DS, so the mark meets the trace's own point: pivot
    // 26 in 1 to 101 is 0.25, or x = 100 in a box from 0 to 400.
    if (!slice.vertical) {
        const int x = trunc(c.dataXMin + (c.dataXMax - c.dataXMin) * share);
        if (c.vars->drawPivot) {
            line(c, x, c.dataYMin + 1, x, c.dataYMax - 1);
        } else {
            // Without drawPivot two short arrows point inwards from the box edges; a cell height
            // of 12 puts their tips 18 pixels inside.
            const int t = c.dataYMin + 3 * cy / 2, u = c.dataYMax - 3 * cy / 2;
            line(c, x, c.dataYMin + 1, x, t);
            line(c, x - cx / 2, t - cy / 2, x, t);
            line(c, x + cx / 2, t - cy / 2, x, t);
            line(c, x, c.dataYMax - 1, x, u);
            line(c, x - cx / 2, u + cy / 2, x, u);
            line(c, x + cx / 2, u + cy / 2, x, u);
        }
    } else {
        // Measured up from the bottom edge, the direction in which vertical traces run.
        const int y = trunc(c.dataYMax - (c.dataYMax - c.dataYMin) * share);
        if (c.vars->drawPivot) {
            line(c, c.dataXMin + 1, y, c.dataXMax - 1, y);
        } else {
            const int l = c.dataXMin + 2 * cx, r = c.dataXMax - 2 * cx;
            line(c, c.dataXMin + 1, y, l, y);
            line(c, l - cx / 4, y - cy / 4, l, y);
            line(c, l - cx / 4, y + cy / 4, l, y);
            line(c, c.dataXMax - 1, y, r, y);
            line(c, r + cx / 4, y + cy / 4, r, y);
            line(c, r + cx / 4, y - cy / 4, r, y);
        }
    }
    setLineWidth(c, 0);
    return 0;
}

// Undrawing mirrors drawing: slices go in reverse order, and the parts of each slice are taken off
// in reverse too. Points, colours and flags must still be those the traces were drawn with.
int drawSliceList(DrawContext &c, int undraw) {
    if (!c.slices) return 0;
    DisplayVars &v = *c.vars;
    SliceTable &t = *c.slices;
    const int useXOR = v.useXOR;
    if (v.verbose)
        fprintf(stderr, "DrawSliceList: %s Peaks On: %s Axis On: %s XOR: %d LabMode: %d\n", undraw ? "UNDRAW" : "DRAW",
                c.noPeaksOnScreen ? "NO" : "YES", c.noAxisOnScreen ? "NO" : "YES", useXOR, v.labDrawMode);
    const bool oneD = c.view->dimCount == 1 || c.view->specnum == 1;
    if (!undraw && oneD) draw2DAxis(c, 0, 1, 0);
    if (undraw) {
        for (int i = t.count - 1; i >= 0; i--) {
            SliceRecord &s = t.list[i];
            // A trace that isn't up must be skipped, since XORing it would paint it instead of
            // removing it.
            if (!s.drawnCount || !s.onScreen || s.duplicate) continue;
            if (v.verbose) fprintf(stderr, "UnDrawing Loop Slice %d Duplicate: %s\n", i, s.duplicate ? "Yes" : "No");
            setOverlay(c, 1, 1, useXOR ? 1 : 0);
            draw1DAxis(c, i, 1);
            if (i == 0) drawPhasePivot(c, s);
            // For slice 0 the last argument is 0 whatever useXOR says; only the traces of the
            // other slices follow the setting. The draw branch makes the same choice, and the two
            // must agree.
            setOverlay(c, 1, 1, i != 0 && useXOR ? 1 : 0);
            // A negative colour stands for the active colour, which cutSlice gives to slot 0.
            setForeground(c, s.color < 0 ? v.activeColor : s.color);
            withWidth(c, v.vec1DLineWidth);
            if (v.verbose) fprintf(stderr, "UnDrawing Slice %d in color %d\n", i, s.color);
            drawLines(c, s.points.data(), s.drawnCount);
            setLineWidth(c, 0);
            setOverlay(c, 1, 1, useXOR ? 1 : 0);
            s.onScreen = 0;
            if (v.drawCursor) drawSliceCursor(c, s);
            if (v.drawZero) drawZeroLine(c, s);
        }
        c.no1DOnScreen = 1;
    } else {
        c.no1DOnScreen = 0;
        for (int i = 0; i < t.count; i++) {
            SliceRecord &s = t.list[i];
            // A slice already up is left alone, so a repeated draw call adds only what is new and
            // can't cancel a trace.
            if (!s.drawnCount || s.onScreen || s.duplicate) continue;
            if (v.verbose) fprintf(stderr, "Drawing Loop Slice %d Duplicate: %s\n", i, s.duplicate ? "Yes" : "No");
            setOverlay(c, 0, 1, useXOR ? 1 : 0);
            if (v.drawZero) drawZeroLine(c, s);
            if (v.drawCursor) drawSliceCursor(c, s);
            setOverlay(c, 0, 1, i != 0 && useXOR ? 1 : 0);
            setForeground(c, s.color < 0 ? v.activeColor : s.color);
            withWidth(c, v.vec1DLineWidth);
            if (v.verbose) fprintf(stderr, "Drawing Slice %d in color %d\n", i, s.color);
            drawLines(c, s.points.data(), s.drawnCount);
            setLineWidth(c, 0);
            setOverlay(c, 0, 1, useXOR ? 1 : 0);
            draw1DAxis(c, i, 0);
            if (i == 0) drawPhasePivot(c, s);
            s.onScreen = 1;
        }
    }
    setOverlay(c, undraw, 0, 0);
    if (undraw && oneD) draw2DAxis(c, 0, 1, 1);
    XFlush(c.display);
    return 0;
}

// Only resets flags and draws nothing, so it fits a canvas whose traces are already gone;
// undrawing there would XOR them back in.
int eraseSliceList(DrawContext &c) {
    if (c.vars->verbose) fprintf(stderr, "Erasing Slices.\n");
    if (!c.slices) return 0;
    for (int i = 0; i < c.slices->count; i++) c.slices->list[i].onScreen = 0;
    c.noAxisOnScreen = 1;
    return 0;
}

// The zoom box goes on last and comes off first, so the layers are removed in the reverse of their
// drawing order.
int drawOverlays(DrawContext &c, int undraw) {
    const bool box = c.mouseMode == 7 || c.mouseMode == 8 || c.mouseMode == 9;
    if (undraw) {
        if (box) drawZoomBox(c, 1);
        drawSliceList(c, 1);
    } else {
        drawSliceList(c, 0);
        if (box) drawZoomBox(c, 0);
    }
    return 0;
}

int plotSliceList(DrawContext &c, FILE *file, float plotXMin, float plotXMax, float plotYMin, float plotYMax) {
    if (!c.slices) return 0;
    fprintf(file, "stroke\n%f setlinewidth\n", 8.0);
    const int x1 = trunc(720 * plotXMin + 0.5f), x2 = trunc(720 * plotXMax + 0.5f);
    const int y1 = trunc(720 * plotYMin + 0.5f), y2 = trunc(720 * plotYMax + 0.5f);
    for (int i = 0; i < c.slices->count; i++) {
        SliceRecord &s = c.slices->list[i];
        // The page takes just the slices now on screen, so an undrawn list plots no traces.
        if (!s.onScreen) continue;
        fprintf(file, "%% --- 1D Slice Graphic %d\n", i + 1);
        const float offset = c.vars->use1DOffset && !s.rdata.empty() ? s.rdata[0] : 0.0f;
        // Converts the scale from screen pixels to page units along the value direction: scale 2
        // in a box 400 pixels high becomes 10 when the page box is 2000 units high. The data box
        // must not be empty.
        const float scale = s.vertical
                                ? s.scale * static_cast<float>(x2 - x1) / static_cast<float>(c.dataXMax - c.dataXMin)
                                : s.scale * static_cast<float>(y2 - y1) / static_cast<float>(c.dataYMax - c.dataYMin);
        int zero = 0;
        plot1DS(file, s.rdata.data(), s.count, s.first, s.last, x1, s.yOffset, scale, offset, x2, y1, y2, s.vertical,
                &zero);
    }
    return 0;
}

// Changes data only; screen points stay as they were until updateSliceList runs. On a failure the
// slices before the failing one keep their new phase.
int psSliceList(DrawContext &c, int axis, float p0, float p1) {
    if (!c.phaseFlag || !c.slices) return 0;
    for (int i = 0; i < c.slices->count; i++) {
        SliceRecord &s = c.slices->list[i];
        if (s.axis != axis || (s.p0 == p0 && s.p1 == p1) || s.count < 1) continue;
        if (c.currentQuad == 1 || (s.hilbertFlag && c.currentQuad != 2)) {
            // The prepared transform is kept in the context and rebuilt only when a slice of
            // another length comes up.
            if (c.hilbertSize != s.count) {
                hilbFree(&c.hilbInfo);
                if (hilbInit(&c.hilbInfo, s.count, c.vars->useZFHT, 0) != 0) {
                    // Size 0 matches no slice that gets this far, so the next call prepares the
                    // transform again rather than using the failed one.
                    c.hilbertSize = 0;
                    showError("Error in Hilbert Transform.");
                    return 1;
                }
                c.hilbertSize = s.count;
            }
            s.idata0.resize(static_cast<size_t>(s.count));
            hilbert(s.rdata0.data(), s.idata0.data(), &c.hilbInfo);
            // With currentQuad other than 1, the cleared flag means later phasing reuses the
            // stored idata0.
            s.hilbertFlag = 0;
        }
        // Starting from the untouched copies makes the phases absolute: going from 30 to 45
        // degrees applies 45, and rounding errors don't build up.
        s.rdata = s.rdata0;
        s.idata = s.idata0;
        s.idata.resize(s.rdata.size());
        phaseRI64(s.rdata.data(), s.idata.data(), 1, s.count + 1, s.count, p0, p1);
        s.p0 = p0;
        s.p1 = p1;
    }
    return 0;
}

int getColumn(const ViewState &view, int x, std::vector<float> &work1, std::vector<float> &work2) {
    if (x < 1 || x > view.size) return 0;
    if (work1.size() < static_cast<size_t>(view.specnum)) work1.resize(view.specnum);
    if (work2.size() < static_cast<size_t>(view.specnum)) work2.resize(view.specnum);
    // A row holds all its real values, then all its imaginary ones if quadState is 2. With size 4,
    // column 3 of the second row is at 10, its imaginary part at 14.
    const size_t rowLength = static_cast<size_t>(view.size) * view.quadState;
    for (int i = 0; i < view.specnum; i++) {
        work1[i] = view.matrix[i * rowLength + (x - 1)];
        work2[i] = view.quadState == 2 ? view.matrix[i * rowLength + view.size + (x - 1)] : 0.0f;
    }
    return 0;
}

// The axis must be 1 or 2: any value but 1 cuts a column, and axis - 1 indexes axisQuad.
int cutSlice(DrawContext &c, int axis, int location, bool append) {
    ViewState &view = *c.view;
    if (!view.dataExists || !c.slices) return 1;
    SliceTable &t = *c.slices;
    std::vector<float> re, im;
    int first = 1, last = 1, n = 0;
    if (axis == 1) {
        if (location < 1 || location > view.specnum) return 1;
        n = view.size;
        const size_t row = static_cast<size_t>(location - 1) * view.size * view.quadState;
        re.assign(view.matrix.begin() + row, view.matrix.begin() + row + n);
        if (view.quadState == 2)
            im.assign(view.matrix.begin() + row + n, view.matrix.begin() + row + 2 * n);
        else
            im.assign(n, 0.0f);
        // The whole row is stored; the zoom limits only choose the part that is drawn.
        first = view.izX1, last = view.izX3;
    } else {
        if (location < 1 || location > view.size) return 1;
        getColumn(view, location, re, im);
        n = view.specnum;
        // getColumn never shrinks its buffers, so the length is fixed here to match n.
        re.resize(n), im.resize(n);
        first = view.izY1, last = view.izY3;
    }
    // A column runs up the screen and a row across it, unless the plane is shown transposed, which
    // swaps the two.
    const bool vertical = (axis == 2) != shownTransposed(c);
    int slot = 0;
    if (append && t.count > 0) {
        // Tested before any trace is removed, so a full table leaves both screen and slices
        // unchanged.
        if (t.count >= MAX_SLICES) {
            showError("Error: Max Slice Count Exceeded.");
            return 1;
        }
        slot = t.count;
    }
    // Must precede freeSlice and allocSlice, because the record being replaced holds the points
    // needed to take its trace off the screen.
    drawSliceList(c, 1);
    SliceRecord &s = t.list[slot];
    const int oldColor = slot < t.count ? s.color : -1;
    if (slot < t.count) freeSlice(s);
    // A trace keeps the plane's range; its scale is that of the contour
    // levels over the data box.
    const float minVal = view.minVal, maxVal = view.maxVal;
    const float scale = vertical ? c.hi2pixX : c.hi2pixY;
    // Each appended slice sits one offset step above the one before.
    const float yOffset = c.xAxisOffset + c.yOffsetInc * static_cast<float>(slot);
    const int quad = view.axisQuad[static_cast<size_t>(axis - 1)];
    if (allocSlice(s, re.data(), im.data(), n, axis, first, yOffset, minVal, maxVal, scale, last, 0, quad == 1,
                   vertical ? 1 : 0, quad, -1, axis == 1 ? "X" : "Y")) {
        showError("Error Allocating Slice.");
        return 1;
    }
    // Slot 0 follows the active colour; appended slices cycle through 1 to 12, so slot 3 gets 4
    // and slot 12 gets 1.
    s.color = slot == 0 ? -1 : (oldColor >= 0 ? oldColor : (slot % 12) + 1);
    // The cut direction takes the requested position and the other one the current position;
    // drawSliceCursor reads both.
    s.location = {axis == 2 ? location : view.currentXLoc, axis == 1 ? location : view.currentYLoc, c.vars->zPlane,
                  c.vars->aPlane};
    // Counted only after the record is filled, so a failed append doesn't enter the table.
    if (slot >= t.count) t.count = slot + 1;
    clearDuplicateSlice(t.list.data(), t.count);
    sliceScreenPoints(c, s);
    drawSliceList(c, 0);
    return 0;
}

// The traces come off the screen before their records are freed, since undrawing needs the stored
// points. The phase lists go back to zero as well.
int reset1D(DrawContext &c) {
    if (!c.slices) return 0;
    drawSliceList(c, 1);
    for (int i = 0; i < c.slices->count; i++) freeSlice(c.slices->list[i]);
    c.slices->count = 0;
    c.p0List.fill(0);
    c.p1List.fill(0);
    return 0;
}

}  // namespace vl::lumsket
