/*
 * Checks the string matchers with tables of text, pattern and expected result: globs, regular
 * expressions, atom names, exact comparison, prefixes and best alignment. Most rows go through
 * vl::strMatch with a mode and a case flag, and case-sensitive rows are repeated through the
 * direct glob or regex call, so both routes must agree. The regex tests also compile programs
 * themselves, look into their fields, run them and release them. Failures are read back through
 * vl::strGetRegError, a message shared between calls, so the order of calls matters where it is
 * checked. The inUse tally, taken before and after, shows that no program stays allocated.
 */
#include "core/strmatch.h"
#include "core/memory.h"
#include "tally.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using vltest::inUse;

// One table row. The atom name test fills caseSensitive too but does not read it, since atomMatch
// takes no such flag.
struct MatchCase {
    const char *text;
    const char *pattern;
    int caseSensitive;
    int expected;
};

TEST(GlobMatch, Patterns) {
    // A glob has to cover the whole text, unlike the regular expressions below. In the first row h
    // takes H, ? takes X, [a-c] takes B and * takes the 2; with case observed, the same row
    // already fails at h against H.
    const MatchCase cases[] = {
        {"HXB2", "h?[a-c]*", 0, 1},
        {"HXB2", "h?[a-c]*", 1, 0},
        {"b", "[c-a]", 1, 1},  // ranges in either order
        {"b", "[]", 1, 0},
        {"a*", "a\\*", 1, 1},
        {"ab", "a\\*", 1, 0},
        {"a", "a\\", 1, 0},  // a lone backslash at the end
        {"", "*", 1, 1},
        {"", "?*", 1, 0},
        {"abc", "a*c", 1, 1},
        {"abcd", "a*c", 1, 0},
        {"ab", "a**b", 1, 1},
        {"spec.ft2", "*.ft2", 1, 1},
        {"spec.ft3", "*.ft2", 1, 0},
        {"a-", "a[x-]", 1, 1},  // '-' before ']' is itself
        {"a", "[abc", 1, 1},    // a set left open ends with the pattern
        {"x", "[abc", 1, 0},
        {"ab", "[a-c]", 1, 0},  // a set takes one character
        {"aXb", "a?b", 1, 1},
        {"Test", "t*", 0, 1},
        {"Test", "t*", 1, 0},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(vl::strMatch(c.text, c.pattern, vl::matchGlob, c.caseSensitive), c.expected);
        // strMatchGlob has no case flag and observes case, so rows that ignore case would not have
        // the same expected result there.
        if (c.caseSensitive) {
            EXPECT_EQ(vl::strMatchGlob(c.text, c.pattern), c.expected);
        }
    }
}

TEST(RegexMatch, Expressions) {
    // Without anchors an expression may match anywhere in the text, so CA is found in both CAB and
    // XCA. For "^abc*$" on "abcabc" the star repeats just the c, and the second "abc" is left over
    // before the end anchor.
    const MatchCase cases[] = {
        {"CA", "^CA$", 1, 1},       {"CAB", "^CA$", 1, 0},
        {"CAB", "CA", 1, 1},        {"XCA", "CA", 1, 1},
        {"ca", "^CA$", 0, 1},       {"ca", "^CA$", 1, 0},
        {"q", "[p-r]", 0, 1},      // class ranges are raised with the expression
        {"abc", "(a|ab)c", 1, 1},  // backtracks into the second alternative
        {"ab", "a|", 1, 1},        // an empty alternative matches the empty text
        {"xyz", "^[^a-c]+$", 1, 1}, {"abc", "[^a-c]", 1, 0},
        {"aaab", "a*ab", 1, 1},     {"abab", "^(ab)+$", 1, 1},
        {"abaX", "^(ab)+$", 1, 0},  {"a.c", "a\\.c", 1, 1},
        {"abc", "a\\.c", 1, 0},     {"]", "[]]", 1, 1},
        {"-", "[a-]", 1, 1},        {"b", "[a-c]", 1, 1},
        {"d", "[a-c]", 1, 0},       {"ab", "abc*", 1, 1},  // the star takes only the last character
        {"abcabc", "^abc*$", 1, 0}, {"acbd", "a(b|c)*d", 1, 1},
        {"x", "^x?$", 1, 1},        {"", "a*", 1, 1},
        {"abc", "$", 1, 1},         {"HB12", "^H[A-Z][0-9]+$", 1, 1},
        {"aXbXc", "a.*c", 1, 1},    {"a\\b", "a[\\]b", 1, 1},  // no escapes inside a set
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(vl::strMatch(c.text, c.pattern, vl::matchRegex, c.caseSensitive), c.expected);
        // Checked for rows that do not match as well: a result of 0 with no message is a plain
        // mismatch, while a failed compile also gives 0 but leaves a message.
        EXPECT_EQ(vl::strGetRegError(), nullptr);
        if (c.caseSensitive) {
            EXPECT_EQ(vl::strMatchRegex(c.text, c.pattern), c.expected);
        }
    }
}

