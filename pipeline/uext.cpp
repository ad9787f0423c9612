// Region extraction EXT: keeps a range of X points of every vector and,
// optionally, only the vectors of a Y range; with -sw the calibration of
// the header follows the cut so that ppm values stay with their signals.
#include <algorithm>
#include <cstring>

#include "format/fdatap.h"
#include "format/specunit.h"
#include "numeric/reorder.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// Turns the requested limits into one settled range per axis, then cuts each vector to it as it
// passes. extArgs records the flags, and extInit resolves limits and keywords, rounds the range,
// resizes the header and, with -sw, has xCalibration and yCalibration move the ppm scale.
// extVector then skips rows outside the Y range and slides the kept points to the front of the
// buffer. The calibration functions read 1-based limits, so they must run before extInit converts
// the X pair to 0-based.
struct ExtState {
    int ix1 = 0, ix3 = 0;  // 1-based during CODE_INIT, 0-based afterwards
    // Unlike the X pair these stay 1-based, because extVector compares them with yLoc.
    int iy1 = 0, iy3 = 0;
    int leftFlag = 0, rightFlag = 0, midFlag = 0;
    int timeFlag = 0;
    int dmxFlag = 0;
    int swFlag = 0;
    int roundTo = 1;

    // Both zero means that no Y limit was given. Settled limits are at least 1, so the answer does
    // not change once extInit has filled in a missing one.
    bool hasYRange() const { return iy1 != 0 || iy3 != 0; }
};

int extArgs(DataInfo *d, ExtState &ext) {
    if (hasFlag(d, "-help")) {
        printLines({"EXT: Extract Region.", " -time         Extract Time Domain.", " -left         Extract Left Half.",
                    " -right        Extract Right Half.", " -mid          Extract Center Half.",
                    " -round n [1]  Round Size to Nearest N.", " -pow2         Round Size to Nearest Power of 2.",
                    " -sw           Adjust Sweep Width and ppm Calibration.",
                    " -df           Adjust for Digital Oversampling (Also: -dmx).",
                    "Extract Region (Pts Hz ppm %, or Keyword DF for Digital Filter Length):",
                    " -x1  xFirst [1]      X Extract Range Start.", " -xn  xLast  [XSIZE]  X Extract Range End.",
                    " -y1  yFirst [1]      Y Extract Range Start.", " -yn  yLast  [YSIZE]  Y Extract Range End.",
                    "Notes:", " 1. Use negative integers for coords in order to",
                    "    specify limit relative to last point.", " 2. Option -df is for time-domain data only."});
        return 1;
    }
    setIf(d, "-time", ext.timeFlag, 1);
    setIf(d, "-notime", ext.timeFlag, 0);
    setIf(d, "-dmx", ext.dmxFlag, 1);
    setIf(d, "-nodmx", ext.dmxFlag, 0);
    setIf(d, "-df", ext.dmxFlag, 1);
    setIf(d, "-nodf", ext.dmxFlag, 0);
    setIf(d, "-left", ext.leftFlag, 1);
    setIf(d, "-right", ext.rightFlag, 1);
    setIf(d, "-mid", ext.midFlag, 1);
    setIf(d, "-sw", ext.swFlag, 1);
    setIf(d, "-nosw", ext.swFlag, 0);
    intValue(d, "-round", ext.roundTo);
    // Tested after -round, so -pow2 wins when both are given; the negative value selects the
    // power-of-two rounding.
    setIf(d, "-pow2", ext.roundTo, -2);
    return 0;
}

// Limits: 0 means the default, the rest is clamped to the axis.
void settleLimits(int &first, int &last, int size) {
    // Defaults must be filled in before clamping, which would turn a last limit of 0 into 1. With
    // 512 points, limits 0 and 600 become 1 and 512. The pair may still be in reverse order, so
    // callers swap it.
    if (first == 0) first = 1;
    if (last == 0) last = size;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    first = std::clamp(first, 1, std::max(size, 1));
    last = std::clamp(last, 1, std::max(size, 1));
}

