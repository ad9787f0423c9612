// Distance and NOE restraint tables read from hand-written text tables and
// mapped onto the hand-written peptide: bounds, statuses, tallies, the NOE
// choice of alternatives, writing, permutation, bond marks and neighbours.
#include "molecule/dist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/memory.h"
#include "pdbfixture.h"

namespace {

using namespace vl;
using moltest::kPeptide;
using moltest::ModeGuard;
using moltest::Molecule;
using moltest::tallyInUse;

// A distance table read from text; freed at scope end.
class Table {
public:
    // Nulling the table first means the destructor's distTabFree works on a defined state even
    // when a test never reads anything.
    Table() { distTabNull(&t_); }
    ~Table() { distTabFree(&t_); }
    // Writes the text to table.tab in the molecule's directory and parses it at once, so a second
    // read through the same molecule reuses that file name. The reader's status is handed back,
    // and 0 means success.
    int read(const moltest::Molecule &m, const std::string &text, int kind = kindDist) {
        const std::string path = m.dir().file("table.tab");
        vltest::writeText(path, text);
        return readDist(path.c_str(), &t_, kind);
    }
    DistTable *operator->() { return &t_; }
    DistTable *get() { return &t_; }

private:
    DistTable t_;
};

// CA1 (-1,-1,0) to CA2 (0,0,1): sqrt(3); N1 (-1,0,0) to C1 (1,0,0): 2;
// N1 to N2 (0,0,0): 1.
const char *kBounds =
    "VARS   RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J D_LO D_HI\n"
    "FORMAT %4d %4s %4s %4d %4s %4s %8.3f %8.3f\n"
    "\n"
    "   1 ALA CA   2 GLY CA    1.800    5.000\n"
    "   1 ALA N    1 ALA C     1.800    5.000\n"
    "   1 ALA N    2 GLY XX    1.800    5.000\n";

// Takes three rows through reading, mapping, measuring, statistics and writing. The order matters:
// updateDist measures the rows that mapDistInfo has matched to atoms. Row 3 names an atom XX that
// GLY 2 lacks, so it has to pass through the later steps without being counted as a distance.
TEST(MolDistTable, BoundsStatusesAndStatistics) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    Table t;
    ASSERT_EQ(t.read(m, kBounds), 0);
    ASSERT_EQ(t->rowCount, 3);
    EXPECT_EQ(t->rows[2].index, 3);  // no INDEX column: rows numbered from 1
    EXPECT_EQ(t->rows[0].group, 1);
    EXPECT_FLOAT_EQ(t->rows[0].d, 3.4f);  // midpoint of the bounds
    EXPECT_EQ(t->chainFlag, 1);
    EXPECT_EQ(t->segFlag, 1);
    EXPECT_EQ(t->maxPerID, 1);

    ModeGuard guard;
    setPDBWarn(1);
    testing::internal::CaptureStderr();
    // The return value counts mapped rows. Rows 1 and 2 find both atoms, so the captured text
    // holds a single warning, for row 3.
    EXPECT_EQ(mapDistInfo(m.get(), t.get(), 0, 1), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "VANTIX Warning: No Atom Map for Dist 3 (PDB ResID 1 2):\n"
              "   ResIDI:    1 ResNameI:  ALA AtomNameI:    N SegI:      ChainI:     \n"
              "   ResIDJ:    2 ResNameJ:  GLY AtomNameJ:   XX SegJ:      ChainJ:     \n");
    EXPECT_EQ(updateDist(m.get(), t.get()), 2);
    const DistRow &far = t->rows[0], &inside = t->rows[1];
    EXPECT_NEAR(far.dist, std::sqrt(3.0), 1e-5);
    // Once a bound is broken, dVio is measured from the target D and not from the nearer bound:
    // 1.732 - 3.4 = -1.668, although the distance is just 0.068 below D_LO.
    EXPECT_NEAR(far.dVio, std::sqrt(3.0) - 3.4, 1e-5);
    EXPECT_EQ(far.status, statusViolated);
    EXPECT_FLOAT_EQ(inside.dist, 2.0f);
    // 2.0 lies between 1.8 and 5.0, so the violation is zero even though the distance is 1.4 away
    // from D.
    EXPECT_EQ(inside.dVio, 0.0f);
    EXPECT_EQ(inside.status, statusOk);
    EXPECT_EQ(t->rows[2].mapped, 0);

