/*
 * Predicts points of one complex vector from a stretch of its own data, using least-squares
 * coefficients solved on a compact QR-reduced system. lpcInit must succeed first, since it sizes
 * the buffers that the later steps share through the record; lpc then handles one vector per call.
 * It solves the forward system, the backward one or both, adjusts the polynomial roots, and hands
 * over either to recursive extrapolation or to lpcFit, which fits damped sinusoids built from
 * those roots. Both write into the caller's arrays, and lpcFree releases the record at the end.
 */
#include "engines/lpc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <type_traits>

#include "numeric/svdpoly.h"
#include "numeric/vstats.h"

namespace vl {
namespace {

constexpr const char *kTag = "lpc";

// A 1-based double vector of n elements in an owned block.
double *vector1(TalliedBuffer<double> &block, int n) { return block.allocate(kTag, n + 1) ? block.get() : nullptr; }

// A 1-based n x n double matrix: row pointers over one owned block.
double **matrix1(TalliedBuffer<double> &block, TalliedBuffer<double *> &rows, int n) {
    if (!block.allocate(kTag, static_cast<int64_t>(n) * n) || !rows.allocate(kTag, n + 1)) return nullptr;
    // The offset of -1 makes rows[i][1] the first element of row i: with n = 4, row 2 begins at
    // block element 4, so its pointer is block + 3.
    for (int i = 1; i <= n; ++i) rows[i] = block.get() + static_cast<int64_t>(i - 1) * n - 1;
    return rows.get();
}

// Negates the imaginary half alone. Reversing time turns the step e^(iw) of an undamped signal
// into e^(-iw), so the conjugated coefficients of one direction serve for the other.
void conjugate(double *coef, int M) {
    for (int i = M + 1; i <= 2 * M; ++i) coef[i] = -coef[i];
}

// Fix mode in effect for one vector: the requested mode, turned round for
// prediction before the data, and root finding whenever the fit needs roots.
int effectiveFixMode(const LpcInfo *lp) {
    // A signal that grows with time has |z| > 1 for a predictor running forward and |z| < 1 for
    // one running backward, hence the swapped sign under beforeFlag. A mode outside -1..2 counts
    // as 1, without the swap.
    switch (lp->fixMode) {
    case 2: return 2;
    case 1: return lp->beforeFlag ? -1 : 1;
    case -1: return lp->beforeFlag ? 1 : -1;
    case 0: return lp->fitFlag ? 2 : 0;
    default: return 1;
    }
}

// Householder QR of the rows x cols complex matrix (column-major, split real
// and imaginary parts, leading dimension ld) in place: R lands in the upper
// triangle, zeros below it.
void householderQR(double *re, double *im, int rows, int cols, int64_t ld) {
    for (int k = 0; k < std::min(rows, cols); ++k) {
        double *xr = re + k * ld, *xi = im + k * ld;
        double s = 0.0;
        for (int i = k; i < rows; ++i) s += xr[i] * xr[i] + xi[i] * xi[i];
        // A column that is already zero from the diagonal down needs no reflection, and going on
        // would divide by a zero norm.
        if (s == 0.0) continue;
        const double norm = std::sqrt(s), a0 = std::hypot(xr[k], xi[k]);
        // The phase of the diagonal element, or 1 when that element is zero. Adding norm along
        // this phase enlarges the element, so no digits cancel. For the column (3, 4), norm is 5,
        // a0 is 3 and the reflector is (8, 4); scale is 1 / (5 * 8) = 1/40, which is 2/80.
        const double pr = a0 > 0.0 ? xr[k] / a0 : 1.0, pi = a0 > 0.0 ? xi[k] / a0 : 0.0;
        xr[k] += pr * norm;
        xi[k] += pi * norm;
        const double scale = 1.0 / (norm * (norm + a0));  // 2 / |v|^2
        // Each column's products with the reflector are chains of dependent
        // additions: the columns are taken a block at a time, the block's
        // chains formed side by side.
        const auto reflect = [&](int j, auto count) {
            constexpr int kCount = decltype(count)::value;
            double dr0[kCount] = {}, di0[kCount] = {}, dr1[kCount] = {}, di1[kCount] = {};
            const double *yr[kCount], *yi[kCount];
            for (int q = 0; q < kCount; ++q) {
                yr[q] = re + (j + q) * ld;
                yi[q] = im + (j + q) * ld;
            }
            // Even and odd offsets from k go into separate sums, and a last unpaired row joins the
            // first sum. The order of additions is the same for blocks of four and of one, so a
            // column's result does not depend on the block it falls in.
            int i = k;
            for (; i + 1 < rows; i += 2)
                for (int q = 0; q < kCount; ++q) {
                    dr0[q] += xr[i] * yr[q][i] + xi[i] * yi[q][i];
                    di0[q] += xr[i] * yi[q][i] - xi[i] * yr[q][i];
                    dr1[q] += xr[i + 1] * yr[q][i + 1] + xi[i + 1] * yi[q][i + 1];
                    di1[q] += xr[i + 1] * yi[q][i + 1] - xi[i + 1] * yr[q][i + 1];
                }
            if (i < rows)
                for (int q = 0; q < kCount; ++q) {
                    dr0[q] += xr[i] * yr[q][i] + xi[i] * yi[q][i];
                    di0[q] += xr[i] * yi[q][i] - xi[i] * yr[q][i];
                }
            for (int q = 0; q < kCount; ++q) {
                // The two partial sums together give v^H y; the update subtracts scale * (v^H y) *
                // v from the column, written out in real and imaginary parts.
                const double fr = (dr0[q] + dr1[q]) * scale, fi = (di0[q] + di1[q]) * scale;
                double *ur = re + (j + q) * ld, *ui = im + (j + q) * ld;
                for (i = k; i < rows; ++i) {
                    ur[i] -= fr * xr[i] - fi * xi[i];
                    ui[i] -= fr * xi[i] + fi * xr[i];
                }
            }
        };
        // Columns right of k are reflected in fours, then singly for the remainder.
        int j = k + 1;
        for (; j + 3 < cols; j += 4) reflect(j, std::integral_constant<int, 4>{});
        for (; j < cols; ++j) reflect(j, std::integral_constant<int, 1>{});
        // Column k held the reflector until now, because reflect reads it. It can take its entry
        // of R, the negated phase times norm, only after the last column is updated.
        xr[k] = -pr * norm;
        xi[k] = -pi * norm;
        for (int i = k + 1; i < rows; ++i) xr[i] = xi[i] = 0.0;
    }
}

// The QR on the vectors of AVX2 where the processor has them: AVX2 has no
// fused multiply-add, so the results agree to the bit.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"), noinline, flatten)) void householderQRWide(double *re, double *im, int rows, int cols,
                                                                          int64_t ld) {
    householderQR(re, im, rows, cols, ld);
}
#endif

void householderQRFastest(double *re, double *im, int rows, int cols, int64_t ld) {
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is asked once, on the first call; later calls reuse the answer.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return householderQRWide(re, im, rows, cols, ld);
#endif
    householderQR(re, im, rows, cols, ld);
}

// Orders the singular values so that element i and element M + i are the
// i-th strongest pair: the real form of a complex system has every singular
// value twice, and truncation to k signals removes whole pairs.
void pairSingularValues(LpcInfo *lp) {
    // x, v and w must be reordered alike, or the product of the factors would no longer be the
    // decomposed matrix. With M = 2 and w = (3, 5, 5, 3), the sorted order is 2, 3, 1, 4 and w
    // becomes (5, 3, 5, 3), so elements 1 and 3 form the strongest pair.
    const int n = 2 * lp->order, M = lp->order;
    int *order = lp->mem.pairOrder.get();
    std::iota(order, order + n, 1);
    std::stable_sort(order, order + n, [&](int p, int q) { return lp->w[p] > lp->w[q]; });
    double *copy = lp->mem.scratch.get();
    auto permuteColumns = [&](double **m, int rows) {
        for (int r = 1; r <= rows; ++r) {
            // The whole row is gathered before any of it is written, since source and target
            // columns overlap.
            for (int j = 0; j < n; ++j) copy[j] = m[r][order[j]];
            for (int j = 0; j < M; ++j) {
                m[r][j + 1] = copy[2 * j];
                m[r][M + j + 1] = copy[2 * j + 1];
            }
        }
    };
    permuteColumns(lp->x, n);
    permuteColumns(lp->v, n);
    for (int j = 0; j < n; ++j) copy[j] = lp->w[order[j]];
    for (int j = 0; j < M; ++j) {
        lp->w[j + 1] = copy[2 * j];
        lp->w[M + j + 1] = copy[2 * j + 1];
    }
}

// Least-squares coefficients of the reduced system: the upper triangle of
// the first M columns and the last column of an (M+1)-square R.
void solveReduced(LpcInfo *lp, const double *re, const double *im, int64_t ld, int k, double *coef) {
    // Writes the complex M x M system A z = b as a real one of twice the size, [Re -Im; Im Re],
    // with the real parts of z before the imaginary ones. That is also the layout of the
    // coefficient vectors, so the solution needs no rearranging. Row M + 1 of R holds just the
    // residual and is left out.
    const int M = lp->order;
    for (int r = 1; r <= M; ++r) {
        for (int c = 1; c <= M; ++c) {
            const double zr = c >= r ? re[(c - 1) * ld + r - 1] : 0.0, zi = c >= r ? im[(c - 1) * ld + r - 1] : 0.0;
            lp->x[r][c] = zr;
            lp->x[r][M + c] = -zi;
            lp->x[M + r][c] = zi;
            lp->x[M + r][M + c] = zr;
        }
        lp->b[r] = re[M * ld + r - 1];
        lp->b[M + r] = im[M * ld + r - 1];
    }
    svdcmpd(lp->x, 2 * M, 2 * M, lp->w, lp->v, lp->wk, lp->mem.svd);
    // Pairing has to come before truncation, because svdtrnc takes elements i and M + i as one
    // signal. With k equal to M nothing is removed and both steps are skipped.
    if (k < M) {
        pairSingularValues(lp);
        svdtrnc(lp->w, M, k, lp->wk, lp->wi);
    }
    svbksbd(lp->x, lp->w, lp->v, 2 * M, 2 * M, lp->b, coef, lp->wk);
}

// The forward and backward systems share their rows: each of the L windows
// of M + 1 consecutive points gives one equation of each. Window column j
// holds d[s + j]; the forward system predicts column M from columns M-1..0,
// the backward one column 0 from columns 1..M.
int forwardColumn(int p, int M) { return p < M ? M - 1 - p : M; }
int backwardColumn(int p, int M) { return p < M ? p + 1 : 0; }

// Either fwd or bwd may be null, which skips that direction, but not both. The data arrays are
// just read; the windows are copied into work space that the QR overwrites.
void solveSystems(const float *re, const float *im, int k, double *fwd, double *bwd, LpcInfo *lp) {
    const int M = lp->order, L = lp->dataSize - M;
    // With fewer than M + 1 windows the matrix is padded with zero rows, so that R still has the M
    // + 1 rows solveReduced reads. Zero rows leave the least-squares solution unchanged. lpcInit
    // sizes the window buffers by the same formula.
    const int rows = std::max(L, M + 1);
    double *wr = lp->mem.winRe.get(), *wi = lp->mem.winIm.get();
    const bool first = fwd != nullptr;
    for (int p = 0; p <= M; ++p) {
        const int col = first ? forwardColumn(p, M) : backwardColumn(p, M);
        double *cr = wr + static_cast<int64_t>(p) * rows, *ci = wi + static_cast<int64_t>(p) * rows;
        for (int s = 0; s < rows; ++s) {
            const bool in = s < L;
            cr[s] = in ? re[lp->dataX1 + s + col] : 0.0;
            ci[s] = in ? im[lp->dataX1 + s + col] : 0.0;
        }
    }
    // Q is unitary, so R keeps the least-squares solution while the L equations shrink to M + 1
    // rows.
    householderQRFastest(wr, wi, rows, M + 1, rows);
    if (!first) {
        solveReduced(lp, wr, wi, rows, k, bwd);
        return;
    }
    solveReduced(lp, wr, wi, rows, k, fwd);
    if (!bwd) return;
    // The backward system's R from the forward one: the same columns in
    // another order, brought back to triangular form.
    double *sr = lp->mem.smallRe.get(), *si = lp->mem.smallIm.get();
    const int n = M + 1;
    for (int p = 0; p < n; ++p) {
        const int col = backwardColumn(p, M);
        // Finds where the forward ordering put this window column. For M = 3, the backward
        // positions 0..3 come from forward columns 1, 0, 3, 2. Reordering columns leaves Q
        // unaffected, so a second QR of this small matrix replaces one over all the data.
        const int from = col < M ? M - 1 - col : M;
        for (int r = 0; r < n; ++r) {
            sr[p * n + r] = r <= from ? wr[static_cast<int64_t>(from) * rows + r] : 0.0;
            si[p * n + r] = r <= from ? wi[static_cast<int64_t>(from) * rows + r] : 0.0;
        }
    }
    householderQRFastest(sr, si, n, n, n);
    solveReduced(lp, sr, si, n, k, bwd);
}

void showCoef(const LpcInfo *lp, const double *coef, const char *label) {
    if (lp->debugFlag) riShowD(coef + 1, coef + lp->order + 1, lp->order, label);
}

void showRoots(const LpcInfo *lp, const float *re, const float *im, const char *label) {
    if (lp->debugFlag) riShowF(re, im, lp->order, label);
}

// Roots of af and ab, fixed as the coefficient set and direction ask; ab is
// left predicting opposite to af's roots' direction as the averaging needs.
void fixRoots(LpcInfo *lp, int f) {
    const int M = lp->order;
    auto fix = [&](double *coef, float *rr, float *ri) {
        // With f at 0 no roots are computed, and the root arrays keep their previous contents.
        if (f != 0) lpcfixrts(&lp->rootInfo, coef, rr, ri, M, 1, f);
    };
    switch (lp->lpOpt) {
    case LPC_BACKWARD:
        // After the data, extrapolate reads af, so the conjugated backward solution is fixed
        // there. Before the data it reads ab, so ab is fixed as solved and then conjugated into
        // the direction of prediction.
        if (!lp->beforeFlag) {
            std::copy(lp->ab, lp->ab + 2 * M + 1, lp->af);
            conjugate(lp->af, M);
            fix(lp->af, lp->fRootRe, lp->fRootIm);
            std::copy(lp->fRootRe, lp->fRootRe + M, lp->bRootRe);
            std::copy(lp->fRootIm, lp->fRootIm + M, lp->bRootIm);
        } else {
            fix(lp->ab, lp->bRootRe, lp->bRootIm);
            conjugate(lp->ab, M);
            for (int i = 0; i < M; ++i) {
                lp->fRootRe[i] = lp->bRootRe[i];
                lp->fRootIm[i] = -lp->bRootIm[i];
            }
        }
        break;
    case LPC_AVERAGE:
        if (!lp->beforeFlag) conjugate(lp->ab, M);
        fix(lp->af, lp->fRootRe, lp->fRootIm);
        fix(lp->ab, lp->bRootRe, lp->bRootIm);
        if (lp->beforeFlag) conjugate(lp->ab, M);
        break;
    default:
        fix(lp->af, lp->fRootRe, lp->fRootIm);
        for (int i = 0; i < M; ++i) {
            lp->bRootRe[i] = lp->fRootRe[i];
            lp->bRootIm[i] = -lp->fRootIm[i];
        }
        // The fixed coefficients go into ab unconjugated: extrapolate reads ab when predicting
        // before the data and must find the same values as in af.
        std::copy(lp->af, lp->af + 2 * M + 1, lp->ab);
        break;
    }
    showRoots(lp, lp->fRootRe, lp->fRootIm, "F_ROOTS");
    showRoots(lp, lp->bRootRe, lp->bRootIm, "B_ROOTS");
}

void average(LpcInfo *lp) {
    const int M = lp->order;
    // Both vectors receive the same mean, so extrapolate gets it whichever one it reads. The roots
    // are averaged separately, index by index.
    for (int i = 1; i <= 2 * M; ++i) lp->af[i] = lp->ab[i] = (lp->ab[i] + lp->af[i]) * 0.5;
    for (int i = 0; i < M; ++i) {
        lp->fRootRe[i] = (lp->fRootRe[i] + lp->bRootRe[i]) * 0.5f;
        lp->fRootIm[i] = (lp->fRootIm[i] + lp->bRootIm[i]) * 0.5f;
    }
    showRoots(lp, lp->fRootRe, lp->fRootIm, "F_AVGROOTS");
    showRoots(lp, lp->bRootRe, lp->bRootIm, "B_AVGROOTS");
}

// Recursive extrapolation: points predicted earlier feed later ones. Each
// term is formed in double precision and added into the float point.
void extrapolate(float *re, float *im, const LpcInfo *lp) {
    const int M = lp->order;
    const double *a = lp->beforeFlag ? lp->ab : lp->af;
    // Each point is predicted from the M points on its data side, which must lie inside the
    // arrays. After the data with predX1 = 8 and M = 2, point 8 uses 7 and 6, then point 9 uses 8,
    // just predicted, and 7. Before the data the walk starts at predXN and goes down.
    const int step = lp->beforeFlag ? 1 : -1;
    for (int n = 0; n < lp->predSize; ++n) {
        const int j = lp->beforeFlag ? lp->predXN - n : lp->predX1 + n;
        re[j] = im[j] = 0.0f;
        for (int c = 1; c <= M; ++c) {
            const double xr = re[j + step * c], xi = im[j + step * c], ar = a[c], ai = a[M + c];
            re[j] = static_cast<float>(re[j] + (xr * ar - xi * ai));
            im[j] = static_cast<float>(im[j] + (xr * ai + xi * ar));
        }
    }
}

// A zero radius gives angle 0 instead of dividing by zero.
double rootAngle(float re, float im, float r) { return r == 0.0f ? 0.0 : std::atan2(im / r, re / r); }

}  // namespace

