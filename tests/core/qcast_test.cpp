/*
 * Checks the routines that treat memory as elements of a type named by a code at run time:
 * scanning from text, printing, casting between types, strided moves, byte swaps and hex text. As
 * the compiler cannot check such untyped memory, the tests build and compare elements as bytes or
 * copy them out with memcpy. Buffers are often larger than needed and filled with a known pattern,
 * so that a write past an element shows. Several results depend on truncation, wrapping or
 * rounding, and the cases pin those rules down.
 */
#include "core/qcast.h"
#include "core/bswap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the value's bytes in the host's own order, so the expected elements need no hand-written
// byte order.
template <typename T>
Bytes bytesOf(T v) {
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &v, sizeof(T));
    return b;
}

TEST(DataType, SizesOfEveryCode) {
    // The codes form two runs, 0 to 6 and 16 to 20. The -1 cases are the two edges of the gap
    // between them and the numbers just outside.
    const std::pair<int, int> sizes[] = {{0, 8},  {1, 1},  {2, 4},  {3, 2},  {4, 8},  {5, 4},   {6, 8},   {16, 1},
                                         {17, 1}, {18, 4}, {19, 2}, {20, 8}, {7, -1}, {15, -1}, {21, -1}, {-1, -1}};
    for (auto [code, size] : sizes) EXPECT_EQ(vl::dataTypeSize(code), size) << "code " << code;
}

