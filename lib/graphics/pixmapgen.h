// Intensity images: a grid of values resampled onto a block of pixels.
#pragma once

#include "graphics/roivars.h"

namespace vl {

using PixAbortFn = int (*)();

int pixMapGen(float **rows, int xSize, int ySize, int transpose, void *pixels, int width, int height, int pixelSize,
              MapPixelFn map, PixAbortFn abortTest);
int pixMapGen8(float **rows, int xSize, int ySize, int transpose, unsigned char *pixels, int width, int height,
               MapPixelFn map, PixAbortFn abortTest);
int pixMapGen32(float **rows, int xSize, int ySize, int transpose, unsigned int *pixels, int width, int height,
                MapPixelFn map, PixAbortFn abortTest);

}  // namespace vl
