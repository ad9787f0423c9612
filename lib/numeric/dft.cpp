/*
 * Runs complex and real Fourier transforms through tables and buffers prepared once per record.
 * Complex data is packed into the record's work buffer, transformed there and unpacked over the
 * caller's arrays, while real data is transformed directly in the caller's array. Rotation of the
 * frequency order comes before an inverse transform and after a forward one. As the work buffer
 * belongs to the record, one record serves one complex transform at a time.
 */
#include "numeric/dft.h"

#include <cstring>

#include "core/memory.h"
#include "numeric/fftpack.h"
#include "numeric/reorder.h"

namespace vl {
namespace {

constexpr const char *kTag = "ft";
constexpr const char *kRealTag = "rft";

// Widens n before multiplying: 300,000,000 points need 2,400,000,000 bytes, more than an int
// holds.
int64_t complexBytes(int n) { return 8 * int64_t(n); }

// The FFTPACK step: the system's forward transform is FFTPACK's backward one.
void transform(float *c, DFTInfo *info) {
    if (info->inverse) {
        if (info->scale) c_scale(c, info->n);
        cfftf(info->n, c, info->table);
    } else {
        cfftb(info->n, c, info->table);
    }
}

}  // namespace

// Overwrites the pointers without releasing them, so it suits a new record or one whose buffers
// are already released.
int dftNull(DFTInfo *info) {
    *info = DFTInfo{};
    return 0;
}

// Returns 1 at the first failed allocation and leaves the earlier buffers in the record for
// dftFree. The spare fields are not touched, so they must hold valid values beforehand.
int dftInit(DFTInfo *info, int n, int inverse, int scale) {
    info->n = n;
    info->inverse = inverse;
    info->scale = scale;
    info->tableSize = cfftTableSize(n);
    if (!(info->table = fltMalloc64(kTag, info->tableSize))) return 1;
    if (!(info->work = fltMalloc64(kTag, 2 * int64_t(n)))) return 1;
    if (!(info->work2 = fltMalloc64(kTag, 2 * int64_t(n)))) return 1;
    cffti(n, info->table);
    return 0;
}

int dft(float *re, float *im, DFTInfo *info) {
    ri2cFT(re, im, info->n, info->work, info->inverse);
    transform(info->work, info);
    c2riFT(re, im, info->n, info->work, info->inverse);
    return 0;
}

int dftC(float *c, DFTInfo *info) {
    c2cFT(c, info->n, info->work, info->inverse);
    transform(info->work, info);
    c2cFT2(c, info->n, info->work, info->inverse);
    return 0;
}

// Sizes are worked out again from n and the table and spare sizes, so these fields must not change
// after the buffers are obtained.
int dftFree(DFTInfo *info) {
    unAlloc64(kTag, info->table, 4 * int64_t(info->tableSize));
    unAlloc64(kTag, info->spare, 4 * int64_t(info->spareSize));
    unAlloc64(kTag, info->work, complexBytes(info->n));
    unAlloc64(kTag, info->work2, complexBytes(info->n));
    return dftNull(info);
}

int ri2cFT(const float *re, const float *im, int n, float *c, int inverse) {
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        c[2 * i] = re[i];
        c[2 * i + 1] = im[i];
    }
    if (inverse) c_reorder(c, n, inverse);
    return 0;
}

int c2cFT(const float *src, int n, float *c, int inverse) {
    // Leaves before the size is converted to size_t, where a negative count would become a huge
    // one.
    if (n <= 0) return 0;
    std::memcpy(c, src, size_t(complexBytes(n)));
    if (inverse) c_reorder(c, n, inverse);
    return 0;
}

int c2riFT(float *re, float *im, int n, float *c, int inverse) {
    if (n <= 0) return 0;
    // Moves the zero frequency from index 0 to the middle; with n = 5 it ends at index 2.
    if (!inverse) c_reorder(c, n, 0);
    for (int i = 0; i < n; ++i) {
        re[i] = c[2 * i];
        im[i] = c[2 * i + 1];
    }
    return 0;
}

int c2cFT2(float *dst, int n, float *c, int inverse) {
    if (n <= 0) return 0;
    if (!inverse) c_reorder(c, n, 0);
    std::memcpy(dst, c, size_t(complexBytes(n)));
    return 0;
}

int rftNull(RFTInfo *info) {
    info->buffer = nullptr;
    info->table = nullptr;
    info->inverse = 0;
    info->scale = 0;
    return 0;
}

int rftInit(RFTInfo *info, int n, int inverse, int scale) {
    info->n = n;
    info->inverse = inverse;
    info->scale = scale;
    if (!(info->table = fltMalloc64(kRealTag, rfftTableSize(n)))) return 1;
    if (!(info->buffer = fltMalloc64(kRealTag, n))) return 1;
    rffti(n, info->table);
    return 0;
}

int rft(float *x, RFTInfo *info) {
    const int n = info->n;
    if (info->inverse) {
        // Scaling the input gives the same factor as scaling the result, since the transform is
        // linear. The flag has no effect on a forward transform.
        if (info->scale) r_scale(x, n);
        reorder(x, n, info->inverse);
        rfftf(n, x, info->table);
    } else {
        rfftb(n, x, info->table);
        reorder(x, n, 0);
    }
    return 0;
}

int rftFree(RFTInfo *info) {
    unAlloc64(kRealTag, info->table, 4 * rfftTableSize(info->n));
    unAlloc64(kRealTag, info->buffer, 4 * int64_t(info->n));
    info->table = nullptr;
    info->buffer = nullptr;
    return 0;
}

int dftPackNoLint() { return 0; }

}  // namespace vl
