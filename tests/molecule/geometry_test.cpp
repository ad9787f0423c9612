// Geometry of molecules against closed forms: distances, the tetrahedral
// angle, dihedrals built at known angles, bulk properties, the transform
// matrix, and setting phi, psi, omega and chi by turning one side of a bond.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "molecule/pdb.h"
#include "pdbfixture.h"

namespace {

using namespace vl;
using moltest::kPeptide;
using moltest::Molecule;

// atomNull gives the remaining fields a defined state; callers that need an element or the hetatm
// flag set them afterwards.
PdbAtom atomAt(float x, float y, float z, const char *name = "C") {
    PdbAtom a;
    atomNull(&a);
    a.x = x;
    a.y = y;
    a.z = z;
    pdbStrCpy(a.atomName, name);
    return a;
}

TEST(MolGeometry, DistancesAndAnglesOfAtoms) {
    // Centre and two corners of a regular tetrahedron: arccos(-1/3).
    const PdbAtom centre = atomAt(0, 0, 0), p = atomAt(1, 1, 1), q = atomAt(1, -1, -1);
    // The middle argument is the vertex. The two arms have dot product 1 - 1 - 1 = -1 and length
    // sqrt(3) each, hence -1/3 or about 109.47 degrees.
    EXPECT_NEAR(pdbAngle(&p, &centre, &q), std::acos(-1.0 / 3.0) * 180.0 / M_PI, 1e-3);
    EXPECT_NEAR(pdbDist(&p, &q), std::sqrt(8.0), 1e-6);
    // A missing atom gives distance 0, which cannot be told from two atoms at the same place. The
    // angle functions return the marker kPdbNoAngle instead.
    EXPECT_EQ(pdbDist(&p, nullptr), 0.0f);
    EXPECT_EQ(pdbAngle(&p, nullptr, &q), kPdbNoAngle);
    EXPECT_EQ(pdbDihedral(&p, &q, nullptr, &centre), kPdbNoAngle);

    // A dihedral of d degrees about z: A on x, D turned by d.
    for (double d : {60.0, -60.0, 180.0, 120.0}) {
        const double r = d * M_PI / 180.0;
        // The central bond runs from the origin along +z, so the dihedral is simply the angle
        // between the xy directions of the first and last atom, positive when turning from +x
        // towards +y.
        const PdbAtom a = atomAt(1, 0, 0), b = atomAt(0, 0, 0), c = atomAt(0, 0, 1),
                      e = atomAt(static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r)), 1);
        const float got = pdbDihedral(&a, &b, &c, &e);
        // +180 and -180 are the same angle, and rounding of the sine decides which one comes back,
        // so there the magnitude is compared. For the other angles the sign counts.
        EXPECT_NEAR(std::fabs(d) == 180.0 ? std::fabs(got) : got, d, 1e-3) << d;
    }
}

TEST(MolGeometry, PhiAndPsiOfTheBuiltPeptide) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    float phi = 0, psi = 0;
    // The result is a bit mask: 1 for phi, 2 for psi. 3 means both were found, 2 psi alone, and 0
    // neither.
    EXPECT_EQ(getPDBPhiPsi(m.get(), 2, "A", "PROT", &phi, &psi), 3);
    EXPECT_NEAR(phi, std::atan2(0.866, 0.5) * 180.0 / M_PI, 1e-3);
    EXPECT_NEAR(std::fabs(psi), 180.0, 0.01);
    // a1 to a8 are shared variables in which the call leaves the atoms it used. The last one is
    // the N of the following residue that closes psi, so they have to be read before the next call
    // replaces them.
    EXPECT_NE(a1, nullptr);
    EXPECT_STREQ(a8->atomName, "N");
    EXPECT_EQ(a8->resNum, 3);
    // Residue 1 has no preceding C: phi stays unset.
    EXPECT_EQ(getPDBPhiPsi(m.get(), 1, "A", "PROT", &phi, &psi), 2);
    // The output is overwritten with the marker, so the 60 degrees from residue 2 do not linger.
    EXPECT_EQ(phi, kPdbNoAngle);
    EXPECT_EQ(getPDBPhiPsi(m.get(), 4, "A", "PROT", &phi, &psi), 0);

    // The range is widened by one residue on each side because phi depends on the preceding C and
    // psi on the following N.
    updatePhiPsi(m.get(), 1, 1);  // refreshes residues 0 to 2
    EXPECT_NEAR(findRes(m.get(), 2, "A", "PROT")->phi, 60.0, 0.01);
    EXPECT_EQ(findRes(m.get(), 3, "A", "PROT")->phi, kPdbNoAngle);
}

