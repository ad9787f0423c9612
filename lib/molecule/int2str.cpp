/*
 * Turns an int into bounded decimal text by collecting its digits from the last to the first and
 * copying them out in reverse.
 */
#include "molecule/int2str.h"

#include <cstdint>
#include <cstring>

namespace vl {

int intToStr(int value, char *out, int size) {
    if (!out || size < 1) return 0;
    char digits[16];
    int n = 0;
    // Through 64 bits so that the smallest int has a magnitude.
    int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    const int length = n + (value < 0 ? 1 : 0);
    // One byte is kept for the terminator: -42 has length 3 and needs size 4.
    if (length > size - 1) {
        out[0] = '\0';
        return 0;
    }
    int k = 0;
    if (value < 0) out[k++] = '-';
    while (n > 0) out[k++] = digits[--n];
    out[k] = '\0';
    return k;
}

}  // namespace vl
