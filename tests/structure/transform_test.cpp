// Rigid-body moves through dynTransform, dynTranslate and dynRotate,
// checked on atoms at known places.
#include <gtest/gtest.h>

#include "enginefixture.h"

using shelltest::numbers;
using shelltest::runScript;
using structtest::Atom;
using structtest::pdbText;
using structtest::writeFile;

namespace {

const std::vector<Atom> kTwo = {{"CA", "ALA", 1, 1, 0, 0}, {"CB", "ALA", 1, 0, 1, 1}};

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
    EXPECT_EQ(lines[0], "2");
    const auto a = numbers(lines[1]);
    EXPECT_NEAR(a.at(0), 0, 1e-5);
    EXPECT_NEAR(a.at(1), 2, 1e-5);
    EXPECT_NEAR(a.at(2), 0, 1e-5);
    const auto back = numbers(lines[3]);
    EXPECT_NEAR(back.at(0), 1, 1e-5);
    EXPECT_NEAR(back.at(1), 0, 1e-5);
    EXPECT_NEAR(back.at(2), 0, 1e-5);
    // (0, 1, 1) turned by 60 degrees about x.
    const auto c = numbers(lines[4]);
    const double cs = 0.5, sn = std::sqrt(3.0) / 2;
    EXPECT_NEAR(c.at(0), 0, 1e-5);
    EXPECT_NEAR(c.at(1), cs * 1 - sn * 1, 1e-5);
    EXPECT_NEAR(c.at(2), sn * 1 + cs * 1, 1e-5);
    EXPECT_EQ(lines[5], "17");
    EXPECT_EQ(lines[6], "1");
    EXPECT_NE(r.err.find("VANTIX Transform Error: -m must have 9 or 16 values."), std::string::npos);
}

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
    EXPECT_EQ(numbers(lines[0]), (std::vector<double>{-2, 2}));
    const auto a = numbers(lines[1]);
    EXPECT_NEAR(a.at(0), -1, 1e-5);
    // (-2, 1, 1) turned 90 degrees about y: (z, y, -x) = (1, 1, 2).
    const auto b = numbers(lines[2]);
    EXPECT_NEAR(b.at(0), 1, 1e-5);
    EXPECT_NEAR(b.at(1), 1, 1e-5);
    EXPECT_NEAR(b.at(2), 2, 1e-5);
    // Centred: the two atoms lie opposite each other about the origin.
    const auto c0 = numbers(lines[3]), c1 = numbers(lines[4]);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(c0.at(k) + c1.at(k), 0, 1e-5);
}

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
    EXPECT_EQ(numbers(lines[0]), (std::vector<double>{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // Forward then inverse: the identity.
    const auto id = numbers(lines[1]);
    ASSERT_EQ(id.size(), 16u);
    for (int i = 0; i < 16; i++) EXPECT_NEAR(id[i], i % 5 == 0 ? 1 : 0, 1e-5) << i;
    EXPECT_EQ(lines[2], "<>");
    EXPECT_EQ(lines[3], "1");
    // "-noreset" keeps the translation by 3 composed above; "-psi" 0 wins
    // over "-rx" 10, so no rotation is added.
    const auto kept = numbers(lines[4]);
    ASSERT_EQ(kept.size(), 16u);
    EXPECT_NEAR(kept[3], 3, 1e-5);
    EXPECT_NEAR(kept[5], 1, 1e-6);
    EXPECT_NE(r.err.find("VANTIX Transform Error: -m must have 9 or 16 values."), std::string::npos);
}

}  // namespace
