// Handle texts: typed handles read field by field (prefix, size, address)
// and written back, through the commands that step a handle; object handles
// read and written directly.
#include <gtest/gtest.h>

#include "shellrun.h"
#include "tcl/ptrstr.h"

using namespace shelltest;
using vltest::TempDir;

namespace {

// One call of incrPtr. The words are pasted into the script unquoted, so one string can carry the
// handle, the step and an element size as separate arguments.
struct HandleCase {
    // Becomes the suffix of the test name, so it must be unique and hold just letters, digits or
    // underscores.
    const char *name;
    const char *words;  // arguments of incrPtr
    const char *result;
    const char *message;  // on standard error when the handle is refused
    // GoogleTest finds this by argument-dependent lookup and prints the arguments when a case
    // fails, instead of a dump of the struct's bytes.
    friend void PrintTo(const HandleCase &c, std::ostream *os) { *os << c.words; }
};

// The parameterized suite is registered as Cases/HandleText, so the plain tests below can use the
// suite name HandleText without a clash.
class HandleText : public ::testing::TestWithParam<HandleCase> {};

TEST_P(HandleText, ReadAndWrittenBack) {
    const HandleCase &c = GetParam();
    TempDir dir;
    // The first output line is the catch code, the second the new handle, or an empty line if the
    // handle is refused.
    const auto r = runScript(dir, std::string("puts [catch {incrPtr ") + c.words + "} result]\nputs $result\n");
    EXPECT_RAN(r);
    // An empty message marks a case that must succeed.
    const bool refused = *c.message != '\0';
    EXPECT_EQ(r.out, std::string(refused ? "1\n" : "0\n") + c.result + "\n");
    if (refused) {
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
}

// A handle is cut at fixed widths: three characters of prefix, three of size, one separator, then
// the address. So flt4_123 splits into flt, "4_1" (read as 4), "2" and the address 3. A step
// counts elements of the written size: flt002_100 moves 3 x 2 to 106, though the result carries
// the type's own size, 004. A third argument replaces that size, as in 100 + 3 x 1 = 103. Type 007
// parses but has no prefix to write back, so the result is 0 without an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandleText,
    ::testing::Values(HandleCase{"plain", "flt004_1234 0", "flt004_1234", ""},
                      HandleCase{"starAndZeroAddress", "*dbl008_0 0", "dbl008_0", ""},
                      HandleCase{"prefixInCapitals", "FLT004_1 0", "flt004_1", ""},
                      HandleCase{"prefixAsNumber", "005004_1 0", "flt004_1", ""},
                      HandleCase{"fixedWidthFields", "flt4_123 0", "flt004_3", ""},
                      HandleCase{"stepsByElementSize", "flt004_100 3", "flt004_112", ""},
                      HandleCase{"stepsByGivenSize", "flt004_100 3 1", "flt004_103", ""},
                      HandleCase{"sizeAsWritten", "flt002_100 3", "flt004_106", ""},
                      HandleCase{"backwards", "dbl008_100 -2", "dbl008_84", ""},
                      HandleCase{"typeWithoutPrefix", "007004_5 0", "0", ""},
                      HandleCase{"badPrefix", "xyz004_1", "", "Pointer Error: bad prefix xyz."},
                      HandleCase{"shortPrefix", "fl", "", "Pointer Error: bad prefix fl."},
                      HandleCase{"badSize", "fltabc_1", "", "Pointer Error: bad word size abc."},
                      HandleCase{"noAddress", "flt004_", "", "Pointer Error: bad pointer content ."},
                      HandleCase{"endsInSize", "flt004", "", "Pointer Error: bad pointer content ."},
                      HandleCase{"addressNotNumber", "flt004_x12", "", "Pointer Error: bad pointer content x12."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HandleText, BadPrefixListsTheValidPrefixes) {
    TempDir dir;
    const auto r = runScript(dir, "catch {incrPtr xyz004_1}\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(contains(r.err, "Keyword Error: bad value for 'Pointer'; Valid Options:")) << r.err;
    // The blanks around each prefix make it match as a separate entry of the list, not as part of
    // another word.
    for (const char *prefix : {" ptr ", " chr ", " byt ", " dbl ", " uln "}) EXPECT_TRUE(contains(r.err, prefix));
}

TEST(HandleText, IncrPtrVarUpdatesTheVariableInItsScope) {
    TempDir dir;
    // Inside the procedure p is a local variable, 40 + 2 x 4 = 48; q is a global one, 10 - 1 x 2 =
    // 8. A name that does not exist raises an error and is not created silently.
    const auto r = runScript(dir, R"tcl(
proc step {} { set p int004_40; incrPtrVar p 2; return $p }
puts [step]
set q shr002_10
incrPtrVar q -1
puts $q
puts [catch {incrPtrVar nothere} message]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "int004_48\nshr002_8\n1\n");
    EXPECT_TRUE(contains(r.err, "incrPtrVar Error: no such variable nothere")) << r.err;
}

TEST(HandleText, ParserResetsItsOutputsOnEveryFailure) {
    void *address = reinterpret_cast<void *>(1);
    // The outputs start with values that no check below expects, so an output the parser left
    // untouched would show.
    int type = 9, size = 9;
    EXPECT_EQ(vl::parsePtrName("fltabc_1", &address, &type, &size), 1);
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(type, 5);  // the prefix had been read
    EXPECT_EQ(size, 0);
    // A null text fails before any prefix is read, so the type comes back as -1 and not as the 5
    // left by the previous call.
    EXPECT_EQ(vl::parsePtrName(nullptr, &address, &type, &size), 1);
    EXPECT_EQ(type, -1);
    // The leading star is skipped, and the address is read as decimal.
    EXPECT_EQ(vl::parsePtrName("*dbl008_77", &address, &type, &size), 0);
    EXPECT_EQ(address, reinterpret_cast<void *>(77));
    EXPECT_EQ(type, 6);
    EXPECT_EQ(size, 8);
}

TEST(HandleText, ObjectHandles) {
    EXPECT_EQ(vl::str2ptr(nullptr), nullptr);
    EXPECT_EQ(vl::str2ptr(""), nullptr);
    EXPECT_EQ(vl::str2ptr("."), nullptr);
    EXPECT_EQ(vl::str2ptr(".123"), nullptr);
    EXPECT_EQ(vl::str2ptr("abc"), nullptr);
    // Digits are read up to the first other character; the texts above, which do not start with a
    // digit, give a null pointer.
    EXPECT_EQ(vl::str2ptr("12abc"), reinterpret_cast<void *>(12));
    char text[vl::HANDLE_TEXT_LENGTH + 1];
    int local = 0;
    vl::Ptr2str(&local, text);
    EXPECT_EQ(vl::str2ptr(text), &local);
    // The largest 64-bit address takes 20 digits, so the buffer length must allow for at least
    // that many plus the terminator. It must also print as unsigned, not as -1.
    vl::Ptr2str(reinterpret_cast<void *>(UINTPTR_MAX), text);
    EXPECT_STREQ(text, "18446744073709551615");
}

TEST(HandleText, BuildRefusesATypeWithoutPrefix) {
    char text[vl::PTR_NAME_LENGTH + 1] = "unchanged";
    // Type 7 has no prefix. The refusal is reported by the return value, and the caller's text
    // stays as it was.
    EXPECT_EQ(vl::buildPtrName(text, nullptr, 7), 1);
    EXPECT_STREQ(text, "unchanged");
    // The size field 008 follows from type 20, as no size is passed. With 20 address digits the
    // text is 27 characters long, which PTR_NAME_LENGTH has to cover.
    EXPECT_EQ(vl::buildPtrName(text, reinterpret_cast<void *>(UINTPTR_MAX), 20), 0);
    EXPECT_STREQ(text, "uln008_18446744073709551615");
}

}  // namespace
