/*
 * Splits a printf format once into leading text, width, precision, conversion letter and trailing
 * text, then writes values from these parts without calling printf. The constructor gives up at
 * the first thing it does not handle and leaves the object unusable. Each put tests that state and
 * its own kind, makes the bare characters of the value, and passes them to assemble for padding
 * and the surrounding text. Numbers for f try integer arithmetic first and fall back to
 * std::to_chars. A result of -1 leaves the work to the caller.
 */
#include "format/directfmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vl {

namespace {

// Widths and precisions are read up to a bound far beyond any buffer, so
// that a long run of digits cannot overflow.
constexpr long kFieldBound = 1L << 20;

// A plain range test, so neither the locale nor a negative char matters as it would with
// std::isdigit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Moves i past the digits and clamps at every step, so n * 10 stays near ten million at most. No
// digits give 0, which is what printf takes "%.f" to mean.
long readField(std::string_view format, size_t &i) {
    long n = 0;
    for (; i < format.size() && isDigit(format[i]); ++i) n = std::min(kFieldBound, n * 10 + (format[i] - '0'));
    return n;
}

// The length modifiers printf takes with a value of the kind as passed.
bool modifierFits(std::string_view modifier, DirectFormat::Kind kind) {
    switch (kind) {
    // The value is passed as long or long long, so a bare "%d" does not fit and is left to printf.
    case DirectFormat::INTEGER: return modifier == "l" || modifier == "ll";
    case DirectFormat::REAL: return modifier.empty() || modifier == "l";
    default: return modifier.empty();
    }
}

}  // namespace

// Until usable_ is set the other fields may be half filled and mean nothing. "x=%-8.3f ppm" gives
// prefix "x=", left_ true, width 8, precision 3, letter f and suffix " ppm".
DirectFormat::DirectFormat(std::string_view format, Kind kind) : kind_(kind) {
    const size_t start = format.find('%');
    if (start == std::string_view::npos) return;
    size_t i = start + 1;
    for (; i < format.size() && format[i] == '-'; ++i) left_ = true;
    // strchr also finds the terminator of its list, hence the test for a zero character. Refusing
    // the 0 flag here means that a width never starts with a zero.
    if (i < format.size() && format[i] != '\0' && std::strchr("+ #0'", format[i])) return;
    if (i < format.size() && isDigit(format[i])) width_ = readField(format, i);
    if (i < format.size() && format[i] == '.') {
        ++i;
        precision_ = readField(format, i);
    }
    const size_t modifierStart = i;
    while (i < format.size() && format[i] != '\0' && std::strchr("hlLqjzt", format[i])) ++i;
    if (i == format.size()) return;
    const std::string_view modifier = format.substr(modifierStart, i - modifierStart);
    letter_ = format[i];
    const std::string_view rest = format.substr(i + 1);
    // The suffix is copied as it stands, so even "%%", which printf prints as one sign, must be
    // refused.
    if (rest.find('%') != std::string_view::npos || !modifierFits(modifier, kind)) return;
    switch (kind) {
    // A precision on an integer asks for a minimum number of digits, which put does not produce.
    case INTEGER: usable_ = (letter_ == 'd' || letter_ == 'i') && precision_ < 0; break;
    case REAL: usable_ = letter_ == 'f' || letter_ == 'e' || letter_ == 'g'; break;
    default: usable_ = letter_ == 's'; break;
    }
    if (!usable_) return;
    prefix_ = format.substr(0, start);
    suffix_ = rest;
}

long DirectFormat::assemble(char *buffer, size_t capacity, const char *body, size_t length) const {
    // A width of -1, none given, never exceeds the length. Width 8 with the body "1.500" pads by
    // 3.
    const size_t pad = width_ > static_cast<long>(length) ? static_cast<size_t>(width_) - length : 0;
    const size_t total = prefix_.size() + pad + length + suffix_.size();
    // Equality fails too, because the terminator needs one more character. Nothing has been
    // written at this point.
    if (total >= capacity) return -1;
    char *out = std::copy(prefix_.begin(), prefix_.end(), buffer);
    if (!left_) out = std::fill_n(out, pad, ' ');
    out = std::copy_n(body, length, out);
    if (left_) out = std::fill_n(out, pad, ' ');
    out = std::copy(suffix_.begin(), suffix_.end(), out);
    *out = '\0';
    return static_cast<long>(total);
}

long DirectFormat::put(char *buffer, size_t capacity, long long value) const {
    if (!usable_ || kind_ != INTEGER) return -1;
    // The longest value, -9223372036854775808, takes 20 characters.
    char body[24];
    const std::to_chars_result r = std::to_chars(body, body + sizeof body, value);
    if (r.ec != std::errc()) return -1;
    return assemble(buffer, capacity, body, static_cast<size_t>(r.ptr - body));
}

