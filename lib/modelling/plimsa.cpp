/*
 * Searches for a low-scoring ordering of n nodes with a genetic algorithm, helped by greedy swaps
 * and annealing when progress stalls. plimsa checks the parameters, seeds the generator and builds
 * a Run; each generation is then selected, mated, mutated, joined by paths from other processes,
 * scored, measured, saved and reported, in that order. Selection depends on the statistics of the
 * previous round, and sending on the verdict of gaSave. Changing a member's path means clearing
 * its evaluated flag, since gaFitness skips members that have it set. New members are built in
 * tempSpace_ and copied back.
 */
#include "modelling/plimsa.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/memory.h"
#include "modelling/plimsastate.h"

namespace vl {

namespace {

constexpr int kMaxProcesses = 256;

// The initial-path generator's memory (see plimsastate.h).
struct GenPermState {
    bool firstTime = true;
    // The path handed out last, from which the next one is shuffled, also across runs in one
    // process.
    std::vector<int> lastPath;
};

GenPermState &genPermState() {
    static GenPermState state;
    return state;
}

// path points into one of the run's two matrices and is not owned here, so members must be copied
// with copyMember: a plain assignment would leave two members on one row.
struct Member {
    int *path = nullptr;
    float score = 0.0f;
    float weight = 0.0f;
    int evaluated = 0;
};

// One run of the search: its workspace, population and report tallies.
class Run {
public:
    Run(int n, PlimsaResult *result, PlimsaParams *params, PairScoreFn pairScore, PathScoreFn pathScore,
        PathInitFn pathInit, ProgressFn progress)
        : n_(n),
          r_(*result),
          p_(*params),
          pairScore_(pairScore),
          pathScore_(pathScore),
          pathInit_(pathInit),
          progress_(progress) {}

    int gaInitPop();
    void gaFitness();
    void gaStatistics();
    void gaSave(int gen);
    void gaShow(int gen);
    void gaSelect(int gen);
    void gaMate();
    void gaMutate();
    void gaReceive();
    int gaSend();

private:
    // weight is left out, as it matters just within one gaSelect call, and the target keeps its
    // own row of the matrix.
    void copyMember(Member &to, const Member &from) const {
        std::copy(from.path, from.path + n_, to.path);
        to.score = from.score;
        to.evaluated = from.evaluated;
    }
    float score(const int *path) {
        r_.evalCount++;
        return pathScore_(path, n_);
    }
    int gaMateType(float u) const;
    void gaPMX(const int *a, const int *b, int *child1, int *child2);
    void gaOX(const int *a, const int *b, int *child1, int *child2);
    void gaGX(const int *a, const int *b, int *child);
    void gaTMutate();
    void greedyMutation();
    void showHeader() const;

    int n_;
    PlimsaResult &r_;
    PlimsaParams &p_;
    PairScoreFn pairScore_;
    PathScoreFn pathScore_;
    PathInitFn pathInit_;
    ProgressFn progress_;

