#include "core/bswap.h"

#include <algorithm>

namespace vl {

namespace {

// Reverses every complete word of a fixed size; the compiler turns the
// fixed-size reversal into a byte-swap instruction where there is one.
template <int Size>
int reverseWords(void *buffer, int64_t byteCount) {
    if (!buffer || byteCount <= 0) return 0;
    auto *bytes = static_cast<unsigned char *>(buffer);
    const int64_t words = byteCount / Size;
    for (int64_t w = 0; w < words; w++) std::reverse(bytes + w * Size, bytes + (w + 1) * Size);
    return 0;
}

}  // namespace

int byteSwap2_64(void *buffer, int64_t byteCount) { return reverseWords<2>(buffer, byteCount); }

// Reversing three bytes exchanges the first and the third.
int byteSwap3_64(void *buffer, int64_t byteCount) { return reverseWords<3>(buffer, byteCount); }

int byteSwap4_64(void *buffer, int64_t byteCount) { return reverseWords<4>(buffer, byteCount); }

int byteSwap8_64(void *buffer, int64_t byteCount) { return reverseWords<8>(buffer, byteCount); }

int byteSwapN_64(void *buffer, int64_t byteCount, int wordSize) {
    switch (wordSize) {
    case 2: return byteSwap2_64(buffer, byteCount);
    case 3: return byteSwap3_64(buffer, byteCount);
    case 4: return byteSwap4_64(buffer, byteCount);
    case 8: return byteSwap8_64(buffer, byteCount);
    default: break;
    }
    if (!buffer || byteCount <= 0 || wordSize <= 1) return 0;
    auto *bytes = static_cast<unsigned char *>(buffer);
    const int64_t words = byteCount / wordSize;
    for (int64_t w = 0; w < words; w++) std::reverse(bytes + w * wordSize, bytes + (w + 1) * wordSize);
    return 0;
}

}  // namespace vl
