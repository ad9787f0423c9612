/*
 * Runs the Tcl commands that resample, correct and byte-swap buffers, plus two that return lists
 * of numbers. The buffer commands resolve a handle together with a TallyBlock, test the requested
 * sizes against that block with holds or fits, and only then let an engine touch the memory.
 * Shifting, XY interpolation and absorbance correction build their result in the shared
 * commandWork() scratch and copy it back over the input, so grow must succeed before the scratch
 * is used. Fourier resizing instead writes straight to a separate destination and keeps its tables
 * between calls.
 */
#include "shell/resamptcl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/bswap.h"
#include "core/cmndargs.h"
#include "core/memory.h"
#include "engines/ftinterp.h"
#include "engines/resamplenmr.h"
#include "numeric/geometry.h"
#include "numeric/vutil.h"
#include "shell/vecargs.h"
#include "shell/vectcl.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

namespace {

int vecInterpShift(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    // The word count alone picks the form: three words are matrix, xSize and shift, five add ySize
    // and a second shift. The shifts therefore sit at word 3 in one form and at words 4 and 5 in
    // the other.
    const bool twoD = w.count() == 5;
    if (w.count() != 3 && !twoD)
        return usage(interp, w.name(),
                     {"Shift a Matrix Using Bi-Linear Interpolation:", " %s matrix1D xSize xRightShiftPts",
                      " %s matrix2D xSize ySize xRightShiftPts yRightShiftPts"});
    TallyBlock block;
    float *matrix = handleAddress(w.arg(1), &block);
    if (!matrix) return fail("%s Error: bad matrix value.", w.name());
    const int xSize = atoi(w.arg(2)), ySize = twoD ? atoi(w.arg(3)) : 1;
    // A size below 1 is an empty job, not an error: the matrix stays as it is and the result is
    // empty. A size word that is not a number reads as 0 and ends here too.
    if (xSize < 1 || ySize < 1) {
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    // Widened before the multiplication, so that two large int sizes cannot overflow before the
    // bounds test sees the product.
    const int64_t n = int64_t{xSize} * ySize;
    if (!holds(block, n)) return fail("%s Error: the sizes reach beyond the matrix buffer.", w.name());
    CommandWork &work = commandWork();
    if (!work.grow(n)) return TCL_ERROR;

    // A right shift moves the data toward higher indices: the engine reads
    // each point at its position minus the shift.
    const int status = twoD ? interpShift2D(matrix, work.work1.get(), xSize, ySize, -atof(w.arg(4)), -atof(w.arg(5)))
                            : interpShift1D(matrix, work.work1.get(), xSize, -atof(w.arg(3)));
    if (status != 0) return fail("%s Error: the shift must be a finite number of points.", w.name());
    // The engine wrote to scratch because it still needs the unshifted points while it works.
    // Copying back only after a zero status leaves the script's matrix unchanged when the shift is
    // refused.
    std::copy(work.work1.get(), work.work1.get() + n, matrix);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

const char *const seriesLines[] = {
    " -eCount    Points per input vector, X and Y.",
    " -eJump     Jump between points in Y matrix.",
    " -vCount    Vector Count in Y matrix.",
    " -vJump     Jump between vectors in Y matrix.",
};

int vecInterp(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp())
        return usage(
            interp, w.name(),
            {"XY Interpolation:", " -xSrc      Input:         1D X Coords of Source.",
             " -xDest     Input:         1D X Coord of Result.", " -yPtr      Input:Output:  Vectors to Analyze.", "",
             seriesLines[0], seriesLines[1], seriesLines[2], seriesLines[3]});
    const Series s = readSeries(w);
    TallyBlock xSrcBlock, xDestBlock, yBlock;
    const float *xSrc = flagHandle(w, "-xSrc", &xSrcBlock), *xDest = flagHandle(w, "-xDest", &xDestBlock);
    float *y = flagHandle(w, "-yPtr", &yBlock);
    Tcl_ResetResult(interp);
    // A missing handle or a count below 1 ends as success with an empty result; only counts too
    // large for a buffer are reported as errors.
    if (!xSrc || !xDest || !y || s.eCount < 1) return TCL_OK;
    // Both coordinate lists are contiguous and hold eCount points, so the result has as many
    // points as the input and fits back into the same places. The Y buffer needs its own test
    // because its jumps can spread the vectors over more than eCount * vCount floats.
    if (!holds(xSrcBlock, s.eCount) || !holds(xDestBlock, s.eCount) || !s.fits(yBlock))
        return fail("%s Error: the counts reach beyond the -xSrc, -xDest or -yPtr buffer.", w.name());

    CommandWork &work = commandWork();
    if (!work.grow(s.eCount)) return TCL_ERROR;
    for (int64_t v = 0; v < s.vCount; v++) {
        // The vector is gathered into contiguous scratch, interpolated into the second scratch
        // array, and scattered back with the same jump. Points that lie between the jumps are not
        // written.
        getVec64(s.vector(y, v), work.work1.get(), s.eCount, s.eJump);
        interpolXY(xDest, work.work2.get(), xSrc, work.work1.get(), s.eCount);
        putVec64(s.vector(y, v), work.work2.get(), s.eCount, s.eJump);
    }
    return TCL_OK;
}

// The Fourier interpolation tables of vFShift and vResize, kept between
// calls and released by -free. Process-wide: one interpreter thread.
MatInterpInfo &resizeTables() {
    static MatInterpInfo info;
    return info;
}

// The option words of one axis. The row number in axes is also the index into size, zf and shift
// in vecResize, so the rows must stay in x, y, z order.
struct Axis {
    const char *size, *zf, *ls, *rs;
};
constexpr Axis axes[] = {
    {"-xSize", "-xZF", "-xLS", "-xRS"},
    {"-ySize", "-yZF", "-yLS", "-yRS"},
    {"-zSize", "-zZF", "-zLS", "-zRS"},
};

// vFShift (0) and vResize (1).
int vecResize(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    // Both command names run this same code and the mode is not read, so either one can resize and
    // shift in a single call.
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp())
        return usage(
            interp, w.name(),
            {"Resize/Shift a 1D-3D Matrix by Fourier Transform:", " -src    srcPtr   Source Matrix.",
             " -dest   destPtr  Optional Destination Matrix.", " -ndim   dimCount Matrix Dimension Count.",
             " -xSize  xSize    Initial X-Size.", " -ySize  ySize    Initial Y-Size.",
             " -zSize  zSize    Initial Z-Size.", " -xZF    xZF      Final X-Size.", " -yZF    yZF      Final Y-Size.",
             " -zZF    zZF      Final Z-Size.",
             "Shift Options, Use Only One per Axis:", " -xLS    xLS      X-Axis Left Shift to Apply, Pts.",
             " -yLS    yLS      Y-Axis Left Shift to Apply, Pts.", " -zLS    zLS      Z-Axis Left Shift to Apply, Pts.",
             " -xRS    xRS      X-Axis Right Shift to Apply, Pts.",
             " -yRS    yRS      Y-Axis Right Shift to Apply, Pts.",
             " -zRS    zRS      Z-Axis Right Shift to Apply, Pts.", " -free            Free Existing Resize Buffers."});
    // Done before the other options are acted on: -free together with -src drops the old tables
    // and then computes afresh, while -free without -src ends at the source test below with an
    // empty result.
    if (flagLoc(w.argc(), w.cargv(), "-free")) matInterpFree(&resizeTables());

    int size[3] = {0, 0, 0}, zf[3];
    float shift[3] = {0, 0, 0};
    for (int a = 0; a < 3; a++) {
        intArgD(w.argc(), w.cargv(), axes[a].size, &size[a]);
        // The final size starts as the initial size, so a call that only shifts can leave out the
        // ZF options. This must come before the ZF option is read, or it would overwrite the
        // script's value.
        zf[a] = size[a];
        intArgD(w.argc(), w.cargv(), axes[a].zf, &zf[a]);
        fltArgD(w.argc(), w.cargv(), axes[a].ls, &shift[a]);
        // The engine takes left shifts, so a right shift is negated: -xRS 2.5 gives -2.5. It is
        // read last and replaces a left shift given for the same axis; the two are not added.
        if (float right = 0; fltArgD(w.argc(), w.cargv(), axes[a].rs, &right)) shift[a] = -right;
    }
    // Without -ndim the call is 2D when both X and Y sizes are given and 1D otherwise. A Z size
    // alone does not make it 3D; that takes -ndim 3.
    int ndim = size[0] != 0 && size[1] != 0 ? 2 : 1;
    intArgD(w.argc(), w.cargv(), "-ndim", &ndim);
    TallyBlock srcBlock, destBlock;
    const float *src = flagHandle(w, "-src", &srcBlock);
    float *dest = flagHandle(w, "-dest", &destBlock);
    Tcl_ResetResult(interp);
    if (!src || ndim == 0) return TCL_OK;
    if (ndim < 0 || ndim > 3) return fail("%s Error: Bad Dimension Count %d.", w.name(), ndim);

    int64_t total = 1, inTotal = 1;
    for (int a = 0; a < ndim; a++) {
        // The destination must hold the larger of initial and final size on each axis, even when
        // shrinking. With xSize 100, xZF 256 and ySize 64, total is 256 * 64 = 16384 and inTotal
        // is 100 * 64 = 6400; going from 256 to 100 points still needs room for 256.
        total *= std::max(size[a], zf[a]);
        // Negative sizes count as 0, since two of them would otherwise multiply to a positive
        // total and pass the test below.
        inTotal *= std::max(size[a], 0);
    }
    if (total < 1 || inTotal < 1) return fail("%s Error: Bad Total Size.", w.name());
    if (!holds(srcBlock, inTotal) || (dest && !holds(destBlock, total)))
        return fail("%s Error: the sizes reach beyond the -src or -dest buffer.", w.name());
    // The interpolation reads the source while it writes the destination.
    if (dest && dest < src + inTotal && src < dest + total)
        return fail("%s Error: -dest must not overlap -src.", w.name());

    // Without -dest the result goes to a new buffer, the script's once it
    // holds the result.
    TalliedBuffer<float> made;
    if (!dest) {
        if (!made.allocate("sysMalloc", total)) return fail("%s Error allocating memory.", w.name());
        dest = made.get();
    }
    if (matInterp(&resizeTables(), src, dest, size[0], size[1], size[2], zf[0], shift[0], shift[1], shift[2], zf[1],
                  zf[2], ndim) != 0)
        return TCL_ERROR;
    char handle[PTR_NAME_LENGTH + 1];
    // The handle is built before the buffer is handed over, so a failure here does not leave the
    // script owning a block it has no name for. The result names the destination in both cases,
    // given or new.
    if (!floatHandle(handle, dest)) return fail("%s Error building pointer name.", w.name());
    adoptFloats(made);
    setResult(interp, handle);
    return TCL_OK;
}

// The scale of the background in one spectrum, by least squares of the
// spectrum against itself over the region: sum s^2 / sum s b, 1 when that
// is undefined.
float autoScale(const float *spec, const float *bg, int64_t first, int64_t last) {
    // Summed in double, with each product widened before it is formed, so that long regions of
    // large values keep their precision. Both bounds are zero-based and inclusive.
    double ss = 0.0, sb = 0.0;
    for (int64_t i = first; i <= last; i++) {
        ss += double(spec[i]) * spec[i];
        sb += double(spec[i]) * bg[i];
    }
    // For a spectrum 2, 4 over a background 1, 2 the sums are 20 and 10, giving a scale of 2.
    return sb == 0.0 ? 1.0f : static_cast<float>(ss / sb);
}

int vecAbsCor(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp())
        return usage(interp, w.name(),
                     {"Absorbance Correction:", " -bgPtr               1D Background Spectrum.",
                      " -specPtr             Vectors to Correct.", " -thresh tVal [20.0]  BG Spectrum Threshold.",
                      " -c cVal      [1.0]   BG Spectrum Scale Factor.", "Auto Scaling Options:",
                      " -auto        [No]    Auto Scale ON.", " -x1   x1Loc          Auto-Scale Region Start [Pts].",
                      " -xn   xnLoc          Auto-Scale Region End [Pts].", "", seriesLines[0], seriesLines[1],
                      seriesLines[2], seriesLines[3]});
    float thresh = 20.0f, scale = 1.0f;
    int x1 = 0, xn = 0;
    fltArgD(w.argc(), w.cargv(), "-thresh", &thresh);
    fltArgD(w.argc(), w.cargv(), "-c", &scale);
    intArgD(w.argc(), w.cargv(), "-x1", &x1);
    intArgD(w.argc(), w.cargv(), "-xn", &xn);
    // -noauto wins over -auto wherever the two stand. With auto scaling on, the -c value is not
    // used.
    const bool autoScaling = flagLoc(w.argc(), w.cargv(), "-auto") && !flagLoc(w.argc(), w.cargv(), "-noauto");
    const Series s = readSeries(w);
    TallyBlock bgBlock, specBlock;
    const float *bg = flagHandle(w, "-bgPtr", &bgBlock);
    float *spec = flagHandle(w, "-specPtr", &specBlock);
    Tcl_ResetResult(interp);
    if (!bg || !spec || s.eCount < 1) return TCL_OK;
    if (!holds(bgBlock, s.eCount) || !s.fits(specBlock))
        return fail("%s Error: the counts reach beyond the -bgPtr or -specPtr buffer.", w.name());

