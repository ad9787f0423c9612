// Text tables: reading files written by hand, writing them back, nulls,
// text columns, kept header lines and the column operations.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "format/rdtable.h"
#include "format/wrtable.h"
#include "testutil.h"

using namespace vl;

namespace {

// A read table that releases itself.
struct Table {
    float *mat = nullptr;
    TabVarInfo *vars = nullptr;
    int nVars = 0, nRows = 0;
    TabHdrLine *hdr = hdrInit();
    int status = 0;

    Table(const std::string &path, int nullSub = -99999, int allowEmpty = 0, int readData = 1) {
        status = rdTable2(path.c_str(), &mat, &nVars, &nRows, &vars, hdr, nullSub, allowEmpty, readData);
    }
    ~Table() {
        freeTab(mat, vars, nVars, nRows);
        freeHdr(hdr);
    }
    float cell(int row, int col) const { return mat[row * nVars + col]; }
    std::vector<std::string> headerLines() const {
        std::vector<std::string> out;
        for (TabHdrLine *n = hdr; n && n->next; n = n->next) out.emplace_back(n->text);
        return out;
    }
};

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

TEST(Tables, ReadColumnsTypesTextsAndNulls) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("p.tab"), peakTable);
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
    EXPECT_EQ(t.cell(2, 2), -1);
    EXPECT_EQ(t.cell(3, 2), 0);
    ASSERT_EQ(t.vars[2].textCount, 2);
    EXPECT_STREQ(t.vars[2].textList[0], "B");
    EXPECT_STREQ(t.vars[2].textList[1], "A");
    EXPECT_EQ(t.vars[2].textList[2], nullptr);
    EXPECT_EQ(t.cell(3, 0), -77);  // numeric null -> substitute
    EXPECT_EQ(t.cell(3, 3), -77);
    EXPECT_FLOAT_EQ(t.cell(1, 1), 7.125f);
    EXPECT_EQ(t.headerLines(),
              (std::vector<std::string>{"REMARK peaks of a test", "# a comment line", "DATA Noise 1.5 2.0"}));
    EXPECT_STREQ(getTabData(t.hdr, "noise"), "1.5 2.0");
    EXPECT_EQ(getTabDataR(t.hdr, "NOISE"), 1.5f);
    EXPECT_EQ(getTabDataI(t.hdr, "Noise"), 1);
    EXPECT_EQ(getTabData(t.hdr, "missing"), nullptr);

    int count = 0;
    ASSERT_EQ(cntDataLine(dir.file("p.tab").c_str(), &count), 0);
    EXPECT_EQ(count, 4);
}

TEST(Tables, WrittenBackIdentical) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("p.tab"), peakTable);
    long before = 0, after = 0, reused = 0;
    getMemUsed(&before, &reused);
    {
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
    for (int i = 0; i < 6000; ++i) {
        // Each name twice, the second time far from the first; "n1", "n10",
        // "n100" and so on share their starts.
        names.push_back("n" + std::to_string(i < 4000 ? i : 5999 - i));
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
    ASSERT_EQ(setTabVal(row, t.vars, 1, "new"), 0);
    EXPECT_EQ(row[1], 4000.0f);
    EXPECT_STREQ(t.vars[1].textList[4000], "new");
    EXPECT_EQ(t.vars[1].textList[4001], nullptr);

    ASSERT_EQ(wrTable(dir.file("out.tab").c_str(), t.mat, t.nVars, t.nRows, t.vars, -1, nullptr), 0);
    const std::string out = vltest::readText(dir.file("out.tab"));
    const std::string rows = text.substr(text.find("0 n0 "));
    ASSERT_GE(out.size(), rows.size());
    EXPECT_EQ(out.substr(out.size() - rows.size()), rows);
}

// A data row with a word missing: the reader warns and keeps going, a
// missing text taking a code of its own (the empty text).
TEST(Tables, MissingWordsWarnAndReadOn) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("m.tab"), "VARS ID X NAME\nFORMAT %d %f %s\n1 2.5 a\n2\n3 x b\n");
    testing::internal::CaptureStderr();
    Table t(dir.file("m.tab"));
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(t.status, 0);
    EXPECT_EQ(err,
              "RdTable Warning: Bad F-Item 2:\n2\n"
              "RdTable Warning: Bad T-Item 3:\n2\n"
              "RdTable Warning: Bad F-Item 2:\n3 x b\n");
    EXPECT_EQ(t.cell(1, 1), 0.0f);
    EXPECT_EQ(t.cell(2, 1), 0.0f);
    EXPECT_EQ(t.cell(1, 2), 1.0f);
    EXPECT_EQ(t.cell(2, 2), 2.0f);
    ASSERT_EQ(t.vars[2].textCount, 3);
    EXPECT_STREQ(t.vars[2].textList[1], "");
}

TEST(Tables, ReaderLineClassesAndDefaults) {
    vltest::TempDir dir;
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
    EXPECT_EQ(t.nRows, 3);
    EXPECT_EQ(t.cell(1, 0), -99999);  // no NULLVALUE line: not a null
    EXPECT_EQ(t.cell(2, 1), 0);
    EXPECT_NE(err.find("RdTable Warning: Bad F-Item 2:\n5\n"), std::string::npos);
    EXPECT_EQ(t.headerLines(), (std::vector<std::string>{"Remark kept"}));
    EXPECT_EQ(isDataLine("vars x"), 0);
    EXPECT_EQ(isDataLine("#x"), 0);
    EXPECT_EQ(isDataLine("  1 2"), 1);
    EXPECT_EQ(isDataLine("   "), 0);
}

