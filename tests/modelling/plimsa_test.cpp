// The assignment optimiser on problems whose best path is known: a hidden
// chain of nodes scored by its joins, checked against an exhaustive search;
// the path moves on the worked examples; the defaults; and the exchange
// files through which cooperating processes share their best paths.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "modelling/pathmoves.h"
#include "modelling/plimsa.h"
#include "testutil.h"

using namespace vltest;

namespace {

// Six nodes whose best order is 3 5 0 4 1 2: each join of that chain gains
// 10, and node 3 gains 5 at position 0, so the best score is -55.
const std::vector<int> kChain = {3, 5, 0, 4, 1, 2};

float chainJoin(int a, int b) {
    for (size_t i = 0; i + 1 < kChain.size(); i++)
        if (kChain[i] == a && kChain[i + 1] == b) return 10.0f;
    return 0.0f;
}

float chainScore(const int *path, int n) {
    float score = path[0] == 3 ? -5.0f : 0.0f;
    for (int i = 0; i + 1 < n; i++) score -= chainJoin(path[i], path[i + 1]);
    return score;
}

float chainPair(int a, int b, int posA, int) { return -chainJoin(a, b) - (a == 3 && posA == 0 ? 5.0f : 0.0f); }

// The best score by trying every order.
float exhaustiveBest(int n) {
    std::vector<int> p(n);
    std::iota(p.begin(), p.end(), 0);
    float best = 1e30f;
    do best = std::min(best, chainScore(p.data(), n));
    while (std::next_permutation(p.begin(), p.end()));
    return best;
}

// Runs in a scratch directory, where the exchange files go.
class InScratch : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override { std::filesystem::current_path(previous_); }
    TempDir dir;

private:
    std::filesystem::path previous_;
};

struct Search {
    vl::PlimsaParams params{};
    vl::PlimsaResult result{};
    int status = -1;
    std::vector<int> best;

    explicit Search(std::vector<const char *> args) {
        args.insert(args.begin(), "plimsa");
        const int n = static_cast<int>(kChain.size());
        vl::plimsaInitParam(static_cast<int>(args.size()), args.data(), n, &params, &result, nullptr);
        status = vl::plimsa(n, &result, &params, chainPair, chainScore, vl::plimsaGenPerm, nullptr);
        if (status == 0) best.assign(result.bestPaths[0], result.bestPaths[0] + n);
        vl::plimsaFree(n, &result, &params);
    }
};

TEST_F(InScratch, FindsTheBestPathOfAKnownProblem) {
    ASSERT_EQ(exhaustiveBest(6), -55.0f);
    const Search s({"-min", "-55", "-noverb"});
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.result.bestScore, -55.0f);
    EXPECT_EQ(s.best, kChain);
    // A single process writes no exchange file.
    EXPECT_FALSE(std::filesystem::exists(".plimsa.0"));
    // The same seed finds the same path in the same generation.
    const Search again({"-min", "-55", "-noverb"});
    EXPECT_EQ(again.best, s.best);
    EXPECT_EQ(again.result.bestGen, s.result.bestGen);
}

TEST_F(InScratch, DefaultsFollowTheNodeCount) {
    vl::PlimsaParams p{};
    vl::PlimsaResult r{};
    const char *argv[] = {"plimsa"};
    ASSERT_EQ(vl::plimsaInitParam(1, argv, 4, &p, &r, nullptr), 0);
    EXPECT_EQ(p.populationSize, 150);
    EXPECT_EQ(p.generationCount, 50);
    EXPECT_EQ(p.maxNoImprove, 4);
    EXPECT_EQ(p.quernetOpCount, 40);
    EXPECT_EQ(p.randomSeed, 54321);
    ASSERT_EQ(vl::plimsaInitParam(1, argv, 5, &p, &r, nullptr), 0);
    EXPECT_EQ(p.populationSize, 176);
    const char *odd[] = {"plimsa", "-pop", "31"};
    vl::plimsaInitParam(3, odd, 5, &p, &r, nullptr);
    EXPECT_EQ(p.populationSize, 32);
}

