// The window toolkit over Xlib.
#include "display/toolkit.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vl::toolkit {

namespace {

// Builds one top-level X window with a row of text and button subwindows and an optional canvas,
// and runs a loop over the X connection, a signal pipe and an interval timer. Items are measured
// in fit with the same fonts that draw uses, and dispatch finds the item or canvas an event
// belongs to by its window. Signal handlers write a byte into a process-wide pipe, so the
// program's own callbacks run from the loop. Items and canvas must exist before mainLoop starts,
// because it maps them once at its beginning.
constexpr int MARGIN = 8;
constexpr int GAP = 12;
constexpr int BUTTON_PAD = 6;

XFontStruct *loadFont(Display *display, std::initializer_list<const char *> names) {
    for (const char *name : names)
        if (XFontStruct *font = XLoadQueryFont(display, name)) return font;
    return nullptr;
}

// The write end of the pipe through which signals reach the main loop;
// one per process, as the signal dispositions are.
int signalPipe[2] = {-1, -1};

// Runs in signal context, so it does no more than one write, which is allowed there. When the pipe
// is full the non-blocking write drops the byte and the interrupted code goes on.
void forwardSignal(int signalNumber) {
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (signalPipe[1] >= 0) (void)!write(signalPipe[1], &byte, 1);
}

unsigned long pixelOf(Display *display, unsigned long rgb) {
    XColor color;
    // X wants 16-bit channels. Multiplying by 257 repeats the byte: 0xff becomes 0xffff and 0x80
    // becomes 0x8080.
    color.red = static_cast<unsigned short>(((rgb >> 16) & 0xff) * 257);
    color.green = static_cast<unsigned short>(((rgb >> 8) & 0xff) * 257);
    color.blue = static_cast<unsigned short>((rgb & 0xff) * 257);
    color.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &color)) return 0;
    return color.pixel;
}

}  // namespace

Display *initToolkit(int *argc, char **argv) {
    const char *name = nullptr;
    for (int i = 1; i < *argc; i++) {
        if (strcmp(argv[i], "-display") != 0 || i + 1 >= *argc) continue;
        name = argv[i + 1];
        // Moves the tail down by two, the closing null included: with an argc of 4 and the flag at
        // 1, argv[3] and argv[4] land in argv[1] and argv[2].
        for (int j = i; j + 2 <= *argc; j++) argv[j] = argv[j + 2];
        *argc -= 2;
        break;
    }
    Display *display = XOpenDisplay(name);
    if (!display) {
        const char *shown = name ? name : getenv("DISPLAY");
        fprintf(stderr, "Toolkit Error: cannot open display %s.\n", shown ? shown : "");
    }
    return display;
}

std::unique_ptr<Frame> Frame::create(Display *display, const std::string &label, int visualClass) {
    const int screen = DefaultScreen(display);
    Visual *visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    Colormap colormap = DefaultColormap(display, screen);
    if (visualClass >= 0) {
        XVisualInfo wanted;
        if (!XMatchVisualInfo(display, screen, depth, visualClass, &wanted)) return nullptr;
        visual = wanted.visual;
        depth = wanted.depth;
        // A window whose visual differs from its parent's cannot inherit the parent's colormap
        // (BadMatch), so it gets one made for that visual.
        colormap = XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
    }
    XSetWindowAttributes attributes;
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.border_pixel = BlackPixel(display, screen);
    attributes.colormap = colormap;
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, 100, 40, 1, depth, InputOutput, visual,
                                  CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    if (!window) return nullptr;
    XStoreName(display, window, label.c_str());
    XSetIconName(display, window, label.c_str());
    XClassHint hint;
    std::string name = label;
    hint.res_name = name.data();
    hint.res_class = name.data();
    XSetClassHint(display, window, &hint);
    return std::unique_ptr<Frame>(new Frame(display, window, visual, depth, colormap));
}

Frame::Frame(Display *display, Window window, Visual *visual, int depth, Colormap colormap)
    : display_(display), window_(window), visual_(visual), depth_(depth), colormap_(colormap) {
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    font_ = loadFont(display_, {"-*-helvetica-medium-r-normal--12-*-*-*-*-*-*-*", "fixed"});
    boldFont_ = loadFont(display_,
                         {"-*-helvetica-bold-r-normal--12-*-*-*-*-*-*-*", "-*-*-bold-r-*-*-13-*-*-*-*-*-*-*", "fixed"});
    // Asks the window manager to send a message when the user closes the window, which dispatch
    // turns into quit; otherwise closing could cut the X connection.
    deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &deleteAtom_, 1);
}

