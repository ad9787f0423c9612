// Copies between submatrix-ordered arrays and dense matrices, against the
// stored index of each point worked out by hand.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "jdffile.h"
#include "tools/quastrel/smx.h"

using vltest::smxIndex;

namespace {

std::vector<int> iota(int n) {
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

char *bytes(std::vector<int> &v) { return reinterpret_cast<char *>(v.data()); }

}  // namespace

TEST(Submatrix, CopiesRegionsOfStoredArraysIntoMatrices) {
    // 2D: 8 x 6 stored in 4 x 3 submatrices; the region X 2..7, Y 2..5 into
    // a 6 x 4 matrix. Stored word i holds i.
    std::vector<int> stored = iota(48), mat(24, -1);
    const int matSize[] = {6, 4}, smxSize[] = {8, 6}, edge[] = {4, 3}, x1[] = {2, 2}, xn[] = {7, 5};
    ASSERT_EQ(vl::smx2matrix(bytes(stored), bytes(mat), matSize, nullptr, nullptr, smxSize, x1, xn, edge, 4, 2), 0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(mat[y * 6 + x], smxIndex({x + 2, y + 2}, {8, 6}, {4, 3})) << x << " " << y;

    // And back into a cleared array: the region returns, the rest stays.
    std::vector<int> back(48, -1);
    ASSERT_EQ(vl::matrix2smx(bytes(mat), bytes(back), matSize, nullptr, nullptr, smxSize, x1, xn, edge, 4, 2), 0);
    for (int i = 0; i < 48; i++) {
        const bool inRegion = [&] {
            for (int y = 2; y <= 5; y++)
                for (int x = 2; x <= 7; x++)
                    if (smxIndex({x, y}, {8, 6}, {4, 3}) == i) return true;
            return false;
        }();
        EXPECT_EQ(back[i], inRegion ? i : -1) << i;
    }
}

TEST(Submatrix, RegionsEndsAndRefusals) {
    // 1D with edge 8 is a plain copy; stored 3..502 go to matrix 1..500, and
    // a region given last point first is the same region.
    std::vector<int> stored = iota(512), mat(500, -1);
    const int matSize[] = {500}, smxSize[] = {512}, edge[] = {8};
    const int m1[] = {500}, mn[] = {1}, s1[] = {502}, sn[] = {3};
    ASSERT_EQ(vl::smx2matrix(bytes(stored), bytes(mat), matSize, m1, mn, smxSize, s1, sn, edge, 4, 1), 0);
    for (int i = 0; i < 500; i++) EXPECT_EQ(mat[i], i + 2);

    const struct {
        int smx, edge, mat, first, last;
        int dims;
        int code;
    } cases[] = {
        {1000, 32, 1000, 1, 1000, 1, 5},  // not a whole number of submatrices
        {512, 8, 500, 1, 501, 1, 6},      // regions of different lengths
        {512, 8, 500, 0, 499, 1, 4},      // region before the stored array
        {512, 0, 500, 1, 500, 1, 2},      // no edge
        {512, 8, 500, 1, 500, 9, 1},      // too many axes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<int> in(c.smx > 0 ? c.smx : 1, 7), out(500, -1);
        const int ms[9] = {c.mat, 1, 1, 1, 1, 1, 1, 1, 1}, ss[9] = {c.smx, 1, 1, 1, 1, 1, 1, 1, 1};
        const int es[9] = {c.edge, 1, 1, 1, 1, 1, 1, 1, 1}, f[9] = {c.first, 1, 1, 1, 1, 1, 1, 1, 1};
        const int l[9] = {c.last, 1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(vl::smx2matrix(bytes(in), bytes(out), ms, nullptr, nullptr, ss, f, l, es, 4, c.dims), c.code);
        EXPECT_EQ(out, std::vector<int>(500, -1));
    }
}
