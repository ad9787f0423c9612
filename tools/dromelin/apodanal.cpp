/*
 * Measures by simulation how the window and transform sizes recorded in a header change noise,
 * line width, peak height and sum along one dimension. apodAnal builds the window, averages the
 * deviation of transformed random noise, then transforms a decaying test line without and with the
 * window and compares their widths through halfWidth. The steps share one transform record and the
 * re and im buffers, so both buffers are refilled before every transform.
 */
#include "apodanal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "core/memory.h"
#include "format/fdatap.h"
#include "numeric/apod.h"
#include "numeric/dft.h"
#include "numeric/reorder.h"
#include "numeric/vstats.h"

namespace vl::dromelin {

namespace {

// The transform record, released on every way out.
struct Transform {
    // Nulled on construction so that the destructor has a defined record to free even when dftInit
    // fails.
    DFTInfo info;
    Transform() { dftNull(&info); }
    ~Transform() { dftFree(&info); }
};

// 100 e^(k t) at zero frequency, times the window when there is one.
void testLine(float *re, float *im, int n, int tSize, float lb, const float *window) {
    std::fill_n(re, n, 0.0f);
    std::fill_n(im, n, 0.0f);
    // The decay reaches e^(-pi lb) after tSize points: with lb 1 it falls from 100 to about 4.3.
    const double k = -std::numbers::pi * lb / tSize;
    for (int t = 0; t < tSize; t++) re[t] = static_cast<float>(100.0 * std::exp(k * t)) * (window ? window[t] : 1.0f);
}

}  // namespace

// Width of the highest peak at half its height, in points, with crossings interpolated. For 0 4 10
// 4 0 the level is 5, the crossings are 1.17 and 2.83, and the width is 1.67. The scans do not
// stop early, so the outermost crossing on each side counts.
float halfWidth(const float *v, int n) {
    if (n <= 1) return 0.0f;
    const int top = static_cast<int>(std::max_element(v, v + n) - v);
    const float level = 0.5f * v[top];
    float left = 0.0f, right = 0.0f;
    for (int i = top; i >= 1; i--)
        if (v[i] >= level && v[i - 1] < level)
            left = v[i] == v[i - 1] ? static_cast<float>(i) : i - (v[i] - level) / (v[i] - v[i - 1]);
    for (int i = top; i + 1 < n; i++)
        if (v[i] >= level && v[i + 1] < level)
            right = v[i] == v[i + 1] ? static_cast<float>(i) : i + (v[i] - level) / (v[i] - v[i + 1]);
    return right - left;
}

// Returns 0 on every path; after a failure the factors keep their reset values.
int apodAnal(const float *h, int d, int trials, int seed, float lb, int level, ApodResult *r) {
    // Every dimension sees the same random sequence.
    srandom(static_cast<unsigned>(seed));
    *r = ApodResult{};
    // Without a transform in this dimension the noise is reported as unchanged.
    if (getParmI(h, NDFTFLAG, d) == 0) {
        r->sigmaFactor = 1.0f;
        return 0;
    }
    r->tSize = std::max(getParmI(h, NDAPOD, d), getParmI(h, NDTDSIZE, d));
    r->fSize = std::max({std::abs(getParmI(h, NDZF, d)), getParmI(h, NDSIZE, d), getParmI(h, NDFTSIZE, d)});
    r->questionable = (getParm(h, NDX1, d) != 0.0f || getParm(h, NDXN, d) != 0.0f) && getParmI(h, NDTDSIZE, d) == 0;
    const int tSize = r->tSize, fSize = r->fSize, n = std::max(tSize, fSize);

    TalliedBuffer<float> window, re, im;
    if (n < 1 || !window.allocate("noise", n) || !re.allocate("noise", n) || !im.allocate("noise", n)) {
        fprintf(stderr, "ApodAnal Error allocating memory.\n");
        return 0;
    }
    float *w = window.get();
    if (apodInit(getParmI(h, NDAPODCODE, d), &w, tSize, 1, tSize, 0, getParm(h, NDSW, d), getParm(h, NDAPODQ1, d),
                 getParm(h, NDAPODQ2, d), getParm(h, NDAPODQ3, d), 0.0f, 0) != 0) {
        fprintf(stderr, "ApodAnal Error initializing window.\n");
        return 0;
    }
    // Halving the first point removes the constant offset it would add to the spectrum. The
    // reference line below is made without the window and so is not halved.
    w[0] *= 0.5f;
    Transform ft;
    if (dftInit(&ft.info, fSize, 0, 1) != 0) {
        fprintf(stderr, "ApodAnal Error initializing FT.\n");
        return 0;
    }

    double sigma = 0.0;
    for (int trial = 0; trial < trials; trial++) {
        std::fill_n(re.get(), n, 0.0f);
        std::fill_n(im.get(), n, 0.0f);
        for (int t = 0; t < tSize; t++) {
            re[t] = gaussRand() * w[t];
            im[t] = gaussRand() * w[t];
        }
        dft(re.get(), im.get(), &ft.info);
        float sd = 0.0f;
        getStdDev64(re.get(), fSize, &sd);
        sigma += sd / static_cast<double>(trials);
    }
    // A mean deviation of 20 gives 0.05; no trials give 0.
    r->sigmaFactor = sigma != 0.0 ? static_cast<float>(1.0 / sigma) : 0.0f;

    testLine(re.get(), im.get(), n, tSize, lb, nullptr);
    dft(re.get(), im.get(), &ft.info);
    const float width0 = halfWidth(re.get(), fSize);
    testLine(re.get(), im.get(), n, tSize, lb, w);
    dft(re.get(), im.get(), &ft.info);
    r->lwFinal = halfWidth(re.get(), fSize);
    r->lwAdj = r->lwFinal - width0;

    float height = re[0], sum = 0.0f;
    for (int i = 0; i < fSize; i++) {
        // Compared by magnitude but kept with its sign, so a negative peak gives a negative
        // hiFactor.
        if (std::fabs(re[i]) > std::fabs(height)) height = re[i];
        sum += re[i];
    }
    r->hiFactor = height != 0.0f ? 100.0f / height : 0.0f;
    r->volFactor = sum != 0.0f ? 100.0f / sum : 0.0f;
    if (level >= 2)
        for (int i = 0; i < fSize; i++)
            fprintf(stderr, "%4d % 10.3f % 10.3f % 10.3f\n", i + 1, static_cast<double>(w[i]),
                    static_cast<double>(re[i]), static_cast<double>(im[i]));
    return 0;
}

}  // namespace vl::dromelin
