// Baseline corrections of 1D vectors: straight lines between nodes (BASE),
// a polynomial through chosen or detected baseline points in the frequency
// or the time domain (POLY), and a smoothed running median of the local
// extrema (MED). The real vector is corrected, and the imaginary one too for
// complex data.
#include <algorithm>
#include <vector>

#include "core/arglist.h"
#include "core/memory.h"
#include "engines/basemask.h"
#include "engines/poly.h"
#include "engines/polyfit.h"
#include "engines/subtmed.h"
#include "format/specunit.h"
#include "numeric/reorder.h"
#include "numeric/vstats.h"
#include "pipeline/seqdata.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// The positions listed after -nl, in points of X; false after a bad unit.
bool nodeListArg(DataInfo *d, std::vector<int> &nodes) {
    int count = 0;
    const char *const *words = ptrListArg(d->argCount, d->argList, "-nl", &count);
    // Clearing first means that an absent -nl gives an empty list and success, so callers need not
    // treat it as an error.
    nodes.clear();
    if (!words || count < 1) return true;
    int *points = specList2Pnt(const_cast<char *const *>(words), count, d->fdata, 1);
    if (!points) return false;
    // The positions are copied into the vector so that the converted array can be released at
    // once. The size given back must match the array, count times the size of an int.
    nodes.assign(points, points + count);
    unAlloc64("spec", points, count * static_cast<int64_t>(sizeof(int)));
    return true;
}

// ---- BASE ----------------------------------------------------------------

struct BaseState {
    // Node positions are 1-based, kept within the vector and in ascending order once baseInit has
    // run.
    std::vector<int> nodes;
    int nodeWidth = 0;
    int useFirst = 0, useLast = 0;
    // One work area of xSize points, used in turn for the real and the imaginary vector.
    TalliedBuffer<float> work;
};

int baseArgs(DataInfo *d, BaseState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"BASE: Linear Baseline Corrections.", "Baseline Node Coordinates;", "Valid Units: Pts Hz ppm %",
                    " -nl xList [None] Node List", " -nw          [0] Node Width +/- Pts.",
                    " -first      [No] Use First Points.", " -last       [No] Use Last Points."});
        return 1;
    }
    s.useFirst = hasFlag(d, "-first");
    s.useLast = hasFlag(d, "-last");
    return 0;
}

int baseInit(DataInfo *d, BaseState &s) {
    wideArgD(d->argCount, d->argList, "-nw", &s.nodeWidth, d->fdata, 1);
    if (!nodeListArg(d, s.nodes)) return moduleError("BASE", " extracting nodes.\n");
    // Nodes outside the vector move to its nearest end instead of being dropped, so the list keeps
    // its length and may hold duplicates.
    for (int &node : s.nodes) node = std::clamp(node, 1, d->xSize);
    if (s.useFirst) s.nodes.push_back(1);
    if (s.useLast) s.nodes.push_back(d->xSize);
    // Sorting comes after the end points are appended, so the list is in order whatever the user
    // typed: "-nl 200 50 -first -last" on 512 points gives 1, 50, 200, 512.
    std::sort(s.nodes.begin(), s.nodes.end());
    if (!s.work.allocate("base", d->xSize)) return moduleError("BASE", " allocating work area.\n");
    return 0;
}

int baseVector(DataInfo *d, BaseState &s) {
    const int count = static_cast<int>(s.nodes.size());
    linBase(d->rdata, d->xSize, s.nodes.data(), count, s.nodeWidth, s.work.get());
    // The imaginary vector is corrected with the same nodes but its own values. The work area is
    // reused, so the two calls must run one after the other.
    if (d->quadState != 1) linBase(d->idata, d->xSize, s.nodes.data(), count, s.nodeWidth, s.work.get());
    return putSlice(d);
}

// ---- POLY ----------------------------------------------------------------

