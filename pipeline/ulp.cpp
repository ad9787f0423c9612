// Linear prediction LP: extends every complex vector by predicting points
// after its data region (by default doubling its size) or before it, with
// forward, backward or averaged coefficients, root fixing, a mirror image of
// the vector for data phased 90/-180 or 0/0, and an automatic signal count.
#include <algorithm>
#include <string>
#include <vector>

#include "core/arglist.h"
#include "core/vecops.h"
#include "engines/lpc.h"
#include "engines/pkcount.h"
#include "numeric/reorder.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// Carries the options and working regions of linear prediction from the command line to each
// vector. lpArgs stores the flags, with 0 standing for "use the default" in the region fields.
// lpInit then turns them into 0-based regions, updates the header for the longer vector, shifts
// the regions if a mirror image is used, fixes the order and builds the engine, in that sequence
// because each step uses the one before. lpVector mirrors the data if asked, optionally estimates
// the signal count, predicts, removes the mirrored part and passes the vector to putSlice.
struct LpState {
    int beforeFlag = 0;
    // 0 selects the default: the vector size when predicting after the data, 1 when predicting
    // before. lpRegions shortens it if too few points precede the data.
    int predSize = 0;
    int dataX1 = 0, dataXN = 0;  // 1-based from the flags, 0-based after CODE_INIT
    int predX1 = 0;
    // origSize is the vector length including any mirror image; dataSize counts the points of the
    // data region and limits the order.
    int dataSize = 0, origSize = 0;
    int order = 8;
    int sigCount = 8;
    // These limits act only with -auto, when lpVector derives the count for each vector.
    int minSig = 4, maxSig = 8;
    // "-ord 0" asks for the largest order; the signal counts that -ord sets
    // follow the order it becomes, unless given themselves.
    bool sigFollowsOrder = false, maxFollowsOrder = false;
    int lpOpt = LPC_FORWARD;
    int fixMode = 1;
    int fitFlag = LPC_EXTRAPOLATE;
    int listFlag = 0;
    int ps90_180 = 0, ps0_0 = 0;
    int autoFlag = 0;
    int pcaFlag = 0;
    // Added to the order only with -pca and a nonzero rank word in the header.
    int extra = 0;
    int noiseWidth = 8, detectWidth = 2;
    float noiseFactor = 3.0f, sigFactor = 2.0f, fraction = 0.33f;
    float fitP0 = 0.0f, fitP1 = 0.0f;
    float fitW1 = 1.0f, fitWN = 1.0f;
    int debugFlag = 0;
    EngineRecord<LpcInfo, lpcNull, lpcFree> lp;
    // Set up only with -auto; lpVector must not use it otherwise.
    EngineRecord<PkCntInfo, pkCntNull, pkCntFree> pkCnt;
};

void lpHelp() {
    printLines({"LP: Complex Linear Prediction.",
                "Direction of Predicted Points:",
                " -after     Predict points after the data region (Default).",
                " -before    Predict points before the data region.",
                "Number of Points to Predict:",
                " -pred predPts [LP Before: 1] [LP After: SIZE]",
                "Data Region Limits:",
                " -x1 dataStart [LP Before: PREDPTS+1] [LP After: 1]",
                " -xn dataEnd   [SIZE]",
                "Extraction of LP Coeffiecients:",
                " -ord nC [8]   Number of LP Coefficients.",
                " -f            Extract Forward Coeffiecients (Default)",
                " -b            Extract Backward Coefficients.",
                " -fb           Average Forward and Backward Coefficients.",
                "Root Fixing:",
                " -fix       Perform Root Fixing (Default).",
                " -nofix     No Root fixing.",
                " -fixMode fm Specific Root Fix Mode;",
                "              1 = Fix Increasing Signals (Default for -after).",
                "              0 = No Root Finding or Fixing (Default for -before).",
                "             -1 = Fix Decreasing Signals.",
                "              2 = Find Roots, But Do Not Fix.",
                "LP Using Mirror Image:",
                " -ps90-180    Exact Mirror Image.",
                " -ps0-0       One-Point Shifted Mirror Image.",
                "Experimental Option for Extrapolation by Fitting:",
                " -fit         Extrapolate Using Fitted LP Sinusoids.",
                " -nofit       Extrapolate Using LP Coefficients (Default).",
                " -replace     Replace Original Data with LP Model (sets -fit).",
                " -fitP0 [0.0] Simulated Sinusoid Zero Order Phase (P0).",
                " -fitP1 [0.0] Simulated Sinusoid First Order Phase (P1).",
                " -list        List LP Coefficients.",
                "Experimental Options for LP Using PCA Vectors:",
                " -pca         Set LP Order to YSIZE.",
                " -extra xOrd  Amount to Increase LP Order.",
                "Auto Signal Count Estimation (Not Implemented):",
                " -sig sigCount   Signal Count.",
                " -auto           Use Automated Order.",
                " -min m [4]      Min Nonzero Count.",
                " -max m [ORDER]  Max Nonzero Count.",
                " -nw  w [8]      Noise Cell Width, Pts.",
                " -dw  w [2]      Detect Width +/- Pts.",
                " -nf  f [3.00]   Noise Threshold Factor.",
                " -sf  f [2.00]   Signal Count Factor.",
                " -fr  f [0.33]   Histogram Fraction.",
                "Notes:",
                " 1. Use -ord 0 for max order SIZE/2."});
}

