// The table database's command table, handle texts, the command layer's
// state and what the commands share.
#include "tables/gdbtcl.h"

#include <cctype>
#include <cstring>

#include "core/cmndargs.h"
#include "tables/gdbpdb.h"
#include "tables/gdbstate.h"

namespace vl {

using shell::CmndEntry;
using shell::Words;

namespace gdbtcl {

int tcl_gdbSwap(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
    Tcl_ResetResult(interp);
    return TCL_OK;
}

}  // namespace gdbtcl

using namespace gdbtcl;

namespace {

// Commands that walk entries and cells get every table's made first; the
// others (reading, writing, selecting, sorting, finding, destroying,
// information, creating and notes) handle tables that keep their rows in
// column arrays themselves, or make the cells of the one table they need.
template <Tcl_ObjCmdProc *Proc>
int withCells(ClientData code, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    // Runs before the command looks at its arguments, so that handles of entries and cells can be
    // resolved. `Proc` is a template argument, which gives each wrapped command a plain function
    // of the type Tcl registers, and its code passes through unchanged.
    gdbNeedAllCells();
    return Proc(code, interp, objc, objv);
}

}  // namespace

// clang-format off
const CmndEntry gdbCmndList[] = {
    {"gdbInit",          tcl_gdbInit,                     CODE_INIT},
    {"gdbFirst",         tcl_gdbGetInfo,                  CODE_FIRST},
    {"gdbLast",          tcl_gdbGetInfo,                  CODE_LAST},
    {"gdbGetInfo",       tcl_gdbGetInfo,                  CODE_GETINFO},
    {"gdbSetInfo",       withCells<tcl_gdbSetInfo>,       CODE_SETINFO},
    {"gdbGetVal",        withCells<tcl_gdbGetVal>,        CODE_GETVAL},
    {"gdbSetVal",        withCells<tcl_gdbSetVal>,        CODE_SETVAL},
    {"gdbTestVal",       withCells<tcl_gdbGetVal>,        CODE_TEST},
    {"gdbGet",           withCells<tcl_gdbGetValByVar>,   CODE_GETVVAL},
    {"gdbSet",           withCells<tcl_gdbSetValByVar>,   CODE_SETVVAL},
    {"gdbTest",          withCells<tcl_gdbGetValByVar>,   CODE_TEST},
    {"gdbGetValByVar",   withCells<tcl_gdbGetValByVar>,   CODE_GETVVAL},
    {"gdbSetValByVar",   withCells<tcl_gdbSetValByVar>,   CODE_SETVVAL},
    {"gdbNext",          withCells<tcl_gdbLink>,          CODE_NEXT},
    {"gdbPrev",          withCells<tcl_gdbLink>,          CODE_PREV},
    {"gdbEast",          withCells<tcl_gdbLink>,          CODE_EAST},
    {"gdbWest",          withCells<tcl_gdbLink>,          CODE_WEST},
    {"gdbNorth",         withCells<tcl_gdbLink>,          CODE_NORTH},
    {"gdbSouth",         withCells<tcl_gdbLink>,          CODE_SOUTH},
    {"gdbCreate",        tcl_gdbCreate,                   CODE_CREATE},
    {"gdbDestroy",       tcl_gdbDestroy,                  CODE_DESTROY},
    {"gdbFree",          tcl_gdbDestroy,                  CODE_DESTROY},
    {"gdbRead",          tcl_gdbRead,                     CODE_READ},
    {"gdbWrite",         tcl_gdbWrite,                    CODE_WRITE},
    {"gdbAppend",        withCells<tcl_gdbAppend>,        CODE_APPEND},
    {"gdbJoin",          withCells<tcl_gdbAppend>,        CODE_JOIN},
    {"gdbSort",          tcl_gdbSort,                     CODE_SORT},
    {"gdbBilvosta",      tcl_gdbBilvosta,                 CODE_SORT},
    {"gdbSelect",        tcl_gdbSelect,                   CODE_SELECT},
    {"gdbFind",          tcl_gdbFind,                     CODE_FIND},
    {"gdbFindByName",    tcl_gdbFind,                     CODE_FIND},
    {"gdbSwap",          tcl_gdbSwap,                     CODE_SWAP},
    {"gdbReverse",       tcl_gdbSwap,                     CODE_REVERSE},
    {"gdbAddNote",       tcl_gdbAddNote,                  CODE_ADDNOTE},
    {"gdbDelNote",       tcl_gdbDelNote,                  CODE_DELNOTE},
    {"gdbSpecial",       withCells<tcl_gdbSpecial>,       CODE_SPECIAL},
    {"gdbCheck",         withCells<tcl_gdbCheck>,         CODE_CHECK},
    {"pkLabelROI",       withCells<tcl_pkLabelROI>,       CODE_INIT},
    {nullptr,            nullptr,                         0},
};
// clang-format on

int Tcl_gdbAppInit(Tcl_Interp *interp) {
    // The row with the null name ends the table, so new commands belong before it. Commands that
    // share a function, such as gdbNext and gdbPrev, differ in their code.
    shell::registerCommands(interp, gdbCmndList);
    return TCL_OK;
}

// Accepts digits and white space with at least one digit: "12" and " 12 " pass, while "", "  ",
// "-3" and "0x1F" do not. It tests the form alone, not whether such an object exists.
int isObjStr(const char *text) {
    if (!text) return 0;
    bool digit = false;
    for (const char *p = text; *p; p++) {
        // The cast matters because isdigit and isspace are undefined for the negative values a
        // plain char can take.
        if (isdigit(static_cast<unsigned char>(*p)))
            digit = true;
        else if (!isspace(static_cast<unsigned char>(*p)))
            return 0;
    }
    return digit;
}

// Zero stands for "names nothing" throughout: handles in the table start at 2, and 1 is the
// root's.
uint64_t str2handle(const char *text) {
    if (!text || !*text) return 0;
    if (text[0] == '.') return gdbRootHandle();
    if (!isObjStr(text)) return 0;
    // Words longer than the commands hold name nothing.
    if (strlen(text) >= GDB_TEXTLEN) return 0;
    // Leading blanks are skipped and reading stops at the first character after the digits, so "12
    // 34" gives 12.
    return strtoull(text, nullptr, 10);
}

int handle2str(uint64_t handle, char *buffer) {
    // The caller's buffer must have room for GDB_TEXTLEN characters, whatever the handle's length.
    snprintf(buffer, GDB_TEXTLEN, "%lu", static_cast<unsigned long>(handle));
    return 0;
}

GdbObjNode *gdbLiveObject(const char *text) {
    const uint64_t handle = str2handle(text);
    if (!handle) return nullptr;
    // The root is found only once a command has handed it out; until then its handle names
    // nothing, whether written as a dot or as a number.
    if (handle == gdbRootHandle()) return rootHandedOut() ? gdbGetRootObject() : nullptr;
    return gdbGetObjectByHandle(handle);
}

namespace gdbtcl {

namespace {

// The command layer's state: one set per process, as the shell has one
// database system.
struct CommandState {
    bool rootHandedOut = false;
    // Kept as a handle and not as a pointer: handles are not reused, so a database destroyed
    // elsewhere is simply no longer found, where a pointer would dangle.
    uint64_t currentDBase = 0;
};

CommandState &commandState() {
    static CommandState state;
    return state;
}

}  // namespace

void setRootHandedOut() { commandState().rootHandedOut = true; }
bool rootHandedOut() { return commandState().rootHandedOut; }

GdbDBaseNode *currentDBase() {
    GdbObjNode *r = gdbGetObjectByHandle(commandState().currentDBase);
    // The kind is checked before the cast, because `contents` is untyped.
    return r && r->kind == GDB_DBASE ? static_cast<GdbDBaseNode *>(r->contents) : nullptr;
}

void setCurrentDBase(GdbDBaseNode *database) { commandState().currentDBase = database ? database->obj->handle : 0; }

std::string handleText(const GdbObjNode *record) { return record ? std::to_string(record->handle) : "0"; }

const char *optionValue(const Words &w, const char *flag) {
    const int at = flagLoc(w.argc(), w.cargv(), flag);
    // Null when the flag is absent or is the last argument. The word after it is returned as it
    // stands, even if it looks like a flag.
    return at > 0 && at + 1 < w.argc() ? w[at + 1] : nullptr;
}

bool flagPair(const Words &w, const char *on, const char *off, bool byDefault) {
    // The negative flag is tested first, so with -abs and -noabs together the answer is false.
    if (flagLoc(w.argc(), w.cargv(), off)) return false;
    if (flagLoc(w.argc(), w.cargv(), on)) return true;
    return byDefault;
}

int nextFlagAfter(const Words &w, int n) {
    for (int i = n + 1; i < w.argc(); i++)
        if (isFlag(w[i])) return i;
    // Without a further flag the end of the arguments is returned, so callers can loop from n + 1
    // up to this value in either case. With a flag at 3 and the next at 6, the words between are 4
    // and 5.
    return w.argc();
}

bool destroyObject(GdbObjNode *record, int verbose) {
    if (!record) return false;
    void *c = record->contents;
    switch (record->kind) {
    case GDB_ROOT:
        gdbDestroyAll(verbose);
        setCurrentDBase(nullptr);
        return true;
    // A cell belongs to its row and column, so only its value is destroyed and the cell itself
    // stays.
    case GDB_CELL: gdbDestroyData(static_cast<GdbCellNode *>(c)->data); return true;
    case GDB_ENTRY: gdbDestroyEntry(static_cast<GdbEntryNode *>(c)); return true;
    case GDB_VARIABLE: gdbDestroyVariable(static_cast<GdbVarNode *>(c)); return true;
    case GDB_TABLE: gdbDestroyTable(static_cast<GdbTableNode *>(c)); return true;
    case GDB_DBASE:
        // Must come before the destruction, since currentDBase looks the database up by its handle
        // and would no longer find it afterwards.
        if (currentDBase() == c) setCurrentDBase(nullptr);
        gdbDestroyDBase(static_cast<GdbDBaseNode *>(c));
        return true;
    case GDB_TEXT: gdbDestroyText(static_cast<GdbTextNode *>(c)); return true;
    default: return false;
    }
}

ResultVar::ResultVar(Tcl_Interp *interp, const Words &w) : interp_(interp), name_(optionValue(w, "-result")) {
    if (!name_) return;
    const char *value = Tcl_GetVar(interp_, name_, 0);
    // Only the text of a live object's handle is remembered; other contents of the variable are
    // simply overwritten in commit. The handle is kept, not the pointer, as the command may
    // destroy the object meanwhile.
    if (value && isObjStr(value) && gdbLiveObject(value)) old_ = str2handle(value);
}

void ResultVar::commit(const std::string &result, const GdbObjNode *made) {
    if (!name_) return;
    Tcl_SetVar(interp_, name_, result.c_str(), 0);
    // Looked up afresh, because the old object may have gone since the constructor ran.
    GdbObjNode *old = old_ ? gdbGetObjectByHandle(old_) : nullptr;
    if (!old) return;
    // The old object stays if it is the new one or one of its parents. If the variable held a
    // database and the new table was made in it, destroying the database would take the table
    // along.
    for (const GdbObjNode *r = made; r; r = gdbGetParentObject(r))
        if (r == old) return;
    destroyObject(old, 0);
}

void showTypeLists(bool withVarTypes) {
    // Both lists end with a row whose name is null.
    for (const KeywordList *row = gdbObjTypeList; row->name; row++)
        fprintf(stderr, " %-14s % 2.0f\n", row->name, static_cast<double>(row->value));
    if (!withVarTypes) return;
    fputs("Variable Types:\n", stderr);
    for (const KeywordList *row = gdbVarTypeList; row->name; row++)
        fprintf(stderr, " %-14s % 2.0f\n", row->name, static_cast<double>(row->value));
}

}  // namespace gdbtcl

}  // namespace vl
