// Complex linear prediction of one vector (real parts in one array,
// imaginary parts in another): least-squares LP coefficients from a data
// region, optionally truncated to a number of signals and repaired by
// reflecting the roots of their prediction polynomial, then a prediction
// region filled after or before the data by recursive extrapolation, or by
// a model of damped sinusoids fitted to the data.
//
// Coefficient vectors are 1-based double vectors of 2M elements: the real
// parts of c_1..c_M in elements 1..M, the imaginary parts in M+1..2M.
#pragma once

#include <cstdint>

#include "core/memory.h"
#include "numeric/nrutil.h"
#include "numeric/svdpoly.h"

namespace vl {

// Work space of the root finders, sized for a polynomial order.
struct LpcRootInfo {
    int nrSize = 0;                                 // capacity M + 1 of the arrays below, 0 when released
    TalliedBuffer<DComplex> ad, rts, a, wa, roots;  // M + 1 each; roots used 1-based
    int eisSize = 0;                                // capacity of the eigenvalue work space
    TalliedBuffer<double> caR, caI;                 // companion matrix, (M + 1)^2 each
    TalliedBuffer<double> wf1, wf2, wf3, eR, eI;
};

enum LpcOpt { LPC_FORWARD = 0, LPC_AVERAGE = 1, LPC_BACKWARD = 2 };
enum LpcFit { LPC_EXTRAPOLATE = 0, LPC_FIT = 1, LPC_REPLACE = 2 };

// Blocks owned by an LpcInfo; the record's pointers point into them.
struct LpcStore {
    TalliedBuffer<double> x, v, af, ab, b, w, wk, scratch;
    TalliedBuffer<double *> xRows, vRows;
    TalliedBuffer<int> wi, pairOrder;
    TalliedBuffer<double> winRe, winIm, smallRe, smallIm;
    TalliedBuffer<float> roots, fitBasis, fitRhs, fitWeight, fitAmp, simRe, simIm;
    SvdWork svd;
};

struct LpcInfo {
    int origSize = 0;  // points of the vector the engine works on
    int fullSize = 0;  // max(predX1 + predSize, origSize)
    int dataSize = 0;  // N
    int predSize = 0;  // P
    int order = 0;     // M
    int sigCount = 0;
    int lpOpt = LPC_FORWARD;
    int fixMode = 0;  // 1 fix increasing signals, 0 none, -1 fix decreasing, 2 find roots only
    int dataX1 = 0, dataXN = 0, predX1 = 0, predXN = 0;  // 0-based, inclusive
    int beforeFlag = 0;                                  // 1: prediction region before the data region
    int debugFlag = 0;
    int listFlag = 0;
    int64_t id = 0;  // vector number, shown in the listing
    // The least-squares system after its reduction to 2M equations:
    // x[1..2M][1..2M], b[1..2M]; the decomposition overwrites x.
    double **x = nullptr;
    double *af = nullptr;  // coefficients in the direction of prediction
    double *ab = nullptr;  // coefficients in the opposite direction
    double **v = nullptr;  // right factor of the decomposition
    double *b = nullptr;
    double *w = nullptr;   // singular values
    double *wk = nullptr;  // work space, also the pair energies of the truncation
    int *wi = nullptr;     // [1..M] index companion of the truncation sort
    int fitFlag = LPC_EXTRAPOLATE;
    float *fRootRe = nullptr, *fRootIm = nullptr;  // roots of the polynomial of af
    float *bRootRe = nullptr, *bRootIm = nullptr;  // roots of the polynomial of ab
    float *fitBasis = nullptr;                     // M x 2 x origSize
    float *fitRhs = nullptr;                       // 2 x origSize
    float *fitWeight = nullptr;                    // origSize
    float *fitAmp = nullptr;                       // M
    float *simRe = nullptr, *simIm = nullptr;      // origSize + P + M
    float fitP0 = 0.0f, fitP1 = 0.0f;              // degrees
    LpcStore mem;
    LpcRootInfo rootInfo;
};

int lpcNull(LpcInfo *lp);
// Region starts are 0-based. 0, or 1 when dataSize <= 1, order <= 0 or
// memory is short.
int lpcInit(LpcInfo *lp, int dataX1, int predX1, int origSize, int dataSize, int predSize, double fitP0, double fitP1,
            double fitW1, double fitWN, int order, int sigCount, int lpOpt, int fixMode, int beforeFlag, int fitFlag,
            int listFlag, int debugFlag);
// Predicts one vector in place. 1 when dataSize < 1 or order < 1.
int lpc(float *rdata, float *idata, int sigCount, LpcInfo *lp);
int lpcZero(LpcInfo *lp);
int lpcFit(float *rdata, float *idata, LpcInfo *lp);
int lpcSim1D(int x1, int xn, LpcInfo *lp, double rootRe, double rootIm);
int lpcListCoef(LpcInfo *lp);
int svdtrnc(double *w, int M, int k, double *energy, int *index);
void riShowF(const float *re, const float *im, int n, const char *label);
void riShowD(const double *re, const double *im, int n, const char *label);
int lpcFree(LpcInfo *lp);

// Root fixing of a coefficient vector, in the record's root work space.
// useEigen 1: companion-matrix eigenvalues; 0: Laguerre. Modes: 0 nothing;
// 1 reflect roots outside the unit circle; -1 reflect roots inside it (above
// 1e-5); 2 and others find the roots and rebuild without reflecting; 3
// allocate for order M; 4 release. 0, or -1 when memory is short.
int lpcfixrts(LpcRootInfo *ri, double *coef, float *rootRe, float *rootIm, int M, int useEigen, int mode);
// Roots of z^M + ad[0] z^(M-1) + ... + ad[M-1] into out[0..M-1]. Modes 0, 3
// and 4 as above.
int lpc_eis_zroots(LpcRootInfo *ri, const DComplex *ad, int M, DComplex *out, int mode);
// Roots of a[0] + a[1] z + ... + a[M] z^M into roots[1..M], sorted by real part.
int lpczroots_d(const DComplex *a, DComplex *work, int M, DComplex *roots, int polish);
void lpclaguer_d(const DComplex *a, int m, DComplex *x, int polish, double eps);

}  // namespace vl
