// The contour tracer: every grid cell split into four triangles around its
// centre, one segment per triangle that a level crosses.
#pragma once

namespace vl {

using ContourSegmentFn = int (*)(int level, float x1, float y1, float x2, float y2);
using AbortFn = int (*)();

int conrecInit(float *matrix, int x1, int x2, int y1, int y2, float ***rows, float xStart, float xEnd, float yStart,
               float yEnd, float **xCoords, float **yCoords, int xSize, int ySize);
int conrecFree(float ***rows, float **xCoords, float **yCoords, int columnCount, int rowCount);
int conrec(float **rows, const float *levels, const float *xCoords, const float *yCoords, int columnCount, int rowCount,
           int levelCount, ContourSegmentFn segment, AbortFn abortTest);

}  // namespace vl
