// Halcinet's command line: the word layout of the input, from the presets
// and the single flags, and the help text.
#pragma once

namespace vl {

// The word layout of the input, set by the presets and the single flags.
struct WordFormat {
    int byteOffset = 0;
    int bytePad = 0;
    int intFlag = 0;
    int riFlag = 0;
    int negFlag = 0;
    int swapFlag = 0;
    int padFlag = 0;
    bool lambda = false;
};

// Reads the presets, then the single flags that override them.
WordFormat readWordFormat(int argc, char **argv);

void printHelp(const char *prog);

}  // namespace vl
