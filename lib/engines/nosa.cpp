/*
 * Searches for the variable values with the lowest energy, where each variable is coded as a
 * string of '0' and '1' characters. nosa flips single bits, first by simulated annealing and then
 * in greedy passes, while gridSearch counts through the bit patterns. Both work on the copy in
 * workVars and write a state back to the caller's vars when it beats the best so far. An init call
 * must come first with the same variables, since it sizes the bit lists and the copy.
 */
#include "engines/nosa.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vl {

namespace {

constexpr const char *kTag = "nosa";
constexpr float kRandScale = 4.656612873077392578125e-10f;  // 2^-31

// Bit 0 is the first character, so the string "110" is 1 + 2 = 3.
unsigned int codeOf(const NosaVar *var) {
    unsigned int c = 0;
    for (int i = 0; i < var->bitCount; i++)
        if (var->bits[i] == '1') c |= 1u << i;
    return c;
}

// A draw from the process's generator scaled to [0, 1], in single precision.
float uniformDraw() { return float(::random()) * kRandScale; }

void flipBit(char *bit) { *bit = (*bit == '0') ? '1' : '0'; }

void recomputeAll(NosaVar *vars, int n) {
    for (int i = 0; i < n; i++) setVarVal(&vars[i]);
}

// A missing report function counts as a report that returned 0.
int report(NosaReportFn fn, NosaVar *vars, int n, void *userData, float t, float e) {
    return fn ? fn(vars, n, userData, t, e) : 0;
}

}  // namespace

int nosaNull(NosaInfo *info) {
    info->bitList.release();
    info->bitOwner.release();
    info->workVars.release();
    *info = NosaInfo{};
    return 0;
}

std::unique_ptr<NosaInfo> nosaAlloc() { return std::unique_ptr<NosaInfo>(new (std::nothrow) NosaInfo); }

int nosaUnAlloc(std::unique_ptr<NosaInfo> &info) {
    if (info) nosaFree(info.get());
    info.reset();
    return 0;
}

// Seeds the process-wide generator and sizes the buffers. The bit count includes variables that
// are not annealed, so the lists are at least as long as what findAdjBits writes.
int nosaInit2(NosaInfo *info, const NosaVar *vars, int varCount) {
    ::srandom(static_cast<unsigned>(info->seed));
    info->varCount = varCount;
    info->bitCount = 0;
    for (int i = 0; i < varCount; i++) info->bitCount += vars[i].bitCount;
    if (!info->bitList.allocate(kTag, info->bitCount)) {
        fprintf(stderr, "NOSA Error allocating bit value list.\n");
        return 1;
    }
    if (!info->bitOwner.allocate(kTag, info->bitCount)) {
        fprintf(stderr, "NOSA Error allocating bit correspondance list.\n");
        return 1;
    }
    if (!info->workVars.allocate(kTag, varCount)) {
        fprintf(stderr, "NOSA Error allocating new variable list.\n");
        return 1;
    }
    varCopy(vars, info->workVars.get(), varCount);
    return 0;
}

int nosaInit(NosaInfo *info, const NosaVar *vars, int varCount, int tempSteps, int opsPerStep, int greedyCount,
             float tInit, float tFinal, int seed) {
    // With no variables it returns success and leaves the record as it was.
    if (varCount <= 0) return 0;
    info->tInit = tInit;
    info->tFinal = tFinal;
    // Negative counts become 0, which makes nosa skip that stage.
    info->tempSteps = std::max(tempSteps, 0);
    info->opsPerStep = opsPerStep;
    info->greedyCount = std::max(greedyCount, 0);
    info->seed = seed;
    info->mode = 1;
    return nosaInit2(info, vars, varCount);
}

int gridInit(NosaInfo *info, const NosaVar *vars, int varCount) {
    if (varCount <= 0) return 0;
    info->mode = 0;
    return nosaInit2(info, vars, varCount);
}

int nosaFree(NosaInfo *info) {
    if (info) nosaNull(info);
    return 0;
}

