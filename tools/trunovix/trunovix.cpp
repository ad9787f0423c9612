// trunovix: writes a Vorlund stream as one data file or as a series of
// plane or cube files, with the stream's vectors along X, Y, Z or A.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert/planename.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "core/version.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/hdrcheck.h"
#include "format/nmrio.h"
#include "format/testsize.h"
#include "trunovix.h"

using namespace vl;

namespace vl {

void reportStep(int step) { std::fprintf(stderr, "%s ETEST error %d.\n", "Trunovix", step); }

// Fills the whole buffer or fails: short reads, as from a pipe, are joined until the count is
// reached, the input ends (0) or a read fails (negative).
int readInput(Trunovix &t, void *buffer, int64_t bytes) {
    char *at = static_cast<char *>(buffer);
    int64_t have = 0, got = 0;
    while (have < bytes && (got = dataReadSomeC(t.inFd, at + have, bytes - have)) > 0) have += got;
    // Partial data is counted before the checks, so the message below covers everything received:
    // with 4096-byte vectors, an end after 10000 bytes is reported as 2 whole vectors.
    t.bytesRead += have;
    if (got < 0) {
        std::fprintf(stderr, "Trunovix Error reading the input: %s\n", std::strerror(errno));
        return 1;
    }
    if (have < bytes) {
        const int64_t vectorBytes = 4 * int64_t{t.nx} * (t.xQ == 2 ? 2 : 1);
        std::fprintf(stderr, "Trunovix Error: the input ended early, after %lld whole vectors of %lld bytes.\n",
                     static_cast<long long>(vectorBytes > 0 ? t.bytesRead / vectorBytes : 0),
                     static_cast<long long>(vectorBytes));
        return 1;
    }
    // Swapping waits until the buffer is full, so that it works on whole 4-byte words; callers
    // must therefore ask for a multiple of 4 bytes.
    if (getByteSwapFlag()) byteSwapV(buffer, bytes / 4);
    return 0;
}

}  // namespace vl