    // The region is given in points counted from 1. Clamping needs eCount to be at least 1, which
    // the test above ensures, and keeps autoScale inside both arrays. Ends given in reverse are
    // swapped; with neither given, both become 1 and the region is the first point alone.
    x1 = std::clamp(x1, 1, s.eCount);
    xn = std::clamp(xn, 1, s.eCount);
    if (x1 > xn) std::swap(x1, xn);
    CommandWork &work = commandWork();
    if (!work.grow(s.eCount)) return TCL_ERROR;
    float *in = work.work1.get(), *out = work.work2.get();
    for (int64_t v = 0; v < s.vCount; v++) {
        getVec64(s.vector(spec, v), in, s.eCount, s.eJump);
        // The scale is worked out anew for each vector, from its gathered copy, so vectors of
        // different strength each get their own factor.
        const float c = autoScaling ? autoScale(in, bg, x1 - 1, xn - 1) : scale;
        vAbsCor64(out, in, bg, s.eCount, c, thresh);
        putVec64(s.vector(spec, v), out, s.eCount, s.eJump);
    }
    return TCL_OK;
}

void appendValues(Tcl_Interp *interp, const float *values, int64_t n) {
    Tcl_Obj *list = Tcl_NewObj();
    // Large enough for any finite float: a sign, 39 digits before the point, the point and 11
    // decimals make 52 characters. Magnitudes below about 5e-12 print as zero.
    char text[64];
    for (int64_t i = 0; i < n; i++) {
        snprintf(text, sizeof text, "%.11f", static_cast<double>(values[i]));
        Tcl_ListObjAppendElement(interp, list, Tcl_NewStringObj(text, -1));
    }
    Tcl_SetObjResult(interp, list);
}

