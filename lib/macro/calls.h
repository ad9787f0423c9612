// What the call tables' functions share: the machine's work storage for the
// vector calls, its file units, and the checks and conversions of their
// arguments. Only the language's own sources include it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/memory.h"
#include "macro/machine.h"
#include "numeric/dft.h"
#include "numeric/hilbert.h"

namespace vl::mlang {

// The state the calls keep between calls, one set per machine: the work
// vector and transform set-ups that are reused while the length stays, and
// the text streams of the data-file units.
struct CallState {
    static constexpr int UNIT_COUNT = 256;

    CallState();
    ~CallState();
    CallState(const CallState &) = delete;
    CallState &operator=(const CallState &) = delete;

    // At least `count` floats of work storage.
    float *work(int64_t count);
    DFTInfo *fft(int n, bool inverse);
    HilbInfo *hilb(int n, bool mirror);

    TalliedBuffer<float> workVec;
    DFTInfo fftInfo{}, iftInfo{};
    HilbInfo hilbInfo{};
    FILE *units[UNIT_COUNT] = {};
};

CallState &callState(Machine &m);

// ---- Arguments -------------------------------------------------------------

inline float single(double v) { return static_cast<float>(v); }
inline int64_t countOf(double v) { return truncToInt64(v); }

// The 4-byte words an array's storage holds.
inline int64_t wordsOf(const MSymbol *sp) { return sp->elemType == CHAR ? sp->size / 4 : sp->size; }

// Every array argument, first to last, must be an array, then every one
// must have storage; the checks of the counts follow with `fits`.
void checkArrays(std::initializer_list<const MSymbol *> arrays);
// The count must lie in 0 .. the array's words.
void fits(const MSymbol *sp, int64_t count);
inline float *floats(const MSymbol *sp) { return static_cast<float *>(sp->data); }

// The arguments of the two-array class (array x, array y, count), checked.
struct ArrayPair {
    MSymbol *xs, *ys;
    float *x, *y;
    int64_t n;
};
ArrayPair popArrayPair(Machine &m);

// A text argument: a string constant, or an array's storage up to its first
// NUL. An array without storage reads as the empty text.
std::string textOf(const MSymbol *sp);
// Replaces the text of a destination array, at most its element count less
// one characters, always ended; a string constant is never written.
void storeText(MSymbol *dest, const std::string &text);

// The stream of a data-file unit, or null.
FILE *dUnit(Machine &m, double unit);

// ---- The rows' functions ----------------------------------------------------

// One-argument built-ins.
double sgnFn(Machine &m, double x);
double sinFn(Machine &m, double x);
double cosFn(Machine &m, double x);
double tanFn(Machine &m, double x);
double asinFn(Machine &m, double x);
double acosFn(Machine &m, double x);
double atanFn(Machine &m, double x);
double Log(Machine &m, double x);
double Log10(Machine &m, double x);
double expFn(Machine &m, double x);
double erfFn(Machine &m, double x);
double sqrtFn(Machine &m, double x);
double besselJ0M(Machine &m, double x);
double besselJ1M(Machine &m, double x);
double integer(Machine &m, double x);
double absFn(Machine &m, double x);
double randX(Machine &m, double x);
double gRandX(Machine &m, double x);
double rSeed(Machine &m, double x);
double readVar(Machine &m, double x);
double ntharg(Machine &m, double x);
double getByteSwapM(Machine &m, double x);
double setByteSwapM(Machine &m, double x);
double getAutoSwapM(Machine &m, double x);
double setAutoSwapM(Machine &m, double x);
double debugFn(Machine &m, double x);

// Calls of the argument classes and of the rules of their own.
void sysM(Machine &m);
void argtest(Machine &m);
void argval(Machine &m);
void getFmtCountM(Machine &m);
void strcpyM(Machine &m);
void strcatM(Machine &m);
void strcmpM(Machine &m);
void strcacmpM(Machine &m);
void strexprM(Machine &m);
void strmatchM(Machine &m);
void atomMatchM(Machine &m);
void strstrM(Machine &m);
void vIntegerM(Machine &m);
void vIntegralM(Machine &m);
void vDerivativeM(Machine &m);
void vShowM(Machine &m);
void vNegM(Machine &m);
void vExpM(Machine &m);
void vErfM(Machine &m);
void vAbsM(Machine &m);
void vInvM(Machine &m);
void vCosM(Machine &m);
void vClipPosM(Machine &m);
void vClipNegM(Machine &m);
void vSumPosM(Machine &m);
void vSumNegM(Machine &m);
void vSinM(Machine &m);
void vTanM(Machine &m);
void vACosM(Machine &m);
void vASinM(Machine &m);
void vATanM(Machine &m);
void vLogM(Machine &m);
void vLog10M(Machine &m);
void vSumM(Machine &m);
void vSumSqM(Machine &m);
void vRMSM(Machine &m);
void vSumAbsM(Machine &m);
void vMaxM(Machine &m);
void vMaxLocM(Machine &m);
void vMinM(Machine &m);
void vMedianM(Machine &m);
void reverseM(Machine &m);
void vsAddM(Machine &m);
void vsMultM(Machine &m);
void vsSetM(Machine &m);
void vPowerM(Machine &m);
void vFloorM(Machine &m);
void vCeilingM(Machine &m);
void vRandM(Machine &m);
void vGRandM(Machine &m);
void vFShiftM(Machine &m);
void vLShiftM(Machine &m);
void vRShiftM(Machine &m);
void vMedianWM(Machine &m);
void vSmoothM(Machine &m);
void vvScaleM(Machine &m);
void vvRMSDM(Machine &m);
void vvAddM(Machine &m);
void vvSubM(Machine &m);
void vvMultM(Machine &m);
void vvDivM(Machine &m);
void vvSwapM(Machine &m);
void vvCopyM(Machine &m);
void modulusM(Machine &m);
void magnitudeM(Machine &m);
void phaM(Machine &m);
void vvMatInvM(Machine &m);
void fftM(Machine &m);
void iftM(Machine &m);
void hilbM(Machine &m);
void hilb180M(Machine &m);
void dReadHdr(Machine &m);
void dRead(Machine &m);
void dWrite(Machine &m);
void dReadB(Machine &m);
void dWriteB(Machine &m);
void vRampM(Machine &m);
void vEstNoiseM(Machine &m);
void vLorentzRM(Machine &m);
void vLorentzIM(Machine &m);
void vGaussRM(Machine &m);
void vGaussIM(Machine &m);
void vCLShiftM(Machine &m);
void vCRShiftM(Machine &m);
void vJModM(Machine &m);
void dOpen(Machine &m);
void dClose(Machine &m);
void dSeek(Machine &m);
void getParmM(Machine &m);
void setParmM(Machine &m);
void pnt2specM(Machine &m);
void spec2pntM(Machine &m);
void rotamerTestM(Machine &m);
void vvMove2M(Machine &m);
void vSim1DM(Machine &m);
void vSim1DGM(Machine &m);
void vLinLS(Machine &m);
void vLinLSTP(Machine &m);
void vPhaseM(Machine &m);
void vvPhaseM(Machine &m);
void vvProdM(Machine &m);
void vvBasisM(Machine &m);
void vApodM(Machine &m);

}  // namespace vl::mlang
