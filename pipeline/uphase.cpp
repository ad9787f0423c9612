// Phase correction PS: zero- and first-order (or exponential) phase of the
// X axis, the header's record of the accumulated phase, imaginaries rebuilt
// by Hilbert transform, and time-domain shifts turned into a first-order
// phase.
#include "format/fdatap.h"
#include "format/specunit.h"
#include "numeric/hilbert.h"
#include "numeric/phase.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

const char *const kPsTitle = "Phase Correction";

// PS options and work objects.
struct PsState {
    // Phases are in degrees. Values from the options are provisional: psInit may replace or adjust
    // them before the phase record is built.
    float p0 = 0.0f;
    float p1 = 0.0f;
    float tc = 0.0f;
    float shift = 0.0f;
    int psMode = 0;  // 1: exponential
    int htFlag = 0;
    int zfFlag = 0;
    int swFlag = 0;
    int hdrFlag = 0;
    int saveFlag = 0;  // 1: leave the header's phase record alone
    EngineRecord<PhaseInfo, phaseNull, phaseFree> phase;
    EngineRecord<HilbInfo, hilbNull, hilbFree> hilb;
};

int psArgs(DataInfo *d, PsState &ps) {
    if (hasFlag(d, "-help")) {
        printLines({"PS: Phase Correction.",
                    " -p0  p0Deg [0.0] Zero Order Phase, Degrees",
                    " -p1  p1Deg [0.0] First Order Phase, Degrees.",
                    " -inv             Inverse Phase Correction",
                    " -hdr             Use Phase Values in Header.",
                    " -noup            Don't Update Values Header.",
                    " -df              Adjust P1 for Digital Oversampling.",
                    "Reconstructing Imaginaries:",
                    " -ht              Reconstruct Imaginaries via Hilbert Transform.",
                    " -zf              Use Temporary Zero Fill for the Hilbert Transform.",
                    "Non-Linear (Exponential) Phase Correction:",
                    " -exp             Use Exponential Correction.",
                    " -tc  tc   [0.0]  Exponential Decay Constant.",
                    "Time-Domain Phase Correction for Freq Shift:",
                    "Valid Units: Pts Hz ppm %",
                    " -rs  rPts [0.0]  Right Shift Point Count.",
                    " -ls  lPts [0.0]  Left Shift Point Count.",
                    " -sw              Adjust Sweep Width and ppm calibration.",
                    "Notes:",
                    " 1. Linear correction:      p0 + p1*f",
                    " 2. Exponential correction: p0*exp( -tc*f )",
                    " 3. Option -df adjusts p1 by -360 times the value recorded in header",
                    "    parameter FDDMXVAL."});
        return 1;
    }
    // Exponential mode also sets saveFlag, so its p0 is never added to the header's phase record.
    if (hasFlag(d, "-exp")) ps.psMode = ps.saveFlag = 1;
    setIf(d, "-ht", ps.htFlag, 1);
    setIf(d, "-zf", ps.zfFlag, 1);
    setIf(d, "-sw", ps.swFlag, 1);
    // Tested after -sw, so -nosw wins when both are given.
    setIf(d, "-nosw", ps.swFlag, 0);
    setIf(d, "-noup", ps.saveFlag, 1);
    setIf(d, "-hdr", ps.hdrFlag, 1);
    fltValue(d, "-p0", ps.p0);
    fltValue(d, "-p1", ps.p1);
    fltValue(d, "-tc", ps.tc);
    return 0;
}

// -rs and -ls: a shift of the time-domain data is a first-order phase of
// 360 degrees per point across the spectrum.
void readShift(DataInfo *d, PsState &ps) {
    if (const char *text = ptrArg(d->argCount, d->argList, "-rs")) {
        ps.shift = specWidth2rPnt(d->fdata, 1, text);
        // A right shift of 2 points gives p1 = -720, replacing whatever -p1 supplied.
        ps.p1 = ps.shift * -360.0f;
    }
    if (const char *text = ptrArg(d->argCount, d->argList, "-ls")) {
        const float points = specWidth2rPnt(d->fdata, 1, text);
        // Left shifts are stored as negative right shifts: -ls 3 gives shift -3 and p1 = 1080.
        // Being read second, -ls overrides -rs.
        ps.shift = -points;
        ps.p1 = points * 360.0f;
    }
}

// These checks warn and let processing continue. The sequential-mode case is tested first and
// suppresses the advice about -ht; the mirror-image check is independent, so it can follow the
// first warning.
void psWarnings(const DataInfo *d, const PsState &ps) {
    const float *h = d->fdata;
    const int aqSign = getParmI(h, NDAQSIGN, 1);
    const bool realX = isRealAxis(h, 1);
    if (realX && (aqSign == 1 || aqSign == 17) && d->xFTFlag == 0)
        printWarning(h, kPsTitle,
                     {" The data seems to be Sequential Mode  in  this",
                      " dimension.  Phase  Correction  will  not  work", " properly on this kind of data."});
    else if (!ps.htFlag && realX)
        printWarning(
            h, kPsTitle,
            {" The data seems to be real in this  dimension.", " Consider creating imaginary data; use the -ht",
             " flag with function PS,  or  use  the  Hilbert", " Transform Function HT."});
    if (ps.htFlag && is90_180(h, 1))
        printWarning(
            h, kPsTitle,
            {" The data parameters indicate that a 180 degree", " First Order Phase Correction  was  used;  this",
             " requires a mirror-image  Hilbert  Transform in", " order to reconstruct the imaginaries properly.",
             " Consider using the HT Function first,  instead", " of using the -ht flag here."});
}

