// The value modes of the magnitude function, each on a few points whose
// results are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engines/mcfunc.h"

namespace vl {
namespace {

using V = std::vector<float>;

// One mode with its input points and the results for both parts. Modes that combine the parts
// write the real vector only, so their wantI repeats i.
struct Case {
    const char *name;
    int mode;
    V r, i;   // input
    V wantR;  // real result
    V wantI;  // imaginary result on complex data
    double thresh = 1e-8;
};

TEST(McFunc, ModesOnComplexPoints) {
    const float e = float(std::exp(1.0));
    // MC_DIV is imaginary over real, 6 / 2 = 3, and a divisor below the threshold gives 0. MC_LOG,
    // MC_SEXP and MC_SQRT work on the magnitude and put the sign back, so -9 gives -3. MC_UNDER
    // zeroes magnitudes strictly below the threshold, so 0.5 survives 0.5. MC_NINT rounds halves
    // away from zero.
    const Case cases[] = {
        {"mod", MC_MOD, {3, -5, 0}, {4, 12, 0}, {5, 13, 0}, {4, 12, 0}},
        {"pow", MC_POW, {3, -1}, {4, 2}, {25, 5}, {4, 2}},
        {"abs", MC_ABS, {-3, 2}, {4, -7}, {3, 2}, {4, 7}},
        {"add", MC_ADD, {3, -1}, {4, 2}, {7, 1}, {4, 2}},
        {"mult", MC_MULT, {3, -1}, {4, 2}, {12, -2}, {4, 2}},
        {"div", MC_DIV, {2, 0, 1e-9f}, {6, 5, 1}, {3, 0, 0}, {6, 5, 1}},
        {"inv", MC_INV, {4, -0.5f, 0}, {2, 0, -8}, {0.25f, -2, 0}, {0.5f, 0, -0.125f}},
        {"log", MC_LOG, {1e-9f, -e, 1}, {e, 0, -1}, {0, -1, 0}, {1, 0, 0}},
        {"exp", MC_EXP, {0, 1}, {-1, 2}, {1, e}, {float(std::exp(-1.0)), float(std::exp(2.0))}},
        {"sexp", MC_SEXP, {-1, 0}, {2, 0}, {-e, 0}, {float(std::exp(2.0)), 0}},
        {"sqrt", MC_SQRT, {-9, 16}, {4, -0.25f}, {-3, 4}, {2, -0.5f}},
        {"square", MC_SQUARE, {-3, 2}, {0.5f, 4}, {9, 4}, {0.25f, 16}},
        {"atan", MC_ATAN, {1, -1, 0}, {1, 0, 2}, {45, 180, 90}, {1, 0, 2}},
        {"under", MC_UNDER, {0.4f, -0.6f}, {-0.2f, 0.5f}, {0, -0.6f}, {0, 0.5f}, 0.5},
        {"nint", MC_NINT, {-2.5f, 2.5f, 1.4f}, {-0.4f, 0.6f, -1.6f}, {-3, 3, 1}, {0, 1, -2}},
    };
    for (const Case &c : cases) {
        // mcFunc overwrites its input, so each case runs on copies.
        V r = c.r, i = c.i;
        EXPECT_EQ(mcFunc(r.data(), i.data(), int(r.size()), 2, c.mode, c.thresh), 0) << c.name;
        for (size_t k = 0; k < r.size(); k++) {
            // The tolerance is absolute near zero and relative for large values: 2e-6 for an
            // expected 0, about 3.6e-4 for 180 degrees.
            EXPECT_NEAR(r[k], c.wantR[k], 2e-6 * (1 + std::fabs(c.wantR[k]))) << c.name << " real " << k;
            EXPECT_NEAR(i[k], c.wantI[k], 2e-6 * (1 + std::fabs(c.wantI[k]))) << c.name << " imag " << k;
        }
    }
}

TEST(McFunc, RealDataLeavesTheImaginaryVectorAlone) {
    V r = {0.1f, -3}, i = {0.2f, 5};
    mcFunc(r.data(), i.data(), 2, 1, MC_UNDER, 0.5);
    EXPECT_EQ(r, (V{0, -3}));
    // With a vector count of 1 the imaginary part is not processed: 0.2 lies below 0.5 and would
    // otherwise have become 0.
    EXPECT_EQ(i, (V{0.2f, 5}));
    // Modes that combine the parts read the imaginary vector all the same.
    V m = {3}, n = {4};
    mcFunc(m.data(), n.data(), 1, 1, MC_MOD, 1e-8);
    EXPECT_EQ(m, V{5});
}

TEST(McFunc, UnknownModesAndEmptyVectors) {
    V r = {1, 2}, i = {3, 4};
    for (int mode : {0, 16, -1}) {
        EXPECT_EQ(mcFunc(r.data(), i.data(), 2, 2, mode, 1e-8), 1) << mode;
        EXPECT_EQ(r, (V{1, 2}));
        EXPECT_EQ(i, (V{3, 4}));
    }
    // Zero points is a successful call that touches nothing; squaring would have turned the 2 into
    // 4.
    EXPECT_EQ(mcFunc(r.data(), i.data(), 0, 2, MC_SQUARE, 1e-8), 0);
    EXPECT_EQ(r, (V{1, 2}));
}

}  // namespace
}  // namespace vl
