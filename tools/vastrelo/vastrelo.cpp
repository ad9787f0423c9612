// vastrelo: rescans data files for their smallest and largest values, stores
// them in each header and reports them.
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "format/nmrio.h"

using namespace vl;

namespace {

// Asks Vastrelo2 for the extremes of each file named on the command line, passing on which parts
// to scan and whether to save, and prints the pair it gets back. The switches are read before the
// file loop, which skips the words that isFlag accepts. A Report holds the output choices and, in
// brief mode, strings the fields of all files together on one line. The first file that fails ends
// the run with its status.
void usage(const char *prog) {
    const char *lines[] = {
        " -real   Report Max/Min for Real Part (Default).\n",
        " -imag   Report Max/Min for Imaginary Part.\n",
        " -all    Report Max/Min for Real and Imaginary Data.\n",
        " -save   Save the Updated Header (Default).\n",
        " -nosave Do Not Save the Updated Header.\n",
        " -abs    Report Absolute Values.\n",
        "Brief Report Mode:\n",
        " -brief      Brief Report Mode ON.\n",
        " -showName   Show the Spectrum Name.\n",
        " -noshowName No Spectrum Name Report (Default).\n",
        " -showMin    Show the Min Value.\n",
        " -noshowMin  No Min Value Report (Default).\n",
        " -showMax    Show the Max Value (Default).\n",
        " -noshowMax  No Max Value Report.\n",
    };
    std::fprintf(stderr, "Update and Print Scale Values (Max/Min Heights):\n");
    std::fprintf(stderr, "%s [flags] file1 file2 ...\n", prog);
    for (const char *line : lines) std::fputs(line, stderr);
}

struct Report {
    bool brief = false, showName = false, showMin = false, showMax = true;
    // Counts the brief fields of the whole run, not of one file, so it tells both where a space is
    // due and whether main has a line to close.
    int fields = 0;

    template <typename T>
    void field(const char *format, T value) {
        if (fields++) std::printf(" ");
        std::printf(format, value);
    }

    // The full form shows both values whatever the show switches say; these matter only in brief
    // mode, which prints no newline between files.
    void file(const char *name, float minimum, float maximum) {
        if (!brief) {
            std::printf("%s: Min: % 12g Max: % 12g\n", name, minimum, maximum);
            return;
        }
        if (showName) field("%s", name);
        if (showMin) field("%e", minimum);
        if (showMax) field("%e", maximum);
    }
};

int flag(int argc, char **argv, const char *name) {
    int on = 0;
    logArgD(argc, argv, name, &on);
    return on;
}

}  // namespace

int main(int argc, char **argv) {
    initArgs(argc, argv, ARGCHECK_ENV);
    if (argc < 2 || flagLoc(argc, argv, "-help")) {
        usage(argv[0]);
        return 1;
    }
    initDataIO();
    flag(argc, argv, "-real");
    flag(argc, argv, "-save");
    flag(argc, argv, "-showMax");
    const int imag = flag(argc, argv, "-imag");
    const int all = flag(argc, argv, "-all");
    const int save = !flag(argc, argv, "-nosave");
    // The off form beats the on form wherever the two stand on the command line.
    const bool absolute = flag(argc, argv, "-abs") && !flag(argc, argv, "-noabs");
    Report report;
    report.brief = flag(argc, argv, "-brief") && !flag(argc, argv, "-nobrief");
    report.showName = flag(argc, argv, "-showName") && !flag(argc, argv, "-noshowName");
    report.showMin = flag(argc, argv, "-showMin") && !flag(argc, argv, "-noshowMin");
    report.showMax = !flag(argc, argv, "-noshowMax");
    // No switch gives real 1 and imaginary 0, -imag gives 0 and 1, and -all gives 1 and 1.
    const int real = all || !imag;
    const int imaginary = imag || all;

    for (int i = 1; i < argc; i++) {
        const char *name = argv[i];
        if (isFlag(name)) continue;
        flagLoc(argc, argv, name);
        float minimum = 0, maximum = 0;
        if (int status = Vastrelo2(name, real, imaginary, save, &minimum, &maximum)) {
            // Flushing first puts the reports of earlier files ahead of the error text when both
            // streams go to one place.
            std::fflush(stdout);
            std::fprintf(stderr, "SCALE Error finding min/max in file %s\n", name);
            return status;
        }
        if (absolute) {
            minimum = std::fabs(minimum);
            maximum = std::fabs(maximum);
            // Magnitudes can reverse the order: -5 and 3 become 5 and 3, which the swap turns into
            // 3 and 5.
            if (minimum > maximum) std::swap(minimum, maximum);
        }
        report.file(name, minimum, maximum);
    }
    checkArgs(argc, argv);
    if (report.brief && report.fields) std::printf("\n");
    return 0;
}
