// The drawing, plotting, cell and output commands of the ROI dispatcher and
// the first-call set-up of the display-state records.
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmndargs.h"
#include "graphics/graphroi.h"
#include "graphics/plotroi.h"
#include "roi/cells.h"
#include "roi/drawroi.h"
#include "roi/drawsettings.h"
#include "roi/roihelp.h"
#include "roi/roiimage.h"
#include "roi/roitext.h"
#include "roi/roiwrite.h"

namespace vl {

namespace {

// Pointers to the shared state records, filled by initDrawingState, which has to run before any
// command here. Commands take a const reference to this struct, but the records behind the
// pointers stay writable, so what one command sets is still there for the next unless it is reset.
DrawRecords records;

// Handed out as a hook by initDrawingState. It finds or adds cell 0 and gives it the box, and
// returns 1 when there is no such cell to be had.
int addRootCell(const int box[4]) {
    CellRecord *root = findOrAddCell(0);
    if (!root) return 1;
    updateCell(0, root, box);
    return 0;
}

// The pointer belongs to the extraOptions string and goes stale when that string changes, so a
// caller should not hold on to it.
const char *extraOptionsText() { return roiSystem().extraOptions.c_str(); }

// The drawing area of a new cell list, through a drawing state of its own.
int cellArea(int area[4], char *message) {
    // Working on a copy keeps the reset away from the current box of the live record. The copy is
    // shallow, so any pointers in it still lead to the same data.
    DrawState scratch = *records.draw;
    if (initDrawInfo(&scratch, message)) return 1;
    for (int i = 0; i < 4; ++i) area[i] = scratch.currentBox[i];
    return 0;
}

// The PostScript calls take a char ** argument list. This removes the const and copies nothing, so
// they work on the caller's own words.
char **words(RoiCommandContext &ctx) { return const_cast<char **>(ctx.argv); }

// Help: an empty line, the headline with the command word, the blocks.
template <typename... Printers>
int help(RoiCommandContext &ctx, const char *headline, Printers... printers) {
    std::fprintf(stderr, "\n");
    // The headline is itself the format and must hold exactly one %s, for the command word. The
    // printers then run from left to right, so their order in the call is the order of the help
    // blocks.
    std::fprintf(stderr, headline, ctx.argv[0]);
    (printers(), ...);
    ctx.setMessage("Help Text");
    return 0;
}

// Page output has no window to refresh, so nothing happens for that target.
void redrawWindow() {
    if (records.draw->target == kDrawScreen) updateROIPMap(roiSystem().currentWinID);
}

int cmdWriteROI(RoiCommandContext &ctx) {
    if (ctx.wantsHelp()) return help(ctx, "%s: Write a Region of Interest (ROI).\n", showHelpWriteROI, showHelpVerb);
    WriteSettings *ws = records.write;
    // The readers and workers leave their error text in ctx.work, and the format given to ctx.fail
    // puts the command's own prefix before it. The other commands here follow the same pattern.
    if (getParmWriteROI(ctx.argc, ctx.argv, ws, ctx.work)) return ctx.fail("WriteROI Error: %s");
    if (ws->verboseFlag) {
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "Write ROI to file %s\n", ws->outName);
    }
    return writeROI(ws, ctx.work) ? ctx.fail("WriteROI Error: %s") : 0;
}

int cmdWriteImage(RoiCommandContext &ctx) {
    if (ctx.wantsHelp()) {
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "%s:", ctx.argv[0]);
        std::fprintf(stderr, " Create an Image from Screen or ROI Data:\n");
        showHelpWrImage();
        return 0;
    }
    // Starts empty so that the reply is a valid empty string if nothing is written to it.
    char result[roiTextSize] = "";
    if (writeImage(ctx.argc, ctx.argv, records, result, ctx.work)) return ctx.fail("WriteImage Error: %s");
    ctx.setResult(result);
    return 0;
}

int cmdGetScreen(RoiCommandContext &ctx) {
    if (ctx.wantsHelp()) {
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "%s:", ctx.argv[0]);
        std::fprintf(stderr, " Save a screen region to be restored.\n");
        showHelpGetScreen();
        return 0;
    }
    const DrawRecords &r = records;
    return getROIImage(ctx.argc, ctx.argv, r.draw, r.page, r.image, r.win, ctx.work) ? ctx.fail("GetScreen Error: %s")
                                                                                     : 0;
}

int cmdPutScreen(RoiCommandContext &ctx) {
    if (ctx.wantsHelp()) {
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "%s:", ctx.argv[0]);
        std::fprintf(stderr, " Restore a previously saved screen region.\n");
        return 0;
    }
    const DrawRecords &r = records;
    return putROIImage(ctx.argc, ctx.argv, r.draw, r.page, r.image, ctx.work) ? ctx.fail("PutScreen Error: %s") : 0;
}

