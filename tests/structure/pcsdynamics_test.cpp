// Pseudo-contact shifts in the energy command and in dynamics runs: the
// energy follows the atoms as they move, a run at constant energy keeps its
// total with the shifts on as well as without them, and the shifts hold a
// warm run closer to the observed values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pcsfixture.h"

using shelltest::numbers;
using shelltest::runScript;
using structtest::writeFile;

namespace {

using namespace pcstest;

constexpr int kProtons = 12;
const Tensor kTensor{4e4, 1.5e4, 30, 20, 10};

class PcsDynamics : public testing::Test {
protected:
    // The protons around the metal, held together by a harmonic distance
    // between every pair of atoms at its present length, and their shifts:
    // the closed form plus the given offset, alternating in sign.
    void write(double offset) {
        h = protons(kProtons);
        writeFile(dir, "p.pdb", pdb(h));
        std::vector<std::array<double, 3>> atoms = h;
        atoms.push_back(kMetal);
        std::string dist = "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J D FC\nFORMAT %d %s %d %s %f %f\n";
        const auto label = [](size_t k) { return k < kProtons ? std::to_string(k + 1) + " H" : std::string("100 CU"); };
        for (size_t i = 0; i < atoms.size(); i++)
            for (size_t j = i + 1; j < atoms.size(); j++) {
                const double d =
                    std::hypot(atoms[i][0] - atoms[j][0], atoms[i][1] - atoms[j][1], atoms[i][2] - atoms[j][2]);
                dist += label(i) + " " + label(j) + " " + std::to_string(d) + " 10\n";
            }
        writeFile(dir, "dist.tab", dist);
        std::vector<Row> rows;
        for (int k = 0; k < kProtons; k++) {
            observed.push_back(closedForm(kTensor, h[k], kMetal) + (k % 2 ? offset : -offset));
            rows.push_back({k + 1, "H", observed.back(), 0.1});
        }
        writeFile(dir, "pcs.tab", table(rows));
    }

