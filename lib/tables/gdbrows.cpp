// Rows kept compactly: a table's values in column arrays until something
// needs its entries and cells as objects, which are then made with the IDs
// and handles reserved for them.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tables/gdbstate.h"

namespace vl {

namespace {

// A cell and its value share one block, so the room for the value is taken and tallied with the
// cell even while the cell is empty. gdbRowsAddEntry, makeRow and gdbDropRows must all use this
// same size for the tallies to agree.
constexpr int64_t kCellBytes = sizeof(GdbCellNode) + sizeof(GdbDataNode);

// Takes the next ID and handle for an object kept here, counted and tallied
// as the registry counts a made one.
int takeNumber(int64_t bytes) {
    // The handle counter and the ID counter each move by one, so an ID and its handle stay the
    // same distance apart from one call to the next.
    GdbState &s = gdbState();
    s.handles.skip();
    s.objectCount++;
    s.bytesUsed += bytes;
    return ++s.currentID;
}

// Moves the store out of the shared list to the caller and clears the table's pointer, so the
// table no longer counts as compact while its objects are made or dropped. The store is freed when
// the caller's pointer goes out of scope. Null when the list holds no store for this table.
std::unique_ptr<GdbRowStore> detach(GdbTableNode *table) {
    GdbState &s = gdbState();
    for (auto it = s.rowStores.begin(); it != s.rowStores.end(); ++it) {
        if (it->get() != table->rows) continue;
        std::unique_ptr<GdbRowStore> store = std::move(*it);
        s.rowStores.erase(it);
        table->rows = nullptr;
        return store;
    }
    table->rows = nullptr;
    return nullptr;
}

// The objects of one row: the entry on top of the entry list, its cells on
// top of every column, its values in their cells' blocks. False when memory
// is short (the message is written).
bool makeRow(GdbTableNode *table, const GdbRowStore &store, size_t row, std::vector<GdbCellNode *> &cells) {
    // The cells take the IDs straight after the entry's, as gdbRowsAddEntry set them aside: with
    // three columns, entry 11 has cells 12, 13 and 14.
    const int id = store.entryIDs[row];
    const uint64_t offset = store.handleOffset;
    GdbObjNode *record = nullptr;
    void *block = gdbMallocObjectAt(&record, GDB_ENTRY, sizeof(GdbEntryNode), id, id + offset);
    if (!block) return false;
    auto *e = new (block) GdbEntryNode{};
    e->obj = record;
    e->recordCode = GDB_ENTRY_CODE;
    e->parent = table;
    // Each row goes on top of the list, so making the rows in ascending order leaves the last one
    // at the head.
    e->next = table->entry;
    if (e->next) e->next->prev = e;
    table->entry = e;

    const size_t k = store.vars.size();
    GdbCellNode *before = nullptr;
    for (size_t j = 0; j < k; j++) {
        const int cellID = id + 1 + static_cast<int>(j);
        block = gdbMallocObjectAt(&record, GDB_CELL, kCellBytes, cellID, cellID + offset);
        if (!block) return false;
        auto *c = new (block) GdbCellNode{};
        c->obj = record;
        GdbVarNode *v = store.vars[j];
        c->var = v;
        c->entry = e;
        // The column's list grows at its head too, which keeps the cells of a column in the same
        // order as the entries.
        c->south = v->cell;
        if (v->cell) v->cell->north = c;
        v->cell = c;
        c->west = before;
        if (before)
            before->east = c;
        else
            e->cell = c;
        before = c;
        cells[j] = c;
    }
    GdbState &s = gdbState();
    for (size_t i = 0; i < k; i++) {
        if (!store.has(i, row)) continue;
        // Store columns are numbered in the reverse order of vars and of the cells: with three
        // columns, column 0 belongs to cells[2].
        GdbCellNode *c = cells[k - 1 - i];
        auto *d = new (gdbCellValueRoom(c)) GdbDataNode{};
        d->value = store.value(i, row);
        // In the store a text value is a position in the shared text buffer. The store is freed
        // once the rows are made, so the characters are copied into the pool and the value becomes
        // a pointer to the copy.
        if (c->var->type == GDB_VAR_TEXT) {
            const char *text = store.textAt(d->value);
            const int64_t bytes = static_cast<int64_t>(strlen(text)) + 1;
            auto *characters = static_cast<char *>(s.pool.take(bytes));
            if (!characters) {
                fputs("GDB Error allocating data.\n", stderr);
                d->value.text = nullptr;
                return false;
            }
            memcpy(characters, text, static_cast<size_t>(bytes));
            d->value.text = characters;
            d->ownedSize = bytes;
        }
        d->owner = c;
        // The value is attached only when complete, so a cell whose text could not be allocated
        // stays without data.
        c->data = d;
    }
    return true;
}

constexpr size_t kHugePage = size_t{2} << 20;

// Rounds up to whole huge pages of 2 MiB: 3 MiB becomes 4 MiB, and an exact multiple stays as it
// is.
size_t mappedLength(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

// Small arrays come from malloc, and those of 1 MiB or more are mapped on a huge page boundary. A
// request for 0 bytes still asks malloc for 1, so that null means failure and nothing else.
void *gdbArrayTake(size_t bytes) {
    if (bytes < kHugePage / 2) return std::malloc(bytes ? bytes : 1);
    const size_t length = mappedLength(bytes);
    // One huge page more, so that an aligned start lies inside.
    void *mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    // Suppose 2 MiB are wanted and the mapping runs from 3 to 7 MiB. The aligned start is 4, so 3
    // to 4 is given back at the front and 6 to 7 at the end, leaving exactly the mapped length.
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void *>(aligned + length), end - aligned - length);
    // The result is ignored because this is only advice: if it is refused, the memory works with
    // ordinary pages.
    madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}

// The size must be the one given to gdbArrayTake, since it alone decides between free and munmap
// and how much is unmapped.
void gdbArrayGive(void *block, size_t bytes) {
    if (!block) return;
    if (bytes < kHugePage / 2)
        std::free(block);
    else
        munmap(block, mappedLength(bytes));
}

GdbRowStore *gdbStartRows(GdbTableNode *table) {
    if (!table) return nullptr;
    if (table->rows) return table->rows;
    GdbState &s = gdbState();
    // Compact rows can only begin on a table without entries, and not in debug mode. Null tells
    // the caller that the table cannot be kept this way.
    if (table->entry || table->entryCount || s.debugFlag) return nullptr;
    auto store = std::make_unique<GdbRowStore>();
    store->table = table;
    // The columns are taken from the table's list as it stands now, and the reversed numbering
    // used throughout rests on this order.
    for (GdbVarNode *v = table->var; v; v = v->next) store->vars.push_back(v);
    const size_t k = store->vars.size();
    store->columns.resize(k);
    // Float columns keep bare floats, while the other types take a full GdbValue per row.
    for (size_t i = 0; i < k; i++) store->columns[i].narrow = store->varOf(i)->type == GDB_VAR_FLOAT;
    // The plain pointer is taken before the move. Moving the owner into the list does not move the
    // store itself, so the pointer stays valid.
    table->rows = store.get();
    s.rowStores.push_back(std::move(store));
    return table->rows;
}

void gdbRowsReserve(GdbRowStore &store, size_t rows, size_t textBytes) {
    // Address space only: the pages that stay unwritten cost nothing. Where
    // there is not so much, the arrays grow as the rows come.
    try {
        store.entryIDs.reserve(rows);
        for (GdbRowStore::Column &c : store.columns) (c.narrow ? c.floats.reserve(rows) : c.words.reserve(rows));
        // Presence is one bit per row and column in 64-bit words, rounded up: 10 rows of 7 columns
        // are 70 bits and need 2 words.
        store.presence.reserve((rows * store.columnCount() + 63) / 64);
        for (const GdbVarNode *v : store.vars)
            if (v->type == GDB_VAR_TEXT) {
                // All text columns share one buffer, so it is reserved once, at the first text
                // column found.
                store.text.reserve(textBytes);
                break;
            }
    } catch (const std::bad_alloc &) {}
}

bool gdbRowsAddEntry(GdbRowStore &store) {
    // Room first, so that a row that cannot be kept takes no numbers.
    const size_t n = store.rowCount();
    try {
        store.entryIDs.push_back(0);
        for (GdbRowStore::Column &c : store.columns) {
            if (c.narrow)
                c.floats.push_back(0);
            else
                c.words.push_back(GdbValue{.p = 0});
        }
        const size_t bits = (n + 1) * store.columnCount();
        while (store.presence.size() * 64 < bits) store.presence.push_back(0);
    } catch (const std::bad_alloc &) {
        // Cutting back to n rows works wherever the failure came: arrays already extended lose
        // their new element and the others keep their length. Shrinking allocates nothing, so it
        // cannot fail in turn.
        store.entryIDs.resize(n);
        for (GdbRowStore::Column &c : store.columns) (c.narrow ? c.floats.resize(n) : c.words.resize(n));
        fputs("GDB Error allocating Entry structure.\n", stderr);
        return false;
    }
    GdbState &s = gdbState();
    const int id = takeNumber(gdbObjectBytes(sizeof(GdbEntryNode)));
    if (store.entryIDs.empty()) {
        store.firstID = id;
        // The handle this ID was given: the last one handed out.
        store.handleOffset = s.handles.nextHandle() - 1 - static_cast<uint64_t>(id);
    }
    store.entryIDs.back() = id;
    // The cells' numbers, all at once.
    const int k = static_cast<int>(store.vars.size());
    // Has the same effect as calling takeNumber for each cell. With the last ID at 10 and three
    // columns, the entry gets 11, the cells 12 to 14, and the next object 15.
    for (int j = 0; j < k; j++) s.handles.skip();
    s.objectCount += k;
    s.bytesUsed += k * gdbObjectBytes(kCellBytes);
    s.currentID += k;
    store.lastID = s.currentID;
    store.table->entryCount++;
    return true;
}

bool gdbRowsSetValue(GdbRowStore &store, size_t row, size_t column, const GdbValue &value, int64_t size) {
    GdbState &s = gdbState();
    const bool text = store.varOf(column)->type == GDB_VAR_TEXT;
    const char *characters = text ? (value.text ? value.text : "") : nullptr;
    const int64_t length = text ? static_cast<int64_t>(strnlen(characters, GDB_TEXTLEN)) : 0;
    // A value can be set only once per row and column. For a text, the size has to count the
    // terminator, so "CA" must come with 3; a null text is treated as an empty one of size 1.
    if (store.has(column, row) || (text && size != length + 1)) return false;
    if (text) {
        const size_t at = store.text.size();
        try {
            store.text.insert(store.text.end(), characters, characters + length);
            store.text.push_back('\0');
        } catch (const std::bad_alloc &) {
            store.text.resize(at);
            fputs("GDB Error allocating data.\n", stderr);
            return false;
        }
        // A position is kept instead of a pointer, because the buffer may move as it grows.
        store.setValue(column, row, GdbValue{.i = static_cast<int64_t>(at)});
    } else {
        store.setValue(column, row, value);
    }
    store.setHas(column, row);
    store.valueCount++;
    s.cellValues++;
    // A value takes a number of its own, so the IDs of successive entries have gaps that depend on
    // how many values were set. Only text adds bytes here, as a number lies in the room already
    // tallied with its cell.
    store.lastID = std::max(store.lastID, takeNumber(size > 0 && text ? size : 0));
    return true;
}

// Lays out one row as an entry with linked cells in the view's own memory, taking no IDs and
// registering nothing. The pointers lead into the view, and the next load overwrites what they
// point to.
void GdbRowView::load(const GdbRowStore &store, size_t row) {
    const size_t k = store.vars.size();
    if (cells.size() != k) {
        cells.assign(k, GdbCellNode{});
        data.assign(k, GdbDataNode{});
    }
    entry = GdbEntryNode{};
    entry.parent = store.table;
    entry.recordCode = GDB_ENTRY_CODE;
    entry.cell = k ? &cells[0] : nullptr;
    for (size_t j = 0; j < k; j++) {
        GdbCellNode &c = cells[j];
        c = GdbCellNode{};
        c.var = store.vars[j];
        c.entry = &entry;
        c.west = j ? &cells[j - 1] : nullptr;
        c.east = j + 1 < k ? &cells[j + 1] : nullptr;
        const size_t i = k - 1 - j;
        // The cell was reset above, so a missing value shows as null data even when the previous
        // row had one here.
        if (!store.has(i, row)) continue;
        GdbDataNode &d = data[j];
        d = GdbDataNode{};
        d.value = store.valueWithText(i, row);
        if (c.var->type == GDB_VAR_TEXT) d.ownedSize = static_cast<int64_t>(strlen(d.value.text)) + 1;
        d.owner = &c;
        c.data = &d;
    }
}

void gdbNeedCells(GdbTableNode *table) {
    if (!table || !table->rows) return;
    // Detaching comes first, so that while the objects are being made the table is no longer seen
    // as compact.
    std::unique_ptr<GdbRowStore> store = detach(table);
    if (!store) return;
    std::vector<GdbCellNode *> cells(store->vars.size());
    for (size_t row = 0; row < store->rowCount(); row++) {
        if (makeRow(table, *store, row, cells)) continue;
        // Memory ran out: the rows not made are gone, as if destroyed.
        GdbState &s = gdbState();
        const size_t k = store->vars.size();
        for (size_t r = row + 1; r < store->rowCount(); r++) {
            // Takes back what gdbRowsAddEntry tallied for a row, which is 4 objects with three
            // columns. Values were counted apart and are taken back one by one below. The reserved
            // IDs are not reused.
            s.objectCount -= static_cast<int>(k) + 1;
            s.bytesUsed -= gdbObjectBytes(sizeof(GdbEntryNode)) + static_cast<int64_t>(k) * gdbObjectBytes(kCellBytes);
            table->entryCount--;
            for (size_t i = 0; i < k; i++) {
                if (!store->has(i, r)) continue;
                s.objectCount--;
                s.cellValues--;
                if (store->varOf(i)->type == GDB_VAR_TEXT)
                    s.bytesUsed -= static_cast<int64_t>(strlen(store->valueWithText(i, r).text)) + 1;
            }
        }
        break;
    }
}

void gdbNeedAllCells() {
    // Each call detaches its store before making any rows, so the list shrinks and the loop ends
    // even if memory runs out.
    GdbState &s = gdbState();
    while (!s.rowStores.empty()) gdbNeedCells(s.rowStores.back()->table);
}

// Discards the rows without ever making their objects, so the tallies kept while they were added
// have to be undone here by hand.
void gdbDropRows(GdbTableNode *table) {
    if (!table || !table->rows) return;
    std::unique_ptr<GdbRowStore> store = detach(table);
    if (!store) return;
    GdbState &s = gdbState();
    const int64_t n = static_cast<int64_t>(store->rowCount());
    const int64_t k = static_cast<int64_t>(store->vars.size());
    // For each row an entry and its k cells, plus every value that was set: 100 rows of 3 columns
    // with 250 values are 650 objects.
    s.objectCount -= static_cast<int>(n * (k + 1) + store->valueCount);
    s.cellValues -= static_cast<int>(store->valueCount);
    int64_t bytes = n * (gdbObjectBytes(sizeof(GdbEntryNode)) + k * gdbObjectBytes(kCellBytes));
    for (size_t i = 0; i < store->columnCount(); i++) {
        if (store->varOf(i)->type != GDB_VAR_TEXT) continue;
        for (size_t r = 0; r < store->rowCount(); r++)
            if (store->has(i, r)) bytes += static_cast<int64_t>(strlen(store->valueWithText(i, r).text)) + 1;
    }
    s.bytesUsed -= bytes;
    table->entryCount -= static_cast<int>(n);
}

}  // namespace vl
