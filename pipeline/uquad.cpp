// The quadrature channels of complex data: QMIX mixes N input channels,
// arriving as N consecutive vectors, into M output vectors by a complex
// coefficient matrix; QART corrects quadrature artefacts by adjusting the
// imaginary channel, I' = (1 + a) I + f R, with given values or with the
// values of a grid search on each vector.
#include <algorithm>
#include <cstring>

#include "engines/qart.h"
#include "engines/qmix.h"
#include "format/specunit.h"
#include "numeric/dft.h"
#include "numeric/hilbert.h"
#include "numeric/reorder.h"
#include "pipeline/nmraux.h"  // showInfo: the search results go to a message window with -x11
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// ---- QMIX --------------------------------------------------------------------

struct QmixState {
    EngineRecord<QMixInfo, qMixNull, qMixFree> mix;
    int timeFlag = 0;
};

// The mixing engine prints its own help and is given the command line for its own options; just
// -time is read here.
int qmixArgs(DataInfo *d, QmixState &s) {
    if (qMixHelp(d->argCount, d->argList, s.mix.get())) {
        fprintf(stderr, " -time         [No]       Adjust time domain size.\n");
        return 1;
    }
    setIf(d, "-time", s.timeFlag, 1);
    return 0;
}

// The matrix comes first: the sizes written below are scaled by outCount over inCount, which are
// taken from the record after qMixInit has succeeded.
int qmixInit(DataInfo *d, QmixState &s) {
    QMixInfo *mix = s.mix.get();
    if (qMixInit(d->argCount, d->argList, d->xSize, mix)) return 1;
    const int n = mix->inCount, m = mix->outCount;
    float *h = d->fdata;
    if (s.timeFlag) {
        // Multiplying before dividing keeps the fraction: 100 points with 1 output for 2 inputs
        // give 50, while 1 / 2 taken first would give 0.
        const int v = getParmI(h, NDAPOD, 2) * m / n;
        setParm(h, NDAPOD, 2, v);
        setParm(h, NDTDSIZE, 2, v);
    }
    setParm(h, NDSIZE, 2, m * d->ySize / n);
    setParm(h, FDQUADFLAG, 0, 0.0);
    setParm(h, NDQUADFLAG, 1, 0.0);
    d->outQuadState = 2;
    // Widened to 64 bits before the product so that a large slice total cannot overflow int. With
    // 4 inputs and 2 outputs, 1280 vectors become 640.
    if (!d->varCount) setFDATASliceCount64(h, int64_t{m} * d->sliceCount / n);
    return 0;
}

// Takes one input vector per call and returns 0 without output until the engine reports a full
// set; that call then writes outCount vectors in a row.
int qmixVector(DataInfo *d, QmixState &s) {
    QMixInfo *mix = s.mix.get();
    // Real input has no imaginary part; the buffer may hold an earlier output.
    if (d->quadState == 1) std::fill(d->idata, d->idata + d->xSize, 0.0f);
    if (!qMix64(d->rdata, d->idata, d->sliceCode, mix)) return 0;
    for (int j = 0; j < mix->outCount; j++) {
        // Each output holds xSize real values followed by xSize imaginary ones. Copying overwrites
        // the last input vector, which has been mixed by then.
        const float *out = qMixOutput(mix, j);
        std::memcpy(d->rdata, out, sizeof(float) * d->xSize);
        std::memcpy(d->idata, out + d->xSize, sizeof(float) * d->xSize);
        if (int status = putSlice(d)) return status;
    }
    return 0;
}

// ---- QART --------------------------------------------------------------------

constexpr const char *kQart = "QART";

