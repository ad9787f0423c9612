// Transposes: TP exchanges X and Y plane by plane, ZTP exchanges X and Z
// cube by cube, ATP exchanges X and A over the whole 4D data set. Each
// gathers its block in memory and writes it straight to the output
// descriptor once the block is complete.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/dataio.h"
#include "core/memory.h"
#include "core/vecops.h"
#include "format/fdatap.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// Options common to the three transposes.
struct TransposeOptions {
    int ordFlag = 1;
    int exchFlag = 0;
    int minMaxFlag = 0;
    int maxTries = -1;
    int timeOut = 0;
};

// A gathered block, made on the first vector that needs it; it is walked
// across, so it is a large block.
bool ensure(TalliedBuffer<float> &block, const char *tag, int64_t floats) {
    return block || block.allocateLarge(tag, floats);
}

// Mode -2 shared by the three: defaults, the common flags and the refusal
// of data-type adjustments (they change vectors the block never sees).
int readCommonArgs(DataInfo *d, TransposeOptions &o) {
    o = TransposeOptions{};
    o.timeOut = getDefTimeout();
    setIf(d, "-ord", o.ordFlag, 1);
    setIf(d, "-noord", o.ordFlag, 0);
    setIf(d, "-exch", o.exchFlag, 1);
    setIf(d, "-noexch", o.exchFlag, 0);
    setIf(d, "-minMax", o.minMaxFlag, 1);
    setIf(d, "-nominMax", o.minMaxFlag, 0);
    intValue(d, "-mt", o.maxTries);
    intValue(d, "-to", o.timeOut);
    if (!d->outName) {
        o.maxTries = 1;
        o.timeOut = 0;
    }
    if (d->xiFlag || d->dtFlag || d->diFlag || d->aiFlag || d->adFlag || d->acFlag)
        return moduleError("Vorlund", ": data type adjustment\nis not allowed during Transpose.\n");
    return 0;
}

// The block bypasses the driver's output, so nothing else may reach the
// output between blocks: no status bytes and no passed-through vectors.
// Work in place needs the driver's count of what it wrote (it truncates
// the file to that count), and the block is not part of it. Data without
// the axis to exchange would come out as more vectors than the header,
// which keeps the dimension count, describes.
int refuseUnorderable(const DataInfo *d, const char *name, int otherDim) {
    if (d->dimCount < otherDim)
        return moduleError(name, ": %dD data have no dimension %d to exchange with X.\n", d->dimCount, otherDim);
    if (d->inPlace) return moduleError(name, ": a transpose cannot work in place.\n");
    if (d->varCount) return moduleError(name, ": a stream of unknown length (status bytes) cannot be transposed.\n");
    if (d->selectMode) return moduleError(name, ": -select cannot be used with a transpose.\n");
    return 0;
}

void swapOrder(float *h, int otherWord) {
    const int first = getParmI(h, FDDIMORDER1, 0);
    setParm(h, FDDIMORDER1, 0, getParmI(h, otherWord, 0));
    setParm(h, otherWord, 0, first);
}

// Mode -3 shared by the three.
int commonInit(DataInfo *d, const TransposeOptions &o, int otherDim, int otherWord) {
    if (!o.minMaxFlag) d->scaleFlag = 0;
    d->canDistribute = 0;
    if (o.exchFlag && exchHdrDim(d->fdata, 1, otherDim) != 0) return 1;
    if (o.ordFlag) swapOrder(d->fdata, otherWord);
    return 0;
}

void firstVector(DataInfo *d, bool &seen) {
    if (seen) return;
    seen = true;
    d->dataMin = d->dataMax = d->rdata[0];
}

int writeBlock(DataInfo *d, const TransposeOptions &o, const float *data, int64_t floats, bool minMax) {
    if (int status = writeOutput(d, data, floats, o.maxTries, o.timeOut)) return status;
    if (minMax) minMax264(data, floats, &d->dataMin, &d->dataMax);
    return 0;
}

