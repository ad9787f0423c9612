// The picker's options and its driver: detection, the shift into the source
// spectrum, the artefact filter, rejection, clustering and the peak table.
#include "roi/pkroi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/cmndargs.h"
#include "format/fdatap.h"
#include "roi/roi.h"

namespace vl {

namespace {

// The words after a flag up to the next flag, or none when it is absent.
struct ListArg {
    // A count of -1 means the flag is absent, whereas 0 means it was given without words;
    // readAxisList treats the two differently.
    int first = 0;
    int count = -1;
};

ListArg listArg(int argc, const char *const *argv, const char *flag) {
    const int loc = flagLoc(argc, argv, flag);
    if (loc <= 0) return {};
    const int end = nextFlag(argc, argv, loc);
    for (int i = loc + 1; i < end; ++i) getNthArg(argc, argv, i);
    // A flag at position 3 with the next one at 6 gives first 4 and count 2.
    return {loc + 1, end - loc - 1};
}

// One per-axis list; false with the message when its length is not the
// region's dimension count.
template <typename T>
bool readAxisList(int argc, const char *const *argv, const char *flag, int dimCount, T *values, const char *error,
                  char *message) {
    const ListArg list = listArg(argc, argv, flag);
    // An absent flag is no error: the values already in the settings stay in force.
    if (list.count < 0) return true;
    if (list.count != dimCount) {
        std::strcpy(message, error);
        return false;
    }
    for (int k = 0; k < dimCount; ++k) {
        const char *word = argv[list.first + k];
        // The element type picks the parser, so half widths read as integers and tolerances as
        // reals. A word that is not a number becomes 0.
        if constexpr (std::is_integral_v<T>)
            values[k] = static_cast<T>(std::strtol(word, nullptr, 10));
        else
            values[k] = static_cast<T>(std::strtod(word, nullptr));
    }
    return true;
}

void setFlags(int argc, const char *const *argv, PeakSettings *s) {
    logArgD(argc, argv, "-reject", &s->rejectFlag);
    logArgD(argc, argv, "-sinc", &s->sincFlag);
    logArgD(argc, argv, "-parent", &s->parentFlag);
    // Only switches detection off, so a run can filter, cluster or rewrite the peaks already in
    // the list.
    if (flagLoc(argc, argv, "-nopk") > 0) s->detectFlag = 0;
    struct Pair {
        const char *on, *off;
        int PeakSettings::*field;
    };
    static constexpr Pair PAIRS[] = {{"-gauss", "-nogauss", &PeakSettings::gaussFlag},
                                     {"-clust", "-noclust", &PeakSettings::clusterFlag},
                                     {"-mask", "-nomask", &PeakSettings::maskFlag}};
    for (const Pair &pair : PAIRS) {
        // The off flag is tested second and therefore wins when both are given.
        if (flagLoc(argc, argv, pair.on) > 0) s->*pair.field = 1;
        if (flagLoc(argc, argv, pair.off) > 0) s->*pair.field = 0;
    }
    const int verb = flagLoc(argc, argv, "-verb");
    if (verb > 0) {
        // With no word between -verb and the next flag the level is 1; otherwise the following
        // word is the level.
        if (nextFlag(argc, argv, verb) == verb + 1)
            s->verboseLevel = 1;
        else
            s->verboseLevel = static_cast<int>(std::strtol(getNthArg(argc, argv, verb + 1), nullptr, 10));
    }
    if (flagLoc(argc, argv, "-noverb") > 0) s->verboseLevel = 0;
}

// Starting at firstNew matters when appending: peaks from earlier runs had their shift then and
// must not move twice.
void shiftToParent(const PkRegion *region, PeakSettings *s, int firstNew) {
    for (int p = firstNew; p < s->peakCount; ++p) {
        PeakRecord &peak = pkPeaks(s)[p];
        for (int j = 0; j < region->dimCount; ++j) {
            // first is 1-based, so a region starting at 101 shifts by 100 and its point 5 becomes
            // 105. Widths and errors are distances and need no shift.
            const int shift = region->first[j] - 1;
            peak.position[j] += static_cast<float>(shift);
            peak.lower[j] += shift;
            peak.upper[j] += shift;
        }
    }
}

void rejectQuestionable(PeakSettings *s) {
    PeakRecord *peaks = pkPeaks(s);
    if (peaks == nullptr) return;
    // A stable partition keeps the surviving peaks in their order, and so the order of the table
    // rows. It covers the whole list, earlier runs included.
    PeakRecord *end =
        std::stable_partition(peaks, peaks + s->peakCount, [](const PeakRecord &p) { return p.type == PK_TYPE_PEAK; });
    pkTruncate(s, static_cast<int>(end - peaks));
}

int detectRegion(PkRegion *region, PeakSettings *s, char *message) {
    switch (region->dimCount) {
    case 1: return pkFindROI1D(region, s, message);
    case 2: return pkFindROI2D(region, s, message);
    case 3: return pkFindROI3D(region, s, message);
    case 4: return pkFindROI4D(region, s, message);
    default: std::strcpy(message, "(Detect) Unsupported dimension count."); return 1;
    }
}

// A region that holds data: a record whose reading failed has an id but
// neither matrix nor header, and counts as missing.
ROIRecord *findFilledROI(int id) {
    // The picker reads the matrix and both headers without further null checks, so all three must
    // be present here.
    ROIRecord *roi = findROI(id);
    return roi != nullptr && roi->data && roi->header && roi->srcHeader ? roi : nullptr;
}

}  // namespace

// Defaults come first, then the options, then the region, whose dimension count is needed to check
// the per-axis lists. Returns 1 with the message set on the first problem; settings stored before
// that point stay changed.
int pkParseArgs(int argc, const char *const *argv, PeakSettings *s, char *outName, char *message, int *currentROI,
                const PkRegionLookup &findRegion) {
    // An empty name tells pkRun to write no table.
    outName[0] = '\0';
    const bool append = flagLoc(argc, argv, "-append") > 0;
    // With -nopk nothing is reset, so both the peaks and the options of the previous call carry
    // over. With -append the options return to their defaults but the list is kept.
    if (flagLoc(argc, argv, "-nopk") <= 0) pkInitSettings(s, append ? 0 : 1);

    // Has to exist before the name is read, since it reports a refusal that happens while it is
    // watching.
    const ArgRefusalWatch refusals;
    strArgD(argc, argv, "-out", outName);
    if (refusals.refused()) {
        std::snprintf(message, PK_MESSAGE_SIZE, "Output name is longer than %d characters.", maxArgValueLength);
        return 1;
    }
    intArgD(argc, argv, "-roi", currentROI);
    fltArgD(argc, argv, "-plus", &s->plusThreshold);
    fltArgD(argc, argv, "-minus", &s->minusThreshold);
    fltArgD(argc, argv, "-sigma", &s->noiseScale);
    fltArgD(argc, argv, "-pChi", &s->noiseProbability);
    intArgD(argc, argv, "-ppmPrec", &s->ppmPrec);
    intArgD(argc, argv, "-hzPrec", &s->hzPrec);
    intArgD(argc, argv, "-ptsPrec", &s->ptsPrec);
    setFlags(argc, argv, s);

    if (*currentROI < 0) {
        std::strcpy(message, "ROI ID must be non-negative.");
        return 1;
    }
    const PkRegion *region = findRegion(*currentROI);
    if (region == nullptr) {
        std::snprintf(message, PK_MESSAGE_SIZE, "Error Finding ROI %d.", *currentROI);
        return 1;
    }
    // All records in one list share a dimension count, because the table is written with a single
    // peakDimCount. An empty list accepts any region.
    if (append && s->peakCount > 0 && s->peakDimCount != region->dimCount) {
        std::strcpy(message, "ROI Dimension count mismatch with existing peaks.");
        return 1;
    }
    s->peakDimCount = region->dimCount;

    const int n = region->dimCount;
    // The chain stops at the first list of the wrong length, so the message belongs to that list.
    if (!readAxisList(argc, argv, "-dx", n, s->extremumHalfWidth, "Detection limit/dimension count mismatch.",
                      message) ||
        !readAxisList(argc, argv, "-idx", n, s->estimateHalfWidth, "Interpolation limit/dimension count mismatch.",
                      message) ||
        !readAxisList(argc, argv, "-hiAdj", n, s->heightAdjust, "Height adjust/dimension count mismatch.", message) ||
        !readAxisList(argc, argv, "-tol", n, s->tolerance, "Tolerance/dimension count mismatch.", message) ||
        !readAxisList(argc, argv, "-lw", n, s->lineWidth, "Linewidth/dimension count mismatch.", message))
        return 1;

    // Zero is let through on purpose: the estimator takes it as unit weight.
    if (s->noiseScale < 0.0f) s->noiseScale = 1.0f;

    const ListArg axes = listArg(argc, argv, "-lnAdj");
    for (int i = 0; i < axes.count; ++i) {
        const char *at = std::strchr("xXyYzZaA", argv[axes.first + i][0]);
        // Each axis has two letters in the string, so half the position is the axis number: y at 2
        // and Y at 3 both give 1. strchr also matches the terminator for an empty word, which the
        // second test excludes.
        if (at != nullptr && *at != '\0') s->lineAdjust[(at - "xXyYzZaA") / 2] = 1;
    }
    return 0;
}

// The table's header has to suit its coordinates: the region's own when peaks stay in region
// points, a copy of the source's when they are shifted to the parent. tableHdr needs room for
// FDATASIZE floats.
int pkUpdateHdr(const PkRegion *region, const PeakSettings *s, float *tableHdr) {
    if (!s->parentFlag) {
        std::memcpy(tableHdr, region->header, FDATASIZE * sizeof(float));
        return 0;
    }
    std::memcpy(tableHdr, region->srcHeader, FDATASIZE * sizeof(float));
    int codes[PK_MAX_DIM] = {1, 2, 3, 4}, sizes[PK_MAX_DIM] = {1, 1, 1, 1};
    // Keeps the loops below within the four-element arrays whatever count the region carries.
    const int srcDims = std::clamp(region->srcDimCount, 0, PK_MAX_DIM);
    for (int i = 0; i < srcDims; ++i) {
        codes[i] = getParmI(region->header, FDDIMORDER1 + i, 0);
        for (int k = 0; k < PK_MAX_DIM; ++k) {
            if (getParmI(region->header, FDDIMORDER1 + k, 0) == codes[i]) {
                sizes[i] = getParmI(region->srcHeader, NDSIZE, k + 1);
                break;
            }
        }
    }
    for (int i = 0; i < srcDims; ++i) setParm(tableHdr, FDDIMORDER1 + i, 0, codes[i]);
    for (int i = 0; i < srcDims; ++i) setParm(tableHdr, NDSIZE, i + 1, sizes[i]);
    if (s->verboseLevel)
        std::fprintf(stderr, "PkROI: Codes %d %d %d %d, Sizes %d %d %d %d\n", codes[0], codes[1], codes[2], codes[3],
                     sizes[0], sizes[1], sizes[2], sizes[3]);
    return 0;
}

// The order of steps matters: shifting precedes the filter, which is given the table header, and
// rejection moves records in memory, so it precedes the cluster update, where records are linked
// by address.
int pkRun(const char *outName, PkRegion *region, PeakSettings *s, char *message) {
    std::FILE *out = nullptr;
    // Opened before any detection, so a bad path fails without touching the peak list.
    if (outName[0] != '\0' && (out = std::fopen(outName, "w")) == nullptr) {
        std::snprintf(message, PK_MESSAGE_SIZE, "Error opening peak output file %s", outName);
        return 1;
    }
    // Taken before detection adds peaks, to mark where this run's records begin.
    const int firstNew = s->peakCount;
    float tableHdr[FDATASIZE];
    pkUpdateHdr(region, s, tableHdr);

    int status = 0;
    if (s->detectFlag) {
        status = detectRegion(region, s, message);
        // Runs even when detection reported an error, so that peaks found before the failure share
        // the coordinates of the rest.
        if (s->parentFlag) shiftToParent(region, s, firstNew);
    }
    if (s->sincFlag && s->peakCount > 0)
        pkSincFilter(tableHdr, region->dimCount, pkPeaks(s), s->peakCount, s->lineWidth, s->tolerance, s->heightAdjust,
                     s->verboseLevel, std::min(std::fabs(s->plusThreshold), std::fabs(s->minusThreshold)));
    if (s->rejectFlag) rejectQuestionable(s);
    if (s->clusterFlag) {
        if (s->verboseLevel) std::fprintf(stderr, "PkROI: Finding clusters ...\n");
        pkCluster(pkPeaks(s), s->peakCount, region->dimCount);
    }
    if (s->verboseLevel) std::fprintf(stderr, "PkROI: Updating clusters ...\n");
    // Also runs without clustering, on whatever cluster numbers the records hold.
    pkUpdateClust(pkPeaks(s), s->peakCount);

    if (out != nullptr) {
        if (s->verboseLevel) std::fprintf(stderr, "PkROI: Writing Peak Table, %d peaks ...\n", s->peakCount);
        pkHeader(out, s, region, tableHdr);
        // Writes the entire list, not just the new peaks; the file was opened for overwriting, so
        // an appending run produces a complete table.
        for (int p = 0; p < s->peakCount; ++p) pkShow(s, out, tableHdr, pkPeaks(s) + p, s->peakDimCount);
    }
    if (s->verboseLevel) std::fprintf(stderr, "PkROI: Exiting.\n\n");
    if (out != nullptr) {
        // A table cut short by a full disk must not pass for a written one.
        const bool failed = std::ferror(out) != 0;
        // Closing flushes the last buffer and can itself be the first call to fail. The stream's
        // error state was read beforehand because the stream is gone after fclose.
        if (std::fclose(out) != 0 || failed) {
            std::snprintf(message, PK_MESSAGE_SIZE, "Error writing peak output file %s", outName);
            return 1;
        }
    }
    // A detection error is still returned although the table of the peaks found so far was
    // written.
    return status;
}

// The pointers are borrowed, not copied: the view is valid only while the ROI record lives and
// keeps its matrix, headers and name.
PkRegion pkRegionOf(ROIRecord *roi) {
    PkRegion region;
    region.id = roi->id;
    region.dimCount = roi->dimCount;
    region.srcDimCount = roi->srcDimCount;
    for (int k = 0; k < PK_MAX_DIM; ++k) {
        region.size[k] = roi->size[k];
        region.axisIndex[k] = roi->axisIndex[k];
        region.first[k] = roi->first[k];
        region.last[k] = roi->last[k];
    }
    region.data = roi->data.get();
    region.header = roi->header.get();
    region.srcHeader = roi->srcHeader.get();
    region.inName = roi->inName.c_str();
    return region;
}

int getParmPkROI(int argc, const char *const *argv, PeakSettings *settings, char *outName, char *message) {
    // Declared outside the lambda because pkParseArgs goes on using the returned pointer after the
    // lookup has ended.
    PkRegion found;
    // currentROI is passed by address, so an ID given with -roi remains the current one for later
    // commands.
    return pkParseArgs(argc, argv, settings, outName, message, &roiSystem().currentROI,
                       [&](int id) -> const PkRegion * {
                           ROIRecord *roi = findFilledROI(id);
                           if (roi == nullptr) return nullptr;
                           found = pkRegionOf(roi);
                           return &found;
                       });
}

int pkFindROI(const char *outName, ROIRecord *roi, PeakSettings *settings, char *message) {
    PkRegion region = pkRegionOf(roi);
    return pkRun(outName, &region, settings, message);
}

int pkFindCommand(int argc, const char *const *argv, char *message) {
    PeakSettings *settings = nullptr;
    getPeakInfoPtr(&settings);
    // A reset ends the command here, before other options are read or a region is looked up.
    if (flagLoc(argc, argv, "-reset") > 0) return pkInitSettings(settings, 1);
    char outName[PK_MESSAGE_SIZE];
    if (getParmPkROI(argc, argv, settings, outName, message) != 0) return 1;
    // Looked up only after parsing, since -roi may have changed the current ID.
    ROIRecord *roi = findFilledROI(roiSystem().currentROI);
    if (roi == nullptr) {
        std::snprintf(message, PK_MESSAGE_SIZE, "Error Finding ROI %d.", roiSystem().currentROI);
        return 1;
    }
    return pkFindROI(outName, roi, settings, message);
}

}  // namespace vl
