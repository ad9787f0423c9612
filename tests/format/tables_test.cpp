// Text tables: reading files written by hand, writing them back, nulls,
// text columns, kept header lines and the column operations.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "format/rdtable.h"
#include "format/wrtable.h"
#include "testutil.h"

using namespace vl;

namespace {

// A read table that releases itself.
struct Table {
    // A row-major matrix with nVars floats to each row; a text column's cell holds an index into
    // that column's textList.
    float *mat = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    // Made before the read, because rdTable2 takes the list by value and adds the kept header
    // lines to it. Member initializers run ahead of the constructor body, so the list is there in
    // time.
    TabHdrLine *hdr = hdrInit();
    int status = 0;

    // The status is stored rather than asserted here, since the ASSERT macros return from the
    // function they stand in and cannot be used in a constructor. Each test must look at status
    // before it touches mat or vars.
    Table(const std::string &path, int nullSub = -99999, int allowEmpty = 0, int readData = 1) {
        status = rdTable2(path.c_str(), &mat, &nVars, &nRows, &vars, hdr, nullSub, allowEmpty, readData);
    }
    // Runs after failed reads too, when mat and vars are still null. The counts go along so that
    // the memory can be given back with its size, so a test must not change nVars or nRows without
    // changing the arrays to match.
    ~Table() {
        freeTab(mat, vars, nVars, nRows);
        freeHdr(hdr);
    }
    float cell(int row, int col) const { return mat[row * nVars + col]; }
    // Stops at the node that has no next, so that last node's text is left out: a list fresh from
    // hdrInit gives no lines.
    std::vector<std::string> headerLines() const {
        std::vector<std::string> out;
        for (TabHdrLine *n = hdr; n && n->next; n = n->next) out.emplace_back(n->text);
        return out;
    }
};

// The spacing here matters: WrittenBackIdentical compares the written file with this text byte for
// byte, so widths, padding and blank lines have to be just what the writer makes from the FORMAT
// line.
const char *const peakTable =
    "REMARK peaks of a test\n"
    "# a comment line\n"
    "DATA Noise 1.5 2.0\n"
    "VARS   INDEX X_PPM ASS HEIGHT\n"
    "FORMAT %5d %8.3f %-8s %+e\n"
    "\n"
    "NULLVALUE -1\n"
    "NULLSTRING *\n"
    "\n"
    "    1    8.250 B        +1.000000e+02\n"
    "    2    7.125 A        -2.500000e+01\n"
    "    3    6.000 *        +3.000000e+00\n"
    "   -1    5.500 B        -1.000000e+00\n";

}  // namespace

// Reads peakTable with a substitute unlike the file's own null number, so that a replaced cell can
// be told from one that was merely read.
TEST(Tables, ReadColumnsTypesTextsAndNulls) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("p.tab"), peakTable);
    // The substitute is -77 and the file's NULLVALUE is -1; a cell still holding -1 was therefore
    // not substituted.
    Table t(dir.file("p.tab"), -77);
    ASSERT_EQ(t.status, 0);
    ASSERT_EQ(t.nVars, 4);
    ASSERT_EQ(t.nRows, 4);
    EXPECT_EQ(t.vars[0].type, TAB_INT);
    EXPECT_EQ(t.vars[1].type, TAB_FLOAT);
    EXPECT_EQ(t.vars[2].type, TAB_TEXT);
    EXPECT_EQ(t.vars[3].type, TAB_FLOAT);
    EXPECT_STREQ(t.vars[2].name, "ASS");
    EXPECT_STREQ(t.vars[2].format, "%-8s");
    // B, A, null, B: dictionary B, A; the null text holds the null number.
    EXPECT_EQ(t.cell(0, 2), 0);
    EXPECT_EQ(t.cell(1, 2), 1);
    // Still the file's -1 and not -77: the substitute goes into numeric columns only.
    EXPECT_EQ(t.cell(2, 2), -1);
    EXPECT_EQ(t.cell(3, 2), 0);
    ASSERT_EQ(t.vars[2].textCount, 2);
    EXPECT_STREQ(t.vars[2].textList[0], "B");
    EXPECT_STREQ(t.vars[2].textList[1], "A");
    // The list is closed by a null pointer just past its textCount entries.
    EXPECT_EQ(t.vars[2].textList[2], nullptr);
    EXPECT_EQ(t.cell(3, 0), -77);  // numeric null -> substitute
    // The word -1.000000e+00 is compared by value, not by spelling, so it too counts as the null
    // number.
    EXPECT_EQ(t.cell(3, 3), -77);
    EXPECT_FLOAT_EQ(t.cell(1, 1), 7.125f);
    EXPECT_EQ(t.headerLines(),
              (std::vector<std::string>{"REMARK peaks of a test", "# a comment line", "DATA Noise 1.5 2.0"}));
    // The name is looked up without regard to case, and what comes back is the rest of the line
    // after the name. The numeric readers take the first number of it: 1.5 as a float, 1 as an
    // integer.
    EXPECT_STREQ(getTabData(t.hdr, "noise"), "1.5 2.0");
    EXPECT_EQ(getTabDataR(t.hdr, "NOISE"), 1.5f);
    EXPECT_EQ(getTabDataI(t.hdr, "Noise"), 1);
    EXPECT_EQ(getTabData(t.hdr, "missing"), nullptr);

    int count = 0;
    // Counts the rows alone; the remark, comment, VARS, FORMAT, null and blank lines are passed
    // over.
    ASSERT_EQ(cntDataLine(dir.file("p.tab").c_str(), &count), 0);
    EXPECT_EQ(count, 4);
}

