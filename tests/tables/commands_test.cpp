// The command family itself: usage texts, creation and reading rules,
// writing destinations, destruction and checks, notes, and every command
// given handles of objects that were destroyed.
#include <gtest/gtest.h>

#include "tabletest.h"

using namespace tabletest;
using shelltest::contains;
using shelltest::lines;

namespace {

// firstLine is the first line on standard error; result is what the command leaves as its Tcl
// result, which is "0" for some commands and empty for others.
struct UsageCase {
    const char *command;
    const char *firstLine;
    const char *result;
    friend void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.command; }
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, WrittenOnStandardErrorWithTclOk) {
    const UsageCase &c = GetParam();
    TempDir dir;
    // Prints the catch code and the result as code/result, so the 0/ expected below says that
    // showing usage is no Tcl error.
    const auto r = tcl(dir, std::string("puts \"[catch {") + c.command + "} m]/$m\"\n");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, std::string("0/") + c.result + "\n");
    // Stops the test here, since lines(r.err)[0] needs at least one line.
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(lines(r.err)[0], c.firstLine);
}

// Usage comes up in three ways: on -help, even after another argument as in gdbCheck 1 -help; on a
// bare command; and on too few arguments, as in gdbSet 1 2. gdbFree answers with the text of
// gdbDestroy, and gdbBilvosta with that of gdbSort.
INSTANTIATE_TEST_SUITE_P(
    Cases, Usage,
    ::testing::Values(UsageCase{"gdbInit -help", "Initialize the database system:", ""},
                      UsageCase{"gdbCreate", "Create a database object: ", "0"},
                      UsageCase{"gdbRead -help", "Read a database or table: ", ""},
                      UsageCase{"gdbWrite", "Write a database or table: ", "0"},
                      UsageCase{"gdbDestroy", "Destroy database objects and their contents:", ""},
                      UsageCase{"gdbFree -help", "Destroy database objects and their contents:", ""},
                      UsageCase{"gdbAppend", "Append one or more tables:", ""},
                      UsageCase{"gdbJoin -help", "Join one or more tables:", ""},
                      UsageCase{"gdbAddNote", "Add annotation to a database or table: ", "0"},
                      UsageCase{"gdbDelNote", "Delete all annotation from a database or table: ", "0"},
                      UsageCase{"gdbCheck 1 -help", "Check the integrity of all databases:", ""},
                      UsageCase{"gdbFirst", "Get information about an object:", ""},
                      UsageCase{"gdbSetInfo -help", "Set properties of a database object: ", "0"},
                      UsageCase{"gdbTestVal", "Get/Test the value of one or more cells:", ""},
                      UsageCase{"gdbSetVal 1", "Set the value of one or more cells:", "0"},
                      UsageCase{"gdbGetValByVar", "Get/Test the value of cells by their variables:", ""},
                      UsageCase{"gdbSet 1 2", "Set the value of cells by their variables:", "0"},
                      UsageCase{"gdbSouth -help", "Return the Nth elements in one or more linked lists:", ""},
                      UsageCase{"gdbFindByName 1", "Find an object by its name:", ""},
                      UsageCase{"gdbSort", "Sort the contents of a table:", ""},
                      UsageCase{"gdbBilvosta 1", "Sort the contents of a table:", ""},
                      UsageCase{"gdbSelect -help", "Return the results of a query as a new table:", ""}),
    [](const auto &info) {
        // GoogleTest takes only letters, digits and underscores in these names and wants each one
        // unique. "gdbInit -help" becomes gdbInit__help; two commands that differ only in
        // punctuation would collide.
        std::string name = info.param.command;
        for (char &ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(Usage, ListsAndColumnsOfTheLongerTexts) {
    TempDir dir;
    // Three usage texts land in one standard error stream, and the checks below look for single
    // lines anywhere in it.
    const auto r = tcl(dir, "gdbCreate -help\ngdbLast\ngdbSetVal\n");
    EXPECT_RAN(r);
    const auto err = lines(r.err);
    // Compares whole lines, so the leading and trailing blanks of the column layout count too.
    auto has = [&](const std::string &line) { return std::find(err.begin(), err.end(), line) != err.end(); };
    EXPECT_TRUE(has(" null            0"));
    EXPECT_TRUE(has(" root            10"));
    EXPECT_TRUE(has("Variable Types:"));
    EXPECT_TRUE(has(" double          4"));
    EXPECT_TRUE(has(" gdbLast objectHandle"));
    EXPECT_TRUE(has("  For variable:   last cell"));
    EXPECT_TRUE(has(" table:     variable:  entry:     cell:     "));
    EXPECT_TRUE(has("   type       type       type       type      "));
    EXPECT_TRUE(has("   varN       cell       (cells)    value     "));
    EXPECT_TRUE(has(" dBase:     text:      root:     "));
    EXPECT_TRUE(has("   prev       parent     (dBases)  "));
    EXPECT_TRUE(has(" only available through the -parm option."));
    EXPECT_TRUE(has(" 2. Use the keyword (Null) for missing values."));
}

TEST(Commands, InitCreateAndRead) {
    TempDir dir;
    vltest::writeText(dir.file("t.tab"), "VARS A\nFORMAT %d\n1\n");
    // The order of the script matters. The first create has no database to go into and fails;
    // reading a table then makes one, named after the table. Once d2 exists, objects created
    // without -parent go into it, and the last two lines check that neither a table made in d1 nor
    // the failed reads have changed that.
    const auto r = tcl(dir, R"tcl(
puts [catch {gdbCreate table -name T} m]/$m
set t [gdbRead table -in t.tab -name first]
set d1 [gdbGetInfo $t -parms parent]
puts "[gdbGetInfo $d1 -parms name] [gdbGetInfo $t -parms name]"
puts [expr {[gdbInit] == [gdbInit]}]
puts [gdbGetInfo . -parms type dBases]
set d2 [gdbCreate dbase -name second -parent $t]
set t7 [gdbCreate 7 -name byNumber]
puts [expr {[gdbGetInfo $t7 -parms parent] == $d2}]
puts [gdbGetInfo [gdbGetInfo [gdbCreate table -parent $d1] -parms parent] -parms name]
puts [catch {gdbCreate variable -parent $t7 -varType float} m]/$m
puts [gdbGetInfo [gdbCreate variable -parent $t7 -varType float -varFmt {}] -parms name varFmt varType]
puts [catch {gdbCreate variable -parent $d2 -varType int -varFmt %d} m]/$m
puts [catch {gdbCreate variable -parent $t7 -varType bogus -varFmt %d} m]/$m
puts [catch {gdbCreate entry -parent $d2} m]/$m
puts [catch {gdbCreate cell -parent $t7} m]/$m
puts [catch {gdbCreate nonsense} m]/$m
puts [catch {gdbRead dbase -pdb -in x} m]/$m
puts [catch {gdbRead table -pdb -in x} m]/$m
puts [catch {gdbRead variable -in t.tab} m]/$m
puts [catch {gdbRead dbase -in nothere -parent $t -silent} m]/$m
set x [gdbCreate table]
puts "[gdbGetInfo $x -parms name] [expr {[gdbGetInfo $x -parms parent] == $d2}]"
)tcl");
    EXPECT_RAN(r);
    // One entry for each puts. A refused gdbCreate gives 1/0 and a refused gdbRead gives 1/ with
    // an empty result. "var %f float" is the variable created with an empty format: it gets a
    // default name and a format to suit its type, whereas leaving -varFmt out altogether is an
    // error.
    const std::vector<std::string> expected = {
        "1/0", "first first", "1",   "root {2}", "1",  "first", "1/0", "var %f float", "1/0",
        "1/0", "1/0",         "1/0", "1/0",      "1/", "1/",    "1/",  "1/",           "table 1",
    };
    EXPECT_EQ(lines(r.out), expected);
    // Each message is looked for on its own, so neither their order nor other output on standard
    // error matters.
    for (const char *message :
         {"TCL/GDB Notice (create table): bad parent/type.", "GDB Notice: redundant attempt to initialize the system.",
          "TCL/GDB Notice (create dBase): ignoring parent.", "TCL/GDB Notice (create variable): missing type/fmt.",
          "TCL/GDB Notice (create variable): bad parent/type.", "Keyword Error",
          "TCL/GDB Notice (create entry): bad parent/type.", "TCL/GDB Error: (create) bad or unsupported object type.",
          "TCL/GDB Error (read PDB): table keyword required.", "TCL/GDB Error: (read) bad or unsupported object type.",
          "GDB Error reading master table nothere/gdb000.tab"})
        EXPECT_TRUE(contains(r.err, message)) << message;
    // gdbCreate dbase reports the parent it ignores, but the failed gdbRead dbase, which was given
    // one too, must not.
    EXPECT_FALSE(contains(r.err, "(read dBase): ignoring parent")) << r.err;
}

TEST(Commands, WriteDestinations) {
    TempDir dir;
    vltest::writeText(dir.file("t.tab"), "VARS A\nFORMAT %d\n1\n");
    // The line "--" marks off the first write, which names no destination: whatever it sent to
    // standard output would appear before the mark.
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in t.tab]
gdbWrite $t
puts --
gdbWrite $t stdout -notext
gdbWrite $t None -nohdr -notext
gdbWrite $t STDERR -notext -nohdr
puts [catch {gdbWrite $t /nonexistent/dir/x.tab} m]/$m
puts [catch {gdbWrite [gdbFirst $t] x.tab} m]/$m
puts [catch {gdbWrite 99999 x.tab} m]/$m
puts [gdbWrite $t file.tab -notext]
)tcl");
    EXPECT_RAN(r);
    // Nothing stands before the mark, so a write without a destination does not go to standard
    // output. After it come the full table without its text and then a lone 1, the row written to
    // None, which therefore means standard output. The three failures give 1/1, and the write to a
    // file gives 0.
    EXPECT_EQ(r.out, "--\nVARS   A\nFORMAT %d\n\n1\n1\n1/1\n1/1\n1/1\n0\n");
    // rfind with position 0 tests for a prefix. The first write puts its blank line, header and
    // row here, and the last 1 is the row sent to STDERR, so the keyword works in capitals.
    EXPECT_EQ(r.err.rfind("\nVARS   A\nFORMAT %d\n\n1\n1\n", 0), 0u) << r.err;
    // Searched as one piece, so the three failed writes must report in script order with nothing
    // between them.
    EXPECT_TRUE(contains(r.err,
                         "GDB/TCL Error (write) opening output.\nGDB/TCL Error: (write) bad source type.\n"
                         "GDB/TCL Error: (write) bad output source.\n"))
        << r.err;
    EXPECT_EQ(vltest::readText(dir.file("file.tab")), "VARS   A\nFORMAT %d\n\n1\n");
}

TEST(Commands, DestroyAndCheck) {
    TempDir dir;
    // The destroy call mixes a list of two handles, a number that names no object, and the root
    // ("."), which takes all remaining objects with it.
    const auto r = tcl(dir, R"tcl(
set db [gdbCreate dbase]
set t [gdbCreate table]
set v [gdbCreate variable -parent $t -name A -varType int -varFmt %d]
set e [gdbCreate entry -parent $t]
gdbSet $e A 5
set c [gdbGetInfo $e -parms cell]
set u [gdbCreate table -name U]
puts [gdbTestVal $c]
puts [gdbDestroy "$c $u" 99999 . -verb]
puts [gdbCheck $u 0 .]
puts [gdbCheck "   "]
puts [gdbCheck $c $t $db]
set db2 [gdbCreate dbase]
puts [gdbCheck $db2]
puts [expr {$db2 ni [list $db $t $v $e $c $u]}]
puts [gdbCheck -verb]
)tcl");
    EXPECT_RAN(r);
    // The 3 counts the cell, table U and the root; 99999 adds nothing, nor do the objects that
    // went with the root. Given handles, gdbCheck answers with one number for each: 0 for
    // destroyed objects and for handle 0, another value for the root and the new database. A blank
    // list gives an empty line, and the check of all data at the end gives 0.
    EXPECT_EQ(r.out, "1\n3\n0 0 1\n\n0 0 0\n2\n1\n0\n");
    // Zero objects and bytes after the root is destroyed show that everything the script had
    // created was released.
    EXPECT_TRUE(contains(r.err, "\nREMARK GDB Exit Status: 0 Objects, 0 Bytes\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "\nREMARK Checking all data, 1 Objects, ")) << r.err;
}

// Handles of a destroyed table and of what it held, given to every command.
TEST(Commands, HandlesOfDestroyedObjectsStayDead) {
    TempDir dir;
    // New objects of the same kinds are created right after the destruction, when old handle
    // numbers would be easiest to hand out again. If one were, the script would print "reused", an
    // extra line that fails the comparison below. The commands are then run one by one, each under
    // catch.
    const auto r = tcl(dir, R"tcl(
set db [gdbCreate dbase -name d]
set t [gdbCreate table -name T]
set v [gdbCreate variable -parent $t -name A -varType int -varFmt %d]
set e [gdbCreate entry -parent $t]
gdbSet $e A 5
set c [gdbGetInfo $e -parms cell]
gdbAddNote $t hello
set n [gdbGetInfo $t -parms text]
gdbDestroy $t
set t2 [gdbCreate table -name T2]
set v2 [gdbCreate variable -parent $t2 -name A -varType int -varFmt %d]
set e2 [gdbCreate entry -parent $t2]
foreach h [list $t $v $e $c $n] { if {$h in [list $t2 $v2 $e2 [gdbGetInfo $e2 -parms cell]]} { puts reused } }
foreach command {
    {gdbCheck $t $v $e $c $n}
    {gdbGetVal $c}
    {gdbTestVal $c}
    {gdbSetVal $c 7}
    {gdbSouth $c}
    {gdbNext $e}
    {gdbGetInfo $t}
    {gdbSetInfo $v -name B}
    {gdbGet $e A}
    {gdbSet $e A 7}
    {gdbWrite $t}
    {gdbAddNote $t x}
    {gdbDelNote $t}
    {gdbSort $v}
    {gdbBilvosta $t A}
    {gdbSelect -from $t}
    {gdbAppend -src $t -dest $t2}
    {gdbAppend -src $t2 -dest $t}
    {gdbCreate entry -parent $t}
    {gdbFind $t A}
    {gdbDestroy $t $v $e $c $n}
} { puts "[catch $command m] $m" }
puts [gdbGetInfo $t2 -parms varCount entryCount]
puts [gdbCheck]
)tcl");
    EXPECT_RAN(r);
    // Each line is the catch code and then the result. The first is code 0 followed by a 0 for
    // each of the five dead handles. Reading, testing or setting a dead cell is no Tcl error, nor
    // is a find or a destroy, while the commands with code 1 refuse. The closing "1 1" and "0"
    // show that T2 kept its one variable and one entry and that the data are sound.
    const std::vector<std::string> expected = {
        "0 0 0 0 0 0", "0 ", "0 ", "0 0", "0 0", "1 ", "1 ",  "1 1", "1 ",  "1 0", "1 1", "1 1",
        "1 1",         "1 ", "1 ", "1 ",  "1 ",  "1 ", "1 0", "0 ",  "0 0", "1 1", "0",
    };
    EXPECT_EQ(lines(r.out), expected);
    // Exactly one line for each command that returned code 1, in script order; those with code 0
    // must stay silent.
    const std::vector<std::string> messages = {
        "GDB/TCL Error: unsupported increment.",
        "GDB/TCL Error (getInfo) bad object type.",
        "TCL/GDB Error: (set) bad object type.",
        "GDB/TCL Error (getVVal) bad entry handle.",
        "GDB/TCL Error (setVVal) bad entry handle.",
        "GDB/TCL Error: (write) bad output source.",
        "GDB/TCL Error: (addNote) bad destination.",
        "GDB/TCL Error: (delNote) bad object.",
        "GDB/TCL Error (sort) bad variable.",
        "GDBBilvosta Error: Bad Table Handle.",
        "GDB/TCL Error (select) bad object type.",
        "GDB/TCL Error: (join/append) bad source.",
        "GDB/TCL Error: (join/append) null destination.",
        "TCL/GDB Notice (create entry): bad parent/type.",
    };
    EXPECT_EQ(lines(r.err), messages);
}

TEST(Commands, NotesAddedAndDeleted) {
    TempDir dir;
    // The escaped quotes print as characters, so that the empty text of the first note shows up as
    // "" in the output. The note "a" is destroyed through its own handle, not by gdbDelNote.
    const auto r = tcl(dir, R"tcl(
set db [gdbCreate dbase]
set t [gdbCreate table]
gdbWrite $t stdout
puts [gdbAddNote $t]
puts [gdbAddNote $t "REMARK two words"]
puts [gdbAddNote $db {dbase note}]
puts \"[gdbGetInfo [gdbGetInfo $t -parms text] -parms value]\"
puts [expr {[gdbGetInfo [gdbGetInfo $t -parms textN] -parms parent] == $t}]
puts [gdbGetInfo [gdbGetInfo $db -parms text] -parms value]
puts [gdbDelNote $t ignored]
puts [gdbGetInfo $t -parms text textN]
foreach x {a b c} { gdbAddNote $t "REMARK $x" }
gdbDestroy [gdbGetInfo $t -parms text]
gdbWrite $t stdout -nohdr
puts [gdbDestroy [gdbGetInfo $t -parms textN]]
puts [gdbGetInfo $t -parms text textN]
set x [gdbCreate variable -parent $t -name X -varType int -varFmt %d]
puts [catch {gdbAddNote $x text} m]/$m
puts [catch {gdbDelNote $x} m]/$m
puts [gdbSwap a b][gdbReverse]
puts [catch {gdbSpecial findSecondNOE $t} m]/$m
)tcl");
    EXPECT_RAN(r);
    // The first four lines are the empty table, written before it has notes. gdbAddNote without
    // text still adds a note, an empty one. gdbDelNote accepts a further argument and leaves no
    // first or last note, hence "0 0". After "a" is destroyed, "b" and "c" are written in the
    // order they were added. On a variable both note commands fail with 1/1, while gdbSwap and
    // gdbReverse return nothing.
    const std::vector<std::string> expected = {
        "",    "VARS  ",   "FORMAT",   "", "0", "0",   "0",   "\"\"", "1", "dbase note", "0",
        "0 0", "REMARK b", "REMARK c", "", "1", "0 0", "1/1", "1/1",  "",  "0/",
    };
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_TRUE(contains(r.err, "GDB/TCL Error: (addNote) bad destination type.\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "GDB/TCL Error: (delNote) bad object type.\n")) << r.err;
}

}  // namespace
