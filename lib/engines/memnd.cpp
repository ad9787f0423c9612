// The maximum entropy record: defaults, the MEM flags, and the set-up of
// sizes, transforms, windows and work space for one data size.
#include "engines/memnd.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "core/cmndargs.h"
#include "core/inquire.h"
#include "core/namelist.h"
#include "engines/readapod.h"
#include "format/fdatap.h"
#include "numeric/apod.h"

namespace vl {

namespace {

// Turns command words into the settings of a reconstruction and then sizes and allocates all that
// the iteration works on. memNDParms writes choices such as the window codes, memMode, freqOut and
// report into the record. memNDInit reads them there, so the flags have to be parsed first. It
// fills the sizes of every axis, then builds each axis's transforms, phases and windows, and last
// allocates the buffers from the totals. Set-up steps return 0 for success and 1 after a failure,
// and the first failure ends the set-up.
constexpr const char *kTag = "mem";

// "%s" in a line stands for the mark of the default choice.
const char *const helpLines[] = {
    "MEMND: ND Maximum Entropy Calculation.\n",
    " -ndim   [1]       Number of Dimensions.\n",
    " -sigma  [1.0]     Std Dev of Time-Domain Noise;\n",
    "                   Use Zero for Auto Estimates.\n",
    " -zf     [2]       Zero Fill (Power of 2);\n",
    "                   For Time-Domain Input Only.\n",
    "                   (also use -xzf -yzf etc).\n",
    "Reconstruction Mode Flags:\n",
    " -neg              Two Channel (+/-) MEM %s",
    " -pos              Positive-Only MEM.\n",
    " -zero             Correct Zero Order Offset %s",
    " -nozero           Suppress Offset Correction.\n",
    " -freq             Output Freq-Domain Result %s",
    " -time             Output Time-Domain Result.\n",
    "Convolution Parameters (also use -x.. -y.. etc);\n",
    "defines window used on MEM data:\n",
    " -conv FILE fName  Convolution Function File Name.\n",
    " -conv cFn  [None] Conv Function: EM GM SP JMOD.\n",
    " -cQ1  cQ1         Conv Parameter Q1.\n",
    " -cQ2  cQ2         Conv Parameter Q2.\n",
    " -cQ3  cQ3         Conv Parameter Q3.\n",
    " -csin             Sets Q1 to 0.0 for Sine JMOD.\n",
    " -ccos             Sets Q1 to 0.5 for Cosine JMOD.\n",
    "Deconvolution Parameters (also use -x.. -y.. etc):\n",
    "defines inverse window used on original data:\n",
    " -deco FILE fName  Deonvolution Function File Name.\n",
    " -deco dFn  [None] Deco Function: EM GM SP JMOD.\n",
    " -dQ1  dQ1         Deco Parameter Q1.\n",
    " -dQ2  dQ2         Deco Parameter Q2.\n",
    " -dQ3  dQ3         Deco Parameter Q3.\n",
    " -dsin             Sets Q1 to 0.0 for Sine JMOD.\n",
    " -dcos             Sets Q1 to 0.5 for Cosine JMOD.\n",
    "Data Clipping and Scaling:\n",
    " -ts   tsMode   [0] Time-Domain Scaling Mode:\n",
    "                    0=None 1=Divergence 2=Always.\n",
    " -clip cMode    [0] Freq-Domain Clipping Mode:\n",
    "                    0=None 1=Pos 2=Neg 3=Both.\n",
    " -min  cMin [-1e17] Minimum for Clipping.\n",
    " -max  cMax [+1e17] Maximum for Clipping.\n",
    "MEM Parameters:\n",
    " -alpha   [1e-4]  Scale for MEM Update.\n",
    " -tScale  [0.5]   Scale for Amplification Threshold.\n",
    " -tLimit  [1.5]   Chi Limit for Use of Threshold.\n",
    " -cScale  [1e2]   Desired Sigma After Scaling.\n",
    " -eScale  [1.0]   Scale (A) for Entropy Calc.\n",
    " -lamb    [1e-5]  Initial/Minimum Lambda Value.\n",
    " -step    [0.02]  Scale for Lamda Update.\n",
    " -x0      [5.0]   Second-Order MEM Threshold.\n",
    "Convergence Tests:\n",
    " -cLim   [1.0]   Chi-Square/N Limit for Convergence;\n",
    "                 (same as old option -zFact)\n",
    " -zLim   [1.0]   Z-Statistic Limit For Convergence.\n",
    " -itmax  [50]    Maximum Iteration Count.\n",
    " -itmin  [3]     Minimum Iteration Count.\n",
    " -div    [3]     Maximum Divergence Count.\n",
    " -report [0]     Report Level:\n",
    "                 0=No Report      1=Final Iteration\n",
    "                 2=Each Iteration 3=Save F and dC\n",
    "Notes:\n",
    " 1. Important options are -ndim -sigma and -alpha.\n",
    " 2. Underestimate time noise value for -sigma to\n",
    "    avoid missing peaks.\n",
    " 3. Use a minimum of 2 zero fills (size*4).\n",
    " 4. Use -report 2 for statistics of each iterate.\n",
    " 5. Reduce -alpha value if results diverge.\n",
    " 6. Chi/N statistic should decrease to 1.0 in a\n",
    "    good reconstruction.\n",
    " 7. MEM Z statistic should increase to 1.0 in a\n",
    "    good reconstruction, but values as small as 0.1\n",
    "    are not unusual.\n",
};

// Every line is used as a printf format with the same extra argument, which lines without %s
// ignore. A literal percent sign in the help text would have to be doubled.
void printHelp() {
    for (const char *line : helpLines) fprintf(stderr, line, "(Default).\n");
}

// The flag with the axis letter after its dash: ("-%czf", 1) -> "-yzf".
struct AxisFlag {
    char text[32];
    AxisFlag(const char *format, int axis) { snprintf(text, sizeof text, format, getAxisChar(axis)); }
};

// A window code flag; with FILE the word two places after the flag names
// the file (a following flag is no file name: the default file is read).
void windowFlag(int argc, char **argv, const char *flag, int &code, const char *&file) {
    // flagLoc gives the position of the flag, with 0 for absent. An absent flag leaves code and
    // file untouched, so an axis keeps what an earlier, more general flag gave it.
    const int at = flagLoc(argc, argv, flag);
    if (!at) return;
    intStrArgD(argc, argv, flag, &code, apList);
    if (code != APOD_FILE) return;
    // With -conv at position 3, FILE is word 4 and the file name is word 5.
    const char *name = getNthArg(argc, argv, at + 2);
    file = name && !isFlag(name) ? name : nullptr;
}

// Q flags of one window of one axis: -csin -ccos -cQ1 -cQ2 -cQ3 and the like.
void qFlags(int argc, char **argv, const char *prefix, char kind, float *q) {
    // Prefix "-y", kind 'd' and i = 1 make "-ydQ2". The order settles conflicts: the cosine flag
    // beats the sine flag, and an explicit Q1 value beats both.
    char flag[32];
    snprintf(flag, sizeof flag, "%s%csin", prefix, kind);
    if (flagLoc(argc, argv, flag)) q[0] = 0.0f;
    snprintf(flag, sizeof flag, "%s%ccos", prefix, kind);
    if (flagLoc(argc, argv, flag)) q[0] = 0.5f;
    for (int i = 0; i < 3; i++) {
        snprintf(flag, sizeof flag, "%s%cQ%d", prefix, kind, i + 1);
        fltArgD(argc, argv, flag, &q[i]);
    }
}

// Codes other than these two leave q as it was. This has to run before qFlags, or it would wipe
// out values given by the user.
void windowDefaults(int code, float *q) {
    if (code == APOD_SP) {
        q[0] = 0.5f;
        q[1] = 0.95f;
        q[2] = 2.0f;
    } else if (code == APOD_FILE) {
        q[0] = q[1] = q[2] = 0.0f;
    }
}

// A window of one axis: read from its file or built over the whole time
// size. 0, or 1 when it cannot be made.
int makeWindow(MemNDInfo *r, int axis, int code, TalliedBuffer<float> &window, int &dims, int *lengths,
               const char *file, const float *q) {
    // No window is a success, and the buffer is not touched. ndWindow2 leaves an axis alone when
    // its window pointer is null.
    if (code == 0) return 0;
    // The whole lengths array goes in, not one entry, because a file that covers several axes
    // changes the lengths of its other axes too.
    if (code == APOD_FILE) return apodRead(&window, &dims, lengths, file, axis, r->ndim, r->report > 1) ? 1 : 0;
    const int n = lengths[axis];
    if (!window.allocate("apod", n)) return 1;
    // apodInit takes the address of a pointer. Passing a local copy keeps the pointer held by
    // window out of its reach.
    float *buffer = window.get();
    return apodInit(code, &buffer, n, 1, n, 0, r->sw[axis], q[0], q[1], q[2], 1.0f, 0) ? 1 : 0;
}

// Returns 1 so that a caller can report and fail in a single return statement.
int failure(const char *message) {
    fputs(message, stderr);
    return 1;
}

int axisSetUp(MemNDInfo *r, int i) {
    // Assigning an empty plan frees what an earlier set-up of this record left here, so dftInit
    // starts from a null plan.
    r->fwdFT[i] = DftPlan{};
    r->invFT[i] = DftPlan{};
    if (dftInit(r->fwdFT[i].get(), r->fSize[i], 0, 1)) return failure("MEM-ND Error initializing FFT.\n");
    if (dftInit(r->invFT[i].get(), r->fSize[i], 1, 1)) return failure("MEM-ND Error initializing IFT.\n");
    if (hilbInit(&r->hilb[i], r->fSize[i], 1, r->htMirror[i])) return failure("MEM-ND Error initializing HT.\n");
    if (phaseInit(&r->fwdPhase[i], r->fSize[i], r->p0[i], r->p1[i]))
        return failure("MEM-ND Error initializing Forward Phase.\n");
    // The negated angles undo the forward phase: p0 = 30 and p1 = -10 become -30 and 10.
    if (phaseInit(&r->invPhase[i], r->fSize[i], -r->p0[i], -r->p1[i]))
        return failure("MEM-ND Error initializing Inverse Phase.\n");
    // apodCode starts as 1 on every axis, so this window is made by default, while the deco and
    // conv codes start as 0 and need a flag.
    if (makeWindow(r, i, r->apodCode[i], r->apodWin[i], r->apodDims[i], r->apodLen, r->apodFile[i], r->apodQ[i]))
        return failure("MEM-ND Error initializing apodize window.\n");
    if (makeWindow(r, i, r->decoCode[i], r->decoWin[i], r->decoDims[i], r->decoLen, r->decoFile[i], r->decoQ[i]))
        return failure("MEM-ND Error initializing deco window.\n");
    if (makeWindow(r, i, r->convCode[i], r->convWin[i], r->convDims[i], r->convLen, r->convFile[i], r->convQ[i]))
        return failure("MEM-ND Error initializing conv window.\n");
    return 0;
}

// Stops at the first buffer that cannot be had. Those already allocated stay with the record and
// are released with it.
int allocateAll(std::initializer_list<TalliedBuffer<float> *> buffers, int64_t count) {
    for (TalliedBuffer<float> *b : buffers)
        if (!b->allocate(kTag, count)) return 1;
    return 0;
}

int makeLogDirectory(const MemNDInfo *r) {
    // The directory is wanted only from report level 3 upwards and for two or more axes. Other
    // runs leave the disk alone.
    if (r->report < 3 || r->ndim < 2) return 0;
    char directory[8];
    if (dirExists("dat/", directory)) return 0;
    if (dirCreate("dat/")) return failure("MEM-ND Error creating log directory dat/\n");
    fprintf(stderr, "MEM-ND Notice: creating log directory dat/\n");
    return 0;
}

void showSetUp(const MemNDInfo *r, long before) {
    long after = 0;
    getMemUsed(&after, nullptr);
    if (r->report < 2) return;
    // The difference of the two readings is the memory taken by this set-up: 3145728 bytes print
    // as 3.00.
    fprintf(stderr, "%dD MEM, %s Mode, %.2f MBytes\n", r->ndim, r->memMode == 2 ? "Two-Channel" : "All-Positive",
            static_cast<double>(after - before) / 1048576.0);
    for (int i = 0; i < r->ndim; i++)
        fprintf(stderr, "%c-Axis:  HT=%s 1st-Point=%s P0=%+07.2f P1=%+07.2f\n", getAxisCharU(i),
                r->htMirror[i] ? "Mirror  " : "Ordinary", r->adjFirst[i] ? "Adjusted    " : "Not Adjusted",
                static_cast<double>(r->p0[i]), static_cast<double>(r->p1[i]));
}

}  // namespace

// The order must match the MemStop values, which index this table: MEM_STOP_DIV is 3 and selects
// "DIV".
const char *const memTestName[6] = {"NONE", "CONV", "CHI2", "DIV", "MAXIT", "USER"};

std::unique_ptr<MemNDInfo> memNDAlloc() {
    // The nothrow form gives a null pointer instead of an exception when memory runs out, so
    // callers have to test the result.
    std::unique_ptr<MemNDInfo> record(new (std::nothrow) MemNDInfo);
    if (record) memNDNull(record.get());
    return record;
}

// An empty pointer is accepted, since memNDNull checks for null. The caller's own pointer is null
// afterwards.
int memNDUnAlloc(std::unique_ptr<MemNDInfo> &record) {
    memNDFree(record.get());
    record.reset();
    return 0;
}

// Assigning a fresh record frees the old transform plans through DftPlan's move assignment. It
// also puts every setting and counter back to its default, including memCount and all parsed
// flags.
int memNDNull(MemNDInfo *record) {
    if (record) *record = MemNDInfo{};
    return 0;
}

int memNDParms(int argc, char **argv, MemNDInfo *r) {
    if (flagLoc(argc, argv, "-help")) {
        printHelp();
        return 1;
    }
    intArgD(argc, argv, "-ndim", &r->ndim);
    // The upper bound has to hold before the loops below index the per-axis arrays. A count below
    // 1 merely skips those loops.
    if (r->ndim > MEM_MAXDIM) {
        fprintf(stderr, "MEM Error: Bad Dimension Count %d.\n", r->ndim);
        return 1;
    }
    // The plain flags set axis 0 only. The loop that follows reads the axis forms afterwards, so
    // -xconv overrides -conv, and Y needs its own -yconv.
    windowFlag(argc, argv, "-conv", r->convCode[0], r->convFile[0]);
    windowFlag(argc, argv, "-deco", r->decoCode[0], r->decoFile[0]);
    for (int i = 0; i < r->ndim; i++) {
        windowFlag(argc, argv, AxisFlag("-%cconv", i).text, r->convCode[i], r->convFile[i]);
        windowFlag(argc, argv, AxisFlag("-%cdeco", i).text, r->decoCode[i], r->decoFile[i]);
        windowDefaults(r->convCode[i], r->convQ[i]);
        windowDefaults(r->decoCode[i], r->decoQ[i]);
    }
    // Q flags come after all window defaults are in place: -conv SP -cQ1 0.4 ends with 0.4, 0.95
    // and 2.0 on X. As with the windows, the plain forms reach axis 0 only.
    intArgD(argc, argv, "-zf", &r->zf[0]);
    qFlags(argc, argv, "-", 'c', r->convQ[0]);
    qFlags(argc, argv, "-", 'd', r->decoQ[0]);
    for (int i = 0; i < r->ndim; i++) {
        intArgD(argc, argv, AxisFlag("-%czf", i).text, &r->zf[i]);
        const char prefix[3] = {'-', getAxisChar(i), '\0'};
        qFlags(argc, argv, prefix, 'c', r->convQ[i]);
        qFlags(argc, argv, prefix, 'd', r->decoQ[i]);
    }
    // Handled before the number table, so that an explicit -alpha, -x0 or -tScale still overrides
    // these replacement defaults.
    if (flagLoc(argc, argv, "-del")) {
        fprintf(stderr, "MEMND: experimental DEL mode.\n");
        fprintf(stderr, " Default alpha:  [0.01]\n");
        fprintf(stderr, " Default X0:     [10]\n");
        fprintf(stderr, " Default TScale: [0.3]\n");
        r->updateMode = 3;
        r->tScale = 0.3f;
        r->alpha = 0.01f;
        r->x0 = 10.0f;
    }
    intArgD(argc, argv, "-ts", &r->tsMode);
    intArgD(argc, argv, "-clip", &r->clipMode);
    // -zFact and -cLim share one field, and -cLim wins when both are given because it is read
    // later. -lamb sets lambMin and leaves lambda as it is.
    const struct {
        const char *flag;
        float *value;
    } numbers[] = {{"-min", &r->clipMin},   {"-max", &r->clipMax},  {"-sigma", &r->sigma}, {"-cScale", &r->cScale},
                   {"-eScale", &r->eScale}, {"-lamb", &r->lambMin}, {"-step", &r->step},   {"-zFact", &r->cLim},
                   {"-cLim", &r->cLim},     {"-zLim", &r->zLim},    {"-alpha", &r->alpha}, {"-x0", &r->x0},
                   {"-tScale", &r->tScale}, {"-tLimit", &r->tLimit}};
    for (const auto &n : numbers) fltArgD(argc, argv, n.flag, n.value);
    intArgD(argc, argv, "-itmax", &r->itMax);
    intArgD(argc, argv, "-itmin", &r->itMin);
    intArgD(argc, argv, "-div", &r->divMax);
    intArgD(argc, argv, "-report", &r->report);
    // Of two opposite flags the one tested last wins, whatever their order on the command line:
    // -pos over -neg, -time over -freq, -nozero over -zero.
    if (flagLoc(argc, argv, "-neg")) r->memMode = 2;
    if (flagLoc(argc, argv, "-pos")) r->memMode = 0;
    if (flagLoc(argc, argv, "-freq")) r->freqOut = 1;
    if (flagLoc(argc, argv, "-time")) r->freqOut = 0;
    if (flagLoc(argc, argv, "-zero")) r->zeroCorr = 1;
    if (flagLoc(argc, argv, "-nozero")) r->zeroCorr = 0;
    return 0;
}

// The ndim given here replaces the one parsed from the flags. After a failure the record may be
// partly filled, and memNDFree resets it.
int memNDInit(MemNDInfo *r, const int *tSizes, const int *fSizes, const float *sws, int ndim, const int *adjFirsts,
              const float *p0s, const float *p1s, const int *mirrors, int freqIn, int (*userStop)(), const float *hdr,
              int hdrSize) {
    if (!r) return failure("MEM-ND Error: Initializing Null MEM Structure.\n");
    // The components are counted by one bit per axis.
    if (ndim < 1 || ndim > MEM_MAXDIM) {
        fprintf(stderr, "MEM Error: Bad Dimension Count %d.\n", ndim);
        return 1;
    }
    long before = 0;
    getMemUsed(&before, nullptr);
    r->userStop = userStop;
    r->ndim = ndim;
    r->freqIn = freqIn;
    r->hdrSize = hdrSize;
    // Only the pointer is kept, so the caller's header must outlive its use through the record.
    r->hdr = hdr;
    r->tTotal = r->fTotal = r->oTotal = 1;
    r->compCount = 1;
    for (int i = 0; i < ndim; i++) {
        // A spectrum of fSize points holds no more than fSize time points
        // (an extracted region of a spectrum records its full time size).
        r->tSize[i] = std::min(tSizes[i], fSizes[i]);
        r->fSize[i] = fSizes[i];
        // tSize is the smaller of the two sizes, so this one test catches a zero or negative value
        // in either.
        if (r->tSize[i] < 1) {
            fprintf(stderr, "MEM-ND Error: bad sizes for axis %c: %d time points, %d spectral points.\n",
                    getAxisCharU(i), tSizes[i], fSizes[i]);
            return 1;
        }
        r->adjFirst[i] = adjFirsts[i];
        r->htMirror[i] = mirrors[i];
        r->sw[i] = sws[i];
        r->p0[i] = p0s[i];
        r->p1[i] = p1s[i];
        // Halving is integer division: 1024 spectral points give 512 output points for a
        // time-domain result.
        r->oSize[i] = r->freqOut == 1 ? r->fSize[i] : r->fSize[i] / 2;
        r->apodLen[i] = r->decoLen[i] = r->convLen[i] = r->tSize[i];
        // The old maxLen takes part in the maximum, so a repeated set-up never shrinks it. The
        // line buffers must hold the longest line of any axis.
        r->maxLen = std::max<int64_t>({r->maxLen, r->tSize[i], r->fSize[i]});
        r->compCount *= 2;
        r->tTotal *= r->tSize[i];
        r->fTotal *= r->fSize[i];
        r->oTotal *= r->oSize[i];
    }
    // A second loop is needed because a window file may rewrite the lengths of later axes. In a
    // single loop, the assignment of tSize would overwrite them again.
    for (int i = 0; i < ndim; i++)
        if (axisSetUp(r, i)) return 1;
    // Maps need one value per spectral point, the line buffers only one line: 1024 by 256 points
    // take 262144 floats for a map and 1024 for a line.
    if (allocateAll({&r->fBest, &r->fMap, &r->sGrad}, r->fTotal) || allocateAll({&r->workR, &r->workI}, r->maxLen))
        return failure("MEM-ND Error allocating matrix workspace.\n");
    if (r->memMode == 2 && allocateAll({&r->fPos, &r->fNeg, &r->cPos, &r->cNeg, &r->sGradPos, &r->sGradNeg}, r->fTotal))
        return failure("MEM-ND Error allocating +/- matrix workspace.\n");
    // Component buffers have the full transform size although the data arrive in the smaller time
    // layout, because ndZF spreads the rows out in place. For 256 by 64 time points filled to 1024
    // by 256, each of the 4 components gets three buffers of 262144 floats, 12 MiB in all.
    for (int k = 0; k < r->compCount; k++)
        if (allocateAll({&r->dataBuf[k], &r->workBuf[k], &r->chiGrad[k]}, r->fTotal))
            return failure("MEM-ND Error allocating ND workspace.\n");
    if (makeLogDirectory(r)) return 1;
    showSetUp(r, before);
    return 0;
}

// Settings go along with the memory, so both memNDParms and memNDInit have to run again before the
// record is reused with the same options.
int memNDFree(MemNDInfo *record) { return memNDNull(record); }

}  // namespace vl
