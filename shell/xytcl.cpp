/*
 * Fits the parameters of a model written as a Tcl procedure to X/Y data or a spectrum. The command
 * installs a set of hooks and starts the fit driver; the hooks share one FitState and exchange
 * values with the procedure through global Tcl variables. userFlags rebuilds that state from the
 * arguments, so it must run before the other hooks. userGuess then supplies scaled start values
 * and bounds, userTarget evaluates the model and fills the residuals, and userExit evaluates it
 * once more at the optimum. The command resets the state at the end and returns the pList
 * variable.
 */
#include "shell/xytcl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "numeric/nlsopt.h"
#include "numeric/primo.h"
#include "numeric/reorder.h"
#include "shell/fitmacro.h"
#include "shell/vecargs.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

namespace {

// Stands for no bound, yet is an ordinary finite float, so clamping and differences still work
// with it.
constexpr float kNoBound = 1e17f;

// The state of the one fit that runs at a time: the driver calls the hooks
// by fixed names, so it lives at file level. zenquil resets it after every
// run.
struct FitState {
    // Borrowed from the command for the length of the run; the setGlobal functions need it, so it
    // has to be set before they are called.
    Tcl_Interp *interp = nullptr;
    std::string model, dataName;
    // The trial number is stored by userGuess and read by userMonte.
    int xyCount = 0, pCount = 0, aCount = 0, guessCount = 1, trial = 0;
    // resFlag says the model returns residuals itself. useBounds covers all parameters as soon as
    // either bound flag is given. reportFlag marks the final evaluation.
    bool quiet = false, resFlag = false, useBounds = false, reportFlag = false;
    int fitID = 0;
    float yScale = 1.0f, lsRes = 0.0f;
    // Data lists (xyCount): X, input Y, current Y, model values, noise.
    TalliedBuffer<float> x, yInit, y, yMod, noise;
    // Parameter lists (pCount): initial and current values, bounds.
    TalliedBuffer<float> pInit, pCur, pHi, pLo;
    // At least one element long, even when aCount is 0.
    TalliedBuffer<float> aux;
    // With -data: the spectrum's header and sizes.
    TalliedBuffer<float> header;
    // Unused axes keep size 1, so the sizes can be multiplied without looking at dimCount.
    int quadSize = 1, size[4] = {1, 1, 1, 1}, dimCount = 0;
    // Set when the model could not be evaluated: the fit ends in failure.
    bool modelFailed = false;
};

FitState &fit() {
    static FitState state;
    return state;
}

const char *const usageLines[] = {
    "X/Y and Model Specification (Use -x/-y or -data)",
    " -x      xList         List of X Coords for Model.",
    " -y      yList         List of Y Coords for Model.",
    " -data   specName      Spectral Data for Y Coords of Model.",
    " -p      pList         List of Initial Values for Variables.",
    " -macro  macName       TCL Procedure Name for Model.",
    "Optional User Flags:",
    " -a      aList  [None] List of Auxiliary Values.",
    " -pHi    hiList  [Inf] Upper Parameter Bound List.",
    " -pLo    loList [-Inf] Lower Parameter Bound List.",
    " -noise  nList   [0.0] List of Noise Estimates for Y Coords.",
    " -yScale sFactor  [1.0] Scale Factor for Y Coords.",
    " -gc     guessCnt   [1] Number of Monte Carlo Trials.",
    " -id     fitID      [0] An ID Number for this Analysis.",
    " -res              [No] Proc returns residual, not function.",
    "User-Defined Variables:",
    " -var    vList         Variable Name/Numerical Value Pairs.",
    " -str    sList         String Name/Text Value Pairs.",
    "Spectral Variables (requires -data):",
    " quadSize                   X-Axis Complex Size (1 or 2).",
    " xSize                      X-Axis Size.",
    " ySize                      Y-Axis Size.",
    " zSize                      Z-Axis Size.",
    " aSize                      A-Axis Size.",
    " dimCount                   Dimension Count.",
    " fdata[FDATSIZE]            Spectral Data Header Pointer.",
    "General Variables:",
    " id                (Input)  ID Number for this Analysis.",
    " lsRes             (Input)  Current Least-Squares Residual.",
    " confid            (Input)  Confidence Interval, 0.0 to 1.0.",
    " reportFlag        (Input)  1=Optimization is Finished.",
    " xList[xyCount]    (Input)  X-Coords for Model.",
    " dList[xyCount]    (Input)  Y-Coords from Original Data.",
    " qList[xyCount]    (Input)  Y-Coords from Monte Carlo Data.",
    " nList[xyCount]    (Input)  Corresponding Noise Values.",
    " eList[pCount]     (Input)  Monte Carlo Error Estimates.",
    "                            (Only When reportFlag = 1)",
    " pList[pCount]     (Input)  Current Model Parameters.",
    "                            (Optimal When reportFlag = 1)",
    " aList[aCount]     (Input)  Auxiliary values, if any.",
    "",
};

void setGlobal(const char *name, const char *value) {
    Tcl_SetVar2(fit().interp, name, nullptr, value, TCL_GLOBAL_ONLY);
}

// The format must take exactly one double. Integers pass through it with %.0f, so an ID of 3
// becomes "3".
void setGlobalF(const char *name, const char *format, double value) {
    char text[64];
    snprintf(text, sizeof text, format, value);
    setGlobal(name, text);
}

// A null pointer writes n zeros, which gives eList its full length before there are error
// estimates. Values go out with six decimals in exponent form, so the procedure sees 1.5 as
// 1.500000e+00.
void setGlobalList(const char *name, const float *values, int n) {
    Tcl_Obj *list = Tcl_NewObj();
    char text[64];
    for (int i = 0; i < n; i++) {
        snprintf(text, sizeof text, "%e", static_cast<double>(values ? values[i] : 0.0f));
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(text, -1));
    }
    Tcl_SetVar2Ex(fit().interp, name, nullptr, list, TCL_GLOBAL_ONLY);
}

