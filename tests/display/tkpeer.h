// Peers for the link's tests: a wish running a script, a program run in the
// background, and waiting for a name in the registry.
#pragma once

// GoogleTest before Xlib (see tklink_test.cpp).
#include <gtest/gtest.h>
// Xlib:
#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>

#include "display/tkipc.h"
#include "testutil.h"

namespace tkpeer {

// A process started in the background with DISPLAY set, its standard output
// and error in files of the directory; killed if still running at the end.
class Background {
public:
    Background(const vltest::TempDir &dir, const std::string &display, const std::string &command,
               const std::string &tag);
    ~Background();
    Background(const Background &) = delete;
    Background &operator=(const Background &) = delete;

    // Whether it has ended; waits up to about 20 s when asked to.
    bool ended(bool wait = false);
    int status() const { return status_; }
    std::string output() const { return vltest::readText(out_); }
    std::string errors() const { return vltest::readText(err_); }

private:
    std::string out_, err_;
    pid_t pid_ = -1;
    bool done_ = false;
    int status_ = -1;
};

// wish on a script written to the directory.
class Wish : public Background {
public:
    Wish(const vltest::TempDir &dir, const std::string &display, const std::string &script);
};

// Serves the link until the process ends.
void serveUntilEnded(Display *dpy, Background &peer, const vl::TkIPCCallback &handler);

// Waits (up to about 10 s) until a live interpreter has the name.
bool waitForName(Display *dpy, const std::string &name);

}  // namespace tkpeer
