#include "numeric/svdpoly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/memory.h"
#include "numeric/nrutil.h"

namespace vl {

namespace {

const double kTiny = 1e-22;

template <typename T>
T hypotenuse(T a, T b) {
    const T absa = std::fabs(a), absb = std::fabs(b);
    if (absa == 0 && absb == 0) return 0;
    // The larger and the smaller without a branch, which the processor
    // could not foresee: std::max(x, y) is x < y ? y : x.
    const T large = std::max(absa, absb), small = std::min(absb, absa);
    T r = small / large;
    return large * std::sqrt(1 + r * r);
}

template <typename T>
T withSign(T a, T b) {
    return b >= 0 ? std::fabs(a) : -std::fabs(a);
}

// The columns of a 1-based rows x columns matrix, each a contiguous run in
// the given area of (rows + 1) * (columns + 1) values: (*this)[j][i] is
// element [i][j] of the matrix.
template <typename T>
class ColumnCopy {
public:
    ColumnCopy(T *const *matrix, int rows, int columns, T *area) : rows_(rows), columns_(columns), values_(area) {
        for (int i = 1; i <= rows; ++i)
            for (int j = 1; j <= columns; ++j) (*this)[j][i] = matrix[i][j];
    }
    T *operator[](int j) { return values_ + size_t(j) * size_t(rows_ + 1); }
    void restore(T *const *matrix) {
        for (int i = 1; i <= rows_; ++i)
            for (int j = 1; j <= columns_; ++j) matrix[i][j] = (*this)[j][i];
    }

private:
    int rows_, columns_;
    T *values_;
};

// The scratch areas of one decomposition of an m x n matrix, carved from
// one growing block: column copies of a and v and the rotations of a sweep.
template <typename T>
struct Scratch {
    T *aColumns, *vColumns, *turns;
    Scratch(std::vector<T> &block, int m, int n) {
        const size_t across = size_t(n) + 1, aSize = (size_t(m) + 1) * across, vSize = across * across;
        const size_t need = aSize + vSize + 4 * across;
        if (block.size() < need) block.resize(need);
        aColumns = block.data();
        vColumns = aColumns + aSize;
        turns = vColumns + vSize;
    }
};

// Calls f(std::integral_constant<int, count>) for a count of 1..Most known
// only at run time; nothing for 0.
template <int Most, typename F>
void withCount(int count, F &&f) {
    if constexpr (Most > 0) {
        if (count == Most)
            f(std::integral_constant<int, Most>{});
        else
            withCount<Most - 1>(count, f);
    }
}

// Splits the elements first..last of a run into blocks worked on side by
// side: block(zero, count, at) takes `count` values of the type of `zero`
// (a vector of Bytes bytes, or a single T for the last few) from element
// `at` on. Blocks of eight vectors first, then one of four, then the vectors
// left, then the single values left, each remainder as one block, so that
// every block's chains of dependent operations run side by side.
template <typename T, int Bytes, typename Block>
void inBlocks(int first, int last, Block &&block) {
    typedef T Lanes __attribute__((vector_size(Bytes)));
    constexpr int kLanes = Bytes / sizeof(T), kVectors = 4;
    int at = first;
    for (; at + 2 * kLanes * kVectors - 1 <= last; at += 2 * kLanes * kVectors)
        block(Lanes{}, std::integral_constant<int, 2 * kVectors>{}, at);
    if (at + kLanes * kVectors - 1 <= last) {
        block(Lanes{}, std::integral_constant<int, kVectors>{}, at);
        at += kLanes * kVectors;
    }
    const int vectors = (last - at + 1) / kLanes;
    withCount<kVectors - 1>(vectors, [&](auto count) { block(Lanes{}, count, at); });
    at += vectors * kLanes;
    withCount<kLanes - 1>(last - at + 1, [&](auto count) { block(T(0), count, at); });
}

template <typename V, typename T>
V load(const T *from) {
    V x;
    std::memcpy(&x, from, sizeof x);
    return x;
}

template <typename V, typename T>
void store(T *to, const V &x) {
    std::memcpy(to, &x, sizeof x);
}

// Rows row[0..R-1] each take the reflection of a row: every row's product
// with `by` over columns l..n, summed column by column, then that row plus
// the sum times `scaled`. The R sums are independent chains, formed side by
// side so that one need not wait for the other's additions.
template <typename T, int R>
void reflectRows(T *const *row, const T *by, const T *scaled, int l, int n) {
    T sum[R] = {};
    for (int k = l; k <= n; ++k) {
        const T b = by[k];
        for (int r = 0; r < R; ++r) sum[r] += row[r][k] * b;
    }
    for (int r = 0; r < R; ++r)
        for (int k = l; k <= n; ++k) row[r][k] += sum[r] * scaled[k];
}

// Elements 1..rows of the columns first..last of a column copy take the
// rotations of one sweep: rotation j (first <= j < last) turns columns j and
// j + 1 by c[j], s[j]. Each element passes through the rotations in their
// order, so a block of elements carries its value of column j + 1 from one
// rotation into the next, and each column is read and written once.
template <typename T, int Bytes>
void rotateSweep(ColumnCopy<T> &cols, int rows, int first, int last, const T *c, const T *s) {
    inBlocks<T, Bytes>(1, rows, [&](auto zero, auto count, int e) {
        typedef decltype(zero) V;
        constexpr int kCount = decltype(count)::value, kStep = sizeof(V) / sizeof(T);
        V carry[kCount];
        for (int q = 0; q < kCount; ++q) carry[q] = load<V>(cols[first] + e + q * kStep);
        for (int j = first; j < last; ++j) {
            const T cj = c[j], sj = s[j];
            T *out = cols[j] + e;
            const T *next = cols[j + 1] + e;
            for (int q = 0; q < kCount; ++q) {
                const V y = carry[q], z = load<V>(next + q * kStep);
                store(out + q * kStep, V(y * cj + z * sj));
                carry[q] = z * cj - y * sj;
            }
        }
        for (int q = 0; q < kCount; ++q) store(cols[last] + e + q * kStep, carry[q]);
    });
}

// One reflection of the columns l..n of the rows rows[k]: each column's sum
// of its elements times sumBy(k) over k = sumFrom..last, in the order of k,
// turned by `adjust`, then each element of rows updateFrom..last plus the
// column's sum times updateBy(k). The columns are taken a block at a time,
// whose sums stay in registers between the two passes; each value takes the
// same operations in the same order as column after column.
template <typename T, int Bytes, typename SumBy, typename Adjust, typename UpdateBy>
void reflectColumns(T *const *rows, int l, int n, int sumFrom, int updateFrom, int last, SumBy sumBy, Adjust adjust,
                    UpdateBy updateBy) {
    inBlocks<T, Bytes>(l, n, [&](auto zero, auto count, int j) {
        typedef decltype(zero) V;
        constexpr int kCount = decltype(count)::value, kStep = sizeof(V) / sizeof(T);
        V sum[kCount];
        for (int q = 0; q < kCount; ++q) sum[q] = zero;
        for (int k = sumFrom; k <= last; ++k) {
            const T by = sumBy(k);
            const T *from = rows[k] + j;
            for (int q = 0; q < kCount; ++q) sum[q] += load<V>(from + q * kStep) * by;
        }
        for (int q = 0; q < kCount; ++q) sum[q] = adjust(sum[q]);
        for (int k = updateFrom; k <= last; ++k) {
            const T by = updateBy(k);
            T *to = rows[k] + j;
            for (int q = 0; q < kCount; ++q) store(to + q * kStep, V(load<V>(to + q * kStep) + sum[q] * by));
        }
    });
}

// Golub-Reinsch. The loops over a column's elements walk the rows of a and
// v, which lie apart; where a step takes the products of one column with
// each later one and then adds a multiple of it to each, the columns are
// taken a block at a time, row by row (reflectColumns). Bytes: the width of
// the vectors the blocks are made of.
template <typename T, int Bytes>
void decompose(T **a, int m, int n, T *w, T **v, T *rv1, int maxSweeps, std::vector<T> &block) {
    const Scratch<T> scratch(block, m, n);
    T g = 0, scale = 0;
    int l = 0;
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        rv1[i] = scale * g;
        g = 0;
        T s = 0;
        scale = 0;
        if (i <= m) {
            for (int k = i; k <= m; ++k) scale += std::fabs(a[k][i]);
            if (scale > kTiny) {
                for (int k = i; k <= m; ++k) {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                T f = a[i][i];
                g = -withSign(std::sqrt(s), f);
                T h = f * g - s;
                a[i][i] = f - g;
                const auto column = [&](int k) { return a[k][i]; };
                reflectColumns<T, Bytes>(
                    a, l, n, i, i, m, column, [h](auto sum) { return sum / h; }, column);
                for (int k = i; k <= m; ++k) a[k][i] *= scale;
            }
        }
        w[i] = scale * g;
        g = 0;
        s = 0;
        scale = 0;
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) scale += std::fabs(a[i][k]);
            if (scale > kTiny) {
                for (int k = l; k <= n; ++k) {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                T f = a[i][l];
                g = -withSign(std::sqrt(s), f);
                T h = f * g - s;
                a[i][l] = f - g;
                for (int k = l; k <= n; ++k) rv1[k] = a[i][k] / h;
                int j = l;
                for (; j + 7 <= m; j += 8) reflectRows<T, 8>(a + j, a[i], rv1, l, n);
                withCount<7>(m - j + 1, [&](auto rows) { reflectRows<T, rows>(a + j, a[i], rv1, l, n); });
                for (int k = l; k <= n; ++k) a[i][k] *= scale;
            }
        }
    }
    // Right-hand transformations.
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            if (std::fabs(g) > kTiny) {
                for (int j = l; j <= n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
                reflectColumns<T, Bytes>(
                    v, l, n, l, l, n, [&](int k) { return a[i][k]; }, [](auto sum) { return sum; },
                    [&](int k) { return v[k][i]; });
            }
            for (int j = l; j <= n; ++j) v[i][j] = v[j][i] = 0;
        }
        v[i][i] = 1;
        g = rv1[i];
        l = i;
    }
    // Left-hand transformations.
    for (int i = std::min(m, n); i >= 1; --i) {
        l = i + 1;
        g = w[i];
        for (int j = l; j <= n; ++j) a[i][j] = 0;
        if (std::fabs(g) > kTiny) {
            g = 1 / g;
            const auto column = [&](int k) { return a[k][i]; };
            const T aii = a[i][i];
            reflectColumns<T, Bytes>(
                a, l, n, l, i, m, column, [aii, g](auto sum) { return (sum / aii) * g; }, column);
            for (int j = i; j <= m; ++j) a[j][i] *= g;
        } else {
            for (int j = i; j <= m; ++j) a[j][i] = 0;
        }
        ++a[i][i];
    }
    // Diagonalisation of the bidiagonal form. Its rotations combine pairs of
    // columns of a and v, so it works on copies that hold the columns side by
    // side (ac[j] is column j of a), and puts them back after it. The
    // rotations of a sweep depend on w and rv1 alone: they are found first
    // and then applied to the columns in one pass.
    ColumnCopy<T> ac(a, m, n, scratch.aColumns), vc(v, n, n, scratch.vColumns);
    T *vCos = scratch.turns, *vSin = vCos + n + 1, *uCos = vSin + n + 1, *uSin = uCos + n + 1;
    for (int k = n; k >= 1; --k) {
        for (int sweep = 1; sweep <= maxSweeps; ++sweep) {
            bool rotate = true;
            int nm = 0;
            for (l = k; l >= 1; --l) {
                nm = l - 1;
                if (l == 1 || std::fabs(rv1[l]) < kTiny) {
                    rotate = false;
                    break;
                }
                if (std::fabs(w[nm]) < kTiny) break;
            }
            if (rotate) {
                T c = 0, s = 1;
                for (int i = l; i <= k; ++i) {
                    T f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) < kTiny) break;
                    g = w[i];
                    T h = hypotenuse(f, g);
                    w[i] = h;
                    h = 1 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 1; j <= m; ++j) {
                        T y = ac[nm][j], z = ac[i][j];
                        ac[nm][j] = y * c + z * s;
                        ac[i][j] = z * c - y * s;
                    }
                }
            }
            T z = w[k];
            if (l == k) {
                if (z < 0) {
                    w[k] = -z;
                    for (int j = 1; j <= n; ++j) vc[k][j] = -vc[k][j];
                }
                break;
            }
            if (sweep == maxSweeps) break;
            T x = w[l];
            nm = k - 1;
            T y = w[nm];
            g = rv1[nm];
            T h = rv1[k];
            T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
            g = hypotenuse(f, T(1));
            f = ((x - z) * (x + z) + h * ((y / (f + withSign(g, f))) - h)) / x;
            T c = 1, s = 1;
            for (int j = l; j <= nm; ++j) {
                int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = hypotenuse(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                vCos[j] = c;
                vSin[j] = s;
                z = hypotenuse(f, h);
                w[j] = z;
                if (z != 0) {
                    z = 1 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                uCos[j] = c;
                uSin[j] = s;
            }
            rotateSweep<T, Bytes>(vc, n, l, k, vCos, vSin);
            rotateSweep<T, Bytes>(ac, m, l, k, uCos, uSin);
            rv1[l] = 0;
            rv1[k] = f;
            w[k] = x;
        }
    }
    ac.restore(a);
    vc.restore(v);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same steps on the wider vectors of AVX2 and AVX-512. This file is
