// Superposition of a molecule onto a rotated and shifted copy of itself,
// run through dynAlign.
#include <gtest/gtest.h>

#include <cmath>

#include "enginefixture.h"

using shelltest::numbers;
using shelltest::runScript;
using structtest::Atom;
using structtest::pdbText;
using structtest::writeFile;

namespace {

const std::vector<Atom> kRef = {
    {"N", "ALA", 1, 0.3, -0.2, 0.1}, {"CA", "ALA", 1, 1.6, 0.4, -0.3}, {"C", "ALA", 1, 2.1, 1.9, 0.2},
    {"O", "ALA", 1, 3.4, 2.2, 1.5},  {"N", "GLY", 2, 1.4, 2.8, -0.7},  {"CA", "GLY", 2, 1.9, 4.1, -1.1},
    {"C", "GLY", 2, 0.7, 5.0, -1.6},
};

// The reference turned by 30 degrees about z and moved by (1, 2, 3).
std::vector<Atom> movedCopy() {
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    std::vector<Atom> out = kRef;
    for (Atom &a : out) {
        const double x = a.x, y = a.y;
        a.x = c * x - s * y + 1;
        a.y = s * x + c * y + 2;
        a.z += 3;
    }
    return out;
}

TEST(DynAlign, RecoversTheRigidMotionOfACopy) {
    vltest::TempDir dir;
    writeFile(dir, "r.pdb", pdbText(kRef));
    writeFile(dir, "t.pdb", pdbText(movedCopy()));
    const auto r = runScript(dir,
                             "set a [dynRead -in r.pdb]\n"
                             "set b [dynRead -in t.pdb]\n"
                             "puts [dynAlign -refSrc $a -aSrc $b -max -list]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = numbers(r.out);
    ASSERT_EQ(v.size(), 22u) << r.out;
    // The fit maps the copy back: rotation -30 degrees about z, and the
    // translation -R^-1 (1, 2, 3).
    EXPECT_NEAR(v[0], 0, 0.05);
    EXPECT_NEAR(v[1], 0, 0.05);
    EXPECT_NEAR(v[2], -30, 0.05);
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    EXPECT_NEAR(v[3], -(c * 1 + s * 2), 0.01);
    EXPECT_NEAR(v[4], -(-s * 1 + c * 2), 0.01);
    EXPECT_NEAR(v[5], -3, 0.01);
    EXPECT_EQ(v[6], 6);  // N, CA, C of both residues; O is not paired
    EXPECT_LT(v[7], 0.005);
    EXPECT_LT(v[8], 0.005);
    // Pairs by atom entry, O (entry 3) left out, then their count.
    const std::vector<double> pairs(v.begin() + 9, v.end());
    EXPECT_EQ(pairs, (std::vector<double>{0, 0, 1, 1, 2, 2, 4, 4, 5, 5, 6, 6, 6}));
}

// A fit of no pairs is no fit: neither a perfect one nor a silent nothing.
TEST(DynAlign, NoPairedAtomsIsAnError) {
    vltest::TempDir dir;
    writeFile(dir, "r.pdb", pdbText(kRef));
    writeFile(dir, "t.pdb", pdbText(movedCopy()));
    const auto r = runScript(dir,
                             "set a [dynRead -in r.pdb]\n"
                             "set b [dynRead -in t.pdb]\n"
                             "puts [catch {dynAlign -refSrc $a -aSrc $b -atom XX}]\n"
                             "puts [catch {dynAlign -refSrc $a -aSrc $b -r1 50 -rN 60}]\n"
                             "puts [catch {dynAlign -refSrc $a -aSrc $b}]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shelltest::lines(r.out), std::vector<std::string>({"1", "1", "0"})) << r.err;
    EXPECT_NE(r.err.find("dynAlign Error: no atoms were paired for the fit.\n"), std::string::npos) << r.err;
}

TEST(DynAlign, ApplyMovesTheCopyOntoTheReference) {
    vltest::TempDir dir;
    writeFile(dir, "r.pdb", pdbText(kRef));
    writeFile(dir, "t.pdb", pdbText(movedCopy()));
    const auto r = runScript(dir,
                             "set a [dynRead -in r.pdb]\n"
                             "set b [dynRead -in t.pdb]\n"
                             "puts [dynAlign -refSrc $a -aSrc $b -fixed -atom *]\n"
                             "dynAlign -refSrc $a -aSrc $b -apply\n"
                             "puts [dynAlign -refSrc $a -aSrc $b -fixed -atom * -max]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    const auto before = numbers(lines[0]);
    const auto after = numbers(lines[1]);
    ASSERT_EQ(before.size(), 8u);
    ASSERT_EQ(after.size(), 9u);
    // Fixed: no motion at all, the RMS of the raw coordinates.
    double sum = 0;
    const auto moved = movedCopy();
    for (size_t i = 0; i < kRef.size(); i++)
        sum += std::pow(kRef[i].x - moved[i].x, 2) + std::pow(kRef[i].y - moved[i].y, 2) +
               std::pow(kRef[i].z - moved[i].z, 2);
    for (int k = 0; k < 6; k++) EXPECT_EQ(before[k], 0);
    EXPECT_EQ(before[6], 7);
    EXPECT_NEAR(before[7], std::sqrt(sum / 7), 1e-3);
    // After applying the fit every atom, O included, lies on the reference.
    EXPECT_EQ(after[6], 7);
    EXPECT_LT(after[7], 0.01);
    EXPECT_LT(after[8], 0.01);
}

TEST(DynAlign, TranslationOnlyAndDistanceMatrix) {
    vltest::TempDir dir;
    writeFile(dir, "r.pdb", pdbText(kRef));
    writeFile(dir, "t.pdb", pdbText(movedCopy()));
    const auto r = runScript(dir,
                             "set a [dynRead -in r.pdb]\n"
                             "set b [dynRead -in t.pdb]\n"
                             "puts [dynAlign -refSrc $a -aSrc $b -norot -atom CA]\n"
                             "puts [dynAlign -refSrc $a -aSrc $b -matrix]\n"
                             "puts <[dynAlign -refSrc $a -aSrc 999]>\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    const auto t = numbers(lines[0]);
    ASSERT_EQ(t.size(), 8u);
    const auto moved = movedCopy();
    // The two CA atoms: translation = centroid difference.
    const double dx = (kRef[1].x + kRef[5].x - moved[1].x - moved[5].x) / 2;
    const double dy = (kRef[1].y + kRef[5].y - moved[1].y - moved[5].y) / 2;
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[2], 0);
    EXPECT_NEAR(t[3], dx, 1e-3);
    EXPECT_NEAR(t[4], dy, 1e-3);
    EXPECT_NEAR(t[5], -3, 1e-3);
    EXPECT_EQ(t[6], 2);
    // Distance matrices of a rigid copy agree; the angles stay at the start.
    const auto m = numbers(lines[1]);
    ASSERT_EQ(m.size(), 8u);
    EXPECT_EQ(m[0], 45);
    EXPECT_EQ(m[1], 45);
    EXPECT_EQ(m[2], 45);
    EXPECT_EQ(m[6], 6);
    EXPECT_LT(m[7], 1e-3);
    EXPECT_EQ(lines[2], "<>");
}

}  // namespace
