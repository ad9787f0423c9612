// Rearranging and condensing the points of every X vector: SHUF
// interleaves, separates, appends, copies, swaps, reorders, sorts and
// converts real and imaginary data and fits the header to the new layout;
// SIGN negates parts of the data or takes absolute values or signs; BIN
// replaces each run of points by one statistic.
#include <algorithm>

#include "engines/binning.h"
#include "engines/shufdata.h"
#include "format/specunit.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

struct FlagCode {
    const char *flag;
    int code;
};

// Each flag present sets the code, so the last one of the list wins.
template <size_t N>
void readCode(const DataInfo *d, const FlagCode (&list)[N], int &code) {
    for (const FlagCode &f : list) setIf(d, f.flag, code, f.code);
}

// ---- SHUF --------------------------------------------------------------------

constexpr const char *kShuf = "SHUF";

struct ShufState {
    int shufMode = SHUF_NONE;
    int invFlag = 0;
};

int shufArgs(DataInfo *d, ShufState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"SHUF: Shuffle Utilities.", " -ri2c   Interleave Real/Imaginary.",
                    " -c2ri   Separate Real/Imaginary.", " -ri2rr  Append Real/Imaginary.",
                    " -rr2ri  Unapppend Real/Imaginary.", " -rcpi   Copy Real to Imaginary.",
                    " -riir   Copy Data for Complex Decomposition.", " -ri2ri  Toggle Header between Real and Complex.",
                    " -exlr   Exchange Left/Right Halves.", " -rolr   Rotate Left/Right Halves.",
                    " -swap   Swap Real/Imag.", " -bswap  Four-Byte Swap.", " -r2i    Real to Integer Format.",
                    " -i2r    Integer to Real Format.", " -inv    Inverse for -exlr of odd point count.",
                    " -sort   Sort Intensities.", " -asort  Sort by Absolute Value, Retaining Sign.",
                    " -fixnan Set NaN (Not a Number) Values to Zero."});
        return 1;
    }
    static constexpr FlagCode kCodes[] = {
        {"-rcpi", SHUF_RCPI},   {"-ri2c", SHUF_RI2C}, {"-c2ri", SHUF_C2RI},   {"-riir", SHUF_RIIR},
        {"-ri2ri", SHUF_RI2RI}, {"-exlr", SHUF_EXLR}, {"-rolr", SHUF_ROLR},   {"-swap", SHUF_SWAP},
        {"-bswap", SHUF_BSWAP}, {"-i2r", SHUF_I2R},   {"-r2i", SHUF_R2I},     {"-ri2rr", SHUF_RI2RR},
        {"-rr2ri", SHUF_RR2RI}, {"-sort", SHUF_SORT}, {"-asort", SHUF_ASORT}, {"-fixnan", SHUF_FIXNAN}};
    readCode(d, kCodes, s.shufMode);
    setIf(d, "-inv", s.invFlag, 1);
    return 0;
}

// Two vectors go out for each one in: the header's Y size and vector count
// double.
void doubleY(DataInfo *d) {
    setParm(d->fdata, NDSIZE, 2, 2 * d->ySize);
    if (!d->varCount) setFDATASliceCount64(d->fdata, 2 * d->sliceCount);
}

// Interleaving or separating: the X sizes and the quadrature of the output.
void setXLayout(DataInfo *d) {
    float *h = d->fdata;
    const double quadFlag = d->outQuadState == 1 ? 1.0 : 0.0;
    setParm(h, NDSIZE, 1, d->outSize);
    setParm(h, NDAPOD, 1, d->apodSize);
    setParm(h, NDTDSIZE, 1, d->apodSize);
    setParm(h, FDREALSIZE, 0, d->apodSize);
    setParm(h, FDQUADFLAG, 0, quadFlag);
    setParm(h, NDQUADFLAG, 1, quadFlag);
}

