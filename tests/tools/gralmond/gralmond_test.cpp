// gralmond run as scripts run it: texts written byte for byte, and errors
// that leave the output empty.
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"

using namespace vltest;

// Each row passes through a shell first, so the single quotes deliver backslashes and percent
// signs to the program untouched, and the program itself must turn \n or \t into a byte.
TEST(Gralmond, FormatsValuesByTheirConversions) {
    struct Case {
        const char *args;  // shell words after the program name
        std::string out;
    };
    // Numbers are read as decimal, so 0x1f stops at the x and gives 0. The h conversions wrap to
    // 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. A word without a number gives %c
    // nothing to write, and \0 ends the output.
    const Case cases[] = {
        {"'%5.2f|%-4d|%s\\n' 3.14159 7 abc", " 3.14|7   |abc\n"},
        {"'%*d' 6 42", "    42"},
        {"'%.*f' 3 2.5", "2.500"},
        {"'%.0f|%.f' 2.7 3.2", "3|3"},
        {"'%i %x %o %X' 0x1f 255 8 255", "0 ff 10 FF"},
        {"'%c%c|' 65 word", "A|"},
        {"'%ld %hd %hu' 5 70000 -1", "5 4464 65535"},
        {"'%+05d|% d|%#x' 42 7 255", "+0042| 7|0xff"},
        {"'%e %G' 12345.678 0.00001", "1.234568e+04 1E-05"},
        {"'100%% %s' done", "100% done"},
        {"'%s' 'a\\nb'", "a\nb"},
        {"'a\\0b'", "a"},
        {"'x\\ty\\\\z\\q'", "x\ty\\z\\q"},
        {"'%d' 1 2 3", "1"},
        {"'%s|' ''", "|"},
    };
    for (const Case &c : cases) {
        RunResult r = run(std::string("gralmond ") + c.args);
        EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.err, "") << c.args;
    }

    RunResult toErr = run("gralmond -stderr '%s-%d' x 3");
    EXPECT_EQ(toErr.status, 0);
    EXPECT_EQ(toErr.out, "");
    EXPECT_EQ(toErr.err, "x-3");
    EXPECT_EQ(run("gralmond -stdout '%s' y").out, "y");

    // The 702-character format must come out whole, with its conversion at the very end still
    // carried out.
    const std::string longFormat(700, 'q');
    EXPECT_EQ(run("gralmond " + longFormat + "%s z").out, longFormat + "z");
}

TEST(Gralmond, ErrorsWriteNothing) {
    struct Case {
        const char *args;
        std::string err;
    };
    // The number of values is checked before the conversion letter, so '%q' alone lacks a value
    // while '%q' 1 has a bad specifier. A star takes a value of its own, which leaves '%*d' 5 one
    // short.
    const Case cases[] = {
        {"'%d %d' 1", "printf error: too few arguments for all format specifiers.\n"},
        {"'%q' 1", "printf error: bad field specifier q."},
        {"'%q'", "printf error: too few arguments for all format specifiers.\n"},
        {"'ab%' 1", "printf error: format string ended too soon.\n"},
        {"'ab%'", "printf error: too few arguments for all format specifiers.\n"},
        {"'%n' 1", "printf error: bad field specifier n."},
        {"'%*d' 5", "printf error: too few arguments for all format specifiers.\n"},
        {"'%hs' abc", "printf error: bad field specifier s."},
        {"'%lld' 1", "printf error: bad field specifier l."},
        {"-stderr", "printf error: no format string after -stderr.\n"},
    };
    for (const Case &c : cases) {
        RunResult r = run(std::string("gralmond ") + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
}

TEST(Gralmond, Usage) {
    // The strings are appended directly to the program name, hence the leading space in the second
    // one.
    for (const char *args : {"", " -help"}) {
        RunResult r = run(std::string("gralmond") + args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "Vorlund command line version of C printf() function:\n"
                  " gralmond [-stderr] formatString [valueList]\n")
            << args;
    }
}
