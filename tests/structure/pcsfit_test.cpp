// Pseudo-contact-shift tensors: a known tensor comes back from shifts made by
// the closed form around a metal atom, by the SVD method (exactly, and within
// its reported uncertainties under noise) and by the nonlinear fit; the fixed
// tensor's predictions and the energy term against independent sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "pcsfixture.h"
#include "structure/fitpcs.h"

namespace {

using namespace pcstest;

class PcsFit : public testing::Test {
protected:
    void SetUp() override {
        vl::pcsInstallHooks();
        vl::csTabNull(&table);
    }
    void TearDown() override { vl::csTabFree(&table); }

    // Reads the molecule and a table of shifts of the tensor (plus noise of
    // the given standard deviation) and maps both.
    void load(const Tensor &t, int n, double noise = 0.0, const std::vector<structtest::Atom> &extra = {},
              const std::vector<Row> &extraRows = {}, const std::vector<std::string> &centres = {"100 CU CU"}) {
        h = protons(n);
        std::mt19937 engine(4242);
        std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
        std::vector<Row> rows;
        for (int k = 0; k < n; k++) {
            exact.push_back(closedForm(t, h[k], kMetal));
            rows.push_back({k + 1, "H", exact.back() + (noise > 0 ? gauss(engine) : 0.0), noise > 0 ? noise : 1.0});
        }
        rows.insert(rows.end(), extraRows.begin(), extraRows.end());
        ASSERT_EQ(mol.read(pdb(h, extra)), 0);
        const std::string path = mol.dir().file("pcs.tab");
        vltest::writeText(path, pcstest::table(rows, centres));
        ASSERT_EQ(vl::readCS(path.c_str(), &this->table), 0);
        ASSERT_EQ(this->table.centreCount, static_cast<int>(centres.size()));
        vl::buildPCS(mol.get(), &this->table);
    }

    // The centre of the metal: the last one named.
    vl::ParamagneticCentre &centre() { return table.centres[table.centreCount - 1]; }

    // Sets the centre's tensor from option words.
    void options(std::vector<const char *> words) {
        words.insert(words.begin(), "dynSetTensor");
        ASSERT_EQ(vl::getDTensorParams(static_cast<int>(words.size()), words.data(), &centre().tensor), 0);
    }

    void expectSaupe(const Tensor &t, double relTol) {
        const auto s = saupeOf(t);
        double scale = 0;
        for (double v : s) scale = std::max(scale, std::fabs(v));
        for (int i = 0; i < 5; i++) EXPECT_NEAR(centre().tensor.saupe[i], s[i], relTol * scale) << "S" << i + 1;
    }

