// Mixed-radix FFT after Swarztrauber's FFTPACK: n is factored by trial divisors
// (3, 4, 2, 5 for the complex transform, 4, 2, 3, 5 for the real one, then 7, 9,
// 11, ...), and one self-sorting pass runs per factor, ping-ponging between the
// data and the table's scratch area.
//
// Pass structure (l1 = product of the factors before this one, ip = this factor,
// ido = n / (l1 ip)): block k of ip * ido points is cut into ip runs of ido
// points; for every offset i the ip values at i, i + ido, ... get an ip-point DFT,
// and output j of that DFT is multiplied by exp(+-2 pi i * i j l1 / n) and
// stored in run j of the output. The real transforms run the same passes on
// Hermitian blocks kept in half-complex order, which halves the work.
//
// The passes are small fixed-radix loops that only reach speed once the
// compiler vectorises and unswitches them, which -O2 does not do.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

#include "numeric/fftpack.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace vl {
namespace {

constexpr float kTwoPi = 6.2831855f;  // 2 pi as FFTPACK takes it
constexpr int kMaxFactors = 13;       // room in the table's factor list

struct Cx {
    float re, im;
};
inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator*(float s, Cx a) { return {s * a.re, s * a.im}; }
inline Cx conj(Cx a) { return {a.re, -a.im}; }
// a * w for Sign > 0, a * conj(w) for Sign < 0.
template <int Sign>
inline Cx rot(Cx a, Cx w) {
    if constexpr (Sign > 0) return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re};
    return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
}
// a * (Sign i)
template <int Sign>
inline Cx timesI(Cx a) {
    if constexpr (Sign > 0) return {-a.im, a.re};
    return {a.im, -a.re};
}

// Two complex points side by side, so that a pass handles two offsets per step
// (GCC/Clang vector extensions: plain SIMD on any target).
typedef float V4 __attribute__((vector_size(16)));
struct Cx2 {
    V4 v;
};
// Two complex points from (or to) four consecutive floats, aligned or not.
inline Cx2 load2(const void *p) {
    Cx2 r;
    std::memcpy(&r.v, p, sizeof r.v);
    return r;
}
inline void store2(void *p, Cx2 a) { std::memcpy(p, &a.v, sizeof a.v); }
inline Cx2 operator+(Cx2 a, Cx2 b) { return {a.v + b.v}; }
inline Cx2 operator-(Cx2 a, Cx2 b) { return {a.v - b.v}; }
inline Cx2 operator*(float s, Cx2 a) { return {s * a.v}; }
inline V4 swapParts(V4 v) { return __builtin_shufflevector(v, v, 1, 0, 3, 2); }
// (-1, 1) per point for Sign > 0, (1, -1) for Sign < 0.
template <int Sign>
inline V4 signPattern() {
    if constexpr (Sign > 0) return V4{-1.0f, 1.0f, -1.0f, 1.0f};
    return V4{1.0f, -1.0f, 1.0f, -1.0f};
}
template <int Sign>
inline Cx2 timesI(Cx2 a) {
    return {swapParts(a.v) * signPattern<Sign>()};
}
template <int Sign>
inline Cx2 rot(Cx2 a, Cx2 w) {
    const V4 wr = __builtin_shufflevector(w.v, w.v, 0, 0, 2, 2);
    const V4 wi = __builtin_shufflevector(w.v, w.v, 1, 1, 3, 3);
    return {a.v * wr + swapParts(a.v) * wi * signPattern<Sign>()};
}

// ---- vectors of L floats ----------------------------------------------------
// The complex passes are written once for a vector of L floats: L = 4 is SSE,
// which every x86-64 processor has. Everything they call is inlined into the
// pass driver, so that one driver compiled for wider registers runs the same
// code on L = 8 (GCC/Clang vector extensions).
#define VL_FFT_INLINE inline __attribute__((always_inline))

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
struct CV {
    Vec<L> re, im;
};
template <int L>
VL_FFT_INLINE CV<L> operator+(CV<L> a, CV<L> b) {
    return {a.re + b.re, a.im + b.im};
}
template <int L>
VL_FFT_INLINE CV<L> operator-(CV<L> a, CV<L> b) {
    return {a.re - b.re, a.im - b.im};
}
template <int L>
VL_FFT_INLINE CV<L> operator*(float s, CV<L> a) {
    return {s * a.re, s * a.im};
}
template <int Sign, int L>
VL_FFT_INLINE CV<L> timesI(CV<L> a) {
    if constexpr (Sign > 0) return {-a.im, a.re};
    return {a.im, -a.re};
}
// a * w for Sign > 0, a * conj(w) for Sign < 0, as rot does it for one point.
template <int Sign, int L>
VL_FFT_INLINE CV<L> rot(CV<L> a, Vec<L> wr, Vec<L> wi) {
    if constexpr (Sign > 0) return {a.re * wr - a.im * wi, a.re * wi + a.im * wr};
    return {a.re * wr + a.im * wi, a.im * wr - a.re * wi};
}

