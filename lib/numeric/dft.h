// Complex and real Fourier transform objects over the FFTPACK layer.
//
// The system's forward transform uses the positive exponent, is unscaled and
// leaves the zero frequency at index floor(n/2); the inverse takes that order
// back, uses the negative exponent and (with the scale flag) divides by n.
// Each object is prepared once for a point count and a direction and then
// transforms any number of vectors without allocating.
#pragma once

#include <cstdint>

namespace vl {

struct DFTInfo {
    float *work = nullptr;   // n interleaved points: every transform runs here
    float *work2 = nullptr;  // n interleaved points, kept for users of the record
    float *table = nullptr;  // complex FFTPACK table
    float *spare = nullptr;  // set by users only; released by dftFree
    int n = 0;
    int64_t tableSize = 0;  // floats: 4n + 16, more for a chirp-z size
    int spareSize = 0;      // floats
    int inverse = 0;
    int scale = 0;  // inverse only: multiply by 1/n
};

struct RFTInfo {
    float *buffer = nullptr;  // n floats, kept for users of the record
    float *table = nullptr;   // real FFTPACK table, 2n + 16 floats, more for a chirp-z size
    int n = 0;
    int inverse = 0;
    int scale = 0;
};

int dftNull(DFTInfo *info);
int dftInit(DFTInfo *info, int n, int inverse, int scale);
int dft(float *re, float *im, DFTInfo *info);  // split complex, in place
int dftC(float *c, DFTInfo *info);             // interleaved complex, in place
int dftFree(DFTInfo *info);

// Packing steps of dft and dftC: interleave or copy in (rotating before an
// inverse transform), rotate after a forward transform and split or copy out.
int ri2cFT(const float *re, const float *im, int n, float *c, int inverse);
int c2cFT(const float *src, int n, float *c, int inverse);
int c2riFT(float *re, float *im, int n, float *c, int inverse);
int c2cFT2(float *dst, int n, float *c, int inverse);

int rftNull(RFTInfo *info);
int rftInit(RFTInfo *info, int n, int inverse, int scale);
int rft(float *x, RFTInfo *info);
int rftFree(RFTInfo *info);

int dftPackNoLint();

}  // namespace vl
