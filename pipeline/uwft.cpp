// WFT: window, zero fill, Fourier transform and phase correction in one
// stage. The members read one shared set of flags and work on the same
// vector in turn; each sees the sizes that the one before it produced. Each
// member keeps its own state record in the WFT instance, apart from any
// standalone APOD, ZF, FT or PS instance.
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

constexpr ModuleFn members[] = {uAPOD, uZF, uFT, uPS};
constexpr int MEMBER_COUNT = sizeof members / sizeof members[0];

// The sizes a member works with, as its CODE_INIT left them.
struct Sizes {
    int xSize = 0;
    int quadState = 1;
    int outSize = 0;
    int outQuadState = 1;
};

struct WftState {
    Sizes sizes[MEMBER_COUNT];
};

int callAll(DataInfo *d, bool stopOnFailure) {
    for (ModuleFn member : members) {
        const int status = member(d);
        if (status && stopOnFailure) return status;
    }
    return 0;
}

int wftArgs(DataInfo *d, WftState &) {
    if (hasFlag(d, "-help")) {
        printLines({"WFT: Combined APOD, FT, ZF, PS:"});
        callAll(d, false);
        return 1;
    }
    return callAll(d, true);
}

// Each member's output sizes become the next member's input sizes; the
// driver keeps reading vectors of the input size.
int wftInit(DataInfo *d, WftState &wft) {
    const int xSize = d->xSize, quadState = d->quadState;
    for (int i = 0; i < MEMBER_COUNT; i++) {
        Sizes &s = wft.sizes[i];
        s.xSize = d->xSize;
        s.quadState = d->quadState;
        if (int status = members[i](d)) return status;
        s.outSize = d->outSize;
        s.outQuadState = d->outQuadState;
        d->xSize = d->outSize;
        d->quadState = d->outQuadState;
    }
    d->xSize = xSize;
    d->quadState = quadState;
    return 0;
}

int wftVector(DataInfo *d, WftState &wft) {
    const int xSize = d->xSize, quadState = d->quadState;
    // What the stage writes is what its header says: the last member's
    // sizes as the driver's data-type adjustments (-di, -xi, -dt ...) left
    // them.
    const int outSize = d->outSize, outQuadState = d->outQuadState;
    const int saved = d->writeFlag;
    d->writeFlag = 0;
    int status = 0;
    for (int i = 0; i < MEMBER_COUNT; i++) {
        const Sizes &s = wft.sizes[i];
        d->xSize = s.xSize;
        d->quadState = s.quadState;
        d->outSize = s.outSize;
        d->outQuadState = s.outQuadState;
        if ((status = members[i](d)) != 0) break;
    }
    d->writeFlag = saved;
    d->xSize = xSize;
    d->quadState = quadState;
    d->outSize = outSize;
    d->outQuadState = outQuadState;
    if (status) return status;
    return putSlice(d);
}

int wftDone(DataInfo *d, WftState &) {
    callAll(d, false);
    return 0;
}

}  // namespace

int uWFT(DataInfo *d) { return dispatch(d, wftArgs, wftInit, wftVector, wftDone); }

}  // namespace vl
