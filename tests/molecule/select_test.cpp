// Selections on the hand-written peptide: each option list against a count
// made by hand from the fixture's coordinates and names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "molecule/pdb.h"
#include "pdbfixture.h"
#include "testutil.h"

namespace {

using namespace vl;
using moltest::kPeptide;
using moltest::Molecule;

// Words separated by blanks; braces group a word that holds blanks.
std::vector<std::string> splitWords(const std::string &text) {
    std::vector<std::string> out;
    std::string word;
    // Blanks split words only at depth 0. The outermost braces are dropped and inner ones kept, so
    // "-atomName {N C}" gives the two words "-atomName" and "N C". Braces must balance, or the
    // depth stays off zero for the rest of the text.
    int depth = 0;
    for (char c : text) {
        // The && short-circuits, so depth moves only when the character really is a brace.
        if (c == '{' && depth++ == 0) continue;
        if (c == '}' && --depth == 0) continue;
        if (c == ' ' && depth == 0) {
            // Runs of blanks leave an empty word here, which is dropped; an empty option text
            // therefore gives no words at all.
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

// The returned pointers point into the strings of store, so the caller must keep store alive and
// unchanged for as long as it uses the list. Slot 0 holds the command name, as in main's argv, and
// the options begin at 1.
std::vector<const char *> words(const std::string &options, std::vector<std::string> &store) {
    store = splitWords(options);
    std::vector<const char *> argv = {"select"};
    for (const auto &w : store) argv.push_back(w.c_str());
    return argv;
}

// Parses the options into a fresh selection and returns what pdbSelect reports; out, when given,
// receives the parsed selection for a look at its fields.
int selectCount(PdbMolecule *m, const std::string &options, PdbSelection *out = nullptr) {
    std::vector<std::string> store;
    const auto argv = words(options, store);
    PdbSelection sel;
    pdbSelectNull(&sel);
    getPDBSelectArgs(static_cast<int>(argv.size()), argv.data(), &sel);
    // The same molecule serves many calls in a row, so marks left by the previous selection are
    // removed before the next one.
    pdbClearSelection(m);
    const int n = pdbSelect(m, &sel);
    if (out) *out = sel;
    return n;
}

TEST(MolSelect, OptionListsChooseTheAtomsCountedByHand) {
    Molecule m;
    ASSERT_EQ(m.readAll(moltest::joinLines(kPeptide)), 0);
    ASSERT_EQ(m->atomCount, 13);
    // The counts check each other: 3 protons and 10 heavy atoms make 13. Residues 2 to 3 hold 7
    // atoms and the inverted range 6, again 13. Residue 1 has 5 atoms over both chains, so 0..2
    // giving 9 leaves 4 for residue 2.
    const struct {
        const char *options;
        int count;
    } cases[] = {
        {"", 13},
        {"-resName ALA", 4},
        {"-resName ala -exact", 4},
        {"-atomName CA", 4},
        {"-atomName CA -inv", 4},  // a name list overrides -inv
        {"-chain B", 1},
        {"-seg WAT", 1},
        {"-atomName proton", 3},  // 1HB HA2 HG12
        {"-atomName heavy", 10},
        {"-atomName HG## -glob", 1},
        {"-atomName {N C}", 5},
        {"-r1 2 -rN 3 -atomName *", 7},
        {"-r1 2 -rN 3", 13},         // a range alone leaves the set-all mode
        {"-res 1 -atomName *", 5},   // ALA 1 and TYR B 1
        {"-r1 2 -atomName *", 9},    // 0..2
        {"-res * -atomName CA", 4},  // the range is cleared
        {"-resName HOH", 1},
        {"-resName HOH -nowater", 0},
        {"-protein -atomName O", 0},  // the water's O is not an amino acid
        {"-atomName O", 1},
        {"-e1 0 -eN 2 -resName *", 3},
        {"-inv -r1 2 -rN 3", 6},  // the complex path: outside the range
        {"-near 1.5 -x 0 -y 0 -z 0", 6},
        {"-near 1 -x 0 -y 0 -z 0", 4},  // the boundary counts
        {"-x1 -1 -xn 1 -y1 -1 -yn 1 -z1 0 -zn 1", 6},
        {"-x1 1 -xn -1 -y1 1 -yn -1 -zn 1", 6},  // bounds put in order
        {"-x1 10 -xn 0 -within", 2},             // flat at y = 0, z = 0: C1 and N2
        {"-useType -noatomrec -hetatm -resName *", 1},
        {"-useType -nohetatm -atomName O", 0},
        {"-clear", 13},
    };
    // All cases fail on this one line, so the option text is printed to tell them apart.
    for (const auto &c : cases) EXPECT_EQ(selectCount(m.get(), c.options), c.count) << c.options;
}

TEST(MolSelect, SelectionValuesAndModes) {
    Molecule m;
    ASSERT_EQ(m.readAll(moltest::joinLines(kPeptide)), 0);
    PdbSelection sel;
    EXPECT_EQ(selectCount(m.get(), "-atomName CA -id 7", &sel), 4);
    EXPECT_EQ(sel.mode, pdbSelNames);
    // The -id value is what lands in the chosen atoms; atom 0 is not a CA and keeps 0.
    EXPECT_EQ(m->atoms[1].selection, 7);
    EXPECT_EQ(m->atoms[0].selection, 0);
    EXPECT_EQ(pdbSelectCount(m.get()), 4);

    // With -clear the return value still counts all 13 atoms, while pdbSelectCount finds none
    // marked afterwards.
    EXPECT_EQ(selectCount(m.get(), "-clear", &sel), 13);
    EXPECT_EQ(pdbSelectCount(m.get()), 0);

    // A lone -r1 is taken as the upper end: the range becomes 0..5, not 5..5.
    EXPECT_EQ(selectCount(m.get(), "-r1 5", &sel), 13);
    EXPECT_EQ(sel.firstRes, 0);
    EXPECT_EQ(sel.lastRes, 5);
    EXPECT_EQ(sel.rangeFlag, 1);

    // N and CA of residues 1 and 2 in chain A make 4, and the CA of the other chain's residue 1
    // makes 5.
    EXPECT_EQ(pdbSelect1(m.get(), 1, 2, "N CA", 3, 1), 5);  // TYR B 1 has a CA too
    EXPECT_EQ(pdbSetResSelection(findRes(m.get(), 3, "A", "PROT"), 9), 3);
    EXPECT_EQ(m->atoms[10].selection, 9);
}

// Here the selection filters while reading: of 13 atoms the 11 of chain A remain. With a single
// chain, the inverted range that gave 6 on the whole molecule gives 0.
TEST(MolSelect, OneChainRunsTheResidueWalk) {
    Molecule m;
    PdbSelection chainA;
    pdbSelectNull(&chainA);
    std::vector<std::string> store;
    const auto argv = words("-chain A", store);
    getPDBSelectArgs(static_cast<int>(argv.size()), argv.data(), &chainA);
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide), &chainA), 0);
    ASSERT_EQ(m->atomCount, 11);
    ASSERT_EQ(m->chainCount, 1);

    // words() refills the store it is given, which would invalidate the first argument list, so
    // the second list gets its own.
    std::vector<std::string> store2;
    const auto dbg = words("-resName ALA -dbg 1", store2);
    PdbSelection sel;
    pdbSelectNull(&sel);
    getPDBSelectArgs(static_cast<int>(dbg.size()), dbg.data(), &sel);
    // The count alone would not show which path ran; the message that -dbg 1 writes to stderr
    // does.
    testing::internal::CaptureStderr();
    EXPECT_EQ(pdbSelect(m.get(), &sel), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VANTIX Info: Simple Selection.\n");
    // Inverted over a range, the walk visits only the range: nothing fails there.
    EXPECT_EQ(selectCount(m.get(), "-inv -r1 2 -rN 3"), 0);
}

TEST(MolSelect, HelpAndSummary) {
    PdbSelection sel;
    pdbSelectNull(&sel);
    const char *help[] = {"s", "-help", "-atomName", "CA"};
    testing::internal::CaptureStderr();
    // Parsing ends at -help: the -atomName CA behind it is not taken, and the names stay at "*".
    getPDBSelectArgs(4, help, &sel);
    const std::string usage = testing::internal::GetCapturedStderr();
    // rfind with start 0 can match only at the beginning, so this tests that the usage text starts
    // with the line.
    EXPECT_EQ(usage.rfind(" -res      resID  Single Residue for Selection.\n", 0), 0u);
    EXPECT_TRUE(vltest::has(usage, " -nowater      No HOH or WAT HETATMs.\n"));
    EXPECT_STREQ(sel.atomNames, "*");

    // -verb stands last, after the options whose values it prints; the fields not given appear as
    // "*".
    const char *verb[] = {"s", "-r1", "3", "-rN", "4", "-atomName", "CA", "-verb"};
    testing::internal::CaptureStderr();
    getPDBSelectArgs(8, verb, &sel);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PDB Select: ResID 3 to 4 Atoms: CA Res: * Chain: * Seg: *.\n");
}

}  // namespace
