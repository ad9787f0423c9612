// Appending rows and joining columns, checked against the same work done by
// awk on the files; a table combined with itself; columns of one name and
// two types; the command's destinations and refusals.
#include <gtest/gtest.h>

#include "tabletest.h"

using namespace tabletest;
using shelltest::contains;
using shelltest::lines;

namespace {

// d.tab: ID X K of 50 rows; s.tab: K NAME ID of 30 rows.
void writeTwoTables(const TempDir &dir) {
    vltest::writeText(dir.file("a.tab"), seededTable(50, 1));
    vltest::writeText(dir.file("b.tab"), seededTable(30, 2));
    // Each awk program replaces the first two lines, passes the third through and picks fields
    // from the rest. K and ID end up at different places in the two tables, so columns matched by
    // place instead of by name would give wrong rows.
    sh(dir,
       "awk 'NR == 1 { print \"VARS ID X K\"; next } NR == 2 { print \"FORMAT %d %.3f %d\"; next } NR == 3 { print; "
       "next } "
       "{ print $1, $2, $3 }' a.tab > d.tab && "
       "awk 'NR == 1 { print \"VARS K NAME ID\"; next } NR == 2 { print \"FORMAT %d %s %d\"; next } NR == 3 { print; "
       "next } { print $3, $4, $1 }' b.tab > s.tab");
}

struct CombineCase {
    const char *name;
    const char *command;  // $d and $s are the two tables
    const char *result;   // the table written
    const char *awk;      // the same rows from d.tab and s.tab (data rows in d[], s[])
    friend void PrintTo(const CombineCase &c, std::ostream *os) { *os << c.name; }
};

// Each case does one piece of work twice, by a Tcl command and by an awk program over the same two
// files; both must give the same rows in the same order.
class Combine : public ::testing::TestWithParam<CombineCase> {};

TEST_P(Combine, SameRowsAsAwk) {
    const CombineCase &c = GetParam();
    TempDir dir;
    writeTwoTables(dir);
    // gdbCheck runs last, after the command and the write, and prints the script's only line, so
    // stray output fails the case as well.
    const auto r = tcl(dir, std::string("set d [gdbRead table -in d.tab]\nset s [gdbRead table -in s.tab]\n") +
                                c.command + "\ngdbWrite " + c.result + " out.tab -notext\nputs [gdbCheck]\n");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "0\n");
    // FNR > 3 skips the three heading lines of each file. By END, nd is 50 and ns is 30, and the
    // case's own code prints the expected rows from the two arrays.
    const std::string awk = sh(dir, std::string("awk 'FNR > 3 && FILENAME == \"d.tab\" { d[nd++] = $0 } FNR > 3 && "
                                                "FILENAME == \"s.tab\" { s[ns++] = $0 } END { ") +
                                        c.awk + " }' d.tab s.tab");
    // An awk program that printed nothing could otherwise agree with an empty result table.
    ASSERT_FALSE(awk.empty());
    EXPECT_EQ(dataRows(vltest::readText(dir.file("out.tab"))), lines(awk));
}

// In the append cases split() turns a row K NAME ID of s into ID, null, K, NAME, the column order
// of d with NAME added. In joinShorter rows 0 to 19 get nulls and row 20 meets s[0]; in joinLonger
// rows 30 to 49 have nulls in the columns of s. appendToItself goes from 30 rows to 60: rows just
// added are not taken as source again.
INSTANTIATE_TEST_SUITE_P(
    Cases, Combine,
    ::testing::Values(
        // Columns by name: NAME is new, X stays null in the new rows.
        CombineCase{"append", "gdbAppend -src $s -dest $d", "$d",
                    "for (i = 0; i < nd; i++) print d[i], \"(Null)\"; "
                    "for (i = 0; i < ns; i++) { split(s[i], f); print f[3], \"(Null)\", f[1], f[2] }"},
        // Joined at the newest end: the first 20 rows of d have no partner.
        CombineCase{"joinShorter", "gdbJoin -src $s -dest $d", "$d",
                    "for (i = 0; i < nd; i++) print d[i], (i < nd - ns ? \"(Null) (Null) (Null)\" : s[i - nd + ns])"},
        // The destination grows by the rows it lacks, at its newest end.
        CombineCase{"joinLonger", "gdbJoin -src $d -dest $s", "$s",
                    "for (i = 0; i < nd; i++) print (i < ns ? s[i] : \"(Null) (Null) (Null)\"), d[i]"},
        CombineCase{"appendToItself", "gdbAppend -src $s -dest $s", "$s",
                    "for (j = 0; j < 2; j++) for (i = 0; i < ns; i++) print s[i]"},
        CombineCase{"joinToItself", "gdbJoin -src $d -dest $d", "$d", "for (i = 0; i < nd; i++) print d[i], d[i]"},
        CombineCase{"appendTwoIntoNewTable", "set n [gdbAppend -src \"$d $s\"]", "$n",
                    "for (i = 0; i < nd; i++) print d[i], \"(Null)\"; "
                    "for (i = 0; i < ns; i++) { split(s[i], f); print f[3], \"(Null)\", f[1], f[2] }"}),
    [](const auto &info) { return std::string(info.param.name); });

