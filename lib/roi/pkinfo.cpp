#include "roi/pkinfo.h"

#include <cstring>

#include "core/memory.h"

namespace vl {

namespace {

constexpr int PEAK_GROWTH = 512;
constexpr const char *PEAK_TAG = "peak";

}  // namespace

PeakSettings *peakSettings() {
    static PeakSettings settings;
    return &settings;
}

int initPkInfo(PeakSettings *settings, int clear) {
    // The list itself survives every reset, so that the room is reused.
    PeakSettings defaults;
    defaults.peaks = settings->peaks;
    defaults.peakCapacity = settings->peakCapacity;
    if (!clear) {
        defaults.peakCount = settings->peakCount;
        defaults.peakDimCount = settings->peakDimCount;
        defaults.lastIndex = settings->lastIndex;
    }
    *settings = defaults;
    return 0;
}

PeakRecord *getROIPeak(PeakSettings *settings, char *message) {
    if (settings->peakCount >= settings->peakCapacity) {
        const int64_t oldBytes = static_cast<int64_t>(settings->peakCapacity) * sizeof(PeakRecord);
        const int64_t newBytes = oldBytes + static_cast<int64_t>(PEAK_GROWTH) * sizeof(PeakRecord);
        void *grown = voidReMalloc64(PEAK_TAG, settings->peaks, newBytes, oldBytes);
        if (grown == nullptr) {
            std::strcpy(message, "Error expanding peak matrix.");
            return nullptr;
        }
        settings->peaks = static_cast<PeakRecord *>(grown);
        settings->peakCapacity += PEAK_GROWTH;
    }
    PeakRecord *peak = settings->peaks + settings->peakCount;
    ++settings->peakCount;
    ++settings->lastIndex;
    *peak = PeakRecord{};
    peak->type = PK_TYPE_PEAK;
    peak->index = settings->lastIndex;
    return peak;
}

void pkFreePeaks(PeakSettings *settings) {
    if (settings->peaks)
        unAlloc64(PEAK_TAG, settings->peaks, static_cast<int64_t>(settings->peakCapacity) * sizeof(PeakRecord));
    settings->peaks = nullptr;
    settings->peakCapacity = 0;
    settings->peakCount = 0;
}

}  // namespace vl
