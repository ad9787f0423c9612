// MEM: maximum entropy reconstruction of 1D, 2D or 3D time-domain data (or
// of their spectra). With -ndim 1 every vector is reconstructed by itself;
// with -ndim 2 the vectors of a plane, with -ndim 3 those of the cube, are
// gathered into the engine's hypercomplex components and the whole result
// follows the last of them.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engines/memnd.h"
#include "numeric/reorder.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

constexpr const char *kName = "MEM";
// The module gathers whole vectors, planes and cubes; a 4D hypercube would
// have to be gathered across the stream's cubes, which it does not do.
constexpr int kMaxGatherDims = 3;
constexpr int64_t kMaxTransform = int64_t{1} << 28;

struct MemState {
    std::unique_ptr<MemNDInfo> mem;
    int64_t off1 = 0;  // next place in the first group of components
    int64_t off2 = 0;  // the same in the second group (3D time domain: Z-imaginary planes)
    ~MemState() { memNDUnAlloc(mem); }
};

int memArgs(DataInfo *d, MemState &s) {
    s.mem = memNDAlloc();
    if (!s.mem) return moduleError(kName, " allocating MEM structure.\n");
    return memNDParms(d->argCount, d->argList, s.mem.get()) ? 1 : 0;
}

// The input's domains and phases, axis by axis; 1 when they are mixed.
int readAxes(DataInfo *d, MemNDInfo &e, int *adjFirst, int *mirror) {
    const float *h = d->fdata;
    e.freqIn = 0;
    for (int dim = 1; dim <= e.ndim; dim++) {
        const int i = dim - 1;
        if (getParmI(h, NDFTFLAG, dim) == 1) e.freqIn++;
        e.sw[i] = getParm(h, NDSW, dim);
        e.p0[i] = getParm(h, NDP0, dim);
        e.p1[i] = getParm(h, NDP1, dim);
        adjFirst[i] = e.p1[i] == 0.0f && e.freqIn == 0 ? 1 : 0;
        mirror[i] = is90_180(h, dim);
        if (getParmI(h, NDX1, dim) != 0 || getParmI(h, NDXN, dim) != 0) e.p0[i] = e.p1[i] = 0.0f;
    }
    if (e.freqIn != 0 && e.freqIn != e.ndim) return moduleError(kName, ": All Domains must be Time or Freq.\n");
    return 0;
}

void writeHeader(DataInfo *d, const MemNDInfo &e) {
    float *h = d->fdata;
    const int64_t rowsIn = int64_t{d->ySize} * (e.ndim >= 3 ? d->zSize : 1);
    int64_t rowsOut = 1;
    for (int dim = 1; dim <= e.ndim; dim++) {
        const int m = e.oSize[dim - 1];
        if (e.freqOut == 1 && e.freqIn > 0) {
            setParm(h, NDORIG, dim, getParm(h, NDORIG, dim));
            setParm(h, NDCENTER, dim, getParmI(h, NDCENTER, dim));
        } else {
            setParm(h, NDCENTER, dim, m / 2 + 1);
            const float center = static_cast<float>(m / 2 + 1);
            setParm(h, NDORIG, dim,
                    getParm(h, NDCAR, dim) * getParm(h, NDOBS, dim) -
                        getParm(h, NDSW, dim) * (static_cast<float>(m) - center) / static_cast<float>(m));
        }
        const int timeSize = e.freqOut == 1 ? m / 2 : e.tSize[dim - 1];
        setParm(h, NDAPOD, dim, timeSize);
        setParm(h, NDTDSIZE, dim, timeSize);
        setParm(h, NDSIZE, dim, m);
        setParm(h, NDFTFLAG, dim, e.freqOut);
        setParm(h, NDQUADFLAG, dim, e.freqOut);
        // Indirect axes of a time-domain result carry a real and an
        // imaginary row (or plane) for every point.
        if (e.freqOut == 0 && e.ndim >= 2 && dim >= 2) setParm(h, NDSIZE, dim, 2 * m);
        if (dim >= 2) rowsOut *= getParmI(h, NDSIZE, dim);
    }
    setParm(h, FDQUADFLAG, 0, e.freqOut);
    // The stream's vector count follows the rows that are written.
    if (e.ndim >= 2 && !d->varCount && rowsIn > 0) setFDATASliceCount64(h, d->sliceCount / rowsIn * rowsOut);
}

