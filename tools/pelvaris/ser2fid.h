// Bruker serial-file words (3, 4 or 8 bytes, either byte order, integers or
// floats) into rows of floats, the bad-point clipping, and the per-row
// digital-filter correction and extraction.
#pragma once

#include <cstdint>

namespace vl {

// Converts `rows` rows of xPoints x wordsPerPoint words; quadFlag 0 splits
// each complex row into its real and then its imaginary part, any other
// value converts real words. Clips the block with badClip unless
// threshold is 0.
int ser2fid2D(const uint8_t *in, float *out, int xPoints, int rows, int wordsPerPoint, int quadFlag, float threshold,
              int wordSize, int swapFlag, int i2fFlag, int verbose);

// Interleaved complex pairs of `count` points into a real and an imaginary array.
int ser2quad8(const uint8_t *in, float *re, float *im, int count, int swapFlag, int i2fFlag);
int ser2quad4(const uint8_t *in, float *re, float *im, int count, int swapFlag, int i2fFlag);
int ser2quad3(const uint8_t *in, float *re, float *im, int count, int swapFlag);

// `count` real words.
int ser2real8(const uint8_t *in, float *out, int count, int swapFlag, int i2fFlag);
int ser2real4(const uint8_t *in, float *out, int count, int swapFlag, int i2fFlag);
int ser2real3(const uint8_t *in, float *out, int count, int swapFlag);

// Sets every value beyond +/- threshold to 0, counting the points over the
// whole run (with `verbose` one notice per point); returns the run's count.
int badClip(float *data, int64_t count, int verbose, float threshold);

// The points badClip has set to 0 so far in the run.
int badClipTotal();

// Corrects the digital filter of each complex row (real then imaginary part).
int dmx2fid2D(float *data, int xPoints, int rows);

// Packs the first `keep` floats of each of `count` runs, `stride` floats
// apart, to the front of `data`.
int xExt2D(float *data, int stride, int keep, int count);

}  // namespace vl