template <int L>
VL_FFT_INLINE CV<L> loadInterleaved(const float *p) {
    const Vec<L> a = loadv<L>(p), b = loadv<L>(p + L);
    return {every2<0>(a, b), every2<1>(a, b)};
}
template <int L>
VL_FFT_INLINE void storeInterleaved(float *p, CV<L> v) {
    storev(p, interleave<0>(v.re, v.im, std::make_index_sequence<L>{}));
    storev(p + L, interleave<L / 2>(v.re, v.im, std::make_index_sequence<L>{}));
}

template <int Stride, int L, size_t... I>
VL_FFT_INLINE Vec<L> gatherEvery(const float *p, std::index_sequence<I...>) {
    return Vec<L>{p[Stride * I]...};
}

// out[m][q] = p[q * IP + m]: the IP interleaved streams of IP * L floats, one
// vector each.
template <int IP, int L>
VL_FFT_INLINE void dealOut(const float *p, Vec<L> (&out)[IP]) {
    if constexpr (IP == 2) {
        const Vec<L> a = loadv<L>(p), b = loadv<L>(p + L);
        out[0] = every2<0>(a, b);
        out[1] = every2<1>(a, b);
    } else if constexpr (IP == 4) {
        const Vec<L> a = loadv<L>(p), b = loadv<L>(p + L), c = loadv<L>(p + 2 * L), d = loadv<L>(p + 3 * L);
        const Vec<L> even0 = every2<0>(a, b), odd0 = every2<1>(a, b), even1 = every2<0>(c, d), odd1 = every2<1>(c, d);
        out[0] = every2<0>(even0, even1);
        out[2] = every2<1>(even0, even1);
        out[1] = every2<0>(odd0, odd1);
        out[3] = every2<1>(odd0, odd1);
    } else {
        for (int m = 0; m < IP; ++m) out[m] = gatherEvery<IP, L>(p + m, std::make_index_sequence<L>{});
    }
}

// ---- factor list -----------------------------------------------------------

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

int storeFactors(int n, const int (&tries)[4], float *list, int *fac) {
    int nf = n > 1 ? factorize(n, tries, fac) : 0;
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

// One ip-point DFT: input m from in(m), output j handed to out(j, value).
// IP = 0 is the general radix, root(r) giving exp(+2 pi i r/ip).
template <int IP, int Sign, class In, class Root, class Out>
inline void smallDft(int ip, In in, Root root, Out out) {
    if constexpr (IP == 0) {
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
        Cx x[IP], y[IP];
        for (int m = 0; m < IP; ++m) x[m] = in(m);
        Kernel<IP, Sign>::run(x, y);
        for (int j = 0; j < IP; ++j) out(j, y[j]);
    }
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
    template <int L>
    VL_FFT_INLINE void putv(long k, CV<L> v) const {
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
                    out.put(to + stride * j, (j == 0 || (IP == 0 && i == 0)) ? v : rot<Sign>(v, tw.at(i, j)));
                });
        }
    }
}

