// Normalisation NORM (one statistic of each vector over one region applied
// to another region) and co-addition COADD (weighted sums of adjacent
// points, vectors or planes, shrinking that axis by the list length).
#include <cstdlib>
#include <vector>

#include "core/memory.h"
#include "numeric/vnorm.h"
#include "numeric/vutil.h"
#include "pipeline/ufuncs.h"
#include "pipeline/xregion.h"

namespace vl {

namespace {

// ---- NORM --------------------------------------------------------------------

struct NormState {
    int normFunc = NORM_VAR;
    int normMode = NORM_DIV;
    float cC = 1.0f;
    XRegion target;     // the points that change
    XRegion statistic;  // the points the statistic comes from
};

// Handles the help request alone and leaves the state untouched; the options are read later, in
// normInit.
int normArgs(DataInfo *d, NormState &) {
    if (!hasFlag(d, "-help")) return 0;
    printLines({"NORM: Normalize Vectors.",
                "Normalization Statistic:",
                " -var            Variance (Default).",
                " -sum            Sum.",
                " -avg            Average.",
                " -stdDev         Standard Deviation.",
                " -rms            Root Mean Square.",
                " -min            Minimum.",
                " -max            Maximum.",
                " -minAbs         Minimum Absolute Value.",
                " -maxAbs         Maximum Absolute Value.",
                " -amin           Minimum Absolute Value, Retaining Sign.",
                " -amax           Maximum Absolute Value, Retaining Sign.",
                " -range          Range.",
                " -median         Median.",
                " -noise          Normalize by Noise Estimate.",
                " -nonorm         No Normalization.",
                " -c cC    [1.0]  Multiplier for Normalization Value.",
                "Normalization Mode:",
                " -div            Divide by Statistic Value (Default).",
                " -mult           Multiply by Statistic Value.",
                " -add            Add Statistic Value.",
                " -sub            Subtract Statistic Value.",
                " -replace        Replace Data by Statistic Value (Also: -set).",
                "Region to Normalize; Valid Units: Pts Hz ppm %",
                " -x1  x1  [1]    First Point of Region to Normalize.",
                " -xn  xn  [SIZE] Last Point of Region to Normalize.",
                "Region for Finding Statistic;  Valid Units: Pts Hz ppm %",
                " -sx1 sx1 [1]    First Point of Region for Statistic.",
                " -sxn sxn [SIZE] Last Point of Region for Statistic."});
    return 1;
}

int normInit(DataInfo *d, NormState &s) {
    fltValue(d, "-c", s.cC);
    // Tested in these orders, so the last flag present wins.
    static constexpr struct {
        const char *flag;
        int code;
    } kMeasures[] = {{"-nonorm", NORM_NONE},   {"-sum", NORM_SUM},       {"-avg", NORM_AVG},    {"-var", NORM_VAR},
                     {"-stdDev", NORM_STDDEV}, {"-rms", NORM_RMS},       {"-min", NORM_MIN},    {"-max", NORM_MAX},
                     {"-minAbs", NORM_MINABS}, {"-maxAbs", NORM_MAXABS}, {"-amin", NORM_AMIN},  {"-amax", NORM_AMAX},
                     {"-range", NORM_RANGE},   {"-median", NORM_MEDIAN}, {"-noise", NORM_NOISE}},
      kModes[] = {{"-add", NORM_ADD}, {"-sub", NORM_SUB},     {"-mult", NORM_MULT},
                  {"-div", NORM_DIV}, {"-set", NORM_REPLACE}, {"-replace", NORM_REPLACE}};
    // Table order decides between conflicting flags, not their order on the command line: with
    // -max and -sum both given, -sum is stored first and -max then replaces it.
    for (const auto &m : kMeasures) setIf(d, m.flag, s.normFunc, m.code);
    for (const auto &m : kModes) setIf(d, m.flag, s.normMode, m.code);
    // The regions are independent, so a stretch of baseline can set the scale for a peak elsewhere
    // in the vector.
    s.target = readXRegion(d, "-x1", {"-xn"});
    s.statistic = readXRegion(d, "-sx1", {"-sxn"});
    return 0;
}

// Real and imaginary parts go through separate calls, so each is normalised by its own statistic.
// A quadState of 1 means there is no imaginary part.
int normVector(DataInfo *d, NormState &s) {
    auto apply = [&](float *x) {
        applyNorm64(x, s.target.first, s.target.last, s.statistic.first, s.statistic.last, s.normFunc, s.cC,
                    s.normMode);
    };
    apply(d->rdata);
    if (d->quadState != 1) apply(d->idata);
    return putSlice(d);
}

// ---- COADD -------------------------------------------------------------------

constexpr const char *kCoadd = "COADD";

// Vectors arrive one call at a time, so for Y and Z the counters must survive between calls. The
// length of cList is the group size.
struct CoaddState {
    std::vector<float> cList;
    int addAxis = 1;  // 1 X, 2 Y, 3 Z
    int timeFlag = 0;
    int addCount = 0;    // vectors of the current Y group
    int planeCount = 0;  // planes of the current Z group
    int rowCount = 0;    // rows of the current plane
    // Partial sums for the Y and Z cases: one row of xSize floats for Y, a whole plane of xSize
    // times ySize for Z. X co-addition works in place and leaves both unallocated.
    TalliedBuffer<float> buffR, buffI;
};

int coaddArgs(DataInfo *d, CoaddState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"COADD: Co-Addition of Data.", " -cList clist [1 1] Coefficient List.",
                    " -axis  aName [X]  X: Co-Add Adjacent Points.", "                   Y: Co-Add Adjacent 1D Slices.",
                    "                   Z: Co-Add Adjacent 2D Planes.",
                    "Header Adjustment:", " -time  [No] Adjust time domain size."});
        return 1;
    }
    setIf(d, "-time", s.timeFlag, 1);
    if (const int at = flagLoc(d->argCount, d->argList, "-cList")) {
        const int end = nextFlag(d->argCount, d->argList, at);
        for (int k = at + 1; k < end; k++) {
            const char *word = getNthArg(d->argCount, d->argList, k);
            char *stop = nullptr;
            const float c = std::strtof(word, &stop);
            // The whole word has to parse as a number: 0.5 is accepted, while 0.5x stops at the x
            // and is refused.
            if (stop == word || *stop != '\0') return moduleError(kCoadd, ": bad coefficient %s.\n", word);
            s.cList.push_back(c);
        }
        // An empty list cannot go on to coaddInit, where its length is used as a divisor.
        if (s.cList.empty()) return moduleError(kCoadd, ": Null Coefficient List.\n");
    } else {
        // The default sums neighbours in pairs without averaging: values 3 and 5 give 8.
        s.cList = {1.0f, 1.0f};
    }
    if (const char *axis = ptrArg(d->argCount, d->argList, "-axis")) {
        switch (axis[0]) {
        case 'X':
        case 'x': s.addAxis = 1; break;
        case 'Y':
        case 'y': s.addAxis = 2; break;
        case 'Z':
        case 'z': s.addAxis = 3; break;
        default: return moduleError(kCoadd, ": Bad Axis.\n");
        }
    }
    return 0;
}