int cmdFreeROIScreen(RoiCommandContext &ctx) {
    if (ctx.wantsHelp()) {
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "%s:", ctx.argv[0]);
        std::fprintf(stderr, " Free a previously saved screen region.\n");
        return 0;
    }
    // The status of the release is passed on as it is, with no message text.
    return freeImageData(records.image);
}

int cmdDrawROI(RoiCommandContext &ctx) {
    if (ctx.wantsHelp())
        return help(ctx, "%s: Draw a Region of Interest (ROI).\n", showHelpDrawROI, showHelpCellCoords,
                    showHelpGenGraph, showHelpGenPlot, showHelpColor, showHelpVerb, showHelpCoords);
    const DrawRecords &r = records;
    const int argc = ctx.argc;
    const char *const *argv = ctx.argv;
    // The resets come before the option readers, so options of this command override the starting
    // values instead of being wiped by them.
    initGraphInfo(r.draw);
    initWinPixmap(r.win);
    initColorInfo(r.color, r.draw, r.page);
    initAxisInfo(r.axis, r.manual);
    // The target has to be settled early: getParmCellCoords takes its area from the data box or
    // the page depending on it, and drawROI picks its drawing functions by it.
    getParmDrawDest(argc, argv, r.draw);
    if (getParmDrawROI(argc, argv, r.draw, r.page, r.cont, r.axis, r.manual, ctx.work))
        return ctx.fail("DrawROI Error: %s");
    if (getParmGenGraph(argc, argv, r.draw, r.color, r.page, r.cont, ctx.work)) return ctx.fail("DrawROI Error: %s");
    getParmGraphFont(argc, argv, r.win);
    if (getParmGenPlot(argc, argv, r.page, r.color, ctx.work)) return ctx.fail("PlotSettings Error: %s");
    // Comes after the other readers because turning coordinates into a box uses the draw, page and
    // contour records that those readers fill. It also updates the current cell, so that cell has
    // to exist.
    if (getParmCellCoords(argc, argv, r.draw, r.page, r.cont, ctx.work)) return ctx.fail("DrawROI Error: %s");
    showParmDrawROI(r.draw, r.cont, r.axis);
    // An undefined ROI is noticed here, after the box of the cell has already been updated.
    ROIRecord *roi = findDefinedROI(roiSystem().currentROI);
    if (!roi) return ctx.failText("Error Finding ROI %d.", roiSystem().currentROI);
    if (drawROI(roi, r, ctx.work)) return ctx.fail("DrawROI Error: %s");
    // Reads the drawing back from the backing pixmap, so it has to follow drawROI. Status 1 means
    // there was no pixmap or no image, and 2 that the file could not be written.
    if (const int status = saveCurrentPixmap(argc, argv, r.draw, r.win))
        return ctx.failText("Error %d Saving Current Backing Store Pixmap.", status);
    redrawWindow();
    // The spectral offsets hold for one drawing. The error returns above skip this, so after a
    // failure they remain set.
    r.draw->xOffSpec = r.draw->yOffSpec = 0;
    return 0;
}

int cmdDrawROIScatter(RoiCommandContext &ctx) {
    if (ctx.wantsHelp())
        return help(ctx, "%s: Draw a Multi-ROI Scatterplot.\n", showHelpDrawScatter, showHelpCellCoords,
                    showHelpGenGraph, showHelpGenPlot, showHelpColor, showHelpVerb, showHelpCoords);
    const DrawRecords &r = records;
    const int argc = ctx.argc;
    const char *const *argv = ctx.argv;
    initGraphInfo(r.draw);
    initWinPixmap(r.win);
    initColorInfo(r.color, r.draw, r.page);
    initAxisInfo(r.axis, r.manual);
    getParmDrawDest(argc, argv, r.draw);
    const char *first = "ROI Scatter Plot Error: %s";
    if (getParmDrawROI(argc, argv, r.draw, r.page, r.cont, r.axis, r.manual, ctx.work)) return ctx.fail(first);
    // Set after getParmDrawROI so that this command draws a scatter plot whatever mode its options
    // or an earlier command left behind.
    r.cont->drawMode = kDrawScatter;
    if (getParmGenGraph(argc, argv, r.draw, r.color, r.page, r.cont, ctx.work)) return ctx.fail(first);
    getParmGraphFont(argc, argv, r.win);
    if (getParmGenPlot(argc, argv, r.page, r.color, ctx.work)) return ctx.fail("PlotSettings Error: %s");
    if (getParmCellCoords(argc, argv, r.draw, r.page, r.cont, ctx.work)) return ctx.fail(first);
    showParmDrawROI(r.draw, r.cont, r.axis);
    char result[roiTextSize] = "";
    // The drawing and its reply both come from this call; unlike drawROI, this command does not
    // save the pixmap or refresh the window itself.
    if (drawROIScatter(argc, argv, r, ctx.work, result)) return ctx.fail(first);
    ctx.setResult(result);
    return 0;
}

