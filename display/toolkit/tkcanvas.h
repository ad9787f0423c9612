// The drawing canvas: a Tk window that the display draws into with Xlib.
// Tk neither paints nor clears it; its events reach one handler as
// canvas events: exposures and resizes, pointer motion, presses and
// releases of the buttons, the wheel (as presses and releases with their
// own codes), keys, window property changes (the display link) and the
// pointer and focus crossing its border.
#pragma once

#include <X11/Xlib.h>
#include <tk.h>

#include <functional>
#include <memory>
#include <string>

#include "display/toolkit/tkapp.h"

namespace vl::tk {

// The wheel's button codes.
inline constexpr int WHEEL_UP = 32566;
inline constexpr int WHEEL_DOWN = 32567;

enum class CanvasEventKind {
    CanvasExpose,
    CanvasResize,
    CanvasMotion,
    CanvasButton,
    CanvasWheel,
    CanvasKey,
    CanvasProperty,
    CanvasEnter,
    CanvasLeave,
    CanvasFocusIn,
    CanvasFocusOut
};

struct CanvasEvent {
    CanvasEventKind kind = CanvasEventKind::CanvasMotion;
    // Buttons: 1 left, 2 middle, 3 right (others by their number); the
    // wheel: WHEEL_UP or WHEEL_DOWN; keys: the key's character code (its
    // keysym when it has no character).
    int code = 0;
    // Keys: the character typed (0 to 127, control characters included),
    // -1 for a key without one (arrows, Shift) and for every other event.
    int action = -1;
    bool up = false;            // a release
    unsigned state = 0;         // X's modifier and button-held bits
    int x = 0, y = 0;           // pointer, in canvas pixels
    int width = 0, height = 0;  // Resize: the new size; Expose: the area
    int count = 0;              // Expose: how many more exposures follow
    XEvent *xevent = nullptr;
};

using CanvasHandler = std::function<void(const CanvasEvent &event)>;

class Canvas {
public:
    // A canvas of the given size at the Tk path (in a parent that exists),
    // packed to fill its parent; its X window carries the name "canvas".
    // The X server clears exposed parts to the background colour (a Tk
    // colour name); Tk itself never paints the canvas.
    static std::unique_ptr<Canvas> create(App &app, const std::string &path, int width, int height,
                                          const std::string &background, CanvasHandler handler);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    Window window() const;
    Tk_Window tkWindow() const { return tkwin_; }
    const std::string &path() const { return path_; }
    int width() const;
    int height() const;

    // Gives the canvas the keyboard focus.
    void takeFocus();

    // Gives the canvas the keyboard focus as the pointer enters it. Where
    // the server's focus follows the pointer (no window manager sets it),
    // the keys already come here while the pointer stays: the focus moves
    // to the canvas inside the program and the server's focus is left to
    // follow the pointer. Claimed outright, it would hold the keys after
    // the pointer went on to another window, until the program had seen it
    // go, and the keys typed there in between would be lost.
    void takeFocusOnEntry();

    // Sets the cursor by X cursor-font shape (XC_crosshair and the like).
    void setCursor(unsigned shape);

private:
    Canvas(App &app, std::string path, Tk_Window tkwin, CanvasHandler handler);
    static void eventProc(ClientData data, XEvent *event);
    void dispatch(XEvent *event);

    App &app_;
    std::string path_;
    Tk_Window tkwin_;
    CanvasHandler handler_;
    Cursor cursor_ = 0;
};

}  // namespace vl::tk
