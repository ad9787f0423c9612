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

}  // namespace vltest