TEST(Tables, WrittenBackIdentical) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("p.tab"), peakTable);
    long before = 0, after = 0, reused = 0;
    // Taken before the table exists, to be compared with the count after its release.
    getMemUsed(&before, &reused);
    {
        // The substitute equals the file's null number, so the cells of the null row are written
        // out again as -1. The enclosing block makes the destructor run before memory is counted a
        // second time.
        Table t(dir.file("p.tab"), -1);
        ASSERT_EQ(t.status, 0);
        ASSERT_EQ(wrTable(dir.file("out.tab").c_str(), t.mat, t.nVars, t.nRows, t.vars, -1, t.hdr), 0);
    }
    getMemUsed(&after, &reused);
    EXPECT_EQ(after, before);  // everything the reader took was given back with its size
    EXPECT_EQ(vltest::readText(dir.file("out.tab")), peakTable);
}

// Many distinct texts, met again out of order, with missing words and texts
// that differ only in their tails: the codes are the order of first meeting,
// the list holds each text once, a later addition gets the next code, and
// the table writes back as it was read.
TEST(Tables, TextCodesInFirstMetOrderWithManyNames) {
    vltest::TempDir dir;
    std::string text = "VARS ID NAME GROUP\nFORMAT %d %s %s\n\n";
    std::vector<std::string> names, groups;
    // Rows 0 to 3999 bring n0 to n3999, and rows 4000 to 5999 go back from n1999 to n0. Row 4000
    // thus meets n1999 again and must find code 1999 among 4000 names.
    for (int i = 0; i < 6000; ++i) {
        // Each name twice, the second time far from the first; "n1", "n10",
        // "n100" and so on share their starts.
        names.push_back("n" + std::to_string(i < 4000 ? i : 5999 - i));
        // The remainders by 3 and by 7 combine freely, so this gives 14 distinct groups: g0 to g6,
        // each with and without the x.
        groups.push_back(i % 3 == 0 ? "g" + std::to_string(i % 7) : "g" + std::to_string(i % 7) + "x");
        text += std::to_string(i) + " " + names.back() + " " + groups.back() + "\n";
    }
    vltest::writeText(dir.file("n.tab"), text);
    Table t(dir.file("n.tab"));
    ASSERT_EQ(t.status, 0);
    ASSERT_EQ(t.nRows, 6000);
    for (int col : {1, 2}) {
        const std::vector<std::string> &words = col == 1 ? names : groups;
        std::vector<std::string> order;
        for (int i = 0; i < t.nRows; ++i) {
            // A plain linear search serves as the reference. For an unseen word find returns the
            // end, so the code equals order.size(), which is the very code the word must get when
            // it is appended.
            const size_t code = std::find(order.begin(), order.end(), words[i]) - order.begin();
            if (code == order.size()) order.push_back(words[i]);
            ASSERT_EQ(t.cell(i, col), static_cast<float>(code)) << "row " << i << " column " << col;
        }
        ASSERT_EQ(t.vars[col].textCount, static_cast<int>(order.size()));
        for (size_t k = 0; k < order.size(); ++k) EXPECT_STREQ(t.vars[col].textList[k], order[k].c_str());
        EXPECT_EQ(t.vars[col].textList[order.size()], nullptr);
    }
    EXPECT_EQ(t.vars[1].textCount, 4000);

    // A text met before keeps its code; a new one gets the next.
    float row[3] = {0, 0, 0};
    ASSERT_EQ(setTabVal(row, t.vars, 1, "n3999"), 0);
    EXPECT_EQ(row[1], 3999.0f);
    // Codes 0 to 3999 are taken, so the new text gets 4000, and the closing null pointer has to
    // move on to index 4001.
    ASSERT_EQ(setTabVal(row, t.vars, 1, "new"), 0);
    EXPECT_EQ(row[1], 4000.0f);
    EXPECT_STREQ(t.vars[1].textList[4000], "new");
    EXPECT_EQ(t.vars[1].textList[4001], nullptr);

    ASSERT_EQ(wrTable(dir.file("out.tab").c_str(), t.mat, t.nVars, t.nRows, t.vars, -1, nullptr), 0);
    const std::string out = vltest::readText(dir.file("out.tab"));
    // Only the rows are compared, from row 0 on, because the writer lays out the header lines in
    // its own way.
    const std::string rows = text.substr(text.find("0 n0 "));
    // Without this check a short output would make the unsigned subtraction below wrap around.
    ASSERT_GE(out.size(), rows.size());
    EXPECT_EQ(out.substr(out.size() - rows.size()), rows);
}

// A data row with a word missing: the reader warns and keeps going, a
// missing text taking a code of its own (the empty text).
TEST(Tables, MissingWordsWarnAndReadOn) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("m.tab"), "VARS ID X NAME\nFORMAT %d %f %s\n1 2.5 a\n2\n3 x b\n");
    // The capture has to start before the table is declared, as the whole read happens in its
    // constructor.
    testing::internal::CaptureStderr();
    Table t(dir.file("m.tab"));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(t.status, 0);
    // Items are counted from 1, and each warning quotes the row as it stood. Row "2" lacks both X
    // and NAME and so warns twice; in "3 x b" the word x is no number.
    EXPECT_EQ(err,
              "RdTable Warning: Bad F-Item 2:\n2\n"
              "RdTable Warning: Bad T-Item 3:\n2\n"
              "RdTable Warning: Bad F-Item 2:\n3 x b\n");
    EXPECT_EQ(t.cell(1, 1), 0.0f);
    EXPECT_EQ(t.cell(2, 1), 0.0f);
    // NAME meets a, then the missing word, then b, so the empty text takes code 1 and b moves on
    // to code 2.
    EXPECT_EQ(t.cell(1, 2), 1.0f);
    EXPECT_EQ(t.cell(2, 2), 2.0f);
    ASSERT_EQ(t.vars[2].textCount, 3);
    EXPECT_STREQ(t.vars[2].textList[1], "");
}

