/*
 * Turns rows of raw four-byte words into float rows, zeroes out-of-range values and merges the
 * rows of two inputs. One template does both conversions, and bin2fid picks its integer or float
 * instance at run time. The minimum and maximum are only ever widened, so the caller sets them
 * before the first plane and passes the same pair each time. No buffer size is checked here.
 */
#include "bin2fid.h"

#include <cstring>

namespace vl {

namespace {

// One word read from an unaligned place, as an integer or as a float.
struct IntWord {
    static float get(const uint8_t *p, bool negate) {
        int32_t v;
        std::memcpy(&v, p, 4);
        // Negating in 64 bits keeps the most negative integer exact.
        int64_t w = negate ? -static_cast<int64_t>(v) : v;
        return static_cast<float>(w);
    }
};

struct FloatWord {
    static float get(const uint8_t *p, bool negate) {
        float v;
        std::memcpy(&v, p, 4);
        return negate ? -v : v;
    }
};

// With xPoints 4, two words per point and a pad of 2, input rows start 34 bytes apart and output
// rows 8 floats apart. Point 1 then has its imaginary word at byte 12 when riCode is 1 and at byte
// 20 for any other code.
template <typename Word>
int convertRows(const uint8_t *in, float *out, int xPoints, int rows, int wordsPerPoint, int bytePad, int riCode,
                int negate, float *minValue, float *maxValue) {
    const int64_t n = xPoints;
    const bool complex = wordsPerPoint == 2;
    const int64_t inStep = n * 4 * wordsPerPoint + bytePad;
    const int64_t outStep = complex ? 2 * n : n;
    for (int r = 0; r < rows; r++) {
        const uint8_t *row = in + r * inStep;
        float *re = out + r * outStep;
        float *im = re + n;
        for (int64_t j = 0; j < n; j++) {
            float v;
            if (!complex) {
                v = Word::get(row + 4 * j, false);
            } else if (riCode == 1) {
                v = Word::get(row + 8 * j, false);
                im[j] = Word::get(row + 8 * j + 4, negate != 0);
            } else {
                v = Word::get(row + 4 * j, false);
                im[j] = Word::get(row + 4 * (n + j), negate != 0);
            }
            re[j] = v;
            // A NaN fails both comparisons, so it is stored without touching the bounds.
            if (v > *maxValue) *maxValue = v;
            if (v < *minValue) *minValue = v;
        }
    }
    return 0;
}

}  // namespace

int binI2fid(const uint8_t *in, float *out, int xPoints, int rows, int wordsPerPoint, int bytePad, int riCode,
             int negate, float *minValue, float *maxValue) {
    return convertRows<IntWord>(in, out, xPoints, rows, wordsPerPoint, bytePad, riCode, negate, minValue, maxValue);
}

int binR2fid(const uint8_t *in, float *out, int xPoints, int rows, int wordsPerPoint, int bytePad, int riCode,
             int negate, float *minValue, float *maxValue) {
    return convertRows<FloatWord>(in, out, xPoints, rows, wordsPerPoint, bytePad, riCode, negate, minValue, maxValue);
}

int bin2fid(const uint8_t *in, float *out, int xPoints, int rows, int wordsPerPoint, int bytePad, int riCode,
            int negate, int intFlag, float *minValue, float *maxValue) {
    return intFlag ? binI2fid(in, out, xPoints, rows, wordsPerPoint, bytePad, riCode, negate, minValue, maxValue)
                   : binR2fid(in, out, xPoints, rows, wordsPerPoint, bytePad, riCode, negate, minValue, maxValue);
}

int fixBadPts(float *data, int64_t count, float threshold) {
    // The sign of the threshold is dropped and the limit itself is kept: with -5, the values 5 and
    // -5 stay and 5.5 becomes 0.
    float t = threshold < 0 ? -threshold : threshold;
    if (t == 0.0f) return 0;
    int changed = 0;
    for (int64_t i = 0; i < count; i++) {
        if (data[i] < -t || data[i] > t) {
            data[i] = 0.0f;
            changed++;
        }
    }
    return changed;
}

int bin2il(uint8_t *buffer1, const uint8_t *buffer2, int64_t rowBytes, int rows) {
    // From the last pair back, so that no row of buffer1 is overwritten
    // before it has moved.
    for (int64_t r = rows - 1; r >= 0; r--) {
        // buffer1 needs room for 2 * rows rows. For r = 0 source and target are the same bytes,
        // which memmove allows and memcpy does not.
        std::memmove(buffer1 + 2 * r * rowBytes, buffer1 + r * rowBytes, rowBytes);
        std::memcpy(buffer1 + (2 * r + 1) * rowBytes, buffer2 + r * rowBytes, rowBytes);
    }
    return 0;
}

}  // namespace vl
