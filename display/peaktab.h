// The display's one peak table: reading, writing with a back-up of the
// previous file, the display's own column set for a table started by hand,
// the detection values derived from the data on show, the detection script
// that the shell runs, and the editing of peaks (insert, delete, relabel,
// restore) with the analysis commands on the 1D slices.
//
// The peak windows are the toolkit's: they bind their items to PeakItems
// and fill the hooks; a hook left empty is skipped, so everything here also
// runs without windows.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "display/lumdata.h"
#include "display/lumvars.h"
#include "display/procsess.h"
#include "format/rdtable.h"
#include "format/wrtable.h"

namespace vl::lumsket {

inline constexpr int PK_NULL = -666;
inline constexpr int PK_GROWTH = 256;

// The table in memory. Cells are row-major, maxCount rows of varCount
// cells; text cells hold codes into their column's dictionary. A deleted
// peak keeps its row with a negative INDEX until the table is written.
class PeakTable {
public:
    PeakTable() = default;
    ~PeakTable() { clear(); }
    PeakTable(const PeakTable &) = delete;
    PeakTable &operator=(const PeakTable &) = delete;

    // Frees the cells, columns and header lines; every value back to its
    // value after a reset.
    void clear();
    float *row(int i) { return cells.data() + static_cast<size_t>(i) * static_cast<size_t>(varCount); }
    const float *row(int i) const { return cells.data() + static_cast<size_t>(i) * static_cast<size_t>(varCount); }
    int column(const char *name) const { return varCount > 0 ? vl::getTabVar(vars, varCount, name) : -1; }
    // A cell, or the fallback where the column is absent (-1).
    float cell(int i, int col, float fallback = 0) const { return col >= 0 ? row(i)[col] : fallback; }
    void locateColumns();

    std::vector<float> cells;
    TabVarInfo *vars = nullptr;
    int varCount = 0;
    int count = 0, maxCount = 0;
    TabHdrLine *hdr = nullptr;
    int idLoc = -1, xLoc = -1, yLoc = -1, zLoc = -1, aLoc = -1;
    int labLoc = -1, currentEntry = -1;
    int dimCount = 0, maxIndex = 0, maxCluster = 0;
    std::array<float, 4> avgDX = {1, 1, 1, 1}, avgWidth = {1, 1, 1, 1}, avgReg = {1, 1, 1, 1};
};

// The items of the "Peak Detection" and "Peak Detection Settings" windows,
// by their labels; exists is false until the windows are built.
struct PeakItems {
    bool exists = false;
    std::string tabVal;                // "Peak Table:"
    std::string labVal = "INDEX";      // "Labels:"
    std::vector<std::string> labMenu;  // the "Peak Labels" menu
    std::string memText = "No memory in use.";
    int dimVal = 2;                 // "Dimensions:"
    std::string filtVal, optVal;    // "Filter Command:", "Other Flags:"
    std::string noiseVal;           // "Noise:"
    std::string chiVal = "0.0001";  // "Chi2 Threshold:"
    std::string plusVal, minusVal;  // "High:", "Low:"
    int levVal = 1;                 // "Contour:"
    std::array<int, 4> ddVal = {1, 1, 1, 1}, idVal = {1, 1, 1, 1}, incVal = {0, 0, 0, 1};
    std::array<bool, 4> localNoise{};  // "Local Noise:" X, Y, Z, A
    bool sincDetect = true, rejectNoise = false;
    std::array<std::string, 4> adjVal = {"1.2", "1.2", "1.2", "1.2"};
    std::array<std::string, 4> tolVal = {"2.0", "2.0", "2.0", "2.0"};
    std::array<std::string, 4> lwVal = {"2.00", "2.00", "2.00", "2.00"};
};

// One line of the scatter plot, in pixels.
struct ScatterLine {
    int x1, y1, x2, y2;
};

struct PeakHooks {
    // Draws (0) or erases (1) the labels of rows first to last.
    std::function<void(int erase, int first, int last)> pkDraw2;
    // The label menu's items were replaced.
    std::function<void(const std::vector<std::string> &)> menuChanged;
    std::function<void(bool busy)> setBusy;
    // The file pop-up's names into vars.fileName and vars.dirName.
    std::function<void()> getFullName;
    // Starts the canvas text editor at a pixel with a starting text; the
    // editor calls pkModify2 with the text typed.
    std::function<void(int x, int y, const std::string &text)> getCanvasText;
    std::function<void(int mode)> mouseOff;
    // The scatter plot: the screen cleared, its lines in a built-in colour,
    // then the focus frame.
    std::function<void(const std::vector<ScatterLine> &, int colour)> drawScatter;
    // The noise of a plane; the display core's estimate when empty.
    std::function<int(const float *matrix, int points, int rows, int quad, float *noise)> findNoise;
};

class DisplayPeaks {
public:
    DisplayPeaks(DisplayVars &vars, ViewState &view, SliceTable &slices, SliceGeometry &geometry, PeakHooks hooks = {});

