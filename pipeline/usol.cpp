// Solvent filter SOL: subtracts a low-pass filtered (or spline-smoothed)
// copy of every time-domain vector, leaving out the leading points that hold
// the digital filter's delay, and filtering sequentially sampled real data
// as its even and odd points.
#include <algorithm>

#include "engines/solvent.h"
#include "numeric/reorder.h"
#include "pipeline/seqdata.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

struct SolState {
    int mode = SOLV_LOWPASS;
    int shape = SOLV_BOXCAR;
    int filtSize = 16;
    int order = 2;
    int extrap = SOLV_POLYEXT;
    float noise = 1.0f;
    float sFactor = 1.1f;
    int skip = 0;
    int offset = 0;  // leading points left out of the filter
    // Points in one filtered part: the X size, or half of it when sequential data are split.
    int vecSize = 0;
    int seqFlag = 0;
    EngineRecord<SolventInfo, solventNull, solventFree> solv;
};

int solArgs(DataInfo *d, SolState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"SOL: Solvent Filter.",
                    " -mode  fMode    [1]  Filter Mode:",
                    "                       1 = Low Pass",
                    "                       2 = Spline",
                    "                       3 = Polynomial",
                    "For Lowpass Filtering:",
                    " -fl   fLenPts  [16]  Filter Length +/- Pts",
                    " -fs   fShape    [1]  Lowpass Shape:",
                    "                       1 = Boxcar",
                    "                       2 = Sine",
                    "                       3 = Sine^2",
                    "Other Parameters:",
                    " -po   order    [2]   Poly Order.",
                    " -sn   noise    [1.0] Spline Noise.",
                    " -sf   sFactor  [1.1] Smooth Factor.",
                    "Head/Tail Extrapolation:",
                    " -head skipPts  [0]   Skip Head.",
                    " -poly                Polynomial (Default)",
                    " -mir                 Mirror Image.",
                    "Adjustments:",
                    " -noseq   No Adjustment for Sequential Data.",
                    " -nodmx   No Adjustment for DMX Data.",
                    "Notes:",
                    "  Sequential Data Adjusted Automatically.",
                    "  DMX Data Adjusted Automatically."});
        return 1;
    }
    fltValue(d, "-sn", s.noise);
    fltValue(d, "-sf", s.sFactor);
    intValue(d, "-offset", s.offset);
    intValue(d, "-head", s.skip);
    intValue(d, "-mode", s.mode);
    intValue(d, "-fs", s.shape);
    intValue(d, "-fl", s.filtSize);
    intValue(d, "-po", s.order);
    setIf(d, "-poly", s.extrap, int{SOLV_POLYEXT});
    setIf(d, "-mir", s.extrap, int{SOLV_MIRROR});
    return 0;
}

// Points of the oversampling filter's delay at the head of the vector.
int delayOffset(DataInfo *d, int offset) {
    // An explicit offset returns before the header or -nodmx is looked at. A negative one gives 0,
    // so -offset -1 also turns the automatic delay off.
    if (offset != 0) return std::max(offset, 0);
    const float *h = d->fdata;
    const float delay = getParm(h, FDDMXVAL, 0);
    // The delay may be fractional and rounds to the nearest point, 67.98 becoming 68 and 67.3
    // becoming 67. A negative delay ends as 0 below.
    if (getParmI(h, FDDIMORDER1, 0) == 2 && delay != 0.0f) offset = static_cast<int>(delay + 0.5f);
    if (hasFlag(d, "-nodmx") || offset < 0) offset = 0;
    return offset;
}

int solInit(DataInfo *d, SolState &s) {
    // These steps depend on each other in this order: the split decides the vector length, which
    // then limits both the filter and the offset. 1024 sequential points make two parts of 512.
    s.seqFlag = isSequentialTimeData(d) && !hasFlag(d, "-noseq");
    s.vecSize = s.seqFlag ? d->xSize / 2 : d->xSize;
    // A vector of 20 points cuts the default filter length of 16 to 8.
    s.filtSize = std::min(s.filtSize, s.vecSize / 2 - 2);
    s.offset = std::min(delayOffset(d, s.offset), s.vecSize - 1);

    SolventInfo *info = s.solv.get();
    info->size = s.vecSize - s.offset;
    info->mode = s.mode;
    info->shape = s.shape;
    info->filtSize = s.filtSize;
    info->noise = s.noise;
    info->sFactor = s.sFactor;
    // solVector already advances the data pointer by the offset, so the start stays 0; adding the
    // offset here too would count it twice.
    info->start = 0;
    info->skip = s.skip;
    info->order = s.order;
    info->extrap = s.extrap;
    return solventInit(info);
}

int solVector(DataInfo *d, SolState &s) {
    SolventInfo *info = s.solv.get();
    const bool split = d->quadState == 1 && s.seqFlag;
    // Even points stay in rdata and odd ones go to idata, which real data leave free, so each half
    // can be filtered as a vector of its own.
    if (split) c2ri(d->rdata, d->rdata, d->idata, s.vecSize);
    // Points before the offset pass unchanged. The engine's size is shorter by the same amount, so
    // 512 points with an offset of 68 leave 444 to filter, ending at the last point.
    int status = solventSub(d->rdata + s.offset, info);
    if (status == 0 && (split || d->quadState != 1)) status = solventSub(d->idata + s.offset, info);
    if (status != 0) {
        moduleError("SOLVENT", " processing data.\n");
        return status;
    }
    // Interleaving must come before putSlice, because rdata holds the separated even points until
    // then, not the sequential row.
    if (split) ri2c(d->rdata, d->idata, d->rdata, s.vecSize);
    return putSlice(d);
}

}  // namespace

int uSOL(DataInfo *d) { return dispatch(d, solArgs, solInit, solVector); }

}  // namespace vl
