// gdbSort, gdbBilvosta and gdbSelect: the command lines of sorting and
// selection, and the comparison through a script's procedure.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "tables/gdbfile.h"
#include "tables/gdbselect.h"
#include "tables/gdbstate.h"
#include "tables/gdbtcl.h"

namespace vl::gdbtcl {

using shell::setResult;
using shell::usage;
using shell::Words;

namespace {

// The comparison of two entries by a Tcl procedure: the procedure is called
// with the values of entry a, then those of entry b, one word per key (the
// entry's ID for a key without a variable). The command is built as a list,
// so values are never read as script.
GdbEntryCompare tclCompare(Tcl_Interp *interp, const char *procedure, std::vector<GdbVarNode *> keys) {
    // The closure owns copies of the procedure's name and the key list, so it stays usable after
    // the caller's strings and vectors are gone. The interpreter is held as a bare pointer and has
    // to outlive it.
    return [interp, name = std::string(procedure), keys](const GdbEntryNode *a, const GdbEntryNode *b) -> int {
        // A null entry or an empty key list counts as a tie, and the procedure is not called.
        if (!a || !b || keys.empty()) return 0;
        Tcl_Obj *command = Tcl_NewListObj(0, nullptr);
        // A new Tcl object starts with no references. This one keeps the list alive while the
        // variable below and the evaluation share it, and each way out from here on must give it
        // back.
        Tcl_IncrRefCount(command);
        // The name goes in as one list element, so a name with blanks still makes a single command
        // word.
        Tcl_ListObjAppendElement(nullptr, command, Tcl_NewStringObj(name.c_str(), -1));
        // One buffer serves every value: Tcl_NewStringObj copies the characters, so the next cell
        // may overwrite them.
        char buffer[GDB_TEXTLEN];
        // With keys x and y the finished command has five words: the procedure, a's x, a's y, b's
        // x and b's y. The procedure therefore takes twice as many arguments as there are keys.
        for (const GdbEntryNode *e : {a, b}) {
            for (const GdbVarNode *v : keys) {
                // gdbBilvosta passes a null key for the name _gdbid_, which asks for the entry's
                // ID in place of a cell's value.
                if (!v) {
                    Tcl_ListObjAppendElement(nullptr, command, Tcl_NewIntObj(e->obj->id));
                    continue;
                }
                const GdbCellNode *c = gdbGetCellByVarName(const_cast<GdbEntryNode *>(e), v->name);
                // An entry without a cell for the variable makes the pair a tie. The half-built
                // command is released first, and the procedure is not called for this pair.
                if (!c) {
                    fprintf(stderr, "GDB Sort Proc Error Finding Variable %s\n", v->name ? v->name : "");
                    Tcl_DecrRefCount(command);
                    return 0;
                }
                Tcl_ListObjAppendElement(nullptr, command, Tcl_NewStringObj(gdbFmtCell(c, buffer), -1));
            }
        }
        // The command about to run is left in the global variable gdbSortCmnd, where a script can
        // look at it. The variable takes its own reference, so the list outlives the release below
        // until the next comparison replaces it.
        Tcl_SetVar2Ex(interp, "gdbSortCmnd", nullptr, command, TCL_GLOBAL_ONLY);
        int result = 0;
        // An error in the procedure does not stop the sort: the pair counts as equal, and runSort
        // later clears the message from the interpreter.
        if (Tcl_EvalObjEx(interp, command, 0) == TCL_OK) {
            const char *text = Tcl_GetStringResult(interp);
            // The result is matched as text, so just "1" and "-1" order the pair; "2", "1.0" or an
            // empty result all give 0.
            result = strcmp(text, "1") == 0 ? 1 : strcmp(text, "-1") == 0 ? -1 : 0;
        }
        Tcl_DecrRefCount(command);
        return result;
    };
}

// Shared end of gdbSort and gdbBilvosta. The two vectors run in parallel and must be equally long,
// since the count handed on is that of `keys` alone.
int runSort(Tcl_Interp *interp, GdbTableNode *table, const std::vector<GdbVarNode *> &keys,
            const std::vector<int> &directions, const char *procedure, int absolute) {
    // Without a procedure an empty comparison goes to gdbSort, which is then left to compare the
    // keys itself.
    const GdbEntryCompare compare = procedure ? tclCompare(interp, procedure, keys) : GdbEntryCompare();
    const int id = gdbSort(table, keys.data(), directions.data(), static_cast<int>(keys.size()), compare, absolute);
    // Each call of the procedure leaves its return value in the interpreter. Without this reset
    // the command would hand the last comparison's "1" or "-1" back to the script as its own
    // result.
    Tcl_ResetResult(interp);
    if (!id) return shell::fail("GDB/TCL Error (sort) sort failed.");
    return TCL_OK;
}

// The words of the arguments after a flag, up to the next flag.
std::vector<std::string> wordsAfter(const Words &w, int at) {
    std::vector<std::string> words;
    const int end = nextFlagAfter(w, at);
    // One argument may carry several words, as in -from {12 40}, so the list can be longer than
    // the number of arguments. It is empty when the next flag follows at once.
    for (int i = at + 1; i < end; i++) forEachWord(w[i], [&](const char *word) { words.emplace_back(word); });
    return words;
}

// A suffix list of -querySuffix or -destSuffix (else -suffix): none when
// neither is given; each table's index when the flag has no words. False
// after the message when the words do not match the tables.
bool suffixList(const Words &w, const char *flag, size_t tables, std::vector<std::string> &text,
                std::vector<const char *> &list) {
    // The specific flag wins over -suffix, so -suffix can serve both lists while one of them is
    // overridden. Location 0 means that the flag is absent.
    int at = flagLoc(w.argc(), w.cargv(), flag);
    if (!at) at = flagLoc(w.argc(), w.cargv(), "-suffix");
    // `list` stays empty here, which the caller turns into a null pointer for the selection.
    if (!at) return true;
    std::vector<std::string> words = wordsAfter(w, at);
    if (words.empty()) {
        // Three tables get the suffixes "0", "1" and "2", in the order of -from.
        for (size_t i = 0; i < tables; i++) words.push_back(std::to_string(i));
    } else if (words.size() != tables) {
        fputs("GDB/TCL Error (select) bad suffix list.\n", stderr);
        return false;
    }
    text = std::move(words);
    // The pointers refer to the strings in `text`, which belongs to the caller, and not to
    // `words`, which ends with this function. The caller must leave `text` unchanged while it uses
    // `list`. The word None, in any case, becomes a null pointer, meaning no suffix for that
    // table.
    for (const std::string &s : text) list.push_back(strcasecmp(s.c_str(), "None") == 0 ? nullptr : s.c_str());
    return true;
}

// The condition text: the arguments after -cond joined by blanks, or "1";
// an M-language condition becomes one expression statement.
std::string conditionText(const Words &w, int mode) {
    const int at = flagLoc(w.argc(), w.cargv(), "-cond");
    if (!at) return "1";
    std::string text;
    const int end = nextFlagAfter(w, at);
    // Arguments given unquoted are put together again: -cond ID > 5 yields "ID > 5". A single
    // quoted argument passes through with its own spacing.
    for (int i = at + 1; i < end; i++) text += (i > at + 1 ? " " : "") + std::string(w[i]);
    // An empty condition selects every row, as no condition does.
    if (text.find_first_not_of(" \t\n") == std::string::npos) return "1";
    // Conditions in the other modes are handed on exactly as joined.
    if (mode != GDB_QUERY_M) return text;
    text = "(void)" + text + ";";
    // The wrapping is undone for the two constants, so "1" goes in as "(void)1;" and comes out as
    // "1", the same text that a missing condition gives. The match is exact: "1 " with a trailing
    // blank stays a wrapped statement.
    if (text == "(void)0;") return "0";
    if (text == "(void)1;") return "1";
    return text;
}

// Common failure end of gdbSelect. `resultText` is what the script gets when the selection left no
// reason: "0" where a table handle was expected, an empty text where a list was.
int selectFailed(Tcl_Interp *interp, GdbTableNode *partial, const char *resultText) {
    // A result table that the failed command never handed out goes with it.
    gdbDestroyTable(partial);
    const std::string why = gdbQueryError();
    fputs("GDB/TCL Error during select.\n", stderr);
    setResult(interp, why.empty() ? resultText : why.c_str());
    return TCL_ERROR;
}

}  // namespace

// The table is not named on the command line; it is the parent of the first variable. All
// variables are resolved before the sort starts, so a bad one leaves the table untouched.
int tcl_gdbSort(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 1 || w.isHelp())
        return usage(interp, w.name(),
                     {"Sort the contents of a table:",
                      " %s [<|>]varHandle1 ...",
                      "Options:",
                      " -proc tclSortProc   TCL sort evaluation procedure.",
                      " -abs                Sort by Absolute Value.",
                      "Notes:",
                      " 1. Append a '>' prefix to the variable to sort",
                      "    that variable in ascending order.",
                      " 2. Append a '<' prefix to the variable to sort",
                      "    that variable in descending order.",
                      " 3. For custom sorting via the -proc option",
                      "    the TCL procedure should return -1, 0, or 1",
                      "    when two entries are compared:",
                      "",
                      "      proc sortProc {vList1 vList2 dList} ... ",
                      "",
                      " Where:",
                      "    vList1 is a TCL list of values from entry 1;",
                      "    vList2 is a TCL list of values from entry 2;",
                      "    dList  is a TCL list specifying the sort",
                      "           directions as 1 or -1."});
    Tcl_ResetResult(interp);
    const int absolute = flagLoc(w.argc(), w.cargv(), "-abs") ? 1 : 0;
    const char *procedure = optionValue(w, "-proc");
    std::vector<GdbVarNode *> keys;
    std::vector<int> directions;
    // Variables are read up to the first flag, so they have to come before -proc and -abs.
    for (int i = 1; i <= w.count() && !isFlag(w.arg(i)); i++) {
        const char *word = w.arg(i);
        int direction = 1;
        // The prefix is stripped as it is read: "<12" gives direction -1 and the word "12", while
        // ">12" and "12" both give 1. A prefix alone leaves an empty word, which fails below as a
        // bad variable.
        if (*word == '<' || *word == '>') direction = *word++ == '<' ? -1 : 1;
        auto *v = *word ? liveAs<GdbVarNode>(word, GDB_VARIABLE) : nullptr;
        if (!v) return shell::fail("GDB/TCL Error (sort) bad variable.");
        keys.push_back(v);
        directions.push_back(direction);
    }
    // When the first word is already a flag there is nothing to sort by, and the command succeeds
    // without touching any table.
    if (keys.empty()) return TCL_OK;
    return runSort(interp, keys.front()->parent, keys, directions, procedure, absolute);
}

