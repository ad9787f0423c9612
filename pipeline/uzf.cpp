// Length, order and diagonal band of X vectors: zero fill ZF (and its
// removal), reversal REV and the diagonal band ZD.
#include <algorithm>

#include <climits>
#include <cstdint>

#include "format/fdatap.h"
#include "format/hdrcheck.h"
#include "format/specunit.h"
#include "numeric/reorder.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// Where zfExtend puts the new points. ZF_INTER also takes its own path to the final size in
// zfNewSize and can widen the sweep width in zfTimeCalibration.
enum ZfPlace { ZF_TAIL = 0, ZF_MID = 1, ZF_INTER = 2 };

// zfArgs fills this from the command line, and zfNewSize then overwrites zfSize with the final
// size, which zfExtend reads for every vector. zfCount counts doublings, halvings under -inv, or
// new points per gap under -inter.
struct ZfState {
    int zfCount = 1;
    int padCount = 0;
    bool padGiven = false;
    int zfSize = 0;
    int64_t requested = 0;  // the forward size before it is stored as an int
    int midFlag = ZF_TAIL;
    int invFlag = 0;
    int autoFlag = 0;
    int tdFlag = 0;
    int repFlag = 0;
};

int zfArgs(DataInfo *d, ZfState &zf) {
    if (hasFlag(d, "-help")) {
        printLines(
            {"ZF: Extend By Zero Filling;", "Use only one of the following:",
             " -zf   zfCnt   [1] Number of Times to Double the Size.", " -pad  padCnt      Zeros to Add.",
             " -size finSize     Final Size.", "Other Flags:", " -mid   Zero Fill in Middle.",
             " -inter Zero Fill by zfCnt Between Points.", " -auto  Round Final Size to Power of 2.",
             "Removing Previous Zero Filling:", " -inv   Extract Original Time Domain.",
             "Set Time-Domain Size for Zero Fill Extrapolation:", " -td    Set Time-Domain Size to Zero Fill Size.",
             " -notd  Do Not Change Time-Domain Size (Default).", "Extend by Repetition of Data Instead of Zeros:",
             " -rep   Extend by Repetition (Sets -td, Ignores -mid and -inter)."});
        return 1;
    }
    setIf(d, "-rep", zf.repFlag, 1);
    setIf(d, "-norep", zf.repFlag, 0);
    setIf(d, "-mid", zf.midFlag, int{ZF_MID});
    setIf(d, "-inter", zf.midFlag, int{ZF_INTER});
    setIf(d, "-inv", zf.invFlag, 1);
    setIf(d, "-auto", zf.autoFlag, 1);
    // Has to come before the next two lines, so that an explicit -notd can still undo what -rep
    // implies.
    if (zf.repFlag) zf.tdFlag = 1;
    setIf(d, "-td", zf.tdFlag, 1);
    setIf(d, "-notd", zf.tdFlag, 0);
    const bool countGiven = intValue(d, "-zf", zf.zfCount);
    zf.padGiven = intValue(d, "-pad", zf.padCount);
    intValue(d, "-size", zf.zfSize);
    // The default count of 1 would make zfNewSize halve the size. Clearing it lets a plain -inv
    // fall through to -pad or to the recorded apodSize.
    if (zf.invFlag && !countGiven) zf.zfCount = 0;
    if (zf.invFlag && zf.midFlag != ZF_TAIL) {
        return moduleError("Vorlund", ": Flags -mid/-inter and -inv\ncannot be used together.\n");
    }
    return 0;
}

// Settles the final size by precedence. Removal tries the count, then -pad, then apodSize;
// extension tries -inter, then -size, then -pad, then doubling.
void zfNewSize(DataInfo *d, ZfState &zf) {
    if (zf.invFlag) {
        int size;
        if (zf.zfCount >= 1) {
            size = d->outSize;
            // Halves once per count and never goes below one point: 1024 with a count of 2 gives
            // 512, then 256.
            for (int i = 0; i < zf.zfCount && size > 1; i++) size /= 2;
            size = std::max(size, 1);
        } else if (zf.padCount >= 1) {
            size = std::max(1, d->xSize - zf.padCount);
        } else {
            size = d->apodSize;
        }
        zf.zfSize = d->outSize = size;
        return;
    }
    // Worked out in 64 bits: doubling or multiplying a size from the command
    // line must not wrap to a small one; zfInit refuses what is too large.
    int64_t size = d->outSize;
    if (zf.midFlag == ZF_INTER) {
        zf.zfCount = std::max(zf.zfCount, 0);
        // 100 points with a count of 3 give 400. A -size value can only enlarge this result, not
        // cut it.
        size = (int64_t{zf.zfCount} + 1) * d->xSize;
        if (zf.zfSize > size) size = zf.zfSize;
    } else if (zf.zfSize != 0) {
        size = zf.zfSize;
    } else if (zf.padGiven) {
        size = int64_t{d->xSize} + zf.padCount;
    } else {
        zf.zfCount = std::max(zf.zfCount, 0);
        // Stops at the first size past the limit, so a huge count can't overflow even 64 bits, and
        // zfInit still sees a size it must refuse.
        for (int i = 0; i < zf.zfCount && size <= MAX_VECTOR_POINTS; i++) size *= 2;
    }
    // Sizes below one or past the limit skip the rounding and reach the tests in zfInit as they
    // are.
    if (zf.autoFlag && size >= 1 && size <= MAX_VECTOR_POINTS) size = nextPower264(size);
    zf.requested = size;
    zf.zfSize = d->outSize = static_cast<int>(std::clamp<int64_t>(size, INT_MIN, INT_MAX));
}

