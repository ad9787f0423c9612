/*
 * Builds the spectrum processing windows by composing Tcl scripts and acts on what the user does
 * in them. Settings live twice: in the Tcl array vlproc, which the widgets show, and in panel,
 * scripts and in_.v on the C++ side. pull() copies the widgets' values in and push() writes them
 * back, so a handler pulls before it works on the panel and pushes once it has changed something.
 * set_up() has to run first: it loads the Tcl sources, registers the commands that lead to the
 * handlers, then builds the windows. ProcScripts does the script work and reaches back through the
 * hooks set in the constructor.
 */
#include "display/procpanel.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/inquire.h"
#include "display/cmdpanel.h"
#include "display/genfile.h"
#include "display/lumcolor.h"
#include "display/notices.h"
#include "display/peaktab.h"
#include "display/procsess.h"
#include "display/slicedraw.h"
#include "display/toolkit/tkapp.h"
#include "display/toolkit/tkpopup.h"

namespace vl::lumsket {

namespace {

// The position in this string is the axis index used with panel.axis, and the letter starts the
// axis's vlproc keys. AXIS_UPPER must keep the same order.
constexpr const char *AXES = "xyza";
constexpr const char *AXIS_UPPER = "XYZA";

// The text members of an axis's settings and their keys in vlproc.
struct AxisText {
    const char *key;
    // A pointer to member lets one table serve the four axes and both directions, pull() and
    // push(). A new text setting needs a row here and a widget with the same key in buildPanel().
    TextItem AxisItems::*item;
};
constexpr AxisText AXIS_TEXTS[] = {{"q1", &AxisItems::q1},   {"q2", &AxisItems::q2},     {"elb", &AxisItems::elb},
                                   {"glb", &AxisItems::glb}, {"goff", &AxisItems::goff}, {"p0", &AxisItems::p0},
                                   {"p1", &AxisItems::p1}};
struct AxisInt {
    const char *key;
    IntItem AxisItems::*item;
};
// The ft setting has no row in either table, because two check boxes, neg and alt, are packed into
// it; pull() and push() handle it by hand.
constexpr AxisInt AXIS_INTS[] = {{"q3", &AxisItems::q3},         {"zf", &AxisItems::zf},
                                 {"zfa", &AxisItems::zfAuto},    {"lp", &AxisItems::lpFlag},
                                 {"lpmode", &AxisItems::lpMode}, {"lpord", &AxisItems::lpOrder},
                                 {"base", &AxisItems::base}};

// The phase controls by their shown labels and their keys in vlproc.
constexpr std::pair<const char *, const char *> PHASE_KEYS[] = {
    {"P0 Coarse", "s.p0c"}, {"P0 Fine", "s.p0f"}, {"P1 Coarse", "s.p1c"}, {"P1 Fine", "s.p1f"},
    {"P0:", "p0Val"},       {"P1:", "p1Val"},     {"Pivot:", "pivotVal"}};

// Axis 1 with key "q1" gives "y.q1". The index is not checked, so callers keep it within 0 to 3.
std::string axisKey(size_t axis, const char *key) { return std::string(1, AXES[axis]) + "." + key; }

// Makes the text a single word of a Tcl script. Labels, file names and macro text go through it,
// as a blank or bracket in them would otherwise be read as Tcl syntax.
std::string quoted(const std::string &text) { return tclWord(text); }

// P0 comes first, then P1. words() splits an entry at its blanks, so the padding just lines up the
// menu; the first entry apart from zero phases puts the word Auto into the P0 field.
const char *PHASE_PRESETS[] = {"   0.0   0.0", "  Auto   0.0", "  90.0   0.0", " -90.0   0.0",
                               " -90.0 180.0", " -45.0 180.0", "-135.0 180.0", "-180.0 360.0"};
// Region start, then region end. The units stay attached to the numbers, since both parts are
// stored as text in x1 and xn.
const char *EXT_PRESETS[] = {"     0%     100%", "     0%      50%", "     3%      47%", "    50%     100%",
                             "    53%      97%", "     0%   5.0ppm", "11.5ppm   5.5ppm", "10.5ppm   5.5ppm",
                             " 3.5ppm   0.0ppm", " 3.5ppm  -1.0ppm", " 3.5ppm  -1.5ppm", " 3.5ppm     100%"};

// Runs of blanks count as one separator and leading blanks are dropped: "  90.0   0.0" gives
// "90.0" and "0.0". Blank text gives an empty vector, which the menu handlers check for.
std::vector<std::string> words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Gives a bracketed list command rather than a finished list, so it must stand where Tcl
// substitutes commands, not inside braces.
std::string tclList(const std::vector<std::string> &items) {
    std::string s = "[list";
    for (const std::string &i : items) s += " " + quoted(i);
    return s + "]";
}

}  // namespace

// No window is made here. The hooks capture this, so the object must stay at one address while
// scripts exists, and the colouring hooks return early until set_up() raises built_.
ProcessingWindows::ProcessingWindows(Interaction &in, FidState &fid, SliceGeometry &geometry)
    : in_(in), fid_(fid), geometry_(geometry), app_(in.app) {
    panel.nusFlag = in.v.nusFlag;
    set_extra_panel_null(panel);
    ScriptHooks hooks;
    hooks.readData = [this]() { return in_.hooks.readData ? in_.hooks.readData() : readDisplayData(in_.v, in_.view); };
    hooks.drawDisp = [this]() {
        if (in_.hooks.redraw) in_.hooks.redraw();
    };
    // Collects one colour command per label and sends them as a single script. The labels cover
    // both FT and NUS layouts, so some have no button in the panel at hand and vl::proc::colour
    // has to cope with that.
    hooks.showButtons = [this](const ScriptButtons &b) {
        if (!built_) return;
        std::string s;
        auto colour = [&s](const std::string &label, bool ready) {
            s += "vl::proc::colour " + quoted(label) + " " + (ready ? "1" : "0") + "\n";
        };
        for (const char *l : {"Update Script", "Update"}) colour(l, b.update);
        for (const char *l : {"Edit Script", "Edit FT", "Edit NUS", "Execute Script", "Execute FT", "Execute NUS"})
            colour(l, b.scripts);
        for (const char *p : {"FT", "XY", "XZ", "XA", "YZ", "YA", "ZA"}) {
            colour(std::string("Show ") + p, b.showFT);
            colour(std::string("Show NUS ") + p, b.showNUS);
            colour(std::string("NUS ") + p, b.showNUS);
        }
        colour("Show NUS", b.showNUS);
        // Outside resampling mode the FID and mask buttons are ready whatever showFID says; in
        // resampling mode they wait for it.
        colour("Show FID", !in_.v.resampleFlag || b.showFID);
        colour("Show Mask", !in_.v.resampleFlag || b.showFID);
        colour("Strips", b.strips);
        eval(s);
    };
    hooks.showLPState = [this](const std::array<bool, 4> &ready) {
        if (!built_) return;
        std::string s;
        // Starts at 1 because buildPanel() gives the X axis no linear prediction controls.
        for (size_t a = 1; a < 4; a++)
            for (std::string label : {std::string("%c-Axis LP Order:"), std::string("LP Mode: %c")}) {
                // The percent sign becomes the axis letter, then the first lower-case c is erased:
                // "%c-Axis LP Order:" turns into "Yc-Axis LP Order:" and then "Y-Axis LP Order:".
                // A label with an earlier lower-case c would lose the wrong letter.
                label[label.find('%')] = AXIS_UPPER[a];
                label.erase(label.find('c'), 1);
                s += "vl::proc::colour " + quoted(label) + " " + (ready[a] ? "1" : "0") + "\n";
            }
        eval(s);
    };
    hooks.showMacro = [this](const std::string &name, const std::string *text) {
        in_.v.macroName = name;
        // A null text means just bring the window up and leave its contents alone. Otherwise the
        // window is defined and shown before the text is replaced, because .procmacro.t is created
        // by the window's builder.
        if (!text) return frameOn("proc");
        set_proc_popup();
        frameOn("proc");
        if (auto *p = displayServices() ? displayServices()->popups : nullptr) p->setFlag("proc", 1);
        setVar("macroName", name);
        eval(".procmacro.t delete 1.0 end\n.procmacro.t insert end " + quoted(*text));
        return 0;
    };
    hooks.phaseFields = [this]() -> std::optional<std::pair<std::string, std::string>> {
        // No value tells the caller that there are no phase controls, which differs from controls
        // whose fields are empty.
        if (!phaseBuilt_ && !hasPanelPhase_) return std::nullopt;
        return std::pair{phaseField("P0:"), phaseField("P1:")};
    };
    hooks.updateZPlaneLoc = [this](const std::string &name) { updateZPlaneLoc(in_.v, in_.view, name); };
    hooks.showSettings = [this](bool shown) {
        if (shown) {
            if (auto *p = displayServices() ? displayServices()->popups : nullptr) p->setFlag("extraSettings", 1);
            frameOn("extraSettings");
        } else {
            frameOff("extraSettings");
        }
    };
    hooks.fileChooser = [this](int key) {
        std::string path;
        // The index is the number that the "..." buttons carry: 1 FID, 2 mask, 3 schedule, 5
        // resampled FID. Slots 0 and 4 have no field, and the number must lie within 0 to 5.
        const char *keys[] = {"", "fid", "mask", "sched", "", "nusfid"};
        if (!eval("tk_getOpenFile -title " + quoted(key == 3 ? "NUS Schedule Selection" : "File Selection"), &path) ||
            path.empty()) {
            if (key == 3 && in_.v.verbose) fprintf(stderr, " Canceling File Chooser for NUS Schedule.\n");
            return;
        }
        // A schedule has its own handler, which also renews the output names. The other names are
        // put in their field and then handled as if the user had typed them.
        if (key == 3) {
            nusfile_parse(path);
            return;
        }
        std::string name;
        chosenName(path, nullptr, name);
        setVar(keys[key], name);
        extra_text_item_proc("", keys[key]);
    };
    // The dialog starts from the current parameter file name. A cancelled dialog, which leaves the
    // path empty, and a failed script both return before anything is changed.
    hooks.parmChooser = [this](bool write) {
        std::string path;
        const std::string start = quoted(in_.v.scriptParmName);
        if (!eval(write ? "tk_getSaveFile -title {Processing Parameter Output File} -initialfile " + start
                        : "tk_getOpenFile -title {Processing Parameter Input File} -initialfile " + start,
                  &path) ||
            path.empty()) {
            if (in_.v.verbose)
                fprintf(stderr, write ? " Canceling File Chooser for Writing Processing Parameters.\n"
                                      : " Canceling File Chooser for Reading Processing Parameters.\n");
            return;
        }
        if (write)
            procparmfileW_parse(path);
        else
            procparmfileR_parse(path);
    };
    scripts = std::make_unique<ProcScripts>(in.v, in.view, panel, std::move(hooks));
    // The header is handed over as the address of fid's own storage, so fid must outlive scripts.
    // The dimension count and sizes are taken as they stand at this moment.
    scripts->fid.hdr = fid.fdataFID.data();
    scripts->fid.dimCount = fid.fidDimCount;
    scripts->fid.ySize = fid.sizes[1];
    scripts->fid.zSize = fid.sizes[2];
    scripts->fid.aSize = fid.sizes[3];
}

// Defaulted here so that the unique_ptr members are destroyed where their types are complete.
ProcessingWindows::~ProcessingWindows() = default;

// Without an application the result is empty text, which the atoi() calls in pull() turn into 0.
std::string ProcessingWindows::var(const std::string &key) const {
    return app_ ? app_->getVar("vlproc(" + key + ")") : std::string();
}

void ProcessingWindows::setVar(const std::string &key, const std::string &value) {
    if (app_) app_->setVar("vlproc(" + key + ")", value);
}

// False covers both a script that failed and the lack of an application to run it.
bool ProcessingWindows::eval(const std::string &script, std::string *result) {
    return app_ && app_->eval(script, result);
}

// An item without a value is a setting this panel does not have; it is skipped, so pull() does not
// bring it into being. The tests ask whether a value is present, not whether it is nonzero, so a
// setting of 0 is still updated.
void ProcessingWindows::pull() {
    if (!panel.exists) return;
    auto text = [this](TextItem &item, const std::string &key) {
        if (item) item = var(key);
    };
    auto number = [this](IntItem &item, const std::string &key) {
        if (item) item = atoi(var(key).c_str());
    };
    for (size_t a = 0; a < 4; a++) {
        AxisItems &items = panel.axis[a];
        for (const AxisText &t : AXIS_TEXTS) text(items.*t.item, axisKey(a, t.key));
        for (const AxisInt &t : AXIS_INTS) number(items.*t.item, axisKey(a, t.key));
        // Bit 0 is the reverse box and bit 1 the rotate box. With both ticked the value is 1 | (1
        // << 1) = 3; push() takes it apart again.
        if (items.ft) items.ft = atoi(var(axisKey(a, "neg")).c_str()) | (atoi(var(axisKey(a, "alt")).c_str()) << 1);
    }
    text(panel.ftScript, "ftScript");
    text(panel.nusScript, "nusScript");
    text(panel.scriptAux, "aux");
    text(panel.stripArgs, "strip");
    text(panel.xExtX1, "x1");
    text(panel.xExtXN, "xn");
    number(panel.extrap, "extrap");
    number(panel.nusRecon, "recon");
    number(panel.xSol, "xsol");
    // In 4D the two exchange boxes are packed like ft: Y with Z in bit 0, Y with A in bit 1. With
    // fewer dimensions the Y and Z box alone is the value.
    if (panel.exchange)
        panel.exchange = fid_.fidDimCount == 4 ? atoi(var("xyz").c_str()) | (atoi(var("xya").c_str()) << 1)
                                               : atoi(var("xyz").c_str());
    ScriptItems &s = scripts->items;
    s.outVal = var("out");
    s.fidVal = var("fid");
    s.maskVal = var("mask");
    s.schedVal = var("sched");
    s.nusFidVal = var("nusfid");
    // The FID name is the one file name that goes into in_.v here. Mask, schedule and resampled
    // FID names get there through their handlers.
    in_.v.fidName = *s.fidVal;
}

// Overwrites the fields with the C++ values, so an edit that has not been pulled is lost. Code
// that changes the panel pulls first, makes the change, then pushes.
void ProcessingWindows::push() {
    if (!panel.exists) return;
    auto text = [this](const TextItem &item, const std::string &key) {
        if (item) setVar(key, *item);
    };
    auto number = [this](const IntItem &item, const std::string &key) {
        if (item) setVar(key, std::to_string(*item));
    };
    for (size_t a = 0; a < 4; a++) {
        const AxisItems &items = panel.axis[a];
        for (const AxisText &t : AXIS_TEXTS) text(items.*t.item, axisKey(a, t.key));
        for (const AxisInt &t : AXIS_INTS) number(items.*t.item, axisKey(a, t.key));
        if (items.ft) {
            setVar(axisKey(a, "neg"), std::to_string(*items.ft & 1));
            setVar(axisKey(a, "alt"), std::to_string((*items.ft >> 1) & 1));
        }
    }
    text(panel.ftScript, "ftScript");
    text(panel.nusScript, "nusScript");
    text(panel.scriptAux, "aux");
    text(panel.stripArgs, "strip");
    text(panel.xExtX1, "x1");
    text(panel.xExtXN, "xn");
    number(panel.extrap, "extrap");
    number(panel.nusRecon, "recon");
    number(panel.xSol, "xsol");
    if (panel.exchange) {
        // In 4D an exchange value of 2 gives xyz 0 and xya 1. Otherwise the whole value belongs to
        // xyz.
        setVar("xyz", std::to_string(fid_.fidDimCount == 4 ? *panel.exchange & 1 : *panel.exchange));
        setVar("xya", std::to_string((*panel.exchange >> 1) & 1));
    }
    // These names come from scripts and in_.v, not from scripts->items. A handler that takes a new
    // name must store it there before push(), or the old name returns to the field.
    setVar("out", in_.v.nusFlag ? scripts->nusOutName : scripts->ftOutName);
    setVar("fid", in_.v.fidName);
    setVar("mask", in_.v.maskName);
    setVar("sched", in_.v.schedName);
    setVar("nusfid", in_.v.nusFIDName);
    eval("vl::proc::refresh");
}

// Called after a setting has changed: the script text no longer matches the panel, and the status
// display has to show that an update is due.
void ProcessingWindows::markChanged() {
    scripts->scriptNeedsUpdateFlag = 1;
    scripts->showScriptUpdateStatus();
}

// The phase controls are the command panel's where it carries them, else
// those of the strip of their own; both are found by the labels shown.
std::string ProcessingWindows::phaseField(const std::string &label) const {
    // Without a strip of its own the value comes from the command panel's array ::lum::f, which is
    // keyed by the shown label itself, colon included. With the strip, the label is translated
    // through PHASE_KEYS and an unknown one gives empty text.
    if (!phaseBuilt_) return app_ ? app_->getVar("::lum::f(" + label + ")") : std::string();
    for (const auto &[shown, key] : PHASE_KEYS)
        if (label == shown) return var(key);
    return "";
}

// Chooses between the two places exactly as phaseField() does, so a value written here is the one
// read back there. With the strip in use, an unknown label is ignored.
void ProcessingWindows::setPhaseField(const std::string &label, const std::string &value) {
    if (!phaseBuilt_) {
        if (app_) app_->setVar("::lum::f(" + label + ")", value);
        return;
    }
    for (const auto &[shown, key] : PHASE_KEYS)
        if (label == shown) setVar(key, value);
}

void ProcessingWindows::phasingOff() {
    in_.draw.phaseFlag = 0;
    // The command panel's choice lists "On" first, the strip's "Off".
    if (phaseBuilt_)
        setVar("phasing", "0");
    else if (app_)
        app_->setVar("::lum::f(Phasing:)", "1");
}

// The first slice's length is preferred, then the view's size. The fallback of 1 keeps the pivot
// range of phase_parse() from being empty when no data are shown.
int ProcessingWindows::pointCount() const {
    if (in_.slices.count > 0) return in_.slices.list[0].count;
    return in_.view.size > 0 ? in_.view.size : 1;
}

// ---- The processing panel ---------------------------------------------------------

void ProcessingWindows::buildPanel(const std::string &path) {
    // The whole panel is gathered as one script and run at the end. The keys given to the widgets
    // must match those in AXIS_TEXTS, AXIS_INTS, pull() and push(), since the shared vlproc key is
    // all that ties a widget to its setting.
    const DisplayVars &v = in_.v;
    const int dims = fid_.fidDimCount;
    const bool nus = v.nusFlag, extra = v.extraNUSFlag;
    std::ostringstream s;
    s << "set p [vl::proc::scrolled " << path << " 260]\n";
    if (v.resampleFlag) s << "vl::message $p {NUS Resampling Mode} -bold\nvl::proc::separator $p\n";
    // Scripts.
    if (nus)
        s << "foreach b {Update {Edit FT} {Execute FT} {Edit NUS} {Execute NUS}} {vl::proc::mkbutton $p $b}\n";
    else
        s << "foreach b {{Update Script} {Edit Script} {Execute Script}} {vl::proc::mkbutton $p $b}\n";
    s << "vl::newline $p\n";
    // Results.
    const std::string show = dims == 4 ? "" : "Show ";
    // A 3D panel without NUS gets Show FID, Show FT, Show XY, Show XZ, Show YZ and Strips. In 4D
    // the word Show is left off and the three planes with the A axis are added.
    std::vector<std::string> shows = {show + "FID"};
    if (nus) shows.push_back(show + "Mask");
    shows.push_back(show + "FT");
    if (dims >= 3)
        for (const char *p : {"XY", "XZ", "YZ"}) shows.push_back(show + p);
    if (dims >= 4)
        for (const char *p : {"XA", "YA", "ZA"}) shows.push_back(show + p);
    if (nus) {
        shows.push_back(show + "NUS");
        if (dims >= 3)
            for (const char *p : {"XY", "XZ", "YZ"}) shows.push_back(show + "NUS " + p);
        if (dims >= 4)
            for (const char *p : {"XA", "YA", "ZA"}) shows.push_back(show + "NUS " + p);
    }
    if (dims == 3) shows.push_back("Strips");
    s << "foreach b " << tclList(shows) << " {vl::proc::mkbutton $p $b}\nvl::newline $p\n";
    s << "vl::proc::field $p {Output: } out 38\nvl::proc::mkbutton $p {Settings ...}\nvl::newline $p\n";
    // Per axis.
    for (int a = 0; a < dims; a++) {
        const char c = AXES[a], C = AXIS_UPPER[a];
        s << "vl::proc::separator $p\nvl::message $p {" << C << "-Axis:} -bold\n";
        if (a == 0)
            s << "vl::proc::pick $p {Solvent Filter:} {Auto {Convolution (SOL)} {Polynomial (POLY -time)} None} "
                 "xsol\n";
        s << "vl::proc::field $p {Sine Offset:} " << c << ".q1 4 1\n"
          << "vl::proc::field $p {Endpoint:} " << c << ".q2 4 1\n"
          << "vl::proc::number $p {Power:       } " << c << ".q3 -1 4\n"
          << "vl::proc::field $p {Exp Hz:     } " << c << ".elb 4 1\n"
          << "vl::proc::field $p {Gauss Hz:} " << c << ".glb 4 1\n"
          << "vl::proc::field $p {Gauss Offset:} " << c << ".goff 4 1\nvl::newline $p\n"
          << "vl::proc::number $p {Zero Fill:} " << c << ".zf 0 8\n"
          << "vl::proc::check $p {Round to Power of 2:} " << c << ".zfa\n";
        // Both boxes carry the label FT: and are told apart by their keys, neg and alt. The X axis
        // has neither.
        if (a > 0)
            s << "vl::message $p FT:\nvl::proc::check $p {FT:} " << c << ".neg {Reverse (-neg)}\n"
              << "vl::proc::check $p {FT:} " << c << ".alt {Rotate Halves (-alt)}\n";
        s << "vl::newline $p\nvl::proc::field $p P0: " << c << ".p0 10 1\nvl::proc::field $p P1: " << c << ".p1 10 1\n";
        std::vector<std::string> presets;
        // The Auto entry is offered for the X axis alone. It is recognised by its exact text,
        // blanks included, so a change of its padding in PHASE_PRESETS must be made here too.
        for (const char *e : PHASE_PRESETS)
            if (a == 0 || std::string(e) != "  Auto   0.0") presets.push_back(e);
        // The axis number sent by the menu counts from 1, as extra_phase_menu_proc() expects: X
        // sends 1 and is turned back into index 0.
        s << "set m [vl::menu $p {Phase " << C << "} " << tclList(presets) << " {vl::proc::phaseMenu " << a + 1
          << "}]\n";
        if (a == 0) {
            s << "vl::proc::field $p {Region Start:} x1 8 1\nvl::proc::field $p End: xn 8 1\n";
            s << "vl::menu $p Extract "
              << tclList(std::vector<std::string>(std::begin(EXT_PRESETS), std::end(EXT_PRESETS)))
              << " vl::proc::extMenu\n";
            s << "vl::newline $p\nvl::proc::pick $p {Baseline Correction:} "
                 "{None {Order 0} {Order 1} {Order 2} {Order 3} {Order 4}} x.base\n";
        }
        s << "vl::newline $p\n";
    }
    // Linear prediction.
    if (!nus && dims > 1) {
        // Left out for NUS data, for which extra_toggle_proc() refuses linear prediction, and for
        // 1D data, which have no axis beyond X.
        s << "vl::proc::separator $p\nvl::message $p {Linear Prediction Extrapolation (LP):}\nvl::newline $p\n";
        for (int a = 1; a < dims; a++) {
            const char c = AXES[a], C = AXIS_UPPER[a];
            s << "vl::proc::check $p {Use " << C << "-Axis Linear Prediction:} " << c << ".lp\n"
              << "vl::proc::number $p {" << C << "-Axis LP Order:} " << c << ".lpord 0 1024\n"
              << "vl::proc::pick $p {LP Mode: " << C << "} {Forward-Backward Forward Backward {Mirror Image}} " << c
              << ".lpmode\nvl::newline $p\n";
        }
    }
    // Special.
    s << "vl::proc::separator $p\nvl::message $p Special:\nvl::newline $p\n";
    // The list carries its own outer braces, so it drops into the script as one argument. The
    // extrapolation choices spell the names out again because they need None in front: there a
    // value of 0 means no extrapolation, which is what extra_toggle_proc() tests.
    const std::string methods = "{{Vorlund IST} {Vorlund Wendrix} Drevik hmsIST NESTA {RNMRTK MaxEnt}}";
    if (nus) {
        s << "vl::proc::pick $p {NUS Reconstruction:} " << (extra ? methods : "{IST Wendrix Drevik}") << " recon\n";
        s << "vl::proc::check $p {Extrapolate:} extrap\n";
    } else if (extra) {
        s << "vl::proc::pick $p {NUS-Style Extrapolation (If Installed):} {None {Vorlund IST} {Vorlund Wendrix} "
             "Drevik hmsIST NESTA {RNMRTK MaxEnt}} extrap\n";
    } else {
        s << "vl::proc::pick $p {NUS-Style Extrapolation:} {None IST Wendrix Drevik} extrap\n";
    }
    s << "vl::newline $p\n";
    // The two labels for exchanging Y and Z differ by a colon. That does no harm because the
    // handler recognises these boxes by key, not by label.
    if (dims == 4)
        s << "vl::proc::check $p {Exchange Y and Z Axis} xyz\nvl::proc::check $p {Exchange Y and A Axis} xya\n";
    else if (dims == 3)
        s << "vl::proc::check $p {Exchange Y and Z Axis:} xyz\n";
    s << "vl::newline $p\nvl::proc::field $p {Other Options:} aux 44\nvl::newline $p\nvl::proc::separator $p\n";
    // In resampling mode the file names belong to the main panel; otherwise buildSettings() puts
    // the FID, mask and schedule fields in the settings window. The number after a "..." button
    // picks the field in the file chooser.
    if (v.resampleFlag) {
        s << "vl::message $p {NUS Resampling:}\nvl::newline $p\n"
          << "vl::proc::field $p {NUS Schedule:  } sched 38\nvl::proc::mkbutton $p ... 3\nvl::newline $p\n"
          << "vl::proc::field $p {FID Name:      } fid 38\nvl::proc::mkbutton $p ... 1\nvl::newline $p\n"
          << "vl::proc::field $p {Resampled FID: } nusfid 38\nvl::proc::mkbutton $p ... 5\nvl::newline $p\n"
          << "vl::proc::field $p {NUS Mask:      } mask 38\nvl::proc::mkbutton $p ... 2\nvl::newline $p\n";
    }
    s << "vl::proc::packBelow " << path << "\n";
    eval(s.str());
}

// The settings window, built on first use.
static bool buildSettings(tk::App &app, const std::string &path, const DisplayVars &v, int dims) {
    std::ostringstream s;
    s << "set p [vl::panel " << path << ".p]\npack $p -fill both -expand 1\n";
    // In resampling mode buildPanel() already has these fields, so they are not repeated here.
    if (!v.resampleFlag)
        s << "vl::proc::field $p {FID Name:      } fid 38\nvl::proc::mkbutton $p ... 1\nvl::newline $p\n"
          << "vl::proc::field $p {NUS Mask:      } mask 38\nvl::proc::mkbutton $p ... 2\nvl::newline $p\n"
          << "vl::proc::field $p {NUS Schedule:  } sched 38\nvl::proc::mkbutton $p ... 3\nvl::newline $p\n";
    if (dims == 3) s << "vl::proc::field $p {Strip Options:} strip 44\nvl::newline $p\n";
    s << "vl::proc::field $p {FT Script:  } ftScript 38 1\nvl::newline $p\n"
      << "vl::proc::field $p {NUS Script: } nusScript 38 1\nvl::newline $p\n"
      << "foreach b {{Read Parameters ...} {Save Parameters ...} Done} {vl::proc::mkbutton $p $b}\n";
    return app.eval(s.str());
}

// ---- Phase controls and the "Phasing" window -----------------------------------------

void ProcessingWindows::buildPhaseControls(const std::string &path) {
    const PhaseRanges &r = ranges;
    std::ostringstream s;
    s << "set p [vl::panel " << path << "]\n"
      << "vl::slider $p {P0 Coarse} ::vlproc(s.p0c) " << r.p0CoarseMin << " " << r.p0CoarseMax << " vl::proc::phase\n"
      << "vl::slider $p {P0 Fine} ::vlproc(s.p0f) " << r.p0FineMin10x << " " << r.p0FineMax10x << " vl::proc::phase\n"
      << "vl::text $p P0: ::vlproc(p0Val) 8 {}\nvl::newline $p\n"
      << "vl::slider $p {P1 Coarse} ::vlproc(s.p1c) " << r.p1CoarseMin << " " << r.p1CoarseMax << " vl::proc::phase\n"
      << "vl::slider $p {P1 Fine} ::vlproc(s.p1f) " << r.p1FineMin10x << " " << r.p1FineMax10x << " vl::proc::phase\n"
      << "vl::text $p P1: ::vlproc(p1Val) 8 {}\nvl::newline $p\n"
      << "vl::numeric $p Pivot: ::vlproc(pivotVal) 1 1000000 {}\n"
      << "vl::choice $p Phasing: {Off On} ::vlproc(phasing) vl::proc::phasingChoice\n"
      << "vl::proc::packBelow $p\n";
    // The variables get their starting values before the script ties widgets to them. setVar() is
    // used directly because setPhaseField() would still write to the command panel while
    // phaseBuilt_ is false.
    setVar("s.p0c", "0");
    setVar("s.p0f", "0");
    setVar("s.p1c", "0");
    setVar("s.p1f", "0");
    setVar("p0Val", "0.0");
    setVar("p1Val", "0.0");
    setVar("pivotVal", "1");
    setVar("phasing", in_.draw.phaseFlag ? "1" : "0");
    // From here on phaseField(), setPhaseField() and phasingOff() work on the strip instead of the
    // command panel. If the script fails they keep to the command panel's fields.
    phaseBuilt_ = eval(s.str());
}

// Turns one movement of a phase control into new phases for the current axis, rephases and redraws
// the slices, and passes the phases on to the processing panel.
int ProcessingWindows::phase_parse(const std::string &label, int value) {
    const size_t axis = static_cast<size_t>(std::clamp(in_.draw.axisLoc, 0, 3));
    const int n = pointCount();
    // The pivot is read afresh at each call and held to the data: with 1024 points a field of 2000
    // gives 1024, and an empty field, read as 0, gives 1.
    in_.draw.pivotList[axis] = std::clamp(atoi(phaseField("Pivot:").c_str()), 1, std::max(n, 1));
    const PhaseSliders sliders{atoi(phaseField("P0 Coarse").c_str()), atoi(phaseField("P0 Fine").c_str()),
                               atoi(phaseField("P1 Coarse").c_str()), atoi(phaseField("P1 Fine").c_str())};
    // The phases typed into the fields go with the slider: one that the
    // sliders cannot hold is refused, and the fields show the phases kept.
    float typed[2] = {};
    // Both typed phases are checked before either is used. One bad field puts both fields back to
    // the phases kept, and nothing is redrawn; the pivot stored above stays.
    for (int i = 0; i < 2; i++) {
        const std::string label = i ? "P1:" : "P0:", text = phaseField(label);
        typed[i] = static_cast<float>(atof(text.c_str()));
        if (usableValue(typed[i], PHASE_LIMIT)) continue;
        showError(noValueMessage(label.substr(0, 2), text, "phase in degrees"));
        for (int j = 0; j < 2; j++) {
            char t[64];
            snprintf(t, sizeof t, "%g", static_cast<double>((j ? in_.draw.p1List : in_.draw.p0List)[axis]));
            setPhaseField(j ? "P1:" : "P0:", t);
        }
        return 0;
    }
    const auto phase = phaseFromSlider(label, value, sliders, typed[0], typed[1], in_.draw.pivotList[axis], n);
    if (phase) {
        in_.draw.p0List[axis] = phase->first;
        in_.draw.p1List[axis] = phase->second;
        // One draw call runs on the slices as they stood and the other on the rephased ones, so
        // the rephasing must stay between the two. Without a window and graphics context the
        // phases still change, but nothing is drawn.
        const bool drawn = in_.draw.window && in_.draw.gc;
        if (drawn) drawSliceList(in_.draw, 1);
        psSliceList(in_.draw, static_cast<int>(axis) + 1, phase->first, phase->second);
        updateSliceList(in_.draw, static_cast<int>(axis) + 1);
        if (drawn) drawSliceList(in_.draw, 0);
        char t[64];
        snprintf(t, sizeof t, "%.1f", static_cast<double>(phase->first));
        setPhaseField("P0:", t);
        snprintf(t, sizeof t, "%.1f", static_cast<double>(phase->second));
        setPhaseField("P1:", t);
    }
    // push() rewrites the whole panel, so edits waiting in other fields are pulled first;
    // otherwise dragging a slider would wipe them.
    pull();
    scripts->updateAutoProcPhase(static_cast<int>(axis));
    push();
    return 0;
}

int ProcessingWindows::set_phase_popup() {
    auto *services = displayServices();
    // Does nothing if the window is already defined, so repeated calls are harmless. The builder
    // captures this, so the object must live for as long as the window may still be built.
    if (!services || !services->popups || services->popups->defined("phase")) return 0;
    services->popups->define("phase", ".phasing", "Phasing", [this](tk::App &, const std::string &path) {
        std::ostringstream s;
        s << "set p [vl::panel " << path << ".p]\npack $p -fill both -expand 1\n";
        for (int i = 0; i < 8; i++) {
            // The pointer is used without a test, so each entry of PHASE_RANGE_LABELS must be
            // known to phaseRange(). The value goes into range0 to range7, and phase_range_parse()
            // finds it again by the same index.
            const int value = *phaseRange(ranges, PHASE_RANGE_LABELS[i]);
            setVar(std::string("range") + std::to_string(i), std::to_string(value));
            s << "vl::numeric $p " << quoted(PHASE_RANGE_LABELS[i]) << " ::vlproc(range" << i
              << ") -1000000 1000000 vl::proc::range\n";
            if (i % 2) s << "vl::newline $p\n";
        }
        s << "vl::button $p Done {vl::proc::done phase}\n";
        return eval(s.str());
    });
    return 0;
}

int ProcessingWindows::phase_range_parse(const std::string &label) {
    // The pointer leads into ranges, so writing through it changes the stored limit. An unknown
    // label gives null and is ignored.
    int *range = phaseRange(ranges, label);
    if (!range) return 0;
    for (int i = 0; i < 8; i++)
        if (label == PHASE_RANGE_LABELS[i]) *range = atoi(var("range" + std::to_string(i)).c_str());
    phasingOff();
    const auto [slider, end] = phaseRangeSlider(label);
    // Changes the limit on the live slider. The script checks the result of vl::find because the
    // slider may not be on show; the new limit is stored in any case.
    eval("set w [vl::find " + quoted(slider) + "]\nif {$w ne \"\"} {$w.s configure " + end + " " +
         std::to_string(*range) + "}");
    return 0;
}

// ---- Item handlers -------------------------------------------------------------------

int ProcessingWindows::extra_toggle_proc(const std::string &label, const std::string &key, int value) {
    // Serves check boxes and choices. Linear prediction and NUS-style extrapolation exclude each
    // other, so switching one on clears the other; the push() near the end makes the cleared
    // controls show it.
    if (in_.v.verbose)
        fprintf(stderr, "Extra Toggle Command: %s Key: %s Value: %d.\n", label.c_str(), key.c_str(), value);
    pull();
    // Matches labels such as "Use Y-Axis Linear Prediction:" as buildPanel() writes them.
    // Rewording them there would stop this branch from being taken.
    const bool lpBox = label.rfind("Use ", 0) == 0 && label.find("Linear Prediction:") != std::string::npos;
    if (lpBox) {
        if (value) {
            if (in_.v.nusFlag) {
                showError("LP is not allowed for NUS data.");
                // The box is cleared and pulled again so that the panel loses the value taken in
                // above. The early return leaves the script unmarked, as no setting has changed in
                // the end.
                setVar(key, "0");
                pull();
                return 0;
            }
            panel.extrap = 0;
        }
        scripts->updateAutoProcLPState();
        scripts->updateAutoProcOutNames();
    } else if (label == "NUS-Style Extrapolation:" || label == "Extrapolate:" ||
               label == "NUS-Style Extrapolation (If Installed):") {
        if (value)
            for (size_t a = 1; a < 4; a++)
                if (panel.axis[a].lpFlag) panel.axis[a].lpFlag = 0;
        scripts->updateAutoProcLPState();
        scripts->updateAutoProcOutNames();
    } else if (label == "NUS Reconstruction:") {
        // Extrapolation follows from the reconstruction method chosen: a mode of -1 switches it
        // off, and other modes switch it on.
        panel.extrap = scripts->getProcReconMode() != -1 ? 1 : 0;
        scripts->updateAutoProcOutNames();
    } else if (fid_.fidDimCount == 4 && (key == "xyz" || key == "xya") && panel.exchange == 3) {
        // A value of 3 means both exchange boxes are ticked (1 + 2). Y cannot trade places with Z
        // and with A at once, so both are cleared.
        panel.exchange = 0;
    }
    push();
    markChanged();
    return 0;
}

int ProcessingWindows::extra_num_item_proc(const std::string &label, const std::string &key) {
    pull();
    if (in_.v.verbose && key.size() > 2 && (key.substr(1) == ".q3" || key.substr(1) == ".zf")) {
        // "y.q3" gives axis 1. A letter that is not found becomes -1 and is clamped to 0, so it
        // counts as the X axis instead of indexing outside the array.
        const size_t axis = static_cast<size_t>(std::clamp(static_cast<int>(std::string(AXES).find(key[0])), 0, 3));
        const AxisItems &items = panel.axis[axis];
        if (key.substr(1) == ".q3")
            fprintf(stderr, "Updating Window Power Key: %zu Cmnd: %s Value: %d\n", axis + 1, label.c_str(),
                    items.q3.value_or(0));
        else
            fprintf(stderr, "Updating Zero Fill: %zu Cmnd: %s Value: %d\n", axis + 1, label.c_str(),
                    items.zf.value_or(0));
    }
    if (key.size() > 2 && key.substr(1) == ".lpord") {
        const size_t axis = static_cast<size_t>(std::clamp(static_cast<int>(std::string(AXES).find(key[0])), 0, 3));
        if (in_.v.verbose)
            fprintf(stderr, "Updating LP Order Key: %zu Cmnd: %s Value: %d\n", axis + 1, label.c_str(),
                    panel.axis[axis].lpOrder.value_or(0));
        // An order of 0 or less leaves nothing to predict with, so setting y.lpord to 0 also
        // clears y.lp. push() then unticks the box on the panel.
        if (panel.axis[axis].lpOrder.value_or(0) <= 0 && panel.axis[axis].lpFlag) {
            if (in_.v.verbose) fprintf(stderr, "Turning Off LP for %c-Axis\n", AXIS_UPPER[axis]);
            panel.axis[axis].lpFlag = 0;
            push();
            scripts->updateAutoProcLPState();
        }
    }
    markChanged();
    return 0;
}

// pull() is enough for most fields and for the FID name. The keys handled below are names also
// kept in scripts or in_.v, which have to be brought up to date or a later push() would restore
// the old ones.
int ProcessingWindows::extra_text_item_proc(const std::string &label, const std::string &key) {
    const bool verbose = in_.v.verbose;
    if (verbose) {
        // The fields' key numbers: FID 1, mask 2, schedule 3, resampled FID 5, scripts 6 and 7.
        const std::pair<const char *, int> numbers[] = {{"fid", 1},    {"mask", 2},     {"sched", 3},
                                                        {"nusfid", 5}, {"ftScript", 6}, {"nusScript", 7}};
        int number = 0;
        for (const auto &[name, n] : numbers)
            if (key == name) number = n;
        fprintf(stderr, "Extra Text Item Event.\nExtra Text Item Key: %d Cmnd: %s\n", number, label.c_str());
    }
    pull();
    if (key == "sched") {
        if (verbose) fprintf(stderr, "Updating AutoProcOutNames (Key NUS Schedule).\n");
        // A resampling made with the previous schedule no longer counts. The output names are
        // worked out again too, and the output field is set directly because no push() follows.
        in_.v.nusResampleValid = 0;
        in_.v.schedName = var("sched");
        scripts->updateAutoProcOutNames();
        setVar("out", in_.v.nusFlag ? scripts->nusOutName : scripts->ftOutName);
    } else if (key == "ftScript") {
        if (verbose) fprintf(stderr, "Updating FT Script Name.\n");
        scripts->ftScriptName = var("ftScript");
    } else if (key == "nusScript") {
        if (verbose) fprintf(stderr, "Updating NUS Script Name.\n");
        scripts->nusScriptName = var("nusScript");
    } else if (key == "mask") {
        in_.v.maskName = var("mask");
    } else if (key == "nusfid") {
        in_.v.nusFIDName = var("nusfid");
    }
    markChanged();
    return 0;
}

int ProcessingWindows::extra_phase_menu_proc(int axis, const std::string &entry) {
    // The menu counts axes from 1. Numbers outside 1 to 4 are clamped to the nearest axis.
    const size_t a = static_cast<size_t>(std::clamp(axis - 1, 0, 3));
    const auto w = words(entry);
    // " -90.0 180.0" sets p0 to "-90.0" and p1 to "180.0". The values go to the fields first and
    // are then pulled; pushing here instead would restore the old phases.
    if (!w.empty()) setVar(axisKey(a, "p0"), w[0]);
    if (w.size() > 1) setVar(axisKey(a, "p1"), w[1]);
    pull();
    markChanged();
    return 0;
}

int ProcessingWindows::extra_ext_menu_proc(const std::string &entry) {
    // "11.5ppm   5.5ppm" sets x1 to "11.5ppm" and xn to "5.5ppm". A missing second word leaves the
    // region end as it was.
    const auto w = words(entry);
    if (!w.empty()) setVar("x1", w[0]);
    if (w.size() > 1) setVar("xn", w[1]);
    pull();
    markChanged();
    return 0;
}

// The fields are pulled so that the button's action sees the latest edits, and pushed afterwards
// because the action may change names or settings.
int ProcessingWindows::extra_butt_parse(const std::string &label, int key) {
    pull();
    const int status = scripts->extra_butt_parse(label, key);
    push();
    return status;
}

// ---- Choosers ---------------------------------------------------------------------------

void ProcessingWindows::chosenName(const std::string &path, const char *what, std::string &name) const {
    char dir[4096] = ".", file[4096] = "";
    getDirName(path.c_str(), dir);
    getFileName(path.c_str(), file);
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) snprintf(cwd, sizeof cwd, ".");
    // A file in the working directory is kept by its bare name, one elsewhere by the path as
    // chosen. With /data/run1 as working directory, /data/run1/fid becomes fid, while
    // /data/run2/fid stays whole.
    const bool here = strcmp(dir, ".") == 0 || strcmp(dir, cwd) == 0;
    name = here ? std::string(file) : path;
    if (what && in_.v.verbose)
        fprintf(stderr, "%s Event: %s %s Extracted Dir: %s CWD: %s\n", what, path.c_str(), file, dir, cwd);
}

