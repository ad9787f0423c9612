// Sorting: rows in the order sort(1) gives the same file, by one or more
// keys in either direction; nulls, absolute values, entry IDs, comparison
// procedures of scripts, and the refusals.
#include <gtest/gtest.h>

#include "tabletest.h"

using namespace tabletest;
using shelltest::contains;
using shelltest::lines;

namespace {

// Sorts tables in place with gdbSort and gdbBilvosta and checks the resulting row order. In the
// parameterised test a SortCase pairs a sort command with the sort(1) keys that should give the
// same order, and both work on one generated t.tab. The other tests build a table of a few rows in
// the script and compare columns, printed after a sort, with literal text. Refused commands are
// checked by their catch codes and by the exact lines on standard error.
struct SortCase {
    const char *name;
    const char *command;  // $t is the table, $ID $X $K $NAME $V its variables
    // Field numbers follow the columns ID, X, K, NAME, V. A key such as -k3,3n ends at its own
    // field. K and NAME repeat within 300 rows, so cases that start with them end in the unique V
    // or ID to fix the order of ties.
    const char *sortKeys;
    friend void PrintTo(const SortCase &c, std::ostream *os) { *os << c.name; }
};

class SortRows : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortRows, SameOrderAsSort) {
    const SortCase &c = GetParam();
    TempDir dir;
    vltest::writeText(dir.file("t.tab"), seededTable(300, 21));
    // The loop stores each variable's handle in a Tcl variable named after its column, which is
    // how a case can write $K or $NAME.
    const auto r = tcl(dir, std::string(R"tcl(
set t [gdbRead table -in t.tab]
foreach v [gdbGetInfo $t -parms vars] { set [gdbGetInfo $v -parms name] $v }
)tcl") + c.command + R"tcl(
gdbWrite $t sorted.tab -notext
puts [gdbCheck]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "0\n");
    const std::string expected = sh(dir, std::string("tail -n +4 t.tab | LC_ALL=C sort ") + c.sortKeys);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(dataRows(vltest::readText(dir.file("sorted.tab"))), lines(expected));
}

// LC_ALL=C makes sort(1) compare text by bytes, so n10 comes before n2. In bilvostaDown the later
// of -up and -down wins.
INSTANTIATE_TEST_SUITE_P(Cases, SortRows,
                         ::testing::Values(SortCase{"twoKeys", "gdbSort $K $V", "-k3,3n -k5,5g"},
                                           SortCase{"descendingThenAscending", "gdbSort <$K >$X $V",
                                                    "-k3,3nr -k2,2g -k5,5g"},
                                           SortCase{"textByteWise", "gdbSort $NAME $ID", "-k4,4 -k1,1n"},
                                           SortCase{"descending", "gdbSort <$V", "-k5,5gr"},
                                           SortCase{"bilvostaByName", "gdbBilvosta $t ID", "-k1,1n"},
                                           SortCase{"bilvostaDown", "gdbBilvosta $t V -up -down", "-k5,5gr"}),
                         [](const auto &info) { return std::string(info.param.name); });

// One int column A and one float column B of four rows, made in order.
const char *const kSmall = R"tcl(
set d [gdbCreate dbase]
set t [gdbCreate table]
set A [gdbCreate variable -parent $t -name A -varType int -varFmt %d]
set B [gdbCreate variable -parent $t -name B -varType float -varFmt %.1f]
proc fill {pairs} {
    foreach {a b} $pairs { gdbSet [gdbCreate entry -parent $::t] {A B} [list $a $b] }
}
proc column {v} { return [string trim [gdbGetInfo $v -parms values]] }
)tcl";

