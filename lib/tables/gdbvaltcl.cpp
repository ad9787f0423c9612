// Cell values by cell handle or by entry and variable, walks along lists
// and columns, and finding objects by name.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "tables/gdbfile.h"
#include "tables/gdbselect.h"
#include "tables/gdbtcl.h"

namespace vl::gdbtcl {

using shell::setResult;
using shell::usage;
using shell::Words;

namespace {

// Copies each word, because forEachWord reuses one buffer and its pointer is good only during the
// callback. The split is at white space alone, so braces and quotes inside the text stay part of
// the words.
std::vector<std::string> wordsOf(const char *text) {
    std::vector<std::string> words;
    forEachWord(text, [&](const char *word) { words.emplace_back(word); });
    return words;
}

// Builds the space separated results of the commands. The separator goes in front of a word, so
// nothing has to be cut off the end: "12" and then "7" give "12 7".
void appendWord(std::string &result, const std::string &word) {
    if (!result.empty()) result += ' ';
    result += word;
}

// A cell's value text, or its test ("1" for a value, "0" for none).
std::string valueText(const GdbCellNode *cell, bool test, bool noTrim) {
    // A test looks only at whether the cell has data and formats nothing.
    if (test) return cell->data ? "1" : "0";
    // The formatted text is copied into the returned string before this local buffer goes away.
    char buffer[GDB_TEXTLEN];
    return noTrim ? gdbFmtCell(cell, buffer) : gdbFmtCell2(cell, buffer);
}

// The word (Null), in any case, removes the cell's data instead of storing text. Any other word is
// converted according to the type of the cell's variable.
void storeValue(GdbCellNode *cell, const std::string &word) {
    if (strcasecmp(word.c_str(), "(Null)") == 0) {
        gdbDestroyData(cell->data);
        return;
    }
    GdbValue value;
    // The size that the conversion returns has to go along with the value into gdbSetCellValueL. A
    // cell without a variable is converted as GDB_VAR_NULL.
    const int64_t size = gdbStr2Val(word.c_str(), &value, cell->var ? cell->var->type : GDB_VAR_NULL);
    gdbSetCellValueL(cell, &value, size);
}

// The flag counts only as the last argument; anywhere else the word is treated like any other.
bool lastIsNoTrim(const Words &w) { return w.count() > 0 && strcmp(w.arg(w.count()), "-notrim") == 0; }

// The entry of gdbGet and gdbSet; none after the message.
GdbEntryNode *entryArg(const Words &w, const char *tag) {
    // The tag in the messages tells the script's author whether the get or the set command refused
    // the handle.
    GdbObjNode *obj = gdbLiveObject(w.arg(1));
    if (!obj) {
        fprintf(stderr, "GDB/TCL Error (%s) bad entry handle.\n", tag);
        return nullptr;
    }
    if (obj->kind != GDB_ENTRY || !obj->contents) {
        fprintf(stderr, "GDB/TCL Error (%s) handle is not an entry.\n", tag);
        return nullptr;
    }
    return static_cast<GdbEntryNode *>(obj->contents);
}

// The cells of an entry that a variable word names, in variable order.
std::vector<GdbCellNode *> cellsNamed(GdbEntryNode *entry, const std::string &word) {
    std::vector<GdbCellNode *> cells;
    // A word of digits alone is taken as a variable handle and never as a name, and it gives at
    // most one cell. A variable whose name is all digits is therefore not found by its plain name.
    if (isObjStr(word.c_str())) {
        auto *v = liveAs<GdbVarNode>(word.c_str(), GDB_VARIABLE);
        if (GdbCellNode *c = gdbGetCellByVar(entry, v)) cells.push_back(c);
        return cells;
    }
    // A pattern may match several variables, so the walk goes on to the end of the row and
    // collects each match.
    for (GdbCellNode *c = gdbGetEasternCell(entry->cell); c; c = c->west)
        if (c->var && gdbMatchStr(word.c_str(), c->var->name)) cells.push_back(c);
    return cells;
}

// One step of a walk from a cell in the direction of a command.
GdbCellNode *cellStep(const GdbCellNode *c, int code) {
    // The links run opposite to the command names: the east command follows west, and the north
    // command follows south. This agrees with cellsNamed, which starts at the eastern cell and
    // goes on through west. The default case serves the south command.
    switch (code) {
    case CODE_EAST: return c->west;
    case CODE_WEST: return c->east;
    case CODE_NORTH: return c->south;
    default: return c->north;
    }
}

// One step along the list of an entry, variable, note, table or database.
GdbObjNode *listStep(const GdbObjNode *r, bool forward) {
    // One generic step serves all five node types, since each has prev, next and obj. Forward
    // means prev here, the same direction in which findDescendants goes through a list from its
    // last node.
    auto step = [forward](auto *m) -> GdbObjNode * {
        auto *to = forward ? m->prev : m->next;
        return to ? to->obj : nullptr;
    };
    switch (r->kind) {
    case GDB_ENTRY: return step(static_cast<GdbEntryNode *>(r->contents));
    case GDB_VARIABLE: return step(static_cast<GdbVarNode *>(r->contents));
    case GDB_TEXT: return step(static_cast<GdbTextNode *>(r->contents));
    case GDB_TABLE: return step(static_cast<GdbTableNode *>(r->contents));
    case GDB_DBASE: return step(static_cast<GdbDBaseNode *>(r->contents));
    default: return nullptr;
    }
}

// Must be asked before listStep, which reads the record and its contents without testing them.
// Cells and the root are turned away here.
bool walksAList(const GdbObjNode *r) {
    return r && r->contents &&
           (r->kind == GDB_ENTRY || r->kind == GDB_VARIABLE || r->kind == GDB_TEXT || r->kind == GDB_TABLE ||
            r->kind == GDB_DBASE);
}

// A walk of n steps (negative: to the end); none when it leaves the list.
template <typename T, typename Step>
T *walk(T *from, int n, Step step) {
    // A negative n keeps the last node that was reached, so the result is never null, but from
    // itself must not be null, because step is called on it at once.
    if (n < 0) {
        while (T *to = step(from)) from = to;
        return from;
    }
    // Zero steps return the starting node. In a list of three, two steps from the second node
    // reach the third and then leave the list, which gives none, while a negative n gives the
    // third.
    for (int i = 0; i < n && from; i++) from = step(from);
    return from;
}

// Appends the handles of matching descendants to out and returns count plus the number added.
// Without all, only direct children are tested. With all, each container is followed by its own
// contents, and these are searched even when the container's name does not match. Kinds that have
// no named children add nothing.
int findDescendants(std::string &out, GdbObjNode *object, const char *pattern, int count, int all) {
    auto add = [&](const GdbObjNode *r) {
        appendWord(out, handleText(r));
        count++;
    };
    auto variablesOf = [&](GdbTableNode *t) {
        for (GdbVarNode *v = gdbGetLastVariable(t->var); v; v = v->prev)
            if (gdbMatchStr(pattern, v->name)) add(v->obj);
    };
    auto tablesOf = [&](GdbDBaseNode *d) {
        for (GdbTableNode *t = gdbGetLastTable(d->table); t; t = t->prev) {
            if (gdbMatchStr(pattern, t->name)) add(t->obj);
            if (all) variablesOf(t);
        }
    };
    switch (object->kind) {
    case GDB_TABLE: variablesOf(static_cast<GdbTableNode *>(object->contents)); break;
    case GDB_DBASE: tablesOf(static_cast<GdbDBaseNode *>(object->contents)); break;
    case GDB_ROOT:
        // The root's contents are a database node, not a structure of the root's own, so the cast
        // is to that type.
        for (GdbDBaseNode *d = gdbGetLastDBase(static_cast<GdbDBaseNode *>(object->contents)); d; d = d->prev) {
            if (gdbMatchStr(pattern, d->name)) add(d->obj);
            if (all) tablesOf(d);
        }
        break;
    default: break;
    }
    return count;
}

}  // namespace

// One procedure gets values or, under the test code, tells which cells hold one.
int tcl_gdbGetVal(ClientData code, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 1 || w.isHelp())
        return usage(interp, w.name(),
                     {"Get/Test the value of one or more cells:", " %s cellHandleList [-notrim]",
                      " Notes:", " No value is returned for cells which are", " not valid."});
    const bool test = shell::modeOf(code) == CODE_TEST;
    const bool noTrim = lastIsNoTrim(w);
    std::string result;
    // A trailing -notrim is left out of the loop, so it is not read as a handle.
    for (int i = 1; i <= w.count() - (noTrim ? 1 : 0); i++) {
        forEachWord(w.arg(i), [&](const char *word) {
            // Handles that name no live cell add nothing, so the result can have fewer values than
            // there were handles.
            if (auto *cell = liveAs<GdbCellNode>(word, GDB_CELL)) appendWord(result, valueText(cell, test, noTrim));
        });
    }
    setResult(interp, result.c_str());
    return TCL_OK;
}

