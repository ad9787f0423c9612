// gdbGetInfo, gdbFirst, gdbLast and gdbSetInfo.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "tables/gdbfile.h"
#include "tables/gdbinfo.h"
#include "tables/gdbtcl.h"

namespace vl::gdbtcl {

using shell::setResult;
using shell::Words;

namespace {

// The parameter lists side by side, one row per line, until all have ended.
void showParmColumns(std::initializer_list<const char *> headers, std::initializer_list<const GdbInfoParm *> lists) {
    // Each column is a space and a field at least ten wide, so a header shorter than that leaves
    // its column the same width as a longer one.
    for (const char *h : headers) fprintf(stderr, " %-10s", h);
    fputc('\n', stderr);
    // This copy holds one cursor per list, and each cursor moves on its own because the lists
    // differ in length.
    std::vector<const GdbInfoParm *> rows(lists);
    for (;;) {
        bool any = false;
        // A list ends at the row whose name is null. Printing goes on while at least one cursor
        // has not reached that row.
        for (const GdbInfoParm *r : rows) any |= r->name != nullptr;
        if (!any) break;
        fputs("  ", stderr);
        // Taken by reference, so that r++ below moves the cursor kept in rows and not a copy of
        // it. With a copy the loop would print the first row for ever.
        for (const GdbInfoParm *&r : rows) {
            std::string text;
            // A finished list stays on its end row and prints an empty padded field, which keeps
            // the columns to its right in place.
            if (r->name) {
                text = r->listed ? r->name : std::string("(") + r->name + ")";
                r++;
            }
            fprintf(stderr, " %-10s", text.c_str());
        }
        fputc('\n', stderr);
    }
    fputc('\n', stderr);
}

// The text goes to stderr, while the Tcl result is left empty with TCL_OK, so a script that asks
// for help sees no error. The mode decides whether the section on default parameters appears.
int getInfoUsage(Tcl_Interp *interp, const char *name, int code) {
    fputs("Get information about an object:\n", stderr);
    fprintf(stderr, " %s objectHandle\n", name);
    fputs("Return information as an array:\n", stderr);
    fputs(" -array tclArrayName    Array used to store results.\n", stderr);
    fputs("Return information in result list:\n", stderr);
    fputs(" -parms parmNames       Parameters to list.\n", stderr);
    if (code == CODE_FIRST || code == CODE_LAST) {
        const bool first = code == CODE_FIRST;
        fprintf(stderr, "Default Parameters are %s items of object:\n", first ? "first" : "last");
        fprintf(stderr, "  For root:       %s dBase\n", first ? "first" : "last");
        fprintf(stderr, "  For dBase:      %s table\n", first ? "first" : "last");
        fprintf(stderr, "  For table:      %s entry\n", first ? "first" : "last");
        fprintf(stderr, "  For entry:      %s cell\n", first ? "first" : "last");
        fprintf(stderr, "  For variable:   %s cell\n", first ? "first" : "last");
        fputs("  For cell:       value\n", stderr);
        fputs("  For text:       value\n", stderr);
    }
    fputs("Parameter Names:\n", stderr);
    showParmColumns({"table:", "variable:", "entry:", "cell:"},
                    {tabParmList, varParmList, entryParmList, cellParmList});
    showParmColumns({"dBase:", "text:", "root:"}, {dBaseParmList, textParmList, rootParmList});
    fputs("\n", stderr);
    fputs("Notes:\n", stderr);
    fputs(" Parameters listed in parenthesis () above are\n", stderr);
    fputs(" only available through the -parm option.\n", stderr);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// The parameter of a kind that gdbFirst or gdbLast gives by default.
const char *defaultItem(int kind, bool first) {
    switch (kind) {
    case GDB_ROOT: return first ? "dBase" : "dBaseN";
    case GDB_DBASE: return first ? "table" : "tableN";
    case GDB_TABLE: return first ? "entry" : "entryN";
    // Entries and variables both lead to cells, one along the row and the other down the column,
    // so they share an answer.
    case GDB_ENTRY:
    case GDB_VARIABLE: return first ? "cell" : "cellN";
    default: return "value";
    }
}

// A result that is one braced list, and nothing else, loses its braces.
void unbrace(std::string &text) {
    if (text.size() < 2 || text.front() != '{') return;
    // After the loop below, last is one past the final character that is not a control character,
    // so a newline after the closing brace does not hide it.
    size_t last = text.size();
    while (last > 0 && iscntrl(static_cast<unsigned char>(text[last - 1]))) last--;
    if (last == 0 || text[last - 1] != '}') return;
    // The braces are counted over the whole text. "{a b}" has one of each and becomes " a b ",
    // while "{a} {b}" has two of each and stays as it is, since its outer braces belong to
    // different items.
    size_t open = 0, close = 0;
    for (char c : text) {
        open += c == '{';
        close += c == '}';
    }
    if (open != 1 || close != 1) return;
    text.front() = ' ';
    text[last - 1] = ' ';
}

// The copy is made before the old text is released, so a failed allocation leaves the note
// unchanged.
void setNoteText(GdbTextNode *note, const char *value) {
    char *copy = gdbDupText(value);
    if (!copy) return;
    // Only a text with a positive ownedSize is given back here; otherwise the pointer is just
    // replaced. The size kept below includes the terminator, which matches what gdbDupText added
    // to the tally.
    if (note->ownedSize > 0) gdbDeAlloc(note->text, note->ownedSize);
    note->text = copy;
    note->ownedSize = static_cast<int64_t>(strlen(copy)) + 1;
}

}  // namespace

// One function serves the plain, first and last forms of the command, told apart by the mode in
// the client data. The -array option fills a Tcl array, while the default item and -parms build
// the result, and one call may use all of them.
int tcl_gdbGetInfo(ClientData code, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const int mode = shell::modeOf(code);
    if (w.count() < 1 || w.isHelp()) return getInfoUsage(interp, w.name(), mode);
    Tcl_ResetResult(interp);
    // A handle that yields no object leaves the list null as well, so it fails with the same
    // message as a kind that has no parameters.
    GdbObjNode *obj = gdbLiveObject(w.arg(1));
    const GdbInfoParm *list = obj ? gdbInfoParms(obj->kind) : nullptr;
    if (!list) return shell::fail("GDB/TCL Error (getInfo) bad object type.");
    // The root is let through because initSystem leaves its contents null.
    if (obj->kind != GDB_ROOT && !obj->contents) return shell::fail("GDB/TCL Error (getInfo) null item.");

    std::string value;
    if (const char *array = optionValue(w, "-array")) {
        for (const GdbInfoParm *p = list; p->name; p++) {
            // Parameters not marked as listed, shown in parentheses by the usage text, are left
            // out of the array and have to be named with -parms.
            if (!p->listed) continue;
            gdbGetObjectInfo(obj, p->name, value);
            Tcl_SetVar2(interp, array, p->name, value.c_str(), 0);
        }
    }
    std::string result;
    // The separator depends on the result so far, so leading empty values add no space in front of
    // the first real one.
    auto append = [&](const char *parm) {
        gdbGetObjectInfo(obj, parm, value);
        if (!result.empty()) result += ' ';
        result += value;
    };
    // The default item precedes whatever -parms asks for: the first form on a table with "-parms
    // name" gives the entry, then the name.
    if (mode == CODE_FIRST || mode == CODE_LAST) append(defaultItem(obj->kind, mode == CODE_FIRST));
    // An index of 0 means the flag is absent, which is unambiguous because word 0 is the command's
    // own name.
    if (const int at = flagLoc(w.argc(), w.cargv(), "-parms")) {
        // The names run up to the next flag, so other options may follow them. Each word goes
        // through forEachWord, which hands its names to append.
        const int end = nextFlagAfter(w, at);
        for (int i = at + 1; i < end; i++) forEachWord(w[i], append);
    }
    // This has to wait until every value is appended, since only the finished result shows whether
    // it is a single braced list.
    unbrace(result);
    setResult(interp, result.c_str());
    return TCL_OK;
}

// The result is "0" when the object's kind can be set and "1" with TCL_ERROR when it cannot.
// Options that do not apply to the kind are ignored: -value on a table changes nothing and still
// gives "0".
int tcl_gdbSetInfo(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 1 || w.isHelp()) {
        shell::usage(interp, w.name(),
                     {"Set properties of a database object: ", " %s objectHandle", "Properties and Options:",
                      " -name    oName   A name for the object.", " -varFmt  vFmt    Variable format (variables only).",
                      " -value   val     Object value (text or cell only)."});
        setResult(interp, "0");
        return TCL_OK;
    }
    setResult(interp, "0");
    GdbObjNode *obj = gdbLiveObject(w.arg(1));
    const char *name = optionValue(w, "-name");
    const char *format = optionValue(w, "-varFmt");
    const char *value = optionValue(w, "-value");
    void *c = obj ? obj->contents : nullptr;
    // A missing object and one without contents both become GDB_NULL, so they reach the default
    // branch and c is not null in the other cases.
    switch (obj && c ? obj->kind : GDB_NULL) {
    case GDB_CELL: {
        auto *cell = static_cast<GdbCellNode *>(c);
        if (!value) break;
        // The word "(Null)", in upper or lower case, empties the cell by destroying its data
        // instead of storing the word as text.
        if (strcasecmp(value, "(Null)") == 0) {
            gdbDestroyData(cell->data);
        } else {
            // The text is converted by the type of the cell's column, so the value and size passed
            // on match what that column holds. A cell without a variable converts as GDB_VAR_NULL.
            GdbValue v;
            const int64_t size = gdbStr2Val(value, &v, cell->var ? cell->var->type : GDB_VAR_NULL);
            gdbSetCellValueL(cell, &v, size);
        }
        break;
    }
    case GDB_VARIABLE:
        if (name) gdbSetVariableName(static_cast<GdbVarNode *>(c), name);
        if (format) gdbSetVariableFmt(static_cast<GdbVarNode *>(c), format);
        break;
    case GDB_TEXT:
        if (value) setNoteText(static_cast<GdbTextNode *>(c), value);
        break;
    case GDB_TABLE:
        if (name) gdbSetTableName(static_cast<GdbTableNode *>(c), name);
        break;
    case GDB_DBASE:
        if (name) gdbSetDBaseName(static_cast<GdbDBaseNode *>(c), name);
        break;
    default:
        fputs("TCL/GDB Error: (set) bad object type.\n", stderr);
        setResult(interp, "1");
        return TCL_ERROR;
    }
    return TCL_OK;
}

}  // namespace vl::gdbtcl
