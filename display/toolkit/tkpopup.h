// Pop-up frames and modal notices of the toolkit layer.
//
// A pop-up is a top-level window built once, on first use, by its builder
// (usually a Tcl procedure of a compiled-in window script) and from then on
// only shown and hidden. Each carries a shown flag: set by the command that
// opens the pop-up, cleared by its "Done", read by the automatic raising
// that shows every flagged pop-up again after each command.
//
// A modal notice holds lines of text and a row of buttons; it grabs the
// pointer and keyboard until one of its buttons is chosen, serving the
// other events meanwhile.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "display/toolkit/tkapp.h"

namespace vl::tk {

// Builds a pop-up's contents into the top-level window at the path; false
// when it could not.
using PopupBuilder = std::function<bool(App &app, const std::string &path)>;

class Popups {
public:
    // Closing a pop-up through the window manager hides it as its "Done"
    // does: its shown flag is cleared, so that it stays closed.
    explicit Popups(App &app);

    // Defines a pop-up under its name: the Tk path of its top-level
    // window, the title and the builder. Nothing is made yet.
    void define(const std::string &name, const std::string &path, const std::string &title, PopupBuilder build);
    bool defined(const std::string &name) const { return popups_.count(name) != 0; }

    // The pop-up's window path, built now when it was not yet; empty when
    // the name is not defined or its builder failed (a null frame).
    std::string frame(const std::string &name);
    bool built(const std::string &name) const;

    // The shown flag (0 when the name is not defined).
    int flag(const std::string &name) const;
    void setFlag(const std::string &name, int value);

    // Maps the pop-up (building it when needed) and, with raise set, puts
    // it above the other windows; false for a null frame.
    bool show(const std::string &name, bool raise = true);
    // Withdraws it; false when it was never built.
    bool hide(const std::string &name);
    bool mapped(const std::string &name) const;

    // The window's size and position for reports: width, height, x, y.
    std::vector<int> geometry(const std::string &name) const;

private:
    struct Popup {
        std::string path, title;
        PopupBuilder build;
        bool built = false, failed = false;
        int flag = 0;
    };
    App &app_;
    std::map<std::string, Popup> popups_;
};

// A modal notice with the lines and the buttons (the bell first when
// asked); the index of the button chosen, from 0, or -1 when the notice
// could not be shown or was closed another way. Each line and button
// window carries its text as its X name.
int notice(App &app, const std::vector<std::string> &lines, const std::vector<std::string> &buttons, bool bell = false);

// The program is ending: every notice waiting for an answer is closed
// (its wait then ends as the close box would end it), and a later notice
// is not shown.
void endNotices(App &app);

}  // namespace vl::tk
