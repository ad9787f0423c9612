// Stream input and output of a pipeline stage.
#include "pipeline/vorlundio.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "core/dataio.h"
#include "core/inquire.h"
#include "core/vecops.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/hdrcheck.h"
#include "format/testsize.h"
#include "pipeline/dazovozad.h"

namespace vl {

namespace {

constexpr int HDR_WORDS = 512;
constexpr int HDR_BYTES = 2048;

// Blocks of the unbuffered path: a small part of the stream, so that the
// stages of a pipeline work on different blocks at once, within these
// bounds. The pipes between stages are asked to hold a block, so that it
// passes from one stage to the next in one write and one read.
constexpr int64_t MIN_BLOCK_BYTES = 64 * 1024;
constexpr int64_t MAX_BLOCK_BYTES = 1024 * 1024;
constexpr int64_t BLOCKS_PER_STREAM = 64;

// The read-ahead and write-behind blocks of a large stream lie in one region
// that a huge page backs where the system gives one. A page touched for the
// first time costs a fault, and on a virtual machine each costs tens of
// microseconds: a block of 256K touched page by page took 64 of them, where
// one huge page, cleared at once, serves both blocks. The blocks of smaller
// streams are a few pages and come from the ordinary allocator.
class BlockRegion {
public:
    static constexpr int64_t BYTES = 2 * 1024 * 1024;
    static constexpr int64_t SMALLEST = 128 * 1024;  // blocks below this stay out

    BlockRegion() = default;
    BlockRegion(BlockRegion &&other) noexcept
        : mapping_(std::exchange(other.mapping_, nullptr)), used_(std::exchange(other.used_, 0)) {}
    BlockRegion &operator=(BlockRegion &&other) noexcept {
        if (this != &other) {
            release();
            mapping_ = std::exchange(other.mapping_, nullptr);
            used_ = std::exchange(other.used_, 0);
        }
        return *this;
    }
    ~BlockRegion() { release(); }

    // A block of the given size in the region, or null when it is too small
    // to belong there or no longer fits.
    float *take(int64_t bytes) {
        if (bytes < SMALLEST || used_ + bytes > BYTES || (!mapping_ && !map())) return nullptr;
        char *block = static_cast<char *>(mapping_) + used_;
        used_ += (bytes + 63) / 64 * 64;
        return reinterpret_cast<float *>(block);
    }

private:
    void release() {
        if (mapping_) munmap(mapping_, BYTES);
        mapping_ = nullptr;
        used_ = 0;
    }

    // A mapping aligned to the huge page size, so that one huge page holds it.
    bool map() {
        void *wide = mmap(nullptr, 2 * BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (wide == MAP_FAILED) return false;
        const auto start = reinterpret_cast<uintptr_t>(wide);
        const uintptr_t aligned = (start + BYTES - 1) / BYTES * BYTES;
        if (aligned > start) munmap(wide, aligned - start);
        if (start + BYTES > aligned) munmap(reinterpret_cast<void *>(aligned + BYTES), start + BYTES - aligned);
        mapping_ = reinterpret_cast<void *>(aligned);
        madvise(mapping_, BYTES, MADV_HUGEPAGE);
        return true;
    }

    void *mapping_ = nullptr;
    int64_t used_ = 0;
};

// A block of floats in the region or of its own; its values are not cleared.
class StreamBlock {
public:
    void make(BlockRegion &region, int64_t floats) {
        own_.reset();
        data_ = region.take(4 * floats);
        if (!data_) {
            own_ = std::make_unique_for_overwrite<float[]>(floats);
            data_ = own_.get();
        }
    }
    float *get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    float *data_ = nullptr;
    std::unique_ptr<float[]> own_;
};

// What the stream layer keeps between calls during one run, among the
// instance's driver records.
struct StreamState {
    bool bannerShown = false;
    bool createdOutput = false;  // outName was created (or emptied) by this run
    bool firstFlushDone = false;
    int64_t rowsOffered = 0;     // vectors handed to the output, for -dt
    int64_t vectorsWritten = 0;  // vectors that reached the output
    int64_t bytesWritten = 0;    // header and data written to outUnit
    bool sizeCheck = true;       // off with -nofs

