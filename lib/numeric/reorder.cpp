/*
 * Rearranges sample vectors inside the caller's buffer: rotations, shifts, zero fills, mirror
 * images, interleaving, phase and scale steps, a Hadamard transform, Gaussian noise and a band
 * filter. The int shift functions forward to the 64-bit ones, both circular shifts end in
 * circularShift, and mirror hands its centred case to htMirror or htMirror2. Where source and
 * result overlap, the direction of a loop or an early memmove keeps words from being overwritten
 * before they are read. Lasting state is limited to the spare deviates of the two random
 * generators.
 */
#include "numeric/reorder.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vl {
namespace {

constexpr float kTwoPi = 6.2831853f;

// Moving a complex point as one element keeps re ahead of im when std::reverse turns the order
// round.
struct Pair {
    float re, im;
};
Pair *pairs(float *x) { return reinterpret_cast<Pair *>(x); }

inline float negated(float v) { return std::bit_cast<float>(std::bit_cast<uint32_t>(v) ^ 0x80000000u); }

void negate(float *x, int64_t n) {
    for (int64_t i = 0; i < n; ++i) x[i] = negated(x[i]);
}

void scale(float *x, int64_t n, float r) {
    for (int64_t i = 0; i < n; ++i) x[i] *= r;
}

// Rotation that brings word (or point) k of n to the front.
int64_t halfRotation(int64_t n, int inverse) {
    // For odd n the two rotations differ but add up to n, so one undoes the other. With n = 5,
    // forward rotates by 3 and turns 0 1 2 3 4 into 3 4 0 1 2; the inverse rotates by 2 and
    // restores it.
    if (n % 2 == 0) return n / 2;
    return inverse ? (n - 1) / 2 : (n + 1) / 2;
}

// y[i] = e[i + k] for the endless extension e of x, e[j + n] = +-e[j].
void circularShift(float *x, int64_t n, int64_t k, float *work, int neg) {
    if (!x || !work || n <= 0 || k == 0) return;
    // With neg set, a word returns to its own sign after two wraps, so the pattern repeats after
    // 2n. For n = 4 and k = 5, y[0] is -x[1] (one wrap) and y[3] is x[0] (two wraps).
    const int64_t period = neg ? 2 * n : n;
    k %= period;
    if (k < 0) k += period;
    for (int64_t i = 0; i < n; ++i) {
        int64_t j = i + k;
        float v = x[j % n];
        work[i] = (neg && (j / n) % 2) ? negated(v) : v;
    }
    std::memcpy(x, work, sizeof(float) * size_t(n));
}

// Shared body of htMirror and htMirror2.
void halfMirror(float *x, int n, bool neg) {
    if (!x || n <= 0) return;
    // The copy moves to the middle first, and both flanks are then filled from it in wrapped, not
    // reversed, order: a b c d becomes c d a b c d a b, with the outer words negated on request.
    // The buffer needs n + 2h words, which is 9 for n = 5.
    const int h = n / 2;
    std::memmove(x + h, x, sizeof(float) * size_t(n));
    for (int i = 0; i < h; ++i) x[i] = neg ? negated(x[n + i]) : x[n + i];
    for (int i = 0; i < h; ++i) x[n + h + i] = neg ? negated(x[h + i]) : x[h + i];
}

// Each generator keeps its own spare deviate.
struct Spare {
    bool pending = false;
    double value = 0.0;
};
Spare floatSpare, doubleSpare;

constexpr float kRandScale = 4.656612873e-10f;  // 2^-31

}  // namespace

int reorder(float *x, int n, int inverse) {
    if (x && n > 0) std::rotate(x, x + halfRotation(n, inverse), x + n);
    return 0;
}

int c_reorder(float *x, int n, int inverse) {
    if (x && n > 0) std::rotate(x, x + 2 * halfRotation(n, inverse), x + 2 * int64_t(n));
    return 0;
}

