// bexilor: principal component analysis of a region of a 2D spectrum or of
// a series of 2D planes, with rank estimation and score, loading, residual
// and component files.
#include <cstdio>
#include <string>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "pcainput.h"
#include "pcarun.h"

namespace vl::bexilor {

namespace {

// The bracketed defaults of -nc, -itmin, -itmax and -conv repeat the initialisers in PcaOptions,
// so a change there has to be made here as well.
const char *const kUsage[] = {
    "Optional Arguments:\n",
    " -in    inName [stdin] Input File, Plane Template or List of 2D Files.\n",
    " -reg   x1 x3 y1 y3 z1 z3  Region Limits in Points (0 for Full Range).\n",
    " -nc    nComp  [4]     Number of Components (0 or less for Automatic).\n",
    " -mask  mName  [None]  2D Mask File (-nomask for None).\n",
    " -verb / -noverb       Report and Iteration Messages On or Off.\n",
    "Initial Conditions for Iteration:\n",
    " -itmin iMin   [0]     Minimum Iterations per Component.\n",
    " -itmax iMax   [50]    Maximum Iterations per Component.\n",
    " -conv  tol    [1e-6]  Convergence Tolerance.\n",
    " -first                Start with First Vector (Default; Also -noavg).\n",
    " -maxvec               Start with Vector of Largest Value.\n",
    " -maxvar               Start with Vector of Largest Variance.\n",
    " -avg                  Start with Average Vector.\n",
    " -proj                 Start with Projection.\n",
    "Scaling Options:\n",
    " -center / -nocenter   Mean-Centre Every Variable.\n",
    " -scale / -noscale     Scale Every Variable to Unit Variance.\n",
    " -autoScale            Centre and Scale.\n",
    "Residual Test for Rank Estimation and Auto Component Count:\n",
    " -rank                 Estimate the Rank Before the Analysis.\n",
    " -extra  nExtra [0]    Components Beyond the Estimated Rank.\n",
    " -noise  rms    [0.0]  RMS Noise Estimate.\n",
    " -confid c      [0.95] Confidence Limit of the Tests.\n",
    " -thresh t      [0.0]  Detection Threshold of the Tests.\n",
    "Residual Test Method (Choose Only One):\n",
    " -nores                No Test (Default).\n",
    " -chi                  Chi Squared.\n",
    " -maxres               Max Residual.\n",
    " -expl                 Explained Variance.\n",
    " -maxchi               Max Residual and Chi-Square.\n",
    "Output Files:\n",
    " -pca   template       Reconstruction of Each Component.\n",
    " -res   template       Residual After Each Component.\n",
    " -score name           Score Vectors.\n",
    " -load  name           Loading Vectors.\n",
};

// Zero can stand for "absent" because argv[0] is the program name, so no flag sits there.
bool given(int argc, const char *const *argv, const char *flag) { return flagLoc(argc, argv, flag) != 0; }

void textFlag(int argc, const char *const *argv, const char *flag, std::string *value) {
    const char *word = nullptr;
    if (ptrArgD(argc, argv, flag, &word)) *value = word;
}

// Starts from the initialisers of PcaInput and PcaOptions. Where flags conflict, the order of the
// tests below decides, not the order on the command line.
void readOptions(int argc, const char *const *argv, PcaInput *in, PcaOptions *o) {
    // Every word up to the next flag is a name, so several files make a list. Without -in the list
    // stays empty, which readPcaData takes as standard input.
    if (const int at = flagLoc(argc, argv, "-in"); at > 0)
        for (int i = at + 1; i < nextFlag(argc, argv, at); i++) in->names.emplace_back(getNthArg(argc, argv, i));
    // Limits that are not given stay 0, the full range: "-reg 10 20" selects X 10 to 20 and the
    // whole of Y and Z. The bound on k keeps extra words out of the array.
    if (const int at = flagLoc(argc, argv, "-reg"); at > 0)
        for (int i = at + 1, k = 0; i < nextFlag(argc, argv, at) && k < 6; i++, k++)
            in->limits[k] = atoi(getNthArg(argc, argv, i));
    textFlag(argc, argv, "-mask", &in->maskName);
    if (given(argc, argv, "-nomask")) in->maskName.clear();

    intArgD(argc, argv, "-nc", &o->nc);
    intArgD(argc, argv, "-itmin", &o->itMin);
    intArgD(argc, argv, "-itmax", &o->itMax);
    fltArgD(argc, argv, "-conv", &o->tolerance);
    if (given(argc, argv, "-noverb")) o->verbose = false;
    if (given(argc, argv, "-verb")) o->verbose = true;
    // The last match in the table wins, so -first with -avg gives mode 4. The numbers must agree
    // with modeName and with what pcaFactor expects.
    const struct {
        const char *flag;
        int mode;
    } modes[] = {{"-first", 1}, {"-noavg", 1}, {"-proj", 5}, {"-maxvec", 2}, {"-maxvar", 3}, {"-avg", 4}};
    for (const auto &m : modes)
        if (given(argc, argv, m.flag)) o->startMode = m.mode;
    if (given(argc, argv, "-center")) o->centre = true;
    if (given(argc, argv, "-nocenter")) o->centre = false;
    if (given(argc, argv, "-scale")) o->scale = true;
    if (given(argc, argv, "-noscale")) o->scale = false;
    // Tested last, so it overrides -nocenter and -noscale.
    if (given(argc, argv, "-autoScale")) o->centre = o->scale = true;
    o->rank = given(argc, argv, "-rank");
    intArgD(argc, argv, "-extra", &o->extra);
    ResidualTester &t = o->tester;
    // Remembers whether the option was present, since the value alone cannot tell a given number
    // from an equal default.
    const bool noiseGiven = fltArgD(argc, argv, "-noise", &t.noise) != 0;
    fltArgD(argc, argv, "-confid", &t.confidence);
    const bool threshGiven = fltArgD(argc, argv, "-thresh", &t.threshold) != 0;
    // Again the last match wins: -chi overrides the other tests, and -nores yields to any of them.
    const struct {
        const char *flag;
        int test;
    } tests[] = {{"-nores", TestNone},
                 {"-maxres", TestMaxRes},
                 {"-maxchi", TestMaxChi},
                 {"-expl", TestExplained},
                 {"-chi", TestChi}};
    for (const auto &c : tests)
        if (given(argc, argv, c.flag)) t.test = c.test;
    textFlag(argc, argv, "-pca", &o->pcaTemplate);
    textFlag(argc, argv, "-res", &o->resTemplate);
    textFlag(argc, argv, "-score", &o->scoreName);
    textFlag(argc, argv, "-load", &o->loadName);

    // The condition matches the one in runPca, where the tester's verdict is used only when the
    // rank is estimated. The messages below do not stop the run.
    const bool estimate = o->rank || o->nc < 1;
    if (estimate && t.test == TestChi && !noiseGiven) fprintf(stderr, "PCA Warning: Missing Noise Argument.\n");
    if (estimate && t.test == TestMaxChi) {
        if (!threshGiven) fprintf(stderr, "PCA Warning: Missing Threshold Argument.\n");
        if (!noiseGiven) fprintf(stderr, "PCA Warning: Missing Noise Argument.\n");
    }
    if (t.test == TestMaxRes && estimate && !threshGiven) fprintf(stderr, "PCA Notice: Missing Threshold Argument.\n");
}

void printHeading(const PcaData &d, const std::string &name) {
    printf("#\n");
    printf("# %dD PCA of %s", d.threeD ? 3 : 2, name.c_str());
    printf(" X(%d,%d) Y(%d,%d)", d.lo[0], d.hi[0], d.lo[1], d.hi[1]);
    if (d.threeD) printf(" Z(%d,%d)", d.lo[2], d.hi[2]);
    printf(".\n");
    // Each plane is flattened into one variable: a region of 100 by 50 points over 8 planes has
    // 5000 objects and 8 variables, while the same region of a single 2D file has 100 objects and
    // 50 variables.
    const int m = d.threeD ? d.nx * d.ny : d.nx, l = d.threeD ? d.nz : d.ny;
    printf("# %d Objects, %d Variables.\n", m, l);
}

// The returned value becomes the exit status. Options are read before the data, as they say which
// files and region to load, and runPca comes last because it overwrites the values in d.
int run(int argc, const char *const *argv) {
    initArgs(argc, argv, 4);
    initDataIO();
    // This also catches a call with no arguments, so a run on standard input needs at least one
    // option, such as -nc 4.
    if (argc <= 1 || given(argc, argv, "-help")) {
        printf("PCA of Regions in a 2D NMR File or Series:\n");
        printf(" %s < inputStream\n", argv[0]);
        for (const char *line : kUsage) printf("%s", line);
        fprintf(stderr, "PCA error extracting command arguments.\n");
        return 1;
    }
    PcaInput in;
    PcaOptions o;
    readOptions(argc, argv, &in, &o);
    checkArgs(argc, argv);
    PcaData d;
    if (readPcaData(in, &d) != 0) return 1;
    if (o.verbose) printHeading(d, d.label);
    return runPca(o, d);
}

}  // namespace

}  // namespace vl::bexilor

int main(int argc, char **argv) { return vl::bexilor::run(argc, argv); }