// compiled without contraction into fused multiply-adds (which AVX-512
// would otherwise allow), so every value takes the same operations in the
// same order and the results agree to the bit.
template <typename T>
__attribute__((target("avx2"), noinline, flatten)) void decomposeWide(T **a, int m, int n, T *w, T **v, T *rv1,
                                                                      int maxSweeps, std::vector<T> &block) {
    decompose<T, 32>(a, m, n, w, v, rv1, maxSweeps, block);
}

template <typename T>
__attribute__((target("avx512f,prefer-vector-width=512"), noinline, flatten)) void decomposeWidest(
    T **a, int m, int n, T *w, T **v, T *rv1, int maxSweeps, std::vector<T> &block) {
    decompose<T, 64>(a, m, n, w, v, rv1, maxSweeps, block);
}
#endif

template <typename T>
void decomposeFastest(T **a, int m, int n, T *w, T **v, T *rv1, int maxSweeps, std::vector<T> &block) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const int width = __builtin_cpu_supports("avx512f") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 16;
    if (width == 64) return decomposeWidest(a, m, n, w, v, rv1, maxSweeps, block);
    if (width == 32) return decomposeWide(a, m, n, w, v, rv1, maxSweeps, block);
#endif
    decompose<T, 16>(a, m, n, w, v, rv1, maxSweeps, block);
}

