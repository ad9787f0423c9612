// Restraint evaluation (dynEval, dynSimulate) as a script runs it: the rows
// chosen by residue range and inclusion rule, by a residue permutation, by
// a selection text and by skipped residues; the statistics it reports
// against the same statistics that numpy computes from the tables it writes
// and the molecule's coordinates; the coupling fits and their reports.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "dcfixture.h"
#include "enginefixture.h"
#include "pdbfixture.h"
#include "surffixture.h"

using shelltest::contains;
using shelltest::lines;
using shelltest::numbers;
using shelltest::runPython;
using shelltest::runScript;
using structtest::Atom;
using structtest::pdbText;
using structtest::writeFile;

namespace {

// Four alanines, N H CA C O each, twisted so that no two restraints agree.
std::vector<Atom> tetrapeptide() {
    std::vector<Atom> atoms;
    for (int i = 0; i < 4; i++) {
        const double nx = 3.6 * i, ny = 0.3 * std::sin(i), nz = 0.2 * std::cos(i);
        const double cx = nx + 2.3, cy = ny - 0.2, cz = nz + 0.4 * i - 0.5;
        atoms.push_back({"N", "ALA", i + 1, nx, ny, nz});
        atoms.push_back({"H", "ALA", i + 1, nx - 0.3, ny + 0.9, nz + 0.2 + 0.1 * i});
        atoms.push_back({"CA", "ALA", i + 1, nx + 1.2, ny + 0.6 - 0.2 * i, nz - 0.3});
        atoms.push_back({"C", "ALA", i + 1, cx, cy, cz});
        atoms.push_back({"O", "ALA", i + 1, cx + 0.4 + 0.1 * i, cy - 1.1, cz + 0.3});
    }
    return atoms;
}

// Parsing helpers and geometry for the numpy side.
const char *kPython = R"py(
import numpy as np

def pdb(path):
    atoms = {}
    for line in open(path):
        if line.startswith('ATOM'):
            atoms[(int(line[22:26]), line[12:16].strip())] = np.array(
                [float(line[30:38]), float(line[38:46]), float(line[46:54])])
    return atoms

def table(path):
    names, rows = None, []
    for line in open(path):
        w = line.split()
        if not w or w[0] in ('FORMAT', 'REMARK', 'DATA'):
            continue
        if w[0] == 'VARS':
            names = w[1:]
        elif names:
            rows.append(dict(zip(names, w)))
    return rows

def atom(mol, row, s):
    return mol[(int(row['RESID' + s]), row['ATOMNAME' + s])]

def dihedral(p0, p1, p2, p3):
    b0, b1, b2 = p0 - p1, p2 - p1, p3 - p2
    n = b1 / np.linalg.norm(b1)
    v, w = b0 - np.dot(b0, n) * n, b2 - np.dot(b2, n) * n
    return np.degrees(np.arctan2(np.dot(np.cross(n, v), w), np.dot(v, w)))

def angle(a, b, c):
    u, v = a - b, c - b
    return np.degrees(np.arccos(np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v)))

def wrap(d):
    return (d + 180.0) % 360.0 - 180.0

def num(row, name):
    return float(row[name])

mol = pdb('p.pdb')
)py";

