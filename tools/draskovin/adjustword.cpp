/*
 * Turns a block of binary words into words of another size or type. adjustWord clears the output,
 * reverses the input bytes if asked, then takes one of two paths: a typed conversion, which loads
 * a word, divides it by the scale and stores the result, or a plain byte copy followed by an
 * integer division of 4-byte results. The table ties each flag to the word sizes its conversion
 * needs; adjustWord does not check them, so the caller must pass matching sizes.
 */
#include "adjustword.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/bswap.h"

namespace vl {

const AdjustConversion adjustConversions[8] = {
    {"-u2f", ADJ_U2F, 1, 4}, {"-c2f", ADJ_C2F, 1, 4}, {"-s2f", ADJ_S2F, 2, 4}, {"-t2f", ADJ_T2F, 2, 4},
    {"-i2f", ADJ_I2F, 4, 4}, {"-d2f", ADJ_D2F, 8, 4}, {"-f2i", ADJ_F2I, 4, 4}, {"-f2s", ADJ_F2S, 4, 2},
};

namespace {

template <typename T>
T load(const unsigned char *p) {
    // Words sit at byte offsets that need not suit T's alignment, so they are copied rather than
    // read through a cast pointer.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(unsigned char *p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// A quotient truncated toward zero and held to the range of the integer
// type; NaN gives 0.
template <typename T>
T toInteger(float q) {
    if (std::isnan(q)) return 0;
    const float lo = static_cast<float>(std::numeric_limits<T>::min());
    // INT32_MAX becomes 2147483648 as a float, so the test below must be >=; that quotient would
    // otherwise reach a cast whose result is undefined.
    const float hi = static_cast<float>(std::numeric_limits<T>::max());
    if (q <= lo) return std::numeric_limits<T>::min();
    if (q >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(q);
}

}  // namespace

int adjustWord(unsigned char *in, int inWordSize, unsigned char *out, int outWordSize, int64_t count, int intScale,
               int convCode, int firstBytes, int swapFlag) {
    std::memset(out, 0, static_cast<size_t>(count * outWordSize));
    if (swapFlag) byteSwapN_64(in, count * inWordSize, inWordSize);
    const float s = static_cast<float>(intScale);
    for (int64_t i = 0; i < count && convCode != ADJ_PLAIN; i++) {
        const unsigned char *w = in + i * inWordSize;
        unsigned char *o = out + i * outWordSize;
        switch (convCode) {
        case ADJ_U2F: store(o, static_cast<float>(load<uint8_t>(w)) / s); break;
        case ADJ_C2F: store(o, static_cast<float>(load<int8_t>(w)) / s); break;
        case ADJ_T2F: store(o, static_cast<float>(load<uint16_t>(w)) / s); break;
        case ADJ_S2F: store(o, static_cast<float>(load<int16_t>(w)) / s); break;
        case ADJ_I2F: store(o, static_cast<float>(load<int32_t>(w)) / s); break;
        case ADJ_D2F: store(o, static_cast<float>(load<double>(w) / intScale)); break;
        case ADJ_F2I: store(o, toInteger<int32_t>(load<float>(w) / s)); break;
        case ADJ_F2S: store(o, toInteger<int16_t>(load<float>(w) / s)); break;
        default: break;
        }
    }
    if (convCode != ADJ_PLAIN) return 0;

    if (inWordSize == outWordSize) {
        std::memcpy(out, in, static_cast<size_t>(count * inWordSize));
    } else {
        // Bytes not copied keep the zeros set at the start. Bytes 01 02 widened to four give 01 02
        // 00 00 with firstBytes and 00 00 01 02 without.
        const int m = inWordSize < outWordSize ? inWordSize : outWordSize;
        for (int64_t i = 0; i < count; i++) {
            const unsigned char *w = in + i * inWordSize;
            unsigned char *o = out + i * outWordSize;
            if (firstBytes)
                std::memcpy(o, w, m);
            else
                std::memcpy(o + outWordSize - m, w + inWordSize - m, m);
        }
    }
    // Same-size copies are scaled here too. intScale must not be 0.
    if (outWordSize == 4 && intScale != 1)
        for (int64_t i = 0; i < count; i++) {
            // In 64 bits, so that the most negative word divided by -1 stays in range.
            const int64_t q = int64_t{load<int32_t>(out + 4 * i)} / intScale;
            store(out + 4 * i, static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX)));
        }
    return 0;
}

}  // namespace vl