    // Shared scratch: gaPMX, gaOX and gaGX use where1_ and where2_ as node-to-position tables,
    // while gaMutate lends the two to quernet as cur and trial. Nothing in them is kept from one
    // call to the next.
    TalliedBuffer<int> where1_, where2_, hole1_, hole2_, inUse_;
    TalliedBuffer<int> pathMatrix1_, pathMatrix2_;
    std::vector<Member> population_, tempSpace_;
    int conMsgCount_[kMaxProcesses] = {};
    float conFitList_[kMaxProcesses] = {};
    int conAnnealCount_[kMaxProcesses] = {};
    int lastEval_ = 0, lastCopy_ = 0, lastPMX_ = 0, lastOX_ = 0, lastGX_ = 0, lastGBM_ = 0, lastMutants_ = 0;
};

// Returns 0, or a number telling which allocation failed: 3 to 7 are the scratch arrays in the
// order listed.
int Run::gaInitPop() {
    const int n = n_, size = p_.populationSize;
    // Paths from an earlier call are kept and reused, so n and bestCountToSave must then be the
    // same.
    if (!r_.bestPaths) {
        const int count = std::max(p_.bestCountToSave, 1);
        r_.bestPaths = static_cast<int **>(voidMallocNull64("plimsa", int64_t{count} * sizeof(int *)));
        if (!r_.bestPaths) return 1;
        std::fill(r_.bestPaths, r_.bestPaths + count, nullptr);
        // Every best path starts as a valid path: scores at or above the
        // starting best never replace it, yet it may be restored.
        for (int i = 0; i < count; i++) {
            if (!(r_.bestPaths[i] = intMalloc64("plimsa", n))) return 2;
            for (int k = 0; k < n; k++) r_.bestPaths[i][k] = k;
        }
    }
    TalliedBuffer<int> *scratch[] = {&where1_, &where2_, &hole1_, &hole2_, &inUse_};
    for (int i = 0; i < 5; i++)
        if (!scratch[i]->allocate("plimsa", n)) return 3 + i;
    GenPermState &g = genPermState();
    g.lastPath.resize(n);
    for (int i = 0; i < kMaxProcesses; i++) conMsgCount_[i] = 0, conFitList_[i] = p_.maxTargetVal;
    try {
        population_.resize(size);
    } catch (const std::bad_alloc &) {
        return 9;
    }
    try {
        tempSpace_.resize(size);
    } catch (const std::bad_alloc &) {
        return 10;
    }
    if (!pathMatrix1_.allocate("plimsa", int64_t{size} * n)) return 11;
    if (!pathMatrix2_.allocate("plimsa", int64_t{size} * n)) return 12;
    for (int i = 0; i < size; i++) {
        population_[i].path = pathMatrix1_.get() + int64_t{i} * n;
        tempSpace_[i].path = pathMatrix2_.get() + int64_t{i} * n;
        pathInit_(population_[i].path, n);
        population_[i].evaluated = 0;
    }
    return 0;
}

void Run::gaFitness() {
    for (Member &m : population_)
        if (!m.evaluated) {
            m.score = score(m.path);
            m.evaluated = 1;
        }
}

void Run::gaStatistics() {
    const int size = p_.populationSize;
    r_.min = r_.max = population_[0].score;
    r_.minIndex = 0;
    double sum = 0;
    for (int i = 0; i < size; i++) {
        const float s = population_[i].score;
        if (s < r_.min) r_.min = s, r_.minIndex = i;
        if (s > r_.max) r_.max = s;
        sum += s;
    }
    r_.sum = static_cast<float>(sum);
    r_.avg = static_cast<float>(sum / size);
    double dev = 0;
    for (const Member &m : population_) dev += double(m.score - r_.avg) * (m.score - r_.avg);
    r_.dev = size > 1 ? static_cast<float>(std::sqrt(dev / (size - 1))) : 0.0f;
}

void Run::gaSave(int gen) {
    // The improvement must be strict: an equal score counts as a failed generation. Both counters
    // restart on success, but failCount is also cleared by annealing, so it times the rescue moves
    // while noImproveCount can end the run.
    if (r_.min < r_.bestScore) {
        r_.bestScore = r_.min;
        r_.bestGen = gen + 1;
        r_.failCount = r_.noImproveCount = 0;
        std::copy(population_[r_.minIndex].path, population_[r_.minIndex].path + n_, r_.bestPaths[0]);
    } else {
        r_.failCount++;
        r_.noImproveCount++;
    }
}

void Run::gaSelect(int gen) {
    const int size = p_.populationSize;
    // Weights say how many copies a member may expect. Scores 1, 2, 3 have max 3 and mean 2, so d
    // = 1 and the unscaled weights are 2.33, 1.33 and 0.33. When all scores are equal, d is set to
    // 1 to avoid dividing by 0.
    const float d = r_.max == r_.min ? 1.0f : r_.max - r_.avg;
    double a = 1.0, b = 0.0;
    if (p_.fscaleCount != 0) {
        // m moves in a straight line from fscaleInitial to fscaleFinal and then stays: from 1.2 to
        // 2.0 over 10 generations it is 1.6 at generation 5.
        const float m =
            std::min(p_.fscaleCount, gen) * (p_.fscaleFinal - p_.fscaleInitial) / p_.fscaleCount + p_.fscaleInitial;
        const double x = (r_.max - r_.min) / d;
        // This line leaves a value of 1 at 1 and brings the best value x to m. With x = 2 and m =
        // 1.5, a and b are both 0.5, so 2 becomes 1.5.
        a = (m - 1.0) / (x - 1.0);
        b = (x - m) / (x - 1.0);
    }
    for (Member &member : population_)
        member.weight = static_cast<float>(((r_.max - member.score) / d + 1.0f / size) * a + b);
    for (int slot = 0; slot < size; slot++) {
        // Scaled weights can leave no member to take; the draw would then
        // never end, so the rest of the slots take uniform picks.
        const bool anyLeft =
            std::any_of(population_.begin(), population_.end(), [](const Member &m) { return m.weight > 0; });
        for (;;) {
            Member &candidate = population_[plimsaIndex(size)];
            // A weight above 1 is taken outright and a smaller one with that probability. Each
            // pick costs 1, so a weight of 2.33 gives two sure acceptances when drawn and perhaps
            // a third.
            if (!anyLeft || (candidate.weight > 0 && (candidate.weight > 1 || plimsaUniform() <= candidate.weight))) {
                copyMember(tempSpace_[slot], candidate);
                candidate.weight -= 1.0f;
                break;
            }
        }
    }
    for (int i = 0; i < size; i++) copyMember(population_[i], tempSpace_[i]);
}

int Run::gaMateType(float u) const {
    // u falls into bands stacked from the top. With PMX 0.5, OX 0.2 and GX 0.1, crossProb is 0.8:
    // above 0.8 copies, 0.7 to 0.8 is GX, 0.5 to 0.7 OX and the rest PMX.
    if (u > p_.crossProb) return 1;
    const float g = p_.crossProb - p_.GXcrossProb;
    if (u > g) return 2;
    if (u > g - p_.OXcrossProb) return 3;
    return 4;
}

void Run::gaMate() {
    const int size = p_.populationSize;
    // Parents are read from population_ while children go to tempSpace_, so a parent can serve
    // again. With an odd size the last slot is not paired and keeps the copy gaSelect put there,
    // which is the same member.
    for (int j = 0; j + 1 < size; j += 2) {
        const Member &a = population_[plimsaIndex(size)];
        const Member &b = population_[plimsaIndex(size)];
        Member &c1 = tempSpace_[j], &c2 = tempSpace_[j + 1];
        switch (gaMateType(plimsaUniform())) {
        case 1:
            copyMember(c1, a);
            copyMember(c2, b);
            r_.copyCount++;
            continue;
        case 2:
            gaGX(a.path, b.path, c1.path);
            gaGX(b.path, a.path, c2.path);
            r_.gxCount++;
            break;
        case 3:
            gaOX(a.path, b.path, c1.path, c2.path);
            r_.oxCount++;
            break;
        default:
            gaPMX(a.path, b.path, c1.path, c2.path);
            r_.pmxCount++;
            break;
        }
        c1.evaluated = c2.evaluated = 0;
    }
    for (int i = 0; i < size; i++) copyMember(population_[i], tempSpace_[i]);
}

void Run::gaPMX(const int *a, const int *b, int *child1, int *child2) {
    const int n = n_;
    const int x = plimsaIndex(n), y = plimsaIndex(n), lo = std::min(x, y), hi = std::max(x, y);
    int *w1 = where1_.get(), *w2 = where2_.get();
    std::copy(a, a + n, child1);
    std::copy(b, b + n, child2);
    for (int i = 0; i < n; i++) w1[child1[i]] = i, w2[child2[i]] = i;
    // Puts element at position k by swapping it with whatever stands there, which keeps the child
    // a permutation. With a = 0 1 2 3, b = 1 3 0 2 and positions 1 to 2, child1 becomes 0 3 2 1
    // and then 2 3 0 1.
    const auto swapInto = [](int *child, int *where, int k, int element) {
        const int from = where[element], displaced = child[k];
        child[from] = displaced;
        where[displaced] = from;
        child[k] = element;
        where[element] = k;
    };
    for (int k = lo; k <= hi; k++) {
        swapInto(child1, w1, k, b[k]);
        swapInto(child2, w2, k, a[k]);
    }
}

void Run::gaOX(const int *a, const int *b, int *child1, int *child2) {
    const int n = n_;
    const int x = plimsaIndex(n), y = plimsaIndex(n), lo = std::min(x, y), hi = std::max(x, y);
    int *w1 = where1_.get(), *w2 = where2_.get(), *h1 = hole1_.get(), *h2 = hole2_.get();
    for (int i = 0; i < n; i++) w1[a[i]] = i, w2[b[i]] = i;
    std::fill(h1, h1 + n, 0);
    std::fill(h2, h2 + n, 0);
    for (int k = lo; k <= hi; k++) {
        h1[w1[b[k]]] = 1;
        h2[w2[a[k]]] = 1;
    }
    // Starts just after the segment and wraps in both parent and child, passing over nodes the
    // segment will supply. With a = 0 1 2 3 4, b = 4 3 1 0 2 and positions 1 to 2, child1 gets 3 1
    // there, then 4 0 2 from position 3 on, giving 2 3 1 4 0.
    const auto fill = [n, lo, hi](const int *parent, const int *holes, int *child) {
        int cursor = (hi + 1) % n;
        for (int step = 0, pos = hi + 1; step < n - (hi - lo + 1); step++, pos++) {
            if (pos == n) pos = 0;
            while (holes[cursor]) cursor = (cursor + 1) % n;
            child[pos] = parent[cursor];
            cursor = (cursor + 1) % n;
        }
    };
    fill(a, h1, child1);
    fill(b, h2, child2);
    for (int k = lo; k <= hi; k++) {
        child1[k] = b[k];
        child2[k] = a[k];
    }
}

void Run::gaGX(const int *a, const int *b, int *child) {
    const int n = n_;
    int *w1 = where1_.get(), *w2 = where2_.get(), *used = inUse_.get();
    for (int i = 0; i < n; i++) w1[a[i]] = i, w2[b[i]] = i;
    std::fill(used, used + n, 0);
    int p = plimsaIndex(n);
    // p is a position in a, while used is indexed by node. At least one node is still free at the
    // start of a round, so the search for a free one ends.
    for (int i = 0; i < n; i++) {
        while (used[a[p]]) p = (p + 1) % n;
        child[i] = a[p];
        used[a[p]] = 1;
        if (p + 1 >= n) continue;
        const int q = w2[a[p]];
        if (q + 1 >= n) continue;
        const float sA = pairScore_(a[p], a[p + 1], p, p + 1), sB = pairScore_(b[q], b[q + 1], q, q + 1);
        // Of the nodes that follow a[p] in the two parents, the one with the lower pair score
        // comes next; a tie goes to b, whose node is turned into its place in a. If it is already
        // used, the search moves on along a.
        p = sA < sB ? p + 1 : w1[b[q + 1]];
    }
}

void Run::gaTMutate() {
    const int size = p_.populationSize;
    const int count = static_cast<int>(size * plimsaUniform() * n_ * p_.pathTransProb);
    r_.transCount += count;
    for (int i = 0; i < count; i++) {
        Member &m = population_[plimsaIndex(size)];
        m.evaluated = 0;
        const int a = plimsaIndex(n_), b = plimsaIndex(n_), c = plimsaIndex(n_);
        pathTransport(m.path, n_, a, b, c, hole1_.get(), hole2_.get(), inUse_.get());
    }
}

void Run::greedyMutation() {
    Member &m0 = population_[0];
    bool printed = false;
    for (int trial = 0; trial < p_.greedyMutCount; trial++) {
        m0.evaluated = 0;
        r_.gbmCount++;
        float current = score(m0.path);
        const int k = plimsaIndex(n_);
        int best = -1;
        // Tries one position against the others and undoes each swap, keeping the best partner;
        // this costs n + 1 scores a trial.
        for (int j = 0; j < n_; j++) {
            std::swap(m0.path[k], m0.path[j]);
            const float s = score(m0.path);
            std::swap(m0.path[k], m0.path[j]);
            if (s < current) {
                current = s;
                best = j;
                // An improvement clears failCount, so with a limit of 0 or more gaMutate does not
                // go on to anneal.
                r_.failCount = r_.noImproveCount = 0;
                if (p_.verbose) {
                    if (!printed) printf("\n");
                    printf("REMARK GBM IMPROVE: %.3f\r", double(s));
                    printed = true;
                }
            }
        }
        if (best >= 0) std::swap(m0.path[k], m0.path[best]);
    }
    if (p_.verbose && printed) printf("\n\n");
}

void Run::gaMutate() {
    const int size = p_.populationSize;
    gaTMutate();
    const int count = static_cast<int>(p_.mutationProb * size * n_ * 2 * plimsaUniform());
    r_.mutCount += count;
    for (int i = 0; i < count; i++) {
        Member &m = population_[plimsaIndex(size)];
        m.evaluated = 0;
        const int a = plimsaIndex(n_), b = plimsaIndex(n_);
        std::swap(m.path[a], m.path[b]);
    }
    Member &m0 = population_[0];
    // A long stall brings the best path back as member 0, the start for the greedy swaps and for
    // annealing.
    if (r_.failCount > p_.restoreBestAfter || r_.failCount > p_.maxFailBeforeSA || r_.failCount > p_.maxFailBeforeGBM) {
        std::copy(r_.bestPaths[0], r_.bestPaths[0] + n_, m0.path);
        m0.evaluated = 0;
    }
    if (r_.failCount > p_.maxFailBeforeGBM && p_.greedyMutCount > 0) greedyMutation();
    if (r_.failCount > p_.maxFailBeforeSA) {
        r_.annealCount++;
        r_.failCount = 0;
        m0.evaluated = 0;
        r_.evalCount +=
            quernet(m0.path, where1_.get(), where2_.get(), n_, p_.quernetTCount, p_.quernetOpCount, p_.quernetInitialT,
                    p_.quernetFinalT, p_.minTargetVal, p_.quernetSucCount, p_.quernetMaxFail, pathScore_, p_.parallelID,
                    p_.parallelCount, r_.annealCount, p_.verbose);
    }
}

void Run::gaReceive() {
    if (p_.parallelCount <= 1) return;
    const int me = p_.parallelID;
    conMsgCount_[me]++;
    conFitList_[me] = r_.bestScore;
    std::vector<int> path(n_);
    int slot = p_.populationSize - 1;
    for (int i = 0; i < p_.parallelCount && slot >= 0; i++) {
        if (i == me) continue;
        float s = 0;
        int anneals = 0;
        // Read into a separate vector, because a failed read may leave a partly filled path; such
        // a file takes up no slot.
        if (!readExchangeFile(i, path.data(), n_, &s, &anneals)) continue;
        // Arrivals replace members from the end of the population backwards. Their scores are
        // taken as read and not recomputed, so the processes must score alike.
        Member &m = population_[slot--];
        std::copy(path.begin(), path.end(), m.path);
        m.score = s;
        m.evaluated = 1;
        conMsgCount_[i]++;
        conFitList_[i] = s;
        conAnnealCount_[i] = anneals;
    }
}

int Run::gaSend() {
    // noImproveCount is 0 when gaSave has just recorded a new best, so this has to follow gaSave.
    if (p_.parallelCount <= 1 || r_.noImproveCount != 0) return 0;
    return writeExchangeFile(p_.parallelID, r_.bestPaths[0], n_, r_.bestScore, r_.annealCount);
}

bool verboseFileExists() {
    struct stat st {};
    return stat(".verbose", &st) == 0 && st.st_size > 0;
}

void Run::showHeader() const {
    printf("\n");
    printf("REMARK PLIMSA Genetic Search for the Best Assignment Path.\n");
    printf("REMARK GEN: %d POPSIZE: %d SITES: %d SEED: %d TARGET: %.2f\n", p_.generationCount, p_.populationSize, n_,
           p_.randomSeed, double(p_.minTargetVal));
    printf("REMARK pPMX: %.2f pOX: %.2f pGX: %.2f pMut: %g GBM: %d noGBM: %d noI: %d RB: %d\n", double(p_.PMXcrossProb),
           double(p_.OXcrossProb), double(p_.GXcrossProb), double(p_.mutationProb), p_.greedyMutCount,
           p_.maxFailBeforeGBM, p_.maxNoImprove, p_.restoreBestAfter);
    printf("REMARK QUERNET noSA: %d tI: %.2f tF: %.2f STEPS: %d OP: %d SUC: %d FAIL: %d\n", p_.maxFailBeforeSA,
           double(p_.quernetInitialT), double(p_.quernetFinalT), p_.quernetTCount, p_.quernetOpCount,
           p_.quernetSucCount, p_.quernetMaxFail);
    if (p_.fscaleCount != 0)
        printf("REMARK FITNESS SCALING GEN: %d INIT: %.2f FINAL: %.2f\n", p_.fscaleCount, double(p_.fscaleInitial),
               double(p_.fscaleFinal));
    else
        printf("REMARK NO FITNESS SCALING.\n");
    printf("REMARK PARALLEL PROCESSING NODES: %d ID: %d\n", p_.parallelCount, p_.parallelID);
    printf("\n");
    printf("VARS   GEN   AVG    DEV    MAX    MIN    MUT COP PMX OX  GX  GBM EVAL BEST\n");
    printf("FORMAT %%5d   %%6.2f  %%6.2f  %%6.2f  %%7.2f  %%4d %%4d %%5d %%4d %%4d %%2d %%5d  %%7.3f\n\n");
    fflush(stdout);
}

void Run::gaShow(int gen) {
    if (progress_) progress_(n_, gen, &p_, &r_);
    const bool traced = verboseFileExists();
    if (!p_.verbose && !traced) return;
    if (gen == 0) showHeader();
    if (p_.parallelCount > 1) {
        printf("\n");
        for (int i = 0; i < p_.parallelCount; i++) {
            printf(" [%3d %6.1f %2d %3d ]", i + 1, double(conFitList_[i]), conAnnealCount_[i], conMsgCount_[i]);
            if (i % 4 == 3 || i + 1 == p_.parallelCount) printf("\n");
        }
        printf("\n");
        fflush(stdout);
    }
    // Counts are differences since the last printed line, not the last generation, as a silent
    // report returns before updating them.
    printf("%5d %6.2f %6.2f %6.2f %7.2f %5d %4d %4d %4d %4d %2d %5d %7.3f\n", gen + 1, double(r_.avg), double(r_.dev),
           double(r_.max), double(r_.min), r_.mutCount - lastMutants_, r_.copyCount - lastCopy_, r_.pmxCount - lastPMX_,
           r_.oxCount - lastOX_, r_.gxCount - lastGX_, r_.gbmCount - lastGBM_, r_.evalCount - lastEval_,
           double(r_.bestScore));
    lastEval_ = r_.evalCount, lastCopy_ = r_.copyCount, lastPMX_ = r_.pmxCount, lastOX_ = r_.oxCount;
    lastGX_ = r_.gxCount, lastGBM_ = r_.gbmCount, lastMutants_ = r_.mutCount;
    const auto showPath = [this](const int *path) {
        printf("#");
        for (int i = 0; i < n_; i++) printf(" %d", path[i] + 1);
    };
    if (traced) {
        showPath(population_[r_.minIndex].path);
        printf("\n");
    }
    if (gen == p_.generationCount - 1 && p_.populationSize >= 1 && p_.populationSize <= 99)
        for (const Member &m : population_) {
            showPath(m.path);
            printf(" %f\n", double(m.score));
        }
    fflush(stdout);
}

// The rates, and the process numbers the exchange status can hold.
int gaCheck(const PlimsaParams *p) {
    const float cross = p->OXcrossProb + p->PMXcrossProb + p->GXcrossProb;
    if (cross > 1.01f) {
        fprintf(stderr, "Error: total crossover rate > 1.0\n");
        fprintf(stderr, "PLIMSA Error in conditions.\n");
        return 1;
    }
    if (p->parallelCount > kMaxProcesses || p->parallelID < 0 ||
        (p->parallelCount > 1 && p->parallelID >= p->parallelCount)) {
        fprintf(stderr, "PLIMSA Error: parallel count above %d or process ID outside 0 to count-1.\n", kMaxProcesses);
        fprintf(stderr, "PLIMSA Error in conditions.\n");
        return 1;
    }
    if (p->mutationProb > 1.01f) fprintf(stderr, "REMARK PLIMSA Warning: mutation rate > 1.0\n");
    return 0;
}

}  // namespace

void plimsaResetProcessState() { genPermState().firstTime = true; }

void plimsaGenPerm(int *path, int n) {
    GenPermState &g = genPermState();
    if (static_cast<int>(g.lastPath.size()) != n) g.lastPath.resize(n);
    if (g.firstTime) {
        for (int i = 0; i < n; i++) g.lastPath[i] = i;
        g.firstTime = false;
    }
    std::copy(g.lastPath.begin(), g.lastPath.end(), path);
    // For n = 10, n / 4 is 2, so there are between 3 and 13 swaps, 8 for a draw of 0.5.
    const int swaps = static_cast<int>(plimsaUniform() * n + n / 4 + 1);
    for (int s = 0; s < swaps; s++) {
        const int a = plimsaIndex(n), b = plimsaIndex(n);
        std::swap(path[a], path[b]);
    }
    std::copy(path, path + n, g.lastPath.begin());
}

int gaConverge(int gen, const PlimsaParams *p, const PlimsaResult *r) {
    if (gen > p->generationCount) return 1;
    // Reaching the target exactly ends the search, while noImproveCount has to pass its limit. The
    // loop in plimsa stops on any nonzero code.
    if (p->minTargetVal >= r->bestScore) return 2;
    if (r->noImproveCount > p->maxNoImprove) return 3;
    return 0;
}

int plimsa(int n, PlimsaResult *result, PlimsaParams *params, PairScoreFn pairScore, PathScoreFn pathScore,
           PathInitFn pathInit, ProgressFn progress) {
    params->crossProb = params->OXcrossProb + params->PMXcrossProb + params->GXcrossProb;
    if (gaCheck(params) != 0) return 1;
    if (n < 1 || params->populationSize < 2) {
        fprintf(stderr, "PLIMSA Error: no nodes or no population.\n");
        return 1;
    }
    // Seeds the process-wide random(), so other users of it are affected, and the same seed
    // repeats the same draws.
    srandom(static_cast<unsigned>(params->randomSeed));
    Run run(n, result, params, pairScore, pathScore, pathInit ? pathInit : plimsaGenPerm, progress);
    if (const int step = run.gaInitPop(); step != 0) {
        fprintf(stderr, "PLIMSA Error %d creating initial population.\n", step);
        return 1;
    }
    // The first gaSave accepts just scores below this value; otherwise the best path stays as it
    // was.
    result->bestScore = params->maxTargetVal;
    run.gaReceive();
    run.gaFitness();
    run.gaStatistics();
    run.gaSave(0);
    run.gaShow(0);
    for (int gen = 1; gen <= params->generationCount; gen++) {
        // Judges the generation before, so a target met by the initial population ends the search
        // here.
        if (gaConverge(gen, params, result) != 0) break;
        run.gaSelect(gen);
        run.gaMate();
        run.gaMutate();
        run.gaReceive();
        run.gaFitness();
        run.gaStatistics();
        run.gaSave(gen);
        run.gaShow(gen);
        run.gaSend();
    }
    return 0;
}

int plimsaFree(int n, PlimsaResult *result, PlimsaParams *params) {
    if (!result->bestPaths) return 0;
    // Sizes are worked out again from n and bestCountToSave, so both must be as they were in
    // plimsa.
    const int count = std::max(params->bestCountToSave, 1);
    for (int i = 0; i < count; i++) unAlloc64("plimsa", result->bestPaths[i], int64_t{n} * sizeof(int));
    unAlloc64("plimsa", result->bestPaths, int64_t{count} * sizeof(int *));
    result->bestPaths = nullptr;
    return 0;
}

}  // namespace vl