    moltest::Molecule mol;
    vl::ShiftTable table;
    std::vector<std::array<double, 3>> h;
    std::vector<double> exact;
};

TEST_F(PcsFit, SvdRecoversTheTensorAndCentreExactly) {
    const Tensor cases[] = {{4e5, 1e5, 30, 20, 10}, {-3e5, -1.5e5, -60, 35, 140}, {2e5, 0, 0, 0, 0}};
    for (const Tensor &t : cases) {
        SCOPED_TRACE(t.da);
        vl::csTabFree(&table);
        exact.clear();
        load(t, 40);
        // The centre is the metal atom of the molecule.
        ASSERT_EQ(table.mappedCentreCount, 1);
        EXPECT_FLOAT_EQ(centre().x, static_cast<float>(kMetal[0]));
        EXPECT_FLOAT_EQ(centre().z, static_cast<float>(kMetal[2]));
        ASSERT_EQ(vl::fitPCSSVD(mol.get(), &table, 1), 0);
        expectSaupe(t, 1e-5);
        EXPECT_NEAR(centre().tensor.da, t.da, 1e-5 * std::fabs(t.da));
        EXPECT_NEAR(centre().tensor.dr, t.dr, 1e-5 * std::fabs(t.da));
        for (int k = 0; k < 40; k++) EXPECT_NEAR(table.rows[k].pred, exact[k], 1e-4 * std::fabs(exact[k]) + 1e-5) << k;
        float rms = 1, chi2 = 1;
        int compared = 0;
        EXPECT_EQ(vl::getStatPCS(table.rows, table.rowCount, &rms, &chi2, &compared), 40);
        EXPECT_EQ(compared, 40);
        EXPECT_LT(rms, 1e-4);
    }
}

TEST_F(PcsFit, SvdUncertaintiesCoverNoise) {
    const Tensor t{5e5, 2e5, -25, 40, 75};
    load(t, 80, 1.0);
    ASSERT_EQ(vl::fitPCSSVD(mol.get(), &table, 1), 0);
    const auto s = saupeOf(t);
    for (int i = 0; i < 5; i++) {
        const double err = centre().tensor.saupeErr[i];
        EXPECT_GT(err, 0.0);
        EXPECT_LT(err, 0.05 * std::fabs(t.da)) << "S" << i + 1;
        EXPECT_LE(std::fabs(centre().tensor.saupe[i] - s[i]), 3.5 * err) << "S" << i + 1;
    }
    float rms = 0, chi2 = 0;
    int compared = 0;
    vl::getStatPCS(table.rows, table.rowCount, &rms, &chi2, &compared);
    EXPECT_NEAR(rms, 1.0, 0.25);
}

TEST_F(PcsFit, TooFewShiftsForTheCoefficientsPredictZero) {
    load(Tensor{4e5, 1e5, 30, 20, 10}, 4);
    ASSERT_EQ(vl::fitPCSSVD(mol.get(), &table, 1), 0);
    for (int i = 0; i < 5; i++) EXPECT_EQ(centre().tensor.saupe[i], 0.0f);
    for (int k = 0; k < 4; k++) EXPECT_EQ(table.rows[k].pred, 0.0f);
}

TEST_F(PcsFit, GivenSaupeValuesPredictTheirShifts) {
    const Tensor t{4e5, 1e5, 30, 20, 10};
    load(t, 12);
    const auto s = saupeOf(t);
    options({"-saupe", std::to_string(s[0]).c_str(), std::to_string(s[1]).c_str(), std::to_string(s[2]).c_str(),
             std::to_string(s[3]).c_str(), std::to_string(s[4]).c_str()});
    ASSERT_EQ(vl::fitPCSSVD(mol.get(), &table, 2), 0);
    for (int k = 0; k < 12; k++) EXPECT_NEAR(table.rows[k].pred, exact[k], 1e-4 * std::fabs(exact[k]) + 1e-4) << k;
    for (int i = 0; i < 5; i++) EXPECT_EQ(centre().tensor.saupeErr[i], 0.0f);
    EXPECT_NEAR(centre().tensor.da, t.da, 1e-4 * t.da);
}

// The nonlinear fit from the SVD start, from a start near the answer, and
// with random restarts: the order matrix of the true tensor comes back.
TEST_F(PcsFit, NonlinearFitRecoversTheTensor) {
    struct Case {
        const char *name;
        std::vector<const char *> words;
        int trials;
    };
    const Case cases[] = {
        {"svd start", {"-fit", "-auto"}, 1},
        {"near start", {"-fit", "-da", "2.5e5", "-dr", "0.5e5", "-psi", "40", "-theta", "10", "-phi", "25"}, 1},
        {"restarts", {"-fit", "-da", "2.5e5", "-dr", "0.5e5", "-psi", "40", "-theta", "10", "-phi", "25"}, 4},
    };
    const Tensor t{4e5, 1e5, 30, 20, 10};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vl::csTabFree(&table);
        exact.clear();
        load(t, 40);
        std::vector<const char *> words = c.words;
        for (const char *w : {"-daMin", "-1e7", "-daMax", "1e7", "-drMin", "-1e7", "-drMax", "1e7"}) words.push_back(w);
        options(words);
        srandom(54321);
        ASSERT_EQ(vl::fitPCSAlign(mol.get(), &table, c.trials, 0), 40);
        expectSaupe(t, 2e-3);
        EXPECT_NEAR(centre().tensor.da, t.da, 2e-3 * t.da);
        EXPECT_NEAR(centre().tensor.dr, t.dr, 2e-3 * t.da);
        EXPECT_GE(centre().tensor.solutionCount, 1);
        for (int k = 0; k < 40; k++) EXPECT_NEAR(table.rows[k].pred, exact[k], 2e-3 * std::fabs(exact[k]) + 1e-3) << k;
    }
}

