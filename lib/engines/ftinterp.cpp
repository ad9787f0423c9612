/*
 * Resizes and shifts vectors through the time domain, and applies this axis by axis to matrices of
 * up to three dimensions. A record is set up for one pair of sizes and one shift, then serves many
 * vectors through its two scratch buffers. The matrix layer keeps one such record per axis and
 * passes the data between dst and a work array that only grows. Set-up must succeed before a
 * record can interpolate, and freeing returns it to the empty state.
 */
#include "engines/ftinterp.h"

#include <algorithm>
#include <cstdio>

#include "numeric/reorder.h"
#include "numeric/vutil.h"

namespace vl {

namespace {

constexpr const char *kTag = "interp";

void nullTransforms(FtInterpInfo *info) {
    hilbNull(&info->ht);
    dftNull(&info->ift);
    dftNull(&info->fft);
}

}  // namespace

int ftInterpNull(FtInterpInfo *info) {
    info->rBuff.release();
    info->iBuff.release();
    nullTransforms(info);
    info->shift = 0.0f;
    info->inSize = info->outSize = info->maxSize = 0;
    info->transforms = false;
    return 0;
}

int ftInterpInit(FtInterpInfo *info, int n, int m, double shift) {
    // Whatever an earlier set-up left is released first, so the record must be either
    // default-constructed, nulled or previously initialised when it comes in.
    ftInterpFree(info);
    if (n < 1 || m < 1) {
        fprintf(stderr, "FT-INTERP Error: bad sizes %d and %d.\n", n, m);
        return 1;
    }
    info->shift = static_cast<float>(shift);
    // The flag is set before the transforms are made, so that ftInterpFree also releases them
    // after a set-up that stopped halfway.
    info->transforms = n != m || info->shift != 0.0f;
    if (info->transforms) {
        if (hilbInit(&info->ht, n, 0, 0)) {
            fprintf(stderr, "FT-INTERP Error initializing HT.\n");
            return 1;
        }
        if (dftInit(&info->ift, n, 1, 1)) {
            fprintf(stderr, "FT-INTERP Error initializing IFT.\n");
            return 1;
        }
        if (dftInit(&info->fft, m, 0, 1)) {
            fprintf(stderr, "FT-INTERP Error initializing FFT.\n");
            return 1;
        }
    }
    // The same two buffers hold the n input points and later the m output points, hence the larger
    // of the two sizes.
    const int size = std::max(n, m);
    if (!info->rBuff.allocate(kTag, size) || !info->iBuff.allocate(kTag, size)) {
        fprintf(stderr, "FT-INTERP Error allocating memory.\n");
        return 1;
    }
    info->inSize = n;
    info->outSize = m;
    info->maxSize = size;
    return 0;
}

int ftInterp(FtInterpInfo *info, const float *src, int srcStep, int srcJump, float *dst, int dstStep, int dstJump,
             int count) {
    if (count < 1 || !info->rBuff) return 1;
    const int n = info->inSize, m = info->outSize;
    float *re = info->rBuff.get(), *im = info->iBuff.get();
    for (int k = 0; k < count; k++) {
        getVec64(src, re, n, srcStep);
        if (info->transforms) {
            // The end values are saved here because the transforms overwrite re in place.
            const float first = re[0], last = re[n - 1];
            hilbert(re, im, &info->ht);
            dft(re, im, &info->ift);
            // A linear phase of 360 degrees across the n points moves the data by one point, so a
            // shift of 0.5 needs 180 degrees.
            phaseRI64(re, im, 1, n, n, 0.0f, 360.0f * info->shift);
            if (m > n) {
                zfTail(re, n, m - n);
                zfTail(im, n, m - n);
            }
            // The transform was set up for m points. With m below n it takes just the first m time
            // points, which is the cut; with m above n the zeros added above fill the rest.
            dft(re, im, &info->fft);
            re[0] = first;
            re[m - 1] = last;
        }
        putVec64(dst, re, m, dstStep);
        src += srcJump;
        dst += dstJump;
    }
    return 0;
}

int ftInterpFree(FtInterpInfo *info) {
    // The transform records exist only when the flag is set. ftInterpNull clears it, so a second
    // call does not free them again.
    if (info->transforms) {
        dftFree(&info->ift);
        dftFree(&info->fft);
        hilbFree(&info->ht);
    }
    return ftInterpNull(info);
}

int matInterpNull(MatInterpInfo *info) {
    for (auto &a : info->axis) ftInterpNull(&a);
    std::fill(info->curSize, info->curSize + 3, 0);
    std::fill(info->curZF, info->curZF + 3, 0);
    info->work.release();
    return 0;
}

namespace {

// Rebuilds an axis record unless it has no shift and its sizes still fit.
int prepareAxis(MatInterpInfo *info, int axis, int n, int m, float shift) {
    static const char *const names = "XYZ";
    if (shift == 0.0f && n == info->curSize[axis] && m == info->curZF[axis]) return 0;
    ftInterpFree(&info->axis[axis]);
    // The sizes are cleared until set-up succeeds. After a failure, a later call with positive
    // sizes then cannot match them and take the empty record for a usable one.
    info->curSize[axis] = info->curZF[axis] = 0;
    if (ftInterpInit(&info->axis[axis], n, m, shift)) {
        fprintf(stderr, "MatInterp Error allocating %c-interp info.", names[axis]);
        return 1;
    }
    info->curSize[axis] = n;
    info->curZF[axis] = m;
    return 0;
}

int growWork(MatInterpInfo *info, int64_t size) {
    if (info->work && info->work.size() >= size) return 0;
    if (!info->work.allocate(kTag, size)) {
        fprintf(stderr, "MatInterp Error allocating work array.\n");
        return 1;
    }
    return 0;
}

}  // namespace

int matInterp(MatInterpInfo *info, const float *src, float *dst, int nx, int ny, int nz, int mx, float xShift,
              float yShift, float zShift, int my, int mz, int ndim) {
    if (ndim < 1) return 0;
    if (ndim > 3) {
        fprintf(stderr, "MatInterp Error: %d dimensions; at most 3 are handled.\n", ndim);
        return 1;
    }
    if (prepareAxis(info, 0, nx, mx, xShift)) return 1;
    FtInterpInfo *x = &info->axis[0], *y = &info->axis[1], *z = &info->axis[2];
    if (ndim == 1) return ftInterp(x, src, 1, nx, dst, 1, mx, 1);

    if (prepareAxis(info, 1, ny, my, yShift)) return 1;
    int64_t size = int64_t{std::max(mx, nx)} * std::max(my, ny);
    if (ndim == 2) {
        if (growWork(info, size)) return 1;
        float *work = info->work.get();
        ftInterp(x, src, 1, nx, work, 1, mx, ny);
        // The columns of the mx by ny intermediate are read with step mx and start one element
        // apart, so there are mx of them.
        ftInterp(y, work, mx, 1, dst, mx, 1, mx);
        return 0;
    }

    if (prepareAxis(info, 2, nz, mz, zShift)) return 1;
    size *= std::max(mz, nz);
    if (growWork(info, size)) return 1;
    float *work = info->work.get();
    // The passes go from src to dst, from dst to work and from work back to dst, so no pass reads
    // the array it writes. Growing 2 x 2 x 2 to 4 x 4 x 4 puts 16 floats in dst, then 32 in work,
    // then 64 in dst.
    ftInterp(x, src, 1, nx, dst, 1, mx, ny * nz);
    for (int k = 0; k < nz; k++) ftInterp(y, dst + int64_t{k} * ny * mx, mx, 1, work + int64_t{k} * mx * my, mx, 1, mx);
    ftInterp(z, work, mx * my, 1, dst, mx * my, 1, mx * my);
    return 0;
}

int matInterpFree(MatInterpInfo *info) {
    for (auto &a : info->axis) ftInterpFree(&a);
    return matInterpNull(info);
}

}  // namespace vl
