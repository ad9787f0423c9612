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
    static void run(const C *x, C *y) {
        y[0] = x[0] + x[1];
        y[1] = x[0] - x[1];
    }
};

template <int Sign>
struct Kernel<3, Sign> {
    template <class C>
    static void run(const C *x, C *y) {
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
    static void run(const C *x, C *y) {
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
    static void run(const C *x, C *y) {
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
// Twiddles of a pass: for each offset i a row of ip - 1 values
// exp(2 pi i * i j l1/n), j = 1 .. ip-1, so that one pass reads them as a single
// stream (runs per j, a power of two apart, alias with the output runs in the
// cache). Row i = 0 is all ones and is not read, so for the general radix it
// holds the roots exp(2 pi i j/ip) instead.
inline Cx twiddle(const Cx *wa, int ip, int i, int j) { return wa[long(i) * (ip - 1) + j - 1]; }
inline Cx2 twiddlePair(const Cx *wa, int ip, int i, int j) {
    const Cx a = twiddle(wa, ip, i, j), b = twiddle(wa, ip, i + 1, j);
    return {V4{a.re, a.im, b.re, b.im}};
}

template <int IP, int Sign>
void cpass(int ip, int ido, int l1, const Cx *__restrict cc, Cx *__restrict ch, const Cx *wa) {
    const long stride = long(ido) * l1;
    if constexpr (IP == 0) {
        auto root = [wa](int r) { return wa[r - 1]; };
        for (int k = 0; k < l1; ++k) {
            const Cx *blk = cc + long(ido) * ip * k;
            Cx *dst = ch + long(ido) * k;
            for (int i = 0; i < ido; ++i) {
                smallDft<0, Sign>(
                    ip, [blk, i, ido](int m) { return blk[i + long(ido) * m]; }, root,
                    [dst, wa, i, ip, stride](int j, Cx v) {
                        dst[i + stride * j] = (j == 0 || i == 0) ? v : rot<Sign>(v, twiddle(wa, ip, i, j));
                    });
            }
        }
    } else if (ido < 16) {
        // Late passes: few offsets, many blocks; run along the blocks instead.
        for (int i = 0; i < ido; ++i) {
            for (int k = 0; k < l1; ++k) {
                const Cx *blk = cc + i + long(ido) * IP * k;
                Cx *dst = ch + i + long(ido) * k;
                Cx x[IP], y[IP];
                for (int m = 0; m < IP; ++m) x[m] = blk[long(ido) * m];
                Kernel<IP, Sign>::run(x, y);
                dst[0] = y[0];
                for (int j = 1; j < IP; ++j) dst[stride * j] = i ? rot<Sign>(y[j], twiddle(wa, IP, i, j)) : y[j];
            }
        }
    } else {
        for (int k = 0; k < l1; ++k) {
            const Cx *blk = cc + long(ido) * IP * k;
            Cx *dst = ch + long(ido) * k;
            Cx x[IP], y[IP];
            for (int m = 0; m < IP; ++m) x[m] = blk[long(ido) * m];
            Kernel<IP, Sign>::run(x, y);
            for (int j = 0; j < IP; ++j) dst[stride * j] = y[j];
            int i = 1;
            for (; i + 1 < ido; i += 2) {
                Cx2 x2[IP], y2[IP];
                for (int m = 0; m < IP; ++m) x2[m] = load2(blk + i + long(ido) * m);
                Kernel<IP, Sign>::run(x2, y2);
                store2(dst + i, y2[0]);
                for (int j = 1; j < IP; ++j) store2(dst + i + stride * j, rot<Sign>(y2[j], twiddlePair(wa, IP, i, j)));
            }
            for (; i < ido; ++i) {
                for (int m = 0; m < IP; ++m) x[m] = blk[i + long(ido) * m];
                Kernel<IP, Sign>::run(x, y);
                dst[i] = y[0];
                for (int j = 1; j < IP; ++j) dst[i + stride * j] = rot<Sign>(y[j], twiddle(wa, IP, i, j));
            }
        }
    }
}

template <int Sign>
void cfft(int n, float *c, float *table) {
    if (n <= 1) return;
    int fac[kMaxFactors];
    int nf = readFactors(table + 4L * n, fac);
    Cx *src = reinterpret_cast<Cx *>(c), *dst = reinterpret_cast<Cx *>(table);
    const Cx *wa = reinterpret_cast<const Cx *>(table + 2L * n);
    int l1 = 1;
    for (int f = 0; f < nf; ++f) {
        int ip = fac[f], ido = n / (l1 * ip);
        switch (ip) {
        case 2: cpass<2, Sign>(ip, ido, l1, src, dst, wa); break;
        case 3: cpass<3, Sign>(ip, ido, l1, src, dst, wa); break;
        case 4: cpass<4, Sign>(ip, ido, l1, src, dst, wa); break;
        case 5: cpass<5, Sign>(ip, ido, l1, src, dst, wa); break;
        default: cpass<0, Sign>(ip, ido, l1, src, dst, wa); break;
        }
        std::swap(src, dst);
        wa += long(ip - 1) * ido;
        l1 *= ip;
    }
    if (src != reinterpret_cast<Cx *>(c)) std::memcpy(c, src, sizeof(float) * 2 * size_t(n));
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
    Cx *wa = reinterpret_cast<Cx *>(table + 2L * n);
    int l1 = 1;
    for (int f = 0; f < nf; ++f) {
        int ip = fac[f], ido = n / (l1 * ip);
        for (int j = 1; j < ip; ++j) {
            for (int i = 0; i < ido; ++i) wa[long(i) * (ip - 1) + j - 1] = unitRoot((long long)i * j * l1, n);
            if (ip > 5) wa[j - 1] = unitRoot(j, ip);
        }
        wa += long(ip - 1) * ido;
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