int memInit(DataInfo *d, MemState &s) {
    MemNDInfo &e = *s.mem;
    if (e.ndim >= 2) {
        d->scaleFlag = 0;
        d->canDistribute = 0;
    }
    s.off1 = s.off2 = 0;
    // Refused here rather than per vector: no axis, or more axes than can
    // be gathered, would leave a header without data.
    if (e.ndim < 1 || e.ndim > kMaxGatherDims || e.ndim > d->dimCount)
        return moduleError(kName, ": Bad Dim Count %d.\n", e.ndim);
    int adjFirst[MEM_MAXDIM] = {}, mirror[MEM_MAXDIM] = {};
    if (int status = readAxes(d, e, adjFirst, mirror)) return status;

    int tSize[MEM_MAXDIM] = {}, fSize[MEM_MAXDIM] = {};
    for (int dim = 1; dim <= e.ndim; dim++) {
        const int i = dim - 1;
        if (e.freqIn > 0) {
            tSize[i] = getParmI(d->fdata, NDAPOD, dim);
            fSize[i] = getParmI(d->fdata, NDSIZE, dim);
        } else {
            tSize[i] = getParmI(d->fdata, NDSIZE, dim);
            if (isInterleaved(d->fdata, dim)) tSize[i] /= 2;
            const int64_t filled = nextPower264(int64_t{tSize[i]} << std::clamp(e.zf[i], 0, 30));
            if (filled > kMaxTransform) return moduleError(kName, ": Zero Fill Size too Large.\n");
            fSize[i] = static_cast<int>(filled);
        }
    }
    const int status = memNDInit(&e, tSize, fSize, e.sw, e.ndim, adjFirst, e.p0, e.p1, mirror, e.freqIn, getUserSignal,
                                 d->fdata, FDATASIZE);
    d->outQuadState = e.freqOut == 1 ? 1 : 2;
    d->outSize = e.oSize[0];
    d->maxSize = std::max(d->maxSize, d->outSize);
    writeHeader(d, e);
    return status;
}

// Copies one vector into a component at an offset; 1 when it would not fit.
int gather(const DataInfo *d, const MemNDInfo &e, int k, int64_t offset, const float *v) {
    if (offset + d->xSize > e.fTotal) return 1;
    std::memcpy(e.dataBuf[k].get() + offset, v, sizeof(float) * d->xSize);
    return 0;
}

// Gathers the vector; 1 when the block is complete, -1 on overflow.
int gatherVector(DataInfo *d, MemState &s) {
    const MemNDInfo &e = *s.mem;
    const bool time = e.freqIn == 0;
    const int x = d->xSize;
    int bad = 0;
    if (e.ndim == 1) {
        bad = gather(d, e, 0, 0, d->rdata) | gather(d, e, 1, 0, d->idata);
        s.off1 = 0;
        return bad ? -1 : 1;
    }
    // Odd rows (planes) are the real, even ones the imaginary parts of a
    // Y (Z) point; a group's offset moves on after its imaginary row.
    const bool zImag = e.ndim == 3 && time && d->zLoc % 2 == 0;
    int64_t &off = zImag ? s.off2 : s.off1;
    const int group = zImag ? 4 : 0;
    if (!time) {
        bad = gather(d, e, 0, off, d->rdata);
        off += x;
    } else if (d->yLoc % 2 == 1) {
        bad = gather(d, e, group, off, d->rdata) | gather(d, e, group + 1, off, d->idata);
    } else {
        bad = gather(d, e, group + 2, off, d->rdata) | gather(d, e, group + 3, off, d->idata);
        off += x;
    }
    if (bad) return -1;
    const bool last = d->yLoc == d->ySize && (e.ndim == 2 || d->zLoc == d->zSize);
    return last ? 1 : 0;
}

int putRow(DataInfo *d, const MemNDInfo &e, int re, int im, int64_t offset) {
    const int x = e.oSize[0];
    std::memcpy(d->rdata, e.dataBuf[re].get() + offset, sizeof(float) * x);
    if (im >= 0) std::memcpy(d->idata, e.dataBuf[im].get() + offset, sizeof(float) * x);
    return putSlice(d);
}

int writeResult(DataInfo *d, MemState &s) {
    const MemNDInfo &e = *s.mem;
    const bool freq = e.freqOut == 1;
    const int64_t x = e.oSize[0];
    int status = 0;
    if (e.ndim == 1) return putRow(d, e, 0, freq ? -1 : 1, 0);
    const int planes = e.ndim == 3 ? (freq ? 1 : 2) * e.oSize[2] : 1;
    s.off1 = s.off2 = 0;
    for (int p = 1; p <= planes && status == 0; p++) {
        const bool second = e.ndim == 3 && !freq && p % 2 == 0;
        int64_t &off = second ? s.off2 : s.off1;
        const int group = second ? 4 : 0;
        for (int row = 0; row < e.oSize[1] && status == 0; row++, off += x) {
            if (freq) {
                status = putRow(d, e, 0, -1, off);
            } else {
                status = putRow(d, e, group, group + 1, off);
                if (status == 0) status = putRow(d, e, group + 2, group + 3, off);
            }
        }
    }
    return status;
}

int memVector(DataInfo *d, MemState &s) {
    const int gathered = gatherVector(d, s);
    if (gathered < 0) return moduleError(kName, ": more vectors than the data size holds.\n");
    if (gathered == 0) return 0;
    if (int status = memND(s.mem.get())) {
        moduleError(kName, " calculating result.\n");
        return status;
    }
    const int status = writeResult(d, s);
    s.off1 = s.off2 = 0;
    return status;
}

}  // namespace

int uMEM(DataInfo *d) { return dispatch<MemState>(d, memArgs, memInit, memVector); }

}  // namespace vl
