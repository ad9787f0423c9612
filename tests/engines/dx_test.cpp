// The derivative and running-sum kernels on vectors and matrices whose
// differences and sums are written out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "engines/dx.h"

namespace vl {
namespace {

using V = std::vector<float>;

TEST(RunningSum, AddsInIndexOrder) {
    V v = {1, 1, 1, 1};
    EXPECT_EQ(integ(v.data(), 4), 0);
    EXPECT_EQ(v, (V{1, 2, 3, 4}));
    V w = {3, -1, 0.5f, 2};
    integ64(w.data(), 4);
    EXPECT_EQ(w, (V{3, 2, 2.5f, 4.5f}));
    V empty = {7};
    integ(empty.data(), 0);
    EXPECT_EQ(empty, V{7});
}

TEST(Difference, OneSidedEndsAndUnhalvedCentres) {
    struct Case {
        V in, want;
    };
    for (const Case &c : {Case{{0, 1, 4, 9}, {1, 4, 8, 5}}, Case{{2, 5}, {3, 3}}, Case{{6}, {0}},
                          Case{{1, 3, 5, 7, 9}, {2, 4, 4, 4, 2}}}) {
        V out(c.in.size(), -99.0f);
        EXPECT_EQ(dx(c.in.data(), out.data(), int(c.in.size())), 0);
        EXPECT_EQ(out, c.want);
        V out64(c.in.size(), -99.0f);
        dx64(c.in.data(), out64.data(), int64_t(c.in.size()));
        EXPECT_EQ(out64, c.want);
    }
}

TEST(Difference, StridedVectorGoesOutContiguously) {
    // Every third value is the signal 0 1 4 9; the rest must not be read.
    const V src = {0, 100, 100, 1, 100, 100, 4, 100, 100, 9};
    V out(4);
    dxV(src.data(), out.data(), 4, 3);
    EXPECT_EQ(out, (V{1, 4, 8, 5}));
}

TEST(Difference, MixedDerivativeOfMatrices) {
    V work(3);
    V product(9);  // m[y][x] = x * y
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++) product[y * 3 + x] = float(x * y);
    dx2D(product.data(), 3, 3, work.data());
    EXPECT_EQ(product, (V{1, 2, 1, 2, 4, 2, 1, 2, 1}));

    V plane(12);  // m[y][x] = x + 10y, 4 wide and 3 high: no mixed term
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) plane[y * 4 + x] = float(x + 10 * y);
    V work4(4);
    dx2D(plane.data(), 4, 3, work4.data());
    EXPECT_EQ(plane, V(12, 0.0f));
}

}  // namespace
}  // namespace vl
