// Drives windows of the toolkit layer as a user would, from inside the
// program's own event loop (modal notices run nested loops): each step
// waits until its window, found by its X name, is shown, and then clicks
// or types into it with xdotool.
#pragma once

// GoogleTest before Xlib (see xdisplay.h).
#include <gtest/gtest.h>
// Xlib:
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "display/toolkit/tkapp.h"
#include "xdisplay.h"

namespace tkdriver {

struct Step {
    enum Kind { Click, Type, Key, Expect, Gone } kind;
    std::string name;  // the window's X name
    std::string text;  // Type: the text; Key: the key names
};

inline Step click(const std::string &name) { return {Step::Click, name, ""}; }
inline Step type(const std::string &name, const std::string &text) { return {Step::Type, name, text}; }
inline Step key(const std::string &name, const std::string &keys) { return {Step::Key, name, keys}; }
inline Step expect(const std::string &name) { return {Step::Expect, name, ""}; }
inline Step gone(const std::string &name) { return {Step::Gone, name, ""}; }

// The first viewable window below w with the name; 0 when none.
inline Window findShown(Display *dpy, Window w, const std::string &name) {
    for (Window child : vltest::childWindows(dpy, w)) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, child, &a) || a.map_state != IsViewable) continue;
        if (vltest::windowName(dpy, child) == name) return child;
        if (Window found = findShown(dpy, child, name)) return found;
    }
    return 0;
}

// The top-level window (a child of the root) that holds the window.
inline Window topLevelOf(Display *dpy, Window w) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
        if (children) XFree(children);
        if (parent == root || !parent) return w;
        w = parent;
    }
}

inline std::string shellWord(const std::string &text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The xdotool command that clicks button 1 at the middle of the window,
// coming in from outside it: a button mapped under a resting pointer is not
// entered, and Tk takes a click only on an entered one.
inline std::string clickCommand(Display *dpy, const std::string &display, Window w) {
    XWindowAttributes a;
    XGetWindowAttributes(dpy, w, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), a.width / 2, a.height / 2, &x, &y, &child);
    return "DISPLAY=" + display + " xdotool mousemove --sync " + std::to_string(x > 0 ? x - 1 : x + 1) + " " +
           std::to_string(y + 40) + " mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1";
}

// Waits (up to five seconds) for a shown window with the X name and clicks
// its middle; with a text, the window's text is cleared (ctrl+a ctrl+k) and
// the text typed in. False when no such window showed or xdotool failed.
inline bool clickShown(Display *dpy, const std::string &display, const std::string &name,
                       const std::string &text = "") {
    Window w = 0;
    for (int i = 0; i < 250; i++) {
        XSync(dpy, False);
        if ((w = findShown(dpy, DefaultRootWindow(dpy), name))) break;
        usleep(20000);
    }
    if (!w) return false;
    std::string command = clickCommand(dpy, display, w);
    if (!text.empty()) command += " key ctrl+a ctrl+k type --delay 5 " + shellWord(text);
    return system(command.c_str()) == 0;
}

class Driver {
public:
    Driver(vl::tk::App &app, Display *dpy, std::string display) : app_(app), dpy_(dpy), display_(std::move(display)) {
        app_.addCommands({{"test::step", [this](const vl::tk::Words &, std::string &) {
                               next();
                               return TCL_OK;
                           }}});
    }

    // Runs the steps; `start` runs first (it may block in a notice that
    // later steps answer). False, with the step that was not reached in
    // failure(), when a step's window did not show within five seconds.
    bool run(std::vector<Step> steps, const std::function<void()> &start = {}) {
        steps_.assign(steps.begin(), steps.end());
        failed_.clear();
        stepStart_ = std::chrono::steady_clock::now();
        app_.eval("after 30 test::step");
        if (start) start();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!steps_.empty() && failed_.empty() && std::chrono::steady_clock::now() < until) {
            app_.update();
            usleep(5000);
        }
        app_.eval("after cancel test::step");
        app_.update();
        return steps_.empty() && failed_.empty();
    }

    const std::string &failure() const { return failed_; }