// ido >= L: L neighbouring offsets of one block at a time. An ido that L does
// not divide ends with a step that overlaps the one before; it recomputes a
// few points from the same inputs, which the out-of-place pass allows.
template <int L, int IP, int Sign, class In, class Out>
VL_FFT_INLINE void passAlongOffsets(int ido, int l1, In in, Out out, PassTwiddles tw) {
    const long stride = long(ido) * l1;
    for (int k = 0; k < l1; ++k) {
        const long from = long(k) * IP * ido, to = long(k) * ido;
        for (int step = 0; step < ido; step += L) {
            const int i = step + L <= ido ? step : ido - L;
            CV<L> x[IP], y[IP];
            for (int m = 0; m < IP; ++m) x[m] = in.template getv<L>(from + long(ido) * m + i);
            Kernel<IP, Sign>::run(x, y);
            out.putv(to + i, y[0]);
            for (int j = 1; j < IP; ++j) {
                const float *w = tw.re(j) + i;
                out.putv(to + stride * j + i, rot<Sign>(y[j], loadv<L>(w), loadv<L>(w + ido)));
            }
        }
    }
}

// ido == 1 (the last pass), split input: L blocks at a time. The IP inputs of
// L neighbouring blocks lie together and are dealt out to IP vectors.
template <int L, int IP, int Sign, class In, class Out>
VL_FFT_INLINE void passAlongBlocks(int l1, In in, Out out) {
    static_assert(In::split);
    for (int step = 0; step < l1; step += L) {
        const int k = step + L <= l1 ? step : l1 - L;
        Vec<L> re[IP], im[IP];
        dealOut<IP, L>(in.p + long(k) * IP, re);
        dealOut<IP, L>(in.p + in.n + long(k) * IP, im);
        CV<L> x[IP], y[IP];
        for (int m = 0; m < IP; ++m) x[m] = {re[m], im[m]};
        Kernel<IP, Sign>::run(x, y);
        for (int j = 0; j < IP; ++j) out.putv(long(l1) * j + k, y[j]);
    }
}

// ido == L/2, split input: the offsets of two neighbouring blocks at a time.
template <int L, int IP, int Sign, class In, class Out>
VL_FFT_INLINE void passAlongBlockPairs(int l1, In in, Out out, PassTwiddles tw) {
    static_assert(In::split);
    constexpr int ido = L / 2;
    const long stride = long(ido) * l1;
    auto pair = [](const float *p) { return join(loadv<L / 2>(p), loadv<L / 2>(p + IP * ido)); };
    for (int step = 0; step < l1; step += 2) {
        const int k = step + 2 <= l1 ? step : l1 - 2;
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
    }
}

template <int L, int IP, int Sign, bool InSplit, bool OutSplit>
VL_FFT_INLINE void cpassRadix(int ido, int l1, Points<InSplit, const float> in, Points<OutSplit, float> out,
                              PassTwiddles tw) {
    if (ido >= L) return passAlongOffsets<L, IP, Sign>(ido, l1, in, out, tw);
    if constexpr (InSplit) {
        if (ido == 1 && l1 >= L) return passAlongBlocks<L, IP, Sign>(l1, in, out);
        if (ido == L / 2 && l1 >= 2) return passAlongBlockPairs<L, IP, Sign>(l1, in, out, tw);
    }
    passByPoints<IP, Sign>(IP, ido, l1, in, out, tw);
}

template <int L, int Sign, bool InSplit, bool OutSplit>
VL_FFT_INLINE void cpass(int ip, int ido, int l1, int n, const float *cc, float *ch, PassTwiddles tw) {
    const Points<InSplit, const float> in{cc, n};
    const Points<OutSplit, float> out{ch, n};
    switch (ip) {
    case 2: return cpassRadix<L, 2, Sign>(ido, l1, in, out, tw);
    case 3: return cpassRadix<L, 3, Sign>(ido, l1, in, out, tw);
    case 4: return cpassRadix<L, 4, Sign>(ido, l1, in, out, tw);
    case 5: return cpassRadix<L, 5, Sign>(ido, l1, in, out, tw);
    default: return passByPoints<0, Sign>(ip, ido, l1, in, out, tw);
    }
}

