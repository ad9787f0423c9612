/*
 * Proposes random rearrangements of a node ordering and anneals one by them, sharing the results
 * with other processes through small text files. quernet keeps three orderings: trial is altered
 * and scored, cur is where the walk stands, and path is overwritten just when a new best appears,
 * at which point saSend also writes it out. The random choices come from random(), so repeating a
 * run needs the same seed and the same order of draws.
 */
#include "modelling/pathmoves.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vl {

float plimsaUniform() { return static_cast<float>(random()) * 4.656612873077393e-10f; }

// A draw of exactly 2^31 after rounding to single precision would give m.
int plimsaIndex(int m) { return std::min(static_cast<int>(plimsaUniform() * m), m - 1); }

// Example with nodes 0 to 5 in order, a = 1, b = 2 and c = 4: the segment 1, 2 goes to positions 4
// and 5, and 0, 3, 4, 5 fill the rest, giving 0 3 4 5 1 2.
int pathTransport(int *path, int n, int a, int b, int c, int *hole1, int *hole2, int *inUse) {
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (c == lo) return 0;
    int outside = 0, inside = 0;
    for (int i = 0; i < n; i++) {
        if (i < lo || i > hi)
            hole1[outside++] = path[i];
        else
            hole2[inside++] = path[i];
    }
    std::fill(inUse, inUse + n, 0);
    for (int k = 0, pos = c; k < inside; k++, pos = (pos + 1) % n) {
        path[pos] = hole2[k];
        inUse[pos] = 1;
    }
    for (int i = 0, k = 0; i < n; i++)
        if (!inUse[i]) path[i] = hole1[k++];
    return 0;
}

void pathExchange(int *path, int n, int a, int b, int c) {
    // One block starts at lo; the other starts at c when c is outside the segment, else at hi. For
    // n = 8, lo = 1, hi = 3, c = 5 the length is 3, exchanging 1 with 5, 2 with 6 and 3 with 7.
    // Overlapping blocks still leave a permutation, as nodes are merely swapped.
    const int lo = std::min(a, b), hi = std::max(a, b);
    const bool outside = c < lo || c > hi;
    const int end1 = outside ? hi : c, start2 = outside ? c : hi;
    const int len = std::min(end1 - lo + 1, n - start2);
    for (int i = 0; i < len; i++) std::swap(path[lo + i], path[start2 + i]);
}

namespace {

void newBestLine(int k, float t, float s, int successes, int attempts) {
    printf("%36s%32s\r", "", "");
    printf("# QUERNET %d T: %.3f CUR: %.2f SUC: %d EVAL: %d FAIL: %d  BEST: %.2f\r", k, double(t), double(s), successes,
           attempts, 0, double(s));
    fflush(stdout);
}

void temperatureLine(int k, float t, float last, int successes, int attempts, int failures, float best) {
    printf("%40s%36s\r", "", "");
    printf("# QUERNET %d T: %.3f CUR: %.2f SUC: %d EVAL: %d FAIL: %d  BEST: %.2f\r", k, double(t), double(last),
           successes, attempts, failures, double(best));
    fflush(stdout);
}

}  // namespace

int quernet(int *path, int *cur, int *trial, int n, int tCount, int opCount, float tInitial, float tFinal, float target,
            int sucCount, int maxFail, PathScoreFn pathScore, int parID, int parCount, int runNumber, int verbose) {
    std::copy(path, path + n, cur);
    float curScore = pathScore(path, n), bestScore = curScore, last = curScore;
    int evaluations = 1;
    // The temperature falls by a constant ratio: going from 100 to 1 in 3 steps gives a factor of
    // 0.1 and temperatures 100, 10, 1.
    const double factor = std::exp(std::log((tFinal > 0 ? tFinal : 1e-4) / double(tInitial)) / (tCount - 1));
    float t = tInitial;
    const auto finish = [&] {
        if (verbose) printf("\n\n");
        return evaluations;
    };
    if (verbose) printf("\n");
    int failures = 0;
    for (int k = 1; k <= tCount; k++) {
        const float bestAtStart = bestScore;
        int successes = 0, attempts = 0;
        while (opCount >= 1 && sucCount >= 1 && attempts < opCount && successes < sucCount) {
            const int p1 = plimsaIndex(n), p2 = plimsaIndex(n), p3 = plimsaIndex(n);
            std::copy(cur, cur + n, trial);
            pathExchange(trial, n, p1, p2, p3);
            const float s = pathScore(trial, n);
            evaluations++;
            last = s;
            const float delta = s - curScore;
            // A worse path is taken with probability exp(-delta / t), about 0.37 when delta equals
            // t; a better one uses no draw.
            const bool accept = delta < 0 || plimsaUniform() < std::exp(-double(delta) / t);
            if (accept) {
                curScore = s;
                std::copy(trial, trial + n, cur);
                successes++;
                if (s < bestScore) {
                    std::copy(trial, trial + n, path);
                    saSend(path, n, parID, parCount, runNumber, s);
                    failures = 0;
                    bestScore = s;
                    if (verbose) newBestLine(k, t, s, successes, attempts);
                    if (s <= target) return finish();
                }
            }
            attempts++;
        }
        if (!(bestScore < bestAtStart)) failures++;
        if (verbose) temperatureLine(k, t, last, successes, attempts, failures, bestScore);
        if (failures >= maxFail) return finish();
        t = static_cast<float>(t * factor);
    }
    return finish();
}

std::string exchangeFileName(int parID) { return ".plimsa." + std::to_string(parID); }

int writeExchangeFile(int parID, const int *path, int n, float score, int runNumber) {
    const std::string name = exchangeFileName(parID);
    // The process number in the name keeps two writers apart until rename puts the finished file
    // in place.
    const std::string temporary = name + ".tmp" + std::to_string(getpid());
    FILE *out = fopen(temporary.c_str(), "w");
    if (!out) return 1;
    bool ok = true;
    for (int i = 0; i < n && ok; i++) ok = fprintf(out, " %d", path[i]) > 0;
    ok = ok && fprintf(out, " %f %d", double(score), runNumber) > 0;
    // fclose comes first in the expression so that the file is closed even after a failed write,
    // and its own failure counts too.
    ok = fclose(out) == 0 && ok;
    if (ok && rename(temporary.c_str(), name.c_str()) == 0) return 0;
    remove(temporary.c_str());
    return 1;
}

bool readExchangeFile(int parID, int *path, int n, float *score, int *runNumber) {
    FILE *in = fopen(exchangeFileName(parID).c_str(), "r");
    if (!in) return false;
    // A file from another problem, or damaged, must not place nodes that do
    // not exist or twice.
    std::vector<char> seen(n, 0);
    bool ok = true;
    for (int i = 0; i < n && ok; i++) {
        // The range is tested before seen is indexed. A failed read can leave path partly
        // overwritten.
        ok = fscanf(in, "%d", &path[i]) == 1 && path[i] >= 0 && path[i] < n && !seen[path[i]];
        if (ok) seen[path[i]] = 1;
    }
    ok = ok && fscanf(in, "%f %d", score, runNumber) == 2;
    fclose(in);
    return ok;
}

int saSend(const int *path, int n, int parID, int parCount, int runNumber, float score) {
    if (parCount <= 1) return 0;
    return writeExchangeFile(parID, path, n, score, runNumber);
}

}  // namespace vl