// The spectrum of -data: its header and points become the Y values.
bool readSpectrum(FitState &f, std::vector<float> *yValues) {
    const char *name = f.dataName.c_str();
    // The swap flags are shared with the other data readers, so they are saved here and put back
    // after the last read, whether or not it worked. There is no return in between.
    const int autoSwap = getAutoSwapFlag(), byteSwap = getByteSwapFlag();
    setAutoSwapFlag(1);
    setByteSwapFlag(0);
    int fd = 0;
    const char *problem = nullptr;
    if (dataOpen(name, &fd, DATA_READ) != 0) {
        problem = "Zenquil I/O Error Opening File %s\n";
    } else if (!f.header.allocate("xy", FDATASIZE)) {
        problem = "Zenquil Error Allocating Header.\n";
    } else if (int swapped = 0; readHdr(fd, f.header.get(), &swapped) != 0) {
        problem = "Zenquil I/O Error Reading Header in %s\n";
    } else {
        const float *h = f.header.get();
        f.dimCount = getParmI(h, FDDIMCOUNT, 0);
        // A size below 1 or an axis past dimCount becomes 1. With dimCount 2, sizes 512 and 128
        // and quadSize 2, the count below is 131072 floats.
        for (int d = 0; d < 4; d++) {
            f.size[d] = getParmI(h, NDSIZE, d + 1);
            if (f.size[d] < 1 || d >= f.dimCount) f.size[d] = 1;
        }
        // Without the pipe flag just the X and Y axes are read.
        if (getParmI(h, FDPIPEFLAG, 0) == 0) f.size[2] = f.size[3] = 1;
        f.quadSize = getQuad(h, NDQUADFLAG, 1);
        const int64_t count = int64_t{f.size[0]} * f.size[1] * f.size[2] * f.size[3] * f.quadSize;
        // xyCount is an int, so a larger count could not be represented later.
        if (count > INT32_MAX) {
            problem = "Zenquil I/O Error Allocating Spectral Memory.\n";
        } else {
            yValues->resize(count);
            if (DataReadB(fd, yValues->data(), count * static_cast<int64_t>(sizeof(float)), 0, 0) != 0)
                problem = "Zenquil I/O Error Reading Data in %s\n";
        }
    }
    // fd starts at 0, so a failed open that leaves it alone closes nothing.
    if (fd > 0) dataClose(fd);
    setAutoSwapFlag(autoSwap);
    setByteSwapFlag(byteSwap);
    if (!problem) return true;
    // The format is one of the literals above. One of them has no %s, in which case printf ignores
    // the extra argument.
    fprintf(stderr, problem, name);
    fprintf(stderr, "Zenquil Error reading spectral data %s\n", name);
    return false;
}

