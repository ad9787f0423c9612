// Angles and transforms on an irregular peptide against values computed
// independently with numpy (atan2 of the projected bond vectors; 4x4 step
// matrices multiplied in double precision), so no built geometry happens to
// fall on a special angle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "molecule/pdb.h"
#include "pdbfixture.h"

namespace {

using namespace vl;
using moltest::Molecule;

// ALA 1, LEU 2, SER 3 on a random walk of 1.5 A steps: every torsion is far
// from 0, 60 and 180 degrees.
const std::vector<std::string> kWalk = {
    "ATOM      1  N   ALA A   1       0.005   1.105  -1.014  1.00 10.00      PROT N  ",
    "ATOM      2  CA  ALA A   1      -0.944   0.621  -2.070  1.00 10.00      PROT C  ",
    "ATOM      3  C   ALA A   1      -0.881   2.028  -2.587  1.00 10.00      PROT C  ",
    "ATOM      4  CB  ALA A   1      -1.954   2.875  -1.970  1.00 10.00      PROT C  ",
    "ATOM      5  N   LEU A   2      -1.785   1.385  -2.017  1.00 10.00      PROT N  ",
    "ATOM      6  CA  LEU A   2      -1.126   0.110  -2.451  1.00 10.00      PROT C  ",
    "ATOM      7  C   LEU A   2      -2.094  -0.547  -3.389  1.00 10.00      PROT C  ",
    "ATOM      8  CB  LEU A   2      -2.362  -1.990  -3.080  1.00 10.00      PROT C  ",
    "ATOM      9  CG  LEU A   2      -2.269  -2.101  -4.573  1.00 10.00      PROT C  ",
    "ATOM     10  CD1 LEU A   2      -3.731  -2.233  -4.266  1.00 10.00      PROT C  ",
    "ATOM     11  N   SER A   3      -4.953  -2.614  -5.047  1.00 10.00      PROT N  ",
    "ATOM     12  CA  SER A   3      -5.731  -1.594  -5.824  1.00 10.00      PROT C  ",
    "ATOM     13  C   SER A   3      -5.777  -0.343  -6.650  1.00 10.00      PROT C  ",
    "ATOM     14  CB  SER A   3      -6.765   0.635  -6.085  1.00 10.00      PROT C  ",
    "ATOM     15  OG  SER A   3      -7.769   0.697  -4.972  1.00 10.00      PROT O  ",
};

TEST(MolConformation, BackboneAndChiAnglesOfAnIrregularPeptide) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kWalk)), 0);
    float phi = 0, psi = 0, omega = 0;
    ASSERT_EQ(getPDBPhiPsi(m.get(), 2, "A", "PROT", &phi, &psi), 3);
    EXPECT_NEAR(phi, -115.28663, 2e-3);
    EXPECT_NEAR(psi, -87.30829, 2e-3);
    ASSERT_EQ(getPDBPhiPsi(m.get(), 3, "A", "PROT", &phi, &psi), 1);
    EXPECT_NEAR(phi, 35.00101, 2e-3);
    ASSERT_EQ(getPDBPhiPsi(m.get(), 1, "A", "PROT", &phi, &psi), 2);
    EXPECT_NEAR(psi, -109.38463, 2e-3);

    ASSERT_EQ(getPDBOmega(m.get(), 2, "A", "PROT", &omega), 1);
    EXPECT_NEAR(omega, -21.88849, 2e-3);
    ASSERT_EQ(getPDBOmega(m.get(), 3, "A", "PROT", &omega), 1);
    EXPECT_NEAR(omega, 123.89627, 2e-3);

    float values[kPdbChiMax];
    const ChiDef *defs[kPdbChiMax];
    const int chi12[] = {1, 2};
    int count = 2;
    getPDBChi(m.get(), 2, "A", "PROT", values, defs, chi12, &count);
    ASSERT_EQ(count, 2);
    EXPECT_NEAR(values[0], 106.12045, 2e-3);
    EXPECT_NEAR(values[1], -128.17067, 2e-3);
    count = 1;
    getPDBChi(m.get(), 3, "A", "PROT", values, defs, chi12, &count);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(values[0], -60.75205, 2e-3);
}