TEST(RegexMatch, CompileErrors) {
    // The two sides of the group limit: twenty pairs of parentheses are refused, nineteen still
    // compile.
    std::string twenty, nineteen;
    for (int i = 0; i < 20; i++) twenty += "(a)";
    for (int i = 0; i < 19; i++) nineteen += "(a)";
    const std::pair<std::string, const char *> cases[] = {
        {"a**", "nested *?+"},
        {"a*?", "nested *?+"},
        {"(a*)*", "*+ operand could be empty"},
        {"(a|)+", "*+ operand could be empty"},
        {"[z-a]", "invalid [] range"},
        {twenty, "too many ()"},
        {"(ab", "unmatched ()"},
        {"ab)", "unmatched ()"},
        {"[ab", "unmatched []"},
        {"a\\", "trailing \\"},
        {"*a", "?+* follows nothing"},
        {"a|*b", "?+* follows nothing"},
        {std::string(33000, 'x'), "Regexp too big"},
    };
    const long before = inUse();
    for (const auto &[expression, message] : cases) {
        // Shortened because one of the expressions is 33000 characters long.
        SCOPED_TRACE(expression.substr(0, 40));
        EXPECT_EQ(vl::strRegComp(expression.c_str()), nullptr);
        ASSERT_NE(vl::strGetRegError(), nullptr);
        EXPECT_STREQ(vl::strGetRegError(), message);
        // Through strMatch the failure is no match, and the message stays.
        EXPECT_EQ(vl::strMatch("aaa", expression.c_str(), vl::matchRegex, 1), 0);
        EXPECT_STREQ(vl::strGetRegError(), message);
    }
    // A failed compile returns null, so the caller has nothing to release; the tally shows that
    // nothing was left behind.
    EXPECT_EQ(inUse(), before);

    EXPECT_EQ(vl::strRegComp(nullptr), nullptr);
    EXPECT_STREQ(vl::strGetRegError(), "NULL argument");
    EXPECT_EQ(vl::strMatch("a", "(a)", vl::matchRegex, 1), 1);  // each match clears the message
    EXPECT_EQ(vl::strGetRegError(), nullptr);
    // Nineteen groups need nineteen a's in a row, so the single a does not match. The null message
    // afterwards is what shows that the expression compiled.
    EXPECT_EQ(vl::strMatch("a", nineteen.c_str(), vl::matchRegex, 1), 0);
    EXPECT_EQ(vl::strGetRegError(), nullptr);
}

// Offsets of the whole match and of groups 1..3 as [start, end) pairs.
std::vector<std::pair<long, long>> groups(const char *expression, const char *text, int count) {
    vl::RegexProgram *program = vl::strRegComp(expression);
    EXPECT_NE(program, nullptr);
    std::vector<std::pair<long, long>> spans;
    // EXPECT_NE records the failure but carries on, and a fatal assertion cannot be used in a
    // function that returns a value, so a null program has to be left here by hand. An empty list
    // is also the result of a text that does not match.
    if (!program) return spans;
    if (vl::strRegExec(program, text)) {
        for (int g = 0; g <= count; g++) {
            const char *s = program->startp[g], *e = program->endp[g];
            // A group that took no part in the match has null pointers, given here as -1 to keep
            // it apart from a group that matched empty text.
            spans.emplace_back(s ? s - text : -1, e ? e - text : -1);
        }
    }
    vl::unAlloc64("strMatch", program, vl::pInfoAllocSize);
    return spans;
}

