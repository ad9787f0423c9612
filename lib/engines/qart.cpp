/*
 * Corrects the imbalance between the two channels of complex data by rescaling the imaginary part
 * and adding a fraction of the real part to it. qArt applies a given pair a and f. The pair can
 * come from autoQArt, which tries a grid of values and judges each by the transformed result, or
 * from getQArt, which computes it directly from sums over the data.
 */
#include "engines/qart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vl {

namespace {

float regionSum(const float *v, int x1, int xn) {
    float sum = 0.0f;
    for (int t = x1; t <= xn; t++) sum += std::fabs(v[t]);
    return sum;
}

}  // namespace

int qArt(const float *rdata, float *idata, int n, float a, float f) {
    const float scale = 1.0f + a;
    for (int t = 0; t < n; t++) idata[t] = idata[t] * scale + rdata[t] * f;
    return 0;
}

int autoQArt(const float *rdata, const float *idata, float *workR, float *workI, int x1, int xn, float aMin, float aMax,
             float fMin, float fMax, int tdSize, int n, int zfCount, DFTInfo *iftInfo, DFTInfo *fftInfo, int aCount,
             int fCount, float *aOut, float *fOut) {
    *aOut = *fOut = 0.0f;
    // The region and the time-domain counts are kept inside the n points.
    x1 = std::max(x1, 0);
    xn = std::min(xn, n - 1);
    tdSize = std::clamp(tdSize, 0, n);
    // tdSize must be clamped first, as it sets the room left for zero filling.
    zfCount = std::clamp(zfCount, 0, n - tdSize);
    // The uncorrected input sets the mark to beat, so the two transforms together must preserve
    // scale for the sums to compare. If no trial is strictly smaller, both outputs stay 0.
    float best = regionSum(rdata, x1, xn);
    // Both limits are included: 5 values from -0.2 to 0.2 are 0.1 apart. A count of 1 tries the
    // minimum alone.
    const float aStep = aCount >= 2 ? (aMax - aMin) / float(aCount - 1) : 0.0f;
    const float fStep = fCount >= 2 ? (fMax - fMin) / float(fCount - 1) : 0.0f;
    float a = aMin;
    for (int i = 0; i < aCount; i++) {
        float f = fMin;
        for (int j = 0; j < fCount; j++) {
            std::memcpy(workR, rdata, sizeof(float) * n);
            std::memcpy(workI, idata, sizeof(float) * n);
            // Each trial starts again from the input because the transforms and qArt overwrite the
            // work arrays, which finally hold the last trial, not the best.
            dft(workR, workI, iftInfo);
            qArt(workR, workI, tdSize, a, f);
            std::fill(workR + tdSize, workR + tdSize + zfCount, 0.0f);
            std::fill(workI + tdSize, workI + tdSize + zfCount, 0.0f);
            dft(workR, workI, fftInfo);
            const float s = regionSum(workR, x1, xn);
            if (s < best) {
                best = s;
                *aOut = a;
                *fOut = f;
            }
            f += fStep;
        }
        a += aStep;
    }
    return 0;
}

int getQArt(const float *rdata, const float *idata, float *aOut, float *fOut, int n, int verbose) {
    double srr = 0.0, sri = 0.0;
    for (int t = 0; t < n; t++) {
        srr += double(rdata[t]) * rdata[t];
        sri += double(rdata[t]) * idata[t];
    }
    // Subtracting alpha times the real part leaves a remainder p whose product sum with the real
    // part is zero.
    const double alpha = srr != 0.0 ? sri / srr : 0.0;
    if (verbose) {
        fprintf(stderr, "Sum(r*i): % le\n", sri);
        fprintf(stderr, "Sum(r*r): % le\n", srr);
        fprintf(stderr, "Alpha:    % le\n", alpha);
    }
    double spp = 0.0;
    for (int t = 0; t < n; t++) {
        const double p = idata[t] - alpha * rdata[t];
        spp += p * p;
    }
    // Gamma gives p the same sum of squares as the real part. For r = (1, 0) and i = (1, 2), alpha
    // is 1, p is (0, 2) and gamma 0.5, so a = f = -0.5 and qArt yields (0, 1).
    const double gamma = (n >= 1 && spp != 0.0) ? std::sqrt(srr / spp) : 1.0;
    *aOut = static_cast<float>(gamma - 1.0);
    *fOut = static_cast<float>(-alpha * gamma);
    if (verbose) {
        fprintf(stderr, "Sum(p*p): % le\n", spp);
        fprintf(stderr, "Gamma:    % le\n", gamma);
        fprintf(stderr, "A:        % e\n", *aOut);
        fprintf(stderr, "F:        % e\n", *fOut);
    }
    return 0;
}

}  // namespace vl
