// The atom-coordinate update: atoms put at their targets, single-bonded
// partners carried along by a bond table, and every inconsistency counted.
#include <gtest/gtest.h>

#include <string>

#include "enginefixture.h"

using shelltest::contains;
using shelltest::lines;
using shelltest::numbers;
using shelltest::runScript;
using structtest::Atom;
using structtest::pdbText;
using structtest::writeFile;

namespace {

// The position in this list is the -atomEntry index used to read the atoms back, so output line i
// + 1 belongs to element i.
const std::vector<Atom> kResidue = {{"N", "ALA", 1, 0.0, 1.4, 0.0},
                                    {"H", "ALA", 1, -0.9, 1.8, 0.1},
                                    {"CA", "ALA", 1, 0.0, 0.0, 0.0},
                                    {"C", "ALA", 1, 1.5, -0.3, 0.2},
                                    {"O", "ALA", 1, 2.2, -1.2, 0.6}};

// The chain is H-N-CA-C-O: H and O have one bond each, while N, CA and C have two. That decides
// which atoms may be carried along.
const char *kBonds =
    "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J D\nFORMAT %d %s %d %s %f\n"
    "1 N 1 H 1.0\n1 N 1 CA 1.46\n1 CA 1 C 1.52\n1 C 1 O 1.23\n";

// Heavy atoms moved by (1, 2, 3); rows lists which of them the table names.
std::string acTable(const std::vector<const char *> &rows) {
    std::string text = "VARS RESID RESNAME ATOMNAME X Y Z\nFORMAT %d %s %s %f %f %f\n";
    // The outer loop runs over the names, so the table keeps their order and a name given twice
    // yields two lines, which the duplicate cases rely on.
    for (const char *name : rows)
        for (const Atom &a : kResidue)
            if (std::string(a.name) == name) {
                char line[128];
                // The three shifts differ, so a mix-up of axes cannot go unnoticed.
                snprintf(line, sizeof line, "1 ALA %s %.3f %.3f %.3f\n", name, a.x + 1, a.y + 2, a.z + 3);
                text += line;
            }
    return text;
}

// One run of dynUpdateAC with what it must answer, move and print. Atoms not listed in moved must
// stay exactly where they were read.
struct UpdateCase {
    const char *name;
    std::vector<const char *> rows;
    const char *readFlags;    // of the molecule
    const char *updateFlags;  // after -src and -ac
    // The value the command returns: one for each atom never updated and one for an atom named
    // twice. With only N in the table and H carried along, CA, C and O remain, which makes 3.
    int problems;
    std::vector<const char *> moved;  // atoms now 1, 2, 3 from where they were
    // Pieces of text that must appear on standard error; those in absent must not. A duplicate is
    // counted with or without -verb, but reported only with it.
    std::vector<const char *> messages;
    std::vector<const char *> absent;
};

TEST(DynUpdateAC, PlacesAtomsCarriesPartnersAndCountsProblems) {
    const UpdateCase cases[] = {
        {"EveryAtomOnce", {"N", "H", "CA", "C", "O"}, "", "", 0, {"N", "H", "CA", "C", "O"}, {}, {"AC Update."}},
        {"HydrogenNeverUpdatedWithoutBonds",
         {"N", "CA", "C", "O"},
         "",
         "",
         1,
         {"N", "CA", "C", "O"},
         {"AC Update. PDB Atom Never Updated:\n   ResID:    1 ResName:  ALA AtomName:    H Seg:      Chain:    A\n"},
         {}},
        {"HydrogenFollowsItsAtom", {"N", "CA", "C", "O"}, "-dyn", "-bond $b", 0, {"N", "H", "CA", "C", "O"}, {}, {}},
        {"NoBondMatrixNothingCarried", {"N", "CA", "C", "O"}, "", "-bond $b", 1, {"N", "CA", "C", "O"}, {}, {}},
        // CA has two bonds: only H follows N.
        {"OnlySingleBondedPartnersFollow", {"N"}, "-dyn", "-bond $b", 3, {"N", "H"}, {}, {}},
        {"AtomNamedTwiceQuiet", {"N", "H", "CA", "C", "O", "CA"}, "", "", 1, {"N", "H", "CA", "C", "O"}, {}, {"Used"}},
        {"AtomNamedTwiceVerbose",
         {"N", "H", "CA", "C", "O", "CA"},
         "",
         "-verb",
         1,
         {"N", "H", "CA", "C", "O"},
         {"AC Update. AC Atom Used More Than Once:\n   ResID:    1 ResName:  ALA AtomName:   CA"},
         {}},
    };
    // A fresh directory and a fresh script for each case, so every update starts from the unmoved
    // residue.
    for (const UpdateCase &c : cases) {
        SCOPED_TRACE(c.name);
        vltest::TempDir dir;
        writeFile(dir, "p.pdb", pdbText(kResidue));
        writeFile(dir, "ac.tab", acTable(c.rows));
        writeFile(dir, "bond.tab", kBonds);
        // The bond table is read in every case, but takes effect only where updateFlags pass $b
        // and the molecule was read with -dyn; with the flag missing, H stays behind and counts as
        // a problem.
        const auto r =
            runScript(dir, std::string("set m [dynRead -in p.pdb ") + c.readFlags +
                               "]\n"
                               "set b [dynRead -bond -in bond.tab -src $m]\n"
                               "set a [dynRead -ac -in ac.tab -src $m]\n"
                               "puts [dynUpdateAC -src $m -ac $a " +
                               c.updateFlags +
                               "]\n"
                               "for {set i 0} {$i < 5} {incr i} {puts [dynGetCoord -src $m -atomEntry $i]}\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto out = lines(r.out);
        // The problem count and one line for each of the five atoms.
        ASSERT_EQ(out.size(), 6u) << r.out;
        EXPECT_EQ(out[0], std::to_string(c.problems));
        for (size_t i = 0; i < kResidue.size(); i++) {
            const Atom &a = kResidue[i];
            bool moved = false;
            for (const char *m : c.moved) moved = moved || std::string(m) == a.name;
            const auto v = numbers(out[i + 1]);
            ASSERT_EQ(v.size(), 4u);
            // Scales the shift of (1, 2, 3). A carried H must take the same displacement as N,
            // from (-0.9, 1.8, 0.1) to (0.1, 3.8, 3.1), although the table holds no target for it.
            const double shift = moved ? 1 : 0;
            EXPECT_NEAR(v[0], a.x + shift, 1e-4) << a.name;
            EXPECT_NEAR(v[1], a.y + 2 * shift, 1e-4) << a.name;
            EXPECT_NEAR(v[2], a.z + 3 * shift, 1e-4) << a.name;
        }
        for (const char *m : c.messages) EXPECT_TRUE(contains(r.err, m)) << r.err;
        for (const char *m : c.absent) EXPECT_FALSE(contains(r.err, m)) << r.err;
    }
}

// Each call lacks one of the two inputs. Zero is also the answer of an update without problems, so
// the message on standard error tells the cases apart; comparing the whole text also rules out
// further output.
TEST(DynUpdateAC, MissingMoleculeOrTableAnswersZero) {
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(kResidue));
    writeFile(dir, "ac.tab", acTable({"N"}));
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "set a [dynRead -ac -in ac.tab -src $m]\n"
                             "puts [dynUpdateAC -ac $a]\n"
                             "puts [dynUpdateAC -src $m]\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0\n0\n");
    EXPECT_EQ(r.err, "AC Update. Missing PDB or AC Table.\nAC Update. Missing PDB or AC Table.\n");
}

}  // namespace