int ProcessingWindows::nusfile_parse(const std::string &path) {
    std::string name;
    chosenName(path, "NUS File", name);
    if (in_.v.verbose)
        fprintf(stderr,
                name == path ? "Updating scriptSchedVal with path %s\n" : "Updating scriptSchedVal with file %s\n",
                name.c_str());
    // The name goes to the field, in_.v and scripts->items before the output names are worked out.
    // push() fills the field from in_.v.schedName, so without that copy the old schedule would
    // come back.
    setVar("sched", name);
    in_.v.schedName = name;
    scripts->items.schedVal = name;
    in_.v.nusResampleValid = 0;
    scripts->updateAutoProcOutNames();
    push();
    markChanged();
    return 0;
}

// What reading and saving the parameter file share: the chosen name becomes
// the parameter file's, the panel's fields are taken in, and the file's
// notices go to the error notice.
ParmHooks ProcessingWindows::startParmFile(const std::string &path, const char *label, std::string &name) {
    chosenName(path, label, name);
    in_.v.scriptParmName = name;
    // For saving, this makes the file hold what the fields show. For reading, it lets settings
    // that the file does not mention keep their latest edits.
    pull();
    ParmHooks hooks;
    hooks.notice = [](const std::string &text) { showError(text); };
    return hooks;
}