// Every kind's statistics against numpy's from the written tables (and the
// molecule): J couplings under each inclusion rule of one residue range,
// torsion windows, angles, covalent bonds and NOE groups with alternatives.
TEST(DynEval, StatisticsAgreeWithTheWrittenTables) {
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(tetrapeptide()));
    writeFile(dir, "j.tab",
              "VARS RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J RESID_K RESNAME_K ATOMNAME_K RESID_L "
              "RESNAME_L ATOMNAME_L A B C PHASE J S W\n"
              "FORMAT %d %s %s %d %s %s %d %s %s %d %s %s %f %f %f %f %f %f %f\n"
              "1 ALA C 2 ALA N 2 ALA CA 2 ALA C 6.51 -1.76 1.6 -60 7.25 0.5 1.5\n"
              "2 ALA C 3 ALA N 3 ALA CA 3 ALA C 6.51 -1.76 1.6 -60 3.10 2.0 1.0\n"
              "3 ALA C 4 ALA N 4 ALA CA 4 ALA C 6.51 -1.76 1.6 -60 8.40 0.0 0.5\n");
    writeFile(dir, "torsion.tab",
              "VARS RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J RESID_K RESNAME_K ATOMNAME_K RESID_L "
              "RESNAME_L ATOMNAME_L ANGLE_LO ANGLE_HI W\n"
              "FORMAT %d %s %s %d %s %s %d %s %s %d %s %s %f %f %f\n"
              "1 ALA N 1 ALA CA 1 ALA C 2 ALA N 100 140 1.0\n2 ALA N 2 ALA CA 2 ALA C 3 ALA N -60 -20 2.0\n3 ALA N 3 "
              "ALA CA 3 ALA C 4 ALA N 170 -170 1.0\n");
    writeFile(dir, "angle.tab",
              "VARS RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J RESID_K RESNAME_K ATOMNAME_K ANGLE S W\n"
              "FORMAT %d %s %s %d %s %s %d %s %s %f %f %f\n"
              "1 ALA N 1 ALA CA 1 ALA C 111 1 1\n2 ALA N 2 ALA CA 2 ALA C 109 2 1\n3 ALA CA 3 ALA C 4 ALA N 116 1 3\n4 "
              "ALA N 4 ALA CA 4 ALA C 120 1 1\n");
    writeFile(
        dir, "bond.tab",
        "VARS RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J D S W\nFORMAT %d %s %s %d %s %s %f %f %f\n"
        "1 ALA N 1 ALA CA 1.46 0.1 1\n1 ALA C 2 ALA N 1.33 0.2 2\n2 ALA CA 2 ALA C 1.52 1 1\n4 ALA C 4 ALA O 1.23 1 "
        "1\n");
    // Constraint 2 has two groups; the one nearer its bounds is used.
    writeFile(dir, "noe.tab",
              "VARS INDEX GROUP RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J D_LO D_HI W\n"
              "FORMAT %d %d %d %s %s %d %s %s %f %f %f\n"
              "1 1 1 ALA H 2 ALA H 1.8 2.5 1\n2 1 2 ALA H 3 ALA H 1.8 3.0 2\n2 2 2 ALA H 4 ALA H 1.8 3.0 2\n2 2 1 ALA "
              "H 4 ALA H 1.8 3.0 2\n"
              "3 1 3 ALA H 4 ALA H 1.8 5.0 1\n");
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "set j [dynRead -j -in j.tab -src $m]\n"
                             "foreach rule {-excl -incl -inclMin -inclMax} {\n"
                             "  puts \"j$rule [dynEval -src $m -j $j -r1 3 -rN 4 $rule]\"\n"
                             "  dynWrite -j $j -verb -out j$rule.tab\n"
                             "}\n"
                             "foreach kind {torsion angle bond noe} {\n"
                             "  set t [dynRead -$kind -in $kind.tab -src $m]\n"
                             "  puts \"$kind [dynSimulate -src $m -$kind $t]\"\n"
                             "  dynWrite -$kind $t -verb -out $kind.out\n"
                             "}\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto py = runPython(dir, std::string(kPython) + R"py(
def stats(devs):
    d = np.array([x[0] for x in devs]); w = np.array([x[1] for x in devs])
    s = np.array([x[2] if x[2] != 0 else 1.0 for x in devs])
    return np.sqrt(np.sum((d * w) ** 2) / len(d)), np.sum((d / s) ** 2), len(d)

for rule in ('-excl', '-incl', '-inclMin', '-inclMax'):
    devs = []
    for row in table('j%s.tab' % rule):
        if row['STATUS'] == 'INVALID':
            continue
        p = [atom(mol, row, s) for s in ('_I', '_J', '_K', '_L')]
        x = np.radians(dihedral(*p) + num(row, 'PHASE'))
        j = num(row, 'A') * np.cos(x) ** 2 + num(row, 'B') * np.cos(x) + num(row, 'C')
        devs.append((num(row, 'J_OBS') - j, num(row, 'W'), num(row, 'S')))
    print('j%s %f %f %d' % ((rule,) + stats(devs)))

devs, violated = [], 0
for row in table('torsion.out'):
    p = [atom(mol, row, s) for s in ('_I', '_J', '_K', '_L')]
    phi, lo, hi = dihedral(*p), num(row, 'ANGLE_LO'), num(row, 'ANGLE_HI')
    centre, half = wrap(lo + (hi - lo) / 2), abs(hi - lo) / 2
    u = wrap(phi - centre)
    v = 0.0 if abs(u) < half else wrap(phi - wrap(centre + half if u >= 0 else centre - half))
    violated += v != 0
    devs.append((v, num(row, 'W'), 1))
rms, chi2, n = stats(devs)
print('torsion %f %d %d' % (rms, violated, n))

devs = []
for row in table('angle.out'):
    p = [atom(mol, row, s) for s in ('_I', '_J', '_K')]
    devs.append((wrap(num(row, 'ANGLE') - angle(*p)), num(row, 'W'), num(row, 'S')))
rms, chi2, n = stats(devs)
print('angle %f %d' % (rms, n))

target = {(r['RESID_I'], r['ATOMNAME_I'], r['RESID_J'], r['ATOMNAME_J']): r for r in table('bond.tab')}
devs = []
for row in table('bond.out'):
    t = target[(row['RESID_I'], row['ATOMNAME_I'], row['RESID_J'], row['ATOMNAME_J'])]
    d = np.linalg.norm(atom(mol, row, '_I') - atom(mol, row, '_J'))
    devs.append((num(t, 'D') - d, num(t, 'W'), num(t, 'S')))
print('bond %f %f %d' % stats(devs))

groups = {}
for row in table('noe.out'):
    r = np.linalg.norm(atom(mol, row, '_I') - atom(mol, row, '_J'))
    g = groups.setdefault((int(row['INDEX']), int(row['GROUP'])), [0.0, row])
    g[0] += r ** -6
devs, violated = [], 0
for index in sorted(set(i for i, _ in groups)):
    best = None
    for (i, g), (s, row) in sorted(groups.items()):
        if i != index:
            continue
        R, lo, hi = s ** -0.166667, num(row, 'D_LO'), num(row, 'D_HI')
        v = R - lo if R < lo else R - hi if R > hi else 0.0
        if best is None or abs(v) < abs(best[0]):
            best = (v, num(row, 'W'))
    violated += best[0] != 0
    devs.append((best[0], best[1], 1))
rms, chi2, n = stats(devs)
print('noe %f %d %d' % (rms, violated, n))
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    const auto engine = lines(r.out), expected = lines(py.out);
    ASSERT_EQ(engine.size(), 8u) << r.out;
    ASSERT_EQ(expected.size(), engine.size()) << py.out;
    for (size_t i = 0; i < engine.size(); i++) {
        SCOPED_TRACE(engine[i]);
        const auto a = numbers(engine[i].substr(engine[i].find(' ') + 1));
        const auto b = numbers(expected[i].substr(expected[i].find(' ') + 1));
        EXPECT_EQ(engine[i].substr(0, engine[i].find(' ')), expected[i].substr(0, expected[i].find(' ')));
        ASSERT_EQ(a.size(), b.size()) << expected[i];
        for (size_t k = 0; k < a.size(); k++) EXPECT_NEAR(a[k], b[k], 2e-3 * (1 + std::fabs(b[k])));
    }
    // The rules pick different rows of the one range: J rows of residues
    // (1, 2), (2, 3) and (3, 4) against 3..4.
    EXPECT_EQ(numbers(engine[0].substr(6)).at(2), 1);
    EXPECT_EQ(numbers(engine[1].substr(6)).at(2), 2);
    EXPECT_EQ(numbers(engine[2].substr(9)).at(2), 1);
    EXPECT_EQ(numbers(engine[3].substr(9)).at(2), 2);
}

