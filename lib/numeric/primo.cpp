/*
 * Runs a non-linear least-squares fit of a model supplied as hooks. primo reads the options, lets
 * userSetup give the sizes, then for each trial takes a starting guess from userGuess, runs the
 * solver on userTarget and turns the answer into parameters and error estimates with userUnMap.
 * Trial 0 is the reference; later trials add averages and Monte Carlo errors, and userExit
 * receives the results last. setUserHooks must come first, and since hooks, flags and target
 * status are file-level, one run must end before another starts.
 */
#include "numeric/primo.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <unistd.h>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/memory.h"
#include "numeric/gammafn.h"
#include "numeric/vstats.h"

namespace vl {

namespace {

const char *const kTag = "primo";
const int kModeSecondOptimiser = 1;
const int kModeBoundedSolver = 2;

UserHookSet hooks = {};
bool hooksInstalled = false;
int quietFlag = 0;
int digitsSetting = 16;
int seedSetting = 54321;
// Set through setUserTargetError and looked at each time the solver returns; primo clears it so
// that an earlier run's failure does not stop the next.
int targetError = 0;

const char *const kHelp[] = {
    "Optional flags:",
    " -iseed  seed   [54321] Random Number Seed.",
    " -iter   maxIt  [500]   Maximum Iterations.",
    " -maxf   maxEv  [500]   Maximum Function Evaluations.",
    " -dig    nDig   [5]     Number of Digits in Target.",
    " -tol    relTol [1e-6]  Relative Function Tolerance.",
    " -cf     confid [0.90]  Confidence Interval for Error.",
    " -verb                  Verbose Mode ON (Default).",
    " -noverb                Verbose Mode Off.",
    " -silent                Suppress Warning/Error Messages.",
    " -signal                Allow interrupt via Control-C.",
};

// The six hooks the driver calls; userMap and userMonte it never calls.
bool hooksComplete() {
    return hooksInstalled && hooks.userFlags && hooks.userSetup && hooks.userGuess && hooks.userTarget &&
           hooks.userUnMap && hooks.userExit;
}

bool hasFlag(int argc, const char *const *argv, const char *flag) { return flagLoc(argc, argv, flag) > 0; }

// The work arrays of one run, released at the end whatever happened.
struct PrimoWork {
    int64_t nParams, nPoints, nTrials;
    float *params = nullptr, *start = nullptr, *upper = nullptr, *lower = nullptr, *errors = nullptr,
          *errorSum = nullptr, *mcErrors = nullptr, *optimal = nullptr, *valueSum = nullptr, *residuals = nullptr,
          *lsres = nullptr, *byTrial = nullptr;

    // The areas themselves, given back when the record goes; the pointers
    // above are views of them.
    TalliedBuffer<float> store[12];

