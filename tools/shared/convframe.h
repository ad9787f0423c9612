// The frame shared by the converters: building and completing the output
// header from the command line, the reshuffling command for special
// acquisition modes, and the free-space test before writing.
#pragma once

#include <string>

#include "tools/shared/planename.h"
#include "tools/shared/reshuffle.h"

namespace vl {

// How one converter departs from the common frame.
struct ConverterStyle {
    const char *name;       // message prefix, e.g. "Halcinet"
    const char *macroStem;  // reshuffling macro file stem, e.g. "bin_"
    bool setsZeroFill;      // NDZF from -xZFP .. -aZFP
};

// The state of one converter run.
struct ConverterRun {
    ConverterStyle style{};
    float hdr[512] = {};
    std::string outTemplate;  // empty: standard output
    std::string macroPath;    // empty: no special mode
    Reshuffle childCmd;       // empty: no reshuffling programs
    int seriesFlag = 0;
    int dimCount = 1;
    int xSize = 1, ySize = 1, zSize = 1, aSize = 1;
    int quadType = 0;
    int wordsPerPoint = 1;
    int xPoints = 1;
    int planeCount = 1;
};

// Clears the header and stores the default axis labels X, Y, Z and A and
// the dimension order 2, 1, 3, 4.
void startHeader(ConverterRun &run);

// Sets the output name (refusing over-long names and templates that hold
// other than integer conversions) and the series flag; 0 or 1.
int setOutputName(ConverterRun &run, const char *name);

// Repairs the header defaults and reads the dimension count.
void repairHeader(ConverterRun &run);

// Finds special acquisition modes on Y, Z and A, resets their quad codes and,
// unless `noReshuffle`, builds the reshuffling programs (their store chosen
// by `seriesStore`). 0, or 1 when the macro cannot be found.
int setSpecialModes(ConverterRun &run, bool noReshuffle, bool seriesStore, bool overwrite);

// Fills FDQUADFLAG, FDREALSIZE and FD2DPHASE from the acquisition flags.
void setAcquisitionGlobals(ConverterRun &run, int argc, char **argv);

// Reads the axis sizes and settles the X quad type; 0, or 1 on a bad type.
int setQuadAndSizes(ConverterRun &run);

// Final sizes, centres, zero fill, origins and time-domain sizes per axis.
void setAxisDefaults(ConverterRun &run, int argc, char **argv);

// Applies the -fdata pairs and checks for unused arguments; 0 or 1.
int finishHeader(ConverterRun &run, int argc, char **argv);

// Tests that the output can be created and that there is room for it; for a
// series also starts the running bounds in the header. 0 or 1.
int testOutput(ConverterRun &run, int overwrite, int dirFlag, int verbose);

}  // namespace vl
