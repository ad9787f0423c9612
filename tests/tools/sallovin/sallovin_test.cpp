// sallovin on tables written here: the texts it writes for numeric and
// text columns, lines it passes through, noise, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "testutil.h"

using namespace vltest;

namespace {

// The second row is split by a run of spaces and a tab, and the last row has no newline. The
// expected outputs join the fields with single spaces and end each row with a newline, so both are
// evened out on the way through, while the comment line between the rows is copied as it stands.
const char *const kTable =
    "REMARK made by hand\n"
    "VARS A B C\n"
    "FORMAT %d %d %s\n"
    "\n"
    "1 2 x\n"
    "3   4\tyy\n"
    "# a comment line\n"
    "5 6 z";

// GoogleTest finds PrintTo by argument-dependent lookup when it prints a parameter, so a failure
// shows the case's name and not the raw bytes of three pointers.
struct Case {
    const char *name;
    const char *args;
    const char *out;
    friend void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }
};

class SallovinText : public ::testing::TestWithParam<Case> {};

TEST_P(SallovinText, Output) {
    const Case &c = GetParam();
    TempDir dir;
    writeText(dir.file("t.tab"), kTable);
    const RunResult r = runIn(dir, std::string("sallovin -in t.tab -var NEW ") + c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
}

// Columns count from 0, so -col 2 puts NEW before C and -col 3 puts it after the last column. The
// series is start + step * row: 1.0, 1.5, 2.0, and the comment line does not use up a step.
// Without -col the column goes first, and without -step the value stays at -2.5. In the last case
// %-4s pads ab to four characters and a separator follows, which makes three blanks. The lambda
// supplies the test names, so case names have to be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, SallovinText,
    ::testing::Values(
        Case{"thirdColumnSeries", "-col 2 -start 1 -step 0.5",
             "REMARK made by hand\nVARS A B NEW C\nFORMAT %d %d %7.4f %s\n\n1 2  1.0000 x\n3 4  1.5000 yy\n"
             "# a comment line\n5 6  2.0000 z\n"},
        Case{"firstColumnConstant", "-start -2.5",
             "REMARK made by hand\nVARS NEW A B C\nFORMAT %7.4f %d %d %s\n\n -2.5000 1 2 x\n"
             " -2.5000 3 4 yy\n# a comment line\n -2.5000 5 6 z\n"},
        Case{"textDefaultsToNone", "-fmt %s -col 1",
             "REMARK made by hand\nVARS A NEW B C\nFORMAT %d %s %d %s\n\n1 None 2 x\n3 None 4 yy\n"
             "# a comment line\n5 None 6 z\n"},
        Case{"textGiven", "-fmt %-4s -col 3 -text ab",
             "REMARK made by hand\nVARS A B C NEW \nFORMAT %d %d %s %-4s \n\n1 2 x ab   \n3 4 yy ab   \n"
             "# a comment line\n5 6 z ab   \n"}),
    [](const auto &info) { return std::string(info.param.name); });

// The lower-case header lines come out without N or its format, yet the data row still gets its
// cell, written with the default %7.4f.
TEST(Sallovin, KeywordsInOtherCasesPassThrough) {
    TempDir dir;
    writeText(dir.file("t.tab"), "vars A B\nformat %d %d\n\n1 2\n");
    const RunResult r = runIn(dir, "sallovin -in t.tab -var N -col 1 -start 7");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "vars A B\nformat %d %d\n\n1  7.0000 2\n");
}

TEST(Sallovin, NoiseFollowsTheSeed) {
    TempDir dir;
    std::string table = "VARS A\nFORMAT %d\n\n";
    // The only column is the row number, so the awk program can rebuild the noise-free value of a
    // row as 10 + $1.
    for (int i = 0; i < 400; i++) table += std::to_string(i) + "\n";
    writeText(dir.file("t.tab"), table);
    const std::string cmd = "sallovin -in t.tab -var N -fmt %.6f -col 1 -start 10 -step 1 -noise 2 ";
    const RunResult a = runIn(dir, cmd + "-rand 3"), b = runIn(dir, cmd + "-rand 3"), c = runIn(dir, cmd + "-rand 4");
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
    // The noise around the series 10, 11, ... has about the deviation asked.
    writeText(dir.file("a.out"), a.out);
    // NR > 3 skips the VARS, FORMAT and blank lines. The deviation is the root of the mean square
    // less the squared mean.
    const RunResult stats =
        run("awk 'NR > 3 { d = $2 - (10 + $1); s += d; q += d * d; n++ } END "
            "{ printf \"%d %.2f %.2f\\n\", n, s / n, sqrt(q / n - (s / n) ^ 2) }' " +
            shellQuote(dir.file("a.out")));
    double n = 0, mean = 0, sd = 0;
    ASSERT_EQ(sscanf(stats.out.c_str(), "%lf %lf %lf", &n, &mean, &sd), 3) << stats.out;
    EXPECT_EQ(n, 400);
    // For 400 independent draws of deviation 2 the mean has a standard error of 2 / sqrt(400) =
    // 0.1, so 0.4 allows four of them.
    EXPECT_NEAR(mean, 0.0, 0.4);
    EXPECT_NEAR(sd, 2.0, 0.3);
}

