// Object information, cell values and walks: parameters of each kind in
// file order, values trimmed or as formatted, values set by handle or by
// variable, walks along lists and columns, and finding objects by name.
#include <gtest/gtest.h>

#include "tabletest.h"

using namespace tabletest;
using shelltest::contains;
using shelltest::lines;

namespace {

// Row 3 holds a null in B and row 2 quotes a text so that its outer blanks survive the reader. The
// other A values equal their row number and B adds a half, so a printed value shows which row a
// walk reached. %8.3f pads B to eight characters, which separates trimmed values from formatted
// ones.
const char *const kFile =
    "VARS A B C\n"
    "FORMAT %d %8.3f %s\n"
    "1 1.5 x\n"
    "2 2.5 '  padded  '\n"
    "3 (Null) z\n"
    "4 4.5 w\n"
    "5 5.5 v\n";

// Reads the file as $t and names its variables $A $B $C.
const char *const kRead = R"tcl(
set t [gdbRead table -in t.tab -name {two words}]
foreach v [gdbGetInfo $t -parms vars] { set [gdbGetInfo $v -parms name] $v }
proc h {handle} { if {$handle == 0} { return 0 }; return [gdbGetInfo $handle -parms type] }
)tcl";

// Runs the script after kRead in one shell, so it can use $t, $A, $B, $C and the proc h without
// setting them. Each call reads a fresh copy of the table, so cells changed by one test don't
// reach the next.
vltest::RunResult runOnFile(const std::string &script) {
    TempDir dir;
    vltest::writeText(dir.file("t.tab"), kFile);
    return tcl(dir, std::string(kRead) + script);
}

TEST(Info, ParametersInFileOrder) {
    const auto r = runOnFile(R"tcl(
puts [gdbGetInfo $t -parms name varCount entryCount]
puts [expr {[gdbGetInfo $t -parms vars] eq " $A $B $C "}]
puts [expr {[gdbGetInfo $t -parms name vars] eq "\"two words\" {$A $B $C}"}]
puts [gdbGetInfo $t -parms varNames varFmts varTypes nothing]
puts [gdbGetInfo $B -parms NAME VarType varfmt]
puts [gdbGet [gdbFirst $t] A]/[gdbGet [gdbLast $t] A]
puts [gdbGetInfo [gdbFirst $A] -parms value]/[gdbLast $B]/[gdbGetInfo [gdbLast $B] -parms value]
puts [gdbGetInfo $A -parms values]
puts [gdbGetInfo [gdbGetInfo $t -parms entry] -parms values]
set e [gdbLast $t]
puts [expr {[gdbFirst $e] == [gdbGetInfo $e -parms cell]}]
puts [gdbFirst [gdbCreate table -name empty]]
puts [gdbGetInfo . -parms type]
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 12u) << r.out << r.err;
    EXPECT_EQ(out[0], "\"two words\" 3 5");
    // A list asked for alone comes back with a blank at each end and no braces. Asked for beside
    // another parameter, it is braced and loses those blanks, which is why the script compares two
    // different strings.
    EXPECT_EQ(out[1], "1");
    EXPECT_EQ(out[2], "1");
    EXPECT_EQ(out[3], "{A B C} {%d %8.3f %s} {int float text} ???");
    EXPECT_EQ(out[4], "B float %8.3f");
    EXPECT_EQ(out[5], "1/5");
    // The handle in the middle is not a fixed number, so it is cut out of the output and put back
    // into the expectation. For "1/17/   5.500" the second slash is at 4 and the handle is the 4 -
    // 2 = 2 characters from position 2. What is really checked is the 1 in front and the untrimmed
    // value behind.
    EXPECT_EQ(out[6], "1/" + out[6].substr(2, out[6].find('/', 2) - 2) + "/   5.500");
    EXPECT_EQ(out[7], " 1 2 3 4 5 ");
    // A variable's values run down its column, an entry's along its row. The four blanks before
    // 1.500 are one separator and three of %8.3f padding.
    EXPECT_EQ(out[8], " 1    1.500 x ");
    EXPECT_EQ(out[9], "1");
    EXPECT_EQ(out[10], "0");
    EXPECT_EQ(out[11], "root");
}

