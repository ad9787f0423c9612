/*
 * Computes reductions, element-wise transforms and searches over vectors, in groups of functions
 * with a common signature; a kernel that has no use for dest still takes it. Most are thin: they
 * pass a lambda to a loop template, or a library routine to statistic or spread. Reductions return
 * their value, while transforms write a vector and return 0. Data always arrives as float
 * pointers, even where the elements are int32 or double. The median, noise and circular shift
 * kernels share one scratch vector and test only that it exists, so vWorkVecTcl64 must have sized
 * it for n beforehand.
 */
#include "shell/veckern.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/memory.h"
#include "core/vecops.h"
#include "numeric/reorder.h"
#include "numeric/vstats.h"
#include "numeric/vutil.h"

namespace vl::shell {

namespace {

// The kernel work vector: process-wide, kept between commands (the shell
// runs one interpreter thread).
TalliedBuffer<float> &workVec() {
    // Built on first use and then shared by all callers, so its contents last only until the next
    // kernel that uses it.
    static TalliedBuffer<float> work;
    return work;
}

// A reduction through a statistic of the numerical library.
float statistic(int (*get)(const float *, int64_t, float *), const float *src, int64_t n) {
    // Starts at 0, so a routine that writes nothing yields 0.
    float out = 0.0f;
    get(src, n, &out);
    return out;
}

// A spread of one value is that value itself.
float spread(int (*get)(const float *, int64_t, float *), const float *src, int64_t n) {
    if (src && n == 1) return src[0];
    return statistic(get, src, n);
}

// Reads the float pointers as T, so n counts elements of T: for double each step covers 8 bytes.
// dest may equal src, because an element is read before its own slot is written. A shifted overlap
// would not work, as early outputs would replace later inputs.
template <typename T, typename F>
float eachElement(float *dest, float *src, int64_t n, F f) {
    if (!dest || !src || n < 1) return 0.0f;
    T *out = reinterpret_cast<T *>(dest);
    const T *in = reinterpret_cast<const T *>(src);
    for (int64_t i = 0; i < n; i++) out[i] = f(in[i]);
    return 0.0f;
}

template <typename F>
float eachFloat(float *dest, float *src, int64_t n, F f) {
    return eachElement<float>(dest, src, n, f);
}

// A function computed in double precision and stored as float.
template <double (*F)(double)>
float eachDouble(float *dest, float *src, int64_t n) {
    // The parameter type double (*)(double) is what picks one overload out of std::exp, std::cos
    // and their kin.
    return eachFloat(dest, src, n, [](float x) { return static_cast<float>(F(x)); });
}

// For kernels that change the source itself and have no separate destination.
template <typename F>
float inPlace(float *src, int64_t n, F f) {
    if (!src || n < 1) return 0.0f;
    for (int64_t i = 0; i < n; i++) src[i] = f(src[i]);
    return 0.0f;
}

// The two-source form of eachElement. Both inputs are read before the output is stored, so dest
// may be either source.
template <typename T, typename F>
float eachPair(float *dest, float *src1, float *src2, int64_t n, F f) {
    if (!dest || !src1 || !src2 || n < 1) return 0.0f;
    T *out = reinterpret_cast<T *>(dest);
    const T *a = reinterpret_cast<const T *>(src1);
    const T *b = reinterpret_cast<const T *>(src2);
    for (int64_t i = 0; i < n; i++) out[i] = f(a[i], b[i]);
    return 0.0f;
}

template <typename F>
float eachFloatPair(float *dest, float *src1, float *src2, int64_t n, F f) {
    return eachPair<float>(dest, src1, src2, n, f);
}

// The first element of the largest (better == greater) or smallest
// magnitude or value: a later element wins only when strictly better.
template <typename Key, typename Better>
int64_t bestIndex(const float *src, int64_t n, Key key, Better better) {
    // -1 stands for "no element"; callers must test for it before using it as an index.
    if (!src || n < 1) return -1;
    // Ties keep the earlier element: by largest magnitude, 3, -5, 5 gives index 1.
    int64_t best = 0;
    for (int64_t i = 1; i < n; i++)
        if (better(key(src[i]), key(src[best]))) best = i;
    return best;
}

// Keys and orderings for bestIndex. The key affects only the comparison, so the index found still
// leads to the signed element.
auto magnitude = [](float x) { return std::fabs(x); };
auto value = [](float x) { return x; };
auto greater = [](float a, float b) { return a > b; };
auto less = [](float a, float b) { return a < b; };

// The raised-cosine ramp: rising from 0 to 1 (up) or falling from 1 to 0.
float ramp(float *dest, float *src, int64_t n, bool up) {
    // One point is refused because the step below divides by n - 1.
    if (!dest || !src || n < 2) return 0.0f;
    for (int64_t i = 0; i < n; i++) {
        // The angle runs from 0 to pi with both ends included, so the first and last points get
        // the extreme weights.
        const float theta = static_cast<float>(static_cast<int32_t>(i) * 3.14159265 / static_cast<double>(n - 1));
        const double c = std::cos(static_cast<double>(theta));
        float w = static_cast<float>(up ? (c - 1.0) * -0.5 : (c + 1.0) * 0.5);
        // Rounding can leave a tiny residue where the weight should vanish, or push it just over
        // 1; these two lines bring it back to the exact limits.
        if (w < 1e-12f) w = 0.0f;
        if (w > 1.0f) w = 1.0f;
        // The weight enters twice: the middle of three points has w of about 0.5 and keeps about a
        // quarter of its value.
        dest[i] = src[i] * w * w;
    }
    return 0.0f;
}

// Integers wrap instead of overflowing; float products saturate.
int32_t wrapAdd(int32_t a, int32_t b) {
    // Signed overflow is undefined while unsigned arithmetic wraps, hence the casts: 2147483647 +
    // 1 gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Converting a NaN or an out-of-range float to int is undefined, so those cases are settled before
// the cast.
int32_t truncateToInt(float v) {
    if (std::isnan(v)) return 0;
    // 2147483647 has no exact float, so the limit is the next power of two and the test includes
    // equality. The largest float below it, 2147483520, still converts normally.
    if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

// Makes the work vector at least n floats long. Call it before the kernels that use kernelWork,
// and fetch that pointer again afterwards, since growing replaces the memory.
bool vWorkVecTcl64(int64_t n) {
    TalliedBuffer<float> &work = workVec();
    // A vector that is already long enough is reused. The second test matters when n is 0: an
    // empty vector passes the size test without having any memory.
    if (work.size() >= n && work) return true;
    if (!work.allocate("vTcl", n)) {
        fprintf(stderr, "Error allocating work array.\n");
        return false;
    }
    return true;
}

// Null until a vWorkVecTcl64 call has succeeded; the kernels here test for that and return 0.
float *kernelWork() { return workVec().get(); }

// The unnamed first parameter is the destination slot of the shared signature, which a reduction
// has no use for.
float vSumTcl64(float *, float *src, int64_t n) { return statistic(getSum64, src, n); }
float vSumSqTcl64(float *, float *src, int64_t n) { return statistic(getSumSq64, src, n); }
float vSumAbsTcl64(float *, float *src, int64_t n) { return statistic(getSumAbs64, src, n); }
float vAvgTcl64(float *, float *src, int64_t n) { return statistic(getAvg64, src, n); }
// This and the next two go through spread, so a single -7 comes back as -7, sign included.
float vStdDevTcl64(float *, float *src, int64_t n) { return spread(getStdDev64, src, n); }
float vRMSTcl64(float *, float *src, int64_t n) { return spread(getRMS64, src, n); }
float vVarianceTcl64(float *, float *src, int64_t n) { return spread(getVariance64, src, n); }
float vMaxTcl64(float *, float *src, int64_t n) { return statistic(getMax64, src, n); }
float vMinTcl64(float *, float *src, int64_t n) { return statistic(getMin64, src, n); }
float vRangeTcl64(float *, float *src, int64_t n) { return statistic(getRange64, src, n); }
float vMaxAbsTcl64(float *, float *src, int64_t n) { return statistic(getMaxAbs64, src, n); }
float vMinAbsTcl64(float *, float *src, int64_t n) { return statistic(getMinAbs64, src, n); }

// Compares magnitudes but returns the element with its sign: 3, -9, 4 gives -9.
float vSMaxAbsTcl64(float *, float *src, int64_t n) {
    const int64_t i = bestIndex(src, n, magnitude, greater);
    return i < 0 ? 0.0f : src[i];
}

float vSMinAbsTcl64(float *, float *src, int64_t n) {
    const int64_t i = bestIndex(src, n, magnitude, less);
    return i < 0 ? 0.0f : src[i];
}

// The lower middle value of a sorted copy; the source keeps its order.
float vMedianTcl64(float *, float *src, int64_t n) {
    float *work = kernelWork();
    if (!src || !work || n < 1) return 0.0f;
    memcpy(work, src, sizeof(float) * n);
    vSort64(work, n);
    // Five values give index 2 and four give index 1; the two middle values are never averaged.
    return work[(n + 1) / 2 - 1];
}

float vEstNoiseTcl64(float *, float *src, int64_t n) {
    float *work = kernelWork();
    if (!src || !work || n < 1) return 0.0f;
    float noise = 0.0f;
    // The switch lies just above 4096: that length still passes 4, and 4097 passes 8.
    getNoise64(src, work, n, n <= 4096 ? 4 : 8, 1, &noise, 0.33f);
    return noise;
}

float vSumPosTcl64(float *, float *src, int64_t n) { return src && n > 0 ? vSumPos64(src, n) : 0.0f; }
float vSumNegTcl64(float *, float *src, int64_t n) { return src && n > 0 ? vSumNeg64(src, n) : 0.0f; }

// Takes the natural logarithm of the magnitude, so negative input is accepted and -1 gives 0. Zero
// is mapped to 0 as well, where the logarithm would be minus infinity.
float vLogTcl64(float *dest, float *src, int64_t n) {
    return eachFloat(dest, src, n,
                     [](float x) { return x == 0.0f ? 0.0f : static_cast<float>(std::log(std::fabs(double(x)))); });
}

float vExpTcl64(float *dest, float *src, int64_t n) { return eachDouble<std::exp>(dest, src, n); }
float vCosTcl64(float *dest, float *src, int64_t n) { return eachDouble<std::cos>(dest, src, n); }
float vSinTcl64(float *dest, float *src, int64_t n) { return eachDouble<std::sin>(dest, src, n); }
float vACosTcl64(float *dest, float *src, int64_t n) { return eachDouble<std::acos>(dest, src, n); }
float vASinTcl64(float *dest, float *src, int64_t n) { return eachDouble<std::asin>(dest, src, n); }

float vRevTcl64(float *dest, float *src, int64_t n) {
    if (!dest || !src || n < 1) return 0.0f;
    // Reversing in place needs its own routine. The copying loop below would overwrite the front
    // before reading it for the back: 1, 2, 3 would become 3, 2, 3.
    if (dest == src) {
        vRev64(dest, n);
        return 0.0f;
    }
    for (int64_t i = 0; i < n; i++) dest[i] = src[n - 1 - i];
    return 0.0f;
}

float vNegTcl64(float *dest, float *src, int64_t n) {
    return eachFloat(dest, src, n, [](float x) { return -x; });
}

// Negates as ~x + 1 with wrapping addition: 5 becomes -6 + 1 = -5. The smallest int32 has no
// positive counterpart and stays as it is, where a plain -x would be undefined.
float vNegIntTcl64(float *dest, float *src, int64_t n) {
    return eachElement<int32_t>(dest, src, n, [](int32_t x) { return wrapAdd(~x, 1); });
}

float vNegDoubleTcl64(float *dest, float *src, int64_t n) {
    return eachElement<double>(dest, src, n, [](double x) { return -x; });
}

float vAbsTcl64(float *dest, float *src, int64_t n) {
    return eachFloat(dest, src, n, [](float x) { return x < 0 ? -x : x; });
}

// The name tells which side is removed: positive values become 0 and negative ones stay, so 3, -2
// gives 0, -2.
float vClipPosTcl64(float *dest, float *src, int64_t n) {
    return eachFloat(dest, src, n, [](float x) { return x > 0 ? 0.0f : x; });
}

float vClipNegTcl64(float *dest, float *src, int64_t n) {
    return eachFloat(dest, src, n, [](float x) { return x < 0 ? 0.0f : x; });
}

float vSortTcl64(float *dest, float *src, int64_t n) {
    if (!dest || !src || n < 1) return 0.0f;
    // The sort then runs in dest alone, so a separate source keeps its order; memmove also allows
    // the two to overlap.
    if (dest != src) memmove(dest, src, sizeof(float) * n);
    vSort64(dest, n);
    return 0.0f;
}

float vRampUpTcl64(float *dest, float *src, int64_t n) { return ramp(dest, src, n, true); }
float vRampDownTcl64(float *dest, float *src, int64_t n) { return ramp(dest, src, n, false); }

// Overwrites src and ignores the destination slot, as do the two clip kernels and the mask kernel
// after it.
float vsSetTcl64(float *, float *src, int64_t n, float s) {
    return inPlace(src, n, [s](float) { return s; });
}

float vsClipBelowTcl64(float *, float *src, int64_t n, float s) {
    if (src && n > 0) vsClipBelow64(src, n, s);
    return 0.0f;
}

float vsClipAboveTcl64(float *, float *src, int64_t n, float s) {
    if (src && n > 0) vsClipAbove64(src, n, s);
    return 0.0f;
}

// The match is exact, so a value that differs from s by rounding alone gives 0.
float vsSelectMaskTcl64(float *, float *src, int64_t n, float s) {
    return inPlace(src, n, [s](float x) { return x == s ? 1.0f : 0.0f; });
}

float vsAddTcl64(float *dest, float *src, int64_t n, float s) {
    return eachFloat(dest, src, n, [s](float x) { return x + s; });
}

float vsSubTcl64(float *dest, float *src, int64_t n, float s) {
    return eachFloat(dest, src, n, [s](float x) { return x - s; });
}

float vsMultTcl64(float *dest, float *src, int64_t n, float s) {
    return eachFloat(dest, src, n, [s](float x) { return x * s; });
}

float vsDivTcl64(float *dest, float *src, int64_t n, float s) {
    // One division serves the whole vector. A divisor of 0 becomes a factor of 0, which clears
    // finite data instead of filling it with infinities.
    const float r = s == 0.0f ? 0.0f : 1.0f / s;
    return eachFloat(dest, src, n, [r](float x) { return x * r; });
}

float vsPowerTcl64(float *dest, float *src, int64_t n, float s) {
    return eachFloat(dest, src, n, [s](float x) { return static_cast<float>(std::pow(double(x), double(s))); });
}

// The product is cut toward zero, so 7 and -7 times 0.5 give 3 and -3, and it stops at the int32
// limits instead of wrapping.
float vsMultIntTcl64(float *dest, float *src, int64_t n, float s) {
    return eachElement<int32_t>(dest, src, n, [s](int32_t x) { return truncateToInt(static_cast<float>(x) * s); });
}

float vsMultDoubleTcl64(float *dest, float *src, int64_t n, float s) {
    return eachElement<double>(dest, src, n, [s](double x) { return x * s; });
}

float vvMoveTcl64(float *, float *src1, float *src2, int64_t n) {
    if (src1 && src2 && n > 0) vvCopy64(src1, src2, n);
    return 0.0f;
}

float vvSwapTcl64(float *, float *src1, float *src2, int64_t n) {
    if (src1 && src2 && n > 0) vvSwap64(src1, src2, n);
    return 0.0f;
}

float vvAddTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachFloatPair(dest, src1, src2, n, [](float a, float b) { return a + b; });
}

float vvSubTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachFloatPair(dest, src1, src2, n, [](float a, float b) { return a - b; });
}

float vvMultTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachFloatPair(dest, src1, src2, n, [](float a, float b) { return a * b; });
}

float vvAddIntTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachPair<int32_t>(dest, src1, src2, n, wrapAdd);
}

float vvAddDoubleTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachPair<double>(dest, src1, src2, n, [](double a, double b) { return a + b; });
}

// An element whose divisor is 0 becomes 0 rather than infinity or NaN.
float vvDivTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachFloatPair(dest, src1, src2, n, [](float a, float b) { return b == 0.0f ? 0.0f : a / b; });
}

float vvMinTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachFloatPair(dest, src1, src2, n, [](float a, float b) { return a < b ? a : b; });
}

float vvMaxTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachFloatPair(dest, src1, src2, n, [](float a, float b) { return a > b ? a : b; });
}

// Keeps the sign of the chosen element. On equal magnitudes this and vvMaxAbsTcl64 both take the
// one from src2: 3 and -3 give -3.
float vvMinAbsTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachFloatPair(dest, src1, src2, n, [](float a, float b) { return std::fabs(a) < std::fabs(b) ? a : b; });
}

float vvMaxAbsTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachFloatPair(dest, src1, src2, n, [](float a, float b) { return std::fabs(b) < std::fabs(a) ? a : b; });
}

// src2 is the mask, and any nonzero value keeps the element, not just 1.
float vvMaskTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachFloatPair(dest, src1, src2, n, [](float a, float m) { return m != 0.0f ? a : 0.0f; });
}

// The complement of vvMaskTcl64: with the same mask, each element of src1 survives in exactly one
// of the two results.
float vvIMaskTcl64(float *dest, float *src1, float *src2, int64_t n) {
    return eachFloatPair(dest, src1, src2, n, [](float a, float m) { return m != 0.0f ? 0.0f : a; });
}

