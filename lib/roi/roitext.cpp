// Text, shapes, multi-ROI scatter plots and coordinate conversion.
#include "roi/roitext.h"

#include <X11/Xlib.h>
#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "format/specunit.h"
#include "graphics/gencolor.h"
#include "graphics/graphroi.h"
#include "graphics/plotroi.h"
#include "graphics/stackplot.h"
#include "roi/graphcoord.h"
#include "roi/roi.h"
#include "roi/roicmd.h"
#include "tcl/ptrstr.h"

namespace vl {

// Indexed by ShapeKind, so the order has to follow the enum: NO_SHAPE 0 gives "None" and
// TEXT_SHAPE 10 gives "Text". A new kind needs its name here and a larger array bound.
const char *const graphicNames[11] = {"None", "Point", "Line",    "Arrow",  "Box", "Cross",
                                      "Rec",  "XMark", "Diamond", "Circle", "Text"};

const char *shapeHelpName(int kind) {
    switch (kind) {
    case LINE_SHAPE: return "Lines";
    case BOX_SHAPE: return "Boxes";
    case CROSS_SHAPE: return "Crosses";
    case REC_SHAPE: return "Filled Rectangles";
    case XMARK_SHAPE: return "X-Marks";
    case DIAMOND_SHAPE: return "Diamonds";
    case CIRCLE_SHAPE: return "Circles";
    // Kinds without a plural of their own fall back to graphicNames. A kind outside 0 to
    // TEXT_SHAPE is mapped to entry 0, "None", so the array is not read past its ends.
    default: return graphicNames[kind >= 0 && kind <= TEXT_SHAPE ? kind : 0];
    }
}

namespace {

// The attribute makes the compiler check the arguments after message against the format string, as
// it does for printf.
int fail(char *message, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Formats the text into message and returns 1, so a caller can report and leave in one return
// statement. The buffer must hold roiTextSize bytes; longer text is cut there.
int fail(char *message, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, roiTextSize, format, args);
    va_end(args);
    return 1;
}

bool onPage(const DrawState *draw) { return draw->target == kDrawPage; }

// The words after a flag up to the next option.
std::vector<const char *> wordsAfter(int argc, const char *const *argv, const char *flag, bool *present) {
    // The returned pointers point into argv and own nothing, so they are good only while argv is.
    // For the words "line -x 1 5 -y 2", flag "-x" gives {"1", "5"}, because the scan ends at "-y".
    std::vector<const char *> out;
    const int loc = flagLoc(argc, argv, flag);
    *present = loc != 0;
    // A location of 0 stands for a missing flag, and starting at argc then skips the loop. The
    // present result lets a caller tell a flag without words from no flag.
    for (int i = loc ? loc + 1 : argc; i < argc && !isFlag(argv[i]); ++i) out.push_back(argv[i]);
    return out;
}

// Does nothing without a display and a graphics context. Width 0 asks X for its thin default line,
// which is what drawROILine sets again when it finishes.
void setScreenLineWidth(const WindowState *win, int width) {
    if (win && win->display && win->gc)
        XSetLineAttributes(win->display, win->gc, static_cast<unsigned>(width), LineSolid, CapButt, JoinBevel);
}

}  // namespace

// Draws one string through the callbacks of the window or of the page, then optionally records it
// as a cell. The position it used becomes the corner of currentBox, where a later command without
// coordinates starts.
int drawROIText(int, int argc, const char *const *argv, DrawState *draw, ColorSettings *color, PageSetup *page,
                char *message) {
    PlotTextFn textOp = draw->ops.plotText;
    TextSizeFn sizeOp = draw->ops.textSize;
    if (onPage(draw)) {
        textOp = page->ops.plotText;
        sizeOp = page->ops.textSize;
        psComment("Begin ROI Text.");
        psSetLinewidth(page->shapeLineWidth);
    }
    // Cell ID 0 means that no cell is recorded.
    int select = 0;
    intArgD(argc, argv, "-select", &select);
    std::string text;
    // The string takes in the words from -text to the end of the command, dash words included, so
    // -text belongs last. The words are joined with single spaces: -text Peak 12 draws "Peak 12".
    if (const int loc = flagLoc(argc, argv, "-text"))
        for (int i = loc + 1; i < argc; ++i) {
            if (!text.empty()) text += ' ';
            text += argv[i];
        }
    // Leaves room for the terminating zero within roiTextSize.
    if (text.size() > roiTextSize - 1) text.resize(roiTextSize - 1);
    // The values in currentBox already include the window offsets, because the end of this
    // function stores the final position. The offset is therefore added just to coordinates given
    // on the command line; adding it here would shift the text twice.
    float x = static_cast<float>(draw->currentBox[kX1]), y = static_cast<float>(draw->currentBox[kY1]);
    const char *coord = nullptr;
    if (ptrArgD(argc, argv, "-x", &coord)) x = getGraphX(coord, draw, page) + draw->xOffset;
    if (ptrArgD(argc, argv, "-y", &coord)) y = getGraphY(coord, draw, page) + draw->yOffset;
    flagLoc(argc, argv, "-symbol");
    flagLoc(argc, argv, "-nosymbol");
    if (draw->verboseFlag)
        std::fprintf(stderr, "DrawText X: %g Y: %g Justify: %d Rotation: %g Text: %s\n", x, y, draw->justification,
                     draw->rotation, text.c_str());
    // Without a text callback nothing is drawn, but the cell and currentBox are still updated.
    if (textOp)
        textOp(text.c_str(), draw->fontSize, color->foreground, color->background, draw->justification, draw->boxFlag,
               x, y, draw->rotation);
    if (select) {
        // The size stays 0 by 0 when there is no callback to measure the text, and the cell then
        // shrinks to a point.
        float w = 0, h = 0;
        if (sizeOp) sizeOp(text.c_str(), &w, &h, draw->fontSize);
        if (select < 0) return fail(message, "Cell ID must be non-negative.");
        CellRecord *cell = findOrAddCell(select);
        if (!cell) return fail(message, "Error Finding/Adding Cell %d.", select);
        ++roiSystem().cellTotalCount;
        if (getParmKeyData(argc, argv, "-key", cell->keys, message)) return 1;
        // The order is x1, x2, y1, y2, and the text reaches up from y because smaller y is higher.
        // Text 40 wide and 12 high at (100, 50) gives {100, 140, 38, 50}.
        const int box[4] = {static_cast<int>(x), static_cast<int>(x + w), static_cast<int>(y - h), static_cast<int>(y)};
        updateCell(select, cell, box);
    }
    // Puts back the thin width, so that later page output is not drawn with the shape width.
    if (onPage(draw)) psSetLinewidth(page->thinLineWidth);
    draw->currentBox[kX1] = static_cast<int>(x);
    draw->currentBox[kY1] = static_cast<int>(y);
    return 0;
}

// Draws one or more shapes of one kind, each from a pair of x and a pair of y values, or a single
// shape over currentBox when no coordinates are given. Window and page share the geometry and
// differ in the callbacks and in how an outline is made.
int drawROILine(int kind, int argc, const char *const *argv, WindowState *win, DrawState *draw, ColorSettings *color,
                PageSetup *page, char *message) {
    const bool page2 = onPage(draw);
    PlotVecFn vec = page2 ? page->ops.plotVec : draw->ops.plotVec;
    PlotVecFn rec = page2 ? page->ops.plotRec : draw->ops.plotRec;
    // The page has no box callback here: its outlines are built from four line segments inside one
    // path.
    PlotVecFn box = page2 ? nullptr : draw->ops.plotBox;
    PlotShapeFn diamond = page2 ? page->ops.plotDiamond : draw->ops.plotDiamond;
    PlotShapeFn circle = page2 ? page->ops.plotCir : draw->ops.plotCir;
    const char *name = graphicNames[kind >= 0 && kind <= TEXT_SHAPE ? kind : 0];
    if (page2) {
        char comment[64];
        std::snprintf(comment, sizeof comment, "Begin ROI Shape %s.", argc > 0 ? argv[0] : name);
        psComment(comment);
        psSetLinewidth(page->shapeLineWidth);
    } else if (draw->shapeLineWidth) {
        setScreenLineWidth(win, draw->shapeLineWidth);
    }
    // Filled rectangles start out filled and the other kinds do not. As -nofill is tested last, it
    // wins when both flags are given.
    int fill = kind == REC_SHAPE ? 1 : 0;
    if (flagLoc(argc, argv, "-fill")) fill = 1;
    if (flagLoc(argc, argv, "-nofill")) fill = 0;

    bool hasX = false, hasY = false;
    const std::vector<const char *> xs = wordsAfter(argc, argv, "-x", &hasX);
    const std::vector<const char *> ys = wordsAfter(argc, argv, "-y", &hasY);
    // Exits after this point go through finish, which undoes the line width set above. A new early
    // return has to use it too, or the next drawing inherits the width.
    auto finish = [&](int status) {
        if (page2)
            psSetLinewidth(page->thinLineWidth);
        else
            setScreenLineWidth(win, 0);
        return status;
    };
    // One shape takes two x and two y values, so both lists must be equally long, even and not
    // empty. "-x 10 50 60 90 -y 5 20 30 40" gives two shapes, (10,5) to (50,20) and (60,30) to
    // (90,40).
    if ((hasX || hasY) && (xs.size() != ys.size() || xs.size() % 2 != 0 || xs.empty()))
        return finish(fail(message, "bad or missing -x/-y coords."));

    const size_t shapes = xs.empty() ? 1 : xs.size() / 2;
    const int fg = color->foreground;
    float last[4] = {0, 0, 0, 0};
    for (size_t s = 0; s < shapes; ++s) {
        float x1, x2, y1, y2;
        if (xs.empty()) {
            // No offset is added here, since currentBox holds positions that already include it.
            x1 = static_cast<float>(draw->currentBox[kX1]);
            x2 = static_cast<float>(draw->currentBox[kX2]);
            y1 = static_cast<float>(draw->currentBox[kY1]);
            y2 = static_cast<float>(draw->currentBox[kY2]);
        } else {
            x1 = getGraphX(xs[2 * s], draw, page) + draw->xOffset;
            x2 = getGraphX(xs[2 * s + 1], draw, page) + draw->xOffset;
            y1 = getGraphY(ys[2 * s], draw, page) + draw->yOffset;
            y2 = getGraphY(ys[2 * s + 1], draw, page) + draw->yOffset;
        }
        if (draw->verboseFlag) std::fprintf(stderr, "Draw%s X: %g %g Y: %g %g FG: %d\n", name, x1, x2, y1, y2, fg);
        // Sorted corners suit the kinds for which the corner order carries no meaning. Lines and
        // circles get the coordinates as given: sorting a line from (0,10) to (10,0) would turn it
        // into the other diagonal, (0,0) to (10,10).
        const float ox1 = std::min(x1, x2), ox2 = std::max(x1, x2), oy1 = std::min(y1, y2), oy2 = std::max(y1, y2);
        switch (kind) {
        case LINE_SHAPE:
            if (vec) vec(fg, x1, y1, x2, y2);
            break;
        case BOX_SHAPE:
            if (fill) {
                if (rec) rec(fg, ox1, oy1, ox2, oy2);
            } else if (page2) {
                // The four segments lie between psNewPath and psClosePath so that they form one
                // closed outline and not four loose strokes.
                psNewPath();
                vec(fg, ox1, oy2, ox1, oy1);
                vec(fg, ox1, oy1, ox2, oy1);
                vec(fg, ox2, oy1, ox2, oy2);
                vec(fg, ox2, oy2, ox1, oy2);
                psClosePath();
            } else if (box) {
                box(fg, ox1, oy1, ox2, oy2);
            }
            break;
        case CROSS_SHAPE:
            if (vec) {
                // The two strokes run through the middle of the box: corners (10,20) and (30,40)
                // give a vertical at x 20 and a horizontal at y 30.
                vec(fg, (ox1 + ox2) / 2, oy1, (ox1 + ox2) / 2, oy2);
                vec(fg, ox1, (oy1 + oy2) / 2, ox2, (oy1 + oy2) / 2);
            }
            break;
        case REC_SHAPE:
            if (fill) {
                if (rec) rec(fg, ox1, oy1, ox2, oy2);
            } else if (page2) {
                psNewPath();
                vec(fg, ox1, oy2, ox1, oy1);
                vec(fg, ox1, oy1, ox2, oy1);
                vec(fg, ox2, oy1, ox2, oy2);
                vec(fg, ox2, oy2, ox1, oy2);
                psClosePath();
            } else if (box) {
                box(fg, ox1, oy1, ox2, oy2);
            }
            break;
        case XMARK_SHAPE:
            if (vec) {
                vec(fg, ox1, oy1, ox2, oy2);
                vec(fg, ox1, oy2, ox2, oy1);
            }
            break;
        case DIAMOND_SHAPE:
            if (diamond) diamond(fg, fill, ox1, oy1, ox2, oy2);
            break;
        case CIRCLE_SHAPE:
            if (circle) circle(fg, fill, x1, y1, x2, y2);
            break;
        // The remaining kinds draw nothing here, but their coordinates still end up in currentBox.
        default: break;
        }
        last[0] = x1;
        last[1] = x2;
        last[2] = y1;
        last[3] = y2;
    }
    // After several shapes the last one sets currentBox, with its corners in the order given and
    // fractions cut off. A following command without coordinates works on that box.
    for (int i = 0; i < 4; ++i) draw->currentBox[i] = static_cast<int>(last[i]);
    return finish(0);
}

// Plots ROIs against each other in consecutive pairs, at most four pairs. It gathers data pointers
// and counts, checks them, finds the limits and only then draws, so a bad option leaves the window
// untouched. The limits used are returned as text in result.
int drawROIScatter(int argc, const char *const *argv, const DrawRecords &r, char *message, char *result) {
    if (flagLoc(argc, argv, "-help")) return 0;
    DrawState *draw = r.draw;
    ColorSettings *color = r.color;
    const ColorEntry *table = color->colorDB ? color->colorDB : defColorDBase;
    const int tableCount = color->colorDB ? color->colorDBCount : kBuiltinColors;
    // All 256 entries start as blue, and names from -colorList replace them from the front. Names
    // past the 256th are ignored, and the size matches the colour count passed to scatPlotN64.
    std::vector<int> colours(256, getColorIDFromName("blue", table, tableCount));
    bool present = false;
    const std::vector<const char *> names = wordsAfter(argc, argv, "-colorList", &present);
    for (size_t i = 0; i < names.size() && i < colours.size(); ++i)
        colours[i] = getColorIDFromName(names[i], table, tableCount);

    std::vector<float *> lists;
    std::vector<int64_t> counts, maxCounts;
    const ROIRecord *lastROI = nullptr;
    for (const char *word : wordsAfter(argc, argv, "-roiList", &present)) {
        int id = -1;
        // A word that is not a number leaves the ID at -1, which is then looked up like any other
        // ID.
        std::sscanf(word, "%d", &id);
        const ROIRecord *roi = findROI(id);
        if (!roi) return fail(message, "ROI Scatter Plot Error Finding ROI %d.", id);
        // Just the first eight are kept, but later IDs are still looked up. The pointers are
        // borrowed from the ROIs, whose data must stay in place until the plot is done.
        if (lists.size() < 8) {
            lists.push_back(roi->data.get());
            counts.push_back(roi->length);
            maxCounts.push_back(roi->length);
        }
        lastROI = roi;
    }
    // The words are counted again because lists stops growing at eight and could not show that too
    // many were given.
    const int items = static_cast<int>(wordsAfter(argc, argv, "-roiList", &present).size());
    if (items == 0 || items % 2 != 0 || items > 8)
        return fail(message, "ROI Scatter Plot Error: Bad -roi ROI Count %d.", items);
    auto pairUp = [&] {
        // Both members of a pair need the same number of points, so the shorter one decides: 1000
        // and 800 become 800 and 800. Writing the test as i + 1 < size avoids an unsigned wrap
        // when the list is empty.
        for (size_t i = 0; i + 1 < counts.size(); i += 2)
            counts[i] = counts[i + 1] = std::min(counts[i], counts[i + 1]);
    };
    pairUp();
    const std::vector<const char *> ns = wordsAfter(argc, argv, "-n", &present);
    if (present) {
        // -n needs one value per ROI, not one per pair. The values replace the ROI lengths and are
        // then paired again, so "-n 500 300" plots 300 points.
        if (ns.size() != counts.size()) return fail(message, "ROI Scatter Plot Error: Bad -n Value Count.");
        for (size_t i = 0; i < ns.size(); ++i) {
            long n = 0;
            std::sscanf(ns[i], "%ld", &n);
            counts[i] = n;
        }
        pairUp();
    }
    const std::vector<const char *> vecs = wordsAfter(argc, argv, "-vec", &present);
    if (present) {
        if (vecs.size() != lists.size()) return fail(message, "ROI Scatter Plot Error: Bad -vec Pointer Count.");
        for (size_t i = 0; i < vecs.size(); ++i) {
            // The ROI lengths say nothing about memory outside the ROIs, so -vec requires
            // explicit, positive counts from -n.
            if (counts[i] <= 0 || ns.empty()) return fail(message, "ROI Scatter Plot Error: Bad -n Vector Length.");
            void *address = nullptr;
            int type = 0, size = 0;
            TallyBlock block;
            // The block tells how many bytes remain behind the address, and a float takes four.
            // With 4000 bytes left, a count of 1000 passes and 1001 is refused.
            if (parseLivePtrName(vecs[i], &address, &type, &size, &block) != 0 ||
                (address && block.bytesLeft / 4 < counts[i]))
                return fail(message, "ROI Scatter Plot Error: Bad -vec Pointer %s.", vecs[i]);
            lists[i] = static_cast<float *>(address);
        }
    } else {
        // The ROIs themselves: a count can take no more than a ROI holds.
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i] > maxCounts[i]) return fail(message, "ROI Scatter Plot Error: Bad -n Vector Length.");
    }

    // One range is taken over all the lists, so both axes start with the same limits unless
    // options change them. The first flag seeds lo and hi from real data; otherwise the starting 0
    // would be drawn into the range.
    float lo = 0, hi = 0;
    bool first = true;
    for (size_t i = 0; i < lists.size(); ++i)
        for (int64_t k = 0; lists[i] && k < counts[i]; ++k) {
            const float v = lists[i][k];
            if (first || v < lo) lo = v;
            if (first || v > hi) hi = v;
            first = false;
        }
    // Five percent of the range is added at both ends to keep points off the frame: data from 0 to
    // 100 give limits of -5 and 105.
    const float margin = 0.05f * (hi - lo);
    float limits[4] = {lo - margin, hi + margin, lo - margin, hi + margin};
    const char *limitFlags[4] = {"-hMin", "-hMax", "-vMin", "-vMax"};
    for (int i = 0; i < 4; ++i) {
        const char *text = nullptr;
        // A missing option, the word Auto in any case, or text that is not a number leaves the
        // computed limit in place.
        if (ptrArgD(argc, argv, limitFlags[i], &text) && strcasecmp(text, "Auto") != 0)
            std::sscanf(text, "%f", &limits[i]);
    }
    // Stored before roiAxis is called, which receives the same records and so can find the new
    // limits there.
    for (int i = 0; i < 4; ++i) r.cont->scatterLimits[i] = limits[i];
    int pointSize = 1;
    intArgD(argc, argv, "-pntSize", &pointSize);

    const int *box = draw->currentBox;
    // The background goes down first, then the axis, the points and the frame, so later items lie
    // on top. A negative background colour leaves the old contents standing.
    if (draw->ops.plotRec && color->background >= 0)
        draw->ops.plotRec(color->background, static_cast<float>(box[kX1]), static_cast<float>(box[kY1]),
                          static_cast<float>(box[kX2]), static_cast<float>(box[kY2]));
    // With several ROIs, the axis is that of the last one in the list.
    if (lastROI) roiAxis(lastROI, r);
    if (!r.axis->axisOnlyFlag && draw->ops.plotPnt) {
        if (scatPlotN64(lists.data(), counts.data(), 0, box[kX1], box[kX2], box[kY1], 0, limits[0], limits[1],
                        limits[2], limits[3], box[kY2], items / 2, colours.data(), 256, pointSize, draw->ops.plotPnt))
            return fail(message, "ROI Scatter Plot Error Generating Graphics.");
    }
    if (draw->boxFlag && draw->ops.plotVec) {
        const float x1 = static_cast<float>(box[kX1]), x2 = static_cast<float>(box[kX2]);
        const float y1 = static_cast<float>(box[kY1]), y2 = static_cast<float>(box[kY2]);
        const int fg = color->foreground;
        draw->ops.plotVec(fg, x1, y2, x1, y1);
        draw->ops.plotVec(fg, x1, y1, x2, y1);
        draw->ops.plotVec(fg, x2, y1, x2, y2);
        draw->ops.plotVec(fg, x2, y2, x1, y2);
    }
    // Returns the limits in use, so the caller also learns those that were computed from the data.
    std::snprintf(result, roiTextSize, "hMin %.4e hMax %.4e vMin %.4e vMax %.4e", limits[0], limits[1], limits[2],
                  limits[3]);
    return 0;
}

