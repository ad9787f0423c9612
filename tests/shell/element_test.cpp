// Element access through typed handles: single values of every element type
// set and read as text, the "*" forms, print formats, matrix indices, texts,
// raw bytes as hexadecimal and byte-string replacement.
#include <gtest/gtest.h>

#include "shellrun.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// Runs the script and gives its standard output as lines.
std::vector<std::string> outputOf(const std::string &script, std::string *err = nullptr) {
    // Every call gets a directory of its own, so scripts cannot pass files to one another.
    TempDir dir;
    const auto r = runScript(dir, script);
    EXPECT_RAN(r);
    if (err) *err = r.err;
    return lines(r.out);
}

// One row of the type table: the text to store and the two forms in which it must come back.
struct TypeCase {
    const char *type;
    const char *value;
    const char *read;  // as getPtrVal prints it
    const char *hex;   // the element's bytes, as getBinary gives them
    // GoogleTest finds this function by its name and uses it to show the parameter in failure
    // messages.
    friend void PrintTo(const TypeCase &c, std::ostream *os) { *os << c.type << " " << c.value; }
};

class ElementType : public ::testing::TestWithParam<TypeCase> {};

// Each value goes into element 1 of a byte buffer read as that type; its
// bytes show how it was stored.
TEST_P(ElementType, ValueIsStoredInTheTypeAndPrintedBack) {
    const TypeCase &c = GetParam();
    // The 32 bytes are zeroed first and have room for element 1 of the widest types, bytes 8 to
    // 15. The value is read back twice: through the typed handle, and as raw bytes from a handle
    // moved on by one element size.
    const auto out =
        outputOf(std::string("set b [sysMalloc 32 byte]\nsetBinary $b 32 [string repeat 00 32]\n") +
                 "puts [setPtrVal $b 1 {" + c.value + "} " + c.type + "]\n" + "puts [getPtrVal $b 1 " + c.type + "]\n" +
                 "puts [getBinary [incrPtr $b 1 $sizeof(" + c.type + ")] $sizeof(" + c.type + ")]\n");
    EXPECT_EQ(out, (std::vector<std::string>{"0", c.read, c.hex}));
}

// The hex texts list the lowest address first, so they hold for a little-endian machine:
// 4000000000 is EE6B2800 and appears as 00286BEE. The byte case wraps, 300 - 256 = 44, or 2C. The
// ulong case is the largest 64-bit value, which a detour through a double or a signed long would
// not preserve.
INSTANTIATE_TEST_SUITE_P(
    Types, ElementType,
    ::testing::Values(TypeCase{"char", "A", "A", "41"}, TypeCase{"uchar", "z", "z", "7A"},
                      TypeCase{"byte", "300", "44", "2C"}, TypeCase{"int", "-5", "-5", "FBFFFFFF"},
                      TypeCase{"short", "-2", "-2", "FEFF"}, TypeCase{"ushort", "65535", "65535", "FFFF"},
                      TypeCase{"uint", "4000000000", "4000000000", "00286BEE"},
                      TypeCase{"long", "-1234567890123", "-1234567890123", "35FB048EE0FEFFFF"},
                      TypeCase{"ulong", "18446744073709551615", "18446744073709551615", "FFFFFFFFFFFFFFFF"},
                      TypeCase{"float", "1.5", "1.500000", "0000C03F"},
                      TypeCase{"double", "-0.25", "-0.250000", "000000000000D0BF"}));

// Covers the default type taken from the handle, an explicit type word, and the star forms, which
// address element 0.
TEST(Element, FloatOffsetsTypeWordsAndStarForms) {
    // A type word reinterprets the stored bits and converts nothing: 1.5 is 3FC00000 as a float
    // and so reads as the int 1069547520. Offsets may be negative: from a handle moved on by 4,
    // offset -1 is element 3. Storing text that is no number still returns 0 but leaves the old
    // 1.5 in place.
    const auto out = outputOf(R"tcl(
set p [sysMalloc 8 float]
vsSet $p 0 8
puts [setPtrVal $p 2 1.5]
puts [getPtrVal $p 2]
puts [getPtr $p 2 int]
puts [setPtr *$p 9.5]
puts [getPtr *$p]
puts [getPtrVal *$p int]
setPtrVal [incrPtr $p 4] -1 -3.25
puts [getPtrVal $p 3]
puts [setPtrVal $p 2 notANumber]
puts [getPtrVal $p 2]
puts [getPtrVal $p]
)tcl");
    const std::vector<std::string> expected = {"0",          "1.500000",  "1069547520", "0",        "9.500000",
                                               "1092091904", "-3.250000", "0",          "1.500000", "9.500000"};
    EXPECT_EQ(out, expected);
}