int tcl_gdbSetVal(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    // The count must be exactly two. Anything else, a help request included, prints the usage and
    // returns "0" without an error.
    if (w.count() != 2) {
        usage(interp, w.name(),
              {"Set the value of one or more cells:", " %s cellHandleList cellValueList", "Notes:",
               " 1. Both arguments must be proper TCL lists.", " 2. Use the keyword (Null) for missing values."});
        setResult(interp, "0");
        return TCL_OK;
    }
    setResult(interp, "0");
    const std::vector<std::string> handles = wordsOf(w.arg(1)), values = wordsOf(w.arg(2));
    // Checked before the first store, so a mismatch changes no cell at all.
    if (handles.size() != values.size()) return shell::fail("GDB/TCL Error (setVal) handle/value count mismatch.");
    int count = 0;
    for (size_t i = 0; i < handles.size(); i++) {
        if (auto *cell = liveAs<GdbCellNode>(handles[i].c_str(), GDB_CELL)) {
            storeValue(cell, values[i]);
            // Only live cells are counted: four pairs with one dead handle return 3, and the other
            // three values are stored.
            count++;
        }
    }
    shell::setResultF(interp, "%d", count);
    return TCL_OK;
}

// The entry is given by handle, and its cells by variable names, patterns or handles. Words that
// match no cell in the entry add nothing to the result.
int tcl_gdbGetValByVar(ClientData code, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 1 || w.isHelp())
        return usage(interp, w.name(),
                     {"Get/Test the value of cells by their variables:", " %s entry varNameOrHandleList [-notrim]",
                      "Notes:", " 1. No value is returned for variables which are",
                      "    not valid or not found in the given entry.", " 2. Use back-quoted variable names to allow",
                      "    matching by regular expression (i.e. `HN_.*`).",
                      " 3. The special keyword _gdbid_ can be used in place",
                      "    of a variable name to return the entry ID number", "    in the database."});
    Tcl_ResetResult(interp);
    GdbEntryNode *entry = entryArg(w, "getVVal");
    if (!entry) return TCL_ERROR;
    const bool test = shell::modeOf(code) == CODE_TEST;
    const bool noTrim = lastIsNoTrim(w);
    std::string result;
    // When -notrim is the second and last argument there is no variable list, and the result is
    // empty. Without this test the flag would be looked up as a variable name.
    const char *list = w.count() >= 2 && !(noTrim && w.count() == 2) ? w.arg(2) : "";
    for (const std::string &word : wordsOf(list)) {
        // Handled before any name matching, so this word gives the entry's own id. Under the test
        // code it is "1", since an entry always has one.
        if (word == "_gdbid_") {
            appendWord(result, test ? "1" : std::to_string(entry->obj->id));
            continue;
        }
        for (GdbCellNode *c : cellsNamed(entry, word)) appendWord(result, valueText(c, test, noTrim));
    }
    setResult(interp, result.c_str());
    return TCL_OK;
}

