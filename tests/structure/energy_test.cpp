// Restraint energies of a two-atom molecule against the harmonic closed
// form, its gradient against finite differences of the energy, and the
// total energy of a dynamics run.
#include <gtest/gtest.h>

#include <cmath>

#include "enginefixture.h"

using shelltest::numbers;
using shelltest::runScript;
using structtest::Atom;
using structtest::pdbText;
using structtest::writeFile;

namespace {

// Two carbon atoms 1.9 apart along a skew line, restrained to 1.5 with
// force constant 3.
constexpr double kD0 = 1.5, kFC = 3.0;
const double kDir[3] = {0.6, 0.0, 0.8};  // a unit vector, exact in the PDB columns

std::vector<Atom> pairAt(double d) {
    return {{"CA", "ALA", 1, 0.2, -0.4, 0.7},
            {"CB", "ALA", 1, 0.2 + d * kDir[0], -0.4 + d * kDir[1], 0.7 + d * kDir[2]}};
}

const char *kBondTable =
    "VARS   RESID_I ATOMNAME_I RESID_J ATOMNAME_J D FC\n"
    "FORMAT %4d %4s %4d %4s %8.3f %8.3f\n"
    "1 CA 1 CB 1.5 3.0\n";

TEST(DynEnergy, HarmonicBondEnergyAndGradient) {
    vltest::TempDir dir;
    writeFile(dir, "bond.tab", kBondTable);
    const double d = 1.9, step = 0.01;
    writeFile(dir, "p.pdb", pdbText(pairAt(d)));
    writeFile(dir, "plus.pdb", pdbText(pairAt(d + step)));
    writeFile(dir, "minus.pdb", pdbText(pairAt(d - step)));
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "set b [dynRead -bond -in bond.tab -src $m]\n"
                             "proc e {args} {\n"
                             "  global m b energy\n"
                             "  eval dynEnergy -src $m -bond $b $args\n"
                             "  return \"$energy(bondEnergy) $energy(bondRMS) $energy(potentialEnergy) "
                             "$energy(potentialGradient)\"\n"
                             "}\n"
                             "puts [e]\n"
                             "puts [e -bondFC 2]\n"
                             "dynRead -in plus.pdb -src $m\n"
                             "dynDynamics -src $m -init -temp 0\n"
                             "puts [e]\n"
                             "dynRead -in minus.pdb -src $m\n"
                             "dynDynamics -src $m -init -temp 0\n"
                             "puts [e]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    const auto first = numbers(lines[0]);
    const auto twice = numbers(lines[1]);
    const auto plus = numbers(lines[2]);
    const auto minus = numbers(lines[3]);
    ASSERT_EQ(first.size(), 4u);
    const double v = d - kD0;
    EXPECT_NEAR(first[0], kFC * v * v, 1e-4);
    EXPECT_NEAR(first[1], std::fabs(v), 1e-4);
    EXPECT_NEAR(first[2], first[0], 1e-6);
    // Each atom carries |dE/dr| = 2 fc v along the bond: the RMS component
    // over two atoms is that over sqrt(3).
    EXPECT_NEAR(first[3], 2 * kFC * v / std::sqrt(3.0), 1e-3);
    // A second evaluation without a dynamics step adds to the same
    // accumulators: the gradient is now that of fc + 2 fc.
    EXPECT_NEAR(twice[0], 2 * kFC * v * v, 1e-4);
    EXPECT_NEAR(twice[3], 3 * 2 * kFC * v / std::sqrt(3.0), 1e-3);
    // The analytic gradient matches the central difference of the energy.
    const double numeric = (plus[0] - minus[0]) / (2 * step);
    EXPECT_NEAR(first[3] * std::sqrt(3.0), numeric, 2e-3);
}

TEST(DynDynamics, StretchedBondKeepsItsTotalEnergy) {
    vltest::TempDir dir;
    writeFile(dir, "bond.tab", kBondTable);
    writeFile(dir, "p.pdb", pdbText(pairAt(1.7)));
    // Started at rest, with a coupling time so long that the thermostat
    // does nothing: potential plus kinetic energy must stay put.
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "set b [dynRead -bond -in bond.tab -src $m]\n"
                             "dynEnergy -src $m -bond $b\n"
                             "set e0 $energy(potentialEnergy)\n"
                             "dynDynamics -src $m -init -temp 0\n"
                             "set worst 0\n"
                             "set kmax 0\n"
                             "for {set i 0} {$i < 400} {incr i} {\n"
                             "  dynEnergy -src $m -bond $b\n"
                             "  set total [expr {$energy(potentialEnergy) + $energy(kineticEnergy)}]\n"
                             "  set dev [expr {abs($total - $e0)}]\n"
                             "  if {$dev > $worst} {set worst $dev}\n"
                             "  if {$energy(kineticEnergy) > $kmax} {set kmax $energy(kineticEnergy)}\n"
                             "  dynDynamics -src $m -temp 0 -tempControl 1e9 -timeStep 0.5\n"
                             "}\n"
                             "puts \"$e0 $worst $kmax\"\n"
                             "puts [dynDynamics -src $m -final -temp 300]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    const auto v = numbers(lines[0]);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_NEAR(v[0], kFC * 0.2 * 0.2, 1e-4);
    // The bond oscillates: most of the energy turns kinetic and back.
    EXPECT_GT(v[2], 0.5 * v[0]);
    EXPECT_LT(v[1], 0.02 * v[0]);
    // "-final" only reports: dtemperature = temperature - 300.
    EXPECT_LT(numbers(lines[1]).at(0), 0);
}

TEST(DynDynamics, StartAtZeroTemperatureIsAtRest) {
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(pairAt(1.7)));
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "puts [dynDynamics -src $m -init -temp 0]\n"
                             "puts \"$energy(kineticEnergy) $energy(temperature)\"\n"
                             "dynDynamics -src $m -init -temp 300\n"
                             "puts [expr {$energy(kineticEnergy) > 0}]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0.000000\n0.000000 0.000000\n1\n");
}

}  // namespace
