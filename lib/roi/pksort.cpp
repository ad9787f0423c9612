// Sorting peak records by one key: 1 position, 2 position error, 3 width,
// 4 half base width (these four on the sort axis), 5 height, 6 height error,
// 7 volume, 8 spare, 9 noise probability, 10 lower and 11 upper bound (on
// the sort axis), 12 index, 13 cluster, 14 member count, 15 type; any other
// key leaves all records equal.
#include <algorithm>
#include <cmath>
#include <optional>

#include "roi/pkroi.h"

namespace vl {

namespace {

// The last sort's key, axis, direction and absolute switch: the comparison
// has the two records only, as a sort routine calls it.
struct SortValues {
    int key = 0;
    int axis = 0;
    int ascending = 1;
    int absolute = 0;
};
SortValues sortValues;

std::optional<float> keyValue(const PeakRecord *r, int key, int axis) {
    switch (key) {
    case 1: return r->position[axis];
    case 2: return r->posError[axis];
    case 3: return r->width[axis];
    case 4: return r->halfBase[axis];
    case 5: return r->height;
    case 6: return r->heightError;
    case 7: return r->volume;
    case 8: return r->spare;
    case 9: return r->pChi2;
    case 10: return static_cast<float>(r->lower[axis]);
    case 11: return static_cast<float>(r->upper[axis]);
    case 12: return static_cast<float>(r->index);
    case 13: return static_cast<float>(r->clusterId);
    case 14: return static_cast<float>(r->memberCount);
    case 15: return static_cast<float>(r->type);
    default: return std::nullopt;
    }
}

}  // namespace

int pkCompare(const PeakRecord *a, const PeakRecord *b) {
    const int axis = std::clamp(sortValues.axis, 0, PK_MAX_DIM - 1);
    auto va = keyValue(a, sortValues.key, axis), vb = keyValue(b, sortValues.key, axis);
    if (!va || !vb) return 0;
    float x = *va, y = *vb;
    if (sortValues.absolute) {
        x = std::fabs(x);
        y = std::fabs(y);
    }
    if (x < y) return sortValues.ascending ? -1 : 1;
    if (x > y) return sortValues.ascending ? 1 : -1;
    return 0;
}

int pkSort(PeakRecord *records, int count, int /*unused*/, int key, int axis, int ascending, int absolute) {
    sortValues = {key, axis, ascending, absolute};
    if (count > 1)
        std::stable_sort(records, records + count,
                         [](const PeakRecord &a, const PeakRecord &b) { return pkCompare(&a, &b) < 0; });
    return 0;
}

}  // namespace vl
