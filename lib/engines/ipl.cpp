/*
 * Filters a 2D image in place, either by a weighted sum or by a statistic taken over a rectangular
 * neighbourhood of each pixel. iplInit checks the sizes and the mode and makes the buffers; the
 * image is then filled by rows or as a whole, filtered and read back. Both filters collect
 * neighbours through one routine and build their result in the shared workspace, copying it over
 * the image only at the end, so every pixel is computed from unfiltered values. Changing the image
 * size discards the pixels.
 */
#include "engines/ipl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "numeric/vstats.h"

namespace vl {

namespace {

constexpr const char *kTag = "ipl";

// Reflection before the first point, wrap-around past the last.
int mapIndex(int p, int n) {
    // One reflection or one wrap is enough because iplInit keeps each half-width below the image
    // size. With n = 5, index -1 maps to 1 and index 5 maps to 0.
    if (p < 0) return -p;
    if (p >= n) return p - n;
    return p;
}

// The range test relies on the filter modes being numbered without a gap from IPL_CONV to IPL_RMS.
bool isFilterMode(int mode) { return mode >= IPL_CONV && mode <= IPL_RMS; }

float statistic(int mode, const float *list, int n) {
    // With a threshold in use, a neighbourhood can lose all its values; such a pixel becomes 0.
    if (n <= 0) return 0.0f;
    float out = 0.0f;
    switch (mode) {
    case IPL_MEDIAN: getMedian64(list, n, &out); break;
    case IPL_MIN: getMin64(list, n, &out); break;
    case IPL_MAX: getMax64(list, n, &out); break;
    case IPL_MINABS: getMinAbs64(list, n, &out); break;
    case IPL_MAXABS: getMaxAbs64(list, n, &out); break;
    case IPL_AMIN: getAMin64(list, n, &out); break;
    case IPL_AMAX: getAMax64(list, n, &out); break;
    case IPL_RANGE: getRange64(list, n, &out); break;
    case IPL_AVG: getAvg64(list, n, &out); break;
    case IPL_STDDEV: getStdDev64(list, n, &out); break;
    case IPL_RMS: getRMS64(list, n, &out); break;
    default: break;
    }
    return out;
}

int64_t pointCount(const IplImage *img) { return int64_t{img->xSize} * img->ySize; }

}  // namespace

int iplNull(IplImage *img) {
    // The filter mode is the one setting that survives the reset, and iplFree behaves the same way
    // since it calls this.
    const int mode = img->filterMode;
    img->image.release();
    img->rows.release();
    img->kernel.release();
    img->hist.release();
    img->work.release();
    *img = IplImage{};
    img->filterMode = mode;
    return 0;
}

int iplWorkspace(IplImage *img, long n) {
    // A larger workspace is kept, so repeated set-ups with smaller needs allocate nothing.
    if (img->work && img->work.size() >= n) return 0;
    if (!img->work.allocate(kTag, n)) {
        fprintf(stderr, "IPL Error allocating workspace.\n");
        return 1;
    }
    return 0;
}

int iplInit(IplImage *img, int xSize, int ySize, int histSize, int dx, int dy, int threshFlag, int filterMode) {
    // Besides rejecting empty images, this keeps the half-widths small enough for mapIndex to land
    // inside the image.
    if (xSize < 1 || ySize < 1 || dx < 0 || dy < 0 || dx >= xSize || dy >= ySize) {
        fprintf(stderr, "IPL Error: half-widths %d and %d do not fit a %d by %d image.\n", dx, dy, xSize, ySize);
        return 1;
    }
    if (!isFilterMode(filterMode)) {
        fprintf(stderr, "IPL Error: filter mode %d is not available.\n", filterMode);
        return 1;
    }
    const int k = (2 * dx + 1) * (2 * dy + 1);
    // The half-widths compared here are those of the previous set-up; they are replaced only near
    // the end, once the buffers exist.
    if (!img->kernel || dx != img->xHalf || dy != img->yHalf) {
        img->kernelSize = 0;
        if (!img->kernel.allocate(kTag, k)) {
            fprintf(stderr, "IPL Error allocating image kernel memory.\n");
            return 1;
        }
    }
    img->kernelSize = k;

    if (img->hist && img->histSize != histSize) iplFreeHist(img);
    if (!img->hist && histSize > 0) {
        if (!img->hist.allocate(kTag, histSize)) {
            fprintf(stderr, "IPL Error allocating image histogram memory.\n");
            return 1;
        }
        img->histSize = histSize;
    }

    // With unchanged sizes the image buffer and its pixels are kept. Otherwise iplFreeImage drops
    // the workspace as well, which is why the workspace is requested last.
    if (img->image && (img->xSize != xSize || img->ySize != ySize)) iplFreeImage(img);
    if (!img->image) {
        if (!img->image.allocate(kTag, int64_t{xSize} * ySize)) {
            fprintf(stderr, "IPL Error allocating image memory.\n");
            return 1;
        }
        if (!img->rows.allocate("mat2ptr", ySize)) {
            fprintf(stderr, "IPL Error allocating image matrix.\n");
            return 1;
        }
        // The row pointers lead into the image buffer, so they must be rebuilt whenever that
        // buffer is replaced.
        for (int r = 0; r < ySize; r++) img->rows[r] = img->image.get() + int64_t{r} * xSize;
    }

    img->xSize = xSize;
    img->ySize = ySize;
    img->planeCount = 1;
    img->xHalf = dx;
    img->yHalf = dy;
    img->kernelCount = k;
    img->threshFlag = threshFlag;
    img->filterMode = filterMode;
    // The workspace holds a full output image followed by one neighbour list: a 5 by 4 image with
    // half-widths of 1 needs 20 + 9 = 29 floats.
    return iplWorkspace(img, static_cast<long>(pointCount(img) + k));
}

// Collects the neighbourhood row by row, left to right, and returns how many values were stored.
// list must have room for (2 xHalf + 1)(2 yHalf + 1) floats.
int iplGetNeighbors(int x, int y, float *list, int useThresh, const IplImage *img) {
    int count = 0;
    for (int r = y - img->yHalf; r <= y + img->yHalf; r++) {
        const float *row = img->rows[mapIndex(r, img->ySize)];
        for (int c = x - img->xHalf; c <= x + img->xHalf; c++) {
            const float v = row[mapIndex(c, img->xSize)];
            // The comparison is strict and uses the magnitude, so large negative values are kept
            // and values equal to the threshold are dropped.
            if (!useThresh || std::fabs(v) > img->threshold) list[count++] = v;
        }
    }
    return count;
}

int iplConvFilter(IplImage *img, const float *kernel) {
    float *out = img->work.get();
    float *list = out + pointCount(img);
    for (int i = 0; i < img->ySize; i++)
        for (int j = 0; j < img->xSize; j++) {
            // Thresholding is off here because a dropped neighbour would shift the later ones
            // against their weights. The kernel is applied in list order without being flipped,
            // and needs one weight per neighbour.
            const int n = iplGetNeighbors(j, i, list, 0, img);
            float sum = 0.0f;
            for (int t = 0; t < n; t++) sum += list[t] * kernel[t];
            out[int64_t{i} * img->xSize + j] = sum;
        }
    std::memcpy(img->image.get(), out, sizeof(float) * pointCount(img));
    return 0;
}

int iplStatFilter(IplImage *img) {
    float *out = img->work.get();
    float *list = out + pointCount(img);
    for (int i = 0; i < img->ySize; i++)
        for (int j = 0; j < img->xSize; j++) {
            // Here the list may be shorter than the neighbourhood, so the statistic is taken over
            // the n values that passed.
            const int n = iplGetNeighbors(j, i, list, img->threshFlag, img);
            out[int64_t{i} * img->xSize + j] = statistic(img->filterMode, list, n);
        }
    std::memcpy(img->image.get(), out, sizeof(float) * pointCount(img));
    return 0;
}

int iplFilter(IplImage *img, const float *kernel) {
    // A null image counts as nothing to do: it gives a warning and returns 0, unlike the errors
    // below, which return 1.
    if (!img || !img->image || !img->work) {
        fprintf(stderr, "IPL Warning: attempt to process a null image.\n");
        return 0;
    }
    // Sort and histogram modes are not filters: applying them would wipe the
    // image, so they are refused here as at set-up.
    if (!isFilterMode(img->filterMode)) {
        fprintf(stderr, "IPL Error: filter mode %d is not available.\n", img->filterMode);
        return 1;
    }
    if (img->filterMode == IPL_CONV) {
        if (!kernel) {
            fprintf(stderr, "IPL Error: convolution without a kernel.\n");
            return 1;
        }
        return iplConvFilter(img, kernel);
    }
    return iplStatFilter(img);
}

int iplPutRow(IplImage *img, const float *v, int n) {
    // Rows are numbered from 1, so row n sits at rows[n - 1]. v must supply xSize floats.
    if (n < 1 || n > img->ySize) return 1;
    std::memcpy(img->rows[n - 1], v, sizeof(float) * img->xSize);
    return 0;
}

int iplGetRow(const IplImage *img, float *v, int n) {
    if (n < 1 || n > img->ySize) return 1;
    std::memcpy(v, img->rows[n - 1], sizeof(float) * img->xSize);
    return 0;
}

int iplPutImage(IplImage *img, const float *m) {
    std::memcpy(img->image.get(), m, sizeof(float) * pointCount(img));
    return 0;
}

int iplGetImage(const IplImage *img, float *m) {
    std::memcpy(m, img->image.get(), sizeof(float) * pointCount(img) * img->planeCount);
    return 0;
}

// The workspace goes with the image because its layout depends on the image size. iplInit must run
// again before the next filter call.
int iplFreeImage(IplImage *img) {
    img->image.release();
    img->rows.release();
    img->work.release();
    img->xSize = img->ySize = 0;
    img->planeCount = 1;
    return 0;
}

int iplFreeKern(IplImage *img) {
    img->kernel.release();
    img->kernelSize = 0;
    return 0;
}

int iplFreeHist(IplImage *img) {
    img->hist.release();
    img->histSize = 0;
    return 0;
}

int iplFree(IplImage *img) { return iplNull(img); }

}  // namespace vl
