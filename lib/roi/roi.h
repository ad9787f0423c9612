// Regions of interest (ROIs), graphics cells and their key data.
//
// An ROI is a region of a spectrum held in memory as a float matrix with its
// own header; a cell is a pixel rectangle of an ROI window that remembers,
// by creation stamp, which ROIs were drawn in it. Scripts name both by
// non-negative integer ids of their own choosing; a record whose id is -1 is
// a free slot that the next new id reuses before a record is appended.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/memory.h"

namespace vl {

// Number of floats in an FDATA header.
constexpr int roiHeaderSize = 512;

// Axis count of the per-axis arrays of an ROI (ROI axes x, y, z, a; source
// dimensions 1 to 4, held at index 0 to 3).
constexpr int roiMaxDim = 4;

// One label/value pair of a key list. Labels compare without regard to case
// and are unique within a list; the letter case of a label follows the
// latest setting.
struct KeyData {
    std::string label;
    std::string value;
};

// A key list keeps its pairs in the order they were first added; node
// addresses stay valid while the list lives.
using KeyList = std::list<KeyData>;

// Alignment names, indexed by ROIRecord::alignMode.
inline constexpr const char *roiAlignNames[] = {"None", "Left", "Right", "Edges", "Center"};

struct ROIRecord {
    int id = -1;                                    // -1: free slot
    int stamp = 0;                                  // roiTotalCount when the record was last filled
    std::array<std::string, roiMaxDim> limitText1;  // per ROI axis: first limit, or centre
    std::array<std::string, roiMaxDim> limitText2;  // per ROI axis: last limit, or width
    std::array<float, roiMaxDim> alignParm1{};      // per ROI axis: fractional shift (points)
    std::array<float, roiMaxDim> alignParm2{};
    std::array<int, roiMaxDim> size{1, 1, 1, 1};  // points per ROI axis, x first
    std::array<int, roiMaxDim> axisIndex{};       // per ROI axis: source dimension 1..4
    std::array<int, roiMaxDim> isCenterWidth{};   // per ROI axis: limits were centre and width
    std::array<int, roiMaxDim> alignMode{};       // per ROI axis: index into roiAlignNames
    int dimCount = 0;                             // dimension count of the ROI
    int srcDimCount = 0;                          // dimension count of the source data
    int64_t length = 0;                           // points of data (product of size)
    int projMode = 1;                             // dropped source axes: 1 sum, 2 skyline
    int absFlag = 0;                              // data replaced by absolute values
    int srcSwapped = 0;                           // source header was byte-swapped
    int quadMode = 0;                             // input x: 0 real, 1 imaginary, 2 complex
    TalliedBuffer<float> data;                    // the matrix, length floats, x fastest
    float dataMin = 0.0f;
    float dataMax = 0.0f;
    float levelFirst = 0.0f;                             // first contour level (or lower 1D limit) of the last drawing
    float levelLast = 0.0f;                              // last contour level (or upper 1D limit) of the last drawing
    std::vector<TalliedBuffer<float>> aux;               // auxiliary copies of data (-naux)
    std::array<std::string, roiMaxDim> axisName;         // per ROI axis: source axis name
    std::string inName;                                  // input name or plane-file template
    TalliedBuffer<float> header;                         // the ROI's own header, describing data
    TalliedBuffer<float> srcHeader;                      // copy of the source header as read
    const float *inHeaderRef = nullptr;                  // header of an in-memory source (not owned)
    const float *inDataRef = nullptr;                    // data of an in-memory source (not owned)
    std::array<TalliedBuffer<float>, roiMaxDim> window;  // per source dimension: weights
    std::array<int, roiMaxDim> first{1, 1, 1, 1};        // per source dimension: first point (1-based)
    std::array<int, roiMaxDim> last{1, 1, 1, 1};         // per source dimension: last point (1-based)
    std::array<int, roiMaxDim> offset{};                 // per source dimension: limit offset
    KeyList keys;
    int verbose = 0;

