// Sorting a table's rows in place: the entries are sorted as one array of
// pointers (each with its key values found once) and the entry list and
// every column are relinked once at the end.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tables/gdbselect.h"
#include "tables/gdbstate.h"

namespace vl {

namespace {

struct SortKeys {
    GdbVarNode *const *vars;
    const int *directions;
    int count;
    int absolute;
};

// The keys of the sort in progress, for gdbSortProc. Process-wide for the
// duration of one sort.
const SortKeys *activeKeys = nullptr;

int sign(double d) { return d > 0 ? 1 : d < 0 ? -1 : 0; }

// A key value of one row, copied out of its cell so that the sort reads
// one contiguous array.
struct Key {
    bool present;
    GdbValue value;
};

int compareValues(const GdbVarNode *v, const Key &a, const Key &b, int absolute) {
    if (!a.present || !b.present) return a.present ? 1 : b.present ? -1 : 0;
    const GdbValue &x = a.value, &y = b.value;
    switch (v->type) {
    case GDB_VAR_TEXT: return sign(strcmp(x.text ? x.text : "", y.text ? y.text : ""));
    case GDB_VAR_INT:
        if (absolute) {
            // Magnitudes as unsigned words: the most negative value has one.
            const uint64_t p = x.i < 0 ? 0 - static_cast<uint64_t>(x.i) : static_cast<uint64_t>(x.i);
            const uint64_t q = y.i < 0 ? 0 - static_cast<uint64_t>(y.i) : static_cast<uint64_t>(y.i);
            return p > q ? 1 : p < q ? -1 : 0;
        }
        return x.i > y.i ? 1 : x.i < y.i ? -1 : 0;
    case GDB_VAR_FLOAT: return absolute ? sign(std::fabs(x.f) - std::fabs(y.f)) : sign(double(x.f) - double(y.f));
    case GDB_VAR_DOUBLE: return absolute ? sign(std::fabs(x.d) - std::fabs(y.d)) : sign(x.d - y.d);
    case GDB_VAR_PTR: return v->sortFn ? v->sortFn(x.p, y.p) : gdbPtrSortFn(x.p, y.p);
    default: return 0;
    }
}

// One row of the array: the entry and its keys.
struct Item {
    GdbEntryNode *entry;
    const Key *keys;
};

int compareItems(const SortKeys &k, const Item &a, const Item &b) {
    for (int i = 0; i < k.count; i++) {
        const GdbVarNode *v = k.vars[i];
        int r = 0;
        if (!v) {
            const int64_t p = a.keys[i].value.i, q = b.keys[i].value.i;
            r = p > q ? 1 : p < q ? -1 : 0;
        } else {
            r = compareValues(v, a.keys[i], b.keys[i], k.absolute);
        }
        if (r) return k.directions[i] <= 0 ? -r : r;
    }
    return 0;
}

Key keyOf(GdbEntryNode *e, const GdbVarNode *v) {
    if (!v) return {true, GdbValue{.i = e->obj->id}};
    const GdbCellNode *c = gdbGetCellByVar(e, v);
    if (!c || !c->data) return {false, GdbValue{.i = 0}};
    return {true, c->data->value};
}

// A merge sort that stays within its arrays whatever the comparison says,
// as a script's comparison procedure may contradict itself.
template <typename Compare>
void mergeSort(std::vector<Item> &items, Compare compare) {
    std::vector<Item> work(items.size());
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, items.size()), hi = std::min(lo + 2 * width, items.size());
            size_t i = lo, j = mid, o = lo;
            while (i < mid && j < hi) work[o++] = compare(items[j], items[i]) < 0 ? items[j++] : items[i++];
            while (i < mid) work[o++] = items[i++];
            while (j < hi) work[o++] = items[j++];
        }
        items.swap(work);
    }
}

// Relinks the table so that the items are its natural order.
bool relink(GdbTableNode *table, const std::vector<Item> &items) {
    const size_t n = items.size();
    for (size_t i = 0; i < n; i++) {
        GdbEntryNode *e = items[i].entry;
        e->next = i > 0 ? items[i - 1].entry : nullptr;
        e->prev = i + 1 < n ? items[i + 1].entry : nullptr;
    }
    table->entry = items[n - 1].entry;
    // Each column from the newest entry down, row by row.
    std::vector<GdbCellNode *> above(static_cast<size_t>(table->varCount), nullptr);
    if (table->varCount == 0) return true;
    for (size_t i = n; i-- > 0;) {
        GdbVarNode *v = table->var;
        size_t column = 0;
        GdbCellNode *c = items[i].entry->cell;
        for (; c && v && c->var == v && column < above.size(); c = c->east, v = v->next, column++) {
            c->north = above[column];
            c->south = nullptr;
            if (above[column])
                above[column]->south = c;
            else
                v->cell = c;
            above[column] = c;
        }
        if (c || v) {
            fputs("GDB Error (sort) cell/variable mismatch.\n", stderr);
            return false;
        }
    }
    return true;
}