int reorder2(float *x, int n) {
    if (!x || n <= 0) return 0;
    // Each part is reversed on its own, the first taking the middle word of an odd n: 0 1 2 3 4
    // becomes 2 1 0 4 3. A second call restores the order.
    const int first = (n + 1) / 2;
    std::reverse(x, x + first);
    std::reverse(x + first, x + n);
    return 0;
}

int c_reorder2(float *x, int n) {
    if (!x || n <= 0) return 0;
    const int first = (n + 1) / 2;
    std::reverse(pairs(x), pairs(x) + first);
    std::reverse(pairs(x) + first, pairs(x) + n);
    return 0;
}

int c_reverse(float *x, int n) {
    if (x && n > 0) std::reverse(pairs(x), pairs(x) + n);
    return 0;
}

int lShift64(float *x, int64_t n, int64_t k) {
    if (!x || n <= 0 || k == 0) return 0;
    // INT64_MIN has no positive counterpart. INT64_MAX does the same job, since a shift of n or
    // more clears the whole vector.
    if (k < 0) return rShift64(x, n, k == INT64_MIN ? INT64_MAX : -k);
    const int64_t zeros = std::min(k, n);
    if (k < n) std::memmove(x, x + k, sizeof(float) * size_t(n - k));
    std::fill(x + n - zeros, x + n, 0.0f);
    return 0;
}

int rShift64(float *x, int64_t n, int64_t k) {
    if (!x || n <= 0 || k == 0) return 0;
    if (k < 0) return lShift64(x, n, k == INT64_MIN ? INT64_MAX : -k);
    const int64_t zeros = std::min(k, n);
    if (k < n) std::memmove(x + k, x, sizeof(float) * size_t(n - k));
    std::fill(x, x + zeros, 0.0f);
    return 0;
}

int clShift64(float *x, int64_t n, int64_t k, float *work, int neg) {
    circularShift(x, n, k, work, neg);
    return 0;
}

int crShift64(float *x, int64_t n, int64_t k, float *work, int neg) {
    // A right shift by k is a left shift by -k; reduce first so -k cannot overflow.
    if (n > 0) circularShift(x, n, -(k % (2 * n)), work, neg);
    return 0;
}

int lShift(float *x, int n, int k) { return lShift64(x, n, k); }
int rShift(float *x, int n, int k) { return rShift64(x, n, k); }
int clShift(float *x, int n, int k, float *work, int neg) { return clShift64(x, n, k, work, neg); }
int crShift(float *x, int n, int k, float *work, int neg) { return crShift64(x, n, k, work, neg); }

int zfTail(float *x, int n, int z) {
    if (x && n > 0 && z > 0) std::fill(x + n, x + n + z, 0.0f);
    return 0;
}

int zfRep(float *x, int n, int z) {
    if (!x || n <= 0) return 0;
    for (int i = 0; i < z; ++i) x[n + i] = x[i % n];
    return 0;
}

int zfMid(float *x, int n, int z) {
    if (!x || n < 0 || z <= 0) return 0;
    // An odd n leaves its extra word in the upper part: a b c d e with z = 3 becomes a b 0 0 0 c d
    // e. The upper part must move before the gap is cleared.
    const int h = n / 2;
    std::memmove(x + h + z, x + h, sizeof(float) * size_t(n - h));
    std::fill(x + h, x + h + z, 0.0f);
    return 0;
}

int zfInter(float *x, int n, int z, int size) {
    if (!x || n <= 0 || size <= 0) return 0;
    int64_t used = n;
    if (z > 0) {
        const int64_t step = int64_t(z) + 1;
        // Working down from the last word is essential, because k * step is never below k and an
        // upward loop would overwrite words still to be read. With n = 3 and z = 1, a b c becomes
        // a 0 b 0 c 0.
        for (int64_t k = n - 1; k >= 0; --k) {
            x[k * step] = x[k];
            std::fill(x + k * step + 1, x + (k + 1) * step, 0.0f);
        }
        used = n * step;
    }
    if (used < size) std::fill(x + used, x + size, 0.0f);
    return 0;
}