TEST(SortRows, NullsAbsoluteValuesAndEntryIds) {
    TempDir dir;
    const auto r = tcl(dir, std::string(kSmall) + R"tcl(
fill {3 0.5 (Null) 1.5 1 -4.5 -5 2.5}
gdbSort $A
puts [column $A]
gdbSort <$A
puts [column $A]
gdbSort $A -abs
puts [column $A]
gdbBilvosta $t B -abs -noabs
puts [column $B]
gdbBilvosta $t B -abs
puts [column $B]
gdbBilvosta $t _gdbid_ -down
puts [column $A]
gdbBilvosta $t _gdbid_
puts [column $A]
puts [gdbCheck]
)tcl");
    EXPECT_RAN(r);
    // A null sorts below all numbers, so it comes first going up and last going down, and with
    // -abs it still precedes 1. The later of -abs and -noabs wins. Sorting by _gdbid_ restores the
    // order in which the entries were made.
    const std::vector<std::string> expected = {
        "(Null) -5 1 3",    "3 1 -5 (Null)", "(Null) 1 3 -5", "-4.5 0.5 1.5 2.5",
        "0.5 1.5 2.5 -4.5", "-5 1 (Null) 3", "3 (Null) 1 -5", "0",
    };
    EXPECT_EQ(lines(r.out), expected);
}

TEST(SortRows, ProcedureDecidesAlone) {
    TempDir dir;
    // The procedure receives the keys of one row and then those of the other. bySecond ignores A,
    // so B 1 2 3 4 puts A in the order 4 3 2 1. With -proc None the column values decide again.
    const auto r = tcl(dir, std::string(kSmall) + R"tcl(
fill {1 4 2 3 3 2 4 1}
proc bySecond {a1 b1 a2 b2} { expr {$b1 < $b2 ? -1 : $b1 > $b2 ? 1 : 0} }
gdbSort $A $B -proc bySecond
puts [column $A]
proc undecided {args} { return maybe }
gdbSort <$A -proc undecided
puts [column $A]
gdbBilvosta $t A -proc None
puts [column $A]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "4 3 2 1\n4 3 2 1\n1 2 3 4\n");
}

TEST(SortRows, ProcedureGetsValuesAsWordsNeverAsScript) {
    TempDir dir;
    // If a value were evaluated as script, [exit 3] would end the run and $nothere would raise an
    // error. The lone brace and the blank in "a b" would break a command put together without list
    // quoting.
    const auto r = tcl(dir, R"tcl(
set d [gdbCreate dbase]
set t [gdbCreate table]
set N [gdbCreate variable -parent $t -name N -varType text -varFmt %s]
foreach v {{[exit 3]} {$nothere} "\{" {a b} plain} {
    gdbSetInfo [gdbGetInfo [gdbCreate entry -parent $t] -parms cell] -value $v
}
proc cmp {a b} { incr ::calls; lappend ::seen $a $b; string compare $a $b }
gdbSort $N -proc cmp
puts [expr {$calls > 0}]
foreach c [gdbGetInfo $N -parms cells] { lappend sorted [gdbGetVal $c] }
puts [join $sorted |]
puts [lsort -unique $seen]
puts [gdbCheck]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1\n$nothere|[exit 3]|a b|plain|{\n{$nothere} {[exit 3]} {a b} plain \\{\n0\n");
}

TEST(SortRows, Refusals) {
    TempDir dir;
    const auto r = tcl(dir, std::string(kSmall) + R"tcl(
fill {2 1 1 2}
set u [gdbCreate table]
set C [gdbCreate variable -parent $u -name C -varType int -varFmt %d]
foreach command [list "gdbSort $A $C" "gdbSort <" "gdbSort 0" "gdbSort $t" "gdbBilvosta 0 A" "gdbBilvosta $A A" \
                     "gdbBilvosta $t Z"] {
    puts "[catch $command m] $m"
}
puts [catch {gdbSort -abs} m]
puts [column $A]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1 \n1 \n1 \n1 \n1 \n1 \n1 \n0\n2 1\n");
    // The first command accounts for two lines, one from the sort and one from the Tcl command;
    // the other six refusals print one each. gdbSort -abs without variables succeeds and adds
    // none.
    const std::vector<std::string> expected = {
        "GDB Error (sort) all vars are not from the same table.",
        "GDB/TCL Error (sort) sort failed.",
        "GDB/TCL Error (sort) bad variable.",
        "GDB/TCL Error (sort) bad variable.",
        "GDB/TCL Error (sort) bad variable.",
        "GDBBilvosta Error: Bad Table Handle.",
        "GDBBilvosta Error: Handle is Not a Table.",
        "GDBBilvosta Error: Variable Name.",
    };
    EXPECT_EQ(lines(r.err), expected);
}

}  // namespace
