// The processing region of an X vector, as the arithmetic and
// normalisation functions read it: a first and a last point with optional
// units (or the keyword DF), 1 and the vector size when absent, clamped to
// the vector, put in order and made 0-based.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "format/specunit.h"
#include "pipeline/module.h"

namespace vl {

struct XRegion {
    int first = 0;  // 0-based, inclusive
    int last = 0;
    int count() const { return last - first + 1; }
};

// The first flag's position starts the region; of the last flags the one
// that comes later in the list wins.
inline XRegion readXRegion(const DataInfo *d, const char *firstFlag, std::initializer_list<const char *> lastFlags) {
    const int n = std::max(d->xSize, 1);
    int first = 1, last = n;
    specArgD(d->argCount, d->argList, firstFlag, &first, d->fdata, 1);
    for (const char *flag : lastFlags) specArgD(d->argCount, d->argList, flag, &last, d->fdata, 1);
    first = std::clamp(first, 1, n);
    last = std::clamp(last, 1, n);
    if (first > last) std::swap(first, last);
    return {first - 1, last - 1};
}

}  // namespace vl
