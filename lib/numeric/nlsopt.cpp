#include "numeric/nlsopt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/memory.h"
#include "numeric/lsfmsg.h"
#include "numeric/lsfopt.h"
#include "numeric/nrutil.h"

namespace vl {

namespace {

const char *const kTag = "nls";

ResidualFn globResCalc = nullptr;
// Residuals the running fit's function gives, when the solver works on more
// rows than that (-1: as many as the solver asks for).
int globDataCount = -1;
int showErrFlag = 1;
volatile int userStopFlag = 0;
int troubleFlag = 0;
int nestCount = 0;

// The areas nlsOpt takes for one fit and gives back before it returns.
// m is the number of rows the solver sees; padRows of them are zero rows
// below the caller's residuals, held in a residual area of their own.
struct FitWork {
    int64_t m, n, padRows;
    float *jac = nullptr, *pscale = nullptr, *rscale = nullptr, *padded = nullptr, *real = nullptr;
    int64_t *ints = nullptr;
    // The areas themselves, given back when the record goes; the pointers
    // above are views of them.
    TalliedBuffer<float> jacArea, pscaleArea, rscaleArea, paddedArea, realArea;
    TalliedBuffer<int64_t> intsArea;

    FitWork(int64_t m, int64_t n, int64_t padRows) : m(m), n(n), padRows(padRows) {}
    bool take() {
        if (!jacArea.allocate(kTag, m * n) || !pscaleArea.allocate(kTag, n) || !rscaleArea.allocate(kTag, m) ||
            (padRows > 0 && !paddedArea.allocate(kTag, m)))
            return false;
        jac = jacArea.get();
        pscale = pscaleArea.get();
        rscale = rscaleArea.get();
        padded = paddedArea.get();
        return true;
    }
    bool takeWork() {
        if (!realArea.allocate(kTag, lsfRealWorkSize(m, n)) || !intsArea.allocate(kTag, lsfIntWorkSize(n)))
            return false;
        real = realArea.get();
        ints = intsArea.get();
        return true;
    }
};

}  // namespace

int setUserStopFlag(int flag) {
    int previous = userStopFlag;
    userStopFlag = flag;
    return previous;
}
int userStopFn() { return userStopFlag; }
int nlsSilentErr() { return showErrFlag == 0 ? 1 : 0; }
int getFitStatus() { return troubleFlag; }
int setFitStatus(int status) {
    troubleFlag = status;
    return 0;
}

int resWrap(int64_t *m, int64_t *n, float *x, float *f) {
    int64_t count = globDataCount < 0 ? *m : std::min<int64_t>(*m, globDataCount);
    globResCalc(static_cast<int>(count), static_cast<int>(*n), x, f);
    for (int64_t i = count; i < *m; ++i) f[i] = 0.0f;
    return 0;
}

int jtjInv(float *out, const float *jac, int nParm, int nData) {
    int64_t n = nParm;
    TalliedBuffer<float> area("jtj", n * n);
    float *a = area.get();
    if (!a) return 1;
    for (int64_t j = 0; j < n; ++j)
        for (int64_t k = 0; k < n; ++k) {
            float sum = 0.0f;
            for (int64_t l = 0; l < nData; ++l) sum += jac[l + nData * j] * jac[l + nData * k];
            a[j * n + k] = sum;
        }
    int status = matInv64(n, a, out);
    matInvFree64();
    return status;
}

int fdlsf(LsfFcn fcn, int64_t *m, int64_t *n, float *xguess, int64_t *ibtype, float *xlb, float *xub, float *xscale,
          float *fscale, int64_t *intParams, float *realParams, float *x, float *fvec, float *fjac, int64_t *ldfjac,
          float *realWork, int64_t *intWork, int64_t *status) {
    e1psh_("B2LSF ");
    *status = 0;
    troubleFlag = 0;
    lsfCheckCounts(*m, *n);
    if (*ldfjac < *m) {
        e1sti_(1, static_cast<long>(*ldfjac));
        e1sti_(2, static_cast<long>(*m));
        e1mes_(LsfTerminal, 3,
               "The leading dimension of the Jacobian, FJAC, must be greater than or equal to M "
               "while LDFJAC = %(I1) and M = %(I2) are given.");
    }
    if (*ibtype < 0 || *ibtype > 3) {
        e1sti_(1, static_cast<long>(*ibtype));
        e1mes_(LsfTerminal, 4,
               "The value for the type of bounds on the variables, IBTYPE, must be greater than "
               "or equal to zero and less than four while IBTYPE = %(I1) is given.");
    }
    if (n1rty_(0) != LsfTerminal) {
        for (int64_t j = 0; j < *n; ++j) {
            x[j] = xguess[j];
            switch (*ibtype) {
            case 1:
                xlb[j] = 0.0f;
                xub[j] = 1.0e20f;
                break;
            case 2:
                xlb[j] = -1.0e20f;
                xub[j] = 0.0f;
                break;
            case 3:
                xlb[j] = xlb[0];
                xub[j] = xub[0];
                break;
            default: break;
            }
        }
        b3lsf_(fcn, m, n, xlb, xub, xscale, fscale, intParams, realParams, x, fvec, fjac, ldfjac, realWork, intWork);
    }
    e1pop_("B2LSF ");
    *status = troubleFlag;
    return 0;
}

float *nlsOpt(ResidualFn fn, int nData, int nParm, float *start, float *lo, float *hi, double tol, int /*digits*/,
              int maxIter, int maxFcn, int covariance, float **residuals, float **inverse, int *nParmOut, int *status,
              int showErr) {
    ResidualFn savedFn = globResCalc;
    int savedCount = globDataCount;
    int savedShow = showErrFlag;
    int savedStop = userStopFlag;
    // A fit inside a residual function raises messages of its own; the code
    // of the last one must not become the enclosing fit's status.
    int savedTrouble = troubleFlag;
    if (++nestCount > 2) std::fprintf(stderr, "NLSOpt Error: nest level too high: %d\n", nestCount);

    showErrFlag = showErr;
    userStopFlag = 0;
    globResCalc = fn;
    globDataCount = nData;
    *nParmOut = nParm;

    // With fewer residuals than parameters the solver's triangular factor
    // would reach past the Jacobian's rows; zero residuals below the
    // caller's make it square without changing the sum of squares.
    const int64_t n = nParm, m = nData > 0 ? std::max<int64_t>(nData, n) : nData;
    float *result = nullptr;
    FitWork work(m, n, m - nData);
    *inverse = fltMalloc64(kTag, n * n);
    *residuals = *inverse ? fltMalloc64(kTag, nData) : nullptr;
    bool ready = *residuals && work.take() && (result = fltMalloc64(kTag, n)) && work.takeWork();

    if (ready) {
        for (int64_t j = 0; j < n; ++j) result[j] = start[j];
        for (int64_t i = 0; i < m; ++i) work.rscale[i] = 1.0f;
        for (int64_t j = 0; j < n; ++j) work.pscale[j] = 1.0f;
        for (int64_t k = 0; k < m * n; ++k) work.jac[k] = 1.0f;
        for (int64_t k = 0; k < n * n; ++k) (*inverse)[k] = 1.0f;

        int freeCount = 0;
        for (int64_t j = 0; j < n; ++j) {
            if (lo[j] > hi[j]) std::swap(lo[j], hi[j]);
            if (start[j] < lo[j] || start[j] > hi[j]) start[j] = 0.5f * (lo[j] + hi[j]);
            if (!(lo[j] == hi[j])) ++freeCount;
        }

        if (freeCount == 0 || maxIter < 1) {
            // Nothing to fit: the residuals at the start, and a status that says no message.
            fn(nData, nParm, start, *residuals);
            *status = 0;
        } else {
            int64_t ip[kLsfIntParams];
            float rp[kLsfRealParams];
            u4lsf_(ip, rp);
            ip[1] = 16;
            ip[2] = maxIter;
            ip[3] = maxFcn;
            rp[2] = static_cast<float>(tol);
            rp[4] = static_cast<float>(2.0 * tol);
            int64_t mm = m, nn = n, ibtype = 0, ld = m, fitStatus = 0;
            fdlsf(resWrap, &mm, &nn, start, &ibtype, lo, hi, work.pscale, work.rscale, ip, rp, result,
                  work.padded ? work.padded : *residuals, work.jac, &ld, work.real, work.ints, &fitStatus);
            *status = static_cast<int>(fitStatus);
            fn(nData, nParm, result, *residuals);
            if (covariance && jtjInv(*inverse, work.jac, nParm, static_cast<int>(m)) != 0 && showErr)
                std::fprintf(stderr, "NLSOpt Warning: J'J is singular; parameter errors are not reliable.\n");
        }
    } else if (result) {
        unAlloc64(kTag, result, n * 4);
        result = nullptr;
    }

    userStopFlag = 0;
    globResCalc = savedFn;
    globDataCount = savedCount;
    showErrFlag = savedShow;
    userStopFlag = savedStop;
    if (--nestCount > 0) troubleFlag = savedTrouble;
    return result;
}

}  // namespace vl
