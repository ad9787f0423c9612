// Complex eigenvalues against matrices whose eigenvalues are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "numeric/eispack.h"

namespace {

using cplx = std::complex<double>;

// Eigenvalues of the n x n complex matrix given row by row.
std::vector<cplx> eigenvalues(int n, const std::vector<cplx> &rows, int *ierr) {
    // The results are filled with 99 beforehand, so an eigenvalue that cg does not write shows up
    // as a wrong root.
    std::vector<double> ar(n * n), ai(n * n), wr(n, 99.0), wi(n, 99.0), fv1(n), fv2(n), fv3(n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // The test writes matrices row by row, while cg expects Fortran order, column after
            // column; element (r, c) therefore goes to c * n + r.
            ar[c * n + r] = rows[r * n + c].real();
            ai[c * n + r] = rows[r * n + c].imag();
        }
    // The 0 asks for eigenvalues only, which is why both eigenvector arrays may be null.
    vl::cg(n, n, ar.data(), ai.data(), wr.data(), wi.data(), 0, nullptr, nullptr, fv1.data(), fv2.data(), fv3.data(),
           ierr);
    std::vector<cplx> w;
    for (int k = 0; k < n; ++k) w.emplace_back(wr[k], wi[k]);
    return w;
}

// Companion matrix of the monic polynomial with the given roots.
std::vector<cplx> companion(const std::vector<cplx> &roots) {
    // Multiplies the factors (x - r) one at a time. For the roots i and -i the list goes from {1}
    // to {1, -i} to {1, 0, 1}, that is x^2 + 1.
    std::vector<cplx> coef = {1.0};  // highest power first
    for (cplx r : roots) {
        std::vector<cplx> next(coef.size() + 1, 0.0);
        for (size_t k = 0; k < coef.size(); ++k) {
            // Multiplying by x keeps a coefficient at its index, as the highest power stands
            // first; multiplying by -r moves it one place on.
            next[k] += coef[k];
            next[k + 1] -= r * coef[k];
        }
        coef = next;
    }
    int n = static_cast<int>(roots.size());
    std::vector<cplx> m(n * n, 0.0);
    // The first row takes the negated coefficients without the leading 1, and the ones go just
    // below the diagonal. For x^2 + 1 this gives the rows (0, -1) and (1, 0).
    for (int c = 0; c < n; ++c) m[c] = -coef[c + 1];
    for (int r = 1; r < n; ++r) m[r * n + r - 1] = 1.0;
    return m;
}

// Compares without regard to order, since eigenvalues come in no promised order. Each wanted root
// takes its nearest match out of got, so a double root has to be found twice. The arguments are
// copies because got is used up.
void expectSameSet(std::vector<cplx> got, std::vector<cplx> want, double tol) {
    // Equal sizes guarantee that got still has an element for every wanted root; with an empty
    // list the nearest match could not be dereferenced.
    ASSERT_EQ(got.size(), want.size());
    for (cplx w : want) {
        auto best =
            std::min_element(got.begin(), got.end(), [w](cplx a, cplx b) { return std::abs(a - w) < std::abs(b - w); });
        EXPECT_NEAR(std::abs(*best - w), 0.0, tol) << "root " << w;
        got.erase(best);
    }
}

TEST(ComplexEigenvalues, CompanionMatricesGiveTheirRoots) {
    const std::vector<std::vector<cplx>> rootSets = {
        {{0, 1}, {0, -1}},
        {1.0, 2.0, -3.0, {0.5, 2.0}, {0.5, -2.0}},
        {{0, 1}, {2, -1}, -1.0, {0.25, 0.75}},
    };
    for (const auto &roots : rootSets) {
        int ierr = -1;
        // The roots are simple and well apart, which lets the tolerance be as small as 1e-9.
        auto w = eigenvalues(static_cast<int>(roots.size()), companion(roots), &ierr);
        EXPECT_EQ(ierr, 0);
        expectSameSet(w, roots, 1e-9);
    }
}

TEST(ComplexEigenvalues, SmallAndIsolatedCases) {
    int ierr = -1;
    // A matrix of order 1 is its own eigenvalue, so exact equality is expected.
    auto one = eigenvalues(1, {{3.0, -2.0}}, &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(one[0], cplx(3.0, -2.0));

    auto diag = eigenvalues(3, {{1, 1}, 0, 0, 0, 5.0, 0, 0, 0, {-2, 0.5}}, &ierr);
    EXPECT_EQ(ierr, 0);
    // Nothing has to be reduced in a diagonal matrix, so the tolerance is 0: the entries must come
    // back unchanged.
    expectSameSet(diag, {{1, 1}, 5.0, {-2, 0.5}}, 0.0);

    // Upper triangular: the diagonal, exactly, by isolation.
    auto tri = eigenvalues(3, {2.0, 7.0, 1.0, 0, -1.0, 4.0, 0, 0, 3.0}, &ierr);
    expectSameSet(tri, {2.0, -1.0, 3.0}, 1e-12);
}

// The row dimension 2 is smaller than the order 3. cg reports this as 10 * n = 30 and returns
// before any work, so the sevens in the results must survive. For the same reason one scratch
// array can stand in for all three.
TEST(ComplexEigenvalues, OrderAboveRowDimensionIsRefused) {
    std::vector<double> ar(9), ai(9), wr(3, 7.0), wi(3, 7.0), fv(3);
    int ierr = 0;
    vl::cg(2, 3, ar.data(), ai.data(), wr.data(), wi.data(), 0, nullptr, nullptr, fv.data(), fv.data(), fv.data(),
           &ierr);
    EXPECT_EQ(ierr, 30);
    EXPECT_EQ(wr[0], 7.0);
    EXPECT_EQ(wi[2], 7.0);
}

TEST(ComplexEigenvalues, HelpersMatchClosedForms) {
    EXPECT_DOUBLE_EQ(vl::pythag(3.0, 4.0), 5.0);
    // Squaring 1e200 would overflow a double, so this needs the scaled form. The tolerance of
    // 1e186 is a relative error of about 1e-14.
    EXPECT_NEAR(vl::pythag(1e200, 1e200), std::sqrt(2.0) * 1e200, 1e186);
    double yr, yi;
    // -4 has the roots 2i and -2i; the one with the positive imaginary part is expected.
    vl::csroot(-4.0, 0.0, &yr, &yi);
    EXPECT_DOUBLE_EQ(yr, 0.0);
    EXPECT_DOUBLE_EQ(yi, 2.0);
    vl::csroot(3.0, -4.0, &yr, &yi);  // (2 - i)^2
    EXPECT_NEAR(yr, 2.0, 1e-15);
    EXPECT_NEAR(yi, -1.0, 1e-15);
    double cr, ci;
    vl::cdiv(1.0, 2.0, 3.0, 4.0, &cr, &ci);  // (1 + 2i) / (3 + 4i) = (11 + 2i) / 25
    EXPECT_NEAR(cr, 0.44, 1e-15);
    EXPECT_NEAR(ci, 0.08, 1e-15);
}

// cg's wide vector path against its plain one, bit for bit: general complex
// matrices and companion matrices of random polynomials, stored with a
// leading dimension above the order as the LP engine stores them.
TEST(ComplexEigenvalues, WidePathGivesThePlainPathsBits) {
    // A fixed seed gives the same matrices on every run with the same library, so a failure can be
    // repeated.
    std::mt19937 gen(5);
    std::normal_distribution<double> normal(0.0, 1.0);
    // The orders lie on and next to multiples of 8, so vector loops meet both full blocks and
    // remainders, and 1 to 3 are shorter than a block.
    for (int n : {1, 2, 3, 7, 8, 9, 16, 17, 33, 64}) {
        for (bool companionForm : {false, true}) {
            // One spare row and column stay zero; they would reveal code that takes the order for
            // the leading dimension.
            const int nm = n + 1;
            std::vector<double> ar(nm * nm), ai(nm * nm);
            for (int c = 0; c < n; ++c)
                for (int r = 0; r < n; ++r) {
                    if (companionForm) {
                        // Random coefficients fill the first column and ones stand just above the
                        // diagonal, the transpose of the layout companion() builds. Transposing
                        // leaves the eigenvalues as they are.
                        ar[c * nm + r] = c == 0 ? 0.1 * normal(gen) : (r == c - 1 ? 1.0 : 0.0);
                        ai[c * nm + r] = c == 0 ? 0.1 * normal(gen) : 0.0;
                    } else {
                        ar[c * nm + r] = normal(gen);
                        ai[c * nm + r] = normal(gen);
                    }
                }
            // Copied before either run, because cg overwrites its matrix and both paths need the
            // same input.
            std::vector<double> br = ar, bi = ai;
            // One block of 3 * n values is cut into the three scratch arrays that each call needs.
            std::vector<double> wr[2], wi[2], fv(3 * n);
            int ierr[2] = {-1, -1};
            for (int p = 0; p < 2; ++p) {
                wr[p].assign(n, 99.0);
                wi[p].assign(n, 99.0);
            }
            vl::cg(nm, n, ar.data(), ai.data(), wr[0].data(), wi[0].data(), 0, nullptr, nullptr, fv.data(),
                   fv.data() + n, fv.data() + 2 * n, &ierr[0]);
            vl::cgPlain(nm, n, br.data(), bi.data(), wr[1].data(), wi[1].data(), fv.data(), fv.data() + n,
                        fv.data() + 2 * n, &ierr[1]);
            EXPECT_EQ(ierr[0], 0);
            EXPECT_EQ(ierr[1], 0);
            // Comparing bytes is stricter than comparing values: 0 and -0 would count as
            // different.
            EXPECT_EQ(std::memcmp(wr[0].data(), wr[1].data(), n * sizeof(double)), 0) << n << " " << companionForm;
            EXPECT_EQ(std::memcmp(wi[0].data(), wi[1].data(), n * sizeof(double)), 0) << n << " " << companionForm;
            // The matrices as the two runs leave them must agree as well, including the spare row
            // and column, so a difference in an intermediate step shows even where the eigenvalues
            // match.
            EXPECT_EQ(std::memcmp(ar.data(), br.data(), ar.size() * sizeof(double)), 0) << n << " " << companionForm;
        }
    }
}

}  // namespace
