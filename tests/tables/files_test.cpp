// Table files and database directories: what the reader makes of a file
// (columns, types, notes, nulls), what the writer makes of a table, byte for
// byte, and database directories written, moved and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tables/gdbfile.h"
#include "tabletest.h"

using namespace tabletest;
using shelltest::contains;
using shelltest::lines;

namespace {

// A table in the writer's own layout: read and written back unchanged.
const char *const kCanonical =
    "REMARK Peak table\n"
    "# made by hand\n"
    "DATA  NDIM 2\n"
    "\n"
    "VARS   INDEX X_PPM Y_PPM ASS HEIGHT FLAGS\n"
    "FORMAT %5d %8.3f %8.3lf %-6s %e %x\n"
    "\n"
    "    1    8.123  120.500 HN     1.500000e+05 ab\n"
    "    2    7.500 (Null) \"CA CB\" -2.000000e+03 cd\n"
    "(Null) (Null) (Null) (Null) (Null) (Null)\n"
    "    4   -0.250   99.000 'it\"s x' 3.000000e+00 ef\n";

TEST(TableFiles, ReadAndWrittenBackByteForByte) {
    TempDir dir;
    vltest::writeText(dir.file("in.tab"), kCanonical);
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in in.tab]
gdbWrite $t out.tab
puts [gdbGetInfo $t -parms entryCount varTypes]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(vltest::readText(dir.file("out.tab")), kCanonical);
    EXPECT_EQ(r.out, "4 {int float double text float text}\n");
    EXPECT_EQ(r.err, "");
}

struct LayoutCase {
    const char *name;
    const char *file;
    const char *written;  // gdbWrite with its default flags
    const char *types;    // the single list parameter, its braces blanked
    const char *notice;   // expected on standard error, or empty
    friend void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }
};

class TableLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TableLayout, ColumnsNotesAndRows) {
    const LayoutCase &c = GetParam();
    TempDir dir;
    vltest::writeText(dir.file("in.tab"), c.file);
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in in.tab]
gdbWrite $t out.tab
puts [gdbGetInfo $t -parms varTypes]
set u [gdbRead table -in out.tab]
gdbWrite $u again.tab
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(vltest::readText(dir.file("out.tab")), c.written);
    // What the writer wrote reads back as the same table.
    EXPECT_EQ(vltest::readText(dir.file("again.tab")), c.written);
    EXPECT_EQ(r.out, std::string(c.types) + "\n");
    if (*c.notice) {
        EXPECT_TRUE(contains(r.err, c.notice)) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableLayout,
    ::testing::Values(LayoutCase{"noNotesGivesOneEmptyLine", "VARS A\nFORMAT %d\n1\n", "\nVARS   A\nFORMAT %d\n\n1\n",
                                 " int ", ""},
                      LayoutCase{"blankRunsBecomeOne", "REMARK a\n\n\n\n# b\nREMARK c\nVARS A\nFORMAT %s\nx\n",
                                 "REMARK a\n\n# b\nREMARK c\n\nVARS   A\nFORMAT %s\n\nx\n", " text ", ""},
                      LayoutCase{"dataRowsOnly", "1 2 3\n4 5 6 7\n",
                                 "\nVARS   V1 V2 V3 V4\nFORMAT %s %s %s %s\n\n1 2 3 (Null)\n4 5 6 7\n",
                                 " text text text text ", "GDB Notice: 1 missing values in table file in.tab"},
                      // The VARS line itself has three words: the third column has no
                      // name and no values, and its name is kept as an empty word.
                      LayoutCase{"varsWithoutFormat", "VARS A B\n1 2\n3 4\n",
                                 "\nVARS   A B \"\"\nFORMAT %s %s %s\n\n1 2 (Null)\n3 4 (Null)\n", " text text text ",
                                 "GDB Notice: 2 missing values in table file in.tab"},
                      LayoutCase{"extraWordsIgnoredNullInAnyCase", "VARS A B\nFORMAT %d %.1f\n1 2.5 9\n(null) (NULL)\n",
                                 "\nVARS   A B\nFORMAT %d %.1f\n\n1 2.5\n(Null) (Null)\n", " int float ", ""},
                      LayoutCase{"typesFromTheLastLetter",
                                 "VARS A B C D E F G H I J\nFORMAT %d %8.3lf %e %s %x %c %lu %p %5.1g %ld\n",
                                 "\nVARS   A B C D E F G H I J\nFORMAT %d %8.3lf %e %s %x %c %lu %p %5.1g %ld\n\n",
                                 " int double float text text text ptr ptr float int ", ""},
                      LayoutCase{"quotedNamesAndFormats", "VARS 'A B' C\nFORMAT \"%-8s\" %d\n\"x y\" 3\n",
                                 "\nVARS   \"A B\" C\nFORMAT %-8s %d\n\n\"x y\"    3\n", " text int ", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TableFiles, FormatsTakeOneConversionOfTheColumnsKind) {
    TempDir dir;
    // Formats that printf must never see as they stand: two conversions, a
    // conversion that writes, a width taken from the arguments, a precision
    // beyond any cell.
    vltest::writeText(dir.file("in.tab"), "VARS A B C D E\nFORMAT %d%d %n %s%s %*d %.2000f\n5 x y 7 1.5\n");
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in in.tab]
gdbWrite $t out.tab
set v [gdbCreate variable -parent $t -name F -varType float -varFmt %s]
set w [gdbCreate variable -parent $t -name G -varType text -varFmt %d]
set x [gdbCreate variable -parent $t -name H -varType int -varFmt {%s %s}]
set e [gdbFirst $t]
gdbSet $e {F G H} {2.5 abc 3}
puts [gdbGet $e {F G H} -notrim]
)tcl");
    EXPECT_RAN(r);
    const auto written = lines(vltest::readText(dir.file("out.tab")));
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[2], "FORMAT %d%d %n %s%s %*d %.2000f");
    const std::string row = written[4];
    ASSERT_EQ(row.rfind("5 x y 7 1.5000", 0), 0u) << row.substr(0, 40);
    EXPECT_EQ(row.size(), std::string("5 x y 7 ").size() + 1023);
    EXPECT_EQ(r.out, "2.500000 abc 3\n");
}

