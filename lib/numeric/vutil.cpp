/*
 * Arithmetic, reductions, sorting, resampling, smoothing, phase rotation and distance histograms
 * over float arrays that the caller owns and sizes. Much of the element-wise work runs through
 * eachOf and eachPair and many of the reductions through fold, so the null check sits in those
 * helpers and the callers only supply a lambda. Both resamplers take their positions from stencil,
 * both sliding filters use windowMean, and the 2D and 3D distance histograms share pairDistro.
 * Nothing here is stored between calls. A status of 0 also comes back when null input made a call
 * do nothing, so it does not prove that work was done.
 */
#include "numeric/vutil.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "numeric/reorder.h"

namespace vl {
namespace {

// x[i] = f(x[i]) for every element.
template <class F>
int eachOf(float *x, int64_t n, F f) {
    if (!x) return 0;
    for (int64_t i = 0; i < n; ++i) x[i] = f(x[i]);
    return 0;
}

// x[i] = f(x[i], y[i]) for every element.
template <class F>
int eachPair(float *x, const float *y, int64_t n, F f) {
    // Both operands are read before the element is written, so x and y may be the same vector.
    if (!x || !y) return 0;
    for (int64_t i = 0; i < n; ++i) x[i] = f(x[i], y[i]);
    return 0;
}

// Folds the vector from a start value: acc = f(acc, x[i]) for i >= first.
template <class F>
float fold(const float *x, int64_t n, float start, int64_t first, F f) {
    // Empty input gives 0 whatever the start value is, so the extremum reductions report 0 rather
    // than a sentinel.
    if (!x || n <= 0) return 0.0f;
    float acc = start;
    for (int64_t i = first; i < n; ++i) acc = f(acc, x[i]);
    return acc;
}

float sumOf(const float *x, int64_t n) {
    return fold(x, n, 0.0f, 0, [](float a, float v) { return a + v; });
}

float sumSqOf(const float *x, int64_t n) {
    return fold(x, n, 0.0f, 0, [](float a, float v) { return a + v * v; });
}

// Linear resampling position of output point i of n over m input points:
// the lower index, the next one and the weight of the next one.
struct Stencil {
    // g and next are both valid input indices, so callers can read both without a bounds check of
    // their own.
    int64_t g, next;
    double f;
};

// The ends of the output land on the ends of the input. With m = 3 and n = 5, point 3 sits at 3 *
// 2 / 4 = 1.5, giving g = 1, next = 2 and f = 0.5. A single output point takes the first input
// value. m must be at least 1, or the clamp ranges are inverted.
Stencil stencil(int64_t i, int64_t m, int64_t n) {
    float pos = n < 2 ? 0.0f : float(i) * float(m - 1) / float(n - 1);
    // Single-precision rounding can push the position slightly past the last input point, so it is
    // clamped before it becomes an index.
    pos = std::clamp(pos, 0.0f, float(m - 1));
    const int64_t g = std::clamp<int64_t>(int64_t(pos), 0, m - 1);
    const float f = std::clamp(pos - float(g), 0.0f, 1.0f);
    // At the last input point next repeats g, which keeps the second read inside the array.
    return {g, g < m - 1 ? g + 1 : g, f};
}

// phi is in radians, and a positive angle turns (1, 0) towards (0, 1).
inline void rotate(float &re, float &im, double phi) {
    const double c = std::cos(phi), s = std::sin(phi);
    // Both parts are copied first because re is overwritten before im is computed from the old
    // pair.
    const double r = re, m = im;
    re = float(r * c - m * s);
    im = float(r * s + m * c);
}

// Reverses the four bytes, so 0x11223344 becomes 0x44332211. The argument is unsigned so that the
// right shifts bring in zeros, not copies of a sign bit.
uint32_t swapWord(uint32_t w) { return (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24); }

// Sum of src over the window of +-w points around k, and the window's size.
float windowMean(const float *src, int64_t n, int64_t k, int64_t w) {
    // The window is cut off at the vector's ends and the sum is divided by the points really used.
    // With n = 10, k = 1 and w = 3 it covers indices 0 to 4 and divides by 5.
    const int64_t lo = std::max<int64_t>(0, k - w), hi = std::min(n - 1, k + w);
    float sum = 0.0f;
    for (int64_t i = lo; i <= hi; ++i) sum += src[i];
    return sum / float(hi - lo + 1);
}

// Shared body of the pair distributions over a 3D grid (nz = 1 for 2D).
int pairDistro(float *hist, const float *data, int nx, int ny, int nz, const char *tag) {
    if (!hist || !data || nx <= 0 || ny <= 0 || nz <= 0) return 0;
    // The diagonal bounds every distance between two grid points. A 3 by 4 grid has diagonal 5 and
    // gets 6 bins, while its farthest points are sqrt(13) apart and fall in bin 4. nz is left out
    // for a flat grid so that the bin count depends on nx and ny alone.
    const double diag = std::sqrt(double(nx) * nx + double(ny) * ny + (nz > 1 ? double(nz) * nz : 0));
    const int64_t bins = int64_t(diag + 1);
    std::fill(hist, hist + bins, 0.0f);
    const int64_t total = int64_t(nx) * ny * nz;
    int64_t m = 0;
    // Counting first gives the exact length for the coordinate lists. A NaN fails the comparison
    // and is not counted.
    for (int64_t i = 0; i < total; ++i) m += data[i] > 0;

    // One list per axis of the positive points' coordinates, in scan order.
    TalliedBuffer<int> listAreas[3];
    int *lists[3] = {};
    const int listCount = nz > 1 ? 3 : 2;
    int status = 0;
    for (int a = 0; a < listCount && status == 0; ++a) {
        // The first failure ends the loop and its axis sets the status: -2, -3 or, in 3D, -4. The
        // histogram has already been zeroed by then.
        if (listAreas[a].allocate(tag, m))
            lists[a] = listAreas[a].get();
        else
            status = -2 - a;
    }
    if (status == 0) {
        int64_t p = 0;
        for (int64_t i = 0; i < total; ++i) {
            // This must select exactly the points counted above, or p would run past the end of
            // the lists.
            if (!(data[i] > 0)) continue;
            // x runs fastest in the grid. With nx = 4 and ny = 3, index 17 gives x = 1, y = 4 % 3
            // = 1 and z = 17 / 12 = 1.
            lists[0][p] = int(i % nx);
            lists[1][p] = int(i / nx % ny);
            if (listCount == 3) lists[2][p] = int(i / (int64_t(nx) * ny));
            ++p;
        }
        for (int64_t p1 = 0; p1 < m; ++p1) {
            // Starting at p1 counts each unordered pair once and pairs each point with itself. Bin
            // 0 therefore receives one count per positive point, and the m points add m * (m + 1)
            // / 2 counts in all. The time grows with the square of m.
            for (int64_t q = p1; q < m; ++q) {
                int64_t sq = 0;
                for (int a = 0; a < listCount; ++a) {
                    const int64_t d = lists[a][p1] - lists[a][q];
                    sq += d * d;
                }
                // Distances are rounded to the nearest bin: an offset of (1, 1) is 1.41 and goes
                // to bin 1, while (2, 2) is 2.83 and goes to bin 3.
                hist[int64_t(std::sqrt(double(sq)) + 0.5)] += 1.0f;
            }
        }
    }
    return status ? status : int(m);
}

}  // namespace

int vAbs64(float *x, int64_t n) {
    return eachOf(x, n, [](float v) { return v < 0 ? -v : v; });
}

// A NaN fails both comparisons and becomes 0.
int vSign64(float *x, int64_t n) {
    return eachOf(x, n, [](float v) { return v < 0 ? -1.0f : (v > 0 ? 1.0f : 0.0f); });
}

int vFixNaN64(float *x, int64_t n) {
    if (!x) return 0;
    int count = 0;
    for (int64_t i = 0; i < n; ++i) {
        const int kind = std::fpclassify(x[i]);
        // Zeros of either sign have their own class, so they are neither rewritten nor counted.
        if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL) {
            x[i] = 0.0f;
            ++count;
        }
    }
    return count;
}

