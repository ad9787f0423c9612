// The table database's process-wide state: the registry, the memory tally,
// the handle table, the database's own Tcl interpreter and the state of the
// selection in progress. One set per process: the shell runs one database,
// on one thread.
#pragma once

#include <tcl.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tables/gdb.h"

namespace vl {

// Live objects by handle. Handles are handed out in rising order and never
// reused; the slots are kept in blocks, and a block whose objects are all
// gone is released, so a long session keeps no memory for the dead.
class GdbHandleTable {
public:
    uint64_t add(GdbObjNode *record);
    // Places an object at a handle passed over before (see skip).
    void put(uint64_t handle, GdbObjNode *record);
    // Passes over one handle: an object kept without a record of its own
    // still takes its number, so the handles after it are those it would
    // have had.
    void skip() { next_++; }
    uint64_t nextHandle() const { return next_; }
    void remove(uint64_t handle);
    GdbObjNode *find(uint64_t handle) const;
    // Calls `visit` on every live object, newest first, until it returns
    // true; that object, or none.
    template <typename Visit>
    GdbObjNode *findNewest(Visit visit) const {
        for (size_t b = blocks_.size(); b-- > 0;) {
            const Block *block = blocks_[b].get();
            if (!block) continue;
            for (uint64_t i = kBlockSlots; i-- > 0;)
                if (GdbObjNode *r = block->slots[i]; r && visit(r)) return r;
        }
        return nullptr;
    }
    // Forgets every object; handles go on rising.
    void clear();

private:
    static constexpr uint64_t kBlockSlots = 4096;
    struct Block {
        GdbObjNode *slots[kBlockSlots] = {};
        uint64_t live = 0;
    };
    uint64_t base_ = 2;  // handle of slot 0 of block 0; 1 is the root's
    uint64_t next_ = 2;
    std::vector<std::unique_ptr<Block>> blocks_;
};

// The memory of registry objects: blocks of the tallied allocator carved by
// size class, so that the many small records of a table cost no allocator
// header each; a destroyed object's memory serves the next object of its
// size. Everything goes back with the reset of the whole system.
class GdbObjectPool {
public:
    GdbObjectPool() = default;
    ~GdbObjectPool() { releaseAll(); }
    GdbObjectPool(const GdbObjectPool &) = delete;
    GdbObjectPool &operator=(const GdbObjectPool &) = delete;

    // A zeroed block of `bytes`, or none when memory is short.
    void *take(int64_t bytes);
    void give(void *block, int64_t bytes);
    void releaseAll();

private:
    static constexpr int64_t kGrain = 16;
    static constexpr int64_t kLargest = 512;
    static constexpr int64_t kChunkBytes = 8 << 20;  // a large block of the tallied allocator
    struct FreeBlock {
        FreeBlock *next;
    };
    std::vector<void *> chunks_;
    char *cursor_ = nullptr;
    char *end_ = nullptr;
    FreeBlock *free_[kLargest / kGrain + 1] = {};
};

// The memory of the column arrays: from a megabyte on a block lies on
// huge pages where the system has them, so that filling it costs few page
// faults. None when memory is short.
void *gdbArrayTake(size_t bytes);
void gdbArrayGive(void *block, size_t bytes);
template <typename T>
struct GdbArrayAllocator {
    using value_type = T;
    GdbArrayAllocator() = default;
    template <typename U>
    GdbArrayAllocator(const GdbArrayAllocator<U> &) {}
    T *allocate(size_t n) {
        void *block = gdbArrayTake(n * sizeof(T));
        if (!block) throw std::bad_alloc();
        return static_cast<T *>(block);
    }
    void deallocate(T *block, size_t n) { gdbArrayGive(block, n * sizeof(T)); }
    template <typename U>
    bool operator==(const GdbArrayAllocator<U> &) const {
        return true;
    }
};
template <typename T>
using GdbArray = std::vector<T, GdbArrayAllocator<T>>;

// The rows of a table kept compactly: the values of each column in one
// array, without a record for any entry, cell or value. Every such object
// still took its ID and handle when it was made, as gdbCreateEntry and
// gdbSetCellValueL give them, and counts among the objects and bytes in
// use; gdbNeedCells makes the objects with those numbers. While a table
// keeps its rows here its entry list and every column are empty and its
// variables stay as they were.
struct GdbRowStore {
    GdbTableNode *table = nullptr;
    // The table's variables in list order (newest first): the cell of
    // variable j in the row of entry ID e has ID e + 1 + j.
    std::vector<GdbVarNode *> vars;
    // Natural order (oldest row first).
    GdbArray<int> entryIDs;
    // Per column in natural order (the file's order: vars reversed): the
    // values, floats in four bytes and a text as its offset in `text`.
    struct Column {
        bool narrow = false;
        GdbArray<float> floats;
        GdbArray<GdbValue> words;
    };
    std::vector<Column> columns;
    // Whether a row has a value in a column: bit row * columnCount + column.
    GdbArray<uint64_t> presence;
    GdbArray<char> text;        // texts with their terminators
    uint64_t handleOffset = 0;  // handle minus ID of every object here
    int firstID = 0, lastID = 0;
    int64_t valueCount = 0;