int c_modulus(float *x, int first, int end) {
    if (!x) return 0;
    for (int k = std::max(first, 1); k < end; ++k) {
        double re = x[2 * (k - 1)], im = x[2 * (k - 1) + 1];
        // The modulus replaces the real word; the imaginary word keeps its old value.
        x[2 * (k - 1)] = float(std::sqrt(re * re + im * im));
    }
    return 0;
}

int c_phase(float *x, int first, int end, int n, float p0, float p1) {
    if (!x || n <= 0) return 0;
    const float p0r = p0 * kTwoPi / 360.0f, p1r = p1 * kTwoPi / 360.0f;
    for (int k = std::max(first, 1); k < end; ++k) {
        // The first-order term grows by p1/n per point and uses the full n even for a partial
        // range, so a vector may be processed in pieces. With p0 = 0, p1 = 360 and n = 4, point 2
        // turns by 90 degrees and (1, 0) becomes (0, 1).
        const double phi = p0r + float(k - 1) * p1r / float(n);
        const double c = std::cos(phi), s = std::sin(phi);
        float *p = x + 2 * int64_t(k - 1);
        const double re = p[0], im = p[1];
        p[0] = float(re * c - im * s);
        p[1] = float(re * s + im * c);
    }
    return 0;
}

int c_scale(float *x, int n) {
    if (x && n > 0) scale(x, 2 * int64_t(n), 1.0f / float(n));
    return 0;
}

int r_scale(float *x, int n) {
    if (x && n > 0) scale(x, n, 1.0f / float(n));
    return 0;
}

int ri2c(const float *re, const float *im, float *out, int n) {
    if (!re || !im || !out || n <= 0) return 0;
    // Going down allows out to start at re: words 2i and 2i + 1 lie at or above i, so the lower
    // real parts are still intact. im must then lie elsewhere.
    for (int64_t i = n - 1; i >= 0; --i) {
        const float r = re[i], m = im[i];
        out[2 * i] = r;
        out[2 * i + 1] = m;
    }
    return 0;
}

int c2ri(const float *src, float *re, float *im, int n) {
    if (!src || !re || !im || n <= 0) return 0;
    // Going up allows re to be src itself, as word i is written after pair i has been read.
    for (int64_t i = 0; i < n; ++i) {
        const float r = src[2 * i], m = src[2 * i + 1];
        re[i] = r;
        im[i] = m;
    }
    return 0;
}

int vAlt2(float *x, int n) {
    if (!x) return 0;
    // Flips every second complex point. n counts words, and a remainder of fewer than four stays
    // unchanged.
    for (int g = 0; g < n / 4; ++g) {
        x[4 * g + 2] = negated(x[4 * g + 2]);
        x[4 * g + 3] = negated(x[4 * g + 3]);
    }
    return 0;
}

int vI2R(float *x, int n) {
    if (!x) return 0;
    for (int i = 0; i < n; ++i) x[i] = float(std::bit_cast<int32_t>(x[i]));
    return 0;
}

// Float words to 32-bit integer words: rounded to nearest, saturated at the int
// range, NaN to 0.
int vR2I(float *x, int n) {
    if (!x) return 0;
    for (int i = 0; i < n; ++i) {
        // A double holds both int limits exactly, whereas a float would round INT32_MAX up to
        // 2^31.
        const double v = x[i];
        int32_t k = 0;
        if (v >= double(INT32_MAX)) {
            k = INT32_MAX;
        } else if (v <= double(INT32_MIN)) {
            k = INT32_MIN;
        } else if (v == v) {
            k = int32_t(std::lround(v));
        }
        x[i] = std::bit_cast<float>(k);
    }
    return 0;
}

