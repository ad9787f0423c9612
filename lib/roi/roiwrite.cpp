// writeROI: an ROI's matrix as a data file, or appended as the next strip
// of a growing series.
#include "roi/roiwrite.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cmndargs.h"
#include "format/fdatap.h"
#include "roi/roi.h"
#include "roi/roicmd.h"

namespace vl {

namespace {

// Size of the header in bytes, and so the file position where the first data value goes.
constexpr int64_t headerBytes = roiHeaderSize * static_cast<int64_t>(sizeof(float));

int fail(char *message, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The message buffer must hold roiTextSize bytes. Returning 1 lets callers report and leave in one
// statement.
int fail(char *message, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, roiTextSize, format, args);
    va_end(args);
    return 1;
}

// Loops because a single call may write less than asked. A negative at writes in sequence at the
// current position, which a pipe needs; otherwise each part goes to its own offset and the file
// position is not used.
bool writeAll(int fd, const void *buffer, int64_t bytes, int64_t at) {
    const char *p = static_cast<const char *>(buffer);
    while (bytes > 0) {
        const ssize_t n = at >= 0 ? pwrite(fd, p, static_cast<size_t>(bytes), at) : write(fd, p, bytes);
        if (n <= 0) return false;
        p += n;
        bytes -= n;
        // The offset has to move along with the pointer, or the rest after a short write would
        // overwrite the beginning.
        if (at >= 0) at += n;
    }
    return true;
}

bool readAll(int fd, void *buffer, int64_t bytes, int64_t at) {
    char *p = static_cast<char *>(buffer);
    while (bytes > 0) {
        const ssize_t n = pread(fd, p, static_cast<size_t>(bytes), at);
        // End of file counts as failure, so a file shorter than the requested bytes is reported
        // and not half used.
        if (n <= 0) return false;
        p += n;
        bytes -= n;
        at += n;
    }
    return true;
}

// A named output, closed when it goes.
struct Output {
    // -1 means not open. The destructor closes the file on every return path of writeROI; a copy
    // of this struct would close the same descriptor twice.
    int fd = -1;
    ~Output() {
        if (fd >= 0) close(fd);
    }
};

// A header of zeros alone is what -init writes, and appendPlan takes it as a series that has no
// strips yet.
bool isNullHeader(const std::vector<float> &hdr) {
    for (float w : hdr)
        if (w != 0.0f) return false;
    return true;
}

// The header of the series with the ROI appended, and where its data go.
int appendPlan(int fd, const WriteSettings *ws, const ROIRecord *roi, std::vector<float> &hdr, int64_t *dataAt,
               char *message) {
    // On entry hdr is a copy of the ROI's header. The first strip keeps it; later strips replace
    // it with the file's header, enlarged by the new rows.
    const char *name = ws->outName;
    if (roi->dimCount != 1 && roi->dimCount != 2) return fail(message, "ROI append requires 1D or 2D ROI input.");
    // A 1D ROI counts as a single row.
    const int rows = roi->dimCount == 1 ? 1 : roi->size[1];
    const int xSize = roi->size[0];
    std::vector<float> file(roiHeaderSize, 0.0f);
    if (lseek(fd, 0, SEEK_SET) != 0) return fail(message, "Error positioning ROI header output %s", name);
    // The file must already hold a full header, so a series begins with -init. A file newly
    // created by -append is empty and ends here.
    if (!readAll(fd, file.data(), headerBytes, 0)) return fail(message, "Error reading header in ROI output %s", name);

    // These values serve for the first strip: one block, with the data directly behind the header.
    int blocks = 1, divisor = 1;
    *dataAt = headerBytes;
    if (!isNullHeader(file)) {
        const int dims = truncWord(file[FDDIMCOUNT]);
        // Strips can be joined only if their rows are equally long, and the file may have at most
        // two dimensions.
        if (dims > 2 || getParmI(file.data(), NDSIZE, 1) != xSize)
            return fail(message, "Bad append size or dimension count.");
        const int oldRows = dims == 1 ? 1 : getParmI(file.data(), NDSIZE, 2);
        // Counts the strips including the new one, taking earlier strips to have as many rows as
        // this one. With 4 rows per strip and 8 in the file, blocks is 3 and the new total 12. For
        // rows of 512 floats the data go 4 * 512 * 8 = 16384 bytes behind the header.
        blocks = oldRows / rows + 1;
        hdr = file;
        hdr[FDDIMCOUNT] = 2.0f;
        hdr[FDTRANSPOSED] = 1.0f;
        setParm(hdr.data(), NDSIZE, 2, oldRows + rows);
        divisor = oldRows + rows;
        *dataAt = headerBytes + int64_t{4} * xSize * oldRows;
    }
    if (ws->step != 0.0f) {
        // The second axis is rescaled on each append, since its width grows with the strips. With
        // step 10, offset 0 and one-row strips, the first gives width 10 and origin 5 - 5 = 0. The
        // third gives width 30 and origin 5 - 25 = -20.
        const double sw = blocks * static_cast<double>(ws->step);
        setParm(hdr.data(), NDOBS, 2, -1.0);
        setParm(hdr.data(), NDSW, 2, sw);
        setParm(hdr.data(), NDORIG, 2, 0.5 * sw / divisor - (sw + ws->offset - 0.5 * ws->step));
    }
    return 0;
}

}  // namespace

int getParmWriteROI(int argc, const char *const *argv, WriteSettings *ws, char *message) {
    // Cleared once per process and not once per record, so only the settings passed in the very
    // first call get their zeros here.
    static bool firstCall = true;
    if (firstCall) {
        ws->offset = 0.0f;
        ws->step = 0.0f;
        firstCall = false;
    }
    // Name and flags start afresh on each call, so none of them carries over from the previous
    // command.
    ws->outName[0] = '\0';
    ws->overwriteFlag = ws->initFlag = ws->appendFlag = ws->complexFlag = ws->ttyFlag = ws->verboseFlag = 0;
    if (flagLoc(argc, argv, "-init")) {
        ws->initFlag = 1;
        ws->offset = 0.0f;
        ws->step = 0.0f;
    }
    const char *out = nullptr;
    // The word stdout, in any case, becomes an empty name, which writeROI takes as standard
    // output. Longer names are cut to the size of the field.
    if (ptrArgD(argc, argv, "-out", &out))
        std::snprintf(ws->outName, sizeof ws->outName, "%s", strcasecmp(out, "stdout") == 0 ? "" : out);
    // Written straight into the shared current ROI, so the choice outlasts this command.
    intArgD(argc, argv, "-roi", &roiSystem().currentROI);
    fltArgD(argc, argv, "-step", &ws->step);
    fltArgD(argc, argv, "-offset", &ws->offset);
    ws->appendFlag = flagLoc(argc, argv, "-append") ? 1 : 0;
    ws->complexFlag = flagLoc(argc, argv, "-complex") ? 1 : 0;
    ws->ttyFlag = flagLoc(argc, argv, "-tty") ? 1 : 0;
    ws->overwriteFlag = flagLoc(argc, argv, "-ov") ? 1 : 0;
    ws->verboseFlag = flagLoc(argc, argv, "-verb") ? 1 : 0;
    // Appending reads the old header back, which needs a named file. Overwriting is switched on
    // because writeROI would otherwise refuse the existing file.
    if (ws->appendFlag) {
        if (!ws->outName[0]) return fail(message, "ROI Append requires an output name.");
        ws->overwriteFlag = 1;
    }
    // A null header needs no ROI, so -init returns before the ROI is checked.
    if (ws->initFlag) return 0;
    const int id = roiSystem().currentROI;
    if (id < 0) return fail(message, "ROI ID must be non-negative.");
    if (!findDefinedROI(id)) return fail(message, "Error Finding ROI %d.", id);
    return 0;
}

// Takes one of three ways: standard output, a new file with a null header, or a data file that is
// created, replaced or extended. The settings must come from getParmWriteROI, which makes -append
// imply both a name and overwriting.
int writeROI(const WriteSettings *ws, char *message) {
    const char *name = ws->outName[0] ? ws->outName : "pipe.";
    // Stays null with -init; both -init branches return before it is used.
    const ROIRecord *roi = nullptr;
    if (!ws->initFlag) {
        roi = findDefinedROI(roiSystem().currentROI);
        if (!roi) return fail(message, "Error Finding ROI %d.", roiSystem().currentROI);
    }
    const std::vector<float> nullHeader(roiHeaderSize, 0.0f);

    if (!ws->outName[0]) {
        if (ws->initFlag) {
            if (!writeAll(STDOUT_FILENO, nullHeader.data(), headerBytes, -1))
                return fail(message, "Error writing null ROI header to %s", name);
            return 0;
        }
        std::vector<float> hdr(roi->header.get(), roi->header.get() + roiHeaderSize);
        // The offset of -1 selects sequential writing, as standard output may be a pipe. Header
        // and data must therefore go out in this order.
        if (!writeAll(STDOUT_FILENO, hdr.data(), headerBytes, -1))
            return fail(message, "Error writing header ROI output %s", name);
        if (!writeAll(STDOUT_FILENO, roi->data.get(), roi->length * 4, -1))
            return fail(message, "Error writing data to %s", name);
        return 0;
    }

    Output out;
    // Starts the file anew even without -ov.
    if (ws->initFlag) {
        // Removing the name first creates a separate file, so a process that still has the old one
        // open keeps its contents.
        unlink(name);
        out.fd = open(name, O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (out.fd < 0) return fail(message, "Error creating ROI output %s", name);
        if (!writeAll(out.fd, nullHeader.data(), headerBytes, 0))
            return fail(message, "Error writing null ROI header to %s", name);
        return 0;
    }
    if (access(name, F_OK) != 0) {
        out.fd = open(name, O_RDWR | O_CREAT, 0644);
        if (out.fd < 0) return fail(message, "Error creating ROI output %s", name);
    } else if (!ws->overwriteFlag) {
        return fail(message, "output file %s exists.", name);
    } else if (!ws->appendFlag) {
        unlink(name);
        out.fd = open(name, O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (out.fd < 0) return fail(message, "Error recreating ROI output %s", name);
    } else {
        // Opened without O_TRUNC, because the earlier strips and their header have to survive.
        out.fd = open(name, O_RDWR);
        if (out.fd < 0) return fail(message, "Error opening ROI output %s", name);
    }

    // Works on a copy, so the changes made for a series do not reach the ROI in memory.
    std::vector<float> hdr(roi->header.get(), roi->header.get() + roiHeaderSize);
    int64_t dataAt = headerBytes;
    if (ws->appendFlag && appendPlan(out.fd, ws, roi, hdr, &dataAt, message)) return 1;
    // The header is rewritten at the start with every strip, since its row count grows; the strip
    // itself goes to dataAt, behind the older ones.
    if (!writeAll(out.fd, hdr.data(), headerBytes, 0)) return fail(message, "Error writing header ROI output %s", name);
    if (!writeAll(out.fd, roi->data.get(), roi->length * 4, dataAt))
        return fail(message, "Error writing data to %s", name);
    return 0;
}

}  // namespace vl
