// The processing-function driver: set-up of the DataInfo context, the
// function table's row type, header update, vector buffers, progress
// reports, signals and plug-ins, shared by the pipeline program `vorlund`
// and the interpreter shell. Modules see only pipeline/module.h.
//
// putSlice is a hook: the library's default writes nothing (the interpreter
// shell keeps results in rdata/idata); the vorlund program installs the stream
// writer with setPutSlice at start-up.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/version.h"
#include "pipeline/module.h"

namespace vl {

// One row of the function table.
struct FuncInfo {
    ModuleFn module = nullptr;
    const char *names = nullptr;  // name and aliases, blank-separated
    const char *title = nullptr;
    const char *summary = nullptr;  // argument summary
};

// The text buffers behind a DataInfo's fnName, xLabel, msgBuff, inName and
// outName: one set per instance, among the driver's records.
struct NameBuffers {
    char fnName[NAME_BUFF_SIZE] = "NULL";
    char xLabel[NAME_BUFF_SIZE] = "X";
    char message[NAME_BUFF_SIZE] = "";
    char inName[NAME_BUFF_SIZE] = "";
    char outName[NAME_BUFF_SIZE] = "";
    bool sizeLineShown = false;  // the level-1 progress line of this run
};

inline NameBuffers &nameBuffers(DataInfo *d) { return d->driverRecords.get<NameBuffers>(); }

using ShutdownFn = int (*)(int);
using PutSliceFn = int (*)(DataInfo *);

// Records the run's two records and its shutdown function.
int initNMRAux(int argc, char **argv, FuncInfo *funcInfo, DataInfo *dataInfo, ShutdownFn shutdown);
FuncInfo *glbFuncInfoPtr();
DataInfo *glbDataInfoPtr();
// Stops pointing at records that are about to go (the shutdown function
// stays recorded).
void forgetNMRAux(const DataInfo *dataInfo);
int initInfo(int argc, char **argv, float *header, FuncInfo *funcInfo, DataInfo *dataInfo);
int initNMRSizes(float *header, DataInfo *dataInfo);
int allocSlice(DataInfo *dataInfo);
// Frees the buffers, runs the module's CODE_DONE, destroys its records and
// closes the units that the context opened.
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

// The hook behind putSlice (the previous hook is returned; null restores the
// default that writes nothing).
PutSliceFn setPutSlice(PutSliceFn hook);

// Common flags and function lookup.
int getparams(int argCount, char **argList, FuncInfo *funcInfo, DataInfo *dataInfo, char *pathName, char *portFileName,
              char *serverListName, int *fsCheck, int *ttyOK);

// What -dt (and -di on hypercomplex data) does to the rows, as updateHeader
// settles it in dtFlag: with a complex Y axis every row keeps its real
// part and each pair of rows (the real and the imaginary part of Y) is one
// complex vector of the output, under a halved vector count; with a real Y
// axis the second row of each pair is dropped.
inline constexpr int DT_DROP_ROWS = 1;
inline constexpr int DT_PAIR_ROWS = 2;

// Output header preparation.
int updateHeader(FuncInfo *funcInfo, DataInfo *dataInfo);

// Signals.
int initSignal(int flags, int argCount, char **argList, const char *label);
void getSignal(int signal);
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
// True once an ending signal has arrived (acted upon or not): work that
// loops without reading or writing, such as a macro, polls it to stop.
bool endingSignalArrived();

// Plug-in programs.
int nmrPlugin(int argc, char **argv);
int showPluginInfo();

}  // namespace vl
