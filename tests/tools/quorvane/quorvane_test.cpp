// quorvane on tables written here: clusters of overlapping boxes, rows with
// missing values on their own, the header lines, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testutil.h"

using namespace vltest;

namespace {

const char *const kUsage =
    "\n\nCluster Analysis of columns in a text table:\n quorvane -in inName -out outName -x xList -dist distList\n";

TEST(Quorvane, ChainOfOverlapsIsOneCluster) {
    TempDir dir;
    writeText(dir.file("in.tab"), "VARS H N\nFORMAT %8.3f %8.3f\n\n8.00 120.0\n8.04 120.0\n8.12 120.0\n");
    const RunResult r = runIn(dir, "quorvane -in in.tab -out out.tab -x 0 1 -dist 0.1 1.0");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(readText(dir.file("out.tab")),
              "REMARK CLUSTERS: 1 MAXCOUNT: 3 FILE: in.tab\n"
              "REMARK H+/-0.10 N+/-1.00\n"
              "\n"
              "VARS   H N CLUSTID MEMCNT\n"
              "FORMAT %8.3f %8.3f %3d %3d\n"
              "\n"
              "NULLVALUE -666\n"
              "NULLSTRING *\n"
              "\n"
              "   8.000  120.000   1   3\n"
              "   8.040  120.000   1   3\n"
              "   8.120  120.000   1   3\n");
}

TEST(Quorvane, SeparateBoxesAndMissingValues) {
    TempDir dir;
    // The third row joins the first; the missing value keeps the fourth
    // row apart even though its other column matches; the columns are
    // clustered in the order given.
    writeText(dir.file("in.tab"),
              "REMARK dropped\nVARS ID H N\nFORMAT %d %.2f %.1f\nNULLVALUE -1\n\n"
              "1 1.00 5.0\n2 3.00 5.0\n3 1.08 5.3\n4 -1 5.0\n5 3.50 9.0\n");
    const RunResult r = runIn(dir, "quorvane -in in.tab -out out.tab -x 2 1 -dist 1.0 0.1");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(readText(dir.file("out.tab")),
              "REMARK CLUSTERS: 4 MAXCOUNT: 2 FILE: in.tab\n"
              "REMARK N+/-1.00 H+/-0.10\n"
              "\n"
              "VARS   ID H N CLUSTID MEMCNT\n"
              "FORMAT %d %.2f %.1f %3d %3d\n"
              "\n"
              "NULLVALUE -666\n"
              "NULLSTRING *\n"
              "\n"
              "1 1.00 5.0   1   2\n"
              "2 3.00 5.0   2   1\n"
              "3 1.08 5.3   1   2\n"
              "4 -666.00 5.0   3   1\n"
              "5 3.50 9.0   4   1\n");
}

// A width or precision beyond a cell of 1023 characters is held to it: the
// value stays in its cell, and the table is written at once (a width of a
// billion once took a second of padding per cell, only for the cell to be
// cut to blanks). Where a sign, a point or an exponent leaves the digits of
// a held precision no room, the precision is held below it, so that none of
// the value is cut off: -2147483648 once lost its last digit, 1 under a
// plus sign read 0, and 12345 as 1.2345.
TEST(Quorvane, WidthsBeyondACellAreHeldToIt) {
    const std::string zeros(1024, '0');
    const struct Case {
        const char *format, *value;
        std::string cell;
    } cases[] = {
        {"%999999999d", "7", std::string(1022, ' ') + "7"},
        {"%-999999999d", "7", "7" + std::string(1022, ' ')},
        {"%2000.1f", "2.5", std::string(1020, ' ') + "2.5"},
        {"%.999999999f", "2.5", "2.5" + zeros.substr(0, 1020)},
        {"%1023d", "7", std::string(1022, ' ') + "7"},
        {"%.999999999d", "-2147483648", "-" + zeros.substr(0, 1012) + "2147483648"},
        {"%+.999999999d", "1", "+" + zeros.substr(0, 1021) + "1"},
        {"%999999999.999999999d", "-5", "-" + zeros.substr(0, 1021) + "5"},
        {"%.999999999f", "-2.5", "-2.5" + zeros.substr(0, 1019)},
        {"%.999999999e", "12345", "1.2345" + zeros.substr(0, 1013) + "e+04"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        TempDir dir;
        writeText(dir.file("in.tab"),
                  std::string("VARS A B\nFORMAT ") + c.format + " %.1f\n\n" + c.value + " 1.0\n" + c.value + " 3.0\n");
        const RunResult r = runIn(dir, "quorvane -in in.tab -out out.tab -x 1 -dist 0.5");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string out = readText(dir.file("out.tab"));
        EXPECT_NE(out.find(std::string("\nFORMAT ") + c.format + " %.1f %3d %3d\n"), std::string::npos);
        EXPECT_NE(out.find("\n\n" + c.cell + " 1.0   1   1\n" + c.cell + " 3.0   2   1\n"), std::string::npos)
            << out.substr(out.size() > 120 ? out.size() - 120 : 0);
    }
}

// A row that memory cannot hold (150 MB, under an address-space cap of
// 300 MB that leaves an ordinary table room) fails the read with a message
// and status 1, and no table is written: the row once ended the program on
// an uncaught exception.
TEST(Quorvane, ARowThatMemoryCannotHoldFailsTheRead) {
    TempDir dir;
    const std::string capped = "ulimit -v 300000 && quorvane -x 1 -dist 0.5 ";
    writeText(dir.file("short.tab"), "VARS INDEX X\nFORMAT %d %.1f\n\n0 1.0\n1 2.0\n");
    const RunResult control = runIn(dir, capped + "-in short.tab -out short.out");
    if (control.status != 0) GTEST_SKIP() << "the programs do not run under the cap here: " << control.err;
    writeLongText(dir.file("long.tab"), "VARS INDEX X\nFORMAT %d %.1f\n\n0 1.0\n1 ", '7', 150000000,
                  "\n2 2.0\n3 3.0\n");
    const RunResult r = runIn(dir, capped + "-in long.tab -out long.out");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "RdTable Error reading long.tab.\n")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("long.out")));
}

TEST(Quorvane, Refusals) {
    TempDir dir;
    writeText(dir.file("in.tab"), "VARS H N\nFORMAT %8.3f %8.3f\n\n8.00 120.0\n");
    const std::string failed = "Quorvane Error extracting arguments.\n";
    struct Refusal {
        const char *args;
        std::string out;
    };
    for (const Refusal &c : {
             Refusal{"", kUsage + failed},
             Refusal{"-in in.tab -out out.tab -x 0 -dist 1 -help", kUsage + failed},
             Refusal{"-in in.tab -out out.tab -x 0 1 2 -dist 0.1 1.0",
                     "Quorvane Error: distance/parameter mismatch.\n" + failed},
             Refusal{"-in in.tab -out out.tab -x 0", "Quorvane Error: missing distance/parameter.\n" + failed},
             Refusal{"-in in.tab -x 0 -dist 1", "Quorvane Error: missing input/output.\n" + failed},
             Refusal{"-in in.tab -out out.tab -x 0 2 -dist 1 1",
                     "Quorvane Error: bad column number 2 (table has 2 columns).\n"},
             Refusal{"-in in.tab -out out.tab -x -1 -dist 1",
                     "Quorvane Error: bad column number -1 (table has 2 columns).\n"},
             Refusal{"-in nope.tab -out out.tab -x 0 -dist 1", "Quorvane Error reading file nope.tab\n"},
         }) {
        const RunResult r = runIn(dir, std::string("quorvane ") + c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.tab"))) << c.args;
    }
}

}  // namespace