// With every parameter fixed the nonlinear evaluator predicts each row by
// the closed form; a methyl row sums its three protons with their share and
// counts once.
TEST_F(PcsFit, FixedTensorPredictsTheClosedFormWithMethylShares) {
    const Tensor t{3e5, 1.2e5, -20, 50, 110};
    const std::array<double, 3> hb[3] = {
        rounded({kMetal[0] + 7.1, kMetal[1] + 1.2, kMetal[2] - 0.4}),
        rounded({kMetal[0] + 7.6, kMetal[1] + 0.4, kMetal[2] + 0.3}),
        rounded({kMetal[0] + 6.8, kMetal[1] + 0.6, kMetal[2] + 1.1}),
    };
    std::vector<structtest::Atom> methyl;
    const char *names[3] = {"HB1", "HB2", "HB3"};
    double share = 0;
    for (int a = 0; a < 3; a++) {
        methyl.push_back({names[a], "ALA", 60, hb[a][0], hb[a][1], hb[a][2]});
        share += kMethylShare * closedForm(t, hb[a], kMetal);
    }
    load(t, 10, 0.0, methyl, {{60, "HB", share, 1.0}});
    ASSERT_EQ(table.rows[10].atomCount, 3);
    options({"-fixed", "-da", "3e5", "-dr", "1.2e5", "-psi", "-20", "-theta", "50", "-phi", "110"});
    ASSERT_EQ(centre().tensor.mode, vl::kTensorFixed);
    ASSERT_EQ(centre().tensor.daMin, centre().tensor.daMax);
    ASSERT_EQ(vl::fitPCSAlign(mol.get(), &table, 1, 0), 11);
    for (int k = 0; k < 10; k++) EXPECT_NEAR(table.rows[k].pred, exact[k], 1e-4 * std::fabs(exact[k]) + 1e-4) << k;
    EXPECT_NEAR(table.rows[10].pred, share, 1e-4 * std::fabs(share));
    expectSaupe(t, 1e-4);
}

// A centre whose atom is absent takes no part: the metal's tensor comes
// from the first five coefficients, by SVD and as the nonlinear start.
TEST_F(PcsFit, AnUnmappedFirstCentreIsSkipped) {
    const Tensor t{4e5, 1e5, 30, 20, 10};
    load(t, 30, 0.0, {}, {}, {"901 ZN ZN", "100 CU CU"});
    ASSERT_EQ(table.mappedCentreCount, 1);
    EXPECT_EQ(table.centres[0].mapped, 0);
    ASSERT_EQ(vl::fitPCSSVD(mol.get(), &table, 1), 0);
    expectSaupe(t, 1e-5);
    options({"-fit", "-auto", "-daMin", "-1e7", "-daMax", "1e7", "-drMin", "-1e7", "-drMax", "1e7"});
    std::fill_n(centre().tensor.saupe, 5, 0.0f);
    ASSERT_EQ(vl::fitPCSAlign(mol.get(), &table, 1, 0), 30);
    expectSaupe(t, 2e-3);
}