int ProcessingWindows::procparmfileR_parse(const std::string &path) {
    std::string name;
    ParmHooks hooks = startParmFile(path, "Proc Parm File R", name);
    hooks.verbose = in_.v.verbose;
    const int count = read_extra_panel(panel, name.c_str(), hooks);
    if (count > 0) {
        // The first push shows the values read. The two updates can then alter the linear
        // prediction state and the output names, so a second push shows the outcome. When no
        // entries were read, the fields are left alone.
        push();
        scripts->updateAutoProcLPState();
        scripts->updateAutoProcOutNames();
        push();
        showNotice("Read " + std::to_string(count) + " Entries from File " + name);
    }
    return 0;
}

int ProcessingWindows::procparmfileW_parse(const std::string &path) {
    std::string name;
    const ParmHooks hooks = startParmFile(path, "Proc Parm File W", name);
    const int count = save_extra_panel(panel, name.c_str(), hooks);
    if (count > 0) showNotice("Saved " + std::to_string(count) + " Entries to File " + name);
    return 0;
}

// ---- The processing macro window ---------------------------------------------------------

int ProcessingWindows::readProc(const std::string &panelPath) {
    // Turns the macro table into buttons and menus. A line starting with # becomes a button, >
    // opens a group and < closes it; lines with other beginnings make no control. Returns 0 on
    // success and 1 if the script fails.
    std::ostringstream s;
    for (size_t i = 0; i < funcTable.size(); i++) {
        const std::string &line = funcTable[i];
        if (line.empty()) continue;
        // The closing line of a group is passed over below, so a < met here stands outside a group
        // and ends the table.
        if (line[0] == '<') break;
        // Fragment numbers are the table index plus 1, since 0 stands for the macro header: a #
        // line at index 4 runs fragment 5.
        if (line[0] == '#') {
            s << "vl::button " << panelPath << " " << quoted(line.substr(1)) << " {vl::proc::fragment " << i + 1
              << "}\nvl::newline " << panelPath << "\n";
        } else if (line[0] == '>') {
            // A group: its entries go into its menu, up to its '<' line.
            s << "set m [vl::menu " << panelPath << " " << quoted(line.substr(1)) << " {} {}]\n";
            size_t j = i + 1;
            // Within a group, # and > lines alike become menu entries, so groups do not nest. A
            // group without a closing line runs to the end of the table.
            for (; j < funcTable.size() && (funcTable[j].empty() || funcTable[j][0] != '<'); j++)
                if (!funcTable[j].empty() && (funcTable[j][0] == '#' || funcTable[j][0] == '>'))
                    s << "$m.m add command -label " << quoted(funcTable[j].substr(1))
                      << " -command {vl::proc::fragment " << j + 1 << "}\n";
            s << "vl::newline " << panelPath << "\n";
            // Leaves i on the closing line, which the loop's own step then passes.
            i = j;
        }
    }
    return eval(s.str()) ? 0 : 1;
}

