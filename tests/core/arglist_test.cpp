/*
 * Checks the list getters of the argument library, which gather the run of words after a flag into
 * numbers, strings or a caller's buffer, and the parser for position ranges. The tests build an
 * Args vector, hand it to a getter and compare the values, the count and the shared status
 * vl::badFlag. To learn which words a getter consumed, they wrap the call in unusedAfter, which
 * reads the library's own report of leftovers. Arrays and string lists that a getter allocates are
 * given back by the test itself, with the size or count that the getter reported.
 */
#include "core/arglist.h"
#include "core/cmndargs.h"
#include "core/memory.h"

#include "args.h"
#include "capture.h"
#include "tally.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using vltest::StreamCapture;

using vltest::Args;

using vltest::inUse;

// The unused-word report after a getter, under ALL checking: shows exactly
// which positions the getter consumed.
class ListArgs : public ::testing::Test {
protected:
    // initArgs has to come first, because it starts the bookkeeping in which the getter's words
    // are marked; checkArgs then reports what stayed unmarked. The capture starts after the
    // getter, so a message printed by the getter itself does not get into the result.
    std::string unusedAfter(const Args &w, const std::function<void()> &getter) {
        vl::initArgs(w.argc(), w.argv(), vl::ARGCHECK_ALL);
        getter();
        StreamCapture err;
        vl::checkArgs(w.argc(), w.argv());
        std::string text = err.text();
        std::string words;
        // The marker is four characters long but only three are skipped, which keeps the blank
        // before the first word: a report line holding ' -next 9 ' in quotes becomes " -next 9;".
        // The semicolon separates several reports.
        for (size_t at = text.find("  ' "); at != std::string::npos; at = text.find("  ' ", at + 1))
            words += text.substr(at + 3, text.find(" '\n", at) - at - 3) + ";";
        return words;
    }
    // The bookkeeping is process-wide, and the test's local Args vectors are already destroyed
    // when this runs, so it must end before another test starts.
    void TearDown() override { vl::nullArgs(); }
};

