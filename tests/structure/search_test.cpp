// The fragment search: a fragment of the target planted (turned and moved)
// in a database structure comes out on top for its window, with the
// coupling score, the coordinate RMS and the tensor columns that its
// couplings imply; the ranking of the kept scores; limits and errors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <sstream>

#include "dcfixture.h"
#include "enginefixture.h"
#include "pcsfixture.h"
#include "structure/pdbsearch.h"

using shelltest::runScript;
using structtest::writeFile;

namespace {

using V3 = std::array<double, 3>;

struct Residue {
    V3 n, h, ca, c;
};

V3 unit(std::mt19937 &rng) {
    std::normal_distribution<double> g(0.0, 1.0);
    V3 v{g(rng), g(rng), g(rng)};
    const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / r, v[1] / r, v[2] / r};
}

V3 along(const V3 &p, const V3 &u, double d) { return {p[0] + d * u[0], p[1] + d * u[1], p[2] + d * u[2]}; }

// A chain of residues with backbone bonds of the usual lengths in random
// directions.
std::vector<Residue> randomChain(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Residue> out;
    V3 p{0, 0, 0};
    for (int k = 0; k < n; k++) {
        Residue r;
        r.n = pcstest::rounded(p);
        r.h = pcstest::rounded(along(r.n, unit(rng), 1.02));
        r.ca = pcstest::rounded(along(r.n, unit(rng), 1.46));
        r.c = pcstest::rounded(along(r.ca, unit(rng), 1.52));
        p = along(r.c, unit(rng), 1.33);
        out.push_back(r);
    }
    return out;
}

std::string chainPdb(const std::vector<Residue> &res) {
    std::vector<structtest::Atom> atoms;
    for (size_t k = 0; k < res.size(); k++) {
        const int num = static_cast<int>(k) + 1;
        for (const auto &[name, p] :
             {std::pair<const char *, V3>{"N", res[k].n}, {"H", res[k].h}, {"CA", res[k].ca}, {"C", res[k].c}})
            atoms.push_back({name, "ALA", num, p[0], p[1], p[2]});
    }
    return structtest::pdbText(atoms);
}

// Couplings of a tensor for the N-H bonds of the chain.
std::vector<double> couplings(const std::vector<Residue> &res, const dctest::Tensor &t) {
    std::vector<double> d;
    for (const Residue &r : res) {
        double v[3] = {r.h[0] - r.n[0], r.h[1] - r.n[1], r.h[2] - r.n[2]};
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (double &x : v) x /= len;
        d.push_back(dctest::closedForm(t, v));
    }
    return d;
}

// The result table's rows as maps from column name to word.
std::vector<std::map<std::string, std::string>> resultRows(const std::string &text) {
    std::vector<std::map<std::string, std::string>> rows;
    std::vector<std::string> names;
    for (const std::string &line : shelltest::lines(text)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.empty() || w[0] == "REMARK" || w[0] == "DATA" || w[0] == "#" || w[0] == "FORMAT") continue;
        if (w[0] == "VARS") {
            names.assign(w.begin() + 1, w.end());
            continue;
        }
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < w.size() && i < names.size(); i++) row[names[i]] = w[i];
        rows.push_back(row);
    }
    return rows;
}

