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

Background::Background(const vltest::TempDir &dir, const std::string &display, const std::string &command,
                       const std::string &tag)
    : out_(dir.file(tag + ".out")), err_(dir.file(tag + ".err")) {
    pid_ = fork();
    if (pid_ == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        const std::string line = "PATH=" + vltest::binDir() + ":$PATH; exec " + command + " >" +
                                 vltest::shellQuote(out_) + " 2>" + vltest::shellQuote(err_) + " </dev/null";
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
}

Background::~Background() {
    if (pid_ > 0 && !done_) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool Background::ended(bool wait) {
    for (int i = 0; !done_ && i < (wait ? 2000 : 1); i++) {
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) == pid_) {
            done_ = true;
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        } else if (wait) {
            pause10ms();
        }
    }
    return done_;
}

Wish::Wish(const vltest::TempDir &dir, const std::string &display, const std::string &script)
    : Background(dir, display, writeScript(dir, script), "wish") {}

void serveUntilEnded(Display *dpy, Background &peer, const vl::TkIPCCallback &handler) {
    for (int i = 0; i < 2000 && !peer.ended(); i++) {
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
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
