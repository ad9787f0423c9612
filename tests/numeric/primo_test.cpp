// The Monte Carlo fitting driver with a small straight-line model hook set,
// shaped like the shell's X/Y model hooks: scaled parameters (value / s with
// s = 10 |initial value|), residuals divided by per-point noise estimates,
// and synthetic data for trials after the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/primo.h"

namespace {

// Model y = c1 + c2 x on four points.
const float kX[4] = {0, 1, 2, 3};
const float kY[4] = {1.1f, 2.9f, 5.2f, 6.8f};
// Every point has this noise, so all weights are 1 / 0.25 = 4 and the fit equals an unweighted
// one.
const float kNoise = 0.5f;
// Neither value may be 0, because the scale derived from it is used as a divisor.
const float kInitial[2] = {0.5f, 1.0f};

// Carries settings from a test to the hooks and results back, since the hooks are plain functions
// with no object of their own. The fields down to data steer a run, and lineExit fills the others.
// The negative defaults of lsres and confidence show that nothing has been reported yet.
struct HookState {
    int trials = 1;
    int points = 4;
    int setupStatus = 0;
    // Trials count from 0, so -1 lets every guess succeed.
    int guessFailAt = -1;
    std::vector<float> data = std::vector<float>(kY, kY + 4);
    int exitCalls = 0;
    std::vector<float> optimal, stdErrors, mcErrors;
    float lsres = -1.0f, confidence = -1.0f;
} state;

// Gives 5 for the intercept and 10 for the slope, so both scaled parameters start at 0.1 in
// magnitude.
float scaleOf(int i) { return 10.0f * std::fabs(kInitial[i]); }

// A normal deviate from the system generator (polar method).
float normalDeviate() {
    double u, v, r;
    do {
        // random() runs from 0 to 2^31 - 1, which this maps to -1 up to just below 1.
        u = 2.0 * random() / 2147483648.0 - 1.0;
        v = 2.0 * random() / 2147483648.0 - 1.0;
        r = u * u + v * v;
    } while (r >= 1.0 || r == 0.0);
    // The loop has ruled out r = 0, where the logarithm has no finite value, and r >= 1, where the
    // root would be of a negative number or the point outside the circle. The second deviate that
    // v could give is dropped.
    return static_cast<float>(u * std::sqrt(-2.0 * std::log(r) / r));
}

int lineFlags(int argc, const char *const *argv, void *) {
    // Stops one short of the end because -gc needs a value after it. Other flags are passed over
    // without an error, as they belong to the driver.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "-gc") state.trials = std::atoi(argv[i + 1]);
    return 0;
}

int lineSetup(int *nPoints, int *nParams, int *nTrials) {
    *nPoints = state.points;
    *nParams = 2;
    *nTrials = state.trials;
    // The sizes are filled in even when the status is a failure; a nonzero status makes the driver
    // stop.
    return state.setupStatus;
}

int lineGuess(const float *, float *start, float *lower, float *upper, int trial) {
    // Fails before anything is written, so start and the bounds hold no usable values after a
    // nonzero return.
    if (trial == state.guessFailAt) return 7;
    for (int i = 0; i < 2; ++i) {
        // The optimiser sees scaled values, so the start is divided here and lineTarget multiplies
        // it back.
        start[i] = kInitial[i] / scaleOf(i);
        // Bounds this wide leave the parameters free in practice.
        lower[i] = -1e17f;
        upper[i] = 1e17f;
    }
    // Trial 0 always fits the measured values. Later trials add fresh noise to kY rather than to
    // the last data, so the noise does not build up from trial to trial.
    for (int j = 0; j < 4; ++j)
        state.data[j] = kY[j] + (state.trials >= 2 && trial != 0 ? kNoise * normalDeviate() : 0.0f);
    return 0;
}

// Returns residuals in units of the noise. At the start the scaled pair (0.1, 0.1) becomes (0.5,
// 1), and the first point gives (1.1 - 0.5) / 0.5 = 1.2. Only nPoints entries are written.
void lineTarget(int nPoints, int, const float *p, float *r) {
    float c1 = p[0] * scaleOf(0), c2 = p[1] * scaleOf(1);
    for (int j = 0; j < nPoints; ++j) r[j] = (state.data[j] - (c1 + c2 * kX[j])) / kNoise;
}

float lineUnMap(int i, float v) { return v * scaleOf(i); }
float lineMap(int i, float v) { return v / scaleOf(i); }
int lineMonte() { return 0; }

// Copies the arrays into the record, so the test can read them after the driver has returned. The
// call count lets tests tell a completed run from one that stopped early.
int lineExit(const float *optimal, const float *stdErrors, const float *mcErrors, float lsres, float confidence) {
    ++state.exitCalls;
    state.optimal.assign(optimal, optimal + 2);
    state.stdErrors.assign(stdErrors, stdErrors + 2);
    state.mcErrors.assign(mcErrors, mcErrors + 2);
    state.lsres = lsres;
    state.confidence = confidence;
    return 0;
}

// The entries are matched by position, so their order has to follow the members of UserHookSet.
const vl::UserHookSet kLineHooks = {lineFlags, lineSetup, lineGuess, lineTarget,
                                    lineUnMap, lineMap,   lineMonte, lineExit};

struct PrimoRun {
    int status;
    std::string out, err;
};

// Runs the driver once with the line model and returns its status and printed text. Results that
// pass through lineExit stay in state until the next call.
PrimoRun runPrimo(std::vector<const char *> args, int setupStatus = 0, int guessFailAt = -1, int points = 4) {
    // The record is global, so it is reset first; otherwise an earlier test's exit count or trial
    // count would carry over.
    state = HookState{};
    state.points = points;
    state.setupStatus = setupStatus;
    state.guessFailAt = guessFailAt;
    vl::setUserHooks(&kLineHooks);
    // The program name takes index 0, since flags are read from index 1 on.
    args.insert(args.begin(), "zenquil");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = vl::primo(static_cast<int>(args.size()), args.data(), nullptr);
    // Reading the captured text also ends the capture, so both streams are collected even if the
    // run failed.
    PrimoRun run{status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return run;
}

// Blank lines are kept as empty strings, but the newline that ends the text adds no extra entry,
// so the line counts in the tests are exact.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Skips the leading labels, then reads until the first word that is not a number. A trial row has
// one label to skip, its trial number; a summary row has two.
std::vector<double> numbers(const std::string &line, size_t skipWords) {
    std::istringstream in(line);
    std::string word;
    for (size_t i = 0; i < skipWords; ++i) in >> word;
    std::vector<double> out;
    for (double v; in >> v;) out.push_back(v);
    return out;
}

TEST(Primo, SingleTrialTableMatchesWeightedLineFit) {
    PrimoRun run = runPrimo({"-cf", "0.9"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto text = lines(run.out);
    // Three heading lines, a blank line, one trial row and END.
    ASSERT_EQ(text.size(), 6u) << run.out;
    EXPECT_EQ(text[0], "REMARK Optimization Results, Confidence Interval: 90.00%.");
    EXPECT_EQ(text[1], "REMARK 4 points, 2 variable(s).");
    EXPECT_EQ(text[2], "VARS   TRIAL C1 C2 E1 E2 LSRES PCHI2");
    EXPECT_EQ(text[3], "");
    EXPECT_EQ(text[4].substr(0, 3), "  1");
    EXPECT_EQ(text[5], "END");

    // Ordinary least squares (equal weights): x mean 1.5, Sxx 5.
    double meanY = 0.0, sxy = 0.0;
    for (int j = 0; j < 4; ++j) meanY += kY[j] / 4.0;
    for (int j = 0; j < 4; ++j) sxy += (kX[j] - 1.5) * (kY[j] - meanY);
    // The mean is 4 and sxy is 9.7, so the slope is 1.94 and the intercept 4 - 2.91 = 1.09.
    const double slope = sxy / 5.0, intercept = meanY - slope * 1.5;
    double rss = 0.0;
    for (int j = 0; j < 4; ++j) {
        // The raw residuals 0.01, -0.13, 0.23 and -0.11 have a squared sum of 0.082, which the
        // division by 0.25 turns into 0.328.
        double r = (kY[j] - intercept - slope * kX[j]) / kNoise;
        rss += r * r;
    }
    // (X'WX)^-1 with W = 1/0.25: [[7, -3], [-3, 2]] / 10 * 0.25; dof 2; t(0.90, 2) = 2.91999.
    const double t = 2.919986, scale = rss / 2.0;
    // The covariance is scaled by the residual sum per degree of freedom, 0.164, before the
    // confidence factor is applied. This gives about 0.495 for the intercept and 0.264 for the
    // slope.
    const double e1 = t * std::sqrt(0.7 * 0.25 * scale), e2 = t * std::sqrt(0.2 * 0.25 * scale);
    auto row = numbers(text[4], 1);
    ASSERT_EQ(row.size(), 6u);
    EXPECT_NEAR(row[0], intercept, 1e-4);
    EXPECT_NEAR(row[1], slope, 1e-4);
    EXPECT_NEAR(row[2], e1, 1e-3 * e1);
    EXPECT_NEAR(row[3], e2, 1e-3 * e2);
    EXPECT_NEAR(row[4], rss, 1e-3 * rss);
    EXPECT_NEAR(row[5], std::exp(-0.5 * rss), 1e-3);  // chi-square tail of 2 degrees of freedom

    EXPECT_EQ(state.exitCalls, 1);
    EXPECT_NEAR(state.optimal[1], slope, 1e-4);
    EXPECT_NEAR(state.stdErrors[0], e1, 1e-3 * e1);
    // A single trial has no spread between trials, so the Monte Carlo errors are 0.
    EXPECT_EQ(state.mcErrors[0], 0.0f);
    EXPECT_EQ(state.mcErrors[1], 0.0f);
    EXPECT_NEAR(state.lsres, rss, 1e-3 * rss);
}

TEST(Primo, MonteCarloSummaryFollowsTheTrialRows) {
    PrimoRun run = runPrimo({"-gc", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    auto text = lines(run.out);
    // Four lines of heading, five trial rows, a blank line, four summary rows and END.
    ASSERT_EQ(text.size(), 4u + 5 + 1 + 4 + 1) << run.out;
    std::vector<std::vector<double>> rows;
    for (int k = 0; k < 5; ++k) rows.push_back(numbers(text[4 + k], 1));
    EXPECT_EQ(text[9], "");
    ASSERT_EQ(text[10].rfind("DATA OPTIMAL_VALUE     ", 0), 0u);
    ASSERT_EQ(text[11].rfind("DATA MONTE_CARLO_AVG   ", 0), 0u);
    ASSERT_EQ(text[12].rfind("DATA STANDARD_ERROR    ", 0), 0u);
    ASSERT_EQ(text[13].rfind("DATA MONTE_CARLO_ERROR ", 0), 0u);
    EXPECT_EQ(text[14], "END");
    auto optimal = numbers(text[10], 2), avg = numbers(text[11], 2), se = numbers(text[12], 2),
         mc = numbers(text[13], 2);

    for (int i = 0; i < 2; ++i) {
        // The optimal value is the fit to the measured data, which is the first trial row, not the
        // mean over the trials.
        EXPECT_NEAR(optimal[i], rows[0][i], 1e-4 * std::fabs(rows[0][i]));
        double mean = 0.0, meanErr = 0.0;
        std::vector<double> dev;
        for (int k = 0; k < 5; ++k) {
            // The two averages include trial 0, while the deviations leave it out because they are
            // measured from it. That gives five terms for the means and four deviations.
            mean += rows[k][i] / 5;
            meanErr += rows[k][2 + i] / 5;
            if (k > 0) dev.push_back(std::fabs(rows[k][i] - rows[0][i]));
        }
        std::sort(dev.begin(), dev.end());
        EXPECT_NEAR(avg[i], mean, 1e-3 * std::fabs(mean));
        EXPECT_NEAR(se[i], meanErr, 1e-3 * meanErr);
        // 0.9 * (5 - 2) = 2.7 -> index 3 counting trial 0: the third smallest deviation
        EXPECT_NEAR(mc[i], dev[2], 2e-3 * dev[2] + 1e-6);
        EXPECT_NEAR(state.mcErrors[i], dev[2], 2e-3 * dev[2] + 1e-6);
        EXPECT_GT(dev[3], dev[0]);  // the synthetic data did differ
    }
}

TEST(Primo, MoreParametersThanPointsFitsWithOneDegreeOfFreedom) {
    // One point (0, 1.1) for the two line parameters: the fit passes through it.
    PrimoRun run = runPrimo({}, 0, -1, 1);
    ASSERT_EQ(run.status, 0) << run.err;
    auto text = lines(run.out);
    ASSERT_EQ(text.size(), 6u) << run.out;
    EXPECT_EQ(text[1], "REMARK 1 points, 2 variable(s).");
    auto row = numbers(text[4], 1);
    ASSERT_EQ(row.size(), 6u);
    // With x = 0 the slope has no effect on the residual, so only the intercept is settled by the
    // data. The test therefore checks the fitted value and not the two parameters.
    EXPECT_NEAR(row[0] + row[1] * kX[0], kY[0], 1e-4);
    EXPECT_NEAR(row[4], 0.0, 1e-6);
    EXPECT_EQ(text[4].substr(text[4].size() - 6), " 0.000");
    EXPECT_EQ(state.exitCalls, 1);
}

TEST(Primo, QuietRunStillReportsToTheHooks) {
    // In the second set the later flag wins, so -noverb silences a run that -verb had asked to
    // print.
    for (auto args : {std::vector<const char *>{"-noverb"}, {"-verb", "-noverb"}}) {
        PrimoRun run = runPrimo(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(state.exitCalls, 1);
    }
}

TEST(Primo, FailuresStopTheRunWithTheirStatus) {
    struct Case {
        const char *name;
        std::vector<const char *> args;
        int setupStatus, guessFailAt;
        int status;
        const char *message;
    };
    // The hook's own status becomes the status of the run, as with 3 and 7. The guess fails at
    // index 1, which is the second trial because trials count from 0.
    const Case cases[] = {
        {"setup", {}, 3, -1, 3, "User Setup Error 3\n"},
        {"guess in trial 2", {"-gc", "3"}, 0, 1, 7, "User Guess Error 7\n"},
        {"no second optimiser", {"-cc"}, 0, -1, 1, "Error allocating Optimization Answer.\n"},
    };
    for (const Case &c : cases) {
        PrimoRun run = runPrimo(c.args, c.setupStatus, c.guessFailAt);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        // A failed run never reaches the exit hook, not even when its first trial had succeeded.
        EXPECT_EQ(state.exitCalls, 0) << c.name;
    }
}

TEST(Primo, HelpTextListsTheFlags) {
    PrimoRun run = runPrimo({"-help"});
    // Searching backwards from position 0 can match only at the start, so this tests that the help
    // begins with the given text.
    EXPECT_EQ(run.err.rfind("\nNon-Linear Least-Squares Optimization:\n zenquil\nOptional flags:\n"
                            " -iseed  seed   [54321] Random Number Seed.\n",
                            0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find(" -signal                Allow interrupt via Control-C.\n"), std::string::npos);
}

}  // namespace

namespace {

TEST(Primo, DriverFlagsAndTheirDefaults) {
    struct Case {
        std::vector<const char *> args;
        int digits, mode, messages, iterations, evaluations;
        float tolerance, confidence;
    };
    // The default number of digits depends on the optimiser: 16 in mode 2, and 5 when -cc selects
    // mode 1. An explicit -dig overrides either one, as the 7 in the last two cases shows, and
    // -silent sets messages to 0.
    const Case cases[] = {
        {{}, 16, 2, 1, 500, 500, 1e-6f, 0.9f},
        {{"-cc"}, 5, 1, 1, 500, 500, 1e-6f, 0.9f},
        {{"-cc", "-dig", "7"}, 7, 1, 1, 500, 500, 1e-6f, 0.9f},
        {{"-dig", "7", "-silent", "-iter", "20", "-maxf", "30", "-tol", "1e-3", "-cf", "0.5"},
         7,
         2,
         0,
         20,
         30,
         1e-3f,
         0.5f},
    };
    vl::setUserHooks(&kLineHooks);
    testing::internal::CaptureStderr();  // the bare command line prints the help text
    for (const Case &c : cases) {
        std::vector<const char *> args = c.args;
        args.insert(args.begin(), "zenquil");
        float tol, conf;
        int digits, iter, evals, mode, messages;
        int status = vl::getPrimoParams(static_cast<int>(args.size()), args.data(), nullptr, &tol, &digits, &iter,
                                        &evals, &conf, &mode, &messages);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(digits, c.digits);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(iter, c.iterations);
        EXPECT_EQ(evals, c.evaluations);
        EXPECT_FLOAT_EQ(tol, c.tolerance);
        EXPECT_FLOAT_EQ(conf, c.confidence);
    }
    // The capture must be ended even though its text is not used, or a later capture of the same
    // stream could not start.
    testing::internal::GetCapturedStderr();
    // The seed is applied on every run: the same flags give the same draws.
    const char *seeded[] = {"zenquil", "-iseed", "99"};
    float tol, conf;
    int digits, iter, evals, mode, messages;
    vl::getPrimoParams(3, seeded, nullptr, &tol, &digits, &iter, &evals, &conf, &mode, &messages);
    // random() draws from one generator shared by the process, so this draw moves it on. The
    // second parse has to seed it again for the next draw to match.
    long first = random();
    vl::getPrimoParams(3, seeded, nullptr, &tol, &digits, &iter, &evals, &conf, &mode, &messages);
    EXPECT_EQ(random(), first);
}

TEST(Primo, InterruptAsksTheRunningFitToStop) {
    // The stop flag is shared by the whole process. It is cleared here for a known start and again
    // at the end, so that later fits are not told to stop.
    vl::setUserStopFlag(0);
    testing::internal::CaptureStderr();
    // The handler is called directly with 2, the number of the Control-C signal, so no real signal
    // is raised.
    vl::getIntrSignal(2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "## Termination signal.\n");
    EXPECT_EQ(vl::userStopFn(), 1);
    vl::setUserStopFlag(0);
}

TEST(Primo, RunWithoutACompleteHookSetFails) {
    vl::UserHookSet noGuess = kLineHooks;
    noGuess.userGuess = nullptr;
    vl::UserHookSet noExit = kLineHooks;
    noExit.userExit = nullptr;
    // Covers no set at all and sets that lack one hook each, taken from the working set so that
    // nothing else differs.
    const vl::UserHookSet *const sets[] = {nullptr, &noGuess, &noExit};
    for (const vl::UserHookSet *set : sets) {
        vl::setUserHooks(set);
        const char *args[] = {"zenquil", "-gc", "2"};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(vl::primo(3, args, nullptr), 1);
        std::string err = testing::internal::GetCapturedStderr();
        // The run is refused before the table heading is printed, so standard output stays empty.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_NE(err.find("Error extracting command arguments."), std::string::npos) << err;
    }
}

}  // namespace
