// Mixed-radix FFT after Swarztrauber's FFTPACK: n is factored by trial divisors
// (3, 4, 2, 5 for the complex transform, 4, 2, 3, 5 for the real one, then 7, 9,
// 11, ...), and one self-sorting pass runs per factor, ping-ponging between the
// data and the table's scratch area. The complex passes of counts with a
// power-of-two part of four or more take the 2 and the 4s last.
//
// Pass structure (l1 = product of the factors before this one, ip = this factor,
// ido = n / (l1 ip)): block k of ip * ido points is cut into ip runs of ido
// points; for every offset i the ip values at i, i + ido, ... get an ip-point DFT,
// and output j of that DFT is multiplied by exp(+-2 pi i * i j l1 / n) and
// stored in run j of the output. The real transforms run the same passes on
// Hermitian blocks kept in half-complex order, which halves the work.
//
// The passes run on vectors of four or eight floats (see below); the file is
// compiled with -O3 so that the compiler unswitches their loops.
#include "numeric/fftpack.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vl {
namespace {

constexpr float kTwoPi = 6.2831855f;  // 2 pi as FFTPACK takes it
constexpr int kMaxFactors = 13;       // room in the table's factor list

#define VL_FFT_INLINE inline __attribute__((always_inline))

// A complex value, or L of them when R is a vector of L floats.
template <class R>
struct Cplx {
    R re, im;
};
using Cx = Cplx<float>;
template <class R>
VL_FFT_INLINE Cplx<R> operator+(Cplx<R> a, Cplx<R> b) {
    return {a.re + b.re, a.im + b.im};
}
template <class R>
VL_FFT_INLINE Cplx<R> operator-(Cplx<R> a, Cplx<R> b) {
    return {a.re - b.re, a.im - b.im};
}
template <class R>
VL_FFT_INLINE Cplx<R> operator*(float s, Cplx<R> a) {
    return {s * a.re, s * a.im};
}
inline Cx conj(Cx a) { return {a.re, -a.im}; }
// a * w for Sign > 0, a * conj(w) for Sign < 0; w may be one value for all
// lanes of a (W = float) or one per lane. w comes by reference: clang refuses
// a wide vector passed by value from a function compiled for AVX-512 (a
// masked pass) to one that is not, even when the call is inlined.
template <int Sign, class R, class W>
VL_FFT_INLINE Cplx<R> rot(Cplx<R> a, const W &wr, const W &wi) {
    if constexpr (Sign > 0) return {a.re * wr - a.im * wi, a.re * wi + a.im * wr};
    return {a.re * wr + a.im * wi, a.im * wr - a.re * wi};
}
template <int Sign, class R, class W>
VL_FFT_INLINE Cplx<R> rot(Cplx<R> a, Cplx<W> w) {
    return rot<Sign>(a, w.re, w.im);
}
// a * (Sign i)
template <int Sign, class R>
VL_FFT_INLINE Cplx<R> timesI(Cplx<R> a) {
    if constexpr (Sign > 0) return {-a.im, a.re};
    return {a.im, -a.re};
}

// ---- vectors of L floats ----------------------------------------------------
// The passes are written once for a vector of L floats: L = 4 is SSE, which
// every x86-64 processor has. Everything they call is inlined into the pass
// drivers, so that a driver compiled for wider registers runs the same code on
// L = 8 (GCC/Clang vector extensions).

template <int L>
struct VecOf {
    typedef float type __attribute__((vector_size(4 * L)));
};
template <int L>
using Vec = typename VecOf<L>::type;
template <class V>
constexpr int lanes = int(sizeof(V) / sizeof(float));

template <int L>
VL_FFT_INLINE Vec<L> loadv(const float *p) {
    Vec<L> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
VL_FFT_INLINE void storev(float *p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// Elements Off, Off + 2, Off + 4, ... of a and b taken end to end.
template <int Off, class V, size_t... I>
VL_FFT_INLINE V every2(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (Off + 2 * int(I))...);
}
template <int Off, class V>
VL_FFT_INLINE V every2(V a, V b) {
    if constexpr (lanes<V> == 8) {
        // Within each half first, then the middle quarters swapped: two
        // instructions where the one-step form takes three.
        const V t =
            __builtin_shufflevector(a, b, Off, Off + 2, Off + 8, Off + 10, Off + 4, Off + 6, Off + 12, Off + 14);
        return __builtin_shufflevector(t, t, 0, 1, 4, 5, 2, 3, 6, 7);
    }
    return every2<Off>(a, b, std::make_index_sequence<lanes<V>>{});
}

// a and b end to end: one vector of twice the length.
template <class H, size_t... I>
VL_FFT_INLINE auto join(H lo, H hi, std::index_sequence<I...>) {
    return __builtin_shufflevector(lo, hi, int(I)...);
}
template <class H>
VL_FFT_INLINE auto join(H lo, H hi) {
    return join(lo, hi, std::make_index_sequence<2 * lanes<H>>{});
}

// Points Half .. Half + L/2 - 1 of re and im as interleaved pairs.
template <int Half, class V, size_t... I>
VL_FFT_INLINE V interleave(V re, V im, std::index_sequence<I...>) {
    return __builtin_shufflevector(re, im, ((I % 2 ? lanes<V> : 0) + Half + int(I) / 2)...);
}

// L points split into real and imaginary parts.
template <int L>
using CV = Cplx<Vec<L>>;

template <class V, size_t... I>
VL_FFT_INLINE V reversed(V v, std::index_sequence<I...>) {
    return __builtin_shufflevector(v, v, (lanes<V> - 1 - int(I))...);
}
template <class V>
VL_FFT_INLINE V reversed(V v) {
    return reversed(v, std::make_index_sequence<lanes<V>>{});
}

template <int L>
VL_FFT_INLINE CV<L> loadInterleaved(const float *p) {
    const Vec<L> a = loadv<L>(p), b = loadv<L>(p + L);
    return {every2<0>(a, b), every2<1>(a, b)};
}
template <class V>
VL_FFT_INLINE void storeInterleaved(float *p, Cplx<V> v) {
    constexpr int L = lanes<V>;
    storev(p, interleave<0>(v.re, v.im, std::make_index_sequence<L>{}));
    storev(p + L, interleave<L / 2>(v.re, v.im, std::make_index_sequence<L>{}));
}

template <int Stride, int L, size_t... I>
VL_FFT_INLINE Vec<L> gatherEvery(const float *p, std::index_sequence<I...>) {
    return Vec<L>{p[Stride * I]...};
}

constexpr bool powerOfTwo(int s) { return (s & (s - 1)) == 0; }

// v holds S * L floats in order; out[t] gets floats t, t + S, t + 2S, ...
// The even and odd floats are parted first, then each half recursively.
template <int S, class V>
VL_FFT_INLINE void dealVectors(const V (&v)[S], V (&out)[S]) {
    if constexpr (S == 1) {
        out[0] = v[0];
    } else {
        V even[S / 2], odd[S / 2], evenOut[S / 2], oddOut[S / 2];
        for (int a = 0; a < S / 2; ++a) {
            even[a] = every2<0>(v[2 * a], v[2 * a + 1]);
            odd[a] = every2<1>(v[2 * a], v[2 * a + 1]);
        }
        dealVectors<S / 2>(even, evenOut);
        dealVectors<S / 2>(odd, oddOut);
        for (int t = 0; t < S / 2; ++t) {
            out[2 * t] = evenOut[t];
            out[2 * t + 1] = oddOut[t];
        }
    }
}

// The inverse of dealVectors.
template <int S, class V>
VL_FFT_INLINE void collectVectors(const V (&in)[S], V (&v)[S]) {
    if constexpr (S == 1) {
        v[0] = in[0];
    } else {
        V evenIn[S / 2], oddIn[S / 2], even[S / 2], odd[S / 2];
        for (int t = 0; t < S / 2; ++t) {
            evenIn[t] = in[2 * t];
            oddIn[t] = in[2 * t + 1];
        }
        collectVectors<S / 2>(evenIn, even);
        collectVectors<S / 2>(oddIn, odd);
        for (int a = 0; a < S / 2; ++a) {
            v[2 * a] = interleave<0>(even[a], odd[a], std::make_index_sequence<lanes<V>>{});
            v[2 * a + 1] = interleave<lanes<V> / 2>(even[a], odd[a], std::make_index_sequence<lanes<V>>{});
        }
    }
}

// The columns of an 8 x 8 block given as its rows: three rounds of shuffles
// within pairs of vectors.
template <class V>
VL_FFT_INLINE void transpose8(const V (&r)[8], V (&c)[8]) {
    V t[8], u[8];
    for (int a = 0; a < 4; ++a) {
        t[2 * a] = __builtin_shufflevector(r[2 * a], r[2 * a + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[2 * a + 1] = __builtin_shufflevector(r[2 * a], r[2 * a + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    // u[4h + s]: columns s and s + 4 of rows 4h .. 4h + 3.
    for (int h = 0; h < 2; ++h)
        for (int b = 0; b < 2; ++b) {
            const V x = t[4 * h + b], y = t[4 * h + 2 + b];
            u[4 * h + 2 * b] = __builtin_shufflevector(x, y, 0, 1, 8, 9, 4, 5, 12, 13);
            u[4 * h + 2 * b + 1] = __builtin_shufflevector(x, y, 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int s = 0; s < 4; ++s) {
        c[s] = __builtin_shufflevector(u[s], u[4 + s], 0, 1, 2, 3, 8, 9, 10, 11);
        c[s + 4] = __builtin_shufflevector(u[s], u[4 + s], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// Columns First .. First + 7 of eight rows of S floats at p.
template <int S, int First>
VL_FFT_INLINE void dealTile(const float *p, Vec<8> (&out)[S]) {
    Vec<8> rows[8], cols[8];
    for (int q = 0; q < 8; ++q) rows[q] = loadv<8>(p + q * S + First);
    transpose8(rows, cols);
    for (int t = 0; t < 8; ++t) out[First + t] = cols[t];
}

// All S columns, eight at a time; the last eight may overlap the ones before.
template <int S, size_t... C>
VL_FFT_INLINE void dealTiles(const float *p, Vec<8> (&out)[S], std::index_sequence<C...>) {
    (dealTile<S, (8 * int(C) + 8 <= S ? 8 * int(C) : S - 8)>(p, out), ...);
}

// out[t][q] = p[q * S + t]: S interleaved streams of S * L floats, one vector
// each. Seven streams or more of eight-float vectors are transposed as 8 x 8
// blocks, fewer shuffles than building each vector from single floats.
template <int S, int L>
VL_FFT_INLINE void dealOut(const float *p, Vec<L> (&out)[S]) {
    if constexpr (powerOfTwo(S)) {
        Vec<L> v[S];
        for (int a = 0; a < S; ++a) v[a] = loadv<L>(p + a * L);
        dealVectors<S>(v, out);
    } else if constexpr (L == 8 && S > 8) {
        dealTiles<S>(p, out, std::make_index_sequence<(S + 7) / 8>{});
    } else if constexpr (L == 8 && S == 7) {
        // The last row is read from one float before it, so that no load
        // reaches past the 56 floats.
        Vec<8> rows[8], cols[8];
        for (int q = 0; q < 7; ++q) rows[q] = loadv<8>(p + q * 7);
        const Vec<8> last = loadv<8>(p + 48);
        rows[7] = __builtin_shufflevector(last, last, 1, 2, 3, 4, 5, 6, 7, 7);
        transpose8(rows, cols);
        for (int t = 0; t < 7; ++t) out[t] = cols[t];
    } else {
        for (int t = 0; t < S; ++t) out[t] = gatherEvery<S, L>(p + t, std::make_index_sequence<L>{});
    }
}

// p[q * S + t] = in[t][q]: the inverse of dealOut.
template <int S, int L>
VL_FFT_INLINE void collect(float *p, const Vec<L> (&in)[S]) {
    if constexpr (powerOfTwo(S)) {
        Vec<L> v[S];
        collectVectors<S>(in, v);
        for (int a = 0; a < S; ++a) storev(p + a * L, v[a]);
    } else {
        for (int t = 0; t < S; ++t)
            for (int q = 0; q < L; ++q) p[q * S + t] = in[t][q];
    }
}

// ---- factor list -----------------------------------------------------------

constexpr int kComplexTries[4] = {3, 4, 2, 5};
constexpr int kRealTries[4] = {4, 2, 3, 5};

void putInt(float *slot, int v) { std::memcpy(slot, &v, sizeof v); }
int getInt(const float *slot) {
    int v;
    std::memcpy(&v, slot, sizeof v);
    return v;
}

// Factors n trying the fixed divisors first, then 7, 9, 11, ...; each divisor as
// often as it divides. A 2 found after another factor moves to the front. When
// the list would overflow, the rest of n becomes one last (general) factor.
int factorize(int n, const int (&tries)[4], int *fac) {
    int nl = n, nf = 0, j = 0, ntry = 0;
    while (nl > 1) {
        ntry = j < 4 ? tries[j] : ntry + 2;
        ++j;
        if (j > 4 && ntry > nl / ntry) ntry = nl;  // no divisor up to sqrt: nl is prime
        while (nl > 1 && nl % ntry == 0) {
            if (nf == kMaxFactors - 1 && nl != ntry) {
                fac[nf++] = nl;
                nl = 1;
                break;
            }
            fac[nf++] = ntry;
            nl /= ntry;
            if (ntry == 2 && nf != 1) {
                for (int i = nf - 1; i > 0; --i) fac[i] = fac[i - 1];
                fac[0] = 2;
            }
        }
    }
    return nf;
}

// The complex passes run best when the last two have one and four (or two)
// offsets per block: the last goes across blocks with a power-of-two deal,
// the one before on pairs of blocks, and every earlier pass along offsets
// whose count is a multiple of four. Counts with at least four as their
// power-of-two part get that order: the other factors first, as found, then
// the 2 and the 4s. Otherwise a 5 would run last on five offsets per block
// and across blocks on a deal of five, neither of which fills the vectors.
// Counts with a factor from 7 on keep the order found, on which their values
// depend to the last bit.
void powersOfTwoLast(int nf, int *fac) {
    int twos = 1;
    for (int f = 0; f < nf; ++f) {
        if (fac[f] > 5) return;
        twos *= fac[f] == 2 || fac[f] == 4 ? fac[f] : 1;
    }
    if (twos < 4) return;
    std::stable_partition(fac, fac + nf, [](int p) { return p != 2 && p != 4; });
    std::stable_partition(fac, fac + nf, [](int p) { return p != 4; });
}

int storeFactors(int n, const int (&tries)[4], float *list, int *fac) {
    int nf = n > 1 ? factorize(n, tries, fac) : 0;
    if (&tries == &kComplexTries) powersOfTwoLast(nf, fac);
    putInt(list, n);
    putInt(list + 1, nf);
    for (int i = 0; i < nf; ++i) putInt(list + 2 + i, fac[i]);
    return nf;
}

int readFactors(const float *list, int *fac) {
    int nf = getInt(list + 1);
    for (int i = 0; i < nf; ++i) fac[i] = getInt(list + 2 + i);
    return nf;
}

// cos and sin of 2 pi m / q.
Cx unitRoot(long long m, long long q) {
    double a = double(kTwoPi) * double(m) / double(q);
    return {float(std::cos(a)), float(std::sin(a))};
}

// ---- small DFTs: y_j = sum_m x_m exp(Sign 2 pi i jm/ip) ---------------------

template <int IP, int Sign>
struct Kernel;

template <int Sign>
struct Kernel<2, Sign> {
    template <class C>
    VL_FFT_INLINE static void run(const C *x, C *y) {
        y[0] = x[0] + x[1];
        y[1] = x[0] - x[1];
    }
};

template <int Sign>
struct Kernel<3, Sign> {
    template <class C>
    VL_FFT_INLINE static void run(const C *x, C *y) {
        constexpr float taui = 0.866025403784439f;  // sin(2 pi / 3)
        C t = x[1] + x[2];
        y[0] = x[0] + t;
        C c = x[0] - 0.5f * t;
        C d = timesI<Sign>(taui * (x[1] - x[2]));
        y[1] = c + d;
        y[2] = c - d;
    }
};

template <int Sign>
struct Kernel<4, Sign> {
    template <class C>
    VL_FFT_INLINE static void run(const C *x, C *y) {
        C t0 = x[0] + x[2], t1 = x[0] - x[2];
        C t2 = x[1] + x[3], t3 = timesI<Sign>(x[1] - x[3]);
        y[0] = t0 + t2;
        y[2] = t0 - t2;
        y[1] = t1 + t3;
        y[3] = t1 - t3;
    }
};

template <int Sign>
struct Kernel<5, Sign> {
    template <class C>
    VL_FFT_INLINE static void run(const C *x, C *y) {
        constexpr float c1 = 0.309016994374947f, s1 = 0.951056516295154f;   // 2 pi / 5
        constexpr float c2 = -0.809016994374947f, s2 = 0.587785252292473f;  // 4 pi / 5
        C t1 = x[1] + x[4], t2 = x[2] + x[3], t3 = x[1] - x[4], t4 = x[2] - x[3];
        y[0] = x[0] + t1 + t2;
        C a1 = x[0] + c1 * t1 + c2 * t2, a2 = x[0] + c2 * t1 + c1 * t2;
        C d1 = timesI<Sign>(s1 * t3 + s2 * t4), d2 = timesI<Sign>(s2 * t3 - s1 * t4);
        y[1] = a1 + d1;
        y[4] = a1 - d1;
        y[2] = a2 + d2;
        y[3] = a2 - d2;
    }
};

// The radices 7, 11 and 13, and any larger odd factor, pair the terms m and
// ip - m, whose roots are conjugate: with s_m = x_m + x_{ip-m} and
// d_m = x_m - x_{ip-m} for m = 1 .. (ip-1)/2,
//   y_0 = x_0 + sum s_m,  y_j, y_{ip-j} = a_j +- Sign i b_j,
//   a_j = x_0 + sum cos(2 pi jm/ip) s_m,  b_j = sum sin(2 pi jm/ip) d_m,
// a quarter of the multiplications of the plain sum. root(r) gives
// exp(+2 pi i r/ip) from the table. The scalar loop and the vectors of either
// width add in the same order, so that their results agree to the bit.
constexpr bool summedRadix(int ip) { return ip == 0 || ip > 5; }

// The largest prime factor with passes of its own. The primes above it up to
// kLargestPassPrime share one pass whose radix is a value at run time: their
// sums are long enough that the loops around them cost little. Counts whose
// factors all lie within the first bound always take the passes (at 29, 37
// and 41 times 1024 points in about a quarter of the chirp's time); for the
// others an estimate of the work chooses between the passes and the chirp-z
// (below).
constexpr int kLargestDirectFactor = 41;
constexpr int kLargestPassPrime = 127;

template <class R, class C>
VL_FFT_INLINE C scaled(R c, C z) {
    return {c * z.re, c * z.im};
}

// The sums and differences of the mirrored inputs that a paired DFT works
// from, and its first output (the sum of all inputs, in this order).
template <class C>
VL_FFT_INLINE C mirroredSums(int ip, const C *x, C *s, C *d) {
    C y0 = x[0];
    for (int m = 1; m <= ip / 2; ++m) {
        s[m] = x[m] + x[ip - m];
        d[m] = x[m] - x[ip - m];
        y0 = y0 + s[m];
    }
    return y0;
}

// s and d are work space of ip values.
template <int Sign, class C, class Root>
VL_FFT_INLINE void pairedDft(int ip, const C *x, C *s, C *d, C *y, Root root) {
    const int h = ip / 2;
    y[0] = mirroredSums(ip, x, s, d);
    for (int j = 1; j <= h; ++j) {
        C a = x[0] + scaled(root(j).re, s[1]), b = scaled(root(j).im, d[1]);
        int r = j;
        for (int m = 2; m <= h; ++m) {
            r += j;
            if (r >= ip) r -= ip;
            a = a + scaled(root(r).re, s[m]);
            b = b + scaled(root(r).im, d[m]);
        }
        const C t = timesI<Sign>(b);
        y[j] = a + t;
        y[ip - j] = a - t;
    }
}

template <int IP, int Sign, class C, class Root>
VL_FFT_INLINE void runKernel(const C *x, C *y, [[maybe_unused]] Root root) {
    if constexpr (summedRadix(IP)) {
        C s[IP], d[IP];
        pairedDft<Sign>(IP, x, s, d, y, root);
    } else {
        Kernel<IP, Sign>::run(x, y);
    }
}

// The roots exp(2 pi i r/IP), r = 1 .. IP-1, of a summed radix as values of
// type R (floats, or vectors of the same float in every lane), read once per
// pass instead of per point.
template <int IP, class R>
struct RootTable {
    Cplx<R> w[IP > 1 ? IP : 1];
    template <class Get>
    VL_FFT_INLINE explicit RootTable([[maybe_unused]] Get get) {
        if constexpr (IP > 1) {
            for (int r = 1; r < IP; ++r) {
                const Cx v = get(r);
                w[r] = {R{} + v.re, R{} + v.im};
            }
        }
    }
    VL_FFT_INLINE Cplx<R> operator()(int r) const { return w[r]; }
};

// The general radix point by point, one function for every pass that runs it.
// It pairs the terms of the factors the vector passes pair (primes from 7 on);
// the composite factors that a full factor list leaves (6, 8, 9, 10, 12, or
// larger ones beyond the chirp's range) sum term by term, which keeps the
// results of counts made of 2, 3 and 5 as they were.
constexpr int kMostPoints = kLargestPassPrime + 1;
constexpr bool pairedGeneral(int ip) { return ip < kMostPoints && ip % 2 && ip % 3 && ip % 5; }

template <int Sign>
__attribute__((noinline)) void generalDft(int ip, const Cx *x, const Cx *w, Cx *y) {
    Cx s[kMostPoints], d[kMostPoints];
    pairedDft<Sign>(ip, x, s, d, y, [w](int r) { return w[r]; });
}

// One ip-point DFT: input m from in(m), output j handed to out(j, value).
// IP = 0 is the general radix, root(r) giving exp(+2 pi i r/ip).
template <int IP, int Sign, class In, class Root, class Out>
VL_FFT_INLINE void smallDft(int ip, In in, Root root, Out out) {
    if constexpr (IP == 0) {
        if (pairedGeneral(ip)) {
            Cx x[kMostPoints], w[kMostPoints], y[kMostPoints];
            x[0] = in(0);
            w[0] = {1.0f, 0.0f};
            for (int m = 1; m < ip; ++m) x[m] = in(m);
            for (int r = 1; r < ip; ++r) w[r] = root(r);
            generalDft<Sign>(ip, x, w, y);
            for (int j = 0; j < ip; ++j) out(j, y[j]);
            return;
        }
        for (int j = 0; j < ip; ++j) {
            Cx acc = in(0);
            int r = 0;
            for (int m = 1; m < ip; ++m) {
                r += j;
                if (r >= ip) r -= ip;
                Cx v = in(m);
                acc = acc + (r == 0 ? v : rot<Sign>(v, root(r)));
            }
            out(j, acc);
        }
    } else {
        using C = decltype(in(0));
        C x[IP], y[IP];
        for (int m = 0; m < IP; ++m) x[m] = in(m);
        runKernel<IP, Sign>(x, y, root);
        for (int j = 0; j < IP; ++j) out(j, y[j]);
    }
}

// body(i) for i = begin, begin + W, ... while i + W <= end, then once more at
// end - W when W does not divide the range: that step overlaps the one before
// and recomputes a few values from the same inputs, which the out-of-place
// passes allow. Needs end - begin >= W.
template <int W, class Body>
VL_FFT_INLINE void inSteps(int begin, int end, Body body) {
    int i = begin;
    for (; i + W <= end; i += W) body(i);
    if (i < end) body(end - W);
}

// ---- complex passes --------------------------------------------------------
// The data of a pass is read and written in one of two forms: interleaved
// (re, im) pairs, the caller's form, or split, the n real parts followed by
// the n imaginary parts. The first pass reads the caller's form and the last
// one writes it; the passes in between keep the split form, in which L points
// are L real parts and L imaginary parts loaded as they lie, so the butterflies
// run on whole vectors without shuffling.
//
// Twiddles of a pass: for each j = 1 .. ip-1 the ido real parts of
// exp(2 pi i * i j l1/n), i = 0 .. ido-1, then their ido imaginary parts. Offset
// i = 0 needs no twiddle; the general radix keeps exp(2 pi i j/ip) there, the
// fixed radices a 1 that the vector loops multiply by (exactly).
struct PassTwiddles {
    const float *w;
    int ido;
    VL_FFT_INLINE const float *re(int j) const { return w + 2L * (j - 1) * ido; }
    VL_FFT_INLINE Cx at(int i, int j) const { return {re(j)[i], re(j)[ido + i]}; }
};

template <bool Split, class F>
struct Points {
    static constexpr bool split = Split;
    F *p;
    long n;
    VL_FFT_INLINE Cx get(long k) const {
        if constexpr (Split) return {p[k], p[n + k]};
        return {p[2 * k], p[2 * k + 1]};
    }
    VL_FFT_INLINE void put(long k, Cx v) const {
        if constexpr (Split) {
            p[k] = v.re;
            p[n + k] = v.im;
        } else {
            p[2 * k] = v.re;
            p[2 * k + 1] = v.im;
        }
    }
    // L points from point k on.
    template <int L>
    VL_FFT_INLINE CV<L> getv(long k) const {
        if constexpr (Split) return {loadv<L>(p + k), loadv<L>(p + n + k)};
        return loadInterleaved<L>(p + 2 * k);
    }
    template <class V>
    VL_FFT_INLINE void putv(long k, Cplx<V> v) const {
        if constexpr (Split) {
            storev(p + k, v.re);
            storev(p + n + k, v.im);
        } else {
            storeInterleaved(p + 2 * k, v);
        }
    }
};

// Any radix, any form, one point at a time: the general radix, and the passes
// too short for a vector.
template <int IP, int Sign, class In, class Out>
VL_FFT_INLINE void passByPoints(int ip, int ido, int l1, In in, Out out, PassTwiddles tw) {
    const long stride = long(ido) * l1;
    auto root = [tw](int r) { return tw.at(0, r); };
    for (int k = 0; k < l1; ++k) {
        for (int i = 0; i < ido; ++i) {
            const long from = long(k) * ip * ido + i, to = long(k) * ido + i;
            smallDft<IP, Sign>(
                ip, [in, from, ido](int m) { return in.get(from + long(ido) * m); }, root,
                [out, to, stride, tw, i](int j, Cx v) {
                    out.put(to + stride * j, (j == 0 || (summedRadix(IP) && i == 0)) ? v : rot<Sign>(v, tw.at(i, j)));
                });
        }
    }
}

// The table of a summed radix holds its roots where offset 0's twiddles go:
// that offset takes no twiddle and runs by itself, the vectors from offset 1 on.
template <int IP>
constexpr int firstVectorOffset = summedRadix(IP) ? 1 : 0;

// Offset 0 of the block from `from` to `to` of a summed radix, which takes no
// twiddle (the table holds the radix's roots there).
template <int IP, int Sign, class In, class Out>
VL_FFT_INLINE void offsetZero(int ido, long from, long to, long stride, In in, Out out, PassTwiddles tw) {
    Cx x[IP], s[IP], d[IP], y[IP];
    for (int m = 0; m < IP; ++m) x[m] = in.get(from + long(ido) * m);
    pairedDft<Sign>(IP, x, s, d, y, [tw](int r) { return tw.at(0, r); });
    for (int j = 0; j < IP; ++j) out.put(to + stride * j, y[j]);
}

// ido - firstVectorOffset >= L: L neighbouring offsets of one block at a time.
template <int L, int IP, int Sign, class In, class Out>
VL_FFT_INLINE void passAlongOffsets(int ido, int l1, In in, Out out, PassTwiddles tw) {
    const long stride = long(ido) * l1;
    const RootTable<summedRadix(IP) ? IP : 1, Vec<L>> roots([tw](int r) { return tw.at(0, r); });
    for (int k = 0; k < l1; ++k) {
        const long from = long(k) * IP * ido, to = long(k) * ido;
        if constexpr (summedRadix(IP)) offsetZero<IP, Sign>(ido, from, to, stride, in, out, tw);
        inSteps<L>(firstVectorOffset<IP>, ido, [&](int i) {
            CV<L> x[IP], y[IP];
            for (int m = 0; m < IP; ++m) x[m] = in.template getv<L>(from + long(ido) * m + i);
            runKernel<IP, Sign>(x, y, roots);
            out.putv(to + i, y[0]);
            for (int j = 1; j < IP; ++j) {
                const float *w = tw.re(j) + i;
                out.putv(to + stride * j + i, rot<Sign>(y[j], loadv<L>(w), loadv<L>(w + ido)));
            }
        });
    }
}

// ido == 1 (the last pass), split input: L blocks at a time. The IP inputs of
// L neighbouring blocks lie together and are dealt out to IP vectors.
template <int L, int IP, int Sign, class In, class Out>
VL_FFT_INLINE void passAlongBlocks(int l1, In in, Out out, PassTwiddles tw) {
    static_assert(In::split);
    const RootTable<summedRadix(IP) ? IP : 1, Vec<L>> roots([tw](int r) { return tw.at(0, r); });
    // Inlined by force: with the transposes the body grew past what flatten
    // took in, and left alone it became a call compiled without AVX.
    inSteps<L>(
        0, l1, [&](int k) __attribute__((always_inline)) {
            Vec<L> re[IP], im[IP];
            dealOut<IP, L>(in.p + long(k) * IP, re);
            dealOut<IP, L>(in.p + in.n + long(k) * IP, im);
            CV<L> x[IP], y[IP];
            for (int m = 0; m < IP; ++m) x[m] = {re[m], im[m]};
            runKernel<IP, Sign>(x, y, roots);
            for (int j = 0; j < IP; ++j) out.putv(long(l1) * j + k, y[j]);
        });
}

// ido == L/2, split input: the offsets of two neighbouring blocks at a time.
template <int L, int IP, int Sign, class In, class Out>
VL_FFT_INLINE void passAlongBlockPairs(int l1, In in, Out out, PassTwiddles tw) {
    static_assert(In::split);
    constexpr int ido = L / 2;
    const long stride = long(ido) * l1;
    auto pair = [](const float *p) { return join(loadv<L / 2>(p), loadv<L / 2>(p + IP * ido)); };
    inSteps<2>(0, l1, [&](int k) {
        const long from = long(k) * IP * ido, to = long(k) * ido;
        CV<L> x[IP], y[IP];
        for (int m = 0; m < IP; ++m) {
            const long at = from + long(ido) * m;
            x[m] = {pair(in.p + at), pair(in.p + in.n + at)};
        }
        Kernel<IP, Sign>::run(x, y);
        out.putv(to, y[0]);
        for (int j = 1; j < IP; ++j) {
            const Vec<L / 2> wr = loadv<L / 2>(tw.re(j)), wi = loadv<L / 2>(tw.re(j) + ido);
            out.putv(to + stride * j, rot<Sign>(y[j], join(wr, wr), join(wi, wi)));
        }
    });
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen floats from p where mask has a bit, zeros elsewhere; and the store
// of those lanes alone. Nothing outside the masked lanes is read or written.
#define VL_FFT_AVX512 __attribute__((target("avx512f,avx512vl"), always_inline)) inline
VL_FFT_AVX512 Vec<16> maskedLoad(const float *p, unsigned mask) {
    return (Vec<16>)_mm512_maskz_loadu_ps(__mmask16(mask), p);
}
VL_FFT_AVX512 void maskedStore(float *p, Vec<16> v, unsigned mask) {
    _mm512_mask_storeu_ps(p, __mmask16(mask), (__m512)v);
}

// 1 < ido <= 16, split data in and out: the offsets of one block in one
// vector of sixteen floats, the lanes from ido on masked off (for a summed
// radix lane 0 too: offset 0 runs by itself). Seven offsets per block ran on
// two overlapping steps of four floats before.
template <int IP, int Sign, class In, class Out>
VL_FFT_AVX512 void passAlongOffsetsMasked(int ido, int l1, In in, Out out, PassTwiddles tw) {
    static_assert(In::split && Out::split);
    const long stride = long(ido) * l1;
    const RootTable<summedRadix(IP) ? IP : 1, Vec<16>> roots([tw](int r) { return tw.at(0, r); });
    const unsigned mask = ((1u << ido) - 1) & ~((1u << firstVectorOffset<IP>)-1);
    // Block k into runs from re and im on, run j at j * runStride.
    auto block = [&](int k, float *re, float *im, long runStride)
        __attribute__((always_inline, target("avx512f,avx512vl"))) {
        const long from = long(k) * IP * ido;
        CV<16> x[IP], y[IP];
        for (int m = 0; m < IP; ++m) {
            const long at = from + long(ido) * m;
            x[m] = {maskedLoad(in.p + at, mask), maskedLoad(in.p + in.n + at, mask)};
        }
        runKernel<IP, Sign>(x, y, roots);
        maskedStore(re, y[0].re, mask);
        maskedStore(im, y[0].im, mask);
        for (int j = 1; j < IP; ++j) {
            const float *w = tw.re(j);
            const CV<16> z = rot<Sign>(y[j], maskedLoad(w, mask), maskedLoad(w + ido, mask));
            maskedStore(re + runStride * j, z.re, mask);
            maskedStore(im + runStride * j, z.im, mask);
        }
        if constexpr (summedRadix(IP))
            offsetZero<IP, Sign>(ido, from, 0, runStride, in, Points<true, float>{re, im - re}, tw);
    };
    // With the runs a multiple of 4 KiB apart, the 2 IP runs that a summed
    // radix writes fall into one set of the cache, more than it holds (1024
    // blocks of 7 * 7 points took half the transform's time): G blocks at a
    // time then go to a staging area, and from there a whole piece of a run
    // at a time.
    constexpr int G = 16;
    if (!summedRadix(IP) || stride % 1024) {
        for (int k = 0; k < l1; ++k) block(k, out.p + long(k) * ido, out.p + out.n + long(k) * ido, stride);
        return;
    }
    float stage[2 * IP * 16 * G];
    for (int k0 = 0; k0 < l1; k0 += G) {
        const int g = std::min(G, l1 - k0);
        const long runs = long(ido) * g, half = IP * runs;
        for (int b = 0; b < g; ++b) block(k0 + b, stage + long(b) * ido, stage + half + long(b) * ido, runs);
        for (int j = 0; j < IP; ++j) {
            const long to = long(k0) * ido + stride * j;
            std::memcpy(out.p + to, stage + runs * j, sizeof(float) * size_t(runs));
            std::memcpy(out.p + out.n + to, stage + half + runs * j, sizeof(float) * size_t(runs));
        }
    }
}
#endif

template <int L, int IP, int Sign, bool InSplit, bool OutSplit>
VL_FFT_INLINE void cpassRadix(int ido, int l1, Points<InSplit, const float> in, Points<OutSplit, float> out,
                              PassTwiddles tw) {
    if constexpr (summedRadix(IP)) {
        // These factors come after 2, 3, 4 and 5, so they run last or next to
        // last, with few offsets, or first in counts made of them alone; the
        // rarer shapes take the scalar loop, which keeps the file's compile
        // time in bounds.
        if constexpr (InSplit) {
            if (ido - 1 >= L) return passAlongOffsets<L, IP, Sign>(ido, l1, in, out, tw);
            // A 7 followed by another has seven offsets per block: six from
            // offset 1 on, which four floats fill (588 or 784 points took three
            // times FFTW's time point by point).
            if constexpr (IP == 7 && L > 4) {
                if (ido == 7) return passAlongOffsets<4, IP, Sign>(ido, l1, in, out, tw);
            }
            if (ido == 1 && l1 >= L) return passAlongBlocks<L, IP, Sign>(l1, in, out, tw);
        } else if constexpr (IP == 7) {
            // A first pass of 7 (counts made of 7s and larger primes, 2401
            // points took twice FFTW's time point by point).
            if (ido - 1 >= L) return passAlongOffsets<L, IP, Sign>(ido, l1, in, out, tw);
        }
        return passByPoints<0, Sign>(IP, ido, l1, in, out, tw);
    } else {
        if (ido >= L) return passAlongOffsets<L, IP, Sign>(ido, l1, in, out, tw);
        if constexpr (InSplit) {
            if (ido == 1 && l1 >= L) return passAlongBlocks<L, IP, Sign>(l1, in, out, tw);
            if (ido == L / 2 && l1 >= 2) return passAlongBlockPairs<L, IP, Sign>(l1, in, out, tw);
        }
        if (L > 4 && ido >= 4) return passAlongOffsets<4, IP, Sign>(ido, l1, in, out, tw);
        passByPoints<IP, Sign>(IP, ido, l1, in, out, tw);
    }
}

// ---- primes from 43 to kLargestPassPrime: one pass, the radix at run time ----

// pairedDft for a run-time ip, four outputs at a time so that their sums
// overlap; each sum adds its terms in pairedDft's order, so the offsets that
// pairedDft computes point by point agree with these to the bit.
template <int Sign, class C>
VL_FFT_INLINE void pairedDftByFours(int ip, const C *x, C *s, C *d, C *y, const Cx *w) {
    const int h = ip / 2;
    y[0] = mirroredSums(ip, x, s, d);
    int j = 1;
    for (; j + 4 <= h + 1; j += 4) {
        C a[4], b[4];
        int r[4];
        for (int q = 0; q < 4; ++q) {
            r[q] = j + q;
            a[q] = x[0] + scaled(w[j + q].re, s[1]);
            b[q] = scaled(w[j + q].im, d[1]);
        }
        for (int m = 2; m <= h; ++m) {
            for (int q = 0; q < 4; ++q) {
                r[q] += j + q;
                if (r[q] >= ip) r[q] -= ip;
                a[q] = a[q] + scaled(w[r[q]].re, s[m]);
                b[q] = b[q] + scaled(w[r[q]].im, d[m]);
            }
        }
        for (int q = 0; q < 4; ++q) {
            const C t = timesI<Sign>(b[q]);
            y[j + q] = a[q] + t;
            y[ip - j - q] = a[q] - t;
        }
    }
    for (; j <= h; ++j) {
        C a = x[0] + scaled(w[j].re, s[1]), b = scaled(w[j].im, d[1]);
        int r = j;
        for (int m = 2; m <= h; ++m) {
            r += j;
            if (r >= ip) r -= ip;
            a = a + scaled(w[r].re, s[m]);
            b = b + scaled(w[r].im, d[m]);
        }
        const C t = timesI<Sign>(b);
        y[j] = a + t;
        y[ip - j] = a - t;
    }
}

// A prime pass on vectors where the shape allows, as the summed radices run:
// along the offsets of a block from offset 1 on, or across L blocks of one
// point each (the last pass); otherwise point by point.
template <int L, int Sign, class In, class Out>
VL_FFT_INLINE void primePass(int ip, int ido, int l1, In in, Out out, PassTwiddles tw) {
    Cx w[kMostPoints];
    for (int r = 1; r < ip; ++r) w[r] = tw.at(0, r);
    CV<L> x[kMostPoints], s[kMostPoints / 2 + 1], d[kMostPoints / 2 + 1], y[kMostPoints];
    const long stride = long(ido) * l1;
    if constexpr (In::split) {
        if (ido - 1 >= L) {
            for (int k = 0; k < l1; ++k) {
                const long from = long(k) * ip * ido, to = long(k) * ido;
                Cx x0[kMostPoints], y0[kMostPoints];
                for (int m = 0; m < ip; ++m) x0[m] = in.get(from + long(ido) * m);
                generalDft<Sign>(ip, x0, w, y0);
                for (int j = 0; j < ip; ++j) out.put(to + stride * j, y0[j]);
                inSteps<L>(1, ido, [&](int i) {
                    for (int m = 0; m < ip; ++m) x[m] = in.template getv<L>(from + long(ido) * m + i);
                    pairedDftByFours<Sign>(ip, x, s, d, y, w);
                    out.putv(to + i, y[0]);
                    for (int j = 1; j < ip; ++j) {
                        const float *t = tw.re(j) + i;
                        out.putv(to + stride * j + i, rot<Sign>(y[j], loadv<L>(t), loadv<L>(t + ido)));
                    }
                });
            }
            return;
        }
        if (ido == 1 && l1 >= L) {
            inSteps<L>(0, l1, [&](int k) {
                // Block k + q holds its ip points one after the other.
                float re[kMostPoints][L], im[kMostPoints][L];
                for (int q = 0; q < L; ++q) {
                    const float *pr = in.p + long(k + q) * ip, *pi = pr + in.n;
                    for (int m = 0; m < ip; ++m) {
                        re[m][q] = pr[m];
                        im[m][q] = pi[m];
                    }
                }
                for (int m = 0; m < ip; ++m) x[m] = {loadv<L>(re[m]), loadv<L>(im[m])};
                pairedDftByFours<Sign>(ip, x, s, d, y, w);
                for (int j = 0; j < ip; ++j) out.putv(long(l1) * j + k, y[j]);
            });
            return;
        }
    }
    passByPoints<0, Sign>(ip, ido, l1, in, out, tw);
}

template <int Sign, bool InSplit, bool OutSplit>
__attribute__((noinline, flatten)) void primePassNarrow(int ip, int ido, int l1, int n, const float *cc, float *ch,
                                                        PassTwiddles tw) {
    primePass<4, Sign>(ip, ido, l1, Points<InSplit, const float>{cc, n}, Points<OutSplit, float>{ch, n}, tw);
}

#if defined(__x86_64__) && defined(__GNUC__)
template <int Sign, bool InSplit, bool OutSplit>
__attribute__((target("avx2"), noinline, flatten)) void primePassWide(int ip, int ido, int l1, int n, const float *cc,
                                                                      float *ch, PassTwiddles tw) {
    primePass<8, Sign>(ip, ido, l1, Points<InSplit, const float>{cc, n}, Points<OutSplit, float>{ch, n}, tw);
}
#endif

// Whether ip takes the prime pass: the primes above the radices with passes
// of their own, up to kLargestPassPrime.
bool primePassRadix(int ip) {
    if (ip <= kLargestDirectFactor || ip > kLargestPassPrime || ip % 2 == 0) return false;
    for (int q = 3; q * q <= ip; q += 2)
        if (ip % q == 0) return false;
    return true;
}

// Each radix's pass is a function of its own (flatten stops at noinline): one
// driver holding them all took the compiler minutes, and in a function that
// large the register allocator spilled the butterflies' values to the stack
// in every loop (2048 to 8192 points took a sixth longer). The wide ones are
// compiled for AVX2 like their driver.
template <int IP, int Sign, bool InSplit, bool OutSplit>
__attribute__((noinline, flatten)) void radixPassNarrow(int ido, int l1, int n, const float *cc, float *ch,
                                                        PassTwiddles tw) {
    cpassRadix<4, IP, Sign>(ido, l1, Points<InSplit, const float>{cc, n}, Points<OutSplit, float>{ch, n}, tw);
}

#if defined(__x86_64__) && defined(__GNUC__)
template <int IP, int Sign, bool InSplit, bool OutSplit>
__attribute__((target("avx2"), noinline, flatten)) void radixPassWide(int ido, int l1, int n, const float *cc,
                                                                      float *ch, PassTwiddles tw) {
    cpassRadix<8, IP, Sign>(ido, l1, Points<InSplit, const float>{cc, n}, Points<OutSplit, float>{ch, n}, tw);
}

// Sixteen floats (AVX-512) for the radices 2 to 5, which every count made of
// small factors runs, and for a 7 on few offsets per block; the others keep
// eight. Fewer than sixteen offsets per block take a masked vector where the
// data are split on both sides and no shape of eight floats fills its vectors
// (four offsets: pairs of blocks; eight: pairs of blocks on sixteen), and
// otherwise run as on eight floats.
template <int IP, int Sign, bool InSplit, bool OutSplit>
__attribute__((target("avx512f,avx512vl"), noinline, flatten)) void radixPassWidest(int ido, int l1, int n,
                                                                                    const float *cc, float *ch,
                                                                                    PassTwiddles tw) {
    constexpr int L = 16;
    const Points<InSplit, const float> in{cc, n};
    const Points<OutSplit, float> out{ch, n};
    if constexpr (InSplit && OutSplit) {
        if (ido > 1 && (summedRadix(IP) ? ido <= L : ido < L && ido != 4 && ido != L / 2))
            return passAlongOffsetsMasked<IP, Sign>(ido, l1, in, out, tw);
    }
    if constexpr (!summedRadix(IP)) {
        if (ido >= L || (InSplit && ((ido == 1 && l1 >= L) || (ido == L / 2 && l1 >= 2))))
            return cpassRadix<L, IP, Sign>(ido, l1, in, out, tw);
    }
    cpassRadix<8, IP, Sign>(ido, l1, in, out, tw);
}
#endif

template <int L, int IP, int Sign, bool InSplit, bool OutSplit>
VL_FFT_INLINE void radixPass(int ido, int l1, int n, const float *cc, float *ch, PassTwiddles tw) {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (L == 16 && (IP <= 5 || IP == 7))
        return radixPassWidest<IP, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    if constexpr (L >= 8) return radixPassWide<IP, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
#endif
    if constexpr (L == 4) return radixPassNarrow<IP, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
}

template <int L, int Sign, bool InSplit, bool OutSplit>
VL_FFT_INLINE void cpass(int ip, int ido, int l1, int n, const float *cc, float *ch, PassTwiddles tw) {
    const Points<InSplit, const float> in{cc, n};
    const Points<OutSplit, float> out{ch, n};
    switch (ip) {
    case 2: return radixPass<L, 2, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 3: return radixPass<L, 3, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 4: return radixPass<L, 4, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 5: return radixPass<L, 5, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 7: return radixPass<L, 7, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 11: return radixPass<L, 11, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 13: return radixPass<L, 13, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 17: return radixPass<L, 17, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 19: return radixPass<L, 19, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 23: return radixPass<L, 23, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 29: return radixPass<L, 29, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 31: return radixPass<L, 31, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 37: return radixPass<L, 37, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    case 41: return radixPass<L, 41, Sign, InSplit, OutSplit>(ido, l1, n, cc, ch, tw);
    default:
        if (primePassRadix(ip)) {
#if defined(__x86_64__) && defined(__GNUC__)
            if constexpr (L >= 8) return primePassWide<Sign, InSplit, OutSplit>(ip, ido, l1, n, cc, ch, tw);
#endif
            if constexpr (L == 4) return primePassNarrow<Sign, InSplit, OutSplit>(ip, ido, l1, n, cc, ch, tw);
        }
        return passByPoints<0, Sign>(ip, ido, l1, in, out, tw);
    }
}

template <int L, int Sign>
VL_FFT_INLINE void cfftPasses(int n, float *c, float *table) {
    int fac[kMaxFactors];
    const int nf = readFactors(table + 4L * n, fac);
    float *src = c, *dst = table;
    const float *wa = table + 2L * n;
    int l1 = 1, first = 0;
    // An odd number of passes would end in the scratch area and take a copy
    // back to the data. The first pass can run in place instead, keeping the
    // caller's form: its one block reads the ip values of offset i and writes
    // the same ip places, and with a multiple of eight (or sixteen) offsets no
    // vector step overlaps another. Every value is computed as in the other
    // order.
    if (nf % 2 && nf > 1 && fac[0] <= 5 && (n / fac[0]) % (L > 8 ? L : 8) == 0) {
        const int ip = fac[0], ido = n / ip;
        cpass<L, Sign, false, false>(ip, ido, 1, n, c, c, PassTwiddles{wa, ido});
        wa += 2L * (ip - 1) * ido;
        l1 = ip;
        first = 1;
    }
    for (int f = first; f < nf; ++f) {
        const int ip = fac[f], ido = n / (l1 * ip);
        const PassTwiddles tw{wa, ido};
        if (nf - first == 1)
            cpass<L, Sign, false, false>(ip, ido, l1, n, src, dst, tw);
        else if (f == first)
            cpass<L, Sign, false, true>(ip, ido, l1, n, src, dst, tw);
        else if (f == nf - 1)
            cpass<L, Sign, true, false>(ip, ido, l1, n, src, dst, tw);
        else
            cpass<L, Sign, true, true>(ip, ido, l1, n, src, dst, tw);
        std::swap(src, dst);
        wa += 2L * (ip - 1) * ido;
        l1 *= ip;
    }
    if (src != c) std::memcpy(c, src, sizeof(float) * 2 * size_t(n));
}

// ---- real passes -----------------------------------------------------------
// A Hermitian block z of length M is kept in half-complex order: h[0] = z_0,
// (h[2s-1], h[2s]) = z_s for 0 < 2s < M, h[M-1] = z_{M/2} for even M.
//
// The pieces of a pass reach their data through accessors: in(t) and
// out(t, v) for position t of a Hermitian block of ip*ido values, run(j, t) and
// run(j, t, v) for position t of run j (ido values). The values are floats for
// one block, or vectors of L floats for L blocks side by side: the late passes
// have many short blocks and go across them.

// Point ido*m (offset 0) and point ido*m + ido/2 (the middle offset of an even
// ido) of a Hermitian block, read from and written to the half-complex order;
// for m past the middle the conjugate partner is read and nothing is written,
// since the partner carries it.
template <class In>
VL_FFT_INLINE auto getAtZero(In in, int ido, int ip, int m) {
    using R = decltype(in(0));
    if (m == 0) return Cplx<R>{in(0), R{}};
    if (2 * m == ip) return Cplx<R>{in(ip * ido - 1), R{}};
    const int t = 2 * ido * (2 * m < ip ? m : ip - m);
    if (2 * m < ip) return Cplx<R>{in(t - 1), in(t)};
    return Cplx<R>{in(t - 1), -in(t)};
}

template <class In>
VL_FFT_INLINE auto getAtHalf(In in, int ido, int ip, int m) {
    using R = decltype(in(0));
    if (2 * m + 1 == ip) return Cplx<R>{in(ip * ido - 1), R{}};
    const int t = ido * (2 * m + 1 < ip ? 2 * m + 1 : 2 * (ip - 1 - m) + 1);
    if (2 * m + 1 < ip) return Cplx<R>{in(t - 1), in(t)};
    return Cplx<R>{in(t - 1), -in(t)};
}

// Point ido*m + i for an offset 0 < 2i < ido.
template <class In>
VL_FFT_INLINE auto getAt(In in, int ido, int ip, int i, int m) {
    using R = decltype(in(0));
    if (2 * m < ip) {
        const int s = i + ido * m;
        return Cplx<R>{in(2 * s - 1), in(2 * s)};
    }
    const int s = ido - i + ido * (ip - 1 - m);
    return Cplx<R>{in(2 * s - 1), -in(2 * s)};
}

template <class Out, class R>
VL_FFT_INLINE void putAtZero(Out out, int ido, int ip, int m, Cplx<R> z) {
    if (m == 0) {
        out(0, z.re);
    } else if (2 * m == ip) {
        out(ip * ido - 1, z.re);
    } else if (2 * m < ip) {
        const int t = 2 * ido * m;
        out(t - 1, z.re);
        out(t, z.im);
    }
}

template <class Out, class R>
VL_FFT_INLINE void putAtHalf(Out out, int ido, int ip, int m, Cplx<R> z) {
    if (2 * m + 1 == ip) {
        out(ip * ido - 1, z.re);
    } else if (2 * m + 1 < ip) {
        const int t = ido * (2 * m + 1);
        out(t - 1, z.re);
        out(t, z.im);
    }
}

template <class Out, class R>
VL_FFT_INLINE void putAt(Out out, int ido, int ip, int i, int m, Cplx<R> z) {
    if (2 * m < ip) {
        const int s = i + ido * m;
        out(2 * s - 1, z.re);
        out(2 * s, z.im);
    } else {
        const int s = ido - i + ido * (ip - 1 - m);
        out(2 * s - 1, z.re);
        out(2 * s, -z.im);
    }
}

// exp(i pi j / ip): the twiddle of the middle offset ido/2, which only a factor 2
// or 4 followed by further even factors meets.
Cx halfTwiddle(int ip, int j) {
    constexpr float r = 0.707106781186548f;
    if (ip == 2) return {0.0f, 1.0f};
    if (ip == 4) {
        static constexpr Cx four[4] = {{1.0f, 0.0f}, {r, r}, {0.0f, 1.0f}, {-r, r}};
        return four[j];
    }
    return unitRoot(j, 2L * ip);
}

// Twiddles of a real pass: for the general radix first ip - 1 floats holding
// exp(2 pi i r/ip) for r = 1 .. (ip-1)/2; then for each j = 1 .. ip-1 the real
// parts of exp(2 pi i * i j l1/n) for the offsets i = 1 .. (ido-1)/2 followed by
// their imaginary parts, ido - 1 floats per j.
// The roots of the factors up to 13 (every factor but those of counts beyond
// the chirp's range) are also kept unfolded, so that the DFTs read them with
// no test.
constexpr int kUnfoldedRoots = 14;

struct RealTwiddles {
    int ip, ido;
    const float *roots, *wa;
    Cx unfolded[kUnfoldedRoots];
    VL_FFT_INLINE Cx root(int r) const { return ip < kUnfoldedRoots ? unfolded[r] : folded(r); }
    Cx folded(int r) const {
        if (2 * r < ip) return {roots[2 * r - 2], roots[2 * r - 1]};
        if (2 * r == ip) return {-1.0f, 0.0f};
        return conj(folded(ip - r));
    }
    VL_FFT_INLINE const float *re(int j) const { return wa + long(j - 1) * (ido - 1); }
    VL_FFT_INLINE const float *im(int j) const { return re(j) + (ido - 1) / 2; }
    VL_FFT_INLINE Cx tw(int j, int i) const { return {re(j)[i - 1], im(j)[i - 1]}; }
};

RealTwiddles realTwiddles(int ip, int ido, const float *stage) {
    const float *roots = stage;
    if (ip > 5) stage += ip - 1;
    RealTwiddles t{ip, ido, roots, stage, {}};
    for (int r = 1; r < ip && ip < kUnfoldedRoots; ++r) t.unfolded[r] = t.folded(r);
    return t;
}

int realStageSize(int ip, int ido) { return (ip > 5 ? ip - 1 : 0) + (ip - 1) * (ido - 1); }

// Backward pass, Hermitian block in, ip runs out: offset 0 and the middle one.
template <int IP, class In, class Run>
VL_FFT_INLINE void radbEdges(int ip, int ido, In in, Run run, const RealTwiddles &t) {
    auto root = [&t](int r) { return t.root(r); };
    smallDft<IP, 1>(
        ip, [&](int m) { return getAtZero(in, ido, ip, m); }, root, [&](int j, auto v) { run(j, 0, v.re); });
    if (ido % 2 == 0) {
        smallDft<IP, 1>(
            ip, [&](int m) { return getAtHalf(in, ido, ip, m); }, root,
            [&](int j, auto v) { run(j, ido - 1, (j ? rot<1>(v, halfTwiddle(ip, j)) : v).re); });
    }
}

// Backward pass: one offset 0 < 2i < ido.
template <int IP, class In, class Run>
VL_FFT_INLINE void radbOffset(int ip, int ido, int i, In in, Run run, const RealTwiddles &t) {
    smallDft<IP, 1>(
        ip, [&](int m) { return getAt(in, ido, ip, i, m); }, [&t](int r) { return t.root(r); },
        [&](int j, auto v) {
            if (j) v = rot<1>(v, t.tw(j, i));
            run(j, 2 * i - 1, v.re);
            run(j, 2 * i, v.im);
        });
}

// Forward pass, ip runs in, Hermitian block out: offset 0 and the middle one.
template <int IP, class Run, class Out>
VL_FFT_INLINE void radfEdges(int ip, int ido, Run run, Out out, const RealTwiddles &t) {
    using R = decltype(run(0, 0));
    auto root = [&t](int r) { return t.root(r); };
    smallDft<IP, -1>(
        ip,
        [&](int j) {
            return Cplx<R>{run(j, 0), R{}};
        },
        root, [&](int m, auto v) { putAtZero(out, ido, ip, m, v); });
    if (ido % 2 == 0) {
        smallDft<IP, -1>(
            ip,
            [&](int j) {
                const Cplx<R> y{run(j, ido - 1), R{}};
                return j ? rot<-1>(y, halfTwiddle(ip, j)) : y;
            },
            root, [&](int m, auto v) { putAtHalf(out, ido, ip, m, v); });
    }
}

// Forward pass: one offset 0 < 2i < ido.
template <int IP, class Run, class Out>
VL_FFT_INLINE void radfOffset(int ip, int ido, int i, Run run, Out out, const RealTwiddles &t) {
    using R = decltype(run(0, 0));
    smallDft<IP, -1>(
        ip,
        [&](int j) {
            const Cplx<R> y{run(j, 2 * i - 1), run(j, 2 * i)};
            return j ? rot<-1>(y, t.tw(j, i)) : y;
        },
        [&t](int r) { return t.root(r); }, [&](int m, auto v) { putAt(out, ido, ip, i, m, v); });
}

// The offsets 1 .. (ido-1)/2 of one block, L at a time: the runs past the
// middle of the block are read (or written) backwards and conjugated.
template <int L, int IP>
VL_FFT_INLINE void radbAlongOffsets(int ido, const float *h, float *o, long stride, const RealTwiddles &t) {
    const RootTable<summedRadix(IP) ? IP : 1, Vec<L>> roots([&t](int r) { return t.root(r); });
    inSteps<L>(1, (ido - 1) / 2 + 1, [&](int i) {
        CV<L> x[IP], y[IP];
        for (int m = 0; m < IP; ++m) {
            if (2 * m < IP) {
                x[m] = loadInterleaved<L>(h + 2 * (i + long(ido) * m) - 1);
            } else {
                const CV<L> v = loadInterleaved<L>(h + 2 * (ido - i - (L - 1) + long(ido) * (IP - 1 - m)) - 1);
                x[m] = {reversed(v.re), -reversed(v.im)};
            }
        }
        runKernel<IP, 1>(x, y, roots);
        storeInterleaved(o + 2 * i - 1, y[0]);
        for (int j = 1; j < IP; ++j)
            storeInterleaved(o + stride * j + 2 * i - 1,
                             rot<1>(y[j], loadv<L>(t.re(j) + i - 1), loadv<L>(t.im(j) + i - 1)));
    });
}

template <int L, int IP>
VL_FFT_INLINE void radfAlongOffsets(int ido, const float *in, float *h, long stride, const RealTwiddles &t) {
    const RootTable<summedRadix(IP) ? IP : 1, Vec<L>> roots([&t](int r) { return t.root(r); });
    inSteps<L>(1, (ido - 1) / 2 + 1, [&](int i) {
        CV<L> x[IP], y[IP];
        x[0] = loadInterleaved<L>(in + 2 * i - 1);
        for (int j = 1; j < IP; ++j)
            x[j] = rot<-1>(loadInterleaved<L>(in + stride * j + 2 * i - 1), loadv<L>(t.re(j) + i - 1),
                           loadv<L>(t.im(j) + i - 1));
        runKernel<IP, -1>(x, y, roots);
        for (int m = 0; m < IP; ++m) {
            if (2 * m < IP)
                storeInterleaved(h + 2 * (i + long(ido) * m) - 1, y[m]);
            else
                storeInterleaved(h + 2 * (ido - i - (L - 1) + long(ido) * (IP - 1 - m)) - 1,
                                 CV<L>{reversed(y[m].re), -reversed(y[m].im)});
        }
    });
}

// Block by block: l1 Hermitian blocks of ip*ido values in, ip * l1 runs of ido
// out (backward), or the reverse (forward, which gives ip times the input of
// the backward pass).
template <int L, bool Forward, int IP>
VL_FFT_INLINE void realPassByBlocks(int ip, int ido, int l1, const float *cc, float *ch, const RealTwiddles &t) {
    const long len = long(ip) * ido, stride = long(ido) * l1;
    const int inner = (ido - 1) / 2;
    // Point by point a summed radix runs the general loop: the same sums, and
    // no large copy of them for each radix.
    constexpr int ScalarIP = summedRadix(IP) ? 0 : IP;
    for (int k = 0; k < l1; ++k) {
        const float *from = Forward ? cc + ido * long(k) : cc + len * k;
        float *to = Forward ? ch + len * k : ch + ido * long(k);
        if constexpr (Forward) {
            auto run = [from, stride](int j, int p) { return from[stride * j + p]; };
            auto out = [to](int p, float v) { to[p] = v; };
            radfEdges<ScalarIP>(ip, ido, run, out, t);
        } else {
            auto in = [from](int p) { return from[p]; };
            auto run = [to, stride](int j, int p, float v) { to[stride * j + p] = v; };
            radbEdges<ScalarIP>(ip, ido, in, run, t);
        }
        int i = 1;
        if constexpr (IP > 0) {
            if (inner >= L) {
                Forward ? radfAlongOffsets<L, IP>(ido, from, to, stride, t)
                        : radbAlongOffsets<L, IP>(ido, from, to, stride, t);
                continue;
            }
            if constexpr (!summedRadix(IP)) {
                if (L > 4 && inner >= 4) {
                    Forward ? radfAlongOffsets<4, IP>(ido, from, to, stride, t)
                            : radbAlongOffsets<4, IP>(ido, from, to, stride, t);
                    continue;
                }
            }
        }
        for (; i <= inner; ++i) {
            if constexpr (Forward) {
                radfOffset<ScalarIP>(
                    ip, ido, i, [from, stride](int j, int p) { return from[stride * j + p]; },
                    [to](int p, float v) { to[p] = v; }, t);
            } else {
                radbOffset<ScalarIP>(
                    ip, ido, i, [from](int p) { return from[p]; },
                    [to, stride](int j, int p, float v) { to[stride * j + p] = v; }, t);
            }
        }
    }
}

// L blocks side by side (IDO small, many blocks): dealt out so that lane q of
// every vector belongs to block k + q, run through the block pieces, gathered
// back.
template <int L, bool Forward, int IP, int IDO>
VL_FFT_INLINE void realPassAcrossBlocks(int l1, const float *cc, float *ch, const RealTwiddles &t) {
    const long stride = long(IDO) * l1;
    inSteps<L>(0, l1, [&](int k) {
        Vec<L> block[IP * IDO], runs[IP][IDO];
        if constexpr (Forward) {
            for (int j = 0; j < IP; ++j) dealOut<IDO, L>(cc + stride * j + long(k) * IDO, runs[j]);
            auto run = [&runs](int j, int p) { return runs[j][p]; };
            auto out = [&block](int p, Vec<L> v) { block[p] = v; };
            radfEdges<IP>(IP, IDO, run, out, t);
            for (int i = 1; 2 * i < IDO; ++i) radfOffset<IP>(IP, IDO, i, run, out, t);
            collect<IP * IDO, L>(ch + long(k) * IP * IDO, block);
        } else {
            dealOut<IP * IDO, L>(cc + long(k) * IP * IDO, block);
            auto in = [&block](int p) { return block[p]; };
            auto run = [&runs](int j, int p, Vec<L> v) { runs[j][p] = v; };
            radbEdges<IP>(IP, IDO, in, run, t);
            for (int i = 1; 2 * i < IDO; ++i) radbOffset<IP>(IP, IDO, i, in, run, t);
            for (int j = 0; j < IP; ++j) collect<IDO, L>(ch + stride * j + long(k) * IDO, runs[j]);
        }
    });
}

template <int L, bool Forward, int IP>
VL_FFT_INLINE void realPassRadix(int ip, int ido, int l1, const float *cc, float *ch, const RealTwiddles &t) {
    if constexpr (IP > 0) {
        if (l1 >= L) {
            if (ido == 1) return realPassAcrossBlocks<L, Forward, IP, 1>(l1, cc, ch, t);
            if constexpr (IP == 2 || IP == 4) {
                if (ido == 2) return realPassAcrossBlocks<L, Forward, IP, 2>(l1, cc, ch, t);
                if (ido == 4) return realPassAcrossBlocks<L, Forward, IP, 4>(l1, cc, ch, t);
            }
        }
    }
    realPassByBlocks<L, Forward, IP>(ip, ido, l1, cc, ch, t);
}

// The real passes, each radix a function of its own as the complex ones are
// (IP = 0: the general radix, ip points).
template <int IP, bool Forward>
__attribute__((noinline, flatten)) void realRadixPassNarrow(int ip, int ido, int l1, const float *src, float *dst,
                                                            const RealTwiddles &t) {
    realPassRadix<4, Forward, IP>(ip, ido, l1, src, dst, t);
}

#if defined(__x86_64__) && defined(__GNUC__)
template <int IP, bool Forward>
__attribute__((target("avx2"), noinline, flatten)) void realRadixPassWide(int ip, int ido, int l1, const float *src,
                                                                          float *dst, const RealTwiddles &t) {
    realPassRadix<8, Forward, IP>(ip, ido, l1, src, dst, t);
}
#endif

template <int L, int IP, bool Forward>
VL_FFT_INLINE void realRadixPass(int ip, int ido, int l1, const float *src, float *dst, const RealTwiddles &t) {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (L == 8) return realRadixPassWide<IP, Forward>(ip, ido, l1, src, dst, t);
#endif
    if constexpr (L == 4) return realRadixPassNarrow<IP, Forward>(ip, ido, l1, src, dst, t);
}

template <int L, bool Forward>
VL_FFT_INLINE void realPass(int ip, int ido, int l1, const float *src, float *dst, const RealTwiddles &t) {
    switch (ip) {
    case 2: return realRadixPass<L, 2, Forward>(ip, ido, l1, src, dst, t);
    case 3: return realRadixPass<L, 3, Forward>(ip, ido, l1, src, dst, t);
    case 4: return realRadixPass<L, 4, Forward>(ip, ido, l1, src, dst, t);
    case 5: return realRadixPass<L, 5, Forward>(ip, ido, l1, src, dst, t);
    case 7: return realRadixPass<L, 7, Forward>(ip, ido, l1, src, dst, t);
    case 11: return realRadixPass<L, 11, Forward>(ip, ido, l1, src, dst, t);
    case 13: return realRadixPass<L, 13, Forward>(ip, ido, l1, src, dst, t);
    case 17: return realRadixPass<L, 17, Forward>(ip, ido, l1, src, dst, t);
    case 19: return realRadixPass<L, 19, Forward>(ip, ido, l1, src, dst, t);
    case 23: return realRadixPass<L, 23, Forward>(ip, ido, l1, src, dst, t);
    case 29: return realRadixPass<L, 29, Forward>(ip, ido, l1, src, dst, t);
    case 31: return realRadixPass<L, 31, Forward>(ip, ido, l1, src, dst, t);
    case 37: return realRadixPass<L, 37, Forward>(ip, ido, l1, src, dst, t);
    case 41: return realRadixPass<L, 41, Forward>(ip, ido, l1, src, dst, t);
    default: return realRadixPass<L, 0, Forward>(ip, ido, l1, src, dst, t);
    }
}

template <int L>
VL_FFT_INLINE void rfftbPasses(int n, float *r, float *table) {
    int fac[kMaxFactors];
    int nf = readFactors(table + 2L * n, fac);
    float *src = r, *dst = table;
    const float *stage = table + n;
    int l1 = 1;
    for (int f = 0; f < nf; ++f) {
        int ip = fac[f], ido = n / (l1 * ip);
        realPass<L, false>(ip, ido, l1, src, dst, realTwiddles(ip, ido, stage));
        std::swap(src, dst);
        stage += realStageSize(ip, ido);
        l1 *= ip;
    }
    if (src != r) std::memcpy(r, src, sizeof(float) * size_t(n));
}

template <int L>
VL_FFT_INLINE void rfftfPasses(int n, float *r, float *table) {
    int fac[kMaxFactors], l1s[kMaxFactors];
    long offsets[kMaxFactors];
    int nf = readFactors(table + 2L * n, fac);
    long offset = 0;
    int l1 = 1;
    for (int f = 0; f < nf; ++f) {
        l1s[f] = l1;
        offsets[f] = offset;
        offset += realStageSize(fac[f], n / (l1 * fac[f]));
        l1 *= fac[f];
    }
    float *src = r, *dst = table;
    for (int f = nf - 1; f >= 0; --f) {
        int ip = fac[f], ido = n / (l1s[f] * ip);
        realPass<L, true>(ip, ido, l1s[f], src, dst, realTwiddles(ip, ido, table + n + offsets[f]));
        std::swap(src, dst);
    }
    if (src != r) std::memcpy(r, src, sizeof(float) * size_t(n));
}

// ---- drivers ---------------------------------------------------------------
// One driver per vector length; flatten pulls into it everything but the
// passes, which are compiled for the same length. All lengths do the same
// arithmetic on every value in the same order, with no multiply and add fused
// into one (the file is built without contraction), so their results agree to
// the bit. Sixteen floats serve the complex transforms; the real passes, on
// Hermitian blocks, run on eight.
enum Transform { kComplexForward, kComplexBackward, kRealForward, kRealBackward };

template <int L>
VL_FFT_INLINE void transform(Transform which, int n, float *x, float *table) {
    switch (which) {
    case kComplexForward: return cfftPasses<L, -1>(n, x, table);
    case kComplexBackward: return cfftPasses<L, 1>(n, x, table);
    case kRealForward: return rfftfPasses<L>(n, x, table);
    case kRealBackward: return rfftbPasses<L>(n, x, table);
    }
}

__attribute__((flatten)) void transformNarrow(Transform which, int n, float *x, float *table) {
    transform<4>(which, n, x, table);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"), flatten)) void transformWide(Transform which, int n, float *x, float *table) {
    transform<8>(which, n, x, table);
}

__attribute__((target("avx512f,avx512vl"), flatten)) void transformWidest(Transform which, int n, float *x,
                                                                          float *table) {
    if (which == kComplexForward) return cfftPasses<16, -1>(n, x, table);
    if (which == kComplexBackward) return cfftPasses<16, 1>(n, x, table);
    transformWide(which, n, x, table);
}
#endif

// Process-wide on purpose: which vectors the processor has is a property of
// the process, and the tables do not depend on it; tests cap the width to
// check the narrower paths (0: no cap).
std::atomic<int> widthCap{0};

// ---- sizes with a large prime factor: chirp-z ------------------------------
// A pass of radix p costs p operations per point, so a large prime factor makes
// the transform quadratic. Such sizes go through Bluestein's chirp-z instead:
// with c_j = exp(i pi j^2/n), jk = (j^2 + k^2 - (k-j)^2)/2 turns the transform
// into c_k times the convolution of x_j c_j with conj(c), which a transform of
// m >= 2n - 1 points whose factors are only 2, 3 and 5 (the vectorised passes)
// computes in O(n log n). The table keeps its usual first part (scratch,
// twiddles, factor list with a count no factoring gives and then m) and holds
// the chirp after it.

// Counts up to this always go through the passes: at 13 points the chirp's
// own work does not pay yet.
constexpr int kLargestDirectCount = 16;
// m stays below 2^31 for every n up to this.
constexpr int kLargestChirpSize = 1 << 29;
constexpr int kChirpMark = kMaxFactors + 1;  // the factor count of a chirp-z table

// The smallest count >= least whose only factors are 2, 3 and 5, with at least
// 4 as its power-of-two part: without it the last pass would run on 3s or 5s
// across blocks, neither of which fills the vectors (16875 points took half as
// long again as 17280).
int smoothLength(int least) {
    long long best = 1LL << 62;
    for (long long p5 = 1; p5 < best; p5 *= 5)
        for (long long p35 = p5; p35 < best; p35 *= 3) {
            long long m = 4 * p35;
            while (m < least) m *= 2;
            best = m < best ? m : best;
        }
    return int(best);
}

// The length of the chirp's convolution for n points, or 0 when the passes
// take n directly.
// Estimated work per point of the passes over the factors fac (in the order
// they run) of n points, in units of one pass of radix 2 to 5. A larger prime p
// adds about p/8 on vectors and p point by point (each of its sums has p/2
// terms, paired); it runs on vectors where its input is split (not the first
// pass) and its offsets or its blocks fill a vector.
double passesCost(int n, const int *fac, int nf) {
    double cost = 0;
    int l1 = 1;
    for (int f = 0; f < nf; ++f) {
        const int p = fac[f], ido = n / (l1 * p);
        const bool onVectors = f > 0 && (ido - 1 >= 8 || (ido == 1 && l1 >= 8));
        cost += p <= 5 ? 1.0 : 1.0 + p / (onVectors ? 8.0 : 1.0);
        l1 *= p;
    }
    return cost;
}

// The length of the chirp's convolution for n points, or 0 when the passes
// take n directly. Counts whose factors all have passes of their own take the
// passes. A count with a larger prime factor (or, in a full factor list, a
// composite rest) takes the chirp-z when the passes cannot take it, and for
// complex transforms when the estimate puts the passes above the chirp: two
// transforms of m >= 2n - 1 points and the products around them (bench/
// bench_fft.cpp has counts on either side). Real transforms of odd counts take
// the chirp for every prime factor above the first bound: their passes have no
// vectors for those primes.
int chirpLength(int n, const int (&tries)[4]) {
    if (n <= kLargestDirectCount || n > kLargestChirpSize) return 0;
    int fac[kMaxFactors];
    const int nf = factorize(n, tries, fac);
    int largest = 1;
    for (int f = 0; f < nf; ++f) largest = fac[f] > largest ? fac[f] : largest;
    if (largest <= kLargestDirectFactor) return 0;
    const int m = smoothLength(2 * n - 1);
    if (&tries != &kComplexTries ||
        !std::all_of(fac, fac + nf, [](int p) { return p <= kLargestDirectFactor || primePassRadix(p); }))
        return m;
    int mfac[kMaxFactors];
    const int mf = factorize(m, kComplexTries, mfac);
    powersOfTwoLast(mf, mfac);
    const double chirp = double(m) / n * (2 * passesCost(m, mfac, mf) + 2) + 2;
    return passesCost(n, fac, nf) <= chirp ? 0 : m;
}

int64_t chirpFloats(int n, int m) { return m ? 2L * n + 8L * m + 16 : 0; }

// The chirp's part of a table: c_j for j < n, the transform of the wrapped
// conj(c) divided by m, the m-point table and the convolution's work space.
struct Chirp {
    int n, m;
    float *c, *filter, *table, *work;
};

Chirp chirpAt(float *at, int n, int m) {
    Chirp z{n, m, at, at + 2L * n, nullptr, nullptr};
    z.table = z.filter + 2L * m;
    z.work = z.table + 4L * m + 16;
    return z;
}

// Where the chirp starts after the usual part of a complex or real table.
float *chirpArea(float *table, int n, bool real) { return table + (real ? 2L : 4L) * n + 16; }

void chirpInit(float *list, float *area, int n, int m) {
    putInt(list, n);
    putInt(list + 1, kChirpMark);
    putInt(list + 2, m);
    const Chirp z = chirpAt(area, n, m);
    const long long twoN = 2LL * n;
    for (int j = 0; j < n; ++j) {
        // j^2 mod 2n keeps the angle exact for large j.
        const double a = M_PI * double((long long)j * j % twoN) / double(n);
        z.c[2 * j] = float(std::cos(a));
        z.c[2 * j + 1] = float(std::sin(a));
    }
    std::memset(z.filter, 0, sizeof(float) * 2 * size_t(m));
    for (int j = 0; j < n; ++j) {
        const float re = z.c[2 * j] / float(m), im = -z.c[2 * j + 1] / float(m);
        z.filter[2 * j] = re;
        z.filter[2 * j + 1] = im;
        if (j) {
            z.filter[2L * (m - j)] = re;
            z.filter[2L * (m - j) + 1] = im;
        }
    }
    cffti(m, z.table);
    cfftf(m, z.filter, z.table);
}

bool usesChirp(const float *list) { return getInt(list + 1) == kChirpMark; }

// y_k = sum_j x_j exp(Sign 2 pi i jk/n) for x_j = get(j), handed to put(k, y_k).
// The negative exponent is the positive one on conjugates.
template <int Sign, class Get, class Put>
void chirpTransform(const Chirp &z, Get get, Put put) {
    const int n = z.n, m = z.m;
    float *w = z.work;
    for (int j = 0; j < n; ++j) {
        Cx x = get(j);
        if (Sign < 0) x = conj(x);
        const Cx v = rot<1>(x, z.c[2 * j], z.c[2 * j + 1]);
        w[2 * j] = v.re;
        w[2 * j + 1] = v.im;
    }
    std::memset(w + 2L * n, 0, sizeof(float) * 2 * size_t(m - n));
    cfftf(m, w, z.table);
    for (long k = 0; k < m; ++k) {
        const Cx v = rot<1>(Cx{w[2 * k], w[2 * k + 1]}, z.filter[2 * k], z.filter[2 * k + 1]);
        w[2 * k] = v.re;
        w[2 * k + 1] = v.im;
    }
    cfftb(m, w, z.table);
    for (int k = 0; k < n; ++k) {
        Cx y = rot<1>(Cx{w[2 * k], w[2 * k + 1]}, z.c[2 * k], z.c[2 * k + 1]);
        put(k, Sign < 0 ? conj(y) : y);
    }
}

void chirpRun(Transform which, int n, float *x, float *table) {
    const bool real = which == kRealForward || which == kRealBackward;
    const float *list = table + (real ? 2L : 4L) * n;
    const Chirp z = chirpAt(chirpArea(table, n, real), n, getInt(list + 2));
    auto getComplex = [x](int j) { return Cx{x[2 * j], x[2 * j + 1]}; };
    auto putComplex = [x](int k, Cx v) {
        x[2 * k] = v.re;
        x[2 * k + 1] = v.im;
    };
    switch (which) {
    case kComplexForward: return chirpTransform<-1>(z, getComplex, putComplex);
    case kComplexBackward: return chirpTransform<1>(z, getComplex, putComplex);
    case kRealForward:
        // Half-complex order out: X_0, then (re, im) of X_k for k < n/2, and
        // the real X_{n/2} last for even n.
        return chirpTransform<-1>(
            z,
            [x](int j) {
                return Cx{x[j], 0.0f};
            },
            [x, n](int k, Cx v) {
                if (k == 0)
                    x[0] = v.re;
                else if (2 * k < n) {
                    x[2 * k - 1] = v.re;
                    x[2 * k] = v.im;
                } else if (2 * k == n) {
                    x[n - 1] = v.re;
                }
            });
    case kRealBackward:
        // The whole Hermitian spectrum rebuilt from the half-complex order.
        return chirpTransform<1>(
            z,
            [x, n](int k) {
                if (k == 0) return Cx{x[0], 0.0f};
                if (2 * k == n) return Cx{x[n - 1], 0.0f};
                if (2 * k < n) return Cx{x[2 * k - 1], x[2 * k]};
                return Cx{x[2 * (n - k) - 1], -x[2 * (n - k)]};
            },
            [x](int j, Cx v) { x[j] = v.re; });
    }
}

// ---- even real counts: half-length complex ----------------------------------
// The chirp of a real count convolves n complex points with x's imaginary parts
// all zero. For even n the even samples as real parts and the odd ones as
// imaginary parts make a complex transform of h = n/2 points instead (which may
// itself take the chirp, on half the length); one O(n) pass then splits its
// result into the transforms E and O of the even and odd samples and joins
// them: X_k = E_k + exp(-2 pi i k/n) O_k. The table keeps its usual first part
// (scratch, then the real and then the imaginary parts of exp(2 pi i k/n) for
// k < h where the twiddles go, then a factor list with a mark of its own) and
// holds the table of h points after it.
//
// Even counts from 64 on take this way too: the complex passes run on whole
// vectors where the real ones, on Hermitian blocks, fill them less well (2048,
// 6000 and 60000 points in about three quarters of the time). Powers of two
// above 32768 keep the real passes, which already fill the vectors and whose
// smaller table and data stay in the cache where the half-length transform's
// do not.
constexpr int kHalfMark = kMaxFactors + 2;  // the factor count of such a table
constexpr int kSmallestHalfCount = 64, kLargestHalfPowerOfTwo = 32768;

bool usesHalf(int n) {
    if (n % 2) return false;
    if (chirpLength(n, kRealTries) != 0) return true;
    return n >= kSmallestHalfCount && (n <= kLargestHalfPowerOfTwo || !powerOfTwo(n));
}

float *halfTable(float *table, int n) { return table + 2L * n + 16; }

void halfInit(float *table, int n) {
    const int h = n / 2;
    float *eRe = table + n, *eIm = eRe + h;
    for (int k = 0; k < h; ++k) {
        const Cx w = unitRoot(k, n);
        eRe[k] = w.re;
        eIm[k] = w.im;
    }
    putInt(table + 2L * n, n);
    putInt(table + 2L * n + 1, kHalfMark);
    cffti(h, halfTable(table, n));
}

bool isHalfTable(const float *list) { return getInt(list + 1) == kHalfMark; }

// The steps between the half-length transform and the half-complex order,
// for the L points k .. k + L - 1 at once, 0 < k and k + L <= h. The roots
// exp(2 pi i k/n) lie as h real parts followed by h imaginary parts.
template <int L>
struct HalfPoints {
    using C = CV<L>;
    // conj of the points h - k - L + 1 .. h - k read from (re, im) pairs at
    // p, in the order h - k, h - k - 1, ...
    static VL_FFT_INLINE C mirrored(const float *p) {
        const C v = loadInterleaved<L>(p);
        return {reversed(v.re), -reversed(v.im)};
    }

    // Forward: Z (packed transform, pairs) to the half-complex order in x.
    static VL_FFT_INLINE void split(int h, int k, const float *z, float *x, const float *eRe, const float *eIm) {
        const C a = loadInterleaved<L>(z + 2 * k), b = mirrored(z + 2 * (h - k - L + 1));
        const C even = 0.5f * (a + b), d = 0.5f * (a - b);
        const C odd{d.im, -d.re};  // d / i
        storeInterleaved(x + 2 * k - 1, even + rot<1>(odd, loadv<L>(eRe + k), -loadv<L>(eIm + k)));
    }

    // Backward: the half-complex order in x to the packed pairs in z.
    static VL_FFT_INLINE void join(int h, int k, const float *x, float *z, const float *eRe, const float *eIm) {
        const C a = loadInterleaved<L>(x + 2 * k - 1), b = mirrored(x + 2 * (h - k - L + 1) - 1);
        const C even = a + b, odd = rot<1>(a - b, loadv<L>(eRe + k), loadv<L>(eIm + k));
        storeInterleaved(z + 2 * k, C{even.re - odd.im, even.im + odd.re});  // even + i odd
    }
};

// Points 1 .. h-1 on vectors; the last step may overlap the one before (it
// rewrites the same values from the same inputs). Every count that takes
// this way has h - 1 >= 31 (from 64 on, or a prime factor above 41 with a
// 2), so there are always enough points for a vector.
template <int L, bool Forward>
VL_FFT_INLINE void halfSteps(int n, const float *from, float *to, const float *e) {
    const int h = n / 2;
    const float *eRe = e, *eIm = e + h;
    inSteps<L>(1, h, [&](int k) {
        if constexpr (Forward)
            HalfPoints<L>::split(h, k, from, to, eRe, eIm);
        else
            HalfPoints<L>::join(h, k, from, to, eRe, eIm);
    });
}

__attribute__((flatten)) void halfStepsNarrow(bool forward, int n, const float *from, float *to, const float *e) {
    forward ? halfSteps<4, true>(n, from, to, e) : halfSteps<4, false>(n, from, to, e);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"), flatten)) void halfStepsWide(bool forward, int n, const float *from, float *to,
                                                            const float *e) {
    forward ? halfSteps<8, true>(n, from, to, e) : halfSteps<8, false>(n, from, to, e);
}
#endif

// The widest vectors, in floats, that the processor has and the cap allows.
int vectorWidth() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const int widest = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") ? 16
                              : __builtin_cpu_supports("avx2")                                        ? 8
                                                                                                      : 4;
    const int cap = widthCap.load(std::memory_order_relaxed);
    return cap ? std::min(cap, widest) : widest;
#else
    return 4;
#endif
}

void halfStepsOn(bool forward, int n, const float *from, float *to, const float *e) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (vectorWidth() >= 8) return halfStepsWide(forward, n, from, to, e);
#endif
    halfStepsNarrow(forward, n, from, to, e);
}

// Forward: the transform of the packed pairs, then for k < h
//   E_k = (Z_k + conj Z_{h-k}) / 2,  O_k = (Z_k - conj Z_{h-k}) / 2i,
// with Z_h = Z_0, written in the half-complex order.
void halfForward(int n, float *x, float *table) {
    float *z = table;
    cfftf(n / 2, x, halfTable(table, n));
    std::memcpy(z, x, sizeof(float) * size_t(n));
    x[0] = z[0] + z[1];
    x[n - 1] = z[0] - z[1];
    halfStepsOn(true, n, z, x, table + n);
}

// Backward: X_{k+h} = conj X_{h-k} for real data, so the spectrum gives
// 2 E_k = X_k + conj X_{h-k} and 2 O_k = (X_k - conj X_{h-k}) exp(2 pi i k/n);
// the backward transform of 2 (E_k + i O_k) is n (x_{2j} + i x_{2j+1}).
void halfBackward(int n, float *x, float *table) {
    float *z = table;
    // k = 0: X_0 and X_h are real, and exp(0) = 1.
    const float even = x[0] + x[n - 1], odd = x[0] - x[n - 1];
    z[0] = even;
    z[1] = odd;
    halfStepsOn(false, n, x, z, table + n);
    std::memcpy(x, z, sizeof(float) * size_t(n));
    cfftb(n / 2, x, halfTable(table, n));
}

void run(Transform which, int n, float *x, float *table) {
    if (n <= 1) return;
    const bool real = which == kRealForward || which == kRealBackward;
    if (real && isHalfTable(table + 2L * n))
        return which == kRealForward ? halfForward(n, x, table) : halfBackward(n, x, table);
    if (usesChirp(table + (real ? 2L : 4L) * n)) return chirpRun(which, n, x, table);
#if defined(__x86_64__) && defined(__GNUC__)
    const int width = vectorWidth();
    if (width == 16) return transformWidest(which, n, x, table);
    if (width == 8) return transformWide(which, n, x, table);
#endif
    transformNarrow(which, n, x, table);
}

}  // namespace

int64_t cfftTableSize(int n) { return 4L * (n > 0 ? n : 0) + 16 + chirpFloats(n, chirpLength(n, kComplexTries)); }
int64_t rfftTableSize(int n) {
    if (n > 0 && usesHalf(n)) return 2L * n + 16 + cfftTableSize(n / 2);
    return 2L * (n > 0 ? n : 0) + 16 + chirpFloats(n, chirpLength(n, kRealTries));
}

void cffti(int n, float *table) {
    if (n < 1) return;
    if (const int m = chirpLength(n, kComplexTries)) return chirpInit(table + 4L * n, chirpArea(table, n, false), n, m);
    int fac[kMaxFactors];
    int nf = storeFactors(n, kComplexTries, table + 4L * n, fac);
    float *wa = table + 2L * n;
    int l1 = 1;
    for (int f = 0; f < nf; ++f) {
        int ip = fac[f], ido = n / (l1 * ip);
        for (int j = 1; j < ip; ++j) {
            float *re = wa + 2L * (j - 1) * ido, *im = re + ido;
            for (int i = 0; i < ido; ++i) {
                const Cx w = i ? unitRoot((long long)i * j * l1, n) : (ip > 5 ? unitRoot(j, ip) : Cx{1.0f, 0.0f});
                re[i] = w.re;
                im[i] = w.im;
            }
        }
        wa += 2L * (ip - 1) * ido;
        l1 *= ip;
    }
}

void cfftf(int n, float *c, float *table) { run(kComplexForward, n, c, table); }
void cfftb(int n, float *c, float *table) { run(kComplexBackward, n, c, table); }

void rffti(int n, float *table) {
    if (n < 1) return;
    if (usesHalf(n)) return halfInit(table, n);
    if (const int m = chirpLength(n, kRealTries)) return chirpInit(table + 2L * n, chirpArea(table, n, true), n, m);
    int fac[kMaxFactors];
    int nf = storeFactors(n, kRealTries, table + 2L * n, fac);
    float *stage = table + n;
    int l1 = 1;
    for (int f = 0; f < nf; ++f) {
        int ip = fac[f], ido = n / (l1 * ip);
        float *p = stage;
        if (ip > 5) {
            for (int r = 1; 2 * r < ip; ++r) {
                Cx w = unitRoot(r, ip);
                p[2 * r - 2] = w.re;
                p[2 * r - 1] = w.im;
            }
            p += ip - 1;
        }
        const int inner = (ido - 1) / 2;
        for (int j = 1; j < ip; ++j) {
            float *re = p + long(j - 1) * (ido - 1), *im = re + inner;
            for (int i = 1; i <= inner; ++i) {
                const Cx w = unitRoot((long long)i * j * l1, n);
                re[i - 1] = w.re;
                im[i - 1] = w.im;
            }
        }
        stage += realStageSize(ip, ido);
        l1 *= ip;
    }
}

void rfftf(int n, float *r, float *table) { run(kRealForward, n, r, table); }
void rfftb(int n, float *r, float *table) { run(kRealBackward, n, r, table); }

void fftCapVectorWidth(int floats) { widthCap.store(floats, std::memory_order_relaxed); }

int fftPackNoLint() { return 0; }

}  // namespace vl
