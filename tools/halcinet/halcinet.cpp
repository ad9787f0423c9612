// halcinet: raw four-byte binary words (integers or floats) to a Vorlund
// stream, data file or plane series.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "bin2fid.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdatap.h"
#include "format/parsehdr.h"
#include "tools/shared/convframe.h"
#include "tools/shared/convopen.h"
#include "wordformat.h"

using namespace vl;

namespace {

constexpr const char *NAME = "Halcinet";
constexpr const char *TAG = "bin";

// Reverses the bytes of each word of each row, leaving the pads alone so
// that rows after an odd pad are still reversed word by word.
void swapRows(uint8_t *buffer, int64_t bytes, int64_t rowBytes, int64_t rowStep) {
    for (int64_t start = 0; start < bytes; start += rowStep) {
        int64_t n = rowBytes < bytes - start ? rowBytes : bytes - start;
        uint8_t *p = buffer + start;
        for (int64_t i = 0; i + 4 <= n; i += 4) {
            std::swap(p[i], p[i + 3]);
            std::swap(p[i + 1], p[i + 2]);
        }
    }
}

// One input of the run: its descriptor and how its failures are reported.
struct Input {
    std::string name;
    int fd = 0;

    bool isStdin() const { return name.empty(); }

    // Reads exactly `bytes` bytes; returns 0 or the failing read's status.
    // A short read that zero fill covers (`padded`) is no error to report.
    int read(uint8_t *buffer, int64_t bytes, bool offset, bool padded) const {
        if (bytes <= 0) return 0;
        if (dataReadCB(fd, buffer, bytes, 0, 0) == 0) return 0;
        if (padded) return 1;
        if (!isStdin()) {
            std::fprintf(stderr, "%s Error Reading File.\n", NAME);
            return 1;
        }
        std::fprintf(stderr, offset ? "%s Error Reading Stream.\n" : "%s Error Reading Input Stream.\n", NAME);
        return -1;
    }
};

void printSummary(const ConverterRun &run, const std::string &outName, const Input inputs[2], int inputCount, bool noIn,
                  bool noOut, const WordFormat &f) {
    std::fprintf(stderr, "\nBinary --> Vorlund Conversion.\n");
    if (noIn)
        std::fprintf(stderr, "Input File: NULL");
    else if (inputCount == 2)
        std::fprintf(stderr, "Input Files: %s and %s", inputs[0].isStdin() ? "stdin" : inputs[0].name.c_str(),
                     inputs[1].isStdin() ? "stdin" : inputs[1].name.c_str());
    else if (inputs[0].isStdin())
        std::fprintf(stderr, "Input File: Standard Input.");
    else
        std::fprintf(stderr, "Input File: %s", inputs[0].name.c_str());
    std::fprintf(stderr, " Byte Offset: %d.\n", f.byteOffset);

    if (run.seriesFlag && !run.outTemplate.empty())
        std::fprintf(stderr, "Output Template: %s\n", outName.c_str());
    else if (!run.outTemplate.empty())
        std::fprintf(stderr, "Output File: %s\n", outName.c_str());
    else
        std::fprintf(stderr, "Output File: Standard Output.\n");
    if (noOut) std::fprintf(stderr, "Output Header Data Only.\n");

    std::fprintf(stderr, "%dD Sizes: ", run.dimCount);
    const int sizes[4] = {run.xSize, run.ySize, run.zSize, run.aSize};
    for (int d = 1; d <= run.dimCount && d <= 4; d++) {
        if (getParmI(run.hdr, NDQUADFLAG, d) == 0)
            std::fprintf(stderr, "(%d Real+Imag)", d == 1 ? 2 * run.xPoints : sizes[d - 1]);
        else
            std::fprintf(stderr, "(%d Real)", d == 1 ? run.xPoints : sizes[d - 1]);
    }
    std::fprintf(stderr, " Swap: %s\n\n", f.swapFlag ? "Yes" : "No");
}

int run(int argc, char **argv) {
    initArgs(argc, argv, 4);
    // A reader that stops early must show up as a failed write, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    setConverterName(NAME);

    ConverterRun run;
    run.style = {NAME, "bin_", true};
    startHeader(run);

    bool help = argc < 2 || flagLoc(argc, argv, "-help");
    if (help) printHelp(argv[0]);

    // Own flags.
    Input inputs[2];
    int inputCount = 1;
    int inLoc = flagLoc(argc, argv, "-in");
    if (inLoc) {
        const char *first = getNthArg(argc, argv, inLoc + 1);
        if (!first || std::strlen(first) > 1023) {
            std::fprintf(stderr, "%s Error extracting arguments.\n", NAME);
            return 1;
        }
        inputs[0].name = first;
        const char *second = inLoc + 2 < argc ? argv[inLoc + 2] : nullptr;
        if (second && !isFlag(second)) {
            getNthArg(argc, argv, inLoc + 2);
            if (std::strlen(second) > 1023) {
                std::fprintf(stderr, "%s Error extracting arguments.\n", NAME);
                return 1;
            }
            inputs[1].name = second;
            inputCount = 2;
        }
    }
    int interleave = inputCount == 2 ? 1 : 0;
    if (flagLoc(argc, argv, "-il")) interleave = 1;
    if (flagLoc(argc, argv, "-noil")) interleave = 0;

    char outName[1024] = "";
    strArgD(argc, argv, "-out", outName);
    int overwrite = 0, noDir = 0, noFs = 0, verbose = 0, noIn = 0, noOut = 0;
    logArgD(argc, argv, "-ov", &overwrite);
    logArgD(argc, argv, "-nodir", &noDir);
    logArgD(argc, argv, "-nofs", &noFs);
    logArgD(argc, argv, "-verb", &verbose);
    logArgD(argc, argv, "-noIn", &noIn);
    logArgD(argc, argv, "-noOut", &noOut);
    float badLimit = 0.0f;
    fltArgD(argc, argv, "-bad", &badLimit);
    if (badLimit < 0) badLimit = -badLimit;
    char unused[1024];
    int unusedInt = 0;
    strArgD(argc, argv, "-par", unused);
    intArgD(argc, argv, "-first", &unusedInt);
    intArgD(argc, argv, "-last", &unusedInt);

    WordFormat f = readWordFormat(argc, argv);
    if (noIn) interleave = 0;
    if (interleave && inputCount == 1 && inputs[0].isStdin()) {
        std::fprintf(stderr, "%s Error: interleaving needs a second input besides standard input.\n", NAME);
        return 1;
    }
    if (interleave) inputCount = 2;

    // With -help (or no arguments) the header layer adds its own flags to
    // the help text.
    if (parseHdr(argc, argv, run.hdr) || help) {
        std::fprintf(stderr, "%s Error extracting arguments.\n", NAME);
        return 1;
    }
    if (setOutputName(run, outName)) return 1;
    repairHeader(run);
    if (setSpecialModes(run, noOut != 0, run.dimCount >= 3, overwrite != 0)) return 1;
    setAcquisitionGlobals(run, argc, argv);
    if (setQuadAndSizes(run)) return 1;

    if (run.dimCount < 3 || run.seriesFlag) {
        setParm(run.hdr, FDFILECOUNT, 0, static_cast<float>(run.planeCount));
        setParm(run.hdr, FDPIPEFLAG, 0, 0.0f);
    } else {
        setParm(run.hdr, FDFILECOUNT, 0, 1.0f);
        setParm(run.hdr, FDPIPEFLAG, 0, 1.0f);
    }
    setAxisDefaults(run, argc, argv);
    if (finishHeader(run, argc, argv)) return 1;

    if (!run.outTemplate.empty() && !noFs && !noOut && testOutput(run, overwrite, !noDir, verbose)) return 1;

    // Inputs.
    if (!noIn) {
        for (int i = 0; i < inputCount; i++) {
            if (binOpen(inputs[i].name.c_str(), &inputs[i].fd)) {
                std::fprintf(stderr, "%s Error Opening Input File %s.\n", NAME, inputs[i].name.c_str());
                return 1;
            }
        }
    }

    const int64_t rowWords = static_cast<int64_t>(run.xPoints) * run.wordsPerPoint;
    const int64_t rowBytes = 4 * rowWords;
    const int64_t rowStep = rowBytes + (f.bytePad > 0 ? f.bytePad : 0);
    const int bytePad = f.bytePad > 0 ? f.bytePad : 0;
    const int64_t readBytes = rowStep * (interleave ? run.ySize / 2 : run.ySize);
    int byteOffset = f.byteOffset > 0 ? f.byteOffset : 0;
    const int64_t padWords = (bytePad + 3) / 4;
    const int64_t planeWords = (rowWords + padWords) * run.ySize;

    TalliedBuffer<uint8_t> inBuf, auxBuf;
    TalliedBuffer<float> outBuf;
    if (!inBuf.allocate(TAG, 4 * (byteOffset + bytePad + planeWords))) {
        std::fprintf(stderr, "%s Error allocating input memory.\n", NAME);
        return 1;
    }
    if (!outBuf.allocate(TAG, rowWords * run.ySize + 512)) {
        std::fprintf(stderr, "%s Error allocating output memory.\n", NAME);
        return 1;
    }
    if (interleave) {
        if (!auxBuf.allocate(TAG, 4 * (byteOffset + bytePad + planeWords / 2 + 1))) {
            std::fprintf(stderr, "%s Error allocating aux memory.\n", NAME);
            return 1;
        }
        if (run.ySize < 2 || run.ySize % 2) {
            std::fprintf(stderr, "%s Warning: interleaved 2D input requires\n", NAME);
            std::fprintf(stderr, "an even number of points for the output YSIZE.\n");
        }
    }

    if (f.lambda && f.byteOffset < 0 && !noIn) {
        int32_t words[21];
        if (dataReadCB(inputs[0].fd, words, sizeof words, 0, 0)) {
            std::fprintf(stderr, "%s Error determining byte offset.\n", NAME);
            return 1;
        }
        if (f.swapFlag) swapRows(reinterpret_cast<uint8_t *>(words), sizeof words, sizeof words, sizeof words);
        if (words[20] - 84 < 0) {
            std::fprintf(stderr, "%s Error: bad byte offset %d.\n", NAME, words[20]);
            return 1;
        }
        byteOffset = words[20] - 84;
        if (byteOffset > inBuf.size() && !inBuf.allocate(TAG, 4 * (byteOffset + bytePad + planeWords))) {
            std::fprintf(stderr, "%s Error allocating input memory.\n", NAME);
            return 1;
        }
        if (interleave && byteOffset > auxBuf.size() &&
            !auxBuf.allocate(TAG, 4 * (byteOffset + bytePad + planeWords / 2 + 1))) {
            std::fprintf(stderr, "%s Error allocating aux memory.\n", NAME);
            return 1;
        }
    }
    f.byteOffset = byteOffset;

    if (verbose) printSummary(run, outName, inputs, inputCount, noIn, noOut, f);

    float minValue = 1e17f, maxValue = -1e17f;
    int badCount = 0;
    int outFd = 0;
    bool command = !run.childCmd.empty();
    char path[1024];
    const int64_t planeFloats = rowWords * run.ySize;

    for (int plane = 1; plane <= run.planeCount; plane++) {
        const int64_t lastPad = plane == run.planeCount ? bytePad : 0;
        const int64_t toRead = readBytes - lastPad;
        for (int i = 0; i < (interleave ? 2 : 1); i++) {
            uint8_t *buffer = i == 0 ? inBuf.get() : auxBuf.get();
            if (noIn) {
                std::memset(buffer, 0, readBytes);
                continue;
            }
            if (f.padFlag) std::memset(buffer, 0, readBytes);
            int status = 0;
            if (plane == 1) status = inputs[i].read(buffer, byteOffset, true, f.padFlag);
            if (!status) status = inputs[i].read(buffer, toRead, false, f.padFlag);
            if (status && !f.padFlag) return status;
            if (f.swapFlag) swapRows(buffer, toRead, rowBytes, rowStep);
        }
        if (interleave && run.ySize >= 2) bin2il(inBuf.get(), auxBuf.get(), rowStep, run.ySize / 2);

        if (fidOpen(run.outTemplate.c_str(), path, run.childCmd, &outFd, plane, run.hdr, overwrite, run.seriesFlag,
                    !noDir, verbose)) {
            std::fprintf(stderr, "%s Error Opening Output.\n", NAME);
            return 1;
        }
        bin2fid(inBuf.get(), outBuf.get(), run.xPoints, run.ySize, run.wordsPerPoint, bytePad, f.riFlag ? 1 : 2,
                f.negFlag, f.intFlag, &minValue, &maxValue);
        if (badLimit != 0.0f) badCount += fixBadPts(outBuf.get(), planeFloats, badLimit);

        if (!noOut && DataWrite(outFd, outBuf.get(), 4 * planeFloats)) {
            // A failed write is a failed conversion.
            std::fprintf(stderr, "%s Writing Output.\n", NAME);
            closeOutput(outFd, command);
            return 1;
        }
        if (!run.outTemplate.empty() && run.seriesFlag &&
            fidClose(run.outTemplate.c_str(), &outFd, run.hdr, run.seriesFlag, minValue, maxValue)) {
            std::fprintf(stderr, "%s Error Updating Output.\n", NAME);
            return 1;
        }
        if (verbose) {
            std::fprintf(stderr, "Plane %d of %d\r", plane, run.planeCount);
            std::fflush(stderr);
        }
    }
    if (verbose) {
        std::fprintf(stderr, "\n");
        if (badCount > 0) std::fprintf(stderr, "Found %d bad points.\n", badCount);
        std::fflush(stderr);
    }

    for (int i = 0; i < inputCount; i++)
        if (inputs[i].fd != 0) dataClose(inputs[i].fd);
    return closeOutput(outFd, command);
}

}  // namespace

int main(int argc, char **argv) { return run(argc, argv); }