int ProcessingWindows::set_proc_popup() {
    auto *services = displayServices();
    if (in_.v.altTextFlag || !services || !services->popups || services->popups->defined("proc")) return 0;
    // A macro name that is already set is kept. Otherwise the name is built from the program mode
    // and the extension, starting with "irproc." in mode 2 and "nmrproc." in other modes.
    if (in_.v.macroName.empty())
        in_.v.macroName = std::string(in_.v.progMode == 2 ? "irproc." : "nmrproc.") + in_.v.extName;
    const std::string title = in_.v.progName + " Processing Macro    Use Right Mouse Button in Edit Window for Menu";
    services->popups->define("proc", ".procmacro", title, [this](tk::App &, const std::string &path) {
        setVar("procCom", in_.v.execName);
        setVar("macroName", in_.v.macroName);
        setVar("procWait", "1");  // "No"
        std::ostringstream s;
        s << "set p [vl::panel " << path << ".p]\npack $p -side top -fill x\n"
          << "foreach b {Save Execute Kill Clear Done Help} {vl::button $p $b vl::proc::macro}\nvl::newline $p\n"
          << "vl::text $p {Command Prefix:} ::vlproc(procCom) 16 {}\n"
          << "vl::text $p {Macro Name:} ::vlproc(macroName) 24 {}\n"
          << "vl::choice $p Wait: {Yes No} ::vlproc(procWait) {}\n"
          << "set f [vl::panel " << path << ".f]\npack $f -side left -fill y\n"
          << "vl::button $f {Macro Header} {vl::proc::fragment 0}\nvl::newline $f\n"
          << "text " << path << ".t -width 80 -height 30 -undo 1\npack " << path
          << ".t -side left -fill both -expand 1\n";
        // The macro text in the colours of the display's text windows.
        s << tk::textColourScript(path + ".t", textColours(in_.draw));
        s << "::vl::nameWindow " << path << ".t {Macro Text}\n";
        if (!eval(s.str())) return false;
        const std::string table = in_.v.textDir + "/" + in_.v.funcTabName;
        std::ifstream in(table);
        funcTable.clear();
        for (std::string line; std::getline(in, line);) funcTable.push_back(line);
        // Reading to the end sets eof, whereas a file that could not be opened does not, so this
        // catches missing and empty tables alike. The window still opens, without the fragment
        // buttons.
        if (!in.eof() || funcTable.empty())
            fprintf(stderr, "Error reading macro table %s\n", table.c_str());
        else
            readProc(path + ".f");
        // A macro file that does not exist yet gives empty text, so the window starts blank and
        // Save can create the file.
        std::ifstream macro(in_.v.macroName);
        std::stringstream text;
        text << macro.rdbuf();
        return eval(path + ".t insert end " + quoted(text.str()));
    });
    return 0;
}

