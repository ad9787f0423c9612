// THREAD: runs the pipeline written after -thread as up to 32 child
// pipelines on this host, deals the vectors to them in turn and writes their
// results back in input order.
//
// The children run a csh script made for the run under a fresh name. Each is
// told its share of the rows (the header's Y size divided by the count) and
// its number in FDTHREADCOUNT and FDTHREADID, so that a stage in a child
// refuses a function that must see whole planes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/dataio.h"
#include "core/inquire.h"
#include "core/pipeopen.h"
#include "format/fdataio.h"
#include "pipeline/module.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

constexpr int MAX_THREADS = 32;
constexpr int HDR_WORDS = 512;
constexpr int HDR_BYTES = 2048;
// Cycles over the children whose results may wait to be read: the children
// work on later vectors meanwhile. Each pipe must hold one cycle more than
// that, so that neither side can wait for the other for ever.
constexpr int MAX_LAG = 8;
constexpr int PIPE_BYTES = 1 << 20;

struct Child {
    int pid = -1;
    int toChild = -1;    // its standard input
    int fromChild = -1;  // its standard output
};

struct ThreadState {
    int count = 0;
    int lag = 0;          // cycles whose results are read later
    int64_t pending = 0;  // complete cycles not yet read
    char script[NAME_BUFF_SIZE] = "";
    bool scriptMade = false;
    Child children[MAX_THREADS];

    ThreadState() = default;
    ThreadState(const ThreadState &) = delete;
    ThreadState &operator=(const ThreadState &) = delete;
    ~ThreadState() { finish(); }

    // Closes the children's input so that they end, waits for them and
    // removes the script; safe to call more than once.
    void finish() {
        for (Child &c : children) {
            if (c.pid > 0) pipeCloseU(c.pid, c.fromChild, c.toChild);
            c = Child{};
        }
        if (scriptMade) delFile(script);
        scriptMade = false;
    }
};