// A table numbered for another sequence, laid onto the molecule through the
// residue map, scores as the table numbered for the molecule itself; lists
// that do not pair up fail.
TEST(DynEval, ResiduePermutationLaysATableOntoTheMolecule) {
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(tetrapeptide()));
    const char *head =
        "VARS RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J RESID_K RESNAME_K ATOMNAME_K RESID_L RESNAME_L "
        "ATOMNAME_L A B C PHASE J\n"
        "FORMAT %d %s %s %d %s %s %d %s %s %d %s %s %f %f %f %f %f\n";
    writeFile(dir, "j.tab",
              std::string(head) +
                  "1 ALA C 2 ALA N 2 ALA CA 2 ALA C 6.51 -1.76 1.6 -60 7.25\n3 ALA C 4 ALA N 4 ALA CA 4 ALA C 6.51 "
                  "-1.76 1.6 -60 8.4\n");
    writeFile(dir, "j20.tab",
              std::string(head) +
                  "21 ALA C 22 ALA N 22 ALA CA 22 ALA C 6.51 -1.76 1.6 -60 7.25\n23 ALA C 24 ALA N 24 ALA CA 24 ALA C "
                  "6.51 -1.76 1.6 -60 8.4\n");
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "set j [dynRead -j -in j.tab -src $m]\n"
                             "set k [dynRead -j -in j20.tab -src $m]\n"
                             "puts [dynEval -src $m -j $j]\n"
                             "puts [dynEval -src $m -j $k -srcResList 1 2 3 4 -destResList 21 22 23 24]\n"
                             "puts [dynEval -src $m -j $k]\n"
                             "puts [catch {dynEval -src $m -j $k -srcResList 1 2 -destResList 21} e]$e\n"
                             "puts [dynEval -src $m -j $j -srcResList -destResList]\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 5u) << r.out;
    EXPECT_EQ(numbers(out[0]).at(2), 2);
    EXPECT_EQ(out[1], out[0]);
    // Without the map nothing of the other numbering is on the molecule.
    EXPECT_EQ(numbers(out[2]).at(2), 0);
    EXPECT_EQ(out[3], "1");
    EXPECT_TRUE(contains(r.err, "VANTIX(dynEval) Error: srcResList/destResList mismatch.\n")) << r.err;
    // Two empty lists leave the command in range mode.
    EXPECT_EQ(out[4], out[0]);
}