template <typename T>
void backSubstitute(T **u, T *w, T **v, int m, int n, T *b, T *x, T *tmp) {
    for (int j = 1; j <= n; ++j) {
        T s = 0;
        if (std::fabs(w[j]) > kTiny) {
            for (int i = 1; i <= m; ++i) s += u[i][j] * b[i];
            s /= w[j];
        }
        tmp[j] = s;
    }
    for (int j = 1; j <= n; ++j) {
        T s = 0;
        for (int k = 1; k <= n; ++k) s += v[j][k] * tmp[k];
        x[j] = s;
    }
}

// The cached workspace of the single-precision front ends.
int lastLength = 0;
int lastOrder = 0;
float **uu = nullptr;
float **vv = nullptr;
float *bb = nullptr;
float *ww = nullptr;
float *pp = nullptr;

void ensureWorkspace(int length, int order) {
    if (length == lastLength && order == lastOrder && uu) return;
    svdPolyFree();
    svdPolyInit(length, order);
}

// Decomposes uu, drops the negligible singular values and solves for coef.
void solveCached(int n, int terms, float *coef, bool decomposeFirst) {
    if (decomposeFirst) {
        svdcmpUser(uu, n, terms, ww, vv, pp);
        float wmax = 0.0f;
        for (int j = 1; j <= terms; ++j) wmax = std::max(wmax, ww[j]);
        float thresh = static_cast<float>(1e-6 * wmax);
        for (int j = 1; j <= terms; ++j)
            if (ww[j] < thresh) ww[j] = 0.0f;
    }
    svbksbUser(uu, ww, vv, n, terms, bb, coef - 1, pp);
}

}  // namespace