TEST(Tables, ReaderErrors) {
    vltest::TempDir dir;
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
        Table t(dir.file("e.tab"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(t.status, 1) << c.what;
        EXPECT_EQ(t.vars, nullptr) << c.what;
        EXPECT_EQ(t.nVars, 0) << c.what;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }
    vltest::writeText(dir.file("e.tab"), "VARS A\n");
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
    vltest::writeText(dir.file("a.tab"), "VARS INDEX NAME\nFORMAT %_3d %-4s\nTOLERANCE 0.5 0\n1 ab\n-1 cd\n2 ab\n");
    Table t(dir.file("a.tab"));
    ASSERT_EQ(t.status, 0);
    EXPECT_STREQ(t.vars[0].format, "% 3d");
    ASSERT_EQ(wrTable2(dir.file("f.tab").c_str(), t.mat, t.nVars, t.nRows, t.vars, -99999, nullptr, 1, 0), 0);
    EXPECT_EQ(vltest::readText(dir.file("f.tab")),
              "VARS   INDEX NAME\n"
              "FORMAT %_3d %-4s\n"
              "TOLERANCE  0.50  0.00\n"
              "\nNULLVALUE -99999\nNULLSTRING *\n\n"
              "  1 ab  \n"
              "  2 ab  \n");

    t.mat[5] = 2;  // a text code equal to the text count
    testing::internal::CaptureStderr();
    EXPECT_EQ(wrTable2(dir.file("b.tab").c_str(), t.mat, t.nVars, t.nRows, t.vars, -99999, nullptr, 1, 0), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WrTable Error: bad text.\nEntry 2, ID 2\n"),
              std::string::npos);
    EXPECT_NE(vltest::readText(dir.file("b.tab")).find("  1 ab  \n  2 \n"), std::string::npos);

    // A filter column outside the table is refused before anything is written.
    testing::internal::CaptureStderr();
    for (int column : {-1, 2})
        EXPECT_EQ(wrTable2(dir.file("c.tab").c_str(), t.mat, t.nVars, t.nRows, t.vars, -99999, nullptr, 1, column), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WrTable Error: bad filter column -1.\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("c.tab")));
}

TEST(Tables, WriteToStandardOutput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        float m[2] = {1.5f, 2.5f};
        _exit(wrTableN("-", m, 1, 2, "COL", "%4.1f", 0.0, -1, nullptr));
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(out, "VARS   COL1\nFORMAT %4.1f\n\nNULLVALUE -1\nNULLSTRING *\n\n 1.5\n 2.5\n");
}

TEST(Tables, ColumnOperations) {
    vltest::TempDir dir;
    vltest::writeText(dir.file("c.tab"), "VARS X x Y\nFORMAT %f %d %s\n1.5 2 q\n3 4 r\n");
    Table t(dir.file("c.tab"));
    ASSERT_EQ(t.status, 0);
    EXPECT_EQ(getTabVar(t.vars, t.nVars, "X"), 1);
    EXPECT_EQ(getTabVar(t.vars, t.nVars, "nope"), -1);

    char text[1024];
    getTabVal(t.mat, t.vars, 0, text);
    EXPECT_STREQ(text, "1.500000");
    getTabVal(t.mat + 3, t.vars, 2, text);
    EXPECT_STREQ(text, "r");
    float bad = 9;
    fmtTabVar(&t.vars[2], &bad, text);
    EXPECT_STREQ(text, "(Null)");

    EXPECT_EQ(setTabVal(t.mat, t.vars, 0, "abc"), 1);
    EXPECT_EQ(t.mat[0], 0);
    EXPECT_EQ(setTabVal(t.mat, t.vars, 2, "new"), 0);
    EXPECT_EQ(t.mat[2], 2);
    EXPECT_EQ(t.vars[2].textCount, 3);

    ASSERT_EQ(Sallovin(&t.vars, &t.nVars, "Z", "%6.2f", TAB_FLOAT, 0.0), 0);
    ASSERT_EQ(addMatVar(&t.mat, t.nRows, 3, 1), 0);
    EXPECT_EQ(t.nVars, 4);
    EXPECT_EQ(t.cell(1, 0), 3);
    EXPECT_EQ(t.cell(1, 2), 1);
    EXPECT_EQ(t.cell(0, 3), 0);
    EXPECT_EQ(t.cell(1, 3), 0);
    ASSERT_EQ(chTabVar(&t.vars[3], "W", "%s%n", TAB_FLOAT, 1.0), 0);
    EXPECT_STREQ(t.vars[3].name, "W");

    // A format a program handed in is checked before it reaches printf.
    testing::internal::CaptureStderr();
    EXPECT_EQ(wrTable(dir.file("w.tab").c_str(), t.mat, t.nVars, t.nRows, t.vars, -1, nullptr), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WrTable Error: bad format %s%n\nColumn 4\n"),
              std::string::npos);
    EXPECT_NE(vltest::readText(dir.file("w.tab")).find("3.000000 4 r \n"), std::string::npos);
}
