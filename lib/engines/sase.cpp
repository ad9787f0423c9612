/*
 * Models time-domain data as a sum of damped oscillations and uses the model to extend or replace
 * the data. saseParms reads settings, saseInit sizes the buffers and prepares the annealer, and
 * the caller puts the measured points into inData before calling sase. Each iteration there resets
 * the variables, lets nosa search frequencies and dampings with varE as its energy, and has
 * saseEnhance move the fitted model from inData to resultData. simE serves both steps, with
 * simMode selecting fit or final synthesis. The finished result ends up in modelData.
 */
#include "engines/sase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/cmndargs.h"
#include "core/namelist.h"
#include "numeric/svdpoly.h"
#include "numeric/vstats.h"

namespace vl {

namespace {

constexpr const char *kTag = "sase";
// The position in this string is the axis index, and the letter becomes part of the option names.
constexpr char kAxes[] = "xyza";

const KeywordList modelList[] = {{"Exp", SASE_EXP}, {"Gauss", SASE_GAUSS}, {"CT", SASE_CT}, {nullptr, 0}};

const char *const helpLines[] = {
    "SASE: Simulated Annealing Spectral Enhancement:\n",
    " -nsig      [8]       Number of Model Signals.\n",
    " -ndim      [1]       Dimension Count of Model.\n",
    " -sigma     [1.0]     Std Dev of Time Domain Noise.\n",
    " -report    [0]       Report Level.\n",
    " -iter      [1]       Iteration Count.\n",
    " -replace             Replace Original with Model.\n",
    "Axis-Specific Parameters (Use -x -y -z -a...):\n",
    " -xSize     [2*SIZE]  Final Size, Pts.\n",
    " -xFreqTol  [0.01]    Freq Tolerance, Pts.\n",
    " -xDampMin  [0.00]    Min Dampening Factor.\n",
    " -xDampMax  [2.00]    Max Dampening Factor.\n",
    " -xDampTol  [0.01]    Dampening Factor Tolerance.\n",
    " -xDampInit [0.00]    Initial Dampening Factor.\n",
    " -xP0       [0.0]     Required Zero-Order Phase.\n",
    " -xP1       [0.0]     Required First-Order Phase.\n",
    " -xModel    [Exp]     Signal Model Type; Keywords:\n",
    "                      Exp Gauss CT.\n",
    "Simulated Annealing Parameters:\n",
    " -scale     [100.0]   Energy Scale Factor.\n",
    " -tInit     [100.0]   Initial Temperature.\n",
    " -tFinal    [1.0]     Final Temperature.\n",
    " -oc        [0]       Operations Per Temperature;\n",
    "                      Use 0 for Auto.\n",
    " -tc        [100]     Temperature Step Count.\n",
    " -gc        [20]      Greedy Optimization Count.\n",
    " -rand      [54321]   Random Number Seed.\n",
};

// Variables of one signal: its amplitude, then per axis frequency and damping.
int varStride(const SaseInfo *info) { return 2 * info->ndim + 1; }
// With 2 axes each signal takes 5 variables, so signal 1, axis 1 has its frequency at 1 * 5 + 1 +
// 2 = 8 and its damping at 9.
int freqVar(const SaseInfo *info, int signal, int axis) { return signal * varStride(info) + 1 + 2 * axis; }
int dampVar(const SaseInfo *info, int signal, int axis) { return freqVar(info, signal, axis) + 1; }

// Failed calls print the message and return false, which lets saseInit chain several requests with
// || and stop at the first failure.
bool allocate(TalliedBuffer<float> &buffer, int64_t count, const char *message) {
    if (buffer.allocate(kTag, count)) return true;
    fprintf(stderr, "%s", message);
    return false;
}

}  // namespace

// Returns null when memory runs out instead of throwing, so the caller has to test the pointer.
std::unique_ptr<SaseInfo> saseAlloc() {
    std::unique_ptr<SaseInfo> info(new (std::nothrow) SaseInfo);
    if (info) saseNull(info.get());
    return info;
}

int saseUnAlloc(std::unique_ptr<SaseInfo> &info) {
    if (info) saseFree(info.get());
    info.reset();
    return 0;
}

// The release comes first because the assignment overwrites the annealer state that nosaFree works
// on. Unlike saseFree, this needs a non-null info.
int saseNull(SaseInfo *info) {
    saseFree(info);
    *info = SaseInfo{};
    return 0;
}

// Returns 1 both after printing the help and for a model keyword that is not in the list; in
// either case the run should not go on.
int saseParms(int argc, char **argv, SaseInfo *info) {
    if (flagLoc(argc, argv, "-help")) {
        for (const char *line : helpLines) fprintf(stderr, "%s", line);
        return 1;
    }
    if (flagLoc(argc, argv, "-replace")) info->replaceMode = 1;
    intArgD(argc, argv, "-report", &info->reportLevel);
    intArgD(argc, argv, "-nsig", &info->nsig);
    intArgD(argc, argv, "-iter", &info->iterations);
    intArgD(argc, argv, "-ndim", &info->ndim);
    fltArgD(argc, argv, "-sigma", &info->sigma);
    fltArgD(argc, argv, "-scale", &info->scale);

    // Option names are put together per axis, such as "-xDampInit", and the longest fits well
    // within the buffer.
    char flag[32];
    for (int k = 0; k < SASE_MAXDIM; k++) {
        const char c = kAxes[k];
        snprintf(flag, sizeof(flag), "-%cSize", c);
        intArgD(argc, argv, flag, &info->finalSize[k]);
        const struct {
            const char *name;
            float *value;
        } floats[] = {{"FreqTol", &info->freqTol[k]},
                      {"DampMin", &info->dampMin[k]},
                      {"DampMax", &info->dampMax[k]},
                      {"DampTol", &info->dampTol[k]},
                      {"DampInit", &info->dampInit[k]},
                      {"P0", &info->p0[k]},
                      {"P1", &info->p1[k]}};
        for (const auto &f : floats) {
            snprintf(flag, sizeof(flag), "-%c%s", c, f.name);
            fltArgD(argc, argv, flag, f.value);
        }
    }
    // A separate pass after the damping options are read, so that a constant-time model overrides
    // damping values given on the command line.
    for (int k = 0; k < SASE_MAXDIM; k++) {
        snprintf(flag, sizeof(flag), "-%cModel", kAxes[k]);
        if (intStrArgD(argc, argv, flag, &info->modelType[k], modelList) < 0) return 1;
        // A constant-time axis has no decay.
        if (info->modelType[k] == SASE_CT)
            info->dampMin[k] = info->dampMax[k] = info->dampTol[k] = info->dampInit[k] = 0.0f;
    }
    fltArgD(argc, argv, "-tInit", &info->annealer.tInit);
    fltArgD(argc, argv, "-tFinal", &info->annealer.tFinal);
    intArgD(argc, argv, "-oc", &info->annealer.opsPerStep);
    intArgD(argc, argv, "-tc", &info->annealer.tempSteps);
    intArgD(argc, argv, "-gc", &info->annealer.greedyCount);
    intArgD(argc, argv, "-rand", &info->annealer.seed);
    return 0;
}

int saseInit(SaseInfo *info, const int *inSize, const int *finalSize, int iterations, int ndim, int nsig, float sigma,
             float scale, float tInit, float tFinal, const int *modelType, const float *dampMin, const float *dampMax,
             const float *dampTol, const float *dampInit, const float *freqTol, const float *p0, const float *p1,
             int replaceMode, int tempSteps, int opsPerStep, int greedyCount, int seed, int reportLevel) {
    long usedBefore = 0, reused = 0;
    getMemUsed(&usedBefore, &reused);
    // The per-axis arrays have SASE_MAXDIM entries, so this test has to come before any of them is
    // indexed.
    if (ndim < 1 || ndim > SASE_MAXDIM) {
        fprintf(stderr, "SASE Error: Bad NDIM %d.\n", ndim);
        return 1;
    }
    if (nsig < 1) {
        fprintf(stderr, "SASE Error: bad signal count %d.\n", nsig);
        return 1;
    }
    info->ndim = ndim;
    info->nsig = nsig;
    info->sigma = sigma;
    info->scale = scale;
    info->replaceMode = replaceMode;
    info->iterations = iterations;
    info->reportLevel = reportLevel;
    info->evalCount = 0;
    int64_t inPoints = 1, outPoints = 1;
    for (int k = 0; k < ndim; k++) {
        if (inSize[k] < 1) {
            fprintf(stderr, "SASE Error: bad input size %d.\n", inSize[k]);
            return 1;
        }
        info->inSize[k] = inSize[k];
        // The result is never shorter than the input: an input of 512 with a final size of 256
        // gives 512, while 1024 is kept. keepMeasured and saseEnhance rely on this when they index
        // the result by measured points.
        info->finalSize[k] = finalSize[k] < inSize[k] ? inSize[k] : finalSize[k];
        info->modelType[k] = modelType[k];
        info->dampMin[k] = dampMin[k];
        info->dampMax[k] = dampMax[k];
        info->dampTol[k] = dampTol[k];
        info->dampInit[k] = dampInit[k];
        info->freqTol[k] = freqTol[k];
        info->p0[k] = p0[k];
        info->p1[k] = p1[k];
        inPoints *= info->inSize[k];
        outPoints *= info->finalSize[k];
    }
    // One amplitude plus a frequency and a damping per axis: 8 signals in one dimension make 24
    // variables.
    info->varCount = nsig * (2 * ndim + 1);
    // Each axis doubles the number of real and imaginary combinations: 2 parts for one axis, 4 for
    // two.
    info->quadCount = 1 << ndim;
    info->inPoints = static_cast<int>(inPoints);
    info->outPoints = static_cast<int>(outPoints);

    const int64_t q = info->quadCount;
    // The basis is sized for the output points, the longer of the two lengths simE uses, so one
    // buffer serves both fit and synthesis. The fit data need only the input points.
    if (!allocate(info->basis, int64_t{nsig} * q * outPoints, "SASE Error allocating amplitude workspace.\n") ||
        !allocate(info->fitData, q * inPoints, "SASE Error allocating input workspace.\n") ||
        !allocate(info->amps, nsig, "SASE Error allocating amplitude memory.\n"))
        return 1;
    for (int c = 0; c < info->quadCount; c++)
        if (!allocate(info->inData[c], inPoints, "SASE Error allocating input memory.\n") ||
            !allocate(info->resultData[c], outPoints, "SASE Error allocating input memory.\n") ||
            !allocate(info->modelData[c], outPoints, "SASE Error allocating output memory.\n"))
            return 1;
    if (!info->vars.allocate(kTag, info->varCount)) {
        fprintf(stderr, "SASE Error allocating variables.\n");
        return 1;
    }

    // Run here for the bit count, which the automatic operation count below needs. The signal
    // maximum it also stores is computed afresh by sase at every iteration.
    const int freeBits = saseSetVars(info);
    if (freeBits < 0) return 1;
    NosaInfo &a = info->annealer;
    a.tInit = tInit;
    a.tFinal = tFinal;
    a.opsPerStep = opsPerStep;
    a.tempSteps = tempSteps;
    a.greedyCount = greedyCount;
    a.seed = seed;
    // Zero or less selects an automatic value of two and a half operations per bit, rounded down:
    // 33 bits give 165 / 2 = 82.
    if (a.opsPerStep <= 0) a.opsPerStep = 5 * freeBits / 2;
    if (int status = nosaInit(&a, info->vars.get(), info->varCount, a.tempSteps, a.opsPerStep, a.greedyCount, a.tInit,
                              a.tFinal, a.seed)) {
        fprintf(stderr, "SASE Error initializing optimization.\n");
        return status;
    }
    if (reportLevel) {
        long usedNow = 0;
        getMemUsed(&usedNow, &reused);
        fprintf(stderr, "%dD-SASE, %d Bits, %d T Steps, %d Ops/Step, %.2f MBytes\n", ndim, a.bitCount, a.tempSteps,
                a.opsPerStep, double(usedNow - usedBefore) / 1048576.0 + 0.01);
    }
    return 0;
}

// Puts every variable back to its starting value and returns the total number of bits the annealer
// may flip, or -1 when a variable cannot be coded. It needs inPoints, quadCount and the allocated
// buffers, and it stores the largest absolute input value for varE to scale by.
int saseSetVars(SaseInfo *info) {
    float maxAbs = 0.0f;
    for (int q = 0; q < info->quadCount; q++) {
        float lo = 0.0f, hi = 0.0f;
        minMax64(info->inData[q].get(), info->inPoints, &lo, &hi);
        // Both ends count, since the largest magnitude may be negative: a range of -7 to 5 gives
        // 7.
        maxAbs = std::max({maxAbs, std::fabs(lo), std::fabs(hi)});
    }
    info->maxAbs = maxAbs;

    NosaVar *vars = info->vars.get();
    int bits = 0;
    for (int j = 0; j < info->nsig; j++) {
        // The amplitude is fixed for the annealer and adds no bits, because simE solves for it by
        // least squares and writes it here.
        initFVar(&vars[j * varStride(info)], NOSA_FIXED, 1.0f, 1e17f, -1e17f, 1.0f);
        for (int k = 0; k < info->ndim; k++) {
            NosaVar *freq = &vars[freqVar(info, j, k)], *damp = &vars[dampVar(info, j, k)];
            // A variable that cannot be coded would leave the annealer flipping
            // bits of garbage: the run stops instead.
            if (initFVar(freq, NOSA_ANNEALED, float(j), float(info->inSize[k]), 0.0f, info->freqTol[k]) ||
                initFVar(damp, NOSA_ANNEALED, info->dampInit[k], info->dampMax[k], info->dampMin[k], info->dampTol[k]))
                return -1;
            bits += freq->bitCount + damp->bitCount;
        }
    }
    return bits;
}

// Builds the model from the current variables. In mode 1 it covers the measured points and first
// solves for the amplitudes; in mode 2 it covers the final size and uses the amplitudes stored in
// the variables. Mode 2 therefore needs an earlier mode 1 run, or each amplitude is still the 1
// set by saseSetVars.
int simE(NosaVar *vars, SaseInfo *info) {
    const int m = info->inSize[0], nsig = info->nsig;
    const int length = info->simMode == 1 ? m : info->finalSize[0];
    float *re = info->modelData[0].get(), *im = info->modelData[1].get(), *basis = info->basis.get();
    std::memset(re, 0, sizeof(float) * length);
    std::memset(im, 0, sizeof(float) * length);

    // Phases are given in degrees. Half of the first-order phase is added here, and the remainder
    // enters as a time delay of p1 / 360 points, so p1 = 360 delays by one point.
    const float phi0 = (info->p1[0] * 0.5f + info->p0[0]) * 3.14159265f / 180.0f;
    const float tau = info->p1[0] / 360.0f;
    for (int k = 0; k < nsig; k++) {
        const float g = vars[freqVar(info, k, 0)].value, h = vars[dampVar(info, k, 0)].value;
        // Frequencies are 1-based point positions with zero at m / 2 + 1: for m = 8, position 5 is
        // 0 and position 7 is 2 * 2 pi / 8, a quarter turn per point.
        const float omega = (g - float(m / 2 + 1)) * 6.2831853f / float(m);
        for (int l = 0; l < length; l++) {
            const float theta = (float(l) + tau) * omega + phi0;
            // Time is measured against the input size m in both modes, so the extended part
            // continues the same decay. A damping of 1 reaches exp(-pi), about 0.043, after m
            // points, and zero damping gives a constant envelope.
            const float d = h == 0.0f ? 1.0f : std::exp(-3.14159265f * h * float(l) / float(m));
            // One row per equation and one column per signal, with all real rows ahead of the
            // imaginary ones. The minus sign on the sine makes the signal turn as exp(-i theta).
            basis[int64_t{l} * nsig + k] = d * std::cos(theta);
            basis[int64_t{length + l} * nsig + k] = -d * std::sin(theta);
        }
    }
    if (info->simMode == 1) {
        // The measured values are stacked real then imaginary to match the basis rows, so one real
        // amplitude per signal is fitted to both parts at once. The solver gets a copy, which
        // leaves inData untouched for varE.
        std::memcpy(info->fitData.get(), info->inData[0].get(), sizeof(float) * m);
        std::memcpy(info->fitData.get() + m, info->inData[1].get(), sizeof(float) * m);
        svdLSMat(basis, info->fitData.get(), 2 * m, nsig, info->amps.get(), nullptr, 1);
        for (int k = 0; k < nsig; k++) vars[k * varStride(info)].value = info->amps[k];
    }
    // The basis is read again here after the solver has had it, so its contents must still be the
    // signals computed above.
    for (int k = 0; k < nsig; k++) {
        const float a = vars[k * varStride(info)].value;
        for (int l = 0; l < length; l++) {
            re[l] += a * basis[int64_t{l} * nsig + k];
            im[l] += a * basis[int64_t{length + l} * nsig + k];
        }
    }
    return 0;
}

// Energy of one trial state, called by nosa: the mean squared residual in units of sigma, times
// scale / maxAbs. With sigma 2 and every residual 4, the mean is 4; scale 100 and maxAbs 50 then
// give 8. A zero sigma or maxAbs counts as 1. The call also overwrites modelData and the
// amplitudes.
float varE(NosaVar *vars, int, void *data) {
    auto *info = static_cast<SaseInfo *>(data);
    info->simMode = 1;
    simE(vars, info);
    const float w = info->sigma != 0.0f ? 1.0f / info->sigma : 1.0f;
    const float g = info->maxAbs != 0.0f ? 1.0f / info->maxAbs : 1.0f;
    float sum = 0.0f;
    for (int q = 0; q < info->quadCount; q++) {
        const float *in = info->inData[q].get(), *model = info->modelData[q].get();
        for (int t = 0; t < info->inPoints; t++) {
            const float d = (in[t] - model[t]) * w;
            sum += d * d;
        }
    }
    sum *= 1.0f / float(info->quadCount * info->inPoints);
    info->evalCount++;
    return g * info->scale * sum;
}

int showE(NosaVar *, int, void *data, float temperature, float energy) {
    const auto *info = static_cast<const SaseInfo *>(data);
    if (info->reportLevel)
        fprintf(stderr, "N: %6d T: %9.4f E: %9.4f CHI/N: %9.4f\n", info->evalCount, temperature, energy,
                energy * info->maxAbs / info->scale);
    return 0;
}

// Takes the variables as the annealer left them, extends the model to the final size and moves it
// out of the input. It must follow a successful nosa run and be called once per iteration, since
// every call subtracts again.
int saseEnhance(SaseInfo *info) {
    NosaVar *vars = info->vars.get();
    if (info->reportLevel) {
        for (int s = 0; s < info->nsig; s++) {
            fprintf(stderr, "%4d. SIGNAL %2d HI: % e", info->iterCount, s + 1, vars[s * varStride(info)].value);
            for (int k = 0; k < info->ndim; k++) {
                const char c = static_cast<char>(kAxes[k] - 'a' + 'A');
                fprintf(stderr, " %c0: %8.4f %cDAMP: %6.4f", c, vars[freqVar(info, s, k)].value, c,
                        vars[dampVar(info, s, k)].value);
            }
            fprintf(stderr, "\n");
        }
    }
    info->simMode = 2;
    simE(vars, info);
    const int nIn = info->inSize[0], nOut = info->finalSize[0];
    for (int q = 0; q < info->quadCount; q++) {
        float *in = info->inData[q].get(), *model = info->modelData[q].get(), *result = info->resultData[q].get();
        if (info->ndim == 1) {
            // Subtracting in place leaves the residual in inData, so the next iteration fits what
            // this one missed.
            for (int t = 0; t < nIn; t++) in[t] -= model[t];
            // In keep mode the first nIn points already hold the measured data and only the points
            // beyond them receive the model; otherwise the models of all iterations add up over
            // the full length.
            for (int t = info->replaceMode == 2 ? nIn : 0; t < nOut; t++) result[t] += model[t];
        } else if (info->ndim == 2) {
            for (int j = 0; j < info->inSize[1]; j++)
                for (int t = 0; t < nIn; t++) in[int64_t{j} * nIn + t] -= model[int64_t{j} * nOut + t];
        } else {
            fprintf(stderr, "SASE Enhance Error: dim count too high.\n");
        }
    }
    return 0;
}

namespace {

// Keep mode: every measured row of the first axis goes to the start of the
// same row of the longer result, so that with more than one axis the
// measured points stay where they were measured.
void keepMeasured(SaseInfo *info, int q) {
    const int nIn = info->inSize[0];
    const int64_t rows = nIn > 0 ? info->inPoints / nIn : 0;
    for (int64_t row = 0; row < rows; row++) {
        // The row's place in the result: its index on each further axis,
        // counted with the result's sizes.
        int64_t at = 0, stride = info->finalSize[0], rest = row;
        // The row number is taken apart with the input sizes and rebuilt with the result's
        // strides. With input 4 x 3 x 2 and result 8 x 6 x 2, row 4 has index 1 on both further
        // axes and starts at 8 + 48 = 56.
        for (int k = 1; k < info->ndim; k++) {
            at += rest % info->inSize[k] * stride;
            rest /= info->inSize[k];
            stride *= info->finalSize[k];
        }
        std::memcpy(info->resultData[q].get() + at, info->inData[q].get() + row * nIn, sizeof(float) * nIn);
    }
}

}  // namespace

int sase(SaseInfo *info) {
    for (int q = 0; q < info->quadCount; q++) {
        std::memset(info->resultData[q].get(), 0, sizeof(float) * info->outPoints);
        // The measured points have to be saved before the loop, because saseEnhance turns inData
        // into residuals. With zero iterations the result is just these points, or zeros in the
        // other modes.
        if (info->replaceMode == 2) keepMeasured(info, q);
    }
    for (int i = 0; i < info->iterations; i++) {
        info->iterCount++;
        info->evalCount = 0;
        info->simMode = 1;
        float bestE = 0.0f;
        // The variables restart at each iteration, and maxAbs is taken from the current residual,
        // so the energy scale follows the shrinking data.
        int status = saseSetVars(info) < 0 ? 1 : 0;
        if (!status) status = nosa(info->vars.get(), &info->annealer, info, varE, showE, &bestE);
        if (status) {
            fprintf(stderr, "SASE Error optimizing variables.\n");
            // Returning here skips the final copy, so modelData then holds work values rather than
            // a result.
            return status;
        }
        saseEnhance(info);
    }
    // During the iterations modelData is scratch space for simE, so the accumulated result can be
    // copied there only after the last one.
    for (int q = 0; q < info->quadCount; q++)
        std::memcpy(info->modelData[q].get(), info->resultData[q].get(), sizeof(float) * info->outPoints);
    return 0;
}

// Accepts null and covers all SASE_MAXQUAD parts rather than quadCount, so it does not depend on
// the dimension count currently set. The scalar settings are kept.
int saseFree(SaseInfo *info) {
    if (!info) return 0;
    nosaFree(&info->annealer);
    for (int q = 0; q < SASE_MAXQUAD; q++) {
        info->resultData[q].release();
        info->inData[q].release();
        info->modelData[q].release();
    }
    info->basis.release();
    info->fitData.release();
    info->amps.release();
    info->vars.release();
    return 0;
}

}  // namespace vl
