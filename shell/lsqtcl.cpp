/*
 * Two Tcl commands that solve linear least-squares problems through svdLSMat. For svdLinSol,
 * readLinProblem gathers one problem from lists or buffers into a LinProblem; the command copies
 * it into work arrays and returns the coefficients as text. vLinSol fits a series of vectors by
 * one basis: it weights the design once, has it decomposed on the first vector, and writes
 * coefficients and standard errors into the caller's output buffers. Counts are checked against
 * the buffer sizes before fitting, because the loops index without further checks.
 */
#include "shell/lsqtcl.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/cmndargs.h"
#include "core/memory.h"
#include "numeric/svdpoly.h"
#include "shell/vecargs.h"
#include "shell/vectcl.h"

namespace vl::shell {

namespace {

// The problem of svdLinSol: N values, M basis values per point, read from
// buffers or from lists.
struct LinProblem {
    // Both stay 0 until the input has passed its checks, so a caller can take positive counts as
    // leave to read the values.
    int n = 0, m = 0;
    // Borrowed from the caller's handles; when null, the accessors below read the lists instead.
    const float *xBuffer = nullptr, *yBuffer = nullptr;
    std::vector<float> xList, yList;

    // k runs point by point: term c of point p is at p * m + c, so with m = 2 the second term of
    // the third point is k = 5.
    float basis(int64_t k) const { return xBuffer ? xBuffer[k] : xList[k]; }
    float value(int i) const { return yBuffer ? yBuffer[i] : yList[i]; }
};

// TCL_OK with n = 0 when there is nothing to fit; TCL_ERROR after the
// message when the input is unusable.
int readLinProblem(const Words &w, LinProblem *p) {
    const int argc = w.argc();
    const char *const *argv = w.cargv();
    const char *xPtr = nullptr, *yPtr = nullptr, *xList = nullptr, *yList = nullptr;
    ptrArgD(argc, argv, "-x", &xList);
    ptrArgD(argc, argv, "-y", &yList);
    const bool hasXPtr = ptrArgD(argc, argv, "-xPtr", &xPtr), hasYPtr = ptrArgD(argc, argv, "-yPtr", &yPtr);
    int n = 0, m = 0;
    intArgD(argc, argv, "-n", &n);
    intArgD(argc, argv, "-m", &m);

    // An incomplete command line is not an error here: n stays 0 and svdLinSol returns an empty
    // result.
    if (!hasYPtr && (!xList || !yList)) return TCL_OK;
    // Either handle selects buffer input for both sides. A -yPtr without -xPtr ends in the error
    // below even when an -x list is given.
    if (hasXPtr || hasYPtr) {
        TallyBlock xBlock, yBlock;
        p->xBuffer = hasXPtr ? handleAddress(xPtr, &xBlock) : nullptr;
        p->yBuffer = handleAddress(yPtr, &yBlock);
        if (!p->xBuffer || !p->yBuffer) return fail("SVDLinSol Error: Missing or Null -xPtr/-yPtr value.");
        // The product is formed in 64 bits, since n * m can exceed an int before it is compared
        // with the block size.
        if (n > 0 && m > 0 && (!holds(xBlock, int64_t{n} * m) || !holds(yBlock, n)))
            return fail("SVDLinSol Error: -n and -m reach beyond the -xPtr or -yPtr buffer.");
        if (n > 0 && m > 0) {
            p->n = n;
            p->m = m;
        }
        return TCL_OK;
    }
    p->xList = floatTokens(xList);
    p->yList = floatTokens(yList);
    const size_t yCount = p->yList.size(), xCount = p->xList.size();
    if (yCount == 0) return TCL_OK;
    // The number of terms follows from the lists: 6 basis values for 3 data values give m = 2,
    // while 7 are refused. An empty -x list passes with m = 0, which the command treats as nothing
    // to fit.
    if (xCount % yCount != 0) return fail("SVDLinSol Error: X/Y count mismatch.");
    p->n = static_cast<int>(yCount);
    p->m = static_cast<int>(xCount / yCount);
    return TCL_OK;
}

int svdLinSolCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp())
        return usage(interp, w.name(),
                     {"Linear Decomposition by SVD.", "Input Via Lists:", " -x    xList   List of N*M basis values.",
                      " -y    yList   List of N values to fit.", "Input Via Binary Vectors:",
                      " -xPtr xPtr    Vector containing N*M basis values.", " -yPtr yPtr    Vector of N values to fit.",
                      " -n    n       Number of Values to Fit.", " -m    m       Number of Basis Terms."});
    LinProblem p;
    Tcl_ResetResult(interp);
    if (readLinProblem(w, &p) != TCL_OK) return TCL_ERROR;
    if (p.n < 1 || p.m < 1) return TCL_OK;

    const int64_t cells = int64_t{p.n} * p.m;
    // The solver works on copies, which brings lists and buffers into one layout and keeps the
    // caller's buffers out of its reach.
    TalliedBuffer<float> basis, values, coef, cov;
    if (!basis.allocate("svd", cells) || !values.allocate("svd", p.n) || !coef.allocate("svd", p.m) ||
        !cov.allocate("svd", int64_t{p.m} * p.m))
        return fail("SVDLinSol Error allocating memory.");
    for (int i = 0; i < p.n; i++) values[i] = p.value(i);
    for (int64_t k = 0; k < cells; k++) basis[k] = p.basis(k);
    if (svdLSMat(basis.get(), values.get(), p.n, p.m, coef.get(), cov.get(), 1) != 0)
        return fail("SVDLinSol Error allocating memory.");

