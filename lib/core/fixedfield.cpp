/*
 * Formats a number and keeps the text only when its length equals the width: 12345.678 with 3
 * decimals needs 9 characters, so width 8 fails.
 */
#include "core/fixedfield.h"

#include <cmath>
#include <cstdio>

namespace vl {

bool fixedField(char *out, size_t size, double value, int width, int decimals) {
    if (size > 0) out[0] = '\0';
    if (!std::isfinite(value) || width < 1 || static_cast<size_t>(width) >= size) return false;
    const int length = std::snprintf(out, size, "%*.*f", width, decimals, value);
    if (length != width) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace vl
