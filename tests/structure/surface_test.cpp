// Surface-exposed atoms: per-atom areas, exposure marks and the volume of
// isolated atoms and of a small molecule against an independent numpy count
// of the same probe grid, tested point by point against every atom; the
// edge cases of the command.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "enginefixture.h"

using shelltest::runScript;
using structtest::Atom;
using structtest::pdbText;
using structtest::writeFile;

namespace {

// Library radii of the atom names used below.
double radiusOf(const char *name) {
    switch (name[0]) {
    case 'C': return 1.70;
    case 'N': return 1.55;
    case 'O': return 1.52;
    default: return 1.20;
    }
}

// The grid of probe points as the command lays it out (cube by cube from
// the margin-widened box, steps of h below each cube's upper edge less h/2,
// the last cube up to its edge), every point tested against every atom:
// volume points within 1.115 r + tol, free points farther than r + Rp - tol
// from every atom, and for each atom its free points within r + Rp + tol
// times its area per point.
const char *const kGridCount = R"py(
import numpy as np
f = lambda v: float(np.float32(v))
Rp, tol, h, c, adj = f(1.4), f(0.1), f(0.1), f(1.0), f(1.75)
xyz = np.array(ATOMS, dtype=np.float32).astype(np.float64)
r = np.array(RADII, dtype=np.float32).astype(np.float64)
rmax = r.max()
M = 2.1 * max(rmax + 2.1 * tol, Rp + 2.1 * tol, 1.8 * c)
axes = []
for d in range(3):
    low, high = xyz[:, d].min() - M, xyz[:, d].max() + M
    n = int((high - low) / c) + 1
    pts = []
    for i in range(n):
        corner = low + i * c
        limit = corner + c if i == n - 1 else corner + c - h / 2
        j = 0
        while corner + j * h < limit:
            pts.append(corner + j * h)
            j += 1
    axes.append(np.array(pts))
X, Y, Z = np.meshgrid(*axes, indexing='ij')
d2 = [(X - a[0])**2 + (Y - a[1])**2 + (Z - a[2])**2 for a in xyz]
volume = np.zeros(X.shape, bool)
overlap = np.zeros(X.shape, bool)
for k in range(len(r)):
    volume |= d2[k] <= (1.115 * r[k] + tol)**2
    overlap |= d2[k] <= (r[k] + Rp - tol)**2
for k in range(len(r)):
    outer, inner = r[k] + Rp + tol, r[k] + Rp
    shell = 12.5663706 / 3 * (outer**3 - inner**3)
    kk = np.floor(2 * outer / h)
    share = float(np.float32(12.5663706 * r[k]**2 * adj / (shell * kk**3 / (2 * outer - h)**3)))
    count = int(np.count_nonzero(~overlap & (d2[k] <= outer**2)))
    print(share, count * share)
print(np.count_nonzero(volume) * h**3)
)py";

struct Expected {
    std::vector<double> share, area;
    double volume = 0;
};

Expected gridCount(const vltest::TempDir &dir, const std::vector<Atom> &atoms) {
    std::string coords = "[", radii = "[";
    for (const Atom &a : atoms) {
        char text[128];
        snprintf(text, sizeof text, "[%.3f, %.3f, %.3f], ", a.x, a.y, a.z);
        coords += text;
        radii += std::to_string(radiusOf(a.name)) + ", ";
    }
    std::string program = std::string("ATOMS = ") + coords + "]\nRADII = " + radii + "]\n" + kGridCount;
    const auto r = shelltest::runPython(dir, program);
    EXPECT_EQ(r.status, 0) << r.err;
    Expected e;
    const std::vector<double> v = shelltest::numbers(r.out);
    for (size_t k = 0; k + 1 < v.size(); k += 2) {
        e.share.push_back(v[k]);
        e.area.push_back(v[k + 1]);
    }
    e.volume = v.empty() ? 0 : v.back();
    return e;
}