// Real parts in the first half, imaginary parts in the second.
float vvCMultTcl64(float *dest, float *src1, float *src2, int64_t n) {
    if (!dest || !src1 || !src2 || n < 2) return 0.0f;
    // Rounds down, so an odd n leaves the last element of dest untouched.
    const int64_t h = n / 2;
    for (int64_t i = 0; i < h; i++) {
        // All four parts are copied out before the writes, so dest may be either source. For (1 +
        // 2i)(3 + 4i) the parts are 3 - 8 = -5 and 4 + 6 = 10.
        const float ar = src1[i], ai = src1[h + i], br = src2[i], bi = src2[h + i];
        dest[i] = ar * br - ai * bi;
        dest[h + i] = ar * bi + br * ai;
    }
    return 0.0f;
}

// Four blocks of n/4 points, every input read before any output is written.
float vvHMultTcl64(float *dest, float *src1, float *src2, int64_t n) {
    if (!dest || !src1 || !src2 || n < 4) return 0.0f;
    // Rounds down too: up to three trailing elements of dest stay untouched.
    const int64_t q = n / 4;
    for (int64_t i = 0; i < q; i++) {
        const float a0 = src1[i], a1 = src1[q + i], a2 = src1[2 * q + i], a3 = src1[3 * q + i];
        const float b0 = src2[i], b1 = src2[q + i], b2 = src2[2 * q + i], b3 = src2[3 * q + i];
        // The third block acts as the real part: with b2 = 1 and the other b values 0, the outputs
        // equal a0 to a3. The units of the first two blocks square to -1 and that of the fourth to
        // +1, and swapping the sources changes nothing. Keep this pattern of signs when editing
        // any of the four lines.
        dest[i] = a0 * b2 + a2 * b0 - a1 * b3 - a3 * b1;
        dest[q + i] = a1 * b2 + a2 * b1 - a0 * b3 - a3 * b0;
        dest[2 * q + i] = a2 * b2 + a3 * b3 - a0 * b0 - a1 * b1;
        dest[3 * q + i] = a0 * b1 + a1 * b0 + a2 * b3 + a3 * b2;
    }
    return 0.0f;
}

