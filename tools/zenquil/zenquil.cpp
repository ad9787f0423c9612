// zenquil: fits an M-language model to X/Y points, or to the points of a
// spectrum, through the Monte Carlo fitting driver. The model is a macro
// that reads xList and pList and writes yList; this file supplies the
// driver's hooks, which hold the one fit a process runs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdatap.h"
#include "macro/mlang.h"
#include "numeric/primo.h"
#include "numeric/reorder.h"
#include "spectrum.h"

namespace vl::zenquil {

namespace {

using mlang::MSymbol;

// The default bound, plus or minus, where -pHi or -pLo gives no list. It is finite, so userGuess
// can scale it like a given bound: a start of 5 turns 1e17 into 2e15.
constexpr float kNoBound = 1e17f;
constexpr unsigned kNoiseSeed = 54321;

const char *const kHelp[] = {
    "X/Y and Model Specification (Use -x/-y or -data)\n",
    " -x      xList          List of X Coords for Model.\n",
    " -y      yList          List of Y Coords for Model.\n",
    " -data   specName       Spectral Data for Y Coords of Model.\n",
    " -p      pList          List of Initial Values for Variables.\n",
    " -macro  macName        Macro Which Defines Model Function.\n",
    "Optional User Flags:\n",
    " -a      aList   [None] List of Auxiliary Values.\n",
    " -aData  aName   [None] Auxiliary Spectral Data.\n",
    " -pHi    hiList   [Inf] Upper Parameter Bound List.\n",
    " -pLo    loList  [-Inf] Lower Parameter Bound List.\n",
    " -noise  nList    [0.0] List of Noise Estimates for Y Coords.\n",
    " -yScale sFactor  [1.0] Scale Factor for Y Coords.\n",
    " -gc     guessCnt   [1] Number of Monte Carlo Trials.\n",
    " -id     fitID      [0] An ID Number for this Analysis.\n",
    " -res              [No] Macro returns residual, not function.\n",
    "User-Defined Macro Variables:\n",
    " -var    vList          Variable Name/Numerical Value Pairs.\n",
    " -str    sList          String Name/Text Value Pairs.\n",
    "M-Language Spectral Variables (requires -data):\n",
    " quadSize                    X-Axis Complex Size (1 or 2).\n",
    " xSize                       X-Axis Size.\n",
    " ySize                       Y-Axis Size.\n",
    " zSize                       Z-Axis Size.\n",
    " aSize                       A-Axis Size.\n",
    " dimCount                    Dimension Count.\n",
    " fdata[FDATSIZE]             Spectral Data Header.\n",
    "M-Language Macro Variables:\n",
    " id                 (Input)  ID Number for this Analysis.\n",
    " lsRes              (Input)  Current Least-Squares Residual.\n",
    " confid             (Input)  Confidence Interval, 0.0 to 1.0.\n",
    " reportFlag         (Input)  1=Optimization is Finished.\n",
    " xList[xyCount]     (Input)  X-Coords for Model.\n",
    " dList[xyCount]     (Input)  Y-Coords from Original Data.\n",
    " qList[xyCount]     (Input)  Y-Coords from Monte Carlo Data.\n",
    " nList[xyCount]     (Input)  Corresponding Noise Values.\n",
    " eList[pCount]      (Input)  Monte Carlo Error Estimates.\n",
    "                             (Only When reportFlag = 1)\n",
    " pList[pCount]      (Input)  Current Model Parameters.\n",
    "                             (Optimal When reportFlag = 1)\n",
    " aList[aCount]      (Input)  Auxiliary values, if any.\n",
    " aData[aDataCount]  (Input)  Auxiliary Spectrum, if any.\n",
    " yList[xyCount]     (Output) Y-Coords for Model, from Macro.\n",
    "\n",
};

// The macro's arrays that the hooks fill and read, found once per process.
struct MacroArrays {
    // Symbols owned by the macro language; this record only points at them. userExit drops the
    // pointers together with the rest of the fit state.
    MSymbol *x = nullptr, *y = nullptr, *d = nullptr, *q = nullptr, *n = nullptr, *p = nullptr, *a = nullptr,
            *aData = nullptr;
    // All eight must exist, even when the user gave no -a or -aData list, or userTarget does not
    // run the macro.
    bool found() const { return x && y && d && q && n && p && a && aData; }
};

// The one fit of the process: the driver calls the hooks by fixed names, so
// this record is the process's fit state.
struct FitState {
    bool verbose = true, resFlag = false, reportFlag = false;
    int fitID = 0, guessCount = 1, currentGuess = 0;
    int xyCount = 0, parmCount = 0, aCount = 0, aDataCount = 0;
    float yScale = 1.0f;
    std::string macroName, dataName, aDataName;
    // yInit keeps the data as loaded, while yList is what the current trial fits, with noise added
    // or not. yMod takes the macro's output, yWork the residuals of the final report run, and
    // rmsList one noise value per point.
    TalliedBuffer<float> xList, yInit, yList, yMod, yWork, rmsList;
    // pInit must stay unchanged during a fit, because both mapping directions take their scale
    // from it. pWork holds the mapped optimum for the report run.
    TalliedBuffer<float> pInit, pList, pWork, pHigh, pLow;
    std::vector<float> aList;
    Spectrum data, aux;
    bool haveData = false;
    MacroArrays macro;
};

// userFlags and userExit reset the record by assigning to it, so a reference to it stays good
// across a reset, but a pointer into one of its lists does not.
FitState &fit() {
    static FitState state;
    return state;
}

// Takes the words after the flag two by two as name and value. A last word without a partner is
// ignored: "-var a 1 b" sets only a.
void setPairs(int argc, const char *const *argv, const char *flag, bool text) {
    int count = 0;
    const char *const *words = ptrListArg(argc, argv, flag, &count);
    for (int i = 0; words && i + 1 < count; i += 2) {
        if (text)
            mlang::setOrAddStr(words[i], words[i + 1]);
        else
            mlang::setOrAddVar(words[i], words[i + 1]);
    }
}

// Needs xyCount and parmCount set first, and must run before userFlags copies into the lists. Both
// counts are at least 1 here, since empty lists were refused earlier.
bool allocateLists(FitState &f) {
    const int p = f.parmCount, n = f.xyCount;
    if (!f.pWork.allocate("zenquil", p) || !f.pList.allocate("zenquil", p) || !f.pHigh.allocate("zenquil", p) ||
        !f.pLow.allocate("zenquil", p) || !f.pInit.allocate("zenquil", p)) {
        printf("Zenquil Error allocating parameter lists.\n");
        return false;
    }
    if (!f.yWork.allocate("zenquil", n) || !f.yList.allocate("zenquil", n) || !f.yMod.allocate("zenquil", n) ||
        !f.rmsList.allocate("zenquil", n) || !f.xList.allocate("zenquil", n) || !f.yInit.allocate("zenquil", n)) {
        printf("Zenquil Error allocating data lists.\n");
        return false;
    }
    return true;
}

// Turns the command line into a ready fit state: 0 lets the fit go on, 1 follows the help text or
// an error message. The lists are collected in local vectors first, because their lengths decide
// the sizes of the buffers.
int userFlags(int argc, const char *const *argv, void *) {
    FitState &f = fit();
    // Starts from defaults, so nothing from an earlier fit in the process carries over.
    f = FitState{};
    if (argc <= 1 || flagLoc(argc, argv, "-help")) {
        for (const char *line : kHelp) printf("%s", line);
        return 1;
    }
    // The Monte Carlo noise is the same in every run, whatever seed the
    // driver's own flags chose.
    srandom(kNoiseSeed);
    mlang::startM(argc, const_cast<char **>(argv));

    // The negative flag is tested second, so it wins when both are given; the same holds for -res
    // and -nores.
    if (flagLoc(argc, argv, "-verb")) f.verbose = true;
    if (flagLoc(argc, argv, "-noverb")) f.verbose = false;
    if (flagLoc(argc, argv, "-res")) f.resFlag = true;
    if (flagLoc(argc, argv, "-nores")) f.resFlag = false;
    intArgD(argc, argv, "-id", &f.fitID);
    intArgD(argc, argv, "-gc", &f.guessCount);
    fltArgD(argc, argv, "-yScale", &f.yScale);
    const char *text = nullptr;
    if (ptrArgD(argc, argv, "-macro", &text)) f.macroName = text;
    if (ptrArgD(argc, argv, "-data", &text)) f.dataName = text;
    if (ptrArgD(argc, argv, "-aData", &text)) f.aDataName = text;

    if (!f.aDataName.empty()) {
        if (!readSpectrum(f.aDataName, "Zenquil I/O Error Allocating Aux Spectral Memory.\n", &f.aux)) {
            printf("Zenquil Error: reading aux spectral data %s\n", f.aDataName.c_str());
            return 1;
        }
        // The count fits an int because readSpectrum refuses more than INT32_MAX values.
        f.aDataCount = static_cast<int>(f.aux.values.size());
    }
    std::vector<float> xValues, yValues;
    // With -data, the -x and -y lists are not read. Every stored float becomes a point, so a plane
    // of 100 x 8 with quadSize 2 gives 1600 points.
    if (!f.dataName.empty()) {
        if (!readSpectrum(f.dataName, "Zenquil I/O Error Allocating Spectral Memory.\n", &f.data)) {
            printf("Zenquil Error: reading spectral data %s\n", f.dataName.c_str());
            return 1;
        }
        f.haveData = true;
        yValues.assign(f.data.values.get(), f.data.values.get() + f.data.values.size());
    } else {
        xValues = hookListArg(argc, argv, "-x");
        yValues = hookListArg(argc, argv, "-y");
    }
    const std::vector<float> pValues = hookListArg(argc, argv, "-p");
    f.aList = hookListArg(argc, argv, "-a");
    // Without X values the point's index is used: three Y values get X = 0, 1, 2. Spectral data
    // always takes this path.
    if (!yValues.empty() && xValues.empty())
        for (size_t i = 0; i < yValues.size(); i++) xValues.push_back(static_cast<float>(i));
    if (xValues.empty() || yValues.empty() || xValues.size() != yValues.size()) {
        printf("Zenquil Error: missing or mismatched X/Y data arguments.\n");
        return 1;
    }
    if (pValues.empty()) {
        printf("Zenquil Error: missing parameter value arguments.\n");
        return 1;
    }
    f.xyCount = static_cast<int>(xValues.size());
    f.parmCount = static_cast<int>(pValues.size());
    f.aCount = static_cast<int>(f.aList.size());
    setPairs(argc, argv, "-var", false);
    setPairs(argc, argv, "-str", true);
    if (!allocateLists(f)) return 1;

    std::copy(xValues.begin(), xValues.end(), f.xList.get());
    std::copy(yValues.begin(), yValues.end(), f.yInit.get());
    std::copy(yValues.begin(), yValues.end(), f.yList.get());
    std::copy(pValues.begin(), pValues.end(), f.pInit.get());
    std::copy(pValues.begin(), pValues.end(), f.pList.get());
    // The default noise of 0 makes userTarget divide by 1 for that point, and makes Monte Carlo
    // trials repeat the original value.
    if (!spreadList(f.rmsList.get(), f.xyCount, hookListArg(argc, argv, "-noise"), 0.0f)) {
        printf("Zenquil Error: mismatched noise list.\n");
        return 1;
    }
    if (!spreadList(f.pHigh.get(), f.parmCount, hookListArg(argc, argv, "-pHi"), kNoBound)) {
        printf("Zenquil Error: mismatched upper-limit list.\n");
        return 1;
    }
    if (!spreadList(f.pLow.get(), f.parmCount, hookListArg(argc, argv, "-pLo"), -kNoBound)) {
        printf("Zenquil Error: mismatched lower-limit list.\n");
        return 1;
    }
    return 0;
}

// Gives the macro its own copy of the spectrum header as the array fdata. A failure is only
// printed, and the setup goes on without the copy. The header must hold FDATASIZE floats, as
// readSpectrum allocates it.
void setHeaderArray(const float *header) {
    MSymbol *fdata = mlang::lookup("fdata");
    if (!fdata) {
        printf("M Error finding FDATA array.\n");
        return;
    }
    // The array's earlier storage is released before newAdr64 attaches new storage of the header's
    // size.
    mlang::freeAdr(fdata);
    if (mlang::newAdr64(fdata, FDATASIZE, mlang::FLOAT) != 0) {
        printf("M Error allocating FDATA array.\n");
        return;
    }
    std::copy(header, header + FDATASIZE, static_cast<float *>(fdata->data));
}

// Runs after userFlags, whose counts it hands to the driver, and makes the spectrum's sizes
// visible to the macro as variables.
int userSetup(int *pointCount, int *paramCount, int *trialCount) {
    FitState &f = fit();
    const Spectrum &s = f.data;
    if (f.verbose) {
        printf("\nREMARK X/Y Least Squares Macro: %s ID: %d\n", f.macroName.c_str(), f.fitID);
        if (f.haveData) {
            printf("REMARK X/Y Spectral Data Input: %s\n", f.dataName.c_str());
            if (s.dimCount >= 1) printf("REMARK Spectral Data X-Size: %dx%d\n", s.size[0], s.quadSize);
            if (s.dimCount >= 2) printf("REMARK Spectral Data Y-Size: %d\n", s.size[1]);
            if (s.dimCount >= 3) printf("REMARK Spectral Data Z-Size: %d\n", s.size[2]);
            if (s.dimCount >= 4) printf("REMARK Spectral Data A-Size: %d\n", s.size[3]);
        }
        if (!f.aDataName.empty())
            printf("REMARK X/Y Spectral Aux Data: %s Total Size: %d\n", f.aDataName.c_str(), f.aDataCount);
    }
    *pointCount = f.xyCount;
    *paramCount = f.parmCount;
    *trialCount = f.guessCount;
    f.reportFlag = false;

    mlang::initM();
    if (f.haveData) {
        mlang::setOrAddVar2("FDATASIZE", FDATASIZE);
        mlang::setOrAddVar2("quadSize", s.quadSize);
        const char *const names[] = {"xSize", "ySize", "zSize", "aSize"};
        for (int d = 0; d < 4; d++) mlang::setOrAddVar2(names[d], s.size[d]);
        mlang::setOrAddVar2("dimCount", s.dimCount);
        setHeaderArray(s.header.get());
    }
    // The same four counts that bound the copies in userTarget. The array symbols themselves are
    // looked up later, on the first userTarget call.
    mlang::initFit64(f.xyCount, f.parmCount, f.aCount, f.aDataCount);
    mlang::setOrAddVar2("reportFlag", 0.0);
    return 0;
}

// A parameter's scale: ten times its initial magnitude, so that the driver
// works on relative changes; 0 leaves the parameter unscaled.
float scaleOf(int i) { return 10.0f * std::fabs(fit().pInit[i]); }

// Takes a parameter from the user's units to the driver's. With a start of 5 the scale is 50, so 5
// becomes 0.1 and a bound of 20 becomes 0.4. The scale is never negative, so a lower bound stays
// below its upper one.
float userMap(int i, float value) {
    const float s = scaleOf(i);
    return s == 0.0f ? value : value / s;
}

// The inverse of userMap: with a start of 5, the driver's 0.1 becomes 5 again. Both must treat a
// zero scale alike, or a parameter starting at 0 would not survive the round trip.
float userUnMap(int i, float value) {
    const float s = scaleOf(i);
    return s == 0.0f ? value : value * s;
}

// Prepares one trial. Each trial starts from the same parameters and bounds, in the driver's
// units; only the data in yList can differ.
int userGuess(const float *, float *p, float *lo, float *hi, int trial) {
    FitState &f = fit();
    f.currentGuess = trial;
    for (int i = 0; i < f.parmCount; i++) {
        p[i] = userMap(i, f.pInit[i]);
        lo[i] = userMap(i, f.pLow[i]);
        hi[i] = userMap(i, f.pHigh[i]);
    }
    // Trial 0 fits the data as given, and so does a run with a single trial.
    const bool noisy = f.guessCount >= 2 && trial != 0 && !f.reportFlag;
    // Noise is added to yInit, not to the last yList, so it does not build up from trial to trial.
    // Each point gets its own random draw, scaled by that point's noise estimate.
    for (int i = 0; i < f.xyCount; i++) f.yList[i] = f.yInit[i] + (noisy ? gaussRand() * f.rmsList[i] : 0.0f);
    return 0;
}

// Copies no more than the macro's array can hold: 10 values into an array of 8 copies 8. Elements
// past the count keep their old contents, and a null or empty list copies nothing.
void fill(MSymbol *sym, const float *values, int count) {
    const int64_t n = std::min<int64_t>(count, sym->size);
    if (values && n > 0) std::copy(values, values + n, static_cast<float *>(sym->data));
}

// Searches by name until all arrays are found, then answers from the stored pointers, since
// userTarget asks on every evaluation.
bool findMacroArrays(MacroArrays &m) {
    if (m.found()) return true;
    m.x = mlang::lookup("xList");
    m.y = mlang::lookup("yList");
    m.d = mlang::lookup("dList");
    m.q = mlang::lookup("qList");
    m.n = mlang::lookup("nList");
    m.p = mlang::lookup("pList");
    m.a = mlang::lookup("aList");
    m.aData = mlang::lookup("aData");
    return m.found();
}

// One evaluation of the model: copies the fit's lists into the macro's arrays, runs the macro, and
// turns its yList into weighted residuals. The parameters arrive in the driver's units, and the
// macro sees them in the user's.
void userTarget(int, int, const float *p, float *residuals) {
    FitState &f = fit();
    MacroArrays &m = f.macro;
    if (!findMacroArrays(m)) {
        printf("Zenquil Error: missing data symbols.\n");
        return;
    }
    // The inputs are copied again on each call, so changes the macro made to these elements do not
    // reach the next evaluation.
    fill(m.n, f.rmsList.get(), f.xyCount);
    fill(m.x, f.xList.get(), f.xyCount);
    fill(m.d, f.yInit.get(), f.xyCount);
    fill(m.q, f.yList.get(), f.xyCount);
    // Points the macro does not set then count as 0 instead of keeping the previous evaluation's
    // values.
    std::fill_n(static_cast<float *>(m.y->data), m.y->size, 0.0f);
    float *macroP = static_cast<float *>(m.p->data);
    for (int i = 0; i < std::min<int>(f.parmCount, static_cast<int>(m.p->size)); i++) macroP[i] = userUnMap(i, p[i]);
    fill(m.a, f.aList.data(), f.aCount);
    fill(m.aData, f.aux.values.get(), f.aDataCount);

    if (mlang::execMAC(f.macroName.empty() ? nullptr : f.macroName.c_str(), stderr) != 0) {
        printf("Zenquil Error executing commands.\n");
        // Residuals from a model that never ran would make any start look
        // like a fit: the driver stops with an error instead.
        setUserTargetError(1);
        return;
    }
    const float *model = static_cast<const float *>(m.y->data);
    // A zero scale factor, like a zero noise below, is taken as 1 so that the division stays
    // defined.
    const float yScale = f.yScale == 0.0f ? 1.0f : f.yScale;
    for (int i = 0; i < f.xyCount; i++) {
        f.yMod[i] = i < m.y->size ? model[i] : 0.0f;
        const float noise = f.rmsList[i] == 0.0f ? 1.0f : f.rmsList[i];
        // Data 12, model 10, yScale 2 and noise 0.5 give (12 - 10) / (2 * 0.5) = 2. With -res the
        // macro's output already is the difference, so only the division is applied.
        residuals[i] = (f.resFlag ? f.yMod[i] : f.yList[i] - f.yMod[i]) / (yScale * noise);
    }
}

// Runs the macro one last time with the best parameters and reportFlag set, so that it can print
// or save its results. If one of the three arrays is null there is no report, and the state is
// left as it was.
int userExit(const float *optimal, const float *stdErrors, const float *mcErrors, float lsRes, float confid) {
    FitState &f = fit();
    if (!optimal || !stdErrors || !mcErrors) return 0;
    f.reportFlag = true;
    mlang::setOrAddVar2("reportFlag", 1.0);
    mlang::setOrAddVar2("lsRes", lsRes);
    mlang::setOrAddVar2("confid", confid);
    mlang::setOrAddVar2("id", f.fitID);
    MSymbol *eList = mlang::lookup("eList");
    for (int i = 0; i < f.parmCount; i++) {
        // userTarget converts from the driver's units, so the optimum is mapped first; with a
        // scale of 50, 5 goes in as 0.1 and reaches the macro as 5.
        f.pWork[i] = userMap(i, optimal[i]);
        if (eList && i < eList->size) static_cast<float *>(eList->data)[i] = mcErrors[i];
    }
    // The last trial may have left noisy data in yList; with the original back, the report's
    // residuals are against the real data.
    std::copy(f.yInit.get(), f.yInit.get() + f.xyCount, f.yList.get());
    userTarget(f.xyCount, f.parmCount, f.pWork.get(), f.yWork.get());
    // Must come last: the report run above still needs the lists, the macro name and the array
    // symbols.
    f = FitState{};
    return 0;
}

// Nothing to do here, because userGuess already adds each trial's noise.
int userMonte() { return 0; }

// The order matters: userUnMap stands before userMap. Both have the same signature, so swapping
// them would compile and scale the wrong way.
const UserHookSet kHooks = {userFlags, userSetup, userGuess, userTarget, userUnMap, userMap, userMonte, userExit};

}  // namespace

}  // namespace vl::zenquil

// The hooks must be set before primo starts, because the fit runs through them. The table is
// static, so the pointer stays good for the whole run.
int main(int argc, char **argv) {
    vl::initDataIO();
    vl::setUserHooks(&vl::zenquil::kHooks);
    return vl::primo(argc, argv, nullptr);
}
