// dromelin: reports how the window functions recorded in a spectrum's
// header change noise, line width, height and volume, and from a noise
// estimate of the processed data the noise before processing.
#include <cstdio>
#include <string>
#include <vector>

#include "apodanal.h"
#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "engines/estnoise.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"

namespace vl::dromelin {

namespace {

constexpr int kTrials = 8;
constexpr int kMaxDims = 4;

const char *const kHelpTail[] = {
    " -in     inName [None]    Input Name or Template (Required).\n",
    " -axis   aList  [None]    Name List of Axis to Analyze.\n",
    " -sigma         [0.0]     Std Dev of Noise in Processed Data.\n",
    "                          (Use 0 for Automated Estimate).\n",
    " -verb                    Verbose mode ON (Default).\n",
    " -noverb                  Verbose mode Off.\n",
    "Parameters for Noise Analysis:\n",
    " -trials tCount [8]       Number of Trials for Analysis.\n",
    " -seed   rSeed  [54321]   Random Number Seed.\n",
    "Parameters for Line Broadening Analysis:\n",
    " -lb     lbList [1.0 ...] Initial Line Broadening List, Pts.\n",
    "Suppress Use of Apodization:\n",
    " -xNA                     No X-Axis Apodization.\n",
    " -yNA                     No Y-Axis Apodization.\n",
    " -zNA                     No Z-Axis Apodization.\n",
    " -aNA                     No A-Axis Apodization.\n",
};

// A sigma of 0 stands for an automated estimate. level 0 gives terse output, 1 the table, and 2 or
// more adds apodAnal's trace of points. The slots of lb and noWindow follow the order X, Y, Z, A,
// counted from 0.
struct Options {
    std::string inName;
    std::vector<std::string> axes;
    bool axisGiven = false;
    float sigma = 0.0f;
    int level = 1;
    int seed = 54321;
    float lb[kMaxDims] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool noWindow[kMaxDims] = {};
};

// 0, or 1 after the message of the argument that failed.
int getOptions(int argc, const char *const *argv, Options *o) {
    // Without arguments the help is followed by the missing -in message further down; with -help
    // it ends here. Either way the caller gets 1.
    if (argc <= 1 || flagLoc(argc, argv, "-help")) {
        printf("%s: Show Effect of Processing on Noise and Linewidth.\n", argv[0]);
        for (const char *line : kHelpTail) printf("%s", line);
        if (argc > 1) return 1;
    }
    const char *name = nullptr;
    if (ptrArgD(argc, argv, "-in", &name) || ptrArgD(argc, argv, "-name", &name)) {
        o->inName = name;
    } else if (argc == 2) {
        o->inName = getNthArg(argc, argv, 1);
    } else {
        printf("Dromelin Error: missing -in argument.\n");
        return 1;
    }
    int count = 0;
    const char *const *words = ptrListArg(argc, argv, "-axis", &count);
    o->axisGiven = words != nullptr;
    for (int i = 0; words && i < count; i++) o->axes.emplace_back(words[i]);
    fltArgD(argc, argv, "-sigma", &o->sigma);
    intArgD(argc, argv, "-seed", &o->seed);
    // A word between -verb and the next flag is the level: -verb 2 gives 2, a bare -verb gives 1.
    // atoi turns a word that is no number into 0, the terse output. -noverb is looked up
    // afterwards and so wins over both.
    if (const int at = flagLoc(argc, argv, "-verb"); at > 0) {
        o->level = 1;
        if (nextFlag(argc, argv, at) > at + 1) o->level = atoi(getNthArg(argc, argv, at + 1));
    }
    if (flagLoc(argc, argv, "-noverb")) o->level = 0;
    // One slot more than there are dimensions lets a fifth value be counted and refused. With
    // fewer than four values the remaining dimensions keep 1.0.
    float lb[kMaxDims + 1];
    const int lbCount = fltArgDN(argc, argv, "-lb", lb, kMaxDims + 1);
    if (lbCount > kMaxDims) {
        printf("Dromelin Error: too many -lb values.\n");
        return 1;
    }
    for (int i = 0; i < lbCount; i++) o->lb[i] = lb[i];
    const char *const naFlags[kMaxDims] = {"-xNA", "-yNA", "-zNA", "-aNA"};
    for (int d = 0; d < kMaxDims; d++) o->noWindow[d] = flagLoc(argc, argv, naFlags[d]) != 0;
    return 0;
}

// The plane of a series whose noise stands for the data: a third of the way
// along Z (and A).
std::string noiseFileName(const std::string &tmpl, const float *h) {
    // The size is scaled by 0.3 and moved up by one before truncation, which gives a plane number
    // counted from 1: 64 planes give 20.2 and so plane 20, a size of 1 gives 1.3 and so plane 1.
    const int zSize = getParmI(h, NDSIZE, 3), aSize = getParmI(h, NDSIZE, 4);
    const long z = static_cast<long>(0.3 * zSize + 1), a = static_cast<long>(0.3 * aSize + 1);
    char name[1024];
    // One number field in the template takes the Z plane; two take A first, then Z. A name with no
    // such field, or one that planeName can't build, is returned as it came.
    switch (getFmtCount(tmpl.c_str())) {
    case 1:
        if (planeName(name, sizeof name, tmpl.c_str(), z, 0) == 0) return name;
        break;
    case 2:
        if (planeName(name, sizeof name, tmpl.c_str(), a, z) == 0) return name;
        break;
    default: break;
    }
    return tmpl;
}

// "X", "X and Y", "X, Y, and Z".
std::string joinLabels(const std::vector<std::string> &labels) {
    std::string out;
    for (size_t i = 0; i < labels.size(); i++) {
        if (i > 0) out += i + 1 < labels.size() ? ", " : labels.size() == 2 ? " and " : ", and ";
        out += labels[i];
    }
    return out;
}

// Takes the noise of the processed data from -sigma or an estimate, simulates the dimensions and
// divides their noise gain back out. For a series the header comes from the first plane and the
// noise from an inner one. Returns 1 if arguments, header or estimate fail, otherwise 0.
int run(int argc, const char *const *argv) {
    initArgs(argc, argv, 4);
    initDataIO();
    Options o;
    if (getOptions(argc, argv, &o) != 0) {
        printf("Dromelin: Error extracting arguments.\n");
        return 1;
    }
    checkArgs(argc, argv);

    char first[1024];
    const std::string firstName =
        getFmtCount(o.inName.c_str()) > 0 && planeName(first, sizeof first, o.inName.c_str(), 1, 1) == 0
            ? std::string(first)
            : o.inName;
    float h[FDATASIZE];
    if (rdFDATA(firstName.c_str(), h) != 0) {
        printf("Dromelin error reading header in %s.\n", firstName.c_str());
        return 1;
    }
    // Changes the window code in the copy held in h, which apodAnal reads below. The file stays as
    // it is, and the noise estimate still sees the data as they were processed.
    for (int d = 1; d <= kMaxDims; d++)
        if (o.noWindow[d - 1]) setParm(h, NDAPODCODE, d, 0.0);

    const std::string noiseName = noiseFileName(o.inName, h);
    float noise = o.sigma;
    if (noise == 0.0f && estNoise(noiseName.c_str(), &noise) != 0) {
        printf("Dromelin error performing automated noise estimate.\n");
        return 1;
    }

    const int dimCount = std::min(getParmI(h, FDDIMCOUNT, 0), kMaxDims);
    // Marks the dimensions that enter the noise product and its label list; the table lists the
    // others too. A dimension without the transform flag stays out even when -axis names it, and
    // an axis number outside 1 to dimCount is passed over.
    bool analysed[kMaxDims] = {};
    if (o.axisGiven) {
        for (const std::string &axis : o.axes)
            if (const int d = getAxis(h, axis.c_str()); d >= 1 && d <= dimCount)
                analysed[d - 1] = getParmI(h, NDFTFLAG, d) != 0;
    } else {
        for (int d = 1; d <= dimCount; d++) analysed[d - 1] = getParmI(h, NDFTFLAG, d) != 0;
    }

    ApodResult results[kMaxDims];
    double noiseBefore = noise;
    std::vector<std::string> labels;
    for (int d = 1; d <= dimCount; d++) {
        ApodResult &r = results[d - 1];
        apodAnal(h, d, kTrials, o.seed, o.lb[d - 1], o.level, &r);
        const std::string label = getParmStr(h, NDLABEL, d);
        if (r.questionable && o.level != 0)
            printf("REMARK Warning: results are questionable for %c-Axis=%s\n", getAxisCharU(d - 1), label.c_str());
        if (analysed[d - 1]) {
            // sigmaFactor is 1 over the deviation that unit noise has after processing, so
            // multiplying by it undoes the gain. With noise 1000 and factors 0.05 and 0.04 the
            // result is 1000 * 0.05 * 0.04 = 2.
            noiseBefore *= r.sigmaFactor;
            labels.push_back(label);
        }
    }

    // Level 0 prints two numbers, the processed noise and the noise before processing. The warning
    // above is held back at this level too, so it does not mix with them.
    if (o.level == 0) {
        printf("%.5e %.5e\n", static_cast<double>(noise), noiseBefore);
        return 0;
    }
    printf("REMARK Effect of Processing on Peak Parameters and Noise for %s\n", noiseName.c_str());
    printf("REMARK %s Noise Std Dev in Processed Data: %g\n", o.sigma == 0.0f ? "Automated" : "User-supplied",
           static_cast<double>(noise));
    printf("REMARK Noise Std Dev Before Processing %s: %g\n", joinLabels(labels).c_str(), noiseBefore);
    printf("\nVARS   AXIS LABEL  TSIZE FSIZE LW_ADJ LW_FINAL HI_FACTOR VOL_FACTOR SIGMA_FACTOR\n");
    // The doubled percent signs print single ones: this line gives the column formats as text. A
    // column added to the rows below needs an entry in both heading lines.
    printf("FORMAT %%s   %%-8s   %%4d   %%4d   %%7.4f  %%7.4f    %%.4e      %%.4e       %%.4e\n\n");
    for (int d = 1; d <= dimCount; d++) {
        const ApodResult &r = results[d - 1];
        printf("       %c    %-6s  %4d  %4d %6.4f %6.4f   %.4e %.4e %.4e\n", getAxisCharU(d - 1),
               getParmStr(h, NDLABEL, d), r.tSize, r.fSize, static_cast<double>(r.lwAdj),
               static_cast<double>(r.lwFinal), static_cast<double>(r.hiFactor), static_cast<double>(r.volFactor),
               static_cast<double>(r.sigmaFactor));
    }
    return 0;
}

}  // namespace

}  // namespace vl::dromelin

int main(int argc, char **argv) { return vl::dromelin::run(argc, argv); }
