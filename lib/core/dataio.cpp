/*
 * Moves bytes between memory and plain descriptors, and keeps the settings, counters and last
 * error number that the transfers share. dataOpen and dataOpen2 hand a path starting with "!" to
 * dataPOpen, which records the command stream by descriptor; dataClose looks there first, so such
 * descriptors must be closed through it. The exact-count transfers all run through exactCount with
 * a different system call plugged in, while the others make one attempt. Settings load lazily
 * through initDataIO, and the state is process-wide with no locking. Failed writes and failed
 * exact-count transfers leave their cause in lastFailErrno for reportIOCause.
 */
#include "core/dataio.h"

#include "core/memory.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vl {

namespace {

// Nonzero makes exactCount and dataReadSomeC wait in poll() before each system call.
int selectFlag = 0;
int defTimeOut = 0;
// From 2 upwards reverseWords also reports each swap on standard error. Whether a float read swaps
// at all depends on byteSwapFlag, not on this value.
int autoSwapFlag = 1;
// Not read from the environment; setByteSwapFlag is what changes it.
int byteSwapFlag = 0;
int fsCheckFlag = 0;
unsigned char blockingWrFlag = 0;
unsigned char ioDebugFlag = 0;
unsigned char initDone = 0;

// These counters stay at zero unless ioDebugFlag is set. A 10-byte exact read that arrives as 4
// and then 6 bytes adds 2 to rdCount and 1 to rdRetries.
int64_t rdCount = 0;
int64_t rdRetries = 0;
int64_t wrCount = 0;
int64_t wrRetries = 0;

// Blocks lent to the standard streams by setStdBuf. The sizes count 4-byte words and must match
// the block, since the byte count handed to unAllocS64 is worked out from them.
char *stdBufIn = nullptr;
char *stdBufOut = nullptr;
int stdBufInSize = 0;
int stdBufOutSize = 0;

// Commands started for "!" paths, by descriptor, so that closing one waits
// for the command and can report how it ended.
struct CommandStream {
    // Kept because pclose() needs the stream, which the descriptor alone cannot give back.
    FILE *stream;
    std::string command;
    bool reading;
};
std::map<int, CommandStream> commandStreams;

// "YES", "TRUE" and "1" give 1, "NO", "FALSE" and "0" give 0, in any case.
std::optional<int> yesNo(const char *text) {
    for (const char *word : {"YES", "TRUE", "1"})
        if (strcasecmp(text, word) == 0) return 1;
    for (const char *word : {"NO", "FALSE", "0"})
        if (strcasecmp(text, word) == 0) return 0;
    return std::nullopt;
}

// A template because the flags differ in type (int and unsigned char). An unset variable leaves
// flag and mask alone; an unrecognised value keeps the flag's default but still sets the mask bit,
// so the mask tells which variables were present, not which were understood.
template <typename Flag>
void readYesNo(const char *name, int bit, Flag &flag, int &mask) {
    const char *value = std::getenv(name);
    if (!value) return;
    if (auto on = yesNo(value)) flag = static_cast<Flag>(*on);
    mask |= bit;
}

// Reverses each 4-byte word in place, so 01 02 03 04 becomes 04 03 02 01; a second pass restores
// the data. Working on single bytes means the buffer needs no alignment.
void reverseWords(void *buffer, int64_t words) {
    if (autoSwapFlag >= 2) std::fprintf(stderr, " Byte Swap Data:   %ld\n", static_cast<long>(words));
    auto *bytes = static_cast<unsigned char *>(buffer);
    for (int64_t i = 0; i < words; i++, bytes += 4) {
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
    }
}

// The division drops a partial word: for 10 bytes, two words are reversed and the last 2 bytes
// stay as read.
void swapAfterRead(void *buffer, int64_t bytes) {
    if (byteSwapFlag) reverseWords(buffer, bytes / 4);
}

// The system's message for the current error number. Printing can change
// errno (the C library may try other streams first), so it is put back:
// callers and scripts read the reason of the failure after the message.
void printSystemError(const char *tag) {
    const int number = errno;
    std::perror(tag);
    errno = number;
}

// Prints nothing when errno is 0, which is why callers clear errno before the system call: a short
// transfer or end of file then adds no misleading message.
void systemMessage(const char *tag) {
    if (errno != 0) printSystemError(tag);
}

// Written by exactCount and singleWrite on failure; a later success does not clear it.
int lastFailErrno = 0;

// Notes a failed transfer's cause; the result is the caller's status.
int transferFailed(int status) {
    lastFailErrno = errno;
    return status;
}

enum class Direction { In, Out };

// Waits until the descriptor is ready; poll() serves descriptors of any
// number, where a select() set stops at FD_SETSIZE.
void waitReady(int fd, Direction direction) {
    // The wait has no time limit. The result of poll() is not looked at: a hang-up or error also
    // ends the wait, and the read or write that follows reports it.
    pollfd entry{fd, static_cast<short>(direction == Direction::In ? POLLIN : POLLOUT), 0};
    poll(&entry, 1, -1);
}

// Moves exactly 'bytes' bytes with repeated calls of 'call'. A read that
// returns 0 has met the end of the data for good (end of file, a pipe whose
// writer has gone, a socket whose peer has closed), so it ends the loop with
// -1 rather than trying for ever; an interrupted call is simply tried again.
template <typename Call>
int exactCount(int fd, char *position, int64_t bytes, int pause, Direction direction, Call call) {
    initDataIO();
    // References, so that one loop serves both directions and still counts each in its own pair.
    int64_t &tries = direction == Direction::In ? rdCount : wrCount;
    int64_t &retries = direction == Direction::In ? rdRetries : wrRetries;

    int64_t remaining = bytes;
    while (remaining > 0) {
        if (selectFlag) waitReady(fd, direction);
        // Cleared so that the tests below see only what this call set; a call that returns 0 does
        // not set errno itself.
        errno = 0;
        ssize_t moved = call(fd, position, static_cast<size_t>(remaining));
        if (moved < 0) {
            // Goes round without a pause and without counting, since nothing was moved or refused.
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return transferFailed(-1);
            // Nothing was ready on a non-blocking descriptor: treated as a move of 0 bytes, so the
            // code below pauses, counts a retry and asks again for the same range.
            moved = 0;
        } else if (moved == 0) {
            // At the end of the data errno is still 0, so lastFailErrno becomes 0 and
            // reportIOCause stays silent for it.
            if (direction == Direction::In) return transferFailed(-1);
            // A write that takes 0 bytes without an error is tried again, unlike a read.
            if (errno != 0 && errno != EAGAIN) return transferFailed(-1);
        }
        remaining -= moved;
        // Leaves before the pause, so a transfer that completes at the first call never sleeps.
        if (remaining == 0) {
            if (ioDebugFlag) tries++;
            break;
        }
        uSleep(pause);
        position += moved;
        if (ioDebugFlag) {
            retries++;
            tries++;
        }
    }
    return 0;
}

// These wrappers give the four system calls one signature, which exactCount needs; the socket
// forms pass no flags.
ssize_t readCall(int fd, char *p, size_t n) { return read(fd, p, n); }
ssize_t recvCall(int fd, char *p, size_t n) { return recv(fd, p, n, 0); }
ssize_t writeCall(int fd, char *p, size_t n) { return write(fd, p, n); }
ssize_t sendCall(int fd, char *p, size_t n) { return send(fd, p, n, 0); }

// Casting const away lets writes share exactCount with reads; writeCall and sendCall only read
// from the memory.
char *bytePointer(const void *buffer) { return static_cast<char *>(const_cast<void *>(buffer)); }

void shortTransferLines(const char *what, int error, int64_t request, ssize_t actual) {
    std::fprintf(stderr, "DATAIO File %s Error %d.\n", what, error);
    std::fprintf(stderr, "Request: %ld Actual: %ld.\n", static_cast<long>(request), static_cast<long>(actual));
}

// Returns 0 when everything was written, if need be in two calls, and 1 otherwise. It does not
// wait or loop as exactCount does.
int singleWrite(int fd, const void *buffer, int64_t bytes, const char *messageTag) {
    errno = 0;
    const ssize_t put = write(fd, buffer, static_cast<size_t>(bytes));
    if (ioDebugFlag == 1) wrCount++;
    if (put == bytes) return 0;
    // A write cut short (a full disk, a file-size limit) sets no error
    // number; writing the rest once more gives the cause.
    if (put > 0) {
        errno = 0;
        if (write(fd, static_cast<const char *>(buffer) + put, static_cast<size_t>(bytes - put)) == bytes - put)
            return 0;
    }
    // Saved before any printing, because the stdio calls below may change errno.
    lastFailErrno = errno;
    shortTransferLines("Write", errno, bytes, put);
    systemMessage(messageTag);
    return 1;
}

// A negative size changes nothing, 0 makes the stream unbuffered, and a positive size gives it a
// full buffer of 4 * words bytes, so 1024 words means 4096 bytes.
int setStdBuf(FILE *stream, const char *tag, const char *name, char *&block, int &size, int words) {
    if (words < 0) return 0;
    char *fresh = nullptr;
    if (words > 0) {
        // Allocated before the old block is touched, so that a failure leaves the stream with the
        // buffer it had.
        fresh = charMalloc64(tag, 4 * static_cast<int64_t>(words));
        if (!fresh) {
            std::fprintf(stderr, "Error Allocating %s Buffer.\n", name);
            return 1;
        }
    }
    std::fprintf(stderr, "%s Buffer: %d\n", name, words);
    // Output still waiting in the old block has to go out before the stream is moved to another
    // one.
    if (stream != stdin) std::fflush(stream);
    std::setvbuf(stream, fresh, fresh ? _IOFBF : _IONBF, 4 * static_cast<size_t>(words));
    // Only now may the old block go: until setvbuf() has run, the stream still points into it.
    unAllocS64(tag, block, 4 * static_cast<int64_t>(size));
    block = fresh;
    size = words;
    return 0;
}

void releaseStdBuf(FILE *stream, const char *tag, char *&block, int &size) {
    if (!block) return;
    // The stream must not keep using storage that is given back.
    if (stream != stdin) std::fflush(stream);
    std::setvbuf(stream, nullptr, _IONBF, 0);
    unAllocS64(tag, block, 4 * static_cast<int64_t>(size));
    block = nullptr;
    size = 0;
}

// Gives 0 for success, -1 when pclose() itself fails and 1 when the command failed. The descriptor
// must be in commandStreams, as at() throws otherwise; dataClose checks that first.
int closeCommand(int fd) {
    CommandStream entry = std::move(commandStreams.at(fd));
    // Removed before the stream is closed, because the system may hand out the same descriptor
    // number again afterwards, and a leftover entry would then claim a plain file.
    commandStreams.erase(fd);
    errno = 0;
    const int status = pclose(entry.stream);
    if (status == -1) {
        std::fprintf(stderr, "DATAIO File Close Error %d.\n", errno);
        systemMessage("SYSTEM Message");
        return -1;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    // A command whose output was not read to the end is stopped by SIGPIPE
    // (the shell reports that as 128 + SIGPIPE); that is the reader's choice,
    // not a failure of the command.
    const bool brokenPipe = (WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) ||
                            (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGPIPE);
    // Applies only to commands we read from. With SIGPIPE as 13, the shell's form of this status
    // is 141; the same status from a command we write to is reported as an error.
    if (brokenPipe && entry.reading) return 0;
    if (WIFEXITED(status))
        std::fprintf(stderr, "DATAIO Command Error: '%s' exit status %d.\n", entry.command.c_str(),
                     WEXITSTATUS(status));
    else
        std::fprintf(stderr, "DATAIO Command Error: '%s' ended by signal %d.\n", entry.command.c_str(),
                     WTERMSIG(status));
    return 1;
}

const char *accessName(int access) {
    switch (access) {
    case DATA_READ: return "Read";
    case DATA_WRITE: return "Write";
    case DATA_READWRITE: return "Read/Write";
    case DATA_CREATE: return "Create";
    case DATA_CREATE_KEEP: return "CreateKeep";
    case DATA_CREATE_READWRITE: return "Read/Write";
    default: return "???";
    }
}

}  // namespace

// The first call reads the environment and returns a bit mask of the variables found, for example
// 33 when only NMR_IO_SELECT (1) and NMR_DEBUG_IO (32) are set. Later calls return 0 and change
// nothing.
int initDataIO() {
    if (initDone) return 0;
    int mask = 0;
    if (const char *value = std::getenv("NMR_IO_SELECT")) {
        selectFlag = std::atoi(value);
        mask |= 1;
    }
    if (const char *value = std::getenv("NMR_IO_TIMEOUT")) {
        defTimeOut = std::atoi(value);
        mask |= 2;
    }
    if (const char *value = std::getenv("NMR_AUTOSWAP")) {
        if (strcasecmp(value, "VERBOSE") == 0)
            autoSwapFlag = 2;
        else if (auto on = yesNo(value))
            autoSwapFlag = *on;
        mask |= 4;
    }
    readYesNo("NMR_FSCHECK", 8, fsCheckFlag, mask);
    readYesNo("NMR_BLOCKING_WR", 16, blockingWrFlag, mask);
    readYesNo("NMR_DEBUG_IO", 32, ioDebugFlag, mask);
    // Set so that values given later through the setters are not overwritten by the environment.
    initDone = 1;
    return mask;
}

int getIOSelect() {
    initDataIO();
    return selectFlag;
}

// Loading the environment first matters: otherwise the first transfer would do it and replace the
// value set here. The other setters that call initDataIO rely on the same order.
int setIOSelect(int flag) {
    initDataIO();
    return selectFlag = flag;
}

int getDefTimeout() {
    initDataIO();
    return defTimeOut;
}

int setDefTimeout(int microseconds) {
    initDataIO();
    return defTimeOut = microseconds;
}

int getFSCheck() {
    initDataIO();
    return fsCheckFlag;
}

int setFSCheck(int flag) {
    initDataIO();
    return fsCheckFlag = flag;
}

// Unlike the accessors above, these do not load the environment. Call initDataIO before
// setAutoSwapFlag, as AnyByteOrder does, or a later first load may replace the value with that of
// NMR_AUTOSWAP.
int getAutoSwapFlag() { return autoSwapFlag; }
int setAutoSwapFlag(int mode) { return autoSwapFlag = mode; }
int getByteSwapFlag() { return byteSwapFlag; }
int setByteSwapFlag(int flag) { return byteSwapFlag = flag; }
int getIODebugFlag() { return ioDebugFlag; }

int showDebugIO(int argc, const char *const *argv) {
    if (ioDebugFlag != 1) return 0;
    const int pid = static_cast<int>(getpid());
    std::fprintf(stderr, "\nPID %d Command:      ", pid);
    for (int i = 0; i < argc; i++) std::fprintf(stderr, " %s", argv[i] ? argv[i] : "");
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "PID %d Reads:         %ld\n", pid, static_cast<long>(rdCount));
    std::fprintf(stderr, "PID %d Read Retries:  %ld\n", pid, static_cast<long>(rdRetries));
    std::fprintf(stderr, "PID %d Writes:        %ld\n", pid, static_cast<long>(wrCount));
    std::fprintf(stderr, "PID %d Write Retries: %ld\n", pid, static_cast<long>(wrRetries));
    std::fprintf(stderr, "\n\n");
    return 0;
}