template <int L, int Sign>
VL_FFT_INLINE void cfftPasses(int n, float *c, float *table) {
    int fac[kMaxFactors];
    const int nf = readFactors(table + 4L * n, fac);
    float *src = c, *dst = table;
    const float *wa = table + 2L * n;
    int l1 = 1;
    for (int f = 0; f < nf; ++f) {
        const int ip = fac[f], ido = n / (l1 * ip);
        const PassTwiddles tw{wa, ido};
        if (nf == 1)
            cpass<L, Sign, false, false>(ip, ido, l1, n, src, dst, tw);
        else if (f == 0)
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

// One driver per vector length and sign; flatten pulls the passes into it, so
// the wide drivers are compiled for AVX2 throughout. Both lengths do the same
// arithmetic on every point in the same order (AVX2 brings no fused
// multiply-add), so their results agree to the bit.
template <int Sign>
__attribute__((flatten)) void cfftNarrow(int n, float *c, float *table) {
    cfftPasses<4, Sign>(n, c, table);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"), flatten)) void cfftfWide(int n, float *c, float *table) {
    cfftPasses<8, -1>(n, c, table);
}
__attribute__((target("avx2"), flatten)) void cfftbWide(int n, float *c, float *table) {
    cfftPasses<8, 1>(n, c, table);
}
bool haveWideVectors() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

template <int Sign>
void cfft(int n, float *c, float *table) {
    if (n <= 1) return;
#if defined(__x86_64__) && defined(__GNUC__)
    if (haveWideVectors()) return Sign < 0 ? cfftfWide(n, c, table) : cfftbWide(n, c, table);
#endif
    cfftNarrow<Sign>(n, c, table);
}

// ---- real passes -----------------------------------------------------------
// A Hermitian block z of length L is kept in half-complex order: h[0] = z_0,
// (h[2s-1], h[2s]) = z_s for 0 < 2s < L, h[L-1] = z_{L/2} for even L.

// Point ido*m (offset 0) and point ido*m + ido/2 (the middle offset of an even
// ido) of a Hermitian block of ip*ido points, read from and written to the
// half-complex order; for m past the middle the conjugate partner is read and
// nothing is written, since the partner carries it.
inline Cx getAtZero(const float *h, int ido, int ip, int m) {
    if (m == 0) return {h[0], 0.0f};
    if (2 * m == ip) return {h[long(ip) * ido - 1], 0.0f};
    const long t = 2L * ido * (2 * m < ip ? m : ip - m);
    return {h[t - 1], 2 * m < ip ? h[t] : -h[t]};
}

inline Cx getAtHalf(const float *h, int ido, int ip, int m) {
    if (2 * m + 1 == ip) return {h[long(ip) * ido - 1], 0.0f};
    const long t = long(ido) * (2 * m + 1 < ip ? 2 * m + 1 : 2 * (ip - 1 - m) + 1);
    return {h[t - 1], 2 * m + 1 < ip ? h[t] : -h[t]};
}

inline void putAtZero(float *h, int ido, int ip, int m, Cx z) {
    if (m == 0) {
        h[0] = z.re;
    } else if (2 * m == ip) {
        h[long(ip) * ido - 1] = z.re;
    } else if (2 * m < ip) {
        const long t = 2L * ido * m;
        h[t - 1] = z.re;
        h[t] = z.im;
    }
}

inline void putAtHalf(float *h, int ido, int ip, int m, Cx z) {
    if (2 * m + 1 == ip) {
        h[long(ip) * ido - 1] = z.re;
    } else if (2 * m + 1 < ip) {
        const long t = long(ido) * (2 * m + 1);
        h[t - 1] = z.re;
        h[t] = z.im;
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
// exp(2 pi i r/ip) for r = 1 .. (ip-1)/2, then for each offset i = 1 ..
// (ido-1)/2 a row of the ip - 1 values exp(2 pi i * i j l1/n), j = 1 .. ip-1
// (one stream per pass, as in the complex passes).
struct RealTwiddles {
    int ip, ido;
    const float *roots, *wa;
    Cx root(int r) const {
        if (2 * r < ip) return {roots[2 * r - 2], roots[2 * r - 1]};
        if (2 * r == ip) return {-1.0f, 0.0f};
        return conj(root(ip - r));
    }
    Cx tw(int j, int i) const {
        const float *p = wa + 2 * (long(i - 1) * (ip - 1) + j - 1);
        return {p[0], p[1]};
    }
};

RealTwiddles realTwiddles(int ip, int ido, const float *stage) {
    const float *roots = stage;
    if (ip > 5) stage += ip - 1;
    return {ip, ido, roots, stage};
}

// (a, b) -> (conj b, conj a): the mirrored half of a Hermitian block runs
// backwards and conjugated.
inline Cx2 mirrored(Cx2 a) { return {__builtin_shufflevector(a.v, a.v, 2, 3, 0, 1) * V4{1.0f, -1.0f, 1.0f, -1.0f}}; }
inline Cx2 twiddlePair(const RealTwiddles &t, int j, int i) {
    const Cx a = t.tw(j, i), b = t.tw(j, i + 1);
    return {V4{a.re, a.im, b.re, b.im}};
}

int realStageSize(int ip, int ido) { return (ip > 5 ? ip - 1 : 0) + (ip - 1) * (ido - 1); }

// Backward pass: l1 Hermitian blocks of length ip*ido in, ip * l1 of length ido out.
template <int IP>
void radb(int ip, int ido, int l1, const float *cc, float *ch, const RealTwiddles &t) {
    const int len = ip * ido, half = (ip - 1) / 2;
    const long stride = long(ido) * l1;
    auto root = [&t](int r) { return t.root(r); };
    for (int k = 0; k < l1; ++k) {
        const float *h = cc + long(len) * k;
        float *o = ch + long(ido) * k;
        smallDft<IP, 1>(
            ip, [h, ido, ip](int m) { return getAtZero(h, ido, ip, m); }, root,
            [o, stride](int j, Cx v) { o[stride * j] = v.re; });
        if (ido % 2 == 0) {
            smallDft<IP, 1>(
                ip, [h, ido, ip](int m) { return getAtHalf(h, ido, ip, m); }, root,
                [o, stride, ido, ip](int j, Cx v) {
                    if (j) v = rot<1>(v, halfTwiddle(ip, j));
                    o[stride * j + ido - 1] = v.re;
                });
        }
        int i = 1;
        if constexpr (IP > 0) {
            // Two offsets per step while both lie below the middle.
            for (; 2 * (i + 1) < ido; i += 2) {
                Cx2 x[IP], y[IP];
                for (int m = 0; m < IP; ++m)
                    x[m] = m <= half ? load2(h + 2 * (i + long(ido) * m) - 1)
                                     : mirrored(load2(h + 2 * (ido - i - 1 + long(ido) * (IP - 1 - m)) - 1));
                Kernel<IP, 1>::run(x, y);
                for (int j = 0; j < IP; ++j)
                    store2(o + stride * j + 2 * i - 1, j ? rot<1>(y[j], twiddlePair(t, j, i)) : y[0]);
            }
        }
        for (; 2 * i < ido; ++i) {
            smallDft<IP, 1>(
                ip,
                [h, i, ido, ip, half](int m) -> Cx {
                    if (m <= half) {
                        int s = i + ido * m;
                        return {h[2 * s - 1], h[2 * s]};
                    }
                    int s = ido - i + ido * (ip - 1 - m);
                    return {h[2 * s - 1], -h[2 * s]};
                },
                root,
                [o, stride, i, &t](int j, Cx v) {
                    if (j) v = rot<1>(v, t.tw(j, i));
                    float *d = o + stride * j;
                    d[2 * i - 1] = v.re;
                    d[2 * i] = v.im;
                });
        }
    }
}

// Forward pass, the inverse of radb (times ip).
template <int IP>
void radf(int ip, int ido, int l1, const float *cc, float *ch, const RealTwiddles &t) {
    const int len = ip * ido, half = (ip - 1) / 2;
    const long stride = long(ido) * l1;
    auto root = [&t](int r) { return t.root(r); };
    for (int k = 0; k < l1; ++k) {
        const float *in = cc + long(ido) * k;
        float *h = ch + long(len) * k;
        smallDft<IP, -1>(
            ip,
            [in, stride](int j) {
                return Cx{in[stride * j], 0.0f};
            },
            root, [h, ido, ip](int m, Cx v) { putAtZero(h, ido, ip, m, v); });
        if (ido % 2 == 0) {
            smallDft<IP, -1>(
                ip,
                [in, stride, ido, ip](int j) {
                    Cx y{in[stride * j + ido - 1], 0.0f};
                    return j ? rot<-1>(y, halfTwiddle(ip, j)) : y;
                },
                root, [h, ido, ip](int m, Cx v) { putAtHalf(h, ido, ip, m, v); });
        }
        int i = 1;
        if constexpr (IP > 0) {
            for (; 2 * (i + 1) < ido; i += 2) {
                Cx2 x[IP], y[IP];
                for (int j = 0; j < IP; ++j) {
                    const Cx2 v = load2(in + stride * j + 2 * i - 1);
                    x[j] = j ? rot<-1>(v, twiddlePair(t, j, i)) : v;
                }
                Kernel<IP, -1>::run(x, y);
                for (int m = 0; m < IP; ++m) {
                    if (m <= half)
                        store2(h + 2 * (i + long(ido) * m) - 1, y[m]);
                    else
                        store2(h + 2 * (ido - i - 1 + long(ido) * (IP - 1 - m)) - 1, mirrored(y[m]));
                }
            }
        }
        for (; 2 * i < ido; ++i) {
            smallDft<IP, -1>(
                ip,
                [in, stride, i, &t](int j) {
                    const float *d = in + stride * j;
                    Cx y{d[2 * i - 1], d[2 * i]};
                    return j ? rot<-1>(y, t.tw(j, i)) : y;
                },
                root,
                [h, i, ido, ip, half](int m, Cx v) {
                    if (m <= half) {
                        int s = i + ido * m;
                        h[2 * s - 1] = v.re;
                        h[2 * s] = v.im;
                    } else {
                        int s = ido - i + ido * (ip - 1 - m);
                        h[2 * s - 1] = v.re;
                        h[2 * s] = -v.im;
                    }
                });
        }
    }
}

template <bool Forward>
void realPass(int ip, int ido, int l1, const float *src, float *dst, const RealTwiddles &t) {
    switch (ip) {
    case 2: Forward ? radf<2>(ip, ido, l1, src, dst, t) : radb<2>(ip, ido, l1, src, dst, t); break;
    case 3: Forward ? radf<3>(ip, ido, l1, src, dst, t) : radb<3>(ip, ido, l1, src, dst, t); break;
    case 4: Forward ? radf<4>(ip, ido, l1, src, dst, t) : radb<4>(ip, ido, l1, src, dst, t); break;
    case 5: Forward ? radf<5>(ip, ido, l1, src, dst, t) : radb<5>(ip, ido, l1, src, dst, t); break;
    default: Forward ? radf<0>(ip, ido, l1, src, dst, t) : radb<0>(ip, ido, l1, src, dst, t); break;
    }
}

}  // namespace

void cffti(int n, float *table) {
    if (n < 1) return;
    int fac[kMaxFactors];
    int nf = storeFactors(n, {3, 4, 2, 5}, table + 4L * n, fac);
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

void cfftf(int n, float *c, float *table) { cfft<-1>(n, c, table); }
void cfftb(int n, float *c, float *table) { cfft<1>(n, c, table); }

void rffti(int n, float *table) {
    if (n < 1) return;
    int fac[kMaxFactors];
    int nf = storeFactors(n, {4, 2, 3, 5}, table + 2L * n, fac);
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
        for (int i = 1; 2 * i < ido; ++i) {
            for (int j = 1; j < ip; ++j, p += 2) {
                Cx w = unitRoot((long long)i * j * l1, n);
                p[0] = w.re;
                p[1] = w.im;
            }
        }
        stage += realStageSize(ip, ido);
        l1 *= ip;
    }
}

void rfftb(int n, float *r, float *table) {
    if (n <= 1) return;
    int fac[kMaxFactors];
    int nf = readFactors(table + 2L * n, fac);
    float *src = r, *dst = table;
    const float *stage = table + n;
    int l1 = 1;
    for (int f = 0; f < nf; ++f) {
        int ip = fac[f], ido = n / (l1 * ip);
        realPass<false>(ip, ido, l1, src, dst, realTwiddles(ip, ido, stage));
        std::swap(src, dst);
        stage += realStageSize(ip, ido);
        l1 *= ip;
    }
    if (src != r) std::memcpy(r, src, sizeof(float) * size_t(n));
}

void rfftf(int n, float *r, float *table) {
    if (n <= 1) return;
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
        realPass<true>(ip, ido, l1s[f], src, dst, realTwiddles(ip, ido, table + n + offsets[f]));
        std::swap(src, dst);
    }
    if (src != r) std::memcpy(r, src, sizeof(float) * size_t(n));
}

int fftPackNoLint() { return 0; }

}  // namespace vl
