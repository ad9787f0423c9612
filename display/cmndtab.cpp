/*
 * Ties keys, menus and handlers together through the label text: cmndLabel turns a key into a
 * label, menuLabels supplies the same labels as menu items, and cmnd_parse looks up the handler
 * that install stored under that label. A label must therefore be spelled identically in the
 * table, in the menus and at installation, or the command ends as unknown. After a command the
 * interpreter calls doAutoRaise, unless the handler returned through endEarly. contourStep stands
 * apart from this and changes just the LevelState passed to it.
 */
#include "display/cmndtab.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vl::lumsket {

// The order decides which label a key finds; keys are unique.
const char *const cmndTable[68] = {"?) Help",
                                   "#) Delete 1D",
                                   "s) 1D Settings",
                                   "t) 2D Settings",
                                   "A) 1D A-Axis",
                                   "Q) Quit the Program",
                                   "Z) 1D Z-Axis",
                                   "a) Append 1D",
                                   "b) 1D Both",
                                   "c) Clear Graphics",
                                   "d) Contours",
                                   "f) 2D Full",
                                   "h) 1D Horizontal",
                                   "i) PixMap",
                                   "j) Adjust",
                                   "k) 2D Colors",
                                   "l) 2D Location",
                                   "m) Macro Edit",
                                   "n) Choose",
                                   "o) Close Pipe",
                                   "q) Parameters",
                                   "r) Read",
                                   "1) 1D Toggle",
                                   "2) 2D Toggle",
                                   "v) 1D Vertical",
                                   "F) 1D Full",
                                   "w) Write",
                                   "x) Erase Screen",
                                   ".) 1D Zoom",
                                   "z) 2D Zoom",
                                   "p) Auto-Process 1D",
                                   "e) Exit Mode",
                                   "S) Select File",
                                   "N) Vorlund Command",
                                   "C) Calibrate Axis",
                                   "P) Hard Copy Plot",
                                   "@) 1D Location",
                                   "&) Development",
                                   "L) 2D Limits",
                                   "D) Dot Plot",
                                   "R) Read Only",
                                   "u) Update Display",
                                   "/) Axis Toggle",
                                   "I) Info Window",
                                   "T) Estimate Noise",
                                   "K) Peak Detection",
                                   "[) Draw Labels",
                                   "]) Erase Labels",
                                   "%) Peak Edit",
                                   "H) Extract 2D HZ",
                                   "V) Extract 2D VZ",
                                   "G) Extract 2D HA (4D)",
                                   "U) Extract 2D VA (4D)",
                                   "Y) Extract 2D ZA (4D)",
                                   "B) Previous Data",
                                   "M) MVA Analysis",
                                   "!) Shell Command",
                                   "$) Phase Settings",
                                   "<) Classify (Dist)",
                                   ">) Classify (KMat)",
                                   "6) Convert Bruker",
                                   "7) Convert Varian",
                                   "9) Convert Tovrane",
                                   "8) Convert Other",
                                   "|) Run ROI Script",
                                   ",) Raise Panel",
                                   "O) Draw All Planes",
                                   nullptr};

// Scans up to the terminating null and compares first characters, so case counts: 'c' gives "c)
// Clear Graphics" and 'C' gives "C) Calibrate Axis". The null for a key without a label may go
// straight to cmnd_parse, which reports it as unknown.
const char *cmndLabel(char key) {
    for (const char *const *label = cmndTable; *label; label++)
        if ((*label)[0] == key) return *label;
    return nullptr;
}

