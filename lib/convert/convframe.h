// The frame shared by the converters: building and completing the output
// header from the command line, the reshuffling command for special
// acquisition modes, and the free-space test before writing. The order in
// which a converter runs these steps is the run skeleton of convrun.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/planename.h"
#include "convert/reshuffle.h"

namespace vl {

// How the output of each plane is opened: one running plane number (every
// file the run creates is checked for existence) or Z and A indices (only
// the first file is checked; a one-field template of 4D data names 3D cube
// files, one per A index).
enum class PlaneOpener { PlaneNumber, ZAIndex };

// How one converter departs from the common frame.
struct ConverterStyle {
    const char *name = "Converter";  // message prefix, e.g. "Halcinet"
    const char *macroStem = "";      // reshuffling macro file stem, e.g. "bin_"
    bool setsZeroFill = false;       // NDZF from -xZFP .. -aZFP
    bool sequentialX = true;         // quad type 2 of X is taken as real data
    PlaneOpener opener = PlaneOpener::PlaneNumber;
    bool seriesBounds = false;         // each plane file records the running extremes
    bool helpIsError = true;           // -help ends with the argument error, status 1
    bool helpWithoutArguments = true;  // a bare command line asks for help
    bool namesCommand = false;         // -verb shows the reshuffling command as it starts
};

// The state of one converter run.
struct ConverterRun {
    ConverterStyle style{};
    int argc = 0;
    char **argv = nullptr;
    float hdr[512] = {};

    // The frame's own flags.
    std::string outName;  // -out as given, for summaries
    int overwrite = 0;    // -ov
    int dirFlag = 1;      // -nodir clears it
    int fsCheck = 1;      // -nofs clears it
    int verbose = 0;      // -verb
    bool checkArgs = true;
    bool headerOnly = false;  // write headers but no data, build no reshuffling command
    bool stop = false;        // a step has done all the run is for (status 0)

    std::string outTemplate;  // empty: standard output or the reshuffling command
    std::string macroPath;    // empty: no special mode
    Reshuffle childCmd;       // empty: no reshuffling programs
    int seriesFlag = 0;
    int fmtCount = 0;  // integer conversions in the output name as given
    int dimCount = 1;
    // Axis sizes as the header gives them (X in words of the file); checked
    // to be counts of the int range by the size check of the run.
    int64_t xSize = 1, ySize = 1, zSize = 1, aSize = 1;
    int quadType = 0;
    int wordsPerPoint = 1;
    int64_t xPoints = 1;
    int64_t planeCount = 1;

    // Running extremes of the real values converted so far.
    float minValue = 1e17f, maxValue = -1e17f;
};

// Clears the header and stores the default axis labels X, Y, Z and A and
// the dimension order 2, 1, 3, 4.
void startHeader(ConverterRun &run);

// Prints the help of the header flags after a converter's own help text.
void printHeaderHelp(const char *prog);

// Sets the output name (refusing over-long names and templates that hold
// other than integer conversions) and the series flag; 0 or 1.
int setOutputName(ConverterRun &run, const char *name);

// Repairs the header defaults and reads the dimension count.
void repairHeader(ConverterRun &run);

// Finds special acquisition modes on Y, Z and A, resets their quad codes and,
// unless `noReshuffle`, builds the reshuffling programs (their store chosen
// by `seriesStore`). 0, or 1 when the macro cannot be found.
int setSpecialModes(ConverterRun &run, bool noReshuffle, bool seriesStore, bool overwrite);

// One reshuffling macro: its file in the NMRTXT directory, and whether it
// runs for every mode of the macro function (-all).
struct ReshuffleMacro {
    std::string file;
    bool all = false;
};

// Builds the reshuffling programs: one macro run under vorlund for each of
// `macros`, chained, then the store of the output name (see
// storeThroughCommand). 0, or 1 when a macro cannot be found.
int buildReshuffle(ConverterRun &run, const std::vector<ReshuffleMacro> &macros, bool throughWriter,
                   const std::vector<std::string> &writerWords, bool overwrite);

// Makes `command` the run's output: with an output name, the last program
// stores it (throughWriter: the file-series writer, given `writerWords`
// after its name; otherwise the last program's -out), after refusing an
// existing first output unless `overwrite`. The run then writes its stream
// into the command: the output name and the series flag are cleared. 0 or 1.
int storeThroughCommand(ConverterRun &run, Reshuffle &command, bool throughWriter,
                        const std::vector<std::string> &writerWords, bool overwrite);

// Fills FDQUADFLAG, FDREALSIZE and FD2DPHASE from the acquisition flags.
void setAcquisitionGlobals(ConverterRun &run, int argc, char **argv);

// Reads the axis sizes and settles the X quad type; 0, or 1 on a bad type.
// The sizes are not checked here but by the size check of the run.
int setQuadAndSizes(ConverterRun &run);

// Final sizes, centres, zero fill, origins and time-domain sizes per axis.
void setAxisDefaults(ConverterRun &run, int argc, char **argv);

// Applies the -fdata pairs and checks for unused arguments (unless the run
// skips that check); 0 or 1.
int finishHeader(ConverterRun &run, int argc, char **argv);

// Tests that the first output can be created and that there is room for
// the whole result, then removes it; for a series whose files record the
// running extremes also starts them in the header. 0 or 1.
int testOutput(ConverterRun &run);

}  // namespace vl