// Rows move through a residue map; the centre stays on its own residue.
TEST_F(PcsFit, PermutedRowsKeepTheirCentre) {
    const Tensor t{4e5, 1e5, 30, 20, 10};
    load(t, 6);
    const int newNumbers[] = {4, 5, 6}, oldNumbers[] = {1, 2, 3};
    EXPECT_EQ(vl::permutePCS(mol.get(), &table, newNumbers, oldNumbers, 3), 3);
    for (int k = 0; k < 6; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(table.rows[k].active, k < 3 ? 1 : 0);
        if (k < 3) {
            EXPECT_FLOAT_EQ(table.rows[k].x, static_cast<float>(h[k + 3][0]));
        }
    }
    EXPECT_EQ(centre().resNum, 100);
    EXPECT_FLOAT_EQ(centre().x, static_cast<float>(kMetal[0]));
    const int newCentre[] = {4}, oldCentre[] = {100};
    EXPECT_EQ(vl::permutePCSAtoms(mol.get(), &table, newCentre, oldCentre, 1), 0);
    EXPECT_EQ(centre().mapped, 0);
}

// The energy term right after a fit: its RMS equals the table statistics
// and its energy is FC W (pred - obs)^2 over the fitted rows.
TEST_F(PcsFit, EnergyTermAgreesWithTheFit) {
    const Tensor t{5e5, 2e5, -25, 40, 75};
    load(t, 30, 1.0);
    ASSERT_EQ(vl::fitPCSSVD(mol.get(), &table, 1), 0);
    float rms = 0, chi2 = 0;
    int compared = 0;
    vl::getStatPCS(table.rows, table.rowCount, &rms, &chi2, &compared);
    double energy = 0, tallyRms = 0, expected = 0;
    for (int k = 0; k < 30; k++) expected += 2.0 * std::pow(table.rows[k].pred - table.rows[k].obs, 2);
    EXPECT_EQ(vl::dynTallyPCSEnergy(mol.get(), &table, &energy, &tallyRms, 2.0f), 30);
    EXPECT_NEAR(tallyRms, rms, 1e-3 * rms);
    EXPECT_NEAR(energy, expected, 1e-4 * expected);
}

// One row against one centre: the shift is the closed form at the atoms'
// current positions, the energy FC W e^2 with the row's stored deviation e,
// and the gradient 2 FC W e times the derivative of the closed form, its
// distance factor r^-3 included.
TEST_F(PcsFit, KernelGradientIsTheDerivativeOfTheClosedForm) {
    const Tensor t{5e5, 2e5, -25, 40, 75};
    load(t, 6);
    const auto s = saupeOf(t);
    for (int i = 0; i < 5; i++) centre().tensor.saupe[i] = static_cast<float>(s[i]);
    vl::ShiftRow &row = table.rows[3];
    row.pred = row.obs + 2.0f;
    row.w = 0.5f;
    const double e = double{row.pred} - row.obs;
    vl::PdbAtom *metal = centre().atom, *proton = row.atoms[0];
    // The row is where its atom is now, not where it was mapped.
    proton->x += 0.5f;
    for (vl::PdbAtom *a : {metal, proton}) std::fill_n(a->force, 3, 0.0);
    const std::array<double, 3> p = {proton->x, proton->y, proton->z}, c = {metal->x, metal->y, metal->z};
    vl::TermResult out;
    vl::dynPCSEnergy(1.5, &centre(), &row, centre().tensor.saupe, &out);
    const double shift = closedForm(t, p, c);
    EXPECT_NEAR(out.value, shift, 1e-6 * std::fabs(shift));
    EXPECT_NEAR(out.energy, 1.5 * 0.5 * e * e, 1e-9);
    EXPECT_NEAR(out.deviation, e, 1e-12);
    double g[3], norm = 0;
    for (int i = 0; i < 3; i++) {
        std::array<double, 3> plus = p, minus = p;
        plus[i] += 1e-5, minus[i] -= 1e-5;
        g[i] = 2 * 1.5 * 0.5 * e * (closedForm(t, plus, c) - closedForm(t, minus, c)) / 2e-5;
        norm += g[i] * g[i];
    }
    norm = std::sqrt(norm);
    ASSERT_GT(norm, 0.1);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(proton->force[i], g[i], 1e-5 * norm) << i;
        EXPECT_NEAR(metal->force[i], -g[i], 1e-5 * norm) << i;
    }
}