// Flags in a fixed order, so that of two that set one value the later wins.
// Where the help names a flag differently from the name long in use, both
// are read, the help's name last.
int lpArgs(DataInfo *d, LpState &s) {
    if (hasFlag(d, "-help")) {
        lpHelp();
        return 1;
    }
    setIf(d, "-dbg", s.debugFlag, 1);
    setIf(d, "-before", s.beforeFlag, 1);
    // Predicting before the data turns root fixing off by default. This has to stand ahead of
    // -fix, -nofix and -fixMode below, so that they can still change it.
    if (!setIf(d, "-after", s.beforeFlag, 0) && s.beforeFlag) s.fixMode = 0;
    // The order also becomes the signal count and its maximum, so -sig and -max must be read
    // later: "-ord 12 -sig 6" gives order 12, count 6, maximum 12.
    if (intValue(d, "-ord", s.order)) {
        s.maxSig = s.sigCount = s.order;
        s.sigFollowsOrder = s.maxFollowsOrder = s.order == 0;
    }
    if (intValue(d, "-sig", s.sigCount)) s.sigFollowsOrder = false;
    intValue(d, "-min", s.minSig);
    if (intValue(d, "-max", s.maxSig)) s.maxFollowsOrder = false;
    intValue(d, "-x1", s.dataX1);
    // Three names set the same limit; if several are given, -xn wins.
    intValue(d, "-x2", s.dataXN);
    intValue(d, "-x3", s.dataXN);
    intValue(d, "-xn", s.dataXN);
    intValue(d, "-pred", s.predSize);
    intValue(d, "-extra", s.extra);
    intValue(d, "-nw", s.noiseWidth);
    intValue(d, "-dw", s.detectWidth);
    fltValue(d, "-nf", s.noiseFactor);
    fltValue(d, "-of", s.sigFactor);
    fltValue(d, "-sf", s.sigFactor);
    fltValue(d, "-fr", s.fraction);
    fltValue(d, "-p0", s.fitP0);
    fltValue(d, "-fitP0", s.fitP0);
    fltValue(d, "-p1", s.fitP1);
    fltValue(d, "-fitP1", s.fitP1);
    fltValue(d, "-w1", s.fitW1);
    fltValue(d, "-wn", s.fitWN);
    setIf(d, "-fit", s.fitFlag, int{LPC_FIT});
    setIf(d, "-nofit", s.fitFlag, int{LPC_EXTRAPOLATE});
    setIf(d, "-replace", s.fitFlag, int{LPC_REPLACE});
    setIf(d, "-list", s.listFlag, 1);
    setIf(d, "-nolist", s.listFlag, 0);
    setIf(d, "-ps90-180", s.ps90_180, 1);
    setIf(d, "-ps0-0", s.ps0_0, 1);
    setIf(d, "-auto", s.autoFlag, 1);
    setIf(d, "-pca", s.pcaFlag, 1);
    setIf(d, "-f", s.lpOpt, int{LPC_FORWARD});
    setIf(d, "-b", s.lpOpt, int{LPC_BACKWARD});
    setIf(d, "-fb", s.lpOpt, int{LPC_AVERAGE});
    setIf(d, "-fix", s.fixMode, 1);
    setIf(d, "-nofix", s.fixMode, 0);
    // Read last, so an explicit mode overrides both -fix and -nofix.
    intValue(d, "-fixMode", s.fixMode);
    // The two mirror images extend the vector differently; together they
    // have no meaning.
    if (s.ps90_180 && s.ps0_0) return moduleError("LP Mirror", ": use only one of -ps90-180 and -ps0-0.\n");
    return 0;
}

