// Walking boxes of a region's matrix (X fastest) for the peak picker.
#pragma once

#include <cstdint>

#include "roi/pkinfo.h"

namespace vl {

// Visits every index vector of the box lo..hi (inclusive per axis), the
// highest axis outermost and X innermost; stops when the visitor returns
// false, and then gives false.
template <typename Fn>
bool pkVisitBox(int n, const int *lo, const int *hi, Fn &&fn) {
    int i[PK_MAX_DIM] = {0, 0, 0, 0};
    for (int k = 0; k < n; ++k) {
        if (lo[k] > hi[k]) return true;
        i[k] = lo[k];
    }
    for (;;) {
        if (!fn(static_cast<const int *>(i))) return false;
        int k = 0;
        while (k < n && ++i[k] > hi[k]) {
            i[k] = lo[k];
            ++k;
        }
        if (k == n) return true;
    }
}

// The matrix offset of an index vector.
struct PkStrides {
    int n = 0;
    int64_t stride[PK_MAX_DIM] = {};
    explicit PkStrides(const PkRegion *region) : n(region->dimCount) {
        int64_t s = 1;
        for (int k = 0; k < n; ++k) {
            stride[k] = s;
            s *= region->size[k];
        }
    }
    int64_t at(const int *index) const {
        int64_t off = 0;
        for (int k = 0; k < n; ++k) off += index[k] * stride[k];
        return off;
    }
};

}  // namespace vl
