#include "shell/ptrtcl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/qcast.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

namespace {

constexpr int kTextSize = 1024;

// A parsed handle: base address, element type and size, whether it was
// written with the leading "*" (the forms without an offset), and the live
// block of the memory tally that holds the address.
struct Handle {
    char *address = nullptr;
    int type = -1;
    int size = 0;
    bool star = false;
    TallyBlock block;

    // The address `offset` bytes from the handle's, when `bytes` bytes from
    // there lie inside the block; null otherwise.
    char *reach(int64_t offset, int64_t bytes) const {
        const int64_t before = block.bytes - block.bytesLeft;
        int64_t last = 0;
        if (offset < -before || bytes < 0 || __builtin_add_overflow(offset, bytes, &last) || last > block.bytesLeft)
            return nullptr;
        return address + offset;
    }
};

// Every command that reads or writes through a handle stops, touching no
// memory, when the handle does not parse, names no buffer, or names memory
// that is not a live buffer.
bool handleArg(const Words &w, int n, Handle *h) {
    const char *text = w.arg(n);
    void *address = nullptr;
    if (parseLivePtrName(text, &address, &h->type, &h->size, &h->block) != 0) {
        fprintf(stderr, "%s Error: bad buffer %s.\n", w.name(), text);
        return false;
    }
    if (!address) {
        fprintf(stderr, "%s Error: %s names no buffer.\n", w.name(), text);
        return false;
    }
    h->address = static_cast<char *>(address);
    h->star = text[0] == '*';
    return true;
}

// The refusal of an element or byte range beyond the buffer.
int outside(const Words &w, const Handle &h) {
    return fail("%s Error: beyond the buffer of %s (%ld bytes from there to its end).", w.name(), w.arg(1),
                static_cast<long>(h.block.bytesLeft));
}

// The bytes that reading or writing one element of a type touches.
int64_t elementBytes(int type) { return std::max(ptrTypeSize(type), 1); }

// A type word: its code and, through its prefix, its element size.
bool typeArg(const char *word, int *type, int *size) {
    float code = 0;
    if (getValByName("Pointer", word, ptrNameList, &code) < 0 || ptrTypeSize(keywordCode(code)) < 1) {
        fprintf(stderr, "Pointer Error: bad type %s.\n", word);
        return false;
    }
    *type = keywordCode(code);
    *size = ptrTypeSize(*type);
    return true;
}

long longArg(const char *text, long fallback) { return text ? atol(text) : fallback; }

std::string joinWords(const Words &w, int first) {
    std::string text;
    for (int i = first; i <= w.count(); i++) {
        if (i > first) text += ' ';
        text += w.arg(i);
    }
    return text;
}

int incrPtrCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp()) return usage(interp, w.name(), {"%s ptr [incrCount wordSize]"});
    void *address = nullptr;
    int type = 0, size = 0;
    if (parsePtrName(w.arg(1), &address, &type, &size) != 0) return TCL_ERROR;
    const long step = longArg(w.arg(2), 1) * longArg(w.arg(3), size);
    char handle[PTR_NAME_LENGTH + 1];
    if (buildPtrName(handle, static_cast<char *>(address) + step, type) != 0) strcpy(handle, "0");
    setResult(interp, handle);
    return TCL_OK;
}

int incrPtrVarCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp()) return usage(interp, w.name(), {"%s ptrVarName [incrCount wordSize]"});
    const char *value = Tcl_GetVar2(interp, w.arg(1), nullptr, 0);
    if (!value) return fail("%s Error: no such variable %s", w.name(), w.arg(1));
    void *address = nullptr;
    int type = 0, size = 0;
    if (parsePtrName(value, &address, &type, &size) != 0) return TCL_ERROR;
    const long step = longArg(w.arg(2), 1) * longArg(w.arg(3), size);
    char handle[PTR_NAME_LENGTH + 1];
    if (buildPtrName(handle, static_cast<char *>(address) + step, type) != 0) strcpy(handle, "0");
    Tcl_SetVar2(interp, w.arg(1), nullptr, handle, 0);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// The element that a command addresses: the handle moved by its offset (the