// The coordinates are returned as one list: a count beyond this is refused.
constexpr long kMaxCoords = 1L << 24;

int pdfCoords(Tcl_Interp *interp, const Words &w) {
    const float xMin = static_cast<float>(atof(w.arg(1))), xMax = static_cast<float>(atof(w.arg(2)));
    const long n = atol(w.arg(3));
    // A count below 1, or one that is not a number, gives an empty result and no error.
    if (n < 1) return TCL_OK;
    if (n > kMaxCoords) {
        return fail("%s Error: at most %ld coordinates.", w.name(), kMaxCoords);
    }
    // One coordinate has no step: it is the start.
    const float step = n > 1 ? (xMax - xMin) / static_cast<float>(n - 1) : 0.0f;
    // The step may be negative when xMin exceeds xMax, so the bounds are sorted before clamping.
    // The clamp keeps rounding in i * step from carrying the last point past the end. For 0, 1 and
    // 5 the step is 0.25 and the list is 0, 0.25, 0.5, 0.75, 1.
    const float lo = std::min(xMin, xMax), hi = std::max(xMin, xMax);
    std::vector<float> x(n);
    for (long i = 0; i < n; i++) x[i] = std::clamp(xMin + static_cast<float>(i) * step, lo, hi);
    appendValues(interp, x.data(), n);
    return TCL_OK;
}

