// pelvaris: Bruker serial data (fid and ser files of 3-, 4- or 8-byte words)
// to a Vorlund stream, data file or plane series, with the digital
// oversampling filter's delay either recorded for processing or corrected
// during conversion.
#include <strings.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "core/namelist.h"
#include "core/version.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "format/parsehdr.h"
#include "format/testsize.h"
#include "ser2fid.h"
#include "tools/shared/convframe.h"
#include "tools/shared/convopen.h"
#include "tools/shared/dmxfilter.h"

using namespace vl;

namespace {

constexpr const char *NAME = "Pelvaris";
constexpr const char *TAG = "bruk";

enum Format { AMX = 1, DMX = 2, AM = 3 };

// Acquisition-mode names for the digital filter.
constexpr KeywordList dspList[] = {
    {"States", 1}, {"States-TPPI", 1},    {"Complex", 1},  {"Sim", 1},           {"Simultaneous", 1},
    {"DQD", 3},    {"Real", 0},           {"TPPI", 0},     {"Seq", 2},           {"Sequential", 2},
    {"Bruk", 2},   {"Bruker", 2},         {"States-N", 1}, {"States-TPPI-N", 1}, {"Complex-N", 1},
    {"Sim-N", 1},  {"Simultaneous-N", 1}, {"DQD-N", 3},    {"Real-N", 0},        {"TPPI-N", 0},
    {"Seq-N", 2},  {"Sequential-N", 2},   {"Bruk-N", 2},   {"Bruker-N", 2},      {nullptr, 0}};

struct Options {
    std::string inName;
    char outName[1024] = "";
    int memMB = 4;
    int overwrite = 0, dirFlag = 1, fsCheck = 1, verbose = 0, checkArgs = 1;
    int extFlag = 0;
    Format format = AMX;
    int i2fFlag = 1;
    int swapFlag = 0;
    int wordSize = 4;
    int byteOffset = 0;
    float threshold = 8e6f;
    int aqMode = 1;
    float grpdly = 0.0f;
    int decim = 0;
    bool decimGiven = false;
    int dspfvs = 10;
    float endScale = 1.0f;
    int skip = 4;
    int zfFlag = 1;
};

void printHelp(const char *prog) {
    printBanner();
    std::fprintf(stderr, "Pelvaris: Bruker to Vorlund Conversion.\n");
    std::fprintf(stderr, "%s hdrFlags < brukSER > pipeFile\n", prog);
    const char *lines[] = {
        "General Flags:\n",
        " -in  inName     Input Bruker Serial File, Default stdin.\n",
        " -out outName    Output File or Template, Default stdout.\n",
        " -mem MB         Memory for One Block of Rows [4, 0 for Templates].\n",
        " -ov             Overwrite Existing Output.\n",
        " -ext / -noext   Keep Only the Valid Points of Each Row.\n",
        " -nodir          Suppress Directory Creation.\n",
        " -nofs           Suppress File Size Check.\n",
        " -verb           Verbose Mode.\n",
        " -nocheckArgs    Skip Checking for Unused Arguments.\n",
        "Bruker Format Flags (Use Only One):\n",
        " -AMX            AMX/DMX Data, Group Delay Left to Processing (Default).\n",
        " -DMX            Correct the Digital Filter During Conversion.\n",
        " -AM             AM Data, 3-Byte Words.\n",
        "Data Type Options:\n",
        " -i2f / -noi2f   Integer or Float Words [-i2f].\n",
        " -i2r / -noi2r   Force Integer or Float Words.\n",
        " -ws  bytes      Word Size: 3, 4 or 8 [4].\n",
        " -bo  bytes      Byte Offset at Start of Input [0].\n",
        " -bad threshold  Clip Points Beyond +/- Threshold, 0.0 for None [8e6].\n",
        "Byte-Swap Options:\n",
        " -swap / -noaswap  Big-Endian Words.\n",
        " -noswap / -aswap  Little-Endian Words (Default).\n",
        "Bruker Digital Filter Parameters from 'acqus':\n",
        " -aq_mod mode    Acquisition Mode (AQ_mod), Keyword or Number [1].\n",
        " -grpdly points  Group Delay (GRPDLY) [0.0].\n",
        " -decim  value   Decimation (DECIM), Required with -DMX.\n",
        " -dspfvs value   Firmware Version (DSPFVS) [10, 11 for DQD].\n",
        " -c      scale   First and Last Point Scale [1.0].\n",
        " -skip   points  Points Skipped in Head Correction, -1 for None [4].\n",
        " -zf / -nozf     Power-of-Two Transform Size [-zf].\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);

    const char *helpArgv[] = {prog, "-help"};
    float scratch[512];
    parseHdr(2, helpArgv, scratch);

    const char *notes[] = {
        "Notes:\n",
        " 1. Use -xN for the Total Real+Imag Words of Each Row in the File,\n",
        "    and -xT for the Valid Complex Points of Each Row.\n",
        " 2. The -DMX flag will perform an adjustment for digital oversampling\n",
        "    during conversion. It will reduce the size of the directly detected\n",
        "    dimension by about ~70 points. It implies the -ext flag.\n",
        " 3. Rows of the Serial File are Padded to Whole Blocks;\n",
        "    Use -xN for the Padded Size and -xT with -ext to Remove the Padding.\n",
        " 4. For 3D data, use an output template with one integer field\n",
        "    (such as fid/test%03d.fid).\n",
        " 5. For 4D data, use an output template with two integer fields\n",
        "    (such as fid/test%03d%03d.fid).\n",
    };
    for (const char *line : notes) std::fputs(line, stderr);
}

// An acquisition mode by name or number; false when the text is neither.
bool lookupAqMode(const char *text, int *mode) {
    if (isNumber(text)) {
        *mode = static_cast<int>(std::atof(text));
        return true;
    }
    for (const KeywordList *row = dspList; row->name; row++) {
        if (strcasecmp(row->name, text) == 0) {
            *mode = static_cast<int>(row->value);
            return true;
        }
    }
    return false;
}

// Reads Pelvaris's own flags; 0, or 1 after a message.
int readOptions(int argc, char **argv, Options &o) {
    char inName[1024] = "";
    if (strArgD(argc, argv, "-in", inName)) o.inName = inName;
    strArgD(argc, argv, "-out", o.outName);
    o.memMB = (isZFmt(o.outName) || isAZFmt(o.outName)) ? 0 : 4;
    intArgD(argc, argv, "-mem", &o.memMB);
    logArgD(argc, argv, "-ov", &o.overwrite);
    if (flagLoc(argc, argv, "-nodir")) o.dirFlag = 0;
    if (flagLoc(argc, argv, "-nofs")) o.fsCheck = 0;
    logArgD(argc, argv, "-verb", &o.verbose);
    if (flagLoc(argc, argv, "-nocheckArgs")) o.checkArgs = 0;

    flagLoc(argc, argv, "-AMX");
    if (flagLoc(argc, argv, "-DMX")) o.format = DMX;
    if (flagLoc(argc, argv, "-AM")) o.format = AM;

    int ext = flagLoc(argc, argv, "-ext") != 0, noExt = flagLoc(argc, argv, "-noext") != 0;
    o.extFlag = !noExt && (ext || o.format == DMX);

    int i2r = flagLoc(argc, argv, "-i2r") != 0, noI2r = flagLoc(argc, argv, "-noi2r") != 0;
    int noI2f = flagLoc(argc, argv, "-noi2f") != 0;
    flagLoc(argc, argv, "-i2f");
    o.i2fFlag = (i2r || !noI2f) && !noI2r;

    int swap = flagLoc(argc, argv, "-swap") != 0, noASwap = flagLoc(argc, argv, "-noaswap") != 0;
    int noSwap = flagLoc(argc, argv, "-noswap") != 0;
    flagLoc(argc, argv, "-aswap");
    o.swapFlag = (swap || noASwap) && !noSwap;

    intArgD(argc, argv, "-ws", &o.wordSize);
    if (o.format == AM) o.wordSize = 3;
    intArgD(argc, argv, "-bo", &o.byteOffset);
    fltArgD(argc, argv, "-bad", &o.threshold);
    if (o.threshold < 0) o.threshold = -o.threshold;

    // -xMODE is a header flag too, whose other modes leave the filter's
    // mode alone; -aq_mod names the filter's mode only.
    const char *mode = nullptr;
    if (ptrArgD(argc, argv, "-xMODE", &mode)) lookupAqMode(mode, &o.aqMode);
    if (ptrArgD(argc, argv, "-aq_mod", &mode) && !lookupAqMode(mode, &o.aqMode)) {
        std::fprintf(stderr, "%s Error: unknown acquisition mode %s\n", NAME, mode);
        return 1;
    }
    fltArgD(argc, argv, "-grpdly", &o.grpdly);
    o.decimGiven = intArgD(argc, argv, "-decim", &o.decim) != 0;
    o.dspfvs = o.aqMode == 3 ? 11 : 10;
    intArgD(argc, argv, "-dspfvs", &o.dspfvs);
    fltArgD(argc, argv, "-c", &o.endScale);
    intArgD(argc, argv, "-skip", &o.skip);
    if (flagLoc(argc, argv, "-nozf")) o.zfFlag = 0;
    flagLoc(argc, argv, "-zf");

    char unused[1024];
    int unusedInt = 0;
    strArgD(argc, argv, "-par", unused);
    intArgD(argc, argv, "-first", &unusedInt);
    intArgD(argc, argv, "-last", &unusedInt);

    if (o.format == DMX && !o.decimGiven) {
        std::fprintf(stderr, "%s Error: missing DMX -decim value.\n", NAME);
        return 1;
    }
    if (o.wordSize != 3 && o.wordSize != 4 && o.wordSize != 8) {
        std::fprintf(stderr, "%s Error: word size %d is not 3, 4 or 8.\n", NAME, o.wordSize);
        return 1;
    }
    if (o.byteOffset < 0) o.byteOffset = 0;
    return 0;
}

// File count and storage flags of the output.
void setStorageFlags(ConverterRun &run, int fmtCount) {
    float *hdr = run.hdr;
    if (run.seriesFlag) {
        setParm(hdr, FDPIPEFLAG, 0, 0.0f);
        bool cubes = run.dimCount == 4 && fmtCount == 1;
        setParm(hdr, FDCUBEFLAG, 0, cubes ? 1.0f : 0.0f);
        setParm(hdr, FDFILECOUNT, 0, static_cast<float>(cubes ? run.aSize : run.planeCount));
    } else {
        setParm(hdr, FDPIPEFLAG, 0, run.dimCount >= 3 ? 1.0f : 0.0f);
        setParm(hdr, FDCUBEFLAG, 0, 0.0f);
        setParm(hdr, FDFILECOUNT, 0, 1.0f);
    }
}

// The digital-filter settings and the extraction size; 0, or 1 after a message.
int setFilter(ConverterRun &run, const Options &o, int *validSize) {
    float *hdr = run.hdr;
    *validSize = getParmI(hdr, NDAPOD, 1);
    // A valid size beyond the row would announce more points than each
    // row holds.
    if (*validSize < 1 || *validSize > run.xPoints) *validSize = run.xPoints;

    if (o.format == DMX) {
        if (run.quadType != 0) {
            std::fprintf(stderr, "%s Error: DMX conversion must be complex.\n", NAME);
            return 1;
        }
        int keep = 0;
        if (dmxInit(run.xPoints, *validSize, o.skip, o.zfFlag, o.decim, o.dspfvs, o.grpdly, o.endScale, o.aqMode,
                    &keep)) {
            std::fprintf(stderr, "%s Error Initializing DMX conversion.\n", NAME);
            return 1;
        }
        if (keep < 1) {
            std::fprintf(stderr, "%s Error: digital filter delay leaves no data in %d points.\n", NAME, *validSize);
            return 1;
        }
        // A negative delay would announce more points than a row holds.
        if (keep > *validSize) keep = *validSize;
        setParm(hdr, NDAPOD, 1, static_cast<float>(keep));
        *validSize = keep;
    } else if (o.decim != 0) {
        float delay = 0.0f;
        getDMXVal(o.aqMode, o.decim, o.dspfvs, &delay, o.grpdly);
        setParm(hdr, FDDMXVAL, 0, delay);
        setParm(hdr, FDDMXFLAG, 0, 0.0f);
    }
    if (o.extFlag) setParm(hdr, NDSIZE, 1, static_cast<float>(*validSize));
    return 0;
}

// Creates the first output once to see that it can be made and that the
// file system has room for the whole result, then removes it.
int testOutput(ConverterRun &run, const Options &o, int fmtCount) {
    char path[1024];
    int fd = 0;
    if (fidOpen(run.outTemplate.c_str(), path, {}, &fd, 1, 1, run.hdr, o.overwrite, run.seriesFlag, fmtCount,
                run.dimCount, o.dirFlag, o.verbose)) {
        std::fprintf(stderr, "%s Error Testing %s\n", NAME, run.outTemplate.c_str());
        return 1;
    }
    dataClose(fd);
    int status = testNMRout(path, run.hdr, run.seriesFlag, 1);
    delFile(path);
    if (status == 2) {
        std::fprintf(stderr, "\n%s Error: insufficient space for file %s\n", NAME, path);
        return 1;
    }
    if (status == -1) std::fprintf(stderr, "\n%s Warning: can't check size for file %s\n", NAME, path);
    return 0;
}

void printSummary(const ConverterRun &run, const Options &o) {
    static const char *formats[] = {"", "AMX", "DMX", "AM"};
    std::fprintf(stderr, "\nBruker %s --> Vorlund Conversion.\n", formats[o.format]);
    if (o.inName.empty())
        std::fprintf(stderr, "Input File: Standard Input.\n");
    else
        std::fprintf(stderr, "Input File: %s\n", o.inName.c_str());
    if (!run.outTemplate.empty())
        std::fprintf(stderr, run.seriesFlag ? "Output Template: %s\n" : "Output File: %s\n", run.outTemplate.c_str());
    else if (!run.childCmd.empty())
        std::fprintf(stderr, "Output Macro: %s\n", run.macroPath.c_str());
    else
        std::fprintf(stderr, "Output File: Standard Output.\n");

    std::fprintf(stderr, "%dD Sizes: ", run.dimCount);
    const int sizes[4] = {run.xPoints, run.ySize, run.zSize, run.aSize};
    for (int d = 1; d <= run.dimCount && d <= 4; d++) {
        bool complex = getParmI(run.hdr, NDQUADFLAG, d) == 0;
        int size = d == 1 && complex ? 2 * sizes[0] : sizes[d - 1];
        std::fprintf(stderr, "(%d %s)", size, complex ? "Real+Imag" : "Real");
    }
    std::fprintf(stderr, "\nByte Swap Mode: %s\n\n", o.swapFlag ? "ON" : "OFF");
    std::fflush(stderr);
}

// Reads exactly `bytes` bytes: one request from a file, the retrying read
// from standard input; 0, or the failing read's status after `what`.
int readInput(int fd, bool isFile, uint8_t *buffer, int64_t bytes, const char *what) {
    if (bytes <= 0) return 0;
    if (isFile) {
        if (dataReadC(fd, buffer, bytes) == 0) return 0;
        std::fprintf(stderr, "%s Error %s.\n", NAME, what);
        return 1;
    }
    if (dataReadCB(fd, buffer, bytes, 0, 0) == 0) return 0;
    std::fprintf(stderr, "%s Error %s (Pipe).\n", NAME, what);
    return -1;
}

int convert(int argc, char **argv) {
    initArgs(argc, argv, 4);
    // A reader that stops early must show up as a failed write, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    setConverterName(NAME);

    ConverterRun run;
    run.style = {NAME, "bruk_", false};
    startHeader(run);
    dmxNull();
    initDataIO();

    Options o;
    bool help = argc < 2 || flagLoc(argc, argv, "-help");
    if (help) printHelp(argv[0]);
    if (help || readOptions(argc, argv, o) || parseHdr(argc, argv, run.hdr)) {
        std::fprintf(stderr, "%s Error extracting arguments.\n", NAME);
        return 1;
    }

    if (setOutputName(run, o.outName)) return 1;
    const int fmtCount = getFmtCount(o.outName);
    repairHeader(run);
    if (setSpecialModes(run, false, run.seriesFlag && run.dimCount >= 3, o.overwrite != 0)) return 1;
    setAcquisitionGlobals(run, argc, argv);
    if (setQuadAndSizes(run)) return 1;
    setStorageFlags(run, fmtCount);

    int validSize = run.xPoints;
    if (setFilter(run, o, &validSize)) return 1;
    setAxisDefaults(run, argc, argv);
    if (parseHdr2(argc, argv, run.hdr)) {
        std::fprintf(stderr, "%s Error setting User Header.\n", NAME);
        return 1;
    }
    if (o.checkArgs)
        checkArgs(argc, argv);
    else if (o.verbose)
        std::fprintf(stderr, "%s: Skipping Unused/Redundant Argument Checking.\n", NAME);

    if (!run.outTemplate.empty() && o.fsCheck && testOutput(run, o, fmtCount)) return 1;

    int inFd = 0;
    if (brukOpen(o.inName.c_str(), &inFd)) {
        std::fprintf(stderr, "%s Error Opening Input.\n", NAME);
        return 1;
    }
    const bool isFile = !o.inName.empty();

    const int64_t rowWords = static_cast<int64_t>(run.xPoints) * run.wordsPerPoint;
    int64_t chunkRows = run.ySize;
    if (o.memMB > 0) {
        int64_t fit = (static_cast<int64_t>(o.memMB) * 1048576 / (o.wordSize + 4) + 1024) / rowWords;
        if (fit < chunkRows) chunkRows = fit;
    }
    if (chunkRows < 1) chunkRows = 1;

    TalliedBuffer<uint8_t> inBuf;
    TalliedBuffer<float> outBuf;
    if (!inBuf.allocate(TAG, o.wordSize * (4 * static_cast<int64_t>(o.byteOffset) + rowWords * chunkRows))) {
        std::fprintf(stderr, "%s Error allocating input memory.\n", NAME);
        return 1;
    }
    if (!outBuf.allocate(TAG, 4 * static_cast<int64_t>(o.byteOffset) + rowWords * chunkRows)) {
        std::fprintf(stderr, "%s Error allocating output memory.\n", NAME);
        return 1;
    }

    if (o.verbose) printSummary(run, o);

    if (o.byteOffset > 0) {
        int status = readInput(inFd, isFile, inBuf.get(), o.byteOffset, "Positioning Input");
        if (status) return status;
    }

    const bool command = !run.childCmd.empty();
    const bool cubes = run.dimCount == 4 && fmtCount == 1;
    const bool extract = o.extFlag && validSize < run.xPoints;
    const int64_t totalRows = static_cast<int64_t>(run.planeCount) * run.ySize;
    int64_t rowsDone = 0;
    int outFd = 0;
    char path[1024];

    for (int a = 1; a <= run.aSize; a++) {
        for (int z = 1; z <= run.zSize; z++) {
            if (fidOpen(run.outTemplate.c_str(), path, run.childCmd, &outFd, z, a, run.hdr, o.overwrite, run.seriesFlag,
                        fmtCount, run.dimCount, o.dirFlag, o.verbose)) {
                std::fprintf(stderr, "%s Error Opening Output.\n", NAME);
                return 1;
            }
            for (int64_t left = run.ySize; left > 0;) {
                int n = static_cast<int>(left < chunkRows ? left : chunkRows);
                int status = readInput(inFd, isFile, inBuf.get(), n * rowWords * o.wordSize, "Reading Input");
                if (status) {
                    closeOutput(outFd, command);
                    return status;
                }
                float *data = outBuf.get();
                ser2fid2D(inBuf.get(), data, run.xPoints, n, run.wordsPerPoint, run.quadType, o.threshold, o.wordSize,
                          o.swapFlag, o.i2fFlag, o.verbose);
                if (o.format == DMX) dmx2fid2D(data, run.xPoints, n);
                int64_t floats = n * rowWords;
                if (extract) {
                    xExt2D(data, run.xPoints, validSize, n * run.wordsPerPoint);
                    floats = static_cast<int64_t>(n) * run.wordsPerPoint * validSize;
                }
                if (DataWrite(outFd, data, 4 * floats)) {
                    // A failed write is a failed conversion.
                    std::fprintf(stderr, "%s Writing Output.\n", NAME);
                    closeOutput(outFd, command);
                    return 1;
                }
                left -= n;
                rowsDone += n;
                if (o.verbose) {
                    std::fprintf(stderr, "Slice %ld of %ld\r", static_cast<long>(rowsDone),
                                 static_cast<long>(totalRows));
                    std::fflush(stderr);
                }
            }
            bool lastPlane = a == run.aSize && z == run.zSize;
            bool fileEnds = run.seriesFlag && !run.outTemplate.empty() ? (!cubes || z == run.zSize) : lastPlane;
            if (fileEnds && outFd > 1 && closeOutput(outFd, command)) return 1;
        }
    }
    if (o.verbose) std::fprintf(stderr, "\n");
    dmxFree();
    if (inFd != 0) dataClose(inFd);
    if (getIODebugFlag()) showDebugIO(argc, argv);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    int status = convert(argc, argv);
    dmxFree();
    return status;
}