std::string readText(const vltest::TempDir &dir, const char *name) {
    std::ifstream in(dir.file(name));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

double num(const std::map<std::string, std::string> &row, const char *name) { return std::stod(row.at(name)); }

TEST(FragmentSearch, APlantedFragmentScoresBestForItsWindow) {
    vltest::TempDir dir;
    const std::vector<Residue> target = randomChain(20, 11);
    std::vector<Residue> db = randomChain(30, 23);
    // Target residues 6..14 become database residues 15..23, turned and moved.
    const dctest::M3 rot = dctest::rotation(40, -70, 130);
    const auto move = [&](const V3 &p) {
        V3 q;
        for (int i = 0; i < 3; i++) q[i] = rot[3 * i] * p[0] + rot[3 * i + 1] * p[1] + rot[3 * i + 2] * p[2];
        return pcstest::rounded({q[0] + 50, q[1] - 20, q[2] + 10});
    };
    for (int k = 0; k < 9; k++) {
        const Residue &r = target[5 + k];
        db[14 + k] = {move(r.n), move(r.h), move(r.ca), move(r.c)};
    }
    const dctest::Tensor ta{5e-4, 1.5e-4, 30, 20, 10}, tb{-3e-4, -0.6e-4, -50, 65, 170};
    writeFile(dir, "target.pdb", chainPdb(target));
    writeFile(dir, "db.pdb", chainPdb(db));
    writeFile(dir, "a.tab", dctest::dcTable(couplings(target, ta)));
    writeFile(dir, "b.tab", dctest::dcTable(couplings(target, tb)));
    const auto r = runScript(dir,
                             "dynInit -fast -nowarn\n"
                             "set t [dynRead -in target.pdb]\n"
                             "set d [dynRead -in db.pdb]\n"
                             "set a [dynRead -dc -in a.tab -src $t]\n"
                             "set b [dynRead -dc -in b.tab -src $t]\n"
                             "set s [dynSearch -init -src $t -dc \"$a $b\" -segLength 9 -scoreCount 3 -dcNMin 5 -rms]\n"
                             "puts [expr {[dynSearch -search $s -src $d -pdbName db -fragName frag] >= 36}]\n"
                             "dynSearch -search $s -save -out res.tab\n"
                             "dynSearch -search $s -free\n"
                             "puts [catch {dynSearch -search $s -save}]\n"
                             // The default least-couplings count (10) rejects every window of 9.
                             "set s [dynSearch -init -src $t -dc $a -segLength 9]\n"
                             "puts [dynSearch -search $s -src $d]\n"
                             // Fixed magnitudes: each kept fragment's tensors are fitted
                             // from their SVD orientation with Da and Dr held.
                             "dynSetTensor -dc $a -fit -daRef 5e-4 -drRef 1.5e-4\n"
                             "dynSetTensor -dc $b -fit -daRef -3e-4 -drRef -0.6e-4\n"
                             "set s [dynSearch -init -src $t -dc \"$a $b\" -segLength 9 -scoreCount 3 -dcNMin 5 "
                             "-dcDaDr -retyry 1]\n"
                             "dynSearch -search $s -src $d -pdbName db\n"
                             "dynSearch -search $s -save -out fixed.tab\n");
    EXPECT_RAN(r);
    EXPECT_EQ(shelltest::lines(r.out), (std::vector<std::string>{"1", "1", "0"}));
    EXPECT_TRUE(shelltest::contains(r.err, "VANTIX Error extracting search structure argument.\n"));

    const std::string text = readText(dir, "res.tab");
    const auto rows = resultRows(text);
    // 12 windows of 9 in residues 1..20, three kept each.
    ASSERT_EQ(rows.size(), 36u) << text;
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_EQ(num(rows[i], "INDEX"), i + 1.0);
        EXPECT_EQ(num(rows[i], "RANK"), i % 3 + 1.0);
        EXPECT_EQ(num(rows[i], "D_RES1"), i / 3 + 1.0);
        if (i % 3) {
            EXPECT_GE(num(rows[i], "TOTAL_Q"), num(rows[i - 1], "TOTAL_Q"));
        }
    }
    const auto &top = rows[3 * 5];
    EXPECT_EQ(top.at("D_RES1"), "6");
    EXPECT_EQ(top.at("RES1"), "15");
    EXPECT_EQ(top.at("RESN"), "23");
    EXPECT_EQ(top.at("D_SEQ"), "AAAAAAAAA");
    EXPECT_EQ(top.at("PDB_NAME"), "db");
    EXPECT_EQ(top.at("FRAG_NAME"), "frag");
    EXPECT_LT(num(top, "DC_Q"), 0.05);
    EXPECT_LT(num(top, "RMS"), 0.01);
    EXPECT_EQ(top.at("DC_N"), "18");
    EXPECT_EQ(top.at("DC_VALID"), "9");
    // The runner-up of that window explains the couplings much worse.
    EXPECT_GT(num(rows[3 * 5 + 1], "DC_Q"), 20 * num(top, "DC_Q"));
    // The tensors as the fragment sees them: magnitudes and the angle
    // between the two order matrices do not depend on its orientation.
    EXPECT_NEAR(num(top, "A_DA"), ta.da, 0.01 * ta.da);
    EXPECT_NEAR(num(top, "A_DR"), ta.dr, 0.02 * ta.da);
    EXPECT_NEAR(num(top, "B_DA"), tb.da, 0.01 * std::fabs(tb.da));
    EXPECT_NEAR(num(top, "A_DOT"), 1.0, 1e-5);
    const auto sa = pcstest::saupeOf({ta.da, ta.dr, ta.psi, ta.theta, ta.phi}),
               sb = pcstest::saupeOf({tb.da, tb.dr, tb.psi, tb.theta, tb.phi});
    const auto inner = [](const std::array<double, 5> &x, const std::array<double, 5> &y) {
        const double xx = -(x[0] - x[1]) / 2, xy = -(x[0] + x[1]) / 2, yx = -(y[0] - y[1]) / 2, yy = -(y[0] + y[1]) / 2;
        return xx * yx + xy * yy + x[0] * y[0] + 2 * (x[2] * y[2] + x[3] * y[3] + x[4] * y[4]);
    };
    const double cosine = inner(sa, sb) / std::sqrt(inner(sa, sa) * inner(sb, sb));
    EXPECT_NEAR(num(top, "B_DOT"), cosine, 0.01);

    const auto fixed = resultRows(readText(dir, "fixed.tab"));
    ASSERT_EQ(fixed.size(), 36u);
    const auto &best = fixed[3 * 5];
    EXPECT_EQ(best.at("RES1"), "15");
    EXPECT_LT(num(best, "DC_Q"), 0.05);
    EXPECT_EQ(best.at("A_DA"), "5.0000e-04");
    EXPECT_EQ(best.at("A_DR"), "1.5000e-04");
    EXPECT_EQ(best.at("B_DA"), "-3.0000e-04");
    // The SVD score stays beside the fitted one; held magnitudes fit worse
    // than free ones on every other fragment.
    EXPECT_EQ(best.at("DC_SVD"), top.at("DC_SVD"));
    EXPECT_GE(num(fixed[3 * 5 + 1], "DC_Q"), num(rows[3 * 5 + 1], "DC_SVD") - 1e-3);
}