// ---- TP -------------------------------------------------------------------

// The plane is kept as it goes out, transposed: rows are placed as they come,
// a group at a time, so that once the last row is in the plane only has to
// be written. A group's rows whose places are neighbours in each output row
// (all of them, or the even and the odd ones of a hypercomplex plane) are
// placed in square tiles of one cache line's worth of values along both rows
// and columns, turned in a small local block: every line read from a row and
// every line written to the plane is used whole at once. A group fills whole
// tiles (a plane of fewer rows is one group) unless the rows held back would
// be more than STAGE_FLOATS and more than an eighth of the plane: whole tiles
// of a plane of a few very long rows would take about as much memory again as
// the plane itself. Such rows are held back only as many as fit, and placed
// straight from the vector when not two of them that share a tile fit.
constexpr int64_t RUN_FLOATS = 256 * 1024;
constexpr int64_t STAGE_FLOATS = 1024 * 1024;
constexpr int TILE = 16;

struct TpState {
    TransposeOptions o;
    int hdrFlag = 1;
    int autoFlag = 1;
    int hyperFlag = 0;
    int64_t length64 = 0;
    int sliceCount = 0;
    int group = 1;   // rows placed together
    int staged = 0;  // rows of the current group held back
    bool seen = false;
    TalliedBuffer<float> plane;  // the output vectors of the plane, in their order
    TalliedBuffer<float> rows;   // the rows of the current group
};

int tpArgs(DataInfo *d, TpState &tp) {
    if (hasFlag(d, "-help")) {
        printLines(
            {"TP: 2D Plane Transpose. [YTP XY2YX]", "Transpose Mode:", " -hyper     Hypercomplex Transpose Mode.",
             " -nohyper   Suppress Hypercomplex Mode.", " -auto      Choose Mode Automatically (Default).",
             " -noauto    Choose Mode via Command Line.", "Header Adjustment:",
             " -nohdr     No Change to Header TRANSPOSE state.", " -noord     No Change to Header FDORDER1 and 2.",
             " -exch      Exchange Header Parameters for the Two Dimensions.", " -minMax    Update FDMIN and FDMAX."});
        return 1;
    }
    setIf(d, "-auto", tp.autoFlag, 1);
    setIf(d, "-noauto", tp.autoFlag, 0);
    setIf(d, "-hdr", tp.hdrFlag, 1);
    setIf(d, "-nohdr", tp.hdrFlag, 0);
    return readCommonArgs(d, tp.o);
}