int cmdPlotOpen(RoiCommandContext &ctx) {
    const DrawRecords &r = records;
    // Set before the help test, so asking for help also switches the target to the page.
    r.draw->target = kDrawPage;
    if (ctx.wantsHelp())
        return help(ctx, "%s: Initiate PostScript Output.\n", showHelpGenGraph, showHelpGenPlot, showHelpColor,
                    showHelpVerb);
    initPageInfo(r.page);
    initGraphInfo(r.draw);
    initColorInfo(r.color, r.draw, r.page);
    const int only = flagLoc(ctx.argc, ctx.argv, "-only") ? 1 : 0;
    if (getParmGenGraph(ctx.argc, ctx.argv, r.draw, r.color, r.page, r.cont, ctx.work))
        return ctx.fail("PlotOpen Error: %s");
    if (getParmGenPlot(ctx.argc, ctx.argv, r.page, r.color, ctx.work)) return ctx.fail("PlotSettings Error: %s");
    // Cleared so that a value found after a failure stems from this call and not from some older
    // error.
    errno = 0;
    if (psPlotOpen(ctx.argc, words(ctx), only) == 0) return 0;
    // The system's reason only where the open left one.
    const int error = errno;
    const std::string why = std::string("Cannot open plot file ") + r.page->plotName +
                            (error ? std::string(": ") + std::strerror(error) : std::string()) + ".";
    // The finished text goes into ctx.work, where ctx.fail takes its detail from. It is cut if it
    // does not fit.
    std::snprintf(ctx.work, sizeof ctx.work, "%s", why.c_str());
    return ctx.fail("PlotOpen Error: %s");
}

int cmdPlotWrite(RoiCommandContext &ctx) { return psPlotWrite(ctx.argc, words(ctx), 1) ? 1 : 0; }

int cmdPlotClose(RoiCommandContext &ctx) {
    if (ctx.wantsHelp()) {
        std::fprintf(stderr, "%s [-only]\n", ctx.argv[0]);
        return 0;
    }
    psPlotClose(flagLoc(ctx.argc, ctx.argv, "-only") ? 1 : 0);
    // Later drawing goes to the window again, with or without -only.
    records.draw->target = kDrawScreen;
    return 0;
}

int cmdPlotSend(RoiCommandContext &ctx) {
    if (ctx.wantsHelp()) {
        std::fprintf(stderr, "%s\n", ctx.argv[0]);
        return 0;
    }
    // Any failure status is reduced to 1.
    return psPlotSend() ? 1 : 0;
}

int cmdRoiUpdate(RoiCommandContext &) {
    // Passes -1 instead of a window id, unlike redrawWindow, which names the current window.
    if (records.draw->target == kDrawScreen) updateROIPMap(-1);
    return 0;
}

int cmdNewScreen(RoiCommandContext &ctx) {
    const DrawRecords &r = records;
    // Set before the help test, so this command ends page drawing even when it just prints help.
    r.draw->target = kDrawScreen;
    if (ctx.wantsHelp()) {
        std::fprintf(stderr, "%s: Clearing the Screen to Prepare for Graphics.\n", ctx.argv[0]);
        std::fprintf(stderr, " -win winID   ROI Window ID to Clear.\n");
        ctx.setMessage("Help Text");
        return 0;
    }
    intArgD(ctx.argc, ctx.argv, "-win", &roiSystem().currentWinID);
    // The window must be selected before the clearing below, since clearScreen is given no window
    // of its own.
    setROIWindow(roiSystem().currentWinID);
    if (r.draw->target == kDrawScreen) {
        clearScreen();
        updateROIPMap(roiSystem().currentWinID);
    }
    initGraphInfo(r.draw);
    initColorInfo(r.color, r.draw, r.page);
    clearCellInfo();
    return 0;
}

