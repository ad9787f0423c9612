// Arithmetic on a region of every X vector: ADD adds constants or Gaussian
// noise, MULT multiplies by constants (optionally only outside a threshold
// band), SET sets points to a constant, to the value of a chosen point or to
// a running count, and CLIP clips intensities or makes a clip mask.
#include <strings.h>
#include <cmath>
#include <cstdlib>

#include "numeric/vutil.h"
#include "pipeline/ufuncs.h"
#include "pipeline/xregion.h"

namespace vl {

namespace {

// Shared by the help of ADD, MULT, SET and CLIP, whose regions likewise come from one reader,
// processingRegion.
constexpr const char *kRegionHelp = "Processing Region (Pts Hz ppm %, or Keyword DF for Digital Filter Length):";

// Which parts of a complex vector take part: -r the real, -i the imaginary;
// neither (or -c with either) both.
struct Parts {
    int rFlag = 0;
    int iFlag = 0;
};

// For example, -r alone gives the real part, -i alone the imaginary, -r with -i both, and no flag
// both. With -c and -i the first branch turns the real part back on; with -c and -r the second
// sets both.
Parts selectParts(const DataInfo *d) {
    Parts p;
    p.rFlag = hasFlag(d, "-r");
    p.iFlag = hasFlag(d, "-i");
    if (p.iFlag) {
        if (hasFlag(d, "-c")) p.rFlag = 1;
    } else if (!p.rFlag || hasFlag(d, "-c")) {
        p.rFlag = p.iFlag = 1;
    }
    return p;
}

// The region read here has a 0-based first point and an inclusive last one, as the loop in
// clipVector shows. The two words in braces are alternative flags for the end of the region.
XRegion processingRegion(const DataInfo *d) { return readXRegion(d, "-x1", {"-x3", "-xn"}); }

// -c for both constants, then -r and -i for each alone.
void readConstants(const DataInfo *d, float &cR, float &cI) {
    // The order lets the narrower flags win: "-c 5 -i 2" first sets both constants to 5, then
    // lowers cI to 2. Swapping the steps would let -c overwrite them.
    if (fltValue(d, "-c", cR)) cI = cR;
    fltValue(d, "-r", cR);
    fltValue(d, "-i", cI);
}

// ---- ADD ---------------------------------------------------------------------

struct AddState {
    // Zero defaults mean that a part whose constant is not given is left as it is.
    float cR = 0.0f, cI = 0.0f;
    float cG = 0.0f;  // standard deviation of the added noise
    int iseed = 54321;
    Parts parts;
    int riFlag = 0;
    XRegion region;
};

int addArgs(DataInfo *d, AddState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"ADD: Add a Constant or Gauss-Random Noise to Data.",
                    " -r     cR    [0.0]   Constant for Real Data.", " -i     cI    [0.0]   Constant for Imag Data.",
                    " -c     cC    [0.0]   Constant for Both.", " -ri                  Add Imaginary Data to Reals.",
                    "Adding Gaussian Noise to both Real and Imag Data:",
                    " -g     cG    [0.0]   Desired Standard Deviation of Noise.",
                    " -iseed iseed [54321] Random Number Seed, Use 0 for Auto.", kRegionHelp,
                    " -x1    pnt1  [1]     First Point.", " -xn    pntN  [SIZE]  Last Point."});
        return 1;
    }
    // With -ri the imaginary data take the place of the constants in addVector, so cR and cI have
    // no effect on complex data then.
    setIf(d, "-ri", s.riFlag, 1);
    s.parts = selectParts(d);
    readConstants(d, s.cR, s.cI);
    fltValue(d, "-g", s.cG);
    intValue(d, "-iseed", s.iseed);
    return 0;
}

int addInit(DataInfo *d, AddState &s) {
    s.region = processingRegion(d);
    // A fixed seed makes the noise repeat from run to run.
    if (s.cG != 0.0f && s.iseed >= 0) srandom(static_cast<unsigned>(s.iseed));
    return 0;
}

int addVector(DataInfo *d, AddState &s) {
    // Both pointers are moved to the start of the region, so the calls below count n points from
    // there and leave points outside it untouched.
    float *r = d->rdata + s.region.first, *i = d->idata + s.region.first;
    const int n = s.region.count();
    // Real data have no imaginary part to work on, so -ri and the constant cI are passed over and
    // noise goes to the real vector alone.
    if (d->quadState == 1) {
        if (s.parts.rFlag) vsAdd64(r, n, s.cR);
        if (s.cG != 0.0f) vsAddGRand64(r, n, s.cG);
        return putSlice(d);
    }
    if (s.riFlag) {
        vvAdd64(r, i, n);
    } else {
        if (s.parts.rFlag) vsAdd64(r, n, s.cR);
        if (s.parts.iFlag) vsAdd64(i, n, s.cI);
    }
    // Noise comes after the constant or the -ri sum and ignores the choice of parts: even with -r
    // alone, both vectors receive it. Two separate calls give the two parts their own draws.
    if (s.cG != 0.0f) {
        vsAddGRand64(r, n, s.cG);
        vsAddGRand64(i, n, s.cG);
    }
    return putSlice(d);
}

