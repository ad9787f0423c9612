// The command options that set an alignment tensor before a fit or a
// simulation.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cmndargs.h"
#include "structure/dipolar.h"

namespace vl {

namespace {

// Upper bound of Dr/Da when the principal axes are ordered by size: the components are 2Da and -Da
// plus or minus 1.5Dr, and keeping the first one largest requires 1.5Dr to be at most Da.
constexpr float kRhLimit = 2.0f / 3.0f;

// A view of the caller's arguments that copies nothing, so argv must outlive it. Every lookup
// scans from index 1, leaving out the program name.
struct Words {
    int argc;
    const char *const *argv;
    // The first match wins, so "-da 0.001 -da 0.002" reads 0.001. The comparison is exact and
    // case-sensitive.
    int loc(const char *flag) const {
        for (int i = 1; i < argc; i++)
            if (!strcmp(argv[i], flag)) return i;
        return -1;
    }
    bool has(const char *flag) const { return loc(flag) >= 0; }
    // Null when the flag is absent or is the last word. The next word is returned without looking
    // at its leading dash, which lets negative numbers such as "-daMin -0.01" through.
    const char *value(const char *flag) const {
        const int i = loc(flag);
        return i >= 0 && i + 1 < argc ? argv[i + 1] : nullptr;
    }
    // Sets v from the flag's number; true when the flag is present with a value.
    bool number(const char *flag, float &v) const {
        // v is left untouched when there is no value, so whatever the tensor already holds
        // survives an option that was not given.
        const char *w = value(flag);
        if (!w) return false;
        v = static_cast<float>(atof(w));
        return true;
    }
    // A start value or "Auto"; true when the flag is present with a value.
    bool start(const char *flag, float &v, int &autoFlag) const {
        const char *w = value(flag);
        if (!w) return false;
        // Auto raises the shared flag and leaves v as it was, yet still returns true, so "-dr
        // Auto" counts as a Dr argument.
        if (!strcasecmp(w, "Auto"))
            autoFlag = 1;
        else
            v = static_cast<float>(atof(w));
        return true;
    }
};

// Collapses a range onto the value as it is at the time of the call. Calls must therefore come
// after the options that set the value; the closing clamp then keeps it there.
void fix(float v, float &lo, float &hi) { lo = hi = v; }

void tensorHelp() {
    fputs(
        "Alignment Tensor Specification Methods:\n"
        " -dc                 Table source.\n"
        " -reset              Reset tensor values to defaults.\n"
        " -svd                SVD calculation of Saupe matrix (default).\n"
        " -saupe sList        List of 5 Saupe values (also -align).\n"
        " -fit                Nonlinear fit of one or more of Da, Dr or Rh, and rotations.\n"
        " -rhMode -norhMode   Nonlinear fit uses Da and Rh; uses Da and Dr (default).\n"
        " -fixed -nofixed     Fixed Da, Dr or Rh and rotations; same as -fit.\n"
        " -updateS            Special output of Saupe values.\n"
        "Predefined Nonlinear Fitting Modes (Use Only One):\n"
        " -dadr               Fixed Da and Dr, fit rotations.\n"
        " -rot                Fixed rotations, fit Da and Dr.\n"
        " -rotdr              Fixed Dr and rotations, fit Da.\n"
        " -rotrh              Fixed Rh and rotations, fit Da.\n"
        "Specific Nonlinear Fitting Modes:\n"
        " -rxFixed -ryFixed -rzFixed -daFixed -drFixed -rhFixed\n"
        "Alignment Tensor Magnitude (Da) Limits:\n"
        " -da    [1.0e-4]     Initial Da (or Auto).\n"
        " -daMin [-1.0e-2]    Minimum Da.\n"
        " -daMax [1.0e-2]     Maximum Da.\n"
        "Alignment Tensor Dr or Rhombicity Limits:\n"
        " -dr    [1.0e-5]     Initial Dr (or Auto).\n"
        " -drMin [-1.0e-2]    Minimum Dr.\n"
        " -drMax [1.0e-2]     Maximum Dr.\n"
        " -rh    [0.1]        Initial rhombicity.\n"
        " -rhMin [0.0]        Minimum rhombicity.\n"
        " -rhMax [0.6666]     Maximum rhombicity.\n"
        "Rotation Starting Parameters (Also -rx -ry etc):\n"
        " -psi   [45.0]  -psiMax   [180.0] -psiMin   [-180.0]  Initial X rotation or Auto, max, min.\n"
        " -theta [45.0]  -thetaMax [180.0] -thetaMin [-180.0]  Initial Y rotation or Auto, max, min.\n"
        " -phi   [45.0]  -phiMax   [180.0] -phiMin   [-180.0]  Initial Z rotation or Auto, max, min.\n"
        " -auto               Use SVD for initial angles.\n"
        "Initial Rotation Offsets (Also -rxOff -ryOff etc):\n"
        " -psiOff [0.0] -thetaOff [0.0] -phiOff [0.0]\n"
        "Final Additional Rotations (Also -rxAdd -ryAdd etc):\n"
        " -psiAdd [0.0] -thetaAdd [0.0] -phiAdd [0.0]\n"
        "Reference Angles for Simultaneous Tensor Fitting:\n"
        " -psiRef [0.0] -thetaRef [0.0] -phiRef [0.0]\n"
        " -norotref           No reference rotations (default).\n"
        " -rotref             Use reference rotations, sets default angles to zero.\n"
        "Reference Da and Dr Values:\n"
        " -daRef [0.0] -drRef [0.0] -rhRef [0.0]\n"
        "Extraction of Da, Dr Etc (for -svd and -saupe):\n"
        " -euler              Solve for Euler angles, Da, Dr (default).\n"
        " -noeuler            Do not solve for Euler angles.\n"
        "Associated Force Constant Scale:\n"
        " -fc [1.0]           Force constant scale.\n"
        "Return Value Modes (for dynSimulate -dc ...):\n"
        " -qr                 Include Q and R statistics.\n"
        " -nsvd               Include number of couplings used for SVD.\n",
        stderr);
}

// Reads exactly five numbers after the flag.
int fiveValues(const Words &w, const char *flag, float *out) {
    // Callers have already checked that the flag is present, so the values start at the word after
    // it.
    const int at = w.loc(flag);
    int n = 0;
    // Stops at the first word that is a flag and not a number, so "-0.3" is still taken as a
    // value. Counting goes on past five while storing stops, so six numbers give n = 6 and are
    // reported as an error without writing beyond out[4].
    for (int i = at + 1; i < w.argc && !(isFlag(w.argv[i]) && !isNumber(w.argv[i])); i++, n++)
        if (n < 5) out[n] = static_cast<float>(atof(w.argv[i]));
    if (n != 5) {
        fprintf(stderr, "VANTIX Error: %s option requires 5 values.\n", flag);
        return 1;
    }
    return 0;
}

}  // namespace

// Options take effect in the order of this code, not in their order on the command line. Modes and
// start values come first, then presets, explicit limits, single fixed flags, derived Dr or Rh,
// and the clamps. Moving a block changes which option wins. Returns 1 when a Saupe list does not
// have five values, by which time the other options have already been stored in the tensor.
int getDTensorParams(int argc, const char *const *argv, DTensor *t) {
    const Words w{argc, argv};
    // The options are listed even without a tensor, for callers' help texts.
    if (w.has("-help")) {
        tensorHelp();
        return 0;
    }
    if (!t) return 0;
    if (w.has("-reset")) {
        t->daRef = t->drRef = t->rhRef = 0.0f;
        t->psiRef = t->thetaRef = t->phiRef = 0.0f;
        t->obsRms = 0.0f;
        t->fc = 1.0f;
        t->forceScale = 1;
        t->rotRef = 0;
    }
    dTensorNull(t, 0);

    // These tests run in sequence and the last match wins: -svd with -fit ends as a fit, and
    // -nofixed gives a fit whatever came before.
    if (w.has("-svd")) t->mode = kTensorSvd;
    if (w.has("-saupe") || w.has("-align")) t->mode = kTensorSaupe;
    if (w.has("-fit")) t->mode = kTensorFit;
    if (w.has("-fixed")) t->mode = kTensorFixed;
    if (w.has("-nofixed")) t->mode = kTensorFit;
    if (w.has("-euler")) t->eulerFlag = 1;
    if (w.has("-noeuler")) t->eulerFlag = 0;
    if (w.has("-rotref")) t->rotRef = 1;
    if (w.has("-norotref")) t->rotRef = 0;

    w.number("-fc", t->fc);
    w.number("-gridStep", t->gridStep);
    w.number("-daRef", t->daRef);
    w.number("-drRef", t->drRef);
    w.number("-rhRef", t->rhRef);
    // One nonzero reference is enough to copy both, so a daRef of 0.001 with a drRef of 0 starts
    // dr at 0. This precedes -da and -dr, which can still replace the copies.
    if (t->daRef != 0.0f || t->drRef != 0.0f) t->da = t->daRef, t->dr = t->drRef;

    // Each angle has two spellings. The second is read later and wins if both are given: "-rxRef
    // 10 -psiRef 20" stores 20.
    const struct {
        const char *rx, *psi;
        float *value;
    } angleFlags[] = {
        {"-rxRef", "-psiRef", &t->psiRef}, {"-ryRef", "-thetaRef", &t->thetaRef}, {"-rzRef", "-phiRef", &t->phiRef},
        {"-rxOff", "-psiOff", &t->psiOff}, {"-ryOff", "-thetaOff", &t->thetaOff}, {"-rzOff", "-phiOff", &t->phiOff},
        {"-rxAdd", "-psiAdd", &t->psiAdd}, {"-ryAdd", "-thetaAdd", &t->thetaAdd}, {"-rzAdd", "-phiAdd", &t->phiAdd}};
    for (const auto &a : angleFlags) {
        w.number(a.rx, *a.value);
        w.number(a.psi, *a.value);
    }
    // Zeroes the limits along with the angles. A later "-psi 30" alone is clamped back to 0; it
    // takes wider limits, or an option that fixes the angle, to keep 30.
    if (t->rotRef) {
        t->psi = t->theta = t->phi = 0.0f;
        t->psiMin = t->psiMax = t->thetaMin = t->thetaMax = t->phiMin = t->phiMax = 0.0f;
    }

    // Record whether Dr or Rh was specified, by start value, limit or fixed flag. They decide
    // which of the two is derived from the other and whether rhMode is switched on.
    bool drArg = false, rhArg = false;
    w.start("-da", t->da, t->autoFlag);
    // The |= operator does not short-circuit, so the option is read even when the flag is already
    // true.
    drArg |= w.start("-dr", t->dr, t->autoFlag);
    rhArg |= w.start("-rh", t->rh, t->autoFlag);
    w.start("-rx", t->psi, t->autoFlag);
    w.start("-ry", t->theta, t->autoFlag);
    w.start("-rz", t->phi, t->autoFlag);
    w.start("-psi", t->psi, t->autoFlag);
    w.start("-theta", t->theta, t->autoFlag);
    w.start("-phi", t->phi, t->autoFlag);

    // Uses the angles as they stand when it is called, which is why the start angles are read
    // above.
    const auto fixAngles = [&] {
        fix(t->psi, t->psiMin, t->psiMax);
        fix(t->theta, t->thetaMin, t->thetaMax);
        fix(t->phi, t->phiMin, t->phiMax);
    };
    // Presets leave a quantity free by not touching its limits: here Da and Dr are pinned and the
    // angles can still move. Presets can be combined, and each adds its own pins.
    if (w.has("-dadr")) {
        t->mode = kTensorFit;
        fix(t->da, t->daMin, t->daMax);
        fix(t->dr, t->drMin, t->drMax);
    }
    if (w.has("-rot")) {
        t->mode = kTensorFit;
        fixAngles();
    }
    if (w.has("-rotdr")) {
        t->mode = kTensorFit;
        fix(t->dr, t->drMin, t->drMax);
        fixAngles();
    }
    // Pins Rh instead of Dr, so the fit has to work in Da and Rh; hence rhMode.
    if (w.has("-rotrh")) {
        t->mode = kTensorFit;
        t->rhMode = 1;
        fix(t->rh, t->rhMin, t->rhMax);
        fixAngles();
    }
    // A grid search takes precedence over -fixed and skips the pinning below, leaving the ranges
    // open for the search.
    if (w.has("-grid")) {
        t->mode = kTensorGrid;
    } else if (t->mode == kTensorFixed) {
        fix(t->da, t->daMin, t->daMax);
        fix(t->dr, t->drMin, t->drMax);
        fix(t->rh, t->rhMin, t->rhMax);
        fixAngles();
    }

    // Explicit limits are read after the presets and can reopen a range that one has closed: -dadr
    // with "-daMax 0.02" lets Da run from its start value up to 0.02.
    if (const char *v = w.value("-daMin")) {
        if (!strcasecmp(v, "Auto"))
            t->autoLimits = 1;
        else
            t->daMin = static_cast<float>(atof(v));
    }
    if (const char *v = w.value("-daMax")) {
        if (!strcasecmp(v, "Auto"))
            t->autoLimits = 1;
        else
            t->daMax = static_cast<float>(atof(v));
    }
    // Automatic limits imply automatic start values, but -noauto is tested last and clears
    // autoFlag while autoLimits stays set.
    if (t->autoLimits) t->autoFlag = 1;
    if (w.has("-auto")) t->autoFlag = 1;
    if (w.has("-noauto")) t->autoFlag = 0;

    // Giving just a limit also counts as choosing Dr or Rh.
    drArg |= w.number("-drMin", t->drMin);
    drArg |= w.number("-drMax", t->drMax);
    rhArg |= w.number("-rhMin", t->rhMin);
    rhArg |= w.number("-rhMax", t->rhMax);
    const struct {
        const char *rx, *psi;
        float *value;
    } limitFlags[] = {{"-rxMin", "-psiMin", &t->psiMin},     {"-rxMax", "-psiMax", &t->psiMax},
                      {"-ryMin", "-thetaMin", &t->thetaMin}, {"-ryMax", "-thetaMax", &t->thetaMax},
                      {"-rzMin", "-phiMin", &t->phiMin},     {"-rzMax", "-phiMax", &t->phiMax}};
    for (const auto &l : limitFlags) {
        w.number(l.rx, *l.value);
        w.number(l.psi, *l.value);
    }

    // Counts the held quantities among the three angles and Da. Dr or Rh is the fifth, and with
    // all five held there is nothing left to fit.
    int fixedCount = 0;
    if (w.has("-rxFixed") || w.has("-psiFixed")) fix(t->psi, t->psiMin, t->psiMax), fixedCount++;
    if (w.has("-ryFixed") || w.has("-thetaFixed")) fix(t->theta, t->thetaMin, t->thetaMax), fixedCount++;
    if (w.has("-rzFixed") || w.has("-phiFixed")) fix(t->phi, t->phiMin, t->phiMax), fixedCount++;
    if (w.has("-daFixed")) {
        fix(t->da, t->daMin, t->daMax);
        fixedCount++;
    } else if (t->da < t->daMin) {
        t->da = t->daMin;
    }
    // Da is brought into its range before Dr or Rh is computed from it; clamping it afterwards
    // would break the relation between them.
    if (t->da > t->daMax) t->da = t->daMax;
    // Guards the division: with Da at 0 the rhombicity is taken as 0.
    const auto ratio = [&] { return t->da == 0.0f ? 0.0f : t->dr / t->da; };
    // Holding Dr also holds Rh at Dr/Da, so both descriptions agree whichever one rhMode selects.
    if (w.has("-drFixed")) {
        fix(t->dr, t->drMin, t->drMax);
        t->rh = ratio();
        fix(t->rh, t->rhMin, t->rhMax);
        // Completes the set only if the angles and Da are all held. With three of them held, the
        // count stays at 3 and the mode is unchanged.
        if (fixedCount == 4) fixedCount = 5;
        drArg = true;
    }
    const bool rhFixed = w.has("-rhFixed");
    // The reverse derivation: rh 0.2 with da 0.001 pins dr at 0.0002. If -drFixed is given too, rh
    // already equals Dr/Da and, for nonzero Da, Dr comes back to the same value apart from
    // rounding.
    if (rhFixed) {
        fix(t->rh, t->rhMin, t->rhMax);
        t->dr = t->rh * t->da;
        fix(t->dr, t->drMin, t->drMax);
        rhArg = true;
    }
    // Reached with Dr as the fifth held value or with Rh on top of the four. It replaces any
    // earlier mode, including -grid.
    if (fixedCount == 5 || (rhFixed && (fixedCount == 4 || fixedCount == 5))) {
        t->mode = kTensorFixed;
        if (rhArg)
            t->dr = t->rh * t->da;
        else
            t->rh = ratio();
        fix(t->dr, t->drMin, t->drMax);
        fix(t->rh, t->rhMin, t->rhMax);
    }

    if (w.has("-rhMode")) t->rhMode = 1;
    if (w.has("-norhMode")) t->rhMode = 0;
    // Comes after -norhMode on purpose: any Rh argument forces the Da and Rh form.
    if (rhArg) t->rhMode = 1;
    if (rhArg && drArg) fprintf(stderr, "DC Tensor Warning: mixed use of Dr and Rhombicity arguments.\n");

    // Limits outside the possible range are pulled in, so "-rhMax 1.0" becomes 2/3 and "-rhMin
    // -0.2" becomes 0.
    t->rhMin = std::clamp(t->rhMin, 0.0f, kRhLimit);
    t->rhMax = std::clamp(t->rhMax, 0.0f, kRhLimit);
    // std::clamp is undefined when the lower limit exceeds the upper, which user limits can cause
    // here. This form then returns the lower one: limits 5 and 3 give 5.
    const auto clampTo = [](float &v, float lo, float hi) { v = std::max(lo, std::min(v, hi)); };
    // These come after the last change to the limits, so a start value outside them moves to the
    // nearest one: "-da 0.05" with daMax 0.01 becomes 0.01.
    clampTo(t->da, t->daMin, t->daMax);
    clampTo(t->dr, t->drMin, t->drMax);
    clampTo(t->rh, t->rhMin, t->rhMax);
    clampTo(t->psi, t->psiMin, t->psiMax);
    clampTo(t->theta, t->thetaMin, t->thetaMax);
    clampTo(t->phi, t->phiMin, t->phiMax);

    // When both spellings are present, -saupe is used and -align is not read. The numbers go to
    // saupeGiven, apart from the saupe array.
    if (w.has("-saupe")) return fiveValues(w, "-saupe", t->saupeGiven);
    if (w.has("-align")) return fiveValues(w, "-align", t->saupeGiven);
    return 0;
}

}  // namespace vl