struct Surface {
    std::vector<double> result;                    // mass area volume marked
    std::vector<double> share, area, temperature;  // per atom
};

// Runs dynSurface with the given words and reads every atom's fields back.
Surface runSurface(const vltest::TempDir &dir, const std::vector<Atom> &atoms, const std::string &words = "") {
    writeFile(dir, "m.pdb", pdbText(atoms));
    const auto r =
        runScript(dir,
                  "set m [dynRead -in m.pdb]\n"
                  "puts [dynSurface -src $m " +
                      words +
                      "]\n"
                      "for {set i 0} {$i < " +
                      std::to_string(atoms.size()) +
                      "} {incr i} {puts [lrange [dynGetAtomInfo -src $m -atomEntry $i -verb 2] end-2 end]}\n");
    EXPECT_RAN(r);
    Surface s;
    const auto lines = shelltest::lines(r.out);
    if (lines.size() != atoms.size() + 1) return s;
    s.result = shelltest::numbers(lines[0]);
    for (size_t k = 0; k < atoms.size(); k++) {
        const auto v = shelltest::numbers(lines[k + 1]);
        s.temperature.push_back(v[0]);
        s.share.push_back(v[1]);
        s.area.push_back(v[2]);
    }
    return s;
}

void expectGridCount(const Surface &s, const Expected &e) {
    ASSERT_EQ(s.area.size(), e.area.size());
    double total = 0;
    int exposed = 0;
    for (size_t k = 0; k < e.area.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(s.share[k], e.share[k], 1e-6);  // printed to six decimals
        // Within a few grid points of the count.
        EXPECT_NEAR(s.area[k], e.area[k], 1e-4 * e.area[k] + e.share[k]);
        EXPECT_EQ(s.temperature[k], e.area[k] > 0 ? 1.4 : 0.0);
        total += e.area[k];
        exposed += e.area[k] > 0;
    }
    ASSERT_EQ(s.result.size(), 4u);
    EXPECT_NEAR(s.result[1], total, 1e-3 * total);
    EXPECT_NEAR(s.result[2], e.volume, 1e-6 * e.volume + 1e-3);
    EXPECT_EQ(s.result[3], exposed);
}

TEST(Surface, IsolatedAtomsAgreeWithAGridCount) {
    vltest::TempDir dir;
    const std::vector<Atom> atoms = {
        {"C", "ALA", 1, 0.013, 0.027, 0.041},
        {"N", "ALA", 2, 12.317, -0.412, 0.093},
        {"O", "ALA", 3, 0.211, 11.874, 0.356},
        {"H", "ALA", 4, -0.188, 0.305, 12.522},
    };
    const Surface s = runSurface(dir, atoms);
    expectGridCount(s, gridCount(dir, atoms));
    // Masses of C, N, O and H.
    EXPECT_EQ(s.result[0], 43.0);
    // The default calibration is made for carbon: alone, its area is close
    // to that of its probe-centre sphere.
    EXPECT_NEAR(s.area[0], 4 * M_PI * 3.1 * 3.1, 0.05 * 4 * M_PI * 3.1 * 3.1);
}

TEST(Surface, ASmallMoleculeAgreesWithAGridCountAndHidesItsCore) {
    vltest::TempDir dir;
    const std::vector<Atom> atoms = {
        {"C", "ALA", 1, 0.013, 0.021, -0.017},  // enclosed by the next six
        {"N", "ALA", 1, 1.612, 0.034, 0.008},  {"O", "ALA", 1, -1.587, -0.021, 0.044},
        {"C", "ALA", 1, 0.027, 1.603, -0.031}, {"C", "ALA", 1, -0.036, -1.594, 0.019},
        {"N", "GLY", 2, 0.041, 0.012, 1.618},  {"O", "GLY", 2, 0.008, -0.027, -1.581},
        {"H", "GLY", 2, 2.713, 1.402, 0.307},
    };
    const Surface s = runSurface(dir, atoms);
    expectGridCount(s, gridCount(dir, atoms));
    EXPECT_EQ(s.area[0], 0.0);
    EXPECT_EQ(s.temperature[0], 0.0);
    EXPECT_EQ(s.result[3], 7.0);
}

