// Targa (24- and 32-bit uncompressed, lower-left origin) image writers.
#pragma once

#include <X11/Xlib.h>

namespace vl {

int wrTargaHdr(int fd, int width, int height, int bitsPerPixel);
int fRGB2tga24(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
               float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
               float bMax, int width, int height);
int fRGB2tga32(const char *path, const float *red, float rLow, float rHigh, float rMin, float rMax, const float *green,
               float gLow, float gHigh, float gMin, float gMax, const float *blue, float bLow, float bHigh, float bMin,
               float bMax, const float *alpha, float aLow, float aHigh, float aMin, float aMax, int width, int height);
int cPix2tga24(const char *path, const unsigned char *pixels, const XColor *table, int count, int width, int height);
int cPix2tga32(const char *path, const unsigned char *pixels, const XColor *table, int count, int width, int height);
int cPix2tga24X(const char *path, const unsigned long *pixels, int width, int height);
int cPix2tga32X(const char *path, const unsigned long *pixels, int width, int height);

// The channel mapping of the plane writers: v held to low..high, mapped onto
// min..max, truncated toward zero.
long mapChannel(float v, float low, float high, float outMin, float outMax);

// Opens an image output: standard output for an empty path, else the file
// created (or emptied) through the I/O layer. 0 and the descriptor, or the
// I/O layer's status.
int openImageOutput(const char *path, int *fd);
void closeImageOutput(int fd);

}  // namespace vl
