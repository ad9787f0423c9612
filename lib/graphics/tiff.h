// TIFF image writers: 8-bit RGB, 16-bit RGB and 8-bit palette, one strip.
#pragma once

#include <X11/Xlib.h>

namespace vl {

// Each plane holds width * height floats, row by row; its first row becomes the bottom line of the
// image.
int fRGB2tiff(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
              float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
              float bMax, int width, int height);
int fRGB2tiff16(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
                float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
                float bMax, int width, int height);
// Takes 3 * width * height interleaved samples, top line first.
int cRGB2tiff(const char *path, const unsigned char *rgb, int width, int height);
int sRGB2tiff(const char *path, const unsigned short *rgb, int width, int height);
// One byte per pixel. The table needs at least one cell, whose last one also fills the indices
// from count up.
int cPix2tiff(const char *path, const unsigned char *pixels, const XColor *table, int count, int width, int height);
int cPix2tiffX(const char *path, const unsigned long *pixels, int width, int height);

}  // namespace vl