int tpInit(DataInfo *d, TpState &tp) {
    float *h = d->fdata;
    const bool complexX = !isRealAxis(h, 1), complexY = !isRealAxis(h, 2);
    if (d->quadState == 1) tp.hyperFlag = 0;
    if (tp.autoFlag) tp.hyperFlag = complexX && complexY ? 1 : 0;
    setIf(d, "-hyper", tp.hyperFlag, 1);
    const bool noHyper = setIf(d, "-nohyper", tp.hyperFlag, 0);

    if ((noHyper || !tp.hyperFlag) && complexX && complexY)
        printWarning(h, "Transpose",
                     {" Ordinary Transpose of Hypercomplex Data.", " Consider deleting  imaginary data first;",
                      " use the -di flag  to delete imaginaries.", " Consider using  hypercomplex  transpose;",
                      " use the -hyper flag to select this."});
    if (tp.hyperFlag && !noHyper && (!complexX || !complexY))
        printWarning(h, "Transpose",
                     {" Hypercomplex Transpose  of  Ordinary Data.", " Consider creating hypercomplex data first;",
                      " use the -ac and -ad flags.", " Consider using an ordinary transpose;",
                      " use the -nohyper flag to select this."});
    if (refuseUnorderable(d, "YTP", 2)) return 1;
    // Hypercomplex placement pairs the rows and needs both parts of X;
    // otherwise rows would land outside the plane or on each other.
    if (tp.hyperFlag && (d->quadState != 2 || d->ySize % 2 != 0))
        return moduleError("YTP", ": hypercomplex transpose needs complex vectors and an even Y size.\n");

    if (commonInit(d, tp.o, 2, FDDIMORDER2)) return 1;
    tp.sliceCount = 0;
    tp.staged = 0;
    if (tp.hdrFlag) setParm(h, FDTRANSPOSED, 0, d->transposed ? 0.0 : 1.0);

    if (tp.hyperFlag) {
        setParm(h, NDSIZE, 1, d->ySize / 2);
        setParm(h, NDSIZE, 2, 2 * d->xSize);
        d->outSize = d->ySize / 2;
    } else {
        setParm(h, NDSIZE, 1, d->ySize);
        setParm(h, NDSIZE, 2, d->xSize);
        d->outSize = d->ySize;
    }
    if (getParmI(h, FD2DPHASE, 0) == 0) {
        const float q1 = getParm(h, NDQUADFLAG, 1);
        setParm(h, NDQUADFLAG, 1, getParm(h, NDQUADFLAG, 2));
        setParm(h, NDQUADFLAG, 2, q1);
    }
    if (!d->varCount) setFDATASliceCount64(h, int64_t{d->xSize} * d->sliceCount / d->outSize);
    tp.length64 = int64_t{d->xSize} * d->ySize * d->quadState;
    const int step = tp.hyperFlag ? 2 : 1;
    const int64_t fit = std::max(STAGE_FLOATS, tp.length64 / 8) / (int64_t{d->xSize} * d->quadState);
    tp.group = static_cast<int>(std::clamp<int64_t>(fit, 1, std::clamp(d->ySize, 1, step * TILE)));
    if (tp.group < 2 * step) tp.group = 1;
    return 0;
}

// Output row o of the plane (ySize values; an output vector is one of
// these, or two for complex output without -hyper) holds part o % q (real,
// imaginary) of input point o / q from each input row in turn; in
// hypercomplex mode the odd rows (real Y) come first, then the even ones.
// This is the place of input row r (from 0) in each output row.
int64_t placeOfRow(const DataInfo *d, const TpState &tp, int64_t r) {
    if (!tp.hyperFlag) return r;
    return r % 2 == 0 ? r / 2 : d->ySize / 2 + r / 2;
}

// Places `count` (up to TILE) rows whose places follow one another from
// `place` on: real[j] and imag[j] are row j's parts (imag unused for real
// rows).
void placeRows(const DataInfo *d, TpState &tp, const float *const *real, const float *const *imag, int count,
               int64_t place) {
    const int n = d->xSize, q = d->quadState;
    const int64_t rows = d->ySize;
    float *plane = tp.plane.get() + place;
    float tile[TILE][TILE];
    for (int part = 0; part < q; part++) {
        const float *const *from = part ? imag : real;
        for (int64_t c0 = 0; c0 < n; c0 += TILE) {
            const int64_t width = std::min<int64_t>(TILE, n - c0);
            for (int j = 0; j < count; j++)
                for (int64_t c = 0; c < width; c++) tile[c][j] = from[j][c0 + c];
            for (int64_t c = 0; c < width; c++) {
                float *to = plane + ((c0 + c) * q + part) * rows;
                for (int j = 0; j < count; j++) to[j] = tile[c][j];
            }
        }
    }
}