// Returns 0 with the descriptor in *fd, or 1 after printing the reason. An unknown access code
// reaches the failure branch with errno 0, so the heading says error 0 and no system message
// follows.
int dataOpen(const char *path, int *fd, int access) {
    initDataIO();
    if (path[0] == '!') return dataPOpen(path + 1, fd, access);

    errno = 0;
    int opened = -1;
    switch (access) {
    case DATA_READ: opened = open(path, O_RDONLY); break;
    case DATA_WRITE: opened = open(path, O_WRONLY); break;
    case DATA_READWRITE: opened = open(path, O_RDWR); break;
    case DATA_CREATE:
        // creat() empties an existing file. If it is refused, the plain open can still reach a
        // path that exists and is writable, but it neither creates nor truncates.
        opened = creat(path, 0666);
        if (opened < 0) opened = open(path, O_WRONLY);
        break;
    // No O_TRUNC here, so existing contents survive; a new file is readable and writable by its
    // owner only.
    case DATA_CREATE_KEEP: opened = open(path, O_RDWR | O_CREAT, 0600); break;
    case DATA_CREATE_READWRITE: {
        struct stat info;
        // The file is created only when it is missing, since dataCreate would empty an existing
        // one. Other stat() failures fall through to open(), which reports them.
        if (stat(path, &info) != 0 && errno == ENOENT) {
            if (const int status = dataCreate(path)) {
                *fd = 0;
                return status;
            }
        }
        errno = 0;
        opened = open(path, O_RDWR);
        break;
    }
    default: break;
    }

    if (opened < 0) {
        std::fprintf(stderr, "DATAIO SYSOPEN Error %d:\n", errno);
        std::fprintf(stderr, "File: %s Access: %s\n", path, accessName(access));
        systemMessage("SYSOPEN Message");
        *fd = 0;
        return 1;
    }
    *fd = opened;
    return 0;
}