    float rms = 0, chi2 = 0;
    int n = 0;
    // The return value covers all three rows, while n counts the two with a measured distance.
    // Divide by n, not by the return value, to reproduce the RMS.
    EXPECT_EQ(getStatDist(t.get(), &rms, &chi2, &n), 3);
    EXPECT_EQ(n, 2);
    // The statistics use the deviation from D for both mapped rows, including the one inside its
    // bounds: 1.668 squared plus 1.4 squared is 4.742. That sum is chi2 at unit weights, and the
    // root of half of it is the 1.540 written below.
    const double e1 = 3.4 - std::sqrt(3.0), e2 = 1.4;
    EXPECT_NEAR(rms, std::sqrt((e1 * e1 + e2 * e2) / 2), 1e-5);
    EXPECT_NEAR(chi2, e1 * e1 + e2 * e2, 1e-4);

    const std::string out = m.dir().file("out.tab");
    // The written D column holds the measured distance, not the target of 3.4. The unmapped row is
    // kept, with distance 0.000 and status INVALID, so the table can be written without losing
    // rows.
    writeDist(out.c_str(), t.get(), "checked", 0);
    EXPECT_EQ(vltest::readText(out),
              "REMARK Distance Table.\n\n"
              "REMARK checked\n\n"
              "DATA N    2\n"
              "DATA RMS  1.540\n"
              "\n"
              "VARS   INDEX RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J"
              " D D_LO D_HI S W FC STATUS\n"
              "FORMAT %5d %4d %4s %4s %4d %4s %4s %9.3f %9.3f %9.3f %.2f %.2f %.2f %s\n\n"
              "     1    1  ALA   CA    2  GLY   CA     1.732     1.800     5.000   1.00   1.00"
              "   1.00 VIOLATED\n"
              "     2    1  ALA    N    1  ALA    C     2.000     1.800     5.000   1.00   1.00"
              "   1.00 OK\n"
              "     3    1  ALA    N    2  GLY   XX     0.000     1.800     5.000   1.00   1.00"
              "   1.00 INVALID\n");
}

TEST(MolDistTable, TargetsAloneChainColumnsAndEmptyPaths) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    Table t;
    EXPECT_EQ(t.read(m,
                     "VARS RESID_I ATOMNAME_I CHAINNAME_I RESID_J ATOMNAME_J CHAINNAME_J D\n"
                     "FORMAT %4d %4s %4s %4d %4s %4s %8.3f\n"
                     "1 N None 1 C {} 2.0\n"
                     "1 N none 1 CA none 2.5\n"),
              0);
    EXPECT_EQ(t->chainFlag, 1);  // chain columns that name no chain
    // Without D_LO and D_HI columns both bounds take the value of D, which leaves a range of zero
    // width.
    EXPECT_EQ(t->rows[0].dHi, 2.0f);
    EXPECT_EQ(t->rows[0].dLo, 2.0f);
    EXPECT_EQ(mapDistInfo(m.get(), t.get(), 0, 1), 2);
    updateDist(m.get(), t.get());
    EXPECT_EQ(t->rows[0].status, statusNone);
    EXPECT_EQ(t->rows[0].dVio, 0.0f);  // exactly D
    // N1 to CA1 is 1.0 against a target of 2.5. A row with a target alone gets a deviation in dVio
    // but no verdict, so the status stays statusNone for a miss as well as for an exact hit.
    EXPECT_EQ(t->rows[1].status, statusNone);
    EXPECT_NE(t->rows[1].dVio, 0.0f);

    DistTable empty;
    distTabNull(&empty);
    EXPECT_EQ(readDist("", &empty, kindDist), 0);
    // The name NONE stands for having no table and succeeds with zero rows, whereas a path that
    // does not exist is an error.
    EXPECT_EQ(readDist("NONE", &empty, kindDist), 0);
    EXPECT_EQ(empty.rowCount, 0);
    EXPECT_NE(readDist(m.dir().file("absent.tab").c_str(), &empty, kindDist), 0);
}

