// The table database: any number of named databases in memory, each a list
// of tables; a table holds typed columns (variables) and rows (entries)
// woven together by their cells, and free-text notes. Every object is
// registered, with an ID (creation order) and a handle that the Tcl layer
// hands to scripts.
//
// Lists keep their newest member first, so the natural order of a table
// (file order: rows as read, columns as named on the VARS line) runs from
// the last member of a list back to its first. A new entry's cells go on top
// of every column, a new variable's cells at the start of every row: south
// leads from a newer entry to an older one, east from a newer variable to an
// older one.
//
// All functions return 0 (or none) for a none object without a message;
// failures write their message on standard error and return 0.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/namelist.h"

namespace vl {

// Object kinds: the enum and the keyword table come from one list.
// clang-format off
#define VL_GDB_OBJ_KINDS(X) \
    X(GDB_NULL, "null", 0) X(GDB_OBJECT, "object", 1) X(GDB_DATA, "data", 2) X(GDB_CELL, "cell", 3) \
    X(GDB_ENTRY, "entry", 4) X(GDB_VARIABLE, "variable", 5) X(GDB_TEXT, "text", 6) X(GDB_TABLE, "table", 7) \
    X(GDB_DBASE, "dbase", 8) X(GDB_PTR, "ptr", 9) X(GDB_ROOT, "root", 10)

// Column types, the same way.
#define VL_GDB_VAR_TYPES(X) \
    X(GDB_VAR_NULL, "null", 0) X(GDB_VAR_TEXT, "text", 1) X(GDB_VAR_INT, "int", 2) X(GDB_VAR_FLOAT, "float", 3) \
    X(GDB_VAR_DOUBLE, "double", 4) X(GDB_VAR_PTR, "ptr", 5)
// clang-format on

#define VL_GDB_ENUM_ROW(id, name, value) id = value,
enum GdbObjKind : int { VL_GDB_OBJ_KINDS(VL_GDB_ENUM_ROW) };
enum GdbVarType : int { VL_GDB_VAR_TYPES(VL_GDB_ENUM_ROW) };
#undef VL_GDB_ENUM_ROW

extern const KeywordList gdbObjTypeList[];
extern const KeywordList gdbVarTypeList[];

// Longest text (terminator included) that the formatters and the commands
// build: every buffer handed to them holds this many characters.
constexpr int GDB_TEXTLEN = 1024;

// Record codes of entries: ordinary rows; the PDB reader's atom records.
constexpr int GDB_ENTRY_CODE = 4;
constexpr int GDB_ATOM_CODE = 11;
constexpr int GDB_HETATM_CODE = 12;

struct GdbDBaseNode;
struct GdbTableNode;
struct GdbVarNode;
struct GdbEntryNode;
struct GdbCellNode;
struct GdbDataNode;
struct GdbTextNode;
struct GdbRowStore;

// One registry record. The handle is the number scripts see; it is never
// given out twice in a process, so the handle of a destroyed object never
// names another one. The registry keeps its records in handle order (which
// is creation order), so a record holds no links of its own: a table of
// 10^5 rows makes over a million of them.
struct GdbObjNode {
    void *contents;
    int64_t size;  // bytes of the contents block
    uint64_t handle;
    int kind;
    int id;
};

// A cell's value: the column type says which member is in use. Texts are
// owned copies.
union GdbValue {
    int64_t i;
    float f;
    double d;
    uint64_t p;
    char *text;
};

// Comparison and formatting of ptr columns (values the database does not
// own); a null value is passed as a none pointer to the formatter.
using GdbPtrSortFn = int (*)(uint64_t a, uint64_t b);
using GdbPtrFmtFn = char *(*)(const uint64_t *value, char *buffer);

struct GdbDBaseNode {
    char *name;
    GdbTextNode *notes;
    GdbTableNode *table;
    GdbObjNode *obj;
    GdbDBaseNode *next;
    GdbDBaseNode *prev;
    int tableCount;
};

struct GdbTableNode {
    char *name;
    GdbTextNode *notes;
    GdbVarNode *var;
    GdbEntryNode *entry;
    GdbTableNode *next;
    GdbTableNode *prev;
    GdbDBaseNode *parent;
    GdbObjNode *obj;
    int entryCount;
    int varCount;
    int tableKind;  // 0 plain; 1 read from a PDB file
    int firstDataLine;
    int lastDataLine;
    // Rows kept in column arrays (entries, cells and values not yet made as
    // objects, their IDs and handles reserved); none once the table's rows
    // are objects. See gdbNeedCells.
    GdbRowStore *rows;
};

struct GdbVarNode {
    char *name;
    char *format;
    GdbCellNode *cell;  // top of the column: the newest entry's cell
    GdbVarNode *next;
    GdbVarNode *prev;
    GdbTableNode *parent;
    GdbObjNode *obj;
    GdbPtrSortFn sortFn;
    GdbPtrFmtFn fmtFn;
    int type;
    void *binding;  // scratch of a selection: the macro symbol of the column
    int useFlag;    // scratch of a selection: the column reaches the condition
};

struct GdbEntryNode {
    GdbCellNode *cell;  // start of the row: the newest variable's cell
    GdbEntryNode *next;
    GdbEntryNode *prev;
    GdbTableNode *parent;
    GdbObjNode *obj;
    int recordCode;
};

struct GdbCellNode {
    GdbDataNode *data;  // none for a null value
    GdbCellNode *north;
    GdbCellNode *south;
    GdbCellNode *east;
    GdbCellNode *west;
    GdbVarNode *var;
    GdbEntryNode *entry;
    GdbObjNode *obj;
};

struct GdbDataNode {
    GdbValue value;
    GdbObjNode *obj;
    int64_t ownedSize;  // bytes of an owned text, else 0
    GdbCellNode *owner;
};

struct GdbTextNode {
    char *text;
    GdbTextNode *next;
    GdbTextNode *prev;
    GdbObjNode *annotated;  // the table or database the note belongs to
    GdbObjNode *obj;
    int64_t ownedSize;  // 0 when the text is borrowed
    int line;           // 0-based line of the file it was read from, else -1
};

// ---- Start-up and memory.
GdbObjNode *gdbInit();
GdbObjNode *gdbGetRootObject();
int gdbSetDebug(int level);
int gdbGetDebug();
bool gdbIsInitialised();
int gdbObjectCount();
long gdbBytesUsed();
void *gdbMalloc(int64_t size);
void *gdbReMalloc(void *block, int64_t newSize, int64_t oldSize);
int gdbDeAlloc(void *block, int64_t size);
char *gdbDupL(const char *source, int64_t size);
// A copy of a text (terminator included), or none for none.
char *gdbDupText(const char *text);
void gdbFreeText(char *text);
int gdbDirCreate(const char *path);
int gdbCleanDir();

// ---- Registry.
void *gdbMallocObject(GdbObjNode **record, int kind, int64_t size);
GdbObjNode *gdbGetObjectByID(int id);
GdbObjNode *gdbGetObjectByPtr(const void *contents);
GdbObjNode *gdbGetObjectByObj(const GdbObjNode *record);
// The live object of a handle (the root's handle included), or none.
GdbObjNode *gdbGetObjectByHandle(uint64_t handle);
uint64_t gdbRootHandle();
GdbVarNode *gdbGetVariableByName(GdbVarNode *first, const char *name);

// ---- Empty records.
GdbDBaseNode *gdbAllocDBase();
GdbTableNode *gdbAllocTable();
GdbVarNode *gdbAllocVariable();
GdbEntryNode *gdbAllocEntry();
GdbCellNode *gdbAllocCell();
GdbDataNode *gdbAllocData();
GdbTextNode *gdbAllocText();
int gdbSSetObjectNull(GdbObjNode *record);
int gdbSSetDBaseNull(GdbDBaseNode *record);
int gdbSSetTableNull(GdbTableNode *record);
int gdbSSetVariableNull(GdbVarNode *record);
int gdbSSetEntryNull(GdbEntryNode *record);
int gdbSSetCellNull(GdbCellNode *record);
int gdbSSetDataNull(GdbDataNode *record);
int gdbSSetTextNull(GdbTextNode *record);

// ---- Creation: the new object's ID, or 0.
int gdbCreateDBase(const char *name, GdbDBaseNode **database);
int gdbCreateTable(const char *name, GdbTableNode **table, GdbDBaseNode *database);
int gdbCreateVariable(const char *name, int type, const char *format, GdbVarNode **variable, GdbTableNode *table);
int gdbCreateEntry(GdbEntryNode **entry, GdbTableNode *table);
int gdbCreateData(GdbDataNode **data, const GdbValue *value, int type, int64_t size, GdbCellNode *owner);
int gdbCreateText(const char *text, int64_t size, GdbTextNode **listHead);

// ---- Names and formats.
int gdbSetDBaseName(GdbDBaseNode *database, const char *name);
int gdbSetTableName(GdbTableNode *table, const char *name);
int gdbSetVariableName(GdbVarNode *variable, const char *name);
int gdbSetVariableFmt(GdbVarNode *variable, const char *format);
int gdbSetVariableSortFn(GdbVarNode *variable, GdbPtrSortFn function);
int gdbSetVariableFmtFn(GdbVarNode *variable, GdbPtrFmtFn function);
int gdbGetDefaultVarFmt(int type, char *buffer);
char *gdbPtrFmtFn(const uint64_t *value, char *buffer);
int gdbPtrSortFn(uint64_t a, uint64_t b);

// ---- Values.
int gdbSetCellValueL(GdbCellNode *cell, const GdbValue *value, int64_t size);
int gdbSetEntryValue(GdbEntryNode *entry, GdbVarNode *variable, const GdbValue *value, int64_t size);

// ---- Notes.
int gdbAnnotate(const char *text, GdbTextNode **listHead, GdbObjNode *annotated, int line);
int gdbAnnotateTable(const char *text, GdbTableNode *table, int line);
int gdbAnnotateDBase(const char *text, GdbDBaseNode *database);
int gdbGetNotes(GdbTextNode *firstNote, char ***array, int *count);
int gdbGetTableNotes(GdbTableNode *table, char ***array, int *count);
int gdbGetDBaseNotes(GdbDBaseNode *database, char ***array, int *count);
int gdbDestroyNotes(char **array, int count);
const char *gdbGetTableData(const GdbTableNode *table, const char *name);

// ---- Navigation.
GdbDBaseNode *gdbGetLastDBase(GdbDBaseNode *database);
GdbTableNode *gdbGetLastTable(GdbTableNode *table);
GdbVarNode *gdbGetLastVariable(GdbVarNode *variable);
GdbEntryNode *gdbGetLastEntry(GdbEntryNode *entry);
GdbTextNode *gdbGetLastText(GdbTextNode *note);
GdbCellNode *gdbGetSouthernCell(GdbCellNode *cell);
GdbCellNode *gdbGetEasternCell(GdbCellNode *cell);
GdbCellNode *gdbGetCellByVarName(GdbEntryNode *entry, const char *name);
// The entry's cell in a variable's column, or none.
GdbCellNode *gdbGetCellByVar(GdbEntryNode *entry, const GdbVarNode *variable);

// ---- Compact rows.
// Makes the entries, cells and values of a table whose rows are kept in
// column arrays, with the IDs and handles reserved for them, so that the
// table's lists and cells can be walked; nothing for other tables. Every
// function that walks a table's entries or cells calls it first.
void gdbNeedCells(GdbTableNode *table);
// The same for every table.
void gdbNeedAllCells();

// ---- Copying.
int gdbCopyText(GdbTextNode **destinationHead, GdbTextNode *sourceFirst);
int gdbCopyEntry(GdbEntryNode *destination, GdbEntryNode *source);
int gdbCopyVariable(GdbVarNode *destination, GdbVarNode *source);
int gdbCopyCellData(GdbCellNode *destination, GdbCellNode *source);
int gdbCopyTable(GdbTableNode **destination, GdbTableNode *source, int copyNotes);
// Copies notes onto a table's notes as gdbCopyText does; the copies belong
// to that table.
int gdbCopyNotesTo(GdbTableNode *table, GdbTextNode *source);

// ---- Destruction (all return 0 and accept none).
int gdbDestroyObject(GdbObjNode *record);
int gdbDestroyData(GdbDataNode *data);
int gdbDestroyCell(GdbCellNode *cell);
int gdbDestroyCellRow(GdbCellNode *cell);
int gdbDestroyCellColumn(GdbCellNode *cell);
int gdbDestroyEntry(GdbEntryNode *entry);
int gdbDestroyVariable(GdbVarNode *variable);
int gdbDestroyText(GdbTextNode *firstNote);
int gdbDestroyTable(GdbTableNode *table);
int gdbDestroyDBase(GdbDBaseNode *database);
int gdbDestroy(GdbObjNode *record);
int gdbDestroyAll(int verbose);

// ---- Integrity: the number of faults found.
int gdbCheckAll(int verbose);
int gdbCheckTable(GdbTableNode *table, int verbose);

// The object that owns another (a cell's entry, an entry's table, a table's
// database, a database's root), or none.
GdbObjNode *gdbGetParentObject(const GdbObjNode *record);

}  // namespace vl
