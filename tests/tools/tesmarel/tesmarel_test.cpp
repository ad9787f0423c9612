// tesmarel on tables written here: the report, score and loading tables
// against numpy's eigen-decomposition of the same columns, column lists,
// missing values, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numpyref.h"
#include "testutil.h"

using namespace vltest;

namespace {

// Columns P and Q strongly correlated, R independent and smaller, S a word.
// The data rows alone go to data.txt for numpy.
void writeTable(const TempDir &dir, int rows, unsigned seed) {
    // The seed fixes the engine's sequence, but the library chooses how normal_distribution uses
    // it, so the drawn values can differ between platforms. That is why the tests compare with
    // numpy on the same rows and not with stored numbers.
    std::mt19937 gen(seed);
    std::normal_distribution<double> n(0.0, 1.0);
    // The empty line ends the table header. `data` starts empty and gets no header, so np.loadtxt
    // can read it as plain numbers.
    std::string table = "REMARK correlated columns\nVARS P Q R S\nFORMAT %8.4f %8.4f %8.4f %s\n\n", data;
    for (int i = 0; i < rows; i++) {
        // The three draws happen in the order written, p, q, r, which keeps rows repeatable. Q
        // spreads about 6 through P against 0.5 of its own noise, a correlation near 0.997.
        const double p = 5.0 + 3.0 * n(gen), q = 2.0 * p + 0.5 * n(gen) - 1.0, r = 0.7 * n(gen);
        char line[128];
        // Rounding to four decimals happens once, and the same text goes into both files, so tool
        // and numpy start from identical numbers.
        snprintf(line, sizeof line, "%8.4f %8.4f %8.4f", p, q, r);
        // The word cycles through w0, w1, w2. It stays out of data.txt because np.loadtxt expects
        // numbers in each field.
        table += std::string(line) + " w" + std::to_string(i % 3) + "\n";
        data += std::string(line) + "\n";
    }
    writeText(dir.file("t.tab"), table);
    writeText(dir.file("data.txt"), data);
}

// Empty lines in the middle are kept as empty strings and a final newline adds no element, so the
// fixed line indexes in the tests count blank lines too.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Drops skipWords words, then reads numbers until the first field that is not one. A data row
// ending in "w1" thus yields its numeric columns alone, and a line that is too short yields an
// empty vector, so callers check the size before indexing.
std::vector<double> numbers(const std::string &line, int skipWords) {
    std::istringstream in(line);
    std::string word;
    for (int i = 0; i < skipWords; i++) in >> word;
    std::vector<double> out;
    for (double v; in >> v;) out.push_back(v);
    return out;
}

// Lines of a table text from the first one starting with `prefix`.
std::vector<std::string> from(const std::vector<std::string> &lines, const std::string &prefix) {
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].rfind(prefix, 0) == 0) return {lines.begin() + static_cast<long>(i), lines.end()};
    // No match gives an empty vector, which the callers' size assertions catch before they index
    // into it.
    return {};
}

