/*
 * Fills and checks the option arrays of the least-squares solver and supplies the machine
 * constants they rest on. u4lsf_ writes the starting values into ip and rp; u5lsf_ then corrects
 * unusable entries in place, reporting them through u13sf_ and the message stack. Message
 * parameters go onto that stack before u13sf_ is called. amach_, imach_ and umach_ answer by
 * 1-based index, and an index out of range ends the process.
 */
#include "numeric/lsfopt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "numeric/lsfmsg.h"

namespace vl {

namespace {

// The spacing of float values at 1. The tolerances derive from it: its two-thirds power is about
// 2.4e-5 and its square root about 3.5e-4.
const float kEps = 1.1920929e-7f;

float epsTwoThirds() { return static_cast<float>(std::pow(static_cast<double>(kEps), 2.0 / 3.0)); }
float defaultGradtl() { return std::sqrt(kEps); }
float defaultRftol() { return std::max(1e-10f, epsTwoThirds()); }
float defaultAftol() { return std::max(1e-20f, kEps * kEps); }
float defaultFalstl() { return 100.0f * kEps; }

// Shared by the whole process; umach_ reads and replaces them.
int64_t inputUnit = 5;
int64_t outputUnit = 6;

// Machine-constant misuse has no caller that could act on it.
[[noreturn]] void machineError(const char *routine, const char *line1, const char *line2, const char *line3,
                               int value) {
    std::fprintf(stderr, "\n *** TERMINAL ERROR 5 from %s.  %s\n ***          %s\n", routine, line1, line2);
    std::fprintf(stderr, " ***          %s%6d.\n\n", line3, value);
    std::exit(1);
}

// Indexed by message code. The two empty entries keep index and code equal, since codes start at
// 2. A text added at the end also needs the upper bound in u13sf_ raised.
const char *const kOptionTexts[] = {
    "",
    "",
    "The values for the scaling matrix, XSCALE, must be positive while at least one entry is "
    "less than or equal to zero. The algorithm will use the identity scaling matrix for XSCALE.",
    "The values for the diagonal matrix, FSCALE, must be positive while at least one entry is "
    "less than or equal to zero. The algorithm will use the identity scaling matrix for FSCALE.",
    "The estimate of the number of good digits in the functions must be positive while FDIGIT = "
    "%(I1) is given.  The algorithm will assume that the function is accurate to the precision "
    "of the arithmetic.",
    "The maximum number of iterations must be positive while MXITER = %(I1) is given.  The "
    "algorithm will use MXITER = 100.",
    "The maximum number of function evaluations must be positive while MAXFCN = %(I1) is "
    "given.  The algorithm will use MAXFCN = 400.",
    "The maximum number of Jacobian evaluations must be positive while MAXJAC = %(I1) is "
    "given.  The algorithm will use MAXJAC = 100.",
    "The gradient tolerance must be nonnegative while GRADTL = %(R1) is given.  The algorithm "
    "will use GRADTL = %(R2).",
    "The step tolerance must be nonnegative while STEPTL = %(R1) is given.  The algorithm will "
    "use STEPTL = %(R2).",
    "The relative function tolerance must be nonnegative while RFTOL = %(R1) is given.  The "
    "algorithm will use RFTOL = %(R2).",
    "The absolute function tolerance must be nonnegative while AFTOL = %(R1) is given.  The "
    "algorithm will use AFTOL = %(R2).",
    "The false convergence tolerance must be nonnegative while FALSTL = %(R1) is given.  The "
    "algorithm will use FALSTL = %(R2).",
    "The maximum allowable scaled step length must be positive while STEPMX = %(R1) is given.  "
    "The algorithm will use STEPMX = %(R2).",
    "The initial trust region radius must be positive while DELTA = %(R1) is given.  The "
    "algorithm will use the length of the initial scaled Cauchy step for DELTA.",
};

void correctTolerance(float *value, float replacement, int code) {
    // Zero is an accepted tolerance. NaN fails this comparison and is replaced like a negative
    // value.
    if (*value >= 0.0f) return;
    // Both values are stored before the message is raised, because e1mes_ fills the placeholders
    // at once and then discards the parameters.
    e1str_(1, *value);
    e1str_(2, replacement);
    u13sf_(code);
    *value = replacement;
}

}  // namespace

int u4lsf_(int64_t *ip, float *rp) {
    ip[0] = 1;
    // imach_(7) is 24, the assumed number of good digits in the function values.
    ip[1] = imach_(7);
    ip[2] = 100;
    ip[3] = 400;
    ip[4] = 100;
    ip[5] = 1;
    rp[0] = defaultGradtl();
    rp[1] = epsTwoThirds();
    rp[2] = defaultRftol();
    rp[3] = defaultAftol();
    rp[4] = defaultFalstl();
    // -999 marks the step limit and the trust region radius as not given, which lets u5lsf_
    // replace them without a warning.
    rp[5] = -999.0f;
    rp[6] = -999.0f;
    return 0;
}

int u13sf_(int code) {
    if (code < 2 || code > 14) return 0;
    // This type prints immediately and does not stop the process. No name is pushed here, so the
    // condition belongs to the calling routine's level.
    e1mes_(LsfWarningNow, code, kOptionTexts[code]);
    return 0;
}

// Each correction prints its own warning, but the level keeps only the code of the last one, and
// e1pop_ hands that to the caller's level.
int u5lsf_(const int64_t *m, const int64_t *n, const float *x, float *xscale, float *fscale, int userJacobianFlag,
           int64_t *ip, float *rp) {
    e1psh_("U5LSF ");
    // With ip[5] equal to 1, as u4lsf_ sets it, the contents of xscale are not checked. Otherwise
    // a single nonpositive entry resets the whole array to 1. This must come before the step
    // limit, which is computed from xscale.
    if (ip[5] != 1 && std::any_of(xscale, xscale + *n, [](float v) { return v <= 0.0f; })) {
        u13sf_(2);
        std::fill(xscale, xscale + *n, 1.0f);
    }
    if (std::any_of(fscale, fscale + *m, [](float v) { return v <= 0.0f; })) {
        u13sf_(3);
        std::fill(fscale, fscale + *m, 1.0f);
    }
    if (ip[1] <= 0) {
        e1sti_(1, static_cast<long>(ip[1]));
        u13sf_(4);
        ip[1] = imach_(7);
    }
    if (ip[2] <= 0) {
        e1sti_(1, static_cast<long>(ip[2]));
        u13sf_(5);
        ip[2] = 100;
    }
    if (ip[3] <= 0) {
        e1sti_(1, static_cast<long>(ip[3]));
        u13sf_(6);
        ip[3] = 400;
    }
    // The Jacobian limit matters only when the user supplies the Jacobian, so a bad value is
    // otherwise left alone.
    if (userJacobianFlag && ip[4] <= 0) {
        e1sti_(1, static_cast<long>(ip[4]));
        u13sf_(7);
        ip[4] = 100;
    }
    correctTolerance(&rp[0], epsTwoThirds(), 8);
    correctTolerance(&rp[1], epsTwoThirds(), 9);
    correctTolerance(&rp[2], defaultRftol(), 10);
    correctTolerance(&rp[3], defaultAftol(), 11);
    correctTolerance(&rp[4], defaultFalstl(), 12);
    if (rp[5] <= 0.0f) {
        float given = rp[5];
        double dx = 0.0, d = 0.0;
        for (int64_t j = 0; j < *n; ++j) {
            dx += static_cast<double>(xscale[j] * x[j]) * (xscale[j] * x[j]);
            d += static_cast<double>(xscale[j]) * xscale[j];
        }
        // The limit is 1000 times the larger of the scaled length of x and the length of xscale.
        // With xscale 1, 1 and x 3, 4 that is 1000 * 5 = 5000. The second length keeps the limit
        // above zero when x starts at the origin.
        rp[5] = 1000.0f * static_cast<float>(std::max(std::sqrt(dx), std::sqrt(d)));
        // The warning is skipped when ip[0] is 0 or the value was the not-given mark. The original
        // value was saved in given because rp[5] is already overwritten.
        if (ip[0] != 0 && given != -999.0f) {
            e1str_(1, given);
            e1str_(2, rp[5]);
            u13sf_(13);
        }
    }
    if (rp[6] <= 0.0f) {
        if (ip[0] != 0 && rp[6] != -999.0f) {
            e1str_(1, rp[6]);
            u13sf_(14);
        }
        // Zero and negative radii become the one not-given mark, so later code has a single value
        // to test for.
        rp[6] = -999.0f;
    }
    e1pop_("U5LSF ");
    return 0;
}

// The values are float limits held as doubles.
double amach_(int k) {
    static const double values[] = {1.1754944e-38, 3.4028235e38, 5.9604645e-8, 1.1920929e-7,
                                    0.30103,       1.7011e38,    1.70102e38,   -1.70102e38};
    if (k >= 1 && k <= 8) return values[k - 1];
    e1psh_("AMACH ");
    e1sti_(1, k);
    e1mes_(LsfTerminal, 5, "The argument must be between 1 and 8 inclusive. N = %(I1)");
    // The terminal condition ends the process inside this pop, so the return below serves only the
    // compiler.
    e1pop_("AMACH ");
    return 0.0;
}

int64_t imach_(int k) {
    static const int64_t values[] = {32, 4, 2, 31, 2147483647, 2, 24, -127, 127, 56, -127, 127};
    if (k >= 1 && k <= 12) return values[k - 1];
    // machineError does not return, so no value is needed after it, and the message stack is
    // bypassed.
    machineError("IMACH", "The argument", "must be between 1 and 12 inclusive.", "N = ", k);
}

// A positive k copies the stored unit to *unit, a negative one stores *unit: k = -2 sets
// outputUnit, k = 2 reads it back. Zero is rejected with the other invalid indexes.
int umach_(int k, int64_t *unit) {
    int which = k < 0 ? -k : k;
    if (which != 1 && which != 2)
        machineError("UMACH", "The absolute", "value of the index variable must be", "1 or 2.  IABS(N) = ", which);
    // A reference, so that the assignment in the negative case reaches the shared variable and not
    // a copy.
    int64_t &slot = which == 1 ? inputUnit : outputUnit;
    if (k > 0)
        *unit = slot;
    else
        slot = *unit;
    return 0;
}

}  // namespace vl
