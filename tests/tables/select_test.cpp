// Selection: rows of one table by an M-language, Tcl or equality condition,
// and combinations of rows of several tables, each checked against awk on
// the same file; suffixes, kept columns, the use list, and the failures of
// conditions.
#include <gtest/gtest.h>

#include "tabletest.h"

using namespace tabletest;
using shelltest::contains;
using shelltest::lines;

namespace {

// Runs gdbSelect in brannel scripts and compares what they write and print with expected text. A
// SelectCase states one condition twice, as gdbSelect options and as an awk expression, and both
// run on the same generated t.tab, so awk gives an independent answer. Other tests use small
// tables with results written out as literals. A RefusalCase pairs a failing command with its
// message, and its test also checks that the failure leaves no extra table. The tests share no
// state: each has its own TempDir and script run.
struct SelectCase {
    const char *name;
    const char *options;  // gdbSelect options besides -from and -new
    // Fields follow the column order of seededTable: $1 is ID, $2 X, $3 K, $4 NAME and $5 V. The
    // text lands in a single-quoted shell word, so it must hold no single quote.
    const char *awk;      // the same selection on the file's data rows
    friend void PrintTo(const SelectCase &c, std::ostream *os) { *os << c.name; }
};

// Instances run under the name Cases/SelectRows, so the plain TESTs that also use the name
// SelectRows form a separate suite and need no parameter.
class SelectRows : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectRows, SameRowsAsAwk) {
    const SelectCase &c = GetParam();
    TempDir dir;
    vltest::writeText(dir.file("t.tab"), seededTable(400, 11));
    // Selects twice with the same options: into a new table written to new.tab, and in place,
    // where the result is a list of entry handles whose IDs are printed. The final gdbCheck prints
    // the 0 that ends the expected output.
    const auto r = tcl(dir, std::string("set t [gdbRead table -in t.tab]\n") + "set s [gdbSelect -from $t -new " +
                                c.options + "]\n" +
                                "gdbWrite $s new.tab -notext\n"
                                "foreach e [gdbSelect -from $t " +
                                c.options +
                                "] { puts [gdbGet $e ID] }\n"
                                "puts [gdbCheck]\n");
    EXPECT_RAN(r);
    const std::string expected = sh(dir, std::string("awk 'FNR > 3 && (") + c.awk + ")' t.tab");
    // Two empty results would compare equal, so a case that picks no rows must not pass.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(dataRows(vltest::readText(dir.file("new.tab"))), lines(expected));
    // The entry list of an in-place selection names the same rows, in order.
    EXPECT_EQ(r.out, sh(dir, std::string("awk 'FNR > 3 && (") + c.awk + ") { print $1 }' t.tab") + "0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectRows,
    ::testing::Values(SelectCase{"macro", "-cond X > 2.5 && K < 5", "$2 > 2.5 && $3 < 5"},
                      SelectCase{"macroDefault", "-M -tcl -cond {V >= 100 || X <= -9}", "$5 >= 100 || $2 <= -9"},
                      SelectCase{"macroRowCounter", "-cond {_entry % 7 == 3}", "(FNR - 4) % 7 == 3"},
                      SelectCase{"tcl", "-tcl -cond {$X > 2.5 && $K < 5}", "$2 > 2.5 && $3 < 5"},
                      SelectCase{"tclText", "-tcl -cond {[string match n1* $NAME]}", "$4 ~ /^n1/"},
                      SelectCase{"equality", "-mSQL -cond ID = 77", "$1 == 77"}, SelectCase{"everyRow", "", "1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SelectRows, ShortcutConditionsNeedNoEvaluation) {
    TempDir dir;
    vltest::writeText(dir.file("t.tab"), seededTable(5, 3));
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in t.tab]
foreach c {0 1 {}} { puts [llength [gdbSelect -from $t -cond $c]] }
puts [llength [gdbSelect -from $t -tcl -cond 0]]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "0\n5\n5\n0\n");
}

// Two small tables and every pair of their rows.
const char *const kPairs = R"tcl(
set d [gdbCreate dbase]
foreach {name col values} {A P {3 1 2} B Q {2 5 1 4}} {
    set t($name) [gdbCreate table -name $name]
    gdbCreate variable -parent $t($name) -name $col -varType int -varFmt %d
    gdbCreate variable -parent $t($name) -name HN -varType float -varFmt %.1f
    foreach v $values { gdbSet [gdbCreate entry -parent $t($name)] [list $col HN] [list $v [expr {$v / 2.0}]] }
    gdbWrite $t($name) $name.tab -notext
}
)tcl";