// Needs the parsed list: its length k divides the sizes recorded for the output, as integer
// division. The sums are allocated for Y and Z only.
int coaddInit(DataInfo *d, CoaddState &s) {
    float *h = d->fdata;
    const int k = static_cast<int>(s.cList.size());
    const int axisSize = s.addAxis == 1 ? d->xSize : s.addAxis == 2 ? d->ySize : d->zSize;
    // Fewer points, vectors or planes than coefficients would leave nothing.
    if (axisSize < k)
        return moduleError(kCoadd, ": %c size %d is less than the coefficient count %d.\n", getAxisCharU(s.addAxis - 1),
                           axisSize, k);
    if (s.timeFlag) {
        // Time-domain sizes shrink by the same factor as the axis, rounded down: 513 with two
        // coefficients becomes 256.
        const int v = getParmI(h, NDAPOD, s.addAxis) / k;
        setParm(h, NDAPOD, s.addAxis, v);
        setParm(h, NDTDSIZE, s.addAxis, v);
    }
    if (s.addAxis == 1) {
        // The last block may read up to k - 1 floats past the data.
        d->maxSize += k;
        // Output length shrinks here, while xSize keeps the input length that coaddVector hands to
        // coAdd64.
        d->outSize /= k;
        setParm(h, NDSIZE, 1, d->outSize);
        return 0;
    }
    // A nonzero first or last plane marks a subset, which is refused; planes are grouped by
    // counting them as they arrive.
    if (s.addAxis == 3 && (getParmI(h, FDFIRSTPLANE, 0) != 0 || getParmI(h, FDLASTPLANE, 0) != 0)) {
        moduleError(kCoadd, ": Data is a Subset.\n");
        printLines({"Z-COADD requires all planes."});
        return 1;
    }
    const int64_t length = s.addAxis == 2 ? int64_t{d->xSize} : int64_t{d->xSize} * d->ySize;
    if (!s.buffR.allocate("coadd", length) || !s.buffI.allocate("coadd", length))
        return moduleError(kCoadd, " allocating memory.\n");
    setParm(h, NDSIZE, s.addAxis, axisSize / k);
    // It takes k input vectors to make one output vector, so 1024 vectors with k = 4 give 256.
    // With a variable count the header's total is left alone.
    if (!d->varCount) setFDATASliceCount64(h, d->sliceCount / k);
    return 0;
}

