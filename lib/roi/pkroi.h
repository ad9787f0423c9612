// The region-of-interest peak picker: it finds the extrema of a region,
// tests them against the noise, refines them by a local fit, marks
// truncation artefacts, groups overlapping peaks into clusters and writes the
// peak table.
//
// Inside the picker positions are 1-based points held as floats, bounds
// 1-based inclusive points, widths and errors in points; ppm and Hz appear
// only in the written table. Messages go into the caller's message text.
#pragma once

#include <cstdio>
#include <functional>

#include "roi/pkinfo.h"

namespace vl {

struct ROIRecord;

// The message texts and output names of the ROI commands hold this many
// characters with their terminator.
constexpr int PK_MESSAGE_SIZE = 1024;

// The ROI command pkFindROI: the options into the settings and the output
// name (a buffer of PK_MESSAGE_SIZE), then detection in the region and the
// table. 0, or 1 with the message.
int getParmPkROI(int argc, const char *const *argv, PeakSettings *settings, char *outName, char *message);
int pkFindROI(const char *outName, ROIRecord *roi, PeakSettings *settings, char *message);

// The whole pkFindROI command on the process's settings record, as the
// dispatcher calls it: "-reset" only empties the list and restores the
// defaults; otherwise options, region look-up, detection and table.
int pkFindCommand(int argc, const char *const *argv, char *message);

// The picker's view of a region of interest.
PkRegion pkRegionOf(ROIRecord *roi);

// Options and driver over plain regions. findRegion gives the region of an id, or nullptr.
using PkRegionLookup = std::function<const PkRegion *(int id)>;
int pkParseArgs(int argc, const char *const *argv, PeakSettings *settings, char *outName, char *message,
                int *currentROI, const PkRegionLookup &findRegion);
int pkRun(const char *outName, PkRegion *region, PeakSettings *settings, char *message);
int pkUpdateHdr(const PkRegion *region, const PeakSettings *settings, float *tableHdr);

// Detectors, one per dimension count; the data are the region's matrix.
int pkFindROI1D(PkRegion *region, PeakSettings *settings, char *message);
int pkFindROI2D(PkRegion *region, PeakSettings *settings, char *message);
int pkFindROI3D(PkRegion *region, PeakSettings *settings, char *message);
int pkFindROI4D(PkRegion *region, PeakSettings *settings, char *message);

// Clusters of the peaks from firstNew on by a labelled mask of the
// thresholded data, which replaces the region's data.
int pkMaskROI(float *data, PkRegion *region, PeakSettings *settings, int firstNew, char *message);
int pkMaskROI1D(float *data, PkRegion *region, PeakSettings *settings, int firstNew, char *message);
int pkMaskROI2D(float *data, PkRegion *region, PeakSettings *settings, int firstNew, char *message);
int pkMaskROI3D(float *data, PkRegion *region, PeakSettings *settings, int firstNew, char *message);
int pkMaskROI4D(float *data, PkRegion *region, PeakSettings *settings, int firstNew, char *message);

// Estimation of a new peak at the 0-based grid point (x, y, z, a).
int pkEstROI1D(const float *data, const PkRegion *region, const PeakSettings *settings, PeakRecord *peak, int x);
int pkEstROI2D(const float *data, const PkRegion *region, const PeakSettings *settings, PeakRecord *peak, int x, int y);
int pkEstROI3D(const float *data, const PkRegion *region, const PeakSettings *settings, PeakRecord *peak, int x, int y,
               int z);
int pkEstROI4D(const float *data, const PkRegion *region, const PeakSettings *settings, PeakRecord *peak, int x, int y,
               int z, int a);
// The real roots of a t^2 + b t + c = 0 in ascending order, or 0 and 0.
void realQuad(float a, float b, float c, float *lo, float *hi);

// Truncation artefacts.
int lineProf(const float *hdr, int dim, int ftFlag, int zfFactor, float lwHz, float **profile, int *tdSize,
             int *profSize);
void lineProfFree(float *profile, int profSize);
int pkSincFilter(const float *tableHdr, int dimCount, PeakRecord *peaks, int count, const float *lw, const float *tol,
                 const float *hiAdj, int verbose, float threshold);

// The peak table.
int pkHeader(std::FILE *out, const PeakSettings *settings, const PkRegion *region, const float *tableHdr);
int pkShow(const PeakSettings *settings, std::FILE *out, const float *tableHdr, const PeakRecord *peak, int dimCount);

// Clusters by overlapping bounds.
int pkOverlap(const PeakRecord *a, const PeakRecord *b, int dimCount);
int pkFindOverlap(PeakRecord *seed, PeakRecord *list, int count, int dimCount, int n);
int pkCluster(PeakRecord *list, int count, int dimCount);
int pkUpdateClust(PeakRecord *list, int count);

// Sorting by one key (see pksort.cpp for the keys).
int pkSort(PeakRecord *records, int count, int unused, int key, int axis, int ascending, int absolute);
int pkCompare(const PeakRecord *a, const PeakRecord *b);

// Labelling a region by the nearest peak of a table. column gives a
// column's values in row order (nullptr when the table has none of that
// name); INDEX values are read as ints, the ppm columns as floats.
struct PkLabelTable {
    int rowCount = 0;
    std::function<const float *(const char *name)> column;
};
int pkLabelROI(const PkLabelTable *table, PkRegion *region, const float *scales);
int pkFindClosest(const float *ppm, const float *const *ppmColumns, const float *indexColumn, const float *scales,
                  int rowCount, int dimCount);

}  // namespace vl