float vvDotTcl64(float *, float *src1, float *src2, int64_t n) {
    return src1 && src2 && n > 0 ? vvDot64(src1, src2, n) : 0.0f;
}

float vvScaleTcl64(float *, float *src1, float *src2, int64_t n) {
    return src1 && src2 && n > 0 ? vvGetScale64(src1, src2, n) : 0.0f;
}

float vvPearsonRTcl64(float *, float *src1, float *src2, int64_t n) {
    return src1 && src2 && n > 0 ? vvPearsonR64(src1, src2, n) : 0.0f;
}

// Positions count from 0 and come back as 64-bit integers; a float return would be exact for every
// index only up to 2^24. Equal values give the first position, and a null or empty vector gives
// -1.
void vMaxLocTcl64N(float *, float *src, int64_t n, int64_t *result) { *result = bestIndex(src, n, value, greater); }
void vMinLocTcl64N(float *, float *src, int64_t n, int64_t *result) { *result = bestIndex(src, n, value, less); }

// Finds where the running sum first reaches s: for 1, 2, 3 and s = 3 the sums go 1, 3 and the
// index is 1. If s is never reached the result stays -1.
void vsIntegLocTcl64N(float *, float *src, int64_t n, int64_t *result, float s) {
    *result = -1;
    if (!src) return;
    float sum = 0.0f;
    for (int64_t i = 0; i < n; i++) {
        sum += src[i];
        // Stops at the first crossing, so negative values further on cannot undo it.
        if (s <= sum) {
            *result = i;
            return;
        }
    }
}