// Negates the elements at odd indices, so a second call restores the vector.
int vAlt64(float *x, int64_t n) {
    if (!x) return 0;
    for (int64_t i = 1; i < n; i += 2) x[i] = -x[i];
    return 0;
}

int vRev64(float *x, int64_t n) {
    if (x && n > 0) std::reverse(x, x + n);
    return 0;
}

int vvAdd64(float *x, const float *y, int64_t n) {
    return eachPair(x, y, n, [](float a, float b) { return a + b; });
}

int vvSub64(float *x, const float *y, int64_t n) {
    return eachPair(x, y, n, [](float a, float b) { return a - b; });
}

int vvMult64(float *x, const float *y, int64_t n) {
    return eachPair(x, y, n, [](float a, float b) { return a * b; });
}

int vvDiv64(float *x, const float *y, int64_t n) {
    return eachPair(x, y, n, [](float a, float b) { return b == 0 ? 0.0f : a / b; });
}

int vvSwap64(float *x, float *y, int64_t n) {
    if (x && y && n > 0) std::swap_ranges(x, x + n, y);
    return 0;
}

int vvMask64(float *x, const float *m, int64_t n) {
    return eachPair(x, m, n, [](float a, float b) { return b == 0 ? 0.0f : a; });
}

// Exact complement of vvMask64: for any mask value, NaN included, one of the two keeps the element
// and the other clears it.
int vvIMask64(float *x, const float *m, int64_t n) {
    return eachPair(x, m, n, [](float a, float b) { return b != 0 ? 0.0f : a; });
}