int pdfValues(Tcl_Interp *interp, const Words &w) {
    const std::vector<float> xList = floatTokens(w.arg(1)), pList = floatTokens(w.arg(2));
    const int64_t n = static_cast<int64_t>(xList.size());
    if (n == 0 || pList.empty()) return TCL_OK;
    float sigma = static_cast<float>(atof(w.arg(3)));
    // Avoids a division by zero; a sigma that is not a number also reads as 0 and becomes 1. The
    // sign of sigma has no effect, because the distance is squared.
    if (sigma == 0.0f) sigma = 1.0f;

    TalliedBuffer<float> density;
    if (!density.allocate("pdf", n)) return fail("%s Error Allocating PDF Memory.", w.name());
    for (const float peak : pList) {
        for (int64_t l = 0; l < n; l++) {
            const float d = (xList[l] - peak) / sigma;
            const float t = -0.5f * d * d;
            // The exponent is held at -14 or above, so beyond about 5.3 sigma a peak still adds
            // exp(-14), roughly 8.3e-7, rather than fading to zero.
            density[l] += static_cast<float>(std::exp(std::max(t, -14.0f)));
        }
    }
    const float sum = vSum64(density.get(), n);
    // The values are scaled to add up to 1 over the listed points, whatever their spacing; this is
    // not an integral over x. For points 0 and 1, one peak at 0 and sigma 1, the raw values 1 and
    // 0.6065 become about 0.6225 and 0.3775.
    for (int64_t l = 0; l < n; l++) density[l] /= sum == 0.0f ? 1.0f : sum;
    appendValues(interp, density.get(), n);
    return TCL_OK;
}