    // Without -ibuff and -obuff a fixed-count stream still moves blocks of
    // vectors: a read takes what the input holds (waiting only for the rest
    // of the next vector, never reading past the stream's end), and written
    // vectors collect until the block is full or the stage reads again.
    // Neither block is cleared: only what was read or written is used.
    BlockRegion region;
    StreamBlock ahead;
    int64_t aheadBytes = 0;                   // capacity, whole vectors
    int64_t aheadPos = 0, aheadLeft = 0;      // next vector (in floats), whole vectors not yet taken
    int64_t partialAt = 0, partialBytes = 0;  // the start of the next vector, read with the last block
    StreamBlock behind;
    int64_t behindFloats = 0;  // capacity
    int64_t behindUsed = 0;
};

StreamState &streamOf(DataInfo *d) { return d->driverRecords.get<StreamState>(); }

// A transfer or open that may wait on a pipe, file or socket: an ending
// signal is acted upon there.
template <class Call>
int waitFor(Call call) {
    WaitWindow window;
    return call();
}

bool isCommand(const char *name) { return name && name[0] == '!'; }

void printTerminalHint() {
    fprintf(stderr, " Check for trailing  spaces  after\n");
    fprintf(stderr, " any \"\\\" line-continuations.\n");
}

// A line of the file-size checks, set apart by blank lines.
void sizeReport(const char *kind, const char *what, const char *name, const char *detail) {
    fprintf(stderr, "\n");
    fprintf(stderr, "%s", kind);
    fprintf(stderr, "%s", what);
    fprintf(stderr, " %s%s\n\n", name, detail);
}

int writeFloats(DataInfo *d, const float *data, int64_t count) {
    StreamState &state = streamOf(d);
    const int64_t bytes = count * 4;
    if (waitFor([&] { return DataWriteB(d->outUnit, data, bytes, d->maxTries, d->ioTimeout); }) != 0) {
        perror("Vorlund Write Error");
        return 1;
    }
    state.bytesWritten += bytes;
    return 0;
}

// The output header as it goes out: a copy, swapped when -outSwap asks.
void outputCopy(const float *fdata, const DataInfo *d, float *out) {
    copyHdr(out, fdata);
    if (d->outSwap) swapHdr(out);
}

int readHeaderPipe(const char *command, float *fdata) {
    FILE *pipe = popen(command + 1, "r");
    if (!pipe) {
        fprintf(stderr, "Vorlund Error opening input header pipe %s\n", command);
        return 1;
    }
    const size_t got = fread(fdata, 1, HDR_BYTES, pipe);
    pclose(pipe);
    if (got != HDR_BYTES) {
        fprintf(stderr, "Vorlund Error reading input header pipe %s\n", command);
        return 1;
    }
    return 0;
}

int readHeaderFile(const char *name, float *fdata) {
    int fd = 0, swapped = 0;
    if (waitFor([&] { return dataOpen(name, &fd, 1); })) {
        fprintf(stderr, "Vorlund Error opening input header file %s\n", name);
        return 1;
    }
    int status = waitFor([&] { return readHdr(fd, fdata, &swapped); });
    dataClose(fd);
    if (status == 2 && isNullHdr(fdata)) status = 0;
    if (status) fprintf(stderr, "Vorlund Error reading input header file %s\n", name);
    return status;
}

int writeHeaderElsewhere(const char *name, float *header) {
    if (isCommand(name)) {
        FILE *pipe = popen(name + 1, "w");
        if (!pipe) {
            fprintf(stderr, "Vorlund Error opening output header pipe %s\n", name);
            return 1;
        }
        const size_t put = fwrite(header, 1, HDR_BYTES, pipe);
        const int closed = pclose(pipe);
        if (put != HDR_BYTES || closed == -1) {
            fprintf(stderr, "Vorlund Error writing output header pipe %s\n", name);
            return 1;
        }
        return 0;
    }
    int fd = 0;
    if (waitFor([&] { return dataOpen(name, &fd, 6); })) {
        fprintf(stderr, "Vorlund Error opening output header file %s\n", name);
        return 1;
    }
    const int status = waitFor([&] { return DataWriteB(fd, header, HDR_BYTES, 0, 0); });
    dataClose(fd);
    if (status) {
        fprintf(stderr, "Vorlund Error writing output header file %s\n", name);
        return 1;
    }
    return 0;
}

int openOutputFile(DataInfo *d) {
    d->scaleFlag = 1;
    char dir[NAME_BUFF_SIZE + 8];
    if (d->makeDir && strlen(d->outName) < NAME_BUFF_SIZE && !dirExists(d->outName, dir)) {
        if (d->verboseLevel) fprintf(stderr, "Vorlund Notice: Creating directory %s\n", dir);
        if (dirCreate(dir) != 0) fprintf(stderr, "Vorlund Warning: Error creating directory %s\n", dir);
    }
    if (!d->overwrite && fileExists(d->outName)) {
        fprintf(stderr, "Vorlund Error: output file %s exists.\n", d->outName);
        return 1;
    }
    // Standard input reading the output file would lose its unread part
    // when the output is created (or, in place, re-created after a plane).
    if (!d->inName && inputIsFile(d->outName)) {
        fprintf(stderr, "Vorlund Error: output file %s is also the input.\n", d->outName);
        return 1;
    }
    if (waitFor([&] { return dataOpen(d->outName, &d->outUnit, d->inPlace ? 6 : 4); })) {
        fprintf(stderr, "Vorlund Error opening output file %s\n", d->outName);
        return 1;
    }
    // Only a regular file that this run made is removed after a failure,
    // never a device such as /dev/null.
    struct stat st;
    streamOf(d).createdOutput =
        !d->inPlace && !isCommand(d->outName) && fstat(d->outUnit, &st) == 0 && S_ISREG(st.st_mode);
    return 0;
}

bool readsAhead(const DataInfo *d) { return d->inputBuffCount < 1 && !d->varCount; }
bool writesBehind(const DataInfo *d) { return d->outputBuffCount < 1 && !d->varCount; }

// The block of a stream of so many vectors of the given size: whole
// vectors, at least one.
int64_t blockBytes(int64_t vectors, int64_t vectorBytes) {
    const int64_t wanted = std::clamp(vectors * vectorBytes / BLOCKS_PER_STREAM, MIN_BLOCK_BYTES, MAX_BLOCK_BYTES);
    return std::max<int64_t>(1, wanted / vectorBytes) * vectorBytes;
}

// A pipe between stages holds one block, where the system lets it grow (it
// counts a pipe's size against its user whether it is used or not).
void growPipe(int fd, int64_t vectors, int64_t vectorBytes) {
    struct stat info;
    if (vectors <= 0 || vectorBytes <= 0 || fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
    const int64_t wanted = std::min(blockBytes(vectors, vectorBytes), MAX_BLOCK_BYTES);
    if (fcntl(fd, F_GETPIPE_SZ) < wanted) fcntl(fd, F_SETPIPE_SZ, static_cast<int>(wanted));
}

int drainBehind(DataInfo *d) {
    StreamState &state = streamOf(d);
    if (state.behindUsed == 0) return 0;
    const int64_t count = state.behindUsed;
    state.behindUsed = 0;
    return writeFloats(d, state.behind.get(), count);
}

// Refills the read-ahead block with what the input holds, at least the rest
// of the next vector. What was written goes out first, since the read may
// wait for the next stage's input.
int refillAhead(DataInfo *d) {
    StreamState &state = streamOf(d);
    const int64_t vectorBytes = 4 * int64_t{d->xSize} * d->quadState;
    // The unread vectors, the one begun included: the read stops there.
    const int64_t streamBytes = std::max<int64_t>(d->slicesLeft, 1) * vectorBytes;
    if (!state.ahead) {
        state.aheadBytes = std::min(blockBytes(d->sliceCount, vectorBytes), streamBytes);
        state.ahead.make(state.region, state.aheadBytes / 4);
    }
    if (drainBehind(d)) return 1;

    char *block = reinterpret_cast<char *>(state.ahead.get());
    int64_t have = state.partialBytes;
    if (have) memmove(block, block + state.partialAt, have);
    const int64_t want = std::min(state.aheadBytes, streamBytes);
    while (have < vectorBytes) {
        const int64_t got = waitFor([&] { return dataReadSomeC(d->inUnit, block + have, want - have); });
        if (got <= 0) return 1;
        have += got;
    }
    const int64_t whole = have / vectorBytes;
    state.partialAt = whole * vectorBytes;
    state.partialBytes = have - state.partialAt;
    if (getByteSwapFlag()) byteSwapV(block, state.partialAt / 4);
    state.aheadPos = 0;
    state.aheadLeft = whole;
    d->slicesLeft -= whole;
    return 0;
}

// The stream's order is status byte, vector; block transfers would carry
// status bytes as data, so such streams move one vector at a time.
void unbufferStatusStream(DataInfo *d) {
    if (d->varCount) d->inputBuffCount = d->outputBuffCount = 0;
}

// A stage given a port connects to it on its own host.
int connectLocal(int port, int *unit, const char *failure) {
    char host[NAME_BUFF_SIZE];
    if (gethostname(host, sizeof host) != 0) {
        fprintf(stderr, "Vorlund Error Getting Host Name.\n");
        return 1;
    }
    host[sizeof host - 1] = '\0';
    if (nmrConnect(host, port, unit)) {
        *unit = 0;
        fputs(failure, stderr);
        return 1;
    }
    // The connection ends when the stage exits: it must deliver what was
    // written, not reset and drop the stream's tail.
    linger orderly{0, 0};
    setsockopt(*unit, SOL_SOCKET, SO_LINGER, &orderly, sizeof orderly);
    return 0;
}

// Each side of a socket stage names itself with one byte.
int sendIdentity(int unit, char identity, const char *failure) {
    if (DataSendCB(unit, &identity, 1, 0, 0) != 0) {
        fputs(failure, stderr);
        return 1;
    }
    return 0;
}

int openInput(DataInfo *d, const char *portFileName, int ttyOK) {
    StreamState &state = streamOf(d);
    if (d->serverMode == 2) {
        if (nmrAcceptClient(portFileName, &d->listenSock, &d->clientSock, d->verboseLevel, d->serverMaxTries)) {
            fprintf(stderr, "Vorlund Error Accepting Client.\n");
            return 1;
        }
        d->inUnit = d->clientSock;
    } else if (d->inSocketPort != -1) {
        const bool shared = d->inSocketPort == d->outSocketPort;
        if (connectLocal(d->inSocketPort, &d->inUnit, "Vorlund Error Opening InSocket.\n")) return 1;
        if (sendIdentity(d->inUnit, shared ? 'b' : 'w', "Vorlund Error Identifying InSocket.\n")) return 1;
    } else if (d->inName) {
        d->maxTries = 1;
        d->ioTimeout = 0;
        if (waitFor([&] { return dataOpen(d->inName, &d->inUnit, 1); })) {
            fprintf(stderr, "Vorlund Error opening input file %s\n", d->inName);
            return 1;
        }
    } else if (!ttyOK && isTTY(0)) {
        if (d->argCount > 1) {
            fprintf(stderr, "Vorlund Error: input from a terminal:\n");
            fprintf(stderr, " Check for missing input argument.\n");
            printTerminalHint();
            return 1;
        }
        printBanner();
        state.bannerShown = true;
    }
    return 0;
}

int openOutput(DataInfo *d, int ttyOK) {
    if (d->serverMode == 2) {
        d->outUnit = d->clientSock;
        return 0;
    }
    if (d->outSocketPort != -1) {
        if (d->outSocketPort == d->inSocketPort)
            d->outUnit = d->inUnit;
        else if (connectLocal(d->outSocketPort, &d->outUnit, "Vorlund Error Opening OutSocket.\n"))
            return 1;
        return sendIdentity(d->outUnit, 'r', "Vorlund Error Identifying OutSocket.\n");
    }
    if (d->outName) return openOutputFile(d);
    if (!ttyOK && isTTY(1)) {
        if (streamOf(d).bannerShown) shutDownProc(0);
        fprintf(stderr, "Vorlund Error: output to a terminal:\n");
        fprintf(stderr, " Check for missing output argument.\n");
        printTerminalHint();
        return 1;
    }
    return 0;
}

// Blocks of a server travel on its connection, every other stage's on
// files and pipes.
int readBlock(DataInfo *d, float *data, int64_t bytes) {
    return waitFor([&] {
        return d->serverMode == 2 ? DataRecvB(d->inUnit, data, bytes, d->serverMaxTries, d->serverTimeout)
                                  : DataReadB(d->inUnit, data, bytes, d->maxTries, d->ioTimeout);
    });
}

// The client's servers get the input header as it came, each with its
// share of the vectors.
int sendServerHeaders(DataInfo *d, float *inputHeader) {
    for (int i = 0; i < d->serverCount; i++) {
        ServerInfo &server = d->servers[i];
        setParm(inputHeader, FDPARTITION, 0, server.partition);
        const int status = waitFor(
            [&] { return DataSendB(server.sock, inputHeader, HDR_BYTES, d->serverMaxTries, d->serverTimeout); });
        if (status != 0) {
            fprintf(stderr, "Vorlund Client Error writing header to %s.\n", server.hostName);
            return status;
        }
    }
    setParm(inputHeader, FDPARTITION, 0, 0.0);
    return 0;
}

}  // namespace

int initIO(DataInfo *d, char *pathName, char *portFileName, char *serverListName, int ttyOK) {
    if (openInput(d, portFileName, ttyOK) || openOutput(d, ttyOK)) return 1;
    if (d->serverMode == 1 && nmrInitServers(d, serverListName, pathName)) {
        fprintf(stderr, "Vorlund Error starting servers.\n");
        return 1;
    }
    return 0;
}

int getHeader(float *inputHeader, float *fdata, DataInfo *d, int fsCheck) {
    StreamState &state = streamOf(d);
    const bool bannerShown = state.bannerShown, createdOutput = state.createdOutput;
    state = StreamState{};
    state.bannerShown = bannerShown;
    state.createdOutput = createdOutput;
    state.sizeCheck = fsCheck != 0;
    int status = 0;
    if (!d->inHdrName) {
        int swapped = 0;
        status = waitFor([&] { return readHdrB(d->inUnit, fdata, 0, d->ioTimeout, &swapped); });
        // A null header fails the header test; it is the upstream stage's
        // report of its own failure, which the repair step below passes on
        // without more words. An input that ends before a whole header is
        // no such report: the upstream died without one, or the file is
        // empty or cut short.
        if (status == 2 && isNullHdr(fdata)) status = 0;
        if (status < 0) {
            fprintf(stderr, "Vorlund Error: the input ends before a whole header (%d bytes).\n", HDR_BYTES);
            return 1;
        }
    } else if (isCommand(d->inHdrName)) {
        status = readHeaderPipe(d->inHdrName, fdata);
    } else {
        status = readHeaderFile(d->inHdrName, fdata);
    }
    if (status) return status;

    if (d->inSwap) swapHdr(fdata);
    if (checkHdrWords(fdata, "Vorlund")) return 1;
    if ((status = fixfdata(fdata)) != 0) {
        d->quietFlag = 1;
        return status;
    }
    copyHdr(inputHeader, fdata);

    if (d->inName && fsCheck && !isCommand(d->inName)) {
        switch (testNMRin(d->inName, fdata, 0, 1)) {
        case -1: sizeReport("Vorlund Warning:", " can't check size of file", d->inName, ""); break;
        case 2: sizeReport("Vorlund Warning:", " header/size mismatch for file", d->inName, " (file too large)"); break;
        case 1:
            sizeReport("Vorlund Error:", " header/size mismatch for file", d->inName, " (file too small)");
            return 1;
        default: break;
        }
    }
    initNMRSizes(fdata, d);
    unbufferStatusStream(d);
    if (!d->varCount) growPipe(d->inUnit, d->sliceCount, 4 * int64_t{d->xSize} * d->quadState);
    return 0;
}

int putHeader(float *inputHeader, float *fdata, DataInfo *d, int fsCheck) {
    if (d->outName && fsCheck && !isCommand(d->outName)) {
        switch (testNMRout(d->outName, fdata, 0, 1)) {
        case 2: sizeReport("Vorlund Error:", " insufficient space for file", d->outName, ""); return 1;
        case -1: sizeReport("Vorlund Warning:", " can't check size of file", d->outName, ""); break;
        default: break;
        }
    }

    if (d->serverMode == 1)
        if (int status = sendServerHeaders(d, inputHeader)) return status;
    if (d->serverMode == 2) return 0;
    growPipe(d->outUnit, getFDATASliceCount64(fdata), 4 * int64_t{d->outSize} * d->outQuadState);

    float header[HDR_WORDS];
    outputCopy(fdata, d, header);
    if (!d->outHdrName) return writeFloats(d, header, HDR_WORDS);
    if (strcasecmp(d->outHdrName, "none") == 0) return 0;
    return writeHeaderElsewhere(d->outHdrName, header);
}

// A named file's size is compared with its header before the run; a stream
// that the driver read vector by vector can only be tried for more once the
// vectors its header counts are read. The try never waits: a writer may keep
// its end open until this stage is done (the display's processing exchange,
// a THREAD parent), so only bytes already there count. Nor does it take any:
// the next command reading the same input finds the next stream whole. Sockets
// and servers are left out.
void checkStreamEnd(DataInfo *d) {
    if (!streamOf(d).sizeCheck || !d->readFlag || d->varCount || d->serverMode != 0 || d->threadCount > 0) return;
    if (d->inName && !isCommand(d->inName)) return;
    struct stat info;
    if (fstat(d->inUnit, &info) != 0 || S_ISSOCK(info.st_mode)) return;
    int waiting = 0;
    if (ioctl(d->inUnit, FIONREAD, &waiting) == 0 && waiting > 0)
        sizeReport("Vorlund Warning:", " header/size mismatch for stream", d->inName ? d->inName : "(standard input)",
                   " (stream too large)");
}

int procStream(DataInfo *d, FuncInfo *funcInfo) {
    if (d->serverMode == 2)
        setServerIO(d->clientSock, int64_t{d->outSize} * d->outputBuffCount * d->outQuadState,
                    int64_t{d->xSize} * d->inputBuffCount * d->quadState);
    if (clientDistributes(d)) return procDistribute(d, funcInfo);
    int64_t row = 0;
    int more;
    while ((more = nextSlice64(&row, d)) == 1) {
        if (showSlice(funcInfo, d)) {
            fprintf(stderr, "Vorlund Display Error, row %ld.\n", static_cast<long>(row));
            return 1;
        }
        if (int status = getSlice(d)) {
            fprintf(stderr, "Vorlund Read Error, row %ld.\n", static_cast<long>(row));
            return status;
        }
        if (int status = procSlice(funcInfo, d)) {
            fprintf(stderr, "Vorlund Process Error, row %ld.\n", static_cast<long>(row));
            return status;
        }
    }
    if (more < 0) return 1;
    checkStreamEnd(d);
    return 0;
}

int nextSlice64(int64_t *rowCounter, DataInfo *d) {
    StreamState &state = streamOf(d);
    d->sliceCode = ++*rowCounter;

    if (d->varCount) {
        char status = 0;
        if (waitFor([&] { return dataReadCB(d->inUnit, &status, 1, d->maxTries, d->ioTimeout); }) != 0) {
            fprintf(stderr, "Vorlund Error Testing I/O Status.\n");
            return -1;
        }
        // A row that -dt drops or pairs with the one before takes its
        // status byte with it.
        const bool dropped = status == '1' && d->dtFlag && *rowCounter % 2 == 0;
        if (!d->outName && !dropped) {
            if (waitFor([&] { return dataWriteCB(d->outUnit, &status, 1, d->maxTries, d->ioTimeout); }) != 0) {
                fprintf(stderr, "Vorlund Error Sending I/O Status.\n");
                return -1;
            }
            state.bytesWritten += 1;
        }
        if (status != '1') return 0;
        d->yLoc = 1;
        return 1;
    }

    if (d->yLoc != 0 && d->yLoc == d->ySize) {
        d->yLoc = 1;
        d->zLoc++;
    } else {
        d->yLoc++;
    }
    if (d->dimCount == 4 && d->zLoc > d->zSize) {
        d->zLoc = 1;
        d->aLoc++;
    }
    return *rowCounter <= d->sliceCount ? 1 : 0;
}

int getSlice(DataInfo *d) {
    StreamState &state = streamOf(d);
    if (d->xSize <= 0 || !d->readFlag) return 0;
    const int64_t n = d->xSize;

    if (readsAhead(d)) {
        if (state.aheadLeft == 0 && refillAhead(d)) return 1;
        const float *vector = state.ahead.get() + state.aheadPos;
        memcpy(d->rdata, vector, n * sizeof(float));
        if (d->quadState == 2)
            memcpy(d->idata, vector + n, n * sizeof(float));
        else
            memset(d->idata, 0, sizeof(float) * d->maxSize);
        state.aheadPos += n * d->quadState;
        state.aheadLeft--;
        return 0;
    }
    if (d->inputBuffCount < 1) {
        const bool whole = d->quadState == 2 && d->idata == d->rdata + n;
        if (waitFor([&] {
                return DataReadB(d->inUnit, d->rdata, (whole ? 2 * n : n) * 4, d->maxTries, d->ioTimeout);
            }) != 0)
            return 1;
        if (d->quadState == 2) {
            if (!whole &&
                waitFor([&] { return DataReadB(d->inUnit, d->idata, n * 4, d->maxTries, d->ioTimeout); }) != 0)
                return 1;
        } else {
            memset(d->idata, 0, sizeof(float) * d->maxSize);
        }
        d->slicesLeft--;
        return 0;
    }

    if (d->inBuffLeft == 0) {
        const int64_t count = d->slicesLeft < d->inputBuffCount ? d->slicesLeft : d->inputBuffCount;
        if (readBlock(d, d->inBuff, count * n * d->quadState * 4) != 0) return 1;
        d->inBuffLeft = d->inputBuffCount;
        d->inBuffPos = d->inBuff;
        d->slicesLeft -= count;
    }
    memcpy(d->rdata, d->inBuffPos, n * sizeof(float));
    d->inBuffPos += n;
    if (d->quadState == 2) {
        memcpy(d->idata, d->inBuffPos, n * sizeof(float));
        d->inBuffPos += n;
    } else {
        memset(d->idata, 0, sizeof(float) * d->maxSize);
    }
    d->inBuffLeft--;
    return 0;
}

int procSlice(FuncInfo *funcInfo, DataInfo *d) {
    if (d->selectMode) {
        const int locs[4] = {0, d->yLoc, d->zLoc, d->aLoc};
        bool inside = true;
        for (int axis = 1; axis < 4 && axis < d->dimCount; axis++) {
            if (d->selectLo[axis] == 0 && d->selectHi[axis] == 0) continue;
            if (locs[axis] < d->selectLo[axis] || locs[axis] > d->selectHi[axis]) inside = false;
        }
        if (inside == (d->selectMode == 2)) {
            if (pipePutSlice(d)) {
                fprintf(stderr, "Vorlund Pass-Through Write Error.\n");
                return 1;
            }
            return 0;
        }
    }
    if (!funcInfo->module) return 1;
    return funcInfo->module(d);
}

int pipePutSlice(DataInfo *d) {
    StreamState &state = streamOf(d);
    if (!d->writeFlag) return 0;
    // Deleting the imaginaries of real Y data keeps the first row of each
    // pair, as the halved header says; with complex Y both rows of a pair
    // go out and form one vector (see DT_PAIR_ROWS). A server sees only its
    // share of the rows: its client drops, pairs and doubles.
    const bool rowsHere = d->serverMode != 2;
    if (rowsHere && d->dtFlag == DT_DROP_ROWS && state.rowsOffered++ % 2 == 1) return 0;
    if (int status = putSlice2(d)) return status;
    if (!rowsHere || !d->adFlag) return 0;
    // The doubled vector needs its own status byte when they are copied.
    if (d->varCount && !d->outName) {
        const char more = '1';
        if (waitFor([&] { return dataWriteCB(d->outUnit, &more, 1, d->maxTries, d->ioTimeout); }) != 0) {
            fprintf(stderr, "Vorlund Error Sending I/O Status.\n");
            return 1;
        }
        state.bytesWritten += 1;
    }
    return putSlice2(d);
}

int putSlice2(DataInfo *d) {
    StreamState &state = streamOf(d);
    if (d->outSize <= 0) return 0;
    const int64_t n = d->outSize;
    if (d->outName) minMax264(d->rdata, n, &d->dataMin, &d->dataMax);
    state.vectorsWritten++;

    if (d->outputBuffCount > 0) {
        memcpy(d->outBuffPos, d->rdata, n * sizeof(float));
        d->outBuffPos += n;
        if (d->outQuadState == 2) {
            memcpy(d->outBuffPos, d->idata, n * sizeof(float));
            d->outBuffPos += n;
        }
        if (++d->outBuffUsed >= d->outputBuffCount) return flushSlice(d);
        return 0;
    }
    if (writesBehind(d)) {
        const int64_t vectorFloats = n * d->outQuadState;
        if (state.behindFloats < vectorFloats) {
            if (drainBehind(d)) return 1;
            state.behindFloats = blockBytes(d->sliceCount, 4 * vectorFloats) / 4;
            state.behind.make(state.region, state.behindFloats);
        }
        if (state.behindUsed + vectorFloats > state.behindFloats && drainBehind(d)) return 1;
        float *slot = state.behind.get() + state.behindUsed;
        memcpy(slot, d->rdata, n * sizeof(float));
        if (d->outQuadState == 2) memcpy(slot + n, d->idata, n * sizeof(float));
        state.behindUsed += vectorFloats;
        return 0;
    }
    if (d->outQuadState == 2 && d->idata == d->rdata + n) return writeFloats(d, d->rdata, 2 * n);
    if (writeFloats(d, d->rdata, n)) return 1;
    if (d->outQuadState == 2 && writeFloats(d, d->idata, n)) return 1;
    return 0;
}

int flushSlice(DataInfo *d) {
    StreamState &state = streamOf(d);
    if (drainBehind(d)) return 1;
    int status = 0;
    if (d->outputBuffCount > 0 && d->outBuffUsed > 0) {
        // In-place work from a stream: the file is re-created only once the
        // first plane has been read.
        if (!state.firstFlushDone && d->outName && d->inPlace && !d->inName) {
            dataClose(d->outUnit);
            d->outUnit = 0;
            if (waitFor([&] { return dataOpen(d->outName, &d->outUnit, 4); })) {
                fprintf(stderr, "Vorlund Error opening output file %s\n", d->outName);
                return 1;
            }
            float header[HDR_WORDS];
            outputCopy(d->fdata, d, header);
            state.bytesWritten = 0;
            if (writeFloats(d, header, HDR_WORDS)) return 1;
        }
        const int64_t floats = int64_t{d->outQuadState} * d->outSize * d->outBuffUsed;
        if (d->serverMode == 2) {
            if (waitFor([&] {
                    return DataSendB(d->outUnit, d->outBuff, floats * 4, d->serverMaxTries, d->serverTimeout);
                }) != 0) {
                perror("Vorlund Write Error");
                status = 1;
            }
        } else {
            status = writeFloats(d, d->outBuff, floats);
        }
        d->outBuffPos = d->outBuff;
        d->outBuffUsed = 0;
    }
    state.firstFlushDone = true;
    return status;
}

int updateScale(DataInfo *d) {
    StreamState &state = streamOf(d);
    if (!d->outName || isCommand(d->outName)) return 0;
    // Working in place on a named file, a smaller output must not leave the
    // old data's tail behind the new data.
    if (d->inPlace && d->inName && DataTruncU(d->outUnit, state.bytesWritten) != 0) {
        perror("Vorlund Error truncating output");
        return 1;
    }
    if (!d->scaleFlag || d->outHdrName) return 0;

    float *fdata = d->fdata;
    setParm(fdata, FDSCALEFLAG, 0, 1.0);
    setParm(fdata, FDDISPMAX, 0, d->dataMax);
    setParm(fdata, FDMAX, 0, d->dataMax);
    setParm(fdata, FDDISPMIN, 0, d->dataMin);
    setParm(fdata, FDMIN, 0, d->dataMin);
    // A file carries no status bytes: it records how many vectors it holds.
    if (d->varCount)
        setFDATASliceCount64(fdata, d->dtFlag == DT_PAIR_ROWS ? state.vectorsWritten / 2 : state.vectorsWritten);

    if (DataPos(d->outUnit, 0)) return 1;
    float header[HDR_WORDS];
    outputCopy(fdata, d, header);
    return waitFor([&] { return DataWriteB(d->outUnit, header, HDR_BYTES, 0, 0); }) != 0 ? 1 : 0;
}

int sendNullHdr(bool evenWhenQuiet) {
    DataInfo *d = glbDataInfoPtr();
    if (!d) return 1;
    if (d->fdata) PlorimetNull(d->fdata);
    float nullHeader[HDR_WORDS] = {};
    if (d->serverMode == 1) {
        if (!d->quietFlag) fprintf(stderr, "Vorlund Aborting with null header.\n");
        for (int i = 0; i < d->serverCount; i++) {
            const ServerInfo &server = d->servers[i];
            if (server.sock < 0) continue;
            if (waitFor([&] { return DataSendB(server.sock, nullHeader, HDR_BYTES, 0, 0); }) != 0) {
                fprintf(stderr, "Vorlund Client Error writing header to %s.\n", server.hostName);
                return 1;
            }
        }
    }
    if (d->outName || d->serverMode == 2) return 0;
    if (d->quietFlag && !evenWhenQuiet) return 0;
    if (!d->quietFlag) fprintf(stderr, "Vorlund Aborting with null header.\n");
    return waitFor([&] { return DataWriteB(d->outUnit, nullHeader, HDR_BYTES, 0, 0); }) != 0 ? 1 : 0;
}

void removeIncompleteOutput(DataInfo *d) {
    if (!d || !d->outName || !streamOf(d).createdOutput) return;
    streamOf(d).createdOutput = false;
    unlink(d->outName);
}

}  // namespace vl
