// String-keyed hash tables with typed values: a fixed bucket count chosen at
// creation, chained buckets, new symbols at the head of their chain. The
// molecule keeps its name indexes in them and the shift-surface code its
// random-coil and homology tables.
#pragma once

#include <cstdint>

namespace vl {

enum HSymValueType : int {
    hSymDbl = 1,
    hSymFlt = 2,
    hSymInt = 3,
    hSymStr = 4,
    hSymPtr = 5,
    hSymLong = 6,
};

// Bucket count of every table made without one.
constexpr int kHSymDefaultSize = 253;

struct HSymValue {
    int type;
    int length;  // bytes of an owned text (string length + 1), 0 when none
    union {
        double d;
        float f;
        int i;
        char *s;
        void *p;
        long l;
    } slot;
};

struct HSymTable;

struct HSymEntry {
    char *name;
    int depth;  // distance from the head of its chain
    int id;     // serial number, unique within the process
    HSymValue value;
    HSymEntry *next;
    HSymEntry *prev;
    HSymTable *table;
};

struct HSymTable {
    int size;      // bucket count
    int count;     // symbols held
    int maxDepth;  // deepest chain position ever reached
    HSymEntry **buckets;
};

HSymTable *hSymTabAlloc(int n);
int hSymTabFree(HSymTable *table);
HSymEntry *hSymAlloc(HSymTable *table);
int hSymFreeR(HSymEntry *entry);
int hSymFree(HSymEntry *entry);
int hValNull(HSymValue *value);
int hSymNull(HSymEntry *entry);
int hTabNull(HSymTable *table);
char *hNameAlloc(const char *text);

HSymEntry *hAddSym(const char *name, int type, HSymTable *table);
HSymEntry *hFindSym(const char *name, HSymTable *table);
HSymEntry *hFindOrAddSym(const char *name, int type, HSymTable *table);
int hSymExists(const char *name, HSymTable *table);

int hSetSymDbl(const char *name, double value, HSymTable *table);
int hSetSymFlt(const char *name, float value, HSymTable *table);
int hSetSymInt(const char *name, int value, HSymTable *table);
int hSetSymStr(const char *name, const char *text, HSymTable *table);
int hSetSymPtr(const char *name, void *address, HSymTable *table);
int hSetSymLong(const char *name, long value, HSymTable *table);

int hGetSymDbl(const char *name, HSymTable *table, double *out);
int hGetSymFlt(const char *name, HSymTable *table, float *out);
int hGetSymInt(const char *name, HSymTable *table, int *out);
int hGetSymLong(const char *name, HSymTable *table, long *out);
int hGetSymStr(const char *name, HSymTable *table, char **out);
int hGetSymPtr(const char *name, HSymTable *table, void **out);

HSymEntry *hFindSymID(HSymTable *table, int id);
HSymEntry *hFindSymInt(HSymTable *table, int value, int n);
HSymEntry *hFindSymStr(HSymTable *table, const char *text, int n);
HSymEntry *hFindSymPtr(HSymTable *table, const void *address, int n);

// Text of a value in a buffer that the next call overwrites; a text entry
// gives its own text.
const char *hSymVal2Str(const HSymEntry *entry);
int hSymDump(HSymTable *table);

// ELF-style hash of the name with its bytes taken as signed, modulo n.
int hSymNameLoc(const char *name, int n);
uint32_t hSymNameHash(const char *name);

}  // namespace vl