// Only a y below zero gives a negative result. A zero of either sign or a NaN in y gives the
// positive magnitude.
int vvSetSign64(float *x, const float *y, int64_t n) {
    return eachPair(x, y, n, [](float a, float b) { return b < 0 ? -std::fabs(a) : std::fabs(a); });
}

// Offsets count elements, not bytes, and are not checked. memmove lets the two ranges overlap, so
// a block can be shifted within one vector.
int vvCopyOff64(float *dst, const float *src, int64_t n, int64_t dstOff, int64_t srcOff) {
    if (dst && src && n > 0) std::memmove(dst + dstOff, src + srcOff, sizeof(float) * size_t(n));
    return 0;
}

// Takes the source first, the reverse of vvCopyOff64, hence the swapped arguments.
int rMove64(const float *src, float *dst, int64_t n) { return vvCopyOff64(dst, src, n, 0, 0); }

int iiCopy64(int *dst, const int *src, int64_t n) {
    if (dst && src && n > 0) std::memmove(dst, src, sizeof(int) * size_t(n));
    return 0;
}

int vsSet64(float *x, int64_t n, float c) {
    if (x && n > 0) std::fill(x, x + n, c);
    return 0;
}

int rSet64(float *x, int64_t n, float c) { return vsSet64(x, n, c); }

int vsAdd64(float *x, int64_t n, float c) {
    return eachOf(x, n, [c](float v) { return v + c; });
}

int vsMult64(float *x, int64_t n, float c) {
    return eachOf(x, n, [c](float v) { return v * c; });
}

int vsAddGRand64(float *x, int64_t n, float sd) {
    return eachOf(x, n, [sd](float v) { return v + gaussRand() * sd; });
}

// The sign of t is ignored. The comparisons are strict, so values exactly at the limit survive and
// t = 0 changes nothing.
int vsClipBelow64(float *x, int64_t n, float t) {
    const float lim = std::fabs(t);
    return eachOf(x, n, [lim](float v) { return (v > -lim && v < lim) ? 0.0f : v; });
}

int vsClipAbove64(float *x, int64_t n, float t) {
    const float lim = std::fabs(t);
    return eachOf(x, n, [lim](float v) { return v < -lim ? -lim : (v > lim ? lim : v); });
}

// Scales only the part of each value beyond the limit |t|. With c = 0.5 and t = 2, 6 becomes 2 + 4
// * 0.5 = 4 and 1 stays 1. A negative t stores what that scaling would take away instead: with t =
// -2, 6 becomes 6 - 4 = 2 and 1 becomes 0.
int vsMultThresh64(float *x, int64_t n, float c, float t) {
    const float lim = std::fabs(t);
    auto scaled = [lim, c](float v) {
        if (v > lim) return lim + (v - lim) * c;
        if (v < -lim) return -lim + (v + lim) * c;
        return v;
    };
    if (t >= 0) return eachOf(x, n, scaled);
    return eachOf(x, n, [scaled](float v) { return v - scaled(v); });
}

int iSet64(int *x, int64_t n, int v) {
    if (x && n > 0) std::fill(x, x + n, v);
    return 0;
}

int cSet64(char *buf, int64_t nbytes, int v) {
    if (buf && nbytes > 0) std::memset(buf, v & 0xff, size_t(nbytes));
    return 0;
}

