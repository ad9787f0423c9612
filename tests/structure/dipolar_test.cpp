// Coupling tables: dipolar interaction constants, the order-matrix fit of
// synthetic couplings made from a known tensor by the closed form in its
// principal frame, statistics, and the written table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dcfixture.h"
#include "pdbfixture.h"
#include "structure/dipolar.h"
#include "structure/euler.h"
#include "testutil.h"

namespace {

using namespace dctest;
using Fit = DcFit;

// Follows dipolar couplings from the interaction constant of an atom pair through table reading,
// binding to a molecule and the order-matrix fit to the statistics and the written table. The fit
// tests use the DcFit fixture, which computes couplings from a chosen tensor, writes them with a
// matching molecule to files, and then reads, binds and fits, in that order; the result must give
// the chosen tensor back. The table tests drive the same functions directly on small hand-made
// tables, where the expected numbers can be worked out on paper.
TEST(DipolarDI, PairRulesAndConstants) {
    struct Case {
        int resI;
        const char *resName, *atomI;
        int resJ;
        const char *atomJ;
        float dist;
        int type, standard;
        double r;
    };
    // A distance of 0 asks for the standard bond length of the pair, and standard comes back as 1;
    // a positive distance is used as given. The two are independent of the type: CA-CB with 1.53
    // is still recognised as type 9, while C and N two residues apart get type 0. The order of the
    // two atoms makes no difference.
    const Case cases[] = {{5, "ALA", "HN", 5, "N", 0, 1, 1, 1.041},    {5, "ALA", "N", 5, "H", 0, 1, 1, 1.041},
                          {10, "ALA", "C", 11, "N", 0, 6, 1, 1.329},   {10, "ALA", "C", 12, "N", 2.5f, 0, 0, 2.5},
                          {11, "ALA", "N", 10, "C", 0, 6, 1, 1.329},   {3, "ALA", "CB", 3, "HB#", 0, 11, 1, 1.117},
                          {3, "ALA", "HB#", 3, "CB", 0, 11, 1, 1.117}, {3, "ALA", "HB1", 3, "CB", 1.09f, 0, 0, 1.09},
                          {4, "GLY", "HA", 4, "CA", 0, 7, 1, 1.107},   {4, "GLY", "CA", 4, "CB", 1.53f, 9, 0, 1.53},
                          {4, "GLY", "N", 4, "CA", 0, 5, 1, 1.458},    {4, "GLY", "CA", 4, "C", 0, 10, 1, 1.525},
                          {7, "ALA", "C", 8, "HN", 0, 3, 1, 2.055}};
    // The nucleus is taken from the first letter of the atom name. Nitrogen has a negative ratio,
    // so H-N, C-N and N-CA constants are negative and C-H and C-C ones positive.
    const auto gamma = [](char c) { return c == 'H' ? 2.675198e8 : c == 'C' ? 6.7283e7 : c == 'N' ? -2.7116e7 : 0.0; };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.atomI << "/" << c.atomJ);
        float di = 0;
        // Starting at -1, which is no expected result, makes a call that leaves an output unset
        // fail the checks.
        int standard = -1, type = -1;
        EXPECT_EQ(vl::findVariableDI(c.resI, c.resName, c.atomI, c.resJ, c.atomJ, c.dist, &di, &standard, &type, 1), 0);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(standard, c.standard);
        const double expect = 3.356809e-12 * gamma(c.atomI[0]) * gamma(c.atomJ[0]) / (c.r * c.r * c.r);
        EXPECT_NEAR(di, expect, std::fabs(expect) * 1e-6);
    }
    float di;
    int standard, type;
    vl::findFixedDI(1, "ALA", "HN", 1, "N", &di, &standard, &type);
    EXPECT_NEAR(di, -21585, 5);
    testing::internal::CaptureStderr();
    // An unknown atom is reported and returns 1, yet di is still written: the missing ratio counts
    // as 1, and with a distance of 1 only the constant times the hydrogen ratio remains.
    EXPECT_EQ(vl::findVariableDI(1, "ALA", "OG", 1, "H", 1.0f, &di, &standard, &type, 1), 1);
    EXPECT_TRUE(vltest::has(testing::internal::GetCapturedStderr(), "Dipolar Interaction - Unknown atom OG."));
    EXPECT_NEAR(di, 3.356809e-12 * 2.675198e8, 1e-6);
}

