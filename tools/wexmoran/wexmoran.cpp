// wexmoran: shows the header information of Vorlund data files.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/planename.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/nmrio.h"
#include "wexmoran.h"

using namespace vl;

namespace {

// Turns the command line into an Options and reports on each named file in the order given. For
// each name main fills a new HeaderReport: it works out the path to read, loads the header,
// adjusts it unless -nofix is set and passes it to one kind of output. -test takes precedence over
// -list, and -list over the full listing, which alone can be followed by the dump. A file that
// cannot be read is reported and skipped, and the exit status is 0 all the same.
struct Options {
    std::string masterPrefix;
    bool noFix = false, dump = false, test = false, list = false, verbose = false;
    std::vector<std::string> names;
};

void printHelp(const char *prog) {
    std::printf("Wexmoran: Display NMR File Header Information:\n");
    std::printf("%s [-nofix] [-verb] [fileList]\n", prog);
    std::printf(" -prefix  preText  Prefix for Output Lines or Keyword: Auto None.\n");
    std::printf(" -nofix            Suppress Adjustment of Input Header.\n");
    std::printf(" -dump             Dump All Header Values as Floats.\n");
    std::printf(" -test             Test for Valid Data, Report Input Info.\n");
    std::printf(" -list             List File Names in Template Series.\n");
    std::printf(" -verb             Print Verbose Parameter Listing.\n");
}

// Texts longer than the tool's 1023 characters are cut.
std::string limited(const char *text) { return std::string(text).substr(0, 1023); }

Options readOptions(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; i++) {
        const char *w = argv[i];
        if (std::strcmp(w, "-prefix") == 0) {
            // Stepping i past the value keeps it from being taken as a file name. Any word is
            // accepted, even one that starts with a dash, and a -prefix at the very end is
            // ignored.
            if (i + 1 < argc) o.masterPrefix = limited(argv[++i]);
        } else if (std::strcmp(w, "-nofix") == 0)
            o.noFix = true;
        else if (std::strcmp(w, "-dump") == 0)
            o.dump = true;
        else if (std::strcmp(w, "-test") == 0)
            o.test = true;
        else if (std::strcmp(w, "-list") == 0)
            o.list = true;
        else if (std::strcmp(w, "-verb") == 0)
            o.verbose = true;
        else if (!isFlag(w))
            o.names.push_back(limited(w));
    }
    // None can be settled here, but Auto stays in place as a keyword, because main needs each
    // file's path to resolve it.
    if (strcasecmp(o.masterPrefix.c_str(), "None") == 0) o.masterPrefix.clear();
    return o;
}

// The dimension count that -test and -list work with: what one file of the
// name actually holds.
int effectiveDims(const HeaderReport &r) {
    const float *hdr = r.hdr;
    const int d = getParmI(hdr, FDDIMCOUNT, 0);
    const int p = getParmI(hdr, FDPIPEFLAG, 0);
    const int c = getParmI(hdr, FDCUBEFLAG, 0);
    if (d == 4) {
        if (p == 0 && r.fmtCount == 0) return 2;
        if (r.fmtCount == 0 && c) return 3;
        return 4;
    }
    // A single 3D file that is neither a stream nor a template holds one plane, so it counts as 2;
    // a stream or a template counts as 3.
    if (d == 3) return (p == 0 && r.fmtCount == 0) ? 2 : 3;
    return d;
}

std::string withoutDotSlash(const std::string &s) {
    // The length test leaves a bare "./" alone, which would otherwise become an empty text.
    return (s.size() > 2 && s.compare(0, 2, "./") == 0) ? s.substr(2) : s;
}

void printNullLine(const HeaderReport &r, int count) {
    // The newline goes before each line but the first, so the last line of -test output has none
    // after it. main does the same for valid files.
    std::printf("%svalid 0 input %s 1 1 %s ndim 0 sizeList 0 0 0 0 qSize 0", count > 0 ? "\n" : "", r.name.c_str(),
                r.path.c_str());
}