TEST(TypedValue, ScanEveryType) {
    struct Case {
        const char *text;
        int type;
        Bytes expected;
    };
    // The char types take a character from the text, while typeByte reads a number of which the
    // low 8 bits are kept: 300 - 256 = 44.
    const Case cases[] = {
        {"12345", vl::typePtr, bytesOf<uint64_t>(12345)},
        {"x", vl::typeChar, bytesOf<char>('x')},
        {"-70000", vl::typeInt, bytesOf<int32_t>(-70000)},
        {"-5", vl::typeShort, bytesOf<int16_t>(-5)},
        {"-9000000000", vl::typeLong, bytesOf<int64_t>(-9000000000LL)},
        {"1.5", vl::typeFloat, bytesOf<float>(1.5f)},
        {"-2.25e-3", vl::typeDouble, bytesOf<double>(-2.25e-3)},
        {"300", vl::typeByte, bytesOf<uint8_t>(44)},  // low 8 bits of 300
        {"z", vl::typeUChar, bytesOf<uint8_t>('z')},
        {"4294967295", vl::typeUInt, bytesOf<uint32_t>(4294967295u)},
        {"65534", vl::typeUShort, bytesOf<uint16_t>(65534)},
        {"18446744073709551615", vl::typeULong, bytesOf<uint64_t>(UINT64_MAX)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Eight bytes hold the largest element. A short, for example, may change two of them, and
        // the other six must still be 0xEE.
        Bytes element(8, 0xEE);
        EXPECT_EQ(vl::str2val(c.text, element.data(), c.type), 0);
        EXPECT_EQ(Bytes(element.begin(), element.begin() + c.expected.size()), c.expected);
        for (size_t i = c.expected.size(); i < element.size(); i++) EXPECT_EQ(element[i], 0xEE);
    }
}

TEST(TypedValue, ScanThatReadsNothingFailsAndLeavesTheElement) {
    int element = 77;
    // Result 2 means that the text held no value of the type, 1 that the code names no type. In
    // both cases the element keeps its old value.
    EXPECT_EQ(vl::str2val("abc", &element, vl::typeInt), 2);
    EXPECT_EQ(element, 77);
    double d = 1.25;
    EXPECT_EQ(vl::str2val("", &d, vl::typeDouble), 2);
    EXPECT_EQ(d, 1.25);
    EXPECT_EQ(vl::str2val("1", &element, 9), 1);
    EXPECT_EQ(vl::str2val("1", &element, 21), 1);
    EXPECT_EQ(element, 77);
}

TEST(TypedValue, PrintEveryType) {
    struct Case {
        Bytes element;
        int type;
        std::string text;
    };
    const Case cases[] = {
        {bytesOf<char>('A'), vl::typeChar, "A"},
        {bytesOf<int32_t>(-123456), vl::typeInt, "-123456"},
        {bytesOf<int16_t>(-2), vl::typeShort, "-2"},
        {bytesOf<int64_t>(-9000000000000000000LL), vl::typeLong, "-9000000000000000000"},
        {bytesOf<float>(1.5f), vl::typeFloat, "1.500000"},
        {bytesOf<double>(-0.25), vl::typeDouble, "-0.250000"},
        {bytesOf<uint8_t>(200), vl::typeByte, "200"},
        {bytesOf<uint8_t>('z'), vl::typeUChar, "z"},
        {bytesOf<uint32_t>(4294967295u), vl::typeUInt, "4294967295"},
        {bytesOf<uint16_t>(65534), vl::typeUShort, "65534"},
        {bytesOf<uint64_t>(UINT64_MAX), vl::typeULong, "18446744073709551615"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        char text[1024] = "junk";
        EXPECT_EQ(vl::val2str(c.element.data(), text, c.type), 0);
        EXPECT_EQ(std::string(text), c.text);
        // A null format selects the type's default, so both calls must give the same text.
        EXPECT_EQ(vl::val2strFmt(c.element.data(), text, c.type, nullptr), 0);
        EXPECT_EQ(std::string(text), c.text);
    }

    // A pointer element prints its own address.
    uint64_t slot = 42;
    char text[1024];
    EXPECT_EQ(vl::val2str(&slot, text, vl::typePtr), 0);
    EXPECT_EQ(std::string(text), std::to_string(reinterpret_cast<uintptr_t>(&slot)));
    EXPECT_EQ(vl::val2str(&slot, text, 7), 1);
}

TEST(TypedValue, CallerFormats) {
    struct Case {
        Bytes element;
        int type;
        const char *format;
        int result;
        std::string text;
    };
    const std::string zeros(1024, '0');
    // The conversion in the format decides how the value is passed, and the element is converted
    // to suit it: an int 7 under "%f" prints 7.000000. Refused with 2 are %s, %n, a * width, the L
    // modifier, a second conversion and a lone %. "%%" is plain text and does not count as a
    // conversion.
    const Case cases[] = {
        {bytesOf<int32_t>(42), vl::typeInt, "v=%05d;", 0, "v=00042;"},
        // Widths and precisions beyond the text are held to it, and held
        // further where a sign or an exponent leaves the digits no room.
        {bytesOf<int32_t>(1), vl::typeInt, "%999999999d", 0, std::string(1022, ' ') + "1"},
        {bytesOf<int32_t>(INT32_MIN), vl::typeInt, "%.999999999d", 0, "-" + zeros.substr(0, 1012) + "2147483648"},
        {bytesOf<double>(12345), vl::typeDouble, "%.999999999e", 0, "1.2345" + zeros.substr(0, 1013) + "e+04"},
        {bytesOf<int8_t>(-3), vl::typeChar, "%d", 0, "-3"},    // sign-extended
        {bytesOf<uint8_t>(250), vl::typeByte, "%x", 0, "fa"},  // zero-extended
        {bytesOf<uint16_t>(65535), vl::typeUShort, "%d", 0, "65535"},
        {bytesOf<int64_t>(1LL << 40), vl::typeLong, "%ld", 0, "1099511627776"},
        {bytesOf<float>(0.5f), vl::typeFloat, "%.2e", 0, "5.00e-01"},
        {bytesOf<int32_t>(7), vl::typeInt, "100%% %d", 0, "100% 7"},
        {bytesOf<int32_t>(7), vl::typeInt, "%f", 0, "7.000000"},  // converted, not misread
        {bytesOf<double>(-2.9), vl::typeDouble, "%d", 0, "-2"},
        {bytesOf<int32_t>(7), vl::typeInt, "%s", 2, ""},
        {bytesOf<int32_t>(7), vl::typeInt, "%n", 2, ""},
        {bytesOf<int32_t>(7), vl::typeInt, "%*d", 2, ""},
        {bytesOf<int32_t>(7), vl::typeInt, "%d %d", 2, ""},
        {bytesOf<int32_t>(7), vl::typeInt, "%Lf", 2, ""},
        {bytesOf<int32_t>(7), vl::typeInt, "trailing %", 2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        // Starts as junk so that the empty text expected of a refused format must have been
        // written by the call.
        char text[1024] = "junk";
        EXPECT_EQ(vl::val2strFmt(c.element.data(), text, c.type, c.format), c.result);
        EXPECT_EQ(std::string(text), c.text);
    }
    // Long formats are cut at the text size instead of running over it.
    const std::string wide = "%01100d";
    // Longer than the 1024 characters a text may take and filled with x, so that index 1024 shows
    // a write past the limit.
    std::vector<char> text(2048, 'x');
    int v = 1;
    EXPECT_EQ(vl::val2strFmt(&v, text.data(), vl::typeInt, wide.c_str()), 0);
    EXPECT_EQ(std::strlen(text.data()), 1023u);
    EXPECT_EQ(text[1024], 'x');
}

// Casts one element and returns it. D is named by the call and S follows from the argument, and
// nothing ties them to the type codes. The argument's C++ type must therefore match srcType, which
// is why the calls write int32_t{-1} or -2.7f.
template <typename D, typename S>
D castOne(int dstType, S value, int srcType) {
    D out{};
    EXPECT_EQ(vl::vvqCast64(&out, dstType, sizeof(D), &value, srcType, sizeof(S), 1), 0);
    return out;
}

TEST(ElementCast, ValueConversions) {
    // Fractions are cut toward zero, so -2.7 gives -2 and not -3.
    EXPECT_EQ((castOne<int32_t>(vl::typeInt, -2.7f, vl::typeFloat)), -2);
    EXPECT_EQ((castOne<uint8_t>(vl::typeUChar, int32_t{-1}, vl::typeInt)), 255);
    EXPECT_EQ((castOne<double>(vl::typeDouble, uint32_t{4294967295u}, vl::typeUInt)), 4294967295.0);
    // Integers that do not fit keep their low bits: 300 is 256 + 44.
    EXPECT_EQ((castOne<int8_t>(vl::typeChar, int32_t{300}, vl::typeInt)), 44);
    EXPECT_EQ((castOne<uint32_t>(vl::typeUInt, int16_t{-1}, vl::typeShort)), 4294967295u);  // sign-extended
    EXPECT_EQ((castOne<int32_t>(vl::typeInt, uint16_t{65535}, vl::typeUShort)), 65535);     // zero-extended
    EXPECT_EQ((castOne<int16_t>(vl::typeShort, uint8_t{200}, vl::typeByte)), 200);
    EXPECT_EQ((castOne<uint64_t>(vl::typeULong, int64_t{-1}, vl::typeLong)), UINT64_MAX);
    // A double has 53 bits of precision, so 2^64 - 1 rounds up to 2^64.
    EXPECT_EQ((castOne<double>(vl::typeDouble, UINT64_MAX, vl::typeULong)), 18446744073709551616.0);
    // The top bit is set, so a signed reading would have given a negative number.
    EXPECT_EQ((castOne<double>(vl::typeDouble, uint64_t{1} << 63, vl::typePtr)), 9223372036854775808.0);
    // 2^24 + 1 lies halfway between the floats 16777216 and 16777218.
    EXPECT_EQ((castOne<float>(vl::typeFloat, int32_t{16777217}, vl::typeInt)), 16777216.0f);  // ties to even
    EXPECT_EQ((castOne<float>(vl::typeFloat, 0.1, vl::typeDouble)), 0.1f);
    EXPECT_EQ((castOne<double>(vl::typeDouble, 0.1f, vl::typeFloat)), static_cast<double>(0.1f));
    EXPECT_EQ((castOne<uint16_t>(vl::typeUShort, 3.99, vl::typeDouble)), 3);
    EXPECT_EQ((castOne<int32_t>(vl::typeInt, -0.5, vl::typeDouble)), 0);
    EXPECT_EQ((castOne<uint8_t>(vl::typeByte, int32_t{511}, vl::typeInt)), 255);
    EXPECT_EQ((castOne<int64_t>(vl::typeLong, int8_t{-128}, vl::typeChar)), -128);
    EXPECT_EQ((castOne<int32_t>(vl::typeInt, int32_t{-5}, vl::typeInt)), -5);
}

TEST(ElementCast, EveryPairOfTypesCarriesASmallValue) {
    // All 12 codes on both sides, 144 pairs. The value 100 fits the narrowest type, a signed char
    // with a maximum of 127, so no pair has to wrap or round.
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 16, 17, 18, 19, 20};
    for (int src : codes)
        for (int dst : codes) {
            SCOPED_TRACE(std::to_string(src) + " -> " + std::to_string(dst));
            // 100 in the source type, made through the text scanner.
            unsigned char in[8] = {}, out[8] = {};
            // These two types scan a character, so "100" would store the digit '1', which is 49.
            // The number is put in directly.
            if (src == vl::typeChar || src == vl::typeUChar)
                in[0] = 100;
            else
                ASSERT_EQ(vl::str2val("100", in, src), 0);
            ASSERT_EQ(vl::vvqCast64(out, dst, 0, in, src, 0, 1), 0);
            char text[1024];
            // "%d" prints the char types as numbers; their default form would print 100 as the
            // letter d.
            const char *format = dst == vl::typeFloat || dst == vl::typeDouble ? "%.0f" : "%d";
            if (dst == vl::typePtr || dst == vl::typeLong || dst == vl::typeULong) format = "%ld";
            uint64_t value;  // a pointer element prints its address: read it as a number instead
            std::memcpy(&value, out, 8);
            if (dst == vl::typePtr)
                EXPECT_EQ(value, 100u);
            else {
                ASSERT_EQ(vl::val2strFmt(out, text, dst, format), 0);
                EXPECT_STREQ(text, "100");
            }
        }
}

TEST(ElementCast, BadCodesEmptyCountsAndSharedStorage) {
    int in[2] = {1, 2};
    double out[2] = {9, 9};
    // An unknown code on either side gives 1. A zero count or a null destination is no error and
    // gives 0, and out keeps its 9 through all four calls.
    EXPECT_EQ(vl::vvqCast64(out, vl::typeDouble, 8, in, 9, 4, 2), 1);
    EXPECT_EQ(vl::vvqCast64(out, 7, 8, in, vl::typeInt, 4, 2), 1);
    EXPECT_EQ(vl::vvqCast64(out, vl::typeDouble, 8, in, vl::typeInt, 4, 0), 0);
    EXPECT_EQ(vl::vvqCast64(nullptr, vl::typeDouble, 8, in, vl::typeInt, 4, 2), 0);
    EXPECT_EQ(out[0], 9);

    // Narrowing in place: destination elements no larger than the source's.
    double shared[4] = {1.5, -2.5, 3.25, 1e10};
    ASSERT_EQ(vl::vvqCast64(shared, vl::typeInt, 4, shared, vl::typeDouble, 8, 4), 0);
    int32_t packed[4];
    std::memcpy(packed, shared, sizeof packed);
    EXPECT_EQ(packed[0], 1);
    EXPECT_EQ(packed[1], -2);
    EXPECT_EQ(packed[2], 3);

    const uint8_t bytes[3] = {0, 200, 255};
    float floats[3];
    vl::qCastUChr(floats, vl::typeFloat, bytes, 3);
    // Bytes count as unsigned: 200 stays 200 and does not become -56.
    EXPECT_EQ(floats[1], 200.0f);
    EXPECT_EQ(floats[2], 255.0f);
}

TEST(ElementCast, DoublesPackIntoFloatsInPlace) {
    // 3.0e38 is just below the largest float, about 3.4e38, and 1e-50 is far below the smallest
    // one, so it becomes 0. Floats near 123456789 lie 8 apart, and 123456792 is the closest.
    double buffer[5] = {1.0, -0.1, 3.0e38, 1e-50, 123456789.0};
    ASSERT_EQ(vl::vDbl2Flt_64(buffer, 5), 0);
    float packed[5];
    std::memcpy(packed, buffer, sizeof packed);
    EXPECT_EQ(packed[0], 1.0f);
    EXPECT_EQ(packed[1], -0.1f);
    EXPECT_EQ(packed[2], 3.0e38f);
    EXPECT_EQ(packed[3], 0.0f);
    EXPECT_EQ(packed[4], 123456792.0f);  // nearest float
    EXPECT_EQ(vl::vDbl2Flt_64(nullptr, 5), 0);
}

TEST(ElementMove, StridedBlocks) {
    // A 3 x 4 matrix (vectors of 4 points) transposed into 4 x 3.
    int32_t src[12];
    for (int i = 0; i < 12; i++) src[i] = i;
    int32_t dst[12] = {};
    // After each pointer come the step between points and the step between vectors, then the
    // number of points and of vectors. Point p of vector v goes from src[p + 4v] to dst[3p + v]: p
    // = 1, v = 1 takes src[5] to dst[4].
    ASSERT_EQ(vl::vvqMoveN64(dst, 3, 1, src, 1, 4, 4, 3, vl::typeInt), 0);
    const int32_t transposed[12] = {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11};
    for (int i = 0; i < 12; i++) EXPECT_EQ(dst[i], transposed[i]);

    // Negative steps reverse the points of each vector.
    double dsrc[6] = {1, 2, 3, 4, 5, 6}, drev[6] = {};
    // With a step of -1 the destination starts at the last point of the first vector. Vector 0
    // fills indexes 2, 1, 0 and vector 1 fills 5, 4, 3.
    ASSERT_EQ(vl::vvqMoveN64(drev + 2, -1, 3, dsrc, 1, 3, 3, 2, vl::typeDouble), 0);
    const double reversed[6] = {3, 2, 1, 6, 5, 4};
    for (int i = 0; i < 6; i++) EXPECT_EQ(drev[i], reversed[i]);

    int16_t untouched[2] = {7, 7};
    const int16_t one[2] = {1, 1};
    // An unknown type gives 1, and a count of zero points gives 0; neither writes anything.
    EXPECT_EQ(vl::vvqMoveN64(untouched, 1, 2, one, 1, 2, 2, 1, 7), 1);
    EXPECT_EQ(vl::vvqMoveN64(untouched, 1, 2, one, 1, 2, 0, 1, vl::typeShort), 0);
    EXPECT_EQ(untouched[0], 7);
}

TEST(ByteOrder, WholeWordsOnly) {
    const Bytes ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        int wordSize;
        Bytes expected;
    };
    // Ten bytes leave a remainder for sizes 3, 4, 6 and 8, and those last bytes stay as they are:
    // with size 4 two words are reversed and 9, 10 remain. Sizes 1 and 0 change nothing.
    const Case cases[] = {
        {2, {2, 1, 4, 3, 6, 5, 8, 7, 10, 9}},
        {3, {3, 2, 1, 6, 5, 4, 9, 8, 7, 10}},
        {4, {4, 3, 2, 1, 8, 7, 6, 5, 9, 10}},
        {6, {6, 5, 4, 3, 2, 1, 7, 8, 9, 10}},
        {8, {8, 7, 6, 5, 4, 3, 2, 1, 9, 10}},
        {1, ten},
        {0, ten},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wordSize);
        Bytes b = ten;
        EXPECT_EQ(vl::byteSwapN_64(b.data(), 10, c.wordSize), 0);
        EXPECT_EQ(b, c.expected);
    }
    Bytes b = ten;
    vl::byteSwap2_64(b.data(), 10);
    EXPECT_EQ(b, cases[0].expected);
    b = ten;
    vl::byteSwap3_64(b.data(), 10);
    EXPECT_EQ(b, cases[1].expected);
    b = ten;
    vl::byteSwap4_64(b.data(), 10);
    EXPECT_EQ(b, cases[2].expected);
    b = ten;
    vl::byteSwap8_64(b.data(), 10);
    EXPECT_EQ(b, cases[4].expected);
    b = ten;
    EXPECT_EQ(vl::byteSwap4_64(b.data(), 0), 0);
    EXPECT_EQ(vl::byteSwap4_64(nullptr, 10), 0);
    EXPECT_EQ(b, ten);

    // A float written big-endian by hand reads back after one swap.
    Bytes be = {0x40, 0x49, 0x0F, 0xDB};  // 3.14159274 in IEEE single precision
    vl::byteSwap4_64(be.data(), 4);
    float f;
    std::memcpy(&f, be.data(), 4);
    EXPECT_EQ(f, 3.14159274f);
}

