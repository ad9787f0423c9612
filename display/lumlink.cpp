// The display's link and command language.
#include "display/lumlink.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

#include "core/cmndargs.h"
#include "core/text2argv.h"
#include "core/token.h"
#include "display/lumdraw.h"
#include "display/notices.h"
#include "display/slicedraw.h"
#include "display/toolkit/tkcmnd.h"
#include "display/toolkit/tkipc.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "roi/cellreport.h"
#include "roi/roi.h"
#include "roi/roicmd.h"

namespace vl::lumsket {

namespace {

void showError(const char *text) { vl::lumsket::showError(std::string(text)); }

// Standard error belongs to the whole process and is not closed here. The unit is cleared in any
// case, which turns logging off until a new unit is set.
void closeLog(LinkState &link) {
    if (link.roiLogUnit && link.roiLogUnit != stderr) fclose(link.roiLogUnit);
    link.roiLogUnit = nullptr;
}

// A "*" or missing word leaves the value unchanged.
bool given(int argc, char **argv, int n) { return n < argc && strcmp(argv[n], "*") != 0; }

// %g keeps six significant digits, so 1234567 becomes 1.23457e+06.
std::string formatG(double value) {
    char text[64];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

// What execROI does after a command: Done goes on to the next line, Failed stops with status 1,
// and Exit stops with status 0.
enum class Verb { Done, Failed, Exit };

// A point or plane word read as atoi reads it (a number that does not fit
// saturates); with data on show it must lie in 1 .. count, or `problem`
// names it and the range. Without data any number is kept: reading data
// brings every limit and location into the data.
bool takePoint(const ViewState *view, int argc, char **argv, int n, const char *what, int count, int &value,
               std::string &problem) {
    // A word left out or given as "*" succeeds with `value` untouched, so callers must put the
    // current value there first. Text without a leading number reads as 0, which is refused once
    // data are shown. A count below 1 is taken as 1, so point 1 remains valid.
    if (!given(argc, argv, n)) return true;
    const long number = strtol(argv[n], nullptr, 10);
    if (view && view->dataExists && (number < 1 || number > std::max(count, 1))) {
        problem =
            std::string(what) + " " + quotedWord(argv[n]) + " is outside 1 to " + std::to_string(std::max(count, 1));
        return false;
    }
    value = static_cast<int>(std::clamp<long>(number, INT_MIN, INT_MAX));
    return true;
}

// The Z and A words of setZoom and setLoc; false with the problem when one
// lies outside the data.
bool takePlanes(const DisplayVars &v, const LinkState &link, int argc, char **argv, int first, int &z, int &a,
                std::string &problem) {
    // Both outputs start at the current planes, so words left out ask for no change. Data with
    // fewer than three or four dimensions have a single plane there, and just 1 is accepted. After
    // a false return `z` may already be changed, so use the pair only on success.
    z = v.zPlane, a = v.aPlane;
    const int zSize = link.view && link.view->dimCount >= 3 ? link.view->zSize : 1;
    const int aSize = link.view && link.view->dimCount >= 4 ? link.view->aSize : 1;
    return takePoint(link.view, argc, argv, first, "plane", zSize, z, problem) &&
           takePoint(link.view, argc, argv, first + 1, "plane", aSize, a, problem);
}

// Goes to the planes: their number fields, and the plane they name is read.
void setPlanes(DisplayVars &v, LinkState &link, int z, int a) {
    // Skipping unchanged planes saves reading the same plane again. With data the hook goes there;
    // without data the numbers are stored in the shown and the user fields alike, so that the two
    // agree.
    if (z == v.zPlane && a == v.aPlane) return;
    if (link.hooks.gotoPlanes && link.view && link.view->dataExists) {
        link.hooks.gotoPlanes(z, a);
    } else {
        v.zPlane = v.userZPlane = z;
        v.aPlane = v.userAPlane = a;
    }
}

// The words from `from` joined by single blanks.
std::string joined(int argc, char **argv, int from) {
    std::string text;
    for (int i = from; i < argc; i++) text += (i > from ? " " : "") + std::string(argv[i]);
    return text;
}

// One command's verb; sets the reply.
Verb runVerb(DisplayVars &v, LinkState &link, int argc, char **argv, int lineNumber, std::string &reply) {
    // Tries the verbs in turn, without regard to case. A verb tested together with link.view is
    // passed over when there is no view, and then goes to the ROI language at the end like any
    // unknown word. `reply` changes when a verb has an answer or fails, and otherwise keeps what
    // the caller put in.
    const char *verb = argv[0];
    char message[1200];
    auto is = [&](const char *name) { return strcasecmp(verb, name) == 0; };
    // A failing verb shows its message and answers the sender with it.
    auto fail = [&](const std::string &text) {
        showError(text.c_str());
        reply = text;
        return Verb::Failed;
    };
    auto failNear = [&](const char *format) {
        snprintf(message, sizeof message, format, lineNumber);
        return fail(message);
    };
    auto notHere = [&](const char *what) { return fail(std::string("Error: ") + verb + ": " + what + "."); };

    if (is("exit")) {
        if (link.draw) set_up_spec_color(*link.draw, -1, -1, link.draw->plusCount, link.draw->minusCount, 0);
        // The lines after this one are not run, yet the caller gets status 0, so leaving early
        // does not count as a failure.
        return Verb::Exit;
    }
    if (is("updateStatus")) {
        std::string problem;
        if (updateState(v, link, argc, argv, problem) != 0) return fail(problem);
        return Verb::Done;
    }
    if (is("mouse")) {
        if (!link.hooks.setMouseMode) return notHere("the display has no canvas");
        link.hooks.setMouseMode(flagLoc(argc, argv, "-off") ? 0 : 12);
        return Verb::Done;
    }
    if (is("menu")) {
        if (set_up_menu(v, link, argc, argv) != 0) return failNear("Error setting menu option near line %d.");
        // The menu is recorded first, so without a canvas hook it still exists and just the mode
        // change is left out.
        if (link.hooks.setMouseMode) link.hooks.setMouseMode(12);
        return Verb::Done;
    }
    if (is("freeMenu")) {
        if (remove_menu(link, argc, argv) != 0) return failNear("Error in free menu option near line %d.");
        return Verb::Done;
    }
    if (is("recvSlice")) {
        if (!link.hooks.recvSlice) return notHere("the display has no slice table");
        if (link.hooks.recvSlice(argc, argv) != 0) return fail("Error receiving 1D data.");
        return Verb::Done;
    }
    if (is("log")) {
        if (set_up_log(link, argc, argv) == 0) return Verb::Done;
        return failNear("Error setting log option near line %d.");
    }
    if (is("listen")) return Verb::Done;
    if (is("setWindow")) {
        int cell = 0;
        intArgD(argc, argv, "-cell", &cell);
        // The ROI system has to be set up before a cell is looked for, so initROI stands ahead of
        // the record searches throughout.
        initROI(1);
        const CellRecord *record = findCell(cell);
        if (!record) return fail("Error: setWindow: no graphics cell " + std::to_string(cell) + ".");
        if (link.draw) {
            // In a cell y2 is the upper edge and y1 the lower one, as pixel rows grow downwards.
            // Hence y2 becomes dataYMin and y1 dataYMax; buildROICoord and menuAt test the cell in
            // the same sense.
            link.draw->dataXMin = record->x1;
            link.draw->dataXMax = record->x2;
            link.draw->dataYMin = record->y2;
            link.draw->dataYMax = record->y1;
        }
        return Verb::Done;
    }
    if (is("query") || is("queryOnly")) {
        // On success the answer is not put into `reply`: set_up_query sends it on its own as a
        // RESPONSE event.
        std::string answer;
        if (set_up_query(v, link, argc, argv, answer) != 0) {
            snprintf(message, sizeof message, "Error setting query option near line %d: %s", lineNumber,
                     answer.c_str());
            return fail(message);
        }
        return Verb::Done;
    }
    if (is("notice")) {
        std::string text;
        for (int i = 1; i < argc; i++) text += std::string(" ") + argv[i];
        showNotice(text);
        return Verb::Done;
    }
    if (is("shell")) {
        if (argc < 2) return fail("Error: shell: no command given.");
        if (doSysCall(v, joined(argc, argv, 1).c_str(), 1) != 0)
            return failNear("Error executing system command near line %d.");
        return Verb::Done;
    }
    if (is("cmndKey")) {
        // Just the first character of the word counts as the key. The argument count is tested
        // first, since argv[1] is the closing null when no key was given.
        if (argc < 2 || !argv[1][0]) return fail("Error: cmndKey: no key given.");
        if (!link.hooks.charParse) return notHere("the display has no command table");
        if (link.hooks.charParse(argv[1][0]) != 0)
            return fail(std::string("Error: cmndKey: the command of key ") + argv[1][0] + " failed or is not built.");
        return Verb::Done;
    }
    if (is("vorlund")) {
        if (argc < 2) return fail("Error: vorlund: no processing command given.");
        if (!link.hooks.runProcessing) return notHere("the display cannot process slices");
        const std::string command = joined(argc, argv, 1);
        if (link.hooks.runProcessing(command) != 0) return fail("Failed: " + command);
        reply = "Done: " + command;
        return Verb::Done;
    }
    if (is("getCont")) {
        reply = std::to_string(v.plusLevels) + " " + std::to_string(v.minusLevels);
        return Verb::Done;
    }
    if (is("setCont")) {
        // The counts are kept within 0 and MAX_LEVELS. A word that is no number reads as 0 and so
        // turns the levels of that sign off.
        if (given(argc, argv, 1)) v.plusLevels = std::clamp(atoi(argv[1]), 0, MAX_LEVELS);
        if (given(argc, argv, 2)) v.minusLevels = std::clamp(atoi(argv[2]), 0, MAX_LEVELS);
        return Verb::Done;
    }
    if (is("getHi")) {
        reply = formatG(v.firstHi) + " " + formatG(v.lastHi) + " " + formatG(v.levelFactor);
        return Verb::Done;
    }
    if (is("setHi")) {
        // A level that no float holds would leave no level to draw: nothing
        // changes unless every word is a number.
        float *const values[3] = {&v.firstHi, &v.lastHi, &v.levelFactor};
        // The new values are gathered beside the old ones and written together at the end.
        // Starting from the current values lets "setHi * * 1.3" change the level factor alone.
        float taken[3] = {v.firstHi, v.lastHi, v.levelFactor};
        for (int i = 1; i <= 3; i++) {
            if (!given(argc, argv, i)) continue;
            taken[i - 1] = static_cast<float>(atof(argv[i]));
            if (!usableValue(taken[i - 1]))
                return fail(noValueMessage("setHi", argv[i], i == 3 ? "level factor" : "contour level"));
        }
        for (int i = 0; i < 3; i++) *values[i] = taken[i];
        return Verb::Done;
    }
    if (is("getZoom") && link.view) {
        const ViewState &view = *link.view;
        const float *hdr = view.fdata.data();
        const bool swapAxes = (view.transposed ^ v.drawTransposed) != 0;
        // Dimension number and limits travel together, so that label and region stay matched when
        // the screen axes are exchanged. For plain 3D data the reply reads like "3 labelX 1 512
        // labelY 1 256 labelZ 10": horizontal axis first, then the vertical one, then one plane
        // number for each further dimension.
        struct Group {
            int dim, first, last;
        };
        const Group x = {1, view.izX1, view.izX3}, y = {2, view.izY1, view.izY3};
        const Group shown[2] = {swapAxes ? y : x, swapAxes ? x : y};
        char text[256];
        reply = std::to_string(view.dimCount);
        for (int d = 0; d < view.dimCount && d < 4; d++) {
            if (d < 2) {
                snprintf(text, sizeof text, " %s %d %d", getParmStr(hdr, NDLABEL, shown[d].dim), shown[d].first,
                         shown[d].last);
            } else {
                snprintf(text, sizeof text, " %s %d", getParmStr(hdr, NDLABEL, d + 1), d == 2 ? v.zPlane : v.aPlane);
            }
            reply += text;
        }
        return Verb::Done;
    }
    if (is("getLoc") && link.view) {
        char text[128];
        // The order is that of the data, X Y Z A, whatever the orientation on the screen. getZoom
        // differs in this, as it answers in screen order.
        snprintf(text, sizeof text, "%d %d %d %d", link.view->currentXLoc, link.view->currentYLoc, v.zPlane, v.aPlane);
        reply = text;
        return Verb::Done;
    }
    if (is("getFile")) {
        // The hook runs before the reply is made, so names that it puts into the settings are
        // already part of the answer.
        if (link.hooks.takeFileFields) link.hooks.takeFileFields();
        reply = v.dirName + " " + v.fileName;
        return Verb::Done;
    }
    if (is("setFile")) {
        // Just the names change; this verb itself reads no data. A "*" keeps the folder or the
        // file name.
        if (given(argc, argv, 1)) v.dirName = argv[1];
        if (given(argc, argv, 2)) v.fileName = argv[2];
        if (link.hooks.showFileNames) link.hooks.showFileNames();
        return Verb::Done;
    }
    if (is("getPhase")) {
        reply = getPhaseText(link, 0) + " " + getPhaseText(link, 1);
        return Verb::Done;
    }
    if (is("setPhase")) {
        if (argc < 3) return fail("Error: setPhase: needs P0 and P1.");
        // The sliders take the whole degrees as an int.
        for (int i = 1; i <= 2; i++)
            if (!usableValue(static_cast<float>(atof(argv[i])), PHASE_LIMIT))
                return fail(noValueMessage("setPhase", argv[i], "phase in degrees"));
        // The current dimension, 1 to 4, becomes an index 0 to 3. The phase of an axis is kept in
        // the text fields, in the link and, for drawing, in the DrawContext, and all three have to
        // be set together or the slices would be phased with other values than those shown.
        const int axis = link.view ? std::clamp(link.view->currentDim, 1, 4) - 1 : 0;
        putPhaseText(link, 0, argv[1]);
        putPhaseText(link, 1, argv[2]);
        link.p0Value[static_cast<size_t>(axis)] = static_cast<float>(atof(argv[1]));
        link.p1Value[static_cast<size_t>(axis)] = static_cast<float>(atof(argv[2]));
        if (DrawContext *c = link.draw) {
            c->p0List[static_cast<size_t>(axis)] = link.p0Value[static_cast<size_t>(axis)];
            c->p1List[static_cast<size_t>(axis)] = link.p1Value[static_cast<size_t>(axis)];
            if (c->slices && c->slices->count > 0 && c->window) {
                // The slices are erased with their old shape, then phased and updated, then drawn
                // again. The status is looked at last, so the slices are back on the screen even
                // when the transform failed, and the new phases remain stored.
                drawSliceList(*c, 1);
                const int status = psSliceList(*c, axis + 1, c->p0List[static_cast<size_t>(axis)],
                                               c->p1List[static_cast<size_t>(axis)]);
                updateSliceList(*c, axis + 1);
                drawSliceList(*c, 0);
                if (status) return fail("Error in Hilbert Transform.");
            }
        }
        if (link.hooks.updateAutoProcPhase) link.hooks.updateAutoProcPhase(axis);
        return Verb::Done;
    }
    if (is("setZoom") && link.view) {
        ViewState &view = *link.view;
        const bool swapAxes = (view.transposed ^ v.drawTransposed) != 0;
        // The horizontal and then the vertical screen axis; nothing changes
        // unless every word lies in the data.
        int zoom[4] = {view.izX1, view.izX3, view.izY1, view.izY3};
        const int counts[4] = {view.size, view.size, view.specnum, view.specnum};
        // Maps each word to its place in `zoom`, which is in data order. With exchanged axes
        // "setZoom 10 20 30 40" gives Y 10 to 20 and X 30 to 40. The counts are looked up by the
        // same index, so each word is tested against the axis it really sets.
        const int order[4] = {swapAxes ? 2 : 0, swapAxes ? 3 : 1, swapAxes ? 0 : 2, swapAxes ? 1 : 3};
        std::string problem;
        int z = 0, a = 0;
        for (int i = 0; i < 4; i++)
            if (!takePoint(link.view, argc, argv, i + 1, "point", counts[order[i]], zoom[order[i]], problem))
                return fail("Error: setZoom: " + problem + ".");
        if (!takePlanes(v, link, argc, argv, 5, z, a, problem)) return fail("Error: setZoom: " + problem + ".");
        // As the limits pop-up has it: each pair runs upwards.
        if (view.dataExists && zoom[0] > zoom[1]) std::swap(zoom[0], zoom[1]);
        if (view.dataExists && zoom[2] > zoom[3]) std::swap(zoom[2], zoom[3]);
        // The old region and the comparison of planes have to be taken here: the lines below
        // overwrite the region, and setPlanes changes the planes.
        const ZoomRegion before = zoomRegion(view);
        const bool newPlanes = z != v.zPlane || a != v.aPlane;
        view.izX1 = zoom[0], view.izX3 = zoom[1], view.izY1 = zoom[2], view.izY3 = zoom[3];
        // Other planes are read and drawn at the new region; on the planes
        // shown the view is not drawn here.
        setPlanes(v, link, z, a);
        if (!newPlanes && link.hooks.zoomNotDrawn) link.hooks.zoomNotDrawn(before);
        return Verb::Done;
    }
    if (is("setLoc") && link.view) {
        ViewState &view = *link.view;
        // The words are in data order, X Y Z A, and those left out keep their values. All four are
        // tested before the planes or the location change.
        int x = view.currentXLoc, y = view.currentYLoc, z = 0, a = 0;
        std::string problem;
        if (!takePoint(link.view, argc, argv, 1, "point", view.size, x, problem) ||
            !takePoint(link.view, argc, argv, 2, "point", view.specnum, y, problem) ||
            !takePlanes(v, link, argc, argv, 3, z, a, problem))
            return fail("Error: setLoc: " + problem + ".");
        setPlanes(v, link, z, a);
        const bool swapAxes = (view.transposed ^ v.drawTransposed) != 0;
        // Written after the planes were gone to, so the requested location stands whatever the
        // plane hook did to it.
        view.currentXLoc = x;
        view.currentYLoc = y;
        // Without data there is nothing on the screen to mark.
        if (DrawContext *c = link.draw; c && view.dataExists) {
            // The marks follow the locations on the screen axes they lie on.
            const int h = swapAxes ? view.currentYLoc : view.currentXLoc;
            const int hFirst = swapAxes ? view.izY1 : view.izX1, hLast = swapAxes ? view.izY3 : view.izX3;
            const int w = swapAxes ? view.currentXLoc : view.currentYLoc;
            const int vFirst = swapAxes ? view.izX1 : view.izY1, vLast = swapAxes ? view.izX3 : view.izY3;
            // Places the mark by the location's share of the region. With pixels 100 to 299 and
            // points 1 to 100, point 51 gives 100 + 200 * 50 / 100 = 200. Rows count up from the
            // lower edge: the same numbers give 299 - 100 = 199. The test keeps an empty span from
            // dividing by zero. updateState goes the other way when it follows a drag.
            if (hLast - hFirst + 1 != 0)
                c->pixX1 =
                    static_cast<int>(static_cast<float>(c->dataXMin) +
                                     static_cast<float>(c->dataXMax - c->dataXMin + 1) *
                                         static_cast<float>(h - hFirst) / static_cast<float>(hLast - hFirst + 1));
            if (vLast - vFirst + 1 != 0)
                c->pixY1 =
                    static_cast<int>(static_cast<float>(c->dataYMax) -
                                     static_cast<float>(c->dataYMax - c->dataYMin + 1) *
                                         static_cast<float>(w - vFirst) / static_cast<float>(vLast - vFirst + 1));
        }
        return Verb::Done;
    }

    // Anything else is a command of the ROI language.
    char roiMessage[roiTextSize] = "", roiResult[roiTextSize] = "";
    initROI(1);
    if (parseROI(argc, argv, roiMessage, roiResult) == 0) {
        // Sends the buffered X requests now, so that a region drawn by a script appears without
        // waiting for the next event.
        if (link.display) XFlush(link.display);
        return Verb::Done;
    }
    snprintf(message, sizeof message, "Error interpreting command near line %d:\n%s", lineNumber, roiMessage);
    // The message buffer is fixed in size, and snprintf cuts a longer ROI message instead of
    // writing past the end.
    return fail(message);
}

}  // namespace

int set_up_wish(DisplayVars &v, LinkState &link, Display *display, Window canvas, int argc, char **argv) {
    bool start = false;
    // flagLoc gives 0 for a flag that is absent, which cannot be mistaken for a position as word 0
    // is the command itself. The name after -tk is optional: in "-tk -broadcast" the next word is
    // a flag, and tkName keeps its value.
    if (int at = flagLoc(argc, argv, "-tk")) {
        start = true;
        if (at + 1 < argc && !isFlag(argv[at + 1])) v.tkName = getNthArg(argc, argv, at + 1);
    }
    if (flagLoc(argc, argv, "-broadcast")) {
        v.broadcastFlag = 1;
        start = true;
    }
    // Read after -broadcast and so the stronger of the two. With both given, the link is still
    // started but broadcasting is off.
    if (flagLoc(argc, argv, "-nobroadcast")) v.broadcastFlag = 0;
    if (start) {
        if (v.verbose) fprintf(stderr, "Initializing Tk IPC with %s.\n", v.tkName.c_str());
        set_up_wish2(v, link, display, canvas);
    }
    intArgD(argc, argv, "-group", &v.broadcastGroup);
    return 0;
}

int set_up_wish2(DisplayVars &v, LinkState &link, Display *display, Window canvas) {
    if (v.debugFlag) fprintf(stderr, "Setting Tk IPC communication.\n");
    char cwd[1024];
    // The folder is sent along in each status message. A folder that cannot be found out is given
    // as ".".
    link.cwdName = getcwd(cwd, sizeof cwd) ? cwd : ".";
    link.tkCommWin = canvas;
    link.display = display;
    link.interpName.clear();
    link.tkInterpList.fill(0);
    link.tkInterpCount = 0;
    link.tkInterpLoc = 0;
    // A failure is reported on standard error, and the program goes on without the link, still
    // with status 0. Just the successful branch sets tkIPCActive, which the sending functions test
    // before they do anything.
    if (openTkIPC(v.tkName.c_str(), display, canvas, &link.tkInterpLoc, &link.interpName, v.debugFlag)) {
        fprintf(stderr, "Error initializing Tk IPC.\n");
    } else {
        link.tkIPCActive = 1;
        if (v.verbose) fprintf(stderr, "Started Tk IPC %s, Window %lx.\n", link.interpName.c_str(), canvas);
        // Scripts arrive as property changes on the canvas window, and this call selects those
        // events. Without it the link would be open but nothing would be received.
        tkRestart(v, link, display);
    }
    if (v.debugFlag) fprintf(stderr, "Done setting Tk/Tcl communication.\n");
    return 0;
}

// Broadcasting is turned off with the link, so a later start needs it to be set again. A second
// call finds the link inactive and changes nothing.
int tkClose(DisplayVars &v, LinkState &link) {
    if (link.tkIPCActive) {
        if (v.verbose) fprintf(stderr, "Closing Tk IPC ...\n");
        closeTkIPC();
        if (v.verbose) fprintf(stderr, "Tk IPC Close Done.\n");
        v.broadcastFlag = 0;
        link.tkIPCActive = 0;
    } else if (v.verbose) {
        fprintf(stderr, "TkClose: Tk IPC is not active.\n");
    }
    return 0;
}

int tkSuspend(const DisplayVars &v, LinkState &link, Display *display) {
    // The flag is set even with no active link. It makes nmr_event_proc pass over property events
    // already queued, while the mask below stops new ones.
    link.tkSuspendFlag = 1;
    if (link.tkIPCActive) {
        if (v.verbose) fprintf(stderr, "Suspending TCL communication.\n");
        XWindowAttributes attributes;
        // XSelectInput replaces the window's whole mask for this client, so the present mask is
        // read first and just the property bit removed. Otherwise keys, buttons and exposures
        // would stop arriving too.
        XGetWindowAttributes(display, link.tkCommWin, &attributes);
        XSelectInput(display, link.tkCommWin, attributes.your_event_mask & ~PropertyChangeMask);
    }
    return 0;
}

int tkRestart(const DisplayVars &v, LinkState &link, Display *display) {
    link.tkSuspendFlag = 0;
    if (v.verbose) fprintf(stderr, "Restarting TCL communication.\n");
    // Before set_up_wish2 has stored a window there is nothing to select events on, and clearing
    // the suspend flag is all that happens.
    if (link.tkCommWin) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, link.tkCommWin, &attributes);
        XSelectInput(display, link.tkCommWin, attributes.your_event_mask | PropertyChangeMask);
        XFlush(display);
    }
    return 0;
}

