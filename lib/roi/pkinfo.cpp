#include "roi/pkinfo.h"

#include <cstring>

#include "core/memory.h"

namespace vl {

namespace {

constexpr int PEAK_GROWTH = 512;
constexpr const char *PEAK_TAG = "peak";

int64_t arrayBytes(int records) { return static_cast<int64_t>(records) * sizeof(PeakRecord); }

}  // namespace

PeakRecord *pkPeaks(const PeakSettings *settings) { return static_cast<PeakRecord *>(settings->peaks); }

int pkInitSettings(PeakSettings *settings, int clear) { return initPkInfo(settings, clear); }

PeakRecord *getROIPeak(PeakSettings *settings, char *message) {
    if (settings->peakCount >= settings->peakCapacity) {
        void *grown = voidReMalloc64(PEAK_TAG, settings->peaks, arrayBytes(settings->peakCapacity + PEAK_GROWTH),
                                     arrayBytes(settings->peakCapacity));
        if (grown == nullptr) {
            std::strcpy(message, "Error expanding peak matrix.");
            return nullptr;
        }
        settings->peaks = grown;
        settings->peakCapacity += PEAK_GROWTH;
    }
    PeakRecord *peak = pkPeaks(settings) + settings->peakCount;
    ++settings->peakCount;
    ++settings->lastIndex;
    *peak = PeakRecord{};
    peak->type = PK_TYPE_PEAK;
    peak->index = settings->lastIndex;
    return peak;
}

void pkTruncate(PeakSettings *settings, int kept) { settings->peakCount = kept < 0 ? 0 : kept; }

void pkFreePeaks(PeakSettings *settings) {
    if (settings->peaks) unAlloc64(PEAK_TAG, settings->peaks, arrayBytes(settings->peakCapacity));
    settings->peaks = nullptr;
    settings->peakCapacity = 0;
    settings->peakCount = 0;
}

}  // namespace vl
