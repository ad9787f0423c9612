#include "shell/systcl.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>

#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "core/pipeopen.h"
#include "core/qcast.h"
#include "molecule/hsymbol.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

namespace {

constexpr int kTextSize = 1024;

// Blocks handed to scripts (by sysMalloc and by the commands that make
// buffers for them), by address, with their sizes in bytes and their tally
// labels. sysFree releases only what is listed here, so that a mistyped,
// stale or foreign handle, or a second free, cannot damage the heap.
// Process-wide: the shell has one interpreter thread.
struct ScriptBlock {
    int64_t bytes;
    const char *tag;
};

std::unordered_map<uintptr_t, ScriptBlock> &mallocRegistry() {
    static std::unordered_map<uintptr_t, ScriptBlock> blocks;
    return blocks;
}

// Clears the error number now and reports it in the Tcl variable errno when
// the command ends: the number as it stood right after the command's system
// work (capture), before building the result could change it.
class ErrnoReport {
public:
    explicit ErrnoReport(Tcl_Interp *interp) : interp_(interp) { errno = 0; }
    ~ErrnoReport() { setErrnoVar(interp_, captured_ ? number_ : errno); }
    ErrnoReport(const ErrnoReport &) = delete;
    ErrnoReport &operator=(const ErrnoReport &) = delete;
    void capture() {
        number_ = errno;
        captured_ = true;
    }

private:
    Tcl_Interp *interp_;
    int number_ = 0;
    bool captured_ = false;
};

// Descriptor words: decimal, -1 for a text that is not a number.
int unitArg(const char *text) {
    int fd = -1;
    if (!text || sscanf(text, "%d", &fd) != 1) return -1;
    return fd;
}

long countArg(const char *text) { return text ? atol(text) : 0; }

// A buffer handle with the byte count of wordCount words; false when the
// handle does not parse or names no buffer.
struct BufferArgs {
    void *address = nullptr;
    int type = -1;
    int64_t bytes = 0;
};

// A handle that names no live buffer, or a byte count that reaches beyond
// its buffer, is refused with a line that says so.
bool bufferArgs(const Words &w, int handleArg, long wordCount, int wordSizeArg, BufferArgs *out) {
    int elementSize = 0;
    TallyBlock block;
    if (parseLivePtrName(w.arg(handleArg), &out->address, &out->type, &elementSize, &block) != 0 || !out->address)
        return false;
    const long wordSize = w.arg(wordSizeArg) ? countArg(w.arg(wordSizeArg)) : elementSize;
    if (__builtin_mul_overflow(static_cast<int64_t>(wordCount), static_cast<int64_t>(wordSize), &out->bytes) ||
        out->bytes < 0 || out->bytes > block.bytesLeft) {
        fprintf(stderr, "%s Error: %ld words of %ld bytes reach beyond the buffer.\n", w.name(), wordCount, wordSize);
        return false;
    }
    return true;
}

int sysMallocCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp()) return usage(interp, w.name(), {"%s wordCount [dataType]"});

    const long wordCount = countArg(w.arg(1));
    float code = typeChar;
    if (w.arg(2) && getValByName(w.name(), w.arg(2), ptrNameList, &code) < 0)
        return fail("%s Error: bad data type %s.", w.name(), w.arg(2));
    const int type = keywordCode(code);
    const int size = ptrTypeSize(type);
    if (size < 1) return fail("%s Error: bad word size.", w.name());

    ErrnoReport report(interp);
    if (wordCount < 1 || wordCount > INT64_MAX / size) return fail("%s Error allocating memory.", w.name());
    const int64_t bytes = static_cast<int64_t>(wordCount) * size;
    char *block = charMalloc64("sysMalloc", bytes);
    report.capture();
    if (!block) return fail("%s Error allocating memory.", w.name());

    char handle[PTR_NAME_LENGTH + 1];
    if (buildPtrName(handle, block, type) != 0) {
        unAlloc64("sysMalloc", block, bytes);
        return fail("%s Error building pointer name.", w.name());
    }
    adoptScriptBlock(block, bytes, "sysMalloc");
    setResult(interp, handle);
    return TCL_OK;
}

int sysFreeCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp()) return usage(interp, w.name(), {"%s ptr [wordCount]"});

    ErrnoReport report(interp);
    void *address = nullptr;
    int type = 0, size = 0;
    if (parsePtrName(w.arg(1), &address, &type, &size) != 0) return fail("%s Error: nothing freed.", w.name());
    if (!address) return TCL_OK;

    auto &blocks = mallocRegistry();
    auto block = blocks.find(reinterpret_cast<uintptr_t>(address));
    if (block == blocks.end())
        return fail("%s Error: %s is not a block of sysMalloc, or it is freed already.", w.name(), w.arg(1));
    unAlloc64(block->second.tag, address, block->second.bytes);
    report.capture();
    blocks.erase(block);
    return TCL_OK;
}

int sysByteSwapCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.hasWord("-help"))
        return usage(interp, w.name(),
                     {"Get or Set Byte Swap Mode for Binary Reading:", " %s [byteSwapFlag autoSwapFlag]"});
    if (w.arg(1)) setByteSwapFlag(atoi(w.arg(1)));
    if (w.arg(2)) setAutoSwapFlag(atoi(w.arg(2)));
    setResultF(interp, "%d %d\n", getByteSwapFlag(), getAutoSwapFlag());
    return TCL_OK;
}

// The frame of the transfer commands: nothing at all for a word count of 0
// or less; -1 for a handle that does not parse or names no buffer;
// otherwise what the transfer gives, with errno.
using Transfer = int64_t (*)(const Words &w, int fd, const BufferArgs &buffer, int mode);

int transferCmnd(Tcl_Interp *interp, const Words &w, int mode, Transfer transfer) {
    const long wordCount = countArg(w.arg(3));
    if (wordCount <= 0) return TCL_OK;

    ErrnoReport report(interp);
    BufferArgs buffer;
    int64_t result = -1;
    if (bufferArgs(w, 2, wordCount, 4, &buffer)) result = transfer(w, unitArg(w.arg(1)), buffer, mode);
    report.capture();
    setResultF(interp, "%ld", static_cast<long>(result));
    return TCL_OK;
}

// Float buffers go through the swapping readers; the forms of mode 0 read
// with swapping off and put the setting back.
int64_t readTransfer(const Words &w, int fd, const BufferArgs &buffer, int swapMode, bool retrying) {
    const int savedSwap = getByteSwapFlag();
    if (swapMode == 0) setByteSwapFlag(0);
    const bool swapping = buffer.type == typeFloat;
    int status;
    if (retrying) {
        const int pause = w.arg(5) ? atoi(w.arg(5)) : 0;
        status = swapping ? DataReadB(fd, buffer.address, buffer.bytes, 0, pause)
                          : dataReadCB(fd, buffer.address, buffer.bytes, 0, pause);
    } else {
        status = swapping ? DataRead(fd, buffer.address, buffer.bytes) : dataReadC(fd, buffer.address, buffer.bytes);
    }
    const int number = errno;
    if (swapMode == 0) setByteSwapFlag(savedSwap);
    errno = number;
    return status == 0 ? buffer.bytes : -1;
}

int64_t readOnce(const Words &w, int fd, const BufferArgs &buffer, int swapMode) {
    return readTransfer(w, fd, buffer, swapMode, false);
}

int64_t readRetrying(const Words &w, int fd, const BufferArgs &buffer, int swapMode) {
    return readTransfer(w, fd, buffer, swapMode, true);
}

int64_t writeOnce(const Words &, int fd, const BufferArgs &buffer, int) {
    return write(fd, buffer.address, buffer.bytes);
}

void waitWritable(int fd) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    while (select(fd + 1, nullptr, &set, nullptr, nullptr) < 0 && errno == EINTR) {
        FD_ZERO(&set);
        FD_SET(fd, &set);
    }
}

// Writes until every byte is out. Only a descriptor that is not ready yet is
// tried again (after the pause); any other failure ends the loop as -1.
int64_t writeAll(const Words &w, int fd, const BufferArgs &buffer, int) {
    const int pause = w.arg(5) ? atoi(w.arg(5)) : 0;
    const bool selectFirst = w.arg(7) && atoi(w.arg(7)) != 0;
    const char *bytes = static_cast<const char *>(buffer.address);
    int64_t total = 0;
    while (total < buffer.bytes) {
        if (selectFirst) waitWritable(fd);
        const ssize_t n = write(fd, bytes + total, buffer.bytes - total);
        if (n > 0) {
            total += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
        uSleep(pause);
    }
    return total;
}

// sysRead and sysReadNS (modes 1 and 0).
int sysReadCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return usage(interp, w.name(), {"%s inUnit inBuffer wordCount [wordSize]"});
    return transferCmnd(interp, w, modeOf(mode), readOnce);
}

