// Fourier transforms of the X axis: the complex transform FT (with its
// automatic mode and the digital-oversampling phase correction), the real
// transform RFT and the Hilbert transform HT.
#include <cstring>

#include "format/fdatap.h"
#include "format/hdrcheck.h"
#include "numeric/dft.h"
#include "numeric/hilbert.h"
#include "numeric/phase.h"
#include "numeric/reorder.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// Runs three transforms over a stream of vectors, each split into an argument step, a setup step
// and a per-vector step that are handed to dispatch. Setup reads the header words that describe
// the input, then overwrites them to describe the output, sets the output quadrature state in
// DataInfo and builds the transform table. The vector step works in place on rdata and idata and
// passes the result to putSlice. Options and tables live in one state struct per function, so
// setup must have succeeded before a vector is processed.
const char *const kFtTitle = "Fourier Transform";

// FT options and work objects.
struct FtState {
    // With -auto, ftInit overwrites realFlag and invFlag, and for time-domain input altFlag and
    // negFlag as well, so the same flags given beside it have no effect.
    int autoFlag = 0;
    int realFlag = 0;
    int invFlag = 0;
    int altFlag = 0;
    int negFlag = 0;
    int warnFlag = 1;
    int nullFlag = 0;
    // Guards header words only: xFTFlag, outQuadState, outSize and apodSize in DataInfo change
    // even when this is 0.
    int updateFlag = 1;
    // ftOversampling settles a 0 into 1 or -1, so ftVector need only test for 1.
    int dmxMode = 0;  // 0 decide from the header, 1 on, -1 off
    EngineRecord<DFTInfo, dftNull, dftFree> dft;
    EngineRecord<PhaseInfo, phaseNull, phaseFree> phase;  // the oversampling correction
};

// RFT options and work objects.
struct RftState {
    int invFlag = 0;
    EngineRecord<RFTInfo, rftNull, rftFree> rft;
};

// HT options and work objects.
struct HtState {
    int tdFlag = 0;
    int mirrorFlag = 0;
    int zfFlag = 0;
    int htFlag = 1;
    int autoFlag = 0;
    int warnFlag = 1;
    EngineRecord<HilbInfo, hilbNull, hilbFree> hilb;
};

// Multiplies point i by (-1)^i, counting from 0: {a, b, c, d} becomes {a, -b, c, -d}. In the time
// domain this moves the spectrum by half its width. Applying it twice restores the data, so one
// routine serves both directions.
void negateOdd(float *v, int n) {
    for (int i = 1; i < n; i += 2) v[i] = -v[i];
}

void negate(float *v, int n) {
    for (int i = 0; i < n; i++) v[i] = -v[i];
}

bool isTimeDomainSequential(int aqSign) { return aqSign == 1 || aqSign == 17; }
bool isNegated(int aqSign) { return aqSign == 16 || aqSign == 17 || aqSign == 18; }
// Codes can belong to several groups: 17 is sequential, negated and alternated, 18 is negated and
// alternated, 16 is negated only. Any code other than 0 and 16 counts as alternated.
bool isAlternated(int aqSign) { return aqSign != 0 && aqSign != 16; }

int ftArgs(DataInfo *d, FtState &ft) {
    if (hasFlag(d, "-help")) {
        printLines({"FT: Complex Fourier Transform.", " -auto   Choose Mode Automatically.",
                    " -real   Transform of Real-Only Data.", " -inv    Perform Inverse Transform.",
                    " -alt    Use Sign Alternation.", " -neg    Negate Imaginaries.",
                    " -null   No FT Processing; Adjust Header Only.", " -noup   Do Not Update Header.",
                    " -nowarn Suppress Warning Messages.",
                    "Special  Bruker Modes:", " -bruk   Redfield Sequential Data; same as \"-alt -real\".",
                    " -df     Force Oversampling Adjustment ON  (Also: -dmx).",
                    " -nodf   Force Oversampling Adjustment OFF (Also: -nodmx)."});
        return 1;
    }
    // Flags are tested in this fixed order, not in command-line order, so of two opposites the one
    // tested later wins: -nowarn beats -warn and -nodf beats -df.
    setIf(d, "-auto", ft.autoFlag, 1);
    setIf(d, "-noauto", ft.autoFlag, 0);
    setIf(d, "-warn", ft.warnFlag, 1);
    setIf(d, "-nowarn", ft.warnFlag, 0);
    setIf(d, "-null", ft.nullFlag, 1);
    setIf(d, "-noup", ft.updateFlag, 0);
    setIf(d, "-real", ft.realFlag, 1);
    setIf(d, "-inv", ft.invFlag, 1);
    setIf(d, "-alt", ft.altFlag, 1);
    setIf(d, "-neg", ft.negFlag, 1);
    setIf(d, "-dmx", ft.dmxMode, 1);
    setIf(d, "-nodmx", ft.dmxMode, -1);
    setIf(d, "-df", ft.dmxMode, 1);
    setIf(d, "-nodf", ft.dmxMode, -1);
    if (hasFlag(d, "-bruk")) ft.altFlag = ft.realFlag = 1;
    return 0;
}