int lpcNull(LpcInfo *lp) {
    *lp = LpcInfo{};
    return 0;
}

int lpcInit(LpcInfo *lp, int dataX1, int predX1, int origSize, int dataSize, int predSize, double fitP0, double fitP1,
            double fitW1, double fitWN, int order, int sigCount, int lpOpt, int fixMode, int beforeFlag, int fitFlag,
            int listFlag, int debugFlag) {
    // The settings are stored before any check, so they are in the record even when 1 is returned.
    lp->dataX1 = dataX1;
    lp->predX1 = predX1;
    lp->origSize = origSize;
    lp->dataSize = dataSize;
    lp->predSize = predSize;
    lp->fitP0 = static_cast<float>(fitP0);
    lp->fitP1 = static_cast<float>(fitP1);
    lp->order = order;
    lp->sigCount = sigCount;
    lp->lpOpt = lpOpt;
    lp->fixMode = fixMode;
    lp->beforeFlag = beforeFlag;
    lp->fitFlag = fitFlag;
    lp->listFlag = listFlag;
    lp->debugFlag = debugFlag;
    lp->dataXN = dataX1 + dataSize - 1;
    lp->predXN = predX1 + predSize - 1;
    lp->fullSize = std::max(predX1 + predSize, origSize);
    if (debugFlag)
        std::fprintf(stderr, "LP Data (%d to %d): %d Pred (%d to %d): %d Full: %d\n", dataX1 + 1, dataX1 + dataSize,
                     dataSize, predX1 + 1, predX1 + predSize, predSize, lp->fullSize);
    if (dataSize <= 1 || order <= 0) return 1;
    // The fit builds its model from the roots, so a request for no fixing becomes find-only.
    if (fitFlag != 0 && fixMode == 0) lp->fixMode = 2;

    const int M = order, n = 2 * M, rows = std::max(dataSize - M, M + 1);
    LpcStore &m = lp->mem;
    lp->x = matrix1(m.x, m.xRows, n);
    lp->v = matrix1(m.v, m.vRows, n);
    lp->b = vector1(m.b, n);
    lp->af = vector1(m.af, n);
    lp->ab = vector1(m.ab, n);
    lp->w = vector1(m.w, n);
    lp->wk = vector1(m.wk, n);
    lp->wi = m.wi.allocate(kTag, M + 1) ? m.wi.get() : nullptr;
    const int64_t window = static_cast<int64_t>(rows) * (M + 1), small = static_cast<int64_t>(M + 1) * (M + 1);
    if (!lp->x || !lp->v || !lp->b || !lp->af || !lp->ab || !lp->w || !lp->wk || !lp->wi ||
        !m.pairOrder.allocate(kTag, n) || !m.scratch.allocate(kTag, n) || !m.winRe.allocate(kTag, window) ||
        !m.winIm.allocate(kTag, window) || !m.smallRe.allocate(kTag, small) || !m.smallIm.allocate(kTag, small))
        return 1;
    // These buffers exist when a fit was asked for here; setting fitFlag on the record later needs
    // another lpcInit.
    if (fitFlag != 0) {
        const int64_t sim = static_cast<int64_t>(origSize) + predSize + M;
        if (!m.fitBasis.allocate(kTag, static_cast<int64_t>(M) * 2 * origSize) ||
            !m.fitRhs.allocate(kTag, 2 * static_cast<int64_t>(origSize)) || !m.simRe.allocate(kTag, sim) ||
            !m.simIm.allocate(kTag, sim) || !m.fitWeight.allocate(kTag, origSize) || !m.fitAmp.allocate(kTag, M))
            return 1;
        lp->fitBasis = m.fitBasis.get();
        lp->fitRhs = m.fitRhs.get();
        lp->simRe = m.simRe.get();
        lp->simIm = m.simIm.get();
        lp->fitWeight = m.fitWeight.get();
        lp->fitAmp = m.fitAmp.get();
        const float w1 = static_cast<float>(fitW1), wn = static_cast<float>(fitWN);
        // The weights run linearly over the whole vector, not just the data region: from 1 to 3
        // over 5 points they are 1, 1.5, 2, 2.5, 3. A single point takes fitW1, avoiding a
        // division by zero.
        for (int i = 0; i < origSize; ++i) lp->fitWeight[i] = origSize > 1 ? w1 + i * (wn - w1) / (origSize - 1) : w1;
    }
    if (!m.roots.allocate(kTag, 4 * static_cast<int64_t>(M))) return 1;
    // One block of 4M floats is cut into four consecutive arrays of M.
    lp->fRootRe = m.roots.get();
    lp->fRootIm = lp->fRootRe + M;
    lp->bRootRe = lp->fRootIm + M;
    lp->bRootIm = lp->bRootRe + M;
    // Mode 3 returns before touching the coefficient and root arguments, so they may be null.
    return lpcfixrts(&lp->rootInfo, nullptr, nullptr, nullptr, M, 1, 3) != 0 ? 1 : 0;
}

