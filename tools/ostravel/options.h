// ostravel's command line: its own flags, per-axis settings and the usage.
#pragma once

#include <string>

namespace vl::ostravel {

constexpr int kMaxAxes = 4;

struct AxisOptions {
    int ctCount = 0;
    int gaussian = 0;
    float offset = 0.0f;  // added to every position of the axis
    bool negate = false, alternate = false;
};

struct Options {
    std::string inName = "None", outName, hiVar = "HEIGHT", scaleVar = "None", axisLetters = "XYZABC";
    float scale = 1.0f, noise = 0.0f;
    int seed = 54321, ndim = 2;
    int ts = 1, tdd = 0, tdj = 1;
    bool legacy = false, verbose = false;
    AxisOptions axis[kMaxAxes];
};

// Prints the usage on standard error, the header builder's flags included.
void printUsage(const char *program);

// Reads the program's own flags (the header flags are read separately) and
// seeds the random generator.
void readOptions(int argc, const char *const *argv, Options *o);

}  // namespace vl::ostravel
