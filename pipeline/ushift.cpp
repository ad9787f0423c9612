// Moving and resampling the points of every X vector: right and left shift
// with zero fill (RS, LS), circular shift (CS), mirror images (MIR) and
// linear interpolation to a new size (INTERPOL). With -sw each keeps the
// header's calibration with the moved points, so ppm values stay with the
// same signals.
#include <algorithm>
#include <cstdio>

#include "core/memory.h"
#include "format/specunit.h"
#include "numeric/reorder.h"
#include "numeric/vutil.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// The real vector, and the imaginary one for complex data.
template <class Op>
void eachPart(DataInfo *d, Op op) {
    op(d->rdata);
    if (d->quadState == 2) op(d->idata);
}

// -sw and -nosw; the later in this order wins.
int readSw(DataInfo *d, int &swFlag) {
    setIf(d, "-sw", swFlag, 1);
    setIf(d, "-nosw", swFlag, 0);
    return 0;
}

// ---- RS and LS ---------------------------------------------------------------

// One state for both: the shift in points, positive to the right.
struct ZeroShiftState {
    int shift = 0;
    int swFlag = 0;
};

// Stores the shift with its sign and, with -sw, moves the calibration once, before any vector is
// shifted. A spectrum gets a new origin and centre, time-domain data a new point count.
int zeroShiftInit(DataInfo *d, ZeroShiftState &s, const char *flag, int sign) {
    float *h = d->fdata;
    int points = 0;
    wideArgD(d->argCount, d->argList, flag, &points, h, 1);
    s.shift = sign * points;
    if (!s.swFlag) return 0;
    const float centre = getParm(h, NDCENTER, 1), sw = getParm(h, NDSW, 1), orig = getParm(h, NDORIG, 1);
    // A right shift by 100 turns a count of 512 into 612, since the zeros entering at the left
    // push the data along; a left shift by 600 would give -88 and is held at 0. The count cannot
    // exceed the X size either.
    const int tSize = std::clamp(d->apodSize + s.shift, 0, d->xSize);
    if (d->xFTFlag) {
        // The origin is the frequency of the last point, and frequency falls as the point number
        // rises. With a sweep width of 1000 Hz over 100 points the spacing is 10 Hz, so a right
        // shift by 5 brings a point 50 Hz higher to the end and the origin rises by 50. The
        // product with sw is a float, so no integer division takes place.
        setParm(h, NDORIG, 1, orig + sw * s.shift / d->xSize);
        setParm(h, NDCENTER, 1, static_cast<int>(centre) + s.shift);
    } else {
        d->apodSize = tSize;
        setParm(h, NDAPOD, 1, tSize);
        setParm(h, NDTDSIZE, 1, tSize);
    }
    return 0;
}

// The sign picks the direction, so -rs -3 is a left shift by 3. A zero shift takes the lShift
// branch with a count of 0, and neither routine is handed a negative count.
int zeroShiftVector(DataInfo *d, ZeroShiftState &s) {
    eachPart(d, [&](float *x) {
        if (s.shift > 0)
            rShift(x, d->xSize, s.shift);
        else
            lShift(x, d->xSize, -s.shift);
    });
    return putSlice(d);
}

int rsArgs(DataInfo *d, ZeroShiftState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"RS: Right Shift and Zero Pad.", "Valid Units: Pts Hz ppm %",
                    " -rs rsPts [0]  Right Shift Pnt Count.",
                    " -sw            Adjust Sweep Width and ppm calibration."});
        return 1;
    }
    return readSw(d, s.swFlag);
}

int lsArgs(DataInfo *d, ZeroShiftState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"LS: Left Shift and Zero Pad.", "Valid Units: Pts Hz ppm %",
                    " -ls lsPts [0]  Left Shift Pnt Count.",
                    " -sw            Adjust Sweep Width and ppm calibration."});
        return 1;
    }
    return readSw(d, s.swFlag);
}

int rsInit(DataInfo *d, ZeroShiftState &s) { return zeroShiftInit(d, s, "-rs", 1); }
int lsInit(DataInfo *d, ZeroShiftState &s) { return zeroShiftInit(d, s, "-ls", -1); }

// ---- CS ----------------------------------------------------------------------