// Both tables have columns N, F and T, but the source holds them as text, integer and float where
// the destination has integer, float and text. The destination's types and formats must win.
TEST(Combine, SameNameOtherTypeIsConverted) {
    TempDir dir;
    vltest::writeText(dir.file("to.tab"), "VARS N F T\nFORMAT %d %.2f %s\n1 1.25 a\n");
    vltest::writeText(dir.file("from.tab"),
                      "VARS N F T\nFORMAT %s %d %.1f\n12 3 2.5\nx7 -2 (Null)\n2.9 (Null) -0.25\n");
    const auto r = tcl(dir, R"tcl(
set to [gdbRead table -in to.tab]
set from [gdbRead table -in from.tab]
gdbAppend -src $from -dest $to
puts [gdbGetInfo $to -parms varTypes]
gdbWrite $to stdout -notext
puts [gdbCheck]
)tcl");
    EXPECT_RAN(r);
    // Text becomes an integer by its leading number: 12 gives 12, x7 gives 0 and 2.9 gives 2.
    // Integer 3 prints as 3.00 in the destination's format, while -0.25 becomes the text -0.2
    // through the source's %.1f. Nulls stay null.
    const std::vector<std::string> expected = {
        " int float text ", "VARS   N F T",   "FORMAT %d %.2f %s", "",  "1 1.25 a",
        "12 3.00 2.5",      "0 -2.00 (Null)", "2 (Null) -0.2",     "0",
    };
    EXPECT_EQ(lines(r.out), expected);
}

TEST(Combine, SmallTablesColumnsInNaturalOrder) {
    TempDir dir;
    const auto r = tcl(dir, R"tcl(
set db [gdbCreate dbase]
set a [gdbCreate table -name dest]
foreach n {Q R} { gdbCreate variable -parent $a -name $n -varType int -varFmt %d }
foreach {q r} {1 2 3 4} { gdbSet [gdbCreate entry -parent $a] {Q R} [list $q $r] }
set b [gdbCreate table -name src]
foreach n {P Q} { gdbCreate variable -parent $b -name $n -varType int -varFmt %d }
foreach {p q} {5 6 7 8 9 10} { gdbSet [gdbCreate entry -parent $b] {P Q} [list $p $q] }
puts [expr {[gdbAppend -src $b -dest $a] == $a}]
puts [gdbGetInfo $a -parms varNames entryCount]
foreach e [gdbGetInfo $a -parms entries] { puts [string trim [gdbGetInfo $e -parms values]] }
)tcl");
    EXPECT_RAN(r);
    // The leading 1 shows that gdbAppend returns the destination's own handle. Q is shared and P
    // is new, so P goes to the end: the source row P = 5, Q = 6 reads 6 (Null) 5.
    const std::vector<std::string> expected = {
        "1", "{Q R P} 5", "1 2 (Null)", "3 4 (Null)", "6 (Null) 5", "8 (Null) 7", "10 (Null) 9",
    };
    EXPECT_EQ(lines(r.out), expected);
}

TEST(Combine, DestinationsAndRefusals) {
    TempDir dir;
    // The first and last commands run without a database, before one is created and after it is
    // destroyed, so there is nowhere to put a new table.
    const auto r = tcl(dir, R"tcl(
puts [catch {gdbAppend -src 1} m]
set db [gdbCreate dbase -name base]
set a [gdbCreate table -name A]
set v [gdbCreate variable -parent $a -name X -varType int -varFmt %d]
gdbSet [gdbCreate entry -parent $a] X 1
set n [gdbJoin -dest $db -src $a]
puts "[gdbGetInfo $n -parms name varNames entryCount] [expr {[gdbGetInfo $n -parms parent] == $db}]"
puts [gdbGetInfo [gdbAppend -dest $db] -parms name entryCount]
foreach command [list "gdbAppend -src $a -dest $v" "gdbAppend -src $a -dest 0" "gdbAppend -src $a -dest" \
                     "gdbJoin -src \"$a $v $a\" -dest $n"] {
    puts "[catch $command m] {$m}"
}
puts [gdbGetInfo $n -parms varNames entryCount]
gdbDestroy $db
puts [catch {gdbAppend -src $a} m]
)tcl");
    EXPECT_RAN(r);
    // A database as destination gets a new table with the default name "table", even without a
    // source, when it has no rows. The four refusals leave the Tcl result empty; their reasons go
    // to standard error only.
    const std::vector<std::string> expected = {
        "1",
        "table {X} 1 1",
        "table 0",
        "1 {}",
        "1 {}",
        "1 {}",
        "1 {}",
        // The source joined before the bad one stays joined.
        "{X X} 1",
        "1",
    };
    EXPECT_EQ(lines(r.out), expected);
    // One line for each failed command, in script order: destination 0 and a -dest without its
    // value get the same message.
    const std::vector<std::string> messages = {
        "GDB/TCL Error: (join/append) no default destination.",
        "GDB/TCL Error: (join/append) bad destination.",
        "GDB/TCL Error: (join/append) null destination.",
        "GDB/TCL Error: (join/append) null destination.",
        "GDB/TCL Error: (join/append) bad source.",
        "GDB/TCL Error: (join/append) no default destination.",
    };
    EXPECT_EQ(lines(r.err), messages);
}

}  // namespace