// ID 1 has two alternatives: group 1 N1-C1 (2.0 against at most 1.6: +0.4)
// and group 2 N1-N2 (1.0 against at least 1.2: -0.2). ID 2 names a missing atom.
const char *kNoe =
    "VARS   INDEX GROUP RESID_I ATOMNAME_I RESID_J ATOMNAME_J D_LO D_HI\n"
    "FORMAT %5d %2d %4d %4s %4d %4s %8.3f %8.3f\n"
    "1 1 1 N 1 C 0.0 1.6\n"
    "1 2 1 N 2 N 1.2 5.0\n"
    "2 1 1 N 2 CA 0.0 5.0\n"
    "2 1 1 N 2 XX 0.0 5.0\n"
    "4 1 2 CA 3 CA 0.0 5.0\n";

// Checks the per-ID tallies first, then the constraints built from them. The inner block makes the
// table and molecule destructors run before the tally count is compared with its starting value.
TEST(MolNoeTable, TalliesAndTheChoiceOfAlternatives) {
    const long before = tallyInUse();
    {
        Molecule m;
        ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
        Table t;
        ASSERT_EQ(t.read(m, kNoe, kindNoe), 0);
        EXPECT_EQ(t->firstID, 1);
        EXPECT_EQ(t->lastID, 4);
        // IDs 1 and 2 have two rows each. ID 2 also has both of its rows in group 1, which gives
        // the maximum per group.
        EXPECT_EQ(t->maxPerID, 2);
        EXPECT_EQ(t->maxPerGroup, 2);
        EXPECT_EQ(mapDistInfo(m.get(), t.get(), 0, 1), 4);

        EXPECT_EQ(distTallyID(t.get(), 1), 2);
        // distTallyID leaves the group range of the ID it was last given in the table, and
        // getDistGroupCount reports on that same tally, so these must be read before the next ID
        // is tallied.
        EXPECT_EQ(t->lowGroup, 1);
        EXPECT_EQ(t->highGroup, 2);
        EXPECT_EQ(getDistGroupCount(t.get()), 2);
        // ID 3 falls inside the range 1 to 4 but has no rows. The group range goes back to 0 and
        // does not keep the values of ID 1.
        EXPECT_EQ(distTallyID(t.get(), 3), 0);
        EXPECT_EQ(t->lowGroup, 0);
        EXPECT_EQ(t->highGroup, 0);
        // Zeroing the counter first makes the 1 read below come from this tally alone: the row of
        // ID 2 that names XX.
        setTallyUndefCount(0);
        EXPECT_EQ(distTallyID(t.get(), 2), 1);
        EXPECT_EQ(getTallyUndefCount(), 1);
        // Counts the distinct IDs 1, 2 and 4. The gap at 3 is not counted, but ID 2 is, despite
        // its unmapped row.
        EXPECT_EQ(getDistTabIDCount(t.get()), 3);

        NoeTable noe;
        noeTabNull(&noe);
        // The NOE table points at the rows owned by t and makes no copy, which is why the results
        // of updateNOE are read through t below. The rows must already be mapped when
        // createNOEInfo runs.
        noe.table = t.get();
        ASSERT_EQ(createNOEInfo(&noe), 0);
        ASSERT_EQ(noe.count, 2);  // ID 2 is dropped whole
        EXPECT_EQ(noe.constraints[0].groupCount, 2);
        // Constraints are packed without gaps, so an array index is not an ID: ID 4 sits at index
        // 1.
        EXPECT_EQ(noe.constraints[1].id, 4);

        EXPECT_EQ(updateNOE(m.get(), &noe), 2);
        // Groups of one ID are alternatives, and the one with the smallest absolute violation is
        // chosen: 0.2 beats 0.4. The loser keeps its dVio but is marked unused. Here dVio runs
        // from the broken bound, 2.0 - 1.6 and 1.0 - 1.2, unlike the value updateDist gives.
        EXPECT_EQ(t->rows[0].status, statusUnused);
        EXPECT_NEAR(t->rows[0].dVio, 0.4, 1e-4);
        EXPECT_EQ(t->rows[1].status, statusViolated);
        EXPECT_NEAR(t->rows[1].dVio, -0.2, 1e-4);
        EXPECT_EQ(t->rows[4].status, statusOk);

        float rms = 0;
        int nViolated = 0, n = 0;
        EXPECT_EQ(getStatNOE(&noe, &rms, &nViolated, &n), 2);
        EXPECT_EQ(n, 2);
        EXPECT_EQ(nViolated, 1);
        // One term per constraint: 0.04 from the chosen row of ID 1 and 0 from ID 4. The unused
        // alternative's 0.16 stays out of the sum.
        EXPECT_NEAR(rms, std::sqrt(0.04 / 2), 1e-4);

        const std::string out = m.dir().file("noe.tab");
        writeNOE(out.c_str(), &noe, nullptr, 1);
        const std::string text = vltest::readText(out);
        // NDIST counts all five table rows, including those of the dropped ID 2, while N and
        // NTOTAL count constraints.
        EXPECT_EQ(text.substr(0, text.find("VARS")),
                  "REMARK NOE Table, 2 complex constraints.\n\n"
                  "DATA N      2\n"
                  "DATA NTOTAL 2\n"
                  "DATA NDIST  5\n"
                  "DATA NVIO   1\n"
                  "DATA RMS    0.141\n"
                  "\n");
        EXPECT_TRUE(vltest::has(text,
                                "     1  2    1         N    2         N     1.000     1.200     5.000    -0.200"
                                "   1.00   1.00   1.00 VIOLATED\n"))
            << text;
        // Released inside the block, while the table it points to still exists and before the
        // tally count is compared.
        noeTabFree(&noe);
    }
    EXPECT_EQ(tallyInUse(), before);
}