// Time-domain calibration: the new size moves the centre point, and the
// origin follows so that the carrier keeps its place.
void zfTimeCalibration(DataInfo *d, const ZfState &zf) {
    float *h = d->fdata;
    // For quadState 1 the calibration counts half as many points as the vector holds: an outSize
    // of 2048 gives m = 1024 and a centre of 513.
    const int m = d->quadState == 1 ? d->outSize / 2 : d->outSize;
    const int centre = m / 2 + 1;
    double sw = getParm(h, NDSW, 1);
    double car = getParm(h, NDCAR, 1);
    const double obs = getParm(h, NDOBS, 1);
    const double orig = getParm(h, NDORIG, 1);
    int x1 = getParmI(h, NDX1, 1), xn = getParmI(h, NDXN, 1);
    double newOrig;
    // With no region limits recorded, the carrier stays and only the origin, the frequency of the
    // last point, is recomputed. With obs 500, car 4.7, sw 8000 and m 1024, it is 2350 - 511 *
    // 7.8125 = -1642.1875.
    if (x1 == 0 && xn == 0) {
        if (zf.midFlag == ZF_INTER) sw *= zf.zfCount + 1;
        newOrig = obs * car - (m - centre) * sw / m;
    } else {
        const int n = d->xSize;
        // With a region, the carrier is first moved to the region's own centre, counted up from
        // the old origin: for n = 400 that is 199 steps of sw / 400. The limits then scale with
        // the size, so 101 becomes 202 when m is twice n.
        car = (orig + (n - 1 - n / 2) * sw / n) / obs;
        newOrig = obs * car - (m - centre) * sw / m;
        x1 = truncWord(static_cast<double>(x1) * m / n);
        xn = truncWord(static_cast<double>(xn) * m / n);
    }
    setParm(h, NDZF, 1, -d->outSize);
    setParm(h, NDCENTER, 1, centre);
    setParm(h, NDX1, 1, x1);
    setParm(h, NDXN, 1, xn);
    setParm(h, NDORIG, 1, newOrig);
    setParm(h, NDSW, 1, sw);
    setParm(h, NDCAR, 1, car);
    // A shortened vector can't hold more time-domain points than its new size. Growth leaves both
    // records alone here; zfInit raises them only when tdFlag is set.
    if (d->outSize < d->xSize) {
        setParm(h, NDTDSIZE, 1, d->outSize);
        setParm(h, NDAPOD, 1, d->outSize);
    }
}

// Both size tests come before the first header write, so a refused size leaves the header
// unchanged.
int zfInit(DataInfo *d, ZfState &zf) {
    float *h = d->fdata;
    zfNewSize(d, zf);
    // A negative -size or -pad can cut the vectors to nothing.
    if (d->outSize < 1) {
        return moduleError("ZF", ": final size %d is less than one point.\n", d->outSize);
    }
    if (zf.requested > MAX_VECTOR_POINTS)
        return moduleError("ZF", ": the final size is more than %lld points.\n",
                           static_cast<long long>(MAX_VECTOR_POINTS));
    // For transformed data the centre keeps its distance from the last point: growing 512 to 1024
    // moves it from 257 to 769, 255 points before the end in both cases.
    if (d->xFTFlag)
        setParm(h, NDCENTER, 1, static_cast<double>(getParmI(h, NDCENTER, 1)) + d->outSize - d->xSize);
    else
        zfTimeCalibration(d, zf);

    setParm(h, NDSIZE, 1, d->outSize);
    if (zf.tdFlag) {
        // Repeated frequency data counts only half its points as time domain, so an outSize of
        // 2048 records 1024.
        const int td = zf.repFlag && d->xFTFlag ? d->outSize / 2 : d->outSize;
        setParm(h, NDTDSIZE, 1, td);
        setParm(h, NDAPOD, 1, td);
    }
    // Vectors are extended in place, so the buffers must hold the larger size; main allocates them
    // after this step.
    d->maxSize = std::max(d->maxSize, d->outSize);
    return 0;
}

// Needs zfSize larger than n, which zfVector checks through outSize. Repetition is tested first
// and so overrides the placement.
void zfExtend(const ZfState &zf, float *v, int n) {
    const int extra = zf.zfSize - n;
    if (zf.repFlag)
        zfRep(v, n, extra);
    else if (zf.midFlag == ZF_INTER)
        zfInter(v, n, zf.zfCount, zf.zfSize);
    else if (zf.midFlag == ZF_MID)
        zfMid(v, n, extra);
    else
        zfTail(v, n, extra);
}