TEST(Element, PointerTypePrintsTheElementAddress) {
    // For this type a read gives the address of the element, not its content, so the stored 77
    // never appears. The handle's text carries the base address in decimal, and element 1 lies 8
    // bytes after it.
    const auto out = outputOf(R"tcl(
set p [sysMalloc 4 ptr]
setPtrVal $p 1 77
scan $p ptr008_%lu base
puts [expr {[getPtrVal $p 1] - $base}]
puts [getPtrValFmt $p 1 %lx]
puts [format %lx [expr {$base + 8}]]
)tcl");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "8");
    EXPECT_EQ(out[1], out[2]);
}

TEST(Element, PrintFormatsMustSuitTheType) {
    std::string err;
    // A format is accepted when it has exactly one conversion and that conversion suits the
    // element type. Text around it is allowed, as in n=%d. The loop tries an integer and a string
    // conversion on a double, two conversions, and %% which converts nothing; the last line tries
    // %f on an int.
    const auto out = outputOf(R"tcl(
set p [sysMalloc 2 double]
setPtrVal $p 0 2.5
setPtrVal $p 1 255 double
puts [getPtrValFmt $p 0]
puts [getPtrValFmt $p 0 {%8.3f|}]
puts [getPtrValFmt $p 0 %e]
set i [sysMalloc 1 int]
setPtrVal $i 0 255
puts [getPtrValFmt $i 0 %04x]
puts [getPtrValFmt *$i {n=%d}]
foreach f {%d %s {%f %f} %%} { puts "$f [catch {getPtrValFmt $p 0 $f}]" }
puts "int %f [catch {getPtrValFmt $i 0 %f}]"
)tcl",
                              &err);
    const std::vector<std::string> expected = {"2.500000", "   2.500|", "2.500000e+00", "00ff", "n=255",
                                               "%d 1",     "%s 1",      "%f %f 1",      "%% 1", "int %f 1"};
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(contains(err, "GetValFmt Error.")) << err;
}

TEST(Element, RefusalsTouchNoMemory) {
    std::string err;
    // The handle flt004_0 has a valid type but a null address, and both reading and writing
    // through it are refused. The final read still finds 4, which shows that the store with the
    // bad type word did not write its 1.
    const auto out = outputOf(R"tcl(
set p [sysMalloc 2 float]
setPtrVal $p 0 4
puts [catch {setPtrVal $p 0 1 xyz}]
puts [catch {getPtrVal flt004_0}]
puts [catch {setPtrVal flt004_0 0 1}]
puts [catch {getPtrVal $p 0 7}]
puts [getPtrVal $p 0]
)tcl",
                              &err);
    EXPECT_EQ(out, (std::vector<std::string>{"1", "1", "1", "1", "4.000000"}));
    EXPECT_TRUE(contains(err, "Pointer Error: bad type xyz.")) << err;
    EXPECT_TRUE(contains(err, "Pointer Error: bad type 7.")) << err;
}

TEST(Element, MatrixIndicesRunFirstIndexFastest) {
    std::string err;
    // The element number is the first index plus the second times the first size: {1 2} in {4 3}
    // is 1 + 2 * 4 = 9, and {3 1} is 3 + 4 = 7. With the type short, {1 1} is the fifth 2-byte
    // element, the upper half of the int 2, and so reads 0. One index for two sizes and a size
    // that is no number are both refused.
    const auto out = outputOf(R"tcl(
set p [sysMalloc 12 int]
vsSet [sysMalloc 1 float] 0 1
for {set k 0} {$k < 12} {incr k} { setPtrVal $p $k $k }
puts [getMatVal $p {4 3} {1 2}]
puts [setMatVal $p {4 3} {3 1} -7]
puts [getPtrVal $p 7]
puts [getMatVal $p {4 3} {1 1} short]
puts [catch {getMatVal $p {4 3} {1}}]
puts [catch {getMatVal $p {4 x} {1 2}}]
)tcl",
                              &err);
    EXPECT_EQ(out, (std::vector<std::string>{"9", "0", "-7", "0", "1", "1"}));
    EXPECT_TRUE(contains(err, "Matrix: mismatched size/index list.")) << err;
}

