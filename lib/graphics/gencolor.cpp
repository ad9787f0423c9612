/*
 * Turns colour words, hex strings and database lines into colour ids, and ids back into red, green
 * and blue. The colorArg functions fetch a flag's value through flagValue and look it up in a
 * loaded table or a list of 14 names; colorArgD and colorArgDNE add a message and a fallback id.
 * rdColors builds the table that the lookups search and that freeColors later releases. The
 * position of an entry in its table is its id, so the order of entries matters as much as their
 * content.
 */
#include "graphics/gencolor.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/cmndargs.h"
#include "core/memory.h"

namespace vl {

// Rows must keep the order of defColorNames, and white must stay at kWhite. The names are string
// literals behind a const_cast, so this table must not be handed to freeColors.
const ColorEntry defColorDBase[kBuiltinColors] = {
    {0, 0, 0, 0, 0, const_cast<char *>("black")},
    {1, 0, 0, 0, 1, const_cast<char *>("red")},
    {1, 0.647f, 0, 0, 2, const_cast<char *>("orange")},
    {1, 1, 0, 0, 3, const_cast<char *>("yellow")},
    {0, 1, 0, 0, 4, const_cast<char *>("green")},
    {0, 0, 1, 0, 5, const_cast<char *>("blue")},
    {0.6f, 0.196f, 0.8f, 0, 6, const_cast<char *>("violet")},
    {0, 1, 1, 0, 7, const_cast<char *>("cyan")},
    {1, 0, 1, 0, 8, const_cast<char *>("magenta")},
    {0.9f, 0.9f, 0.9f, 0, 9, const_cast<char *>("lightgray")},
    {0.412f, 0.412f, 0.412f, 0, 10, const_cast<char *>("dimgray")},
    {0.3f, 0.3f, 0.3f, 0, 11, const_cast<char *>("gray30")},
    {0.2f, 0.2f, 0.2f, 0, 12, const_cast<char *>("gray20")},
    {1, 1, 1, 0, 13, const_cast<char *>("white")},
};

const char *const defColorNames[kBuiltinColors] = {"black",   "red",    "orange", "yellow",  "green",
                                                   "blue",    "violet", "cyan",   "magenta", "lightgray",
                                                   "dimgray", "gray30", "gray20", "white"};

namespace {

// Sizes both the line and the name buffer; the %1023s in isEntryLine is this size less the
// terminator, so the two change together.
constexpr int kLineSize = 1024;

bool isNoColorWord(const char *word) { return !strcasecmp(word, "none") || !strcasecmp(word, "multi"); }

// The value word of a flag, or none when the flag or its value is missing.
const char *flagValue(int argc, char **argv, const char *flag, bool *present) {
    // A location of 0 or below counts as a missing flag. Through present the callers can tell that
    // case from a flag that ends the command line, as both give a null word.
    const int at = flagLoc(argc, argv, flag);
    *present = at > 0;
    if (!*present || at + 1 >= argc) return nullptr;
    return getNthArg(argc, argv, at + 1);
}

bool isEntryLine(const char *line, int *r, int *g, int *b, char *name) {
    // The name stops at the first blank, so "255 140 0 dark orange" is stored as "dark".
    return line[0] != '#' && sscanf(line, "%d %d %d %1023s", r, g, b, name) == 4;
}

}  // namespace

int getColorIDFromHex(const char *text) {
    // Null, a missing # or fewer than six digits gives id 0, which is black, and not an error.
    if (!text || strlen(text) < 7 || text[0] != '#') return 0;
    long long v = 0;
    unsigned int scanned = 0;
    // Eight digits from 80000000 up turn negative in this cast and so end at kRGBColorBase below.
    if (sscanf(text + 1, "%x", &scanned) == 1) v = static_cast<int>(scanned);
    // More than eight digits overflow the scan; keep the high clamp.
    if (strlen(text + 1) > 8) v = 0x1000000;
    if (v < 0) return kRGBColorBase;
    // "#FF8000" gives 0x100000 + 0xFF8000 = 0x10F8000, while seven digits such as "#1000000"
    // exceed the range and give kRGBColorMax.
    if (v <= 0xFFFFFF) return kRGBColorBase + static_cast<int>(v);
    return kRGBColorMax;
}

int getRGBFromColorID(int id, int *red, int *green, int *blue) {
    *red = *green = *blue = 0;
    // The return value tells a direct colour (1) from a table id (0); in the second case the
    // outputs are left at 0.
    if (id < kRGBColorBase) return 0;
    const int value = id >= kRGBColorMax ? 0xFFFFFF : id - kRGBColorBase;
    *red = (value >> 16) & 0xFF;
    *green = (value >> 8) & 0xFF;
    *blue = value & 0xFF;
    return 1;
}

// Returns -1 both for "none" or "multi" and for an unknown word, so a caller that must tell them
// apart has to test the word first, as colorArgDN does.
int getColorIDFromName(const char *word, const ColorEntry *table, int count) {
    if (!word) return -1;
    if (isNoColorWord(word)) return -1;
    if (word[0] == '#') return strlen(word) < 7 ? 0 : getColorIDFromHex(word);
    for (int i = 0; table && i < count; i++)
        if (table[i].name && !strcasecmp(table[i].name, word)) return i;
    return -1;
}

// Returns 0 for a missing flag or a colour found, 1 for a missing or unknown value and -1 for no
// colour. *id keeps the caller's default unless a colour or "none" was read.
int colorArgDN(int argc, char **argv, const char *flag, const ColorEntry *table, int count, int *id) {
    bool present;
    const char *word = flagValue(argc, argv, flag, &present);
    if (!present) return 0;
    if (!word) return 1;
    if (isNoColorWord(word)) return *id = -1, -1;
    const int found = getColorIDFromName(word, table, count);
    if (found < 0) return 1;
    *id = found;
    return 0;
}

// Same results as colorArgDN, but names must hold kBuiltinColors non-null strings, and they are
// searched before the no-colour words.
int colorArgD2(int argc, char **argv, const char *flag, const char *const *names, int *id) {
    bool present;
    const char *word = flagValue(argc, argv, flag, &present);
    if (!present) return 0;
    if (!word) return 1;
    if (word[0] == '#') return *id = strlen(word) < 7 ? 0 : getColorIDFromHex(word), 0;
    for (int i = 0; i < kBuiltinColors; i++)
        if (!strcasecmp(names[i], word)) return *id = i, 0;
    if (isNoColorWord(word)) return *id = -1, -1;
    return 1;
}

// Here "none" fails like an unknown word, since only status 0 passes; a negative *id then becomes
// 0.
int colorArgD(int argc, char **argv, const char *flag, const char *const *names, int *id) {
    if (colorArgD2(argc, argv, flag, names, id) == 0) return 0;
    fprintf(stderr, "Error: Color For %s is Not in Color Name List.\n", flag);
    if (*id < 0) *id = 0;
    return 1;
}

// Also refuses direct colours, for callers that can use table ids only: "#FF8000" is reported and
// *id becomes 0.
int colorArgDNE(int argc, char **argv, const char *flag, const char *const *names, int *id) {
    const int status = colorArgD2(argc, argv, flag, names, id);
    if (status == 0 && *id < kRGBColorBase) return 0;
    fprintf(stderr, "Error: Color For %s is Not in Color Name List.\n", flag);
    if (*id < 0 || *id >= kRGBColorBase) *id = 0;
    return 1;
}

int rdColors(ColorEntry **table, int *count, const char *path) {
    *table = nullptr;
    *count = 0;
    FILE *in = fopen(path, "r");
    if (!in) {
        fprintf(stderr, "Error opening RGB database file %s\n", path);
        return 1;
    }
    char line[kLineSize], name[kLineSize];
    int r, g, b, entries = 0;
    // The first pass only counts, so that the table can be allocated in one block; the second pass
    // uses the same isEntryLine test and therefore meets the same lines.
    while (fgets(line, sizeof line, in))
        if (isEntryLine(line, &r, &g, &b, name)) entries++;
    // A file without entries is a success with a null table and a count of 0.
    if (entries == 0) {
        fclose(in);
        return 0;
    }
    auto *list = static_cast<ColorEntry *>(voidMalloc64("rgb", entries * static_cast<int64_t>(sizeof(ColorEntry))));
    if (!list) {
        fprintf(stderr, "Error allocating RGB database from %s\n", path);
        fclose(in);
        return 1;
    }
    memset(list, 0, entries * sizeof(ColorEntry));
    rewind(in);
    int filled = 0;
    while (filled < entries && fgets(line, sizeof line, in)) {
        if (!isEntryLine(line, &r, &g, &b, name)) continue;
        ColorEntry &entry = list[filled];
        entry.name = strDup(name);
        if (!entry.name) {
            fprintf(stderr, "Error allocating RGB name.\n");
            freeColors(list, filled);
            fclose(in);
            return 1;
        }
        entry.pixel = filled;
        entry.index = filled;
        entry.red = r / 255.0f;
        entry.green = g / 255.0f;
        entry.blue = b / 255.0f;
        filled++;
    }
    *table = list;
    *count = filled;
    fclose(in);
    return 0;
}

// The result points into the table and lasts only as long as it does; of duplicate names the first
// wins.
const ColorEntry *findColor(const char *name, const ColorEntry *table, int count) {
    if (!table || count <= 0 || !name) return nullptr;
    for (int i = 0; i < count; i++)
        if (table[i].name && !strcasecmp(table[i].name, name)) return &table[i];
    return nullptr;
}

int freeColors(ColorEntry *table, int count) {
    if (!table || count <= 0) return 0;
    // Names go before the table that holds their pointers, and each size is rebuilt from the
    // string length, so a name must not be shortened in place.
    for (int i = 0; i < count; i++)
        if (table[i].name) unAlloc64("strDup", table[i].name, static_cast<int64_t>(strlen(table[i].name)) + 1);
    unAlloc64("rgb", table, count * static_cast<int64_t>(sizeof(ColorEntry)));
    return 0;
}

void resolveColorID(int id, const ColorEntry *table, int count, float *red, float *green, float *blue) {
    if (id >= kRGBColorBase) {
        int r, g, b;
        getRGBFromColorID(id, &r, &g, &b);
        *red = r / 255.0f, *green = g / 255.0f, *blue = b / 255.0f;
        return;
    }
    if (!table || count <= 0) table = defColorDBase, count = kBuiltinColors;
    // Negative ids take entry 0 and large ones wrap: id 20 in a table of 16 gives entry 4.
    const ColorEntry &entry = table[(id < 0 ? 0 : id) % count];
    *red = entry.red, *green = entry.green, *blue = entry.blue;
}

}  // namespace vl