// A pipe from popen() runs one way, so read/write and the other access codes are refused without
// starting the command.
int dataPOpen(const char *command, int *fd, int access) {
    initDataIO();
    const bool reading = access == DATA_READ;
    const bool writing = access == DATA_WRITE || access == DATA_CREATE;
    errno = 0;
    FILE *stream = reading || writing ? popen(command, reading ? "r" : "w") : nullptr;
    if (!stream) {
        std::fprintf(stderr, "DATAIO POPEN Error %d:\n", errno);
        std::fprintf(stderr, "Cmnd: %s Access: %d\n", command, access);
        systemMessage("SYSOPEN Message");
        *fd = -1;
        return 1;
    }
    *fd = fileno(stream);
    // Without this entry dataClose would call close() and never collect the command's exit status.
    commandStreams[*fd] = CommandStream{stream, command, reading};
    return 0;
}

// Builds the open() flags letter by letter, ignoring unknown letters. With no 'w' the file opens
// read-only, as O_RDONLY is 0; "wa" opens for reading and appending but does not create the file.
int dataOpen2(const char *path, int *fd, const char *mode) {
    initDataIO();
    int flags = 0;
    for (const char *c = mode ? mode : ""; *c; c++) {
        switch (*c) {
        case 'w':
        case 'W': flags |= O_RDWR; break;
        case 'd':
        case 'D': flags |= O_NONBLOCK; break;
        case 'y':
        case 'Y': flags |= O_NOCTTY; break;
        case 's':
        case 'S': flags |= O_SYNC; break;
        case 'a':
        case 'A': flags |= O_APPEND; break;
        case 'c':
        case 'C': flags |= O_CREAT; break;
        case 't':
        case 'T': flags |= O_TRUNC; break;
        case 'e':
        case 'E': flags |= O_EXCL; break;
        default: break;
        }
    }
    // A lone "w" is a shorthand with the same result as "wct"; any further letter switches the
    // shorthand off.
    if (mode && (std::strcmp(mode, "w") == 0 || std::strcmp(mode, "W") == 0)) flags = O_RDWR | O_CREAT | O_TRUNC;
    // For commands the mode has no say: the stream is always opened for writing.
    if (path[0] == '!') return dataPOpen(path + 1, fd, DATA_WRITE);

    errno = 0;
    const int opened = open(path, flags, 0666);
    if (opened < 0) {
        printSystemError("DataOpen2 File Error");
        *fd = -1;
        return 1;
    }
    *fd = opened;
    return 0;
}

