// Conversion of one block of binary words to another word size or type.
#pragma once

#include <cstdint>

namespace vl {

// Special conversions: the input and output word sizes each one implies.
enum AdjustCode { ADJ_PLAIN = 0, ADJ_U2F, ADJ_C2F, ADJ_T2F, ADJ_S2F, ADJ_I2F, ADJ_D2F, ADJ_F2I, ADJ_F2S };

struct AdjustConversion {
    const char *flag;
    int code;
    int inWordSize;
    int outWordSize;
};

// In the order the flags are examined; the last one given wins.
extern const AdjustConversion adjustConversions[8];

// Converts `count` words of `in` (inWordSize bytes each, reversed first with
// swapFlag) into `out` (outWordSize bytes each): a special conversion
// divides by intScale, a plain one moves the first (or, without firstBytes,
// the last) bytes of each word and divides 4-byte results by intScale. The
// input block is reversed in place. 0.
int adjustWord(unsigned char *in, int inWordSize, unsigned char *out, int outWordSize, int64_t count, int intScale,
               int convCode, int firstBytes, int swapFlag);

}  // namespace vl