// sysReadB and sysReadBNS (modes 1 and 0).
int sysReadBCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3)
        return usage(interp, w.name(),
                     {"%s inUnit inBuffer wordCount [wordSize uSecTimeOut maxTries]",
                      " Note: maxTries value is currently not used."});
    return transferCmnd(interp, w, modeOf(mode), readRetrying);
}

int sysWriteCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return usage(interp, w.name(), {"%s outUnit outBuffer wordCount [wordSize]"});
    return transferCmnd(interp, w, 0, writeOnce);
}

int sysWriteBCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3)
        return usage(interp, w.name(),
                     {"%s outUnit outBuffer byteCount [uSecTimeOut maxTries selectFlag]",
                      " Note: maxTries value is currently not used."});
    return transferCmnd(interp, w, 0, writeAll);
}

int sysSeekCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2) return usage(interp, w.name(), {"%s fileUnit byteCount [seekMode]"});

    ErrnoReport report(interp);
    int whence = SEEK_SET;
    if (const char *mode = w.arg(3)) {
        if (*mode == 'C' || *mode == 'c') whence = SEEK_CUR;
        if (*mode == 'E' || *mode == 'e') whence = SEEK_END;
    }
    const off_t offset = lseek(unitArg(w.arg(1)), countArg(w.arg(2)), whence);
    report.capture();
    setResultF(interp, "%ld", static_cast<long>(offset));
    return TCL_OK;
}

int sysOpenCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2)
        return usage(interp, w.name(),
                     {"%s fileName openMode", "%s !pipeCommandName pipeMode", " Values for openMode (use one or more):",
                      "   r  READ:   Open for reading.", "   w  WRITE:  Write, Create if needed.",
                      "   a  APPEND: Starting at end of existing data.", "   t  TRUNC:  Delete existing data.",
                      " Values for pipeMode: (Use only one):", "   r  Read from Pipe.", "   w  Write to pipe."});

    ErrnoReport report(interp);
    const char *name = w.arg(1);
    const char *mode = w.arg(2);
    int fd = -1;
    // A command opened with the pipe mode r is read from, as the usage
    // promises; the mode-letter opener would start every command for writing.
    if (name[0] == '!' && strpbrk(mode, "rR") && !strpbrk(mode, "wW")) {
        if (dataPOpen(name + 1, &fd, DATA_READ) != 0) fd = -1;
    } else if (dataOpen2(name, &fd, mode) != 0) {
        fd = -1;
    }
    report.capture();
    setResultF(interp, "%d", fd);
    return TCL_OK;
}

int sysCloseCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp()) return usage(interp, w.name(), {"%s fileUnit"});
    ErrnoReport report(interp);
    const int status = dataClose(unitArg(w.arg(1)));
    report.capture();
    setResultF(interp, "%d", status);
    return TCL_OK;
}

// A length must be a whole number: a word that is not one would otherwise
// read as 0 and empty the file.
bool lengthArg(const Words &w, int n, long *length) {
    if (parseLong(w.arg(n), length)) return true;
    fail("%s Error: bad target size %s.", w.name(), w.arg(n));
    return false;
}

int sysTruncCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2) return usage(interp, w.name(), {"%s fileName targetSizeBytes [-verb]"});
    long length = 0;
    if (!lengthArg(w, 2, &length)) return TCL_ERROR;

    ErrnoReport report(interp);
    const int verbose = w.hasWord("-verb") && !w.hasWord("-noverb");
    long before = 0;
    const int status = DataTrunc(w.arg(1), length, &before, verbose);
    report.capture();
    if (status == 0) setResultF(interp, "%ld", length - before);
    return TCL_OK;
}

int sysFTruncCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2) return usage(interp, w.name(), {"%s fileUnit targetSizeBytes"});
    // A descriptor word that is not a number would otherwise name standard
    // input.
    long fd = 0, length = 0;
    if (!parseLong(w.arg(1), &fd) || fd < 0 || fd > INT_MAX)
        return fail("%s Error: bad file unit %s.", w.name(), w.arg(1));
    if (!lengthArg(w, 2, &length)) return TCL_ERROR;

    ErrnoReport report(interp);
    const int status = ftruncate(static_cast<int>(fd), length);
    report.capture();
    setResult(interp, status == 0 ? "0" : "-1");
    return TCL_OK;
}

int sysTimeCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0) {
        setResultF(interp, "%lu %d", static_cast<unsigned long>(time(nullptr)), 0);
        return TCL_OK;
    }
    if (w.isHelp()) return usage(interp, w.name(), {"%s [format] [itime]"});

    const time_t when = w.arg(2) ? static_cast<time_t>(atol(w.arg(2))) : time(nullptr);
    struct tm local;
    localtime_r(&when, &local);
    char text[kTextSize] = "";
    // A text that does not fit is given as empty rather than cut mid-field.
    if (strftime(text, sizeof text, w.arg(1), &local) == 0) text[0] = '\0';
    setResult(interp, text);
    return TCL_OK;
}

int sysInfoCmnd(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
    long used = 0, reused = 0;
    getMemUsed(&used, &reused);
    setResultF(interp, "byteUsed %ld bytesResused %ld pageCount %ld pageSize %ld threadCount %d", used, reused,
               sysconf(_SC_PHYS_PAGES), sysconf(_SC_PAGESIZE), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    return TCL_OK;
}

bool isSystemFlag(const char *word) { return word && (strcmp(word, "-wait") == 0 || strcmp(word, "-nowin") == 0); }

int systemCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp()) return usage(interp, w.name(), {"%s [-wait] [-nowin] cmnd ..."});

    int first = 1;
    if (isSystemFlag(w.arg(2)))
        first = 3;
    else if (isSystemFlag(w.arg(1)))
        first = 2;
    std::string line;
    for (int i = first; i <= w.count(); i++) {
        if (i > first) line += ' ';
        line += w.arg(i);
    }
    if (line.size() > kTextSize - 1)
        return fail("%s Error: command line longer than %d characters.", w.name(), kTextSize - 1);
    winSysCall(line.c_str(), 0, 0);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// The bucket of a text in a table of n buckets; a negative n reads as an
// unsigned count, which gives the unreduced hash.
int sysHashCode(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2 || Words::isHelpWord(w.arg(1)))
        return usage(interp, w.name(), {"Return A Modulo-n Hash Code for the given string:", " %s string n"});
    const auto n = static_cast<uint32_t>(atoi(w.arg(2)));
    setResultF(interp, "%d", n == 0 ? 0 : static_cast<int>(hSymNameHash(w.arg(1)) % n));
    return TCL_OK;
}

}  // namespace

void adoptScriptBlock(void *block, int64_t bytes, const char *tag) {
    mallocRegistry()[reinterpret_cast<uintptr_t>(block)] = {bytes, tag};
}

void setErrnoVar(Tcl_Interp *interp, int number) {
    char text[32];
    snprintf(text, sizeof text, "%d", number);
    Tcl_SetVar2(interp, "errno", nullptr, text, TCL_GLOBAL_ONLY);
}

const CmndEntry sysCmndList[] = {
    {"sysMalloc", sysMallocCmnd, 0}, {"sysFree", sysFreeCmnd, 0},     {"sysByteSwap", sysByteSwapCmnd, 0},
    {"sysRead", sysReadCmnd, 1},     {"sysReadB", sysReadBCmnd, 1},   {"sysReadNS", sysReadCmnd, 0},
    {"sysReadBNS", sysReadBCmnd, 0}, {"sysWrite", sysWriteCmnd, 0},   {"sysWriteB", sysWriteBCmnd, 0},
    {"sysSeek", sysSeekCmnd, 0},     {"sysOpen", sysOpenCmnd, 0},     {"sysClose", sysCloseCmnd, 0},
    {"sysTrunc", sysTruncCmnd, 0},   {"sysFTrunc", sysFTruncCmnd, 0}, {"sysTime", sysTimeCmnd, 0},
    {"sysInfo", sysInfoCmnd, 0},     {"system", systemCmnd, 0},       {"hashCode", sysHashCode, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