int shufInit(DataInfo *d, ShufState &s) {
    float *h = d->fdata;
    const bool xComplex = !isRealAxis(h, 1), yComplex = !isRealAxis(h, 2);
    switch (s.shufMode) {
    case SHUF_RI2C:
        d->outSize *= 2;
        d->maxSize *= 2;
        d->apodSize *= 2;
        d->outQuadState = 1;
        setXLayout(d);
        break;
    case SHUF_C2RI:
        d->outSize /= 2;
        d->apodSize /= 2;
        d->outQuadState = 2;
        setXLayout(d);
        break;
    case SHUF_BSWAP: d->scaleFlag = 0; break;
    case SHUF_RR2RI:
        if (xComplex) return moduleError(kShuf, ": -rr2ri needs real X data.\n");
        if (d->xSize % 2 != 0) return moduleError(kShuf, ": -rr2ri needs an even X size, not %d.\n", d->xSize);
        d->outQuadState = 2;
        if (d->quadState == 2) {
            // With complex Y the rows come in pairs, and each row of the pair
            // goes out as a complex vector of its own: the bytes pass as
            // they are, and Y counts rows now.
            doubleY(d);
        } else {
            // Each real row goes out as the complex vector of its halves.
            d->outSize = d->xSize / 2;
        }
        setParm(h, NDSIZE, 1, d->xSize / 2);
        setParm(h, NDQUADFLAG, 1, 0.0);
        setParm(h, FDQUADFLAG, 0, 0.0);
        break;
    case SHUF_RI2RR:
        d->outSize *= 2;
        d->maxSize *= 2;
        d->outQuadState = 1;
        if (!yComplex) {
            setParm(h, FDQUADFLAG, 0, 1.0);
        } else if (xComplex) {
            // Rows of real X with complex Y are read in pairs.
            setParm(h, NDSIZE, 2, d->ySize / 2);
            if (!d->varCount) setFDATASliceCount64(h, d->sliceCount / 2);
        }
        setParm(h, NDSIZE, 1, d->outSize);
        setParm(h, NDQUADFLAG, 1, 1.0);
        break;
    case SHUF_RIIR:
        if (!xComplex && !yComplex) {
            s.shufMode = SHUF_NONE;
            break;
        }
        d->outSize *= 2;
        d->maxSize *= 2;
        setParm(h, NDSIZE, 1, d->outSize);
        doubleY(d);
        if (xComplex) {
            if (!yComplex) setParm(h, FDQUADFLAG, 0, 1.0);
            setParm(h, NDQUADFLAG, 1, 1.0);
        } else {
            setParm(h, FDQUADFLAG, 0, 1.0);
            setParm(h, NDQUADFLAG, 2, 1.0);
            // Both halves go out, two vectors for each one in as the
            // doubled count says, also when the header calls the data real
            // and each row arrives alone: (r, 0) and (0, r).
            d->outQuadState = 2;
        }
        break;
    case SHUF_RI2RI:
        if (s.invFlag || d->quadState != 2) break;
        doubleY(d);
        setParm(h, FDQUADFLAG, 0, 1.0);
        setParm(h, NDQUADFLAG, 1, 1.0);
        setParm(h, NDQUADFLAG, 2, 1.0);
        break;
    default: break;
    }
    return 0;
}

int shufVector(DataInfo *d, ShufState &s) {
    shufData(d->rdata, d->idata, d->xSize, d->quadState, s.shufMode, s.invFlag);
    return putSlice(d);
}

// ---- SIGN --------------------------------------------------------------------

struct SignState {
    int signMode = SHUF_NONE;
};

int signArgs(DataInfo *d, SignState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"SIGN: Sign Manipulation Utilities.", " -ri       Negate All Data.", " -r        Negate Real Data.",
                    " -i        Negate Imaginary Data.", " -left     Negate Left Half.",
                    " -right    Negate Right Half.", " -alt      Negate Alternate Points.",
                    " -abs      Make Data Positive.", " -sign     Replace data with its SIGNUM."});
        return 1;
    }
    static constexpr FlagCode kCodes[] = {{"-ri", SIGN_RI},     {"-r", SIGN_R},         {"-i", SIGN_I},
                                          {"-left", SIGN_LEFT}, {"-right", SIGN_RIGHT}, {"-alt", SIGN_ALT},
                                          {"-abs", SIGN_ABS},   {"-sign", SIGN_SIGN}};
    readCode(d, kCodes, s.signMode);
    return 0;
}

