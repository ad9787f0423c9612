// The direct cell formatter against printf itself: the same characters for
// every value, format and buffer size it takes on, and a refusal (so that
// the caller goes to printf) for what it does not take.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "format/directfmt.h"

using vl::DirectFormat;

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The reference text. The longest case, DBL_MAX with 20 decimals, needs 309 digits, a point, 20
// decimals and a sign, so 2048 bytes leave ample room and snprintf cuts nothing.
std::string printed(const char *format, double value) {
    char text[2048];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
// A separate overload for each kind of value, because a variadic call does no conversion to match
// the format: a long long passed for %f, or a double for %lld, would be undefined.
std::string printed(const char *format, long long value) {
    char text[2048];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
std::string printed(const char *format, const char *value) {
    char text[2048];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
#pragma GCC diagnostic pop

// The direct result, or "(refused)".
template <typename T>
std::string direct(const DirectFormat &f, T value, size_t capacity = 1024) {
    // The buffer has exactly the stated capacity, so the refusal tests below can set the limit to
    // the byte.
    std::vector<char> buffer(capacity);
    const long n = f.put(buffer.data(), capacity, value);
    if (n < 0) return "(refused)";
    // The count returned must be the length up to the first NUL, which means that the terminator
    // is not counted.
    EXPECT_EQ(static_cast<size_t>(n), std::string(buffer.data()).size());
    return std::string(buffer.data(), static_cast<size_t>(n));
}

// Values that printf rounds half to even or that lie at the ends of what
// the exact fixed notation takes, then random ones of every magnitude.
std::vector<double> realValues() {
    // Ties go to the even digit: 0.5 and 2.5 print as 0 and 2 under %.0f, 1.5 as 2, and 0.125 as
    // 0.12 under %.2f. 4503599627370495.5 is 2^52 - 1/2, the largest double with a half in it;
    // 1.8446744073709552e19 is 2^64, just past an unsigned 64-bit integer, and dividing it by 1e4
    // puts the same limit at four decimals. -0.0 must keep its sign.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  1.5,
                                  2.5,
                                  -2.5,
                                  0.125,
                                  0.375,
                                  -0.375,
                                  1e-5,
                                  -1e-7,
                                  0.05,
                                  0.15,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  9.9999995,
                                  99999.5,
                                  123456789.0,
                                  4503599627370495.5,
                                  9007199254740993.0,
                                  1.8446744073709552e19,
                                  1.8446744073709552e19 / 1e4,
                                  1.8e15,
                                  1e17,
                                  1e19,
                                  1e20,
                                  1e300,
                                  -1e300,
                                  1e-300,
                                  4.9e-324,
                                  DBL_MIN,
                                  DBL_MAX,
                                  FLT_MAX,
                                  static_cast<double>(FLT_MIN),
                                  static_cast<double>(0.1f),
                                  static_cast<double>(3.4028235e38f)};
    // The seed is fixed, so a failure comes back with the same values on the next run.
    std::mt19937_64 gen(44);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    // Each round adds a random double, the same value rounded to float, whose decimal digits run
    // on differently, and a tie. For the tie, a floor of 5 and a shift of 1 give 5.5 / 2 = 2.75,
    // which lies exactly between 2.7 and 2.8 under %.1f.
    for (int i = 0; i < 4000; ++i) {
        const double v = mantissa(gen) * std::pow(10.0, exponent(gen));
        values.push_back(v);
        values.push_back(static_cast<double>(static_cast<float>(v)));
        // Ties at the precisions below: k + 1/2 of a unit in some place.
        values.push_back(std::ldexp(std::floor(mantissa(gen) * 4096) + 0.5, -(static_cast<int>(gen() % 12))));
    }
    return values;
}

}  // namespace

TEST(DirectFormat, RealsAsPrintfWritesThem) {
    const std::vector<double> values = realValues();
    std::vector<std::string> formats = {"%f",  "%lf",  "%e",   "%g",      "%10.3f", "%-12.5f", "x=%.2f",  "%.0f",
                                        "%.f", "%.0e", "%.3e", "%-14.6e", "%.0g",   "%.10g",   "%-9.1f|", "%20.17f"};
    // The precisions run past the 17 significant digits that identify a double, so the digits
    // beyond them must also be those of the exact binary value.
    for (int p = 0; p <= 20; ++p) formats.push_back("%." + std::to_string(p) + "f");
    for (const std::string &format : formats) {
        // The format is parsed once and the object then used for thousands of values, so put()
        // must not carry anything over from one value to the next.
        const DirectFormat f(format, DirectFormat::REAL);
        ASSERT_TRUE(f.usable()) << format;
        // ASSERT rather than EXPECT: one wrong rule would otherwise report thousands of values.
        for (double v : values) ASSERT_EQ(direct(f, v), printed(format.c_str(), v)) << format << " " << v;
        // Infinities and NaN are refused by put(), although the format itself is usable. A caller
        // therefore has to check the result of each put() as well as usable().
        for (double v : {HUGE_VAL, -HUGE_VAL, std::nan("")}) EXPECT_EQ(direct(f, v), "(refused)") << format;
    }
}

TEST(DirectFormat, IntegersAndTextsAsPrintfWritesThem) {
    // The smallest long long has no positive counterpart, so an implementation that negates before
    // taking digits would overflow on it. 2147483648 is one more than a 32-bit int can hold.
    const long long integers[] = {0,
                                  1,
                                  -1,
                                  42,
                                  -123456,
                                  2147483648LL,
                                  std::numeric_limits<long long>::max(),
                                  std::numeric_limits<long long>::min()};
    for (const char *format : {"%lld", "%ld", "%5lld", "%-7lld", "%lli", "n%lld;", "%30lld"}) {
        const DirectFormat f(format, DirectFormat::INTEGER);
        ASSERT_TRUE(f.usable()) << format;
        for (long long v : integers) EXPECT_EQ(direct(f, v), printed(format, v)) << format << " " << v;
    }
    // Longer than the 1024 bytes that direct() offers by default, but short enough for the 2048
    // bytes of printed().
    const std::string longText(1500, 'w');
    // The precision cuts the text before the width pads it: "abcdefgh" under [%-4.3s] gives "[abc
    // ]", and %.0s writes nothing at all.
    for (const char *format : {"%s", "%-6s", "%6s", "%.2s", "[%-4.3s]", "%.0s"}) {
        const DirectFormat f(format, DirectFormat::TEXT);
        ASSERT_TRUE(f.usable()) << format;
        for (const char *v : {"", "a", "abc", "a b", "abcdefgh"}) EXPECT_EQ(direct(f, v), printed(format, v)) << format;
    }
    // A cell that the buffer cannot hold whole goes to printf, which cuts it.
    EXPECT_EQ(direct(DirectFormat("%s", DirectFormat::TEXT), longText.c_str()), "(refused)");
    // Room is needed for the terminator too: "abcd" takes 5 bytes and is refused at 4, while "abc"
    // takes exactly 4 and fits.
    EXPECT_EQ(direct(DirectFormat("%s", DirectFormat::TEXT), "abcd", 4), "(refused)");
    EXPECT_EQ(direct(DirectFormat("%s", DirectFormat::TEXT), "abc", 4), "abc");
    // The padded width counts, not the digits: 1.000 is filled up to 8 characters and needs 9
    // bytes.
    EXPECT_EQ(direct(DirectFormat("%8.3f", DirectFormat::REAL), 1.0, 8), "(refused)");
}

// Formats with anything printf alone does right (other flags, a precision
// for an integer, a second conversion, "%%", the wrong letter or length for
// the value passed) are not taken.
TEST(DirectFormat, RefusesWhatOnlyPrintfDoes) {
    struct Case {
        const char *format;
        DirectFormat::Kind kind;
    };
    // Whether a format is taken depends on the kind as well: %lld is usable as INTEGER in the test
    // above and refused as REAL here. "plain" has no conversion at all, and "%" ends before its
    // letter.
    for (const Case &c :
         {Case{"%+d", DirectFormat::INTEGER}, Case{"% lld", DirectFormat::INTEGER},
          Case{"%05lld", DirectFormat::INTEGER}, Case{"%.3lld", DirectFormat::INTEGER},
          Case{"%hd", DirectFormat::INTEGER}, Case{"%x", DirectFormat::INTEGER},
          Case{"%lld%lld", DirectFormat::INTEGER}, Case{"%%%lld", DirectFormat::INTEGER},
          Case{"%#g", DirectFormat::REAL}, Case{"%010.3f", DirectFormat::REAL}, Case{"%E", DirectFormat::REAL},
          Case{"%Lf", DirectFormat::REAL}, Case{"%lld", DirectFormat::REAL}, Case{"%ls", DirectFormat::TEXT},
          Case{"%d", DirectFormat::TEXT}, Case{"plain", DirectFormat::TEXT}, Case{"%", DirectFormat::TEXT}})
        EXPECT_FALSE(DirectFormat(c.format, c.kind).usable()) << c.format;
}
