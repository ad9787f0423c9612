// The display's 1D traces on the canvas and on the page: their screen
// points, drawing and removing them as transient figures (XOR) with their
// cursors, zero lines and pivot, phasing them, the polyline and zoom box
// primitives, and the cuts that make a slice of a row or column of the
// plane on show.
#pragma once

#include <X11/Xlib.h>

#include <cstdio>

#include "display/lumdraw.h"
#include "display/slice.h"

namespace vl::lumsket {

// Screen points of a slice in the box x1..x2 by y1..y2 (y down); their count.
int draw1DS(const float *values, int n, int first, int last, int x1, int x2, float yOffset, float scale, float offset,
            int y1, int y2, SlicePoint *points, int vertical, int *zeroPixel);

// A slice as a PostScript path in the box x1..x2 by y1..y2 (y up); the
// number of points written.
int plot1DS(FILE *file, const float *values, int n, int first, int last, int x1, float yOffset, float scale,
            float offset, int x2, int y1, int y2, int vertical, int *zeroPosition);

// The screen points of one slice as the data box and its scale give them.
int sliceScreenPoints(DrawContext &c, SliceRecord &slice);

int updateSliceList(DrawContext &c, int axis);
int drawSliceList(DrawContext &c, int undraw);
int eraseSliceList(DrawContext &c);
int drawOverlays(DrawContext &c, int undraw);
int drawSliceCursor(DrawContext &c, const SliceRecord &slice);
int drawZeroLine(DrawContext &c, const SliceRecord &slice);
int drawPhasePivot(DrawContext &c, const SliceRecord &slice);
int plotSliceList(DrawContext &c, FILE *file, float plotXMin, float plotXMax, float plotYMin, float plotYMax);

// Phases every slice of the axis to p0 and p1 (degrees) from its untouched
// copy; 1 when the Hilbert transform cannot be prepared.
int psSliceList(DrawContext &c, int axis, float p0, float p1);

// A polyline, cut into requests that the server takes.
int drawLines(DrawContext &c, const SlicePoint *points, int count);
int drawZoomBox(DrawContext &c, int erase);

// Column x of the plane into work1 (real) and work2 (imaginary).
int getColumn(const ViewState &view, int x, std::vector<float> &work1, std::vector<float> &work2);

// A slice cut from the plane on show: row y (axis 1) or column x (axis 2),
// put into slot 0 (replace) or appended; drawn. 0, or 1 with a notice.
int cutSlice(DrawContext &c, int axis, int location, bool append);

// Removes every slice from the screen and the table.
int reset1D(DrawContext &c);

}  // namespace vl::lumsket