// Opens with DATA_CREATE and closes again at once, leaving an empty file when creat() succeeds.
// dataOpen calls this in turn for DATA_CREATE_READWRITE, which goes only one level deep because
// the access code differs.
int dataCreate(const char *path) {
    int fd = 0;
    if (const int status = dataOpen(path, &fd, DATA_CREATE)) {
        std::fprintf(stderr, "DATAIO File Create Error %d.\n", status);
        return status;
    }
    return dataClose(fd) == 0 ? 0 : 1;
}

int dataClose(int fd) {
    if (fd <= 0) return 0;
    // Must come before close(): for a command, pclose() closes the descriptor and also waits for
    // the process.
    if (commandStreams.count(fd)) return closeCommand(fd);
    errno = 0;
    const int status = close(fd);
    if (status != 0) {
        std::fprintf(stderr, "DATAIO File Close Error %d.\n", errno);
        systemMessage("SYSTEM Message");
    }
    return status;
}

int DataRead(int fd, void *buffer, int64_t bytes) {
    initDataIO();
    const ssize_t got = read(fd, buffer, static_cast<size_t>(bytes));
    if (ioDebugFlag == 1) rdCount++;
    int status = 0;
    if (got != bytes) {
        shortTransferLines("Read", errno, bytes, got);
        printSystemError("SYSREAD Message");
        status = 1;
    }
    swapAfterRead(buffer, bytes);
    return status;
}

