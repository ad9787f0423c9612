/*
 * Checks how vl maps keyword names to numbers and back, first on the tables themselves and then
 * through the command-line getters that look a value word up in them. The tests share one table
 * and a hand-written listing of it, so a changed row has to be changed in both. Failing calls run
 * while a StreamCapture exists, because their message is checked too. Results start from values
 * such as 99 or -99, which are in no row and so show whether a call stored anything.
 */
#include "core/namelist.h"
#include "core/cmndargs.h"

#include "args.h"
#include "capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vltest::StreamCapture;

// EM and Exp share the value 2 to make the lookup by value ambiguous. The null name ends the
// table. Row order matters: the listing follows it, and a later test takes windows[2] as EM.
const vl::KeywordList windows[] = {
    {"None", 0},     {"SP", 1},    {"EM", 2},      {"GM", 3},    {"Exp", 2},
    {"Tenth", 0.1f}, {"Back", -1}, {"Kilo", 1000}, {nullptr, 0},
};
const vl::KeywordList noRows[] = {{nullptr, 0}};

// Written out by hand: " %-14s % 2.0f" per row.
const std::string windowListing =
    "Keyword Error: bad value for '-apod'; Valid Options:\n\n"
    "Code Name      Numerical Value\n\n"
    " None            0\n"
    " SP              1\n"
    " EM              2\n"
    " GM              3\n"
    " Exp             2\n"
    " Tenth           0\n"
    " Back           -1\n"
    " Kilo            1000\n";

