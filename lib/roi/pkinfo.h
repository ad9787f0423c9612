// The peak picker's records: one peak, the picker's options with its peak
// list, and the plain view of a region that the picker works on.
#pragma once

#include <cstdio>

#include "graphics/roivars.h"

namespace vl {

constexpr int PK_MAX_DIM = 4;

// Peak types.
constexpr int PK_TYPE_PEAK = 1;
constexpr int PK_TYPE_NOISE = 2;
constexpr int PK_TYPE_SINC = 3;

// One detected peak. Positions are 1-based points, widths and errors in
// points; axes beyond the region's dimension count stay 0.
struct PeakRecord {
    float position[PK_MAX_DIM];
    float posError[PK_MAX_DIM];
    float width[PK_MAX_DIM];     // full width at half height
    float halfBase[PK_MAX_DIM];  // half the distance between the fit's zero crossings
    float height;
    float heightError;
    float volume;
    float spare;
    float pChi2;
    int gridIndex[PK_MAX_DIM];  // 0-based grid point of the extremum
    int lower[PK_MAX_DIM];      // 1-based, inclusive
    int upper[PK_MAX_DIM];
    int index;
    int type;
    int clusterId;
    int memberCount;
    PeakRecord *clusterNext;  // meaningful only while clusters are updated
};

// The peak list behind the settings record's peakList: one growable array
// of records, its room and the last peak number given out. The settings
// record (the graphics library's PeakSettings) lives for the whole process,
// so that a call may append to the peaks of the previous call or rewrite
// their table without detecting again; the list lives as long.
struct PeakList {
    PeakRecord *peaks = nullptr;
    int capacity = 0;
    int lastIndex = 0;
    int countLeft = 0;  // the settings' peakCount as the picker last left it
};

// What the picker reads of a region of interest: its matrix (X fastest),
// its own header and the header of the spectrum it came from.
struct PkRegion {
    int id = 0;
    int dimCount = 0;
    int srcDimCount = 0;
    int size[PK_MAX_DIM] = {1, 1, 1, 1};
    int axisIndex[PK_MAX_DIM] = {1, 2, 3, 4};  // source dimension of each region axis
    int first[PK_MAX_DIM] = {1, 1, 1, 1};      // per source dimension, 1-based
    int last[PK_MAX_DIM] = {1, 1, 1, 1};
    float *data = nullptr;
    const float *header = nullptr;
    const float *srcHeader = nullptr;
    const char *inName = "";
};

// The list of a settings record, made on first use; nullptr when there is
// no memory for it.
PeakList *pkList(PeakSettings *settings);
PeakRecord *pkPeaks(const PeakSettings *settings);

// Options back to their defaults; with clear also an empty list whose
// numbering starts again (the array is kept for reuse).
int pkInitSettings(PeakSettings *settings, int clear);

// A new record at the end of the list, or nullptr with the message set.
PeakRecord *getROIPeak(PeakSettings *settings, char *message);

// Drops the peaks from position `kept` on.
void pkTruncate(PeakSettings *settings, int kept);

// Releases the list of a settings record that its owner gives up.
void pkFreePeaks(PeakSettings *settings);

}  // namespace vl
