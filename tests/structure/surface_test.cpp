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
// its tests and atoms at no finite place are refused with a message; the
// molecule keeps its selection, marks and areas, and the shell goes on.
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
        {"dynSurface -src $m -tol 100",
         "PDBSurface Error: the index needs 893 x 890 x 890 cubes (cube 1, margin 444.57), more than 16777216.\n"},
        {"dynSurface -src $m -cube 1e-30",
         "PDBSurface Error: the index needs 1.122100018e+31 x 8.077000189e+30 x "
         "8.083000188e+30 cubes (cube 1e-30, margin 4.011), more than 16777216; -cube 0.036 fits.\n"},
        // 269 cubes of 1 along each axis over 260 + 2 x 4.011; 1.1 leaves 245.
        {"dynSetCoord -src $m -atomEntry 2 -x 260 -y 260 -z 260\ndynSurface -src $m",
         "PDBSurface Error: the index needs 269 x 269 x 269 cubes (cube 1, margin 4.011), more than 16777216; -cube "
         "1.1 fits.\n"},
        // Margin 2.1 (1.70 + 2.1 tol): 99 x 96 x 96 cubes each testing 3
        // atoms, and 3 x 4/3 pi 47.67^3 near cubes of 10^3 points, plus the
        // points of all 912384 cubes: 2.276e9 tests.
        {"dynSurface -src $m -tol 10",
         "PDBSurface Error: the index and its probe points need 2.276e+09 tests (3 atoms, cube 1, step 0.1, margin "
         "47.67), more than 2000000000.\n"},
        // Margin 2.1 (30 + 0.21): 131 x 127 x 127 cubes, 3 x 4/3 pi 63.441^3.
        {"dynSurface -src $m -r 30",
         "PDBSurface Error: the index and its probe points need 5.328e+09 tests (3 atoms, cube 1, step 0.1, margin "
         "63.441), more than 2000000000.\n"},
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
// cube edge of two digits that keeps within every limit: the next smaller
// is refused, by the number of cubes or, with more atoms, by the tests,
// and the one named is computed.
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
                             "puts [catch {dynSurface -src $m -cube 1.1}]\n");
    EXPECT_RAN(r);
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out << r.err;
    EXPECT_EQ(lines[0], "1");
    // Four carbon atoms in two pairs, all exposed.
    const auto result = shelltest::numbers(lines[1]);
    ASSERT_EQ(result.size(), 4u) << lines[1];
    EXPECT_EQ(result[0], 48.0);
    EXPECT_GT(result[1], 0.0);
    EXPECT_EQ(result[3], 4.0);
    EXPECT_EQ(lines[2], "1");
    EXPECT_EQ(lines[3], "1");
    for (const char *message : {
             // 251.5 + 2 x 4.011 and 250 + 2 x 4.011 at edge 1.
             "PDBSurface Error: the index needs 260 x 259 x 259 cubes (cube 1, margin 4.011), more than 16777216; "
             "-cube 1.1 fits.\n",
             "PDBSurface Error: the index needs 265 x 265 x 262 cubes (cube 1, margin 4.011), more than 16777216; "
             "-cube 1.2 fits.\n",
             // 241 x 241 x 238 cubes testing 150 atoms, and 150 x 4/3 pi
             // (4.158 / 1.1)^3 near cubes of 11^3 points, twice.
             "PDBSurface Error: the index and its probe points need 2.164e+09 tests (150 atoms, cube 1.1, step 0.1, "
             "margin 4.158), more than 2000000000.\n",
         })
        EXPECT_TRUE(shelltest::contains(r.err, message)) << r.err;
}

}  // namespace