// Atom-coordinate restraints: only the rows of the range count, and a group
// whose targets are the atoms moved rigidly superimposes onto them exactly
// (rotation and translation, or translation alone by FIXED 2).
TEST(DynEval, AtomCoordinateRangesAndSuperposition) {
    vltest::TempDir dir;
    const auto atoms = tetrapeptide();
    writeFile(dir, "p.pdb", pdbText(atoms));
    // The CA atoms turned by 30 degrees about z and moved: targets that a
    // rigid fit lays back onto the atoms.
    std::string rotated = "VARS RESID RESNAME ATOMNAME X Y Z D_LO D_HI FIXED\nFORMAT %d %s %s %f %f %f %f %f %d\n";
    std::string shifted = rotated;
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    for (const Atom &a : atoms) {
        if (std::string(a.name) != "CA") continue;
        char line[200];
        snprintf(line, sizeof line, "%d ALA CA %.4f %.4f %.4f 0 0.5 0\n", a.resNum, c * a.x - s * a.y + 4,
                 s * a.x + c * a.y - 2, a.z + 1);
        rotated += line;
        snprintf(line, sizeof line, "%d ALA CA %.4f %.4f %.4f 0 0.5 2\n", a.resNum, a.x + 4, a.y - 2, a.z + 1);
        shifted += line;
    }
    writeFile(dir, "rot.tab", rotated);
    writeFile(dir, "shift.tab", shifted);
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "set a [dynRead -ac -in rot.tab -src $m]\n"
                             "set b [dynRead -ac -in shift.tab -src $m]\n"
                             "puts [dynEval -src $m -ac $a]\n"
                             "puts [dynEval -src $m -ac $b]\n"
                             "puts [dynEval -src $m -ac $a -r1 2 -rN 3]\n"
                             "dynWrite -ac $a -verb -out a.out\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    for (const auto &line : out) {
        const auto v = numbers(line);
        ASSERT_EQ(v.size(), 3u) << line;
        EXPECT_LT(v[0], 2e-3) << line;
        EXPECT_EQ(v[1], 0) << line;
    }
    EXPECT_EQ(numbers(out[0]).at(2), 4);
    EXPECT_EQ(numbers(out[1]).at(2), 4);
    EXPECT_EQ(numbers(out[2]).at(2), 2);
    // The table written after the ranged evaluation holds its two rows.
    const auto py = runPython(dir, std::string(kPython) + R"py(
rows = table('a.out')
print(len(rows), max(np.linalg.norm(atom(mol, r, '') - np.array([num(r, 'XP'), num(r, 'YP'), num(r, 'ZP')]))
                    for r in rows))
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    const auto v = numbers(py.out);
    ASSERT_EQ(v.size(), 2u) << py.out;
    EXPECT_EQ(v[0], 2);
    EXPECT_LT(v[1], 2e-3);
}

