// Maximum entropy reconstruction of one- to four-dimensional spectra from
// time-domain data (or from their spectra): the map F of fTotal points is
// moved by a fixed-point update towards the maximum of its entropy under a
// chi-square constraint between the measured data and the mock data that F
// predicts. An N-axis data set is held as 2^N hypercomplex components, each
// a real array with X fastest; bit d of a component's index marks the
// imaginary part along axis d (0 X, 1 Y, 2 Z, 3 A).
//
// Life of a record: memNDAlloc, memNDParms (the flags), memNDInit (sizes,
// transforms, windows, work space), then for every data set: fill dataBuf,
// memND, read the result from dataBuf; finally memNDFree and memNDUnAlloc.
#pragma once

#include <cstdint>
#include <memory>

#include "core/memory.h"
#include "numeric/dft.h"
#include "numeric/hilbert.h"
#include "numeric/phase.h"

namespace vl {

inline constexpr int MEM_MAXDIM = 4;
inline constexpr int MEM_MAXCOMP = 16;

// Reasons why an iteration stopped, indexes of memTestName.
enum MemStop { MEM_STOP_NONE, MEM_STOP_CONV, MEM_STOP_CHI2, MEM_STOP_DIV, MEM_STOP_MAXIT, MEM_STOP_USER };
extern const char *const memTestName[6];

// One transform plan that gives its memory back when it goes.
class DftPlan {
public:
    DftPlan() { dftNull(&info_); }
    ~DftPlan() { dftFree(&info_); }
    DftPlan(DftPlan &&other) noexcept : info_(other.info_) { dftNull(&other.info_); }
    DftPlan &operator=(DftPlan &&other) noexcept {
        if (this != &other) {
            dftFree(&info_);
            info_ = other.info_;
            dftNull(&other.info_);
        }
        return *this;
    }
    DFTInfo *get() { return &info_; }

private:
    DFTInfo info_;
};

struct MemNDInfo {
    int tSize[MEM_MAXDIM] = {};    // time-domain complex points before zero fill
    int fSize[MEM_MAXDIM] = {};    // transform (spectral) points
    int oSize[MEM_MAXDIM] = {};    // output points: fSize, or fSize / 2 for a time-domain result
    int apodLen[MEM_MAXDIM] = {};  // points of each window; a window file
    int decoLen[MEM_MAXDIM] = {};  //   covering several axes puts its total
    int convLen[MEM_MAXDIM] = {};  //   in its first axis and 0 in the others
    int apodDims[MEM_MAXDIM] = {};
    int decoDims[MEM_MAXDIM] = {};
    int convDims[MEM_MAXDIM] = {};
    int adjFirst[MEM_MAXDIM] = {};  // 1: the axis's first time point is halved
    int htMirror[MEM_MAXDIM] = {};  // 1: Hilbert transform over a mirror image
    int ndim = 1;
    int compCount = 0;
    int64_t tTotal = 0, fTotal = 0, oTotal = 0;
    int freqIn = 0;   // axes of the input in the frequency domain
    int freqOut = 1;  // 1 spectrum, 0 time-domain result
    int zeroCorr = 1;
    int memMode = 2;     // 2 two-channel, 1 absolute entropy, 0 positive only
    int updateMode = 1;  // 1 standard, 3 experimental DEL update
    int tsMode = 0;
    int clipMode = 0;
    float clipMin = -1e17f, clipMax = 1e17f;
    int itMin = 3, itMax = 50, divMax = 3;
    int divCount = 0;
    int stopReason = MEM_STOP_NONE;
    int iteration = 0;
    float sigma = 1.0f, sigmaSq = 1.0f, targetVar = 1.0f, cScale = 100.0f;
    float aVal = 0.0f, entropy = 0.0f, chi = 0.0f, prevChi = 0.0f, entropyPos = 0.0f, entropyNeg = 0.0f;
    float lambda = 1e-5f, lambMin = 1e-5f, step = 0.02f;
    float cLim = 1.0f, zLim = 1.0f, zStat = 0.0f;
    float alpha = 1e-4f, x0 = 5.0f, thresh = 0.0f, tScale = 0.5f, tLimit = 1.5f, eScale = 1.0f;
    float bestChi = 0.0f, bestEntropy = 0.0f, bestZ = 0.0f;
    int apodCode[MEM_MAXDIM] = {1, 1, 1, 1};
    int convCode[MEM_MAXDIM] = {};
    int decoCode[MEM_MAXDIM] = {};
    const char *apodFile[MEM_MAXDIM] = {};  // point into the argument words
    const char *convFile[MEM_MAXDIM] = {};
    const char *decoFile[MEM_MAXDIM] = {};
    float apodQ[MEM_MAXDIM][3] = {{0.5f, 1.0f, 1.0f}, {0.5f, 1.0f, 1.0f}, {0.5f, 1.0f, 1.0f}, {0.5f, 1.0f, 1.0f}};
    float convQ[MEM_MAXDIM][3] = {};
    float decoQ[MEM_MAXDIM][3] = {};
    float p0[MEM_MAXDIM] = {}, p1[MEM_MAXDIM] = {}, sw[MEM_MAXDIM] = {};
    int zf[MEM_MAXDIM] = {2, 2, 2, 2};
    TalliedBuffer<float> dataBuf[MEM_MAXCOMP];  // measured data, then the result
    TalliedBuffer<float> workBuf[MEM_MAXCOMP];  // mock data and transforms
    TalliedBuffer<float> chiGrad[MEM_MAXCOMP];
    TalliedBuffer<float> fBest, fMap, fPos, fNeg, cPos, cNeg, sGrad, sGradPos, sGradNeg;
    TalliedBuffer<float> apodWin[MEM_MAXDIM], convWin[MEM_MAXDIM], decoWin[MEM_MAXDIM];
    TalliedBuffer<float> workR, workI;  // one line of any axis
    int64_t maxLen = 0;
    int (*userStop)() = nullptr;
    DftPlan fwdFT[MEM_MAXDIM], invFT[MEM_MAXDIM];
    PhaseInfo fwdPhase[MEM_MAXDIM], invPhase[MEM_MAXDIM];
    HilbInfo hilb[MEM_MAXDIM];
    const float *hdr = nullptr;  // written at the head of the log files (not owned)
    int hdrSize = 0;
    int report = 0;
    int memCount = 0;   // runs since the record was made, numbering reports and logs
    int spinCount = 0;  // progress spinner during the transforms
    int spinning = 0;
};

std::unique_ptr<MemNDInfo> memNDAlloc();
int memNDUnAlloc(std::unique_ptr<MemNDInfo> &record);
int memNDNull(MemNDInfo *record);
// With "-help" prints the help and returns 1; 1 also for a bad -ndim.
int memNDParms(int argc, char **argv, MemNDInfo *record);
int memNDInit(MemNDInfo *record, const int *tSizes, const int *fSizes, const float *sws, int ndim, const int *adjFirsts,
              const float *p0s, const float *p1s, const int *mirrors, int freqIn, int (*userStop)(), const float *hdr,
              int hdrSize);
int memNDFree(MemNDInfo *record);

// One reconstruction of the data in dataBuf; the result replaces them.
int memND(MemNDInfo *record);

// ---- The steps of an iteration -------------------------------------------

// The map update from the chi-square gradient (mode 1 standard, 3 DEL);
// report level 4 lists every point.
void memSpecN64(const float *grad, float *map, int64_t n, int mode, float a, float lambda, float alpha, float var,
                float thresh, float tScale, float x0, float chiN, int report = 0);
// Least-squares scale of the mock data to the data; with aPtr, *aPtr moves
// by the factor 0.1 a + 0.9.
float ndAVal(float *const *data, float *const *mock, const MemNDInfo *record, int ndim, float *aPtr);
// Entropy of a map (absolute form for form 1, else positive form) and its
// gradient.
float entropy64(const float *map, int64_t n, int form, float eScale);
void dEntropy64(const float *map, float *grad, int64_t n, int form, float eScale);

// ---- N-dimensional operations on component sets ---------------------------

enum MemOp { MEM_MULT = 1, MEM_DIV = 2, MEM_FT = 3, MEM_HT = 4, MEM_PHASE = 5 };

// The objects of one axis that a 1D operation uses (any may be null).
struct MemAxisOps {
    const float *window = nullptr;
    DFTInfo *dft = nullptr;
    const PhaseInfo *phase = nullptr;
    HilbInfo *hilb = nullptr;
};

void apply1D(float *re, float *im, const MemAxisOps &ops, int64_t n, int op, MemNDInfo *record);
void applyND(float *re, float *im, const MemAxisOps *ops, const int *sizes, const int *axisFlags, int ndim, int op,
             MemNDInfo *record);
// A transform (op 3, 4 or 5) along every axis with the axes' objects,
// pairing the components axis by axis: along axis d component k (bit d
// clear) is the real part and k + 2^d the imaginary part.
void ndTrans(float *const *comps, const MemAxisOps *ops, const int *sizes, int ndim, int op, MemNDInfo *record);
// Every component multiplied (op 1) or divided (op 2) by the separable
// window; an axis without a window is left alone.
void ndWindow2(float *const *comps, const float *const *windows, const int *lengths, int ndim, int op,
               MemNDInfo *record);
// From the tSize layout to the fSizes layout (zeros added) and back to the
// targetSizes corner, in place.
void ndZF(float *const *comps, const MemNDInfo *record, const int *fSizes, int ndim);
void ndInvZF(float *const *comps, const int *targetSizes, const int *fSizes, int ndim);
// Chi-square of the data against the mock data with the deconvolution
// weights; fills the gradient components.
float ndChi(float *const *data, float *const *mock, float *const *grad, const MemNDInfo *record, int ndim,
            const float *const *decoWindows, float var, float *chiPtr);
void dChiRI(const float *dRe, const float *dIm, const float *mRe, const float *mIm, float *gRe, float *gIm,
            float weight, float var, const float *xWindow, int64_t n, int64_t fixedCount, float *ePtr);

}  // namespace vl
