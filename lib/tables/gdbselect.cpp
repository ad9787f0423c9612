// Selecting rows of one table, combinations of rows of several tables, and
// rows by the equality of one integer column. Each selection starts from a
// fresh selection state; on an error what was made stays for the caller.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/token.h"
#include "macro/mlang.h"
#include "tables/gdbselect.h"
#include "tables/gdbstate.h"

namespace vl {

namespace {

// Runs the selections over a table's rows, which may be kept as linked cells or as column arrays.
// A selection resets the shared state from gdbState(), makes the optional result table and its
// columns, then tests rows in natural order. Matches are copied, saved to the list when one is
// wanted, and counted in that same state. Only a selection that reaches its end hands out the list
// and the count, so an early return leaves those two null and 0.
int failWith(const char *message) {
    fputs(message, stderr);
    return 0;
}

// Column "x" with suffix "a" becomes "x_a"; a null or empty suffix adds no underscore. The cut
// comes after the suffix is joined, so a long name can lose part or all of it.
std::string resultName(const GdbVarNode *v, const char *suffix) {
    std::string name = v->name ? v->name : "";
    if (suffix && *suffix) name += std::string("_") + suffix;
    return name.substr(0, GDB_TEXTLEN - 1);
}

// Steps 1 to 3 of every selection from one table: the result table with
// the source's notes, the use flags and the result columns.
bool prepareTable(GdbTableNode *table, GdbTableNode *result, const char *destSuffix, const char *useList,
                  const char *condition, bool useFlags, const char *variableMessage) {
    if (result && table->notes && !gdbCopyNotesTo(result, table->notes))
        return failWith("GDB Error (text) during select.\n");
    // Result columns are made in the same walk order for each source table. copyStoredRow and
    // gdbAppendCombination match columns by position alone and depend on this.
    for (GdbVarNode *v = gdbGetLastVariable(table->var); v; v = v->prev) {
        // Set even when no result table is wanted, because the condition still has to be tested.
        // Equality selections pass useFlags as false, since they compare cells directly.
        v->useFlag = useFlags ? gdbLoadTest(v->name, condition, useList) : 0;
        v->binding = nullptr;
        if (!result) continue;
        GdbVarNode *made = nullptr;
        if (!gdbCreateVariable(resultName(v, destSuffix).c_str(), v->type, v->format, &made, result))
            return failWith(variableMessage);
    }
    return true;
}

bool makeResultTable(GdbTableNode **resultTable, GdbTableNode *source, GdbDBaseNode *database) {
    // No result table requested counts as success, so callers continue with a null result.
    if (!resultTable) return true;
    if (!gdbCreateTable(source->name, resultTable, database)) return failWith("GDB Error (table) during select.\n");
    return true;
}

void handOut(GdbEntryNode ***resultList, int *count) {
    GdbState &s = gdbState();
    // The caller gets a pointer into the state's own vector, not a copy, and null instead of a
    // pointer to an empty list.
    if (resultList) *resultList = s.queryEntryList.empty() ? nullptr : s.queryEntryList.data();
    // Counts matches, not pointers: two selected combinations of three tables give 2 here, while
    // the list holds 6 entries.
    if (count) *count = s.querySelectCount;
}

void startSelection(GdbTableNode **resultTable, GdbEntryNode ***resultList, int *count) {
    gdbResetQuery(resultList != nullptr);
    if (resultTable) *resultTable = nullptr;
    if (resultList) *resultList = nullptr;
    if (count) *count = 0;
}

// The M-language's row counter, found once per selection.
void setEntryCounter(int index) {
    GdbState &s = gdbState();
    // The variable is added before the lookup so that the lookup has a symbol to find; later rows
    // reuse the cached pointer.
    if (!s.entrySym) {
        mlang::setOrAddVar2("_entry", 0);
        s.entrySym = mlang::lookup("_entry");
    }
    auto *sym = static_cast<mlang::MSymbol *>(s.entrySym);
    // The counter is written only while the symbol is still a plain variable.
    if (sym && sym->type == mlang::VAR) sym->val = index;
}

// Copies a row between column arrays of the same columns, as gdbCopyEntry
// copies it; false after the message when memory is short.
bool copyStoredRow(GdbRowStore &to, const GdbRowStore &from, size_t row) {
    if (!gdbRowsAddEntry(to)) return failWith("GDB Error (entry) during select.\n");
    const size_t at = to.rowCount() - 1;
    for (size_t i = 0; i < from.columnCount(); i++) {
        // An absent value is not written to the new row, so it is not turned into a zero or an
        // empty text.
        if (!from.has(i, row)) continue;
        const GdbValue value = from.valueWithText(i, row);
        // Text sizes include the terminator, so "abc" is passed as 4; other types pass 0.
        const int64_t size = from.varOf(i)->type == GDB_VAR_TEXT ? static_cast<int64_t>(strlen(value.text)) + 1 : 0;
        if (!gdbRowsSetValue(to, at, i, value, size)) return failWith("GDB Error (copy entry) during select.\n");
    }
    return true;
}

// Copies a selected row into the result table; false after the messages.
bool copyRow(GdbTableNode *result, GdbEntryNode *source, const char *copyMessage) {
    // The entry is created before its cells are filled, so a failed copy leaves that row in the
    // result table.
    GdbEntryNode *e = nullptr;
    if (!gdbCreateEntry(&e, result)) return failWith("GDB Error (entry) during select.\n");
    if (!gdbCopyEntry(e, source)) return failWith(copyMessage);
    return true;
}

}  // namespace

const char *gdbQueryError() { return gdbState().queryError.c_str(); }

int gdbQueryListCount() { return static_cast<int>(gdbState().queryEntryList.size()); }

// Appends n consecutive pointers, one for a row or one per table for a combination. Here 1 means
// failure and 0 success, the opposite of failWith's convention.
int gdbSaveSelection(GdbEntryNode *const *entries, int n) {
    try {
        gdbState().queryEntryList.insert(gdbState().queryEntryList.end(), entries, entries + n);
    } catch (const std::bad_alloc &) {
        fputs("GDB Error allocating selection memory.\n", stderr);
        return 1;
    }
    return 0;
}

int gdbSelectEntries(GdbDBaseNode *database, GdbTableNode *table, GdbTableNode **resultTable,
                     GdbEntryNode ***resultList, int *count, const char *destSuffix, const char *querySuffix,
                     const char *useList, const char *condition, int mode) {
    // Delegated before startSelection, as gdbSelectMSQL resets the state and the outputs itself.
    if (mode == GDB_QUERY_EQUAL)
        return gdbSelectMSQL(database, table, resultTable, resultList, count, destSuffix, querySuffix, useList,
                             condition);
    startSelection(resultTable, resultList, count);
    if (!table) return 0;
    if (!database) database = table->parent;
    if (!makeResultTable(resultTable, table, database)) return 0;
    GdbTableNode *result = resultTable ? *resultTable : nullptr;
    if (!prepareTable(table, result, destSuffix, useList, condition, true, "GDB Error (variable) during select.\n"))
        return 0;

    GdbState &s = gdbState();
    // A selection list names entries: they are made first.
    if (s.querySaveFlag) gdbNeedCells(table);
    // Looked up only after the gdbNeedCells step above, which decides whether the rows are walked
    // as arrays or as entries.
    if (const GdbRowStore *store = table->rows) {
        // Each row is read through cells on the stack; the result keeps its
        // rows in column arrays too where the caller handles such tables.
        GdbRowStore *out = result && s.keepRows ? gdbStartRows(result) : nullptr;
        // Address space for every row: only the pages filled are used.
        if (out) gdbRowsReserve(*out, store->rowCount(), store->text.size());
        // One view is reloaded for each row, so its entry is good only until the next load and
        // must not be put in a selection list.
        GdbRowView view;
        for (size_t r = 0; r < store->rowCount(); r++) {
            setEntryCounter(static_cast<int>(r));
            view.load(*store, r);
            const int selected = gdbTestEntry(&view.entry, querySuffix, condition, mode);
            // A condition that cannot be evaluated ends the whole selection; rows already copied
            // stay in the result table.
            if (selected < 0) return 0;
            if (!selected) continue;
            // Three cases: array to array when the result keeps column arrays, cell by cell for an
            // ordinary result, and no copy when only the count is wanted.
            if (out ? !copyStoredRow(*out, *store, r)
                    : result && !copyRow(result, &view.entry, "GDB Error (copy entry) during select.\n"))
                return 0;
            s.querySelectCount++;
        }
        handOut(resultList, count);
        return table->obj->id;
    }
    // Numbers every row tested, not just those selected, so the condition sees the same positions
    // as in the column array branch.
    int index = 0;
    for (GdbEntryNode *e = gdbGetLastEntry(table->entry); e; e = e->prev, index++) {
        setEntryCounter(index);
        const int selected = gdbTestEntry(e, querySuffix, condition, mode);
        if (selected < 0) return 0;
        if (!selected) continue;
        if (result && !copyRow(result, e, "GDB Error (copy entry) during select.\n")) return 0;
        if (s.querySaveFlag && gdbSaveSelection(&e, 1)) return failWith("GDB Error (save entry) during select.\n");
        s.querySelectCount++;
    }
    handOut(resultList, count);
    return table->obj->id;
}

int gdbSelectMSQL(GdbDBaseNode *database, GdbTableNode *table, GdbTableNode **resultTable, GdbEntryNode ***resultList,
                  int *count, const char *destSuffix, const char *, const char *useList, const char *condition) {
    startSelection(resultTable, resultList, count);
    if (!table) return 0;
    // The search follows a column's linked cells, which rows held in column arrays do not offer.
    gdbNeedCells(table);
    if (!database) database = table->parent;
    if (!makeResultTable(resultTable, table, database)) return 0;
    GdbTableNode *result = resultTable ? *resultTable : nullptr;
    if (!prepareTable(table, result, destSuffix, useList, condition, false, "GDB Error (variable) during select.\n"))
        return 0;

    // The first word names an integer column, the third the value sought.
    GdbState &s = gdbState();
    // For "id = 42" the name is "id" and the value 42; the middle word is not read. A null
    // condition is treated as empty text.
    const std::string name = getToken(1, condition ? condition : "");
    const int64_t wanted = atol(getToken(3, condition ? condition : ""));
    GdbVarNode *v = gdbGetVariableByName(table->var, name.c_str());
    if (!v) {
        s.queryError = "GDB Error (select) no variable " + name + " in table.";
        fprintf(stderr, "%s\n", s.queryError.c_str());
        return 0;
    }
    // The value words of other column types are not integers.
    if (v->type != GDB_VAR_INT && v->type != GDB_VAR_PTR) {
        s.queryError = "GDB Error (select) equality needs an int or ptr variable: " + name + ".";
        fprintf(stderr, "%s\n", s.queryError.c_str());
        return 0;
    }
    // Walks one column instead of whole rows. The southern cell belongs to the first row, so going
    // north yields matches in natural order.
    for (GdbCellNode *c = gdbGetSouthernCell(v->cell); c; c = c->north) {
        // A cell without data never matches, not even when the value sought is 0.
        if (!c->data || c->data->value.i != wanted) continue;
        GdbEntryNode *e = c->entry;
        if (result && !copyRow(result, e, "GDB Error (copy) during select.\n")) return 0;
        if (s.querySaveFlag && gdbSaveSelection(&e, 1)) return failWith("GDB Error (save) during select.\n");
        s.querySelectCount++;
    }
    handOut(resultList, count);
    return table->obj->id;
}

int gdbAppendCombination(GdbTableNode *resultTable, GdbEntryNode *const *entries, int count) {
    bool copied = true;
    if (resultTable) {
        GdbEntryNode *row = nullptr;
        if (!gdbCreateEntry(&row, resultTable)) {
            fputs("GDB Error (entry) while appending combination.\n", stderr);
            return 1;
        }
        // This position runs on across all the entries: with tables of 2 and 3 columns, the first
        // entry fills result columns 1 and 2, the second 3 to 5.
        GdbCellNode *to = gdbGetEasternCell(row->cell);
        for (int i = 0; i < count && copied; i++) {
            for (GdbCellNode *from = gdbGetEasternCell(entries[i]->cell); from && to;
                 from = from->west, to = to->west) {
                // An empty source cell is skipped, but both positions still advance, which keeps
                // later columns aligned.
                if (from->data && !gdbCopyCellData(to, from)) {
                    fputs("GDB Error copying cell data.\n", stderr);
                    copied = false;
                    break;
                }
            }
        }
    }
    // A combination whose row could not be filled is counted, not saved.
    if (copied && gdbState().querySaveFlag && gdbSaveSelection(entries, count))
        fputs("GDB Error (save entry) during select-n.\n", stderr);
    return 0;
}

// Recurses one table per depth, with entries[0..depth] holding the current choice. The last table
// varies fastest: 2 rows by 3 rows gives 6 tests. An empty table yields no combinations.
int gdbFormCombinations(GdbTableNode *resultTable, GdbTableNode *const *tables, GdbEntryNode **entries,
                        const char *const *querySuffixes, int count, int depth, const char *condition, int mode) {
    for (GdbEntryNode *e = gdbGetLastEntry(tables[depth]->entry); e; e = e->prev) {
        entries[depth] = e;
        if (depth + 1 < count) {
            if (gdbFormCombinations(resultTable, tables, entries, querySuffixes, count, depth + 1, condition, mode))
                return 1;
            continue;
        }
        // Reached only at the deepest level, when every slot of entries is filled.
        const int selected = gdbTestCombination(entries, querySuffixes, count, condition, mode);
        if (selected < 0) return 1;
        if (!selected) continue;
        if (gdbAppendCombination(resultTable, entries, count)) return 1;
        gdbState().querySelectCount++;
    }
    return 0;
}

int gdbSelectEntriesN(GdbDBaseNode *database, GdbTableNode *const *tables, GdbTableNode **resultTable,
                      GdbEntryNode ***resultList, int *count, const char *const *destSuffixes,
                      const char *const *querySuffixes, int tableCount, const char *useList, const char *condition,
                      int mode) {
    startSelection(resultTable, resultList, count);
    if (!tables || tableCount <= 0) return 0;
    for (int i = 0; i < tableCount; i++)
        if (!tables[i]) return 0;
    // Done after all the null checks, so a bad argument leaves every table as it was. The
    // enumeration follows entry lists and needs them built.
    for (int i = 0; i < tableCount; i++) gdbNeedCells(tables[i]);
    if (!database) database = tables[0]->parent;
    if (!makeResultTable(resultTable, tables[0], database)) return 0;
    GdbTableNode *result = resultTable ? *resultTable : nullptr;
    // Tables are prepared in the order of their entries in a combination, which makes the result
    // columns line up when a row is appended.
    for (int i = 0; i < tableCount; i++) {
        const char *suffix = destSuffixes ? destSuffixes[i] : nullptr;
        if (!prepareTable(tables[i], result, suffix, useList, condition, true,
                          "GDB Error (variable) during select-N.\n"))
            return 0;
    }
    std::vector<GdbEntryNode *> entries(static_cast<size_t>(tableCount));
    if (gdbFormCombinations(result, tables, entries.data(), querySuffixes, tableCount, 0, condition, mode)) {
        // The general message is printed only if the condition left no explanation of its own in
        // queryError.
        if (gdbState().queryError.empty()) fputs("GDB Error forming combinations during select-N.\n", stderr);
        return 0;
    }
    handOut(resultList, count);
    return tables[tableCount - 1]->obj->id;
}

}  // namespace vl
