// Symbol tables: the hash against values worked out by hand, chaining and
// depths, typed values and their ownership, and the shell's hashCode command.
#include "molecule/hsymbol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "pdbfixture.h"
#include "shellrun.h"

namespace {

using namespace vl;
using moltest::tallyInUse;

// The hash builds h*16 + character, folds the top four bits back in and then reduces modulo n. For
// "ABC" it passes through 65, 1106 and 17763, and 17763 - 70*253 = 53. An n of 0 has to give 0
// instead of dividing, and n = 1 leaves 0 as the one possible result.
TEST(SymbolHash, MatchesTheHandComputedValues) {
    const struct {
        const char *name;
        int n;
        int expected;
    } cases[] = {
        {"", 253, 0},
        {"CA", 0, 0},
        {"A", 253, 65},
        {"AB", 253, 94},          // 65*16 + 66 = 1106
        {"ABC", 253, 53},         // 1106*16 + 67 = 17763
        {"x\xE9", 100000, 1897},  // 120*16 - 23: the byte counts as signed
        {"\xE9", 253, 201},       // -23 wraps, the top nibble folds back: 268435225
        {"ABCDEFGHIJ", 1, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(hSymNameLoc(c.name, c.n), c.expected) << c.name << " " << c.n;
}

TEST(SymbolTable, DuplicatesChainAtTheHeadAndTheNewestIsFound) {
    const long before = tallyInUse();
    HSymTable *table = hSymTabAlloc(0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->size, kHSymDefaultSize);
    // Both entries carry the same name on purpose: hAddSym does not reuse an existing entry, it
    // links a new one in front of it.
    HSymEntry *first = hAddSym("CA", hSymInt, table);
    HSymEntry *second = hAddSym("CA", hSymInt, table);
    ASSERT_TRUE(first && second);
    first->value.slot.i = 1;
    second->value.slot.i = 2;
    EXPECT_EQ(table->count, 2);
    EXPECT_EQ(hFindSym("CA", table), second);
    // Depth is the distance from the head of the chain, so adding the second entry pushes the
    // first from 0 to 1.
    EXPECT_EQ(second->depth, 0);
    EXPECT_EQ(first->depth, 1);
    EXPECT_EQ(table->maxDepth, 1);
    EXPECT_GT(second->id, first->id);
    // The ID doubles as the yes/no answer, which is why 0 has to stay reserved for an absent name.
    EXPECT_EQ(hSymExists("CA", table), second->id);
    EXPECT_EQ(hSymExists("CB", table), 0);
    EXPECT_EQ(hFindSymID(table, first->id), first);
    // The last argument picks the match, counted from 1. One entry holds the value 1, so asking
    // for a second match gives null.
    EXPECT_EQ(hFindSymInt(table, 1, 1), first);
    EXPECT_EQ(hFindSymInt(table, 1, 2), nullptr);

    // Freeing a single entry must also unlink it and move those behind it up by one, or the next
    // lookup would walk into released memory.
    hSymFree(second);
    EXPECT_EQ(table->count, 1);
    EXPECT_EQ(first->depth, 0);
    EXPECT_EQ(table->maxDepth, 1);  // never lowered
    EXPECT_EQ(hFindSym("CA", table), first);
    // This makes a chain of two again, so that hSymTabFree has to follow the links and not just
    // free the bucket heads.
    hAddSym("CA", hSymInt, table);
    hSymTabFree(table);
    EXPECT_EQ(tallyInUse(), before);
}

TEST(SymbolTable, TypedValuesAndTheirTexts) {
    const long before = tallyInUse();
    HSymTable *table = hSymTabAlloc(7);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(hSetSymDbl("d", 2.5, table), 0);
    EXPECT_EQ(hSetSymFlt("f", 1.25f, table), 0);
    EXPECT_EQ(hSetSymInt("i", -7, table), 0);
    // 2^40 does not fit 32 bits, so a value stored or returned through an int would show up here.
    EXPECT_EQ(hSetSymLong("l", 1L << 40, table), 0);
    EXPECT_EQ(hSetSymStr("s", "first", table), 0);
    // The second set replaces the text in the existing entry: six calls leave five symbols, and
    // the closing tally shows that "first" was released.
    EXPECT_EQ(hSetSymStr("s", "second", table), 0);
    EXPECT_EQ(table->count, 5);

    double d = 0;
    float f = 0;
    int i = 0;
    long l = 0;
    char *s = nullptr;
    EXPECT_EQ(hGetSymDbl("d", table, &d), 1);
    EXPECT_EQ(hGetSymFlt("f", table, &f), 1);
    EXPECT_EQ(hGetSymInt("i", table, &i), 1);
    EXPECT_EQ(hGetSymLong("l", table, &l), 1);
    EXPECT_EQ(hGetSymStr("s", table, &s), 1);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(f, 1.25f);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(l, 1L << 40);
    EXPECT_STREQ(s, "second");
    // The length counts the terminator: six letters and the zero byte.
    EXPECT_EQ(hFindSym("s", table)->value.length, 7);
    EXPECT_EQ(hFindSymStr(table, "second", 1), hFindSym("s", table));
    EXPECT_EQ(hFindSymStr(table, "first", 1), nullptr);

    // A failed get returns 0 and leaves the caller's variable alone, so a default set beforehand
    // survives.
    int untouched = 42;
    EXPECT_EQ(hGetSymInt("missing", table, &untouched), 0);
    EXPECT_EQ(untouched, 42);

    EXPECT_STREQ(hSymVal2Str(hFindSym("d", table)), "2.500000");
    EXPECT_STREQ(hSymVal2Str(hFindSym("i", table)), "-7");
    EXPECT_STREQ(hSymVal2Str(hFindSym("l", table)), "1099511627776");
    EXPECT_STREQ(hSymVal2Str(hFindSym("s", table)), "second");
    EXPECT_STREQ(hSymVal2Str(nullptr), "NULL");

    // A double set on an int symbol: one notice per call, the type stays.
    testing::internal::CaptureStderr();
    hSetSymDbl("i", 3.0, table);
    hSetSymDbl("i", 4.0, table);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Symbol Notice: Type Clash for Symbol i\nSymbol Notice: Type Clash for Symbol i\n");
    EXPECT_EQ(hFindSym("i", table)->value.type, hSymInt);
    EXPECT_EQ(table->count, 5);

    // A number set on a text symbol must not lose or misfree the text.
    testing::internal::CaptureStderr();
    hSetSymInt("s", 5, table);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(hGetSymStr("s", table, &s), 1);
    EXPECT_STREQ(s, "second");

    hSymTabFree(table);
    EXPECT_EQ(tallyInUse(), before);
}

TEST(SymbolTable, DumpListsBucketsInOrder) {
    HSymTable *table = hSymTabAlloc(253);
    // The names go in against bucket order, so the sorted output can only come from walking the
    // buckets.
    hSetSymInt("AB", 3, table);  // bucket 94
    hSetSymInt("A", 2, table);   // bucket 65
    testing::internal::CaptureStdout();
    hSymDump(table);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Loc:   65  Depth:   0 Name: A                Value: 2\n"
              " Loc:   94  Depth:   0 Name: AB               Value: 3\n");
    hSymTabFree(table);
}

TEST(HashCodeCommand, GivesTheBucketOfAText) {
    vltest::TempDir dir;
    // A positive n reduces the hash, 0 gives 0 and a negative n returns it unreduced. Without n
    // the command prints its usage on the error stream and yields an empty text, and the script
    // goes on.
    const auto r = shelltest::runScript(dir, R"tcl(
puts [hashCode ABC 253]
puts [hashCode ABC 0]
puts [hashCode ABC -1]
puts "<[hashCode ABC]>"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "53\n0\n17763\n<>\n");
    EXPECT_TRUE(shelltest::contains(r.err, "Return A Modulo-n Hash Code for the given string:\n hashCode string n\n"))
        << r.err;
}

}  // namespace