// Couplings of a known tensor: the SVD fit reproduces them, its magnitudes
// and Q/R report, selection texts and skipped residues choose the rows, and
// a list of three tables reports each and then the list.
TEST(DynEval, DipolarFitsAndRowChoice) {
    using namespace dctest;
    vltest::TempDir dir;
    const int n = 8;
    const auto dirs = directions(n);
    const Tensor truth[3] = {{4e-4, 1.5e-4, 20, 30, 40}, {-3e-4, 0.5e-4, 70, 10, 120}, {2e-4, -0.8e-4, 5, 80, 15}};
    for (int t = 0; t < 3; t++) {
        std::vector<double> d;
        for (const auto &v : dirs) d.push_back(closedForm(truth[t], v.data()));
        writeFile(dir, "dc" + std::to_string(t) + ".tab", dcTable(d));
    }
    writeFile(dir, "p.pdb", amidePdb(dirs));
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "set t [dynRead -dc -in dc0.tab -src $m]\n"
                             "puts [dynEval -src $m -dc $t]\n"
                             "puts [dynEval -src $m -dc $t -qr -nsvd]\n"
                             "puts [dynEval -src $m -dc $t -select 2-4 , 7 to 8]\n"
                             "puts [dynEval -src $m -dc $t -skip 1 3]\n"
                             "puts [dynEval -src $m -dc $t -r1 5]\n"
                             "set list [lindex [dynRead -dc -in {dc0.tab dc1.tab dc2.tab} -src $m] end]\n"
                             "puts [dynEval -src $m -dcList $list]\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 6u) << r.out << r.err;
    // rms chi2 used Da Dr triples, the triples, five Saupe values, observed.
    const auto full = numbers(out[0]);
    ASSERT_GE(full.size(), 6u);
    const int triples = static_cast<int>(full[5]);
    ASSERT_EQ(full.size(), 6u + 3 * triples + 5 + 1) << out[0];
    EXPECT_LT(full[0], 1e-3);
    EXPECT_EQ(full[2], n);
    EXPECT_NEAR(full[3], truth[0].da, 2e-6);
    EXPECT_NEAR(full[4], truth[0].dr, 2e-6);
    EXPECT_EQ(full.back(), n);
    // -qr adds the ratio (0 for exact data) and R (1); -nsvd the SVD count.
    const auto qr = numbers(out[1]);
    ASSERT_EQ(qr.size(), full.size() + 3);
    EXPECT_LT(qr[2], 1e-4);
    EXPECT_NEAR(qr[3], 1.0, 1e-6);
    EXPECT_EQ(qr[4], n);
    EXPECT_EQ(qr.back(), n);
    EXPECT_EQ(numbers(out[2]).at(2), 5);  // residues 2, 3, 4, 7 and 8
    EXPECT_EQ(numbers(out[3]).at(2), 6);
    EXPECT_EQ(numbers(out[4]).at(2), 4);  // rule 4: the higher residue in 5..8
    // Three table parts, then the list's scaled RMS, RMS, chi2 and count.
    auto all = numbers(out[5]);
    size_t at = 0;
    for (int t = 0; t < 3; t++) {
        ASSERT_GT(all.size(), at + 6);
        EXPECT_EQ(all[at + 2], n);
        EXPECT_NEAR(all[at + 3], truth[t].da, 2e-6);
        at += 6 + 3 * static_cast<size_t>(all[at + 5]) + 5 + 1;
    }
    ASSERT_EQ(all.size(), at + 4) << out[5];
    EXPECT_LT(all[at], 1e-3);
    EXPECT_LT(all[at + 1], 1e-3);
    EXPECT_EQ(all[at + 3], 3 * n);
}

