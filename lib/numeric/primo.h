// Monte Carlo fitting driver: parses the optimiser's flags, lets the
// program's model hooks parse theirs, fits the model with nlsOpt once per
// trial (trial 0 on the measured data, later trials on synthetic data the
// hooks make), prints the result table on standard output and hands the
// optimal values and their errors back to the hooks.
#pragma once

#include <vector>

#include "numeric/nlsopt.h"

namespace vl {

// The model code of a program, installed once at start-up with setUserHooks.
// Parameters live in user space (the model's units) and in the scaled space
// the solver sees; userUnMap and userMap convert between them.
struct UserHookSet {
    // Parses the model's flags; 0 when the model is complete.
    int (*userFlags)(int argc, const char *const *argv, void *ctx);
    // Number of data points, parameters and trials; 0 on success.
    int (*userSetup)(int *nPoints, int *nParams, int *nTrials);
    // Start values and limits (scaled) for a trial, whose data it makes current.
    int (*userGuess)(const float *previous, float *start, float *lower, float *upper, int trial);
    // Residuals of the current trial's data at scaled parameters.
    ResidualFn userTarget;
    // Scaled value of parameter index -> user value.
    float (*userUnMap)(int index, float value);
    // The inverse of userUnMap; the driver does not call it.
    float (*userMap)(int index, float value);
    // Remakes the current trial's synthetic data; the driver does not call it.
    int (*userMonte)();
    // Final result: optimal values, standard errors, Monte Carlo errors (user
    // space), trial 0's least-squares residual and the confidence level.
    int (*userExit)(const float *optimal, const float *stdErrors, const float *mcErrors, float lsResidual,
                    float confidence);
};

// Installs the program's hooks (copied); a null set uninstalls them.
void setUserHooks(const UserHookSet *hooks);

// Called by userTarget when it cannot evaluate the model (the residual hook
// has no status of its own): the driver then stops after the solver's
// current step with this status, reporting no result and calling no
// userExit. Each run of primo starts with no error.
void setUserTargetError(int status);

// One whole fitting run; 0 after all trials ran, else the failing step's status.
int primo(int argc, const char *const *argv, void *ctx);

int getPrimoParams(int argc, const char *const *argv, void *ctx, float *tolerance, int *digits, int *iterations,
                   int *evaluations, float *confidence, int *mode, int *messages);

// Helpers of the model hooks' flags: the numbers after a flag (none when it
// is absent or has none), and a list of none (the default everywhere), one
// (for all) or n values spread over n slots; false for another length.
std::vector<float> hookListArg(int argc, const char *const *argv, const char *flag);
bool spreadList(float *out, int n, const std::vector<float> &list, float empty);

// SIGINT handler of "-signal": asks the running fit to stop.
void getIntrSignal(int signal);

}  // namespace vl
