/*
 * Stores the processing panel's settings in a text parameter file, loads them back and supplies
 * their start values. Saving writes a fixed run of general keys and then one macro table for each
 * of the four axes; loading splits a line into words and looks up the first among the general
 * keys, then in that same table. Loading fills only items that already exist, so
 * setExtraPanelDefaults has to run first. Both directions return a count, or -1 after a notice.
 */
#include "display/procparm.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/inquire.h"

namespace vl::lumsket {

namespace {

constexpr const char *VERSION_TEXT = "Version 12.1 2025.092.15.17";
constexpr const char *NO_LABELS = "";

// The per-axis keys in the order written: name, member, label list.
#define VL_AXIS_KEYS(T, I)                                    \
    T("Q1", q1)                                               \
    T("Q2", q2)                                               \
    I("Q3", q3, NO_LABELS)                                    \
    T("ELB", elb)                                             \
    T("GLB", glb)                                             \
    T("GOFF", goff)                                           \
    I("ZF", zf, NO_LABELS)                                    \
    I("ZF_AUTO", zfAuto, NO_LABELS)                           \
    T("P0", p0)                                               \
    T("P1", p1)                                               \
    I("LP_FLAG_VAL", lpFlag, NO_LABELS)                       \
    I("LP_VAL", lpMode, "fb f b mir")                         \
    I("LP_ORD", lpOrder, NO_LABELS)                           \
    I("BASE_VAL", base, "None ord=0 ord=1 ord=2 ord=3 ord=4") \
    I("FT_VAL", ft, "None neg alt neg,alt")

// A letter's position is its index in ProcPanel::axis, for reading as well as writing: y is 1, a
// is 3.
constexpr const char *AXIS_LETTERS = "xyza";

std::vector<std::string> tokens(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Joins the words with single blanks, so runs of blanks or tabs in the file shrink to one. With no
// word at first or beyond, the result is empty.
std::string restFrom(const std::vector<std::string> &words, size_t first) {
    std::string text;
    for (size_t i = first; i < words.size(); i++) text += (i > first ? " " : "") + words[i];
    return text;
}

bool same(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// A missing item stays missing: the value is dropped and count is not raised, which is how
// applyAxis learns that nothing was stored.
void setText(TextItem &item, const std::string &value, int &count) {
    if (!item) return;
    item = value;
    count++;
}

void setInt(IntItem &item, const std::string &value, int &count) {
    if (!item) return;
    item = atoi(value.c_str());
    count++;
}

// Applies a global or X-only keyword; false when the keyword is none of them.
bool applyGlobal(ProcPanel &p, const std::string &key, const std::vector<std::string> &w, int &count) {
    // A keyword standing alone gives an empty value, which clears a text item and, as atoi finds
    // no digits, sets a number to 0.
    const std::string value = w.size() > 1 ? w[1] : "";
    // Both keys are accepted and counted but change nothing, so a file saved in the other NUS mode
    // leaves nusFlag as it was.
    if (same(key, "VERSION") || same(key, "NUS_FLAG")) {
        count++;
    } else if (same(key, "EXTRAP_VAL")) {
        setInt(p.extrap, value, count);
    } else if (same(key, "NUS_RECON_VAL")) {
        setInt(p.nusRecon, value, count);
    } else if (same(key, "yzFlag")) {
        setInt(p.exchange, value, count);
    } else if (same(key, "ftScriptName")) {
        // Saving writes None for a blank script name, so None becomes the start-up name here.
        setText(p.ftScript, same(value, "None") ? "nmr_ft.com" : value, count);
    } else if (same(key, "nusScriptName")) {
        setText(p.nusScript, same(value, "None") ? "nmr_nus.com" : value, count);
    } else if (same(key, "auxArgs")) {
        // Arguments can be several words, so the rest of the line is taken, here and for
        // stripArgs; value alone would cut "-ns 128" down to "-ns".
        const std::string rest = restFrom(w, 1);
        setText(p.scriptAux, same(rest, "None") ? "" : rest, count);
    } else if (same(key, "stripArgs")) {
        setText(p.stripArgs, restFrom(w, 1), count);
    } else if (key[0] != 'x') {
        return false;  // the X-only keys below need the axis letter in lower case
    } else if (same(key, "xSOL")) {
        setInt(p.xSol, value, count);
    } else if (same(key, "xEXTX1")) {
        setText(p.xExtX1, value, count);
    } else if (same(key, "xEXTXN")) {
        setText(p.xExtXN, value, count);
    } else if (same(key, "xBASE_FT1_VAL")) {
        setInt(p.xBaseInit, value, count);
    } else {
        return false;
    }
    return true;
}

// True only when a value was stored: an unknown name and a missing item both give false.
bool applyAxis(AxisItems &a, const std::string &name, const std::string &value, int &count) {
    const int before = count;
#define VL_READ_TEXT(KEY, MEMBER) \
    if (same(name, KEY)) setText(a.MEMBER, value, count);
#define VL_READ_INT(KEY, MEMBER, LABELS) \
    if (same(name, KEY)) setInt(a.MEMBER, value, count);
    // Expands to one comparison per table row. Saving uses the same rows, so a key added to the
    // table is both read and written.
    VL_AXIS_KEYS(VL_READ_TEXT, VL_READ_INT)
#undef VL_READ_TEXT
#undef VL_READ_INT
    return count > before;
}

void notify(const ParmHooks &hooks, const std::string &text) {
    if (hooks.notice)
        hooks.notice(text);
    else
        fprintf(stderr, "Lumsket Error: %s\n", text.c_str());
}

}  // namespace

// Clears nusFlag along with the items. As exists is false again, loading and saving return 0 at
// once until the defaults are set.
int set_extra_panel_null(ProcPanel &panel) {
    panel = ProcPanel{};
    return 0;
}

int setExtraPanelDefaults(ProcPanel &p) {
    p.exists = true;
    p.ftScript = "nmr_ft.com";
    p.nusScript = "nmr_nus.com";
    p.scriptAux = "";
    p.stripArgs = "-ns 128";
    p.exchange = 0;
    // nusFlag must be set before this call, because the start value is taken from it: 1 with NUS,
    // 0 without.
    p.extrap = p.nusFlag ? 1 : 0;
    p.nusRecon = 0;
    p.xSol = 0;
    p.xExtX1 = "0%";
    p.xExtXN = "100%";
    for (int i = 0; i < 4; i++) {
        AxisItems &a = p.axis[i];
        a.q1 = "0.5";
        a.q2 = "0.95";
        // axisProcParms has the same 2 for X and 1 for the other axes as the values that need no
        // option; change both places together.
        a.q3 = i == 0 ? 2 : 1;
        a.elb = a.glb = a.goff = a.p0 = a.p1 = "0.0";
        a.zf = 1;
        a.zfAuto = 1;
        a.lpFlag = 0;
        a.lpMode = 0;
        a.lpOrder = 8;
        a.base = 0;
        a.ft = 0;
    }
    return 0;
}

// A missing or blank item is written as None, so the line still has a value word. Keywords fill 15
// columns either way: the axis letter plus 14, or 15 without a letter.
int writePanelValue(FILE *stream, char axisLetter, const char *name, const TextItem &item) {
    const bool hasToken = item && item->find_first_not_of(" \t\n") != std::string::npos;
    const char *value = hasToken ? item->c_str() : "None";
    if (axisLetter)
        fprintf(stream, "%c%-14s %s\n", axisLetter, name, value);
    else
        fprintf(stream, "%-15s %s\n", name, value);
    return 0;
}

int writePanelValueI(FILE *stream, char axisLetter, const char *name, const char *labels, const IntItem &item) {
    const std::vector<std::string> list = tokens(labels ? labels : "");
    std::string suffix;
    const int v = item ? *item : 0;
    if (!list.empty()) {
        // The label only helps people reading the file; loading uses the number. With the LP_VAL
        // list, 1 is written as "1 f", 7 as "7 None" and a missing item as "0 None".
        const bool inList = item && v >= 0 && v < static_cast<int>(list.size());
        suffix = " " + (inList ? list[static_cast<size_t>(v)] : std::string("None"));
    }
    if (axisLetter)
        fprintf(stream, "%c%-14s %d%s\n", axisLetter, name, v, suffix.c_str());
    else
        fprintf(stream, "%-15s %d%s\n", name, v, suffix.c_str());
    return 0;
}

int read_extra_panel(ProcPanel &p, const char *path, const ParmHooks &hooks) {
    if (!p.exists || !path || same(path, "None")) return 0;
    if (!fileExists(path)) {
        notify(hooks, std::string("Error Finding Processing Parameter File ") + path);
        return -1;
    }
    FILE *in = fopen(path, "r");
    if (!in) {
        notify(hooks, std::string("Error Opening Processing Parameter Input ") + path);
        return -1;
    }
    int count = 0;
    char buffer[1024];
    while (fgets(buffer, 1023, in)) {
        const std::vector<std::string> w = tokens(buffer);
        if (w.empty()) continue;
        const std::string &key = w[0];
        const char *letter = strchr(AXIS_LETTERS, key[0]);
        const int axis = letter && key[0] ? static_cast<int>(letter - AXIS_LETTERS) : -1;
        // General keys must be tried first because yzFlag and auxArgs start with axis letters:
        // yzFlag would otherwise be looked up as zFlag of axis y.
        if (applyGlobal(p, key, w, count)) continue;
        if (axis < 0) continue;
        const std::string name = key.substr(1);
        if (!applyAxis(p.axis[static_cast<size_t>(axis)], name, w.size() > 1 ? w[1] : "", count) && hooks.verbose)
            fprintf(stderr, "Read Proc Params Skipping Parameter: %s Dim: %d\n", name.c_str(), axis);
    }
    fclose(in);
    // Runs after a completed read even if no line was applied, but not after a failed open.
    if (hooks.updateAutoProcOutNames) hooks.updateAutoProcOutNames();
    return count;
}

int save_extra_panel(const ProcPanel &p, const char *path, const ParmHooks &hooks) {
    if (!p.exists || !path || same(path, "None")) return 0;
    // Opening for writing empties an existing file at once, so its old settings are gone even if a
    // later write fails.
    FILE *out = fopen(path, "w");
    if (!out) {
        notify(hooks, std::string("Error Opening Processing Parameter Output ") + path);
        return -1;
    }
    int lines = 0;
    auto text = [&](char letter, const char *name, const TextItem &item) {
        writePanelValue(out, letter, name, item);
        lines++;
    };
    auto integer = [&](char letter, const char *name, const char *labels, const IntItem &item) {
        writePanelValueI(out, letter, name, labels, item);
        lines++;
    };
    text(0, "VERSION", std::string(VERSION_TEXT));
    integer(0, "NUS_FLAG", NO_LABELS, p.nusFlag ? 1 : 0);
    text(0, "ftScriptName", p.ftScript);
    text(0, "nusScriptName", p.nusScript);
    text(0, "auxArgs", p.scriptAux);
    text(0, "stripArgs", p.stripArgs);
    integer(0, "yzFlag", NO_LABELS, p.exchange);
    integer('x', "SOL", "Auto SOL POLY,time NULL", p.xSol);
    text('x', "EXTX1", p.xExtX1);
    text('x', "EXTXN", p.xExtXN);
    integer('x', "BASE_FT1_VAL", "None ord=0 ord=1 ord=2 ord=3 ord=4", std::nullopt);
    // The two label lists are offset by one: IST is 0 in the NUS_RECON_VAL list but 1 in the
    // EXTRAP_VAL list, which starts with None. In NUS mode extrap is written as a bare number.
    if (p.nusFlag) {
        integer(0, "EXTRAP_VAL", NO_LABELS, p.extrap);
        integer(0, "NUS_RECON_VAL", "IST Wendrix Drevik HMSIST NESTA MAXENT", p.nusRecon);
    } else {
        integer(0, "EXTRAP_VAL", "None IST Wendrix Drevik HMSIST NESTA MAXENT", p.extrap);
    }
    for (int i = 0; i < 4; i++) {
        const AxisItems &a = p.axis[static_cast<size_t>(i)];
        const char letter = AXIS_LETTERS[i];
#define VL_WRITE_TEXT(KEY, MEMBER) text(letter, KEY, a.MEMBER);
#define VL_WRITE_INT(KEY, MEMBER, LABELS) integer(letter, KEY, LABELS, a.MEMBER);
        VL_AXIS_KEYS(VL_WRITE_TEXT, VL_WRITE_INT)
#undef VL_WRITE_TEXT
#undef VL_WRITE_INT
    }
    // A full disk must not pass for a saved file.
    const bool failed = ferror(out) != 0;
    // Buffered text may reach the disk only in fclose, so its result counts too. It stands first
    // in the condition so that the stream is closed even when ferror has already reported a
    // failure.
    if (fclose(out) != 0 || failed) {
        notify(hooks, std::string("Error Writing Processing Parameter Output ") + path);
        return -1;
    }
    // 72 lines without NUS and 73 with it: 11 general ones, one or two for extrapolation and 15
    // for each of four axes. Loading them into a panel with default values returns one less, since
    // xBaseInit does not exist there.
    return lines;
}

}  // namespace vl::lumsket