TEST(MolDistTable, PermutationKeepsTheSpacingOfUnmappedSlots) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    Table t;
    ASSERT_EQ(t.read(m,
                     "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J D\nFORMAT %4d %4s %4d %4s %8.3f\n"
                     "7 CA 8 CA 3.0\n"
                     "20 CA 21 CA 3.0\n"),
              0);
    // One pair of numbers is given: old residue 8 becomes new residue 3. Residue 7 is not listed
    // and keeps its offset from 8, so 3 - 1 = 2.
    const int newNumbers[] = {3}, oldNumbers[] = {8};
    EXPECT_EQ(permuteDist(m.get(), t.get(), newNumbers, oldNumbers, 1), 1);
    // Residue 8 becomes 3, so residue 7 is looked up at 2; the table keeps its numbers.
    EXPECT_EQ(t->rows[0].atom[0], findAtom(m.get(), 2, "CA", "A", "PROT"));
    EXPECT_EQ(t->rows[0].atom[1], findAtom(m.get(), 3, "CA", "A", "PROT"));
    EXPECT_EQ(t->rows[0].res[0], 7);
    // The peptide has no atoms to offer for residues 20 and 21, so the row is switched off and the
    // call above returns 1.
    EXPECT_EQ(t->rows[1].active, 0);
}

