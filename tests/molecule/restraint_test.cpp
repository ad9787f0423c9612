// Torsion, J-coupling and hydrogen-bond tables read from hand-written text
// tables and mapped onto molecules whose dihedral angles are built in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "molecule/hbond.h"
#include "molecule/jcoup.h"
#include "molecule/torsion.h"
#include "pdbfixture.h"

namespace {

using namespace vl;
using moltest::kPeptide;
using moltest::Molecule;

// Residue k holds four atoms A, B, C, D whose dihedral is angles[k - 1]:
// A on x, B at the origin, C on z, D turned about z by the angle.
std::string dihedralResidues(const std::vector<double> &angles, int firstRes = 1) {
    std::string text;
    char line[128];
    int serial = 0;
    for (size_t k = 0; k < angles.size(); k++) {
        const double r = angles[k] * M_PI / 180.0;
        // With B and C on the z axis, the dihedral is the angle between the directions of A and D
        // seen along z. For 60 degrees D is at (0.5, 0.866, 1).
        const double xyz[4][3] = {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {std::cos(r), std::sin(r), 1}};
        const char *names[] = {"A", "B", "C", "D"};
        for (int a = 0; a < 4; a++) {
            // Each residue is moved 10 along x from the one before. That keeps them apart and
            // leaves the angles unchanged. The three decimals of the PDB layout round the
            // positions, which is why the tests compare angles with a tolerance.
            snprintf(line, sizeof line, "ATOM  %5d  %-3s ALA A%4d    %8.3f%8.3f%8.3f  1.00  0.00      PROT\n", ++serial,
                     names[a], firstRes + static_cast<int>(k), xyz[a][0] + 10.0 * k, xyz[a][1], xyz[a][2]);
            text += line;
        }
    }
    return text;
}

const char *kFourAtoms = "RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K RESID_L ATOMNAME_L";

std::string row4(int res) {
    char text[64];
    snprintf(text, sizeof text, "%d A %d B %d C %d D", res, res, res, res);
    return text;
}

TEST(MolTorsionTable, FlatBottomRangesAcrossTheWrap) {
    Molecule m;
    ASSERT_EQ(m.read(dihedralResidues({-30, -50, 179, 0})), 0);
    // No index column is given, so the rows number themselves 1 to 5. The last one names residue
    // 9, which the molecule does not have.
    vltest::writeText(m.dir().file("t.tab"), std::string("VARS ") + kFourAtoms + " ANGLE_LO ANGLE_HI\nFORMAT " +
                                                 "%d %s %d %s %d %s %d %s %f %f\n" + row4(1) + " -80 -40\n" + row4(2) +
                                                 " -80 -40\n" + row4(3) + " -179 -170\n" + row4(4) + " 170 -170\n" +
                                                 row4(9) + " 170 210\n");
    TorsionTable t;
    torsionTabNull(&t);
    ASSERT_EQ(readTorsion(m.dir().file("t.tab").c_str(), &t, kindTorsion), 0);
    // The target is the plain mean of the two limits, wrapped afterwards: -80 and -40 give -60,
    // while 170 and 210 give 190, which is -170. A range across 180 is thus written with its upper
    // limit above 180; 170 and -170 average to 0.
    EXPECT_FLOAT_EQ(t.rows[0].angle, -60.0f);
    EXPECT_FLOAT_EQ(t.rows[4].angle, -170.0f);
    EXPECT_EQ(t.maxPerID, 1);
    // Mapping has to come before updating, because updateTorsion measures the angle from the atoms
    // that mapping found. Both return the number of rows they handled.
    EXPECT_EQ(mapTorsionInfo(m.get(), &t, 0, 1), 4);
    EXPECT_EQ(updateTorsion(m.get(), &t), 4);
    // diff is measured from the target and vio from the nearer limit. In row 3 the target is
    // -174.5 and 179 is the same as -181, so diff is -6.5 and vio is -2. In row 2 the angle is 10
    // off target but inside the range, so vio is 0.
    const struct {
        float diff, vio;
        int status;
    } expected[] = {{30, 10, statusViolated}, {10, 0, statusOk}, {-6.5f, -2, statusViolated}, {0, 0, statusOk}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(t.rows[i].diff, expected[i].diff, 0.05) << i;  // coordinates have 3 decimals
        EXPECT_NEAR(t.rows[i].vio, expected[i].vio, 0.05) << i;
        EXPECT_EQ(t.rows[i].status, expected[i].status) << i;
    }
    EXPECT_EQ(t.rows[4].status, statusUnused);  // not mapped

    float rms;
    int n, nViolated = 0;
    // The return value counts all rows, n just the mapped ones.
    EXPECT_EQ(getStatTorsion2(&t, &rms, &n, &nViolated), 5);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(nViolated, 2);
    // The rms is taken over the violations of the mapped rows, including the zeros: sqrt((100 + 4
    // + 0 + 0) / 4) is about 5.1.
    EXPECT_NEAR(rms, std::sqrt((100.0 + 4.0) / 4), 0.05);

    const std::string out = m.dir().file("out.tab");
    writeTorsion(out.c_str(), &t, nullptr, 0);
    const std::string text = vltest::readText(out);
    EXPECT_TRUE(vltest::has(text, "DATA N    4\nDATA NVIO 2\n")) << text;
    EXPECT_TRUE(vltest::has(text,
                            "FORMAT %4d %2d %4d %4s %4s %4d %4s %4s %4d %4s %4s %4d %4s %4s %9.2f %9.2f %9.2f"
                            " %.2f %.2f %.2f %s\n\n"))
        << text;
    // An unmapped row is still written, although DATA N leaves it out. Its angle is shown as
    // 9999.00 and its status as INVALID.
    EXPECT_TRUE(vltest::has(text,
                            "    5  1    9         A    9         B    9         C    9         D   9999.00    170.00"
                            "    210.00   1.00   1.00   1.00 INVALID\n"))
        << text;
    torsionTabFree(&t);
}

TEST(MolTorsionTable, TargetOnlySelectionAndPermutation) {
    Molecule m;
    ASSERT_EQ(m.read(dihedralResidues({65, 0, 0}, 39)), 0);
    // ANGLE alone gives a target without limits. The second row uses residues 11 to 13, which are
    // absent here, so it stays unmapped until it is permuted.
    vltest::writeText(m.dir().file("t.tab"), std::string("VARS ") + kFourAtoms + " ANGLE\nFORMAT " +
                                                 "%d %s %d %s %d %s %d %s %f\n" + row4(39) + " 60\n" +
                                                 "11 A 12 B 12 C 13 D 0\n");
    TorsionTable t;
    torsionTabNull(&t);
    ASSERT_EQ(readTorsion(m.dir().file("t.tab").c_str(), &t, kindTorsion), 0);
    mapTorsionInfo(m.get(), &t, 0, 1);
    updateTorsion(m.get(), &t);
    // Without limits there is nothing to violate: the status stays none and the row is not
    // counted, but vio still holds the full deviation, 65 - 60 = 5, and enters the rms.
    EXPECT_EQ(t.rows[0].status, statusNone);
    EXPECT_NEAR(t.rows[0].vio, 5.0, 0.05);
    float rms;
    int n, nViolated = 0;
    getStatTorsion2(&t, &rms, &n, &nViolated);
    EXPECT_EQ(nViolated, 0);
    EXPECT_NEAR(rms, 5.0, 0.05);

    const int oldNumbers[] = {12}, newNumbers[] = {40};
    EXPECT_EQ(permuteTorsion(m.get(), &t, newNumbers, oldNumbers, 1), 1);
    EXPECT_EQ(t.rows[1].atom[0], findAtom(m.get(), 39, "A", "A", "PROT"));
    EXPECT_EQ(t.rows[1].atom[3], findAtom(m.get(), 41, "D", "A", "PROT"));
    // Permuting changes the atom pointers and leaves the row's own residue numbers, so another map
    // can be applied later. A row with no residue in the map is switched off.
    EXPECT_EQ(t.rows[1].res[0], 11);
    EXPECT_EQ(t.rows[0].active, 0);

    TorsionRow rows[1];
    torsionNull(rows, 1);
    rows[0].res[0] = 5;
    rows[0].res[1] = 6;
    rows[0].res[2] = 7;
    rows[0].res[3] = 8;
    // Three of the residues 5 to 8 lie within 6 to 8. The last argument decides whether that is
    // enough: 4 and 0 accept the row, 3 refuses it.
    EXPECT_EQ(selectTorsion(rows, 1, 6, 8, 4), 1);
    EXPECT_EQ(selectTorsion(rows, 1, 6, 8, 3), 0);
    EXPECT_EQ(selectTorsion(rows, 1, 6, 8, 0), 1);
    torsionTabFree(&t);
}

TEST(MolJTable, KarplusValuesLimitsAndStatistics) {
    // The curve is A*cos^2 + B*cos + C of angle plus phase. At 60 - 60 = 0 the cosine is 1 and the
    // three coefficients add up; at 150 - 60 = 90 only C remains.
    EXPECT_NEAR(getJVal(60, 6.51, -1.76, 1.6, -60), 6.51 - 1.76 + 1.6, 1e-5);
    EXPECT_NEAR(getJVal(150, 6.51, -1.76, 1.6, -60), 1.6, 1e-5);

    Molecule m;
    ASSERT_EQ(m.read(dihedralResidues({60, 180, 0})), 0);
    // With A = 1 and B = C = 0 the first two rows reduce to cos^2, and the third, with C alone, is
    // the constant 7.5, so the results can be checked by hand. Residue 7 is absent.
    vltest::writeText(m.dir().file("j.tab"), std::string("VARS ") + kFourAtoms + " A B C PHASE J ABS\nFORMAT " +
                                                 "%d %s %d %s %d %s %d %s %f %f %f %f %f %d\n" + row4(1) +
                                                 " 1 0 0 0 0.5 0\n" + row4(2) + " 1 0 0 0 0.2 0\n" + row4(3) +
                                                 " 0 0 7.5 0 -8.0 1\n" + row4(7) + " 0 0 2 0 1.0 0\n");
    JTable t;
    jTabNull(&t);
    ASSERT_EQ(readJCoup(m.dir().file("j.tab").c_str(), &t), 0);
    ASSERT_EQ(t.rowCount, 4);
    EXPECT_EQ(t.rows[0].obs, 0.5f);  // no OBSJ column: J is the observation
    // The limits belong to the curve, not to the observation: cos^2 runs from 0 to 1. jLow and
    // jHigh span the rows, and the constant 7.5 sets the top.
    EXPECT_NEAR(t.rows[1].jMin, 0.0, 1e-6);
    EXPECT_NEAR(t.rows[1].jMax, 1.0, 1e-6);
    EXPECT_NEAR(t.jLow, 0.0, 1e-6);
    EXPECT_NEAR(t.jHigh, 7.5, 1e-6);
    EXPECT_EQ(mapJInfo(m.get(), &t, 0, 1), 3);
    EXPECT_EQ(updateJ(m.get(), &t), 3);
    EXPECT_NEAR(t.rows[0].j, 0.25, 1e-4);  // cos^2 60
    EXPECT_NEAR(t.rows[1].j, 1.0, 1e-4);
    EXPECT_NEAR(t.rows[2].diff, 0.5, 1e-5);  // |-8| - |7.5|

    float rms, chi2;
    int n;
    EXPECT_EQ(getStatJ(&t, &rms, &chi2, &n), 4);
    EXPECT_EQ(n, 3);
    // chi2 adds the squared differences of the three mapped rows: 0.25 - 0.5, 1 - 0.2 and 8 - 7.5.
    EXPECT_NEAR(chi2, 0.0625 + 0.64 + 0.25, 1e-4);

    const std::string out = m.dir().file("out.tab");
    writeJCoup(out.c_str(), &t, nullptr, 0);
    const std::string text = vltest::readText(out);
    EXPECT_TRUE(vltest::has(text, " J DJ ABS A B C PHASE S W FC STATUS\n")) << text;
    EXPECT_TRUE(vltest::has(text, " %9.2f %9.2f %2d %9.5f %9.5f %9.5f %8.2f %.2f %.2f %.2f %s\n")) << text;
    // The unmapped row is written with its coefficients, but J and DJ are 0.00 because nothing was
    // computed for it; the input value 1.0 does not stand in.
    EXPECT_TRUE(vltest::has(text,
                            "      0.00      0.00  0   0.00000   0.00000   2.00000     0.00   1.00   1.00   1.00"
                            " INVALID\n"))
        << text;

    JRow rows[1];
    jcoupNull(rows, 1);
    rows[0].res[0] = rows[0].res[1] = 10;
    rows[0].res[2] = rows[0].res[3] = 11;
    // Two of the four residues lie within 8 to 10. Here 3 accepts such a row and 1 refuses it.
    EXPECT_EQ(selectJ(rows, 1, 8, 10, 3), 1);
    EXPECT_EQ(selectJ(rows, 1, 8, 10, 1), 0);

    const int oldNumbers[] = {3}, newNumbers[] = {2};
    // The old rows have to be released and the table reset before it is read into again.
    jTabFree(&t);
    jTabNull(&t);
    vltest::writeText(m.dir().file("k.tab"), std::string("VARS ") + kFourAtoms +
                                                 " J\nFORMAT %d %s %d %s %d %s %d %s %f\n" + "2 A 2 B 3 C 3 D 1.0\n");
    ASSERT_EQ(readJCoup(m.dir().file("k.tab").c_str(), &t), 0);
    // Only K (residue 3) is in the map: it becomes 2, and I, J, L follow at the old spacing.
    EXPECT_EQ(permuteJ(m.get(), &t, newNumbers, oldNumbers, 1), 1);
    EXPECT_EQ(t.rows[0].atom[0], findAtom(m.get(), 1, "A", "A", "PROT"));
    EXPECT_EQ(t.rows[0].atom[2], findAtom(m.get(), 2, "C", "A", "PROT"));
    jTabFree(&t);
}

TEST(MolHBondTable, DefaultsTalliesAndOwnChainNames) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    HBondTable t;
    hBondTabNull(&t);
    vltest::writeText(m.dir().file("h.tab"),
                      "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K\n"
                      "FORMAT %d %s %d %s %d %s\n"
                      "1 N 2 N 3 N\n");
    ASSERT_EQ(readHBond(m.dir().file("h.tab").c_str(), &t), 0);
    // Missing columns get defaults: the index is the row's number, the group is 1, and both energy
    // limits are -3, so the range has no width.
    EXPECT_EQ(t.rows[0].index, 1);
    EXPECT_EQ(t.rows[0].group, 1);
    EXPECT_EQ(t.rows[0].eLo, -3.0f);
    EXPECT_EQ(t.rows[0].eHi, -3.0f);
    EXPECT_FLOAT_EQ(t.rows[0].qa, 0.42f);
    EXPECT_FLOAT_EQ(t.rows[0].qd, 0.2f);
    EXPECT_EQ(t.maxPerID, 1);
    EXPECT_EQ(t.maxPerGroup, 1);
    // No chain columns: looked up with an empty chain, which this molecule lacks.
    EXPECT_EQ(mapHBondInfo(m.get(), &t), 0);
    hBondTabFree(&t);