int vqMult64(float *x, int64_t n, float cr, float ci) {
    if (!x) return 0;
    // The imaginary half starts n floats in. A negative n is raised to 0 so that the pointer is
    // not formed before x.
    float *im = x + std::max<int64_t>(n, 0);
    for (int64_t i = 0; i < n; ++i) {
        // Both old parts are saved because each result needs both. For example, 1 + 2i times 3 +
        // 4i gives -5 + 10i.
        const float r = x[i], m = im[i];
        x[i] = r * cr - m * ci;
        im[i] = m * cr + r * ci;
    }
    return 0;
}

int vvsMult64(float *dst, const float *src, int64_t n, float c) {
    return eachPair(dst, src, n, [c](float, float s) { return s * c; });
}

int vsvAdd64(float *x, const float *y, int64_t n, float c) {
    return eachPair(x, y, n, [c](float a, float b) { return b * c + a; });
}

int vsvMult64(float *x, const float *y, int64_t n, float c) {
    return eachPair(x, y, n, [c](float a, float b) { return (b * c) * a; });
}

// dst holds ny * nc floats and must be cleared beforehand if only the product is wanted. With y =
// (1, 2) and c = (3, 4) the amounts added are 3, 6, 4, 8.
int vvProd64(float *dst, const float *y, const float *c, int64_t ny, int64_t nc) {
    if (!dst || !y || !c || ny <= 0 || nc <= 0) return 0;
    for (int64_t k = 0; k < nc; ++k)
        for (int64_t j = 0; j < ny; ++j) dst[k * ny + j] += y[j] * c[k];
    return 0;
}

int vvvProd64(float *dst, const float *x, const float *y, const float *z, int64_t nx, int64_t ny, int64_t nz) {
    if (!dst || !x || !y || !z || nx <= 0 || ny <= 0 || nz <= 0) return 0;
    for (int64_t k = 0; k < nz; ++k)
        for (int64_t j = 0; j < ny; ++j)
            for (int64_t i = 0; i < nx; ++i) dst[(k * ny + j) * nx + i] += x[i] * y[j] * z[k];
    return 0;
}

int vvvvProd64(float *dst, const float *x, const float *y, const float *z, const float *w, int64_t nx, int64_t ny,
               int64_t nz, int64_t nw) {
    if (!dst || !x || !y || !z || !w || nx <= 0 || ny <= 0 || nz <= 0 || nw <= 0) return 0;
    for (int64_t l = 0; l < nw; ++l)
        for (int64_t k = 0; k < nz; ++k)
            for (int64_t j = 0; j < ny; ++j)
                for (int64_t i = 0; i < nx; ++i) dst[((l * nz + k) * ny + j) * nx + i] += x[i] * y[j] * z[k] * w[l];
    return 0;
}

float vSum64(const float *x, int64_t n) { return sumOf(x, n); }

float vSumPos64(const float *x, int64_t n) {
    return fold(x, n, 0.0f, 0, [](float a, float v) { return v > 0 ? a + v : a; });
}

float vSumNeg64(const float *x, int64_t n) {
    return fold(x, n, 0.0f, 0, [](float a, float v) { return v < 0 ? a + v : a; });
}

float vSumSq64(const float *x, int64_t n) { return sumSqOf(x, n); }

// Takes the square root, unlike getNorm64 in vstats.h, which is declared there as the plain sum of
// squares.
float vNorm64(const float *x, int64_t n) { return std::sqrt(sumSqOf(x, n)); }

float vRMS64(const float *x, int64_t n) { return n > 0 ? std::sqrt(sumSqOf(x, n) / float(n)) : 0.0f; }

// Makes one pass for the mean and another for the squared deviations, then divides by n - 1. For
// 1, 2, 3, 4 the mean is 2.5, the sum is 5 and the result is 5 / 3. Fewer than two values give 0,
// which avoids dividing by zero.
float vVariance64(const float *x, int64_t n) {
    if (!x || n < 2) return 0.0f;
    const float m = sumOf(x, n) / float(n);
    const float ss = fold(x, n, 0.0f, 0, [m](float a, float v) { return a + (v - m) * (v - m); });
    return ss / float(n - 1);
}

float vStdDev64(const float *x, int64_t n) { return std::sqrt(vVariance64(x, n)); }