TEST(Element, Texts) {
    // The words after the offset are joined by a space, and reading stops at the terminating zero
    // even when more characters are asked for. Writing "ab" at the start puts its zero on byte 2,
    // over the h of "hello", so a read from byte 3 still finds "ello".
    const auto out = outputOf(R"tcl(
set c [sysMalloc 64 char]
puts [setPtrStr $c 2 hello world]
puts [getPtrStr $c 2 100]
puts [getPtrStr $c 8 3]
puts "<[getPtrStr *$c]>"
setPtrStr *$c ab
puts [getPtrStr *$c 100]
puts [getPtrStr [incrPtr $c 3] 0 4]
)tcl");
    EXPECT_EQ(out, (std::vector<std::string>{"0", "hello world", "wor", "<>", "ab", "ello"}));
}

TEST(Element, HexadecimalBytes) {
    std::string err;
    // Digits are accepted in either case and printed in upper case. The count is in elements of
    // the handle's type, so one short takes four digits, and the bytes 34 12 make 0x1234 = 4660.
    // Too few digits are refused before anything is stored, as the unchanged last read shows.
    const auto out = outputOf(R"tcl(
set b [sysMalloc 4 byte]
setBinary $b 4 0aFF10c3
puts [getBinary $b 2]
puts "[getPtrVal $b 0] [getPtrVal $b 1] [getPtrVal $b 3]"
set s [sysMalloc 2 short]
setBinary $s 1 3412
puts [getPtrVal $s 0]
puts [catch {setBinary $b 4 0AFF}]
puts [getBinary $b 4]
)tcl",
                              &err);
    EXPECT_EQ(out, (std::vector<std::string>{"0AFF", "10 255 195", "4660", "1", "0AFF10C3"}));
    EXPECT_TRUE(contains(err, "setBinary Error: hexData holds fewer than 8 digits.")) << err;
}

TEST(Element, ReplaceFindsTheFirstMatchBeforeTheEnd) {
    // The calls change one text in turn, so their order matters. The return value is the offset of
    // the replacement, or -1. "gh" at offset 6 ends on the last of the 8 counted bytes and is
    // expected to give -1. An empty search text replaces right at the given offset, turning
    // abXYefgh into abXZZfgh. Starting at offset 1 misses the "ab" at 0.
    const auto out = outputOf(R"tcl(
set c [sysMalloc 9 char]
setPtrStr *$c abcdefgh
puts [replPtr $c 8 cd XY]
puts [getPtrStr *$c 20]
puts [replPtr $c 8 qq XY]
puts [replPtr $c 8 gh ZZ]
puts [replPtr $c 8 "" ZZ 3]
puts [getPtrStr *$c 20]
puts [replPtr $c 8 ab Q 1]
)tcl");
    EXPECT_EQ(out, (std::vector<std::string>{"2", "abXYefgh", "-1", "-1", "3", "abXZZfgh", "-1"}));
}

TEST(Element, UsageTexts) {
    TempDir dir;
    // Too few arguments and -help are handled alike: the usage goes to standard error and the
    // result is empty, without a Tcl error. Tcl runs the bracketed commands from left to right,
    // which fixes the order of the usage lines.
    const auto r = runScript(dir, R"tcl(
puts "<[getPtr]> <[setPtrStr -help]> <[setMatVal a b c]> <[replPtr a b c]> <[incrPtr]>"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "<> <> <> <> <>\n");
    const std::vector<std::string> expected = {
        "getPtr  ptr [offset type]",
        "getPtr *ptr [type]",
        "setPtrStr  ptr offset string",
        "setPtrStr *ptr string",
        "setMatVal ptr sizeList indexList value [type]",
        "replPtr ptr wordCount searchStr replStr [offset]",
        "incrPtr ptr [incrCount wordSize]",
    };
    EXPECT_EQ(lines(r.err), expected);
}

}  // namespace