// Rows that stop short before several text columns: each column codes the
// missing cells as its empty text, one code for all of them, and the cells a
// row does hold keep theirs.
TEST(Tables, ShortRowsGiveEveryMissingTextTheEmptyText) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("s.tab"), "VARS A B C\nFORMAT %s %s %s\na\nb x\nc y p\nd\n");
    testing::internal::CaptureStderr();
    Table t(dir.file("s.tab"));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(t.status, 0);
    ASSERT_EQ(t.nRows, 4);
    // What each column should hold. In column B, row "a" has no word and gives the empty text code
    // 0, x gets 1, y gets 2, and row "d" finds the empty text again at 0.
    const struct {
        int col;
        std::vector<std::string> texts;  // in the order first met
        float codes[4];                  // of rows 1 to 4
    } columns[] = {
        {0, {"a", "b", "c", "d"}, {0, 1, 2, 3}},
        {1, {"", "x", "y"}, {0, 1, 2, 0}},
        {2, {"", "p"}, {0, 0, 1, 0}},
    };
    for (const auto &c : columns) {
        SCOPED_TRACE(c.col);
        ASSERT_EQ(t.vars[c.col].textCount, static_cast<int>(c.texts.size()));
        for (size_t k = 0; k < c.texts.size(); k++) EXPECT_EQ(t.vars[c.col].textList[k], c.texts[k]);
        for (int row = 0; row < 4; row++) EXPECT_EQ(t.cell(row, c.col), c.codes[row]) << row;
    }
}

TEST(Tables, ReaderLineClassesAndDefaults) {
    vltest::TempDir dir;
    // Each line tests one rule: a lower-case vars is neither the header nor data, a second VARS
    // line does not replace the first, a bare FORMAT leaves the default %f, words beyond the
    // columns are dropped, and a NULLSTRING after the rows is not a row.
    vltest::writeText(dir.file("t.tab"),
                      "vars not the header\n"
                      "Remark kept\n"
                      "END\n"
                      "VARS A B\n"
                      "VARS C D\n"
                      "FORMAT\n"
                      "TOLERANCE 0.5 0.25\n"
                      "1 2\n"
                      "-99999 4 extra tokens\n"
                      "5\n"
                      "NULLSTRING x\n");
    testing::internal::CaptureStderr();
    Table t(dir.file("t.tab"));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(t.status, 0);
    EXPECT_STREQ(t.vars[0].name, "A");
    EXPECT_STREQ(t.vars[1].format, "%f");
    EXPECT_EQ(t.vars[1].tolerance, 0.25f);
    // The rows are "1 2", "-99999 4" and "5"; the short one is still a row, with 0 for its missing
    // second value.
    EXPECT_EQ(t.nRows, 3);
    EXPECT_EQ(t.cell(1, 0), -99999);  // no NULLVALUE line: not a null
    EXPECT_EQ(t.cell(2, 1), 0);
    EXPECT_NE(err.find("RdTable Warning: Bad F-Item 2:\n5\n"), std::string::npos);
    // Of the lines that are not data, only the remark is kept; the lower-case vars line and END
    // are not.
    EXPECT_EQ(t.headerLines(), (std::vector<std::string>{"Remark kept"}));
    EXPECT_EQ(isDataLine("vars x"), 0);
    EXPECT_EQ(isDataLine("#x"), 0);
    EXPECT_EQ(isDataLine("  1 2"), 1);
    EXPECT_EQ(isDataLine("   "), 0);
}

