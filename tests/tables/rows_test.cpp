// Handle numbers of rows that a script reaches only after reading,
// selecting and sorting: every entry, cell and value keeps the number it
// was given when it was made, whether the script asks for it at once or
// holds the number and uses it later.
#include <gtest/gtest.h>

#include "tabletest.h"

using namespace tabletest;
using shelltest::lines;

namespace {

const char *const kFile =
    "VARS ID X NAME\n"
    "FORMAT %d %.2f %s\n"
    "\n"
    "1 0.50 aa\n"
    "2 7.25 (Null)\n"
    "3 9.00 \"b c\"\n"
    "4 6.10 dd\n";

// The numbers, counted by hand: root 1, database 2, table 3, the blank
// line's note 4, the variables ID 5, X 6, NAME 7. Each row then takes its
// entry, its cells (newest variable first: NAME, X, ID) and its values in
// file order: rows at 8, 15, 21 and 28 (the second row has no NAME). The
// selection's table is 35, its notes 36 and 37, its variables 38 to 40;
// the rows with X > 1 are copied in order to entries 41, 47 and 54 (values
// in list order: NAME, X, ID). Entry 47 (the row "3 9.00") has the cells
// NAME 48, X 49 and ID 50, which is the entry's first cell in file order.
const char *const kScript = R"tcl(
set t [gdbRead table -in t.tab]
if {[lindex $argv 0] eq "early"} { gdbCheck }
set s [gdbSelect -from $t -cond {X > 1} -new]
gdbSort <[gdbFind $s X]
puts "$t $s [gdbFind $s *]"
gdbDestroy 49
gdbWrite $s stdout -notext
set e [gdbFirst $s]
set c [gdbGetInfo $e -parms cell]
puts "$e $c [gdbGetInfo $c -parms entry]"
puts "[gdbGetInfo $s -parms entries]|[gdbGetInfo $t -parms entries]"
gdbSetVal $c 99
gdbWrite $s stdout -notext
puts [gdbCheck]
gdbDestroy $t
puts [catch {gdbGetInfo 9 -parms type}]/[gdbGetInfo 48 -parms type]
)tcl";

TEST(Rows, HandlesHeldAfterSelectAndSortNameTheirObjects) {
    const std::vector<std::string> expected = {
        "3 35 38 39 40",
        "VARS   ID X NAME",
        "FORMAT %d %.2f %s",
        "",
        "3 (Null) \"b c\"",
        "2 7.25 (Null)",
        "4 6.10 dd",
        "47 50 47",
        " 47 41 54 | 8 15 21 28 ",
        "VARS   ID X NAME",
        "FORMAT %d %.2f %s",
        "",
        "99 (Null) \"b c\"",
        "2 7.25 (Null)",
        "4 6.10 dd",
        "0",
        "1/cell",
    };
    // Used straight after the sort, and with every object made before the
    // selection: the same numbers and the same rows.
    for (const char *when : {"late", "early"}) {
        TempDir dir;
        vltest::writeText(dir.file("t.tab"), kFile);
        const auto r = shelltest::runScript(dir, kScript, when);
        EXPECT_RAN(r) << when;
        EXPECT_EQ(lines(r.out), expected) << when << "\n" << r.err;
    }
}

}  // namespace

namespace {

// Numbers with a plus sign, in hexadecimal, out of range or followed by
// other characters read as atol and atof read them; quoted words and the
// null word in any case come back as the writer writes them.
TEST(Rows, WordsOfOddFormsReadAsTheCLibraryReadsThem) {
    TempDir dir;
    vltest::writeText(dir.file("t.tab"),
                      "VARS I F D T\n"
                      "FORMAT %d %.3f %.3lf %s\n"
                      "\n"
                      "+7 +2.5 0x10 'a b'\n"
                      "12abc 1e400 -0 \"q\"\n"
                      "-9223372036854775809 1e-40 2.5e x\n"
                      " 3 -1.25e1 .5 (NULL)\n");
    const auto r = tcl(dir, "gdbWrite [gdbRead table -in t.tab] stdout -notext\n");
    EXPECT_RAN(r);
    EXPECT_EQ(dataRows(r.out),
              (std::vector<std::string>{"7 2.500 16.000 \"a b\"", "12 inf -0.000 q",
                                        "-9223372036854775808 0.000 2.500 x", "3 -12.500 0.500 (Null)"}));
}

}  // namespace

