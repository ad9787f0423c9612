// Data loading of the display.
#include "display/lumdata.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/dataio.h"
#include "core/inquire.h"
#include "display/notices.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/nmrio.h"
#include "format/specunit.h"

namespace vl::lumsket {

namespace {

void notice(const std::string &text) { showError(text); }

// The template with its fields filled (A first when it has two), or the
// name itself without fields.
std::string formatted(const std::string &nameTemplate, int fmtCount, long first, long second) {
    if (fmtCount == 0) return nameTemplate;
    char out[4096];
    if (planeName(out, sizeof out, nameTemplate.c_str(), first, second) != 0) return nameTemplate;
    return out;
}

int clampDims(float value) { return std::clamp(static_cast<int>(value), 1, 4); }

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
    if (view.fmtCount >= 2) return formatted(nameTemplate, 2, aPlane, zPlane);
    if (view.fmtCount == 1 && view.dimCount == 4) return formatted(nameTemplate, 1, aPlane, 0);
    return formatted(nameTemplate, view.fmtCount, zPlane, 0);
}

// The status details: sizes, units, flags and plane positions.
void composeMessage(DisplayVars &v, ViewState &view) {
    const float *hdr = view.fdata.data();
    std::string &m = v.message;
    m.clear();
    char text[256];
    const int counts[4] = {view.size, view.axisQuad[0] == 1 ? view.specnum : view.specnum / view.axisQuad[1],
                           view.zSize / view.axisQuad[2], view.aSize / view.axisQuad[3]};
    for (int axis = 0; axis < view.dimCount; axis++) {
        snprintf(text, sizeof text, "(%dx%d)", counts[axis], view.axisQuad[axis]);
        m += text;
        if (!getParmI(hdr, NDFTFLAG, axis + 1)) continue;
        const char *label = getParmStr(hdr, NDLABEL, axis + 1);
        if (label[0] == 'j' || label[0] == 'J') v.unitStr[axis] = "Hz";
        if (axis == 2 && strcasecmp(label, "Fluor") == 0) v.unitStr[axis] = "WL-nm";
    }
    const int lasts[4] = {view.size, view.axisQuad[0] == 2 && view.axisQuad[1] == 2 ? view.specnum / 2 : view.specnum,
                          view.zSize / view.axisQuad[2], view.aSize / view.axisQuad[3]};
    for (int axis = 0; axis < 4; axis++) {
        view.ppmFirst[axis] = axis < view.dimCount ? iPnt2spec(hdr, axis + 1, 1, "ppm") : 0;
        view.ppmLast[axis] = axis < view.dimCount ? iPnt2spec(hdr, axis + 1, std::max(lasts[axis], 1), "ppm") : 0;
    }
    if (view.transposed) m += " TP";
    if (view.swapped) m += " Swap";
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
    const int overflow = static_cast<int>(kind.size() + name.size() + details.size()) - room;
    if (overflow > 0 && overflow < static_cast<int>(name.size())) shown.erase(0, static_cast<size_t>(overflow));
    return kind + " " + shown + " " + details;
}

int setFullName(DisplayVars &v, ViewState &view) {
    if (!v.fileName.empty() && v.fileName[0] == '/') {
        v.dirName.assign(1, '/');
        view.inName = v.fileName;
    } else {
        view.inName = v.dirName + "/" + v.fileName;
    }
    return 0;
}

int set_up_data(DisplayVars &v, ViewState &view) {
    view.prevFileName = v.fileName;
    view.prevDirName = v.dirName;
    // One-character names are assigned as characters: GCC 12 at -O3 warns
    // falsely on assigning such literals to these strings.
    if (v.dirName.empty()) v.dirName.assign(1, '.');
    setFullName(v, view);
    return set_up_data2(v, view);
}

long long planeOffset(const ViewState &view, int zPlane, int aPlane) {
    const long long plane = static_cast<long long>(view.size) * view.specnum * view.quadState;
    if (view.dimCount == 4 && view.fmtCount == 1) return 512 + plane * (zPlane - 1);
    if (view.dimCount == 4 && view.fmtCount == 0 && view.pipeFlag)
        return 512 + plane * view.zSize * (aPlane - 1) + plane * (zPlane - 1);
    if (view.dimCount == 4 && view.fmtCount == 0 && view.cubeFlag) return 512 + plane * (zPlane - 1);
    if (view.dimCount == 3 && view.fmtCount == 0 && view.pipeFlag) return 512 + plane * (zPlane - 1);
    return 512;
}

int set_up_data2(DisplayVars &v, ViewState &view) {
    setAutoSwapFlag(1);
    setByteSwapFlag(0);
    if (v.verbose) fprintf(stderr, "Initializing Read. Z Plane: %d A Plane: %d\n", v.zPlane, v.aPlane);
    int fd = 0;
    auto fail = [&](int status) {
        view.size = view.specnum = view.xgCount = view.ygCount = 0;
        view.dataExists = 0;
        view.izX1 = view.izX3 = view.izY1 = view.izY3 = 0;
        dataClose(fd);
        return status;
    };

    std::string nameTemplate = view.inName;
    bool newTemplate = false;
    if (nameTemplate != view.prevInName) {
        view.newDataFile = 1;
        newTemplate = true;
        view.dataCount++;
        if (v.verbose)
            fprintf(stderr, "New Template: %s (old: %s) Data ID: %d.\n", nameTemplate.c_str(), view.prevInName.c_str(),
                    view.dataCount);
        view.prevInName = nameTemplate;
    }

    view.fmtCount = getFmtCount(v.fileName.c_str());
    const std::string trialName = formatted(nameTemplate, view.fmtCount, 1, 1);
    float trial[512];
    if (rdFDATA(trialName.c_str(), trial) != 0) {
        notice("Error reading trial header in " + trialName);
        return fail(1);
    }
    view.dimCount = clampDims(getParm(trial, FDDIMCOUNT, 0));

    std::string fileToRead = planeFile(nameTemplate, view, v.zPlane, v.aPlane);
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
    if (!fileExists(fileToRead.c_str())) {
        notice("Error: file " + fileToRead + " not found.");
        return 1;
    }
    view.inName = fileToRead;

    // The old plane goes before the new one is read.
    view.matrix.clear();
    view.matrix.shrink_to_fit();
    view.dataExists = 0;
    if (v.verbose) fprintf(stderr, "Reading tmp header from %s\n", view.inName.c_str());
    float hdr[512];
    int swapped = 0;
    if (rdFDATAS(view.inName.c_str(), hdr, &swapped) != 0) {
        notice("Error reading header in " + view.inName);
        return fail(1);
    }
    view.swapped = swapped ? 1 : 0;
    setByteSwapFlag(view.swapped);

    view.dimCount = clampDims(getParm(hdr, FDDIMCOUNT, 0));
    view.pipeFlag = getParmI(hdr, FDPIPEFLAG, 0);
    view.cubeFlag = getParmI(hdr, FDCUBEFLAG, 0);
    view.size = getParmI(hdr, NDSIZE, 1);
    view.specnum = view.dimCount == 1 ? 1 : getParmI(hdr, NDSIZE, 2);
    if (view.specnum < 1) view.specnum = 1;
    view.quadState = getQuad(hdr, FDQUADFLAG, 0);
    view.effectiveDimCount = view.dimCount;
    if (view.fmtCount == 0) {
        if (view.dimCount == 3 && !view.pipeFlag) view.effectiveDimCount = 2;
        if (view.dimCount == 4) view.effectiveDimCount = view.cubeFlag ? 3 : view.pipeFlag ? 4 : 2;
    }
    if (v.verbose)
        fprintf(stderr, "File/Template: %s dimCount: %d effectiveDimCount: %d fmtCount: %d cube: %d pipe: %d\n",
                v.fileName.c_str(), view.dimCount, view.effectiveDimCount, view.fmtCount, view.cubeFlag, view.pipeFlag);

    copyHdr(view.fdata.data(), hdr);
    fixfdata(view.fdata.data());
    for (int axis = 0; axis < 4; axis++) view.axisQuad[axis] = getQuad(view.fdata.data(), NDQUADFLAG, axis + 1);
    view.zSize = view.dimCount >= 3 ? getParmI(hdr, NDSIZE, 3) : 1;
    view.aSize = view.dimCount == 4 ? getParmI(hdr, NDSIZE, 4) : 1;
    if (view.size < 1 || view.zSize < 1 || view.aSize < 1) {
        notice("Error reading header in " + view.inName);
        return fail(1);
    }
    view.transposed = getParm(hdr, FDTRANSPOSED, 0) != 0 ? 1 : 0;
    view.xgCount = view.size;
    view.ygCount = view.specnum;

    bool resetZoom = false;
    if (view.transposed != view.lastTransposed || view.size != view.lastSize || view.specnum != view.lastSpecnum) {
        if (v.freezeZoom != 2) resetZoom = true;
        view.dataCount++;
    }
    v.zPlane = std::clamp(v.zPlane, 1, view.zSize);
    v.aPlane = std::clamp(v.aPlane, 1, view.aSize);
    view.currentPlane = static_cast<int>(std::min((v.aPlane - 1.0) * view.zSize + v.zPlane, 2147483647.0));

    if (view.firstRead || resetZoom || v.freezeZoom == 0 || (newTemplate && v.freezeZoom != 2)) {
        view.izX1 = 1;
        view.izX3 = view.xgCount;
        view.izY1 = 1;
        view.izY3 = view.ygCount;
    }
    view.izX1 = std::clamp(view.izX1, 1, view.xgCount);
    view.izX3 = std::clamp(view.izX3, 1, view.xgCount);
    view.izY1 = std::clamp(view.izY1, 1, view.ygCount);
    view.izY3 = std::clamp(view.izY3, 1, view.ygCount);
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
    const long long offset = planeOffset(view, v.zPlane, v.aPlane);
    // The sizes come from the file: a plane that the file cannot hold is
    // refused before its memory is asked for.
    struct stat record {};
    if (view.inName[0] != '!' && stat(view.inName.c_str(), &record) == 0 && S_ISREG(record.st_mode) &&
        (planeFloats > (1LL << 40) || 4 * (offset + planeFloats) > static_cast<long long>(record.st_size))) {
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
    if (dataOpen(view.inName.c_str(), &fd, DATA_READ) != 0 || fd == 0) {
        notice("Error Opening File " + view.inName);
        return fail(1);
    }
    if (DataPos(fd, 4 * offset) != 0) {
        notice("Error Positioning File " + view.inName);
        return fail(1);
    }
    if (DataReadB(fd, view.matrix.data(), 4 * planeFloats, 0, 0) != 0) {
        notice("Error Reading File " + view.inName);
        return fail(1);
    }

    const int shown = view.transposed ^ v.drawTransposed;
    if (view.newDataFile) view.currentDim = shown ? 2 : 1;
    view.dataExists = 1;
    view.newDataFile = 0;
    view.minVal = view.maxVal = view.matrix.empty() ? 0 : view.matrix[0];
    for (int row = 0; row < view.specnum; row++)
        for (int i = 0; i < view.size; i++) {
            float value = view.matrix[static_cast<size_t>(row) * view.size * view.quadState + i];
            view.minVal = std::min(view.minVal, value);
            view.maxVal = std::max(view.maxVal, value);
        }
    view.firstRead = false;
    dataClose(fd);
    return 0;
}

}  // namespace vl::lumsket
