// The alignment fit: a known tensor comes back from couplings made by the
// closed form, by the nonlinear fit, its restarts and the grid search.
#include <gtest/gtest.h>

#include <cmath>

#include "dcfixture.h"
#include "structure/fitdc.h"

namespace {

using namespace dctest;

// The fitted rotation equals the true one up to the tensor's 180-degree
// symmetries, which flip the signs of whole rows.
void expectSameFrame(const vl::DTensor &fitted, const Tensor &t, double tol) {
    const M3 r = rotation(t.psi, t.theta, t.phi), q = rotation(fitted.psi, fitted.theta, fitted.phi);
    for (int i = 0; i < 9; i++) EXPECT_NEAR(std::fabs(q[i]), std::fabs(r[i]), tol) << i;
}

class AlignFit : public DcFit {
protected:
    int run(int trials) {
        vl::PdbMolecule *m = mol.get();
        return vl::fitD(m, &table, trials, 0);
    }
};

TEST_F(AlignFit, NonlinearFitFromTheSvdEstimateRecoversTheTensor) {
    const Tensor t{5e-4, 1.5e-4, 30, 20, 10};
    prepare(t, 30, 0.0);
    table.tensor.mode = vl::kTensorFit;
    table.tensor.autoFlag = 1;
    ASSERT_EQ(run(1), 30);
    EXPECT_EQ(table.nSvd, 30);
    EXPECT_NEAR(table.tensor.da, t.da, 2e-6);
    EXPECT_NEAR(table.tensor.dr, t.dr, 2e-6);
    expectSameFrame(table.tensor, t, 5e-3);
    for (size_t k = 0; k < expected.size(); k++) EXPECT_NEAR(table.rows[k].d, expected[k], 0.05) << k;
    // The back-calculated order matrix has the true principal values.
    EXPECT_NEAR(table.tensor.principal[2], 2 * t.da, 1e-5);
    ASSERT_GE(table.tensor.solutionCount, 1);
}

TEST_F(AlignFit, RestartsFindTheTensorFromAPoorStartWithNoise) {
    const Tensor t{-4e-4, -1e-4, -35, 50, 100};
    prepare(t, 50, 0.5);
    table.tensor.mode = vl::kTensorFit;
    table.tensor.da = -1e-4f;
    srandom(54321);
    ASSERT_EQ(run(6), 50);
    EXPECT_GE(table.tensor.bestTrial, 0);
    EXPECT_NEAR(table.tensor.da, t.da, 0.03 * std::fabs(t.da));
    EXPECT_NEAR(table.tensor.dr, t.dr, 0.15 * std::fabs(t.dr));
    expectSameFrame(table.tensor, t, 0.05);
}

TEST_F(AlignFit, FixedTensorOnlyEvaluates) {
    const Tensor t{5e-4, 1.5e-4, 30, 20, 10};
    prepare(t, 20, 0.0);
    vl::DTensor &ten = table.tensor;
    ten.mode = vl::kTensorFixed;
    ten.da = ten.daMin = ten.daMax = t.da;
    ten.dr = ten.drMin = ten.drMax = t.dr;
    ten.psi = ten.psiMin = ten.psiMax = t.psi;
    ten.theta = ten.thetaMin = ten.thetaMax = t.theta;
    ten.phi = ten.phiMin = ten.phiMax = t.phi;
    ASSERT_EQ(run(1), 20);
    for (size_t k = 0; k < expected.size(); k++) EXPECT_NEAR(table.rows[k].d, expected[k], 0.02) << k;
}

TEST_F(AlignFit, GridSearchLandsWithinAStepOfTheTensor) {
    // The grid turns about Z, then X, then Y: a tensor given in that order
    // lies on the grid.
    const Tensor t{5e-4, 1.5e-4, 0, 0, 0};
    prepare(t, 30, 0.0);
    table.tensor.mode = vl::kTensorGrid;
    table.tensor.gridStep = 30.0f;
    ASSERT_EQ(run(1), 30);
    EXPECT_NEAR(table.tensor.da, t.da, 1e-6);
    EXPECT_NEAR(table.tensor.dr, t.dr, 1e-6);
    expectSameFrame(table.tensor, t, 1e-3);
}

TEST_F(AlignFit, EmptyAndBadArguments) {
    EXPECT_EQ(vl::fitDCAlign(nullptr, 1, &table, 1, 0), 0);
    vl::PdbMolecule *m = mol.get();
    testing::internal::CaptureStderr();
    EXPECT_EQ(vl::fitDCAlign(&m, 0, &table, 1, 0), 0);
    EXPECT_TRUE(vltest::has(testing::internal::GetCapturedStderr(), "VANTIX DC-Fit Error: PDB Count is Less Than 1."));
    // No rows bound: nothing usable.
    table.tensor.mode = vl::kTensorFit;
    EXPECT_EQ(vl::fitD(m, &table, 1, 0), 0);
}

TEST(AlignFitList, TwoMediaFitTogetherRecoverTheirOwnTensors) {
    // Two tables of the same bonds in two media; each starts from its SVD
    // estimate and the fit must keep their tensors apart.
    const Tensor t1{5e-4, 1.5e-4, 30, 20, 10}, t2{-3e-4, -0.5e-4, -60, 40, 150};
    const auto dirs = directions(30);
    moltest::Molecule mol;
    ASSERT_EQ(mol.read(amidePdb(dirs)), 0);
    vl::DcTable tables[2];
    vl::DcTableList list;
    vl::dTabListNull(&list);
    const Tensor *truth[2] = {&t1, &t2};
    for (int i = 0; i < 2; i++) {
        std::vector<double> d;
        for (const auto &v : dirs) d.push_back(closedForm(*truth[i], v.data()));
        const std::string path = mol.dir().file("dc" + std::to_string(i) + ".tab");
        vltest::writeText(path, dcTable(d));
        vl::dTabNull(&tables[i]);
        ASSERT_EQ(vl::readDC(path.c_str(), &tables[i], 0), 0);
        vl::buildDC(mol.get(), &tables[i], 0, 0, nullptr, 0, 1);
        tables[i].tensor.mode = vl::kTensorFit;
        tables[i].tensor.autoFlag = 1;
        list.tables[list.count++] = &tables[i];
    }
    vl::PdbMolecule *m = mol.get();
    ASSERT_EQ(vl::fitDCAlignN(&m, 1, &list, 1, 0), 60);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(tables[i].tensor.da, truth[i]->da, 2e-6);
        EXPECT_NEAR(tables[i].tensor.dr, truth[i]->dr, 2e-6);
        expectSameFrame(tables[i].tensor, *truth[i], 5e-3);
        vl::dTabFree(&tables[i]);
    }
}

}  // namespace
