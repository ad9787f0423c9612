/*
 * Turns matrix rows and point lists into calls of a drawing function passed in by the caller, and
 * estimates the noise of a matrix. stackPlot remembers the highest and lowest y drawn in each
 * pixel column, so the order of the rows decides which trace hides which. scatPlotN64 marks a byte
 * map first and paints it afterwards, while dotPlot and scatPlot64 send each point straight out.
 * What the drawing functions return is ignored. findNoise keeps its work arrays between calls, so
 * two threads must not run it at once.
 */
#include "graphics/stackplot.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "numeric/vstats.h"

namespace vl {

namespace {

// Starting values of the column bounds, beyond any clipped y, so that the first trace to reach a
// column is visible there.
constexpr float kHigh = -1e17f;
constexpr float kLow = 1e17f;

int rnd(float v) { return static_cast<int>(std::lround(v)); }

// Where a trace lies in one column: below is a larger y than any recorded there, above a smaller
// one, hidden anything between the bounds or equal to them.
enum class Visibility { hidden, below, above };

// The noise work arrays, kept between calls so that a run of drawings does
// not reallocate them; process-wide like the drawing state they serve.
float *noiseWork1 = nullptr;
float *noiseWork2 = nullptr;
// Length that both arrays are known to have; findNoise raises it only after both have grown.
int noiseWorkSize = 0;

}  // namespace

// Draws the traces from row 0 on, each shifted evenly towards xShiftEnd and yShiftEnd. With 5
// rows, yBase 400 and yShiftEnd 200, the base lines lie at 400, 350, 300, 250 and 200.
int stackPlot(float **rows, int rowStep, int pointCount, int rowCount, float x1, float yBase, float valueMin,
              float valueMax, float heightScale, float xShiftEnd, float yShiftEnd, float x2, float,
              float firstTraceXEnd, float, float yClip1, float yClip2, PlotVecFn line, int colour) {
    if (pointCount < 2 || rowCount < 1) return 0;
    // Pixels per data unit: clips 100 and 300, heightScale 0.5 and values 0 to 10 give 200 * 0.5 /
    // 10 = 10, so a value of 3 lies 30 pixels from its base line. Equal limits would divide by
    // zero and take 1 instead.
    const float D = valueMax == valueMin ? 1.0f : (yClip2 - yClip1) * heightScale / (valueMax - valueMin);
    const int columns = std::max(rnd(x2) - rnd(x1), 0) + 2;
    TalliedBuffer<float> high, low, ys;
    if (!high.allocate("stack", columns)) return fprintf(stderr, "StackPlot Error allocating upper bounds.\n"), 1;
    if (!low.allocate("stack", columns)) return fprintf(stderr, "StackPlot Error allocating lower bounds.\n"), 1;
    if (!ys.allocate("stack", columns)) return fprintf(stderr, "StackPlot Error allocating Y List.\n"), 1;
    std::fill(high.get(), high.get() + columns, kHigh);
    std::fill(low.get(), low.get() + columns, kLow);
    const float yLo = std::min(yClip1, yClip2), yHi = std::max(yClip1, yClip2);
    const float fraction = rowCount > 1 ? 1.0f / (rowCount - 1) : 0.0f;
    const int step = std::max(rowStep, 1);

    for (int k = 0; k < rowCount; k += step) {
        const float xStart = x1 + (xShiftEnd - x1) * k * fraction;
        const float base = yBase - k * (yBase - yShiftEnd) * fraction;
        auto pointX = [&](int i) { return xStart + i * (firstTraceXEnd - x1) / (pointCount - 1); };
        // The value is clamped before scaling and the pixel after it; clamp needs its bounds in
        // ascending order, hence the min and max around limits that may come reversed.
        auto pointY = [&](int i) {
            const float v = std::clamp(rows[k][i], std::min(valueMin, valueMax), std::max(valueMin, valueMax));
            return std::clamp(base - v * D, yLo, yHi);
        };
        for (int i = 0; i + 1 < pointCount; i++) {
            const float xa = pointX(i), ya = pointY(i), xb = pointX(i + 1), yb = pointY(i + 1);
            const int ca = std::clamp(rnd(xa - x1), 0, columns - 1), cb = std::clamp(rnd(xb - x1), 0, columns - 1);
            auto yAt = [&](int c) { return cb == ca ? ya : ya + (yb - ya) * (c - ca) / static_cast<float>(cb - ca); };
            bool anyVisible = false;
            int cut = -1;
            Visibility lastVisible = Visibility::hidden;
            // Tests every column of the segment against the bounds before any of them changes, so
            // that the segment cannot hide itself. cut ends up at the last column where visibility
            // switched between above and below.
            for (int c = ca; c <= cb; c++) {
                const float y = yAt(c);
                ys[c] = y;
                const Visibility v =
                    y > high[c] ? Visibility::below : (y < low[c] ? Visibility::above : Visibility::hidden);
                if (v == Visibility::hidden) continue;
                if (lastVisible != Visibility::hidden && v != lastVisible) cut = c;
                lastVisible = v;
                anyVisible = true;
            }
            if (!anyVisible) continue;
            int from = ca, to = cb;
            // After a switch just one side is drawn, with one column of overlap: from cut - 1
            // onwards if the segment ends below, or up to cut + 1 if it ends above. Without a
            // switch the whole segment is drawn.
            if (cut >= 0) {
                if (lastVisible == Visibility::below)
                    from = std::max(cut - 1, ca);
                else
                    to = std::min(cut + 1, cb);
            }
            // Only the columns really drawn widen the bounds, since later traces must be hidden by
            // visible lines alone.
            for (int c = from; c <= to; c++) {
                high[c] = std::max(high[c], ys[c]);
                low[c] = std::min(low[c], ys[c]);
            }
            // The segment keeps its own end points where it is not cut.
            line(colour, from == ca ? xa : x1 + from, from == ca ? ya : yAt(from), to == cb ? xb : x1 + to,
                 to == cb ? yb : yAt(to));
        }
    }
    return 0;
}

// Plots a value with probability 1 - threshold / |v|, so density shows magnitude: a value of four
// times the threshold gets a dot at about 75% of its pixels. Both matrix sizes must be at least 1
// for the index clamps.
int dotPlot(float **rows, int xSize, int ySize, int px1, int px2, int xStep, float threshold, int py1, int py2,
            int yStep, int plusColor, int minusColor, PointFn point) {
    // The fixed seed makes a redraw of the same data give the same dots; it also restarts the
    // random() sequence for the rest of the process.
    srandom(54321);
    xStep = std::max(xStep, 1);
    yStep = std::max(yStep, 1);
    for (int y = py2 - 1; y > py1; y -= yStep) {
        // Row 0 lies at the bottom, next to py2. With 100 rows and y limits 0 and 199, y = 198
        // reads row 0 and y = 1 reads row 99.
        const int row = static_cast<int>(static_cast<float>(ySize) * (py2 - y) / (py2 - py1 + 1));
        for (int x = px1 + 1; x < px2; x += xStep) {
            const int column = static_cast<int>(static_cast<float>(x - px1) * xSize / (px2 - px1 + 1));
            const float v = rows[std::clamp(row, 0, ySize - 1)][std::clamp(column, 0, xSize - 1)];
            if (std::fabs(v) <= threshold) continue;
            if ((random() / 2147483648.0) * std::fabs(v) / threshold > 1)
                point(v < 0 ? minusColor : plusColor, static_cast<float>(x), static_cast<float>(y));
        }
    }
    return 0;
}

int scatPlot64(const float *x, const float *y, const float *colourValues, int64_t count, int px1, int px2, int py1,
               int py2, ScatterMapFn map, PointFn point) {
    if (count < 2) return 0;
    const auto [xMin, xMax] = std::minmax_element(x, x + count);
    const auto [yMin, yMax] = std::minmax_element(y, y + count);
    // An axis whose values are all equal gets scale 0, which puts its points on px1 or py2 instead
    // of dividing by zero.
    const float xScale = *xMax == *xMin ? 0 : (px2 - px1) / (*xMax - *xMin);
    const float yScale = *yMax == *yMin ? 0 : (py2 - py1) / (*yMax - *yMin);
    for (int64_t i = 0; i < count; i++) {
        const int colour = map(colourValues[i]);
        point(colour, static_cast<float>(static_cast<int>((x[i] - *xMin) * xScale + px1)),
              static_cast<float>(static_cast<int>(py2 - (y[i] - *yMin) * yScale)));
    }
    return 0;
}

int scatPlotN64(float **vectors, const int64_t *counts, int, int px1, int px2, int py1, int, float xMin, float xMax,
                float yMin, float yMax, int py2, int pairCount, const int *colours, int colourCount, int brushSize,
                PointFn point) {
    if (pairCount < 1) return 0;
    if (pairCount > 4) {
        fprintf(stderr, "ScatterPlotN Error: Bad Spectrum Pair Count %d (4 Max).\n", pairCount);
        return 1;
    }
    const int width = px2 - px1 + 1, height = py2 - py1 + 1;
    if (width < 2 || height < 2) {
        fprintf(stderr, "ScatterPlotN Error: Bad Graphic Size.\n");
        return 1;
    }
    TalliedBuffer<unsigned char> map;
    if (!map.allocate("scat", static_cast<int64_t>(width) * height)) {
        fprintf(stderr, "ScatterPlotN Error Allocating Pixmap.\n");
        return 1;
    }
    const float xScale = xMax == xMin ? 0 : (px2 - px1) / (xMax - xMin);
    const float yScale = yMax == yMin ? 0 : (py2 - py1) / (yMax - yMin);
    const int brush = std::max(brushSize, 1), half = brush / 2;
    for (int pair = 0; pair < pairCount; pair++) {
        const float *xs = vectors[2 * pair], *ys = vectors[2 * pair + 1];
        // The x and y vectors of a pair may differ in length; the surplus of the longer one is
        // ignored.
        const int64_t n = std::min(counts[2 * pair], counts[2 * pair + 1]);
        for (int64_t i = 0; i < n; i++) {
            // Values outside the limits are moved to the edge of the plot, not dropped, which also
            // keeps c and r inside the map.
            const float xv = std::clamp(xs[i], std::min(xMin, xMax), std::max(xMin, xMax));
            const float yv = std::clamp(ys[i], std::min(yMin, yMax), std::max(yMin, yMax));
            const int c = static_cast<int>((xv - xMin) * xScale), r = static_cast<int>((yv - yMin) * yScale);
            // The brush square is cut off at the map edges. Size 3 covers r - 1 to r + 1; an even
            // size leans to the lower side, so 4 covers r - 2 to r + 1.
            for (int rr = std::max(r - half, 0); rr <= std::min(r - half + brush - 1, height - 1); rr++)
                for (int cc = std::max(c - half, 0); cc <= std::min(c - half + brush - 1, width - 1); cc++)
                    map[static_cast<int64_t>(rr) * width + cc] |= static_cast<unsigned char>(pair + 1);
        }
    }
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) {
            const int v = map[static_cast<int64_t>(r) * width + c];
            if (v == 0 || colourCount < 1) continue;
            // The mark picks colour v - 1, limited by the table length: with 8 colours a mark of 3
            // takes entry 2, and with a single colour every mark takes entry 0.
            const int entry = std::max(std::min(v, colourCount - 1) - 1, 0);
            point(colours[entry], static_cast<float>(px1 + c), static_cast<float>(py2 - r));
        }
    return 0;
}