TEST(HexText, RoundTripAndOddCharacters) {
    const uint8_t bytes[2] = {0x0F, 0xA0};
    char text[8] = "junk";
    // Two bytes take four digits and a terminator. With a count of zero the terminator is still
    // written, which clears the text.
    vl::bin2hex(text, bytes, 2);
    EXPECT_STREQ(text, "0FA0");
    vl::bin2hex64(text, bytes, 0);
    EXPECT_STREQ(text, "");

    uint8_t back[2] = {};
    EXPECT_EQ(vl::hex2bin(back, "0FA0", 2), 0);
    EXPECT_EQ(back[0], 0x0F);
    EXPECT_EQ(back[1], 0xA0);

    struct Case {
        const char *text;
        uint8_t expected;
    };
    // A character that is no hex digit counts as 0, and so does a missing one: ":1" gives 0x01,
    // and "A" fills the high half and gives 0xA0.
    const Case cases[] = {{"fa", 0xFA}, {":1", 0x01}, {" 9", 0x09}, {"A", 0xA0}, {"", 0x00}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t one[2] = {0x55, 0x66};
        // One byte is asked for, so the 0x66 behind it has to survive.
        vl::hex2bin64(one, c.text, 1);
        EXPECT_EQ(one[0], c.expected);
        EXPECT_EQ(one[1], 0x66);
    }
}

TEST(LocalTime, MatchesTheClock) {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    // The clock may move on between the reading here and the one inside getTime. The fields are
    // compared only when the second is the same before and after the call, and otherwise another
    // attempt is made.
    for (int attempt = 0; attempt < 3; attempt++) {
        const std::time_t before = std::time(nullptr);
        ASSERT_EQ(vl::getTime(&month, &day, &year, &hour, &minute, &second), 0);
        if (std::time(nullptr) != before) continue;  // the second turned over: try again
        std::tm t{};
        localtime_r(&before, &t);
        EXPECT_EQ(month, t.tm_mon + 1);
        EXPECT_EQ(day, t.tm_mday);
        EXPECT_EQ(year, t.tm_year + 1900);
        EXPECT_EQ(hour, t.tm_hour);
        EXPECT_EQ(minute, t.tm_min);
        EXPECT_EQ(second, t.tm_sec);
        break;
    }
    // Null may be passed for fields the caller does not want.
    EXPECT_EQ(vl::getTime(nullptr, nullptr, &year, nullptr, nullptr, nullptr), 0);
    EXPECT_GE(year, 2024);
    EXPECT_EQ(vl::dlIsOk(), 0);
}

}  // namespace