// Adds c times the vector into one accumulator row, clearing it first for
// the first member of a group.
void accumulate(DataInfo *d, float *rowR, float *rowI, float c, bool first) {
    const int n = d->xSize;
    if (first) {
        vsSet64(rowR, n, 0.0f);
        vsSet64(rowI, n, 0.0f);
    }
    vsvAdd64(rowR, d->rdata, n, c);
    if (d->quadState != 1) vsvAdd64(rowI, d->idata, n, c);
}

int writeRow(DataInfo *d, const float *rowR, const float *rowI) {
    // The data buffers are reused for output; the incoming vector is already in the sums by this
    // point, so overwriting it loses nothing.
    std::copy(rowR, rowR + d->xSize, d->rdata);
    if (d->quadState != 1) std::copy(rowI, rowI + d->xSize, d->idata);
    return putSlice(d);
}

// X writes a shortened vector at once; Y and Z return 0 without output until a group of k is
// complete.
int coaddVector(DataInfo *d, CoaddState &s) {
    const int k = static_cast<int>(s.cList.size());
    if (s.addAxis == 1) {
        coAdd64(d->rdata, d->xSize, s.cList.data(), k);
        if (d->quadState != 1) coAdd64(d->idata, d->xSize, s.cList.data(), k);
        return putSlice(d);
    }
    if (s.addAxis == 2) {
        accumulate(d, s.buffR.get(), s.buffI.get(), s.cList[s.addCount], s.addCount == 0);
        if (++s.addCount < k) return 0;
        s.addCount = 0;
        return writeRow(d, s.buffR.get(), s.buffI.get());
    }
    // Selects the row of the plane sum that matches the incoming row: rowCount 2 with xSize 512
    // starts at float 1024.
    const int64_t at = int64_t{s.rowCount} * d->xSize;
    // All rows of a plane share one coefficient. While planeCount is 0 each row is cleared as it
    // comes by, so the buffers need no reset after output.
    accumulate(d, s.buffR.get() + at, s.buffI.get() + at, s.cList[s.planeCount], s.planeCount == 0);
    if (++s.rowCount < d->ySize) return 0;
    s.rowCount = 0;
    // With k = 2 and ySize = 3, calls 1 to 3 add the first plane, calls 4 to 6 the second, and the
    // sixth call writes three rows. Planes at the end that do not fill a group are not written.
    if (++s.planeCount < k) return 0;
    s.planeCount = 0;
    for (int row = 0; row < d->ySize; row++) {
        const int64_t off = int64_t{row} * d->xSize;
        if (const int status = writeRow(d, s.buffR.get() + off, s.buffI.get() + off)) return status;
    }
    return 0;
}

}  // namespace

int uNORM(DataInfo *d) { return dispatch(d, normArgs, normInit, normVector); }
int uCOADD(DataInfo *d) { return dispatch(d, coaddArgs, coaddInit, coaddVector); }

}  // namespace vl
