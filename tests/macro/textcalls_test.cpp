// Formatted output, texts, commands and the argument list, as a macro
// writer meets them, against texts written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mhostrun.h"

using mtest::Case;
using mtest::error;
using mtest::expectInBothModes;
using mtest::Mode;
using mtest::repeat;

namespace {

// In a macro, printf returns the number of values it used, not the characters written as in C: two
// values give 2, plain text gives 0, and 20 values give 16. The last format has 17 conversions, so
// its seventeenth prints 0.
TEST(TextCalls, PrintfWritesSinglePrecisionValues) {
    expectInBothModes({
        {"two values", "n = printf(\"%f %f\\n\", 1, 2);\nn;\nn = printf(\"plain\\n\");\nn;\n",
         "1.000000 2.000000\n\t2\nplain\n\t0\n"},
        {"single precision", "(void) printf(\"%.10f|%g|%e\\n\", 0.1, 1 / 3, 16777217);\n",
         "0.1000000015|0.333333|1.677722e+07\n"},
        {"flags, width and percent", "(void) printf(\"[%-8.2f][%+07.1f][%%][%5.0e]\\n\", 3.14159, 2.5, 1234);\n",
         "[3.14    ][+0002.5][%][1e+03]\n"},
        // Conversions past the values print 0; of 20 values 16 are used.
        {"missing and extra values",
         "(void) printf(\"%g %g %g\\n\", 7);\nn = printf(\"" + repeat("%g ", 17) + "\\n\", " + repeat("1, ", 19) +
             "1);\nn;\n",
         "7 0 0\n" + repeat("1 ", 16) + "0 \n\t16\n"},
    });
}

TEST(TextCalls, FormatsThatWouldMisreadValuesAreRefused) {
    for (const char *format : {"%s", "%d", "%n", "%*f", "%.*f", "%c", "%p", "%x", "%Lf", "%5"}) {
        const std::string text = "print 1;\n(void) printf(\"a " + std::string(format) + "\\n\", 3);\nprint 2;\n";
        for (Mode mode : {Mode::Interpreted, Mode::Compiled}) {
            const mtest::Output o = mtest::runMacro(text, mode);
            // The whole output is compared, so the refused call may leave no text of its own and
            // "print 2;" must not run. "1 " comes first in compiled mode too, so the format is
            // checked when the call runs, not while compiling.
            EXPECT_EQ(o.out, "1 " + error("Bad printf format: a " + std::string(format) + "\n", 2))
                << format << " " << mtest::modeName(mode);
        }
    }
}

// 2.25 is exact in binary, so %.1f meets a tie and rounds to the even digit, 2.2. In t[5],
// "1.000000" keeps four characters and the terminator.
TEST(TextCalls, OutputFormsFollowTheFirstArgument) {
    vltest::TempDir dir;
    const std::string path = dir.file("unit.txt");
    expectInBothModes({
        {"into a text", "char s[16];\nn = sprintf(s, \"<%.1f>\", 2.25);\nn;\nprint s, \"\\n\";\n", "\t1\n<2.2>\n"},
        // A text longer than the array keeps what fits and stays ended.
        {"cut to the array", "char t[5];\n(void) sprintf(t, \"%f\", 1);\nprint t, \"|\\n\";\n", "1.00|\n"},
        {"to a unit, by any of the names",
         "u = dOpen(\"" + path +
             "\", \"w\");\n(void) fprintf(u, \"%g\\n\", 1);\n(void) sprintf(u, \"%g\\n\", 2);\n"
             "(void) printf(u, \"%g\\n\", 3);\n(void) dClose(u);\n(void) fprintf(u, \"lost\\n\");\n",
         ""},
    });
    // Both modes write the same path, and opening with "w" empties it, so the lines appear once.
    // "lost" is absent because the unit was already closed.
    EXPECT_EQ(vltest::readText(path), "1\n2\n3\n");
}

TEST(TextCalls, StringConstantsAreNeverWritten) {
    // One interpreter runs both files: a constant written through would
    // show its new text in the second.
    for (const char *call : {"(void) strcpy(\"abc\", \"xyz\");", "(void) strcat(\"abc\", \"xyz\");",
                             "(void) sprintf(\"abc\", \"%g\", 5);"})
        for (Mode mode : {Mode::Interpreted, Mode::Compiled}) {
            const mtest::Output o = mtest::runFiles({std::string(call) + "\n", "print \"abc\", \"|\\n\";\n"}, mode);
            EXPECT_NE(o.out.find("M Error: Attempt to write to string constant: abc \n"), std::string::npos)
                << call << " " << mtest::modeName(mode) << o.out;
            // These five characters are what the second file prints; a constant changed by the
            // first file would show here as "xyz|", for example.
            EXPECT_EQ(o.out.substr(o.out.size() - 5), "abc|\n") << call << " " << mtest::modeName(mode);
        }
}

TEST(TextCalls, TextCopiesStayInsideTheirArrays) {
    const std::string long2000 = repeat("x", 2000);
    // The sprintf argument is evaluated before d is overwritten, so strstr still finds the first x
    // at 250, after the y's. e[8] has room for seven characters and the terminator, so the ten
    // appended end at g.
    expectInBothModes({
        {"copy cut to 1023",
         "char d[0];\n(void) strcpy(d, \"" + repeat("y", 250) + "\");\n" +
             repeat("(void) strcat(d, \"" + repeat("x", 250) + "\");\n", 7) +
             "(void) sprintf(d, \"%g\", strstr(d, \"x\"));\nprint d, \"\\n\";\n",
         "250\n"},
        {"append", "char e[8];\n(void) strcpy(e, \"ab\");\n(void) strcat(e, \"cdefghij\");\nprint e, \"\\n\";\n",
         "abcdefg\n"},
    });
    // 1023 characters survive of a long text, and the text stays ended.
    const mtest::Output o =
        mtest::runMacro("char d[0];\n(void) strcpy(d, \"" + repeat("y", 250) + "\");\n" +
                            repeat("(void) strcat(d, \"" + repeat("x", 250) + "\");\n", 7) + "print d;\n",
                        Mode::Interpreted);
    // After three strcat calls d holds 1000 characters; the fourth adds only 23 and the rest
    // nothing, which leaves 773 x.
    EXPECT_EQ(o.out, repeat("y", 250) + repeat("x", 773));
}

TEST(TextCalls, ComparisonsAndSearches) {
    // sgn is needed because C fixes only the sign of an unequal strcmp. strstr counts from 0 and
    // gives -1 for no match. strmatch minds case, while atomMatch ignores it and takes several
    // patterns parted by blanks; an empty list matches nothing.
    expectInBothModes({
        {"compare", "sgn(strcmp(\"abc\", \"abd\"));\nstrcmp(\"abc\", \"abc\");\nstrcasecmp(\"ABC\", \"abc\");\n",
         "\t-1\n\t0\n\t0\n"},
        {"search", "strstr(\"abcabc\", \"ca\");\nstrstr(\"abc\", \"x\");\n", "\t2\n\t-1\n"},
        {"patterns",
         "strmatch(\"File1\", \"f*\");\nstrmatch(\"File1\", \"F*1\");\nstrexpr(\"abc123\", \"[0-9][0-9]*$\");\n"
         "strexpr(\"abc\", \"^b\");\natomMatch(\"HB2\", \"HA* hb#\");\natomMatch(\"HB2\", \"\");\n",
         "\t0\n\t1\n\t1\n\t0\n\t1\n\t0\n"},
        {"format count", "getFmtCount(\"p%03d_%d%%.ft\");\n", "\t2\n"},
    });
}

// system returns the wait status, so exit code 1 shows as 256. argTest gives a word's position, or
// 0 if absent; the difference is tested because other words may stand before "-var". argVal reads
// the word after the named one as a number.
TEST(TextCalls, CommandsAndArgumentWords) {
    vltest::TempDir dir;
    const std::string mark = dir.file("mark");
    expectInBothModes({{"system status", "system(\"exit 1\");\nsystem(\"touch " + mark + "\");\n", "\t256\n\t0\n"}});
    EXPECT_TRUE(std::filesystem::exists(mark));
    // The host's words end in -var, x, 2.5 and the file.
    expectInBothModes({{"flags",
                        "argTest(\"2.5\") - argTest(\"-var\");\nargTest(\"-none\");\nargVal(\"x\");\n"
                        "argVal(\"-none\");\nargVal(\"2.5\");\n",
                        "\t2\n\t0\n\t2.5\n\t0\n\t0\n"}},
                      "-var x 2.5");
}

// -170 and 170 lie only 20 apart across the wrap at 180, so they pass as 30 and 50 do. 1000 fails
// for ALA but passes for gly, so there the first name decides.
TEST(TextCalls, RotamerTest) {
    expectInBothModes({{"rotamers",
                        "rotamerTest(\"ALA\", \"SER\", 30, 50, 0);\nrotamerTest(\"ALA\", \"SER\", -170, 170, 0);\n"
                        "rotamerTest(\"ALA\", \"SER\", 1000, 0, 0);\nrotamerTest(\"gly\", \"SER\", 1000, 0, 0);\n"
                        "rotamerTest(\"ALA\", \"SER\", 90, -90, 0);\nrotamerTest(\"ALA\", \"SER\", -1e30, 0, 0);\n",
                        "\t1\n\t1\n\t0\n\t1\n\t0\n\t0\n"}});
}

}  // namespace
