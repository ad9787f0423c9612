// WFT: window, zero fill, Fourier transform and phase correction in one
// stage. The members read one shared set of flags and work on the same
// vector in turn; each sees the sizes that the one before it produced.
#include "pipeline/ufuncs.h"
#include "pipeline/umodutil.h"

namespace vl {

namespace {

using namespace modutil;

// A member and the sizes it works with, as its CODE_INIT left them.
struct Stage {
    ModuleFn module;
    int xSize = 0;
    int quadState = 1;
    int outSize = 0;
    int outQuadState = 1;
};

Stage stages[] = {{uAPOD}, {uZF}, {uFT}, {uPS}};

int callAll(DataInfo *d, bool stopOnFailure) {
    for (Stage &s : stages) {
        const int status = s.module(d);
        if (status && stopOnFailure) return status;
    }
    return 0;
}

int wftArgs(DataInfo *d) {
    if (hasFlag(d, "-help")) {
        printLines({"WFT: Combined APOD, FT, ZF, PS:"});
        callAll(d, false);
        return 1;
    }
    return callAll(d, true);
}

// Each member's output sizes become the next member's input sizes; the
// driver keeps reading vectors of the input size.
int wftInit(DataInfo *d) {
    const int xSize = d->xSize, quadState = d->quadState;
    for (Stage &s : stages) {
        s.xSize = d->xSize;
        s.quadState = d->quadState;
        if (int status = s.module(d)) return status;
        s.outSize = d->outSize;
        s.outQuadState = d->outQuadState;
        d->xSize = d->outSize;
        d->quadState = d->outQuadState;
    }
    d->xSize = xSize;
    d->quadState = quadState;
    return 0;
}

int wftVector(DataInfo *d) {
    const int xSize = d->xSize, quadState = d->quadState;
    const int saved = d->writeFlag;
    d->writeFlag = 0;
    int status = 0;
    for (Stage &s : stages) {
        d->xSize = s.xSize;
        d->quadState = s.quadState;
        d->outSize = s.outSize;
        d->outQuadState = s.outQuadState;
        if ((status = s.module(d)) != 0) break;
    }
    d->writeFlag = saved;
    d->xSize = xSize;
    d->quadState = quadState;
    if (status) return status;
    return putSlice(d);
}

int wftDone(DataInfo *d) {
    callAll(d, false);
    return 0;
}

}  // namespace

int uWFT(DataInfo *d) { return dispatch(d, wftArgs, wftInit, wftVector, wftDone); }

}  // namespace vl