struct CsState {
    int nCS = 0;  // right shift; negative shifts left
    int iFlag = 0;
    int swFlag = 0;
    // Scratch of one X vector for crShift, allocated once in csInit and reused for the real and
    // imaginary parts of every vector.
    TalliedBuffer<float> work;
};

int csArgs(DataInfo *d, CsState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"CS: Circular Shift.", "Valid Units: Pts Hz ppm %", " -rs rsPts  [0] Right Shift Pnt Count.",
                    " -ls lsPts  [0] Left Shift Pnt Count.", " -neg           Negate Shifted Points.",
                    " -sw            Adjust Sweep Width and ppm calibration.",
                    "Back-Compatibility Note:", " Flag -inv is equivalent to -neg"});
        return 1;
    }
    setIf(d, "-neg", s.iFlag, 1);
    setIf(d, "-inv", s.iFlag, 1);
    return readSw(d, s.swFlag);
}

int csInit(DataInfo *d, CsState &s) {
    float *h = d->fdata;
    int points = 0;
    // When -ls is present, -rs is not read at all, so the two never add up.
    if (hasFlag(d, "-ls")) {
        wideArgD(d->argCount, d->argList, "-ls", &points, h, 1);
        s.nCS = -points;
    } else {
        wideArgD(d->argCount, d->argList, "-rs", &points, h, 1);
        s.nCS = points;
    }
    if (d->debugLevel) {
        fprintf(stderr, "CS: applying %d point right-shift.\n", s.nCS);
        fprintf(stderr, "CS: size %d interleaved %d\n", d->xSize, isInterleaved(h, 1));
    }
    if (s.swFlag && d->xFTFlag) {
        const float centre = getParm(h, NDCENTER, 1), sw = getParm(h, NDSW, 1), orig = getParm(h, NDORIG, 1);
        // Moved points keep their frequencies, but those that wrap cannot: after a right shift,
        // the points brought round to the left end read one full sweep width higher than before.
        setParm(h, NDORIG, 1, s.nCS * sw / d->xSize + orig);
        setParm(h, NDCENTER, 1, static_cast<int>(centre) + s.nCS);
    }
    if (!s.work.allocate("cs", d->xSize)) return moduleError("CS", " allocating memory.\n");
    return 0;
}

int csVector(DataInfo *d, CsState &s) {
    eachPart(d, [&](float *x) { crShift(x, d->xSize, s.nCS, s.work.get(), s.iFlag); });
    return putSlice(d);
}

// ---- MIR ---------------------------------------------------------------------

struct MirState {
    int leftFlag = 1;
    int invLFlag = 0, invRFlag = 0;
    int ps90_180 = 0;  // input in the centre
    int ps0_0 = 0;     // mirror image about the first point
    int swFlag = 0;
};

int mirArgs(DataInfo *d, MirState &s) {
    if (hasFlag(d, "-help")) {
        printLines(
            {"MIR: Append Mirror Image.", "Options for Left or Right Mode:", " -left      Original on Left (Default).",
             " -right     Original on Right.", " -invl      Negate Left Half.", " -invr      Negate Right Half.",
             "Options for Center Modes:", " -center    Original in Center.",
             " -ps90-180  Original In Center, Signs Negated.", " -ps0-0     Original In Center, One-Point Shift.",
             "General:", " -sw        Adjust Sweep Width and ppm calibration."});
        return 1;
    }
    // The order of these tests matters. -center comes after -ps90-180 and clears both negations,
    // so it wins if both are given; the -invl and -invr flags and their -no forms come last and
    // can still change either half, so -ps90-180 with -noinvl negates the right half only.
    if (hasFlag(d, "-ps90-180")) s.ps90_180 = s.invLFlag = s.invRFlag = 1;
    if (hasFlag(d, "-center")) {
        s.ps90_180 = 1;
        s.invLFlag = s.invRFlag = 0;
    }
    setIf(d, "-ps0-0", s.ps0_0, 1);
    setIf(d, "-right", s.leftFlag, 0);
    setIf(d, "-left", s.leftFlag, 1);
    setIf(d, "-invl", s.invLFlag, 1);
    setIf(d, "-noinvl", s.invLFlag, 0);
    setIf(d, "-invr", s.invRFlag, 1);
    setIf(d, "-noinvr", s.invRFlag, 0);
    return readSw(d, s.swFlag);
}

