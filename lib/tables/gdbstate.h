// The table database's process-wide state: the registry, the memory tally,
// the handle table, the database's own Tcl interpreter and the state of the
// selection in progress. One set per process: the shell runs one database,
// on one thread.
#pragma once

#include <tcl.h>

#include <cstdint>
#include <memory>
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
    // Passes over one handle: an object kept without a record of its own
    // still takes its number, so the handles after it are those it would
    // have had.
    void skip() { next_++; }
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

// Starts the system when nothing has yet, without a notice.
void gdbInitQuietly();

// Resets the selection state (called by every selection and by the reset
// of the whole system).
void gdbResetQuery(int saveFlag);

}  // namespace vl
