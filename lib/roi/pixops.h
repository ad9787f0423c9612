// Pixel and vector operations of the ROI drawing and alignment.
#pragma once

#include <cstdint>

namespace vl {

// Shifts n points in place by a fraction of a point through linear
// interpolation between neighbours; the end that the shift uncovers
// continues the line of its two nearest points. `work` holds n floats.
// Shifts lie between -1 and 1.
int rsVec(float *vec, float *work, int n, float shift);

// One pixel as the X server takes it.
struct LinePixel {
    int16_t x, y;
};

// Rasterises the line from (xStart, yStart) to (xEnd, yEnd), both held in
// the box, with the brush offsets (the pixel alone for fewer than 2), and
// appends each pixel inside the box that the byte mask of the box (row by
// row from yMin) does not yet mark; marks it. Gives the count appended.
int genLinePixels(int xMin, int yMin, int xMax, int yMax, int xStart, int yStart, int xEnd, int yEnd, const int *brushX,
                  const int *brushY, int brushCount, unsigned char *mask, LinePixel *points);

}  // namespace vl
