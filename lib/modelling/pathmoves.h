// Paths of the assignment optimiser: orderings of n nodes over n positions
// (position i holds node path[i]). The two moves that rearrange a path, the
// annealer that improves one path by block exchanges, the uniform draws of
// the process-wide generator, and the exchange files through which
// cooperating optimiser processes announce their best paths.
#pragma once

#include <string>

namespace vl {

// Score of a whole path; lower is better.
using PathScoreFn = float (*)(const int *path, int n);

// random() times 2^-31 in single precision, and an index below m from it.
float plimsaUniform();
int plimsaIndex(int m);

// Moves the segment min(a,b)..max(a,b) to start at position c, wrapping past
// the end; the other nodes keep their order. hole1, hole2 and inUse are n
// ints of scratch.
int pathTransport(int *path, int n, int a, int b, int c, int *hole1, int *hole2, int *inUse);

// Exchanges two blocks of equal length whose bounds come from a, b and c.
void pathExchange(int *path, int n, int a, int b, int c);

// Anneals path in place (the best path met is left in it); cur and trial are
// n ints of scratch. Returns the number of path scores evaluated.
int quernet(int *path, int *cur, int *trial, int n, int tCount, int opCount, float tInitial, float tFinal, float target,
            int sucCount, int maxFail, PathScoreFn pathScore, int parID, int parCount, int runNumber, int verbose);

// The exchange file of process parID: ".plimsa.<parID>" in the working
// directory.
std::string exchangeFileName(int parID);

// Writes the exchange file whole (a reader never meets half of it): the
// path, the score and the annealing-run count. 0, or 1 when it cannot be
// written.
int writeExchangeFile(int parID, const int *path, int n, float score, int runNumber);

// Reads another process's exchange file: true when it holds a permutation of
// 0..n-1, a score and a count.
bool readExchangeFile(int parID, int *path, int n, float *score, int *runNumber);

// The annealer's writer: when parCount is above 1, writes the exchange file.
int saSend(const int *path, int n, int parID, int parCount, int runNumber, float score);

}  // namespace vl