// word after the handle, except in the "*" form), with the handle's type
// unless a type word stands typeAfter words behind the handle's own words
// (no type word for typeAfter < 0). The address steps by the element size
// of the type in force.
struct Element {
    Handle handle;
    int64_t offset = 0;  // in bytes from the handle's address
    int type = -1;
    int size = 0;
    int next = 0;  // the first word after the handle and its offset
};

bool elementArg(const Words &w, int typeAfter, Element *e) {
    Handle &h = e->handle;
    if (!handleArg(w, 1, &h)) return false;
    const long offset = h.star ? 0 : longArg(w.arg(2), 0);
    e->next = h.star ? 2 : 3;
    e->type = h.type;
    e->size = h.size;
    const char *typeWord = typeAfter >= 0 ? w.arg(e->next + typeAfter) : nullptr;
    if (typeWord && !typeArg(typeWord, &e->type, &e->size)) return false;
    if (__builtin_mul_overflow(static_cast<int64_t>(offset), static_cast<int64_t>(e->size), &e->offset))
        e->offset = INT64_MAX;
    return true;
}

// setPtr and setPtrVal (1), setPtrStr (2).
int setPtrCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const bool text = modeOf(mode) == 2;
    const bool star = w.arg(1) && w.arg(1)[0] == '*';
    const int valueAt = star ? 2 : 3;
    if (w.count() == 0 || w.isHelp() || w.count() < valueAt) {
        if (text) return usage(interp, w.name(), {"%s  ptr offset string", "%s *ptr string"});
        return usage(interp, w.name(), {"%s  ptr offset value [type]", "%s *ptr value [type]"});
    }

    Element e;
    if (!elementArg(w, text ? -1 : 1, &e)) return TCL_ERROR;
    if (text) {
        const std::string words = joinWords(w, valueAt);
        char *address = e.handle.reach(e.offset, static_cast<int64_t>(words.size()) + 1);
        if (!address) return outside(w, e.handle);
        memcpy(address, words.c_str(), words.size() + 1);
    } else {
        char *address = e.handle.reach(e.offset, elementBytes(e.type));
        if (!address) return outside(w, e.handle);
        if (str2val(w.arg(valueAt), address, e.type) == 1) return fail("SetVal Error, value %s", w.arg(valueAt));
    }
    setResult(interp, "0");
    return TCL_OK;
}

// Whether a print format holds exactly one conversion and that conversion
// suits the element type, so that the value is printed as what it is.
bool formatSuits(const char *format, int type) {
    int conversions = 0;
    char conversion = 0;
    for (const char *p = format; *p; p++) {
        if (*p != '%') continue;
        if (*++p == '%') continue;
        while (*p && strchr("-+ #0'", *p)) p++;
        while (*p >= '0' && *p <= '9') p++;
        if (*p == '.') {
            p++;
            while (*p >= '0' && *p <= '9') p++;
        }
        while (*p && strchr("hlqjzt", *p)) p++;
        if (!*p) return false;
        conversion = *p;
        conversions++;
    }
    if (conversions != 1) return false;
    switch (type) {
    case typePtr: return strchr("uoxX", conversion) != nullptr;
    case typeChar:
    case typeUChar: return conversion == 'c';
    case typeFloat:
    case typeDouble: return strchr("fFeEgGaA", conversion) != nullptr;
    case typeByte:
    case typeInt:
    case typeShort:
    case typeLong:
    case typeUInt:
    case typeUShort:
    case typeULong: return strchr("diouxX", conversion) != nullptr;
    default: return false;
    }
}

