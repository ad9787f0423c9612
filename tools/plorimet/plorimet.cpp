// plorimet: sets header values of existing Vorlund data files in place.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert/planename.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/nmrio.h"
#include "format/parsehdr.h"

using namespace vl;

namespace {

// Upper bound of the number series; in practice a missing file ends a run of numbers long before
// it.
constexpr int LAST_INDEX = 999998;

// The option list comes from parseHdr itself, called with a made-up two-entry argument list
// holding only -help; scratch just gives it a header to work on.
void printHelp(const char *prog, char **argv) {
    std::fprintf(stderr, "Set Values in Vorlund-Format Header (FDATA):\n");
    std::fprintf(stderr, " %s inName [fdataLoc1 val1 ...] [options] (Values on Command Line).\n", prog);
    std::fprintf(stderr, " %s inName [fdataLoc1 ASK ...]  [options] (Enter Values Interactively).\n", prog);
    float scratch[512];
    char help[] = "-help";
    char *helpArgv[] = {argv[0], help, nullptr};
    parseHdr(2, helpArgv, scratch);
}

// Reads, changes and writes back the header of one file; 1 when the file
// keeps its old header.
int changeFile(const char *path, int argc, char **argv) {
    float hdr[512];
    int swapped = 0;
    if (!fileExists(path)) {
        std::fprintf(stderr, "Plorimet Error finding file %s\n", path);
        return 1;
    }
    if (rdFDATAS(path, hdr, &swapped)) {
        std::fprintf(stderr, "Plorimet Error reading file %s\n", path);
        return 1;
    }
    // Flag options change hdr before the location pairs do, so a pair wins where both set the same
    // value. A nonzero code from either parser leaves the file unwritten.
    if (parseHdr(argc, argv, hdr) || parseHdr2(argc, argv, hdr)) return 1;

    // Pairs start right after the file name and end at the first flag or at a location with no
    // value behind it: "name 10 5 20" sets location 10 and ignores 20.
    for (int i = 2; i + 1 < argc && !isFlag(argv[i]); i += 2) {
        const char *where = argv[i];
        const char *given = argv[i + 1];
        // The location is cut to a whole number, so 10.7 means 10; text without a number gives 0,
        // which the range check below refuses.
        int loc = static_cast<int>(std::atof(where));
        float value = 0;
        // Only the first letter is tested, in either case. The prompt comes up again for each file
        // of a series.
        if (given[0] == 'A' || given[0] == 'a') {
            std::fprintf(stderr, "Enter fdata(%d): ", loc);
            if (std::scanf("%f", &value) != 1) {
                std::fprintf(stderr, "Plorimet Error reading value for location %s.\n", where);
                return 1;
            }
        } else {
            value = static_cast<float>(std::atof(given));
        }
        // Locations count from 1, hence the loc - 1 below. Returning here also drops the pairs
        // already applied, since hdr is written only after the loop.
        if (loc < 1 || loc > 512) {
            std::fprintf(stderr, "Plorimet Error: bad FDATA location %s.\n", where);
            return 1;
        }
        std::fprintf(stderr, "%s fdata[%d] Old: %g New: %g\n", path, loc, hdr[loc - 1], value);
        hdr[loc - 1] = value;
    }

    // Puts the header back into the byte order it was read in, so it still matches the data behind
    // it.
    if (swapped) swapHdr(hdr);
    if (wrFDATA(path, hdr)) {
        std::fprintf(stderr, "Error writing header in %s\n", path);
        return 1;
    }
    return 0;
}

// Drops the status on purpose of the loops in main: one failed file neither stops the series nor
// changes the exit code.
void change(const char *path, int argc, char **argv) {
    if (changeFile(path, argc, argv)) std::fprintf(stderr, "No changes made to %s\n", path);
}

}  // namespace

int main(int argc, char **argv) {
    initArgs(argc, argv, 0);
    if (argc < 4 || flagLoc(argc, argv, "-help")) {
        printHelp(argv[0], argv);
        return 0;
    }
    initDataIO();
    const char *name = argv[1];
    if (std::strlen(name) > 1023) {
        std::fprintf(stderr, "Plorimet Error: file name is longer than 1023 characters.\n");
        return 1;
    }
    char path[PLANE_NAME_SIZE];
    const int fields = getFmtCount(name);
    if ((fields == 1 || fields == 2) && checkPlaneTemplate(name)) {
        std::fprintf(stderr, "Plorimet Error: bad file name template %s\n", name);
        return 1;
    }

    // A missing file ends only the run of j; the next i starts again at j = 1, so runs may differ
    // in length. Only a missing first file (1, 1) is an error.
    if (fields == 2) {
        for (int i = 1; i <= LAST_INDEX; i++) {
            for (int j = 1; j <= LAST_INDEX; j++) {
                planeName(path, sizeof path, name, i, j);
                if (!fileExists(path)) {
                    if (i == 1 && j == 1) {
                        std::fprintf(stderr, "Plorimet Error finding file %s\n", path);
                        return -1;
                    }
                    break;
                }
                change(path, argc, argv);
            }
        }
    } else if (fields == 1) {
        // The series ends at the first gap: with files 1, 2 and 4 present, file 4 stays unchanged.
        for (int k = 1; k <= LAST_INDEX; k++) {
            planeName(path, sizeof path, name, k, 0);
            if (!fileExists(path)) {
                if (k == 1) {
                    std::fprintf(stderr, "Plorimet Error finding file %s\n", path);
                    return -1;
                }
                break;
            }
            change(path, argc, argv);
        }
    } else {
        if (!fileExists(name)) {
            std::fprintf(stderr, "Plorimet Error finding file %s\n", name);
            return -1;
        }
        change(name, argc, argv);
    }
    return 0;
}
