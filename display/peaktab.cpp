/*
 * Loads, saves and starts the peak table, and derives the detection settings from the data on
 * show. At start-up the window items are filled first, then copied into the settings, and only
 * then is the table file read. The table, the items and the two noise values are shared state: the
 * table's dimension count comes from the file's columns after a read, but from the dimension item
 * whenever the settings are taken over. Methods that work on the items return 0 at once until the
 * items exist.
 */
#include "display/peaktab.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/inquire.h"
#include "display/genfile.h"
#include "display/notices.h"
#include "format/fdatap.h"
#include "format/nmrio.h"
#include "graphics/stackplot.h"

namespace vl::lumsket {

namespace {

// The pattern must take exactly one double; text beyond 63 characters is cut.
std::string format1(const char *pattern, double value) {
    char text[64];
    snprintf(text, sizeof text, pattern, value);
    return text;
}

// The columns of a table that the display starts itself, in their order: the
// peak picker's column set. Per-axis columns take each axis letter in turn;
// the two region bounds of an axis stand together.
struct PeakColumn {
    enum Per { ONE, AXIS, BOUNDS } per;
    // Both names are patterns whose %c takes the axis letter; second is set for BOUNDS alone, and
    // format is the pattern of the cells.
    const char *name, *second, *format;
    int type;
};

// Each axis adds eight columns to nine fixed ones, so a 2D table gets 9 + 2 * 8 = 25, in the order
// INDEX, X_AXIS, Y_AXIS, DX, DY and so on.
constexpr PeakColumn PEAK_COLUMNS[] = {
    {PeakColumn::ONE, "INDEX", nullptr, "%5d", TAB_INT},
    {PeakColumn::AXIS, "%c_AXIS", nullptr, "%9.3f", TAB_FLOAT},
    {PeakColumn::AXIS, "D%c", nullptr, "%6.3f", TAB_FLOAT},
    {PeakColumn::AXIS, "%c_PPM", nullptr, "%8.3f", TAB_FLOAT},
    {PeakColumn::AXIS, "%c_HZ", nullptr, "%9.3f", TAB_FLOAT},
    {PeakColumn::AXIS, "%cW", nullptr, "%7.3f", TAB_FLOAT},
    {PeakColumn::AXIS, "%cW_HZ", nullptr, "%8.3f", TAB_FLOAT},
    {PeakColumn::BOUNDS, "%c1", "%c3", "%4d", TAB_INT},
    {PeakColumn::ONE, "HEIGHT", nullptr, "%+e", TAB_FLOAT},
    {PeakColumn::ONE, "DHEIGHT", nullptr, "%+e", TAB_FLOAT},
    {PeakColumn::ONE, "VOL", nullptr, "%+e", TAB_FLOAT},
    {PeakColumn::ONE, "PCHI2", nullptr, "%.5f", TAB_FLOAT},
    {PeakColumn::ONE, "TYPE", nullptr, "%d", TAB_INT},
    {PeakColumn::ONE, "ASS", nullptr, "%s", TAB_TEXT},
    {PeakColumn::ONE, "CLUSTID", nullptr, "%4d", TAB_INT},
    {PeakColumn::ONE, "MEMCNT", nullptr, "%4d", TAB_INT},
};

}  // namespace

// The columns are freed while varCount still holds their number, and both pointers are then
// nulled, so a second call, such as the destructor's, frees nothing twice.
void PeakTable::clear() {
    if (vars) vl::freeTab(nullptr, vars, varCount, 0);
    if (hdr) vl::freeHdr(hdr);
    vars = nullptr;
    hdr = nullptr;
    cells.clear();
    cells.shrink_to_fit();
    varCount = count = maxCount = 0;
    idLoc = xLoc = yLoc = zLoc = aLoc = labLoc = currentEntry = -1;
    dimCount = maxIndex = maxCluster = 0;
    avgDX = avgWidth = avgReg = {1, 1, 1, 1};
}

// These are cached indexes, -1 for an absent column, and have to be looked up again whenever the
// column set changes.
void PeakTable::locateColumns() {
    idLoc = column("INDEX");
    xLoc = column("X_AXIS");
    yLoc = column("Y_AXIS");
    zLoc = column("Z_AXIS");
    aLoc = column("A_AXIS");
}

DisplayPeaks::DisplayPeaks(DisplayVars &vars, ViewState &view, SliceTable &slices, SliceGeometry &geometry,
                           PeakHooks hooks)
    : vars_(vars), view_(view), slices_(slices), geometry_(geometry), hooks_(std::move(hooks)) {}

// The row range comes from the current table, so labels must be erased before the table is cleared
// or replaced.
void DisplayPeaks::draw(int erase) {
    if (table.count > 0 && hooks_.pkDraw2) hooks_.pkDraw2(erase, 0, table.count - 1);
}

const SliceRecord *DisplayPeaks::firstSlice() const { return slices_.count > 0 ? &slices_.list[0] : nullptr; }

bool DisplayPeaks::oneDTable() const { return table.dimCount == 1 && firstSlice(); }

// A slice without its own header uses the plane's. One with the flag uses its stored header, then
// the session's, and the plane's as the last resort.
const float *DisplayPeaks::sliceHeader(const SliceRecord &slice) const {
    if (!slice.ownHeader) return view_.fdata.data();
    if (slice.hdr) return slice.hdr->data();
    return fdataX ? fdataX : view_.fdata.data();
}

// If the plane name cannot be built, the name is returned with its field unfilled.
std::string DisplayPeaks::tableFile() const {
    if (getFmtCount(vars_.pkTabName.c_str()) == 0) return vars_.pkTabName;
    char name[4096];
    return planeName(name, sizeof name, vars_.pkTabName.c_str(), 1, 0) == 0 ? std::string(name) : vars_.pkTabName;
}

// Fills the items once; later calls return early and so keep what the user has edited since.
int DisplayPeaks::set_peak_popup() {
    if (items.exists) return 0;
    items.exists = true;
    items.tabVal = vars_.pkTabName;
    items.labMenu = {"INDEX", "CLUSTID"};
    items.filtVal = vars_.pkFiltName;
    items.optVal = pkOptText;
    items.noiseVal = format1("%g", table.dimCount == 1 ? noise1D : noiseRMS);
    items.chiVal = format1("%g", 0.0001);
    items.plusVal = format1("%g", vars_.firstHi);
    items.minusVal = format1("%g", -vars_.firstHi);
    return 0;
}

int DisplayPeaks::set_up_pk() {
    if (strcasecmp(vars_.pkTabNameInit.c_str(), "None") == 0) return 0;
    set_peak_popup();
    vars_.pkTabName = vars_.pkTabNameInit;
    // Needed when the items already existed: getPeakVals copies tabVal back into pkTabName and
    // would otherwise restore the earlier name.
    items.tabVal = vars_.pkTabNameInit;
    getPeakVals();
    pkReset(1);
    pkRead(1);
    pkFindAvg();
    return 0;
}

int DisplayPeaks::pkReset(int erase) {
    if (erase) draw(1);
    table.clear();
    return 0;
}

int DisplayPeaks::pkRead(int redraw) {
    if (redraw) draw(1);
    // Whatever the caller left is replaced.
    table.clear();
    // The header list must exist before the read, which receives it to fill; clear() releases it.
    table.hdr = vl::hdrInit();
    if (!table.hdr) {
        showError("Error allocating table header.");
        return 1;
    }
    float *matrix = nullptr;
    const std::string name = tableFile();
    const int status =
        vl::rdTable2(name.c_str(), &matrix, &table.varCount, &table.count, &table.vars, table.hdr, PK_NULL, 1, 1);
    if (status != 0) {
        table.maxCount = 0;
        showError("Error reading table " + vars_.pkTabName);
        return status;
    }
    const size_t cellCount = static_cast<size_t>(table.count) * static_cast<size_t>(table.varCount);
    // The cells move into the table's own vector and the reader's matrix is released; the null
    // argument leaves the column descriptions with the table, which frees them in clear().
    if (matrix) {
        table.cells.assign(matrix, matrix + cellCount);
        vl::freeTab(matrix, nullptr, table.varCount, table.count);
    }
    table.maxCount = table.count;
    table.locateColumns();
    table.currentEntry = -1;
    table.dimCount = 0;
    // A table without INDEX is refused with dimCount still 0, before the label menu is replaced or
    // anything is drawn.
    if (table.idLoc < 0) {
        showError("Peak Table error: missing INDEX.");
        return 1;
    }
    if (table.xLoc >= 0) table.dimCount = 1;
    // Axes count only without gaps: X, Y and Z give 3, but X and Z without Y go from 1 to 0, as
    // the Z step expects 2.
    if (table.yLoc >= 0) table.dimCount = table.dimCount == 1 ? 2 : 0;
    if (table.zLoc >= 0) table.dimCount = table.dimCount == 2 ? 3 : 0;
    if (table.aLoc >= 0) table.dimCount = table.dimCount == 3 ? 4 : 0;
    pkUpdateMenu();
    if (redraw) draw(0);
    return 0;
}

// The new table is written beside the old one and takes its name only once
// complete: a table that cannot be written leaves the old file (and its
// back-up) as they were.
int DisplayPeaks::pkWrite(int notify) {
    const std::string name = tableFile();
    int written = 0;
    // Counts the rows for the message only: a negative INDEX marks a deleted peak, and without an
    // INDEX column every row counts.
    for (int i = 0; i < table.count; i++) written += table.idLoc < 0 || table.cell(i, table.idLoc) >= 0;
    PendingFile out(name);
    // The pending file is closed first because the table writer is given its name, not its stream.
    const int status = !out.ok() || out.close() != 0
                           ? 1
                           : vl::wrTable2(out.name().c_str(), table.cells.data(), table.varCount, table.count,
                                          table.vars, PK_NULL, nullptr, table.idLoc >= 0 ? 1 : 0, table.idLoc);
    const bool backup = status == 0 && fileExists(name.c_str());
    const std::string old = name + ".old";
    // The old file is moved aside only after a successful write, since a non-zero status ends the
    // test before the rename.
    bool failed = status != 0 || (backup && rename(name.c_str(), old.c_str()) != 0);
    if (!failed && out.commit() != 0) {
        failed = true;
        // The new table did not take the name, so the previous one gets it back.
        if (backup) rename(old.c_str(), name.c_str());
    }
    if (failed) {
        showError("Error writing table " + name);
        // When the writer succeeded but a rename or the commit failed, status is 0, so 1 is
        // returned to keep the failure visible.
        return status != 0 ? status : 1;
    }
    if (notify) {
        char text[4400];
        if (backup)
            snprintf(text, sizeof text, "Saved %d peaks in %s  Backup: %s.old", written, name.c_str(), name.c_str());
        else
            snprintf(text, sizeof text, "Saved %d peaks in %s", written, name.c_str());
        showNotice(text);
    }
    return 0;
}

int DisplayPeaks::pkTabInit() {
    pkReset(1);
    table.hdr = vl::hdrInit();
    if (!table.hdr) {
        showError("Error allocating table header.");
        return 1;
    }
    // The clamp keeps the axis index within the four letters "XYZA" used below.
    const int n = std::clamp(items.dimVal, 1, 4);
    table.dimCount = n;
    for (const PeakColumn &c : PEAK_COLUMNS) {
        const int axes = c.per == PeakColumn::ONE ? 1 : n;
        // The axis loop encloses the name loop, which puts both bounds of an axis together: X1,
        // X3, Y1, Y3.
        for (int k = 0; k < axes; k++)
            for (const char *pattern : {c.name, c.per == PeakColumn::BOUNDS ? c.second : nullptr}) {
                if (!pattern) continue;
                char name[32];
                snprintf(name, sizeof name, pattern, "XYZA"[k]);
                vl::Sallovin(&table.vars, &table.varCount, name, c.format, c.type, 0.0);
            }
    }
    table.locateColumns();
    return 0;
}

// An unnamed column still gets an empty entry, so a menu position equals its column index.
int DisplayPeaks::pkUpdateMenu() {
    items.labMenu.clear();
    for (int i = 0; i < table.varCount; i++) items.labMenu.emplace_back(table.vars[i].name ? table.vars[i].name : "");
    if (hooks_.menuChanged) hooks_.menuChanged(items.labMenu);
    return 0;
}

// The dimension count is taken first because it selects which noise value the text sets. Text that
// is no number gives 0, which setPeakVals treats as noise not yet known.
int DisplayPeaks::getPeakVals() {
    if (!items.exists) return 0;
    table.dimCount = items.dimVal;
    vars_.pkTabName = items.tabVal;
    vars_.pkFiltName = items.filtVal;
    pkOptText = items.optVal;
    (table.dimCount == 1 ? noise1D : noiseRMS) = static_cast<float>(atof(items.noiseVal.c_str()));
    return 0;
}

// The hook takes precedence over the library's estimate; noise starts at 0 in case neither sets
// it.
float DisplayPeaks::estimateNoise(const float *matrix, int points, int rows, int quad) const {
    float noise = 0;
    if (hooks_.findNoise)
        hooks_.findNoise(matrix, points, rows, quad, &noise);
    else
        vl::findNoise(matrix, points, rows, quad, &noise, 0);
    return noise;
}

void DisplayPeaks::estimate() {
    const SliceRecord *slice = firstSlice();
    if (vars_.verbose) fprintf(stderr, "Estimating ND noise for peak detection.\n");
    // The plane matrix is used for real planes, and also when no slice exists; a single row of
    // data is measured on the first slice, and that value serves both noises.
    if ((view_.dimCount != 1 && view_.specnum != 1) || !slice) {
        noiseRMS = estimateNoise(view_.matrix.data(), view_.size, view_.specnum, view_.quadState);
    } else {
        noiseRMS = estimateNoise(slice->rdata.data(), slice->count, 1, 1);
        noise1D = noiseRMS;
    }
    // A 1D table can be used over 2D data, so its noise is measured on the slice separately from
    // the plane's.
    if (table.dimCount == 1 && slice) {
        if (vars_.verbose) fprintf(stderr, "Estimating 1D noise for peak detection.\n");
        noise1D = estimateNoise(slice->rdata.data(), slice->count, 1, 1);
    }
    // Zero means "not estimated" to setPeakVals, so a zero result becomes 1.
    if (noise1D == 0) noise1D = 1;
    if (noiseRMS == 0) noiseRMS = 1;
    items.noiseVal = format1("%g", table.dimCount == 1 ? noise1D : noiseRMS);
    // Remembering the data count lets setPeakNoise skip the work until other data is loaded.
    noiseDataCount_ = view_.dataCount;
}

int DisplayPeaks::setPeakNoise() {
    if (!items.exists || !view_.dataExists || view_.dataCount == noiseDataCount_) return 0;
    estimate();
    return 0;
}

int DisplayPeaks::setPeakVals() {
    if (!items.exists) return 0;
    // With other than 1D tables a noise already set is kept; for 1D tables it is measured again on
    // each call.
    if (view_.dataExists && (noiseRMS == 0 || table.dimCount == 1)) estimate();
    if (noise1D == 0) noise1D = 1;
    if (noiseRMS == 0) noiseRMS = 1;
    items.noiseVal = format1("%g", table.dimCount == 1 ? noise1D : noiseRMS);

    const int level = items.levVal;
    // Level 1 is firstHi itself; with firstHi 1000 and a factor of 1.5, level 3 gives 1000 * 1.5^2
    // = 2250. Levels of 0 or below also give firstHi.
    const double high = level <= 0 ? vars_.firstHi : vars_.firstHi * std::pow(vars_.levelFactor, level - 1);
    items.plusVal = format1("%g", high);
    items.minusVal = format1("%g", -high);

    // The per-axis items are reset only when the data count has changed, so edits survive repeated
    // calls on the same data.
    if (view_.dataCount != valsDataCount_) {
        valsDataCount_ = view_.dataCount;
        items.dimVal = view_.dimCount == 1 || view_.specnum == 1 ? 1 : 2;
        items.localNoise = {};
        const float *hdr = view_.fdata.data();
        for (int axis = 0; axis < 4; axis++) {
            const bool present = view_.dataExists && axis < view_.dimCount;
            const float tdSize = present ? getParm(hdr, NDTDSIZE, axis + 1) : 1;
            const float ftSize = present ? getParm(hdr, NDFTSIZE, axis + 1) : 1;
            const int order = present ? static_cast<int>(hdr[FDDIMORDER1 + axis]) : 1;
            const std::string label = present ? getParmStr(hdr, NDLABEL, axis + 1) : "None";
            int inc = 0, dx = 1, idx = 1;
            float tol = 2, adj = 1.8f, lw = 5;
            if (view_.dimCount == 4 && axis == 2) inc = 32;
            if (view_.dimCount == 4 && axis == 3) inc = 16;
            if (order == 2) {
                adj = 1.2f;
                lw = 15;
            }
            // Tested after the dimension order, so a nitrogen label overrides the 15 set above.
            if (label == "N" || label == "15N") lw = 0;
            if (tdSize > 0 && ftSize > 0) {
                // With ftSize 2048 and tdSize 128, c is 8, so dx is 2 (the root 2.83 cut down) and
                // tol is 8. Up to c = 2 the tolerance stays 2, and dx never falls below 1.
                const float c = 0.5f * ftSize / tdSize;
                dx = idx = std::max(static_cast<int>(std::sqrt(c)), 1);
                if (c > 2) tol = c;
            }
            const auto a = static_cast<size_t>(axis);
            items.ddVal[a] = dx;
            items.idVal[a] = idx;
            items.incVal[a] = inc;
            items.tolVal[a] = format1("%.2f", tol);
            items.adjVal[a] = format1("%.2f", adj);
            items.lwVal[a] = format1("%.2f", lw);
        }
    }
    // Runs last, as the estimate depends on the dimension and increment items just set.
    setPeakMem();
    return 0;
}

int DisplayPeaks::setPeakMem() {
    if (!items.exists) return 0;
    table.dimCount = items.dimVal;
    // A dimension item larger than the data's own count must not read sizes of axes that are not
    // there.
    const int count = std::min(items.dimVal, view_.dimCount);
    const SliceRecord *slice = firstSlice();
    const float *hdr = count == 1 && slice ? sliceHeader(*slice) : view_.fdata.data();
    double megabytes = 0;
    if (view_.dataExists) {
        double product = 1;
        for (int k = 0; k < count; k++) {
            const int inc = items.incVal[static_cast<size_t>(k)];
            // An increment of 0 means the whole axis. Sizes 1024 and 512 give 1025 * 513 cells of
            // four bytes, about 2.0 Mb, shown as 4.6 with the fixed 2.6.
            product *= inc != 0 ? inc : getParmI(hdr, NDSIZE, k + 1) + 1;
        }
        megabytes = 2.6 + 4.0 / 1048576 * product;
    }
    items.memText = format1("Current settings require %.1f Mb of memory.", megabytes);
    return 0;
}

std::string DisplayPeaks::labelText(int row, int labelColumn, int zOffset, int aOffset) const {
    const PeakTable &t = table;
    if (row < 0 || row >= t.count || labelColumn < 0 || labelColumn >= t.varCount) return "";
    const bool typeLabels = strcasecmp(t.vars[labelColumn].name, "TYPE") == 0;
    // The fallback of 1 makes every row of a table without a TYPE column count as a true peak.
    if (!typeLabels && t.cell(row, t.column("TYPE"), 1) != 1) return "*";
    char cell[8192] = "";
    getTabVal(t.row(row), t.vars, labelColumn, cell);
    // Reading one word drops the padding of the column format: "   12" becomes "12", and a blank
    // cell stays empty.
    std::istringstream words(cell);
    std::string text;
    words >> text;
    // With both offsets, label 12 at zOffset 1 and aOffset -1 reads "<12>".
    if (zOffset) text = (zOffset > 0 ? "<" : ">") + text;
    if (aOffset) text += aOffset > 0 ? "<" : ">";
    return text;
}

}  // namespace vl::lumsket
