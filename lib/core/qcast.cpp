/*
 * Converts array elements between numeric types chosen by run-time codes, copies them with
 * strides, and turns single elements or raw bytes into text and back. Most calls first check the
 * code with dataTypeSize, then let withType pick the C++ type for a template that does the work,
 * so a new code has to be added there as well as in the text routines' own switches. Elements are
 * moved with memcpy and so need no alignment in most paths. Results are written to the caller's
 * storage, and no state is kept between calls.
 */
#include "core/qcast.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <type_traits>

#include "core/cellprint.h"

namespace vl {

namespace {

// The room printElement assumes in the caller's text, terminator included, so a buffer given to
// val2str or val2strFmt should have this size.
constexpr size_t kTextSize = 1024;

// Carries a type as an empty value, since the generic lambdas given to withType can only receive a
// type through an argument.
template <typename T>
struct Tag {
    using type = T;
};

// Calls f with the C++ type of an element type code; false for an unknown code.
template <typename F>
bool withType(int type, F &&f) {
    // typeChar is signed whatever the platform's plain char is. typeByte and typeUChar share a
    // type here and differ only as text: one is a number, the other a character.
    switch (type) {
    case typePtr: f(Tag<uint64_t>{}); return true;
    case typeChar: f(Tag<int8_t>{}); return true;
    case typeInt: f(Tag<int32_t>{}); return true;
    case typeShort: f(Tag<int16_t>{}); return true;
    case typeLong: f(Tag<int64_t>{}); return true;
    case typeFloat: f(Tag<float>{}); return true;
    case typeDouble: f(Tag<double>{}); return true;
    case typeByte:
    case typeUChar: f(Tag<uint8_t>{}); return true;
    case typeUInt: f(Tag<uint32_t>{}); return true;
    case typeUShort: f(Tag<uint16_t>{}); return true;
    case typeULong: f(Tag<uint64_t>{}); return true;
    default: return false;
    }
}

// Floating values truncate toward zero; values beyond every integer range
// saturate instead of invoking undefined conversions.
template <typename D>
D floatToInteger(double v) {
    if (std::isnan(v)) return 0;
    constexpr double twoTo63 = 9223372036854775808.0;
    // From 2^63 up to 2^64 a value fits only the unsigned type. At 2^64 that cast would be
    // undefined too, so the maximum is taken instead.
    if (v >= twoTo63)
        return static_cast<D>(v >= 2.0 * twoTo63 ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(v));
    // -2^63 itself is exact in a double and fits int64_t, so only values below it are caught.
    if (v < -twoTo63) return static_cast<D>(std::numeric_limits<int64_t>::min());
    // A narrower destination keeps the low-order bits of the 64-bit result: 300.7 becomes 300,
    // then 44 in a uint8_t.
    return static_cast<D>(static_cast<int64_t>(v));
}

// The case is chosen at compile time from the two types. Equal types return the value untouched,
// so a 64-bit integer never loses digits by way of a double.
template <typename D, typename S>
D convert(S v) {
    if constexpr (std::is_same_v<D, S>) {
        return v;
    } else if constexpr (std::is_floating_point_v<D>) {
        return static_cast<D>(v);
    } else if constexpr (std::is_floating_point_v<S>) {
        return floatToInteger<D>(static_cast<double>(v));
    } else {
        // Widen with the source's signedness, then keep the destination's
        // low-order bits.
        using Wide = std::conditional_t<std::is_signed_v<S>, int64_t, uint64_t>;
        // An int8_t of -1 widens to -1 and becomes 65535 in a uint16_t, while a uint8_t of 255
        // stays 255 in an int16_t.
        return static_cast<D>(static_cast<Wide>(v));
    }
}

// Element by element from the first upward through byte copies, so that a
// destination sharing storage with a source of larger elements stays sound.
template <typename D, typename S>
void castLoop(void *dst, const void *src, int64_t n) {
    auto *out = static_cast<unsigned char *>(dst);
    const auto *in = static_cast<const unsigned char *>(src);
    // Going upward in place works only while the destination's elements are no larger than the
    // source's. From int16_t to int32_t, writing element 0 would overwrite source element 1 before
    // it is read.
    for (int64_t i = 0; i < n; i++) {
        S s;
        std::memcpy(&s, in + i * static_cast<int64_t>(sizeof(S)), sizeof(S));
        const D d = convert<D>(s);
        std::memcpy(out + i * static_cast<int64_t>(sizeof(D)), &d, sizeof(D));
    }
}

// Steps count elements, not bytes, and may be negative. With floats, svs 100 and sps 1, point 3 of
// vector 2 is element 203, read at byte 812. Swapping the point and vector steps on one side
// transposes the block.
template <typename T>
void moveBlock(void *dst, int64_t dps, int64_t dvs, const void *src, int64_t sps, int64_t svs, int64_t points,
               int64_t vectors) {
    auto *out = static_cast<unsigned char *>(dst);
    const auto *in = static_cast<const unsigned char *>(src);
    constexpr int64_t size = sizeof(T);
    for (int64_t v = 0; v < vectors; v++)
        for (int64_t p = 0; p < points; p++) {
            T e;
            std::memcpy(&e, in + (v * svs + p * sps) * size, sizeof(T));
            std::memcpy(out + (v * dvs + p * dps) * size, &e, sizeof(T));
        }
}

template <typename T>
int scanInto(const char *text, void *element, const char *format) {
    T value;
    // The format must match T, as sscanf writes through it unchecked. The element is written only
    // after a successful scan, so bad or empty text leaves it as it was.
    if (std::sscanf(text, format, &value) != 1) return 2;
    std::memcpy(element, &value, sizeof(T));
    return 0;
}

// One element's value in the widest form of its class.
struct Value {
    // When floating is set only real counts; otherwise integer holds the bits, and isUnsigned
    // tells how to read them.
    bool floating = false;
    bool isUnsigned = false;
    int64_t integer = 0;
    double real = 0;
};

Value readElement(const void *element, int type) {
    Value v;
    if (type == typePtr) {
        // A pointer element shows where it is, not what it holds.
        v.isUnsigned = true;
        v.integer = static_cast<int64_t>(reinterpret_cast<uintptr_t>(element));
        return v;
    }
    withType(type, [&](auto tag) {
        using T = typename decltype(tag)::type;
        T e;
        std::memcpy(&e, element, sizeof(T));
        if constexpr (std::is_floating_point_v<T>) {
            v.floating = true;
            v.real = static_cast<double>(e);
        } else {
            v.isUnsigned = std::is_unsigned_v<T>;
            // A uint64_t above the int64_t maximum turns negative here but keeps its bits, which
            // asDouble casts back.
            v.integer = static_cast<int64_t>(e);
        }
    });
    return v;
}

// What the single conversion of a printf format consumes.
enum class Argument { None, Int, Long, Double, Pointer, Bad };

// Accepts at most one conversion besides "%%". A '*' width, "%s" and "%n" all end as Bad, because
// each would make printf use an argument that printElement does not pass.
Argument formatArgument(const char *format) {
    Argument found = Argument::None;
    for (const char *p = format; *p; p++) {
        if (*p != '%') continue;
        if (*++p == '%') continue;
        while (*p && std::strchr("-+ #0'", *p)) p++;
        while (*p >= '0' && *p <= '9') p++;
        if (*p == '.') {
            p++;
            while (*p >= '0' && *p <= '9') p++;
        }
        std::string length;
        while (*p && std::strchr("hlqjzt", *p)) length += *p++;
        // This is the terminator when the format breaks off after '%'. strchr would find a
        // terminator in its set, hence the tests for a nonzero conversion below.
        const char conversion = *p;
        Argument kind = Argument::Bad;
        if (conversion == 'c') {
            if (length.empty()) kind = Argument::Int;
        } else if (conversion && std::strchr("diouxX", conversion)) {
            // Arguments shorter than int are promoted when passed, so "h" and "hh" take an int as
            // well.
            if (length.empty() || length == "h" || length == "hh")
                kind = Argument::Int;
            else if (length == "l" || length == "ll" || length == "q" || length == "j" || length == "z" ||
                     length == "t")
                kind = Argument::Long;
        } else if (conversion && std::strchr("fFeEgGaA", conversion)) {
            if (length.empty() || length == "l") kind = Argument::Double;
        } else if (conversion == 'p' && length.empty()) {
            kind = Argument::Pointer;
        }
        // Returning at once also keeps the loop's p++ from stepping past the end of a format that
        // breaks off.
        if (kind == Argument::Bad || found != Argument::None) return Argument::Bad;
        found = kind;
    }
    return found;
}

double asDouble(const Value &v) {
    if (v.floating) return v.real;
    return v.isUnsigned ? static_cast<double>(static_cast<uint64_t>(v.integer)) : static_cast<double>(v.integer);
}

// A floating element under an integer format loses its fraction: 3.9 with "%d" prints 3.
int64_t asInteger(const Value &v) { return v.floating ? floatToInteger<int64_t>(v.real) : v.integer; }

const char *defaultFormat(int type, bool plain) {
    switch (type) {
    case typePtr: return "%lu";
    case typeChar: return "%c";
    case typeInt: return "%d";
    case typeShort: return "%hd";
    case typeLong: return "%ld";
    case typeFloat: return "%f";
    case typeDouble: return plain ? "%f" : "%lf";
    case typeByte: return "%d";
    case typeUChar: return "%c";
    case typeUInt: return "%u";
    case typeUShort: return "%hu";
    case typeULong: return "%lu";
    default: return nullptr;
    }
}

int printElement(const void *element, char *text, int type, const char *format) {
    // The type is tested before the pointers because defaultFormat gives null for an unknown code,
    // which then returns 1 rather than 2.
    if (dataTypeSize(type) < 0) return 1;
    if (!text || !element || !format) return 2;
    const Value v = readElement(element, type);
    // The format decides which argument type is passed, so that a format
    // that does not suit the element prints a converted value instead of
    // reading a mismatched argument.
    // Its width and precision are held to the text as well.
    std::string held = format;
    holdCellFields(held, kTextSize - 1);
    const char *f = held.c_str();
    // The argument is chosen from the caller's format but f is what gets printed, so
    // holdCellFields must leave the conversion and its length letters alone.
    switch (formatArgument(format)) {
    case Argument::None: printInCell(text, kTextSize, f, 0); return 0;
    case Argument::Int: printInCell(text, kTextSize, f, static_cast<int>(asInteger(v))); return 0;
    case Argument::Long: printInCell(text, kTextSize, f, static_cast<long>(asInteger(v))); return 0;
    case Argument::Double: printInCell(text, kTextSize, f, asDouble(v)); return 0;
    case Argument::Pointer: printInCell(text, kTextSize, f, element); return 0;
    case Argument::Bad: break;
    }
    text[0] = '\0';
    return 2;
}

// Any other character counts as 0, so hex2bin64 reads "G1" as 0x01.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

}  // namespace

// Also serves as the test for a known code: withType does not call the lambda for an unknown one,
// and size stays -1.
int dataTypeSize(int type) {
    int size = -1;
    withType(type, [&](auto tag) { size = static_cast<int>(sizeof(typename decltype(tag)::type)); });
    return size;
}

int str2val(const char *text, void *element, int type) {
    if (dataTypeSize(type) < 0) return 1;
    if (!text || !element) return 2;
    switch (type) {
    case typePtr:
    case typeULong: return scanInto<unsigned long>(text, element, "%lu");
    case typeChar:
    // "%c" takes the first character as it is, blanks included: "7" stores 55 here, but 7 as a
    // typeByte.
    case typeUChar: return scanInto<char>(text, element, "%c");
    case typeInt: return scanInto<int>(text, element, "%d");
    case typeShort: return scanInto<short>(text, element, "%hd");
    case typeLong: return scanInto<long>(text, element, "%ld");
    case typeFloat: return scanInto<float>(text, element, "%e");
    case typeDouble: return scanInto<double>(text, element, "%le");
    case typeUInt: return scanInto<unsigned>(text, element, "%u");
    case typeUShort: return scanInto<unsigned short>(text, element, "%hu");
    case typeByte: {
        int value = 0;
        // Read as an int and cut to the low eight bits, so "300" stores 44 and "-1" stores 255.
        if (std::sscanf(text, "%d", &value) != 1) return 2;
        *static_cast<uint8_t *>(element) = static_cast<uint8_t>(value);
        return 0;
    }
    default: return 1;
    }
}

int val2str(const void *element, char *text, int type) {
    return printElement(element, text, type, defaultFormat(type, true));
}

int val2strFmt(const void *element, char *text, int type, const char *format) {
    return printElement(element, text, type, format ? format : defaultFormat(type, false));
}

int vvqCast64(void *dst, int dstType, int, const void *src, int srcType, int, int64_t n) {
    // Codes are checked before the count, so an unknown type returns 1 even when there is nothing
    // to convert.
    if (dataTypeSize(srcType) < 0 || dataTypeSize(dstType) < 0) return 1;
    if (!dst || !src || n <= 0) return 0;
    // The outer call fixes the source type and the inner one the destination, which builds a
    // castLoop for each pair of types.
    withType(srcType, [&](auto s) {
        withType(dstType,
                 [&](auto d) { castLoop<typename decltype(d)::type, typename decltype(s)::type>(dst, src, n); });
    });
    return 0;
}

int vvqMoveN64(void *dst, int64_t dstPointStep, int64_t dstVectorStep, const void *src, int64_t srcPointStep,
               int64_t srcVectorStep, int64_t pointCount, int64_t vectorCount, int type) {
    if (dataTypeSize(type) < 0) return 1;
    if (!dst || !src || pointCount <= 0 || vectorCount <= 0) return 0;
    // Both sides share one type, so elements are copied bit for bit without conversion.
    withType(type, [&](auto tag) {
        moveBlock<typename decltype(tag)::type>(dst, dstPointStep, dstVectorStep, src, srcPointStep, srcVectorStep,
                                                pointCount, vectorCount);
    });
    return 0;
}

// Source bytes count as 0 to 255, so 200 cast to typeChar becomes -56. The status is dropped: an
// unknown dstType leaves dst unchanged without notice.
void qCastUChr(void *dst, int dstType, const void *src, int64_t n) { vvqCast64(dst, dstType, 0, src, typeUChar, 1, n); }

int vDbl2Flt_64(void *buffer, int64_t n) {
    if (!buffer || n <= 0) return 0;
    // Works in place because floats are half as wide: with n 3 the results fill bytes 0 to 11, and
    // bytes 12 to 23 keep their old contents.
    castLoop<float, double>(buffer, buffer, n);
    return 0;
}

// The text needs 2 * n + 1 bytes. Null bytes or an n of 0 or less give an empty string.
int bin2hex64(char *text, const void *bytes, int64_t n) {
    if (!text) return 0;
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto *in = static_cast<const unsigned char *>(bytes);
    int64_t i = 0;
    for (; bytes && i < n; i++) {
        text[2 * i] = digits[in[i] >> 4];
        text[2 * i + 1] = digits[in[i] & 0x0F];
    }
    text[2 * i] = '\0';
    return 0;
}

int bin2hex(char *text, const void *bytes, int n) { return bin2hex64(text, bytes, n); }

int hex2bin64(void *bytes, const char *text, int64_t n) {
    if (!bytes || !text) return 0;
    auto *out = static_cast<unsigned char *>(bytes);
    const char *p = text;
    for (int64_t i = 0; i < n; i++) {
        // The text may be shorter than 2 * n digits; what is missing reads as 0. "ABC" with n 3
        // gives AB, C0, 00.
        const int high = *p ? hexDigit(*p++) : 0;
        const int low = *p ? hexDigit(*p++) : 0;
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return 0;
}

int hex2bin(void *bytes, const char *text, int n) { return hex2bin64(bytes, text, n); }

int getTime(int *month, int *day, int *year, int *hour, int *minute, int *second) {
    // The clock is read once, so the fields belong to the same moment. Null pointers skip their
    // fields.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts months from 0 and years from 1900, so both are shifted to calendar numbers.
    if (month) *month = local.tm_mon + 1;
    if (day) *day = local.tm_mday;
    if (year) *year = local.tm_year + 1900;
    if (hour) *hour = local.tm_hour;
    if (minute) *minute = local.tm_min;
    if (second) *second = local.tm_sec;
    return 0;
}

int dlIsOk() { return 0; }

}  // namespace vl