int cmdDrawSettings(RoiCommandContext &ctx) {
    if (ctx.wantsHelp())
        return help(ctx, "%s: Adjust General Graphics Settings.\n", showHelpGenGraph, showHelpGenPlot, showHelpColor,
                    showHelpVerb);
    const DrawRecords &r = records;
    getParmDrawDest(ctx.argc, ctx.argv, r.draw);
    if (getParmGenGraph(ctx.argc, ctx.argv, r.draw, r.color, r.page, r.cont, ctx.work))
        return ctx.fail("DrawSettings Error: %s");
    if (getParmGenPlot(ctx.argc, ctx.argv, r.page, r.color, ctx.work)) return ctx.fail("PlotSettings Error: %s");
    redrawWindow();
    return 0;
}

int cmdSpec2Pix(RoiCommandContext &ctx) {
    // With nothing but the command word there is nothing to convert, so the help is shown and the
    // call counts as successful.
    if (ctx.wantsHelp() || ctx.argc < 2)
        return help(ctx, "%s: Convert Spectral Location/Graphics Coord.\n", showHelpGenGraph, showHelpGenPlot,
                    showHelpCoords);
    const DrawRecords &r = records;
    initGraphInfo(r.draw);
    initColorInfo(r.color, r.draw, r.page);
    getParmDrawDest(ctx.argc, ctx.argv, r.draw);
    if (getParmGenGraph(ctx.argc, ctx.argv, r.draw, r.color, r.page, r.cont, ctx.work))
        return ctx.fail("DrawText Error: %s");
    if (getParmGenPlot(ctx.argc, ctx.argv, r.page, r.color, ctx.work)) return ctx.fail("PlotSettings Error: %s");
    char text[roiTextSize] = "";
    const int status = spec2pixROI(ctx.argc, ctx.argv, r.draw, r.page, text);
    // The text is handed over on success and on failure alike; the status alone tells the two
    // apart.
    ctx.setMessage(text);
    return status;
}

// Resets and option readers that text and shape commands share.
int readTextSettings(RoiCommandContext &ctx, const char *first, bool pixmap) {
    const DrawRecords &r = records;
    initPlotInfo(r.page);
    initGraphInfo(r.draw);
    if (pixmap) initWinPixmap(r.win);
    initColorInfo(r.color, r.draw, r.page);
    getParmDrawDest(ctx.argc, ctx.argv, r.draw);
    if (getParmGenGraph(ctx.argc, ctx.argv, r.draw, r.color, r.page, r.cont, ctx.work)) return ctx.fail(first);
    if (getParmGenPlot(ctx.argc, ctx.argv, r.page, r.color, ctx.work)) return ctx.fail("PlotSettings Error: %s");
    return 0;
}

int cmdDrawText(RoiCommandContext &ctx) {
    if (ctx.wantsHelp())
        return help(ctx, "%s: Draw Text.\n", showHelpDrawText, showHelpGenGraph, showHelpGenPlot, showHelpColor,
                    showHelpVerb);
    // The message has already been set by the failing reader, so a bare 1 is enough.
    if (readTextSettings(ctx, "DrawText Error: %s", false)) return 1;
    const DrawRecords &r = records;
    if (drawROIText(TEXT_SHAPE, ctx.argc, ctx.argv, r.draw, r.color, r.page, ctx.work))
        return ctx.fail("DrawText Error: %s");
    redrawWindow();
    return 0;
}

// Serves all the shape names; the kind comes from the table row that matched. The help is printed
// by hand because the headline needs two values and help() passes just the command word.
int cmdDrawShape(RoiCommandContext &ctx, int kind) {
    if (ctx.wantsHelp()) {
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "%s: Draw %s.\n", ctx.argv[0], shapeHelpName(kind));
        showHelpGraph2D();
        showHelpGenGraph();
        showHelpGenPlot();
        showHelpColor();
        showHelpVerb();
        showHelpCoords();
        ctx.setMessage("Help Text");
        return 0;
    }
    if (readTextSettings(ctx, "ROI Graphics Error: %s", true)) return 1;
    const DrawRecords &r = records;
    if (drawROILine(kind, ctx.argc, ctx.argv, r.win, r.draw, r.color, r.page, ctx.work))
        return ctx.fail("ROI Graphics Draw Error: %s");
    redrawWindow();
    return 0;
}

int cmdDefineCell(RoiCommandContext &ctx) {
    if (ctx.wantsHelp())
        return help(ctx, "%s: Define a Graphics Region (Cell).\n", showHelpDefineCell, showHelpCellCoords, showHelpVerb,
                    showHelpCoords);
    const DrawRecords &r = records;
    getParmDrawDest(ctx.argc, ctx.argv, r.draw);
    // Selects or adds the cell, and getParmCellCoords then looks that same cell up and fails
    // without it. This order therefore matters.
    if (getParmDefineCell(ctx.argc, ctx.argv, r.draw, r.page, r.cont, ctx.work))
        return ctx.fail("DefineCell Error: %s");
    if (getParmCellCoords(ctx.argc, ctx.argv, r.draw, r.page, r.cont, ctx.work))
        return ctx.fail("DefineCell Error: %s");
    return 0;
}