TEST_F(Fit, ExactCouplingsGiveTheTensorBack) {
    const Tensor t{5e-4, 1.5e-4, 30, 20, 10};
    ASSERT_EQ(fit(t, 30, 0.0), 30);
    // The tolerance absorbs the rounding of the input files, which hold four decimals for a
    // coupling and three for a coordinate.
    for (size_t k = 0; k < expected.size(); k++) EXPECT_NEAR(table.rows[k].d, expected[k], 2e-3) << k;
    const vl::DTensor &ten = table.tensor;
    EXPECT_NEAR(ten.da, t.da, 1e-7);
    EXPECT_NEAR(ten.dr, t.dr, 1e-7);
    // The principal values are Sxx, Syy, Szz of the principal matrix.
    EXPECT_NEAR(ten.principal[0], -t.da + 1.5 * t.dr, 1e-7);
    // For this tensor the three values are -2.75e-4, -7.25e-4 and 1e-3. They sum to zero, as the
    // order matrix is traceless.
    EXPECT_NEAR(ten.principal[1], -t.da - 1.5 * t.dr, 1e-7);
    EXPECT_NEAR(ten.principal[2], 2 * t.da, 1e-7);
    // Every Euler solution is the true rotation up to the tensor's 180-degree
    // symmetries, which only flip the signs of whole rows.
    ASSERT_GE(ten.solutionCount, 1);
    const M3 r = rotation(t.psi, t.theta, t.phi);
    for (int s = 0; s < ten.solutionCount; s++) {
        const M3 q = rotation(ten.psiSol[s], ten.thetaSol[s], ten.phiSol[s]);
        for (int i = 0; i < 9; i++) EXPECT_NEAR(std::fabs(q[i]), std::fabs(r[i]), 1e-3) << s << " " << i;
    }
    float ratio, q, corr;
    // With exact data the residuals vanish, so the quality ratios go to 0 and the correlation to
    // 1.
    vl::getStatDCQR(&ten, table.rows.data(), static_cast<int>(table.rows.size()), &ratio, &q, &corr);
    EXPECT_NEAR(ratio, 0, 1e-4);
    EXPECT_NEAR(q, 0, 1e-4);
    EXPECT_NEAR(corr, 1, 1e-6);
}

TEST_F(Fit, NoisyCouplingsGiveTheTensorWithinTheNoise) {
    // Negative Da and Dr check that the fit keeps the signs of the tensor and does not return
    // magnitudes.
    const Tensor t{-6e-4, -2e-4, -40, 55, 120};
    ASSERT_EQ(fit(t, 60, 1.0), 60);
    // The two tolerances are nearly equal in absolute terms, 1.8e-5 for Da and 2e-5 for Dr; Dr
    // gets the larger fraction because it is the smaller value.
    EXPECT_NEAR(table.tensor.da, t.da, 0.03 * std::fabs(t.da));
    EXPECT_NEAR(table.tensor.dr, t.dr, 0.1 * std::fabs(t.dr));
    float rms, chi2;
    int n;
    EXPECT_EQ(vl::getStatDC(table.rows.data(), 60, &rms, &chi2, &n), 60);
    EXPECT_EQ(n, 60);
    // Five parameters fitted to 60 values with noise of RMS 1 Hz.
    EXPECT_GT(rms, 0.7);
    EXPECT_LT(rms, 1.1);
}

TEST_F(Fit, EnsembleAveragesOverItsStructures) {
    // Two structures: the bonds of the second are those of the first turned
    // 40 degrees about x, so each coupling is the mean of both orientations.
    // (A half or quarter turn would leave part of the tensor undetermined.)
    const Tensor t{5e-4, 1.5e-4, 30, 20, 10};
    const int n = 20;
    const auto dirs = directions(n);
    std::vector<std::array<double, 3>> turned;
    const double c = std::cos(40 * M_PI / 180), sn = std::sin(40 * M_PI / 180);
    for (const auto &v : dirs) turned.push_back({v[0], c * v[1] - sn * v[2], sn * v[1] + c * v[2]});
    // The fixture's fit binds a single molecule, so this test repeats its steps with two. Both
    // molecules hold the same residues and atoms, which lets one table row bind to each of them.
    moltest::Molecule second;
    ASSERT_EQ(mol.read(amidePdb(dirs)), 0);
    ASSERT_EQ(second.read(amidePdb(turned)), 0);
    std::vector<double> d;
    for (int k = 0; k < n; k++) d.push_back((closedForm(t, dirs[k].data()) + closedForm(t, turned[k].data())) / 2);
    const std::string path = mol.dir().file("dc.tab");
    vltest::writeText(path, dcTable(d));
    ASSERT_EQ(vl::readDC(path.c_str(), &table, 0), 0);
    vl::PdbMolecule *list[2] = {mol.get(), second.get()};
    ASSERT_EQ(vl::buildDCN(list, 2, &table, 0, 0, nullptr, 0, 1), n);
    // The structure count has to match the number of molecules given to buildDCN.
    ASSERT_EQ(vl::fitDSVD(2, &table), n);
    EXPECT_NEAR(table.tensor.da, t.da, 1e-7);
    EXPECT_NEAR(table.tensor.dr, t.dr, 1e-7);
    for (int k = 0; k < n; k++) EXPECT_NEAR(table.rows[k].d, d[k], 2e-3) << k;
}

