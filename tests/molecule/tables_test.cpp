// Element, angle, radius-of-gyration, torsion-potential, distance-pair and
// atom-coordinate tables read from hand-written text tables and mapped onto
// the hand-written peptide.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "molecule/ac.h"
#include "molecule/element.h"
#include "molecule/radgyr.h"
#include "pdbfixture.h"

namespace {

using namespace vl;
using moltest::kPeptide;
using moltest::Molecule;

// Writes a table into the molecule's own temporary directory and returns its path. Callers pass
// c_str() of the returned temporary straight to a reader, which works because the temporary lives
// until the end of that full expression.
std::string write(const Molecule &m, const std::string &name, const std::string &text) {
    const std::string path = m.dir().file(name);
    vltest::writeText(path, text);
    return path;
}

// Row 0 names an atom of the peptide and passes its four values on; row 1 names an atom that
// residue 2 lacks and stays unmapped without failing the call.
TEST(MolElementTable, ParametersGoIntoTheAtoms) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    ElementTable t;
    // The sequence all table tests follow: Null on the bare struct, then read, map, and Free at
    // the end.
    elementTabNull(&t);
    ASSERT_EQ(readElement(write(m, "e.tab",
                                "VARS RESID ATOMNAME CHARGE MASS RADIUS FC\nFORMAT %d %s %f %f %f %f\n"
                                "1 CA -0.5 12.011 1.9 2.0\n"
                                "2 XX 1 1 1 1\n")
                              .c_str(),
                          &t, kindAtom),
              0);
    EXPECT_EQ(t.maxPerID, 1);
    // The return value counts the rows that found their atom, 1 of the 2 read.
    EXPECT_EQ(mapElementInfo(m.get(), &t), 1);
    const PdbAtom *ca = findAtom(m.get(), 1, "CA", "A", "PROT");
    EXPECT_FLOAT_EQ(ca->charge, -0.5f);
    EXPECT_FLOAT_EQ(ca->mass, 12.011f);
    EXPECT_FLOAT_EQ(ca->radius, 1.9f);
    EXPECT_FLOAT_EQ(ca->fcValue, 2.0f);
    EXPECT_EQ(t.rows[1].mapped, 0);
    elementTabFree(&t);
}

// The vertex of the angle is the J atom, here N1, with CA1 and C1 at the ends. The first table
// gives bounds without segments, the second a single angle with segments.
TEST(MolAngleTable, MidpointsSegmentsAndDeviations) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    AngleTable t;
    angleTabNull(&t);
    const std::string noSeg =
        "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K ANGLE_LO ANGLE_HI\n"
        "FORMAT %d %s %d %s %d %s %f %f\n"
        "1 CA 1 N 1 C 100 140\n"
        "1 CA 1 N 1 C 170 230\n";
    ASSERT_EQ(readAngle(write(m, "a.tab", noSeg).c_str(), &t, kindAngle), 0);
    // Without an ANGLE column the target is the middle of the bounds: (100 + 140) / 2 = 120. For
    // the second row (170 + 230) / 2 = 200, which is brought into -180..180 as -160.
    EXPECT_FLOAT_EQ(t.rows[0].angle, 120.0f);
    EXPECT_FLOAT_EQ(t.rows[1].angle, -160.0f);
    // No segment columns: looked up in the empty segment, which this molecule lacks.
    EXPECT_EQ(mapAngleInfo(m.get(), &t, 0, 1), 0);
    angleTabFree(&t);

    // The table was just freed and is used for a second read, so it is nulled again first.
    angleTabNull(&t);
    const std::string withSeg =
        "VARS RESID_I ATOMNAME_I SEGNAME_I RESID_J ATOMNAME_J SEGNAME_J RESID_K ATOMNAME_K "
        "SEGNAME_K ANGLE\n"
        "FORMAT %d %s %s %d %s %s %d %s %s %f\n"
        "1 CA PROT 1 N PROT 1 C PROT 95\n"
        "1 CA PROT 1 N PROT 1 C PROT 9999\n";
    ASSERT_EQ(readAngle(write(m, "a.tab", withSeg).c_str(), &t, kindAngle), 0);
    // The row with target 9999 is mapped and measured like the other one; only the statistics
    // treat it differently.
    EXPECT_EQ(mapAngleInfo(m.get(), &t, 0, 1), 2);
    EXPECT_EQ(updateAngle(m.get(), &t), 2);
    // At N1 (-1,0,0): CA1 straight down, C1 along x: 90 degrees.
    EXPECT_NEAR(t.rows[0].current, 90.0, 1e-3);
    // The target is 95 and the measured angle 90, so the violation is 5.
    EXPECT_NEAR(t.rows[0].vio, 5.0, 1e-3);
    EXPECT_NEAR(t.rows[1].current, 90.0, 1e-3);
    float rms, chi2;
    int n;
    // The call returns 2, but n is 1: the row at 9999 is left out, and the rms is the 5 degrees of
    // the remaining row alone.
    EXPECT_EQ(getStatAngle(&t, &rms, &chi2, &n), 2);
    EXPECT_EQ(n, 1);
    EXPECT_NEAR(rms, 5.0, 1e-3);

    // A row built by hand on the stack, apart from the table. Its residues are 5, 6 and 7 and the
    // range is 6..10, so one atom lies outside. With a last argument of 3 the row is not chosen,
    // with 0 it is.
    AngleRow rows[1];
    angleNull(rows, 1);
    rows[0].res[0] = 5;
    rows[0].res[1] = 6;
    rows[0].res[2] = 7;
    EXPECT_EQ(selectAngle(rows, 1, 6, 10, 3), 0);
    EXPECT_EQ(selectAngle(rows, 1, 6, 10, 0), 1);
    angleTabFree(&t);
}