// The tally over two centres and a methyl row after the atoms, both
// centres' among them, have moved away from where the shifts were
// observed: the energy is FC W (the centres' closed forms at the current
// positions - obs)^2, and the gradient it leaves on every atom is the
// derivative of that energy by central differences.
TEST_F(PcsFit, TallyFollowsTheAtomsAndItsGradientIsTheDerivativeOfItsEnergy) {
    const Tensor first{4e4, 1.5e4, 30, 20, 10}, second{-2e4, 5e3, -60, 35, 140};
    const std::vector<structtest::Atom> extra = {
        {"HB1", "ALA", 60, kMetal[0] + 7.1, kMetal[1] + 1.2, kMetal[2] - 0.4},
        {"HB2", "ALA", 60, kMetal[0] + 7.6, kMetal[1] + 0.4, kMetal[2] + 0.3},
        {"HB3", "ALA", 60, kMetal[0] + 6.8, kMetal[1] + 0.6, kMetal[2] + 1.1},
        {"ZN", "ZN", 101, kMetal[0] + 2.0, kMetal[1] + 1.5, kMetal[2] - 1.0},
    };
    load(first, 8, 0.0, extra, {{60, "HB", 0.75, 1.0}}, {"100 CU CU", "101 ZN ZN"});
    ASSERT_EQ(table.mappedCentreCount, 2);
    ASSERT_EQ(table.rows[8].atomCount, 3);
    const Tensor tensors[2] = {first, second};
    for (int c = 0; c < 2; c++) {
        const auto s = saupeOf(tensors[c]);
        for (int i = 0; i < 5; i++) table.centres[c].tensor.saupe[i] = static_cast<float>(s[i]);
    }
    table.rows[2].w = 2.0f;
    table.rows[5].fc = 3.0f;
    table.rows[6].gamma = -2.5f;
    vl::PdbMolecule *m = mol.get();
    const float moves[][4] = {{0, 0.4f, -0.3f, 0.2f},
                              {3, -0.2f, 0.5f, 0.1f},
                              {9, 0.1f, -0.2f, 0.3f},
                              {11, 0.3f, 0.2f, -0.4f},
                              {12, -0.25f, 0.15f, 0.35f}};
    for (const auto &mv : moves) {
        vl::PdbAtom &a = m->atoms[static_cast<int>(mv[0])];
        a.x += mv[1], a.y += mv[2], a.z += mv[3];
    }

    const auto position = [](const vl::PdbAtom *a) { return std::array<double, 3>{a->x, a->y, a->z}; };
    double expected = 0;
    for (int k = 0; k < table.rowCount; k++) {
        const vl::ShiftRow &r = table.rows[k];
        std::array<double, 3> p = {0, 0, 0};
        for (int a = 0; a < r.atomCount; a++)
            for (int i = 0; i < 3; i++) p[i] += position(r.atoms[a])[i] / r.atomCount;
        double shift = 0;
        for (int c = 0; c < 2; c++) shift += closedForm(tensors[c], p, position(table.centres[c].atom), r.gamma);
        expected += 1.5 * r.fc * r.w * (shift - r.obs) * (shift - r.obs);
    }
    const auto tally = [&] {
        double energy = 0, rms = 0;
        EXPECT_EQ(vl::dynTallyPCSEnergy(m, &table, &energy, &rms, 1.5f), 9);
        return energy;
    };
    for (int i = 0; i < m->atomCount; i++) std::fill_n(m->atoms[i].force, 3, 0.0);
    const double energy = tally();
    EXPECT_GT(expected, 1.0);
    EXPECT_NEAR(energy, expected, 1e-5 * expected);

    std::vector<std::array<double, 3>> gradient(m->atomCount);
    double largest = 0;
    for (int i = 0; i < m->atomCount; i++)
        for (int d = 0; d < 3; d++) {
            gradient[i][d] = m->atoms[i].force[d];
            largest = std::max(largest, std::fabs(gradient[i][d]));
        }
    for (int i = 0; i < m->atomCount; i++) {
        vl::PdbAtom &a = m->atoms[i];
        float *coord[3] = {&a.x, &a.y, &a.z};
        for (int d = 0; d < 3; d++) {
            const float start = *coord[d], plus = start + 1e-3f, minus = start - 1e-3f;
            *coord[d] = plus;
            const double ePlus = tally();
            *coord[d] = minus;
            const double eMinus = tally();
            *coord[d] = start;
            const double numeric = (ePlus - eMinus) / (double{plus} - minus);
            EXPECT_NEAR(gradient[i][d], numeric, 1e-4 * largest) << "atom " << i << " axis " << d;
        }
    }
}

