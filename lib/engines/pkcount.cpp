/*
 * Counts the positive and negative peaks of a complex vector's spectrum that stand clear of its
 * noise. pkCntInit must succeed first: it fixes the length and prepares the window, transform and
 * work arrays, which pkCntT then reuses for each vector. pkCntT passes its spectrum to pkCntF,
 * whose noise estimate sets the threshold for get1DCount. Results and work arrays live in the
 * record, so one record serves one vector at a time.
 */
#include "engines/pkcount.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engines/basemask.h"
#include "numeric/apod.h"
#include "numeric/reorder.h"

namespace vl {
namespace {

constexpr const char *kTag = "pkcnt";

}  // namespace

// The members already hold their defaults here, so the assignment finds only an empty transform to
// free.
PkCntInfo::PkCntInfo(PkCntInfo &&other) noexcept { *this = std::move(other); }

PkCntInfo &PkCntInfo::operator=(PkCntInfo &&other) noexcept {
    if (this == &other) return *this;
    // The old transform must go first, since the struct copy below overwrites the only record of
    // it.
    dftFree(&dft);
    tdSize = other.tdSize;
    ftSize = other.ftSize;
    specRe = std::move(other.specRe);
    specIm = std::move(other.specIm);
    window = std::move(other.window);
    count = other.count;
    noise = other.noise;
    noiseFactor = other.noiseFactor;
    fraction = other.fraction;
    noiseWidth = other.noiseWidth;
    detectWidth = other.detectWidth;
    dft = other.dft;
    // Without this reset both destructors would free the same transform.
    other.dft = DFTInfo{};
    return *this;
}

PkCntInfo::~PkCntInfo() { dftFree(&dft); }

int pkCntNull(PkCntInfo *pc) {
    *pc = PkCntInfo{};
    return 0;
}

int pkCntInit(int n, int noiseWidth, int detectWidth, PkCntInfo *pc, double noiseFactor, double fraction) {
    pc->tdSize = n;
    pc->noiseWidth = noiseWidth;
    pc->detectWidth = detectWidth;
    pc->noiseFactor = static_cast<float>(noiseFactor);
    pc->fraction = static_cast<float>(fraction);
    pc->ftSize = nextPower2(2 * n);
    float *window = pc->window.allocate(kTag, n) ? pc->window.get() : nullptr;
    int status = window ? apodInit(APOD_SP, &window, n, 1, n, 0, 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0) : 1;
    // After a failure, whatever was already set up stays in pc until pkCntFree or the destructor
    // runs.
    if (status != 0) {
        std::fprintf(stderr, "PKCount Error initializing window.\n");
        return status;
    }
    if ((status = dftInit(&pc->dft, pc->ftSize, 0, 1)) != 0) {
        std::fprintf(stderr, "PKCount Error initializing transform.\n");
        return status;
    }
    if (!pc->specRe.allocate(kTag, pc->ftSize) || !pc->specIm.allocate(kTag, pc->ftSize)) {
        std::fprintf(stderr, "PKCount Error allocating memory.\n");
        return 1;
    }
    return 0;
}

int pkCntT(const float *re, const float *im, int *count, float *noise, PkCntInfo *pc) {
    const int n = pc->tdSize;
    float *sr = pc->specRe.get(), *si = pc->specIm.get();
    for (int i = 0; i < n; ++i) {
        sr[i] = pc->window[i] * re[i];
        si[i] = pc->window[i] * im[i];
    }
    std::fill(sr + n, sr + pc->ftSize, 0.0f);
    std::fill(si + n, si + pc->ftSize, 0.0f);
    dft(sr, si, &pc->dft);
    // The imaginary spectrum is given up as scratch space; only the real part is searched for
    // peaks.
    pkCntF(sr, si, pc);
    *count = pc->count;
    *noise = pc->noise;
    return 0;
}

int pkCntF(const float *spec, float *scratch, PkCntInfo *pc) {
    getSpecNoise(spec, scratch, pc->ftSize, pc->noiseWidth, &pc->noise, pc->fraction);
    // With noise 2 and noiseFactor 1.5, a point must lie beyond +-3 to count.
    get1DCount(spec, pc->ftSize, pc->detectWidth, &pc->count, pc->noise * pc->noiseFactor);
    return 0;
}

int get1DCount(const float *v, int n, int w, int *count, double threshold) {
    // Each wrap round an end reverses the sign.
    auto u = [&](int j) {
        // For n = 8, j = -1 gives wraps = -1 and reads -v[7]; j = -9 gives wraps = -2 and reads
        // v[7] with its sign kept.
        const int wraps = j >= 0 ? j / n : -((n - 1 - j) / n);
        const float value = v[j - wraps * n];
        return wraps % 2 != 0 ? -value : value;
    };
    *count = 0;
    for (int i = 0; i < n; ++i) {
        const bool high = v[i] > threshold, low = v[i] < -threshold;
        if (!high && !low) continue;
        bool extreme = true;
        // Ties do not disqualify a point, so two equal adjacent maxima both count.
        for (int j = i - w; j <= i + w && extreme; ++j) extreme = high ? !(u(j) > v[i]) : !(u(j) < v[i]);
        if (extreme) ++*count;
    }
    return 0;
}

int pkCntFree(PkCntInfo *pc) {
    pkCntNull(pc);
    return 0;
}

}  // namespace vl
