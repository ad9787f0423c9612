/*
 * Looks up paper sizes in one fixed table by name, by code or by position, and prints that table;
 * the lookups return a pointer into the table, or null when nothing matches, so callers must test
 * the result and must not free it.
 */
#include "graphics/paper.h"

#include <strings.h>

#include <cstdio>
#include <iterator>

namespace vl {

namespace {

// The A1 to A7 rows derive their inches from centimetres, as in 21.0 / 2.54 = 8.27 for A4; the
// rows with negative codes give both units directly. The last field picks the unit that
// showPaperInfo prints.
constexpr PaperType paperTypes[] = {
    {"A1", 1, 59.4f, 84.1f, 59.4f / 2.54f, 84.1f / 2.54f, 2},
    {"A2", 2, 42.0f, 59.4f, 42.0f / 2.54f, 59.4f / 2.54f, 2},
    {"A3", 3, 29.7f, 42.0f, 29.7f / 2.54f, 42.0f / 2.54f, 2},
    {"A4", 4, 21.0f, 29.7f, 21.0f / 2.54f, 29.7f / 2.54f, 2},
    {"A5", 5, 14.8f, 21.0f, 14.8f / 2.54f, 21.0f / 2.54f, 2},
    {"A6", 6, 10.5f, 14.8f, 10.5f / 2.54f, 14.8f / 2.54f, 2},
    {"A7", 7, 7.4f, 10.5f, 7.4f / 2.54f, 10.5f / 2.54f, 2},
    {"A", -1, 21.59f, 27.94f, 8.5f, 11.0f, 1},
    {"B", -2, 27.94f, 43.18f, 11.0f, 17.0f, 1},
    {"C", -3, 43.18f, 55.88f, 17.0f, 22.0f, 1},
    {"D", -4, 55.88f, 86.36f, 22.0f, 34.0f, 1},
    {"E", -5, 86.36f, 111.76f, 34.0f, 44.0f, 1},
    {"U", -666, 25.4f, 25.4f, 10.0f, 10.0f, 1},
};

constexpr int kPaperCount = static_cast<int>(std::size(paperTypes));

}  // namespace

const PaperType *getPaperByName(const char *name) {
    if (!name) return nullptr;
    for (const PaperType &paper : paperTypes)
        if (!strcasecmp(paper.name, name)) return &paper;
    return nullptr;
}

const PaperType *getPaperByCode(int code) {
    for (const PaperType &paper : paperTypes)
        if (paper.code == code) return &paper;
    return nullptr;
}

// Every i outside 0 to kPaperCount - 1 gives null, so a caller can walk the table by counting up
// from 0 until null.
const PaperType *getPaperByLoc(int i) { return i >= 0 && i < kPaperCount ? &paperTypes[i] : nullptr; }

int showPaperInfo() {
    fprintf(stderr, "Paper Types:\n");
    for (const PaperType &paper : paperTypes) {
        const bool inches = paper.unit == 1;
        fprintf(stderr, " Size %2s %6.2f x %6.2f %s\n", paper.name, inches ? paper.widthIn : paper.widthCm,
                inches ? paper.heightIn : paper.heightCm, inches ? "inches" : "cm");
    }
    return 0;
}

}  // namespace vl