// Turns -x and -y into window positions or, when the command word is pix2spec in any case, further
// into spectral units. Both ways begin with getGraphX or getGraphY plus the window offset.
int spec2pixROI(int argc, const char *const *argv, DrawState *draw, PageSetup *page, char *result) {
    // With neither -x nor -y the result stays an empty string.
    result[0] = '\0';
    const bool toSpec = argc > 0 && strcasecmp(argv[0], "pix2spec") == 0;
    const char *units = "pts";
    ptrArgD(argc, argv, "-units", &units);
    const char *xText = nullptr, *yText = nullptr;
    const bool hasX = ptrArgD(argc, argv, "-x", &xText) != 0;
    const bool hasY = ptrArgD(argc, argv, "-y", &yText) != 0;
    double xv = 0, yv = 0;
    if (hasX) {
        xv = getGraphX(xText, draw, page) + draw->xOffset;
        if (toSpec) {
            const ROIRecord *roi = draw->roiX;
            const CellRecord *cell = draw->cellX;
            if (roi && cell && roi->header) {
                // A cell of zero width would divide by zero, so its span counts as 1.
                const int span = cell->x2 == cell->x1 ? 1 : cell->x2 - cell->x1;
                // Maps the cell edges to the first and last point, counted from 1. With 512 points
                // in a cell from x 100 to 611, x 100 gives point 1, 355 gives 256 and 611 gives
                // 512.
                const float pt = static_cast<float>((roi->size[0] - 1) * (xv - cell->x1) / span + 1);
                xv = rPnt2spec(roi->header.get(), 1, units, pt);
            } else {
                // Without an ROI, a cell or a header there is nothing to convert with, and the
                // answer is 0 instead of an error.
                xv = 0;
            }
        }
    }
    if (hasY) {
        yv = getGraphY(yText, draw, page) + draw->yOffset;
        if (toSpec) {
            const ROIRecord *roi = draw->roiY;
            const CellRecord *cell = draw->cellY;
            if (roi && cell && roi->header) {
                // The y axis runs the other way: point 1 lies at y1 and the last point at y2, so
                // the span is y1 - y2. With 256 points, y1 400 and y2 145, y 400 gives point 1 and
                // y 145 gives 256.
                const int span = cell->y1 == cell->y2 ? 1 : cell->y1 - cell->y2;
                const float pt = static_cast<float>((roi->size[1] - 1) * (cell->y1 - yv) / span + 1);
                yv = rPnt2spec(roi->header.get(), 2, units, pt);
            } else {
                yv = 0;
            }
        }
    }
    // Two values come back in x, y order, a single one alone, so the caller has to know which
    // options it passed.
    if (hasX && hasY)
        std::snprintf(result, roiTextSize, "%f %f", xv, yv);
    else if (hasX)
        std::snprintf(result, roiTextSize, "%f", xv);
    else if (hasY)
        std::snprintf(result, roiTextSize, "%f", yv);
    return 0;
}

}  // namespace vl
