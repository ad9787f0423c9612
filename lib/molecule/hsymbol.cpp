/*
 * Implements a chained hash table whose entries own their names and, for text values, their text.
 * A name is hashed to a bucket, lookups walk that bucket's chain, and the typed setters go through
 * find-or-add, so setting an unknown name creates it. New entries go to the head, which means the
 * chain depths are renumbered on insertion and removal. Blocks are released with their byte size,
 * so the bucket count, recorded text lengths and names must stay as they were when allocated.
 */
#include "molecule/hsymbol.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"

namespace vl {

namespace {

constexpr const char *kTag = "hsym";

// An entry owns a text exactly when its recorded length is above 0, whatever
// its type after a type clash; the numeric setters leave such a slot alone so
// that the text is never lost or released through a number.

// Serial numbers of symbols: shared by every table of the process and never
// reset, so that an ID names one symbol for the life of the process.
int symbolCount = 0;

// The length is tested first because with length 0 the slot may hold a number, whose bits must not
// be taken for an address.
bool ownsText(const HSymEntry *entry) { return entry->value.length > 0 && entry->value.slot.s; }

void releaseText(HSymEntry *entry) {
    if (ownsText(entry)) unAlloc64(kTag, entry->value.slot.s, entry->value.length);
    entry->value.slot.s = nullptr;
    entry->value.length = 0;
}

}  // namespace

// Shifts in four bits per byte and folds the top four bits back into bits 4 to 7, so h stays below
// 2^28 and the next shift loses nothing. "ab" gives 97 * 16 + 98 = 1650, which is bucket 132 of
// 253. A byte 0xE9 counts as -23: alone it wraps to 0xFFFFFFE9 and folds to 0x0FFFFF19. A null
// name hashes like the empty one, to 0.
uint32_t hSymNameHash(const char *name) {
    uint32_t h = 0;
    for (const char *p = name ? name : ""; *p; p++) {
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
        const uint32_t g = h & 0xF0000000u;
        if (g) h = (h & 0x0FFFFFFFu) ^ (g >> 24);
    }
    return h;
}

int hSymNameLoc(const char *name, int n) {
    if (n == 0) return 0;
    return static_cast<int>(hSymNameHash(name) % static_cast<uint32_t>(n));
}

int hValNull(HSymValue *value) {
    if (value) *value = HSymValue{};
    return 0;
}

int hSymNull(HSymEntry *entry) {
    if (entry) *entry = HSymEntry{};
    return 0;
}

int hTabNull(HSymTable *table) {
    if (table) *table = HSymTable{};
    return 0;
}

// A null text is copied as the empty string, so a null result means that the allocation failed.
// The caller owns a block of string length + 1 bytes and must release it with that size.
char *hNameAlloc(const char *text) {
    const size_t length = strlen(text ? text : "") + 1;
    char *copy = charMalloc64(kTag, static_cast<int64_t>(length));
    if (!copy) {
        fprintf(stderr, "NameAlloc Error allocating name.\n");
        return nullptr;
    }
    memcpy(copy, text ? text : "", length);
    return copy;
}

HSymTable *hSymTabAlloc(int n) {
    if (n <= 0) n = kHSymDefaultSize;
    auto *table = static_cast<HSymTable *>(voidMalloc64(kTag, sizeof(HSymTable)));
    if (!table) {
        fprintf(stderr, "SymTabAlloc Error allocating table.\n");
        return nullptr;
    }
    hTabNull(table);
    table->buckets = static_cast<HSymEntry **>(voidMalloc64(kTag, static_cast<int64_t>(n) * sizeof(HSymEntry *)));
    if (!table->buckets) {
        fprintf(stderr, "SymTabAlloc Error allocating memory.\n");
        unAlloc64(kTag, table, sizeof(HSymTable));
        return nullptr;
    }
    for (int i = 0; i < n; i++) table->buckets[i] = nullptr;
    // The size must not change afterwards: it picks the bucket of every name and gives the byte
    // count for the release.
    table->size = n;
    return table;
}

int hSymTabFree(HSymTable *table) {
    if (!table) return 0;
    for (int i = 0; i < table->size; i++) {
        hSymFreeR(table->buckets[i]);
        table->buckets[i] = nullptr;
    }
    unAlloc64(kTag, table->buckets, static_cast<int64_t>(table->size) * sizeof(HSymEntry *));
    unAlloc64(kTag, table, sizeof(HSymTable));
    return 0;
}

// The entry knows its table but is not yet in a chain and not yet counted; hAddSym does both. IDs
// start at 1, which leaves 0 free to mean "absent" in hSymExists.
HSymEntry *hSymAlloc(HSymTable *table) {
    auto *entry = static_cast<HSymEntry *>(voidMalloc64(kTag, sizeof(HSymEntry)));
    if (!entry) {
        fprintf(stderr, "SymAlloc Error allocating memory.\n");
        return nullptr;
    }
    hSymNull(entry);
    entry->id = ++symbolCount;
    entry->table = table;
    return entry;
}

// Frees the given entry and everything after it; entries before it stay. Going backwards also
// means that hSymFree never finds followers whose depth it would have to lower, so a chain is
// freed in linear time.
int hSymFreeR(HSymEntry *entry) {
    // Iterative, from the tail back: long chains must not deepen the stack.
    if (!entry) return 0;
    HSymEntry *last = entry;
    while (last->next) last = last->next;
    for (;;) {
        // Read before hSymFree, which releases the entry that holds the link.
        HSymEntry *prev = last->prev;
        const bool done = last == entry;
        hSymFree(last);
        if (done) break;
        last = prev;
    }
    return 0;
}

int hSymFree(HSymEntry *entry) {
    if (!entry) return 0;
    HSymTable *table = entry->table;
    if (entry->prev)
        entry->prev->next = entry->next;
    else if (table && entry->name) {
        // A head entry has no predecessor to relink, so its bucket is found by hashing the name
        // again; the name must therefore still exist here. The comparison leaves the bucket alone
        // when another entry heads it.
        const int loc = hSymNameLoc(entry->name, table->size);
        if (table->buckets[loc] == entry) table->buckets[loc] = entry->next;
    }
    if (entry->next) entry->next->prev = entry->prev;
    // Removing the entry at depth 1 from a chain 0, 1, 2 moves the last one up to depth 1.
    // maxDepth is not lowered.
    for (HSymEntry *after = entry->next; after; after = after->next) after->depth--;
    if (table) table->count--;
    releaseText(entry);
    if (entry->name) unAlloc64(kTag, entry->name, static_cast<int64_t>(strlen(entry->name)) + 1);
    unAlloc64(kTag, entry, sizeof(HSymEntry));
    return 0;
}

// Does not look for an existing symbol: a second entry of the same name goes in front and hides
// the older one from hFindSym. Use hFindOrAddSym where names must stay unique.
HSymEntry *hAddSym(const char *name, int type, HSymTable *table) {
    if (!table || !name || table->size < 1) return nullptr;
    HSymEntry *entry = hSymAlloc(table);
    if (!entry) {
        fprintf(stderr, "AddSym Error Allocating Symbol.\n");
        return nullptr;
    }
    entry->name = hNameAlloc(name);
    // The entry is released directly because hSymFree would lower table->count, which is raised
    // only after linking.
    if (!entry->name) {
        // Not linked: a symbol without a name is never entered.
        unAlloc64(kTag, entry, sizeof(HSymEntry));
        return nullptr;
    }
    entry->value.type = type;
    const int loc = hSymNameLoc(name, table->size);
    entry->next = table->buckets[loc];
    if (entry->next) entry->next->prev = entry;
    table->buckets[loc] = entry;
    int depth = 0;
    // The new head shifts all others down by one, so the whole chain is renumbered. Three entries
    // get 0, 1, 2 and leave depth at 3, hence the - 1 for maxDepth.
    for (HSymEntry *e = entry; e; e = e->next) e->depth = depth++;
    if (depth - 1 > table->maxDepth) table->maxDepth = depth - 1;
    table->count++;
    return entry;
}

HSymEntry *hFindSym(const char *name, HSymTable *table) {
    if (!table || !name || table->size < 1) return nullptr;
    for (HSymEntry *e = table->buckets[hSymNameLoc(name, table->size)]; e; e = e->next)
        if (e->name && strcmp(e->name, name) == 0) return e;
    return nullptr;
}

// On a type clash the entry keeps its recorded type and is still returned. Null comes back for a
// null name or table, or when the allocation fails.
HSymEntry *hFindOrAddSym(const char *name, int type, HSymTable *table) {
    HSymEntry *entry = hFindSym(name, table);
    if (!entry) return hAddSym(name, type, table);
    if (entry->value.type != type) fprintf(stderr, "Symbol Notice: Type Clash for Symbol %s\n", name);
    return entry;
}

int hSymExists(const char *name, HSymTable *table) {
    const HSymEntry *entry = hFindSym(name, table);
    return entry ? entry->id : 0;
}

// Returns 1 only when there is no entry to write to. An entry that owns a text keeps it, and the
// result is still 0. The other numeric setters and hSetSymPtr work the same way.
int hSetSymDbl(const char *name, double value, HSymTable *table) {
    HSymEntry *entry = hFindOrAddSym(name, hSymDbl, table);
    if (!entry) return 1;
    if (!ownsText(entry)) entry->value.slot.d = value;
    return 0;
}

int hSetSymFlt(const char *name, float value, HSymTable *table) {
    HSymEntry *entry = hFindOrAddSym(name, hSymFlt, table);
    if (!entry) return 1;
    if (!ownsText(entry)) entry->value.slot.f = value;
    return 0;
}

int hSetSymInt(const char *name, int value, HSymTable *table) {
    HSymEntry *entry = hFindOrAddSym(name, hSymInt, table);
    if (!entry) return 1;
    if (!ownsText(entry)) entry->value.slot.i = value;
    return 0;
}

// Only the address is stored and length stays 0, so releaseText never frees the target; it remains
// the caller's.
int hSetSymPtr(const char *name, void *address, HSymTable *table) {
    HSymEntry *entry = hFindOrAddSym(name, hSymPtr, table);
    if (!entry) return 1;
    if (!ownsText(entry)) entry->value.slot.p = address;
    return 0;
}

int hSetSymLong(const char *name, long value, HSymTable *table) {
    HSymEntry *entry = hFindOrAddSym(name, hSymLong, table);
    if (!entry) return 1;
    if (!ownsText(entry)) entry->value.slot.l = value;
    return 0;
}

// The old text is released before the new one is copied, so text must not point into this entry's
// own value. "abc" is recorded with length 4; a null text becomes an empty string of length 1 and
// is owned as well. If the copy fails, length stays 0 and the entry owns nothing.
int hSetSymStr(const char *name, const char *text, HSymTable *table) {
    HSymEntry *entry = hFindOrAddSym(name, hSymStr, table);
    if (!entry) return 1;
    releaseText(entry);
    entry->value.slot.s = hNameAlloc(text);
    if (entry->value.slot.s) entry->value.length = static_cast<int>(strlen(text ? text : "")) + 1;
    return 0;
}

// Returns 1 when the name exists and 0 otherwise, leaving out untouched. As in the other getters,
// the slot is read as the requested type without consulting the recorded one.
int hGetSymDbl(const char *name, HSymTable *table, double *out) {
    const HSymEntry *entry = hFindSym(name, table);
    if (!entry) return 0;
    if (out) *out = entry->value.slot.d;
    return 1;
}

int hGetSymFlt(const char *name, HSymTable *table, float *out) {
    const HSymEntry *entry = hFindSym(name, table);
    if (!entry) return 0;
    if (out) *out = entry->value.slot.f;
    return 1;
}

int hGetSymInt(const char *name, HSymTable *table, int *out) {
    const HSymEntry *entry = hFindSym(name, table);
    if (!entry) return 0;
    if (out) *out = entry->value.slot.i;
    return 1;
}

int hGetSymLong(const char *name, HSymTable *table, long *out) {
    const HSymEntry *entry = hFindSym(name, table);
    if (!entry) return 0;
    if (out) *out = entry->value.slot.l;
    return 1;
}

// Hands out the stored pointer, not a copy: it is valid until the symbol's text is set again or
// the symbol is freed.
int hGetSymStr(const char *name, HSymTable *table, char **out) {
    const HSymEntry *entry = hFindSym(name, table);
    if (!entry) return 0;
    if (out) *out = entry->value.slot.s;
    return 1;
}

int hGetSymPtr(const char *name, HSymTable *table, void **out) {
    const HSymEntry *entry = hFindSym(name, table);
    if (!entry) return 0;
    if (out) *out = entry->value.slot.p;
    return 1;
}

namespace {

// The n-th entry (from 1) in bucket and chain order that satisfies the test.
template <typename Test>
HSymEntry *findNth(HSymTable *table, int n, Test test) {
    if (!table || table->size < 1) return nullptr;
    // Only matches raise the counter, so n below 1 finds nothing. Within a bucket the newest entry
    // comes first.
    int seen = 0;
    for (int i = 0; i < table->size; i++)
        for (HSymEntry *e = table->buckets[i]; e; e = e->next)
            if (test(e) && ++seen == n) return e;
    return nullptr;
}

}  // namespace

// IDs are not hashed, so this scans the whole table; as they are unique, the first match is the
// only one.
HSymEntry *hFindSymID(HSymTable *table, int id) {
    return findNth(table, 1, [id](const HSymEntry *e) { return e->id == id; });
}

HSymEntry *hFindSymInt(HSymTable *table, int value, int n) {
    return findNth(table, n, [value](const HSymEntry *e) { return e->value.slot.i == value; });
}

HSymEntry *hFindSymStr(HSymTable *table, const char *text, int n) {
    if (!text) return nullptr;
    return findNth(table, n, [text](const HSymEntry *e) {
        return e->value.type == hSymStr && e->value.slot.s && strcmp(e->value.slot.s, text) == 0;
    });
}

HSymEntry *hFindSymPtr(HSymTable *table, const void *address, int n) {
    return findNth(table, n, [address](const HSymEntry *e) { return e->value.slot.p == address; });
}

const char *hSymVal2Str(const HSymEntry *entry) {
    static char text[1024];
    if (!entry) return "NULL";
    switch (entry->value.type) {
    case hSymDbl: snprintf(text, sizeof text, "%f", entry->value.slot.d); break;
    case hSymFlt: snprintf(text, sizeof text, "%f", static_cast<double>(entry->value.slot.f)); break;
    case hSymInt: snprintf(text, sizeof text, "%d", entry->value.slot.i); break;
    // Returned directly, so it is not cut to the buffer size, but it can be null; hSymDump checks
    // for that.
    case hSymStr: return entry->value.slot.s;
    case hSymLong: snprintf(text, sizeof text, "%ld", entry->value.slot.l); break;
    default:
        snprintf(text, sizeof text, "%lu",
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(entry->value.slot.p)));
        break;
    }
    return text;
}

int hSymDump(HSymTable *table) {
    if (!table) return 0;
    for (int i = 0; i < table->size; i++)
        for (HSymEntry *e = table->buckets[i]; e; e = e->next) {
            const char *value = hSymVal2Str(e);
            printf(" Loc: %4d  Depth: %3d Name: %-16s Value: %s\n", i, e->depth, e->name, value ? value : "(null)");
        }
    return 0;
}

}  // namespace vl