// -var and -str: name/value pairs set as global variables.
void setPairs(int argc, const char *const *argv, const char *flag) {
    int count = 0;
    const char *const *words = ptrListArg(argc, argv, flag, &count);
    // Steps by two and drops a last name without a value: five words set two variables.
    for (int i = 0; words && i + 1 < count; i += 2) setGlobal(words[i], words[i + 1]);
}

bool takeLists(FitState &f) {
    const int n = f.xyCount, p = f.pCount;
    // The request for auxiliary values is at least 1, so a run without -a does not ask for an
    // empty buffer.
    if (!f.pInit.allocate("xy", p) || !f.pCur.allocate("xy", p) || !f.pHi.allocate("xy", p) ||
        !f.pLo.allocate("xy", p) || !f.aux.allocate("xy", std::max(f.aCount, 1))) {
        fprintf(stderr, "Zenquil Error allocating parameter lists.\n");
        return false;
    }
    if (!f.x.allocate("xy", n) || !f.yInit.allocate("xy", n) || !f.y.allocate("xy", n) || !f.yMod.allocate("xy", n) ||
        !f.noise.allocate("xy", n)) {
        fprintf(stderr, "Zenquil Error allocating data lists.\n");
        return false;
    }
    return true;
}

// Returns 0 to go on and 1 to stop, both for the help text and after an error message. ctx is the
// interpreter that zenquilCmnd gave to the driver.
int userFlags(int argc, const char *const *argv, void *ctx) {
    FitState &f = fit();
    // Releases the buffers of an earlier run and restores the defaults, so flags left out now
    // cannot inherit old values.
    f = FitState{};
    f.interp = static_cast<Tcl_Interp *>(ctx);
    if (argc <= 1 || flagLoc(argc, argv, "-help")) {
        for (const char *line : usageLines) fprintf(stderr, "%s\n", line);
        return 1;
    }
    // When opposite flags are both given the later test wins: -verb over -noverb and -nores over
    // -res. In the same way -proc replaces -macro.
    if (flagLoc(argc, argv, "-noverb")) f.quiet = true;
    if (flagLoc(argc, argv, "-verb")) f.quiet = false;
    if (flagLoc(argc, argv, "-res")) f.resFlag = true;
    if (flagLoc(argc, argv, "-nores")) f.resFlag = false;
    intArgD(argc, argv, "-id", &f.fitID);
    intArgD(argc, argv, "-gc", &f.guessCount);
    fltArgD(argc, argv, "-yScale", &f.yScale);
    const char *text = nullptr;
    if (ptrArgD(argc, argv, "-macro", &text)) f.model = text;
    if (ptrArgD(argc, argv, "-proc", &text)) f.model = text;
    if (ptrArgD(argc, argv, "-data", &text)) f.dataName = text;
    if (f.model.empty()) {
        fprintf(stderr, "Zenquil Error: missing -macro argument.\n");
        return 1;
    }

    std::vector<float> xValues, yValues;
    if (!f.dataName.empty()) {
        if (!readSpectrum(f, &yValues)) return 1;
    } else {
        xValues = hookListArg(argc, argv, "-x");
        yValues = hookListArg(argc, argv, "-y");
    }
    const std::vector<float> pValues = hookListArg(argc, argv, "-p"), aValues = hookListArg(argc, argv, "-a");
    // Without X values the point index is used: 0, 1, 2 and so on. Spectra take this path too, as
    // -x is not read with -data.
    if (!yValues.empty() && xValues.empty())
        for (size_t i = 0; i < yValues.size(); i++) xValues.push_back(static_cast<float>(i));
    if (xValues.empty() || xValues.size() != yValues.size()) {
        fprintf(stderr, "Zenquil Error: missing or mismatched X/Y arguments.\n");
        return 1;
    }
    if (pValues.empty()) {
        fprintf(stderr, "Zenquil Error: missing parameter value arguments.\n");
        return 1;
    }
    f.xyCount = static_cast<int>(xValues.size());
    f.pCount = static_cast<int>(pValues.size());
    f.aCount = static_cast<int>(aValues.size());
    // Runs before the fit's own variables are set, so a user pair with a name such as pList is
    // overwritten and not the other way round.
    setPairs(argc, argv, "-var");
    setPairs(argc, argv, "-str");
    if (!takeLists(f)) return 1;

    std::copy(xValues.begin(), xValues.end(), f.x.get());
    std::copy(yValues.begin(), yValues.end(), f.yInit.get());
    std::copy(yValues.begin(), yValues.end(), f.y.get());
    std::copy(pValues.begin(), pValues.end(), f.pInit.get());
    std::copy(pValues.begin(), pValues.end(), f.pCur.get());
    std::copy(aValues.begin(), aValues.end(), f.aux.get());
    // Both lists start unbounded, so giving one bound flag leaves the other side at plus or minus
    // 1e17.
    std::fill(f.pHi.get(), f.pHi.get() + f.pCount, kNoBound);
    std::fill(f.pLo.get(), f.pLo.get() + f.pCount, -kNoBound);

    // A noise of 0 is the default and means that userTarget leaves the residual unweighted.
    if (!spreadList(f.noise.get(), f.xyCount, hookListArg(argc, argv, "-noise"), 0.0f)) {
        fprintf(stderr, "Zenquil Error: mismatched noise list.\n");
        return 1;
    }
    if (flagLoc(argc, argv, "-pHi")) {
        f.useBounds = true;
        if (!spreadList(f.pHi.get(), f.pCount, hookListArg(argc, argv, "-pHi"), kNoBound)) {
            fprintf(stderr, "Zenquil Error: mismatched upper-limit list.\n");
            return 1;
        }
    }
    if (flagLoc(argc, argv, "-pLo")) {
        f.useBounds = true;
        if (!spreadList(f.pLo.get(), f.pCount, hookListArg(argc, argv, "-pLo"), -kNoBound)) {
            fprintf(stderr, "Zenquil Error: mismatched lower-limit list.\n");
            return 1;
        }
    }
    // Reversed bounds are exchanged: low 5 and high 2 become 2 and 5. std::clamp has undefined
    // behavior when the low bound exceeds the high one.
    for (int i = 0; i < f.pCount; i++)
        if (f.pLo[i] > f.pHi[i]) std::swap(f.pLo[i], f.pHi[i]);

    // Gives the procedure a complete set of variables before its first call. eList stays zero
    // until userExit has error estimates.
    setGlobal("reportFlag", "0");
    setGlobalF("id", "%.0f", f.fitID);
    setGlobalF("xyCount", "%.0f", f.xyCount);
    setGlobalF("pCount", "%.0f", f.pCount);
    setGlobal("aDataCount", "0");
    setGlobalF("aCount", "%.0f", f.aCount);
    setGlobalF("lsRes", "%e", f.lsRes);
    setGlobalList("xList", f.x.get(), f.xyCount);
    setGlobalList("dList", f.yInit.get(), f.xyCount);
    setGlobalList("qList", f.y.get(), f.xyCount);
    setGlobalList("nList", f.noise.get(), f.xyCount);
    setGlobalList("pList", f.pCur.get(), f.pCount);
    setGlobalList("eList", nullptr, f.pCount);
    setGlobalList("aList", f.aux.get(), f.aCount);
    return 0;
}