// As placeRows for fewer rows than a tile. They fill a part of each line
// they write whichever way they go, and turned in the local block their
// work per value would grow the fewer they are: they are written straight,
// a tile's width of each row at a time. Groups are cut short by the stage
// only in planes of fewer than 256 rows, whose output rows lie close enough
// that the lines a tile's width writes stay in the cache from row to row.
void placeFewRows(const DataInfo *d, TpState &tp, const float *const *real, const float *const *imag, int count,
                  int64_t place) {
    const int n = d->xSize, q = d->quadState;
    const int64_t rows = d->ySize, stride = q * rows;
    float *plane = tp.plane.get() + place;
    for (int part = 0; part < q; part++) {
        const float *const *from = part ? imag : real;
        for (int64_t c0 = 0; c0 < n; c0 += TILE) {
            const int64_t width = std::min<int64_t>(TILE, n - c0);
            for (int j = 0; j < count; j++) {
                const float *row = from[j] + c0;
                float *to = plane + (c0 * q + part) * rows + j;
                for (int64_t c = 0; c < width; c++) to[c * stride] = row[c];
            }
        }
    }
}

// Places the rows held back, the first of them input row `first`: the even
// and the odd ones apart in hypercomplex mode.
void placeGroup(const DataInfo *d, TpState &tp, int64_t first) {
    const int64_t n = d->xSize, rowFloats = n * d->quadState;
    const int step = tp.hyperFlag ? 2 : 1;
    const bool wholeTiles = tp.staged == step * TILE;
    for (int start = 0; start < step && start < tp.staged; start++) {
        const float *real[TILE], *imag[TILE];
        int count = 0;
        for (int j = start; j < tp.staged; j += step) {
            real[count] = tp.rows.get() + j * rowFloats;
            imag[count++] = tp.rows.get() + j * rowFloats + n;
        }
        if (wholeTiles)
            placeRows(d, tp, real, imag, count, placeOfRow(d, tp, first + start));
        else
            placeFewRows(d, tp, real, imag, count, placeOfRow(d, tp, first + start));
    }
    tp.staged = 0;
}

int writePlane(DataInfo *d, TpState &tp) {
    const int64_t rows = d->ySize, q = d->quadState, outRows = int64_t{d->xSize} * q;
    const int64_t perRun = std::max<int64_t>(1, RUN_FLOATS / rows / q) * q;
    for (int64_t first = 0; first < outRows; first += perRun) {
        const int64_t count = std::min(perRun, outRows - first);
        if (int status = writeBlock(d, tp.o, tp.plane.get() + first * rows, count * rows, tp.o.minMaxFlag)) {
            moduleError("YTP", " writing plane.\n");
            return status;
        }
    }
    return 0;
}

int tpVector(DataInfo *d, TpState &tp) {
    const int64_t n = d->xSize, rowFloats = n * d->quadState;
    if (!ensure(tp.plane, "tp", tp.length64)) return 1;
    if (tp.group > 1 && !tp.rows && !tp.rows.allocate("tp", tp.group * rowFloats)) return 1;
    firstVector(d, tp.seen);
    const int k = ++tp.sliceCount;
    if (tp.group == 1) {
        const float *real[] = {d->rdata}, *imag[] = {d->idata};
        placeFewRows(d, tp, real, imag, 1, placeOfRow(d, tp, k - 1));
    } else {
        float *row = tp.rows.get() + tp.staged++ * rowFloats;
        std::memcpy(row, d->rdata, sizeof(float) * n);
        if (d->quadState != 1) std::memcpy(row + n, d->idata, sizeof(float) * n);
        if (tp.staged == tp.group || k == d->ySize) placeGroup(d, tp, k - tp.staged);
    }

    if (k < d->ySize) return 0;
    tp.sliceCount = 0;
    return writePlane(d, tp);
}

// ---- ZTP ------------------------------------------------------------------

// Point i of an input vector goes to output plane i, so storing each vector
// as it comes writes one value per plane, a plane apart. Instead the vectors
// of GROUP planes along Z are staged and then stored point by point: the
// values of one point from neighbouring planes lie side by side in the cube,
// so each store fills whole cache lines, and a tile of TILE points of every
// staged vector of a row stays in the cache while it is read.
constexpr int GROUP = 16;

struct ZtpStart {
    int64_t re = 0, im = 0;  // where point 0 of each part goes
    bool staged = false;     // false: stored as it came (parts outside the cube)
};