int ProcessingWindows::proc_parse(const std::string &label) {
    const std::string name = var("macroName");
    if (label == "Done") {
        frameOff("proc");
        if (auto *p = displayServices() ? displayServices()->popups : nullptr) p->setFlag("proc", 0);
    } else if (label == "Clear") {
        eval(".procmacro.t delete 1.0 end");
    } else if (label == "Help") {
        frameOn("help");
    } else if (label == "Save") {
        std::string text;
        // A Tk text widget keeps a newline of its own at the end, which the index leaves out. One
        // is then added if the last line lacks it, and empty text stays empty.
        eval(".procmacro.t get 1.0 {end - 1 chars}", &text);
        if (!text.empty() && text.back() != '\n') text += "\n";
        if (writeFileWhole(name, text) != 0) {
            showError("Error saving macro " + name);
            return 0;
        }
        // The name is taken over after the file has been written, so a failed save leaves the
        // current macro name as it was. The file also gets execute permission, as Execute runs it.
        in_.v.macroName = name;
        execPerm(in_.v, name.c_str());
    } else if (label == "Execute") {
        // Runs the file on disk, so edits not yet saved are not part of it. The prefix goes in as
        // typed and may hold several words, while the macro name is made one shell word.
        const std::string command = var("procCom") + " " + shWord(name);
        if (getOkay(command, "Continue", "Cancel"))
            doSysCall(in_.v, command.c_str(), var("procWait") == "0", [](const std::string &t) { showError(t); });
    } else if (label == "Kill") {
        const std::string command = "zastrova " + shWord(name) + " -sig 10 ";
        if (getOkay(command, "Continue", "Cancel"))
            doSysCall(in_.v, command.c_str(), 1, [](const std::string &t) { showError(t); });
    }
    return 0;
}