TEST(SelectCombinations, PairsAsAwkAndEveryPairInOrder) {
    TempDir dir;
    const auto r = tcl(dir, std::string(kPairs) + R"tcl(
set s [gdbSelect -from $t(A) $t(B) -cond {P_0 < Q_1} -suffix -new]
puts [gdbGetInfo $s -parms varNames]
gdbWrite $s pairs.tab -notext
set all [gdbSelect -from "$t(A) $t(B)"]
puts [llength $all]
foreach {a b} $all { lappend order [gdbGet $a P]/[gdbGet $b Q] }
puts $order
set n [gdbSelect -from $t(A) $t(B) -tcl -cond {$P_x + $Q_y == 5} -suffix x y -new]
puts [gdbGetInfo $n -parms entryCount]
)tcl");
    EXPECT_RAN(r);
    // Loops over A outside and B inside, which is the row order the selection must have. P 3 pairs
    // with 5 and 4, P 1 with 2, 5 and 4, and P 2 with 5 and 4: seven rows.
    const std::string awk =
        sh(dir,
           "awk 'FNR > 3 && FILENAME == \"A.tab\" { a[n++] = $0 } FNR > 3 && FILENAME == \"B.tab\" "
           "{ b[m++] = $0 } END { for (i = 0; i < n; i++) for (j = 0; j < m; j++) { split(a[i], x); "
           "split(b[j], y); if (x[1] < y[1]) print a[i], b[j] } }' A.tab B.tab");
    EXPECT_EQ(dataRows(vltest::readText(dir.file("pairs.tab"))), lines(awk));
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 4u) << r.out;
    EXPECT_EQ(out[0], " P_0 HN_0 Q_1 HN_1 ");
    EXPECT_EQ(out[1], "24");
    EXPECT_EQ(out[2], "3/2 3/5 3/1 3/4 1/2 1/5 1/1 1/4 2/2 2/5 2/1 2/4");
    EXPECT_EQ(out[3], "2");
}

TEST(SelectCombinations, SuffixesNameTheColumns) {
    TempDir dir;
    // Query suffixes name the columns inside the condition, destination suffixes name them in the
    // result, and None leaves a name bare. So B's HN is HN in the condition but HN_2 in the new
    // table. Braces around the backquoted pattern stop Tcl from running [PQ] as a command.
    const auto r = tcl(dir, std::string(kPairs) + R"tcl(
set c [gdbCreate table -name C]
gdbCreate variable -parent $c -name HN -varType float -varFmt %.1f
gdbSet [gdbCreate entry -parent $c] HN 9
set s [gdbSelect -from $t(A) $t(B) $c -querySuffix a None c -destSuffix 1 2 None -cond {HN_a < HN && HN_c > 0} -new]
puts [gdbGetInfo $s -parms varNames]
puts [gdbGetInfo $s -parms entryCount]
set k [gdbSelect -from $t(A) $t(B) -suffix -new -vars HN_0 {`^[PQ]_`}]
puts [gdbGetInfo $k -parms varNames]
set k [gdbSelect -from $t(A) -new -vars `*`]
puts [gdbGetInfo $k -parms varNames]
set k [gdbSelect -from $t(A) -new -vars]
puts [gdbGetInfo $k -parms varCount entryCount]
puts [catch {gdbSelect -from $t(A) $t(B) -suffix a b c} m]
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 6u) << r.out << r.err;
    EXPECT_EQ(out[0], " P_1 HN_1 Q_2 HN_2 HN ");
    // HN (of B, no suffix) above HN_a (of A): 1.5 < 2.5, 1.5 < 2, 1 < 2.5, ...
    EXPECT_EQ(out[1], "7");
    EXPECT_EQ(out[2], " HN_0 P_0 Q_1 ");
    EXPECT_EQ(out[3], " P HN ");
    // An empty -vars list keeps no column, but the new table still has an entry for each of the
    // three rows.
    EXPECT_EQ(out[4], "0 3");
    EXPECT_EQ(out[5], "1");
    EXPECT_TRUE(contains(r.err, "GDB/TCL Error (select) bad suffix list.")) << r.err;
}

TEST(SelectRows, UseListDecidesWhichColumnsTheConditionSees) {
    TempDir dir;
    vltest::writeText(dir.file("t.tab"), "VARS A B\nFORMAT %d %d\n1 5\n2 6\n3 7\n");
    // The sums are 6, 8 and 10, so two rows pass. With only A in the use list, [set B] finds no
    // variable and the selection fails. The last call supplies B through a pattern, and 6 and 7
    // exceed 5.
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in t.tab]
puts [llength [gdbSelect -from $t -tcl -cond {$A + [set B] >= 8} -using *]]
puts [catch {gdbSelect -from $t -tcl -cond {$A + [set B] >= 8} -using A} m]
puts [llength [gdbSelect -from $t -tcl -cond {[set B] > 5} -using {`^B$`}]]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "2\n1\n2\n");
}