// A failing command does not stop the ones after it. For three commands of which the second fails,
// the third still runs, but the sender gets the second one's message and status 1. If all succeed
// it gets the third one's reply. An empty script answers "okay".
int tk_ipc_proc(DisplayVars &v, LinkState &link, const std::string &script, std::optional<std::string> &result) {
    if (v.verbose) fprintf(stderr, "%s Got Tk IPC:\n", v.progName.c_str());
    // Each command runs on its own; the sender gets the reply of the last
    // one, or the message of the first that failed as an error.
    std::string reply = "okay", failure;
    int status = 0, number = 0;
    for (const auto &command : splitScript(script)) {
        if (v.verbose) fprintf(stderr, " %d. %s\n", ++number, command.c_str());
        if (execROI(v, link, {command}, reply) != 0 && failure.empty()) failure = reply;
    }
    if (!failure.empty()) {
        reply = failure;
        status = 1;
    }
    result = reply;
    return status;
}

int execROI(DisplayVars &v, LinkState &link, const std::vector<std::string> &lines, std::string &reply,
            const char *file) {
    // Set anew on each call, so a command without an answer of its own replies "okay" and not with
    // an earlier reply.
    reply = "okay";
    // The splitter works in place on its own copies of the lines.
    std::vector<std::string> texts = lines;
    // The pointers lead into `texts`, which must not grow or be reassigned while they are in use.
    // The closing null ends the loop.
    std::vector<char *> pointers;
    for (auto &text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    char **next = pointers.data();
    int status = 0;
    while (*next) {
        // Lines count from 1 and are found from the distance to the first pointer, so a command
        // that took several lines does not upset the numbers in later messages.
        const int lineNumber = static_cast<int>(next - pointers.data()) + 1;
        // The line's own words: the commands it runs may split theirs.
        std::vector<char *> words;
        char **after = nullptr;
        if (splitCommandLines(next, words, &after) != 0) {
            char message[80];
            if (file)
                snprintf(message, sizeof message, "Error parsing %s near line %d.", file, lineNumber);
            else
                snprintf(message, sizeof message, "Error: more than %d words in the command near line %d.",
                         kCommandWords, lineNumber);
            showError(message);
            reply = message;
            status = 1;
            break;
        }
        // Goes to where the splitter stopped. If it gave no place or has not moved, one line is
        // stepped over, so the loop gets nearer the end on each pass.
        next = after && after != next ? after : next + 1;
        // The word list ends in a null pointer as an argv does, so the count is one less than its
        // size.
        const int argc = static_cast<int>(words.size()) - 1;
        char **argv = words.data();
        send_to_log(argc, argv, link.roiLogUnit, "< ");
        // The count is tested first, as an empty line has no argv[0] to look at. Such lines and
        // those starting with "#" leave status and reply alone.
        if (argc == 0 || argv[0][0] == '#') continue;
        Verb result = runVerb(v, link, argc, argv, lineNumber, reply);
        if (result == Verb::Exit) {
            status = 0;
            break;
        }
        status = result == Verb::Failed ? 1 : 0;
        // Within one call the first failure ends the run and its message stays in `reply`.
        // tk_ipc_proc differs: it hands over its commands one by one and so gets past a failure.
        if (status) break;
    }
    return status;
}

// Status 1 means the file could not be opened or read. A command that fails does not change the 0
// returned here, as it has already shown its own message.
int execROIFile(DisplayVars &v, LinkState &link) {
    std::ifstream in("roi.txt");
    if (!in) {
        fprintf(stderr, "Error reading ROI file %s\n", "roi.txt");
        return 1;
    }
    // A read that fails (a line no memory holds, a read error) runs none of
    // the file rather than the lines before it.
    std::vector<std::string> lines;
    try {
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    } catch (const std::bad_alloc &) {
        // Marks the stream as broken, so that running out of memory and a read error are caught by
        // the one test below.
        in.setstate(std::ios::badbit);
    }
    // bad() is asked and not fail(), since the getline that meets the normal end of the file sets
    // the fail bit as well.
    if (in.bad()) {
        fprintf(stderr, "Error reading ROI file %s\n", "roi.txt");
        return 1;
    }
    std::string reply;
    execROI(v, link, lines, reply, "roi.txt");
    return 0;
}

int set_up_log(LinkState &link, int argc, char **argv) {
    link.roiLogName.clear();
    if (flagLoc(argc, argv, "-help")) {
        fprintf(stderr, "%s: Set or Change ROI Logging Options.\n", argv[0]);
        fprintf(stderr, " -out outName  Turn Logging to File ON.\n");
        fprintf(stderr, " -on           Turn Logging to Standard Error ON.\n");
        fprintf(stderr, " -off          Turn Logging OFF.\n");
        fprintf(stderr, " -verb         Show Current Logging Options.\n");
        return 0;
    }
    // The flags are taken in the order -off, -on, -out whatever their order on the line, so the
    // last of these that is present decides. Each closes the present log before it sets another.
    if (flagLoc(argc, argv, "-off")) {
        closeLog(link);
        link.roiLogName = "None";
    }
    if (flagLoc(argc, argv, "-on")) {
        closeLog(link);
        link.roiLogName = "Standard Error";
        link.roiLogUnit = stderr;
    }
    // A -out with no word after it is ignored. If the file cannot be opened the status is 1 and
    // logging is off, because the old log is closed by then. -append keeps what the file already
    // holds.
    if (int at = flagLoc(argc, argv, "-out"); at && at + 1 < argc) {
        link.roiLogName = argv[at + 1];
        closeLog(link);
        link.roiLogUnit = fopen(link.roiLogName.c_str(), flagLoc(argc, argv, "-append") ? "a" : "w");
        if (!link.roiLogUnit) return 1;
    }
    if (flagLoc(argc, argv, "-verb")) {
        if (!link.roiLogUnit)
            fprintf(stderr, "Logging is OFF.\n");
        else if (link.roiLogUnit == stderr)
            fprintf(stderr, "Logging to Standard Error ON.\n");
        else
            fprintf(stderr, "Logging to Text File %s ON.\n", link.roiLogName.c_str());
    }
    return 0;
}

int sendROIEvent(const DisplayVars &v, LinkState &link, int code, const char *data) {
    if (!link.tkIPCActive) return 0;
    // A display registered under the plain name is itself the interpreter of
    // that name: an event sent there would come back as an unknown command.
    if (link.interpName == v.tkName) {
        if (v.verbose) fprintf(stderr, "%s: no controlling interpreter apart from itself.\n", v.progName.c_str());
        return 0;
    }
    if (v.debugFlag) fprintf(stderr, "Sending ROI event.\n");
    // The event goes out as "nmrEvent", the event's name and the data, with null data sent as
    // empty text. The log marks it with ">", against "<" for commands received. The result of the
    // sending is not looked at.
    const char *name = getROIEventName(code);
    const std::string text = std::string(name) + " " + (data ? data : "");
    send_to_log2(("> " + text).c_str(), link.roiLogUnit);
    if (v.verbose) fprintf(stderr, "%s: %s\n", v.progName.c_str(), text.c_str());
    sendTkIPC(v.tkName.c_str(), ("nmrEvent " + text).c_str(), nullptr, link.tkTimeOut);
    if (v.debugFlag) fprintf(stderr, "Done sending ROI event.\n");
    return 0;
}

int updateBroadcastList(const DisplayVars &v, LinkState &link) {
    // Returns the number of peers found. Status text is not even built when it is 0, which is also
    // the answer when broadcasting is off or the interpreters cannot be listed.
    if (!v.broadcastFlag || !link.tkIPCActive) return 0;
    if (v.verbose) fprintf(stderr, "Updating Broadcast List ...\n");
    // The list is cleared before it is filled, so a display that has gone is not sent to any more.
    link.tkInterpList.fill(0);
    link.tkInterpCount = 0;
    std::vector<std::string> names;
    if (getTkIPCList(link.display, &names, link.interpName.c_str(), 0) != 0) {
        fprintf(stderr, "Error Listing Tk Interpreters.\n");
        return 0;
    }
    // Peers share tkName and differ by a number from 1 to MAX_TRIES. That number is the index into
    // tkInterpList, so sendStatusEvent can build the name again from it.
    for (int i = 1; i <= tkipc::MAX_TRIES; i++) {
        const std::string peer = tkipc::formatNamePattern(v.tkName, i);
        if (std::find(names.begin(), names.end(), peer) == names.end()) continue;
        link.tkInterpList[i] = 1;
        link.tkInterpCount++;
    }
    return link.tkInterpCount;
}

int sendStatusEvent(const DisplayVars &v, LinkState &link, const char *message) {
    for (int i = 1; i <= tkipc::MAX_TRIES; i++) {
        // The own number is passed over so that the message does not come back here. The list is
        // as the last updateBroadcastList left it, so call that first.
        if (i == link.tkInterpLoc || !link.tkInterpList[i]) continue;
        sendTkIPC(tkipc::formatNamePattern(v.tkName, i).c_str(), message, nullptr, 0);
    }
    return 0;
}

// ---- ROI menus ------------------------------------------------------------------

int set_up_menu(const DisplayVars &v, LinkState &link, int argc, char **argv) {
    if (flagLoc(argc, argv, "-help")) {
        fprintf(stderr, "%s: Build a Pop-Up Menu for the ROI System.\n", argv[0]);
        fprintf(stderr, " -title tStr    [None] Title String for Menu.\n");
        fprintf(stderr, " -text  tList   [None] List of Menu Text Entries.\n");
        fprintf(stderr, " -cell  cellID  [0]    Cell ID Associated with Menu.\n");
        fprintf(stderr, " -id    menuID  [1]    ID Number for the Menu.\n");
        fprintf(stderr, " -verb                 Verbose Mode ON.\n");
        return 0;
    }
    int cell = 0, id = 1;
    intArgD(argc, argv, "-cell", &cell);
    intArgD(argc, argv, "-id", &id);
    // An ID of -1 marks a free record, so a negative ID from outside would be taken for an empty
    // place.
    if (cell < 0 || id < 0) {
        fprintf(stderr, "Error: Cell and Menu ID must be non-negative.\n");
        return 1;
    }
    // The record with the ID, else the first free one, else a new one.
    auto found = std::find_if(link.menuList.begin(), link.menuList.end(), [&](const RoiMenu &m) { return m.id == id; });
    // remove_menu leaves its record in the list with ID -1, and using it again here keeps the list
    // from growing with each menu that comes and goes.
    if (found == link.menuList.end())
        found = std::find_if(link.menuList.begin(), link.menuList.end(), [](const RoiMenu &m) { return m.id == -1; });
    if (found == link.menuList.end()) found = link.menuList.insert(link.menuList.end(), RoiMenu{});
    RoiMenu &menu = *found;
    menu.id = id;
    menu.cell = cell;
    // The serial grows with each definition, also when an existing menu is defined again. menuAt
    // picks the highest, so the menu defined last is on top.
    menu.serial = ++link.menuCount;
    menu.items.clear();
    menu.title = "ROI Menu " + std::to_string(id);
    if (int at = flagLoc(argc, argv, "-title"); at && at + 1 < argc) menu.title = argv[at + 1];
    if (int at = flagLoc(argc, argv, "-text")) {
        // The entries run up to the next flag, or to the end of the line when nextFlag gives no
        // place after this one. "menu -text Open Close -id 3" gives the two entries Open and
        // Close.
        const int end = nextFlag(argc, argv, at + 1);
        for (int i = at + 1; i < (end > at ? end : argc); i++) menu.items.push_back(argv[i]);
    }
    if (flagLoc(argc, argv, "-verb") || v.verbose)
        fprintf(stderr, "Defined Menu=%d Cell=%d Title: %s Items: %d Count: %d\n", id, cell, menu.title.c_str(),
                static_cast<int>(menu.items.size()), static_cast<int>(link.menuList.size()));
    return 0;
}

int remove_menu(LinkState &link, int argc, char **argv) {
    if (flagLoc(argc, argv, "-help")) {
        fprintf(stderr, "%s: Remove a Pop-Up Menu in the ROI System.\n", argv[0]);
        fprintf(stderr, " -id    menuID  [1]    ID Number for the Menu.\n");
        fprintf(stderr, " -verb                 Verbose Mode ON.\n");
        return 0;
    }
    int id = 1;
    intArgD(argc, argv, "-id", &id);
    if (id < 0) {
        fprintf(stderr, "Error: Menu ID must be non-negative.\n");
        return 1;
    }
    auto found = std::find_if(link.menuList.begin(), link.menuList.end(), [&](const RoiMenu &m) { return m.id == id; });
    if (found == link.menuList.end()) {
        fprintf(stderr, "Error Finding Menu %d.\n", id);
        return 1;
    }
    // The record stays in the list as a free place, so the count printed below still includes it.
    found->id = found->cell = -1;
    found->items.clear();
    if (flagLoc(argc, argv, "-verb"))
        fprintf(stderr, "Removed Menu=%d Count %d\n", id, static_cast<int>(link.menuList.size()));
    return 0;
}

int buildROICoord(int x, int y, std::string &out) {
    char text[512];
    snprintf(text, sizeof text, "PIX %d %d", x, y);
    out = text;
    initROI(1);
    const CellRecord *cell = nullptr;
    // Cells can overlap, and of those holding the pixel the one with the highest stamp is taken.
    // Free cells and those without a positive stamp are left out, and the edges belong to the
    // cell.
    for (const CellRecord &c : roiSystem().cellList)
        if (c.id != -1 && c.stamp > 0 && x >= c.x1 && x <= c.x2 && y >= c.y2 && y <= c.y1 &&
            (!cell || c.stamp > cell->stamp))
            cell = &c;
    if (!cell) {
        // Outside all cells the text is still complete, with cell -1 and no regions, so a reader
        // finds the same fields.
        out += " CELL -1 ROICOUNT 0";
        return 0;
    }
    // The recorded count is limited to the capacity, so the stamps are not read past their end.
    const int entries = std::min(cell->roiCount, cell->roiCapacity());
    int count = 0;
    for (int i = 0; i < entries; i++) {
        if (getROIByStamp(cell->roiStamps[static_cast<size_t>(i)]) != -1)
            count++;
        else
            fprintf(stderr, "ROI Warning: Bad ROI Recorded with Cell.\n");
    }
    snprintf(text, sizeof text, " CELL %d ROICOUNT %d", cell->id, count);
    out += text;
    // A cell one pixel wide or high has a difference of 0; 1 is used instead to keep the divisions
    // below defined.
    const float width = static_cast<float>(cell->x2 - cell->x1 == 0 ? 1 : cell->x2 - cell->x1);
    const float height = static_cast<float>(cell->y1 - cell->y2 == 0 ? 1 : cell->y1 - cell->y2);
    for (int i = 0; i < count && i < entries; i++) {
        const ROIRecord *roi = findROI(getROIByStamp(cell->roiStamps[static_cast<size_t>(i)]));
        if (!roi || !roi->header) continue;
        const float *hdr = roi->header.get();
        // The cell's edges stand for the first and the last point. With x1 100, x2 300 and 512
        // points, pixel 200 gives 1 + 511 * 100 / 200 = 256.5. The vertical point is measured
        // upwards from y1, the lower edge.
        const float xPoint =
            1.0f + static_cast<float>(getParmI(hdr, NDSIZE, 1) - 1) * static_cast<float>(x - cell->x1) / width;
        const float yPoint =
            1.0f + static_cast<float>(getParmI(hdr, NDSIZE, 2) - 1) * static_cast<float>(cell->y1 - y) / height;
        snprintf(text, sizeof text, " ROI %d %s %.3f %.3f %.3f", roi->id, getParmStr(hdr, NDLABEL, 1),
                 static_cast<double>(xPoint), static_cast<double>(rPnt2spec(hdr, 1, "Hz", xPoint)),
                 static_cast<double>(rPnt2spec(hdr, 1, "ppm", xPoint)));
        out += text;
        snprintf(text, sizeof text, " %s %.3f %.3f %.3f", getParmStr(hdr, NDLABEL, 2), static_cast<double>(yPoint),
                 static_cast<double>(rPnt2spec(hdr, 2, "Hz", yPoint)),
                 static_cast<double>(rPnt2spec(hdr, 2, "ppm", yPoint)));
        out += text;
    }
    return 0;
}

// Gives the menu defined last among those whose cell holds the pixel, or null. Menus whose cell no
// longer exists are passed over. The result points into menuList, whose records set_up_menu and
// remove_menu change in place, so do not keep it across them.
const RoiMenu *menuAt(const LinkState &link, int x, int y) {
    const RoiMenu *best = nullptr;
    for (const RoiMenu &m : link.menuList) {
        if (m.id == -1) continue;
        const CellRecord *cell = findCell(m.cell);
        if (!cell || x < cell->x1 || x > cell->x2 || y < cell->y2 || y > cell->y1) continue;
        if (!best || m.serial > best->serial) best = &m;
    }
    return best;
}

// ---- Queries --------------------------------------------------------------------

namespace {

std::string keyAnswer(KeyList &keys, int nth, const std::string &name) {
    // A nonzero number takes precedence over the name. The two counts ahead of label and value let
    // the receiver split them although both may hold blanks: label Shift with value "4.7 120"
    // answers "KEY 1 2 Shift 4.7 120". A key not found answers with two zeros.
    KeyData *key = nth ? findKeyDataN(keys, nth) : findKeyData(keys, name.c_str());
    if (!key) return "KEY 0 0";
    char text[64];
    snprintf(text, sizeof text, "KEY %d %d ", cntToken(key->label.c_str()), cntToken(key->value.c_str()));
    return text + key->label + " " + key->value;
}

}  // namespace

std::string getPhaseText(const LinkState &link, int which) {
    // The text given by the hook comes first, and an empty one falls back to the stored text.
    // `which` is 0 for P0 and anything else for P1.
    if (link.hooks.phaseText) {
        std::string text = link.hooks.phaseText(which);
        if (!text.empty()) return text;
    }
    return which ? link.p1Text : link.p0Text;
}

void putPhaseText(LinkState &link, int which, const std::string &text) {
    (which ? link.p1Text : link.p0Text) = text;
    // The text is stored before the hook is called, so getPhaseText finds it even with no hook
    // set.
    if (link.hooks.setPhaseText) link.hooks.setPhaseText(which, text);
}

int set_up_query(const DisplayVars &v, LinkState &link, int argc, char **argv, std::string &answer) {
    std::string type = "None";
    if (int at = flagLoc(argc, argv, "-type"); at && at + 1 < argc) type = argv[at + 1];
    int cell = 0, roi = 0, xPix = 0, yPix = 0, interp = 0, nth = 0;
    intArgD(argc, argv, "-cell", &cell);
    intArgD(argc, argv, "-roi", &roi);
    intArgD(argc, argv, "-xPix", &xPix);
    intArgD(argc, argv, "-yPix", &yPix);
    intArgD(argc, argv, "-interp", &interp);
    intArgD(argc, argv, "-nthKey", &nth);
    std::string key;
    if (int at = flagLoc(argc, argv, "-key"); at && at + 1 < argc) key = argv[at + 1];
    initROI(1);
    answer = "None";
    if (!strcasecmp(type.c_str(), "specCoord")) {
        char text[roiTextSize] = "";
        buildSpecMsg(xPix, yPix, cell, roi, interp, text);
        answer = text;
    } else if (!strcasecmp(type.c_str(), "roiKey")) {
        ROIRecord *record = findROI(roi);
        answer = record ? keyAnswer(record->keys, nth, key) : "KEY 0 0";
    } else if (!strcasecmp(type.c_str(), "cellKey")) {
        CellRecord *record = findCell(cell);
        answer = record ? keyAnswer(record->keys, nth, key) : "KEY 0 0";
    } else {
        // The asking script learns it from the answer "None".
        fprintf(stderr, "Error: Unknown Query %s.\n", type.c_str());
    }
    // Sent for every type, so a script that waits for the event also gets an answer when the type
    // is unknown or the record is not there. The status is 0 in those cases too.
    sendROIEvent(v, link, getROIEventID("RESPONSE"), answer.c_str());
    return 0;
}

// ---- Status messages between correlated displays ---------------------------------

namespace {

// Flag readers of a received message; a missing flag keeps its default.
int intFlag(int argc, char **argv, const char *flag, int def = 0) {
    intArgD(argc, argv, flag, &def);
    return def;
}
float fltFlag(int argc, char **argv, const char *flag, float def = 0) {
    fltArgD(argc, argv, flag, &def);
    return def;
}
std::string strFlag(int argc, char **argv, const char *flag) {
    const int at = flagLoc(argc, argv, flag);
    // A flag that is absent or stands last gives an empty text.
    return at && at + 1 < argc ? argv[at + 1] : "";
}

bool oneDim(const ViewState &view) { return view.dimCount == 1 || view.specnum == 1; }

// The local point of a sender's location on local dimension d.
// The seven words after a cursor flag, all before the next flag.
bool cursorWords(int argc, char **argv, const char *flag, std::vector<std::string> &words) {
    // Needs exactly seven words before the next flag or the end; fewer give false, and `words` may
    // then be partly filled. As used below, word 1 is the cursor's position, words 2 and 3 are the
    // ends of the zoom box and word 6 is their unit.
    const int at = flagLoc(argc, argv, flag);
    if (!at) return false;
    words.clear();
    for (int i = at + 1; i < argc && i <= at + 7; i++) {
        if (isFlag(argv[i])) return false;
        words.push_back(argv[i]);
    }
    return words.size() == 7;
}

// A dimension with a transform flag of 1 is matched by ppm, since the two displays may hold
// different sizes and ranges. Any other is rescaled by point number, with both sizes and both
// interleave flags. `d` must be 1 to 4, as it indexes the local tables.
int localPoint(const ViewState &view, int d, int size, int interleaved, float ppm, int point) {
    const float *hdr = view.fdata.data();
    if (getParmI(hdr, NDFTFLAG, d) == 1) {
        char text[64];
        snprintf(text, sizeof text, "%fppm", static_cast<double>(ppm));
        return spec2iPnt(hdr, d, text);
    }
    // Y counts as interleaved when X and Y both have a quad value of 2, X never does, and Z and A
    // go by their own value. updateStatusText sends its -yIL, -zIL and -aIL flags by the same
    // rule.
    const int both = view.axisQuad[0] == 2 && view.axisQuad[1] == 2;
    const int sizes[4] = {view.size, view.specnum, view.zSize, view.aSize};
    const int local[4] = {0, both, view.axisQuad[2] == 2, view.axisQuad[3] == 2};
    return pnt2pnt(point, std::max(size, 1), interleaved, sizes[d - 1], local[d - 1]);
}

}  // namespace

// Finds the local dimension, from 1, that matches the sender's axis, or 0 for none. Label and
// transform flag are compared first, and the ppm ranges serve when no label fits. The flag names
// are built from the axis letter, as in -xLAB, and must agree with those updateStatusText writes.
int getStatusDim(const ViewState &view, int argc, char **argv, char axis) {
    char flag[16];
    snprintf(flag, sizeof flag, "-%cLAB", axis);
    const std::string label = strFlag(argc, argv, flag);
    snprintf(flag, sizeof flag, "-%cFT", axis);
    const int ft = intFlag(argc, argv, flag);
    const float *hdr = view.fdata.data();
    // Of the local dimensions with the label, the one in the sender's place
    // when there is such (both axes of homonuclear data share a label),
    // else the first.
    const int own = axis == 'x' ? 1 : axis == 'y' ? 2 : axis == 'z' ? 3 : 4;
    int first = 0;
    for (int d = 1; d <= view.dimCount; d++)
        if (getParmI(hdr, NDFTFLAG, d) == ft && !strcasecmp(getParmStr(hdr, NDLABEL, d), label.c_str())) {
            // With both axes labelled 1H, the sender's y finds dimension 1 first but returns 2,
            // its own place. Taking the first match would turn both axes into dimension 1.
            if (d == own) return d;
            if (!first) first = d;
        }
    if (first) return first;
    snprintf(flag, sizeof flag, "-%cFIRST", axis);
    const float firstPpm = fltFlag(argc, argv, flag);
    snprintf(flag, sizeof flag, "-%cLAST", axis);
    const float last = fltFlag(argc, argv, flag);
    int best = 0;
    // The overlap must exceed 0.5 to count, and a later dimension must exceed the best so far.
    // Overlaps of 0.6 and 0.8 give the second dimension, while 0.5 alone gives none.
    float bestOverlap = 0.5f;
    for (int d = 1; d <= view.dimCount; d++) {
        if (getParmI(hdr, NDFTFLAG, d) != ft) continue;
        const float o = overlapR(firstPpm, last, view.ppmFirst[static_cast<size_t>(d - 1)],
                                 view.ppmLast[static_cast<size_t>(d - 1)]);
        if (o > bestOverlap) best = d, bestOverlap = o;
    }
    return best;
}

int updateState(DisplayVars &v, LinkState &link, int argc, char **argv, std::string &problem) {
    if (!link.view) return 0;
    // While the flag is set updateStatusText returns at once, so changes made here are not
    // broadcast back to the displays they came from. The destructor restores the earlier value on
    // every way out, also when one update runs inside another.
    struct Applying {
        bool &flag, was;
        explicit Applying(bool &f) : flag(f), was(f) { flag = true; }
        ~Applying() { flag = was; }
    } applying(link.applyingStatus);
    ViewState &view = *link.view;
    const int dx = getStatusDim(view, argc, argv, 'x'), dy = getStatusDim(view, argc, argv, 'y');
    const int mode = intFlag(argc, argv, "-updateMode"), mouseMode = intFlag(argc, argv, "-mouseMode");
    const bool drag = flagLoc(argc, argv, "-drag") != 0;
    if (v.verbose)
        fprintf(stderr, "Attempting to Update State. Update Mode: %d Mouse Mode: %d Drag: %s\n", mode, mouseMode,
                drag ? "Yes" : "No");
    // True when the sender's X and Y are the two local plane axes in either order, so a transposed
    // peer counts too.
    const bool samePlane = (dx == 1 && dy == 2) || (dx == 2 && dy == 1);
    // A received location is rescaled in float and truncated to an int: its
    // point must be one of the sender's axis and its ppm value a number.
    // Nothing changes unless every value that applies is.
    auto refuse = [&](const std::string &text) {
        problem = text;
        return false;
    };
    auto usableLocation = [&](char axis, int d) {
        // An axis without a local match passes, because `apply` skips it as well. A location of
        // which just one axis is known here is therefore still usable.
        if (d < 1) return true;
        char flag[16];
        if (getParmI(view.fdata.data(), NDFTFLAG, d) == 1) {
            snprintf(flag, sizeof flag, "-s%c0", static_cast<char>(toupper(axis)));
            return usableValue(fltFlag(argc, argv, flag)) ||
                   refuse(noValueMessage("updateStatus", strFlag(argc, argv, flag), "ppm value"));
        }
        snprintf(flag, sizeof flag, "-%cSIZE", axis);
        // A size that was not sent or is below 1 counts as 1, and then point 1 is the only one
        // accepted.
        const int size = std::max(intFlag(argc, argv, flag, 1), 1);
        snprintf(flag, sizeof flag, "-i%c0", static_cast<char>(toupper(axis)));
        const int point = intFlag(argc, argv, flag, 1);
        return (point >= 1 && point <= size) ||
               refuse("Error: updateStatus: point " + quotedWord(strFlag(argc, argv, flag)) + " is outside 1 to " +
                      std::to_string(size) + ".");
    };
    // The cursor values the sender's marks and drag are taken from.
    auto usableCursors = [&](const std::vector<std::string> &h, const std::vector<std::string> &w) {
        // Just the position and the two ends of the box are tested, as these are the words turned
        // into pixels below.
        for (const auto *words : {&h, &w})
            for (size_t i : {1, 2, 3})
                if (!usableValue(static_cast<float>(atof((*words)[i].c_str()))))
                    return refuse(noValueMessage("updateStatus", (*words)[i], "cursor value"));
        return true;
    };
    auto apply = [&](char axis, int d) {
        if (d < 1) return;
        char flag[16];
        snprintf(flag, sizeof flag, "-%cSIZE", axis);
        const int size = intFlag(argc, argv, flag, 1);
        snprintf(flag, sizeof flag, "-%cIL", axis);
        const int il = axis == 'x' ? 0 : intFlag(argc, argv, flag);
        snprintf(flag, sizeof flag, "-i%c0", static_cast<char>(toupper(axis)));
        const int point = intFlag(argc, argv, flag, 1);
        snprintf(flag, sizeof flag, "-s%c0", static_cast<char>(toupper(axis)));
        const float ppm = fltFlag(argc, argv, flag);
        if (v.verbose) fprintf(stderr, "Attempting to Apply Dim %d\n", d);
        const int p = localPoint(view, d, size, il, ppm, point);
        // One coordinate is replaced and the other passed on as it stands. During a drag, or
        // without the hook, the location is stored and the hook's work left out. Planes are
        // changed when not dragging, since going to one may mean reading data.
        if (d <= 2) {
            int x = view.currentXLoc, y = view.currentYLoc;
            (d == 1 ? x : y) = p;
            if (link.hooks.setLocation && !drag)
                link.hooks.setLocation(x, y);
            else
                (d == 1 ? view.currentXLoc : view.currentYLoc) = p;
        } else if (!drag && link.hooks.gotoPlanes) {
            link.hooks.gotoPlanes(d == 3 ? p : v.zPlane, d == 4 ? p : v.aPlane);
        }
    };
    const int ownMode = link.draw ? link.draw->mouseMode : 0;
    // The sender's zoom box as the own marks: columns from the cursor along
    // the horizontal screen axis, rows from the other, exchanged when the
    // two displays are drawn in different orientations.
    auto copyBox = [&] {
        DrawContext *c = link.draw;
        std::vector<std::string> h, w;
        if (!c || !c->window || !cursorWords(argc, argv, "-hCursor", h) || !cursorWords(argc, argv, "-vCursor", w) ||
            !usableCursors(h, w))
            return;
        // Columns normally come from the sender's vertical cursor and rows from its horizontal
        // one. If just one of the two displays is drawn transposed, the pair is exchanged.
        const bool differ = (flagLoc(argc, argv, "-yx") != 0) != (v.drawTransposed != 0);
        const std::vector<std::string> &across = differ ? h : w, &up = differ ? w : h;
        // The old box is drawn from the marks, so it has to be erased before they are overwritten.
        if (!c->noZoomBoxOnScreen) drawZoomBox(*c, 1);
        c->pixX1 = spec2pixX(*c, across[6].c_str(), static_cast<float>(atof(across[2].c_str())));
        c->pixX3 = spec2pixX(*c, across[6].c_str(), static_cast<float>(atof(across[3].c_str())));
        c->pixY1 = spec2pixY(*c, up[6].c_str(), static_cast<float>(atof(up[2].c_str())));
        c->pixY3 = spec2pixY(*c, up[6].c_str(), static_cast<float>(atof(up[3].c_str())));
        // The values of an axis may run against the pixels, as ppm usually does, so the ends are
        // put in rising order after the conversion.
        if (c->pixX1 > c->pixX3) std::swap(c->pixX1, c->pixX3);
        if (c->pixY1 > c->pixY3) std::swap(c->pixY1, c->pixY3);
        drawZoomBox(*c, 0);
    };
    // A drag on a peer showing the same plane: the location under the
    // peer's cursors, columns from the vertical cursor and rows from the
    // horizontal one (the other way round when the orientations differ),
    // and the handler of the peer's mode run there once.
    auto dragLocation = [&] {
        DrawContext *c = link.draw;
        std::vector<std::string> h, w;
        if (!c || !cursorWords(argc, argv, "-hCursor", h) || !cursorWords(argc, argv, "-vCursor", w) ||
            !usableCursors(h, w))
            return;
        const bool differ = (flagLoc(argc, argv, "-yx") != 0) != (v.drawTransposed != 0);
        const std::vector<std::string> &across = differ ? h : w, &up = differ ? w : h;
        const int column = spec2pixX(*c, across[6].c_str(), static_cast<float>(atof(across[1].c_str())));
        const int row = spec2pixY(*c, up[6].c_str(), static_cast<float>(atof(up[1].c_str())));
        if (v.verbose)
            fprintf(stderr, "Updating XY Loc.  X: %d %.3f %s Y: %d %.3f %s\n", column, atof(across[1].c_str()),
                    across[6].c_str(), row, atof(up[1].c_str()), up[6].c_str());
        const bool ownTp = (view.transposed != 0) != (v.drawTransposed != 0);
        const int hFirst = ownTp ? view.izY1 : view.izX1, hLast = ownTp ? view.izY3 : view.izX3;
        const int vFirst = ownTp ? view.izX1 : view.izY1, vLast = ownTp ? view.izX3 : view.izY3;
        // Turns the pixel into a point of the shown region. With pixels 100 to 299 and points 1 to
        // 100, column 200 gives 1 + 100 * 100 / 200 = 51. The divisor is at least 1, so an empty
        // data area does not divide by zero.
        const int across1 =
            static_cast<int>(static_cast<float>(hFirst) +
                             static_cast<float>(hLast - hFirst + 1) * static_cast<float>(column - c->dataXMin) /
                                 static_cast<float>(std::max(c->dataXMax - c->dataXMin + 1, 1)));
        const int up1 =
            static_cast<int>(static_cast<float>(vFirst) +
                             static_cast<float>(vLast - vFirst + 1) * static_cast<float>(c->dataYMax - row) /
                                 static_cast<float>(std::max(c->dataYMax - c->dataYMin + 1, 1)));
        // The point along the screen's horizontal axis is a Y location when this display is
        // transposed. The location is stored before the hook is called, so the hook finds it in
        // the view.
        view.currentXLoc = ownTp ? up1 : across1;
        view.currentYLoc = ownTp ? across1 : up1;
        if (link.hooks.dragAt) link.hooks.dragAt(mouseMode, column, row);
    };
    if (mode == 12) {
        if (dx || dy) {
            if (v.verbose) fprintf(stderr, "Attempting to Update Mode.\n");
            // The sender's mode in this display's orientation.
            const bool senderTp = (flagLoc(argc, argv, "-tp") != 0) != (flagLoc(argc, argv, "-yx") != 0);
            const bool ownTp = (view.transposed != 0) != (v.drawTransposed != 0);
            // Stays -1 when the sender's mode has no counterpart here, and then the own mode is
            // left alone. 0 could not serve for that, being a mode itself.
            int next = -1;
            if (mouseMode == 0) {
                next = 0;
            } else if (mouseMode == 1 || mouseMode == 2) {
                // Finds which local dimension lies across the sender's trace. From an untransposed
                // sender in mode 1 this is dy. With dy 2 an untransposed display takes 3 - 2 = 1
                // and a transposed one takes 2. A dimension outside the plane changes nothing.
                const int key = (mouseMode == 1) == senderTp ? dx : dy;
                if (key == 1 || key == 2) next = ownTp ? key : 3 - key;
            } else if ((mouseMode >= 3 && mouseMode <= 6) || mouseMode == 8) {
                if (samePlane) next = mouseMode;
            }
            if (next >= 0 && link.hooks.setMouseMode) link.hooks.setMouseMode(next);
            // The box is taken over after the mode was entered, so the mode change cannot work on
            // the new marks.
            if (next == 8) copyBox();
        }
    } else if (mode == 9) {
        if (link.hooks.fullView) link.hooks.fullView();
    } else if (mode >= 6 && mode <= 8) {
        // Zoom steps are followed just by a display that is itself in mode 8 and shows the same
        // plane. Mode 6 moves the box, while 7 and 8 are handed to the zoom hook.
        if (ownMode == 8 && samePlane) {
            if (v.verbose) fprintf(stderr, "Attempting to Update Zoom State.\n");
            if (mode == 6) copyBox();
            if (mode != 6 && link.hooks.zoom2d) link.hooks.zoom2d(mode);
        }
    } else if (mode == 5 && samePlane && drag) {
        if (v.verbose) fprintf(stderr, "Attempting to Update XY State.\n");
        dragLocation();
    } else if (mode == 5) {
        if (v.verbose && (dx || dy)) fprintf(stderr, "Attempting to Update XY State.\n");
        // Both axes are tested before either is applied, so a refused Y does not leave X already
        // moved.
        if (usableLocation('x', dx) && usableLocation('y', dy)) {
            if (dx) apply('x', dx);
            if (dy) apply('y', dy);
        }
    } else if (mode >= 1 && mode <= 4) {
        // Modes 1 to 4 name a single axis of the sender. The wheel's mode 3 picks z, which may
        // match another dimension here.
        const char axis = "xyza"[mode - 1];
        const int d = getStatusDim(view, argc, argv, axis);
        if (usableLocation(axis, d)) apply(axis, d);
    } else if (mode == 10) {
        // Contour levels are shared just within one broadcast group, and between displays of the
        // same plane. If -hi was not sent, the own level stands and the view is drawn again with
        // it.
        if (intFlag(argc, argv, "-group") == v.broadcastGroup && samePlane) {
            const float hi = fltFlag(argc, argv, "-hi", v.firstHi);
            if (!usableValue(hi)) {
                refuse(noValueMessage("updateStatus", strFlag(argc, argv, "-hi"), "contour level"));
                return 1;
            }
            v.firstHi = hi;
            if (link.hooks.redraw) link.hooks.redraw();
        }
    } else if (mode == 11) {
        if (samePlane && link.hooks.redraw) link.hooks.redraw();
    } else if (mode == 13) {
        updateBroadcastList(v, link);
    }
    (void)oneDim;
    // The status depends on `problem` alone, so the caller must hand in an empty text, as runVerb
    // does.
    return problem.empty() ? 0 : 1;
}

int updateStatusText(const DisplayVars &v, LinkState &link, int mode) {
    // A display that is just applying a peer's message stays silent here. Otherwise two displays
    // would go on answering each other's updates.
    if (!v.broadcastFlag || !link.tkIPCActive || !link.view || link.applyingStatus) return 0;
    // The peers are listed anew for each message, and with none of them the text is not built.
    if (updateBroadcastList(v, link) == 0) return 0;
    const ViewState &view = *link.view;
    const float *xHdr = view.fdata.data();
    int xSize = view.size;
    // A received or processed 1D spectrum on 1D data describes the X axis
    // with its own header.
    if (const DrawContext *c = link.draw; c && c->fdataX && c->slices && c->slices->count > 0 &&
                                          c->slices->list[0].ownHeader && (view.dimCount == 1 || view.specnum == 1)) {
        xHdr = c->fdataX;
        xSize = getParmI(xHdr, NDSIZE, 1);
    }
    if (v.verbose) fprintf(stderr, "Updating Status Text, Mode %d\n", mode);
    // Raised for each message built, so the messages of one display carry rising numbers.
    link.tkSendID++;
    const int mouseMode = link.draw ? link.draw->mouseMode : 0;
    char text[1024];
    std::string m;
    const bool drag = link.hooks.dragging && link.hooks.dragging();
    snprintf(text, sizeof text, "updateStatus -tkID %d -tkSendID %d -updateMode %d -mouseMode %d %s", link.tkInterpLoc,
             link.tkSendID, mode, mouseMode, drag ? "-drag" : "-nodrag");
    m += text;
    snprintf(text, sizeof text, " -group %d -cwd %s -in %s -ndim %d -hi %.3e %s %s", v.broadcastGroup,
             link.cwdName.c_str(), view.inName.c_str(), view.dimCount, static_cast<double>(v.firstHi),
             view.transposed ? "-tp" : "-notp", v.drawTransposed ? "-yx" : "-xy");
    m += text;
    if (link.draw) {
        const DrawContext &c = *link.draw;
        snprintf(text, sizeof text, " -dataXMin %d -dataXMax %d -dataYMin %d -dataYMax %d", c.dataXMin, c.dataXMax,
                 c.dataYMin, c.dataYMax);
        m += text;
    }
    if (link.hooks.cursorGroup) m += link.hooks.cursorGroup();
    const int sizes[4] = {xSize, view.specnum, view.zSize, view.aSize};
    // X and Y locations come from the view, but Z and A from the plane settings, as the view holds
    // a single plane.
    const int locs[4] = {view.currentXLoc, view.currentYLoc, v.zPlane, v.aPlane};
    const int both = view.axisQuad[0] == 2 && view.axisQuad[1] == 2;
    for (int d = 1; d <= view.dimCount && d <= 4; d++) {
        // The letters form the flag names: small ones for what describes the axis, capitals for
        // points and their ppm values. getStatusDim and updateState build the same names, so a
        // change here has to be made there too.
        const char a = "xyza"[d - 1], A = "XYZA"[d - 1];
        const int i = d - 1;
        const float *hdr = d == 1 ? xHdr : view.fdata.data();
        // The last point that has a place on the scale. Interleaved Y of 256 points ends at 128,
        // and Z of 64 points with a quad value of 2 ends at 32. The ppm range sent as FIRST and
        // LAST is what getStatusDim compares when no label fits.
        const int lastPoint = d == 2 && both ? sizes[i] / 2 : d >= 3 ? sizes[i] / view.axisQuad[i] : sizes[i];
        const auto ppm = [&](int p) { return static_cast<double>(iPnt2spec(hdr, d, p, "ppm")); };
        // The two plane axes also carry the limits of the shown region. Z and A have just their
        // plane, as there is no region along them.
        if (d <= 2) {
            const int first = d == 1 ? view.izX1 : view.izY1, last = d == 1 ? view.izX3 : view.izY3;
            snprintf(text, sizeof text, " -%cSIZE %d -i%c1 %d -i%c3 %d -i%c0 %d -%cQUAD %d", a, sizes[i], A, first, A,
                     last, A, locs[i], a, view.axisQuad[i]);
            m += text;
            if (d == 2) m += " -yIL " + std::to_string(both);
            snprintf(text, sizeof text, " -%cLAB %s -%cFT %d -%cFIRST %e -%cLAST %e -s%c1 %e -s%c3 %e -s%c0 %e", a,
                     getParmStr(hdr, NDLABEL, d), a, getParmI(hdr, NDFTFLAG, d), a, ppm(1), a, ppm(lastPoint), A,
                     ppm(first), A, ppm(last), A, ppm(locs[i]));
        } else {
            snprintf(text, sizeof text, " -%cSIZE %d -i%c0 %d -%cQUAD %d -%cIL %d", a, sizes[i], A, locs[i], a,
                     view.axisQuad[i], a, view.axisQuad[i] == 2);
            m += text;
            snprintf(text, sizeof text, " -%cLAB %s -%cFT %d -%cFIRST %e -%cLAST %e -s%c0 %e", a,
                     getParmStr(hdr, NDLABEL, d), a, getParmI(hdr, NDFTFLAG, d), a, ppm(1), a, ppm(lastPoint), A,
                     ppm(locs[i]));
        }
        m += text;
    }
    // The text is kept in the link before it is sent, so the last status remains at hand there.
    link.statusText = m;
    if (v.verbose) fprintf(stderr, "\nStatus: %s\n", m.c_str());
    sendStatusEvent(v, link, m.c_str());
    return 0;
}

}  // namespace vl::lumsket