void printValidityLine(const HeaderReport &r) {
    const float *hdr = r.hdr;
    const int ndim = effectiveDims(r);
    // Axes beyond ndim keep the factor 1. The first starts at 0, which is what a header with no
    // dimensions reports.
    int sizes[4] = {0, 1, 1, 1};
    if (ndim >= 1) sizes[0] = getParmI(hdr, NDSIZE, 1);
    if (ndim >= 2) sizes[1] = getParmI(hdr, NDSIZE, 2);
    if (ndim >= 3) sizes[2] = getParmI(hdr, NDSIZE, 3);
    if (ndim == 4) sizes[3] = getParmI(hdr, NDSIZE, 4);
    int zPlane = 1, aPlane = 1;
    // An axis with its FT flag set suggests its middle plane, and any other suggests plane 1: size
    // 64 gives 32, while size 1 gives 0, raised to 1.
    if (ndim >= 3 && getParmI(hdr, NDFTFLAG, 3) != 0) zPlane = std::max(1, sizes[2] / 2);
    if (ndim == 4 && getParmI(hdr, NDFTFLAG, 4) != 0) aPlane = std::max(1, sizes[3] / 2);
    const int qSize = getParmI(hdr, FDQUADFLAG, 0) == 1 ? 1 : 2;
    std::printf("valid %d input %s %d %d %s ndim %d sizeList %d %d %d %d qSize %d fileCount %d", 1,
                withoutDotSlash(r.name).c_str(), zPlane, aPlane, withoutDotSlash(r.path).c_str(), ndim, sizes[0],
                sizes[1], sizes[2], sizes[3], qSize, getParmI(hdr, FDFILECOUNT, 0));
}

void printNameList(const HeaderReport &r) {
    const float *hdr = r.hdr;
    const int ndim = effectiveDims(r);
    const int zCount = ndim >= 3 ? getParmI(hdr, NDSIZE, 3) : 1;
    const int aCount = ndim == 4 ? getParmI(hdr, NDSIZE, 4) : 1;
    char name[PLANE_NAME_SIZE];
    if (r.fmtCount == 1) {
        // A template with one number steps along the last axis, which is the fourth for 4D data
        // and the third otherwise.
        const int count = ndim == 4 ? aCount : zCount;
        for (int i = 1; i <= count; i++)
            if (planeName(name, sizeof name, r.name.c_str(), i, 0) == 0) std::printf("%s\n", name);
    } else if (r.fmtCount == 2) {
        // The fourth axis is the outer loop and fills the first number. Sizes of 2 and 3 give 1 1,
        // 1 2, 1 3, 2 1 and so on. Names that planeName cannot build are left out.
        for (int i = 1; i <= aCount; i++)
            for (int j = 1; j <= zCount; j++)
                if (planeName(name, sizeof name, r.name.c_str(), i, j) == 0) std::printf("%s\n", name);
    } else {
        std::printf("%s\n", r.path.c_str());
    }
}

}  // namespace

int main(int argc, char **argv) {
    initDataIO();
    // The help does not end the run: file names given along with -help are still processed.
    if (argc < 2 || flagLoc(argc, argv, "-help")) printHelp(argv[0]);
    const Options o = readOptions(argc, argv);

    int count = 0;
    for (const std::string &name : o.names) {
        HeaderReport r;
        r.name = name;
        r.verbose = o.verbose;
        PlorimetNull(r.hdr);
        r.fmtCount = getFmtCount(name.c_str());
        char path[PLANE_NAME_SIZE];
        // The first file of a series stands for the whole of it. If planeName fails, the word
        // itself is used as the path.
        r.path = planeName(path, sizeof path, name.c_str(), 1, 1) == 0 ? path : name;
        r.prefix = strcasecmp(o.masterPrefix.c_str(), "Auto") == 0 ? r.path + ": " : o.masterPrefix;

        if (!fileExists(r.path.c_str())) {
            if (o.test)
                printNullLine(r, count);
            else
                std::printf("Wexmoran Error finding input file %s\n\n", r.path.c_str());
            // Failed files count too, so the next -test line still starts on a new line.
            count++;
            continue;
        }
        if (rdFDATAS(r.path.c_str(), r.hdr, &r.swapped)) {
            if (o.test)
                printNullLine(r, count);
            else
                std::printf("%sWexmoran Error reading file %s\n", r.prefix.c_str(), r.path.c_str());
            count++;
            continue;
        }
        if (o.test) {
            // The check works on a copy, so whatever it does to its argument cannot reach the
            // values printed later.
            float copy[512];
            std::memcpy(copy, r.hdr, sizeof copy);
            if (testHdr(copy) == 2) {
                printNullLine(r, count);
                count++;
                continue;
            }
        }
        // This has to follow the test, which judges the header as read, and precede the printers,
        // which show the adjusted values.
        if (!o.noFix) fixfdata(r.hdr);
        if (o.test) {
            if (count > 0) std::printf("\n");
            printValidityLine(r);
        } else if (o.list) {
            printNameList(r);
        } else {
            printListing(r);
            if (o.dump) printDump(r);
        }
        count++;
    }
    std::fflush(stdout);
    return 0;
}