    vltest::writeText(m.dir().file("h.tab"),
                      "VARS INDEX GROUP RESID_I ATOMNAME_I CHAINNAME_I SEGNAME_I RESID_J ATOMNAME_J CHAINNAME_J "
                      "SEGNAME_J RESID_K ATOMNAME_K CHAINNAME_K SEGNAME_K\n"
                      "FORMAT %d %d %d %s %s %s %d %s %s %s %d %s %s %s\n"
                      "5 1 1 N A PROT 2 N A PROT 3 N A PROT\n"
                      "5 2 1 C A PROT 2 CA A PROT 3 CA A PROT\n"
                      "6 1 1 N A PROT 2 XX A PROT 3 N A PROT\n");
    // hBondTabFree has left the table ready for another read. The chain and segment columns now
    // let the atoms be found, except XX, so two of the three rows map.
    ASSERT_EQ(readHBond(m.dir().file("h.tab").c_str(), &t), 0);
    EXPECT_EQ(mapHBondInfo(m.get(), &t), 2);
    // The tallies count mapped rows only: ID 5 has two, in groups 1 and 2, while the only row of
    // ID 6 failed to map and gives 0.
    EXPECT_EQ(hBondTallyID(&t, 5), 2);
    EXPECT_EQ(t.lowGroup, 1);
    EXPECT_EQ(t.highGroup, 2);
    EXPECT_EQ(hBondTallyGroup(&t, 2), 1);
    EXPECT_EQ(hBondTallyID(&t, 6), 0);

    const std::string out = m.dir().file("out.tab");
    // Called with 1 as its last argument, the writer leaves out the row with XX, unlike the
    // torsion and J tables written above with 0.
    writeHBond(out.c_str(), &t, nullptr, 1);
    const std::string text = vltest::readText(out);
    EXPECT_TRUE(vltest::has(text, "DATA N        2\nDATA AVG      0.000\nDATA RMS_VIO  0.000\n\n\n")) << text;
    EXPECT_TRUE(vltest::has(
        text,
        "    5    1         N    A PROT    2         N    A PROT    3         N    A PROT      0.00     -3.00"
        "     -3.00      0.00   1.00   1.00   1.00 NONE\n"))
        << text;
    EXPECT_FALSE(vltest::has(text, "XX"));
    // Both start at 1, so the energy of 0 must have been written by the call.
    double energy = 1, rmsE = 1;
    dynTallyHBondEnergy(m.get(), &t, &energy, &rmsE, 1.0);
    EXPECT_EQ(energy, 0.0);
    hBondTabFree(&t);
}

}  // namespace
