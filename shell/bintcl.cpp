/*
 * Gives Tcl scripts commands that work on float buffers they hold by pointer: binning a matrix,
 * counting labelled regions, building a pair distribution, and filling a circle or sphere. Each
 * command wraps its words, shows usage when too few are given, turns a pointer word into an
 * address plus a block, and tests the requested sizes against that block before an engine or fill
 * loop touches the data. The table at the end ties command names to handlers, and its number lets
 * one handler serve both the 2D and 3D fill.
 */
#include "shell/bintcl.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/cmndargs.h"
#include "engines/binning.h"
#include "format/mask.h"
#include "numeric/vutil.h"
#include "shell/vecargs.h"
#include "shell/vectcl.h"

namespace vl::shell {

namespace {

// Binning modes in the order in which they win.
constexpr FlagMode binModes[] = {
    {"-last", BIN_LAST},     {"-first", BIN_FIRST},   {"-stdDev", BIN_STDDEV}, {"-variance", BIN_VARIANCE},
    {"-range", BIN_RANGE},   {"-median", BIN_MEDIAN}, {"-amax", BIN_AMAX},     {"-amin", BIN_AMIN},
    {"-maxAbs", BIN_MAXABS}, {"-minAbs", BIN_MINABS}, {"-max", BIN_MAX},       {"-min", BIN_MIN},
    {"-rms", BIN_RMS},       {"-sum", BIN_SUM},
};

// A size of 0 or less is 1; a bin is at most its axis.
int binSize(int bin, int axis) { return std::min(bin < 1 ? 1 : bin, axis); }

// Bins the matrix in place and returns five numbers: the total, the new X and Y sizes, and two
// fixed ones for the unused axes.
int vecBin(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2 || w.hasWord("-help"))
        return usage(interp, w.name(),
                     {"%s: Reduce Data Size by Binning.",
                      " -ptr                   Pointer to Data.",
                      " -xSize    xSize        X-Axis Size of Input Data.",
                      " -ySize    ySize        Y-Axis Size of Input Data.",
                      "Bin Size:",
                      " -xBinSize xBinSize [1] X-Axis Size of Bin, Pts.",
                      " -yBinSize yBinSize [1] Y-Axis Size of Bin, Pts.",
                      "Binning Modes:",
                      " -avg                   Average (Default).",
                      " -sum                   Sum.",
                      " -min                   Minimum.",
                      " -max                   Maximum.",
                      " -range                 Range.",
                      " -minAbs                Minimum Absolute Value.",
                      " -maxAbs                Maximum Absolute Value.",
                      " -amin                  Minimum Absolute Value, Retaining Sign.",
                      " -amax                  Maximum Absolute Value, Retaining Sign.",
                      " -rms                   Root Mean Square.",
                      " -variance              Variance.",
                      " -stdDev                Standard Deviation.",
                      " -median                Median.",
                      " -first                 First Point in Bin.",
                      " -last                  Last Point in Bin.",
                      "Notes:",
                      " 1. Binning is done in-place.",
                      " 2. Return Value: totalSize newXSize newYSize ..."});
    // Set before the options are read, so that the early return for an xSize below 1 still hands
    // the script five numbers.
    setResult(interp, "0 0 0 0 0");
    TallyBlock block;
    float *data = flagHandle(w, "-ptr", &block);
    if (!data) return fail("%s Error: Bad or Missing -ptr Option.", w.name());
    int xSize = 0, ySize = 1, xBin = 1, yBin = 1;
    intArgD(w.argc(), w.cargv(), "-xSize", &xSize);
    intArgD(w.argc(), w.cargv(), "-ySize", &ySize);
    intArgD(w.argc(), w.cargv(), "-xBinSize", &xBin);
    intArgD(w.argc(), w.cargv(), "-yBinSize", &yBin);
    if (xSize < 1) return TCL_OK;
    ySize = std::max(ySize, 1);
    // Widened before multiplying because the product can exceed an int: 50000 x 50000 is
    // 2500000000. ySize must already be raised to at least 1 here, or a zero would make the matrix
    // look empty.
    if (!holds(block, int64_t{xSize} * ySize))
        return fail("%s Error: a %d x %d matrix reaches beyond the -ptr buffer.", w.name(), xSize, ySize);
    // Bins are limited only after the axis sizes are final. With xSize 10, a bin of 0 becomes 1
    // and a bin of 50 becomes 10.
    xBin = binSize(xBin, xSize);
    yBin = binSize(yBin, ySize);

