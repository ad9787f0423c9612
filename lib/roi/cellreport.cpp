// Pixel, cell and spectral reports.
#include "roi/cellreport.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "format/fdatap.h"
#include "format/specunit.h"
#include "roi/roicmd.h"

namespace vl {

namespace {

// Both ends of each range count as inside. The test takes y2 as the smaller y and y1 as the
// larger, and a record whose id is -1 never matches.
bool holds(const CellRecord &cell, int x, int y) {
    return cell.id != -1 && cell.x1 <= x && x <= cell.x2 && cell.y2 <= y && y <= cell.y1;
}

void append(std::string &text, const char *format, int value) {
    char piece[64];
    std::snprintf(piece, sizeof piece, format, value);
    text += piece;
}

// Text of roiTextSize characters or more is cut to fit, so out must have room for roiTextSize
// bytes.
void store(const std::string &text, char *out) { std::snprintf(out, roiTextSize, "%s", text.c_str()); }

}  // namespace

int buildCoordMsg(int xPix, int yPix, char *out) {
    std::string text;
    char head[64];
    std::snprintf(head, sizeof head, "{%d %d}", xPix, yPix);
    text = head;
    // The totals stand before the lists in the reply, so the cells are walked twice with the same
    // test. A ROI held by two matching cells counts twice.
    int cells = 0, rois = 0;
    for (const CellRecord &cell : roiSystem().cellList)
        if (holds(cell, xPix, yPix)) {
            ++cells;
            rois += cell.roiCount;
        }
    std::snprintf(head, sizeof head, " %d %d", cells, rois);
    text += head;
    for (const CellRecord &cell : roiSystem().cellList) {
        if (!holds(cell, xPix, yPix)) continue;
        // Pixel 5 7 inside cell 3 with ROIs 1 and 4 gives "{5 7} 1 2 {3  1 4}".
        append(text, " {%d ", cell.id);
        for (int i = 0; i < cell.roiCount; ++i) {
            const int id = getROIByStamp(cell.roiStamps[i]);
            // A stamp with no ROI is still written, as -1, so the ids listed agree with the total
            // above.
            if (id == -1) std::fprintf(stderr, "ROI Warning: Bad ROI Recorded with Cell %d.\n", cell.id);
            append(text, " %d", id);
        }
        text += "}";
    }
    store(text, out);
    return 0;
}

int buildCellMsg(int cellID, char *out) {
    // A missing cell is reported as id -1 with zero ranges, and the status stays 0.
    const CellRecord *cell = cellID == -1 ? nullptr : findCell(cellID);
    if (!cell)
        std::snprintf(out, roiTextSize, " -1 {0 0} {0 0}");
    else
        std::snprintf(out, roiTextSize, " %d {%d %d} {%d %d}\n", cell->id, cell->x1, cell->x2, cell->y2, cell->y1);
    return 0;
}

int interpolROI(float *x, float *y, int halfX, int halfY, const ROIRecord *roi) {
    const float *hdr = roi->header.get();
    const float *data = roi->data.get();
    if (!hdr || !data || halfY < 0) return 0;
    const int nx = getParmI(hdr, NDSIZE, 1);
    const int ny = std::max(getParmI(hdr, NDSIZE, 2), 1);
    const int cx = static_cast<int>(*x + 0.5f), cy = static_cast<int>(*y + 0.5f);
    double s = 0, sx = 0, sy = 0;
    for (int r = cy - halfY; r <= cy + halfY; ++r) {
        // Points beyond the edge are replaced by the edge point, which then weighs more than once:
        // with ny 10, cy 10 and halfY 1 the rows read are 9, 10 and 10.
        const int rr = std::clamp(r, 1, ny);
        for (int k = cx - halfX; k <= cx + halfX; ++k) {
            const int kk = std::clamp(k, 1, std::max(nx, 1));
            const double v = data[int64_t{rr - 1} * nx + kk - 1];
            s += v;
            sx += kk * v;
            sy += rr * v;
        }
    }
    // A zero sum has no centroid, so the point stays where it was. In one row with values 0, 1 and
    // 3 at columns 4, 5 and 6, x becomes 23 / 4 = 5.75.
    if (s != 0 || s != s) {
        *x = static_cast<float>(sx / s);
        *y = static_cast<float>(sy / s);
    }
    return 0;
}

int buildSpecMsg(int xPix, int yPix, int cellID, int roiID, int interpolate, char *out) {
    const CellRecord *cell = cellID == -1 ? nullptr : findCell(cellID);
    const ROIRecord *roi = roiID == -1 ? nullptr : findROI(roiID);
    bool drawn = false;
    // The ROI must have been recorded in this cell by stamp; that both exist is not enough.
    if (cell && roi && roi->header)
        for (int i = 0; i < cell->roiCount; ++i)
            if (cell->roiStamps[i] == roi->stamp && roi->stamp != -1) drawn = true;
    if (!drawn) {
        std::snprintf(out, roiTextSize, " -1 -1 {NONE 0 0 0} {NONE 0 0 0}");
        return 0;
    }
    const float *hdr = roi->header.get();
    const int nx = getParmI(hdr, NDSIZE, 1), ny = getParmI(hdr, NDSIZE, 2);
    // A cell one pixel wide or high would divide by zero below.
    const int wide = cell->x2 - cell->x1 == 0 ? 1 : cell->x2 - cell->x1;
    const int high = cell->y1 - cell->y2 == 0 ? 1 : cell->y1 - cell->y2;
    // Maps x1 to point 1 and x2 to point nx: with x from 100 to 300 and nx 101, pixel 150 is point
    // 50 * 100 / 200 + 1 = 26. The y axis runs the other way, from point 1 at y1 to point ny at
    // y2.
    float xPt = static_cast<float>(xPix - cell->x1) * static_cast<float>(nx - 1) / static_cast<float>(wide) + 1;
    float yPt = static_cast<float>(cell->y1 - yPix) * static_cast<float>(ny - 1) / static_cast<float>(high) + 1;
    if (interpolate) interpolROI(&xPt, &yPt, 1, 1, roi);
    std::string text;
    char piece[roiTextSize];
    std::snprintf(piece, sizeof piece, "%d %d", roiID, cellID);
    text = piece;
    const float pts[2] = {xPt, yPt};
    for (int d = 1; d <= 2; ++d) {
        const std::string label = getParmStr(hdr, NDLABEL, d);
        std::snprintf(piece, sizeof piece, " {%s %.2f %.3f %.3f}", label.c_str(), pts[d - 1],
                      rPnt2spec(hdr, d, "Hz", pts[d - 1]), rPnt2spec(hdr, d, "ppm", pts[d - 1]));
        text += piece;
    }
    store(text, out);
    return 0;
}

}  // namespace vl
