// PDB files through the table database: atom records read and written back
// column for column, notes before and after the atoms, HETATM choices; the
// coordinate, distance and angle commands against numpy; and the NOE
// searches of gdbSpecial.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "numpyref.h"
#include "tabletest.h"

using namespace tabletest;
using shelltest::lines;

namespace {

// Records laid out by hand, column by column (80 characters each).
//                          1         2         3         4         5         6         7         8
//                 12345678901234567890123456789012345678901234567890123456789012345678901234567890
const std::string kAtom1 = "ATOM      1  N   ALA A   1      11.104   6.134  -6.504  1.00  0.00           N  ";
const std::string kHet2 = "HETATM    2 ZN   ZN  A 101       1.000   2.000   3.000  1.00  5.00          ZN2+";
const std::string kAtom3 = "ATOM      3  CA  ALA A   1      11.639   6.071  -5.147  1.00  0.00           C  ";
// Fills fields the other records leave blank: alternate location A in column 17, insertion code B
// in column 27 and the segment in columns 73 to 76. Its four-character name starts in column 13.
const std::string kAtom4 = "ATOM      4 HG12AVAL B   2B    -99.999 100.250   0.000  0.50 12.75      SEGA H1+";
const std::string kRemarks = "REMARK   1 MADE BY HAND\nREMARK   2\n";
const std::string kTer = "TER       4      VAL B   2";

// The HETATM line stands between ATOM lines, and text stands both before and after the atoms, so a
// record or note that moves changes the file.
std::string fixture() {
    return kRemarks + kAtom1 + "\n" + kHet2 + "\n" + kAtom3 + "\n" + kAtom4 + "\n" + kTer + "\nEND\n";
}

struct WriteCase {
    const char *name;
    const char *readFlags;
    const char *writeFlags;
    std::string expected;
    // GoogleTest finds this through argument-dependent lookup and prints the case's name instead
    // of the bytes of the struct.
    friend void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }
};

class PdbWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PdbWrite, RecordsAndNotes) {
    const WriteCase &c = GetParam();
    TempDir dir;
    vltest::writeText(dir.file("in.pdb"), fixture());
    // The fixture goes into a table and out again with the flags of the case. The written file is
    // then compared as a whole, so a shift of one column fails.
    const auto r = tcl(dir, std::string("set t [gdbRead table -in in.pdb -pdb ") + c.readFlags + "]\n" +
                                "gdbWrite $t out.pdb -pdb " + c.writeFlags + "\nputs [gdbCheck]\n");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(vltest::readText(dir.file("out.pdb")), c.expected);
}

// "ATOM  " is as wide as "HETATM", so no later column moves. It must stand below kHet2, because
// constants of one file are built in the order they are written.
const std::string kHetAsAtom = "ATOM  " + kHet2.substr(6);

