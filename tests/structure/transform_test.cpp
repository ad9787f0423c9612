// Rigid-body moves through dynTransform, dynTranslate and dynRotate,
// checked on atoms at known places.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>

#include "enginefixture.h"

using shelltest::numbers;
using shelltest::runScript;
using structtest::Atom;
using structtest::pdbText;
using structtest::writeFile;

namespace {

// Entry 0 lies at (1, 0, 0) and entry 1 at (0, 1, 1); the expected coordinates in the first two
// tests are worked out from these places.
const std::vector<Atom> kTwo = {{"CA", "ALA", 1, 1, 0, 0}, {"CB", "ALA", 1, 0, 1, 1}};

// Each use adds exactly one output line, so inserting one shifts the indices the tests use into
// the output. The lrange drops the value that dynGetCoord returns after x, y and z.
std::string coords(int entry) {
    return "puts [lrange [dynGetCoord -src $m -atomEntry " + std::to_string(entry) + "] 0 2]\n";
}

TEST(DynTransform, ComposedStepsTheirInverseAndTheMatrix) {
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(kTwo));
    const auto r =
        runScript(dir,
                  "set m [dynRead -in p.pdb]\n"
                  // Translate by 1 along x, then turn 90 degrees about z.
                  "puts [dynTransform -src $m -reset -all -tx 1 -rz 90 -apply]\n" +
                      coords(0) + "puts [dynTransform -src $m -reset -all -tx 1 -rz 90 -inv -apply]\n" + coords(0) +
                      // Two 30 degree steps about x composed, applied at once.
                      "dynTransform -reset -rx 30\n"
                      "dynTransform -rx 30\n"
                      "dynTransform -src $m -all -apply\n" +
                      coords(1) +
                      "puts [llength [dynTransform -verb]]\n"
                      "puts [catch {dynTransform -src $m -m {1 2 3 4 5 6 7 8 9 10 11 12} -apply}]\n"
                      "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 7u) << r.out;
    // The answer of -apply equals the number of atoms in kTwo.
    EXPECT_EQ(lines[0], "2");
    // Order matters here: (1, 0, 0) is shifted to (2, 0, 0) and then turned to (0, 2, 0). Turning
    // first would give (1, 1, 0).
    const auto a = numbers(lines[1]);
    EXPECT_NEAR(a.at(0), 0, 1e-5);
    EXPECT_NEAR(a.at(1), 2, 1e-5);
    EXPECT_NEAR(a.at(2), 0, 1e-5);
    // The inverse has to undo the steps in reverse: (0, 2, 0) turns back to (2, 0, 0) and then
    // shifts to (1, 0, 0). Negating each step but keeping the order would end at (2, 1, 0).
    const auto back = numbers(lines[3]);
    EXPECT_NEAR(back.at(0), 1, 1e-5);
    EXPECT_NEAR(back.at(1), 0, 1e-5);
    EXPECT_NEAR(back.at(2), 0, 1e-5);
    // (0, 1, 1) turned by 60 degrees about x.
    const auto c = numbers(lines[4]);
    // Cosine and sine of 60 degrees, giving y = -0.366 and z = 1.366. If only one of the two 30
    // degree steps were kept, y would be +0.366.
    const double cs = 0.5, sn = std::sqrt(3.0) / 2;
    EXPECT_NEAR(c.at(0), 0, 1e-5);
    EXPECT_NEAR(c.at(1), cs * 1 - sn * 1, 1e-5);
    EXPECT_NEAR(c.at(2), sn * 1 + cs * 1, 1e-5);
    // Sixteen matrix values and one more word, which the next test reads at index 16.
    EXPECT_EQ(lines[5], "17");
    // Twelve values make neither a 3x3 nor a 4x4 matrix, so the call raises a Tcl error; because
    // the script catches it, the exit status is still 0.
    EXPECT_EQ(lines[6], "1");
    EXPECT_NE(r.err.find("VANTIX Transform Error: -m must have 9 or 16 values."), std::string::npos);
}

// All steps act on the same molecule, so each expected place starts from where the step before
// left the atoms.
TEST(DynTransform, TranslateRotateAndCentre) {
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(kTwo));
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "dynTransform -src $m -all -reset\n"
                             "set v [dynTranslate -src $m -tx 2 -inv -verb]\n"
                             "puts \"[lindex $v 3] [lindex $v 16]\"\n" +
                                 coords(0) + "dynRotate -src $m -ry 90\n" + coords(1) +
                                 "dynTranslate -src $m -center\n" + coords(0) + coords(1) + "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    // Index 3 is the x translation of the row-major 4x4 matrix, negated by -inv; index 16 equals
    // the number of atoms.
    EXPECT_EQ(numbers(lines[0]), (std::vector<double>{-2, 2}));
    // The atom has moved from x = 1 to x = -1 although the command carries no -apply, unlike
    // dynTransform above.
    const auto a = numbers(lines[1]);
    EXPECT_NEAR(a.at(0), -1, 1e-5);
    // (-2, 1, 1) turned 90 degrees about y: (z, y, -x) = (1, 1, 2).
    const auto b = numbers(lines[2]);
    EXPECT_NEAR(b.at(0), 1, 1e-5);
    EXPECT_NEAR(b.at(1), 1, 1e-5);
    EXPECT_NEAR(b.at(2), 2, 1e-5);
    // Centred: the two atoms lie opposite each other about the origin.
    const auto c0 = numbers(lines[3]), c1 = numbers(lines[4]);
    // Before centring the atoms are at (0, 0, 1) and (1, 1, 2), with their midpoint at (0.5, 0.5,
    // 1.5). Subtracting it leaves (-0.5, -0.5, -0.5) and (0.5, 0.5, 0.5), which cancel on each
    // axis.
    for (int k = 0; k < 3; k++) EXPECT_NEAR(c0.at(k) + c1.at(k), 0, 1e-5);
}