// ---- MULT --------------------------------------------------------------------

struct MultState {
    // Defaults of 1 leave a part unchanged when no constant is given for it.
    float cR = 1.0f, cI = 1.0f;
    float thresh = 0.0f;
    int threshFlag = 0;
    Parts parts;
    XRegion region;
};

// Nothing but help is handled here. The constants wait for multInit, because their keywords are
// looked up in the vector sizes and the header.
int multArgs(DataInfo *d, MultState &) {
    if (!hasFlag(d, "-help")) return 0;
    printLines(
        {"MULT: Multiply Data by a Constant.", " -r   cR  [1.0]  Constant for Real Data, or Keyword: size tsize fsize.",
         " -i   cI  [1.0]  Constant for Imag Data, or Keyword: size tsize fsize.",
         " -c   cC  [1.0]  Constant for Both, or Keyword size.", " -inv     [No]   Multiply by Inverse of Constant.",
         " -hdr     [No]   Use Constant C Value in Header.", " -noise   [No]   Scale Noise Value in Header.",
         "Multiply Only Above Threshold:", " -thresh  [0.0]  Multiply Only Data Outisde +/- Threshold.", kRegionHelp,
         " -x1 pnt1 [1]    First Point.", " -xn pntN [SIZE] Last Point."});
    return 1;
}

// A constant's word: a size keyword or a number. 1 when the flag gave a
// value, 0 when it is absent, -1 for a word that is neither.
int multConstant(const DataInfo *d, const char *flag, float &value) {
    const char *word = ptrArg(d->argCount, d->argList, flag);
    if (!word) return 0;
    // Keywords are matched without regard to case, and before the number, so strtof sees just the
    // words that are left.
    if (strcasecmp(word, "size") == 0) {
        value = static_cast<float>(d->xSize);
    } else if (strcasecmp(word, "tsize") == 0) {
        value = static_cast<float>(d->apodSize);
    } else if (strcasecmp(word, "fsize") == 0) {
        value = getParm(d->fdata, NDFTSIZE, 1);
    } else {
        char *end = nullptr;
        value = std::strtof(word, &end);
        // The whole word must be a number: "1.5e2" gives 150, while "2x" stops at the x and an
        // empty word converts nothing, and both give -1. The value may have been overwritten by
        // then, so a caller must not use it after -1.
        if (end == word || *end != '\0') return -1;
    }
    return 1;
}

int multInit(DataInfo *d, MultState &s) {
    float *h = d->fdata;
    s.threshFlag = fltValue(d, "-thresh", s.thresh);
    const bool noiseFlag = hasFlag(d, "-noise"), hdrFlag = hasFlag(d, "-hdr"), invFlag = hasFlag(d, "-inv");
    s.parts = selectParts(d);
    // The header constant is the weakest source: -c below replaces it, and -r and -i replace
    // either. A stored 0 gives a factor of 1. Both parts are switched on here whatever -r or -i
    // selected.
    if (hdrFlag) {
        s.cR = s.cI = getParm(h, NDC1, 1) + 1.0f;
        s.parts = {1, 1};
    }
    // A separate variable keeps cR and cI intact when -c is absent.
    float both = 0.0f;
    const int c = multConstant(d, "-c", both);
    if (c == 1) s.cR = s.cI = both;
    // These tests also do the reading: the calls for -r and -i store their constants as a side
    // effect, so they must stay after the line that applies -c.
    if (c < 0 || multConstant(d, "-r", s.cR) < 0 || multConstant(d, "-i", s.cI) < 0)
        return moduleError("MULT", ": bad constant; use a number or keyword size, tsize or fsize.\n");
    // Inversion follows the reading of the constants so that it covers keywords and the header
    // value too: "-c size -inv" with 1024 points multiplies by 1/1024. A zero constant becomes 1,
    // which avoids the division and leaves the data unscaled.
    if (invFlag) {
        s.cR = s.cR == 0.0f ? 1.0f : 1.0f / s.cR;
        s.cI = s.cI == 0.0f ? 1.0f : 1.0f / s.cI;
    }
    // The noise value is scaled by the final real factor, so this must come after the inversion.
    // With "-c 4 -inv" it is multiplied by 0.25.
    if (noiseFlag) setParm(h, FDNOISE, 0, getParm(h, FDNOISE, 0) * s.cR);
    s.region = processingRegion(d);
    return 0;
}

