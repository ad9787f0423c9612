/*
 * Lets Tcl scripts print and edit binary headers that sit in live buffers, with one getter and one
 * setter serving both header kinds. The ClientData mode picks a HeaderKind, whose table of offsets
 * and widths drives the byte-order conversion and the setter's keyword lookup. Both commands pass
 * the handle word to readHeader, which checks the buffer and returns a host-order copy. The getter
 * formats that copy; the setter changes it, converts it back and writes it over the buffer, so a
 * refused handle leaves memory untouched.
 */
#include "shell/vhdrtcl.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/bswap.h"
#include "core/token.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

namespace {

enum class Width { Int16, Int32, Float32 };

struct Field {
    const char *keyword;
    // Bytes from the start of the header. Offset plus width must stay within HeaderKind::bytes,
    // because the accessors make no bounds check of their own.
    int offset;
    Width width;
};

// A bit of the file header's status flags, named by the word for set and
// the word for clear.
struct FlagBit {
    const char *keyword;
    // A mask, not a bit number: 0x40 tests bit 6.
    int bit;
    const char *setWord;
    const char *clearWord;
};

constexpr int kStatusOffset = 26;

// The status row has an empty keyword: convertFields still swaps it, but the setter's keyword loop
// skips it, so scripts change status through the words of fileFlags. Bytes that no row covers,
// such as 16 to 25, are not swapped, and the setter writes them back as they were.
constexpr Field fileFields[] = {
    {"FIDCount", 0, Width::Int32},  {"ExpCount", 4, Width::Int32},     {"FIDSize", 8, Width::Int32},
    {"WordSize", 12, Width::Int32}, {"", kStatusOffset, Width::Int16},
};

// The getter picks these rows by index 0, 1 and 2, so a change of order here would put the words
// under the wrong labels in its result.
constexpr FlagBit fileFlags[] = {
    {"LengthType", 0x4, "long", "short"},
    {"WordType", 0x8, "float", "int"},
    {"QuadType", 0x40, "complex", "real"},
};

constexpr Field blockFields[] = {
    {"Scale", 0, Width::Int16},    {"Status", 2, Width::Int16},   {"Index", 4, Width::Int16},
    {"Mode", 6, Width::Int16},     {"CTCount", 8, Width::Int32},  {"LPVal", 12, Width::Float32},
    {"RPVal", 16, Width::Float32}, {"Level", 20, Width::Float32}, {"Tilt", 24, Width::Float32},
};

// One kind of header: its size, its fields and (file header) its flag bits.
struct HeaderKind {
    int bytes;
    std::span<const Field> fields;
    std::span<const FlagBit> flags;
};

const HeaderKind fileHeader = {32, fileFields, fileFlags};
// With no flag rows, the setter's flag loop does nothing for a block header; its Status is set as
// a plain number.
const HeaderKind blockHeader = {28, blockFields, {}};

const HeaderKind &kindOf(ClientData mode) { return modeOf(mode) == 1 ? blockHeader : fileHeader; }

bool isSwapFlag(const char *word) {
    return strcmp(word, "-swap") == 0 || strcmp(word, "-noswap") == 0 || strcmp(word, "-aswap") == 0 ||
           strcmp(word, "-noaswap") == 0;
}

// The headers are big-endian in their files: "swap" means converting
// between that order and the host's, which on a big-endian host moves
// nothing.
bool swapWanted(const Words &w) {
    // Conversion is on by default. A lone -aswap turns it off, -swap or -noaswap beside it turns
    // it on again, and -noswap wins over the other three.
    const bool off = w.hasWord("-noswap") || (w.hasWord("-aswap") && !w.hasWord("-swap") && !w.hasWord("-noaswap"));
    return !off;
}

// Reversing bytes is its own inverse, so the same call turns file order into host order after
// reading and host order into file order before writing. Both calls must get the same swap value.
void convertFields(std::vector<unsigned char> &copy, const HeaderKind &kind, bool swap) {
    if (!swap || std::endian::native == std::endian::big) return;
    for (const Field &f : kind.fields) {
        if (f.width == Width::Int16)
            byteSwap2_64(copy.data() + f.offset, 2);
        else
            byteSwap4_64(copy.data() + f.offset, 4);
    }
}

// The words after the name without the swap flags: the handle, then the
// keyword/value pairs.
std::vector<const char *> plainWords(const Words &w) {
    std::vector<const char *> words;
    // Starts at 1 to pass over the command name. Swap flags are dropped wherever they stand, so
    // they may come before or after the handle.
    for (int i = 1; i <= w.count(); i++)
        if (!isSwapFlag(w.arg(i))) words.push_back(w.arg(i));
    return words;
}

// Copies the bytes instead of casting the pointer, since a vector of bytes promises no alignment
// for T.
template <typename T>
T fieldAt(const std::vector<unsigned char> &copy, int offset) {
    T value;
    memcpy(&value, copy.data() + offset, sizeof value);
    return value;
}

// Writes sizeof(T) bytes, so T must match the width of the field: an int passed for an Int16 field
// would overwrite the two bytes after it.
template <typename T>
void putField(std::vector<unsigned char> &copy, int offset, T value) {
    memcpy(copy.data() + offset, &value, sizeof value);
}

// The header behind the handle and a host-order copy of it. False after the
// message when the handle does not parse; a null address gives an empty
// result and nothing to do.
bool readHeader(const Words &w, const char *handle, const HeaderKind &kind, unsigned char **address,
                std::vector<unsigned char> *copy) {
    void *raw = nullptr;
    int type = 0, size = 0;
    TallyBlock block;
    // The size check applies to non-null addresses: fewer than 32 bytes left for a file header, or
    // 28 for a block header, is refused before anything is read.
    if (parseLivePtrName(handle, &raw, &type, &size, &block) != 0 || (raw && block.bytesLeft < kind.bytes)) {
        fprintf(stderr, " %s Error extracting header pointer.\n", w.name());
        return false;
    }
    *address = static_cast<unsigned char *>(raw);
    if (*address) {
        copy->assign(*address, *address + kind.bytes);
        convertFields(*copy, kind, swapWanted(w));
    }
    return true;
}

// The block header's fields, for the usage of its getter and its setter.
int blockFieldUsage(Tcl_Interp *interp, const Words &w) {
    return usage(interp, w.name(),
                 {" Scale      (Two-byte Integer Value)", " Status     (Two-byte Integer Value)",
                  " Index      (Two-byte Integer Value)", " Mode       (Two-byte Integer Value)",
                  " CTCount    (Four-byte Integer Value)", " LPVal      (Four-byte Float Value)",
                  " RPVal      (Four-byte Float Value)", " Level      (Four-byte Float Value)",
                  " Tilt       (Four-byte Float Value)"});
}

int getUsage(Tcl_Interp *interp, const Words &w, bool block) {
    usage(interp, w.name(), {"%s vHdrPtr [-swap|-noswap|-aswap|-noaswap (Default)]", "Example Return Info:"});
    if (block) return blockFieldUsage(interp, w);
    return usage(interp, w.name(),
                 {" LengthType long    (Keyword: short long)", " WordType   int     (Keyword: int   float)",
                  " QuadType   complex (Keyword: real  complex)", " WordSize   4       (Integer Value)",
                  " FIDSize    1024    (Integer Value)", " FIDCount   8192    (Integer Value)",
                  " ExpCount   1       (Integer Value)"});
}

int setUsage(Tcl_Interp *interp, const Words &w, bool block) {
    usage(interp, w.name(),
          {"%s vHdrPtr keywordValuePairs [-swap|-noswap|-aswap|-noaswap (Default)]",
           "Possible Keywords for Values to Set:"});
    if (block) return blockFieldUsage(interp, w);
    return usage(interp, w.name(),
                 {" LengthType long    (Value Keyword: short long)", " WordType   int     (Value Keyword: int   float)",
                  " QuadType   complex (Value Keyword: real  complex)", " WordSize   4       (Four-byte Integer Value)",
                  " FIDSize    1024    (Four-byte Integer Value)", " FIDCount   8192    (Four-byte Integer Value)",
                  " ExpCount   1       (Four-byte Integer Value)"});
}

// getVHdrInfo (0) and getVBlockHdrInfo (1).
int getVHdrCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const bool block = modeOf(mode) == 1;
    const std::vector<const char *> words = plainWords(w);
    if (words.empty() || w.hasWord("-help")) return getUsage(interp, w, block);