int dataReadC(int fd, void *buffer, int64_t bytes) {
    initDataIO();
    // Without this, a read cut short by the end of the file would be reported with an error number
    // left from earlier.
    errno = 0;
    const ssize_t got = read(fd, buffer, static_cast<size_t>(bytes));
    if (ioDebugFlag == 1) rdCount++;
    if (got == bytes) return 0;
    shortTransferLines("Read", errno, bytes, got);
    systemMessage("SYSTEM Message");
    return 1;
}

int DataWrite(int fd, const void *buffer, int64_t bytes) {
    initDataIO();
    // In blocking mode a failure comes back as -1 from exactCount rather than 1, so callers should
    // test for nonzero.
    if (blockingWrFlag == 1) return DataWriteB(fd, buffer, bytes, 0, 0);
    return singleWrite(fd, buffer, bytes, "SYSWRITE Message");
}

int dataWriteC(int fd, const void *buffer, int64_t bytes) {
    initDataIO();
    if (blockingWrFlag == 1) return dataWriteCB(fd, buffer, bytes, 0, 0);
    return singleWrite(fd, buffer, bytes, "SYSTEM Message");
}

// Swaps only after the whole count has arrived, so a word split between two reads is never
// reversed in halves.
int DataReadB(int fd, void *buffer, int64_t bytes, int, int pause) {
    if (exactCount(fd, bytePointer(buffer), bytes, pause, Direction::In, readCall) != 0) return -1;
    swapAfterRead(buffer, bytes);
    return 0;
}

