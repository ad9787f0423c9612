/*
 * Checks how command text is split into argument vectors, and how one stored regular expression is
 * compiled and run. Most splitting cases go through split(), which builds the null-ended line list
 * and turns the returned line pointer into an index. text2argv() keeps its vector between calls
 * until text2argvFree(), while str2argv() and str2argvC() hand out vectors that the caller
 * releases with str2argvFree(); differences in inUse() check both.
 */
#include "core/text2argv.h"
#include "core/memory.h"
#include "tally.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vltest::inUse;

using Args = std::vector<std::string>;

// Splits the given lines; returns the words and the index of the next line.
struct Split {
    int result = -1;
    Args words;
    long next = -1;
};

// Copies the texts into writable, zero-ended buffers because the call takes char pointers, and
// copies the words out before those buffers go.
Split split(std::vector<std::string> texts) {
    std::vector<std::vector<char>> storage;
    for (const auto &t : texts) storage.emplace_back(t.begin(), t.end()), storage.back().push_back('\0');
    std::vector<char *> lines;
    for (auto &s : storage) lines.push_back(s.data());
    lines.push_back(nullptr);
    int argc = -1;
    char **argv = nullptr, **next = nullptr;
    Split out;
    out.result = vl::text2argv(lines.data(), &argc, &argv, &next);
    for (int i = 0; i < argc; i++) out.words.emplace_back(argv[i]);
    EXPECT_EQ(argv[argc], nullptr);
    out.next = next - lines.data();
    return out;
}

TEST(Text2Argv, SplitsOneCommandLine) {
    struct Case {
        const char *line;
        Args words;
    };
    const Case cases[] = {
        {"sort -k 2 'my file'", {"sort", "-k", "2", "my file"}},
        {"  a\t'b c'd e  ", {"a", "b c", "d", "e"}},       // a character after the closing quote starts a word
        {"say \"hi there\"", {"say", "\"hi", "there\""}},  // double quotes are not special
        {"it's x\\y", {"it's", "x\\y"}},                   // quotes and backslashes inside a word
        {"\\ay \\'q r'", {"ay", "q r"}},                   // a leading backslash is skipped
        {"'' x", {"", "x"}},
        {"cut 'unterminated rest", {"cut", "unterminated rest"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Without a lone backslash at its end the first line is the whole command, even when a
        // quote is still open, so the second line must add no words.
        const Split s = split({c.line, "never read"});
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(s.words, c.words);
    }
}

TEST(Text2Argv, ContinuationLines) {
    Split s = split({"cmd a \\", "b c", "next x"});
    EXPECT_EQ(s.words, (Args{"cmd", "a", "b", "c"}));
    EXPECT_EQ(s.next, 2);

    // A newline after the backslash still continues the command; index 2 is then the closing null
    // pointer.
    s = split({"cmd a \\\n", "b"});
    EXPECT_EQ(s.words, (Args{"cmd", "a", "b"}));
    EXPECT_EQ(s.next, 2);

    // A backslash inside a word does not continue the command.
    s = split({"cmd a\\", "b"});
    EXPECT_EQ(s.words, (Args{"cmd", "a\\"}));
    EXPECT_EQ(s.next, 1);

    // Empty and blank lines are passed over.
    s = split({"", "   ", "cmd x", "other"});
    EXPECT_EQ(s.words, (Args{"cmd", "x"}));
    EXPECT_EQ(s.next, 3);
}

TEST(Text2Argv, FullVectorAndRelease) {
    std::string many;
    for (int i = 0; i < 600; i++) many += "w ";
    const Split s = split({"first \\", many});
    // 601 words are offered, but one of the 512 slots holds the closing null pointer, so 511 words
    // are kept and the result is 2.
    EXPECT_EQ(s.result, 2);
    EXPECT_EQ(s.words.size(), 511u);
    EXPECT_EQ(s.next, 1);  // the line that did not fit

    const long before = inUse();
    vl::text2argvFree();
    EXPECT_EQ(before - inUse(), 512 * static_cast<long>(sizeof(char *)));
    EXPECT_EQ(split({"a b"}).words, (Args{"a", "b"}));
    vl::text2argvFree();
}

TEST(Str2Argv, NewVectorsOfQuotedTokens) {
    const long before = inUse();
    int argc = -1;
    char **argv = nullptr;
    ASSERT_EQ(vl::str2argvC("cat", "a \"b c\"", &argc, &argv), 0);
    ASSERT_EQ(argc, 3);
    EXPECT_STREQ(argv[0], "cat");
    EXPECT_STREQ(argv[1], "a");
    EXPECT_STREQ(argv[2], "b c");
    EXPECT_EQ(argv[3], nullptr);
    vl::str2argvFree(argc, argv);

    ASSERT_EQ(vl::str2argv("x 'y z'  w", &argc, &argv), 0);
    ASSERT_EQ(argc, 3);
    EXPECT_STREQ(argv[1], "y z");
    EXPECT_EQ(argv[3], nullptr);
    vl::str2argvFree(argc, argv);
    EXPECT_EQ(inUse(), before);

    // A null text counts as success and resets both outputs, which until here hold the count and
    // address of the freed vector.
    EXPECT_EQ(vl::str2argv(nullptr, &argc, &argv), 0);
    EXPECT_EQ(argc, 0);
    EXPECT_EQ(argv, nullptr);
}

TEST(StoredPattern, CompileAndRun) {
    // Needs a process in which no pattern was compiled before, so this check has to come first.
    EXPECT_EQ(vl::re_exec("abc"), -1);  // nothing stored yet
    EXPECT_EQ(vl::re_comp("^ab*c$"), nullptr);
    EXPECT_EQ(vl::re_exec("abbbc"), 1);
    EXPECT_EQ(vl::re_exec("abd"), 0);
    EXPECT_EQ(vl::re_exec2("ac"), 1);  // one store for both forms
    ASSERT_NE(vl::re_comp2("a\\("), nullptr);
    EXPECT_STREQ(vl::re_comp("a\\("), "error");
    // A failed compile leaves no pattern behind, not even the earlier one, so the answer is -1 and
    // not 0 for "no match".
    EXPECT_EQ(vl::re_exec("a("), -1);
    EXPECT_EQ(vl::re_comp("x\\{2\\}"), nullptr);  // a basic expression
    EXPECT_EQ(vl::re_exec("axxb"), 1);
}

}  // namespace