// A smaller size needs no work on the data, because the output step writes only the first outSize
// points.
int zfVector(DataInfo *d, ZfState &zf) {
    if (d->xSize < d->outSize) {
        zfExtend(zf, d->rdata, d->xSize);
        if (d->quadState == 2) zfExtend(zf, d->idata, d->xSize);
    }
    return putSlice(d);
}

// REV
struct RevState {
    int swFlag = 0;
};

int revArgs(DataInfo *d, RevState &rev) {
    if (hasFlag(d, "-help")) {
        printLines({"REV: reverse spectrum.", " -sw         Adjust Sweep Width and ppm calibration."});
        return 1;
    }
    setIf(d, "-sw", rev.swFlag, 1);
    setIf(d, "-nosw", rev.swFlag, 0);
    return 0;
}

int revInit(DataInfo *d, RevState &rev) {
    // Without -sw, or on time-domain data, the points are reversed but the header stays as it was.
    if (!rev.swFlag || !d->xFTFlag) return 0;
    float *h = d->fdata;
    const int c = getParmI(h, NDCENTER, 1);
    const double sw = getParm(h, NDSW, 1);
    const double orig = getParm(h, NDORIG, 1);
    // Points count from 1, so in 512 points the centre 257 lands on 256. Moving the origin by the
    // same number of steps, here -sw / 512, keeps the centre's frequency.
    const int mirrored = d->xSize - c + 1;
    setParm(h, NDORIG, 1, (mirrored - c) * sw / d->xSize + orig);
    setParm(h, NDCENTER, 1, mirrored);
    return 0;
}

int revVector(DataInfo *d, RevState &) {
    std::reverse(d->rdata, d->rdata + d->xSize);
    if (d->quadState == 2) std::reverse(d->idata, d->idata + d->xSize);
    return putSlice(d);
}

// ZD
struct ZdState {
    int zWidth = 1;
    float zInter = 0.0f;
    float zSlope = 0.0f;
    float zParm = 1.0f;
    int zFunc = 0;
    // The row within the current plane, counted from 1 and kept between calls.
    int sliceCount = 1;
};

int zdArgs(DataInfo *d, ZdState &zd) {
    if (hasFlag(d, "-help")) {
        printLines({"ZD: Zero Diagonal Band.", "Diagonal Location Parameters;", "Valid Units: Pts Hz ppm %",
                    " -wide  w [1] +/- Band Width, Pts.", " -x0    b [1] Diag Start Loc, Pts.",
                    "              (X-Intercept of Diagonal).", " -slope m [0] Diag Aspect Ratio X/Y.",
                    "              (Inverse Slope of Diagonal).", "              0 = Auto: M is set to",
                    "              (XSIZE*XSW)/(YSIZE*YSW)",
                    "Other Parameters:", " -func fc [0] Function Code:", "               0 = Boxcar.",
                    "               1 = Triangle.", "               2 = Sine Bell.", "               3 = Gaussian.",
                    " -g    gw [1] Gauss Width, Pts.", "              (For -func 3)", "              Pts Hz ppm %"});
        return 1;
    }
    intValue(d, "-func", zd.zFunc);
    fltValue(d, "-slope", zd.zSlope);
    return 0;
}

// These options accept units, so they are read here, where the header is at hand to convert them,
// and not in zdArgs.
int zdInit(DataInfo *d, ZdState &zd) {
    const float *h = d->fdata;
    wideArgD(d->argCount, d->argList, "-wide", &zd.zWidth, h, 1);
    wideFltArgD(d->argCount, d->argList, "-g", &zd.zParm, h, 1);
    specFltArgD(d->argCount, d->argList, "-x0", &zd.zInter, h, 1);
    // Zero asks for the automatic slope: 1024 points over 8000 Hz against 512 over 4000 Hz give 4.
    // If either width is missing, the sizes alone decide, giving 2.
    if (zd.zSlope == 0.0f) {
        float sw1 = getParm(h, NDSW, 1), sw2 = getParm(h, NDSW, 2);
        if (sw1 == 0.0f || sw2 == 0.0f) sw1 = sw2 = 1.0f;
        zd.zSlope = d->xSize * sw1 / (d->ySize * sw2);
    }
    return 0;
}

int zdVector(DataInfo *d, ZdState &zd) {
    if (int status = deldiag(d->rdata, d->idata, d->xSize, d->ySize, d->quadState, zd.sliceCount, zd.zSlope, zd.zInter,
                             zd.zParm, zd.zWidth, zd.zFunc))
        return status;
    // Starts again at 1 after ySize rows, so the band is placed afresh in each plane.
    if (++zd.sliceCount > d->ySize) zd.sliceCount = 1;
    return putSlice(d);
}

}  // namespace

// Also runs as a member of uWFT, which clears writeFlag so that putSlice writes nothing until the
// last member is done.
int uZF(DataInfo *d) { return dispatch(d, zfArgs, zfInit, zfVector); }
int uREV(DataInfo *d) { return dispatch(d, revArgs, revInit, revVector); }
int uZD(DataInfo *d) { return dispatch(d, zdArgs, zdInit, zdVector); }

}  // namespace vl