// The sigCount argument decides the truncation, not the field of that name. An empty prediction
// region returns 0 with the vector untouched; no signals at all means a prediction of zeros.
int lpc(float *rdata, float *idata, int sigCount, LpcInfo *lp) {
    const int M = lp->order;
    if (lp->dataSize < 1 || M < 1) return 1;
    if (lp->predSize < 1) return 0;
    const int k = std::min(sigCount, M);
    if (k <= 0) {
        std::fill(rdata + lp->predX1, rdata + lp->predX1 + lp->predSize, 0.0f);
        std::fill(idata + lp->predX1, idata + lp->predX1 + lp->predSize, 0.0f);
        return 0;
    }
    const int f = effectiveFixMode(lp);
    if (lp->debugFlag) std::fprintf(stderr, "LP Fix Mode. FW: % d BW: % d\n", f, f);

    // af always predicts in the direction of prediction, ab the other way;
    // which of the two time directions that is depends on the region.
    const bool along = lp->lpOpt != LPC_BACKWARD, opposite = lp->lpOpt != LPC_FORWARD;
    double *alongCoef = along ? lp->af : nullptr, *oppositeCoef = opposite ? lp->ab : nullptr;
    // solveSystems thinks in time order, so the roles swap when predicting before the data: af
    // then comes from the backward system. With LPC_FORWARD and beforeFlag set, fwd is null and
    // bwd is af.
    double *fwd = lp->beforeFlag ? oppositeCoef : alongCoef;
    double *bwd = lp->beforeFlag ? alongCoef : oppositeCoef;
    solveSystems(rdata, idata, k, fwd, bwd, lp);

    if (lp->lpOpt == LPC_BACKWARD) {
        std::copy(lp->ab, lp->ab + 2 * M + 1, lp->af);
        conjugate(lp->af, M);
    } else if (lp->lpOpt != LPC_AVERAGE) {
        std::copy(lp->af, lp->af + 2 * M + 1, lp->ab);
        conjugate(lp->ab, M);
    }
    showCoef(lp, lp->af, "FORWARD  BEFORE_ROOTFIX");
    showCoef(lp, lp->ab, "BACKWARD BEFORE_ROOTFIX");
    fixRoots(lp, f);
    if (lp->lpOpt == LPC_AVERAGE) average(lp);
    showCoef(lp, lp->af, "FORWARD  AFTER_ROOTFIX");
    showCoef(lp, lp->ab, "BACKWARD AFTER_ROOTFIX");

    // Past this point the two ways part: the fit uses the roots and its own amplitudes,
    // extrapolation the coefficients.
    if (lp->fitFlag != 0) return lpcFit(rdata, idata, lp);
    extrapolate(rdata, idata, lp);
    return 0;
}

