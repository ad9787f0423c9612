#include "core/cellprint.h"

#include <cstring>

namespace vl {

namespace {

// Where the digits of the first conversion's width and precision lie in a
// format (a run of no digits where the field is not given).
struct Fields {
    bool found = false;
    size_t widthAt = 0, widthLength = 0;
    bool hasPrecision = false;
    size_t precisionAt = 0, precisionLength = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t digitsFrom(const std::string &format, size_t at) {
    size_t end = at;
    while (end < format.size() && isDigit(format[end])) ++end;
    return end - at;
}

Fields findFields(const std::string &format) {
    Fields f;
    for (size_t p = 0; p < format.size(); ++p) {
        if (format[p] != '%') continue;
        if (p + 1 < format.size() && format[p + 1] == '%') {
            ++p;
            continue;
        }
        size_t q = p + 1;
        while (q < format.size() && format[q] != '\0' && std::strchr("-+ #0'", format[q])) ++q;
        f.found = true;
        f.widthAt = q;
        f.widthLength = digitsFrom(format, q);
        q += f.widthLength;
        if (q < format.size() && format[q] == '.') {
            f.hasPrecision = true;
            f.precisionAt = q + 1;
            f.precisionLength = digitsFrom(format, q + 1);
        }
        break;
    }
    return f;
}

// The value of a run of digits, held to `most`.
size_t fieldValue(const std::string &format, size_t at, size_t length, size_t most) {
    size_t value = 0;
    for (size_t i = at; i < at + length; ++i)
        value = std::min(value * 10 + static_cast<size_t>(format[i] - '0'), most + 1);
    return std::min(value, most + 1);
}

}  // namespace

void holdCellFields(std::string &format, size_t most) {
    const Fields f = findFields(format);
    if (!f.found) return;
    // The precision lies after the width: it is replaced first, so that the
    // width's place stays where it was found.
    if (f.hasPrecision && fieldValue(format, f.precisionAt, f.precisionLength, most) > most)
        format.replace(f.precisionAt, f.precisionLength, std::to_string(most));
    if (fieldValue(format, f.widthAt, f.widthLength, most) > most)
        format.replace(f.widthAt, f.widthLength, std::to_string(most));
}

bool narrowCellFields(std::string &format, size_t by) {
    const Fields f = findFields(format);
    if (!f.found || by == 0) return false;
    constexpr size_t kBound = size_t{1} << 30;
    bool narrowed = false;
    // A width lowered to nothing goes, so that no "0" is left to be read as
    // a flag; a precision of 0 is one.
    auto lower = [&](size_t at, size_t length, bool keepZero) {
        const size_t value = fieldValue(format, at, length, kBound);
        if (value == 0) return;
        const size_t left = value - std::min(value, by);
        format.replace(at, length, left > 0 || keepZero ? std::to_string(left) : std::string());
        narrowed = true;
    };
    if (f.hasPrecision) lower(f.precisionAt, f.precisionLength, true);
    lower(f.widthAt, f.widthLength, false);
    return narrowed;
}

}  // namespace vl
