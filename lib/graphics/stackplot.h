// Stacked 1D traces with hidden lines removed, random-dot density pictures,
// scatter plots and the noise estimate of a 2D matrix.
#pragma once

#include <cstdint>

#include "graphics/roivars.h"

namespace vl {

using PointFn = int (*)(int colour, float x, float y);
using ScatterMapFn = int (*)(float value);

// Returns 1 if work memory is lacking; too few points or rows draw nothing and return 0.
int stackPlot(float **rows, int rowStep, int pointCount, int rowCount, float x1, float yBase, float valueMin,
              float valueMax, float heightScale, float xShiftEnd, float yShiftEnd, float x2, float unused1,
              float firstTraceXEnd, float unused2, float yClip1, float yClip2, PlotVecFn line, int colour);
// Reseeds the process-wide random() on each call.
int dotPlot(float **rows, int xSize, int ySize, int px1, int px2, int xStep, float threshold, int py1, int py2,
            int yStep, int plusColor, int minusColor, PointFn point);
// Scales to the range of the data itself; fewer than two points draw nothing.
int scatPlot64(const float *x, const float *y, const float *colourValues, int64_t count, int px1, int px2, int py1,
               int py2, ScatterMapFn map, PointFn point);
// vectors and counts hold x and y alternately, for at most 4 pairs; more return 1.
int scatPlotN64(float **vectors, const int64_t *counts, int unused1, int px1, int px2, int py1, int unused2, float xMin,
                float xMax, float yMin, float yMax, int py2, int pairCount, const int *colours, int colourCount,
                int brushSize, PointFn point);
// Sets noise to 0 when no row yields an estimate, and returns 1 if work memory cannot grow.
int findNoise(const float *matrix, int xSize, int ySize, int rowStep, float *noise, int verbose);

}  // namespace vl