// Data and prediction regions, 0-based, and the output size they give.
void lpRegions(DataInfo *d, LpState &s) {
    const int size = d->xSize;
    if (!s.beforeFlag) {
        // A negative end counts back from the last point: -12 with 512 points means 500.
        if (s.dataXN < 0) s.dataXN += size;
        if (s.predSize == 0) s.predSize = size;
        if (s.dataX1 == 0) s.dataX1 = 1;
        if (s.dataXN == 0) s.dataXN = size;
    } else {
        if (s.predSize == 0) s.predSize = 1;
        // Leaves just enough room in front for the prediction: with 4 points to predict, the data
        // starts at point 5, still counted from 1.
        if (s.dataX1 == 0) s.dataX1 = s.predSize + 1;
        if (s.dataXN == 0) s.dataXN = size;
    }
    // Accepts limits in either order and pulls them into the vector: 600 and 1 with 512 points
    // become 1 and 512. std::clamp requires size to be at least 1.
    const int hi = std::clamp(std::max(s.dataX1, s.dataXN), 1, size);
    const int lo = std::clamp(std::min(s.dataX1, s.dataXN), 1, size);
    s.dataX1 = lo - 1;
    s.dataXN = hi - 1;
    if (!s.beforeFlag) {
        // hi counts from 1, so as a 0-based index it is already the point after the data. With 512
        // points and defaults, prediction starts at index 512 and ends before 1024.
        s.predX1 = hi;
    } else {
        s.predX1 = s.dataX1 - s.predSize;
        // Prediction cannot start before the vector. With data from index 4 and 10 points wanted,
        // the start would be -6; it becomes 0 and the size 4. If the data starts at index 0,
        // nothing is left to predict.
        if (s.predX1 < 0) {
            s.predX1 = 0;
            s.predSize = s.dataX1;
        }
    }
    if (s.fitFlag == LPC_REPLACE) s.predX1 = 1;
}

// The longer vector keeps its calibration: the centre of the time domain
// moves with the new size, and the time-domain size is the new one.
void lpHeader(DataInfo *d, int end) {
    float *h = d->fdata;
    const int size = d->xSize;
    // The end is exclusive. Prediction that stays inside the vector, such as up to 450 of 512
    // points, leaves the output size alone.
    if (end > size) {
        d->outSize = d->maxSize = end;
        setParm(h, NDSIZE, 1, end);
    }
    // The recorded data size already covers the predicted points, so centre, origin and
    // time-domain size still hold.
    if (d->apodSize >= end) return;
    d->apodSize = end;
    const float centre = getParm(h, NDCENTER, 1), car = getParm(h, NDCAR, 1), obs = getParm(h, NDOBS, 1),
                sw = getParm(h, NDSW, 1);
    int newCentre;
    if (d->xFTFlag) {
        // On a transformed axis the centre moves by the number of points added; a fractional
        // centre is truncated.
        newCentre = static_cast<int>(centre) + d->outSize - size;
    } else {
        // Real data yields half as many spectral points, so the centre is computed for half the
        // size. For n = 1024 the centre is 513, and the origin lies 511/1024 of the sweep width
        // below the carrier.
        const int n = d->quadState == 1 ? d->outSize / 2 : d->outSize;
        newCentre = n / 2 + 1;
        setParm(h, NDORIG, 1, car * obs - sw * (n - newCentre) / n);
    }
    setParm(h, NDCENTER, 1, newCentre);
    setParm(h, NDAPOD, 1, d->apodSize);
    setParm(h, NDTDSIZE, 1, d->apodSize);
}

// LP order: from the header's rank word with -pca, else the flag's, never
// above half the data region (where the least-squares system would have
// fewer equations than unknowns).
void lpOrder(DataInfo *d, LpState &s) {
    const int half = s.dataSize / 2;
    if (s.pcaFlag) {
        const int rank = getParmI(d->fdata, FDRANK, 0);
        // A zero rank word falls back to the Y size. With 512 data points, rank 10 and extra 2
        // give order 12. The cap at half applies here without a warning.
        s.order = std::min(rank != 0 ? rank + s.extra : d->ySize, half);
        if (s.order == 0) s.order = half;
    } else if (s.order == 0) {
        s.order = half;
    } else if (s.order > half) {
        // With 512 data points, -ord 300 is lowered to 256 and the user is told.
        s.order = half;
        const std::string line = " The LP order is too high. It has been reduced to " + std::to_string(half) + ".";
        printWarning(d->fdata, "Linear Prediction", {line.c_str()});
    }
    // Must wait until the order is final; these flags are set only by "-ord 0".
    if (s.sigFollowsOrder) s.sigCount = s.order;
    if (s.maxFollowsOrder) s.maxSig = s.order;
}

