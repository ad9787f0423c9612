/*
 * Turns the command line into one WordFormat and prints the matching help. The layout is built in
 * three layers, each overwriting the one before: the host's byte order as the swap default, the
 * table of presets, then the single flags. Where flags contradict each other, the order of the
 * tests here decides, not their order on the command line. So -alpha with -bo 100 first sets the
 * offset to 8704 and then to 100, and keeps the other values of -alpha.
 */
#include "wordformat.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/cmndargs.h"
#include "core/version.h"

namespace vl {

namespace {

struct Preset {
    const char *flag;
    int byteOffset, bytePad;                          // -2: leave as it is
    int intFlag, riFlag, negFlag, swapFlag, padFlag;  // -1: leave as it is
};

constexpr int KEEP = -1;
// Sizes need a marker of their own because -1 is a real byte offset here: -lambda sets it.
constexpr int KEEP_SIZE = -2;

// Applied in this order, a later preset overriding an earlier one.
constexpr Preset PRESETS[] = {
    {"-ge", KEEP_SIZE, KEEP_SIZE, KEEP, 1, KEEP, 1, KEEP},
    {"-alpha", 8704, 0, 1, 1, 1, 0, KEEP},
    {"-alpha2", 16384, 0, 1, 1, 1, 0, KEEP},
    {"-varian", 60, 28, 1, 1, KEEP, 1, KEEP},
    {"-lambda", -1, 0, KEEP, 1, 1, 0, KEEP},
    {"-gsx", KEEP_SIZE, KEEP_SIZE, 1, 1, KEEP, 0, KEEP},
    {"-ex", KEEP_SIZE, KEEP_SIZE, 1, 1, KEEP, 0, KEEP},
    {"-chem", KEEP_SIZE, KEEP_SIZE, 1, KEEP, KEEP, 0, KEEP},
    {"-ftNEW", 1036, 4, KEEP, 1, KEEP, 1, 1},
    {"-ftOLD", 8, 12, KEEP, 1, KEEP, 1, 1},
};

// Copies out the byte at the lowest address of the integer 1; it is 1 when the low byte is stored
// first and 0 otherwise.
bool hostIsLittleEndian() {
    const uint32_t one = 1;
    uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

void setIfGiven(int &target, int value, int keep) {
    if (value != keep) target = value;
}

}  // namespace

void printHelp(const char *prog) {
    printBanner();
    // The null entry holds the place of the synopsis line, which needs the program name and so is
    // printed by format; the other lines go out unformatted.
    const char *lines[] = {
        "Halcinet: Four-Byte Binary to Vorlund Conversion;\n",
        nullptr,
        "General Flags:\n",
        " -in  inName [inName2]  Input File(s), Default stdin.\n",
        " -out outName           Output File or Template, Default stdout.\n",
        " -ov                    Overwrite Existing Output.\n",
        " -nodir                 Suppress Directory Creation.\n",
        " -nofs                  Suppress File Size Check.\n",
        " -verb                  Verbose Mode.\n",
        "General Format Flags:\n",
        " -bo  byteOffset [0]    Byte Offset at Start of Input.\n",
        " -bp  bytePad [0]       Pad Bytes Between Rows.\n",
        " -pad / -nopad          Zero Fill Missing Data [-nopad].\n",
        " -il  / -noil           Interleave Rows of Two Inputs.\n",
        " -i2r / -i2f            Words are Integers.\n",
        " -ri                    Real/Imag Words Alternate.\n",
        " -neg                   Negate Imaginary Words.\n",
        " -bad threshold [0.0]   Set Points Beyond Threshold to Zero.\n",
        "Byte-Swap Options:\n",
        " -swap  / -noaswap      Reverse Bytes of Each Word.\n",
        " -noswap / -aswap       Do Not Reverse Bytes.\n",
        "Specific Format Flags:\n",
        " -ge       Same As: -ri -swap\n",
        " -alpha    Same As: -bo 8704  -i2r -ri -neg -aswap\n",
        " -alpha2   Same As: -bo 16384 -i2r -ri -neg -aswap\n",
        " -lambda   Same As: -bo -1 -ri -neg -aswap\n",
        " -gsx      Same As: -i2r -ri -aswap\n",
        " -ex       Same As: -i2r -ri -aswap\n",
        " -chem     Same As: -i2r -aswap\n",
        " -ftNEW    Same As: -bo 1036 -bp 4 -ri -swap -pad\n",
        " -ftOLD    Same As: -bo 8 -bp 12 -ri -swap -pad\n",
        "Null Data Flags:\n",
        " -noIn                  No Input, Output Zeros.\n",
        " -noOut                 Output Header Only.\n",
        "Parallel Processing: (Not yet implemented)\n",
        " -par sListName -first n -last n\n",
        "Notes:\n",
        " 1. Header Flags Below Describe the Data Sizes and Modes.\n",
        " 2. Use -xN for Total Real+Imag Points in X.\n",
        " 3. By default, byte-swap is ON for Pentium systems,\n",
        "    and OFF for other platforms.\n",
    };
    for (const char *line : lines) {
        if (line)
            std::fputs(line, stderr);
        else
            std::fprintf(stderr, " %s hdrFlags < binData > pipeFile\n", prog);
    }
}

// The struct starts from the defaults in the header, so a field that no preset and no flag touches
// stays 0.
WordFormat readWordFormat(int argc, char **argv) {
    WordFormat f;
    f.swapFlag = hostIsLittleEndian() ? 1 : 0;
    for (const Preset &p : PRESETS) {
        // Presets add up: -ge with -alpha takes both, and the swap of -ge becomes 0 because -alpha
        // stands later in the table.
        if (!flagLoc(argc, argv, p.flag)) continue;
        setIfGiven(f.byteOffset, p.byteOffset, KEEP_SIZE);
        setIfGiven(f.bytePad, p.bytePad, KEEP_SIZE);
        setIfGiven(f.intFlag, p.intFlag, KEEP);
        setIfGiven(f.riFlag, p.riFlag, KEEP);
        setIfGiven(f.negFlag, p.negFlag, KEEP);
        setIfGiven(f.swapFlag, p.swapFlag, KEEP);
        setIfGiven(f.padFlag, p.padFlag, KEEP);
        // The table has no column for this mark, and no single flag clears it: -lambda with -bo 0
        // still leaves it true.
        if (std::strcmp(p.flag, "-lambda") == 0) f.lambda = true;
    }
    intArgD(argc, argv, "-bo", &f.byteOffset);
    intArgD(argc, argv, "-bp", &f.bytePad);
    logArgD(argc, argv, "-i2r", &f.intFlag);
    logArgD(argc, argv, "-i2f", &f.intFlag);
    logArgD(argc, argv, "-ri", &f.riFlag);
    logArgD(argc, argv, "-neg", &f.negFlag);
    // Tested one after another, so the last match wins: -swap with -noswap gives 0, and -aswap
    // with -swap gives 1, in whatever order they were typed.
    if (flagLoc(argc, argv, "-aswap")) f.swapFlag = 0;
    if (flagLoc(argc, argv, "-noaswap")) f.swapFlag = 1;
    if (flagLoc(argc, argv, "-swap")) f.swapFlag = 1;
    if (flagLoc(argc, argv, "-noswap")) f.swapFlag = 0;
    if (flagLoc(argc, argv, "-pad")) f.padFlag = 1;
    if (flagLoc(argc, argv, "-nopad")) f.padFlag = 0;
    return f;
}

}  // namespace vl
