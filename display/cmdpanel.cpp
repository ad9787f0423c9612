// The command panel in its three forms, the auxiliary frame, and the item
// handlers that every panel and pop-up of the display shares.
#include "display/cmdpanel.h"
#include "display/genfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "display/cmndtab.h"
#include "display/lumaxis.h"
#include "display/notices.h"
#include "display/phasing.h"
#include "display/slicedraw.h"
#include "display/toolkit/tkapp.h"
#include "display/toolkit/tkpopup.h"
#include "graphics/paper.h"

namespace vl::lumsket {

namespace {

// A text as one Tcl word.
std::string w(const std::string &text) { return tclWord(text); }

// The template takes exactly one conversion for a double, such as "%g" or "%.1f". Output longer
// than 63 characters is cut off by snprintf, not written past the buffer.
std::string fmt(const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Only the start of the text has to be a number: "12abc" reads as 12, while an empty text or "abc"
// returns false and leaves value as it was.
bool readFloat(const std::string &text, float &value) { return std::sscanf(text.c_str(), "%f", &value) == 1; }

// Callers need the three cases apart. After NoNumber the setting is left alone without a message,
// after Refused an error has already been shown and the field should show the kept value again,
// and after Taken the new value is stored.
enum class Typed { NoNumber, Refused, Taken };

// A number typed into a field. Text that is no number changes nothing; a
// number that the display cannot hold is refused with its message.
Typed readTyped(const std::string &label, const std::string &text, const char *what, float &value,
                float limit = std::numeric_limits<float>::infinity()) {
    // The number goes into a local first, so the caller's setting is written only once it has
    // passed usableValue.
    float typed = 0;
    if (!readFloat(text, typed)) return Typed::NoNumber;
    if (!usableValue(typed, limit)) {
        // The message names the field without its colon: "First:" becomes "First". A label without
        // a colon is used whole, because find then returns npos.
        showError(noValueMessage(label.substr(0, label.find(':')), text, what));
        return Typed::Refused;
    }
    value = typed;
    return Typed::Taken;
}

// The position of a unit here is the number that the unit choices deliver, so the order must match
// the entries of those choices.
const char *const kUnits[12] = {"Pts", "Hz", "ppm", "%", "WN", "cm", "mm", "mic", "nm", "WL-nm", "sec", "user"};

}  // namespace

// Each index outside 1 to 9, so also 0 and negative numbers, gives "Pts". unitName(2) is "ppm".
std::string unitName(int index) { return index >= 1 && index <= 9 ? kUnits[index] : "Pts"; }

// The reverse of unitName. An unknown name gives 0, which unitName turns back into "Pts", so the
// indices 0 to 9 survive a round trip.
int unitIndex(const std::string &name) {
    for (int i = 1; i <= 9; i++)
        if (name == kUnits[i]) return i;
    return 0;
}

// A click is a double click when the one before it hit the same text in the same list at most
// dblClickTime ago. With a limit of 250, clicks at 1000 and 1200 count as one. The comparison must
// come before the click is remembered. The memory is not cleared after a double click, so a third
// quick click on the same entry is one again.
bool ListClicks::select(const std::string &list, const std::string &text, long long ms, int dblClickTime) {
    const bool dbl = ms - lastMs <= dblClickTime && list == lastList && text == lastText;
    lastText = text;
    lastList = list;
    lastMs = ms;
    return dbl;
}

// Without an application this gives false, so callers may build and send scripts without checking
// for one first.
bool CommandPanel::eval(const std::string &script) { return in_.app && in_.app->eval(script); }

// Field values live in the Tcl array ::lum::f, indexed by the full label, colon included. That
// array is the meeting point of widgets and C++ code, so a value can be read or set before the
// widget that shows it exists.
std::string CommandPanel::field(const std::string &label) const {
    return in_.app ? in_.app->getVar("::lum::f(" + label + ")") : "";
}

void CommandPanel::setField(const std::string &label, const std::string &value) {
    if (in_.app) in_.app->setVar("::lum::f(" + label + ")", value);
}

// ---- Fields and settings ------------------------------------------------------------

void CommandPanel::pullLevels() {
    DisplayVars &v = in_.v;
    // atoi gives 0 for text that is no number, so an emptied count field means no levels of that
    // sign. The clamp keeps both counts within 0 to MAX_LEVELS.
    v.plusLevels = std::clamp(std::atoi(field("Plus:").c_str()), 0, MAX_LEVELS);
    v.minusLevels = std::clamp(std::atoi(field("Minus:").c_str()), 0, MAX_LEVELS);
    // A refused level is shown again as it is kept.
    const struct {
        const char *label, *what;
        float *value;
    } levels[] = {{"Factor:", "level factor", &v.levelFactor},
                  {"First:", "contour level", &v.firstHi},
                  {"Last:", "contour level", &v.lastHi}};
    // One refused level does not stop the others: each field is read, and the valid ones are
    // stored before the fields are written again.
    bool refused = false;
    for (const auto &l : levels)
        if (readTyped(l.label, field(l.label), l.what, *l.value) == Typed::Refused) refused = true;
    if (refused) pushLevels();
}

void CommandPanel::pushLevels() {
    const DisplayVars &v = in_.v;
    setField("Plus:", std::to_string(v.plusLevels));
    setField("Minus:", std::to_string(v.minusLevels));
    setField("First:", fmt("%g", v.firstHi));
    setField("Last:", fmt("%g", v.lastHi));
    setField("Factor:", fmt("%.2f", v.levelFactor));
}

// Writes back the location as the display holds it, not as it was typed. Handlers call this after
// their work, so a position that was changed on the way shows its real value. The message line is
// refreshed too, but only once ::lum::msgPath names a widget.
void CommandPanel::pushLocation() {
    setField("X:", std::to_string(in_.view.currentXLoc));
    setField("Y:", std::to_string(in_.view.currentYLoc));
    setField("Z:", std::to_string(in_.v.zPlane));
    setField("A:", std::to_string(in_.v.aPlane));
    if (in_.app) {
        const std::string path = in_.app->getVar("::lum::msgPath");
        if (!path.empty()) eval("::vl::setMessage " + path + " " + w(in_.v.message.empty() ? " " : in_.v.message));
    }
}

void CommandPanel::pushLimits() {
    DisplayServices *services = displayServices();
    // A pop-up that has not been built needs no update, so the limits are left alone until then.
    if (!services || !services->popups || !services->popups->built("limits")) return;
    // The fields are read first so that limits_ carries the units now chosen when setLimitVals
    // works on it. The result is then written back.
    readLimits(limits_);
    setLimitVals(in_.v, in_.view, limits_);
    writeLimits(limits_);
}

// ---- The command panel -----------------------------------------------------------------

int CommandPanel::set_up_panel(const std::string &before) {
    // The panel needs a running application with a main window and both Tcl scripts. Lacking one
    // of these it returns 1 and builds nothing; a finished panel returns 0.
    if (!in_.app || !in_.app->mainWindow()) return 1;
    tk::App &app = *in_.app;
    if (!app.source("panel.tcl") || !app.source("cmdpanel.tcl")) return 1;
    DisplayVars &v = in_.v;
    if (v.debugFlag) fprintf(stderr, "Setting panel layout.\n");
    // The lum:: commands exist before the first widget that names them, and the fields are filled
    // before their widgets are made, so the widgets come up with current values.
    registerCommands();
    pushLevels();
    pushLocation();
    setField("P0:", "0.0");
    setField("P1:", "0.0");
    setField("Pivot:", "1");
    // A choice stores the position of its entry and "On" comes first, so a set phaseFlag is
    // written as "0". toggle_proc turns this round when it reads the choice.
    setField("Phasing:", in_.draw.phaseFlag ? "0" : "1");
    for (const char *key : {"P0 Coarse", "P0 Fine", "P1 Coarse", "P1 Fine"}) setField(key, "0");

    // The panel's form: scrolled inside the main frame, a frame of its
    // own, or plain above the canvas.
    std::string panel;
    // The scrolled form wins when both panel flags are set. The fitting of .cmdframe further down
    // tests the same pair, because that window exists only in the second form.
    if (v.useScrollPanel) {
        // The panel is a window item inside a canvas. A canvas does not follow the size of such an
        // item by itself, so the <Configure> binding resets the scroll region and the canvas
        // height whenever the panel changes size.
        eval(
            "frame .cmdscroll\ncanvas .cmdscroll.c -height 80 -xscrollcommand {.cmdscroll.x set} -highlightthickness "
            "0\n"
            "scrollbar .cmdscroll.x -orient horizontal -command {.cmdscroll.c xview}\n"
            "pack .cmdscroll.x -side bottom -fill x\npack .cmdscroll.c -side top -fill x\n"
            "::vl::nameWindow .cmdscroll.x {Panel Scroll Bar}\n"
            "pack .cmdscroll -side top -fill x -before " +
            before +
            "\n::vl::panel .cmdscroll.c.panel\n.cmdscroll.c create window 0 0 -anchor nw -window "
            ".cmdscroll.c.panel\nbind .cmdscroll.c.panel <Configure> {.cmdscroll.c configure -scrollregion "
            "[.cmdscroll.c bbox all] -height [winfo reqheight .cmdscroll.c.panel]}");
        panel = ".cmdscroll.c.panel";
    } else if (v.useRemotePanel) {
        const std::string title = v.progName + " Command Panel";
        // Closing the window only withdraws it, so the widgets and their paths stay valid. The
        // height of 100 is provisional and is replaced once the panel has its rows. On a screen
        // 1920 wide the window becomes 1916 wide.
        eval("toplevel .cmdframe\nwm title .cmdframe " + w(title) +
             "\nwm geometry .cmdframe [expr {[winfo screenwidth .] - 4}]x100+0+0\n"
             "wm protocol .cmdframe WM_DELETE_WINDOW {wm withdraw .cmdframe}\n"
             "::vl::panel .cmdframe.panel\npack .cmdframe.panel -side top -fill x");
        panel = ".cmdframe.panel";
        in_.app->eval("update idletasks");
    } else {
        eval("::vl::panel .cmdpanel\npack .cmdpanel -side top -fill x -before " + before);
        panel = ".cmdpanel";
    }
    // The path carries a blank on both sides, so it can be set straight between a command and its
    // arguments in the scripts below.
    const std::string p = " " + panel + " ";
    const bool pixFirst = !v.contDefFlag;
    std::vector<std::string> menus = {"File", "Draw", "1D", "Mouse"};
    if (v.peakMenuFlag) menus.push_back("Peak");
    menus.push_back("Proc");
    for (const auto &menu : menus) {
        std::string entries;
        // Each label is quoted as one Tcl word, since a blank or bracket in it would otherwise
        // split the list or be evaluated.
        for (const auto &label : menuLabels(menu, pixFirst, v.imageFlag != 0)) entries += " " + w(label);
        eval("::vl::menu" + p + w(menu) + " {" + entries + "} lum::onMenu");
    }
    // The width that the rows are fitted to: the user's width, else the
    // frame's own.
    const int cellX = std::max(v.globalCellX, 1);
    // A width below 2 counts as unknown, because Tk reports 1 for a window that has not been laid
    // out yet. The search goes from the user's width to the top-level window's and then to the
    // screen's, so the row tests below have a real width to work with.
    eval("update idletasks\nset ::lum::width " + std::to_string(userWidth) +
         "\nif {$::lum::width < 2} {set ::lum::width [winfo width [winfo toplevel" + p +
         "]]}\nif {$::lum::width < 2} {set ::lum::width [winfo screenwidth .]}");
    // The message: forty cells of the display's font wide (in characters
    // of its own bold font), right of the menu buttons; when the row then
    // passes the user's width it takes a row of its own (never when
    // scrolled).
    const std::string message = "[::vl::message" + p + w(v.message.empty() ? " " : v.message) +
                                " -bold]\n$::lum::msgPath configure -anchor w -width [expr {max(1, " +
                                std::to_string(40 * cellX) +
                                " / max(1, [font measure [$::lum::msgPath cget -font] 0]))}]";
    // The text in message starts as a bracketed command, so "set" stores the new widget's path,
    // and its second line then sizes that widget. With a cell of 8 and a "0" measuring 10 pixels,
    // 40 * 8 / 10 gives 32 characters. Being plain script, it can be run again when the message is
    // destroyed and moved to a new row.
    eval("set ::lum::msgPath " + message);
    if (!v.useScrollPanel && userWidth > 0)
        eval("update idletasks\nif {[winfo reqwidth [::vl::row" + p + "]] > " + std::to_string(userWidth) +
             "} {destroy $::lum::msgPath\n::vl::newline" + p + "\nset ::lum::msgPath " + message + "}");
    // Scrolled, the message takes the main frame's width less the place of
    // "Proc", twice its width and a cell.
    if (v.useScrollPanel)
        eval(
            "update idletasks\nset b [::vl::find Proc]\nset n [expr {($::lum::width - [winfo x $b] - 2 * "
            "[winfo reqwidth $b] - " +
            std::to_string(cellX) + ") / " + std::to_string(cellX) +
            "}]\nif {$n > 0} {$::lum::msgPath configure -width $n}");
    eval("::vl::newline" + p);
    // How wide these fields make the row decides whether the level fields wrap. With a width of
    // 1000 the bound is 450, so with a cell of 8 a row of 500 pixels starts a new one and a row of
    // 400 does not.
    for (const char *label : {"X:", "Y:", "Z:"}) eval("::lum::numeric" + p + w(label) + " 0 134217728");
    // "A:" and "Last:" change places with the image flag: without an image "A:" is here and
    // "Last:" on the auxiliary frame, with an image the other way round. Both tests must stay in
    // step with those in the frame's builder, so that each field is made once.
    if (!v.imageFlag) eval("::lum::numeric" + p + "A: 0 134217728");
    // The level fields take the next row when the location fields already
    // fill much of a frame of the user's size (never when scrolled).
    if (!v.useScrollPanel)
        eval("update idletasks\nif {[winfo reqwidth [::vl::row" + p + "]] + " + std::to_string(cellX) +
             " > 0.45 * $::lum::width} {::vl::newline" + p + "}");
    eval("::lum::numeric" + p + "Plus: 0 64\n::lum::numeric" + p + "Minus: 0 64\n::lum::text" + p + "First: 12");
    if (v.imageFlag) eval("::lum::text" + p + "Last: 12");
    // One test decides where "Factor:" and the phase controls go. The builder of the auxiliary
    // frame uses its negation, so they appear in exactly one of the two places.
    const bool phaseHere = v.phaseMenuFlag && !v.imageFlag;
    if (phaseHere) eval("::lum::text" + p + "Factor: 4");
    // The label of a button is also the command it sends: lum::onButton hands it to butt_parse,
    // which passes it to the command parser. Renaming a button therefore changes what it asks for.
    eval("::vl::button" + p + "+ lum::onButton\n::vl::button" + p + "- lum::onButton");
    if (v.rephaseFlag) eval("::vl::button" + p + "{Update Phase} lum::onButton");

    // The phase controls: on the panel, or on the auxiliary frame.
    auto phaseItems = [cellX](const std::string &p2, bool aux) {
        // The script is returned, not run, so the panel and the auxiliary frame can share it.
        // cellX is captured by value because the frame's builder keeps a copy of this lambda and
        // may run after set_up_panel has returned.
        std::string s = "::vl::newline" + p2 + "\n";
        // Coarse sliders count whole degrees and fine ones tenths, so the fine range covers -10 to
        // 10 degrees. lum::onSlide adds the two: coarse 90 and fine -25 make 87.5.
        s += "::lum::slider" + p2 + "{P0 Coarse} -360 360\n::lum::slider" + p2 + "{P0 Fine} -100 100\n";
        s += "::lum::slider" + p2 + "{P1 Coarse} -360 360\n::lum::slider" + p2 + "{P1 Fine} -100 100\n";
        // Neither range nor value shown; each fine slider half as wide.
        s += "foreach {k l n} {{P0 Coarse} P0: 160 {P0 Fine} {} 80 {P1 Coarse} P1: 160 {P1 Fine} {} 80} {"
             "[::vl::find $k].l configure -text $l; [::vl::find $k].s configure -showvalue 0 -length $n}\n";
        // The fields: on the sliders' row unless it already fills much of
        // the width (always the next row on the auxiliary frame).
        if (aux)
            s += "::vl::newline" + p2 + "\n";
        else
            s += "update idletasks\nif {[winfo reqwidth [::vl::row" + p2 + "]] + " + std::to_string(cellX) +
                 " > 0.35 * $::lum::width} {::vl::newline" + p2 + "}\n";
        s += "::lum::text" + p2 + "P0: 8\n::lum::text" + p2 + "P1: 8\n::lum::numeric" + p2 + "Pivot: -262144 262144\n";
        s += "::lum::choice" + p2 + "Phasing: {On Off}\n";
        // The path of the axis message goes into one fixed variable, so other code finds it
        // wherever the controls were placed.
        s += "set ::lum::axisPath [::vl::message" + p2 + "{ }]\n$::lum::axisPath configure -width 16";
        return s;
    };
    if (phaseHere) eval(phaseItems(p, false));

    // The auxiliary frame: the items kept off the command panel, built on
    // first showing (their values live meanwhile in their variables).
    tk::Popups *popups = displayServices() ? displayServices()->popups : nullptr;
    // Without a pop-up service there is no auxiliary frame, and its values can then be reached
    // only through their variables.
    if (popups) {
        const bool image = v.imageFlag != 0;
        // The builder can run long after this function. image and phaseHere are copied so that the
        // frame complements the panel as it was built, even if the flags have changed since. The
        // builder also keeps this and a reference to the display's settings, so both must outlive
        // the pop-up.
        popups->define("aux", ".aux", "Auxillary Frame",
                       [this, &v, image, phaseHere, phaseItems](tk::App &, const std::string &path) {
                           std::string s = "::vl::panel " + path + ".p\npack " + path + ".p -side top -fill x\n";
                           // At 3 cells from the left and 8 from the top.
                           s += "after idle [list ::lum::place " + path + " " +
                                std::to_string(3 * std::max(v.globalCellX, 1)) + " " +
                                std::to_string(8 * std::max(v.globalCellY, 1)) + "]\n";
                           const std::string p2 = " " + path + ".p ";
                           if (image) s += "::lum::numeric" + p2 + "A: 0 134217728\n";
                           if (!image) s += "::lum::text" + p2 + "Last: 12\n";
                           if (!phaseHere) s += "::lum::text" + p2 + "Factor: 4\n" + phaseItems(p2, true) + "\n";
                           if (!phaseHere) s += "::vl::newline" + p2 + "\n::vl::button" + p2 + "Done lum::onAux\n";
                           return eval(s);
                       });
    }
    // The command frame of its own is fitted to its panel's height.
    if (v.useRemotePanel && !v.useScrollPanel)
        eval(
            "update idletasks\nwm geometry .cmdframe [expr {[winfo screenwidth .] - 4}]x[winfo reqheight "
            ".cmdframe]+0+0");
    if (v.debugFlag) fprintf(stderr, "Done setting main panel layout.\n");
    definePopups();
    installCommands();
    in_.app->eval("update idletasks");
    return 0;
}

// Each command captures this, so the panel must live as long as the interpreter can call them.
// words[0] is the command's own name. A missing argument reads as an empty string, which the
// numeric conversions turn into 0.
void CommandPanel::registerCommands() {
    auto one = [](const tk::Words &words, size_t n) { return words.size() > n ? words[n] : std::string(); };
    in_.app->addCommands({
        {"lum::onMenu",
         [this, one](const tk::Words &words, std::string &) {
             menu_proc(in_, one(words, 1));
             pushLocation();
             return TCL_OK;
         }},
        {"lum::onButton",
         [this, one](const tk::Words &words, std::string &) {
             butt_parse(one(words, 1));
             return TCL_OK;
         }},
        {"lum::onAux",
         [](const tk::Words &, std::string &) {
             frameOff("aux");
             return TCL_OK;
         }},
        {"lum::onToggle",
         [this, one](const tk::Words &words, std::string &) {
             toggle_proc(one(words, 1), std::atoi(one(words, 2).c_str()));
             return TCL_OK;
         }},
        {"lum::onNum",
         [this, one](const tk::Words &words, std::string &) {
             num_item_proc(one(words, 1), one(words, 2));
             return TCL_OK;
         }},
        {"lum::onText",
         [this, one](const tk::Words &words, std::string &) {
             // With "-key" the words are key, label and text in that order, while text_item_proc
             // wants label, text and key. The key tells apart fields that share a label, as the
             // two "Command:" fields do.
             if (one(words, 1) == "-key")
                 text_item_proc(one(words, 3), one(words, 4), one(words, 2));
             else
                 text_item_proc(one(words, 1), one(words, 2));
             return TCL_OK;
         }},
        {"lum::onKey",
         [this, one](const tk::Words &words, std::string &) {
             key_item_proc(one(words, 1), field(one(words, 1)));
             return TCL_OK;
         }},
        {"lum::onList",
         [this, one](const tk::Words &words, std::string &) {
             list_proc(one(words, 1), one(words, 2), std::atoll(one(words, 3).c_str()));
             return TCL_OK;
         }},
        {"lum::onSlide",
         [this, one](const tk::Words &words, std::string &) {
             const std::string key = one(words, 1);
             const float value = static_cast<float>(std::atof(one(words, 2).c_str()));
             // The colour sliders of "2D Colors", by their key and shown label.
             if (rampSetting(in_.v, key)) {
                 // slide_parse needs the label shown as well as the key, and only the widget knows
                 // that label, so it is read back from Tcl. The early return keeps colour sliders
                 // away from the phase code below.
                 std::string label;
                 in_.app->eval("[::vl::find " + w(key) + "].l cget -text", &label);
                 slide_parse(in_.draw, label, key, static_cast<int>(std::lround(value)));
                 return TCL_OK;
             }
             // An installed phaseSlider hook replaces the built-in handling altogether, and its
             // result becomes that of the Tcl command.
             if (in_.hooks.phaseSlider) return in_.hooks.phaseSlider(key, static_cast<int>(std::lround(value)));
             // The phase sliders: whole degrees and tenths.
             if (key.rfind("P0", 0) == 0 || key.rfind("P1", 0) == 0) {
                 const bool p0 = key[1] == '0';
                 // Only one slider has moved, but the phase is the sum of both, so both are read
                 // from their fields and the value passed in is not used here.
                 const float coarse = static_cast<float>(std::atof(field(p0 ? "P0 Coarse" : "P1 Coarse").c_str()));
                 const float fine = static_cast<float>(std::atof(field(p0 ? "P0 Fine" : "P1 Fine").c_str()));
                 const float phase = coarse + fine / 10.0f;
                 setField(p0 ? "P0:" : "P1:", fmt("%.1f", phase));
                 // axisLoc counts from 0 and indexes the phase lists, whereas the slice functions
                 // take the axis counted from 1, hence the additions of 1 below.
                 const size_t axis = static_cast<size_t>(std::clamp(in_.draw.axisLoc, 0, 3));
                 (p0 ? in_.draw.p0List : in_.draw.p1List)[axis] = phase;
                 // The new phase is stored in either case, but the slices change only when
                 // something is drawn and phasing is on. They are taken off while their data is
                 // still as drawn, then phased, updated and drawn again. Phasing them first would
                 // leave the old traces on the screen.
                 if (in_.draw.gc && in_.draw.phaseFlag) {
                     drawSliceList(in_.draw, 1);
                     psSliceList(in_.draw, static_cast<int>(axis) + 1, in_.draw.p0List[axis], in_.draw.p1List[axis]);
                     updateSliceList(in_.draw, static_cast<int>(axis) + 1);
                     drawSliceList(in_.draw, 0);
                 }
             }
             return TCL_OK;
         }},
        {"lum::onPopup",
         [this, one](const tk::Words &words, std::string &) {
             const std::string which = one(words, 1), label = one(words, 2);
             if (which == "file") file_parse(label);
             if (which == "cal") cal_parse(label);
             if (which == "plot") plot_parse(label);
             if (which == "nmr") {
                 if (label == "Execute") execPipeCmnd();
                 // This pop-up closes itself here, and its title is reset so that the next showing
                 // does not start with one left by an earlier command.
                 if (label == "Done") {
                     if (displayServices()) displayServices()->popups->setFlag("nmr", 0);
                     frameOff("nmr");
                     eval("wm title .nmr {Vorlund Command}");
                 }
             }
             if (which == "sys") sys_parse(label);
             if (which == "limits") limits_parse(label);
             if (which == "info" && label == "Clear")
                 eval("catch {" + displayServices()->infoText + " delete 1.0 end}");
             // The pop-ups listed here deal with "Done" in their own branches or parsers. For the
             // others, clearing the flag and hiding the frame is enough.
             if (label == "Done" && which != "nmr" && which != "sys" && which != "limits" && which != "file" &&
                 which != "cal" && which != "plot") {
                 if (displayServices()) displayServices()->popups->setFlag(which, 0);
                 frameOff(which);
             }
             return TCL_OK;
         }},
        {"lum::onPreset",
         [this, one](const tk::Words &words, std::string &) {
             // A preset replaces the text of its command field.
             setField(one(words, 1), one(words, 2));
             return TCL_OK;
         }},
    });
}

// A command can change levels as well as location, so both sets of fields are written again
// afterwards.
int CommandPanel::butt_parse(const std::string &label) {
    if (label.empty()) return 0;
    in_.commands.cmnd_parse(label.c_str(), 0);
    pushLevels();
    pushLocation();
    return 0;
}

// Runs change between taking the old drawing off and putting the new one on, because the old
// traces must go with the settings they were drawn with. change runs even when there is no
// graphics context, so the setting is kept for later. With clearMargins false the axis margins are
// not cleared first.
void CommandPanel::redraw1D(const std::function<void()> &change, bool clearMargins) {
    const bool drawing = in_.draw.gc != nullptr;
    if (drawing) {
        drawSliceList(in_.draw, 1);
        if (clearMargins) clear2DAxis(in_.draw);
    }
    change();
    if (drawing) {
        drawSliceList(in_.draw, 0);
        draw2DAxis(in_.draw, 1, 0, 0);
    }
}

// ---- Choices ------------------------------------------------------------------------

int CommandPanel::toggle_proc(const std::string &label, int value) {
    DisplayVars &v = in_.v;
    DrawContext &d = in_.draw;
    const int on = value == 0 ? 1 : 0;  // "On"/"Off" and "Yes"/"No": the first entry is on
    if (v.verbose) fprintf(stderr, "Toggle Command: %s Value: %d.\n", label.empty() ? "None" : label.c_str(), value);
    const struct {
        const char *label;
        int DisplayVars::*flag;
    } plain[] = {{"Auto Read", &DisplayVars::autoRead},
                 {"Auto Draw", &DisplayVars::autoDraw},
                 {"Auto Clear", &DisplayVars::autoClear},
                 {"Auto Scale", &DisplayVars::autoScale}};
    for (const auto &f : plain)
        if (label == f.label) {
            // The member pointer is fetched before it is applied: this reads as v.*(f.flag).
            v.*f.flag = on;
            return 0;
        }
    // These choices have three states, so the entry's position is stored directly instead of being
    // turned into on or off.
    if (label == "Freeze Zoom" || label == "Freeze Levels") {
        (label == "Freeze Zoom" ? v.freezeZoom : v.freezeLevels) = std::clamp(value, 0, 2);
        return 0;
    }
    if (label == "Transpose") {
        // Clearing comes before the flag changes, so it still works on the picture in its old
        // orientation. The slices of all four axes are then updated for the new one before any
        // redraw.
        if (v.autoClear && in_.hooks.clearScreen) in_.hooks.clearScreen();
        v.drawTransposed = on;
        if (d.gc)
            for (int axis = 1; axis <= 4; axis++) updateSliceList(d, axis);
        if (v.autoDraw && in_.hooks.redraw) in_.hooks.redraw();
        const int mode = d.mouseMode;
        // With the axes exchanged, mouse modes 1 and 2 change places; other modes are passed on
        // unchanged.
        mouseOff(in_, mode == 1 ? 2 : mode == 2 ? 1 : mode);
        return 0;
    }
    if (label == "Grid Lines") {
        if (d.gc) {
            drawSliceList(d, 1);
            // The grid is taken off with the old flag. Had drawGrid been changed already, this
            // call would not match what is on the screen.
            draw2DAxis(d, 1, v.drawGrid, 1);
        }
        v.drawGrid = on;
        if (d.gc) {
            draw2DAxis(d, 1, v.drawGrid, 0);
            drawSliceList(d, 0);
        }
        return 0;
    }
    if (label == "Orientation:") {
        plot_.plotOrient = value;
        // The size is worked out before setPlotVals fills the texts, so the four corner fields
        // show the new orientation.
        setPlotSize(plot_);
        PlotFields f;
        setPlotVals(plot_, f);
        setField("Plot X1:", f.xMin), setField("Plot Y1:", f.yMin), setField("Plot X3:", f.xMax);
        setField("Plot Y3:", f.yMax);
        return 0;
    }
    if (label == "Paper Type:") {
        if (value < 0 || value > 12) return 0;
        // When the lookup gives null the paper type stays as it was, and the sizes below are
        // worked out from that one. The page size comes before the plot size, and the field texts
        // come last.
        if (const PaperType *paper = getPaperByLoc(value)) plot_.paperType = paper->code;
        setField("Page Width:", "Default");
        setField("Page Height:", "Default");
        setPageSize(plot_);
        setPlotSize(plot_);
        PlotFields f;
        setPlotVals(plot_, f);
        setField("Plot X1:", f.xMin), setField("Plot Y1:", f.yMin), setField("Plot X3:", f.xMax);
        setField("Plot Y3:", f.yMax);
        return 0;
    }
    if (label == "Draw Mode:") {
        plot_.plotColorMode = value;
        return 0;
    }
    const struct {
        const char *label;
        int DisplayVars::*flag;
    } oneD[] = {{"Relative Scaling", &DisplayVars::use1DOffset}, {"Cursor Bars", &DisplayVars::drawCursor},
                {"Zero Line", &DisplayVars::drawZero},           {"Phase Pivot Bar", &DisplayVars::drawPivot},
                {"1D Compression", &DisplayVars::use1DCompress}, {"Vertical 1D Plots", &DisplayVars::drawVertical}};
    for (const auto &f : oneD)
        if (label == f.label) {
            // The lambda may capture by reference, because redraw1D runs it before returning.
            redraw1D([&] { v.*f.flag = on; });
            return 0;
        }
    if (label == "Phasing:") {
        if (d.gc) drawSliceList(d, 1);
        d.phaseFlag = on;
        const int axis = std::clamp(in_.view.currentDim, 1, 4);
        const size_t loc = static_cast<size_t>(std::clamp(d.axisLoc, 0, 3));
        if (d.gc) {
            if (on) psSliceList(d, axis, d.p0List[loc], d.p1List[loc]);
            updateSliceList(d, axis);
            drawSliceList(d, 0);
        }
        return 0;
    }
    const struct {
        const char *label;
        int DisplayVars::*colour;
    } colours[] = {{"Axis Label Color", &DisplayVars::labelColor},
                   {"Peak Label Color 1D", &DisplayVars::pkLabColor1},
                   {"Peak Label Color 2D", &DisplayVars::pkLabColor2},
                   {"Cursor Bar Color", &DisplayVars::zoomColor},
                   {"Zero Line Color", &DisplayVars::zeroColor}};
    // Clamped once for all the colour choices below, so a stored colour is always a valid index
    // from 0 to COLOR_COUNT - 1.
    const int colour = std::clamp(value, 0, COLOR_COUNT - 1);
    for (const auto &c : colours)
        if (label == c.label) {
            redraw1D([&] { v.*c.colour = colour; });
            return 0;
        }
    if (label == "Erase Color") {
        redraw1D([&] {
            // The background is set inside the change, after the old slices have gone in the old
            // erase colour and before new ones are drawn.
            v.eraseColor = colour;
            if (d.gc) set_up_bg(d);
        });
        return 0;
    }
    if (label == "Active 1D Color") {
        redraw1D([&] {
            // Entry 0 of the slice list is the active slice and takes this colour at once. The
            // axis colours below start at entry 1 for that reason and leave it alone.
            v.activeColor = colour;
            v.ovColor = colour;
            if (in_.slices.count > 0) in_.slices.list[0].color = colour;
        });
        return 0;
    }
    if (label == "Grid Line Color") {
        redraw1D([&] { v.gridColor = colour; }, false);
        return 0;
    }
    const char *axisColours[] = {"X-Axis 1D Color", "Y-Axis 1D Color", "Z-Axis 1D Color", "A-Axis 1D Color"};
    for (int a = 0; a < 4; a++)
        if (label == axisColours[a]) {
            redraw1D([&] {
                v.axisColor[static_cast<size_t>(a)] = colour;
                for (int i = 1; i < in_.slices.count; i++)
                    if (in_.slices.list[static_cast<size_t>(i)].axis == a + 1)
                        in_.slices.list[static_cast<size_t>(i)].color = colour;
            });
            return 0;
        }
    if (label == "Calibrate Axis:") return updateCal(value);
    const char *axisUnits[] = {"X-Axis Units", "Y-Axis Units", "Z-Axis Units", "A-Axis Units"};
    for (int a = 0; a < 4; a++)
        if (label == axisUnits[a]) {
            // Slices and axis go before the unit changes, since the labels on the screen were
            // drawn in the old unit. draw2DAxis then labels the axis in the new one.
            if (d.gc) {
                drawSliceList(d, 1);
                clear2DAxis(d);
            }
            v.unitStr[static_cast<size_t>(a)] = unitName(value);
            // currentDim counts axes from 1 and a from 0. The current unit follows only when the
            // changed axis is the current one.
            if (in_.view.currentDim == a + 1) v.curUnitStr = unitName(value);
            if (d.gc) {
                draw2DAxis(d, 1, v.drawGrid, 0);
                drawSliceList(d, 0);
            }
            return 0;
        }
    if (label == "H Units" || label == "V Units" || label == "Z Units" || label == "A Units") {
        // The new unit is already in its field, so reading the fields, converting and writing them
        // back shows the same limits in that unit.
        readLimits(limits_);
        setLimitVals(v, in_.view, limits_);
        writeLimits(limits_);
        return 0;
    }
    return 0;
}

// ---- Numeric and text fields -----------------------------------------------------------

int CommandPanel::num_item_proc(const std::string &label, const std::string &text) {
    const int value = std::atoi(text.c_str());
    // A typed number is not a drag, so the flag is cleared while the location functions run and
    // put back at the end. A return added between the two would leave it cleared.
    const int dragFlag = in_.dragFlag;
    in_.dragFlag = 0;
    DrawContext &d = in_.draw;
    if (label == "Pivot:") {
        const size_t loc = static_cast<size_t>(std::clamp(d.axisLoc, 0, 3));
        if (d.gc) drawSliceList(d, 1);
        d.pivotList[loc] = value;
        if (d.gc) {
            psSliceList(d, static_cast<int>(loc) + 1, d.p0List[loc], d.p1List[loc]);
            updateSliceList(d, static_cast<int>(loc) + 1);
            drawSliceList(d, 0);
        }
    } else if (label == "X:") {
        setXLoc(in_, value, 1, 1);
    } else if (label == "Y:") {
        setYLoc(in_, value, 1, 1);
    } else if (label == "Z:" || label == "A:") {
        // The labels of the plane left go before those of the new one come.
        if (in_.hooks.pkDraw) in_.hooks.pkDraw(1);
        if (label == "Z:")
            setZPlane(in_, value, 1);
        else
            setAPlane(in_, value, 1);
        if (in_.hooks.pkDraw) in_.hooks.pkDraw(0);
        // Broadcast list and status text follow after the plane has changed, so they report the
        // new plane. The status item is 3 for Z and 4 for A.
        updateBroadcastList(in_.v, in_.link);
        updateStatusText(in_.v, in_.link, label == "Z:" ? 3 : 4);
    } else if (label == "Plus:" || label == "Minus:") {
        // The next drawing takes the counts.
        (label == "Plus:" ? in_.v.plusLevels : in_.v.minusLevels) = std::clamp(value, 0, MAX_LEVELS);
    } else if (label == "Z-Field:" || label == "A-Field:") {
        (label == "Z-Field:" ? zField : aField) = std::clamp(value, 0, 8);
    }
    in_.dragFlag = dragFlag;
    // The fields are written again from the display's own state, which replaces text that was no
    // number or was out of range.
    pushLocation();
    return 0;
}

int CommandPanel::text_item_proc(const std::string &label, const std::string &text, const std::string &key) {
    DisplayVars &v = in_.v;
    if (v.debugFlag) fprintf(stderr, "Text Item Event.\nText Item Cmnd: %s\n", label.empty() ? "NULL" : label.c_str());
    if (label == "File:") {
        // The name parts are set before setFullName joins them, and only then does the read
        // command run. An empty directory means the current one, ".".
        in_.view.newDataFile = 1;
        v.fileName = field("File:");
        v.dirName = field("Directory:").empty() ? "." : field("Directory:");
        setFullName(v, in_.view);
        in_.commands.cmnd_parse("r) Read", 0);
    } else if (label == "Directory:" || label == "Expressions:") {
        updateDir();
    } else if (label == "Command:" && key == "system") {
        // This field is stored under "Command: system", since the plain "Command:" belongs to the
        // pipeline command. A missing service or a nonzero result shows the message, and the frame
        // closes in either case.
        const std::string command = field("Command: system");
        if (!command.empty()) {
            DisplayServices *s = displayServices();
            if (!s || !s->sysCall || s->sysCall(command, 0)) showError("Command Failed.");
        }
        frameOff("sys");
    } else if (label == "Command:") {
        execPipeCmnd();
    } else if (label == "P0:" || label == "P1:") {
        const bool p0 = label == "P0:";
        const size_t held = static_cast<size_t>(std::clamp(in_.draw.axisLoc, 0, 3));
        float value = 0;
        switch (readTyped(label, text, "phase in degrees", value, PHASE_LIMIT)) {
        case Typed::NoNumber: return 0;
        case Typed::Refused:
            // The field shows the phase kept.
            setField(label, fmt("%g", (p0 ? in_.draw.p0List : in_.draw.p1List)[held]));
            return 0;
        case Typed::Taken: break;
        }
        // The cast cuts toward zero, so both parts keep the sign of the phase: -37.5 becomes -37
        // and -5, which the sliders add up to -37.5 again. Finer digits reach only the stored
        // phase: 45.25 sets the sliders to 45 and 2 but keeps 45.25.
        const int whole = static_cast<int>(value);
        const int tenths = static_cast<int>(10.0f * (value - static_cast<float>(whole)));
        setField(p0 ? "P0 Coarse" : "P1 Coarse", std::to_string(whole));
        setField(p0 ? "P0 Fine" : "P1 Fine", std::to_string(tenths));
        DrawContext &d = in_.draw;
        const size_t loc = static_cast<size_t>(std::clamp(d.axisLoc, 0, 3));
        (p0 ? d.p0List : d.p1List)[loc] = value;
        if (d.gc) {
            drawSliceList(d, 1);
            psSliceList(d, static_cast<int>(loc) + 1, d.p0List[loc], d.p1List[loc]);
            updateSliceList(d, static_cast<int>(loc) + 1);
            drawSliceList(d, 0);
        }
    } else if (label == "Last:") {
        // Only the value is stored here. "First:" and "Factor:" read all the level fields and,
        // when there is data, build the levels anew.
        if (readTyped(label, text, "contour level", v.lastHi) == Typed::Refused) pushLevels();
    } else if (label == "First:" || label == "Factor:") {
        pullLevels();
        if (in_.view.dataExists) set_up_levels(in_.draw);
        updateBroadcastList(v, in_.link);
        updateStatusText(v, in_.link, 10);
    }
    if (v.debugFlag) fprintf(stderr, "Calling default text notifier.\nDone with Text Item Event.\n");
    return 0;
}

// Copies the limit fields as text and the four unit choices as entry positions. A missing unit
// reads as 0, which is "Pts".
void CommandPanel::readLimits(LimitFields &f) const {
    f.h1 = field("H1"), f.h3 = field("H3"), f.v1 = field("V1"), f.v3 = field("V3");
    f.z = field("Z"), f.a = field("A");
    const char *units[] = {"H Units", "V Units", "Z Units", "A Units"};
    for (size_t i = 0; i < 4; i++) f.unit[i] = std::atoi(field(units[i]).c_str());
}

// The units are not written back, since their choices already show them. The title is set only
// when the window exists and there is a title to show.
void CommandPanel::writeLimits(const LimitFields &f) {
    setField("H1", f.h1), setField("H3", f.h3), setField("V1", f.v1), setField("V3", f.v3);
    setField("Z", f.z), setField("A", f.a);
    if (displayServices() && displayServices()->popups->built("limits") && !f.title.empty())
        eval("wm title .limits " + w(f.title));
}

int CommandPanel::key_item_proc(const std::string &key, const std::string &) {
    DisplayVars &v = in_.v;
    readLimits(limits_);
    // The region is noted before getLimitVals can change it, so zoomNotDrawn has the old one to
    // compare with.
    const ZoomRegion before = zoomRegion(in_.view);
    if (key == "H1" || key == "H3" || key == "V1" || key == "V3") {
        getLimitVals(v, in_.view, limits_);
        zoomNotDrawn(in_, before);
        return 0;
    }
    if (key == "Z" || key == "A") {
        // A new plane must not reset the zoom, so it is held at state 2 through the conversion and
        // the read. The user's own setting is back before the redraw.
        const int freeze = v.freezeZoom;
        v.freezeZoom = 2;
        getLimitVals(v, in_.view, limits_);
        int status = 0;
        if (v.autoRead && in_.hooks.readData) status = in_.hooks.readData();
        v.freezeZoom = freeze;
        // A redraw needs a read that was asked for and succeeded, as well as automatic drawing. In
        // all other cases the screen still shows the old data, and zoomNotDrawn is told so with
        // the earlier region.
        if (!status && v.autoRead && v.autoDraw && in_.hooks.redraw)
            in_.hooks.redraw();
        else
            zoomNotDrawn(in_, before);
    }
    return 0;
}

}  // namespace vl::lumsket
