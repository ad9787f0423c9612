// lumsket: the graphical display. Start-up chooses the name and mode,
// reads the options, builds the frame and its canvas, installs the signal
// handling and the interpreter link, and hands over to the main loop;
// everything after that runs in callbacks.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/namelist.h"
#include "display/cmdpanel.h"
#include "display/cmndtab.h"
#include "display/lumaxis.h"
#include "display/lumcolor.h"
#include "display/lumdraw.h"
#include "display/lumint.h"
#include "display/lumlink.h"
#include "display/lumplot.h"
#include "display/lumvars.h"
#include "display/mousemode.h"
#include "display/notices.h"
#include "display/procpanel.h"
#include "display/procsess.h"
#include "display/slicedraw.h"
#include "display/toolkit/textwin.h"
#include "display/toolkit/tkapp.h"
#include "display/toolkit/tkcanvas.h"
#include "display/toolkit/tkcmnd.h"
#include "display/toolkit/tkipc.h"
#include "display/toolkit/tkpopup.h"
#include "display/xerrproc.h"
#include "format/fdatap.h"
#include "roi/cellreport.h"
#include "roi/roicmd.h"

namespace {

using namespace vl;
using namespace vl::lumsket;

// What the canvas's repaints still have to do (see canvas_repaint_proc).
enum class Paint { Nothing, Restore, Read };

// The display program's state: one display per process.
struct ProgramState {
    DisplayVars vars;
    ViewState view;
    LinkState link;
    int globalArgc = 0;
    char **globalArgv = nullptr;
    int currentPID = 0;
    int fullScreenFlag = 1;
    int userWidth = 0, userHeight = 0, userXOff = 0, userYOff = 0;
    std::unique_ptr<tk::App> app;
    std::unique_ptr<tk::Canvas> canvasWin;
    std::unique_ptr<tk::Popups> popups;
    std::unique_ptr<tk::TextWindows> textWindows;
    DisplayServices services;
    bool framed = false;
    int frameWidth = 0, frameHeight = 0;
    Display *globalDisplay = nullptr;
    Window canvas = 0;
    int displayWidth = 0, displayHeight = 0, mmX = 0, mmY = 0;
    float xPix2mm = 0, yPix2mm = 0;
    int globalSkipX = 13, globalSkipY = 5;
    long xBufferSize = 0;
    XFontStruct *globalFont = nullptr, *globalFontLarge = nullptr;
    int globalCellXBig = 0, globalCellYBig = 0;
    DrawContext draw;
    bool drawn = false;
    // The canvas's repaints so far; whether a file was named to be read at
    // start.
    int repaintCount = 0;
    bool namedInput = false;
    Paint pendingPaint = Paint::Nothing;
    // Whether the notice box was on the canvas when it was exposed.
    bool noticeExposed = false;
    SliceTable slices;
    SliceGeometry geometry;
    std::unique_ptr<ProcessingSession> session;
    PlotState plot;
    FidState fid;
    CommandInterpreter commands;
    std::unique_ptr<Interaction> interaction;
    std::unique_ptr<CommandPanel> panel;
    std::array<int, 4> panelLocation{};  // X, Y, Z and A as the panel's fields last showed them
    std::array<float, 5> panelLevels{};  // the level counts, first and last level and factor shown there
    ZoomRegion panelZoom{};              // the zoom region the limits pop-up last showed
};

ProgramState ps;

// The panel's location and level fields and the limits pop-up follow the
// values as they change, whatever changed them (the pointer, keys, the
// wheel, a script of the link, a data read); they are written only when
// their values have changed, so that a field being typed into keeps its
// text until then.
void followPanel(bool always = false) {
    if (!ps.panel) return;
    const DisplayVars &v = ps.vars;
    const std::array<int, 4> location = {ps.view.currentXLoc, ps.view.currentYLoc, v.zPlane, v.aPlane};
    const std::array<float, 5> levels = {static_cast<float>(v.plusLevels), static_cast<float>(v.minusLevels), v.firstHi,
                                         v.lastHi, v.levelFactor};
    if (always || location != ps.panelLocation) {
        ps.panelLocation = location;
        ps.panel->pushLocation();
    }
    if (always || levels != ps.panelLevels) {
        ps.panelLevels = levels;
        ps.panel->pushLevels();
    }
    const ZoomRegion zoom = zoomRegion(ps.view);
    if (always || zoom != ps.panelZoom) {
        ps.panelZoom = zoom;
        ps.panel->pushLimits();
    }
}

bool canDraw() { return ps.framed && ps.canvas && ps.draw.gc; }
void setDataBoxFromCanvas();
void canvasResized();

// The status line: the kind of data, its name and the details.
void showStatus() {
    if (!canDraw()) return;
    const int cell = std::max(ps.vars.globalCellX, 1);
    const int room = (ps.draw.displayXMax - ps.draw.dataXMin) / cell - 4;
    ps.draw.statusLine = ps.view.dataExists ? set_up_msg(ps.view.kindText, ps.view.inName, ps.vars.message, room)
                                            : "  " + ps.vars.progName + ": No File Current.";
    drawStatusLine(ps.draw);
}

// One draw cycle of the view with its axes, slices and status line. With
// VL_DRAW_TIME in the environment the time from its start until the server
// has taken its last request goes to stderr.
// The peak labels over a picture just made: none of them is on it yet.
void drawPeakLabels() {
    if (!ps.interaction || !ps.interaction->hooks.pkDraw) return;
    ps.draw.noPeaksOnScreen = 1;
    ps.interaction->hooks.pkDraw(0);
}

int redraw() {
    if (!canDraw()) return 0;
    const auto start = std::chrono::steady_clock::now();
    // A wheel step blanks only the inside of the data area.
    if (ps.interaction && ps.interaction->wheelFlag) {
        clear_screen(ps.draw, 1);
    } else {
        XClearWindow(ps.globalDisplay, ps.canvas);
        clear_graphics(ps.draw);
    }
    eraseSliceList(ps.draw);
    int status = 0;
    if (ps.view.dataExists) {
        status = draw_disp(ps.draw);
        const bool oneD = ps.view.dimCount == 1 || ps.view.specnum == 1;
        if (oneD) {
            if (ps.slices.count == 0) cutSlice(ps.draw, 1, 1, false);
            draw2DAxis(ps.draw, 1, 1, 0);
        } else {
            draw2DAxis(ps.draw, 1, 0, 0);
        }
        updateSliceList(ps.draw, 1);
        updateSliceList(ps.draw, 2);
        drawOverlays(ps.draw, 0);
        drawPeakLabels();
    }
    showStatus();
    ps.drawn = true;
    if (std::getenv("VL_DRAW_TIME")) {
        XSync(ps.globalDisplay, False);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        fprintf(stderr, "Redraw Time: %.6f sec.\n", took.count());
    }
    return status;
}

// Reads the data named by the settings; slices of other data go.
int readData() {
    const std::string beforeTemplate = ps.view.prevInName;
    const int beforeRows = ps.view.specnum;
    const int status = set_up_data(ps.vars, ps.view);
    const bool newTemplate = ps.view.prevInName != beforeTemplate;
    if (newTemplate) {
        // New data: the correlated displays are found anew, and the slices
        // of the old data go unless they may belong to the new (1D data, a
        // single row shown so far, or development mode).
        updateBroadcastList(ps.vars, ps.link);
        const bool oneD = !status && ps.view.dimCount == 1;
        if (!ps.vars.devFlag && !oneD && beforeRows != 1) {
            if (canDraw()) drawSliceList(ps.draw, 1);
            for (int i = 0; i < ps.slices.count; i++) freeSlice(ps.slices.list[i]);
            ps.slices.count = 0;
        }
    }
    if (!status) {
        set_up_height(ps.draw, newTemplate);
        set_up_levels(ps.draw);
        set_up_scale(ps.draw);
        // Time-domain data are the FID that processing starts from.
        if (getParmI(ps.view.fdata.data(), NDFTFLAG, 1) == 0) set_fid_name(ps.vars, ps.fid, ps.view.prevInName);
    }
    ps.draw.currentQuad = ps.view.axisQuad[static_cast<size_t>(std::clamp(ps.view.currentDim, 1, 4) - 1)];
    if (!status && !ps.draw.matPtr) set_up_cont(ps.draw);
    showStatus();
    // The panel's message, location and level fields show the data just read.
    followPanel(true);
    return status;
}

// Reads as readData does, and shows a zoom region that the read changed
// where no draw follows it as any change without a draw is shown.
int readShown(bool drawFollows) { return ps.interaction ? readView(*ps.interaction, drawFollows) : readData(); }

int gotoPlanes(int z, int a) {
    const int zSize = std::max(ps.view.zSize, 1), aSize = std::max(ps.view.aSize, 1);
    // Planes wrap: below 1 to the last, beyond the last to 1.
    ps.vars.zPlane = z < 1 ? zSize : z > zSize ? 1 : z;
    ps.vars.aPlane = a < 1 ? aSize : a > aSize ? 1 : a;
    const int status = readShown(true);
    if (!status) redraw();
    return status;
}

const KeywordList fontScales[] = {{"Small", 0}, {"Medium", 1}, {"Large", 2}, {"ExtraLarge", 3}, {nullptr, 0}};

// Pixel sizes of the fixed-width bold fonts by scale.
constexpr int scalePixels[] = {10, 13, 15, 20};

XFontStruct *fixedBoldFont(int scale) {
    if (scale < 0) scale = 0;
    if (scale > 3) scale = 3;
    char name[128];
    snprintf(name, sizeof name, "-*-fixed-bold-r-normal--%d-*-*-*-*-*-*-*", scalePixels[scale]);
    if (XFontStruct *font = XLoadQueryFont(ps.globalDisplay, name)) return font;
    snprintf(name, sizeof name, "-*-courier-bold-r-normal--%d-*-*-*-*-*-*-*", scalePixels[scale]);
    return XLoadQueryFont(ps.globalDisplay, name);
}

// The cell of a font: its default character width (or the mean width of a
// test text) and height.
void measureCell(XFontStruct *font, int &width, int &height) {
    if (!font) return;
    if (width == 0) width = font->max_bounds.width;
    if (width == 0) width = XTextWidth(font, "PPM HZ PTS 0123456789.", 22) / 22;
    if (height == 0) height = font->ascent + font->descent;
}

void setFrameGeometry(int x, int y, int width, int height) {
    ps.frameWidth = width > 0 ? width : 1;
    ps.frameHeight = height > 0 ? height : 1;
    ps.app->eval("wm geometry . " + std::to_string(ps.frameWidth) + "x" + std::to_string(ps.frameHeight) + "+" +
                 std::to_string(x) + "+" + std::to_string(y));
}

int set_up_repaint() {
    DisplayVars &v = ps.vars;
    Screen *screen = DefaultScreenOfDisplay(ps.globalDisplay);
    if (flagLoc(ps.globalArgc, ps.globalArgv, "-repaint")) v.useRepaint = 1;
    switch (DoesBackingStore(screen)) {
    case WhenMapped:
        if (v.verbose) fprintf(stderr, "Backing-store when mapped.\n");
        v.useRepaint = 1;
        break;
    case Always:
        if (v.verbose) fprintf(stderr, "Backing-store done always.\n");
        break;
    default:
        if (v.verbose) fprintf(stderr, "Backing-store not useful.\n");
        v.useRepaint = 1;
        break;
    }
    if (!DoesSaveUnders(screen)) {
        if (v.verbose) fprintf(stderr, "Server doesn't save-under.\n");
        v.useRepaint = 1;
    } else if (v.verbose) {
        fprintf(stderr, "Server does save-under.\n");
    }
    if (flagLoc(ps.globalArgc, ps.globalArgv, "-norepaint")) v.useRepaint = 0;
    if (v.verbose)
        fprintf(stderr, "%s %s perform its own repaints.\n", v.progName.c_str(), v.useRepaint ? "will" : "will not");
    return 0;
}

int set_up_frame() {
    DisplayVars &v = ps.vars;
    if (!ps.app) return 1;
    ps.framed = ps.app->openFrame(v.progName, v.visualClass == -666 ? -1 : v.visualClass,
                                  v.visualClass == -666 ? 0 : v.winDepth);
    if (!ps.framed && v.visualClass != -666) ps.framed = ps.app->openFrame(v.progName);
    if (!ps.framed) {
        fprintf(stderr, "%s Error creating frame.\n", v.progName.c_str());
        return 1;
    }
    Display *display = ps.app->display();
    // The frame's colours, inherited by every window of the program.
    // The indicators of choices and check boxes keep the background, so that
    // the mark of the one chosen shows.
    ps.app->eval("tk_setPalette background #141414 foreground #ffffff selectColor #141414");
    ps.globalDisplay = display;
    ps.app->setXErrorHandler([](Display *d, XErrorEvent *error) { errProc(d, error); });

    const int screen = DefaultScreen(display);
    ps.mmX = DisplayWidthMM(display, screen);
    ps.mmY = DisplayHeightMM(display, screen);
    ps.displayWidth = DisplayWidth(display, screen);
    ps.displayHeight = DisplayHeight(display, screen);
    ps.xPix2mm = static_cast<float>(ps.mmX) / static_cast<float>(ps.displayWidth);
    ps.yPix2mm = static_cast<float>(ps.mmY) / static_cast<float>(ps.displayHeight);
    ps.globalSkipX = 13;
    ps.globalSkipY = 5;
    ps.xBufferSize = XMaxRequestSize(display);

    int regularScale = ps.displayHeight > 900 ? 1 : 2;
    int largeScale = ps.displayHeight > 900 ? 2 : 3;
    intStrArgD(ps.globalArgc, ps.globalArgv, "-type1", &regularScale, fontScales);
    intStrArgD(ps.globalArgc, ps.globalArgv, "-type2", &largeScale, fontScales);
    ps.globalFont = fixedBoldFont(regularScale);
    if (!ps.globalFont) {
        fprintf(stderr, "Failed to get regular font.\n");
        ps.globalFont = XLoadQueryFont(display, "fixed");
    }
    ps.globalFontLarge = fixedBoldFont(largeScale);
    if (!ps.globalFontLarge) {
        fprintf(stderr, "Failed to get large font.\n");
        ps.globalFontLarge = XLoadQueryFont(display, "fixed");
    }
    measureCell(ps.globalFont, v.globalCellX, v.globalCellY);
    measureCell(ps.globalFontLarge, ps.globalCellXBig, ps.globalCellYBig);
    if (v.verbose) {
        fprintf(stderr, "Graphics Buffer Size: %ld\n", ps.xBufferSize);
        fprintf(stderr, "Graphics Window Size: %dx%d\n", ps.displayWidth, ps.displayHeight);
        fprintf(stderr, "Character Cell Size: %dx%d Large: %dx%d\n", v.globalCellX, v.globalCellY, ps.globalCellXBig,
                ps.globalCellYBig);
    }
    if (v.globalCellX == 0) v.globalCellX = 9;
    if (v.globalCellY == 0) v.globalCellY = 15;
    if (ps.globalCellXBig == 0) ps.globalCellXBig = 12;
    if (ps.globalCellYBig == 0) ps.globalCellYBig = 20;

    // The frame has no decorations of its own: its margins are 0.
    int height = static_cast<int>(ps.displayHeight - 1.5 * v.globalCellY - 1) - v.yAdj;
    int width = static_cast<int>(ps.displayWidth - 0.5 * v.globalCellX + 1) - v.xAdj;
    if (ps.fullScreenFlag) {
        if (v.verbose)
            fprintf(stderr, "Using Full Screen Mode: Width: %d Height: %d XOff: %d YOff: %d\n", width, height,
                    ps.userXOff, ps.userYOff);
        setFrameGeometry(ps.userXOff, ps.userYOff, width, height);
    } else if (ps.userWidth > 0 && ps.userHeight > 0) {
        setFrameGeometry(ps.userXOff, ps.userYOff, ps.userWidth, ps.userHeight);
    }
    set_up_repaint();
    return 0;
}

// The picture comes back from the repaint pixmap when there is one of the
// right size, else it is drawn again.
void restorePicture() {
    if (ps.vars.useRepaint && pixMapValid(ps.draw)) {
        putScreen(ps.draw, 0);
        eraseSliceList(ps.draw);
        draw2DAxis(ps.draw, 1, 0, 0);
        drawOverlays(ps.draw, 0);
        drawPeakLabels();
        showStatus();
    } else {
        redraw();
    }
    if (ps.interaction) repaintOverlays(*ps.interaction);
}

// Whether the data area is big enough to draw in; says so when not.
bool roomToDraw(const char *what) {
    const DrawContext &c = ps.draw;
    if (c.dataXMax - c.dataXMin > 9 && c.dataYMax - c.dataYMin > 9) return true;
    if (ps.vars.verbose)
        fprintf(stderr, "%s skipped. Limits X: %d %d Y: %d %d\n", what, c.dataXMin, c.dataXMax, c.dataYMin, c.dataYMax);
    return false;
}

// What the canvas's repaints still have to do, done once the events
// waiting have been served: a burst of exposures as the window settles
// paints once.
void paintNow() {
    DisplayVars &v = ps.vars;
    const Paint paint = ps.pendingPaint;
    ps.pendingPaint = Paint::Nothing;
    const bool notice = ps.noticeExposed;
    ps.noticeExposed = false;
    if (!canDraw() || !roomToDraw("Repaint")) return;
    if (paint == Paint::Restore) {
        if (ps.drawn) restorePicture();
        // The message stays until the next one: an exposure (another
        // program's window passing over, the sender's among them) does not
        // take it away.
        if (notice) printNoticeAgain();
        return;
    }
    if (paint != Paint::Read) return;
    if (ps.namedInput && v.autoRead) {
        if (v.verbose) fprintf(stderr, "Repaint Auto-Read.\n");
        if (readShown(v.autoDraw != 0) != 0) return;
        if (v.autoDraw) {
            if (v.verbose) fprintf(stderr, "Repaint Auto-Draw.\n");
            set_up_cont(ps.draw);
            redraw();
        }
    }
    if (strcasecmp(v.pkTabNameInit.c_str(), "None") != 0) drawPeakLabels();
}

// A repaint of the canvas. The first sets up the data area and clears it;
// the one numbered by -frp reads the file named at start with -read, draws
// it with -draw as well, and shows the peak table named at start; every
// other one restores the picture.
void canvas_repaint_proc() {
    DisplayVars &v = ps.vars;
    const int count = ++ps.repaintCount;
    if (ps.draw.noticeWidth > 0) ps.noticeExposed = true;
    ps.draw.noticeWidth = 0;
    if (v.verbose) fprintf(stderr, "Repaint Event %d.\n", count);
    if (!canDraw()) return;
    if (count == 1) {
        setDataBoxFromCanvas();
        clear_screen(ps.draw, 0);
        showStatus();
        XFlush(ps.globalDisplay);
    }
    if (!roomToDraw("Repaint")) return;
    const Paint paint = count == v.firstRepaint ? Paint::Read : count > 1 ? Paint::Restore : Paint::Nothing;
    if (paint == Paint::Nothing || ps.pendingPaint == Paint::Read) return;
    if (ps.pendingPaint == Paint::Nothing) ps.app->eval("after idle lum::paint");
    ps.pendingPaint = paint;
}

// The drawing canvas: its property changes carry the link's records.
int set_up_canvas() {
    if (!ps.framed) return 1;
    // Without a size of the program's own the canvas starts at the size the
    // frame was given, or a square of 512 pixels.
    const int width = ps.frameWidth ? ps.frameWidth : 512, height = ps.frameHeight ? ps.frameHeight : 512;
    ps.canvasWin = tk::Canvas::create(*ps.app, ".canvas", width, height, "#141414", [](const tk::CanvasEvent &event) {
        if (event.kind == tk::CanvasEventKind::CanvasExpose) {
            if (event.count == 0) canvas_repaint_proc();
            return;
        }
        if (event.kind == tk::CanvasEventKind::CanvasResize) {
            if (ps.draw.window) canvasResized();
            return;
        }
        if (ps.interaction) nmr_event_proc(*ps.interaction, event);
        // Pointer, keys and wheel, and the scripts of the link, which come
        // as property changes: the location and levels may have changed.
        followPanel();
    });
    if (!ps.canvasWin) return 1;
    ps.app->addCommands({{"lum::paint", [](const tk::Words &, std::string &) {
                              paintNow();
                              return TCL_OK;
                          }}});
    ps.app->eval("update idletasks");
    ps.canvas = ps.canvasWin->window();
    return 0;
}

// The drawing layer on the canvas: colours, the graphics context, the
// data box and the library's back end.
int set_up_drawing() {
    if (!ps.canvas) return 1;
    DrawContext &c = ps.draw;
    c.vars = &ps.vars;
    c.view = &ps.view;
    c.display = ps.globalDisplay;
    c.window = ps.canvas;
    c.font = ps.globalFont;
    c.bigFont = ps.globalFontLarge;
    c.slices = &ps.slices;
    c.displayWidth = ps.displayWidth;
    c.mmX = ps.mmX;
    c.displayHeight = ps.displayHeight;
    c.mmY = ps.mmY;
    XWindowAttributes attributes;
    XGetWindowAttributes(c.display, c.window, &attributes);
    c.depth = attributes.depth;
    setDrawContext(&c);
    set_up_colors(c);
    // Every pop-up and notice takes a private colormap too.
    if (c.virtColorFlag)
        ps.app->onTopLevelShown([](const std::string &path) {
            if (Tk_Window w = Tk_NameToWindow(ps.app->interp(), path.c_str(), ps.app->mainWindow()))
                set_colormap(ps.draw, Tk_WindowId(w));
        });
    setDataBox(c, attributes.width, attributes.height);
    installBackEnd();
    return 0;
}

// The data box of the canvas as it is now.
// A canvas of a new size: the data box follows it, and once a picture was
// drawn the screen is cleared, the slices and the mouse mode start afresh
// and, with automatic reading and drawing, the view is drawn again. The
// configure events of the start-up and of moves, which keep the size,
// keep the picture.
void canvasResized() {
    DrawContext &c = ps.draw;
    const DisplayVars &v = ps.vars;
    if (v.verbose)
        fprintf(stderr, "Resize Event from Canvas %ld (Global canvas is %ld).\n", static_cast<long>(ps.canvas),
                static_cast<long>(c.window));
    const int oldWidth = c.displayXMax, oldHeight = c.displayYMax;
    setDataBoxFromCanvas();
    const bool changed = c.displayXMax != oldWidth || c.displayYMax != oldHeight;
    if (!changed || !ps.drawn || !canDraw() || !ps.interaction) return;
    if (c.dataXMax - c.dataXMin <= 9 || c.dataYMax - c.dataYMin <= 9) {
        if (v.verbose)
            fprintf(stderr, "Resize draw skipped. Limits X: %d %d Y: %d %d\n", c.dataXMin, c.dataXMax, c.dataYMin,
                    c.dataYMax);
        return;
    }
    Interaction &in = *ps.interaction;
    clear_screen(c, 0);
    in.prevMouseMode = 0;
    if (ps.view.dataExists) {
        reset1D(in);
        resetMouse(in);
    }
    if (v.autoRead && v.autoDraw) {
        if (v.verbose) fprintf(stderr, "Resize Auto-Draw.\n");
        redraw();
    }
    if (v.verbose) fprintf(stderr, "Done Handling Resize Event. Size Changed: %s.\n", changed ? "yes" : "no");
}

void setDataBoxFromCanvas() {
    XWindowAttributes attributes;
    XGetWindowAttributes(ps.globalDisplay, ps.canvas, &attributes);
    setDataBox(ps.draw, attributes.width, attributes.height);
    set_up_scale(ps.draw);
    ps.geometry = {ps.draw.dataXMin, ps.draw.dataXMax,    ps.draw.dataYMin,
                   ps.draw.dataYMax, ps.draw.xAxisOffset, ps.draw.yOffsetInc};
}

// The pop-ups, the text windows and the message services. The information
// window is a text window; the alternative editor replaces it.
void set_up_services() {
    ps.popups = std::make_unique<tk::Popups>(*ps.app);
    ps.textWindows = std::make_unique<tk::TextWindows>(*ps.app);
    ps.textWindows->setColours(textColours(ps.draw));
    // Toolkit warnings only with -xvwarn; the prefix is the same in every mode.
    ps.app->setToolkitWarnings(ps.vars.xvWarnFlag != 0, "(Lumsket)");
    DisplayServices &s = ps.services;
    s.app = ps.app.get();
    s.popups = ps.popups.get();
    s.vars = &ps.vars;
    s.view = &ps.view;
    s.draw = &ps.draw;
    s.slices = &ps.slices;
    s.sysCall = [](const std::string &command, int wait) { return doSysCall(ps.vars, command.c_str(), wait); };
    // A pop-up's "Done" clears its shown flag before it hides it.
    ps.app->addCommands({{"vl::frameDone", [](const tk::Words &words, std::string &) {
                              if (words.size() != 2) return TCL_ERROR;
                              ps.popups->setFlag(words[1], 0);
                              frameOff(words[1]);
                              return TCL_OK;
                          }}});
    // The information and help windows.
    defineTextPopups(*ps.popups, *ps.textWindows, s);
    setDisplayServices(&s);
}

// The 1D processing session over the slice table, and the link's hooks.
void set_up_session() {
    ProcHooks hooks;
    hooks.notice = [](const std::string &text) { showError(text); };
    hooks.drawSliceList = [](int undraw) {
        if (canDraw()) drawSliceList(ps.draw, undraw);
    };
    hooks.clear2DAxis = [] {
        if (canDraw()) clear2DAxis(ps.draw);
    };
    hooks.draw2DAxis = [] {
        if (canDraw()) draw2DAxis(ps.draw, 1, 1, 0);
    };
    hooks.showFocusBox = [] {
        if (canDraw()) showFocusBox(ps.draw, 2);
    };
    hooks.psSliceList = [](int axis) {
        const size_t i = static_cast<size_t>(std::clamp(axis, 1, 4) - 1);
        return psSliceList(ps.draw, axis, ps.draw.p0List[i], ps.draw.p1List[i]);
    };
    hooks.draw1DS = [](SliceRecord &slice) { return sliceScreenPoints(ps.draw, slice); };
    hooks.mouseOff = [](int mode) { mouseOff(*ps.interaction, mode); };
    ps.session = std::make_unique<ProcessingSession>(ps.vars, ps.view, ps.slices, ps.geometry, hooks);
    ps.draw.fdataX = ps.session->fdataX.data();

    LinkHooks &link = ps.link.hooks;
    link.recvSlice = [](int argc, char **argv) {
        if (canDraw()) setDataBoxFromCanvas();
        ps.geometry.yAxisOffset = ps.slices.count ? ps.geometry.yAxisOffset : ps.draw.xAxisOffset;
        const int status = ps.session->recvSlice(argc, argv);
        if (!status && canDraw() && (ps.view.dimCount == 1 || ps.view.specnum == 1 || !ps.view.dataExists)) {
            clear2DAxis(ps.draw);
            draw2DAxis(ps.draw, 1, 1, 0);
        }
        return status;
    };
    link.runProcessing = [](const std::string &command) {
        if (ps.slices.count < 1) {
            showError("Error: no active 1D slice to process.");
            return 1;
        }
        ps.session->nmrVal = command;
        return ps.session->procActiveSlice(1);
    };
    link.redraw = [] { return canDraw() ? redraw() : 0; };
    link.gotoPlanes = gotoPlanes;

    PlotState &plot = ps.plot;
    plot.plotName = ps.vars.plotName;
    setPageSize(plot);
    setPlotSize(plot);
}

// The canvas's events, the keys and the mouse modes, and the link's verbs
// that reach them.
void set_up_interaction() {
    ps.interaction = std::make_unique<Interaction>(ps.vars, ps.view, ps.link, ps.draw, ps.slices, ps.commands);
    Interaction &in = *ps.interaction;
    in.app = ps.app.get();
    in.canvas = ps.canvasWin.get();
    in.session = ps.session.get();
    InteractionHooks &h = in.hooks;
    h.readData = readData;
    h.redraw = [] {
        if (!canDraw()) return 0;
        Interaction &i = *ps.interaction;
        const int status = drawInterruptibly(i, redraw);
        repaintOverlays(i);
        return status;
    };
    h.showStatus = showStatus;
    h.clearScreen = [] {
        if (!canDraw()) return;
        clear_screen(ps.draw, ps.interaction->wheelFlag);
        showStatus();
    };
    ps.draw.showMouse = [] { showMouse(*ps.interaction); };
    ps.draw.repaintPanel = [] { ps.app->eval("update idletasks"); };
    h.plot = [] { return canDraw() ? plot_cont(ps.plot, ps.draw) : 1; };
    // A plane through the location, extracted and shown in place of the data.
    h.setUpExt2d = [](int mode) {
        const ZoomRegion before = zoomRegion(ps.view);
        const int status = set_up_ext2d(ps.vars, ps.view, mode);
        bool drawn = false;
        if (!status && ps.view.dataExists) {
            set_up_height(ps.draw, 1);
            set_up_levels(ps.draw);
            set_up_scale(ps.draw);
            drawn = ps.vars.autoDraw || ps.drawn;
            if (drawn) redraw();
        }
        if (!drawn) zoomNotDrawn(*ps.interaction, before);
        return status;
    };
    h.quit = [] {
        if (!ps.app) return;
        ps.app->quit();
        // A notice on show waits in an event loop of its own: closed, it
        // lets the program end instead of waiting for a person.
        tk::endNotices(*ps.app);
    };
    ps.commands.notice = [](const std::string &text) { showError(text); };
    ps.commands.doAutoRaise = [] { doAutoRaise(); };
    installCommandBodies(in);

    LinkHooks &link = ps.link.hooks;
    link.charParse = [](char key) { return char_parse(*ps.interaction, key); };
    link.zoom2d = [](int code) {
        mouse_proc_zoom2d(*ps.interaction, code, nullptr, 0);
        return 0;
    };
    link.zoomNotDrawn = [](const ZoomRegion &before) { zoomNotDrawn(*ps.interaction, before); };
    // A mode that is already on is not entered again, so that correlated
    // displays do not echo a mode change between them for ever.
    link.setMouseMode = [](int mode) { return mode == ps.draw.mouseMode ? 0 : mouseOff(*ps.interaction, mode); };
    link.setLocation = [](int x, int y) {
        Interaction &i = *ps.interaction;
        ps.view.currentXLoc = std::clamp(x, 1, std::max(ps.view.size, 1));
        ps.view.currentYLoc = std::clamp(y, 1, std::max(ps.view.specnum, 1));
        if (ps.draw.mouseMode >= MOUSE_1D_H && ps.draw.mouseMode <= MOUSE_2D_LOC) {
            setXLoc(i, ps.view.currentXLoc, 0, 1);
            setYLoc(i, ps.view.currentYLoc, 0, 1);
        }
        return 0;
    };
    link.dragAt = [](int mouseMode, int px, int py) {
        Interaction &i = *ps.interaction;
        ps.draw.pixX1 = px;
        ps.draw.pixY1 = py;
        if (mouseMode == MOUSE_1D_Z)
            mouse_proc_1dz(i, 1, 0, 1, nullptr, 0);
        else if (mouseMode == MOUSE_1D_A)
            mouse_proc_1da(i, 1, 0, 1, nullptr, 0);
        else
            mouse_proc_loc(i, 2, nullptr, 0);
        return 0;
    };
    link.phaseText = [](int which) { return ps.panel ? ps.panel->field(which ? "P1:" : "P0:") : std::string(); };
    link.setPhaseText = [](int which, const std::string &text) {
        if (!ps.panel) return;
        // The sliders: whole degrees and tenths.
        const float value = static_cast<float>(atof(text.c_str()));
        const int whole = static_cast<int>(value),
                  tenths = static_cast<int>(10.0f * (value - static_cast<float>(whole)));
        ps.panel->setField(which ? "P1:" : "P0:", text);
        ps.panel->setField(which ? "P1 Coarse" : "P0 Coarse", std::to_string(whole));
        ps.panel->setField(which ? "P1 Fine" : "P0 Fine", std::to_string(tenths));
    };
    link.takeFileFields = [] {
        if (!ps.panel || !ps.popups || !ps.popups->built("file")) return;
        const std::string dir = ps.panel->field("Directory:");
        ps.vars.fileName = ps.panel->field("File:");
        if (dir.empty())
            ps.vars.dirName.assign(1, '.');
        else
            ps.vars.dirName = dir;
    };
    link.showFileNames = [] {
        if (!ps.panel || !ps.popups || !ps.popups->built("file")) return;
        ps.panel->setField("File:", ps.vars.fileName);
        ps.panel->setField("Directory:", ps.vars.dirName);
    };
    link.dragging = [] { return ps.interaction->dragFlag != 0; };
    link.cursorGroup = [] {
        Interaction &i = *ps.interaction;
        // The location mode keeps the readouts of its own cursors; any other
        // mode reads them at the pointer's last pixel.
        const bool location = ps.draw.mouseMode == MOUSE_2D_LOC;
        const int row = location ? i.hCursorLoc : i.currentPixY, column = location ? i.vCursorLoc : i.currentPixX;
        if (!location) {
            updateHVLimits(i);
            updateHVal(i, row);
            updateVVal(i, column);
        }
        char text[512];
        snprintf(text, sizeof text, " -hCursor %d %e %e %e %e %e %s -vCursor %d %e %e %e %e %e %s", row,
                 static_cast<double>(i.hVal), static_cast<double>(i.hVal1), static_cast<double>(i.hValN),
                 static_cast<double>(i.hOrigin), static_cast<double>(i.hEndpoint), i.hUnits.c_str(), column,
                 static_cast<double>(i.vVal), static_cast<double>(i.vVal1), static_cast<double>(i.vValN),
                 static_cast<double>(i.vOrigin), static_cast<double>(i.vEndpoint), i.vUnits.c_str());
        return std::string(text);
    };
    link.fullView = [] {
        if (!ps.view.dataExists) return 0;
        set2DFull(*ps.interaction, 0);
        return canDraw() ? redraw() : 0;
    };
    in.shownFile = ps.vars.fileName;
    in.shownDir = ps.vars.dirName;
    if (canDraw()) setCursor(in, 1);
}

// A phase set by a script goes on into the processing panel.
void set_up_link_panel(ProcessingWindows *processing) {
    LinkHooks &link = ps.link.hooks;
    if (processing)
        link.updateAutoProcPhase = [processing](int axis) {
            processing->pull();
            processing->scripts->updateAutoProcPhase(axis);
            processing->push();
        };
}

int set_up_signal() {
    if (!ps.app) return 1;
    if (ps.vars.debugFlag) fprintf(stderr, "Setting signal handlers.\n");
    // A broken pipe to a child never ends the program: each signal is only
    // reported.
    ps.app->watchSignals({SIGPIPE, SIGCHLD, SIGUSR1, SIGUSR2}, [](int signalNumber) {
        if (ps.vars.verbose) fprintf(stderr, "%s Notice: Signal %d.\n", ps.vars.progName.c_str(), signalNumber);
    });
    if (ps.vars.debugFlag) fprintf(stderr, "Done setting signal handlers.\n");
    return 0;
}

int set_up_sync() { return 0; }

// Two integers after the flag, when the next flag lies more than two
// places after it.
void readPair(const char *flag, int &first, int &second) {
    int at = flagLoc(ps.globalArgc, ps.globalArgv, flag);
    if (!at) return;
    int next = nextFlag(ps.globalArgc, ps.globalArgv, at + 1);
    if (next <= at) next = ps.globalArgc;
    if (next - at <= 2) return;
    first = atoi(getNthArg(ps.globalArgc, ps.globalArgv, at + 1));
    second = atoi(getNthArg(ps.globalArgc, ps.globalArgv, at + 2));
}

}  // namespace