// Settles the phase values in a fixed order: shift, header values, oversampling adjustment,
// inversion. Later steps act on the results of earlier ones, and the phase record is built from
// the outcome, so a change to p0 or p1 must come before phaseInit.
int psInit(DataInfo *d, PsState &ps) {
    float *h = d->fdata;
    readShift(d, ps);
    if (ps.shift != 0.0f && ps.psMode == 1) printWarning(h, kPsTitle, {"Left/Right Shift requires Linear Phase mode."});
    // With -hdr the recorded phases replace both typed values and any p1 from a shift.
    if (ps.hdrFlag) {
        ps.p0 = getParm(h, NDP0, 1);
        ps.p1 = getParm(h, NDP1, 1);
        ps.tc = getParm(h, NDP1, 1);
    }
    // Comes before the inversion so that -inv reverses the oversampling term too: p1 = 0 with a
    // recorded value of 2 becomes -720, then 720 with -inv.
    if (hasFlag(d, "-df")) ps.p1 = static_cast<float>(ps.p1 - 360.0 * getParm(h, FDDMXVAL, 0));
    if (hasFlag(d, "-inv")) {
        if (ps.psMode == 1) {
            ps.tc = -ps.tc;
        } else {
            ps.p0 = -ps.p0;
            ps.p1 = -ps.p1;
        }
    }
    if (d->debugLevel) {
        if (ps.psMode == 1) {
            fprintf(stderr, "PS Applying Exponential P0:   %f\n", ps.p0);
            fprintf(stderr, "PS Applying Exponential TC:   %f\n", ps.tc);
        } else {
            fprintf(stderr, "PS Applying Linear P0:   %f\n", ps.p0);
            fprintf(stderr, "PS Applying Linear P1:   %f\n", ps.p1);
        }
        fprintf(stderr, "PS Hilbert Trans: %d\n", ps.htFlag);
    }
    // Runs while the header still describes the input; the quadrature flags are rewritten further
    // down.
    psWarnings(d, ps);

    const int made = ps.psMode == 1 ? phaseExpInit(ps.phase.get(), d->xSize, ps.p0, ps.tc)
                                    : phaseInit(ps.phase.get(), d->xSize, ps.p0, ps.p1);
    if (made) return 1;
    if (ps.htFlag && hilbInit(ps.hilb.get(), d->xSize, ps.zfFlag, 0)) return 1;

    // The header accumulates phase over successive corrections: 30 recorded plus 15 applied
    // becomes 45. Values taken from the header by -hdr are not added again, and time-domain data
    // leaves the record alone.
    if (!ps.saveFlag && !ps.hdrFlag && d->xFTFlag) {
        setParm(h, NDP0, 1, getParm(h, NDP0, 1) + ps.p0);
        setParm(h, NDP1, 1, getParm(h, NDP1, 1) + ps.p1);
    }
    // Output vectors are declared complex even when the input axis was real, so the output state
    // and both header flags are changed together.
    d->outQuadState = 2;
    setParm(h, FDQUADFLAG, 0, 0.0);
    setParm(h, NDQUADFLAG, 1, 0.0);

    if (ps.swFlag && !d->xFTFlag) {
        const float sw = getParm(h, NDSW, 1), car = getParm(h, NDCAR, 1);
        const float obs = getParm(h, NDOBS, 1), orig = getParm(h, NDORIG, 1);
        // One point is sw / xSize Hz. With sw = 1000, xSize = 500 and a right shift of 2 points,
        // the origin rises by 4 Hz; the carrier takes the same amount divided by obs, which for
        // obs = 500 is 0.008 ppm.
        setParm(h, NDCAR, 1, sw * ps.shift / (obs * d->xSize) + car);
        setParm(h, NDORIG, 1, sw * ps.shift / d->xSize + orig);
    }
    return 0;
}

int psVector(DataInfo *d, PsState &ps) {
    // Imaginaries have to exist before the rotation, because phasing mixes the real and imaginary
    // parts.
    if (ps.htFlag) hilbert(d->rdata, d->idata, ps.hilb.get());
    // Zero phase skips the rotation, though a rebuilt imaginary part is still written.
    if (ps.p0 != 0.0f || ps.p1 != 0.0f) phase(d->rdata, d->idata, ps.phase.get());
    return putSlice(d);
}

}  // namespace

int uPS(DataInfo *d) { return dispatch(d, psArgs, psInit, psVector); }

}  // namespace vl