void svdcmpd(double **a, int m, int n, double *w, double **v, double *rv1) {
    SvdWork work;
    svdcmpd(a, m, n, w, v, rv1, work);
}

void svdcmpd(double **a, int m, int n, double *w, double **v, double *rv1, SvdWork &work) {
    if (m < n) {
        std::fprintf(stderr, "SVD Error: bad matrix size.\n");
        return;
    }
    decomposeFastest(a, m, n, w, v, rv1, 799, work.block);
}

void svdcmpdPlain(double **a, int m, int n, double *w, double **v, double *rv1) {
    if (m < n) return;
    std::vector<double> block;
    decompose<double, 16>(a, m, n, w, v, rv1, 799, block);
}

void svbksbd(double **u, double *w, double **v, int m, int n, double *b, double *x, double *tmp) {
    backSubstitute(u, w, v, m, n, b, x, tmp);
}

void svdcmpUser(float **a, int m, int n, float *w, float **v, float *rv1) {
    std::vector<float> block;
    decomposeFastest(a, m, n, w, v, rv1, 1000, block);
}

void svbksbUser(float **u, float *w, float **v, int m, int n, float *b, float *x, float *tmp) {
    backSubstitute(u, w, v, m, n, b, x, tmp);
}

void svdvarUser(float **v, int ma, float *w, float *wti, float *cvm) {
    if (!cvm || ma < 1) return;
    for (int j = 1; j <= ma; ++j) wti[j] = std::fabs(w[j]) > kTiny ? 1.0f / (w[j] * w[j]) : 0.0f;
    for (int i = 1; i <= ma; ++i)
        for (int k = 1; k <= i; ++k) {
            float sum = 0.0f;
            for (int j = 1; j <= ma; ++j) sum += v[i][j] * v[k][j] * wti[j];
            cvm[(k - 1) * ma + (i - 1)] = cvm[(i - 1) * ma + (k - 1)] = sum;
        }
}

