/*
 * Checks the reading of tokens and fields by number, counted from 1, and helpers that trim,
 * classify, convert and hash text. The token getters return text and report through the shared
 * flag badToken, so a test must read the flag before the next call changes it. An empty result
 * alone is ambiguous: the flag tells an empty token from a missing one. Long texts move the
 * getters' results into tallied storage that stays in use until freeToken().
 */
#include "core/token.h"
#include "core/memory.h"
#include "tally.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using vltest::inUse;

TEST(Token, PlainTokensAndTheFlag) {
    const char *text = " \talpha  beta\r\ngamma\v";
    EXPECT_EQ(vl::cntToken(text), 3);
    EXPECT_EQ(vl::cntToken(nullptr), 0);
    EXPECT_STREQ(vl::getToken(2, text), "beta");
    EXPECT_EQ(vl::badToken, 0);
    EXPECT_STREQ(vl::getToken(3, text), "gamma");
    EXPECT_STREQ(vl::getToken(4, text), "");
    EXPECT_EQ(vl::badToken, 1);
    EXPECT_STREQ(vl::getToken(0, text), "");
    EXPECT_EQ(vl::badToken, 1);
    EXPECT_STREQ(vl::getToken(1, nullptr), "");
    EXPECT_EQ(vl::badToken, 1);
    // The result is the token's number, with 0 for no match, and letter case counts.
    EXPECT_EQ(vl::findToken(text, "beta"), 2);
    EXPECT_EQ(vl::findToken(text, "Beta"), 0);
    EXPECT_EQ(vl::getTokenMaxLength(text), 5);
    EXPECT_EQ(vl::getTokenMaxLength(""), 0);
}

TEST(Token, QuotedTokens) {
    struct Case {
        const char *text;
        int count;
        int n;
        const char *token;
    };
    const Case cases[] = {
        {"'a b' c", 2, 1, "a b"},
        {"'a b' c", 2, 2, "c"},
        {"x \"p q\"r s", 3, 2, "p q"},  // text after the closing quote counts, is not returned
        {"x 'unterminated rest", 2, 2, "unterminated rest"},
        {"don't stop", 2, 1, "don't"},  // quotes inside a token are ordinary
        {"'' z", 2, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vl::cntTokenS(c.text), c.count);
        EXPECT_STREQ(vl::getTokenS(c.n, c.text), c.token);
        // The case '' gives an empty token with the flag at 0; asking for a token past the end,
        // below, gives the same text with the flag at 1.
        EXPECT_EQ(vl::badToken, 0);
    }
    EXPECT_STREQ(vl::getTokenS(3, "'a b' c"), "");
    EXPECT_EQ(vl::badToken, 1);
}