int lpInit(DataInfo *d, LpState &s) {
    const int size = d->xSize;
    // The exact mirror doubles the vector, 512 to 1024 points; the shifted one shares a point and
    // gives 1023.
    s.origSize = s.ps90_180 ? 2 * size : (s.ps0_0 ? 2 * size - 1 : size);
    lpRegions(d, s);
    // Called before the mirror shift below, so the header describes the vector as written, without
    // the mirrored points.
    lpHeader(d, s.predX1 + s.predSize);
    if (s.ps90_180 || s.ps0_0) {
        // The reflection is placed directly in front of point 1. A region starting later would
        // leave a gap between the two halves, so it is refused, which also rules out -before with
        // its default region.
        if (s.dataX1 != 0) return moduleError("LP Mirror", ": region must start at point 1.\n");
        const int shift = s.ps90_180 ? size : size - 1;
        // The mirrored points need room besides the prediction. With 512 points, -ps90-180 and
        // defaults, maxSize goes from 1024 to 1536, the data end from 511 to 1023 and the
        // prediction start from 512 to 1024. outSize stays 1024.
        d->maxSize += shift;
        s.dataXN += shift;
        s.predX1 += shift;
    }
    // Taken after the shift, so mirrored points count as data: 512 points with -ps90-180 give
    // 1024, and the order may reach 512 instead of 256.
    s.dataSize = s.dataXN - s.dataX1 + 1;
    lpOrder(d, s);
    if (lpcInit(s.lp.get(), s.dataX1, s.predX1, s.origSize, s.dataSize, s.predSize, s.fitP0, s.fitP1, s.fitW1, s.fitWN,
                s.order, s.sigCount, s.lpOpt, s.fixMode, s.beforeFlag, s.fitFlag, s.listFlag, s.debugFlag))
        return moduleError("LP", " initializing memory.\n");
    if (hasFlag(d, "-bad")) {
        // Read for the scripts that give it; the list does not change the result.
        std::vector<int> bad(size);
        parseLocList(d->argCount, d->argList, "-bad", bad.data(), size, 1, 0);
    }
    if (s.autoFlag && pkCntInit(size, s.noiseWidth, s.detectWidth, s.pkCnt.get(), s.noiseFactor, s.fraction))
        return moduleError("LP", " initializing peak count.\n");
    return 0;
}

int lpVector(DataInfo *d, LpState &s) {
    const int size = d->xSize;
    // Extends both arrays in place to origSize points, using the extra room lpInit added to
    // maxSize.
    if (s.ps0_0) {
        lpMirror(d->rdata, size, 0);
        lpMirror(d->idata, size, 1);
    } else if (s.ps90_180) {
        mirror(d->rdata, size, 0, 0, 0, 0);
        mirror(d->idata, size, 0, 1, 0, 0);
    }
    if (s.autoFlag) {
        int count = 0;
        float noise = 0.0f;
        if (pkCntT(d->rdata, d->idata, &count, &noise, s.pkCnt.get())) return moduleError("LP", " counting signals.\n");
        int n = static_cast<int>(static_cast<float>(count) * s.sigFactor);
        // A nonzero estimate is raised to the minimum, while 0 stays 0. With the defaults, a count
        // of 1 gives 2 and is raised to 4; a count of 3 gives 6.
        if (n != 0 && n < s.minSig) n = s.minSig;
        // The upper limits come last and so beat the minimum. The result replaces any -sig value
        // for this vector.
        s.sigCount = std::min({n, s.maxSig, s.order});
    }
    s.lp.get()->id = d->sliceCode;
    if (int status = lpc(d->rdata, d->idata, s.sigCount, s.lp.get())) {
        moduleError("LP", " processing data.\n");
        return status;
    }
    const int shift = s.ps0_0 ? size - 1 : (s.ps90_180 ? size : 0);
    // Drops the mirrored points by moving the original and predicted ones to the front. Source and
    // target overlap when outSize exceeds the shift, for example 1024 points moved by 512, so a
    // replacement copy must allow for that.
    if (shift) {
        vvCopy64(d->rdata, d->rdata + shift, d->outSize);
        vvCopy64(d->idata, d->idata + shift, d->outSize);
    }
    return putSlice(d);
}

}  // namespace

// Serves both names of the function table, LP and LPC.
int uLPC(DataInfo *d) { return dispatch(d, lpArgs, lpInit, lpVector); }

}  // namespace vl