int lpcZero(LpcInfo *lp) {
    const int n = 2 * lp->order;
    if (lp->x) std::fill(lp->mem.x.get(), lp->mem.x.get() + lp->mem.x.size(), 0.0);
    if (lp->v) std::fill(lp->mem.v.get(), lp->mem.v.get() + lp->mem.v.size(), 0.0);
    // Pointers may still be null after a failed lpcInit. Element 0 is unused and stays as it is.
    for (double *p : {lp->b, lp->af, lp->ab, lp->w, lp->wk})
        if (p) std::fill(p + 1, p + n + 1, 0.0);
    if (lp->wi) std::fill(lp->wi + 1, lp->wi + lp->order + 1, 0);
    return 0;
}

// Finds one real amplitude per root by weighted least squares, then rebuilds points as the sum of
// the scaled sinusoids. The phases are not fitted; they come from fitP0 and fitP1. Needs the
// buffers of a nonzero fitFlag and roots already found.
int lpcFit(float *rdata, float *idata, LpcInfo *lp) {
    const int N = lp->dataSize, M = lp->order, x1 = lp->dataX1;
    for (int j = 0; j < N; ++j) {
        lp->fitRhs[j] = lp->fitWeight[x1 + j] * rdata[x1 + j];
        lp->fitRhs[N + j] = lp->fitWeight[x1 + j] * idata[x1 + j];
    }
    for (int i = 0; i < M; ++i) {
        lpcSim1D(x1, lp->dataXN, lp, lp->fRootRe[i], lp->fRootIm[i]);
        for (int j = 0; j < N; ++j) {
            // The basis is stored row by row, M values each: N rows of real parts, then N of
            // imaginary parts, matching fitRhs. Weighting both sides alike scales each equation's
            // influence without changing its meaning.
            lp->fitBasis[static_cast<int64_t>(j) * M + i] = lp->fitWeight[x1 + j] * lp->simRe[j];
            lp->fitBasis[static_cast<int64_t>(N + j) * M + i] = lp->fitWeight[x1 + j] * lp->simIm[j];
        }
    }
    svdLSMat(lp->fitBasis, lp->fitRhs, 2 * N, M, lp->fitAmp, nullptr, 1);
    if (lp->listFlag) lpcListCoef(lp);
    if (lp->debugFlag)
        for (int i = 0; i < M; ++i) std::fprintf(stderr, "Coef %2d. % .5e\n", i + 1, lp->fitAmp[i]);
    // LPC_REPLACE rewrites the whole vector, data included; otherwise the prediction region alone
    // is cleared and filled. The data were copied into fitRhs earlier, so clearing them here loses
    // nothing.
    const int first = lp->fitFlag == LPC_REPLACE ? 0 : lp->predX1;
    const int last = lp->fitFlag == LPC_REPLACE ? lp->fullSize - 1 : lp->predXN;
    std::fill(rdata + first, rdata + last + 1, 0.0f);
    std::fill(idata + first, idata + last + 1, 0.0f);
    for (int i = 0; i < M; ++i) {
        // Simulation counts time from point 0 of the vector, so amplitudes fitted on the data
        // region hold for this range too.
        lpcSim1D(first, last, lp, lp->fRootRe[i], lp->fRootIm[i]);
        for (int n = 0; n <= last - first; ++n) {
            rdata[first + n] += lp->fitAmp[i] * lp->simRe[n];
            idata[first + n] += lp->fitAmp[i] * lp->simIm[n];
        }
    }
    return 0;
}

