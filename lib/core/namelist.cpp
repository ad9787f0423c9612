/*
 * Translates between keywords and numbers by walking tables that end at a row with a null name. A
 * word taken from the command line passes from keywordValue, which finds it behind its flag, to
 * getValByName, whose float result is then stored as an int or a float; strStrArgD instead matches
 * the word against the names alone. The reverse lookups compare values as floats. Nothing is kept
 * between calls: results go out through pointers, and the return codes tell an absent flag from a
 * bad value.
 */
#include "core/namelist.h"

#include "core/cmndargs.h"

#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vl {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Rows are tried in table order, so of two equal names the first wins. A null list acts as an
// empty table, but text must not be null.
const KeywordList *findName(const KeywordList *list, const char *text) {
    for (const KeywordList *row = list; row && row->name; row++)
        if (strcasecmp(row->name, text) == 0) return row;
    return nullptr;
}

// Values are listed without decimals, so a row holding 2.7 shows as 3.
void listTable(const char *keyName, const KeywordList *list) {
    std::fprintf(stderr, "Keyword Error: bad value for");
    std::fprintf(stderr, " '%s'; Valid Options:\n\n", keyName ? keyName : "");
    std::fprintf(stderr, "%-14s %s\n\n", "Code Name", "Numerical Value");
    for (const KeywordList *row = list; row && row->name; row++)
        std::fprintf(stderr, " %-14s % 2.0f\n", row->name, static_cast<double>(row->value));
}

// The value word after a flag: its position through *position, the word
// itself, or nullptr with a message when the flag is the last word.
// *position is 0 when the flag is absent.
const char *keywordValue(int argc, const char *const *argv, const char *flag, int *position) {
    *position = flagLoc(argc, argv, flag);
    if (*position <= 0) return nullptr;
    // With argc 3 the last word is at 2; a flag found there has no word after it.
    if (*position >= argc - 1) {
        std::fprintf(stderr, "Keyword Error: bad or missing value for");
        std::fprintf(stderr, " '%s'\n", flag);
        return nullptr;
    }
    return getNthArg(argc, argv, *position + 1);
}

template <typename T, typename Store>
int keywordArg(int argc, const char *const *argv, const char *flag, T *value, const KeywordList *list, Store store) {
    int position = 0;
    const char *text = keywordValue(argc, argv, flag, &position);
    // A null text stands for both an absent flag and a missing value, so the position has to be
    // tested first.
    if (position <= 0) return 2;
    if (!text) return -1;
    float found = 0;
    const int status = getValByName(flag, text, list, &found);
    if (status >= 0) *value = store(found);
    return status;
}

// Truncates toward zero; values beyond the int range end at its limits.
int truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // INT_MAX as a float rounds up to 2147483648, which an int cannot hold, so the test must
    // include equality. The next float below, 2147483520, converts exactly.
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

int keywordCode(float value) { return truncateToInt(value); }

int getValByName(const char *keyName, const char *text, const KeywordList *list, float *value) {
    if (!text) return -1;
    // The first character alone decides: "-5" and ".5" are read as numbers, while "nan" is looked
    // up as a name.
    if (!isAsciiLetter(text[0])) {
        // A number stands for the code itself; one that no code can be
        // (nan, inf, beyond a float) is refused like an unknown name.
        const double number = std::atof(text);
        if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
            listTable(keyName, list);
            return -1;
        }
        *value = static_cast<float>(number);
        return 1;
    }
    if (const KeywordList *row = findName(list, text)) {
        *value = row->value;
        return 0;
    }
    listTable(keyName, list);
    return -1;
}

int getNameByVal(const char **name, const KeywordList *list, double value) {
    // Rows hold floats, so the value is narrowed first; a double 0.1 would not equal a row's 0.1f.
    const float wanted = static_cast<float>(value);
    int count = 0;
    *name = nullptr;
    // The scan goes on after a match: with A=1 and B=1 it returns 2 and B, where getNameStrByVal
    // gives A.
    for (const KeywordList *row = list; row && row->name; row++) {
        if (row->value == wanted) {
            *name = row->name;
            count++;
        }
    }
    return count;
}

const char *getNameStrByVal(const KeywordList *list, double value) {
    const float wanted = static_cast<float>(value);
    for (const KeywordList *row = list; row && row->name; row++)
        if (row->value == wanted) return row->name;
    return "???";
}

int intStrArgD(int argc, const char *const *argv, const char *flag, int *value, const KeywordList *list) {
    return keywordArg(argc, argv, flag, value, list, truncateToInt);
}

int fltStrArgD(int argc, const char *const *argv, const char *flag, float *value, const KeywordList *list) {
    return keywordArg(argc, argv, flag, value, list, [](float v) { return v; });
}

int strStrArgD(int argc, const char *const *argv, const char *flag, const char **name, const KeywordList *list) {
    int position = 0;
    const char *text = keywordValue(argc, argv, flag, &position);
    if (position <= 0) return 2;
    if (!text) return -1;
    // Only names are compared here, so the word "2" does not find a row whose value is 2, and no
    // table is listed on a mismatch.
    const KeywordList *row = findName(list, text);
    if (!row) return 2;
    *name = row->name;
    return position;
}

}  // namespace vl
