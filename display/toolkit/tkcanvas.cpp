// The drawing canvas over a Tk window.
#include "display/toolkit/tkcanvas.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace vl::tk {

namespace {

// This mask serves both the registration in create and the removal in the destructor.
// Tk_DeleteEventHandler finds a handler by the same mask, procedure and data, so the two calls
// must go on sharing it.
constexpr long CANVAS_EVENTS = ExposureMask | StructureNotifyMask | PointerMotionMask | ButtonPressMask |
                               ButtonReleaseMask | KeyPressMask | KeyReleaseMask | PropertyChangeMask |
                               EnterWindowMask | LeaveWindowMask | FocusChangeMask;

}  // namespace

// Builds the frame by script, then looks up its Tk window and attaches the events. Null comes back
// when the script fails or the path names no window. Sizes below 1 become 1, since Tk takes a
// frame width of 0 as no size request.
std::unique_ptr<Canvas> Canvas::create(App &app, const std::string &path, int width, int height,
                                       const std::string &background, CanvasHandler handler) {
    // No background: Tk never paints over the picture.
    const std::string script = "frame " + path + " -background {} -borderwidth 0 -highlightthickness 0 -width " +
                               std::to_string(width > 0 ? width : 1) + " -height " +
                               std::to_string(height > 0 ? height : 1) + " -takefocus 1\npack " + path +
                               " -side bottom -fill both -expand 1\n";
    if (!app.eval(script)) return nullptr;
    Tk_Window tkwin = Tk_NameToWindow(app.interp(), path.c_str(), app.mainWindow());
    if (!tkwin) return nullptr;
    // Tk creates X windows lazily; the attributes, the name and the window id used below need a
    // real one.
    Tk_MakeWindowExist(tkwin);
    // A colour name that Tk can't resolve isn't fatal: the canvas is still made, without this
    // background.
    if (XColor *colour = Tk_GetColor(app.interp(), tkwin, background.c_str())) {
        Tk_SetWindowBackground(tkwin, colour->pixel);
        Tk_FreeColor(colour);
    }
    nameWindow(tkwin, "canvas");
    auto canvas = std::unique_ptr<Canvas>(new Canvas(app, path, tkwin, std::move(handler)));
    // Tk keeps the raw pointer. It stays valid as the unique_ptr moves to the caller, because the
    // Canvas itself stays in place.
    Tk_CreateEventHandler(tkwin, CANVAS_EVENTS, eventProc, canvas.get());
    return canvas;
}

Canvas::Canvas(App &app, std::string path, Tk_Window tkwin, CanvasHandler handler)
    : app_(app), path_(std::move(path)), tkwin_(tkwin), handler_(std::move(handler)) {}

// The event handler must go with the object, or Tk would call eventProc with a dangling pointer.
Canvas::~Canvas() {
    if (cursor_) XFreeCursor(Tk_Display(tkwin_), cursor_);
    Tk_DeleteEventHandler(tkwin_, CANVAS_EVENTS, eventProc, this);
}

Window Canvas::window() const { return Tk_WindowId(tkwin_); }
// Size comes from Tk's own record of the window, so asking costs no round trip to the server.
int Canvas::width() const { return Tk_Width(tkwin_); }
int Canvas::height() const { return Tk_Height(tkwin_); }

void Canvas::takeFocus() { app_.eval("focus -force " + path_); }

void Canvas::takeFocusOnEntry() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(Tk_Display(tkwin_), &focus, &revert);
    if (focus == PointerRoot)
        app_.eval("focus " + path_);
    else
        takeFocus();
}

void Canvas::setCursor(unsigned shape) {
    Display *display = Tk_Display(tkwin_);
    // The server keeps a freed cursor alive while a window still uses it, so the old shape stays
    // until XDefineCursor replaces it.
    if (cursor_) XFreeCursor(display, cursor_);
    cursor_ = XCreateFontCursor(display, shape);
    XDefineCursor(display, window(), cursor_);
    XFlush(display);
}

void Canvas::eventProc(ClientData data, XEvent *event) { static_cast<Canvas *>(data)->dispatch(event); }

// Translates one X event and calls the handler once; fields that a case leaves alone keep their
// CanvasEvent defaults.
void Canvas::dispatch(XEvent *event) {
    if (!handler_) return;
    CanvasEvent e;
    // The event belongs to Tk, so a handler must not keep this pointer after it returns.
    e.xevent = event;
    switch (event->type) {
    case Expose:
        e.kind = CanvasEventKind::CanvasExpose;
        e.x = event->xexpose.x;
        e.y = event->xexpose.y;
        e.width = event->xexpose.width;
        e.height = event->xexpose.height;
        e.count = event->xexpose.count;
        break;
    case ConfigureNotify:
        e.kind = CanvasEventKind::CanvasResize;
        e.width = event->xconfigure.width;
        e.height = event->xconfigure.height;
        break;
    case MotionNotify:
        e.kind = CanvasEventKind::CanvasMotion;
        e.x = event->xmotion.x;
        e.y = event->xmotion.y;
        e.state = event->xmotion.state;
        break;
    case ButtonPress:
    case ButtonRelease: {
        const unsigned button = event->xbutton.button;
        e.up = event->type == ButtonRelease;
        e.x = event->xbutton.x;
        e.y = event->xbutton.y;
        e.state = event->xbutton.state;
        // X reports wheel notches as buttons 4 and 5. A press of button 4 becomes CanvasWheel with
        // code 32566 and up false; its release follows with up true.
        if (button == Button4 || button == Button5) {
            e.kind = CanvasEventKind::CanvasWheel;
            e.code = button == Button4 ? WHEEL_UP : WHEEL_DOWN;
        } else {
            e.kind = CanvasEventKind::CanvasButton;
            e.code = static_cast<int>(button);
        }
        break;
    }
    case KeyPress:
    case KeyRelease: {
        e.kind = CanvasEventKind::CanvasKey;
        e.up = event->type == KeyRelease;
        e.x = event->xkey.x;
        e.y = event->xkey.y;
        e.state = event->xkey.state;
        char text[8] = "";
        KeySym sym = NoSymbol;
        const int n = XLookupString(&event->xkey, text, sizeof text, &sym, nullptr);
        // Control-C gives code and action 3. The left arrow gives no text, so its code is the
        // keysym 0xff51 and its action stays -1. Latin-1 characters from 128 up also go by keysym.
        if (n == 1 && static_cast<unsigned char>(text[0]) < 128) {
            e.action = static_cast<unsigned char>(text[0]);
            e.code = e.action;
        } else {
            e.code = static_cast<int>(sym);
        }
        break;
    }
    case PropertyNotify: e.kind = CanvasEventKind::CanvasProperty; break;
    case EnterNotify:
    case LeaveNotify:
        e.kind = event->type == EnterNotify ? CanvasEventKind::CanvasEnter : CanvasEventKind::CanvasLeave;
        e.x = event->xcrossing.x;
        e.y = event->xcrossing.y;
        e.state = event->xcrossing.state;
        break;
    case FocusIn: e.kind = CanvasEventKind::CanvasFocusIn; break;
    case FocusOut: e.kind = CanvasEventKind::CanvasFocusOut; break;
    // StructureNotifyMask also brings map, unmap and destroy events, which end here without
    // reaching the handler.
    default: return;
    }
    handler_(e);
}

}  // namespace vl::tk
