/*
 * Turns the command line into an Options record and prints the usage text. readOptions works over
 * the defaults already in the record, so a flag that is absent leaves its setting alone. Flags are
 * looked up by name, not walked in order, so where two contradict each other the order of the
 * tests here decides, not their place on the command line. Per-axis flags are built from an axis
 * letter and a common ending. The usage goes to standard error, which keeps it out of data piped
 * through standard output.
 */
#include "options.h"

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cmndargs.h"
#include "format/parsehdr.h"

namespace vl::ostravel {

namespace {

// The per-axis entries show the x form; readOptions accepts the same endings for y, z and a. The
// defaults in brackets are plain text, so a changed default in Options has to be changed here by
// hand.
const char *const kUsageFlags[] = {
    "Ostravel-Specific Flags:\n",
    " -in       inName  [None]   Peak Table Input, or Keyword None.\n",
    " -out      outName [stdout] Vorlund Format Output, or Keyword stdout.\n",
    " -hiVar    hiVar   [HEIGHT] Table Variable for Peak Height.\n",
    " -scaleVar sVar    [None]   Table Variable for Height Scale.\n",
    " -scale    s       [1.0]    Amplituide Scale Factor (Zero for Auto).\n",
    " -axis     ord     [XYZA]   Axis Order List.\n",
    " -rms      nVal    [0.0]    RMS of Noise to Add (Also: -noise).\n",
    " -iseed    iseed   [54321]  Random Number Seed for Noise.\n",
    " -ts                        Scale Time-Domain by Decay Integral (Default).\n",
    " -nots                      No Time-Domain Scale.\n",
    " -notdd                     Interpret Linewidth in Frequency Domain (Default).\n",
    " -tdd                       Interpret Linewidth as Time Domain Decay.\n",
    " -tdj                       Interpret J-Modulation in Time Domain (Default).\n",
    " -notdj                     Interpret J-Modulation in Frequency Domain.\n",
    " -useOld                    Use Legacy Formulas for Decay.\n",
    " -ov                        Force Overwrite.\n",
    " -nofs                      No File Size Check.\n",
    " -verb                      Verbose Mode ON.\n",
    " -noverb                    Verbose Mode OFF (Default).\n",
    "Exponential or Gaussian Decay (Use -x -y -z -a):\n",
    " -xExp                      Use Exponential Decay (Default).\n",
    " -xGauss                    Use Gaussian Decay.\n",
    "Offset in Frequency Domain Points (Use -x -y -z -a):\n",
    " -xOff     xOff [0.0]       X-Axis Peak Position Offset.\n",
    "Sign Adjustment (Use -x -y -z -a):\n",
    " -xNeg                      Negate Imaginary Data.\n",
    " -xAlt                      Negate Alternate Points.\n",
    "Alternative Specification of Sign Adjustment (Use -x -y -z -a):\n",
    " -xFTARG   arg  [None]      Keyword: None, neg alt neg,alt.\n",
    "Signals with Initial Constant Time Period (Use -x -y -z -a):\n",
    " -xCT      xCT  [0]         Number of Constant-Time Points in X-Axis.\n",
    "\n",
};

// The templates in notes 8 and 9 contain percent signs. They come out unchanged because printUsage
// passes each line as an argument to "%s", never as the format.
const char *const kNotes[] = {
    "Notes:\n",
    " 1. Simulation freq-domain sizes -xN -yN etc should correspond to\n",
    "    the size of the all-real spectrum that input table is based upon.\n",
    " 2. All dimensions in the output will be complex.\n",
    " 3. The input table requires HEIGHT, a point position\n",
    "    and linewidth in points for each dimension (X_AXIS XW ...)\n",
    " 4. If the input table contains XTW YTW ... these will be\n",
    "    used instead of XW YW etc. This allows differentiation of\n",
    "    time-domain decays and observed frequency-domain widths.\n",
    " 5. The global phase of all signals is specified by command line\n",
    "    options -xP0 -xP1 etc. If the input table has columns X_P0 X_P1\n",
    "    etc, these column values will be added to the signal's phase.\n",
    " 6. If the input table contains X_COSJ1 ... X_COSJ4 Y_COSJ1 etc.,\n",
    "    with values in time-domain points, cosine modulation will\n",
    "    be applied. Likewise for X_SINJ... etc, sine modulation will\n",
    "    be applied. Using -notdj will interpret modulation in freq-\n",
    "    domain points instead.\n",
    " 7. Any output, 1D-4D, can be sent to a single file or pipeline.\n",
    " 8. 3D output can also be to single value template such as:\n",
    "     ft/test%03d.fid      (2D Plane Series)\n",
    " 9. 4D output can also be to single or double value template:\n",
    "     ft/test%02d%03d.fid  (2D Plane Series).\n",
    "     ft/test%03d.fid      (3D Cube Series).\n",
    "\n",
};

// Indexed by the 0-based axis number, in the same order as Options::axis.
const char kAxisChars[kMaxAxes] = {'x', 'y', 'z', 'a'};

// Axis 0 with "CT" gives "-xCT"; axis 3 with "Gauss" gives "-aGauss".
std::string axisFlag(int axis, const char *name) { return std::string("-") + kAxisChars[axis] + name; }

// value keeps its default when the flag is not found, because word is copied only after a
// successful lookup.
void textFlag(int argc, const char *const *argv, const char *flag, std::string *value) {
    const char *word = nullptr;
    if (ptrArgD(argc, argv, flag, &word)) *value = word;
}

// A location of 0 means absent; it cannot be a real flag, as argv[0] is the program name.
bool has(int argc, const char *const *argv, const std::string &flag) { return flagLoc(argc, argv, flag.c_str()) != 0; }

}  // namespace

void printUsage(const char *program) {
    fprintf(stderr, "Ostravel: ND Complex Time-Domain Simulation.\n");
    fprintf(stderr, "%s hdrFlags > pipeFile\n", program);
    for (const char *line : kUsageFlags) fprintf(stderr, "%s", line);
    // The header builder lists its own flags when it sees -help.
    const char *const helpArgv[] = {program, "-help", nullptr};
    // Takes whatever parseHdr stores during the help call and is then dropped, so no header in use
    // is touched.
    float scratch[512];
    parseHdr(2, helpArgv, scratch);
    for (const char *line : kNotes) fprintf(stderr, "%s", line);
}

// Expects o to hold its defaults. Values are stored without a range check; the caller tests ndim
// afterwards.
void readOptions(int argc, const char *const *argv, Options *o) {
    intArgD(argc, argv, "-ndim", &o->ndim);
    intArgD(argc, argv, "-iseed", &o->seed);
    for (int d = 0; d < kMaxAxes; d++) intArgD(argc, argv, axisFlag(d, "CT").c_str(), &o->axis[d].ctCount);
    for (int d = 0; d < kMaxAxes; d++) {
        // An offset v moves positions by v - 1: 1 leaves them, 0 is no offset.
        float v = 0.0f;
        fltArgD(argc, argv, axisFlag(d, "Off").c_str(), &v);
        // For example 3.5 becomes 2.5 and 0.5 becomes -0.5.
        o->axis[d].offset = v != 0.0f ? v - 1.0f : 0.0f;
    }
    for (int d = 0; d < kMaxAxes; d++) {
        std::string ftArg = "None";
        textFlag(argc, argv, axisFlag(d, "FTARG").c_str(), &ftArg);
        // A substring search, case-sensitive, so "neg,alt" sets both switches and the default
        // "None" sets neither. These tests only switch on; no flag here switches them off again.
        if (std::strstr(ftArg.c_str(), "neg")) o->axis[d].negate = true;
        if (std::strstr(ftArg.c_str(), "alt")) o->axis[d].alternate = true;
    }
    for (int d = 0; d < kMaxAxes; d++) {
        AxisOptions &a = o->axis[d];
        // Adds to what FTARG set: "-xFTARG neg" together with -xAlt gives both changes.
        if (has(argc, argv, axisFlag(d, "Neg"))) a.negate = true;
        if (has(argc, argv, axisFlag(d, "Alt"))) a.alternate = true;
        if (has(argc, argv, axisFlag(d, "Exp"))) a.gaussian = 0;
        // Tested after Exp, so Gauss wins when an axis has both flags.
        if (has(argc, argv, axisFlag(d, "Gauss"))) a.gaussian = 1;
    }
    if (has(argc, argv, "-useOld")) o->legacy = true;
    // Tested after -useOld, so either of these two flags wins over it.
    if (has(argc, argv, "-nouseOld") || has(argc, argv, "-useNew")) o->legacy = false;
    // Must follow the reading of -iseed, or the default seed would be used whatever the user gave.
    srandom(static_cast<unsigned>(o->seed));

    textFlag(argc, argv, "-in", &o->inName);
    textFlag(argc, argv, "-out", &o->outName);
    // An empty name is the sign for standard output in the rest of the program. The keyword
    // matches in upper or lower case.
    if (strcasecmp(o->outName.c_str(), "stdout") == 0 || o->outName == "-") o->outName.clear();
    textFlag(argc, argv, "-axis", &o->axisLetters);
    textFlag(argc, argv, "-hiVar", &o->hiVar);
    textFlag(argc, argv, "-scaleVar", &o->scaleVar);
    fltArgD(argc, argv, "-rms", &o->noise);
    // Shares its target with -rms and is read second, so its value stands when both are given.
    fltArgD(argc, argv, "-noise", &o->noise);
    fltArgD(argc, argv, "-scale", &o->scale);
    if (has(argc, argv, "-nots")) o->ts = 0;
    // The negative flag wins if both are present; -noverb below works the same way.
    o->tdd = has(argc, argv, "-tdd") && !has(argc, argv, "-notdd");
    if (has(argc, argv, "-notdj")) o->tdj = 0;
    o->verbose = has(argc, argv, "-verb") && !has(argc, argv, "-noverb");
    // The results of these four lookups are dropped. ts and tdj already start at 1, so -ts and
    // -tdj name the default and do not undo -nots or -notdj.
    has(argc, argv, "-ts");
    has(argc, argv, "-tdj");
    has(argc, argv, "-ov");
    has(argc, argv, "-nofs");
}

}  // namespace vl::ostravel