struct PolyState {
    // Zero has to survive as "not given" until polyInitStep fills in the ends, because
    // polyTimeDomain chooses its own starts by testing for it.
    int fitX1 = 0, fitX3 = 0, subX1 = 0, subX3 = 0;  // 1-based; 0 until given or settled
    std::vector<int> nodes;
    int nodeCount = 0, nodeWidth = 1, window = 8;
    int firstFlag = 0, lastFlag = 0, autoFlag = 0, sineFlag = 0, timeFlag = 0, filtFlag = 0, avgFlag = 0;
    int seqFlag = 0;
    int vecSize = 0;
    int order = 4, adjOrder = 0;
    float p0 = 0.0f, p1 = 0.0f;
    // Noise 0 asks for an automatic value; polyInitStep then stores the negated factor here.
    float noise = 0.0f, fraction = 0.33f, factor = 1.5f;
    // The engine's own record: polyInitStep copies the settings into it, polyMasks marks the
    // points to fit, and polySub works from both.
    EngineRecord<PolyInfo, polyNull, polyFree> poly;
};

void polyHelp() {
    printLines({"POLY: 1D Baseline Subtract.",
                "Baseline Region Coordinates;",
                "Valid Units: Pts Hz ppm %",
                " -sx1  x1   [1]     Subtraction Region.",
                " -sxn  xn   [SIZE]  Subtraction Region.",
                " -fx1  y1   [1]     Initial Fit Region.",
                " -fxn  yn   [SIZE]  Initial Fit Region.",
                " -x1   y1   [1]     Sets -sx1 and -fx1.",
                " -xn   yn   [SIZE]  Sets -sxn and -fxn.",
                " -nl   list [No]    Node List, Pts.",
                " -nw   wide [1]     Node Width +/- (Pts Hz ppm %).",
                "Other Baseline Parameters:",
                " -ord  pOrd [4]     Baseline Order.",
                " -nc   cnt  [0]     Initial Fit Nodes.",
                " -first     [No]    Use First Points.",
                " -last      [No]    Use Last Points.",
                " -avg       [No]    Use Node Averages.",
                " -filt      [No]    Use Sine Filter (Requires -avg Flag).",
                "Automated Baseline Correction:",
                " -auto      [No]    Auto Baseline.",
                " -window    [8]     Window Length (Pts Hz ppm %)",
                " -frac      [0.33]  Min Fraction of Data which is Baseline.",
                " -nf        [1.5]   Noise Factor.",
                " -noise     [0.0]   RMS Noise Value (0 for Auto).",
                "Fourier Series Correction (Not Implemented):",
                " -sine      [No]    Use Fourier Series.",
                " -p0        [0.0]   Zero Order Phase.",
                " -p1        [0.0]   First Order Phase.",
                "Time Domain Correction:",
                " -time              Sets: -avg -nw 16 -fx1 NW+4 -nc SIZE/(2*NW+1).",
                "Time Domain Adjustments:",
                " -noseq             No Adjustment for Sequential Data.",
                " -nodmx             No Adjustment for DMX Data.",
                "Time Domain Correction Notes:",
                "  Sequential Data Is Adjusted Automatically.",
                "  DMX Data Is Adjusted Automatically."});
}

int polyArgs(DataInfo *d, PolyState &s) {
    if (hasFlag(d, "-help")) {
        polyHelp();
        return 1;
    }
    // Regions, node list, node width and window are not read here but in polyInitStep, where they
    // are converted to points with the header.
    intValue(d, "-adjOrd", s.adjOrder);
    intValue(d, "-ord", s.order);
    intValue(d, "-nc", s.nodeCount);
    fltValue(d, "-p0", s.p0);
    fltValue(d, "-p1", s.p1);
    fltValue(d, "-noise", s.noise);
    fltValue(d, "-frac", s.fraction);
    fltValue(d, "-nf", s.factor);
    setIf(d, "-first", s.firstFlag, 1);
    setIf(d, "-last", s.lastFlag, 1);
    setIf(d, "-auto", s.autoFlag, 1);
    setIf(d, "-sine", s.sineFlag, 1);
    setIf(d, "-time", s.timeFlag, 1);
    setIf(d, "-filt", s.filtFlag, 1);
    setIf(d, "-avg", s.avgFlag, 1);
    return 0;
}