// Sorts rows kept in column arrays: the keys are read from the arrays and
// every array is put in the new order.
bool sortStored(GdbRowStore &store, GdbVarNode *const *keys, const int *directions, int keyCount, int absolute) {
    const size_t n = store.rowCount();
    const size_t k = static_cast<size_t>(keyCount);
    if (n == 0) return true;
    // The natural column of each key (none for the entry's ID).
    std::vector<long> columnOf(k, -1);
    for (size_t i = 0; i < k; i++) {
        if (!keys[i]) continue;
        for (size_t j = 0; j < store.vars.size(); j++)
            if (store.vars[j] == keys[i]) columnOf[i] = static_cast<long>(store.columnCount() - 1 - j);
        if (columnOf[i] < 0) {
            fputs("GDB Error (sort) cell/variable mismatch.\n", stderr);
            return false;
        }
    }
    std::vector<Key> keyData;
    keyData.reserve(n * k);
    for (size_t r = 0; r < n; r++) {
        for (size_t i = 0; i < k; i++) {
            if (columnOf[i] < 0) {
                keyData.push_back({true, GdbValue{.i = store.entryIDs[r]}});
                continue;
            }
            const size_t c = static_cast<size_t>(columnOf[i]);
            if (!store.has(c, r)) {
                keyData.push_back({false, GdbValue{.i = 0}});
                continue;
            }
            keyData.push_back({true, store.valueWithText(c, r)});
        }
    }
    std::vector<Item> items(n);
    for (size_t r = 0; r < n; r++) items[r] = {nullptr, keyData.data() + r * k};
    const SortKeys sortKeys{keys, directions, keyCount, absolute};
    mergeSort(items, [&](const Item &a, const Item &b) { return compareItems(sortKeys, a, b); });

    std::vector<size_t> order(n);
    for (size_t r = 0; r < n; r++) order[r] = static_cast<size_t>(items[r].keys - keyData.data()) / k;
    auto permute = [&](auto &array) {
        std::remove_reference_t<decltype(array)> sorted(n);
        for (size_t r = 0; r < n; r++) sorted[r] = array[order[r]];
        array.swap(sorted);
    };
    permute(store.entryIDs);
    for (GdbRowStore::Column &c : store.columns) {
        if (c.narrow)
            permute(c.floats);
        else
            permute(c.words);
    }
    const size_t columns = store.columnCount();
    GdbArray<uint64_t> presence(store.presence.size());
    for (size_t r = 0; r < n; r++)
        for (size_t c = 0; c < columns; c++) {
            const size_t bit = r * columns + c;
            if (store.has(c, order[r])) presence[bit / 64] |= uint64_t{1} << (bit % 64);
        }
    store.presence.swap(presence);
    return true;
}

}  // namespace

int gdbSortProc(const GdbEntryNode *a, const GdbEntryNode *b) {
    if (!activeKeys || !a || !b) return 0;
    std::vector<Key> keysA, keysB;
    for (int i = 0; i < activeKeys->count; i++) {
        keysA.push_back(keyOf(const_cast<GdbEntryNode *>(a), activeKeys->vars[i]));
        keysB.push_back(keyOf(const_cast<GdbEntryNode *>(b), activeKeys->vars[i]));
    }
    return compareItems(*activeKeys, Item{const_cast<GdbEntryNode *>(a), keysA.data()},
                        Item{const_cast<GdbEntryNode *>(b), keysB.data()});
}

int gdbSort(GdbTableNode *table, GdbVarNode *const *keys, const int *directions, int keyCount,
            const GdbEntryCompare &compare, int absoluteFlag) {
    if (!table) {
        fputs("GDBSort Error: null table.\n", stderr);
        return 0;
    }
    if (keyCount <= 0) return 0;
    for (int i = 1; i < keyCount; i++) {
        if (keys[i] && keys[i]->parent != table) {
            fputs("GDB Error (sort) all vars are not from the same table.\n", stderr);
            return 0;
        }
    }
    // A comparison of the script's own is handed entries.
    if (compare) gdbNeedCells(table);
    if (table->rows) return sortStored(*table->rows, keys, directions, keyCount, absoluteFlag) ? table->obj->id : 0;
    if (!table->entry) return table->obj->id;

    const size_t n = static_cast<size_t>(table->entryCount);
    const size_t k = static_cast<size_t>(keyCount);
    std::vector<Item> items;
    std::vector<Key> keyData;
    items.reserve(n);
    keyData.reserve(n * k);
    // In natural order, so rows that tie keep their order.
    for (GdbEntryNode *e = gdbGetLastEntry(table->entry); e; e = e->prev) {
        if (items.size() == n) break;
        items.push_back({e, nullptr});
        for (size_t i = 0; i < k; i++) keyData.push_back(keyOf(e, keys[i]));
    }
    if (items.size() != n || table->entry != items.back().entry) {
        fputs("GDB Error (sort) bad entry list.\n", stderr);
        return 0;
    }
    for (size_t i = 0; i < n; i++) items[i].keys = keyData.data() + i * k;

    const SortKeys sortKeys{keys, directions, keyCount, absoluteFlag};
    activeKeys = &sortKeys;
    if (compare)
        mergeSort(items, [&](const Item &a, const Item &b) { return compare(a.entry, b.entry); });
    else
        mergeSort(items, [&](const Item &a, const Item &b) { return compareItems(sortKeys, a, b); });
    activeKeys = nullptr;
    return relink(table, items) ? table->obj->id : 0;
}

}  // namespace vl
