// DEV: simulated annealing spectral enhancement of complex time-domain data.
// Each vector (or, with -ndim 2, each plane of interleaved complex rows) is
// modelled as a few damped sinusoids, and the model extends it to twice its
// length or, with -replace, takes its place.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engines/sase.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// Collects input rows, has the annealing engine fit them, and writes model rows in their place.
// devArgs allocates the engine record and lets saseParms fill it, devInit checks the axes, sizes
// the engine and rewrites the header, and devVector runs once per row. With one model axis a row
// goes in and comes out in the same call. With two, rows gather in inData until the last row of
// the plane, then the whole model plane is written at once. planeOffset is the state that ties
// those calls together, so rows must arrive in yLoc order.
struct DevState {
    std::unique_ptr<SaseInfo> sase;
    int planeOffset = 0;  // points of each component gathered so far in a plane
    ~DevState() { saseUnAlloc(sase); }
};

// The record must exist before parsing, since saseParms stores the options straight into it.
// saseParms also runs when -help is given; help or a parse failure both return 1.
int devArgs(DataInfo *d, DevState &s) {
    s.sase = saseAlloc();
    if (!s.sase) return moduleError("SASE", " allocating SASE structure.\n");
    const bool help = hasFlag(d, "-help");
    const int status = saseParms(d->argCount, d->argList, s.sase.get());
    return help || status ? 1 : 0;
}

int devInit(DataInfo *d, DevState &s) {
    SaseInfo &e = *s.sase;
    float *h = d->fdata;
    s.planeOffset = 0;
    const int n = e.ndim;
    // No model axis leaves nothing to enhance: every vector would fail.
    if (n < 1 || n > SASE_MAXDIM || n > d->dimCount) return moduleError("SASE", ": Bad NDIM %d.\n", n);
    int faults = 0;
    for (int dim = 1; dim <= n; dim++) {
        // Each axis can add two faults, one for being transformed already and one for being real;
        // a single fault anywhere rejects the data.
        if (getParmI(h, NDFTFLAG, dim) == 1) faults++;
        if (isRealAxis(h, dim)) faults++;
        e.p0[dim - 1] = getParm(h, NDP0, dim);
        e.p1[dim - 1] = getParm(h, NDP1, dim);
    }
    if (faults) return moduleError("SASE", ": data must be complex time-domain.\n");
    for (int dim = 1; dim <= n; dim++) {
        int size = getParmI(h, NDSIZE, dim);
        // An interleaved axis counts real and imaginary rows separately, so 64 rows are 32 complex
        // points.
        if (isInterleaved(h, dim)) size /= 2;
        e.inSize[dim - 1] = size;
        // A size of zero means none was requested, and the model then doubles the axis.
        if (e.finalSize[dim - 1] == 0) e.finalSize[dim - 1] = 2 * size;
    }
    const NosaInfo &a = e.annealer;
    const int status = saseInit(&e, e.inSize, e.finalSize, e.iterations, e.ndim, e.nsig, e.sigma, e.scale, a.tInit,
                                a.tFinal, e.modelType, e.dampMin, e.dampMax, e.dampTol, e.dampInit, e.freqTol, e.p0,
                                e.p1, e.replaceMode, a.tempSteps, a.opsPerStep, a.greedyCount, a.seed, e.reportLevel);
    d->outSize = e.finalSize[0];
    // writeRow copies finalSize[0] points into the vector buffers, so they must hold the longer of
    // input and output.
    d->maxSize = std::max(d->maxSize, d->outSize);
    for (int dim = 1; dim <= n; dim++) {
        const int t = e.finalSize[dim - 1];
        // Puts the carrier on the centre point t / 2 + 1. For t = 1024 that is point 513, and the
        // origin lies 511/1024 of the sweep width below the carrier.
        const float orig =
            getParm(h, NDOBS, dim) * getParm(h, NDCAR, dim) - float(t - t / 2 - 1) * getParm(h, NDSW, dim) / float(t);
        setParm(h, NDORIG, dim, orig);
        setParm(h, NDCENTER, dim, t / 2 + 1);
        setParm(h, NDAPOD, dim, t);
        setParm(h, NDTDSIZE, dim, t);
        // Axes above the first are written as interleaved row pairs, hence twice the complex size.
        setParm(h, NDSIZE, dim, dim >= 2 ? 2 * t : t);
    }
    int64_t count = d->sliceCount;
    // Multiplying before dividing keeps the integer ratio exact: 128 slices going from 64 to 96
    // points give 192.
    for (int dim = 2; dim <= n; dim++) count = count * e.finalSize[dim - 1] / e.inSize[dim - 1];
    if (!d->varCount) setFDATASliceCount64(h, count);
    return status;
}

int writeRow(DataInfo *d, const SaseInfo &e, int re, int im, int64_t offset) {
    const int size = e.finalSize[0];
    std::memcpy(d->rdata, e.modelData[re].get() + offset, sizeof(float) * size);
    std::memcpy(d->idata, e.modelData[im].get() + offset, sizeof(float) * size);
    return putSlice(d);
}

int devVector(DataInfo *d, DevState &s) {
    SaseInfo &e = *s.sase;
    const int points = std::min(d->xSize, e.inSize[0]);
    if (e.ndim == 1) {
        std::memcpy(e.inData[0].get(), d->rdata, sizeof(float) * points);
        std::memcpy(e.inData[1].get(), d->idata, sizeof(float) * points);
    } else if (e.ndim == 2) {
        // A plane larger than its header says would run past the gathered rows.
        if (s.planeOffset + points > e.inPoints) return moduleError("SASE", ": more rows than the plane holds.\n");
        // Odd rows fill arrays 0 and 1, even rows arrays 2 and 3. Both rows of a pair share one
        // offset, so it advances only after the even one.
        const int pair = d->yLoc % 2 == 1 ? 0 : 2;
        std::memcpy(e.inData[pair].get() + s.planeOffset, d->rdata, sizeof(float) * points);
        std::memcpy(e.inData[pair + 1].get() + s.planeOffset, d->idata, sizeof(float) * points);
        if (pair == 2) s.planeOffset += points;
        // Nothing is written until the last row of the plane has been gathered.
        if (d->yLoc != d->ySize) return 0;
    } else {
        return 1;
    }
    if (int status = sase(&e)) {
        moduleError("SASE", " creating result.\n");
        return status;
    }
    if (e.ndim == 1) return writeRow(d, e, 0, 1, 0);
    s.planeOffset = 0;
    int status = 0;
    // Model rows lie finalSize[0] apart and leave in the same alternating order as the input, two
    // per complex Y point. The loop stops at the first failed write.
    for (int r = 0; r < e.finalSize[1] && status == 0; r++) {
        const int64_t offset = int64_t{r} * e.finalSize[0];
        status = writeRow(d, e, 0, 1, offset);
        if (status == 0) status = writeRow(d, e, 2, 3, offset);
    }
    return status;
}

}  // namespace

int uDEV(DataInfo *d) { return dispatch<DevState>(d, devArgs, devInit, devVector); }

}  // namespace vl
