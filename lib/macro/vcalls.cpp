// Element-wise vector calls and reductions: one array and a count, an array
// with a value, two arrays, and the ramp. Elements are single-precision
// floats; the transcendental functions run in double on each element and
// round back.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engines/dx.h"
#include "macro/calls.h"
#include "numeric/reorder.h"

namespace vl::mlang {

namespace {

// The arguments of the classes, checked: the arrays are arrays with storage
// and hold the count.
struct OneArray {
    // Kept beside the data pointer so that firstOrZero can ask how much storage there is.
    MSymbol *sym;
    float *x;
    int64_t n;
};

// Pops the array and then the count. The checks follow the pops and must pass before an element is
// touched.
OneArray popAE(Machine &m) {
    MSymbol *sp = m.popSym();
    const int64_t n = countOf(m.popVal());
    checkArrays({sp});
    fits(sp, n);
    return {sp, floats(sp), n};
}

struct OneArrayValue : OneArray {
    float v;
};

// The value lies between the array and the count on the stack, so these pops cannot change places.
OneArrayValue popAEE(Machine &m) {
    MSymbol *sp = m.popSym();
    const float v = single(m.popVal());
    const int64_t n = countOf(m.popVal());
    checkArrays({sp});
    fits(sp, n);
    return {{sp, floats(sp), n}, v};
}

// Overwrites the array in place and pushes 0, because a call must leave one number on the stack.
template <typename F>
void eachElement(Machine &m, F f) {
    const OneArray a = popAE(m);
    for (int64_t i = 0; i < a.n; ++i) a.x[i] = f(a.x[i]);
    m.push(0.0);
}

template <typename F>
void eachWithValue(Machine &m, F f) {
    const OneArrayValue a = popAEE(m);
    for (int64_t i = 0; i < a.n; ++i) a.x[i] = f(a.x[i], a.v);
    m.push(0.0);
}

// Only x is written; y is read and keeps its contents unless both name the same array.
template <typename F>
void eachPair(Machine &m, F f) {
    const ArrayPair a = popArrayPair(m);
    for (int64_t i = 0; i < a.n; ++i) a.x[i] = f(a.x[i], a.y[i]);
    m.push(0.0);
}

// A double function of one element, rounded back.
template <double (*F)(double)>
float viaDouble(float x) {
    // The template parameter's type picks the double version of overloaded functions such as
    // std::exp.
    return static_cast<float>(F(x));
}

// Mirrors the logarithm for negative input: with log10, -100 gives -2. So does 0.01, which means
// the sign of the result does not tell the sign of the input. Zero and NaN give 0.
float signedLog(float x, double (*log)(double)) {
    if (x > 0) return static_cast<float>(log(x));
    if (x < 0) return static_cast<float>(-log(-x));
    return 0.0f;
}

// The x86-64 conversion through a 32-bit integer, without its undefined
// cases: NaN and values outside the range give the most negative integer.
float truncate32(float x) {
    // Written as a negated range test because NaN fails every comparison and so lands here too.
    // The upper bound is excluded, since 2147483648 does not fit a 32-bit integer.
    if (!(x >= -2147483648.0f && x < 2147483648.0f)) return -2147483648.0f;
    // The cast drops the fraction towards zero, so -2.7 becomes -2.
    return static_cast<float>(static_cast<int32_t>(x));
}

// random() reaches 2^31 - 1 and the factor is 1/2^31. The largest values round up to 2^31 as
// floats, so the result runs from 0 to 1 with 1 included.
float uniform() { return static_cast<float>(random()) * 4.656612873077393e-10f; }

}  // namespace

// ---- One array and a count --------------------------------------------------

void vNegM(Machine &m) {
    eachElement(m, [](float x) { return -x; });
}
void vAbsM(Machine &m) {
    eachElement(m, [](float x) { return x < 0 ? -x : x; });
}
void vInvM(Machine &m) {
    // Zero stays zero instead of turning into infinity.
    eachElement(m, [](float x) { return x != 0 ? 1.0f / x : x; });
}
void vIntegerM(Machine &m) { eachElement(m, truncate32); }
void vExpM(Machine &m) { eachElement(m, viaDouble<std::exp>); }
void vErfM(Machine &m) { eachElement(m, viaDouble<std::erf>); }
void vCosM(Machine &m) { eachElement(m, viaDouble<std::cos>); }
void vSinM(Machine &m) { eachElement(m, viaDouble<std::sin>); }
void vTanM(Machine &m) { eachElement(m, viaDouble<std::tan>); }
// An element outside -1 to 1 becomes NaN, as it does in vASinM.
void vACosM(Machine &m) { eachElement(m, viaDouble<std::acos>); }
void vASinM(Machine &m) { eachElement(m, viaDouble<std::asin>); }
void vATanM(Machine &m) { eachElement(m, viaDouble<std::atan>); }
void vLogM(Machine &m) {
    eachElement(m, [](float x) { return signedLog(x, std::log); });
}
void vLog10M(Machine &m) {
    eachElement(m, [](float x) { return signedLog(x, std::log10); });
}
// Removes the positive values and keeps the negative ones: -3 and 2 become -3 and 0.
void vClipPosM(Machine &m) {
    eachElement(m, [](float x) { return x > 0 ? 0.0f : x; });
}
void vClipNegM(Machine &m) {
    eachElement(m, [](float x) { return x < 0 ? 0.0f : x; });
}

void reverseM(Machine &m) {
    const OneArray a = popAE(m);
    std::reverse(a.x, a.x + a.n);
    m.push(0.0);
}

void vIntegralM(Machine &m) {
    const OneArray a = popAE(m);
    integ64(a.x, static_cast<uint64_t>(a.n));
    m.push(0.0);
}

void vDerivativeM(Machine &m) {
    const OneArray a = popAE(m);
    // With one or two elements the array is left as it was, and the call still pushes 0.
    if (a.n > 2) {
        // dx64 writes to a separate work area, and the result is copied over the input only when
        // it is complete.
        float *w = callState(m).work(a.n);
        dx64(a.x, w, a.n);
        std::copy(w, w + a.n, a.x);
    }
    m.push(0.0);
}

void vShowM(Machine &m) {
    const OneArray a = popAE(m);
    for (int64_t i = 0; i < a.n; ++i) std::fprintf(m.outUnitM, "%4ld % 16.5f\n", static_cast<long>(i), a.x[i]);
    std::fflush(m.outUnitM);
    m.push(0.0);
}

// ---- Reductions -------------------------------------------------------------

namespace {

// Acc sets the precision of the running sum and has to be named by the caller. In float, 16777216
// + 1 + 1 stays at 16777216; in double it gives 16777218. A count of zero gives 0.
template <typename Acc, typename F>
void reduce(Machine &m, F term) {
    const OneArray a = popAE(m);
    Acc sum = 0;
    for (int64_t i = 0; i < a.n; ++i) sum += term(a.x[i]);
    m.push(sum);
}

// Answers for vMaxM and vMinM when the count is zero: the first stored element, or 0 if the array
// holds no full float.
float firstOrZero(const OneArray &a) { return wordsOf(a.sym) > 0 ? a.x[0] : 0.0f; }

}  // namespace

void vSumM(Machine &m) {
    reduce<float>(m, [](float x) { return x; });
}
void vSumSqM(Machine &m) {
    reduce<float>(m, [](float x) { return x * x; });
}
void vSumAbsM(Machine &m) {
    reduce<float>(m, [](float x) { return std::fabs(x); });
}
void vSumPosM(Machine &m) {
    reduce<double>(m, [](float x) { return x > 0 ? double{x} : 0.0; });
}
void vSumNegM(Machine &m) {
    reduce<double>(m, [](float x) { return x < 0 ? double{x} : 0.0; });
}

void vRMSM(Machine &m) {
    const OneArray a = popAE(m);
    float sum = 0.0f;
    for (int64_t i = 0; i < a.n; ++i) sum += a.x[i] * a.x[i];
    // The squares are summed in float; only the mean and the root are taken in double. For 3 and 4
    // that is the root of 25 / 2, about 3.54.
    m.push(a.n > 0 ? std::sqrt(static_cast<double>(sum) / static_cast<double>(a.n)) : 0.0);
}

void vMaxM(Machine &m) {
    const OneArray a = popAE(m);
    m.push(a.n > 0 ? *std::max_element(a.x, a.x + a.n) : firstOrZero(a));
}

void vMinM(Machine &m) {
    const OneArray a = popAE(m);
    m.push(a.n > 0 ? *std::min_element(a.x, a.x + a.n) : firstOrZero(a));
}

// Compares sizes without their signs, and a tie keeps the earlier element: 1, -5, 5 gives position
// 1. Positions count from 0, and an empty range gives -1.
void vMaxLocM(Machine &m) {
    const OneArray a = popAE(m);
    int64_t at = a.n > 0 ? 0 : -1;
    for (int64_t i = 1; i < a.n; ++i)
        if (std::fabs(a.x[i]) > std::fabs(a.x[at])) at = i;
    m.push(static_cast<double>(at));
}

void vMedianM(Machine &m) {
    const OneArray a = popAE(m);
    if (a.n == 0) return m.push(0.0);
    // NaN sorts last, so that the order stays a strict one.
    std::sort(a.x, a.x + a.n, [](float l, float r) { return l < r || (!std::isnan(l) && std::isnan(r)); });
    // Takes the lower of two middle elements instead of their mean: n = 4 reads index 1 and n = 5
    // reads index 2.
    m.push(a.x[(a.n + 1) / 2 - 1]);
}

// ---- One array, a count and a value ------------------------------------------

void vsSetM(Machine &m) {
    eachWithValue(m, [](float, float v) { return v; });
}
void vsAddM(Machine &m) {
    eachWithValue(m, [](float x, float v) { return x + v; });
}
void vsMultM(Machine &m) {
    eachWithValue(m, [](float x, float v) { return x * v; });
}
void vPowerM(Machine &m) {
    // A negative element with a fractional power gives NaN.
    eachWithValue(m, [](float x, float v) { return static_cast<float>(std::pow(double{x}, double{v})); });
}
void vFloorM(Machine &m) {
    // The value is a lower bound: with 3, the elements 1 and 5 become 3 and 5. vCeilingM does the
    // opposite with an upper bound.
    eachWithValue(m, [](float x, float v) { return v > x ? v : x; });
}
void vCeilingM(Machine &m) {
    eachWithValue(m, [](float x, float v) { return v < x ? v : x; });
}
void vRandM(Machine &m) {
    // The noise lies on one side only, between 0 and v, so it also shifts the mean by about v / 2.
    eachWithValue(m, [](float x, float v) { return x + uniform() * v; });
}
void vGRandM(Machine &m) {
    eachWithValue(m, [](float x, float v) { return x + gaussRand() * v; });
}

// ---- Two arrays and a count ---------------------------------------------------

void vvAddM(Machine &m) {
    eachPair(m, [](float x, float y) { return x + y; });
}
void vvSubM(Machine &m) {
    eachPair(m, [](float x, float y) { return x - y; });
}
void vvMultM(Machine &m) {
    eachPair(m, [](float x, float y) { return x * y; });
}
void vvDivM(Machine &m) {
    // Where the divisor is zero, x is kept unchanged.
    eachPair(m, [](float x, float y) { return y != 0 ? x / y : x; });
}
void vvCopyM(Machine &m) {
    eachPair(m, [](float, float y) { return y; });
}
void modulusM(Machine &m) {
    // The sum of squares is formed in float before it is widened, so very large elements overflow
    // to infinity. 3 and 4 give 5.
    eachPair(m, [](float x, float y) { return static_cast<float>(std::sqrt(double{x * x + y * y})); });
}
void magnitudeM(Machine &m) {
    // No root is taken here: 3 and 4 give 25, where modulusM gives 5.
    eachPair(m, [](float x, float y) { return x * x + y * y; });
}
void phaM(Machine &m) {
    // The angle is in radians and y is negated, so x = 0 with y = 1 gives minus half pi.
    eachPair(m, [](float x, float y) { return static_cast<float>(std::atan2(-double{y}, double{x})); });
}

// Has its own loop because both arrays change, while eachPair writes only the first.
void vvSwapM(Machine &m) {
    const ArrayPair a = popArrayPair(m);
    for (int64_t i = 0; i < a.n; ++i) std::swap(a.x[i], a.y[i]);
    m.push(0.0);
}

// Finds the factor that brings y closest to x in the least-squares sense and leaves both arrays
// alone. For x = 2, 4 and y = 1, 2 it is 10 / 5 = 2; if the squares of y sum to zero the result is
// 0.
void vvScaleM(Machine &m) {
    const ArrayPair a = popArrayPair(m);
    float xy = 0.0f, yy = 0.0f;
    for (int64_t i = 0; i < a.n; ++i) {
        xy += a.x[i] * a.y[i];
        yy += a.y[i] * a.y[i];
    }
    m.push(yy != 0.0f ? static_cast<double>(xy / yy) : 0.0);
}

void vvRMSDM(Machine &m) {
    const ArrayPair a = popArrayPair(m);
    float sum = 0.0f;
    for (int64_t i = 0; i < a.n; ++i) sum += (a.x[i] - a.y[i]) * (a.x[i] - a.y[i]);
    // For 1, 2 against 1, 4 this is the root of 4 / 2, about 1.41. A count of zero gives 0 and
    // avoids the division.
    m.push(a.n > 0 ? std::sqrt(static_cast<double>(sum) / static_cast<double>(a.n)) : 0.0);
}

// ---- One array, a count and two values -----------------------------------------

void vRampM(Machine &m) {
    MSymbol *sp = m.popSym();
    // The step is on top of the start value, so it is popped first.
    const float b = single(m.popVal());
    const float a = single(m.popVal());
    const int64_t n = countOf(m.popVal());
    checkArrays({sp});
    fits(sp, n);
    float *x = floats(sp);
    float value = a;
    // Each value is the one before plus the step, so rounding adds up along a long ramp. Start 1,
    // step 0.5 and n = 4 give 1, 1.5, 2, 2.5.
    for (int64_t i = 0; i < n; ++i, value += b) x[i] = value;
    m.push(0.0);
}

}  // namespace vl::mlang