struct QartState {
    // With -auto these hold the values found for the latest vector, replacing any given by -a and
    // -f.
    float a = 0.0f;
    float f = 0.0f;
    int autoFlag = 0;
    float aMin = -0.01f, aMax = 0.01f;
    float fMin = -0.01f, fMax = 0.01f;
    int aCount = 16, fCount = 16;
    int x1 = 0, xn = 0;  // 0 until set; 0-based after the set-up
    int y1 = 0, yn = 0;
    int head = 0, tSize = 0;
    int tdSize = 0, zfCount = 0;
    int htFlag = 0, ftFlag = 0;
    EngineRecord<HilbInfo, hilbNull, hilbFree> ht;
    EngineRecord<DFTInfo, dftNull, dftFree> ift;
    EngineRecord<DFTInfo, dftNull, dftFree> fft;
};

void qartHelp() {
    printLines({"QART: Scaling for Quad Artifacts.",
                " -a aVal  [0.0] Amplitude Adjustment.",
                " -f fVal  [0.0] Phase Adjustment.",
                "Automatic Value Determination:",
                " -auto          Automatic a and f.",
                "Freq-Domain Region for Auto Mode:",
                " -x1 xLoc1    [1] First Point to Use.",
                " -xn xLocN [SIZE] Last Point to Use.",
                " -y1 xLoc1    [1] First Slice to Use.",
                " -yn yLocN   [Y1] Last Slice to Use.",
                "Time-Domain Region for Auto Mode:",
                " -head skipPts   [0] Points to Skip.",
                " -size tSize   [ALL] Points to Use.",
                "Parameter Limits for Auto Mode:",
                " -aMin [-0.01] Minimum A Value.",
                " -aMax [+0.01] Maximum A Value.",
                " -aCnt    [16] A Increment Count.",
                " -fMin [-0.01] Minimum F Value.",
                " -fMax [+0.01] Maximum F Value.",
                " -fCnt    [16] F Increment Count.",
                "Formula:",
                " R' = R",
                " I' = (1+a)*I + f*R"});
}

int qartArgs(DataInfo *d, QartState &s) {
    if (hasFlag(d, "-help")) {
        qartHelp();
        return 1;
    }
    setIf(d, "-auto", s.autoFlag, 1);
    fltValue(d, "-a", s.a);
    fltValue(d, "-f", s.f);
    fltValue(d, "-aMin", s.aMin);
    fltValue(d, "-aMax", s.aMax);
    fltValue(d, "-fMin", s.fMin);
    fltValue(d, "-fMax", s.fMax);
    intValue(d, "-aCnt", s.aCount);
    intValue(d, "-fCnt", s.fCount);
    intValue(d, "-head", s.head);
    intValue(d, "-size", s.tSize);
    return 0;
}

void readRegion(DataInfo *d, QartState &s) {
    const auto position = [d](const char *flag, int &value, int dim) {
        specArgD(d->argCount, d->argList, flag, &value, d->fdata, dim);
    };
    position("-x1", s.x1, 1);
    position("-x3", s.xn, 1);
    position("-xn", s.xn, 1);
    position("-y1", s.y1, 2);
    position("-y3", s.yn, 2);
    position("-yn", s.yn, 2);
    if (s.x1 == 0) s.x1 = 1;
    if (s.xn == 0) s.xn = d->xSize;
    if (s.y1 == 0) s.y1 = 1;
    // Without an end the slice range shrinks to its start: -y1 5 alone means slices 5 to 5.
    if (s.yn == 0) s.yn = s.y1;
    s.x1 = std::clamp(s.x1, 1, d->xSize);
    s.xn = std::clamp(s.xn, 1, d->xSize);
    // An axis size of 0 still has to give a valid range, as std::clamp needs a lower bound that
    // does not exceed the upper.
    s.y1 = std::clamp(s.y1, 1, std::max(d->ySize, 1));
    s.yn = std::clamp(s.yn, 1, std::max(d->ySize, 1));
    s.head = std::clamp(s.head, 0, std::max(d->apodSize - 1, 0));
    s.tSize = std::clamp(s.tSize, 0, std::max(d->apodSize - s.head, 0));
    s.tdSize = std::clamp(s.tdSize, 0, d->xSize);
    // Keeps tdSize plus zfCount within the vector. If apodSize is 2000 and xSize 1024, tdSize
    // becomes 1024 and zfCount goes from -976 to 0.
    s.zfCount = std::clamp(s.zfCount, 0, d->xSize - s.tdSize);
    if (s.x1 > s.xn) std::swap(s.x1, s.xn);
    if (s.y1 > s.yn) std::swap(s.y1, s.yn);
}

