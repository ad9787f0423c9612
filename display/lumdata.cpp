// Data loading of the display.
#include "display/lumdata.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/dataio.h"
#include "core/inquire.h"
#include "display/notices.h"
#include "display/procsess.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/nmrio.h"
#include "format/specunit.h"

namespace vl::lumsket {

namespace {

// Reads the plane of a spectrum that the display shows and derives the view from its header:
// sizes, region, status text and extremes. Data flows from set_up_data through setFullName to
// set_up_data2, which picks the plane's file, reads and checks the header, then reads the floats
// into the view's matrix. The vector, limit and extraction functions work from the sizes and
// header that this read leaves in ViewState, so it has to come first. The swap flags of the data
// library are shared state: a plane read sets them, while vector reads and extraction save and
// restore them.
void notice(const std::string &text) { showError(text); }

// The template with its fields filled (A first when it has two), or the
// name itself without fields.
std::string formatted(const std::string &nameTemplate, int fmtCount, long first, long second) {
    if (fmtCount == 0) return nameTemplate;
    char out[4096];
    // A template that cannot be filled within the buffer comes back unfilled, so the caller goes
    // on with the plain name.
    if (planeName(out, sizeof out, nameTemplate.c_str(), first, second) != 0) return nameTemplate;
    return out;
}

// Reads and drops the floats from an open stream; 0, or 1 when it ends first.
int skipFloats(int fd, long long count) {
    // The count is in floats and the stream in bytes, hence the factor 4. A count of zero or less
    // leaves the stream alone and succeeds, which is the case when the wanted plane directly
    // follows the header.
    std::vector<char> scratch(1 << 16);
    return count > 0 ? DataPos2(fd, 4 * count, scratch.data(), static_cast<int64_t>(scratch.size())) : 0;
}

// The limit of 4 matters: the per-axis arrays of the display have four entries and are indexed up
// to this count.
int clampDims(float value) { return std::clamp(truncWord(value), 1, 4); }

// The wording follows the number of plane fields in the name first and the dimension count second.
// Without fields the pipe flag is tested before the cube flag, so a file with both set is called a
// stream.
std::string kindOf(const ViewState &view) {
    char text[64];
    const int d = view.dimCount;
    if (view.fmtCount == 0) {
        if (d <= 2)
            snprintf(text, sizeof text, "  %dD File:", d);
        else if (view.pipeFlag)
            snprintf(text, sizeof text, "  %dD Stream:", d);
        else if (view.cubeFlag)
            snprintf(text, sizeof text, "  3D Cube:");
        else
            snprintf(text, sizeof text, "  2D Plane:");
    } else if (view.fmtCount == 1) {
        switch (d) {
        case 1: snprintf(text, sizeof text, "  1D Series:"); break;
        case 2: snprintf(text, sizeof text, "  2D Series:"); break;
        case 3: snprintf(text, sizeof text, "  3D, Plane Series:"); break;
        default: snprintf(text, sizeof text, view.cubeFlag ? "  4D, Cube Series:" : " ND Series:"); break;
        }
    } else {
        snprintf(text, sizeof text, " %dD, Plane Series:", d);
    }
    return text;
}

// The plane's file name for the planes.
std::string planeFile(const std::string &nameTemplate, const ViewState &view, int zPlane, int aPlane) {
    // With two fields A is filled in before Z: Z plane 3 of A plane 2 gives the numbers 2, 3. A 4D
    // series with one field is numbered by A, and planeOffset finds the Z plane inside that file.
    // In other series the single field is Z.
    if (view.fmtCount >= 2) return formatted(nameTemplate, 2, aPlane, zPlane);
    if (view.fmtCount == 1 && view.dimCount == 4) return formatted(nameTemplate, 1, aPlane, 0);
    return formatted(nameTemplate, view.fmtCount, zPlane, 0);
}

// The status details: sizes, units, flags and plane positions.
void composeMessage(DisplayVars &v, ViewState &view) {
    // Works on the view's own header copy and on the plane numbers in v, so set_up_data2 calls it
    // only after the copy is made and the planes are clamped to the axis sizes.
    const float *hdr = view.fdata.data();
    std::string &m = v.message;
    m.clear();
    char text[256];
    // Points are shown as count x quad. With 256 rows and a quad of 2 on both X and Y, the second
    // axis reads (128x2); when the quad of X is 1, the row count is shown undivided.
    const int counts[4] = {view.size, view.axisQuad[0] == 1 ? view.specnum : view.specnum / view.axisQuad[1],
                           view.zSize / view.axisQuad[2], view.aSize / view.axisQuad[3]};
    for (int axis = 0; axis < view.dimCount; axis++) {
        snprintf(text, sizeof text, "(%dx%d)", counts[axis], view.axisQuad[axis]);
        m += text;
        // An axis whose NDFTFLAG is zero keeps its unit; for the others the label may change it to
        // Hz or WL-nm. The position text below uses these units, so this loop has to run before
        // it.
        if (!getParmI(hdr, NDFTFLAG, axis + 1)) continue;
        const char *label = getParmStr(hdr, NDLABEL, axis + 1);
        if (label[0] == 'j' || label[0] == 'J') v.unitStr[axis] = "Hz";
        if (axis == 2 && strcasecmp(label, "Fluor") == 0) v.unitStr[axis] = "WL-nm";
    }
    // The last point of each axis, for its ppm limit. Rows are halved only when X and Y both have
    // a quad of 2. The max() below keeps a halved size of 1, which gives 0, at point 1.
    const int lasts[4] = {view.size, view.axisQuad[0] == 2 && view.axisQuad[1] == 2 ? view.specnum / 2 : view.specnum,
                          view.zSize / view.axisQuad[2], view.aSize / view.axisQuad[3]};
    for (int axis = 0; axis < 4; axis++) {
        view.ppmFirst[axis] = axis < view.dimCount ? iPnt2spec(hdr, axis + 1, 1, "ppm") : 0;
        view.ppmLast[axis] = axis < view.dimCount ? iPnt2spec(hdr, axis + 1, std::max(lasts[axis], 1), "ppm") : 0;
    }
    if (view.transposed) m += " TP";
    if (view.swapped) m += " Swap";
    // Index 0 belongs to axis 3 and index 1 to axis 4, hence axis - 2 below. Axes with NDFTFLAG
    // set show a position in their unit, the others the bare plane number.
    const int planes[2] = {v.zPlane, v.aPlane};
    for (int axis = 2; axis < view.dimCount; axis++) {
        const char *label = getParmStr(hdr, NDLABEL, axis + 1);
        if (getParmI(hdr, NDFTFLAG, axis + 1))
            snprintf(text, sizeof text, " %s=%.3f%s", label,
                     iPnt2spec(hdr, axis + 1, planes[axis - 2], v.unitStr[axis].c_str()), v.unitStr[axis].c_str());
        else
            snprintf(text, sizeof text, " %s=%d", label, planes[axis - 2]);
        m += text;
    }
    if (v.titleFlag) m += std::string(" ") + getParmStr(hdr, FDTITLE, 0);
}

}  // namespace

std::string set_up_msg(const std::string &kind, const std::string &name, const std::string &details, int room) {
    std::string shown = name;
    // The name is cut at its front, since its end tells files apart. With kind 10, name 40,
    // details 20 and room 60 the overflow is 10, and the last 30 characters of the name stay. A
    // name no longer than the overflow is left whole.
    const int overflow = static_cast<int>(kind.size() + name.size() + details.size()) - room;
    if (overflow > 0 && overflow < static_cast<int>(name.size())) shown.erase(0, static_cast<size_t>(overflow));
    return kind + " " + shown + " " + details;
}

// A leading '!' marks a command whose output is read in place of a file. The readers test this
// before they count fields, look for files or seek.
bool isCommandName(const std::string &name) { return !name.empty() && name[0] == '!'; }

// Rebuilds view.inName from the directory and file name. Since set_up_data2 overwrites inName with
// the name of the single plane file, code that needs the template again has to call this first. An
// absolute name also sets the directory to "/".
int setFullName(DisplayVars &v, ViewState &view) {
    if (isCommandName(v.fileName)) {
        view.inName = v.fileName;
    } else if (!v.fileName.empty() && v.fileName[0] == '/') {
        v.dirName.assign(1, '/');
        view.inName = v.fileName;
    } else {
        view.inName = v.dirName + "/" + v.fileName;
    }
    return 0;
}

int set_up_data(DisplayVars &v, ViewState &view) {
    // Saved before an empty directory becomes ".", so the previous names are exactly what the
    // caller had set.
    view.prevFileName = v.fileName;
    view.prevDirName = v.dirName;
    // One-character names are assigned as characters: GCC 12 at -O3 warns
    // falsely on assigning such literals to these strings.
    if (v.dirName.empty()) v.dirName.assign(1, '.');
    setFullName(v, view);
    return set_up_data2(v, view);
}

// The result is in floats from the start of the file, its 512-float header included; callers
// multiply by 4 for bytes. With 1024 x 256 points and quadState 1 a plane is 262144 floats, so Z
// plane 3 of a 3D stream starts at 512 + 524288 = 524800.
long long planeOffset(const ViewState &view, int zPlane, int aPlane) {
    const long long plane = static_cast<long long>(view.size) * view.specnum * view.quadState;
    if (view.dimCount == 4 && view.fmtCount == 1) return 512 + plane * (zPlane - 1);
    // In a 4D stream the Z planes of one A plane lie together. With 32 Z planes, Z 3 of A 2 comes
    // after 32 + 2 = 34 planes.
    if (view.dimCount == 4 && view.fmtCount == 0 && view.pipeFlag)
        return 512 + plane * view.zSize * (aPlane - 1) + plane * (zPlane - 1);
    if (view.dimCount == 4 && view.fmtCount == 0 && view.cubeFlag) return 512 + plane * (zPlane - 1);
    if (view.dimCount == 3 && view.fmtCount == 0 && view.pipeFlag) return 512 + plane * (zPlane - 1);
    // In the remaining cases the plane directly follows the header, as in a series with one file
    // per plane.
    return 512;
}

namespace {

// The file of the planes asked for: the trial header of plane 1 tells the
// dimension count that picks it; a plane beyond the series goes back to
// the first plane. False when the trial header cannot be read.
bool findPlaneFile(DisplayVars &v, ViewState &view, const std::string &nameTemplate, std::string &fileToRead) {
    const std::string trialName = formatted(nameTemplate, view.fmtCount, 1, 1);
    float trial[512];
    if (rdFDATA(trialName.c_str(), trial) != 0) {
        notice("Error reading trial header in " + trialName);
        return false;
    }
    // A provisional count, needed because planeFile numbers a 4D series differently. set_up_data2
    // sets it again from the header of the file it really reads.
    view.dimCount = clampDims(getParm(trial, FDDIMCOUNT, 0));
    fileToRead = planeFile(nameTemplate, view, v.zPlane, v.aPlane);
    // Falls back to plane 1, 1 without testing that it exists; the caller does that. Marking the
    // data as new makes the caller centre the current location again.
    if (!fileExists(fileToRead.c_str()) && (v.zPlane != 1 || v.aPlane != 1)) {
        setFullName(v, view);
        v.zPlane = v.aPlane = view.currentPlane = 1;
        view.newDataFile = 1;
        view.dataCount++;
        if (v.verbose)
            fprintf(stderr, "Reseting Template: %s (old: %s) Data ID: %d.\n", nameTemplate.c_str(),
                    view.prevInName.c_str(), view.dataCount);
        fileToRead = planeFile(nameTemplate, view, 1, 1);
    }
    return true;
}

}  // namespace

// Expects view.inName to hold the template or command, as setFullName leaves it, and replaces it
// with the name of the file read. Returns 0 once the plane is in view.matrix, and 1 after a
// notice.
int set_up_data2(DisplayVars &v, ViewState &view) {
    // Reset first, so that a swap flag left by an earlier file does not carry over to this header.
    // The flag is set again once this header has been read.
    setAutoSwapFlag(1);
    setByteSwapFlag(0);
    if (v.verbose) fprintf(stderr, "Initializing Read. Z Plane: %d A Plane: %d\n", v.zPlane, v.aPlane);
    int fd = 0;
    // Leaves a consistent empty view. The zeroed izX1 also serves as a signal: the next successful
    // header read sees it below 1 and takes the whole plane as its region.
    auto fail = [&](int status) {
        view.size = view.specnum = view.xgCount = view.ygCount = 0;
        view.dataExists = 0;
        view.izX1 = view.izX3 = view.izY1 = view.izY3 = 0;
        dataClose(fd);
        return status;
    };

    std::string nameTemplate = view.inName;
    bool newTemplate = false;
    // Templates are compared, not plane file names, so stepping through the planes of one series
    // does not count as new data. This has to happen before inName is replaced further down.
    if (nameTemplate != view.prevInName) {
        view.newDataFile = 1;
        newTemplate = true;
        view.dataCount++;
        if (v.verbose)
            fprintf(stderr, "New Template: %s (old: %s) Data ID: %d.\n", nameTemplate.c_str(), view.prevInName.c_str(),
                    view.dataCount);
        view.prevInName = nameTemplate;
    }

    // A command is run once for each read, as the user typed it: it has no
    // plane fields, and its output is read in one pass, header first.
    const bool command = isCommandName(nameTemplate);
    view.fmtCount = command ? 0 : getFmtCount(v.fileName.c_str());
    std::string fileToRead = nameTemplate;
    if (!command && !findPlaneFile(v, view, nameTemplate, fileToRead)) return fail(1);
    // Returns without fail(), so a missing file leaves the matrix, sizes and region of the plane
    // shown before in place.
    if (!command && !fileExists(fileToRead.c_str())) {
        notice("Error: file " + fileToRead + " not found.");
        return 1;
    }
    view.inName = fileToRead;

    // The old plane goes before the new one is read.
    view.matrix.clear();
    // clear() alone keeps the capacity. Asking for its release here means that the old and new
    // planes need not be in memory together.
    view.matrix.shrink_to_fit();
    view.dataExists = 0;
    if (v.verbose) fprintf(stderr, "Reading tmp header from %s\n", view.inName.c_str());
    float hdr[512];
    int swapped = 0;
    if (command
            ? dataOpen(view.inName.c_str(), &fd, DATA_READ) != 0 || fd <= 0 || readHdrB(fd, hdr, 0, 0, &swapped) != 0
            : rdFDATAS(view.inName.c_str(), hdr, &swapped) != 0) {
        notice("Error reading header in " + view.inName);
        return fail(1);
    }
    // The byte order found in the header holds for the floats after it, so the flag is set before
    // the plane is read.
    view.swapped = swapped ? 1 : 0;
    setByteSwapFlag(view.swapped);

    view.dimCount = clampDims(getParm(hdr, FDDIMCOUNT, 0));
    view.pipeFlag = getParmI(hdr, FDPIPEFLAG, 0);
    view.cubeFlag = getParmI(hdr, FDCUBEFLAG, 0);
    view.size = getParmI(hdr, NDSIZE, 1);
    view.specnum = view.dimCount == 1 ? 1 : getParmI(hdr, NDSIZE, 2);
    if (view.specnum < 1) view.specnum = 1;
    view.quadState = getQuad(hdr, FDQUADFLAG, 0);
    // The number of axes that can be stepped through. A name with fields reaches all of them;
    // without fields a 4D stream gives 4, a 4D cube 3 and a lone 4D plane 2. planeVector and
    // ext2dCommand refuse requests by this count, not by dimCount.
    view.effectiveDimCount = view.dimCount;
    if (view.fmtCount == 0) {
        if (view.dimCount == 3 && !view.pipeFlag) view.effectiveDimCount = 2;
        if (view.dimCount == 4) view.effectiveDimCount = view.cubeFlag ? 3 : view.pipeFlag ? 4 : 2;
    }
    if (v.verbose)
        fprintf(stderr, "File/Template: %s dimCount: %d effectiveDimCount: %d fmtCount: %d cube: %d pipe: %d\n",
                v.fileName.c_str(), view.dimCount, view.effectiveDimCount, view.fmtCount, view.cubeFlag, view.pipeFlag);

    // fixfdata changes only the view's copy. Sizes and flags are still taken from hdr as read,
    // while the axis quads and unit conversions use the copy.
    copyHdr(view.fdata.data(), hdr);
    fixfdata(view.fdata.data());
    for (int axis = 0; axis < 4; axis++) view.axisQuad[axis] = getQuad(view.fdata.data(), NDQUADFLAG, axis + 1);
    view.zSize = view.dimCount >= 3 ? getParmI(hdr, NDSIZE, 3) : 1;
    view.aSize = view.dimCount == 4 ? getParmI(hdr, NDSIZE, 4) : 1;
    // These sizes become upper bounds of std::clamp with a lower bound of 1, which is undefined
    // for a bound below 1. specnum has already been raised to 1.
    if (view.size < 1 || view.zSize < 1 || view.aSize < 1) {
        notice("Error reading header in " + view.inName);
        return fail(1);
    }
    view.transposed = getParm(hdr, FDTRANSPOSED, 0) != 0 ? 1 : 0;
    view.xgCount = view.size;
    view.ygCount = view.specnum;

    // freezeZoom 0 takes the whole plane at each read, 1 keeps the region until the template or
    // the shape changes, and 2 keeps it even then. A first read, or one after a failure, takes the
    // whole plane in any case.
    bool resetZoom = false;
    if (view.transposed != view.lastTransposed || view.size != view.lastSize || view.specnum != view.lastSpecnum) {
        if (v.freezeZoom != 2) resetZoom = true;
        view.dataCount++;
    }
    v.zPlane = std::clamp(v.zPlane, 1, view.zSize);
    v.aPlane = std::clamp(v.aPlane, 1, view.aSize);
    // A running number over both axes: with 32 Z planes, Z 3 of A 2 is 32 + 3 = 35. It is worked
    // out in double and capped at the largest int, because the product of two header sizes can
    // exceed an int.
    view.currentPlane = static_cast<int>(std::min((v.aPlane - 1.0) * view.zSize + v.zPlane, 2147483647.0));

    // A read that failed left no region to keep.
    if (view.firstRead || resetZoom || v.freezeZoom == 0 || (newTemplate && v.freezeZoom != 2) || view.izX1 < 1) {
        view.izX1 = 1;
        view.izX3 = view.xgCount;
        view.izY1 = 1;
        view.izY3 = view.ygCount;
    }
    // A kept region may come from a larger plane: an end at 900 becomes 512 when the new plane has
    // 512 points.
    view.izX1 = std::clamp(view.izX1, 1, view.xgCount);
    view.izX3 = std::clamp(view.izX3, 1, view.xgCount);
    view.izY1 = std::clamp(view.izY1, 1, view.ygCount);
    view.izY3 = std::clamp(view.izY3, 1, view.ygCount);
    // Only new data moves the location to the middle of the region; stepping through planes keeps
    // it. newDataFile is cleared after a complete read, so a failed read leaves the centring to be
    // done by the next.
    if (view.newDataFile) {
        view.currentXLoc = (view.izX1 + view.izX3) / 2;
        view.currentYLoc = (view.izY1 + view.izY3) / 2;
    }
    view.lastTransposed = view.transposed;
    view.lastSize = view.size;
    view.lastSpecnum = view.specnum;

    view.kindText = kindOf(view);
    composeMessage(v, view);
    if (v.verbose) fprintf(stderr, "%s %s %s\n", view.kindText.c_str(), view.inName.c_str(), v.message.c_str());

    const long long planeFloats = static_cast<long long>(view.size) * view.specnum * view.quadState;
    // Counted from the start of the file. A file is positioned at 4 * offset bytes, while a
    // command's stream already stands behind its header and passes over offset - 512 floats.
    const long long offset = planeOffset(view, v.zPlane, v.aPlane);
    // The sizes come from the file: a plane that the file cannot hold is
    // refused before its memory is asked for.
    struct stat record {};
    // Bounds the count at 2^40 floats before it is multiplied by 4 or used as a vector size.
    if (planeFloats > (1LL << 40)) {
        notice("Error allocating matrix memory.");
        return fail(1);
    }
    // Only a regular file has a size that can be compared; other kinds go on to the read itself.
    // The first plane of 1024 x 256 points needs 4 * (512 + 262144) = 1050624 bytes.
    if (!command && stat(view.inName.c_str(), &record) == 0 && S_ISREG(record.st_mode) &&
        4 * (offset + planeFloats) > static_cast<long long>(record.st_size)) {
        char text[512];
        snprintf(text, sizeof text,
                 "Error Reading File %s: its header gives a plane of %d x %d x %d points, "
                 "which the file's %lld bytes do not hold.",
                 view.inName.c_str(), view.size, view.specnum, view.quadState, static_cast<long long>(record.st_size));
        notice(text);
        return fail(1);
    }
    try {
        view.matrix.assign(static_cast<size_t>(planeFloats), 0.0f);
    } catch (const std::bad_alloc &) {
        notice("Error allocating matrix memory.");
        return fail(1);
    }
    if (!command && (dataOpen(view.inName.c_str(), &fd, DATA_READ) != 0 || fd == 0)) {
        notice("Error Opening File " + view.inName);
        return fail(1);
    }
    // A command's output is passed over up to the plane: it is read once,
    // after its header.
    if (command ? skipFloats(fd, offset - 512) != 0 : DataPos(fd, 4 * offset) != 0) {
        notice("Error Positioning File " + view.inName);
        return fail(1);
    }
    if (DataReadB(fd, view.matrix.data(), 4 * planeFloats, 0, 0) != 0) {
        notice("Error Reading File " + view.inName);
        return fail(1);
    }

    // A transposed file drawn transposed is back in its original orientation, so the two flags
    // cancel by exclusive or. Limits and extraction combine them in the same way.
    const int shown = view.transposed ^ v.drawTransposed;
    if (view.newDataFile) view.currentDim = shown ? 2 : 1;
    view.dataExists = 1;
    view.newDataFile = 0;
    view.minVal = view.maxVal = view.matrix.empty() ? 0 : view.matrix[0];
    for (int row = 0; row < view.specnum; row++)
        for (int i = 0; i < view.size; i++) {
            // Only the first size floats of each row count for the extremes. With size 512 and
            // quadState 2 rows are 1024 floats apart, so row index 3 is scanned from 3072 to 3583.
            float value = view.matrix[static_cast<size_t>(row) * view.size * view.quadState + i];
            view.minVal = std::min(view.minVal, value);
            view.maxVal = std::max(view.maxVal, value);
        }
    view.firstRead = false;
    dataClose(fd);
    return 0;
}

// ---- Vectors through the planes -------------------------------------------------

namespace {

// Restores both swap flags and closes a file on every way out.
struct VectorRead {
    // The flags are saved when the object is made, so it has to be declared before the first call
    // that changes them.
    int autoSwap = getAutoSwapFlag(), byteSwap = getByteSwapFlag();
    int fd = 0;
    ~VectorRead() {
        if (fd) dataClose(fd);
        setAutoSwapFlag(autoSwap);
        setByteSwapFlag(byteSwap);
    }
};

// One float at a float position of an open file; the notice names the
// failing step.
bool readAt(int fd, long long position, float *value, const std::string &name, long long *streamAt = nullptr) {
    // A command's output is read forwards only: from where the stream
    // stands, the floats up to the position are passed over.
    if (streamAt ? position < *streamAt || skipFloats(fd, position - *streamAt) != 0 : DataPos(fd, 4 * position) != 0) {
        notice("Error Positioning File " + name);
        return false;
    }
    if (DataReadB(fd, value, 4, 0, 0) != 0) {
        notice("Error Reading File " + name);
        return false;
    }
    // The float just read has moved the stream on by one. From 512 to position 600, 88 floats are
    // dropped and one is read, which leaves the stream at 601.
    if (streamAt) *streamAt = position + 1;
    return true;
}

bool openWithHeader(int *fd, const std::string &name, bool header) {
    if (dataOpen(name.c_str(), fd, DATA_READ) != 0 || *fd <= 0) {
        *fd = 0;
        notice("Error Opening File " + name);
        return false;
    }
    // Without the header the swap flag stays as it was. The later files of a series rely on that
    // and use the byte order found in the first one.
    if (!header) return true;
    float hdr[512];
    int swapped = 0;
    if (readHdrB(*fd, hdr, 0, 0, &swapped) != 0) {
        notice("Error Reading File " + name);
        return false;
    }
    setByteSwapFlag(swapped ? 1 : 0);
    return true;
}

// The vector through every Z (axis 3) or A (axis 4) plane.
int planeVector(DisplayVars &v, ViewState &view, int axis, int x, int y, std::vector<float> &work1,
                std::vector<float> &work2) {
    // Returns 1 only when the axis does not exist. A file that fails later gives a notice and 0,
    // with the values read so far in place and zeros after them.
    const bool z = axis == 3;
    if (z ? view.effectiveDimCount <= 2 : view.effectiveDimCount <= 3) {
        notice(z ? "Z-Vector Error: No Z-Axis Data." : "A-Vector Error: No A-Axis Data.");
        return 1;
    }
    // A point outside the plane is ignored quietly, before either work vector is touched.
    if (x < 1 || x > view.size || y < 1 || y > view.specnum) return 0;
    VectorRead guard;
    setAutoSwapFlag(1);
    setByteSwapFlag(0);
    // After a plane read inName holds one plane's file name; the vector needs the template, and
    // inName keeps it afterwards.
    setFullName(v, view);
    const std::string nameTemplate = view.inName;
    const bool command = isCommandName(nameTemplate);
    const int fields = command ? 0 : getFmtCount(v.fileName.c_str());
    const int count = z ? view.zSize : view.aSize;
    const int quad = view.axisQuad[static_cast<size_t>(axis - 1)] == 2 ? 2 : 1;
    const long long row = static_cast<long long>(view.size) * view.quadState;
    const long long plane = row * view.specnum;
    // Offset of the point inside a plane. With rows of 1024 floats, x 10 and y 3 give 2 * 1024 + 9
    // = 2057.
    const long long inPlane = (y - 1) * row + (x - 1);
    // Both vectors get the full length. With a quad of 2 each is filled only halfway and the rest
    // stays zero.
    work1.assign(static_cast<size_t>(count), 0.0f);
    work2.assign(static_cast<size_t>(count), 0.0f);
    size_t reals = 0, imags = 0;
    // The index counts from 1. With a quad of 2, planes 1, 2, 3, 4 go to work1[0], work2[0],
    // work1[1], work2[1]; otherwise everything goes to work1 and work2 stays zero.
    auto keep = [&](int i, float value) {
        if (quad == 2 && i % 2 == 0)
            work2[imags++] = value;
        else
            work1[reals++] = value;
    };
    // One file holds every plane of the vector: a stream, a cube, or for the
    // Z vector a cube file of a 4D series.
    const bool oneFile = fields == 0 || (z && fields == 1 && view.dimCount == 4);
    if (oneFile) {
        const std::string name = fields == 0 ? nameTemplate : formatted(nameTemplate, 1, v.aPlane, 0);
        if (!openWithHeader(&guard.fd, name, true)) return 0;
        long long streamAt = 512;
        for (int i = 1; i <= count; i++) {
            long long at = 0;
            if (z) {
                at = 512 + plane * (i - 1) + inPlane;
                // In a 4D stream the Z planes of the current A plane start after those of the
                // earlier ones. In a series the A plane was already chosen by the file name.
                if (fields == 0 && view.effectiveDimCount == 4) at += plane * view.zSize * (v.aPlane - 1);
            } else {
                // Neighbouring A planes lie zSize planes apart. With 32 Z planes and Z plane 3,
                // the second value lies 32 + 2 = 34 planes in.
                at = 512 + plane * ((i - 1) * static_cast<long long>(view.zSize) + (v.zPlane - 1)) + inPlane;
            }
            float value = 0;
            if (!readAt(guard.fd, at, &value, name, command ? &streamAt : nullptr)) break;
            keep(i, value);
        }
        return 0;
    }
    // A series of files, one for each plane of the vector.
    for (int i = 1; i <= count; i++) {
        std::string name;
        long long at = 512 + inPlane;
        if (z)
            name = fields >= 2 ? formatted(nameTemplate, 2, v.aPlane, i) : formatted(nameTemplate, 1, i, 0);
        else if (fields >= 2)
            name = formatted(nameTemplate, 2, i, v.zPlane);
        else
            name = formatted(nameTemplate, 1, i, 0), at += plane * (v.zPlane - 1);  // cube file of A plane i
        // Only the first file's header is read. A file that cannot be opened ends the vector
        // there.
        if (!openWithHeader(&guard.fd, name, i == 1)) break;
        float value = 0;
        const bool read = readAt(guard.fd, at, &value, name);
        dataClose(guard.fd);
        // Cleared after closing, so that the guard does not close the same descriptor a second
        // time.
        guard.fd = 0;
        if (!read) break;
        keep(i, value);
    }
    return 0;
}

}  // namespace

int getZVec(DisplayVars &v, ViewState &view, int x, int y, std::vector<float> &work1, std::vector<float> &work2) {
    return planeVector(v, view, 3, x, y, work1, work2);
}

int getAVec(DisplayVars &v, ViewState &view, int x, int y, std::vector<float> &work1, std::vector<float> &work2) {
    return planeVector(v, view, 4, x, y, work1, work2);
}

// The negative levels come first in the numbering: with minusLevels 5, levels 0 to 4 give 0 and
// level 5 gives 1.
int isPlusCont(const DisplayVars &v, int level) { return level >= v.minusLevels ? 1 : 0; }

// ---- Zoom and limits ----------------------------------------------------------------

int setZoomReg(const DisplayVars &v, ViewState &view, int x1, int x3, int y1, int y3) {
    const int rx1 = x1, rx3 = x3, ry1 = y1, ry3 = y3;
    // A point beyond one end goes to the other end instead of being clamped. For size 512, 0
    // becomes 512 and 513 becomes 1, so a request from 1 to 0 selects the whole axis. The ends are
    // put in order only after this.
    auto wrap = [](int p, int size) { return p <= 0 ? size : p > size ? 1 : p; };
    x1 = wrap(x1, view.size), x3 = wrap(x3, view.size);
    y1 = wrap(y1, view.specnum), y3 = wrap(y3, view.specnum);
    if (x1 > x3) std::swap(x1, x3);
    if (y1 > y3) std::swap(y1, y3);
    view.izX1 = x1, view.izX3 = x3, view.izY1 = y1, view.izY3 = y3;
    view.xgCount = view.size;
    view.ygCount = view.specnum;
    if (v.verbose) {
        fprintf(stderr, "Requested Zoom: (%d %d) (%d %d)\n", rx1, rx3, ry1, ry3);
        fprintf(stderr, "Actual Zoom:    (%d %d) (%d %d)\n", x1, x3, y1, y3);
    }
    return 0;
}

const std::array<const char *, 12> limitUnitNames = {"Pts", "Hz",  "ppm", "%",     "WN",  "cm",
                                                     "mm",  "mic", "nm",  "WL-nm", "sec", "user"};

namespace {

// The unit of a choice; "sec" and "user" count as points.
const char *limitUnit(int choice) {
    if (choice < 0 || choice > 9) return "Pts";
    return limitUnitNames[static_cast<size_t>(choice)];
}

std::string limitText(const ViewState &view, int dim, int point, int choice) {
    char text[64];
    if (strcmp(limitUnit(choice), "Pts") == 0)
        snprintf(text, sizeof text, "%d", point);
    else
        snprintf(text, sizeof text, "%.3f", iPnt2spec(view.fdata.data(), dim, point, limitUnit(choice)));
    return text;
}

// A unit typed in the field wins over the menu's choice. "7.5" with choice 2 is looked up as
// "7.5ppm", whereas a text that already has a label is used unchanged.
int limitPoint(const ViewState &view, int dim, const std::string &field, int choice) {
    std::string text = field;
    if (!hasSpecLabel(text.c_str())) text += limitUnit(choice);
    return spec2iPnt(view.fdata.data(), dim, text.c_str());
}

}  // namespace

int setLimitVals(const DisplayVars &v, const ViewState &view, LimitFields &fields) {
    // When the plane is shown transposed, the horizontal fields belong to dimension 2 and the
    // region's Y limits. getLimitVals undoes the same exchange.
    const bool tp = (view.transposed ^ v.drawTransposed) != 0;
    const int hDim = tp ? 2 : 1, vDim = tp ? 1 : 2;
    const int h1 = tp ? view.izY1 : view.izX1, h3 = tp ? view.izY3 : view.izX3;
    const int v1 = tp ? view.izX1 : view.izY1, v3 = tp ? view.izX3 : view.izY3;
    fields.h1 = limitText(view, hDim, h1, fields.unit[0]);
    fields.h3 = limitText(view, hDim, h3, fields.unit[0]);
    fields.v1 = limitText(view, vDim, v1, fields.unit[1]);
    fields.v3 = limitText(view, vDim, v3, fields.unit[1]);
    fields.z = limitText(view, 3, v.zPlane, fields.unit[2]);
    fields.a = limitText(view, 4, v.aPlane, fields.unit[3]);
    char title[128];
    // The title gives the limits as points, whatever units the fields use.
    snprintf(title, sizeof title, "Display Limits H(%d->%d) V(%d->%d)", h1, h3, v1, v3);
    fields.title = title;
    return 0;
}

int getLimitVals(DisplayVars &v, ViewState &view, const LimitFields &fields) {
    // Without a plane the sizes are zero and there is nothing to convert against, so the fields
    // are ignored.
    if (!view.dataExists) return 0;
    const bool tp = (view.transposed ^ v.drawTransposed) != 0;
    int z = limitPoint(view, 3, fields.z, fields.unit[2]);
    int a = limitPoint(view, 4, fields.a, fields.unit[3]);
    const int h1 = limitPoint(view, tp ? 2 : 1, fields.h1, fields.unit[0]);
    const int h3 = limitPoint(view, tp ? 2 : 1, fields.h3, fields.unit[0]);
    const int v1 = limitPoint(view, tp ? 1 : 2, fields.v1, fields.unit[1]);
    const int v3 = limitPoint(view, tp ? 1 : 2, fields.v3, fields.unit[1]);
    // Planes wrap as the zoom limits do: with 64 planes, 65 goes to 1 and 0 goes to 64.
    z = z < 1 ? view.zSize : z > view.zSize ? 1 : z;
    a = a < 1 ? view.aSize : a > view.aSize ? 1 : a;
    // setZoomReg takes the file's X and Y, so the screen's limits are exchanged back for a
    // transposed view. Only the state changes here; the new plane still has to be read.
    if (tp)
        setZoomReg(v, view, v1, v3, h1, h3);
    else
        setZoomReg(v, view, h1, h3, v1, v3);
    v.zPlane = v.userZPlane = z;
    v.aPlane = v.userAPlane = a;
    view.currentPlane = (a - 1) * view.zSize + z;
    return 0;
}

// ---- Plane extraction -----------------------------------------------------------------

namespace {

// An axis label as the extraction command's word: up to 8 characters.
std::string labelOf(const ViewState &view, int dim) {
    return std::string(getParmStr(view.fdata.data(), NDLABEL, dim)).substr(0, 8);
}

}  // namespace

std::string shellWord(const std::string &word) {
    if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                                "_-+.,/%=:@") == std::string::npos)
        return word;
    // Inside single quotes the shell takes characters literally, so only the quote itself needs
    // work: it is closed, escaped and opened again. it's becomes 'it'\''s'. An empty word becomes
    // a pair of quotes and still counts as an argument.
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Composes the command without running it. An empty result means that the view has no such plane,
// and set_up_ext2d then does nothing.
std::string ext2dCommand(const DisplayVars &v, const ViewState &view, int mode) {
    if (!view.dataExists || view.effectiveDimCount < 3) return "";
    const bool tp = (view.transposed ^ v.drawTransposed) != 0;
    const std::string h = labelOf(view, tp ? 2 : 1), w = labelOf(view, tp ? 1 : 2);
    // The current location is kept in the file's axes; here it is exchanged to match the screen's
    // horizontal and vertical labels.
    const int hLoc = tp ? view.currentYLoc : view.currentXLoc, vLoc = tp ? view.currentXLoc : view.currentYLoc;
    const std::string z = labelOf(view, 3), a = labelOf(view, 4);
    struct Pick {
        std::string x, y, drop1;
        int loc1;
        std::string drop2;
        int loc2;
    };
    // Names the two axes that span the new plane and the ones held fixed, with their positions.
    // Mode 2, for example, keeps Z and the vertical axis and fixes the horizontal one at the
    // current location.
    Pick p;
    switch (mode) {
    case 1: p = {h, z, w, vLoc, a, v.aPlane}; break;
    case 2: p = {z, w, h, hLoc, a, v.aPlane}; break;
    case 3: p = {h, a, w, vLoc, z, v.zPlane}; break;
    case 4: p = {a, w, h, hLoc, z, v.zPlane}; break;
    case 5: p = {z, a, h, hLoc, w, vLoc}; break;
    default: return "";
    }
    // Modes 3 to 5 put the A axis into the plane, so they need four dimensions.
    if (view.effectiveDimCount == 3 && mode > 2) return "";
    // The names come from the user and the file: they go to the shell as
    // single words.
    const std::string in = shellWord(isCommandName(v.fileName) ? v.fileName : v.dirName + "/" + v.fileName);
    std::string command = "readROI -in " + in + " -out ext.dat -ndim 2 -ov -x " + shellWord(p.x) + " -y " +
                          shellWord(p.y) + " -dz " + shellWord(p.drop1) + " " + std::to_string(p.loc1) + " 0";
    // The second fixed axis exists only in 4D data; for 3D its label and position are left out.
    if (view.effectiveDimCount >= 4) command += " -da " + shellWord(p.drop2) + " " + std::to_string(p.loc2) + " 0";
    return command;
}