TEST(RegexMatch, GroupPositions) {
    using Spans = std::vector<std::pair<long, long>>;
    // The first group tries a before ab. With a taken, c fails against the b, but bcd takes
    // offsets 1 to 4, so nothing is left for d*, whose group is set but empty at 4.
    EXPECT_EQ(groups("(a|ab)(c|bcd)(d*)", "abcd", 3), (Spans{{0, 4}, {0, 1}, {1, 4}, {4, 4}}));
    // A group passed several times keeps its last pass.
    EXPECT_EQ(groups("(a|b)*c", "xabc", 1), (Spans{{1, 4}, {2, 3}}));
    // The match is the b alone; the optional group is never passed, hence -1 and not an empty
    // span.
    EXPECT_EQ(groups("b(x)?", "abc", 1), (Spans{{1, 2}, {-1, -1}}));
}

TEST(RegexMatch, HintsAndLineStart) {
    const long before = inUse();
    // A fatal assertion inside check returns from check alone, so the program is still released
    // and the tally at the end of the test stays meaningful.
    auto withProgram = [](const char *expression, auto check) {
        vl::RegexProgram *program = vl::strRegComp(expression);
        ASSERT_NE(program, nullptr);
        check(program);
        vl::unAlloc64("strMatch", program, vl::pInfoAllocSize);
    };
    withProgram("abc", [](vl::RegexProgram *p) { EXPECT_EQ(p->regstart, 'a'); });
    withProgram("^ab", [](vl::RegexProgram *p) {
        EXPECT_EQ(p->reganch, 1);
        // The third argument of strRegExec2 says where the line begins. The searched text is "ab"
        // both times, and the anchor holds only when that start is the same address.
        const char text[] = "xab";
        EXPECT_EQ(vl::strRegExec2(p, text + 1, text), 0);  // not at the line start
        EXPECT_EQ(vl::strRegExec2(p, text + 1, text + 1), 1);
    });
    withProgram("x*ab.cd", [](vl::RegexProgram *p) {
        ASSERT_NE(p->regmust, nullptr);
        EXPECT_STREQ(p->regmust, "cd");  // the later of two equally long literals
        EXPECT_EQ(vl::strRegExec(p, "xxabQcd"), 1);
        EXPECT_EQ(vl::strRegExec(p, "xxabQc"), 0);
    });
    // The star belongs to the c alone, so the fixed pieces are b and de, and the longer one is
    // kept.
    withProgram("a*bc*de", [](vl::RegexProgram *p) { EXPECT_STREQ(p->regmust, "de"); });
    withProgram("ab", [](vl::RegexProgram *p) {
        // With its first byte overwritten, the program is refused with a message instead of being
        // run. The byte is set again before withProgram releases the program.
        p->program()[0] = 0;
        EXPECT_EQ(vl::strRegExec(p, "ab"), 0);
        EXPECT_STREQ(vl::strGetRegError(), "corrupted program");
        p->program()[0] = 156;
    });
    EXPECT_EQ(vl::strRegExec(nullptr, "ab"), 0);
    EXPECT_STREQ(vl::strGetRegError(), "NULL parameter");
    EXPECT_EQ(inUse(), before);
}

TEST(RegexMatch, LongBacktrackingTexts) {
    // The group passes over all 3001 characters and must then give back the last one for the final
    // b. In the second expression a* takes 3000 characters and no shorter run is followed by a c,
    // so long repeats must both succeed and fail cleanly.
    const std::string text = std::string(3000, 'a') + "b";
    EXPECT_EQ(vl::strMatchRegex(text.c_str(), "^(a|b)*b$"), 1);
    EXPECT_EQ(vl::strMatchRegex(text.c_str(), "^a*c"), 0);
}

