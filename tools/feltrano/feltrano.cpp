// feltrano: removes the block header in front of every block of a Varian
// FID file, so that the data can be converted with a pad of 0. The file
// header and the data bytes are copied as they are.
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/planename.h"
#include "convert/varian.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"
#include "core/version.h"

using namespace vl;

namespace {

constexpr const char *TAG = "var";
// Length of the header that opens a block. The traces of the block follow it with nothing in
// between, so one read takes header and traces together and the write starts this many bytes in.
constexpr int64_t BLOCK_HDR_BYTES = 28;

// An empty name stands for a standard stream. Notices and errors go to standard error because
// standard output may be carrying the data. swap is passed on for reading the numbers in the file
// header; the data bytes are not touched by it.
struct Options {
    std::string inName, outName;
    bool swap = true, fsCheck = true, dirFlag = true, overwrite = false, verbose = false;
};

void printHelp(const char *prog) {
    printBanner();
    std::fprintf(stderr, "Feltrano: Adjust Varian fid for Vorlund Conversion.\n");
    std::fprintf(stderr, "%s < varData > newVarData\n", prog);
    const char *lines[] = {
        "General Flags:\n",
        " -in  inName       Varian Input.\n",
        " -out outName      Adjusted Varian Output.\n",
        " -ov               Force Overwrite.\n",
        " -nofs             No File Size Check.\n",
        " -nodir            Suppress Creation of Directory.\n",
        " -verb             Verbose Mode On.\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);
    printVarianSwapHelp();
}

// Reads the flags; 0, or 1 when a name is too long.
int readOptions(int argc, char **argv, Options &o) {
    const char *name = nullptr;
    if (ptrArgD(argc, argv, "-in", &name)) o.inName = name;
    name = nullptr;
    if (ptrArgD(argc, argv, "-out", &name)) o.outName = name;
    if (o.inName.size() > 1023 || o.outName.size() > 1023) {
        std::fprintf(stderr, "Feltrano Error: file names are limited to 1023 characters.\n");
        return 1;
    }
    o.overwrite = flagLoc(argc, argv, "-ov") != 0;
    if (flagLoc(argc, argv, "-nofs")) o.fsCheck = false;
    if (flagLoc(argc, argv, "-nodir")) o.dirFlag = false;
    if (flagLoc(argc, argv, "-verb")) o.verbose = true;
    if (flagLoc(argc, argv, "-noverb")) o.verbose = false;
    // The order of these lookups decides, not the order on the command line: -swap together with
    // -noswap ends in no swapping, because -noswap is looked up last. -aswap switches swapping off
    // and -noaswap switches it on.
    if (flagLoc(argc, argv, "-aswap")) o.swap = false;
    if (flagLoc(argc, argv, "-noaswap")) o.swap = true;
    if (flagLoc(argc, argv, "-swap")) o.swap = true;
    if (flagLoc(argc, argv, "-noswap")) o.swap = false;
    // Looked up with the result dropped: neither flag sets an option here.
    flagLoc(argc, argv, "-strip");
    flagLoc(argc, argv, "-nostrip");
    return 0;
}

// Exactly `bytes` bytes from the input; 0 or the read's status.
int readInput(int fd, unsigned char *buffer, int64_t bytes) { return dataReadCB(fd, buffer, bytes, 0, 0); }

// Opens the output; an empty name is standard output. 0, or 1 after a
// message; a created file that turns out not to fit is removed again.
int varOpenOutput(const Options &o, int *fd, int64_t requiredBytes) {
    *fd = 1;
    if (o.outName.empty()) return 0;
    const char *name = o.outName.c_str();
    if (o.dirFlag) {
        // dirExists leaves the directory part of the name in dir, which the notice and dirCreate
        // then use; the length test keeps a longer name away from this buffer. A failed creation
        // only warns, and the open below decides.
        char dir[PLANE_NAME_SIZE];
        if (o.outName.size() < sizeof dir && !dirExists(name, dir)) {
            if (o.verbose) std::fprintf(stderr, "Feltrano Notice: Creating directory %s\n", dir);
            if (dirCreate(dir)) std::fprintf(stderr, "Feltrano Warning: Error creating directory %s\n", dir);
        }
    }
    if (!o.overwrite && fileExists(name)) {
        std::fprintf(stderr, "Feltrano Error: output file %s exists.\n", name);
        return 1;
    }
    if (dataOpen(name, fd, 4)) return 1;
    // This test comes after the open, hence the close and delete when space is short. A status of
    // -1 warns and goes on; other non-zero statuses pass without a message.
    if (o.fsCheck && getFSCheck()) {
        FileSize space;
        getFreeBytes(name, &space);
        if (space.status == -1) {
            std::fprintf(stderr, "Feltrano Warning: can't determine available disk space.\n");
        } else if (space.status == 0 && space.byteCount < requiredBytes) {
            std::fprintf(stderr, "Feltrano Error: Insufficient Space for output file %s\n", name);
            std::fprintf(stderr, "Required: %lld Available: %.0lf\n", static_cast<long long>(requiredBytes),
                         space.bytes);
            dataClose(*fd);
            delFile(name);
            return 1;
        }
    }
    return 0;
}

// The size of a named regular file; -1 when it is not known.
int64_t inputBytes(int fd) {
    // Descriptor 0 counts as unknown even when a file is redirected to it, and so does a pipe. The
    // length test in adjust is then skipped.
    struct stat st;
    return fd > 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

// The order of steps matters: the header is read and its sizes are checked against overflow and
// the length of the file before the buffer is allocated and the output opened, so a refused header
// leaves no output behind. Then the file header is written and the blocks follow one at a time.
// Returns 0, 1, or the status of the read or header write that failed.
int adjust(int argc, char **argv) {
    initArgs(argc, argv, 4);
    // A reader that stops early must show up as a failed write, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    Options o;
    if (argc < 2 || flagLoc(argc, argv, "-help")) {
        printHelp(argv[0]);
        std::fprintf(stderr, "Feltrano Error extracting arguments.\n");
        return 1;
    }
    if (readOptions(argc, argv, o)) {
        std::fprintf(stderr, "Feltrano Error extracting arguments.\n");
        return 1;
    }
    checkArgs(argc, argv);

    int inFd = 0;
    if (varOpen(o.inName.c_str(), &inFd)) {
        std::fprintf(stderr, "Feltrano Error Opening Input.\n");
        return 1;
    }
    unsigned char raw[VARIAN_HDR_BYTES];
    if (int status = readInput(inFd, raw, sizeof raw)) {
        std::fprintf(stderr, o.inName.empty() ? "Feltrano Error Reading Input Stream.\n"
                                              : "Feltrano Error Reading Input File.\n");
        return status;
    }
    VarianHeader h;
    readVarianHeader(raw, o.swap, h);
    if (o.verbose) {
        std::fprintf(stderr, "LengthType: %s\n", h.isLong() ? "long" : "short");
        std::fprintf(stderr, "WordType:   %s\n", h.isFloat() ? "float" : "int");
        std::fprintf(stderr, "QuadType:   %s\n", h.isComplex() ? "complex" : "real");
        std::fprintf(stderr, "WordSize:   %d\n", h.wordSize);
        std::fprintf(stderr, "FIDSize:    %d\n", h.fidSize);
        std::fprintf(stderr, "FIDCount:   %d\n", h.fidCount);
        std::fprintf(stderr, "ExpCount:   %d\n", h.expCount);
    }

    // The sizes come from the file: refuse what no file can hold before
    // anything is allocated or created.
    int64_t blockBytes = 0, total = 0;
    // A negative FID count is taken as 0 blocks, which makes the output a bare file header.
    const int64_t blocks = h.fidCount > 0 ? h.fidCount : 0;
    // The tests run left to right and stop at the first hit, so the products are formed only from
    // a valid word size and counts that are not negative. Four-byte words, 1024 per FID and 2
    // traces give blockBytes = 8192; 16 blocks then give total = 16 * 8220 = 131520 plus the file
    // header.
    const bool badSizes = (h.wordSize != 2 && h.wordSize != 4) || h.fidSize < 0 || h.expCount < 0 ||
                          __builtin_mul_overflow(int64_t{h.wordSize} * h.fidSize, int64_t{h.expCount}, &blockBytes) ||
                          __builtin_mul_overflow(blocks, blockBytes + BLOCK_HDR_BYTES, &total) ||
                          __builtin_add_overflow(total, int64_t{VARIAN_HDR_BYTES}, &total);
    if (badSizes) {
        std::fprintf(stderr, "Feltrano Error: bad Varian header: word size %d, %d words per FID, %d FIDs, %d traces.\n",
                     h.wordSize, h.fidSize, h.fidCount, h.expCount);
        return 1;
    }
    const int64_t fileBytes = inputBytes(inFd);
    // A longer file is accepted, and what follows the announced blocks is not copied. An unknown
    // size, -1, passes as well; a stream that is too short shows up as a failed read in the loop.
    if (fileBytes >= 0 && fileBytes < total) {
        std::fprintf(stderr, "Feltrano Error: %s holds %lld bytes; its header announces %lld.\n", o.inName.c_str(),
                     static_cast<long long>(fileBytes), static_cast<long long>(total));
        return 1;
    }

    TalliedBuffer<unsigned char> buffer;
    if (!buffer.allocate(TAG, blockBytes + BLOCK_HDR_BYTES)) {
        std::fprintf(stderr, "Feltrano Error allocating input memory.\n");
        return 1;
    }
    const int64_t required =
        (int64_t{h.wordSize} * h.fidSize * blocks + BLOCK_HDR_BYTES) * h.expCount + VARIAN_HDR_BYTES;
    int outFd = 1;
    if (varOpenOutput(o, &outFd, required)) {
        std::fprintf(stderr, "Feltrano Error Opening Output.\n");
        return 1;
    }
    int status = dataWriteC(outFd, h.raw, VARIAN_HDR_BYTES);
    if (status) std::fprintf(stderr, "Feltrano Error Writing Output Header.\n");
    // status carries a failure through the loop: a failed header write keeps it from starting, and
    // a failed block ends it before the next one.
    for (int64_t i = 1; i <= blocks && !status; i++) {
        if (o.verbose) {
            std::fprintf(stderr, "Group %lld of %lld\r", static_cast<long long>(i), static_cast<long long>(blocks));
            std::fflush(stderr);
        }
        // One buffer serves the blocks in turn. With blockBytes = 8192 the read fills 8220 bytes
        // and the write sends bytes 28 to 8219. A failed read keeps its own status as the exit
        // code.
        if ((status = readInput(inFd, buffer.get(), blockBytes + BLOCK_HDR_BYTES))) {
            std::fprintf(stderr, "Feltrano Error Reading Input.\n");
        } else if (dataWriteC(outFd, buffer.get() + BLOCK_HDR_BYTES, blockBytes)) {
            // An output that did not get every block is a failed run.
            std::fprintf(stderr, "Feltrano Error Writing Output.\n");
            status = 1;
        }
    }
    if (!status && o.verbose)
        std::fprintf(stderr, "\nBytes In: %lld\n",
                     static_cast<long long>(blocks > 0 ? VARIAN_HDR_BYTES + blocks * (blockBytes + BLOCK_HDR_BYTES)
                                                       : VARIAN_HDR_BYTES));
    // Descriptors 0 and 1 are the standard streams, which this program did not open.
    if (inFd != 0) dataClose(inFd);
    if (outFd != 1) dataClose(outFd);
    return status;
}

}  // namespace

int main(int argc, char **argv) { return adjust(argc, argv); }