void ftWarnings(const DataInfo *d, const FtState &ft, bool timeDomain, bool realX, int aqSign) {
    const float *h = d->fdata;
    // Giving both flags already selects the sequential mode, so none of the three detection hints
    // applies.
    if (!(ft.realFlag && ft.altFlag)) {
        // Tested before the plain real case because sequential data is real too; the other order
        // would recommend -real alone and leave out the sign alternation.
        if (timeDomain && realX && isTimeDomainSequential(aqSign))
            printWarning(h, kFtTitle,
                         {" The detection mode seems  to  be  Sequential.",
                          " This requires a Sequential Fourier Transform.", " Consider using the -bruk flag."});
        else if (!ft.realFlag && timeDomain && realX)
            printWarning(h, kFtTitle,
                         {" The detection mode seems  to  be  Real.", " This requires a Real Fourier Transform.",
                          " Consider using the -real flag."});
        else if (!ft.altFlag && timeDomain && isAlternated(aqSign))
            printWarning(h, kFtTitle,
                         {" The detection mode seems to require sign alternation.",
                          " This requires a  Sign-Alternated  Fourier  Transform.", " Consider using the -alt flag."});
    }
    // A forward transform of frequency data and an inverse one of data without imaginaries exclude
    // each other, so at most one of these two messages appears.
    if (!ft.invFlag && !timeDomain)
        printWarning(h, kFtTitle,
                     {" The data seems to be in the Frequency Domain.",
                      " This requires  an  Inverse Fourier Transform.", " Consider using the -inv flag."});
    else if (ft.invFlag && !timeDomain && realX)
        printWarning(h, kFtTitle,
                     {" The  data  seems  to  have no imaginary part.",
                      " Consider using the Hilbert Transform function", " HT first."});
    if (!ft.negFlag && isNegated(aqSign))
        printWarning(h, kFtTitle,
                     {" The data seems to require negation of the imaginaries.", " Consider using the -neg flag."});
}

// The oversampling correction: a first-order phase of the filter delay,
// undone before an inverse transform and applied after a forward one.
int ftOversampling(DataInfo *d, FtState &ft) {
    float *h = d->fdata;
    // The delay counts only while the first dimension-order word is 2. Otherwise it is 0, which
    // automatic mode turns into "off".
    float delay = getParmI(h, FDDIMORDER1, 0) == 2 ? getParm(h, FDDMXVAL, 0) : 0.0f;
    if (ft.invFlag && (getParm(h, NDX1, 1) != 0.0f || getParm(h, NDXN, 1) != 0.0f)) {
        // An extracted axis no longer starts where the delay was measured.
        if (ft.dmxMode == 0) ft.dmxMode = -1;
        // Cleared even when -df forced the correction on; the mode then stays 1, but the phase
        // built below is zero.
        delay = 0.0f;
    } else if (ft.dmxMode == 0) {
        ft.dmxMode = delay != 0.0f ? 1 : -1;
    }
    // The phase record stays unset on this path, which is why ftVector checks dmxMode before it
    // uses the record.
    if (ft.dmxMode != 1) return 0;
    if (ft.updateFlag) setParm(h, FDDMXFLAG, 0, ft.invFlag ? -1.0 : 1.0);
    // A delay of one point is one full turn of phase across the spectrum. A delay of 68.5 gives
    // -24660 degrees after a forward transform and +24660 before an inverse one, so the two
    // cancel.
    const double p1 = ft.invFlag ? delay * 360.0 : delay * -360.0;
    return phaseInit(ft.phase.get(), d->xSize, 0.0, p1);
}