int userSetup(int *nPoints, int *nParams, int *nTrials) {
    FitState &f = fit();
    if (!f.quiet) {
        printf("\nREMARK X/Y Least Squares Macro: %s ID: %d\n", f.model.c_str(), f.fitID);
        if (!f.dataName.empty()) {
            printf("REMARK X/Y Spectral Data Input: %s\n", f.dataName.c_str());
            if (f.dimCount >= 1) printf("REMARK Spectral Data X-Size: %dx%d\n", f.size[0], f.quadSize);
            if (f.dimCount >= 2) printf("REMARK Spectral Data Y-Size: %d\n", f.size[1]);
            if (f.dimCount >= 3) printf("REMARK Spectral Data Z-Size: %d\n", f.size[2]);
            if (f.dimCount >= 4) printf("REMARK Spectral Data A-Size: %d\n", f.size[3]);
        }
    }
    *nPoints = f.xyCount;
    *nParams = f.pCount;
    *nTrials = f.guessCount;
    // The header is allocated just for -data, so it also tells whether the spectral variables
    // should exist.
    if (f.header) {
        setGlobalF("quadSize", "%.0f", f.quadSize);
        const char *const names[] = {"xSize", "ySize", "zSize", "aSize"};
        for (int d = 0; d < 4; d++) setGlobalF(names[d], "%.0f", f.size[d]);
        setGlobalF("dimCount", "%.0f", f.dimCount);
        char handle[PTR_NAME_LENGTH + 1];
        // The handle names memory owned by the state, so it holds for the run and not beyond the
        // reset in zenquilCmnd.
        if (floatHandle(handle, f.header.get()))
            setGlobal("fdata", handle);
        else
            fprintf(stderr, "Zenquil Error building fdata pointer name.\n");
    }
    initFitLanguage(f.xyCount, f.pCount, f.aCount);
    return 0;
}

