// Every restraint energy term of dynEnergy on two to five atoms: its energy
// against a closed form worked out here from the coordinates, and the force
// that it leaves on each atom against the central difference of the energy
// when brannel moves that atom back and forth.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dcfixture.h"
#include "enginefixture.h"

using shelltest::lines;
using shelltest::numbers;
using shelltest::runScript;
using structtest::Atom;
using structtest::pdbText;
using structtest::writeFile;

namespace {

using P = std::array<double, 3>;

P pos(const Atom &a) { return {a.x, a.y, a.z}; }
P sub(const P &a, const P &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const P &a, const P &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P cross(const P &a, const P &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const P &a) { return std::sqrt(dot(a, a)); }
double dist(const Atom &a, const Atom &b) { return norm(sub(pos(a), pos(b))); }
constexpr double kRad = M_PI / 180;

// The angle at b, radians.
double angle(const Atom &a, const Atom &b, const Atom &c) {
    // Both arms start at b, the vertex, so the result is the inner angle from 0 to pi and carries
    // no sign. Two atoms at one place would divide by zero, so a case must keep its atoms apart.
    const P u = sub(pos(a), pos(b)), v = sub(pos(c), pos(b));
    return std::acos(dot(u, v) / (norm(u) * norm(v)));
}

// The signed dihedral a-b-c-d in radians (positive for a clockwise turn
// seen along b->c).
double dihedral(const Atom &a, const Atom &b, const Atom &c, const Atom &d) {
    const P b0 = sub(pos(a), pos(b)), b1 = sub(pos(c), pos(b)), b2 = sub(pos(d), pos(c));
    const double l = norm(b1);
    const P n = {b1[0] / l, b1[1] / l, b1[2] / l};
    // The parts of both outer bonds that lie along the axis are taken away, which leaves v and w
    // in the plane across b-c. The dihedral is then the plain angle from v to w in that plane.
    const P v = sub(b0, {n[0] * dot(b0, n), n[1] * dot(b0, n), n[2] * dot(b0, n)});
    const P w = sub(b2, {n[0] * dot(b2, n), n[1] * dot(b2, n), n[2] * dot(b2, n)});
    // n has unit length, so the two arguments are the sine and cosine of the turn times the same
    // factor, and atan2 needs no further scaling. The result is 0 when a and d lie on the same
    // side and runs from -pi to pi. The first four atoms of kChain give about 41.2 degrees.
    return std::atan2(dot(cross(n, v), w), dot(v, w));
}

// Takes off or adds one turn at most, so the input must lie within three half turns of zero. An
// angle from atan2 less a window centre of up to 180 degrees does.
double wrapPi(double a) { return a > M_PI ? a - 2 * M_PI : a < -M_PI ? a + 2 * M_PI : a; }

// Distance of an angle (radians) outside the window [lo, hi] degrees.
double windowViolation(double a, double lo, double hi) {
    // The absolute value makes the order of lo and hi irrelevant here: 170, 190 and 190, 170 both
    // give centre 180 and half width 10.
    const double centre = (lo + hi) / 2 * kRad, half = std::fabs(hi - lo) / 2 * kRad;
    // Wrapping the difference, not the angle, lets a window straddle 180 degrees. With the window
    // 170 to 190 an angle of -175 gives -355, which wraps to 5 and so counts as inside.
    const double delta = wrapPi(a - centre);
    if (std::fabs(delta) < half) return 0;
    // The sign tells the side: positive above the window, negative below. For -30 to 20 the centre
    // is -5 and the half width 25, so an angle of 50 gives 55 - 25 = 30 degrees, returned in
    // radians.
    return delta > 0 ? delta - half : delta + half;
}

// A chain of five atoms with no two bonds in line.
const std::vector<Atom> kChain = {{"N", "ALA", 1, 0.1, 1.3, 0.2},
                                  {"CA", "ALA", 1, 0.0, 0.0, 0.0},
                                  {"C", "ALA", 1, 1.5, 0.1, -0.1},
                                  {"O", "ALA", 1, 2.1, 1.0, 0.9},
                                  {"CB", "ALA", 1, 3.4, 0.8, 1.5}};
// Copies the first n atoms, with n at most five. The order matters, because the energy lambdas
// pick atoms by index and the tables name the same atoms.
std::vector<Atom> firstOf(int n) { return {kChain.begin(), kChain.begin() + n}; }

// Has no line end on purpose: each table appends its own value columns after a space and then the
// FORMAT line, which must list one conversion for each column.
const char *kFourAtoms = "VARS   RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K RESID_L ATOMNAME_L";

// One energy term under test. termScript turns the string members into Tcl, the test writes the
// atoms and files to disk, and energy gives the value to expect for the same atoms.
struct TermCase {
    const char *name;
    std::vector<Atom> atoms;
    // File name and content of each table. The names must match those that setup reads.
    std::vector<std::pair<std::string, std::string>> files;
    std::string molFlags;  // words of the molecule's dynRead
    std::string setup;     // Tcl that reads the tables into t, t2 and x
    std::string flags;     // the dynEnergy words of the term
    const char *element;   // energy(<element>Energy)
    // Takes the atoms in the order of the atoms member and must include the force constant, since
    // its result is compared with the reported energy directly.
    std::function<double(const std::vector<Atom> &)> energy;
};

// The Karplus coupling of a torsion, with its phase in degrees.
double karplus(double phi, double a, double b, double c, double phase) {
    // The phase is added to the torsion before the cosine. For phi 41.2 and phase -60 the cosine
    // is that of -18.8 degrees, about 0.947, and the coefficients 6.51, -1.76 and 1.6 then give
    // about 5.77.
    const double cosine = std::cos(phi + phase * kRad);
    return a * cosine * cosine + b * cosine + c;
}

// The pair's dipolar coupling for the order values s: |DI| times the
// angular factor of the unit vector from N to H.
double coupling(const Atom &n, const Atom &h, const double s[5]) {
    const P v = sub(pos(h), pos(n));
    const double r2 = dot(v, v), x = v[0], y = v[1], z = v[2];
    // Every product is of second degree in the vector, so turning it round changes nothing. That
    // is why the tables may list H before N while this helper takes N first.
    const double f = s[0] * (3 * z * z / r2 - 1) / 2 + s[1] * (x * x - y * y) / (2 * r2) + 2 * s[2] * x * y / r2 +
                     2 * s[3] * x * z / r2 + 2 * s[4] * y * z / r2;
    return std::fabs(dctest::kAmideDI) * f;
}
// These five values and kSaupeWords are the same numbers, once for the closed form and once for
// the script. Change them together or the dipolar cases compare different orders.
constexpr double kSaupe[5] = {5e-4, -2e-4, 3e-4, 1e-4, -1.5e-4};
const char *kSaupeWords = "5e-4 -2e-4 3e-4 1e-4 -1.5e-4";

// N comes first and H second, as the lambdas pass a[0] and a[1] to coupling in that order.
const std::vector<Atom> kAmide = {{"N", "ALA", 1, 0.2, -0.3, 0.4}, {"H", "ALA", 1, 0.9, 0.5, 0.1}};

std::vector<TermCase> termCases() {
    const std::string dcTab =
        "VARS   RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J D W FC\n"
        "FORMAT %4d %4s %4s %4d %4s %4s %9.3f %.3f %.3f\n"
        "1 ALA H 1 ALA N 5.0 0.5 2.0\n";
    auto dcEnergy = [](const std::vector<Atom> &a) {
        const double d = coupling(a[0], a[1], kSaupe) - 5.0;
        // The force constant 2.0 of the row times the square of its weight, 0.5 * 0.5 = 0.25. The
        // weight scales the deviation, so it enters the energy squared.
        return 2.0 * 0.25 * d * d;
    };
    return {
        {"GenericDistanceIgnoresItsBounds",
         {{"CA", "ALA", 1, 0.2, -0.4, 0.7}, {"CB", "ALA", 1, 1.1, 0.5, 2.0}},
         {{"t.tab",
           "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J D D_LO D_HI FC\nFORMAT %d %s %d %s %f %f %f %f\n"
           "1 CA 1 CB 1.5 0.5 5.0 3.0\n"}},
         "",
         "set t [dynRead -dist -in t.tab -src $m]",
         "-dist $t",
         "dist",
         [](const std::vector<Atom> &a) { return 3 * std::pow(dist(a[0], a[1]) - 1.5, 2); }},
        {"PairwiseSymmetryDistanceBelowItsWindow",
         firstOf(4),
         {{"t.tab", std::string(kFourAtoms) +
                        " D_LO D_HI FC\nFORMAT %d %s %d %s %d %s %d %s %f %f %f\n1 N 1 CA 1 C 1 O 0.1 0.3 5.0\n"}},
         "",
         "set t [dynRead -ds -in t.tab -src $m]",
         "-ds $t",
         "ds",
         [](const std::vector<Atom> &a) {
             // N-CA is about 1.319 and C-O about 1.473, so the difference is about -0.154. It lies
             // 0.254 below the lower bound 0.1, and the sign of the difference matters: swapped
             // pairs would land inside the window.
             const double delta = dist(a[0], a[1]) - dist(a[2], a[3]);
             return 5 * std::pow(delta - 0.1, 2);
         }},
        {"AtomCoordinateWithoutFitBeyondItsBound",
         firstOf(2),
         {{"t.tab",
           "VARS RESID ATOMNAME X Y Z D_LO D_HI FC FIXED\nFORMAT %d %s %f %f %f %f %f %f %d\n"
           "1 CA 1.0 2.0 -0.5 0.0 1.0 4.0 1\n"}},
         "",
         "set t [dynRead -ac -in t.tab -src $m]",
         "-ac $t",
         "ac",
         [](const std::vector<Atom> &a) {
             // The fixed point of the row stands in as an atom, of which dist reads only the
             // coordinates. The distance is about 2.29, well past the upper bound of 1.0.
             const double d = dist(a[1], {"X", "ALA", 1, 1.0, 2.0, -0.5});
             return 4 * std::pow(d - 1.0, 2);
         }},
        {"CovalentAngle",
         firstOf(3),
         {{"t.tab",
           "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K ANGLE FC\n"
           "FORMAT %d %s %d %s %d %s %f %f\n1 N 1 CA 1 C 100.0 10.0\n"}},
         "",
         "set t [dynRead -angle -in t.tab -src $m]",
         "-angle $t",
         "angle",
         [](const std::vector<Atom> &a) { return 10 * std::pow(angle(a[0], a[1], a[2]) - 100 * kRad, 2); }},
        {"UserAngleAboveItsWindow",
         firstOf(3),
         {{"t.tab",
           "VARS RESID_I ATOMNAME_I RESID_J ATOMNAME_J RESID_K ATOMNAME_K ANGLE_LO ANGLE_HI FC\n"
           "FORMAT %d %s %d %s %d %s %f %f %f\n1 N 1 CA 1 C 60.0 80.0 50.0\n"}},
         "",
         "set t [dynRead -uangle -in t.tab -src $m]",
         "-uangle $t",
         "uangle",
         [](const std::vector<Atom> &a) { return 50 * std::pow(angle(a[0], a[1], a[2]) - 80 * kRad, 2); }},
        {"Improper",
         firstOf(4),
         {{"t.tab",
           std::string(kFourAtoms) + " ANGLE FC\nFORMAT %d %s %d %s %d %s %d %s %f %f\n1 N 1 CA 1 C 1 O 10.0 5.0\n"}},
         "",
         "set t [dynRead -improper -in t.tab -src $m]",
         "-improper $t",
         "improper",
         [](const std::vector<Atom> &a) { return 5 * std::pow(dihedral(a[0], a[1], a[2], a[3]) - 10 * kRad, 2); }},
        {"TorsionAboveItsWindow",
         firstOf(4),
         {{"t.tab", std::string(kFourAtoms) + " ANGLE_LO ANGLE_HI FC\nFORMAT %d %s %d %s %d %s %d %s %f %f %f\n"
                                              "1 N 1 CA 1 C 1 O -30.0 20.0 8.0\n"}},
         "",
         "set t [dynRead -torsion -in t.tab -src $m]",
         "-torsion $t",
         "userTorsion",
         [](const std::vector<Atom> &a) {
             return 8 * std::pow(windowViolation(dihedral(a[0], a[1], a[2], a[3]), -30, 20), 2);
         }},
        {"TorsionWindowAcrossTheTurn",
         {{"N", "ALA", 1, 0.1, 1.3, 0.2},
          {"CA", "ALA", 1, 0.0, 0.0, 0.0},
          {"C", "ALA", 1, 1.5, 0.1, -0.1},
          {"O", "ALA", 1, 1.7, -1.2, -0.6}},
         {{"t.tab", std::string(kFourAtoms) + " ANGLE_LO ANGLE_HI FC\nFORMAT %d %s %d %s %d %s %d %s %f %f %f\n"
                                              "1 N 1 CA 1 C 1 O 190.0 170.0 80.0\n"}},
         "",
         "set t [dynRead -torsion -in t.tab -src $m]",
         "-torsion $t",
         "userTorsion",
         [](const std::vector<Atom> &a) {
             // The dihedral is about -168.8 degrees, the same as 191.2, so it lies about 1.2
             // degrees past the window's end at 190. The table gives the bounds as 190 then 170
             // and the closed form takes the same arc the other way round. The large force
             // constant lifts this small violation above the test's floor for the energy.
             return 80 * std::pow(windowViolation(dihedral(a[0], a[1], a[2], a[3]), 170, 190), 2);
         }},
        {"KarplusCoupling",
         firstOf(4),
         {{"t.tab", std::string(kFourAtoms) +
                        " A B C PHASE J DJ FC\nFORMAT %d %s %d %s %d %s %d %s %f %f %f %f %f %f %f\n"
                        "1 N 1 CA 1 C 1 O 6.51 -1.76 1.6 -60.0 9.0 2.0 3.0\n"}},
         "",
         "set t [dynRead -j -in t.tab -src $m]",
         "-j $t",
         "j",
         [](const std::vector<Atom> &a) {
             const double j = karplus(dihedral(a[0], a[1], a[2], a[3]), 6.51, -1.76, 1.6, -60);
             // The force constant 3.0 is divided by the row's DJ of 2.0. The coupling of about
             // 5.77 lies 3.23 under the observed 9.0, which gives about 15.7.
             return 3.0 / 2.0 * std::pow(j - 9.0, 2);
         }},
        {"KarplusMagnitudeOfANegativeCoupling",
         firstOf(4),
         {{"t.tab", std::string(kFourAtoms) +
                        " A B C PHASE J DJ FC ABS\nFORMAT %d %s %d %s %d %s %d %s %f %f %f %f %f %f %f %d\n"
                        "1 N 1 CA 1 C 1 O 2.0 -6.0 -1.0 0.0 1.0 0.0 1.0 1\n"}},
         "",
         "set t [dynRead -j -in t.tab -src $m]",
         "-j $t",
         "j",
         [](const std::vector<Atom> &a) {
             const double j = karplus(dihedral(a[0], a[1], a[2], a[3]), 2.0, -6.0, -1.0, 0);
             // Guards the case itself: with a positive coupling the ABS column would make no
             // difference and the comparison would prove nothing. The value here is about -4.38.
             EXPECT_LT(j, 0);
             // DJ is 0 in this row, and the force constant of 1.0 then counts undivided.
             return std::pow(std::fabs(j) - 1.0, 2);
         }},
        {"NoeGroupOfTwoDistances",
         {{"HA", "ALA", 1, 0.0, 0.0, 0.0}, {"HN", "ALA", 2, 2.9, 0.4, 0.3}, {"HB", "ALA", 3, -0.5, 3.1, 0.6}},
         {{"t.tab",
           "VARS INDEX GROUP RESID_I ATOMNAME_I RESID_J ATOMNAME_J D_LO D_HI FC\n"
           "FORMAT %d %d %d %s %d %s %f %f %f\n1 1 1 HA 2 HN 1.8 2.5 4.0\n1 1 1 HA 3 HB 1.8 2.5 4.0\n"}},
         "",
         "set t [dynRead -noe -in t.tab -src $m]",
         "-noe $t",
         "noe",
         [](const std::vector<Atom> &a) {
             // The sixth powers are summed, not averaged, so the effective distance is shorter
             // than either pair's. Distances of about 2.94 and 3.20 give 2.72, which is 0.22 above
             // the bound of 2.5.
             const double s = std::pow(dist(a[0], a[1]), -6) + std::pow(dist(a[0], a[2]), -6);
             return 4 * std::pow(std::pow(s, -1.0 / 6) - 2.5, 2);
         }},
        {"RadiusOfGyration",
         firstOf(4),
         {{"t.tab",
           "VARS RESID ATOMNAME RG_TARGET FC\nFORMAT %d %s %f %f\n1 N 0.5 2.0\n1 CA 0.5 2.0\n1 C 0.5 2.0\n"
           "1 O 0.5 2.0\n"}},
         "",
         "set t [dynRead -radGyr -in t.tab -src $m]",
         "-radGyr $t -radGyrSize 1.5",
         "radGyr",
         [](const std::vector<Atom> &a) {
             P c{0, 0, 0};
             // All atoms weigh the same, so c is the plain mean position and not a centre of mass.
             for (const Atom &x : a)
                 for (int k = 0; k < 3; k++) c[k] += pos(x)[k] / a.size();
             double s = 0;
             for (const Atom &x : a) s += dot(sub(pos(x), c), sub(pos(x), c));
             // The target 0.5 is multiplied by the size factor 1.5 to give 0.75. The force
             // constant counts once for the whole set, although each of the four rows states it.
             return 2 * std::pow(std::sqrt(s / a.size()) - 0.75, 2);
         }},
        {"DipolarCouplingAtFixedOrder",
         kAmide,
         {{"t.tab", dcTab}},
         "",
         std::string("set t [dynRead -dc -in t.tab -src $m]\ndynEval -src $m -dc $t -saupe ") + kSaupeWords,
         "-dc $t",
         "dc",
         dcEnergy},
        {"DipolarMagnitudeOfANegativeCoupling",
         kAmide,
         {{"t.tab",
           "VARS RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J D W FC ABS\n"
           "FORMAT %d %s %s %d %s %s %f %f %f %d\n1 ALA H 1 ALA N 5.0 0.5 2.0 1\n"}},
         "",
         "set t [dynRead -dc -in t.tab -src $m]\ndynEval -src $m -dc $t -saupe -5e-4 2e-4 -3e-4 -1e-4 1.5e-4",
         "-dc $t",
         "dc",
         [](const std::vector<Atom> &a) {
             // The script passes the order values with all signs turned, which turns the sign of
             // the coupling and makes it negative for the same atoms.
             const double s[5] = {-kSaupe[0], -kSaupe[1], -kSaupe[2], -kSaupe[3], -kSaupe[4]};
             const double d = coupling(a[0], a[1], s);
             EXPECT_LT(d, 0);
             return 2.0 * 0.25 * std::pow(std::fabs(d) - 5.0, 2);
         }},
        {"DipolarCouplingListOfOneTable",
         kAmide,
         {{"t.tab", dcTab}},
         "",
         std::string("lassign [dynRead -dcList -in t.tab -src $m] t x\ndynEval -src $m -dc $t -saupe ") + kSaupeWords,
         "-dcList $x",
         "dc",
         dcEnergy},
        {"VanDerWaalsRepulsion",
         {{"CA", "ALA", 1, 0.2, -0.4, 0.7}, {"CB", "ALA", 1, 1.1, 0.3, 1.4}},
         {{"el.tab", "VARS RESID ATOMNAME RADIUS\nFORMAT %d %s %f\n1 CA 1.6\n1 CB 1.4\n"}},
         "-dyn",
         "set x [dynRead -atom -in el.tab -src $m]",
         "-vdwex 0 -vdwSize 1.0 -vdwFC 2.0",
         "vdw",
         [](const std::vector<Atom> &a) {
             // 3.0 is the sum of the two radii in el.tab, 1.6 and 1.4. The scaled contact distance
             // is about 1.68 and the atoms are about 1.34 apart, so they overlap. The closed form
             // holds only for such an overlap, as the square would grow again for atoms further
             // apart.
             const double r = 3.0 * 0.561231024155, d = dist(a[0], a[1]);
             return 2.0 * std::pow(r * r - d * d, 2);
         }},
    };
}

// The script: the energy, then per atom the force that the term left (read
// after a dynamics start at zero temperature turned the gradient into the
// recorded force) and the central difference of the energy.
std::string termScript(const TermCase &c) {
    // The order of the steps matters. The first call of e must precede dynDynamics, which needs
    // its gradient. The loop reads an atom's force before moving that atom, though atoms before it
    // have been moved by then, so the recorded forces have to outlast the later energy calls. Each
    // coordinate is put back before the next one moves, so each difference is taken around the
    // starting structure. Tcl accepts the global names that a case never sets.
    std::ostringstream s;
    s << "set m [dynRead -in p.pdb " << c.molFlags << "]\n"
      << c.setup << "\n"
      << "proc e {} {\n  global m t t2 x energy\n  dynEnergy -src $m " << c.flags << "\n"
      << "  return $energy(" << c.element << "Energy)\n}\n"
      << "puts \"E [e]\"\n"
      << "dynDynamics -src $m -init -temp 0\n"
      << "set h 0.002\n"
      << "for {set a 0} {$a < [lindex [dynGetInfo -src $m] 2]} {incr a} {\n"
      << "  set c [dynGetCoord -src $m -atomEntry $a -dyn]\n"
      << "  set g {}\n"
      << "  foreach k {0 1 2} f {-x -y -z} {\n"
      << "    set v [lindex $c $k]\n"
      << "    dynSetCoord -src $m -atomEntry $a $f [expr {$v + $h}]\n"
      << "    set ep [e]\n"
      << "    dynSetCoord -src $m -atomEntry $a $f [expr {$v - $h}]\n"
      << "    set em [e]\n"
      << "    dynSetCoord -src $m -atomEntry $a $f $v\n"
      << "    lappend g [expr {($ep - $em) / (2 * $h)}]\n"
      << "  }\n"
      << "  puts \"F [lrange $c 4 6] $g\"\n"
      << "}\n";
    // The output is one E line and then one F line per atom with six numbers: the force from
    // elements 4 to 6 of the coordinate record, then the three slopes.
    return s.str();
}

TEST(DynEnergyTerms, EnergyMatchesTheClosedFormAndForceTheEnergyGradient) {
    for (const TermCase &c : termCases()) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, since most of them use the same file name t.tab.
        vltest::TempDir dir;
        writeFile(dir, "p.pdb", pdbText(c.atoms));
        for (const auto &[name, text] : c.files) writeFile(dir, name, text);
        const auto r = runScript(dir, termScript(c));
        // A failed ASSERT leaves the whole test, so the cases after it do not run, while a failed
        // EXPECT lets them go on. The trace above names the case.
        ASSERT_EQ(r.status, 0) << r.err;
        // The local name hides the imported function, hence the qualified call.
        const auto lines = shelltest::lines(r.out);
        ASSERT_EQ(lines.size(), c.atoms.size() + 1) << r.out << r.err;
        const double expected = c.energy(c.atoms);
        const double energy = numbers(lines[0].substr(2)).at(0);
        // Rejects a case whose atoms satisfy the restraint: zero energy and zero forces would
        // agree with anything that does nothing.
        EXPECT_GT(expected, 0.01);
        EXPECT_NEAR(energy, expected, 1e-4 * expected + 2e-6) << r.err;
        // The largest slope over all atoms and axes sets the tolerance of the force check, so this
        // pass has to finish before the next one starts.
        double largest = 0;
        for (size_t a = 0; a < c.atoms.size(); a++) {
            const auto v = numbers(lines[a + 1].substr(2));
            ASSERT_EQ(v.size(), 6u) << lines[a + 1];
            for (int k = 0; k < 3; k++) largest = std::max(largest, std::fabs(v[3 + k]));
        }
        // The term pulls on its atoms, and each pull is the energy's slope.
        EXPECT_GT(largest, 0.1);
        for (size_t a = 0; a < c.atoms.size(); a++) {
            const auto v = numbers(lines[a + 1].substr(2));
            // The force is the negative of the slope, hence the sign. The fixed part of the
            // tolerance covers components near zero, the relative part the rounding and step error
            // of the central difference.
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(-v[k], v[3 + k], 2e-3 + 2e-3 * largest) << "atom " << a << " axis " << k;
        }
    }
}

// Restraints with alternatives: per restraint ID the torsion group that is
// least violated, the NOE group nearest its bounds and the atom-coordinate
// group that superimposes best are the ones that count; the others are
// left unused, and a group numbered 0 never counts.
TEST(DynEnergyTerms, AlternativesCountOnlyTheirBestGroup) {
    vltest::TempDir dir;
    const std::vector<Atom> &a = kChain;
    writeFile(dir, "p.pdb", pdbText(a));
    // The dihedral N-CA-C-O is about 41.2 degrees: 121 outside the window of group 1 but only 6.2
    // outside that of group 2. The second row of group 2 uses CA-C-O-CB at about 147 degrees,
    // inside 140 to 150.
    writeFile(dir, "torsion.tab",
              std::string(kFourAtoms) +
                  " INDEX GROUP ANGLE_LO ANGLE_HI FC\nFORMAT %d %s %d %s %d %s %d %s %d %d %f %f %f\n"
                  "1 N 1 CA 1 C 1 O 1 1 -100 -80 4\n1 N 1 CA 1 C 1 O 1 2 30 35 4\n1 CA 1 C 1 O 1 CB 1 2 140 150 4\n");
    // N-O is about 2.14 and N-CB about 3.58, so group 1 is the one nearer to the upper bound of
    // 2.0.
    writeFile(dir, "noe.tab",
              "VARS INDEX GROUP RESID_I ATOMNAME_I RESID_J ATOMNAME_J D_LO D_HI FC\n"
              "FORMAT %d %d %d %s %d %s %f %f %f\n1 1 1 N 1 O 1.8 2.0 10\n1 2 1 N 1 CB 1.8 2.0 10\n");
    // CA sits at the origin, 3.0 from the point of group 1 and 0.5 from that of group 2, so group
    // 2 wins. The row numbered 0 is far off its point and would add a large energy if it counted.
    writeFile(dir, "ac.tab",
              "VARS INDEX GROUP RESID ATOMNAME X Y Z D_LO D_HI FC FIXED\n"
              "FORMAT %d %d %d %s %f %f %f %f %f %f %d\n"
              "1 1 1 CA 3.0 0.0 0.0 0 0.1 2 1\n1 2 1 CA 0.5 0.0 0.0 0 0.1 2 1\n2 0 1 N 9.0 9.0 9.0 0 0.1 2 1\n");
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "set t [dynRead -torsion -in torsion.tab -src $m]\n"
                             "set n [dynRead -noe -in noe.tab -src $m]\n"
                             "set c [dynRead -ac -in ac.tab -src $m]\n"
                             "dynEnergy -src $m -torsion $t -noe $n -ac $c\n"
                             "foreach e {userTorsion noe ac} {puts \"$energy(${e}Energy) $energy(${e}RMS)\"}\n"
                             "dynWrite -torsion $t -verb\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_GE(out.size(), 3u) << r.out;
    // In radians for the energy; the RMS is reported in degrees, so it is converted back below.
    const double v = dihedral(a[0], a[1], a[2], a[3]) - 35 * kRad;
    const auto torsion = numbers(out[0]), noe = numbers(out[1]), ac = numbers(out[2]);
    EXPECT_NEAR(torsion.at(0), 4 * v * v, 1e-4);
    // The satisfied row of the chosen group adds nothing to the sum but does count in the divisor.
    // With 6.2 degrees in one row and 0 in the other the RMS is about 4.4.
    EXPECT_NEAR(torsion.at(1), std::sqrt(v / kRad * v / kRad / 2), 2e-3);  // over the two rows evaluated
    const double dn = dist(a[0], a[3]) - 2.0;
    EXPECT_NEAR(noe.at(0), 10 * dn * dn, 1e-4);
    EXPECT_NEAR(noe.at(1), std::fabs(dn), 1e-4);
    const double da = dist(a[1], {"X", "ALA", 1, 0.5, 0.0, 0.0}) - 0.1;
    EXPECT_NEAR(ac.at(0), 2 * da * da, 1e-4);
    EXPECT_NEAR(ac.at(1), da, 1e-4);
    // The rows of the first torsion group stay unused.
    std::vector<std::string> statuses;
    // The first three lines are the energies. Of the written table only lines that start with a
    // blank are taken as rows, and the last word of each is its status, so the list follows the
    // order of the table.
    for (size_t i = 3; i < out.size(); i++) {
        const auto at = out[i].rfind(' ');
        if (!out[i].empty() && out[i][0] == ' ') statuses.push_back(out[i].substr(at + 1));
    }
    EXPECT_EQ(statuses, std::vector<std::string>({"UNUSED", "VIOLATED", "OK"})) << r.out;
}

// Dipolar tables A, B and C: B's force constant is scaled by the ratio of
// A's observed-coupling RMS to B's, the energy and RMS are the row-weighted
// means of the tables', B alone counts nothing, and "-dcAFC" wins over
// "-dcFC".
TEST(DynEnergyTerms, DipolarTablesAreNormalisedToTheFirst) {
    vltest::TempDir dir;
    // The atoms stand in N, H pairs, one pair per residue in the order of the table rows, because
    // the sums below take atoms 2k and 2k + 1 for observation k.
    const std::vector<Atom> atoms = {{"N", "ALA", 1, 0.2, -0.3, 0.4},
                                     {"H", "ALA", 1, 0.9, 0.5, 0.1},
                                     {"N", "ALA", 2, 3.2, 0.3, -0.4},
                                     {"H", "ALA", 2, 3.6, 1.1, 0.3}};
    writeFile(dir, "p.pdb", pdbText(atoms));
    const double obsA[2] = {5.0, -2.0}, obsB[2] = {12.0, 20.0};
    auto table = [](const double *obs) {
        char text[512];
        // The doubled percent signs leave the FORMAT conversions in the text; only the two %.2f
        // are filled in. The tables have no weight or force constant column, so the closed forms
        // below carry no such factor.
        snprintf(
            text, sizeof text,
            "VARS RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J D\nFORMAT %%d %%s %%s %%d %%s %%s %%f\n"
            "1 ALA H 1 ALA N %.2f\n2 ALA H 2 ALA N %.2f\n",
            obs[0], obs[1]);
        return std::string(text);
    };
    writeFile(dir, "a.tab", table(obsA));
    writeFile(dir, "b.tab", table(obsB));
    // Both tables receive their order values before the first dynEnergy, which all three energy
    // calls then rely on.
    const auto r = runScript(dir, std::string("set m [dynRead -in p.pdb]\n"
                                              "set a [dynRead -dc -in a.tab -src $m]\n"
                                              "set b [dynRead -dc -in b.tab -src $m]\n"
                                              "foreach t [list $a $b] {dynEval -src $m -dc $t -saupe ") +
                                      kSaupeWords +
                                      "}\n"
                                      "dynEnergy -src $m -dc $a -dcB $b\n"
                                      "puts \"$energy(dcEnergy) $energy(dcRMS)\"\n"
                                      "dynEnergy -src $m -dcB $b\n"
                                      "puts \"$energy(dcEnergy) $energy(dcRMS)\"\n"
                                      "dynEnergy -src $m -dc $a -dcFC 2 -dcAFC 3\n"
                                      "puts \"$energy(dcEnergy) $energy(dcRMS)\"\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    double eA = 0, eB = 0, rA = 0, rB = 0;
    for (int k = 0; k < 2; k++) {
        const double d = coupling(atoms[2 * k], atoms[2 * k + 1], kSaupe);
        eA += (d - obsA[k]) * (d - obsA[k]);
        eB += (d - obsB[k]) * (d - obsB[k]);
    }
    rA = std::sqrt(eA / 2);
    rB = std::sqrt(eB / 2);
    // The observed RMS is about 3.81 for A and 16.49 for B, so B's force constant is scaled by
    // about 0.23.
    const double nA = std::sqrt((obsA[0] * obsA[0] + obsA[1] * obsA[1]) / 2),
                 nB = std::sqrt((obsB[0] * obsB[0] + obsB[1] * obsB[1]) / 2);
    const auto both = numbers(out[0]), onlyB = numbers(out[1]), scaled = numbers(out[2]);
    // Each table has two rows, so the row-weighted mean (2 * eA + 2 * eB * nA / nB) / 4 reduces to
    // half the sum. Tables of unequal length would need the full weights.
    EXPECT_NEAR(both.at(0), (eA + eB * nA / nB) / 2, 1e-3);
    // The scaling of B touches its energy only; its RMS enters as measured.
    EXPECT_NEAR(both.at(1), std::sqrt((rA * rA + rB * rB) / 2), 1e-4);
    EXPECT_EQ(onlyB, std::vector<double>({0, 0}));
    // The factor is 3 and not 2 or 6, so one option replaces the other and they do not multiply.
    // The RMS on the next line does not depend on the force constant.
    EXPECT_NEAR(scaled.at(0), 3 * eA, 1e-3);
    EXPECT_NEAR(scaled.at(1), rA, 1e-4);
}

}  // namespace