TEST_F(InScratch, CrossoverRatesAboveOneAreRefused) {
    for (std::vector<const char *> rates :
         {std::vector<const char *>{"-pOX", "0.4", "-pPMX", "0.4", "-pGX", "0.3"},
          std::vector<const char *>{"-pOX", "0.34", "-pPMX", "0.34", "-pGX", "0.34"}}) {
        rates.push_back("-noverb");
        const Search s(rates);
        EXPECT_EQ(s.status, 1);
    }
    // Every pair mated by one crossover or another still finds the path.
    const Search all({"-pOX", "0.4", "-pPMX", "0.3", "-pGX", "0.3", "-min", "-55", "-noverb"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.result.bestScore, -55.0f);
}

TEST(PathMoves, TransportAndExchangeOnTheWorkedExamples) {
    std::vector<int> h1(8), h2(8), used(8);
    struct Transport {
        int n, a, b, c;
        std::vector<int> want;
    } transports[] = {
        {6, 1, 3, 4, {3, 0, 4, 5, 1, 2}},  // the segment wraps past the end
        {6, 3, 1, 1, {0, 1, 2, 3, 4, 5}},  // target at the segment start
        {6, 0, 5, 2, {4, 5, 0, 1, 2, 3}},  // the whole path rotates
    };
    for (const Transport &t : transports) {
        std::vector<int> p(t.n);
        std::iota(p.begin(), p.end(), 0);
        vl::pathTransport(p.data(), t.n, t.a, t.b, t.c, h1.data(), h2.data(), used.data());
        EXPECT_EQ(p, t.want) << t.a << " " << t.b << " " << t.c;
    }
    struct Exchange {
        int n, a, b, c;
        std::vector<int> want;
    } exchanges[] = {
        {8, 5, 7, 3, {0, 1, 2, 5, 6, 7, 4, 3}},  // overlapping blocks, swapped one by one
        {8, 2, 6, 2, {0, 1, 6, 3, 4, 5, 2, 7}},  // c at lo: the single ends swap
        {8, 4, 4, 4, {0, 1, 2, 3, 4, 5, 6, 7}},  // nothing to swap
        {8, 0, 1, 6, {6, 7, 2, 3, 4, 5, 0, 1}},  // block 0..1 with the block at 6
    };
    for (const Exchange &e : exchanges) {
        std::vector<int> p(e.n);
        std::iota(p.begin(), p.end(), 0);
        vl::pathExchange(p.data(), e.n, e.a, e.b, e.c);
        EXPECT_EQ(p, e.want) << e.a << " " << e.b << " " << e.c;
    }
}

TEST(PathMoves, AnnealingImprovesAndStops) {
    srandom(54321);
    std::vector<int> path = {0, 1, 2, 3, 4, 5}, cur(6), trial(6);
    const int evals = vl::quernet(path.data(), cur.data(), trial.data(), 6, 32, 60, 2.0f, 0.01f, -55.0f, 32, 24,
                                  chainScore, 0, 1, 1, 0);
    EXPECT_EQ(chainScore(path.data(), 6), -55.0f);
    EXPECT_GT(evals, 1);
    // No temperatures: one evaluation and the path unchanged.
    std::vector<int> still = {5, 4, 3, 2, 1, 0};
    EXPECT_EQ(vl::quernet(still.data(), cur.data(), trial.data(), 6, 0, 60, 2.0f, 0.01f, -55.0f, 32, 24, chainScore, 0,
                          1, 1, 0),
              1);
    EXPECT_EQ(still, (std::vector<int>{5, 4, 3, 2, 1, 0}));
}

TEST_F(InScratch, ExchangeFilesBetweenProcesses) {
    // The file holds the path, the score and the count on one line.
    const int path[] = {2, 0, 1};
    ASSERT_EQ(vl::writeExchangeFile(3, path, 3, 12.5f, 3), 0);
    EXPECT_EQ(readText(".plimsa.3"), " 2 0 1 12.500000 3");
    // Files with too few values or with nodes that are not a permutation
    // are skipped.
    int got[3];
    float score = 0;
    int count = 0;
    EXPECT_TRUE(vl::readExchangeFile(3, got, 3, &score, &count));
    writeText(".plimsa.4", " 2 0 1 12.5");
    EXPECT_FALSE(vl::readExchangeFile(4, got, 3, &score, &count));
    writeText(".plimsa.5", " 2 2 1 12.5 1");
    EXPECT_FALSE(vl::readExchangeFile(5, got, 3, &score, &count));
    writeText(".plimsa.6", " 2 7 1 12.5 1");
    EXPECT_FALSE(vl::readExchangeFile(6, got, 3, &score, &count));

    // Process 0 of two takes process 1's best path into its population at
    // once: with no generation after the first it already holds it. A
    // damaged file of process 1 leaves it to search alone.
    writeText(".plimsa.1", " 3 5 0 4 1 2 -55.000000 0");
    const Search helped({"-parCount", "2", "-parID", "0", "-gen", "0", "-noverb"});
    EXPECT_EQ(helped.result.bestScore, -55.0f);
    EXPECT_EQ(helped.best, kChain);
    writeText(".plimsa.1", " 3 5 0 4 1 -55.000000 0");
    const Search alone({"-parCount", "2", "-parID", "0", "-gen", "0", "-noverb"});
    EXPECT_GT(alone.result.bestScore, -55.0f);
    // A process that improved writes its own file whole.
    const Search writer({"-parCount", "2", "-parID", "0", "-min", "-55", "-noverb"});
    ASSERT_EQ(writer.status, 0);
    const std::string own = readText(".plimsa.0");
    EXPECT_EQ(own.substr(0, 12), " 3 5 0 4 1 2") << own;
    for (const auto &entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(InScratch, ParallelSettingsOutsideTheStatusTableAreRefused) {
    EXPECT_EQ(Search({"-parCount", "300", "-parID", "0", "-noverb"}).status, 1);
    EXPECT_EQ(Search({"-parCount", "2", "-parID", "2", "-noverb"}).status, 1);
}

}  // namespace