void vsBinarizeTcl64N(float *dest, float *src, int64_t n, int64_t *result, float s) {
    // Returns without touching *result, so the caller should give it a starting value.
    if (!dest || !src || n < 1) return;
    int64_t count = 0;
    for (int64_t i = 0; i < n; i++) {
        const float x = src[i];
        // Both comparisons are strict, so values equal to s or -s become 0. With s = 2, the input
        // -3, 2, 5 gives -1, 0, 1 and a count of 2.
        dest[i] = x < -s ? -1.0f : (x > s ? 1.0f : 0.0f);
        if (dest[i] != 0.0f) count++;
    }
    *result = count;
}

void vsFixTcl64N(float *dest, float *src, int64_t n, int64_t *result, float s) {
    if (!dest || !src || n < 1) return;
    int64_t count = 0;
    for (int64_t i = 0; i < n; i++) {
        const float x = src[i];
        // A positive s clears the band from -s to s, ends included. Otherwise the sense is
        // reversed and values outside the band are cleared: s = -2 clears 3 and -3 but keeps 1 and
        // 2.
        const bool zero = s > 0 ? (x >= -s && x <= s) : (x < s || x > -s);
        dest[i] = zero ? 0.0f : x;
        // Counts the elements set to 0, whereas vsBinarizeTcl64N counts those that are not.
        if (zero) count++;
    }
    *result = count;
}

// The shift comes before the length here, unlike in the other kernels, and both are int64_t, so
// the compiler will not notice a swap.
float vnCShiftTcl64N(float *dest, float *src, int64_t shift, int64_t n) {
    float *work = kernelWork();
    if (!dest || !src || !work || n < 2 || shift == 0) return 0.0f;
    // clShift64 is given only dest and the work vector, so the data has to be in dest before the
    // call.
    if (dest != src) memmove(dest, src, sizeof(float) * n);
    clShift64(dest, n, shift, work, 0);
    return 0.0f;
}

}  // namespace vl::shell