int ftInit(DataInfo *d, FtState &ft) {
    float *h = d->fdata;
    // Both values must be taken before the header update below resets the quadrature flags and
    // NDAQSIGN; the automatic mode and the warnings depend on the input's values.
    const bool realX = isRealAxis(h, 1);
    const int aqSign = getParmI(h, NDAQSIGN, 1);

    if (ft.autoFlag) {
        // For frequency data, altFlag and negFlag keep what the command line gave: a forward
        // transform that updates the header zeroes NDAQSIGN, so the word can no longer supply
        // them.
        if (d->xFTFlag == 0) {
            ft.altFlag = isAlternated(aqSign) ? 1 : 0;
            ft.negFlag = isNegated(aqSign) ? 1 : 0;
        }
        ft.realFlag = realX ? 1 : 0;
        ft.invFlag = d->xFTFlag != 0 ? 1 : 0;
    }
    const bool timeDomain = d->xFTFlag == 0;
    if (ft.warnFlag) ftWarnings(d, ft, timeDomain, realX, aqSign);

    // The domain is toggled from its former state, not from -inv. timeDomain was saved above
    // because the header words below need the old state too.
    d->xFTFlag = timeDomain ? 1 : 0;
    if (ft.updateFlag) {
        setParm(h, NDFTFLAG, 1, timeDomain ? 1.0 : 0.0);
        // Only a forward transform uses up the sign code and records its length; an inverse one
        // leaves both words as they are.
        if (!ft.invFlag) {
            setParm(h, NDAQSIGN, 1, 0.0);
            setParm(h, NDFTSIZE, 1, d->xSize);
        }
        setParm(h, FDQUADFLAG, 0, 0.0);
        setParm(h, NDQUADFLAG, 1, 0.0);
    }
    d->outQuadState = 2;

    // A transform table for larger sizes would leave the int range; the
    // header check and ZF keep vectors below this.
    if (d->xSize > MAX_VECTOR_POINTS)
        return moduleError("FT", ": %d points are more than the %lld a vector may hold.\n", d->xSize,
                           static_cast<long long>(MAX_VECTOR_POINTS));
    // Half of one point is none: the output would describe empty vectors.
    if (ft.realFlag && d->xSize < 2)
        return moduleError("FT", ": a real transform needs vectors of 2 points or more, not %d.\n", d->xSize);
    // Only half the spectrum is kept, so the size, apodization size and time-domain size are
    // halved: 1024 points with a time-domain size of 512 become 512 and 256. NDFTSIZE, set above,
    // keeps the full length.
    if (ft.realFlag) {
        const int tdSize = getParmI(h, NDTDSIZE, 1);
        d->outSize = d->xSize / 2;
        d->apodSize = d->apodSize / 2;
        if (ft.updateFlag) {
            setParm(h, NDSIZE, 1, d->outSize);
            setParm(h, NDAPOD, 1, d->apodSize);
            setParm(h, NDTDSIZE, 1, tdSize / 2);
        }
    }
    // The table covers the full input length, not the halved outSize, because ftVector discards
    // half only after transforming.
    if (int status = dftInit(ft.dft.get(), d->xSize, ft.invFlag, 1)) return status;
    return ftOversampling(d, ft);
}

int ftVector(DataInfo *d, FtState &ft) {
    // The samples pass unchanged, while ftInit has already altered the header and sizes.
    if (ft.nullFlag) return putSlice(d);
    const int n = d->xSize;
    if (!ft.invFlag) {
        if (ft.altFlag) {
            // Complex points need the same sign on both parts, so both arrays are alternated; with
            // real data only rdata is touched.
            if (d->quadState == 2) {
                negateOdd(d->rdata, n);
                negateOdd(d->idata, n);
            } else {
                vAlt2(d->rdata, n);
            }
        }
        if (ft.negFlag) negate(d->idata, d->outSize);
    }
    // Leftover imaginaries would break the symmetry of the spectrum, and the half dropped below
    // would then hold information of its own.
    if (ft.realFlag && d->quadState == 2) std::memset(d->idata, 0, sizeof(float) * n);
    // The correction is a phase over frequency, so an inverse transform must remove it while the
    // data is still a spectrum.
    if (ft.invFlag && ft.dmxMode == 1) phase(d->rdata, d->idata, ft.phase.get());

    dft(d->rdata, d->idata, ft.dft.get());

    // With n = 8, points 4 to 7 move to 0 to 3. Everything after this step works on outSize
    // points, not n.
    if (ft.realFlag) {
        // Real input gives a symmetric spectrum: keep zero frequency upward.
        std::memmove(d->rdata, d->rdata + n / 2, sizeof(float) * d->outSize);
        std::memmove(d->idata, d->idata + n / 2, sizeof(float) * d->outSize);
    }
    // The forward steps in mirrored order: sign changes belong to the time domain, so here they
    // follow the transform.
    if (ft.invFlag) {
        if (ft.altFlag) {
            negateOdd(d->rdata, d->outSize);
            negateOdd(d->idata, d->outSize);
        }
        if (ft.negFlag) negate(d->idata, d->outSize);
    } else if (ft.dmxMode == 1) {
        phase(d->rdata, d->idata, ft.phase.get());
    }
    return putSlice(d);
}

int rftArgs(DataInfo *d, RftState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"RFT: Real Fourier Transform.", "  -inv Perform Inverse Transform.", "",
                    "Nota Bene: this is NOT the same", "as Complex Fourier Transform of", "real-only data."});
        return 1;
    }
    setIf(d, "-inv", s.invFlag, 1);
    return 0;
}

