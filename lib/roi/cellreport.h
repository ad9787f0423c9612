// Reports of pixels, cells and spectral positions for the scripts that draw
// ROIs into cells: which cells and ROIs lie under a pixel, a cell's bounds,
// and a pixel's position on a ROI's axes.
#pragma once

#include "roi/roi.h"

namespace vl {

int buildCoordMsg(int xPix, int yPix, char *out);
int buildCellMsg(int cellID, char *out);
int buildSpecMsg(int xPix, int yPix, int cellID, int roiID, int interpolate, char *out);

// Moves (x, y), 1-based points of a 2D ROI, to the intensity centroid of the
// points within the half sizes around it.
int interpolROI(float *x, float *y, int halfX, int halfY, const ROIRecord *roi);

}  // namespace vl