TEST(Surface, EdgeCases) {
    vltest::TempDir dir;
    writeFile(dir, "w.pdb", pdbText({{"HOH", "ALA", 1, 0, 0, 0}, {"wat", "ALA", 2, 5, 0, 0}}));
    writeFile(dir, "c.pdb",
              pdbText({{"C", "ALA", 1, 0.013, 0.021, -0.017},
                       {"N", "ALA", 1, 1.612, 0.034, 0.008},
                       {"O", "ALA", 1, -1.587, -0.021, 0.044},
                       {"C", "ALA", 1, 0.027, 1.603, -0.031},
                       {"C", "ALA", 1, -0.036, -1.594, 0.019},
                       {"N", "GLY", 2, 0.041, 0.012, 1.618},
                       {"O", "GLY", 2, 0.008, -0.027, -1.581}}));
    const auto r = runScript(
        dir,
        "set w [dynRead -in w.pdb]\n"
        "puts [dynSurface -src $w]\n"
        "puts [lindex [dynGetAtomInfo -src $w -atomEntry 0] 3][lindex [dynGetAtomInfo -src $w -atomEntry 1] 3]\n"
        "set c [dynRead -in c.pdb]\n"
        "dynSetTempFactor -src $c -t 9\n"
        "puts [dynSurface -src $c -step 0]\n"
        "puts [dynSurface -src $c -v 5 -keep]\n"
        "puts [lrange [dynGetAtomInfo -src $c -atomEntry 0 -verb 2] end-2 end]\n"
        "puts [lrange [dynGetAtomInfo -src $c -atomEntry 1 -verb 2] 10 10]\n"
        "puts [dynSurface]\n"
        "set t [dynRead -in c.pdb]\n"
        "dynSurface -aSrc $t -refSrc $c\n"
        "dynSurface -aSrc $t -refSrc $c\n");
    EXPECT_RAN(r);
    const auto lines = shelltest::lines(r.out);
    ASSERT_GE(lines.size(), 7u) << r.out;
    EXPECT_EQ(lines[0], "0 0.000000 0.000000 0");
    EXPECT_EQ(lines[1], "00");  // no water atom is left selected
    EXPECT_EQ(lines[2], "0 0.000000 0.000000 7");
    // Three C, two N and two O; the enclosed atom keeps its old mark and
    // no area, the exposed ones carry 5.
    const auto result = shelltest::numbers(lines[3]);
    EXPECT_EQ(result[0], 96.0);
    EXPECT_EQ(result[3], 7.0);
    const auto core = shelltest::numbers(lines[4]);
    EXPECT_EQ(core[0], 9.0);
    EXPECT_EQ(core[2], 0.0);
    EXPECT_EQ(lines[5], "5.000000");
    EXPECT_EQ(lines[6], "");
    const std::string notice = "VANTIX Notice:\n The Ramachandran command `dynSurface` is now\n";
    const size_t first = r.err.find(notice);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(notice, first + 1), std::string::npos);
}

