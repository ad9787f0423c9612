// The data of a Delta file made into Vorlund vectors: submatrices reordered
// into dense channels, channels interleaved into real and imaginary parts,
// and the digital-filter delay removed vector by vector.
#pragma once

#include <cstdint>

#include "tools/quastrel/deltaparm.h"

namespace vl {

// The stored layout of one conversion, taken from the file header.
struct DeltaLayout {
    int smxEdge[DELTA_MAX_DIM] = {1, 1, 1, 1, 1, 1, 1, 1};
    int smxX1[DELTA_MAX_DIM] = {};  // stored region, 1-based
    int smxXN[DELTA_MAX_DIM] = {};
    int channelCount = 1;  // 2 to the number of complex axes
    int64_t totalInSize = 1;
    int64_t totalOutSize = 1;
};

// Copies each channel's stored region from `data` (channels of totalInSize
// floats) into dense channels of totalOutSize floats in `work`, then back to
// the start of `data`. 0, or the submatrix copy's code when the geometry is
// refused (nothing is then changed).
int deltaConvertSMX(const DeltaRun &run, const DeltaLayout &layout, float *data, float *work, bool verbose);

// Interleaves the dense channels so that every vector holds X real then X
// imaginary points and consecutive vectors, planes and cubes alternate the
// real and imaginary parts of Y, Z and A; imaginary parts change sign where
// the file's Reversed flag says so. 0.
int deltaInterleaveRI(const DeltaRun &run, const DeltaLayout &layout, float *data, float *work);

// Writes `height` rows of `width` points of re and then `width` points of im
// (negated when `negate`) into dst. 0.
int deltaInterleavePair(float *dst, const float *re, const float *im, int64_t width, int64_t height, int negate);

// Corrects every vector of one plane (`vectors` vectors of xSize real then
// xSize imaginary points) and packs each to keep real and keep imaginary
// points. 0.
int deltaConvertDF(float *plane, int64_t vectors, int xSize, int keep);

}  // namespace vl
