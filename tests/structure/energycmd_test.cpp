// The energy command as a whole: terms it cannot evaluate and handles that
// name no table make it fail before anything is evaluated; with every term
// on, each term reports, the potential is their sum, and a dynamics run
// keeps its total energy.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "enginefixture.h"

using shelltest::contains;
using shelltest::lines;
using shelltest::numbers;
using shelltest::runScript;
using structtest::Atom;
using structtest::pdbText;
using structtest::writeFile;

namespace {

// An alanine and the next residue's amide, a little off ideal geometry.
const std::vector<Atom> kDipeptide = {
    {"N", "ALA", 1, 0.000, 1.350, 0.100},   {"H", "ALA", 1, -0.600, 2.100, 0.300},
    {"CA", "ALA", 1, 0.000, 0.000, 0.000},  {"CB", "ALA", 1, -0.900, -0.600, 1.000},
    {"C", "ALA", 1, 1.450, -0.450, -0.150}, {"O", "ALA", 1, 1.900, -1.100, 0.800},
    {"N", "GLY", 2, 2.200, -0.100, -1.150}, {"H", "GLY", 2, 1.800, 0.400, -1.950},
};

const std::map<std::string, std::string> kTables = {
    {"bond.tab",
     "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J D FC\nFORMAT %d %s %d %s %f %f\n"
     "1 N 1 H 1.01 100\n1 N 1 CA 1.46 100\n1 CA 1 CB 1.53 100\n1 CA 1 C 1.52 100\n1 C 1 O 1.23 100\n"
     "1 C 2 N 1.33 100\n2 N 2 H 1.01 100\n"},
    {"dist.tab", "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J D FC\nFORMAT %d %s %d %s %f %f\n1 CB 2 N 3.6 2\n"},
    {"ds.tab",
     "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K RESID_L ATOMNAME_L D_LO D_HI FC\n"
     "FORMAT %d %s %d %s %d %s %d %s %f %f %f\n1 N 1 H 2 N 2 H -0.02 0.02 20\n"},
    {"ac.tab",
     "VARS RESID ATOMNAME X Y Z D_LO D_HI FC FIXED\nFORMAT %d %s %f %f %f %f %f %f %d\n"
     "1 CA 0.1 0.1 -0.1 0.0 0.05 10 1\n"},
    {"angle.tab",
     "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K ANGLE FC\nFORMAT %d %s %d %s %d %s %f %f\n"
     "1 N 1 CA 1 C 111 50\n1 CA 1 C 1 O 121 50\n1 CA 1 C 2 N 116 50\n"},
    {"uangle.tab",
     "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K ANGLE_LO ANGLE_HI FC\n"
     "FORMAT %d %s %d %s %d %s %f %f %f\n1 N 1 CA 1 CB 100 105 30\n"},
    {"improper.tab",
     "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K RESID_L ATOMNAME_L ANGLE FC\n"
     "FORMAT %d %s %d %s %d %s %d %s %f %f\n1 CA 1 O 2 N 1 C 0 20\n"},
    {"torsion.tab",
     "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K RESID_L ATOMNAME_L ANGLE_LO ANGLE_HI FC\n"
     "FORMAT %d %s %d %s %d %s %d %s %f %f %f\n1 N 1 CA 1 C 2 N 120 160 10\n"},
    {"j.tab",
     "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K RESID_L ATOMNAME_L A B C PHASE J DJ FC\n"
     "FORMAT %d %s %d %s %d %s %d %s %f %f %f %f %f %f %f\n1 H 1 N 1 CA 1 CB 6.51 -1.76 1.6 -60 8.0 1.0 0.5\n"},
    {"noe.tab",
     "VARS INDEX GROUP RESID_I ATOMNAME_I RESID_J ATOMNAME_J D_LO D_HI FC\nFORMAT %d %d %d %s %d %s %f %f %f\n"
     "1 1 1 H 2 H 1.8 2.6 5\n"},
    {"hbond.tab",
     "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K E E_LO E_HI FC\n"
     "FORMAT %d %s %d %s %d %s %f %f %f %f\n1 O 2 H 2 N -3 -4 -2 1\n"},
    {"radgyr.tab",
     "VARS RESID ATOMNAME RG_TARGET FC\nFORMAT %d %s %f %f\n1 N 1.0 3\n1 CA 1.0 3\n1 C 1.0 3\n2 N 1.0 3\n"},
    {"cs.tab", "VARS RESID RESNAME ATOMNAME CS_OBS\nFORMAT %d %s %s %f\n1 ALA CA 52.5\n"},
    {"dc.tab",
     "VARS RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J D\nFORMAT %d %s %s %d %s %s %f\n"
     "1 ALA H 1 ALA N 4.0\n2 GLY H 2 GLY N -6.0\n"},
    {"dt.tab",
     "VARS RESID_A ATOMNAME_A RESID_B ATOMNAME_B RESID_C ATOMNAME_C RESID_D ATOMNAME_D NAME FC\n"
     "FORMAT %d %s %d %s %d %s %d %s %s %f\n1 N 1 CA 1 C 2 N PSI 1\n"},
    {"dtg.tab",
     "VARS NAME DIM HEIGHT WIDTH_A CENTER_A RANGE_A PHASE1_A PHASE2_A\nFORMAT %s %d %f %f %f %f %f %f\n"
     "PSI 1 -2.0 1.0 5.0 6.2831853 0 6.2831853\n"},
    {"atom.tab",
     "VARS RESID ATOMNAME RADIUS\nFORMAT %d %s %f\n1 N 1.6\n1 H 1.0\n1 CA 1.7\n1 CB 1.7\n1 C 1.7\n1 O 1.5\n"
     "2 N 1.6\n2 H 1.0\n"},
};

// Reads the molecule and every table; $terms holds the dynEnergy words of
// every term the engine evaluates.
const char *kReadAll =
    "set m [dynRead -in p.pdb -dyn]\n"
    "set bond [dynRead -bond -in bond.tab -src $m]\n"
    "set dist [dynRead -dist -in dist.tab -src $m]\n"
    "set ds [dynRead -ds -in ds.tab -src $m]\n"
    "set ac [dynRead -ac -in ac.tab -src $m]\n"
    "set angle [dynRead -angle -in angle.tab -src $m]\n"
    "set uangle [dynRead -uangle -in uangle.tab -src $m]\n"
    "set improper [dynRead -improper -in improper.tab -src $m]\n"
    "set torsion [dynRead -torsion -in torsion.tab -src $m]\n"
    "set j [dynRead -j -in j.tab -src $m]\n"
    "set noe [dynRead -noe -in noe.tab -src $m]\n"
    "set hbond [dynRead -hbond -in hbond.tab -src $m]\n"
    "set radgyr [dynRead -radGyr -in radgyr.tab -src $m]\n"
    "set cs [dynRead -cs -in cs.tab -src $m]\n"
    "lassign [dynRead -dcList -in dc.tab -src $m] dc dcList\n"
    "dynEval -src $m -dc $dc -saupe 4e-4 -1e-4 2e-4 -1e-4 1e-4\n"
    "set dt [dynRead -dt -in dt.tab -src $m]\n"
    "dynRead -dtg $dt -in dtg.tab\n"
    "dynRead -atom -in atom.tab -src $m\n"
    "set terms [list -bond $bond -dist $dist -ds $ds -ac $ac -angle $angle -uangle $uangle -improper $improper \\\n"
    "    -torsion $torsion -dt $dt -j $j -noe $noe -hbond $hbond -radGyr $radgyr -cs $cs -dc $dc -dcList $dcList \\\n"
    "    -vdwex $bond -vdwSize 1.5]\n";

class EnergyCommand : public testing::Test {
protected:
    void SetUp() override {
        writeFile(dir_, "p.pdb", pdbText(kDipeptide));
        for (const auto &[name, text] : kTables) writeFile(dir_, name, text);
    }
    vltest::TempDir dir_;
};

TEST_F(EnergyCommand, EveryTermReportsAndThePotentialIsTheirSum) {
    const auto r = runScript(dir_, std::string(kReadAll) +
                                       "eval dynEnergy -src $m $terms\n"
                                       "set sum 0\n"
                                       "foreach name {bond dist ds ac angle uangle improper userTorsion dt j noe hbond "
                                       "radGyr cs dc vdw} {\n"
                                       "  puts \"$name $energy(${name}Energy) $energy(${name}RMS)\"\n"
                                       "  set sum [expr {$sum + $energy(${name}Energy)}]\n"
                                       "}\n"
                                       "puts \"total $energy(potentialEnergy) $sum\"\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::vector<double>> terms;
    for (const std::string &line : lines(r.out)) {
        const auto at = line.find(' ');
        terms[line.substr(0, at)] = numbers(line.substr(at + 1));
    }
    ASSERT_EQ(terms.size(), 17u) << r.out;
    // Every restraint the geometry departs from contributes; H-bonds,
    // shifts and the database torsion potential take no part in the energy.
    for (const char *name :
         {"bond", "dist", "ds", "ac", "angle", "uangle", "improper", "userTorsion", "j", "noe", "radGyr", "dc", "vdw"})
        EXPECT_GT(terms[name].at(0), 0.0) << name;
    for (const char *name : {"dt", "hbond", "cs"}) EXPECT_EQ(terms[name], std::vector<double>({0, 0})) << name;
    // Table A and the list of that one table give the same energy; the list
    // term ran last and its elements stand, and both count in the total.
    EXPECT_NEAR(terms["total"].at(0), terms["total"].at(1) + terms["dc"].at(0), 1e-4);
}

TEST_F(EnergyCommand, DynamicsWithEveryTermKeepsItsTotalEnergy) {
    // No thermostat (a coupling time far beyond the run) and no centring,
    // so that nothing but the integrator changes the total energy.
    const auto r = runScript(dir_, std::string(kReadAll) +
                                       "eval dynEnergy -src $m $terms\n"
                                       "dynDynamics -src $m -init -temp 100\n"
                                       "set first {}\n"
                                       "set worst 0\n"
                                       "set potMin 1e9\n"
                                       "set potMax -1e9\n"
                                       "for {set i 0} {$i < 400} {incr i} {\n"
                                       "  eval dynEnergy -src $m $terms\n"
                                       "  set pot $energy(potentialEnergy)\n"
                                       "  dynDynamics -src $m -temp 100 -tempControl 1e12 -timeStep 0.1 -nocenter\n"
                                       "  set total [expr {$pot + $energy(kineticEnergy)}]\n"
                                       "  if {$first eq {}} {set first $total}\n"
                                       "  set worst [expr {max($worst, abs($total - $first))}]\n"
                                       "  set potMin [expr {min($potMin, $pot)}]\n"
                                       "  set potMax [expr {max($potMax, $pot)}]\n"
                                       "}\n"
                                       "puts \"$first $worst $potMin $potMax\"\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = numbers(r.out);
    ASSERT_EQ(v.size(), 4u) << r.out;
    // The potential swings by far more than the total drifts.
    EXPECT_GT(v[3] - v[2], 1.0) << r.out;
    EXPECT_LT(v[1], 0.01 * (v[3] - v[2])) << r.out;
}

// Words that would have the command skip a term fail it instead, with the
// message on standard error and as the result; nothing is evaluated, not
// even the terms that could be.
TEST_F(EnergyCommand, UnavailableTermsAndUnknownTablesFailTheCommand) {
    struct Case {
        const char *words;
        const char *message;
    };
    const Case cases[] = {
        {"-bond $bond -noe $dist", "VANTIX(dynEnergy) Error: -noe $dist names no table of its kind."},
        {"-bond $bond -dcList $dc", "VANTIX(dynEnergy) Error: -dcList $dc names no table of its kind."},
        {"-bond 12345", "VANTIX(dynEnergy) Error: -bond 12345 names no table of its kind."},
        {"-bond $bond -cs $freed", "VANTIX(dynEnergy) Error: -cs $freed names no table of its kind."},
        {"-bond $bond -torsion", "VANTIX(dynEnergy) Error: -torsion needs a table handle."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        const auto r = runScript(dir_, std::string(kReadAll) +
                                           "set freed [dynRead -cs -in cs.tab -src $m]\n"
                                           "dynDestroy -cs $freed\n"
                                           "set code [catch {dynEnergy -src $m " +
                                           c.words +
                                           "} message]\n"
                                           "puts $code\n"
                                           "puts \"[subst {" +
                                           c.message +
                                           "}]\"\n"
                                           "puts $message\n"
                                           "puts [array names energy]\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto out = lines(r.out);
        ASSERT_EQ(out.size(), 4u) << r.out;
        EXPECT_EQ(out[0], "1");
        EXPECT_EQ(out[2], out[1]);
        EXPECT_TRUE(contains(r.err, out[1] + "\n")) << r.err;
        EXPECT_EQ(out[3], "");
    }
    // An empty handle names no table on purpose: the term is 0.
    const auto r = runScript(dir_, std::string(kReadAll) +
                                       "dynEnergy -src $m -bond {} -noe {}\n"
                                       "puts \"$energy(bondEnergy) $energy(noeEnergy) $energy(potentialEnergy)\"\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0.000000 0.000000 0.000000\n");
}

// Before any fit the order matrix is zero and every computed coupling 0;
// a coupling that was not observed has nothing to be restrained to and
// takes no part, so only the observed row counts: FC W^2 D_OBS^2.
TEST(EnergyCommandDipolar, UnobservedCouplingsTakeNoPart) {
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(kDipeptide));
    writeFile(dir, "dc.tab",
              "VARS RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J D W FC\n"
              "FORMAT %d %s %s %d %s %s %f %f %f\n1 ALA H 1 ALA N 5.0 0.5 2.0\n2 GLY H 2 GLY N 999.0 0.5 2.0\n");
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "set t [dynRead -dc -in dc.tab -src $m]\n"
                             "dynEnergy -src $m -dc $t\n"
                             "puts \"$energy(dcEnergy) $energy(dcRMS)\"\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "12.500000 2.500000\n");
}

}  // namespace