int mirror(float *x, int n, int left, int invL, int invR, int centre) {
    if (!x || n <= 0) return 0;
    if (centre) return (invL || invR) ? htMirror(x, n) : htMirror2(x, n);
    // With left set, the original stays in the left half and a b c becomes a b c c b a; otherwise
    // it moves right and gives c b a a b c. The signs are applied afterwards, by half, whichever
    // half holds the original.
    if (left) {
        for (int i = 0; i < n; ++i) x[n + i] = x[n - 1 - i];
    } else {
        std::memcpy(x + n, x, sizeof(float) * size_t(n));
        for (int i = 0; i < n; ++i) x[n - 1 - i] = x[n + i];
    }
    if (invL) negate(x, n);
    if (invR) negate(x + n, n);
    return 0;
}

int htMirror(float *x, int n) {
    halfMirror(x, n, true);
    return 0;
}

int htMirror2(float *x, int n) {
    halfMirror(x, n, false);
    return 0;
}

int htMirrorC(float *x, int n) {
    if (!x || n <= 0) return 0;
    const int h = n / 2;
    Pair *p = pairs(x);
    std::memmove(p + h, p, sizeof(Pair) * size_t(n));
    // The wrapped flanks keep just the negated real part; their imaginary part is set to zero.
    for (int i = 0; i < h; ++i) p[i] = {negated(p[n + i].re), 0.0f};
    for (int i = 0; i < h; ++i) p[n + h + i] = {negated(p[h + i].re), 0.0f};
    return 0;
}

int lpMirror(float *x, int n, int neg) {
    if (!x || n <= 0) return 0;
    // The first word becomes the shared centre, so the result has 2n - 1 words: a b c gives c b a
    // b c. With neg the centre keeps its sign.
    std::memmove(x + n - 1, x, sizeof(float) * size_t(n));
    for (int i = 0; i < n - 1; ++i) x[i] = neg ? negated(x[2 * n - 2 - i]) : x[2 * n - 2 - i];
    return 0;
}

int64_t nextPower264(int64_t n) {
    // Any n up to 1 gives 1, and doubling stops at 2^62 so that p cannot overflow.
    int64_t p = 1;
    while (p < n && p <= INT64_MAX / 2) p *= 2;
    return p;
}

int nextPower2(int n) { return int(nextPower264(n)); }

// Widens the region lo..hi (1-based, inclusive) about its middle to a multiple of step, or for a
// negative step to a power of -step. With n = 16 and step = 4, 3..7 has size 5, grows to 8 and
// becomes 2..9.
int roundReg(int *lo, int *hi, int n, int step) {
    if (!lo || !hi || (step >= -1 && step <= 1)) return 0;
    const int64_t size = int64_t(*hi) - *lo + 1;
    int64_t s = 0;
    if (step >= 2) {
        s = size <= 0 ? 0 : (size + step - 1) / step * step;
    } else {
        s = 1;
        while (s < size) s *= -int64_t(step);
    }
    const int64_t lo1 = *lo - (s - size) / 2;  // s >= size, so this is the floor
    const int64_t hi1 = lo1 + s - 1;
    // A region that runs past one end is extended at the other: 12..16 becomes 9..16 and 1..5
    // becomes 1..8. If the rounded size exceeds n, the clamps cut it back to 1..n.
    int64_t newLo = hi1 > n ? n - s + 1 : lo1;
    int64_t newHi = lo1 <= 0 ? s : hi1;
    *lo = int(std::clamp<int64_t>(newLo, 1, std::max(n, 1)));
    *hi = int(std::clamp<int64_t>(newHi, 1, std::max(n, 1)));
    return 0;
}

// Fast Hadamard transform whose output k combines the input with signs that change k times; for n
// = 4 they are ++++, ++--, +--+ and +-+-. Swapping sum and difference for odd j gives this order.
// Each stage reads from a copy in work, which needs n words, because its interleaved results would
// overwrite pending input. A length that is no power of two returns 1 with x untouched.
int hadamard64(float *x, float *work, int64_t n, int inv) {
    if (!x || n <= 1) return 0;
    if ((n & (n - 1)) != 0) return 1;
    for (int64_t b = 2; b <= n; b *= 2) {
        std::memcpy(work, x, sizeof(float) * size_t(n));
        for (int64_t s = 0; s < n; s += b) {
            for (int64_t j = 0; j < b / 2; ++j) {
                const float u = work[s + j], v = work[s + j + b / 2];
                x[s + 2 * j] = (j % 2) ? u - v : u + v;
                x[s + 2 * j + 1] = (j % 2) ? u + v : u - v;
            }
        }
    }
    // Two transforms multiply the data by n, so a second call with inv set restores the input.
    if (inv) scale(x, n, 1.0f / float(n));
    return 0;
}

