// Ring-current shifts against the closed form of a square ring, and the
// residue alignment scores against differences worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "molecule/cs.h"
#include "molecule/dist.h"
#include "pdbfixture.h"

namespace {

using namespace vl;
using moltest::kPeptide;
using moltest::Molecule;

// One bond (1,0,0)-(0,1,0) of a ring centred at the origin, seen from
// (0,0,1): normal +z, projected area -1/2, both distances sqrt(2).
const double kBondTerm = 5.455 * -0.5 * 2.0 / std::pow(2.0, 1.5);

TEST(MolRingCurrent, OneBondTerm) {
    EXPECT_NEAR(findHMS(0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0), kBondTerm, 1e-5);
    EXPECT_EQ(findHMS(0, 0, 21, 1, 0, 0, 0, 1, 0, 0, 0, 0), 0.0f);               // beyond 20 Angstrom
    EXPECT_EQ(findHMS(2, -1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0), 0.0f);               // on the bond's line
    EXPECT_NEAR(findHMS(0, 0, -1, 1, 0, 0, 0, 1, 0, 0, 0, 0), kBondTerm, 1e-5);  // the same below the plane
}

// A square ring (CG, CD1, CE1, CZ) in the z = 0 plane and a proton 1 above
// its centre: four equal bond terms.
const char *kRing =
    "ATOM      1  CG  PHE A   1       1.000   0.000   0.000  1.00  0.00      PROT\n"
    "ATOM      2  CD1 PHE A   1       0.000   1.000   0.000  1.00  0.00      PROT\n"
    "ATOM      3  CE1 PHE A   1      -1.000   0.000   0.000  1.00  0.00      PROT\n"
    "ATOM      4  CZ  PHE A   1       0.000  -1.000   0.000  1.00  0.00      PROT\n"
    "ATOM      5  HA  ALA A   2       0.000   0.000   1.000  1.00  0.00      PROT\n";

TEST(MolRingCurrent, SumsOverTheRingsBonds) {
    Molecule m;
    ASSERT_EQ(m.read(kRing), 0);
    vltest::writeText(m.dir().file("ring.tab"),
                      "VARS INDEX GROUP RESID_I ATOMNAME_I RESID_J ATOMNAME_J\n"
                      "FORMAT %d %d %d %s %d %s\n"
                      "1 1 1 CG 1 CD1\n"
                      "1 1 1 CD1 1 CE1\n"
                      "1 1 1 CE1 1 CZ\n"
                      "1 1 1 CZ 1 CG\n");
    DistTable rings;
    distTabNull(&rings);
    ASSERT_EQ(readDist(m.dir().file("ring.tab").c_str(), &rings, kindHms), 0);
    ASSERT_EQ(mapDistInfo(m.get(), &rings, 0, 1), 4);

    vltest::writeText(m.dir().file("cs.tab"),
                      "VARS RESID RESNAME ATOMNAME SHIFT\nFORMAT %d %s %s %f\n"
                      "2 ALA HA 4.0\n"
                      "1 PHE CG 130.0\n"
                      "2 ALA HB 1.0\n");
    ShiftTable t;
    csTabNull(&t);
    ASSERT_EQ(readCS(m.dir().file("cs.tab").c_str(), &t), 0);
    EXPECT_EQ(mapCSAtomInfo(m.get(), &t, 0, 1), 2);

    EXPECT_EQ(buildHMS(&t, &rings, -1), 1);  // the ring atom itself gets no term
    EXPECT_NEAR(t.rows[0].ringCurrent, 4 * kBondTerm, 1e-4);
    EXPECT_NEAR(t.rows[0].obs, 4.0 - 4 * kBondTerm, 1e-4);
    EXPECT_EQ(t.rows[1].ringCurrent, 0.0f);
    EXPECT_EQ(t.rows[2].ringCurrent, kShiftUnset);  // no atoms
    EXPECT_EQ(t.ringMode, -1);

    t.rows[0].pred = 5.0f;
    buildHMS(&t, &rings, 1);
    EXPECT_NEAR(t.rows[0].pred, 5.0 + 4 * kBondTerm, 1e-4);
    EXPECT_EQ(t.ringMode, 1);

    const std::string out = m.dir().file("out.tab");
    writeCS(out.c_str(), &t, nullptr, 0, 0);
    EXPECT_TRUE(
        vltest::has(vltest::readText(out), "REMARK Ring Current Shifts have been added to predicted shifts.\n"));
    EXPECT_TRUE(vltest::has(vltest::readText(out), " SHIFT HM_SHIFT SIGMA W\n"));
    csTabFree(&t);
    distTabFree(&rings);
}

TEST(MolAlignScores, PhiPsiDifferencesAndMismatches) {
    Molecule m1, m2;
    ASSERT_EQ(m1.read(moltest::joinLines(kPeptide)), 0);
    std::string other = moltest::joinLines(kPeptide);
    for (size_t at; (at = other.find("SER")) != std::string::npos;) other.replace(at, 3, "PRO");
    ASSERT_EQ(m2.read(other), 0);
    for (PdbMolecule *m : {m1.get(), m2.get()})
        for (int r = 0; r < m->resCount; r++) m->residues[r].phi = m->residues[r].psi = 0;
    findRes(m1.get(), 2, "A", "PROT")->phi = 170;
    findRes(m2.get(), 2, "A", "PROT")->phi = -170;
    findRes(m1.get(), 3, "A", "PROT")->psi = 10;
    float rmsPhi, rmsPsi, maxPhi, maxPsi;
    int count;
    getStatPhiPsi(m1.get(), m2.get(), 1, 3, "A", "PROT", 1, 0, "A", "PROT", &rmsPhi, &rmsPsi, &maxPhi, &maxPsi, &count);
    EXPECT_EQ(count, 3);
    EXPECT_FLOAT_EQ(maxPhi, -20.0f);
    EXPECT_FLOAT_EQ(maxPsi, 10.0f);
    EXPECT_NEAR(rmsPhi, std::sqrt(400.0 / 3), 1e-4);

    EXPECT_EQ(getHomoGlyPro(m1.get(), m2.get(), 1, 3, "A", "PROT", 1, 0, "A", "PROT", 0, 1), 1);  // SER/PRO
    // GLY 2 against PRO 3: once with either flag, twice with both.
    EXPECT_EQ(getHomoGlyPro(m1.get(), m2.get(), 2, 2, "A", "PROT", 3, 0, "A", "PROT", 1, 0), 1);
    EXPECT_EQ(getHomoGlyPro(m1.get(), m2.get(), 2, 2, "A", "PROT", 3, 0, "A", "PROT", 1, 1), 2);

    float rms = 1, lastValue = 1;
    findRes(m1.get(), 1, "A", "PROT")->score = 5;
    EXPECT_EQ(getStatHomo(m1.get(), m2.get(), 1, 3, "A", "PROT", 1, 0, "A", "PROT", 0, &rms, &lastValue, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rms, 0.0f);
    EXPECT_EQ(findRes(m1.get(), 1, "A", "PROT")->score, 5.0f);  // no homology table: untouched

    findRes(m1.get(), 3, "A", "PROT")->aux = findRes(m2.get(), 3, "A", "PROT");
    getStatPhiPsiSel(m1.get(), m2.get(), &rmsPhi, &rmsPsi, &maxPhi, &maxPsi, &count);
    EXPECT_EQ(count, 1);
    EXPECT_FLOAT_EQ(rmsPsi, 10.0f);
}

}  // namespace
