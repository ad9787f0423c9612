// The registry, the memory tally and the empty records of the table
// database, its start-up and its reset.
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "core/memory.h"
#include "macro/mlang.h"
#include "tables/gdbstate.h"

namespace vl {

// Each row of the kind and type lists expands to a name and its value, so these tables follow the
// lists they are built from. The null name added at the end stops a search.
#define VL_GDB_KEYWORD_ROW(id, name, value) {name, value},
const KeywordList gdbObjTypeList[] = {VL_GDB_OBJ_KINDS(VL_GDB_KEYWORD_ROW){nullptr, 0}};
const KeywordList gdbVarTypeList[] = {VL_GDB_VAR_TYPES(VL_GDB_KEYWORD_ROW){nullptr, 0}};
#undef VL_GDB_KEYWORD_ROW

namespace {

const char *const kTag = "gdb";

// The registry record and the object's record share one block; the record
// comes first, so the contents keep the strictest alignment.
constexpr int64_t kRecordBytes = sizeof(GdbObjNode);
static_assert(sizeof(GdbObjNode) % alignof(std::max_align_t) == 0);

// gdbAllocCell asks for room for a data record directly behind the cell, so the cell's size has to
// be a multiple of that record's alignment.
static_assert(sizeof(GdbCellNode) % alignof(GdbDataNode) == 0);

// A table's records fill a chunk at once: its pages are mapped in one call
// rather than one fault each.
void populate(void *chunk, int64_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // The result is ignored because this only saves time: pages the call does not map are faulted
    // in when first written.
    madvise(chunk, static_cast<size_t>(bytes), MADV_POPULATE_WRITE);
#else
    (void)chunk;
    (void)bytes;
#endif
}

// Callers pass a negative size for a release, so allocations and releases can be told apart in the
// trace.
void traceBlock(const void *block, int64_t size) {
    if (gdbState().debugFlag >= 2) fprintf(stderr, "%p % 6ld bytes.\n", block, static_cast<long>(size));
}

// A zeroed record of one kind in a new registered object; the message of
// its kind when memory is short.
template <typename T>
T *allocRecord(int kind, const char *failure, int64_t bytes = sizeof(T)) {
    // The byte count may exceed the size of T when a caller wants room behind the record. Only T
    // is constructed there, and the extra bytes stay as the pool supplied them.
    GdbObjNode *record = nullptr;
    void *contents = gdbMallocObject(&record, kind, bytes);
    if (!contents) {
        fputs(failure, stderr);
        return nullptr;
    }
    T *node = new (contents) T{};
    // The link back to the registry record lets code that holds only the contents reach the handle
    // and ID.
    node->obj = record;
    return node;
}

}  // namespace

GdbState &gdbState() {
    // Process-wide: one database system per shell.
    static GdbState state;
    return state;
}

// ---- Handle table.

uint64_t GdbHandleTable::add(GdbObjNode *record) {
    // Handles only go up, so one that has been given out is not given to a later object. The slot
    // is the distance from base_, which splits into a block number and a place in that block.
    const uint64_t handle = next_++;
    const uint64_t slot = handle - base_;
    const uint64_t block = slot / kBlockSlots;
    // Blocks whose handles were all passed over are never made.
    if (blocks_.size() <= block) blocks_.resize(block + 1);
    if (!blocks_[block]) blocks_[block] = std::make_unique<Block>();
    blocks_[block]->slots[slot % kBlockSlots] = record;
    blocks_[block]->live++;
    return handle;
}

// Fills the slot of a handle that has already been passed over or issued. A handle outside base_
// to next_ - 1 is ignored, and the test against base_ also keeps the unsigned subtraction from
// wrapping.
void GdbHandleTable::put(uint64_t handle, GdbObjNode *record) {
    if (handle < base_ || handle >= next_) return;
    const uint64_t slot = handle - base_;
    const uint64_t block = slot / kBlockSlots;
    if (blocks_.size() <= block) blocks_.resize(block + 1);
    if (!blocks_[block]) blocks_[block] = std::make_unique<Block>();
    GdbObjNode *&at = blocks_[block]->slots[slot % kBlockSlots];
    // Only a slot that was empty raises the live count; replacing a record must not, or the block
    // would never count down to 0.
    if (!at) blocks_[block]->live++;
    at = record;
}

void GdbHandleTable::remove(uint64_t handle) {
    if (handle < base_ || handle >= next_) return;
    const uint64_t slot = handle - base_;
    if (slot / kBlockSlots >= blocks_.size()) return;
    Block *b = blocks_[slot / kBlockSlots].get();
    // An empty slot returns before the count is touched, so removing a handle twice does not lower
    // live twice.
    if (!b || !b->slots[slot % kBlockSlots]) return;
    b->slots[slot % kBlockSlots] = nullptr;
    // A block is released once it is full and empty again.
    const bool full = (slot / kBlockSlots + 1) * kBlockSlots <= next_ - base_;
    // The first block counts as full once next_ - base_ reaches kBlockSlots. Until then an empty
    // block is kept, because add will use its remaining slots.
    if (--b->live == 0 && full) blocks_[slot / kBlockSlots].reset();
}

// A null answer covers a handle out of range, a block not made or already released, and a slot
// that is empty.
GdbObjNode *GdbHandleTable::find(uint64_t handle) const {
    if (handle < base_ || handle >= next_) return nullptr;
    const uint64_t slot = handle - base_;
    if (slot / kBlockSlots >= blocks_.size()) return nullptr;
    const Block *b = blocks_[slot / kBlockSlots].get();
    return b ? b->slots[slot % kBlockSlots] : nullptr;
}

// Moving base_ up to next_ retires the old handles instead of reusing them. If next_ is 500, the
// next object gets handle 500 in slot 0, and a script still holding 499 finds nothing.
void GdbHandleTable::clear() {
    blocks_.clear();
    base_ = next_;
}

// ---- Object memory.

void *GdbObjectPool::take(int64_t bytes) {
    if (bytes > kLargest) return voidMallocNull64(kTag, bytes);
    // Sizes are rounded up to a whole number of grains, and that number picks the free list. If
    // kGrain were 16, a request for 40 bytes would take 48 and use list 3.
    const int64_t size = (bytes + kGrain - 1) / kGrain * kGrain;
    FreeBlock *&head = free_[size / kGrain];
    if (head) {
        void *block = head;
        head = head->next;
        // A recycled block still holds its old record and the list link. Clearing it gives callers
        // the same zeroed memory as a fresh chunk.
        memset(block, 0, static_cast<size_t>(size));
        return block;
    }
    // Blocks are cut from the current chunk in order, and a new one is mapped when the rest is too
    // short for this request. If that mapping fails, the old cursor stays valid for smaller
    // requests.
    if (!cursor_ || end_ - cursor_ < size) {
        // A fresh mapping (on huge pages where the system has them): its
        // memory is zero already, and is written once, by the records.
        void *chunk = voidMallocLarge64(kTag, kChunkBytes);
        if (!chunk) return nullptr;
        populate(chunk, kChunkBytes);
        chunks_.push_back(chunk);
        cursor_ = static_cast<char *>(chunk);
        end_ = cursor_ + kChunkBytes;
    }
    void *block = cursor_;
    cursor_ += size;
    return block;
}

// The byte count must be the one passed to take, since it decides both whether the block came from
// the pool and which free list it joins.
void GdbObjectPool::give(void *block, int64_t bytes) {
    if (!block) return;
    if (bytes > kLargest) {
        unAlloc64(kTag, block, bytes);
        return;
    }
    const int64_t size = (bytes + kGrain - 1) / kGrain * kGrain;
    // The list link is written into the block itself, so nothing in it may be read after this
    // point.
    auto *b = static_cast<FreeBlock *>(block);
    b->next = free_[size / kGrain];
    free_[size / kGrain] = b;
}

// The free lists point into the chunks and have to be emptied with them. Blocks above kLargest are
// not part of a chunk, so only give releases those.
void GdbObjectPool::releaseAll() {
    for (void *chunk : chunks_) unAllocLarge64(kTag, chunk, kChunkBytes);
    chunks_.clear();
    cursor_ = end_ = nullptr;
    for (FreeBlock *&head : free_) head = nullptr;
}

// ---- Memory.

void *gdbMalloc(int64_t size) {
    void *block = voidMalloc64(kTag, size);
    if (!block) return nullptr;
    // The tally rises only after a successful allocation. gdbDeAlloc subtracts whatever size it is
    // told, so the caller must pass the same one back.
    gdbState().bytesUsed += size;
    traceBlock(block, size);
    return block;
}

void *gdbReMalloc(void *block, int64_t newSize, int64_t oldSize) {
    void *grown = voidReMalloc64(kTag, block, newSize, oldSize);
    if (!grown) return nullptr;
    // Only the change is counted: growing 100 bytes to 250 adds 150, while a null block adds the
    // full 250. A failed call returns earlier and leaves the tally alone.
    gdbState().bytesUsed += newSize - (block ? oldSize : 0);
    if (gdbState().debugFlag >= 2)
        fprintf(stderr, "%p % 6ld -> % 6ld bytes (realloc).\n", grown, static_cast<long>(oldSize),
                static_cast<long>(newSize));
    return grown;
}

int gdbDeAlloc(void *block, int64_t size) {
    if (!block) return 0;
    gdbState().bytesUsed -= size;
    traceBlock(block, -size);
    unAlloc64(kTag, block, size);
    return 0;
}

// The size is that of the whole copy, terminator included. With size 5, "abcdefg" becomes "abcd"
// and a zero; with size 8, "ab" is followed by six zeros. A size of 0 or less gives null without a
// message.
char *gdbDupL(const char *source, int64_t size) {
    if (size <= 0) return nullptr;
    auto *copy = static_cast<char *>(gdbMalloc(size));
    if (!copy) {
        fputs("GDB Error allocating data.\n", stderr);
        return nullptr;
    }
    // The copy always ends in a terminator, whatever the source holds.
    const size_t length = source ? strnlen(source, static_cast<size_t>(size - 1)) : 0;
    if (length) memcpy(copy, source, length);
    memset(copy + length, 0, static_cast<size_t>(size) - length);
    return copy;
}

char *gdbDupText(const char *text) { return text ? gdbDupL(text, static_cast<int64_t>(strlen(text)) + 1) : nullptr; }

// The size is worked out from the text as it is now, so this suits only a block exactly as long as
// its text. One that gdbDupL padded, or one shortened since, needs gdbDeAlloc with its real size.
void gdbFreeText(char *text) {
    if (text) gdbDeAlloc(text, static_cast<int64_t>(strlen(text)) + 1);
}

// Only the last part of the path is created, and a directory that already exists counts as a
// failure.
int gdbDirCreate(const char *path) {
    const int status = mkdir(path, 0755);
    if (status != 0) {
        // Saved at once, because the first fprintf may change errno before strerror reads it.
        const int error = errno;
        fprintf(stderr, "GDB Error Creating Directory %s\n", path);
        fprintf(stderr, "MKDIR Message: %s\n", strerror(error));
    }
    return status;
}

int gdbCleanDir() { return 0; }

// ---- Registry.

void *gdbMallocObject(GdbObjNode **record, int kind, int64_t size) {
    // Returns the contents and not the record. With size 0 that is null even on success, so such a
    // caller has to test *record instead.
    GdbState &s = gdbState();
    *record = nullptr;
    void *block = s.pool.take(kRecordBytes + size);
    if (!block) {
        fputs(size > 0 ? "GDB Error allocating object contents.\n" : "GDB Error allocating object.\n", stderr);
        return nullptr;
    }
    s.bytesUsed += kRecordBytes + size;
    traceBlock(block, kRecordBytes + size);
    auto *r = new (block) GdbObjNode{};
    r->contents = size > 0 ? static_cast<char *>(block) + kRecordBytes : nullptr;
    r->size = size;
    r->kind = kind;
    // The count is raised before use: it starts at 1, so the first object after start-up has ID 2.
    // The handle advances by one alongside it, which keeps the distance between the two constant
    // until a reset.
    r->id = ++s.currentID;
    r->handle = s.handles.add(r);
    s.objectCount++;
    *record = r;
    return r->contents;
}

// Builds an object under an ID and handle chosen by the caller. Unlike gdbMallocObject it leaves
// bytesUsed and objectCount alone, yet gdbDestroyObject subtracts from both later, so the caller
// must have them counted already.
void *gdbMallocObjectAt(GdbObjNode **record, int kind, int64_t size, int id, uint64_t handle) {
    GdbState &s = gdbState();
    *record = nullptr;
    void *block = s.pool.take(kRecordBytes + size);
    if (!block) {
        fputs(size > 0 ? "GDB Error allocating object contents.\n" : "GDB Error allocating object.\n", stderr);
        return nullptr;
    }
    auto *r = new (block) GdbObjNode{};
    r->contents = size > 0 ? static_cast<char *>(block) + kRecordBytes : nullptr;
    r->size = size;
    r->kind = kind;
    r->id = id;
    r->handle = handle;
    // The slot is filled through put, which drops a handle the table has not reached yet; the
    // handle must therefore have been passed over before.
    s.handles.put(handle, r);
    *record = r;
    return r->contents;
}

int64_t gdbObjectBytes(int64_t contents) { return kRecordBytes + contents; }

namespace {

// Makes the objects of the row stores whose numbers span a number (an ID,
// or a handle when `byHandle`); whether there was one.
bool makeCellsFor(uint64_t number, bool byHandle) {
    GdbState &s = gdbState();
    // The tables are gathered first, so that no iterator into rowStores is held while gdbNeedCells
    // runs.
    std::vector<GdbTableNode *> tables;
    for (const auto &store : s.rowStores) {
        if (store->entryIDs.empty()) continue;
        // A store records its range as IDs, and the offset shifts that range to handles. With IDs
        // 10 to 20 and an offset of 1000, handle 1012 lies inside and handle 1021 does not.
        const uint64_t offset = byHandle ? store->handleOffset : 0;
        if (number >= static_cast<uint64_t>(store->firstID) + offset &&
            number <= static_cast<uint64_t>(store->lastID) + offset)
            tables.push_back(store->table);
    }
    for (GdbTableNode *t : tables) gdbNeedCells(t);
    return !tables.empty();
}

}  // namespace

// Looks through the registry by a test on each record, unlike the direct slot lookup by handle.
// After a miss, the row stores that cover the ID make their objects and the search runs once more.
GdbObjNode *gdbGetObjectByID(int id) {
    auto find = [id] { return gdbState().handles.findNewest([id](const GdbObjNode *r) { return r->id == id; }); };
    GdbObjNode *r = find();
    // The ID has to be positive before the cast, or a negative one would turn into a huge unsigned
    // number.
    if (!r && id > 0 && makeCellsFor(static_cast<uint64_t>(id), false)) r = find();
    return r;
}

// There is no second attempt through the row stores here, since contents that have not been made
// have no address to look for.
GdbObjNode *gdbGetObjectByPtr(const void *contents) {
    if (!contents) return nullptr;
    return gdbState().handles.findNewest([contents](const GdbObjNode *r) { return r->contents == contents; });
}

// The pointer is compared but not followed, so this can tell whether a record is still registered
// even after its memory was given back.
GdbObjNode *gdbGetObjectByObj(const GdbObjNode *record) {
    if (!record) return nullptr;
    return gdbState().handles.findNewest([record](const GdbObjNode *r) { return r == record; });
}

GdbObjNode *gdbGetObjectByHandle(uint64_t handle) {
    GdbState &s = gdbState();
    // The root record is a member of the state and is not entered in the handle table, so it has
    // to be matched first.
    if (handle == s.rootObject.handle) return &s.rootObject;
    GdbObjNode *r = s.handles.find(handle);
    if (!r && makeCellsFor(handle, true)) r = s.handles.find(handle);
    return r;
}

uint64_t gdbRootHandle() { return gdbState().rootObject.handle; }

// The comparison heeds case and the first match in list order wins; variables without a name are
// passed over.
GdbVarNode *gdbGetVariableByName(GdbVarNode *first, const char *name) {
    if (!name) return nullptr;
    for (GdbVarNode *v = first; v; v = v->next)
        if (v->name && strcmp(v->name, name) == 0) return v;
    return nullptr;
}

// ---- Empty records.

GdbDBaseNode *gdbAllocDBase() {
    return allocRecord<GdbDBaseNode>(GDB_DBASE, "GDB Error allocating Data Base structure.\n");
}

GdbTableNode *gdbAllocTable() {
    GdbTableNode *t = allocRecord<GdbTableNode>(GDB_TABLE, "GDB Error allocating Table structure.\n");
    // Line numbers count from 0, so -1 and not 0 has to stand for a table without data lines.
    if (t) t->firstDataLine = t->lastDataLine = -1;
    return t;
}

GdbVarNode *gdbAllocVariable() {
    return allocRecord<GdbVarNode>(GDB_VARIABLE, "GDB Error allocating Variable structure.\n");
}

GdbEntryNode *gdbAllocEntry() {
    GdbEntryNode *e = allocRecord<GdbEntryNode>(GDB_ENTRY, "GDB Error allocating Entry structure.\n");
    if (e) e->recordCode = GDB_ENTRY_CODE;
    return e;
}

// The block has room for one data record behind the cell, but only the cell is constructed here.
GdbCellNode *gdbAllocCell() {
    return allocRecord<GdbCellNode>(GDB_CELL, "GDB Error allocating Cell structure.\n",
                                    sizeof(GdbCellNode) + sizeof(GdbDataNode));
}

// Reserves an ID and a handle for a value that has no registry record of its own. Skipping the
// handle as the ID goes up keeps the two in step, which the offset in makeCellsFor relies on.
int gdbTakeCellValueID() {
    GdbState &s = gdbState();
    s.handles.skip();
    s.objectCount++;
    s.cellValues++;
    return ++s.currentID;
}

// Cell text comes from the object pool, so it must go back through gdbGiveCellText with the same
// byte count and not through gdbDeAlloc.
char *gdbTakeCellText(int64_t bytes) {
    GdbState &s = gdbState();
    auto *text = static_cast<char *>(s.pool.take(bytes));
    if (!text) {
        fputs("GDB Error allocating data.\n", stderr);
        return nullptr;
    }
    s.bytesUsed += bytes;
    traceBlock(text, bytes);
    return text;
}

void gdbGiveCellText(char *text, int64_t bytes) {
    if (!text) return;
    GdbState &s = gdbState();
    s.bytesUsed -= bytes;
    traceBlock(text, -bytes);
    s.pool.give(text, bytes);
}

GdbDataNode *gdbAllocData() { return allocRecord<GdbDataNode>(GDB_DATA, "GDB Error allocating Data structure.\n"); }

// The text lies in the same block as its data record, so it is released along with the record and
// must not be freed separately.
GdbDataNode *gdbAllocDataText(int64_t textBytes) {
    GdbDataNode *d =
        allocRecord<GdbDataNode>(GDB_DATA, "GDB Error allocating Data structure.\n", sizeof(GdbDataNode) + textBytes);
    // The pointer has to be set after allocRecord, whose construction of the record resets each
    // field.
    if (d) d->value.text = gdbDataInlineText(d);
    return d;
}

GdbTextNode *gdbAllocText() {
    GdbTextNode *t = allocRecord<GdbTextNode>(GDB_TEXT, "GDB Error allocating Text structure.\n");
    if (t) t->line = -1;
    return t;
}

// This and the functions below reset a record in place. They free nothing the old fields pointed
// to, and the link to the registry record is cleared as well.
int gdbSSetObjectNull(GdbObjNode *record) {
    if (record) *record = GdbObjNode{};
    return 0;
}

int gdbSSetDBaseNull(GdbDBaseNode *record) {
    if (record) *record = GdbDBaseNode{};
    return 0;
}

int gdbSSetTableNull(GdbTableNode *record) {
    if (!record) return 0;
    *record = GdbTableNode{};
    record->firstDataLine = record->lastDataLine = -1;
    return 0;
}

int gdbSSetVariableNull(GdbVarNode *record) {
    if (record) *record = GdbVarNode{};
    return 0;
}

int gdbSSetEntryNull(GdbEntryNode *record) {
    if (!record) return 0;
    *record = GdbEntryNode{};
    record->recordCode = GDB_ENTRY_CODE;
    return 0;
}

int gdbSSetCellNull(GdbCellNode *record) {
    if (record) *record = GdbCellNode{};
    return 0;
}

int gdbSSetDataNull(GdbDataNode *record) {
    if (record) *record = GdbDataNode{};
    return 0;
}

int gdbSSetTextNull(GdbTextNode *record) {
    if (!record) return 0;
    *record = GdbTextNode{};
    record->line = -1;
    return 0;
}

// ---- Start-up.

bool gdbIsInitialised() { return gdbState().gdbInterp != nullptr; }

namespace {

void initSystem() {
    GdbState &s = gdbState();
    // A non-null interpreter is also the mark that the system is running, which gdbIsInitialised
    // tests.
    s.gdbInterp = Tcl_CreateInterp();
    // The name is a local array because argv needs writable characters, which a string literal
    // does not offer.
    char name[] = "M";
    char *argv[] = {name, nullptr};
    mlang::startM(1, argv);
    s.bytesUsed = 0;
    s.objectCount = 0;
    s.cellValues = 0;
    s.debugFlag = 0;
    // The count is raised before each use, so 1 itself goes to no new object.
    s.currentID = 1;
    s.rootObject.contents = nullptr;
}

}  // namespace

// The root is returned in both cases; a repeated call only prints a notice and leaves existing
// databases as they are.
GdbObjNode *gdbInit() {
    if (gdbIsInitialised())
        fputs("GDB Notice: redundant attempt to initialize the system.\n", stderr);
    else
        initSystem();
    return &gdbState().rootObject;
}

// Creation of a database starts the system when nothing else has.
void gdbInitQuietly() {
    if (!gdbIsInitialised()) initSystem();
}

GdbObjNode *gdbGetRootObject() { return &gdbState().rootObject; }

// Returns the old level, so a caller can put it back afterwards. Level 2 and above traces each
// block.
int gdbSetDebug(int level) {
    const int previous = gdbState().debugFlag;
    gdbState().debugFlag = level;
    return previous;
}

int gdbGetDebug() { return gdbState().debugFlag; }
int gdbObjectCount() { return gdbState().objectCount; }
long gdbBytesUsed() { return gdbState().bytesUsed; }

// ---- Destruction.

int gdbDestroyObject(GdbObjNode *record) {
    // The root record belongs to the static state and not to the pool, so it must not be given
    // back.
    if (!record || record == &gdbState().rootObject) return 0;
    GdbState &s = gdbState();
    // The handle is removed and the size read before the block goes to the pool, since give may
    // overwrite the start of the record. Only this one block is released, not other memory its
    // contents point to.
    s.handles.remove(record->handle);
    s.objectCount--;
    const int64_t bytes = kRecordBytes + record->size;
    s.bytesUsed -= bytes;
    traceBlock(record, -bytes);
    s.pool.give(record, bytes);
    return 0;
}

int gdbDestroyAll(int verbose) {
    GdbState &s = gdbState();
    while (GdbDBaseNode *d = gdbFirstDBase()) gdbDestroyDBase(d);
    // The condition compiled in the interpreter goes before the interpreter.
    s.queryEntryList = {};
    // Drops the compiled condition and unsets the query's variables while the interpreter still
    // exists.
    gdbResetQuery(0);
    if (s.gdbInterp) Tcl_DeleteInterp(s.gdbInterp);
    s.gdbInterp = nullptr;
    // Printed before the counters are zeroed, so it reports what remained once the databases were
    // destroyed.
    if (verbose) fprintf(stderr, "\nREMARK GDB Exit Status: %d Objects, %ld Bytes\n", s.objectCount, s.bytesUsed);
    s.rowStores.clear();
    // What no database owned (note lists handed out) goes with the registry.
    std::vector<GdbObjNode *> left;
    // The test returns false for each record, so the search visits them all. They are only
    // collected here, because destroying them removes entries from the table being walked.
    s.handles.findNewest([&left](GdbObjNode *r) {
        left.push_back(r);
        return false;
    });
    for (GdbObjNode *r : left) gdbDestroyObject(r);
    // Handles go on from where they were, while IDs restart below. An old handle therefore finds
    // nothing, but an old ID may come to name a new object.
    s.handles.clear();
    // The chunks hold the records themselves, so they can go only after the loop above has read
    // and released each leftover object.
    s.pool.releaseAll();
    s.rootObject.contents = nullptr;
    s.bytesUsed = 0;
    s.objectCount = 0;
    s.cellValues = 0;
    s.debugFlag = 0;
    s.currentID = 1;
    return 0;
}

void gdbResetQuery(int saveFlag) {
    GdbState &s = gdbState();
    // Gives up the reference held on the compiled condition; the pointer is cleared next so that a
    // second reset does not release it again.
    if (s.tclCondition) Tcl_DecrRefCount(s.tclCondition);
    s.tclCondition = nullptr;
    for (const std::string &name : s.tclNames)
        if (s.gdbInterp) Tcl_UnsetVar(s.gdbInterp, name.c_str(), 0);
    s.tclNames.clear();
    s.resultSym = s.entrySym = nullptr;
    s.queryEntryList.clear();
    s.querySelectCount = 0;
    s.querySaveFlag = saveFlag;
    // Marks the condition as not yet compiled, since the compiled form was dropped above.
    s.queryCompileFlag = 1;
    s.queryError.clear();
}

// Climbs one level: data to cell, cell to entry, entry or variable to table, table to database,
// database to root. A link that is not set gives null.
GdbObjNode *gdbGetParentObject(const GdbObjNode *record) {
    if (!record || !record->contents) return nullptr;
    switch (record->kind) {
    case GDB_DATA: {
        const GdbCellNode *c = static_cast<const GdbDataNode *>(record->contents)->owner;
        return c ? c->obj : nullptr;
    }
    case GDB_CELL: {
        const GdbEntryNode *e = static_cast<const GdbCellNode *>(record->contents)->entry;
        return e ? e->obj : nullptr;
    }
    case GDB_ENTRY: {
        const GdbTableNode *t = static_cast<const GdbEntryNode *>(record->contents)->parent;
        return t ? t->obj : nullptr;
    }
    case GDB_VARIABLE: {
        const GdbTableNode *t = static_cast<const GdbVarNode *>(record->contents)->parent;
        return t ? t->obj : nullptr;
    }
    // A note's parent is whichever object it annotates, so it can be of more than one kind.
    case GDB_TEXT: return static_cast<const GdbTextNode *>(record->contents)->annotated;
    case GDB_TABLE: {
        const GdbDBaseNode *d = static_cast<const GdbTableNode *>(record->contents)->parent;
        return d ? d->obj : nullptr;
    }
    // The root's own contents are null, so asking for its parent gives null at the top of the
    // function and a climb ends there.
    case GDB_DBASE: return gdbGetRootObject();
    default: return nullptr;
    }
}

}  // namespace vl