TEST(Token, TokenLocationsExcludeQuotes) {
    int first = 0, last = 0;
    // Positions count from 0 and the last one is inclusive: the quote stands at 4, the text runs
    // from 5 to 8, and 8 - 5 + 1 gives the length 4.
    EXPECT_EQ(vl::getTokenLoc(2, "ab  'cd e'", &first, &last), 4);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 8);
    EXPECT_EQ(vl::badToken, 0);

    // An empty token has no first or last character, so both positions are -1 as for a missing
    // token; only the flag differs.
    EXPECT_EQ(vl::getTokenLoc(1, "'' x", &first, &last), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(vl::badToken, 0);

    EXPECT_EQ(vl::getTokenLoc(3, "a b", &first, &last), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(vl::badToken, 1);
}

TEST(Token, DelimitedFields) {
    struct Case {
        const char *text;
        const char *delimiters;
        int count;
        int n;
        const char *field;
        int flag;
    };
    // Two delimiters in a row enclose an empty field, so "a,,b" has three, but a delimiter at the
    // end opens no further one, so "a," has one. A delimiter inside quotes does not split.
    const Case cases[] = {
        {"a,,b", ",", 3, 2, "", 0},    {"a,,b", ",", 3, 3, "b", 0}, {"a,,b", ",", 3, 4, "", 1},
        {"a,", ",", 1, 1, "a", 0},     {"a,", ",", 1, 2, "", 1},    {"x;'1,2';y", ",;", 3, 2, "1,2", 0},
        {"k=v:w", "=:", 3, 3, "w", 0}, {"", ",", 0, 1, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " field " + std::to_string(c.n));
        EXPECT_EQ(vl::cntTokenC(c.text, c.delimiters), c.count);
        EXPECT_STREQ(vl::getTokenC(c.n, c.text, c.delimiters), c.field);
        // Belongs to the getTokenC() call just above; cntTokenC() can set the flag too, as the
        // null text below shows, so the count is taken first.
        EXPECT_EQ(vl::badToken, c.flag);
    }
    EXPECT_EQ(vl::cntTokenC(nullptr, ","), 0);
    EXPECT_EQ(vl::badToken, 1);
}

TEST(Token, NumbersFromTokens) {
    struct Case {
        const char *text;
        int n;
        int asInt;
        int flag;
    };
    // Leading digits are enough, so "12abc" gives 12. A token without a number and a token that
    // does not exist both give 0 with the flag set.
    const Case cases[] = {
        {"5 x", 2, 0, 1}, {"5 12abc", 2, 12, 0}, {"  -7 ", 1, -7, 0}, {"5", 2, 0, 1}, {"5", 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vl::getTokenI(c.n, c.text), c.asInt);
        EXPECT_EQ(vl::badToken, c.flag);
    }
    EXPECT_FLOAT_EQ(vl::getTokenR(2, "x 2.5e1y"), 25.0f);
    EXPECT_EQ(vl::badToken, 0);
    EXPECT_EQ(vl::getTokenR(1, "abc .x"), 0.0f);
    EXPECT_EQ(vl::badToken, 1);
    // 8589934592 is 2 to the power 33, which a 32-bit int could not hold.
    EXPECT_EQ(vl::getTokenN(1, "8589934592"), 8589934592LL);
    EXPECT_EQ(vl::badToken, 0);
}

TEST(Token, LeftAndRightJoins) {
    const char *text = "  a  b\tc  ";
    EXPECT_STREQ(vl::leftToken(2, text), "a b");
    EXPECT_EQ(vl::badToken, 0);
    // Asking for more tokens than there are returns all three but sets the flag, while asking for
    // none is no error.
    EXPECT_STREQ(vl::leftToken(5, text), "a b c");
    EXPECT_EQ(vl::badToken, 1);
    EXPECT_STREQ(vl::leftToken(0, text), "");
    EXPECT_EQ(vl::badToken, 0);
    EXPECT_STREQ(vl::leftToken(1, nullptr), "");
    EXPECT_EQ(vl::badToken, 1);

    // Here the number is the token to start from, not a count: 2 gives "b c", and 0 gives the
    // whole text. A start past the end gives an empty text without setting the flag, unlike
    // leftToken().
    EXPECT_STREQ(vl::rightToken(0, text), "a b c");
    EXPECT_STREQ(vl::rightToken(2, text), "b c");
    EXPECT_STREQ(vl::rightToken(9, "one two"), "");
    EXPECT_EQ(vl::badToken, 0);
    EXPECT_STREQ(vl::rightToken(1, nullptr), "");
    EXPECT_EQ(vl::badToken, 1);
}

TEST(Token, LongTextsMoveToTalliedStorageUntilFreed) {
    const long before = inUse();
    std::string text(2000, 'w');
    text += " tail";
    EXPECT_STREQ(vl::getToken(2, text.c_str()), "tail");
    EXPECT_EQ(std::string(vl::getToken(1, text.c_str())), std::string(2000, 'w'));
    // Storage is sized by the whole text, not by the token: 2000 + 5 characters and the closing
    // zero make 2006 bytes. Both calls together account for one such block, so the second one adds
    // nothing.
    EXPECT_EQ(inUse() - before, static_cast<long>(text.size()) + 1);

    // The joined texts grow past their static areas too.
    EXPECT_EQ(std::string(vl::leftToken(2, text.c_str())), text);
    EXPECT_EQ(std::string(vl::rightToken(1, text.c_str())), text);
    vl::freeToken();
    EXPECT_EQ(inUse(), before);
    // The getters must work again after their storage was released.
    EXPECT_STREQ(vl::getToken(1, "short"), "short");
}

TEST(TextTests, TrimmedPositions) {
    int first = 0, last = 0;
    EXPECT_EQ(vl::strTrimLoc("  ab c \n", &first, &last), 4);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 5);
    // For an all-blank text only a length of at most 0 is required; the positions are left
    // unchecked.
    EXPECT_LE(vl::strTrimLoc("   ", &first, &last), 0);
    EXPECT_EQ(vl::strTrimLoc("", &first, &last), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(vl::strTrimLoc(nullptr, &first, &last), 0);

    char text[] = "  keep me \t";
    // Source and destination may be the same buffer, so the text has to move down over its own
    // leading blanks.
    vl::trimString(text, text);
    EXPECT_STREQ(text, "keep me");
    char out[8] = "junk";
    vl::trimString(out, nullptr);
    EXPECT_STREQ(out, "");
}

TEST(TextTests, IntegerAndFloatTexts) {
    struct Case {
        const char *text;
        int isInt;
        int isFlt;
    };
    // Blanks may surround a number but not split it. A float needs a digit beside its point, and
    // digits after an "e"; plain integers pass both tests.
    const Case cases[] = {
        {" -42 ", 1, 1}, {"+7", 1, 1},      {"-", 0, 0},   {"1-2", 0, 0}, {"1 2", 0, 0},  {"5.", 0, 1},
        {".5", 0, 1},    {"-1.5e-3", 0, 1}, {"1E5", 0, 1}, {".", 0, 0},   {"e5", 0, 0},   {"1e", 0, 0},
        {"1.2.3", 0, 0}, {"1e5.0", 0, 0},   {"1e+", 0, 0}, {"", 0, 0},    {"0x10", 0, 0}, {"+-1", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vl::isInteger(c.text), c.isInt);
        EXPECT_EQ(vl::isFloat(c.text), c.isFlt);
    }
    EXPECT_EQ(vl::isInteger(nullptr), 0);
    EXPECT_EQ(vl::isFloat(nullptr), 0);
}

TEST(TextTests, HashFollowsTheElfFunction) {
    // Values worked out by hand and with an independent script.
    EXPECT_EQ(vl::str2hash("", 10, 20), 10);
    // The limits may come in either order. The empty text hashes to 0, which lands on the lower
    // limit.
    EXPECT_EQ(vl::str2hash("", 20, 10), 10);
    EXPECT_EQ(vl::str2hash("a", 0, INT_MAX), 97);
    // "C" is 67 and "A" is 65, so the hash is 67 * 16 + 65 = 1137; the range 0 to 1000 has 1001
    // values.
    EXPECT_EQ(vl::str2hash("CA", 0, 1000), 136);  // 1137 mod 1001
    EXPECT_EQ(vl::str2hash("the quick brown fox", 0, INT_MAX), 62553656);
    // The range 5 to 104 has 100 values: 62553656 mod 100 is 56, and 56 + 5 gives 61.
    EXPECT_EQ(vl::str2hash("the quick brown fox", 104, 5), 61);
    EXPECT_EQ(vl::str2hash("\xe9t\xe9", 0, INT_MAX), 268382169);  // bytes taken as signed
    EXPECT_EQ(vl::str2hash("abc", INT_MIN, INT_MAX), 0);          // a range that wraps
}

TEST(TextTests, SmallHelpers) {
    char text[] = "abz09\xe9_q";
    vl::raiseStr(text);
    // Only the letters a to z change; the byte above 127 must stay as it is.
    EXPECT_STREQ(text, "ABZ09\xe9_Q");
    EXPECT_EQ(vl::raiseStr(nullptr), 0);
    EXPECT_EQ(vl::istrlen(nullptr), 0);
    EXPECT_EQ(vl::istrlen("abc"), 3);
    EXPECT_DOUBLE_EQ(vl::Atof2("  -2.5e2xyz"), -250.0);
    EXPECT_EQ(vl::Atof2("abc"), 0.0);
    EXPECT_EQ(vl::Atof2(nullptr), 0.0);
}

}  // namespace
