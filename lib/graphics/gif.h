// GIF87a and raw RGB writers, and the pixel coordinate list of a captured
// image.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace vl {

int cPix2gif(const char *path, const unsigned char *pixels, const XColor *table, int count, int width, int height);
// The four results bound the pixels that are not black, counted from 0 at the first column and
// row; all are -1 when every pixel is black.
int xImage2gif(const char *path, Display *display, XImage *image, int width, int height, int *firstX, int *firstY,
               int *lastX, int *lastY);
int xImage2coords(const char *path, Display *display, XImage *image, int width, int height, int tag);
// initBits is one more than the minimum code size stored in the image: 8-bit pixels need 9.
int compress(int initBits, FILE *out, const unsigned char *pixels, long count);
int cPix2rgb24(const char *path, const unsigned char *pixels, const XColor *table, int count, int width, int height);
int fRGB2rgb24(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
               float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
               float bMax, int width, int height);
// Each plane holds width times height values, row by row; the low and high limits come from the
// data.
int fRGB2gif(const char *path, const float *red, const float *green, const float *blue, int width, int height);
// The first plane row becomes the bottom row of the picture.
int fRGB2gif2(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
              float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
              float bMax, int width, int height);
// Takes three bytes per pixel, red first, and reduces them to 256 fixed colours.
int cRGB2gif(const char *path, const unsigned char *rgb, int width, int height);

}  // namespace vl
