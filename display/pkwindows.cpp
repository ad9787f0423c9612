/*
 * Draws the peak table's labels over the plot and runs the two peak windows, whose fields live in
 * the Tcl array vlpk. The constructor builds the peak table with hooks that call back into this
 * class, and set_up registers the Tcl commands, the pop-ups and the data-read hook. A button press
 * goes to peak_parse, which copies the Tcl fields into the table's items with pull, runs the
 * chosen action, and copies the items back with push. Items changed without a later push stay
 * invisible in the windows, and the next pull can overwrite them.
 */
#include "display/pkwindows.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/inquire.h"
#include "display/genfile.h"
#include "display/lumdraw.h"
#include "display/notices.h"
#include "display/toolkit/tkapp.h"
#include "display/toolkit/tkpopup.h"

namespace vl::lumsket {

namespace {

// Position a in this string pairs with element a of the four-element item arrays, so element 0 of
// ddVal is vlpk(ddX) and element 3 is vlpk(ddA). pull, push and the window rows share this order.
constexpr const char *AXES = "XYZA";

// A position folded into 1 .. n.
float wrap(float x, int n) {
    // Without this test a size of 0 would keep the loops below running for ever, since adding 0
    // never brings x into range. With n = 10, a position of -3 becomes 7 and 12 becomes 2.
    if (n < 1) return x;
    while (x < 1) x += static_cast<float>(n);
    while (x > static_cast<float>(n)) x -= static_cast<float>(n);
    return x;
}

}  // namespace

// Hooks are collected first and handed over when the peak table is made at the end. They capture
// this, so the object must stay at its address for as long as the table can call them.
PeakWindows::PeakWindows(Interaction &in, SliceGeometry &geometry) : in_(in) {
    PeakHooks hooks;
    hooks.pkDraw2 = [this](int erase, int first, int last) { pkDraw2(erase, first, last); };
    // Refills the "Variables" menu from the given names. Each name passes through tclWord, so one
    // with blanks remains a single list element, and the script does nothing when no widget is
    // registered under that name.
    hooks.menuChanged = [this](const std::vector<std::string> &items) {
        std::string list;
        for (const std::string &i : items) list += " " + tclWord(i);
        eval("set m [vl::find Variables]\nif {$m ne \"\"} {$m.m delete 0 end\nforeach i [list" + list +
             "] {$m.m add command -label $i -command [list vl::pk::menu $i]}}");
    };
    hooks.mouseOff = [this](int mode) { mouseOff(in_, mode); };
    // The typed text returns through pkModify2, whose result is passed on to the canvas editor.
    // The callback uses peaks, so it can run only after the constructor has finished.
    hooks.getCanvasText = [this](int x, int y, const std::string &text) {
        getCanvasText(in_, x, y, text, [this](const std::string &typed) { return peaks->pkModify2(typed); });
    };
    // Clears the drawing through the interaction's hook, if one is set, and then draws the lines
    // in one colour. XFlush sends the buffered requests at once instead of leaving them until Xlib
    // next flushes its queue.
    hooks.drawScatter = [this](const std::vector<ScatterLine> &lines, int colour) {
        DrawContext &c = in_.draw;
        if (!c.window || !c.gc) return;
        if (in_.hooks.clearScreen) in_.hooks.clearScreen();
        setForeground(c, colour);
        for (const ScatterLine &l : lines) XDrawLine(c.display, c.window, c.gc, l.x1, l.y1, l.x2, l.y2);
        XFlush(c.display);
    };
    peaks = std::make_unique<DisplayPeaks>(in.v, in.view, in.slices, geometry, std::move(hooks));
}

// Without an application this returns an empty string, which atoi turns into 0 and the flag tests
// into false.
std::string PeakWindows::var(const std::string &key) const {
    return in_.app ? in_.app->getVar("vlpk(" + key + ")") : std::string();
}

void PeakWindows::setVar(const std::string &key, const std::string &value) {
    if (in_.app) in_.app->setVar("vlpk(" + key + ")", value);
}

bool PeakWindows::eval(const std::string &script) { return in_.app && in_.app->eval(script); }

// An empty table name stops the whole copy, so Tcl variables that were never set cannot replace
// the items with blanks and zeros. Otherwise every field is taken as typed, and numbers go through
// atoi, which gives 0 for text that does not start with a number.
void PeakWindows::pull() {
    PeakItems &i = peaks->items;
    if (!i.exists || var("tab").empty()) return;
    i.tabVal = var("tab");
    i.labVal = var("lab");
    i.dimVal = atoi(var("dim").c_str());
    i.filtVal = var("filt");
    i.optVal = var("opt");
    i.noiseVal = var("noise");
    i.chiVal = var("chi");
    i.plusVal = var("plus");
    i.minusVal = var("minus");
    i.levVal = atoi(var("lev").c_str());
    for (size_t a = 0; a < 4; a++) {
        const std::string c(1, AXES[a]);
        i.ddVal[a] = atoi(var("dd" + c).c_str());
        i.idVal[a] = atoi(var("id" + c).c_str());
        i.incVal[a] = atoi(var("inc" + c).c_str());
        i.adjVal[a] = var("adj" + c);
        i.tolVal[a] = var("tol" + c);
        i.lwVal[a] = var("lw" + c);
        // Only the exact text "1" counts as set, which matches the "1" and "0" that push writes.
        i.localNoise[a] = var("local" + c) == "1";
    }
    i.sincDetect = var("sinc") == "1";
    i.rejectNoise = var("reject") == "1";
}

// The mirror of pull: both must use the same keys, or a value would be shown but not read back, or
// read but not shown.
void PeakWindows::push() {
    const PeakItems &i = peaks->items;
    if (!i.exists) return;
    setVar("tab", i.tabVal);
    setVar("lab", i.labVal);
    setVar("dim", std::to_string(i.dimVal));
    setVar("filt", i.filtVal);
    setVar("opt", i.optVal);
    setVar("noise", i.noiseVal);
    setVar("chi", i.chiVal);
    setVar("plus", i.plusVal);
    setVar("minus", i.minusVal);
    setVar("lev", std::to_string(i.levVal));
    for (size_t a = 0; a < 4; a++) {
        const std::string c(1, AXES[a]);
        setVar("dd" + c, std::to_string(i.ddVal[a]));
        setVar("id" + c, std::to_string(i.idVal[a]));
        setVar("inc" + c, std::to_string(i.incVal[a]));
        setVar("adj" + c, i.adjVal[a]);
        setVar("tol" + c, i.tolVal[a]);
        setVar("lw" + c, i.lwVal[a]);
        setVar("local" + c, i.localNoise[a] ? "1" : "0");
    }
    setVar("sinc", i.sincDetect ? "1" : "0");
    setVar("reject", i.rejectNoise ? "1" : "0");
    // The message widget is found by the name "memory", registered when the "peak1" window is
    // built. Before that the lookup gives an empty name and the script does nothing.
    eval("set w [vl::find memory]\nif {$w ne \"\"} {vl::setMessage $w " + tclWord(i.memText) + "}");
}

// Draws or erases the labels of rows first to last, both included, and returns 0 in every case.
// Mode 0 draws each label over a background shadow, while modes 1 and 2 go through setOverlay with
// their own colours. A row is placed on the first slice for one dimension, or inside the zoomed
// region for two or more.
int PeakWindows::pkDraw2(int erase, int first, int last) {
    DrawContext &c = in_.draw;
    const PeakTable &t = peaks->table;
    const ViewState &view = in_.view;
    const DisplayVars &v = in_.v;
    if (t.count < 1 || !view.dataExists || !c.window || !c.gc) return 0;
    const int mode = v.labDrawMode;
    // Taken before dimCount is recomputed further down, so the colour choice in mode 1 depends on
    // the count the table held on entry.
    const int tableDims = t.dimCount;
    // Shared exit for everything after the first guard: it records whether labels are now on
    // screen, resets the overlay state and flushes. A new early return has to go through it, or
    // the overlay setting would leak into later drawing.
    auto ending = [&] {
        c.noPeaksOnScreen = erase;
        setOverlay(c, 0, 0, 0);
        XFlush(c.display);
        return 0;
    };
    int colour = erase ? v.eraseColor : v.labelColor;
    if (mode == 1) {
        colour = tableDims == 1 ? v.pkLabColor1 : v.pkLabColor2;
        // Skips work already done: erase 1 with noPeaksOnScreen 1 has nothing to erase, and erase
        // 0 with noPeaksOnScreen 0 finds the labels already drawn.
        if (erase == c.noPeaksOnScreen) return ending();
        setOverlay(c, erase, 1, 1);
    } else if (mode == 2) {
        colour = v.ovColor;
        setOverlay(c, erase, 1, 0);
    }
    const int lab = t.column(peaks->items.labVal.c_str());
    if (lab < 0) {
        showError("Error: missing variable " + peaks->items.labVal + ".");
        return ending();
    }
    // The dimension count of the region-bound columns present.
    int dims = 0;
    // Each step requires the one before it, so a table with X1, X3, Z1 and Z3 but no Y bounds
    // counts as one-dimensional.
    if (t.column("X1") >= 0 && t.column("X3") >= 0) dims = 1;
    if (dims == 1 && t.column("Y1") >= 0 && t.column("Y3") >= 0) dims = 2;
    if (dims == 2 && t.column("Z1") >= 0 && t.column("Z3") >= 0) dims = 3;
    if (dims == 3 && t.column("A1") >= 0 && t.column("A3") >= 0) dims = 4;
    peaks->table.dimCount = dims;
    if (dims == 0) return ending();

    const SliceRecord *slice = in_.slices.count > 0 ? &in_.slices.list[0] : nullptr;
    const int id = t.column("INDEX");
    const int xc = t.column("X_AXIS"), yc = t.column("Y_AXIS"), zc = t.column("Z_AXIS"), ac = t.column("A_AXIS");
    const int z1 = t.column("Z1"), z3 = t.column("Z3"), a1 = t.column("A1"), a3 = t.column("A3");
    // Two transpositions cancel out, so the axes are exchanged only when exactly one of the flags
    // is set.
    const bool swap = (v.drawTransposed != 0) != (view.transposed != 0);
    const float xMin = static_cast<float>(c.dataXMin), xMax = static_cast<float>(c.dataXMax);
    const float yMin = static_cast<float>(c.dataYMin), yMax = static_cast<float>(c.dataYMax);
    // A share of a range as a pixel between two ends; the first end for an
    // empty range.
    auto along = [](float value, float from, float to, float pixelFrom, float pixelTo) {
        // For example, value 5.5 in the range 1 to 10 over pixels 0 to 900 gives 900 * 4.5 / 9 =
        // 450. Passing yMax before yMin makes larger values move up the screen, where pixel rows
        // count downward.
        return to == from ? pixelFrom : pixelFrom + (pixelTo - pixelFrom) * (value - from) / (to - from);
    };
    if (mode != 0) setForeground(c, colour);
    // The range is clipped at both ends, so a caller may pass a first row below 0 or a last row
    // past the table.
    for (int r = std::max(first, 0); r <= last && r < t.count; r++) {
        if (t.cell(r, id, 0) < 1) continue;
        float px = 0, py = 0;
        int zOffset = 0, aOffset = 0;
        if (dims == 1) {
            if (!slice || slice->count < 1) continue;
            const float X = wrap(t.cell(r, xc), slice->count);
            // Rounds to the nearest point, so 12.4 gives 12 and 12.5 gives 13. Points count from 1
            // and rdata from 0, hence the i - 1 below.
            const int i = static_cast<int>(std::floor(X + 0.5f));
            if (i < slice->first || i > slice->last) continue;
            // A scale of 0 is replaced by 1, so the height still counts in the label's position.
            const float height = slice->rdata[static_cast<size_t>(i - 1)], scale = slice->scale ? slice->scale : 1;
            const float first1 = static_cast<float>(slice->first), last1 = static_cast<float>(slice->last);
            const float level = static_cast<float>(slice->zeroPixel) - height * scale;
            if (slice->vertical) {
                py = along(X, first1, last1, yMax, yMin);
                px = static_cast<float>(slice->zeroPixel) - height * scale - static_cast<float>(v.globalCellX);
                // A flat slice has no height to follow, so its labels line up at the edge of the
                // drawing area.
                if (slice->maxVal == slice->minVal) px = xMax;
            } else {
                px = along(X, first1, last1, xMin, xMax);
                py = level - static_cast<float>(v.globalCellY);
                if (slice->maxVal == slice->minVal) py = yMax;
            }
        } else {
            const float X = wrap(t.cell(r, xc), view.size), Y = wrap(t.cell(r, yc), view.specnum);
            if (X < view.izX1 || X > view.izX3 || Y < view.izY1 || Y > view.izY3) continue;
            if (dims >= 3) {
                const float Z = wrap(t.cell(r, zc), view.zSize);
                // The plane on show must lie within the peak's own bounds, both ends included; the
                // bounds are compared as stored, without folding.
                if (v.zPlane < t.cell(r, z1) || v.zPlane > t.cell(r, z3)) continue;
                // Signed distance in planes from the peak's rounded centre: with plane 12 on show
                // and Z at 10.4 the offset is 2. labelText receives it together with the row.
                zOffset = v.zPlane - static_cast<int>(std::floor(Z + 0.5f));
            }
            if (dims >= 4) {
                const float A = wrap(t.cell(r, ac), view.aSize);
                if (v.aPlane < t.cell(r, a1) || v.aPlane > t.cell(r, a3)) continue;
                aOffset = v.aPlane - static_cast<int>(std::floor(A + 0.5f));
            }
            const float x1 = static_cast<float>(view.izX1), x3 = static_cast<float>(view.izX3);
            const float y1 = static_cast<float>(view.izY1), y3 = static_cast<float>(view.izY3);
            px = swap ? along(Y, y1, y3, xMin, xMax) : along(X, x1, x3, xMin, xMax);
            py = swap ? along(X, x1, x3, yMax, yMin) : along(Y, y1, y3, yMax, yMin);
        }
        // XDrawString takes y as the text's baseline, so half a cell downward centres the label
        // roughly on the peak.
        const int x = static_cast<int>(px), y = static_cast<int>(py) + v.globalCellY / 2;

        const std::string text = peaks->labelText(r, lab, zOffset, aOffset);
        const int length = static_cast<int>(text.size());
        if (mode == 0) {
            // A shadow in the background colour under the label.
            setForeground(c, v.eraseColor);
            XDrawString(c.display, c.window, c.gc, x, y, text.c_str(), length);
            setForeground(c, colour);
        }
        XDrawString(c.display, c.window, c.gc, x + 1, y + 1, text.c_str(), length);
    }
    return ending();
}

// The erase comes before the variable changes, while labVal still names the column whose text is
// on screen. Only then does pull take in the new choice for the redraw.
int PeakWindows::peak_menu_proc(const std::string &item) {
    if (in_.v.verbose)
        fprintf(stderr, "%s Peak Menu '%s', Option '%s'.\n", in_.v.progName.c_str(), "Peak Labels", item.c_str());
    pkDraw2(1, 0, peaks->table.count - 1);
    if (peaks->table.varCount > 0) setVar("lab", item);
    pull();
    pkDraw2(0, 0, peaks->table.count - 1);
    return 0;
}

// Each button's label arrives here as text. pull runs first so that typed values take part in the
// action, and push runs last so that its results show; an unknown label does only these two steps.
int PeakWindows::peak_parse(const std::string &label) {
    pull();
    DisplayPeaks &p = *peaks;
    const int last = p.table.count - 1;
    if (label == "Done 1" || label == "Done 2") {
        const std::string name = label == "Done 1" ? "peak1" : "peak2";
        if (auto *popups = displayServices() ? displayServices()->popups : nullptr) popups->setFlag(name, 0);
        frameOff(name);
    } else if (label == "Reset") {
        // Erased under the old label column, before labVal changes. The push in between updates
        // the field on screen along with the item.
        pkDraw2(1, 0, last);
        p.items.labVal = "INDEX";
        push();
        pkDraw2(0, 0, p.table.count - 1);
    } else if (label == "Read") {
        p.getPeakVals();
        // The reset must come before the read, because the reverse order would clear the rows just
        // read. "Detect" keeps the same order around pkDetect.
        p.pkReset(1);
        p.pkRead(1);
        p.pkFindAvg();
    } else if (label == "Save") {
        p.getPeakVals();
        p.pkWrite(1);
    } else if (label == "Clear") {
        p.pkReset(1);
    } else if (label == "Draw" || label == "UnDraw") {
        pkDraw2(label == "UnDraw", 0, last);
    } else if (label == "Edit") {
        if (in_.view.dataExists) mouseOff(in_, 11);
    } else if (label == "Settings ...") {
        if (auto *popups = displayServices() ? displayServices()->popups : nullptr) popups->setFlag("peak2", 1);
        frameOn("peak2");
        p.setPeakVals();
    } else if (label == "Save Script") {
        p.getPeakVals();
        p.pkDetect(0, 1);
    } else if (label == "...") {
        set_peakfile_popup();
    } else if (label == "Detect") {
        p.getPeakVals();
        p.pkReset(1);
        p.pkDetect(1, 1);
        p.pkFindAvg();
    }
    push();
    return 0;
}

// tk_getOpenFile returns an empty string when the user cancels. That case, a failed script and a
// missing application all end in the cancel path, which lowers the "peakfile" flag again.
int PeakWindows::set_peakfile_popup() {
    auto *popups = displayServices() ? displayServices()->popups : nullptr;
    if (popups) popups->setFlag("peakfile", 1);
    std::string path;
    if (!in_.app || !in_.app->eval("tk_getOpenFile -title {Peak Table Selection}", &path) || path.empty())
        return peakfile_cancel_proc();
    char file[4096] = "";
    getFileName(path.c_str(), file);
    return peakfile_parse(path, file);
}

int PeakWindows::peakfile_parse(const std::string &path, const std::string &file) {
    if (in_.v.verbose) fprintf(stderr, "Peak File Event: %s %s\n", path.c_str(), file.c_str());
    char dir[4096] = ".";
    getDirName(path.c_str(), dir);
    const std::string &cwd = in_.link.cwdName;
    char here[4096] = ".";
    const bool inCwd =
        strcmp(dir, ".") == 0 || dir == cwd || (cwd == "." && getcwd(here, sizeof here) && strcmp(dir, here) == 0);
    // Takes in the other fields first, so that the push below does not put older item values over
    // what the user has typed.
    pull();
    peaks->items.tabVal = inCwd ? file : path;
    push();
    if (auto *popups = displayServices() ? displayServices()->popups : nullptr) popups->setFlag("peakfile", 0);
    return 0;
}

int PeakWindows::peakfile_cancel_proc() {
    if (in_.v.verbose) fprintf(stderr, " Canceling File Chooser for peakfile.\n");
    if (auto *popups = displayServices() ? displayServices()->popups : nullptr) popups->setFlag("peakfile", 0);
    return 0;
}

// Registers the two window builders once; a second call finds "peak1" defined and returns. The
// builders capture this and run later, when a window is made.
void PeakWindows::defineWindows() {
    auto *services = displayServices();
    if (!services || !services->popups || services->popups->defined("peak1")) return;
    services->popups->define("peak1", ".peak1", "Peak Detection", [this](tk::App &, const std::string &path) {
        // The items are prepared and pushed before the widgets exist, so the fields bound to the
        // vlpk variables show their values as soon as they appear.
        peaks->set_peak_popup();
        push();
        std::ostringstream s;
        s << "set p [vl::panel " << path << ".p]\npack $p -fill both -expand 1\n"
          << "vl::text $p {Peak Table:} ::vlpk(tab) 40 {}\nvl::button $p ... vl::pk::press\nvl::newline $p\n"
          << "vl::text $p Labels: ::vlpk(lab) 18 {}\nvl::menu $p Variables {INDEX CLUSTID} vl::pk::menu\n"
          << "vl::button $p Reset vl::pk::press\nvl::newline $p\n"
          << "foreach b {Read Save Clear Edit Draw UnDraw} {vl::button $p $b vl::pk::press}\nvl::newline $p\n"
          << "set w [vl::message $p " << tclWord(peaks->items.memText) << " -bold]\nvl::register memory $w\n"
          << "vl::newline $p\nvl::numeric $p Dimensions: ::vlpk(dim) 1 4 {}\nvl::newline $p\n"
          << "vl::button $p {Settings ...} vl::pk::press\nvl::button $p Detect vl::pk::press\n"
          << "vl::button $p Done {vl::proc::pkDone 1}\n";
        return eval(s.str());
    });
    services->popups->define("peak2", ".peak2", "Peak Detection Settings", [this](tk::App &, const std::string &path) {
        peaks->set_peak_popup();
        push();
        std::ostringstream s;
        s << "set p [vl::panel " << path << ".p]\npack $p -fill both -expand 1\n"
          << "vl::text $p {Filter Command:} ::vlpk(filt) 18 {}\nvl::text $p {Other Flags:} ::vlpk(opt) 18 {}\n"
          << "vl::newline $p\nvl::text $p Noise: ::vlpk(noise) 12 {}\n"
          << "vl::text $p {Chi2 Threshold:} ::vlpk(chi) 8 {}\nvl::newline $p\n"
          << "vl::text $p High: ::vlpk(plus) 14 {}\nvl::text $p Low: ::vlpk(minus) 14 {}\n"
          << "vl::numeric $p Contour: ::vlpk(lev) 0 129 {}\nvl::newline $p\n"
          << "vl::message $p {Detection and Interpolation Regions Sizes, +/- Pts:} -bold\nvl::newline $p\n";
        // Adds one field per axis and then ends the row. Prefix "DD", suffix ":" and key "dd" give
        // the label DDX: bound to ::vlpk(ddX); an empty prefix with "Adj:" gives XAdj:. The
        // minimum is used only by numeric fields.
        auto row = [&s](const char *prefix, const char *suffix, const char *key, bool numeric, int min) {
            for (int a = 0; a < 4; a++) {
                const std::string label = std::string(prefix) + AXES[a] + suffix;
                if (numeric)
                    s << "vl::numeric $p " << label << " ::vlpk(" << key << AXES[a] << ") " << min << " 1048576 {}\n";
                else
                    s << "vl::text $p " << label << " ::vlpk(" << key << AXES[a] << ") 5 {}\n";
            }
            s << "vl::newline $p\n";
        };
        row("DD", ":", "dd", true, 1);
        row("ID", ":", "id", true, 1);
        s << "vl::message $p {Input Region Sizes, Pts (0 for Full Region):} -bold\nvl::newline $p\n";
        row("Inc", ":", "inc", true, 0);
        s << "vl::message $p {Local Noise:}\n";
        for (int a = 0; a < 4; a++)
            s << "checkbutton [vl::child $p] -text " << AXES[a] << " -variable ::vlpk(local" << AXES[a]
              << ")\npack [lindex [winfo children [vl::row $p]] end] -side left\n";
        s << "vl::newline $p\nvl::message $p {Special Options:}\n"
          << "checkbutton [vl::child $p] -text {Sinc Detect} -variable ::vlpk(sinc)\n"
          << "pack [lindex [winfo children [vl::row $p]] end] -side left\n"
          << "checkbutton [vl::child $p] -text {Reject Noise Peaks} -variable ::vlpk(reject)\n"
          << "pack [lindex [winfo children [vl::row $p]] end] -side left\nvl::newline $p\n"
          << "vl::message $p {Sinc Detect Height Adjust, Position Tolerance, Linewidth:} -bold\nvl::newline $p\n";
        row("", "Adj:", "adj", false, 0);
        row("", "Tol:", "tol", false, 0);
        row("", "LW:", "lw", false, 0);
        s << "vl::button $p {Save Script} vl::pk::press\nvl::button $p Done {vl::proc::pkDone 2}\n";
        return eval(s.str());
    });
}

// Connects the peak table to the rest of the display. The Tcl commands are added before the
// windows are defined, since the buttons call them, and set_up_pk runs last, with the hooks and
// windows in place.
void PeakWindows::set_up() {
    in_.peaks = peaks.get();
    in_.hooks.pkDraw = [this](int erase) { return pkDraw2(erase, 0, peaks->table.count - 1); };
    if (in_.app)
        in_.app->addCommands({{"vl::pk::press",
                               [this](const tk::Words &w, std::string &) {
                                   // The word list includes the command's own name, so a single
                                   // argument makes two words.
                                   if (w.size() != 2) return TCL_ERROR;
                                   peak_parse(w[1]);
                                   return TCL_OK;
                               }},
                              {"vl::pk::menu", [this](const tk::Words &w, std::string &) {
                                   if (w.size() != 2) return TCL_ERROR;
                                   peak_menu_proc(w[1]);
                                   return TCL_OK;
                               }}});
    defineWindows();
    // Opened by its command, the window shows the values of the data on
    // show; new data bring their own noise, thresholds and axis defaults.
    in_.commands.install("K) Peak Detection", [this](int) {
        if (auto *popups = displayServices() ? displayServices()->popups : nullptr) popups->setFlag("peak1", 1);
        const int status = frameOn("peak1");
        // Reads typed fields into the items before setPeakVals works on them, and push then shows
        // the outcome. Without the pull, edits made since the last button press would be lost.
        pull();
        peaks->setPeakVals();
        push();
        return status;
    });
    // Keeps the earlier hook and calls it first, so other wrappers of readData go on working. The
    // copy is captured by value; calling through in_.hooks inside the new function would make it
    // call itself without end.
    auto read = in_.hooks.readData;
    if (read)
        in_.hooks.readData = [this, read] {
            const int status = read();
            pull();
            peaks->setPeakVals();
            peaks->setPeakNoise();
            push();
            return status;
        };
    peaks->set_up_pk();
}

}  // namespace vl::lumsket
