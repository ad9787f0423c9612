// ferrovat: fits N-dimensional lineshape models to the peaks of a peak
// table cluster by cluster and writes the table with the fitted values,
// volumes and fit statistics; error estimates go to standard output.
#include "tools/ferrovat/ferrovat.h"

#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdataio.h"
#include "format/wrtable.h"
#include "numeric/genclust.h"

namespace vl {
const char *const kVersion = "Version 12.1";
const char *const kRevision = "2025.092.15.17";
}  // namespace vl

using namespace vl;

namespace {

// The script that turns the point columns of a written table into Hz and
// ppm; it lies on the search path beside the programs.
const char *const kUpdateScript = "ferrovat-ppm";

// The defaults in brackets are plain text and are not taken from FitOptions, so a changed default
// has to be entered here too.
void usage(const char *prog) {
    std::printf("\n\n");
    std::printf("Non-Linear N-Dimensional Spectral Modeling:\n");
    std::printf(" %s\n", prog);
    static const char *const lines[] = {
        "  -in   inTable          Peak Table Input.\n",
        "  -out  outTable         Peak Table Output.\n",
        "  -data dataName         Datafile Name.\n",
        "      OR\n",
        "  -list listName         ND File List Name.\n",
        "Optional:\n",
        "  -w     widthList [2 ...]       +/- Points XYZ...\n",
        "  -mod   modelList [GAUSS1D ...] Profile names.\n",
        "  -mult  multName  [PEAK]        Multiplet type.\n",
        "  -axis  axisOrder [XYZABC]      Axis Order List.\n",
        "  -tol   relFnTol  [1.0e-08]     Func Tolerance.\n",
        "  -dig   goodDig   [5]           Good Digits.\n",
        "  -con   confidVal [0.95]        Confid Interval.\n",
        "  -integ integLW   [3.0]         Integral +/- LW.\n",
        "  -noise noiseRMS  [0.0]         Noise Estimate.\n",
        "  -iter  maxIter   [-1]          Iteration count.\n",
        "  -iseed seed      [54321]       Random Number Seed.\n",
        "  -maxf  maxFnEval [-1]          Func Eval count.\n",
        "  -tf    truncVal  [0.0]         Truncation factor.\n",
        "  -vs    volScale  [1.0]         Volume Scale Factor.\n",
        "  -vol   volUnits  [Pts]         Linewidth Units for Volumes (Pts Hz ppm).\n",
        "  -ppm                           Update Hz/ppm Values.\n",
        "  -sum                           Compute Volumes by Summation.\n",
        "  -tau                           Read Tau Values from Header (Default).\n",
        "  -notau                         Use Point Index as Tau.\n",
        "  -norm                          Use Norm Test of Residual.\n",
        "  -covar                         Report Covariance Matrix.\n",
        "  -verb                          Verbose mode ON.\n",
        "  -nowarn                        Warning Messages OFF.\n",
        "For Constrained Parameters:\n",
        "  -fix    parm1 ...              Fixed parameters.\n",
        "  -delta  parm1 X1 ...           Limits P-X1:P+X1.\n",
        "  -delta2 parm1 X1 X2 ...        Limits P+X1:P+X2.\n",
        "  -limit  parm1 X1 X2 ...        Limits P=X1:P=X2.\n",
        "For TIME1D Profiles:\n",
        "  -apod apodName             Filter List Name.\n",
        "  -nots                      No Time-Domain Scale.\n",
        "For MACRO1D Profiles:\n",
        " -macro macName parmCount [CLIP|NOCLIP] . . .\n",
        "Optimization Modules:\n",
        " -f77                        Use F77 Modules.\n",
        "Supported Profile Names:\n",
        "  GAUSS1D  LORENTZ1D TIME1D\n",
        "  COS1D    SIN1D     DCOS1D\n",
        "  DSIN1D   EXP1A1D   EXP2A1D\n",
        "  EXP2AB1D GAUSS1A1D SCALE1D\n",
        "  CTIME1D  GTIME1D   NULL1D\n",
        "Supported Multiplet Types:\n",
        "  PEAK JX JY JXY AX\n",
        "\n",
    };
    for (const char *line : lines) std::fputs(line, stdout);
}

// The MACRO1D settings: the k-th MACRO1D axis takes the k-th triple of
// words after -macro.
int readMacros(int argc, char **argv, Ferrovat &r) {
    int words = 0;
    const char *const *w = ptrListArg(argc, argv, "-macro", &words);
    int k = 0;
    for (int d = 0; d < r.model.dimCount; ++d) {
        MacroAxis &m = r.opt.macros[d];
        if (r.model.modelList[d] != PROF_MACRO1D) {
            m = MacroAxis{};
            continue;
        }
        // k counts MACRO1D axes, not dimensions, so -macro holds no words for other profiles. With
        // X as GAUSS1D and Y and Z as MACRO1D, Y has k = 1 and takes words 0 to 2, Z has k = 2 and
        // takes words 3 to 5; six words are needed.
        ++k;
        if (!w || words < 3 * k) {
            std::printf("Ferrovat Error: bad arguments for -macro.\n");
            return 1;
        }
        m.name = w[3 * k - 3];
        m.parmCount = std::atoi(w[3 * k - 2]);
        m.clip = (w[3 * k - 1][0] == 'N' || w[3 * k - 1][0] == 'n') ? 0 : 1;
    }
    return 0;
}

// Fills the options, axis names and model from the flags. The limit flags are left to prepare,
// because they apply to a parameter list that can't be made before the peak table is read.
int getArgs(int argc, char **argv, Ferrovat &r) {
    FitOptions &o = r.opt;
    if (argc < 2 || flagLoc(argc, argv, "-help") > 0) {
        usage(argv[0]);
        return 1;
    }
    const ArgRefusalWatch refusals;
    char text[maxArgValueLength + 1] = "";
    if (strArgD(argc, argv, "-in", text)) o.inName = text;
    if (strArgD(argc, argv, "-out", text)) o.outName = text;
    const bool hasList = strArgD(argc, argv, "-list", text);
    if (hasList) o.listName = text;
    const bool hasData = strArgD(argc, argv, "-data", text);
    if (hasData) o.dataName = text;
    // hasList == hasData holds when both or neither are given, so exactly one data source is
    // required besides the two table names.
    if (o.inName.empty() || o.outName.empty() || hasList == hasData) return 1;

    if (strArgD(argc, argv, "-axis", text)) r.names.axisName = text;
    dblArgD(argc, argv, "-tol", &o.tolerance);
    intArgD(argc, argv, "-dig", &o.goodDigits);
    dblArgD(argc, argv, "-con", &o.confidence);
    dblArgD(argc, argv, "-integ", &o.integRange);
    fltArgD(argc, argv, "-noise", &o.noiseRMS);
    intArgD(argc, argv, "-iter", &o.maxIter);
    if (intArgD(argc, argv, "-iseed", &o.seed)) srandom(static_cast<unsigned>(o.seed));
    intArgD(argc, argv, "-maxf", &o.maxEval);
    fltArgD(argc, argv, "-tf", &o.truncFactor);
    fltArgD(argc, argv, "-vs", &o.volScale);
    if (strArgD(argc, argv, "-vol", text))
        o.volUnits = strcasecmp(text, "ppm") == 0 ? VOL_PPM : strcasecmp(text, "Hz") == 0 ? VOL_HZ : VOL_POINTS;
    o.ppm = flagOn(argc, argv, "-ppm", "-noppm", false);
    o.sumVolumes = flagOn(argc, argv, "-sum", nullptr, false);
    o.tau = flagOn(argc, argv, "-tau", "-notau", true);
    o.useNormTest = flagOn(argc, argv, "-norm", nullptr, false);
    o.covar = flagOn(argc, argv, "-covar", "-nocovar", false);
    o.verbose = flagOn(argc, argv, "-verb", "-noverb", false);
    o.warnOff = !flagOn(argc, argv, "-warn", "-nowarn", true);
    o.scaleTime = !flagOn(argc, argv, "-nots", nullptr, false);
    if (strArgD(argc, argv, "-apod", text)) o.apodName = text;
    flagLoc(argc, argv, "-f77");
    flagLoc(argc, argv, "-dbg");

    // readModelFlags has to come first, since readMacros walks the model list it fills. The ||
    // skips the second call when the first fails.
    if (readModelFlags(argc, argv, "Ferrovat", r.model, o.halfWidths) != 0 || readMacros(argc, argv, r) != 0) return 1;
    if (strArgD(argc, argv, "-mult", text)) o.multType = getMultTypeND(text);
    if (refusals.refused()) return 1;
    int fixCount = 0;
    // A null list with a count of 0 means that there is nothing to fix; a negative count means
    // that the list could not be built. The names are copied before freeStrList releases the list.
    if (char **fix = strListArg(argc, argv, "-fix", &fixCount); fix) {
        for (int i = 0; i < fixCount; ++i) o.fixNames.emplace_back(fix[i]);
        freeStrList(fix, fixCount);
    } else if (fixCount < 0) {
        std::printf("Ferrovat Error creating fixed parameter list.\n");
        return 1;
    }
    return 0;
}

// 0, or the failing step's status after its message.
int prepare(int argc, char **argv, Ferrovat &r) {
    // The steps build on each other: the table supplies the columns, getSimParms makes the
    // parameter list from them, and the limits and fixed flags are then applied to that list. A
    // step moved further up would work on lists that are still empty.
    FitOptions &o = r.opt;
    if (int status = openData("Ferrovat", stdout, o.listName, o.dataName, r.files, r.data, r.model); status != 0)
        return status;
    const DataSet &d = r.data;
    if (int status = r.table.read(o.inName.c_str()); status != 0) {
        std::printf("Ferrovat Error reading data table %s\n", o.inName.c_str());
        return status;
    }
    const std::string apod = namesWindowList(o.apodName) ? o.apodName : "";
    if (int status = rdFiltND(r.model.modelList, r.model.dimCount, r.model.filtList.data(), apod.c_str()); status) {
        std::printf("Ferrovat Error extracting apodize parameters.\n");
        return status;
    }
    if (getSimParms(r.names, r.model, o.multType, ParmUser::Fitter, o.macros, r.table.vars, r.table.nVars, r.parms,
                    r.clip, r.keys) != 0) {
        std::printf("Ferrovat Error extracting peak parameters.\n");
        return 1;
    }
    int constrained = 0;
    if (parmLimArgs(argc, argv, r.parms, &constrained) != 0) {
        std::printf("Ferrovat Error interpreting parameter limits.\n");
        return 1;
    }
    std::vector<int> fixedCols;
    for (const std::string &name : o.fixNames) {
        // Fixed parameters are kept as column numbers. A name the table doesn't have and a name
        // given twice are both refused here, before any fitting.
        const int col = r.table.column(name);
        const char *problem = col < 0 ? "Vorlund Error: missing parm %s.\n"
                              : std::find(fixedCols.begin(), fixedCols.end(), col) != fixedCols.end()
                                  ? "Vorlund Error: redundant fix %s.\n"
                                  : nullptr;
        if (problem) {
            std::printf(problem, name.c_str());
            std::printf("Ferrovat Error extracting fixed parameters.\n");
            return 1;
        }
        fixedCols.push_back(col);
    }
    r.fixFlags.assign(r.parms.parmCount(), 0);
    // fixFlags runs parallel to parmList: with columns 5, 7 and 9 in the list and column 7 fixed,
    // the flags are 0, 1, 0.
    for (int p = 0; p < r.parms.parmCount(); ++p)
        r.fixFlags[p] = std::find(fixedCols.begin(), fixedCols.end(), r.parms.parmList[p]) != fixedCols.end();

    const ParmNames &nm = r.names;
    // A negative position means that the table has no such column. The cluster and index columns
    // are required below; the others may be missing, and without a volume column buildHeader notes
    // that volumes were not calculated.
    r.clustLoc = r.table.column(nm.clustName);
    r.indexLoc = r.table.column(nm.indexName);
    r.explLoc = r.table.column(nm.explName);
    r.troubLoc = r.table.column(nm.troubName);
    r.rmsLoc = r.table.column(nm.rmsName);
    r.volLoc = r.table.column(nm.volName);
    r.normLoc = r.table.column("PNORM");
    r.chiLoc = r.table.column("PCHI2");
    if (r.clustLoc < 0 || r.indexLoc < 0) {
        std::printf("Ferrovat Error: missing CLUSTID/INDEX variable.\n");
        return 1;
    }
    if (!r.table.valuesFitInt("Ferrovat", o.inName.c_str(), {r.clustLoc, r.indexLoc}, stdout)) return 1;
    // A single cluster may hold all the rows, so the list has room for nRows entries. The minimum
    // of 1 gives data() a real element to point to when the table is empty.
    r.peakList.assign(std::max(r.table.nRows, 1), 0);
    if (modelNDInit(r.model, d.files, d.fileCount, o.scaleTime, o.tau) != 0) {
        std::printf("Ferrovat Error initializing model.\n");
        return 1;
    }
    // Placed here and not in getArgs, because parmLimArgs above still reads arguments.
    checkArgs(argc, argv);
    return 0;
}

// Every cluster in increasing number; 0, or the status of a failed region
// read, which ends the run.
int fitClusters(Ferrovat &r) {
    const int n = r.model.dimCount;
    const int clusters = getClustCount(r.table.matrix, r.table.nVars, r.table.nRows, r.clustLoc);
    // Axes that place no peak keep a column index the cluster box can read;
    // their box is replaced by the whole axis below.
    int cols[MAXDIM];
    for (int d = 0; d < n; ++d) cols[d] = r.keys[d] >= 0 ? r.keys[d] : r.clustLoc;
    // Counting starts at 1, so rows with a cluster number of 0 or below are not fitted.
    for (int c = 1; c <= clusters; ++c) {
        float boxLo[MAXDIM], boxHi[MAXDIM];
        r.peakCount = getClust(r.table.matrix, r.table.nVars, r.table.nRows, r.clustLoc, c, cols, r.opt.halfWidths, n,
                               boxLo, boxHi, r.peakList.data());
        // Cluster numbers may have gaps: with 1, 2 and 5 in the table, 3 and 4 find no peaks and
        // are passed over.
        if (r.peakCount == 0) continue;
        for (int d = 0; d < n; ++d)
            if (r.keys[d] < 0) {
                boxLo[d] = 1.0f;
                boxHi[d] = static_cast<float>(r.data.sizeList[d]);
            }
        clipRegND(r.data, r.clip, boxLo, boxHi, r.ixLower, r.ixUpper);
        // The region is held for one cluster at a time: read here, fitted, then released at the
        // end of the pass, so the memory in use doesn't grow with the number of clusters.
        if (int status = getRegND(r.dataMatrix, r.data, r.ixLower, r.ixUpper); status != 0) {
            std::printf("Ferrovat Error extracting data.\n");
            return status;
        }
        showRegND(r.dataMatrix.get(), r.ixLower, r.ixUpper, n, r.opt.verbose);
        // Works on the state set in this pass: the peak list and its count, the limits and the
        // data region. No status is taken from it, so the loop goes on to the next cluster.
        fitRegND(r);
        freeRegND(r.dataMatrix);
    }
    return 0;
}

void buildHeader(const Ferrovat &r, HeaderLines &h) {
    const FitOptions &o = r.opt;
    const int n = r.model.dimCount;
    h.add(textf("REMARK FERROVAT: Nonlinear Spectral Modeling, Vorlund %s %s", kVersion, kRevision));
    // Types count from 1 and the name arrays from 0. A type outside the range gives UNKNOWN
    // instead of an index beyond the array; the profile names below are looked up the same way.
    const char *multName = o.multType >= 1 && o.multType <= MULT_COUNT ? multNames[o.multType - 1] : "UNKNOWN";
    h.add(textf("REMARK Files: %s %s Jtype: %s Dim: %d Iter: %d Eval: %d", o.inName.c_str(), r.files.first(), multName,
                n, o.maxIter, o.maxEval));
    for (int d = 0; d < n; ++d) {
        const int type = r.model.modelList[d];
        // The half width is cut to whole points and multiplied by the clip value of the axis: 3.7
        // prints as +/-3 with a clip of 1 and as +/-0 with a clip of 0.
        h.add(textf("REMARK %c PROFILE (+/-%d) %s", axisLetter(r.names, d),
                    static_cast<int>(o.halfWidths[d]) * r.clip[d],
                    type >= 1 && type <= PK_MODEL_COUNT ? pkModelNames[type - 1] : "UNKNOWN"));
    }
    for (int d = 0; d < n; ++d) {
        if (!isTimeDomainType(r.model.modelList[d])) continue;
        const FiltInfo &f = r.model.filtList[d];
        h.add(textf("REMARK %c Filter %s TS: %d WS: %d FS: %d MC: %d", axisLetter(r.names, d), f.name.c_str(),
                    f.timeSize, f.windowSize, f.ftSize, f.magnitudeFlag));
    }
    std::string vol;
    if (r.volLoc < 0)
        vol = "REMARK Volumes Not Calculated";
    else if (o.sumVolumes)
        vol = textf("REMARK Data-Sum Volumes at +/-%g LW", o.integRange) + textf(" Scale: %f", o.volScale);
    else
        vol = textf("REMARK Model-Based Volumes at +/-%g LW in %s", o.integRange,
                    o.volUnits == VOL_PPM  ? "ppm"
                    : o.volUnits == VOL_HZ ? "Hz"
                                           : "Pts") +
              textf(" Scale: %f", o.volScale);
    h.add(vol);
    const ParmList &pl = r.parms;
    for (int p = 0; p < pl.parmCount(); ++p) {
        if (pl.limA1[p] != 0.0f || pl.limB2[p] != 1e17f || (pl.limB1[p] != -1e17f && pl.limA2[p] != 0.0f)) {
            const char *name = pl.parmNames[p].c_str();
            // The limits are linear in the parameter's value P: low = A1 * P + B1 and high = A2 *
            // P + B2. A range from P - 2 to P + 2 prints as (1*P + -2):(1*P + 2), fixed bounds of
            // 10 and 20 as (0*P + 10):(0*P + 20).
            h.add(textf("REMARK Constraint on %s:", name) +
                  textf(" (%g*%s + %g):(%g*%s + %g)", pl.limA1[p], name, pl.limB1[p], pl.limA2[p], name, pl.limB2[p]));
        }
    }
    std::string fixed = "REMARK Fixed Parameters:";
    if (o.fixNames.empty()) fixed += " None";
    for (const std::string &name : o.fixNames) fixed += " " + name;
    h.add(fixed);
    h.add("REMARK F77 Optimization Modules");
    h.add("");
}

// Runs the update script on the written table, each name one word of its
// argument vector, and returns its exit status.
int runUpdateScript(const Ferrovat &r) {
    // Empties the buffer before the fork, so that the lines printed so far come out ahead of the
    // script's own output and the child gets no copy of pending text.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        std::printf("Ferrovat Error starting %s.\n", kUpdateScript);
        return 1;
    }
    if (pid == 0) {
        const char *args[] = {kUpdateScript,         "-in",   r.opt.outName.c_str(), "-out",
                              r.opt.outName.c_str(), "-data", r.files.first(),       nullptr};
        execvp(kUpdateScript, const_cast<char *const *>(args));
        // Not on PATH: the one installed beside this program.
        const bool notFound = errno == ENOENT;
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (notFound && n > 0) {
            self[n] = '\0';
            std::string beside(self);
            // Keeps the directory with its slash: in /opt/bin/ferrovat the last slash is at
            // position 8, so the nine characters /opt/bin/ stay in front of the script name.
            // readlink adds no terminator, which is why one is stored above.
            beside = beside.substr(0, beside.rfind('/') + 1) + kUpdateScript;
            execv(beside.c_str(), const_cast<char *const *>(args));
        }
        std::fprintf(stderr, "Ferrovat Error running %s.\n", kUpdateScript);
        // _exit ends the child without running the parent's exit handlers or flushing buffers
        // copied from it. 127 is the code a shell gives for a command it can't find.
        _exit(127);
    }
    int status = 0;
    // A signal may interrupt the wait while the child is still running, so the wait is repeated.
    // Other errors give 1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Follows the shell's convention for a child ended by a signal: signal 9 gives 137.
    return 128 + WTERMSIG(status);
}