    CommandWork &work = commandWork();
    // Scratch room is one bin plus a full copy of the matrix size, so it has to be computed from
    // the limited bin sizes.
    if (!work.grow(int64_t{xBin} * yBin + int64_t{xSize} * ySize)) return TCL_ERROR;
    int newX = 0, newY = 0;
    // The -avg flag has no entry in binModes; averaging is the fallback, so "-avg -sum" sums.
    const int total = binningFunc2D(data, xSize, ySize, xBin, yBin, firstFlagMode(w, binModes, BIN_AVG), &newX, &newY,
                                    work.work1.get());
    if (total < 0) return fail("%s Error Performing Binning.", w.name());
    setResultF(interp, "%d %d %d 1 1", total, newX, newY);
    return TCL_OK;
}

// Returns the number of labelled regions in data of one to four dimensions. Size words after the
// fourth are ignored.
int vecLabel(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2) return usage(interp, w.name(), {"%s vecPtr xSize [ySize ...]"});
    TallyBlock block;
    float *data = handleAddress(w.arg(1), &block);
    if (!data) return fail("%s Error: Bad or Missing Source Pointer.", w.name());
    const int dims = std::min(w.count() - 1, 4);
    int size[4] = {1, 1, 1, 1};
    int64_t points = 1;
    for (int d = 0; d < dims; d++) {
        size[d] = atoi(w.arg(d + 2));
        if (size[d] < 1) return fail("%s Error: sizes must be positive.", w.name());
        // An overflowing product sticks at INT64_MAX, since a further size of 1 keeps it and a
        // larger one overflows again. The block test below then sees a huge request and not a
        // wrapped small one.
        if (__builtin_mul_overflow(points, int64_t{size[d]}, &points)) points = INT64_MAX;
    }
    if (!holds(block, points)) return fail("%s Error: the sizes reach beyond the buffer.", w.name());
    // The mask routines take 1-based inclusive limits, hence 1 to size on each axis.
    switch (dims) {
    case 1: maskInit1D(data, 1, size[0], 0); break;
    case 2: maskInit2D(data, 1, size[0], 1, size[1], 0); break;
    case 3: maskInit3D(data, 1, size[0], 1, size[1], 1, size[2], 0); break;
    default: maskInit4D(data, 1, size[0], 1, size[1], 1, size[2], 1, size[3], 0); break;
    }
    int64_t set = 0, regions = 0;
    // No handle passes between the mask calls, so they depend on state kept by the mask code and
    // must run in the order init, generate, label.
    if (maskGen64(&set, -0.5, 0.5) != 0) return fail("%s Error Generating Mask.", w.name());
    if (maskLabel64(&regions, 0) != 0) return fail("%s Error Labeling Mask.", w.name());
    setResultF(interp, "%ld", static_cast<long>(regions));
    return TCL_OK;
}

// The word count picks the form: four words mean 2D, five mean 3D, and more are refused.
int vecPairDistro(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 4)
        return usage(
            interp, w.name(),
            {"Pair Distribution Function for 2D or 3D Binarized Data:", " %s destPtr srcPtr xSize ySize",
             " %s destPtr srcPtr xSize ySize zSize", "2D Destination should be at least 2 + sqrt( xSize^2 + ySize^2 ).",
             "3D Destination should be at least 2 + sqrt( xSize^2 + ySize^2 + zSize^2."});
    TallyBlock destBlock, srcBlock;
    float *dest = handleAddress(w.arg(1), &destBlock);
    if (!dest) return fail("%s Error: Bad or Missing Destination Pointer.", w.name());
    const float *src = handleAddress(w.arg(2), &srcBlock);
    if (!src) return fail("%s Error: Bad or Missing Source Pointer.", w.name());
    if (w.count() > 5) return fail("%s Error: Bad Argument Count.", w.name());

    const int nx = atoi(w.arg(3)), ny = atoi(w.arg(4));
    const int64_t nz = w.count() == 5 ? atoi(w.arg(5)) : 1;
    if (nx > 0 && ny > 0 && nz > 0) {
        // The distances run from 0 to the diagonal: dest holds 2 + diagonal.
        const double diagonal = std::sqrt(double(nx) * nx + double(ny) * ny + (w.count() == 5 ? double(nz) * nz : 0.0));
        // The source needs every point, the destination one element per whole distance plus room
        // at the end. For 3 x 4 the diagonal is 5, so dest must hold 7 and src 12.
        if (!holds(srcBlock, int64_t{nx} * ny * nz) || !holds(destBlock, static_cast<int64_t>(diagonal) + 2))
            return fail("%s Error: the sizes reach beyond the buffers.", w.name());
    }
    const int status =
        w.count() == 5 ? vPairDistro3D(dest, src, nx, ny, atoi(w.arg(5))) : vPairDistro2D(dest, src, nx, ny);
    if (status < 0) return fail("%s Error %d.", w.name(), status);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// Sets every element of an nx x ny x nz matrix within rad of the centre
