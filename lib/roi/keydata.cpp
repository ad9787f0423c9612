// Key data: label/value pairs attached to ROIs, cells and menus.
#include <strings.h>

#include <cstdio>

#include "core/cmndargs.h"
#include "roi/roi.h"
#include "roi/roicmd.h"

namespace vl {

// Stores label/value pairs and fills them from command options. Labels match without regard to
// case, so adding a known label overwrites that entry, spelling included, instead of making a
// second one. The ROI and cell commands first pick their record through the shared current id,
// then hand its key list to getParmKeyData. They return -1 after printing help, 1 with a message
// on error and 0 on success.
KeyData *findKeyData(KeyList &list, const char *label) {
    for (KeyData &key : list)
        if (strcasecmp(key.label.c_str(), label) == 0) return &key;
    return nullptr;
}

KeyData *addKeyData(KeyList &list, const char *label, const char *value) {
    KeyData *key = findKeyData(list, label);
    if (!key) key = &list.emplace_back();
    key->label = label;
    key->value = value;
    return key;
}

// Counts from 1: for n = 2 the first entry lowers n to 1 and the second to 0, which returns it. A
// number below 1 or past the end gives null.
KeyData *findKeyDataN(KeyList &list, int n) {
    if (n < 1) return nullptr;
    for (KeyData &key : list)
        if (--n == 0) return &key;
    return nullptr;
}

int getKeyDataCount(const KeyList &list) { return static_cast<int>(list.size()); }

int freeKeyList(KeyList &list) {
    list.clear();
    return 0;
}

namespace {

// A word that starts the next option: '-' followed by anything but a digit
// or '.', so that negative numbers stay values.
bool startsOption(const char *word) { return word[0] == '-' && !(word[1] >= '0' && word[1] <= '9') && word[1] != '.'; }

}  // namespace

int getParmKeyData(int argc, const char *const *argv, const char *flag, KeyList &list, char *msg) {
    const int loc = flagLoc(argc, argv, flag);
    if (!loc) return 0;
    int end = loc + 1;
    while (end < argc && !startsOption(argv[end])) ++end;
    const int words = end - loc - 1;
    // The words are counted before anything is stored, so an odd count leaves the list unchanged.
    // The option -key A 1 B -2 has four words, as -2 is not taken for an option; the flag alone
    // has none and succeeds.
    if (words % 2) {
        std::snprintf(msg, 1024, "Key Data Error: bad argument count.\n");
        return 1;
    }
    for (int i = loc + 1; i < end; i += 2) {
        if (!addKeyData(list, argv[i], argv[i + 1])) {
            std::snprintf(msg, 1024, "Key Data Error adding new data: '%s' '%s'\n", argv[i], argv[i + 1]);
            return 1;
        }
    }
    return 0;
}

int getParmROIKey(int argc, const char *const *argv, char *message) {
    if (flagLoc(argc, argv, "-help")) {
        std::fprintf(stderr, "%s: Set Key Data Associated with an ROI.\n", argc > 0 ? argv[0] : "setROIKey");
        std::fprintf(stderr, " -roi roiID    [Current]  ID Number of ROI to Set.\n");
        std::fprintf(stderr, " -key keyData  [None]     Key Data Label/Data Pairs.\n");
        return -1;
    }
    RoiSystem &sys = roiSystem();
    // The option writes into the shared current ROI, which stays changed even when the checks
    // below fail.
    intArgD(argc, argv, "-roi", &sys.currentROI);
    if (sys.currentROI < 0) {
        std::snprintf(message, roiTextSize, "ROI ID must be non-negative.");
        return 1;
    }
    ROIRecord *roi = findROI(sys.currentROI);
    if (!roi) {
        std::snprintf(message, roiTextSize, "Error Finding ROI %d.", sys.currentROI);
        return 1;
    }
    return getParmKeyData(argc, argv, "-key", roi->keys, message) ? 1 : 0;
}

int getParmCellKey(int argc, const char *const *argv, char *message) {
    if (flagLoc(argc, argv, "-help")) {
        std::fprintf(stderr, "%s: Set Key Data for a Graphics Cell.\n", argc > 0 ? argv[0] : "setCellKey");
        std::fprintf(stderr, " -cell cellID  [Current]  ID Number of Cell to Set.\n");
        std::fprintf(stderr, " -key keyData  [None]     Key Data Label/Data Pairs.\n");
        return -1;
    }
    RoiSystem &sys = roiSystem();
    intArgD(argc, argv, "-cell", &sys.currentCell);
    // A negative id skips the lookup and ends in the same error as an id that is not found.
    CellRecord *cell = sys.currentCell < 0 ? nullptr : findCell(sys.currentCell);
    if (!cell) {
        std::snprintf(message, roiTextSize, "SetCellKey Error: Bad Cell %d", sys.currentCell);
        return 1;
    }
    return getParmKeyData(argc, argv, "-key", cell->keys, message) ? 1 : 0;
}

}  // namespace vl
