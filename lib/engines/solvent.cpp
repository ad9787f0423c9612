#include "engines/solvent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engines/polyfit.h"
#include "numeric/pppack.h"

namespace vl {
namespace {

constexpr const char *kTag = "solv";

// The low-pass filter reads w points beyond each end of the data and the
// mirror image reflects the first and last w points, so the taps must fit
// inside the vector, and the head's mean must lie inside it past the skip.
int checkWindow(const SolventInfo *info) {
    const int w = info->filtSize, n = info->size;
    if (w < 0 || 2 * w + 1 > n) {
        std::fprintf(stderr, "SOLVENT Error: filter half-width %d does not fit in %d data points.\n", w, n);
        return 1;
    }
    if (info->extrap == SOLV_MIRROR && info->skip + w > n) {
        std::fprintf(stderr, "SOLVENT Error: head skip of %d points leaves too few data points for the filter.\n",
                     info->skip);
        return 1;
    }
    return 0;
}

int initLowPass(SolventInfo *info) {
    const int w = info->filtSize, n = info->size;
    if (checkWindow(info)) return 1;
    if (!info->xIndex.allocate(kTag, n) || !info->filter.allocate(kTag, 2 * w + 1) ||
        !info->work.allocate(kTag, 3 * w + n) || !info->coefs.allocate(kTag, w)) {
        std::fprintf(stderr, "SOLVENT Error allocating memory.\n");
        return 1;
    }
    for (int i = 0; i < n; ++i) info->xIndex[i] = static_cast<float>(i);
    if (solvFiltGen(info->filter.get(), w, info->shape)) {
        std::fprintf(stderr, "SOLVENT Error generating filter.\n");
        return 1;
    }
    return 0;
}

int initSpline(SolventInfo *info) {
    const int n = info->size;
    // Two abscissae past the data: the spline's break list runs one point
    // beyond its last data point and is read one further.
    if (!info->xIndex.allocate(kTag, n + 2) || !info->weights.allocate(kTag, n)) {
        std::fprintf(stderr, "SOLVENT Error allocating memory.\n");
        return 1;
    }
    for (int i = 0; i < n + 2; ++i) info->xIndex[i] = static_cast<float>(i);
    for (int i = 0; i < n; ++i) info->weights[i] = 1.0f / info->noise;
    return 0;
}

// The polynomial mode has no correction; a vector handed to it would pass
// through uncorrected as if it had been.
int polyModeRefused() {
    std::fprintf(stderr, "SOLVENT Error: POLY mode is not supported yet.\n");
    return 1;
}

}  // namespace

int solventNull(SolventInfo *info) {
    *info = SolventInfo{};
    return 0;
}

int solventInit(SolventInfo *info) {
    if (info->noise == 0.0f) info->noise = 1.0f;
    if (info->skip < 0 && (info->mode == SOLV_LOWPASS || info->mode == SOLV_SPLINE)) {
        std::fprintf(stderr, "SOLVENT Error: bad head skip %d.\n", info->skip);
        return 1;
    }
    switch (info->mode) {
    case SOLV_LOWPASS: return initLowPass(info);
    case SOLV_SPLINE: return initSpline(info);
    case SOLV_POLY: return polyModeRefused();
    default: std::fprintf(stderr, "SOLVENT Error: unknown type.\n"); return 1;
    }
}

int solventSub(float *vector, SolventInfo *info) {
    switch (info->mode) {
    case SOLV_LOWPASS:
        if (info->extrap == SOLV_MIRROR)
            return subFiltMir(vector, info->work.get(), info->size, info->filter.get(), info->filtSize, info->start,
                              info->skip);
        return subFilt(info->xIndex.get(), vector, info->work.get(), info->size, info->start, info->filter.get(),
                       info->filtSize, info->order, info->coefs.get());
    case SOLV_SPLINE:
        return subSpline(info->xIndex.get(), vector, info->weights.get(), info->start, info->skip, info->size,
                         info->sFactor);
    case SOLV_POLY: return polyModeRefused();
    default: std::fprintf(stderr, "SOLVENT Error: unknown type.\n"); return 1;
    }
}

int solventFree(SolventInfo *info) {
    solventNull(info);
    polyFitFree();
    return 0;
}

int solvFiltGen(float *filter, int w, int shape) {
    for (int i = 0; i <= 2 * w; ++i) {
        const double s = w > 0 ? std::sin(i * 3.14159265 / (2 * w)) : 0.0;
        switch (shape) {
        case SOLV_BOXCAR: filter[i] = 1.0f; break;
        case SOLV_SINE: filter[i] = static_cast<float>(s); break;
        case SOLV_SINE2: filter[i] = static_cast<float>(s * s); break;
        default: std::fprintf(stderr, "SOLVENT Error: unknown shape.\n"); return 1;
        }
    }
    return 0;
}

int subFilt(const float *xIndex, float *vector, float *work, int n, int start, const float *filter, int w, int order,
            float *coefs) {
    const int taps = 2 * w + 1;
    for (int i = 0; i + 2 * w < n; ++i) {
        double s = 0.0;
        for (int k = 0; k < taps; ++k) s += filter[k] * vector[i + k];
        work[w + i] = static_cast<float>(s / taps);
    }
    // Each end polynomial is fitted to the w filtered values next to its
    // end, or to all of them when a short vector has fewer: values past the
    // filtered run would be those of an earlier vector. Its degree is at most
    // one below the number of values, and only that many coefficients are
    // written.
    const int m = std::min(w, n - 2 * w);
    const int used = std::min(order, m - 1);
    if (polyFit(xIndex + w, work + w, m, order, coefs)) {
        std::fprintf(stderr, "SOLVENT Error extrapolating head.\n");
        return 1;
    }
    if (polyEval(xIndex, work, w + 2, used, coefs)) {
        std::fprintf(stderr, "SOLVENT Error evaluating head.\n");
        return 1;
    }
    if (polyFit(xIndex + w - m, work + n - w - m, m, order, coefs)) {
        std::fprintf(stderr, "SOLVENT Error extrapolating tail.\n");
        return 1;
    }
    if (polyEval(xIndex + w, work + n - w, w, used, coefs)) {
        std::fprintf(stderr, "SOLVENT Error evaluating tail.\n");
        return 1;
    }
    for (int i = start; i < n; ++i) vector[i] -= work[i];
    return 0;
}

int subFiltMir(float *vector, float *work, int n, const float *filter, int w, int start, int skip) {
    double head = 0.0, tail = 0.0;
    for (int k = 0; k < w; ++k) {
        head += vector[skip + k];
        tail += vector[n - w + k];
    }
    const float mh = w > 0 ? static_cast<float>(head / w) : 0.0f;
    const float mt = w > 0 ? static_cast<float>(tail / w) : 0.0f;
    for (int k = 1; k <= w; ++k) work[w - k] = 2 * mh - vector[k];
    std::copy(vector, vector + n, work + w);
    if (skip > 0) {
        // The skipped head and its reflection both take the head's mean; a
        // skip longer than the reflection stops at the start of the work area.
        const int first = std::max(w - skip + 1, 0);
        const int last = w - skip + std::max(2 * skip - 1, 1);
        for (int i = first; i <= last; ++i) work[i] = mh;
    }
    for (int k = 1; k <= w; ++k) work[w + n - 1 + k] = 2 * mt - vector[n - 1 - k];
    const int taps = 2 * w + 1;
    for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (int k = 0; k < taps; ++k) s += filter[k] * work[j + k];
        if (j >= start) vector[j] -= static_cast<float>(s / taps);
    }
    return 0;
}

int subSpline(const float *xIndex, float *vector, const float *weights, int start, int skip, int n, float sFactor) {
    const int m = n - skip;
    const float noise = weights[0] != 0.0f ? 1.0f / weights[0] : 1.0f;
    float *spline = m > 0 ? smSpline(xIndex + skip, vector + skip, m, noise, (n + 1) * sFactor) : nullptr;
    if (!spline) {
        std::fprintf(stderr, "SPLINE Error: null/bad solution\n");
        return 1;
    }
    for (int i = start; i < n; ++i) vector[i] -= cSplineVal(xIndex + skip, spline, m, xIndex[i]);
    unAlloc64("spline", spline, 16 * static_cast<int64_t>(m + 1));
    return 0;
}

}  // namespace vl
