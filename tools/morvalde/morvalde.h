// morvalde: the row operations, apart from the file handling.
#pragma once

#include <cstdint>

namespace vl {

enum class MorvaldeOp { Add = 1, Sub, Mul, Mask, InvMask, Div, MaxAbs, MinAbs, Embed, Interleave, Macro };

// Prepares row `row` of a data unit of `rowCount` rows of xSize points
// (quad 1: real values; quad 2: real then imaginary values) in re and im,
// scaled and padded with zeros to outXSize points; im is filled only when
// outQuad is not 1. A row beyond the unit is all zeros.
void getAdjVec(const float *unit, int xSize, int64_t rowCount, int quad, float *re, float *im, float scale,
               int outXSize, int outQuad, int64_t row);

// One output row from the prepared rows a and b (each outXSize real values,
// then outXSize imaginary ones): `complex` selects the form that treats the
// imaginary halves too. embedX and embedRow: input 2's X size, and whether
// this row lies within input 2's rows.
void combineRow(MorvaldeOp op, bool complex, const float *a, const float *b, float *out, int outXSize, int embedX,
                bool embedRow);

}  // namespace vl
