// Graphics coordinates: numbers with a unit (pixels, lengths, percent of a
// cell, character sizes, or a spectral position on a reference ROI's axis)
// turned into pixels of the screen or units of the page.
#pragma once

#include "graphics/roivars.h"

namespace vl {

// Pixel codes of the graphics side of an aspect text such as 0.5ppm/cm.
enum PixUnitCode : int {
    PIX_UNITS = 0,
    INCH_UNITS = 1,
    MM_UNITS = 2,
    CM_UNITS = 3,
    PCT_UNITS = 4,
    C1_UNITS = 5,
    C2_UNITS = 6
};

float getGraphX(const char *text, const DrawState *draw, const PageSetup *page);
float getGraphY(const char *text, const DrawState *draw, const PageSetup *page);
float getGraphDX(const char *text, const DrawState *draw, const PageSetup *page);
float getGraphDY(const char *text, const DrawState *draw, const PageSetup *page);
int getPixUnits(const char *text);
int inchArgD(int argc, const char *const *argv, const char *flag, float *out, float pixelsPerInch);

}  // namespace vl
