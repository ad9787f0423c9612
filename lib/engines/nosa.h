// Bit-string annealing: a minimiser for functions of bounded variables, each
// coded as a short string of bits over its range. Simulated annealing over
// single-bit flips (geometric temperature schedule, a fixed number of random
// flips per temperature, Metropolis acceptance) is followed by greedy passes
// over every bit; an exhaustive grid search over all bit combinations is the
// alternative. Random draws come from the system's srandom/random pair, seeded
// from the record, so a run repeats exactly for one seed on one platform.
#pragma once

#include <memory>

#include "core/memory.h"

namespace vl {

enum NosaVarType { NOSA_INT = 1, NOSA_FLOAT = 2 };
// Kind 0: annealed; 2: fixed (bits ignored, value never recomputed); any
// other: not annealed, but its value still follows its bits.
enum NosaVarKind { NOSA_ANNEALED = 0, NOSA_FIXED = 2 };

struct NosaVar {
    float value;
    float maxVal;
    float minVal;
    float resolution;
    float step;            // value of one code unit of a float variable
    unsigned int maxCode;  // 2^bitCount - 1
    int type;
    int kind;
    int bitCount;   // 0..32
    char bits[33];  // '0'/'1', least significant first
};

using NosaEnergyFn = float (*)(NosaVar *vars, int varCount, void *userData);
using NosaReportFn = int (*)(NosaVar *vars, int varCount, void *userData, float temperature, float energy);

struct NosaInfo {
    float tInit = 100.0f;
    float tFinal = 1.0f;
    int tempSteps = 100;
    int opsPerStep = 0;
    int greedyCount = 20;
    int mode = 1;  // 1 annealing, 0 grid search
    int varCount = 0;
    int bitCount = 0;  // all variables' bits, fixed ones included
    int seed = 54321;
    TalliedBuffer<char *> bitList;  // bit characters of the annealed variables
    TalliedBuffer<int> bitOwner;    // the variable owning each entry of bitList
    TalliedBuffer<NosaVar> workVars;
};

int nosaNull(NosaInfo *info);
std::unique_ptr<NosaInfo> nosaAlloc();
int nosaUnAlloc(std::unique_ptr<NosaInfo> &info);
int nosaInit(NosaInfo *info, const NosaVar *vars, int varCount, int tempSteps, int opsPerStep, int greedyCount,
             float tInit, float tFinal, int seed);
int gridInit(NosaInfo *info, const NosaVar *vars, int varCount);
int nosaInit2(NosaInfo *info, const NosaVar *vars, int varCount);
int nosaFree(NosaInfo *info);

// vars holds the start on entry and the best variables found on return.
int nosa(NosaVar *vars, NosaInfo *info, void *userData, NosaEnergyFn energyFn, NosaReportFn reportFn, float *bestE);
int gridSearch(NosaVar *vars, NosaInfo *info, void *userData, NosaEnergyFn energyFn, NosaReportFn reportFn,
               float *bestE);

// 1 after "NOSA Error: ... bit allocation overflow." when the range needs
// more than 32 bits at the resolution asked for; the variable is then unusable.
int initFVar(NosaVar *var, int kind, float value, float bound1, float bound2, float resolution);
int initIVar(NosaVar *var, int value, int bound1, int bound2, int kind);
int setVarBits(NosaVar *var);
int setVarVal(NosaVar *var);
float getVarVal(const NosaVar *var);
int varCopy(const NosaVar *src, NosaVar *dst, int n);
int getBitCount(int n);
int findAdjBits(NosaVar *vars, int n, char **bitList, int *bitOwner, int *count);
int incrBits(char **bitList, int n);

// The bit index (0 .. e - 1) that a value of random() selects among e bits.
int nosaBitIndex(long draw, int e);

}  // namespace vl