    vltest::TempDir dir;
    std::vector<std::array<double, 3>> h;
    std::vector<double> observed;
};

// "load" reads the molecule, the network and the shifts, and sets the
// tensor the shifts were made from; "start" loads and starts a run at 300 K
// with the shifts' force constant fc, and gives the molecule and the words
// of the energy terms.
const char *const kRead =
    "proc load {} {\n"
    "  set m [dynRead -in p.pdb -dyn]\n"
    "  set d [dynRead -dist -in dist.tab -src $m]\n"
    "  set p [dynRead -pcs -in pcs.tab -src $m]\n"
    "  dynSetTensor -pcs $p -tensor 1 -fixed -da 4e4 -dr 1.5e4 -psi 30 -theta 20 -phi 10\n"
    "  dynEval -src $m -pcs $p -keepTensor\n"
    "  return [list $m $d $p]\n"
    "}\n"
    "proc start {fc} {\n"
    "  lassign [load] m d p\n"
    "  set terms [list -dist $d -pcs $p -pcsFC $fc]\n"
    "  srand 11\n"
    "  eval dynEnergy -src $m $terms\n"
    "  dynDynamics -src $m -init -temp 300\n"
    "  return [list $m $terms]\n"
    "}\n";

// Moving one proton changes the reported energy to FC W (shift - obs)^2
// with the shift of the closed form at its new place.
TEST_F(PcsDynamics, TheEnergyFollowsTheAtoms) {
    write(0.0);
    const auto r = runScript(dir, std::string(kRead) +
                                      "lassign [load] m d p\n"
                                      "dynEnergy -src $m -pcs $p -pcsFC 3\n"
                                      "puts $energy(pcsEnergy)\n"
                                      "dynEnergy -src $m -pcs $p -pcsFC 3\n"
                                      "puts $energy(pcsEnergy)\n"
                                      "dynSetCoord -src $m -atomEntry 4 -x " +
                                      std::to_string(h[4][0] + 0.6) +
                                      "\n"
                                      "dynEnergy -src $m -pcs $p -pcsFC 3\n"
                                      "puts \"$energy(pcsEnergy) $energy(pcsRMS)\"\n");
    EXPECT_RAN(r);
    const auto v = numbers(r.out);
    ASSERT_EQ(v.size(), 4u) << r.out;
    const std::array<double, 3> moved = {h[4][0] + 0.6, h[4][1], h[4][2]};
    const double e = closedForm(kTensor, moved, kMetal) - observed[4];
    EXPECT_LT(v[0], 1e-6);
    EXPECT_LT(v[1], 1e-6);
    EXPECT_NEAR(v[2], 3 * e * e, 1e-4 * 3 * e * e);
    EXPECT_NEAR(v[3], std::fabs(e) / std::sqrt(kProtons), 1e-4 * std::fabs(e));
}

// Without a thermostat or centring, nothing but the integrator changes the
// total energy: over the same 50 fs with the shifts on, halving the time
// step cuts its drift about fourfold, as the scheme's error goes, and the
// drift stays small beside the swing of the shift energy.
TEST_F(PcsDynamics, ARunAtConstantEnergyKeepsItsTotalWithTheShiftsOn) {
    write(0.3);
    const auto r = runScript(dir, std::string(kRead) +
                                      "proc run {step} {\n"
                                      "  global energy\n"
                                      "  lassign [start 200] m terms\n"
                                      "  set first {}\n"
                                      "  set worst 0\n"
                                      "  set low 1e9\n"
                                      "  set high -1e9\n"
                                      "  for {set i 0} {$i < 50 / $step} {incr i} {\n"
                                      "    eval dynEnergy -src $m $terms\n"
                                      "    set pot $energy(potentialEnergy)\n"
                                      "    set low [expr {min($low, $energy(pcsEnergy))}]\n"
                                      "    set high [expr {max($high, $energy(pcsEnergy))}]\n"
                                      "    dynDynamics -src $m -temp 300 -tempControl 1e12 -timeStep $step -nocenter\n"
                                      "    set total [expr {$pot + $energy(kineticEnergy)}]\n"
                                      "    if {$first eq {}} {set first $total}\n"
                                      "    set worst [expr {max($worst, abs($total - $first))}]\n"
                                      "  }\n"
                                      "  return \"$worst [expr {$high - $low}]\"\n"
                                      "}\n"
                                      "puts \"[run 0.5] [run 0.25]\"\n");
    EXPECT_RAN(r);
    const auto v = numbers(r.out);
    ASSERT_EQ(v.size(), 4u) << r.out;
    EXPECT_GT(v[3], 10.0) << r.out;
    EXPECT_LT(v[2], v[0] / 3) << r.out;
    EXPECT_LT(v[2], 0.01 * v[3]) << r.out;
}

// At 300 K under the thermostat the shifts wander from the observed ones
// by a few tenths of a ppm on average; the term, once on, holds them to a
// small part of that over the run.
TEST_F(PcsDynamics, TheShiftsRestrainAWarmRun) {
    write(0.0);
    const auto r = runScript(dir, std::string(kRead) +
                                      "proc run {fc} {\n"
                                      "  global energy\n"
                                      "  lassign [start $fc] m terms\n"
                                      "  set sum 0\n"
                                      "  for {set i 0} {$i < 400} {incr i} {\n"
                                      "    eval dynEnergy -src $m $terms\n"
                                      "    set sum [expr {$sum + $energy(pcsRMS)}]\n"
                                      "    dynDynamics -src $m -temp 300 -timeStep 0.5\n"
                                      "  }\n"
                                      "  return [expr {$sum / 400}]\n"
                                      "}\n"
                                      "puts \"[run 200] [run 1e-9]\"\n");
    EXPECT_RAN(r);
    const auto v = numbers(r.out);
    ASSERT_EQ(v.size(), 2u) << r.out;
    EXPECT_GT(v[1], 0.05) << r.out;
    EXPECT_LT(v[0], 0.25 * v[1]) << r.out;
}

}  // namespace
