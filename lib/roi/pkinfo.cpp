/*
 * Keeps the detected peaks of a settings record in one growable array, reached through the
 * record's untyped peakList pointer. Access that may change the list goes through pkList, which
 * creates it on demand and restarts the numbering when peakCount differs from the remembered
 * countLeft. Appending can move the array, so a record pointer is good only until the next append.
 */
#include "roi/pkinfo.h"

#include <cstring>

#include "core/memory.h"

namespace vl {

namespace {

constexpr int PEAK_GROWTH = 512;
constexpr const char *PEAK_TAG = "peak";

int64_t arrayBytes(int records) { return static_cast<int64_t>(records) * sizeof(PeakRecord); }

}  // namespace

PeakList *pkList(PeakSettings *settings) {
    auto *list = static_cast<PeakList *>(settings->peakList);
    if (list == nullptr) {
        list = static_cast<PeakList *>(voidMalloc64(PEAK_TAG, sizeof(PeakList)));
        if (list == nullptr) return nullptr;
        *list = PeakList{};
        // Starting from the current count keeps a fresh list from looking like one that was reset.
        list->countLeft = settings->peakCount;
        settings->peakList = list;
    }
    // The ROI command's reset clears the count in the settings record
    // alone: a count the picker did not leave means the list was emptied,
    // and its numbering starts again.
    if (settings->peakCount != list->countLeft) {
        // After 12 peaks, an outside reset leaves 0 against 12, so the next peak gets number 1
        // again.
        list->lastIndex = 0;
        list->countLeft = settings->peakCount;
    }
    return list;
}

PeakRecord *pkPeaks(const PeakSettings *settings) {
    const auto *list = static_cast<const PeakList *>(settings->peakList);
    return list ? list->peaks : nullptr;
}

int pkInitSettings(PeakSettings *settings, int clear) {
    initPkInfo(settings, clear);
    if (clear) {
        if (PeakList *list = pkList(settings)) {
            list->lastIndex = 0;
            list->countLeft = 0;
        }
    }
    return 0;
}

PeakRecord *getROIPeak(PeakSettings *settings, char *message) {
    PeakList *list = pkList(settings);
    // Capacity starts at 0, so the first append allocates too; at 512 peaks the room becomes 1024.
    // If growing fails, the list keeps its old array and capacity.
    if (list != nullptr && settings->peakCount >= list->capacity) {
        void *grown =
            voidReMalloc64(PEAK_TAG, list->peaks, arrayBytes(list->capacity + PEAK_GROWTH), arrayBytes(list->capacity));
        if (grown == nullptr) {
            list = nullptr;
        } else {
            list->peaks = static_cast<PeakRecord *>(grown);
            list->capacity += PEAK_GROWTH;
        }
    }
    if (list == nullptr) {
        std::strcpy(message, "Error expanding peak matrix.");
        return nullptr;
    }
    PeakRecord *peak = list->peaks + settings->peakCount;
    list->countLeft = ++settings->peakCount;
    ++list->lastIndex;
    *peak = PeakRecord{};
    peak->type = PK_TYPE_PEAK;
    peak->index = list->lastIndex;
    return peak;
}

void pkTruncate(PeakSettings *settings, int kept) {
    settings->peakCount = kept < 0 ? 0 : kept;
    if (PeakList *list = pkList(settings)) list->countLeft = settings->peakCount;
}

void pkFreePeaks(PeakSettings *settings) {
    auto *list = static_cast<PeakList *>(settings->peakList);
    if (list == nullptr) return;
    // The size given back must be that of the whole allocation, hence the capacity and not the
    // peak count.
    if (list->peaks) unAlloc64(PEAK_TAG, list->peaks, arrayBytes(list->capacity));
    unAlloc64(PEAK_TAG, list, sizeof(PeakList));
    settings->peakList = nullptr;
    settings->peakCount = 0;
}

}  // namespace vl
