/*
 * Takes the group delay of a digital filter out of a complex time-domain vector by transforming
 * it, applying a linear phase over the spectrum and transforming back. The slope of that phase
 * comes from a table row chosen by dspfvs and decim, or from a delay the caller gives. One
 * file-wide set of plans and work vectors serves both the dmx and the deltaDF entry points, so
 * just one set-up exists at a time. A successful init must come before the filter call, which then
 * works in place on each vector, and the free call gives the buffers back.
 */
#include "convert/dmxfilter.h"

#include <cstdint>
#include <cstdio>

#include "core/memory.h"
#include "numeric/dft.h"
#include "numeric/phase.h"
#include "numeric/reorder.h"

namespace vl {

namespace {

constexpr const char *TAG = "dmx";

// Rows {DECIM, 2 x DECIM x group delay in points}, closed by DECIM 0.
constexpr int32_t decimList10[][2] = {{2, 179},       {3, 201},     {4, 533},     {6, 709},       {8, 1097},
                                      {12, 1449},     {16, 2225},   {24, 2929},   {32, 4481},     {48, 5889},
                                      {64, 8993},     {96, 11809},  {128, 18017}, {192, 23649},   {256, 36065},
                                      {384, 47329},   {512, 72161}, {768, 94689}, {1024, 144353}, {1536, 189409},
                                      {2048, 288737}, {0, 0}};
constexpr int32_t decimList11[][2] = {{2, 184},       {3, 219},     {4, 384},      {6, 602},       {8, 852},
                                      {12, 1668},     {16, 2312},   {24, 3368},    {32, 4656},     {48, 6768},
                                      {64, 9344},     {96, 13568},  {128, 18560},  {192, 27392},   {256, 36992},
                                      {384, 55040},   {512, 73856}, {768, 110336}, {1024, 147584}, {1536, 220928},
                                      {2048, 295040}, {0, 0}};
// Differs from decimList11 only at DECIM 16, 32 and 64.
constexpr int32_t decimList12[][2] = {{2, 184},       {3, 219},     {4, 384},      {6, 602},       {8, 852},
                                      {12, 1668},     {16, 2292},   {24, 3368},    {32, 4616},     {48, 6768},
                                      {64, 9264},     {96, 13568},  {128, 18560},  {192, 27392},   {256, 36992},
                                      {384, 55040},   {512, 73856}, {768, 110336}, {1024, 147584}, {1536, 220928},
                                      {2048, 295040}, {0, 0}};
// This list ends at DECIM 96, so 128 and above are refused with dspfvs 13.
constexpr int32_t decimList13[][2] = {{2, 11},   {3, 17},   {4, 23},   {6, 35},   {8, 47},   {12, 71}, {16, 95},
                                      {24, 143}, {32, 191}, {48, 287}, {64, 383}, {96, 575}, {0, 0}};

struct DmxData {
    int vecSize = 0;
    int takeSize = 0;
    int ftSize = 0;
    int keepSize = 0;
    int headSkip = 4;
    int delayPts = 0;
    float delay = 0.0f;
    float endScale = 1.0f;
    DFTInfo ftInfo;
    DFTInfo iftInfo;
    PhaseInfo phaseInfo;
    float *rWork = nullptr;
    float *iWork = nullptr;
};

// A second init replaces this set-up, whichever entry point made the first. dmxBuffValid is 1 only
// between a complete dmxInit and the next release or dmxNull.
DmxData dmxData;
char dmxBuffValid = 0;

// A null result tells the callers that the code has no table; they then test whether it takes a
// given delay instead.
const int32_t (*decimList(int dspfvs))[2] {
    switch (dspfvs) {
    case 10: return decimList10;
    case 11: return decimList11;
    case 12: return decimList12;
    case 13: return decimList13;
    default: return nullptr;
    }
}

// The stored value for a DECIM, or 0 when the list has no such row.
int32_t storedDelay(const int32_t (*list)[2], int decim) {
    // The closing zero row is what stops the scan, so every list must keep it.
    for (; list[0][0] != 0; list++)
        if (list[0][0] == decim) return list[0][1];
    return 0;
}

// Phase slope in degrees from a table value, in single precision.
float tableSlope(int aqMode, int32_t stored, int decim) {
    // For DECIM 16 in decimList12 with aqMode 1, -180 x 2292 / 16 = -25785 degrees, which is
    // 71.625 points at -360 degrees a point. With aqMode 0 the slope, and so the shift, is half of
    // that.
    const float c = aqMode != 0 ? -180.0f : -90.0f;
    return (c * static_cast<float>(stored)) / static_cast<float>(decim);
}

// Phase slope in degrees from a given delay.
float givenSlope(int aqMode, double grpdly) {
    const double c = aqMode != 0 ? -360.0 : -180.0;
    // The delay is rounded to single precision before the multiplication, so digits beyond a float
    // have no effect on the slope.
    return static_cast<float>(static_cast<double>(static_cast<float>(grpdly)) * c);
}

void clearWork(DmxData &d) {
    dftNull(&d.ftInfo);
    dftNull(&d.iftInfo);
    phaseNull(&d.phaseInfo);
    d = DmxData{};
}

// Also runs after a set-up that stopped half-way, hence the tests on the work vectors. The byte
// counts come from ftSize, so clearWork must stay last.
void release(DmxData &d) {
    dftFree(&d.ftInfo);
    dftFree(&d.iftInfo);
    phaseFree(&d.phaseInfo);
    if (d.rWork) unAlloc64(TAG, d.rWork, static_cast<int64_t>(d.ftSize) * 4);
    if (d.iWork) unAlloc64(TAG, d.iWork, static_cast<int64_t>(d.ftSize) * 4);
    clearWork(d);
    dmxBuffValid = 0;
}

// Prints the set-up failure and releases what was made so far.
int setupFailed(const char *message) {
    std::fputs(message, stderr);
    release(dmxData);
    return 1;
}

}  // namespace

// Forgets the plans and vectors without freeing them; a set-up still in use has to go through
// dmxFree instead.
int dmxNull() {
    clearWork(dmxData);
    dmxBuffValid = 0;
    return 0;
}

int dmxFree() {
    if (dmxBuffValid) release(dmxData);
    return 0;
}

// The old set-up is released first, so a refused argument leaves none in place. The arguments are
// checked before anything is allocated, which lets those paths return directly, while later
// failures go through setupFailed. *keepSize is written only on success.
int dmxInit(int vecSize, int validSize, int skip, int zfFlag, int decim, int dspfvs, double grpdly, double endScale,
            int aqMode, int *keepSize) {
    dmxFree();
    DmxData &d = dmxData;
    const int take = validSize < vecSize ? validSize : vecSize;
    const int headSkip = skip < vecSize ? skip : vecSize;
    const float scale = static_cast<float>(endScale);

    float slope = 0.0f;
    if (decimList(dspfvs)) {
        int32_t stored = decim != 0 ? storedDelay(decimList(dspfvs), decim) : 0;
        if (stored == 0) {
            std::fprintf(stderr, "DMX Error: Bad DECIM value %d\n", decim);
            return 1;
        }
        slope = tableSlope(aqMode, stored, decim);
    } else if ((dspfvs >= 14 && dspfvs <= 23) || dspfvs == 666) {
        slope = givenSlope(aqMode, grpdly);
    } else {
        std::fprintf(stderr, "DMX Error: Bad DSPFVS value %d\n", dspfvs);
        return 1;
    }
    if (vecSize < 1) {
        std::fprintf(stderr, "DMX Error: Bad vector size %d\n", vecSize);
        return 1;
    }
    // The end points are divided by the scale after the transforms.
    if (scale == 0.0f) {
        std::fprintf(stderr, "DMX Error: Bad first and last point scale %g\n", endScale);
        return 1;
    }

    d.endScale = scale;
    d.delay = slope / -360.0f;
    d.delayPts = static_cast<int>(d.delay);
    // With 1024 points taken and a delay of 71.625, delayPts is 71 and keepSize is 951. A delay
    // longer than the data makes it negative; the caller gets that value as it is, and dmx treats
    // it as 0.
    d.keepSize = take - d.delayPts - 2;
    d.ftSize = zfFlag ? nextPower2(vecSize) : vecSize;

    if (dftInit(&d.ftInfo, d.ftSize, 0, 1)) return setupFailed("DMX Error Initializing FFT Buffer.\n");
    if (dftInit(&d.iftInfo, d.ftSize, 1, 1)) return setupFailed("DMX Error Initializing IFT Buffer.\n");
    if (phaseInit(&d.phaseInfo, d.ftSize, 0.0, slope)) return setupFailed("DMX Error Initializing Phase Buffer.\n");
    if (!(d.rWork = fltMalloc64(TAG, d.ftSize))) return setupFailed("DMX Error Allocating Real Buffer.\n");
    if (!(d.iWork = fltMalloc64(TAG, d.ftSize))) return setupFailed("DMX Error Allocating Imaginary Buffer.\n");

    d.vecSize = vecSize;
    d.takeSize = take > 0 ? take : 0;
    d.headSkip = headSkip;
    dmxBuffValid = 1;
    *keepSize = d.keepSize;
    return 0;
}

// Needs a successful dmxInit; both arrays must hold vecSize floats and are overwritten.
int dmx(float *rdata, float *idata) {
    DmxData &d = dmxData;
    const int n = d.ftSize;
    float *re = d.rWork, *im = d.iWork;
    const int take = d.takeSize;

    for (int i = 0; i < n; i++) {
        re[i] = i < take ? rdata[i] : 0.0f;
        im[i] = i < take ? idata[i] : 0.0f;
    }
    const int last = take - 1;
    if (take > 0) {
        // With a single point taken, first and last are the same element: it is scaled twice here
        // and divided twice below, so the two steps still match.
        re[0] *= d.endScale, im[0] *= d.endScale;
        re[last] *= d.endScale, im[last] *= d.endScale;
    }

    dft(re, im, &d.ftInfo);
    phase(re, im, &d.phaseInfo);
    dft(re, im, &d.iftInfo);

    if (take > 0) {
        re[0] /= d.endScale, im[0] /= d.endScale;
        re[last] /= d.endScale, im[last] /= d.endScale;
    }
    re[0] *= 2.0f;
    im[0] *= 2.0f;

    // The ramp moved the signal toward the start, so the build-up that
    // preceded it wrapped round to the end; fold part of it back onto the
    // head. A fold longer than the work vectors would read past them.
    int fold = d.headSkip < 0 ? 0 : d.delayPts - d.headSkip;
    if (fold > n) fold = n;
    // Starts at 1 because index n - 0 would lie past the vector.
    for (int i = 1; i < fold; i++) {
        re[i] += re[n - i];
        im[i] += im[n - i];
    }

    // Must follow the fold, which reads the tail cleared here.
    for (int i = d.keepSize > 0 ? d.keepSize : 0; i < n; i++) re[i] = im[i] = 0.0f;
    for (int i = 0; i < d.vecSize; i++) {
        rdata[i] = re[i];
        idata[i] = im[i];
    }
    return 0;
}

// Gives the delay in points without touching the set-up. Codes 14 to 19 and 666, which dmxInit
// accepts with a given delay, return 1 here and leave *delay at 0.
int getDMXVal(int aqMode, int decim, int dspfvs, float *delay, double grpdly) {
    *delay = 0.0f;
    if (decimList(dspfvs)) {
        int32_t stored = decim != 0 ? storedDelay(decimList(dspfvs), decim) : 0;
        if (stored == 0) return 1;
        *delay = tableSlope(aqMode, stored, decim) / -360.0f;
        return 0;
    }
    if (dspfvs >= 20 && dspfvs <= 23) {
        *delay = givenSlope(aqMode, grpdly) / -360.0f;
        return 0;
    }
    return 1;
}

int deltaDFInit(int vecSize, int skip, int zfFlag, int *keepSize, double delay) {
    // Code 666 selects the given delay, so the decim argument plays no part. With aqMode 1 a delay
    // of 20.5 points becomes a slope of -7380 degrees, and an end scale of 1 leaves the end points
    // unchanged.
    return dmxInit(vecSize, vecSize, skip, zfFlag, 666, 666, static_cast<float>(delay), 1.0, 1, keepSize);
}

int deltaDF(float *rdata, float *idata) { return dmx(rdata, idata); }

int deltaDFNull() { return dmxNull(); }

int deltaDFFree() { return dmxFree(); }

}  // namespace vl