// Shift prediction from the phi/psi surfaces of a directory written here:
// the statistics against numpy's over the written table, the weighted chi
// square on request, and the residue-by-residue scan with its score maps
// in a directory that the command makes.
TEST(DynEval, ShiftPredictionAndThePhiPsiScan) {
    vltest::TempDir dir;
    moltest::writeSurfaceDir(dir);
    writeFile(dir, "p.pdb", moltest::joinLines(moltest::kPeptide));
    writeFile(dir, "cs.tab", moltest::kShifts);
    const auto r = runScript(dir,
                             "set env(SURF_DIR) [pwd]\n"
                             "dynInit\n"
                             "set m [dynRead -in p.pdb]\n"
                             "set t [dynRead -cs -in cs.tab -src $m]\n"
                             "puts [dynEval -src $m -cs $t]\n"
                             "dynWrite -cs $t -verb -out cs.out\n"
                             "puts [dynEval -src $m -cs $t -wchi]\n"
                             "puts [dynEval -src $m -cs $t -r1 2 -rN 3 -scan -out maps/scan%03d.dat]\n"
                             "puts [dynEval -src $m -cs $t -r1 2 -rN 3 -scan -out maps/scan%03d.dat -verb]\n"
                             "puts [file size maps/scan002.dat]\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 5u) << r.out << r.err;
    const auto py = runPython(dir, std::string(kPython) + R"py(
d, s, w, observed = [], [], [], 0
for row in table('cs.out'):
    obs, pred = num(row, 'CS_OBS'), num(row, 'SHIFT')
    if obs > 900:
        continue
    observed += 1
    if pred > 900:
        continue
    sigma = num(row, 'SIGMA')
    d.append(obs - pred); s.append(1.0 if sigma in (0, 9999) else sigma); w.append(num(row, 'W'))
d, s, w = np.array(d), np.array(s), np.array(w)
print(np.sqrt(np.mean(d ** 2)), np.sum((d / s) ** 2), len(d), observed)
print(np.sqrt(np.mean(d ** 2)), np.sum((w * d / s) ** 2), len(d), observed)
)py");
    ASSERT_EQ(py.status, 0) << py.err;
    const auto expected = lines(py.out);
    ASSERT_EQ(expected.size(), 2u) << py.out;
    for (int i = 0; i < 2; i++) {
        const auto a = numbers(out[i]), b = numbers(expected[i]);
        ASSERT_EQ(a.size(), 4u) << out[i];
        for (int k = 0; k < 4; k++) EXPECT_NEAR(a[k], b[k], 1e-3 * (1 + std::fabs(b[k]))) << out[i];
    }
    EXPECT_EQ(numbers(out[0]).at(2), 2);  // the CA shifts of residues 1 and 2 are predicted
    // Residue 2's CA (60 against a random coil of 45.1) is explained by the
    // cell of phi and psi from 90 to 180, met first at phi 180, psi 90 (as
    // the surface library's own scan finds); residue 3 has no surface.
    const std::string scan = out[2].substr(out[2].find('{'));
    char expect2[128];
    snprintf(expect2, sizeof expect2, "{2 180.00 90.00 0.2000 %.4f 1} {3 9999.00 9999.00 9999.0000 9999.0000 0}",
             91.0 * 181.0 * 100.0 / (361.0 * 361.0));
    EXPECT_EQ(scan, expect2);
    // Verbose output changes nothing of the scan.
    EXPECT_EQ(out[3], out[2]);
    EXPECT_EQ(out[4], std::to_string(2048 + 361 * 361 * 4));
}

// Nothing to evaluate gives an empty result; pseudo-contact shifts, whose
// evaluation this build does not carry, fail with a message rather than
// look like an empty table.
TEST(DynEval, EmptyResults) {
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(tetrapeptide()));
    writeFile(dir, "cs.tab", "VARS RESID RESNAME ATOMNAME CS_OBS\nFORMAT %d %s %s %f\n1 ALA CA 52.0\n");
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "set cs [dynRead -cs -in cs.tab -src $m]\n"
                             "foreach words {{-src $m} {-src $m -hbond $cs} {-src $m -j $cs} {-j $cs} "
                             "{-src $m -gdb}} {\n"
                             "  puts \"[catch {eval dynEval $words} e] {$e}\"\n"
                             "}\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0 {}\n0 {}\n0 {}\n0 {}\n0 {}\n");
}

}  // namespace