// Sizes that no grid can use, grids beyond the index's limits, work beyond
// both of its limits and atoms at no finite place are refused with a
// message, which names the sizes that fit where it can; the molecule keeps
// its selection, marks and areas, and the shell goes on.
TEST(Surface, SizesAndGridsBeyondTheLimitsAreRefused) {
    struct Case {
        const char *script;  // run with the molecule as $m
        const char *message;
    };
    const Case cases[] = {
        {"dynSurface -src $m -tol 1e39", "PDBSurface Error: probe 1.4, tol inf, cube 1 and step 0.1 must be finite.\n"},
        {"dynSurface -src $m -tol nan", "PDBSurface Error: probe 1.4, tol nan, cube 1 and step 0.1 must be finite.\n"},
        {"dynSurface -src $m -r inf", "PDBSurface Error: probe inf, tol 0.1, cube 1 and step 0.1 must be finite.\n"},
        {"dynSurface -src $m -cube nan",
         "PDBSurface Error: probe 1.4, tol 0.1, cube nan and step 0.1 must be finite.\n"},
        // No edge below 893 / 256 holds the 893 cubes in 256; from 3.5 on,
        // 4/3 pi (444.57 / 3.5)^3 = 8.58e6 cubes about each atom, each of k^3
        // points (k = 35 at step 0.1), are too many tests for three atoms
        // until k is 3, at step 1 (0.99 leaves 4), with 8 tests for each of
        // the 256^3 cubes the index visits about each atom.
        {"dynSurface -src $m -tol 100",
         "PDBSurface Error: the index needs 893 x 890 x 890 cubes (cube 1, margin 444.57), more than 16777216; -cube "
         "3.5 -step 1 fits.\n"},
        // Edges from 0.036 keep within the cubes, with one probe point a
        // cube: 4/3 pi (4.011 / 0.036)^3 = 5.79e6 tests an atom, and 8 for
        // each of the (2 x 111.4 + 4)^3 cubes the index visits about it,
        // make 3e8 for the three atoms, 20 for each of the 1.6e7 cubes 3e8:
        // within the work of a whole call.
        {"dynSurface -src $m -cube 1e-30",
         "PDBSurface Error: the index needs 1.122100018e+31 x 8.077000189e+30 x "
         "8.083000188e+30 cubes (cube 1e-30, margin 4.011), more than 16777216; -cube 0.036 fits.\n"},
        // 269 cubes of 1 along each axis over 260 + 2 x 4.011; 1.1 leaves 245.
        {"dynSetCoord -src $m -atomEntry 2 -x 260 -y 260 -z 260\ndynSurface -src $m",
         "PDBSurface Error: the index needs 269 x 269 x 269 cubes (cube 1, margin 4.011), more than 16777216; -cube "
         "1.1 fits.\n"},
        // An edge e spans 701.6 + 2 x 2.1 x 1.8 e in 256 cubes from 2.9 on
        // (in 250), and the 4/3 pi 3.78^3 cubes of 29^3 points about each
        // atom make 5.5e6 tests, 1.7e7 for the three atoms.
        {"dynSetCoord -src $m -atomEntry 2 -x 700 -y 700 -z 700\ndynSurface -src $m",
         "PDBSurface Error: the index needs 709 x 709 x 709 cubes (cube 1, margin 4.011), more than 16777216; -cube "
         "2.9 fits.\n"},
        // Margin 2.1 (30 + 0.21) = 63.441: each atom is tested at the 10^3
        // points of 4/3 pi 63.441^3 = 1.0695e6 cubes, 1.07e9 tests; with
        // the 130.88 x 127 x 127 cubes the index visits about each of the
        // three atoms at 8 tests each, the 1000 points of each of the
        // 1.112e6 cubes within the margin of their box and 20 tests for
        // each of the 2.11e6 cubes, 4.413e9 in all. At step 0.14, 7^3
        // points a cube make 1.57e9; at 0.13, 8^3 make 2.3e9.
        {"dynSurface -src $m -r 30",
         "PDBSurface Error: cube 1, step 0.1 and margin 63.441 need 1.07e+09 probe tests per atom, more than "
         "4000000, and 4.413e+09 in all, more than 2000000000; -step 0.14 fits.\n"},
        {"dynSurface -src $m -step 1e-9",
         "PDBSurface Error: cube 1 and step 1e-09 make more than 100 probe steps along a cube's edge.\n"},
        {"dynSurface -src $m -cube 1e30",
         "PDBSurface Error: cube 1e+30 and step 0.1 make more than 100 probe steps along a cube's edge.\n"},
        {"dynRead -atom -in atom.tab -src $m\ndynSurface -src $m",
         "PDBSurface Error: cube 1 and the smallest radius 0.005 make more than 100 inside-test steps along a cube's "
         "edge.\n"},
        {"dynSetCoord -src $m -atomEntry 2 -y nan\ndynSurface -src $m",
         "PDBSurface Error: atom 2 (1 ALA O) has a position or radius that is not finite.\n"},
    };
    vltest::TempDir dir;
    writeFile(dir, "m.pdb",
              pdbText({{"C", "ALA", 1, 0.013, 0.021, -0.017},
                       {"N", "ALA", 1, 1.612, 0.034, 0.008},
                       {"O", "ALA", 1, -1.587, -0.021, 0.044}}));
    writeFile(dir, "atom.tab", "VARS RESID ATOMNAME RADIUS\nFORMAT %d %s %f\n1 N 0.005\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        const auto r = runScript(dir, std::string("set m [dynRead -in m.pdb]\n"
                                                  "dynSetTempFactor -src $m -t 9\n"
                                                  "dynSetCoord -src $m -atomEntry 1 -sID 3\n"
                                                  "puts [catch {") +
                                          c.script +
                                          "}]\n"
                                          "puts [lrange [dynGetAtomInfo -src $m -atomEntry 1 -verb 2] 3 3]\n"
                                          "puts [lrange [dynGetAtomInfo -src $m -atomEntry 1 -verb 2] end-2 end]\n"
                                          "puts done\n");
        EXPECT_RAN(r);
        EXPECT_EQ(r.out, "1\n3\n9.000000 0.000000 1.000000\ndone\n");
        EXPECT_TRUE(shelltest::contains(r.err, c.message)) << r.err;
    }
}

