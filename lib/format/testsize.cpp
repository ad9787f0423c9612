/*
 * Predicts from a header how many bytes its data takes, and compares that with the size of an
 * existing file or with the free space of a file system. getNMRBytes gives the total as a double
 * and, when it fits, also as an exact int64_t; testNMRin and testNMRout compare and print the form
 * that the record's status shows to be valid. The integer messages pass through one static text
 * buffer, which each GetNMRIntStr call overwrites.
 */
#include "format/testsize.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <cerrno>
#include <cstdio>

#include "core/dataio.h"
#include "format/fdatap.h"

namespace vl {

namespace {

// One more than the largest int64_t; byte counts above it are handled as doubles.
constexpr double TWO_TO_63 = 9223372036854775808.0;

char intText[1024];

void printSizes(int64_t predicted, int64_t available) {
    // Each number has its own fprintf: two GetNMRIntStr calls in one argument list would share the
    // buffer and print the same value twice.
    std::fprintf(stderr, "Predicted Size: %s bytes.\n", GetNMRIntStr(predicted));
    std::fprintf(stderr, "Available Size: %s bytes.\n", GetNMRIntStr(available));
}

void printSizes(double predicted, double available) {
    std::fprintf(stderr, "Predicted Size: %.0lf bytes.\n", predicted);
    std::fprintf(stderr, "Available Size: %.0lf bytes.\n", available);
}

void printSuppressHint() {
    std::fprintf(stderr, "To suppress this test, use environment variable settings:\n\n");
    std::fprintf(stderr, "   setenv NMR_FSCHECK 0\n\n");
}

}  // namespace

// The text lasts only until the next call, so print or copy it first.
const char *GetNMRIntStr(int64_t count) {
    std::snprintf(intText, sizeof intText, "%ld", static_cast<long>(count));
    return intText;
}

double getNMRBytes(const float *hdr, int fileFlag, FileSize *record) {
    const int dimCount = truncWord(hdr[FDDIMCOUNT]);
    auto axis = [&](int dim) {
        // An axis above the dimension count, or with a size below 1, counts as 1 and leaves the
        // product unchanged. Axis 1 is read whatever the dimension count.
        int64_t n = dimCount < dim && dim > 1 ? 1 : getParmI(hdr, NDSIZE, dim);
        return n < 1 ? int64_t{1} : n;
    };
    const int64_t x = axis(1), y = axis(2), z = axis(3), a = axis(4);
    int64_t files = static_cast<int64_t>(hdr[FDFILECOUNT]);
    if (files < 1) files = 1;
    const int64_t q = truncWord(hdr[FDQUADFLAG]) == 1 ? 1 : 2;

    // The exact count is formed only when the double shows that it fits.
    // One header for a stream or single file holding everything; else one
    // per plane file (or cube file of a 4D series).
    const bool oneFile = truncWord(hdr[FDPIPEFLAG]) != 0;
    const bool cubes = dimCount == 4 && truncWord(hdr[FDCUBEFLAG]) != 0;
    // With x = 1024, y = 256 and q = 1, one plane file takes 4 * 1024 * 256 + 2048 = 1050624
    // bytes. For 64 such files n is 64 and the total 67239936; with fileFlag 0 only one file is
    // counted.
    const int64_t zPart = oneFile || cubes ? z : 1, aPart = oneFile ? a : 1;
    const int64_t n = oneFile || !fileFlag ? 1 : files;
    const double dBytes = (4.0 * static_cast<double>(x) * static_cast<double>(y) * static_cast<double>(zPart) *
                               static_cast<double>(aPart) * static_cast<double>(q) +
                           2048.0) *
                          static_cast<double>(n);

    // Must come first: the divisions below read record->unit, which is not set here.
    fileSizeInit(record);
    record->bytes = dBytes;
    if (dBytes > TWO_TO_63 || dBytes < 0.0) {
        // Status 1 tells the callers to use bytes, since byteCount is not computed on this branch.
        record->status = 1;
        record->units = static_cast<int64_t>(dBytes / record->unit);
        record->rest = static_cast<int64_t>(dBytes - static_cast<double>(record->units) * record->unit);
    } else {
        const int64_t bytes = (4 * x * y * zPart * aPart * q + 2048) * n;
        record->byteCount = bytes;
        record->units = bytes / record->unit;
        record->rest = bytes % record->unit;
    }
    return dBytes;
}

// Returns 0 when the sizes match, 1 for too little data, 2 for too much, and -1 when either size
// is unusable.
int testNMRin(const char *path, const float *hdr, int fileFlag, int verbose) {
    FileSize predicted;
    getNMRBytes(hdr, fileFlag, &predicted);
    struct stat info;
    if (safe_stat(path, &info) != 0) {
        if (errno != 0) std::perror("File Status Notice");
        return -1;
    }
    const auto fileBytes = static_cast<int64_t>(info.st_size);
    if (fileBytes < 0 || predicted.bytes < 0.0) return -1;

    int result = 0;
    // Integers are preferred because a double holds every whole number only up to 2 to the power
    // 53.
    const bool exact = predicted.status == 0;
    if (exact ? fileBytes < predicted.byteCount : static_cast<double>(fileBytes) < predicted.bytes)
        result = 1;
    else if (exact ? fileBytes > predicted.byteCount : static_cast<double>(fileBytes) > predicted.bytes)
        result = 2;
    if (result == 0) return 0;

    // Too little data is the caller's to report; extra data is always worth
    // a warning when the exact counts are compared.
    if (result == 1 && !verbose) return 1;
    if (result == 2 && !verbose && !exact) return 2;
    std::fprintf(stderr, "\n%s\n", result == 1 ? "File Size Check Error:" : "File Size Check Warning:");
    std::fprintf(stderr, result == 1 ? " Insufficient Data in %s\n" : " Extra Data in %s\n", path);
    if (exact)
        printSizes(predicted.byteCount, fileBytes);
    else
        printSizes(predicted.bytes, static_cast<double>(fileBytes));
    if (result == 1 || !exact) std::fprintf(stderr, "\n");
    return result;
}

// Returns 0 when the space suffices or the check is switched off, 2 when it does not, and -1, with
// a message even if not verbose, when it cannot be measured.
int testNMRout(const char *path, const float *hdr, int fileFlag, int verbose) {
    if (!getFSCheck()) return 0;
    FileSize predicted;
    getNMRBytes(hdr, fileFlag, &predicted);
    struct statfs fs;
    errno = 0;
    const bool statOk = statfs(path, &fs) == 0;
    if (!statOk && errno != 0) std::perror("File Status Notice");
    // f_bavail counts the blocks open to ordinary users, so space reserved for the superuser is
    // left out.
    const double freeBytes = statOk ? static_cast<double>(fs.f_bsize) * static_cast<double>(fs.f_bavail) : -1.0;
    if (!statOk || freeBytes < 0.0 || predicted.bytes < 0.0) {
        std::fprintf(stderr, "\nError Checking File Space for %s\n", path);
        printSuppressHint();
        return -1;
    }
    const bool useDouble = freeBytes > TWO_TO_63 || predicted.status == 1;
    // This product is formed only once the double has shown that it fits.
    const auto freeCount =
        useDouble ? int64_t{0} : static_cast<int64_t>(fs.f_bsize) * static_cast<int64_t>(fs.f_bavail);
    const bool enough = useDouble ? freeBytes >= predicted.bytes : freeCount >= predicted.byteCount;
    if (enough) return 0;
    if (verbose) {
        std::fprintf(stderr, "\nFile Size Check Error:\n Insufficient Space for %s\n", path);
        if (useDouble)
            printSizes(predicted.bytes, freeBytes);
        else
            printSizes(predicted.byteCount, freeCount);
        std::fprintf(stderr, "\n");
        printSuppressHint();
    }
    return 2;
}

}  // namespace vl
