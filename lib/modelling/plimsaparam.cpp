// The optimiser's parameter record: defaults for n nodes, flags and help.
#include <cstdio>
#include <cstdlib>

#include "core/cmndargs.h"
#include "modelling/plimsa.h"
#include "modelling/plimsastate.h"

namespace vl {

namespace {

// Pads the flag to 8 and the label to 17 characters so that the bracketed values line up. Padding
// never cuts, so a longer flag would push its value to the right.
void intLine(const char *flag, const char *label, int value) {
    fprintf(stderr, "  %-8s%-17s[%d]\n", flag, label, value);
}

// The value is first printed with the caller's own format, so that probabilities, temperatures and
// very large limits can each choose their precision, and then goes through the same columns as
// intLine.
void floatLine(const char *flag, const char *label, const char *format, double value) {
    char text[64];
    snprintf(text, sizeof text, format, value);
    fprintf(stderr, "  %-8s%-17s[%s]\n", flag, label, text);
}

}  // namespace

// Prints whatever the record holds at the time of the call. plimsaInitParam calls it before it
// reads the other flags, so -help shows the defaults for n and not the values given beside it.
int plimsaHelp(int n, const PlimsaParams *p) {
    fprintf(stderr, "\n");
    fprintf(stderr, "Arguments and Defaults for %d Nodes:\n", n);
    intLine("-iseed", "randomSeed", p->randomSeed);
    fprintf(stderr, "  -verb                    Verbose mode ON (Default).\n");
    fprintf(stderr, "  -noverb                  Verbose mode Off.\n");
    fprintf(stderr, "PLIMSA: Genetic Algorithm Combinatorial Optimization:\n");
    intLine("-pop", "populationSize", p->populationSize);
    intLine("-gen", "generationCount", p->generationCount);
    floatLine("-pMUT", "mutationProb", "%.4f", p->mutationProb);
    floatLine("-pPTM", "pathTransProb", "%.4f", p->pathTransProb);
    floatLine("-pPMX", "PMXcrossProb", "%.4f", p->PMXcrossProb);
    floatLine("-pOX", "OXcrossProb", "%.4f", p->OXcrossProb);
    floatLine("-pGX", "GXcrossProb", "%.4f", p->GXcrossProb);
    intLine("-fc", "fscaleCount", p->fscaleCount);
    floatLine("-fi", "fscaleInitial", "%.2f", p->fscaleInitial);
    floatLine("-ff", "fscaleFinal", "%.2f", p->fscaleFinal);
    floatLine("-min", "minTargetVal", "%.2f", p->minTargetVal);
    // The default limit is 1e17, which a fixed-point format would print as a row of 18 digits.
    floatLine("-max", "maxTargetVal", "%e", p->maxTargetVal);
    intLine("-noGBM", "maxFailBeforeGBM", p->maxFailBeforeGBM);
    intLine("-GBM", "greedyMutCount", p->greedyMutCount);
    intLine("-noI", "maxNoImprove", p->maxNoImprove);
    intLine("-rb", "restoreBestAfter", p->restoreBestAfter);
    intLine("-bc", "bestCountToSave", p->bestCountToSave);
    fprintf(stderr, "QUERNET: Simulated Annealing Combinatorial Optimization.\n");
    intLine("-noSA", "maxFailBeforeSA", p->maxFailBeforeSA);
    floatLine("-tiSA", "quernetInitialT", "%.2f", p->quernetInitialT);
    floatLine("-tfSA", "quernetFinalT", "%.2f", p->quernetFinalT);
    intLine("-tcSA", "quernetTCount", p->quernetTCount);
    intLine("-ocSA", "quernetOpCount", p->quernetOpCount);
    intLine("-scSA", "quernetSucCount", p->quernetSucCount);
    intLine("-mfSA", "quernetMaxFail", p->quernetMaxFail);
    fprintf(stderr, "Parallel Optimization:\n");
    // The flag is 9 characters long, one more than intLine's field, so this line and the next are
    // laid out by hand to match each other.
    fprintf(stderr, "  -parCount  parallelCount    [%d]\n", p->parallelCount);
    fprintf(stderr, "  -parID     parallelID       [%d]\n", p->parallelID);
    return 0;
}

int plimsaShowPerm() { return 0; }

// The order matters: defaults, a cleared result, the process state, -help, the flags, and last the
// values derived from the flags. A new parameter needs its default before the help test and its
// flag after it.
int plimsaInitParam(int argc, const char *const *argv, int n, PlimsaParams *p, PlimsaResult *result, void *clientData) {
    *p = PlimsaParams{};
    // 25 * n + 50 is odd just when n is odd, and the added member makes it even again: n = 4 gives
    // 150, and n = 3 gives 125 + 1 = 126.
    p->populationSize = 25 * n + 50 + (n % 2 != 0 ? 1 : 0);
    p->generationCount = 10 * n + 10;
    p->OXcrossProb = p->PMXcrossProb = p->GXcrossProb = 0.15f;
    p->mutationProb = 0.01f;
    p->pathTransProb = 0.0f;
    p->greedyMutCount = 4;
    p->randomSeed = 54321;
    p->bestCountToSave = 1;
    p->restoreBestAfter = 4;
    p->maxFailBeforeSA = 8;
    p->maxFailBeforeGBM = 4;
    // The allowed run of generations without improvement grows with the problem, as do the
    // generation count and the annealing operation count.
    p->maxNoImprove = n;
    p->fscaleCount = 0;
    p->parallelCount = 1;
    p->parallelID = 0;
    p->fscaleInitial = 1.2f;
    p->fscaleFinal = 2.0f;
    p->maxTargetVal = 1e17f;
    p->minTargetVal = 0.0f;
    p->quernetInitialT = 0.1f;
    p->quernetFinalT = 0.001f;
    p->quernetTCount = 32;
    p->quernetOpCount = 10 * n;
    p->quernetSucCount = 32;
    p->quernetMaxFail = 24;
    p->verbose = 1;
    p->clientData = clientData;
    // Summed here as well as after the flags, because the -help return below leaves with this
    // record. With the defaults it is 3 * 0.15 = 0.45.
    p->crossProb = p->OXcrossProb + p->PMXcrossProb + p->GXcrossProb;
    *result = PlimsaResult{};
    // Without this a second run in the same process would continue the walk of initial paths from
    // where the last run stopped, and the same seed would not give the same start.
    plimsaResetProcessState();

    if (flagLoc(argc, argv, "-help")) {
        plimsaHelp(n, p);
        return 1;
    }
    // From here on the flags overwrite the defaults in place. No range is checked, so a value
    // given on the command line reaches the search as it is, apart from the even population below.
    intArgD(argc, argv, "-iseed", &p->randomSeed);
    intArgD(argc, argv, "-bc", &p->bestCountToSave);
    intArgD(argc, argv, "-pop", &p->populationSize);
    intArgD(argc, argv, "-gen", &p->generationCount);
    intArgD(argc, argv, "-noI", &p->maxNoImprove);
    fltArgD(argc, argv, "-pMUT", &p->mutationProb);
    fltArgD(argc, argv, "-pPTM", &p->pathTransProb);
    fltArgD(argc, argv, "-pPMX", &p->PMXcrossProb);
    fltArgD(argc, argv, "-pOX", &p->OXcrossProb);
    fltArgD(argc, argv, "-pGX", &p->GXcrossProb);
    intArgD(argc, argv, "-rb", &p->restoreBestAfter);
    intArgD(argc, argv, "-noSA", &p->maxFailBeforeSA);
    intArgD(argc, argv, "-noGBM", &p->maxFailBeforeGBM);
    intArgD(argc, argv, "-GBM", &p->greedyMutCount);
    intArgD(argc, argv, "-fc", &p->fscaleCount);
    fltArgD(argc, argv, "-fi", &p->fscaleInitial);
    fltArgD(argc, argv, "-ff", &p->fscaleFinal);
    fltArgD(argc, argv, "-min", &p->minTargetVal);
    fltArgD(argc, argv, "-max", &p->maxTargetVal);
    fltArgD(argc, argv, "-tiSA", &p->quernetInitialT);
    fltArgD(argc, argv, "-tfSA", &p->quernetFinalT);
    intArgD(argc, argv, "-tcSA", &p->quernetTCount);
    intArgD(argc, argv, "-ocSA", &p->quernetOpCount);
    intArgD(argc, argv, "-scSA", &p->quernetSucCount);
    intArgD(argc, argv, "-mfSA", &p->quernetMaxFail);
    intArgD(argc, argv, "-parCount", &p->parallelCount);
    intArgD(argc, argv, "-parID", &p->parallelID);
    // -noverb is tested last, so it wins when both flags are given.
    if (flagLoc(argc, argv, "-verb")) p->verbose = 1;
    if (flagLoc(argc, argv, "-noverb")) p->verbose = 0;
    // The flags may have changed any of the three crossover probabilities, so the sum from the
    // defaults is out of date here.
    p->crossProb = p->OXcrossProb + p->PMXcrossProb + p->GXcrossProb;
    // Children are made in pairs: an odd population gets one more member.
    if (p->populationSize % 2 != 0) p->populationSize++;
    // With the default seed, processes 0 and 1 seed the generator with 54577 and 54578, and the
    // first number drawn becomes the seed of the run. This also reseeds random() for the whole
    // process. A single process keeps the seed it was given.
    if (p->parallelCount > 1) {
        // Every cooperating process searches from a seed of its own.
        srandom(static_cast<unsigned>(p->parallelID + p->randomSeed + 256));
        // random() returns at most 2^31 - 1, so the cast keeps the value and the seed is not
        // negative.
        p->randomSeed = static_cast<int>(random());
    }
    return 0;
}

}  // namespace vl
