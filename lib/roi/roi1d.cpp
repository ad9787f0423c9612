// 1D traces on the screen and on the page.
#include "roi/roi1d.h"

#include <algorithm>
#include <vector>

#include "graphics/graphroi.h"
#include "graphics/plotroi.h"
#include "roi/pixops.h"

namespace vl {

namespace {

// Where the points and values of a trace lie in its box.
struct TraceGeometry {
    // Pixel box with x1 <= x2 and y1 <= y2, which both callers ensure by swapping first. Pixel y
    // grows downward, so y2 is the bottom edge.
    float x1, x2, y1, y2;
    // The limits may come in either order, so range can be negative; geometryOf keeps it from
    // being zero because place divides by it.
    float lower, upper, range;
    int n, orientation;

    bool horizontal() const { return orientation == 2 || orientation == 3; }
    // A single point gets a divisor of 1, so index 0 lands on the first edge and index 1 on the
    // far edge, which turns one value into a flat line across the box.
    float span() const { return n < 2 ? 1.0f : static_cast<float>(n - 1); }
    // The limits are sorted here because std::clamp needs ordered bounds and upper may lie below
    // lower.
    float clampValue(float v) const { return std::clamp(v, std::min(lower, upper), std::max(lower, upper)); }

    // Unclamped, untruncated position of point i with value v.
    void place(int i, float v, float *x, float *y) const {
        // Only the value is held into the limits. With orientation 3, y1 = 10, y2 = 110 and limits
        // 0 to 50, a value of 20 gives y = 110.5 - 20 * 100 / 50 = 70.5, which pixel() cuts to 70.
        v = clampValue(v);
        switch (orientation) {
        case 3:
            *x = x1 + 0.5f + i * (x2 - x1) / span();
            *y = y2 + 0.5f - (v - lower) * (y2 - y1) / range;
            break;
        case 2:
            *x = x1 + 0.5f + i * (x2 - x1) / span();
            *y = y1 + 0.5f + (v - lower) * (y2 - y1) / range;
            break;
        case 1:
            *y = y2 + 0.5f - i * (y2 - y1) / span();
            *x = x1 + 0.5f + (v - lower) * (x2 - x1) / range;
            break;
        // Orientation 0 and unknown values: points run from the bottom edge upward and values grow
        // leftward from x2.
        default:
            *y = y2 + 0.5f - i * (y2 - y1) / span();
            *x = x2 + 0.5f - (v - lower) * (x2 - x1) / range;
            break;
        }
    }

    // Whole pixel held inside the box.
    void pixel(int i, float v, int *px, int *py) const {
        float x, y;
        // The 0.5 that place adds makes the cut to int round to the nearest pixel. Holding the
        // result in the box also catches the half pixel by which an end point may overshoot.
        place(i, v, &x, &y);
        *px = std::clamp(static_cast<int>(x), static_cast<int>(x1), static_cast<int>(x2));
        *py = std::clamp(static_cast<int>(y), static_cast<int>(y1), static_cast<int>(y2));
    }

