// The kernels that no energy term calls, and the geometry guards, on atoms
// made here: the hydrogen-bond energy against its closed form, the averaged
// NOE forms against the summed ones, the dihedral of planar arrangements,
// degenerate torsions and the force projection.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "molecule/pdbtab.h"
#include "structure/kernel.h"

namespace {

using namespace vl;

struct Atoms {
    std::vector<PdbAtom> list;
    explicit Atoms(const std::vector<std::array<float, 3>> &xyz) : list(xyz.size()) {
        for (size_t i = 0; i < xyz.size(); i++) {
            atomNull(&list[i]);
            list[i].x = xyz[i][0];
            list[i].y = xyz[i][1];
            list[i].z = xyz[i][2];
        }
    }
    PdbAtom *operator[](size_t i) { return &list[i]; }
    double gradient() const {
        double s = 0;
        for (const PdbAtom &a : list)
            for (double g : a.force) s += g * g;
        return std::sqrt(s);
    }
};

double dist(PdbAtom *a, PdbAtom *b) { return std::hypot(a->x - b->x, a->y - b->y, a->z - b->z); }

TEST(DynKernels, HydrogenBondEnergyOutsideItsBounds) {
    Atoms a({{0, 0, 0}, {1.0, 0.2, 0}, {2.9, 0.1, 0.3}, {3.8, -0.4, 0.2}});
    const double e =
        332 * 0.4 * -0.5 * (1 / dist(a[0], a[2]) + 1 / dist(a[1], a[3]) - 1 / dist(a[1], a[2]) - 1 / dist(a[0], a[3]));
    TermResult out;
    // Bounds given in either order; the value lies above them.
    dynHBondEnergy(a[0], a[1], a[2], a[3], &out, 0.4, -0.5, e - 3, e - 1, 2.0);
    EXPECT_NEAR(out.value, e, 1e-5);
    EXPECT_NEAR(out.violation, -1.0, 1e-5);
    EXPECT_NEAR(out.energy, 2.0, 1e-5);
    EXPECT_EQ(out.status, statusViolated);
    dynHBondEnergy(a[0], a[1], a[2], a[3], &out, 0.4, -0.5, e + 1, e - 1, 2.0);
    EXPECT_EQ(out.energy, 0.0);
    EXPECT_EQ(out.status, statusOk);
}

TEST(DynKernels, AveragedNoeFormsOfOneRowEqualTheSummedOnes) {
    Atoms a({{0, 0, 0}, {3.1, 0.4, -0.2}, {0.5, 2.9, 1.0}});
    DistRow rows[2] = {};
    for (DistRow &r : rows) {
        r.dLo = 1.8f;
        r.dHi = 2.5f;
        r.fc = 3;
    }
    rows[0].atom[0] = a[0], rows[0].atom[1] = a[1];
    rows[1].atom[0] = a[0], rows[1].atom[1] = a[2];
    DistRow *list[2] = {&rows[0], &rows[1]};
    NoeGroup one{1, 1, 1, list}, two{1, 1, 2, list};
    const double v = dynSingleAssignR6NOEDeviation(&one);
    EXPECT_NEAR(v, dynSingleNOEDev(&one), 1e-9);
    EXPECT_NEAR(v, dist(a[0], a[1]) - 2.5, 1e-5);
    // Averaging over two rows: (mean of r^-6)^-1/6.
    const double mean = (std::pow(dist(a[0], a[1]), -6) + std::pow(dist(a[0], a[2]), -6)) / 2;
    EXPECT_NEAR(dynSingleAssignR6NOEDeviation(&two), std::pow(mean, -1.0 / 6) - 2.5, 1e-5);
    TermResult summed, averaged;
    dynSingleAssignSumNOESquareWellEnergy(v, 1.0, &one, &summed);
    const double g1 = a.gradient();
    dynSingleAssignR6NOESquareWellEnergy(v, 1.0, &one, &averaged);
    EXPECT_NEAR(averaged.energy, summed.energy, 1e-12);
    EXPECT_NEAR(a.gradient(), 2 * g1, 1e-9);
    EXPECT_EQ(rows[0].status, statusViolated);
}

// A group none of whose rows has both atoms is infinitely far: it is never
// the group of a constraint that counts.
TEST(DynKernels, NoeGroupWithoutAtomsIsNeverChosen) {
    Atoms a({{0, 0, 0}, {6.0, 0, 0}});
    DistRow rows[2] = {};
    for (DistRow &r : rows) r.dLo = 1.8f, r.dHi = 2.5f, r.fc = 1;
    rows[1].atom[0] = a[0], rows[1].atom[1] = a[1];
    DistRow *first[1] = {&rows[0]}, *second[1] = {&rows[1]};
    NoeGroup groups[2] = {{1, 1, 1, first}, {1, 2, 1, second}};
    NoeConstraint c{1, 2, 1, 1, groups};
    EXPECT_TRUE(std::isinf(dynSingleNOEDev(&groups[0])));
    double v = 0;
    EXPECT_EQ(dynChooseNOEGroup(&c, &v), 1);
    EXPECT_NEAR(v, 3.5, 1e-4);
    c.groupCount = 1;
    EXPECT_EQ(dynChooseNOEGroup(&c, &v), -1);
}

TEST(DynKernels, PlanarAndDegenerateTorsions) {
    // Trans and cis arrangements in one plane.
    Atoms trans({{0, 1, 0}, {0, 0, 0}, {1.5, 0, 0}, {1.5, -1, 0}});
    EXPECT_NEAR(dynTorsionAngle(trans[0], trans[1], trans[2], trans[3]), -M_PI, 1e-12);
    Atoms cis({{0, 1, 0}, {0, 0, 0}, {1.5, 0, 0}, {1.5, 1, 0}});
    EXPECT_NEAR(dynTorsionAngle(cis[0], cis[1], cis[2], cis[3]), 0.0, 1e-12);
    // Atoms 0.05 A apart, or two bonds in line: energy 0, nothing added.
    Atoms close({{0, 1, 0}, {0, 0.95, 0}, {1.5, 0, 0}, {1.5, -1, 0}});
    Atoms line({{-1, 0, 0}, {0, 0, 0}, {1.5, 0, 0}, {1.5, -1, 0}});
    for (Atoms *a : {&close, &line}) {
        TermResult out;
        EXPECT_EQ(dynTorsionEnergy((*a)[0], (*a)[1], (*a)[2], (*a)[3], &out, 10, 20, 5), 1);
        EXPECT_EQ(dynJEnergy((*a)[0], (*a)[1], (*a)[2], (*a)[3], &out, 6, -1, 1, 0, 20, 0, 5), 1);
        EXPECT_EQ(out.angle, 99999.0);
        EXPECT_EQ(out.energy, 0.0);
        EXPECT_EQ(a->gradient(), 0.0);
    }
}

TEST(DynKernels, ForceAlongAVectorIsRemoved) {
    float fx = 3, fy = 4, fz = 5;
    removeForcesAlongVector(0, 2, 0, &fx, &fy, &fz);
    EXPECT_FLOAT_EQ(fx, 3);
    EXPECT_FLOAT_EQ(fy, 0);
    EXPECT_FLOAT_EQ(fz, 5);
    removeForcesAlongVector(1, 1, 0, &fx, &fy, &fz);
    EXPECT_FLOAT_EQ(fx, 1.5f);
    EXPECT_FLOAT_EQ(fy, -1.5f);
}

}  // namespace