TEST(MolGeometry, BulkPropertiesOfSelections) {
    Molecule m;
    ASSERT_EQ(m.readAll(moltest::joinLines(kPeptide)), 0);
    pdbClearSelection(m.get());
    // The value 5 is a tag, and the functions below work on the atoms that carry exactly this tag.
    m->atoms[1].selection = 5;  // CA (-1,-1,0)
    m->atoms[2].selection = 5;  // C (1,0,0)
    float mass = 0, x = 0, y = 0, z = 0, rg = 0;
    EXPECT_EQ(getPDBMass(m.get(), &mass, 5), 2);
    EXPECT_EQ(mass, 24.0f);
    // getPDBMass also stores the mass it assigned in each selected atom.
    EXPECT_EQ(m->atoms[1].mass, 12.0f);
    EXPECT_EQ(getPDBCenter(m.get(), &x, &y, &z, 5), 2);
    EXPECT_FLOAT_EQ(x, 0.0f);
    // Both atoms weigh 12, so the centre is the plain midpoint: y is (-1 + 0) / 2.
    EXPECT_FLOAT_EQ(y, -0.5f);
    EXPECT_EQ(getPDBRadGyr(m.get(), &rg, 5), 2);
    EXPECT_FLOAT_EQ(rg, std::sqrt(1.25f));  // half of sqrt(5)
    float x0, x1, y0, y1, z0, z1;
    EXPECT_EQ(getPDBExtent(m.get(), &x0, &x1, &y0, &y1, &z0, &z1, 5), 2);
    EXPECT_EQ(x0, -1.0f);
    EXPECT_EQ(x1, 1.0f);
    EXPECT_EQ(y0, -1.0f);
    // No atom has tag 99. The count is 0 and the centre is 0, not the NaN that a division by zero
    // mass would give.
    EXPECT_EQ(getPDBCenter(m.get(), &x, &y, &z, 99), 0);
    EXPECT_EQ(x, 0.0f);

    // CA without the hetatm flag is a carbon, not calcium, and the digit in front of 1HB does not
    // hide the hydrogen. HOH weighs 18, a whole water, although its element is O. Names that match
    // nothing, such as X or lower-case cb, fall back to radius 2.0 and mass 1.
    const struct {
        const char *name;
        const char *element;
        int hetatm;
        float radius;
        float mass;
    } atoms[] = {
        {"1HB", "", 0, 1.20f, 1},  {"CA", "", 0, 1.70f, 12},  {"OG", "", 0, 1.52f, 16}, {"SD", "", 0, 1.80f, 32},
        {"ZN", "ZN", 1, 2.0f, 65}, {"FE", "Fe", 1, 2.0f, 56}, {"B", "B", 1, 2.0f, 10},  {"X", "X", 1, 2.0f, 1},
        {"HOH", "O", 1, 1.5f, 18}, {"cb", "", 0, 2.0f, 1},
    };
    for (const auto &c : atoms) {
        PdbAtom a = atomAt(0, 0, 0, c.name);
        pdbStrCpy(a.element, c.element);
        a.hetatm = c.hetatm;
        EXPECT_EQ(getPDBVDWRadius(&a), c.radius) << c.name;
        EXPECT_EQ(getPDBAtomMass(&a), c.mass) << c.name;
    }
}

