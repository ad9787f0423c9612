// SAVE: writes a copy of every vector to a file, a series of plane files or
// a side pipeline, and passes the vector on unchanged, so that a pipeline
// can keep an intermediate result.
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/dataio.h"
#include "core/inquire.h"
#include "core/pipeopen.h"
#include "format/fdataio.h"
#include "format/nmrio.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

struct SaveState {
    std::string name = "save.dat";
    bool pipe = false;
    std::string command;  // -cmnd: the side pipeline as given
    // Number of format fields in the name; with 0, all vectors go to a single file.
    int fmtCount = 0;
    // Either the open file or the write end of the side pipeline; -1 when nothing is open.
    int fd = -1;      // what the vectors are written to
    int readEnd = 0;  // the side pipeline's output, unread
    int pid = -1;     // the side pipeline
    int prevZ = -1, prevA = -1;
    // A private copy, so edits for the saved files do not reach the header passed down the
    // pipeline.
    float header[512] = {};
};

int saveError(const char *format, const char *text) { return moduleError("SAVE", format, text); }

// A word of the side pipeline's command line: one with blanks is grouped.
std::string commandWord(const std::string &name) {
    // The name my file.dat becomes 'my file.dat', one word for the command line; a name without
    // blanks or tabs is left bare.
    return name.find_first_of(" \t") == std::string::npos ? name : "'" + name + "'";
}

int saveArgs(DataInfo *d, SaveState &s) {
    if (hasFlag(d, "-help")) {
        printLines({"SAVE: Save Current Data.",
                    "Output Method (Use Only One):", " -name saveName [save.dat]  File Name or Template for Output.",
                    " -cmnd cmnd     [None]      Save Via Pipeline to the Given Command.",
                    "Output to vorlund/trunovix Pipeline:",
                    " -pipe                      Save Via Pipeline to vorlund (1D-2D) trunovix (3D-4D).",
                    " -x                         Save to X-Axis of Output (3D-4D Data, -pipe Only)",
                    " -y                         Save to Y-Axis of Output (3D-4D Data, -pipe Only)",
                    " -z                         Save to Z-Axis of Output (3D-4D Data, -pipe Only)",
                    " -a                         Save to A-Axis of Output (3D-4D Data, -pipe Only)",
                    "Notes:", " 1. If -cmnd is used, -name will be ignored.",
                    " 2. The -cmnd option should be last on the command line."});
        return 1;
    }
    setIf(d, "-pipe", s.pipe, true);
    setIf(d, "-nopipe", s.pipe, false);
    if (const int at = flagLoc(d->argCount, d->argList, "-name")) {
        const char *name = getNthArg(d->argCount, d->argList, at + 1);
        if (!name) return saveError(": -name needs a file name.%s\n", "");
        s.name = name;
    }
    if (const int at = flagLoc(d->argCount, d->argList, "-cmnd")) {
        // Takes the words up to the end of the command line, so whatever follows -cmnd becomes
        // part of the side command. Words with blanks are quoted again, since the quotes typed
        // around them are gone by now.
        for (int i = at + 1; i < d->argCount; ++i) {
            if (!s.command.empty()) s.command += ' ';
            s.command += commandWord(getNthArg(d->argCount, d->argList, i));
        }
        if (s.command.empty()) return saveError(": -cmnd needs a command.%s\n", "");
        // A side command implies pipe mode, even when -nopipe was given.
        s.pipe = true;
    }
    return 0;
}

std::string pipelineCommand(const DataInfo *d, const SaveState &s) {
    if (!s.command.empty()) return s.command;
    if (d->dimCount < 3) return "vorlund -out " + commandWord(s.name) + " -ov";
    // When several axis flags are given, -a beats -z and -z beats -y; -x is the fallback.
    const char *axis = hasFlag(d, "-a") ? "-a" : hasFlag(d, "-z") ? "-z" : hasFlag(d, "-y") ? "-y" : "-x";
    return std::string("trunovix ") + axis + " -out " + commandWord(s.name);
}

int writeHeader(const DataInfo *d, const SaveState &s) {
    if (DataWriteB(s.fd, s.header, sizeof s.header, d->maxTries, d->ioTimeout) != 0)
        return saveError(" writing header.%s\n", "");
    return 0;
}

// Opens (creating or emptying) one saved file and writes the saved header.
int openFile(const DataInfo *d, SaveState &s, long first, long second) {
    char path[NAME_BUFF_SIZE];
    if (planeName(path, sizeof path, s.name.c_str(), first, second) != 0)
        return saveError(" Opening Output File %s\n", s.name.c_str());
    // Closes the previous file and clears fd before the next open, so a failed open leaves no
    // stale descriptor for saveDone to close a second time.
    if (s.fd > 0) dataClose(s.fd);
    s.fd = -1;
    int fd = 0;
    if (dataOpen(path, &fd, 4) != 0) return saveError(" Opening Output File %s\n", path);
    s.fd = fd;
    // An older, longer file would otherwise keep its old vectors after the new ones.
    if (DataTruncU(fd, 0) != 0) return saveError(" Opening Output File %s\n", path);
    return writeHeader(d, s);
}

