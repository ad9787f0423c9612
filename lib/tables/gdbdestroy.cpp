// Destruction of objects with everything they own, and the integrity check.
// Every list that an object leaves stays linked around it.
#include <cstring>
#include <vector>

#include "tables/gdbstate.h"

namespace vl {

namespace {

// Takes objects out of the linked structure and frees them with what they own, and checks that the
// same structure is consistent. Destruction runs downwards from database to tables, entries and
// variables, cells and values: an object is first unlinked from its neighbours and its owner's
// list head, then its contents go, and its object record goes last. gdbDestroy picks the right
// routine from a record's kind. The checks walk the links and compare them with the counts that
// destruction keeps up to date.
template <typename T, typename Head>
void unlinkMember(T *member, Head *&head) {
    if (member->prev) member->prev->next = member->next;
    if (member->next) member->next->prev = member->prev;
    if (head == member) head = member->next;
    member->next = member->prev = nullptr;
}

// Only a text with a positive ownedSize is freed here. The links to neighbouring notes are left
// alone, so the caller must already have saved next and detached the chain.
void freeNote(GdbTextNode *note) {
    if (note->ownedSize > 0) gdbDeAlloc(note->text, note->ownedSize);
    gdbDestroyObject(note->obj);
}

// The head of the note list that a note belongs to, when its owner is known.
GdbTextNode **noteListOf(const GdbTextNode *note) {
    // The kind is tested before contents is cast, because only tables and databases have a note
    // list here.
    const GdbObjNode *owner = note->annotated;
    if (!owner || !owner->contents) return nullptr;
    if (owner->kind == GDB_TABLE) return &static_cast<GdbTableNode *>(owner->contents)->notes;
    if (owner->kind == GDB_DBASE) return &static_cast<GdbDBaseNode *>(owner->contents)->notes;
    return nullptr;
}

}  // namespace

// A value comes in two forms: without an object record it lives in its cell's block, and with one
// it is released through that record. In both, the owning cell's pointer is cleared only if it
// still points to this value, so a replacement value is not lost.
int gdbDestroyData(GdbDataNode *data) {
    if (!data) return 0;
    if (!data->obj) {
        // A value kept in its cell's block, a text's characters apart.
        if (data->ownedSize > 0) gdbGiveCellText(data->value.text, data->ownedSize);
        data->ownedSize = 0;
        if (data->owner && data->owner->data == data) data->owner->data = nullptr;
        data->owner = nullptr;
        GdbState &s = gdbState();
        // Such a value has no record to destroy, so both counters are lowered by hand. gdbCheckAll
        // relies on records plus cellValues being equal to objectCount.
        s.objectCount--;
        s.cellValues--;
        return 0;
    }
    // A text kept in the record's own block goes with the record.
    if (data->ownedSize > 0 && data->value.text != gdbDataInlineText(data))
        gdbDeAlloc(data->value.text, data->ownedSize);
    if (data->owner && data->owner->data == data) data->owner->data = nullptr;
    gdbDestroyObject(data->obj);
    return 0;
}

// A cell sits in two lists at once: east and west along its entry, north and south along its
// variable. Both must be closed around it. If it is the first cell of a row A, B, C, the entry's
// head moves to B.
int gdbDestroyCell(GdbCellNode *cell) {
    if (!cell) return 0;
    if (cell->entry && cell->entry->cell == cell) cell->entry->cell = cell->east;
    if (cell->var && cell->var->cell == cell) cell->var->cell = cell->south;
    if (cell->north) cell->north->south = cell->south;
    if (cell->south) cell->south->north = cell->north;
    if (cell->west) cell->west->east = cell->east;
    if (cell->east) cell->east->west = cell->west;
    gdbDestroyData(cell->data);
    gdbDestroyObject(cell->obj);
    return 0;
}

int gdbDestroyCellRow(GdbCellNode *cell) {
    while (cell) {
        // The neighbour is fetched first, since the cell is gone after the call.
        GdbCellNode *next = cell->east;
        gdbDestroyCell(cell);
        cell = next;
    }
    return 0;
}

int gdbDestroyCellColumn(GdbCellNode *cell) {
    while (cell) {
        GdbCellNode *next = cell->south;
        gdbDestroyCell(cell);
        cell = next;
    }
    return 0;
}

// The entry leaves the table's list and count before its cells go; each of those cells then also
// leaves its variable's column.
int gdbDestroyEntry(GdbEntryNode *entry) {
    if (!entry) return 0;
    if (GdbTableNode *t = entry->parent) {
        unlinkMember(entry, t->entry);
        t->entryCount--;
    }
    gdbDestroyCellRow(entry->cell);
    gdbDestroyObject(entry->obj);
    return 0;
}

int gdbDestroyVariable(GdbVarNode *variable) {
    if (!variable) return 0;
    GdbTableNode *t = variable->parent;
    // Rows held in column arrays have no cells to unlink, so they are turned into cells before the
    // column is taken out.
    gdbNeedCells(t);
    if (t) unlinkMember(variable, t->var);
    gdbFreeText(variable->name);
    gdbFreeText(variable->format);
    gdbDestroyCellColumn(variable->cell);
    if (t) t->varCount--;
    gdbDestroyObject(variable->obj);
    return 0;
}

// The note and every note after it; an owner whose list began with it keeps
// an empty list, never a destroyed note.
int gdbDestroyText(GdbTextNode *firstNote) {
    if (!firstNote) return 0;
    // noteListOf reaches the owner through the note's annotated record, so this has to happen
    // while both the note and its owner still exist.
    if (GdbTextNode **head = noteListOf(firstNote); head && *head == firstNote) *head = nullptr;
    // Starting at B in a list A, B, C destroys B and C and leaves A as the last note.
    if (firstNote->prev) firstNote->prev->next = nullptr;
    while (firstNote) {
        GdbTextNode *next = firstNote->next;
        freeNote(firstNote);
        firstNote = next;
    }
    return 0;
}

// The table leaves its database first, which is also what lets gdbDestroyDBase loop on its list
// head until no table is left.
int gdbDestroyTable(GdbTableNode *table) {
    if (!table) return 0;
    if (GdbDBaseNode *d = table->parent) {
        unlinkMember(table, d->table);
        d->tableCount--;
    }
    gdbDestroyText(table->notes);
    // Covers notes whose owner is not recorded, for which gdbDestroyText cannot clear the head
    // itself.
    table->notes = nullptr;
    gdbFreeText(table->name);
    // Rows in column arrays are dropped before the variables go; otherwise gdbDestroyVariable
    // would ask for cells only to destroy them. The entries then go before the variables and take
    // their cells out of the columns, so the columns are already empty.
    gdbDropRows(table);
    while (table->entry) gdbDestroyEntry(table->entry);
    while (table->var) gdbDestroyVariable(table->var);
    gdbDestroyObject(table->obj);
    return 0;
}

int gdbDestroyDBase(GdbDBaseNode *database) {
    if (!database) return 0;
    GdbObjNode &root = gdbState().rootObject;
    if (database->prev) database->prev->next = database->next;
    if (database->next) database->next->prev = database->prev;
    // The root record's contents is the head of the database list, so it moves on when the first
    // database goes.
    if (root.contents == database) root.contents = database->next;
    gdbFreeText(database->name);
    while (database->table) gdbDestroyTable(database->table);
    gdbDestroyText(database->notes);
    database->notes = nullptr;
    gdbDestroyObject(database->obj);
    return 0;
}

// A null record or one of kind GDB_NULL counts as done and gives 0; an unknown kind gives 1 and
// nothing is destroyed.
int gdbDestroy(GdbObjNode *record) {
    if (!record) return 0;
    void *c = record->contents;
    switch (record->kind) {
    case GDB_NULL: return 0;
    case GDB_DATA: return gdbDestroyData(static_cast<GdbDataNode *>(c));
    case GDB_CELL: return gdbDestroyCell(static_cast<GdbCellNode *>(c));
    case GDB_ENTRY: return gdbDestroyEntry(static_cast<GdbEntryNode *>(c));
    case GDB_VARIABLE: return gdbDestroyVariable(static_cast<GdbVarNode *>(c));
    case GDB_TEXT: return gdbDestroyText(static_cast<GdbTextNode *>(c));
    case GDB_TABLE: return gdbDestroyTable(static_cast<GdbTableNode *>(c));
    case GDB_DBASE: return gdbDestroyDBase(static_cast<GdbDBaseNode *>(c));
    case GDB_ROOT: return gdbDestroyAll(0);
    default: return 1;
    }
}

// ---- Integrity check.

namespace {

// Members of a list whose successor does not point back to them.
template <typename T>
int badLinks(const T *first, int *length) {
    // The length is counted along next alone, so a wrong prev does not disturb it: if B in A, B, C
    // points back to the wrong member, the result is 1 and the length 3.
    int bad = 0, n = 0;
    for (const T *m = first; m; m = m->next) {
        n++;
        if (m->next && m->next->prev != m) bad++;
    }
    *length = n;
    return bad;
}

// Returns 1 so that a caller can print a message and add to its fault count in one expression.
int fault(const char *message) {
    fputs(message, stderr);
    return 1;
}

}  // namespace

// Returns the number of faults, 0 for a null table. Faults are reported and counted but not
// repaired, and checking goes on after each one.
int gdbCheckTable(GdbTableNode *table, int verbose) {
    if (!table) return 0;
    // The checks below walk cells, so rows kept in column arrays must be turned into cells first.
    gdbNeedCells(table);
    int faults = 0, length = 0;
    for (int i = badLinks(table->var, &length); i > 0; i--) faults += fault("GDB Check: bad variable list.\n");
    if (length != table->varCount) faults += fault("GDB Check: bad variable count.\n");
    for (int i = badLinks(table->entry, &length); i > 0; i--) faults += fault("GDB Check: bad entry list.\n");
    if (length != table->entryCount) faults += fault("GDB Check: bad entry count.\n");
    for (int i = badLinks(table->notes, &length); i > 0; i--) faults += fault("GDB Check: bad table text list.\n");

    for (const GdbEntryNode *e = table->entry; e; e = e->next) {
        int cells = 0;
        for (const GdbCellNode *c = e->cell; c; c = c->east) {
            cells++;
            if (c->east && c->east->west != c) faults += fault("GDB Check: bad entry cells.\n");
            if (c->entry != e) faults += fault("GDB Check: bad entry parent.\n");
            if (c->data && c->data->owner != c) faults += fault("GDB Check: bad data parent.\n");
        }
        // Entries and variables form a full grid. With 3 variables and 2 entries, each entry must
        // hold 3 cells and each variable 2, empty cells included.
        if (cells != table->varCount) faults += fault("GDB Check: bad entry contents.\n");
    }
    for (const GdbVarNode *v = table->var; v; v = v->next) {
        int cells = 0;
        for (const GdbCellNode *c = v->cell; c; c = c->south) {
            cells++;
            if (c->south && c->south->north != c) faults += fault("GDB Check: bad variable cells.\n");
            if (c->var != v) faults += fault("GDB Check: bad variable parent.\n");
        }
        if (cells != table->entryCount) faults += fault("GDB Check: bad variable contents.\n");
    }
    const char *name = table->name ? table->name : "";
    if (faults)
        fprintf(stderr, "REMARK %2d Errors in Table %s, ID %d.\n", faults, name, table->obj->id);
    else if (verbose)
        fprintf(stderr, "REMARK No Errors in Table %s, ID %d.\n", name, table->obj->id);
    return faults;
}

int gdbCheckAll(int verbose) {
    gdbNeedAllCells();
    GdbState &s = gdbState();
    if (verbose) fprintf(stderr, "\nREMARK Checking all data, %d Objects, %ld Bytes.\n", s.objectCount, s.bytesUsed);
    int faults = 0, records = 0, bad = 0;
    std::vector<const GdbObjNode *> databases;
    // The callback returns false for every record, so the search never stops early and visits them
    // all. Databases are only collected here and are checked after the walk.
    s.handles.findNewest([&](const GdbObjNode *r) {
        records++;
        // Looking a record up by its own handle must lead back to the same record.
        if (gdbGetObjectByHandle(r->handle) != r) bad++;
        if (r->kind == GDB_DBASE && r->contents) databases.push_back(r);
        return false;
    });
    if (bad) fprintf(stderr, "GDB Check: %d bad links in object list.\n", bad);
    faults += bad;
    // Values kept in their cell's block have no record but do count as objects: 10 records and 4
    // such values require an objectCount of 14.
    if (records + s.cellValues != s.objectCount) faults += fault("GDB Check: bad object count.\n");

    for (const GdbObjNode *r : databases) {
        const auto *d = static_cast<const GdbDBaseNode *>(r->contents);
        int length = 0;
        for (int i = badLinks(d->notes, &length); i > 0; i--) faults += fault("GDB Check: bad database text list.\n");
        for (int i = badLinks(d->table, &length); i > 0; i--) faults += fault("GDB Check: bad table list.\n");
        if (length != d->tableCount) faults += fault("GDB Check: bad table count.\n");
        // Each table adds its own faults, so the result is the total over the object list, the
        // databases and their tables.
        for (GdbTableNode *t = gdbGetLastTable(d->table); t; t = t->prev) faults += gdbCheckTable(t, verbose);
    }
    return faults;
}

}  // namespace vl
