// Peak detection through a script that the shell runs: the spectrum is read
// region by region (in overlapping pieces when the increments ask for it)
// and the picker writes the table, which the display then reads back.
#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "display/genfile.h"
#include "display/notices.h"
#include "display/peaktab.h"
#include "format/fdatap.h"
#include "format/nmrio.h"

namespace vl::lumsket {

namespace {

// Both are indexed by the axis number: the lower case letter names the script's variables, the
// upper case one the axis labels.
constexpr char LOWER[] = "xyza";
constexpr char UPPER[] = "XYZA";

bool isNone(const std::string &text) { return strcasecmp(text.c_str(), "None") == 0; }

std::string line(const char *pattern, char c, int value) {
    char text[128];
    snprintf(text, sizeof text, pattern, c, value);
    return text;
}

std::string padded(const char *pattern, const std::string &text) {
    char out[1100];
    snprintf(out, sizeof out, pattern, text.c_str());
    return out;
}

// The detection region of one axis and how it is cut into pieces.
struct AxisRun {
    // Points first to last, both included and counted from 1. Here inc is the step from one piece
    // to the next, and extra the margin by which neighbouring pieces overlap.
    int first = 1, last = 1, inc = 1, extra = 1;
};

}  // namespace

// The settings row of a 1D table's values: the data axis of the first
// slice.
int DisplayPeaks::sliceAxisRow() const {
    const SliceRecord *slice = firstSlice();
    if (!slice) return 0;
    int row = slice->axis - 1;
    if (slice->ownHeader) {
        const float order = sliceHeader(*slice)[FDDIMORDER1];
        // A slice with its own header may number its axes differently, so the spectrum axis with
        // the same order value is sought. Without a match the slice's axis number stands.
        for (int k = 0; k < 4; k++)
            if (view_.fdata[static_cast<size_t>(FDDIMORDER1 + k)] == order) row = k;
    }
    return std::clamp(row, 0, 3);
}

// Writes the picker command for one region. Its options depend on whether detectScript calls it
// for a whole region or for one of several pieces.
std::string DisplayPeaks::pkScript(int subRegion, int pieces) const {
    const int count = std::clamp(items.dimVal, 1, 4);
    std::vector<int> rows;
    // A 1D table uses the settings of the axis its slice runs along: a slice along Z takes row 2,
    // not row 0.
    for (int k = 0; k < count; k++) rows.push_back(count == 1 ? sliceAxisRow() : k);
    auto axisLine = [&](const char *name, auto value) {
        std::string s = std::string("      ") + name;
        for (int r : rows) s += value(static_cast<size_t>(r));
        // The backslash must be the last character of the line, or Tcl ends the command there and
        // takes the next option for a new one.
        return s + " \\\n";
    };
    auto number = [](int v) { return padded(" %5s", std::to_string(v)); };
    auto text = [](const std::string &v) { return padded(" %5s", tclWord(v)); };

    std::string s = isNone(pkOptText) ? "    pkFindROI -roi 1 \\\n" : "    pkFindROI " + pkOptText + " -roi 1 \\\n";
    s += "      -sigma " + tclWord(items.noiseVal) + " -pChi " + tclWord(items.chiVal) + " -plus " +
         tclWord(items.plusVal) + " -minus " + tclWord(items.minusVal) + " \\\n";
    s += axisLine("-dx   ", [&](size_t r) { return number(items.ddVal[r]); });
    s += axisLine("-idx  ", [&](size_t r) { return number(items.idVal[r]); });
    s += axisLine("-tol  ", [&](size_t r) { return text(items.tolVal[r]); });
    s += axisLine("-hiAdj", [&](size_t r) { return text(items.adjVal[r]); });
    s += axisLine("-lw   ", [&](size_t r) { return text(items.lwVal[r]); });
    if (std::any_of(items.localNoise.begin(), items.localNoise.end(), [](bool on) { return on; })) {
        s += "      -lnAdj";
        for (int k = 0; k < count; k++)
            if (items.localNoise[static_cast<size_t>(k)]) s += std::string("   ") + UPPER[k];
        s += " \\\n";
    }
    s += "     ";
    if (items.rejectNoise) s += " -reject";
    if (pieces || subRegion) s += " -parent";
    // Pieces add to a common result and name no output table; -sinc and -out then come with the
    // closing pkFindROI in detectScript. A single region writes its table directly.
    if (pieces)
        s += " -mask -append -verb\n\n";
    else
        s += std::string(" ") + (items.sincDetect ? " -sinc" : "") + " -mask -out $thisTabName -verb\n";
    return s + "\n";
}

// Returns the whole script as text and writes nothing. The loops over the axes open from the last
// axis to X, enclose readROI and the picker, and close in reverse.
std::string DisplayPeaks::detectScript(int count, const std::string &tabName, const std::string &specName) const {
    // One number field in the table name means a table for each Z plane, made by a loop in the
    // script.
    const bool planes = getFmtCount(vars_.pkTabName.c_str()) == 1;
    const SliceRecord *slice = firstSlice();
    std::array<AxisRun, 4> run;
    run[0] = count == 1 && slice ? AxisRun{slice->first, slice->last} : AxisRun{view_.izX1, view_.izX3};
    run[1] = {view_.izY1, view_.izY3};
    run[2] = {1, view_.zSize};
    run[3] = {1, view_.aSize};
    bool pieces = false;
    for (int k = 0; k < count; k++) {
        AxisRun &a = run[static_cast<size_t>(k)];
        const auto row = static_cast<size_t>(count == 1 ? sliceAxisRow() : k);
        const int n = a.last - a.first + 1, inc = items.incVal[row];
        // An increment outside 1 to n means one piece: with 100 points, both 0 and 200 become 100.
        a.inc = inc >= 1 && inc <= n ? inc : n;
        a.extra = std::max(std::max(items.ddVal[row], 1), std::max(items.idVal[row], 1));
        pieces = pieces || a.inc != n;
    }
    // Z and A run over their full size, so only X and Y, or the range of the slice, can make this
    // a part of the data.
    const bool subRegion = count == 1 && slice ? slice->first != 1 || slice->last != slice->count
                                               : view_.izX1 != 1 || view_.izX3 != view_.size || view_.izY1 != 1 ||
                                                     view_.izY3 != view_.specnum;

    // The backslash carries the comment on for Tcl, which therefore skips the exec line. The shell
    // does not continue comments, so it runs that line and hands the script over.
    std::string s = "#!/bin/sh\n# The next line restarts using brannel \\\n";
    if (count == 1) {
        s += "exec brannel \"$0\" -notk -- \"$@\"\n\n";
    } else {
        // The shell starts in Tcl mode under its own name: Tk is asked for
        // where there is a display, and the message window is shown only
        // where Tk came up, so that the detection itself runs either way.
        s += "exec brannel \"$0\" ${DISPLAY:+-tk} -- \"$@\"\n\n";
        s += "if {$wishFlag} {\n";
        s += "message .msg -relief raised -bg blue -fg white -width 30c -text \"Detecting Peaks ...\"\n\n";
        s += "pack    .msg\nupdate\n}\n\n";
    }
    s += "set tabName  " + tclWord(tabName) + "\n";
    s += "set specName " + tclWord(specName) + "\n";
    s += "set tabCount " + std::to_string(planes ? view_.zSize : 1) + "\n\n";
    s += "set tabDir [file dirname $tabName]\n\n";
    s += "if {![file exists $tabDir]} {file mkdir $tabDir}\n\n";
    if (planes)
        s += "for {set i 1} {$i <= $tabCount} {incr i} \\\n   {\n"
             "    set thisSpecName [format $specName $i]\n"
             "    set thisTabName  [format $tabName  $i]\n\n";
    else
        s += "set thisSpecName $specName\nset thisTabName  $tabName\n\n";

    for (int k = 0; k < count; k++) {
        const AxisRun &a = run[static_cast<size_t>(k)];
        const char c = LOWER[k];
        s += line("set %c1      %d\n", c, a.first);
        s += line("set %cN      %d\n", c, a.last);
        s += line("set %cInc    %d\n", c, a.inc);
        s += line("set %cExtra  %d\n", c, a.extra);
        // The extra 1 is what ends the loop: after the last piece First becomes N + 2 - Extra, one
        // above the limit in the while test. Without it First would equal the limit and the last
        // piece would repeat for ever.
        s += "set " + std::string(1, c) + "Last   [expr $" + c + "N + $" + c + "Extra + 1]\n\n";
    }
    for (int k = count - 1; k >= 0; k--) {
        const std::string c(1, LOWER[k]);
        s += "    set " + c + "First  $" + c + "1\n\n";
        s += "while {$" + c + "First <= 1 + $" + c + "N - $" + c + "Extra} \\\n   {\n";
        // Points 1 to 100 with Inc 50 and Extra 2 have Last 103. The first piece is 1 to 54, the
        // next starts at 1 + 54 - 4 = 51 and is cut off at 103, and then First is 100, above the
        // limit of 99.
        s += "    set " + c + "Next [expr $" + c + "First+$" + c + "Inc+2*$" + c + "Extra-1]\n";
        s += "    if {$" + c + "Next > $" + c + "Last} {set " + c + "Next $" + c + "Last}\n\n";
    }
    if (count == 2)
        s += "    readROI -roi 1 \\\n       -ndim 2 -in $thisSpecName \\\n";
    else
        s += "    readROI -roi 1 -ndim " + std::to_string(count) + " -in $thisSpecName \\\n";
    for (int k = 0; k < count; k++) {
        const std::string c(1, LOWER[k]);
        s += std::string("       -") + c + " " + UPPER[k] + "_AXIS $" + c + "First $" + c + "Next           \\\n";
    }
    s += "       -verb\n\n";
    s += pkScript(subRegion, pieces);
    // Closes the loops from X outwards. Each step goes back by twice the margin, so neighbouring
    // pieces share 2 * Extra points.
    for (int k = 0; k < count; k++) {
        const std::string c(1, LOWER[k]);
        s += "    set " + c + "First [expr 1 + $" + c + "Next - 2*$" + c + "Extra]\n   }\n";
    }
    s += "\n";
    const std::string sinc = items.sincDetect ? "-sinc" : "";
    // The pieces were only appended, so this one command after all the loops writes the table.
    if (pieces) {
        s += "pkFindROI ";
        if (!isNone(pkOptText)) s += pkOptText + " ";
        s += sinc + " -nopk -clust -out $thisTabName -verb\n\n";
    }
    if (!isNone(vars_.pkFiltName)) s += "catch [exec " + vars_.pkFiltName + " $thisTabName $thisSpecName]\n";
    if (planes) s += "\n   }\n\n";
    return s + "exit\n";
}

// Writes the script and, if run is not 0, executes it and reads the table back. The result is 1
// only when the script cannot be written; the other failures are reported and give 0.
int DisplayPeaks::pkDetect(int run, int redraw) {
    if (!view_.dataExists) return 0;
    const bool planes = getFmtCount(vars_.pkTabName.c_str()) == 1;
    if (redraw) draw(1);
    const int count = items.dimVal;
    table.dimCount = count;
    if (count < 1 || count > view_.dimCount) {
        showError("Error: bad peak dimension count.");
        return 0;
    }
    if (hooks_.getFullName) hooks_.getFullName();
    setFullName(vars_, view_);
    std::string specName = view_.inName;
    if (!planes && count == 1) {
        const SliceRecord *slice = firstSlice();
        if (!slice) return 0;
        // The picker reads its data from a file, so the slice is saved first and the script gets
        // that file's name.
        if (saveSlice(*slice, sliceHeader(*slice), pk1DName.c_str()) != 0) {
            showError("Error saving 1D data.");
            return 0;
        }
        specName = pk1DName;
    } else if (!planes && count == 2) {
        char name[4096];
        // A 2D run needs the file of a single plane, so the number fields of the name are filled
        // in. If planeName fails, the name stays as it was.
        const int fields = getFmtCount(specName.c_str());
        if (fields == 2 && planeName(name, sizeof name, specName.c_str(), vars_.aPlane, vars_.zPlane) == 0)
            specName = name;
        else if (fields == 1 && planeName(name, sizeof name, specName.c_str(), view_.currentPlane, 0) == 0)
            specName = name;
    }
    if (writeFileWhole(pkScriptName, detectScript(count, vars_.pkTabName, specName)) != 0) {
        showError("Error opening pk.tcl script.");
        return 1;
    }
    // The script is started by its own name, which needs execute permission.
    execPerm(vars_, pkScriptName.c_str());
    if (!run) return 0;
    if (hooks_.setBusy) hooks_.setBusy(true);
    // The shell looks for a bare name along PATH, so "pk.tcl" becomes "./pk.tcl".
    const std::string command =
        shWord(pkScriptName.find('/') == std::string::npos ? "./" + pkScriptName : pkScriptName);
    if (doSysCall(vars_, command.c_str(), 1, [](const std::string &t) { showError(t); }) != 0)
        showError("Error Detecting Peaks.");
    else
        pkRead(redraw);
    if (hooks_.setBusy) hooks_.setBusy(false);
    return 0;
}

}  // namespace vl::lumsket