void xCalibration(DataInfo *d, const ExtState &ext) {
    float *h = d->fdata;
    const float sw = getParm(h, NDSW, 1), car = getParm(h, NDCAR, 1), obs = getParm(h, NDOBS, 1);
    const float orig = getParm(h, NDORIG, 1), centre = getParm(h, NDCENTER, 1);
    const int td = getParmI(h, NDTDSIZE, 1), apod = getParmI(h, NDAPOD, 1);
    const int xSize = d->xSize;
    // Cutting time-domain data changes its length but not its sweep width, so the origin is
    // rebuilt from the carrier. For n = 512 the centre is point 257 and the origin lies 255/512 of
    // the sweep width below the carrier.
    if (!d->xFTFlag) {
        const int a = std::clamp(ext.ix1, 1, std::max(apod, 1)), b = std::clamp(ext.ix3, 1, std::max(apod, 1));
        const int n = std::max(d->quadState == 1 ? d->outSize / 2 : d->outSize, 1);
        const int c = n / 2 + 1;
        setParm(h, NDSW, 1, sw);
        setParm(h, NDORIG, 1, car * obs - sw * (n - c) / n);
        setParm(h, NDCENTER, 1, c);
        // The valid sizes can only shrink: they never exceed the old value or the number of points
        // kept.
        setParm(h, NDTDSIZE, 1, std::min(td, b - a + 1));
        setParm(h, NDAPOD, 1, std::min(b - a + 1, apod));
        return;
    }
    const int m = ext.ix3 - ext.ix1 + 1;
    setParm(h, NDX1, 1, ext.ix1);
    setParm(h, NDXN, 1, ext.ix3);
    // The sweep width shrinks with the share of points kept, and the origin rises by the width cut
    // off after ix3. Keeping points 1 to 512 of 1024 over 8000 Hz gives 4000 Hz and an origin 4000
    // Hz higher. Keeping 513 to 1024 leaves the origin alone and moves centre 513 to 1.
    setParm(h, NDSW, 1, sw * (static_cast<float>(m) / xSize));
    setParm(h, NDORIG, 1, orig + sw * (xSize - ext.ix3) / xSize);
    setParm(h, NDCENTER, 1, truncWord(centre) - ext.ix1 + 1);
    setParm(h, NDTDSIZE, 1, td);
    setParm(h, NDAPOD, 1, truncWord(static_cast<float>(m) * apod / xSize));
}

void yCalibration(DataInfo *d, const ExtState &ext) {
    float *h = d->fdata;
    const float sw = getParm(h, NDSW, 2), car = getParm(h, NDCAR, 2), obs = getParm(h, NDOBS, 2);
    const float orig = getParm(h, NDORIG, 2), centre = getParm(h, NDCENTER, 2);
    const int td = getParmI(h, NDTDSIZE, 2), apod = getParmI(h, NDAPOD, 2);
    const bool interleaved = isInterleaved(h, 2) != 0;
    // f is the number of rows per point in the valid-size fields; e is the number of rows per
    // complex point, which is 2 for a real axis as well.
    const int f = interleaved ? 2 : 1;
    const int e = isRealAxis(h, 2) ? 2 : f;
    const int m = ext.iy3 - ext.iy1 + 1;
    const int ySize = d->ySize;
    if (getParmI(h, NDFTFLAG, 2) == 0) {
        // The limits count rows while the header sizes count points, so sizes are scaled up by f,
        // compared, and scaled down again. With 64 interleaved points, rows 1 to 64 of 128 leave
        // 32 points and put the centre at 17.
        const int total = apod * f;
        const int a = std::clamp(ext.iy1, 1, std::max(total, 1)), b = std::clamp(ext.iy3, 1, std::max(total, 1));
        const int k = b - a + 1;
        const int n = std::max(m / e, 1);
        const int c = n / 2 + 1;
        setParm(h, NDSW, 2, sw);
        setParm(h, NDORIG, 2, car * obs - sw * (n - c) / n);
        setParm(h, NDCENTER, 2, c);
        setParm(h, NDTDSIZE, 2, std::min(k, td * f) / f);
        setParm(h, NDAPOD, 2, std::min(k, total) / f);
        return;
    }
    setParm(h, NDX1, 2, ext.iy1);
    setParm(h, NDXN, 2, ext.iy3);
    setParm(h, NDSW, 2, sw * m / ySize);
    setParm(h, NDORIG, 2, orig + sw * (ySize - ext.iy3) / ySize);
    // In interleaved data two rows make one point: starting at row 33 means starting at point 17,
    // so the centre drops by 33 / 2 = 16.
    setParm(h, NDCENTER, 2, interleaved ? truncWord(centre) - ext.iy1 / 2 : truncWord(centre) + 1 - ext.iy1);
    setParm(h, NDTDSIZE, 2, td);
    setParm(h, NDAPOD, 2, truncWord(static_cast<float>(m) * apod / ySize));
}