// Sets up a float variable with just enough bits for its range in steps of `resolution`. A range
// of 0 to 10 at 0.5 has 20 steps, so 5 bits, maxCode 31 and a real step of 10 / 31, finer than
// asked. Returns 1 when more than 32 bits would be needed.
int initFVar(NosaVar *var, int kind, float value, float bound1, float bound2, float resolution) {
    std::memset(var, 0, sizeof(*var));
    var->minVal = std::min(bound1, bound2);
    var->maxVal = std::max(bound1, bound2);
    var->kind = kind;
    var->type = NOSA_FLOAT;
    var->step = 1.0f;
    var->resolution = resolution;
    var->value = std::clamp(value, var->minVal, var->maxVal);
    if (kind == NOSA_FIXED) {
        var->bitCount = 32;
        var->maxCode = 0xFFFFFFFFu;
    } else {
        const float span = resolution != 0.0f ? (var->maxVal - var->minVal) / resolution : 0.0f;
        const double r = std::trunc(double(span));
        if (resolution != 0.0f && r != 0.0) {
            int k = 1;
            while (k <= 32 && !(std::fabs(r) < std::ldexp(1.0, k))) k++;
            if (k > 32 || !std::isfinite(r)) {
                fprintf(stderr, "NOSA Error: floating point bit allocation overflow.\n");
                return 1;
            }
            var->bitCount = k;
            // Shifting a 32-bit value by 32 is undefined, so the full width has its own case.
            var->maxCode = k == 32 ? 0xFFFFFFFFu : (1u << k) - 1u;
            var->step = (var->maxVal - var->minVal) / float(var->maxCode);
        }
    }
    std::memset(var->bits, 0, sizeof(var->bits));
    // Coding and decoding again moves the start value onto the grid the bits can express; a fixed
    // variable keeps its exact value.
    setVarBits(var);
    if (kind != NOSA_FIXED) setVarVal(var);
    return 0;
}

// The integer form has a step of 1. Bounds 0 and 10 need 4 bits, whose codes reach 15; setVarVal
// brings codes 11 to 15 down to 10. A span of 8 also needs 4 bits, since 8 is not below 2^3.
int initIVar(NosaVar *var, int value, int bound1, int bound2, int kind) {
    std::memset(var, 0, sizeof(*var));
    var->minVal = float(std::min(bound1, bound2));
    var->maxVal = float(std::max(bound1, bound2));
    var->kind = kind;
    var->type = NOSA_INT;
    var->resolution = var->step = 1.0f;
    var->value = std::clamp(float(value), var->minVal, var->maxVal);
    if (kind == NOSA_FIXED) {
        var->bitCount = 32;
        var->maxCode = 0xFFFFFFFFu;
    } else if (bound1 != bound2) {
        const double span = std::fabs(double(bound1) - double(bound2));
        int k = 1;
        while (k <= 32 && !(span < std::ldexp(1.0, k))) k++;
        if (k > 32) {
            fprintf(stderr, "NOSA Error: integer bit allocation overflow.\n");
            return 1;
        }
        var->bitCount = k;
        var->maxCode = k == 32 ? 0xFFFFFFFFu : (1u << k) - 1u;
    }
    std::memset(var->bits, 0, sizeof(var->bits));
    setVarBits(var);
    if (kind != NOSA_FIXED) setVarVal(var);
    return 0;
}

