// The peak picker's records: one peak, the picker's options with its peak
// list, and the plain view of a region that the picker works on.
#pragma once

#include <cstdio>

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

// The picker's options and its peak list. One record serves the whole
// process (peakSettings()): a call may append to the peaks of the previous
// call, or rewrite their table without detecting again, so both must outlive
// the command that made them.
struct PeakSettings {
    PeakRecord *peaks = nullptr;
    int peakCapacity = 0;
    int peakCount = 0;
    int peakDimCount = 0;
    int lastIndex = 0;
    int detect = 1;
    int reject = 0;
    int parent = 0;
    int cluster = 0;
    int mask = 0;
    int sinc = 0;
    int gauss = 0;
    int dx[PK_MAX_DIM] = {1, 1, 1, 1};
    int idx[PK_MAX_DIM] = {1, 1, 1, 1};
    int localAdj[PK_MAX_DIM] = {0, 0, 0, 0};
    float tol[PK_MAX_DIM] = {2.0f, 2.0f, 2.0f, 2.0f};
    float lw[PK_MAX_DIM] = {1.0f, 1.0f, 1.0f, 1.0f};
    float hiAdj[PK_MAX_DIM] = {1.2f, 1.2f, 1.2f, 1.2f};
    float plus = 0.0f;
    float minus = -1e17f;
    float pChi = 0.001f;
    float sigma = 1.0f;
    int ppmPrec = 3;
    int hzPrec = 3;
    int ptsPrec = 3;
    int verbose = 0;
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

// The process-wide settings record.
PeakSettings *peakSettings();

// Options back to their defaults; with clear also an empty peak list (the
// array is kept for reuse).
int initPkInfo(PeakSettings *settings, int clear);

// A new record at the end of the list, or nullptr with the message set.
PeakRecord *getROIPeak(PeakSettings *settings, char *message);

// Releases the peak array of a settings record that its owner gives up.
void pkFreePeaks(PeakSettings *settings);

}  // namespace vl