int svdPolyInit(int length, int order) {
    int terms = order + 1;
    uu = matrix(1, length, 1, terms);
    vv = matrix(1, terms, 1, terms);
    bb = vector(1, length);
    ww = vector(1, terms);
    pp = vector(1, terms + length);
    lastLength = length;
    lastOrder = order;
    return 0;
}

int svdPolyFree() {
    if (uu) {
        int terms = lastOrder + 1;
        free_matrix(uu, 1, lastLength, 1, terms);
        free_matrix(vv, 1, terms, 1, terms);
        free_vector(bb, 1, lastLength);
        free_vector(ww, 1, terms);
        free_vector(pp, 1, terms + lastLength);
    }
    uu = vv = nullptr;
    bb = ww = pp = nullptr;
    lastLength = lastOrder = 0;
    return 0;
}

int svdPoly(const float *x, const float *y, int n, int order, float *coef) {
    ensureWorkspace(n, order);
    for (int i = 1; i <= n; ++i) {
        bb[i] = y[i - 1];
        uu[i][1] = 1.0f;
        for (int j = 1; j <= order; ++j) uu[i][j + 1] = uu[i][j] * x[i - 1];
    }
    solveCached(n, order + 1, coef, true);
    return 0;
}

int svdFunc(const float *x, const float *y, int n, int order, float *coef, float (*basis)(int term, double x)) {
    ensureWorkspace(n, order);
    for (int i = 1; i <= n; ++i) {
        bb[i] = y[i - 1];
        for (int l = 1; l <= order + 1; ++l) uu[i][l] = basis(l, x[i - 1]);
    }
    solveCached(n, order + 1, coef, true);
    return 0;
}

int svdLSMat(const float *basis, const float *y, int N, int M, float *coef, float *cov, int newMatrix) {
    if (M == 1) {
        double sxy = 0.0, sxx = 0.0;
        for (int i = 0; i < N; ++i) {
            sxy += static_cast<double>(y[i]) * basis[i];
            sxx += static_cast<double>(basis[i]) * basis[i];
        }
        coef[0] = sxx == 0.0 ? 0.0f : static_cast<float>(sxy / sxx);
        if (cov) cov[0] = 1.0f;
        return 0;
    }
    if (newMatrix) {
        ensureWorkspace(N, M - 1);
        for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= M; ++j) uu[i][j] = basis[static_cast<int64_t>(i - 1) * M + (j - 1)];
    }
    for (int i = 1; i <= N; ++i) bb[i] = y[i - 1];
    solveCached(N, M, coef, newMatrix != 0);
    if (newMatrix && cov) svdvarUser(vv, M, ww, pp, cov);
    return 0;
}

int svdLSMatTP(const float *basis, const float *y, int N, int M, float *coef, float *cov, int newMatrix) {
    int64_t count = static_cast<int64_t>(N) * M;
    TalliedBuffer<float> area;
    if (!area.allocate("svd", count)) return 1;
    float *rows = area.get();
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < M; ++j) rows[static_cast<int64_t>(i) * M + j] = basis[static_cast<int64_t>(j) * N + i];
    return svdLSMat(rows, y, N, M, coef, cov, newMatrix);
}

}  // namespace vl