TEST(MolGeometry, CoordinateCopiesAndMismatches) {
    Molecule m, other;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    ASSERT_EQ(other.read(moltest::joinLines(kPeptide)), 0);
    other->atoms[0].x = 42.0f;
    // The first argument is the target. Both the current and the stored coordinates are copied, so
    // the restore below undoes the 42 that came from the other molecule.
    ASSERT_EQ(pdbCopy(m.get(), other.get()), 0);
    EXPECT_EQ(m->atoms[0].x, 42.0f);
    restorePDBCoords(m.get());  // the stored copy came along from the original file
    EXPECT_EQ(m->atoms[0].x, -1.0f);

    // Reading again leaves the second molecule with one atom, so the counts differ and pdbCopy
    // refuses with 1.
    ASSERT_EQ(other.read(kPeptide[0] + "\n"), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(pdbCopy(m.get(), other.get()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error (PDBCopy): Atom Count Mismatch.\n");
}

// The transform overwrites its arguments, which are local copies here. It applies the shared
// matrix that the preceding append calls have built up.
void expectPoint(float x, float y, float z, float ex, float ey, float ez) {
    pdb3dXYZTransform(&x, &y, &z);
    EXPECT_NEAR(x, ex, 1e-5);
    EXPECT_NEAR(y, ey, 1e-5);
    EXPECT_NEAR(z, ez, 1e-5);
}

// The append functions work on one matrix shared by the whole program, so each case starts with a
// reset; without it the steps of the case before would still apply.
TEST(MolTransform, StepsComposeInTheOrderAppended) {
    pdb3dResetFirst();
    // Only the second call is checked, since the first puts the shared state into a known
    // condition whatever ran earlier.
    EXPECT_EQ(pdb3dResetFirst(), 0);
    pdb3dReset();
    pdb3dAppendTranslation(1, 0, 0);
    pdb3dAppendZRotation0(90);
    // The origin is first moved to (1,0,0) and then turned to (0,1,0). With the steps swapped, as
    // in the next case, the rotation leaves the origin alone and it ends at (1,0,0).
    expectPoint(0, 0, 0, 0, 1, 0);
    pdb3dReset();
    pdb3dAppendZRotation0(90);
    pdb3dAppendTranslation(1, 0, 0);
    expectPoint(0, 0, 0, 1, 0, 0);
    pdb3dReset();
    pdb3dAppendXRotation0(90);
    expectPoint(0, 1, 0, 0, 0, 1);
    pdb3dReset();
    pdb3dAppendYRotation0(90);
    expectPoint(0, 0, 1, 1, 0, 0);
    pdb3dReset();
    pdb3dAppendRotation2(1, 1, 0, 1, 1, 1, 90);
    // The axis passes through (1,1) parallel to z. The point is 1 away along x, and a quarter turn
    // puts it 1 away along y.
    expectPoint(2, 1, 0, 1, 2, 0);
    Matrix4x4 before, after;
    pdb3dGet4x4(&before);
    // Two equal points give no axis direction, so the step must leave the matrix exactly as it
    // was.
    pdb3dAppendRotation2(1, 1, 1, 1, 1, 1, 45);
    pdb3dGet4x4(&after);
    for (int i = 0; i < 16; i++) EXPECT_EQ(before.m[i], after.m[i]);
    pdb3dReset();
    pdb3dAppendScale(2, 2, 2, 1, 1, 1);
    // The last three scale arguments are the fixed centre: (1,1,1) stays, and x = 2 becomes 1 + 2
    // * (2 - 1) = 3.
    expectPoint(1, 1, 1, 1, 1, 1);
    expectPoint(2, 1, 1, 3, 1, 1);
    pdb3dReset();
    pdb3dAppendZRotation1(1, 0, 0, 180);
    expectPoint(0, 0, 0, 2, 0, 0);
    pdb3dReset();
    pdb3dAppendRotation0(90, 0, 90);  // x first, then z
    // The x turn takes (0,1,0) to (0,0,1), which the z turn leaves in place. In the opposite order
    // the point would end at (-1,0,0).
    expectPoint(0, 1, 0, 0, 0, 1);
    expectPoint(1, 0, 0, 0, 1, 0);

    Matrix4x4 m;
    m4x4SetIdentity(&m);
    m4x4AppendTranslation(&m, 3, 4, 5);
    const float r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    m4x4CopyFrom3x3(&m, r);
    // Copying the 3x3 part keeps the translation. Storage is by rows, with the translation in
    // elements 3, 7 and 11, so transposing moves the 3 to element 12.
    EXPECT_EQ(m.m[3], 3.0f);
    EXPECT_EQ(m.m[1], -1.0f);
    Matrix4x4 t;
    m4x4Transpose(&t, &m);
    EXPECT_EQ(t.m[12], 3.0f);
}

TEST(MolTransform, AppliesToSelectedAtomsAndArrays) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    pdbClearSelection(m.get());
    m->atoms[0].selection = 2;
    pdb3dReset();
    pdb3dAppendTranslation(0, 0, 5);
    // The two numbers are an inclusive range of selection tags, and the result is the number of
    // atoms moved. The reversed range 3 to 1 matches nothing.
    EXPECT_EQ(pdb3dApplyTransform(m.get(), 2, 2), 1);
    EXPECT_EQ(m->atoms[0].z, 5.0f);
    EXPECT_EQ(pdb3dApplyTransform(m.get(), 3, 1), 0);
    // A zero shift returns the full atom count of 12 although no atom has tag 7. The real shift
    // that follows returns the 11 atoms with tag 0, because atom 0 carries tag 2.
    EXPECT_EQ(pdb3dApplyTranslation(m.get(), 7, 7, 0, 0, 0), 12);
    EXPECT_EQ(pdb3dApplyTranslation(m.get(), 0, 0, 1, 0, 0), 11);
    float xyz[6] = {0, 0, 0, 1, 1, 1};
    // The count is in points, so 2 covers six floats. The shared matrix still holds the shift of 5
    // along z.
    pdb3dCoordTransform(xyz, 2);
    EXPECT_EQ(xyz[2], 5.0f);
    EXPECT_EQ(xyz[5], 6.0f);
}

// A chain of n residues (N, HN, CA, HA, C, O), atoms on a helix-like spiral so
// that no four of them are coplanar; a second chain B of one residue.
std::string spiralPeptide(int n, const char *resName = "ALA") {
    const char *names[] = {"N", "HN", "CA", "HA", "C", "O"};
    const int onBackbone[] = {1, 0, 1, 0, 1, 0};
    std::string text;
    int serial = 0, k = 0;
    char line[128];
    for (int r = 1; r <= n; r++)
        for (int j = 0; j < 6; j++) {
            // Angle and height depend on k alone, and backbone atoms lie at radius 2, the others
            // at radius 3.
            const double t = 1.9 * k, rad = onBackbone[j] ? 2.0 : 3.0;
            // The reader expects fixed PDB columns, so the field widths matter: chain in column
            // 22, residue number in 23 to 26, x from column 31.
            snprintf(line, sizeof line, "ATOM  %5d  %-3s %-4sA%4d    %8.3f%8.3f%8.3f  1.00  0.00      PROT\n", ++serial,
                     names[j], resName, r, rad * std::cos(t), rad * std::sin(t), 1.5 * k);
            text += line;
            // k advances after a backbone atom, so the spoke written next shares angle and height
            // with the following backbone atom and sits 1 outside it: HN outside CA, HA outside C,
            // O outside the next N.
            if (onBackbone[j]) k++;
        }
    snprintf(line, sizeof line, "ATOM  %5d  CA  GLY B   1    %8.3f%8.3f%8.3f  1.00  0.00      PROT\n", ++serial, 20.0,
             0.0, 0.0);
    return text + line;
}

// Distances between neighbours in the file (bonds along chain A and the
// spokes to HN, HA and O) stay what they were.
void expectRigidSides(PdbMolecule *before, PdbMolecule *after) {
    // Both molecules must list their atoms in the same order. The step from chain A to chain B is
    // left out because that distance may change when A is turned.
    for (int i = 0; i + 1 < before->atomCount; i++)
        if (before->atoms[i + 1].chain[0] == 'A') {
            EXPECT_NEAR(pdbDist(&before->atoms[i], &before->atoms[i + 1]),
                        pdbDist(&after->atoms[i], &after->atoms[i + 1]), 2e-3)
                << i;
        }
}

TEST(MolAngles, SettingPhiAndPsiTurnsTheShorterHalf) {
    Molecule m, ref;
    ASSERT_EQ(m.read(spiralPeptide(9)), 0);
    // The reference is never turned and supplies the original positions and distances.
    ASSERT_EQ(ref.read(spiralPeptide(9)), 0);
    // Residues 1 to 9: mid 5. Residue 4 moves its N-terminal side.
    EXPECT_EQ(setPDBPhiPsi(m.get(), 4, "A", "PROT", -60, -45), 3);
    float phi = 0, psi = 0;
    EXPECT_EQ(getPDBPhiPsi(m.get(), 4, "A", "PROT", &phi, &psi), 3);
    EXPECT_NEAR(phi, -60.0, 0.05);
    EXPECT_NEAR(psi, -45.0, 0.05);
    PdbResidue *r4 = findRes(m.get(), 4, "A", "PROT");
    // Setting the angles also refreshes the values stored in the residue, so they agree with a
    // fresh measurement.
    EXPECT_NEAR(r4->phi, -60.0, 0.05);
    EXPECT_NEAR(r4->psi, -45.0, 0.05);
    expectRigidSides(ref.get(), m.get());
    // The far side of residue 6 on and chain B stay where they were.
    const PdbAtom *ca9 = findAtom(m.get(), 9, "CA", "A", "PROT");
    EXPECT_EQ(ca9->x, findAtom(ref.get(), 9, "CA", "A", "PROT")->x);
    EXPECT_EQ(findAtom(m.get(), 1, "CA", "B", "PROT")->x, 20.0f);
    EXPECT_NE(findAtom(m.get(), 1, "CA", "A", "PROT")->x, findAtom(ref.get(), 1, "CA", "A", "PROT")->x);

    // Residue 6 moves its C-terminal side.
    const float ca9x = ca9->x, ca1x = findAtom(m.get(), 1, "CA", "A", "PROT")->x;
    EXPECT_EQ(setPDBPhiPsi(m.get(), 6, "A", "PROT", 120, 150), 3);
    EXPECT_EQ(getPDBPhiPsi(m.get(), 6, "A", "PROT", &phi, &psi), 3);
    EXPECT_NEAR(phi, 120.0, 0.05);
    EXPECT_NEAR(psi, 150.0, 0.05);
    EXPECT_NE(ca9->x, ca9x);
    EXPECT_EQ(findAtom(m.get(), 1, "CA", "A", "PROT")->x, ca1x);
    EXPECT_EQ(findAtom(m.get(), 1, "CA", "B", "PROT")->x, 20.0f);
    expectRigidSides(ref.get(), m.get());

    // The first residue has no preceding C: only psi is set.
    EXPECT_EQ(setPDBPhiPsi(m.get(), 1, "A", "PROT", -60, 100), 2);
    // Residue 12 does not exist, so nothing is set and the mask is 0.
    EXPECT_EQ(setPDBPhiPsi(m.get(), 12, "A", "PROT", -60, 100), 0);

    float omega = 0;
    EXPECT_EQ(setPDBOmega(m.get(), 7, "A", "PROT", 175), 1);
    EXPECT_EQ(getPDBOmega(m.get(), 7, "A", "PROT", &omega), 1);
    EXPECT_NEAR(omega, 175.0, 0.05);
    // Omega spans the bond to the preceding residue, which residue 1 lacks; the output then gets
    // the marker in place of the earlier 175.
    EXPECT_EQ(getPDBOmega(m.get(), 1, "A", "PROT", &omega), 0);
    EXPECT_EQ(omega, kPdbNoAngle);
    expectRigidSides(ref.get(), m.get());
}

TEST(MolAngles, VirtualTorsionAndBend) {
    Molecule m;
    ASSERT_EQ(m.read(spiralPeptide(5)), 0);
    float alpha = 0, kappa = 0;
    // The torsion of residue i uses the CA atoms i-1 to i+2. Residue 2 needs 1 to 4, while residue
    // 4 would need a residue 6 that the chain of five does not have.
    EXPECT_EQ(getPDBAlpha(m.get(), 2, "A", "PROT", &alpha), 1);
    EXPECT_FLOAT_EQ(alpha,
                    pdbDihedral(findAtom(m.get(), 1, "CA", "A", "PROT"), findAtom(m.get(), 2, "CA", "A", "PROT"),
                                findAtom(m.get(), 3, "CA", "A", "PROT"), findAtom(m.get(), 4, "CA", "A", "PROT")));
    EXPECT_EQ(getPDBAlpha(m.get(), 4, "A", "PROT", &alpha), 0);
    // The bend uses the CA atoms i-2, i and i+2, and leaves the last of them in the shared a3.
    // Residue 2 fails because there is no residue 0.
    EXPECT_EQ(getPDBKappa(m.get(), 3, "A", "PROT", &kappa), 1);
    EXPECT_EQ(a3, findAtom(m.get(), 5, "CA", "A", "PROT"));
    EXPECT_EQ(getPDBKappa(m.get(), 2, "A", "PROT", &kappa), 0);
}

// A valine: backbone and side chain with CG1 turned off the N-CA-CB plane.
const char *kValine =
    "ATOM      1  N   VAL A   1       1.000   0.000   0.000  1.00  0.00      PROT\n"
    "ATOM      2  CA  VAL A   1       0.000   0.000   0.000  1.00  0.00      PROT\n"
    "ATOM      3  C   VAL A   1      -0.500  -1.000   0.000  1.00  0.00      PROT\n"
    "ATOM      4  CB  VAL A   1       0.000   0.000   1.500  1.00  0.00      PROT\n"
    "ATOM      5  CG1 VAL A   1       1.000   0.000   2.000  1.00  0.00      PROT\n"
    "ATOM      6  CG2 VAL A   1      -0.500   0.866   2.000  1.00  0.00      PROT\n"
    "ATOM      7 HG11 VAL A   1       1.500   0.500   2.500  1.00  0.00      PROT\n";

TEST(MolAngles, ChiAnglesFromTheDefinitionTable) {
    Molecule m;
    ASSERT_EQ(m.read(kValine), 0);
    float values[kPdbChiMax];
    const ChiDef *defs[kPdbChiMax];
    int count = -1;
    // chi1 = N CA CB CG1: N and CG1 both on +x, so 0 degrees.
    EXPECT_EQ(getPDBChi(m.get(), 1, "A", "PROT", values, defs, nullptr, &count), 1 | 2);
    // Three definitions exist for valine, and count includes the one whose atoms are missing. The
    // mask has bits for chi1 and chi2 alone, so test the mask or the marker before using a value.
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(values[0], 0.0, 1e-3);
    EXPECT_EQ(values[2], kPdbNoAngle);  // no HG21
    EXPECT_EQ(defs[1]->chi, 2);

    const int order[] = {3, 1};
    // With a list of wanted angles, count goes in as the length of the list and comes back as the
    // number of entries filled. Results follow the order of the list, not of the table.
    count = 2;
    getPDBChi(m.get(), 1, "A", "PROT", values, defs, order, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(defs[0]->chi, 3);
    EXPECT_EQ(defs[1]->chi, 1);
    const int four[] = {4};
    count = 1;
    // Valine has no chi4, so the request yields no entry at all, unlike chi3, which is defined but
    // lacks an atom.
    EXPECT_EQ(getPDBChi(m.get(), 1, "A", "PROT", values, defs, four, &count), 0);
    EXPECT_EQ(count, 0);

    const float n2cg1 = pdbDist(&m->atoms[0], &m->atoms[4]);
    const float targets[] = {-60};
    const int chi1[] = {1};
    testing::internal::CaptureStderr();
    EXPECT_EQ(setPDBChi(m.get(), 1, "A", "PROT", targets, chi1, 1), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The residue has no HN. That is reported on stderr, but the turn is still carried out and the
    // call returns 1.
    EXPECT_TRUE(vltest::has(err, "DynSetChi Error finding 1 HN\n")) << err;
    count = 1;
    getPDBChi(m.get(), 1, "A", "PROT", values, defs, chi1, &count);
    EXPECT_NEAR(values[0], -60.0, 0.05);
    // Turning about CA-CB has to change the distance from N to CG1 while the bond CB-CG1 keeps its
    // length, sqrt(1 + 0.25).
    EXPECT_NE(pdbDist(&m->atoms[0], &m->atoms[4]), n2cg1);
    EXPECT_NEAR(pdbDist(&m->atoms[3], &m->atoms[4]), std::sqrt(1.25), 1e-3);  // CB-CG1 kept
    EXPECT_EQ(m->atoms[0].x, 1.0f);                                           // N stays
    // No atoms are left selected after the turn.
    EXPECT_EQ(pdbSelectCount(m.get()), 0);

    Molecule gly;
    ASSERT_EQ(gly.read(kPeptide[4] + "\n"), 0);
    count = -1;
    EXPECT_EQ(getPDBChi(gly.get(), 2, "A", "PROT", values, defs, nullptr, &count), 0);
    // Glycine has no side-chain angles, so count is set to 0 and the initial -1 does not survive.
    EXPECT_EQ(count, 0);
}

TEST(MolAngles, NucleotideChiPicksThePurineOrPyrimidineAtoms) {
    const std::string base =
        "ATOM      1  O4' CYT A   1       1.000   0.000   0.000  1.00  0.00      PROT\n"
        "ATOM      2  C1' CYT A   1       0.000   0.000   0.000  1.00  0.00      PROT\n"
        "ATOM      3  N1  CYT A   1       0.000   0.000   1.000  1.00  0.00      PROT\n"
        "ATOM      4  C2  CYT A   1       0.000   1.000   1.000  1.00  0.00      PROT\n";
    Molecule m;
    ASSERT_EQ(m.read(base), 0);
    float out[12];
    EXPECT_EQ(getPDBNAAngles(m.get(), 1, "A", "PROT", &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6],
                             &out[7], &out[8], &out[9], &out[10], &out[11]),
              64);
    // For cytosine the angle runs over O4', C1', N1 and C2. It is the seventh output, hence bit 64
    // in the mask; the first output, lacking its atoms, gets the marker.
    EXPECT_NEAR(out[6], 90.0, 1e-3);
    EXPECT_EQ(out[0], kPdbNoAngle);
}

}  // namespace
