// The table database's Tcl command family: one table of commands, the
// handle texts that carry objects between commands, and what the commands
// share. Every handle is checked against the registry before use: a text
// that names no live object is treated as one that names none.
#pragma once

#include <tcl.h>

#include <cstdint>
#include <string>

#include "tables/gdb.h"
#include "tcl/tclcmd.h"

namespace vl {

extern const shell::CmndEntry gdbCmndList[];

// Registers the family's commands; TCL_OK.
int Tcl_gdbAppInit(Tcl_Interp *interp);

// 1 when the text is decimal digits and white space with at least one digit.
int isObjStr(const char *text);
// The handle a text names, not checked: 0 for none or an empty text, the
// root's for a text beginning with ".".
uint64_t str2handle(const char *text);
int handle2str(uint64_t handle, char *buffer);

// The live object a handle text names (the root once the family has handed
// it out), or none.
GdbObjNode *gdbLiveObject(const char *text);

namespace gdbtcl {

// Code words of the command rows: one procedure serves the commands that
// share it, told apart by these.
enum Code : int {
    CODE_INIT = 0,
    CODE_CHECK = 1,
    CODE_CREATE = 2,
    CODE_DESTROY = 3,
    CODE_APPEND = 4,
    CODE_JOIN = 5,
    CODE_SORT = 6,
    CODE_SWAP = 7,
    CODE_REVERSE = 8,
    CODE_READ = 9,
    CODE_WRITE = 10,
    CODE_SELECT = 11,
    CODE_GETINFO = 12,
    CODE_SETINFO = 13,
    CODE_GETVAL = 14,
    CODE_SETVAL = 15,
    CODE_GETVVAL = 16,
    CODE_SETVVAL = 17,
    CODE_FIND = 18,
    CODE_NEXT = 19,
    CODE_PREV = 20,
    CODE_EAST = 21,
    CODE_WEST = 22,
    CODE_NORTH = 23,
    CODE_SOUTH = 24,
    CODE_ADDNOTE = 25,
    CODE_DELNOTE = 26,
    CODE_FIRST = 27,
    CODE_LAST = 28,
    CODE_TEST = 29,
    CODE_SPECIAL = 30,
};

// The commands' own state: whether the root has been handed out, and the
// current database.
void setRootHandedOut();
bool rootHandedOut();
GdbDBaseNode *currentDBase();
void setCurrentDBase(GdbDBaseNode *database);

// The live object of a kind, or none.
template <typename T>
T *liveAs(const char *text, int kind) {
    GdbObjNode *r = gdbLiveObject(text);
    return r && r->kind == kind ? static_cast<T *>(r->contents) : nullptr;
}

std::string handleText(const GdbObjNode *record);
inline std::string handleText(uint64_t handle) { return std::to_string(handle); }

// Calls f for every white-space separated word of a text.
template <typename F>
void forEachWord(const char *text, F f) {
    std::string word;
    for (const char *p = text ? text : ""; *p;) {
        while (*p && isspace(static_cast<unsigned char>(*p))) p++;
        const char *start = p;
        while (*p && !isspace(static_cast<unsigned char>(*p))) p++;
        if (p > start) {
            word.assign(start, static_cast<size_t>(p - start));
            f(word.c_str());
        }
    }
}

// The value word after the first occurrence of a flag, or none.
const char *optionValue(const shell::Words &w, const char *flag);
// A flag pair: the "no" form wins over the plain one, either over the default.
bool flagPair(const shell::Words &w, const char *on, const char *off, bool byDefault);
// The index of the next flag after argument n, or the argument count + 1.
int nextFlagAfter(const shell::Words &w, int n);

// Destroys an object as gdbDestroy does for scripts: a cell loses its
// value, the root empties the whole system; the current database follows.
// False for kinds that are passed over.
bool destroyObject(GdbObjNode *record, int verbose);

// The -result option: the old object named by the variable is destroyed
// only after the command has succeeded, and never when it holds the new
// result.
class ResultVar {
public:
    ResultVar(Tcl_Interp *interp, const shell::Words &w);
    void commit(const std::string &result, const GdbObjNode *made);

private:
    Tcl_Interp *interp_;
    const char *name_ = nullptr;
    uint64_t old_ = 0;
};

// The object-type lines of the create and read usage texts.
void showTypeLists(bool withVarTypes);

// The command procedures; the code word of a command's row arrives as the
// client data.
#define VL_GDB_PROC(name) int name(ClientData code, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
VL_GDB_PROC(tcl_gdbInit)
VL_GDB_PROC(tcl_gdbGetInfo)
VL_GDB_PROC(tcl_gdbSetInfo)
VL_GDB_PROC(tcl_gdbGetVal)
VL_GDB_PROC(tcl_gdbSetVal)
VL_GDB_PROC(tcl_gdbGetValByVar)
VL_GDB_PROC(tcl_gdbSetValByVar)
VL_GDB_PROC(tcl_gdbLink)
VL_GDB_PROC(tcl_gdbCreate)
VL_GDB_PROC(tcl_gdbDestroy)
VL_GDB_PROC(tcl_gdbRead)
VL_GDB_PROC(tcl_gdbWrite)
VL_GDB_PROC(tcl_gdbAppend)
VL_GDB_PROC(tcl_gdbSort)
VL_GDB_PROC(tcl_gdbBilvosta)
VL_GDB_PROC(tcl_gdbSelect)
VL_GDB_PROC(tcl_gdbFind)
VL_GDB_PROC(tcl_gdbSwap)
VL_GDB_PROC(tcl_gdbAddNote)
VL_GDB_PROC(tcl_gdbDelNote)
VL_GDB_PROC(tcl_gdbCheck)
VL_GDB_PROC(tcl_pkLabelROI)
#undef VL_GDB_PROC

}  // namespace gdbtcl

}  // namespace vl
