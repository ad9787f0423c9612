// bilvosta on tables written here: rows in the order sort(1) gives, either
// way; its usage on every run; and the refusals.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "testutil.h"

using namespace vltest;

namespace {

const char *const kUsage =
    "\nbilvosta: Sort a text-table by column number:\n  bilvosta inName outName columnNumber [DESCEND]\n\n";

// Rows of a unique ID, a key with many ties and negative values, and a name.
std::string seededTable(int rows) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> key(-20, 20);
    std::string text = "REMARK kept out of the sorted file\nVARS ID KEY NAME\nFORMAT %4d %8.3f %s\n\n";
    for (int i = 0; i < rows; i++) {
        char line[128];
        snprintf(line, sizeof line, "%4d %8.3f n%d\n", i + 1, key(gen) * 0.25, i % 7);
        text += line;
    }
    return text;
}

// The data rows of a written table: the lines after its header block.
std::string dataRows(const std::string &path) {
    return run("awk 'body && NF {print} /^NULLSTRING/ {body=1}' " + shellQuote(path)).out;
}

struct Case {
    const char *name;
    const char *extra;     // the fourth argument, if any
    const char *sortKeys;  // the same order through sort(1)
    friend void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }
};

class BilvostaOrder : public ::testing::TestWithParam<Case> {};

TEST_P(BilvostaOrder, KeyColumnAsSortGives) {
    const Case &c = GetParam();
    TempDir dir;
    writeText(dir.file("in.tab"), seededTable(200));
    const RunResult r = runIn(dir, std::string("bilvosta in.tab out.tab 1 ") + c.extra);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, kUsage);
    const std::string rows = dataRows(dir.file("out.tab"));
    // Ties may come in any order: the keys must follow sort's order, and the
    // rows must be the input's rows.
    const std::string expectedKeys = run("cd " + shellQuote(dir.path().string()) +
                                         " && tail -n +5 in.tab | LC_ALL=C sort " + c.sortKeys + " | awk '{print $2}'")
                                         .out;
    writeText(dir.file("rows"), rows);
    EXPECT_EQ(run("awk '{print $2}' " + shellQuote(dir.file("rows"))).out, expectedKeys);
    EXPECT_EQ(run("LC_ALL=C sort " + shellQuote(dir.file("rows"))).out,
              run("tail -n +5 " + shellQuote(dir.file("in.tab")) + " | LC_ALL=C sort").out);
    EXPECT_EQ(readText(dir.file("out.tab")).find("REMARK"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, BilvostaOrder,
                         ::testing::Values(Case{"ascending", "", "-s -k2,2g"}, Case{"desc", "desc", "-s -k2,2gr"},
                                           Case{"DESCEND", "DESCEND", "-s -k2,2gr"},
                                           Case{"otherWordAscends", "up", "-s -k2,2g"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Bilvosta, Refusals) {
    TempDir dir;
    writeText(dir.file("in.tab"), seededTable(5));
    struct Refusal {
        const char *args;
        const char *message;
    };
    for (const Refusal &c : {
             Refusal{"in.tab out.tab", "Bilvosta error extracting command arguments.\n"},
             Refusal{"missing.tab out.tab 0", "Bilvosta error reading table.\n"},
             Refusal{"in.tab out.tab 3", "Bilvosta error: bad column number 3 (table has 3 columns).\n"},
             Refusal{"in.tab out.tab -1", "Bilvosta error: bad column number -1 (table has 3 columns).\n"},
         }) {
        const RunResult r = runIn(dir, std::string("bilvosta ") + c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_EQ(r.out.rfind(kUsage, 0), 0u) << c.args;
        EXPECT_TRUE(has(r.out, c.message)) << c.args << "\n" << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.tab"))) << c.args;
    }
}

}  // namespace
