/*
 * Turns command words into memory addresses, modes and layouts for the buffer commands. A handle
 * word yields an address and the live block around it, and the span checks measure element ranges
 * against that block, so the lookup has to precede the check and the check any access. New buffers
 * go the other way: they are handed to the script and named by a float handle.
 */
#include "shell/vecargs.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/cmndargs.h"
#include "core/qcast.h"
#include "shell/systcl.h"
#include "tcl/ptrstr.h"

namespace vl::shell {

float *handleAddress(const char *text, TallyBlock *block) {
    void *address = nullptr;
    int type = 0, size = 0;
    TallyBlock found;
    // The address is nulled on failure whatever the parser stored, so one test serves the lines
    // below.
    if (!text || parseLivePtrName(text, &address, &type, &size, &found) != 0) address = nullptr;
    if (block) *block = address ? found : TallyBlock{};
    return static_cast<float *>(address);
}

float *flagHandle(const Words &w, const char *flag, TallyBlock *block) {
    const char *text = nullptr;
    if (!ptrArgD(w.argc(), w.cargv(), flag, &text)) {
        if (block) *block = TallyBlock{};
        return nullptr;
    }
    return handleAddress(text, block);
}

bool holds(const TallyBlock &block, int64_t count, int64_t elementBytes) {
    return count <= 0 || holdsSpan(block, 0, count - 1, elementBytes);
}

bool holdsSpan(const TallyBlock &block, int64_t first, int64_t last, int64_t elementBytes) {
    // Byte offsets from the address: from is the start of the first element, to is one past the
    // last. An offset that overflows 64 bits counts as outside.
    int64_t from = 0, to = 0;
    if (__builtin_mul_overflow(first, elementBytes, &from) || __builtin_mul_overflow(last, elementBytes, &to) ||
        __builtin_add_overflow(to, elementBytes, &to))
        return false;
    // Bytes of the block ahead of the address. With 400 bytes in all and 300 left this is 100, so
    // floats -25 to 74 fit, while -26 and 75 do not.
    const int64_t before = block.bytes - block.bytesLeft;
    return from >= -before && to <= block.bytesLeft && first <= last;
}

int firstFlagMode(const Words &w, std::span<const FlagMode> table, int otherwise) {
    // The order of the table decides, not the order of the words.
    for (const FlagMode &m : table)
        if (flagLoc(w.argc(), w.cargv(), m.flag)) return m.mode;
    return otherwise;
}

int typeByName(const char *name) {
    for (const KeywordList *row = ptrNameList; row->name; row++)
        if (strcasecmp(row->name, name) == 0) return static_cast<int>(row->value);
    fprintf(stderr, "Pointer Error: bad type %s.\n", name);
    return -1;
}

float *adoptFloats(TalliedBuffer<float> &block) {
    // Size and tag are read first because detach empties the buffer.
    const int64_t bytes = block.size() * static_cast<int64_t>(sizeof(float));
    const char *tag = block.tag();
    float *address = block.detach();
    if (address) adoptScriptBlock(address, bytes, tag);
    return address;
}

std::vector<float> floatTokens(const char *text) {
    std::vector<float> values;
    const char *at = text ? text : "";
    while (*at) {
        while (*at && isspace(static_cast<unsigned char>(*at))) at++;
        if (!*at) break;
        values.push_back(static_cast<float>(atof(at)));
        while (*at && !isspace(static_cast<unsigned char>(*at))) at++;
    }
    return values;
}

bool floatHandle(char *text, const void *address) { return buildPtrName(text, address, typeFloat) == 0; }

bool Series::fits(const TallyBlock &block) const {
    if (eCount < 1 || vCount < 1) return true;
    // Offsets of the last point and the last vector, negative for a negative jump. With eCount 4,
    // eJump -1, vCount 2 and vJump 10 they are -3 and 10, so the span is -3 to 10.
    int64_t ends[2] = {0, 0};
    if (__builtin_mul_overflow(int64_t{eCount} - 1, eJump, &ends[0]) ||
        __builtin_mul_overflow(vCount - 1, vJump, &ends[1]))
        return false;
    const int64_t first = std::min<int64_t>(ends[0], 0) + std::min<int64_t>(ends[1], 0);
    const int64_t last = std::max<int64_t>(ends[0], 0) + std::max<int64_t>(ends[1], 0);
    return holdsSpan(block, first, last);
}

Series readSeries(const Words &w) {
    Series s;
    intArgD(w.argc(), w.cargv(), "-eCount", &s.eCount);
    // Must follow -eCount and precede -vJump: by default vectors lie back to back.
    s.vJump = s.eCount;
    nmrIntArgD(w.argc(), w.cargv(), "-eJump", &s.eJump);
    nmrIntArgD(w.argc(), w.cargv(), "-vCount", &s.vCount);
    nmrIntArgD(w.argc(), w.cargv(), "-vJump", &s.vJump);
    return s;
}

}  // namespace vl::shell