TEST(MolRadGyrTable, GroupNumbers) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    RadGyrTable t;
    radGyrTabNull(&t);
    // The notice about the group number comes from the reader, so the capture has to start before
    // the read.
    testing::internal::CaptureStderr();
    ASSERT_EQ(readRadGyr(write(m, "r.tab",
                               "VARS INDEX RESID ATOMNAME RG_TARGET\nFORMAT %d %d %s %f\n"
                               "3 1 CA 8.0\n"
                               "32 2 CA 8.0\n"
                               "3 3 CA 8.0\n")
                             .c_str(),
                         &t),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DYN Notice: Radius of Gyration ID too large.\n");
    // Group 32 is over the limit: the row is kept, but its group becomes 0.
    EXPECT_EQ(t.rows[1].index, 0);
    // Group 3 appears on two rows and group 0 on one, so the largest group has 2 rows.
    EXPECT_EQ(t.maxPerID, 2);
    // The row put into group 0 is still mapped to its atom, hence 3 and not 2.
    EXPECT_EQ(mapRadGyrInfo(m.get(), &t), 3);
    EXPECT_EQ(radGyrTallyID(&t, 3), 2);
    radGyrTabFree(&t);

    // A table without an INDEX column puts its rows into group 0.
    radGyrTabNull(&t);
    ASSERT_EQ(readRadGyr(write(m, "r.tab", "VARS RESID ATOMNAME\nFORMAT %d %s\n1 CA\n2 CA\n").c_str(), &t), 0);
    EXPECT_EQ(t.rows[0].index, 0);
    EXPECT_EQ(t.rows[1].index, 0);
    radGyrTabFree(&t);
}