namespace {

// setUp's result when the stream ends before its header or begins with a
// null header: an earlier process has failed and reported it.
constexpr int QUIET_END = -1000;

void printUsage(const char *prog) {
    printBanner();
    std::fprintf(stderr, "Write an Vorlund Pipeline Stream to an Vorlund 3D-4D File Series.\n");
    std::fprintf(stderr, " ... vorlund ... | %s -out outTemplate\n", prog);
    // Each line is used as a printf format, so a percent sign that should appear in the text has
    // to be doubled here.
    const char *lines[] = {
        "Output Order Arguments (Choose Only One):\n",
        " -x                   Output Vectors to X-Axis XYZA (Default).\n",
        " -y                   Output Vectors to Y-Axis YXZA.\n",
        " -z                   Output Vectors to Z-Axis YZXA.\n",
        " -a                   Output Vectors to A-Axis YZAX.\n",
        " -nv                  Output in NMRView Format.\n",
        "Other Optional Arguments:\n",
        " -in    inName        Input Name.\n",
        " -fdata loc val ...   Adjust File Header.\n",
        " -first firstPlane    First Plane to Process.\n",
        " -last  lastPlane     Last Plane to Process.\n",
        " -inPlace             In-Place Processing; Implies -nofs option.\n",
        " -notrunc             Suppress Truncation of Files Larger than Header Shows.\n",
        " -nocreat             Suppress Truncation of Files During Parallel Processing.\n",
        " -nodir               Suppress Directory Creation.\n",
        " -help                Prints This Text.\n",
        " -shuf                Force X/Y to Z/A Shuffling ON.\n",
        " -noshuf              Force X/Y to Z/A Shuffling OFF.\n",
        " -verb                Verbose Mode On.\n",
        " -inc   vInc [16]     Verbose Message Increment.\n",
        "Suggested Memory Buffer Size:\n",
        " -maxPlanes mp [0]    Max Input Planes (Use Zero for Auto, -1 for All).\n",
        " -mem       mb [0]    Buffer Size, MB (Use Zero for Auto).\n",
        "Stream I/O Control:\n",
        " -nofs                No File Size Check;\n",
        "                      Default for Processing a Sub-set of the Data.\n",
        " -mt maxTries [-1]    Currently Ignored.\n",
        "Override NMR_IO_SELECT environment variable:\n",
        " -ioSelect            Use select() for Blocking I/O.\n",
        " -noioSelect          Suppress use of select().\n",
        "Override NMR_IO_TIMEOUT environment variable:\n",
        " -to uSecTimeOut [%d]  Delay Between I/O Retries.\n",
        "Output Template Examples:\n",
        " test.dat             3D or 4D Stream                (Single File).\n",
        " test%%03d.ft3         3D Z Format test001.ft3 ...    (2D Series).\n",
        " test%%02d%%03d.ft4     4D AZ Format test01001.ft4 ... (2D Series).\n",
        " test%%03d.ft4         4D Cube Format test001.ft4 ... (3D Series)\n",
        "Notes:\n",
        " 1. If the output template name begins with a directory, the\n",
        "    directory will be created if it does not exist.\n",
        " 2. Not all in-place or parallel processing schemes are compatible\n",
        "    with single-file output or 4D cube format output.\n",
    };
    for (const char *line : lines) std::fprintf(stderr, line, 0);
}

// Ends the run after a failure: the status line, then the status.
int fail(int status) {
    std::fprintf(stderr, "Trunovix Status: %d\n", status);
    return status;
}

// Bytes of a regular file open on fd, -1 for anything else.
int64_t regularFileBytes(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

// The order of the tests settles conflicts, not the order on the command line: "-a -y" and "-y -a"
// both give A, and -nv beats the rest. X is also the result when no order flag is given.
OutputOrder chooseOrder(int argc, char **argv) {
    int x = 0, y = 0, z = 0, a = 0, nv = 0;
    logArgD(argc, argv, "-x", &x);
    logArgD(argc, argv, "-y", &y);
    logArgD(argc, argv, "-z", &z);
    logArgD(argc, argv, "-a", &a);
    logArgD(argc, argv, "-nv", &nv);
    if (nv) return OutputOrder::NMRView;
    if (a) return OutputOrder::A;
    if (z) return OutputOrder::Z;
    if (y) return OutputOrder::Y;
    return OutputOrder::X;
}

// Checks the order against the source dimension of the stream; 0 or 1.
int checkSourceDimension(const Trunovix &t) {
    // The source order is kept in FDPIPEFLAG, which buildOutputHeader overwrites, so this check
    // must come before it. The comparisons rely on the orders X, Y, Z and A having the values 1 to
    // 4. Only an in-place run can be refused; an unknown source brings just a notice.
    int source = getParmI(t.hdr, FDPIPEFLAG, 0);
    int order = static_cast<int>(t.order);
    const char *error = "Trunovix Error: Bad In-Place Output.\n";
    if (source == 0) {
        if (t.order != OutputOrder::NMRView) std::fprintf(stderr, "Trunovix Notice: Bad Source Dimension %d.\n", 0);
    } else if (source == 1 || source == 2) {
        // In-place output may exchange X and Y because both orders keep the same nz * na planes; Z
        // and A regroup the data across planes.
        if (t.inPlace && order != 1 && order != 2) {
            std::fprintf(stderr, "%s%s%s", error,
                         source == 1 ? "Source \"-x\" must have destination" : "Source \"-y\" must have destination\n",
                         " \"-x\" or \"-y\".\n");
            return 1;
        }
    } else if (source == 3 || source == 4) {
        if (t.inPlace && order != source) {
            std::fprintf(stderr, "%s%s%s", error,
                         source == 3 ? "Source \"-z\" must have destination" : "Source \"-a\" must have destination",
                         source == 3 ? " \"-z\".\n" : " \"-a\".\n");
            return 1;
        }
    } else {
        std::fprintf(stderr, "Trunovix Notice: Bad Source Dimension %d.\n", source);
    }
    return 0;
}

// Applies the -fdata pairs; a location outside the header is refused.
int applyFdata(int argc, char **argv, float *hdr) {
    int loc = flagLoc(argc, argv, "-fdata");
    if (!loc) return 0;
    int end = nextFlag(argc, argv, loc);
    // The pairs lie between -fdata and the next flag; a last location without a value is ignored.
    for (int i = loc + 1; i + 1 < end; i += 2) {
        const char *where = getNthArg(argc, argv, i);
        const char *value = getNthArg(argc, argv, i + 1);
        int word = std::atoi(where);
        // Locations count from 1, so 1 sets hdr[0] and 512 sets hdr[511]. Text that is not a
        // number becomes 0 in atoi and is refused here as well.
        if (word < 1 || word > 512) {
            std::fprintf(stderr, "Trunovix Error: bad FDATA location %s.\n", where);
            return 1;
        }
        hdr[word - 1] = static_cast<float>(std::atof(value));
    }
    return 0;
}

// Takes the stream's own sizes and quad states from the header. It must run before
// buildOutputHeader, which replaces the size words with those of the output.
void readStreamSizes(Trunovix &t) {
    float *hdr = t.hdr;
    t.dimCount = getParmI(hdr, FDDIMCOUNT, 0);
    t.nx = getParmI(hdr, NDSIZE, 1);
    t.ny = getParmI(hdr, NDSIZE, 2);
    t.nz = getParmI(hdr, NDSIZE, 3);
    // Below four dimensions the A size word is not used, and na is kept at 1 or more so that
    // products such as nz * na do not vanish.
    t.na = t.dimCount >= 4 ? getParmI(hdr, NDSIZE, 4) : 1;
    if (t.na < 1) t.na = 1;
    t.q = getParmI(hdr, FDQUADFLAG, 0) == 1 ? 1 : 2;
    t.xQ = getQuad(hdr, NDQUADFLAG, 1);
    t.yQ = getQuad(hdr, NDQUADFLAG, 2);
    t.zQ = getQuad(hdr, NDQUADFLAG, 3);
    t.aQ = getQuad(hdr, NDQUADFLAG, 4);
    // Bit 16 of the sign word is masked out: 1 and 17 both count as 1 and set ySign if the axis is
    // not yet transformed, while 2 and 16 do not.
    t.ySign = getParmI(hdr, NDFTFLAG, 2) == 0 && (getParmI(hdr, NDAQSIGN, 2) & ~16) == 1;
}

// Prepares the run in t: arguments first, then the stream header and its checks, the output
// layout, the file list and last the space test. Returns 0 when the stage can start, QUIET_END
// when there is nothing to do, and another nonzero status on failure.
int setUp(Trunovix &t, int argc, char **argv) {
    initArgs(argc, argv, 4);
    initDataIO();
    t.delayTime = getDefTimeout();

    if (argc < 2 || flagLoc(argc, argv, "-help")) {
        printUsage(argv[0]);
        std::fprintf(stderr, "Trunovix Error extracting arguments.\n");
        return 1;
    }
    logArgD(argc, argv, "-notrunc", &t.truncFlag);
    logArgD(argc, argv, "-nocreat", &t.creatFlag);
    char outName[1024] = "";
    if (!strArgD(argc, argv, "-out", outName)) {
        std::fprintf(stderr, "Trunovix Error extracting arguments.\n");
        return 1;
    }
    if (std::strlen(outName) > 1023 || checkPlaneTemplate(outName)) {
        std::fprintf(stderr, "Trunovix Error: bad output name %s\n", outName);
        return 1;
    }
    t.outName = outName;

    char inName[1024] = "";
    if (flagLoc(argc, argv, "-in") && !strArgD(argc, argv, "-in", inName)) {
        std::fprintf(stderr, "Trunovix Error extracting arguments.\n");
        return 1;
    }
    t.order = chooseOrder(argc, argv);
    int firstFlag = 0, lastFlag = 0;
    // The single | is deliberate: with || a given -first would skip the second call, and -last
    // would never be read.
    bool rangeGiven = intArgD(argc, argv, "-first", &firstFlag) | intArgD(argc, argv, "-last", &lastFlag);
    logArgD(argc, argv, "-inPlace", &t.inPlace);
    int noDir = 0, noFs = 0, shuf = 0, noShuf = 0, noVerb = 0, ioSelect = 0, noIoSelect = 0;
    logArgD(argc, argv, "-nodir", &noDir);
    logArgD(argc, argv, "-shuf", &shuf);
    logArgD(argc, argv, "-noshuf", &noShuf);
    logArgD(argc, argv, "-verb", &t.verbose);
    logArgD(argc, argv, "-noverb", &noVerb);
    if (noVerb) t.verbose = 0;
    intArgD(argc, argv, "-inc", &t.vInc);
    // The progress output takes the plane number modulo vInc, so zero would be a division by zero.
    if (t.vInc < 1) t.vInc = 1;
    intArgD(argc, argv, "-maxPlanes", &t.maxPlanes);
    intArgD(argc, argv, "-mem", &t.memMB);
    logArgD(argc, argv, "-nofs", &noFs);
    intArgD(argc, argv, "-mt", &t.maxTries);
    intArgD(argc, argv, "-to", &t.delayTime);
    logArgD(argc, argv, "-ioSelect", &ioSelect);
    logArgD(argc, argv, "-noioSelect", &noIoSelect);
    if (ioSelect) setIOSelect(1);
    // Tested second, so -noioSelect wins if both flags are given.
    if (noIoSelect) setIOSelect(0);
    // The last matching test wins, whatever the order of the flags: -oldFmt together with -newFmt
    // leaves the flag at 0.
    if (flagLoc(argc, argv, "-oldFmt")) t.oldFmtFlag = 1;
    if (flagLoc(argc, argv, "-newFmt")) t.oldFmtFlag = 0;
    if (flagLoc(argc, argv, "-nooldFmt")) t.oldFmtFlag = 0;
    if (flagLoc(argc, argv, "-nonewFmt")) t.oldFmtFlag = 1;
    intArgD(argc, argv, "-dbg", &t.debugFlag);
    flagLoc(argc, argv, "-ov");
    flagLoc(argc, argv, "-noov");

    if (t.memMB != 0) t.autoFlag = 1;
    // buildOutputHeader picks the file count and the cube and pipe flags by this number, so it
    // must be settled before that call.
    t.fmtCount = getFmtCount(outName);
    // A name with more conversions than a plane has indices is used as it
    // stands: one file, like a name without any.
    if (t.fmtCount > 2) t.fmtCount = 0;

    if (*inName) {
        if (dataOpen(inName, &t.inFd, 1)) {
            reportStep(1);
            std::fprintf(stderr, "Trunovix Error setting file parameters.\n");
            return 1;
        }
        // A named input gets one try and no delay, which replaces the values from -mt and -to.
        t.maxTries = 1;
        t.delayTime = 0;
    }
    int swapped = 0;
    int status = readHdrB(t.inFd, t.hdr, t.maxTries, t.delayTime, &swapped);
    // A null header fails the reader's byte-order test, but it is how a
    // failed process upstream stops the pipeline: end quietly.
    if (status > 0 && isNullHdr(t.hdr)) return QUIET_END;
    if (status) {
        reportStep(2);
        // An input that ends before a whole header is no such report: the
        // upstream died without one, or the file is empty or cut short.
        if (status < 0) {
            std::fprintf(stderr, "Trunovix Error: the input ends before a whole header (2048 bytes).\n");
            return 1;
        }
        std::fprintf(stderr, "Trunovix Error setting file parameters.\n");
        return status;
    }
    // The test above covers only a null header that the reader rejected; this one catches a null
    // header that it accepted.
    if (isNullHdr(t.hdr)) return QUIET_END;
    // The header is checked before its sizes enter any product below. Only a named input has a
    // length to compare with; a stream passes -1.
    if (checkHdrWords(t.hdr, "Trunovix", *inName ? dataBytesOfFile(regularFileBytes(t.inFd)) : -1)) return 1;
    if (fixfdata(t.hdr)) return QUIET_END;
    // Such a stream carries a status byte before every vector; read as
    // planes of floats it would be stored shifted.
    if (getFDATASliceCount64(t.hdr) < 0) {
        std::fprintf(stderr, "Trunovix Error: streams with status bytes cannot be stored.\n");
        return 1;
    }

    if (checkSourceDimension(t)) {
        std::fprintf(stderr, "Trunovix Error setting file parameters.\n");
        return 1;
    }
    if (rangeGiven) {
        if (t.debugFlag)
            std::fprintf(stderr, "\nHeader First Plane: %d Last Plane: %d\n", getParmI(t.hdr, FDFIRSTPLANE, 0),
                         getParmI(t.hdr, FDLASTPLANE, 0));
        // The flags do not set the range, which buildOutputHeader takes from the header; only the
        // lengths must agree. A header range of 1 to 32 accepts -first 33 -last 64, as both
        // differences are 31.
        if (lastFlag - firstFlag != getParmI(t.hdr, FDLASTPLANE, 0) - getParmI(t.hdr, FDFIRSTPLANE, 0)) {
            std::fprintf(stderr, "Trunovix Error: Bad Plane Range.\n");
            std::fprintf(stderr, "Trunovix Error setting file parameters.\n");
            return 1;
        }
        // Same effect as -nocreat: a run on part of the planes may share its output files with
        // parallel runs, whose data must not be truncated.
        t.creatFlag = 1;
    }

    readStreamSizes(t);
    const bool nmrView = t.order == OutputOrder::NMRView;
    if (nmrView && getParmI(t.hdr, FDPIPEFLAG, 0) == 0) {
        // No source order: the stream is one plane.
        t.dimCount = t.ny < 2 ? 1 : 2;
        // With nz and na at 1, buildOutputHeader counts one plane, and the NMRView stage goes
        // through its plane loop once.
        t.nz = t.na = 1;
        setParm(t.hdr, FDFIRSTPLANE, 0, 1.0f);
        setParm(t.hdr, FDLASTPLANE, 0, 1.0f);
    }
    buildOutputHeader(t);

    // bufferMegabytes needs the plane count and yGroup from the call above. In-place runs never go
    // below its estimate: -mem 8 with an estimate of 20 becomes 20. Without -mem, an estimate of 3
    // is raised to the minimum of 4.
    int mem = t.memMB != 0 ? t.memMB : bufferMegabytes(t);
    if (t.inPlace && mem < bufferMegabytes(t)) mem = bufferMegabytes(t);
    t.memMB = mem < 4 ? 4 : mem;
    // These follow buildOutputHeader because it can turn shuffling on for the Z and A orders; set
    // earlier, -noshuf could be undone. If both flags are given, -noshuf wins.
    if (shuf) t.shufFlag = 1;
    if (noShuf) t.shufFlag = 0;

    // From here on the size words describe the output, so outX to outA can differ from nx to na:
    // in Y order, ny = 128, nx = 512 and yGroup = 2 give 64 by 1024.
    t.outDimCount = getParmI(t.hdr, FDDIMCOUNT, 0);
    t.outX = getParmI(t.hdr, NDSIZE, 1);
    t.outY = getParmI(t.hdr, NDSIZE, 2);
    t.outZ = getParmI(t.hdr, NDSIZE, 3);
    t.outA = getParmI(t.hdr, NDSIZE, 4);
    if (t.order == OutputOrder::A && t.outDimCount < 4) {
        std::fprintf(stderr, "Trunovix Error: -a needs 4D data.\n");
        return 1;
    }
    // NMRView output is a single block file under the name as given, so it builds no file list,
    // and the code below must not touch t.list for it.
    if (nmrView) {
        if (checkNMRViewInput(t)) return 1;
    } else if (int s = getZListN(outName, t.outZ, t.outA, t.outDimCount, &t.list)) {
        std::fprintf(stderr, "Trunovix Error getting file list;\n");
        std::fprintf(stderr, "Check for valid output name or template.\n");
        return s;
    }
    // Applied after the layout is built, so that the user's values are not overwritten by it. The
    // file list and outX to outA are already fixed and do not follow a size changed here.
    if (applyFdata(argc, argv, t.hdr)) return 1;
    checkArgs(argc, argv);

    const char *firstFile = nmrView ? outName : t.list[0]->name;
    if (!noDir && !nmrView) {
        char dir[1024];
        // The length test makes sure that a directory taken from the name fits into dir. Failure
        // to create it is only a warning here, and the run goes on.
        if (std::strlen(firstFile) < sizeof dir && !dirExists(firstFile, dir)) {
            if (t.verbose) std::fprintf(stderr, "Trunovix Notice: Creating directory %s\n", dir);
            if (dirCreate(dir)) std::fprintf(stderr, "Trunovix Warning: Error creating directory %s\n", dir);
        }
    }
    // The space test runs only when this process writes the whole data set; a partial or in-place
    // run is not expected to account for the full size.
    if (!noFs && !t.inPlace && t.first == 1 && t.last == t.planeCount) {
        if (!fileExists(firstFile)) {
            if (int s = dataCreate(firstFile)) {
                std::fprintf(stderr, "Trunovix Error creating test file ");
                std::fprintf(stderr, " %s\n", firstFile);
                return s;
            }
            // Noted here because openOutputFile will find the file already there and, unless it
            // opens with DATA_CREATE, would not list it; a failed run would then leave the test
            // file behind.
            t.made.push_back({firstFile, false});
        }
        int space = testNMRout(firstFile, t.hdr, nmrView ? 0 : 1, 1);
        if (space == 2) {
            std::fprintf(stderr, "\nTrunovix Error: insufficient space for file %s\n", firstFile);
            return 1;
        }
        // A size that cannot be checked does not stop the run; only the result 2 above does.
        if (space == -1) std::fprintf(stderr, "\nTrunovix Warning: can't check size for file %s\n", firstFile);
    }
    return 0;
}

int runStage(Trunovix &t) {
    // Handled first, so the old and new format flags have no effect on NMRView output.
    if (t.order == OutputOrder::NMRView) return writeNMRViewStage(t);
    if (t.order == OutputOrder::Z || t.order == OutputOrder::A)
        return t.oldFmtFlag ? writeZAStageOld(t) : writeZAStage(t);
    return t.oldFmtFlag ? writeXYStageOld(t) : writeXYStage(t);
}

}  // namespace

int main(int argc, char **argv) {
    // A full disk or a file-size limit ends the run with a message, not by
    // a signal.
    failWritesAtSizeLimit();
    Trunovix t;
    int status = setUp(t, argc, argv);
    if (status == 0) {
        status = runStage(t);
        if (status) std::fprintf(stderr, "Trunovix Error building stream.\n");
    }
    // A quiet end skips the stage and exits with 0. setUp returns it before it creates a file or
    // directory, so there is no output to remove.
    if (status == QUIET_END)
        status = 0;
    else if (status) {
        // reportIOCause is an argument and so runs before fail prints its status line; if it
        // returns nonzero, the exit status becomes 1 whatever the stage returned.
        status = fail(reportIOCause("Trunovix") ? 1 : status);
        // Removes only the files not marked as finished; those completed before the failure stay.
        removeUnfinishedOutput(t);
    }
    // Descriptor 0, the standard input, is left open.
    if (t.inFd > 0) dataClose(t.inFd);
    // The list is released with the same three counts that getZListN was given, so they must not
    // change in between.
    freeZListN(t.outZ, t.outA, t.outDimCount, t.list);
    showDebugIO(argc, argv);
    return status;
}