// Writes points x1..xn of one damped sinusoid to simRe and simIm from index 0. Without phase
// terms, point n is the root to the power n: root i at n = 1 has omega = -pi/2, so cos gives 0 and
// -sin gives 1.
int lpcSim1D(int x1, int xn, LpcInfo *lp, double rootRe, double rootIm) {
    const float re = static_cast<float>(rootRe), im = static_cast<float>(rootIm);
    const float r = std::sqrt(re * re + im * im);
    const float alpha = r == 0.0f ? 0.0f : std::log(r);
    const float omega = static_cast<float>(-rootAngle(re, im, r));
    // The linear phase acts as a time shift of fitP1 / 360 points plus half of fitP1 as constant
    // phase. The constant is pi rounded to single precision.
    const float phi0 = static_cast<float>((lp->fitP0 + 0.5 * lp->fitP1) * 3.1415927410125732 / 180.0);
    const float s1 = lp->fitP1 / 360.0f;
    for (int n = x1; n <= xn; ++n) {
        const float amp = std::exp(alpha * n);
        const float theta = omega * (n + s1) + phi0;
        lp->simRe[n - x1] = amp * std::cos(theta);
        lp->simIm[n - x1] = -amp * std::sin(theta);
    }
    return 0;
}

// Prints one line per vector with angle in radians per point and decay as the logarithm of the
// radius. It reads fitAmp, so it belongs after the solution of the fit.
int lpcListCoef(LpcInfo *lp) {
    std::fprintf(stderr, " id %5lld", static_cast<long long>(lp->id));
    for (int i = 0; i < lp->order; ++i) {
        const int k = i + 1;
        const float re = lp->fRootRe[i], im = lp->fRootIm[i], r = std::sqrt(re * re + im * im);
        std::fprintf(stderr, " c%d_r % e c%d_i % e amp%d % e freq%d % e alpha%d % e", k, re, k, im, k, lp->fitAmp[i], k,
                     -rootAngle(re, im, r), k, r == 0.0f ? 0.0 : std::log(r));
    }
    std::fprintf(stderr, "\n");
    return 0;
}

