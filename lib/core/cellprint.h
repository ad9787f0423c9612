// One value through a printf format of one conversion into a cell of fixed
// size, for formats that come from users and files: a width or precision
// of a billion is held to the cell, and the cell takes the value's whole
// text rather than a cut one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

namespace vl {

// Holds the width and precision of a format's first conversion to `most`
// characters: printf would otherwise pad or extend a value to as many
// characters as the digits say (a billion takes seconds for each value)
// only for the cell to cut them off again.
void holdCellFields(std::string &format, size_t most);

// Lowers the width and the precision of a format's first conversion by
// `by` each, not below 0; false when neither is there to lower.
bool narrowCellFields(std::string &format, size_t by);

// The value through a format whose fields are held (holdCellFields) into a
// cell of `size` bytes, terminator included; the length written, or -1 for
// a printf error (the cell is then empty). A text that would not fit is
// printed again with the width and precision narrowed by as many characters
// as it is too long: a cut would take the last digits, the exponent or,
// under a sign, a digit of the value itself, where a narrower precision
// only rounds it.
template <typename T>
int printInCell(char *cell, size_t size, const char *format, T value) {
    const int most = static_cast<int>(size) - 1;
    int n = std::snprintf(cell, size, format, value);
    std::string narrowed;
    for (int tries = 0; n > most && tries < 8; ++tries) {
        if (narrowed.empty()) narrowed = format;
        if (!narrowCellFields(narrowed, static_cast<size_t>(n - most))) break;
        const int again = std::snprintf(cell, size, narrowed.c_str(), value);
        if (again < 0 || again >= n) break;
        n = again;
    }
    if (n < 0) {
        cell[0] = '\0';
        return -1;
    }
    return std::min(n, most);
}

}  // namespace vl