// Several centres add their shifts to a row, whose energy counts once; a
// prediction stored earlier plays no part and is replaced by the current
// one.
TEST_F(PcsFit, EachRowCountsOnceWithSeveralCentres) {
    const Tensor t{4e5, 1e5, 30, 20, 10};
    load(t, 10, 0.0, {}, {}, {"100 CU CU", "100 CU CU"});
    for (int c = 0; c < 2; c++) {
        const auto s = saupeOf(t);
        for (int i = 0; i < 5; i++) table.centres[c].tensor.saupe[i] = static_cast<float>(s[i] / 2);
    }
    // The two halves of the tensor together make the whole shift, which
    // lies 0.5 below the observed one.
    for (int k = 0; k < 10; k++) {
        table.rows[k].obs = static_cast<float>(exact[k] + 0.5);
        table.rows[k].pred = 123.0f;
    }
    double energy = 0, rms = 0;
    EXPECT_EQ(vl::dynTallyPCSEnergy(mol.get(), &table, &energy, &rms, 1.0f), 10);
    EXPECT_NEAR(energy, 10 * 0.25, 1e-4);
    EXPECT_NEAR(rms, 0.5, 1e-5);
    for (int k = 0; k < 10; k++) EXPECT_NEAR(table.rows[k].pred, exact[k], 1e-5 * std::fabs(exact[k]) + 1e-5) << k;
}

