// Whole-vector transforms of the X axis: DMX shifts time-domain data by the
// digital-oversampling delay, a fractional number of points, as a
// first-order phase of a zero-filled copy (or removes that shift); HA
// applies the sequency-ordered Hadamard transform after zero fill to a
// power of two.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/memory.h"
#include "format/specunit.h"
#include "numeric/dft.h"
#include "numeric/phase.h"
#include "numeric/reorder.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// ---- DMX ---------------------------------------------------------------------

struct DmxState {
    // Delay in points; it may be fractional or negative.
    float dfVal = 0.0f;
    int autoFlag = 0, hdrFlag = 0, invFlag = 0;
    int zfSize = 0;
    int shift = 0;  // whole points of the delay
    // All three engines are set up for zfSize points, so a vector must be zero-filled to that
    // length before any of them runs.
    EngineRecord<DFTInfo, dftNull, dftFree> forward;
    EngineRecord<DFTInfo, dftNull, dftFree> inverse;
    EngineRecord<PhaseInfo, phaseNull, phaseFree> ramp;
};

int dmxArgs(DataInfo *d, DmxState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"DMX: Approximate the Effect of Digital Oversampling.",
                    " -df   dfVal [0.0]  Oversampling Value in Points (Usually ~70.0).",
                    " -auto              Use Oversampling Value in Header.",
                    " -hdr               Update Header With Oversampling Value.",
                    " -inv               Inverse Mode; Remove Effect of Undersampling."});
        return 1;
    }
    // Flags are tested in a fixed order, so -noauto beats -auto and -nohdr beats -hdr wherever
    // they stand on the command line.
    setIf(d, "-inv", s.invFlag, 1);
    setIf(d, "-auto", s.autoFlag, 1);
    setIf(d, "-noauto", s.autoFlag, 0);
    setIf(d, "-hdr", s.hdrFlag, 1);
    setIf(d, "-nohdr", s.hdrFlag, 0);
    fltValue(d, "-df", s.dfVal);
    return 0;
}

int dmxInit(DataInfo *d, DmxState &s) {
    float *h = d->fdata;
    // Data of another kind only draws a warning; processing goes on.
    if (d->xFTFlag || getParmI(h, FDDIMORDER1, 0) != 2) {
        fprintf(stderr, "\nVorlund DMX Function %d:\n", getParmI(h, FDPIPECOUNT, 0));
        fprintf(stderr, " Warning: the DMX function is intended for the directly\n");
        fprintf(stderr, " detected dimension of time-domain data.\n");
    }
    // Padding to at least twice the length gives shifted points room before they wrap round the
    // buffer. A 600-point vector is worked on as 2048 points, and maxSize makes the buffers that
    // long.
    s.zfSize = nextPower2(2 * d->xSize);
    d->maxSize = s.zfSize;
    if (int status = dftInit(s.forward.get(), s.zfSize, 0, 0)) return status;
    if (int status = dftInit(s.inverse.get(), s.zfSize, 1, 1)) return status;
    // The header value replaces one given with -df, so this must come before the shift and the
    // phase are derived from dfVal.
    if (s.autoFlag) s.dfVal = getParm(h, FDDMXVAL, 0);
    s.shift = static_cast<int>(std::fabs(s.dfVal));
    // A first-order phase of 360 degrees across the spectrum moves the time-domain data by one
    // point. A delay of 70.5 points therefore needs 25380 degrees, while shift keeps the whole 70.
    float p1 = 360.0f * s.dfVal;
    if (s.invFlag) {
        p1 = -p1;
        // Drops the whole points of the delay and two more: 1024 points with a delay of 70.5 leave
        // 952. The size fields of the header must follow, as the vector written is shorter.
        d->outSize = d->xSize - s.shift - 2;
        // Removing the delay keeps the points after it; a delay as long as
        // the vector would leave none.
        if (d->outSize < 1)
            return moduleError("DMX", ": a delay of %g points leaves no points of a %d-point vector.\n", s.dfVal,
                               d->xSize);
        setParm(h, NDSIZE, 1, d->outSize);
        setParm(h, NDAPOD, 1, d->outSize);
        setParm(h, NDTDSIZE, 1, d->outSize);
        setParm(h, FDDMXFLAG, 0, 1.0);
    }
    // Runs after the inverse branch, so with both -inv and -hdr the FDDMXFLAG written here is the
    // one that stays.
    if (s.hdrFlag) {
        setParm(h, FDDMXVAL, 0, s.dfVal);
        setParm(h, FDDMXFLAG, 0, 0.0);
    }
    return phaseInit(s.ramp.get(), s.zfSize, 0.0, p1);
}

