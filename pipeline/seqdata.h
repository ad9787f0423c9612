// Sequentially sampled real time-domain data: the detector sampled the two
// channels alternately, so even and odd points are two interleaved vectors.
// The solvent filter and the time-domain baseline correct them as two
// half-length vectors.
#pragma once

#include "pipeline/module.h"

namespace vl {

inline constexpr int ALT_SEQUENTIAL = 1;
inline constexpr int ALT_SEQUENTIAL_NEG = 17;

inline bool isSequentialTimeData(const DataInfo *d) {
    const int aqSign = getParmI(d->fdata, NDAQSIGN, 1);
    return isRealAxis(d->fdata, 1) && (aqSign == ALT_SEQUENTIAL || aqSign == ALT_SEQUENTIAL_NEG) && d->xFTFlag == 0;
}

}  // namespace vl