namespace {

// A table with negative numbers, ties, texts with blanks, pointers and
// missing values in every column.
std::string mixedTable() {
    std::string text = "REMARK mixed\nVARS ID X K NAME P\nFORMAT %d %.2f %d %s %lu\n\n";
    unsigned state = 5;
    auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    auto orNull = [&](const std::string &word) { return next(9) == 0 ? std::string("(Null)") : word; };
    for (int i = 1; i <= 150; i++) {
        const int x = static_cast<int>(next(2001)) - 1000;
        const int k = static_cast<int>(next(7)) - 3;
        std::string name = next(5) == 0 ? "'n " + std::to_string(next(4)) + "'" : "n" + std::to_string(next(6));
        text += std::to_string(i) + " " + orNull(std::to_string(x / 100) + "." + std::to_string(std::abs(x % 100))) +
                " " + orNull(std::to_string(k)) + " " + orNull(name) + " " + orNull(std::to_string(next(4) * 1000)) +
                "\n";
    }
    return text;
}

struct SameWayCase {
    const char *name;
    const char *commands;
};

void PrintTo(const SameWayCase &c, std::ostream *os) { *os << c.name; }

class SameEitherWay : public testing::TestWithParam<SameWayCase> {};

// Sorting and selecting rows straight after reading gives what it gives on
// a table whose entries and cells were all made first, handles included.
TEST_P(SameEitherWay, AsWithEveryObjectMadeFirst) {
    std::string out[2];
    for (int early = 0; early < 2; early++) {
        TempDir dir;
        vltest::writeText(dir.file("t.tab"), mixedTable());
        const auto r = tcl(dir, std::string("set t [gdbRead table -in t.tab]\n") + (early ? "gdbCheck\n" : "") +
                                    GetParam().commands + "\nputs [gdbCheck]\nputs [gdbFirst $t]/[gdbLast $t]\n");
        EXPECT_RAN(r);
        out[early] = r.out;
    }
    EXPECT_GT(dataRows(out[0]).size(), 2u) << out[0];
    EXPECT_EQ(out[0], out[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SameEitherWay,
    testing::Values(
        SameWayCase{"sortTwoKeys", "gdbSort [gdbFind $t NAME] <[gdbFind $t X]\ngdbWrite $t stdout -notext"},
        SameWayCase{"sortAbsolute", "gdbSort <[gdbFind $t X] [gdbFind $t K] -abs\ngdbWrite $t stdout -notext"},
        SameWayCase{"sortPointers", "gdbSort <[gdbFind $t P]\ngdbWrite $t stdout -notext"},
        SameWayCase{"sortByID", "gdbBilvosta $t _gdbid_ -down\ngdbWrite $t stdout -notext"},
        SameWayCase{"sortByProc",
                    "proc byName {a b d} { return [string compare [lindex $a 0] [lindex $b 0]] }\n"
                    "gdbSort [gdbFind $t NAME] -proc byName\ngdbWrite $t stdout -notext"},
        SameWayCase{"selectM",
                    "set s [gdbSelect -from $t -cond {K < 1 && X > -2} -new]\ngdbWrite $s stdout -notext\n"
                    "puts [gdbFirst $s]"},
        SameWayCase{"selectTcl",
                    "set s [gdbSelect -from $t -tcl -cond {$NAME eq {n 1} || $K == 2} -new]\n"
                    "gdbSort [gdbFind $s NAME]\ngdbWrite $s stdout -notext"},
        SameWayCase{"selectEntryCounter",
                    "gdbWrite [gdbSelect -from $t -cond {_entry % 4 == 1} -new -vars ID NAME] stdout -notext"},
        SameWayCase{"selectList", "puts [gdbSelect -from $t -cond {K == 2}]\ngdbWrite $t stdout -notext"},
        SameWayCase{"destroyColumnAddRow",
                    "gdbDestroy [gdbFind $t K]\nputs [gdbCreate entry -parent $t]\n"
                    "gdbWrite $t stdout -notext"},
        SameWayCase{"cellsByInformation",
                    "puts [gdbGetInfo $t -parms entryCount varNames]\n"
                    "puts [gdbLast [gdbFind $t X]]/[gdbFirst $t]\ngdbWrite $t stdout -notext"}),
    [](const testing::TestParamInfo<SameWayCase> &info) { return info.param.name; });

}  // namespace