TEST_F(Fit, FewerThanFiveCouplingsStillSolveFiveRows) {
    // A traceless symmetric matrix has five unknowns, so four couplings cannot fix the tensor.
    // Only the recalculated couplings are compared here, not Da, Dr or the angles.
    EXPECT_EQ(fit(Tensor{5e-4, 1e-4, 10, 20, 30}, 4, 0.0), 4);
    // Underdetermined, but the minimum-norm solution still reproduces the data.
    for (size_t k = 0; k < expected.size(); k++) EXPECT_NEAR(table.rows[k].d, expected[k], 0.05) << k;
}

TEST_F(Fit, WrittenTableHoldsStatisticsTensorAndRows) {
    const Tensor t{5e-4, 1.5e-4, 30, 20, 10};
    ASSERT_EQ(fit(t, 30, 0.0), 30);
    // Both rows are changed after the fit, so the written statistics count 30 - 2 = 28 rows while
    // N_SVD keeps the 30 that were fitted.
    table.rows[3].dObs = 950.0f;  // not observed: out of N, RMS and Chi2
    table.rows[5].d = 9999.0f;    // no calculated value: D_DIFF 9999
    const std::string path = mol.dir().file("out.tab");
    ASSERT_EQ(vl::writeDC(path.c_str(), &table, "synthetic", 1, 1), 0);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    EXPECT_TRUE(vltest::has(text, "# DC Dipolar Coupling Calculation."));
    EXPECT_TRUE(vltest::has(text, "# synthetic\n"));
    EXPECT_TRUE(vltest::has(text, "DATA N         28\n"));
    EXPECT_TRUE(vltest::has(text, "DATA N_SVD     30\n"));
    EXPECT_TRUE(vltest::has(text, "DATA RMS       0.000\n"));
    EXPECT_TRUE(vltest::has(text, "DATA TENSOR_MODE SVD (Order Matrix Method)"));
    EXPECT_TRUE(vltest::has(text, "DATA EULER_SOLUTIONS_X180"));
    // Da is written in Hz for an H-N pair by scaling with the size of its DI: 5e-4 * 21585.2 =
    // 10.793. The sign of DI is left out, so a positive Da stays positive.
    char line[200];
    snprintf(line, sizeof line, "DATA Da_HN      % 8.3f\n", t.da * 21585.2);
    EXPECT_TRUE(vltest::has(text, line));
    // The input table has no chain columns, and none are added on writing.
    EXPECT_FALSE(vltest::has(text, "CHAINNAME"));
    EXPECT_TRUE(vltest::has(
        text, "VARS    RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J DI D_OBS D D_DIFF DD W\n"));
    EXPECT_TRUE(vltest::has(text, "FORMAT  %4d %4s %4s %4d %4s %4s %9.2f %9.3f %9.3f %9.3f %.3f %.3f\n"));
    // Row 1 by hand.
    snprintf(line, sizeof line, "    1  ALA    H    1  ALA    N % 9.2f % 9.4f % 9.4f % 9.4f 1.000 1.000\n",
             table.rows[0].di, table.rows[0].dObs, table.rows[0].d, table.rows[0].dObs - table.rows[0].d);
    EXPECT_TRUE(vltest::has(text, line)) << line;
    // The last three columns are D_DIFF, DD and W. Row 5 has no calculated value, so the marker
    // 9999 stands in D_DIFF instead of a difference.
    EXPECT_TRUE(vltest::has(text, " 9999.0000 1.000 1.000\n"));

    // Layout 0 carries the prediction as D: read back, it is the observed value.
    const std::string pred = mol.dir().file("pred.tab");
    ASSERT_EQ(vl::writeDC(pred.c_str(), &table, nullptr, 0, 0), 0);
    vl::DcTable back;
    vl::dTabNull(&back);
    ASSERT_EQ(vl::readDC(pred.c_str(), &back, 0), 0);
    ASSERT_EQ(back.rows.size(), 30u);
    // Row 5 is left out because it holds no prediction. Row 3 is compared although its observed
    // value was overwritten, since only the calculated one is carried over.
    for (size_t k = 0; k < 30; k++)
        if (k != 5) {
            EXPECT_NEAR(back.rows[k].dObs, table.rows[k].d, 1e-3) << k;
        }
    vl::dTabFree(&back);
}