int set_up_ext2d(DisplayVars &v, ViewState &view, int mode) {
    const std::string command = ext2dCommand(v, view, mode);
    if (command.empty()) return 0;
    const int freezeLevels = v.freezeLevels;
    // Levels are held at setting 2 just for this extraction; the caller's setting returns at the
    // end, whether or not the command succeeded.
    v.freezeLevels = 2;
    const int autoSwap = getAutoSwapFlag(), byteSwap = getByteSwapFlag();
    int status = doSysCall(v, command.c_str(), 1, [](const std::string &text) { notice(text); });
    if (!status) {
        // Once the command has succeeded, its output file becomes the current data and is read
        // like any other. The names are kept first, so the source of the extraction is still
        // known.
        view.prevFileName = v.fileName;
        view.prevDirName = v.dirName;
        v.fileName = "ext.dat";
        v.dirName.assign(1, '.');
        setAutoSwapFlag(0);
        setByteSwapFlag(0);
        setFullName(v, view);
        status = set_up_data2(v, view);
    }
    setAutoSwapFlag(autoSwap);
    setByteSwapFlag(byteSwap);
    v.freezeLevels = freezeLevels;
    return status;
}

// ---- The plane of largest signal --------------------------------------------------------

int updateZPlaneLoc(DisplayVars &v, ViewState &view, const std::string &nameTemplate) {
    // Only a series of plane files is searched; a command is not run for it.
    if (isCommandName(nameTemplate)) return 0;
    const int fields = getFmtCount(nameTemplate.c_str());
    const std::string first = formatted(nameTemplate, fields, 1, 1);
    float hdr[512];
    if (rdFDATA(first.c_str(), hdr) != 0) {
        notice("Error reading header in " + view.inName);
        return 0;
    }
    // This function returns 0 on every path; its only lasting result is the plane number. Data
    // that is not a 3D series with one field and NDFTFLAG set on its three axes leaves that number
    // unchanged.
    const int dims = getParmI(hdr, FDDIMCOUNT, 0);
    if (dims != 3) return 0;
    int ft = 0;
    for (int d = 1; d <= 3; d++) ft += getParmI(hdr, NDFTFLAG, d);
    if (ft != dims || fields != 1) return 0;
    const long long planeFloats =
        static_cast<long long>(getParmI(hdr, NDSIZE, 1)) * getParmI(hdr, NDSIZE, 2) * getQuad(hdr, FDQUADFLAG, 0);
    const int zSize = getParmI(hdr, NDSIZE, 3);
    // Checked before the buffer is sized: a zero or negative product has nothing to search, and
    // the upper bound is 2^31 floats, or 8 GiB.
    if (planeFloats < 1 || planeFloats > (1LL << 31)) return 0;
    std::vector<float> buffer;
    try {
        buffer.resize(static_cast<size_t>(planeFloats));
    } catch (const std::bad_alloc &) {
        notice("Error Allocating Z Plane Loc Memory.");
        return 0;
    }
    int best = 0;
    float bestValue = 0;
    for (int z = 1; z <= zSize; z++) {
        const std::string name = formatted(nameTemplate, 1, z, 0);
        int fd = 0;
        // The search ends at the first plane that cannot be opened or read, and the best plane up
        // to there still counts.
        if (dataOpen(name.c_str(), &fd, DATA_READ) != 0 || fd <= 0) break;
        // 2048 bytes are the 512 floats of the header.
        const bool read = DataPos(fd, 2048) == 0 && DataReadB(fd, buffer.data(), 4 * planeFloats, 0, 0) == 0;
        dataClose(fd);
        if (!read) break;
        float largest = 0;
        // Magnitudes are compared, so a negative peak of -5e6 beats a positive one of 4e6. A NaN
        // is passed over, because the comparison in std::max is false for it.
        for (float value : buffer) largest = std::max(largest, std::fabs(value));
        // The strict comparison keeps the earliest of equal planes. If every plane read is zero,
        // best stays 0 and the current plane is not changed.
        if (largest > bestValue) bestValue = largest, best = z;
    }
    if (best) {
        if (v.verbose) fprintf(stderr, "Max Z Plane: %d Max Val: %.3e\n", best, static_cast<double>(bestValue));
        v.zPlane = v.userZPlane = best;
    }
    return 0;
}

