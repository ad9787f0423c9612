// The kernels that no energy term calls, and the geometry guards, on atoms
// made here: the hydrogen-bond and database torsion energies against their
// closed forms and their gradients against the energy's central
// difference, the averaged NOE forms against the summed ones, the dihedral
// of planar arrangements, degenerate torsions and the force projection.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "molecule/pdbtab.h"
#include "molecule/radgyr.h"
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
    void clearGradient() {
        for (PdbAtom &a : list) std::fill(std::begin(a.force), std::end(a.force), 0.0);
    }
};

double dist(PdbAtom *a, PdbAtom *b) { return std::hypot(a->x - b->x, a->y - b->y, a->z - b->z); }

// The signed dihedral a-b-c-d in radians, positive for a clockwise turn
// seen along b->c.
double dihedral(const PdbAtom *a, const PdbAtom *b, const PdbAtom *c, const PdbAtom *d) {
    const double b0[3] = {a->x - b->x, a->y - b->y, a->z - b->z}, b1[3] = {c->x - b->x, c->y - b->y, c->z - b->z},
                 b2[3] = {d->x - c->x, d->y - c->y, d->z - c->z};
    const double l = std::sqrt(b1[0] * b1[0] + b1[1] * b1[1] + b1[2] * b1[2]);
    const double n[3] = {b1[0] / l, b1[1] / l, b1[2] / l};
    const double p0 = b0[0] * n[0] + b0[1] * n[1] + b0[2] * n[2], p2 = b2[0] * n[0] + b2[1] * n[1] + b2[2] * n[2];
    const double v[3] = {b0[0] - p0 * n[0], b0[1] - p0 * n[1], b0[2] - p0 * n[2]};
    const double w[3] = {b2[0] - p2 * n[0], b2[1] - p2 * n[1], b2[2] - p2 * n[2]};
    const double nv[3] = {n[1] * v[2] - n[2] * v[1], n[2] * v[0] - n[0] * v[2], n[0] * v[1] - n[1] * v[0]};
    return std::atan2(nv[0] * w[0] + nv[1] * w[1] + nv[2] * w[2], v[0] * w[0] + v[1] * w[1] + v[2] * w[2]);
}

// The gradient a kernel adds to every atom against the central difference
// of the energy it reports; the largest component, so that a caller can
// tell a real pull from none.
double expectGradientOfEnergy(Atoms &a, const std::function<double()> &energy) {
    a.clearGradient();
    energy();
    std::vector<std::array<double, 3>> g;
    double largest = 0;
    for (const PdbAtom &x : a.list) {
        g.push_back({x.force[0], x.force[1], x.force[2]});
        for (double c : x.force) largest = std::max(largest, std::fabs(c));
    }
    for (size_t i = 0; i < a.list.size(); i++) {
        float *coord[3] = {&a.list[i].x, &a.list[i].y, &a.list[i].z};
        for (int k = 0; k < 3; k++) {
            const float v = *coord[k], plus = v + 1e-3f, minus = v - 1e-3f;
            *coord[k] = plus;
            const double ep = energy();
            *coord[k] = minus;
            const double em = energy();
            *coord[k] = v;
            EXPECT_NEAR(g[i][k], (ep - em) / (double{plus} - minus), 2e-3 * largest + 1e-6)
                << "atom " << i << " axis " << k;
        }
    }
    a.clearGradient();
    return largest;
}

