/*
 * Opens a converter's input and its output, which is a single file, a file per plane or cube,
 * standard output or the reshuffling programs. The fidOpen functions are called for each plane in
 * turn from the first: a call that starts a new output writes the header to it, and other calls
 * leave the descriptor for the data to continue on. A series file is ended by fidClose, which
 * rewrites its header with the final extremes; closeOutput ends the other outputs. The message
 * name and the directory flag are shared by the whole process.
 */
#include "convert/convopen.h"

#include <cstdio>
#include <cstring>

#include "convert/planename.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "format/fdatap.h"
#include "format/nmrio.h"

namespace vl {

namespace {

// Only the pointer is kept, so the string given to setConverterName must outlive its use in
// messages.
const char *converterName = "Converter";
// Set at the first attempt, even a failed one, and not cleared again, so later planes do not
// repeat the work or the warning.
bool dirCreated = false;

// Fills the output template for one plane; a bad template is reported.
int formatOutputName(char *path, const char *outTemplate, int first, int second) {
    // `path` must have room for PLANE_NAME_SIZE bytes.
    if (planeName(path, PLANE_NAME_SIZE, outTemplate, first, second) == 0) return 0;
    std::fprintf(stderr, "%s Error: bad output name %s\n", converterName, outTemplate);
    return 1;
}

// Creates the directory of the first output file once per run; a failure
// only warns, since the open that follows reports it.
void makeOutputDir(const char *path, int verbose) {
    if (dirCreated) return;
    dirCreated = true;
    char dir[PLANE_NAME_SIZE];
    if (std::strlen(path) >= sizeof dir) return;
    // dirExists also puts the directory part of the path into `dir`, which the lines below use.
    if (dirExists(path, dir)) return;
    if (verbose) std::fprintf(stderr, "%s Notice: Creating directory %s\n", converterName, dir);
    if (dirCreate(dir)) std::fprintf(stderr, "%s Warning: Error creating directory %s\n", converterName, dir);
}

int createOutput(const char *path, int *fd, int overwrite, bool checkExists) {
    if (checkExists && !overwrite && fileExists(path)) {
        std::fprintf(stderr, "%s Error: output file %s exists.\n", converterName, path);
        return 1;
    }
    return dataOpen(path, fd, 4) ? 1 : 0;
}

int writeHeader(int fd, float *hdr) { return DataWrite(fd, hdr, FDATASIZE * sizeof(float)) ? 1 : 0; }

// A reshuffling program that has already given up makes the header write
// fail; waiting for the programs then reports why, and nothing is left
// running behind the converter.
int startReshuffle(const Reshuffle &childCmd, int *fd, float *hdr) {
    if (reshuffleOpen(childCmd, fd)) return 1;
    if (writeHeader(*fd, hdr) == 0) return 0;
    // This also sets *fd to 0, so the caller does not keep a closed descriptor.
    closeOutput(*fd, true);
    return 1;
}

}  // namespace

void setConverterName(const char *name) { converterName = name; }

const char *getConverterName() { return converterName; }

// A null or empty name selects descriptor 0, standard input.
int binOpen(const char *name, int *fd) {
    if (!name || !*name) {
        *fd = 0;
        return 0;
    }
    return dataOpen(name, fd, 1) ? 1 : 0;
}

int brukOpen(const char *name, int *fd) { return binOpen(name, fd); }

int fidOpen(const char *outTemplate, char *path, const Reshuffle &childCmd, int *fd, int plane, float *hdr,
            int overwrite, int seriesFlag, int dirFlag, int verbose) {
    int zSize = getParmI(hdr, NDSIZE, 3);
    if (zSize < 1) zSize = 1;
    int fields = getFmtCount(outTemplate);
    // Planes count from 1 and Z runs fastest: with 8 Z planes, plane 11 gives A = 10 / 8 + 1 = 2
    // and Z = 10 % 8 + 1 = 3. A template with one field takes the running number itself.
    int status = fields == 2 ? formatOutputName(path, outTemplate, (plane - 1) / zSize + 1, (plane - 1) % zSize + 1)
                             : formatOutputName(path, outTemplate, plane, 0);
    if (status) return 1;

    if (*outTemplate) {
        if (plane == 1 && dirFlag) makeOutputDir(path, verbose);
        // Without a series all planes go into the file opened for plane 1, so later calls must not
        // touch *fd.
        if (seriesFlag || plane == 1) {
            if (createOutput(path, fd, overwrite, true)) return 1;
        } else {
            return 0;
        }
    } else if (!childCmd.empty()) {
        if (plane != 1) return 0;
        return startReshuffle(childCmd, fd, hdr);
    } else {
        *fd = 1;
        if (plane != 1) return 0;
    }
    return writeHeader(*fd, hdr);
}

int fidOpen(const char *outTemplate, char *path, const Reshuffle &childCmd, int *fd, int zPlane, int aPlane, float *hdr,
            int overwrite, int seriesFlag, int fmtCount, int dimCount, int dirFlag, int verbose) {
    // Below four dimensions the A index is forced to 1, so that it cannot affect the name or the
    // test for the first plane.
    if (dimCount < 4) aPlane = 1;
    int status = 0;
    if (fmtCount == 2)
        status = formatOutputName(path, outTemplate, aPlane, zPlane);
    else
        status = formatOutputName(path, outTemplate, dimCount == 4 ? aPlane : zPlane, 0);
    if (status) return 1;

    bool first = zPlane == 1 && aPlane == 1;
    if (!*outTemplate) {
        if (!first) {
            // Standard output is set again for every plane, but the descriptor of a running
            // command must be kept as it is.
            if (childCmd.empty()) *fd = 1;
            return 0;
        }
        if (!childCmd.empty()) return startReshuffle(childCmd, fd, hdr);
        *fd = 1;
        return writeHeader(*fd, hdr);
    }

    if (first) {
        if (dirFlag) makeOutputDir(path, verbose);
        if (createOutput(path, fd, overwrite, true)) return 1;
    } else {
        if (!seriesFlag) return 0;
        // One file holds a whole cube here: A 2, Z 1 opens file 2, and A 2, Z 2 goes on writing to
        // it.
        if (dimCount == 4 && fmtCount == 1 && zPlane != 1) return 0;
        if (createOutput(path, fd, overwrite, false)) return 1;
    }
    return writeHeader(*fd, hdr);
}

// Outputs other than a series file stay open, since further planes follow on the same descriptor.
// On a failed rewrite *fd is left open and unchanged.
int fidClose(const char *outTemplate, int *fd, float *hdr, int seriesFlag, double minValue, double maxValue) {
    if (!*outTemplate || !seriesFlag) return 0;
    setParm(hdr, FDSCALEFLAG, 0, 1.0f);
    setParm(hdr, FDMAX, 0, static_cast<float>(maxValue));
    setParm(hdr, FDMIN, 0, static_cast<float>(minValue));
    setParm(hdr, FDDISPMAX, 0, static_cast<float>(maxValue));
    setParm(hdr, FDDISPMIN, 0, static_cast<float>(minValue));
    if (DataPos(*fd, 0) || writeHeader(*fd, hdr)) return 1;
    dataClose(*fd);
    *fd = 0;
    return 0;
}

int closeOutput(int &fd, bool command) {
    int status = 0;
    if (command) {
        if (reshuffleClose(fd)) {
            std::fprintf(stderr, "%s Error: reshuffling command failed.\n", converterName);
            status = 1;
        }
    } else if (fd > 1) {
        // Descriptors 0 and 1 are left alone: 0 is what fidClose leaves after closing, and 1 is
        // standard output. In the command branch a failure of the programs becomes the returned
        // status, so callers must look at it.
        dataClose(fd);
    }
    fd = 0;
    return status;
}

}  // namespace vl