// Menu names are compared exactly, and an unknown one gives an empty list. imagesFirst matters
// just for "Draw" and imageMode just for "Proc".
std::vector<std::string> menuLabels(const std::string &menu, bool imagesFirst, bool imageMode) {
    if (menu == "File")
        return {"r) Read",        "S) Select File",    "R) Read Only",     "B) Previous Data",
                "q) Parameters",  "C) Calibrate Axis", "m) Macro Edit",    "P) Hard Copy Plot",
                "I) Info Window", ",) Raise Panel",    "!) Shell Command", "Q) Quit the Program"};
    if (menu == "Draw") {
        std::vector<std::string> draw = {"d) Contours", "i) PixMap"};
        // The default drawing heads the menu: PixMap before Contours when images come first.
        if (imagesFirst) std::swap(draw[0], draw[1]);
        for (const char *label : {"D) Dot Plot", "c) Clear Graphics", "x) Erase Screen", "f) 2D Full"})
            draw.push_back(label);
        if (!imagesFirst) draw.push_back("O) Draw All Planes");
        for (const char *label :
             {"2) 2D Toggle", "k) 2D Colors", "T) Estimate Noise", "L) 2D Limits", "t) 2D Settings"})
            draw.push_back(label);
        return draw;
    }
    if (menu == "1D")
        return {"a) Append 1D",
                "j) Adjust",
                "n) Choose",
                "#) Delete 1D",
                "H) Extract 2D HZ",
                "V) Extract 2D VZ",
                "G) Extract 2D HA (4D)",
                "U) Extract 2D VA (4D)",
                "Y) Extract 2D ZA (4D)",
                "F) 1D Full",
                "1) 1D Toggle",
                "/) Axis Toggle",
                "s) 1D Settings"};
    if (menu == "Mouse")
        return {"h) 1D Horizontal", "v) 1D Vertical", "b) 1D Both", "Z) 1D Z-Axis", "A) 1D A-Axis",
                "@) 1D Location",   "l) 2D Location", ".) 1D Zoom", "z) 2D Zoom",   "e) Exit Mode"};
    if (menu == "Peak")
        return {"K) Peak Detection", "[) Draw Labels", "]) Erase Labels", "%) Peak Edit", "T) Estimate Noise"};
    if (menu == "Proc") {
        // Image mode swaps the Bruker, Varian and Other conversions for the two classify commands
        // and the Tovrane conversion.
        if (imageMode)
            return {"N) Vorlund Command", "p) Auto-Process 1D", "<) Classify (Dist)", ">) Classify (KMat)",
                    "$) Phase Settings",  "w) Write",           "o) Close Pipe",      "9) Convert Tovrane"};
        return {"N) Vorlund Command", "p) Auto-Process 1D", "$) Phase Settings", "w) Write",
                "o) Close Pipe",      "6) Convert Bruker",  "7) Convert Varian", "8) Convert Other"};
    }
    return {};
}

// With firstHi 100, lastHi 500, ten plus and ten minus levels and factor 1, a step is 400 / 20 =
// 20: up makes firstHi 120, down makes it 80, or with imageFlag set makes lastHi 480. The step is
// worked out anew on every call, so after that step up it is 380 / 20 = 19. With factor 1.3, up
// gives 130 and down about 76.9.
int contourStep(LevelState &levels, int direction, double *reached) {
    // With no levels at all the range counts as one step, which keeps the division below from
    // dividing by zero.
    const int n = levels.plusLevels + levels.minusLevels == 0 ? 1 : levels.plusLevels + levels.minusLevels;
    const bool linear = levels.levelFactor == 1.0f;
    const double stepSize = std::fabs(static_cast<double>(levels.lastHi) - levels.firstHi) / n;
    const double factor = levels.levelFactor;
    // A reference, so the assignment at the end changes the chosen field of `levels`. Direction 0
    // counts as down, and a step up moves firstHi even in image mode.
    float &level = direction <= 0 && levels.imageFlag ? levels.lastHi : levels.firstHi;
    double next = level;
    if (direction > 0)
        next = linear ? next + stepSize : next * factor;
    else
        next = linear ? next - stepSize : next / factor;
    if (reached) *reached = next;
    // Negated so that NaN fails as well as infinity: stepping down with a factor of 0 divides by
    // zero and ends here, after `reached` is set but before the level changes.
    if (!(std::fabs(next) <= std::numeric_limits<float>::max())) return 1;
    level = static_cast<float>(next);
    return 0;
}

// Installing a label again replaces its earlier handler.
void CommandInterpreter::install(const std::string &label, Handler handler) { handlers_[label] = std::move(handler); }

int CommandInterpreter::cmnd_parse(const char *label, int redraw) {
    const auto found = handlers_.find(label ? label : "");
    if (found == handlers_.end()) {
        const std::string text = std::string("Unknown Command: ") + (label ? label : "");
        if (notice)
            notice(text);
        else
            fprintf(stderr, "Lumsket Error: %s\n", text.c_str());
        if (doAutoRaise) doAutoRaise();
        return 0;
    }
    // A handler may run another command through cmnd_parse. Keeping the outer flag aside and
    // putting it back afterwards stops an inner command that ended early from suppressing the
    // raise of the outer one.
    const bool outer = endedEarly_;
    endedEarly_ = false;
    const int status = found->second(redraw);
    const bool early = endedEarly_;
    endedEarly_ = outer;
    if (!early && doAutoRaise) doAutoRaise();
    return status;
}

}  // namespace vl::lumsket