// The electrostatic energy of the two donor-acceptor pairs outside its
// bounds costs fc v^2 on either side, and the force is the energy's
// gradient; inside the bounds nothing is added.
TEST(DynKernels, HydrogenBondWellAroundItsBounds) {
    Atoms a({{0, 0, 0}, {1.0, 0.2, 0}, {2.9, 0.1, 0.3}, {3.8, -0.4, 0.2}});
    const double qa = 0.4, qd = -0.5, fc = 2.0;
    const double e =
        332 * qa * qd * (1 / dist(a[0], a[2]) + 1 / dist(a[1], a[3]) - 1 / dist(a[1], a[2]) - 1 / dist(a[0], a[3]));
    struct Case {
        const char *name;
        double lo, hi, violation;
    };
    // Bounds given in either order.
    const Case cases[] = {{"above", e - 3, e - 1.5, -1.5}, {"below", e + 2.5, e + 1, 1.0}, {"inside", e + 1, e - 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TermResult out;
        dynHBondEnergy(a[0], a[1], a[2], a[3], &out, qa, qd, c.lo, c.hi, fc);
        EXPECT_NEAR(out.value, e, 1e-5);
        EXPECT_NEAR(out.violation, c.violation, 1e-5);
        EXPECT_NEAR(out.energy, fc * c.violation * c.violation, 1e-4);
        EXPECT_EQ(out.status, c.violation != 0 ? statusViolated : statusOk);
        const double largest = expectGradientOfEnergy(a, [&] {
            TermResult r;
            dynHBondEnergy(a[0], a[1], a[2], a[3], &r, qa, qd, c.lo, c.hi, fc);
            return r.energy;
        });
        if (c.violation != 0)
            EXPECT_GT(largest, 1.0);
        else
            EXPECT_EQ(largest, 0.0);
    }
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

// The database torsion potential of a row: a Gaussian sum over its first
// torsions, each angle phase-corrected into [0, 2pi) and taken one period
// from each centre, Gaussians with an exponent of 7 or more left out.
class QuerthalKernel : public testing::Test {
protected:
    static double periodic(double x) { return x > M_PI ? x - 2 * M_PI : x < -M_PI ? x + 2 * M_PI : x; }
    static double corrected(double phi) { return phi < 0 ? phi + 2 * M_PI : phi; }

    // Gaussians of the given height, inverse widths and centres over the
    // full turn, phases 0 and 2pi.
    DtgRow gaussian(float height, std::array<float, 2> invWidth, std::array<float, 2> centre) {
        DtgRow g{};
        g.height = height;
        for (int d = 0; d < 2; d++) {
            g.invWidth[d] = invWidth[d];
            g.centre[d] = centre[d];
            g.range[d] = 6.2831853f;
            g.phase[d][0] = 0;
            g.phase[d][1] = 6.2831853f;
        }
        return g;
    }
    // Torsion 1 is atoms 0-3 and torsion 2 atoms 1-4.
    DtRow row(std::vector<DtgRow *> &gaussians) {
        DtRow r{};
        for (int k = 0; k < 4; k++) r.atom[k] = chain[k], r.atom[4 + k] = chain[k + 1];
        r.gaussians = gaussians.data();
        r.gaussCount = static_cast<int>(gaussians.size());
        return r;
    }
    Atoms chain{{{0.1, 1.3, 0.2}, {0.0, 0.0, 0.0}, {1.5, 0.1, -0.1}, {2.1, 1.0, 0.9}, {3.4, 0.8, 1.5}}};
};

TEST_F(QuerthalKernel, OneAndTwoDimensionsAgainstTheirClosedForms) {
    DtgRow near = gaussian(3.0f, {0.5f, 0.25f}, {1.0f, 2.0f}), far = gaussian(1.0f, {2.0f, 2.0f}, {2.2f, 4.6f});
    std::vector<DtgRow *> list = {&near, &far};
    DtRow r = row(list);
    const double p1 = corrected(dihedral(chain[0], chain[1], chain[2], chain[3]));
    const double p2 = corrected(dihedral(chain[1], chain[2], chain[3], chain[4]));
    const double x1 = periodic(p1 - 1.0), x2 = periodic(p2 - 2.0), y1 = periodic(p1 - 2.2), y2 = periodic(p2 - 4.6);
    const double fc = 0.7;
    EXPECT_NEAR(dynPhaseCorrectedTorsion(chain[0], chain[1], chain[2], chain[3], 0, 2 * M_PI), p1, 1e-6);
    struct Case {
        int dims;
        int (*kernel)(DtRow *, TermResult *, double);
        double energy;
    };
    // In one dimension the far Gaussian is near enough to count; in two
    // its exponent passes 7 and it is cut.
    ASSERT_LT(2 * y1 * y1, 7.0);
    ASSERT_GE(2 * y1 * y1 + 2 * y2 * y2, 7.0);
    const Case cases[] = {
        {1, dynQuerthalTorsion1DEnergy, fc * (3 * std::exp(-0.5 * x1 * x1) + std::exp(-2 * y1 * y1))},
        {2, dynQuerthalTorsion2DEnergy, fc * 3 * std::exp(-0.5 * x1 * x1 - 0.25 * x2 * x2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dims);
        TermResult out;
        out.deviation = 5;
        EXPECT_EQ(c.kernel(&r, &out, fc), 0);
        EXPECT_NEAR(out.energy, c.energy, 1e-5 * c.energy);
        EXPECT_EQ(out.deviation, 0.0);
        const double largest = expectGradientOfEnergy(chain, [&] {
            TermResult e;
            c.kernel(&r, &e, fc);
            return e.energy;
        });
        EXPECT_GT(largest, 0.05);
    }
}

TEST_F(QuerthalKernel, DegenerateTorsionOrNoGaussians) {
    DtgRow g = gaussian(3.0f, {0.5f, 0.25f}, {1.0f, 2.5f});
    std::vector<DtgRow *> list = {&g}, none;
    // No Gaussians: energy 0 and nothing added.
    DtRow empty = row(none);
    TermResult out;
    EXPECT_EQ(dynQuerthalTorsion2DEnergy(&empty, &out, 1.0), 0);
    EXPECT_EQ(out.energy, 0.0);
    EXPECT_EQ(chain.gradient(), 0.0);
    // The second torsion's last atom 0.05 A from its third: 1, and no
    // gradient on either torsion.
    chain.list[4].x = chain.list[3].x + 0.05f;
    chain.list[4].y = chain.list[3].y;
    chain.list[4].z = chain.list[3].z;
    DtRow r = row(list);
    out.energy = 5;
    EXPECT_EQ(dynQuerthalTorsion2DEnergy(&r, &out, 1.0), 1);
    EXPECT_EQ(out.energy, 0.0);
    EXPECT_EQ(chain.gradient(), 0.0);
    EXPECT_EQ(dynQuerthalTorsion1DEnergy(&r, &out, 1.0), 0);
    EXPECT_GT(out.energy, 0.0);
}

// Phase correction lands every angle in [0, 2pi): -90 degrees becomes 270;
// the periodic difference takes one step.
TEST(DynKernels, PhaseCorrectedAndNormalisedTorsions) {
    Atoms a({{0, 1, 0}, {0, 0, 0}, {1.5, 0, 0}, {1.5, 0, -1}});
    EXPECT_NEAR(dynTorsionAngle(a[0], a[1], a[2], a[3]), -M_PI / 2, 1e-9);
    EXPECT_NEAR(dynPhaseCorrectedTorsion(a[0], a[1], a[2], a[3], 0, 2 * M_PI), 1.5 * M_PI, 1e-6);
    const double deg = M_PI / 180;
    EXPECT_NEAR(dynNormalizedTorsion(5 * deg - 350 * deg, 2 * M_PI), 15 * deg, 1e-12);
    EXPECT_NEAR(dynNormalizedTorsion(350 * deg - 5 * deg, 2 * M_PI), -15 * deg, 1e-12);
    EXPECT_NEAR(dynNormalizedTorsion(100 * deg, 2 * M_PI), 100 * deg, 1e-12);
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
