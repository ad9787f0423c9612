// Index-ranged arrays in the manner of Numerical Recipes: a handle is the
// block's address shifted by the lower bound, so that v[lo] is the first
// element.  Blocks are tallied under "nr" with their element sizes.
#include "numeric/nrutil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/memory.h"

namespace vl {

namespace {

const char *const kTag = "nr";

// A range with hi below lo counts as zero elements. For lo 1 and hi 3 the block holds three
// elements and the handle is block - 1, so v[1] is the first one. The block's true address can
// only be recovered by adding lo again, which is why rangeFree needs the same bounds. There is no
// null return to test for, because nrerror does not come back.
template <typename T>
T *rangeAlloc(int64_t lo, int64_t hi, const char *failure) {
    int64_t count = hi - lo + 1;
    if (count < 0) count = 0;
    auto *block = static_cast<T *>(voidMalloc64(kTag, count * static_cast<int64_t>(sizeof(T))));
    if (!block) nrerror(failure);
    return block - lo;
}

// Rebuilds both the block's address and its byte count from the bounds; neither is stored with the
// handle, so other bounds would hand back a wrong address or size.
template <typename T>
void rangeFree(T *v, int64_t lo, int64_t hi) {
    if (!v) return;
    int64_t count = hi - lo + 1;
    if (count < 0) count = 0;
    unAlloc64(kTag, v + lo, count * static_cast<int64_t>(sizeof(T)));
}

// Each row is a block of its own, so rows are not adjacent in memory and &m[rlo][clo] cannot be
// used as one flat array. A failure part way ends the process, so rows already taken need no
// release.
template <typename T>
T **rangeMatrix(int64_t rlo, int64_t rhi, int64_t clo, int64_t chi, const char *fail1, const char *fail2) {
    T **rows = rangeAlloc<T *>(rlo, rhi, fail1);
    for (int64_t r = rlo; r <= rhi; ++r) rows[r] = rangeAlloc<T>(clo, chi, fail2);
    return rows;
}

template <typename T>
void rangeMatrixFree(T **m, int64_t rlo, int64_t rhi, int64_t clo, int64_t chi) {
    if (!m) return;
    // Rows go before the pointer array, since their handles are stored in it.
    for (int64_t r = rhi; r >= rlo; --r) rangeFree(m[r], clo, chi);
    rangeFree(m, rlo, rhi);
}

// Work arrays of the inverse, kept and grown between calls.
int64_t currentN = 0;
// These arrays are indexed from 1 and shared by all calls of matInv64, so two inversions must not
// run at the same time.
float *colWork = nullptr;
// One over the largest magnitude of each row, used to weigh pivot candidates.
float *vvWork = nullptr;
// The row that was exchanged with row j at step j.
int64_t *indxWork = nullptr;
// Copy of the source, overwritten by its L and U factors.
float **aWork = nullptr;
// The solved columns, gathered before they are written to the destination.
float **yWork = nullptr;

}  // namespace

void nrerror(const char *text) {
    std::fprintf(stderr, "Utility Error: ");
    std::fprintf(stderr, "%s\n", text);
    std::fprintf(stderr, "Aborting.\n");
    std::exit(1);
}

float *vector(int lo, int hi) { return rangeAlloc<float>(lo, hi, "allocation failure in vector()"); }
float *vector64(int64_t lo, int64_t hi) { return rangeAlloc<float>(lo, hi, "allocation failure in vector()"); }
int *ivector(int lo, int hi) { return rangeAlloc<int>(lo, hi, "allocation failure in ivector()"); }
int *ivector64(int64_t lo, int64_t hi) { return rangeAlloc<int>(lo, hi, "allocation failure in ivector()"); }
int64_t *n64vector(int64_t lo, int64_t hi) { return rangeAlloc<int64_t>(lo, hi, "allocation failure in ivector()"); }
double *dvector(int lo, int hi) { return rangeAlloc<double>(lo, hi, "allocation failure in dvector()"); }

float **matrix(int rlo, int rhi, int clo, int chi) {
    return rangeMatrix<float>(rlo, rhi, clo, chi, "allocation failure 1 in matrix()",
                              "allocation failure 2 in matrix()");
}
float **matrix64(int64_t rlo, int64_t rhi, int64_t clo, int64_t chi) {
    return rangeMatrix<float>(rlo, rhi, clo, chi, "allocation failure 1 in matrix()",
                              "allocation failure 2 in matrix()");
}
double **dmatrix(int rlo, int rhi, int clo, int chi) {
    return rangeMatrix<double>(rlo, rhi, clo, chi, "allocation failure 1 in dmatrix()",
                               "allocation failure 2 in dmatrix()");
}
int **imatrix(int rlo, int rhi, int clo, int chi) {
    return rangeMatrix<int>(rlo, rhi, clo, chi, "allocation failure 1 in imatrix()",
                            "allocation failure 2 in imatrix()");
}

// Allocates row pointers only; the elements stay in the caller's block, which must outlive the
// handle. With rlo and clo 1 and chi 4, rows[2] is block + 4 - 1, so rows[2][1] is block[4].
float **convert_matrix(float *block, int rlo, int rhi, int clo, int chi) {
    float **rows = rangeAlloc<float *>(rlo, rhi, "allocation failure in convert_matrix()");
    int64_t width = static_cast<int64_t>(chi) - clo + 1;
    for (int64_t r = rlo; r <= rhi; ++r) rows[r] = block + (r - rlo) * width - clo;
    return rows;
}

void free_vector(float *v, int lo, int hi) { rangeFree(v, lo, hi); }
void free_vector64(float *v, int64_t lo, int64_t hi) { rangeFree(v, lo, hi); }
void free_ivector(int *v, int lo, int hi) { rangeFree(v, lo, hi); }
void free_ivector64(int *v, int64_t lo, int64_t hi) { rangeFree(v, lo, hi); }
void free_n64vector(int64_t *v, int64_t lo, int64_t hi) { rangeFree(v, lo, hi); }
void free_dvector(double *v, int lo, int hi) { rangeFree(v, lo, hi); }

void free_matrix(float **m, int rlo, int rhi, int clo, int chi) { rangeMatrixFree(m, rlo, rhi, clo, chi); }
void free_matrix64(float **m, int64_t rlo, int64_t rhi, int64_t clo, int64_t chi) {
    rangeMatrixFree(m, rlo, rhi, clo, chi);
}
void free_dmatrix(double **m, int rlo, int rhi, int clo, int chi) { rangeMatrixFree(m, rlo, rhi, clo, chi); }
void free_imatrix(int **m, int rlo, int rhi, int clo, int chi) { rangeMatrixFree(m, rlo, rhi, clo, chi); }
// Gives back the row pointers alone. free_matrix would instead try to release each row, and these
// rows lie inside a block that belongs to the caller.
void free_convert_matrix(float **m, int rlo, int rhi) { rangeFree(m, rlo, rhi); }
void free_submatrix(float **m, int rlo, int rhi) { rangeFree(m, rlo, rhi); }

void ivectorSet(int *v, int lo, int hi, int value) {
    for (int i = lo; i <= hi; ++i) v[i] = value;
}
void dvectorSet(double *v, int lo, int hi, double value) {
    for (int i = lo; i <= hi; ++i) v[i] = value;
}
void dmatrixSet(double **m, int rlo, int rhi, int clo, int chi, double value) {
    for (int r = rlo; r <= rhi; ++r)
        for (int c = clo; c <= chi; ++c) m[r][c] = value;
}

DComplex Cadd_d(DComplex a, DComplex b) { return {a.r + b.r, a.i + b.i}; }
DComplex Csub_d(DComplex a, DComplex b) { return {a.r - b.r, a.i - b.i}; }
DComplex Cmul_d(DComplex a, DComplex b) { return {a.r * b.r - a.i * b.i, a.i * b.r + a.r * b.i}; }
// Both parts are rounded to float precision, although the struct stores doubles.
DComplex Complex_d(double re, double im) { return {static_cast<float>(re), static_cast<float>(im)}; }
DComplex Conjg_d(DComplex z) { return {z.r, -z.i}; }

// Divides through by the larger part of b, so that no squares of b are formed that could overflow.
// For (1+2i)/(3+4i) the second branch has r 0.75 and den 6.25, giving 0.44+0.08i.
DComplex Cdiv_d(DComplex a, DComplex b) {
    if (std::fabs(b.r) >= std::fabs(b.i)) {
        float r = static_cast<float>(b.i / b.r);
        float den = static_cast<float>(b.r + r * b.i);
        return {(a.r + r * a.i) / den, (a.i - r * a.r) / den};
    }
    float r = static_cast<float>(b.r / b.i);
    float den = static_cast<float>(b.i + r * b.r);
    return {(a.r * r + a.i) / den, (a.i * r - a.r) / den};
}

// Squares only the ratio of the smaller to the larger part, which is at most 1. For 3+4i, t is
// 0.75 and the result 4 * sqrt(1.5625) = 5. The zero tests keep 0/0 out of the ratio.
double Cabs_d(DComplex z) {
    float x = static_cast<float>(std::fabs(z.r));
    float y = static_cast<float>(std::fabs(z.i));
    if (x == 0.0f) return y;
    if (y == 0.0f) return x;
    if (x > y) {
        float t = y / x;
        return static_cast<float>(x * std::sqrt(1.0 + static_cast<float>(t * t)));
    }
    float t = x / y;
    return static_cast<float>(y * std::sqrt(1.0 + static_cast<float>(t * t)));
}

// Here w is the square root of (|z| + |z.r|) / 2, again built from a ratio of at most 1. For 3+4i
// w is 2 and the result 2+1i.
DComplex Csqrt_d(DComplex z) {
    if (z.r == 0.0 && z.i == 0.0) return {0.0, 0.0};
    float x = static_cast<float>(std::fabs(z.r));
    float y = static_cast<float>(std::fabs(z.i));
    float w;
    if (x >= y) {
        double r = y / x;
        w = static_cast<float>(std::sqrt(x) * std::sqrt(0.5 * (1.0 + std::sqrt(1.0 + r * r))));
    } else {
        double r = x / y;
        w = static_cast<float>(std::sqrt(y) * std::sqrt(0.5 * (r + std::sqrt(1.0 + r * r))));
    }
    if (z.r >= 0.0) return {w, z.i / (2.0 * w)};
    // The imaginary part takes the sign of z.i, which keeps the real part from being negative: -4
    // gives 0+2i.
    double im = z.i >= 0.0 ? w : -w;
    return {z.i / (2.0 * im), im};
}

DComplex RCmul_d(double x, DComplex a) {
    float xf = static_cast<float>(x);
    return {xf * a.r, xf * a.i};
}

// Resetting currentN makes a repeated call harmless and forces the next matInv64 to allocate
// again.
int matInvFree64() {
    if (currentN > 0) {
        free_vector64(colWork, 1, currentN);
        free_vector64(vvWork, 1, currentN);
        free_n64vector(indxWork, 1, currentN);
        free_matrix64(aWork, 1, currentN, 1, currentN);
        free_matrix64(yWork, 1, currentN, 1, currentN);
    }
    colWork = vvWork = nullptr;
    indxWork = nullptr;
    aWork = yWork = nullptr;
    currentN = 0;
    return 0;
}

// Crout LU with implicit partial pivoting, then one solve per unit column.
int matInv64(int64_t n, const float *src, float *dst) {
    // A smaller n reuses the larger arrays and touches only their leading part.
    if (n > currentN) {
        matInvFree64();
        colWork = vector64(1, n);
        vvWork = vector64(1, n);
        indxWork = n64vector(1, n);
        aWork = matrix64(1, n, 1, n);
        yWork = matrix64(1, n, 1, n);
        currentN = n;
    }
    float **a = aWork;
    float *vv = vvWork;
    float *col = colWork;
    int64_t *indx = indxWork;

    // This loads the transpose of a row-major src, so a zero row found below is a zero column of
    // src. The final copy transposes again, which puts dst in src's layout.
    for (int64_t i = 1; i <= n; ++i)
        for (int64_t k = 1; k <= n; ++k) a[i][k] = src[(k - 1) * n + (i - 1)];
    // Comes after src has been read in full, so dst may be the same array, and before the early
    // return, which thereby leaves zeros.
    for (int64_t i = 0; i < n * n; ++i) dst[i] = 0.0f;

    for (int64_t i = 1; i <= n; ++i) {
        float big = 0.0f;
        for (int64_t j = 1; j <= n; ++j) big = std::max(big, std::fabs(a[i][j]));
        if (big == 0.0f) return 1;
        vv[i] = 1.0f / big;
    }

    bool singular = false;
    for (int64_t j = 1; j <= n; ++j) {
        // Entries above the diagonal use only factors already finished in earlier columns and
        // rows.
        for (int64_t i = 1; i < j; ++i) {
            float sum = a[i][j];
            for (int64_t k = 1; k < i; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        float big = 0.0f;
        int64_t imax = j;
        for (int64_t i = j; i <= n; ++i) {
            float sum = a[i][j];
            for (int64_t k = 1; k < j; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            float dum = vv[i] * std::fabs(sum);
            // Candidates are compared relative to their row's size: 2 in the row (2, 1000) weighs
            // 0.002 and loses to 1 in the row (1, 1). Equal weights pick the lower row.
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            for (int64_t k = 1; k <= n; ++k) std::swap(a[imax][k], a[j][k]);
            // One way is enough, as the scale of the finished row j is not read again.
            vv[imax] = vv[j];
        }
        indx[j] = imax;
        // The tiny pivot lets the elimination and the solves go on without dividing by zero; the
        // flag turns the result into status 2.
        if (a[j][j] == 0.0f) {
            singular = true;
            a[j][j] = 1.0e-20f;
        }
        if (j != n) {
            float dum = 1.0f / a[j][j];
            for (int64_t i = j + 1; i <= n; ++i) a[i][j] *= dum;
        }
    }

    for (int64_t u = 1; u <= n; ++u) {
        for (int64_t i = 1; i <= n; ++i) col[i] = 0.0f;
        col[u] = 1.0f;
        // Index of the first nonzero right-hand value, 0 while none has been met. Forward
        // substitution skips the products with the leading zeros of a unit column.
        int64_t first = 0;
        for (int64_t i = 1; i <= n; ++i) {
            // Replays the row exchanges in the order they were made, so the right-hand side
            // matches the permuted factors.
            int64_t ip = indx[i];
            float sum = col[ip];
            col[ip] = col[i];
            if (first) {
                for (int64_t k = first; k < i; ++k) sum -= a[i][k] * col[k];
            } else if (sum != 0.0f) {
                first = i;
            }
            col[i] = sum;
        }
        for (int64_t i = n; i >= 1; --i) {
            float sum = col[i];
            for (int64_t k = i + 1; k <= n; ++k) sum -= a[i][k] * col[k];
            col[i] = sum / a[i][i];
        }
        for (int64_t i = 1; i <= n; ++i) yWork[i][u] = col[i];
    }

    for (int64_t u = 1; u <= n; ++u)
        for (int64_t i = 1; i <= n; ++i) dst[(u - 1) * n + (i - 1)] = yWork[i][u];
    return singular ? 2 : 0;
}

}  // namespace vl
