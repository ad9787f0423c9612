// Height, position and width of a peak from the samples round its largest
// one, by a least-squares quadratic surface in one to three dimensions.
//
// The box holds nx (by ny by nz) samples, x fastest, from which the caller
// has subtracted the largest sample's value vmax; ix, iy, iz are that
// sample's indices. Positions come back as offset + the fitted vertex's
// offset from the largest sample. 0, or 1 when the design matrix cannot be
// allocated (the results then hold their presets).
#pragma once

namespace vl {

int polyPeakND(const float *values, int nx, int ny, int nz, int ndim, int ix, double vmax, int iy, int iz, int offX,
               int offY, int offZ, float *posX, float *posY, float *posZ, float *widthX, float *widthY, float *widthZ,
               float *height, int verbose);
int polyPeak1D(const float *values, int nx, int ix, int offX, float *posX, float *widthX, double vmax, float *height,
               int verbose);
int polyPeak2D(const float *values, int nx, int ny, int ix, int iy, int offX, double vmax, int offY, float *posX,
               float *posY, float *widthX, float *widthY, float *height, int verbose);
int polyPeak3D(const float *values, int nx, int ny, int nz, int ndim, int ix, double vmax, int iy, int iz, int offX,
               int offY, int offZ, float *posX, float *posY, float *posZ, float *widthX, float *widthY, float *widthZ,
               float *height, int verbose);

}  // namespace vl
