// The XY and YX stages: every stream plane becomes one XY plane of the
// output, stored as it arrives (-x) or transposed in memory first (-y).
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/tp2d.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "trunovix.h"

namespace vl {

namespace {

// Moves the stream to the output one plane at a time, so no more than a plane is held in memory.
// writeXYStage reads a plane, finds its file and float position from the plane's list entry,
// writes the header where one is due, transposes for the -y order and writes the plane.
// writeXYStageOld handles one file per plane and may split a plane into several reads. Both take
// sizes and messages from planeLayout, need the header, list and plane range set beforehand, and
// mark files finished so that the clean-up after a failure spares them.
struct PlaneLayout {
    int64_t floats;  // F, floats per plane
    bool transpose;
    const char *tag;
    const char *progress;
};

// For the -y order the vectors are counted in groups of yGroup: nx 4, ny 6, yGroup 2, xQ 2 and yQ
// 2 give 2 * 2 * 3 * 4 = 48 floats. The cast comes first so that the product is formed in 64 bits.
PlaneLayout planeLayout(const Trunovix &t) {
    if (t.order == OutputOrder::Y)
        return {static_cast<int64_t>(t.yQ) * t.xQ * (t.ny / t.yGroup) * t.nx, true, "trunovixy",
                "YX Plane: %d of %d\r"};
    return {static_cast<int64_t>(t.q) * t.ny * t.nx, false, "trunovixx", "XY Plane: %d of %d\r"};
}

// Planes 5 to 40 with vInc 16 show 5, 16, 32 and 40. The carriage return keeps them on one line,
// which the stages end with a newline.
void showProgress(const Trunovix &t, const PlaneLayout &layout, int k) {
    if (t.verbose && (k == t.first || k == t.last || k % t.vInc == 0)) {
        std::fprintf(stderr, layout.progress, k, t.planeCount);
        std::fflush(stderr);
    }
}

// True when one file holds the nz planes of one A index.
bool cubeFiles(const Trunovix &t) { return t.fmtCount == 1 && t.dimCount == 4; }

// The open output file of the default stage.
struct OutputFile {
    // Stays -1 while no file is open, since 0 can be a real descriptor.
    int fd = -1;
    std::string name;
    // Counted in floats, while DataPos takes bytes. It shows whether the next plane follows on
    // without a seek.
    int64_t position = 0;