// ---- Set-up -------------------------------------------------------------------------------

// Drags come in bursts: only the last movement of a burst is applied, once
// the events waiting have been served.
int ProcessingWindows::phaseSlider(const std::string &key, int value) {
    // An empty label means that no call is waiting. If movements to 10, 11 and 15 arrive before
    // the application is idle, one idle call is scheduled and it applies 15.
    const bool scheduled = !pendingLabel_.empty();
    pendingLabel_ = key;
    pendingValue_ = value;
    if (!scheduled) eval("after idle vl::proc::phaseApply");
    return 0;
}

bool ProcessingWindows::set_up(const std::string &path) {
    // The sources come first because the scripts built later use their vl:: procedures. This is
    // the one place that returns false, before a command holding this has been registered.
    if (!app_ || !app_->source("panel.tcl") || !app_->source("procpanel.tcl")) return false;
    app_->addCommands({
        {"vl::proc::toggle",
         [this](const tk::Words &w, std::string &) {
             // The word count includes the command's own name, so four words mean three arguments.
             // A wrong count is reported to Tcl as an error; the handlers' own return values are
             // not passed on.
             if (w.size() != 4) return TCL_ERROR;
             extra_toggle_proc(w[1], w[2], atoi(w[3].c_str()));
             return TCL_OK;
         }},
        {"vl::proc::text",
         [this](const tk::Words &w, std::string &) {
             if (w.size() != 3) return TCL_ERROR;
             extra_text_item_proc(w[1], w[2]);
             return TCL_OK;
         }},
        {"vl::proc::num",
         [this](const tk::Words &w, std::string &) {
             if (w.size() != 3) return TCL_ERROR;
             extra_num_item_proc(w[1], w[2]);
             return TCL_OK;
         }},
        {"vl::proc::press",
         [this](const tk::Words &w, std::string &) {
             if (w.size() != 3) return TCL_ERROR;
             extra_butt_parse(w[1], atoi(w[2].c_str()));
             return TCL_OK;
         }},
        {"vl::proc::phaseMenu",
         [this](const tk::Words &w, std::string &) {
             if (w.size() != 3) return TCL_ERROR;
             extra_phase_menu_proc(atoi(w[1].c_str()), w[2]);
             return TCL_OK;
         }},
        {"vl::proc::extMenu",
         [this](const tk::Words &w, std::string &) {
             if (w.size() != 2) return TCL_ERROR;
             extra_ext_menu_proc(w[1]);
             return TCL_OK;
         }},
        {"vl::proc::phase",
         [this](const tk::Words &w, std::string &) {
             if (w.size() != 3) return TCL_ERROR;
             phaseSlider(w[1], atoi(w[2].c_str()));
             return TCL_OK;
         }},
        {"vl::proc::phaseApply",
         [this](const tk::Words &, std::string &) {
             // The label is copied and cleared before the phases are worked out, so a movement
             // that arrives during phase_parse() schedules a new idle call instead of being
             // dropped.
             const std::string label = pendingLabel_;
             pendingLabel_.clear();
             if (!label.empty()) phase_parse(label, pendingValue_);
             return TCL_OK;
         }},
        {"vl::proc::phasingChoice",
         [this](const tk::Words &w, std::string &) {
             if (w.size() != 3) return TCL_ERROR;
             // The strip's choice lists Off first, so its value serves directly as the flag.
             in_.draw.phaseFlag = atoi(w[2].c_str());
             return TCL_OK;
         }},
        {"vl::proc::range",
         [this](const tk::Words &w, std::string &) {
             if (w.size() != 3) return TCL_ERROR;
             // The new limit is not passed on, because phase_range_parse() reads it from the
             // variable tied to the control.
             phase_range_parse(w[1]);
             return TCL_OK;
         }},
        {"vl::proc::hide",
         [](const tk::Words &w, std::string &) {
             // A pop-up's "Done": its shown flag cleared, then hidden.
             if (w.size() != 2) return TCL_ERROR;
             if (auto *p = displayServices() ? displayServices()->popups : nullptr) p->setFlag(w[1], 0);
             frameOff(w[1]);
             return TCL_OK;
         }},
        {"vl::proc::macro",
         [this](const tk::Words &w, std::string &) {
             if (w.size() != 2) return TCL_ERROR;
             proc_parse(w[1]);
             return TCL_OK;
         }},
        {"vl::proc::fragment",
         [this](const tk::Words &w, std::string &) {
             // The entry's lines into the macro text and its help into
             // the help window; line 0 is the macro header.
             if (w.size() < 2) return TCL_ERROR;
             // Negative numbers are raised to 0, the macro header; converted to size_t as they
             // are, they would become huge indexes.
             func_parse2(in_, funcTable, static_cast<size_t>(std::max(atoi(w[1].c_str()), 0)), ".procmacro.t");
             return TCL_OK;
         }},
    });
    setVar("out", "None");
    // The command panel carries the phase controls where the display has
    // one; without it they get a strip of their own below the canvas.
    std::string panelSlider;
    // An empty result means that no such slider was found, so the call must succeed and also
    // return a name.
    hasPanelPhase_ = eval("vl::find {P0 Coarse}", &panelSlider) && !panelSlider.empty();
    if (hasPanelPhase_)
        in_.hooks.phaseSlider = [this](const std::string &key, int value) { return phaseSlider(key, value); };
    else
        buildPhaseControls(".phasectl");
    set_phase_popup();
    set_proc_popup();
    if (in_.v.extraPanelFlag && fid_.fidDimCount >= 1) {
        // The defaults go in before the parameter file is read, so entries in the file replace
        // them and settings it lacks keep them. The script names below are read without a test and
        // rely on the defaults having set them.
        setExtraPanelDefaults(panel);
        if (auto *services = displayServices(); services && services->popups)
            services->popups->define(
                "extraSettings", ".procsettings", "Processing Script Generation",
                [this](tk::App &app, const std::string &p) { return buildSettings(app, p, in_.v, fid_.fidDimCount); });
        // Raised before the updates below, since the colouring hooks do nothing while it is false.
        built_ = true;
        scripts->ftScriptName = *panel.ftScript;
        scripts->nusScriptName = *panel.nusScript;
        ParmHooks hooks;
        hooks.notice = [](const std::string &text) { showError(text); };
        hooks.verbose = in_.v.verbose;
        read_extra_panel(panel, in_.v.scriptParmName.c_str(), hooks);
        scripts->updateAutoProcOutNames();
        // The first push fills vlproc so that the widgets start with values; the second, after
        // buildPanel(), refreshes the widgets that now exist.
        push();
        buildPanel(path);
        push();
        // A new panel counts as changed, so the script has to be made afresh. The states are shown
        // last because the buttons to be coloured exist from buildPanel() on.
        scripts->scriptNeedsUpdateFlag = 1;
        scripts->updateAutoProcLPState();
        scripts->showScriptUpdateStatus();
    }
    return true;
}

