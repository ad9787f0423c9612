// Pixel and vector operations of the ROI drawing and alignment.
#pragma once

namespace vl {

// Shifts n points in place by a fraction of a point through linear
// interpolation between neighbours; the end that the shift uncovers
// continues the line of its two nearest points. `work` holds n floats.
// Shifts lie between -1 and 1.
int rsVec(float *vec, float *work, int n, float shift);

}  // namespace vl