    PrimoWork(int64_t nParams, int64_t nPoints, int64_t nTrials)
        : nParams(nParams), nPoints(nPoints), nTrials(nTrials) {}
    bool take() {
        float **views[12] = {&params,   &start,   &upper,    &lower,     &errors, &errorSum,
                             &mcErrors, &optimal, &valueSum, &residuals, &lsres,  &byTrial};
        for (int i = 0; i < 12; ++i) {
            // The views must keep this order: nine arrays by parameter, then one by point, one by
            // trial and the parameter-by-trial table. With 3 parameters, 50 points and 10 trials
            // that is 27 + 50 + 10 + 30 floats.
            const int64_t count = i < 9 ? nParams : i == 9 ? nPoints : i == 10 ? nTrials : nParams * nTrials;
            if (!store[i].allocate(kTag, count)) return false;
            *views[i] = store[i].get();
        }
        return true;
    }
};

void printHeader(float confidence, int nPoints, int nParams) {
    std::printf("REMARK Optimization Results, ");
    std::printf("Confidence Interval: %.2f%%.\n", confidence * 100.0);
    std::printf("REMARK %d points, %d variable(s).\n", nPoints, nParams);
    std::printf("VARS   TRIAL");
    for (int i = 1; i <= nParams; ++i) std::printf(" C%d", i);
    for (int i = 1; i <= nParams; ++i) std::printf(" E%d", i);
    std::printf(" LSRES PCHI2\n\n");
}

void printValues(const char *label, const float *values, int n) {
    std::printf("%s", label);
    for (int i = 0; i < n; ++i) std::printf(" % 7.4e", values[i]);
    std::printf("\n");
}

}  // namespace

// Copies the set, so the caller's record need not outlive the call; null removes the hooks and
// makes the next run fail in getPrimoParams.
void setUserHooks(const UserHookSet *set) {
    hooksInstalled = set != nullptr;
    hooks = set ? *set : UserHookSet{};
}

void setUserTargetError(int status) { targetError = status; }

void getIntrSignal(int) {
    static const char text[] = "## Termination signal.\n";
    // Stdio is not async-signal-safe, so the text goes out through write, without its terminating
    // zero.
    ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
    (void)written;
    setUserStopFlag(1);
}

int getPrimoParams(int argc, const char *const *argv, void *ctx, float *tolerance, int *digits, int *iterations,
                   int *evaluations, float *confidence, int *mode, int *messages) {
    *tolerance = 1e-6f;
    *iterations = 500;
    *evaluations = 500;
    *confidence = 0.9f;
    *mode = kModeBoundedSolver;
    *messages = 1;
    seedSetting = 54321;

    if (argc == 1 || hasFlag(argc, argv, "-help")) {
        std::fprintf(stderr, "\nNon-Linear Least-Squares Optimization:\n");
        std::fprintf(stderr, " %s\n", argc > 0 ? argv[0] : "");
        for (const char *line : kHelp) std::fprintf(stderr, "%s\n", line);
    }

    if (hasFlag(argc, argv, "-verb")) quietFlag = 0;
    // Tested after -verb, so -noverb wins when both are given; -cc likewise wins over -f77 below.
    if (hasFlag(argc, argv, "-noverb")) quietFlag = 1;
    bool wantSignal = hasFlag(argc, argv, "-signal");
    if (hasFlag(argc, argv, "-silent")) *messages = 0;
    fltArgD(argc, argv, "-tol", tolerance);
    if (hasFlag(argc, argv, "-f77")) *mode = kModeBoundedSolver;
    if (hasFlag(argc, argv, "-cc")) *mode = kModeSecondOptimiser;
    fltArgD(argc, argv, "-cf", confidence);
    // The default depends on the mode, so it is set after the mode flags and before -dig can
    // override it.
    digitsSetting = *mode == kModeBoundedSolver ? 16 : 5;
    intArgD(argc, argv, "-dig", &digitsSetting);
    *digits = digitsSetting;
    intArgD(argc, argv, "-maxf", evaluations);
    intArgD(argc, argv, "-iter", iterations);
    int debug = 0;
    intArgD(argc, argv, "-dbg", &debug);
    intArgD(argc, argv, "-iseed", &seedSetting);
    srandom(static_cast<unsigned>(seedSetting));

    if (!hooksComplete()) {
        std::fprintf(stderr, "PRIMO Error: model hooks missing or incomplete.\n");
        return 1;
    }
    // The hook sees the same argument list as the driver; the interrupt handler is installed only
    // if the hook returns 0.
    int status = hooks.userFlags(argc, argv, ctx);
    if (status == 0 && wantSignal) std::signal(SIGINT, getIntrSignal);
    return status;
}

// Returns 0, the nonzero status of a failing hook or target, or 1 for incomplete hooks or missing
// storage. userExit is called only when all trials succeed.
int primo(int argc, const char *const *argv, void *ctx) {
    quietFlag = 0;
    targetError = 0;
    initArgs(argc, argv, ARGCHECK_ENV);

    float tolerance, confidence;
    int digits, maxIter, maxEval, mode, messages;
    int status =
        getPrimoParams(argc, argv, ctx, &tolerance, &digits, &maxIter, &maxEval, &confidence, &mode, &messages);
    if (status != 0) {
        std::fprintf(stderr, "Error extracting command arguments.\n");
        return status;
    }
    checkArgs(argc, argv);

    int nPoints = 0, nParams = 0, nTrials = 0;
    status = hooks.userSetup(&nPoints, &nParams, &nTrials);
    if (status != 0) {
        std::fprintf(stderr, "User Setup Error %d\n", status);
        return status;
    }
    // Every run fits trial 0 on the measured data, whatever the hooks said.
    nTrials = std::max(nTrials, 1);

    PrimoWork w(nParams, nPoints, nTrials);
    if (!w.take()) {
        std::fprintf(stderr, "Error allocating optimization workspace.\n");
        return 1;
    }
    // The bounds start so wide that they hardly constrain the fit, and userGuess may narrow them.
    // They are set once, not per trial, so a bound changed in one trial is not reset for the next.
    for (int i = 0; i < nParams; ++i) {
        w.upper[i] = 1e17f;
        w.lower[i] = -1e17f;
        w.valueSum[i] = w.errorSum[i] = w.mcErrors[i] = w.optimal[i] = 0.0f;
    }

    for (int k = 0; k < nTrials; ++k) {
        status = hooks.userGuess(w.params, w.start, w.lower, w.upper, k);
        if (status != 0) {
            std::fprintf(stderr, "User Guess Error %d\n", status);
            return status;
        }
        float *answer = nullptr, *res = nullptr, *cov = nullptr;
        int solverParams = nParams, fitStatus = 0;
        if (mode == kModeBoundedSolver)
            answer = nlsOpt(hooks.userTarget, nPoints, nParams, w.start, w.lower, w.upper, tolerance, digits, maxIter,
                            maxEval, 1, &res, &cov, &solverParams, &fitStatus, messages);
        // The solver hands over separate arrays for each trial, so they are given back before the
        // next one; the sizes are in bytes, 4 per float.
        auto release = [&]() {
            unAlloc64("nls", res, static_cast<int64_t>(nPoints) * 4);
            unAlloc64("nls", answer, static_cast<int64_t>(nParams) * 4);
            unAlloc64("nls", cov, static_cast<int64_t>(nParams) * nParams * 4);
        };
        // Checked before the null test so that a target failure is reported as such rather than as
        // a lack of memory.
        if (targetError != 0) {
            std::fprintf(stderr, "User Target Error %d\n", targetError);
            release();
            return targetError;
        }
        if (!answer || !res || !cov) {
            std::fprintf(stderr, "Error allocating Optimization Answer.\n");
            if (mode == kModeBoundedSolver) release();
            return 1;
        }

        std::copy(res, res + nPoints, w.residuals);
        // byTrial keeps one row per parameter, so that the trials of a parameter lie side by side
        // for sorting: counting from 0, parameter 2 of trial 3 among 10 trials is element 23.
        for (int i = 0; i < nParams; ++i) {
            w.params[i] = hooks.userUnMap(i, answer[i]);
            w.valueSum[i] += w.params[i];
            w.byTrial[static_cast<int64_t>(i) * nTrials + k] = w.params[i];
        }
        float lsres = 0.0f;
        getNorm64(w.residuals, nPoints, &lsres);
        w.lsres[k] = lsres;
        float probability = 0.0f;
        fitTest(nPoints, nParams, &probability, lsres, 1.0f);

        // At least 1, so that a fit with as many parameters as points does not divide by zero; 50
        // points and 3 parameters give 47. solverParams is used because the solver receives its
        // address and may change the count.
        int dof = std::max(nPoints - solverParams, 1);
        for (int64_t e = 0; e < static_cast<int64_t>(nParams) * nParams; ++e) cov[e] *= lsres / dof;
        double t = itdist(confidence, dof);
        for (int i = 0; i < nParams; ++i) {
            // The diagonal element is the parameter's scaled variance; fabs keeps a slightly
            // negative one from giving NaN.
            float err = static_cast<float>(t * std::sqrt(std::fabs(static_cast<double>(cov[i * nParams + i]))));
            w.errors[i] = hooks.userUnMap(i, err);
            w.errorSum[i] += w.errors[i];
        }

        if (!quietFlag) {
            if (k == 0) printHeader(confidence, nPoints, nParams);
            std::printf("%3d", k + 1);
            for (int i = 0; i < nParams; ++i) std::printf(" % 7.4e", w.params[i]);
            for (int i = 0; i < nParams; ++i) std::printf(" % 7.4e", w.errors[i]);
            std::printf(" %7.4e %.3f\n", lsres, probability);
            std::fflush(stdout);
        }
        if (k == 0) std::copy(w.params, w.params + nParams, w.optimal);
        if (mode == kModeBoundedSolver) release();
    }

    // A single trial leaves mcErrors at 0, and its sums already equal their means.
    if (nTrials >= 2) {
        // Monte Carlo error: the deviation from trial 0 that the confidence
        // level picks among the sorted deviations of the other trials.
        int index = static_cast<int>(confidence * static_cast<float>(nTrials - 2)) + 1;
        // For 101 trials at 0.90, 0.9 * 99 = 89.1 gives index 90 among 100 deviations; clamping
        // keeps the index inside the row when the confidence lies outside 0 to 1.
        index = std::clamp(index, 1, nTrials - 1);
        for (int i = 0; i < nParams; ++i) {
            w.valueSum[i] /= nTrials;
            w.errorSum[i] /= nTrials;
            float *row = w.byTrial + static_cast<int64_t>(i) * nTrials;
            // row[0] is the reference and stays out of the sort, so index counts from the first
            // deviation at row[1].
            for (int k = 1; k < nTrials; ++k) row[k] = std::fabs(row[k] - row[0]);
            rSort(row + 1, nTrials - 1);
            w.mcErrors[i] = row[index];
        }
    }

    if (!quietFlag) {
        if (nTrials >= 2) {
            std::printf("\n");
            printValues("DATA OPTIMAL_VALUE     ", w.optimal, nParams);
            printValues("DATA MONTE_CARLO_AVG   ", w.valueSum, nParams);
            printValues("DATA STANDARD_ERROR    ", w.errorSum, nParams);
            printValues("DATA MONTE_CARLO_ERROR ", w.mcErrors, nParams);
        }
        std::printf("END\n");
        std::fflush(stdout);
    }

    // The arrays belong to w and go when primo returns, so the hook must copy what it wants to
    // keep.
    hooks.userExit(w.optimal, w.errorSum, w.mcErrors, w.lsres[0], confidence);
    return 0;
}

// Copies the values into a vector and gives the array from rListArg back, so the caller has
// nothing to release; a negative count gives an empty list.
std::vector<float> hookListArg(int argc, const char *const *argv, const char *flag) {
    int count = 0;
    float *values = rListArg(argc, argv, flag, &count);
    std::vector<float> list(values, values + std::max(count, 0));
    if (values) unAlloc64("listArg", values, int64_t{count} * static_cast<int64_t>(sizeof(float)));
    return list;
}

// An empty list fills out with empty, a single value is repeated and n values go one to one; other
// lengths return false and leave out untouched. For n = 3, a list of 2 gives 2, 2, 2, while a list
// of 1, 2 is refused.
bool spreadList(float *out, int n, const std::vector<float> &list, float empty) {
    if (list.size() > 1 && list.size() != static_cast<size_t>(n)) return false;
    for (int i = 0; i < n; i++) out[i] = list.empty() ? empty : list.size() == 1 ? list[0] : list[i];
    return true;
}

}  // namespace vl