    Tcl_Obj *result = Tcl_NewObj();
    char text[64];
    for (int j = 0; j < p.m; j++) {
        // The separating space goes before each coefficient but the first, so the text reads as a
        // Tcl list without a leading blank.
        snprintf(text, sizeof text, j ? " %e" : "%e", static_cast<double>(coef[j]));
        Tcl_AppendToObj(result, text, -1);
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

// The solver reports a covariance of 1 for a single basis vector: its
// variance is 1 / sum d^2 of the (weighted) design.
float singleVariance(const float *design, int n) {
    double sum = 0.0;
    for (int p = 0; p < n; p++) sum += double(design[p]) * design[p];
    // A design of zeros yields variance 0 instead of a division by zero.
    return sum == 0.0 ? 0.0f : static_cast<float>(1.0 / sum);
}

int vecLinSol(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp())
        return usage(
            interp, w.name(),
            {"Linear Decomposition by SVD for Multiple Vectors.", " -sigma     Input:  Estimated Noise in Input.",
             " -xPtr      Input:  Basis Vectors.", " -yPtr      Input:  Vectors to Analyze.",
             " -aPtr      Output: Coefficient Vectors. ", " -ePtr      Output: Standard Error Vectors.", "",
             " -eCount    Points per input vector, X and Y.", " -eJump     Jump between points in X matrix.",
             " -vCount    Vector Count in X matrix.", " -vJump     Jump between vectors in X matrix.",
             " -cCount    Basis Count in Y matrix."});
    int k = 1;
    intArgD(w.argc(), w.cargv(), "-cCount", &k);
    const Series s = readSeries(w);
    float sigma = 1.0f;
    fltArgD(w.argc(), w.cargv(), "-sigma", &sigma);
    TallyBlock xBlock, yBlock, aBlock, eBlock;
    const float *x = flagHandle(w, "-xPtr", &xBlock), *y = flagHandle(w, "-yPtr", &yBlock);
    float *a = flagHandle(w, "-aPtr", &aBlock), *e = flagHandle(w, "-ePtr", &eBlock);
    if (!x || !y || !a || !e) return fail(" %s Error extracting pointers.", w.name());
    const int n = s.eCount;
    if (n < 1 || k < 1) return fail("%s Error: -eCount and -cCount must be at least 1.", w.name());
    // k basis vectors of n points; k coefficients and errors per vector.
    if (!holds(xBlock, int64_t{k} * n) || !s.fits(yBlock) || !holds(aBlock, k * std::max<int64_t>(s.vCount, 0)) ||
        !holds(eBlock, k * std::max<int64_t>(s.vCount, 0)))
        return fail("%s Error: the counts reach beyond the -xPtr, -yPtr, -aPtr or -ePtr buffer.", w.name());

    CommandWork &work = commandWork();
    // One size covers both work arrays: the first needs n * (k + 1) floats for values and design,
    // the second k * (k + 1) for coefficients and covariance. With n = 10 and k = 3 that is 40 and
    // 12, and 52 are requested.
    if (!work.grow((int64_t{k} + n) * (k + 1))) return TCL_ERROR;
    float *values = work.work1.get(), *design = values + n;
    float *coef = work.work2.get(), *cov = coef + k;

    // Weighting the design and the data alike leaves the coefficients as
    // they are and scales their errors with sigma.
    const float weight = sigma == 0.0f ? 1.0f : 1.0f / sigma;
    // Transposes while weighting: -xPtr holds one basis vector after another, the solver wants the
    // k terms of a point side by side.
    for (int64_t p = 0; p < n; p++)
        for (int c = 0; c < k; c++) design[p * k + c] = x[c * int64_t{n} + p] * weight;
    // Taken from the weighted design, so sigma is already included: a basis of 1, 2 with sigma 2
    // becomes 0.5, 1, giving variance 1 / 1.25 = 0.8 and an error of 0.894, twice the 0.447 of
    // sigma 1.
    const float variance = k == 1 ? singleVariance(design, n) : 0.0f;
    for (int64_t v = 0; v < s.vCount; v++) {
        // The cast only satisfies the signature of vector(); the data is read, not written.
        const float *vector = s.vector(const_cast<float *>(y), v);
        for (int64_t p = 0; p < n; p++) values[p] = vector[p * s.eJump] * weight;
        // The last argument asks for a decomposition on the first vector only; later vectors reuse
        // it, so design must not be refilled inside this loop.
        if (svdLSMat(design, values, n, k, coef, cov, v == 0) != 0)
            return fail("%s Error: no work space for the decomposition.", w.name());
        if (k == 1) cov[0] = variance;
        for (int c = 0; c < k; c++) {
            // Outputs are grouped by term, not by vector: with vCount = 100, term 1 of vector 5
            // lands at index 105.
            a[c * s.vCount + v] = coef[c];
            // Variances are the diagonal of the k by k covariance; fabs keeps a slightly negative
            // one from turning into NaN.
            e[c * s.vCount + v] = std::sqrt(std::fabs(cov[int64_t{c} * k + c]));
        }
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace

const CmndEntry lsqCmndList[] = {
    {"svdLinSol", svdLinSolCmnd, 0},
    {"vLinSol", vecLinSol, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
