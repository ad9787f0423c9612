// Appending rows, joining columns and copying chosen columns. The source's
// columns and their cells are taken before the destination changes, so a
// table may be appended or joined to itself.
#include <cstring>
#include <string>
#include <vector>

#include "tables/gdbselect.h"

namespace vl {

namespace {

// Pairs a column with the cell that was on top when the list was taken. Rows added later go above
// that cell, so top still marks the source's first old row when source and destination are the
// same table.
struct SourceColumn {
    GdbVarNode *var;
    GdbCellNode *top;
};

// Walks from the last variable back to the head. gdbCreateVariable puts a new column at the head,
// so creating copies in this order reproduces the source's column order.
std::vector<SourceColumn> sourceColumns(GdbTableNode *source) {
    std::vector<SourceColumn> columns;
    for (GdbVarNode *v = gdbGetLastVariable(source->var); v; v = v->prev) columns.push_back({v, v->cell});
    return columns;
}

// Copies a column from its top cell down into another from its top down,
// in step; null cells stay null.
bool copyColumn(GdbCellNode *to, GdbCellNode *from) {
    // Stops at the end of the shorter column. When a three-row table is appended to itself, new
    // rows 1 to 3 pair with old rows 1 to 3, and from runs out just as to reaches the old rows.
    for (; to && from; to = to->south, from = from->south) {
        if (from->data && !gdbCopyCellData(to, from)) {
            fputs("GDB Error copying variable.\n", stderr);
            return false;
        }
    }
    return true;
}

// New rows go on top of the table. A count of zero or less adds nothing and succeeds; after a
// failure the rows made so far stay.
bool addEntries(GdbTableNode *table, int n) {
    GdbEntryNode *e = nullptr;
    for (int i = 0; i < n; i++)
        if (!gdbCreateEntry(&e, table)) return false;
    return true;
}

bool makeDestination(GdbTableNode **destination, GdbTableNode *source) {
    // An existing destination is filled in place; a missing one is created with the source's name
    // in the source's database.
    if (*destination) return true;
    return gdbCreateTable(source->name, destination, source->parent) != 0;
}

int failWith(const char *message) {
    fputs(message, stderr);
    return 0;
}

}  // namespace

int gdbCopyNotesTo(GdbTableNode *table, GdbTextNode *source) {
    if (!table || !source) return 0;
    const int id = gdbCopyText(&table->notes, source);
    // The copies belong to this table, whatever list they came from.
    for (GdbTextNode *t = table->notes; t; t = t->next) t->annotated = table->obj;
    return id;
}

int gdbAppendTable(GdbTableNode **destination, GdbTableNode *source, int copyNotes) {
    if (!destination || !source) return 0;
    gdbNeedCells(source);
    gdbNeedCells(*destination);
    if (!makeDestination(destination, source)) return failWith("GDB Error appending tables.\n");
    GdbTableNode *dest = *destination;
    const std::vector<SourceColumn> columns = sourceColumns(source);
    if (copyNotes == 1 && source->notes && !gdbCopyNotesTo(dest, source->notes))
        return failWith("GDB Error (text) while appending tables.\n");
    // Rows are added before columns, so a column created below gets cells for old and new rows
    // alike. With 2 rows present and 3 appended, the new ones become rows 1 to 3 of 5.
    if (!addEntries(dest, source->entryCount)) return failWith("GDB Error (entry) while appending tables.\n");
    for (const SourceColumn &c : columns) {
        // An existing column is reused, and gdbCopyCellData converts the values if its type
        // differs. A column created here stays null in the rows that were there before.
        GdbVarNode *to = gdbGetVariableByName(dest->var, c.var->name);
        if (!to && !gdbCreateVariable(c.var->name, c.var->type, c.var->format, &to, dest))
            return failWith("GDB Error (variable) while appending tables.\n");
        if (!copyColumn(to->cell, c.top)) return failWith("GDB Error (copy var) while appending tables.\n");
    }
    return dest->obj->id;
}

int gdbJoinTable(GdbTableNode **destination, GdbTableNode *source, int copyNotes) {
    if (!destination || !source) return 0;
    gdbNeedCells(source);
    gdbNeedCells(*destination);
    if (!makeDestination(destination, source)) return failWith("GDB Error (table) during join.\n");
    GdbTableNode *dest = *destination;
    const std::vector<SourceColumn> columns = sourceColumns(source);
    if (copyNotes == 1 && source->notes && !gdbCopyNotesTo(dest, source->notes))
        return failWith("GDB Error (text) during join.\n");
    // Adds just the shortfall: 5 source rows against 2 in the destination add 3, on top. A shorter
    // source leaves the new column's remaining cells null.
    if (source->entryCount > dest->entryCount && !addEntries(dest, source->entryCount - dest->entryCount))
        return failWith("GDB Error (entry) during join.\n");
    for (const SourceColumn &c : columns) {
        GdbVarNode *to = nullptr;
        // Creates a column even when the name is taken, unlike appending, so joining a table to
        // itself doubles its columns.
        if (!gdbCreateVariable(c.var->name, c.var->type, c.var->format, &to, dest))
            return failWith("GDB Error (var) during join.\n");
        if (!copyColumn(to->cell, c.top)) return failWith("GDB Error (copy var) during join.\n");
    }
    return dest->obj->id;
}

int gdbSelectVariables(GdbTableNode **destination, GdbTableNode *source, const char *const *patterns,
                       int patternCount) {
    if (!destination || !source) return 0;
    gdbNeedCells(source);
    gdbNeedCells(*destination);
    if (!makeDestination(destination, source)) return 0;
    GdbTableNode *dest = *destination;
    const std::vector<SourceColumn> columns = sourceColumns(source);
    if (source->notes && !gdbCopyNotesTo(dest, source->notes)) return failWith("GDB Error (text) during select var.\n");
    if (!addEntries(dest, source->entryCount)) return failWith("GDB Error (entry) during select var.\n");
    // Patterns drive the outer loop, so a column that matches two patterns is copied twice. Copies
    // made here are not in the list and cannot match a later pattern, even if the destination is
    // the source.
    for (int p = 0; p < patternCount; p++) {
        for (const SourceColumn &c : columns) {
            if (!gdbMatchStr(patterns[p], c.var->name)) continue;
            GdbVarNode *to = nullptr;
            if (!gdbCreateVariable(c.var->name, c.var->type, c.var->format, &to, dest))
                return failWith("GDB Error (var) during select var.\n");
            if (!copyColumn(to->cell, c.top)) return failWith("GDB Error (copy var) during select var.\n");
        }
    }
    return dest->obj->id;
}

}  // namespace vl