TEST(Info, ArrayOfACellAndTheRoot) {
    TempDir dir;
    vltest::writeText(dir.file("t.tab"), kFile);
    // gdbInit and the root query run ahead of kRead, because reading the table creates a database
    // and the list of databases would no longer be empty.
    const auto r = tcl(dir, std::string("gdbInit\nputs \"{[gdbGetInfo . -parms dBases]}\"\n") + kRead + R"tcl(
set c [gdbGetInfo [gdbGetInfo [gdbFirst $t] -parms next] -parms cell]
puts "{[gdbGetInfo $c -array a]}"
foreach k {handle north south east west var entry} { lappend kinds $k=[h $a($k)] }
puts $kinds
puts "$a(type)|$a(value)|$a(pvalue)|$a(empty)|[llength [array names a]]"
puts [catch {gdbGetInfo 0} m]/$m
puts [catch {gdbGetInfo [gdbCreate variable -parent $t -varType int -varFmt %d] -parms nothing} m]/$m
)tcl");
    EXPECT_RAN(r);
    // An empty list still prints its two outer blanks. The cell is A in row 2, so it has
    // neighbours on every side but west, and h prints their types because handle numbers may vary.
    // The count of 11 is the seven handles plus type, value, pvalue and empty, so a new array
    // element must be counted here.
    const std::vector<std::string> expected = {
        "{  }",          "{}", "handle=cell north=cell south=cell east=cell west=0 var=variable entry=entry",
        "cell|2|2|0|11", "1/", "0/???",
    };
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_TRUE(contains(r.err, "GDB/TCL Error (getInfo) bad object type.")) << r.err;
}

TEST(Info, SetInfoByKind) {
    const auto r = runOnFile(R"tcl(
set c [gdbFirst [gdbFirst $t]]
gdbSetInfo $c -value 12.7
puts [gdbGetVal $c]
gdbSetInfo $c -value (null)
puts [gdbTestVal $c]/[gdbGetVal $c]
gdbSetInfo $B -name Bee -varFmt %.1f -value ignored
puts [gdbGetInfo $B -parms name varFmt]/[gdbGet [gdbFirst $t] Bee]
gdbSetInfo $t -name renamed
gdbAddNote $t old
gdbSetInfo [gdbGetInfo $t -parms text] -value new
puts [gdbGetInfo $t -parms name]/[gdbGetInfo [gdbGetInfo $t -parms text] -parms value]
gdbSetInfo [gdbGetInfo $t -parms parent] -name base
puts [gdbGetInfo [gdbGetInfo $t -parms parent] -parms name]
puts [catch {gdbSetInfo [gdbFirst $t] -name x} m]/$m
puts [catch {gdbSetInfo 0 -name x} m]/$m
puts [gdbCheck]
)tcl");
    EXPECT_RAN(r);
    // 12.7 put into an int cell is cut to 12, not rounded, and (null) in any case clears the cell.
    // A variable ignores -value without failing, and its new name and format apply at once: Bee
    // finds the column and 1.500 prints as 1.5. An entry has no name to set, so that call fails
    // just as handle 0 does.
    EXPECT_EQ(r.out, "12\n0/(Null)\nBee %.1f/1.5\nrenamed/new\nbase\n1/1\n1/1\n0\n");
    EXPECT_TRUE(contains(r.err, "TCL/GDB Error: (set) bad object type.\n")) << r.err;
}

TEST(Values, GetTestAndSet) {
    const auto r = runOnFile(R"tcl(
set e1 [gdbFirst $t]
set e2 [gdbGetInfo $e1 -parms next]
set e3 [gdbGetInfo $e2 -parms next]
set c2 [gdbGetInfo $e2 -parms cells]
puts [gdbGetVal $c2]|[gdbGetVal $c2 -notrim]
puts [gdbTestVal [gdbGetInfo $e3 -parms cells] 0 nothing]
puts [gdbTestVal "[gdbGetInfo $e1 -parms cell] [gdbSouth [gdbFirst $B] 2] bogus"]
puts [catch {gdbSetVal [gdbGetInfo $e1 -parms cells] {7 8}} m]/$m/[gdbGet $e1 *]
puts [gdbSetVal "[gdbGetInfo $e1 -parms cellN] 0 [gdbGetInfo $e1 -parms cell]" {q nothing 9}]/[gdbGet $e1 *]
puts "[expr {[lindex [gdbGet $e1 {_gdbid_ `^[AB]$`}] 0] == [gdbCheck $e1]}] [lrange [gdbGet $e1 {_gdbid_ `^[AB]$`}] 1 end]"
puts [gdbTest $e3 "_gdbid_ `^\[AB\]\$` $C"]
puts [gdbSet $e3 * 6]/[gdbGet $e3 *]
puts [gdbSet $e3 "$A B" {(NULL) 7}]/[gdbTest $e3 {A B C}]/[gdbGet $e3 {B A} -notrim]
puts [catch {gdbSet $e3 {A B} 1} m]/$m
puts [catch {gdbGet $t A} m]/$m
puts [gdbGet $e3 {nothing 0}]
puts [gdbCheck]
)tcl");
    EXPECT_RAN(r);
    // A count mismatch fails before any cell changes, so row 1 still reads 1 1.500 x. In the next
    // set, handle 0 uses up its value "nothing" and the result counts the two cells set. One value
    // fills the whole row for *, yet is a mismatch for the two names {A B}. Results follow the
    // order asked for: {B A} prints B first.
    const std::vector<std::string> expected = {
        "2 2.500 padded|2    2.500   padded  ",
        "1 0 1",
        "1 0",
        "1/0/1 1.500 x",
        "2/9 1.500 q",
        "1 9 1.500",
        "1 1 0 1",
        "3/6 6.000 6",
        "2/0 1 1/   7.000 (Null)",
        "1/0",
        "1/",
        "",
        "0",
    };
    EXPECT_EQ(lines(r.out), expected);
    // setVal is the message of the call by cell handles, setVVal that of the call by entry and
    // variables, so both paths are proved to check their counts.
    EXPECT_TRUE(contains(r.err, "GDB/TCL Error (setVal) handle/value count mismatch.\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "GDB/TCL Error (setVVal) handle/value count mismatch.\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "GDB/TCL Error (getVVal) handle is not an entry.\n")) << r.err;
}