    int auxCount() const { return static_cast<int>(aux.size()); }
};

struct CellRecord {
    int id = -1;    // -1: free slot; 0 is the root cell over the whole area
    int stamp = 0;  // cellTotalCount when the cell was last defined
    int x1 = 0;     // left pixel (smallest x)
    int y1 = 0;     // bottom pixel (largest y: pixel y grows downward)
    int x2 = 0;     // right pixel (largest x)
    int y2 = 0;     // top pixel (smallest y)
    // Creation stamps of the ROIs drawn in the cell: roiCount entries in use,
    // the rest -1. The array grows in steps of 8.
    std::vector<int> roiStamps;
    int roiCount = 0;
    int winID = 1;  // ROI window that holds the cell
    KeyList keys;

    int roiCapacity() const { return static_cast<int>(roiStamps.size()); }
};

// The ROI and cell lists with their current ids and counters. The ROI
// commands of one process share them by design: a script reads an ROI with
// one command, draws it into a cell with the next and asks which ROIs a pixel
// shows with a third, and the display program resolves pixels through the
// same lists. So they are one process-wide record, reached through
// roiSystem(). The records of a std::list keep their addresses, so callers
// may hold an ROIRecord* or CellRecord* across list changes.
struct RoiSystem {
    std::list<ROIRecord> roiList;  // the head is never unlinked, only freed
    std::list<CellRecord> cellList;
    int currentROI = 1;
    int currentCell = 1;
    int currentWinID = 1;
    int roiTotalCount = 0;     // source of ROI stamps
    int roiCurrentCount = 0;   // ROIs holding data
    int cellTotalCount = 0;    // source of cell stamps
    int cellCurrentCount = 0;  // cell records in use
    std::string extraOptions;  // the "-opt" text of the running command
    // Holds no ROI: the first target of ROI pointers before a command
    // points them at the ROI it works on.
    ROIRecord infoRecord;
};

RoiSystem &roiSystem();
// Stores the address of the empty ROI record; 0.
int getROIInfoPtr(ROIRecord **ptr);

// Fills the root cell 0 from the drawing area when the cell list starts:
// makes the cell through findOrAddCell(0) and stores the area (first x, last
// x, first y, last y) in `area`; 1 with a message when it cannot.
using CellAreaInit = int (*)(int area[4], char *message);
void setCellAreaInit(CellAreaInit hook);

// ROI list.
int nullROI(ROIRecord *roi);
int initROIList();
std::list<ROIRecord> *getROIList();
int getCurrentROI();
ROIRecord *findROI(int id);
// The ROI with the id when it holds data and a header (a record that was
// made but never filled, or whose reading failed, holds neither); null
// otherwise.
ROIRecord *findDefinedROI(int id);
int getROIByStamp(int stamp);
int findFreeROI();
ROIRecord *findOrAddROI(int id);
int getROICount();
int freeROIData(ROIRecord *roi);
int allocROIAux(int argc, const char *const *argv, ROIRecord *roi);
int freeROIAux(ROIRecord *roi);

// Cell list.
int nullCell(CellRecord *cell);
int initCellList();
std::list<CellRecord> *getCellList();
CellRecord *findCell(int id);
CellRecord *findOrAddCell(int id);
int addCellROI(CellRecord *cell, int stamp);
int freeCellData(CellRecord *cell);
int getCellCount();
int clearCellInfo();
// Box order: first x, last x, first y, last y.
int updateCell(int id, CellRecord *cell, const int box[4]);

// Workers of freeROI and freeCell: 0, 1 with a message, -1 after the help.
int removeROI(int argc, const char *const *argv, char *message);
int removeCell(int argc, const char *const *argv, char *message);

// Key data.
int getParmKeyData(int argc, const char *const *argv, const char *flag, KeyList &list, char *msg);
KeyData *addKeyData(KeyList &list, const char *label, const char *value);
KeyData *findKeyData(KeyList &list, const char *label);
KeyData *findKeyDataN(KeyList &list, int n);
int getKeyDataCount(const KeyList &list);
int freeKeyList(KeyList &list);

// The "-opt" text of the running ROI command.
int getExtraOptions(char *buffer);
int setExtraOptions(const char *text);

}  // namespace vl