int hadamard(float *x, float *work, int n, int inv) { return hadamard64(x, work, n, inv); }

// Polar method: a random point inside the unit circle yields two normal deviates, one returned now
// and one kept for the next call. Points with s = 0 are redrawn because the logarithm needs s > 0.
// gaussRandD does the same in double precision, and both draw from random(), so calls to one
// change what the other gets.
float gaussRand() {
    if (floatSpare.pending) {
        floatSpare.pending = false;
        return float(floatSpare.value);
    }
    float u1, u2, s;
    do {
        u1 = float(2.0 * double(float(random()) * kRandScale) - 1.0);
        u2 = float(2.0 * double(float(random()) * kRandScale) - 1.0);
        s = float(double(u1) * u1 + double(u2) * u2);
    } while (s >= 1.0f || s == 0.0f);
    const float fac = float(std::sqrt(-2.0 * std::log(double(s)) / s));
    floatSpare = {true, u1 * fac};
    return u2 * fac;
}

double gaussRandD() {
    if (doubleSpare.pending) {
        doubleSpare.pending = false;
        return doubleSpare.value;
    }
    double u1, u2, s;
    do {
        u1 = 2.0 * (double(random()) / 2147483648.0) - 1.0;
        u2 = 2.0 * (double(random()) / 2147483648.0) - 1.0;
        s = u1 * u1 + u2 * u2;
    } while (s >= 1.0 || s == 0.0);
    const double fac = std::sqrt(-2.0 * std::log(s) / s);
    doubleSpare = {true, u1 * fac};
    return u2 * fac;
}

int vAddGNoise64(float *x, int64_t n, float sd) {
    // A zero sd returns before drawing, so the random sequence does not advance.
    if (!x || n <= 0 || sd == 0.0f) return 0;
    for (int64_t i = 0; i < n; ++i) x[i] += gaussRand() * sd;
    return 0;
}

int deldiag(float *re, float *im, int n, int /*ny*/, int quad, int row, float slope, float x0, float gw, int w,
            int code) {
    if (code < 0 || code > 3) return 1;
    if (!re || n <= 0) return 0;
    // x0 is a 1-based position and c a 0-based index: row = 10, slope = 1 and x0 = 1 give c = 10.
    // The band c - w..c + w is then clipped to the vector.
    const int64_t c = int64_t(float(row) * slope + x0 - 1.0f);
    const int64_t lo = std::max<int64_t>(c - w, 0), hi = std::min<int64_t>(c + w, n - 1);
    for (int64_t j = lo; j <= hi; ++j) {
        const double d = double(j - c);
        double f = 0.0;  // the notch is 0 on the diagonal, also for a band of width 0
        // Codes 1 and 2 rise from 0 at the centre to 1 at distance w, linearly or along a sine;
        // for w = 2, code 1 gives 1, 0.5, 0, 0.5, 1. Code 3 is an inverted Gaussian that reaches
        // one half at distance gw. Code 0 clears the band.
        switch (code) {
        case 1: f = w > 0 ? std::fabs(d) / w : 0.0; break;
        case 2: f = w > 0 ? 1.0 - std::sin((d + w) * 3.14159265358979 / (2.0 * w)) : 0.0; break;
        case 3: f = gw > 0 ? 1.0 - std::exp(-std::log(2.0) * d * d / (double(gw) * gw)) : 0.0; break;
        default: break;
        }
        re[j] = code == 0 ? 0.0f : float(re[j] * f);
        if (quad != 1 && im) im[j] = code == 0 ? 0.0f : float(im[j] * f);
    }
    return 0;
}

}  // namespace vl