TEST(Values, WalksAlongListsAndColumns) {
    const auto r = runOnFile(R"tcl(
set e1 [gdbFirst $t]
set e5 [gdbLast $t]
puts "[expr {[gdbNext $e1 last] == $e5}] [gdbNext $e1 10] [expr {[gdbNext $e1 0] == $e1}] [gdbPrev $e1]"
puts "[expr {[gdbPrev $e5 -1] == $e1}] [expr {[gdbNext $e1 3] == [gdbPrev $e5]}]"
set c [gdbFirst $C]
puts "[gdbEast $c] [expr {[gdbEast $c last] == $c}] [gdbGetVal [gdbWest $c 2]]"
set down {}
for {set x [gdbFirst $A]} {$x != 0} {set x [gdbSouth $x]} { lappend down [gdbGetVal $x] }
puts $down
puts "[gdbGetVal [gdbNorth [gdbLast $A] 4]] [gdbNorth [gdbLast $A] 5] [gdbGetVal [gdbSouth [gdbFirst $B] last]]"
puts [expr {[gdbGetInfo [gdbFirst $B] -parms south] == [gdbSouth [gdbFirst $B]]}]
puts [expr {[gdbNext $A] == $B && [gdbPrev $C 2] == $A && [gdbNext $C] == 0}]
puts [gdbSouth "0 bogus $c"]
puts [catch {gdbNext "$A 0"} m]/[expr {$m == $B}]
puts [catch {gdbNext $c} m]/$m
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 10u) << r.out << r.err;
    // Steps past either end give 0, and a count of 0 stays put. The next line shows that -1 goes
    // to the far end, as "last" does: gdbPrev from row 5 lands on row 1.
    EXPECT_EQ(out[0], "1 0 1 0");
    EXPECT_EQ(out[1], "1 1");
    EXPECT_EQ(out[2], "0 1 1");
    EXPECT_EQ(out[3], "1 2 3 4 5");
    EXPECT_EQ(out[4], "1 0 5.500");
    EXPECT_EQ(out[5], "1");
    EXPECT_EQ(out[6], "1");
    // gdbSouth answers once per word, with 0 for a null or unknown handle. The third answer is a
    // real handle, so only the first four characters are compared.
    EXPECT_EQ(out[7].substr(0, 4), "0 0 ");
    // Unlike gdbSouth, gdbNext fails on a 0 in its list, but the result still holds the handle
    // found before it, here $B.
    EXPECT_EQ(out[8], "1/1");
    EXPECT_EQ(out[9], "1/");
    EXPECT_TRUE(contains(r.err, "GDB/TCL Error: unsupported increment.\n")) << r.err;
}

TEST(Values, FindByName) {
    TempDir dir;
    const auto r = tcl(dir, R"tcl(
set d [gdbCreate dbase -name base]
set t1 [gdbCreate table -name shared]
set t2 [gdbCreate table -name other]
set v2 [gdbCreate variable -parent $t2 -name shared -varType int -varFmt %d]
set w2 [gdbCreate variable -parent $t2 -name ID7 -varType int -varFmt %d]
puts [expr {[gdbFind $d shared] == $t1}]
puts [expr {[gdbFind $d shared -all] eq "$t1 $v2"}]
puts [expr {[gdbFindByName . shared -all] eq "$t1 $v2" && [gdbFindByName . base -all] == $d}]
puts "[expr {[gdbFind $t2 {`ID[0-9]`}] == $w2}] [expr {[gdbFind $t2 *] eq "$v2 $w2"}]"
puts "{[gdbFind 0 shared]} {[gdbFind $v2 shared]}"
puts [catch {gdbFind -all shared} m]/[catch {gdbFind $d -all} m]
)tcl");
    EXPECT_RAN(r);
    // The name "shared" belongs to a table and to a variable of the other table: without -all the
    // table is returned, with it both. Names in backquotes are patterns. Searching from handle 0
    // or from a variable finds nothing and is no error, even though $v2 itself bears the name,
    // whereas a flag standing where the parent or name belongs fails.
    EXPECT_EQ(r.out, "1\n1\n1\n1 1\n{} {}\n1/1\n");
    EXPECT_TRUE(contains(r.err, "GDB/TCL Error (find) bad parent handle argument.\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "GDB/TCL Error (find) bad name argument.\n")) << r.err;
}

}  // namespace