void polyRegions(DataInfo *d, PolyState &s) {
    const int argc = d->argCount;
    const char *const *argv = d->argList;
    const float *h = d->fdata;
    // Later calls replace earlier ones, so the order sets the priority. The common -x1 and -xn
    // fill both regions, then the specific flags narrow one: "-x1 10 -sx1 50" fits from 10 but
    // subtracts from 50. A limit not given stays 0.
    specArgD(argc, argv, "-x1", &s.subX1, h, 1);
    specArgD(argc, argv, "-xn", &s.subX3, h, 1);
    specArgD(argc, argv, "-x1", &s.fitX1, h, 1);
    specArgD(argc, argv, "-xn", &s.fitX3, h, 1);
    specArgD(argc, argv, "-sx1", &s.subX1, h, 1);
    specArgD(argc, argv, "-sx3", &s.subX3, h, 1);
    specArgD(argc, argv, "-sxn", &s.subX3, h, 1);
    specArgD(argc, argv, "-fx1", &s.fitX1, h, 1);
    specArgD(argc, argv, "-fx3", &s.fitX3, h, 1);
    specArgD(argc, argv, "-fxn", &s.fitX3, h, 1);
    wideArgD(argc, argv, "-nw", &s.nodeWidth, h, 1);
    wideArgD(argc, argv, "-window", &s.window, h, 1);
}

// Time-domain correction: averaged nodes spread over the FID, the fit
// starting past the oversampling filter's delay, and positions counted in
// the half-length vectors of sequential data.
void polyTimeDomain(DataInfo *d, PolyState &s) {
    const float *h = d->fdata;
    if (s.nodeWidth == 0) s.nodeWidth = 16;
    // The delay is used just for the dimension whose order value in the header is 2; otherwise it
    // counts as 0 and the plain start below applies.
    const float delay = getParmI(h, FDDIMORDER1, 0) == 2 ? getParm(h, FDDMXVAL, 0) : 0.0f;
    // The delay sets the starts only when the user gave neither. With node width 16 and a delay of
    // 70.6, the fit starts at 16 + 70 + 6 = 92 and the subtraction at 72, since the cast drops the
    // fraction.
    if (s.fitX1 == 0 && s.subX1 == 0) {
        if (delay != 0.0f) {
            s.fitX1 = s.nodeWidth + static_cast<int>(delay) + 6;
            s.subX1 = static_cast<int>(delay) + 2;
        }
        // This undoes the delay-based starts just set: the fit begins at node width plus 4, and
        // the subtraction start returns to 0, which later becomes point 1.
        if (hasFlag(d, "-nodmx")) {
            s.subX1 = 0;
            s.fitX1 = s.nodeWidth + 4;
        } else if (s.fitX1 == 0) {
            s.fitX1 = s.nodeWidth + 4;
        }
    } else if (s.fitX1 == 0) {
        s.fitX1 = s.nodeWidth + 4;
    }
    // As many nodes as fit side by side, each covering 2 * width + 1 points: 1024 points with
    // width 16 give 1024 / 33 = 31 nodes.
    if (s.nodeCount == 0) s.nodeCount = s.vecSize / (2 * s.nodeWidth + 1);
    s.avgFlag = 1;
    if (s.seqFlag) {
        auto half = [](int &x) {
            // Points 1 and 2 both become 1, and 3 and 4 become 2, as two stored points make one in
            // the split vectors. Zero is skipped so that it still means "not given".
            if (x != 0) x = (x - 1) / 2 + 1;
        };
        // This must run before polyInitStep fills in missing ends with vecSize, which is already
        // the half length and would be halved a second time.
        for (int *x : {&s.fitX1, &s.fitX3, &s.subX1, &s.subX3}) half(*x);
        for (int &node : s.nodes) half(node);
    }
}

