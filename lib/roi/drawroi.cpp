// Drawing one ROI into its cell: 1D traces, contours, pixel maps, dots,
// scatter plots, contour lists and stacks, with frame and axes; the page's
// spectral-parameter hook and the saving of the drawn region as an image.
#include "roi/drawroi.h"

#include <X11/Xutil.h>
#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "core/pipeopen.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "graphics/conrec.h"
#include "graphics/gif.h"
#include "graphics/graphroi.h"
#include "graphics/pixmapgen.h"
#include "graphics/plotroi.h"
#include "graphics/setlevels.h"
#include "graphics/stackplot.h"
#include "roi/roi1d.h"
#include "roi/roicmd.h"

namespace vl {

namespace {

// The plot whose spectral parameters were last added, and the bounds of
// the last region saved as an image.
int lastPlotID = -1;
// Held in the order x1, y1, x2, y2, with -1 for no region. saveCurrentPixmap clears them on each
// call and passes them on to be filled for a GIF, but not for a coordinate file.
int pixelBounds[4] = {-1, -1, -1, -1};

int fail(char *message, const char *format, ...) __attribute__((format(printf, 2, 3)));
int fail(char *message, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, roiTextSize, format, args);
    va_end(args);
    return 1;
}

// The frame of the drawing box in the foreground colour.
void drawFrame(const DrawRecords &r, PlotVecFn vec, float x1, float x2, float y1, float y2) {
    // On the page the four sides form one path in the thick line width, and the thin width is put
    // back afterwards. On the screen they are drawn as plain lines.
    const bool page = r.draw->target == kDrawPage;
    const int fg = r.color->foreground;
    if (page) {
        psSetLinewidth(r.page->thickLineWidth);
        psNewPath();
    }
    // Each side starts where the one before it ended and the last returns to the first corner, so
    // the path on the page closes on itself.
    vec(fg, x1, y2, x1, y1);
    vec(fg, x1, y1, x2, y1);
    vec(fg, x2, y1, x2, y2);
    vec(fg, x2, y2, x1, y2);
    if (page) {
        psClosePath();
        psSetLinewidth(r.page->thinLineWidth);
    }
}

void setScreenLineWidth(const WindowState *win, int width) {
    // Without a display or a graphics context there is nothing to set, so the call does nothing.
    if (win && win->display && win->gc)
        XSetLineAttributes(win->display, win->gc, static_cast<unsigned>(width), LineSolid, CapButt, JoinBevel);
}

// The units text of an axis side.
std::string unitsText(const AxisSettings *axis, int side, const float *hdr, int dim) {
    // A unit code of -1 means none was chosen. The axis is then in ppm if the header flag for this
    // dimension is set, and in points if not.
    if (axis->units[side] != -1) {
        char label[64] = "";
        getSpecLabel(axis->units[side], label);
        return label;
    }
    return getParm(hdr, NDFTFLAG, dim) != 0.0f ? "ppm" : "Pts";
}

// A contour grid of the ROI matrix, released when it goes.
struct ContourGrid {
    // Stays null until conrecInit has built the grid, so the destructor can tell whether there is
    // something to release. nx and ny must keep the sizes the grid was built with.
    float **rows = nullptr;
    float *xs = nullptr;
    float *ys = nullptr;
    int nx = 0, ny = 0;
    ~ContourGrid() {
        if (rows) conrecFree(&rows, &xs, &ys, nx, ny);
    }
};

}  // namespace

// Stands in for the drawing function of a contour plot and prints each segment: both ends, the
// midpoint and the level. A segment from 1 2 to 3 6 has the midpoint 2 4. The coordinates are
// matrix points, because drawROI sets up the grid that way for this mode.
int listContVec(int level, float x1, float y1, float x2, float y2) {
    std::fprintf(stderr, "%9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %3d\n", x1, y1, x2, y2, (x1 + x2) / 2, (y1 + y2) / 2,
                 level);
    return 0;
}