// getPtr and getPtrVal (1), getPtrStr (2), getPtrValFmt (3).
int getPtrCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() == 0 || w.isHelp()) {
        switch (modeOf(mode)) {
        case 2: return usage(interp, w.name(), {"%s  ptr [offset charCount]", "%s *ptr [charCount]"});
        case 3: return usage(interp, w.name(), {"%s  ptr [offset fmt]", "%s *ptr [fmt]"});
        default: return usage(interp, w.name(), {"%s  ptr [offset type]", "%s *ptr [type]"});
        }
    }

    char text[kTextSize] = "";
    Element e;
    if (!elementArg(w, modeOf(mode) == 1 ? 0 : -1, &e)) return TCL_ERROR;
    if (modeOf(mode) == 2) {
        // A text ends at its zero byte, at charCount or at the buffer's end.
        const long count = std::min<long>(longArg(w.arg(e.next), 0), kTextSize - 1);
        const char *address = count > 0 ? e.handle.reach(e.offset, 0) : nullptr;
        if (count > 0 && !address) return outside(w, e.handle);
        const int64_t room = e.handle.block.bytesLeft - e.offset;
        for (long i = 0; i < count && i < room; i++)
            if ((text[i] = address[i]) == '\0') break;
    } else {
        // A pointer-typed element is printed as its own address: nothing is
        // read through it.
        const char *address = e.handle.reach(e.offset, e.type == typePtr ? 0 : elementBytes(e.type));
        if (!address) return outside(w, e.handle);
        if (modeOf(mode) == 3) {
            const char *format = w.arg(e.next);
            if ((format && !formatSuits(format, e.type)) || val2strFmt(address, text, e.type, format) != 0)
                return fail("GetValFmt Error.");
        } else if (val2str(address, text, e.type) != 0) {
            return fail("GetVal Error.");
        }
    }
    setResult(interp, text);
    return TCL_OK;
}

bool longList(Tcl_Interp *interp, Tcl_Obj *list, std::vector<Tcl_WideInt> *values) {
    int count = 0;
    Tcl_Obj **items = nullptr;
    if (Tcl_ListObjGetElements(interp, list, &count, &items) != TCL_OK) return false;
    values->resize(count);
    for (int i = 0; i < count; i++)
        if (Tcl_GetWideIntFromObj(interp, items[i], &(*values)[i]) != TCL_OK) return false;
    return true;
}

// setMatVal (set) and getMatVal: the element at a matrix index, the first
// index varying fastest.
int matValCmnd(Tcl_Interp *interp, const Words &w, Tcl_Obj *const objv[], bool set) {
    Handle h;
    if (!handleArg(w, 1, &h)) return TCL_ERROR;
    std::vector<Tcl_WideInt> sizes, indices;
    if (!longList(interp, objv[2], &sizes) || !longList(interp, objv[3], &indices))
        return fail("%s Error: %s", w.name(), Tcl_GetStringResult(interp));
    if (sizes.size() != indices.size()) return fail("Matrix: mismatched size/index list.");
    // Index arithmetic that overflows lands outside every buffer.
    int64_t element = 0, stride = 1;
    bool overflow = false;
    for (size_t k = 0; k < sizes.size(); k++) {
        int64_t step = 0;
        overflow = overflow || __builtin_mul_overflow(static_cast<int64_t>(indices[k]), stride, &step) ||
                   __builtin_add_overflow(element, step, &element) ||
                   __builtin_mul_overflow(stride, static_cast<int64_t>(sizes[k]), &stride);
    }
    int type = h.type, size = h.size;
    const char *typeWord = w.arg(set ? 5 : 4);
    if (typeWord && !typeArg(typeWord, &type, &size)) return TCL_ERROR;
    int64_t offset = 0;
    overflow = overflow || __builtin_mul_overflow(element, static_cast<int64_t>(size), &offset);
    char *address = overflow ? nullptr : h.reach(offset, elementBytes(type));
    if (!address) return outside(w, h);
    if (set) {
        if (str2val(w.arg(4), address, type) == 1) return fail("SetMatVal Error, value %s", w.arg(4));
        setResult(interp, "0");
    } else {
        char text[kTextSize] = "";
        if (val2str(address, text, type) != 0) return fail("GetMatVal Error.");
        setResult(interp, text);
    }
    return TCL_OK;
}

int setMatValCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 4) return usage(interp, w.name(), {"%s ptr sizeList indexList value [type]"});
    return matValCmnd(interp, w, objv, true);
}

int getMatValCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return usage(interp, w.name(), {"%s ptr sizeList indexList [type]"});
    return matValCmnd(interp, w, objv, false);
}

int setBinaryCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 3) return usage(interp, w.name(), {"%s ptr wordCount hexData"});
    Handle h;
    if (!handleArg(w, 1, &h)) return TCL_ERROR;
    const int64_t bytes = static_cast<int64_t>(atol(w.arg(2))) * h.size;
    if (bytes <= 0) return TCL_OK;
    if (!h.reach(0, bytes)) return outside(w, h);
    // Every byte needs its two digits; a short text would leave zeros.
    if (static_cast<int64_t>(strlen(w.arg(3))) < 2 * bytes)
        return fail("%s Error: hexData holds fewer than %ld digits.", w.name(), static_cast<long>(2 * bytes));
    hex2bin64(h.address, w.arg(3), bytes);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int getBinaryCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 2) return usage(interp, w.name(), {"%s ptr wordCount"});
    Handle h;
    if (!handleArg(w, 1, &h)) return TCL_ERROR;
    const int64_t bytes = std::max<int64_t>(static_cast<int64_t>(atol(w.arg(2))) * h.size, 0);
    if (!h.reach(0, bytes)) return outside(w, h);
    // The text goes to the interpreter as it is, so Tcl allocates it.
    char *text = 2 * bytes + 1 <= UINT32_MAX ? Tcl_AttemptAlloc(static_cast<unsigned>(2 * bytes + 1)) : nullptr;
    if (!text) return fail("%s allocation error.", w.name());
    bin2hex64(text, h.address, bytes);
    Tcl_SetResult(interp, text, TCL_DYNAMIC);
    return TCL_OK;
}

int replPtrCmnd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    if (w.count() < 4) return usage(interp, w.name(), {"%s ptr wordCount searchStr replStr [offset]"});
    Handle h;
    if (!handleArg(w, 1, &h)) return TCL_ERROR;
    const int64_t length = static_cast<int64_t>(atol(w.arg(2))) * h.size;
    const char *search = w.arg(3);
    const char *replace = w.arg(4);
    const int64_t offset = longArg(w.arg(5), 0);
    const int64_t searchLength = strlen(search), replaceLength = strlen(replace);
    const int64_t end = length - std::max(searchLength, replaceLength);
    if (length > 0 && !h.reach(0, length)) return outside(w, h);
    if (offset < 0 && end > offset)
        return fail("%s Error: offset %ld is before the buffer.", w.name(), static_cast<long>(offset));

    int64_t found = -1;
    for (int64_t at = offset; at < end; at++)
        if (searchLength == 0 || memcmp(h.address + at, search, searchLength) == 0) {
            found = at;
            break;
        }
    if (found >= 0) memcpy(h.address + found, replace, replaceLength);
    setResultF(interp, "%ld", static_cast<long>(found));
    return TCL_OK;
}

}  // namespace

const CmndEntry ptrCmndList[] = {
    {"incrPtr", incrPtrCmnd, 0},     {"incrPtrVar", incrPtrVarCmnd, 0}, {"setPtr", setPtrCmnd, 1},
    {"getPtr", getPtrCmnd, 1},       {"setPtrVal", setPtrCmnd, 1},      {"getPtrVal", getPtrCmnd, 1},
    {"getPtrValFmt", getPtrCmnd, 3}, {"setPtrStr", setPtrCmnd, 2},      {"getPtrStr", getPtrCmnd, 2},
    {"setMatVal", setMatValCmnd, 0}, {"getMatVal", getMatValCmnd, 0},   {"setBinary", setBinaryCmnd, 0},
    {"getBinary", getBinaryCmnd, 0}, {"replPtr", replPtrCmnd, 0},       {nullptr, nullptr, 0},
};

}  // namespace vl::shell