int mirInit(DataInfo *d, MirState &s) {
    float *h = d->fdata;
    const float sw = getParm(h, NDSW, 1), car = getParm(h, NDCAR, 1), obs = getParm(h, NDOBS, 1);
    const float td = getParm(h, NDTDSIZE, 1), apod = getParm(h, NDAPOD, 1);
    float centre = getParm(h, NDCENTER, 1);
    // Mirroring about the first point shares that point between both halves: 512 points give 1023
    // with -ps0-0 and 1024 otherwise.
    d->outSize = 2 * d->outSize - s.ps0_0;
    d->maxSize *= 2;
    if (s.swFlag && d->xFTFlag) {
        const int length = d->outSize;
        if (s.ps90_180) {
            setParm(h, NDP0, 1, 0.0);
            setParm(h, NDP1, 1, 0.0);
            centre += d->xSize / 2;
        } else if (s.leftFlag) {
            centre += d->xSize;
        }
        // Sweep width and size both grow by r, so the point spacing stays the same: 1000 Hz over
        // 512 points becomes 2000 Hz over 1024. With -ps0-0, r is 1023 / 512, just below 2.
        const float r = static_cast<float>(length) / d->xSize;
        setParm(h, NDSW, 1, sw * r);
        setParm(h, NDORIG, 1, car * obs - sw * r * (length - centre) / length);
        setParm(h, NDZF, 1, -length);
        setParm(h, NDFTSIZE, 1, length);
        setParm(h, NDTDSIZE, 1, td * r);
        setParm(h, NDAPOD, 1, apod * r);
        setParm(h, NDCENTER, 1, centre);
    }
    // The output size differs from the input with or without -sw, so it is written outside the
    // calibration branch.
    setParm(h, NDSIZE, 1, d->outSize);
    return 0;
}

int mirVector(DataInfo *d, MirState &s) {
    const int n = d->xSize;
    if (s.ps0_0) {
        lpMirror(d->rdata, n, 0);
        // The two parts need different last arguments, 0 for real and 1 for imaginary, so eachPart
        // does not fit here. This branch also ignores the left, right, centre and negation
        // settings.
        if (d->quadState == 2) lpMirror(d->idata, n, 1);
    } else {
        eachPart(d, [&](float *x) { mirror(x, n, s.leftFlag, s.invLFlag, s.invRFlag, s.ps90_180); });
    }
    return putSlice(d);
}

// ---- INTERPOL ----------------------------------------------------------------

struct InterpolState {
    int zfCount = 1;
    int padCount = 0;
    int zfSize = 0;
    int autoFlag = 0;
    int swFlag = 0;
    TalliedBuffer<float> work;
};

int interpolArgs(DataInfo *d, InterpolState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"INTERPOL: Change Size by Interpolation;",
                    "Use only one of the following:", " -zf   zfCnt   [1] Number of Times to",
                    "                   Double the Size.", " -pad  padCnt      Number of Points Add.",
                    " -size finSize     Final Size.", "Other Options:", " -auto  Round Final Size to Power of 2.",
                    "Notes:", " 1. For convenience, this function uses the same",
                    "    arguments as Zero Fill Function ZF.", " 2. Currently, linear interpolation is used."});
        return 1;
    }
    setIf(d, "-auto", s.autoFlag, 1);
    setIf(d, "-noauto", s.autoFlag, 0);
    readSw(d, s.swFlag);
    intValue(d, "-zf", s.zfCount);
    intValue(d, "-pad", s.padCount);
    intValue(d, "-size", s.zfSize);
    return 0;
}