int qartInit(DataInfo *d, QartState &s) {
    if (s.autoFlag && !d->xFTFlag)
        fprintf(stderr, "\nVorlund QART Warning: the Auto-Mode\nshould be used on Freq-Domain data.\n\n");
    // The second halves of rdata and idata are the search's work space.
    d->maxSize = 2 * std::max(d->maxSize, d->xSize);
    // Set before readRegion, which clamps both values. An apodSize of 512 in a vector of 1024
    // points gives 512 data points and 512 filled ones.
    s.tdSize = d->apodSize;
    s.zfCount = d->xSize - d->apodSize;
    setIf(d, "-ht", s.htFlag, 1);
    setIf(d, "-ft", s.ftFlag, 1);
    readRegion(d, s);
    if (isRealAxis(d->fdata, 1)) s.htFlag = 1;
    if (d->xFTFlag) s.ftFlag = 1;
    // Tested last, so -noht and -noft override both the explicit flags and what the header
    // implies.
    setIf(d, "-noht", s.htFlag, 0);
    setIf(d, "-noft", s.ftFlag, 0);

    if (s.htFlag && hilbInit(s.ht.get(), d->xSize, 1, 0))
        return moduleError(kQart, " preparing the Hilbert transform.\n");
    // The search transforms every trial, so its records are prepared whenever
    // it runs, whatever the domain of the data.
    if (s.ftFlag || s.autoFlag) {
        // The first record goes back to the time domain and the second returns to the frequency
        // domain; qartVector uses them in that order.
        if (dftInit(s.ift.get(), d->xSize, 1, 1) || dftInit(s.fft.get(), d->xSize, 0, 0))
            return moduleError(kQart, " preparing the Fourier transforms.\n");
    }
    // The search is given 0-based X limits, while y1 and yn stay 1-based for the comparison with
    // yLoc.
    s.x1--;
    s.xn--;
    return 0;
}

// Works in three stages: supply an imaginary part if there is none, choose a and f, then adjust
// the imaginary channel, in the time domain when ftFlag is set.
int qartVector(DataInfo *d, QartState &s) {
    const int n = d->xSize;
    if (s.htFlag)
        hilbert(d->rdata, d->idata, s.ht.get());
    else if (d->quadState == 1)
        std::fill(d->idata, d->idata + n, 0.0f);  // no imaginary part was read
    if (s.autoFlag) {
        // The chosen pair is written back to s.a and s.f, so the correction below runs the same
        // way for given and searched values.
        autoQArt(d->rdata, d->idata, d->rdata + n, d->idata + n, s.x1, s.xn, s.aMin, s.aMax, s.fMin, s.fMax, s.tdSize,
                 n, s.zfCount, s.ift.get(), s.fft.get(), s.aCount, s.fCount, &s.a, &s.f);
        // The slice range limits the message only; the search and the correction run on every
        // vector.
        if (d->yLoc >= s.y1 && d->yLoc <= s.yn) {
            snprintf(d->msgBuff, NAME_BUFF_SIZE, "Value A: %f Value F: %f", s.a, s.f);
            showInfo(d);
        }
    }
    if (s.ftFlag) dft(d->rdata, d->idata, s.ift.get());
    qArt(d->rdata, d->idata, n, s.a, s.f);
    if (s.ftFlag) {
        zfTail(d->rdata, s.tdSize, s.zfCount);
        zfTail(d->idata, s.tdSize, s.zfCount);
        dft(d->rdata, d->idata, s.fft.get());
    }
    return putSlice(d);
}

}  // namespace

int uQMIX(DataInfo *d) { return dispatch<QmixState>(d, qmixArgs, qmixInit, qmixVector); }

int uQART(DataInfo *d) { return dispatch<QartState>(d, qartArgs, qartInit, qartVector); }

}  // namespace vl