int roiAxis(const ROIRecord *roi, const DrawRecords &r) {
    const DrawState *draw = r.draw;
    const ContourSettings *cont = r.cont;
    const AxisSettings *axis = r.axis;
    const int colour = r.color->axisColor, grid = r.color->gridColor;
    float x1 = static_cast<float>(draw->currentBox[kX1]), x2 = static_cast<float>(draw->currentBox[kX2]);
    float y1 = static_cast<float>(draw->currentBox[kY1]), y2 = static_cast<float>(draw->currentBox[kY2]);
    if (draw->xOffset != 0) {
        x1 += draw->xOffset;
        x2 += draw->xOffset;
    }
    if (draw->yOffset != 0) {
        y1 += draw->yOffset;
        y2 += draw->yOffset;
    }
    // The page has one axis function, so the tilt flag matters on the screen alone.
    auto axisFn = draw->target == kDrawPage ? plotROIAxis : axis->tiltFlag ? drawROIAxisTilt : drawROIAxis;
    const float *hdr = roi->header.get();
    if (!hdr) return 0;
    const bool scatter = cont->drawMode == kDrawScatter;
    const bool oneD = cont->drawMode == kDraw1D;
    // May be null; the y axis of a scatter plot then runs from 0 to 0.
    const ROIRecord *second = findROI(cont->roiID2);

    // Draws one horizontal side and returns the values at its two ends, so that the grid lines can
    // use the same range. In a scatter plot the axis spans the intensities of the ROI, otherwise
    // the spectral positions of its first and last points.
    auto horizontal = [&](int side, int mode) {
        std::string label;
        float w1, w2;
        if (scatter) {
            label = "Intensity";
            w1 = roi->dataMin;
            w2 = roi->dataMax;
        } else {
            const std::string units = unitsText(axis, side, hdr, 1);
            label = std::string(getParmStr(hdr, NDLABEL, 1)) + " " + units;
            w1 = iPnt2spec(hdr, 1, 1, units.c_str());
            w2 = iPnt2spec(hdr, 1, roi->size[0], units.c_str());
        }
        axisFn(side, mode, colour, label.c_str(), r.manual, x1, x2, y1, y2, w1, w2);
        return std::pair<float, float>(w1, w2);
    };
    auto vertical = [&](int side, int mode) {
        std::string label;
        float w1, w2;
        char text[64];
        // The height of a 1D trace is an intensity, so the axis runs between the first and last
        // display levels instead of spectral positions.
        if (oneD) {
            std::snprintf(text, sizeof text, "ROI %d", cont->roiID2);
            label = text;
            w1 = cont->firstLevel;
            w2 = cont->lastLevel;
        } else if (scatter) {
            label = "Intensity";
            w1 = second ? second->dataMin : 0;
            w2 = second ? second->dataMax : 0;
        } else {
            const std::string units = unitsText(axis, side, hdr, 2);
            label = std::string(getParmStr(hdr, NDLABEL, 2)) + " " + units;
            w1 = iPnt2spec(hdr, 2, 1, units.c_str());
            w2 = iPnt2spec(hdr, 2, roi->size[1], units.c_str());
        }
        axisFn(side, mode, colour, label.c_str(), r.manual, x1, x2, y1, y2, w1, w2);
        return std::pair<float, float>(w1, w2);
    };
    // Settles the grid for the first side of a pair. Its own mode is used if set; if neither side
    // has one, 1 is used; if just the other side has one, 0 is passed and the second grid call
    // uses that mode. With top 0 and bottom 2 the two calls get 0 and 2; with both 0 they get 1
    // and 0.
    auto gridMode = [](int own, int other) { return own != 0 ? own : other == 0 ? 1 : 0; };

    auto top = horizontal(kAxisTop, axis->mode[kAxisTop]);
    // The side codes -1 and -2 ask for the x and y grids in place of an axis.
    if (axis->xGridFlag)
        axisFn(-1, gridMode(axis->mode[kAxisTop], axis->mode[kAxisBottom]), grid, "", r.manual, x1, x2, y1, y2,
               top.first, top.second);
    auto bottom = horizontal(kAxisBottom, axis->mode[kAxisBottom]);
    if (axis->xGridFlag)
        axisFn(-1, axis->mode[kAxisBottom], grid, "", r.manual, x1, x2, y1, y2, bottom.first, bottom.second);
    auto left = vertical(kAxisLeft, axis->mode[kAxisLeft]);
    if (axis->yGridFlag)
        axisFn(-2, gridMode(axis->mode[kAxisLeft], axis->mode[kAxisRight]), grid, "", r.manual, x1, x2, y1, y2,
               left.first, left.second);
    auto right = vertical(kAxisRight, axis->mode[kAxisRight]);
    if (axis->yGridFlag)
        axisFn(-2, axis->mode[kAxisRight], grid, "", r.manual, x1, x2, y1, y2, right.first, right.second);
    return 0;
}

