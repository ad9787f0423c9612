// ML: maximum likelihood reconstruction of a real spectrum of one to three
// axes from complex time-domain data. The vectors of one block (a vector, a
// plane or the cube) are gathered, the engine scores every point of the
// output grid, and the block's map rows follow its last vector.
#include <algorithm>
#include <cstring>

#include "engines/mlnd.h"
#include "format/specunit.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

constexpr const char *kName = "ML";

struct MlState {
    EngineRecord<MlNDInfo, mlNDNull, mlNDFree> ml;
    int64_t offset = 0;  // floats of the block gathered so far
    int swFlag = 0;
};

int mlArgs(DataInfo *d, MlState &s) {
    s.offset = 0;
    if (mlNDHelp(d->argCount, d->argList)) {
        printLines({" -sw            Adjust Sweep Width and ppm calibration."});
        return 1;
    }
    setIf(d, "-sw", s.swFlag, 1);
    setIf(d, "-nosw", s.swFlag, 0);
    return 0;
}

void writeHeader(DataInfo *d, const MlState &s) {
    const MlNDInfo &e = *s.ml.get();
    float *h = d->fdata;
    int64_t rowsIn = 1, rowsOut = 1;
    for (int i = 0; i < e.dimCount; i++) {
        const int dim = i + 1;
        if (dim >= 2) {
            rowsIn *= getParmI(h, NDSIZE, dim);
            rowsOut *= e.fCount[i];
        }
        setParm(h, NDSIZE, dim, e.fCount[i]);
        setParm(h, NDFTFLAG, dim, 1);
        setParm(h, NDQUADFLAG, dim, 1);
        if (!s.swFlag) {
            updateExtOrig(h, dim, 1, e.fSize[i], e.fSize[i]);
            setParm(h, NDTDSIZE, dim, e.fSize[i] / 2);
            setParm(h, NDAPOD, dim, e.fSize[i] / 2);
            continue;
        }
        setParm(h, NDTDSIZE, dim, e.fCount[i] / 2);
        setParm(h, NDAPOD, dim, e.fCount[i] / 2);
        if (e.fx1[i] == 1 && e.fxn[i] == e.fSize[i]) {
            updateOrig(h, dim);
        } else {
            setParm(h, NDX1, dim, e.fx1[i]);
            setParm(h, NDXN, dim, e.fxn[i]);
            updateExtOrig(h, dim, e.fx1[i], e.fxn[i], e.fSize[i]);
        }
    }
    setParm(h, FDQUADFLAG, 0, 1);
    // The stream's vector count follows the map rows that are written.
    if (e.dimCount >= 2 && !d->varCount && rowsIn > 0) setFDATASliceCount64(h, d->sliceCount / rowsIn * rowsOut);
}

int mlInit(DataInfo *d, MlState &s) {
    MlNDInfo &e = *s.ml.get();
    s.offset = 0;
    float sw[ML_MAXDIM] = {};
    for (int dim = 1; dim <= std::min(d->dimCount, ML_MAXDIM); dim++) sw[dim - 1] = getParm(d->fdata, NDSW, dim);
    // The stream carries a real and an imaginary row for every Y point,
    // and a real and an imaginary plane for every Z point.
    const int ySize = d->ySize / 2, zSize = d->zSize / 2;
    if (int status = mlNDArgs(d->argCount, d->argList, &e, d->xSize, ySize, zSize, 0, sw[0], sw[1], sw[2], sw[3]))
        return status;
    if (int status = mlNDInit(&e)) return status;
    if (e.dimCount >= 2) {
        d->scaleFlag = 0;
        d->canDistribute = 0;
    }
    d->outQuadState = 1;
    d->xFTFlag = 1;
    d->outSize = e.fCount[0];
    d->maxSize = std::max(d->maxSize, e.fSize[0]);
    writeHeader(d, s);
    return 0;
}

int mlVector(DataInfo *d, MlState &s) {
    MlNDInfo &e = *s.ml.get();
    const int64_t x = d->xSize;
    if (s.offset + 2 * x > e.components * e.tTotal)
        return moduleError(kName, ": more vectors than the data size holds.\n");
    std::memcpy(e.tData.get() + s.offset, d->rdata, sizeof(float) * x);
    std::memcpy(e.tData.get() + s.offset + x, d->idata, sizeof(float) * x);
    s.offset += 2 * x;
    if (e.dimCount >= 2 && d->yLoc != d->ySize) return 0;
    if (e.dimCount >= 3 && d->zLoc != d->zSize) return 0;
    if (int status = mlND(&e)) return status;

    const int n = e.fCount[0];
    std::fill(d->idata, d->idata + n, 0.0f);
    const int64_t rows = e.fRegionTotal / n;
    int status = 0;
    for (int64_t r = 0; r < rows && status == 0; r++) {
        std::memcpy(d->rdata, e.freqMap.get() + r * n, sizeof(float) * n);
        status = putSlice(d);
    }
    s.offset = 0;
    return status;
}

}  // namespace

int uML(DataInfo *d) { return dispatch<MlState>(d, mlArgs, mlInit, mlVector); }

}  // namespace vl
