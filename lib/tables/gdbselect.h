// Tables made from tables: appending rows, joining columns, copying chosen
// columns, selecting rows (or combinations of rows of several tables) by a
// condition in the M-language or in Tcl, and sorting rows in place.
#pragma once

#include <functional>

#include "tables/gdb.h"

namespace vl {

// Condition modes of a selection.
enum GdbQueryMode : int { GDB_QUERY_M = 1, GDB_QUERY_TCL = 2, GDB_QUERY_EQUAL = 3 };

// A destination that holds none is made first, named as the source, in the
// source's database. The destination's ID, or 0.
int gdbAppendTable(GdbTableNode **destination, GdbTableNode *source, int copyNotes);
int gdbJoinTable(GdbTableNode **destination, GdbTableNode *source, int copyNotes);
int gdbSelectVariables(GdbTableNode **destination, GdbTableNode *source, const char *const *patterns, int patternCount);

// Selections. resultTable (optional) receives a new table with copies of
// the selected rows, resultList (optional) the selection list, valid until
// the next selection. The source table's ID (the last table's for
// combinations), or 0; after a failure of the condition itself
// gdbQueryError() says why.
int gdbSelectEntries(GdbDBaseNode *database, GdbTableNode *table, GdbTableNode **resultTable,
                     GdbEntryNode ***resultList, int *count, const char *destSuffix, const char *querySuffix,
                     const char *useList, const char *condition, int mode);
int gdbSelectMSQL(GdbDBaseNode *database, GdbTableNode *table, GdbTableNode **resultTable, GdbEntryNode ***resultList,
                  int *count, const char *destSuffix, const char *querySuffix, const char *useList,
                  const char *condition);
int gdbSelectEntriesN(GdbDBaseNode *database, GdbTableNode *const *tables, GdbTableNode **resultTable,
                      GdbEntryNode ***resultList, int *count, const char *const *destSuffixes,
                      const char *const *querySuffixes, int tableCount, const char *useList, const char *condition,
                      int mode);
const char *gdbQueryError();
// The number of entry pointers in the selection list of the last selection.
int gdbQueryListCount();

// One row or one combination against the condition: 1 selected, 0 not, -1
// when the condition cannot be compiled or evaluated.
int gdbTestEntry(GdbEntryNode *entry, const char *querySuffix, const char *condition, int mode);
int gdbTestCombination(GdbEntryNode *const *entries, const char *const *querySuffixes, int count, const char *condition,
                       int mode);
// The enumeration of combinations from table `depth` on: 1 when it stopped
// on an error.
int gdbFormCombinations(GdbTableNode *resultTable, GdbTableNode *const *tables, GdbEntryNode **entries,
                        const char *const *querySuffixes, int count, int depth, const char *condition, int mode);
int gdbAppendCombination(GdbTableNode *resultTable, GdbEntryNode *const *entries, int count);
int gdbSaveSelection(GdbEntryNode *const *entries, int n);

// Whether a column reaches the condition.
int gdbLoadTest(const char *columnName, const char *condition, const char *useList);
// Column name patterns: "*" or "`*`" any name; `expression` a regular
// expression; anything else the identical name.
int gdbMatchStr(const char *pattern, const char *name);
int gdbMatchRegex(const char *pattern, const char *text);

// Hands one cell to the M-language under a name (or the column's binding).
int M_gdbSetVar(const char *name, GdbCellNode *cell);
// Compiles the program once per selection, runs it, and reads `_result`:
// 0, or -1 when the program does not compile or fails.
int M_gdbExprBoolean(const char *program, int *result);

// A comparison of two entries: negative, 0 or positive.
using GdbEntryCompare = std::function<int(const GdbEntryNode *, const GdbEntryNode *)>;

// Sorts a table's rows in place by key columns (a none key stands for the
// entry's ID), each ascending when its direction is 1 or more; `compare`
// replaces the built-in comparison when given. The table's ID, or 0.
int gdbSort(GdbTableNode *table, GdbVarNode *const *keys, const int *directions, int keyCount,
            const GdbEntryCompare &compare, int absoluteFlag);
// The built-in comparison under the keys of the sort in progress.
int gdbSortProc(const GdbEntryNode *a, const GdbEntryNode *b);

}  // namespace vl