// The flags act separately: -hetatm on reading makes the HETATM line a row, on writing it keeps
// that keyword, -noatom leaves out the ATOM records, and -notext the REMARK and TER lines but not
// END. The lambda turns each name into a test name, so names must stay within letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PdbWrite,
    ::testing::Values(
        WriteCase{"hetatmBothWays", "-hetatm", "-hetatm", fixture()},
        // Read without -hetatm the HETATM line is a note after the first atom,
        // so it is written after the atom records, before the TER line.
        WriteCase{"hetatmAsNote", "", "-hetatm",
                  kRemarks + kAtom1 + "\n" + kAtom3 + "\n" + kAtom4 + "\n" + kHet2 + "\n" + kTer + "\nEND\n"},
        WriteCase{"hetatmWrittenAsAtom", "-hetatm", "",
                  kRemarks + kAtom1 + "\n" + kHetAsAtom + "\n" + kAtom3 + "\n" + kAtom4 + "\n" + kTer + "\nEND\n"},
        WriteCase{"noAtomKeepsHetatm", "-hetatm", "-hetatm -noatom", kRemarks + kHet2 + "\n" + kTer + "\nEND\n"},
        WriteCase{"noText", "-hetatm", "-hetatm -notext",
                  kAtom1 + "\n" + kHet2 + "\n" + kAtom3 + "\n" + kAtom4 + "\nEND\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Pdb, TableParametersShortLinesAndShortNames) {
    TempDir dir;
    // A blank line counts as a line; the second atom ends after column 54.
    vltest::writeText(dir.file("in.pdb"), "REMARK first\n\n" + kAtom1 + "\n" + kAtom3.substr(0, 54) + "\nTER\nEND\n");
    // Of the values tested for $b, the zeros in third and seventh place are LOCID and ICODE, blank
    // in the record; the last five are the fields beyond column 54. -notrim keeps the blanks of "
    // CA ". long.pdb is written before the name is set to CA, short.pdb after it.
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in in.pdb -pdb]
puts [gdbGetInfo $t -parms entryCount]
set names {}
foreach v [gdbGetInfo $t -parms vars] { lappend names [gdbGetInfo $v -parms name] }
puts $names
lassign [gdbGetInfo $t -parms entries] a b
puts "[gdbGet $b ATOMNAME -notrim]|[gdbGet $b {RESID X}]|[gdbTestVal [gdbGetInfo $b -parms cells]]"
gdbWrite $t long.pdb -pdb
gdbSet $b ATOMNAME CA
gdbWrite $t short.pdb -pdb -notext
)tcl");
    EXPECT_RAN(r);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    EXPECT_EQ(out[0], "2");
    EXPECT_EQ(out[1],
              "ATOMID ATOMNAME LOCID RESNAME CHAINID RESID ICODE X Y Z OCCUPANCY TEMPFACTOR SEGID ELEMENT CHARGE");
    // Cells in table order: the columns past Z are null.
    EXPECT_EQ(out[2], " CA |1 11.639|1 1 0 1 1 1 0 1 1 1 0 0 0 0 0");
    // The nulls of the short record are written as 0.00 and blanks.
    const std::string shortAtom = kAtom3.substr(0, 54) + "  0.00  0.00" + std::string(14, ' ');
    // The blank line of the input is not written back. The short record comes out at the full 80
    // columns: 54 that were read, 12 for the two 0.00 fields and 14 blanks.
    EXPECT_EQ(vltest::readText(dir.file("long.pdb")), "REMARK first\n" + kAtom1 + "\n" + shortAtom + "\nTER\nEND\n");
    // A name of two characters starts in column 14, where " CA " had it.
    EXPECT_EQ(vltest::readText(dir.file("short.pdb")), kAtom1 + "\n" + shortAtom + "\nEND\n");
}

// Coordinates take exactly 8 columns: 1000 and more (up to 9999.999) are
// written without the blank that would move every later column; a value
// that needs a ninth column refuses the write and leaves no file.
TEST(Pdb, WideCoordinatesKeepTheirColumns) {
    TempDir dir;
    //                            1         2         3         4         5         6         7         8
    //                   12345678901234567890123456789012345678901234567890123456789012345678901234567890
    const std::string wide = "ATOM      1  N   ALA A   1    1021.554  14.953-999.999  1.00  0.00           N  ";
    // 14.953 and -999.999 touch each other, so splitting at blanks would misread this line; the
    // fields have to be taken by column.
    vltest::writeText(dir.file("wide.pdb"), wide + "\nEND\n");
    // 10000.00 has two decimals and fits 8 columns, so reading succeeds. Written with three
    // decimals it is 10000.000, nine characters.
    vltest::writeText(dir.file("over.pdb"),
                      "ATOM      1  N   ALA A   1    10000.00  14.953  27.691  1.00  0.00\nEND\n");
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in wide.pdb -pdb]
gdbWrite $t out.pdb -pdb -notext
set u [gdbRead table -in over.pdb -pdb]
puts [catch {gdbWrite $u over.out -pdb}]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(vltest::readText(dir.file("out.pdb")), wide + "\nEND\n");
    EXPECT_EQ(r.out, "1\n");
    EXPECT_TRUE(shelltest::contains(r.err, "does not fit the PDB columns.")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("over.out")));
}