// A precision held to a cell of 1023 characters is held further where a
// sign, a point or an exponent leaves its digits no room, so that none of
// the value is cut off (-2147483648 once lost its last digit, 1 under a
// plus sign read 0, 12345 read 1.2345).
TEST(TableFiles, HeldPrecisionsKeepTheWholeValue) {
    TempDir dir;
    vltest::writeText(dir.file("in.tab"),
                      "VARS A B C D E\nFORMAT %.999999999d %+.999999999d %999999999.999999999d %.999999999f "
                      "%.999999999e\n-2147483648 1 -5 -2.5 12345\n");
    const auto r = tcl(dir, "gdbWrite [gdbRead table -in in.tab] out.tab\n");
    EXPECT_RAN(r);
    const std::string zeros(1024, '0');
    const std::vector<std::string> cells = {
        "-" + zeros.substr(0, 1012) + "2147483648", "+" + zeros.substr(0, 1021) + "1",
        "-" + zeros.substr(0, 1021) + "5",          "-2.5" + zeros.substr(0, 1019),
        "1.2345" + zeros.substr(0, 1013) + "e+04",
    };
    const auto rows = dataRows(vltest::readText(dir.file("out.tab")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], cells[0] + " " + cells[1] + " " + cells[2] + " " + cells[3] + " " + cells[4]);
}