// Parameters are scaled by ten times the width of their bounds, or ten
// times their initial magnitude; with bounds, values are kept inside them.
float scaleOf(int i) {
    // Bounds 0 and 5 give a scale of 50, so a value of 2 is passed as 0.04. Without bounds an
    // initial value of -3 gives 30 and starts at -0.1. If one side has no bound, its 1e17 enters
    // the width.
    const FitState &f = fit();
    return f.useBounds ? 10.0f * std::fabs(f.pHi[i] - f.pLo[i]) : 10.0f * std::fabs(f.pInit[i]);
}

// The inverse of userUnMap for values inside the bounds. A scale of 0, from an initial value of 0
// or equal bounds, leaves the value as it is instead of dividing by zero.
float userMap(int i, float value) {
    const FitState &f = fit();
    if (f.useBounds) value = std::clamp(value, f.pLo[i], f.pHi[i]);
    const float scale = scaleOf(i);
    return scale == 0.0f ? value : value / scale;
}

float userUnMap(int i, float value) {
    const FitState &f = fit();
    const float scale = scaleOf(i);
    if (scale != 0.0f) value *= scale;
    // Clamps after scaling back, so the model sees no parameter outside its bounds even if the
    // driver steps over them.
    return f.useBounds ? std::clamp(value, f.pLo[i], f.pHi[i]) : value;
}

int userMonte() {
    FitState &f = fit();
    // Trial 0 fits the measured values; noise is added from the next trial on, and just when at
    // least two trials are asked for. The final report gets none.
    const bool noisy = f.guessCount >= 2 && f.trial != 0 && !f.reportFlag;
    // Builds on yInit each time, so noise from one trial does not carry over into the next. A
    // point with noise 0 stays as measured.
    for (int i = 0; i < f.xyCount; i++) f.y[i] = f.yInit[i] + (noisy ? gaussRand() * f.noise[i] : 0.0f);
    return 0;
}

int userGuess(const float *, float *start, float *lower, float *upper, int trial) {
    FitState &f = fit();
    // Must be stored before userMonte runs at the end, since that decides from the trial number
    // whether to add noise.
    f.trial = trial;
    for (int i = 0; i < f.pCount; i++) {
        // Start values and bounds go out in scaled units, the same units in which userTarget
        // receives the parameters.
        start[i] = userMap(i, f.pInit[i]);
        lower[i] = userMap(i, std::min(f.pLo[i], f.pHi[i]));
        upper[i] = userMap(i, f.pHi[i]);
    }
    return userMonte();
}

// A model that fails, or leaves no yModel, cannot be fitted: the fit stops
// instead of taking residuals of 0 for a perfect fit.
void modelFailure(const std::string &message) {
    FitState &f = fit();
    fprintf(stderr, "Zenquil Error: %s\n", message.c_str());
    // Remembered apart from the driver's stop flags, because userTarget, userExit and the command
    // test it later.
    f.modelFailed = true;
    setUserStopFlag(1);
    setUserTargetError(1);
}

