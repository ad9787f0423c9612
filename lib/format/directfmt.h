// A printf format of plain text around one conversion, applied to values
// without printf where that is simple, to the very characters printf gives.
// The text tables and the table database write their cells through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vl {

class DirectFormat {
public:
    enum Kind { INTEGER, REAL, TEXT };

    DirectFormat() = default;
    // The format as it would be handed to printf with a value of the kind:
    // a long or long long for INTEGER, a double for REAL, a text for TEXT.
    // It is usable when the text around the conversion holds no "%", the
    // only flag is "-", and the conversion is d or i without a precision,
    // f, e or g, or s, as the kind wants.
    DirectFormat(std::string_view format, Kind kind);

    bool usable() const { return usable_; }

    // The value and a terminator in a buffer of `capacity` characters; the
    // length written, or -1 when it is not done here (a format that is not
    // usable, a number that is not finite, a text that the buffer cannot
    // hold whole): the caller then goes to printf.
    long put(char *buffer, size_t capacity, long long value) const;
    long put(char *buffer, size_t capacity, double value) const;
    long put(char *buffer, size_t capacity, const char *text) const;

private:
    long assemble(char *buffer, size_t capacity, const char *body, size_t length) const;

    bool usable_ = false;
    Kind kind_ = TEXT;
    char letter_ = 's';
    bool left_ = false;
    long width_ = -1, precision_ = -1;
    std::string prefix_, suffix_;
};

}  // namespace vl