    // The cross position of value 0 (held into the limits and the box).
    int zeroCross() const {
        int px, py;
        // The cross position depends on the value alone, so point 0 serves for the whole trace.
        // With limits 5 to 10, zero is held at 5 and the line falls on the edge of the lower
        // limit.
        pixel(0, 0.0f, &px, &py);
        return horizontal() ? py : px;
    }
};

// Equal limits get a range of 1 to avoid dividing by zero; the clamped value then equals lower, so
// the trace lies flat on the edge of that limit.
TraceGeometry geometryOf(float x1, float x2, float y1, float y2, float lower, float upper, int n, int orientation) {
    return {x1, x2, y1, y2, lower, upper, upper == lower ? 1.0f : upper - lower, n, orientation};
}

// The working memory of the screen traces. The second trace of a drawing
// compares its pixels with the spans that the first left here, and redraws
// reuse the buffers, so they live from call to call.
struct TraceBuffers {
    // Index 0 belongs to trace 1 and index 1 to trace 2. A column is one pixel along the trace,
    // and its entries are the smallest and largest cross pixel touched there; a Hi of -1 marks an
    // empty column.
    std::vector<int> posLo[2], posHi[2], negLo[2], negHi[2];  // per trace: spans per column
    std::vector<unsigned char> mask;
    std::vector<LinePixel> line;
    std::vector<XPoint> points;
    std::vector<XSegment> plusFill, minusFill;
    int lastWidth = 0, lastHeight = 0;  // box of the last trace 1
};

TraceBuffers &buffers() {
    // One set serves the whole process, so the two traces of a drawing must follow each other
    // without another drawing between them.
    static TraceBuffers b;
    return b;
}

void brushOf(int width, std::vector<int> &bx, std::vector<int> &by) {
    bx.clear();
    by.clear();
    const int w = std::max(width, 1);
    if (w == 1) {
        bx = {0};
        by = {0};
    } else if (w == 2) {
        // Width 2 needs its own pixels: the circle test below would give centre 0.5 and squared
        // radius 0.25, and reject all four candidates, which lie at 0.5.
        bx = {0, 0, 1};
        by = {0, 1, 1};
    } else {
        // Keeps the pixels within a circle of diameter w - 1. For w = 3 the centre is 1 and the
        // squared radius 1, which leaves a plus of five pixels with offsets from -1 to 1.
        const double c = (w - 1) / 2.0, r2 = (w - 1) * (w - 1) / 4.0;
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < w; ++j)
                if ((i - c) * (i - c) + (j - c) * (j - c) <= r2) {
                    bx.push_back(i - w / 2);
                    by.push_back(j - w / 2);
                }
    }
}

}  // namespace