TEST(MolDistTable, BondMarksAndNeighbourLists) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    ASSERT_EQ(dynAllocInfo(m.get()), 0);
    Table bonds;
    ASSERT_EQ(bonds.read(m,
                         "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J TYPE\nFORMAT %4d %4s %4d %4s %2d\n"
                         "1 N 1 CA 1\n"
                         "1 N 1 CA 1\n"
                         "2 N 2 CA 2\n"),
              0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(mapBondInfo(m.get(), bonds.get()), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "VANTIX building bond matrix.\nVANTIX 3 bonds.\n");
    // Two rows of type 1 for N1-CA1 leave the same entry as the single row of type 2 for N2-CA2,
    // and the matrix is filled symmetrically.
    EXPECT_EQ(m->bonds[0][1], 2);
    EXPECT_EQ(m->bonds[1][0], 2);
    EXPECT_EQ(m->bonds[4][5], 2);
    // The repeated row counts towards the 3 bonds reported but not towards the partners of N1.
    EXPECT_EQ(m->bondCount[0], 1);
    EXPECT_EQ(m->bondCount[2], 0);

    // N2 (0,0,0): CA2 at 1 is bonded; N1 and C1 at exactly 1 are listed.
    updateDynNeighbors(m.get(), 1.0f);
    std::vector<int> ofN1(m->neighbours[0], m->neighbours[0] + m->neighbourCount[0]);
    EXPECT_EQ(ofN1, (std::vector<int>{4}));  // N1-N2 at 1; N1-CA1 bonded
    std::vector<int> ofN2(m->neighbours[4], m->neighbours[4] + m->neighbourCount[4]);
    // A pair is stored once, under the atom with the lower index. To find the full surroundings of
    // an atom, the lists of earlier atoms have to be searched too.
    EXPECT_EQ(ofN2, std::vector<int>{});  // C1 (index 2) lists it, CA2 is bonded
    std::vector<int> ofC1(m->neighbours[2], m->neighbours[2] + m->neighbourCount[2]);
    EXPECT_EQ(ofC1, (std::vector<int>{4}));
    EXPECT_EQ(testDynNeighbors(m.get(), 0.5f), 0);
    // A shift of 0.6 exceeds the limit of 0.5, so the lists count as out of date. With unmoved
    // atoms the same test gave 0.
    m->atoms[3].z += 0.6f;
    EXPECT_EQ(testDynNeighbors(m.get(), 0.5f), 1);
}

TEST(MolSequenceInfo, ReadWriteAndNames) {
    TabHdrLine *lines = hdrInit();
    addHdrLine("REMARK shifts", lines);
    addHdrLine("DATA FIRST_RESID 10", lines);
    addHdrLine("DATA SEQUENCE MKTAY IIAKQ", lines);
    // The keyword is accepted in lower case, and its residues are appended to those of the line
    // before: 10 + 65 = 75.
    addHdrLine("data sequence RQISF VKSHF SRQLE ERLGL IEVQA PILSR VGDGT QDNLS GAEKA VQVKV KALPD AQFEV VHLSX", lines);
    SequenceInfo info;
    seqInfoNull(&info);
    EXPECT_EQ(getSeqInfo(lines, &info), 75);
    EXPECT_EQ(info.firstRes, 10);
    char name[kPdbStrSize];
    EXPECT_EQ(getSeqResName(&info, 10, name), 1);
    EXPECT_STREQ(name, "M");
    // The 75 residues run from 10 to 84. The positions directly outside, 9 and 85, are valid and
    // return end marks; one step further the call returns 0 and the name None.
    EXPECT_EQ(getSeqResName(&info, 9, name), 1);
    EXPECT_STREQ(name, "<");
    EXPECT_EQ(getSeqResName(&info, 85, name), 1);
    EXPECT_STREQ(name, ">");
    EXPECT_EQ(getSeqResName(&info, 8, name), 0);
    EXPECT_STREQ(name, "None");

    vltest::TempDir dir;
    const std::string path = dir.file("seq.txt");
    FILE *out = fopen(path.c_str(), "w");
    wrSeqInfo(out, &info);
    // Closing flushes the stream, without which the file read next could be incomplete.
    fclose(out);
    // The input's groups of five come out as blocks of ten, five blocks to a line, so 75 residues
    // split into 50 and 25.
    EXPECT_EQ(vltest::readText(path),
              "\nDATA FIRST_RESID 10\n\n"
              "DATA SEQUENCE MKTAYIIAKQ RQISFVKSHF SRQLEERLGL IEVQAPILSR VGDGTQDNLS\n"
              "DATA SEQUENCE GAEKAVQVKV KALPDAQFEV VHLSX\n\n");
    seqInfoFree(&info);
    EXPECT_EQ(info.count, 0);
    freeHdr(lines);
}

}  // namespace
