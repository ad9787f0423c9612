// Pop-up frames and modal notices over Tk.
#include "display/toolkit/tkpopup.h"

#include <cstdlib>

namespace vl::tk {

namespace {

// The words as one Tcl list.
std::string tclList(const std::vector<std::string> &words) {
    // A new Tcl object has no references, so the list takes one here and the release below frees
    // it. The text is copied out first because Tcl_GetString returns memory that belongs to the
    // object. Quoting by Tcl keeps each word one argument: {"wm", "title", "a b"} becomes wm title
    // {a b}.
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(list);
    for (const auto &word : words)
        Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(word.data(), static_cast<int>(word.size())));
    std::string text = Tcl_GetString(list);
    Tcl_DecrRefCount(list);
    return text;
}

}  // namespace

// The command registered here captures this, so the object must stay in place for as long as the
// interpreter can call it.
Popups::Popups(App &app) : app_(app) {
    app_.addCommands({{"vl::popupClosed", [this](const Words &words, std::string &) {
                           if (words.size() != 2) return TCL_ERROR;
                           setFlag(words[1], 0);
                           hide(words[1]);
                           return TCL_OK;
                       }}});
}

void Popups::define(const std::string &name, const std::string &path, const std::string &title, PopupBuilder build) {
    Popup &p = popups_[name];
    p.path = path;
    p.title = title;
    p.build = std::move(build);
}

// The window is made at the first call, and later calls return the stored path. A failed creation
// or builder is remembered and not tried again, whereas a failure to load popup.tcl leaves the
// next call free to retry.
std::string Popups::frame(const std::string &name) {
    auto found = popups_.find(name);
    if (found == popups_.end()) return "";
    Popup &p = found->second;
    if (p.built) return p.path;
    if (p.failed || !app_.source("popup.tcl")) return "";
    // The close handler is a list nested as one word, so a name with blanks still reaches
    // vl::popupClosed as a single argument.
    if (!app_.eval(tclList({"::vl::popup", p.path, p.title, ""})) ||
        !app_.eval(tclList({"wm", "protocol", p.path, "WM_DELETE_WINDOW", tclList({"vl::popupClosed", name})}))) {
        p.failed = true;
        return "";
    }
    if (p.build && !p.build(app_, p.path)) {
        // The top-level window exists before its builder runs, so a builder that fails must not
        // leave a half-filled window behind.
        app_.eval(tclList({"destroy", p.path}));
        p.failed = true;
        return "";
    }
    p.built = true;
    return p.path;
}

bool Popups::built(const std::string &name) const {
    auto found = popups_.find(name);
    return found != popups_.end() && found->second.built;
}

int Popups::flag(const std::string &name) const {
    auto found = popups_.find(name);
    return found == popups_.end() ? 0 : found->second.flag;
}

void Popups::setFlag(const std::string &name, int value) {
    auto found = popups_.find(name);
    if (found != popups_.end()) found->second.flag = value;
}

// The shown flag is not touched here; callers set it separately through setFlag.
bool Popups::show(const std::string &name, bool raise) {
    const std::string path = frame(name);
    if (path.empty()) return false;
    return app_.eval(tclList({"::vl::popupShow", path, raise ? "1" : "0"}));
}

bool Popups::hide(const std::string &name) {
    if (!built(name)) return false;
    return app_.eval(tclList({"::vl::popupHide", popups_.at(name).path}));
}

bool Popups::mapped(const std::string &name) const {
    if (!built(name)) return false;
    std::string result;
    App &app = app_;
    return app.eval(tclList({"winfo", "ismapped", popups_.at(name).path}), &result) && result == "1";
}

// A failed query leaves its number at 0, so the result has four elements even for a pop-up not yet
// built.
std::vector<int> Popups::geometry(const std::string &name) const {
    std::vector<int> numbers = {0, 0, 0, 0};
    if (!built(name)) return numbers;
    const std::string &path = popups_.at(name).path;
    const char *what[] = {"width", "height", "rootx", "rooty"};
    for (size_t i = 0; i < 4; i++) {
        std::string result;
        if (app_.eval(tclList({"winfo", what[i], path}), &result)) numbers[i] = atoi(result.c_str());
    }
    return numbers;
}

int notice(App &app, const std::vector<std::string> &lines, const std::vector<std::string> &buttons, bool bell) {
    if (!app.mainWindow() || !app.source("popup.tcl")) return -1;
    std::string result;
    // Lines and buttons each travel as one nested list, so their number does not change the
    // argument count of the Tcl procedure.
    if (!app.eval(tclList({"::vl::notice::ask", tclList(lines), tclList(buttons), bell ? "1" : "0"}), &result))
        return -1;
    return atoi(result.c_str());
}

void endNotices(App &app) {
    if (app.mainWindow() && app.source("popup.tcl")) app.eval("::vl::notice::endAll");
}

}  // namespace vl::tk
