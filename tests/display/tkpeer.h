// Peers for the link's tests: a wish running a script, a program run in the
// background, and waiting for a name in the registry.
#pragma once

// GoogleTest before Xlib (see tklink_test.cpp).
#include <gtest/gtest.h>
// Xlib:
#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>

#include "background.h"
#include "display/toolkit/tkipc.h"
#include "testutil.h"

namespace tkpeer {

// wish on a script written to the directory.
class Wish : public vltest::Background {
public:
    Wish(const vltest::TempDir &dir, const std::string &display, const std::string &script);
};

// Serves the link until the process ends.
void serveUntilEnded(Display *dpy, vltest::Background &peer, const vl::TkIPCCallback &handler);

// Waits (up to about 10 s) until a live interpreter has the name.
bool waitForName(Display *dpy, const std::string &name);

}  // namespace tkpeer
