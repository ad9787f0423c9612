// Gamma, incomplete gamma and beta, and Student t against published values.
#include <gtest/gtest.h>

#include <cmath>

#include "numeric/gammafn.h"

namespace {

TEST(SpecialFunctions, LogGamma) {
    struct Case {
        double x, want;
    };
    for (const Case &c : {Case{1, 0}, Case{2, 0}, Case{0.5, 0.5723649429},  // ln sqrt(pi)
                          Case{10, 12.8018274801},                          // ln 9!
                          Case{3.5, 1.2009736024}, Case{100, 359.1342053696}})
        EXPECT_NEAR(vl::gammln(c.x), c.want, 2e-6 * std::max(1.0, c.want)) << c.x;
    EXPECT_NEAR(vl::beta(2, 3), 1.0 / 12, 1e-6);
    EXPECT_NEAR(vl::beta(0.5, 0.5), 3.14159265, 1e-5);
}

TEST(SpecialFunctions, IncompleteGamma) {
    for (double x : {0.1, 1.0, 2.5, 7.0}) EXPECT_NEAR(vl::gammq(1, x), std::exp(-x), 1e-6) << x;
    // Upper tail probabilities of chi-square at the 5% and 1% points (a = dof / 2).
    struct Case {
        double a, x, want;
    };
    for (const Case &c : {Case{0.5, 3.841459 / 2, 0.05}, Case{2, 9.487729 / 2, 0.05}, Case{5, 18.307038 / 2, 0.05},
                          Case{15, 50.892181 / 2, 0.01}, Case{50, 124.342113 / 2, 0.05}})
        EXPECT_NEAR(vl::gammq(c.a, c.x), c.want, 1e-5) << c.a;
    EXPECT_EQ(vl::gammq(1, 0), 1.0f);
    EXPECT_EQ(vl::gammq(0, 1), 0.0f);
    EXPECT_EQ(vl::gammq(2, -1), 0.0f);

    // The series and the fraction agree where both converge, and both give ln Gamma(a).
    float p = 0, q = 0, lgP = 0, lgQ = 0;
    vl::gser(&p, &lgP, 3, 3.5);
    vl::gcf(&q, &lgQ, 3, 3.5);
    EXPECT_NEAR(p + q, 1.0, 2e-6);
    EXPECT_NEAR(lgP, std::log(2.0), 1e-6);
    EXPECT_EQ(lgP, lgQ);
    vl::gser(&p, &lgP, 3, 0);
    EXPECT_EQ(p, 0.0f);

    struct Point {
        double a, x;
    };
    for (const Point &c :
         {Point{0.5, 0.3}, Point{0.5, 2}, Point{2, 0.3}, Point{2, 2}, Point{2, 9}, Point{7.5, 5}, Point{7.5, 9}})
        EXPECT_NEAR(vl::igammq(vl::gammq(c.a, c.x), c.a), c.x, 2e-3) << c.a << " " << c.x;
    EXPECT_EQ(vl::igammq(1.5, 4), 4.0f);  // p above 1 is out of reach: the second argument back
    for (double a : {0.0, -0.5, -3.0}) EXPECT_EQ(vl::igammq(0.5, a), float(a)) << a;  // no valid a
}

TEST(SpecialFunctions, IncompleteBetaAndStudentT) {
    EXPECT_EQ(vl::betai(2, 3, 0), 0.0f);
    EXPECT_EQ(vl::betai(2, 3, 1), 1.0f);
    EXPECT_EQ(vl::betai(2, 3, 1.5), 0.0f);
    EXPECT_EQ(vl::betai(2, 3, -0.5), 0.0f);
    EXPECT_NEAR(vl::betai(2, 3, 0.5), 11.0 / 16, 1e-6);
    EXPECT_NEAR(vl::betai(0.5, 0.5, 0.5), 0.5, 1e-6);
    EXPECT_NEAR(vl::betai(5, 2, 0.8), 0.65536, 1e-5);  // 6 x^5 - 5 x^6
    // I_x(2, 3) = 6x^2 - 8x^3 + 3x^4 = x^2 (1-x)^3 / B(2, 3) * cf / 2.
    EXPECT_NEAR(vl::betacf(2, 3, 0.2), 0.1808 * 2 / (0.04 * 0.512 * 12), 1e-5);

    // Two-sided t table: tdist(t, nu) = 1 - alpha at the listed critical values.
    struct Case {
        double t, nu, level;
    };
    for (const Case &c : {Case{2.228139, 10, 0.95}, Case{12.706205, 1, 0.95}, Case{4.032143, 5, 0.99},
                          Case{1.983972, 100, 0.95}, Case{1.372184, 10, 0.80}}) {
        EXPECT_NEAR(vl::tdist(c.t, c.nu), c.level, 1e-5) << c.nu;
        EXPECT_NEAR(vl::itdist(c.level, c.nu), c.t, 2e-4 * std::max(1.0, c.t)) << c.nu;
    }
    EXPECT_EQ(vl::tdist(0, 7), 0.0f);
    EXPECT_NEAR(vl::tdist(1000, 7), 1.0, 1e-6);
    EXPECT_EQ(vl::itdist(1.5, 7), 7.0f);  // a level above 1 is out of reach
}

}  // namespace