// A block of carbon atoms 1.5 apart, five by five in each layer.
std::vector<Atom> block(int count) {
    std::vector<Atom> atoms;
    for (int i = 0; i < count; i++)
        atoms.push_back({"C", "ALA", 1 + i / 5, 1.5 * (i % 5), 1.5 * (i / 5 % 5), 1.5 * (i / 25)});
    return atoms;
}

// A call is taken when the work of the whole call is within its limit, as
// well as when the work each atom needs is: on an ALA fragment of four
// atoms and a small block, sizes each atom needs more than 4e6 probe tests
// at run in a fraction of a second, while the slow sizes of a few atoms to
// a few hundred are refused, naming the smallest step that fits.
TEST(Surface, CallsAreTakenByTheWorkOfTheWholeCall) {
    struct Case {
        const char *file, *words;
        const char *refusal;  // nullptr: taken, with the mass and every atom exposed
    };
    const Case cases[] = {
        // 4/3 pi 4.011^3 cubes of 25^3 points: 4.22e6 tests an atom.
        {"fragment.pdb", "-step 0.04", nullptr},
        // Margins 2.1 (5 + 0.21), 2.1 (1.7 + 4.2), 2.1 (4 + 2.1) hold
        // 5.5e6, 8.0e6 and 8.8e6 tests of 10^3 points a cube; cube 3 the
        // 4/3 pi (11.34 / 3)^3 cubes of 30^3 points, 6.1e6.
        {"fragment.pdb", "-r 5", nullptr},
        {"fragment.pdb", "-tol 2", nullptr},
        {"fragment.pdb", "-r 4 -tol 1", nullptr},
        {"fragment.pdb", "-cube 3", nullptr},
        {"block20.pdb", "-cube 3", nullptr},
        // Margin 2.1 (1.7 + 42) = 91.77: 4/3 pi 91.77^3 = 3.237e6 cubes of
        // 10^3 points about each atom, 3.237e9 tests an atom; with 8 tests
        // for each of the 186 x 186 x 185 cubes the index visits about each
        // of the four atoms, the points of the 3.379e6 cubes within the
        // margin of their box and 20 for each of the 6.4e6 cubes, 1.666e10
        // in all. At step 0.23, 4^3 points a cube make 1.38e9 in all; at
        // 0.22, 5^3 make 2.374e9.
        {"fragment.pdb", "-tol 20",
         "PDBSurface Error: cube 1, step 0.1 and margin 91.77 need 3.237e+09 probe tests per atom, more than "
         "4000000, and 1.666e+10 in all, more than 2000000000; -step 0.23 fits.\n"},
        {"fragment.pdb", "-tol 20 -step 0.22",
         "PDBSurface Error: cube 1, step 0.22 and margin 91.77 need 4.047e+08 probe tests per atom, more than "
         "4000000, and 2.374e+09 in all, more than 2000000000; -step 0.23 fits.\n"},
        // 4/3 pi (37.8 / 10)^3 cubes of 100^3 points are 2.262e8 tests an
        // atom, 2.6e10 for 115; 42^3 points a cube from step 0.24 on make
        // 1.95e9, 43^3 at 0.23 2.09e9.
        {"block115.pdb", "-cube 10", "; -step 0.24 fits.\n"},
        // Margin 2.1 (10 + 0.21): 4.13e7 tests an atom, 1.27e10 for 300;
        // 5^3 points a cube from step 0.19 on make 1.81e9, 6^3 at 0.18
        // 2.95e9.
        {"block300.pdb", "-r 10", "; -step 0.19 fits.\n"},
        // Cubes of 0.3 within margin 21.441 are 4/3 pi 71.5^3 = 1.53e6 about
        // each atom, and the index visits (2 x 71.5 + 4)^3 = 3.2e6 at 8 tests
        // each: with a single probe point a cube still 2.7e7 for each atom,
        // 3.2e9 for 115. Cubes of 0.34 hold one point at step 0.23 (two
        // along an edge at 0.22): 4/3 pi 63.1^3 = 1.05e6 tests an atom.
        {"block115.pdb", "-r 10 -cube 0.3", "; -cube 0.34 -step 0.23 fits.\n"},
    };
    vltest::TempDir dir;
    writeFile(dir, "fragment.pdb",
              pdbText({{"N", "ALA", 1, 0.0, 1.35, 0.1},
                       {"CA", "ALA", 1, 0.0, 0.0, 0.0},
                       {"C", "ALA", 1, 1.45, -0.45, -0.15},
                       {"O", "ALA", 1, 1.9, -1.1, 0.8}}));
    for (int count : {20, 115, 300}) writeFile(dir, "block" + std::to_string(count) + ".pdb", pdbText(block(count)));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.words);
        const auto r =
            runScript(dir, std::string("set m [dynRead -in ") + c.file + "]\nputs [catch {dynSurface -src $m " +
                               c.words + "} result]\nputs $result\n");
        EXPECT_RAN(r);
        const auto lines = shelltest::lines(r.out);
        ASSERT_EQ(lines.size(), 2u) << r.out;
        if (c.refusal) {
            EXPECT_EQ(lines[0], "1");
            EXPECT_TRUE(shelltest::contains(r.err, c.refusal)) << r.err;
            continue;
        }
        EXPECT_EQ(lines[0], "0") << r.err;
        const auto result = shelltest::numbers(lines[1]);
        ASSERT_EQ(result.size(), 4u) << lines[1];
        // N, C, C and O; or carbon atoms in one layer.
        const bool fragment = std::string(c.file) == "fragment.pdb";
        EXPECT_EQ(result[0], fragment ? 54.0 : 240.0);
        EXPECT_GT(result[1], 0.0);
        EXPECT_EQ(result[3], fragment ? 4.0 : 20.0);
    }
}