// Column names come from the table file: a column named as an array
// element, a namespace variable or one of the interpreter's own tcl_
// variables must not reach past the values a Tcl condition reads, and a
// column named _entry does not replace the M-language's row counter.
TEST(SelectRows, TableColumnsReachNothingButTheirValues) {
    TempDir dir;
    // If the column value 3 reached tcl_precision, 1 / 3.0 would print as 0.333 and the condition
    // would pick no rows.
    vltest::writeText(dir.file("t.tab"),
                      "VARS X env(VLPROBE) env(HOME) tcl_precision ::Y\n"
                      "FORMAT %d %s %s %d %d\n1 a /gone 3 9\n2 b /gone 3 9\n3 c /gone 3 9\n");
    // As the row counter, _entry == 1 means the second row, with X 2; read from the column it
    // would match the rows with X 1 and 3.
    vltest::writeText(dir.file("m.tab"), "VARS X _entry\nFORMAT %d %d\n1 1\n2 0\n3 1\n");
    const auto r = tcl(dir, R"tcl(
set env(HOME) /kept
set t [gdbRead table -in t.tab]
puts [llength [gdbSelect -from $t -tcl -using * -cond {
    $X > 1 && ![info exists ::env(VLPROBE)] && $::env(HOME) eq "/kept" && ![info exists ::Y]
    && [expr {1 / 3.0}] eq "0.3333333333333333"}]]
puts "[info exists env(VLPROBE)] $env(HOME)"
set m [gdbRead table -in m.tab]
puts [gdbGet [gdbSelect -from $m -cond {_entry == 1}] X]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "2\n0 /kept\n2\n");
}

struct RefusalCase {
    const char *name;
    const char *command;  // $t is a table of columns X and K, $v a variable
    const char *message;
    friend void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }
};

class SelectRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SelectRefused, ErrorWithMessageAndNothingLeftBehind) {
    const RefusalCase &c = GetParam();
    TempDir dir;
    vltest::writeText(dir.file("t.tab"), seededTable(20, 5));
    // X is never below -10, so the first selection takes all 20 rows and leaves a good condition
    // evaluated just before the failing one. The command is pasted between the braces of catch, so
    // its own braces must balance.
    const auto r = tcl(dir, std::string(R"tcl(
set t [gdbRead table -in t.tab]
set v [gdbFind $t X]
set d [gdbGetInfo $t -parms parent]
puts [llength [gdbSelect -from $t -cond {X > -100}]]
set code [catch {)tcl") + c.command +
                                R"tcl(} m]
puts "$code [gdbGetInfo $d -parms tabCount] [gdbCheck]"
puts $m
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_GE(out.size(), 2u) << r.out << r.err;
    EXPECT_EQ(out[0], "20");
    // In order: catch saw an error, the database still holds just the table read from t.tab, and
    // gdbCheck gives 0.
    EXPECT_EQ(out[1], "1 1 0");
    EXPECT_TRUE(contains(r.err + r.out, c.message)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectRefused,
    ::testing::Values(
        // A condition that does not compile must not select by the result of
        // the one before it.
        RefusalCase{"macroDoesNotCompile", "gdbSelect -from $t -cond {X >} -new",
                    "GDB Error (select) condition does not compile: (void)X >;"},
        RefusalCase{"macroUnknownName", "gdbSelect -from $t -cond {NOSUCH > 1}",
                    "GDB Error (select) condition failed: (void)NOSUCH > 1;"},
        RefusalCase{"tclFails", "gdbSelect -from $t -tcl -cond {$nosuch > 1} -new", "can't read \"nosuch\""},
        RefusalCase{"tclNotBoolean", "gdbSelect -from $t -tcl -cond {$NAME}", "expected boolean value"},
        RefusalCase{"equalityNoColumn", "gdbSelect -from $t -mSQL -cond {Z = 3}", "GDB Error (select) no variable Z"},
        RefusalCase{"equalityOnFloat", "gdbSelect -from $t -mSQL -cond {X = 3}",
                    "GDB Error (select) equality needs an int or ptr variable: X."},
        RefusalCase{"missingFrom", "gdbSelect -cond 1", "GDB/TCL Error (select) missing -from."},
        RefusalCase{"noTables", "gdbSelect -from -new", "GDB/TCL Error (select) no tables selected."},
        RefusalCase{"notATable", "gdbSelect -from $t $v", "GDB/TCL Error (select) bad object type."},
        RefusalCase{"suffixCount", "gdbSelect -from $t -suffix a b", "GDB/TCL Error (select) bad suffix list."}),
    [](const auto &info) { return std::string(info.param.name); });

// -result names the Tcl variable that receives the new table. After the failed selection r still
// holds a live t; after the good one r holds s, and gdbCheck $t gives 0 because the replaced table
// is gone. The variable keep holds the database instead, which must survive being replaced there.
TEST(SelectRows, ResultVariableReplacedOnlyAfterSuccess) {
    TempDir dir;
    vltest::writeText(dir.file("t.tab"), seededTable(10, 2));
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in t.tab]
set r $t
catch {gdbSelect -from $r -cond {X >} -new -result r}
puts "[expr {$r == $t}] [expr {[gdbCheck $t] > 0}]"
set s [gdbSelect -from $r -cond {K < 5} -new -result r]
puts "[expr {$r == $s}] [gdbCheck $t] [gdbGetInfo $s -parms name]"
set d [gdbGetInfo $s -parms parent]
set keep $d
set u [gdbSelect -from $s -new -result keep -name again]
puts "[expr {[gdbCheck $d] > 0}] [gdbGetInfo $u -parms name] [gdbCheck]"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1 1\n1 0 table\n1 again 0\n");
}

}  // namespace