// One write per message: the children write on the same standard error.
int threadError(const char *format, ...) __attribute__((format(printf, 1, 2)));
int threadError(const char *format, ...) {
    char text[2 * NAME_BUFF_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(stderr, "Vorlund THREAD Error%s", text);
    return 1;
}

int args(DataInfo *d, ThreadState &) {
    if (hasFlag(d, "-help")) {
        fprintf(stderr, "THREAD: Parallel Pipelines (Under Development):\n");
        fprintf(stderr, " -threadCount n [1]  Number of Pipelines (Max %d).\n", MAX_THREADS);
        fprintf(stderr, "Vorlund Commands for Thread, Must Be Last:\n");
        fprintf(stderr, " -thread ...  [vorlund -fn NULL]\n");
        return 1;
    }
    return 0;
}

// The child pipeline from the words after -thread: each "vorlund" starts a
// stage, every other word is quoted so that the script's shell takes it as
// it stands. Empty when no word is "vorlund".
std::string pipelineLine(DataInfo *d) {
    std::string line;
    int stages = 0;
    for (int i = d->argCount; i < d->allArgCount; i++) {
        const char *word = getNthArg(d->allArgCount, d->argList, i);
        if (!line.empty()) line += ' ';
        if (strcmp(word, "vorlund") == 0)
            line += stages++ == 0 ? "vorlund -tty" : "| vorlund";
        else
            line += cshQuote(word);
    }
    if (stages == 0) return "";
    if (stages >= 2) line += " -tty";
    return line;
}

// The child count asked for, within 0 .. 32 and the Y size.
int threadCount(DataInfo *d) {
    int count = 0;
    intValue(d, "-threadCount", count);
    if (count < 0) count = 0;
    if (count > d->ySize) count = d->ySize;
    if (count > MAX_THREADS) count = MAX_THREADS;
    return count;
}

// Every child takes the same number of rows from every plane, and a
// vector that does not complete a cycle over the children would be lost.
int checkShares(const DataInfo *d, int count) {
    if (d->varCount) return threadError(": a stream of unknown length cannot be shared among threads.\n");
    if (d->selectMode)
        return threadError(": -select cannot be used with threads; every vector must go through them.\n");
    if (d->ySize % count != 0 || d->sliceCount % count != 0)
        return threadError(": Y-Size %d cannot be shared among %d threads without losing rows.\n", d->ySize, count);
    return 0;
}

// The script under the asked name (never over an existing file), or under a
// fresh name in the current directory.
int writeScript(DataInfo *d, ThreadState &s, const std::string &line) {
    char asked[NAME_BUFF_SIZE] = "";
    const int at = flagLoc(d->argCount, d->argList, "-threadScript");
    if (at && !strArgD(d->argCount, d->argList, "-threadScript", asked))
        return threadError(" Creating Thread Script.\n");
    int status;
    if (asked[0]) {
        // The name is run as one word: a quote would split it.
        if (strchr(asked, '\'')) return threadError(" Creating Thread Script: %s\n", asked);
        snprintf(s.script, sizeof s.script, "%s%s", strchr(asked, '/') ? "" : "./", asked);
        status = createPipeScript(s.script, line.c_str());
    } else {
        snprintf(s.script, sizeof s.script, "./thread_%05d_%03d_XXXXXX.com", static_cast<int>(getpid()),
                 getParmI(d->fdata, FDPIPECOUNT, 0));
        status = createPipeScriptTemp(s.script, line.c_str(), 4);
    }
    if (status) return threadError(" Creating Thread Script: %s\n", s.script);
    s.scriptMade = true;
    return 0;
}

// Starts child t and gives it its header. The header fits in the empty
// pipe, so the children start side by side.
int startChild(DataInfo *d, ThreadState &s, int t, const std::string &line) {
    Child &c = s.children[t];
    std::string command = "'";
    command += s.script;
    command += '\'';
    c.pid = pipeOpenScriptU(command.c_str(), &c.fromChild, &c.toChild);
    if (c.pid <= 0) {
        c = Child{};
        return threadError(" executing thread %d.\n", t);
    }
    if (d->verboseLevel)
        fprintf(stderr, "Thread: %2d Script: %s PID: %d Pipeline:\n (%s)\n", t, s.script, c.pid, line.c_str());

    const int share = d->ySize / s.count;
    float header[HDR_WORDS];
    copyHdr(header, d->fdata);
    setParm(header, NDSIZE, 2, share);
    setParm(header, FDTHREADCOUNT, 0, s.count);
    setParm(header, FDTHREADID, 0, t + 1);
    setFDATASliceCount64(header, d->sliceCount / s.count);
    // The child pipeline stands in for this stage: its first stage counts
    // itself where this one did.
    const int stage = getParmI(header, FDPIPECOUNT, 0);
    setParm(header, FDPIPECOUNT, 0, stage > 0 ? stage - 1 : 0);
    if (int status = DataWriteB(c.toChild, header, HDR_BYTES, d->maxTries, d->ioTimeout)) {
        threadError(" Writing Header.\n");
        return status;
    }
    return 0;
}

// Reads the header that child t makes of its share.
int readChildHeader(DataInfo *d, ThreadState &s, int t, float *childHeader) {
    const Child &c = s.children[t];
    const int share = d->ySize / s.count;
    // A child that fails sends a null header: it has said why. The children
    // write in this machine's order, never swapped.
    if (dataReadCB(c.fromChild, childHeader, HDR_BYTES, d->maxTries, d->ioTimeout) != 0 || isNullHdr(childHeader))
        return threadError(" Reading Header.\n");
    const int returned = getParmI(childHeader, NDSIZE, 2);
    if (returned != share) {
        fprintf(stderr, "Vorlund THREAD Error: Change in Y-Size is not allowed.\n");
        fprintf(stderr, " Initial Y-Size: %d Final Y-Size: %d\n", share, returned);
        return 1;
    }
    d->outSize = getParmI(childHeader, NDSIZE, 1);
    return 0;
}

// Vectors of `bytes` that a pipe holds, after asking for a larger pipe.
int64_t pipeVectors(int fd, int64_t bytes) {
    fcntl(fd, F_SETPIPE_SZ, PIPE_BYTES);
    const int size = fcntl(fd, F_GETPIPE_SZ);
    return size > 0 && bytes > 0 ? size / bytes : 0;
}

// How many cycles may wait, from what every pipe holds.
int chooseLag(const DataInfo *d, ThreadState &s) {
    int64_t lag = MAX_LAG;
    for (int t = 0; t < s.count; t++) {
        const Child &c = s.children[t];
        lag = std::min(lag, pipeVectors(c.toChild, int64_t{d->xSize} * d->quadState * 4) - 1);
        lag = std::min(lag, pipeVectors(c.fromChild, int64_t{d->outSize} * d->outQuadState * 4) - 1);
    }
    return static_cast<int>(std::max<int64_t>(lag, 0));
}

int init(DataInfo *d, ThreadState &s) {
    const std::string line = pipelineLine(d);
    const int count = threadCount(d);
    if (line.empty() || count == 0) return 0;
    if (checkShares(d, count)) return 1;
    s.count = count;
    if (writeScript(d, s, line)) {
        s.count = 0;
        return 1;
    }

    float childHeader[HDR_WORDS];
    for (int t = 0; t < s.count; t++)
        if (int status = startChild(d, s, t, line)) return status;
    for (int t = 0; t < s.count; t++)
        if (int status = readChildHeader(d, s, t, childHeader)) return status;

    const int64_t childVectors = getFDATASliceCount64(childHeader);
    copyHdr(d->fdata, childHeader);
    setParm(d->fdata, NDSIZE, 2, s.count * (d->ySize / s.count));
    if (childVectors >= 0) setFDATASliceCount64(d->fdata, childVectors * s.count);
    setParm(d->fdata, FDTHREADCOUNT, 0, 0.0);
    setParm(d->fdata, FDTHREADID, 0, 0.0);
    d->outQuadState = getQuad(d->fdata, FDQUADFLAG, 0) == 1 ? 1 : 2;
    d->xFTFlag = getParmI(d->fdata, NDFTFLAG, 1) != 0 ? 1 : 0;
    s.lag = chooseLag(d, s);
    return 0;
}

// One result from each child, in order, written out.
int readCycle(DataInfo *d, ThreadState &s) {
    const int64_t outBytes = int64_t{d->outSize} * 4;
    for (int k = 0; k < s.count; k++) {
        const int fromChild = s.children[k].fromChild;
        if (dataReadCB(fromChild, d->rdata, outBytes, d->maxTries, d->ioTimeout) != 0 ||
            (d->outQuadState == 2 && dataReadCB(fromChild, d->idata, outBytes, d->maxTries, d->ioTimeout) != 0))
            return threadError(" Reading Data from thread %d.\n", k);
        if (int status = putSlice(d)) return status;
    }
    s.pending--;
    return 0;
}

int vector(DataInfo *d, ThreadState &s) {
    if (s.count < 1) return putSlice(d);
    const int t = static_cast<int>((d->sliceCode - 1) % s.count);
    const int64_t inBytes = int64_t{d->xSize} * 4;
    const int toChild = s.children[t].toChild;
    if (DataWriteB(toChild, d->rdata, inBytes, d->maxTries, d->ioTimeout) != 0 ||
        (d->quadState == 2 && DataWriteB(toChild, d->idata, inBytes, d->maxTries, d->ioTimeout) != 0))
        return threadError(" Writing Data to thread %d.\n", t);
    if (t != s.count - 1) return 0;

    // A cycle is complete; the oldest waiting one is read once too many
    // wait, and all of them after the last vector. The vectors come back in
    // input order.
    s.pending++;
    const bool last = d->sliceCode >= d->sliceCount;
    while (s.pending > (last ? 0 : s.lag))
        if (int status = readCycle(d, s)) return status;
    return 0;
}

int done(DataInfo *, ThreadState &s) {
    s.finish();
    return 0;
}

}  // namespace

int uTHREAD(DataInfo *d) { return dispatch<ThreadState>(d, args, init, vector, done); }

}  // namespace vl