struct ZtpState {
    TransposeOptions o;
    int qx = 1, qy = 1, qz = 1;
    int yOutSize = 0, zOutSize = 0;
    int64_t sliceJump = 0, pntJump = 0, length64 = 0;
    int xOffset = 0, yOffset = 0, zOffset = 0;
    bool seen = false;
    TalliedBuffer<float> cube;
    TalliedBuffer<float> stage;    // up to GROUP planes of input vectors, in their order
    std::vector<ZtpStart> starts;  // one per staged vector
};

int ztpArgs(DataInfo *d, ZtpState &ztp) {
    if (hasFlag(d, "-help")) {
        printLines({"ZTP: 3D Matrix Transpose. [XYZ2ZYX]", " -noord     No Change to Header FDORDER1 and 3.",
                    " -exch      Exchange Header Parameters for the Two Dimensions.",
                    " -minMax    Update FDMIN and FDMAX."});
        return 1;
    }
    return readCommonArgs(d, ztp.o);
}

int ztpInit(DataInfo *d, ZtpState &ztp) {
    float *h = d->fdata;
    if (refuseUnorderable(d, "ZTP", 3)) return 1;
    ztp.qx = getQuad(h, NDQUADFLAG, 1);
    ztp.qy = getQuad(h, NDQUADFLAG, 2);
    ztp.qz = getQuad(h, NDQUADFLAG, 3);
    const int qx = ztp.qx, qy = ztp.qy, qz = ztp.qz, q = d->quadState;

    d->verboseIncrement = d->ySize;
    if (commonInit(d, ztp.o, 3, FDDIMORDER3)) return 1;
    d->outSize = d->zSize / qz;
    ztp.yOutSize = d->ySize;
    if (qx == 1 && qy == 2 && qz == 2) ztp.yOutSize = 2 * d->ySize;
    if (qx == 2 && qy == 2 && qz == 1) ztp.yOutSize = d->ySize / 2;
    ztp.zOutSize = qx * d->xSize;
    setParm(h, NDSIZE, 1, d->outSize);
    setParm(h, NDSIZE, 2, ztp.yOutSize);
    setParm(h, NDSIZE, 3, ztp.zOutSize);
    const bool realOut = qy == 1 && qz == 1;
    setParm(h, FDQUADFLAG, 0, realOut ? 1.0 : 0.0);
    d->outQuadState = realOut ? 1 : 2;
    ztp.sliceJump = (qx == 1 && qy == 2 && qz == 1) ? int64_t{d->zSize} * q : d->zSize;
    ztp.pntJump = int64_t{d->zSize} * d->ySize * q;
    ztp.xOffset = ztp.yOffset = ztp.zOffset = 0;
    ztp.length64 = int64_t{d->xSize} * d->ySize * d->zSize * q;
    // Quadrature flags that disagree with the vectors (a real X over
    // complex Y rows, say) give an output layout of another size than the
    // cube: its vectors would not match the header written downstream.
    if (int64_t{d->outSize} * d->outQuadState * ztp.yOutSize * ztp.zOutSize != ztp.length64)
        return moduleError("ZTP", ": the quadrature flags of X, Y and Z do not fit the data.\n");
    // One plane file of a series is not a cube: the cube would never be
    // complete and nothing but the header would go out.
    const int64_t cubeVectors = int64_t{d->ySize} * d->zSize;
    if (d->sliceCount < cubeVectors || d->sliceCount % cubeVectors != 0)
        return moduleError("ZTP", ": the input holds %ld vectors, not whole cubes of %ld (one plane of a series?).\n",
                           static_cast<long>(d->sliceCount), static_cast<long>(cubeVectors));
    // The output is a stream of whole cubes: its header counts them all.
    if (getParmI(h, FDPIPEFLAG, 0) == 0 && getParmI(h, FDCUBEFLAG, 0) == 0) setParm(h, FDPIPEFLAG, 0, 1.0);
    return 0;
}