// The table is written before the script runs, because the script works on the written file. A
// failed write ends here with its status; otherwise the result is the script's status, or 0
// without -ppm. The error count is printed but does not change the result.
int finish(Ferrovat &r) {
    HeaderLines header;
    buildHeader(r, header);
    if (int status = wrTable(r.opt.outName.c_str(), r.table.matrix, r.table.nVars, r.table.nRows, r.table.vars, -666,
                             header.list);
        status != 0) {
        std::printf("Ferrovat Error writing file %s\n", r.opt.outName.c_str());
        return status;
    }
    std::printf("\n");
    int status = 0;
    if (r.opt.ppm) {
        std::printf("REMARK Updating Hz/ppm values ...\n");
        status = runUpdateScript(r);
    }
    std::printf("REMARK Ferrovat Error/Warning Count: %d\n", r.errorCount);
    std::printf("\n");
    return status;
}

}  // namespace

// r carries the state from step to step: getArgs fills the options, prepare loads data and table,
// fitClusters fits, and computeVolumes and finish work on the outcome. A failure in one of the
// first three returns before finish, so the output table is not written.
int main(int argc, char **argv) {
    Ferrovat r;
    // Set before getArgs, where readMacros already loops over dimCount.
    r.model.dimCount = 2;
    initFiltND(r.model.filtList.data(), MAXDIM);
    initArgs(argc, argv, ARGCHECK_ENV);
    initDataIO();
    // Has to precede getArgs, whose -axis value replaces the axis name set here.
    getParmNames(r.names);
    if (getArgs(argc, argv, r) != 0) {
        std::printf("Ferrovat Error extracting arguments.\n");
        return 1;
    }
    if (int status = prepare(argc, argv, r); status != 0) return status;
    if (int status = fitClusters(r); status != 0) return status;
    computeVolumes(r);
    return finish(r);
}