TEST(Keywords, ValueByNameOrNumber) {
    struct Case {
        const char *text;
        int status;
        float value;
    };
    // Status 0 means that the text matched a name, whatever its case, and 1 that it was read as a
    // number. "7gm" gives 7 from its leading digits, and empty text counts as the number 0 rather
    // than as an error.
    const Case cases[] = {
        {"em", 0, 2},   {"EXP", 0, 2},    {"tenth", 0, 0.1f}, {"2", 1, 2},   {"-1", 1, -1},
        {".5", 1, 0.5}, {"1e3", 1, 1000}, {"", 1, 0},         {"7gm", 1, 7}, {"+3", 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        float value = -99;
        EXPECT_EQ(vl::getValByName("-apod", c.text, windows, &value), c.status);
        EXPECT_EQ(value, c.value);
    }
}

TEST(Keywords, BadNameListsTheWholeTable) {
    float value = -99;
    StreamCapture err;
    EXPECT_EQ(vl::getValByName("-apod", "xyz", windows, &value), -1);
    EXPECT_EQ(vl::getValByName("-apod", "E", windows, &value), -1);  // whole names only
    EXPECT_EQ(vl::getValByName("-apod", nullptr, windows, &value), -1);
    // Three calls fail but two listings are expected, as the null text is refused without printing
    // the table.
    EXPECT_EQ(err.text(), windowListing + windowListing);
    EXPECT_EQ(value, -99);

    StreamCapture empty;
    EXPECT_EQ(vl::getValByName("mode", "any", noRows, &value), -1);
    EXPECT_EQ(empty.text(),
              "Keyword Error: bad value for 'mode'; Valid Options:\n\n"
              "Code Name      Numerical Value\n\n");
}

TEST(Keywords, NameByValue) {
    const char *name = "unset";
    // The result counts the matching rows, here EM and Exp; 7.0 below matches none, gives 0 and
    // sets the name to null.
    EXPECT_EQ(vl::getNameByVal(&name, windows, 2.0), 2);
    EXPECT_STREQ(name, "Exp");                              // the last equal row
    EXPECT_STREQ(vl::getNameStrByVal(windows, 2.0), "EM");  // the first
    // The value is compared in single precision.
    EXPECT_EQ(vl::getNameByVal(&name, windows, 0.1), 1);
    EXPECT_STREQ(name, "Tenth");
    EXPECT_STREQ(vl::getNameStrByVal(windows, 0.1), "Tenth");
    EXPECT_EQ(vl::getNameByVal(&name, windows, 7.0), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_STREQ(vl::getNameStrByVal(windows, 7.0), "???");
    EXPECT_STREQ(vl::getNameStrByVal(noRows, 0.0), "???");
}

using vltest::Args;

TEST(Keywords, IntegerAndFloatGetters) {
    struct Case {
        const char *word;
        int status;
        int asInt;
        float asFloat;
    };
    // The integer getter drops the fraction toward zero, so -2.9 gives -2 and not -3.
    const Case cases[] = {
        {"2.9", 1, 2, 2.9f},
        {"-2.9", 1, -2, -2.9f},
        {"gm", 0, 3, 3},
        {"Back", 0, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        Args w({"prog", "-apod", c.word});
        int asInt = 99;
        float asFloat = 99;
        EXPECT_EQ(vl::intStrArgD(w.argc(), w.argv(), "-apod", &asInt, windows), c.status);
        EXPECT_EQ(vl::fltStrArgD(w.argc(), w.argv(), "-apod", &asFloat, windows), c.status);
        EXPECT_EQ(asInt, c.asInt);
        EXPECT_EQ(asFloat, c.asFloat);
    }

    int value = 99;
    Args absent({"prog", "-other", "em"});
    // Status 2 sets an absent flag apart from a name (0), a number (1) and a bad or missing word
    // (-1).
    EXPECT_EQ(vl::intStrArgD(absent.argc(), absent.argv(), "-apod", &value, windows), 2);
    EXPECT_EQ(vl::badFlag, 1);

    Args last({"prog", "-apod"});
    StreamCapture err;
    EXPECT_EQ(vl::intStrArgD(last.argc(), last.argv(), "-apod", &value, windows), -1);
    EXPECT_EQ(err.text(), "Keyword Error: bad or missing value for '-apod'\n");

    Args bad({"prog", "-apod", "xyz"});
    StreamCapture listing;
    float kept = 99;
    EXPECT_EQ(vl::fltStrArgD(bad.argc(), bad.argv(), "-apod", &kept, windows), -1);
    EXPECT_EQ(kept, 99);
    EXPECT_EQ(listing.text(), windowListing);
    EXPECT_EQ(value, 99);
}

TEST(Keywords, ValueWordsAreConsumed) {
    Args w({"prog", "-apod", "em", "-mode", "sp"});
    // Order matters: initArgs comes before the getters and checkArgs after them, so that both
    // flags and their value words are accounted for by then.
    vl::initArgs(w.argc(), w.argv(), vl::ARGCHECK_ALL);
    int window = 0;
    const char *mode = nullptr;
    vl::intStrArgD(w.argc(), w.argv(), "-apod", &window, windows);
    vl::strStrArgD(w.argc(), w.argv(), "-mode", &mode, windows);
    StreamCapture err;
    EXPECT_EQ(vl::checkArgs(w.argc(), w.argv()), 0);
    EXPECT_EQ(err.text(), "");
}

TEST(Keywords, NameGetterGivesTheTablesOwnName) {
    const char *name = "default";
    Args w({"prog", "-x", "1", "-apod", "em"});
    EXPECT_EQ(vl::strStrArgD(w.argc(), w.argv(), "-apod", &name, windows), 3);
    // Compares pointers, not text: the result is the table's own string, so it does not depend on
    // the words in w.
    EXPECT_EQ(name, windows[2].name);

    name = "default";
    Args unknown({"prog", "-apod", "2"});
    StreamCapture err;
    EXPECT_EQ(vl::strStrArgD(unknown.argc(), unknown.argv(), "-apod", &name, windows), 2);
    EXPECT_EQ(err.text(), "");
    EXPECT_STREQ(name, "default");

    Args last({"prog", "-apod"});
    StreamCapture missing;
    EXPECT_EQ(vl::strStrArgD(last.argc(), last.argv(), "-apod", &name, windows), -1);
    EXPECT_EQ(missing.text(), "Keyword Error: bad or missing value for '-apod'\n");
}

}  // namespace