// Two clusters of carbon atoms 250 apart along the diagonal: too wide for
// the index at the default cube edge.
std::vector<Atom> assembly(int perCluster) {
    std::vector<Atom> atoms;
    for (double offset : {0.0, 250.0})
        for (int i = 0; i < perCluster; i++)
            atoms.push_back(
                {"C", "ALA", 1, offset + 1.5 * (i % 5), offset + 1.5 * (i / 5 % 5), offset + 1.5 * (i / 25)});
    return atoms;
}

// The refusal of an assembly too wide for the index names the smallest
// cube edge of two digits that keeps within every limit, whatever the
// number of atoms: the next smaller is refused by the number of cubes, and
// the one named is computed, 150 atoms over 241 x 241 x 238 cubes.
TEST(Surface, AnAssemblyTooWideIsToldTheCubeThatFits) {
    vltest::TempDir dir;
    writeFile(dir, "few.pdb", pdbText(assembly(2)));
    writeFile(dir, "many.pdb", pdbText(assembly(75)));
    const auto r = runScript(dir,
                             "set m [dynRead -in few.pdb]\n"
                             "puts [catch {dynSurface -src $m}]\n"
                             "puts [dynSurface -src $m -cube 1.1]\n"
                             "set m [dynRead -in many.pdb]\n"
                             "puts [catch {dynSurface -src $m}]\n"
                             "puts [dynSurface -src $m -cube 1.1]\n");
    EXPECT_RAN(r);
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out << r.err;
    EXPECT_EQ(lines[0], "1");
    // Four carbon atoms in two pairs, all exposed.
    auto result = shelltest::numbers(lines[1]);
    ASSERT_EQ(result.size(), 4u) << lines[1];
    EXPECT_EQ(result[0], 48.0);
    EXPECT_GT(result[1], 0.0);
    EXPECT_EQ(result[3], 4.0);
    EXPECT_EQ(lines[2], "1");
    // Two blocks of 5 x 5 x 3 carbon atoms 1.5 apart, each hiding the 3 x 3
    // in the middle of its middle layer from the probe.
    result = shelltest::numbers(lines[3]);
    ASSERT_EQ(result.size(), 4u) << lines[3];
    EXPECT_EQ(result[0], 1800.0);
    EXPECT_EQ(result[3], 132.0);
    for (const char *message : {
             // 251.5 and 250 + 2 x 4.011 at edge 1, then 256 and 253.
             "PDBSurface Error: the index needs 260 x 259 x 259 cubes (cube 1, margin 4.011), more than 16777216; "
             "-cube 1.1 fits.\n",
             "PDBSurface Error: the index needs 265 x 265 x 262 cubes (cube 1, margin 4.011), more than 16777216; "
             "-cube 1.1 fits.\n",
         })
        EXPECT_TRUE(shelltest::contains(r.err, message)) << r.err;
}

