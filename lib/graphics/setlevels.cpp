#include "graphics/setlevels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace vl {

int setLevels(float *levels, int *plusCount, int *minusCount, float, float, float first, float last, float factor) {
    // The table holds kMaxLevels levels: larger counts are refused whole,
    // with no levels left to draw.
    if (int64_t{std::max(*plusCount, 0)} + std::max(*minusCount, 0) > kMaxLevels) {
        *plusCount = *minusCount = 0;
        return 1;
    }
    if (factor == 1.0f) {
        const int total = *plusCount + *minusCount;
        *plusCount = *minusCount = 0;
        if (total <= 0) return 0;
        // In double: the range between two levels of a float (-3e38 to 3e38)
        // may be more than a float holds, while each level between them is not.
        const double step = total > 1 ? (static_cast<double>(last) - first) / (total - 1) : 0;
        for (int k = 0; k < total; k++) {
            levels[k] = static_cast<float>(first + k * step);
            if (levels[k] >= 0)
                (*plusCount)++;
            else
                (*minusCount)++;
        }
        return 0;
    }
    if (*plusCount < 0) *plusCount = 0;
    if (*minusCount < 0) *minusCount = 0;
    const int p = *plusCount, n = *minusCount;
    const float f = std::fabs(first), g = std::fabs(factor);
    // A level beyond a float is held at the largest float.
    auto held = [](float level) { return std::clamp(level, -FLT_MAX, FLT_MAX); };
    for (int k = 0; k < p; k++) levels[k] = k == 0 ? f : held(g == 1 ? levels[k - 1] + f : levels[k - 1] * g);
    for (int k = 0; k < n; k++)
        levels[p + k] = k == 0 ? -f : held(g == 1 ? levels[p + k - 1] - f : levels[p + k - 1] * g);
    std::make_heap(levels, levels + p + n);
    std::sort_heap(levels, levels + p + n);
    return 0;
}

float getFirstLevel(int plusCount, int minusCount, float low, float high, float factor) {
    const float g = factor == 0 ? 1.0f : std::fabs(factor);
    if (g == 1) return low;
    if (std::fabs(low) == std::fabs(high)) return std::fabs(high) + 1;
    float level = std::max(std::fabs(low), std::fabs(high));
    const int count = std::max(std::max(plusCount, minusCount), 0);
    for (int i = 0; i < count; i++) level /= g;
    // A factor below 1 raises the level: it is held at the largest float.
    return std::min(level, FLT_MAX);
}

int genGrid(float *values, int n, float start, float end) {
    if (n <= 0) return 0;
    if (n == 1) return values[0] = start, 0;
    const float step = (end - start) / (n - 1);
    for (int i = 0; i < n; i++) values[i] = start + i * step;
    return 0;
}

}  // namespace vl