// ---- The FID of the processing panel ---------------------------------------------------------

int set_fid_name(DisplayVars &v, FidState &fid, const std::string &nameTemplate) {
    if (strcasecmp(nameTemplate.c_str(), "None") == 0) return 0;
    fid.calls++;
    // Only the first call reads the header. Later calls return 0 and leave the stored sizes and
    // quads alone, even for another template.
    if (fid.calls == 1) {
        if (v.verbose) fprintf(stderr, "Reading extra_panel fid name info.\n");
        const std::string first = formatted(nameTemplate, getFmtCount(nameTemplate.c_str()), 1, 1);
        if (!fileExists(first.c_str())) {
            if (v.verbose) fprintf(stderr, "FID File Not Found: %s\n", first.c_str());
            return 1;
        }
        v.fidName = nameTemplate;
        if (int status = rdFDATA(first.c_str(), fid.fdataFID.data())) {
            char text[1200];
            snprintf(text, sizeof text, "Error %d Reading FID FDATA from %s", status, first.c_str());
            notice(text);
            return 1;
        }
        const float *h = fid.fdataFID.data();
        fid.fidDimCount = clampDims(getParm(h, FDDIMCOUNT, 0));
        fid.sizes = {getParmI(h, NDSIZE, 1), fid.fidDimCount >= 2 ? getParmI(h, NDSIZE, 2) : 1,
                     fid.fidDimCount >= 3 ? getParmI(h, NDSIZE, 3) : 1,
                     fid.fidDimCount >= 4 ? getParmI(h, NDSIZE, 4) : 1};
        // Done after the sizes are stored: pseudo-3D data then counts as two-dimensional but keeps
        // its third size.
        if (fid.fidDimCount == 3 && v.pseudo3DFlag) fid.fidDimCount = 2;
        for (int d = 1; d <= 4; d++)
            fid.quads[static_cast<size_t>(d - 1)] = getQuad(fid.fdataFID.data(), NDQUADFLAG, d);
        fid.scriptFIDValid = 1;
    }
    return 0;
}

int set_up_fid(DisplayVars &v, FidState &fid) {
    if (strcasecmp(v.fidName.c_str(), "None") == 0) return 0;
    // Tests the first file of the series before set_fid_name uses up its single read. If the file
    // is missing, the extra panel is switched off and the result is still 0.
    const std::string first = formatted(v.fidName, getFmtCount(v.fidName.c_str()), 1, 1);
    if (fileExists(first.c_str()))
        set_fid_name(v, fid, v.fidName);
    else
        v.extraPanelFlag = 0;
    return 0;
}

}  // namespace vl::lumsket
