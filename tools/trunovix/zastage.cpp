// The Z and A stages: value j of every stream vector belongs to output
// plane j, so each stream plane adds one row to every output plane.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "convert/planename.h"
#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "format/testsize.h"
#include "trunovix.h"

namespace vl {

namespace {

// Turns the stream around: each vector runs along the output's plane axis, so its values are
// scattered over many planes. Both stages read a group of stream planes, and for each value index
// j gather one strip of rows and write it into plane j of the current A block. blockOrder decides
// which list entry that is, and gatherStrip builds the strip. Headers must be in place before the
// strips, which reopen the files without emptying them. No file is whole until the last group of
// its A block is written, so files are marked finished only at the end.
constexpr const char *TAG = "trunovixz";

// Reorders the plane list so that block b of R entries holds the R output
// planes that receive values 0..R-1 of the vectors of A block b, real and
// imaginary planes of a complex vector apart. The items stay owned by
// t.list; only the pointers move.
std::vector<ZListItem *> blockOrder(const Trunovix &t, int r) {
    // For the A order the list runs through Z fastest, so a block picks every outZ-th entry: outZ
    // 3, r 4 and b 1 take entries 1, 4, 7 and 10. Otherwise a block is r entries in a row.
    const int blocks = t.na;
    std::vector<ZListItem *> order(static_cast<size_t>(blocks) * r);
    for (int b = 0; b < blocks; b++)
        for (int j = 0; j < r; j++)
            order[b * r + j] = t.order == OutputOrder::A ? t.list[j * t.outZ + b] : t.list[b * r + j];
    // The first half of a complex vector goes to the even entries and the second half to the odd
    // ones: with r 8 the block becomes 0, 2, 4, 6, 1, 3, 5, 7.
    if (t.xQ == 2) {
        std::vector<ZListItem *> block(r);
        for (int b = 0; b < blocks; b++) {
            for (int j = 0; j < r / 2; j++) {
                block[j] = order[b * r + 2 * j];
                block[r / 2 + j] = order[b * r + 2 * j + 1];
            }
            std::copy(block.begin(), block.end(), order.begin() + b * r);
        }
    }
    return order;
}

// The files of the output, for the header pass and the final truncation,
// with the step numbers of the header pass.
struct OutputFiles {
    std::vector<std::string> names;
    // The header pass has four steps per file (open, seek, write, close), so the four naming cases
    // start at 1, 5, 9 and 13, and the strips go on from 17.
    int firstStep = 1;
};

// The names follow the output's own sizes: a single file, one per Z plane, one cube per A plane,
// or one for each pair of A and Z.
OutputFiles outputFiles(const Trunovix &t) {
    OutputFiles files;
    char name[PLANE_NAME_SIZE];
    if (t.fmtCount == 0) {
        files.names.push_back(t.outName);
        files.firstStep = 1;
    } else if (t.fmtCount == 1 && t.outDimCount != 4) {
        for (int z = 1; z <= t.outZ; z++)
            if (planeName(name, sizeof name, t.outName.c_str(), z, 0) == 0) files.names.push_back(name);
        files.firstStep = 5;
    } else if (t.fmtCount == 1) {
        for (int a = 1; a <= t.outA; a++)
            if (planeName(name, sizeof name, t.outName.c_str(), a, 0) == 0) files.names.push_back(name);
        files.firstStep = 9;
    } else {
        for (int a = 1; a <= t.outA; a++)
            for (int z = 1; z <= t.outZ; z++)
                if (planeName(name, sizeof name, t.outName.c_str(), a, z) == 0) files.names.push_back(name);
        files.firstStep = 13;
    }
    return files;
}

int writeHeaders(Trunovix &t, const OutputFiles &files) {
    for (const std::string &name : files.names) {
        int fd = 0;
        // Access 6 keeps what the file already holds. Opening through openOutputFile also notes
        // new files for removal after a failure, which the later dataOpen calls do not do.
        if (int s = openOutputFile(t, name.c_str(), &fd, 6)) {
            reportStep(files.firstStep);
            return s;
        }
        int status = 0, step = 0;
        if ((status = DataPos(fd, 0)))
            step = files.firstStep + 1;
        else if ((status = DataWrite(fd, t.hdr, 2048)))
            step = files.firstStep + 2;
        // The file is closed whatever happened before, and a failed close counts only if the seek
        // and write succeeded.
        int closed = dataClose(fd);
        if (!status && closed) {
            status = closed;
            step = files.firstStep + 3;
        }
        if (status) {
            reportStep(step);
            return status;
        }
    }
    return 0;
}

// Size in bytes of one output file as the header describes it.
int64_t describedFileBytes(const Trunovix &t) {
    // Uses the rewritten header, so the size is that of the output; -1 means that it cannot be
    // told, and callers then cut nothing.
    FileSize predicted;
    getNMRBytes(t.hdr, 0, &predicted);
    return predicted.status == 0 ? static_cast<int64_t>(predicted.bytes) : -1;
}

// Cuts every output file that is longer than the header says one file is.
void truncateFiles(const Trunovix &t, const OutputFiles &files) {
    const int64_t limit = describedFileBytes(t);
    if (limit < 0) return;
    for (const std::string &name : files.names) {
        std::error_code ec;
        auto size = std::filesystem::file_size(name, ec);
        // Shorter files are left as they are. The error code keeps the calls from throwing, and a
        // failed cut does not fail the stage.
        if (!ec && size > static_cast<std::uintmax_t>(limit))
            std::filesystem::resize_file(name, static_cast<std::uintmax_t>(limit), ec);
    }
}

// Gathers value j of each of `vectors` vectors of r floats, then, with the
// shuffle, splits each pair of rows of `x` values into even and odd values.
void gatherStrip(const float *read, float *strip, float *work, int64_t vectors, int r, int j, int64_t x, int planes,
                 bool shuffle) {
    // With r 4 and j 1 the strip takes values 1, 5, 9 and so on, one from each vector.
    for (int64_t i = 0; i < vectors; i++) strip[i] = read[i * r + j];
    if (!shuffle) return;
    // Two rows are treated as one run of 2 * x values: with x 3, a0 b0 a1 b1 a2 b2 becomes a0 a1
    // a2 b0 b1 b2. The work buffer must hold 2 * x floats, and a last row without a partner stays
    // unchanged.
    for (int pair = 0; pair < planes / 2; pair++) {
        float *rows = strip + 2 * pair * x;
        for (int64_t i = 0; i < x; i++) {
            work[i] = rows[2 * i];
            work[x + i] = rows[2 * i + 1];
        }
        std::copy(work, work + 2 * x, rows);
    }
}

// Zero asks for 8 planes and a negative number for all of them. For an even n an odd count is
// raised by one, so that the shuffle finds both rows of a pair in the same read: n 10 and a
// request of 3 give reads of 4, 4 and 2.
int planesPerRead(int requested, int n) {
    int c = requested == 0 ? 8 : (requested < 0 ? n : requested);
    if (n % 2 == 0 && c % 2 == 1) c++;
    return c < n ? c : n;
}

int64_t outputPlaneFloats(const Trunovix &t) {
    // A quadrature flag of 1 in the output header means one float per point; otherwise a point
    // takes two.
    int qOut = getParmI(t.hdr, FDQUADFLAG, 0) == 1 ? 1 : 2;
    return static_cast<int64_t>(t.outX) * t.outY * qOut;
}

void showPortion(const Trunovix &t, int p0, int p1, int b, bool old) {
    if (!t.verbose) return;
    const char *axis = t.order == OutputOrder::A ? "XA" : "XZ";
    if (t.order == OutputOrder::Z && t.na < 2)
        std::fprintf(stderr, "XZ Planes: %3d %3d of %d\r", p0, p1, t.planeCount);
    else if (old)
        std::fprintf(stderr, "%s Planes: %3d %3d of %d A: %d\r", axis, p0, p1, t.planeCount, b);
    else
        std::fprintf(stderr, "%s Planes: %3d %3d of %d A: %3d of %d\r", axis, p0, p1, t.planeCount, b, t.na);
    std::fflush(stderr);
}

}  // namespace

int writeZAStage(Trunovix &t) {
    // Floats per stream vector, which is also the number of output planes that one A block fills.
    const int r = t.nx * t.xQ;
    const int64_t x = t.outX;
    const int n = t.last - t.first + 1;
    const std::vector<ZListItem *> order = blockOrder(t, r);

    const int c = planesPerRead(t.maxPlanes, n);
    if (t.verbose) std::fprintf(stderr, "XZ Buffer Size: %d Planes\n", c);
    int64_t workSize = r;
    if (t.planeCount > workSize) workSize = t.planeCount;
    if (x > workSize) workSize = x;
    TalliedBuffer<float> work, readBuf, strip;
    if (!work.allocate(TAG, 2 * workSize)) {
        std::fprintf(stderr, "TrunovixZ Error allocating work memory.\n");
        return 1;
    }
    if (!readBuf.allocate(TAG, c * x * r)) {
        std::fprintf(stderr, "TrunovixZ Error allocating 3D memory.\n");
        return 1;
    }
    if (!strip.allocate(TAG, n * x)) {
        std::fprintf(stderr, "TrunovixZ Error allocating 2D memory.\n");
        return 1;
    }

    const OutputFiles files = outputFiles(t);
    // Only the run that starts at plane 1 writes headers; a run over a later range adds its rows
    // to the files as they stand.
    if (t.first == 1) {
        if (int s = writeHeaders(t, files)) return s;
    }

    const int64_t f = outputPlaneFloats(t);
    const bool cubes = t.fmtCount == 1 && t.outDimCount == 4;
    int fd = -1;
    std::string current;
    int64_t position = 0;
    int status = 0;

    for (int b = 1; b <= t.na && status == 0; b++) {
        // The input is read straight on, with no skipping, so each A block must supply just the
        // planes first to last.
        for (int p0 = t.first; p0 <= t.last && status == 0; p0 += c) {
            const int m = t.last - p0 + 1 < c ? t.last - p0 + 1 : c;
            if (int s = readInput(t, readBuf.get(), 4 * m * x * r)) {
                reportStep(17);
                status = s;
                // Leaves only the inner loop; the status test in the outer loop's condition ends
                // the rest.
                break;
            }
            for (int j = 0; j < r; j++) {
                const ZListItem *e = order[(b - 1) * r + j];
                gatherStrip(readBuf.get(), strip.get(), work.get(), m * x, r, j, x, m, t.shufFlag != 0);
                // The file stays open while consecutive strips go to the same name, as in a single
                // file or a cube. With one file per plane it changes for nearly each strip.
                if (current.empty() || strcasecmp(current.c_str(), e->name) != 0) {
                    if (fd >= 0) {
                        int s = dataClose(fd);
                        fd = -1;
                        if (s) {
                            reportStep(18);
                            status = s;
                            break;
                        }
                    }
                    // Access 2 keeps the content, which matters because a file is opened again for
                    // each group of planes and must not lose its earlier rows.
                    if (int s = dataOpen(e->name, &fd, 2)) {
                        fd = -1;
                        reportStep(19);
                        status = s;
                        break;
                    }
                    current = e->name;
                    position = 0;
                }
                int64_t base = 0;
                if (t.fmtCount == 0)
                    base = (static_cast<int64_t>(e->aIndex) * t.outZ + e->zIndex) * f;
                else if (cubes)
                    base = static_cast<int64_t>(e->zIndex) * f;
                // In floats: x 256, p0 9 and a single file at zIndex 2 with 16384 floats per plane
                // give 512 + 2048 + 32768 = 35328, which is byte 141312. The seek is left out when
                // the previous strip ended exactly there.
                const int64_t stripPos = 512 + static_cast<int64_t>(p0 - 1) * x + base;
                if (stripPos != position) {
                    if (int s = DataPos(fd, 4 * stripPos)) {
                        reportStep(20);
                        status = s;
                        break;
                    }
                }
                if (int s = DataWrite(fd, strip.get(), 4 * m * x)) {
                    reportStep(21);
                    status = s;
                    break;
                }
                position = stripPos + m * x;
            }
            showPortion(t, p0, p0 + m - 1, b, false);
        }
    }
    // Files opened without being emptied may still carry a longer old tail; it is cut only after
    // all strips are written.
    if (status == 0 && !t.truncFlag) truncateFiles(t, files);
    if (t.verbose) std::fprintf(stderr, "\n");
    if (fd >= 0) {
        if (int s = dataClose(fd)) {
            reportStep(666);
            if (status == 0) status = s;
        }
    }
    // Every file takes a row of each stream plane: all are whole only now.
    if (status == 0) finishOutputFiles(t);
    return status;
}

namespace {

int failStep(int step, int status) {
    reportStep(step);
    return status;
}

// The status of this close is dropped, so that the caller gets the failure that came first.
int closeAndFail(int fd, int step, int status) {
    dataClose(fd);
    return failStep(step, status);
}

// Writes the output header into one file; the step numbers are those of
// the older stage's header pass.
int writeOldHeader(Trunovix &t, const char *name, bool empty) {
    // The two ways of opening report different steps, 1 when the file is emptied and 2 when its
    // content is kept.
    int fd = 0;
    if (int s = openOutputFile(t, name, &fd, empty ? 4 : 6)) {
        reportStep(empty ? 1 : 2);
        return s;
    }
    int status = 0, step = 0;
    if ((status = DataPos(fd, 0)))
        step = 3;
    else if ((status = DataWrite(fd, t.hdr, 2048)))
        step = 4;
    int closed = dataClose(fd);
    if (!status && closed) {
        status = closed;
        step = 5;
    }
    if (status) reportStep(step);
    return status;
}

// Rewrites a file longer than `bytes` as exactly `bytes` bytes: the output
// header, then what followed the old header.
int rewriteOld(const Trunovix &t, const char *name, int64_t bytes, TalliedBuffer<float> &buffer) {
    std::error_code ec;
    auto size = std::filesystem::file_size(name, ec);
    if (ec || size <= static_cast<std::uintmax_t>(bytes)) return 0;
    // The stage's read buffer is borrowed here, which is possible because the block's strips are
    // already in their files.
    if (buffer.size() * 4 < bytes && !buffer.allocate(TAG, bytes / 4 + 1)) {
        std::fprintf(stderr, "TrunovixZ Error allocating 3D memory.\n");
        return 1;
    }
    int fd = 0;
    if (int s = dataOpen(name, &fd, 1)) return failStep(11, s);
    if (int s = dataReadCB(fd, buffer.get(), bytes, 0, 0)) return closeAndFail(fd, 12, s);
    if (int s = dataClose(fd)) return failStep(13, s);
    // This open empties the file, so the part to keep must be fully in memory by now. The write
    // after the header starts at float 512, past the old header's 2048 bytes.
    if (int s = dataOpen(name, &fd, 4)) return failStep(14, s);
    if (int s = DataWrite(fd, t.hdr, 2048)) return closeAndFail(fd, 15, s);
    if (int s = DataWrite(fd, buffer.get() + 512, bytes - 2048)) return closeAndFail(fd, 16, s);
    if (int s = dataClose(fd)) return failStep(17, s);
    return 0;
}

}  // namespace

int writeZAStageOld(Trunovix &t) {
    // Strip positions here have no offset for a plane within a file, so several planes in one file
    // would overwrite each other.
    if (t.fmtCount == 0 || (t.fmtCount == 1 && t.outDimCount == 4)) {
        std::fprintf(stderr, "Trunovix Error: -oldFmt needs one file per plane.\n");
        return 1;
    }
    const int r = t.nx * t.xQ;
    const int64_t x = t.outX;
    const int n = t.last - t.first + 1;
    const std::vector<ZListItem *> order = blockOrder(t, r);

    // Shifting by 18 turns megabytes into floats: memMB 4 gives 1048576, and with x 256 and r 512
    // that is 8 stream planes.
    int64_t quotient = (static_cast<int64_t>(t.memMB) << 18) / (x * r);
    int64_t c = quotient;
    // For an even n the count is rounded down to even, which keeps row pairs together for the
    // shuffle: 7 becomes 6. A quotient of 1 becomes 0 and falls to the check below.
    if (n % 2 == 1)
        c = quotient - 1;
    else if (quotient % 2 == 1)
        c = quotient - 1;
    if (c > n) c = n;
    if (c < 1) {
        // With autoFlag a buffer too small for the group is an error; without it the stage goes on
        // with the smallest group, two planes for an even n or one for an odd n.
        if (t.autoFlag) {
            std::fprintf(stderr, "TrunovixZ Error: insufficient memory size.\n");
            return 1;
        }
        c = n % 2 == 0 ? 2 : 1;
        if (c > n) c = n;
    }
    const int64_t fileBytes = describedFileBytes(t);
    int64_t readSize = c * x * r;
    // Makes the read buffer large enough for a whole output file too, so that rewriteOld need not
    // allocate it again.
    if (fileBytes / 4 > readSize) readSize = r + fileBytes / 4;
    TalliedBuffer<float> work, readBuf, strip;
    if (!work.allocate(TAG, 2 * x)) {
        std::fprintf(stderr, "TrunovixZ Error allocating work memory.\n");
        return 1;
    }
    if (!readBuf.allocate(TAG, readSize)) {
        std::fprintf(stderr, "TrunovixZ Error allocating 3D memory.\n");
        return 1;
    }
    if (!strip.allocate(TAG, n * x)) {
        std::fprintf(stderr, "TrunovixZ Error allocating 2D memory.\n");
        return 1;
    }
    // Emptying is limited to a run that starts at plane 1, since in a later range it would throw
    // away rows written before.
    const bool empty = t.first == 1 && !t.creatFlag && !t.inPlace;

    for (int b = 1; b <= t.na; b++) {
        const ZListItem *const *block = order.data() + static_cast<size_t>(b - 1) * r;
        // Headers are written block by block, just before the block's strips; with one file per
        // plane this cannot touch the files of an earlier block.
        for (int j = 0; j < r; j++)
            if (int s = writeOldHeader(t, block[j]->name, empty)) return s;
        for (int p0 = t.first; p0 <= t.last; p0 += static_cast<int>(c)) {
            const int m = t.last - p0 + 1 < c ? t.last - p0 + 1 : static_cast<int>(c);
            if (int s = readInput(t, readBuf.get(), 4 * m * x * r)) {
                reportStep(6);
                return s;
            }
            for (int j = 0; j < r; j++) {
                gatherStrip(readBuf.get(), strip.get(), work.get(), m * x, r, j, x, m, t.shufFlag != 0);
                int fd = 0;
                // Each strip opens and closes its file, so one descriptor is in use at a time and
                // each write needs its own seek.
                if (int s = dataOpen(block[j]->name, &fd, 2)) return failStep(7, s);
                if (int s = DataPos(fd, 4 * (512 + static_cast<int64_t>(p0 - 1) * x))) return closeAndFail(fd, 8, s);
                if (int s = DataWrite(fd, strip.get(), 4 * m * x)) return closeAndFail(fd, 9, s);
                if (int s = dataClose(fd)) return failStep(10, s);
            }
            showPortion(t, p0, p0 + m - 1, b, true);
        }
        // Only files kept in place can be longer than the header describes. The test on fileBytes
        // leaves out the -1 of an unknown size.
        if (t.inPlace && !t.truncFlag && fileBytes > 0) {
            for (int j = 0; j < r; j++)
                if (int s = rewriteOld(t, block[j]->name, fileBytes, readBuf)) return s;
        }
    }
    if (t.verbose) std::fprintf(stderr, "\n");
    finishOutputFiles(t);
    return 0;
}

}  // namespace vl
