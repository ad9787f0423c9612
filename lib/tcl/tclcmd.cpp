/*
 * Connects command procedures to Tcl: it registers them from a table, presents their arguments as
 * C texts, and gives them common ways to answer. Words borrows the texts of the Tcl objects
 * without copying them. Usage and failure texts go to standard error, while the setResult
 * functions replace the interpreter's result.
 */
#include "tcl/tclcmd.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vl::shell {

namespace {

constexpr int kTextSize = 1024;

}  // namespace

void registerCommands(Tcl_Interp *interp, const CmndEntry *table) {
    for (const CmndEntry *row = table; row->name; row++)
        Tcl_CreateObjCommand(interp, row->name, row->proc, reinterpret_cast<ClientData>(row->mode), nullptr);
}

Words::Words(int objc, Tcl_Obj *const objv[]) {
    // One slot more than the words, for the closing null that argc() leaves out of its count.
    texts_.reserve(objc + 1);
    for (int i = 0; i < objc; i++) texts_.push_back(Tcl_GetString(objv[i]));
    texts_.push_back(nullptr);
}

bool Words::isHelpWord(const char *word) { return word && strcmp(word, "-help") == 0; }

bool Words::hasWord(const char *word) const {
    for (int i = 1; i < argc(); i++)
        if (strcmp(texts_[i], word) == 0) return true;
    return false;
}

int usage(Tcl_Interp *interp, const char *name, std::initializer_list<const char *> lines) {
    for (const char *line : lines) {
        std::string text = line;
        // Only the first %s is replaced, and the line is printed as data, so other percent signs
        // appear as written.
        if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
        fprintf(stderr, "%s\n", text.c_str());
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    return TCL_ERROR;
}

void setResultF(Tcl_Interp *interp, const char *format, ...) {
    char text[kTextSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
}

void setResult(Tcl_Interp *interp, const char *text) { Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1)); }

bool parseLong(const char *text, long *value) {
    if (!text) return false;
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (end == text || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') end++;
    // Trailing blanks are allowed but nothing else: "12 " gives 12, "12x" is refused and leaves
    // the caller's value unchanged.
    if (*end) return false;
    *value = v;
    return true;
}

}  // namespace vl::shell
