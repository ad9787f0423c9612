// The processing-function driver: the DataInfo context that every module
// receives, the module protocol, and the driver routines shared by the
// pipeline program `vorlund` and the interpreter shell.
//
// Module protocol
// ---------------
// A processing function is one `ModuleFn` (int function of a DataInfo) and
// one row of the function table `uprocList` (pipeline/uproc.h). The driver
// calls it several times; `sliceCode` says why:
//
//   CODE_ARGS (-2)  read the module's own flags from (argCount, argList) with
//                   the argument library ("core/cmndargs.h"), which marks what
//                   it consumes. With "-help" among the words print the help
//                   text and return 1 (quietFlag is then already set, so the
//                   run ends silently). 0 when the flags are good.
//   CODE_INIT (-3)  read the input from `fdata` and the size fields (xSize,
//                   ySize, zSize, aSize, quadState, dimCount, sliceCount,
//                   apodSize, xFTFlag, transposed), change `fdata` through the
//                   header access of "format/fdatap.h", set `outSize`,
//                   `outQuadState` and, when longer buffers are needed,
//                   `maxSize`; allocate the module's work here, once. A module
//                   that must see more than one vector at a time clears
//                   `canDistribute`.
//   1..sliceCount   the vector is in rdata (and idata when quadState is 2),
//                   xSize points, at position yLoc, zLoc, aLoc. Transform it in
//                   place (rdata and idata hold maxSize floats) and write the
//                   result with putSlice(dataInfo): outSize points of rdata,
//                   and of idata when outQuadState is 2. A module may hold
//                   vectors back and call putSlice later, several times in one
//                   call (a transpose instead gathers its plane, cube or 4D set
//                   in a block made on the first vector and writes it straight
//                   to outUnit after the last, inside a WaitWindow so that an
//                   ending signal that comes while the write blocks acts at
//                   once). Nothing may allocate here, and nothing may be
//                   written past maxSize floats: idata follows rdata in one
//                   block.
//   CODE_DONE (-4)  free the work. rdata and idata are already gone.
//   anything else   return 1.
//
// Every non-zero status stops the run after the module's own message, which
// names the module ("FT Error: ..."). Module options live in the module
// file's own file-level state. To add a function: one file per family in
// pipeline/, and its ModuleFn in place of `uNotBuilt` in its table row.
//
// putSlice is a hook: the library's default writes nothing (the interpreter
// shell keeps results in rdata/idata); the vorlund program installs the stream
// writer with setPutSlice at start-up.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/version.h"

namespace vl {

inline constexpr int64_t CODE_ARGS = -2;
inline constexpr int64_t CODE_INIT = -3;
inline constexpr int64_t CODE_DONE = -4;

inline constexpr int MAX_SERVERS = 64;
inline constexpr int NAME_BUFF_SIZE = 1024;

// One server slot of a client pipeline.
struct ServerInfo {
    char *hostName = nullptr;
    int pid = -1;
    int sock = -1;
    int partition = 0;
    int bufferCount = 0;
    float speed = 0.0f;
};

struct DataInfo {
    float *rdata = nullptr;     // real part, maxSize floats
    float *idata = nullptr;     // imaginary part, maxSize floats
    float *fdata = nullptr;     // header written downstream (not owned)
    float *spareHdr = nullptr;  // optional 512-float header, freed with the buffers
    float *inBuff = nullptr, *outBuff = nullptr;
    float *inBuffPos = nullptr, *outBuffPos = nullptr;

    int quadState = 1;  // input quadrature of X: 1 real, 2 complex
    int xSize = 0, ySize = 0, zSize = 0, aSize = 0;
    int dimCount = 0;
    int64_t sliceCount = 0;  // vectors in the stream
    int64_t sliceCode = CODE_ARGS;
    int64_t slicesLeft = 0;  // vectors not yet read
    int varCount = 0;        // 1: a status byte precedes each vector

    int maxSize = 0;  // length of rdata and idata
    int outSize = 0;  // points of each output vector
    int apodSize = 0;
    int outQuadState = 1;
    int xFTFlag = 0;
    int transposed = 0;

    int xiFlag = 0, dtFlag = 0, diFlag = 0, aiFlag = 0, adFlag = 0, acFlag = 0;
    int inSwap = 0, outSwap = 0;

    float dataMin = 1e17f, dataMax = -1e17f;
    int scaleFlag = 0;

    int selectMode = 0;  // 0 none, 1 process inside, 2 process outside
    int selectLo[4] = {0, 0, 0, 0};
    int selectHi[4] = {0, 0, 0, 0};