void userTarget(int, int, const float *scaled, float *residuals) {
    FitState &f = fit();
    // Clears the residuals first, so an early return leaves defined values in the driver's array.
    std::fill(residuals, residuals + f.xyCount, 0.0f);
    // After a failure the procedure is not called again, even if the driver still asks for
    // residuals.
    if (f.modelFailed) return;
    for (int i = 0; i < f.pCount; i++) f.pCur[i] = userUnMap(i, scaled[i]);
    setGlobalList("pList", f.pCur.get(), f.pCount);
    setGlobalList("qList", f.y.get(), f.xyCount);
    // Keeps the yModel of an earlier call from being taken as the answer to this one.
    setGlobal("yModel", "");

    // The model name is evaluated as a script at global level, where the variables set above are
    // visible.
    if (Tcl_EvalEx(f.interp, f.model.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK)
        return modelFailure(Tcl_GetStringResult(f.interp));
    const char *model = Tcl_GetVar2(f.interp, "yModel", nullptr, TCL_GLOBAL_ONLY);
    if (!model) return modelFailure("no yModel result.");
    const std::vector<float> values = floatTokens(model);
    // Fits the list to xyCount: surplus values are ignored and missing ones count as 0.
    for (int i = 0; i < f.xyCount; i++) f.yMod[i] = i < static_cast<int>(values.size()) ? values[i] : 0.0f;

    const float yScale = f.yScale == 0.0f ? 1.0f : f.yScale;
    float sum = 0.0f;
    for (int i = 0; i < f.xyCount; i++) {
        // Zero noise and a zero yScale act as 1, which avoids dividing by zero.
        const float noise = f.noise[i] == 0.0f ? 1.0f : f.noise[i];
        // With y 5, model 3, yScale 2 and noise 0.5 the residual is 2. With -res the model value
        // takes the place of the difference and is divided in the same way.
        const float r = (f.resFlag ? f.yMod[i] : f.y[i] - f.yMod[i]) / (yScale * noise);
        residuals[i] = r;
        sum += r * r;
    }
    f.lsRes = sum;
}

int userExit(const float *optimal, const float *, const float *errors, float lsRes, float confid) {
    FitState &f = fit();
    if (!optimal || !errors || !f.pCur) return 0;
    // Set before the last evaluation, so that userMonte adds no noise from here on and the
    // procedure can tell it is being called to report.
    f.reportFlag = true;
    setGlobal("reportFlag", "1");
    setGlobalF("confid", "%e", confid);
    setGlobalF("lsRes", "%e", lsRes);
    setGlobalList("eList", errors, f.pCount);
    std::vector<float> scaled(f.pCount);
    // The optimum comes in real units, while userTarget expects scaled ones and converts them
    // back, so it is mapped here first.
    for (int i = 0; i < f.pCount; i++) scaled[i] = userMap(i, optimal[i]);
    // The last trial may have left noisy values in y; the report compares the model with the
    // measured ones.
    std::copy(f.yInit.get(), f.yInit.get() + f.xyCount, f.y.get());
    std::vector<float> residuals(f.xyCount);
    // Called for its effects: it sets pList to the optimum, which the command returns, and runs
    // the procedure a last time. The residuals are discarded.
    userTarget(f.xyCount, f.pCount, scaled.data(), residuals.data());
    return f.modelFailed ? 1 : 0;
}

// The order of the entries matters: userUnMap and userMap have the same signature, so exchanging
// them would still compile.
const UserHookSet tclHooks = {userFlags, userSetup, userGuess, userTarget, userUnMap, userMap, userMonte, userExit};

int zenquilCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    setUserHooks(&tclHooks);
    const int status = primo(w.argc(), w.cargv(), interp);
    const bool help = w.count() == 0 || w.hasWord("-help");
    // Read before the reset on the next line, which clears the flag.
    const bool failed = fit().modelFailed;
    // Releases the fit's buffers and drops the interpreter pointer. The results survive because
    // they live in Tcl variables.
    fit() = FitState{};
    // Tested first, since userFlags returns 1 for the help text and that must not be reported as a
    // failed fit.
    if (help) {
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    // Comes before the status test, so a broken model gets its own message whatever status the
    // driver returned.
    if (failed) return fail("%s Error: the model could not be evaluated; no fit.", w.name());
    if (status != 0) return fail("%s Error: the fit did not run (status %d).", w.name(), status);
    // The list userTarget wrote in its last call, which userExit makes with the optimum.
    Tcl_Obj *parameters = Tcl_GetVar2Ex(interp, "pList", nullptr, TCL_GLOBAL_ONLY);
    if (parameters)
        Tcl_SetObjResult(interp, parameters);
    else
        Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

const CmndEntry xyCmndList[] = {
    {"zenquil", zenquilCmnd, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
