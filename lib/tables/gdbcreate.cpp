// Creation of databases, tables, variables, entries, values and notes;
// names and formats; navigation and copying.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "tables/gdbfile.h"
#include "tables/gdbselect.h"
#include "tables/gdbstate.h"

namespace vl {

namespace {

// Gives the debug messages a printable string, since passing null to %s is undefined.
const char *nameOf(const char *name) { return name ? name : ""; }

bool debugOn() { return gdbState().debugFlag >= 1; }

// Replaces an owned text by a copy of another (an empty text for none), cut
// to the longest text the database keeps.
void replaceText(char **field, const char *text) {
    gdbFreeText(*field);
    // The limit leaves room for the terminator, so the size passed on is at most GDB_TEXTLEN.
    const size_t length = text ? strnlen(text, GDB_TEXTLEN - 1) : 0;
    *field = gdbDupL(text ? text : "", static_cast<int64_t>(length) + 1);
}

// A value of one column type read as another. Numbers that do not fit the
// target become its nearest value; texts are read as the target reads words.
int64_t convertValue(const GdbCellNode *source, int toType, GdbValue *out, char *text) {
    // Needs a source with both a column and data. The result is the size to hand to
    // gdbSetCellValueL: the length plus terminator for a text target, 0 between numeric types. For
    // a text target out points into the caller's buffer, which must therefore outlive out.
    const int fromType = source->var->type;
    const GdbValue &v = source->data->value;
    if (toType == GDB_VAR_TEXT) {
        gdbFmtCell2(source, text);
        out->text = text;
        return static_cast<int64_t>(strlen(text)) + 1;
    }
    if (fromType == GDB_VAR_TEXT) return gdbStr2Val(v.text, out, toType);
    // A double holds whole numbers exactly just up to 2^53, so the conversions between INT and PTR
    // below read the original member instead of this one.
    double number = 0;
    switch (fromType) {
    case GDB_VAR_INT: number = static_cast<double>(v.i); break;
    case GDB_VAR_FLOAT: number = v.f; break;
    case GDB_VAR_DOUBLE: number = v.d; break;
    case GDB_VAR_PTR: number = static_cast<double>(v.p); break;
    default: break;
    }
    switch (toType) {
    case GDB_VAR_INT:
        // A PTR keeps its bits, so UINT64_MAX becomes -1. Floating values are checked before the
        // cast because casting an out-of-range double is undefined. INT64_MAX has no exact double,
        // so the upper test is >= 2^63, while -2^63 is exact and passes through. Thus 1e30 gives
        // INT64_MAX, -3.7 gives -3 and NaN gives 0.
        if (fromType == GDB_VAR_PTR)
            out->i = static_cast<int64_t>(v.p);
        else if (fromType == GDB_VAR_INT)
            out->i = v.i;
        else
            out->i = std::isnan(number) ? 0
                     : number >= 0x1p63 ? INT64_MAX
                     : number < -0x1p63 ? INT64_MIN
                                        : static_cast<int64_t>(number);
        break;
    case GDB_VAR_FLOAT: out->f = static_cast<float>(number); break;
    case GDB_VAR_DOUBLE: out->d = number; break;
    case GDB_VAR_PTR:
        // An INT keeps its bits, so -1 becomes UINT64_MAX. For floating values the negated test
        // sends NaN to 0 along with zero and negatives, as each comparison with NaN is false; 2^64
        // and above become UINT64_MAX.
        if (fromType == GDB_VAR_INT)
            out->p = static_cast<uint64_t>(v.i);
        else
            out->p = !(number > 0) ? 0 : number >= 0x1p64 ? UINT64_MAX : static_cast<uint64_t>(number);
        break;
    default: out->p = v.p; break;
    }
    return 0;
}

}  // namespace

// ---- Creation.

int gdbCreateDBase(const char *name, GdbDBaseNode **database) {
    *database = nullptr;
    gdbInitQuietly();
    GdbDBaseNode *d = gdbAllocDBase();
    if (!d) return 0;
    replaceText(&d->name, name);
    // The root object's contents pointer is the head of the database list. The new database goes
    // in front, so the old head needs its prev link set before the head moves.
    GdbObjNode &root = gdbState().rootObject;
    d->next = static_cast<GdbDBaseNode *>(root.contents);
    if (d->next) d->next->prev = d;
    root.contents = d;
    if (debugOn()) fprintf(stderr, "GDB Created database %s, ID %d.\n", nameOf(d->name), d->obj->id);
    *database = d;
    return d->obj->id;
}

// Returns the new table's object ID, or 0 with *table left null on failure. The table becomes the
// head of its database's list, so the list runs from newest to oldest.
int gdbCreateTable(const char *name, GdbTableNode **table, GdbDBaseNode *database) {
    *table = nullptr;
    if (!database) return 0;
    GdbTableNode *t = gdbAllocTable();
    if (!t) {
        fputs("GDB Error creating table.\n", stderr);
        return 0;
    }
    replaceText(&t->name, name);
    t->parent = database;
    t->next = database->table;
    if (t->next) t->next->prev = t;
    database->table = t;
    database->tableCount++;
    if (debugOn()) fprintf(stderr, "GDB Created table %s, ID %d.\n", nameOf(t->name), t->obj->id);
    *table = t;
    return t->obj->id;
}

int gdbCreateVariable(const char *name, int type, const char *format, GdbVarNode **variable, GdbTableNode *table) {
    *variable = nullptr;
    if (!table) return 0;
    // Must come before the row walk below, which reads and rewrites the cell links of the existing
    // entries.
    gdbNeedCells(table);
    GdbVarNode *v = gdbAllocVariable();
    if (!v) {
        fputs("GDB Error creating variable.\n", stderr);
        return 0;
    }
    replaceText(&v->name, name);
    char defaultFormat[GDB_TEXTLEN];
    // A null or empty format takes the type's default. The local buffer lives until replaceText
    // has copied it.
    if (!format || !*format) {
        gdbGetDefaultVarFmt(type, defaultFormat);
        format = defaultFormat;
    }
    replaceText(&v->format, format);
    v->type = type;
    v->parent = table;
    v->next = table->var;
    if (v->next) v->next->prev = v;
    table->var = v;
    table->varCount++;

    // One cell at the start of every row, the column in entry-list order.
    int made = 0;
    GdbCellNode *above = nullptr;
    // The new column is at the head of the variable list, so its cell goes to the west end of each
    // row. A row holding B, A becomes C, B, A when C is created. Cells are chained north to south
    // as the entries are walked, and the first one becomes the column's top.
    for (GdbEntryNode *e = table->entry; e; e = e->next) {
        GdbCellNode *c = gdbAllocCell();
        if (!c) {
            fputs("GDB Error allocating cell.\n", stderr);
            // The column is already linked and counted here and may own some cells, so it has to
            // be taken down as a whole variable.
            gdbDestroyVariable(v);
            return 0;
        }
        c->var = v;
        c->entry = e;
        c->east = e->cell;
        if (e->cell) e->cell->west = c;
        e->cell = c;
        c->north = above;
        if (above)
            above->south = c;
        else
            v->cell = c;
        above = c;
        made++;
    }
    if (debugOn())
        fprintf(stderr, "GDB Created variable %s, ID %d, with %d new cells in table %s.\n", nameOf(v->name), v->obj->id,
                made, nameOf(table->name));
    *variable = v;
    return v->obj->id;
}

// Mirrors gdbCreateVariable with rows and columns swapped. The new entry becomes row 1 and pushes
// the others down, so filling a table row by row leaves the last row made on top.
int gdbCreateEntry(GdbEntryNode **entry, GdbTableNode *table) {
    *entry = nullptr;
    if (!table) return 0;
    gdbNeedCells(table);
    GdbEntryNode *e = gdbAllocEntry();
    if (!e) {
        fputs("GDB Error creating entry.\n", stderr);
        return 0;
    }
    e->parent = table;
    e->next = table->entry;
    if (e->next) e->next->prev = e;
    table->entry = e;
    table->entryCount++;

    // One cell on top of every column, the row in variable-list order.
    int made = 0;
    GdbCellNode *before = nullptr;
    // Walking the variables in list order keeps the west-to-east order of this row the same as in
    // the other rows. gdbCopyEntry pairs cells by position and depends on that.
    for (GdbVarNode *v = table->var; v; v = v->next) {
        GdbCellNode *c = gdbAllocCell();
        if (!c) {
            fputs("GDB Error creating cell.\n", stderr);
            // The entry is already linked and counted, with cells in some columns, so the whole
            // entry is destroyed.
            gdbDestroyEntry(e);
            return 0;
        }
        c->var = v;
        c->entry = e;
        c->south = v->cell;
        if (v->cell) v->cell->north = c;
        v->cell = c;
        c->west = before;
        if (before)
            before->east = c;
        else
            e->cell = c;
        before = c;
        made++;
    }
    if (debugOn())
        fprintf(stderr, "GDB Created entry %d, ID %d, with %d new cells in table %s.\n", table->entryCount, e->obj->id,
                made, nameOf(table->name));
    *entry = e;
    return e->obj->id;
}

// Builds a value node for owner but does not attach it; gdbSetCellValueL does that. For a text,
// size is the number of bytes to reserve, terminator included, and a size of 0 or less copies no
// characters. A null value yields 0.
int gdbCreateData(GdbDataNode **data, const GdbValue *value, int type, int64_t size, GdbCellNode *owner) {
    *data = nullptr;
    if (!value) return 0;
    const bool text = type == GDB_VAR_TEXT && size > 0;
    // A value goes into the room its cell's block keeps for one.
    GdbDataNode *room = owner && owner->obj && owner->obj->kind == GDB_CELL &&
                                owner->obj->size >= static_cast<int64_t>(sizeof(GdbCellNode) + sizeof(GdbDataNode))
                            ? gdbCellValueRoom(owner)
                            : nullptr;
    int id = 0;
    GdbDataNode *d = nullptr;
    // The room serves while the cell's data does not already point at it; otherwise, or without
    // such an owner, the value becomes a separate object with its own record.
    if (room && owner->data != room) {
        // A text's characters go to a block of their own without a record.
        char *characters = text ? gdbTakeCellText(size) : nullptr;
        // Characters are obtained before the node is built, so a failure here leaves the room
        // untouched.
        if (text && !characters) return 0;
        d = new (room) GdbDataNode{};
        if (text) d->value.text = characters;
        id = gdbTakeCellValueID();
    } else {
        d = text ? gdbAllocDataText(size) : gdbAllocData();
        if (!d) return 0;
        id = d->obj->id;
    }
    switch (type) {
    case GDB_VAR_TEXT:
        if (text) {
            // The copy always ends in a terminator, whatever the source holds.
            const size_t length = value->text ? strnlen(value->text, static_cast<size_t>(size - 1)) : 0;
            if (length) memcpy(d->value.text, value->text, length);
            memset(d->value.text + length, 0, static_cast<size_t>(size) - length);
            d->ownedSize = size;
        }
        break;
    // A float has its own member and is copied through it. The other types go through p, which
    // relies on the integer, double and pointer members sharing the same storage.
    case GDB_VAR_FLOAT: d->value.f = value->f; break;
    default: d->value.p = value->p; break;
    }
    d->owner = owner;
    *data = d;
    return id;
}

// With a positive size the note owns a copy of that many bytes. Otherwise it keeps the caller's
// pointer, which must stay valid as long as the note does, and ownedSize is not set here.
int gdbCreateText(const char *text, int64_t size, GdbTextNode **listHead) {
    GdbTextNode *t = gdbAllocText();
    if (!t) return 0;
    if (size > 0) {
        t->text = gdbDupL(text, size);
        if (!t->text) {
            // The note is not linked yet, so destroying its object is enough and the list stays as
            // it was.
            gdbDestroyObject(t->obj);
            return 0;
        }
        t->ownedSize = size;
    } else {
        t->text = const_cast<char *>(text);
    }
    GdbTextNode *displaced = *listHead;
    // The new note becomes the head and takes over what the old head annotates. In an empty list
    // there is nothing to inherit, so the caller sets it.
    if (displaced) {
        t->annotated = displaced->annotated;
        displaced->prev = t;
    }
    t->next = displaced;
    *listHead = t;
    if (debugOn()) fprintf(stderr, "GDB Created text %s, ID %d.\n", nameOf(t->text), t->obj->id);
    return t->obj->id;
}

// ---- Names and formats.

int gdbSetDBaseName(GdbDBaseNode *database, const char *name) {
    // The result is 0 whether or not a name was set, unlike the create functions, where 0 means
    // failure.
    if (database) replaceText(&database->name, name);
    return 0;
}

int gdbSetTableName(GdbTableNode *table, const char *name) {
    if (table) replaceText(&table->name, name);
    return 0;
}

int gdbSetVariableName(GdbVarNode *variable, const char *name) {
    if (variable) replaceText(&variable->name, name);
    return 0;
}

int gdbSetVariableFmt(GdbVarNode *variable, const char *format) {
    // A null format is stored as an empty text; the type's default is filled in just at creation.
    if (variable) replaceText(&variable->format, format);
    return 0;
}

// Refuses columns that are not of type PTR and leaves them unchanged. The result is the variable's
// object ID, or 0 when refused.
int gdbSetVariableSortFn(GdbVarNode *variable, GdbPtrSortFn function) {
    if (!variable) return 0;
    if (variable->type != GDB_VAR_PTR) {
        fputs("GDB Error (set sortFn) var must be of type ptr.\n", stderr);
        return 0;
    }
    variable->sortFn = function;
    return variable->obj->id;
}

int gdbSetVariableFmtFn(GdbVarNode *variable, GdbPtrFmtFn function) {
    if (!variable) return 0;
    if (variable->type != GDB_VAR_PTR) {
        fputs("GDB Error (set fmtFn) var must be of type ptr.\n", stderr);
        return 0;
    }
    variable->fmtFn = function;
    return variable->obj->id;
}

int gdbGetDefaultVarFmt(int type, char *buffer) {
    const char *format = nullptr;
    switch (type) {
    case GDB_VAR_TEXT: format = "%s"; break;
    case GDB_VAR_INT: format = "%d"; break;
    case GDB_VAR_FLOAT: format = "%f"; break;
    case GDB_VAR_DOUBLE: format = "%lf"; break;
    case GDB_VAR_PTR: format = "%lu"; break;
    default: strcpy(buffer, "???"); return 1;
    }
    strcpy(buffer, format);
    return 0;
}

// The buffer must hold GDB_TEXTLEN bytes, and the same buffer is returned so the call can be used
// inside an expression.
char *gdbPtrFmtFn(const uint64_t *value, char *buffer) {
    if (value)
        snprintf(buffer, GDB_TEXTLEN, "%lu", static_cast<unsigned long>(*value));
    else
        strcpy(buffer, "(Null)");
    return buffer;
}

// Compares instead of subtracting, because the difference of two 64-bit unsigned values need not
// fit an int or keep its sign.
int gdbPtrSortFn(uint64_t a, uint64_t b) { return a > b ? 1 : a < b ? -1 : 0; }

// ---- Values.

int gdbSetCellValueL(GdbCellNode *cell, const GdbValue *value, int64_t size) {
    if (!cell) return 0;
    // The old value goes first, so value must not point into this cell's own data. If creation
    // then fails, the old value is already gone.
    gdbDestroyData(cell->data);
    GdbDataNode *d = nullptr;
    // The column decides the type, so the caller must supply a value of that type; gdbCopyCellData
    // converts beforehand.
    const int id = gdbCreateData(&d, value, cell->var ? cell->var->type : GDB_VAR_NULL, size, cell);
    if (!d) {
        fputs("GDB Error creating data.\n", stderr);
        return 0;
    }
    cell->data = d;
    return id;
}

int gdbSetEntryValue(GdbEntryNode *entry, GdbVarNode *variable, const GdbValue *value, int64_t size) {
    if (!entry || !variable) return 0;
    // Searches the row for the column, so a variable of another table finds no cell and gives 0.
    GdbCellNode *c = gdbGetCellByVar(entry, variable);
    return c ? gdbSetCellValueL(c, value, size) : 0;
}

// ---- Notes.

int gdbAnnotate(const char *text, GdbTextNode **listHead, GdbObjNode *annotated, int line) {
    const char *t = text ? text : "";
    // The size includes the terminator, so even an empty text is positive in size and the note
    // owns its copy. The new note is then the list head, which is why the fields below are set
    // through *listHead.
    const int id = gdbCreateText(t, static_cast<int64_t>(strlen(t)) + 1, listHead);
    if (!id) {
        fputs("GDB Error creating annotation.\n", stderr);
        return 0;
    }
    (*listHead)->annotated = annotated;
    (*listHead)->line = line;
    return id;
}

int gdbAnnotateTable(const char *text, GdbTableNode *table, int line) {
    if (!table) return 0;
    const int id = gdbAnnotate(text, &table->notes, table->obj, line);
    if (!id) fputs("GDB Error annotating table.\n", stderr);
    return id;
}

int gdbAnnotateDBase(const char *text, GdbDBaseNode *database) {
    if (!database) return 0;
    // Database notes carry no line number, so -1 is stored for it.
    const int id = gdbAnnotate(text, &database->notes, database->obj, -1);
    if (!id) fputs("GDB Error annotating database.\n", stderr);
    return id;
}

// Hands out copies, to be released with gdbDestroyNotes using the same array and count. Returns
// the ID of the array's record; 0 means no notes or a failure, both with a null array and a zero
// count.
int gdbGetNotes(GdbTextNode *firstNote, char ***array, int *count) {
    *array = nullptr;
    *count = 0;
    if (!firstNote) return 0;
    int n = 0;
    for (GdbTextNode *t = firstNote; t; t = t->next) n++;
    GdbObjNode *listRecord = nullptr;
    // One extra slot holds the closing null, so the array can be walked without the count.
    auto *list = static_cast<char **>(gdbMallocObject(&listRecord, GDB_PTR, (n + 1) * int64_t{sizeof(char *)}));
    if (!list) {
        fputs("GDB Error allocating annotation list.\n", stderr);
        return 0;
    }
    // The array runs from the oldest note to the newest.
    int i = n;
    list[n] = nullptr;
    // The list runs from newest to oldest, so the slots are filled backwards. With 3 notes the
    // newest lands in slot 2 and the oldest in slot 0.
    for (GdbTextNode *t = firstNote; t; t = t->next) {
        const char *text = t->text ? t->text : "";
        GdbObjNode *record = nullptr;
        auto *copy = static_cast<char *>(gdbMallocObject(&record, GDB_PTR, static_cast<int64_t>(strlen(text)) + 1));
        if (!copy) {
            fputs("GDB Error allocating annotation list contents.\n", stderr);
            // Slots i to n - 1 hold the copies made so far. With 5 notes and the third copy
            // failing, i is 3, so slots 3 and 4 are released and then the array through its
            // record.
            gdbDestroyNotes(list + i, n - i);
            gdbDestroyObject(listRecord);
            return 0;
        }
        strcpy(copy, text);
        list[--i] = copy;
    }
    *array = list;
    *count = n;
    return listRecord->id;
}

int gdbGetTableNotes(GdbTableNode *table, char ***array, int *count) {
    if (!table) {
        *array = nullptr;
        *count = 0;
        return 0;
    }
    return gdbGetNotes(table->notes, array, count);
}

int gdbGetDBaseNotes(GdbDBaseNode *database, char ***array, int *count) {
    const int id = database ? gdbGetNotes(database->notes, array, count) : 0;
    if (database && !id) fputs("GDB Error getting annotations.\n", stderr);
    // gdbGetNotes clears the outputs itself, so just the null database needs it done here.
    if (!database) {
        *array = nullptr;
        *count = 0;
    }
    return id;
}

int gdbDestroyNotes(char **array, int count) {
    if (!array) return 0;
    for (int i = 0; i < count; i++) {
        // Each string has its own object record, found by address. The strings go before the array
        // because their addresses are read from it.
        GdbObjNode *record = gdbGetObjectByPtr(array[i]);
        if (!record) {
            fputs("GDB Notice: bad attempt to free a notation.\n", stderr);
            break;
        }
        gdbDestroyObject(record);
    }
    GdbObjNode *listRecord = gdbGetObjectByPtr(array);
    if (listRecord)
        gdbDestroyObject(listRecord);
    else
        fputs("GDB Notice: bad attempt to free a notation list.\n", stderr);
    return 0;
}

// Looks for a note of the form "DATA name value", ignoring case in the first two words. For the
// name "units", the note "data Units  mm/s" yields "mm/s". The result points into the note, so it
// is valid as long as the note's text is, and it is empty when nothing follows the name. The
// newest matching note wins.
const char *gdbGetTableData(const GdbTableNode *table, const char *name) {
    if (!table || !name) return nullptr;
    for (const GdbTextNode *t = table->notes; t; t = t->next) {
        const char *p = t->text;
        if (!p) continue;
        // Two words and the blanks after them.
        const char *words[2];
        // The words are not terminated inside the note, so their lengths are kept beside them.
        size_t lengths[2];
        int found = 0;
        // Leaves p just past the second word, where the value's leading blanks start. The casts to
        // unsigned char matter because isspace is undefined for negative values.
        while (found < 2) {
            while (*p && isspace(static_cast<unsigned char>(*p))) p++;
            if (!*p) break;
            words[found] = p;
            while (*p && !isspace(static_cast<unsigned char>(*p))) p++;
            lengths[found] = static_cast<size_t>(p - words[found]);
            found++;
        }
        if (found < 2) continue;
        if (lengths[0] != 4 || strncasecmp(words[0], "DATA", 4) != 0) continue;
        // Equal lengths are required first, so a note for "unit" does not answer a request for
        // "units", nor the reverse.
        if (lengths[1] != strlen(name) || strncasecmp(words[1], name, lengths[1]) != 0) continue;
        while (*p && isspace(static_cast<unsigned char>(*p))) p++;
        return p;
    }
    return nullptr;
}

// ---- Navigation.

template <typename T>
T *lastOf(T *member) {
    while (member && member->next) member = member->next;
    return member;
}

// Creation adds at the head, so the last member of these lists is the oldest. The walk starts at
// the given member, and null gives null.
GdbDBaseNode *gdbGetLastDBase(GdbDBaseNode *database) { return lastOf(database); }
GdbTableNode *gdbGetLastTable(GdbTableNode *table) { return lastOf(table); }
GdbVarNode *gdbGetLastVariable(GdbVarNode *variable) { return lastOf(variable); }
GdbEntryNode *gdbGetLastEntry(GdbEntryNode *entry) { return lastOf(entry); }
GdbTextNode *gdbGetLastText(GdbTextNode *note) { return lastOf(note); }

// Walks down from the given cell to the bottom row of its column; null gives null.
GdbCellNode *gdbGetSouthernCell(GdbCellNode *cell) {
    while (cell && cell->south) cell = cell->south;
    return cell;
}

GdbCellNode *gdbGetEasternCell(GdbCellNode *cell) {
    while (cell && cell->east) cell = cell->east;
    return cell;
}

// The match is exact and case-sensitive. Where columns share a name, the westernmost one is found,
// which is the most recently created.
GdbCellNode *gdbGetCellByVarName(GdbEntryNode *entry, const char *name) {
    if (!entry || !name) return nullptr;
    for (GdbCellNode *c = entry->cell; c; c = c->east)
        if (c->var && c->var->name && strcmp(c->var->name, name) == 0) return c;
    return nullptr;
}

// Compares the variable's address, so it picks the right column even where names repeat.
GdbCellNode *gdbGetCellByVar(GdbEntryNode *entry, const GdbVarNode *variable) {
    if (!entry || !variable) return nullptr;
    for (GdbCellNode *c = entry->cell; c; c = c->east)
        if (c->var == variable) return c;
    return nullptr;
}

// ---- Copying.

int gdbCopyText(GdbTextNode **destinationHead, GdbTextNode *sourceFirst) {
    if (!destinationHead || !sourceFirst) return 0;
    // An empty destination first gets a note with null text, which stays at the tail below the
    // copies. Code that reads notes must accept it: gdbGetNotes turns it into an empty string and
    // gdbGetTableData skips it.
    if (!*destinationHead && !gdbCreateText(nullptr, 0, destinationHead)) {
        fputs("GDB Error copying text.\n", stderr);
        return 0;
    }
    // Oldest first, so the copies keep the source's order; the source is
    // taken whole first, in case it is the destination's own list.
    std::vector<const GdbTextNode *> source;
    // The walk back runs to the head of the list, so the whole list is copied even if sourceFirst
    // is in its middle.
    for (const GdbTextNode *t = gdbGetLastText(sourceFirst); t; t = t->prev) source.push_back(t);
    for (const GdbTextNode *t : source) {
        // A note that owns its text is duplicated; one with an ownedSize of 0 has its pointer
        // shared with the copy.
        if (!gdbCreateText(t->text, t->ownedSize, destinationHead)) {
            fputs("GDB Error copying text.\n", stderr);
            return 0;
        }
    }
    return (*destinationHead)->obj->id;
}

int gdbCopyCellData(GdbCellNode *destination, GdbCellNode *source) {
    if (!destination || !source) return 0;
    // An empty source counts as success and leaves the destination's value in place, so the source
    // cell's nonzero ID is returned.
    if (!source->data) return source->obj->id;
    const int toType = destination->var ? destination->var->type : GDB_VAR_NULL;
    const int fromType = source->var ? source->var->type : GDB_VAR_NULL;
    // For a text this copies the pointer; the characters are duplicated in gdbSetCellValueL.
    GdbValue value = source->data->value;
    int64_t size = source->data->ownedSize;
    char text[GDB_TEXTLEN];
    // Runs when the column types differ. A double 2.9 going into an INT column becomes 2 with size
    // 0. The text buffer above lasts until the value has been stored.
    if (toType != fromType && source->var) size = convertValue(source, toType, &value, text);
    const int id = gdbSetCellValueL(destination, &value, size);
    if (!id) fputs("GDB Error creating data (copy cell).\n", stderr);
    return id;
}

int gdbCopyEntry(GdbEntryNode *destination, GdbEntryNode *source) {
    if (!destination || !source || !destination->parent || !source->parent) return 0;
    destination->recordCode = source->recordCode;
    // Cells are paired by position from the west, not by column name, and the shorter row ends the
    // copy. Null source cells leave the destination's values as they are.
    for (GdbCellNode *d = destination->cell, *s = source->cell; d && s; d = d->east, s = s->east) {
        if (s->data && !gdbCopyCellData(d, s)) {
            fputs("GDB Error copying entry.\n", stderr);
            return 0;
        }
    }
    return destination->obj->id;
}

int gdbCopyVariable(GdbVarNode *destination, GdbVarNode *source) {
    if (!destination || !source || !destination->parent || !source->parent) return 0;
    gdbNeedCells(destination->parent);
    gdbNeedCells(source->parent);
    // Pairs rows from the top and ends with the shorter column, so surplus destination rows keep
    // their values.
    for (GdbCellNode *d = destination->cell, *s = source->cell; d && s; d = d->south, s = s->south) {
        if (s->data && !gdbCopyCellData(d, s)) {
            fputs("GDB Error copying variable.\n", stderr);
            return 0;
        }
    }
    return destination->obj->id;
}

int gdbCopyTable(GdbTableNode **destination, GdbTableNode *source, int copyNotes) {
    if (!destination) return 0;
    // The old destination is destroyed before the source is read, so the two must be different
    // tables. Clearing the pointer makes gdbAppendTable create a new table in the source's
    // database.
    gdbDestroyTable(*destination);
    *destination = nullptr;
    return gdbAppendTable(destination, source, copyNotes);
}

}  // namespace vl
