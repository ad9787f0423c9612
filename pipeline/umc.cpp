// Magnitude and value function MC: modulus, power, absolute values,
// logarithms, exponentials, roots, squares, phase angle, rounding or a
// threshold of every vector's values.
#include "engines/mcfunc.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// Options of one MC stage: mcArgs fills them, mcInit derives the output's header and quadrature
// state from the mode, and mcVector hands both to mcFunc for each vector.
struct McState {
    int mcMode = MC_MOD;
    // Goes to mcFunc whatever the mode, though the help ties it to -under, -div and -log alone.
    float thresh = 1.0e-8f;
};

int mcArgs(DataInfo *d, McState &mc) {
    if (hasFlag(d, "-help")) {
        printLines({"MC: Modulus/Magnitude, Etc:",
                    "Modes Which Return Real-Only Data:",
                    " -mod    r = Sqrt( r*r + i*i ) (Default).",
                    " -pow    r = r*r + i*i.",
                    " -add    r = r + i.",
                    " -mult   r = r*i.",
                    " -div    r = i/r.",
                    " -atan   r = ATan( i/r ) (Degrees)",
                    "Modes Which Retain Complex Data:",
                    " -inv    r = 1/r                  i = 1/i.",
                    " -abs    r = Abs(r)               i = Abs(i).",
                    " -log    r = Sign(r)*Log(Abs(r))  i = Sign(i)*Log(Abs(i)).",
                    " -exp    r = Exp(r)               i = Exp(i).",
                    " -sexp   r = Sign(r)*Exp(Abs(r))  i = Sign(i)*Exp(Abs(i)).",
                    " -sqrt   r = Sign(r)*Sqrt(Abs(r)) i = Sign(i)*Sqrt(Abs(i)).",
                    " -square r = r*r                  i = i*i.",
                    " -nint   r = nint(r)              i = nint(i).",
                    " -under  Set Data Between -thresh and thresh to Zero.",
                    "Threshold:",
                    " -thresh thresh [1.0e-8]   Used for -under, -div, -log"});
        return 1;
    }
    // Tested in this order, so the last flag present in the order wins.
    static constexpr struct {
        const char *flag;
        int mode;
    } kModes[] = {{"-mod", MC_MOD},   {"-pow", MC_POW},       {"-abs", MC_ABS},   {"-add", MC_ADD},
                  {"-mul", MC_MULT},  {"-mult", MC_MULT},     {"-div", MC_DIV},   {"-inv", MC_INV},
                  {"-exp", MC_EXP},   {"-sexp", MC_SEXP},     {"-log", MC_LOG},   {"-nint", MC_NINT},
                  {"-sqrt", MC_SQRT}, {"-square", MC_SQUARE}, {"-atan", MC_ATAN}, {"-under", MC_UNDER}};
    // The table's order decides, not the command line's: "-pow -mod" and "-mod -pow" both end as
    // MC_POW, because -pow is tested after -mod. With no mode flag the default MC_MOD stays.
    for (const auto &m : kModes) setIf(d, m.flag, mc.mcMode, m.mode);
    fltValue(d, "-thresh", mc.thresh);
    return 0;
}

int mcInit(DataInfo *d, McState &mc) {
    float *h = d->fdata;
    setParm(h, FDMCFLAG, 0, mc.mcMode);
    // Real-only modes must mark the result as real (1) in the file-wide flag, in the X axis flag
    // and in outQuadState alike, or later readers would expect imaginary values. quadState is left
    // alone, since mcVector still needs it to describe the incoming data. Other modes keep the
    // input's quadrature.
    if (mcRealOutput(mc.mcMode)) {
        setParm(h, FDQUADFLAG, 0, 1.0);
        setParm(h, NDQUADFLAG, 1, 1.0);
        d->outQuadState = 1;
    }
    return 0;
}

int mcVector(DataInfo *d, McState &mc) {
    // Works in place: rdata and idata are both the input and the result that putSlice then sends
    // on, and a failed write becomes this step's status.
    mcFunc(d->rdata, d->idata, d->xSize, d->quadState, mc.mcMode, mc.thresh);
    return putSlice(d);
}

}  // namespace

// No done step is passed, as McState holds just two plain numbers.
int uMC(DataInfo *d) { return dispatch(d, mcArgs, mcInit, mcVector); }

}  // namespace vl