// Marks the fit points from the settled regions and nodes. It runs once during setup, and again
// for each vector in automatic mode to start from fresh marks.
int polyMasks(PolyState &s) {
    return polyMask(s.poly.get(), s.fitX1, s.fitX3, s.subX1, s.subX3, s.firstFlag, s.lastFlag, s.avgFlag, s.nodeWidth,
                    s.nodeCount, s.nodes.data(), static_cast<int>(s.nodes.size()));
}

int polyInitStep(DataInfo *d, PolyState &s) {
    // Sequential handling needs -time. It halves vecSize here, and polyVector uses the same flag
    // to split and rejoin the data, so the two must agree.
    s.seqFlag = s.timeFlag && isSequentialTimeData(d) && !hasFlag(d, "-noseq");
    s.vecSize = s.seqFlag ? d->xSize / 2 : d->xSize;
    polyRegions(d, s);
    if (!nodeListArg(d, s.nodes)) return moduleError("POLY", " extracting nodes.\n");
    if (s.autoFlag && s.factor != 0.0f) {
        // A negative noise is a factor on the noise estimated per vector.
        if (s.noise == 0.0f) s.noise = -s.factor;
        s.avgFlag = 1;
    }
    // The time-domain step may change the node width, the node count and avgFlag, so it must come
    // before the settings are copied into the engine record.
    if (s.timeFlag) polyTimeDomain(d, s);

    PolyInfo *info = s.poly.get();
    // Sequential vectors reach the engine already split in two, so they are declared complex here
    // whatever the data's own state.
    info->quadState = s.seqFlag ? 2 : d->quadState;
    info->sineFlag = s.sineFlag;
    info->filtFlag = s.filtFlag;
    info->avgFlag = s.avgFlag;
    info->adjOrder = s.adjOrder;
    info->order = s.order;
    info->p0 = s.p0;
    info->p1 = s.p1;
    if (int status = polyInit(info, s.vecSize)) {
        moduleError("POLY", " initializing data.\n");
        return status;
    }
    // Missing limits are settled after polyTimeDomain has had its chance to choose them: starts
    // become 1 and ends the last point.
    for (int *first : {&s.fitX1, &s.subX1})
        if (*first == 0) *first = 1;
    for (int *last : {&s.fitX3, &s.subX3})
        if (*last == 0) *last = s.vecSize;
    // Clamping keeps every limit inside the vector, and the inner maximum keeps the clamp range
    // valid for an empty one.
    for (int *x : {&s.fitX1, &s.fitX3, &s.subX1, &s.subX3}) *x = std::clamp(*x, 1, std::max(s.vecSize, 1));
    // Limits may arrive in reverse, for instance as ppm, which falls as points rise. Swapping
    // gives polyDetect a positive length.
    if (s.subX1 > s.subX3) std::swap(s.subX1, s.subX3);
    if (s.fitX1 > s.fitX3) std::swap(s.fitX1, s.fitX3);
    if (d->debugLevel) {
        fprintf(stderr, "POLY fx1   %5d\nPOLY fx3   %5d\nPOLY sx1   %5d\nPOLY sx3   %5d\n", s.fitX1, s.fitX3, s.subX1,
                s.subX3);
        fprintf(stderr, "POLY nodes %5d\nPOLY width %5d\nPOLY size  %5d\n", static_cast<int>(s.nodes.size()),
                s.nodeWidth, s.vecSize);
        for (int node : s.nodes) fprintf(stderr, " %5d\n", node);
    }
    if (int status = polyMasks(s)) {
        moduleError("POLY", " initializing mask.\n");
        return status;
    }
    return 0;
}

// Baseline points detected in this vector's fit region join the marks.
void polyDetect(DataInfo *d, PolyState &s) {
    PolyInfo *info = s.poly.get();
    // The limits are 1-based and inclusive: a fit region of 10 to 50 gives offset 9 and 41 points.
    const int off = s.fitX1 - 1, n = s.fitX3 - s.fitX1 + 1;
    // Data, marks and work array are shifted by the same offset, so index k means the same point
    // in all three. The fitted curve's array serves as scratch space before polySub is called.
    float *v = d->rdata + off;
    int *mask = info->fitMask.get() + off;
    float *work = info->yFit.get() + off;
    if (s.noise == 0.0f) {
        baseMask(v, nullptr, info->quadState, mask, n, 1, 10.0f);
    } else if (s.window >= 1) {
        baseMask2(v, work, mask, n, s.window, s.avgFlag, s.noise, s.fraction);
    } else {
        baseMask0(v, work, mask, n, s.fraction);
    }
}

