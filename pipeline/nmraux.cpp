// The DataInfo context: creation, sizes from the header, vector buffers,
// progress reports and messages.
#include "pipeline/nmraux.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdatap.h"
#include "pipeline/ufuncs.h"
#include "pipeline/uproc.h"

// Carries one DataInfo record through a run, from blank record to released buffers. initInfo
// resets it and ties it to header and arguments, initNMRSizes derives sizes, counts and positions
// from the header, and allocSlice builds the vector buffers from those fields. allocSlice must
// therefore come after the function's own header update, which may raise outSize and maxSize.
// showSlice and showInfo report along the way, and freeSlice releases the buffers before giving
// the module its CODE_DONE call. The file-scope pointers and hooks are shared by the whole
// process.
extern char **environ;

namespace vl {

namespace {

// Process-wide on purpose: the hooks that the program running the modules
// installs at start-up (the vorlund program or the interpreter shell), and
// the records that the signal handler and the shutdown function reach, which
// in vorlund are the one run of the process.
FuncInfo *funcInfoPtr = nullptr;
DataInfo *dataInfoPtr = nullptr;
ShutdownFn shutdownHook = nullptr;
PutSliceFn putSliceHook = nullptr;

// Equals the 512 header words of 4 bytes each; freeSlice passes it as the size of spareHdr, so it
// has to match that buffer's allocation.
constexpr int HDR_BYTES = 2048;

// Widens before multiplying: 65536 vectors of 16384 complex points make 2^31 floats, one more than
// an int holds. allocSlice and freeSlice both use it, so that their sizes agree.
int64_t bufferFloats(int count, int size, int quad) { return static_cast<int64_t>(count) * size * quad; }

// The message window runs without a shell, so that text from the command
// line reaches it as plain words and never as commands.
void startMessageWindow(const char *label, const char *text) {
    char *argv[] = {const_cast<char *>("ormelvan"), const_cast<char *>("-label"), const_cast<char *>(label),
                    const_cast<char *>(text), nullptr};
    pid_t pid;
    // posix_spawnp returns an error number instead of -1, hence the test against 0. If the program
    // can't be started the message still reaches stderr; otherwise the caller goes on without
    // waiting for the window.
    if (posix_spawnp(&pid, "ormelvan", nullptr, nullptr, argv, environ) != 0) fprintf(stderr, "%s: %s\n", label, text);
}

}  // namespace

// Only the addresses are kept, so both records must outlive their use through the glb functions or
// be withdrawn with forgetNMRAux.
int initNMRAux(int, char **, FuncInfo *funcInfo, DataInfo *dataInfo, ShutdownFn shutdown) {
    initDataIO();
    funcInfoPtr = funcInfo;
    dataInfoPtr = dataInfo;
    shutdownHook = shutdown;
    return 0;
}

FuncInfo *glbFuncInfoPtr() { return funcInfoPtr; }
DataInfo *glbDataInfoPtr() { return dataInfoPtr; }

void forgetNMRAux(const DataInfo *dataInfo) {
    // A record that isn't the registered one leaves the current registration alone.
    if (dataInfoPtr != dataInfo) return;
    dataInfoPtr = nullptr;
    funcInfoPtr = nullptr;
}

// Without a hook the status passes through unchanged.
int shutDownProc(int status) { return shutdownHook ? shutdownHook(status) : status; }

int initInfo(int argc, char **argv, float *header, FuncInfo *funcInfo, DataInfo *dataInfo) {
    // The fixed seed makes random() give the same sequence in every run.
    srandom(54321);

    if (!getFuncList()) {
        fprintf(stderr, "Vorlund Error extracting function list.\n");
        return 1;
    }

    *funcInfo = FuncInfo{uNULL, nullptr, nullptr, nullptr};
    *dataInfo = DataInfo{};
    dataInfo->fdata = header;
    dataInfo->argCount = argc;
    dataInfo->allArgCount = argc;
    dataInfo->argList = argv;
    // Must follow the reset above: the buffers live in the record's own driverRecords, and fnName,
    // xLabel and msgBuff point into them.
    NameBuffers &names = nameBuffers(dataInfo);
    dataInfo->fnName = names.fnName;
    dataInfo->xLabel = names.xLabel;
    dataInfo->msgBuff = names.message;
    dataInfo->ioTimeout = getDefTimeout();
    dataInfo->serverTimeout = getDefTimeout();
    return 0;
}

int initNMRSizes(float *header, DataInfo *d) {
    d->dimCount = getParmI(header, FDDIMCOUNT, 0);
    if (d->dimCount <= 0) {
        d->xSize = d->ySize = d->zSize = d->aSize = 1;
    } else {
        d->xSize = getParmI(header, NDSIZE, 1);
        d->ySize = d->dimCount >= 2 ? getParmI(header, NDSIZE, 2) : 1;
        d->zSize = d->dimCount >= 3 ? getParmI(header, NDSIZE, 3) : 1;
        d->aSize = d->dimCount >= 4 ? getParmI(header, NDSIZE, 4) : 1;
    }

    d->firstPlane = getParmI(header, FDFIRSTPLANE, 0);
    d->lastPlane = getParmI(header, FDLASTPLANE, 0);
    d->threadCount = getParmI(header, FDTHREADCOUNT, 0);
    d->threadID = getParmI(header, FDTHREADID, 0);
    // A header count of -1 marks a stream of unknown length; showSlice then prints no total.
    const int64_t headerCount = getFDATASliceCount64(header);
    if (headerCount == -1) d->varCount = 1;

    // Settled before the defaults below overwrite both fields; two zeros mean no plane range was
    // given.
    const bool planeLimits = d->firstPlane != 0 || d->lastPlane != 0;
    if (d->serverMode == 2) {
        d->sliceCount = getParmI(header, FDPARTITION, 0);
    } else if (getParmI(header, FDPIPEFLAG, 0) != 0) {
        d->sliceCount = planeLimits ? headerCount : int64_t{d->ySize} * d->zSize * d->aSize;
    } else if (getParmI(header, FDCUBEFLAG, 0) != 0) {
        d->sliceCount = planeLimits ? headerCount : int64_t{d->ySize} * d->zSize;
    } else {
        // With neither the pipe nor the cube flag set, the count covers a single plane of ySize
        // vectors.
        d->sliceCount = d->ySize;
    }

    if (!planeLimits) {
        d->firstPlane = 1;
        d->lastPlane = d->zSize * d->aSize;
    }
    d->slicesLeft = d->sliceCount;

    d->apodSize = getParmI(header, NDAPOD, 1);
    d->xFTFlag = getParmI(header, NDFTFLAG, 1);
    d->transposed = getParmI(header, FDTRANSPOSED, 0);
    d->quadState = getQuad(header, FDQUADFLAG, 0);
    // Starting values only: the function's CODE_INIT call may change outSize, and updateHeader
    // then raises maxSize to fit.
    d->maxSize = d->outSize = d->xSize;
    d->outQuadState = d->quadState;
    NameBuffers &names = nameBuffers(d);
    snprintf(names.xLabel, sizeof names.xLabel, "%s", getParmStr(header, NDLABEL, 1));
    d->xLabel = names.xLabel;

    d->yLoc = 0;
    d->zLoc = d->firstPlane;
    d->aLoc = 1;
    // Splits the running plane number into 1-based Z and A positions: with zSize 8 and firstPlane
    // 11, zLoc is 10 % 8 + 1 = 3 and aLoc is 10 / 8 + 1 = 2. The zSize test avoids a division by
    // zero.
    if (d->dimCount == 4 && d->zSize > 0) {
        d->zLoc = (d->firstPlane - 1) % d->zSize + 1;
        d->aLoc = (d->firstPlane - 1) / d->zSize + 1;
    }
    if (d->apodSize <= 0) d->apodSize = d->xSize;
    return 0;
}

int allocSlice(DataInfo *d) {
    if (d->inPlace) {
        if (d->inName)
            d->inputBuffCount = d->ySize;
        else
            d->outputBuffCount = d->ySize;
    }

    // One block, idata right behind rdata: a complex vector of maxSize
    // points then moves in one transfer.
    // With -noRd the first vectors are whatever the buffers hold: zeros,
    // never the heap's old contents. The zeroed block is taken without
    // touching it, so that a header's claim costs no memory before data.
    d->rdata = static_cast<float *>(voidMallocNull64("nmr", 2 * int64_t{d->maxSize} * 4));
    // On failure, blocks already taken stay in the record; freeSlice releases whichever pointers
    // are set.
    if (!d->rdata) return 1;
    d->idata = d->rdata + d->maxSize;

    if (d->inputBuffCount > 0) {
        d->inBuff = fltMalloc64("nmr", bufferFloats(d->inputBuffCount, d->xSize, d->quadState));
        if (!d->inBuff) return 1;
        d->inBuffPos = d->inBuff;
    }
    if (d->outputBuffCount > 0) {
        d->outBuff = fltMalloc64("nmr", bufferFloats(d->outputBuffCount, d->outSize, d->outQuadState));
        if (!d->outBuff) return 1;
        d->outBuffPos = d->outBuff;
    }
    return 0;
}

int freeSlice(FuncInfo *funcInfo, DataInfo *d) {
    if (d->rdata) unAlloc64("nmr", d->rdata, int64_t{d->maxSize} * 8);
    // The size is recomputed from the present fields, so counts, sizes and quad states must not
    // change between allocSlice and here.
    if (d->inBuff) unAlloc64("nmr", d->inBuff, bufferFloats(d->inputBuffCount, d->xSize, d->quadState) * 4);
    if (d->outBuff) unAlloc64("nmr", d->outBuff, bufferFloats(d->outputBuffCount, d->outSize, d->outQuadState) * 4);
    if (d->spareHdr) unAlloc64("nmr", d->spareHdr, HDR_BYTES);
    // idata lies inside the rdata block and is only cleared, not freed. Nulling the pointers keeps
    // a second call from freeing them again.
    d->rdata = d->idata = d->inBuff = d->outBuff = d->spareHdr = nullptr;
    d->inBuffPos = d->outBuffPos = nullptr;

    if (!funcInfo || !funcInfo->module) {
        d->moduleRecords.clear();
        return 1;
    }
    d->sliceCode = CODE_DONE;
    const int status = funcInfo->module(d);
    // Cleared only after the CODE_DONE call, which may still need the module's records.
    d->moduleRecords.clear();
    if (status) return status;

    if ((d->inName || d->inSocketPort != -1) && d->inUnit != 0) dataClose(d->inUnit);
    // The comparison with inUnit keeps a unit shared by input and output from being closed twice.
    if ((d->outName || d->outSocketPort != -1) && d->outUnit != d->inUnit && d->outUnit != 0) dataClose(d->outUnit);
    d->inUnit = 0;
    d->outUnit = 0;
    return 0;
}

int showSlice(FuncInfo *, DataInfo *d) {
    if (d->verboseLevel == 0) return 0;

    // A reference into the record's buffers, so the flag lasts from one call to the next.
    bool &sizeLineShown = nameBuffers(d).sizeLineShown;
    if (!sizeLineShown) {
        sizeLineShown = true;
        fprintf(stderr, "\n");
        if (d->varCount)
            fprintf(stderr, "%-5s %-4s %dx%d Variable Count    \n", d->fnName, d->xLabel, d->xSize, d->quadState);
        else
            fprintf(stderr, "%-5s %-4s %dx%ldx%d \n", d->fnName, d->xLabel, d->xSize, static_cast<long>(d->sliceCount),
                    d->quadState);
        fflush(stderr);
    }
    if (d->verboseLevel < 2) return 0;

    // A zero increment would never report; one vector per line is the closest meaning.
    const int64_t increment = d->verboseIncrement > 0 ? d->verboseIncrement : 1;
    const int64_t n = d->sliceCode;
    const bool last = !d->varCount && n == d->sliceCount;
    // With 100 vectors and an increment of 16, this reports 1, 16, 32 and so on to 96, then 100.
    if (n == 1 || n % increment == 0 || last) {
        if (d->varCount)
            fprintf(stderr, "%-5s %6ld %s     \r", d->fnName, static_cast<long>(n), d->xLabel);
        else
            fprintf(stderr, "%-5s %6ld of %-6ld %s     \r", d->fnName, static_cast<long>(n),
                    static_cast<long>(d->sliceCount), d->xLabel);
        if (last) {
            fprintf(stderr, "\n");
            // Lets a further pass over the same record print its size line again.
            sizeLineShown = false;
        }
        fflush(stderr);
    }
    return 0;
}

int showInfo(DataInfo *d) {
    if (d->x11Flag)
        startMessageWindow(d->fnName, d->msgBuff);
    else
        fprintf(stderr, "%s: %s\n", d->fnName, d->msgBuff);
    return 0;
}

bool sameFile(const char *pathA, const char *pathB) {
    struct stat a, b;
    // Device and inode together identify a file, so links and different spellings of a path match;
    // a path that stat can't reach gives false.
    return stat(pathA, &a) == 0 && stat(pathB, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool inputIsFile(const char *path) {
    struct stat in, file;
    // Standard input that is a pipe or a terminal fails the S_ISREG test and gives false.
    return fstat(0, &in) == 0 && S_ISREG(in.st_mode) && stat(path, &file) == 0 && in.st_dev == file.st_dev &&
           in.st_ino == file.st_ino;
}

int showNmrTime(FuncInfo *, DataInfo *) { return 0; }

int putSlice(DataInfo *d) { return putSliceHook ? putSliceHook(d) : 0; }

// Handing back the previous hook lets a caller install its own for a while and then restore the
// old one.
PutSliceFn setPutSlice(PutSliceFn hook) {
    PutSliceFn previous = putSliceHook;
    putSliceHook = hook;
    return previous;
}

}  // namespace vl
