// ROI and cell lists: allocation, lookup by id and stamp, free slots and the
// auxiliary copies of an ROI's matrix.
#include "roi/roi.h"

#include <cstdio>
#include <cstring>

#include "core/cmndargs.h"

namespace vl {

namespace {

// Hook that fills the root cell from the drawing area when the cell list
// starts (set by the dispatcher, which owns the drawing state).
CellAreaInit cellAreaInit = nullptr;

// Steps in which a cell's stamp array grows.
constexpr int cellStampStep = 8;

}  // namespace

// The one shared state of the ROI and cell functions, built on the first call and kept until the
// program ends. Nothing here locks it, so callers on several threads must take turns.
RoiSystem &roiSystem() {
    static RoiSystem system;
    return system;
}

// The info record stands apart from the ROI list: the look-ups by id or stamp do not find it, and
// the pointer stays valid as long as the system does.
int getROIInfoPtr(ROIRecord **ptr) {
    *ptr = &roiSystem().infoRecord;
    return 0;
}

void setCellAreaInit(CellAreaInit hook) { cellAreaInit = hook; }

// ROI list ------------------------------------------------------------------

int nullROI(ROIRecord *roi) {
    // Resets the record to its defaults but leaves the system's ROI count alone, unlike
    // freeROIData.
    if (!roi) return 0;
    *roi = ROIRecord{};
    return 0;
}

// Makes sure that the list has a head record, which carries the current ROI's id but no matrix
// yet. Later calls change nothing while the list has a record.
int initROIList() {
    RoiSystem &sys = roiSystem();
    if (!sys.roiList.empty()) return 0;
    sys.roiList.emplace_back();
    sys.roiList.back().id = sys.currentROI;
    return 0;
}

std::list<ROIRecord> *getROIList() {
    if (initROIList()) return nullptr;
    return &roiSystem().roiList;
}

int getCurrentROI() { return roiSystem().currentROI; }

// Also serves to find a free slot, since released head records carry the id -1. The pointer
// survives later additions because the list does not move its records.
ROIRecord *findROI(int id) {
    for (ROIRecord &roi : roiSystem().roiList)
        if (roi.id == id) return &roi;
    return nullptr;
}

// A record may exist with an id only, as initROIList and findOrAddROI leave it; commands that read
// the matrix or header need this stricter look-up.
ROIRecord *findDefinedROI(int id) {
    ROIRecord *roi = findROI(id);
    return roi && roi->data && roi->header ? roi : nullptr;
}

// The result -1 means that no record has the stamp. It is also the id of a free slot, so a stamp
// left in such a slot reads as not found.
int getROIByStamp(int stamp) {
    for (const ROIRecord &roi : roiSystem().roiList)
        if (roi.stamp == stamp) return roi.id;
    return -1;
}

// Gives the smallest positive id not in use: with 0, 1 and 3 taken it returns 2. It reserves
// nothing, so a second call before findOrAddROI gives the same id.
int findFreeROI() {
    const std::list<ROIRecord> &list = roiSystem().roiList;
    for (int j = 1;; ++j) {
        bool used = false;
        for (const ROIRecord &roi : list)
            if (roi.id == j) {
                used = true;
                break;
            }
        if (!used) return j;
    }
}

ROIRecord *findOrAddROI(int id) {
    if (ROIRecord *roi = findROI(id)) return roi;
    // A free slot is reused before the list grows. Only its id is set here; fields that
    // freeROIData does not clear keep their former values.
    if (ROIRecord *slot = findROI(-1)) {
        slot->id = id;
        return slot;
    }
    std::list<ROIRecord> &list = roiSystem().roiList;
    list.emplace_back();
    list.back().id = id;
    return &list.back();
}

// Counts records, so a freed head slot is included.
int getROICount() { return static_cast<int>(roiSystem().roiList.size()); }

int freeROIAux(ROIRecord *roi) {
    if (roi) roi->aux.clear();
    return 0;
}

// Empties the record but does not unlink it; id, stamp and length stay. Each call on a record
// whose id is not 0 takes one off the ROI count, so it should run once per ROI.
int freeROIData(ROIRecord *roi) {
    if (!roi) return 0;
    RoiSystem &sys = roiSystem();
    if (roi->id != 0 && sys.roiCurrentCount > 0) --sys.roiCurrentCount;
    freeKeyList(roi->keys);
    freeROIAux(roi);
    roi->inName.clear();
    roi->data.release();
    roi->srcHeader.release();
    roi->header.release();
    for (int i = 0; i < roiMaxDim; ++i) {
        roi->window[i].release();
        roi->axisName[i].clear();
        roi->limitText1[i].clear();
        roi->limitText2[i].clear();
    }
    return 0;
}

// Replaces the auxiliary copies by -naux fresh copies of the matrix; without the option, or with
// 0, the old ones stay. After a failed allocation (2) the copies made so far are kept and the rest
// are empty.
int allocROIAux(int argc, const char *const *argv, ROIRecord *roi) {
    int naux = 0;
    intArgD(argc, argv, "-naux", &naux);
    if (naux <= 0) return 0;
    freeROIAux(roi);
    roi->aux.resize(naux);
    // Without a matrix the entries exist but stay unallocated, so users must test each copy before
    // reading it.
    if (roi->length <= 0 || !roi->data) return 0;
    for (TalliedBuffer<float> &copy : roi->aux) {
        if (!copy.allocate("roi", roi->length)) return 2;
        std::memcpy(copy.get(), roi->data.get(), static_cast<size_t>(roi->length) * sizeof(float));
    }
    return 0;
}

// Cell list -----------------------------------------------------------------

int nullCell(CellRecord *cell) {
    // Resets the cell to its defaults and ties it to the window that is current at the time of the
    // call.
    if (!cell) return 0;
    *cell = CellRecord{};
    cell->winID = roiSystem().currentWinID;
    return 0;
}

// The box comes as x1, x2, y2, y1, with the second y first: {0, 100, 200, 0} gives x1 = 0, x2 =
// 100, y2 = 200 and y1 = 0. The stamp is the total cell count at the time of the call.
int updateCell(int id, CellRecord *cell, const int box[4]) {
    cell->id = id;
    cell->x1 = box[0];
    cell->x2 = box[1];
    cell->y2 = box[2];
    cell->y1 = box[3];
    cell->stamp = roiSystem().cellTotalCount;
    return 0;
}

int initCellList() {
    RoiSystem &sys = roiSystem();
    if (!sys.cellList.empty()) return 0;
    sys.cellList.emplace_back();
    nullCell(&sys.cellList.back());

    // The hook turns the record just made into the root cell 0 over the
    // whole drawing area; without one (no drawing state) it gets an empty box.
    int area[4] = {0, 0, 0, 0};
    if (cellAreaInit) {
        char msg[1024] = "";
        if (cellAreaInit(area, msg)) {
            std::fprintf(stderr, "Error initializing Drawing Info: %s\n", msg);
            return 1;
        }
    } else {
        CellRecord *root = findOrAddCell(0);
        updateCell(0, root, area);
    }

    // The current cell starts with the root's box, so it covers the whole area until it is given
    // its own. When the current cell is 0, this is the root itself and the copy changes nothing.
    CellRecord *def = findOrAddCell(sys.currentCell);
    if (!def) {
        std::fprintf(stderr, "Error Adding Default Cell 1.\n");
        return 1;
    }
    if (const CellRecord *root = findCell(0)) {
        def->x1 = root->x1;
        def->y1 = root->y1;
        def->x2 = root->x2;
        def->y2 = root->y2;
    }
    return 0;
}

std::list<CellRecord> *getCellList() {
    initCellList();
    return &roiSystem().cellList;
}

CellRecord *findCell(int id) {
    for (CellRecord &cell : roiSystem().cellList)
        if (cell.id == id) return &cell;
    return nullptr;
}

CellRecord *findOrAddCell(int id) {
    if (CellRecord *cell = findCell(id)) return cell;
    // A slot freed by removeCell is taken over before a record is added. It still has its former
    // box and window, so the caller has to set these.
    if (CellRecord *slot = findCell(-1)) {
        slot->id = id;
        return slot;
    }
    RoiSystem &sys = roiSystem();
    sys.cellList.emplace_back();
    nullCell(&sys.cellList.back());
    sys.cellList.back().id = id;
    ++sys.cellCurrentCount;
    return &sys.cellList.back();
}

// Records that the cell shows the ROI with this stamp. A stamp already present is accepted without
// a second entry; a null cell or a free slot gives 1.
int addCellROI(CellRecord *cell, int stamp) {
    if (!cell || cell->id == -1) return 1;
    for (int i = 0; i < cell->roiCount; ++i)
        if (cell->roiStamps[i] == stamp) return 0;
    // The array grows by 8 entries at a time, with -1 in the unused ones; only the first roiCount
    // entries count as stored.
    if (cell->roiCount >= cell->roiCapacity()) cell->roiStamps.resize(cell->roiStamps.size() + cellStampStep, -1);
    cell->roiStamps[cell->roiCount++] = stamp;
    return 0;
}

int freeCellData(CellRecord *cell) {
    if (!cell) return 0;
    freeKeyList(cell->keys);
    cell->roiStamps.clear();
    // clear alone would keep the memory; the shrink asks for its release. The count must be zeroed
    // along with it, or addCellROI would read entries that are gone.
    cell->roiStamps.shrink_to_fit();
    cell->roiCount = 0;
    return 0;
}

int getCellCount() { return static_cast<int>(roiSystem().cellList.size()); }

int clearCellInfo() {
    for (CellRecord &cell : roiSystem().cellList) {
        // Forgets the stamps of all cells but keeps the arrays at their size, so refilling them
        // needs no new memory, unlike after freeCellData.
        std::fill(cell.roiStamps.begin(), cell.roiStamps.end(), -1);
        cell.roiCount = 0;
    }
    return 0;
}

// Removal -------------------------------------------------------------------

int removeROI(int argc, const char *const *argv, char *message) {
    // Help returns -1, which callers can tell from success (0) and from an error with a message
    // (1).
    if (flagLoc(argc, argv, "-help")) {
        std::fprintf(stderr, "%s: Remove an ROI from the ROI System.\n", argc > 0 ? argv[0] : "freeROI");
        std::fprintf(stderr, " -roi  roiID  [Current]   ID Number for the ROI.\n");
        std::fprintf(stderr, " -verb                    Verbose Mode ON.\n");
        return -1;
    }
    RoiSystem &sys = roiSystem();
    // The current ROI is the default and -roi overrides it. Negative ids are refused because -1
    // would match a free slot.
    int id = sys.currentROI;
    intArgD(argc, argv, "-roi", &id);
    if (id < 0) {
        std::snprintf(message, 1024, "ROI ID must be non-negative.");
        return 1;
    }
    std::list<ROIRecord> &list = sys.roiList;
    auto it = list.begin();
    while (it != list.end() && it->id != id) ++it;
    if (it == list.end()) {
        std::snprintf(message, 1024, "Error Finding ROI %d.", id);
        return 1;
    }
    // The head record stays in the list as a free slot.
    if (it == list.begin()) {
        it->id = -1;
        freeROIData(&*it);
    } else {
        // The data must be released before the erase, which destroys the record. Pointers to this
        // ROI end here; those to other records remain valid.
        freeROIData(&*it);
        list.erase(it);
    }
    if (flagLoc(argc, argv, "-verb")) std::fprintf(stderr, "Removed ROI %d. New ROI Count %d\n", id, getROICount());
    return 0;
}

int removeCell(int argc, const char *const *argv, char *message) {
    if (flagLoc(argc, argv, "-help")) {
        std::fprintf(stderr, "%s: Remove a Graphic Cell from the ROI System.\n", argc > 0 ? argv[0] : "freeCell");
        std::fprintf(stderr, " -cell  cellID    [Current]  ID Number for the Cell.\n");
        std::fprintf(stderr, " -above           [No]       Remove IDs above cellID.\n");
        std::fprintf(stderr, " -verb                       Verbose Mode ON.\n");
        return -1;
    }
    RoiSystem &sys = roiSystem();
    int id = sys.currentCell;
    intArgD(argc, argv, "-cell", &id);
    flagLoc(argc, argv, "-above");
    if (id < 0) {
        std::snprintf(message, 1024, "Cell ID must be non-negative.");
        return 1;
    }
    for (CellRecord &cell : sys.cellList) {
        // Free slots have the id -1, below any id accepted above, so they are passed over and not
        // counted down again.
        if (cell.id < id) continue;
        // The record is turned into a free slot and not erased, which keeps this loop's iteration
        // valid and lets findOrAddCell use it again.
        cell.id = -1;
        freeCellData(&cell);
        --sys.cellCurrentCount;
    }
    if (flagLoc(argc, argv, "-verb")) std::fprintf(stderr, "Removed Cell %d. New Cell Count: %d\n", id, getCellCount());
    return 0;
}

// Extra options ---------------------------------------------------------------

int getExtraOptions(char *buffer) {
    // The buffer must hold 1024 characters; longer options are cut to 1023 and the terminator.
    if (buffer) std::snprintf(buffer, 1024, "%s", roiSystem().extraOptions.c_str());
    return 0;
}

int setExtraOptions(const char *text) {
    // A null text clears the options, since a string cannot be assigned from a null pointer.
    roiSystem().extraOptions = text ? text : "";
    return 0;
}

}  // namespace vl
