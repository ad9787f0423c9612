/*
 * Turns a matrix into a triangular factor and derives from it a step whose scaled length fits a
 * trust radius. l2rrr_ leaves R on and above the diagonal and the reflection vectors below it,
 * their leading elements in aux. u10sf_ replays the reflections on a vector, which u7lsf_ takes as
 * qtr. u7lsf_ tries the undamped step first and otherwise calls u11sf_ for successive values of
 * mu. Because u11sf_ overwrites the strict lower triangle, u10sf_ must run before it when both use
 * one array.
 */
#include "numeric/lsfqr.h"

#include <algorithm>
#include <cmath>

#include "numeric/lsfmsg.h"

namespace vl {

namespace {

const float kEps = 1.1920929e-7f;
// Threshold below which u7lsf_ avoids a division; the larger of the two terms keeps the reciprocal
// finite.
const float kSmall = std::max(1.1754944e-38f, 1.0f / 3.4028235e38f);

// Start index of a strided vector of n elements (negative strides run backwards).
int64_t firstIndex(int64_t n, int64_t inc) { return inc < 0 ? (1 - n) * inc : 0; }

float norm(int64_t n, const float *x) {
    const int64_t one = 1;
    return snrm2_(&n, x, &one);
}

}  // namespace

float sdot_(const int64_t *n, const float *x, const int64_t *incx, const float *y, const int64_t *incy) {
    float sum = 0.0f;
    // For n = 3 and a stride of -2 firstIndex gives 4, so the walk visits 4, 2, 0.
    int64_t ix = firstIndex(*n, *incx), iy = firstIndex(*n, *incy);
    for (int64_t k = 0; k < *n; ++k, ix += *incx, iy += *incy) sum += x[ix] * y[iy];
    return sum;
}

int saxpy_(const int64_t *n, const float *a, const float *x, const int64_t *incx, float *y, const int64_t *incy) {
    // A zero factor leaves y untouched, even where x holds infinities or NaNs.
    if (*n <= 0 || *a == 0.0f) return 0;
    int64_t ix = firstIndex(*n, *incx), iy = firstIndex(*n, *incy);
    for (int64_t k = 0; k < *n; ++k, ix += *incx, iy += *incy) y[iy] += *a * x[ix];
    return 0;
}

int sscal_(const int64_t *n, const float *a, float *x, const int64_t *incx) {
    // Unlike the two-vector kernels, a zero or negative stride makes this a no-op.
    if (*incx <= 0) return 0;
    for (int64_t k = 0; k < *n; ++k) x[k * *incx] *= *a;
    return 0;
}

// Scaled sum of squares, so that neither overflow nor underflow spoils the norm.
float snrm2_(const int64_t *n, const float *x, const int64_t *incx) {
    if (*n < 1 || *incx < 1) return 0.0f;
    double scale = 0.0, ssq = 1.0;
    for (int64_t k = 0; k < *n; ++k) {
        double v = x[k * *incx];
        if (v != 0.0) {
            double a = std::fabs(v);
            // The largest magnitude so far is factored out, so the squared ratios never exceed 1.
            // For 3, 4: scale 3 and ssq 1, then scale 4 and ssq 1 + 0.75^2 = 1.5625, giving 4 *
            // 1.25 = 5.
            if (scale < a) {
                ssq = 1.0 + ssq * (scale / a) * (scale / a);
                scale = a;
            } else {
                ssq += (a / scale) * (a / scale);
            }
        }
    }
    return static_cast<float>(scale * std::sqrt(ssq));
}

int scopy_(const int64_t *n, const float *x, const int64_t *incx, float *y, const int64_t *incy) {
    int64_t ix = firstIndex(*n, *incx), iy = firstIndex(*n, *incy);
    for (int64_t k = 0; k < *n; ++k, ix += *incx, iy += *incy) y[iy] = x[ix];
    return 0;
}

int sswap_(const int64_t *n, float *x, const int64_t *incx, float *y, const int64_t *incy) {
    int64_t ix = firstIndex(*n, *incx), iy = firstIndex(*n, *incy);
    for (int64_t k = 0; k < *n; ++k, ix += *incx, iy += *incy) std::swap(x[ix], y[iy]);
    return 0;
}

int sgemv_(const char *trans, const int64_t *m, const int64_t *n, const float *alpha, const float *a,
           const int64_t *lda, const float *x, const int64_t *incx, const float *beta, float *y, const int64_t *incy) {
    // Any letter other than N or n selects the transposed product.
    bool plain = *trans == 'N' || *trans == 'n';
    int64_t lenx = plain ? *n : *m, leny = plain ? *m : *n;
    if (*m <= 0 || *n <= 0) return 0;
    int64_t iy = firstIndex(leny, *incy);
    // A zero beta stores zeros instead of multiplying, so y may be uninitialised; l2rrr_ relies on
    // this for its scratch vector.
    for (int64_t k = 0; k < leny; ++k, iy += *incy) y[iy] = *beta == 0.0f ? 0.0f : *beta * y[iy];
    if (*alpha == 0.0f) return 0;
    int64_t ix = firstIndex(lenx, *incx);
    if (plain) {
        for (int64_t j = 0; j < *n; ++j, ix += *incx) {
            float t = *alpha * x[ix];
            int64_t jy = firstIndex(leny, *incy);
            for (int64_t i = 0; i < *m; ++i, jy += *incy) y[jy] += t * a[i + j * *lda];
        }
    } else {
        int64_t jy = firstIndex(leny, *incy);
        for (int64_t j = 0; j < *n; ++j, jy += *incy) {
            float t = 0.0f;
            int64_t kx = ix;
            for (int64_t i = 0; i < *m; ++i, kx += *incx) t += a[i + j * *lda] * x[kx];
            y[jy] += *alpha * t;
        }
    }
    return 0;
}

int sger_(const int64_t *m, const int64_t *n, const float *alpha, const float *x, const int64_t *incx, const float *y,
          const int64_t *incy, float *a, const int64_t *lda) {
    if (*m <= 0 || *n <= 0 || *alpha == 0.0f) return 0;
    int64_t jy = firstIndex(*n, *incy);
    for (int64_t j = 0; j < *n; ++j, jy += *incy) {
        float t = *alpha * y[jy];
        int64_t ix = firstIndex(*m, *incx);
        for (int64_t i = 0; i < *m; ++i, ix += *incx) a[i + j * *lda] += x[ix] * t;
    }
    return 0;
}

int sset_(const int64_t *n, const float *value, float *x, const int64_t *incx) {
    int64_t ix = firstIndex(*n, *incx);
    for (int64_t k = 0; k < *n; ++k, ix += *incx) x[ix] = *value;
    return 0;
}

int iset_(const int64_t *n, const int64_t *value, int64_t *x, const int64_t *incx) {
    int64_t ix = firstIndex(*n, *incx);
    for (int64_t k = 0; k < *n; ++k, ix += *incx) x[ix] = *value;
    return 0;
}

int svcal_(const int64_t *n, const float *a, const float *x, const int64_t *incx, float *y, const int64_t *incy) {
    int64_t ix = firstIndex(*n, *incx), iy = firstIndex(*n, *incy);
    for (int64_t k = 0; k < *n; ++k, ix += *incx, iy += *incy) y[iy] = *a * x[ix];
    return 0;
}

// The result is a 1-based position, or 0 for an empty vector. Signed values are compared, not
// magnitudes, and the strict test keeps the first of equals: 2, 5, 5 gives 2.
int64_t ismax_(const int64_t *n, const float *x, const int64_t *incx) {
    if (*n < 1) return 0;
    int64_t best = 1;
    for (int64_t k = 1; k < *n; ++k)
        if (x[k * *incx] > x[(best - 1) * *incx]) best = k + 1;
    return best;
}

int u11nf_(int64_t n, const float *d, int k, const float *x, float *y) {
    for (int64_t i = 0; i < n; ++i) y[i] = k == 1 ? x[i] * d[i] : x[i] / d[i];
    return 0;
}

// The diagonal and upper triangle are left as they are, and after an error A is unchanged. The
// return value is 0 either way, so errors show only through the message calls.
int csfrg_(const int64_t *n, float *a, const int64_t *lda) {
    e1psh_("CSFRG ");
    if (*n <= 0) {
        e1sti_(1, static_cast<long>(*n));
        e1mes_(LsfTerminal, 1, "N = %(I1).  The order of A, N, must be greater than 0.");
    } else if (*n > *lda) {
        e1sti_(1, static_cast<long>(*n));
        e1sti_(2, static_cast<long>(*lda));
        e1mes_(LsfTerminal, 2,
               "N = %(I1) and LDA = %(I2).  The order of A, N, must be less than or equal to "
               "the leading dimension of A, LDA.");
    } else {
        for (int64_t j = 1; j < *n; ++j)
            for (int64_t i = 0; i < j; ++i) a[j + i * *lda] = a[i + j * *lda];
    }
    e1pop_("CSFRG ");
    return 0;
}

// aux and columnNorms take nCols floats, and work up to 2 * nCols - 1: the reference norms, then
// the scratch of the rank-one update. The return value is 0 even after an argument error.
int l2rrr_(const int64_t *m, const int64_t *nCols, const float *a, const int64_t *lda, const int64_t *pivotFlag,
           int64_t *pivotOrder, float *qr, const int64_t *ldqr, float *aux, float *columnNorms, float *work) {
    e1psh_("L2RRR ");
    const int64_t rows = *m, cols = *nCols, ld = *ldqr;
    if (rows <= 0 || cols <= 0) {
        e1sti_(1, static_cast<long>(rows));
        e1sti_(2, static_cast<long>(cols));
        e1mes_(LsfTerminal, 1,
               "Both the number of rows and the number of columns of the input matrix must be "
               "positive while NRA = %(I1) and NCA = %(I2) are given.");
    } else if (rows > *lda) {
        e1sti_(1, static_cast<long>(rows));
        e1sti_(2, static_cast<long>(*lda));
        e1mes_(LsfTerminal, 2,
               "The number of rows of A must be less than or equal to its leading dimension "
               "while NRA = %(I1) and LDA = %(I2) are given.");
    } else if (rows > ld) {
        e1sti_(1, static_cast<long>(rows));
        e1sti_(2, static_cast<long>(ld));
        e1mes_(LsfTerminal, 3,
               "The number of rows of QR must be less than or equal to its leading dimension "
               "while NRA = %(I1) and LDQR = %(I2) are given.");
    }
    // Leaves before qr or pivotOrder has been written.
    if (n1rty_(0) == LsfTerminal) {
        e1pop_("L2RRR ");
        return 0;
    }

    // In-place use skips the copy; only ldqr is used from here on, so both leading dimensions must
    // then agree.
    if (qr != a)
        for (int64_t j = 0; j < cols; ++j)
            for (int64_t i = 0; i < rows; ++i) qr[i + j * ld] = a[i + j * *lda];
    auto col = [&](int64_t j) { return qr + j * ld; };
    const int64_t one = 1;

    // Columns flagged initial go to the front, final ones to the back.
    int64_t front = 0;
    for (int64_t j = 0; j < cols; ++j) {
        bool initial = *pivotFlag != 0 && pivotOrder[j] > 0;
        bool final = *pivotFlag != 0 && pivotOrder[j] < 0;
        // A final column carries a negated index until the second sweep, so it can still be
        // recognised after swaps. Flags 0, -1, 1 give 3, -2, 1 here and 3, 1, 2 after that sweep.
        pivotOrder[j] = final ? -(j + 1) : (j + 1);
        if (initial) {
            if (j != front) {
                sswap_(&rows, col(front), &one, col(j), &one);
                std::swap(pivotOrder[front], pivotOrder[j]);
            }
            ++front;
        }
    }
    int64_t back = cols - 1;
    // Running downwards means that a column swapped in from the back has already been examined.
    for (int64_t j = cols - 1; j >= front; --j) {
        if (pivotOrder[j] < 0) {
            pivotOrder[j] = -pivotOrder[j];
            if (j != back) {
                sswap_(&rows, col(back), &one, col(j), &one);
                std::swap(pivotOrder[back], pivotOrder[j]);
            }
            --back;
        }
    }

    for (int64_t j = 0; j < cols; ++j) {
        // aux tracks the norm of what is left of a column, while work keeps the last norm computed
        // in full, as a reference.
        aux[j] = norm(rows, col(j));
        work[j] = aux[j];
    }
    // Stored by input column, so the caller need not undo the pivoting.
    for (int64_t j = 0; j < cols; ++j) columnNorms[pivotOrder[j] - 1] = aux[j];

    int64_t steps = std::min(rows, cols);
    for (int64_t l = 0; l < steps; ++l) {
        // Only free columns compete; the one with the largest remaining norm moves to position l.
        if (l >= front && l <= back) {
            int64_t maxj = l;
            for (int64_t j = l + 1; j <= back; ++j)
                if (aux[j] > aux[maxj]) maxj = j;
            if (maxj != l) {
                sswap_(&rows, col(l), &one, col(maxj), &one);
                // One-way copies are enough: aux[l] is overwritten below and work[l] is not read
                // again.
                aux[maxj] = aux[l];
                work[maxj] = work[l];
                std::swap(pivotOrder[maxj], pivotOrder[l]);
            }
        }
        // Zero marks a column without a reflection, and u10sf_ skips it. It must be set before the
        // two early exits below.
        aux[l] = 0.0f;
        if (l == rows - 1) break;
        int64_t len = rows - l;
        float nrmxl = norm(len, col(l) + l);
        if (nrmxl == 0.0f) continue;
        // Taking the sign of the diagonal makes the scaled diagonal positive, so adding 1 cannot
        // cancel. Column (3, 4) gives nrmxl = 5, the vector (1.6, 0.8) and -5 on the diagonal of
        // R.
        if (col(l)[l] != 0.0f) nrmxl = std::copysign(nrmxl, col(l)[l]);
        float inv = 1.0f / nrmxl;
        sscal_(&len, &inv, col(l) + l, &one);
        col(l)[l] += 1.0f;

        // Reflection of the later columns as a rank-one update.
        int64_t rest = cols - l - 1;
        if (rest > 0) {
            float *t = work + cols;  // rest floats of scratch after the norms
            const float oneF = 1.0f, zero = 0.0f;
            sgemv_("T", &len, &rest, &oneF, col(l + 1) + l, &ld, col(l) + l, &one, &zero, t, &one);
            // With this scaling the squared length of v is twice its leading element (3.2 against
            // 1.6 for the vector above), so the factor -2 / |v|^2 reduces to -1 / v_l.
            float alpha = -1.0f / col(l)[l];
            sger_(&len, &rest, &alpha, col(l) + l, &one, t, &one, col(l + 1) + l, &ld);
        }
        for (int64_t j = l + 1; j < cols; ++j) {
            if (j < front || j > back || aux[j] == 0.0f) continue;
            // Row l now belongs to R, so its element leaves the remaining norm. A norm of 5 with 3
            // in row l gives ratio 0.6, t = 0.64 and a new norm of 5 * 0.8 = 4.
            float ratio = std::fabs(col(j)[l]) / aux[j];
            float t = std::max(0.0f, 1.0f - ratio * ratio);
            float tt = 1.0f + 0.05f * t;
            tt = 1.0f + 0.05f * tt * (aux[j] / work[j]) * (aux[j] / work[j]);
            if (tt != 1.0f) {
                aux[j] *= std::sqrt(t);
            } else {
                aux[j] = norm(rows - l - 1, col(j) + l + 1);
                work[j] = aux[j];
            }
        }
        // The diagonal slot is needed for R, so the leading element of the vector moves to aux.
        aux[l] = col(l)[l];
        col(l)[l] = -nrmxl;
    }
    e1pop_("L2RRR ");
    return 0;
}

// Reflections are applied in the order they were made, which yields Q' rather than Q. With v =
// (1.6, 0.8) and y = (5, 0), t becomes -8 / 1.6 = -5 and out is (-3, -4), of unchanged length 5.
int u10sf_(int64_t m, int64_t nCols, const float *qr, int64_t ldqr, const float *aux, const float *y, float *out) {
    if (out != y)
        for (int64_t i = 0; i < m; ++i) out[i] = y[i];
    for (int64_t j = 0; j < std::min(nCols, m); ++j) {
        if (aux[j] == 0.0f) continue;
        const float *v = qr + j * ldqr;
        float t = aux[j] * out[j];
        for (int64_t i = j + 1; i < m; ++i) t += v[i] * out[i];
        t = -t / aux[j];
        out[j] += t * aux[j];
        for (int64_t i = j + 1; i < m; ++i) out[i] += t * v[i];
    }
    return 0;
}

// The leading k diagonal elements must be non-zero; u7lsf_ ensures this by passing nsing. For k =
// 0 nothing is written.
int u12sf_(int64_t k, const float *r, int64_t ldr, const float *b, float *x) {
    for (int64_t i = k - 1; i >= 0; --i) {
        float sum = b[i];
        for (int64_t j = i + 1; j < k; ++j) sum -= r[i + j * ldr] * x[j];
        x[i] = sum / r[i + i * ldr];
    }
    return 0;
}

// The upper triangle and diagonal of R survive the call, so u7lsf_ can repeat it with another
// damping without a new factorisation. The rotations work on the mirrored lower triangle.
int u11sf_(int64_t n, float *r, int64_t ldr, const int64_t *pivotOrder, const float *diag, const float *qtr, float *x,
           float *sdiag, float *work) {
    auto R = [&](int64_t i, int64_t j) -> float & { return r[i + j * ldr]; };
    csfrg_(&n, r, &ldr);
    float *wa = work;
    for (int64_t j = 0; j < n; ++j) {
        // x serves as a backup of R's diagonal until each column is finished.
        x[j] = R(j, j);
        wa[j] = qtr[j];
    }
    for (int64_t j = 0; j < n; ++j) {
        // diag is in parameter order and the columns of R are in pivot order, hence the lookup.
        float d = diag[pivotOrder[j] - 1];
        if (d != 0.0f) {
            for (int64_t k = j; k < n; ++k) sdiag[k] = 0.0f;
            sdiag[j] = d;
            // Right-hand side belonging to the added diagonal row; it starts at zero and fills in
            // as the row is rotated away.
            float qtbpj = 0.0f;
            for (int64_t k = j; k < n; ++k) {
                if (sdiag[k] == 0.0f) continue;
                float cs, sn;
                // Dividing by the larger of the two keeps the quotient within 1. For R = 3 and
                // sdiag = 4, cot = 0.75, sn = 0.8 and cs = 0.6, so the new diagonal is 5 and the
                // added element vanishes.
                if (std::fabs(R(k, k)) < std::fabs(sdiag[k])) {
                    float cot = R(k, k) / sdiag[k];
                    sn = 0.5f / std::sqrt(0.25f + 0.25f * cot * cot);
                    cs = sn * cot;
                } else {
                    float tn = sdiag[k] / R(k, k);
                    cs = 0.5f / std::sqrt(0.25f + 0.25f * tn * tn);
                    sn = cs * tn;
                }
                R(k, k) = cs * R(k, k) + sn * sdiag[k];
                float t = cs * wa[k] + sn * qtbpj;
                qtbpj = -sn * wa[k] + cs * qtbpj;
                wa[k] = t;
                for (int64_t i = k + 1; i < n; ++i) {
                    t = cs * R(i, k) + sn * sdiag[i];
                    sdiag[i] = -sn * R(i, k) + cs * sdiag[i];
                    R(i, k) = t;
                }
            }
        }
        // The rotated diagonal goes to sdiag and the original one returns to R.
        sdiag[j] = R(j, j);
        R(j, j) = x[j];
    }
    // The first zero diagonal cuts the system off; later components are set to zero, which avoids
    // dividing by it.
    int64_t nsing = n;
    for (int64_t j = 0; j < n; ++j)
        if (sdiag[j] == 0.0f && nsing == n) nsing = j;
    for (int64_t j = nsing; j < n; ++j) wa[j] = 0.0f;
    for (int64_t j = nsing - 1; j >= 0; --j) {
        float sum = 0.0f;
        for (int64_t i = j + 1; i < nsing; ++i) sum += R(i, j) * wa[i];
        wa[j] = (wa[j] - sum) / sdiag[j];
    }
    for (int64_t j = 0; j < n; ++j) x[pivotOrder[j] - 1] = wa[j];
    return 0;
}

// first must be true whenever R, g, d or qtr is new, and is cleared only once the damped search is
// reached. While it is false, gaussNewton and the state must still hold the values of the earlier
// call.
int u7lsf_(int64_t nna, const float *g, float *r, int64_t ldr, const int64_t *pivotOrder, const float *d,
           const float *qtr, float stepmx, float *delta, bool *first, float *step, float *gaussNewton, int *gaussFlag,
           LmStepState *st, float *work) {
    auto R = [&](int64_t i, int64_t j) -> float & { return r[i + j * ldr]; };
    auto p = [&](int64_t j) { return pivotOrder[j] - 1; };
    float *w = work;
    float *y = work + nna;
    float *diag = work + 2 * nna;
    float *sdiag = work + 3 * nna;
    float *qws = work + 4 * nna;
    float *solveWork = work + 5 * nna;

    if (*delta == -999.0f) {
        st->mu = 0.0f;
        // The first radius is the scaled length of the minimiser along scaled steepest descent,
        // |g/d|^3 / |R g/d^2|^2. With one parameter, g = 4, d = 1 and R = 2 give 64 / 64 = 1.
        double alpha = 0.0, beta = 0.0;
        for (int64_t k = 0; k < nna; ++k) alpha += (g[k] / d[k]) * (g[k] / d[k]);
        for (int64_t i = 0; i < nna; ++i) {
            float sum = 0.0f;
            for (int64_t j = i; j < nna; ++j) sum += R(i, j) * g[p(j)] / (d[p(j)] * d[p(j)]);
            beta += static_cast<double>(sum) * sum;
        }
        float a32 = static_cast<float>(std::pow(static_cast<float>(alpha), 1.5));
        *delta = beta <= kSmall ? a32 : static_cast<float>(a32 / static_cast<float>(beta));
        *delta = std::min(*delta, stepmx);
    }

    if (*first) {
        st->nsing = nna;
        for (int64_t j = 0; j < nna; ++j)
            if (R(j, j) == 0.0f) {
                st->nsing = j;
                break;
            }
        u12sf_(st->nsing, r, ldr, qtr, w);
        for (int64_t j = st->nsing; j < nna; ++j) w[j] = 0.0f;
        // The solve gives the positive solution, so the sign is turned here to make a descent
        // step.
        for (int64_t j = 0; j < nna; ++j) gaussNewton[p(j)] = -w[j];
        for (int64_t k = 0; k < nna; ++k) qws[k] = d[k] * gaussNewton[k];
        st->gnLength = norm(nna, qws);
        for (int64_t k = 0; k < nna; ++k) qws[k] = g[k] / d[k];
        st->sgnorm = norm(nna, qws);
    }

    // An undamped step up to half as long again as the radius is accepted. With delta = 2 a length
    // of 2.8 passes and delta stays 2, while 1.2 passes and shrinks delta to 1.2.
    if (st->gnLength <= 1.5f * *delta) {
        for (int64_t k = 0; k < nna; ++k) step[k] = gaussNewton[k];
        *gaussFlag = 1;
        st->mu = 0.0f;
        *delta = std::min(*delta, st->gnLength);
        st->deltaPrev = *delta;
        return 0;
    }

    *gaussFlag = 0;
    // Carries mu over to the changed radius. It needs phi from the last call, so it must precede
    // the assignment below.
    if (st->mu > 0.0f)
        st->mu -= ((st->phi + st->deltaPrev) / *delta) * ((st->deltaPrev - *delta + st->phi) / st->phiPrime);
    st->phi = st->gnLength - *delta;

    float muLow = 0.0f;
    // With a singular R the slope at mu = 0 is not available, and the lower bound stays 0.
    if (st->nsing == nna) {
        if (*first) {
            // Forward substitution with R' gives the slope of the step length at mu = 0, which is
            // kept for later calls with the same R.
            for (int64_t i = 0; i < nna; ++i) {
                float sum = d[p(i)] * d[p(i)] * gaussNewton[p(i)];
                for (int64_t k = 0; k < i; ++k) sum -= R(k, i) * y[k];
                y[i] = sum / R(i, i);
            }
            float yn = norm(nna, y);
            st->phiPrime0 = -(yn * yn) / st->gnLength;
        }
        muLow = -st->phi / st->phiPrime0;
    }
    float muUp = st->sgnorm / *delta;
    *first = false;

    for (int pass = 0; pass < 100; ++pass) {
        // A mu outside the bracket is replaced by the geometric mean, but at least a thousandth of
        // the upper bound: bounds 1 and 4 give 2.
        if (st->mu < muLow || st->mu > muUp) st->mu = std::max(std::sqrt(muLow * muUp), 0.001f * muUp);
        float root = std::sqrt(st->mu);
        // The solve squares the diagonal, so the root of mu goes in.
        for (int64_t k = 0; k < nna; ++k) diag[k] = root * d[k];
        u11sf_(nna, r, ldr, pivotOrder, diag, qtr, step, sdiag, solveWork);
        for (int64_t k = 0; k < nna; ++k) step[k] = -step[k];
        for (int64_t k = 0; k < nna; ++k) qws[k] = d[k] * step[k];
        float stplen = norm(nna, qws);
        if (stplen == 0.0f) stplen = 1.0f;
        st->phi = stplen - *delta;
        // Same substitution as for phiPrime0, now with the damped factor that u11sf_ left in the
        // lower triangle and sdiag.
        for (int64_t i = 0; i < nna; ++i) {
            float sum = d[p(i)] * d[p(i)] * step[p(i)];
            for (int64_t k = 0; k < i; ++k) sum -= R(i, k) * y[k];
            y[i] = std::fabs(sdiag[i]) >= kSmall ? sum / sdiag[i] : sum;
        }
        float yn = norm(nna, y);
        st->phiPrime = -(yn * yn) / stplen;
        // Only a rough fit is required: delta = 2 accepts lengths from 1.5 to 3. The pass limit
        // ends the search otherwise.
        if ((stplen >= 0.75f * *delta && stplen <= 1.5f * *delta) || muUp - muLow <= kEps) break;
        muLow = std::max(muLow, st->mu - st->phi / st->phiPrime);
        // A step shorter than the radius means too much damping, so mu becomes the upper bound.
        if (st->phi < 0.0f) muUp = st->mu;
        st->mu -= (stplen / *delta) * (st->phi / st->phiPrime);
    }
    st->deltaPrev = *delta;
    return 0;
}

}  // namespace vl