    unsigned char *address = nullptr;
    std::vector<unsigned char> h;
    if (!readHeader(w, words[0], kindOf(mode), &address, &h)) return TCL_ERROR;
    if (!address) {
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    if (block) {
        // The offsets repeat those of blockFields and must change with them. The casts to double
        // match the %f and %e conversions.
        setResultF(interp, "Scale %d Status %d Index %d Mode %d CTCount %d LPVal %.6f RPVal %.6f Level %e Tilt %e",
                   fieldAt<int16_t>(h, 0), fieldAt<int16_t>(h, 2), fieldAt<int16_t>(h, 4), fieldAt<int16_t>(h, 6),
                   fieldAt<int32_t>(h, 8), static_cast<double>(fieldAt<float>(h, 12)),
                   static_cast<double>(fieldAt<float>(h, 16)), static_cast<double>(fieldAt<float>(h, 20)),
                   static_cast<double>(fieldAt<float>(h, 24)));
        return TCL_OK;
    }
    // Sign extension of the 16-bit value does not disturb the flag tests, as the masks lie in the
    // low byte. A status of 0x48 gives short, float and complex.
    const int status = fieldAt<int16_t>(h, kStatusOffset);
    const auto word = [status](const FlagBit &f) { return status & f.bit ? f.setWord : f.clearWord; };
    setResultF(interp, "LengthType %s WordType %s QuadType %s WordSize %d FIDSize %d FIDCount %d ExpCount %d",
               word(fileFlags[0]), word(fileFlags[1]), word(fileFlags[2]), fieldAt<int32_t>(h, 12),
               fieldAt<int32_t>(h, 8), fieldAt<int32_t>(h, 0), fieldAt<int32_t>(h, 4));
    return TCL_OK;
}

// The value word after the first whole-word occurrence of the keyword, or
// null when the keyword is absent.
const char *valueOf(const char *pairs, const char *keyword) {
    const int count = cntToken(pairs);
    // Tokens count from 1. In "Scale 2 Mode 1" the keyword Mode matches at token 3 and token 4,
    // "1", is returned. Keywords are compared with case.
    for (int i = 1; i <= count; i++)
        if (strcmp(getToken(i, pairs), keyword) == 0) return getToken(i + 1, pairs);
    return nullptr;
}

// setVHdrInfo (0) and setVBlockHdrInfo (1).
int setVHdrCmnd(ClientData mode, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    const Words w(objc, objv);
    const bool block = modeOf(mode) == 1;
    const std::vector<const char *> words = plainWords(w);
    if (words.empty() || w.hasWord("-help")) return setUsage(interp, w, block);

    const HeaderKind &kind = kindOf(mode);
    unsigned char *address = nullptr;
    std::vector<unsigned char> h;
    if (!readHeader(w, words[0], kind, &address, &h)) return TCL_ERROR;
    Tcl_ResetResult(interp);
    if (!address) return TCL_OK;

    // The pairs arrive as one Tcl word, for example {Scale 2 Mode 1}. Without it the string is
    // empty and no keyword is found.
    const std::string pairs = words.size() > 1 ? words[1] : "";
    // Flags change single bits of the status word already in the copy, so bits without a row in
    // the table keep their values.
    for (const FlagBit &f : kind.flags) {
        const char *value = valueOf(pairs.c_str(), f.keyword);
        if (!value) continue;
        int status = fieldAt<int16_t>(h, kStatusOffset);
        // The set word is matched without regard to case, and any other value clears the bit. With
        // status 0x4C, "QuadType real" gives 0x0C.
        status = strcasecmp(value, f.setWord) == 0 ? status | f.bit : status & ~f.bit;
        putField(h, kStatusOffset, static_cast<int16_t>(status));
    }
    for (const Field &f : kind.fields) {
        const char *value = *f.keyword ? valueOf(pairs.c_str(), f.keyword) : nullptr;
        if (!value) continue;
        switch (f.width) {
        // Keeps the low 16 bits: 40000 is stored as 0x9C40, which the getter prints as -25536.
        case Width::Int16: putField(h, f.offset, static_cast<int16_t>(atoi(value))); break;
        case Width::Int32: putField(h, f.offset, static_cast<int32_t>(atoi(value))); break;
        case Width::Float32: putField(h, f.offset, static_cast<float>(atof(value))); break;
        }
    }
    // Back to the buffer's byte order. This must follow the edits, which work on host-order
    // values.
    convertFields(h, kind, swapWanted(w));
    std::copy(h.begin(), h.end(), address);
    return TCL_OK;
}

}  // namespace

// The third column is the mode the handlers test, 1 for block headers and 0 for file headers. The
// array is declared elsewhere without a size, so the null row marks its end.
const CmndEntry vhdrCmndList[] = {
    {"getVBlockHdrInfo", getVHdrCmnd, 1},
    {"setVBlockHdrInfo", setVHdrCmnd, 1},
    {"getVHdrInfo", getVHdrCmnd, 0},
    {"setVHdrInfo", setVHdrCmnd, 0},
    {nullptr, nullptr, 0},
};

}  // namespace vl::shell
