// Selection of couplings by residue texts and the statistics over tables
// and lists, on rows made by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "structure/dipolar.h"
#include "testutil.h"

namespace {

// Checks row selection, difference couplings and residual statistics on coupling rows built in
// memory, without a table file or a molecule. The tests turn short literals into rows through
// makeRows, let the library change those rows or sum over them, and compare the outcome with
// results worked out by hand, reading selections back through activeIds. A calculated value of
// 9999 stands for none, and an observed value of 950 keeps a row out of the statistics.
struct RowSpec {
    int resI, resJ;
    const char *chain;
    float dObs, d;
    int pairType;
};

// resetDC runs before the specs are copied in, so the fields a spec leaves out hold the reset
// values. Rows start active, and a selection therefore shows as rows switched off.
std::vector<vl::DcRow> makeRows(const std::vector<RowSpec> &specs) {
    std::vector<vl::DcRow> rows(specs.size());
    vl::resetDC(rows.data(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < specs.size(); i++) {
        vl::DcRow &r = rows[i];
        r.resI = specs[i].resI;
        r.resJ = specs[i].resJ;
        snprintf(r.chainI, sizeof r.chainI, "%s", specs[i].chain);
        snprintf(r.chainJ, sizeof r.chainJ, "%s", specs[i].chain);
        r.dObs = specs[i].dObs;
        r.d = specs[i].d;
        r.pairType = specs[i].pairType;
        r.active = 1;
    }
    return rows;
}

std::vector<int> activeIds(const std::vector<vl::DcRow> &rows) {
    std::vector<int> ids;
    for (const auto &r : rows)
        if (r.active) ids.push_back(r.resI);
    return ids;
}

TEST(DcSelect, SelectionTexts) {
    // One coupling per residue 1..40 in chain A (I = J), residue 41 in B.
    std::vector<RowSpec> specs;
    for (int i = 1; i <= 40; i++) specs.push_back({i, i, "A", 1.0f, 9999.0f, 1});
    specs.push_back({41, 41, "B", 1.0f, 9999.0f, 1});
    // Residue -5 is the last row but the lowest number, so "first to 5" has to find it by value
    // and not by row order.
    specs.push_back({-5, -5, "A", 1.0f, 9999.0f, 1});
    const auto range = [](int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; i++) v.push_back(i);
        return v;
    };
    const auto join = [](std::vector<int> a, const std::vector<int> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char *text;
        std::vector<int> ids;
        // Null where the case makes no claim about stderr.
        const char *warning;
    } cases[] = {
        {"10-20, 30 to 40 chain A", join(range(10, 20), range(30, 40)), nullptr},
        {"first to 5", join(range(1, 5), {-5}), nullptr},
        {"-5", {-5}, nullptr},
        {"12-15 to 20", range(12, 15), "Bad Range Specification at Location 0: 12-15"},
        {"chain B first to last", {41}, nullptr},
        {"10 x", {10}, "Bad Residue Specification Near Location 1: x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        auto rows = makeRows(specs);
        testing::internal::CaptureStderr();
        vl::strSelectD(rows.data(), static_cast<int>(rows.size()), c.text, 1);
        const std::string err = testing::internal::GetCapturedStderr();
        auto got = activeIds(rows);
        // activeIds follows the row order, in which -5 comes last, so both lists are sorted before
        // they are compared.
        std::sort(got.begin(), got.end());
        auto want = c.ids;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        if (c.warning) {
            EXPECT_TRUE(vltest::has(err, c.warning)) << err;
        }
    }
    auto rows = makeRows(specs);
    EXPECT_EQ(vl::strSelectD(rows.data(), 42, "", 1), 0);
    EXPECT_EQ(activeIds(rows).size(), 42u);
    const int skip[] = {3, 4};
    // Two of the 42 active rows are dropped, which leaves 40. Without a residue list the last
    // argument, 17, comes back as the result.
    EXPECT_EQ(vl::skipD(rows.data(), 42, skip, 2, 0), 40);
    EXPECT_EQ(vl::skipD(rows.data(), 42, nullptr, 0, 17), 17);
}

TEST(DcSelect, DifferenceCouplingsRunByPairType) {
    auto rows = makeRows({{1, 1, "", 10, 9, 1}, {2, 2, "", 14, 12, 1}, {3, 3, "", 5, 6, 6}, {4, 4, "", 8, 7, 6}});
    vl::findDDC(rows.data(), 4);
    // Run 1 (type 1): its first row differs from the run's last row.
    EXPECT_FLOAT_EQ(rows[0].ddcObs, 10 - 14);
    EXPECT_FLOAT_EQ(rows[0].ddc, 9 - 12);
    EXPECT_FLOAT_EQ(rows[1].ddcObs, 14 - 10);
    // The last run's first row keeps its difference from 0.
    EXPECT_FLOAT_EQ(rows[2].ddcObs, 5);
    // Later rows of a run subtract the row before them: 8 - 5 = 3 observed and 7 - 6 = 1
    // calculated.
    EXPECT_FLOAT_EQ(rows[3].ddcObs, 8 - 5);
    EXPECT_FLOAT_EQ(rows[3].ddc, 7 - 6);
}

TEST(DcSelect, ListStatisticsScaleByObservedRms) {
    // Two tables with residuals 1 and 2; the second has twice the observed
    // RMS, so its scaled residual is halved.
    vl::DcTable a, b;
    vl::dTabNull(&a);
    vl::dTabNull(&b);
    a.rows = makeRows({{1, 1, "", 5, 4, 1}, {2, 2, "", 950, 9999, 1}});
    b.rows = makeRows({{1, 1, "", 10, 8, 1}, {2, 2, "", 3, 9999, 1}});
    a.tensor.obsRms = 5;
    b.tensor.obsRms = 10;
    vl::DcTableList list;
    vl::dTabListNull(&list);
    list.tables[0] = &a;
    list.tables[1] = &b;
    list.count = 2;
    float rms, scaled, chi2;
    int n;
    EXPECT_EQ(vl::getStatDCN(&list, &rms, &scaled, &chi2, &n), 3);
    // Three observed rows divide; two have both values.
    EXPECT_NEAR(rms, std::sqrt((1.0 + 4.0) / 3), 1e-6);
    // The second table's residual of 2 is scaled by 5 / 10 to 1, so each table adds 1 to the sum.
    EXPECT_NEAR(scaled, std::sqrt((1.0 + 1.0) / 3), 1e-6);
    EXPECT_NEAR(chi2, 5.0, 1e-6);
    // For a single table the return value still counts the observed rows, 2, but the mean is taken
    // over the one row that has both values: sqrt(4 / 1) = 2.
    EXPECT_EQ(vl::getStatDC(b.rows.data(), 2, &rms, &chi2, &n), 2);
    EXPECT_EQ(n, 1);
    EXPECT_NEAR(rms, 2.0, 1e-6);
}

}  // namespace