// No molecule is involved: the matrix itself persists from call to call, so the order of the
// script lines decides what the later ones report.
TEST(CoordTransform, ComposesAndReportsTheCurrentMatrix) {
    vltest::TempDir dir;
    const auto r = runScript(dir,
                             "puts [coordTransform -reset -m {0 -1 0 1 0 0 0 0 1} -verb]\n"
                             "coordTransform -reset -tx 1 -rx 90\n"
                             "puts [coordTransform -inv -tx 1 -rx 90 -verb]\n"
                             "puts <[coordTransform -tx 3 -verb -noverb]>\n"
                             "puts [catch {coordTransform -m {1 2 3 4 5 6 7 8 9 10 11 12} -verb}]\n"
                             "puts [coordTransform -reset -noreset -rx 10 -psi 0 -verb]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    // The nine values fill the upper left 3x3 block, row by row, with zero translation and a last
    // row of 0 0 0 1.
    EXPECT_EQ(numbers(lines[0]), (std::vector<double>{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // Forward then inverse: the identity.
    const auto id = numbers(lines[1]);
    ASSERT_EQ(id.size(), 16u);
    // In a row-major 4x4 matrix the diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; i++) EXPECT_NEAR(id[i], i % 5 == 0 ? 1 : 0, 1e-5) << i;
    // The later -noverb cancels -verb, so nothing is returned, yet the shift by 3 is still
    // composed into the matrix and is needed by the last call.
    EXPECT_EQ(lines[2], "<>");
    // The rejected matrix must leave the current one untouched, since the next call still expects
    // just the shift by 3.
    EXPECT_EQ(lines[3], "1");
    // "-noreset" keeps the translation by 3 composed above; "-psi" 0 wins
    // over "-rx" 10, so no rotation is added.
    const auto kept = numbers(lines[4]);
    ASSERT_EQ(kept.size(), 16u);
    EXPECT_NEAR(kept[3], 3, 1e-5);
    // Index 5 holds the cosine of a turn about x; a turn by 10 degrees would make it about 0.985.
    EXPECT_NEAR(kept[5], 1, 1e-6);
    EXPECT_NE(r.err.find("VANTIX Transform Error: -m must have 9 or 16 values."), std::string::npos);
}

// Rz(phi)·Ry(theta)·Rx(psi) from the elementary rotations (degrees), row by row.
using Mat3 = std::array<double, 9>;

// Row-major product a·b; applied to a column vector, b acts first. The braces on c matter because
// the loop adds into its elements.
Mat3 mul(const Mat3 &a, const Mat3 &b) {
    Mat3 c{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++) c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return c;
}

// Turns about x first, then y, then z. It is computed apart from the engine, so the DynEuler tests
// have a reference of their own; rotation(0, 0, 90) takes (1, 0, 0) to (0, 1, 0).
Mat3 rotation(double psi, double theta, double phi) {
    const double d = std::acos(-1.0) / 180;
    const double cx = std::cos(psi * d), sx = std::sin(psi * d), cy = std::cos(theta * d), sy = std::sin(theta * d);
    const double cz = std::cos(phi * d), sz = std::sin(phi * d);
    const Mat3 rx{1, 0, 0, 0, cx, -sx, 0, sx, cx}, ry{cy, 0, sy, 0, 1, 0, -sy, 0, cy},
        rz{cz, -sz, 0, sz, cz, 0, 0, 0, 1};
    return mul(rz, mul(ry, rx));
}

std::string matrixText(const Mat3 &m) {
    std::string text;
    char word[32];
    for (double v : m) {
        snprintf(word, sizeof word, "%s%.9f", text.empty() ? "" : " ", v);
        text += word;
    }
    return text;
}

TEST(DynEuler, MatrixToAnglesReproducesTheRotationAndTurnsAtomsAlike) {
    vltest::TempDir dir;
    const std::vector<Atom> atoms = {{"CA", "ALA", 1, 1.5, -0.5, 2.0}, {"CB", "ALA", 1, -1.0, 2.5, 0.75}};
    writeFile(dir, "p.pdb", pdbText(atoms));
    // Rotations in general position, near a gimbal lock and a half turn.
    const std::vector<std::array<double, 3>> cases = {{20, -35, 110}, {-150, 89.5, 30}, {0, 0, 180}};
    // The stored coordinates are restored before each case; without that the rotations would pile
    // up from one case to the next.
    std::string script = "set m [dynRead -in p.pdb]\ndynStore $m\n";
    for (const auto &c : cases) {
        // The result starts with the number of solutions, followed by three angles for each, so
        // words 1 to 3 are the first solution in the order x, y, z. Every case prints three lines:
        // the angles and the two atoms.
        script += "set e [dynEuler {" + matrixText(rotation(c[0], c[1], c[2])) + "}]\nputs $e\n";
        // The first solution given to dynRotate, on the stored coordinates.
        script += "dynRestore $m\ndynRotate -src $m -all -rx [lindex $e 1] -ry [lindex $e 2] -rz [lindex $e 3]\n" +
                  coords(0) + coords(1);
    }
    const auto r = runScript(dir, script + "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 3 * cases.size()) << r.out;
    for (size_t k = 0; k < cases.size(); k++) {
        const Mat3 want = rotation(cases[k][0], cases[k][1], cases[k][2]);
        const auto e = numbers(lines[3 * k]);
        ASSERT_GE(e.size(), 4u) << lines[3 * k];
        const int n = static_cast<int>(e[0]);
        ASSERT_GE(n, 1);
        // Two solutions, for example, make 1 + 3 * 2 = 7 words.
        ASSERT_EQ(e.size(), 1u + 3u * n) << lines[3 * k];
        for (int s = 0; s < n; s++) {
            // Matrices are compared, not angles, because different triples can describe one
            // rotation: (0, 0, 180) and (180, 180, 0) both give the half turn about z.
            const Mat3 got = rotation(e[1 + 3 * s], e[2 + 3 * s], e[3 + 3 * s]);
            for (int i = 0; i < 9; i++) EXPECT_NEAR(got[i], want[i], 2e-4) << "case " << k << " solution " << s;
        }
        for (int a = 0; a < 2; a++) {
            const double x[3] = {atoms[a].x, atoms[a].y, atoms[a].z};
            const auto p = numbers(lines[3 * k + 1 + a]);
            ASSERT_EQ(p.size(), 3u);
            // Row i of the matrix times the original position, with no offset: dynRotate must turn
            // about the origin, not about the centre of the atoms.
            for (int i = 0; i < 3; i++)
                EXPECT_NEAR(p[i], want[3 * i] * x[0] + want[3 * i + 1] * x[1] + want[3 * i + 2] * x[2], 2e-3)
                    << "case " << k << " atom " << a;
        }
    }
}

TEST(DynEuler, MappingBetweenTwoOrientationsAndTheBadWords) {
    vltest::TempDir dir;
    const Mat3 m = rotation(25, -40, 70);
    char m4[512];
    // The rotation rows are interleaved with a translation of (5, -3, 2) in the fourth column,
    // which must not influence the angles.
    snprintf(m4, sizeof m4, "%.9f %.9f %.9f 5 %.9f %.9f %.9f -3 %.9f %.9f %.9f 2 0 0 0 1", m[0], m[1], m[2], m[3], m[4],
             m[5], m[6], m[7], m[8]);
    // In the catch lines Tcl substitutes from left to right, so $e is read after catch has set it,
    // and each line shows the return code and then the message.
    const auto r = runScript(dir, std::string("puts [dynEuler {10 20 30} {-35 15 120}]\n"
                                              "puts [dynEuler {12.5 -60 44} {12.5 -60 44}]\n"
                                              "puts <[dynEuler {1 2 3} {4 5 6} {7 8 9}]>\n"
                                              "puts <[dynEuler]>\n"
                                              "puts [dynEuler {") +
                                      m4 +
                                      "}]\n"
                                      "puts [catch {dynEuler {1 2 3 4 5 6 7 8}} e]<$e>\n"
                                      "puts [catch {dynEuler {1 2} {4 5 6}} e]<$e>\n"
                                      "puts [catch {dynEuler {1 2 3} {4 5 x}} e]<$e>\n"
                                      "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 8u) << r.out;
    // C with R(C)·R(A) = R(B).
    const auto c = numbers(lines[0]);
    // A mapping is a bare triple, without the leading solution count of the matrix form.
    ASSERT_EQ(c.size(), 3u);
    const Mat3 onto = mul(rotation(c[0], c[1], c[2]), rotation(10, 20, 30)), b = rotation(-35, 15, 120);
    for (int i = 0; i < 9; i++) EXPECT_NEAR(onto[i], b[i], 2e-4) << i;
    for (double v : numbers(lines[1])) EXPECT_NEAR(v, 0, 0.005);
    // Needed beside the loop above, which would check nothing if the list were empty.
    EXPECT_EQ(numbers(lines[1]).size(), 3u);
    // Three lists, or none at all, fit neither form; both calls answer with an empty string and
    // raise no error.
    EXPECT_EQ(lines[2], "<>");
    EXPECT_EQ(lines[3], "<>");
    // The 4x4 text: the rotation part alone decides.
    const auto e = numbers(lines[4]);
    ASSERT_GE(e.size(), 4u);
    const Mat3 back = rotation(e[1], e[2], e[3]);
    for (int i = 0; i < 9; i++) EXPECT_NEAR(back[i], m[i], 2e-4) << i;
    // Eight matrix values, a list of two angles and a word that is no number each raise an error
    // with an empty message; the explanation goes to standard error instead.
    EXPECT_EQ(lines[5], "1<>");
    EXPECT_EQ(lines[6], "1<>");
    EXPECT_EQ(lines[7], "1<>");
    EXPECT_NE(r.err.find("DYN Euler Error: rotation matrix should have 9 or 16 values."), std::string::npos);
    EXPECT_NE(r.err.find("DYN Euler Error: euler list should have 3 values."), std::string::npos);
    EXPECT_NE(r.err.find("Return Mapping of Euler Rotation B Onto A:\n dynEuler eulerAnglesA eulerAnglesB"),
              std::string::npos);
}

}  // namespace
