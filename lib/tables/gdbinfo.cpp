// Object information: the named parameters of each object kind, read one by
// one into a text (gdbGetInfo, gdbFirst, gdbLast) or set (gdbSetInfo). All
// lists are read in natural order.
#include "tables/gdbinfo.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "core/cmndargs.h"
#include "core/token.h"
#include "tables/gdbfile.h"
#include "tables/gdbtcl.h"

namespace vl {

// clang-format off
const GdbInfoParm rootParmList[] = {
    {"type", 1}, {"handle", 1}, {"dBase", 1}, {"dBaseN", 1}, {"dBases", 0}, {nullptr, 0}};
// Each list ends at a null name, which readers need as their stop. The braced lists carry 0, since
// they can grow with the database. A trailing N marks the head of the stored chain, while the
// plain name gives the first member in natural order.
const GdbInfoParm dBaseParmList[] = {
    {"type", 1}, {"handle", 1}, {"name", 1}, {"next", 1}, {"prev", 1}, {"table", 1}, {"tableN", 1},
    {"tabCount", 1}, {"text", 1}, {"textN", 1}, {"parent", 1}, {"tables", 0}, {nullptr, 0}};
// The counts are read from fields of the table, so asking for entryCount does not make
// gdbGetObjectInfo build the cells.
const GdbInfoParm tabParmList[] = {
    {"type", 1}, {"handle", 1}, {"name", 1}, {"varCount", 1}, {"entryCount", 1}, {"var", 1}, {"entry", 1},
    {"varN", 1}, {"entryN", 1}, {"next", 1}, {"prev", 1}, {"parent", 1}, {"text", 1}, {"textN", 1},
    {"vars", 0}, {"varNames", 0}, {"entries", 0}, {nullptr, 0}};
// Here values is the text from the column's format, while pvalues goes through the column's own
// formatter function where it has one.
const GdbInfoParm varParmList[] = {
    {"type", 1}, {"handle", 1}, {"name", 1}, {"varFmt", 1}, {"varType", 1}, {"next", 1}, {"prev", 1},
    {"cell", 1}, {"cellN", 1}, {"parent", 1}, {"cells", 0}, {"values", 0}, {"pvalues", 0}, {nullptr, 0}};
// The same three lists as for a variable, but taken along the row instead of down the column.
const GdbInfoParm entryParmList[] = {
    {"type", 1}, {"handle", 1}, {"next", 1}, {"prev", 1}, {"cell", 1}, {"cellN", 1}, {"parent", 1},
    {"cells", 0}, {"values", 0}, {"pvalues", 0}, {nullptr, 0}};
// The four directions are those of the natural order, which is the reverse of the links held in
// the cell; getCellInfo does the swap.
const GdbInfoParm cellParmList[] = {
    {"type", 1}, {"handle", 1}, {"north", 1}, {"south", 1}, {"east", 1}, {"west", 1}, {"empty", 1},
    {"value", 1}, {"pvalue", 1}, {"var", 1}, {"entry", 1}, {nullptr, 0}};
// The value parameter stands twice, as it always has.
const GdbInfoParm textParmList[] = {
    {"type", 1}, {"handle", 1}, {"next", 1}, {"prev", 1}, {"parent", 1}, {"value", 1}, {"value", 1}, {nullptr, 0}};
// clang-format on

namespace {

// Both names must be non-null, as strcasecmp reads them at once.
bool is(const char *parm, const char *name) { return strcasecmp(parm, name) == 0; }

template <typename T>
std::string handleOf(const T *object) {
    // Zero stands for "no such object", so the end of a chain or an empty table needs no test by
    // the callers. An object that is given must have its registry record set.
    return object ? std::to_string(object->obj->handle) : "0";
}

// A name or format: as it stands when it is one word, else in double quotes.
std::string quotedName(const char *name) {
    // A null name becomes an empty pair of quotes, so it still holds its place in a list such as
    // varNames.
    if (name && cntToken(name) == 1) return name;
    return std::string("\"") + (name ? name : "") + "\"";
}

std::string cellValue(const GdbCellNode *cell) {
    // The local buffer is enough because the return copies the text into a string before the
    // buffer goes away.
    char buffer[GDB_TEXTLEN];
    return gdbFmtCell(cell, buffer);
}

std::string printedValue(const GdbCellNode *cell) {
    const GdbVarNode *v = cell ? cell->var : nullptr;
    // A cell without a variable, or a column without its own formatter, falls back to the plain
    // value, so pvalue always has an answer.
    if (!v || !v->fmtFn) return cellValue(cell);
    char buffer[GDB_TEXTLEN];
    // The formatter gets the address of the value's p member whatever the column type, and a null
    // pointer for a cell without data, so it has to handle both.
    return v->fmtFn(cell->data ? &cell->data->value.p : nullptr, buffer);
}

// A list in natural order: from the last member back through prev.
template <typename T, typename F>
std::string listOf(T *first, F member) {
    // The start must be the member that the gdbGetLast functions find, because the walk follows
    // prev only; begun at the stored head it would miss the members linked behind it through next.
    // Handles 5, 6 and 7 give "{5 6 7}", and a null start gives "{}".
    std::string text = "{";
    bool any = false;
    for (T *m = first; m; m = m->prev) {
        text += (any ? " " : "") + member(m);
        any = true;
    }
    return text + "}";
}

// The cells of a column (first entry to last) or of a row (first variable
// to last).
template <typename F>
std::string cellList(GdbCellNode *start, bool column, F member) {
    // The start is the southern end for a column and the eastern end for a row, as the walk goes
    // only north or west. No cells give "{}".
    std::string text = "{";
    bool any = false;
    for (GdbCellNode *c = start; c; c = column ? c->north : c->west) {
        text += (any ? " " : "") + member(c);
        any = true;
    }
    return text + "}";
}

const char *typeName(int type) { return getNameStrByVal(gdbVarTypeList, type); }

}  // namespace

int getRootInfo(const GdbObjNode *root, const char *parm, std::string &out) {
    // The root record's contents is the head of the database chain itself, not a node of its own.
    // So dBaseN is that head, while dBase has to be looked up at the far end.
    auto *first = static_cast<GdbDBaseNode *>(root->contents);
    if (is(parm, "type"))
        out = "root";
    else if (is(parm, "handle"))
        out = std::to_string(root->handle);
    else if (is(parm, "dBase"))
        out = handleOf(gdbGetLastDBase(first));
    else if (is(parm, "dBaseN"))
        out = handleOf(first);
    else if (is(parm, "dBases"))
        out = listOf(gdbGetLastDBase(first), [](GdbDBaseNode *d) { return handleOf(d); });
    else
        out = "???";
    return 0;
}

int getDBaseInfo(const GdbDBaseNode *d, const char *parm, std::string &out) {
    // The stored chain runs against the natural order, so next is answered from prev and prev from
    // next. Following table and then next on each table visits the tables in the same order as the
    // tables list. The parent is asked from gdbRootHandle, as it is the same for all databases.
    if (is(parm, "type"))
        out = "dBase";
    else if (is(parm, "handle"))
        out = handleOf(d);
    else if (is(parm, "name"))
        out = quotedName(d->name);
    else if (is(parm, "next"))
        out = handleOf(d->prev);
    else if (is(parm, "prev"))
        out = handleOf(d->next);
    else if (is(parm, "table"))
        out = handleOf(gdbGetLastTable(d->table));
    else if (is(parm, "tableN"))
        out = handleOf(d->table);
    else if (is(parm, "tabCount"))
        out = std::to_string(d->tableCount);
    else if (is(parm, "text"))
        out = handleOf(gdbGetLastText(d->notes));
    else if (is(parm, "textN"))
        out = handleOf(d->notes);
    else if (is(parm, "parent"))
        out = std::to_string(gdbRootHandle());
    else if (is(parm, "tables"))
        out = listOf(gdbGetLastTable(d->table), [](GdbTableNode *t) { return handleOf(t); });
    else
        out = "???";
    return 0;
}

int getTableInfo(const GdbTableNode *t, const char *parm, std::string &out) {
    // Found once, up front, because five of the parameters below start from it: var, vars,
    // varNames, varFmts and varTypes.
    GdbVarNode *firstVar = gdbGetLastVariable(t->var);
    // The entry parameters read the chain as it stands. The cells are made in gdbGetObjectInfo, so
    // code that calls this function directly has to see to that first.
    if (is(parm, "type"))
        out = "table";
    else if (is(parm, "handle"))
        out = handleOf(t);
    else if (is(parm, "name"))
        out = quotedName(t->name);
    else if (is(parm, "varCount"))
        out = std::to_string(t->varCount);
    else if (is(parm, "entryCount"))
        out = std::to_string(t->entryCount);
    else if (is(parm, "var"))
        out = handleOf(firstVar);
    else if (is(parm, "entry"))
        out = handleOf(gdbGetLastEntry(t->entry));
    else if (is(parm, "varN"))
        out = handleOf(t->var);
    else if (is(parm, "entryN"))
        out = handleOf(t->entry);
    else if (is(parm, "next"))
        out = handleOf(t->prev);
    else if (is(parm, "prev"))
        out = handleOf(t->next);
    else if (is(parm, "parent"))
        out = handleOf(t->parent);
    else if (is(parm, "text"))
        out = handleOf(gdbGetLastText(t->notes));
    else if (is(parm, "textN"))
        out = handleOf(t->notes);
    else if (is(parm, "vars"))
        out = listOf(firstVar, [](GdbVarNode *v) { return handleOf(v); });
    else if (is(parm, "varNames"))
        out = listOf(firstVar, [](GdbVarNode *v) { return quotedName(v->name); });
    else if (is(parm, "entries"))
        out = listOf(gdbGetLastEntry(t->entry), [](GdbEntryNode *e) { return handleOf(e); });
    else if (is(parm, "varFmts"))
        out = listOf(firstVar, [](GdbVarNode *v) { return quotedName(v->format); });
    else if (is(parm, "varTypes"))
        out = listOf(firstVar, [](GdbVarNode *v) { return std::string(typeName(v->type)); });
    else
        out = "???";
    return 0;
}

int getVarInfo(const GdbVarNode *v, const char *parm, std::string &out) {
    // The stored column is entered at its head, so the first entry's cell is at the southern end.
    // It is looked up whatever the parameter, but only the cell parameters depend on it, and for
    // those gdbGetObjectInfo makes the cells beforehand.
    GdbCellNode *first = gdbGetSouthernCell(v->cell);
    if (is(parm, "type"))
        out = "variable";
    else if (is(parm, "handle"))
        out = handleOf(v);
    else if (is(parm, "name"))
        out = quotedName(v->name);
    else if (is(parm, "varFmt"))
        out = quotedName(v->format && *v->format ? v->format : "???");
    else if (is(parm, "varType"))
        out = typeName(v->type);
    else if (is(parm, "next"))
        out = handleOf(v->prev);
    else if (is(parm, "prev"))
        out = handleOf(v->next);
    else if (is(parm, "cell"))
        out = handleOf(first);
    else if (is(parm, "cellN"))
        out = handleOf(v->cell);
    else if (is(parm, "parent"))
        out = handleOf(v->parent);
    else if (is(parm, "cells"))
        out = cellList(first, true, [](GdbCellNode *c) { return handleOf(c); });
    else if (is(parm, "values"))
        out = cellList(first, true, cellValue);
    else if (is(parm, "pvalues"))
        out = cellList(first, true, printedValue);
    else
        out = "???";
    return 0;
}

int getEntryInfo(const GdbEntryNode *e, const char *parm, std::string &out) {
    // The first variable's cell is at the eastern end of the stored row; cellList then goes west
    // to the last variable.
    GdbCellNode *first = gdbGetEasternCell(e->cell);
    // The type of an entry depends on its data: rows with the atom or hetero atom record code
    // answer "ATOM" or "HETATM", and other rows answer "entry". Code that tests for an entry by
    // this text must accept all three.
    if (is(parm, "type"))
        out = e->recordCode == GDB_ATOM_CODE ? "ATOM" : e->recordCode == GDB_HETATM_CODE ? "HETATM" : "entry";
    else if (is(parm, "handle"))
        out = handleOf(e);
    else if (is(parm, "next"))
        out = handleOf(e->prev);
    else if (is(parm, "prev"))
        out = handleOf(e->next);
    else if (is(parm, "cell"))
        out = handleOf(first);
    else if (is(parm, "cellN"))
        out = handleOf(e->cell);
    else if (is(parm, "parent"))
        out = handleOf(e->parent);
    else if (is(parm, "cells"))
        out = cellList(first, false, [](GdbCellNode *c) { return handleOf(c); });
    else if (is(parm, "values"))
        out = cellList(first, false, cellValue);
    else if (is(parm, "pvalues"))
        out = cellList(first, false, printedValue);
    else
        out = "???";
    return 0;
}

int getCellInfo(const GdbCellNode *c, const char *parm, std::string &out) {
    // Directions are swapped against the stored links, in step with next and prev elsewhere: south
    // leads to the next entry and is read from the north link, east leads to the next variable and
    // is read from the west link. At an edge the link is null and the answer "0". For a cell
    // without data, empty is "1" and value is "(Null)".
    if (is(parm, "type"))
        out = "cell";
    else if (is(parm, "handle"))
        out = handleOf(c);
    else if (is(parm, "north"))
        out = handleOf(c->south);
    else if (is(parm, "south"))
        out = handleOf(c->north);
    else if (is(parm, "east"))
        out = handleOf(c->west);
    else if (is(parm, "west"))
        out = handleOf(c->east);
    else if (is(parm, "empty"))
        out = c->data ? "0" : "1";
    else if (is(parm, "value"))
        out = cellValue(c);
    else if (is(parm, "pvalue"))
        out = printedValue(c);
    else if (is(parm, "var"))
        out = handleOf(c->var);
    else if (is(parm, "entry"))
        out = handleOf(c->entry);
    else
        out = "???";
    return 0;
}

int getTextInfo(const GdbTextNode *t, const char *parm, std::string &out) {
    // The annotated object is held as its registry record, not as a node, so its handle is read
    // directly instead of through handleOf. The text of a note is given as it stands, without
    // quotes, and a null text as an empty one.
    if (is(parm, "type"))
        out = "text";
    else if (is(parm, "handle"))
        out = handleOf(t);
    else if (is(parm, "next"))
        out = handleOf(t->prev);
    else if (is(parm, "prev"))
        out = handleOf(t->next);
    else if (is(parm, "parent"))
        out = t->annotated ? std::to_string(t->annotated->handle) : "0";
    else if (is(parm, "value"))
        out = t->text ? t->text : "";
    else
        out = "???";
    return 0;
}

// The lists are constants that live as long as the program. Callers must test for null before
// walking one, and then stop at the null name.
const GdbInfoParm *gdbInfoParms(int kind) {
    switch (kind) {
    case GDB_ROOT: return rootParmList;
    case GDB_DBASE: return dBaseParmList;
    case GDB_TABLE: return tabParmList;
    case GDB_VARIABLE: return varParmList;
    case GDB_ENTRY: return entryParmList;
    case GDB_CELL: return cellParmList;
    case GDB_TEXT: return textParmList;
    default: return nullptr;
    }
}

int gdbGetObjectInfo(const GdbObjNode *record, const char *parm, std::string &out) {
    // Read before any cells are made, which is sound because gdbNeedCells is given the table and
    // the record's contents still names the same object.
    const void *c = record->contents;
    // Parameters that name entries or cells, or walk them, need them made.
    auto any = [parm](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (is(parm, n)) return true;
        return false;
    };
    // Has to run before getTableInfo, which takes the entry chain straight from the table. Other
    // parameters, such as name or varCount, leave the cells unmade and so stay cheap on a large
    // table.
    if (record->kind == GDB_TABLE && any({"entry", "entryN", "entries"}))
        gdbNeedCells(static_cast<GdbTableNode *>(record->contents));
    // Cells are made for a whole table at a time, so a variable passes on its parent. Asking one
    // column for its values therefore makes the cells of its neighbours as well.
    if (record->kind == GDB_VARIABLE && any({"cell", "cellN", "cells", "values", "pvalues"}))
        gdbNeedCells(static_cast<GdbVarNode *>(record->contents)->parent);
    // The kind decides what contents is cast to, so the two must agree in every record. The root
    // is passed as the record itself, because its handle is kept there. The result is 1 only for a
    // kind without a list; an unknown parameter of a known kind still gives 0.
    switch (record->kind) {
    case GDB_ROOT: return getRootInfo(record, parm, out);
    case GDB_DBASE: return getDBaseInfo(static_cast<const GdbDBaseNode *>(c), parm, out);
    case GDB_TABLE: return getTableInfo(static_cast<const GdbTableNode *>(c), parm, out);
    case GDB_VARIABLE: return getVarInfo(static_cast<const GdbVarNode *>(c), parm, out);
    case GDB_ENTRY: return getEntryInfo(static_cast<const GdbEntryNode *>(c), parm, out);
    case GDB_CELL: return getCellInfo(static_cast<const GdbCellNode *>(c), parm, out);
    case GDB_TEXT: return getTextInfo(static_cast<const GdbTextNode *>(c), parm, out);
    default: out = "???"; return 1;
    }
}

}  // namespace vl