// (0-based) to the value, visiting only the box around the centre.
void fillBall(float *data, const int64_t size[3], const double centre[3], float rad, float value) {
    // Inclusive bounds of the box on each axis. The reach of radius plus 2 is deliberately
    // generous, because the distance test below decides which elements are set.
    int64_t lo[3], hi[3];
    const double reach = std::fabs(rad) + 2.0;
    for (int a = 0; a < 3; a++) {
        // Clamping comes before the cast, as converting an out-of-range double to an integer is
        // undefined. The uneven limits make the loop empty when the ball misses the matrix: with
        // size 10, centre 20 and radius 1, lo is 10 and hi is 9.
        lo[a] = static_cast<int64_t>(std::clamp(std::floor(centre[a] - reach), 0.0, double(size[a])));
        hi[a] = static_cast<int64_t>(std::clamp(std::ceil(centre[a] + reach), -1.0, double(size[a] - 1)));
    }
    // Comparing squares avoids a root and makes a negative radius act like a positive one. In 2D,
    // radius 1.5 gives 2.25, so around a whole-number centre the diagonal neighbours (2) are set
    // but points two away (4) are not.
    const float limit = rad * rad;
    for (int64_t z = lo[2]; z <= hi[2]; z++) {
        for (int64_t y = lo[1]; y <= hi[1]; y++) {
            for (int64_t x = lo[0]; x <= hi[0]; x++) {
                const float dx = static_cast<float>(x - centre[0]), dy = static_cast<float>(y - centre[1]),
                            dz = static_cast<float>(z - centre[2]);
                if (dx * dx + dy * dy + dz * dz <= limit) data[(z * size[1] + y) * size[0] + x] = value;
            }
        }
    }
}

// vCircle2D (2) and vSphere3D (3): the mode is the dimension count.
int vecBall(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    // Word positions follow from dims. In 2D the sizes are words 2 and 3, the radius 4, the centre
    // 5 and 6, the value 7; in 3D they are 2 to 4, 5, 6 to 8, and 9.
    const Words w(objc, objv);
    const int dims = modeOf(mode);
    if (dims == 2 && w.count() < 6) return usage(interp, w.name(), {"%s vecPtr xSize ySize rad x0 y0 [val]"});
    if (dims == 3 && w.count() < 8) return usage(interp, w.name(), {"%s vecPtr xSize ySize zSize rad x0 y0 z0 [val]"});
    TallyBlock block;
    float *data = handleAddress(w.arg(1), &block);
    if (!data) return fail("%s Error: Bad or Missing Source Pointer.", w.name());

    // Axes beyond dims keep size 1 and centre 0, so a circle is filled as a single plane of the 3D
    // loop.
    int64_t size[3] = {1, 1, 1};
    double centre[3] = {0, 0, 0};
    for (int a = 0; a < dims; a++) {
        size[a] = atoi(w.arg(2 + a));
        // Scripts give the centre 1-based; fillBall wants it 0-based.
        centre[a] = static_cast<float>(atof(w.arg(3 + dims + a))) - 1.0;
    }
    const float rad = static_cast<float>(atof(w.arg(2 + dims)));
    const char *valueWord = w.arg(3 + 2 * dims);
    const float value = valueWord ? static_cast<float>(atof(valueWord)) : 1.0f;
    // A NaN would pass through the clamps in fillBall and reach the integer cast, so it has to be
    // stopped here.
    if (!std::isfinite(rad) || !std::all_of(centre, centre + 3, [](double c) { return std::isfinite(c); }))
        return fail("%s Error: the radius and centre must be finite numbers.", w.name());
    Tcl_ResetResult(interp);
    // An empty matrix is not an error: the command succeeds with an empty result and draws
    // nothing.
    if (size[0] < 1 || size[1] < 1 || size[2] < 1) return TCL_OK;
    if (!holds(block, size[0] * size[1] * size[2]))
        return fail("%s Error: the sizes reach beyond the buffer.", w.name());
    fillBall(data, size, centre, rad, value);
    return TCL_OK;
}

}  // namespace

// The third field reaches the handler as its ClientData; only vecBall reads it, as the dimension
// count. The null entry ends the list and must stay last.
const CmndEntry binCmndList[] = {
    {"vBin", vecBin, 0},       {"vLabel", vecLabel, 0},   {"vPairDistro", vecPairDistro, 0},
    {"vCircle2D", vecBall, 2}, {"vSphere3D", vecBall, 3}, {nullptr, nullptr, 0},
};

}  // namespace vl::shell