TEST(FragmentSearch, EmptyLimitsAndErrors) {
    vltest::TempDir dir;
    writeFile(dir, "t.pdb", chainPdb(randomChain(10, 5)));
    const auto r = runScript(dir,
                             "dynInit -fast\n"
                             "set t [dynRead -in t.pdb]\n"
                             "set s [dynSearch -init -src $t -r1 5 -rN 5]\n"
                             "puts [dynSearch -search $s -src $t]\n"
                             "dynSearch -search $s -save -out e.tab\n"
                             "puts [catch {dynSearch -search $s}]\n"
                             "puts [catch {dynSearch -search $s -src $t -seqSrc 42}]\n"
                             "puts [catch {dynSearch -init -src 42}]\n"
                             "puts [catch {dynSearch -init -src $t -w 1 2 3}]\n"
                             "puts [catch {dynSearch -search $s -save -out /nonexistent/dir/x.tab}]\n"
                             // A name longer than a record holds is cut, not written past it.
                             "set s2 [dynSearch -init -src $t -scoreCount 1 -w 1 1 1 1 1 1 1]\n"
                             "puts [dynSearch -search $s2 -src $t -pdbName [string repeat x 2000]]\n"
                             "dynSearch -search $s2 -save -out long.tab\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(shelltest::contains(r.err, "PDBSearch Warning: empty search limits.\n"));
    // Without couplings every fragment scores 0: four windows of four.
    EXPECT_EQ(shelltest::lines(r.out), (std::vector<std::string>{"0", "1", "1", "1", "1", "1", "16"}));
    const auto rows = resultRows(readText(dir, "long.tab"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].at("PDB_NAME"), std::string(1023, 'x'));
    // Without a matrix only the header lines are written.
    const std::string text = readText(dir, "e.tab");
    EXPECT_TRUE(shelltest::contains(text, "REMARK VANTIX Homology Search Results.\n#\nDATA dcW          0.0000\n"));
    EXPECT_TRUE(shelltest::contains(text, "DATA undefW       2.0000\n#\n\n")) << text;
    EXPECT_FALSE(shelltest::contains(text, "VARS"));
    for (const char *message :
         {"VANTIX Error extracting search PDB source.\n", "VANTIX Error extracting Sequence PDB source.\n",
          "VANTIX Search Error: no PDB Info.\n", "VANTIX Search Error: weight list mismatch.\n",
          "VANTIX Search Error Opening Output File /nonexistent/dir/x.tab\n"})
        EXPECT_TRUE(shelltest::contains(r.err, message)) << message;
}

// The kept scores of a window: ascending totals, equal totals in the order
// scored, the last dropped when a better one comes, and a total equal to
// the worst of a full window accepted but given no place.
TEST(FragmentSearch, KeptScoresStayRankedByTotal) {
    vl::FragmentSearch s;
    vl::pdbSearchTallyNull(&s);
    s.scoreCount = 3;
    s.windows = 1;
    s.scores.assign(3, vl::FragmentScore{});
    s.best.assign(1, vl::kSearchEmpty);
    s.worst.assign(1, vl::kSearchEmpty);
    s.counts.assign(1, 0);
    struct Step {
        float total;
        int id;
        int stored;
        std::vector<int> ids;
    };
    const Step steps[] = {
        {5, 1, 1, {1}},       {3, 2, 1, {2, 1}},    {3, 3, 1, {2, 3, 1}}, {7, 4, 0, {2, 3, 1}},
        {1, 5, 1, {5, 2, 3}}, {3, 6, 1, {5, 2, 3}}, {2, 7, 1, {5, 7, 2}},
    };
    for (const Step &step : steps) {
        vl::FragmentScore rec{};
        rec.valid = 1;
        rec.totalQ = step.total;
        rec.a1 = step.id;
        EXPECT_EQ(vl::pdbStoreScore(&s, "p", "q", "", 0, &rec), step.stored) << step.id;
        std::vector<int> ids;
        for (int k = 0; k < s.counts[0]; k++) ids.push_back(s.scores[k].a1);
        EXPECT_EQ(ids, step.ids) << step.id;
    }
    EXPECT_EQ(s.best[0], 1.0f);
    EXPECT_EQ(s.worst[0], 3.0f);
    vl::pdbSearchFree(&s);
}

}  // namespace