int polyVector(DataInfo *d, PolyState &s) {
    // Splits the stored vector into real and imaginary halves of vecSize points, with rdata as
    // both source and target. The masks and limits were built for that length, so this must come
    // first.
    if (s.seqFlag) c2ri(d->rdata, d->rdata, d->idata, s.vecSize);
    if (s.autoFlag) {
        // Marks are rebuilt from the regions and nodes first; otherwise points detected in the
        // previous vector would carry over. Without -auto the marks made at setup serve for every
        // vector.
        polyMasks(s);
        polyDetect(d, s);
    }
    // A failure returns before putSlice, so the vector is not passed on; sequential data are then
    // still split.
    if (int status = polySub(d->rdata, d->idata, s.poly.get())) return status;
    // Rejoins the halves so that putSlice gets the vector in the layout it arrived in.
    if (s.seqFlag) ri2c(d->rdata, d->idata, d->rdata, s.vecSize);
    return putSlice(d);
}

// ---- MED -----------------------------------------------------------------

struct MedState {
    // Both widths count points to either side, so a width of 24 spans 49 points.
    int medWidth = 24, smoWidth = 16;
    int avgFlag = 0;
    TalliedBuffer<float> work1, work2, work3;
};

int medArgs(DataInfo *d, MedState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"MED: Median Baseline Correction.", " -nw  medWidth  [24]  Median Window +/- Pts.",
                    " -sf  sfWidth   [16]  Smoothing Filter +/- Pts.",
                    " -avg           [No]  Subtract Window Averages."});
        return 1;
    }
    intValue(d, "-nw", s.medWidth);
    intValue(d, "-sf", s.smoWidth);
    logArgD(d->argCount, d->argList, "-avg", &s.avgFlag);
    // The widths size the work arrays and place the windows.
    if (s.medWidth < 0 || s.smoWidth < 0)
        return moduleError("MED", ": widths -nw %d and -sf %d must not be negative.\n", s.medWidth, s.smoWidth);
    return 0;
}

int medInit(DataInfo *d, MedState &s) {
    // The length adds four times each width to the vector: 1024 points with widths 24 and 16 need
    // 1024 + 96 + 64 = 1184. Widening to 64 bits before multiplying keeps large widths from
    // overflowing an int.
    const int64_t length = int64_t{d->xSize} + 4 * int64_t{s.medWidth} + 4 * int64_t{s.smoWidth};
    // The three arrays have equal length, and the first failed allocation ends the chain.
    if (!s.work1.allocate("med", length) || !s.work2.allocate("med", length) || !s.work3.allocate("med", length))
        return moduleError("MED", " allocating memory.\n");
    return 0;
}

int medVector(DataInfo *d, MedState &s) {
    subtMed(d->rdata, d->xSize, s.medWidth, s.smoWidth, s.work1.get(), s.work2.get(), s.work3.get(), s.avgFlag);
    // The imaginary vector gets its own baseline from the same widths. The work arrays are shared,
    // so nothing in them may be expected to last from the first call.
    if (d->quadState != 1)
        subtMed(d->idata, d->xSize, s.medWidth, s.smoWidth, s.work1.get(), s.work2.get(), s.work3.get(), s.avgFlag);
    return putSlice(d);
}

}  // namespace

int uBASE(DataInfo *d) { return dispatch(d, baseArgs, baseInit, baseVector); }

// The setup must run before the vector step, which relies on the engine record and the settled
// limits.
int uPOLY(DataInfo *d) { return dispatch(d, polyArgs, polyInitStep, polyVector); }

int uMED(DataInfo *d) { return dispatch(d, medArgs, medInit, medVector); }

}  // namespace vl
