// Object commands on a small dipeptide: selections, stored coordinates,
// names, sizes and PDB lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "enginefixture.h"

using shelltest::runScript;
using structtest::Atom;
using structtest::pdbText;
using structtest::writeFile;

namespace {

// Entries 0 to 3 are residue 1 and entries 4 to 6 residue 2, so CA sits at 1 and 5. The tests
// below spell out these indices, the extents and the printed lines, so reordering, adding or
// moving an atom changes their expected values.
const std::vector<Atom> kPep = {
    {"N", "ALA", 1, 0.3, -0.2, 0.1}, {"CA", "ALA", 1, 1.6, 0.4, -0.3}, {"C", "ALA", 1, 2.1, 1.9, 0.2},
    {"O", "ALA", 1, 3.4, 2.2, 1.5},  {"N", "GLY", 2, 1.4, 2.8, -0.7},  {"CA", "GLY", 2, 1.9, 4.1, -1.1},
    {"C", "GLY", 2, 0.7, 5.0, -1.6},
};

TEST(DynObjectCommands, SelectStoreRestoreAndDescribe) {
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(kPep));
    // The store has to come before the edit: x of entry 0 goes from 0.3 to 9, and the restore must
    // bring 0.3 back. Each puts gives one line of the expected list, in the same order.
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "puts [dynSelect -src $m -atom CA -list]\n"
                             "puts [dynSelect -src $m -atom {N C} -res 2 -list]\n"
                             "puts [dynSelect -src $m -atom * -fixed]\n"
                             "puts [dynGetInfo -src $m]\n"
                             "puts [dynGetInfo -src $m -atomName -res 2]\n"
                             "puts [dynGetInfo -src $m -atomName]\n"
                             "puts [dynGetInfo -src $m -resName -r1 1 -rN 3]\n"
                             "puts [dynGetInfo -src $m -extent]\n"
                             "dynStore $m\n"
                             "dynSetCoord -src $m -atomEntry 0 -x 9\n"
                             "puts [lindex [dynGetCoord -src $m -atomEntry 0] 0]\n"
                             "dynRestore 777 $m\n"
                             "puts [lindex [dynGetCoord -src $m -atomEntry 0] 0]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // In residue 2, N and C are entries 4 and 6. Residue 3 does not exist, hence None. The extent
    // line holds minimum and maximum for x, y and z, then the means and the atom count: the x
    // values sum to 11.4, and 11.4 / 7 = 1.628571.
    const std::vector<std::string> expected = {
        " 1 5",  // a blank before every index but 0
        " 4 6",
        "7",
        "1 2 7 2 1 1",
        "N CA C",
        "{N CA C O} {N CA C}",
        "ALA GLY None",
        "0.300000 3.400000 -0.200000 5.000000 -1.600000 1.500000 1.628571 2.314286 -0.271429 7",
        "9.000000",
        "0.300000",
    };
    EXPECT_EQ(shelltest::lines(r.out), expected);
}

TEST(DynObjectCommands, NamesAndPdbLines) {
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(kPep));
    // The chain and temperature factor go to entry 1 alone, while the residue name is given
    // without an entry and so reaches every atom. The third string is built from its arguments
    // with no molecule. Entry 7 is one past the last atom, and the angle brackets keep its empty
    // result visible.
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "dynSetChain -src $m -chain B -atomEntry 1\n"
                             "dynSetResName -src $m -resName GLU\n"
                             "dynSetTempFactor -src $m -t 12.5 -atomEntry 1\n"
                             "puts [dynGetPDBStr -src $m -atomEntry 1]\n"
                             "puts [dynGetPDBStr -src $m -atomEntry 2]\n"
                             "puts [dynGetPDBStr -atomID 7 -resID 3 -x 1.5 -y -2 -z 3.25 -atomName CB -resName SER "
                             "-chain C]\n"
                             "puts <[dynGetPDBStr -src $m -atomEntry 7]>\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    // Stops the test here, since the checks below index four lines.
    ASSERT_EQ(lines.size(), 4u) << r.out;
    // Entry 1 prints as atom 2, because serials count from 1. The comparison ends at column 66,
    // after the temperature factor.
    EXPECT_EQ(lines[0].substr(0, 66), "ATOM      2  CA  GLU B   1       1.600   0.400  -0.300  1.00 12.50");
    // Entry 2 has the new residue name but still chain A, which shows that the chain change stayed
    // on entry 1.
    EXPECT_EQ(lines[1].substr(0, 26), "ATOM      3  C   GLU A   1");
    EXPECT_EQ(lines[2].substr(0, 66), "ATOM      7  CB  SER C   3       1.500  -2.000   3.250  0.00  0.00");
    EXPECT_EQ(lines[3], "<>");
}