int multVector(DataInfo *d, MultState &s) {
    const int n = s.region.count();
    // The region offset is added inside, so callers pass the start of the full vector. The path
    // depends on threshFlag and not on the threshold's value, so a threshold of 0 still takes the
    // thresholded one.
    auto scale = [&](float *x, float c) {
        if (s.threshFlag)
            vsMultThresh64(x + s.region.first, n, c, s.thresh);
        else
            vsMult64(x + s.region.first, n, c);
    };
    if (s.parts.rFlag) scale(d->rdata, s.cR);
    if (s.parts.iFlag && d->quadState != 1) scale(d->idata, s.cI);
    return putSlice(d);
}

// ---- SET ---------------------------------------------------------------------

struct SetState {
    // With these defaults and no flags, SET zeroes the region.
    float cR = 0.0f, cI = 0.0f;
    int iotaFlag = 0;
    int64_t iotaVal = 0;  // the count runs on across vectors
    Parts parts;
    int locRFlag = 0, locIFlag = 0;
    int locR = 0, locI = 0;  // 0-based
    XRegion region;
};

int setArgs(DataInfo *d, SetState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"SET: Set Data to a Constant.", " -r    cR   [0.0]   Constant for Real Data.",
                    " -i    cI   [0.0]   Constant for Imag Data.", " -c    cC   [0.0]   Constant for Both.",
                    "Setting All Points to Value from a Selected Point:",
                    " -locR locR [1]     Location for Selected Real Point.",
                    " -locI locI [1]     Location for Selected Imag Point.",
                    " -locC loc  [1]     Sets both -locR and -locI to the Same Value.", kRegionHelp,
                    " -x1   pnt1 [1]     First Point to set.", " -xn   pntN [SIZE]  Last Point to set."});
        return 1;
    }
    setIf(d, "-iota", s.iotaFlag, 1);
    s.parts = selectParts(d);
    s.locRFlag = hasFlag(d, "-locR");
    s.locIFlag = hasFlag(d, "-locI");
    // A location beats a constant for the same part: clearing its flag in parts sends setVector to
    // its second branch. For -locC the imaginary flag is cleared by the separate locIFlag test
    // further down.
    if (hasFlag(d, "-locC")) {
        s.locRFlag = s.locIFlag = 1;
        s.parts.rFlag = 0;
    } else if (s.locRFlag) {
        s.parts.rFlag = 0;
    }
    if (s.locIFlag) s.parts.iFlag = 0;
    readConstants(d, s.cR, s.cI);
    return 0;
}

int setInit(DataInfo *d, SetState &s) {
    const int n = std::max(d->xSize, 1);
    int locR = 1, locI = 1;
    // The common location is read first, so that -locR or -locI can still replace it for one part.
    // "-locC 10 -locI 20" ends with locR 9 and locI 19 after the step to 0-based.
    if (specArgD(d->argCount, d->argList, "-locC", &locR, d->fdata, 1)) locI = locR;
    specArgD(d->argCount, d->argList, "-locR", &locR, d->fdata, 1);
    specArgD(d->argCount, d->argList, "-locI", &locI, d->fdata, 1);
    // A location beyond the vector moves to its nearest end. Taking n as at least 1 keeps the
    // limits of clamp in order, which it requires.
    s.locR = std::clamp(locR, 1, n) - 1;
    s.locI = std::clamp(locI, 1, n) - 1;
    s.region = processingRegion(d);
    return 0;
}

int setVector(DataInfo *d, SetState &s) {
    float *r = d->rdata + s.region.first, *i = d->idata + s.region.first;
    const int n = s.region.count();
    // Counting takes precedence over constants and locations and ignores the choice of parts.
    if (s.iotaFlag) {
        for (int k = 0; k < n; k++) {
            // The first point gets 1. With a region of 4 points the first vector holds 1 to 4 and
            // the next 5 to 8, with negated values in the imaginary part. The counter is an
            // integer because a float stops growing by ones at 16777216.
            const float count = static_cast<float>(++s.iotaVal);
            r[k] = count;
            i[k] = -count;
        }
        return putSlice(d);
    }
    if (s.parts.rFlag)
        vsSet64(r, n, s.cR);
    else if (s.locRFlag)
        vsSet64(r, n, d->rdata[s.locR]);
    if (d->quadState != 1) {
        if (s.parts.iFlag)
            vsSet64(i, n, s.cI);
        else if (s.locIFlag)
            vsSet64(i, n, d->idata[s.locI]);
    }
    return putSlice(d);
}

