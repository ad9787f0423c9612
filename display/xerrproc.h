// The display's X error handler.
#pragma once

#include <X11/Xlib.h>

namespace vl::lumsket {

// Reports an X error on stderr and lets the program go on (0). Errors of
// the requests that set or get the input focus say nothing.
int errProc(Display *display, XErrorEvent *error);

}  // namespace vl::lumsket