TEST(Pdb, ReadFailures) {
    TempDir dir;
    // Both reads name the same missing file, but the second is refused for asking for a dbase.
    // catch turns each error into a printed 1, so the script still runs to its end.
    const auto r = tcl(dir, R"tcl(
puts [catch {gdbRead table -in missing.pdb -pdb}]
puts [catch {gdbRead dbase -in missing.pdb -pdb}]
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1\n1\n");
    EXPECT_TRUE(shelltest::contains(r.err, "GDB Error opening PDB file missing.pdb\n")) << r.err;
    EXPECT_TRUE(shelltest::contains(r.err, "TCL/GDB Error (read PDB): table keyword required.\n")) << r.err;
}

// Four atoms of a chain and three on a line.
const char *const kGeometry =
    "ATOM      1  N   GLY A   1       1.458   0.000   0.000  1.00  0.00           N  \n"
    "ATOM      2  CA  GLY A   1       2.009   1.420   0.000  1.00  0.00           C  \n"
    "ATOM      3  C   GLY A   1       3.535   1.338   0.312  1.00  0.00           C  \n"
    "ATOM      4  O   GLY A   1       4.101   2.247  -0.847  1.00  0.00           O  \n"
    "ATOM      5  C1  LIN A   2      -1.000   2.000   0.500  1.00  0.00           C  \n"
    "ATOM      6  C2  LIN A   2       1.000   3.000   1.500  1.00  0.00           C  \n"
    "ATOM      7  C3  LIN A   2       5.000   5.000   3.500  1.00  0.00           C  \n";

TEST(Pdb, GeometryAgainstNumpy) {
    TempDir dir;
    vltest::writeText(dir.file("m.pdb"), kGeometry);
    // pdbAngle gives the angle at the middle atom for three entries and the dihedral for four. The
    // seven results after the coordinates must keep the order of out in the numpy script.
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in m.pdb -pdb]
lassign [gdbGetInfo $t -parms entries] a b c d e f g
puts [pdbCoords $d]
puts [pdbDist $a $b]
puts [pdbDist $a $d]
puts [pdbAngle $a $b $c]
puts [pdbAngle $b $c $d]
puts [pdbAngle $a $b $c $d]
puts [pdbAngle $d $c $b $a]
puts [pdbAngle $b $a $d $c]
puts [pdbDist $c $c]
puts [pdbAngle $e $f $g]
)tcl");
    EXPECT_RAN(r);
    // P repeats the first four atoms of kGeometry, so a change to one needs the same change in the
    // other. arctan2 keeps the sign of the dihedral, which an arc cosine would lose; naming the
    // atoms in reverse gives the same angle.
    const auto ref = vltest::numpyResult(dir, R"py(
P = np.array([[1.458, 0, 0], [2.009, 1.420, 0], [3.535, 1.338, 0.312], [4.101, 2.247, -0.847]])
def angle(a, b, c):
    u, v = P[a] - P[b], P[c] - P[b]
    return np.degrees(np.arccos(u @ v / np.linalg.norm(u) / np.linalg.norm(v)))
def dihedral(a, b, c, d):
    b1, b2, b3 = P[b] - P[a], P[c] - P[b], P[d] - P[c]
    n1, n2 = np.cross(b1, b2), np.cross(b2, b3)
    m = np.cross(n1, b2 / np.linalg.norm(b2))
    return np.degrees(np.arctan2(-(m @ n2), n1 @ n2))
out = [np.linalg.norm(P[0] - P[1]), np.linalg.norm(P[0] - P[3]), angle(0, 1, 2), angle(1, 2, 3),
       dihedral(0, 1, 2, 3), dihedral(3, 2, 1, 0), dihedral(1, 0, 3, 2)]
np.asarray(out, float).tofile("result.f64")
)py");
    ASSERT_EQ(ref.size(), 7u);
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 10u) << r.out;
    EXPECT_EQ(out[0], "4.1010 2.2470 -0.8470");
    for (int i = 0; i < 7; i++) {
        const std::string &text = out[static_cast<size_t>(i) + 1];
        // Distances with four decimals, angles with three.
        EXPECT_EQ(text.size() - text.find('.') - 1, i < 2 ? 4u : 3u) << text;
        // The tolerances are four times the rounding error of the printed text, which is 0.00005
        // for a distance and 0.0005 for an angle.
        EXPECT_NEAR(std::strtod(text.c_str(), nullptr), ref[static_cast<size_t>(i)], i < 2 ? 2e-4 : 2e-3) << i;
    }
    EXPECT_EQ(out[8], "0.0000");
    // From C2 the vectors to the other two atoms are (-2, -1, -1) and (4, 2, 2), so the cosine is
    // -1. A rounding error past -1 would make an arc cosine NaN.
    EXPECT_EQ(out[9], "180.000");
}

