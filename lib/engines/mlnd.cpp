/*
 * Fits one damped complex exponential to a time-domain block at each output grid point and turns
 * the quality of the fits into a map. mlNDArgs and mlNDInit settle the sizes and buffers in
 * MlNDInfo; mlND then scales the data and starts walkGrid, which calls mlNDScore point by point
 * and mlNDMap once at the end. Within a point, scoreP0 goes through the phase combinations,
 * mlNDSignal builds the model from the vectors of ml1DBasis, and fitModel scales it against tData.
 * The model and basis buffers are overwritten for each candidate, so a record can serve one run at
 * a time.
 */
#include "engines/mlnd.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "engines/readapod.h"
#include "format/fdatap.h"
#include "numeric/reorder.h"
#include "numeric/vstats.h"
#include "numeric/vutil.h"

namespace vl {

namespace {

constexpr const char *kTag = "mlnd";
// phaseList gives the array from rListArg back under this tag, and the phase lists are allocated
// under it too.
constexpr const char *kListTag = "listArg";
constexpr int kAllPhases = 181;  // 0, 1, ... 180 degrees

const char *const helpLines[] = {
    "ML Size, Linewidth, Conv Window: (also: -x -y -z):",
    " -fSize  rN    [2*SIZE]    Output Freq-Domain Size.",
    " -p0     p0    [0.0]       Zero-Order Phase or List.",
    " -p1     p1    [0.0]       First-Order Phase.",
    " -lw     lw    [0.0]       Linewidth, Hz.",
    " -sigma  s     [1.0]       Noise Estimate.",
    " -wName  wName [None]      Window Function File.",
    "ML Reconstruction Mode:",
    " -useAmp                   Use Amplitude Mode.",
    " -nouseAmp                 Use Frequence Map Mode (Default).",
    " -sign                     Signed Frequency Map.",
    "Offset Correction:",
    " -bf     f     [0.333]     Baseline Fraction.",
    " -nobase                   Suppress Offset Correction.",
    "Input Region Limits (also -ty1 -tyn -tz1 -tzn):",
    " -tx1    itx1  [1]         First Point of Region.",
    " -txn    itxn  [TSIZE]     Last Point of Region.",
    "Output Region Limits (also -fy1 -fyn -fz1 -fzn):",
    " -fx1    ifx1  [1]         First Point of Region.",
    " -fxn    ifxn  [FSIZE]     Last Point of Region.",
    "Other Parameters:",
    " -iseed  iseed [543217]    Random Number Seed.",
    " -trials nc    [1]         Random Trials Per Freq.",
    " -ndim   n     [1]         Dimension Count (1-3).",
    " -report lev   [0]         Report Verbose Level.",
};

// A flag name with the axis letter in place of %c: ("-t%c1", 1) -> "-ty1".
struct AxisFlag {
    char text[32];
    AxisFlag(const char *format, int axis) { snprintf(text, sizeof text, format, getAxisChar(axis)); }
};

// The values after the flag as the axis's phase list: 1 when the flag is
// there but no list could be made, else 0.
int phaseList(int argc, char **argv, const char *flag, TalliedBuffer<float> &list, int &count) {
    if (!flagLoc(argc, argv, flag)) return 0;
    int n = 0;
    float *values = rListArg(argc, argv, flag, &n);
    // A negative count marks a failed list. A count of 0 leaves the axis without phases, and
    // mlNDInit later gives it the single phase 0.
    if (n < 0) return 1;
    int status = 0;
    if (n > 0) {
        if (list.allocate(kListTag, n)) {
            std::memcpy(list.get(), values, sizeof(float) * n);
            count = n;
        } else {
            status = 1;
        }
    }
    // The values now live in the axis's own buffer, so the array goes back here even when that
    // allocation failed; its size is n floats of 4 bytes.
    if (values) unAlloc64(kListTag, values, int64_t{n} * 4);
    return status;
}

// A 1-based region limit: negative values count back from the last point.
int fromEnd(int value, int size) {
    while (value < 0 && size > 0) value += size + 1;
    // With 100 points, -1 becomes 100 and -100 becomes 1; -101 becomes 0, which limitRegion then
    // raises to 1.
    return value;
}

// Clamps both limits to 1..size, puts them in order and counts the points with both ends included.
// For size 1024, limits -1 and 513 become 1024 and 513, are swapped to 513..1024 and give a count
// of 512.
void limitRegion(int &first, int &last, int size, int &count) {
    first = std::clamp(fromEnd(first, size), 1, std::max(size, 1));
    last = std::clamp(fromEnd(last, size), 1, std::max(size, 1));
    if (first > last) std::swap(first, last);
    count = last - first + 1;
}

// Floats in one block: 64 by 32 complex points in 2D have 4 components, so 4 * 2048 = 8192.
int64_t blockLength(const MlNDInfo *info) { return info->components * info->tTotal; }

// Fits the model to the data: the model is scaled in place, the amplitude
// and the RMS of the residual come back.
void fitModel(MlNDInfo *info, float &amplitude, float &rms) {
    const int64_t n = blockLength(info);
    // The scaling has to come first, because the RMS below is taken against the model as already
    // scaled.
    amplitude = vvScale64(info->tData.get(), info->model.get(), n);
    rms = vvRMS64(info->tData.get(), info->model.get(), n);
}

// The score of one output point at the frequencies f: the phases of trial 0
// are searched (best holds their list indexes for the later trials).
void scoreP0(MlNDInfo *info, const float *f, int *best, int trial, float &amplitude, float &rms) {
    float p0[ML_MAXDIM];
    auto build = [&](const int *index) {
        // Reads a phase for all four entries, used or not, which is why mlNDInit gives absent axes
        // a one-entry list.
        for (int i = 0; i < ML_MAXDIM; i++) p0[i] = info->p0List[i][index[i]];
        mlNDSignal(info, f, p0, info->p1);
    };
    bool fitted = false;
    if (trial == 0) {
        std::fill(best, best + ML_MAXDIM, 0);
        if (info->phaseCombos != 1) {
            float bestRms = 0.0f;
            int at[ML_MAXDIM] = {};
            // Tries the full product of the lists: 181 X phases and 3 Y phases cost 543 model
            // builds and fits for this one point.
            for (at[3] = 0; at[3] < info->p0Count[3]; at[3]++)
                for (at[2] = 0; at[2] < info->p0Count[2]; at[2]++)
                    for (at[1] = 0; at[1] < info->p0Count[1]; at[1]++)
                        for (at[0] = 0; at[0] < info->p0Count[0]; at[0]++) {
                            build(at);
                            float a = 0.0f, r = 0.0f;
                            fitModel(info, a, r);
                            // bestRms means nothing before the first combination, so that one is
                            // taken whatever its RMS. Later ones must be strictly lower, so a tie
                            // keeps the earlier phases.
                            const bool first = std::all_of(at, at + ML_MAXDIM, [](int i) { return i == 0; });
                            fitted = first || r < bestRms;
                            if (fitted) {
                                bestRms = r;
                                std::copy(at, at + ML_MAXDIM, best);
                                amplitude = a;
                                rms = r;
                            }
                        }
        }
    }
    // The last combination tried may have been the best: its model stands.
    if (fitted) return;
    // Reached with a single combination, on later trials, or when an earlier combination won. In
    // the last case the model buffer holds the wrong phases, so the winner is built and fitted
    // again.
    build(best);
    fitModel(info, amplitude, rms);
}

// The output grid with X fastest; `progress` is told of every new Y row
// and Z plane.
template <typename Progress>
void walkGrid(MlNDInfo *info, Progress progress) {
    int f[ML_MAXDIM] = {1, 1, 1, 1}, best[ML_MAXDIM] = {};
    // Axes beyond dimCount keep the range 1..1, so the same three loops serve 1D and 2D.
    int lo[3] = {1, 1, 1}, hi[3] = {1, 1, 1};
    for (int i = 0; i < info->dimCount && i < 3; i++) {
        lo[i] = info->fx1[i];
        hi[i] = info->fxn[i];
    }
    // Counts region points, not grid points, because the maps hold just the region. With X limits
    // 10..19, X point 12 in the second row has k = 10 + 2 = 12.
    int64_t k = 0;
    for (f[2] = lo[2]; f[2] <= hi[2]; f[2]++) {
        for (f[1] = lo[1]; f[1] <= hi[1]; f[1]++) {
            progress(f, true);
            for (f[0] = lo[0]; f[0] <= hi[0]; f[0]++, k++) {
                progress(f, false);
                mlNDScore(info, f, k, best);
            }
        }
        // Here f[1] is one past the last row, which lets a callback tell the end of a plane from a
        // new row.
        progress(f, true);
    }
    // Has to wait for the last point, since the offset is estimated from the whole map.
    mlNDMap(info);
}

}  // namespace

int mlNDNull(MlNDInfo *info) {
    // Puts the fields back to their defaults, so that options and phase counts of an earlier use
    // don't carry over; a null record is ignored.
    if (info) *info = MlNDInfo{};
    return 0;
}

int mlNDHelp(int argc, char **argv) {
    if (!flagLoc(argc, argv, "-help")) return 0;
    for (const char *line : helpLines) fprintf(stderr, "%s\n", line);
    return 1;
}

// The order of reading matters: defaults from the time sizes, then the plain flags, which set the
// X axis, then the flags with an axis letter, and last the values derived from them. A nonzero
// return means that help was printed or that a step failed, and the record is then only partly
// set.
int mlNDArgs(int argc, char **argv, MlNDInfo *info, int xSize, int ySize, int zSize, int aSize, float swX, float swY,
             float swZ, float swA) {
    if (mlNDHelp(argc, argv)) return 1;
    intArgD(argc, argv, "-ndim", &info->dimCount);
    if (info->dimCount >= ML_MAXDIM) {
        fprintf(stderr, "ML-ND Error: Maximum Dim Count is 3.\n");
        return 1;
    }
    // Without an axis no block would ever be reconstructed.
    if (info->dimCount < 1) {
        fprintf(stderr, "ML-ND Error: Unsupported Dimension Count %d.\n", info->dimCount);
        return 1;
    }
    const int sizes[ML_MAXDIM] = {xSize, ySize, zSize, aSize};
    const float sws[ML_MAXDIM] = {swX, swY, swZ, swA};
    std::string windowName[ML_MAXDIM];
    for (int i = 0; i < info->dimCount; i++) {
        info->tSize[i] = sizes[i];
        windowName[i] = "None";
        // 100 time points give 200, which becomes 256. The size flags read further down may
        // replace it.
        info->fSize[i] = nextPower2(2 * info->tSize[i]);
        info->tx1[i] = 1;
        info->txn[i] = info->tSize[i];
        info->windowSize[i] = info->tSize[i];
    }
    const struct {
        const char *on, *off;
        int *flag;
    } switches[] = {{"-useAmp", "-nouseAmp", &info->ampFlag},
                    {"-base", "-nobase", &info->baseFlag},
                    {"-sign", "-nosign", &info->signFlag}};
    for (const auto &s : switches) {
        if (flagLoc(argc, argv, s.on)) *s.flag = 1;
        // Tested after the "on" form, so the "off" form wins when both are given.
        if (flagLoc(argc, argv, s.off)) *s.flag = 0;
    }
    intArgD(argc, argv, "-report", &info->reportLevel);
    intArgD(argc, argv, "-trials", &info->trials);
    intArgD(argc, argv, "-iseed", &info->seed);
    fltArgD(argc, argv, "-sigma", &info->sigma);
    fltArgD(argc, argv, "-bf", &info->baseFraction);
    fltArgD(argc, argv, "-lw", &info->lw[0]);
    fltArgD(argc, argv, "-p1", &info->p1[0]);
    intArgD(argc, argv, "-fSize", &info->fSize[0]);
    char name[maxArgValueLength + 1];
    if (strArgD(argc, argv, "-wName", name)) windowName[0] = name;

    const char *p0Word = flagLoc(argc, argv, "-p0") ? getNthArg(argc, argv, flagLoc(argc, argv, "-p0") + 1) : nullptr;
    // The word "all" stands for 0 to 180 degrees in steps of one and has to be caught before
    // phaseList, which reads numbers.
    if (p0Word && strcasecmp(p0Word, "all") == 0) {
        if (!info->p0List[0].allocate(kListTag, kAllPhases)) {
            fprintf(stderr, "ML-ND Error: Allocating P0 List.\n");
            return 1;
        }
        for (int i = 0; i < kAllPhases; i++) info->p0List[0][i] = static_cast<float>(i);
        info->p0Count[0] = kAllPhases;
    } else if (phaseList(argc, argv, "-p0", info->p0List[0], info->p0Count[0])) {
        fprintf(stderr, "ML-ND Error: Allocating P0 List.\n");
        return 1;
    }

    for (int i = 0; i < info->dimCount; i++) {
        intArgD(argc, argv, AxisFlag("-%cfSize", i).text, &info->fSize[i]);
        // The output region defaults to the full axis, so it is set after the axis's size flag and
        // before its limit flags.
        info->fx1[i] = 1;
        info->fxn[i] = info->fSize[i];
        intArgD(argc, argv, AxisFlag("-t%c1", i).text, &info->tx1[i]);
        intArgD(argc, argv, AxisFlag("-t%cn", i).text, &info->txn[i]);
        intArgD(argc, argv, AxisFlag("-f%c1", i).text, &info->fx1[i]);
        intArgD(argc, argv, AxisFlag("-f%cn", i).text, &info->fxn[i]);
        fltArgD(argc, argv, AxisFlag("-d%c", i).text, &info->jitter[i]);
        fltArgD(argc, argv, AxisFlag("-%clw", i).text, &info->lw[i]);
        fltArgD(argc, argv, AxisFlag("-%cp1", i).text, &info->p1[i]);
        if (strArgD(argc, argv, AxisFlag("-%cwName", i).text, name)) windowName[i] = name;
        if (info->tSize[i] <= 0 || info->fSize[i] <= 0) {
            fprintf(stderr, "ML-ND Error: Negative or Zero TSIZE or FSIZE.\n");
            return 1;
        }
        // A list already made from -p0 stands, and the X form of the flag is then not read. This
        // differs from -lw and -p1, where the axis form is read later and replaces the plain one.
        if (info->p0Count[i] == 0 &&
            phaseList(argc, argv, AxisFlag("-%cp0", i).text, info->p0List[i], info->p0Count[i])) {
            fprintf(stderr, "ML-ND Error Allocating P0 arguments.\n");
            return 1;
        }
    }
    // Turns Hz into a fraction of the sweep width: 10 Hz over 5000 Hz is 0.002. A zero sweep width
    // would divide by zero, so the value is then left as given.
    for (int i = 0; i < info->dimCount; i++)
        if (sws[i] != 0.0f) info->lw[i] /= sws[i];
    for (int i = 0; i < info->dimCount; i++) {
        if (strcasecmp(windowName[i].c_str(), "None") == 0) {
            // Zero dimensions is what makes mlNDSignal leave this axis unweighted.
            info->windowDims[i] = 0;
            info->windowSize[i] = 0;
            continue;
        }
        if (int status = apodRead(&info->window[i], &info->windowDims[i], info->windowSize, windowName[i].c_str(), i,
                                  info->dimCount, info->reportLevel > 1)) {
            fprintf(stderr, "ML-ND Error reading kernel file %s\n", windowName[i].c_str());
            return status;
        }
    }
    // A real and an imaginary part per axis double the count each time: 2 in 1D, 4 in 2D, 8 in 3D.
    info->components = 1 << info->dimCount;
    info->tTotal = info->fTotal = info->tRegionTotal = info->fRegionTotal = 1;
    for (int i = 0; i < info->dimCount; i++) {
        // The limits must be final before the products below, because mlNDInit allocates the maps
        // by fRegionTotal and walkGrid steps through exactly that many points.
        limitRegion(info->tx1[i], info->txn[i], info->tSize[i], info->tCount[i]);
        limitRegion(info->fx1[i], info->fxn[i], info->fSize[i], info->fCount[i]);
        info->tTotal *= info->tSize[i];
        info->fTotal *= info->fSize[i];
        info->tRegionTotal *= info->tCount[i];
        info->fRegionTotal *= info->fCount[i];
    }
    return 0;
}

// Allocates by the totals that mlNDArgs computed, so it must follow that call. tData gets its
// storage here, and the caller can fill it only afterwards. A failure returns 1, 4 or 5 depending
// on the buffer group.
int mlNDInit(MlNDInfo *info) {
    // Random numbers serve only the jitter, which mlNDScore applies from two trials upwards. The
    // same seed then repeats the same jitter.
    if (info->trials > 1) srandom(static_cast<unsigned>(info->seed));
    const int64_t block = blockLength(info);
    if (!info->tData.allocate(kTag, block) || !info->model.allocate(kTag, block) ||
        !info->freqMap.allocate(kTag, info->fRegionTotal) || !info->ampMap.allocate(kTag, info->fRegionTotal) ||
        !info->workMap.allocate(kTag, info->fRegionTotal)) {
        fprintf(stderr, "ML-ND Error Allocating Time/Freq Domain Buffers.");
        return 1;
    }
    info->maxLength = 0;
    for (int i = 0; i < info->dimCount; i++) {
        const int n = std::max(info->tSize[i], info->fSize[i]);
        info->maxLength = std::max<int64_t>(info->maxLength, n);
        if (!info->basisRe[i].allocate("ml", n) || !info->basisIm[i].allocate("ml", n)) {
            fprintf(stderr, "ML-ND Error Creating 1D Basis Buffers.\n");
            return 4;
        }
    }
    info->phaseCombos = 1;
    // Covers all four entries rather than dimCount, since scoreP0 loops over and indexes each
    // list. An axis without phases gets one phase of 0 and multiplies the combinations by 1.
    for (int i = 0; i < ML_MAXDIM; i++) {
        if (info->p0Count[i] == 0) {
            if (!info->p0List[i].allocate("ml", 1)) {
                fprintf(stderr, "ML-ND Error Creating Phase Buffers.\n");
                return 5;
            }
            info->p0List[i][0] = 0.0f;
            info->p0Count[i] = 1;
        }
        info->phaseCombos *= info->p0Count[i];
    }
    if (!info->work1.allocate(kTag, info->maxLength) || !info->work2.allocate(kTag, info->maxLength)) {
        fprintf(stderr, "ML-ND Error Allocating 1D Work Buffers.");
        return 5;
    }
    return 0;
}

int mlND(MlNDInfo *info) {
    info->mlCount++;
    // mlNDScore adds to the maps when it averages trials, so the previous block's values have to
    // be cleared.
    std::fill(info->freqMap.get(), info->freqMap.get() + info->fRegionTotal, 0.0f);
    std::fill(info->ampMap.get(), info->ampMap.get() + info->fRegionTotal, 0.0f);
    std::fill(info->workMap.get(), info->workMap.get() + info->fRegionTotal, 0.0f);
    if (info->sigma == 0.0f) info->sigma = 1.0f;
    // The division is done in place: tData must be filled anew for each run, or it would be
    // divided by sigma a second time.
    vsMult64(info->tData.get(), blockLength(info), 1.0f / info->sigma);
    switch (info->dimCount) {
    case 1: return ml1D(info);
    case 2: return ml2D(info);
    case 3: return ml3D(info);
    default: fprintf(stderr, "ML-ND Error: Unsupported Dimension Count %d.\n", info->dimCount); return 1;
    }
}

int mlNDFree(MlNDInfo *info) { return mlNDNull(info); }

int ml1D(MlNDInfo *info) {
    const int last = info->fxn[0], size = info->fSize[0];
    walkGrid(info, [&](const int *f, bool row) {
        // Row calls are skipped; a line appears at both ends of the region and at multiples of
        // 128.
        if (row || !info->reportLevel) return;
        if (f[0] == info->fx1[0] || f[0] == last || f[0] % 128 == 0) fprintf(stderr, "ML1D %d of %d\r", f[0], size);
    });
    return 0;
}

int ml2D(MlNDInfo *info) {
    walkGrid(info, [&](const int *f, bool row) {
        // The closing call of a plane has f[1] past fxn[1] and prints nothing here, while ml3D
        // uses it to end its line.
        if (!row || !info->reportLevel || f[1] > info->fxn[1]) return;
        if (f[1] == info->fx1[1] || f[1] == info->fxn[1] || f[1] % 16 == 0)
            fprintf(stderr, "ML2D %3d. %3d of %3d\r", info->mlCount, f[1], info->fSize[1]);
    });
    return 0;
}

int ml3D(MlNDInfo *info) {
    walkGrid(info, [&](const int *f, bool row) {
        if (!row || !info->reportLevel) return;
        if (f[1] > info->fxn[1])
            fprintf(stderr, "\n");
        else
            fprintf(stderr, "ML3D Y %d of %d Z %d of %d\r", f[1], info->fSize[1], f[2], info->fSize[2]);
    });
    return 0;
}

// Scores one grid point into entry `index` of the maps. freqMap gets the negated residual RMS, so
// a better fit gives a higher value. With several trials both maps receive the mean, each trial
// adding its share, and bestP0 carries the phases found in trial 0 to the later ones.
void mlNDScore(MlNDInfo *info, const int *freq, int64_t index, int *bestP0) {
    float f[ML_MAXDIM] = {};
    for (int i = 0; i < ML_MAXDIM; i++) f[i] = static_cast<float>(freq[i]);
    float amplitude = 0.0f, rms = 0.0f;
    if (info->trials < 2) {
        scoreP0(info, f, bestP0, 0, amplitude, rms);
        info->ampMap[index] = amplitude;
        info->freqMap[index] = -rms;
        return;
    }
    const float share = 1.0f / static_cast<float>(info->trials);
    for (int t = 0; t < info->trials; t++) {
        // When phases are searched, trial 0 stays on the grid frequency, so the phases are chosen
        // there and not at a shifted point.
        const bool exact = t == 0 && info->phaseCombos >= 2;
        for (int i = 0; i < info->dimCount; i++) {
            if (exact) continue;
            const float u = static_cast<float>(random()) * 4.656612873077392578125e-10f;  // 2^-31
            // Maps u from 0..1 to a shift of at most the jitter either way: for point 10, jitter
            // 0.5 and u = 0.75 the frequency is 10.25.
            f[i] = static_cast<float>(freq[i]) + info->jitter[i] * (2.0f * u - 1.0f);
        }
        scoreP0(info, f, bestP0, t, amplitude, rms);
        info->ampMap[index] += amplitude * share;
        info->freqMap[index] -= rms * share;
    }
}

// Fills one axis's real and imaginary vectors with an exponential at grid position freq, which may
// be fractional. All n points are written, with zeros outside x1..xn, so nothing from an earlier
// build remains. A linewidth of 0 gives r = 1, no damping.
void ml1DBasis(float *re, float *im, int x1, int xn, int n, int fSize, float freq, float p0, float p1, float lw) {
    // Zero frequency sits at point fSize / 2 + 1: for 256 points, point 129 gives 0 and point 1
    // gives -pi radians per time point.
    const float omega = (freq - static_cast<float>(fSize / 2 + 1)) * 6.2831853f / static_cast<float>(fSize);
    const float decay = lw * -1.570796325f / static_cast<float>(n);
    const float offset = (p1 * 0.5f + p0) * 3.14159265f / 180.0f;
    for (int j = 0; j < n; j++) {
        if (j < x1 - 1 || j >= xn) {
            re[j] = im[j] = 0.0f;
            continue;
        }
        const float r = std::exp(static_cast<float>(j) * decay);
        // The first-order phase acts as a time shift of p1 / 360 points, and the p1 / 2 in offset
        // makes it 0 at point 1. With p1 = 180 and 256 points it is 0 degrees at point 1 and 90 at
        // point 129.
        const float phi = (static_cast<float>(j) + p1 / 360.0f) * omega + offset;
        re[j] = r * std::cos(phi);
        im[j] = -r * std::sin(phi);
    }
}

// Writes the model in the component order of tData, because fitModel compares the two buffers
// element by element. The axis vectors are computed once, and the block is then formed from their
// products, without further exponentials or cosines.
void mlNDSignal(MlNDInfo *info, const float *freq, const float *p0, const float *p1) {
    const int dims = info->dimCount;
    for (int i = 0; i < dims; i++)
        ml1DBasis(info->basisRe[i].get(), info->basisIm[i].get(), info->tx1[i], info->txn[i], info->tSize[i],
                  info->fSize[i], freq[i], p0[i], p1[i], info->lw[i]);
    const int64_t nx = info->tSize[0];
    const int ny = dims >= 2 ? info->tSize[1] : 1, nz = dims >= 3 ? info->tSize[2] : 1;
    const float *xr = info->basisRe[0].get(), *xi = info->basisIm[0].get();
    float *out = info->model.get();
    // Every X vector of the model is an X basis vector times the Y and Z
    // factors of its row; windows weight each point of each vector.
    const float *wx = info->windowDims[0] > 0 ? info->window[0].get() : nullptr;
    const float *wy = dims >= 2 && info->windowDims[1] > 0 ? info->window[1].get() : nullptr;
    const float *wz = dims >= 3 && info->windowDims[2] > 0 ? info->window[2].get() : nullptr;
    for (int z = 0; z < nz; z++) {
        for (int half = 0; half < (dims >= 3 ? 2 : 1); half++) {
            // The Z real and Z imaginary halves are complete blocks of Y rows, so this factor is
            // fixed outside the Y loop.
            const float zf = dims >= 3 ? (half == 0 ? info->basisRe[2][z] : info->basisIm[2][z]) : 1.0f;
            for (int y = 0; y < ny; y++) {
                const int64_t row = int64_t{z} * ny + y;
                float g = 1.0f;
                // A Y kernel of one dimension has a weight per Y point; one of two or more has its
                // own weights for each Z plane, reached through row.
                if (wy) g *= wy[info->windowDims[1] >= 2 ? row : y];
                if (wz) g *= wz[z];
                // A one-dimensional X kernel is shared by all rows; a two-dimensional one has an X
                // vector per Y point, a larger one a vector per Y and Z point.
                const float *wRow = !wx                        ? nullptr
                                    : info->windowDims[0] == 1 ? wx
                                                               : wx + nx * (info->windowDims[0] == 2 ? y : row);
                const float yr = dims >= 2 ? info->basisRe[1][y] * zf : 1.0f;
                const float yi = dims >= 2 ? info->basisIm[1][y] * zf : 0.0f;
                // Each pair is a Y factor and a choice of X real (0) or X imaginary (1), in
                // storage order. In 1D only the first two pairs are visited, and their Y factor is
                // replaced by 1.
                const float factors[4][2] = {{yr, 0}, {yr, 1}, {yi, 0}, {yi, 1}};
                for (int v = 0; v < (dims >= 2 ? 4 : 2); v++) {
                    const float *basis = factors[v][1] == 0 ? xr : xi;
                    const float c = (dims >= 2 ? factors[v][0] : 1.0f) * g;
                    if (wRow)
                        for (int64_t x = 0; x < nx; x++) out[x] = basis[x] * c * wRow[x];
                    else
                        for (int64_t x = 0; x < nx; x++) out[x] = basis[x] * c;
                    // Moves on one X vector at a time; a 2D block takes 4 * ny of them, which is
                    // components * tTotal floats.
                    out += nx;
                }
            }
        }
    }
}

void mlNDMap(MlNDInfo *info) {
    const int64_t n = info->fRegionTotal;
    float *map = info->freqMap.get();
    // In amplitude mode the map is the plain fitted amplitudes; neither the offset nor the sign
    // step applies.
    if (info->ampFlag) {
        std::memcpy(map, info->ampMap.get(), sizeof(float) * n);
        return;
    }
    if (info->baseFlag) {
        // The map holds negated residual RMS values, so adding the RMS of the data gives the part
        // explained: 5 for the data and 3 for the residual give 5 - 3 = 2.
        vsAdd64(map, n, vRMS64(info->tData.get(), blockLength(info)));
        // The offset is estimated on a copy, so the map keeps its values and order whatever
        // getBase64 does to its input.
        std::memcpy(info->workMap.get(), map, sizeof(float) * n);
        float base = 0.0f;
        getBase64(info->workMap.get(), n, &base, info->baseFraction);
        vsAdd64(map, n, -base);
    }
    // The sign comes from the amplitude alone; a negative value left by the offset step turns
    // positive where the amplitude isn't negative.
    if (info->signFlag)
        for (int64_t i = 0; i < n; i++) map[i] = info->ampMap[i] < 0.0f ? -std::fabs(map[i]) : std::fabs(map[i]);
}

}  // namespace vl