// A copy takes coordinates and selection values between molecules of one
// size; between molecules of different sizes it fails and says so.
TEST(DynObjectCommands, CopyBetweenMoleculesOfOneSizeOnly) {
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(kPep));
    // The first four atoms only, so this molecule has 4 atoms against 7.
    writeFile(dir, "q.pdb", pdbText({kPep.begin(), kPep.begin() + 4}));
    // No selection is made on b itself, and the appended name XX matches no atom, so the list
    // printed for b can only be what the copy brought over. Each catch prints 0 for success or 1
    // for an error and lets the script go on.
    const auto r = runScript(dir,
                             "set a [dynRead -in p.pdb]\n"
                             "set b [dynRead -in p.pdb]\n"
                             "set c [dynRead -in q.pdb]\n"
                             "dynSetCoord -src $a -atomEntry 2 -y 7.5\n"
                             "dynSelect -src $a -atom CA\n"
                             "puts [catch {dynCopy -src $a -dest $b}]\n"
                             "puts [lindex [dynGetCoord -src $b -atomEntry 2] 1]\n"
                             "puts [dynSelect -src $b -append -atom XX -list]\n"
                             "puts [catch {dynCopy -src $a -dest $c}]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shelltest::lines(r.out), std::vector<std::string>({"0", "7.500000", " 1 5", "1"})) << r.err;
    EXPECT_NE(r.err.find("VANTIX Error copying PDB data.\n"), std::string::npos) << r.err;
}

// PDB files as dynRead and dynWrite take them: a directory is no file, and
// coordinates keep their 8 columns from 1000 to 9999.999; a value that needs
// more refuses the write and leaves no file.
TEST(DynObjectCommands, PdbFilesAndTheirColumns) {
    vltest::TempDir dir;
    // Chosen so the shifts below land on the column limits: 21.554 + 1000 = 1021.554 and 14.953 -
    // 1010 = -995.047 both take exactly 8 characters.
    writeFile(dir, "p.pdb",
              pdbText({{"N", "ALA", 1, 21.554, 14.953, 27.691}, {"CA", "ALA", 1, 22.954, 14.953, 27.691}}));
    std::filesystem::create_directory(dir.file("folder"));
    // Translations add up on m: the second one takes x from 1021.554 to 10021.554, which needs 9
    // characters, so the last write must fail.
    const auto r = runScript(dir,
                             "puts [catch {dynRead -pdb -in folder}]\n"
                             "set m [dynRead -pdb -in p.pdb]\n"
                             "dynTranslate -src $m -all -tx 1000 -ty -1010 -tz 0\n"
                             "dynWrite -pdb -src $m -out big.pdb\n"
                             "set m2 [dynRead -pdb -in big.pdb]\n"
                             "puts [dynGetCoord -src $m2 -atomEntry 0]\n"
                             "dynTranslate -src $m -all -tx 9000 -ty 0 -tz 0\n"
                             "puts [catch {dynWrite -pdb -src $m -out over.pdb}]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = shelltest::numbers(r.out);
    // In order: the catch result of the directory read, x, y, z, the flag, and the catch result of
    // the refused write.
    ASSERT_EQ(v.size(), 6u) << r.out;  // the coordinates come with the atom's fixed flag
    EXPECT_EQ(v[0], 1);
    EXPECT_NEAR(v[1], 1021.554, 1e-3);
    EXPECT_NEAR(v[2], -995.047, 1e-3);
    EXPECT_NEAR(v[3], 27.691, 1e-3);
    EXPECT_EQ(v[5], 1);
    EXPECT_NE(r.err.find("PDB Error reading PDB file folder: Is a directory\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("does not fit the PDB columns."), std::string::npos) << r.err;
    const std::string big = vltest::readText(dir.file("big.pdb"));
    // Both x and y fill their fields, so no blank parates them; reading the file back correctly
    // depends on splitting by column, not by white space.
    EXPECT_NE(big.find("    1021.554-995.047  27.691  1.00  0.00"), std::string::npos) << big;
    EXPECT_FALSE(std::filesystem::exists(dir.file("over.pdb")));
}

}  // namespace