TEST(Pdb, CommandRefusals) {
    TempDir dir;
    vltest::writeText(dir.file("m.pdb"), kGeometry);
    // try uses uplevel so that $a and $t are looked up where they were set, and prints the catch
    // code and the message. The errors go to stderr, which leaves nothing after the slash. Too few
    // arguments print the usage and count as success, 0; a bad entry gives 1.
    const auto r = tcl(dir, R"tcl(
set t [gdbRead table -in m.pdb -pdb]
set a [gdbFirst $t]
proc try {script} { puts "[catch {uplevel 1 $script} m]/$m" }
try {pdbDist $a 987654321}
try {pdbDist $a $t}
try {pdbCoords}
try {pdbAngle $a $a}
try {pdbCoords -help}
# A second X column, or a coordinate in a column that is not float.
set u [gdbCreate table]
foreach name {X Y Z X} { lappend vs [gdbCreate variable -parent $u -name $name -varType float -varFmt %f] }
set e [gdbCreate entry -parent $u]
gdbSet $e $vs {1 2 3 4}
try {pdbCoords $e}
set w [gdbCreate table]
foreach name {X Y} { lappend ws [gdbCreate variable -parent $w -name $name -varType float -varFmt %f] }
lappend ws [gdbCreate variable -parent $w -name Z -varType double -varFmt %lf]
set e2 [gdbCreate entry -parent $w]
gdbSet $e2 $ws {1 2 3}
try {pdbDist $a $e2}
gdbSet $e2 [lindex $ws 1] (Null)
try {pdbCoords $e2}
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "1/\n1/\n0/\n0/\n0/\n1/\n1/\n1/\n");
    // Expected three times: for pdbCoords without an entry, for pdbAngle with two, and for -help.
    const std::string usage =
        "Return XYZ coords of a PDB entry:\n pdbCoords entry\nReturn Distance Between Two PDB entries:\n"
        " pdbDist   entry1 entry2\nReturn Angle Formed by Three PDB entries:\n pdbAngle entry1 entry2 entry3\n"
        "Return Dihedral Angle Formed by Four PDB entries:\n pdbAngle entry1 entry2 entry3 entry4\n";
    EXPECT_EQ(r.err, "GDB/PDB Error (dist) bad entry handle.\nGDB/PDB Error (dist) handle is not an entry.\n" + usage +
                         usage + usage + "GDB/PDB Error (dist) bad entry 1 contents.\n" +
                         "GDB/PDB Error (dist) bad entry 1 contents.\nGDB/PDB Error (dist) bad entry 1 contents.\n");
}

// An NOE table of the symmetric search: the two entries of the example
// match each other; a third mirrors the first only outside tol1.
const char *const kSymmetric = R"(VARS ID subID pdbID1 pdbID2 SymName SymShift Intensity Hi Ci Hj Cj
FORMAT %d %d %d %d %d %d %.1f %.2f %.1f %.2f %.1f

1 0 5 9 0 0 100 8.10 120.0 4.20 55.0
2 0 9 5 0 0 -300 4.21 55.1 8.11 120.1
3 0 9 5 0 0 50 4.25 55.0 8.10 120.0
4 0 7 8 0 0 10 1.00 10.0 2.00 20.0
)";

