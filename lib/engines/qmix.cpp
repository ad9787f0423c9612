/*
 * Mixes N complex input vectors into M output vectors through a coefficient matrix. The caller
 * fills a QMixInfo with qMixInit, then hands vectors one by one to qMix64, which stores each in
 * the input buffer and returns 0 until a set of N is complete. At that point it computes all the
 * outputs and returns 1, and they stay readable through qMixOutput until the next set completes.
 * qMixFree releases the buffers and puts the settings back to their defaults.
 */
#include "engines/qmix.h"

#include <cstdio>
#include <cstring>

#include "core/cmndargs.h"

namespace vl {

namespace {

constexpr const char *kTag = "qmix";

// Each coefficient word is a real part, or "re,im".
void readCoefficient(const char *word, float *re, float *im) {
    *re = *im = 0.0f;
    // Both parts are zeroed beforehand, so a word that does not parse reads as 0, and "1.5" gives
    // 1.5 + 0i while "1.5,2" gives 1.5 + 2i.
    if (std::strchr(word, ','))
        sscanf(word, "%f,%f", re, im);
    else
        sscanf(word, "%f", re);
}

}  // namespace

int qMixNull(QMixInfo *info) {
    info->inBuf.release();
    info->outBuf.release();
    info->coefR.release();
    info->coefI.release();
    *info = QMixInfo{};
    return 0;
}

int qMixHelp(int argc, char **argv, QMixInfo *) {
    if (!flagLoc(argc, argv, "-help")) return 0;
    fprintf(stderr, "QMIX: Complex mixing of N inputs to M outputs.\n");
    fprintf(stderr, " -ic    n      [1]        Input Channel Count.\n");
    fprintf(stderr, " -oc    m      [1]        Output Channel Count.\n");
    fprintf(stderr, " -cList cList  [0.0 ...]  N by M Coefficient Matrix.\n");
    return 1;
}

int qMixInit(int argc, char **argv, int vecSize, QMixInfo *info) {
    info->vecSize = vecSize;
    intArgD(argc, argv, "-ic", &info->inCount);
    intArgD(argc, argv, "-oc", &info->outCount);
    fltArgD(argc, argv, "-defR", &info->defR);
    fltArgD(argc, argv, "-defI", &info->defI);
    const int n = info->inCount, m = info->outCount;
    if (n < 1 || m < 1) {
        fprintf(stderr, "QMIX Error: bad in/out count.\n");
        return 1;
    }
    // Widened before the multiplication, so that large vectors and channel counts do not overflow
    // int.
    const int64_t vec2 = 2 * int64_t{vecSize};
    if (!info->inBuf.allocate(kTag, n * vec2)) {
        fprintf(stderr, "QMIX error allocating input buffer.\n");
        return 1;
    }
    if (!info->outBuf.allocate(kTag, m * vec2)) {
        fprintf(stderr, "QMIX error allocating output buffer.\n");
        return 1;
    }
    if (!info->coefR.allocate(kTag, int64_t{n} * m)) {
        fprintf(stderr, "QMIX error allocating real coefficients.\n");
        return 1;
    }
    if (!info->coefI.allocate(kTag, int64_t{n} * m)) {
        fprintf(stderr, "QMIX error allocating imaginary coefficients.\n");
        return 1;
    }
    // The defaults survive only when -cList is absent, since a list replaces every coefficient,
    // both parts included.
    for (int64_t c = 0; c < int64_t{n} * m; c++) {
        info->coefR[c] = info->defR;
        info->coefI[c] = info->defI;
    }

    const int p = flagLoc(argc, argv, "-cList");
    if (!p) return 0;
    const int q = nextFlag(argc, argv, p);
    // The words between the flag and the next one must match the matrix exactly: 2 inputs and 3
    // outputs need 6, ordered with all outputs of input 1 first.
    if (q - p - 1 != n * m) {
        fprintf(stderr, "QMIX Error: bad coefficient count.\n");
        return 1;
    }
    for (int c = 0; c < n * m; c++) readCoefficient(getNthArg(argc, argv, p + 1 + c), &info->coefR[c], &info->coefI[c]);
    return 0;
}

int qMix64(const float *rdata, const float *idata, int64_t k, QMixInfo *info) {
    const int n = info->inCount, m = info->outCount, size = info->vecSize;
    if (k < 1 || !info->inBuf) return 0;
    // The slot follows from k alone: with N = 3, vector 5 goes to slot (5 - 1) % 3 = 1. Vectors
    // must therefore come in sequence, because a skipped one leaves its slot with data of the
    // previous set.
    float *slot = info->inBuf.get() + 2 * ((k - 1) % n) * size;
    std::memcpy(slot, rdata, sizeof(float) * size);
    std::memcpy(slot + size, idata, sizeof(float) * size);
    if (k % n != 0) return 0;

    // The outputs are accumulated below, so the sums of the previous set have to be cleared first.
    std::memset(info->outBuf.get(), 0, sizeof(float) * 2 * int64_t{m} * size);
    for (int i = 0; i < n; i++) {
        const float *inRe = info->inBuf.get() + 2 * int64_t{i} * size, *inIm = inRe + size;
        for (int j = 0; j < m; j++) {
            const float cR = info->coefR[int64_t{i} * m + j], cI = info->coefI[int64_t{i} * m + j];
            float *outRe = qMixOutput(info, j), *outIm = outRe + size;
            for (int t = 0; t < size; t++) {
                // Complex product, for example (1 + 2i)(3 + 4i) adds -5 to the real and 10 to the
                // imaginary part.
                outRe[t] += inRe[t] * cR - inIm[t] * cI;
                outIm[t] += inRe[t] * cI + inIm[t] * cR;
            }
        }
    }
    return 1;
}

int qMixFree(QMixInfo *info) { return qMixNull(info); }

}  // namespace vl
