// Byte-order reversal of whole words in place. Each returns 0; an absent
// buffer or a count of 0 or less does nothing, and trailing bytes that do not
// fill a word are left alone.
#pragma once

#include <cstdint>

namespace vl {

int byteSwap2_64(void *buffer, int64_t byteCount);
// Exchanges the first and third byte of each 3-byte word.
int byteSwap3_64(void *buffer, int64_t byteCount);
int byteSwap4_64(void *buffer, int64_t byteCount);
int byteSwap8_64(void *buffer, int64_t byteCount);
// Any word size above 1; 1 or less does nothing.
int byteSwapN_64(void *buffer, int64_t byteCount, int wordSize);

}  // namespace vl