// Pairs variable words with values by position. The counts must agree before anything is stored,
// as for the command that takes cell handles.
int tcl_gdbSetValByVar(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() != 3) {
        usage(interp, w.name(),
              {"Set the value of cells by their variables:", " %s entry varNameOrHandleList cellValueList", "Notes:",
               " 1. Both list arguments must be proper TCL lists.", " 2. Use back-quoted variable names to allow",
               "    matching by regular expression (i.e. `HN_.*`).", " 3. Use the keyword (Null) for missing values."});
        setResult(interp, "0");
        return TCL_OK;
    }
    setResult(interp, "0");
    GdbEntryNode *entry = entryArg(w, "setVVal");
    if (!entry) return TCL_ERROR;
    const std::vector<std::string> vars = wordsOf(w.arg(2)), values = wordsOf(w.arg(3));
    if (vars.size() != values.size()) return shell::fail("GDB/TCL Error (setVVal) handle/value count mismatch.");
    int count = 0;
    for (size_t i = 0; i < vars.size(); i++) {
        // The one value goes into every cell that the word matches, and the count is of cells, not
        // words: a single pattern that matches three variables returns 3.
        for (GdbCellNode *c : cellsNamed(entry, vars[i])) {
            storeValue(c, values[i]);
            count++;
        }
    }
    shell::setResultF(interp, "%d", count);
    return TCL_OK;
}