// Stores n values at start + i * step; places outside the cube (header
// quadrature flags that disagree with the vectors) are counted, not stored.
int scatter(float *block, int64_t length, int64_t start, int64_t step, const float *values, int n) {
    const int64_t last = start + int64_t{n - 1} * step;
    if (start >= 0 && last < length) {
        for (int i = 0; i < n; i++) block[start + i * step] = values[i];
        return 0;
    }
    int outside = 0;
    for (int i = 0; i < n; i++) {
        const int64_t at = start + i * step;
        if (at >= 0 && at < length)
            block[at] = values[i];
        else
            outside++;
    }
    return outside;
}

// Stores the staged vectors: for each row and part, point by point across
// the staged planes, a tile of points at a time.
void storeStaged(const DataInfo *d, ZtpState &ztp, int planes) {
    const int n = d->xSize, q = d->quadState, rows = d->ySize;
    const int64_t slot = int64_t{n} * q;
    float *k = ztp.cube.get();
    for (int y = 0; y < rows; y++) {
        for (int part = 0; part < q; part++) {
            const float *from[GROUP];
            int64_t to[GROUP];
            int count = 0;
            for (int p = 0; p < planes; p++) {
                const int64_t v = int64_t{p} * rows + y;
                const ZtpStart &start = ztp.starts[v];
                if (!start.staged) continue;
                from[count] = ztp.stage.get() + v * slot + int64_t{part} * n;
                to[count++] = part ? start.im : start.re;
            }
            for (int i0 = 0; i0 < n; i0 += TILE) {
                const int i1 = std::min(n, i0 + TILE);
                for (int i = i0; i < i1; i++) {
                    float *plane = k + i * ztp.pntJump;
                    for (int v = 0; v < count; v++) plane[to[v]] = from[v][i];
                }
            }
        }
    }
}

int ztpVector(DataInfo *d, ZtpState &ztp) {
    const int64_t slot = int64_t{d->xSize} * d->quadState, stagedVectors = int64_t{GROUP} * d->ySize;
    if (!ensure(ztp.cube, "ztp", ztp.length64) ||
        !ensure(ztp.stage, "ztp", std::min<int64_t>(GROUP, d->zSize) * d->ySize * slot))
        return moduleError("ZTP", " allocating memory.\n");
    if (ztp.starts.empty()) ztp.starts.resize(size_t(stagedVectors));
    firstVector(d, ztp.seen);
    const int qx = ztp.qx, qy = ztp.qy, qz = ztp.qz;
    const int y = ztp.yOffset, z = ztp.zOffset, c = ztp.xOffset;
    const int64_t sj = ztp.sliceJump;
    const int m = (qx == 1 && qy == 2 && qz == 2) ? 2 : 1;
    const int64_t hOff = (qz == 2 && z % 2 == 1) ? d->zSize / 2 : 0;
    float *k = ztp.cube.get();

    ZtpStart start;
    start.re = y * sj * m + c + hOff;
    if (d->quadState != 1) {
        int64_t b;
        if (qx == 1 && qy == 2 && qz == 2)
            b = (2 * int64_t{y} + 1) * sj;
        else if (qx == 1 && qy == 2 && qz == 1)
            b = y * sj + d->zSize;
        else
            b = y * sj + ztp.pntJump / 2;
        start.im = b + c + hOff;
    }
    const int64_t span = int64_t{d->xSize - 1} * ztp.pntJump;
    auto inside = [&](int64_t at) { return at >= 0 && at + span < ztp.length64; };
    start.staged = inside(start.re) && (d->quadState == 1 || inside(start.im));
    const int64_t v = int64_t{z % GROUP} * d->ySize + y;
    ztp.starts[v] = start;
    if (start.staged) {
        float *to = ztp.stage.get() + v * slot;
        std::memcpy(to, d->rdata, sizeof(float) * d->xSize);
        if (d->quadState != 1) std::memcpy(to + d->xSize, d->idata, sizeof(float) * d->xSize);
    } else {
        int outside = scatter(k, ztp.length64, start.re, ztp.pntJump, d->rdata, d->xSize);
        if (d->quadState != 1) outside += scatter(k, ztp.length64, start.im, ztp.pntJump, d->idata, d->xSize);
        if (outside) fprintf(stderr, "ZTP overflow count: %d Loc Y: %d Z: %d\n", outside, y + 1, z + 1);
    }

    if (++ztp.yOffset == d->ySize) {
        ztp.yOffset = 0;
        if (qz == 1 || z % 2 == 1) ztp.xOffset++;
        ztp.zOffset++;
        if (ztp.zOffset % GROUP == 0 || ztp.zOffset == d->zSize) storeStaged(d, ztp, z % GROUP + 1);
    }
    if (ztp.xOffset == d->zSize / qz) ztp.xOffset = 0;
    if (ztp.zOffset < d->zSize) return 0;

    ztp.xOffset = ztp.yOffset = ztp.zOffset = 0;
    if (int status = writeBlock(d, ztp.o, k, ztp.length64, ztp.o.minMaxFlag)) {
        moduleError("ZTP", " writing cube.\n");
        return status;
    }
    return 0;
}

