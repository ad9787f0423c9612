/*
 * Converts native addresses to and from the handle texts that travel through Tcl. One table of
 * element types yields three keyword lists at compile time. Building a handle goes through them
 * from type code to prefix to size, while parsing matches the prefix and takes size and address
 * from the text itself. parseLivePtrName adds a lookup in the memory tally to that parsing; object
 * handles use no table.
 */
#include "tcl/ptrstr.h"

#include <array>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/qcast.h"

namespace vl {

namespace {

// The element types, one row each: the three keyword tables are made from
// this list so that they cannot disagree.
struct PtrType {
    const char *name;
    int code;
    const char *prefix;
    int size;
};

constexpr PtrType ptrTypes[] = {
    {"ptr", typePtr, "ptr", 8},     {"char", typeChar, "chr", 1},     {"byte", typeByte, "byt", 1},
    {"int", typeInt, "int", 4},     {"short", typeShort, "shr", 2},   {"long", typeLong, "lng", 8},
    {"float", typeFloat, "flt", 4}, {"double", typeDouble, "dbl", 8}, {"uchar", typeUChar, "uch", 1},
    {"uint", typeUInt, "uin", 4},   {"ushort", typeUShort, "ush", 2}, {"ulong", typeULong, "uln", 8},
};
constexpr size_t kTypeCount = std::size(ptrTypes);

template <typename Row>
constexpr std::array<KeywordList, kTypeCount + 1> keywordTable(Row row) {
    std::array<KeywordList, kTypeCount + 1> table{};
    for (size_t i = 0; i < kTypeCount; i++) table[i] = row(ptrTypes[i]);
    // Lookups are given no row count, so this nameless row is what ends the table: 12 types make
    // 13 rows.
    table[kTypeCount] = {nullptr, 0};
    return table;
}

constexpr auto nameTable = keywordTable([](const PtrType &t) { return KeywordList{t.name, float(t.code)}; });
constexpr auto prefixTable = keywordTable([](const PtrType &t) { return KeywordList{t.prefix, float(t.code)}; });
constexpr auto sizeTable = keywordTable([](const PtrType &t) { return KeywordList{t.prefix, float(t.size)}; });

constexpr size_t kPrefixLength = 3;
constexpr size_t kSizeLength = 3;
constexpr size_t kAddressStart = kPrefixLength + kSizeLength + 1;

// The prefix whose code is the type code; the last matching row wins.
const char *prefixOf(int typeCode) {
    const char *prefix = nullptr;
    getNameByVal(&prefix, ptrPrefixList, typeCode);
    return prefix;
}

}  // namespace

const KeywordList *const ptrNameList = nameTable.data();
const KeywordList *const ptrPrefixList = prefixTable.data();
const KeywordList *const ptrSizeList = sizeTable.data();

int ptrTypeSize(int typeCode) {
    const char *prefix = prefixOf(typeCode);
    float size = 0;
    if (!prefix || getValByName("Pointer", prefix, ptrSizeList, &size) != 0) return -1;
    return static_cast<int>(size);
}

int buildPtrName(char *text, const void *address, int typeCode) {
    const char *prefix = prefixOf(typeCode);
    float size = 0;
    if (!prefix || getValByName("Pointer", prefix, ptrSizeList, &size) != 0) return 1;
    // Three letters, three digits, the underscore and up to 20 address digits make 27 characters,
    // so the caller's buffer needs 28 bytes with the terminator.
    snprintf(text, PTR_NAME_LENGTH + 1, "%s%03.0f_%" PRIuPTR, prefix, static_cast<double>(size),
             reinterpret_cast<uintptr_t>(address));
    return 0;
}

int parsePtrName(const char *text, void **address, int *typeCode, int *elementSize) {
    *address = nullptr;
    *typeCode = -1;
    *elementSize = 0;
    if (!text) return 1;
    if (*text == '*') text++;

    const size_t length = strlen(text);
    char prefix[kPrefixLength + 1] = "";
    // The copy is cut to three characters, so flt004_4096 is looked up as flt; a text shorter than
    // that is refused by its length.
    snprintf(prefix, sizeof prefix, "%s", text);
    float code = 0;
    if (length < kPrefixLength || getValByName("Pointer", prefix, ptrPrefixList, &code) < 0) {
        fprintf(stderr, "Pointer Error: bad prefix %s.\n", prefix);
        return 1;
    }
    *typeCode = keywordCode(code);

    char sizeText[kSizeLength + 1] = "";
    if (length > kPrefixLength) snprintf(sizeText, sizeof sizeText, "%s", text + kPrefixLength);
    // %d reads decimal despite leading zeros, so 004 gives 4; the figure is the text's, not the
    // type table's.
    if (sscanf(sizeText, "%d", elementSize) != 1) {
        fprintf(stderr, "Pointer Error: bad word size %s.\n", sizeText);
        return 1;
    }

    // The address starts at index 7, after 3 + 3 + 1 characters; a shorter text gets an empty
    // address, which the digit test then refuses.
    const char *addressText = length >= kAddressStart ? text + kAddressStart : "";
    unsigned long value = 0;
    // The digit test is needed because %lu alone would skip blanks and accept a sign, turning -1
    // into a huge address.
    if (!isdigit(static_cast<unsigned char>(*addressText)) || sscanf(addressText, "%lu", &value) != 1) {
        fprintf(stderr, "Pointer Error: bad pointer content %s.\n", addressText);
        return 1;
    }
    *address = reinterpret_cast<void *>(static_cast<uintptr_t>(value));
    return 0;
}

int parseLivePtrName(const char *text, void **address, int *typeCode, int *elementSize, TallyBlock *block) {
    *block = TallyBlock{};
    if (parsePtrName(text, address, typeCode, elementSize) != 0) return 1;
    if (!*address) return 0;
    // A refused handle leaves the address null, while the type code and element size keep their
    // parsed values.
    if (!tallyBlockOf(*address, block)) {
        fprintf(stderr, "Pointer Error: %s names no live buffer.\n", text);
        *address = nullptr;
        return 1;
    }
    return 0;
}

void *str2ptr(const char *text) {
    if (!text || *text == '.') return nullptr;
    unsigned long value = 0;
    // A typed handle such as flt004_4096 begins with a letter and so gives null here, whereas 4096
    // gives that address.
    if (!isdigit(static_cast<unsigned char>(*text)) || sscanf(text, "%lu", &value) != 1) return nullptr;
    return reinterpret_cast<void *>(static_cast<uintptr_t>(value));
}

int Ptr2str(const void *address, char *text) {
    snprintf(text, HANDLE_TEXT_LENGTH + 1, "%" PRIuPTR, reinterpret_cast<uintptr_t>(address));
    return 0;
}

}  // namespace vl
