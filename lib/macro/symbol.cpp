// The symbol list: every name the language knows, newest first, and the
// storage of arrays.
#include <cstdlib>
#include <cstring>
#include <new>

#include "macro/machine.h"

namespace vl::mlang {

namespace {

// Keeps all names in one linked list searched from its head, so a newer symbol hides an older one
// of the same name. The setOrAdd calls find a symbol, refuse one of the wrong type, and otherwise
// reuse or install it. Array storage is either owned, from newAdr64, or borrowed, through
// bindArray; releaseStorage tells the two apart and runs before new storage is attached.
const char *const tag = "M";

// Allocation and release both take their size from here, so the two tallies agree.
int64_t elementBytes(int elemType) { return elemType == CHAR ? 1 : 4; }

}  // namespace

MSymbol *Machine::lookup(const char *name) const {
    for (MSymbol *sp = symlist; sp; sp = sp->next)
        if (std::strcmp(sp->name, name) == 0) return sp;
    return nullptr;
}

// The record and its name are one tallied block, released with the machine.
MSymbol *Machine::install(const char *name, int type, double value) {
    const size_t nameBytes = std::strlen(name) + 1;
    void *block = voidMallocNull64(tag, static_cast<int64_t>(sizeof(MSymbol) + nameBytes));
    if (!block) execerror("Allocating memory:", name);
    // The record is built in place at the front of the block and the name copied right behind it:
    // "argc" takes sizeof(MSymbol) + 5 bytes.
    auto *sp = new (block) MSymbol{};
    sp->name = static_cast<char *>(block) + sizeof(MSymbol);
    std::memcpy(sp->name, name, nameBytes);
    sp->type = static_cast<int16_t>(type);
    sp->val = value;
    sp->next = symlist;
    symlist = sp;
    ++symCnt;
    return sp;
}

// An unknown name gives null, which leaves the caller to install it.
MSymbol *Machine::checkedVar(const char *name, int wantType) {
    MSymbol *sp = lookup(name);
    if (sp && sp->type != wantType) execerror("Bad Type for User Variable:", name);
    return sp;
}

// strtod takes the leading number, so "12abc" sets 12, while null or text without a number sets 0.
void Machine::setOrAddVar(const char *name, const char *text) {
    setOrAddVar2(name, text ? std::strtod(text, nullptr) : 0.0);
}

void Machine::setOrAddVar2(const char *name, double value) {
    MSymbol *sp = checkedVar(name, VAR);
    if (sp)
        sp->val = value;
    else
        install(name, VAR, value);
}

// The old storage goes before the copy, so the text must not lie inside this array. The ending
// zero is counted, so even an empty text asks for one byte and never meets the BUFLEN rule.
void Machine::setOrAddStr(const char *name, const char *text) {
    MSymbol *sp = checkedVar(name, ARRAY);
    if (sp)
        releaseStorage(sp);
    else
        sp = install(name, ARRAY, 0.0);
    const int64_t bytes = static_cast<int64_t>(std::strlen(text)) + 1;
    if (newAdr64(sp, bytes, CHAR) != 0) execerror("Re-allocating array:", name);
    std::memcpy(sp->data, text, static_cast<size_t>(bytes));
}

void Machine::setOrAddStr264(const char *name, char *storage, int64_t count) {
    MSymbol *sp = checkedVar(name, ARRAY);
    if (!sp) sp = install(name, ARRAY, 0.0);
    bindArray(sp, storage, count, CHAR);
}

// The caller keeps ownership, and the storage must outlive the binding.
void Machine::bindArray(MSymbol *sym, void *storage, int64_t count, int elemType) {
    releaseStorage(sym);
    sym->data = storage;
    sym->size = storage && count > 0 ? count : 0;
    sym->elemType = static_cast<int16_t>(elemType);
    sym->borrowed = true;
}

void Machine::releaseStorage(MSymbol *sym) {
    // The byte count is worked out again from size and elemType, so neither may change while the
    // array owns storage.
    if (sym->data && !sym->borrowed) unAlloc64(tag, sym->data, sym->size * elementBytes(sym->elemType));
    sym->data = nullptr;
    sym->size = 0;
    sym->borrowed = false;
}

// Gives 0 on success and 1 on failure. A count that is refused or cannot be allocated has already
// cost the array its old storage.
int Machine::newAdr64(MSymbol *sym, int64_t count, int elemType) {
    if (count == 0) {
        const MSymbol *buflen = lookup("BUFLEN");
        count = buflen ? truncToInt64(buflen->val) : 0;
        if (count == 0) return 1;
    }
    if (elemType != INT && elemType != FLOAT) elemType = CHAR;
    releaseStorage(sym);
    int64_t bytes = 0;
    // A limit of zero or less means no limit; the multiplication check still refuses a count whose
    // bytes overflow 64 bits.
    if (count < 0 || (arrayLimit > 0 && count > arrayLimit) ||
        __builtin_mul_overflow(count, elementBytes(elemType), &bytes))
        return 1;
    sym->data = voidMallocNull64(tag, bytes);
    if (!sym->data) return 1;
    sym->size = count;
    sym->elemType = static_cast<int16_t>(elemType);
    return 0;
}

// Only arrays have storage to release; borrowed storage is only unbound.
int Machine::freeAdr(MSymbol *sym) {
    if (!sym || sym->type != ARRAY) return 1;
    releaseStorage(sym);
    return 0;
}

void Machine::dumpSymbols() const {
    for (const MSymbol *sp = symlist; sp; sp = sp->next)
        std::fprintf(stderr, "Name: %12s Type: %d Size: %3ld\n", sp->name, sp->type, static_cast<long>(sp->size));
}

}  // namespace vl::mlang