// vPDFCoords (1) and vPDF (2).
int vecPDF(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const bool coords = modeOf(mode) == 1;
    // Tested before the word count, so that -help works with any number of words.
    if (w.hasWord("-help")) return usage(interp, w.name(), {coords ? "%s xMin xMax n" : "%s xList pList sigma"});
    if (w.count() != 3) return TCL_ERROR;
    Tcl_ResetResult(interp);
    if (coords) return pdfCoords(interp, w);
    return pdfValues(interp, w);
}

int vecByteSwap(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2) return usage(interp, w.name(), {"%s vecPtr length [type]"});
    void *address = nullptr;
    int type = 0, size = 0;
    TallyBlock block;
    if (parseLivePtrName(w.arg(1), &address, &type, &size, &block) != 0)
        return fail("%s Error: bad vec value.", w.name());
    // The type defaults to that of the handle. A type word replaces both type and element size, so
    // the length then counts elements of the named type: 10 elements of a 4-byte type cover 40
    // bytes.
    if (w.arg(3)) {
        type = typeByName(w.arg(3));
        if (type < 0) return TCL_ERROR;
        size = ptrTypeSize(type);
    }
    const int64_t bytes = atol(w.arg(2)) * static_cast<int64_t>(size);
    // The count is already in bytes, hence the element size of 1 passed to holds.
    if (address && !holds(block, bytes, 1)) return fail("%s Error: the length reaches beyond the buffer.", w.name());
    // The swap routines take the length in bytes, not in elements. Widths of 4 and 2 have their
    // own routines; other widths go to the general one, which needs the element size as well.
    if (size == 4)
        byteSwap4_64(address, bytes);
    else if (size == 2)
        byteSwap2_64(address, bytes);
    else
        byteSwapN_64(address, bytes, size);
    setResult(interp, "0");
    return TCL_OK;
}

}  // namespace

// The number in each row reaches the handler as its ClientData. Only vecPDF reads it, so the 1 of
// vPDFCoords must stay in step with the test there. The null row closes the table.
const CmndEntry resampCmndList[] = {
    {"vInterpShift", vecInterpShift, 0},
    {"vInterp", vecInterp, 0},
    {"vFShift", vecResize, 0},
    {"vResize", vecResize, 1},
    {"vAbsCor", vecAbsCor, 0},
    {"vPDFCoords", vecPDF, 1},
    {"vPDF", vecPDF, 2},
    {"vByteSwap", vecByteSwap, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