// Spectra: the first and last points keep their frequencies, so every
// signal keeps its ppm value; the carrier stays as it was.
void interpolSpectrumCalibration(DataInfo *d) {
    float *h = d->fdata;
    const int n = d->xSize, length = d->outSize;
    const double sw = getParm(h, NDSW, 1), orig = getParm(h, NDORIG, 1);
    const double r = static_cast<double>(length) / n;
    setParm(h, NDSIZE, 1, length);
    setParm(h, NDX1, 1, static_cast<int>(getParmI(h, NDX1, 1) * r));
    setParm(h, NDXN, 1, static_cast<int>(getParmI(h, NDXN, 1) * r));
    setParm(h, NDCENTER, 1, length / 2 + 1);
    setParm(h, NDTDSIZE, 1, length / 2);
    setParm(h, NDAPOD, 1, length / 2);
    // With a single point there is no spacing to keep, and length - 1 could be a zero divisor. The
    // size fields above are already set by now; sweep width and origin stay as they were.
    if (n < 2 || length < 2) return;
    // Output point k lies at input point 1 + (k - 1)(n - 1)/(L - 1): the
    // point spacing shrinks by (n - 1)/(L - 1), and the last point, whose
    // frequency is the origin, stays where it was.
    const double newSw = sw * (n - 1) / n * length / (length - 1);
    const double lastHz = orig;
    // Five points over 500 Hz lie 100 Hz apart; resampled to nine, the width becomes 500 * 4 / 5 *
    // 9 / 8 = 450 and the spacing 50. The first point is then 8 * 50 = 400 Hz above the origin,
    // just as 4 * 100 was before.
    setParm(h, NDSW, 1, newSw);
    setParm(h, NDORIG, 1, lastHz);
}

void interpolTimeCalibration(DataInfo *d) {
    float *h = d->fdata;
    const int length = d->outSize;
    const double sw = getParm(h, NDSW, 1), car = getParm(h, NDCAR, 1), obs = getParm(h, NDOBS, 1);
    // Data with quadState 1 count as pairs here, so a length of 1024 gives m = 512 and c = 257,
    // while other data of that length give 1024 and 513. The lower bound of 1 keeps the division
    // by m valid when the length is 1.
    const int m = std::max(d->quadState == 1 ? length / 2 : length, 1);
    const int c = m / 2 + 1;
    setParm(h, NDSIZE, 1, length);
    setParm(h, NDORIG, 1, car * obs - sw * (m - c) / m);
    setParm(h, NDCENTER, 1, c);
    setParm(h, NDTDSIZE, 1, length);
    setParm(h, NDAPOD, 1, length);
}

int interpolInit(DataInfo *d, InterpolState &s) {
    // -size beats -pad, and -pad beats -zf, whatever their order on the command line. A negative
    // -pad shrinks the vector, 1000 points with -200 giving 800, and -zf 2 multiplies the size by
    // four.
    if (s.zfSize != 0) {
        d->outSize = s.zfSize;
    } else if (s.padCount != 0) {
        d->outSize = d->xSize + s.padCount;
    } else {
        for (int k = 0; k < s.zfCount; k++) d->outSize *= 2;
    }
    if (s.autoFlag) d->outSize = nextPower2(d->outSize);
    s.zfSize = d->outSize;
    // A negative -size or a large negative -pad can bring the size below one point; stopping here
    // keeps such a size out of the header and the work buffer.
    if (d->outSize < 1) return moduleError("INTERPOL", ": final size %d is less than one point.\n", d->outSize);
    if (s.swFlag) {
        if (d->xFTFlag)
            interpolSpectrumCalibration(d);
        else
            interpolTimeCalibration(d);
    }
    setParm(d->fdata, NDSIZE, 1, d->outSize);
    d->maxSize = std::max(d->maxSize, d->outSize);
    if (!s.work.allocate("interpol", d->maxSize)) return moduleError("INTERPOL", " allocating memory.\n");
    return 0;
}

int interpolVector(DataInfo *d, InterpolState &s) {
    eachPart(d, [&](float *x) {
        // The result is built in the work buffer, since writing straight into x could overwrite
        // input points that later output points still need.
        vInterpol64(s.work.get(), x, d->xSize, d->outSize);
        std::copy(s.work.get(), s.work.get() + d->outSize, x);
    });
    return putSlice(d);
}

}  // namespace

int uRS(DataInfo *d) { return dispatch(d, rsArgs, rsInit, zeroShiftVector); }
int uLS(DataInfo *d) { return dispatch(d, lsArgs, lsInit, zeroShiftVector); }
int uCS(DataInfo *d) { return dispatch(d, csArgs, csInit, csVector); }
int uMIR(DataInfo *d) { return dispatch(d, mirArgs, mirInit, mirVector); }
int uINTERPOL(DataInfo *d) { return dispatch(d, interpolArgs, interpolInit, interpolVector); }

}  // namespace vl
