// The engine's command frame, object reading and writing and the geometry
// queries, run through brannel on small molecules written here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "enginefixture.h"

using shelltest::numbers;
using shelltest::runScript;
using structtest::Atom;
using structtest::pdbText;
using structtest::writeFile;

namespace {

using Vec = std::array<double, 3>;

// Gives the vector that points from b to a, so the order of the arguments sets the direction and
// with it the sign of a torsion.
Vec sub(const Vec &a, const Vec &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// Right-handed product: swapping a and b flips the result, which would flip the sign of every
// torsion computed from it.
Vec cross(const Vec &a, const Vec &b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec &a) { return std::sqrt(dot(a, a)); }
constexpr double kDeg = 180.0 / M_PI;

// A crooked four-atom chain, so that no angle is a special value.
const std::vector<Atom> kChain = {
    {"N", "ALA", 1, 0.3, -0.2, 0.1},
    {"CA", "ALA", 1, 1.6, 0.4, -0.3},
    {"C", "ALA", 1, 2.1, 1.9, 0.2},
    {"O", "ALA", 1, 3.4, 2.2, 1.5},
};

// Index i counts from 0 in file order, the same numbering the scripts use for -atomI and
// -atomEntry.
Vec pos(int i) { return {kChain[i].x, kChain[i].y, kChain[i].z}; }

// The expected values are worked out here from the coordinates alone, so the engine is compared
// with independent arithmetic.
TEST(DynGeometry, DistanceAngleTorsionMatchClosedForms) {
    vltest::TempDir dir;
    writeFile(dir, "c.pdb", pdbText(kChain));
    const Vec a = pos(0), b = pos(1), c = pos(2), d = pos(3);
    // The difference is (3.1, 2.4, 1.4), so the distance is sqrt(17.33), about 4.163.
    const double dist = norm(sub(d, a));
    // Both vectors start at the middle atom b; taking one of them the other way round would give
    // 180 degrees minus the angle.
    const double angle = std::acos(dot(sub(a, b), sub(c, b)) / (norm(sub(a, b)) * norm(sub(c, b)))) * kDeg;
    // Torsion by the IUPAC sign rule: positive when, looking along b->c,
    // the far bond turns clockwise from the near one.
    const Vec b1 = sub(b, a), b2 = sub(c, b), b3 = sub(d, c);
    // n1 and n2 are the normals of the planes a-b-c and b-c-d; the torsion is the angle between
    // them.
    const Vec n1 = cross(b1, b2), n2 = cross(b2, b3);
    // The cross product of the normals lies along b2, so its component on b2 is the signed sine
    // and the dot product is the cosine, both times |n1||n2|, a factor that atan2 cancels. For
    // this chain that is atan2(5.07, -1.35), about 104.9 degrees.
    const double torsion = std::atan2(dot(cross(n1, n2), b2) / norm(b2), dot(n1, n2)) * kDeg;

    const auto r = runScript(dir,
                             "set m [dynRead -in c.pdb]\n"
                             "puts [dynGetDist -src $m -atomI 0 -atomJ 3]\n"
                             "puts [dynGetAngle -src $m -atomI 0 -atomJ 1 -atomK 2]\n"
                             "puts [dynGetTorsion -src $m -atomI 0 -atomJ 1 -atomK 2 -atomL 3]\n"
                             "puts [dynGetDist -src $m -atomI 0 -atomJ 99]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = numbers(r.out);
    ASSERT_EQ(v.size(), 4u) << r.out;
    EXPECT_NEAR(v[0], dist, 1e-4);
    EXPECT_NEAR(v[1], angle, 1e-3);
    EXPECT_NEAR(v[2], torsion, 1e-3);
    // An entry past the end is clamped to the last atom.
    EXPECT_NEAR(v[3], dist, 1e-4);
}

TEST(DynGeometry, DistanceMatrixOfSelectedAtoms) {
    vltest::TempDir dir;
    writeFile(dir, "c.pdb", pdbText(kChain));
    const auto r = runScript(dir,
                             "set m [dynRead -in c.pdb]\n"
                             "puts [dynGetDist -src $m -id 0 -scale 2]\n"
                             "puts [dynGetDist -src $m -id 0 -contact -dist 1.7 -int -verb]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    const auto v = numbers(lines[0]);
    // Four atoms make 4 * 3 / 2 = 6 pairs; each distance is printed once and the zero diagonal is
    // left out.
    ASSERT_EQ(v.size(), 6u);
    // k walks through the printed values in the order of the upper triangle, row by row: 0-1, 0-2,
    // 0-3, 1-2, 1-3, 2-3. With -scale 2 the first one, N-CA at 1.487, is printed as about 2.973.
    int k = 0;
    for (int i = 0; i < 4; i++)
        for (int j = i + 1; j < 4; j++) EXPECT_NEAR(v[k++], 2 * norm(sub(pos(j), pos(i))), 1e-4) << i << " " << j;
    // Only N-CA (1.49) and CA-C (1.66) lie within 1.7 (C-O is 1.86); printed truncated.
    EXPECT_EQ(lines[1], "{1 1 ALA N None A  1 ALA CA None A} {1 1 ALA CA None A  1 ALA C None A}");
}

TEST(DynFrame, StartUpSetsVersionVariablesAndModes) {
    vltest::TempDir dir;
    // The -help call has to come first: the 0 printed after it shows that asking for help leaves
    // vantixVersion unset, and only the second dynInit sets the two variables.
    const auto r = runScript(dir,
                             "dynInit -help\n"
                             "puts [info exists vantixVersion]\n"
                             "puts \"<[dynInit -version -fast]>\"\n"
                             "puts \"$vantixVersion $vantixRevision\"\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The comparison is exact, so it also shows that neither the help text nor the banner goes to
    // standard output.
    EXPECT_EQ(r.out, "0\n<>\n7.2 2013.047.09.17\n");
    EXPECT_NE(r.err.find("dynInit: Initialize the VANTIX System:"), std::string::npos);
    EXPECT_NE(r.err.find(" *** VANTIX System 7.2 Rev 2013.047.09.17 ***"), std::string::npos);
}

// Handles from scripts name an object only while it lives and only for
// commands that take its kind; anything else behaves as no object.
TEST(DynFrame, StaleForeignAndForgedHandlesResolveToNothing) {
    vltest::TempDir dir;
    // Two molecules are read from one file: m is destroyed at once to give a stale handle, while k
    // stays alive for the call with the wrong kind and for dynFree.
    writeFile(dir, "c.pdb", pdbText(kChain));
    const auto r = runScript(dir,
                             "set m [dynRead -in c.pdb]\n"
                             "set k [dynRead -in c.pdb]\n"
                             "puts <[dynDestroy $m]>\n"
                             "foreach h [list $m 12345 -1 .x {} [expr {$k + 8}]] {\n"
                             "  puts <[dynGetDist -src $h -atomI 0 -atomJ 1]>\n"
                             "}\n"
                             "puts <[dynWrite -noe $k -out n.txt]>\n"
                             "puts [file exists n.txt]\n"
                             "puts <[dynFree -noe 77 -torsion 88 -pdb $k]>\n"
                             "puts <[dynGetDist -src $k -atomI 0 -atomJ 1]>\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The first eight empty results are dynDestroy, the six handles of the loop and dynWrite,
    // which also creates no file, hence the 0. dynFree returns the handles it could not free, 77
    // and 88 run together, and leaves out $k, which it did free; the last query therefore finds no
    // molecule.
    EXPECT_EQ(r.out, "<>\n<>\n<>\n<>\n<>\n<>\n<>\n<>\n0\n<7788>\n<>\n");
}

TEST(DynObjects, WrittenMoleculeReadsBackWithNewSerials) {
    vltest::TempDir dir;
    writeFile(dir, "c.pdb", pdbText(kChain));
    const auto r = runScript(dir,
                             "set m [dynRead -in c.pdb]\n"
                             "dynWrite -src $m -out w.pdb -rem None -renumber -off 100 -noend\n"
                             "set w [dynRead -in w.pdb]\n"
                             "puts [dynGetDist -src $w -atomI 0 -atomJ 3]\n"
                             "puts [dynGetTorsion -src $w -atomI 0 -atomJ 1 -atomK 2 -atomL 3]\n"
                             "puts [dynGetTorsion -src $m -atomI 0 -atomJ 1 -atomK 2 -atomL 3]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = numbers(r.out);
    ASSERT_EQ(v.size(), 3u) << r.out << r.err;
    // Compared with the closed form, so coordinates must survive the writing and the second
    // reading.
    EXPECT_NEAR(v[0], norm(sub(pos(3), pos(0))), 1e-4);
    // The torsions of the copy and of the original are compared with each other; together with the
    // distance this catches atoms that come back in another order.
    EXPECT_NEAR(v[1], v[2], 1e-4);
    std::ifstream in(dir.file("w.pdb"));
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("REMARK"), std::string::npos);
    // The search covers the whole text, so no record or name in the file may contain END; -noend
    // leaves out the closing record.
    EXPECT_EQ(text.find("END"), std::string::npos);
    // Eleven characters are the record name in columns 1 to 6 and the serial in columns 7 to 11.
    // Numbering starts again at 1 and -off adds 100, so the four atoms run from 101 to 104.
    EXPECT_EQ(text.substr(0, 11), "ATOM    101");
    EXPECT_NE(text.find("ATOM    104  O   ALA"), std::string::npos);
}

TEST(DynObjects, ReloadingCoordinatesNeedsEqualAtomCounts) {
    vltest::TempDir dir;
    writeFile(dir, "c.pdb", pdbText(kChain));
    std::vector<Atom> moved = kChain;
    // A shift leaves all distances as they were, so dynGetDist could not tell whether the new
    // coordinates were taken; the test writes the molecule out and looks at the x column instead.
    for (Atom &a : moved) a.x += 10;
    writeFile(dir, "moved.pdb", pdbText(moved));
    // Two atoms against the four of the molecule, so this reload has to be refused.
    writeFile(dir, "short.pdb", pdbText({kChain[0], kChain[1]}));
    const auto r = runScript(dir,
                             "set m [dynRead -in c.pdb]\n"
                             "puts [expr {[dynRead -in short.pdb -src $m] == $m}]\n"
                             "puts [dynGetDist -src $m -atomI 0 -atomJ 3]\n"
                             "puts [expr {[dynRead -in moved.pdb -src $m] == $m}]\n"
                             "dynWrite -src $m -out m.pdb -rem None\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = numbers(r.out);
    ASSERT_EQ(v.size(), 3u) << r.out;
    // The refused reload still returns the handle of the molecule it was given; the mismatch is
    // reported on standard error only.
    EXPECT_EQ(v[0], 1);
    // Atom 3 is not in the short file, and its distance to atom 0 is unchanged: the molecule kept
    // its old coordinates.
    EXPECT_NEAR(v[1], norm(sub(pos(3), pos(0))), 1e-4);
    EXPECT_EQ(v[2], 1);
    EXPECT_NE(r.err.find("Atom Count Mismatch"), std::string::npos);
    std::ifstream in(dir.file("m.pdb"));
    std::string first;
    std::getline(in, first);
    // The first atom had x = 0.3, so after the shift by 10 its eight-column field reads 10.300
    // with two leading blanks.
    EXPECT_NE(first.find("  10.300"), std::string::npos) << first;
}

// Coordinates that no float holds (nan, infinities, beyond the range) make
// the read fail with the file and line named; a molecule that was to take
// the new coordinates keeps its own.
TEST(DynObjects, CoordinatesThatAreNoFiniteNumbersAreRefused) {
    // Each string fills the three eight-column coordinate fields of an atom record. The value
    // 1.0e+39 is an ordinary double but lies above the largest float, about 3.4e38.
    const char *const fields[] = {"     nan   0.000   0.000", "   0.000     inf   0.000", "   0.000   0.000    -inf",
                                  "   0.000   0.000 1.0e+39"};
    for (const char *xyz : fields) {
        SCOPED_TRACE(xyz);
        vltest::TempDir dir;
        // The good file has two atoms like the bad one, so the reload cannot be refused for a
        // different atom count.
        writeFile(dir, "c.pdb", pdbText({kChain[0], kChain[1]}));
        writeFile(dir, "bad.pdb",
                  std::string("REMARK two atoms\n"
                              "ATOM      1  N   ALA A   1       0.300  -0.200   0.100  1.00  0.00\n"
                              "ATOM      2  CA  ALA A   1    ") +
                      xyz + "  1.00  0.00\nEND\n");
        const auto r = runScript(dir,
                                 "puts [catch {dynRead -in bad.pdb}]\n"
                                 "set m [dynRead -in c.pdb]\n"
                                 "puts [catch {dynRead -in bad.pdb -src $m}]\n"
                                 "puts [dynGetCoord -src $m -atomEntry 1]\n");
        EXPECT_RAN(r);
        // Entry 1 is the CA atom, the very one the bad file would have changed, and it still has
        // the coordinates of c.pdb.
        EXPECT_EQ(r.out, "1\n1\n1.600000 0.400000 -0.300000 0\n");
        const std::string message =
            "PDB Error reading PDB file bad.pdb: line 3 has coordinates that are not finite numbers.\n"
            "VANTIX(dynRead) Error reading input.\n";
        // The message appears once for each of the two failed reads, and nothing else may be on
        // standard error.
        EXPECT_EQ(r.err, message + message);
    }
}

TEST(DynObjects, KindFlagsWithoutReadersAnswerEmpty) {
    vltest::TempDir dir;
    const auto r = runScript(dir,
                             "puts <[dynRead -auto]>\n"
                             "puts <[dynRead -gmc -in x]>\n"
                             "puts [catch {dynRead -dist -in missing.tab}]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The first two calls return normally with an empty result; only the missing table raises a
    // Tcl error, which catch turns into 1.
    EXPECT_EQ(r.out, "<>\n<>\n1\n");
    EXPECT_NE(r.err.find("VANTIX(dynRead) Error: unknown file type."), std::string::npos);
    EXPECT_NE(r.err.find("VANTIX(dynRead) Error reading input."), std::string::npos);
}

// Same formula as in the torsion test above, in degrees from -180 to 180. The atoms must be given
// in order along the chain; b and c span the axis of rotation.
double dihedral(const Vec &a, const Vec &b, const Vec &c, const Vec &d) {
    const Vec b1 = sub(b, a), b2 = sub(c, b), b3 = sub(d, c);
    const Vec n1 = cross(b1, b2), n2 = cross(b2, b3);
    return std::atan2(dot(cross(n1, n2), b2) / norm(b2), dot(n1, n2)) * kDeg;
}

const std::vector<Atom> kDipeptide = {
    {"N", "ALA", 1, 0.3, -0.2, 0.1}, {"CA", "ALA", 1, 1.6, 0.4, -0.3}, {"C", "ALA", 1, 2.1, 1.9, 0.2},
    {"O", "ALA", 1, 3.4, 2.2, 1.5},  {"N", "GLY", 2, 1.4, 2.8, -0.7},  {"CA", "GLY", 2, 1.9, 4.1, -1.1},
    {"C", "GLY", 2, 0.7, 5.0, -1.6},
};

TEST(DynGeometry, BackboneAnglesOfADipeptide) {
    const std::vector<Atom> &pep = kDipeptide;
    auto p = [&](int i) { return Vec{pep[i].x, pep[i].y, pep[i].z}; };
    // Psi of residue 1 runs N, CA, C and then N of the next residue, which is entry 4 because the
    // O at entry 3 is not part of the backbone path.
    const double psi1 = dihedral(p(0), p(1), p(2), p(4));
    // Phi of residue 2 starts at C of the previous residue, entry 2, and goes on through its own
    // N, CA and C.
    const double phi2 = dihedral(p(2), p(4), p(5), p(6));
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(pep));
    const auto r = runScript(dir,
                             "set m [dynRead -in p.pdb]\n"
                             "puts [dynGetPhiPsi -src $m -res {1 2}]\n"
                             "puts [dynGetPhiPsi -src $m -res {1 2} -round 10]\n"
                             "puts [dynGetPsi -src $m -res 1]\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    const auto v = numbers(lines[0]);
    // Phi and psi alternate, residue by residue: phi 1, psi 1, phi 2, psi 2.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], 9999);  // no residue before the first: no phi
    EXPECT_NEAR(v[1], psi1, 1e-2);
    EXPECT_NEAR(v[2], phi2, 1e-2);
    // No residue follows the second one, so its psi has no fourth atom and gets the marker 9999.
    EXPECT_EQ(v[3], 9999);
    // Rounding truncates toward zero; the markers stay unrounded.
    const auto w = numbers(lines[1]);
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0], 9999);
    EXPECT_EQ(w[1], std::trunc(psi1 / 10) * 10);
    // Here truncation differs from rounding to the nearest ten: phi 2 is about -158.6, which gives
    // -150 and not -160.
    EXPECT_EQ(w[2], std::trunc(phi2 / 10) * 10);
    EXPECT_NEAR(numbers(lines[2]).at(0), psi1, 1e-2);
}

// Residue numbers that no int holds are refused by every command that
// takes a residue list, before a setter changes anything; the largest int
// is a residue number like any other (of no residue here).
TEST(DynGeometry, ResidueNumbersThatNoIntHoldsAreRefused) {
    struct Case {
        const char *command;
        const char *words;
        const char *number;  // as the message shows it
    };
    // Eight getters and the two setters. The values 2147483648 and -2147483649 lie just one beyond
    // the range of a 32-bit int; the others are far outside it, infinite or not a number. Where
    // the list starts with the valid residue 2, the bad number must still be found, and a setter
    // must find it before it turns residue 2.
    const Case cases[] = {
        {"dynGetPhiPsi", "-res 1e39", "1e+39"},
        {"dynGetPhi", "-res {2 inf}", "inf"},
        {"dynGetPsi", "-res -2147483649", "-2.14748e+09"},
        {"dynGetOmega", "-res nan", "nan"},
        {"dynGetAlpha", "-res 2147483648", "2.14748e+09"},
        {"dynGetKappa", "-res -inf", "-inf"},
        {"dynGetChi", "-res 1e39 -all", "1e+39"},
        {"dynGetNAAngles", "-res 1e39", "1e+39"},
        {"dynSetPhiPsi", "-res {2 1e39} -phi {-60 -60} -psi {-40 -40}", "1e+39"},
        {"dynSetOmega", "-res {2 1e39} -omega {0 0}", "1e+39"},
    };
    vltest::TempDir dir;
    writeFile(dir, "p.pdb", pdbText(kDipeptide));
    std::string script =
        "set m [dynRead -in p.pdb]\n"
        "set before [dynGetPhiPsi -src $m -res {1 2}]\n";
    // Both expected texts grow in the same loop as the script, so their lines stay in the order in
    // which the commands run.
    std::string expectedOut, expectedErr;
    for (const Case &c : cases) {
        script += std::string("puts [catch {") + c.command + " -src $m " + c.words + "}]\n";
        expectedOut += "1\n";
        expectedErr += std::string("VANTIX(") + c.command + ") Error: residue number " + c.number +
                       " is beyond the range of an int.\n";
    }
    // The eq operator compares the printed angles as strings, so even a change in the last digit
    // shown would give 0.
    script +=
        "puts [expr {[dynGetPhiPsi -src $m -res {1 2}] eq $before}]\n"
        "puts [dynGetPhiPsi -src $m -res 2147483647]\n";
    const auto r = runScript(dir, script);
    EXPECT_RAN(r);
    // The coordinates are as they were; residue 2147483647 has neither angle.
    EXPECT_EQ(r.out, expectedOut + "1\n9999.000 9999.000\n");
    // The exact match also shows that asking for residue 2147483647 is no error and writes no
    // message.
    EXPECT_EQ(r.err, expectedErr);
}

TEST(DynGeometry, AtomRecordsReadAndWrittenByEntry) {
    vltest::TempDir dir;
    writeFile(dir, "c.pdb", pdbText(kChain));
    const auto r = runScript(dir,
                             "set m [dynRead -in c.pdb]\n"
                             "dynSetCoord -src $m -atomEntry 3 -x 5.5 -sID 7 -atomName OXT -chainName {}\n"
                             "puts [dynGetCoord -src $m -atomEntry 3 -verb 1 -rec]\n"
                             "puts [dynGetDist -src $m -atomI 0 -atomJ 3]\n"
                             "puts <[dynGetAtomInfo -src $m -atomEntry 4]>\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    // Only the fields named in dynSetCoord change: y and z keep 2.2 and 1.5, and the emptied chain
    // name is printed as None, so the record still has a word in every column.
    EXPECT_EQ(lines[0], "5.500000 2.200000 1.500000 7 1 ALA OXT None None 4 ATOM");
    // The distance follows the new x of 5.5, so the setter changes the coordinates that the
    // geometry queries use.
    EXPECT_NEAR(numbers(lines[1]).at(0), norm(sub({5.5, 2.2, 1.5}, pos(0))), 1e-4);
    // Entry 4 is one past the last atom and gives an empty result here, whereas dynGetDist clamps
    // such an entry to the last atom.
    EXPECT_EQ(lines[2], "<>");
}

TEST(DynGeometry, SideChainAngleGetAndSet) {
    const std::vector<Atom> ser = {
        {"N", "SER", 1, 0.3, -0.2, 0.1},
        {"CA", "SER", 1, 1.6, 0.4, -0.3},
        {"CB", "SER", 1, 2.1, 1.9, 0.2},
        {"OG", "SER", 1, 3.4, 2.2, 1.5},
    };
    auto p = [&](int i) { return Vec{ser[i].x, ser[i].y, ser[i].z}; };
    // The positions are those of the four-atom chain above, so chi1 starts at about 104.9 degrees,
    // far from the -60 that is set later.
    const double chi1 = dihedral(p(0), p(1), p(2), p(3));
    vltest::TempDir dir;
    writeFile(dir, "s.pdb", pdbText(ser));
    const auto r = runScript(dir,
                             "set m [dynRead -in s.pdb]\n"
                             "puts [dynGetChi -src $m -res 1 -chi1 -verb]\n"
                             "puts [dynGetChi -src $m -res 1 -all]\n"
                             "puts <[dynGetChi -src $m -res 1]>\n"
                             "dynSetChi -src $m -res 1 -chi1 -60\n"
                             "puts [dynGetChi -src $m -res 1 -chi1]\n"
                             "puts [dynGetDist -src $m -atomI 2 -atomJ 3]\n"
                             "puts <[dynGetNAAngles -src $m -res {} -verb]>\n"
                             "exit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = shelltest::lines(r.out);
    ASSERT_EQ(lines.size(), 6u) << r.out;
    const auto first = numbers(lines[0]);
    // With -verb the angle is followed by the residue number and the atom names, so the line holds
    // more than one number and only the first is the angle.
    ASSERT_GE(first.size(), 2u);
    EXPECT_NEAR(first[0], chi1, 1e-2);
    EXPECT_NE(lines[0].find(" 1 N CA CB OG"), std::string::npos) << lines[0];
    // "-all" gives chi1 and chi2; chi2 lacks its hydrogen: 9999.
    const auto both = numbers(lines[1]);
    ASSERT_EQ(both.size(), 2u) << lines[1];
    EXPECT_NEAR(both[0], chi1, 1e-2);
    EXPECT_EQ(both[1], 9999);
    // Without -chi1 or -all no angle is selected and the result is empty.
    EXPECT_EQ(lines[2], "<>");
    // The turn keeps the bond length of the turned atom.
    EXPECT_NEAR(numbers(lines[3]).at(0), -60, 1e-2);
    // Expected from the original coordinates: the distance CB-OG must be the same after the turn
    // as before it.
    EXPECT_NEAR(numbers(lines[4]).at(0), norm(sub(p(3), p(2))), 1e-4);
    // An empty residue list gives no rows, and -verb still gives the names of the twelve columns.
    EXPECT_EQ(lines[5], "<alpha beta gamma delta epsilon zeta chi v0 v1 v2 v3 v4>");
}

}  // namespace