// Serves the next and previous commands, which step along lists of records, and the four compass
// commands, which step from cell to cell. The mode decides which kind of walk is made, and n
// applies to each handle in the list.
int tcl_gdbLink(ClientData code, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    Tcl_ResetResult(interp);
    if (w.count() < 1 || w.isHelp())
        return usage(
            interp, w.name(),
            {"Return the Nth elements in one or more linked lists:", " %s handleList [N]",
             "Notes:", " 1. The default value of N is 1, which returns the", "    adjacent element in the list.",
             " 2. Specifying the keyword 'last' for argument N", "    will return the last element in the list.",
             " 3. Use of a null (zero) handle as input will", "    return null without generating an error."});
    const int mode = shell::modeOf(code);
    int n = 1;
    // atoi turns text that is no number into 0, which gives back the starting object itself.
    if (w.count() >= 2) n = strcmp(w.arg(2), "last") == 0 ? -1 : atoi(w.arg(2));
    // Any negative count means the same as "last": walk() then goes to the end.
    if (n < 0) n = -1;
    std::string result;
    bool ok = true;
    forEachWord(w.arg(1), [&](const char *word) {
        if (!ok) return;
        GdbObjNode *r = gdbLiveObject(word);
        if (mode == CODE_NEXT || mode == CODE_PREV) {
            // A dead handle, or one of a kind that has no list, ends the work for next and
            // previous. The flag makes the remaining words pass without effect.
            if (!walksAList(r)) {
                ok = false;
                return;
            }
            const GdbObjNode *to = walk(r, n, [&](const GdbObjNode *m) { return listStep(m, mode == CODE_NEXT); });
            appendWord(result, handleText(to));
            return;
        }
        // Compass steps are more lenient: a handle that is not a live cell, or a walk that leaves
        // the grid, gives "0", so the answers keep the order and number of the handles.
        const GdbCellNode *cell = r && r->kind == GDB_CELL ? static_cast<const GdbCellNode *>(r->contents) : nullptr;
        const GdbCellNode *to = cell ? walk(cell, n, [&](const GdbCellNode *c) { return cellStep(c, mode); }) : nullptr;
        appendWord(result, to ? handleText(to->obj) : "0");
    });
    // Set before the failure return, so the handles found ahead of the bad one are still in the
    // result.
    setResult(interp, result.c_str());
    if (!ok) return shell::fail("GDB/TCL Error: unsupported increment.");
    return TCL_OK;
}

// Searches below a parent for a name or pattern and returns the handles found, separated by
// spaces. An empty result means that nothing matched and is not an error.
int tcl_gdbFind(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2)
        return usage(
            interp, w.name(),
            {"Find an object by its name:", " %s parentHandle name [-all]",
             "Notes:", " 1. Use back-quoted names to allow matching", "    by regular expression (i.e. `ID[0-9]`).",
             " 2. Use the -all option to find all objects which", "    match, rather than only immediate descendants.",
             " 3. The -all option should only be used as the last", "    argument on the command line."});
    Tcl_ResetResult(interp);
    // The first two arguments have fixed places. Refusing flags there keeps a misplaced -all from
    // being used as the handle or as the name to look for.
    if (isFlag(w.arg(1))) return shell::fail("GDB/TCL Error (find) bad parent handle argument.");
    if (isFlag(w.arg(2))) return shell::fail("GDB/TCL Error (find) bad name argument.");
    GdbObjNode *parent = gdbLiveObject(w.arg(1));
    // A parent that is not live gives an empty result without an error, just like a search that
    // finds nothing.
    if (!parent) return TCL_OK;
    std::string result;
    // The returned count is not needed, since the script gets the handles themselves.
    findDescendants(result, parent, w.arg(2), 0, w.hasWord("-all"));
    setResult(interp, result.c_str());
    return TCL_OK;
}

}  // namespace vl::gdbtcl
