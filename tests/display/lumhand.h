// A user's hand on the display program running on its own under a private X
// server: its windows found by their names, brought to the front, clicked
// and typed into with xdotool (its screen is read back by readback.h).
#pragma once

#include "tkdriver.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testutil.h"

namespace lumhand {

// A user's hand on a program running on its own: windows found by their
// names, brought to the front, clicked and typed into with xdotool.
class Hand {
public:
    Hand(::Display *dpy, std::string display) : dpy_(dpy), display_(std::move(display)) {}

    // The shown window of that name (inside the shown window of the title
    // when one is given); 0 after ten seconds without one.
    Window find(const std::string &name, const std::string &title = "") {
        for (int i = 0; i < 500; i++) {
            XSync(dpy_, False);
            Window in =
                title.empty() ? DefaultRootWindow(dpy_) : tkdriver::findShown(dpy_, DefaultRootWindow(dpy_), title);
            if (Window w = in ? tkdriver::findShown(dpy_, in, name) : 0) return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        note("no shown window " + name + (title.empty() ? "" : " in " + title));
        return 0;
    }

    bool click(const std::string &name, const std::string &title = "") { return clickWindow(find(name, title), ""); }

    // Clicks the item's own window (the last of a labelled item's windows,
    // after its label) with the button at the share of its width from the
    // left, and sends the keys. The middle button puts a slider there.
    bool clickPart(const std::string &label, const std::string &then, double share = 0.5, int button = 1) {
        return clickWindow(part(label), then, share, button);
    }

    // Replaces the text of a labelled field (its entry is the item's last
    // window) and presses Return.
    bool fill(const std::string &label, const std::string &text) {
        if (!clickWindow(part(label), "key End ctrl+a ctrl+k")) return false;
        return xdotool("type --delay 5 -- " + tkdriver::shellWord(text)) && xdotool("key Return");
    }

    bool xdotool(const std::string &words) {
        const int status = system(("DISPLAY=" + display_ + " xdotool " + words).c_str());
        note("xdotool " + words + (status == 0 ? "" : " (failed: " + std::to_string(status) + ")"));
        return status == 0;
    }

    // What the hand did so far, a line each, with the milliseconds since it
    // started.
    const std::string &actions() const { return actions_; }

private:
    // A labelled item's own window (its last, after the label) once it
    // shows: Tk maps the item's windows some time after the item itself.
    Window part(const std::string &label) {
        for (int i = 0; i < 500; i++) {
            const Window item = find(label);
            if (!item) return 0;
            const std::vector<Window> parts = vltest::childWindows(dpy_, item);
            XWindowAttributes a;
            if (!parts.empty() && XGetWindowAttributes(dpy_, parts.back(), &a) && a.map_state == IsViewable)
                return parts.back();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    bool clickWindow(Window w, const std::string &then, double share = 0.5, int button = 1) {
        if (!w) return false;
        // Its top-level window first, over any window that hides it.
        Window top = w, parent = w;
        while (parent != DefaultRootWindow(dpy_)) {
            top = parent;
            Window root, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(dpy_, top, &root, &parent, &children, &count)) return false;
            if (children) XFree(children);
        }
        XRaiseWindow(dpy_, top);
        XSync(dpy_, False);
        XWindowAttributes a;
        XGetWindowAttributes(dpy_, w, &a);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), static_cast<int>(a.width * share), a.height / 2, &x, &y,
                              &child);
        // In from outside: Tk takes a click only on an entered button.
        return xdotool("mousemove --sync " + std::to_string(x > 0 ? x - 1 : x + 1) + " " + std::to_string(y + 40) +
                       " mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click " +
                       std::to_string(button) + " " + then);
    }

    void note(const std::string &line) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
        actions_ += std::to_string(ms) + " ms: " + line + "\n";
    }

    ::Display *dpy_;
    std::string display_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::string actions_;
};

// What a failed wait saw: the program's processes (a child of it still
// running, or none), the windows on the screen, and a screenshot kept in a
// file that outlives the test.
inline std::string whatShows(const std::string &display, pid_t program) {
    static int shots = 0;
    const std::string shot = (std::filesystem::temp_directory_path() /
                              ("vl-screen-" + std::to_string(getpid()) + "-" + std::to_string(++shots) + ".xwd"))
                                 .string();
    // The program and its descendants, from ps's table of every process.
    std::string procs;
    {
        std::istringstream table(vltest::run("ps -eo pid=,ppid=,stat=,etime=,args=").out);
        std::vector<std::pair<pid_t, std::string>> rows;
        std::map<pid_t, pid_t> parent;
        for (std::string line; std::getline(table, line);) {
            std::istringstream words(line);
            pid_t pid = 0, ppid = 0;
            if (words >> pid >> ppid) {
                parent[pid] = ppid;
                rows.emplace_back(pid, line);
            }
        }
        for (const auto &[pid, line] : rows)
            for (pid_t up = pid; up > 1; up = parent.count(up) ? parent[up] : 0)
                if (up == program) {
                    procs += line + "\n";
                    break;
                }
    }
    const vltest::RunResult windows =
        vltest::run("xwininfo -display " + display + " -root -tree | grep -v 'has no name'");
    const vltest::RunResult saved = vltest::run("xwd -display " + display + " -root -silent -out " + shot);
    return "processes:\n" + procs + "windows:\n" + windows.out +
           (saved.status == 0 ? "screenshot: " + shot + "\n" : "no screenshot: " + saved.err);
}

// Waits (up to a minute) for a file that a child writes: there, not empty,
// and of the same size for a second.
inline bool waitForFile(const std::string &path) {
    std::error_code error;
    uintmax_t last = 0;
    for (int i = 0, still = 0; i < 600; i++) {
        const uintmax_t size = std::filesystem::file_size(path, error);
        still = !error && size > 0 && size == last ? still + 1 : 0;
        if (still == 10) return true;
        last = error ? 0 : size;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace lumhand
