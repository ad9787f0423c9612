// Simulated annealing spectral enhancement: a complex time-domain vector is
// modelled as a sum of a few damped complex sinusoids, whose frequencies and
// dampings are annealed (engines/nosa.h) while their amplitudes come from a
// linear least-squares fit for every trial. The model extends the measured
// points to a longer vector, or replaces them; further iterations fit more
// signals to the residual and add their model.
#pragma once

#include <memory>

#include "core/memory.h"
#include "engines/nosa.h"

namespace vl {

inline constexpr int SASE_MAXDIM = 4;
inline constexpr int SASE_MAXQUAD = 16;

enum SaseModel { SASE_EXP = 1, SASE_GAUSS = 2, SASE_CT = 3 };

struct SaseInfo {
    float sigma = 1.0f;
    float scale = 100.0f;
    float maxAbs = 0.0f;
    int inPoints = 0;
    int outPoints = 0;
    int ndim = 1;
    int quadCount = 0;
    int evalCount = 0;
    int varCount = 0;
    int nsig = 8;
    int replaceMode = 2;  // 2 keep the measured points, 1 replace them
    int simMode = 1;      // 1 fit over the input length, 2 build over the final length
    int iterCount = 0;
    int iterations = 1;
    int reportLevel = 0;
    float freqTol[SASE_MAXDIM] = {0.01f, 0.01f, 0.01f, 0.01f};
    float dampMin[SASE_MAXDIM] = {0.0f, 0.0f, 0.0f, 0.0f};
    float dampMax[SASE_MAXDIM] = {2.0f, 2.0f, 2.0f, 2.0f};
    float dampTol[SASE_MAXDIM] = {0.01f, 0.01f, 0.01f, 0.01f};
    float dampInit[SASE_MAXDIM] = {0.0f, 0.0f, 0.0f, 0.0f};
    int modelType[SASE_MAXDIM] = {SASE_EXP, SASE_EXP, SASE_EXP, SASE_EXP};
    int inSize[SASE_MAXDIM] = {0, 0, 0, 0};
    int finalSize[SASE_MAXDIM] = {0, 0, 0, 0};
    TalliedBuffer<float> resultData[SASE_MAXQUAD];
    TalliedBuffer<float> inData[SASE_MAXQUAD];
    TalliedBuffer<float> modelData[SASE_MAXQUAD];
    TalliedBuffer<float> basis;    // L real rows, then L imaginary rows, of nsig
    TalliedBuffer<float> fitData;  // the data of the fit
    TalliedBuffer<float> amps;     // nsig fitted amplitudes
    float p0[SASE_MAXDIM] = {0.0f, 0.0f, 0.0f, 0.0f};
    float p1[SASE_MAXDIM] = {0.0f, 0.0f, 0.0f, 0.0f};
    NosaInfo annealer;
    TalliedBuffer<NosaVar> vars;
};

std::unique_ptr<SaseInfo> saseAlloc();
int saseUnAlloc(std::unique_ptr<SaseInfo> &info);
int saseNull(SaseInfo *info);
// With "-help" prints the help and returns 1; otherwise reads the options.
int saseParms(int argc, char **argv, SaseInfo *info);
int saseInit(SaseInfo *info, const int *inSize, const int *finalSize, int iterations, int ndim, int nsig, float sigma,
             float scale, float tInit, float tFinal, const int *modelType, const float *dampMin, const float *dampMax,
             const float *dampTol, const float *dampInit, const float *freqTol, const float *p0, const float *p1,
             int replaceMode, int tempSteps, int opsPerStep, int greedyCount, int seed, int reportLevel);
// Enhances the data in inData; the result is left in modelData.
int sase(SaseInfo *info);
int saseFree(SaseInfo *info);

// The steps of one run. saseSetVars returns the number of annealed bits, or
// -1 when a variable cannot be coded at its resolution.
int saseSetVars(SaseInfo *info);
float varE(NosaVar *vars, int varCount, void *info);
int showE(NosaVar *vars, int varCount, void *info, float temperature, float energy);
int simE(NosaVar *vars, SaseInfo *info);
int saseEnhance(SaseInfo *info);

}  // namespace vl