// Takes the median of the noise of single rows, so that a few rows full of signal hardly move it.
// rowStep is the distance between sampled rows and ySize counts the sampled ones.
int findNoise(const float *matrix, int xSize, int ySize, int rowStep, float *noise, int verbose) {
    *noise = 0;
    const int needed = std::max(xSize, ySize);
    if (needed > noiseWorkSize) {
        // Each pointer is stored as soon as its array has grown, so a failure on the second leaves
        // the first one valid and the recorded size still true for both.
        float *w1 = fltReMalloc64("draw", noiseWork1, needed, noiseWorkSize);
        if (!w1) return fprintf(stderr, "Error reallocating work memory 1.\n"), 1;
        noiseWork1 = w1;
        float *w2 = fltReMalloc64("draw", noiseWork2, needed, noiseWorkSize);
        if (!w2) return fprintf(stderr, "Error reallocating work memory 2.\n"), 1;
        noiseWork2 = w2;
        noiseWorkSize = needed;
    }
    // From 128 rows on, rows 16 to 99 are sampled; a smaller matrix uses all but its last row, so
    // a single row gives a noise of 0.
    const int first = ySize >= 128 ? 16 : 0;
    const int last = ySize >= 128 ? 99 : ySize - 2;
    int kept = 0;
    for (int r = first; r <= last; r++) {
        float rowNoise = 0;
        getNoise64(matrix + static_cast<int64_t>(r) * xSize * rowStep, noiseWork2, xSize, 4, 1, &rowNoise, 0.33f);
        // Rows without noise, such as blank ones, would pull the median towards 0 and are left
        // out.
        if (std::fabs(rowNoise) > 1e-16f) noiseWork1[kept++] = rowNoise;
    }
    if (kept > 0) getMedian64(noiseWork1, kept, noise);
    if (verbose) fprintf(stderr, "Noise Estimate: %g\n", static_cast<double>(*noise));
    return 0;
}

}  // namespace vl