// A compact molecule of protein size at protein density, 7153 carbon atoms
// on a lattice of 2.6 in a ball, is computed at the default sizes, though
// its 71^3 cubes times its atoms make 2.6e9 and the work of the whole call
// is beyond its limit (2.4e9 probe tests): each atom needs 2.84e5 of them.
// The atom at the tip of an axis is exposed and the central one buried.
TEST(Surface, AProteinSizedMoleculeIsComputed) {
    std::vector<Atom> atoms;
    size_t centre = 0;
    for (int i = -12; i <= 12; i++)
        for (int j = -12; j <= 12; j++)
            for (int k = -12; k <= 12; k++) {
                if (i * i + j * j + k * k > 12 * 12) continue;
                if (i == 0 && j == 0 && k == 0) centre = atoms.size();
                atoms.push_back({"C", "ALA", static_cast<int>(atoms.size() / 8 + 1), 2.6 * i, 2.6 * j, 2.6 * k});
            }
    ASSERT_EQ(atoms.size(), 7153u);
    vltest::TempDir dir;
    const Surface s = runSurface(dir, atoms);
    ASSERT_EQ(s.result.size(), 4u);
    EXPECT_EQ(s.result[0], 12.0 * 7153);
    EXPECT_GT(s.result[3], 0.0);
    EXPECT_LT(s.result[3], 7153.0);
    EXPECT_EQ(s.area[centre], 0.0);
    EXPECT_EQ(s.temperature[centre], 0.0);
    EXPECT_GT(s.area.back(), 0.0);  // at 12 x 2.6 along x, the only atom there
    EXPECT_EQ(s.temperature.back(), 1.4);
}

}  // namespace