TEST(TableFiles, TextValuesComeBackAsTheSameWords) {
    TempDir dir;
    // Values the reader would otherwise split, drop or take for something
    // else: blanks, quotes, an empty text, a comment mark and a keyword in
    // the first column.
    const auto r = tcl(dir, R"tcl(
set d [gdbCreate dbase]
set t [gdbCreate table]
set a [gdbCreate variable -parent $t -name A -varType text -varFmt %s]
set b [gdbCreate variable -parent $t -name B -varType int -varFmt %d]
set values {{two words} {say "hi" now} {} {#hash} {END} {"open} (Null)}
set i 0
foreach value $values {
    set e [gdbCreate entry -parent $t]
    gdbSetInfo [gdbGetInfo $e -parms cell] -value $value
    gdbSet $e B [incr i]
}
gdbWrite $t out.tab
set u [gdbRead table -in out.tab]
foreach e [gdbGetInfo $u -parms entries] {
    set c [gdbGetInfo $e -parms cell]
    puts "[gdbTestVal $c]|[gdbGetVal $c -notrim]|[gdbGet $e B]"
}
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {
        "1|two words|1", "1|say \"hi\" now|2", "1||3", "1|#hash|4", "1|END|5", "1|\"open|6", "0|(Null)|7",
    };
    EXPECT_EQ(lines(r.out), expected);
    const auto rows = dataRows(vltest::readText(dir.file("out.tab")));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "\"two words\" 1");
    EXPECT_EQ(rows[1], "'say \"hi\" now' 2");
    EXPECT_EQ(rows[2], "\"\" 3");
}

// A NUL byte in a row ends that row's text: its values after the NUL are
// missing, and the rows after it are read as they stand (the NUL once hid
// the newline, and the next row was taken as the rest of its row).
TEST(TableFiles, NulByteEndsItsRowAndNoOther) {
    using namespace std::string_literals;
    const std::string pad(2000, 'p');
    const struct Case {
        const char *name;
        std::string row;  // the second of four
        const char *written;
        int missing;
    } cases[] = {
        {"after the name", "2 b\0junk 0.7"s, "2 b (Null)", 1},
        {"before the row's newline", "2 b 0.7\0"s, "2 b 0.7", 0},
        {"after the index, the rest longer than a read", "2\0"s + pad + " 0.7", "2 (Null) (Null)", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        vltest::writeText(dir.file("in.tab"),
                          "VARS INDEX NAME VAL\nFORMAT %d %s %.1f\n1 a 0.5\n" + c.row + "\n3 c 0.9\n4 d 1.0\n");
        const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in in.tab]
gdbWrite $t out.tab
puts [gdbGetInfo $t -parms entryCount]
)tcl");
        EXPECT_RAN(r);
        EXPECT_EQ(r.out, "4\n");
        const std::vector<std::string> expected = {"1 a 0.5", c.written, "3 c 0.9", "4 d 1.0"};
        EXPECT_EQ(dataRows(vltest::readText(dir.file("out.tab"))), expected);
        if (c.missing > 0) {
            EXPECT_TRUE(contains(r.err, "GDB Notice: " + std::to_string(c.missing) + " missing values")) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

// A read that fails part-way is no end of the file: gdbRead refuses a table
// or PDB file, and leaves no table of the rows before the failure in the
// database. A folder read as a file gives a read error; a line that memory
// cannot hold (150 MB under an address-space cap of 300 MB, which leaves
// ordinary files room) once gave a table of the rows before it with status
// 0, or (as a PDB file) ended brannel on an uncaught exception.
TEST(TableFiles, AReadThatFailsIsNoEndOfTheFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    const std::string table = "VARS A B\nFORMAT %d %s\n0 a\n1 ";
    vltest::writeText(dir.file("short.tab"), table + "b\n2 z\n3 w\n");
    auto atom = [](int serial, double x) {
        char line[96];
        std::snprintf(line, sizeof line, "ATOM  %5d  N   ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00\n", serial, serial, x,
                      2.0, 3.0);
        return std::string(line);
    };
    vltest::writeText(dir.file("short.pdb"), atom(1, 1.0) + "REMARK y\n" + atom(2, 4.0) + "END\n");
    vltest::writeText(dir.file("read.tcl"), R"tcl(
set d [gdbGetInfo [gdbRead table -in short.tab] -parms parent]
lassign $argv tab pdb
foreach command [list "gdbRead table -in $tab" "gdbRead table -pdb -in $pdb"] {
    puts [expr {[catch $command] ? "refused" : "read"}]
}
puts [gdbGetInfo $d -parms tabCount]
)tcl");
    const std::string brannel = "env -u DISPLAY " + vltest::shellQuote(vltest::program("brannel")) + " read.tcl ";
    const auto folder = vltest::runIn(dir, brannel + "folder folder");
    EXPECT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(folder.out, "refused\nrefused\n1\n");
    EXPECT_TRUE(contains(folder.err, "GDB Error reading table file folder\n")) << folder.err;
    EXPECT_TRUE(contains(folder.err, "GDB Error reading PDB file folder\n")) << folder.err;

    const std::string capped = "ulimit -v 300000 && " + brannel;
    const auto control = vltest::runIn(dir, capped + "short.tab short.pdb");
    if (control.out != "read\nread\n3\n") GTEST_SKIP() << "brannel does not run under the cap here: " << control.err;
    vltest::writeLongText(dir.file("long.tab"), table, 'y', 150000000, "\n2 z\n3 w\n");
    vltest::writeLongText(dir.file("long.pdb"), atom(1, 1.0) + "REMARK ", 'y', 150000000,
                          "\n" + atom(2, 4.0) + "END\n");
    const auto r = vltest::runIn(dir, capped + "long.tab long.pdb");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "refused\nrefused\n1\n");
    EXPECT_TRUE(contains(r.err, "GDB Error reading table file long.tab\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "GDB Error reading PDB file long.pdb\n")) << r.err;
}

TEST(TableFiles, HeaderBlockNamesTableDatabaseAndCounts) {
    TempDir dir;
    vltest::writeText(dir.file("in.tab"), "VARS A\nFORMAT %d\n1\n2\n");
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in in.tab -name peaks]
gdbWrite $t stdout -verb -notext
puts [gdbCheck $t]
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 14u) << r.out;
    EXPECT_EQ(out[0].rfind("REMARK GDB System ", 0), 0u);
    const std::vector<std::string> rest(out.begin() + 1, out.end());
    const std::vector<std::string> expected = {
        "REMARK Table peaks, File PDB, ID 3",
        "REMARK 1 Variables, 2 Entries",
        "",
        "DATA DB_NAME  peaks",
        "DATA TAB_NAME peaks",
        "DATA TAB_ID   3",
        "",
        "VARS   A",
        "FORMAT %d",
        "",
        "1",
        "2",
        "3",
    };
    EXPECT_EQ(rest, expected);
}

TEST(TableFiles, ReaderFailures) {
    TempDir dir;
    vltest::writeText(dir.file("mismatch.tab"), "VARS A B\nFORMAT %d\n1 2\n");
    const auto r = tcl(dir, R"tcl(
puts [catch {gdbRead table -in mismatch.tab} m]/$m
puts [catch {gdbRead table -in nothere.tab} m]/$m
puts [catch {gdbRead table -in nothere.tab -silent} m]/$m
puts [catch {gdbRead table} m]/$m
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1/\n1/\n1/\n1/\n");
    EXPECT_TRUE(contains(r.err, "GDB Error: VARS/FORMAT mismatch:\nVARS A B\nFORMAT %d\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "GDB Error opening table file nothere.tab\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "TCL/GDB Error (read table): null file name.\n")) << r.err;
    // Silent mode keeps the reader quiet: the open error appears once.
    EXPECT_EQ(r.err.find("opening table file"), r.err.rfind("opening table file"));
}

// A database of two tables (one named with a blank) and notes.
const char *const kTwoTables = R"tcl(
set d [gdbCreate dbase -name {my base}]
set a [gdbCreate table -name A]
set b [gdbCreate table -name {B tab}]
foreach {n t f} {P int %d Q float %.2f} { gdbCreate variable -parent $a -name $n -varType $t -varFmt $f }
foreach {n t f} {R text %s} { gdbCreate variable -parent $b -name $n -varType $t -varFmt $f }
foreach {p q} {1 1.5 2 -3.25 3 (Null)} { gdbSet [gdbCreate entry -parent $a] {P Q} [list $p $q] }
foreach r {x {y z}} { gdbSetInfo [gdbGetInfo [gdbCreate entry -parent $b] -parms cell] -value $r }
gdbAddNote $a {REMARK kept with the table only}
)tcl";

TEST(DatabaseDirectory, WrittenAndReadBack) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("db"));
    vltest::writeText(dir.file("db/notes.txt"), "mine\n");
    vltest::writeText(dir.file("db/gdb009.tab"), "stale\n");
    vltest::writeText(dir.file("db/gdb002.tab"), "old\n");
    const auto r = tcl(dir, std::string(kTwoTables) + R"tcl(
gdbWrite $d db
puts [lsort [glob -tails -directory db *]]
set e [gdbRead dbase -in db]
puts [gdbGetInfo $e -parms name tabCount]
foreach t [gdbGetInfo $e -parms tables] {
    puts "[gdbGetInfo $t -parms name varNames entryCount textN]"
    gdbWrite $t stdout -notext
}
puts [gdbCheck]
)tcl");
    EXPECT_RAN(r);
    const std::vector<std::string> expected = {
        "gdb000.tab gdb001.tab gdb002.tab notes.txt",
        "\"my base\" 2",
        "A {P Q} 3 0",
        "VARS   P Q",
        "FORMAT %d %.2f",
        "",
        "1 1.50",
        "2 -3.25",
        "3 (Null)",
        "\"B tab\" {R} 2 0",
        "VARS   R",
        "FORMAT %s",
        "",
        "x",
        "\"y z\"",
        "0",
    };
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_EQ(vltest::readText(dir.file("db/notes.txt")), "mine\n");
    const auto master = dataRows(vltest::readText(dir.file("db/gdb000.tab")));
    ASSERT_EQ(master.size(), 2u);
    EXPECT_EQ(master[1].rfind("\"B tab\"    db/gdb002.tab ", 0), 0u) << master[1];
}

TEST(DatabaseDirectory, MovedDirectoryIsFoundByBaseName) {
    TempDir dir;
    const auto r = tcl(dir, std::string(kTwoTables) + R"tcl(
gdbWrite $d first
file rename first second
set e [gdbRead dbase -in second]
puts [gdbGetInfo $e -parms tabCount]
file delete second/gdb001.tab
puts [catch {gdbRead dbase -in second} m]
set f $m
puts [gdbGetInfo $f -parms tabCount]
puts [gdbGetInfo [gdbGetInfo $f -parms table] -parms name]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "2\n0\n1\n\"B tab\"\n");
    // The table whose file is gone is reported, the other one read.
    EXPECT_TRUE(contains(r.err, "GDB Error opening table file first/gdb001.tab")) << r.err;
}

TEST(DatabaseDirectory, FailedWriteLeavesTheOldDirectory) {
    TempDir dir;
    const auto r = tcl(dir, std::string(kTwoTables) + R"tcl(
gdbWrite $d db
set before [lsort [glob -directory db *]]
foreach f $before { set old($f) [read [set ch [open $f]]]; close $ch }
gdbCreate table -name C
file mkdir db/gdb003.tab.new
puts [catch {gdbWrite $d db} m]/$m
set same 1
foreach f $before { if {$old($f) ne [read [set ch [open $f]]]} { set same 0 }; close $ch }
puts "same=$same files=[lsort [glob -tails -directory db *]]"
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1/1\nsame=1 files=gdb000.tab gdb001.tab gdb002.tab gdb003.tab.new\n");
    EXPECT_TRUE(contains(r.err, "GDB Error opening output file db/gdb003.tab")) << r.err;
}

TEST(DatabaseDirectory, EmptyDatabaseAndListing) {
    TempDir dir;
    const auto r = tcl(dir, R"tcl(
set d [gdbCreate dbase -name empty]
gdbWrite $d db
set e [gdbRead dbase -in db -name renamed]
puts [gdbGetInfo $e -parms name tabCount tables]
puts [catch {gdbWrite $e -pdb} m]/$m
gdbWrite $e
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "renamed 0 {}\n1/1\n");
    const auto master = vltest::readText(dir.file("db/gdb000.tab"));
    EXPECT_TRUE(contains(master, "\nDATA TAB_NAME empty\n")) << master;
    EXPECT_TRUE(
        contains(master, "\nVARS   TAB_NAME FILE_NAME TAB_ID VAR_COUNT ENTRY_COUNT\nFORMAT %s %s %d %d %d\n\n"));
    EXPECT_TRUE(dataRows(master).empty());
    EXPECT_TRUE(contains(r.err, "GDB/TCL Error: (write) bad output source.\n")) << r.err;
    // The listing on standard error: separators round the master, END last.
    const std::string separator = "#" + std::string(74, '-');
    EXPECT_EQ(r.err.find(separator + "\nREMARK Database renamed"), r.err.find(separator)) << r.err;
    EXPECT_TRUE(r.err.size() > 4 && r.err.substr(r.err.size() - 4) == "END\n") << r.err;
}

using namespace vl;

// The column formatter writes what printf writes for the same conversion,
// over formats with and without widths, precisions and "-", and values at
// the edges (zero, negative zero, the extremes, infinities, NaN, long texts).
TEST(TableFiles, CellFormatsWriteWhatPrintfWrites) {
    struct Case {
        const char *format;
        int type;
    };
    const Case cases[] = {
        {"%d", GDB_VAR_INT},        {"%5d", GDB_VAR_INT},       {"%-7ld", GDB_VAR_INT},
        {"x%dy", GDB_VAR_INT},      {"%f", GDB_VAR_FLOAT},      {"%.0f", GDB_VAR_FLOAT},
        {"%8.3f", GDB_VAR_FLOAT},   {"%-9.1f|", GDB_VAR_FLOAT}, {"%e", GDB_VAR_FLOAT},
        {"%.0e", GDB_VAR_FLOAT},    {"%12.3e", GDB_VAR_FLOAT},  {"%g", GDB_VAR_FLOAT},
        {"%.0g", GDB_VAR_FLOAT},    {"%-10.8g", GDB_VAR_FLOAT}, {"%lf", GDB_VAR_DOUBLE},
        {"%.12lf", GDB_VAR_DOUBLE}, {"%.17lg", GDB_VAR_DOUBLE}, {"%20.15le", GDB_VAR_DOUBLE},
        {"%s", GDB_VAR_TEXT},       {"%-6s", GDB_VAR_TEXT},     {"%6s", GDB_VAR_TEXT},
        {"%.2s", GDB_VAR_TEXT},     {"[%-4.3s]", GDB_VAR_TEXT},
    };
    const double numbers[] = {0.0,    -0.0,  1.0,    -1.5,   0.5, 2.5,       1e-5,     123456789.0, 9.9999995,   1e-40,
                              3.4e38, 1e300, -1e300, 1e-310, 0.1, 1.0 / 3.0, HUGE_VAL, -HUGE_VAL,   std::nan("")};
    const int64_t integers[] = {0, 1, -1, 42, -123456, INT64_MAX, INT64_MIN};
    const std::string longText(1500, 'w');
    const char *const texts[] = {"", "a", "abc", "a b", "abcdefgh", longText.c_str()};

    char ours[GDB_TEXTLEN], theirs[GDB_TEXTLEN];
    for (const Case &c : cases) {
        // printf is handed the conversion the formatter settles on: length
        // modifiers as the column type's value needs.
        std::string format = c.format;
        if (c.type == GDB_VAR_INT && format.find("ld") == std::string::npos) format.replace(format.find('d'), 1, "ld");
        const GdbValueFormat f(c.format, c.type);
        GdbValue v{};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        if (c.type == GDB_VAR_INT) {
            for (int64_t i : integers) {
                v.i = i;
                f.apply(ours, v);
                snprintf(theirs, sizeof theirs, format.c_str(), static_cast<long>(i));
                EXPECT_STREQ(ours, theirs) << c.format << " " << i;
            }
        } else if (c.type == GDB_VAR_TEXT) {
            for (const char *t : texts) {
                v.text = const_cast<char *>(t);
                f.apply(ours, v);
                snprintf(theirs, sizeof theirs, format.c_str(), t);
                EXPECT_STREQ(ours, theirs) << c.format << " " << t;
            }
        } else {
            for (double d : numbers) {
                if (c.type == GDB_VAR_FLOAT)
                    v.f = static_cast<float>(d);
                else
                    v.d = d;
                f.apply(ours, v);
                snprintf(theirs, sizeof theirs, format.c_str(), c.type == GDB_VAR_FLOAT ? double(v.f) : v.d);
                EXPECT_STREQ(ours, theirs) << c.format << " " << d;
            }
        }
#pragma GCC diagnostic pop
    }
}

}  // namespace