// Rasterises the trace segment by segment, collecting its pixels and, when needed, the span of
// each column, then draws fills first and the trace over them. Trace 2 relies on the box size and
// spans left by a preceding trace 1. Returns the number of segments, or 0 when there is nothing to
// draw.
int drawROI1DP(WindowState *, DrawState *draw, const float *values, int trace, int compare, float lower, float upper,
               int n, float x1, float x2, float y1, float y2, int orientation, int zeroGate, int traceColour,
               int plusFill, int minusFill, int zeroFlag, AxisLineFn axisLine) {
    TraceBuffers &b = buffers();
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (trace == 1) {
        b.lastWidth = static_cast<int>(x2 - x1);
        b.lastHeight = static_cast<int>(y2 - y1);
    } else {
        // Trace 2 may not be larger than the box of trace 1, since its columns are compared one by
        // one with the spans of trace 1.
        x2 = std::min(x2, x1 + b.lastWidth);
        y2 = std::min(y2, y1 + b.lastHeight);
    }
    if (n < 1 || !values || x2 < x1 || y2 < y1) return 0;

    const TraceGeometry g = geometryOf(x1, x2, y1, y2, lower, upper, n, orientation);
    const int bx1 = static_cast<int>(x1), bx2 = static_cast<int>(x2), by1 = static_cast<int>(y1),
              by2 = static_cast<int>(y2);
    const int boxW = bx2 - bx1 + 1, boxH = by2 - by1 + 1;
    const bool horiz = g.horizontal();
    const int columns = horiz ? boxW : boxH;
    const int t = trace == 2 ? 1 : 0;
    // Trace 1 keeps spans for its own fills, or when compare announces that a second trace will
    // need them.
    const bool spans = trace == 2 || compare || plusFill >= 0 || minusFill >= 0;
    if (spans) {
        // The start values lie outside the pixels of the box, so the first pixel in a column
        // replaces both lo and hi.
        for (auto *v : {&b.posLo[t], &b.negLo[t]}) v->assign(columns, 1048576);
        for (auto *v : {&b.posHi[t], &b.negHi[t]}) v->assign(columns, -1);
    }
    b.mask.assign(static_cast<size_t>(boxW) * boxH, 0);
    b.line.resize(static_cast<size_t>(boxW) * boxH);
    b.points.clear();
    std::vector<int> brushX, brushY;
    brushOf(draw->lineWidth1D, brushX, brushY);

    const int zero = g.zeroCross();
    auto zeroLine = [&] {
        if (horiz)
            axisLine(-1, x1, static_cast<float>(zero), x2, static_cast<float>(zero));
        else
            axisLine(-1, static_cast<float>(zero), y1, static_cast<float>(zero), y2);
    };
    // Drawn before the trace so that the trace stays on top.
    if (zeroFlag && axisLine) zeroLine();

    const int segments = n < 2 ? 1 : n - 1;
    for (int i = 0; i < segments; ++i) {
        int ax, ay, ex, ey;
        // With one point both ends read values[0], so nothing is read past the array.
        const float va = values[n < 2 ? 0 : i], ve = values[n < 2 ? 0 : i + 1];
        g.pixel(i, va, &ax, &ay);
        g.pixel(i + 1, ve, &ex, &ey);
        const int added = genLinePixels(bx1, by1, bx2, by2, ax, ay, ex, ey, brushX.data(), brushY.data(),
                                        static_cast<int>(brushX.size()), b.mask.data(), b.line.data());
        for (int k = 0; k < added; ++k) {
            const LinePixel p = b.line[k];
            b.points.push_back({p.x, p.y});
            if (!spans) continue;
            const int column = horiz ? p.x - bx1 : p.y - by1;
            const int cross = horiz ? p.y : p.x;
            // The value at the end of the segment decides the sign for all its pixels: a segment
            // from -2 to 3 counts wholly as positive, and so does one ending at 0.
            auto &lo = ve >= 0 ? b.posLo[t] : b.negLo[t];
            auto &hi = ve >= 0 ? b.posHi[t] : b.negHi[t];
            lo[column] = std::min(lo[column], cross);
            hi[column] = std::max(hi[column], cross);
        }
    }

    b.plusFill.clear();
    b.minusFill.clear();
    auto addSegment = [&](std::vector<XSegment> &list, int column, int from, int to) {
        const short p = static_cast<short>((horiz ? bx1 : by1) + column);
        if (horiz)
            list.push_back({p, static_cast<short>(from), p, static_cast<short>(to)});
        else
            list.push_back({static_cast<short>(from), p, static_cast<short>(to), p});
    };
    if (spans) {
        for (int c = 0; c < columns; ++c) {
            if (trace != 2) {
                // In orientations 0 and 3 larger values have smaller pixels, so posHi is the trace
                // edge nearest zero: a span of 40 to 60 with zero at 100 is filled from 60 to 100.
                // A column already touching zero needs no fill.
                if (b.posHi[0][c] != -1 && b.posHi[0][c] != zero) addSegment(b.plusFill, c, b.posHi[0][c], zero);
                if (b.negHi[0][c] != -1 && b.negLo[0][c] != zero) addSegment(b.minusFill, c, b.negLo[0][c], zero);
                continue;
            }
            // Stops where trace 1 has no columns, which also covers a trace 1 drawn without
            // keeping spans.
            if (static_cast<int>(b.posHi[0].size()) <= c) break;
            const bool p1 = b.posHi[0][c] != -1, n1 = b.negHi[0][c] != -1;
            const bool p2 = b.posHi[1][c] != -1, n2 = b.negHi[1][c] != -1;
            const int pLo1 = b.posLo[0][c], pHi1 = b.posHi[0][c], nLo1 = b.negLo[0][c], nHi1 = b.negHi[0][c];
            const int pLo2 = b.posLo[1][c], pHi2 = b.posHi[1][c], nLo2 = b.negLo[1][c], nHi2 = b.negHi[1][c];
            // In orientations 0 and 3, the plus list takes gaps where trace 1 lies farther from
            // zero than trace 2, or is positive where trace 2 is only negative; the minus list
            // takes the reverse. Only pixels strictly between the traces are filled: pHi1 = 20 and
            // pLo2 = 50 give 21 to 49.
            if (p1 && p2 && pHi1 < pLo2 - 1) addSegment(b.plusFill, c, pHi1 + 1, pLo2 - 1);
            if (n1 && n2 && nHi2 + 1 < nLo1) addSegment(b.plusFill, c, nLo1 - 1, nHi2 + 1);
            if (p1 && !p2 && n2 && pHi1 < nLo2 - 1) addSegment(b.plusFill, c, pHi1 + 1, nLo2 - 1);
            if (p1 && p2 && pHi2 < pLo1 - 1) addSegment(b.minusFill, c, pHi2 + 1, pLo1 - 1);
            if (n1 && !n2 && p2 && pHi2 < nLo1 - 1) addSegment(b.minusFill, c, pHi2 + 1, nLo1 - 1);
            if (n1 && n2 && nHi1 + 1 < nLo2) addSegment(b.minusFill, c, nLo2 - 1, nHi1 + 1);
        }
    }
    bool filled = false;
    if (plusFill >= 0 && !b.plusFill.empty()) {
        drawLinesG(b.plusFill.data(), static_cast<int>(b.plusFill.size()), plusFill);
        filled = true;
    }
    if (minusFill >= 0 && !b.minusFill.empty()) {
        drawLinesG(b.minusFill.data(), static_cast<int>(b.minusFill.size()), minusFill);
        filled = true;
    }
    // The fills may have covered the zero line, so it is drawn again before the trace.
    if (filled && zeroGate >= 0 && axisLine) zeroLine();
    if (traceColour >= 0 && !b.points.empty())
        drawPntsG(b.points.data(), static_cast<int>(b.points.size()), traceColour);
    return segments;
}

