// The assignment optimiser: a genetic search for the path (an ordering of n
// nodes over n positions) with the lowest score, where the caller supplies
// the scores. Selection by stochastic remainder with optional linear fitness
// scaling, partially mapped, order and greedy crossovers, swap and segment
// transport mutations, greedy mutation and annealing when the search
// stalls. Cooperating processes exchange their best paths through files.
#pragma once

#include "modelling/pathmoves.h"

namespace vl {

struct PlimsaParams;
struct PlimsaResult;

// Score of nodeA at posA joined to nodeB at posB; lower is better.
using PairScoreFn = float (*)(int nodeA, int nodeB, int posA, int posB);
// Fills a new path.
using PathInitFn = void (*)(int *path, int n);
// Called once per generation before the report line.
using ProgressFn = void (*)(int n, int gen, PlimsaParams *params, PlimsaResult *result);

struct PlimsaParams {
    int populationSize;
    int generationCount;
    float OXcrossProb, PMXcrossProb, GXcrossProb, crossProb;
    float mutationProb, pathTransProb;
    int greedyMutCount;
    int randomSeed;
    int bestCountToSave;
    int restoreBestAfter, maxFailBeforeSA, maxFailBeforeGBM, maxNoImprove;
    int fscaleCount;
    int parallelCount, parallelID;
    float fscaleInitial, fscaleFinal;
    float maxTargetVal, minTargetVal;
    float quernetInitialT, quernetFinalT;
    int quernetTCount, quernetOpCount, quernetSucCount, quernetMaxFail;
    int verbose;
    void *clientData;
};

struct PlimsaResult {
    int **bestPaths;  // bestCountToSave paths; the first holds the best path found
    int bestGen;
    float bestScore;
    float avg, sum, dev, min, max;
    int minIndex;
    int copyCount, oxCount, pmxCount, gxCount, mutCount, gbmCount, transCount, annealCount, evalCount;
    int failCount, noImproveCount;
};

// Defaults for n nodes, then the flags; 1 after the help (-help), else 0.
int plimsaInitParam(int argc, const char *const *argv, int n, PlimsaParams *params, PlimsaResult *result,
                    void *clientData);
int plimsaShowPerm();
int plimsaHelp(int n, const PlimsaParams *params);

// Runs the search; 0 with the best path and score in the result, 1 on failure.
int plimsa(int n, PlimsaResult *result, PlimsaParams *params, PairScoreFn pairScore, PathScoreFn pathScore,
           PathInitFn pathInit, ProgressFn progress);

// The standard initial paths: each a random walk of swaps away from the
// previous one, the first from the identity.
void plimsaGenPerm(int *path, int n);

int plimsaFree(int n, PlimsaResult *result, PlimsaParams *params);

// The stop test: 1 past the last generation, 2 at the target, 3 after too
// many generations without improvement, else 0.
int gaConverge(int gen, const PlimsaParams *params, const PlimsaResult *result);

}  // namespace vl