private:
    void next() {
        if (steps_.empty() || !failed_.empty()) return;
        const Step &step = steps_.front();
        XSync(dpy_, False);
        const Window w = findShown(dpy_, DefaultRootWindow(dpy_), step.name);
        const bool ready = step.kind == Step::Gone ? w == 0 : w != 0;
        if (!ready) {
            if (std::chrono::steady_clock::now() - stepStart_ > std::chrono::seconds(5)) {
                failed_ = "window " + step.name + (step.kind == Step::Gone ? " stayed" : " never showed");
                return;
            }
            app_.eval("after 30 test::step");
            return;
        }
        if (step.kind == Step::Click || step.kind == Step::Type || step.kind == Step::Key) {
            std::string command = clickCommand(dpy_, display_, w);
            if (step.kind == Step::Type) command += " type --delay 5 " + shellWord(step.text);
            if (step.kind == Step::Key) command += " key " + step.text;
            if (system(command.c_str()) != 0) {
                failed_ = "xdotool failed at " + step.name;
                return;
            }
        }
        steps_.pop_front();
        stepStart_ = std::chrono::steady_clock::now();
        app_.eval("after 60 test::step");
    }

    vl::tk::App &app_;
    Display *dpy_;
    std::string display_;
    std::deque<Step> steps_;
    std::string failed_;
    std::chrono::steady_clock::time_point stepStart_;
};

}  // namespace tkdriver

#include <atomic>
#include <mutex>
#include <thread>

namespace tkdriver {

// Answers every modal notice of a program under test with "Continue", as a
// user reading them would, and keeps their texts: a thread of its own with
// a connection of its own, until the object goes.
class NoticeAnswerer {
public:
    explicit NoticeAnswerer(std::string display, std::string button = "Continue")
        : display_(std::move(display)), button_(std::move(button)) {
        thread_ = std::thread([this] { loop(); });
    }
    ~NoticeAnswerer() {
        stop_ = true;
        thread_.join();
    }
    NoticeAnswerer(const NoticeAnswerer &) = delete;
    NoticeAnswerer &operator=(const NoticeAnswerer &) = delete;

    // The lines of the notices answered so far, one notice a line, its
    // lines joined by " | ".
    std::string seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

    // Waits (up to ten seconds) until `count` notices holding the text, of
    // those answered since the object was made, have gone, and with them
    // their hold on the keyboard and pointer: keys typed and clicks made
    // while a notice is up are lost. False when fewer have.
    bool closed(const std::string &text, int count = 1) {
        for (int i = 0; i < 500; i++) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                int gone = 0;
                for (size_t at = 0; (at = closed_.find(text, at)) != std::string::npos; at = closed_.find('\n', at))
                    gone++;
                if (gone >= count) return true;
            }
            usleep(20000);
        }
        return false;
    }

private:
    void loop() {
        Display *dpy = XOpenDisplay(display_.c_str());
        if (!dpy) return;
        // Windows come and go under the search: their errors mean nothing.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        const Window root = DefaultRootWindow(dpy);
        while (!stop_) {
            if (Window w = findShown(dpy, root, button_)) {
                // The notice's top-level window: the child of the root
                // that holds the button.
                Window top = w, parent = w;
                while (parent != root) {
                    top = parent;
                    Window rootOut, *children = nullptr;
                    unsigned count = 0;
                    if (!XQueryTree(dpy, top, &rootOut, &parent, &children, &count)) break;
                    if (children) XFree(children);
                }
                std::vector<std::pair<Window, std::string>> named;
                vltest::namedDescendants(dpy, top, named);
                std::string text;
                for (const auto &[window, name] : named)
                    if (name != button_) text += (text.empty() ? "" : " | ") + name;
                const std::string command = clickCommand(dpy, display_, w);
                // Kept before the click: the program goes on as soon as it has it.
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    seen_ += text + "\n";
                }
                const int status = system(command.c_str());
                if (status != 0) fprintf(stderr, "NoticeAnswerer: %s failed\n", command.c_str());
                // Until the notice has gone.
                bool gone = false;
                for (int i = 0; i < 100 && !gone; i++) {
                    gone = findShown(dpy, root, button_) != w;
                    if (!gone) usleep(20000);
                }
                if (gone) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    closed_ += text + "\n";
                }
            }
            usleep(30000);
        }
        XCloseDisplay(dpy);
    }

    std::string display_, button_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string seen_, closed_;
    std::thread thread_;
};

}  // namespace tkdriver
