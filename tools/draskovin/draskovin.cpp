// draskovin: rewrites a stream or file of binary words with another word
// size or type, block by block, with no knowledge of headers.
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "adjustword.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "core/memory.h"

using namespace vl;

namespace {

constexpr const char *TAG = "adj";

// The defaults widen 2-byte words to 4 bytes. A wordCount of 0 asks for the count to be taken from
// the input file's size, and countWords then replaces it.
struct Options {
    std::string inName, outName;
    int blockWords = 4096;
    int inWordSize = 2, outWordSize = 4;
    int64_t byteOffset = 0, blockPad = 0, wordCount = 0;
    int intScale = 1;
    int convCode = ADJ_PLAIN;
    int firstBytes = 1;
    int swapFlag = 0;
    bool sizeCheck = true, verbose = false;
};

// Goes to stderr because stdout may be carrying the converted data.
void printHelp(const char *prog) {
    std::fprintf(stderr, "Draskovin: adjust length of words in stream:\n");
    std::fprintf(stderr, " %s < inStream > outStream\n", prog);
    const char *lines[] = {
        "Options:\n",
        " -in  inName  [stdin]  Input File Name.\n",
        " -out outName [stdout] Output File Name.\n",
        " -bs  bSize   [4096]   Buffer Size, Words.\n",
        " -iws iSize   [2]      Input Word Size, Bytes.\n",
        " -ows oSize   [4]      Output Word Size, Bytes.\n",
        " -bo  bOff    [0]      Byte Offset at Start of Input.\n",
        " -bp  bPad    [0]      Pad Bytes Skipped after Each Block.\n",
        " -wc  wCount  [0]      Words to Adjust (Use 0 for All).\n",
        " -is  iScale  [1]      Integer Scale Factor (Use 0 for Auto with 4 Byte Data).\n",
        " -last                 Pack Using the Last Bytes of Each Word.\n",
        " -nofs                 No File Size Check.\n",
        " -verb                 Verbose Mode.\n",
        "Special Float Conversions:\n",
        " -u2f                  Unsigned Char to Float.\n",
        " -c2f                  Signed Char to Float.\n",
        " -t2f                  Unsigned Short to Float.\n",
        " -s2f                  Signed Short to Float.\n",
        " -i2f                  Integer to Float.\n",
        " -d2f                  Double to Float.\n",
        " -f2i                  Float to Integer.\n",
        " -f2s                  Float to Short.\n",
        "Byte-Swap Options:\n",
        " -swap                 Reverse the Bytes of Each Input Word.\n",
        " -noswap               No Byte Reversal (Default).\n",
        " -aswap                No Byte Reversal.\n",
        " -noaswap              Reverse the Bytes of Each Input Word.\n",
        "Notes:\n",
        " 1. In-place processing requires both -in and -out.\n",
        " 2. Automatic byte counting requires -in.\n",
        " 3. A scale factor of -is 65536 to may be required to convert 2-byte\n",
        "    integers to 4-byte data.\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);
}

// Reads and checks the options; 0, or 1 after a message.
int readOptions(int argc, char **argv, Options &o) {
    const char *name = nullptr;
    if (ptrArgD(argc, argv, "-in", &name)) o.inName = name;
    name = nullptr;
    if (ptrArgD(argc, argv, "-out", &name)) o.outName = name;

    const AdjustConversion *special = nullptr;
    // The loop does not stop at a match, so table order decides and not the order on the command
    // line: with -f2s and -u2f both given, -f2s sets the code and the sizes 4 and 2.
    for (const AdjustConversion &c : adjustConversions) {
        if (!flagLoc(argc, argv, c.flag)) continue;
        special = &c;
        o.convCode = c.code;
        o.inWordSize = c.inWordSize;
        o.outWordSize = c.outWordSize;
    }
    int unused = -1;
    // Read after the conversion flags, so that an explicit -iws or -ows replaces the implied size
    // and the check at the end can refuse a mismatch.
    intArgD(argc, argv, "-bs", &o.blockWords);
    intArgD(argc, argv, "-iws", &o.inWordSize);
    intArgD(argc, argv, "-ows", &o.outWordSize);
    nmrIntArgD(argc, argv, "-wc", &o.wordCount);
    nmrIntArgD(argc, argv, "-bo", &o.byteOffset);
    nmrIntArgD(argc, argv, "-bp", &o.blockPad);
    intArgD(argc, argv, "-sb", &unused);
    intArgD(argc, argv, "-is", &o.intScale);
    // adjustWord divides by the scale, so zero must not get that far.
    if (o.intScale == 0) o.intScale = 1;
    if (flagLoc(argc, argv, "-last")) o.firstBytes = 0;
    if (flagLoc(argc, argv, "-nofs")) o.sizeCheck = false;
    if (flagLoc(argc, argv, "-verb")) o.verbose = true;
    // Later tests override earlier ones: -noswap beats the other three flags, whatever their order
    // on the command line.
    if (flagLoc(argc, argv, "-aswap")) o.swapFlag = 0;
    if (flagLoc(argc, argv, "-noaswap")) o.swapFlag = 1;
    if (flagLoc(argc, argv, "-swap")) o.swapFlag = 1;
    if (flagLoc(argc, argv, "-noswap")) o.swapFlag = 0;

    // A stream has no size to measure in advance, so its word count has to be given.
    if (o.wordCount == 0 && o.inName.empty()) {
        std::fprintf(stderr, "Draskovin Error: auto word-count requires -in inName.\n");
        return 1;
    }
    if (o.inName.size() > 1023 || o.outName.size() > 1023) {
        std::fprintf(stderr, "Draskovin Error: file names are limited to 1023 characters.\n");
        return 1;
    }
    // The later arithmetic relies on these ranges: inWordSize is a divisor, and a block of no
    // words would never advance the copy loop.
    if (o.blockWords < 1 || o.inWordSize < 1 || o.outWordSize < 1 || o.byteOffset < 0 || o.blockPad < 0 ||
        o.wordCount < 0) {
        std::fprintf(stderr, "Draskovin Error: block size and word sizes must be positive, counts not negative.\n");
        return 1;
    }
    // A special conversion reads and writes words of its own sizes only.
    if (special && (o.inWordSize != special->inWordSize || o.outWordSize != special->outWordSize)) {
        std::fprintf(stderr, "Draskovin Error: %s converts %d-byte words into %d-byte words.\n", special->flag,
                     special->inWordSize, special->outWordSize);
        return 1;
    }
    return 0;
}

// Whether the two names are one file: the same text, or the same file
// reached through other names.
bool sameFile(const std::string &a, const std::string &b) {
    // An empty name stands for a standard stream, which is not compared with a file.
    if (a.empty() || b.empty()) return false;
    if (a == b) return true;
    struct stat sa, sb;
    // Device and inode together identify a file, which catches links and differently spelled
    // paths. An output that does not exist yet fails its stat and so counts as different.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Reads one block and passes the read status back unchanged; stream only selects the wording of
// the message.
int readInput(int fd, bool stream, unsigned char *buffer, int64_t bytes) {
    int status = dataReadCB(fd, buffer, bytes, 0, 0);
    if (status)
        std::fprintf(stderr,
                     stream ? "Draskovin Error reading input stream.\n" : "Draskovin Error reading input file.\n");
    return status;
}

// The words to adjust when they are counted from the input file; 0, or 1
// after a message. *automatic is set: pads then count against the bytes.
int countWords(Options &o, bool *automatic) {
    *automatic = false;
    // A count given with -wc is taken as it stands, without looking at the file.
    if (o.wordCount != 0) return 0;
    FileSize size;
    getFileBytes(o.inName.c_str(), &size);
    if (size.status == -1) {
        std::fprintf(stderr, "Draskovin Error determining input byte count.\n");
        return 1;
    }
    if (size.status == 1) {
        std::fprintf(stderr, "Draskovin Error: file %s is too large: %.0lf bytes.\n", o.inName.c_str(), size.bytes);
        return 1;
    }
    // An offset past the end gives zero words rather than a negative count. For a 103-byte file
    // with offset 4 and 2-byte words, 99 bytes remain, which make 49 words and leave one byte
    // over, hence the warning below.
    const int64_t bytes = std::max<int64_t>(size.byteCount - o.byteOffset, 0);
    // With pads this is an upper bound, since the pad bytes are counted as if they were words; the
    // copy loop takes them off again as it skips them.
    o.wordCount = bytes / o.inWordSize;
    *automatic = true;
    if (o.blockPad == 0 && bytes % o.inWordSize) {
        std::fprintf(stderr, "Draskovin Warning: the input byte count is\n");
        std::fprintf(stderr, "not a multiple of the input word size.\n");
        std::fprintf(stderr, "Byte Count: %lld Word Size: %d\n", static_cast<long long>(bytes), o.inWordSize);
    }
    return 0;
}

// Runs the whole job: options, size checks, opening, buffers, disk space, initial skip, then the
// read, convert and write loop. The option checks, the in-place test, the word count and the
// overflow tests all come before the output is opened, so a run they refuse has not touched it.
int adjust(int argc, char **argv) {
    initArgs(argc, argv, 4);
    // A reader that stops early must show up as a failed write, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    Options o;
    const bool help = flagLoc(argc, argv, "-help") != 0;
    if (help) printHelp(argv[0]);
    if (help || readOptions(argc, argv, o)) {
        std::fprintf(stderr, "Draskovin Error extracting arguments.\n");
        return 1;
    }
    checkArgs(argc, argv);

    const bool inPlace = sameFile(o.inName, o.outName);
    // Writing must not overtake reading when both use one file. Going from 2 to 4 bytes with
    // 4096-word blocks, the first write would cover 16384 bytes when only 8192 had been read.
    if (inPlace && o.outWordSize > o.inWordSize) {
        std::fprintf(stderr,
                     "Draskovin Error: %d-byte words would overwrite the unread input of %s; "
                     "in-place runs cannot grow the data.\n",
                     o.outWordSize, o.inName.c_str());
        return 1;
    }
    int64_t inBlockBytes = 0, outBlockBytes = 0;
    if (__builtin_mul_overflow(int64_t{o.blockWords}, int64_t{o.inWordSize}, &inBlockBytes) ||
        __builtin_mul_overflow(int64_t{o.blockWords}, int64_t{o.outWordSize}, &outBlockBytes)) {
        std::fprintf(stderr, "Draskovin Error: block of %d words is too large.\n", o.blockWords);
        return 1;
    }
    bool automatic = false;
    if (countWords(o, &automatic)) return 1;
    int64_t total = 0, outBytes = 0;
    // The count may come straight from -wc as a 64-bit number, so either product can overflow.
    // total drives the copy loop and outBytes is compared with the free space.
    if (__builtin_mul_overflow(o.wordCount, int64_t{o.inWordSize}, &total) ||
        __builtin_mul_overflow(o.wordCount, int64_t{o.outWordSize}, &outBytes)) {
        std::fprintf(stderr, "Draskovin Error: word count %lld is too large.\n", static_cast<long long>(o.wordCount));
        return 1;
    }

    const bool stream = o.inName.empty();
    // Descriptors 0 and 1 are stdin and stdout, kept unless a name replaces them; the closing code
    // at the end tells the cases apart by these numbers.
    int inFd = 0, outFd = 1;
    if (!stream && dataOpen(o.inName.c_str(), &inFd, 1)) {
        std::fprintf(stderr, "Draskovin Error opening input file %s\n", o.inName.c_str());
        return 1;
    }
    if (!o.outName.empty() && dataOpen(o.outName.c_str(), &outFd, 6)) {
        std::fprintf(stderr, "Draskovin Error opening output file %s\n", o.outName.c_str());
        return 1;
    }
    // One pair of blocks serves the whole run, so memory use depends on the block size and not on
    // the length of the data.
    TalliedBuffer<unsigned char> inBlock, outBlock;
    if (!inBlock.allocate(TAG, inBlockBytes)) {
        std::fprintf(stderr, "Draskovin Error allocating input buffer.\n");
        return 1;
    }
    if (!outBlock.allocate(TAG, outBlockBytes)) {
        std::fprintf(stderr, "Draskovin Error allocating output buffer.\n");
        return 1;
    }

    // In-place runs are left out because they cannot grow the file, and stdout because it has no
    // name to query. Only a known shortage ends the run; failing to measure the space just warns.
    // In automatic mode with pads, outBytes is more than will be written, so the test errs toward
    // refusing.
    if (o.sizeCheck && !o.outName.empty() && !inPlace && getFSCheck()) {
        FileSize space;
        getFreeBytes(o.outName.c_str(), &space);
        if (space.status == -1)
            std::fprintf(stderr, "Draskovin Warning: can't determine available disk space.\n");
        else if (space.status == 0 && space.byteCount < outBytes) {
            std::fprintf(stderr, "Draskovin Error: insufficient disk space.\n");
            return 1;
        }
    }

    if (o.byteOffset > 0) {
        if (o.verbose) std::fprintf(stderr, "Skipping %lld bytes.\n", static_cast<long long>(o.byteOffset));
        // A file can be positioned directly, while a stream may not be seekable; its skip is
        // handed the input block, which holds nothing needed yet.
        if (!stream) {
            if (int status = DataPos(inFd, o.byteOffset)) {
                std::fprintf(stderr, "Draskovin Error positioning input file.\n");
                return status;
            }
        } else if (int status = DataPos2(inFd, o.byteOffset, inBlock.get(), inBlock.size())) {
            std::fprintf(stderr, "Draskovin Error positioning input stream.\n");
            return status;
        }
    }

    // done and remaining count input bytes, written counts output bytes. written later sets the
    // length to which a separate output file is cut.
    int64_t done = 0, remaining = total, written = 0;
    while (remaining > o.blockPad) {
        const int64_t n = std::min<int64_t>(o.blockWords, remaining / o.inWordSize);
        // Fewer bytes than one word may be left once pads have been taken off; without this exit
        // the loop would go round forever on them.
        if (n < 1) break;
        if (int status = readInput(inFd, stream, inBlock.get(), n * o.inWordSize)) return status;
        // The result is not tested because adjustWord returns 0 on every path. It may reverse the
        // input block in place, which does not matter since the next read refills it.
        adjustWord(inBlock.get(), o.inWordSize, outBlock.get(), o.outWordSize, n, o.intScale, o.convCode, o.firstBytes,
                   o.swapFlag);
        if (dataWriteC(outFd, outBlock.get(), n * o.outWordSize)) {
            std::fprintf(stderr, "Draskovin Error writing output.\n");
            return 1;
        }
        written += n * o.outWordSize;
        done += n * o.inWordSize;
        remaining -= n * o.inWordSize;
        // Example in automatic mode: 22 bytes, 2-byte words, blocks of 4 words and pads of 3
        // bytes. The first block leaves 14 bytes and its pad 11; the second leaves 3 and its pad
        // 0, so 8 words are converted although countWords reported 11.
        if (o.blockPad > 0 && remaining >= o.blockPad) {
            if (int status = DataPos2(inFd, o.blockPad, inBlock.get(), inBlock.size())) {
                std::fprintf(stderr, stream ? "Draskovin Error reading input stream.\n"
                                            : "Draskovin Error reading input file.\n");
                return status;
            }
            // With -wc the total holds words alone, so skipped pads must not reduce it.
            if (automatic) {
                done += o.blockPad;
                remaining -= o.blockPad;
            }
        }
        if (o.verbose) {
            // The carriage return lets each report overwrite the last one; the newline after the
            // loop ends that line.
            std::fprintf(stderr, "%lld of %lld Input Bytes\r", static_cast<long long>(done),
                         static_cast<long long>(total));
            std::fflush(stderr);
        }
    }
    if (o.verbose) {
        std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }
    // An existing output keeps no stale tail beyond what was written; in
    // place, the file is still the input's.
    if (!o.outName.empty() && !inPlace && DataTruncU(outFd, written)) {
        std::fprintf(stderr, "Draskovin Error truncating output file %s\n", o.outName.c_str());
        return 1;
    }
    // Only descriptors opened here are closed; the standard streams are left alone.
    if (inFd != 0) dataClose(inFd);
    if (outFd != 1) dataClose(outFd);
    return 0;
}

}  // namespace

int main(int argc, char **argv) { return adjust(argc, argv); }