int setVarBits(NosaVar *var) {
    if (var->kind == NOSA_FIXED) return 0;
    var->value = std::clamp(var->value, var->minVal, var->maxVal);
    double c;
    if (var->type == NOSA_INT)
        c = std::trunc(double(var->value - var->minVal));
    else
        c = var->step != 0.0f ? std::trunc(double((var->value - var->minVal) / var->step + 0.5f)) : 0.0;
    // The limits are checked before the cast, because converting a double outside the unsigned
    // range is undefined.
    unsigned int code = c >= 4294967295.0 ? 0xFFFFFFFFu : (c <= 0.0 ? 0u : static_cast<unsigned int>(c));
    if (code > var->maxCode) {
        fprintf(stderr, "Clipping bit from %u to %d.\n", code, static_cast<int>(var->maxCode));
        code = var->maxCode;
    }
    // Writes the lowest bit first, the order codeOf reads; the terminator takes one character
    // beyond bitCount.
    for (int i = 0; i < var->bitCount; i++) var->bits[i] = static_cast<char>('0' + ((code >> i) & 1u));
    var->bits[var->bitCount] = '\0';
    return 0;
}

// Decodes the bits into the value and must follow each change of a bit, or the energy function
// would see the old value. Clipping changes only the value, so the bits may still hold a larger
// code.
int setVarVal(NosaVar *var) {
    if (var->kind == NOSA_FIXED) return 0;
    const unsigned int c = codeOf(var);
    float value = var->type == NOSA_FLOAT ? float(c) * var->step + var->minVal : float(c) + var->minVal;
    if (value > var->maxVal) {
        fprintf(stderr, "Clipping value from %f to %f\n", value, var->maxVal);
        value = var->maxVal;
    } else if (value < var->minVal) {
        fprintf(stderr, "Clipping value from %f to %f\n", value, var->minVal);
        value = var->minVal;
    }
    var->value = value;
    return 0;
}

float getVarVal(const NosaVar *var) { return var->value; }

int varCopy(const NosaVar *src, NosaVar *dst, int n) {
    if (n > 0) std::memmove(dst, src, sizeof(NosaVar) * size_t(n));
    return 0;
}

int getBitCount(int n) {
    const double m = std::fabs(double(n));
    if (m == 0.0) return 0;
    // Finds the smallest k with |n| below 2^k: 7 takes 3 bits, 8 takes 4.
    int k = 1;
    while (!(m < std::ldexp(1.0, k))) k++;
    return k;
}

// Lists the bits that may change, each with the index of its variable. The pointers lead into vars
// itself, so they stay valid when values are copied into that array but not when it is moved.
int findAdjBits(NosaVar *vars, int n, char **bitList, int *bitOwner, int *count) {
    int e = 0;
    for (int i = 0; i < n; i++) {
        if (vars[i].kind != NOSA_ANNEALED) continue;
        for (int b = 0; b < vars[i].bitCount; b++) {
            bitList[e] = &vars[i].bits[b];
            bitOwner[e] = i;
            e++;
        }
    }
    *count = e;
    return 0;
}

// Adds one to the list read as a binary number, lowest bit first: 1,1,0 (3) becomes 0,0,1 (4).
// Returns 0 when all ones wrap round to zeros, which ends the grid search.
int incrBits(char **bitList, int n) {
    for (int i = 0; i < n; i++) {
        if (*bitList[i] == '1') {
            *bitList[i] = '0';
        } else {
            *bitList[i] = '1';
            return 1;
        }
    }
    return 0;
}

// The single-precision scaling rounds the largest values of random() up to 1;
// those select the last bit rather than one past the list.
int nosaBitIndex(long draw, int e) {
    // Scales the draw to 0..e: a draw of 2^30 with e = 10 gives 0.5 * 10 = 5. The list must not be
    // empty, which nosa checks before calling.
    const int b = int(float(draw) * kRandScale * float(e));
    return std::clamp(b, 0, e - 1);
}

