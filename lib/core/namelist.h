// Keyword tables: names paired with numeric values, looked up both ways.
#pragma once

namespace vl {

// One row of a keyword table. A table is an array of rows that ends with a
// row whose name is nullptr; names compare without regard to case, and
// several names may share a value.
struct KeywordList {
    const char *name;
    float value;
};

// 1 when the text is a number (read with atof), 0 when it names a row, -1
// when it is absent, names no row, or is a number that no float holds (nan,
// inf, 1e308); the table is then listed on standard error under keyName.
int getValByName(const char *keyName, const char *text, const KeywordList *list, float *value);

// A keyword value as an int code: truncated toward zero, held to the int
// range, nan as 0.
int keywordCode(float value);

// The number of rows holding the value; *name is the last of them (nullptr
// when none).
int getNameByVal(const char **name, const KeywordList *list, double value);

// The first row's name holding the value, or "???".
const char *getNameStrByVal(const KeywordList *list, double value);

// Argument getters through a table: 2 flag absent, 1 number, 0 keyword, -1
// value missing or bad (the variable is then unchanged).
int intStrArgD(int argc, const char *const *argv, const char *flag, int *value, const KeywordList *list);
int fltStrArgD(int argc, const char *const *argv, const char *flag, float *value, const KeywordList *list);

// Stores the matching row's own name; the flag's position on a match, 2 when
// the flag is absent or no name matches, -1 when the value is missing.
int strStrArgD(int argc, const char *const *argv, const char *flag, const char **name, const KeywordList *list);

}  // namespace vl