// Two tables work together: the first names torsions by their atoms, the second lists Gaussians by
// name. Linking stores in each torsion row pointers to the Gaussians of the same name.
TEST(MolTorsionPotential, RowsLinkToTheirGaussians) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    DtTable dt;
    dtTabNull(&dt);
    ASSERT_EQ(readDT(write(m, "dt.tab",
                           "VARS NAME RESID_A ATOMNAME_A RESID_B ATOMNAME_B RESID_C ATOMNAME_C RESID_D "
                           "ATOMNAME_D RESID_E ATOMNAME_E\n"
                           "FORMAT %s %d %s %d %s %d %s %d %s %d %s\n"
                           "phipsi 1 C 2 N 2 CA 2 C 0 None\n"
                           "other 1 C 2 N 2 CA 2 XX 0 None\n")
                         .c_str(),
                     &dt, kindDt),
              0);
    // The second row asks for an atom XX that does not exist, so only one row is mapped.
    EXPECT_EQ(mapDTInfo(m.get(), &dt), 1);
    // The fifth atom, given as residue 0 and None, is not counted.
    EXPECT_EQ(dt.rows[0].atomCount, 4);
    EXPECT_EQ(dt.rows[1].mapped, 0);

    DtgTable dtg;
    dtgTabNull(&dtg);
    ASSERT_EQ(readDTG(write(m, "dtg.tab",
                            "VARS NAME DIM HEIGHT WIDTH_A CENTER_A\nFORMAT %s %d %f %f %f\n"
                            "PHIPSI 2 1.0 20 -60\n"
                            "phipsi 1 2.0 10 60\n"
                            "beta 1 1.0 10 120\n"
                            "phipsi 1 3.0 5 180\n")
                          .c_str(),
                      &dtg),
              0);
    EXPECT_EQ(dtg.rowCount, 4);
    // The reader stores the reciprocal of the width, 1 / 20 = 0.05. The second width has no
    // column, and its reciprocal is set to 0.
    EXPECT_FLOAT_EQ(dtg.rows[0].invWidth[0], 0.05f);
    EXPECT_EQ(dtg.rows[0].invWidth[1], 0.0f);
    // Here 0 is the result although three Gaussians were linked, so it is not a count like that of
    // mapDTInfo.
    EXPECT_EQ(mapDTGInfo(&dt, &dtg), 0);
    // Names are matched without regard to case: PHIPSI and both phipsi rows belong to "phipsi",
    // and beta does not.
    EXPECT_EQ(dt.rows[0].gaussCount, 3);
    // The three Gaussians have dimensions 2, 1 and 1; the torsion keeps 2, and the later rows do
    // not lower it.
    EXPECT_EQ(dt.rows[0].dim, 2);
    // The list keeps table order and skips beta, so its third entry is the fourth row. It points
    // into dtg's rows, which must therefore outlive every use of the link.
    EXPECT_EQ(dt.rows[0].gaussians[2], &dtg.rows[3]);
    EXPECT_EQ(dt.rows[1].gaussCount, 0);
    dtTabFree(&dt);
    dtgTabFree(&dtg);
}

// A single D column stands for both bounds, and a row may name four atoms I, J, K and L.
TEST(MolDsTable, BoundsFromTheTargetAndFourAtoms) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    DsTable t;
    dsTabNull(&t);
    ASSERT_EQ(readDS(write(m, "ds.tab",
                           "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K RESID_L "
                           "ATOMNAME_L D\nFORMAT %d %s %d %s %d %s %d %s %f\n"
                           "1 N 1 CA 2 N 2 CA 4.5\n")
                         .c_str(),
                     &t, kindDs),
              0);
    // 4.5 is exact in binary, so plain equality holds.
    EXPECT_EQ(t.rows[0].dLo, 4.5f);
    EXPECT_EQ(t.rows[0].dHi, 4.5f);
    EXPECT_EQ(mapDSInfo(m.get(), &t), 1);
    // Index 3 is the L atom, the CA of residue 2.
    EXPECT_EQ(t.rows[0].atom[3], findAtom(m.get(), 2, "CA", "A", "PROT"));
    dsTabFree(&t);
}