// An X error handler in the form Xlib calls. Xlib's default handler ends the program, while this
// one prints the error and returns, so the display carries on. It must not send requests to the
// server itself.
int errProc(Display *display, XErrorEvent *event) {
    // X_SetInputFocus and X_GetInputFocus: a window gone before its focus.
    if (!event || event->request_code == 42 || event->request_code == 43) return 0;
    char text[1024] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    fprintf(stderr, "Intercepted XLib Error %d:\n%s\n Serial Number %d, Operation %d/%d, Resource ID %d.\n",
            event->error_code, text, static_cast<int>(event->serial), event->request_code, event->minor_code,
            static_cast<int>(event->resourceid));
    return 0;
}

std::unique_ptr<ProcessingWindows> set_up_processing(Interaction &in, FidState &fid, SliceGeometry &geometry) {
    // A null result means there is no application or its Tcl sources did not load. The peak
    // windows come after a successful set-up, and how their own set-up fares does not change the
    // result.
    if (!in.app) return nullptr;
    auto windows = std::make_unique<ProcessingWindows>(in, fid, geometry);
    if (!windows->set_up()) return nullptr;
    windows->peaks = std::make_unique<PeakWindows>(in, geometry);
    windows->peaks->set_up();
    return windows;
}

}  // namespace vl::lumsket
