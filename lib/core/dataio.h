// Data I/O on plain descriptors: files, "!" commands, pipes and sockets.
//
// Single-call transfers return 0 when the whole count moved, 1 otherwise.
// Exact-count transfers loop until the whole count has moved and return 0, or
// -1 on a hard error or when the descriptor reaches its end for good. The
// float readers reverse every 32-bit word they deliver while the process-wide
// swap flag is set; the C (character) forms never do. Settings come from the
// NMR_* environment variables, read once per process at the first call.
#pragma once

#include <cstdint>

namespace vl {

// Access codes of dataOpen.
enum DataOpenAccess {
    DATA_READ = 1,
    DATA_WRITE = 2,
    DATA_READWRITE = 3,
    DATA_CREATE = 4,
    DATA_CREATE_KEEP = 5,
    DATA_CREATE_READWRITE = 6,
};

// Settings and statistics.
int initDataIO();
int getIOSelect();
int setIOSelect(int flag);
int getDefTimeout();
int setDefTimeout(int microseconds);
int getFSCheck();
int setFSCheck(int flag);
int getAutoSwapFlag();
int setAutoSwapFlag(int mode);
int getByteSwapFlag();
int setByteSwapFlag(int flag);
int getIODebugFlag();
int showDebugIO(int argc, const char *const *argv);

// Opening and closing. A failed file open leaves 0 in *fd, a failed command
// open -1; dataClose ignores descriptors of 0 and below.
int dataOpen(const char *path, int *fd, int access);
int dataPOpen(const char *command, int *fd, int access);
int dataOpen2(const char *path, int *fd, const char *mode);
int dataCreate(const char *path);
int dataClose(int fd);

// Single-call transfers.
int DataRead(int fd, void *buffer, int64_t bytes);
int dataReadC(int fd, void *buffer, int64_t bytes);
int DataWrite(int fd, const void *buffer, int64_t bytes);
int dataWriteC(int fd, const void *buffer, int64_t bytes);

// Exact-count transfers; 'unused' is not read (callers pass 0), 'pause' is the
// wait in microseconds between tries.
int DataReadB(int fd, void *buffer, int64_t bytes, int unused, int pause);
int dataReadCB(int fd, void *buffer, int64_t bytes, int unused, int pause);
int DataRecvB(int fd, void *buffer, int64_t bytes, int unused, int pause);
int DataRecvCB(int fd, void *buffer, int64_t bytes, int unused, int pause);
int DataWriteB(int fd, const void *buffer, int64_t bytes, int unused, int pause);
int dataWriteCB(int fd, const void *buffer, int64_t bytes, int unused, int pause);
int DataSendB(int fd, const void *buffer, int64_t bytes, int unused, int pause);
int DataSendCB(int fd, const void *buffer, int64_t bytes, int unused, int pause);

// One read of at most 'bytes' bytes: what the descriptor holds now, waiting
// only while it holds nothing. Gives the count read, 0 at the end of the data,
// -1 on a hard error; an interrupted call is tried again. Never swaps: the
// count need not be whole words.
int64_t dataReadSomeC(int fd, void *buffer, int64_t bytes);
// The system's error number of the last transfer that failed (0 when none
// did or it gave none), for the closing message of a program whose write
// stopped (a full disk, a file-size limit); and the setting, once at
// start-up, under which a write beyond the file-size limit fails with that
// error instead of killing the process.
int lastIOErrno();
void failWritesAtSizeLimit();
// "<prog> Error: <cause>." on standard error for the last failed transfer;
// 1 when there was one to report, else 0.
int reportIOCause(const char *prog);

// Positioning, truncation and byte order.
int DataPos(int fd, int64_t offset);
int DataPos2(int fd, int64_t count, void *scratch, int64_t scratchSize);
int DataTruncU(int fd, int64_t length);
int byteSwapV(void *buffer, int64_t words);
int uSleep(int microseconds);

// Stream buffers of standard input and output, sized in 4-byte words.
int setStdBufIn(int words);
int setStdBufOut(int words);
int getStdBufIn();
int getStdBufOut();
int stdBufFree();

// Reads a file of either byte order: while the guard lives, automatic
// byte-order detection is on and forced swapping is off; both switches
// return to what they were when it goes.
class AnyByteOrder {
public:
    AnyByteOrder() : autoSwap_((initDataIO(), getAutoSwapFlag())), byteSwap_(getByteSwapFlag()) {
        setAutoSwapFlag(1);
        setByteSwapFlag(0);
    }
    ~AnyByteOrder() {
        setAutoSwapFlag(autoSwap_);
        setByteSwapFlag(byteSwap_);
    }
    AnyByteOrder(const AnyByteOrder &) = delete;
    AnyByteOrder &operator=(const AnyByteOrder &) = delete;

private:
    int autoSwap_;
    int byteSwap_;
};

}  // namespace vl
