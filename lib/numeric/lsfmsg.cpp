/*
 * Keeps a stack of routine names, each with a condition type and code, and one pending message
 * text shared by the levels. Parameters stored by e1sti_, e1str_ and e1stl_ are consumed by the
 * next e1mes_, so they must be set just before it. e1mes_ marks the current level and prints
 * urgent types through e1prt_. e1pop_ passes the condition down one level and decides whether to
 * print it or end the process. n1rcd_ and n1rty_ let a routine look at its own condition or that
 * of the routine that just returned.
 */
#include "numeric/lsfmsg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "numeric/nlsopt.h"

namespace vl {

namespace {

const int kMaxLevel = 50;
const size_t kMaxMessage = 255;
// Limits the summed size of the stored entries in characters, not their number.
const size_t kMaxParams = 300;

// Eight characters per type, starting with type 1, so type 6 begins at offset 40 and reads
// "WARNING ". Keep the padding when changing a name.
const char *const kTypeNames = "NOTE    ALERT   WARNING FATAL   TERMINALWARNING FATAL   ";
// Both tables are indexed by message type, with index 0 meaning no condition. Types 3 and up may
// be printed; types 4, 5 and 7 may end the process.
const bool kPrinted[8] = {false, false, false, true, true, true, true, true};
const bool kStops[8] = {false, false, false, false, true, true, false, true};

// Type -1 marks a level not in use, 0 a pushed routine without a condition. fromOutside means that
// the routine counts as called by the user's code, so its warnings and fatal errors are acted on
// when it returns.
struct Level {
    std::string name;
    int type = -1;
    int code = -1;
    bool fromOutside = false;
};

struct StoredParam {
    char form;
    int number;
    std::string text;
};

struct MessageStack {
    bool ready = false;
    int level = 1;
    // The two extra entries make index level + 1 valid even at the deepest level, since e1usr_ and
    // queryLevel access the level after the current one.
    Level levels[kMaxLevel + 2];
    std::string message;
    std::vector<StoredParam> params;
    size_t paramChars = 0;
    bool noted6 = false;
    bool noted7 = false;
};

MessageStack stack;

// Names are cut or padded to six characters so that pushes and pops compare equal whether or not
// the caller wrote the trailing blanks. Null becomes six blanks.
std::string sixChars(const char *name) {
    std::string s = name ? name : "";
    if (s.size() > 6) s.resize(6);
    s.resize(6, ' ');
    return s;
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string typeName(int type) {
    if (type < 1 || type > 7) return "UNKNOWN ";
    return std::string(kTypeNames + 8 * (type - 1), 8);
}

[[noreturn]] void endProcess() {
    std::fflush(stdout);
    std::exit(1);
}

void storeParam(char form, int k, const std::string &text) {
    std::string entryLength = std::to_string(text.size());
    // An entry is charged for its length digits and five further characters besides the text: "50"
    // costs 4 + 1 + 1 + 2 = 8.
    size_t size = 4 + entryLength.size() + 1 + text.size();
    // A parameter that no longer fits is dropped, and its placeholder then appears unfilled in the
    // message.
    if (stack.paramChars + size > kMaxParams) return;
    stack.paramChars += size;
    stack.params.push_back({form, k, text});
}

// The first match wins, so storing the same form and number twice before a message keeps the
// earlier value.
const StoredParam *findParam(char form, int number) {
    for (const auto &p : stack.params)
        if (p.form == form && p.number == number) return &p;
    return nullptr;
}

void clearParams() {
    stack.params.clear();
    stack.paramChars = 0;
}

std::string buildMessage(const std::string &text) {
    // e1prt_ looks for this prefix to avoid adding a second separator after the routine name.
    std::string out = ".  ";
    std::string tmpl = text.substr(0, kMaxMessage);
    for (size_t i = 0; i < tmpl.size();) {
        // strchr also finds the terminating null of its list, so a null character in the template
        // has to be excluded separately.
        if (i + 4 < tmpl.size() && tmpl[i] == '%' && tmpl[i + 1] == '(' && tmpl[i + 4] == ')' &&
            std::strchr("ACDIKLRSZ", tmpl[i + 2]) && tmpl[i + 2] != '\0' && tmpl[i + 3] >= '1' && tmpl[i + 3] <= '9') {
            if (const StoredParam *p = findParam(tmpl[i + 2], tmpl[i + 3] - '0')) {
                out += p->text;
                i += 5;
                continue;
            }
        }
        out += tmpl[i++];
    }
    if (out.size() > kMaxMessage) out.resize(kMaxMessage);
    return out;
}

// Splits off the first line of at most width characters: at a "%/" within
// the limit, else at the last blank before it.
std::string takeLine(std::string &rest, size_t width) {
    size_t mark = rest.find("%/");
    if (mark != std::string::npos && mark < width) {
        std::string line = rest.substr(0, mark);
        rest.erase(0, mark + 2);
        return line;
    }
    if (rest.size() <= width) {
        std::string line = rest;
        rest.clear();
        return line;
    }
    // The blank may sit at index width itself, which still leaves a line of width characters. It
    // stays at the front of rest, where e1prt_ removes it. Without a usable blank the text is cut
    // hard, so that each call shortens rest.
    size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    std::string line = rest.substr(0, cut);
    rest.erase(0, cut);
    return line;
}

void init() {
    if (stack.ready) return;
    stack.ready = true;
    stack.level = 1;
    for (auto &l : stack.levels) l = Level{};
    stack.levels[1].name = "USER  ";
    stack.levels[1].type = 0;
    stack.levels[1].code = 0;
    // Level 2 is the routine called directly from level 1, so it counts as called from outside by
    // default.
    stack.levels[2].fromOutside = true;
}

}  // namespace

int e1level() {
    init();
    return stack.level;
}

int e1init_() {
    init();
    return 0;
}

int e1psh_(const char *name) {
    init();
    // The check comes before the increment, so the message is recorded at a valid level.
    if (stack.level >= kMaxLevel) {
        e1sti_(1, kMaxLevel);
        e1mes_(LsfTerminal, 1, "Error condition in E1PSH.  Push would cause stack level to exceed %(I1). ");
        endProcess();
    }
    ++stack.level;
    Level &l = stack.levels[stack.level];
    l.name = sixChars(name);
    // Clears what an earlier routine left at this depth. fromOutside is kept, because e1usr_ may
    // have set it for this push.
    l.type = 0;
    l.code = 0;
    return 0;
}

int e1pop_(const char *name) {
    init();
    int L = stack.level;
    if (L <= 1) {
        e1stl_(1, name);
        e1mes_(LsfTerminal, 1, "Error condition in E1POP.  Cannot pop from %(L1) because stack is empty.");
        endProcess();
    }
    // Pushes and pops must pair up by name; a return path that forgets its pop is caught here at
    // the next pop and ends the process.
    if (sixChars(name) != stack.levels[L].name) {
        e1stl_(1, name);
        e1stl_(2, stack.levels[L].name.c_str());
        e1mes_(LsfTerminal, 2, "Error condition in E1POP.  %(L1) does not match the name %(L2) in the stack.");
        endProcess();
    }
    int t = stack.levels[L].type;
    if (t != 0 && t != -1) {
        bool outside = stack.levels[L].fromOutside || L == 2;
        // Notes stay at their own level, while types 2 to 7 overwrite the type and code of the
        // level below. A level without a condition leaves that one unchanged.
        if (t >= 2 && t <= 7) {
            stack.levels[L - 1].type = t;
            stack.levels[L - 1].code = stack.levels[L].code;
        }
        // This runs before the level drops, so the header and traceback name the routine being
        // left. Warnings and fatal errors print only on return to outside code.
        if (t >= 1 && t <= 7 && kPrinted[t] && (t > 4 || outside)) e1prt_();
        bool stop = false;
        if (t >= 1 && t <= 4 && outside && kStops[t]) stop = true;
        if (t == 5 && kStops[t]) stop = true;
        if ((t == 6 || t == 7) && outside && n1rgb_() == 1) stop = true;
        if (stop) endProcess();
    }
    if (L < kMaxLevel) {
        // The level after the popped one is marked unused, but the popped one keeps its type and
        // code so that n1rty_(1) and n1rcd_(1) can still read them.
        stack.levels[L + 1].type = -1;
        stack.levels[L + 1].code = -1;
    }
    stack.level = L - 1;
    return 0;
}

// Type -1 keeps the level's type and a negative code keeps its code. Type 0 or code 0 drops the
// pending message. A terminal type is printed here but does not end the process; that happens in
// e1pop_ or by an explicit endProcess.
int e1mes_(int type, int code, const char *text) {
    init();
    setFitStatus(code);
    Level &l = stack.levels[stack.level];
    if (type != -1) l.type = type;
    if (code >= 0) l.code = code;
    if (type == 0 || code == 0) {
        stack.message.clear();
        clearParams();
        return 0;
    }
    // Null, empty or single-blank text keeps the message already pending, so a routine can change
    // the type or code of a condition without rewording it.
    if (text && std::strcmp(text, "") != 0 && std::strcmp(text, " ") != 0) stack.message = buildMessage(text);
    if (l.type == 6) stack.noted6 = true;
    if (l.type == 7) stack.noted7 = true;
    if (l.type >= 5 && l.type <= 7) e1prt_();
    clearParams();
    return 0;
}

int e1sti_(int k, long value) {
    // A placeholder has room for one digit from 1 to 9, so other numbers are ignored.
    if (k < 1 || k > 9) return 0;
    storeParam('I', k, std::to_string(value));
    return 0;
}

int e1str_(int k, float value) {
    if (k < 1 || k > 9) return 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.6E", static_cast<double>(value));
    storeParam('R', k, text);
    return 0;
}

int e1stl_(int k, const char *text) {
    // The sign of k selects trimming: with k = 2 trailing blanks are removed, with k = -2 they are
    // kept, and both fill %(L2).
    int number = k < 0 ? -k : k;
    if (number < 1 || number > 9) return 0;
    std::string s = text ? text : "";
    if (s.size() > kMaxMessage) s.resize(kMaxMessage);
    if (k > 0) s = trimRight(s);
    storeParam('L', number, s);
    return 0;
}

int e1usr_(const char *onOff) {
    init();
    std::string sw = onOff ? onOff : "";
    if (sw == "ON" || sw == "on") {
        // The switch applies to the next routine pushed from here, not to the current one. OFF
        // restores the default, which is true only for level 2.
        stack.levels[stack.level + 1].fromOutside = true;
    } else if (sw == "OFF" || sw == "off") {
        stack.levels[stack.level + 1].fromOutside = (stack.level + 1 == 2);
    } else {
        e1stl_(1, sw.c_str());
        e1mes_(LsfTerminal, 1,
               "Invalid value for SWITCH in call to E1USR.  SWITCH must be set to 'ON' or "
               "'OFF'.  SWITCH = '%(L1)' ");
    }
    return 0;
}

int e1prt_() {
    init();
    if (nlsSilentErr() || stack.message.empty()) {
        stack.message.clear();
        clearParams();
        return 0;
    }
    int L = stack.level;
    int type = stack.levels[L].type;
    std::string header;
    // Only types 1 to 4 show their code: a warning with code 5 in U5LSF starts " 5 from U5LSF", a
    // type 6 warning just " from U5LSF".
    if (type >= 1 && type <= 4) header = ' ' + std::to_string(stack.levels[L].code);
    header += " from " + trimRight(stack.levels[L].name);
    if (stack.message.compare(0, 3, ".  ") != 0) header += ".  ";

    std::string rest = header + stack.message;
    std::fprintf(stderr, "\n *** %s ERROR%s\n", typeName(type).c_str(), takeLine(rest, 59).c_str());
    while (!rest.empty()) {
        if (rest[0] == ' ') rest.erase(0, 1);
        if (rest.empty()) break;
        std::fprintf(stderr, " ***          %s\n", takeLine(rest, 64).c_str());
    }

    // Below level 3 there is no chain of solver routines to show.
    if (L >= 3) {
        const char *pad = "              ";
        std::fprintf(stderr, "%sHere is a traceback of subprogram calls in reverse order:\n", pad);
        std::fprintf(stderr, "%s      Routine    Error type    Error code\n", pad);
        std::fprintf(stderr, "%s      -------    ----------    ----------\n", pad);
        for (int k = L; k >= 1; --k) {
            const Level &l = stack.levels[k];
            std::fprintf(stderr, "                    %-6.6s     %6d        %6d%s\n", l.name.c_str(), l.type, l.code,
                         (k >= 2 && !(l.fromOutside || k == 2)) ? "    (Called internally)" : "");
        }
    }
    std::fflush(stderr);
    // A printed message is used up, so a later e1prt_ during the pops does not print it again.
    stack.message.clear();
    clearParams();
    return 0;
}

namespace {

int queryLevel(int k, const char *routine, bool wantCode) {
    init();
    if (k != 0 && k != 1) {
        std::string text = std::string("The argument passed to ") + routine + " must be 0 or 1. ";
        e1mes_(LsfTerminal, 1, text.c_str());
        endProcess();
    }
    // k = 0 is the current routine; k = 1 is the one above it, normally the routine that just
    // returned.
    const Level &l = stack.levels[stack.level + k];
    return wantCode ? l.code : l.type;
}

}  // namespace

int n1rcd_(int k) { return queryLevel(k, "N1RCD", true); }
int n1rty_(int k) { return queryLevel(k, "N1RTY", false); }

// Reading a flag clears it, so a noted condition is answered once. Type 6 lets the process go on,
// type 7 ends it when e1pop_ asks.
int n1rgb_() {
    if (stack.noted6) {
        stack.noted6 = false;
        return kStops[6] ? 1 : 0;
    }
    if (stack.noted7) {
        stack.noted7 = false;
        return kStops[7] ? 1 : 0;
    }
    return 0;
}

}  // namespace vl