// ---- ATP ------------------------------------------------------------------

struct AtpState {
    TransposeOptions o;
    int qx = 1, qy = 1, qa = 1;
    int xOutSize = 0, yOutSize = 0, zOutSize = 0, aOutSize = 0;
    int64_t vecSize = 0, planeSize = 0, cubeSize = 0, cubeSizeQ = 0, length = 0;
    bool seen = false;
    TalliedBuffer<float> all;
};

int atpArgs(DataInfo *d, AtpState &atp) {
    if (hasFlag(d, "-help")) {
        printLines({"ATP: 4D Matrix Transpose. [XYZA2AYZX]", " -noord     No Change to Header FDORDER1 and 4.",
                    " -exch      Exchange Header Parameters for the Two Dimensions.",
                    " -minMax    Update FDMIN and FDMAX."});
        return 1;
    }
    return readCommonArgs(d, atp.o);
}

int atpInit(DataInfo *d, AtpState &atp) {
    float *h = d->fdata;
    if (refuseUnorderable(d, "ATP", 4)) return 1;
    atp.qx = getQuad(h, NDQUADFLAG, 1);
    atp.qy = getQuad(h, NDQUADFLAG, 2);
    atp.qa = getQuad(h, NDQUADFLAG, 4);
    const int qx = atp.qx, qy = atp.qy, qa = atp.qa;

    d->verboseIncrement = d->ySize;
    if (commonInit(d, atp.o, 4, FDDIMORDER4)) return 1;
    d->outSize = atp.xOutSize = d->aSize / qa;
    atp.yOutSize = d->ySize;
    if (qx == 1 && qy == 2 && qa == 2) atp.yOutSize = 2 * d->ySize;
    if (qx == 2 && qy == 2 && qa == 1) atp.yOutSize = d->ySize / 2;
    atp.zOutSize = d->zSize;
    atp.aOutSize = qx * d->xSize;
    setParm(h, NDSIZE, 1, atp.xOutSize);
    setParm(h, NDSIZE, 2, atp.yOutSize);
    setParm(h, NDSIZE, 4, atp.aOutSize);
    const bool realOut = qy == 1 && qa == 1;
    setParm(h, FDQUADFLAG, 0, realOut ? 1.0 : 0.0);
    d->outQuadState = realOut ? 1 : 2;
    atp.vecSize = int64_t{d->outQuadState} * atp.xOutSize;
    atp.planeSize = atp.yOutSize * atp.vecSize;
    atp.cubeSize = atp.zOutSize * atp.planeSize;
    atp.cubeSizeQ = qx * atp.cubeSize;
    atp.length = int64_t{d->xSize} * d->ySize * d->zSize * d->aSize * d->quadState;
    // As for ZTP: an output layout of another size than the data set (a
    // complex A of one point, a real X over complex Y rows) would write
    // other vectors than the header announces, or none at all.
    if (int64_t{atp.xOutSize} * d->outQuadState * atp.yOutSize * atp.zOutSize * atp.aOutSize != atp.length ||
        atp.planeSize < 1)
        return moduleError("ATP", ": the quadrature flags of X, Y and A do not fit the data.\n");
    if (d->sliceCount != int64_t{d->ySize} * d->zSize * d->aSize)
        return moduleError("ATP", ": the input holds %ld vectors, not the whole 4D data set of %ld.\n",
                           static_cast<long>(d->sliceCount),
                           static_cast<long>(int64_t{d->ySize} * d->zSize * d->aSize));
    return 0;
}