int dataReadCB(int fd, void *buffer, int64_t bytes, int, int pause) {
    return exactCount(fd, bytePointer(buffer), bytes, pause, Direction::In, readCall);
}

int DataRecvB(int fd, void *buffer, int64_t bytes, int, int pause) {
    if (exactCount(fd, bytePointer(buffer), bytes, pause, Direction::In, recvCall) != 0) return -1;
    swapAfterRead(buffer, bytes);
    return 0;
}

int DataRecvCB(int fd, void *buffer, int64_t bytes, int, int pause) {
    return exactCount(fd, bytePointer(buffer), bytes, pause, Direction::In, recvCall);
}

// Same work as dataWriteCB: writes never swap, so data must already be in the byte order wanted.
int DataWriteB(int fd, const void *buffer, int64_t bytes, int, int pause) {
    return exactCount(fd, bytePointer(buffer), bytes, pause, Direction::Out, writeCall);
}

int dataWriteCB(int fd, const void *buffer, int64_t bytes, int, int pause) {
    return exactCount(fd, bytePointer(buffer), bytes, pause, Direction::Out, writeCall);
}

int DataSendB(int fd, const void *buffer, int64_t bytes, int, int pause) {
    return exactCount(fd, bytePointer(buffer), bytes, pause, Direction::Out, sendCall);
}

