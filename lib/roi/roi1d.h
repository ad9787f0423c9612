// 1D traces of ROI rows: rasterised on the screen with a round brush and
// shaded fills, or written as a path on the PostScript page.
#pragma once

#include "graphics/roivars.h"

namespace vl {

// The axis line operation of the destination (kind -1 or 1 for the zero
// line).
using AxisLineFn = int (*)(int kind, float x1, float y1, float x2, float y2);

// Orientations: 0 left, 1 right, 2 bottom, 3 top (upright).
int drawROI1DP(WindowState *win, DrawState *draw, const float *values, int trace, int compare, float lower, float upper,
               int n, float x1, float x2, float y1, float y2, int orientation, int zeroGate, int traceColour,
               int plusFill, int minusFill, int zeroFlag, AxisLineFn axisLine);
int plotROI1D(DrawState *draw, PageSetup *page, const float *values, int n, float x1, float x2, float lower,
              float upper, float y1, float y2, int orientation, int zeroGate, int traceColour, AxisLineFn axisLine);

}  // namespace vl
