// Rearrangements and sign operations on the real and imaginary parts of one
// vector, in place: the data side of the shuffle and sign functions, which
// choose the code and adjust sizes and header themselves.
#pragma once

namespace vl {

enum ShufCode {
    SHUF_NONE = 0,
    SHUF_RI2C = 1,     // interleave r and i into 2n words of r
    SHUF_C2RI = 2,     // split the n words of r into n/2 real and n/2 imaginary values
    SHUF_EXLR = 3,     // exchange the halves (odd n: rotate; the inverse flag rotates back)
    SHUF_ROLR = 4,     // reverse the first (n+1)/2 points and the rest separately
    SHUF_SWAP = 5,     // exchange r and i
    SIGN_RI = 6,       // negate r, and i for complex data
    SIGN_R = 7,        // negate r
    SIGN_I = 8,        // negate i
    SIGN_LEFT = 9,     // negate the first n/2 points
    SIGN_RIGHT = 10,   // negate points n/2 .. n-1
    SIGN_ALT = 11,     // real: negate alternate interleaved pairs; complex: every odd point
    SIGN_ABS = 12,     // absolute values
    SHUF_BSWAP = 13,   // reverse the bytes of each word
    SIGN_SIGN = 14,    // -1, 0 or 1
    SHUF_R2I = 15,     // float values to 32-bit integer words
    SHUF_I2R = 16,     // 32-bit integer words to float values
    SHUF_RR2RI = 17,   // real data: the second half of r becomes the imaginary part
    SHUF_RI2RR = 18,   // append i to r (2n words), clear i
    SHUF_RCPI = 19,    // copy r into i
    SHUF_RIIR = 20,    // r = (r, i), i = (-i, r): 2n words each
    SHUF_RI2RI = 21,   // nothing (the header alone changes)
    SHUF_SORT = 22,    // sort ascending
    SHUF_ASORT = 23,   // sort by magnitude, signs kept
    SHUF_FIXNAN = 24,  // NaN, infinite and subnormal values to 0
};

// Applies the code to n points of r and i; quadState 1 is real data, any
// other value complex. Codes 1, 18 and 20 write 2n words into r (and 20 into
// i), so both arrays hold at least 2n floats. Returns 0; 1 after a message
// for an unknown code.
int shufData(float *r, float *i, int n, int quadState, int code, int invFlag);

}  // namespace vl
