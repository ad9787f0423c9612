// Editing the display's peak table by canvas pixels (insert, delete,
// relabel, restore), the averages that inserted peaks take, and the two
// analysis commands on the 1D slices: the scatter plot and the
// classification of Z-axis slices by outside scripts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>

#include "display/genfile.h"
#include "display/notices.h"
#include "display/peaktab.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "numeric/gammafn.h"
#include "numeric/vstats.h"

namespace vl::lumsket {

namespace {

// v0 + (v1 - v0) (p - p0) / (p1 - p0), or v0 over an empty pixel range.
float along(float v0, float v1, int p, int p0, int p1) {
    // Points 1 to 101 over pixels 100 to 300 put pixel 150 at 1 + 100 * 50 / 200 = 26. The pixel
    // range may run backwards, which the vertical axes below rely on.
    return p1 == p0 ? v0 : v0 + (v1 - v0) * static_cast<float>(p - p0) / static_cast<float>(p1 - p0);
}

std::string axisName(const char *pattern, int k) {
    char name[32];
    snprintf(name, sizeof name, pattern, "XYZA"[k]);
    return name;
}

// Taken by value, since getMedian64 gets a writable pointer to the data. An empty list gives 0.
float median(std::vector<float> values) {
    float m = 0;
    if (!values.empty()) vl::getMedian64(values.data(), static_cast<int64_t>(values.size()), &m);
    return m;
}

}  // namespace

// Gives a fractional point position, data X first and data Y second however the plot is turned.
// Callers cut or round it to a whole point themselves; a 1D table leaves the second value 0.
std::array<float, 2> DisplayPeaks::pixelToPoint(int pixelX, int pixelY) const {
    const SliceGeometry &g = geometry_;
    if (oneDTable()) {
        const SliceRecord &s = *firstSlice();
        const auto first = static_cast<float>(s.first), last = static_cast<float>(s.last);
        // Pixel rows count downwards, so the first point of a vertical slice belongs to dataYMax,
        // the bottom edge.
        return {s.vertical ? along(first, last, pixelY, g.dataYMax, g.dataYMin)
                           : along(first, last, pixelX, g.dataXMin, g.dataXMax),
                0};
    }
    // Two transpositions cancel each other: the axes are swapped only when exactly one of the
    // flags is set.
    const bool t = (vars_.drawTransposed != 0) != (view_.transposed != 0);
    const auto x1 = static_cast<float>(view_.izX1), x3 = static_cast<float>(view_.izX3);
    const auto y1 = static_cast<float>(view_.izY1), y3 = static_cast<float>(view_.izY3);
    if (t) return {along(x1, x3, pixelY, g.dataYMax, g.dataYMin), along(y1, y3, pixelX, g.dataXMin, g.dataXMax)};
    return {along(x1, x3, pixelX, g.dataXMin, g.dataXMax), along(y1, y3, pixelY, g.dataYMax, g.dataYMin)};
}

// Nearest live peak by squared distance in points, over at most four axes; Z and A are compared
// with the planes on display. Gives the row, or -1 when there is none. Of two equally near rows
// the earlier one wins, because the test is a strict "less than".
int DisplayPeaks::pkFindByLoc(int x, int y, int, int) const {
    if (table.count < 1 || !view_.dataExists || table.idLoc < 0) return -1;
    const float planes[2] = {static_cast<float>(vars_.zPlane), static_cast<float>(vars_.aPlane)};
    const int cols[4] = {table.xLoc, table.yLoc, table.zLoc, table.aLoc};
    const float at[4] = {static_cast<float>(x), static_cast<float>(y), planes[0], planes[1]};
    double best = 1e17;
    int found = -1;
    for (int i = 0; i < table.count; i++) {
        // A negative INDEX marks a deleted peak, which can no longer be picked.
        if (static_cast<int>(table.cell(i, table.idLoc)) < 0) continue;
        double d = 0;
        for (int k = 0; k < std::min(table.dimCount, 4); k++) {
            const double delta = at[k] - table.cell(i, cols[k]);
            d += delta * delta;
        }
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

int DisplayPeaks::pkDelete(int pixelX, int pixelY, int redraw) {
    if (table.count < 1) return 0;
    if (vars_.verbose) fprintf(stderr, "Attemping to Delete a Peak ...\n");
    const auto p = pixelToPoint(pixelX, pixelY);
    const int i = pkFindByLoc(static_cast<int>(p[0]), static_cast<int>(p[1]), pixelX, pixelY);
    if (i < 0) return 0;
    if (vars_.verbose) fprintf(stderr, "Found Peak Entry %d\n", i);
    // draw(1) takes the peaks off the canvas and has to run while the table still holds what was
    // drawn; draw(0) paints the changed table.
    if (redraw) draw(1);
    float &index = table.row(i)[table.idLoc];
    // The row stays in the table and only its INDEX turns negative, so the row numbers of the
    // other peaks do not move. Through fabs an index that is already negative stays negative.
    index = -std::fabs(index);
    if (redraw) draw(0);
    return 0;
}

// Starts a label edit, which pkModify2 finishes with the new text; table.currentEntry and
// table.labLoc carry the target from one to the other. Gives -1 without peaks or data, 1 when no
// row or needed column is found, and 0 once a peak is restored or the edit has begun.
int DisplayPeaks::pkModify(int pixelX, int pixelY) {
    if (table.count < 1 || !view_.dataExists) return -1;
    if (vars_.verbose) fprintf(stderr, "Searching for peak ...\n");
    const auto p = pixelToPoint(pixelX, pixelY);
    // Looked up at each call, so that a change of items.labVal takes effect with the next edit.
    table.labLoc = table.column(items.labVal.c_str());
    table.currentEntry = pkFindByLoc(static_cast<int>(p[0]), static_cast<int>(p[1]), pixelX, pixelY);
    const int i = table.currentEntry;
    if (i < 0 || table.labLoc < 0 || table.xLoc < 0 || (table.dimCount > 1 && table.yLoc < 0)) return 1;
    if (vars_.verbose) fprintf(stderr, "Editing peak entry %d ...\n", i);

    const int typeLoc = table.column("TYPE");
    // A peak whose TYPE is not 1 is only set back to 1 here. Its label can be edited by a further
    // call, which then finds TYPE 1 and goes on past this block.
    if (typeLoc >= 0 && table.cell(i, typeLoc) != 1) {
        if (vars_.verbose) fprintf(stderr, "Restoring peak entry.\n");
        draw(1);
        table.row(i)[typeLoc] = 1;
        draw(0);
        return 0;
    }

    const SliceGeometry &g = geometry_;
    const float x = table.cell(i, table.xLoc), y = table.cell(i, table.yLoc);
    int px = 0, py = 0;
    if (oneDTable()) {
        const SliceRecord &s = *firstSlice();
        const float height = table.cell(i, table.column("HEIGHT")) * (s.scale == 0 ? 1 : s.scale);
        const auto pointSpan = static_cast<float>(s.last - s.first);
        auto place = [&](int p0, int p1) {
            // The reverse of along(): with points 1 to 101 over pixels 100 to 300, x = 26 lands on
            // 100 + 200 * 25 / 100 = 150. A slice of a single point stays at p0.
            return pointSpan == 0 ? p0 : static_cast<int>(p0 + (p1 - p0) * (x - s.first) / pointSpan);
        };
        // Height runs to the right of the zero line in a vertical slice and upwards in a
        // horizontal one, where up means a smaller pixel row and hence the minus sign.
        if (s.vertical) {
            py = place(g.dataYMax, g.dataYMin);
            px = static_cast<int>(s.zeroPixel + height);
        } else {
            px = place(g.dataXMin, g.dataXMax);
            py = static_cast<int>(s.zeroPixel - height);
        }
    } else {
        const bool t = (vars_.drawTransposed != 0) != (view_.transposed != 0);
        const float h = t ? y : x, v = t ? x : y;
        const int h1 = t ? view_.izY1 : view_.izX1, h3 = t ? view_.izY3 : view_.izX3;
        const int v1 = t ? view_.izX1 : view_.izY1, v3 = t ? view_.izX3 : view_.izY3;
        // Both spans count their two ends, so a view of one point does not divide by zero. Points
        // 1 to 100 over pixels 0 to 199 put point 51 at 200 * 50 / 100 = 100.
        px = static_cast<int>(g.dataXMin + (g.dataXMax - g.dataXMin + 1) * (h - h1) / (h3 - h1 + 1));
        py = static_cast<int>(g.dataYMax - (g.dataYMax - g.dataYMin + 1) * (v - v1) / (v3 - v1 + 1));
    }
    if (vars_.verbose) fprintf(stderr, "Erasing peak labels ...\n");
    // The labels go before the text entry opens, so the old one does not show beneath it. They
    // come back with the draw(0) in pkModify2.
    draw(1);
    char cell[1100];
    vl::getTabVal(table.row(i), table.vars, table.labLoc, cell);
    std::istringstream words(cell);
    std::string text;
    // Extraction skips leading blanks and stops at the next one, so the editor starts with the
    // first word of the cell, or with empty text for a blank cell.
    words >> text;
    if (vars_.verbose) fprintf(stderr, "Entering canvas text edit mode ...\n");
    if (hooks_.getCanvasText) hooks_.getCanvasText(px, py, text);
    if (vars_.verbose) fprintf(stderr, "Done with canvas text edit.\n");
    return 0;
}

int DisplayPeaks::pkModify2(const std::string &text) {
    const int i = table.currentEntry;
    // The row and column were chosen in an earlier call, so they are checked against the table as
    // it is now.
    if (i < 0 || i >= table.count || table.labLoc < 0 || table.labLoc >= table.varCount) return 1;
    vl::setTabVal(table.row(i), table.vars, table.labLoc, text.c_str());
    draw(0);
    if (hooks_.mouseOff) hooks_.mouseOff(0);
    return 0;
}

// Two regions overlap when their ranges meet on each axis that has both limit columns; a shared
// end point counts. X ranges 10 to 14 and 14 to 20 overlap, 10 to 14 and 15 to 20 do not. Axes
// without the columns are passed over, and a row never overlaps itself.
int DisplayPeaks::pkTestOverlap(int rowA, int rowB) const {
    if (rowA == rowB) return 0;
    for (int k = 0; k < std::min(view_.dimCount, 4); k++) {
        const int lo = table.column(axisName("%c1", k).c_str()), hi = table.column(axisName("%c3", k).c_str());
        if (lo < 0 || hi < 0) continue;
        const int loA = static_cast<int>(table.cell(rowA, lo)), hiA = static_cast<int>(table.cell(rowA, hi));
        const int loB = static_cast<int>(table.cell(rowB, lo)), hiB = static_cast<int>(table.cell(rowB, hi));
        if (loA > hiB || hiA < loB) return 0;
    }
    return 1;
}

// Builds the new row just past the last one and counts it only at the end. Gives 0 also when there
// is no data to insert into, and 1 when the table cannot be set up or enlarged.
int DisplayPeaks::pkInsert(int pixelX, int pixelY, int redraw) {
    const SliceRecord *slice = firstSlice();
    if (!view_.dataExists || (table.dimCount == 1 && !slice)) return 0;
    if (vars_.verbose) fprintf(stderr, "Inserting peak ...\n");
    if (table.count < 1 && pkTabInit() != 0) return 1;

    const auto [x, y] = pixelToPoint(pixelX, pixelY);
    const float *hdr = view_.fdata.data();
    float height = 0;
    int i = 0, j = 0;
    if (oneDTable()) {
        hdr = sliceHeader(*slice);
        // The nearest point: 12.6 becomes floor(13.1) = 13. A click beyond the slice takes its end
        // point, which keeps the index below within the drawn range.
        i = std::clamp(static_cast<int>(std::floor(x + 0.5f)), slice->first, slice->last);
        height = slice->rdata[static_cast<size_t>(i - 1)];
    } else {
        i = std::clamp(static_cast<int>(std::floor(x + 0.5f)), view_.izX1, view_.izX3);
        j = std::clamp(static_cast<int>(std::floor(y + 0.5f)), view_.izY1, view_.izY3);
        // Points count from 1 and a matrix row is size * quadState values long: with size 512 and
        // quadState 2, i = 3 and j = 2 read element 1024 + 2 = 1026.
        height = view_.matrix[static_cast<size_t>(j - 1) * static_cast<size_t>(view_.size * view_.quadState) +
                              static_cast<size_t>(i - 1)];
    }

    if (table.count >= table.maxCount) {
        try {
            // The cells grow before maxCount does, so a failed allocation leaves maxCount in step
            // with the array when pkReset is called.
            table.cells.resize(static_cast<size_t>(table.maxCount + PK_GROWTH) * static_cast<size_t>(table.varCount));
            table.maxCount += PK_GROWTH;
        } catch (const std::bad_alloc &) {
            showError("Error reallocating peak table.");
            pkReset(1);
            return 1;
        }
    }
    if (redraw) draw(1);

    const int n = table.count;
    // Taken after the table has grown, since a resize can move the cells and leave an earlier
    // pointer dangling.
    float *row = table.row(n);
    for (int c = 0; c < table.varCount; c++) {
        row[c] = 0;
        TabVarInfo &var = table.vars[c];
        // A text column stores the number of its string in the float cell. Here that is the code
        // for "None", or 0 when mapText reports an error.
        if (var.type == TAB_TEXT) {
            int error = 0;
            const int code = vl::mapText("None", &var.textList, &var.textCount, &error);
            if (!error) row[c] = static_cast<float>(code);
        }
    }
    // Names that the table has no column for are ignored, so the same calls serve tables with
    // different columns.
    auto set = [&](const std::string &name, float value) {
        const int c = table.column(name.c_str());
        if (c >= 0) row[c] = value;
    };
    if (table.idLoc >= 0) row[table.idLoc] = static_cast<float>(++table.maxIndex);
    set("TYPE", 1);
    set("HEIGHT", height);
    set("DHEIGHT", table.dimCount == 1 ? noise1D : noiseRMS);

    for (int k = 0; k < std::min(table.dimCount, 4); k++) {
        const float positions[4] = {x, y, static_cast<float>(vars_.zPlane), static_cast<float>(vars_.aPlane)};
        // A 1D table is limited by the length of its slice, not by the X size of the spectrum.
        const int sizes[4] = {table.dimCount == 1 ? slice->count : view_.size, view_.specnum, view_.zSize, view_.aSize};
        const float p = positions[k];
        const auto a = static_cast<size_t>(k);
        set(axisName("%c_AXIS", k), p);
        set(axisName("D%c", k), table.avgDX[a]);
        set(axisName("%c_PPM", k), rPnt2spec(hdr, k + 1, "ppm", p));
        set(axisName("%c_HZ", k), rPnt2spec(hdr, k + 1, "Hz", p));
        set(axisName("%cW", k), table.avgWidth[a]);
        set(axisName("%cW_HZ", k), rPnt2specWidth(hdr, k + 1, "Hz", table.avgWidth[a]));
        // The region is the average half width on either side, rounded and held within the axis: p
        // = 50.2 with avgReg 3 gives 46 to 53.
        int lo = std::clamp(static_cast<int>(p - table.avgReg[a] - 0.5f), 1, std::max(sizes[k], 1));
        int hi = std::clamp(static_cast<int>(p + table.avgReg[a] + 0.5f), 1, std::max(sizes[k], 1));
        if (lo > hi) std::swap(lo, hi);
        set(axisName("%c1", k), static_cast<float>(lo));
        set(axisName("%c3", k), static_cast<float>(hi));
    }
    // Text that is not a number reads as 0, and the next statement then uses 1 in place of the
    // ratio. Otherwise gammq(1, x) equals e to the power -x, so a peak three sigma high gets e^-9,
    // about 0.00012.
    const double sigma = atof(items.noiseVal.c_str());
    set("PCHI2", vl::gammq(1, sigma == 0 ? 1 : height * height / (sigma * sigma)));

    const int clustLoc = table.column("CLUSTID"), memLoc = table.column("MEMCNT");
    // The new row is not yet counted, so the search cannot return it. Its region columns must be
    // filled by now, because the overlap test reads them.
    const int near = pkFindByLoc(i, j, pixelX, pixelY);
    int cluster = 0, members = 0;
    if (near >= 0 && pkTestOverlap(near, n) && clustLoc >= 0) {
        cluster = static_cast<int>(table.cell(near, clustLoc));
        if (memLoc >= 0) {
            // Each row of the joined cluster stores the full member count. If the neighbour's
            // cluster has 2 members, those rows and the new one all end up with 3.
            members = static_cast<int>(table.cell(near, memLoc)) + 1;
            for (int r = 0; r < n; r++)
                if (static_cast<int>(table.cell(r, clustLoc)) == cluster)
                    table.row(r)[memLoc] = static_cast<float>(members);
        }
    }
    // Cluster 0 stands for none: the peak then opens a new one, numbered one above the largest so
    // far.
    if (cluster == 0) cluster = ++table.maxCluster;
    if (members == 0) members = 1;
    if (clustLoc >= 0) row[clustLoc] = static_cast<float>(cluster);
    if (memLoc >= 0) row[memLoc] = static_cast<float>(members);

    table.count++;
    if (redraw) draw(0);
    return 0;
}

// Over every row: a largest INDEX or CLUSTID found among only some rows
// would give an inserted peak a number that another already has.
int DisplayPeaks::pkFindAvg() {
    if (!view_.dataExists) return 0;
    const int n = table.count;
    auto largest = [&](int col) {
        int most = 0;
        // A missing column (-1) ends the loop at once and gives 0, so numbering then starts at 1.
        for (int i = 0; i < n && col >= 0; i++) most = std::max(most, static_cast<int>(table.cell(i, col)));
        return most;
    };
    table.maxIndex = largest(table.idLoc);
    table.maxCluster = largest(table.column("CLUSTID"));
    auto columnMedian = [&](int col, auto value) {
        std::vector<float> values;
        for (int i = 0; i < n; i++) values.push_back(value(i, col));
        return median(std::move(values));
    };
    for (int k = 0; k < std::min(view_.dimCount, 4); k++) {
        const auto a = static_cast<size_t>(k);
        const int width = table.column(axisName("%cW", k).c_str()), dx = table.column(axisName("D%c", k).c_str());
        const int lo = table.column(axisName("%c1", k).c_str()), hi = table.column(axisName("%c3", k).c_str());
        auto cell = [&](int i, int col) { return table.cell(i, col); };
        // A missing column gives 1, whereas a column without rows gives the 0 of an empty median.
        table.avgWidth[a] = width >= 0 ? columnMedian(width, cell) : 1;
        table.avgDX[a] = dx >= 0 ? columnMedian(dx, cell) : 1;
        // Half the distance between the limits, which pkInsert lays on both sides of a new peak:
        // limits 46 and 53 give 3.5.
        table.avgReg[a] =
            lo >= 0 && hi >= 0
                ? columnMedian(lo, [&](int i, int) { return std::fabs(table.cell(i, hi) - table.cell(i, lo)) / 2; })
                : 1;
    }
    return 0;
}

// Pairs equal point numbers of the first two slices: the first gives the horizontal position, the
// second the vertical. Unequal lengths give 1; a range without points gives 0 and no lines.
int DisplayPeaks::scatterLines(std::vector<ScatterLine> &lines) const {
    lines.clear();
    if (slices_.count < 2 || slices_.list[0].count != slices_.list[1].count) return 1;
    const SliceRecord &a = slices_.list[0], &b = slices_.list[1];
    // The range of the first slice serves both, which works because their counts are equal.
    const int first = std::max(a.first, 1), last = std::min(a.last, a.count);
    if (last < first) return 0;
    const auto n = static_cast<uint64_t>(last - first + 1);
    float minA = 0, maxA = 0, minB = 0, maxB = 0;
    vl::minMax64(a.rdata.data() + first - 1, n, &minA, &maxA);
    vl::minMax64(b.rdata.data() + first - 1, n, &minB, &maxB);
    // A slice of one value is drawn along the low edge.
    const float spanA = maxA > minA ? maxA - minA : 1, spanB = maxB > minB ? maxB - minB : 1;
    const SliceGeometry &g = geometry_;
    auto px = [&](float v) { return static_cast<int>(g.dataXMin + (v - minA) * (g.dataXMax - g.dataXMin) / spanA); };
    auto py = [&](float v) { return static_cast<int>(g.dataYMax - (v - minB) * (g.dataYMax - g.dataYMin) / spanB); };
    // Each line joins a point to the next, so n points make n - 1 lines and the loop stops before
    // the last.
    for (int p = first; p < last; p++) {
        const auto i = static_cast<size_t>(p - 1);
        lines.push_back({px(a.rdata[i]), py(b.rdata[i]), px(a.rdata[i + 1]), py(b.rdata[i + 1])});
    }
    return 0;
}

int DisplayPeaks::testMVA() {
    std::vector<ScatterLine> lines;
    if (scatterLines(lines) != 0) {
        showError("Error: two consistant 1D slices are required.");
        return 1;
    }
    if (hooks_.drawScatter) hooks_.drawScatter(lines, 7);
    return 0;
}

int DisplayPeaks::classify1D(int mode) {
    if (slices_.count < 1 || view_.dimCount != 3) return 0;
    std::vector<int> order;
    for (int s = 1; s < slices_.count; s++) order.push_back(s);
    // The first slice goes last: if three slices all qualify, slices 1, 2 and 0 become
    // class001.dat, class002.dat and class003.dat.
    order.push_back(0);
    int saved = 0;
    for (int s : order) {
        const SliceRecord &slice = slices_.list[static_cast<size_t>(s)];
        // Only full-length slices along the third axis are saved. A skipped one uses up no number,
        // so the files stay consecutive and "saved" is their count.
        if (slice.axis != 3 || slice.count != view_.zSize) continue;
        char name[32];
        snprintf(name, sizeof name, "class%03d.dat", ++saved);
        if (const int status = saveSlice(slice, sliceHeader(slice), name)) {
            showError("Classify Error saving 1D data.");
            return status;
        }
    }
    // The classification scripts live in the text directory, as the 1D
    // processing script does.
    const std::string script = vars_.textDir + "/" + (mode == 2 ? "classkmat." : "classdist.") + vars_.extName;
    std::string command = vars_.execName + " " + shWord(script) + " " + shWord(view_.inName);
    // The %03d stays in the command as plain text for the script to fill in. Mode 2 passes a name
    // stem, the count and an output pattern; any other mode passes the file pattern and the count.
    if (mode == 2)
        command += " class " + std::to_string(saved) + " kmat/ir%03d.dat";
    else
        command += " class%03d.dat " + std::to_string(saved);
    fprintf(stderr, "%s\n", command.c_str());
    if (const int status = doSysCall(vars_, command.c_str(), 0, [](const std::string &t) { showError(t); })) {
        showError("Error executing classify command.");
        return status;
    }
    return 0;
}

}  // namespace vl::lumsket
