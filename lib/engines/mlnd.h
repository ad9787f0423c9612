// Maximum likelihood reconstruction: a block of 1D to 3D complex
// (hypercomplex) time-domain data becomes a real map over an output
// frequency grid without a Fourier transform. At every grid point a single
// damped complex exponential at that frequency (given phases, linewidths and
// optional window kernels) is fitted to the data by least squares; the map
// shows how much of the data that one component explains. Phases may be
// searched over lists, and the frequency may be jittered at random over
// several trials whose results are averaged.
//
// Life of a record: mlNDNull, mlNDArgs (options and sizes), mlNDInit, then
// for every block: fill tData, mlND, read freqMap; finally mlNDFree.
#pragma once

#include <cstdint>

#include "core/memory.h"

namespace vl {

inline constexpr int ML_MAXDIM = 4;  // the fourth entry of each axis array belongs to no axis

// tData and model hold, for each Y point, four X vectors (X real/Y real, X
// imaginary/Y real, X real/Y imaginary, X imaginary/Y imaginary), and for
// each Z point the block of Z real, then that of Z imaginary: the order in
// which a stream of complex X vectors delivers hypercomplex data.
struct MlNDInfo {
    TalliedBuffer<float> tData;  // the data block, divided by sigma before a run
    TalliedBuffer<float> model;  // model signal of the current point, scaled by the fit
    TalliedBuffer<float> ampMap;
    TalliedBuffer<float> freqMap;  // the result
    TalliedBuffer<float> workMap;
    TalliedBuffer<float> work1, work2;
    TalliedBuffer<float> basisRe[ML_MAXDIM], basisIm[ML_MAXDIM];
    TalliedBuffer<float> window[ML_MAXDIM];  // kernel read from a window file
    TalliedBuffer<float> p0List[ML_MAXDIM];  // zero-order phases to try, degrees
    float p1[ML_MAXDIM] = {};
    float jitter[ML_MAXDIM] = {0.5f, 0.5f, 0.5f, 0.5f};  // points
    float lw[ML_MAXDIM] = {};                            // fraction of the sweep width
    int p0Count[ML_MAXDIM] = {};
    int tSize[ML_MAXDIM] = {};
    int fSize[ML_MAXDIM] = {};
    int tCount[ML_MAXDIM] = {}, fCount[ML_MAXDIM] = {};
    int windowSize[ML_MAXDIM] = {};
    int windowDims[ML_MAXDIM] = {};
    int tx1[ML_MAXDIM] = {}, txn[ML_MAXDIM] = {};
    int fx1[ML_MAXDIM] = {}, fxn[ML_MAXDIM] = {};
    int64_t tTotal = 0, fTotal = 0, tRegionTotal = 0, fRegionTotal = 0;
    int phaseCombos = 1;
    int components = 0;
    int dimCount = 1;
    int64_t maxLength = 0;
    int trials = 1;
    int seed = 543217;
    float sigma = 1.0f;
    float baseFraction = 0.333f;
    int baseFlag = 1;
    int signFlag = 0;
    int ampFlag = 0;
    int reportLevel = 0;
    int mlCount = 0;  // runs since mlNDNull, shown in the progress lines
};

int mlNDNull(MlNDInfo *info);
// With "-help" among the words prints the help and returns 1, else 0.
int mlNDHelp(int argc, char **argv);
// Options, given the complex time sizes and sweep widths (Hz) of the axes.
int mlNDArgs(int argc, char **argv, MlNDInfo *info, int xSize, int ySize, int zSize, int aSize, float swX, float swY,
             float swZ, float swA);
int mlNDInit(MlNDInfo *info);
int mlND(MlNDInfo *info);
int mlNDFree(MlNDInfo *info);

// The steps of a run.
int ml1D(MlNDInfo *info);
int ml2D(MlNDInfo *info);
int ml3D(MlNDInfo *info);
void mlNDScore(MlNDInfo *info, const int *freq, int64_t index, int *bestP0);
void mlNDSignal(MlNDInfo *info, const float *freq, const float *p0, const float *p1);
void mlNDMap(MlNDInfo *info);
void ml1DBasis(float *re, float *im, int x1, int xn, int n, int fSize, float freq, float p0, float p1, float lw);

}  // namespace vl