// Sorts a table given by its handle on one variable given by name, where gdbSort takes handles of
// variables; both finish in runSort.
int tcl_gdbBilvosta(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2)
        return usage(
            interp, w.name(),
            {"Sort the contents of a table:", " %s tabHandle varName [options]",
             "Options:", " -proc tclSortProc   TCL sort evaluation procedure.",
             " -up                 Sort by Increasing Value.", " -down               Sort by Decreasing Value.",
             " -abs                Sort by Absolute Value.", "Notes:", " 1. Optional TCL Procedure will be called with",
             "    two values to compare; it should return only", "    1 0 or -1.",
             " 2. Use the keyword _gdbid_ in place of varName", "    to sort by entry ID number."});
    Tcl_ResetResult(interp);
    GdbObjNode *obj = gdbLiveObject(w.arg(1));
    if (!obj) return shell::fail("GDBBilvosta Error: Bad Table Handle.");
    if (obj->kind != GDB_TABLE) return shell::fail("GDBBilvosta Error: Handle is Not a Table.");
    auto *table = static_cast<GdbTableNode *>(obj->contents);
    GdbVarNode *key = nullptr;
    // For _gdbid_ the lookup is skipped and the key stays null, which stands for the entry's ID; a
    // null from the lookup itself is an error.
    if (strcmp(w.arg(2), "_gdbid_") != 0 && !(key = gdbGetVariableByName(table->var, w.arg(2))))
        return shell::fail("GDBBilvosta Error: Variable Name.");
    int direction = 1;
    if (flagLoc(w.argc(), w.cargv(), "-up")) direction = 1;
    // Tested after -up, so -down wins when both are given.
    if (flagLoc(w.argc(), w.cargv(), "-down")) direction = -1;
    const int absolute = flagPair(w, "-abs", "-noabs", false);
    const char *procedure = optionValue(w, "-proc");
    // The word None, in any case, means no procedure, so a script can pass -proc every time.
    if (procedure && strcasecmp(procedure, "None") == 0) procedure = nullptr;
    return runSort(interp, table, {key}, {direction}, procedure, absolute);
}

