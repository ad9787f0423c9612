// Median baseline: the baseline level at each point is the median of the
// local extrema inside a window around it (noise puts extrema on both sides
// of the true baseline, peaks only a few), smoothed and subtracted.
#pragma once

namespace vl {

// medWidth and smoWidth are half-widths in points; avgFlag subtracts each
// window's mean before its extrema are sought. The three work arrays hold at
// least n + 4 medWidth + 4 smoWidth floats each. 1 for a negative width.
int subtMed(float *vector, int n, int medWidth, int smoWidth, float *work1, float *work2, float *work3, int avgFlag);

}  // namespace vl
