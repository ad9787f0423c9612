// Small transforms of every X vector in place: the derivative DX by central
// differences, the integral INTEG by running sum, moving-average smoothing
// or local centring SMO, and the frequency shift FSH by a fractional number
// of points.
#include <algorithm>

#include "core/memory.h"
#include "engines/dx.h"
#include "format/specunit.h"
#include "numeric/fshift.h"
#include "numeric/vutil.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// The real vector, and the imaginary one for complex data.
template <class Op>
void eachPart(DataInfo *d, Op op) {
    // op runs once for real data and twice otherwise, so it must not carry anything over from the
    // real part to the imaginary one. A return inside op ends the work on that part only.
    op(d->rdata);
    if (d->quadState != 1) op(d->idata);
}

// ---- DX ----------------------------------------------------------------------

struct DxState {
    // Holds the untouched input of one part at a time; both parts reuse it in turn.
    TalliedBuffer<float> work;
};

int dxArgs(DataInfo *d, DxState &) {
    if (!hasFlag(d, "-help")) return 0;
    printLines({"DX: Derivitive by Central Difference."});
    return 1;
}

int dxInit(DataInfo *d, DxState &s) {
    if (!s.work.allocate("dx", d->xSize)) return moduleError("DX", " allocating memory.\n");
    return 0;
}

int dxVector(DataInfo *d, DxState &s) {
    eachPart(d, [&](float *x) {
        // A central difference needs both neighbours of a point. Written in place, the left
        // neighbour would already be replaced by its derivative, so the input is read from a copy.
        std::copy(x, x + d->xSize, s.work.get());
        dx(s.work.get(), x, d->xSize);
    });
    return putSlice(d);
}

// ---- INTEG -------------------------------------------------------------------

struct IntegState {};

int integArgs(DataInfo *d, IntegState &) {
    if (!hasFlag(d, "-help")) return 0;
    printLines({"INTEG: Integral by Simple Sum."});
    return 1;
}

// The sum is formed in place and the length stays the same, so there is no buffer to allocate and
// no header field to change.
int integInit(DataInfo *, IntegState &) { return 0; }

int integVector(DataInfo *d, IntegState &) {
    eachPart(d, [&](float *x) { integ(x, static_cast<unsigned>(d->xSize)); });
    return putSlice(d);
}

// ---- SMO ---------------------------------------------------------------------

struct SmoState {
    // Stays 1 unless -n is given.
    int sWidth = 1;
    int centerFlag = 0;
};

int smoArgs(DataInfo *d, SmoState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"SMO: N-Point Smoothing.", "Valid Units: Pts Hz ppm %", " -n wWidth  [1]  Window Size +/- Pts.",
                    "Special Options:", " -center         Perform centering instead."});
        return 1;
    }
    setIf(d, "-center", s.centerFlag, 1);
    return 0;
}

int smoInit(DataInfo *d, SmoState &s) {
    // The header is passed along because the width may be given in Hz, ppm or percent of the X
    // axis as well as in points.
    wideArgD(d->argCount, d->argList, "-n", &s.sWidth, d->fdata, 1);
    // The result is formed behind the data in the same buffer.
    d->maxSize *= 2;
    return 0;
}

int smoVector(DataInfo *d, SmoState &s) {
    const int n = d->xSize;
    eachPart(d, [&](float *x) {
        // The second half of the doubled buffer. Keeping the output apart lets each window read
        // original values, not ones already smoothed.
        float *result = x + n;
        if (s.centerFlag)
            nCenter64(x, result, n, s.sWidth);
        else if (s.sWidth > 0)
            nSmooth64(x, result, n, s.sWidth);
        else
            return;
        std::copy(result, result + n, x);
    });
    return putSlice(d);
}

// ---- FSH ---------------------------------------------------------------------

struct FshState {
    EngineRecord<FShiftInfo, fshiftNull, fshiftFree> fs;
    // The sign matters to both the header update and the shift engine, which take the same value.
    float shift = 0.0f;  // points, positive to the left
    int swFlag = 0;
};

int fshArgs(DataInfo *d, FshState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"FSH: Frequency Shift.", " -ls lsPts [0.0] Left Shift (Pts Hz ppm %).",
                    " -rs rsPts [0.0] Right Shift (Pts Hz ppm %).",
                    " -sw             Adjust Sweep Width and ppm calibration."});
        return 1;
    }
    setIf(d, "-sw", s.swFlag, 1);
    setIf(d, "-nosw", s.swFlag, 0);
    return 0;
}

int fshInit(DataInfo *d, FshState &s) {
    float *h = d->fdata;
    // A right shift is stored as a negative left shift, so -rs 3 gives -3. -ls is read second and
    // wins when both are given.
    if (const char *text = ptrArg(d->argCount, d->argList, "-rs")) s.shift = -specWidth2rPnt(h, 1, text);
    if (const char *text = ptrArg(d->argCount, d->argList, "-ls")) s.shift = specWidth2rPnt(h, 1, text);
    // The calibration moves only for frequency data, so that a signal keeps its ppm value at its
    // new point. With 500 points over 1000 Hz, a left shift of 5 lowers the origin by 10 Hz and
    // moves centre 251 to 246.
    if (s.swFlag && d->xFTFlag) {
        const float orig = getParm(h, NDORIG, 1), sw = getParm(h, NDSW, 1), centre = getParm(h, NDCENTER, 1);
        setParm(h, NDORIG, 1, orig - sw * s.shift / d->xSize);
        // Only the old centre is truncated; a fractional shift stays in the result, so 251 with a
        // shift of 2.5 becomes 248.5.
        setParm(h, NDCENTER, 1, static_cast<int>(centre) - s.shift);
    }
    // The engine is bound to this length and shift, which is why the shift must be settled first.
    return fshiftInit(s.fs.get(), d->xSize, s.shift);
}

int fshVector(DataInfo *d, FshState &s) {
    eachPart(d, [&](float *x) { fshift(x, s.fs.get()); });
    return putSlice(d);
}

}  // namespace

// The three functions handed to dispatch must agree on one state type, which it deduces from them.
int uDX(DataInfo *d) { return dispatch(d, dxArgs, dxInit, dxVector); }
int uINTEG(DataInfo *d) { return dispatch(d, integArgs, integInit, integVector); }
int uSMO(DataInfo *d) { return dispatch(d, smoArgs, smoInit, smoVector); }
int uFSH(DataInfo *d) { return dispatch(d, fshArgs, fshInit, fshVector); }

}  // namespace vl
