// In-memory transpose of one plane of vectors.
#pragma once

namespace vl {

// Turns ySize rows of quadCount components of xSize values into xSize rows
// of quadCount components of ySize values, in place. With four components
// the middle two change places, so that the second axis's quadrature pairs
// stay together. 0, or 1 (plane unchanged) when no scratch plane is had.
int tp2DMMM(float *plane, int xSize, int ySize, int quadCount);

}  // namespace vl
