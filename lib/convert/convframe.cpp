/*
 * Builds a converter's output header from the command line and settles where the converted data
 * goes, with one ConverterRun carrying the state from step to step. Header words are read back by
 * later steps: the quad code copied by setAcquisitionGlobals decides the point layout in
 * setQuadAndSizes, whose sizes then feed setAxisDefaults. A special acquisition mode replaces the
 * output file by a chain of programs, after which the run's output name is empty. Steps that can
 * fail print a message and return 1, and the run must then end, since its state may be half
 * changed.
 */
#include "convert/convframe.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "convert/convopen.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "core/textdir.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/nmrio.h"
#include "format/parsehdr.h"
#include "format/testsize.h"

namespace vl {

namespace {

// Longest output name, macro path or whole command text accepted, in characters without the
// terminating zero.
constexpr size_t TEXT_LIMIT = 1023;

struct AxisFlags {
    int dim;
    char letter;        // flag letter: x, y, z, a
    const char *upper;  // macro file letter: Y, Z, A
};

// Entry k describes header dimension k + 1, so a loop that starts at 1 leaves out X.
constexpr AxisFlags AXES[4] = {{1, 'x', "X"}, {2, 'y', "Y"}, {3, 'z', "Z"}, {4, 'a', "A"}};

// A size word as a whole number. Values beyond any real size are held at
// 2^40, still far outside the int range that the size check of the run
// allows, so that the check can name them.
int64_t countOf(float value) {
    // 2^40 is exact as a float, so the limit itself converts without rounding. The comparisons
    // come before the cast because casting a float outside the int64_t range is undefined;
    // infinities are caught by them too. Examples: 512.7 gives 512, 1e20 gives 1099511627776, NaN
    // gives 0.
    constexpr float LIMIT = 1099511627776.0f;
    if (std::isnan(value)) return 0;
    if (value >= LIMIT) return static_cast<int64_t>(LIMIT);
    if (value <= -LIMIT) return -static_cast<int64_t>(LIMIT);
    return static_cast<int64_t>(value);
}

std::string axisFlag(const AxisFlags &axis, const char *suffix) { return std::string("-") + axis.letter + suffix; }

bool hasFlag(int argc, char **argv, const std::string &flag) { return flagLoc(argc, argv, flag.c_str()) != 0; }

}  // namespace

// X goes with the F2 label and Y with F1, matching the order 2, 1 stored below; changing one
// without the other would swap the axis names.
void startHeader(ConverterRun &run) {
    PlorimetNull(run.hdr);
    txt2Flt("X", run.hdr + FDF2LABEL, 8);
    txt2Flt("Y", run.hdr + FDF1LABEL, 8);
    txt2Flt("Z", run.hdr + FDF3LABEL, 8);
    txt2Flt("A", run.hdr + FDF4LABEL, 8);
    // The per-axis header flags find their parameters through the order.
    const float order[4] = {2, 1, 3, 4};
    for (int i = 0; i < 4; i++) run.hdr[FDDIMORDER1 + i] = order[i];
}

void printHeaderHelp(const char *prog) {
    const char *helpArgv[] = {prog, "-help"};
    float scratch[512];
    parseHdr(2, helpArgv, scratch);
}

// Nothing is stored in the run until both the length and the template have passed. fmtCount keeps
// the count of the name as given even when storeThroughCommand later clears the name.
int setOutputName(ConverterRun &run, const char *name) {
    const char *prefix = run.style.name;
    if (std::strlen(name) > TEXT_LIMIT) {
        std::fprintf(stderr, "%s Error: output name is longer than %d characters.\n", prefix,
                     static_cast<int>(TEXT_LIMIT));
        return 1;
    }
    if (checkPlaneTemplate(name)) {
        std::fprintf(stderr, "%s Error: bad output name %s\n", prefix, name);
        return 1;
    }
    run.outTemplate = name;
    run.fmtCount = getFmtCount(name);
    run.seriesFlag = (isZFmt(name) || isAZFmt(name)) ? 1 : 0;
    return 0;
}

// The dimension count is read after the repair, so that it is the repaired value that later steps
// use.
void repairHeader(ConverterRun &run) {
    fixfdata(run.hdr);
    run.dimCount = getParmI(run.hdr, FDDIMCOUNT, 0);
}

// Quad codes 3 and 4 on Y, Z or A mark the special modes. When several axes have one, the last
// wins: code 3 on Y and 4 on Z warns about two modes and runs only the Z macro.
int setSpecialModes(ConverterRun &run, bool noReshuffle, bool seriesStore, bool overwrite) {
    const char *prefix = run.style.name;
    int modeCount = 0;
    std::string macroFile;
    bool allCodes = false;
    for (int k = 1; k < 4; k++) {
        int code = getParmI(run.hdr, NDQUADFLAG, AXES[k].dim);
        if (code != 3 && code != 4) continue;
        // With the stem "bin_", code 3 on Y gives bin_seY.M, run with -all, and code 4 on Z gives
        // bin_ranceZ.M, run without it.
        macroFile = std::string(run.style.macroStem) + (code == 4 ? "rance" : "se") + AXES[k].upper + ".M";
        allCodes = code == 3;
        // The code is reset even when noReshuffle is set, so codes 3 and 4 do not stay in the
        // header of unshuffled data.
        setParm(run.hdr, NDQUADFLAG, AXES[k].dim, 0.0f);
        modeCount++;
    }
    if (noReshuffle || modeCount == 0) {
        run.macroPath.clear();
        return 0;
    }
    if (modeCount > 1) {
        std::fprintf(stderr, "%s Warning: %d special acquisition modes;\n", prefix, modeCount);
        std::fprintf(stderr, " Only one special mode is allowed.\n");
    }
    if (buildReshuffle(run, {{macroFile, allCodes}}, seriesStore, {"-to", "0"}, overwrite)) return 1;
    // Word 4 of the first program is the macro path as laid out in buildReshuffle; a change to the
    // word order there must be followed here.
    run.macroPath = run.childCmd.programs.front()[4];
    return 0;
}

// The chain is built in a local object, so a missing macro leaves the run untouched. Without
// throughWriter, `macros` must hold at least one entry when there is an output name, because the
// name is added to the last program.
int buildReshuffle(ConverterRun &run, const std::vector<ReshuffleMacro> &macros, bool throughWriter,
                   const std::vector<std::string> &writerWords, bool overwrite) {
    const char *prefix = run.style.name;
    // The macros live in the text directory; without them the data cannot
    // be put in order, and writing them unshuffled would give wrong spectra.
    const std::string macroDir = nmrTextDir();
    Reshuffle command;
    for (const ReshuffleMacro &macro : macros) {
        if (macroDir.empty()) {
            std::fprintf(stderr, "%s Error: no text directory (NMRTXT); cannot find reshuffling macro %s\n", prefix,
                         macro.file.c_str());
            return 1;
        }
        const std::string path = macroDir + "/" + macro.file;
        if (!fileExists(path.c_str())) {
            std::fprintf(stderr, "%s Error: reshuffling macro %s not found.\n", prefix, path.c_str());
            return 1;
        }
        if (path.size() > TEXT_LIMIT) {
            std::fprintf(stderr, "%s Error: reshuffling macro %s is longer than %d characters.\n", prefix, path.c_str(),
                         static_cast<int>(TEXT_LIMIT));
            return 1;
        }
        // Names go to the programs as single words, whatever they hold.
        std::vector<std::string> vorlund = {"vorlund", "-fn", "MAC", "-macro", path};
        if (macro.all) vorlund.push_back("-all");
        vorlund.insert(vorlund.end(), {"-noRd", "-noWr"});
        command.programs.push_back(vorlund);
    }
    return storeThroughCommand(run, command, throughWriter, writerWords, overwrite);
}

// Must run while the run still has its output name. The later fidOpen calls choose the command
// only when the template is empty, which is why the name is handed over to the last program and
// then cleared.
int storeThroughCommand(ConverterRun &run, Reshuffle &command, bool throughWriter,
                        const std::vector<std::string> &writerWords, bool overwrite) {
    const char *prefix = run.style.name;
    // The programs of the command store the result; the file writer of a
    // series does not refuse existing files, so the refusal is made here.
    if (!run.outTemplate.empty() && !overwrite) {
        char first[PLANE_NAME_SIZE];
        // Indices 1 and 1 name the first file of a series, so only that one is looked for. A
        // template that cannot be formatted is passed over here without a message.
        if (planeName(first, sizeof first, run.outTemplate.c_str(), 1, 1) == 0 && fileExists(first)) {
            std::fprintf(stderr, "%s Error: output file %s exists.\n", prefix, first);
            return 1;
        }
    }
    run.seriesFlag = 0;
    if (!run.outTemplate.empty()) {
        if (throughWriter) {
            // For a series this gives, for example, trunovix -out name -to 0, with -ov last when
            // overwriting.
            command.programs.push_back({"trunovix", "-out", run.outTemplate});
            command.programs.back().insert(command.programs.back().end(), writerWords.begin(), writerWords.end());
        } else {
            command.programs.back().insert(command.programs.back().end(), {"-out", run.outTemplate});
        }
        if (overwrite) command.programs.back().push_back("-ov");
        run.outTemplate.clear();
    }
    // The length is tested last so that it covers the output name and the writer's words as well.
    // By then the output name is already cleared, so a run that fails here cannot fall back to
    // writing the file itself.
    if (command.text().size() > TEXT_LIMIT) {
        std::fprintf(stderr, "%s Error: reshuffling command is longer than %d characters.\n", prefix,
                     static_cast<int>(TEXT_LIMIT));
        return 1;
    }
    run.childCmd = std::move(command);
    return 0;
}

// An explicit -aqMODE, -aqN or -aq2D wins over the value derived from the axis flags. The axis
// flags and the dimension count must already be in the run.
void setAcquisitionGlobals(ConverterRun &run, int argc, char **argv) {
    float *hdr = run.hdr;
    if (hasFlag(argc, argv, "-xMODE") && !hasFlag(argc, argv, "-aqMODE"))
        setParm(hdr, FDQUADFLAG, 0, getParm(hdr, NDQUADFLAG, 1));
    if (hasFlag(argc, argv, "-xT") && !hasFlag(argc, argv, "-aqN"))
        setParm(hdr, FDREALSIZE, 0, getParm(hdr, NDAPOD, 1));
    if (hasFlag(argc, argv, "-yMODE") && !hasFlag(argc, argv, "-aq2D")) {
        // Phase 1 is for data of one dimension or a Y quad code of 1; a 2D header with Y code 0
        // gets 2.
        int phase = (run.dimCount < 2 || getQuad(hdr, NDQUADFLAG, 2) == 1) ? 1 : 2;
        setParm(hdr, FD2DPHASE, 0, static_cast<float>(phase));
    }
}

// Call it once, after setAcquisitionGlobals: for quad type 0 it halves the X size in the header,
// and a second call would halve it again. An X size of 1024 words becomes 512 points of 2 words,
// while run.xSize stays 1024.
int setQuadAndSizes(ConverterRun &run) {
    float *hdr = run.hdr;
    run.dimCount = getParmI(hdr, FDDIMCOUNT, 0);
    run.quadType = getParmI(hdr, FDQUADFLAG, 0);
    run.xSize = countOf(getParm(hdr, NDSIZE, 1));
    run.ySize = run.dimCount >= 2 ? countOf(getParm(hdr, NDSIZE, 2)) : 1;
    run.zSize = run.dimCount >= 3 ? countOf(getParm(hdr, NDSIZE, 3)) : 1;
    run.aSize = run.dimCount >= 4 ? countOf(getParm(hdr, NDSIZE, 4)) : 1;

    const bool sequential = run.quadType == 2 && run.style.sequentialX;
    if (run.quadType == 0) {
        run.xPoints = run.xSize / 2;
        run.wordsPerPoint = 2;
        setParm(hdr, NDSIZE, 1, static_cast<float>(run.xPoints));
    } else if (run.quadType == 1 || sequential) {
        // Both quad words are rewritten to 1, so the header describes the data as real, just as
        // the run treats it.
        if (sequential) {
            setParm(hdr, NDQUADFLAG, 1, 1.0f);
            setParm(hdr, FDQUADFLAG, 0, 1.0f);
        }
        run.xPoints = run.xSize;
        run.wordsPerPoint = 1;
    } else {
        std::fprintf(stderr, "%s Error:", run.style.name);
        std::fprintf(stderr, " bad quad type %d.\n", run.quadType);
        return 1;
    }
    // With both factors held to the int range the product stays below 2^62 and cannot overflow.
    // Otherwise the plane count is 0 and the sizes are left as they are for the size check.
    auto fitsInt = [](int64_t v) { return v >= -INT_MAX && v <= INT_MAX; };
    run.planeCount = fitsInt(run.zSize) && fitsInt(run.aSize) ? run.zSize * run.aSize : 0;
    return 0;
}

// Each value is taken from its flag or else derived from the ones before it, so the order size,
// FD, centre, origin matters. Without flags, an X size of 1024 gives FD 512 and centre 257; a Y
// size of 64 gives 32 and 17, and a Y size of 1 gives 1 and 1.
void setAxisDefaults(ConverterRun &run, int argc, char **argv) {
    float *hdr = run.hdr;
    const int64_t sizes[4] = {run.xSize, run.ySize, run.zSize, run.aSize};
    for (int k = 0; k < 4; k++) {
        const AxisFlags &axis = AXES[k];
        // The size check refuses what does not fit; until then a size only
        // has to give defined arithmetic.
        const int size = static_cast<int>(std::clamp<int64_t>(sizes[k], INT_MIN, INT_MAX));

        int fd = 0;
        bool fdGiven = intArgD(argc, argv, axisFlag(axis, "FD").c_str(), &fd) != 0;
        if (!fdGiven) fd = k == 0 ? size / 2 : (size <= 1 ? 1 : size / 2);

        int mid = 0;
        if (!intArgD(argc, argv, axisFlag(axis, "MID").c_str(), &mid)) {
            if (k == 0)
                mid = (fdGiven ? fd / 2 : size / 4) + 1;
            else
                mid = fd / 2 + 1;
        }
        setParm(hdr, NDCENTER, axis.dim, static_cast<float>(mid));

        if (run.style.setsZeroFill) {
            // A given FD is stored negated, so -xFD 1024 gives -1024 unless -xZFP sets another
            // value.
            int zf = fdGiven ? -fd : 0;
            intArgD(argc, argv, axisFlag(axis, "ZFP").c_str(), &zf);
            setParm(hdr, NDZF, axis.dim, static_cast<float>(zf));
        }

        float orig = 0.0f;
        if (!fltArgD(argc, argv, axisFlag(axis, "ORIG").c_str(), &orig)) {
            float obs = getParm(hdr, NDOBS, axis.dim);
            float car = getParm(hdr, NDCAR, axis.dim);
            float sw = getParm(hdr, NDSW, axis.dim);
            float fdSize = static_cast<float>(fd);
            // FD can be 0, from its flag or from an X size below 2, and the division is then left
            // out. With obs 500, car 4, sw 8000, FD 512 and centre 257 the origin is 2000 - 8000 *
            // 255 / 512 = -1984.375.
            orig = fd != 0 ? obs * car - sw * (fdSize - static_cast<float>(mid)) / fdSize : obs * car;
        }
        setParm(hdr, NDORIG, axis.dim, orig);

        int td = getParmI(hdr, NDAPOD, axis.dim);
        intArgD(argc, argv, axisFlag(axis, "TD").c_str(), &td);
        setParm(hdr, NDTDSIZE, axis.dim, static_cast<float>(td));
    }
}

// Call it after the steps that read flags or derive header words: the -fdata pairs can then
// override derived values, and the argument check comes when the flags have been looked up.
int finishHeader(ConverterRun &run, int argc, char **argv) {
    if (parseHdr2(argc, argv, run.hdr)) {
        std::fprintf(stderr, "%s Error setting User Header.\n", run.style.name);
        return 1;
    }
    if (run.checkArgs)
        checkArgs(argc, argv);
    else if (run.verbose)
        std::fprintf(stderr, "%s: Skipping Unused/Redundant Argument Checking.\n", run.style.name);
    return 0;
}

// Needs a non-empty output name, since fidOpen would otherwise write the header to standard
// output. With overwrite set, an existing first file is replaced and then removed by this test.
int testOutput(ConverterRun &run) {
    const char *prefix = run.style.name;
    char path[PLANE_NAME_SIZE] = "";
    int fd = 0;
    const bool zaIndex = run.style.opener == PlaneOpener::ZAIndex;
    const int failed = zaIndex ? fidOpen(run.outTemplate.c_str(), path, {}, &fd, 1, 1, run.hdr, run.overwrite,
                                         run.seriesFlag, run.fmtCount, run.dimCount, run.dirFlag, run.verbose)
                               : fidOpen(run.outTemplate.c_str(), path, {}, &fd, 1, run.hdr, run.overwrite,
                                         run.seriesFlag, run.dirFlag, run.verbose);
    if (failed) {
        std::fprintf(stderr, "%s Error Testing %s\n", prefix, *path ? path : run.outTemplate.c_str());
        return 1;
    }
    if (run.seriesFlag && run.style.seriesBounds) {
        // These bounds start the running maximum and minimum of the series.
        setParm(run.hdr, FDSCALEFLAG, 0, 1.0f);
        setParm(run.hdr, FDMAX, 0, -1e17f);
        setParm(run.hdr, FDMIN, 0, 1e17f);
        setParm(run.hdr, FDDISPMAX, 0, -1e17f);
        setParm(run.hdr, FDDISPMIN, 0, 1e17f);
        // fidOpen has already written the header, so the write goes back to byte 0 and replaces
        // all 512 words of 4 bytes.
        if (DataPos(fd, 0) || DataWrite(fd, run.hdr, 2048)) {
            std::fprintf(stderr, "%s Error Updating %s\n", prefix, path);
            dataClose(fd);
            delFile(path);
            return 1;
        }
    }
    dataClose(fd);

    int status = testNMRout(path, run.hdr, run.seriesFlag, 1);
    // The file is removed before the status is judged, so no outcome of the space test leaves it
    // behind. Status 2 ends the run; -1 only warns.
    delFile(path);
    if (status == 2) {
        std::fprintf(stderr, "\n%s Error: insufficient space for file %s\n", prefix, path);
        return 1;
    }
    if (status == -1) std::fprintf(stderr, "\n%s Warning: can't check size for file %s\n", prefix, path);
    return 0;
}

}  // namespace vl
