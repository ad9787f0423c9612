// Conversion of raw four-byte words into Vorlund rows.
#pragma once

#include <cstdint>

namespace vl {

// Converts `rows` input rows of xPoints * wordsPerPoint integer words (each
// row followed by bytePad pad bytes) into rows of xPoints real floats, then
// xPoints imaginary floats for complex data. riCode 1: real and imaginary
// words alternate; 2: all real words, then all imaginary words. `negate`
// negates the imaginary words. Real values update the running bounds.
int binI2fid(const uint8_t *in, float *out, int xPoints, int rows, int wordsPerPoint, int bytePad, int riCode,
             int negate, float *minValue, float *maxValue);

// The same for float words, which are copied.
int binR2fid(const uint8_t *in, float *out, int xPoints, int rows, int wordsPerPoint, int bytePad, int riCode,
             int negate, float *minValue, float *maxValue);

// binI2fid when intFlag is set, else binR2fid.
int bin2fid(const uint8_t *in, float *out, int xPoints, int rows, int wordsPerPoint, int bytePad, int riCode,
            int negate, int intFlag, float *minValue, float *maxValue);

// Sets to 0 every value whose magnitude exceeds the threshold (0 tests
// nothing); gives the number of values changed.
int fixBadPts(float *data, int64_t count, float threshold);

// Interleaves the rows of two inputs in place in buffer1: row r of buffer1
// goes to row 2r and row r of buffer2 to row 2r + 1, for rows rows of each.
int bin2il(uint8_t *buffer1, const uint8_t *buffer2, int64_t rowBytes, int rows);

}  // namespace vl
