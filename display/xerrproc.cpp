// The display's X error handler.
#include "display/xerrproc.h"

#include <X11/Xproto.h>

#include <cstdio>

namespace vl::lumsket {

// A focus request fails whenever its window went before the server got to
// it: routine, so it is not reported.
int errProc(Display *display, XErrorEvent *error) {
    if (error->request_code == X_SetInputFocus || error->request_code == X_GetInputFocus) return 0;
    char text[1024] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    fprintf(stderr, "Intercepted XLib Error %d:\n%s\n Serial Number %d, Operation %d/%d, Resource ID %d.\n",
            error->error_code, text, static_cast<int>(error->serial), error->request_code, error->minor_code,
            static_cast<int>(error->resourceid));
    return 0;
}

}  // namespace vl::lumsket
