// What a processing-function module sees: the DataInfo context, the module
// protocol, the per-instance state records, the output call and the helpers
// for flags and messages. Modules include this header (and pipeline/ufuncs.h
// for their own declarations); the driver's internals are in
// pipeline/nmraux.h.
//
// Module protocol
// ---------------
// A processing function is one `ModuleFn` (int function of a DataInfo) and
// one row of the function list (pipeline/ufuncs.h). The driver calls it
// several times; `sliceCode` says why:
//
//   CODE_ARGS (-2)  read the module's own flags from (argCount, argList) with
//                   the helpers below or the argument library
//                   ("core/cmndargs.h"), which marks what it consumes. With
//                   "-help" among the words print the help text and return 1
//                   (quietFlag is then already set, so the run ends
//                   silently). 0 when the flags are good.
//   CODE_INIT (-3)  read the input from `fdata` and the size fields (xSize,
//                   ySize, zSize, aSize, quadState, dimCount, sliceCount,
//                   apodSize, xFTFlag, transposed), change `fdata` through the
//                   header access of "format/fdatap.h", set `outSize`,
//                   `outQuadState` and, when longer buffers are needed,
//                   `maxSize`; make the module's work objects here, once. A
//                   module that must see more than one vector at a time
//                   clears `canDistribute`.
//   1..sliceCount   the vector is in rdata (and idata when quadState is 2),
//                   xSize points, at position yLoc, zLoc, aLoc. Transform it in
//                   place (rdata and idata hold maxSize floats) and write the
//                   result with putSlice(dataInfo): outSize points of rdata,
//                   and of idata when outQuadState is 2. A module may hold
//                   vectors back and call putSlice later, several times in one
//                   call (a transpose instead gathers its plane, cube or 4D set
//                   in a block made on the first vector and writes it with
//                   writeOutput after the last). Nothing may allocate here,
//                   and nothing may be written past maxSize floats: idata
//                   follows rdata in one block.
//   CODE_DONE (-4)  release what needs more than the state's destructor.
//                   rdata and idata are already gone.
//   anything else   return 1.
//
// Every non-zero status stops the run after the module's own message, which
// names the module (moduleError: "FT Error: ...").
//
// State: everything a module keeps between calls (options, work objects,
// counters) is a record of its own type that the instance owns:
// `freshState<MyState>(d)` in CODE_ARGS, `stateOf<MyState>(d)` afterwards
// (`dispatch` below hands the record to each step). The driver destroys the
// records after CODE_DONE, so work objects that own their memory
// (vl::TalliedBuffer, or an engine record freed by the state's destructor)
// need no done step at all. Nothing mutable lives at file level: the
// interpreter shell runs several instances of one function in one process.
//
// To add a function: one file per family in pipeline/, its row in the
// function list of pipeline/ufuncs.h, and a test file in tests/pipeline.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "core/cmndargs.h"
#include "format/fdatap.h"
#include "pipeline/records.h"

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

    // The instance's own records: the module's (through stateOf), destroyed
    // after CODE_DONE, and the driver's (the name buffers above point into
    // them), kept as long as the DataInfo.
    InstanceRecords moduleRecords;
    InstanceRecords driverRecords;
};

using ModuleFn = int (*)(DataInfo *);

// ---- State ------------------------------------------------------------------

// The module's record of type T in this instance, made on first use.
template <class T>
T &stateOf(DataInfo *d) {
    return d->moduleRecords.get<T>();
}

// A record with its defaults, in place of any earlier one: CODE_ARGS starts
// from here.
template <class T>
T &freshState(DataInfo *d) {
    return d->moduleRecords.renew<T>();
}

// An engine record (Null, Init, run, Free) as a member of a state: nulled
// when the state is made, freed when it goes.
template <class Info, int (*nullFn)(Info *), int (*freeFn)(Info *)>
class EngineRecord {
public:
    EngineRecord() { nullFn(&info_); }
    ~EngineRecord() { freeFn(&info_); }
    EngineRecord(const EngineRecord &) = delete;
    EngineRecord &operator=(const EngineRecord &) = delete;

    Info *get() { return &info_; }
    const Info *get() const { return &info_; }

private:
    Info info_;
};

// The protocol's dispatch on sliceCode, each step given the instance's
// record; done may be null when the state's destructor releases everything.
template <class State>
int dispatch(DataInfo *d, int (*args)(DataInfo *, State &), int (*init)(DataInfo *, State &),
             int (*vector)(DataInfo *, State &), int (*done)(DataInfo *, State &) = nullptr) {
    switch (d->sliceCode) {
    case CODE_ARGS: return args(d, freshState<State>(d));
    case CODE_INIT: return init(d, stateOf<State>(d));
    case CODE_DONE: return done ? done(d, stateOf<State>(d)) : 0;
    default: return d->sliceCode >= 1 ? vector(d, stateOf<State>(d)) : 1;
    }
}

// ---- Output and the run -----------------------------------------------------

// Hands the current result (outSize points of rdata, and of idata when
// outQuadState is 2) to whatever runs the module: the pipeline writes it
// downstream, the interpreter shell leaves it in the buffers.
int putSlice(DataInfo *dataInfo);

// Writes a gathered block straight to the output descriptor (the
// transposes); an ending signal that comes while the write waits acts at
// once. 0 or the I/O layer's failure status.
int writeOutput(DataInfo *dataInfo, const float *data, int64_t floats, int maxTries, int timeout);

// Ends the run through the shutdown function of the program that runs the
// module; returns what that function returns.
int shutDownProc(int status);

// 1 or 2 after the matching user signal, for long-running modules to poll.
int getUserSignal();

// ---- Flags -------------------------------------------------------------------

inline bool hasFlag(const DataInfo *d, const char *flag) { return flagLoc(d->argCount, d->argList, flag) != 0; }

// Sets the variable and gives true when the flag is present (no value word).
template <typename T>
bool setIf(const DataInfo *d, const char *flag, T &variable, T value) {
    if (!hasFlag(d, flag)) return false;
    variable = value;
    return true;
}

// The flag's value into the variable; false (variable unchanged) when absent.
inline bool intValue(const DataInfo *d, const char *flag, int &value) {
    return intArgD(d->argCount, d->argList, flag, &value) == 1;
}

inline bool fltValue(const DataInfo *d, const char *flag, float &value) {
    return fltArgD(d->argCount, d->argList, flag, &value) == 1;
}

inline bool isRealAxis(const float *fdata, int dim) { return getQuad(fdata, NDQUADFLAG, dim) == 1; }

// ---- Messages ----------------------------------------------------------------

// An error line on standard error: the module's name, " Error", then the
// formatted text, which brings its own separator and newline (": bad
// window name.\n", " writing plane.\n"). Returns 1, a failing step's status.
int moduleError(const char *name, const char *format, ...) __attribute__((format(printf, 2, 3)));

// One help or advice line per text, each followed by a newline.
void printLines(std::initializer_list<const char *> lines);

// A consistency warning: an empty line, the title with the stage number,
// then the advice lines. It never changes the processing.
void printWarning(const float *fdata, const char *title, std::initializer_list<const char *> lines);

}  // namespace vl