int extInit(DataInfo *d, ExtState &ext) {
    float *h = d->fdata;
    // Adding a half before truncating rounds to the nearest point: 70.6 gives 71. The delay counts
    // as zero unless the first dimension code is 2.
    const int delay = getParmI(h, FDDIMORDER1, 0) == 2 ? truncWord(getParm(h, FDDMXVAL, 0) + 0.5f) : 0;
    specArgD(d->argCount, d->argList, "-x1", &ext.ix1, h, 1);
    specArgD(d->argCount, d->argList, "-x3", &ext.ix3, h, 1);
    // -x3 and -xn set the same limit, and the one read later wins; the Y pair works alike.
    specArgD(d->argCount, d->argList, "-xn", &ext.ix3, h, 1);
    specArgD(d->argCount, d->argList, "-y1", &ext.iy1, h, 2);
    specArgD(d->argCount, d->argList, "-y3", &ext.iy3, h, 2);
    specArgD(d->argCount, d->argList, "-yn", &ext.iy3, h, 2);

    settleLimits(ext.ix1, ext.ix3, d->xSize);
    // The keywords overwrite any explicit limits, and each later one overrides those before it:
    // -time, -left, -right, then -mid.
    if (ext.timeFlag) {
        ext.ix1 = 1;
        ext.ix3 = d->apodSize - (ext.dmxFlag ? delay : 0);
    }
    const int half = d->xSize / 2, quarter = d->xSize / 4;
    if (ext.leftFlag) {
        ext.ix1 = 1;
        ext.ix3 = half;
    }
    if (ext.rightFlag) {
        ext.ix1 = half + 1;
        ext.ix3 = d->xSize;
    }
    if (ext.midFlag) {
        // For 1024 points this keeps 257 to 768, the middle 512.
        ext.ix1 = quarter + 1;
        ext.ix3 = half + quarter;
    }
    // Only the valid time-domain size can leave the range without points
    // or beyond the vector; cutting there would write points that are not
    // data.
    if (ext.ix3 < 1 || ext.ix1 > d->xSize || ext.ix3 > d->xSize) {
        return moduleError("EXT", ": extract range %d to %d is empty or outside the %d points of X.\n", ext.ix1,
                           ext.ix3, d->xSize);
    }
    // Limits given in reverse order are accepted, but roundReg and the size computed below need
    // them ascending.
    if (ext.ix3 < ext.ix1) std::swap(ext.ix1, ext.ix3);
    roundReg(&ext.ix1, &ext.ix3, d->xSize, ext.roundTo);

    if (ext.hasYRange()) {
        // Dropped vectors would leave their status bytes behind.
        if (d->varCount) {
            return moduleError("EXT", ": a Y range needs a stream of known length.\n");
        }
        settleLimits(ext.iy1, ext.iy3, d->ySize);
        if (ext.iy3 < ext.iy1) std::swap(ext.iy1, ext.iy3);
        roundReg(&ext.iy1, &ext.iy3, d->ySize, ext.roundTo);
        const int rows = ext.iy3 - ext.iy1 + 1;
        setParm(h, NDSIZE, 2, rows);
        // Scales the total by the share of rows kept: 512 slices in planes of 128 rows, cut to 32
        // rows, become 128. Dividing rows by ySize first would truncate to zero.
        setFDATASliceCount64(h, d->sliceCount * rows / d->ySize);
    }
    d->outSize = ext.ix3 - ext.ix1 + 1;
    setParm(h, NDSIZE, 1, d->outSize);
    if (ext.swFlag) {
        xCalibration(d, ext);
        if (ext.hasYRange()) yCalibration(d, ext);
    }
    ext.ix1--;
    ext.ix3--;
    return 0;
}

int extVector(DataInfo *d, ExtState &ext) {
    if (d->debugLevel) fprintf(stderr, "Loc: %d Limits: %d %d\n", d->yLoc, ext.iy1, ext.iy3);
    // A row outside the range reports success without writing anything.
    if (ext.hasYRange() && (d->yLoc < ext.iy1 || d->yLoc > ext.iy3)) return 0;
    if (ext.ix1 != 0) {
        // Source and target overlap when the offset is smaller than the length kept, as in moving
        // points 256 to 767 down to 0, so memmove is needed. A range that starts at the first
        // point is already in place.
        std::memmove(d->rdata, d->rdata + ext.ix1, sizeof(float) * d->outSize);
        if (d->outQuadState == 2) std::memmove(d->idata, d->idata + ext.ix1, sizeof(float) * d->outSize);
    }
    return putSlice(d);
}

}  // namespace

int uEXT(DataInfo *d) { return dispatch(d, extArgs, extInit, extVector); }

}  // namespace vl