TEST(DipolarTable, ReadingKeepsOrReplacesDIAndSkipsUnobservedRows) {
    vltest::TempDir dir;
    const std::string path = dir.file("dc.tab");
    vltest::writeText(path,
                      "DATA DA_REF 0.0005\n"
                      "VARS   RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J D DI W\n"
                      "FORMAT %4d %4s %4s %4d %4s %4s %9.3f %9.3f %.3f\n\n"
                      "   1 ALA HN    1 ALA N   3.000  -20000.0  2.0\n"
                      "   2 ALA HN    2 ALA N 950.000  -20000.0  1.0\n"
                      "   2 ALA CA    2 ALA CB  4.000   -5000.0  1.0\n");
    // The last argument of readDC decides between the DI in the file and the standard one. Each
    // pass starts from an empty table and frees it at the end.
    for (const int keep : {0, 1}) {
        vl::DcTable t;
        vl::dTabNull(&t);
        ASSERT_EQ(vl::readDC(path.c_str(), &t, keep), 0);
        ASSERT_EQ(t.rows.size(), 3u);
        EXPECT_NEAR(t.rows[0].di, keep ? -20000.0 : kAmideDI, 1.0);
        EXPECT_EQ(t.rows[0].fixedDI, 1);
        // CA-CB has no standard DI, so the -5000 of the file is used in both passes. The row is
        // marked fixed only when the file's values are to be kept, while H-N is marked fixed
        // either way.
        EXPECT_EQ(t.rows[2].fixedDI, keep);
        EXPECT_FLOAT_EQ(t.rows[2].di, -5000.0f);
        // Only rows 1 and 3 are observed: sqrt(((3·2)² + 4²)/2).
        EXPECT_NEAR(t.tensor.obsRms, std::sqrt((36.0 + 16.0) / 2), 1e-5);
        EXPECT_FLOAT_EQ(t.tensor.daRef, 5e-4f);
        EXPECT_EQ(t.chainIgnored, 1);
        // Three plain pairs give 48, whereas the single methyl row of a later test gives 54, so
        // the work size depends on the atoms and not on the row count alone.
        EXPECT_EQ(t.vecWork, 48);
        vl::dTabFree(&t);
    }
    vl::DcTable t;
    vl::dTabNull(&t);
    // The name none is accepted: the result is 0 and the table stays empty. A null table, in
    // contrast, is an error.
    EXPECT_EQ(vl::readDC("none", &t, 0), 0);
    EXPECT_TRUE(t.rows.empty());
    EXPECT_EQ(vl::readDC(path.c_str(), nullptr, 0), 1);
}

TEST(DipolarTable, SelectionModesAndSaupeAngle) {
    std::vector<vl::DcRow> rows(3);
    vl::resetDC(rows.data(), 3);
    const int ids[3][2] = {{5, 12}, {10, 11}, {14, 20}};
    for (int i = 0; i < 3; i++) rows[i].resI = ids[i][0], rows[i].resJ = ids[i][1], rows[i].dObs = 1.0f;
    // An unobserved coupling inside every range is never selected.
    rows.push_back(rows[1]);
    // The copy has both ends, 10 and 11, inside the range. Were it not refused for its observed
    // value, it would raise every count below by one.
    rows[3].dObs = 950.0f;
    const struct { int mode, count; } cases[] = {{1, 1}, {2, 3}, {3, 2}, {4, 2}};
    for (const auto &c : cases) EXPECT_EQ(vl::selectD(rows.data(), 4, 10, 15, c.mode), c.count) << c.mode;
    // The limits are not put in order here, so a reversed range selects nothing.
    EXPECT_EQ(vl::selectD(rows.data(), 4, 15, 10, 2), 0);

    // b is twice a, and the cosine of 1 shows that only the direction of the five values counts,
    // not their size.
    const float a[5] = {1e-3f, 2e-4f, 1e-4f, -3e-4f, 5e-5f}, b[5] = {2e-3f, 4e-4f, 2e-4f, -6e-4f, 1e-4f},
                z[5] = {0, 0, 0, 0, 0};
    float cosine;
    vl::getSaupeAngle(a, b, &cosine);
    EXPECT_NEAR(cosine, 1.0, 1e-6);
    const float c[5] = {0, 0, 1e-3f, 0, 0}, d[5] = {0, 0, 0, 1e-3f, 0};
    vl::getSaupeAngle(c, d, &cosine);
    EXPECT_NEAR(cosine, 0.0, 1e-6);
    // A zero tensor has no direction. The result must be exactly 0, not the NaN that dividing by
    // its length would give.
    vl::getSaupeAngle(z, a, &cosine);
    EXPECT_EQ(cosine, 0.0f);
}

}  // namespace