    int yLoc = 0, zLoc = 0, aLoc = 0;
    int firstPlane = 0, lastPlane = 0;

    int debugLevel = 0;
    int verboseLevel = 0;
    int quietFlag = 0;
    int verboseIncrement = 16;
    int x11Flag = 0;

    int argCount = 0, allArgCount = 0;
    char **argList = nullptr;
    const char *inName = nullptr, *outName = nullptr;
    const char *inHdrName = nullptr, *outHdrName = nullptr;
    char *fnName = nullptr;
    char *xLabel = nullptr;
    char *msgBuff = nullptr;

    int inUnit = 0, outUnit = 1;
    int maxTries = -1;
    int ioTimeout = 0;
    int exitDelay = 0;
    int readFlag = 1, writeFlag = 1;
    int overwrite = 0;
    int makeDir = 1;
    int inPlace = 0;
    int canDistribute = 1;

    int inputBuffCount = 0, outputBuffCount = 0;
    int inBuffLeft = 0, outBuffUsed = 0;

    int serverMode = 0;  // 0 plain, 1 client, 2 server, 3 sockets
    int serverID = 0;
    int serverCount = 0;
    int listenSock = -1, clientSock = -1;
    int inSocketPort = -1, outSocketPort = -1;
    int threadCount = 0, threadID = 0;
    int serverMaxTries = -1;
    int serverTimeout = 0;
    ServerInfo servers[MAX_SERVERS];
};

using ModuleFn = int (*)(DataInfo *);

// One row of the function table.
struct FuncInfo {
    ModuleFn module = nullptr;
    const char *names = nullptr;  // name and aliases, blank-separated
    const char *title = nullptr;
    const char *summary = nullptr;  // argument summary
};

using ShutdownFn = int (*)(int);
using PutSliceFn = int (*)(DataInfo *);

// Records the run's two records and its shutdown function.
int initNMRAux(int argc, char **argv, FuncInfo *funcInfo, DataInfo *dataInfo, ShutdownFn shutdown);
FuncInfo *glbFuncInfoPtr();
DataInfo *glbDataInfoPtr();
// Ends the run through the recorded shutdown function (modules that give up,
// and the signal handler, call this). Returns what that function returns.
int shutDownProc(int status);

int initInfo(int argc, char **argv, float *header, FuncInfo *funcInfo, DataInfo *dataInfo);
int initNMRSizes(float *header, DataInfo *dataInfo);
int allocSlice(DataInfo *dataInfo);
int freeSlice(FuncInfo *funcInfo, DataInfo *dataInfo);
int showSlice(FuncInfo *funcInfo, DataInfo *dataInfo);
int showInfo(DataInfo *dataInfo);

// Whether two names lead to the same existing file, and whether standard
// input reads the named file: writing such an output would destroy the input.
bool sameFile(const char *pathA, const char *pathB);
bool inputIsFile(const char *path);

// Timing hooks of the run; they do nothing.
int initNmrTime();
int showNmrTime(FuncInfo *funcInfo, DataInfo *dataInfo);

// The module's output call, and the hook behind it (the previous hook is
// returned; null restores the default that writes nothing).
int putSlice(DataInfo *dataInfo);
PutSliceFn setPutSlice(PutSliceFn hook);

// Common flags and function lookup.
int getparams(int argCount, char **argList, FuncInfo *funcInfo, DataInfo *dataInfo, char *pathName, char *portFileName,
              char *serverListName, int *fsCheck, int *ttyOK);

// Output header preparation.
int updateHeader(FuncInfo *funcInfo, DataInfo *dataInfo);

// Signals.
int initSignal(int flags, int argCount, char **argList, const char *label);
void getSignal(int signal);
int getUserSignal();
int setUserSignal(int value);

// A signal that ends the run (interrupt, termination, hang-up, quit) can
// arrive while the program is inside an allocation or a library call; the
// shutdown run from the handler there would find the heap half-changed. A
// program that marks where it waits for input or output calls
// deferEndingSignals(1): such a signal then ends the run at once only while a
// WaitWindow is open, and otherwise at the next one (or at the shutdown,
// whichever comes first). Faults still end the run at once.
void deferEndingSignals(int on);
class WaitWindow {
public:
    WaitWindow();
    ~WaitWindow();
    WaitWindow(const WaitWindow &) = delete;
    WaitWindow &operator=(const WaitWindow &) = delete;

private:
    int outer_;
};
// Ends the run now when an ending signal is waiting to be acted upon.
void actOnPendingSignal();

// Plug-in programs.
int nmrPlugin(int argc, char **argv);
int showPluginInfo();

}  // namespace vl