// One command name and its handler. A null run marks a shape command, which goes to cmdDrawShape
// with its kind; in the other rows kind has no effect.
struct DrawRow {
    const char *name;
    int (*run)(RoiCommandContext &ctx);
    int kind;  // shape kind for the shape commands
};

// The first row whose name matches, ignoring case, is taken. Some names share a handler:
// drawSettings with plotSettings, and spec2pix with pix2spec.
const DrawRow drawTable[] = {
    {"writeROI", cmdWriteROI, 0},
    {"writeImage", cmdWriteImage, 0},
    {"getScreen", cmdGetScreen, 0},
    {"putScreen", cmdPutScreen, 0},
    {"freeROIScreen", cmdFreeROIScreen, 0},
    {"drawROI", cmdDrawROI, 0},
    {"plotOpen", cmdPlotOpen, 0},
    {"plotWrite", cmdPlotWrite, 0},
    {"plotClose", cmdPlotClose, 0},
    {"plotSend", cmdPlotSend, 0},
    {"roiUpdate", cmdRoiUpdate, 0},
    {"newScreen", cmdNewScreen, 0},
    {"drawSettings", cmdDrawSettings, 0},
    {"plotSettings", cmdDrawSettings, 0},
    {"spec2pix", cmdSpec2Pix, 0},
    {"pix2spec", cmdSpec2Pix, 0},
    {"drawText", cmdDrawText, 0},
    {"drawROIScatter", cmdDrawROIScatter, 0},
    {"drawLine", nullptr, LINE_SHAPE},
    {"drawBox", nullptr, BOX_SHAPE},
    {"drawCross", nullptr, CROSS_SHAPE},
    {"drawXMark", nullptr, XMARK_SHAPE},
    {"drawRec", nullptr, REC_SHAPE},
    {"drawCircle", nullptr, CIRCLE_SHAPE},
    {"drawDiamond", nullptr, DIAMOND_SHAPE},
    {"defineCell", cmdDefineCell, 0},
};

}  // namespace

const DrawRecords &drawRecords() { return records; }

int initDrawingState(RoiCommandContext &) {
    // Each call fills in one pointer of records. They come ahead of the hooks and the window
    // set-up because addRootCell and cellArea may then be called, and cellArea copies the draw
    // record.
    getDrawInfoPtr(&records.draw);
    getPlotInfoPtr(&records.page);
    getContInfoPtr(&records.cont);
    getAxisInfoPtr(&records.axis);
    getColorInfoPtr(&records.color);
    getImageInfoPtr(&records.image);
    getPeakInfoPtr(&records.peak);
    getWinInfoPtr(&records.win);
    getDrawAxisInfoPtr(&records.manual);
    getWriteInfoPtr(&records.write);
    registerROIVars();
    setRoiHooks({addRootCell, extraOptionsText});
    setCellAreaInit(cellArea);
    // The window comes first so that the cell list starts on its real area.
    initWinInfo(records.win);
    return 0;
}

// Gives the records their starting values, so initDrawingState must have filled the pointers
// already.
int startDrawingState(RoiCommandContext &ctx) {
    const DrawRecords &r = records;
    initPageInfo(r.page);
    initDrawInfo(r.draw, ctx.work);
    initColorInfo(r.color, r.draw, r.page);
    initImageInfo(r.image);
    initWriteInfo(r.write);
    initPlotInfo(r.page);
    initPlotCharSize(r.page);
    initContInfo(r.cont);
    initAxisInfo(r.axis, r.manual);
    initPkInfo(r.peak, 1);
    // The PostScript side is handed the same records the commands use, after they have been
    // initialised.
    psSetInfo(r.draw, r.page, r.cont, r.axis, r.color, r.peak);
    // Set after the resets so that the first command draws on the screen whatever they left here.
    r.draw->target = kDrawScreen;
    return 0;
}

// Returns the status of the handler, or -1 when the word is not in the table. The handler sets the
// message, so an unknown word leaves none from here.
int runDrawingCommand(RoiCommandContext &ctx, const char *word) {
    for (const DrawRow &row : drawTable)
        if (strcasecmp(word, row.name) == 0) return row.run ? row.run(ctx) : cmdDrawShape(ctx, row.kind);
    return -1;
}

int setRoiGraphMode(int flag) { return setROIGraphMode(flag); }

}  // namespace vl
