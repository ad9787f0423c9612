// Tick axes in spectral units around the data box and on the page: for a
// 2D view a horizontal axis below the box and a vertical one to its right,
// for a 1D view the horizontal one, and for the active slice an axis of its
// own next to its zero line. The tick layout is the common drawAxis; this
// module picks header, dimension, unit, label, range and band.
#pragma once

#include <cstdio>
#include <string>

#include "display/lumdraw.h"

namespace vl::lumsket {

// The axis of header dimension dim over the points first..last in the unit:
// the values at both ends and its label. A time-domain dimension counts in
// points ("Pts").
struct AxisRange {
    float start = 0, end = 0;
    std::string label;
};
AxisRange axisRange(const float *hdr, int dim, int first, int last, const std::string &unit);

int draw2DAxis(DrawContext &c, int axis, int grid, int undraw);
int draw1DAxis(DrawContext &c, int slice, int undraw);
int clear2DAxis(DrawContext &c);

// The axes (and grid) of the view into an open plot file; the boxes in
// inches.
struct PageBoxes {
    float pageXMin = 0, pageXMax = 0, pageYMin = 0, pageYMax = 0;
    float plotXMin = 0, plotXMax = 0, plotYMin = 0, plotYMax = 0;
    float fontSize1 = 14, fontSize2 = 18;
};
int plot2DAxis(DrawContext &c, FILE *file, const PageBoxes &boxes);

}  // namespace vl::lumsket