TEST(Tables, ReaderErrors) {
    vltest::TempDir dir;
    // Each text breaks one rule, and message is a part of what the reader must print for it.
    // Conversions that would write memory, take an argument of another type or take their width
    // from an argument must be refused, because the formats come from the file.
    const struct {
        const char *what;
        const char *text;
        const char *message;
    } cases[] = {
        {"no rows", "REMARK x\nVARS A\nFORMAT %d\n", "RdTable Error: no entries in"},
        {"no names", "VARS\n1 2\n", "RdTable Error: no variables found."},
        {"format count", "VARS A B\nFORMAT %d\n1 2\n", "RdTable Error: VARS/FORMAT mismatch:\nVARS A B\nFORMAT %d\n"},
        {"tolerance count", "VARS A B\nTOLERANCE 1 2 3\n1 2\n", "VARS/TOLERANCE mismatch"},
        {"underscore last", "VARS A\nFORMAT %5d_\n1\n", "RdTable Error: bad format FORMAT %5d_"},
        {"conversion from a file that writes memory", "VARS A\nFORMAT %n%d\n1\n", "bad format"},
        {"text conversion in an integer column", "VARS A\nFORMAT %s%d\n1\n", "bad format"},
        {"star width", "VARS A\nFORMAT %*d\n1\n", "bad format"},
    };
    for (const auto &c : cases) {
        vltest::writeText(dir.file("e.tab"), c.text);
        testing::internal::CaptureStderr();
        // Read with allowEmpty at its default of 0, which is what makes the table without rows an
        // error.
        Table t(dir.file("e.tab"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(t.status, 1) << c.what;
        // A refused table hands back no columns and a count of 0, so the destructor has nothing
        // half-built to release.
        EXPECT_EQ(t.vars, nullptr) << c.what;
        EXPECT_EQ(t.nVars, 0) << c.what;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }
    vltest::writeText(dir.file("e.tab"), "VARS A\n");
    // The third argument is allowEmpty: a table with names and no rows is now accepted, with
    // status 0 and no rows.
    Table empty(dir.file("e.tab"), 0, 1);
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.nRows, 0);
    testing::internal::CaptureStderr();
    Table missing(dir.file("none.tab"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("RdTable File open error:"), std::string::npos);
    EXPECT_EQ(missing.status, 1);
}

TEST(Tables, WriterLayoutFilterAndBadText) {
    vltest::TempDir dir;
    // FORMAT words are parted by blanks, so a blank inside a conversion is written as an
    // underscore: %_3d in the file stands for "% 3d".
    vltest::writeText(dir.file("a.tab"), "VARS INDEX NAME\nFORMAT %_3d %-4s\nTOLERANCE 0.5 0\n1 ab\n-1 cd\n2 ab\n");
    Table t(dir.file("a.tab"));
    ASSERT_EQ(t.status, 0);
    // In memory the format holds the real blank that printf needs; the writer puts the underscore
    // back, as the output below shows.
    EXPECT_STREQ(t.vars[0].format, "% 3d");
    // The last two arguments switch the filter on and name column 0 as the one it looks at, so the
    // row whose INDEX is -1 is missing from the output.
    ASSERT_EQ(wrTable2(dir.file("f.tab").c_str(), t.mat, t.nVars, t.nRows, t.vars, -99999, nullptr, 1, 0), 0);
    EXPECT_EQ(vltest::readText(dir.file("f.tab")),
              "VARS   INDEX NAME\n"
              "FORMAT %_3d %-4s\n"
              "TOLERANCE  0.50  0.00\n"
              "\nNULLVALUE -99999\nNULLSTRING *\n\n"
              "  1 ab  \n"
              "  2 ab  \n");

    // Element 5 is row 2, column 1 of this two-column matrix (2 * 2 + 1). The column knows ab and
    // cd, codes 0 and 1, so 2 is the first code out of range.
    t.mat[5] = 2;  // a text code equal to the text count
    testing::internal::CaptureStderr();
    EXPECT_EQ(wrTable2(dir.file("b.tab").c_str(), t.mat, t.nVars, t.nRows, t.vars, -99999, nullptr, 1, 0), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WrTable Error: bad text.\nEntry 2, ID 2\n"),
              std::string::npos);
    // The file is kept despite the error: the good row is whole, and the bad cell is left empty
    // after its separating blank.
    EXPECT_NE(vltest::readText(dir.file("b.tab")).find("  1 ab  \n  2 \n"), std::string::npos);

    // A filter column outside the table is refused before anything is written.
    testing::internal::CaptureStderr();
    // The table has columns 0 and 1, so these are the nearest bad values on either side.
    for (int column : {-1, 2})
        EXPECT_EQ(wrTable2(dir.file("c.tab").c_str(), t.mat, t.nVars, t.nRows, t.vars, -99999, nullptr, 1, column), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WrTable Error: bad filter column -1.\n"), std::string::npos);
    // The refusal must come before the output file is opened, or an empty file would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("c.tab")));
}

// The name "-" means standard output. The writer runs in a child process whose standard output is
// a pipe, so the test program's own output stays out of the comparison.
TEST(Tables, WriteToStandardOutput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // From here on descriptor 1 is the pipe; both original descriptors are then closed, as the
        // child needs neither.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        // One column and two rows, not the other way round: the call passes nVars 1, then nRows 2.
        float m[2] = {1.5f, 2.5f};
        // _exit ends the child without running the test program's exit handlers or flushing stdio
        // buffers, so the rows arrive only if wrTableN has itself pushed them out. Its result
        // becomes the exit status checked below.
        _exit(wrTableN("-", m, 1, 2, "COL", "%4.1f", 0.0, -1, nullptr));
    }
    // The parent must close its write end before reading: while any write end is open, read waits
    // for more instead of reporting the end.
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waited for only after the pipe is drained, so the child cannot be stuck on a full pipe while
    // the parent waits for it.
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The given name COL comes out as COL1, with the column's number added.
    EXPECT_EQ(out, "VARS   COL1\nFORMAT %4.1f\n\nNULLVALUE -1\nNULLSTRING *\n\n 1.5\n 2.5\n");
}

TEST(Tables, ColumnOperations) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("c.tab"), "VARS X x Y\nFORMAT %f %d %s\n1.5 2 q\n3 4 r\n");
    Table t(dir.file("c.tab"));
    ASSERT_EQ(t.status, 0);
    // Names match without regard to case, so X fits both of the first two columns, and the later
    // one, index 1, is returned.
    EXPECT_EQ(getTabVar(t.vars, t.nVars, "X"), 1);
    EXPECT_EQ(getTabVar(t.vars, t.nVars, "nope"), -1);

    char text[1024];
    getTabVal(t.mat, t.vars, 0, text);
    EXPECT_STREQ(text, "1.500000");
    // getTabVal takes a pointer to the start of a row and a column index; with three columns, mat
    // + 3 is row 1.
    getTabVal(t.mat + 3, t.vars, 2, text);
    EXPECT_STREQ(text, "r");
    float bad = 9;
    // fmtTabVar takes the column and the cell directly. Code 9 lies beyond the two texts of Y, and
    // the result is "(Null)" rather than a read past the list.
    fmtTabVar(&t.vars[2], &bad, text);
    EXPECT_STREQ(text, "(Null)");

    // A word that is no number is reported with 1, yet the cell is still overwritten, with 0.
    EXPECT_EQ(setTabVal(t.mat, t.vars, 0, "abc"), 1);
    EXPECT_EQ(t.mat[0], 0);
    EXPECT_EQ(setTabVal(t.mat, t.vars, 2, "new"), 0);
    EXPECT_EQ(t.mat[2], 2);
    EXPECT_EQ(t.vars[2].textCount, 3);

    // Sallovin adds a column to the descriptions and raises nVars, but leaves the matrix as it
    // was. Until addMatVar has widened the rows, from 3 values by 1, cell() would compute its
    // offsets with the wrong row length.
    ASSERT_EQ(Sallovin(&t.vars, &t.nVars, "Z", "%6.2f", TAB_FLOAT, 0.0), 0);
    ASSERT_EQ(addMatVar(&t.mat, t.nRows, 3, 1), 0);
    EXPECT_EQ(t.nVars, 4);
    // With four columns this is mat[4], which was mat[3] before: the old rows have been moved
    // apart, and the new cells are filled with 0.
    EXPECT_EQ(t.cell(1, 0), 3);
    EXPECT_EQ(t.cell(1, 2), 1);
    EXPECT_EQ(t.cell(0, 3), 0);
    EXPECT_EQ(t.cell(1, 3), 0);
    // chTabVar takes the format as it is, with no check; the refusal comes from the writer.
    ASSERT_EQ(chTabVar(&t.vars[3], "W", "%s%n", TAB_FLOAT, 1.0), 0);
    EXPECT_STREQ(t.vars[3].name, "W");

    // A format a program handed in is checked before it reaches printf.
    testing::internal::CaptureStderr();
    EXPECT_EQ(wrTable(dir.file("w.tab").c_str(), t.mat, t.nVars, t.nRows, t.vars, -1, nullptr), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WrTable Error: bad format %s%n\nColumn 4\n"),
              std::string::npos);
    // The bad column is left empty and the writing goes on, since the second row is in the file as
    // well; the error shows in the return value.
    EXPECT_NE(vltest::readText(dir.file("w.tab")).find("3.000000 4 r \n"), std::string::npos);
}