int main(int argc, char **argv) {
    DisplayVars &v = ps.vars;
    const bool infrared = flagLoc(argc, argv, "-ir") != 0;
    v.progName = infrared ? "Fernok" : "Lumsket";
    v.progMode = infrared ? 2 : 1;
    ps.link.interpName.clear();
    ps.globalArgc = argc;
    ps.globalArgv = argv;
    ps.currentPID = static_cast<int>(getpid());

    initDataIO();
    setAutoSwapFlag(1);
    setByteSwapFlag(0);
    showHelp(v, argc, argv);

    if (flagLoc(argc, argv, "-geometry") || flagLoc(argc, argv, "-size") || flagLoc(argc, argv, "-Ws"))
        ps.fullScreenFlag = 0;
    readPair("-size", ps.userWidth, ps.userHeight);
    readPair("-position", ps.userXOff, ps.userYOff);

    tk::ToolkitFlags toolkitFlags = tk::takeToolkitFlags(&argc, argv);
    ps.app = tk::App::create(infrared ? "fernok" : "lumsket", toolkitFlags);
    if (!ps.app) return 1;
    ps.globalArgc = argc;
    ps.globalArgv = argv;
    intArgD(argc, argv, "-dbg", &v.debugFlag);

    set_up_vars(v, ps.currentPID);
    get_user_vars(v, argc, argv);
    set_up_fid(v, ps.fid);
    set_up_frame();
    if (!ps.framed) return 1;
    Display *display = ps.globalDisplay;
    set_up_sync();
    set_up_sync();
    set_up_canvas();
    ps.link.view = &ps.view;
    ps.link.draw = &ps.draw;
    set_up_drawing();
    ps.draw.userHeight = flagLoc(argc, argv, "-hi") || flagLoc(argc, argv, "-fhi");
    set_up_services();
    set_up_session();
    set_up_interaction();
    ps.panel = std::make_unique<CommandPanel>(*ps.interaction, ps.plot, ps.session.get());
    ps.panel->userWidth = ps.userWidth;
    ps.panel->set_up_panel(".canvas");
    const auto processing = set_up_processing(*ps.interaction, ps.fid, ps.geometry);
    set_up_link_panel(processing.get());
    // A data set named on the command line is read by the canvas's
    // repaints, with -read.
    ps.namedInput = flagLoc(argc, argv, "-in") || flagLoc(argc, argv, "-name");
    ps.app->showNow();
    // The first repaints, and the reading and drawing they start, before the
    // link lets scripts in: a script never finds the window half set up.
    for (int i = 0; i < 50 && ps.repaintCount < std::max(v.firstRepaint, 1); i++) {
        ps.app->update();
        if (ps.repaintCount < v.firstRepaint) usleep(10000);
    }
    ps.app->update();
    set_up_signal();
    set_up_wish(v, ps.link, display, ps.canvas, argc, argv);

    ps.app->mainLoop();
    tkClose(v, ps.link);
    return 0;
}
