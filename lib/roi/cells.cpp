// Graphics cells: defining a cell and computing the box of a cell or of the
// item being drawn from the cell coordinate options.
#include "roi/cells.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "format/specunit.h"
#include "graphics/graphroi.h"
#include "roi/drawsettings.h"
#include "roi/graphcoord.h"
#include "roi/roi.h"
#include "roi/roicmd.h"

namespace vl {

namespace {

// Declared apart from its definition to carry the attribute that lets the compiler check the
// arguments against the format.
int fail(char *message, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Returns 1 so that a caller can report and leave in one statement. The message buffer must hold
// roiTextSize bytes; longer text is cut.
int fail(char *message, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, roiTextSize, format, args);
    va_end(args);
    return 1;
}

// The values after a flag, up to `count`; fewer than asked when the command
// ends or the next option starts.
int valuesAfter(int argc, const char *const *argv, const char *flag, const char **out, int count) {
    const int loc = flagLoc(argc, argv, flag);
    // The -1 lets callers tell a missing flag from a flag that has no values after it, which gives
    // 0.
    if (!loc) return -1;
    int n = 0;
    for (int i = loc + 1; i < argc && n < count; ++i) out[n++] = argv[i];
    return n;
}

// Gives the suffix that aspectExtent puts behind a number before the text is converted to a
// graphics length. Codes not listed here count as pixels.
const char *graphUnitText(int code) {
    switch (code) {
    case INCH_UNITS: return "inch";
    case MM_UNITS: return "mm";
    case CM_UNITS: return "cm";
    case PCT_UNITS: return "%";
    case C1_UNITS: return "c1";
    case C2_UNITS: return "c2";
    default: return "pix";
    }
}

// Reads an aspect text "value<spec unit>/<graphics unit>" into the
// remembered value and unit codes.
void readAspect(const char *text, float *value, int *specUnit, int *graphUnit) {
    char spec[roiTextSize] = "";
    // "2ppm/inch" splits into "2ppm" for the spectral value and "inch" for the graphics unit.
    // Without a slash the whole text is the spectral part and the graphics unit text is empty.
    const char *slash = std::strchr(text, '/');
    std::string head = slash ? std::string(text, slash) : std::string(text);
    str2SpecVal(head.c_str(), value, spec);
    *specUnit = getSpecUnits(spec);
    *graphUnit = getPixUnits(slash ? slash + 1 : "");
}

// The extent of an aspect: the ROI's spectral width along the axis over the
// aspect value, in the aspect's graphics unit.
float aspectExtent(const ROIRecord *roi, int dim, float value, int specUnit, int graphUnit, const DrawState *draw,
                   const PageSetup *page) {
    char label[64] = "";
    getSpecLabel(specUnit, label);
    const float width = rPnt2specWidth(roi->header.get(), dim, label, static_cast<float>(roi->size[dim - 1]));
    // The aspect says how much spectrum fits in one graphics unit: a width of 10 ppm at 2 ppm per
    // inch gives 5, passed on as "5.000000inch". A value of 0 is taken as 1 to avoid dividing by
    // zero.
    const float extent = width / (value == 0 ? 1.0f : value);
    char text[128];
    std::snprintf(text, sizeof text, "%f%s", extent, graphUnitText(graphUnit));
    return dim == 1 ? getGraphDX(text, draw, page) : getGraphDY(text, draw, page);
}

// The extent along one axis: first and last pixel of the box.
int axisExtent(int argc, const char *const *argv, bool vertical, const int whole[2], DrawState *draw,
               const PageSetup *page, ContourSettings *cont, int *first, int *last, char *message) {
    const char *v[4];
    auto pos = [&](const char *t) {
        return static_cast<int>(vertical ? getGraphY(t, draw, page) : getGraphX(t, draw, page));
    };
    auto wide = [&](const char *t) {
        return static_cast<int>(vertical ? getGraphDY(t, draw, page) : getGraphDX(t, draw, page));
    };
    const char letter = vertical ? 'y' : 'x';
    // The unset characters of each row are zero, so the rows are ended strings: -x, -dx and -ux,
    // or the same with y.
    const char flag[3][8] = {{'-', letter}, {'-', 'd', letter}, {'-', 'u', letter}};
    char bad[40];

    // The ways to give an extent are tried in a fixed order and the first one present decides. If
    // none applies, first and last keep the values they came in with.
    if (int n = valuesAfter(argc, argv, "-subw", v, 4); n >= 0) {
        if (n < 4) return fail(message, "Error in -subw arguments.");
        int nParts = 0, index = 0;
        // The four values are the parts in x, the parts in y, the x index and the y index. Text
        // that is not a number leaves 0, which the clamps below raise to 1.
        std::sscanf(v[vertical ? 1 : 0], "%d", &nParts);
        std::sscanf(v[vertical ? 3 : 2], "%d", &index);
        const int d = whole[1] - whole[0];
        nParts = std::clamp(nParts, 1, std::max(d, 1));
        // With the whole range 0 to 101 and 4 parts, step is 100 / 4 = 25, so part 2 runs from 26
        // to 50. Parts count from 1.
        const int step = (d - 1) / nParts;
        index = std::clamp(index, 1, nParts);
        *first = whole[0] + step * (index - 1) + 1;
        *last = *first + step - 1;
        return 0;
    }
    std::snprintf(bad, sizeof bad, "Error in -%c arguments.", letter);
    if (int n = valuesAfter(argc, argv, flag[0], v, 2); n >= 0) {
        if (n < 2) return fail(message, "%s", bad);
        *first = pos(v[0]);
        *last = pos(v[1]);
        return 0;
    }
    if (vertical) {
        // This option sets the stack limits, in rising order, and ends the search with the y
        // extent of the box unchanged.
        if (int n = valuesAfter(argc, argv, "-yAux", v, 2); n >= 0) {
            if (n < 2) return fail(message, "%s", bad);
            const int a = pos(v[0]), b = pos(v[1]);
            draw->stackLimits[0] = std::min(a, b);
            draw->stackLimits[1] = std::max(a, b);
            return 0;
        }
    }
    if (int n = valuesAfter(argc, argv, flag[1], v, 2); n >= 0) {
        if (n < 2) return fail(message, "Error in -d%c arguments.", letter);
        *first = pos(v[0]);
        *last = *first + wide(v[1]);
        return 0;
    }
    // These refer to the remembered settings, so an aspect read here also shapes later boxes that
    // give no extent of their own.
    float &aspect = vertical ? cont->yAspect : cont->xAspect;
    int &specUnit = vertical ? cont->yAspectSpecUnit : cont->xAspectSpecUnit;
    int &graphUnit = vertical ? cont->yAspectGraphUnit : cont->xAspectGraphUnit;
    const ROIRecord *ref = vertical ? draw->roiY : draw->roiX;
    const int dim = vertical ? 2 : 1;
    if (int n = valuesAfter(argc, argv, flag[2], v, 2); n >= 0) {
        if (n < 2) return fail(message, "Error in -u%c arguments.", letter);
        *first = pos(v[0]);
        readAspect(v[1], &aspect, &specUnit, &graphUnit);
        // The ROI is checked after the aspect has been stored, so the new aspect is remembered
        // even when this fails.
        if (!ref || !ref->header) return fail(message, "Error finding %c ROI.", vertical ? 'Y' : 'X');
        *last = *first + static_cast<int>(aspectExtent(ref, dim, aspect, specUnit, graphUnit, draw, page));
        return 0;
    }
    // A remembered aspect moves the far edge alone; the near edge stays as the box already had it.
    if (aspect != 0) {
        if (!ref || !ref->header) return fail(message, "Error finding %c ROI.", vertical ? 'Y' : 'X');
        *last = *first + static_cast<int>(aspectExtent(ref, dim, aspect, specUnit, graphUnit, draw, page));
        return 0;
    }
    // The y range starts at the cell's y2, the lower of its two y bounds.
    if (const CellRecord *cell = vertical ? draw->cellY : draw->cellX) {
        *first = vertical ? cell->y2 : cell->x1;
        *last = vertical ? cell->y1 : cell->x2;
    }
    return 0;
}

}  // namespace

int getParmDefineCell(int argc, const char *const *argv, DrawState *draw, PageSetup *page, ContourSettings *cont,
                      char *message) {
    // Runs before the current cell is touched, so an error here leaves the cell selection as it
    // was.
    if (getParmRefGraph(argc, argv, 1, draw, page, cont, message)) return 1;
    RoiSystem &sys = roiSystem();
    intArgD(argc, argv, "-cell", &sys.currentCell);
    if (sys.currentCell < 0) return fail(message, "Cell ID must be non-negative.");
    setROIWindow(sys.currentWinID);
    CellRecord *cell = findOrAddCell(sys.currentCell);
    if (!cell) return fail(message, "Error Finding/Adding Cell %d.", sys.currentCell);
    // Counts definitions rather than cells, so defining the same cell again raises it too.
    // getParmCellCoords later copies the count into the cell as its stamp.
    ++sys.cellTotalCount;
    cell->winID = sys.currentWinID;
    return getParmKeyData(argc, argv, "-key", cell->keys, message) ? 1 : 0;
}

int getParmCellCoords(int argc, const char *const *argv, DrawState *draw, PageSetup *page, ContourSettings *cont,
                      char *message) {
    int wx[2], wy[2];
    // wx and wy hold the whole area that -subw divides and clipping keeps to: the data box on the
    // screen, or the page bounds scaled by unitsPerInch for page output.
    if (draw->target == kDrawScreen) {
        wx[0] = draw->dataBox[kX1];
        wx[1] = draw->dataBox[kX2];
        wy[0] = draw->dataBox[kY1];
        wy[1] = draw->dataBox[kY2];
        draw->stackLimits[0] = draw->drawableBox[kY1];
        draw->stackLimits[1] = draw->drawableBox[kY2];
    } else {
        const float s = page->unitsPerInch;
        wx[0] = static_cast<int>(page->pageX1 * s);
        wx[1] = static_cast<int>(page->pageX3 * s);
        wy[0] = static_cast<int>(page->pageY1 * s);
        wy[1] = static_cast<int>(page->pageY3 * s);
        draw->stackLimits[0] = wy[0];
        draw->stackLimits[1] = wy[1];
    }
    // With both flags given, -noclip wins because it is read last. With neither, the earlier
    // setting stays.
    if (flagLoc(argc, argv, "-clip")) draw->clipFlag = 1;
    if (flagLoc(argc, argv, "-noclip")) draw->clipFlag = 0;

    RoiSystem &sys = roiSystem();
    // The cell must exist by now; this function looks it up but does not add it.
    CellRecord *cell = findCell(sys.currentCell);
    if (!cell) return fail(message, "Error finding Cell %d.", sys.currentCell);

    int *box = draw->currentBox;
    // The box still holds the last extent, which axisExtent leaves in place where no option
    // applies. An error on either axis returns before the cell record is updated.
    if (axisExtent(argc, argv, false, wx, draw, page, cont, &box[kX1], &box[kX2], message)) return 1;
    if (axisExtent(argc, argv, true, wy, draw, page, cont, &box[kY1], &box[kY2], message)) return 1;

    if (draw->verboseFlag)
        std::fprintf(stderr, "DefineCell %d: Win: %d X: %d %d Y: %d %d Initial.\n", sys.currentCell, sys.currentWinID,
                     box[kX1], box[kX2], box[kY1], box[kY2]);
    const int dx = static_cast<int>(draw->xOffset), dy = static_cast<int>(draw->yOffset);
    box[kX1] += dx;
    box[kX2] += dx;
    box[kY1] += dy;
    box[kY2] += dy;
    // Clipping follows the offset so that a shifted box still ends inside the area: edges 90 and
    // 130 in an area of 0 to 100 become 90 and 100. The clamps need each area range to be in
    // rising order.
    if (draw->clipFlag) {
        box[kX1] = std::clamp(box[kX1], wx[0], wx[1]);
        box[kX2] = std::clamp(box[kX2], wx[0], wx[1]);
        box[kY1] = std::clamp(box[kY1], wy[0], wy[1]);
        box[kY2] = std::clamp(box[kY2], wy[0], wy[1]);
    }
    // Edges may arrive reversed, for instance from a negative width, so they are put in rising
    // order before the cell is updated.
    if (box[kX2] < box[kX1]) std::swap(box[kX1], box[kX2]);
    if (box[kY2] < box[kY1]) std::swap(box[kY1], box[kY2]);
    if (draw->verboseFlag)
        std::fprintf(stderr, "DefineCell %d: Win: %d X: %d %d Y: %d %d After Offset/Clip.\n", sys.currentCell,
                     sys.currentWinID, box[kX1], box[kX2], box[kY1], box[kY2]);
    updateCell(cell->id, cell, box);
    cell->stamp = sys.cellTotalCount;
    return 0;
}

}  // namespace vl