int rftStart(DataInfo *d, RftState &s) {
    float *h = d->fdata;
    const bool timeDomain = d->xFTFlag == 0;
    d->xFTFlag = timeDomain ? 1 : 0;
    setParm(h, NDFTFLAG, 1, timeDomain ? 1.0 : 0.0);
    // Output is real whatever came in: both quadrature words become 1 and outQuadState 1, where FT
    // and HT write 0 and 2.
    setParm(h, FDQUADFLAG, 0, 1.0);
    setParm(h, NDQUADFLAG, 1, 1.0);
    d->outQuadState = 1;
    return rftInit(s.rft.get(), d->xSize, s.invFlag, 1);
}

int htArgs(DataInfo *d, HtState &ht) {
    if (hasFlag(d, "-help")) {
        printLines({"HT: Hilbert Transform", " -ps90-180    Mirror Image Hilbert Transform.",
                    " -zf          Temporary Zero Fill for Speed.", " -td          Set Time-Domain Size to SIZE/2.",
                    " -auto        Auto Mode; Selects -ps0-0 or -ps90-180.", " -nowarn      Suppress Warning Messages.",
                    "Controls for Auto Mode:", " -ps0-0       Force Ordinary Hilbert Transform.",
                    " -nozf        No Temporary Zero Fill (Default. Also: -nozero)."});
        return 1;
    }
    // The mirror and zero-fill flags are left to htInit, since they must be read after the
    // automatic choice to override it.
    setIf(d, "-auto", ht.autoFlag, 1);
    setIf(d, "-td", ht.tdFlag, 1);
    setIf(d, "-warn", ht.warnFlag, 1);
    setIf(d, "-nowarn", ht.warnFlag, 0);
    return 0;
}

int htInit(DataInfo *d, HtState &ht) {
    float *h = d->fdata;
    // The header's suggestion comes first, so an explicit flag can replace it; -ps0-0, tested
    // last, beats both -auto and -ps90-180.
    if (ht.autoFlag) ht.mirrorFlag = is90_180(h, 1);
    setIf(d, "-ps90-180", ht.mirrorFlag, 1);
    setIf(d, "-ps0-0", ht.mirrorFlag, 0);
    setIf(d, "-nozero", ht.zfFlag, 0);
    setIf(d, "-nozf", ht.zfFlag, 0);
    setIf(d, "-zf", ht.zfFlag, 1);

    // Checked after the flags are settled, so -auto keeps it quiet unless -ps0-0 overruled the
    // header.
    if (ht.warnFlag && !ht.mirrorFlag && is90_180(h, 1))
        printWarning(
            h, "Hilbert Transform",
            {" The data parameters indicate that a 180 degree", " First Order Phase Correction  was  used;  this",
             " requires a mirror-image  Hilbert  Transform in", " order to reconstruct the imaginaries properly.",
             " Consider using the -ps90-180 flag here."});
    if (d->debugLevel)
        fprintf(stderr, "HT: %s ZF: %s Mirror: %s\n", ht.htFlag ? "Yes" : "No", ht.zfFlag ? "Yes" : "No",
                ht.mirrorFlag ? "Yes" : "No");
    // Done before the header is touched, so a failed setup leaves the header as it was.
    if (int status = hilbInit(ht.hilb.get(), d->xSize, ht.zfFlag, ht.mirrorFlag)) return status;

    setParm(h, FDQUADFLAG, 0, 0.0);
    setParm(h, NDQUADFLAG, 1, 0.0);
    if (ht.tdFlag) setParm(h, NDAPOD, 1, d->xSize / 2);
    d->outQuadState = 2;
    return 0;
}

// A complex input is treated as two independent real vectors that share one table.
int rftVector(DataInfo *d, RftState &s) {
    rft(d->rdata, s.rft.get());
    if (d->quadState == 2) rft(d->idata, s.rft.get());
    return putSlice(d);
}

int htVector(DataInfo *d, HtState &ht) {
    // A failure returns before putSlice, so the vector is not passed on.
    if (ht.htFlag && hilbert(d->rdata, d->idata, ht.hilb.get())) return 1;
    return putSlice(d);
}

}  // namespace

// The state type is deduced from the second parameter of the callbacks, so all three must take the
// same struct.
int uFT(DataInfo *d) { return dispatch(d, ftArgs, ftInit, ftVector); }
int uRFT(DataInfo *d) { return dispatch(d, rftArgs, rftStart, rftVector); }
int uHT(DataInfo *d) { return dispatch(d, htArgs, htInit, htVector); }

}  // namespace vl