// Setting an angle turns one side rigidly: the new value is read back, the
// other angles of the residue keep theirs, and no bond changes length.
TEST(MolConformation, SettingBackboneAnglesKeepsTheRestRigid) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kWalk)), 0);
    // Covalent pairs of the walk (0-based atom indices).
    const int pairs[][2] = {{0, 1}, {1, 2}, {1, 3},  {2, 4},   {4, 5},   {5, 6},   {5, 7},
                            {7, 8}, {8, 9}, {6, 10}, {10, 11}, {11, 12}, {11, 13}, {13, 14}};
    std::vector<float> bonds;
    for (const auto &p : pairs) bonds.push_back(pdbDist(&m->atoms[p[0]], &m->atoms[p[1]]));

    ASSERT_EQ(setPDBPhiPsi(m.get(), 2, "A", "PROT", -63.0, 141.5), 3);
    float phi = 0, psi = 0, omega = 0;
    ASSERT_EQ(getPDBPhiPsi(m.get(), 2, "A", "PROT", &phi, &psi), 3);
    EXPECT_NEAR(phi, -63.0, 0.02);
    EXPECT_NEAR(psi, 141.5, 0.02);
    ASSERT_EQ(setPDBOmega(m.get(), 3, "A", "PROT", 179.0), 1);
    ASSERT_EQ(getPDBOmega(m.get(), 3, "A", "PROT", &omega), 1);
    EXPECT_NEAR(omega, 179.0, 0.02);
    ASSERT_EQ(getPDBPhiPsi(m.get(), 2, "A", "PROT", &phi, &psi), 3);
    EXPECT_NEAR(phi, -63.0, 0.02);
    EXPECT_NEAR(psi, 141.5, 0.02);
    ASSERT_EQ(getPDBOmega(m.get(), 2, "A", "PROT", &omega), 1);
    EXPECT_NEAR(omega, -21.88849, 0.02);  // N-side of residue 2 did not move

    for (size_t k = 0; k < bonds.size(); k++)
        EXPECT_NEAR(pdbDist(&m->atoms[pairs[k][0]], &m->atoms[pairs[k][1]]), bonds[k], 2e-3) << k;
}

// Six steps of every kind in one chain; the product was formed in double
// precision from the elementary matrices (right-handed rotations, each step
// multiplied on the left).
TEST(MolConformation, TransformChainMatchesTheMatrixProduct) {
    pdb3dReset();
    pdb3dAppendTranslation(0.5, -1, 2);
    pdb3dAppendRotation0(10, 20, 30);
    pdb3dAppendRotation1(1, 2, 3, 40, -25);
    pdb3dAppendRotation2(0.3, -0.2, 1, 1.1, 0.9, -0.4, 70);
    pdb3dAppendScale(1.5, 0.5, 2, 1, 1, 1);
    pdb3dAppendZRotation1(-1, 0, 2, 33);
    const double expected[12] = {-0.17551173, 0.69717159, 1.06765352,  0.03998918, 0.14459025,  0.84577573,
                                 0.32713977,  0.15223039, -1.79979436, 0.56477107, -0.66466073, 2.84598594};
    Matrix4x4 got;
    pdb3dGet4x4(&got);
    for (int k = 0; k < 12; k++) EXPECT_NEAR(got.m[k], expected[k], 2e-5) << k;
    EXPECT_EQ(got.m[12], 0.0f);
    EXPECT_EQ(got.m[15], 1.0f);

    float xyz[3] = {1.2f, -0.7f, 3.1f};
    pdb3dCoordTransform(xyz, 1);
    EXPECT_NEAR(xyz[0], 2.65108091, 1e-4);
    EXPECT_NEAR(xyz[1], 0.74782896, 1e-4);
    EXPECT_NEAR(xyz[2], -1.76955531, 1e-4);
    pdb3dReset();
}

}  // namespace
