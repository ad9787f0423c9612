// The display's screen read back under a private X server: a window's
// pixels as colours, the white frame of the data area, the replies of the
// display's link to scripts a peer sends, and a fixture that holds the
// server with the pointer resting outside the canvas.
#pragma once

// GoogleTest before Xlib (see xdisplay.h).
#include <gtest/gtest.h>
// Xlib:
#include <X11/Xlib.h>
// Xlib's image helpers, after Xlib:
#include <X11/Xutil.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "testutil.h"
#include "tkpeer.h"
#include "xdisplay.h"

namespace readback {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &) const = default;
};
inline constexpr Rgb black{0, 0, 0}, white{255, 255, 255}, yellow{255, 255, 0}, magenta{255, 0, 255};

// A rectangle of pixels, its edges included: x1 to x2 across, y1 to y2 down.
struct Box {
    int x1, x2, y1, y2;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    // How many pixels strictly inside the box have the colour (or, with
    // `other`, any colour but it).
    int count(const Box &box, const Rgb &colour, bool other = false) const {
        int n = 0;
        for (int y = box.y1 + 1; y < box.y2; y++)
            for (int x = box.x1 + 1; x < box.x2; x++)
                if ((at(x, y) == colour) != other) n++;
        return n;
    }
    // The box of the white pixels: the frame of the data area, drawn white
    // while the canvas has no focus.
    Box whiteBox() const {
        Box b{width, -1, height, -1};
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (at(x, y) == white) b = {std::min(b.x1, x), std::max(b.x2, x), std::min(b.y1, y), std::max(b.y2, y)};
        return b;
    }
};

// A window's pixels as the colours of its colormap (8 bits a channel).
inline Picture grab(Display *dpy, Window w) {
    XWindowAttributes a;
    XGetWindowAttributes(dpy, w, &a);
    XImage *image =
        XGetImage(dpy, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    Picture p;
    if (!image) return p;
    p.width = a.width;
    p.height = a.height;
    std::map<unsigned long, Rgb> known;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            XColor cell;
            cell.pixel = XGetPixel(image, x, y);
            auto found = known.find(cell.pixel);
            if (found == known.end()) {
                XQueryColor(dpy, a.colormap, &cell);
                found = known.emplace(cell.pixel, Rgb{cell.red >> 8, cell.green >> 8, cell.blue >> 8}).first;
            }
            p.pixels.push_back(found->second);
        }
    XDestroyImage(image);
    return p;
}

// The replies of the interpreter `to` to the scripts, sent one after the
// other by a peer: one line each ("ERROR: " and the message for a failed
// one). A reply's round trip also waits for every event before it to be
// served.
inline std::string replies(const std::string &display, const std::vector<std::string> &scripts,
                           const std::string &to = "disp") {
    std::string tcl = "wm withdraw .\nafter 20000 exit\n";
    for (const auto &script : scripts)
        tcl += "if {[catch {send {" + to + "} {" + script + "}} m]} {puts \"ERROR: $m\"} else {puts $m}\n";
    tcl += "exit\n";
    vltest::TempDir wishDir;
    tkpeer::Wish wish(wishDir, display, tcl);
    wish.ended(true);
    return wish.output();
}

// Covers the window with one of our own and takes it away again; the
// display has handled the exposure once it answers a send.
inline void coverAndUncover(Display *dpy, Window window, const std::string &display) {
    XWindowAttributes a;
    XGetWindowAttributes(dpy, window, &a);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(dpy, DefaultScreen(dpy));
    Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(a.width),
                                 static_cast<unsigned>(a.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(dpy, cover);
    XSync(dpy, False);
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
    replies(display, {"getCont"});
}

// A display that waits for ever (a modal notice nobody answers holds every
// `send` to it, and its sender's own time-out with it) is killed after this
// long, so that the test fails instead of hanging.
inline std::string timeLimited(const std::string &command, int seconds = 90) {
    return "timeout -s KILL " + std::to_string(seconds) + " " + command;
}

// A private X server for the display under test, the pointer resting
// outside the canvas (a pointer entering it gives it the keyboard focus,
// which draws the frame in the focus colour), and a directory for its files.
class CanvasTest : public vltest::XServerTest {
protected:
    void SetUp() override {
        vltest::XServerTest::SetUp();
        XWarpPointer(dpy, 0, DefaultRootWindow(dpy), 0, 0, 0, 0, 639, 479);
        XSync(dpy, False);
    }

    // The canvas of the display's frame, found by its name.
    Window canvas() { return vltest::findNamed(dpy, DefaultRootWindow(dpy), "canvas"); }
    Picture grab() { return readback::grab(dpy, canvas()); }

    // The reply of the display "disp" to one script, without its newline.
    std::string ask(const std::string &script) {
        std::string out = replies(x.display(), {script});
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    vltest::TempDir dir;
};

}  // namespace readback