namespace {

// The words of a numeric column as the C library reads them: strtof and
// strtoll where they take the whole word, sscanf's "%f" and strtoll's
// leading number otherwise; a word they refuse reads as 0 with a warning.
struct LibraryReading {
    float real = 0;
    bool realBad = false;
    float integer = 0;
    bool integerBad = false;
};

// The real value is taken from strtof only if it used the whole word; otherwise sscanf decides. So
// "1.5abc" gives 1.5 without a warning, while "x1" is bad.
LibraryReading libraryReading(const std::string &word) {
    LibraryReading r;
    char *end = nullptr;
    const float whole = std::strtof(word.c_str(), &end);
    if (end != word.c_str() && *end == '\0')
        r.real = whole;
    else
        r.realBad = std::sscanf(word.c_str(), "%f", &r.real) != 1;
    if (r.realBad) r.real = 0;
    // strtoll sets errno on overflow but never clears it, so a value left from an earlier word
    // would make this one look out of range.
    errno = 0;
    const long long n = std::strtoll(word.c_str(), &end, 10);
    // Trailing characters are no fault here: "12abc" gives 12 and "1.5" gives 1. Bad are a word
    // with no leading number and one beyond a long long, such as 9223372036854775808.
    r.integerBad = end == word.c_str() || errno == ERANGE;
    r.integer = r.integerBad ? 0.0f : static_cast<float>(n);
    return r;
}

// Compares the bits, so that 0 and -0 count as different; any two NaNs count as the same, whatever
// their bits.
bool sameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Number cells read to the value the C library gives the same word: plain
// decimals of every length and exponent (halfway cases, subnormals, the ends
// of the float range, beyond them), and words that are not plain (signs,
// hexadecimal, infinities, trailing letters, half an exponent).
TEST(Tables, NumberWordsReadAsTheCLibraryReadsThem) {
    // Some words sit on rounding edges: 16777217 lies halfway between two floats and goes to the
    // even one, 16777216, while 16777219 goes to 16777220. Others read differently by column:
    // "0x10" is 16 as a float but 0 as a base-10 integer.
    std::vector<std::string> words = {"0",
                                      "-0",
                                      "0.0",
                                      "-0.0",
                                      ".5",
                                      "5.",
                                      "-.5",
                                      "00012.500",
                                      "1e5",
                                      "1E5",
                                      "1e+05",
                                      "1e-05",
                                      "1.5e0",
                                      "16777216",
                                      "16777217",
                                      "16777219",
                                      "1.00000005960464477539062500",
                                      "1.000000059604644775390625000001",
                                      "1.0000000596046447753906249999",
                                      "7.038531e-26",
                                      "3.4028234663852886e38",
                                      "3.4028235677973366e38",
                                      "3.4028235677973367e38",
                                      "1e39",
                                      "-1e39",
                                      "1.17549435e-38",
                                      "1.4012984643e-45",
                                      "7.006492321624085e-46",
                                      "7.006492321624086e-46",
                                      "1e-50",
                                      "123456789012345678901234567890",
                                      "0.000000000000000000000000000001",
                                      "2147483647",
                                      "2147483648",
                                      "-2147483649",
                                      "9223372036854775807",
                                      "9223372036854775808",
                                      "-9223372036854775809",
                                      "+1",
                                      "+1.5e3",
                                      "0x10",
                                      "0x1p3",
                                      "inf",
                                      "-inf",
                                      "nan",
                                      "infinity",
                                      "1e",
                                      "1e+",
                                      "1.5abc",
                                      "12abc",
                                      "-",
                                      "+",
                                      ".",
                                      "-.e5",
                                      "1..2",
                                      "1e5.5",
                                      "--1",
                                      "x1",
                                      "e5"};
    // A fixed seed, so that a failing word turns up again on the next run.
    std::mt19937_64 gen(41);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    // The exponents reach past both ends of the float range: values run from below the smallest
    // subnormal, about 1.4e-45, to beyond the largest float, about 3.4e38.
    std::uniform_int_distribution<int> exponent(-46, 39), digits(0, 20), style(0, 3);
    for (int i = 0; i < 3000; ++i) {
        // The longest word comes from the "%.*f" style: a value below 1e40 divided by as little as
        // 1e-23 has up to 63 digits before the point, and with a sign, the point and 20 decimals
        // that makes 85 characters.
        char word[96];
        const double value = mantissa(gen) * std::pow(10.0, exponent(gen));
        const int p = digits(gen);
        switch (style(gen)) {
        case 0: std::snprintf(word, sizeof word, "%.*e", p, value); break;
        case 1: std::snprintf(word, sizeof word, "%.*g", p, value); break;
        case 2: std::snprintf(word, sizeof word, "%.*f", p, value / std::pow(10.0, exponent(gen) / 2)); break;
        default: std::snprintf(word, sizeof word, "%lld", static_cast<long long>(gen() >> (gen() % 64))); break;
        }
        words.push_back(word);
    }
    vltest::TempDir dir;
    std::string text = "VARS ID X N\nFORMAT %d %e %d\n\n";
    // The same word stands in the %e column and in the %d column, so both number readers meet it;
    // the ID is the row's index.
    for (size_t i = 0; i < words.size(); ++i) text += std::to_string(i) + " " + words[i] + " " + words[i] + "\n";
    vltest::writeText(dir.file("n.tab"), text);
    testing::internal::CaptureStderr();
    Table t(dir.file("n.tab"));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(t.status, 0);
    ASSERT_EQ(t.nRows, static_cast<int>(words.size()));
    std::string expectedErr;
    for (size_t i = 0; i < words.size(); ++i) {
        const LibraryReading r = libraryReading(words[i]);
        const int row = static_cast<int>(i);
        // EXPECT_EQ would not do here: it takes 0 and -0 as equal and a NaN as unequal to itself.
        EXPECT_PRED2(sameFloat, t.cell(row, 1), r.real) << words[i];
        EXPECT_PRED2(sameFloat, t.cell(row, 2), r.integer) << words[i];
        const std::string line = std::to_string(i) + " " + words[i] + " " + words[i] + "\n";
        // The expected warnings are put together row by row, and within a row in column order,
        // because the whole captured text is compared at once.
        if (r.realBad) expectedErr += "RdTable Warning: Bad F-Item 2:\n" + line;
        if (r.integerBad) expectedErr += "RdTable Warning: Bad I-Item 3:\n" + line;
    }
    EXPECT_EQ(err, expectedErr);
}

// Each written cell is what printf writes for its column's conversion (the
// length modifier dropped, an integer passed as a long long): formats with
// widths, precisions, "-", text before the conversion and the flags printf
// alone handles, over values at the edges and at random, texts longer than
// a cell.
TEST(Tables, WrittenCellsAsPrintfWritesThem) {
    // format goes to the table and printfFormat straight to snprintf; the two differ only in the
    // length modifier.
    struct Column {
        const char *format;
        int type;
        const char *printfFormat;
    };
    const Column columns[] = {
        {"%d", TAB_INT, "%lld"},         {"%5d", TAB_INT, "%5lld"},         {"%-7d", TAB_INT, "%-7lld"},
        {"%ld", TAB_INT, "%lld"},        {"%hd", TAB_INT, "%lld"},          {"%+d", TAB_INT, "%+lld"},
        {"%05d", TAB_INT, "%05lld"},     {"%.3d", TAB_INT, "%.3lld"},       {"x%d", TAB_INT, "x%lld"},
        {"%f", TAB_FLOAT, "%f"},         {"%.0f", TAB_FLOAT, "%.0f"},       {"%8.3f", TAB_FLOAT, "%8.3f"},
        {"%-9.1f", TAB_FLOAT, "%-9.1f"}, {"%.4f", TAB_FLOAT, "%.4f"},       {"%e", TAB_FLOAT, "%e"},
        {"%.0e", TAB_FLOAT, "%.0e"},     {"%12.3e", TAB_FLOAT, "%12.3e"},   {"%g", TAB_FLOAT, "%g"},
        {"%.0g", TAB_FLOAT, "%.0g"},     {"%-10.8g", TAB_FLOAT, "%-10.8g"}, {"%lf", TAB_FLOAT, "%f"},
        {"%.30f", TAB_FLOAT, "%.30f"},   {"%+e", TAB_FLOAT, "%+e"},         {"%#g", TAB_FLOAT, "%#g"},
        {"%s", TAB_TEXT, "%s"},          {"%-6s", TAB_TEXT, "%-6s"},        {"%6s", TAB_TEXT, "%6s"},
        {"%.2s", TAB_TEXT, "%.2s"},      {"[%-4.3s", TAB_TEXT, "[%-4.3s"},
    };
    // The first values are ties for %.0f, which go to the even digit: 0.5 gives 0, while 1.5 and
    // 2.5 both give 2. Then come subnormals, values near the largest float, and infinities and
    // NaN.
    const float edges[] = {0.0f,   -0.0f,       0.5f,     1.5f,        2.5f,     -2.5f,     0.125f,
                           0.375f, 1e-40f,      1e-45f,   3.4e38f,     -3.4e38f, 9.999999f, 99999.5f,
                           1e10f,  123456.789f, 1.0f / 3, 16777216.0f, INFINITY, -INFINITY, NAN};
    // All of these fit an int: 2147483520 is the largest float below 2^31, and -2147483648 is the
    // smallest int itself. Values beyond the range have a test of their own.
    const float integers[] = {0, 1, -1, 42, -123456, 16777216, 2147483520.0f, -2147483648.0f};
    const std::vector<std::string> texts = {"a", "", "abc", "abcdefgh", std::string(1500, 'w'), "q"};

    std::mt19937 gen(42);
    std::uniform_real_distribution<float> mantissa(-10.0f, 10.0f);
    // Up to 2^24 in size a float holds each whole number exactly, so the random integers lose
    // nothing in the matrix.
    std::uniform_int_distribution<int> exponent(-38, 38), whole(-16777216, 16777216);
    const int nRows = 500;
    const int nVars = static_cast<int>(std::size(columns));
    std::vector<float> matrix(static_cast<size_t>(nRows) * nVars);
    TabVarInfo *vars = nullptr;
    int made = 0;
    // Starting from a null list and a count of 0, each call adds one column; the shared name C
    // does no harm, as columns are used by index here.
    for (const Column &c : columns) ASSERT_EQ(Sallovin(&vars, &made, "C", c.format, c.type, 0.0), 0);
    // Puts the texts into each text column in the same order, so that code k means texts[k] in all
    // of them. The cells written on the way are scratch and are overwritten by the loop that
    // follows.
    for (const std::string &text : texts) {
        for (int j = 0; j < nVars; ++j) {
            if (columns[j].type != TAB_TEXT) continue;
            ASSERT_EQ(setTabVal(matrix.data(), vars, j, text.c_str()), 0);
        }
    }
    for (int i = 0; i < nRows; ++i) {
        for (int j = 0; j < nVars; ++j) {
            float &cell = matrix[static_cast<size_t>(i) * nVars + j];
            const size_t k = static_cast<size_t>(i);
            if (columns[j].type == TAB_TEXT)
                cell = static_cast<float>(k % texts.size());
            else if (columns[j].type == TAB_INT)
                cell = k < std::size(integers) ? integers[k] : static_cast<float>(whole(gen));
            else
                cell = k < std::size(edges) ? edges[k] : mantissa(gen) * std::pow(10.0f, exponent(gen));
        }
    }

    vltest::TempDir dir;
    ASSERT_EQ(wrTable(dir.file("w.tab").c_str(), matrix.data(), nVars, nRows, vars, -1, nullptr), 0);
    std::string expected;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    for (int i = 0; i < nRows; ++i) {
        for (int j = 0; j < nVars; ++j) {
            // A text is taken from the column's own list, not from texts, so the expectation
            // starts from what the table really stores. The 1500-letter text is then cut by
            // snprintf to the 1023 characters that fit the buffer.
            const float cell = matrix[static_cast<size_t>(i) * nVars + j];
            char text[1024];
            if (columns[j].type == TAB_TEXT)
                std::snprintf(text, sizeof text, columns[j].printfFormat, vars[j].textList[static_cast<int>(cell)]);
            else if (columns[j].type == TAB_INT)
                std::snprintf(text, sizeof text, columns[j].printfFormat, static_cast<long long>(cell));
            else
                std::snprintf(text, sizeof text, columns[j].printfFormat, static_cast<double>(cell));
            // One blank between cells and none after the last.
            expected += (j ? " " : "") + std::string(text);
        }
        expected += "\n";
    }
#pragma GCC diagnostic pop
    const std::string out = vltest::readText(dir.file("w.tab"));
    const size_t body = out.find("NULLSTRING *\n\n");
    ASSERT_NE(body, std::string::npos);
    // 14 is the length of the marker searched for, so the rows start right after the blank line
    // that ends the header.
    const std::string rows = out.substr(body + 14);
    // Row by row, so that a difference names its row.
    size_t at = 0, want = 0;
    for (int i = 0; i < nRows; ++i) {
        const size_t end = rows.find('\n', at), wantEnd = expected.find('\n', want);
        ASSERT_EQ(rows.substr(at, end - at), expected.substr(want, wantEnd - want)) << "row " << i;
        at = end + 1;
        want = wantEnd + 1;
    }
    // The loop looks at nRows lines only; the sizes show that nothing follows them.
    EXPECT_EQ(rows.size(), expected.size());
    // The matrix belongs to the vector, so only the column descriptions are handed over for
    // release.
    freeTab(nullptr, vars, made, 0);
}

// An integer column's cell that no int holds (beyond the range, infinite,
// NaN) is written as the processor truncates it, the most negative int, in
// every path that formats a cell.
TEST(Tables, IntegerCellsBeyondTheIntRange) {
    TabVarInfo *vars = nullptr;
    int made = 0;
    ASSERT_EQ(Sallovin(&vars, &made, "N", "%d", TAB_INT, 0.0), 0);
    // 2147483648 is 2^31, the first value past the range; -2147483648 is still inside it and is
    // written as itself. 7.9 shows the cut towards zero, giving 7.
    const std::vector<float> cells = {3e9f, -3e9f, 2147483648.0f, INFINITY, -INFINITY, NAN, -2147483648.0f, 7.9f};
    const char *const want[] = {"-2147483648", "-2147483648", "-2147483648", "-2147483648",
                                "-2147483648", "-2147483648", "-2147483648", "7"};
    vltest::TempDir dir;
    ASSERT_EQ(wrTable(dir.file("i.tab").c_str(), cells.data(), 1, static_cast<int>(cells.size()), vars, -1, nullptr),
              0);
    const std::string out = vltest::readText(dir.file("i.tab"));
    std::string rows;
    for (size_t i = 0; i < cells.size(); ++i) {
        rows += std::string(want[i]) + "\n";
        char text[64];
        // With a single column, the address of a cell is also the address of its row, so the same
        // pointer serves getTabVal and fmtTabVar.
        ASSERT_EQ(getTabVal(&cells[i], vars, 0, text), 0);
        EXPECT_STREQ(text, want[i]) << "cell " << i;
        ASSERT_EQ(fmtTabVar(vars, &cells[i], text), 0);
        EXPECT_STREQ(text, want[i]) << "cell " << i;
    }
    EXPECT_EQ(out.substr(out.size() - rows.size()), rows);
    freeTab(nullptr, vars, made, 0);
}

// A read that fails (a folder opened as a table gives a read error) is no
// end of the table: the reader refuses it with a message, even where an
// empty table would be taken, and so does the row counter.
TEST(Tables, AReadThatFailsIsNoEndOfTheTable) {
    vltest::TempDir dir;
    // A folder can be opened for reading, but reading from it fails, which brings about a read
    // error without special hardware or permissions.
    std::filesystem::create_directory(dir.file("folder"));
    const std::string path = dir.file("folder");
    testing::internal::CaptureStderr();
    for (int allowEmpty : {0, 1}) {
        Table t(path, -99999, allowEmpty);
        EXPECT_EQ(t.status, 1) << allowEmpty;
        EXPECT_EQ(t.mat, nullptr);
        EXPECT_EQ(t.nRows, 0);
    }
    // Starts at -1 so that the 0 expected below must have been stored by cntDataLine, even though
    // it fails.
    int count = -1;
    EXPECT_EQ(cntDataLine(path.c_str(), &count), 1);
    EXPECT_EQ(count, 0);
    // Expected twice, once for each value of allowEmpty, and then once in the row counter's own
    // wording.
    const std::string refusal = "RdTable Error reading " + path + ".\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), refusal + refusal + "CntDataLine Error reading " + path + "\n");
}

// A NUL byte ends its line's text: the rest of the line up to its end is
// passed over, and the next line is a row of its own, wherever the NUL lies
// (in a header line, before or beyond the first thousand characters, just
// before the line end, alone on the last line).
TEST(Tables, LinesHoldingNulBytes) {
    vltest::TempDir dir;
    const std::string z1100(1100, 'z');
    // The lengths are given because a string built from a plain literal would end at the first
    // NUL; each count covers the NUL and what follows it. EXTRA must not become a third name, or
    // VARS and FORMAT would no longer match.
    std::string text = std::string("VARS ID N\0 EXTRA\n", 17) + "FORMAT %d %s\n\n";
    text += std::string("1 a\0junk\n", 9) + "2 b\n";
    text += "3 c\r\n";
    // Here the NUL comes after 1102 characters, beyond the 1023 that a text keeps; what follows it
    // must be dropped as well, and not read as a new row.
    text += "4 " + z1100 + std::string("\0 tail\n", 7) + "5 e\n";
    text += "6 " + std::string(1030, 'y') + "\n" + std::string("7 f\0\n", 5) + "8 g\n";
    // The final NUL has no line end after it and makes no row, so the table ends with row 9.
    text += std::string("9 h\n\0", 5);
    vltest::writeText(dir.file("z.tab"), text);
    Table t(dir.file("z.tab"));
    ASSERT_EQ(t.status, 0);
    // The carriage return of row 3 is not part of its text, and the long words of rows 4 and 6 are
    // cut to 1023 characters.
    const std::vector<std::pair<int, std::string>> rows = {
        {1, "a"}, {2, "b"}, {3, "c"}, {4, std::string(1023, 'z')}, {5, "e"}, {6, std::string(1023, 'y')},
        {7, "f"}, {8, "g"}, {9, "h"}};
    ASSERT_EQ(t.nRows, static_cast<int>(rows.size()));
    for (int i = 0; i < t.nRows; ++i) {
        EXPECT_EQ(t.cell(i, 0), rows[static_cast<size_t>(i)].first) << "row " << i;
        EXPECT_STREQ(t.vars[1].textList[static_cast<int>(t.cell(i, 1))], rows[static_cast<size_t>(i)].second.c_str())
            << "row " << i;
    }
}