    PeakTable table;
    PeakItems items;
    std::string pkOptText = "None";
    float noise1D = 0, noiseRMS = 0;
    std::string pkScriptName = "pk.tcl", pk1DName = "pkROI_1d.dat";
    // The display's own 1D header (the processing session's), which slices
    // with the own-header flag and no header of their own carry.
    const float *fdataX = nullptr;

    // Start-up, reading, writing and the table's own column set.
    int set_up_pk();
    int set_peak_popup();
    int pkRead(int redraw);
    int pkWrite(int notify);
    int pkReset(int erase);
    int pkTabInit();
    int pkUpdateMenu();
    int getPeakVals();
    int setPeakNoise();
    int setPeakVals();
    int setPeakMem();
    // The table file: the name with its plane field (if any) filled with 1.
    std::string tableFile() const;

    // Detection through the script that the shell runs.
    int pkDetect(int run, int redraw);
    // The picker lines of one piece.
    std::string pkScript(int subRegion, int pieces) const;
    // The whole script for the peak dimension count, with the names given.
    std::string detectScript(int count, const std::string &tabName, const std::string &specName) const;

    // Editing, by canvas pixels.
    int pkFindByLoc(int x, int y, int pixelX, int pixelY) const;
    int pkDelete(int pixelX, int pixelY, int redraw);
    int pkModify(int pixelX, int pixelY);
    int pkModify2(const std::string &text);
    int pkInsert(int pixelX, int pixelY, int redraw);
    int pkTestOverlap(int rowA, int rowB) const;
    int pkFindAvg();
    int testMVA();
    int classify1D(int mode);
    // The scatter plot's lines, without drawing them; 1 without two equal slices.
    int scatterLines(std::vector<ScatterLine> &lines) const;

    // The text drawn for a row with the label column: the first word of its
    // cell in the column's format, with "<" or ">" in front for a peak
    // whose centre lies on a Z plane before or after the one shown (offset
    // = plane shown - centre) and behind for the A planes; "*" for a row
    // that is not a true peak (TYPE other than 1) unless TYPE is the label.
    std::string labelText(int row, int labelColumn, int zOffset, int aOffset) const;

    // A pixel as a point of the data (the first slice's for 1D tables).
    std::array<float, 2> pixelToPoint(int pixelX, int pixelY) const;

private:
    void draw(int erase);
    bool oneDTable() const;
    const SliceRecord *firstSlice() const;
    const float *sliceHeader(const SliceRecord &slice) const;
    float estimateNoise(const float *matrix, int points, int rows, int quad) const;
    void estimate();
    int sliceAxisRow() const;

    DisplayVars &vars_;
    ViewState &view_;
    SliceTable &slices_;
    SliceGeometry &geometry_;
    PeakHooks hooks_;
    int noiseDataCount_ = -1, valsDataCount_ = -1;
};

}  // namespace vl::lumsket