int dmxVector(DataInfo *d, DmxState &s) {
    // Without a delay there is nothing to shift, so both transforms are skipped.
    if (s.dfVal == 0.0f) return putSlice(d);
    float *r = d->rdata, *i = d->idata;
    // The transforms read all zfSize points; whatever the buffers hold beyond the data would
    // otherwise be mixed into the result.
    std::fill(r + d->xSize, r + s.zfSize, 0.0f);
    std::fill(i + d->xSize, i + s.zfSize, 0.0f);
    dft(r, i, s.forward.get());
    phase(r, i, s.ramp.get());
    dft(r, i, s.inverse.get());
    if (s.invFlag) {
        // The points that moved past the start came back at the end of the
        // buffer: fold them onto the start.
        r[0] *= 2.0f;
        i[0] *= 2.0f;
        // Point k takes the point k places before the end. With a shift of 70 and 2048 points, k
        // runs from 1 to 68 and the last step adds point 1980 to point 68. A shift below 3 skips
        // the loop.
        for (int k = 1; k <= s.shift - 2; k++) {
            r[k] += r[s.zfSize - k];
            i[k] += i[s.zfSize - k];
        }
    }
    return putSlice(d);
}

// ---- HA ----------------------------------------------------------------------

struct HaState {
    int invFlag = 0;
    int fSize = 0;
    TalliedBuffer<float> data, work;
};

int haArgs(DataInfo *d, HaState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"HA: Sequential Hadamard Transform.", " -inv        Perform 1/N Scaling.",
                    "Notes:", " Input is zerofilled to a required power of two."});
        return 1;
    }
    setIf(d, "-inv", s.invFlag, 1);
    return 0;
}

int haInit(DataInfo *d, HaState &s) {
    float *h = d->fdata;
    s.fSize = nextPower2(d->xSize);
    // Both buffers need the padded length, because the transform works on fSize points and not on
    // xSize.
    if (!s.data.allocate("ha", s.fSize) || !s.work.allocate("ha", s.fSize))
        return moduleError("HA", " Allocating Work Buffers.\n");
    d->outSize = d->maxSize = s.fSize;
    setParm(h, NDSIZE, 1, s.fSize);
    // The transform toggles the domain of the axis: frequency data becomes time data and the
    // reverse. The flag in DataInfo and the one in the header must change together, and the origin
    // is recomputed only on entering the frequency domain.
    if (d->xFTFlag) {
        d->xFTFlag = 0;
        setParm(h, NDFTFLAG, 1, 0.0);
    } else {
        d->xFTFlag = 1;
        setParm(h, NDFTFLAG, 1, 1.0);
        updateOrig(h, 1);
    }
    return 0;
}

int haVector(DataInfo *d, HaState &s) {
    // Pads a copy with zeros, transforms it and copies all fSize points back over x. A 600-point
    // vector gains 424 zeros and returns as 1024 points, which fits only because haInit raised
    // maxSize.
    auto transform = [&](float *x) {
        float *buffer = s.data.get();
        std::fill(buffer, buffer + s.fSize, 0.0f);
        std::fill(s.work.get(), s.work.get() + s.fSize, 0.0f);
        std::copy(x, x + d->xSize, buffer);
        hadamard(buffer, s.work.get(), s.fSize, s.invFlag);
        std::copy(buffer, buffer + s.fSize, x);
    };
    transform(d->rdata);
    // Real-only data has just the one part to transform.
    if (d->quadState != 1) transform(d->idata);
    return putSlice(d);
}

}  // namespace

int uDMX(DataInfo *d) { return dispatch(d, dmxArgs, dmxInit, dmxVector); }
int uHA(DataInfo *d) { return dispatch(d, haArgs, haInit, haVector); }

}  // namespace vl