// Writes the trace as one line path in whole page units, without fills, and returns the same
// segment count as the screen version.
int plotROI1D(DrawState *, PageSetup *page, const float *values, int n, float x1, float x2, float lower, float upper,
              float y1, float y2, int orientation, int zeroGate, int traceColour, AxisLineFn axisLine) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (n < 1 || !values) return 0;
    const TraceGeometry g = geometryOf(x1, x2, y1, y2, lower, upper, n, orientation);
    psComment("Begin 1D plot.");
    psInsert("1 setlinecap\n");
    psInsert("1 setlinejoin\n");
    if (zeroGate >= 0 && axisLine) {
        const float zero = static_cast<float>(g.zeroCross());
        if (g.horizontal())
            axisLine(1, x1, zero, x2, zero);
        else
            axisLine(1, zero, y1, zero, y2);
    }
    psSetLinewidth(page->lineWidth1D);
    psSetFG(traceColour);

    // PostScript y grows upward, so trace points are flipped against the page height: with a
    // height of 792, y = 700 becomes 92.
    const int height = static_cast<int>(page->pageHeight * page->unitsPerInch + 0.5f);
    std::vector<int> px(n), py(n);
    for (int i = 0; i < n; ++i) {
        int x, y;
        g.pixel(i, values[i], &x, &y);
        px[i] = x;
        py[i] = height - y;
    }
    psNewPath();
    psIMoveTo(px[0], py[0]);
    int lastX = px[0], lastY = py[0], drawn = 0;
    // Along a run of points at one cross position only its ends are drawn.
    const std::vector<int> &cross = g.horizontal() ? py : px;
    for (int i = 1; i < n; ++i) {
        const bool lastPoint = i == n - 1;
        const bool runStart = cross[i - 1] != cross[i];
        const bool runEnd = !lastPoint && cross[i + 1] != cross[i];
        // For cross positions 5, 5, 5, 5, 9 the points at index 1 and 2 are skipped, index 3 ends
        // the run and index 4 is the last point, so two lines replace four.
        if (!lastPoint && !runStart && !runEnd) continue;
        if (px[i] == lastX && py[i] == lastY) continue;
        psILineTo(px[i], py[i], traceColour);
        lastX = px[i];
        lastY = py[i];
        // Starting a new path loses the current point, so it is set again to the last point drawn
        // before the next line.
        if (++drawn % 512 == 0) {
            psNewPath();
            psIMoveTo(lastX, lastY);
        }
    }
    psStroke();
    psComment("End 1D plot.");
    return n < 2 ? 1 : n - 1;
}

}  // namespace vl