// Zeroes the M - k weakest pairs and leaves the rest in place. It relies on the sort putting the
// smallest energy first. With M = 3, k = 1 and w = (9, 4, 1, 9, 4, 1), the energies are 162, 32
// and 2, so elements 3, 6, 2 and 5 become zero. A negative k acts as 0.
int svdtrnc(double *w, int M, int k, double *energy, int *index) {
    if (k >= M) return 0;
    for (int i = 1; i <= M; ++i) {
        energy[i] = w[i] * w[i] + w[M + i] * w[M + i];
        index[i] = i - 1;
    }
    dSort2(M, energy + 1, index + 1);
    for (int j = 1; j <= M - std::max(k, 0); ++j) {
        // The index array is 1-based but its values are 0-based, hence the added 1.
        const int i = index[j] + 1;
        w[i] = w[M + i] = 0.0;
    }
    return 0;
}

namespace {

template <typename T>
void riShow(const T *re, const T *im, int n, const char *label) {
    std::fprintf(stderr, "\n");
    for (int i = 0; i < n; ++i) {
        const double r = re[i], m = im[i], mod = std::sqrt(r * r + m * m);
        // The direction is reported as a unit vector and as an angle in units of pi, so -1 prints
        // as 1; a zero value shows zeros instead of dividing by its modulus.
        const double cr = mod == 0.0 ? 0.0 : r / mod, ci = mod == 0.0 ? 0.0 : m / mod;
        std::fprintf(stderr, " %4d. % .6lf % .6lf   % .6lf  % .6lf % .6lf   % .6lf %s\n", i + 1, r, m, mod, cr, ci,
                     std::atan2(ci, cr) / 3.141592653589793, label);
    }
}

}  // namespace

void riShowF(const float *re, const float *im, int n, const char *label) { riShow(re, im, n, label); }

void riShowD(const double *re, const double *im, int n, const char *label) { riShow(re, im, n, label); }

int lpcFree(LpcInfo *lp) {
    // The root work space goes first, through its own release mode; lpcNull then resets the
    // remaining fields and pointers together.
    lpcfixrts(&lp->rootInfo, nullptr, nullptr, nullptr, 0, 1, 4);
    lpcNull(lp);
    return 0;
}

}  // namespace vl