    size_t columnCount() const { return columns.size(); }
    size_t rowCount() const { return entryIDs.size(); }
    // The variable and type of a column in natural order.
    GdbVarNode *varOf(size_t column) const { return vars[columns.size() - 1 - column]; }
    bool has(size_t column, size_t row) const {
        const size_t bit = row * columns.size() + column;
        return (presence[bit / 64] >> (bit % 64)) & 1;
    }
    void setHas(size_t column, size_t row) {
        const size_t bit = row * columns.size() + column;
        presence[bit / 64] |= uint64_t{1} << (bit % 64);
    }
    // The value as kept (a text's offset for a text).
    GdbValue value(size_t column, size_t row) const {
        const Column &c = columns[column];
        if (!c.narrow) return c.words[row];
        GdbValue v{.p = 0};
        v.f = c.floats[row];
        return v;
    }
    void setValue(size_t column, size_t row, const GdbValue &v) {
        Column &c = columns[column];
        if (c.narrow)
            c.floats[row] = v.f;
        else
            c.words[row] = v;
    }
    const char *textAt(const GdbValue &v) const { return text.data() + v.i; }
    // The value with a text's pointer into `text`.
    GdbValue valueWithText(size_t column, size_t row) const {
        GdbValue v = value(column, row);
        if (varOf(column)->type == GDB_VAR_TEXT) v.text = const_cast<char *>(textAt(v));
        return v;
    }
};

// Rows kept compactly: starts a table's store when the table has no entries
// (and the debug traces, which name every object, are off); none otherwise.
GdbRowStore *gdbStartRows(GdbTableNode *table);
// A new row at the end of the natural order, its entry and cells numbered
// as gdbCreateEntry numbers them.
// False when memory is short (after the message).
bool gdbRowsAddEntry(GdbRowStore &store);
// Room for this many rows in all, and for texts of this many characters
// (terminators included) where a column holds texts.
void gdbRowsReserve(GdbRowStore &store, size_t rows, size_t textBytes);
// Sets the value of a row in a column (natural order) that has none yet, as
// gdbSetCellValueL would set it; false when it cannot be kept here (memory
// short, after the message; a value there already; a text of another size
// than its length and terminator).
bool gdbRowsSetValue(GdbRowStore &store, size_t row, size_t column, const GdbValue &value, int64_t size);
// Drops a store without making its objects, as if they were destroyed.
void gdbDropRows(GdbTableNode *table);
// A row as cells on the caller's stack, for the functions that read cells:
// `cells` in list order, linked east, with the entry stub at `entry`.
struct GdbRowView {
    std::vector<GdbCellNode> cells;
    std::vector<GdbDataNode> data;
    GdbEntryNode entry{};
    void load(const GdbRowStore &store, size_t row);
};

struct GdbState {
    int currentID = 1;
    int objectCount = 0;  // values kept in their cells' blocks included
    int cellValues = 0;   // of them, the values kept in their cells' blocks
    long bytesUsed = 0;
    int debugFlag = 0;
    GdbObjNode rootObject{nullptr, 0, 1, GDB_ROOT, 1};
    Tcl_Interp *gdbInterp = nullptr;
    GdbHandleTable handles;
    GdbObjectPool pool;
    // The compact row stores of tables (see GdbRowStore).
    std::vector<std::unique_ptr<GdbRowStore>> rowStores;
    // Whether tables read or selected keep their rows compactly: set by the
    // commands that handle such tables; library callers get their cells.
    bool keepRows = false;

    // The selection list of the last selection (entry pointers; for
    // combinations, one group per combination in table order).
    std::vector<GdbEntryNode *> queryEntryList;
    int querySelectCount = 0;
    int querySaveFlag = 0;
    int queryCompileFlag = 0;
    // Why the last selection failed, for the command to hand back.
    std::string queryError;
    // The Tcl condition of the selection, kept as one object so that Tcl
    // compiles it once; the macro variables read and set on every row.
    Tcl_Obj *tclCondition = nullptr;
    // The Tcl variables the selection set, unset before the next one so
    // that no condition reads a value another selection left behind.
    std::vector<std::string> tclNames;
    void *resultSym = nullptr;
    void *entrySym = nullptr;
};

GdbState &gdbState();

// The first database under the root.
inline GdbDBaseNode *gdbFirstDBase() { return static_cast<GdbDBaseNode *>(gdbState().rootObject.contents); }

// A data record whose contents block also holds its text of `textBytes`
// (terminator included), so that a text cell costs one allocation; its
// value points at that room.
GdbDataNode *gdbAllocDataText(int64_t textBytes);
inline char *gdbDataInlineText(GdbDataNode *data) { return reinterpret_cast<char *>(data + 1); }

// A cell's block holds room for one value after the cell: such a value has
// no record of its own (its ID and handle are taken all the same), so that a
// table's values cost no registry record each. A text's characters take a
// block of their own from the object memory, again without a record.
inline GdbDataNode *gdbCellValueRoom(GdbCellNode *cell) { return reinterpret_cast<GdbDataNode *>(cell + 1); }
// An ID (and a handle) for a value kept in its cell's block.
int gdbTakeCellValueID();
// The characters of a text kept in its cell's block: `bytes` zeroed bytes,
// or none after the message; given back with the same size.
char *gdbTakeCellText(int64_t bytes);
void gdbGiveCellText(char *text, int64_t bytes);

// Keeps rows compactly for the life of the guard.
class GdbKeepRows {
public:
    GdbKeepRows() : was_(gdbState().keepRows) { gdbState().keepRows = true; }
    ~GdbKeepRows() { gdbState().keepRows = was_; }
    GdbKeepRows(const GdbKeepRows &) = delete;
    GdbKeepRows &operator=(const GdbKeepRows &) = delete;

private:
    bool was_;
};

// Registry records at given numbers, for objects whose ID and handle were
// taken before: neither counted nor tallied again.
void *gdbMallocObjectAt(GdbObjNode **record, int kind, int64_t size, int id, uint64_t handle);
// The bytes an object with contents of `contents` bytes is tallied at.
int64_t gdbObjectBytes(int64_t contents);

// Starts the system when nothing has yet, without a notice.
void gdbInitQuietly();

// Resets the selection state (called by every selection and by the reset
// of the whole system).
void gdbResetQuery(int saveFlag);

}  // namespace vl