TEST(AtomMatch, Wildcards) {
    // A match may begin inside the name, as HB* does in QHB1, but must reach its end, so C does
    // not match CA. A closing # takes one or more digits: HB12 matches HB# and HB does not. A dot
    // after a letter does not stand for any character, as HG1 against HG. shows.
    const MatchCase cases[] = {
        {"HB2", "HB#", 0, 1},  {"HB12", "HB#", 0, 1}, {"hb2", "HB2", 0, 1},   {"OH", "H*", 0, 1},
        {"QHB1", "HB*", 0, 1}, {"HA", "HB*", 0, 0},   {"H12", "H#", 0, 1},    {"HB", "HB#", 0, 0},
        {"CA", "C", 0, 0},     {"HG1", "HG.", 0, 0},  {"HG11", "hg#.", 0, 1}, {"HD21", "HD2#", 0, 1},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(vl::atomMatch(c.text, c.pattern), c.expected);
    }
    EXPECT_EQ(vl::atomMatch(nullptr, "H*"), 0);
    EXPECT_EQ(vl::atomMatch("H", nullptr), 0);

    const std::string tooLong(205, '#');  // 205 x "[0-9]" does not fit
    EXPECT_EQ(vl::atomMatch("1", tooLong.c_str()), 0);
    EXPECT_STREQ(vl::strGetRegError(), "atom pattern too long");
    // At five characters for each #, 204 come to 1020 and 205 to 1025, so the limit lies between
    // these two.
    const std::string fits(204, '#');
    EXPECT_EQ(vl::atomMatch(std::string(204, '7').c_str(), fits.c_str()), 1);
}

TEST(StringMatch, ExactModesPrefixesAndIdentity) {
    EXPECT_EQ(vl::strMatch("CA", "ca", vl::matchExact, 0), 1);
    EXPECT_EQ(vl::strMatch("CA", "ca", vl::matchExact, 1), 0);
    EXPECT_EQ(vl::strMatch("CA", "CA", vl::matchExact, 1), 1);
    // Equal strings give 0 here, so a mode that is not known counts as no match.
    EXPECT_EQ(vl::strMatch("CA", "CA", 4, 1), 0);
    EXPECT_EQ(vl::strMatch(nullptr, "CA", vl::matchExact, 1), 0);

    EXPECT_EQ(vl::strbegin("abc", ""), 1);
    EXPECT_EQ(vl::strbegin("abc", nullptr), 0);
    EXPECT_EQ(vl::strbegin("abc", "ab"), 1);
    EXPECT_EQ(vl::strbegin("ab", "abc"), 0);
    EXPECT_EQ(vl::strbegin("abc", "Ab"), 0);

    // The shift is added to an index in a to reach b: "abc" lines up with "xxabc" at 2, and "xabc"
    // with "abc" at -1. For "ab" and "cba", shifts 0 and 2 both give one equal character, and 0 is
    // reported.
    struct Case {
        const char *a, *b;
        int count, shift;
    };
    const Case cases[] = {
        {"abc", "xxabc", 3, 2}, {"abc", "xyz", 0, -1},  {"abcd", "abXd", 3, 0},
        {"ab", "cba", 1, 0},    {"xabc", "abc", 3, -1}, {"", "abc", 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // Preset to a value no row expects, so a call that leaves the shift unwritten is noticed.
        // A result of -1 can be a real shift or mean that nothing agrees; the count tells them
        // apart.
        int shift = 99;
        EXPECT_EQ(vl::strMaxIdentity(c.a, c.b, &shift), c.count);
        EXPECT_EQ(shift, c.shift);
    }
    int shift = 99;
    EXPECT_EQ(vl::strMaxIdentity(nullptr, "abc", &shift), 0);
    EXPECT_EQ(shift, -1);
}

}  // namespace