Frame::~Frame() {
    if (font_) XFreeFont(display_, font_);
    if (boldFont_) XFreeFont(display_, boldFont_);
    if (gc_) XFreeGC(display_, gc_);
    // The item and canvas windows go with their parent; the display stays open for its owner.
    XDestroyWindow(display_, window_);
    XFlush(display_);
}

XFontStruct *Frame::fontOf(const Item &item) const { return item.bold && boldFont_ ? boldFont_ : font_; }

void Frame::addItem(Item item) {
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes;
    attributes.background_pixel = WhitePixel(display_, screen);
    attributes.border_pixel = BlackPixel(display_, screen);
    attributes.event_mask = ExposureMask | (item.button ? ButtonPressMask | ButtonReleaseMask : 0);
    // The size is a placeholder until fit measures the text. Depth and visual are the frame's own,
    // so its single graphics context can draw in the item too.
    item.window = XCreateWindow(display_, window_, 0, 0, 10, 10, item.button ? 1 : 0, depth_, InputOutput, visual_,
                                CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    XStoreName(display_, item.window, item.text.c_str());
    items_.push_back(std::move(item));
}

void Frame::setColors(unsigned long background, unsigned long foreground) {
    background_ = pixelOf(display_, background);
    foreground_ = pixelOf(display_, foreground);
    customColors_ = true;
    XSetWindowBackground(display_, window_, background_);
}

void Frame::setGeometry(int x, int y, int width, int height) {
    XMoveResizeWindow(display_, window_, x, y, static_cast<unsigned>(width > 0 ? width : 1),
                      static_cast<unsigned>(height > 0 ? height : 1));
    XSizeHints hints = {};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(display_, window_, &hints);
}

Window Frame::addCanvas(std::function<void(XEvent &)> handler) {
    XWindowAttributes size;
    // The canvas takes the size the frame has now and is not resized here later, so the frame's
    // geometry is to be set first.
    XGetWindowAttributes(display_, window_, &size);
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes;
    attributes.background_pixel = customColors_ ? background_ : BlackPixel(display_, screen);
    attributes.event_mask = ExposureMask;
    canvas_ =
        XCreateWindow(display_, window_, 0, 0, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), 0,
                      depth_, InputOutput, visual_, CWBackPixel | CWEventMask, &attributes);
    XStoreName(display_, canvas_, "canvas");
    canvasHandler_ = std::move(handler);
    return canvas_;
}