// The second-NOE search: 1 and 2 join residues 3 and 8 the same way, 3 and
// 4 the crossed way; 5 has the wrong product.
const char *const kSecond = R"(VARS ID resiNumb1 resiNumb2 pdbID1 pdbID2 Product SecNOE
FORMAT %d %d %d %d %d %d %d

1 3 8 11 21 2 0
2 3 8 12 22 2 0
3 4 9 31 41 2 0
4 9 4 42 32 2 0
5 3 8 13 23 1 0
)";

TEST(Pdb, SpecialSearches) {
    TempDir dir;
    vltest::writeText(dir.file("sym.tab"), kSymmetric);
    vltest::writeText(dir.file("sec.tab"), kSecond);
    // Both searches write into the table itself, so the results are read back through the same
    // handle. Entries 1 and 2 agree crosswise: Hi and Hj differ by 0.01, Ci and Cj by 0.1, and the
    // opposite signs of Intensity do not matter. Entry 3 has 4.25 against 4.20, more than 0.02
    // away. In sec.tab, entry 5 joins residues 3 and 8 as 1 and 2 do, so its Product keeps it out.
    const auto r = tcl(dir, R"tcl(
set s [gdbRead table -in sym.tab]
puts [catch {gdbSpecial findSymmetricNOE $s 0.02 0.2} m]/$m
foreach e [gdbGetInfo $s -parms entries] { puts [gdbGet $e {ID SymName SymShift}] }
set n [gdbRead table -in sec.tab]
puts [catch {gdbSpecial findSecondNOE $n} m]/$m
foreach e [gdbGetInfo $n -parms entries] { puts [gdbGet $e {ID SecNOE}] }
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "0/\n1 1 1\n2 2 1\n3 0 0\n4 0 0\n0/\n1 1\n2 1\n3 1\n4 1\n5 0\n");
    EXPECT_EQ(r.err, "Checking 4 entries\nChecking 5 entries\n");
}

TEST(Pdb, SpecialRefusals) {
    TempDir dir;
    vltest::writeText(dir.file("sym.tab"), kSymmetric);
    vltest::writeText(dir.file("short.tab"), "VARS ID pdbID1\nFORMAT %d %d\n\n1 2\n");
    // Each call has a different fault: a column's handle in place of a table's, no handle, an
    // unknown search, a tolerance that is no number, and two tables without resiNumb1, one of them
    // fit for the other search. The bare gdbSpecial prints its usage and is no error.
    const auto r = tcl(dir, R"tcl(
proc try {script} { puts "[catch {uplevel 1 $script} m]/$m" }
set s [gdbRead table -in sym.tab]
set v [lindex [gdbGetInfo $s -parms vars] 0]
try {gdbSpecial}
try {gdbSpecial findSecondNOE $v}
try {gdbSpecial findSecondNOE}
try {gdbSpecial findOther $s}
try {gdbSpecial findSymmetricNOE $s 0.02 wide}
try {gdbSpecial findSecondNOE [gdbRead table -in short.tab]}
try {gdbSpecial findSecondNOE $s}
)tcl");
    EXPECT_RAN(r);
    EXPECT_EQ(r.out, "0/\n1/\n1/\n1/\n1/\n1/\n1/\n");
    // The messages follow the order of the calls. "Checking" comes before the complaint about
    // resiNumb1, so the entry count is reported even when the search is then refused.
    EXPECT_EQ(r.err,
              "gdbSpecial: Special Dedicated Functions.\n gdbSpecial findSymmetricNOE tabHandle tol1 tol2\n"
              " gdbSpecial findSecondNOE tabHandle\n"
              "TCL/GDB Error (special): object is not a table.\n"
              "TCL/GDB Error (special) bad option findSecondNOE ...\n"
              "TCL/GDB Error (special) bad option findOther ...\n"
              "TCL/GDB Error (special) bad tolerance 0.02 wide.\n"
              "Checking 1 entries\nTCL/GDB Error (special) table has no numeric resiNumb1 variable.\n"
              "Checking 4 entries\nTCL/GDB Error (special) table has no numeric resiNumb1 variable.\n");
}

}  // namespace