// Control runs from the options through the tables, condition and suffixes to one selection call,
// then to an optional cut of the variables. The script's result and the -result variable are set
// last, once nothing more can fail.
int tcl_gdbSelect(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 1 || w.isHelp())
        return usage(interp, w.name(),
                     {"Return the results of a query as a new table:",
                      "%s -from tabHandleList",
                      "Options:",
                      " -from tabList   Tables to query (required).",
                      " -cond expr [1]  TCL or M Query condition.",
                      " -M              Condition is in M format (Default).",
                      " -tcl            Condition is in TCL format.",
                      " -mSQL           Condition is in mSQL format;",
                      "                 not yet supported.",
                      " -new            Result is a handle for a new table.",
                      " -inPlace        Result is a list of the entries",
                      "                 selected from the source; no new",
                      "                 table will be created (Default).",
                      "Selection of Variables and Variable Name Mapping:",
                      " -using       vNames  Var names loaded from source.",
                      " -vars        vNames  Var names kept in result.",
                      " -destSuffix  dsList  Var name suffixes for result.",
                      " -querySuffix qsList  Var name suffixes for query.",
                      " -suffix      sList   Sets both lists.",
                      "Result Table Options:",
                      " -name    dName  Name for destination table.",
                      " -parent  dBase  DBase for destination table.",
                      " -result  tclVar TCL var name for result; previous",
                      "                 object will be destroyed.",
                      "Notes:",
                      "  1. Use back-quoted names for -vars or -using when",
                      "     matching by regular expression (i.e. `ID[0-9]`).",
                      "  2. The special expression `*` matches every item.",
                      "  3. By default, only variables whose names can be",
                      "     found in the unsubstituted condition will be",
                      "     loaded; use the -using option to change this.",
                      "  4. The variables selected for the result should be",
                      "     specified using the destination suffixes if any.",
                      "  5. An explicit suffix list should contain one sufix",
                      "     for each table.",
                      "  6. Omit explicit suffix list for default suffixes.",
                      "  7. Use the keyword 'None' for no suffix.",
                      "  8. Default condition format is TCL.",
                      "  9. Queries via -inPlace will ignore the following:",
                      "      -name -parent -vars -destSuffix",
                      " 10. Use variable _entry for entry ID (0 to entryCount-1)."});
    Tcl_ResetResult(interp);
    // Made before any work, because it notes the object that the -result variable names now. That
    // object goes in commit, at the very end, so a failed selection leaves it and the variable
    // alone.
    ResultVar resultVar(interp, w);
    // A table made here keeps its rows in column arrays until first needed.
    const GdbKeepRows keepRows;
    auto has = [&](const char *flag) { return flagLoc(w.argc(), w.cargv(), flag) != 0; };
    const bool asTable = has("-new");
    // -mSQL comes first, then -M, which beats -tcl when both are given. With none of the three the
    // condition is in M format.
    const int mode = has("-mSQL") ? GDB_QUERY_EQUAL : has("-tcl") && !has("-M") ? GDB_QUERY_TCL : GDB_QUERY_M;
    const char *name = optionValue(w, "-name");
    const char *useList = optionValue(w, "-using");
    auto *database = liveAs<GdbDBaseNode>(optionValue(w, "-parent"), GDB_DBASE);
    // Covers early ends that set no text of their own: after a bad suffix list the script finds
    // "0", the handle of no object.
    if (asTable) setResult(interp, "0");

    const int from = flagLoc(w.argc(), w.cargv(), "-from");
    if (!from) return shell::fail("GDB/TCL Error (select) missing -from.");
    std::vector<GdbTableNode *> tables;
    // Order matters: the suffix lists are matched to the tables by position. A handle given twice
    // is entered twice.
    for (const std::string &word : wordsAfter(w, from)) {
        auto *t = liveAs<GdbTableNode>(word.c_str(), GDB_TABLE);
        if (!t) return shell::fail("GDB/TCL Error (select) bad object type.");
        tables.push_back(t);
    }
    if (tables.empty()) return shell::fail("GDB/TCL Error (select) no tables selected.");

    const std::string condition = conditionText(w, mode);
    // The text vectors own the characters that the pointer vectors refer to, so both must live
    // until the selection has returned.
    std::vector<std::string> querySuffixText, destSuffixText;
    std::vector<const char *> querySuffixes, destSuffixes;
    if (!suffixList(w, "-querySuffix", tables.size(), querySuffixText, querySuffixes) ||
        !suffixList(w, "-destSuffix", tables.size(), destSuffixText, destSuffixes))
        return TCL_ERROR;

    GdbTableNode *result = nullptr;
    GdbEntryNode **list = nullptr;
    int count = 0;
    // One table and several tables take different functions, but the same rule holds for both:
    // -new passes the place for a table and a null for the list, and otherwise the reverse. The
    // destination suffix comes before the query suffix in the arguments.
    const int id =
        tables.size() == 1
            ? gdbSelectEntries(database, tables[0], asTable ? &result : nullptr, asTable ? nullptr : &list, &count,
                               destSuffixes.empty() ? nullptr : destSuffixes[0],
                               querySuffixes.empty() ? nullptr : querySuffixes[0], useList, condition.c_str(), mode)
            : gdbSelectEntriesN(database, tables.data(), asTable ? &result : nullptr, asTable ? nullptr : &list, &count,
                                destSuffixes.empty() ? nullptr : destSuffixes.data(),
                                querySuffixes.empty() ? nullptr : querySuffixes.data(), static_cast<int>(tables.size()),
                                useList, condition.c_str(), mode);
    if (!id) return selectFailed(interp, result, asTable ? "0" : "");

    std::string text;
    if (asTable) {
        if (const int at = flagLoc(w.argc(), w.cargv(), "-vars")) {
            bool keepAll = false;
            // The raw arguments are searched for the pattern that matches everything; when it is
            // present the result already has the right variables and the copying below is saved.
            for (int i = at + 1; i < nextFlagAfter(w, at); i++) keepAll |= strcasecmp(w[i], "`*`") == 0;
            if (!keepAll) {
                const std::vector<std::string> patterns = wordsAfter(w, at);
                std::vector<const char *> p;
                // `p` borrows from `patterns`, which is not changed after this.
                for (const std::string &s : patterns) p.push_back(s.c_str());
                GdbTableNode *kept = nullptr;
                // No handle has reached the script at this point, so on failure both tables are
                // destroyed here; nobody else could do it.
                if (!gdbSelectVariables(&kept, result, p.data(), static_cast<int>(p.size()))) {
                    gdbDestroyTable(kept);
                    gdbDestroyTable(result);
                    return shell::fail("GDB/TCL Error (select) selecting variables.");
                }
                gdbDestroyTable(result);
                // From here on `result` must mean the reduced table, since the full one is gone
                // and the name, handle and commit below all use this pointer.
                result = kept;
            }
        }
        // Naming waits until the final table is known, so the name is not spent on one that -vars
        // replaces.
        if (name && *name) gdbSetTableName(result, name);
        text = handleText(result->obj);
    } else {
        // With several tables the list holds a group of entries for each combination, so its
        // length is asked for here and `count` is not used.
        const size_t n = static_cast<size_t>(gdbQueryListCount());
        // Eight characters an entry is an estimate to save regrowth; longer handles still fit, as
        // the string grows.
        text.reserve(n * 8);
        for (size_t i = 0; i < n; i++) {
            // Blanks go between handles and not after the last, so the text is a proper Tcl list,
            // and an empty selection gives an empty one.
            if (i) text += ' ';
            text += std::to_string(list[i]->obj->handle);
        }
    }
    setResult(interp, text.c_str());
    // In list mode no object was made, so a null goes along with the text.
    resultVar.commit(text, asTable ? result->obj : nullptr);
    return TCL_OK;
}

}  // namespace vl::gdbtcl