// A width or precision beyond the new cell of 1023 characters is held to
// it, and held further where a sign or an exponent leaves its digits no
// room: the whole value stays in the cell (a width of a billion once left
// a cell of blanks after seconds of padding, and an exponent was cut off).
TEST(Sallovin, WidthsBeyondACellAreHeldToIt) {
    // Each expected cell adds up to 1023 characters: 1015 blanks and the 8 of 1.500000, or 6 +
    // 1013 + 4 for the exponent form.
    const std::string zeros(1024, '0'), blanks(1024, ' ');
    const struct Case {
        const char *args;
        std::string cell;
    } cases[] = {
        {"-fmt %999999999f -start 1.5", blanks.substr(0, 1015) + "1.500000"},
        {"-fmt %.999999999f -start -2.5", "-2.5" + zeros.substr(0, 1019)},
        {"-fmt %.999999999e -start 12345", "1.2345" + zeros.substr(0, 1013) + "e+04"},
        {"-fmt %999999999s -text ab", blanks.substr(0, 1021) + "ab"},
        {"-fmt %-999999999s -text ab", "ab" + blanks.substr(0, 1021)},
    };
    TempDir dir;
    writeText(dir.file("t.tab"), "VARS A\nFORMAT %d\n\n1\n2\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = runIn(dir, std::string("sallovin -in t.tab -var N -col 1 ") + c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        // The first empty line ends the header, so the rows start two characters after the match.
        // Comparing them inside EXPECT_TRUE keeps a mismatch from printing the kilobyte cells.
        const size_t body = r.out.find("\n\n");
        ASSERT_NE(body, std::string::npos) << r.out.substr(0, 80);
        EXPECT_TRUE(r.out.substr(body + 2) == "1 " + c.cell + " \n2 " + c.cell + " \n");
    }
}

TEST(Sallovin, Refusals) {
    const std::string usage =
        "Create a New Variable in a Data Table.\n"
        "  sallovin -in inName -var varName\n"
        "Optional:\n"
        "  -fmt   format          [%7.4f]\n"
        "  -col   column          [0]\n"
        "Parameters for a Numerical Variable:\n"
        "  -start startVal        [0.0]\n"
        "  -step  stepVal         [0.0]\n"
        "  -noise noiseStdDev     [0.0]\n"
        "  -rand  randomSeed      [54321]\n"
        "Parameters for a Text Variable:\n"
        "  -text  textValue       [None]\n";
    const std::string failed = "Sallovin Error extracting command arguments.\n";
    TempDir dir;
    writeText(dir.file("t.tab"), kTable);
    std::filesystem::create_directory(dir.file("folder"));
    struct Refusal {
        const char *args;
        std::string out;
        std::string err;
    };
    // Both streams have to match exactly. Usage goes to stderr and the closing failure line to
    // stdout, and -help is refused even with the required arguments present. A format is judged by
    // the kind of variable it asks for: %d fails as a number, %ls and %s%s fail as text.
    for (const Refusal &c : {
             Refusal{"", failed, usage},
             Refusal{"-in t.tab -var N -help", failed, usage},
             Refusal{"-in t.tab", failed, ""},
             Refusal{"-in t.tab -var N -fmt %d",
                     "Sallovin Error: format %d is not one floating-point conversion.\n" + failed, ""},
             Refusal{"-in t.tab -var N -fmt %ls", "Sallovin Error: format %ls is not one text conversion.\n" + failed,
                     ""},
             Refusal{"-in t.tab -var N -fmt %s%s", "Sallovin Error: format %s%s is not one text conversion.\n" + failed,
                     ""},
             Refusal{"-in t.tab -var N -fmt %n%f",
                     "Sallovin Error: format %n%f is not one floating-point conversion.\n" + failed, ""},
             Refusal{"-in t.tab -var N -col -1", "Sallovin Error: bad column -1.\n" + failed, ""},
             Refusal{"-in nope.tab -var N", "Sallovin Error opening file nope.tab\n", ""},
             // A read error (a folder opened as a file) is no end of the table.
             Refusal{"-in folder -var N", "", "Sallovin Error reading file folder\n"},
         }) {
        const RunResult r = runIn(dir, std::string("sallovin ") + c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
}

}  // namespace