TEST(Tesmarel, TwoCorrelatedColumnsAgainstEigenDecomposition) {
    TempDir dir;
    const int rows = 60;
    writeTable(dir, rows, 11);
    // With a score file named, the report goes to the top of that file and standard output stays
    // empty.
    const RunResult r = runIn(dir, "tesmarel -in t.tab -x P Q -center -nc 2 -score s.tab -load l.tab");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    // numpy: means and population deviations, eigenvalues as explained
    // percentages and residual variances, loadings, then scores.
    const std::vector<double> ref = numpyResult(dir, R"py(
X = np.loadtxt("data.txt")[:, 0:2]
m, s = X.mean(axis=0), X.std(axis=0)
C = X - m
w, V = np.linalg.eigh(C.T @ C)
order = np.argsort(w)[::-1]
w, V = w[order], V[:, order]
n = C.size
out = list(m) + list(s) + list(w / w.sum() * 100) + [w[1] / n, 0.0] + list(V.T.ravel()) + list((C @ V).ravel())
np.asarray(out, float).tofile("result.f64")
)py");
    // The layout is means at 0-1, deviations at 2-3, percentages at 4-5, residual variances at
    // 6-7, loadings at 8-11 with one component after the other, then two scores per row. For 60
    // rows that makes 132 values. C.size counts cells, 2 * 60 = 120, so the residual variance is
    // per cell and not per row.
    ASSERT_EQ(ref.size(), 12u + 2u * rows);

    const auto report = linesOf(readText(dir.file("s.tab")));
    ASSERT_GE(report.size(), 12u);
    EXPECT_EQ(report[0], "REMARK Objects: 60     Variables: 2    ");
    EXPECT_EQ(report[1], "REMARK PCA Analysis of file t.tab Centered");
    EXPECT_EQ(report[2], "");
    for (int c = 0; c < 2; c++) {
        // The 28 characters are 17 of label, one of column name and ten of padding, so the check
        // stops just before the numbers.
        EXPECT_EQ(report[3 + c].substr(0, 28),
                  std::string("DATA AVG_AND_DEV ") + (c ? "Q" : "P") + std::string(10, ' '));
        const auto v = numbers(report[3 + c], 3);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_NEAR(v[0], ref[c], 1e-4);
        EXPECT_NEAR(v[1], ref[2 + c], 1e-4);
    }
    EXPECT_EQ(report[5], "");
    for (int k = 0; k < 2; k++) {
        // Skipping the two label words leaves the component number, its percentage and the
        // variance remaining after it.
        const auto v = numbers(report[6 + k], 2);
        ASSERT_EQ(v.size(), 3u) << report[6 + k];
        EXPECT_EQ(v[0], k + 1);
        EXPECT_NEAR(v[1], ref[4 + k], 2e-3);
        // The second residual is expected to be exactly 0, so a tolerance relative to itself would
        // vanish. Both components therefore use the first residual, ref[6], as the scale.
        EXPECT_NEAR(v[2], ref[6 + k], 1e-3 + 1e-3 * ref[6]);
    }

    const auto scoreTable = from(report, "VARS");
    // VARS, FORMAT and an empty line come before the rows, hence 3 + rows here and the offset 3
    // when rows are indexed below.
    ASSERT_EQ(scoreTable.size(), 3u + rows);
    // R and S take no part in the analysis but still appear, because without -keep all input
    // columns are carried over behind the scores.
    EXPECT_EQ(scoreTable[0], "VARS    T1 T2 P Q R S");
    EXPECT_EQ(scoreTable[1], "FORMAT  %8.5f %8.5f %8.4f %8.4f %8.4f %s");
    const auto loadLines = linesOf(readText(dir.file("l.tab")));
    // Three header lines, then one row per variable with one column per component.
    ASSERT_EQ(loadLines.size(), 5u);
    EXPECT_EQ(loadLines[0], "VARS    P1  P2 ");
    EXPECT_EQ(loadLines[1], "FORMAT  %8.5f %8.5f");
    EXPECT_EQ(loadLines[2], "");
    const auto dataRows = linesOf(readText(dir.file("data.txt")));
    for (int k = 0; k < 2; k++) {
        // An eigenvector's sign is free: take numpy's to agree with ours.
        const double p0 = numbers(loadLines[3], 0)[static_cast<size_t>(k)];
        // ref[8 + 2 * k] is numpy's loading of P in component k. A negative product means opposite
        // signs, and then the loadings and the scores of that component must flip together. P is a
        // good column to test on, since its loadings are near 0.45 and 0.89 in size, far from
        // zero.
        const double sign = p0 * ref[8 + 2 * k] < 0 ? -1.0 : 1.0;
        for (int j = 0; j < 2; j++)
            EXPECT_NEAR(numbers(loadLines[3 + static_cast<size_t>(j)], 0)[static_cast<size_t>(k)],
                        sign * ref[8 + 2 * k + j], 1e-4)
                << "loading " << j << " of component " << k + 1;
        for (int i = 0; i < rows; i++) {
            // Parsing stops at the word in S, which leaves T1, T2, P, Q, R at indexes 0 to 4.
            const auto v = numbers(scoreTable[3 + static_cast<size_t>(i)], 0);
            ASSERT_GE(v.size(), 5u);
            // Scores lie row by row in ref: row 3, component index 1 is at 12 + 6 + 1 = 19.
            EXPECT_NEAR(v[static_cast<size_t>(k)], sign * ref[12 + 2 * i + k], 5e-4) << "row " << i;
            // The carried columns do not depend on the component, so one pass over them is enough.
            if (k == 0) {
                const auto kept = numbers(dataRows[static_cast<size_t>(i)], 0);
                EXPECT_NEAR(v[2], kept[0], 1e-9);
                EXPECT_NEAR(v[4], kept[2], 1e-9);
            }
        }
    }
}