// ---- CLIP --------------------------------------------------------------------

struct ClipState {
    float aT = 0.0f, bT = 0.0f, cIn = 0.0f;
    int aboveFlag = 0, belowFlag = 0, insideFlag = 0, maskFlag = 0, riFlag = 0;
    XRegion region;
};

int clipArgs(DataInfo *d, ClipState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"CLIP: Clip Data Intensities.", " -above  aT  [0.0]  Threshold for Clipping Above.",
                    " -below  bT  [0.0]  Threshold for Clipping Below.",
                    " -mask              Create a Clip Mask Instead.",
                    "Setting Data Within Thresholds:", " -inside cIn [0.0]  Constant for Data Within Thresholds.",
                    " -ri                Clip Imaginary According to Real Part.", kRegionHelp,
                    " -x1     x1 [1]     First Point to Clip.", " -xn     xN [SIZE]  Last Point to Clip.", "Examples:",
                    " Set data above 100.0 to 100.0:", "  -above 100.0", " Set data below 1.0 to 1.0:", "  -below 1.0",
                    " Clip Data to range -100.0 to 100.0:", "  -below -100.0 -above 100",
                    " Set data between -100.0 and 100.0 to zero:", "  -below -100.0 -above 100.0 -inside 0.0"});
        return 1;
    }
    // Presence is kept apart from the value, so that a threshold of 0 differs from no threshold.
    s.aboveFlag = hasFlag(d, "-above");
    s.belowFlag = hasFlag(d, "-below");
    s.insideFlag = hasFlag(d, "-inside");
    s.maskFlag = hasFlag(d, "-mask");
    s.riFlag = hasFlag(d, "-ri");
    fltValue(d, "-above", s.aT);
    fltValue(d, "-below", s.bT);
    fltValue(d, "-inside", s.cIn);
    return 0;
}

int clipInit(DataInfo *d, ClipState &s) {
    s.region = processingRegion(d);
    return 0;
}

// One real value clipped; gives the mask value (0 where it was changed).
float clipValue(float &x, const ClipState &s) {
    float mask = 1.0f;
    // The comparisons are strict: with a limit of 100, a value of 150 becomes 100 with mask 0, but
    // exactly 100 keeps mask 1. The lower test sees the result of the upper one, so with crossed
    // limits, aT 1 and bT 5, a value of 10 becomes 1 and then 5.
    if (s.aboveFlag && x > s.aT) {
        x = s.aT;
        mask = 0.0f;
    }
    if (s.belowFlag && x < s.bT) {
        x = s.bT;
        mask = 0.0f;
    }
    return mask;
}

int clipVector(DataInfo *d, ClipState &s) {
    const bool cx = d->quadState != 1;
    // Both limits belong to the band. The -inside mode does not look at aboveFlag or belowFlag, so
    // a threshold not given counts as 0: "-above 5 -inside 0" affects values from 0 to 5.
    auto inside = [&](float x) { return s.bT <= x && x <= s.aT; };
    for (int k = s.region.first; k <= s.region.last; k++) {
        float &r = d->rdata[k];
        float &i = d->idata[k];
        if (s.insideFlag) {
            // The test result is saved before r is overwritten, since -ri needs the verdict on the
            // original real value for the imaginary part below.
            const bool in = inside(r);
            const float mask = in ? 0.0f : 1.0f;
            if (in) r = s.cIn;
            if (s.maskFlag) r = mask;
            if (!cx) continue;
            // Without -ri the imaginary value is judged by itself and gets no mask, even when the
            // real part has been turned into one.
            if (!s.riFlag) {
                if (inside(i)) i = s.cIn;
            } else if (s.maskFlag) {
                i = mask;
            } else if (in) {
                i = s.cIn;
            }
        } else {
            const float mask = clipValue(r, s);
            if (s.maskFlag) r = mask;
            if (!cx) continue;
            // Here the mask of the real part replaces the imaginary value; in the other cases the
            // imaginary value is clipped by itself and its own mask is dropped.
            if (s.maskFlag && s.riFlag)
                i = mask;
            else
                clipValue(i, s);
        }
    }
    return putSlice(d);
}

}  // namespace

// Each entry point passes its argument reader, its setup and its vector step in that order. They
// share one state type, filled by the first two and used by the third.
int uADD(DataInfo *d) { return dispatch(d, addArgs, addInit, addVector); }
int uMULT(DataInfo *d) { return dispatch(d, multArgs, multInit, multVector); }
int uSET(DataInfo *d) { return dispatch(d, setArgs, setInit, setVector); }
int uCLIP(DataInfo *d) { return dispatch(d, clipArgs, clipInit, clipVector); }

}  // namespace vl