int signInit(DataInfo *, SignState &) { return 0; }

int signVector(DataInfo *d, SignState &s) {
    shufData(d->rdata, d->idata, d->xSize, d->quadState, s.signMode, 0);
    return putSlice(d);
}

// ---- BIN ---------------------------------------------------------------------

struct BinState {
    int binMode = BIN_AVG;
    int binWidth = 1;
    int timeFlag = 0;
};

int binArgs(DataInfo *d, BinState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"BIN: Binning of Data Regions.",
                    "Valid Units: Pts Hz ppm %",
                    " -bw bw [1]  Bin Width, Pts Hz ppm %",
                    "Binning Modes:",
                    " -avg        Average (Default).",
                    " -sum        Sum.",
                    " -rms        RMS.",
                    " -min        Minimum.",
                    " -max        Maximum.",
                    " -range      Range.",
                    " -minAbs     Minimum Absolute Value.",
                    " -maxAbs     Maximum Absolute Value.",
                    " -amin       Minimum Absolute Value, Retaining Sign.",
                    " -amax       Maximum Absolute Value, Retaining Sign.",
                    " -variance   Variance.",
                    " -stdDev     Standard Deviation.",
                    " -median     Median.",
                    " -first      First Point in Bin.",
                    " -last       Last Point in Bin.",
                    "Header Adjustment:",
                    " -time  [No] Adjust time domain size."});
        return 1;
    }
    static constexpr FlagCode kModes[] = {{"-avg", BIN_AVG},       {"-sum", BIN_SUM},       {"-rms", BIN_RMS},
                                          {"-min", BIN_MIN},       {"-max", BIN_MAX},       {"-amin", BIN_AMIN},
                                          {"-amax", BIN_AMAX},     {"-minAbs", BIN_MINABS}, {"-maxAbs", BIN_MAXABS},
                                          {"-median", BIN_MEDIAN}, {"-range", BIN_RANGE},   {"-variance", BIN_VARIANCE},
                                          {"-stdDev", BIN_STDDEV}, {"-first", BIN_FIRST},   {"-last", BIN_LAST}};
    readCode(d, kModes, s.binMode);
    setIf(d, "-time", s.timeFlag, 1);
    return 0;
}

int binInit(DataInfo *d, BinState &s) {
    float *h = d->fdata;
    if (const char *text = ptrArg(d->argCount, d->argList, "-bw"))
        s.binWidth = static_cast<int>(specWidth2rPnt(h, 1, text));
    s.binWidth = std::clamp(s.binWidth, 1, std::max(d->xSize, 1));
    d->outSize = (d->xSize + s.binWidth - 1) / s.binWidth;
    if (s.timeFlag) {
        const int v = std::min(d->outSize / 2, getParmI(h, NDAPOD, 1) * d->outSize / std::max(d->xSize, 1));
        setParm(h, NDAPOD, 1, v);
        setParm(h, NDTDSIZE, 1, v);
    }
    setParm(h, NDSIZE, 1, d->outSize);
    return 0;
}

int binVector(DataInfo *d, BinState &s) {
    binningFunc1D(d->rdata, d->xSize, s.binWidth, s.binMode);
    if (d->quadState == 2) binningFunc1D(d->idata, d->xSize, s.binWidth, s.binMode);
    return putSlice(d);
}

}  // namespace

int uSHUF(DataInfo *d) { return dispatch(d, shufArgs, shufInit, shufVector); }
int uSIGN(DataInfo *d) { return dispatch(d, signArgs, signInit, signVector); }
int uBIN(DataInfo *d) { return dispatch(d, binArgs, binInit, binVector); }

}  // namespace vl
