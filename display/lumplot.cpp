/*
 * Writes the current view as a PostScript file and hands that file to a print command. plot_cont
 * drives the work: plotOpen writes the header and drawing procedures, the contour tracer calls
 * back one of four segment writers, and then slices, box and axes follow before the file is closed
 * and sent. PlotState carries the open file, page boxes and flags between the steps, so the steps
 * that write need plotOpen to have succeeded. The segment writers get no context argument and
 * reach the plot through two file-level pointers that are set only while contours are traced.
 */
#include "display/lumplot.h"

#include <strings.h>

#include <cstdlib>

#include "display/lumdata.h"
#include "display/notices.h"
#include "display/slicedraw.h"
#include "graphics/conrec.h"
#include "graphics/paper.h"

namespace vl::lumsket {

namespace {

// The segment writers are called by the contour tracer without context:
// they write to the plot being made.
PlotState *writing = nullptr;
// Supplies the level-to-procedure table for colour plots; while it is null, plotVecZ falls back to
// procedure V0.
const DrawContext *writingColours = nullptr;

// Adds a half and truncates, so 179.5 becomes 180. Truncation goes toward zero, so this rounds to
// nearest only for values from zero up.
int whole(float v) { return static_cast<int>(v + 0.5f); }

// Keeps the PostScript path short: black segments pile up in the current path until a stroke, and
// the 513th since the last one forces it. Colour segments stroke themselves, so there the extra
// stroke meets an empty path.
void counted(PlotState &p) {
    if (++p.segments >= 513) {
        fprintf(p.plotUnit, "stroke\n");
        p.segments = 0;
    }
}

// The level is ignored because black contours all share one procedure.
int plotVec(int, float x1, float y1, float x2, float y2) {
    fprintf(writing->plotUnit, "%d %d %d %d V\n", whole(x1), whole(y1), whole(x2), whole(y2));
    counted(*writing);
    return 0;
}

// For a transposed view the grid was built with the page's limits exchanged, so the traced x is a
// page y; swapping each pair puts it back.
int plotVec2(int level, float x1, float y1, float x2, float y2) { return plotVec(level, y1, x1, y2, x2); }

// The number written after V must name a procedure that setPlotColors defined in the same file.
int plotVecZ(int level, float x1, float y1, float x2, float y2) {
    const int n = writingColours ? writingColours->plotColors[static_cast<size_t>(level % SPEC_COLORS)] : 0;
    fprintf(writing->plotUnit, "%d %d %d %d V%d\n", whole(x1), whole(y1), whole(x2), whole(y2), n);
    counted(*writing);
    return 0;
}

int plotVecZ2(int level, float x1, float y1, float x2, float y2) { return plotVecZ(level, y1, x1, y2, x2); }

// Spreads the colours evenly from one end of the ramp to the other: hues 0 to 0.5 with a count of
// 3 give 0, 0.25 and 0.5. A count of 1 takes the starting colour, which avoids dividing by zero.
// Each procedure finds its four coordinates already on the stack.
void rampProcedures(FILE *f, const HsvRamp &r, int count, int first) {
    for (int i = 0; i < count; i++) {
        const float step = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        fprintf(f, "/V%d   {%.3f %.3f %.3f %s} def\n", first + i, r.hue1 + step * (r.hue2 - r.hue1),
                r.sat1 + step * (r.sat2 - r.sat1), r.val1 + step * (r.val2 - r.val1),
                "sethsbcolor moveto lineto stroke");
    }
}

}  // namespace

// A paper code that is not found leaves the present width and height in place.
int setPageSize(PlotState &p) {
    if (const PaperType *paper = getPaperByCode(p.paperType)) {
        p.pageWidth = paper->widthIn;
        p.pageHeight = paper->heightIn;
    }
    return 0;
}

// Needs the page size first. Orientation 1 exchanges the sides: 8.5 by 11 paper gives a page 11
// wide and 8.5 high, with a plot box from 0.25 to 9.5 across and 1.0 to 8.25 up.
int setPlotSize(PlotState &p) {
    PageBoxes &b = p.boxes;
    b.pageXMin = b.pageYMin = 0;
    b.pageXMax = p.plotOrient == 1 ? p.pageHeight : p.pageWidth;
    b.pageYMax = p.plotOrient == 1 ? p.pageWidth : p.pageHeight;
    b.plotXMin = 0.25f;
    b.plotXMax = b.pageXMax - 1.5f;
    b.plotYMin = 1.0f;
    b.plotYMax = b.pageYMax - 0.25f;
    return 0;
}

// Width and height are not filled in, so those fields keep their own text.
int setPlotVals(const PlotState &p, PlotFields &fields) {
    const auto inches = [](float value) {
        char text[32];
        snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
        return std::string(text);
    };
    fields.xMin = inches(p.boxes.plotXMin);
    fields.yMin = inches(p.boxes.plotYMin);
    fields.xMax = inches(p.boxes.plotXMax);
    fields.yMax = inches(p.boxes.plotYMax);
    fields.file = p.plotName;
    fields.font = p.plotFont;
    fields.command = p.plotCmnd;
    return 0;
}

int getPlotVals(PlotState &p, const PlotFields &fields) {
    if (strcasecmp(fields.width.c_str(), "Default") != 0) getInchVal(fields.width.c_str(), &p.pageWidth);
    if (strcasecmp(fields.height.c_str(), "Default") != 0) getInchVal(fields.height.c_str(), &p.pageHeight);
    getInchVal(fields.xMin.c_str(), &p.boxes.plotXMin);
    getInchVal(fields.yMin.c_str(), &p.boxes.plotYMin);
    getInchVal(fields.xMax.c_str(), &p.boxes.plotXMax);
    getInchVal(fields.yMax.c_str(), &p.boxes.plotYMax);
    p.plotName = fields.file;
    p.plotFont = fields.font;
    p.plotCmnd = fields.command;
    return 0;
}

// Writes into the open file, so it runs from within plotOpen. Minus colours are numbered from 0
// and plus colours continue after them: with 8 of each, V0 to V7 are minus and V8 to V15 plus.
int setPlotColors(PlotState &p, const DrawContext &c) {
    const DisplayVars &v = *c.vars;
    // Two transpositions cancel out, so only one of the two flags being set exchanges the axes.
    p.transposed = (c.view->transposed ^ v.drawTransposed) != 0;
    p.colour = false;
    if (p.plotColorMode == 1 || p.plotColorMode == 2) {
        if (v.verbose) fprintf(stderr, "Preparing Color Plot Mode ...\n");
        p.colour = true;
        rampProcedures(p.plotUnit, v.minusRamp, v.minusColorCount, 0);
        rampProcedures(p.plotUnit, v.plusRamp, v.plusColorCount, v.minusColorCount);
    } else if (p.plotColorMode == 0 && v.verbose) {
        fprintf(stderr, "Preparing Black/White Plot Mode ...\n");
    }
    return 0;
}

// Returns 1 when the file cannot be created and 3 when it cannot be reopened after the parameter
// command; plotUnit is null in both cases.
int plotOpen(PlotState &p, const DrawContext &c, const std::string &inName) {
    p.plotID++;
    p.plotUnit = fopen(p.plotName.c_str(), "w");
    if (!p.plotUnit) return 1;
    FILE *f = p.plotUnit;
    const std::string &prog = c.vars->progName;
    fprintf(f, "%%!PS-Adobe-2.0\n%% --- %s PostScript Output\n", prog.c_str());
    fprintf(f, "%% --- Page Dimensions: %.0f %.0f\n", 720.0 * p.pageWidth, 720.0 * p.pageHeight);
    fprintf(f, "/M     {moveto} def\n/L     {lineto} def\n/V     {moveto lineto} def\n");
    setPlotColors(p, c);
    fprintf(f, "/Font1 {/%s findfont %f scalefont} def\n", p.plotFont.c_str(), 10.0 * p.boxes.fontSize1);
    fprintf(f, "/Font2 {/%s findfont %f scalefont} def\n", p.plotFont.c_str(), 10.0 * p.boxes.fontSize2);
    // PostScript units are 1/72 inch, so this makes them 1/720. The fonts above are scaled by 10
    // to make up for it.
    fprintf(f, "%f %f scale\n", 0.1, 0.1);
    // Moves the origin to the lower right corner of the paper, then turns the axes so that x runs
    // up the sheet. The shift is in scaled units, 6120 for a width of 8.5.
    if (p.plotOrient == 1) fprintf(f, "%.0f 0 translate\n90 rotate\n", 720.0 * p.pageWidth);
    fprintf(f, "newpath\n%f setlinewidth\n", 1.0);

    const char *info = getenv("NMR_PLOTINFO");
    if (info && *info && strcasecmp(info, "None") != 0) {
        // Closing puts the header on disk before the command works on the file; reopening in
        // append mode then keeps whatever it holds. A failing command only brings a notice, and
        // the plot goes on.
        fclose(f);
        p.plotUnit = nullptr;
        const std::string command =
            std::string(info) + " -plotName " + shellWord(p.plotName) + " -specName " + shellWord(inName);
        if (doSysCall(*c.vars, command.c_str(), 1)) showError("Error Adding Spectral Parameters to Plot.");
        p.plotUnit = fopen(p.plotName.c_str(), "a");
        if (!p.plotUnit) return 3;
    }
    return 0;
}

// The stroke comes first so that contour segments still in the path are painted in their own
// colour before black is set.
int resetPlotColors(PlotState &p) {
    fprintf(p.plotUnit, "stroke\n0 0 0 sethsbcolor\n");
    return 0;
}

// The corners also go out as a PostScript comment, which does not draw. The line width of 8 units
// stays in force for what is written next.
int plotBox(PlotState &p, const DrawContext &c) {
    const PageBoxes &b = p.boxes;
    const int l = whole(720 * b.plotXMin), bo = whole(720 * b.plotYMin);
    const int r = whole(720 * b.plotXMax), t = whole(720 * b.plotYMax);
    FILE *f = p.plotUnit;
    fprintf(f, "stroke\n%% --- %s Plot Box ---\n%% %d %d %d %d BOX\n", c.vars->progName.c_str(), l, bo, r, t);
    fprintf(f, "newpath\n%f setlinewidth\n", 8.0);
    fprintf(f, "%d %d M\n%d %d L\n%d %d L\n%d %d L\nclosepath\nstroke\n", l, bo, l, t, r, t, r, bo);
    return 0;
}

// Does nothing without an open file, so a second call is harmless.
int plotClose(PlotState &p, const DrawContext &c) {
    if (!p.plotUnit) return 0;
    fprintf(p.plotUnit, "showpage\n%% --- %s PostScript Output Bottom ---\n", c.vars->progName.c_str());
    fclose(p.plotUnit);
    p.plotUnit = nullptr;
    return 0;
}

// The ampersand runs printing in the background, so the result does not tell whether printing
// itself succeeded. The command is left unquoted and may carry options; the file name is quoted as
// one word.
int plotSend(PlotState &p, const DrawContext &c) {
    const std::string command = p.plotCmnd + " " + shellWord(p.plotName) + " &";
    return doSysCall(*c.vars, command.c_str(), 1) ? 1 : 0;
}

int plot_cont(PlotState &p, DrawContext &c) {
    ViewState &view = *c.view;
    if (!view.dataExists) return 0;
    const int savedMode = c.mouseMode;
    // Each return below this point has to put the saved mode back.
    c.mouseMode = -1;
    set_up_levels(c);
    set_up_spec_color(c, -1, -1, c.plusCount, c.minusCount, 0);

    const int status = plotOpen(p, c, view.inName);
    if (status) {
        showError("Error Opening Plot File " + p.plotName);
        if (p.plotUnit) fclose(p.plotUnit), p.plotUnit = nullptr;
        c.mouseMode = savedMode;
        return status;
    }
    // A single row has no contours; its plot consists of the slices, box and axes.
    const bool oneD = view.dimCount == 1 || view.specnum == 1;
    if (!oneD) {
        // The contour grid in page units: columns over the plot box's width
        // and rows over its height (exchanged when drawn transposed).
        const PageBoxes &b = p.boxes;
        const float xs = 720 * b.plotXMin, xe = 720 * b.plotXMax, ys = 720 * b.plotYMin, ye = 720 * b.plotYMax;
        float **rows = nullptr, *xGrid = nullptr, *yGrid = nullptr;
        // Both limits are inclusive: 1 to 256 makes 256 columns.
        const int columns = view.izX3 - view.izX1 + 1, nRows = view.izY3 - view.izY1 + 1;
        const int made = p.transposed
                             ? conrecInit(view.matrix.data(), view.izX1, view.izX3, view.izY1, view.izY3, &rows, ys, ye,
                                          xs, xe, &xGrid, &yGrid, view.size * view.quadState, view.specnum)
                             : conrecInit(view.matrix.data(), view.izX1, view.izX3, view.izY1, view.izY3, &rows, xs, xe,
                                          ys, ye, &xGrid, &yGrid, view.size * view.quadState, view.specnum);
        if (made != 0) {
            showError("Error Initializing Contours.");
        } else {
            // The writers depend on these pointers, so they are set just before tracing and
            // cleared right after it.
            writing = &p;
            writingColours = &c;
            p.segments = 0;
            const ContourSegmentFn fn =
                p.colour ? (p.transposed ? plotVecZ2 : plotVecZ) : (p.transposed ? plotVec2 : plotVec);
            conrec(rows, c.zGrid.data(), xGrid, yGrid, columns, nRows, c.zgCount, fn, testMouse);
            writing = nullptr;
            writingColours = nullptr;
        }
        conrecFree(&rows, &xGrid, &yGrid, columns, nRows);
    }
    resetPlotColors(p);
    plotSliceList(c, p.plotUnit, p.boxes.plotXMin, p.boxes.plotXMax, p.boxes.plotYMin, p.boxes.plotYMax);
    plotBox(p, c);
    plot2DAxis(c, p.plotUnit, p.boxes);
    // The file has to be complete on disk before the print command reads it.
    plotClose(p, c);
    plotSend(p, c);
    showFocusBox(c, 2);
    XFlush(c.display);
    c.mouseMode = savedMode;
    return 0;
}

}  // namespace vl::lumsket
