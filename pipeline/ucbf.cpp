// Constant baseline correction CBF: the mean over a signal-free region is
// subtracted from the vector. By default the region is the last 10 percent
// of the points (the DC offset of time-domain data); with -reg and -slice
// each listed X region applies to its own range of Y positions. Sequential
// real time-domain data are corrected as complex pairs, and the delay points
// of digitally oversampled data are left alone.
#include <algorithm>
#include <vector>

#include "core/memory.h"
#include "format/specunit.h"
#include "numeric/reorder.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

constexpr const char *kCbf = "CBF";

// NDAQSIGN of sequentially sampled data, without and with sign alternation.
constexpr int kSequential = 1, kSequentialNeg = 17;

struct CbfState {
    std::vector<int> regList;    // pairs of 1-based X points
    std::vector<int> sliceList;  // for each region a pair of 1-based Y positions
    float percent = 0.0f;
    int seqFlag = 0;
    int vecSize = 0;
    int firstPoint = 1;  // 1-based
};

int cbfArgs(DataInfo *d, CbfState &) {
    if (!hasFlag(d, "-help")) return 0;
    printLines({"CBF: Constant Baseline Correction Using Signal-Free Regions:",
                " -last  percent [10]  Correct DC Offset in Time-Domain Data.",
                "Specification of Signal-Free Regions (Pts Hz ppm %).", " -reg   reg1StartPtsX reg1EndPtsX...",
                " -slice reg1StartPtsY reg1EndPtsY...", "Adjustments:", " -noseq   No Adjustment for Sequential Data.",
                " -nodmx   No Adjustment for DMX Data.", "Notes:", "  Sequential Data Is Adjusted Automatically.",
                "  DMX Data Is Adjusted Automatically."});
    return 1;
}

// The position words after a flag, up to the next flag, as points of one
// axis. 0 when the flag is absent, 1 when present (list possibly empty), -1
// on a bad unit.
int positionList(DataInfo *d, const char *flag, int dim, std::vector<int> &list) {
    const int at = flagLoc(d->argCount, d->argList, flag);
    if (!at) return 0;
    const int end = nextFlag(d->argCount, d->argList, at);
    const int count = end - at - 1;
    if (count <= 0) return 1;
    for (int k = at + 1; k < end; k++) getNthArg(d->argCount, d->argList, k);
    int *points = specList2Pnt(d->argList + at + 1, count, d->fdata, dim);
    if (!points) return -1;
    list.assign(points, points + count);
    unAlloc64("spec", points, int64_t{count} * static_cast<int64_t>(sizeof(int)));
    return 1;
}

int cbfInit(DataInfo *d, CbfState &s) {
    const float *h = d->fdata;
    const int aqSign = getParmI(h, NDAQSIGN, 1);
    s.seqFlag = isRealAxis(h, 1) && (aqSign == kSequential || aqSign == kSequentialNeg) && d->xFTFlag == 0;
    if (hasFlag(d, "-noseq")) s.seqFlag = 0;
    s.vecSize = s.seqFlag ? d->xSize / 2 : d->xSize;

    const int reg = positionList(d, "-reg", 1, s.regList);
    if (reg < 0) return moduleError(kCbf, " extracting regions.\n");
    if (reg == 0) {
        s.percent = 10.0f;
        fltValue(d, "-last", s.percent);
        s.regList = {static_cast<int>(d->xSize - s.percent * d->xSize / 100.0f), d->xSize};
    }
    if (s.regList.size() % 2 != 0) return moduleError(kCbf, ": odd region list count.\n");
    const int slice = positionList(d, "-slice", 2, s.sliceList);
    if (slice < 0) return moduleError(kCbf, " extracting ranges.\n");
    if (slice == 0) s.sliceList = {0, 0};
    if (s.sliceList.size() != s.regList.size()) return moduleError(kCbf, ": reg/slice count mismatch.\n");

    const int yMax = d->varCount ? 1 : d->ySize;
    if (s.sliceList[0] == 0 && s.sliceList[1] == 0 && s.sliceList.size() == 2) s.sliceList = {1, yMax};
    // Regions given in real words address complex pairs of sequential data.
    if (s.seqFlag)
        for (int &r : s.regList) r = (r - 1) / 2 + 1;
    int total = 0;
    for (size_t k = 0; k < s.regList.size(); k += 2) {
        int &a = s.regList[k], &b = s.regList[k + 1];
        int &ya = s.sliceList[k], &yb = s.sliceList[k + 1];
        a = std::clamp(a, 1, std::max(s.vecSize, 1));
        b = std::clamp(b, 1, std::max(s.vecSize, 1));
        ya = std::clamp(ya, 1, std::max(yMax, 1));
        yb = std::clamp(yb, 1, std::max(yMax, 1));
        if (a > b) std::swap(a, b);
        if (ya > yb) std::swap(ya, yb);
        total += b - a + 1;
    }
    if (total == 0) return moduleError(kCbf, ": null point count.\n");

    if (getParmI(h, FDDIMORDER1, 0) == 2 && getParm(h, FDDMXVAL, 0) != 0.0f)
        s.firstPoint = static_cast<int>(getParm(h, FDDMXVAL, 0)) + 2;
    if (hasFlag(d, "-nodmx") || s.firstPoint < 1) s.firstPoint = 1;
    s.firstPoint = std::min(s.firstPoint, s.vecSize);
    return 0;
}

// Subtracts the mean of points a .. b (1-based) from firstPoint .. n.
void removeOffset(float *x, int a, int b, int firstPoint, int n) {
    double sum = 0.0;
    for (int k = a - 1; k < b; k++) sum += x[k];
    const float mean = static_cast<float>(sum / (b - a + 1));
    for (int k = firstPoint - 1; k < n; k++) x[k] -= mean;
}

int cbfVector(DataInfo *d, CbfState &s) {
    size_t pair = 0;
    while (pair < s.sliceList.size() && !(s.sliceList[pair] <= d->yLoc && d->yLoc <= s.sliceList[pair + 1])) pair += 2;
    if (pair >= s.sliceList.size()) return putSlice(d);
    const int a = s.regList[pair], b = s.regList[pair + 1];
    if (s.seqFlag) {
        c2ri(d->rdata, d->rdata, d->idata, s.vecSize);
        removeOffset(d->rdata, a, b, s.firstPoint, s.vecSize);
        removeOffset(d->idata, a, b, s.firstPoint, s.vecSize);
        ri2c(d->rdata, d->idata, d->rdata, s.vecSize);
        return putSlice(d);
    }
    removeOffset(d->rdata, a, b, s.firstPoint, d->xSize);
    if (d->quadState == 2) removeOffset(d->idata, a, b, s.firstPoint, d->xSize);
    return putSlice(d);
}

}  // namespace

int uCBF(DataInfo *d) { return dispatch(d, cbfArgs, cbfInit, cbfVector); }

}  // namespace vl