// Starting from the first element needs no sentinel. A NaN there stays the result because every
// comparison with it fails, while a later NaN is passed over.
float vMin64(const float *x, int64_t n) {
    return fold(x, n, x ? x[0] : 0.0f, 1, [](float a, float v) { return v < a ? v : a; });
}

float vMax64(const float *x, int64_t n) {
    return fold(x, n, x ? x[0] : 0.0f, 1, [](float a, float v) { return v > a ? v : a; });
}

float vMinAbs64(const float *x, int64_t n) {
    return fold(x, n, x ? std::fabs(x[0]) : 0.0f, 1,
                [](float a, float v) { return std::fabs(v) < a ? std::fabs(v) : a; });
}

float vMaxAbs64(const float *x, int64_t n) {
    return fold(x, n, x ? std::fabs(x[0]) : 0.0f, 1,
                [](float a, float v) { return std::fabs(v) > a ? std::fabs(v) : a; });
}

// The strict comparison keeps the earlier of two equal magnitudes, so (-2, 2) gives -2.
float vAMin64(const float *x, int64_t n) {
    return fold(x, n, x ? x[0] : 0.0f, 1, [](float a, float v) { return std::fabs(v) < std::fabs(a) ? v : a; });
}

float vAMax64(const float *x, int64_t n) {
    return fold(x, n, x ? x[0] : 0.0f, 1, [](float a, float v) { return std::fabs(v) > std::fabs(a) ? v : a; });
}

float vvDot64(const float *x, const float *y, int64_t n) {
    if (!x || !y) return 0.0f;
    float sum = 0.0f;
    for (int64_t i = 0; i < n; ++i) sum += x[i] * y[i];
    return sum;
}

float vvRMS64(const float *x, const float *y, int64_t n) {
    if (!x || !y || n < 1) return 0.0f;
    float sum = 0.0f;
    for (int64_t i = 0; i < n; ++i) sum += (x[i] - y[i]) * (x[i] - y[i]);
    return std::sqrt(sum / float(n));
}

// Least-squares factor s that brings s * y closest to x, namely x.y / y.y. For x = (2, 4) and y =
// (1, 2) it is 10 / 5 = 2. A y of zeros gives 0 instead of a division by zero.
float vvGetScale64(const float *x, const float *y, int64_t n) {
    const float yy = vvDot64(y, y, n);
    return (x && yy != 0.0f) ? vvDot64(x, y, n) / yy : 0.0f;
}

float vvScale64(const float *x, float *y, int64_t n) {
    const float s = vvGetScale64(x, y, n);
    vsMult64(y, n, s);
    return s;
}

// Finds the complex factor c in x = c * y as sum(x * y) / sum(y * y), with no conjugation. Both
// vectors hold n real values followed by n imaginary ones. The result is the negated phase of c in
// degrees, so c = i returns about -90.
float vvGetScaleRI64(const float *x, const float *y, int64_t n, float *cr, float *ci) {
    if (!x || !y || !cr || !ci || n < 1) return 0.0f;
    *cr = *ci = 0.0f;
    const float *xi = x + n, *yi = y + n;
    float p = 0.0f, q = 0.0f, r = 0.0f, s = 0.0f;
    for (int64_t i = 0; i < n; ++i) {
        // p and q gather the real and imaginary parts of sum(y * y), and r and s those of sum(x *
        // y).
        p += y[i] * y[i] - yi[i] * yi[i];
        q += float(2.0 * y[i] * yi[i]);
        r += x[i] * y[i] - xi[i] * yi[i];
        s += xi[i] * y[i] + x[i] * yi[i];
    }
    const float d = p * p + q * q;
    // Without conjugation the sum can cancel even for a nonzero y, such as (1, i). The factor then
    // stays 0.
    if (d == 0.0f) return 0.0f;
    *cr = (r * p + s * q) / d;
    *ci = (s * p - r * q) / d;
    return float(std::atan2(-double(*ci), double(*cr)) * 180.0 / 3.14159265);
}

