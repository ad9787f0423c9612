// The display's X error handler on errors the server really sends back.
#include "xdisplay.h"
// Xlib's protocol codes after GoogleTest (xdisplay.h orders the two):
#include <X11/Xproto.h>

#include <string>

#include "capture.h"
#include "display/xerrproc.h"

namespace {

using vl::lumsket::errProc;

class XErrorTest : public vltest::XServerTest {};

TEST_F(XErrorTest, ErrorsAreReportedExceptThoseOfFocusRequests) {
    XSetErrorHandler(errProc);
    // A window id that no client created.
    const Window missing = 0x3fffff1;
    std::string focus, map;
    {
        vltest::StreamCapture err;
        XSetInputFocus(dpy, missing, RevertToParent, CurrentTime);
        XSync(dpy, False);
        focus = err.text();
    }
    {
        vltest::StreamCapture err;
        XMapWindow(dpy, missing);
        const unsigned long serial = NextRequest(dpy) - 1;
        XSync(dpy, False);
        map = err.text();
        char tail[128];
        snprintf(tail, sizeof tail, " Serial Number %d, Operation %d/0, Resource ID %d.\n", static_cast<int>(serial),
                 X_MapWindow, static_cast<int>(missing));
        char text[256] = "";
        XGetErrorText(dpy, BadWindow, text, sizeof text);
        EXPECT_EQ(map, "Intercepted XLib Error " + std::to_string(BadWindow) + ":\n" + text + "\n" + tail);
    }
    EXPECT_EQ(focus, "");
    XSetErrorHandler(nullptr);
}

}  // namespace