// The evaluation of the restraint command picks the method by the centres'
// tensor modes and reports the statistics and each centre's tensor.
TEST_F(PcsFit, EvaluationFitsByTheTensorModes) {
    const Tensor t{4e5, 1e5, 30, 20, 10};
    load(t, 30);
    const auto s = saupeOf(t);
    std::vector<std::string> given = {"-saupe"};
    for (double v : s) given.push_back(std::to_string(v));
    struct Case {
        const char *name;
        std::vector<std::string> words;
        int r1, rN;
        bool keep;
        int used;
    };
    const Case cases[] = {
        {"svd", {}, 1, 30, false, 30},
        {"svd over a range", {}, 5, 24, false, 20},
        {"nonlinear",
         {"-fit", "-auto", "-daMin", "-1e7", "-daMax", "1e7", "-drMin", "-1e7", "-drMax", "1e7"},
         1,
         30,
         false,
         30},
        {"given values", given, 1, 30, false, 30},
        {"kept tensor", {"-fit"}, 1, 30, true, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char *> argv = {"dynSimulate"};
        for (const std::string &w : c.words) argv.push_back(w.c_str());
        const vl::DynArgs args{static_cast<int>(argv.size()), argv.data()};
        std::string result;
        ASSERT_EQ(vl::simulatePCS({args, mol.get(), &table, c.r1, c.rN, nullptr, nullptr, 0, c.keep, 1, 0}, result),
                  TCL_OK);
        const std::vector<double> v = shelltest::numbers(result);
        ASSERT_EQ(v.size(), 16u) << result;
        EXPECT_LT(v[0], 1e-3);
        EXPECT_EQ(v[2], c.used);
        EXPECT_EQ(v[3], c.used);
        EXPECT_EQ(v[4], 1);
        EXPECT_EQ(v[5], 1);
        EXPECT_NEAR(v[6], t.da, 2e-3 * t.da);
        EXPECT_NEAR(v[7], t.dr, 2e-3 * t.da);
        for (int i = 0; i < 5; i++) EXPECT_NEAR(v[11 + i], s[i], 2e-3 * t.da) << i;
    }
    EXPECT_EQ(centre().tensor.mode, vl::kTensorSaupe);

    // Through a residue map: table rows 1..10 on the protons of 11..20,
    // whose shifts differ, so the SVD leaves a residual.
    std::vector<int> newNumbers, oldNumbers;
    for (int k = 1; k <= 10; k++) newNumbers.push_back(k + 10), oldNumbers.push_back(k);
    const char *argv[] = {"dynSimulate"};
    std::string result;
    vl::simulatePCS(
        {vl::DynArgs{1, argv}, mol.get(), &table, 1, 30, newNumbers.data(), oldNumbers.data(), 10, false, 1, 0},
        result);
    const std::vector<double> v = shelltest::numbers(result);
    ASSERT_GE(v.size(), 5u);
    EXPECT_GT(v[0], 0.01);
    EXPECT_EQ(v[2], 10);
}

TEST_F(PcsFit, EvaluationWithoutCentres) {
    load(Tensor{4e5, 1e5, 30, 20, 10}, 8, 0.0, {}, {}, {});
    const char *argv[] = {"dynSimulate"};
    std::string result;
    vl::simulatePCS({vl::DynArgs{1, argv}, mol.get(), &table, 1, 8, nullptr, nullptr, 0, false, 1, 0}, result);
    EXPECT_EQ(result, "0.000000 0.000000 0 8 0");
}

// A second centre tied to the first one's frame: its tensor frame keeps
// the orientation between the two reference frames to the first centre's
// fitted frame.
TEST_F(PcsFit, ATiedCentreTurnsWithTheFirst) {
    load(Tensor{4e5, 1e5, 30, 20, 10}, 12, 0.0, {}, {}, {"100 CU CU", "100 CU CU"});
    std::vector<const char *> first = {"x",       "-fixed", "-da",       "3e5", "-dr",     "1e5",
                                       "-psi",    "20",     "-theta",    "30",  "-phi",    "40",
                                       "-psiRef", "5",      "-thetaRef", "15",  "-phiRef", "-30"};
    std::vector<const char *> second = {"x",       "-fixed", "-da",       "2e5", "-dr",     "0.5e5", "-rotref",
                                        "-psiRef", "10",     "-thetaRef", "-25", "-phiRef", "60"};
    ASSERT_EQ(vl::getDTensorParams(static_cast<int>(first.size()), first.data(), &table.centres[0].tensor), 0);
    ASSERT_EQ(vl::getDTensorParams(static_cast<int>(second.size()), second.data(), &table.centres[1].tensor), 0);
    ASSERT_EQ(vl::fitPCSAlign(mol.get(), &table, 1, 0), 12);
    // B · R(first reference)' · A: the first centre's frame taken back
    // through its reference orientation, then the second's applied.
    const dctest::M3 a = dctest::rotation(20, 30, 40), b = dctest::rotation(10, -25, 60),
                     ref = dctest::rotation(5, 15, -30);
    dctest::M3 back{}, tied{};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++) back[3 * i + j] += ref[3 * k + i] * a[3 * k + j];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            for (int k = 0; k < 3; k++) tied[3 * i + j] += b[3 * i + k] * back[3 * k + j];
    for (int k = 0; k < 12; k++) {
        const double d[3] = {h[k][0] - kMetal[0], h[k][1] - kMetal[1], h[k][2] - kMetal[2]};
        const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        double u[3];
        for (int i = 0; i < 3; i++) u[i] = (tied[3 * i] * d[0] + tied[3 * i + 1] * d[1] + tied[3 * i + 2] * d[2]) / r;
        const double second =
            kShiftFactor / (r * r * r) * (2e5 * (3 * u[2] * u[2] - 1) + 1.5 * 0.5e5 * (u[0] * u[0] - u[1] * u[1]));
        const double expected = closedForm(Tensor{3e5, 1e5, 20, 30, 40}, h[k], kMetal) + second;
        EXPECT_NEAR(table.rows[k].pred, expected, 1e-4 * std::fabs(expected) + 1e-4) << k;
    }
}

}  // namespace
