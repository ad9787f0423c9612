/*
 * Fits a smooth baseline to selected points of a vector and subtracts it in place. polyInit sizes
 * the buffers and tabulates powers of the abscissae, polyMask chooses the fit and subtract points,
 * and polySub corrects the real vector and, if asked, the imaginary one through polySub2. All of
 * them share one PolyInfo, whose order and sineFlag must stay as they were at polyInit, because
 * the table's row length and the abscissa scale depend on them.
 */
#include "engines/poly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engines/polyfit.h"

namespace vl {
namespace {

constexpr const char *kTag = "poly";

// The range is clipped to the vector and may end up empty. Where ranges overlap, the later mark
// replaces the earlier one.
void mark(PolyInfo *info, int lo, int hi, int value) {
    lo = std::max(lo, 0);
    hi = std::min(hi, info->size - 1);
    for (int i = lo; i <= hi; ++i) info->fitMask[i] = value;
}

// Ordinate of fit point j: the point itself, or the (optionally sine-weighted)
// mean of the window of half-width m around it.
float ordinate(const float *v, int j, int m, const PolyInfo *info) {
    if (!info->avgFlag) return v[j];
    const int lo = std::max(j - m, 0), hi = std::min(j + m, info->size - 1);
    if (info->filtFlag && hi != lo) {
        double sum = 0.0, weights = 0.0;
        for (int l = 0; l <= hi - lo; ++l) {
            // The weights are a half sine over the clipped window: five points get about 0, 0.71,
            // 1, 0.71 and 0, so the outermost ones hardly count. Near an end of the vector the
            // peak weight falls on the middle of what is left, not on j.
            const double w = std::sin(l * 3.14159265 / (hi - lo));
            sum += w * v[lo + l];
            weights += w;
        }
        return static_cast<float>(weights != 0.0 ? sum / weights : sum);
    }
    double sum = 0.0;
    for (int l = lo; l <= hi; ++l) sum += v[l];
    return static_cast<float>(sum / (hi + 1 - lo));
}

}  // namespace

int polyNull(PolyInfo *info) {
    *info = PolyInfo{};
    return 0;
}

int polyInit(PolyInfo *info, int size) {
    const int terms = std::max(info->order + 1, 0);
    if (!info->fitMask.allocate(kTag, size)) {
        std::fprintf(stderr, "POLY Error allocating fit mask of length %d.\n", size);
        return 1;
    }
    if (!info->subMask.allocate(kTag, size)) {
        std::fprintf(stderr, "POLY Error allocating sub mask.\n");
        return 1;
    }
    if (!info->powerTable.allocate(kTag, static_cast<int64_t>(size) * terms)) {
        std::fprintf(stderr, "POLY Error allocating P Data.\n");
        return 1;
    }
    if (!info->xFit.allocate(kTag, size)) {
        std::fprintf(stderr, "POLY Error allocating X Data.\n");
        return 1;
    }
    if (!info->yFit.allocate(kTag, size)) {
        std::fprintf(stderr, "POLY Error allocating Y Data.\n");
        return 1;
    }
    if (!info->coef.allocate(kTag, terms)) {
        std::fprintf(stderr, "POLY Error allocating coefficients.\n");
        return 1;
    }
    info->size = size;
    // Abscissae run from 0 to just under 10, which keeps the powers moderate, or over one full
    // period for the cosine series.
    info->xScale = static_cast<float>((info->sineFlag ? 6.2831853 : 10.0) / size);
    for (int j = 0; j < size && terms > 0; ++j) {
        const float x = j * info->xScale;
        float *row = info->powerTable.get() + static_cast<int64_t>(j) * terms;
        row[0] = 1.0f;
        for (int k = 1; k < terms; ++k) row[k] = row[k - 1] * x;
    }
    return 0;
}

int polyMask(PolyInfo *info, int fitX1, int fitXN, int subX1, int subXN, int firstFlag, int lastFlag, int avgFlag,
             int nodeWidth, int nodeCount, const int *nodeList, int listSize) {
    const int n = info->size;
    std::fill(info->fitMask.get(), info->fitMask.get() + n, 0);
    std::fill(info->subMask.get(), info->subMask.get() + n, 0);
    // The subtract region is inclusive and 1-based, hence the shift by one.
    for (int i = std::max(subX1, 1); i <= std::min(subXN, n); ++i) info->subMask[i - 1] = 1;
    // Without averaging every point of a node's window is a fit point; with
    // it only the centre is, carrying the window's half-width.
    const int t = avgFlag ? nodeWidth : 1;
    // This avgFlag should agree with info->avgFlag, because ordinate reads the mark as a
    // half-width only when the latter is set. With averaging, nodeWidth must be at least 1, as a
    // mark of 0 means no fit point.
    const int d = avgFlag ? 0 : nodeWidth;
    for (int k = 1; k <= nodeCount; ++k) {
        // Nodes fall strictly between the region's ends: for points 1 to 100 and 4 nodes, the
        // 0-based centres are 20, 40, 60 and 80.
        const int c = static_cast<int>(static_cast<float>(k) * (fitXN - fitX1 + 1) / (nodeCount + 1) + (fitX1 - 1));
        // Clamping both limits makes a node that lies wholly outside the vector mark the nearest
        // end point.
        mark(info, std::min(std::max(c - d, 0), n - 1), std::min(std::max(c + d, 0), n - 1), t);
    }
    for (int k = 0; k < listSize; ++k) {
        const int centre = std::min(std::max(nodeList[k], 1), n) - 1;
        mark(info, centre - d, centre + d, t);
    }
    if (firstFlag) mark(info, 0, d, t);
    // With averaging the window is carried by the mark, so the last point
    // alone stands for the end, as the first point does for the start.
    if (lastFlag) mark(info, n - std::max(d, 1), n - 1, t);
    return 0;
}

int polySub(float *rdata, float *idata, PolyInfo *info) {
    // If the real fit fails, the imaginary vector is left untouched. When both are corrected,
    // coef, yScale and fitCount end up describing the imaginary fit.
    const int status = polySub2(rdata, 1, info);
    if (status != 0 || info->quadState == 1) return status;
    return polySub2(idata, 0, info);
}

int polySub2(float *v, int realFlag, PolyInfo *info) {
    const int n = info->size;
    const int *fitMask = info->fitMask.get();
    if (info->order < 0) {
        for (int j = 0; j < n; ++j) v[j] = static_cast<float>(fitMask[j]);
        return 0;
    }
    const int terms = info->order + 1;
    // The fits fill only min(order, count - 1) + 1 coefficients. With order 4 and 3 fit points,
    // the last two must already be 0 for the sums below.
    std::fill(info->coef.get(), info->coef.get() + terms, 0.0f);
    info->yScale = 1.0f;
    info->fitCount = 0;
    float yMax = 0.0f;
    float *xFit = info->xFit.get(), *yFit = info->yFit.get();
    int count = 0;
    for (int j = 0; j < n; ++j) {
        if (fitMask[j] == 0) continue;
        xFit[count] = j * info->xScale;
        yFit[count] = ordinate(v, j, fitMask[j], info);
        if (yFit[count] > std::fabs(yMax)) yMax = yFit[count];
        ++count;
    }
    info->fitCount = count;
    // With no fit points the vector stays as it is, and this counts as success.
    if (count == 0) return 0;
    // A largest ordinate of 250 gives a factor of 0.04, bringing it to 10; with no positive
    // ordinate the factor is 1.
    info->yScale = yMax != 0.0f ? 10.0f / yMax : 1.0f;
    for (int i = 0; i < count; ++i) yFit[i] *= info->yScale;
    // Adding 90 degrees turns each cos(k x + p0) into -sin(k x + p0), the matching series for the
    // imaginary part.
    const float phase = realFlag ? info->p0 : info->p0 + 90.0f;
    const int status = info->sineFlag ? cosFit(xFit, yFit, count, info->order, info->coef.get(), phase)
                                      : polyFit(xFit, yFit, count, info->order, info->coef.get());
    if (status != 0) {
        std::fprintf(stderr, "POLY Error fitting polynomial/series.\n");
        return status;
    }
    const float *coef = info->coef.get();
    // cosFit takes degrees but cosOfX takes radians, so the same conversion as inside cosFit is
    // repeated here.
    const double radians = phase * 6.2831853 / 360.0;
    for (int j = 0; j < n; ++j) {
        if (info->subMask[j] == 0) continue;
        double base = 0.0;
        if (info->sineFlag) {
            for (int k = 0; k < terms; ++k) base += coef[k] * cosOfX(k + 1, j * info->xScale, radians);
        } else {
            // This row holds the powers of j * xScale, the same abscissa the fit used, so the
            // coefficients apply directly.
            const float *row = info->powerTable.get() + static_cast<int64_t>(j) * terms;
            for (int k = 0; k < terms; ++k) base += coef[k] * row[k];
        }
        // Dividing by yScale returns the baseline to the vector's own units.
        v[j] -= static_cast<float>(base / info->yScale);
    }
    return 0;
}

int polyFree(PolyInfo *info) {
    polyNull(info);
    // The fit workspace is shared by all users of the fits rather than held in info, so it needs
    // its own release.
    polyFitFree();
    return 0;
}

}  // namespace vl
