// The pipeline processor: applies one processing function to every vector
// of a Vorlund stream. Every ending, success, failure or signal, goes
// through shutDownPipe.
#include <cstdio>
#include <cstdlib>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "core/pipeopen.h"
#include "pipeline/dazovozad.h"
#include "pipeline/nmraux.h"
#include "pipeline/vorlundio.h"

namespace {

using namespace vl;

// Process-wide on purpose: the shutdown ends the process, and a second call
// (a signal during the first) must find the first one's mark.
int shutdownCalls = 0;

int shutDownPipe(int status) {
    // An ending signal still waiting for a safe point makes this a failed run.
    actOnPendingSignal();
    if (++shutdownCalls > 1) {
        fprintf(stderr, "Vorlund: Skipping Redundant Shutdown %d.\n", shutdownCalls);
        return 0;
    }
    DataInfo *d = glbDataInfoPtr();
    FuncInfo *f = glbFuncInfoPtr();
    if (status != 0 && !d->quietFlag) {
        fprintf(stderr, "Vorlund Error Status: %d\n", status);
        fprintf(stderr, "Vorlund Function %s\n", f->names ? f->names : "NULL");
    }
    // A failed client leaves no server running.
    nmrCloseServers(d, status == 0);
    if (status != 0) nmrKillServers(d);
    freeSlice(f, d);
    if (status != 0) removeIncompleteOutput(d);
    showNmrTime(f, d);
    if (d->debugLevel) fprintf(stderr, "Vorlund Exiting, Status: %d\n", status);
    if (d->exitDelay) uSleep(d->exitDelay);
    showDebugIO(d->argCount, d->argList);
    exit(status);
}

// A failing step reports itself, sends a null header downstream when asked,
// and ends the run with its status.
void fail(int status, const char *message, bool nullHeader, bool evenWhenQuiet = false) {
    if (message && !glbDataInfoPtr()->quietFlag) fputs(message, stderr);
    if (nullHeader) sendNullHdr(evenWhenQuiet);
    shutDownPipe(status);
}

}  // namespace

int main(int argc, char **argv) {
    // A stage of a THREAD child's script gets its open-file limit back.
    restoreOpenFileLimit();
    if (nmrPlugin(argc, argv)) return 1;

    // The run's records live in main's frame until the process exits (the
    // shutdown function ends it without returning here).
    FuncInfo funcInfo;
    DataInfo dataInfo;
    float fdata[512] = {};
    float inputHeader[512] = {};
    char pathName[NAME_BUFF_SIZE];
    char portFileName[NAME_BUFF_SIZE];
    char serverListName[NAME_BUFF_SIZE];

    initNMRAux(argc, argv, &funcInfo, &dataInfo, shutDownPipe);
    setPutSlice(pipePutSlice);
    initArgs(argc, argv, 4);

    int argCount = argc;
    if (int at = flagLoc(argc, argv, "-thread")) argCount = at + 1;

    int debugLevel = 0;
    intArgD(argCount, argv, "-dbg", &debugLevel);
    setAlloc(debugLevel >= 2);
    initDataIO();
    if (debugLevel) fprintf(stderr, "Vorlund Debug Level %d.\n", debugLevel);

    initNmrTime();
    if (initSignal(0, argCount, argv, "Vorlund")) fail(1, "Vorlund Error initializing signals.\n", false);
    deferEndingSignals(1);
    if (initInfo(argCount, argv, fdata, &funcInfo, &dataInfo))
        fail(1, "Vorlund Error initializing structures.\n", false);
    dataInfo.debugLevel = debugLevel;
    dataInfo.allArgCount = argc;

    int fsCheck = 1, ttyOK = 0;
    if (int s =
            getparams(argCount, argv, &funcInfo, &dataInfo, pathName, portFileName, serverListName, &fsCheck, &ttyOK))
        fail(s, "Vorlund Error extracting arguments.\n", true);
    if (int s = initIO(&dataInfo, pathName, portFileName, serverListName, ttyOK))
        fail(s, "Vorlund Error opening NMR streams.\n", true);
    if (int s = getHeader(inputHeader, fdata, &dataInfo, fsCheck))
        fail(s, "Vorlund Error while reading header.\n", true, true);
    if (int s = updateHeader(&funcInfo, &dataInfo)) fail(s, "Vorlund Error in function initialization.\n", true);
    if (int s = allocSlice(&dataInfo)) fail(s, "Vorlund Error allocating slice memory.\n", true);
    if (int s = putHeader(inputHeader, fdata, &dataInfo, fsCheck)) fail(s, "Vorlund Error writing header.\n", true);

    if (int s = procStream(&dataInfo, &funcInfo)) fail(s, "Vorlund Error processing stream.\n", false);
    if (int s = flushSlice(&dataInfo)) fail(s, "Vorlund Error flushing output.\n", false);
    if (int s = updateScale(&dataInfo)) fail(s, "Vorlund Error updating max/min\n", false);
    shutDownPipe(0);
    return 0;
}