namespace {

// A methyl coupling is the sum over its three C-H vectors, scaled by
// 0.927321; a weight list scales W and DD of a residue's couplings.
TEST(DipolarTable, MethylSumAndResidueWeights) {
    moltest::Molecule mol;
    const double h[3][3] = {{0.3, 0.9, 0.4}, {-0.8, -0.2, 0.5}, {0.5, -0.7, -0.6}};
    std::string pdb = dctest::pdbLine(1, "CB", 1, 0, 0, 0, "C") + "\n";
    for (int k = 0; k < 3; k++)
        pdb += dctest::pdbLine(2 + k, ("HB" + std::to_string(k + 1)).c_str(), 1, h[k][0], h[k][1], h[k][2], "H") + "\n";
    // The name HB# in the table stands for the three atoms HB1, HB2 and HB3, which is why countJ
    // is 3 after binding.
    ASSERT_EQ(mol.read(pdb), 0);
    const std::string path = mol.dir().file("m.tab");
    vltest::writeText(path,
                      "VARS   RESID_I RESNAME_I ATOMNAME_I RESID_J RESNAME_J ATOMNAME_J D DD\n"
                      "FORMAT %4d %4s %4s %4d %4s %4s %9.3f %.3f\n\n"
                      "   1 ALA CB    1 ALA HB#  5.000 2.000\n");
    vl::DcTable t;
    vl::dTabNull(&t);
    ASSERT_EQ(vl::readDC(path.c_str(), &t, 0), 0);
    EXPECT_EQ(t.rows[0].pairType, 11);
    EXPECT_EQ(t.vecWork, 9 + 45);
    const float weight[1] = {4.0f};
    ASSERT_EQ(vl::buildDC(mol.get(), &t, 0, 1, weight, 1, 1), 1);
    EXPECT_EQ(t.rows[0].countJ, 3);
    // The weight of 4 divides the DD read from the table, 2 / 4 = 0.5. W, which the table does not
    // give, ends at 2, the square root of the weight.
    EXPECT_FLOAT_EQ(t.rows[0].w, 2.0f);
    EXPECT_FLOAT_EQ(t.rows[0].dd, 0.5f);

    const float c[5] = {4e-4f, -1e-4f, 2e-4f, 5e-5f, -3e-4f};
    float s[9];
    vl::saupeMatrix(c, s);
    double sum = 0;
    for (const auto &v : h) {
        const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // Only the direction of each C-H vector enters, since its length is already in DI. The
        // minus sign cancels because the vector appears twice in the product.
        const double u[3] = {-v[0] / r, -v[1] / r, -v[2] / r};
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) sum += u[i] * s[3 * i + j] * u[j];
    }
    const double di = 3.356809e-12 * 6.7283e7 * 2.675198e8 / (1.117 * 1.117 * 1.117);
    // One coupling could not determine a tensor. In this mode fitDSVD calculates the couplings
    // from the five given values instead of solving for them.
    t.tensor.mode = vl::kTensorSaupe;
    std::copy(c, c + 5, t.tensor.saupeGiven);
    ASSERT_EQ(vl::fitDSVD(1, &t), 1);
    EXPECT_NEAR(t.rows[0].d, di * 0.927321 * sum, 1e-3 * std::fabs(di * sum));
    // updateD takes the same five values as an argument, so it has to reach the same coupling as
    // the call above.
    vl::updateD(&t, c);
    EXPECT_NEAR(t.rows[0].d, di * 0.927321 * sum, 1e-3 * std::fabs(di * sum));
    vl::dTabFree(&t);
}

}  // namespace