int DataSendCB(int fd, const void *buffer, int64_t bytes, int, int pause) {
    return exactCount(fd, bytePointer(buffer), bytes, pause, Direction::Out, sendCall);
}

int64_t dataReadSomeC(int fd, void *buffer, int64_t bytes) {
    initDataIO();
    for (;;) {
        if (selectFlag) waitReady(fd, Direction::In);
        const ssize_t got = read(fd, buffer, static_cast<size_t>(bytes));
        if (got < 0 && errno == EINTR) continue;
        // A descriptor left non-blocking by another process has nothing yet.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Sleeps in poll() until something arrives instead of spinning, even when selectFlag
            // is off.
            waitReady(fd, Direction::In);
            continue;
        }
        if (ioDebugFlag) rdCount++;
        return got < 0 ? -1 : got;
    }
}

int DataPos(int fd, int64_t offset) {
    errno = 0;
    if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0) return 0;
    std::fprintf(stderr, "DATAIO File Seek error %d.\n", errno);
    systemMessage("SYSTEM Message");
    return 1;
}

// Skips forward by reading and discarding, which also works on pipes and sockets where lseek()
// fails. Skipping 10000 bytes with a 4096-byte scratch area takes reads of 4096, 4096 and 1808.
int DataPos2(int fd, int64_t count, void *scratch, int64_t scratchSize) {
    while (count > 0) {
        const int64_t chunk = count < scratchSize ? count : scratchSize;
        // The chunk test stops a scratch size of 0 or less from looping for ever.
        if (chunk <= 0 || DataReadB(fd, scratch, chunk, 0, 0) != 0) {
            std::fprintf(stderr, "DATAPOS2 Error positioning stream.\n");
            return 1;
        }
        count -= chunk;
    }
    return 0;
}

int DataTruncU(int fd, int64_t length) { return ftruncate(fd, static_cast<off_t>(length)); }

int byteSwapV(void *buffer, int64_t words) {
    reverseWords(buffer, words);
    return 0;
}

// Zero or a negative value returns at once, so a pause of 0 makes exactCount retry without
// waiting.
int uSleep(int microseconds) {
    if (microseconds > 0) usleep(static_cast<useconds_t>(microseconds));
    return 0;
}

int setStdBufIn(int words) { return setStdBuf(stdin, "stdBufIn", "stdin", stdBufIn, stdBufInSize, words); }

int setStdBufOut(int words) { return setStdBuf(stdout, "stdBufOut", "stdout", stdBufOut, stdBufOutSize, words); }

int getStdBufIn() { return 0; }
int getStdBufOut() { return 0; }

// Streams still on their own buffers are skipped, as their block is null; a second call therefore
// does nothing.
int stdBufFree() {
    releaseStdBuf(stdin, "stdBufIn", stdBufIn, stdBufInSize);
    releaseStdBuf(stdout, "stdBufOut", stdBufOut, stdBufOutSize);
    return 0;
}

int lastIOErrno() { return lastFailErrno; }

// By default the signal ends the process; ignored, write() fails with EFBIG, which then reaches
// lastFailErrno. Ignored signals survive exec, so "!" commands started later inherit this.
void failWritesAtSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

int reportIOCause(const char *prog) {
    if (lastFailErrno == 0) return 0;
    std::fprintf(stderr, "%s Error: %s.\n", prog, std::strerror(lastFailErrno));
    return 1;
}

}  // namespace vl