float vvPearsonR64(const float *x, const float *y, int64_t n) {
    if (!x || !y || n < 1) return 0.0f;
    // Dividing both vectors by their largest magnitude keeps the squares within float range. A
    // common factor does not alter the correlation.
    const float big = std::max(vMaxAbs64(x, n), vMaxAbs64(y, n));
    const float s = big == 0.0f ? 1.0f : 1.0f / big;
    float sx = 0, sxx = 0, sy = 0, syy = 0, sxy = 0;
    for (int64_t i = 0; i < n; ++i) {
        const float a = s * x[i], b = s * y[i];
        sx += a;
        sxx += a * a;
        sy += b;
        syy += b * b;
        sxy += a * b;
    }
    const double dn = double(n);
    const float a = float(sxx - double(sx) * sx / dn);
    const float b = float(syy - double(sy) * sy / dn);
    const float e = float(sxy - double(sx) * sy / dn);
    // Rounding can leave a variance term slightly negative, so the root is taken of the magnitude.
    // A constant vector normally brings the product to 0, and the result is then 0.
    const float den = std::sqrt(std::fabs(a * b));
    return den == 0.0f ? 0.0f : e / den;
}

// Gathers every step-th element into a packed vector. In a matrix with rows of 4, src + 2 with
// step 4 reads column 2. putVec64 does the reverse and leaves the elements between untouched.
int getVec64(const float *src, float *dst, int64_t n, int64_t step) {
    if (!src || !dst) return 0;
    for (int64_t i = 0; i < n; ++i) dst[i] = src[i * step];
    return 0;
}

int putVec64(float *dst, const float *src, int64_t n, int64_t step) {
    if (!src || !dst) return 0;
    for (int64_t i = 0; i < n; ++i) dst[i * step] = src[i];
    return 0;
}

// qsort callback. It compares rather than subtracts, since a difference such as 0.3 would truncate
// to 0 and read as equal. The vector must hold no NaN, which would compare equal to everything and
// leave the order inconsistent.
int rSortProc(const void *a, const void *b) {
    const float u = *static_cast<const float *>(a), v = *static_cast<const float *>(b);
    return u > v ? 1 : (u < v ? -1 : 0);
}

int rASortProc(const void *a, const void *b) {
    const float u = std::fabs(*static_cast<const float *>(a));
    const float v = std::fabs(*static_cast<const float *>(b));
    return u > v ? 1 : (u < v ? -1 : 0);
}

int vSort64(float *x, int64_t n) {
    if (x && n > 0) std::qsort(x, size_t(n), sizeof(float), rSortProc);
    return 0;
}

int vASort64(float *x, int64_t n) {
    if (x && n > 0) std::qsort(x, size_t(n), sizeof(float), rASortProc);
    return 0;
}

int iFindLoc(int v, const int *list, int n) {
    if (!list) return -1;
    for (int i = 0; i < n; ++i)
        if (list[i] == v) return i;
    return -1;
}

// Packs the values whose magnitude exceeds t to the front, in their old order, and returns how
// many there are. With t = 1, (0.5, 3, -1, -2) returns 2 and starts with 3, -2. Values equal to
// the limit and NaNs are dropped, and elements past the returned count keep their old contents.
int64_t vecDeZero64(float *x, int64_t n, double t) {
    if (!x || n < 1) return 0;
    const float lim = float(t);
    int64_t kept = 0;
    for (int64_t i = 0; i < n; ++i)
        if (x[i] < -lim || x[i] > lim) x[kept++] = x[i];
    return kept;
}

int vByteSwap64(float *x, int64_t n) {
    // bit_cast carries the bit pattern across unchanged, where an ordinary conversion would
    // convert the numeric value.
    return eachOf(x, n, [](float v) { return std::bit_cast<float>(swapWord(std::bit_cast<uint32_t>(v))); });
}

int iByteSwap64(int *x, int64_t n) {
    if (!x) return 0;
    for (int64_t i = 0; i < n; ++i) x[i] = int(swapWord(uint32_t(x[i])));
    return 0;
}

// Stretches or shrinks m input points to n output points: (0, 10, 20) with n = 5 gives 0, 5, 10,
// 15, 20. dst must not overlap src, since an overwritten input can be needed again for the next
// points.
int vInterpol64(float *dst, const float *src, int64_t m, int64_t n) {
    if (!dst || !src || m <= 0) return 0;
    for (int64_t i = 0; i < n; ++i) {
        const Stencil s = stencil(i, m, n);
        dst[i] = float(s.f * src[s.next] + src[s.g] * (1.0 - s.f));
    }
    return 0;
}