TEST(MolAcTable, TargetsDistancesAndSuperposition) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    AcTable t;
    acTabNull(&t);
    // N1 is at (-1,0,0): targets 0.5 and 1.5 away, not superimposed (FIXED 1).
    ASSERT_EQ(readAC(write(m, "ac.tab",
                           "VARS RESID ATOMNAME X Y Z D_LO D_HI FIXED\n"
                           "FORMAT %d %s %f %f %f %f %f %d\n"
                           "1 N -1.5 0 0 0 1 1\n"
                           "1 N -1 1.5 0 0 1 1\n")
                         .c_str(),
                     &t, kindAc),
              0);
    // Both rows give their target as coordinates, and both count as type 1.
    EXPECT_EQ(t.type1Count, 2);
    EXPECT_EQ(mapACInfo(m.get(), &t, 0, 1), 2);
    EXPECT_EQ(updateAC(m.get(), &t), 2);
    // The target at -1.5 lies 0.5 from the atom at -1, inside the bounds 0..1, so there is no
    // violation. The second target is 1.5 away and exceeds the upper bound by 0.5.
    EXPECT_NEAR(t.rows[0].dDiff, 0.5, 1e-5);
    EXPECT_EQ(t.rows[0].dVio, 0.0f);
    EXPECT_EQ(t.rows[0].status, statusOk);
    EXPECT_NEAR(t.rows[1].dVio, 0.5, 1e-5);
    EXPECT_EQ(t.rows[1].status, statusViolated);
    float rms;
    int nViolated, n;
    // The return value counts both rows, while nViolated holds only the second one.
    EXPECT_EQ(getStatAC(&t, &rms, &nViolated, &n), 2);
    EXPECT_EQ(nViolated, 1);
    // Both rows belong to residue 1, outside 5..9, so none is chosen; the active flag of row 0
    // still reads 1.
    EXPECT_EQ(selectAC(t.rows, t.rowCount, 5, 9), 0);
    EXPECT_EQ(t.rows[0].active, 1);
    acTabFree(&t);

    // N1, CA1, C1 turned by 90 degrees about z and moved: a fit with rotation
    // brings every target back onto its atom. Group 2 (not fitted) is worse.
    acTabNull(&t);
    // In the peptide CA1 lies one unit below N1 and C1 two units along x. In the targets CA lies
    // one unit along x from N and C two units up y: both offsets turned by the same 90 degrees.
    ASSERT_EQ(readAC(write(m, "ac.tab",
                           "VARS INDEX GROUP RESID ATOMNAME X Y Z D_LO D_HI FIXED\n"
                           "FORMAT %d %d %d %s %f %f %f %f %f %d\n"
                           "1 1 1 N 5 4 5 0 0.1 0\n"
                           "1 1 1 CA 6 4 5 0 0.1 0\n"
                           "1 1 1 C 5 6 5 0 0.1 0\n"
                           "1 2 1 N 9 9 9 0 0.1 1\n")
                         .c_str(),
                     &t, kindAc),
              0);
    // Mapping comes first, because the update measures from the atoms that the rows were linked
    // to.
    mapACInfo(m.get(), &t, 0, 1);
    updateAC(m.get(), &t);
    // The loop stops before row 3, the row of group 2, whose target at (9,9,9) is far from N1 and
    // not expected to fit.
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(t.rows[i].dDiff, 0.0, 1e-4) << i;
        EXPECT_EQ(t.rows[i].status, statusOk) << i;
    }
    const std::string out = m.dir().file("out.tab");
    writeAC(out.c_str(), &t, nullptr, 0);
    // Both totals are 4, so the row of group 2 is written too. The whole file is printed on
    // failure.
    EXPECT_TRUE(vltest::has(vltest::readText(out), "DATA N      4\nDATA NTOTAL 4\n")) << vltest::readText(out);
    acTabFree(&t);

    // Reference atoms: every row is of type 2 and the writer adds their columns.
    acTabNull(&t);
    ASSERT_EQ(readAC(write(m, "ac.tab",
                           "VARS RESID ATOMNAME RESID_I ATOMNAME_I FIXED\nFORMAT %d %s %d %s %d\n"
                           "1 N 2 N 2\n")
                         .c_str(),
                     &t, kindAc),
              0);
    // The table has no X, Y or Z; the RESID_I and ATOMNAME_I columns alone make the row refer to
    // another atom.
    EXPECT_EQ(t.rows[0].type, acTargetAtom);
    EXPECT_EQ(mapACInfo(m.get(), &t, 0, 1), 1);
    updateAC(m.get(), &t);
    EXPECT_NEAR(t.rows[0].dDiff, 0.0, 1e-5);  // one row moved onto its atom
    // The earlier output file is written again, so the text read next is that of this table.
    writeAC(out.c_str(), &t, nullptr, 0);
    EXPECT_TRUE(vltest::has(vltest::readText(out),
                            " RESID_I RESNAME_I ATOMNAME_I X Y Z D_LO D_HI D_DIFF D_VIO S W FC"
                            " TYPE STATUS\n"));
    acTabFree(&t);
}

}  // namespace