TEST(Tesmarel, SkippedColumnByNumberAutoscaledReportOnly) {
    TempDir dir;
    writeTable(dir, 40, 5);
    // Column numbers count from 0: 2 and 3 are R and S, which leaves P and Q, the same columns
    // numpy takes as [0, 1]. The word column has to be skipped, as the default input is all
    // columns.
    const RunResult r = runIn(dir, "tesmarel -in t.tab -nox 2 3 -auto -nc 2 -score none -load NONE");
    ASSERT_EQ(r.status, 0) << r.err;
    // Dividing by n or n - 1 in the deviation would scale all eigenvalues alike, so these
    // percentages cannot tell the two apart. The first test checks the deviation itself.
    const auto ref = numpyResult(dir, R"py(
X = np.loadtxt("data.txt")[:, [0, 1]]
Z = (X - X.mean(axis=0)) / X.std(axis=0)
w = np.sort(np.linalg.eigvalsh(Z.T @ Z))[::-1]
np.asarray(list(w / w.sum() * 100), float).tofile("result.f64")
)py");
    const auto out = linesOf(r.out);
    // With no score file the report goes to standard output, and no score table follows: two
    // remarks, a blank, two averages, a blank, two components.
    ASSERT_EQ(out.size(), 8u) << r.out;
    EXPECT_EQ(out[0], "REMARK Objects: 40     Variables: 2    ");
    EXPECT_EQ(out[1], "REMARK PCA Analysis of file t.tab Centered Scaled");
    EXPECT_EQ(out[3].substr(0, 19), "DATA AVG_AND_DEV P ");
    EXPECT_EQ(out[4].substr(0, 19), "DATA AVG_AND_DEV Q ");
    for (int k = 0; k < 2; k++) EXPECT_NEAR(numbers(out[6 + k], 3)[0], ref[k], 2e-3);
    // score.tab and load.tab are the default names. The keyword must suppress them in either case,
    // none or NONE.
    EXPECT_FALSE(std::filesystem::exists(dir.file("score.tab")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("load.tab")));
}

TEST(Tesmarel, PerfectlyCorrelatedColumnsAndMissingValues) {
    TempDir dir;
    // Q is exactly 2P once the missing P (row 4) has become the mean of the
    // others, 2.5, and its Q was written as 5 to match.
    writeText(dir.file("t.tab"), "VARS P Q\nFORMAT %.3f %.3f\nNULLVALUE -999\n\n1 2\n2 4\n3 6\n-999 5\n4 8\n");
    const RunResult r = runIn(dir, "tesmarel -in t.tab -center -nc 2 -keep P -score s.tab -load None");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto report = linesOf(readText(dir.file("s.tab")));
    ASSERT_GE(report.size(), 8u);
    // The filled value counts in the deviation: 1, 2, 3, 2.5, 4 have squared differences summing
    // to 5, and 5 / 5 gives 1. Over the four present values alone it would be about 1.118.
    EXPECT_EQ(report[3], "DATA AVG_AND_DEV P             2.50000    1.00000");
    // After centring, every row is a multiple of (1, 2), and the filled row is (0, 0), so the
    // first component explains everything and the second nothing.
    EXPECT_NEAR(numbers(report[6], 3)[0], 100.0, 1e-3);
    EXPECT_NEAR(numbers(report[7], 3)[0], 0.0, 1e-3);
    const auto scores = from(report, "VARS");
    ASSERT_EQ(scores.size(), 8u);
    EXPECT_EQ(scores[0], "VARS    T1 T2 P");
    // Index 6 is the fourth data row, after three header lines. Behind T1 and T2 the kept P shows
    // the mean that replaced -999.
    EXPECT_EQ(numbers(scores[6], 2), std::vector<double>{2.5});
    EXPECT_FALSE(std::filesystem::exists(dir.file("load.tab")));
}