int bilinInterp2D64(const float *src, int64_t nx, int64_t ny, float *dst, int64_t mx, int64_t my) {
    if (!src || !dst || nx <= 0 || ny <= 0 || mx <= 0) return 0;
    for (int64_t r = 0; r < my; ++r) {
        const Stencil sy = stencil(r, ny, my);
        const float *row = src + sy.g * nx, *nextRow = src + sy.next * nx;
        for (int64_t c = 0; c < mx; ++c) {
            const Stencil sx = stencil(c, nx, mx);
            const double wx = sx.f, wy = sy.f;
            // The four weights sum to 1. On the last row or column the neighbour index repeats, so
            // the reads stay inside the source.
            dst[r * mx + c] = float(wx * wy * nextRow[sx.next] + (1 - wx) * wy * nextRow[sx.g] +
                                    wx * (1 - wy) * row[sx.next] + (1 - wx) * (1 - wy) * row[sx.g]);
        }
    }
    return 0;
}

// p0 and p1 are in degrees. Points are numbered from 1 and end is exclusive, so covering all n
// points takes end = n + 1. With n = 4, p0 = 0 and p1 = 180, point 3 turns by 2 * 180 / 4 = 90
// degrees.
int phaseRI64(float *re, float *im, int64_t first, int64_t end, int64_t n, float p0, float p1) {
    if (!re || !im || n <= 0 || (p0 == 0 && p1 == 0)) return 0;
    const float p0r = p0 * 6.2831853f / 360.0f, p1r = p1 * 6.2831853f / 360.0f;
    for (int64_t k = std::max<int64_t>(first, 1); k < end; ++k)
        rotate(re[k - 1], im[k - 1], p0r + float(k - 1) * p1r / float(n));
    return 0;
}

// The angles in ph are radians, unlike the degrees phaseRI64 takes.
int phaseRIP64(float *re, float *im, const float *ph, int64_t n) {
    if (!re || !im || !ph) return 0;
    for (int64_t i = 0; i < n; ++i) rotate(re[i], im[i], ph[i]);
    return 0;
}

// dst must be separate from src because later windows still read earlier inputs. A w of 0 or less
// leaves dst untouched, whereas nCenter64 then copies src.
int nSmooth64(const float *src, float *dst, int64_t n, int64_t w) {
    if (!src || !dst || n <= 0 || w <= 0) return 0;
    for (int64_t k = 0; k < n; ++k) dst[k] = windowMean(src, n, k, w);
    return 0;
}

int nCenter64(const float *src, float *dst, int64_t n, int64_t w) {
    if (!src || !dst || n <= 0) return 0;
    for (int64_t k = 0; k < n; ++k) dst[k] = w > 0 ? src[k] - windowMean(src, n, k, w) : src[k];
    return 0;
}

// Replaces each block of step values by its weighted sum, packed at the front of x. Writing in
// place works because index k never lies beyond the start of block k. total should be a multiple
// of step, as a block once started is read in full.
int coAdd64(float *x, int64_t total, const float *wts, int64_t step) {
    if (!x || !wts || step <= 0) return 0;
    for (int64_t k = 0; k * step < total; ++k) {
        float sum = 0.0f;
        for (int64_t i = 0; i < step; ++i) sum += x[k * step + i] * wts[i];
        x[k] = sum;
    }
    return 0;
}

int vAbsCor64(float *dst, const float *spec, const float *bg, int64_t n, float c, float thresh) {
    if (!dst || !spec || !bg) return 0;
    for (int64_t i = 0; i < n; ++i) {
        const float b = bg[i], m = b * c;
        // A weak background with a signal above its scaled level is set to 0 instead of giving a
        // negative logarithm.
        if (b < thresh && spec[i] > m) {
            dst[i] = 0.0f;
            continue;
        }
        // A zero reference counts as ratio 1, which gives 0. Otherwise the result is minus the
        // base-10 logarithm of the ratio: spec = 10, bg = 50 and c = 2 give 10 / 100 and so 1. A
        // zero ratio is stored as 0 to avoid an infinity.
        const float r = m == 0.0f ? 1.0f : spec[i] / m;
        dst[i] = r == 0.0f ? 0.0f : float(-std::log10(std::fabs(double(r))));
    }
    return 0;
}

int vPairDistro2D(float *hist, const float *data, int nx, int ny) {
    return pairDistro(hist, data, nx, ny, 1, "pairDistro2D");
}

int vPairDistro3D(float *hist, const float *data, int nx, int ny, int nz) {
    return pairDistro(hist, data, nx, ny, nz, "pairDistro3D");
}

}  // namespace vl