void Frame::watchSignals(std::initializer_list<int> signalNumbers, std::function<void(int)> handler) {
    // The pipe is made once and then shared. The write end must not block inside a signal handler,
    // and the read end must not block when mainLoop drains it to the last byte.
    if (signalPipe[0] < 0 && pipe(signalPipe) == 0)
        for (int fd : signalPipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    signalHandler_ = std::move(handler);
    for (int number : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = forwardSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(number, &action, nullptr);
    }
}

void Frame::addButton(const std::string &label, std::function<void()> notify) {
    Item item;
    item.text = label;
    item.button = true;
    item.notify = std::move(notify);
    addItem(std::move(item));
}

void Frame::addMessage(const std::string &text, bool bold) {
    Item item;
    item.text = text;
    item.bold = bold;
    addItem(std::move(item));
}

void Frame::fit() {
    // For a message 50 wide and a button text 30 wide, the message sits at 8 and the button, 42
    // with its padding, at 8 + 50 + 12 = 70. x ends at 124, and taking back the last gap and
    // adding the margin gives a frame 120 wide.
    int x = MARGIN, height = 0;
    for (auto &item : items_) {
        XFontStruct *font = fontOf(item);
        int width = font ? XTextWidth(font, item.text.c_str(), static_cast<int>(item.text.size())) : 0;
        int lineHeight = font ? font->ascent + font->descent : 12;
        if (item.button) {
            width += 2 * BUTTON_PAD;
            lineHeight += BUTTON_PAD;
        }
        if (width < 1) width = 1;
        XMoveResizeWindow(display_, item.window, x, MARGIN, static_cast<unsigned>(width),
                          static_cast<unsigned>(lineHeight));
        x += width + GAP;
        if (lineHeight > height) height = lineHeight;
    }
    XResizeWindow(display_, window_, static_cast<unsigned>(x - GAP + MARGIN),
                  static_cast<unsigned>(height + 2 * MARGIN));
}

void Frame::setTimer(std::chrono::microseconds interval, std::function<void()> proc) {
    interval_ = interval;
    timerProc_ = std::move(proc);
    nextExpiry_ = std::chrono::steady_clock::now() + interval;
}

void Frame::bell(int volume) {
    XBell(display_, volume);
    XFlush(display_);
}

void Frame::draw(const Item &item) {
    XFontStruct *font = fontOf(item);
    const int screen = DefaultScreen(display_);
    XWindowAttributes size;
    XGetWindowAttributes(display_, item.window, &size);
    XSetForeground(display_, gc_, item.pressed ? BlackPixel(display_, screen) : WhitePixel(display_, screen));
    XFillRectangle(display_, item.window, gc_, 0, 0, static_cast<unsigned>(size.width),
                   static_cast<unsigned>(size.height));
    if (!font) return;
    XSetFont(display_, gc_, font->fid);
    XSetForeground(display_, gc_, item.pressed ? WhitePixel(display_, screen) : BlackPixel(display_, screen));
    const int pad = item.button ? BUTTON_PAD : 0;
    // Half the button's padding goes above the text: fit added 6 to the height, so 3 pixels stay
    // free over the ascent and 3 under the descent.
    XDrawString(display_, item.window, gc_, pad, pad / 2 + font->ascent, item.text.c_str(),
                static_cast<int>(item.text.size()));
}

void Frame::dispatch(XEvent &event) {
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteAtom_) {
        quit();
        return;
    }
    if (canvas_ && event.xany.window == canvas_) {
        if (canvasHandler_) canvasHandler_(event);
        return;
    }
    for (auto &item : items_) {
        if (event.xany.window != item.window) continue;
        // The count tells how many exposures still follow; draw repaints the whole item, so the
        // last one is enough.
        if (event.type == Expose && event.xexpose.count == 0) draw(item);
        if (!item.button) return;
        if (event.type == ButtonPress) {
            item.pressed = true;
            draw(item);
        } else if (event.type == ButtonRelease && item.pressed) {
            // The press grabs the pointer, so the release arrives here even when the pointer has
            // left the button, and it still calls notify.
            item.pressed = false;
            draw(item);
            if (item.notify) item.notify();
        }
        return;
    }
}

void Frame::mainLoop() {
    for (auto &item : items_) XMapWindow(display_, item.window);
    if (canvas_) XMapWindow(display_, canvas_);
    XMapWindow(display_, window_);
    XFlush(display_);
    running_ = true;
    while (running_) {
        // Events Xlib has already read into its queue no longer make the connection readable, so
        // the queue must be empty before poll waits. XPending also flushes pending output.
        while (running_ && XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            dispatch(event);
        }
        if (!running_) break;
        int waitMs = -1;
        if (interval_.count() > 0) {
            auto now = std::chrono::steady_clock::now();
            if (now >= nextExpiry_) {
                // Counted from now, not from the missed time: a 100 ms timer due at 100 but seen
                // at 250 fires next at 350, without catching up. Set before the call, so that a
                // setTimer inside the procedure wins.
                nextExpiry_ = now + interval_;
                // A copy: the procedure may set another timer.
                auto proc = timerProc_;
                if (proc) proc();
                continue;
            }
            // The cast drops fractions, so 0.4 ms would become a wait of 0 and spin the loop; the
            // added 1 makes it wake just after the expiry.
            waitMs =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(nextExpiry_ - now).count() + 1);
        }
        pollfd waits[2] = {{ConnectionNumber(display_), POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        const nfds_t count = signalHandler_ && signalPipe[0] >= 0 ? 2 : 1;
        // A signal interrupts poll even under SA_RESTART. The loop then goes round again, and the
        // next poll finds the byte in the pipe.
        if (poll(waits, count, waitMs) < 0 && errno != EINTR) break;
        if (waits[0].revents & (POLLHUP | POLLERR)) break;
        if (count == 2 && (waits[1].revents & POLLIN)) {
            unsigned char byte;
            while (read(signalPipe[0], &byte, 1) == 1) signalHandler_(byte);
        }
    }
}

}  // namespace vl::toolkit
