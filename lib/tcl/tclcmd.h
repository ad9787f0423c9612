// What every command family of the shell shares: the row of a command
// table, its registration, the words of a command as C texts for the
// argument library, usage output, results, and the stand-in for commands
// whose family is not part of this build.
//
// Every command procedure has one signature, Tcl's object-command form; the
// mode word of its table row arrives as the client data (modeOf). Usage
// texts go to standard error and leave TCL_OK with an empty result; a
// failure prints one line on standard error and returns TCL_ERROR.
#pragma once

#include <tcl.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vl::shell {

// One row of a command table: name, procedure, mode word. A table ends
// with a row whose name is null.
struct CmndEntry {
    const char *name;
    Tcl_ObjCmdProc *proc;
    intptr_t mode;
};

// Creates one command per row, in table order, the mode word as client data.
void registerCommands(Tcl_Interp *interp, const CmndEntry *table);

inline int modeOf(ClientData clientData) { return static_cast<int>(reinterpret_cast<intptr_t>(clientData)); }

// The words of a command (the name first) as C texts, ended by a null, so
// that the argument library and the handle parser can read them. The texts
// belong to the Tcl objects and live as long as the command runs.
class Words {
public:
    Words(int objc, Tcl_Obj *const objv[]);
    int argc() const { return static_cast<int>(texts_.size()) - 1; }
    char **argv() { return const_cast<char **>(texts_.data()); }
    const char *const *cargv() const { return texts_.data(); }
    const char *operator[](int i) const { return texts_[i]; }
    const char *name() const { return texts_[0]; }
    // Argument n (1 = the first after the name), or null past the end.
    const char *arg(int n) const { return n < argc() ? texts_[n] : nullptr; }
    // Arguments after the name.
    int count() const { return argc() - 1; }
    bool isHelp() const { return count() == 1 && isHelpWord(texts_[1]); }
    bool hasWord(const char *word) const;

    static bool isHelpWord(const char *word);

private:
    std::vector<const char *> texts_;
};

// Prints usage lines on standard error, each followed by a newline, with the
// first "%s" of a line replaced by the command's name; returns TCL_OK with an
// empty result. Every wrong-argument answer of the shell goes through here.
int usage(Tcl_Interp *interp, const char *name, std::initializer_list<const char *> lines);

// One failure line on standard error (the format's words as given), TCL_ERROR.
int fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The result as printf formats it (at most 1023 characters).
void setResultF(Tcl_Interp *interp, const char *format, ...) __attribute__((format(printf, 2, 3)));
void setResult(Tcl_Interp *interp, const char *text);

// Whole-text numbers: false for a text that is not entirely a (decimal)
// number, so that commands can refuse words where a number must stand.
bool parseLong(const char *text, long *value);

}  // namespace vl::shell
