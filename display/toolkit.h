// A small window toolkit over Xlib for the suite's X programs: a base frame
// holding one panel row of items (buttons and message texts), fitted to
// its contents, an interval timer and the main loop that dispatches both.
// Every item is a subwindow of its own that carries its text as its name,
// so that window-listing tools show what a frame holds.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vl::toolkit {

// Opens the display named by the toolkit's own flag ("-display name",
// taken out of the arguments) or by DISPLAY; null with a message when it
// cannot be opened.
Display *initToolkit(int *argc, char **argv);

class Frame {
public:
    // A base frame labelled with the text; a visual class of -1 takes the
    // screen's default visual, another asks for a visual of that class.
    // Null when no such frame can be made.
    static std::unique_ptr<Frame> create(Display *display, const std::string &label, int visualClass = -1);
    ~Frame();
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;

    // Colours of the frame's background and text (0xRRGGBB), before the
    // items are added.
    void setColors(unsigned long background, unsigned long foreground);

    // Places and sizes the frame.
    void setGeometry(int x, int y, int width, int height);

    // A drawing area filling the rest of the frame; its events go to the
    // handler (the caller selects which it wants besides exposures).
    Window addCanvas(std::function<void(XEvent &)> handler);

    // Signals delivered synchronously by the main loop, between events.
    void watchSignals(std::initializer_list<int> signalNumbers, std::function<void(int)> handler);

    void addButton(const std::string &label, std::function<void()> notify);
    void addMessage(const std::string &text, bool bold);

    // Sizes the panel and the frame to the items.
    void fit();

    // Calls the procedure after the interval and then every interval; a
    // zero interval switches the timer off.
    void setTimer(std::chrono::microseconds interval, std::function<void()> proc);

    void bell(int volume);
    Display *display() const { return display_; }

    // Maps the frame and dispatches events and the timer until quit.
    void mainLoop();
    void quit() { running_ = false; }

private:
    struct Item {
        Window window = 0;
        std::string text;
        bool button = false;
        bool bold = false;
        bool pressed = false;
        std::function<void()> notify;
    };

    Frame(Display *display, Window window, Visual *visual, int depth, Colormap colormap);
    void addItem(Item item);
    XFontStruct *fontOf(const Item &item) const;
    void draw(const Item &item);
    void dispatch(XEvent &event);

    Display *display_;
    Window window_;
    Visual *visual_;
    int depth_;
    Colormap colormap_;
    GC gc_ = nullptr;
    XFontStruct *font_ = nullptr;
    XFontStruct *boldFont_ = nullptr;
    Atom deleteAtom_ = None;
    std::vector<Item> items_;
    std::chrono::microseconds interval_{0};
    std::chrono::steady_clock::time_point nextExpiry_;
    std::function<void()> timerProc_;
    bool running_ = false;
    unsigned long background_ = 0, foreground_ = 0;
    bool customColors_ = false;
    Window canvas_ = 0;
    std::function<void(XEvent &)> canvasHandler_;
    std::function<void(int)> signalHandler_;
};

}  // namespace vl::toolkit