TEST(Tesmarel, UsageAndRefusals) {
    TempDir dir;
    writeTable(dir, 5, 1);
    const RunResult help = runIn(dir, "tesmarel -help");
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(help.out,
              "\nPrincipal Component Analysis (PCA) of a Table:\n"
              " -in      inName  [test.tab]   Input Table Name.\n"
              " -score   scoName [score.tab]  Score Table Output.\n"
              " -load    loaName [load.tab]   Loading Table Output.\n"
              "Input and Output Variables, by Name or Column Number;\n"
              "Use Keywords 'All' or 'None' to Select All or No Columns:\n"
              " -x       xList   [All]        Input Variables to Use.\n"
              " -nox     xList   [None]       Input Variables to Skip for PCA.\n"
              " -keep    kList   [All]        Output Variables to Keep.\n"
              "PCA Parameters:\n"
              " -nc      numComp [1]     Number of Components\n"
              " -fixNull         [No]    Replace Missing Values with Average.\n"
              " -center          [No]    Use Mean-Centering.\n"
              " -scale           [No]    Use Variance scaling.\n"
              " -auto            [No]    Use Both Centering and Scaling.\n");
    // args holds only what differs between cases; err is the whole expected error text, not a part
    // of it.
    struct Refusal {
        const char *args;
        const char *err;
    };
    // The table has columns 0 to 3, so 4 is one past the end. Names are matched with case, so p is
    // not P, and 1x must not pass as column 1.
    for (const Refusal &c : {
             Refusal{"-x P nope",
                     "Tesmarel Error: Bad Table Column: nope\nTesmarel Error Creating Input Column List.\n"},
             Refusal{"-x 4", "Tesmarel Error: Bad Table Column: 4\nTesmarel Error Creating Input Column List.\n"},
             Refusal{"-nox p", "Tesmarel Error: Bad Table Column: p\nTesmarel Error Extracting Skip List.\n"},
             Refusal{"-keep 1x", "Tesmarel Error: Bad Table Column: 1x\nTesmarel Error Creating Output Column List.\n"},
             Refusal{"-x P Q -nox all", "Tesmarel Error: No Input Columns.\n"},
             Refusal{"-x None", "Tesmarel Error: No Input Columns.\n"},
             Refusal{"-nc 0",
                     "Tesmarel Error: Bad Number of Components: 0\nTesmarel Error Extracting Command Arguments.\n"},
             Refusal{"-score no/such/dir/s.tab", "Tesmarel Error Opening Score File no/such/dir/s.tab\n"},
             Refusal{"-load no/such/dir/l.tab", "Tesmarel Error Opening Loading File no/such/dir/l.tab\n"},
         }) {
        // The case's arguments come first, so in the -score and -load cases the bad path precedes
        // the good one for the same option, and the expected message names the first.
        const RunResult r = runIn(dir, std::string("tesmarel ") + c.args + " -in t.tab -score s.tab -load l.tab");
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        // In the -load case the score name is usable, yet neither file may remain after the
        // refusal. The directory is shared, so a leftover would also fail the later cases.
        EXPECT_FALSE(std::filesystem::exists(dir.file("s.tab"))) << c.args;
        EXPECT_FALSE(std::filesystem::exists(dir.file("l.tab"))) << c.args;
    }
    const RunResult missing = runIn(dir, "tesmarel -in nope.tab");
    EXPECT_NE(missing.status, 0);
    EXPECT_TRUE(has(missing.err, "Tesmarel Error Reading Data Table.\n")) << missing.err;
}

}  // namespace
