// Roots of LP prediction polynomials, their reflection through the unit
// circle, and the coefficients rebuilt from the (reflected) roots.
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "engines/lpc.h"
#include "numeric/eispack.h"

namespace vl {
namespace {

constexpr const char *kTag = "lpc";
constexpr const char *kRootTag = "lpcroot";

int allocRoots(LpcRootInfo *ri, int M, int useEigen) {
    const int n = M + 1;
    if (!ri->ad.allocate(kRootTag, n) || !ri->rts.allocate(kRootTag, n) || !ri->a.allocate(kRootTag, n) ||
        !ri->wa.allocate(kRootTag, n) || !ri->roots.allocate(kRootTag, n)) {
        std::fprintf(stderr, "LP Error Allocating Root Workspace.\n");
        return -1;
    }
    if (useEigen && lpc_eis_zroots(ri, nullptr, M, nullptr, 3) != 0) {
        std::fprintf(stderr, "LP Error Allocating Root Matrices.\n");
        return -1;
    }
    // The capacity is recorded after every allocation has succeeded, so a failed first attempt
    // leaves 0 and lpcfixrts tries again.
    ri->nrSize = n;
    return 0;
}

void releaseRoots(LpcRootInfo *ri, int useEigen) {
    ri->ad.release();
    ri->rts.release();
    ri->a.release();
    ri->wa.release();
    ri->roots.release();
    ri->nrSize = 0;
    if (useEigen) lpc_eis_zroots(ri, nullptr, 0, nullptr, 4);
}

// Keeps the angle and inverts the radius: 2i becomes 0.5i. The root must not be zero, which the
// radius tests in lpcfixrts ensure.
DComplex reflected(DComplex z) { return Cdiv_d(Complex_d(1.0, 0.0), Conjg_d(z)); }

}  // namespace

int lpcfixrts(LpcRootInfo *ri, double *coef, float *rootRe, float *rootIm, int M, int useEigen, int mode) {
    if (mode == 0) return 0;
    if (mode == 3) return allocRoots(ri, M, useEigen);
    if (mode == 4) {
        releaseRoots(ri, useEigen);
        return 0;
    }
    // The arrays hold M + 1 elements, so a capacity equal to M is already too small.
    if (M >= ri->nrSize && allocRoots(ri, M, useEigen) != 0) return -1;
    DComplex *ad = ri->ad.get(), *a = ri->a.get(), *roots = ri->roots.get();
    for (int i = 0; i <= M; ++i) ad[i] = a[i] = ri->rts[i] = ri->wa[i] = roots[i] = Complex_d(0.0, 0.0);
    for (int i = 0; i < M; ++i) rootRe[i] = rootIm[i] = 0.0f;

    a[M] = Complex_d(1.0, 0.0);
    // The predictor x_n = c_1 x_(n-1) + ... + c_M x_(n-M) has the polynomial z^M - c_1 z^(M-1) -
    // ... - c_M. It is stored twice: a from the lowest power up, ad from the highest down without
    // the leading 1. For M = 2, a is (-c_2, -c_1, 1) and ad is (-c_1, -c_2).
    for (int i = 0; i < M; ++i) a[M - 1 - i] = ad[i] = Complex_d(-coef[i + 1], -coef[M + i + 1]);
    if (useEigen) {
        lpc_eis_zroots(ri, ad, M, ri->rts.get(), mode);
        for (int k = 0; k < M; ++k) roots[k + 1] = ri->rts[k];
    } else {
        lpczroots_d(a, ri->wa.get(), M, roots, 1);
    }
    for (int j = 1; j <= M; ++j) {
        const double r = Cabs_d(roots[j]);
        // Roots of radius up to 1e-5 stay put in mode -1, since their reciprocals would be 1e5 or
        // more.
        if ((mode == 1 && r > 1.0) || (mode == -1 && r > 1e-5 && r < 1.0)) roots[j] = reflected(roots[j]);
    }
    for (int k = 0; k < M; ++k) {
        rootRe[k] = static_cast<float>(roots[k + 1].r);
        rootIm[k] = static_cast<float>(roots[k + 1].i);
    }
    // The product of (z - root) over all roots, lowest power first.
    a[0] = Complex_d(-roots[1].r, -roots[1].i);
    a[1] = Complex_d(1.0, 0.0);
    for (int j = 2; j <= M; ++j) {
        a[j] = Complex_d(1.0, 0.0);
        // Running i downward reads a[i - 2] and a[i - 1] before they are overwritten, and a[0] is
        // updated last because a[1] needs its old value. Roots 2 and 3 turn (-2, 1) into (6, -5,
        // 1).
        for (int i = j; i >= 2; --i) a[i - 1] = Csub_d(a[i - 2], Cmul_d(roots[j], a[i - 1]));
        a[0] = Cmul_d(Complex_d(-roots[j].r, -roots[j].i), a[0]);
    }
    for (int j = 0; j < M; ++j) {
        // Undoes the sign and order of the setup: (6, -5, 1) gives c_1 = 5 and c_2 = -6.
        coef[M - j] = -a[j].r;
        coef[2 * M - j] = -a[j].i;
    }
    return 0;
}

int lpc_eis_zroots(LpcRootInfo *ri, const DComplex *ad, int M, DComplex *out, int mode) {
    if (mode == 0) return 0;
    if (mode == 4) {
        for (auto *b : {&ri->caR, &ri->caI, &ri->wf1, &ri->wf2, &ri->wf3, &ri->eR, &ri->eI}) b->release();
        ri->eisSize = 0;
        return 0;
    }
    // Mode 3 allocates and stops; the other modes allocate when the order has outgrown the work
    // space, then go on to solve.
    if (mode == 3 || M >= ri->eisSize) {
        const int n = M + 1;
        if (!ri->caR.allocate(kTag, static_cast<int64_t>(n) * n)) return -1;
        if (!ri->caI.allocate(kTag, static_cast<int64_t>(n) * n)) return -2;
        if (!ri->wf1.allocate(kTag, n) || !ri->wf2.allocate(kTag, n) || !ri->wf3.allocate(kTag, n)) return -3;
        if (!ri->eR.allocate(kTag, n) || !ri->eI.allocate(kTag, n)) return -4;
        ri->eisSize = n;
        if (mode == 3) return 0;
    }
    const int n = M + 1;
    double *caR = ri->caR.get(), *caI = ri->caI.get();
    // The buffers are reused between calls, and the loop below writes just the first column and
    // the superdiagonal.
    for (int i = 0; i < n * n; ++i) caR[i] = caI[i] = 0.0;
    for (int i = 0; i < n; ++i) ri->wf1[i] = ri->wf2[i] = ri->wf3[i] = ri->eR[i] = ri->eI[i] = 0.0;
    // Companion matrix, column-major with leading dimension M + 1 (a row's
    // elements then fall on different cache sets when M is a power of two):
    // the first column holds c_r = -ad[r-1], the superdiagonal ones.
    const int ld = M + 1;
    for (int r = 1; r <= M; ++r) {
        caR[r - 1] = -ad[r - 1].r;
        caI[r - 1] = -ad[r - 1].i;
        if (r < M) caR[r * ld + (r - 1)] = 1.0;
    }
    int ierr = 0;
    // The 0 asks for eigenvalues without eigenvectors, so eR and eI can fill the vector arguments
    // as well.
    cg(ld, M, caR, caI, ri->eR.get(), ri->eI.get(), 0, ri->eR.get(), ri->eI.get(), ri->wf1.get(), ri->wf2.get(),
       ri->wf3.get(), &ierr);
    for (int k = 0; k < M; ++k) out[k] = Complex_d(ri->eR[k], ri->eI[k]);
    return 0;
}

// Finds one root at a time, divides it out of the copy in work, and continues with the lower
// degree. The input a stays intact for polishing.
int lpczroots_d(const DComplex *a, DComplex *work, int M, DComplex *roots, int polish) {
    for (int j = 0; j <= M; ++j) work[j] = a[j];
    for (int j = M; j >= 1; --j) {
        DComplex x = Complex_d(0.0, 0.0);
        lpclaguer_d(work, j, &x, 0, 2e-26);
        if (std::fabs(x.i) <= 4e-26 * std::fabs(x.r)) x.i = 0.0;
        roots[j] = x;
        DComplex b = work[j];
        // Synthetic division by (z - x), dropping the remainder. Dividing (6, -5, 1) by root 2
        // leaves (-3, 1), that is z - 3.
        for (int i = j - 1; i >= 0; --i) {
            const DComplex t = work[i];
            work[i] = b;
            b = Cadd_d(Cmul_d(x, b), t);
        }
    }
    if (polish)
        for (int j = 1; j <= M; ++j) lpclaguer_d(a, M, &roots[j], 1, 2e-26);
    for (int j = 2; j <= M; ++j) {
        const DComplex x = roots[j];
        int i = j - 1;
        for (; i >= 1 && roots[i].r > x.r; --i) roots[i + 1] = roots[i];
        roots[i + 1] = x;
    }
    return 0;
}

void lpclaguer_d(const DComplex *a, int m, DComplex *x, int polish, double eps) {
    constexpr int kMaxIter = 200;
    double dxold = Cabs_d(*x);
    for (int iter = 1; iter <= kMaxIter; ++iter) {
        DComplex b = a[m], d = Complex_d(0.0, 0.0), f = Complex_d(0.0, 0.0);
        double err = Cabs_d(b);
        const double abx = Cabs_d(*x);
        // One Horner pass gives the value in b, the first derivative in d and half the second in
        // f, hence the factor 2 in h. err estimates the rounding error of b.
        for (int j = m - 1; j >= 0; --j) {
            f = Cadd_d(Cmul_d(*x, f), d);
            d = Cadd_d(Cmul_d(*x, d), b);
            b = Cadd_d(Cmul_d(*x, b), a[j]);
            err = Cabs_d(b) + abx * err;
        }
        // The value is lost in rounding error, so x is accepted; this also keeps a zero b out of
        // the divisions below.
        if (Cabs_d(b) <= 6e-10 * err) return;
        const DComplex g = Cdiv_d(d, b);
        const DComplex g2 = Cmul_d(g, g);
        const DComplex h = Csub_d(g2, RCmul_d(2.0, Cdiv_d(f, b)));
        const DComplex sq = Csqrt_d(RCmul_d(m - 1, Csub_d(RCmul_d(m, h), g2)));
        DComplex gp = Cadd_d(g, sq);
        const DComplex gm = Csub_d(g, sq);
        // The larger denominator gives the smaller step, towards the nearer root. For z - 3 from x
        // = 0, g is -1/3 and the step is -3, landing on 3 at once.
        if (Cabs_d(gp) < Cabs_d(gm)) gp = gm;
        const DComplex dx = Cdiv_d(Complex_d(m, 0.0), gp);
        const DComplex x1 = Csub_d(*x, dx);
        if (x->r == x1.r && x->i == x1.i) return;
        *x = x1;
        const double cdx = Cabs_d(dx);
        // From the seventh iteration on, a step that no longer shrinks means that rounding has
        // taken over.
        if (iter >= 7 && cdx >= dxold) return;
        dxold = cdx;
        // Polishing ignores this tolerance and runs until one of the other tests stops it.
        if (!polish && cdx <= eps * Cabs_d(*x)) return;
    }
    std::fprintf(stderr, "LP Warning: Too many LAGUER iterations.\n");
}

}  // namespace vl