int nosa(NosaVar *vars, NosaInfo *info, void *userData, NosaEnergyFn energyFn, NosaReportFn reportFn, float *bestE) {
    const int n = info->varCount;
    NosaVar *work = info->workVars.get();
    varCopy(vars, work, n);
    int e = 0;
    findAdjBits(work, n, info->bitList.get(), info->bitOwner.get(), &e);

    float energy = energyFn(work, n, userData);
    *bestE = energy;
    report(reportFn, vars, n, userData, 0.0f, energy);

    if (info->tempSteps > 0) {
        // Geometric cooling that reaches tFinal on the last step: from 100 to 1 in 3 steps the
        // factor is 0.1, giving 100, 10, 1. A single step stays at tInit and avoids dividing by
        // zero.
        const float factor = info->tempSteps >= 2
                                 ? static_cast<float>(std::exp(std::log(double(info->tFinal) / double(info->tInit)) /
                                                               double(info->tempSteps - 1)))
                                 : 1.0f;
        float t = info->tInit;
        for (int step = 0; step < info->tempSteps; step++) {
            for (int op = 0; e > 0 && op < info->opsPerStep; op++) {
                const int b = nosaBitIndex(::random(), e);
                const int owner = info->bitOwner[b];
                // Keeps the whole variable, so a rejected flip restores bits and value together.
                const NosaVar saved = work[owner];
                flipBit(info->bitList[b]);
                setVarVal(&work[owner]);
                const float trial = energyFn(work, n, userData);
                const float dE = trial - energy;
                bool accept = dE < 0.0f;
                if (!accept) {
                    const float r = uniformDraw();
                    // A rise in energy is accepted with probability exp(-dE / t): a rise of 1 at
                    // temperature 2 passes when the draw is below about 0.607.
                    accept = std::exp(-double(dE / t)) > double(r);
                }
                if (accept) {
                    // The walk may climb again after this, so the best state is kept apart in
                    // vars.
                    if (trial < *bestE) {
                        *bestE = trial;
                        varCopy(work, vars, n);
                        report(reportFn, vars, n, userData, t, trial);
                    }
                    energy = trial;
                } else {
                    work[owner] = saved;
                }
            }
            t *= factor;
        }
    }

    // The greedy stage starts from the best state, not from where annealing stopped. The copy goes
    // into the same array, so the bit pointers still hold.
    varCopy(vars, work, n);
    if (info->greedyCount > 0 && e > 0) {
        float m = *bestE;
        for (int pass = 0; pass < info->greedyCount; pass++) {
            int improved = 0;
            for (int b = 0; b < e; b++) {
                const int owner = info->bitOwner[b];
                const NosaVar saved = work[owner];
                flipBit(info->bitList[b]);
                setVarVal(&work[owner]);
                const float trial = energyFn(work, n, userData);
                if (trial < m) {
                    improved++;
                    if (trial < *bestE) {
                        *bestE = trial;
                        varCopy(work, vars, n);
                        report(reportFn, vars, n, userData, 0.0f, trial);
                    }
                    m = trial;
                } else {
                    work[owner] = saved;
                }
            }
            // A full pass without gain means that no single flip lowers the energy, so further
            // passes would change nothing.
            if (!improved) break;
        }
    }
    return 0;
}

// Walks the bit patterns and keeps the lowest energy in bestE and vars. The cost doubles with each
// bit: 20 bits mean about a million energy calls.
int gridSearch(NosaVar *vars, NosaInfo *info, void *userData, NosaEnergyFn energyFn, NosaReportFn reportFn,
               float *bestE) {
    const int n = info->varCount;
    NosaVar *work = info->workVars.get();
    varCopy(vars, work, n);
    int count = 0;
    findAdjBits(work, n, info->bitList.get(), info->bitOwner.get(), &count);

    float energy = energyFn(work, n, userData);
    *bestE = energy;
    report(reportFn, work, n, userData, 0.0f, energy);

    for (int b = 0; b < count; b++) *info->bitList[b] = '0';
    recomputeAll(work, n);
    if (count == 0) return 0;
    while (incrBits(info->bitList.get(), count)) {
        // A carry can change bits of several variables at once, so all values are decoded again.
        recomputeAll(work, n);
        energy = energyFn(work, n, userData);
        if (energy < *bestE) {
            *bestE = energy;
            varCopy(work, vars, n);
            report(reportFn, vars, n, userData, 0.0f, energy);
        }
    }
    return 0;
}

}  // namespace vl