int atpWrite(DataInfo *d, const AtpState &atp) {
    const float *b = atp.all.get();
    long piece = 1;
    for (int64_t at = 0; at < atp.length; at += atp.planeSize, piece++) {
        const int64_t floats = atp.length - at < atp.planeSize ? atp.length - at : atp.planeSize;
        if (int status = writeBlock(d, atp.o, b + at, floats, atp.o.minMaxFlag)) {
            moduleError("ATP", " writing plane %ld.\n", piece);
            return status;
        }
    }
    return 0;
}

int atpVector(DataInfo *d, AtpState &atp) {
    if (!ensure(atp.all, "atp", atp.length)) return moduleError("ATP", " allocating memory.\n");
    firstVector(d, atp.seen);
    const int qx = atp.qx, qy = atp.qy, qa = atp.qa;
    const int yLoc = d->yLoc;

    int r = yLoc, r2 = yLoc;
    if (atp.yOutSize < d->ySize) {
        r = r2 = (yLoc - 1) / 2 + 1;
    } else if (atp.yOutSize > d->ySize) {
        r = 2 * yLoc - 1;
        r2 = 2 * yLoc;
    }
    int64_t realRow, imagRow;
    if (qx == 2 && qy == 2 && qa == 1) {
        realRow = imagRow = int64_t{yLoc - 1} * atp.xOutSize;
    } else {
        realRow = (r - 1) * atp.vecSize;
        imagRow = (r2 - 1) * atp.vecSize;
    }
    int64_t column = qa == 1 ? d->aLoc - 1 : (d->aLoc - 1) / 2;
    if (qa == 2 && d->aLoc % 2 == 0) column += atp.xOutSize;
    const int64_t plane = int64_t{d->zLoc - 1} * atp.planeSize;

    float *b = atp.all.get();
    int overflowCount = scatter(b, atp.length, plane + realRow + column, atp.cubeSizeQ, d->rdata, d->xSize);
    if (d->quadState != 1) {
        int64_t start = plane + imagRow + column;
        if (qx == 2) start += atp.cubeSize;
        if (qa == 1 && qx == 1 && qy == 2) start += atp.xOutSize;
        overflowCount += scatter(b, atp.length, start, atp.cubeSizeQ, d->idata, d->xSize);
    }
    if (overflowCount)
        fprintf(stderr, "ATP overflow count: %d Loc Y: %d Z: %d A: %d\n", overflowCount, d->yLoc, d->zLoc, d->aLoc);

    if (d->yLoc == d->ySize && d->zLoc == d->zSize && d->aLoc == d->aSize) return atpWrite(d, atp);
    return 0;
}

}  // namespace

int uYTP(DataInfo *d) { return dispatch(d, tpArgs, tpInit, tpVector); }
int uZTP(DataInfo *d) { return dispatch(d, ztpArgs, ztpInit, ztpVector); }
int uATP(DataInfo *d) { return dispatch(d, atpArgs, atpInit, atpVector); }

}  // namespace vl
