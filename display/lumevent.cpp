// The canvas event handler and what it hands events to first: the keys and
// menus, the canvas text entry, the wheel, and the mouse modes with their
// help lines and pointer shapes.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/version.h"
#include "display/lumint.h"
#include "display/notices.h"
#include "display/slicedraw.h"
#include "display/toolkit/tkipc.h"

namespace vl::lumsket {

namespace {

// The display itself is not tested here. Callers ask this before drawing, so that a mode or reset
// function still changes its state while there is no graphics context or window.
bool canDraw(const Interaction &in) { return in.draw.gc && in.draw.window; }

const char *yesNo(bool value) { return value ? "Yes" : "No"; }

// The 1D handlers for slot 0 as the canvas calls them.
void traceRows(Interaction &in, const tk::CanvasEvent &e) { mouse_proc_1dx(in, 0, 0, 1, &e, 1); }
void traceColumns(Interaction &in, const tk::CanvasEvent &e) { mouse_proc_1dy(in, 0, 0, 1, &e, 1); }

// Both traces: the row into slot 0, then the column into slot 1 in the
// second axis colour one offset step higher, from the same marks.
void traceBoth(Interaction &in, const tk::CanvasEvent &e) {
    // The two trace calls share this state: the colour, the offset and the marks. All four values
    // are taken before the first call, because the second needs the original marks and the caller
    // needs its colour and offset back.
    const int colour = in.v.activeColor;
    const float offset = in.yAxisOffset;
    const int x1 = in.draw.pixX1, y1 = in.draw.pixY1;
    // The row call passes 0 for redraw and broadcast and the column call passes 1 for both, so one
    // event asks for one redraw and one broadcast for the pair.
    mouse_proc_1dx(in, 0, 0, 0, &e, 0);
    in.draw.pixX1 = x1;
    in.draw.pixY1 = y1;
    in.v.activeColor = in.v.axisColor[1];
    if (!in.v.drawVertical) in.yAxisOffset += in.draw.yOffsetInc;
    mouse_proc_1dy(in, 0, 1, 1, &e, 1);
    in.v.activeColor = colour;
    in.yAxisOffset = offset;
}

// Pointer events and keys that are not typed characters go to the handler
// of the current mode.
void toMouseMode(Interaction &in, const tk::CanvasEvent &e) {
    // The H and V modes mean directions on the screen, while the handlers work on data rows and
    // columns. With transposed 1 and drawTransposed 0 the axes are exchanged, so MOUSE_1D_H runs
    // the column handler.
    const bool swapped = effectivelyTransposed(in);
    switch (in.draw.mouseMode) {
    case MOUSE_1D_H: swapped ? traceColumns(in, e) : traceRows(in, e); break;
    case MOUSE_1D_V: swapped ? traceRows(in, e) : traceColumns(in, e); break;
    case MOUSE_1D_Z: mouse_proc_1dz(in, 0, 0, 1, &e, 1); break;
    case MOUSE_1D_A: mouse_proc_1da(in, 0, 0, 1, &e, 1); break;
    case MOUSE_1D_BOTH: traceBoth(in, e); break;
    case MOUSE_2D_LOC: mouse_proc_loc(in, 0, &e, 1); break;
    case MOUSE_1D_ZOOM: mouse_proc_zoom1d(in, e); break;
    case MOUSE_2D_ZOOM: mouse_proc_zoom2d(in, 0, &e, 1); break;
    case MOUSE_1D_SCAN: mouse_scan_1d(in, 0, 0, &e); break;
    case MOUSE_PEAK_EDIT: mouse_proc_pk(in, e); break;
    case MOUSE_ROI: mouse_proc_roi(in, e); break;
    default: break;
    }
}

// A wheel release: over the margins the first contour level steps, over
// the data the planes do.
void wheel(Interaction &in, const tk::CanvasEvent &e) {
    const bool up = e.code == tk::WHEEL_UP;
    // Set for the length of this call and cleared on the last line. Both branches must therefore
    // run on to the end, and an early return would leave the flag on.
    in.wheelFlag = 1;
    if (!insideData(in, e.x, e.y)) {
        in.commands.cmnd_parse(up ? "+) Increment Contour" : "-) Decrement Contour", 1);
    } else {
        const int z = in.v.zPlane, a = in.v.aPlane;
        // With four dimensions the wheel carries from Z into A. With zSize 64, Z at 64 and A at 2,
        // a step up asks for planes 65 and 3, and a step down from Z 1 asks for 0 and A minus 1.
        // Shift steps A alone. The Z that ran over is passed on as it is.
        if (in.view.dimCount == 4) {
            if (e.state & ShiftMask)
                setZAPlane(in, z, up ? a + 1 : a - 1);
            else if (up)
                setZAPlane(in, z + 1, z + 1 > in.view.zSize ? a + 1 : a);
            else
                setZAPlane(in, z - 1, z - 1 <= 0 ? a - 1 : a);
        } else {
            setZPlane(in, up ? z + 1 : z - 1, 1);
        }
        if (in.hooks.pkDraw) in.hooks.pkDraw(0);
        // Mode 3 is the one updateState applies to the receiver's match for the sender's Z axis.
        updateBroadcastList(in.v, in.link);
        updateStatusText(in.v, in.link, 3);
    }
    in.wheelFlag = 0;
}

// Draws the text as it stands in canvasText at the stored position. To take a text off the screen,
// call this with undraw set before the text or its position changes, as canvas_text_parse does.
void drawCanvasText(Interaction &in, int undraw) {
    if (!canDraw(in)) return;
    DrawContext &c = in.draw;
    setForeground(c, in.v.ovColor);
    setOverlay(c, undraw, 1, 1);
    setForeground(c, in.v.ovColor);
    XDrawString(c.display, c.window, c.gc, in.canvasTextXPix, in.canvasTextYPix, in.canvasText.c_str(),
                static_cast<int>(in.canvasText.size()));
    setOverlay(c, 0, 0, 0);
    XFlush(c.display);
}

}  // namespace

// ---- Events -------------------------------------------------------------------------

void nmr_event_proc(Interaction &in, const tk::CanvasEvent &e) {
    using Kind = tk::CanvasEventKind;
    const bool pointer = e.kind == Kind::CanvasButton || e.kind == Kind::CanvasWheel || e.kind == Kind::CanvasMotion;
    if (in.v.verbose && (pointer || e.kind == Kind::CanvasKey))
        fprintf(stderr, "XView Event %d, ASCII: %s Down: %s L: %s M: %s R: %s Wheel: %s %s Mouse Mode: %d.\n", e.code,
                yesNo(e.action >= 0 && e.action <= 127), yesNo(!e.up), yesNo(e.state & Button1Mask),
                yesNo(e.state & Button2Mask), yesNo(e.state & Button3Mask), yesNo(e.code == tk::WHEEL_UP),
                yesNo(e.code == tk::WHEEL_DOWN), in.draw.mouseMode);
    // Set ahead of the early returns below, so the flag also follows presses and releases that are
    // then swallowed.
    if (pointer || e.kind == Kind::CanvasKey) in.dragFlag = e.up ? 0 : 1;
    // Code 21 counts as typed even when its action lies outside 0 to 127, since canvas_text_parse
    // clears the whole entry on it.
    const bool typed = e.kind == Kind::CanvasKey && ((e.action >= 0 && e.action <= 127) || e.code == 21);

    // The click that interrupted a long drawing does nothing more: moves
    // and key releases queued before its press (the release of the key
    // that started the drawing) are passed over, and the press, any drag
    // and the release of that button are swallowed.
    if (in.interruptButton && pointer) {
        // Just the release of the same button ends the swallowing. Keys are not held back by it,
        // because the test above asks for a pointer event.
        if (e.kind == Kind::CanvasButton && e.up && e.code == in.interruptButton) in.interruptButton = 0;
        return;
    }
    // Motion and key releases return with the flag still set, so the next press, wheel event or
    // button release uses it up. A key press leaves interruptButton at 0, as there is no button
    // release to wait for.
    if (in.draw.mouseInterrupt && (pointer || e.kind == Kind::CanvasKey)) {
        if (e.kind == Kind::CanvasMotion || (e.kind == Kind::CanvasKey && e.up)) return;
        if (canDraw(in)) showFocusBox(in.draw, 1);
        in.draw.mouseInterrupt = 0;
        if (e.kind == Kind::CanvasButton && !e.up) in.interruptButton = e.code;
        return;
    }
    switch (e.kind) {
    case Kind::CanvasEnter:
    case Kind::CanvasFocusIn:
        if (e.kind == Kind::CanvasEnter && in.canvas) in.canvas->takeFocusOnEntry();
        if (canDraw(in)) showFocusBox(in.draw, 1);
        return;
    case Kind::CanvasFocusOut:
        if (canDraw(in)) showFocusBox(in.draw, 0);
        return;
    case Kind::CanvasLeave: return;
    case Kind::CanvasProperty: {
        if (in.v.verbose) fprintf(stderr, "%s got PROP NOTIFY\n", in.v.progName.c_str());
        // tkSuspend also removes the property mask from the window, but events queued before that
        // still arrive, and this test stops them.
        if (in.link.tkSuspendFlag) {
            if (in.v.verbose) fprintf(stderr, "TkIPC suspended.\n");
            return;
        }
        // Deleting a property raises the same event with another state. Passing on just new values
        // on the communication window keeps such deletions from being handled as messages.
        const XEvent *x = e.xevent;
        if (!x || x->xproperty.window != in.link.tkCommWin || !in.link.tkCommWin ||
            x->xproperty.state != PropertyNewValue)
            return;
        if (in.v.verbose) fprintf(stderr, "%s handling IPC w/tkWin.\n", in.v.progName.c_str());
        LinkMessages shownAfterTheAnswers;
        // tk_ipc_proc runs the script and fills `result` with the reply or the first failure's
        // message. Its return value is the status for the sender.
        handleTkIPC([&in](const std::string &script, std::optional<std::string> &result) {
            return tk_ipc_proc(in.v, in.link, script, result);
        });
        return;
    }
    case Kind::CanvasExpose:
    case Kind::CanvasResize: return;  // the program repaints and resizes
    default: break;
    }
    // Typed keys act on the press, and their release is dropped here so that it does not reach the
    // mouse mode handlers.
    if (typed) {
        if (e.up) return;
        const char key = static_cast<char>(e.code & 0xff);
        // getCanvasText sets MOUSE_TEXT, and while it lasts the keys go into the entry instead of
        // running single-key commands.
        if (in.draw.mouseMode == MOUSE_TEXT)
            canvas_text_parse(in, key);
        else
            char_parse(in, key);
        return;
    }
    if (e.kind == Kind::CanvasWheel) {
        // Acting on the release alone makes one step of a wheel notch that sends both a press and
        // a release.
        if (e.up) wheel(in, e);
        return;
    }
    toMouseMode(in, e);
}

int menu_proc(Interaction &in, const std::string &label) {
    if (in.v.verbose) fprintf(stderr, "Parsing command from menu event.\n");
    return in.commands.cmnd_parse(label.c_str(), 0);
}

// Turns a key into its command label and runs that, so keys and menu entries share cmnd_parse. A
// key without a label gives a notice and status 1.
int char_parse(Interaction &in, char key) {
    if (const char *label = cmndLabel(key)) return in.commands.cmnd_parse(label, 0);
    char text[64];
    // isprint is undefined for negative values other than EOF. Where char is signed, a byte such
    // as 0xE9 would be passed as -23, so it is made 233 first.
    const unsigned char code = static_cast<unsigned char>(key);
    if (isprint(code))
        snprintf(text, sizeof text, "Unknown Command Character: %c", key);
    else
        snprintf(text, sizeof text, "Unknown Command Code: %d", static_cast<int>(code));
    showError(text);
    return 1;
}

// ---- Canvas text entry -------------------------------------------------------------

int getCanvasText(Interaction &in, int xPix, int yPix, const std::string &initialText,
                  std::function<int(const std::string &)> callback) {
    // Starts an entry and returns at once with 0; the text reaches the callback later. Position,
    // text and location are stored before the first draw, and then the mode change makes
    // nmr_event_proc send typed keys to canvas_text_parse.
    if (in.v.focusFlag && in.canvas) in.canvas->takeFocus();
    in.canvasTextXPix = xPix;
    in.canvasTextYPix = yPix;
    in.canvasTextFn = std::move(callback);
    in.canvasText = initialText.substr(0, 1023);
    in.canvasTextCLoc = static_cast<int>(in.canvasText.size());
    drawCanvasText(in, 0);
    mouseOff(in, MOUSE_TEXT);
    return 0;
}

// Returns 1 when Enter has ended the entry and 0 while it goes on. The old text is undrawn first,
// while canvasText still holds what is on the screen. After Enter nothing is drawn again, and the
// mouse mode is left as it is, so leaving MOUSE_TEXT is up to the callback.
int canvas_text_parse(Interaction &in, char key) {
    if (in.v.verbose) fprintf(stderr, "Canvas Text Event: %d\n", key);
    drawCanvasText(in, 1);
    // Keeps the location within the text and at most 1022, which bounds the text at 1023
    // characters. At location 1022 a key gives 1023 characters and the location falls back to
    // 1022, so the next key replaces the last character.
    auto clampLoc = [&in] {
        in.canvasTextCLoc = std::clamp(in.canvasTextCLoc, 0, 1022);
        in.canvasTextCLoc = std::min(in.canvasTextCLoc, static_cast<int>(in.canvasText.size()));
    };
    clampLoc();
    switch (key) {
    case 10:
    case 13: {
        in.canvasText.resize(static_cast<size_t>(in.canvasTextCLoc));
        in.canvasTextCLoc++;
        const std::string text = in.canvasText;
        if (in.canvasTextFn) in.canvasTextFn(text);
        return 1;
    }
    case 8:
    case 127:
        if (in.canvasTextCLoc > 0) in.canvasTextCLoc--;
        in.canvasText.resize(static_cast<size_t>(in.canvasTextCLoc));
        break;
    case 21:
        in.canvasText.clear();
        in.canvasTextCLoc = 0;
        break;
    default:
        in.canvasText.resize(static_cast<size_t>(in.canvasTextCLoc));
        in.canvasText += key;
        in.canvasTextCLoc++;
        break;
    }
    clampLoc();
    drawCanvasText(in, 0);
    return 0;
}

// ---- Mouse modes --------------------------------------------------------------------

CanvasView canvasView(const Interaction &in) {
    // Filled by position: the order must stay that of CanvasView's members, with the zoom region
    // first, then the data area in pixels, then the two transposition flags.
    return CanvasView{in.view.izX1,     in.view.izX3,     in.view.izY1,     in.view.izY3,       in.draw.dataXMin,
                      in.draw.dataXMax, in.draw.dataYMin, in.draw.dataYMax, in.view.transposed, in.v.drawTransposed};
}

// Each flag is first reduced to true or false, so any nonzero value counts the same. Two
// transpositions cancel: 1 and 1 give false, 1 and 0 give true.
bool effectivelyTransposed(const Interaction &in) { return (in.view.transposed != 0) != (in.v.drawTransposed != 0); }

// All four edges belong to the data area, so a pointer exactly on dataXMin or dataYMax is inside.
bool insideData(const Interaction &in, int x, int y) {
    return x >= in.draw.dataXMin && x <= in.draw.dataXMax && y >= in.draw.dataYMin && y <= in.draw.dataYMax;
}

bool haveServices() {
    const DisplayServices *s = displayServices();
    return s && s->app && s->vars && s->view;
}

bool havePopup(const std::string &name) {
    const DisplayServices *s = displayServices();
    // haveServices comes first because it also proves that `s` is not null before its popups are
    // looked at.
    return haveServices() && s->popups && s->popups->defined(name);
}

void setTitle(Interaction &in, const std::string &text) {
    in.title = text;
    if (!in.app) return;
    // The title travels in a Tcl variable and not inside the script. Tcl does not parse a
    // substituted value again, so blanks, brackets or dollar signs in a title stay plain text.
    in.app->setVar("vlWindowTitle", text);
    in.app->eval("wm title . $vlWindowTitle");
}

int showMouse(Interaction &in) {
    if (in.v.verbose) fprintf(stderr, "Showing Mouse Mode.\n");
    std::string version = VORLUND_VERSION;
    if (version.rfind("Version ", 0) == 0) version.erase(0, 8);
    setTitle(in, mouseHelpLine(in.draw.mouseMode, in.v.progName, version, VORLUND_REVISION));
    if (in.draw.display) XFlush(in.draw.display);
    return 0;
}

// The help line is made after the drawing from the mode in force by then, so a mode changed
// meanwhile is shown correctly. The status of the drawing is handed through.
int drawInterruptibly(Interaction &in, const std::function<int()> &drawing) {
    setTitle(in, mouseHelpLine(MOUSE_DRAWING, in.v.progName, "", ""));
    setCursor(in, 3);
    const int status = drawing();
    setCursor(in, 1);
    showMouse(in);
    return status;
}

int mouseOff(Interaction &in, int mode) { return mouseOff2(in, mode, 1); }

int mouseOff2(Interaction &in, int mode, int broadcast) {
    updateBroadcastList(in.v, in.link);
    const int old = in.draw.mouseMode;
    // The rules of a mode change work on this copy, and they reach the canvas through the
    // callbacks set below. Each drawing callback tests canDraw or leaves that to the function it
    // calls. Afterwards four fields are copied back, and just then does the display's own mode
    // change.
    MouseState s;
    s.mouseMode = old;
    s.prevMouseMode = in.prevMouseMode;
    s.dragFlag = in.dragFlag;
    s.sliceCount = in.slices.count;
    s.eraseLocCursors = [&in] { drawLocCursors(in, 1); };
    s.eraseZoomBox = [&in] {
        if (canDraw(in)) drawZoomBox(in.draw, 1);
    };
    s.drawSlices = [&in] {
        if (canDraw(in)) drawSliceList(in.draw, 0);
    };
    if (in.hooks.pkDraw) s.pkDraw = [&in](int erase) { in.hooks.pkDraw(erase); };
    s.deleteSecondSlice = [&in] {
        if (canDraw(in)) drawSliceList(in.draw, 1);
        deleteSlice(in.slices.list.data(), in.slices.count, 1);
    };
    vl::lumsket::mouseOff2(s, mode);
    in.slices.count = s.sliceCount;
    in.dragFlag = s.dragFlag;
    in.prevMouseMode = s.prevMouseMode;
    in.draw.mouseMode = s.mouseMode;

    // With tracking the location moves to the pointer on entering a trace
    // or the location mode.
    const int target = s.mouseMode;
    if (in.v.trackFlag && target >= MOUSE_1D_H && target <= MOUSE_2D_LOC && old != MOUSE_1D_ZOOM && in.draw.window &&
        in.view.dataExists) {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned buttons = 0;
        // XQueryPointer returns False when the pointer is on another screen, and a nonzero child
        // means it lies over a subwindow. In both cases the location stays where it was.
        if (XQueryPointer(in.draw.display, in.draw.window, &root, &child, &rootX, &rootY, &x, &y, &buttons) && !child &&
            insideData(in, x, y))
            pix2Pt(canvasView(in), x, y, &in.view.currentXLoc, &in.view.currentYLoc);
    }
    // Mode 12 tells the peers of the new mouse mode; updateState turns it into their own
    // orientation.
    if (broadcast) updateStatusText(in.v, in.link, 12);
    showMouse(in);
    if (in.v.focusFlag && in.canvas) in.canvas->takeFocus();
    return 0;
}

// Zoom and scan go back to the mode they were entered from and the location mode goes to none,
// with the slices drawn again. Any other mode drops the slices and their phases and resets fully.
// Without data nothing happens.
int exitMouseMode(Interaction &in, int broadcast) {
    if (!in.view.dataExists) return 0;
    const int mode = in.draw.mouseMode;
    if (mode == MOUSE_2D_LOC) drawLocCursors(in, 1);
    if (mode == MOUSE_1D_ZOOM || mode == MOUSE_2D_ZOOM || mode == MOUSE_1D_SCAN) {
        mouseOff2(in, in.prevMouseMode, broadcast);
    } else if (mode == MOUSE_2D_LOC) {
        mouseOff2(in, MOUSE_NONE, broadcast);
    } else {
        reset1D(in);
        resetMouse2(in, broadcast);
        return 0;
    }
    if (canDraw(in)) drawSliceList(in.draw, 0);
    return 0;
}

int resetMouse(Interaction &in) { return resetMouse2(in, 1); }

int resetMouse2(Interaction &in, int broadcast) {
    // Cursors and slices are erased before the mode changes, while the state they were drawn with
    // still holds.
    drawLocCursors(in, 1);
    if (canDraw(in)) drawSliceList(in.draw, 1);
    mouseOff2(in, MOUSE_NONE, broadcast);
    if (canDraw(in)) showFocusBox(in.draw, 2);
    newAxis(in, 1);
    return 0;
}

int reset1D(Interaction &in) {
    // The slices must be erased while they are still in the table. They are then deleted from the
    // last to the first, so a deletion does not shift those still to come. The pivots restart at 1
    // and the phases at 0.
    if (canDraw(in)) drawSliceList(in.draw, 1);
    for (int i = in.slices.count - 1; i >= 0; i--) deleteSlice(in.slices.list.data(), in.slices.count, i);
    in.slices.count = 0;
    in.draw.p0List.fill(0);
    in.draw.p1List.fill(0);
    in.draw.pivotList.fill(1);
    in.link.p0Value.fill(0);
    in.link.p1Value.fill(0);
    putPhaseText(in.link, 0, "0.0");
    putPhaseText(in.link, 1, "0.0");
    return 0;
}

// Kinds 1, 2 and 3 are the crosshair, the watch and the pirate pointer. Another kind leaves the
// pointer alone and just flushes.
int setCursor(Interaction &in, int kind) {
    Display *display = in.draw.display;
    if (!display || !in.draw.window) return 0;
    // A cursor is made at its first use and kept in the Interaction, so its colours are those of
    // xColors 0 and 13 at that moment. The watch has the two exchanged.
    auto make = [&](Cursor &cursor, unsigned shape, bool reversed) {
        if (cursor) return cursor;
        cursor = XCreateFontCursor(display, shape);
        XColor fg = in.draw.xColors[0], bg = in.draw.xColors[13];
        if (reversed) std::swap(fg, bg);
        XRecolorCursor(display, cursor, &fg, &bg);
        return cursor;
    };
    Cursor cursor = 0;
    if (kind == 1) cursor = make(in.crossCursor, XC_crosshair, false);
    if (kind == 2) cursor = make(in.watchCursor, XC_watch, true);
    if (kind == 3) cursor = make(in.pirateCursor, XC_pirate, false);
    if (cursor) XDefineCursor(display, in.draw.window, cursor);
    XFlush(display);
    return 0;
}

}  // namespace vl::lumsket