// Starts the chosen output and writes the header ahead of the vectors. Pipe mode sends the copied
// header as it stands; files get one with the pipe and plane-range entries cleared.
int saveInit(DataInfo *d, SaveState &s) {
    s.fmtCount = getFmtCount(s.name.c_str());
    copyHdr(s.header, d->fdata);
    if (s.pipe) {
        const std::string command = pipelineCommand(d, s);
        if (d->verboseLevel) fprintf(stderr, "\nSAVE Pipeline Command: %s\n\n", command.c_str());
        int toChild = 0;
        s.pid = pipeOpenU(command.c_str(), &s.readEnd, &toChild, 0, 0);
        if (s.pid <= 0) return saveError(" Opening Pipeline: %s\n", command.c_str());
        s.fd = toChild;
        return writeHeader(d, s);
    }
    char path[NAME_BUFF_SIZE], dir[NAME_BUFF_SIZE + 8];
    if (planeName(path, sizeof path, s.name.c_str(), 1, 1) != 0)
        return saveError(" Opening Output File %s\n", s.name.c_str());
    if (!dirExists(path, dir)) {
        if (d->verboseLevel) fprintf(stderr, "SAVE Notice: Creating Directory %s\n", dir);
        if (dirCreate(dir) != 0) return saveError(" Creating Directory %s\n", dir);
    }
    float *h = s.header;
    setParm(h, FDPIPEFLAG, 0, 0.0);
    setParm(h, FDPIPECOUNT, 0, 0.0);
    setParm(h, FDFIRSTPLANE, 0, 0.0);
    setParm(h, FDLASTPLANE, 0, 0.0);
    // Counts the planes of the whole data set, as a double so that the product cannot overflow
    // int: 64 by 8 gives 512.
    setParm(h, FDFILECOUNT, 0, static_cast<double>(d->zSize) * d->aSize);
    setFDATASliceCount64(h, 0);
    return openFile(d, s, 1, 1);
}

// The side pipeline gets its end of input and is waited for; its failure
// is the stage's.
int finishPipeline(SaveState &s) {
    if (s.pid <= 0) return 0;
    const int status = pipeCloseU(s.pid, s.readEnd, s.fd);
    // Descriptors and pid are reset before the status is examined, so a later call finds nothing
    // to do, even after a failure.
    s.pid = -1;
    s.readEnd = 0;
    s.fd = -1;
    if (status != 0) {
        fprintf(stderr, "SAVE Error: side pipeline ended with status %d.\n", status);
        return 1;
    }
    return 0;
}

int saveVector(DataInfo *d, SaveState &s) {
    // The first vector counts as unchanged, so it goes to the file saveInit opened instead of
    // opening another.
    if (s.prevZ < 0) {
        s.prevZ = d->zLoc;
        s.prevA = d->aLoc;
    }
    if (!s.pipe && s.fmtCount > 0) {
        long first = 0, second = 0;
        bool numbered = true;
        // One number follows A in 4D data and Z in 3D data; two numbers are A, then Z. Other
        // combinations stay in a single file. With one number in 4D, all Z planes of an A location
        // share a file.
        if (s.fmtCount == 1 && d->dimCount == 4)
            first = d->aLoc;
        else if (s.fmtCount == 1 && d->dimCount == 3)
            first = d->zLoc;
        else if (s.fmtCount == 2 && d->dimCount == 4)
            first = d->aLoc, second = d->zLoc;
        else
            numbered = false;
        const bool changed = s.fmtCount == 1 ? first != (d->dimCount == 4 ? s.prevA : s.prevZ)
                                             : (d->aLoc != s.prevA || d->zLoc != s.prevZ);
        // Both tests are needed: with one field and 2D data, first stays 0 and can differ from
        // prevZ, but numbered is false and nothing is reopened.
        if (numbered && changed && openFile(d, s, first, second) != 0) return 1;
    }
    s.prevZ = d->zLoc;
    s.prevA = d->aLoc;

    // At 4 bytes per float, 1024 points give 4096 bytes for the real part and, for complex data,
    // 4096 more for the imaginary part after it.
    const int64_t bytes = int64_t{d->xSize} * 4;
    const bool complex = d->quadState == 2;
    if (DataWriteB(s.fd, d->rdata, bytes, d->maxTries, d->ioTimeout) != 0) {
        fprintf(stderr, complex ? "SAVE Error Writing Real Vector %ld.\n" : "SAVE Error Writing Vector %ld.\n",
                static_cast<long>(d->sliceCode));
        return 1;
    }
    if (complex && DataWriteB(s.fd, d->idata, bytes, d->maxTries, d->ioTimeout) != 0) {
        fprintf(stderr, "SAVE Error Writing Vector %ld.\n", static_cast<long>(d->sliceCode));
        return 1;
    }
    if (putSlice(d) != 0) {
        fprintf(stderr, "SAVE Error Putting Vector %ld.\n", static_cast<long>(d->sliceCode));
        return 1;
    }
    // After a fixed count's last vector nothing more goes to the side
    // pipeline: it is finished here, while a failure can still end the run
    // with a failing status.
    if (!d->varCount && d->sliceCode >= d->sliceCount) return finishPipeline(s);
    return 0;
}

int saveDone(DataInfo *, SaveState &s) {
    // Covers the variable-count case, where saveVector does not look for a last vector. After a
    // fixed count has run out, pid is already -1 and this test fails. finishPipeline gives up fd
    // itself, so dataClose is left to the file case.
    if (s.pid > 0) return finishPipeline(s);
    if (s.fd > 0) dataClose(s.fd);
    s.fd = -1;
    return 0;
}

}  // namespace

int uSAVE(DataInfo *dataInfo) { return dispatch<SaveState>(dataInfo, saveArgs, saveInit, saveVector, saveDone); }

}  // namespace vl