    // Forgets the descriptor and name even when the close fails, so nothing is closed twice and
    // the next plane finds no matching name.
    int close() {
        int status = fd >= 0 ? dataClose(fd) : 0;
        fd = -1;
        name.clear();
        return status;
    }
};

}  // namespace

int writeXYStage(Trunovix &t) {
    const PlaneLayout layout = planeLayout(t);
    const int64_t f = layout.floats;
    TalliedBuffer<float> plane;
    if (!plane.allocate(layout.tag, f)) {
        std::fprintf(
            stderr, layout.transpose ? "TrunovixY Error allocating memory.\n" : "TrunovixX Error allocating memory.\n");
        return 1;
    }
    // Access 4 empties an existing file; 6 keeps its content, so planes that this run does not
    // write stay in place.
    const int access = (t.creatFlag || t.inPlace) ? 6 : 4;
    OutputFile out;
    int status = 0;

    for (int k = t.first; k <= t.last && status == 0; k++) {
        showProgress(t, layout, k);
        // The read comes before the open: an input that ends early leaves the next file neither
        // made nor emptied.
        if (int s = readInput(t, plane.get(), 4 * f)) {
            reportStep(1);
            status = s;
            break;
        }
        const ZListItem *entry = t.list[k - 1];
        if (out.name != entry->name) {
            if (out.fd >= 0) {
                // The planes of a file arrive together: the file left is whole.
                const std::string done = out.name;
                if (int s = out.close()) {
                    reportStep(2);
                    status = s;
                    break;
                }
                finishOutputFile(t, done);
            }
            if (int s = openOutputFile(t, entry->name, &out.fd, access)) {
                out.fd = -1;
                reportStep(3);
                status = s;
                break;
            }
            out.name = entry->name;
            out.position = 0;
        }

        int64_t position = 512;
        bool headerDue = true;
        // In the single file, planes run through Z within A: aIndex 2, nz 10, zIndex 3 and 1000
        // floats per plane give 512 + 23 * 1000 = 23512 floats.
        if (t.fmtCount == 0) {
            position = 512 + (static_cast<int64_t>(entry->aIndex) * t.nz + entry->zIndex) * f;
            headerDue = entry->aIndex == 0 && entry->zIndex == 0;
        } else if (cubeFiles(t)) {
            position = 512 + static_cast<int64_t>(entry->zIndex) * f;
            headerDue = entry->zIndex == 0;
        }
        // A range that starts after a file's first plane leaves the header area alone. Once the
        // header is in, the position is 512 and that first plane needs no seek.
        if (headerDue) {
            if (int s = DataPos(out.fd, 0)) {
                reportStep(4);
                status = s;
                break;
            }
            if (int s = DataWrite(out.fd, t.hdr, 2048)) {
                reportStep(5);
                status = s;
                break;
            }
            out.position = 512;
        }
        if (position != out.position) {
            if (int s = DataPos(out.fd, 4 * position)) {
                reportStep(6);
                status = s;
                break;
            }
        }
        if (layout.transpose) {
            if (int s = tp2DMMM(plane.get(), t.nx, t.ny / t.yGroup, t.xQ * t.yQ)) {
                reportStep(7);
                status = s;
                break;
            }
        }
        if (int s = DataWrite(out.fd, plane.get(), 4 * f)) {
            reportStep(layout.transpose ? 8 : 7);
            status = s;
            break;
        }
        out.position = position + f;
        // A plane file is whole once its plane is in; a cube or the single
        // file once its last plane is.
        const bool lastOfFile = t.fmtCount == 0 ? k == t.planeCount : cubeFiles(t) ? entry->zIndex == t.nz - 1 : true;
        // Marked at once, so that a failure on a later plane does not remove a file that is
        // already whole.
        if (lastOfFile) finishOutputFile(t, out.name);
    }
    if (t.verbose) std::fprintf(stderr, "\n");
    if (out.fd >= 0) {
        // Also reached after a failure in the loop, whose status is then kept over that of the
        // close.
        if (int s = out.close()) {
            reportStep(666);
            if (status == 0) status = s;
        }
    }
    // A range that ends before planeCount has not marked the single file in the loop; success
    // marks it here.
    if (status == 0) finishOutputFiles(t);
    return status;
}

int writeXYStageOld(Trunovix &t) {
    const PlaneLayout layout = planeLayout(t);
    // Each plane opens its file with access 4, so a second plane in the same file would wipe out
    // the first.
    if (t.fmtCount == 0 || cubeFiles(t)) {
        std::fprintf(stderr, "Trunovix Error: -oldFmt needs one file per plane.\n");
        return 1;
    }
    // Rows per read: as many as the buffer size allows, at most a plane.
    int64_t rowFloats = layout.transpose ? layout.floats : t.nx;
    // A transposed plane counts as one row, because the transpose needs all of it in memory.
    int64_t planeRows = layout.transpose ? 1 : static_cast<int64_t>(t.q) * t.ny;
    int64_t rowsPerRead = planeRows;
    if (!layout.transpose) {
        // With memMB 4 and nx 1024 a row takes 4096 bytes and 1024 rows fit; a plane of 2500 rows
        // is then read as 1024, 1024 and 452.
        int64_t fit = (static_cast<int64_t>(t.memMB) << 20) / (4 * rowFloats);
        if (fit < 1) {
            if (t.autoFlag) {
                std::fprintf(stderr, "TrunovixX Error: memory too small.\n");
                return 1;
            }
            fit = planeRows;
        }
        if (fit < rowsPerRead) rowsPerRead = fit;
    }
    TalliedBuffer<float> buffer;
    if (!buffer.allocate(layout.tag, rowsPerRead * rowFloats)) {
        std::fprintf(
            stderr, layout.transpose ? "TrunovixY Error allocating memory.\n" : "TrunovixX Error allocating memory.\n");
        return 1;
    }
    const int readStep = 3, openStep = 1, headerStep = 2;
    // The transpose reports step 4, which moves the write and the close up by one for that order.
    const int writeStep = layout.transpose ? 5 : 4, closeStep = layout.transpose ? 6 : 5;

    for (int k = t.first; k <= t.last; k++) {
        showProgress(t, layout, k);
        const char *name = t.list[k - 1]->name;
        if (t.debugFlag && !layout.transpose) std::fprintf(stderr, "\nXY File %s\n", name);
        int fd = 0;
        for (int64_t row = 0; row < planeRows; row += rowsPerRead) {
            int64_t rows = planeRows - row < rowsPerRead ? planeRows - row : rowsPerRead;
            int64_t floats = rows * rowFloats;
            if (int s = readInput(t, buffer.get(), 4 * floats)) {
                reportStep(readStep);
                if (fd > 0) dataClose(fd);
                return s;
            }
            // The file is opened only when the plane's first rows have arrived; later reads append
            // through the same descriptor.
            if (row == 0) {
                if (int s = openOutputFile(t, name, &fd, 4)) {
                    reportStep(openStep);
                    return s;
                }
                if (int s = DataWrite(fd, t.hdr, 2048)) {
                    reportStep(headerStep);
                    dataClose(fd);
                    return s;
                }
            }
            if (layout.transpose) {
                if (int s = tp2DMMM(buffer.get(), t.nx, t.ny / t.yGroup, t.xQ * t.yQ)) {
                    reportStep(4);
                    dataClose(fd);
                    return s;
                }
            }
            if (int s = DataWrite(fd, buffer.get(), 4 * floats)) {
                reportStep(writeStep);
                dataClose(fd);
                return s;
            }
        }
        if (int s = dataClose(fd)) {
            reportStep(closeStep);
            return s;
        }
        finishOutputFile(t, name);
    }
    if (t.verbose) std::fprintf(stderr, "\n");
    return 0;
}

}  // namespace vl
