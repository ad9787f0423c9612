// Tests that talk to a private X server of their own: the fixture opens a
// connection to it; helpers read window names. Header-only, for test
// programs that link Xlib.
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool, Status) clash with its
// names.
#include <gtest/gtest.h>
// Xlib:
#include <X11/Xlib.h>

#include <string>
#include <utility>
#include <vector>

#include "xvfb.h"

namespace vltest {

class XServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.running()) << "Xvfb did not start";
        dpy = XOpenDisplay(x.display().c_str());
        ASSERT_NE(dpy, nullptr);
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }

    Xvfb x;
    Display *dpy = nullptr;
};

// A window's name, empty without one.
inline std::string windowName(Display *dpy, Window w) {
    char *name = nullptr;
    std::string text;
    if (XFetchName(dpy, w, &name) && name) text = name;
    if (name) XFree(name);
    return text;
}

// The children of a window, in stacking order.
inline std::vector<Window> childWindows(Display *dpy, Window w) {
    Window rootOut, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> windows;
    if (XQueryTree(dpy, w, &rootOut, &parent, &children, &count)) windows.assign(children, children + count);
    if (children) XFree(children);
    return windows;
}

// The first window below w (depth first, in stacking order) with that
// name; 0 when there is none.
inline Window findNamed(Display *dpy, Window w, const std::string &name) {
    for (Window child : childWindows(dpy, w)) {
        if (windowName(dpy, child) == name) return child;
        if (Window found = findNamed(dpy, child, name)) return found;
    }
    return 0;
}

// The windows below w that carry a name, depth first in stacking order,
// with their names.
inline void namedDescendants(Display *dpy, Window w, std::vector<std::pair<Window, std::string>> &out) {
    for (Window child : childWindows(dpy, w)) {
        if (std::string name = windowName(dpy, child); !name.empty()) out.emplace_back(child, name);
        namedDescendants(dpy, child, out);
    }
}

}  // namespace vltest