namespace {

// A finite number in fixed notation with a precision of at most 17 digits,
// worked out exactly in integers: the binary value times the power of ten,
// rounded half to even as printf rounds it. The length written, or 0 when
// the scaled number is too large for this (the caller goes the general way).
size_t fixedExact(char *out, double value, int precision) {
    static constexpr uint64_t kPowers[] = {1ULL,
                                           10ULL,
                                           100ULL,
                                           1000ULL,
                                           10000ULL,
                                           100000ULL,
                                           1000000ULL,
                                           10000000ULL,
                                           100000000ULL,
                                           1000000000ULL,
                                           10000000000ULL,
                                           100000000000ULL,
                                           1000000000000ULL,
                                           10000000000000ULL,
                                           100000000000000ULL,
                                           1000000000000000ULL,
                                           10000000000000000ULL,
                                           100000000000000000ULL};
    if (precision < 0 || precision > 17) return 0;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    // The exponent bias of 1023 plus the 52 fraction bits, so that the mantissa counts as an
    // integer. Subnormals have no implied leading bit and keep the smallest exponent, -1074.
    int exponent = biased - 1075;
    if (biased == 0)
        exponent = -1074;
    else
        mantissa |= uint64_t{1} << 52;
    // value = mantissa * 2^exponent; scaled < 2^110.
    using u128 = unsigned __int128;
    const u128 scaled = static_cast<u128>(mantissa) * kPowers[precision];
    u128 rounded = 0;
    if (exponent >= 0) {
        // scaled is below 2^110, so a shift of at most 10 loses no bits of the 128.
        if (exponent > 10 || (scaled << exponent) >> 64 != 0) return 0;
        rounded = scaled << exponent;
    } else if (exponent > -128) {
        // 0.125 with precision 2 scales to 12.5: whole is 12, rest equals half, and the even 12
        // stays, giving 0.12. 0.375 scales to 37.5, and the odd 37 goes up to 38.
        const int k = -exponent;
        const u128 whole = scaled >> k;
        const u128 rest = scaled - (whole << k);
        const u128 half = static_cast<u128>(1) << (k - 1);
        rounded = whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
    }  // else below half of the last digit: rounds to 0
    if (rounded >> 64 != 0) return 0;
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(rounded));
    size_t n = static_cast<size_t>(r.ptr - digits);
    char *p = out;
    // The sign comes from the sign bit, so -0.001 with precision 2 gives "-0.00" as in printf.
    if (negative) *p++ = '-';
    const size_t p0 = static_cast<size_t>(precision);
    if (n <= p0) {  // 0.00ddd
        *p++ = '0';
        if (p0 > 0) *p++ = '.';
        // Rounded digits 5 with precision 3 need two zeros here to give 0.005.
        for (size_t z = n; z < p0; ++z) *p++ = '0';
        p = std::copy_n(digits, n, p);
    } else {
        // Digits 1234 with precision 2 split into 12 and 34.
        p = std::copy_n(digits, n - p0, p);
        if (p0 > 0) {
            *p++ = '.';
            p = std::copy_n(digits + n - p0, p0, p);
        }
    }
    return static_cast<size_t>(p - out);
}

}  // namespace

long DirectFormat::put(char *buffer, size_t capacity, double value) const {
    if (!usable_ || kind_ != REAL || !std::isfinite(value)) return -1;
    // The largest double has 309 digits before the point. A precision too long for the rest makes
    // to_chars report an error, and the result is -1.
    char body[1024];
    if (letter_ == 'f') {
        const size_t n = fixedExact(body, value, precision_ >= 0 ? static_cast<int>(precision_) : 6);
        if (n > 0) return assemble(buffer, capacity, body, n);
    }
    const std::chars_format style = letter_ == 'f'   ? std::chars_format::fixed
                                    : letter_ == 'e' ? std::chars_format::scientific
                                                     : std::chars_format::general;
    // printf also takes 6 when no precision is given.
    const int precision = precision_ >= 0 ? static_cast<int>(precision_) : 6;
    const std::to_chars_result r = std::to_chars(body, body + sizeof body, value, style, precision);
    if (r.ec != std::errc()) return -1;
    return assemble(buffer, capacity, body, static_cast<size_t>(r.ptr - body));
}

long DirectFormat::put(char *buffer, size_t capacity, const char *text) const {
    if (!usable_ || kind_ != TEXT) return -1;
    if (text == nullptr) text = "";
    // With a precision the text is read no further than that many characters, so it needs no
    // terminator within them.
    const size_t length = precision_ >= 0 ? strnlen(text, static_cast<size_t>(precision_)) : std::strlen(text);
    return assemble(buffer, capacity, text, length);
}

}  // namespace vl