int roiPlotParams(const ROIRecord *roi, PageSetup *page) {
    const int id = psGetPlotID();
    // The command runs once per plot. The id is stored before the work starts, so a failed attempt
    // is not repeated for the same plot.
    if (id == lastPlotID) return 0;
    lastPlotID = id;
    // The command comes from the environment; when it is unset or "None" in any case, the plot is
    // left as it is.
    const char *command = std::getenv("NMR_PLOTINFO");
    if (!command || strcasecmp(command, "None") == 0) return 0;
    const bool standard = page->out == stdout || page->out == stderr;
    // The command works on the plot file by name, so what has been written must reach the disk and
    // the file be closed first. Standard output and error are flushed but stay open.
    if (page->out) {
        std::fflush(page->out);
        if (!standard) std::fclose(page->out);
    }
    // Each file name goes to the shell as one single-quoted word.
    auto quote = [](const std::string &text) {
        std::string q = "'";
        // A quote in a name ends the quoted word, adds an escaped quote and starts a new one, so
        // it's becomes 'it'\''s'.
        for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    const std::string line =
        std::string(command) + " -plotName " + quote(page->plotName) + " -specName " + quote(roi->inName);
    if (winSysCall(line.c_str(), 0, 1) != 0) {
        std::fprintf(stderr, "Error Adding Spectral Parameters to Plot:\n");
        std::fprintf(stderr, " %s\n", line.c_str());
    }
    if (!standard) {
        // Opened for appending so that the plot goes on after whatever the command added.
        page->out = std::fopen(page->plotName, "a");
        if (!page->out) return 1;
    }
    return 0;
}

int drawROI(ROIRecord *roi, const DrawRecords &r, char *message) {
    DrawState *draw = r.draw;
    PageSetup *page = r.page;
    ContourSettings *cont = r.cont;
    ColorSettings *color = r.color;
    const bool onPage = draw->target == kDrawPage;
    const ROIRecord *second = findROI(cont->roiID2);
    const ROIRecord *third = findROI(cont->roiID3);

    // The spectral offsets move this drawing while the stored box stays where it is.
    const float x1 = static_cast<float>(draw->currentBox[kX1] + draw->xOffSpec);
    const float x2 = static_cast<float>(draw->currentBox[kX2] + draw->xOffSpec);
    const float y1 = static_cast<float>(draw->currentBox[kY1] + draw->yOffSpec);
    const float y2 = static_cast<float>(draw->currentBox[kY2] + draw->yOffSpec);

    // The levels first, so that counts the table cannot hold leave the box
    // untouched.
    const ROIRecord *levelROI = cont->drawMode == kDrawScatter && third ? third : roi;
    float levels[kMaxLevels];
    // Local copies, because setLevels takes them by address; the counts in the settings keep what
    // the user asked for.
    int plus = cont->plusCount, minus = cont->minusCount;
    if (setLevels(levels, &plus, &minus, levelROI->dataMin, levelROI->dataMax, cont->firstLevel, cont->lastLevel,
                  cont->levelFactor))
        return fail(message, "Too many contour levels (at most %d).", kMaxLevels);

    ContVecFn contVec;
    PlotVecFn vec, rec;
    PlotPntFn pnt, pnt2;
    using AxisVec = int (*)(int, float, float, float, float);
    AxisVec axisVec;
    int dotSize;
    // From here on the drawing calls go through these function pointers, so that most modes below
    // need not know whether they draw on the screen or the page.
    if (!onPage) {
        contVec = draw->ops.contVec;
        vec = draw->ops.plotVec;
        rec = draw->ops.plotRec;
        pnt = draw->ops.plotPnt;
        pnt2 = draw->ops.plotPnt2;
        setPlaneMask(~0UL);
        setDrawMode(3);
        axisVec = roiAxisVecP;
        dotSize = 1;
    } else {
        // This stays set in the colour record after the drawing.
        if (page->colorMode == kPaperBW) color->scheme = 1;
        contVec = page->ops.contVec;
        vec = page->ops.plotVec;
        rec = page->ops.plotRec;
        pnt = page->ops.plotPnt;
        pnt2 = page->ops.plotPnt2;
        // Must come before anything is drawn for this ROI, because it may close and reopen the
        // file that page->out writes to.
        roiPlotParams(roi, page);
        // A dot is 1/72 inch and at least one unit: at 600 units per inch it is 8 units.
        dotSize = std::max(1, static_cast<int>(page->unitsPerInch / 72));
        axisVec = psPlotAxisVec;
    }

    // A negative background means no fill. The fill comes first because it would cover whatever
    // was already in the box.
    if (color->background >= 0 && rec) rec(color->background, x1, y1, x2, y2);
    if (draw->boxFlag && vec) drawFrame(r, vec, x1, x2, y1, y2);

    ContourGrid grid;
    grid.nx = roi->size[0];
    grid.ny = roi->size[1];
    // A contour listing gets its grid in point numbers, 1 to nx and 1 to ny. The drawing modes get
    // pixel positions with y2 ahead of y1, so the first row lies at y2 and the last at y1.
    const bool listMode = cont->drawMode == kDrawLineContour;
    const int status =
        listMode ? conrecInit(roi->data.get(), 1, grid.nx, 1, grid.ny, &grid.rows, 1, static_cast<float>(grid.nx), 1,
                              static_cast<float>(grid.ny), &grid.xs, &grid.ys, grid.nx, grid.ny)
                 : conrecInit(roi->data.get(), 1, grid.nx, 1, grid.ny, &grid.rows, x1, x2, y2, y1, &grid.xs, &grid.ys,
                              grid.nx, grid.ny);
    if (status) {
        fail(message, "Error initializing contours.");
        return status;
    }

    // Planes 1 and 2 pick the first and second overlay mask. Any other number, or a missing mask
    // table, gives no overlay.
    const unsigned long overlay = draw->overlayMasks && (color->overlayPlane == 1 || color->overlayPlane == 2)
                                      ? static_cast<unsigned long>(draw->overlayMasks[color->overlayPlane - 1])
                                      : 0UL;
    if (!onPage) {
        setSpecColors(color->plusColor, color->minusColor, cont->drawMode == kDrawPixmap ? color->background : -1, plus,
                      minus, color->plusRampCount, color->minusRampCount, overlay);
        if (draw->verboseFlag) showSpecColors(plus + minus);
    } else {
        psSetSpecColors();
    }
    // The pixel map and scatter calls below are given a mapping function but no levels, so the
    // levels are handed over here first.
    setROIZGrid(levels, plus, minus);
    setDrawMode(color->xDrawMode);

    const bool dataOn = !r.axis->axisOnlyFlag;
    // A negative colour means none was chosen, and the foreground stands in for it.
    const int traceColour = color->plusColor >= 0 ? color->plusColor : color->foreground;
    resetFG();
    switch (cont->drawMode) {
    case kDraw1D: {
        roiAxis(roi, r);
        // The value -1 tells the trace functions to leave out the zero line.
        const int zero = r.axis->zeroFlag ? color->gridColor : -1;
        if (!dataOn) break;
        if (onPage) {
            plotROI1D(draw, page, roi->data.get(), roi->size[0], x1, x2, cont->firstLevel, cont->lastLevel, y1, y2,
                      cont->orientation1D, zero, traceColour, axisVec);
            break;
        }
        // A second trace needs a valid ROI other than the first. The first call then leaves out
        // its fill colours and the second call passes them, along with both data sets' shared
        // level range.
        const bool compare = second && second->id >= 1 && second != roi;
        drawROI1DP(r.win, draw, roi->data.get(), 1, compare, cont->firstLevel, cont->lastLevel, roi->size[0], x1, x2,
                   y1, y2, cont->orientation1D, zero, traceColour, compare ? -1 : color->plusFill,
                   compare ? -1 : color->minusFill, r.axis->zeroFlag, axisVec);
        if (compare) {
            const int colour2 = color->minusColor >= 0 ? color->minusColor : color->foreground;
            drawROI1DP(r.win, draw, second->data.get(), 2, 1, cont->firstLevel, cont->lastLevel, second->size[0], x1,
                       x2, y1, y2, cont->orientation1D, zero, colour2, color->plusFill, color->minusFill, 0, axisVec);
        }
        break;
    }
    case kDrawContour:
    case kDrawLineContour:
        roiAxis(roi, r);
        // A listing is still produced when only the axes are asked for, since its output is text
        // and not part of the picture.
        if (!dataOn && !listMode) break;
        if (onPage) {
            psSetLinewidth(-1);
            psSetLinetype(0);
            psComment("Begin contour plot.");
        } else if (draw->lineWidth2D) {
            setScreenLineWidth(r.win, draw->lineWidth2D);
        }
        // Drawing and listing trace the same levels and differ in the function that receives each
        // segment.
        conrec(grid.rows, levels, grid.xs, grid.ys, grid.nx, grid.ny, plus + minus, listMode ? listContVec : contVec,
               draw->ops.testMouse);
        // The line settings changed for the contours are put back, so that frames and axes drawn
        // later do not inherit them.
        if (onPage) {
            psComment("End contour plot.");
            psSetLinewidth(page->thinLineWidth);
            psSetLinetype(1);
        } else {
            setScreenLineWidth(r.win, 0);
        }
        break;
    case kDrawPixmap:
        if (dataOn) {
            if (onPage) {
                psPlotImage(roi->data.get(), grid.nx, grid.ny, static_cast<int>(x1), static_cast<int>(y1),
                            static_cast<int>(x2), static_cast<int>(y2), draw->ops.mapFunc2);
                psResetColors();
            } else {
                // Both edges belong to the box, so x from 100 to 199 is 100 pixels wide.
                const int w = static_cast<int>(x2 - x1) + 1, h = static_cast<int>(y2 - y1) + 1;
                const int bytes = std::max(r.win->bytesPerPixel, 1);
                TalliedBuffer<char> pixels;
                // Leaves 8 spare columns and rows: 100 by 50 pixels of 4 bytes take 108 * 4 * 58 =
                // 25056 bytes. The product starts in 64 bits so that a large window does not
                // overflow an int.
                if (!pixels.allocate("roi", int64_t{w + 8} * bytes * (h + 8))) {
                    std::fprintf(stderr, "ROI Error allocating pixMap.\n");
                    return 0;
                }
                pixMapGen(grid.rows, grid.nx, grid.ny, 0, pixels.get(), w, h, bytes, draw->ops.mapFunc,
                          draw->ops.testMouse);
                putImage(pixels.get(), static_cast<int>(x1), static_cast<int>(x2), static_cast<int>(y1),
                         static_cast<int>(y2));
            }
        }
        // The axes follow the image here because it would paint over them; the other modes with
        // axes draw them before the data.
        roiAxis(roi, r);
        break;
    case kDrawDots:
        roiAxis(roi, r);
        if (dataOn && pnt)
            dotPlot(grid.rows, grid.nx, grid.ny, static_cast<int>(x1), static_cast<int>(x2), dotSize, cont->firstLevel,
                    static_cast<int>(y1), static_cast<int>(y2), dotSize, color->plusColor, color->minusColor, pnt);
        break;
    case kDrawScatter:
        // Keeps the ranges of both axes in the settings, first x and then y, after the plot is
        // done. Without a second ROI the y range is 0 to 0.
        cont->scatterLimits[0] = roi->dataMin;
        cont->scatterLimits[1] = roi->dataMax;
        cont->scatterLimits[2] = second ? second->dataMin : 0;
        cont->scatterLimits[3] = second ? second->dataMax : 0;
        roiAxis(roi, r);
        // Points are paired by index up to the shorter of the two ROIs. The third ROI supplies the
        // values for the colours, and the first does so if there is none.
        if (dataOn && second && pnt2)
            scatPlot64(roi->data.get(), second->data.get(), third ? third->data.get() : roi->data.get(),
                       std::min(roi->length, second->length), static_cast<int>(x1), static_cast<int>(x2),
                       static_cast<int>(y1), static_cast<int>(y2), draw->ops.mapFunc2, pnt2);
        break;
    case kDrawStack:
        if (onPage) psSetLinewidth(page->thinLineWidth);
        // The fill fraction sets how much of the width one trace takes, and the rest is left for
        // the slant. With x from 100 to 500 and a fraction of 0.75, the two computed positions are
        // 200 and 400. No axes are drawn in this mode.
        if (dataOn && vec)
            stackPlot(grid.rows, cont->increment, grid.nx, grid.ny, x1, y2, cont->firstLevel, cont->lastLevel,
                      cont->riseFraction, (1 - cont->fillFraction) * (x2 - x1) + x1, y1, x2, 0,
                      cont->fillFraction * (x2 - x1) + x1, 0, static_cast<float>(draw->stackLimits[0]),
                      static_cast<float>(draw->stackLimits[1]), vec, traceColour);
        break;
    default: break;
    }
    resetFG();

    if (onPage) psResetColors();
    // These colour settings hold for one drawing and are reset here, so that the next one starts
    // without a background, overlay or special draw mode.
    color->background = -1;
    color->overlayPlane = 0;
    color->xDrawMode = 3;
    color->planeMask = ~0ULL;
    if (!onPage) setSpecColors(-1, -1, -1, plus, minus, color->plusRampCount, color->minusRampCount, 0);
    setPlaneMask(~0UL);
    setDrawMode(3);
    // Drawn a second time because the data may have covered the first frame.
    if (draw->boxFlag && vec) drawFrame(r, vec, x1, x2, y1, y2);

    // Records the stamp in the current cell, which is how buildCoordMsg and buildSpecMsg later
    // know that this ROI lies there. With no current cell the drawing still succeeds.
    if (CellRecord *cell = findCell(roiSystem().currentCell)) {
        if (addCellROI(cell, roi->stamp)) return fail(message, "Error adding ROI to Cell %d ROI List.", cell->id);
    }
    return 0;
}

int saveCurrentPixmap(int argc, const char *const *argv, DrawState *draw, WindowState *win) {
    // Cleared before anything can fail, so the bounds of an earlier save are not taken for those
    // of this call.
    for (int &b : pixelBounds) b = -1;
    const char *gifName = "None", *coordName = "None";
    int level = 0;
    ptrArgD(argc, argv, "-outPixmap", &gifName);
    ptrArgD(argc, argv, "-outCoords", &coordName);
    intArgD(argc, argv, "-level", &level);
    // One output is written per call, and a GIF wins if both names are given. With neither, the
    // call succeeds and does nothing.
    const bool gif = strcasecmp(gifName, "None") != 0;
    const bool coords = !gif && strcasecmp(coordName, "None") != 0;
    if (!gif && !coords) return 0;
    if (!roiPixMapValid()) return 1;
    // The region starts as the box of the drawing, and each edge can be replaced by its own
    // option. The edges may then be out of order, hence the swaps below.
    int px1 = draw->currentBox[kX1] + draw->xOffSpec, pxn = draw->currentBox[kX2] + draw->xOffSpec;
    int py1 = draw->currentBox[kY1] + draw->yOffSpec, pyn = draw->currentBox[kY2] + draw->yOffSpec;
    intArgD(argc, argv, "-pixX1", &px1);
    intArgD(argc, argv, "-pixXN", &pxn);
    intArgD(argc, argv, "-pixY1", &py1);
    intArgD(argc, argv, "-pixYN", &pyn);
    if (pxn < px1) std::swap(px1, pxn);
    if (pyn < py1) std::swap(py1, pyn);
    if (draw->verboseFlag)
        std::fprintf(stderr,
                     gif ? "SaveCurrentPixMap: X %d %d Y %d %d\n" : "SaveCurrentPixMap Coords: X %d %d Y %d %d\n", px1,
                     pxn, py1, pyn);
    const int w = pxn - px1 + 1, h = pyn - py1 + 1;
    // Xlib needs the region to lie inside the pixmap. The image returned is owned here and has to
    // be destroyed.
    XImage *image = XGetImage(win->display, win->backingPixmap, px1, py1, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "Error Getting XImage.\n");
        return 1;
    }
    // A failed write sets 2 and carries on, so the image is still released below.
    int status = 0;
    if (gif) {
        if (xImage2gif(gifName, win->display, image, w, h, &pixelBounds[0], &pixelBounds[1], &pixelBounds[2],
                       &pixelBounds[3])) {
            std::fprintf(stderr, "Error Saving XImage.\n");
            status = 2;
        }
    } else if (xImage2coords(coordName, win->display, image, w, h, level)) {
        std::fprintf(stderr, "Error Saving XImage Coords.\n");
        status = 2;
    }
    XDestroyImage(image);
    return status;
}

// Gives the region of the last GIF save, or -1 in each value if there is none. The status is 0
// either way, so a caller has to look at the values.
int getROIPixelBounds(int *x1, int *y1, int *x2, int *y2) {
    *x1 = pixelBounds[0];
    *y1 = pixelBounds[1];
    *x2 = pixelBounds[2];
    *y2 = pixelBounds[3];
    return 0;
}

}  // namespace vl
