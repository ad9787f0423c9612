/*
 * Runs a wish on a script saved to disk and, in steps of 10 ms, either answers the records it
 * sends or watches the registry for a name.
 */
#include "tkpeer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace tkpeer {

namespace {

void pause10ms() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

std::string writeScript(const vltest::TempDir &dir, const std::string &script) {
    vltest::writeText(dir.file("wish.tcl"), script);
    return "wish " + vltest::shellQuote(dir.file("wish.tcl"));
}

}  // namespace

Wish::Wish(const vltest::TempDir &dir, const std::string &display, const std::string &script)
    : vltest::Background(dir, display, writeScript(dir, script), "wish") {}

void serveUntilEnded(Display *dpy, vltest::Background &peer, const vl::TkIPCCallback &handler) {
    // At most 2000 pauses, about 20 s of waiting, so a peer that hangs cannot hold the test for
    // ever.
    for (int i = 0; i < 2000 && !peer.ended(); i++) {
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            // Reading the value deletes it, which raises a PropertyNotify as well; only new values
            // are served. The caller must have selected PropertyChangeMask.
            if (event.type == PropertyNotify && event.xproperty.state == PropertyNewValue) vl::handleTkIPC(handler);
        }
        pause10ms();
    }
}

bool waitForName(Display *dpy, const std::string &name) {
    for (int i = 0; i < 1000; i++) {
        std::vector<std::string> names;
        vl::getTkIPCList(dpy, &names, nullptr, 0);
        for (const auto &n : names)
            if (n == name) return true;
        pause10ms();
    }
    return false;
}

}  // namespace tkpeer