// Five words give seven values, since "4.5 x 6" is split at its blanks. Reading as integers cuts
// 4.5 to 4 and -.5 to 0, and the token x counts as 0 instead of ending the run.
TEST_F(ListArgs, NumericRunsEndAtTheNextFlag) {
    // -3 and -.5 are values; a quoted word holds several tokens.
    Args w({"prog", "-list", "1", "2", "-3", "4.5 x 6", "-.5", "-next", "9"});
    int count = 0;
    int *ints = nullptr;
    EXPECT_EQ(unusedAfter(w, [&] { ints = vl::iListArg(w.argc(), w.argv(), "-list", &count); }), " -next 9;");
    ASSERT_EQ(count, 7);
    EXPECT_EQ(std::vector<int>(ints, ints + count), (std::vector<int>{1, 2, -3, 4, 0, 6, 0}));
    // The release takes a size in bytes: seven values of 4 bytes, 28 in all.
    vl::unAlloc64("listArg", ints, count * 4);

    float *floats = vl::rListArg(w.argc(), w.argv(), "-list", &count);
    ASSERT_EQ(count, 7);
    EXPECT_EQ(std::vector<float>(floats, floats + count), (std::vector<float>{1, 2, -3, 4.5f, 0, 6, -0.5f}));
    vl::unAlloc64("listArg", floats, count * 4);

    Args quoted({"prog", "-r", "1.5 2.5 3.5"});
    floats = vl::rListArg(quoted.argc(), quoted.argv(), "-r", &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(floats[2], 3.5f);
    vl::unAlloc64("listArg", floats, count * 4);
}

// An empty run and an absent flag both give a null array and a count of 0; vl::badFlag tells them
// apart, 0 for the flag that was found and 1 for the missing one.
TEST_F(ListArgs, EmptyAndAbsentRuns) {
    Args w({"prog", "-empty", "-other", "5"});
    int count = 9;
    EXPECT_EQ(vl::iListArg(w.argc(), w.argv(), "-empty", &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(vl::badFlag, 0);
    // This getter points into argv itself, to the slot after the flag. The flag is at 1, so the
    // result is argv + 2 even with no words in the run, and null is left to mean an absent flag.
    const char *const *entry = vl::ptrListArg(w.argc(), w.argv(), "-empty", &count);
    EXPECT_EQ(entry, w.argv() + 2);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(vl::badFlag, 0);

    count = 9;
    EXPECT_EQ(vl::rListArg(w.argc(), w.argv(), "-absent", &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(vl::badFlag, 1);
    EXPECT_EQ(vl::sListArg(w.argc(), w.argv(), "-absent", &count), nullptr);
    EXPECT_EQ(vl::strListArg(w.argc(), w.argv(), "-absent", &count), nullptr);
    EXPECT_EQ(vl::ptrListArg(w.argc(), w.argv(), "-absent", &count), nullptr);
    EXPECT_EQ(vl::charListArg(w.argc(), w.argv(), "-absent", nullptr, 0), -1);
    EXPECT_EQ(vl::badFlag, 1);
}

// The limit bounds what is stored, not what is consumed: with a limit of 2 the word 30 is marked
// as used, yet sizes[2] keeps its -1. The return value is the number stored.
TEST_F(ListArgs, FixedArraysKeepDefaultsAndConsumeTheWholeRun) {
    Args w({"prog", "-size", "10", "20", "30", "-f", "0.5"});
    int sizes[4] = {-1, -1, -1, -1};
    EXPECT_EQ(unusedAfter(w, [&] { EXPECT_EQ(vl::intArgDN(w.argc(), w.argv(), "-size", sizes, 2), 2); }), " -f 0.5;");
    EXPECT_EQ(sizes[1], 20);
    EXPECT_EQ(sizes[2], -1);

    // One word for three slots fills f[0] and leaves the other defaults.
    float f[3] = {7, 7, 7};
    EXPECT_EQ(vl::fltArgDN(w.argc(), w.argv(), "-f", f, 3), 1);
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], 7.0f);
    EXPECT_EQ(vl::fltArgDN(w.argc(), w.argv(), "-none", f, 3), -1);
    EXPECT_EQ(vl::badFlag, 1);

    vl::badFlag = 5;  // the guards return before searching
    EXPECT_EQ(vl::intArgDN(w.argc(), w.argv(), "-size", nullptr, 2), -1);
    EXPECT_EQ(vl::intArgDN(w.argc(), w.argv(), "-size", sizes, 0), -1);
    EXPECT_EQ(vl::badFlag, 5);
}

TEST_F(ListArgs, TextListsOfTokensAndOfWholeWords) {
    Args w({"prog", "-names", "HN N", "CA", "-x"});
    // Taken before the first list is built, so that the comparison at the end shows whether
    // freeStrList gave back both lists completely.
    const long before = inUse();
    int count = 0;
    char **tokens = vl::sListArg(w.argc(), w.argv(), "-names", &count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(tokens[0], "HN");
    EXPECT_STREQ(tokens[1], "N");
    EXPECT_STREQ(tokens[2], "CA");
    EXPECT_EQ(tokens[3], nullptr);
    vl::freeStrList(tokens, count);

    char **words = vl::strListArg(w.argc(), w.argv(), "-names", &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(words[0], "HN N");
    EXPECT_STREQ(words[1], "CA");
    EXPECT_EQ(words[2], nullptr);
    vl::freeStrList(words, count);
    EXPECT_EQ(inUse(), before);
}

// The second form reads just the one word after the flag and splits it into tokens, so "-1 -2.5"
// yields two values from a single argument.
TEST_F(ListArgs, SingleWordListTakesWhateverFollows) {
    Args w({"prog", "-v", "-1 -2.5", "-w"});
    int count = 0;
    float *values = nullptr;
    EXPECT_EQ(unusedAfter(w, [&] { values = vl::rListArg2(w.argc(), w.argv(), "-v", &count); }), " -w;");
    ASSERT_EQ(count, 2);
    EXPECT_EQ(values[0], -1.0f);
    EXPECT_EQ(values[1], -2.5f);
    vl::unAlloc64("listArg", values, count * 4);

    Args flagged({"prog", "-v", "-x 3"});
    values = vl::rListArg2(flagged.argc(), flagged.argv(), "-v", &count);
    ASSERT_EQ(count, 2);  // a word that looks like a flag is still read
    EXPECT_EQ(values[1], 3.0f);
    vl::unAlloc64("listArg", values, count * 4);

    EXPECT_EQ(vl::rListArg2(w.argc(), w.argv(), "-w", &count), nullptr);
    EXPECT_EQ(count, 0);
}

// The joined text "abc def ghi" has 11 characters and needs 12 bytes with its terminator. At size
// 11 the last word is dropped whole, at 4 "abc" just fits, and at 3 nothing does. Words left out
// stay unmarked and show up in the report.
TEST_F(ListArgs, JoiningWordsStopsBeforeTheBufferFills) {
    Args w({"prog", "-t", "abc", "def", "ghi", "-u"});
    struct Case {
        int size;
        int joined;
        const char *text;
        const char *unused;
    };
    for (const Case &c : {Case{12, 3, "abc def ghi", " -u;"}, Case{11, 2, "abc def", " ghi -u;"},
                          Case{4, 1, "abc", " def ghi -u;"}, Case{3, 0, "", " abc def ghi -u;"}}) {
        SCOPED_TRACE(c.size);
        char buffer[16];
        // The filler makes a stray write visible; the largest size is 12, so buffer[c.size] is
        // still inside the 16 bytes.
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(
            unusedAfter(w, [&] { EXPECT_EQ(vl::charListArg(w.argc(), w.argv(), "-t", buffer, c.size), c.joined); }),
            c.unused);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[c.size], 'z');  // nothing written past the given size
    }
}

// Three words are joined up to the end of the line, including -l. The text "ls -l x y" has 9
// characters, so a buffer of 8 is refused as a whole and keeps its contents, where charListArg
// would store the words that fit.
TEST_F(ListArgs, RestOfTheLineIncludesFlags) {
    Args w({"prog", "-a", "1", "-cmd", "ls", "-l", "x y"});
    char buffer[32] = "unchanged";
    EXPECT_EQ(vl::strListArgDEnd(w.argc(), w.argv(), "-cmd", buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "ls -l x y");

    char small[8] = "keep";
    StreamCapture err;
    EXPECT_EQ(vl::strListArgDEnd(w.argc(), w.argv(), "-cmd", small, sizeof small), 0);
    EXPECT_EQ(err.text(), "Argument Error: the words after -cmd are longer than 7 characters.\n");
    EXPECT_STREQ(small, "keep");

    Args last({"prog", "-cmd"});
    EXPECT_EQ(vl::strListArgDEnd(last.argc(), last.argv(), "-cmd", small, sizeof small), 0);
    EXPECT_EQ(vl::strListArgDEnd(w.argc(), w.argv(), "-none", small, sizeof small), 0);
    EXPECT_EQ(vl::strListArgDEnd(w.argc(), w.argv(), "-cmd", nullptr, 8), 0);
    EXPECT_STREQ(small, "keep");
}

// The result counts the positions switched on within 1 to 10. "3", "7-9" and "12" give 1 + 3 + 0 =
// 4; a reversed range works like a forward one, "-5" means 1 to 5, and "x" and "0" add nothing.
TEST_F(ListArgs, PositionListsWithRanges) {
    struct Case {
        std::vector<std::string> words;
        std::string slots;  // '1' on, '.' off, for positions 1..10
        int result;
    };
    const Case cases[] = {
        {{"3", "7-9", "12"}, "..1...111.", 4},
        {{"9-7"}, "......111.", 3},
        {{"5-"}, "....1.....", 1},
        {{"-5"}, "11111.....", 5},
        {{"2 4", "x", "0", "10-99"}, ".1.1.....1", 3},
        {{"8-6-1"}, ".....111..", 3},
        {{}, "..........", 0},
    };
    for (const Case &c : cases) {
        std::vector<std::string> words = {"prog", "-bad"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // This flag ends the run; in the case without words it follows -bad directly.
        words.push_back("-next");
        Args w(words);
        SCOPED_TRACE(c.slots);
        int list[10];
        // The list starts uninitialised and the on and off values are unusual, so a slot that the
        // parser failed to write would most likely appear as '?'.
        EXPECT_EQ(vl::parseLocList(w.argc(), w.argv(), "-bad", list, 10, 7, -7), c.result);
        std::string slots;
        for (int v : list) slots += v == 7 ? '1' : v == -7 ? '.' : '?';
        EXPECT_EQ(slots, c.slots);
    }

    Args absent({"prog", "-other", "3"});
    int list[4] = {1, 1, 1, 1};
    EXPECT_EQ(vl::parseLocList(absent.argc(), absent.argv(), "-bad", list, 4, 1, 0), 0);
    EXPECT_EQ(list[0], 0);  // cleared to the off value all the same
    EXPECT_EQ(vl::badFlag, 1);
}

}  // namespace
